// The bill kinds of purchase, sales, transfer and assembly, declared as data
// for the one engine (BillEngine).
#include "bill.h"
#include "billkind.h"
#include "billmessages.h"
#include "financekinds.h"
#include "db/connection.h"
#include "posting.h"
#include "sourcelines.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <stdexcept>

namespace zg::bills {

namespace {

// Converts a UTF-8 literal to a QString. Every column name, SQL text and message below goes
// through it, so the Chinese literals reach the database and the user only as long as the source
// file stays UTF-8.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// True only for a save. Steps that take a direction flag rather than a sign use it directly: order
// takes, return quantities and auto-assembly.
bool forward(Direction d)
{
    return d == Direction::Post;
}

/// The sign of a posting: as declared when saving, the opposite when deleting.
bool sign(Direction d, bool add)
{
    // Example: stock("StoreId", false) on a sale posts `false` (out) when saving and `true` (back
    // in) when the stored bill is deleted. Only the declared sign flips; the step itself stays the
    // same.
    return forward(d) ? add : !add;
}

// ---------------------------------------------------------------- checks

BillCheck headMissing(const char *column, const char *message)
{
    // The column name is converted once and captured by value, so every check built here carries
    // its own copy. What counts as missing is whatever BillRow::isEmpty reports for that head
    // column.
    const QString col = S(column);
    return {S(message), [col](db::Connection &, const Bill &b) { return b.head.isEmpty(col); }};
}

BillCheck noLines(const char *message)
{
    // Counts goodsLines() only, so a bill holding just the grid's filler lines is refused as
    // having no lines.
    return {S(message), [](db::Connection &, const Bill &b) { return b.goodsLines().isEmpty(); }};
}

/// A goods on two lines of one bill (price bills list each goods once).
BillCheck goodsTwice()
{
    // Stops at the first repeated GoodsId. For lines with goods 7, 9, 7 it returns true on the
    // third line; the order of the other lines does not matter.
    return {msg::SameGoodsTwice, [](db::Connection &, const Bill &b) {
                QSet<int> seen;
                for (const BillRow &l : b.goodsLines()) {
                    const int goods = l.integer(S("GoodsId"));
                    if (seen.contains(goods))
                        return true;
                    seen.insert(goods);
                }
                return false;
            }};
}

BillCheck takenAboveTotal(const QString &message)
{
    // A zero TakeAmount never fails, whatever Amount is. For example, TakeAmount 50 against Amount
    // 40 fails, but TakeAmount 0 against Amount 40 passes.
    return {message, [](db::Connection &, const Bill &b) {
                const Money taken = b.head.money(S("TakeAmount"));
                return !taken.isZero() && taken > b.head.money(S("Amount"));
            }};
}

BillCheck noRCashChoice(const char *message)
{
    // Sits before refundWithoutBank in the validation lists, so an empty IsRCash is refused with
    // its own message before that check reads it as an integer.
    return headMissing("IsRCash", message);
}

BillCheck refundWithoutBank(const char *message)
{
    return {S(message), [](db::Connection &, const Bill &b) {
                // Only a cash refund (IsRCash 1) needs an account. With IsRCash 0 an empty BankId
                // passes, because the return then settles against the balance.
                return b.head.integer(S("IsRCash")) == 1 && b.head.isEmpty(S("BankId"));
            }};
}

BillCheck takenPositive(const QString &message)
{
    // Used as a red-reversal refusal: only a strictly positive TakeAmount refuses. Zero or
    // negative amounts let the reversal go ahead.
    return {message, [](db::Connection &, const Bill &b) { return b.head.money(S("TakeAmount")).isPositive(); }};
}

BillCheck orderLinesTaken()
{
    // Refuses deleting an order once HasTakenLines reports a taken line among its goods lines.
    // Without this, bills that took from the order would keep quantities against lines that no
    // longer exist.
    return {msg::OrderTaken, [](db::Connection &, const Bill &b) { return HasTakenLines(b.goodsLines()); }};
}

BillCheck headIs(const char *column, const QString &value, const QString &message)
{
    const QString col = S(column);
    // Exact text comparison, with no trimming. Sale2 uses it to refuse editing or deleting bills
    // whose Checker holds its closing marker.
    return {message, [col, value](db::Connection &, const Bill &b) { return b.head.text(col) == value; }};
}

BillCheck headSet(const char *column, const QString &message)
{
    const QString col = S(column);
    // Fails when the column holds anything. Combine uses it so a bill that carries an SBillNo
    // cannot be edited or deleted.
    return {message, [col](db::Connection &, const Bill &b) { return !b.head.isEmpty(col); }};
}

/// IsFinish of an order: 1 when no line has more ordered than taken.
void setOrderFinish(Bill &b)
{
    // Installed as `prepare`, so it runs before the checks and IsFinish is stored from the lines
    // as they are saved.
    b.head.setValue(S("IsFinish"), IsOrderFullyTaken(b.goodsLines()) ? 1 : 0);
}

// ---------------------------------------------------------------- postings

PostingStep costPrice(bool add)
{
    // Purchases post with add=true; purchase returns post with add=false. Deleting the bill flips
    // either one through sign().
    return {[add](Posting &p, const Bill &b, Direction d) { p.PostCostPrice(b.goodsLines(), sign(d, add)); }};
}

PostingStep stock(const char *storeColumn, bool in)
{
    // The store is read from the named head column each time the step runs. This lets Move post
    // its out store and its in store with the same helper.
    const QString col = S(storeColumn);
    return {[col, in](Posting &p, const Bill &b, Direction d) {
        p.PostStock(b.head.integer(col), b.goodsLines(), sign(d, in));
    }};
}

PostingStep orderTake(OrderKind kind)
{
    // Uses forward(d), not sign(): the take is applied on save and undone on delete. The order
    // kind only picks which orders are touched.
    return {[kind](Posting &p, const Bill &b, Direction d) { p.PostOrderTake(b.goodsLines(), kind, forward(d)); }};
}

PostingStep payable(bool add)
{
    return {[add](Posting &p, const Bill &b, Direction d) {
        // The supplier is passed as the raw head value and the amount is the head's Amount.
        // HeadAmount::SumOfLines has already filled that Amount from the lines before postings
        // run.
        p.PostPayable(b.head.value(S("SupplierId")), sign(d, add), b.head.money(S("Amount")));
    }};
}

PostingStep receive(bool add)
{
    return {[add](Posting &p, const Bill &b, Direction d) {
        p.PostReceive(b.head.value(S("ClientId")), sign(d, add), b.head.money(S("Amount")));
    }};
}

PostingStep bank(bool add)
{
    return {[add](Posting &p, const Bill &b, Direction d) {
        p.PostBankAmount(b.head.value(S("BankId")), sign(d, add), b.head.money(S("Amount")));
    }};
}

/// A return settles either against the balance (IsRCash 0) or in cash (1).
PostingStep returnSettlement(PostingStep onBalance, PostingStep inCash)
{
    // The branch is chosen from IsRCash of the bill handed to the step. A delete therefore undoes
    // whichever settlement that head names.
    return {[onBalance, inCash](Posting &p, const Bill &b, Direction d) {
        if (b.head.integer(S("IsRCash")) == 1)
            inCash.run(p, b, d);
        else
            onBalance.run(p, b, d);
    }};
}

PostingStep lastBuy()
{
    // Ignores the direction. Combined with newBillOnly, the last purchase data is written for new
    // bills only and never taken back on delete or edit.
    PostingStep s{[](Posting &p, const Bill &b, Direction) { p.PostLastBuy(b.head, b.goodsLines()); }};
    s.newBillOnly = true;
    return s;
}

PostingStep lastSale()
{
    PostingStep s{[](Posting &p, const Bill &b, Direction) { p.PostLastSale(b.head, b.goodsLines()); }};
    s.newBillOnly = true;
    return s;
}

PostingStep autoAssemble()
{
    PostingStep s{[](Posting &p, const Bill &b, Direction d) {
        // Posting assembles before the later steps of the list, which include the stock-out.
        // reverseLast makes the undo run after every other step when the bill is deleted.
        if (forward(d))
            p.AutoAssemble(b.head, b.goodsLines());
        else
            p.UndoAutoAssemble(b.head);
    }};
    s.reverseLast = true;
    return s;
}

bool isAssembly(const Bill &b)
{
    // IsCombine 1 means assembly; any other value, empty included, is treated as disassembly.
    return b.head.integer(S("IsCombine")) == 1;
}

// Assembly: the product enters at the parts' cost; disassembly: the parts
// enter at their prices.
PostingStep combineCost()
{
    return {[](Posting &p, const Bill &b, Direction d) {
        // For an assembly the head itself is passed as the one row: the product, with the Price
        // that combine's prepare derived. For a disassembly the part lines are passed. On save
        // both post with add=true.
        p.PostCostPrice(isAssembly(b) ? QList<BillRow>{b.head} : b.goodsLines(), sign(d, true));
    }};
}

PostingStep combineParts()
{
    return {[](Posting &p, const Bill &b, Direction d) {
        // Parts leave the store on assembly and enter it on disassembly. combineProduct posts the
        // head the opposite way, so each bill moves the parts and the product in opposite
        // directions.
        p.PostStock(b.head.integer(S("StoreId")), b.goodsLines(), sign(d, !isAssembly(b)));
    }};
}

PostingStep combineProduct()
{
    return {[](Posting &p, const Bill &b, Direction d) {
        p.PostStock(b.head.integer(S("StoreId")), {b.head}, sign(d, isAssembly(b)));
    }};
}

} // namespace

int StockInOutDirection(db::Connection &c, int typeId)
{
    // A missing type row and a NULL IsIn both come back null and give −1. Any other stored value
    // is returned as it is; for example, 2 gives 2, which the StockInOut step treats as no stock
    // effect.
    const QVariant isIn = c.scalar(S("SELECT IsIn FROM B_SIOType WHERE TypeId = :TypeId"), {{S("TypeId"), typeId}});
    return isIn.isNull() ? -1 : isIn.toInt();
}

namespace {

// ---------------------------------------------------------------- kinds

QHash<QString, BillKind> makeKinds()
{
    // Each kind is filled in and inserted by its name. Inserting a second kind under the same name
    // would replace the first, so names must be unique.
    QHash<QString, BillKind> k;

    BillKind bOrder;
    bOrder.name = S("BOrder");
    bOrder.moduleName = S("进货订单");
    bOrder.masterTable = S("I_BOrder");
    bOrder.detailTable = S("I_BOrderDetail");
    bOrder.billNoKind = S("BOrder");
    // Both orders derive IsFinish the same way before the checks run.
    bOrder.prepare = setOrderFinish;
    bOrder.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("SupplierId", "供应商不能为空！ "),
                          headMissing("DptId", "部门不能为空！ "), noLines("单据明细不能为空！ ")};
    bOrder.deleteRefusals = {orderLinesTaken()};
    bOrder.canReverse = false;
    k.insert(bOrder.name, bOrder);

