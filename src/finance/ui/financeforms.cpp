/*
 * Builds the money windows on the shared bill form: payments and receipts that settle a partner's
 * open purchases or sales, expense and other-income bills whose lines carry a category, and bank
 * transfers that have a head only. Each constructor sets up its head fields, grid key, lookups and
 * spare buttons, and the overrides of the bill form's hooks (InitView, NewBillDefaults,
 * SetupFooter, SetBillState, headEdited) adjust them. Settlement lines come either from the
 * TfrmNotPayBillList pick list or from a source bill known by InitView, and both paths go through
 * appendLines. Each form's search runs through a BillFinder that keeps the list condition between
 * calls. registerFinanceForms makes the five forms creatable by module code.
 */
#include "financeforms.h"

#include "bills/billkind.h"
#include "bills/financekinds.h"
#include "bills/financemessages.h"
#include "bills/ui/billformmessages.h"
#include "bills/ui/stockformkit.h"
#include "bills/ui/tfrmbilllist.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "db/showmsg.h"
#include "finance/balances.h"
#include "finance/settlement.h"
#include "framework/lookup.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/modules.h"
#include "masterdata/ui/tfrmietype.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zg::finance {

using bills::stockforms::lookup;
using bills::stockforms::plain;

namespace {

// Turns a UTF-8 literal into a QString; every caption and field name in this file goes through it.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Adapts FindClient to the lookup signature: the second string is ignored and only the typed text
// is searched.
bool findClient(db::Connection &c, const QString &, const QString &text, framework::RowSet &out)
{
    return framework::FindClient(c, text, out);
}

CategoryPicker &categoryPicker()
{
    // Created on first use and empty at first; an empty picker means chooseCategory opens the
    // category tree instead.
    static CategoryPicker picker;
    return picker;
}

/// The category tree as a picker.
std::optional<std::pair<QString, QString>> pickFromTree(QWidget *parent, db::Connection &c)
{
    // Opens the tree modally in picker mode. A cancel and an accept with no selected code both
    // give nullopt, so the caller leaves the line as it was.
    masterdata::TfrmIEType tree(parent);
    tree.setPickerMode(true);
    tree.SetConnection(&c);
    if (tree.exec() != QDialog::Accepted || tree.SelectedCode().isEmpty())
        return std::nullopt;
    return std::make_pair(tree.SelectedCode(), tree.SelectedName());
}

void hideRedReversal(QWidget *form)
{
    // The button is found by object name; when the form has none, nothing happens.
    if (auto *b = form->findChild<QPushButton *>(S("btnMakeRed")))
        b->hide();
}

} // namespace

// ---------------------------------------------------------------- finding a bill

void BillFinder::find(bills::TfrmBill *form)
{
    // Without a connection the list module cannot be created, so the search does nothing.
    if (!form->connection())
        return;
    std::unique_ptr<framework::TfrmCommonBase> created(framework::Modules::create(m_listModule, form->connection(), form));
    // A module that is not a bill list is dropped without a message.
    auto *list = dynamic_cast<bills::TfrmBillList *>(created.get());
    if (!list)
        return;
    list->setPickMode(true);
    // Restores the date range and condition of the previous search; on the first call the list
    // keeps its own.
    if (m_condition)
        list->setListCondition(*m_condition, m_rows);
    list->exec();
    // Read back even when the list was cancelled, so the next search starts from what the user
    // last set.
    m_condition = list->listCondition();
    m_rows = list->conditionRows();
    // Taken before the reset, because the pick lives in the list that is about to be destroyed.
    const QString picked = list->PickedBillNo();
    created.reset();
    form->activateWindow();
    // An empty pick means nothing was chosen; a pick that fails to load is reported by its number.
    if (!picked.isEmpty() && !form->loadBill(picked))
        ShowMsg(bills::billformmsg::noSuchBill(picked), MsgKind::Info);
}

// ---------------------------------------------------------------- payments and receipts

