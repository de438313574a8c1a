/*
 * Defines the entry windows of seven bill kinds: purchases, sales on account, purchase and sales
 * orders, purchase and sales returns and cash sales. Each is a TfrmBill subclass whose constructor
 * sets its module code, bill kind, head fields and spare buttons, and whose overrides add that
 * kind's rules to line checks, derived line values, stamps, defaults and head edits. Taking lines
 * from an earlier bill runs one way: a list dialog picks the bill, a sourcepicks query reads its
 * open lines, and takeLines fills the grid with link columns that CheckLine reads later.
 * registerBillForms makes every window creatable by module code.
 */
#include "billforms.h"

#include "bills/ui/stockforms.h"

#include "bills/financemessages.h"
#include "finance/settlement.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "bills/sourcelines.h"
#include "bills/sourcepicks.h"
#include "bills/ui/billformmessages.h"
#include "bills/ui/tfrmorderlist.h"
#include "bills/ui/tfrmsuppliergoods.h"
#include "bills/ui/stockformkit.h"
#include "db/showmsg.h"
#include "framework/lookup.h"
#include "framework/ui/billopener.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/modules.h"

#include <QPushButton>

#include <memory>

namespace zg::bills {

using stockforms::lookup;
using stockforms::plain;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Drops the unnamed second argument so FindClient fits the finder slot of lookup, like the other
// framework finders.
bool findClient(db::Connection &c, const QString &, const QString &text, framework::RowSet &out)
{
    return framework::FindClient(c, text, out);
}

/// "付款" of a purchase, "收款" of a sale on account: the payment (receipt)
/// window opened for the bill shown, which is read again afterwards.
void openSettlement(TfrmBill *f, bool payment)
{
    // Settlement needs a saved bill shown in state 0 and a connection; the settled test comes
    // next, and a database error there stops before any window opens.
    if (f->KeyValue().isEmpty() || f->billState() != 0 || !f->connection()) {
        ShowMsg(finmsg::notSavedForSettlement(payment), MsgKind::Info);
        return;
    }
    try {
        if (!finance::IsOpenForSettlement(*f->connection(), payment, f->KeyValue())) {
            ShowMsg(finmsg::settledInFull(payment), MsgKind::Info);
            return;
        }
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // Created by module code with this form as parent; SourceBillNo names the bill to settle. The
    // window is destroyed before loadBill rereads the bill, so the form shows the head as it
    // stands after settlement.
    std::unique_ptr<framework::TfrmCommonBase> form(
        framework::Modules::create(payment ? S("frmPay") : S("frmCharge"), f->connection(), f));
    form->setProperty("SourceBillNo", f->KeyValue());
    form->exec();
    form.reset();
    f->activateWindow();
    f->loadBill(f->KeyValue());
}

} // namespace

TfrmBuy::TfrmBuy(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmBuy"));
    setModuleCode(S("frmBuy"));
    setViewId(S("frmBuy"));
    setWindowTitle(S("进货单"));
    setBillKind(S("Buy"));
    setTitle(S("进 货 单"));
    setHeadFields({
        lookup("SupplierName", "供 应 商：", "SupplierId", framework::FindSupplier, "SupplierId", 1),
        lookup("StoreName", "进货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
        lookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        plain("Memo", "备　　注：", 2),
    });
    setPriceHistory(HistoryMode::Purchase);
    setSpareButton(0, S("选订单(Alt+O)"), [this] { takeOrder(); }, 1, billformmsg::notEditingOrders());
    // The same helper serves the sale's receipt button, with payment false.
    setSpareButton(1, S("付款(Alt+P)"), [this] { openSettlement(this, true); }, 0, billformmsg::browseOnly());
}

namespace {

QString lineText(const framework::RowSet &rows, int row, const char *column)
{
    // An absent column reads as empty, so a grid without the link column treats every line as not
    // taken from a source.
    return rows.hasColumn(S(column)) ? rows.value(row, S(column)).toString().trimmed() : QString();
}

/// Takes the open lines of an order picked in the order list into a bill,
/// with the order's salesman; an order already on a line is not taken twice.
template <class Form>
void takeOrderInto(Form *f, OrderKind kind, int partnerId)
{
    // The list runs modally; focus goes back to the bill window after it closes.
    TfrmOrderList list(kind, partnerId, f);
    list.SetConnection(f->connection());
    list.exec();
    f->activateWindow();
    const QString order = list.PickedBillNo();
    // Nothing happens when no order was picked or when a line already carries this order in
    // OrderBillNo.
    if (order.isEmpty() || f->hasLinesFrom(S("OrderBillNo"), order))
        return;
    try {
        // Lines come with OrderBillNo and OrderItemNo filled, which CheckLine uses to test against
        // the order. The salesman is set only when the order has one; a database error is shown
        // and leaves the grid as takeLines left it.
        f->takeLines(orderLinesToTake(*f->connection(), kind, order), order, {S("OrderBillNo"), S("OrderItemNo")});
        const framework::RowSet man = orderSalesman(*f->connection(), kind, order);
        if (man.rowCount() > 0) {
            f->setHeadValue(S("ExeManId"), man.value(0, S("ExeManId")));
            f->setHeadValue(S("ExeManName"), man.value(0, S("ExeManName")));
        }
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

} // namespace

namespace {

/// The stamp of a bill whose amount after returns is settled in full.
QString settledMark(const TfrmBill *f, const char *text)
{
    const Money amount = Money::fromDb(f->headValue(S("Amount")));
    const Money settled = Money::fromDb(f->headValue(S("TakeAmount")));
    const Money returned = Money::fromDb(f->headValue(S("ReturnAmount")));
    // Stamped when the amount less returns equals what was settled: amount 100, returned 20,
    // settled 80 gives the stamp; a zero amount never does.
    return !amount.isZero() && amount - returned == settled ? S(text) : QString();
}

} // namespace

QString TfrmBuy::MarkText() const
{
    return settledMark(this, "已付清");
}

QString TfrmSale1::MarkText() const
{
    return settledMark(this, "已收清");
}

void TfrmBuy::takeOrder()
{
    // readyToTake gives the not-editing and supplier-first messages; the order list then offers
    // only this supplier's orders.
    if (readyToTake(billformmsg::notEditingOrders(), S("SupplierId"), billformmsg::supplierFirst()))
        takeOrderInto(this, OrderKind::Purchase, headValue(S("SupplierId")).toInt());
}

std::optional<TfrmBill::LineRefusal> TfrmBuy::CheckLine(int row, LineField changed, const QVariant &old)
{
    // Only quantity edits are checked; a refusal puts the old value back.
    if (changed != LineField::Quantity)
        return std::nullopt;
    const framework::RowSet &rows = *grid()->rowSet();
    const Qty q = Qty::fromDb(rows.value(row, S("Quantity")));
    // Compared with the size of the quantity, so -3 against 5 already returned is refused like 3;
    // grids without ReturnQty skip this.
    if (rows.hasColumn(S("ReturnQty")) && Qty::fromDb(rows.value(row, S("ReturnQty"))) > q.abs())
        return LineRefusal{billformmsg::buyBelowReturned(), old};
    const QString order = lineText(rows, row, "OrderBillNo");
    // Only a line taken from an order, and only with a connection, is tested against the order's
    // quantity.
    if (!order.isEmpty() && connection()
        && ExceedsOrderQty(*connection(), OrderKind::Purchase, order, q, rows.value(row, S("OrderItemNo")).toInt()))
        return LineRefusal{billformmsg::buyAboveOrdered(), old};
    return std::nullopt;
}

void TfrmBuy::LineCalculated(int row)
{
    const framework::RowSet &rows = *grid()->rowSet();
    if (!rows.hasColumn(S("SAmount")) || !rows.hasColumn(S("PAmount")) || !rows.hasColumn(S("SPrice1")))
        return;
    const Qty q = Qty::fromDb(rows.value(row, S("Quantity")));
    // Retail value at SPrice1 in cents and the margin over the line amount: 4 at 12.50 gives
    // 50.00, and with Amount 36 the margin is 14.00. Grids lacking any of the three columns skip
    // this.
    const Money retail = (q * Price::fromDb(rows.value(row, S("SPrice1")))).toCents();
    const Money margin = retail - Money::fromDb(rows.value(row, S("Amount")));
    framework::GridModel *m = grid()->gridModel();
    // The guard spans both writes, which are figures derived from the line, not operator entries.
    framework::GridModel::HookGuard quiet(*m);
    m->setValue(row, S("SAmount"), retail.toDb());
    m->setValue(row, S("PAmount"), margin.toDb());
}

TfrmSale1::TfrmSale1(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSale1"));
    setModuleCode(S("frmSale1"));
    setViewId(S("frmSale1"));
    setWindowTitle(S("销售单"));
    setBillKind(S("Sale1"));
    setTitle(S("销 售 单"));
    setHeadFields({
        lookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
        lookup("StoreName", "出货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
        lookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        plain("TermDays", "收款期限：", 2),
        plain("Amount", "总 金 额：", 2, framework::EditKind::Number, true),
        plain("Memo", "备　　注：", 2),
    });
    setStockLimit(StockLimitKind::Sales);
    setSalesPriceChecks(true);
    setPriceHistory(HistoryMode::Sales);
    enableTargetTotal();
    setSpareButton(0, S("取订单(Alt+O)"), [this] { takeOrder(); }, 1, billformmsg::notEditingOrders());
    setSpareButton(2, S("收款(Alt+P)"), [this] { openSettlement(this, false); }, 0, billformmsg::browseOnly());
}

void TfrmSale1::BillShown()
{
    // The base shows the bill first; the arrears line then follows its client.
    TfrmBill::BillShown();
    showArrears();
}

void TfrmSale1::headEdited(const QString &field, const QVariant &v)
{
    TfrmBill::headEdited(field, v);
    // Field names compare without case; any client change refreshes the arrears, even outside
    // editing.
    if (field.compare(S("ClientId"), Qt::CaseInsensitive) != 0)
        return;
    showArrears();
    // The payment term is filled only while editing (state 1, the state supplierGoods also
    // requires) and for a chosen client.
    if (billState() != 1 || !connection() || v.isNull())
        return;
    try {
        setHeadValue(S("TermDays"), connection()->scalar(S("SELECT ClientTermDays FROM B_Client WHERE ClientId = :ClientId"),
                                                         {{S("ClientId"), v}}));
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

void TfrmSale1::showArrears()
{
    const QVariant client = headValue(S("ClientId"));
    if (client.isNull() || !connection()) {
        setInfo(QString());
        return;
    }
    try {
        // Arrears are receivables less advance receipts, a null field counting as 0, shown with
        // two decimals.
        const QVariant owed = connection()->scalar(
            S("SELECT COALESCE(Receive, 0) - COALESCE(PreReceive, 0) FROM B_Client WHERE ClientId = :ClientId"),
            {{S("ClientId"), client}});
        setInfo(S("客户欠款：") + Money::fromDb(owed).toString(2));
    } catch (const db::DbError &) {
        setInfo(QString()); // the figure is information only
    }
}

void TfrmSale1::takeOrder()
{
    if (readyToTake(billformmsg::notEditingOrders(), S("ClientId"), billformmsg::clientFirst()))
        takeOrderInto(this, OrderKind::Sales, headValue(S("ClientId")).toInt());
}

std::optional<TfrmBill::LineRefusal> TfrmSale1::CheckLine(int row, LineField changed, const QVariant &old)
{
    Q_UNUSED(old);
    if (changed != LineField::Quantity || !connection())
        return std::nullopt;
    // Warnings only: the quantity stands.
    const framework::RowSet &rows = *grid()->rowSet();
    const Qty q = Qty::fromDb(rows.value(row, S("Quantity")));
    const Qty returned = Qty::fromDb(rows.value(row, S("ReturnQty")));
    if (!returned.isZero() && returned > q)
        ShowMsg(billformmsg::saleBelowReturned(), MsgKind::Info);
    const QString order = lineText(rows, row, "OrderBillNo");
    // The ordered quantity is read from the linked O_SOrderDetail line through GetSourceLineQty.
    if (!order.isEmpty()
        && q > GetSourceLineQty(*connection(), S("O_SOrderDetail"), order, rows.value(row, S("OrderItemNo")).toInt()))
        ShowMsg(billformmsg::saleAboveOrdered(), MsgKind::Info);
    return std::nullopt;
}

namespace {

/// The money fields of returns and cash sales: how and into which account.
QList<framework::EditField> moneyFields(int col, bool paidOut = false)
{
    // paidOut switches the labels between receiving and paying; the purchase return passes false,
    // the sales return true.
    return {lookup("PayTypeName", paidOut ? "付款方式：" : "收款方式：", "PayTypeId", framework::FindPayType, "PayTypeId", col),
            lookup("BankName", paidOut ? "付款帐户：" : "收款帐户：", "BankId", framework::FindBank, "BankId", col),
            plain("CheckNo", "票　　号：", col)};
}

} // namespace

namespace {


/// "退现款" (1) or the other way of a return (0: it offsets the balance).
framework::EditField refundChoice(const char *offset)
{
    // Stored values follow the item order: the cash refund is 1, the offset 0, the offset's label
    // given by the return kind.
    framework::EditField f = plain("IsRCash", "退款方式：", 2, framework::EditKind::Radio);
    f.items = QStringList{S("退现款"), S(offset)};
    f.values = QVariantList{1, 0};
    return f;
}

/// The payment fields show only for a cash refund; choosing the offset
/// while editing clears them.
void showRefundFields(TfrmBill *f, bool clear)
{
    const bool cash = f->headValue(S("IsRCash")).toInt() == 1;
    for (const char *field : {"PayTypeName", "BankName", "CheckNo"})
        f->headPanel()->setFieldVisible(S(field), cash);
    // Clearing runs only when asked, only for the offset choice and only while editing; showing or
    // defaulting a bill keeps stored payment values.
    if (cash || !clear || f->billState() != 1)
        return;
    for (const char *field : {"PayTypeId", "PayTypeName", "BankId", "BankName", "CheckNo"})
        f->setHeadValue(S(field), QVariant());
}

/// The choice is made when the return is new and stays with it.
void lockRefundChoice(TfrmBill *f)
{
    // Read-only for every bill that is not new, so a stored return keeps its refund choice; the
    // windows call this after each state change.
    f->headPanel()->setFieldReadOnly(S("IsRCash"), !f->IsNewBill());
}

} // namespace

TfrmBOrder::TfrmBOrder(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmBOrder"));
    setModuleCode(S("frmBOrder"));
    setViewId(S("frmBOrder"));
    setWindowTitle(S("进货订单"));
    setBillKind(S("BOrder"));
    setTitle(S("进 货 订 单"));
    setPriceHistory(HistoryMode::Purchase);
    setHeadFields({
        lookup("SupplierName", "供 应 商：", "SupplierId", framework::FindSupplier, "SupplierId", 1),
        plain("DeliveryDate", "交货日期：", 1),
        plain("DPlace", "交货地点：", 1),
        lookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        lookup("DptName", "部　　门：", "DptId", framework::FindDepartment, "DptId", 2),
        plain("IsEnd", "订单终止执行", 2, framework::EditKind::Check),
        plain("Memo", "备　　注：", 2),
    });
    // supplierGoods and copySalesOrder test the bill state themselves.
    setSpareButton(0, S("查供货(Alt+G)"), [this] { supplierGoods(); });
    setSpareButton(1, S("销售订单(Alt+O)"), [this] { copySalesOrder(); });
}

void TfrmBOrder::supplierGoods()
{
    // Requires editing and a supplier; a missing supplier moves focus to its field.
    if (billState() != 1) {
        ShowMsg(billformmsg::notEditing(), MsgKind::Info);
        return;
    }
    const int supplier = headValue(S("SupplierId")).toInt();
    if (supplier <= 0) {
        ShowMsg(S("请选择供应商！"), MsgKind::Info);
        if (QWidget *e = headPanel()->editor(S("SupplierName")))
            e->setFocus();
        return;
    }
    TfrmSupplierGoods dlg(supplier, this);
    dlg.SetConnection(connection());
    const bool taken = dlg.exec() == QDialog::Accepted;
    activateWindow();
    if (!taken)
        return;
    // Blank lines are removed before filling and padded again after, so chosen goods follow the
    // existing lines; a goods fillGoods turns down is skipped.
    grid()->removeEmptyLines();
    framework::GridModel *m = grid()->gridModel();
    for (const TfrmSupplierGoods::Choice &c : dlg.Chosen()) {
        const int row = grid()->lineForFill();
        if (!fillGoods(row, c.goodsId))
            continue;
        // Nothing to buy is no order quantity: such a goods comes with 0.
        m->setValue(row, S("Quantity"), c.quantity.isNegative() ? QVariant(0) : c.quantity.toDb());
    }
    grid()->padLines();
}

void TfrmBOrder::copySalesOrder()
{
    if (!readyToTake(billformmsg::notEditingOrders(), S("SupplierId"), billformmsg::supplierFirst()))
        return;
    // Partner 0 lists open sales orders of every client, as openOrders allows; no link columns are
    // given, so the same order may be copied again.
    TfrmOrderList list(OrderKind::Sales, 0, this);
    list.SetConnection(connection());
    list.exec();
    activateWindow();
    const QString order = list.PickedBillNo();
    if (order.isEmpty())
        return;
    try {
        takeLines(salesOrderLinesToBuy(*connection(), order), order, {});
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

QString TfrmBOrder::MarkText() const
{
    // A closed order shows closed even when finished, since IsEnd is tested first.
    if (headValue(S("IsEnd")).toInt() == 1)
        return S("已终止");
    return headValue(S("IsFinish")).toInt() == 1 ? S("已完成") : QString();
}

void TfrmBOrder::NewBillDefaults()
{
    // A new order starts with every status flag at 0.
    for (const char *f : {"IsEnd", "IsFinish", "IsSent", "IsChecked"})
        setHeadValue(S(f), 0);
}

TfrmBReturn::TfrmBReturn(QWidget *parent) : TfrmBuy(parent)
{
    setObjectName(S("frmBReturn"));
    setModuleCode(S("frmBReturn"));
    setViewId(S("frmBReturn"));
    setWindowTitle(S("进货退货"));
    setBillKind(S("BReturn"));
    setTitle(S("进 货 退 货 单"));
    // Replaces the head fields of TfrmBuy's constructor; price history, LineCalculated and
    // MarkText still come from TfrmBuy.
    setHeadFields(QList<framework::EditField>{
                      lookup("SupplierName", "供 应 商：", "SupplierId", framework::FindSupplier, "SupplierId", 1),
                      lookup("StoreName", "出货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
                      lookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 1),
                      refundChoice("冲应付款")}
                  + moneyFields(2) + QList<framework::EditField>{plain("Memo", "备　　注：", 3)});
    setStockLimit(StockLimitKind::Sales);
    setSpareButton(0, S("选进货单(Alt+B)"), [this] { takePurchase(); }, 1, billformmsg::notEditingBuys());
    // Slot 1 is set again, with no text and no action, over the payment button of TfrmBuy's
    // constructor.
    setSpareButton(1, QString(), {});
}

void TfrmBReturn::NewBillDefaults()
{
    // New returns default to a cash refund; the fields are shown without clearing anything.
    setHeadValue(S("IsRCash"), 1);
    showRefundFields(this, false);
}

void TfrmBReturn::SetBillState(int state)
{
    TfrmBuy::SetBillState(state);
    lockRefundChoice(this);
}

void TfrmBReturn::BillShown()
{
    TfrmBuy::BillShown();
    // Field visibility follows the stored choice of the bill shown.
    showRefundFields(this, false);
}

void TfrmBReturn::headEdited(const QString &field, const QVariant &v)
{
    TfrmBuy::headEdited(field, v);
    if (field == QLatin1String("IsRCash"))
        showRefundFields(this, true);
}

namespace {

/// What a return line taken from `sourceTable` may still return: the
/// source line's quantity less what other returns took (this return's own
/// stored quantity given back).
Qty returnable(db::Connection &c, const QString &sourceTable, const QString &returnTable, const QString &sourceNo,
               int sourceItem, const QString &returnNo, int returnItem)
{
    // If the source line holds 10 and ReturnQty is 6, of which this stored return's line holds 2,
    // the result is 10 - 6 + 2 = 6; a new return gives nothing back, so 4.
    const Qty sourceQty = Qty::fromDb(GetSourceLineValue(c, S("Quantity"), sourceTable, sourceNo, sourceItem));
    const Qty returned = Qty::fromDb(GetSourceLineValue(c, S("ReturnQty"), sourceTable, sourceNo, sourceItem));
    const Qty own = returnNo.isEmpty()
                        ? Qty()
                        : Qty::fromDb(GetSourceLineValue(c, S("Quantity"), returnTable, returnNo, returnItem));
    return sourceQty - returned + own;
}

template <class Form>
void takeReturnLines(Form *f, ReturnSource source, const QString &partnerField, const QStringList &links)
{
    TfrmBuyList list(source, f->headValue(partnerField).toInt(), f);
    list.SetConnection(f->connection());
    list.exec();
    f->activateWindow();
    const QString no = list.PickedBillNo();
    // links.at(0) is the source bill number column, so a bill already on a line is not taken
    // again.
    if (no.isEmpty() || f->hasLinesFrom(links.at(0), no))
        return;
    try {
        f->takeLines(linesToReturn(*f->connection(), source, no), no, links);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

} // namespace

void TfrmBReturn::takePurchase()
{
    // The supplier must be chosen first; its id picks whose purchases the list offers.
    if (readyToTake(billformmsg::notEditingBuys(), S("SupplierId"), billformmsg::supplierFirst()))
        takeReturnLines(this, ReturnSource::Purchase, S("SupplierId"), {S("BuyBillNo"), S("BuyItemNo")});
}

std::optional<TfrmBill::LineRefusal> TfrmBReturn::CheckLine(int row, LineField changed, const QVariant &old)
{
    Q_UNUSED(old);
    const framework::RowSet &rows = *grid()->rowSet();
    const QString buy = lineText(rows, row, "BuyBillNo");
    // Only quantity edits of lines taken from a purchase are checked.
    if (changed != LineField::Quantity || buy.isEmpty() || !connection())
        return std::nullopt;
    const Qty allowed = returnable(*connection(), S("I_BuyDetail"), S("I_BReturnDetail"), buy,
                                   rows.value(row, S("BuyItemNo")).toInt(), IsNewBill() ? QString() : KeyValue(),
                                   rows.value(row, S("ItemNo")).toInt());
    // The refusal carries the allowed quantity as the value to put back, not the old one.
    if (Qty::fromDb(rows.value(row, S("Quantity"))) > allowed)
        return LineRefusal{billformmsg::returnAboveBought(), allowed.toDb()};
    return std::nullopt;
}

TfrmSOrder::TfrmSOrder(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSOrder"));
    setModuleCode(S("frmSOrder"));
    setViewId(S("frmSOrder"));
    setWindowTitle(S("销售订单"));
    setBillKind(S("SOrder"));
    setTitle(S("销 售 订 单"));
    setHeadFields({
        lookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
        plain("DeliveryDate", "交货日期：", 1),
        plain("DPlace", "交货地点：", 1),
        lookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 2),
        plain("IsEnd", "订单终止执行", 2, framework::EditKind::Check),
        plain("Memo", "备　　注：", 2),
    });
}

QString TfrmSOrder::MarkText() const
{
    if (headValue(S("IsEnd")).toInt() == 1)
        return S("已终止");
    return headValue(S("IsFinish")).toInt() == 1 ? S("已完成") : QString();
}

void TfrmSOrder::NewBillDefaults()
{
    for (const char *f : {"IsEnd", "IsFinish", "IsSent", "IsChecked"})
        setHeadValue(S(f), 0);
}

TfrmSale2::TfrmSale2(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSale2"));
    setModuleCode(S("frmSale2"));
    setViewId(S("frmSale2"));
    setWindowTitle(S("现款销售单"));
    setBillKind(S("Sale2"));
    setTitle(S("现 款 销 售 单"));
    setStockLimit(StockLimitKind::Sales);
    setSalesPriceChecks(true);
    setHeadFields(QList<framework::EditField>{
                      lookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
                      lookup("StoreName", "出货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
                      lookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 1)}
                  + moneyFields(2)
                  + QList<framework::EditField>{plain("Amount", "总 金 额：", 3, framework::EditKind::Number, true),
                                                plain("Memo", "备　　注：", 3)});
    enableTargetTotal();
}

void TfrmSale2::NewBillDefaults()
{
    // The walk-in client, who every cash sale without a named client is for.
    if (!connection())
        return;
    try {
        // Client 1 is filled in only when its row exists; a database error leaves the client
        // empty.
        const QVariant name = connection()->scalar(S("SELECT Name FROM B_Client WHERE ClientId = 1"));
        if (!name.isNull()) {
            setHeadValue(S("ClientId"), 1);
            setHeadValue(S("ClientName"), name.toString().trimmed());
        }
    } catch (const db::DbError &) {
        // The operator chooses the client.
    }
}

TfrmSReturn::TfrmSReturn(QWidget *parent) : TfrmBill(parent)
{
    setObjectName(S("frmSReturn"));
    setModuleCode(S("frmSReturn"));
    setViewId(S("frmSReturn"));
    setWindowTitle(S("销售退货"));
    setBillKind(S("SReturn"));
    setTitle(S("销 售 退 货 单"));
    setHeadFields(QList<framework::EditField>{
                      lookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
                      lookup("StoreName", "进货仓库：", "StoreId", framework::FindStore, "StoreId", 1),
                      lookup("ExeManName", "业 务 员：", "ExeManId", framework::FindExeMan, "EmployId", 1),
                      refundChoice("冲应收款")}
                  + moneyFields(2, true) + QList<framework::EditField>{plain("Memo", "备　　注：", 3)});
    setSpareButton(0, S("选销售单(Alt+B)"), [this] { takeSale(); }, 1, billformmsg::notEditingSales());
}

void TfrmSReturn::NewBillDefaults()
{
    setHeadValue(S("IsRCash"), 1);
    showRefundFields(this, false);
}

void TfrmSReturn::SetBillState(int state)
{
    TfrmBill::SetBillState(state);
    lockRefundChoice(this);
}

void TfrmSReturn::BillShown()
{
    TfrmBill::BillShown();
    showRefundFields(this, false);
}

void TfrmSReturn::headEdited(const QString &field, const QVariant &v)
{
    TfrmBill::headEdited(field, v);
    if (field == QLatin1String("IsRCash"))
        showRefundFields(this, true);
}

void TfrmSReturn::takeSale()
{
    if (readyToTake(billformmsg::notEditingSales(), S("ClientId"), billformmsg::clientFirst()))
        takeReturnLines(this, ReturnSource::Sale, S("ClientId"), {S("SaleBillNo"), S("SaleItemNo")});
}

std::optional<TfrmBill::LineRefusal> TfrmSReturn::CheckLine(int row, LineField changed, const QVariant &old)
{
    Q_UNUSED(old);
    const framework::RowSet &rows = *grid()->rowSet();
    const QString sale = lineText(rows, row, "SaleBillNo");
    // A line taken from a sale keeps the sale's price.
    if (!sale.isEmpty() && changed == LineField::Price)
        return LineRefusal{QString(), old};
    if (changed != LineField::Quantity || sale.isEmpty() || !connection())
        return std::nullopt;
    // The same rule as the purchase return, against sale lines and this return's stored lines.
    const Qty allowed = returnable(*connection(), S("O_Sale1Detail"), S("O_SReturnDetail"), sale,
                                   rows.value(row, S("SaleItemNo")).toInt(), IsNewBill() ? QString() : KeyValue(),
                                   rows.value(row, S("ItemNo")).toInt());
    if (Qty::fromDb(rows.value(row, S("Quantity"))) > allowed)
        return LineRefusal{billformmsg::returnAboveSold(), allowed.toDb()};
    return std::nullopt;
}

void registerBillForms()
{
    // Each key is the module code the window's constructor sets, which openSettlement and the bill
    // opener create by.
    framework::Modules::add(S("frmBuy"), [](QWidget *p) { return new TfrmBuy(p); });
    framework::Modules::add(S("frmSale1"), [](QWidget *p) { return new TfrmSale1(p); });
    framework::Modules::add(S("frmBOrder"), [](QWidget *p) { return new TfrmBOrder(p); });
    framework::Modules::add(S("frmBReturn"), [](QWidget *p) { return new TfrmBReturn(p); });
    framework::Modules::add(S("frmSOrder"), [](QWidget *p) { return new TfrmSOrder(p); });
    framework::Modules::add(S("frmSale2"), [](QWidget *p) { return new TfrmSale2(p); });
    framework::Modules::add(S("frmSReturn"), [](QWidget *p) { return new TfrmSReturn(p); });
    registerStockForms();
    // Bills open modally: a module that is not built returns false, a bill window gets the number
    // as its key, any other form opens without it, and the unique_ptr deletes the form after exec.
    framework::setBillOpener([](const QString &module, const QString &billNo, db::Connection *c, QWidget *parent) {
        if (!framework::Modules::isBuilt(module))
            return false; // the caller says so
        std::unique_ptr<framework::TfrmCommonBase> form(framework::Modules::create(module, c, parent));
        if (auto *bill = dynamic_cast<TfrmBillBase *>(form.get()))
            bill->setKeyValue(billNo);
        form->exec();
        return true;
    });
}

} // namespace zg::bills
