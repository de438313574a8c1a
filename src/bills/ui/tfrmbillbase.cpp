/*
 * Builds and runs the window of one bill: a tool bar, a head panel bound to the single row of
 * m_head, and an entry grid bound to m_lines. Both are filled from the kind's master and detail
 * view SQL, which openViews reads from the dictionary. setBillKind must come before InitView,
 * which opens the views and then either loads m_keyValue or starts an empty bill. Every action
 * ends in SetBillState, which switches the actions, spare buttons, panel and grid between browse
 * (0), edit (1) and state 2, according to m_state and the operator's rights. Saving, deleting and
 * reversing are empty here and left to subclasses.
 */
#include "tfrmbillbase.h"

#include "bills/billprint.h"

#include "bills/billkind.h"
#include "bills/billrowsets.h"
#include "bills/ui/billformmessages.h"
#include "bills/ui/tfrmbilllist.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/dictionary.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/modules.h"
#include "printing/reportexpression.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace zg::bills {

namespace {

// Converts UTF-8 literals, including the Chinese captions and the regular expression, to QString.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// Columns the totals row sums.
const char *const SummedColumns[] = {"Quantity", "Amount", "SAmount", "PAmount", "PackQty"};

} // namespace

TfrmBillBase::TfrmBillBase(QWidget *parent) : framework::TfrmCommonBase(parent)
{
    setObjectName(S("frmBillBase"));
    auto *layout = new QVBoxLayout(this);

    // The tool bar: one captioned button per action, the spare buttons of
    // the kinds between print and close.
    auto *bar = new QHBoxLayout;
    // Each entry ties an action looked up with action() to a button object name and its caption;
    // the buttons appear on the bar in this order.
    const struct
    {
        const char *action;
        const char *name;
        const char *caption;
    } buttons[] = {
        {"acNew", "btnNew", "新增(F2)"},        {"acEdit", "btnEdit", "修改(F3)"},
        {"acSave", "btnSave", "保存(F4)"},      {"acCancel", "btnCancel", "撤消(Alt+D)"},
        {"acDelLine", "btnDelLine", "删除行(Alt+L)"}, {"acDel", "btnDel", "删除单(F5)"},
        {"acMakeRed", "btnMakeRed", "冲红单(Alt+R)"}, {"acPrevious", "btnPrevious", "上一单(Alt+M)"},
        {"acNext", "btnNext", "下一单(Alt+N)"},  {"acSearch", "btnSearch", "查找(Ctrl+F)"},
        {"acPrint", "btnPrint", "打印(Ctrl+P)"},
    };
    for (const auto &b : buttons)
        bar->addWidget(framework::actionButton(this, S(b.name), S(b.caption), action(S(b.action))));
    // Three hidden spare buttons follow the fixed ones; one index serves m_spare, m_spareDefs and
    // m_spareKeys, so the three lists must keep the same length and order.
    for (const char *name : {"tbAA", "tbBB", "tbCC"}) {
        QPushButton *spare = framework::actionButton(this, S(name), QString(), nullptr);
        spare->hide();
        // The index is taken before the append, so the buttons get 0, 1 and 2. The lambda looks up
        // the handler by that index at click time, so setSpareButton can replace it without
        // reconnecting.
        const int i = int(m_spare.size());
        connect(spare, &QPushButton::clicked, this, [this, i] {
            if (m_spareDefs.value(i).run)
                m_spareDefs.value(i).run();
        });
        m_spare << spare;
        m_spareDefs << Spare{};
        m_spareKeys << nullptr;
        bar->addWidget(spare);
    }
    bar->addStretch(1);
    bar->addWidget(framework::actionButton(this, S("btnClose"), S("退出(Esc)"), action(S("acClose"))));
    layout->addLayout(bar);

    // The head: the title, then the fields in columns.
    auto *headFrame = new QFrame(this);
    headFrame->setObjectName(S("pnlHead"));
    headFrame->setFrameShape(QFrame::StyledPanel);
    auto *headLayout = new QVBoxLayout(headFrame);
    m_title = new QLabel(headFrame);
    m_title->setObjectName(S("lblTitle"));
    QFont big = m_title->font();
    big.setPixelSize(19);
    big.setBold(true);
    m_title->setFont(big);
    m_title->setAlignment(Qt::AlignCenter);
    // "快速查找" (Ctrl+L): a bill number typed at the title's right, Enter
    // opens it.
    auto *titleRow = new QHBoxLayout;
    m_quickSearch = new QLineEdit(headFrame);
    m_quickSearch->setObjectName(S("edtSearchBillNo"));
    m_quickSearch->setPlaceholderText(S("单据编号，回车打开"));
    m_quickSearch->setMaximumWidth(180);
    m_quickSearch->hide();
    // A line of information at the title's left ("客户欠款：").
    m_info = new QLabel(headFrame);
    m_info->setObjectName(S("lblInfo"));
    m_info->setFixedWidth(220);
    titleRow->addWidget(m_info);
    titleRow->addWidget(m_title, 1);
    // The bill's stamp ("已付清", "已完成"), at the title's right.
    m_mark = new QLabel(headFrame);
    m_mark->setObjectName(S("lblMark"));
    m_mark->setStyleSheet(S("QLabel { color: #c00000; border: 2px solid #c00000; padding: 1px 6px; font-weight: bold; }"));
    m_mark->hide();
    titleRow->addWidget(m_mark);
    titleRow->addWidget(m_quickSearch);
    headLayout->addLayout(titleRow);
    // Routes the edit's key presses through eventFilter, where Enter and Esc are handled.
    m_quickSearch->installEventFilter(this);
    m_panel = new framework::FieldPanel(headFrame);
    m_panel->setObjectName(S("pnlHeadFields"));
    // The panel reads every displayed value through headValue, so it always shows row 0 of m_head;
    // field rights are checked against the module's rights.
    m_panel->setSource([this](const QString &field) { return headValue(field); });
    m_panel->setRightCheck([this](const QString &right) { return HasModuleRight(right); });
    connect(m_panel, &framework::FieldPanel::edited, this, &TfrmBillBase::headEdited);
    headLayout->addWidget(m_panel);
    layout->addWidget(headFrame);

    // The lines.
    m_grid = new framework::EntryGrid(this);
    m_grid->setObjectName(S("gdDetail"));
    // The grid works directly on m_lines; twenty filler lines give empty lines for entry below the
    // real ones.
    m_grid->setRowSet(&m_lines);
    m_grid->setFillerLines(20);
    m_grid->setLineNumberField(S("ItemNo"));
    m_grid->setLineKeyField(S("GoodsId"));
    layout->addWidget(m_grid, 1);

    connect(action(S("acNew")), &QAction::triggered, this, &TfrmBillBase::newBill);
    connect(action(S("acEdit")), &QAction::triggered, this, &TfrmBillBase::editBill);
    connect(action(S("acSave")), &QAction::triggered, this, &TfrmBillBase::saveBill);
    connect(action(S("acCancel")), &QAction::triggered, this, &TfrmBillBase::cancelEdit);
    connect(action(S("acDelLine")), &QAction::triggered, this, &TfrmBillBase::deleteLine);
    connect(action(S("acDel")), &QAction::triggered, this, &TfrmBillBase::deleteBill);
    connect(action(S("acMakeRed")), &QAction::triggered, this, &TfrmBillBase::makeRed);
    connect(action(S("acPrevious")), &QAction::triggered, this, &TfrmBillBase::previousBill);
    connect(action(S("acNext")), &QAction::triggered, this, &TfrmBillBase::nextBill);
    connect(action(S("acSearch")), &QAction::triggered, this, &TfrmBillBase::searchBill);
    connect(action(S("acPrint")), &QAction::triggered, this, &TfrmBillBase::printBill);

    auto *quick = new QAction(S("快速查找(Ctrl+L)"), this);
    quick->setObjectName(S("acQuickSearch"));
    quick->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // WidgetWithChildrenShortcut keeps Ctrl+L active only while the focus is inside this form.
    quick->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(quick);
    connect(quick, &QAction::triggered, this, &TfrmBillBase::quickSearch);
}

