#pragma once

#include "framework/ui/tfrmtreeeditbase.h"

namespace zg::masterdata {

/// The income and expense type tree (B_IEType under "收支类别", module
/// "frmIEType"). Its dialog adds the kind of the type; a new type starts as
/// an expense. Types are not checked for use before they are deleted.
class TfrmIEType : public framework::TfrmTreeEditBase
{
    Q_OBJECT
public:
    explicit TfrmIEType(QWidget *parent = nullptr);

protected:
    framework::TfrmTypeEdit *createTypeEdit() override;
    QVariantMap newTypeDefaults() const override;
};

} // namespace zg::masterdata
