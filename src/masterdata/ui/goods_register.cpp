/*
 * Registers the goods forms. The goods procedures are registered first, then the goods list and
 * goods type modules, and openNewGoodsDialog handles the goods selection dialog's add button.
 */
#include "register.h"

#include "framework/ui/modules.h"
#include "framework/ui/tfrmselect.h"
#include "masterdata/goods.h"
#include "tfrmgoods.h"
#include "tfrmgoodsdetail.h"
#include "tfrmgoodstype.h"

namespace zg::masterdata {

void registerGoodsForms()
{
    registerGoodsProcedures();
    framework::Modules::add(kGoodsModule, [](QWidget *parent) { return new TfrmGoods(parent); });
    framework::Modules::add(kGoodsTypeModule, [](QWidget *parent) { return new TfrmGoodsType(parent); });
    framework::setSelectAddHandler(framework::SelectKind::Goods, &openNewGoodsDialog);
}

} // namespace zg::masterdata
