/*
 * Builds the concrete stock, production and price bill windows on TfrmStockBill and registers a
 * factory for each module code. Every constructor sets the window's names, bill kind and title,
 * then its head fields. The kinds that carry quantities also set their line rule and cost columns,
 * and, where goods leave a store, the store that bounds quantities. Per-line values are finished
 * in lineComputed overrides, which the base calls after its own arithmetic. goodsFilled overrides
 * adjust a line right after a goods is put on it, and every amount goes through amountOf, so each
 * kind values a line the same way.
 */
#include "stockforms.h"

#include "bills/billkind.h"
#include "bills/billmessages.h"
#include "bills/ui/checkforms.h"
#include "bills/ui/combineforms.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "db/showmsg.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/modules.h"

#include <QLabel>
#include <QTimer>

namespace zg::bills {

using stockforms::lookup;
using stockforms::plain;
using stockforms::S;

namespace {

// Fits framework::FindClient to the Finder signature. The second string argument is ignored and
// only the typed text is searched, so the client and dealer look-ups share it.
bool findClient(db::Connection &c, const QString &, const QString &text, framework::RowSet &out)
{
    return framework::FindClient(c, text, out);
}

// Turns a double into the Money type's database value. It is used for the expected profit, a
// difference of two amounts that are already at cents.
QVariant money(double x)
{
    return Money::fromDouble(x).toDb();
}

// Multiplies as Qty times Price and converts the product to cents before giving its database
// value. For example, 3 at 2.5 is stored as the cents value of 7.50 rather than as a raw double.
QVariant amountOf(double qty, double price)
{
    return (Qty::fromDouble(qty) * Price::fromDouble(price)).toCents().toDb();
}

} // namespace

TfrmMove::TfrmMove(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmMove"));
    setModuleCode(S("frmMove"));
    setViewId(S("frmMove"));
    setWindowTitle(S("仓库调拨单"));
    setBillKind(S("Move"));
    setTitle(S("仓 库 调 拨 单"));
    // Both stores come from the store master by StoreId. OutStoreId is the one that storeId and
    // the stock limit read; the incoming store bounds nothing.
    setHeadFields({
        lookup("OutStoreName", "调出仓库：", "OutStoreId", framework::FindStore, "StoreId", 1),
        lookup("InStoreName", "调入仓库：", "InStoreId", framework::FindStore, "StoreId", 1),
        plain("Memo", "备　　注：", 2),
    });
    // With costIsPrice, a new line's CPrice takes the goods' cost, which lineComputed then copies
    // into MPrice while that is still empty.
    setLineRule(S("Quantity"), S("CPrice"), true);
    // The expected profit is retail less cost: hidden with the cost.
    setCostColumns({S("CPrice")}, {S("Amount"), S("PAmount")});
    // The store is read at each check, so changing the issuing store later bounds later
    // quantities. With no store chosen, toInt gives 0, which means no limit.
    setStockLimit([this] { return headValue(S("OutStoreId")).toInt(); });
    framework::GridModel *m = grid()->gridModel();
    // An edited cost carries the transfer price with it.
    m->setEditHook(S("CPrice"), [this](int row, const QString &, const QVariant &) {
        setCell(row, S("MPrice"), lines().value(row, S("CPrice")));
        // The recompute is named after CPrice, so packs and amounts are redone as for a cost edit,
        // after MPrice has taken the new value.
        recompute(row, S("CPrice"));
    });
    // Transfer and retail price edits only recompute; the field name tells recompute which column
    // changed.
    for (const char *f : {"MPrice", "SPrice1"})
        m->setEditHook(S(f), [this](int row, const QString &field, const QVariant &) { recompute(row, field); });
}

// The issuing store stands in for the base's StoreId. The goods selector's stock figures and the
// base stock check therefore look at the store the goods leave from.
int TfrmMove::storeId() const
{
    return headValue(S("OutStoreId")).toInt();
}

// MPrice starts from CPrice on a line where it is empty. The four amounts are then set from the
// one quantity: cost, transfer, retail, and the difference of retail and cost. For example,
// quantity 2 with CPrice 3.10 and SPrice1 5 gives Amount 6.20, SAmount 10.00 and PAmount 3.80.
void TfrmMove::lineComputed(int row)
{
    if (lines().value(row, S("MPrice")).isNull())
        setCell(row, S("MPrice"), lines().value(row, S("CPrice")));
    const double q = num(row, S("Quantity"));
    const QVariant amount = amountOf(q, num(row, S("CPrice")));
    const QVariant retail = amountOf(q, num(row, S("SPrice1")));
    setCell(row, S("Amount"), amount);
    setCell(row, S("MAmount"), amountOf(q, num(row, S("MPrice"))));
    setCell(row, S("SAmount"), retail);
    setCell(row, S("PAmount"), money(retail.toDouble() - amount.toDouble()));
}

TfrmStockInOut::TfrmStockInOut(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmStockInOut"));
    setModuleCode(S("frmStockInOut"));
    setViewId(S("frmStockInOut"));
    setWindowTitle(S("其他出入库"));
    setBillKind(S("StockInOut"));
    setTitle(S("其 它 出 入 库"));
    setHeadFields({
        lookup("SIOName", "出入库类型：", "TypeId", framework::FindSIOType, "TypeId", 1),
        lookup("StoreName", "仓库名称：", "StoreId", framework::FindStore, "StoreId", 1),
        lookup("EmployName", "经 手 人：", "EmployId", framework::FindEmploy, "EmployId", 2),
        plain("RSUnit", "收发单位：", 2),
        plain("Memo", "备　　注：", 3),
    });
    // The direction label is placed beside the type editor through wrapEditor, and showDirection
    // keeps its text current.
    m_direction = new QLabel(this);
    m_direction->setObjectName(S("lblDirection"));
    headPanel()->wrapEditor(S("SIOName"), {m_direction}, false);
    setLineRule(S("Quantity"), S("Price"), true);
    setCostColumns({S("Price")}, {S("Amount")});
    // Only out types (direction 0) are bounded. In types and an unknown direction (-1) give store
    // 0, which means no limit.
    setStockLimit([this] { return direction() == 0 ? headValue(S("StoreId")).toInt() : 0; });
}

// Gives -1 without a connection or a type, or when the look-up fails. Otherwise it gives the value
// StockInOutDirection reads for the type: 1 for in and 0 for out, as showDirection reads them.
int TfrmStockInOut::direction() const
{
    if (!connection() || headValue(S("TypeId")).isNull())
        return -1;
    try {
        return StockInOutDirection(*connection(), headValue(S("TypeId")).toInt());
    } catch (const db::DbError &) {
        return -1;
    }
}

void TfrmStockInOut::showDirection()
{
    // direction is read once per refresh; -1 leaves only the caption in the label and a neutral
    // tooltip.
    const int d = direction();
    m_direction->setText(d == 1 ? S("业务类型：入库类") : d == 0 ? S("业务类型：出库类") : S("业务类型："));
    m_direction->setToolTip(d == 1 ? S("发货单位：送来货品的一方") : d == 0 ? S("收货单位：收到货品的一方")
                                                                             : S("收发货单位"));
}

void TfrmStockInOut::headEdited(const QString &field, const QVariant &v)
{
    // The base handling runs first. Only a change of TypeId, matched without regard to case,
    // refreshes the label.
    TfrmStockBill::headEdited(field, v);
    if (field.compare(S("TypeId"), Qt::CaseInsensitive) == 0)
        showDirection();
}

void TfrmStockInOut::BillShown()
{
    // A newly shown bill can carry another type, so the label is redone each time a bill is shown.
    showDirection();
}

void TfrmStockInOut::lineComputed(int row)
{
    setCell(row, S("Amount"), amountOf(num(row, S("Quantity")), num(row, S("Price"))));
}

TfrmDrawItem::TfrmDrawItem(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmDrawItem"));
    setModuleCode(S("frmDrawItem"));
    setViewId(S("frmDrawItem"));
    setWindowTitle(S("领料单"));
    setBillKind(S("DrawItem"));
    setTitle(S("领 料 单"));
    setHeadFields({
        lookup("StoreName", "领料仓库：", "StoreId", framework::FindStore, "StoreId", 1),
        lookup("EmployName", "领 料 人：", "EmployId", framework::FindEmploy, "EmployId", 1),
        lookup("DptName", "领料部门：", "DptId", framework::FindDepartment, "DptId", 2),
        plain("Memo", "备　　注：", 2),
    });
    setLineRule(S("Quantity"), S("CPrice"), true);
    setCostColumns({S("CPrice")}, {S("Amount")});
    // The drawing store bounds quantities; it is 0 while none is chosen.
    setStockLimit([this] { return headValue(S("StoreId")).toInt(); });
}

void TfrmDrawItem::headEdited(const QString &field, const QVariant &v)
{
    TfrmStockBill::headEdited(field, v);
    // Only a chosen employee, with a connection, leads to the look-up; clearing the person leaves
    // the department as it was.
    if (field.compare(S("EmployId"), Qt::CaseInsensitive) != 0 || !connection() || v.isNull())
        return;
    // The department of the person drawing.
    try {
        framework::RowSet dpt;
        dpt.load(*connection(),
                 S("SELECT a.DptId, b.Name AS DptName FROM B_Employ a LEFT JOIN B_Department b ON a.DptId = b.DptId "
                   "WHERE a.EmployId = :EmployId"),
                 {{S("EmployId"), v}});
        // The left join gives a row even when the employee's department record is missing. A null
        // DptId then leaves the head department untouched.
        if (dpt.rowCount() > 0 && !dpt.value(0, S("DptId")).isNull()) {
            setHeadValue(S("DptId"), dpt.value(0, S("DptId")));
            setHeadValue(S("DptName"), dpt.value(0, S("DptName")));
        }
    } catch (const db::DbError &e) {
        // A failed look-up is shown; the employee stays chosen and the department is unchanged.
        ShowMsg(e.text(), MsgKind::Error);
    }
}

void TfrmDrawItem::lineComputed(int row)
{
    setCell(row, S("Amount"), amountOf(num(row, S("Quantity")), num(row, S("CPrice"))));
}

TfrmPPlan::TfrmPPlan(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmPPlan"));
    setModuleCode(S("frmPPlan"));
    setViewId(S("frmPPlan"));
    setWindowTitle(S("生产计划单"));
    setBillKind(S("PPlan"));
    setTitle(S("生 产 计 划 单"));
    setHeadFields({
        plain("SelfCode", "自 编 号：", 1),
        lookup("EmployName", "计 划 人：", "EmployId", framework::FindEmploy, "EmployId", 1),
        plain("Memo", "备　　注：", 2),
    });
    // No stock limit is set, so a plan's quantities are never checked against stock.
    setLineRule(S("Quantity"), S("CPrice"), true);
    setCostColumns({S("CPrice")}, {S("Amount")});
}

void TfrmPPlan::lineComputed(int row)
{
    setCell(row, S("Amount"), amountOf(num(row, S("Quantity")), num(row, S("CPrice"))));
}

TfrmClientPrice::TfrmClientPrice(QWidget *parent) : TfrmStockBill(parent)
{
    // This kind sets head fields only: no line rule, cost columns or stock limit.
    setObjectName(S("frmClientPrice"));
    setModuleCode(S("frmClientPrice"));
    setViewId(S("frmClientPrice"));
    setWindowTitle(S("客户价格"));
    setBillKind(S("ClientPrice"));
    setTitle(S("客 户 价 格"));
    setHeadFields({
        lookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
        lookup("ExeManName", "经 手 人：", "ExeManId", framework::FindEmploy, "EmployId", 1),
        plain("PactNo", "合 同 号：", 2),
        plain("Memo", "备　　注：", 2),
    });
}

void TfrmClientPrice::NewBillDefaults()
{
    // A new client price bill starts with IsChecked at 0.
    setHeadValue(S("IsChecked"), 0);
}

void TfrmClientPrice::goodsFilled(int row)
{
    // The agreed price starts at the goods' retail price.
    if (!lines().value(row, S("Price")).isNull() || !connection())
        return;
    // This runs only on a line with no price yet and with a connection, so a price already on the
    // line is never replaced. The scalar read is written into Price as it comes back.
    try {
        setCell(row, S("Price"),
                connection()->scalar(S("SELECT SPrice1 FROM B_Goods WHERE GoodsId = :GoodsId"),
                                     {{S("GoodsId"), lines().value(row, S("GoodsId"))}}));
    } catch (const db::DbError &e) {
        // A failed read leaves Price empty and shows the error.
        ShowMsg(e.text(), MsgKind::Error);
    }
}

TfrmRetailPrice::TfrmRetailPrice(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmRetailPrice"));
    setModuleCode(S("frmRetailPrice"));
    setViewId(S("frmRetailPrice"));
    setWindowTitle(S("零售定价"));
    setBillKind(S("RetailPrice"));
    setTitle(S("零 售 定 价"));
    setHeadFields({
        lookup("StoreName", "仓库(店面)：", "StoreId", framework::FindStore, "StoreId", 1),
        lookup("EmployName", "经 手 人：", "EmployId", framework::FindEmploy, "EmployId", 1),
        plain("Memo", "备　　注：", 2),
    });
}

void TfrmRetailPrice::goodsFilled(int row)
{
    // A repeated goods is dropped and nothing more is done for that line. Otherwise the new retail
    // price starts from the line's OldSPrice1.
    if (dropRepeatedGoods(row))
        return;
    setCell(row, S("SPrice1"), lines().value(row, S("OldSPrice1")));
}

TfrmAdjustSPrice::TfrmAdjustSPrice(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmAdjustSPrice"));
    setModuleCode(S("frmAdjustSPrice"));
    setViewId(S("frmAdjustSPrice"));
    setWindowTitle(S("零售调价单"));
    setBillKind(S("AdjustSPrice"));
    setTitle(S("零 售 调 价 单"));
    setHeadFields({
        lookup("EmployName", "经 手 人：", "EmployId", framework::FindEmploy, "EmployId", 1),
        plain("Memo", "备　　注：", 2),
    });
    // The new price may not go below zero, as the base already rules for Price and its sibling
    // columns.
    grid()->setAllowNegative(S("NewPrice"), false);
}

void TfrmAdjustSPrice::goodsFilled(int row)
{
    // A repeated goods is dropped before any read, so the first line for that goods keeps its
    // prices.
    if (dropRepeatedGoods(row))
        return;
    const int goods = lines().value(row, S("GoodsId")).toInt();
    // The price now, and the new one starting from it.
    QVariant now;
    try {
        now = connection()->scalar(S("SELECT SPrice1 FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goods}});
    } catch (const db::DbError &e) {
        // On a failed read both price cells stay empty and the cursor is not moved.
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // OldPrice keeps the price as read and NewPrice starts equal to it, so an untouched line
    // carries equal old and new prices.
    setCell(row, S("OldPrice"), now);
    setCell(row, S("NewPrice"), now);
    // On to the new price, what the clerk types next.
    const int column = grid()->fieldColumn(S("NewPrice"));
    // The move is deferred with a zero timer so it comes after the fill's own cursor handling. It
    // is tied to the grid, so it is dropped if the grid goes first, and row and column are
    // captured by value.
    QTimer::singleShot(0, grid(), [g = grid(), row, column] { g->setCurrentIndex(g->model()->index(row, column)); });
}

TfrmClientBuy::TfrmClientBuy(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmClientBuy"));
    setModuleCode(S("frmClientBuy"));
    setViewId(S("frmClientBuy"));
    setWindowTitle(S("客户购买登记"));
    setBillKind(S("ClientBuy"));
    setTitle(S("客 户 购 买 登 记"));
    setHeadFields({
        lookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
        lookup("DealerName", "经 销 商：", "DealerId", findClient, "ClientId", 1),
        plain("BuyDate", "购买日期：", 2, framework::EditKind::Date),
        plain("Memo", "备　　注：", 2),
    });
    // costIsPrice is false, so Price is not taken from the goods' cost; no cost columns or stock
    // limit are set.
    setLineRule(S("Quantity"), S("Price"), false);
}

void TfrmClientBuy::lineComputed(int row)
{
    setCell(row, S("Amount"), amountOf(num(row, S("Quantity")), num(row, S("Price"))));
}

void registerStockForms()
{
    // Each module code maps to a factory that builds the window under the given parent. frmCombine
    // and frmDisassembly share TfrmCombine, which is told which one it is by the code passed in.
    framework::Modules::add(S("frmMove"), [](QWidget *p) { return new TfrmMove(p); });
    framework::Modules::add(S("frmCheck"), [](QWidget *p) { return new TfrmCheckStock(p); });
    framework::Modules::add(S("frmCombine"), [](QWidget *p) { return new TfrmCombine(S("frmCombine"), p); });
    framework::Modules::add(S("frmDisassembly"), [](QWidget *p) { return new TfrmCombine(S("frmDisassembly"), p); });
    framework::Modules::add(S("frmStockInOut"), [](QWidget *p) { return new TfrmStockInOut(p); });
    framework::Modules::add(S("frmDrawItem"), [](QWidget *p) { return new TfrmDrawItem(p); });
    framework::Modules::add(S("frmMMaterial"), [](QWidget *p) { return new TfrmMMaterial(p); });
    framework::Modules::add(S("frmPPlan"), [](QWidget *p) { return new TfrmPPlan(p); });
    framework::Modules::add(S("frmClientPrice"), [](QWidget *p) { return new TfrmClientPrice(p); });
    framework::Modules::add(S("frmRetailPrice"), [](QWidget *p) { return new TfrmRetailPrice(p); });
    framework::Modules::add(S("frmAdjustSPrice"), [](QWidget *p) { return new TfrmAdjustSPrice(p); });
    framework::Modules::add(S("frmClientBuy"), [](QWidget *p) { return new TfrmClientBuy(p); });
}

} // namespace zg::bills
