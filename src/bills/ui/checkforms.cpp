/*
 * Runs the stock-check window and the small dialogs it opens. A check is started, counted into
 * RealQty lines, saved without touching stock, then either approved (applying the differences) or
 * cancelled. The number of the one open, unapproved check is cached in m_open by readOpen, and
 * together with the shown bill's IsFinish it decides which buttons, actions and status text
 * SetBillState enables. Every dialog the window raises goes through a replaceable table of
 * functions (dialogs, setCheckDialogs), and the window skips the step when an entry is empty. Each
 * line keeps Quantity = RealQty − AccountQty and Amount = Quantity × CPrice.
 */
#include "checkforms.h"

#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/billmessages.h"
#include "bills/billrowsets.h"
#include "bills/sourcepicks.h"
#include "bills/stockcheck.h"
#include "bills/ui/billformmessages.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/lookup.h"
#include "framework/messages.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace zg::bills {

using stockforms::plain;
using stockforms::S;

namespace {

// Reasons used both as info messages and as disabled-button tooltips.
QString noOpenCheck() { return S("现在没有未审核的盘点单，按“开始盘点(F2)”开始一次盘点。"); }
QString approvedBrowseOnly() { return S("已审核的盘点单只能浏览、打印或删除。"); }
QString uncountedNeedsOpen() { return S("只有未审核的盘点单才有未盘点的货品。"); }

// The store is always positive when this returns a value, because TfrmSelectCheck::accept refuses
// the blank store; an empty type code means every goods of the store.
std::optional<std::pair<int, QString>> selectCheckDialog(QWidget *parent, db::Connection &c)
{
    TfrmSelectCheck d(c, parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(d.storeId(), d.typeCode());
}

// 1 adds to the earlier count, 2 overwrites it, 0 means the question was cancelled;
// sameGoodsCounted then deletes the newly edited line.
int sameGoodsDialog(QWidget *parent)
{
    TfrmOptionsA_Chk d(parent);
    return d.exec() == QDialog::Accepted ? d.choice() : 0;
}

// 0 is partial, 1 is full and -1 is cancelled; approveCheck stops on a negative value and passes
// mode == 1 as the full flag.
int approveModeDialog(QWidget *parent)
{
    TfrmOptionsB_Chk d(parent);
    return d.exec() == QDialog::Accepted ? d.choice() : -1;
}

// An accepted dialog whose file name is blank after trimming is treated like a cancel.
std::optional<std::pair<QString, QString>> collectorFileDialog(QWidget *parent)
{
    TfrmCheckDataFile d(parent);
    if (d.exec() != QDialog::Accepted || d.fileName().isEmpty())
        return std::nullopt;
    return std::make_pair(d.fileName(), d.groupNo());
}

void showListDialog(QWidget *parent, const QString &title, const framework::RowSet &rows)
{
    TfrmStockList d(title, rows, parent);
    d.exec();
}

// A function-local static that holds the real dialogs until setCheckDialogs replaces all five
// entries at once. Callers test each entry before calling it, so an empty entry means no check is
// started, the newer duplicate line is deleted, approval stops, no file is read, or no list is
// shown.
CheckDialogs &dialogs()
{
    static CheckDialogs d{selectCheckDialog, sameGoodsDialog, approveModeDialog, collectorFileDialog, showListDialog};
    return d;
}

// The buttons go through d's virtual accept and reject, so overrides such as
// TfrmSelectCheck::accept still run their checks.
QDialogButtonBox *okCancel(QDialog *d)
{
    auto *box = new QDialogButtonBox(d);
    box->addButton(S("确定(&O)"), QDialogButtonBox::AcceptRole)->setObjectName(S("btnOK"));
    box->addButton(S("取消(&C)"), QDialogButtonBox::RejectRole)->setObjectName(S("btnCancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

/// A number without trailing zeros, at most `places` decimals.
QString figure(const QVariant &v, int places)
{
    // A null value gives an empty cell rather than "0".
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString && v.toString() == S("******")) // a hidden cost
        return v.toString();
    QString t = QString::number(v.toDouble(), 'f', places);
    // Zeros are trimmed only after a point. With places 4, 12.5 gives "12.5000" and then "12.5",
    // and 3 gives "3." and then "3". With places 0, 100 gives "100", which has no point, so its
    // zeros stay.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

} // namespace

// Replaces the whole table; checkDialogs returns a copy that a caller can keep and pass back here
// to restore.
void setCheckDialogs(const CheckDialogs &d)
{
    dialogs() = d;
}

CheckDialogs checkDialogs()
{
    return dialogs();
}

// ---------------------------------------------------------------- dialogs

TfrmSelectCheck::TfrmSelectCheck(db::Connection &c, QWidget *parent) : QDialog(parent), m_c(c)
{
    setObjectName(S("frmSelectCheck"));
    setWindowTitle(S("选择盘点仓库和商品"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_store = new QComboBox(this);
    m_store->setObjectName(S("cbStore"));
    // A blank first entry with data 0 means no store is preselected, so accept refuses until one
    // is chosen.
    m_store->addItem(QString(), 0);
    // If the query fails, the error is shown and the dialog still opens with only the blank entry.
    try {
        QSqlQuery q = c.exec(S("SELECT StoreId, Name FROM B_Store ORDER BY Code"));
        while (q.next())
            m_store->addItem(q.value(1).toString().trimmed(), q.value(0).toInt());
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    form->addRow(S("盘点仓库："), m_store);
    auto *typeRow = new QHBoxLayout;
    m_type = new QLineEdit(this);
    m_type->setObjectName(S("edtType"));
    m_type->setPlaceholderText(S("货品类别代码，空白为全部"));
    auto *pick = new QToolButton(this);
    pick->setText(S("..."));
    pick->setToolTip(S("选择货品类别"));
    connect(pick, &QToolButton::clicked, this, [this] {
        // Only a chosen code replaces the text; closing the chooser leaves the field as it was.
        if (const auto code = framework::chooseFromList(m_c, framework::selectRequestFor(framework::SelectKind::GoodsType)))
            m_type->setText(*code);
    });
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(pick);
    form->addRow(S("货品类别："), typeRow);
    layout->addLayout(form);
    auto *note = new QLabel(S("说明：如果没有选择货品类别，则盘点该仓库的所有货品"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(okCancel(this));
    m_store->setFocus();
}

int TfrmSelectCheck::storeId() const
{
    // Both the blank entry and an empty combo give 0.
    return m_store->currentData().toInt();
}

QString TfrmSelectCheck::typeCode() const
{
    // An empty code means the whole store is counted, as the note below the form says.
    return m_type->text().trimmed();
}

void TfrmSelectCheck::accept()
{
    // Keeps the dialog open with focus on the store until a real store is picked.
    if (storeId() <= 0) {
        ShowMsg(CheckNoStore, MsgKind::Info);
        m_store->setFocus();
        return;
    }
    QDialog::accept();
}

TfrmCheckDataFile::TfrmCheckDataFile(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("frmCheckDataFile"));
    setWindowTitle(S("数据采集器数据文件"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(S("edtFileName"));
    auto *browse = new QToolButton(this);
    browse->setText(S("..."));
    browse->setToolTip(S("选择数据采集器的数据文件"));
    connect(browse, &QToolButton::clicked, this, [this] {
        // Browsing starts from the current text, and a cancelled browse leaves the field
        // unchanged.
        const QString f = QFileDialog::getOpenFileName(this, S("打开数据文件"), m_file->text(),
                                                       S("文本文件 (*.txt);;所有文件 (*)"));
        if (!f.isEmpty())
            m_file->setText(f);
    });
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    form->addRow(S("文件名："), fileRow);
    m_group = new QLineEdit(this);
    m_group->setObjectName(S("edtGroupNo"));
    form->addRow(S("组　号："), m_group);
    layout->addLayout(form);
    layout->addWidget(new QLabel(S("说明：数据采集器的文件格式为：组号，条形码，数量"), this));
    auto *box = new QDialogButtonBox(this);
    // These buttons carry no object names, unlike those from okCancel.
    box->addButton(S("确定(&A)"), QDialogButtonBox::AcceptRole);
    box->addButton(S("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    resize(460, 160);
}

QString TfrmCheckDataFile::fileName() const
{
    return m_file->text().trimmed();
}

QString TfrmCheckDataFile::groupNo() const
{
    return m_group->text().trimmed();
}

TfrmOptionsA_Chk::TfrmOptionsA_Chk(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("frmOptionsA_Chk"));
    setWindowTitle(S("选择操作方式"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(S("该货品已有盘点记录，请选择操作方式："), this));
    m_add = new QRadioButton(S("累加原来的盘点数量"), this);
    m_add->setChecked(true);
    layout->addWidget(m_add);
    layout->addWidget(new QRadioButton(S("覆盖原来的盘点数量"), this));
    layout->addWidget(okCancel(this));
}

int TfrmOptionsA_Chk::choice() const
{
    // The second radio button is not kept, so anything other than "add" reads as overwrite.
    return m_add->isChecked() ? 1 : 2;
}

TfrmOptionsB_Chk::TfrmOptionsB_Chk(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("frmOptionsB_Chk"));
    setWindowTitle(S("选择操作方式"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(S("盘点方式选择"), this);
    auto *g = new QVBoxLayout(group);
    m_partial = new QRadioButton(S("商品部分盘点（没有盘到的商品库存保持不变）"), group);
    m_partial->setChecked(true);
    g->addWidget(m_partial);
    g->addWidget(new QRadioButton(S("商品全部盘点（没有盘到的商品库存清零）"), group));
    layout->addWidget(group);
    layout->addWidget(okCancel(this));
}

int TfrmOptionsB_Chk::choice() const
{
    // 0 leaves the stock of goods not counted unchanged, 1 zeroes it, as the captions say.
    return m_partial->isChecked() ? 0 : 1;
}

TfrmStockList::TfrmStockList(const QString &title, const framework::RowSet &rows, QWidget *parent) : QDialog(parent)
{
    setObjectName(S("frmStockList"));
    setWindowTitle(title);
    // places -1 marks a text column; any other value is the number of decimals before figure trims
    // the trailing zeros.
    const struct
    {
        const char *field;
        const char *caption;
        int places; ///< -1 text
    } columns[] = {{"Code", "货品代码", -1},     {"BarCode", "条形码", -1},   {"Name", "货品名称", -1},
                   {"Model", "型号规格", -1},    {"Unit1", "单位", -1},       {"AccountQty", "库存数量", 4},
                   {"RealQty", "盘点数量", 4},   {"Quantity", "盈亏数量", 4}, {"CPrice", "成本价", 5},
                   {"Amount", "金额", 2}};
    QList<int> shown;
    QStringList captions;
    // Only fields present in rows become columns, in this table's order. The same dialog therefore
    // shows both the differences query, which selects all ten, and whatever UncountedGoodsSql
    // returns.
    for (int i = 0; i < int(std::size(columns)); ++i)
        if (rows.hasColumn(S(columns[i].field))) {
            shown << i;
            captions << S(columns[i].caption);
        }
    auto *layout = new QVBoxLayout(this);
    auto *table = new QTableWidget(rows.rowCount(), int(shown.size()), this);
    table->setObjectName(S("gdList"));
    table->setHorizontalHeaderLabels(captions);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < shown.size(); ++c) {
            const auto &col = columns[shown[c]];
            const QVariant v = rows.value(r, S(col.field));
            // Text cells are trimmed, and numeric cells are formatted by figure and right-aligned.
            auto *item = new QTableWidgetItem(col.places < 0 ? v.toString().trimmed() : figure(v, col.places));
            if (col.places >= 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->resizeColumnsToContents();
    layout->addWidget(table, 1);
    auto *close = new QPushButton(S("退出"), this);
    close->setObjectName(S("btnClose"));
    // Closing counts as accept; callers ignore the result.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(close);
    layout->addLayout(bar);
    resize(900, 500);
}

// ---------------------------------------------------------------- the check

TfrmCheckStock::TfrmCheckStock(QWidget *parent) : TfrmStockBill(parent)
{
    setObjectName(S("frmCheck"));
    setModuleCode(S("frmCheck"));
    setViewId(S("frmCheck"));
    setWindowTitle(S("库存盘点"));
    setBillKind(S("Check"));
    setTitle(S("库 存 盘 点"));
    setHeadFields({
        plain("StoreName", "盘点仓库：", 1, framework::EditKind::Text, true),
        plain("Memo", "备　　注：", 2),
    });
    // Sits beside the store editor; showStatus sets its text and colour.
    m_status = new QLabel(S("盘点单未审核"), this);
    m_status->setObjectName(S("lblCheckState"));
    headPanel()->wrapEditor(S("StoreName"), {m_status}, false);

    // The base form's New action starts a check here, and red bills do not apply to checks
    // (acMakeRed is also disabled in SetBillState).
    if (auto *start = findChild<QPushButton *>(S("btnNew")))
        start->setText(S("开始盘点(F2)"));
    if (auto *red = findChild<QPushButton *>(S("btnMakeRed")))
        red->hide();
    // Each entry names a spare button slot, its caption, a window-wide shortcut, the slot that
    // both trigger, and the member that keeps the button for SetBillState.
    const struct
    {
        int spare;
        const char *caption;
        const char *key;
        void (TfrmCheckStock::*slot)();
        QPushButton **button;
    } extra[] = {
        {0, "取消盘点(Alt+Q)", "Alt+Q", &TfrmCheckStock::cancelCheck, &m_btnCancel},
        {1, "审核盘点(Alt+A)", "Alt+A", &TfrmCheckStock::approveCheck, &m_btnApprove},
    };
    for (const auto &e : extra) {
        QPushButton *b = spareButton(e.spare);
        b->setText(S(e.caption));
        b->show();
        connect(b, &QPushButton::clicked, this, e.slot);
        auto *key = new QShortcut(QKeySequence(S(e.key)), this);
        connect(key, &QShortcut::activated, this, e.slot);
        *e.button = b;
    }
    // The collector's file and the two lists of the check share one
    // button's menu.
    m_btnLists = spareButton(2);
    m_btnLists->setText(S("盘点工具"));
    m_btnLists->show();
    auto *menu = new QMenu(m_btnLists);
    // Their enabled states and tooltips are set in SetBillState on every state change.
    m_actImport = menu->addAction(S("导入数据采集器数据(Alt+I)"), this, &TfrmCheckStock::importCollectorFile);
    m_actUncounted = menu->addAction(S("显示未盘点货品(Alt+U)"), this, &TfrmCheckStock::showUncounted);
    m_actDiff = menu->addAction(S("显示有盈亏货品(Alt+Y)"), this, &TfrmCheckStock::showDifferences);
    menu->setToolTipsVisible(true);
    m_btnLists->setMenu(menu);
    // Alt+I, the form's import action, reads the collector's file (the bill
    // form connects it to importCollectorFile).
    for (const auto &[key, slot] : {std::pair{"Alt+U", &TfrmCheckStock::showUncounted},
                                    std::pair{"Alt+Y", &TfrmCheckStock::showDifferences}})
        connect(new QShortcut(QKeySequence(S(key)), this), &QShortcut::activated, this, slot);

    setLineRule(S("RealQty"), S("CPrice"), true);
    setCostColumns({S("CPrice")}, {S("Amount")});
    // In bar-code mode every scan counts one piece.
    m_typedLookup = grid()->lookupOf(S("Code"));
    grid()->setLookup(S("Code"), [this](int row, const QString &text) { return lookupCounted(row, text); });
    // After a count is edited, the line is recomputed first, and then a second line of the same
    // goods is looked for.
    grid()->gridModel()->setEditHook(S("RealQty"), [this](int row, const QString &f, const QVariant &) {
        recompute(row, f);
        sameGoodsCounted(row);
    });
}

bool TfrmCheckStock::shownIsOpen() const
{
    // A bill is open only when one is shown and its head's IsFinish is -1.
    return !KeyValue().isEmpty() && headValue(S("IsFinish")).toInt() == -1;
}

void TfrmCheckStock::readOpen()
{
    // m_open is cleared first, so with no connection or a database error it reads as "no open
    // check".
    m_open.clear();
    if (!connection())
        return;
    try {
        m_open = OpenCheck(*connection());
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

void TfrmCheckStock::InitView()
{
    TfrmStockBill::InitView();
    // The base view is initialised even when rights are refused or there is no connection; the
    // check-specific loading is skipped.
    if (RightsRefused() || !connection())
        return;
    readOpen();
    // The open check is what the window is for while there is one; else
    // the latest check is shown for browsing.
    if (KeyValue().isEmpty() && !m_open.isEmpty())
        loadBill(m_open);
    else if (KeyValue().isEmpty())
        previousBill();
    // The window always opens in browse state.
    SetBillState(0);
}

void TfrmCheckStock::BillShown()
{
    // Called once a bill is displayed, so the label follows the shown bill.
    showStatus();
}

void TfrmCheckStock::showStatus()
{
    // Red while the open check is shown; otherwise whether one is open.
    if (shownIsOpen()) {
        // There are three cases: the shown bill is the open check (red), no check is open (grey),
        // or another check is open and its number is named.
        m_status->setText(S("盘点单未审核"));
        m_status->setStyleSheet(S("color: red; font-weight: bold;"));
    } else if (m_open.isEmpty()) {
        m_status->setText(S("现在没有未审核的盘点单"));
        m_status->setStyleSheet(S("color: gray;"));
    } else {
        m_status->setText(S("未审核的盘点单：%1").arg(m_open));
        m_status->setStyleSheet(S("color: #b05000;"));
    }
    m_status->show();
}

void TfrmCheckStock::SetBillState(int state)
{
    TfrmStockBill::SetBillState(state);
    // State 0 is browsing and state 1 is editing, which is the only state in which import is
    // offered.
    const bool browse = state == 0;
    const bool open = shownIsOpen();
    if (browse) {
        // Action tag 1 on acNew stands for the right to start. Without it the reason is the
        // missing right; with it the reason is that a check is already open.
        const bool right = actionTag(S("acNew")) == 1;
        setActionState(S("acNew"), right && m_open.isEmpty(),
                       !right ? framework::msg::kNoRightForAction : CheckAlreadyOpen);
        // An approved bill cannot be edited. An open one cannot be deleted, because cancelCheck is
        // the way to drop it with its snapshot.
        if (!KeyValue().isEmpty()) {
            if (!open)
                setActionState(S("acEdit"), false, approvedBrowseOnly());
            if (open)
                setActionState(S("acDel"), false, msg::CheckOpen);
        }
    }
    setActionState(S("acMakeRed"), false, approvedBrowseOnly());
    // Cancel works on m_open rather than the shown bill, so it stays enabled while any check is
    // open, even when an older bill is shown.
    m_btnCancel->setEnabled(!m_open.isEmpty());
    m_btnCancel->setToolTip(m_open.isEmpty() ? noOpenCheck() : S("删除未审核的盘点单和它的库存快照，库存不变。"));
    // Approval acts on the shown bill, so it needs the open check to be the one displayed.
    m_btnApprove->setEnabled(open);
    m_btnApprove->setToolTip(open ? S("把盘点的盈亏数量记入库存。") : msg::CheckNotOpen);
    m_actUncounted->setEnabled(open && browse);
    m_actUncounted->setToolTip(open ? (browse ? S("快照中还没有盘点的货品。") : billformmsg::finishEditFirst())
                                    : uncountedNeedsOpen());
    // Differences need only a shown bill in browse state, approved or not; the uncounted list
    // needs the open one.
    m_actDiff->setEnabled(!KeyValue().isEmpty() && browse);
    m_actDiff->setToolTip(KeyValue().isEmpty() ? billformmsg::noBillShown()
                                               : browse ? S("盘点数量与库存数量不同的货品。") : billformmsg::finishEditFirst());
    // The key always answers, with the reason when it cannot import.
    setActionState(S("acImport"), true, QString());
    m_actImport->setEnabled(state == 1);
    m_actImport->setToolTip(state == 1 ? S("数据采集器的文件格式为：组号，条形码，数量") : billformmsg::notEditing());
    m_btnLists->setToolTip(S("导入数据采集器数据(Alt+I)、显示未盘点货品(Alt+U)、显示有盈亏货品(Alt+Y)"));
    showStatus();
}

void TfrmCheckStock::newBill()
{
    if (!connection())
        return;
    // m_open is re-read instead of trusting the cache, so a check opened since the last read still
    // refuses the start.
    readOpen();
    if (!m_open.isEmpty()) {
        ShowMsg(CheckAlreadyOpen, MsgKind::Info);
        return;
    }
    // Without a selection dialog, or when it is cancelled, nothing is started.
    const auto chosen = dialogs().selectCheck ? dialogs().selectCheck(this, *connection()) : std::nullopt;
    if (!chosen)
        return;
    BillEngine engine(*connection());
    // The application's work date is used when it is set; otherwise today's date.
    const QDate date = appContext().WorkDate.isValid() ? appContext().WorkDate : QDate::currentDate();
    const BillResult res = StartCheck(engine, chosen->first, chosen->second, date);
    if (!res.ok()) {
        // Refused results are shown as information; any other failure is shown as an error.
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
        return;
    }
    // m_open is refreshed before loading, so shownIsOpen and the buttons see the new check as open
    // when editing begins.
    readOpen();
    loadBill(res.billNo);
    editBill();
    // Counting starts at the first line's goods code.
    const int code = grid()->fieldColumn(S("Code"));
    // Focus moves only when the grid has a Code column.
    if (code >= 0) {
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(0, code));
    }
}

bool TfrmCheckStock::saveCounts()
{
    // Returns true while browsing, since there is nothing to store; approveCheck relies on this to
    // go on.
    if (billState() == 0)
        return true;
    // Taking focus from an open cell editor ends the edit, so the last typed count is in lines()
    // before the bill is built.
    if (grid()->isAncestorOf(QApplication::focusWidget()) && grid()->isEditing())
        grid()->setFocus();
    const QDate date = headValue(S("BillDate")).toDate();
    // daysTo is positive for future dates. A bill dated eight days ahead gives 8 and asks; seven
    // days ahead or any past date does not ask.
    if (date.isValid() && QDate::currentDate().daysTo(date) > 7
        && !ConfirmMsg(S("这张单据的日期超过当前日期七天以上,是否继续保存？"), framework::msg::kCaptionHint))
        return false;
    Bill bill = billFromRows(billKind(), head(), lines(), IsNewBill());
    BillEngine engine(*connection());
    // Counts are stored; the stock changes only at the approval.
    const BillResult res = engine.SaveBill(bill, 0);
    if (!res.ok()) {
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
        return false;
    }
    // The saved bill is reloaded under the number the engine returned and shown in browse state.
    setNewBill(false);
    loadBill(res.billNo);
    SetBillState(0);
    return true;
}

void TfrmCheckStock::saveBill()
{
    if (billState() == 0 || !connection())
        return;
    // The result is not needed here; saveCounts has already reported any failure.
    saveCounts();
}

void TfrmCheckStock::deleteBill()
{
    // An open check can only be dropped through cancelCheck, which also removes its snapshot.
    if (shownIsOpen()) {
        ShowMsg(msg::CheckOpen, MsgKind::Info);
        return;
    }
    TfrmStockBill::deleteBill();
    // After a delete, m_open is re-read and the buttons are set for the current state.
    readOpen();
    SetBillState(billState());
}

void TfrmCheckStock::approveCheck()
{
    if (!connection())
        return;
    if (!shownIsOpen()) {
        ShowMsg(KeyValue().isEmpty() ? noOpenCheck() : msg::CheckNotOpen, MsgKind::Info);
        return;
    }
    // Counts are stored before approval, so unsaved edits are included. A refused date question or
    // a failed save stops the approval.
    if (!saveCounts())
        return;
    const int mode = dialogs().approveMode ? dialogs().approveMode(this) : -1;
    if (mode < 0)
        return;
    BillEngine engine(*connection());
    const QString no = KeyValue();
    // The number is taken before loadBill, so the same bill is reloaded even if the approval
    // fails. Reloading always shows its state as stored in the database.
    const BillResult res = ApproveOpenCheck(engine, no, mode == 1);
    if (!res.ok())
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
    readOpen();
    loadBill(no);
    SetBillState(0);
}

void TfrmCheckStock::cancelCheck()
{
    if (!connection())
        return;
    // Acts on the open check found in the database, whichever bill is shown.
    readOpen();
    if (m_open.isEmpty()) {
        ShowMsg(noOpenCheck(), MsgKind::Info);
        return;
    }
    if (!ConfirmMsg(S("您真的要取消本次盘点吗？"), framework::msg::kCaptionHint))
        return;
    // Leaves editing first, dropping unsaved lines of the bill about to be removed.
    if (billState() != 0)
        TfrmStockBill::cancelEdit();
    BillEngine engine(*connection());
    const BillResult res = CancelCheck(engine, m_open);
    if (!res.ok())
        ShowMsg(res.message, res.status == BillResult::Status::Refused ? MsgKind::Info : MsgKind::Error);
    readOpen();
    // The cancelled bill no longer exists, so its key and lines are cleared before nextBill moves
    // to another bill.
    setKeyValue(QString());
    clearRows();
    nextBill();
    SetBillState(0);
}

void TfrmCheckStock::showUncounted()
{
    if (!connection())
        return;
    if (!shownIsOpen()) {
        ShowMsg(uncountedNeedsOpen(), MsgKind::Info);
        return;
    }
    if (billState() != 0) {
        ShowMsg(billformmsg::finishEditFirst(), MsgKind::Info);
        return;
    }
    framework::RowSet rows;
    try {
        // The store comes from the shown head and the bill from its key. This list is only offered
        // while the open check is shown and not being edited.
        rows.load(*connection(), UncountedGoodsSql(),
                  {{S("StoreId"), headValue(S("StoreId"))}, {S("BillNo"), KeyValue()}});
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    // Costs are masked before the list is shown, so the dialog never sees them without the cost
    // right.
    hideCost(rows);
    if (dialogs().showList)
        dialogs().showList(this, S("未盘点的货品列表"), rows);
}

void TfrmCheckStock::showDifferences()
{
    if (!connection())
        return;
    if (KeyValue().isEmpty()) {
        ShowMsg(billformmsg::noBillShown(), MsgKind::Info);
        return;
    }
    if (billState() != 0) {
        ShowMsg(billformmsg::finishEditFirst(), MsgKind::Info);
        return;
    }
    framework::RowSet rows;
    try {
        // Only lines with a non-zero difference are listed, in line order. The LEFT JOIN keeps a
        // line even when its goods row is missing, with empty goods fields.
        rows.load(*connection(),
                  S("SELECT g.Code, g.BarCode, g.Name, g.Model, g.Unit1, d.AccountQty, d.RealQty, d.Quantity, "
                    "d.CPrice, d.Amount FROM D_CheckDetail d LEFT JOIN B_Goods g ON g.GoodsId = d.GoodsId "
                    "WHERE d.BillNo = :BillNo AND d.Quantity <> 0 ORDER BY d.ItemNo"),
                  {{S("BillNo"), KeyValue()}});
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return;
    }
    hideCost(rows);
    if (dialogs().showList)
        dialogs().showList(this, S("有盈亏的货品列表"), rows);
}

void TfrmCheckStock::hideCost(framework::RowSet &rows) const
{
    // With the cost right nothing changes. Otherwise every CPrice and Amount becomes the marker,
    // which figure shows as it is instead of 0.
    if (costVisible())
        return;
    for (int r = 0; r < rows.rowCount(); ++r)
        for (const char *f : {"CPrice", "Amount"})
            if (rows.hasColumn(S(f)))
                rows.setValue(r, S(f), S("******"));
}

std::optional<std::pair<QString, QString>> TfrmCheckStock::chooseCollectorFile()
{
    // With no dialog function set, this reads as "no file chosen".
    return dialogs().collectorFile ? dialogs().collectorFile(this) : std::nullopt;
}

bool TfrmCheckStock::takeCollectorRecord(int goodsId, const Qty &quantity)
{
    // A goods counted in two places adds up.
    int row = -1;
    // The first line holding the goods gets the record. For example, a line counted at 5 that
    // receives a record of 3 becomes 8.
    for (int i = 0; i < lines().rowCount() && row < 0; ++i)
        if (lines().value(i, S("GoodsId")).toInt() == goodsId)
            row = i;
    Qty counted = quantity;
    if (row >= 0) {
        counted = counted + Qty::fromDb(lines().value(row, S("RealQty")));
    } else {
        row = grid()->lineForFill();
        if (!fillGoods(row, goodsId))
            return false;
    }
    // Set after fillGoods, so for a new line the record's quantity replaces whatever the fill put
    // into RealQty.
    setCell(row, S("RealQty"), counted.toDb());
    recompute(row, S("RealQty"));
    return true;
}

QString TfrmCheckStock::collectorImportedText(int imported) const
{
    return S("已导入 %1 条盘点记录。").arg(imported);
}

void TfrmCheckStock::goodsFilled(int row)
{
    if (!connection())
        return;
    bool found = false;
    Qty book;
    try {
        // The book quantity comes from the check's stock snapshot for the head's store. When the
        // goods is missing or the query fails, found stays false and book stays
        // default-constructed.
        book = SnapshotQty(*connection(), headValue(S("StoreId")).toInt(), lines().value(row, S("GoodsId")).toInt(),
                           &found);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    if (!found)
        ShowMsg(CheckGoodsNotInSnapshot, MsgKind::Info);
    // A new line starts with the book quantity counted: no difference.
    setCell(row, S("AccountQty"), book.toDb());
    setCell(row, S("RealQty"), book.toDb());
}

void TfrmCheckStock::lineComputed(int row)
{
    const Qty real = Qty::fromDb(lines().value(row, S("RealQty")));
    const Qty book = Qty::fromDb(lines().value(row, S("AccountQty")));
    // For example, 8 counted against 10 on the books at a cost of 2.5 gives Quantity -2 and Amount
    // -5.00, converted to cents.
    const Qty diff = real - book;
    setCell(row, S("Quantity"), diff.toDb());
    setCell(row, S("Amount"), (diff * Price::fromDb(lines().value(row, S("CPrice")))).toCents().toDb());
}

bool TfrmCheckStock::lookupCounted(int row, const QString &text)
{
    // Typed entry, or no connection, keeps the grid's usual lookup.
    if (!scanMode() || !connection())
        return m_typedLookup && m_typedLookup(row, text);
    std::optional<int> goods;
    try {
        goods = goodsOfTypedText(*connection(), text);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    if (!goods) // nothing or several: chosen as when typed
        return m_typedLookup && m_typedLookup(row, text);
    framework::GridModel *m = grid()->gridModel();
    const int code = grid()->fieldColumn(S("Code"));
    // A scan of goods already on another line adds one there and empties the scanned row. Focus
    // returns to that row's Code cell on the next event-loop turn, after the current edit has
    // finished. Three scans of one code therefore give a single line counted 3.
    for (int r = 0; r < lines().rowCount(); ++r) {
        if (r == row || lines().value(r, S("GoodsId")).toInt() != *goods)
            continue;
        // Counted before: one more on its line; this line waits for the next scan.
        m->setValue(r, S("RealQty"), (Qty::fromDb(lines().value(r, S("RealQty"))) + Qty::whole(1)).toDb());
        setCell(row, S("Code"), QVariant());
        QTimer::singleShot(0, grid(), [g = grid(), row, code] { g->setCurrentIndex(g->model()->index(row, code)); });
        return true;
    }
    // The first scan fills the row itself and counts it as one piece.
    if (!fillGoods(row, *goods))
        return false;
    m->setValue(row, S("RealQty"), Qty::whole(1).toDb());
    return true;
}

void TfrmCheckStock::sameGoodsCounted(int row)
{
    const int goods = lines().value(row, S("GoodsId")).toInt();
    if (goods <= 0)
        return;
    int earlier = -1;
    // Finds the first other line holding the same goods.
    for (int r = 0; r < lines().rowCount() && earlier < 0; ++r)
        if (r != row && lines().value(r, S("GoodsId")).toInt() == goods)
            earlier = r;
    if (earlier < 0)
        return;
    // Decided after the edit has ended, as lines are deleted.
    QTimer::singleShot(0, this, [this, row, earlier, goods] {
        // The dialog runs after the edit has ended and lines may have been deleted in between, so
        // both rows must still hold the goods. Otherwise the question is dropped.
        if (lines().value(row, S("GoodsId")).toInt() != goods || lines().value(earlier, S("GoodsId")).toInt() != goods)
            return;
        const int choice = dialogs().sameGoods ? dialogs().sameGoods(this) : 0;
        // A cancel keeps only the earlier line. "Add" puts the sum on the edited line (earlier 5,
        // edited 3 gives 8). "Overwrite" keeps the edited line's 3. In both of those cases the
        // earlier line is deleted last, after the edited row has been used.
        if (choice == 0) {
            grid()->deleteLine(row);
            return;
        }
        if (choice == 1) {
            const Qty sum = Qty::fromDb(lines().value(row, S("RealQty"))) + Qty::fromDb(lines().value(earlier, S("RealQty")));
            setCell(row, S("RealQty"), sum.toDb());
            recompute(row, S("RealQty"));
        }
        grid()->deleteLine(earlier);
    });
}

} // namespace zg::bills
