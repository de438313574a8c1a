/*
 * Sets up the goods type tree and its code/name dialog. The constructor binds the tree to
 * B_GoodsType with its module, view, level format and root caption, and registers B_Goods.TypeCode
 * as a usage to check before a delete. createTypeEdit hands the base a TfrmGoodsTypeEdit parented
 * to the tree.
 */
#include "tfrmgoodstype.h"

#include "masterdata/goods.h"

namespace zg::masterdata {

TfrmGoodsTypeEdit::TfrmGoodsTypeEdit(QWidget *parent) : framework::TfrmTypeEdit(parent)
{
    setObjectName(QStringLiteral("frmGoodsTypeEdit"));
    setWindowTitle(QStringLiteral("货品类别编辑"));
}

TfrmGoodsType::TfrmGoodsType(QWidget *parent) : framework::TfrmTreeEditBase(parent)
{
    setObjectName(QStringLiteral("frmGoodsType"));
    setModuleCode(kGoodsTypeModule);
    setViewId(kGoodsTypeModule);
    setTableName(QStringLiteral("B_GoodsType"));
    setLevelFormat(QStringLiteral("33333"));
    setRootCaption(QStringLiteral("商品分类"));
    // "select top 1 TypeCode from B_Goods where TypeCode='%s'" before a delete.
    setUsages({{QStringLiteral("B_Goods"), QStringLiteral("TypeCode")}});
}

framework::TfrmTypeEdit *TfrmGoodsType::createTypeEdit()
{
    return new TfrmGoodsTypeEdit(this);
}

} // namespace zg::masterdata