TfrmBillBase::~TfrmBillBase() = default;

void TfrmBillBase::setBillKind(const QString &kindName)
{
    // m_kind points at the kind registered under this name; billKind() dereferences it unchecked,
    // so this must run before that call and before InitView.
    m_kind = &bills::billKind(kindName);
    // Kinds without a red reversal (orders, price bills, checks) do not
    // offer it.
    if (auto *red = findChild<QPushButton *>(S("btnMakeRed")))
        red->setVisible(m_kind->canReverse);
    action(S("acMakeRed"))->setVisible(m_kind->canReverse);
}

const BillKind &TfrmBillBase::billKind() const
{
    return *m_kind;
}

QString TfrmBillBase::DetailViewId() const
{
    return m_kind ? m_kind->detailView : QString();
}

void TfrmBillBase::setSpareButton(int i, const QString &caption, std::function<void()> run, int state,
                                  const QString &whyNot)
{
    // An index outside 0 to 2 is ignored.
    if (i < 0 || i >= m_spare.size())
        return;
    m_spareDefs[i] = Spare{std::move(run), state, whyNot};
    m_spare[i]->setText(caption);
    // An empty caption hides the button, but its handler, state and reason are still stored.
    m_spare[i]->setVisible(!caption.isEmpty());
    // A key in the caption ("选订单(Alt+O)") presses the button.
    static const QRegularExpression keyInCaption(S("\\(((?:Alt|Ctrl)\\+[A-Z0-9]|F[0-9]{1,2})\\)$"));
    const QRegularExpressionMatch m = keyInCaption.match(caption);
    QAction *&key = m_spareKeys[i];
    // With no key in the new caption, the action left by an earlier caption is deleted, so its old
    // key no longer presses the button.
    if (!m.hasMatch()) {
        delete key;
        key = nullptr;
        return;
    }
    // The shortcut action is made once per button and reused; later calls only change its key
    // sequence.
    if (!key) {
        key = new QAction(this);
        key->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(key);
        QPushButton *button = m_spare[i];
        connect(key, &QAction::triggered, button, [this, button, i] {
            // A hidden button's key does nothing; a disabled one falls through to its whyNot
            // message.
            if (!button->isVisible())
                return;
            if (button->isEnabled())
                button->click();
            else if (!m_spareDefs.value(i).whyNot.isEmpty())
                ShowMsg(m_spareDefs.value(i).whyNot, MsgKind::Info); // says why instead of nothing
        });
    }
    key->setShortcut(QKeySequence(m.captured(1)));
}