TfrmSettleBill::TfrmSettleBill(bool payment, QWidget *parent)
    : bills::TfrmBill(parent), m_payment(payment), m_finder(payment ? S("frmPayBillList") : S("frmChargeBillList"))
{
    // One name serves as object name, module code and view id, the same code registerFinanceForms
    // registers the form under.
    const QString name = payment ? S("frmPay") : S("frmCharge");
    setObjectName(name);
    setModuleCode(name);
    setViewId(name);
    setWindowTitle(payment ? S("付款单") : S("收款单"));
    setBillKind(payment ? S("Pay") : S("Charge"));
    setTitle(payment ? S("付 款 单") : S("收 款 单"));

    // The style's items depend on the direction; NewBillDefaults selects the first item of this
    // same list.
    framework::EditField style = plain(payment ? "PayStyle" : "ChargeStyle", payment ? "付款类型：" : "收款类型：", 1,
                                       framework::EditKind::Choice);
    style.items = bills::settlementStyles(payment);
    // Payments look up suppliers and receipts clients; each writes the id column (SupplierId or
    // ClientId) that pickBills and takeSource read.
    setHeadFields({
        payment ? lookup("SupplierName", "供 应 商：", "SupplierId", framework::FindSupplier, "SupplierId", 1)
                : lookup("ClientName", "客　　户：", "ClientId", findClient, "ClientId", 1),
        style,
        lookup("PayTypeName", payment ? "付款方式：" : "收款方式：", "PayTypeID", framework::FindPayType, "PayTypeId", 2),
        lookup("BankName", payment ? "付款帐户：" : "收款帐户：", "BankId", framework::FindBank, "BankId", 2),
        plain("CheckNo", "票　　号：", 2),
        plain("Amount", payment ? "付款金额：" : "收款金额：", 3, framework::EditKind::Number),
        plain("Memo", "备　　注：", 3),
    });
    // Lines are keyed by the settled bill number; lineAmountEdited and autoAllocate likewise treat
    // a line with a blank RBillNo as having no bill.
    grid()->setLineKeyField(S("RBillNo"));
    // The hook runs after an amount lands in a line and gets the previous value, so a refused edit
    // can be undone.
    grid()->gridModel()->setEditHook(S("Amount"), [this](int row, const QString &, const QVariant &old) {
        lineAmountEdited(row, old);
    });
    // Spare buttons 0 and 1 run pickBills and autoAllocate; each is given a not-editing message
    // alongside its action.
    setSpareButton(0, payment ? S("选进货单(Alt+X)") : S("选销售单(Alt+X)"), [this] { pickBills(); }, 1,
                   payment ? bills::billformmsg::notEditingBuys() : bills::billformmsg::notEditingSales());
    setSpareButton(1, S("自动分配(Alt+F)"), [this] { autoAllocate(); }, 1, bills::billformmsg::notEditing());
    // Their keys are the ones their captions end with (the bill form's
    // spare buttons take them).
}

QString TfrmSettleBill::styleColumn() const
{
    // The style and open-amount column names differ by direction; every read of them goes through
    // these two, so the one flag picks both.
    return m_payment ? S("PayStyle") : S("ChargeStyle");
}

QString TfrmSettleBill::openColumn() const
{
    return m_payment ? S("NotPayAmount") : S("NotChargeAmount");
}

void TfrmSettleBill::InitView()
{
    // The base view is built first, so the head and grid exist by the time a source bill is taken.
    TfrmBill::InitView();
    // A number set with setSourceBillNo wins; otherwise the opener may have left it in the
    // SourceBillNo dynamic property.
    if (m_source.isEmpty())
        m_source = property("SourceBillNo").toString();
    // Taking the source needs the connection; without one the form opens as usual and the number
    // is kept.
    if (!m_source.isEmpty() && connection())
        takeSource();
}

void TfrmSettleBill::BillShown()
{
    TfrmBill::BillShown();
    // clearHidden is false, so showing a stored bill only hides fields and never wipes its stored
    // account values.
    showStyleFields(false);
}

