#pragma once

#include "framework/ui/tfrmbasedatabase.h"
#include "masterdata/references.h"

namespace zg::masterdata {

/// The list of a reference table (TfrmStore, TfrmEmploy, TfrmDepartment,
/// TfrmBank, TfrmPayType, TfrmSIOType): the module's view with the
/// condition "1=1" and the table's edit dialog. The store list shows its
/// IsPos column only in an account set that serves tills.
class TfrmReferenceList : public framework::TfrmBaseDataBase
{
    Q_OBJECT
public:
    TfrmReferenceList(Reference kind, QWidget *parent = nullptr);

    Reference kind() const { return m_kind; }

protected:
    void InitView() override;

private:
    Reference m_kind;
};

} // namespace zg::masterdata