void TfrmBillBase::setTitle(const QString &title)
{
    m_title->setText(title);
}

void TfrmBillBase::setHeadFields(const QList<framework::EditField> &fields)
{
    // The bill date and number stand first, in the first column.
    framework::EditField date = framework::EditField::of(S("BillDate"), S("开单日期："), framework::EditKind::Date);
    framework::EditField number = framework::EditField::of(S("BillNo"), S("单据编号："), framework::EditKind::Text, true);
    m_headFields = QList<framework::EditField>{date, number} + fields;
    m_panel->setFields(m_headFields, m_kind ? m_kind->masterTable : QString());
}

QVariant TfrmBillBase::headValue(const QString &field) const
{
    // Returns an empty QVariant when there is no head row yet (before clearRows or loadBill) or
    // the view has no such column.
    if (m_head.rowCount() == 0 || !m_head.hasColumn(field))
        return {};
    return m_head.value(0, field);
}

void TfrmBillBase::setHeadValue(const QString &field, const QVariant &v)
{
    if (m_head.rowCount() == 0 || !m_head.hasColumn(field))
        return;
    // Unlike headEdited, this redraws the panel, because the value comes from code rather than
    // from the panel's own editor.
    m_head.setValue(0, field, v);
    showHead();
}

void TfrmBillBase::headEdited(const QString &field, const QVariant &v)
{
    if (m_head.rowCount() == 0 || !m_head.hasColumn(field))
        return;
    // There is no showHead here: the value came from the panel's editor, which already shows it.
    m_head.setValue(0, field, v);
}

void TfrmBillBase::showHead()
{
    m_panel->showValues();
}

