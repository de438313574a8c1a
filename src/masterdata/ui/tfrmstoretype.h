#pragma once

#include "framework/ui/tfrmtreeeditbase.h"

namespace zg::masterdata {

/// The store type tree (B_StoreType under "仓库分类", module "frmStoreType"):
/// an editor from the main window, a picker from the store dialog. A type a
/// store uses is not deleted.
class TfrmStoreType : public framework::TfrmTreeEditBase
{
    Q_OBJECT
public:
    explicit TfrmStoreType(QWidget *parent = nullptr);

protected:
    framework::TfrmTypeEdit *createTypeEdit() override;
};

} // namespace zg::masterdata
