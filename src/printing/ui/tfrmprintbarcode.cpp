/*
 * Builds the label-printing sheet: a tool bar whose print button opens a template menu, above an
 * entry grid bound to the row set m_entry. InitView loads the view's SQL with the always-false
 * condition 1=2, so m_entry gets the view's columns but no rows. It then builds the grid columns
 * from the dictionary and pads the grid with filler lines. A typed code goes to lookupGoods, which
 * either fills the line through fillGoods or opens the goods selector. Printing goes through the
 * base class: PrintMenuClick checks that printRows, derived from m_entry, is not empty before
 * passing the menu item to PrintTemplate.
 */
#include "printing/ui/tfrmprintbarcode.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "framework/masterlist.h"
#include "framework/windowsizes.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "masterdata/ui/tfrmselectgoods_new.h"
#include "printing/labels.h"
#include "printing/printmessages.h"
#include "printing/standardtemplate.h"

#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zg::printing {

namespace {
QString S(const char *s) { return QString::fromUtf8(s); }
// The number of filler lines the grid is padded with in InitView, so a new sheet has this many
// empty lines to type into.
constexpr int kSheetLines = 100;
} // namespace

TfrmPrintBarCode::TfrmPrintBarCode(QWidget *parent) : framework::TfrmCommonBase(parent)
{
    // Object name, module code and view id all come from labelModule(), so rights, the dictionary
    // field list and the saved grid layout share one key.
    setObjectName(labelModule());
    setModuleCode(labelModule());
    setViewId(labelModule());
    setWindowTitle(S("条码标签打印"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(S("tlbFunction"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(m_toolBar);
    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(S("ppmPrint"));
    // Makes a tool button that runs the base class's named action; the action's own caption is
    // kept unless text is given, as for 设置列.
    auto tool = [&](const char *name, const char *actionName, const char *text = nullptr) {
        auto *b = new QToolButton(m_toolBar);
        b->setObjectName(QLatin1String(name));
        b->setDefaultAction(action(QLatin1String(actionName)));
        if (text)
            b->setText(S(text));
        m_toolBar->addWidget(b);
        return b;
    };
    QToolButton *print = tool("tbPrint", "acPrint");
    print->setMenu(m_printMenu);
    // With InstantPopup a click on the button only opens the menu; acPrint itself is reached
    // through its shortcut, handled below.
    print->setPopupMode(QToolButton::InstantPopup);
    tool("tbDelLine", "acDelLine");
    tool("tbSetColumn", "acSetColumn", "设置列");
    tool("tbSaveOptions", "acSaveColumnSet");
    m_toolBar->addSeparator();
    tool("tbClose", "acClose");

    m_grid = new framework::EntryGrid(this);
    m_grid->setObjectName(S("gdDetail"));
    m_grid->setRowSet(&m_entry);
    layout->addWidget(m_grid, 1);

    // Ctrl+P drops the print menu down under its button; the button itself
    // only drops it down.
    connect(action(S("acPrint")), &QAction::triggered, this, [this, print] {
        // mapToGlobal of (0, height) is the button's bottom-left corner in screen coordinates, so
        // the menu drops down just under the button.
        m_printMenu->popup(print->mapToGlobal(QPoint(0, print->height())));
    });
    // Re-read each time: templates added in the manager show at once.
    connect(m_printMenu, &QMenu::aboutToShow, this, &TfrmPrintBarCode::rebuildPrintMenu);
    connect(action(S("acDelLine")), &QAction::triggered, this, &TfrmPrintBarCode::deleteLine);
    connect(action(S("acSetColumn")), &QAction::triggered, this, [this] { ChooseColumns(m_grid); });
    connect(action(S("acSaveColumnSet")), &QAction::triggered, this, [this] { SaveGridLayout(m_grid, ViewId()); });
}

// m_entry is a member and is destroyed right after this body, while the grid, a child widget, is
// only deleted later by the QWidget base; detaching here keeps the grid from holding a pointer to
// a dead row set.
TfrmPrintBarCode::~TfrmPrintBarCode() { m_grid->setRowSet(nullptr); }

QSize TfrmPrintBarCode::preferredWindowSize(const QRect &available)
{
    return framework::listWindowSize(available);
}

QToolButton *TfrmPrintBarCode::toolButton(const QString &name) const
{
    return m_toolBar->findChild<QToolButton *>(name);
}

void TfrmPrintBarCode::InitView()
{
    framework::TfrmCommonBase::InitView();
    // Without rights or a connection the grid is left with no columns and no lines.
    if (RightsRefused() || !connection())
        return;
    framework::FieldList fields;
    try {
        QString message;
        const auto view = framework::loadMasterView(*connection(), ViewId(), &message);
        if (!view) {
            ShowMsg(message, MsgKind::Warning);
            return;
        }
        // On failure loadMasterView returns an empty result and puts the reason in message, which
        // is shown as a warning.
        m_entry.load(*connection(), framework::substituteCondition(view->sqlTemplate, S("1=2")));
        fields = framework::Dictionary(*connection()).LoadFieldList(ViewId());
    } catch (const db::DbError &) {
        ShowMsg(S("数据字典中的SQL语句有语法错误！ "), MsgKind::Error);
        return;
    }
    // The number of labels is a whole number the view computes.
    for (framework::FieldDef &f : fields)
        if (f.fieldName.compare(S("Num"), Qt::CaseInsensitive) == 0) {
            // Num is forced to a whole number with no decimals, whatever type and scale the
            // dictionary gives it.
            f.kind = framework::FieldKind::Int;
            f.scale = 0;
        }
    m_grid->setRowSet(&m_entry);
    m_grid->BuildGridColumns(fields);
    m_grid->setLineKeyField(S("GoodsId")); // a typed code not yet resolved leaves a line empty
    m_grid->setAllowNegative(S("Num"), false);
    m_grid->setLookup(S("Code"), [this](int row, const QString &text) { return lookupGoods(row, text); });
    m_grid->setGoodsFill([this](int row, int goodsId) { return fillGoods(row, goodsId); });
    m_grid->setFillerLines(kSheetLines);
    m_grid->padLines();
    rebuildPrintMenu();
    const int code = m_grid->fieldColumn(S("Code"));
    // fieldColumn is negative when the view has no Code column, so qMax falls back to column 0 and
    // the cursor always starts on the first line.
    m_grid->setCurrentIndex(m_grid->model()->index(0, qMax(0, code)));
    m_grid->setFocus();
}

// Returns true only when the line was filled, either directly or through the selector. A DbError
// shows its text and returns false, leaving the line as typed.
bool TfrmPrintBarCode::lookupGoods(int row, const QString &text)
{
    if (!connection())
        return false;
    std::optional<int> goodsId;
    try {
        goodsId = labelGoodsOfText(*connection(), text);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    if (!goodsId)
        return openGoodsSelector(row, text.trimmed());
    if (!fillGoods(row, *goodsId))
        return false;
    // On to the number of labels.
    const int num = m_grid->fieldColumn(S("Num"));
    if (num >= 0)
        QTimer::singleShot(0, m_grid, [g = m_grid, row, num] { g->setCurrentIndex(g->model()->index(row, num)); });
    return true;
}

// Runs the goods selector modally. Each goodsChosen hands the goods to the grid's fillChosen, with
// the "more" flag, and counts it. The result is true when at least one goods was taken.
bool TfrmPrintBarCode::openGoodsSelector(int row, const QString &text)
{
    masterdata::TfrmSelectGoods_New selector(this);
    selector.setSearchText(text);
    selector.setShowStock(false);
    selector.SetConnection(connection());
    int taken = 0;
    // The cursor goes onto this line's Code cell before the selector opens, because the chosen
    // goods are passed to fillChosen without a row number.
    m_grid->setCurrentIndex(m_grid->model()->index(row, qMax(0, m_grid->fieldColumn(S("Code")))));
    // taken is captured by reference; this is sound because exec() blocks and the selector, with
    // its connection, is destroyed at the end of this function.
    connect(&selector, &masterdata::TfrmSelectGoods_New::goodsChosen, this, [this, &taken](int goodsId, bool more) {
        m_grid->fillChosen(goodsId, more);
        ++taken;
    });
    selector.exec();
    activateWindow();
    return taken > 0;
}

// Returns false, changing nothing, on no connection, a negative row or a DbError. When the goods
// query yields no row, the line is cleared and false is returned.
bool TfrmPrintBarCode::fillGoods(int row, int goodsId)
{
    if (!connection() || row < 0)
        return false;
    framework::RowSet goods;
    try {
        goods = labelGoods(*connection(), goodsId);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return false;
    }
    if (goods.rowCount() == 0) {
        clearLine(row);
        return false;
    }
    framework::GridModel *m = m_grid->gridModel();
    // The guard lives until return and so covers every setValue below, including Num.
    framework::GridModel::HookGuard quiet(*m);
    // Only the first goods row is used, and only the columns the sheet also has; a goods column
    // unknown to the sheet is skipped.
    for (const QString &column : goods.columns())
        if (m_entry.hasColumn(column))
            m->setValue(row, column, goods.value(0, column));
    if (m_entry.hasColumn(S("GLevel")))
        m->setValue(row, S("GLevel"), QString());
    m->setValue(row, S("Num"), 1);
    return true;
}

// Text columns get an empty string and id or price columns a null value. Num becomes 0, so the
// line adds no labels to printRows.
void TfrmPrintBarCode::clearLine(int row)
{
    framework::GridModel *m = m_grid->gridModel();
    framework::GridModel::HookGuard quiet(*m);
    for (const char *text : {"Code", "Name", "Unit1", "Model", "GLevel", "PArea"})
        if (m_entry.hasColumn(S(text)))
            m->setValue(row, S(text), QString());
    for (const char *value : {"GoodsId", "SPrice1", "SPPrice", "LowPrice"})
        if (m_entry.hasColumn(S(value)))
            m->setValue(row, S(value), QVariant());
    m->setValue(row, S("Num"), 0);
}

void TfrmPrintBarCode::deleteLine()
{
    const int row = m_grid->currentIndex().row();
    // Rows at or past m_entry's row count, such as untouched filler lines, delete nothing.
    if (row >= 0 && row < m_entry.rowCount())
        m_grid->deleteLine(row);
}

void TfrmPrintBarCode::rebuildPrintMenu()
{
    // When BuildPrintMenu leaves two or fewer entries, the built-in standard label action is added
    // in front of them.
    BuildPrintMenu(m_printMenu);
    if (m_printMenu->actions().size() > 2) // stored templates
        return;
    auto *std = new QAction(msg::standardName(), m_printMenu);
    std->setObjectName(S("Std"));
    connect(std, &QAction::triggered, this, [this, std] { PrintMenuClick(std); });
    // value(0) yields nullptr on an empty menu, and insertAction with nullptr appends, so the
    // action goes first or alone.
    m_printMenu->insertAction(m_printMenu->actions().value(0), std);
}

framework::RowSet TfrmPrintBarCode::printRows() const { return labelPrintRows(m_entry); }

framework::ReportSources TfrmPrintBarCode::reportSources()
{
    framework::ReportSources s;
    // Only the master source is set; the label rows are the report's sole data.
    s.master = printRows();
    return s;
}

QByteArray TfrmPrintBarCode::standardTemplate() { return standardLabelTemplate().toBytes(); }

void TfrmPrintBarCode::PrintMenuClick(QAction *item)
{
    // The "New" item, for designing a template, works on an empty sheet; every other item needs at
    // least one label row, so a sheet of empty or 0-label lines stops here.
    if (item->objectName() != QLatin1String("New") && printRows().rowCount() == 0) {
        ShowMsg(msg::nothingToPrint(), MsgKind::Info);
        return;
    }
    PrintTemplate(item);
}

} // namespace zg::printing