bool TfrmBillBase::openViews()
{
    if (!m_kind || !connection())
        return false;
    const framework::Dictionary dict(*connection());
    m_masterSql = dict.GetViewSql(m_kind->masterView);
    // A kind without lines (the bank transfer) has no detail view.
    m_detailSql = m_kind->detailView.isEmpty() ? QString() : dict.GetViewSql(m_kind->detailView);
    // The master SQL is always required; the detail SQL is required only when the kind names a
    // detail view, so an empty detail SQL alone is no error.
    if (m_masterSql.isEmpty() || (m_detailSql.isEmpty() && !m_kind->detailView.isEmpty())) {
        ShowMsgCaption(billformmsg::dictionarySqlError(), MsgKind::Error, framework::msg::kCaptionError);
        return false;
    }
    // Without lines, the grid is hidden and no columns or footer are built.
    if (m_detailSql.isEmpty()) {
        m_grid->hide();
        return true;
    }
    // The footer is built after the columns because SetupFooter only sums columns the grid has.
    framework::FieldList fields = dict.LoadFieldList(m_kind->detailView);
    m_grid->BuildGridColumns(fields);
    SetupFooter();
    return true;
}

void TfrmBillBase::InitView()
{
    TfrmCommonBase::InitView();
    if (RightsRefused())
        return;
    m_panel->setConnection(connection());
    try {
        if (!openViews()) {
            SetBillState(0);
            return;
        }
        // A number set with setKeyValue before showing opens that bill, otherwise an empty bill
        // with its head row; either way the form ends in browse state.
        if (!m_keyValue.isEmpty())
            loadBill(m_keyValue);
        else
            clearRows();
    } catch (const db::DbError &) {
        // A database error while opening shows the dictionary error, and the form still goes to
        // browse state below.
        ShowMsgCaption(billformmsg::dictionarySqlError(), MsgKind::Error, framework::msg::kCaptionError);
    }
    SetBillState(0);
}

void TfrmBillBase::clearRows()
{
    // The views' columns and no row; the head gets its one row.
    const QString none = S("1=2");
    m_head.load(*connection(), framework::substituteCondition(m_masterSql, none));
    m_head.appendRow();
    if (!m_detailSql.isEmpty()) {
        m_lines.load(*connection(), framework::substituteCondition(m_detailSql, none));
        m_grid->refresh();
        m_grid->padLines();
    }
    showHead();
    BillShown();
}