    BillKind buy;
    buy.name = S("Buy");
    buy.moduleName = S("进货单");
    buy.masterTable = S("I_Buy");
    buy.detailTable = S("I_BuyDetail");
    buy.billNoKind = S("Buy");
    buy.validations = {headMissing("BillDate", "开单日期不能为空！"),
                       headMissing("SupplierId", "供应商不能为空！ 请选择供应商。 "),
                       headMissing("StoreId", "仓库不能为空！ 请选择仓库。 "), noLines("单据明细不能为空！  "),
                       takenAboveTotal(msg::BuyTakenAmount)};
    // The steps run in this order on save and in the same order with reversed signs on delete.
    // lastBuy comes last and is skipped for edits and deletes.
    buy.postings = {costPrice(true), stock("StoreId", true), payable(true), orderTake(OrderKind::Purchase),
                    lastBuy()};
    // Deleting a purchase whose goods have already gone out may take stock below zero instead of
    // being refused.
    buy.negStockOnDelete = true;
    buy.redRefusals = {takenPositive(msg::BuyRedRefused)};
    k.insert(buy.name, buy);

    BillKind bReturn;
    bReturn.name = S("BReturn");
    bReturn.moduleName = S("进货退货");
    bReturn.masterTable = S("I_BReturn");
    bReturn.detailTable = S("I_BReturnDetail");
    bReturn.billNoKind = S("BReturn");
    bReturn.validations = {headMissing("BillDate", "开单日期不能为空！"),
                           headMissing("SupplierId", "供应商不能为空！ 请选择供应商。 "),
                           headMissing("StoreId", "仓库不能为空！ 请选择仓库。 "),
                           noRCashChoice("请选择[退现款]还是[冲应付款]！"), refundWithoutBank("收款帐户不能为空！"),
                           noLines("单据明细不能为空！  ")};
    // A purchase return takes the cost and the stock back out. It either reduces the payable or
    // puts the refund into the bank, then records the returned quantities, telling that step
    // whether the refund was in cash.
    bReturn.postings = {costPrice(false), stock("StoreId", false), returnSettlement(payable(false), bank(true)),
                        {[](Posting &p, const Bill &b, Direction d) {
                            p.PostBuyReturnQty(b.goodsLines(), forward(d), b.head.integer(S("IsRCash")) == 1);
                        }}};
    k.insert(bReturn.name, bReturn);