void TfrmSettleBill::NewBillDefaults()
{
    // The first style of the same list the choice field offers becomes the default.
    setHeadValue(styleColumn(), bills::settlementStyles(m_payment).constFirst());
    showStyleFields(false);
    // The partner is what the clerk types first.
    const QString partner = m_payment ? S("SupplierName") : S("ClientName");
    // Deferred to the next event-loop pass, so the focus change runs after the current call chain
    // has returned.
    QTimer::singleShot(0, this, [this, partner] {
        if (QWidget *w = headPanel()->editor(partner))
            w->setFocus();
    });
}

void TfrmSettleBill::SetupFooter()
{
    framework::EntryGrid *g = grid();
    // The footer is rebuilt from scratch; sums go only on columns the grid has, since fieldColumn
    // gives a negative index for an absent one.
    g->clearFooter();
    g->setFooterLabel(S("RBillNo"), S("合计"));
    for (const QString &c : {S("Amount"), S("TotalAmount"), S("TakeAmount"), openColumn()})
        if (g->fieldColumn(c) >= 0)
            g->setFooterSum(c);
    // The settled bill's figures are computed by the view: money, as the
    // line's own amount is shown.
    for (const QString &c : {S("TotalAmount"), S("TakeAmount"), openColumn()})
        g->gridModel()->setDisplayFormat(c, S("#,##0.00"));
}

void TfrmSettleBill::SetBillState(int state)
{
    TfrmBill::SetBillState(state);
    // A stored bill changes only its amounts; a new one takes memos too.
    grid()->gridModel()->setFieldLocked(S("Memo"), state == 1 && !IsNewBill());
    // After every state change the field visibility follows the style again, still without
    // clearing values.
    showStyleFields(false);
}

void TfrmSettleBill::headEdited(const QString &field, const QVariant &v)
{
    TfrmBill::headEdited(field, v);
    // Only a change of the style field, compared without case, re-evaluates the account fields,
    // and only this path clears hidden values.
    if (field.compare(styleColumn(), Qt::CaseInsensitive) == 0)
        showStyleFields(true);
}

void TfrmSettleBill::showStyleFields(bool clearHidden)
{
    // An empty style counts as using an account, so the fields stay visible until a style is
    // chosen.
    const QString style = headValue(styleColumn()).toString();
    const bool shown = style.isEmpty() || bills::styleUsesAccount(style);
    headPanel()->setFieldVisible(S("PayTypeName"), shown);
    headPanel()->setFieldVisible(S("BankName"), shown);
    // Values are cleared only in state 1 and only after a user change of the style, so a style
    // without an account does not keep a bank or method.
    if (!shown && clearHidden && billState() == 1) {
        // Both the ids and the shown names are cleared, and showHead repaints the head from the
        // row.
        for (const char *f : {"BankId", "BankName", "PayTypeID", "PayTypeName"})
            head().setValue(0, S(f), QVariant());
        showHead();
    }
}

void TfrmSettleBill::lineAmountEdited(int row, const QVariant &old)
{
    framework::GridModel *m = grid()->gridModel();
    // A line with a blank bill number has no open amount to settle against, so any amount typed
    // there is undone.
    const bool noBill = lines().value(row, S("RBillNo")).toString().trimmed().isEmpty();
    const Money open = Money::fromDb(lines().value(row, openColumn()));
    const Money amount = Money::fromDb(lines().value(row, S("Amount")));
    // Either case writes the old value back; only a line that has a bill gets the aboveOpen
    // message.
    if (noBill || ExceedsOpenAmount(open, amount)) {
        {
            // The restore is written under a HookGuard held just for this block, as the file's
            // other programmatic line writes are.
            framework::GridModel::HookGuard quiet(*m);
            m->setValue(row, S("Amount"), old);
        }
        if (!noBill)
            ShowMsg(bills::finmsg::aboveOpen(m_payment), MsgKind::Info);
    }
}