bool TfrmBillBase::loadBill(const QString &billNo)
{
    if (!connection() || !m_kind)
        return false;
    // Rows are read into a local first, so a database error leaves the shown bill and m_keyValue
    // unchanged.
    BillRowSets rows;
    try {
        rows = loadBillRows(*connection(), *m_kind, billNo);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    // An unknown number clears m_keyValue and shows an empty bill, and the caller gets false.
    if (rows.head.rowCount() == 0) {
        m_keyValue.clear();
        clearRows();
        return false;
    }
    m_keyValue = billNo;
    m_head = rows.head;
    m_lines = rows.lines;
    if (!m_detailSql.isEmpty()) {
        // The grid is pointed at m_lines again after the assignment replaced its rows, then padded
        // with filler lines.
        m_grid->setRowSet(&m_lines);
        m_grid->padLines();
    }
    m_isNew = false;
    showHead();
    BillShown();
    // Loading always lands in browse state, even when called from edit.
    SetBillState(0);
    return true;
}

void TfrmBillBase::SetupFooter()
{
    m_grid->clearFooter();
    // "合计" stands under Code; each column in SummedColumns gets a sum only if the grid has it.
    m_grid->setFooterLabel(S("Code"), S("合计"));
    for (const char *c : SummedColumns)
        if (m_grid->fieldColumn(S(c)) >= 0)
            m_grid->setFooterSum(S(c));
}

void TfrmBillBase::SetBillState(int state)
{
    // In state 2, browse and edit are both false: only save and cancel are on, and the panel and
    // grid stay read-only.
    m_state = state;
    const bool browse = state == 0;
    const bool edit = state == 1;
    const QString editing = billformmsg::finishEditFirst();
    const QString browsing = billformmsg::notEditing();
    // A right the operator lacks keeps its action off in every state.
    auto granted = [this](const char *name) { return actionTag(S(name)) == 1; };
    for (const char *a : {"acNew", "acEdit", "acDel", "acMakeRed"}) {
        const bool right = granted(a);
        bool on = browse && right;
        // Edit, delete and reverse also need a shown bill, but new does not. Browsing with no bill
        // and every right leaves only acNew on; the others carry noBillShown.
        if (on && std::string_view(a) != "acNew" && m_keyValue.isEmpty())
            on = false;
        // The reason shown gives precedence to a missing right, then to the edit in progress, then
        // to the missing bill.
        setActionState(S(a), on,
                       !right ? framework::msg::kNoRightForAction : !browse ? editing : billformmsg::noBillShown());
    }
    setActionState(S("acSave"), !browse, browsing);
    setActionState(S("acCancel"), !browse, browsing);
    // Deleting lines is possible only in state 1; in state 2 the reason is reversalLinesFixed.
    setActionState(S("acDelLine"), edit, browse ? browsing : billformmsg::reversalLinesFixed());
    for (const char *a : {"acPrevious", "acNext", "acSearch"})
        setActionState(S(a), browse, editing);
    // The line tools: exporting the lines and importing a collector's file
    // (which itself says when the bill is not being edited).
    for (const char *a : {"acExport", "acImport"})
        setActionState(S(a), true, QString());
    // Printing needs browse state and its right; a missing right takes precedence in the reason.
    setActionState(S("acPrint"), browse && granted("acPrint"),
                   !granted("acPrint") ? framework::msg::kNoRightForAction : editing);
    for (int i = 0; i < m_spare.size(); ++i) {
        const Spare &d = m_spareDefs.at(i);
        // A spare button with state -1 is on in every state; any other button is on only in its
        // given state, with whyNot as its tool tip otherwise.
        const bool on = d.state < 0 || d.state == state;
        m_spare[i]->setEnabled(on);
        m_spare[i]->setToolTip(on ? QString() : d.whyNot);
    }
    m_panel->setEditable(edit, browse ? browsing : billformmsg::reversalLinesFixed());
    m_grid->setReadOnly(!edit);
}

void TfrmBillBase::newBill()
{
    // Needs the views opened by InitView; without master SQL nothing happens.
    if (!connection() || m_masterSql.isEmpty())
        return;
    // Order matters: clearRows makes the head row that setHeadValue writes into, and the date is
    // set before NewBillDefaults so a kind's defaults can read it.
    m_keyValue.clear();
    clearRows();
    m_isNew = true;
    SetBillState(1);
    setHeadValue(S("BillDate"), appContext().WorkDate.isValid() ? appContext().WorkDate : QDate::currentDate());
    NewBillDefaults();
    showHead();
    if (QWidget *w = m_panel->editor(S("BillDate")))
        w->setFocus();
}

void TfrmBillBase::editBill()
{
    if (m_keyValue.isEmpty())
        return;
    m_isNew = false;
    // Filler lines are added so the stored bill has empty lines to type into.
    if (!m_detailSql.isEmpty())
        m_grid->padLines();
    SetBillState(1);
    if (QWidget *w = m_panel->editor(S("BillDate")))
        w->setFocus();
}

void TfrmBillBase::cancelEdit()
{
    // A new bill has no m_keyValue and gives way to an empty form. A stored bill is reloaded,
    // which drops the edits, and an empty form follows if the reload fails.
    m_isNew = false;
    if (m_keyValue.isEmpty() || !loadBill(m_keyValue))
        clearRows();
    SetBillState(0);
}

void TfrmBillBase::deleteLine()
{
    // Works only in edit state; with no current row nothing is deleted.
    if (m_state != 1)
        return;
    const int r = m_grid->currentIndex().row();
    if (r >= 0)
        m_grid->deleteLine(r);
}

void TfrmBillBase::stepTo(const QString &sql, bool previous)
{
    QVariant found;
    try {
        // The Key parameter is bound only when a bill is shown, matching the SQL the callers build
        // without :Key in that case.
        found = connection()->scalar(sql, m_keyValue.isEmpty() ? QVariantMap() : QVariantMap{{S("Key"), m_keyValue}});
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    const QString other = previous ? S("acNext") : S("acPrevious");
    // A NULL or empty result means no bill lies further in that direction; the action goes off
    // with a reason.
    if (found.isNull() || found.toString().isEmpty()) {
        // Past the first or the last bill: the step is off until a step
        // the other way; the bill shown stays.
        setActionState(previous ? S("acPrevious") : S("acNext"), false,
                       previous ? billformmsg::firstBill() : billformmsg::lastBill());
        return;
    }
    // After a step, the other direction is switched back on, since it may have gone off at the
    // first or last bill.
    loadBill(found.toString());
    SetBillState(0);
    setActionState(other, true, QString());
}

void TfrmBillBase::previousBill()
{
    if (!connection() || !m_kind)
        return;
    const QString table = m_kind->masterTable;
    // With a bill shown, opens the highest number below it; with none shown, the highest number in
    // the master table.
    stepTo(m_keyValue.isEmpty() ? S("SELECT MAX(BillNo) FROM ") + table + QString()
                                : S("SELECT MAX(BillNo) FROM ") + table + S(" WHERE BillNo < :Key"),
           true);
}

void TfrmBillBase::nextBill()
{
    if (!connection() || !m_kind)
        return;
    const QString table = m_kind->masterTable;
    // With a bill shown, opens the lowest number above it; with none shown, this also opens the
    // highest number, the same bill previousBill opens.
    stepTo(m_keyValue.isEmpty() ? S("SELECT MAX(BillNo) FROM ") + table + QString()
                                : S("SELECT MIN(BillNo) FROM ") + table + S(" WHERE BillNo > :Key"),
           false);
}

void TfrmBillBase::searchBill()
{
    if (m_state != 0 || !connection())
        return;
    // The kind's bill list, picking; its condition is kept for the next time.
    const BillListDef *list = nullptr;
    // Takes the first bill list whose form module is this form and whose list module is built;
    // with none, a plain input dialog asks for the number.
    for (const BillListDef &d : billLists())
        if (d.formModule == ModuleCode() && framework::Modules::isBuilt(d.moduleCode)) {
            list = &d;
            break;
        }
    QString no;
    if (list) {
        // The list form is owned by the unique_ptr and deleted when this block ends; a module that
        // is not a TfrmBillList ends the search silently.
        std::unique_ptr<framework::TfrmCommonBase> form(framework::Modules::create(list->moduleCode, connection(), this));
        auto *picker = dynamic_cast<TfrmBillList *>(form.get());
        if (!picker)
            return;
        picker->setPickMode(true);
        // The last search's condition and rows are handed back, and those left in the list are
        // stored again whether or not a bill was picked.
        if (m_searchCondition)
            picker->setListCondition(*m_searchCondition, m_searchRows);
        picker->exec();
        m_searchCondition = picker->listCondition();
        m_searchRows = picker->conditionRows();
        no = picker->PickedBillNo().trimmed();
        activateWindow();
    } else {
        bool ok = false;
        // Cancelling the dialog ends the search; an empty number, picked or typed, does nothing.
        no = QInputDialog::getText(this, S("查找单据"), S("单据编号："), QLineEdit::Normal, QString(), &ok).trimmed();
        if (!ok)
            return;
    }
    if (no.isEmpty())
        return;
    if (!loadBill(no))
        ShowMsg(billformmsg::noSuchBill(no), MsgKind::Info);
    SetBillState(0);
}

void TfrmBillBase::setInfo(const QString &text)
{
    m_info->setText(text);
}

void TfrmBillBase::setMark(const QString &text)
{
    m_mark->setText(text);
    m_mark->setVisible(!text.isEmpty());
}

void TfrmBillBase::quickSearch()
{
    // Refused while a bill is being edited, so typing a number cannot drop unsaved work.
    if (m_state != 0) {
        ShowMsg(billformmsg::finishEditFirst(), MsgKind::Info);
        return;
    }
    m_quickSearch->clear();
    m_quickSearch->show();
    m_quickSearch->setFocus();
}

void TfrmBillBase::quickSearchEntered()
{
    // The edit is hidden and the focus returns to the grid before anything is loaded, even on
    // empty input.
    const QString no = m_quickSearch->text().trimmed();
    m_quickSearch->hide();
    m_grid->setFocus();
    if (no.isEmpty() || m_state != 0)
        return;
    // A number that does not exist shows an empty bill.
    loadBill(no);
    SetBillState(0);
}

bool TfrmBillBase::eventFilter(QObject *o, QEvent *e)
{
    // Enter opens the bill typed, Esc drops the quick search (not the
    // window); the form's key navigation never sees either.
    if (o == m_quickSearch && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            quickSearchEntered();
            return true;
        }
        if (key == Qt::Key_Escape) {
            m_quickSearch->hide();
            m_grid->setFocus();
            return true;
        }
    }
    // Every other event, including other keys in the quick search edit, goes to the base class.
    return framework::TfrmCommonBase::eventFilter(o, e);
}

void TfrmBillBase::printBill()
{
    if (m_keyValue.isEmpty()) {
        ShowMsg(billformmsg::nothingToPrint(), MsgKind::Info);
        return;
    }
    // The print menu drops down under the print button: the module's
    // templates (or the built-in standard style) and "设计报表...".
    if (!m_printMenu) {
        // Made on first use with the same object name as in printMenu, so both paths share one
        // menu.
        m_printMenu = new QMenu(this);
        m_printMenu->setObjectName(S("ppmPrint"));
    }
    BuildPrintMenu(m_printMenu);
    // BuildPrintMenu fills the menu; two actions or fewer count as no stored template, and the
    // built-in standard style is inserted before the first action.
    if (m_printMenu->actions().size() <= 2) { // no stored template
        QAction *std = new QAction(S("标准样式"), m_printMenu);
        std->setObjectName(S("Std"));
        connect(std, &QAction::triggered, this, [this, std] { PrintMenuClick(std); });
        m_printMenu->insertAction(m_printMenu->actions().value(0), std);
    }
    QWidget *button = findChild<QWidget *>(S("btnPrint"));
    // The menu drops from the print button's lower left corner, or from the form's top left if the
    // button is not found.
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint(0, 0));
    m_printMenu->popup(at);
}