    BillKind sOrder;
    sOrder.name = S("SOrder");
    sOrder.moduleName = S("销售订单");
    sOrder.masterTable = S("O_SOrder");
    sOrder.detailTable = S("O_SOrderDetail");
    sOrder.billNoKind = S("SOrder");
    sOrder.prepare = setOrderFinish;
    sOrder.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("ClientId", "客户不能为空！ "),
                          noLines("单据明细不能为空！  ")};
    sOrder.deleteRefusals = {orderLinesTaken()};
    sOrder.canReverse = false;
    k.insert(sOrder.name, sOrder);

    BillKind sale1;
    sale1.name = S("Sale1");
    sale1.moduleName = S("销售开单");
    sale1.masterTable = S("O_Sale1");
    sale1.detailTable = S("O_Sale1Detail");
    sale1.billNoKind = S("Sale1");
    sale1.question = {msg::OverCredit, [](db::Connection &c, const Bill &b) {
                          // A temporary Posting is built on the check's connection only to ask
                          // IsOverCredit for the client and the head Amount. A true result puts
                          // the question to the user instead of refusing outright.
                          Posting p(c, false, {});
                          return p.IsOverCredit(b.head.value(S("ClientId")), b.head.money(S("Amount")));
                      }};
    sale1.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("ClientId", "客户不能为空！ "),
                         headMissing("StoreId", "仓库不能为空！ "), noLines("单据明细不能为空！ "),
                         takenAboveTotal(msg::SaleTakenAmount)};
    // autoAssemble is listed first, so its effect comes before the stock-out step in the same
    // save.
    sale1.postings = {autoAssemble(), stock("StoreId", false), receive(true), orderTake(OrderKind::Sales),
                      lastSale()};
    sale1.redRefusals = {takenPositive(msg::SaleRedRefused)};
    k.insert(sale1.name, sale1);

    BillKind sale2;
    sale2.name = S("Sale2");
    sale2.moduleName = S("现款销售单");
    sale2.masterTable = S("O_Sale2");
    sale2.detailTable = S("O_Sale2Detail");
    sale2.billNoKind = S("Sale2");
    sale2.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("ClientId", "客户不能为空！ "),
                         headMissing("StoreId", "仓库不能为空！ "), headMissing("BankId", "收款帐户不能为空！ "),
                         noLines("单据明细不能为空！ ")};
    // A cash sale posts to the bank account instead of the client's receivable, and it takes
    // nothing from sales orders.
    sale2.postings = {autoAssemble(), stock("StoreId", false), bank(true), lastSale()};
    sale2.editRefusals = {headIs("Checker", S("POS日结"), msg::PosEdit)};
    sale2.deleteRefusals = {headIs("Checker", S("POS日结"), msg::PosDelete)};
    k.insert(sale2.name, sale2);

    BillKind sReturn;
    sReturn.name = S("SReturn");
    sReturn.moduleName = S("销售退货单");
    sReturn.masterTable = S("O_SReturn");
    sReturn.detailTable = S("O_SReturnDetail");
    sReturn.billNoKind = S("SReturn");
    sReturn.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("ClientId", "客户不能为空！"),
                           headMissing("StoreId", "仓库不能为空！"), noRCashChoice("请选择[退现款]还是[冲应收款]！"),
                           refundWithoutBank("付款帐户不能为空！"), noLines("单据明细不能为空！  ")};
    // A sales return has no cost-price step. It brings stock back in and either lowers the
    // receivable or pays out of the bank, both with add=false.
    sReturn.postings = {stock("StoreId", true), returnSettlement(receive(false), bank(false)),
                        {[](Posting &p, const Bill &b, Direction d) {
                            p.PostSaleReturnQty(b.goodsLines(), forward(d), b.head.integer(S("IsRCash")) == 1);
                        }}};
    sReturn.negStockOnDelete = true;
    k.insert(sReturn.name, sReturn);

    BillKind move;
    move.name = S("Move");
    move.moduleName = S("仓库调拨单");
    move.masterTable = S("D_Move");
    move.detailTable = S("D_MoveDetail");
    move.billNoKind = S("Move");
    move.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("OutStoreId", "调出仓库不能为空！ "),
                        headMissing("InStoreId", "调入仓库不能为空！ "),
                        {S("调出仓库不能与调入仓库相同！ "),
                         [](db::Connection &, const Bill &b) {
                             // The stores are compared as integers. headMissing on both columns
                             // comes earlier in the list, so two empty stores are refused before
                             // this check runs.
                             return b.head.integer(S("OutStoreId")) == b.head.integer(S("InStoreId"));
                         }},
                        noLines("单据明细不能为空！  ")};
    move.postings = {stock("OutStoreId", false), stock("InStoreId", true)};
    move.negStockOnDelete = true;
    k.insert(move.name, move);

    BillKind check;
    check.name = S("Check");
    check.moduleName = S("库存盘点");
    check.masterTable = S("D_Check");
    check.detailTable = S("D_CheckDetail");
    check.billNoKind = S("Check");
    // No noLines check here: a stock check may be saved without lines.
    check.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("StoreId", "盘点仓库不能为空！ ")};
    {
        // The differences reach the stock only through the approval, or
        // leave it when an approved check is deleted.
        PostingStep differences = stock("StoreId", true);
        // With mode 0 the counted differences are stored without touching stock. Only mode 1
        // (approval, or deleting an approved check) moves them.
        differences.modeOneOnly = true;
        check.postings = {differences};
    }
    check.negStockOnDelete = true;
    check.canReverse = false;
    check.deleteRefusals = {{msg::CheckOpen, [](db::Connection &, const Bill &b) {
                                 // Refuses the delete while IsFinish is −1; every other value lets
                                 // the delete continue.
                                 return b.head.integer(S("IsFinish")) == -1;
                             }}};
    k.insert(check.name, check);

    BillKind combine;
    combine.name = S("Combine");
    combine.moduleName = S("组装与拆卸");
    combine.masterTable = S("D_Combine");
    combine.detailTable = S("D_CombineDetail");
    combine.billNoKind = S("Combine");
    // prepare runs before the validations, so a zero Quantity leaves Price untouched and the
    // quantity check then refuses the bill.
    combine.prepare = [](Bill &b) {
        // Head totals: the product is valued at the sum of its parts.
        const Qty qty = b.head.qty(S("Quantity"));
        if (!qty.isZero())
            b.head.setValue(S("Price"), b.linesSum(S("Amount")).exact().dividedBy(qty.exact(), Price::scale).toCostPrice());
    };
    combine.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("StoreId", "仓库不能为空！ "),
                           headMissing("GoodsId", "组装/拆卸货品不能为空！ "),
                           {S("组装/拆卸货品数量不能为空！ "),
                            [](db::Connection &, const Bill &b) { return b.head.qty(S("Quantity")).isZero(); }},
                           noLines("单据明细不能为空！  ")};
    // The cost step runs before the two stock steps; on delete all three run in the same order
    // with flipped signs.
    combine.postings = {combineCost(), combineParts(), combineProduct()};
    combine.negStockOnDelete = true;
    combine.canReverse = false;
    combine.editRefusals = {headSet("SBillNo", msg::GeneratedCombine)};
    combine.deleteRefusals = {headSet("SBillNo", msg::GeneratedCombine)};
    k.insert(combine.name, combine);

    // Other stock in and out: the in/out type's IsIn decides the direction
    // (1 in, 0 out, anything else no stock effect). A delete reverses by the
    // stored type, so a bill whose type was changed is undone as it was
    // posted.
    BillKind inOut;
    inOut.name = S("StockInOut");
    inOut.moduleName = S("其他出入库");
    inOut.masterTable = S("D_InOut");
    inOut.detailTable = S("D_InOutDetail");
    inOut.billNoKind = S("StockInOut");
    inOut.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("TypeId", "出入库名称不能为空！"),
                         headMissing("StoreId", "仓库不能为空！ 请选择仓库。 "),
                         headMissing("RSUnit", "收发单位不能为空！"), noLines("单据明细不能为空！  ")};
    inOut.postings = {{[](Posting &p, const Bill &b, Direction d) {
        // On delete the type comes from the bill being deleted, so the reversal follows the type
        // that bill holds rather than the type's current use in other bills.
        const int isIn = StockInOutDirection(p.connection(), b.head.integer(S("TypeId")));
        if (isIn == 0 || isIn == 1)
            p.PostStock(b.head.integer(S("StoreId")), b.goodsLines(), sign(d, isIn == 1));
    }}};
    inOut.negStockOnDelete = true;
    inOut.canReverse = false;
    k.insert(inOut.name, inOut);

    BillKind draw;
    draw.name = S("DrawItem");
    draw.moduleName = S("领料单");
    draw.masterTable = S("D_DrawItem");
    draw.detailTable = S("D_DrawDetail");
    draw.billNoKind = S("DrawItem");
    draw.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("StoreId", "仓库名称不能为空！"),
                        noLines("单据明细不能为空！  ")};
    draw.postings = {stock("StoreId", false)};
    draw.negStockOnDelete = true;
    draw.canReverse = false;
    k.insert(draw.name, draw);

    // The assembly model: what makes Quantity units of GoodsId; no postings.
    BillKind model;
    model.name = S("MMaterial");
    model.moduleName = S("组装模型(配料单)");
    model.masterTable = S("D_MMaterial");
    model.detailTable = S("D_MMaterialDetail");
    model.billNoKind = S("MMaterial");
    // An assembly model records a recipe only: it has no head amount and no postings.
    model.headAmount = HeadAmount::None;
    model.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("GoodsId", "成品名称不能为空！"),
                         noLines("单据明细不能为空！  "),
                         {msg::ModelContainsItself, [](db::Connection &, const Bill &b) {
                              const int product = b.head.integer(S("GoodsId"));
                              // Refuses a model whose product also appears among its own parts.
                              // Without this, the parts list would refer back to the product it
                              // builds.
                              for (const BillRow &l : b.goodsLines())
                                  if (l.integer(S("GoodsId")) == product)
                                      return true;
                              return false;
                          }},
                         {msg::ModelQuantityZero, [](db::Connection &, const Bill &b) {
                              // Not positive rather than zero, so a negative model quantity is
                              // refused too.
                              return !b.head.qty(S("Quantity")).isPositive();
                          }}};
    model.canReverse = false;
    k.insert(model.name, model);

    BillKind plan;
    plan.name = S("PPlan");
    plan.moduleName = S("生产计划单");
    plan.masterTable = S("D_PPlan");
    plan.detailTable = S("D_PPlanDetail");
    plan.billNoKind = S("PPlan");
    // A production plan needs only a date and lines. It has no postings and no reversal.
    plan.validations = {headMissing("BillDate", "开单日期不能为空！"), noLines("单据明细不能为空！  ")};
    plan.canReverse = false;
    k.insert(plan.name, plan);

    // Price bills move neither stock nor money and have no head amount.
    BillKind clientPrice;
    clientPrice.name = S("ClientPrice");
    clientPrice.moduleName = S("客户价格");
    clientPrice.masterTable = S("O_ClientPrice");
    clientPrice.detailTable = S("O_ClientPriceDetail");
    clientPrice.billNoKind = S("ClientPrice");
    clientPrice.headAmount = HeadAmount::None;
    clientPrice.validations = {headMissing("BillDate", "开单日期不能为空！"),
                               headMissing("ClientId", "客户名称不能为空！ "), noLines("单据明细不能为空！  ")};
    clientPrice.canReverse = false;
    k.insert(clientPrice.name, clientPrice);

    BillKind retailPrice;
    retailPrice.name = S("RetailPrice");
    retailPrice.moduleName = S("零售定价");
    retailPrice.masterTable = S("O_RetailPrice");
    retailPrice.detailTable = S("O_RetailPriceDetail");
    retailPrice.billNoKind = S("RetailPrice");
    retailPrice.headAmount = HeadAmount::None;
    retailPrice.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("StoreId", "仓库不能为空！ "),
                               noLines("单据明细不能为空！  "),
                               goodsTwice()};
    retailPrice.canReverse = false;
    k.insert(retailPrice.name, retailPrice);

    // Retail price adjustment: each line sets its goods' retail price; a
    // delete puts the old price back where the new one still stands.
    BillKind adjust;
    adjust.name = S("AdjustSPrice");
    adjust.moduleName = S("零售调价单");
    adjust.masterTable = S("D_AdjustSPrice");
    adjust.detailTable = S("D_AdjustSPriceDetail");
    adjust.billNoKind = S("AdjustSPrice");
    adjust.headAmount = HeadAmount::None;
    adjust.validations = {headMissing("BillDate", "开单日期不能为空！"), noLines("单据明细不能为空！  "),
                          goodsTwice(),
                          {S("新零售价不能为空或负数！"), [](db::Connection &, const Bill &b) {
                               // A missing or negative NewPrice refuses the bill. Zero passes as a
                               // price.
                               for (const BillRow &l : b.goodsLines())
                                   if (l.value(S("NewPrice")).isNull() || l.price(S("NewPrice")).isNegative())
                                       return true;
                               return false;
                           }}};
    adjust.postings = {{[](Posting &p, const Bill &b, Direction d) {
        for (const BillRow &l : b.goodsLines()) {
            // A save sets each goods' SPrice1 to NewPrice. A delete restores OldPrice only where
            // SPrice1 still equals NewPrice. Example: old 10, new 12, later changed to 15:
            // deleting this bill leaves 15.
            if (d == Direction::Post)
                p.connection().exec(S("UPDATE B_Goods SET SPrice1 = :Price WHERE GoodsId = :GoodsId"),
                                    {{S("Price"), l.price(S("NewPrice")).toDb()}, {S("GoodsId"), l.value(S("GoodsId"))}});
            else
                p.connection().exec(S("UPDATE B_Goods SET SPrice1 = :Old WHERE GoodsId = :GoodsId AND SPrice1 = :New"),
                                    {{S("Old"), l.price(S("OldPrice")).toDb()},
                                     {S("New"), l.price(S("NewPrice")).toDb()},
                                     {S("GoodsId"), l.value(S("GoodsId"))}});
        }
    }}};
    adjust.canReverse = false;
    k.insert(adjust.name, adjust);

    // What a client bought through a dealer: a record, no postings.
    BillKind clientBuy;
    clientBuy.name = S("ClientBuy");
    clientBuy.moduleName = S("客户购买登记");
    clientBuy.masterTable = S("O_ClientBuy");
    clientBuy.detailTable = S("O_ClientBuyDetail");
    clientBuy.billNoKind = S("ClientBuy");
    clientBuy.validations = {headMissing("BillDate", "开单日期不能为空！"), headMissing("ClientId", "客户不能为空！ "),
                             noLines("单据明细不能为空！  ")};
    clientBuy.canReverse = false;
    k.insert(clientBuy.name, clientBuy);

    // Each goods kind is shown through the views of its form.
    for (BillKind &kind : k) {
        kind.masterView = S("frm") + kind.name;
        kind.detailView = kind.masterView + S("Detail");
    }
    // DrawItem's detail view does not follow the name rule, so it is set after the loop has run.
    k[S("DrawItem")].detailView = S("frmDrawDetail");
    addFinanceKinds(k);
    return k;
}