void TfrmSettleBill::pickBills()
{
    // Bills can be picked only in state 1; in any other state the clerk gets the message.
    if (billState() != 1) {
        ShowMsg(m_payment ? bills::billformmsg::notEditingBuys() : bills::billformmsg::notEditingSales(), MsgKind::Info);
        return;
    }
    // A style that settles no bills makes the button do nothing, without a message.
    if (!bills::styleSettlesBills(headValue(styleColumn()).toString()))
        return;
    // An id of zero or less means no partner has been looked up yet.
    const int partner = headValue(m_payment ? S("SupplierId") : S("ClientId")).toInt();
    if (partner <= 0) {
        ShowMsg(m_payment ? bills::billformmsg::supplierFirst() : bills::billformmsg::clientFirst(), MsgKind::Info);
        return;
    }
    framework::RowSet open;
    try {
        // A database failure is shown and the pick is abandoned with the form unchanged.
        open = OpenBillsToSettle(*connection(), m_payment, partner);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // An empty result is reported instead of opening an empty list.
    if (open.rowCount() == 0) {
        ShowMsg(bills::finmsg::nothingToSettle(m_payment), MsgKind::Info);
        return;
    }
    // The list gets a copy of the open rows; after a cancel picked() has no rows, so appendLines
    // only removes empty lines and pads.
    TfrmNotPayBillList list(m_payment, this);
    list.rows() = open;
    list.SetConnection(connection());
    list.exec();
    // Focus returns to the bill window once the modal list has closed.
    activateWindow();
    appendLines(list.picked());
}

void TfrmSettleBill::appendLines(const framework::RowSet &picked)
{
    framework::EntryGrid *g = grid();
    framework::GridModel *m = g->gridModel();
    // Empty lines are removed first, so the picked bills follow the filled lines directly;
    // padLines runs after the loop.
    g->removeEmptyLines();
    // Remembers the first inserted row so the cursor can land on its amount.
    int first = -1;
    for (int r = 0; r < picked.rowCount(); ++r) {
        const int row = g->insertLine(-1);
        if (first < 0)
            first = row;
        framework::GridModel::HookGuard quiet(*m);
        // BillType 2 gives the return caption and any other value the plain purchase or sale
        // caption; a payment line with type 2 reads 进货退货.
        const int type = picked.value(r, S("BillType")).toInt();
        m->setValue(row, S("BillType"), type);
        // The pick list's BillNo becomes the line's RBillNo, the key that marks the line as having
        // a bill.
        m->setValue(row, S("RBillNo"), picked.value(r, S("BillNo")));
        m->setValue(row, S("BillTypeName"),
                    type == 2 ? (m_payment ? S("进货退货") : S("销售退货")) : (m_payment ? S("进货单") : S("销售单")));
        for (const QString &c : {S("BillDate"), S("TotalAmount"), S("TakeAmount"), openColumn()})
            m->setValue(row, c, picked.value(r, c));
    }
    g->padLines();
    const int column = g->fieldColumn(S("Amount"));
    // The cursor moves only when at least one row was inserted and the grid has an Amount column.
    if (first >= 0 && column >= 0) {
        g->setFocus();
        g->setCurrentIndex(g->model()->index(first, column));
    }
}

void TfrmSettleBill::autoAllocate()
{
    // Nothing happens in state 0.
    if (billState() == 0)
        return;
    const Money amount = Money::fromDb(headValue(S("Amount")));
    // A zero head amount prompts the clerk and puts focus on the amount editor.
    if (amount.isZero()) {
        ShowMsg(bills::finmsg::enterAmount(m_payment), MsgKind::Info);
        if (QWidget *w = headPanel()->editor(S("Amount")))
            w->setFocus();
    }
    // One entry per line: nullopt marks a line without a bill, any other line contributes its open
    // amount.
    QList<std::optional<Money>> open;
    for (int r = 0; r < lines().rowCount(); ++r)
        open << (lines().value(r, S("RBillNo")).toString().trimmed().isEmpty()
                     ? std::nullopt
                     : std::optional<Money>(Money::fromDb(lines().value(r, openColumn()))));
    // share is read by index against the grid rows; only entries holding a value overwrite a
    // line's amount, so the other lines keep theirs.
    const QList<std::optional<Money>> share = AutoAllocate(amount, open);
    framework::GridModel *m = grid()->gridModel();
    {
        // All writes share one guard and the grid is refreshed once afterwards.
        framework::GridModel::HookGuard quiet(*m);
        for (int r = 0; r < share.size(); ++r)
            if (share.at(r))
                m->setValue(r, S("Amount"), share.at(r)->toDb());
    }
    grid()->refresh();
    if (!amount.isZero() && lines().rowCount() > 0) {
        grid()->setFocus();
        // qMax falls back to column 0 when the grid has no Amount column.
        grid()->setCurrentIndex(grid()->model()->index(0, qMax(0, grid()->fieldColumn(S("Amount")))));
    }
}

void TfrmSettleBill::takeSource()
{
    // The source becomes a fresh bill; if newBill does not leave the form in state 1, nothing is
    // taken.
    newBill();
    if (billState() != 1)
        return;
    framework::RowSet source;
    try {
        // A database failure is shown and the new bill stays empty.
        source = SourceBillToSettle(*connection(), m_payment, m_source);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // An unknown source bill leaves the new bill without lines.
    if (source.rowCount() == 0)
        return;
    framework::RowSet line;
    // One row shaped like the pick list's rows, so the same appendLines fills the line; the
    // source's Amount becomes the line's TotalAmount and BillType is always 1.
    line.setData({S("BillType"), S("BillNo"), S("BillDate"), S("TotalAmount"), S("TakeAmount"), openColumn()}, {});
    line.appendRow();
    line.setValue(0, S("BillType"), 1);
    line.setValue(0, S("BillNo"), source.value(0, S("BillNo")));
    line.setValue(0, S("BillDate"), source.value(0, S("BillDate")));
    line.setValue(0, S("TotalAmount"), source.value(0, S("Amount")));
    line.setValue(0, S("TakeAmount"), source.value(0, S("TakeAmount")));
    line.setValue(0, openColumn(), source.value(0, openColumn()));
    appendLines(line);
    const char *partnerId = m_payment ? "SupplierId" : "ClientId";
    const char *partnerName = m_payment ? "SupplierName" : "ClientName";
    // Both the partner's id and name come from the source bill, and showHead repaints them.
    head().setValue(0, S(partnerId), source.value(0, S(partnerId)));
    head().setValue(0, S(partnerName), source.value(0, S(partnerName)));
    showHead();
    // Focus goes to the amount, deferred like the form's other focus moves.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *w = headPanel()->editor(S("Amount")))
            w->setFocus();
    });
}