QMenu *TfrmBillBase::printMenu()
{
    if (!m_printMenu) {
        m_printMenu = new QMenu(this);
        m_printMenu->setObjectName(S("ppmPrint"));
    }
    return m_printMenu;
}

void TfrmBillBase::PrintMenuClick(QAction *item)
{
    // Every item except "New" reloads the stored bill first, so the printout shows saved data; if
    // the bill no longer loads, nothing is printed.
    if (item->objectName() != QLatin1String("New")) {
        if (m_keyValue.isEmpty() || !loadBill(m_keyValue)) {
            ShowMsg(billformmsg::nothingToPrint(), MsgKind::Info);
            return;
        }
    }
    PrintTemplate(item);
}

framework::ReportSources TfrmBillBase::reportSources()
{
    if (!connection())
        return {};
    try {
        BillRowSets rows{m_head, m_lines};
        framework::ReportSources s = billReportSources(rows, accountInfo(*connection(), zg::appContext().AccSetID),
                                                       zg::appContext().OperatorName);
        // A printout shows no more than the form: cost figures the operator
        // may not see (lines shown as "******", head fields behind a right)
        // print withheld, and so do their totals.
        QStringList lineFields;
        const framework::GridModel *model = m_grid->gridModel();
        // A column of s.master is withheld when the grid shows it in the withheld figure format;
        // head fields in dtsMaster are withheld when the operator lacks their right.
        for (const QString &c : s.master.columns())
            if (model->fieldColumn(c) >= 0 && model->displayFormat(c) == printing::withheldFigure())
                lineFields << c;
        framework::withholdColumns(s.master, lineFields, printing::withheldFigure());
        QStringList headFields;
        for (const framework::EditField &f : m_panel->fields())
            if (!f.right.isEmpty() && !HasModuleRight(f.right))
                headFields << f.field;
        for (auto &d : s.datasets)
            if (d.first == QLatin1String("dtsMaster"))
                framework::withholdColumns(d.second, headFields, printing::withheldFigure());
        return s;
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return {};
    }
}

QByteArray TfrmBillBase::standardTemplate()
{
    if (!connection() || !m_kind)
        return {};
    // The template is built from the kind and the title currently shown.
    return standardBillTemplate(*connection(), *m_kind, m_title->text()).toBytes();
}

QSize TfrmBillBase::preferredWindowSize(const QRect &available)
{
    // The width is capped at 1400 and the height is 95 percent of what is available: 1920 by 1080
    // available gives 1400 by 1026.
    return QSize(qMin(available.width(), 1400), available.height() * 19 / 20);
}

void TfrmBillBase::done(int r)
{
    // Outside browse state the operator must confirm closing; refusing keeps the form open with
    // its edits.
    if (m_state != 0 && !ConfirmMsg(billformmsg::closeUnsaved(), framework::msg::kCaptionHint))
        return;
    TfrmCommonBase::done(r);
}

} // namespace zg::bills
