#pragma once

#include "masterdata/ui/tfrmreferencedetail.h"

class QComboBox;

namespace zg::masterdata {

/// The employee dialog ("员工资料编辑", module "frmEmploy"): the department
/// is chosen by name from the departments (read again whenever a record is
/// shown) and stored as DptId; sex and education are drop-downs; a new
/// employee starts as no salesman (IsExeMan 0) with the code focused.
class TfrmEmployDetail : public TfrmReferenceDetail
{
    Q_OBJECT
public:
    explicit TfrmEmployDetail(QWidget *parent = nullptr);

    QComboBox *departmentBox() const { return m_department; }

protected:
    void ShowExtras() override;

private:
    QComboBox *m_department;
};

} // namespace zg::masterdata
