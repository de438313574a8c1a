#pragma once

#include "framework/ui/tfrmtreeeditbase.h"
#include "framework/ui/tfrmtypeedit.h"

namespace zg::masterdata {

/// The code/name dialog of the goods type tree ("货品类别编辑").
class TfrmGoodsTypeEdit : public framework::TfrmTypeEdit
{
    Q_OBJECT
public:
    explicit TfrmGoodsTypeEdit(QWidget *parent = nullptr);
};

/// The goods type tree (module "frmGoodsType", root "商品分类", five levels
/// of three characters). A type that a goods uses is not deleted
/// ("该资料已发生了业务关系,不能删除！"). Opened by the main window as an
/// editor, and as a picker (setPickerMode) by the goods dialog.
class TfrmGoodsType : public framework::TfrmTreeEditBase
{
    Q_OBJECT
public:
    explicit TfrmGoodsType(QWidget *parent = nullptr);

protected:
    framework::TfrmTypeEdit *createTypeEdit() override;
};

} // namespace zg::masterdata