TfrmPay::TfrmPay(QWidget *parent) : TfrmSettleBill(true, parent) {}

TfrmCharge::TfrmCharge(QWidget *parent) : TfrmSettleBill(false, parent) {}

// ---------------------------------------------------------------- the open-bill pick list

TfrmNotPayBillList::TfrmNotPayBillList(bool payment, QWidget *parent)
    : framework::TfrmDialogBase(parent), m_payment(payment)
{
    // Object name and title follow the direction.
    setObjectName(payment ? S("frmNotPayBillList") : S("frmNotChargeBillList"));
    setWindowTitle(payment ? S("未付款单据") : S("未收款单据"));
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(S("单击“选择”栏或按空格键选中单据，然后按“确定”："), this);
    layout->addWidget(hint);
    // The grid shows m_rows directly; the event filter lets Space and Enter on the grid tick and
    // confirm.
    m_grid = new framework::DbGrid(this);
    m_grid->setObjectName(S("grdSelect"));
    m_grid->setRowSet(&m_rows);
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    // The captions only show the keys; the shortcuts below bind Alt+A and Alt+C.
    QPushButton *all = framework::actionButton(this, S("btnAll"), S("全选(Alt+A)"), nullptr);
    QPushButton *none = framework::actionButton(this, S("btnNone"), S("全清(Alt+C)"), nullptr);
    all->setShortcut(QKeySequence(Qt::ALT | Qt::Key_A));
    none->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    // OK and cancel get no shortcut here: Enter is handled in the grid's event filter, and Esc
    // reaches QDialog's own reject.
    QPushButton *ok = framework::actionButton(this, S("btnOk"), S("确定(Enter)"), nullptr);
    QPushButton *cancel = framework::actionButton(this, S("btnCancel"), S("取消(Esc)"), nullptr);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });
    connect(ok, &QPushButton::clicked, this, &TfrmNotPayBillList::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only a click in the IsSelected column toggles; clicks elsewhere only move the cursor.
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) {
        if (i.column() == m_grid->fieldColumn(S("IsSelected")))
            toggle(i.row());
    });
    resize(720, 420);
}