const QHash<QString, BillKind> &kinds()
{
    // Built once, on first use, as a function-local static. The hash is never changed afterwards,
    // so the references billKind returns and the pointers billKinds and postingsOf hand out stay
    // valid.
    static const QHash<QString, BillKind> all = makeKinds();
    return all;
}

} // namespace

QString BillKind::lineKeyColumn() const
{
    // LineKey::None falls through to the empty string; callers get no line column for kinds
    // without lines.
    switch (lineKey) {
    case LineKey::Goods: return S("GoodsId");
    case LineKey::SettledBill: return S("RBillNo");
    case LineKey::Category: return S("IETypeCode");
    case LineKey::None: break;
    }
    return {};
}

QList<const PostingStep *> BillKind::postingsOf(const Bill &bill) const
{
    QList<const PostingStep *> steps;
    // Hands out pointers into the kind itself, which lives in the static table, so the list stays
    // valid after this call returns.
    for (const PostingStep &step : postings)
        steps << &step;
    if (!choiceColumn.isEmpty()) {
        // The head value is trimmed before the look-up, so surrounding spaces still match a listed
        // value. A value not listed adds no steps.
        const auto chosen = postingsByValue.constFind(bill.head.text(choiceColumn).trimmed());
        if (chosen != postingsByValue.constEnd())
            for (const PostingStep &step : *chosen)
                steps << &step;
    }
    return steps;
}

const BillKind &billKind(const QString &name)
{
    auto it = kinds().constFind(name);
    // An unknown name throws std::invalid_argument, not BillJsonError, so callers working from
    // user input must check the name first or catch this.
    if (it == kinds().constEnd())
        throw std::invalid_argument(("unknown bill kind " + name).toStdString());
    return it.value();
}

QList<const BillKind *> billKinds()
{
    QList<const BillKind *> out;
    // The list follows the hash's iteration order, not the order in which the kinds are declared
    // above.
    for (const BillKind &k : kinds())
        out << &k;
    return out;
}

} // namespace zg::bills