void TfrmNotPayBillList::InitView()
{
    TfrmDialogBase::InitView();
    // Every tick is cleared when the view starts, so the list always opens with nothing selected,
    // whatever the rows carried.
    for (int r = 0; r < m_rows.rowCount(); ++r)
        m_rows.setValue(r, S("IsSelected"), QString());
    const QString open = m_payment ? S("NotPayAmount") : S("NotChargeAmount");
    // Set again because the opener replaces m_rows through rows() after construction.
    m_grid->setRowSet(&m_rows);
    m_grid->BuildGridColumns({framework::fieldOf(S("BillDate"), S("开单日期"), 90),
                              framework::fieldOf(S("BillNo"), m_payment ? S("进货单号") : S("销售单号"), 150),
                              framework::fieldOf(S("TotalAmount"), S("总金额"), 100),
                              framework::fieldOf(S("TakeAmount"), m_payment ? S("已付金额") : S("已收金额"), 100),
                              framework::fieldOf(open, m_payment ? S("未付金额") : S("未收金额"), 100),
                              framework::fieldOf(S("IsSelected"), S("选择"), 50)});
    // The three money columns are shown with thousands separators and two decimals.
    for (const QString &c : {S("TotalAmount"), S("TakeAmount"), open})
        m_grid->gridModel()->setDisplayFormat(c, S("#,##0.00"));
    // The cursor starts on the first row when there is one.
    if (m_rows.rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    m_grid->setFocus();
}

void TfrmNotPayBillList::toggle(int row)
{
    // Out-of-range rows, including -1 from an invalid current index, are ignored.
    if (row < 0 || row >= m_rows.rowCount())
        return;
    // A blank IsSelected means unticked; ticking writes √ and confirm keeps any row whose value is
    // not blank.
    const bool on = m_rows.value(row, S("IsSelected")).toString().isEmpty();
    m_rows.setValue(row, S("IsSelected"), on ? S("√") : QString());
    m_grid->refresh();
}

void TfrmNotPayBillList::selectAll(bool on)
{
    for (int r = 0; r < m_rows.rowCount(); ++r)
        m_rows.setValue(r, S("IsSelected"), on ? S("√") : QString());
    m_grid->refresh();
}

void TfrmNotPayBillList::confirm()
{
    // m_picked is rebuilt with m_rows' columns and receives the ticked rows in list order, so each
    // confirm replaces the previous pick.
    m_picked = framework::RowSet();
    m_picked.setData(m_rows.columns(), {});
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        if (m_rows.value(r, S("IsSelected")).toString().isEmpty())
            continue;
        const int to = m_picked.appendRow();
        for (const QString &c : m_rows.columns())
            m_picked.setValue(to, c, m_rows.value(r, c));
    }
    accept();
}

bool TfrmNotPayBillList::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_grid && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Space toggles the current row and moves down one row, staying on the last row at the end
        // of the list.
        if (k->key() == Qt::Key_Space) {
            const int row = m_grid->currentIndex().row();
            toggle(row);
            const QModelIndex keep = m_grid->model()->index(qMin(row + 1, m_rows.rowCount() - 1), 0);
            m_grid->setCurrentIndex(keep);
            return true;
        }
        // Enter confirms even with nothing ticked, which gives an empty pick.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            confirm();
            return true;
        }
    }
    return TfrmDialogBase::eventFilter(o, e);
}

// ---------------------------------------------------------------- expenses and other income

CategoryPicker setCategoryPicker(CategoryPicker picker)
{
    // Swaps in the new picker and returns the previous one so a caller can put it back; an empty
    // function brings the tree back.
    CategoryPicker old = categoryPicker();
    categoryPicker() = std::move(picker);
    return old;
}

TfrmCashBill::TfrmCashBill(bool income, QWidget *parent)
    : bills::TfrmBill(parent), m_income(income), m_finder(income ? S("frmIncomeBillList") : S("frmExpenseBillList"))
{
    const QString name = income ? S("frmIncome") : S("frmExpense");
    setObjectName(name);
    setModuleCode(name);
    setViewId(name);
    setWindowTitle(income ? S("其它收入") : S("费用开支"));
    setBillKind(income ? S("Income") : S("Expense"));
    setTitle(income ? S("其 它 收 入 单") : S("费 用 开 支 单"));
    setHeadFields({
        lookup("PayTypeName", income ? "收款方式：" : "付款方式：", "PayTypeId", framework::FindPayType, "PayTypeId", 1),
        lookup("BankName", income ? "收款帐户：" : "付款帐户：", "BankId", framework::FindBank, "BankId", 1),
        plain("CheckNo", "票　　号：", 2),
        plain("Amount", income ? "收款金额：" : "付款金额：", 2, framework::EditKind::Number, true),
        lookup("EmployName", "经 手 人：", "EmployId", framework::FindEmploy, "EmployId", 3),
        plain("Memo", "备　　注：", 3),
    });
    framework::EntryGrid *g = grid();
    // Lines are keyed by the category code; linesEdited likewise sums only lines that have a code.
    g->setLineKeyField(S("IETypeCode"));
    // The lookup's result tells whether the line ended up with a category.
    g->setLookup(S("IETypeName"), [this](int row, const QString &text) {
        if (!connection())
            return false;
        std::optional<std::pair<QString, QString>> found;
        try {
            // When CategoryOfText finds nothing, the tree opens for the row and the result is true
            // only if the tree left a code on the line.
            found = CategoryOfText(*connection(), m_income, text);
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
            return false;
        }
        if (!found) {
            chooseCategory(row);
            return !lines().value(row, S("IETypeCode")).toString().isEmpty();
        }
        // The guard lasts until the lambda returns, covering both writes.
        framework::GridModel::HookGuard quiet(*grid()->gridModel());
        grid()->gridModel()->setValue(row, S("IETypeCode"), found->first);
        grid()->gridModel()->setValue(row, S("IETypeName"), found->second);
        // The head sum is recomputed on the next event-loop pass, after this lookup has returned.
        QTimer::singleShot(0, this, [this] { linesEdited(); });
        return true;
    });
    // Any change of a line amount re-sums the head.
    g->gridModel()->setEditHook(S("Amount"), [this](int, const QString &, const QVariant &) { linesEdited(); });
    g->installEventFilter(this);
    hideRedReversal(this);
}

void TfrmCashBill::chooseCategory(int row)
{
    // Works only in state 1, for a valid row, with a connection.
    if (billState() != 1 || row < 0 || !connection())
        return;
    const CategoryPicker &picker = categoryPicker();
    // A picker set through setCategoryPicker replaces the tree.
    const auto chosen = picker ? picker(this, *connection()) : pickFromTree(this, *connection());
    activateWindow();
    if (!chosen)
        return;
    {
        framework::GridModel::HookGuard quiet(*grid()->gridModel());
        grid()->gridModel()->setValue(row, S("IETypeCode"), chosen->first);
        grid()->gridModel()->setValue(row, S("IETypeName"), chosen->second);
    }
    // padLines runs after the category is written, then the head sum follows the new line.
    grid()->padLines();
    linesEdited();
}

bool TfrmCashBill::eventFilter(QObject *o, QEvent *e)
{
    // Space on the category cell (not typing in it) opens the tree.
    if (o == grid() && e->type() == QEvent::KeyPress && !grid()->isEditing()
        && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Space
        && grid()->currentIndex().column() == grid()->fieldColumn(S("IETypeName"))) {
        // The key is consumed, so the grid does not start editing the cell with a space.
        chooseCategory(grid()->currentIndex().row());
        return true;
    }
    return TfrmBill::eventFilter(o, e);
}

void TfrmCashBill::linesEdited()
{
    // The head's amount is the sum of the lines that have a category.
    Money sum;
    // Example: lines (A, 10.00), (blank, 5.00) and (B, 20.00) give 30.00; the line without a
    // category is left out.
    for (int r = 0; r < lines().rowCount(); ++r)
        if (!lines().value(r, S("IETypeCode")).toString().trimmed().isEmpty())
            sum += Money::fromDb(lines().value(r, S("Amount")));
    // The head amount is overwritten on every call, so it follows the lines after each edit.
    setHeadValue(S("Amount"), sum.toDb());
}

void TfrmCashBill::SetupFooter()
{
    grid()->clearFooter();
    grid()->setFooterLabel(S("IETypeName"), S("合计"));
    // The amount sum is added only when the grid has an Amount column.
    if (grid()->fieldColumn(S("Amount")) >= 0)
        grid()->setFooterSum(S("Amount"));
}

void TfrmCashBill::NewBillDefaults()
{
    // Focus starts on the payment method, deferred to the next event-loop pass.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *w = headPanel()->editor(S("PayTypeName")))
            w->setFocus();
    });
}

TfrmExpense::TfrmExpense(QWidget *parent) : TfrmCashBill(false, parent) {}

TfrmIncome::TfrmIncome(QWidget *parent) : TfrmCashBill(true, parent) {}

// ---------------------------------------------------------------- bank transfers

TfrmBankInOut::TfrmBankInOut(QWidget *parent) : bills::TfrmBill(parent)
{
    setObjectName(S("frmBankInOut"));
    setModuleCode(S("frmBankInOut"));
    setViewId(S("frmBankInOut"));
    setWindowTitle(S("银行存取款"));
    setBillKind(S("BankInOut"));
    setTitle(S("银 行 存 取 款 单"));
    setHeadFields({
        lookup("OutBankName", "支出帐户：", "OutBankId", framework::FindBank, "BankId", 1),
        lookup("InBankName", "收入帐户：", "InBankId", framework::FindBank, "BankId", 1),
        plain("Amount", "金　　额：", 1, framework::EditKind::Number),
        plain("CheckNo", "票　　号：", 2),
        lookup("EmployName", "经 手 人：", "EmployId", framework::FindEmploy, "EmployId", 2),
        plain("Memo", "备　　注：", 2),
    });
    // Transfers, like the cash bills, drop the red-reversal button.
    hideRedReversal(this);
    // No lines: the head keeps its height and the space below stays empty.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addStretch(1);
}

void TfrmBankInOut::NewBillDefaults()
{
    // Focus starts on the paying account, deferred to the next event-loop pass.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *w = headPanel()->editor(S("OutBankName")))
            w->setFocus();
    });
}

void registerFinanceForms()
{
    // The balance procedures are registered on every call, before any form.
    registerBalanceProcedures();
    // Each code matches the object name and module code the form sets on itself.
    framework::Modules::add(S("frmPay"), [](QWidget *parent) { return new TfrmPay(parent); });
    framework::Modules::add(S("frmCharge"), [](QWidget *parent) { return new TfrmCharge(parent); });
    framework::Modules::add(S("frmExpense"), [](QWidget *parent) { return new TfrmExpense(parent); });
    framework::Modules::add(S("frmIncome"), [](QWidget *parent) { return new TfrmIncome(parent); });
    framework::Modules::add(S("frmBankInOut"), [](QWidget *parent) { return new TfrmBankInOut(parent); });
}

} // namespace zg::finance
