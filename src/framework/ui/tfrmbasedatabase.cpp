/*
 * Implements the master-data list form and a replaceable save-file chooser. InitView reads the
 * view's definition (SQL template, key field, table) with loadMasterView, loads the rows into the
 * RowSet that the DbGrid shows, then builds the print menu, the grid's columns and the default
 * sort mark. The record, search and requery actions return early until that definition has been
 * read (m_viewReady). The constructor connects the tool actions to virtual slots, so a derived
 * form's overrides run. Edit dialogs come from the factory, and their saved() signal calls
 * requery, which reloads and returns to the current key.
 */
#include "tfrmbasedatabase.h"

#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/tfrmaddeditbase.h"
#include "framework/ui/tfrmcondition.h"
#include "framework/windowsizes.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zg::framework {

namespace {

// A function-local static holds the chooser, built on first use and empty until setSaveFileChooser
// installs one.
SaveFileChooser &saveFileChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

} // namespace

SaveFileChooser setSaveFileChooser(SaveFileChooser chooser)
{
    // std::exchange stores the new chooser and hands back the old one, so a caller can put it back
    // afterwards.
    return std::exchange(saveFileChooser(), std::move(chooser));
}

QString chooseSaveFile(QWidget *parent, const QString &title, const QString &filter)
{
    // An empty std::function tests false, so without an installed chooser the standard save dialog
    // runs, with no start directory.
    if (saveFileChooser())
        return saveFileChooser()(parent, title, filter);
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

TfrmBaseDataBase::TfrmBaseDataBase(QWidget *parent) : TfrmCommonBase(parent)
{
    // Zero margins: the tool bar sits directly above the grid, which takes all remaining height
    // (stretch 1 below).
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tlbFunction"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(m_toolBar);

    m_printMenu = new QMenu(this);
    m_printMenu->setObjectName(QStringLiteral("ppmPrint"));

    // The order of the addTool calls is the order of the buttons; a third argument replaces the
    // action's own text on the button.
    addTool(QStringLiteral("tbNew"), QStringLiteral("acNew"));
    addTool(QStringLiteral("tbEdit"), QStringLiteral("acEdit"));
    addTool(QStringLiteral("tbDel"), QStringLiteral("acDel"), QStringLiteral("删除"));
    addTool(QStringLiteral("tbSearch"), QStringLiteral("acSearch"));
    QToolButton *print = addTool(QStringLiteral("tbPrint"), QStringLiteral("acPrint"));
    print->setMenu(m_printMenu);
    // InstantPopup: clicking the print button opens its menu instead of triggering acPrint.
    print->setPopupMode(QToolButton::InstantPopup);
    // Ctrl+P drops the same menu down under the button, for the keyboard.
    connect(action(QStringLiteral("acPrint")), &QAction::triggered, this, [this, print] {
        // The menu opens at the button's bottom-left corner, and only while the button is enabled.
        if (print->isEnabled())
            m_printMenu->popup(print->mapToGlobal(QPoint(0, print->height())));
    });
    addTool(QStringLiteral("tbExport"), QStringLiteral("acExport"));
    addTool(QStringLiteral("tbSetColumn"), QStringLiteral("acSetColumn"), QStringLiteral("设置列"));
    addTool(QStringLiteral("tbSaveOptions"), QStringLiteral("acSaveColumnSet"));
    auto *spare = new QToolButton(m_toolBar);
    spare->setObjectName(QStringLiteral("tbAA"));
    spare->setText(QStringLiteral("备用"));
    // addWidget returns the widget's action; hiding that hides the spare button, which
    // toolButton("tbAA") can still find.
    m_toolBar->addWidget(spare)->setVisible(false);
    m_toolBar->addSeparator();
    addTool(QStringLiteral("tbClose"), QStringLiteral("acClose"));

    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("gdBaseData"));
    m_grid->setRowSet(&m_rows);
    // The filter lets eventFilter below catch Enter in the grid.
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    // Member pointers of virtual functions: an override runs.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TfrmBaseDataBase::rowActivated);

    connect(action(QStringLiteral("acNew")), &QAction::triggered, this, &TfrmBaseDataBase::newRecord);
    connect(action(QStringLiteral("acEdit")), &QAction::triggered, this, &TfrmBaseDataBase::editRecord);
    connect(action(QStringLiteral("acDel")), &QAction::triggered, this, &TfrmBaseDataBase::deleteRecord);
    connect(action(QStringLiteral("acSearch")), &QAction::triggered, this, &TfrmBaseDataBase::search);
    connect(action(QStringLiteral("acExport")), &QAction::triggered, this, &TfrmBaseDataBase::exportList);
    // A lambda because ChooseColumns needs the grid as an argument.
    connect(action(QStringLiteral("acSetColumn")), &QAction::triggered, this, [this] { ChooseColumns(m_grid); });
    connect(action(QStringLiteral("acSaveColumnSet")), &QAction::triggered, this, &TfrmBaseDataBase::saveColumnSet);
}

void TfrmBaseDataBase::saveColumnSet()
{
    // The layout is stored under the view id, the same id BuildGridColumns reads in InitView.
    SaveGridLayout(m_grid, ViewId());
}

void TfrmBaseDataBase::rowActivated(const QModelIndex &)
{
    // The index is ignored; viewRecord works from the grid's current row.
    viewRecord();
}

QSize TfrmBaseDataBase::preferredWindowSize(const QRect &available)
{
    return listWindowSize(available);
}

void TfrmBaseDataBase::blockListActions()
{
    // Without its view the list cannot act: the buttons say so instead of
    // doing nothing.
    for (const char *name : {"acNew", "acEdit", "acDel", "acSearch", "acExport", "acSetColumn", "acSaveColumnSet"})
        setActionState(QLatin1String(name), false, msg::kListNotLoaded);
}

TfrmBaseDataBase::~TfrmBaseDataBase()
{
    // The grid's model refers to the set; let it go first.
    m_grid->setRowSet(nullptr);
}

QToolButton *TfrmBaseDataBase::addTool(const QString &name, const QString &actionName, const QString &text)
{
    auto *b = new QToolButton(m_toolBar);
    b->setObjectName(name);
    b->setDefaultAction(action(actionName));
    // With no text given, the button keeps the text of its default action.
    if (!text.isEmpty())
        b->setText(text);
    m_toolBar->addWidget(b);
    return b;
}

QToolButton *TfrmBaseDataBase::toolButton(const QString &name) const
{
    // findChild searches by object name; null when no such button exists.
    return m_toolBar->findChild<QToolButton *>(name);
}

void TfrmBaseDataBase::setCondition(const QString &condition, const QVariantMap &params)
{
    // Only stored: the new condition takes effect at the next load (InitView, requery).
    m_condition = condition;
    m_params = params;
}

void TfrmBaseDataBase::InitView()
{
    TfrmCommonBase::InitView();
    // Without rights or a connection the view is never read, m_viewReady stays false and the list
    // actions do nothing.
    if (RightsRefused() || !connection())
        return;
    QString message;
    // On failure the loader returns nothing and fills `message`, which is then shown.
    const auto view = loadMasterView(*connection(), ViewId(), &message);
    if (!view) {
        blockListActions();
        ShowMsgCaption(message, MsgKind::Warning, framework::msg::kCaptionError);
        return;
    }
    // prepareViewSql runs once here; every later load, and every edit dialog, uses the rewritten
    // template.
    m_sqlTemplate = prepareViewSql(view->sqlTemplate);
    m_keyField = view->keyField;
    m_table = view->table;
    // Set before load, so the actions stay available even when this first load fails and leaves
    // the list empty.
    m_viewReady = true;
    load();
    BuildPrintMenu(m_printMenu);
    BuildGridColumns(m_grid, ViewId());
    // The same order on every backend, shown as the grid's sort mark.
    const QString order = defaultListOrder(m_sqlTemplate, m_rows);
    // A default order is set only when BuildGridColumns left the grid with no sort mark.
    if (!order.isEmpty() && m_grid->sortMarks().isEmpty())
        m_grid->setSortMarks({DbGrid::SortMark{order, false}});
    // Ready for the keyboard: the first row current, the focus in the grid.
    if (m_rows.rowCount() > 0)
        gotoKey(m_rows.value(0, m_keyField.section(QLatin1Char('.'), -1)), false);
    m_grid->setFocus();
}

bool TfrmBaseDataBase::load()
{
    try {
        loadMasterList(*connection(), m_rows, m_sqlTemplate, m_condition, m_params, firstScreenCondition());
    } catch (const db::DbError &) {
        // On a database error the rows are emptied and the grid refreshed, so no stale rows
        // remain; a fixed message replaces the database's text.
        m_rows.clear();
        m_grid->refresh();
        ShowMsgCaption(masterlistmsg::badViewSql(), MsgKind::Warning, framework::msg::kCaptionError);
        return false;
    }
    m_grid->refresh();
    return true;
}

QVariant TfrmBaseDataBase::currentKey() const
{
    const int row = m_grid->currentIndex().row();
    // An invalid QVariant when there is no current index (row -1), the row is past the set, or no
    // key field is known.
    if (row < 0 || row >= m_rows.rowCount() || m_keyField.isEmpty())
        return {};
    return m_rows.value(row, m_keyField.section(QLatin1Char('.'), -1));
}

void TfrmBaseDataBase::gotoKey(const QVariant &key, bool lastWhenGone)
{
    const int n = m_rows.rowCount();
    if (n == 0)
        return;
    int found = -1;
    if (key.isValid()) {
        const QString field = m_keyField.section(QLatin1Char('.'), -1);
        for (int r = 0; r < n; ++r) {
            // Compared as strings, so an integer 5 and the text "5" match; the first matching row
            // wins.
            if (m_rows.value(r, field).toString() == key.toString()) {
                found = r;
                break;
            }
        }
    }
    // After a delete the record is gone: with 10 rows and no match, row 9 becomes current.
    if (found < 0 && lastWhenGone)
        found = n - 1;
    if (found < 0)
        return;
    // Keeps the current column unless there is none or it is hidden; then the first visible column
    // is used.
    int column = m_grid->currentIndex().column();
    if (column < 0 || m_grid->isColumnHidden(column)) {
        column = 0;
        while (column < m_grid->model()->columnCount() && m_grid->isColumnHidden(column))
            ++column;
    }
    m_grid->setCurrentIndex(m_grid->model()->index(found, column));
}

void TfrmBaseDataBase::requery()
{
    if (!m_viewReady)
        return;
    // Read before load, which replaces the rows and the grid's current index.
    const QVariant key = currentKey();
    if (load())
        gotoKey(key, false);
}

void TfrmBaseDataBase::newRecord()
{
    if (!m_dialogFactory || !m_viewReady)
        return;
    // The unique_ptr deletes the dialog when this method returns, after ShowAddDialog's modal run.
    std::unique_ptr<TfrmAddEditBase> dlg(m_dialogFactory(this));
    // A dialog without its own module code takes the list's.
    if (dlg->ModuleCode().isEmpty())
        dlg->setModuleCode(ModuleCode());
    // Each save in the dialog reloads the list; the dialog stays open for further records.
    connect(dlg.get(), &TfrmAddEditBase::saved, this, &TfrmBaseDataBase::requery);
    ShowAddDialog(dlg.get(), connection(), m_sqlTemplate, m_keyField);
}

void TfrmBaseDataBase::editRecord()
{
    openEditDialog(1);
}

void TfrmBaseDataBase::viewRecord()
{
    openEditDialog(2);
}

void TfrmBaseDataBase::openEditDialog(int mode)
{
    const QVariant key = currentKey();
    if (!m_dialogFactory || !m_viewReady)
        return;
    if (m_rows.rowCount() == 0 || !key.isValid()) {
        ShowMsg(masterlistmsg::noCurrentRecord(), MsgKind::Info);
        return;
    }
    std::unique_ptr<TfrmAddEditBase> dlg(m_dialogFactory(this));
    if (dlg->ModuleCode().isEmpty())
        dlg->setModuleCode(ModuleCode());
    // The list's condition and parameters go to the dialog with the template, so it opens over the
    // same rows.
    dlg->setListSql(m_sqlTemplate, m_condition, m_params);
    dlg->setKeyField(m_keyField);
    dlg->setKeyValue(key);
    dlg->setEditMode(mode);
    dlg->SetConnection(connection());
    connect(dlg.get(), &TfrmAddEditBase::saved, this, &TfrmBaseDataBase::requery);
    dlg->exec();
    // Returns to the record the dialog was opened on, without falling back to the last row when it
    // is gone.
    gotoKey(key, false);
}

void TfrmBaseDataBase::deleteRecord()
{
    const QVariant key = currentKey();
    if (!m_viewReady)
        return;
    if (!key.isValid()) {
        ShowMsg(masterlistmsg::noCurrentRecord(), MsgKind::Info);
        return;
    }
    // Answering no leaves the list unchanged.
    if (!ConfirmMsg(masterlistmsg::confirmDelete(), framework::msg::kCaptionHint))
        return;
    try {
        // Logged before the delete is tried, as every workstation does.
        WriteLog(QStringLiteral("删除") + ModuleName());
        // A record still in use only gets the information message; the list is then reloaded
        // either way.
        if (deleteMasterRecord(*connection(), m_table, m_keyField, key) == DeleteOutcome::InUse)
            ShowMsg(masterlistmsg::recordInUse(), MsgKind::Info);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    if (m_rows.rowCount() > 0 && load())
        gotoKey(key, true);
}

void TfrmBaseDataBase::search()
{
    if (!m_viewReady)
        return;
    BuiltCondition built;
    // m_conditionRows keeps the dialog's entries between searches; false means the operator
    // cancelled.
    if (!RunConditionDialog(this, *connection(), ModuleCode(), m_conditionRows, &built))
        return;
    // A blank condition means every row, "1=1".
    const QString condition = built.sql.trimmed().isEmpty() ? QStringLiteral("1=1") : built.sql;
    // The same condition and parameters skip the query.
    if (condition == m_condition && built.params == m_params)
        return;
    m_condition = condition;
    m_params = built.params;
    // Unlike requery, the current row is not restored here.
    load();
}

void TfrmBaseDataBase::exportList()
{
    // With no rows the operator is told, and no file is asked for.
    if (m_rows.rowCount() == 0) {
        ShowMsg(masterlistmsg::nothingToExport(), MsgKind::Info);
        return;
    }
    QString file = chooseSaveFile(this, QStringLiteral("导出"), QStringLiteral("Excel Files(*.xlsx)"));
    if (file.isEmpty())
        return;
    // The extension is checked case-insensitively: "list" becomes "list.xlsx", "List.XLSX" is
    // kept.
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    QString error;
    // exportToXls fills `error` when it fails, and that text is shown.
    if (!m_grid->exportToXls(file, &error))
        ShowMsg(error, MsgKind::Error);
}

bool TfrmBaseDataBase::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_grid && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Only Enter without modifiers opens the row; other combinations go on to the base's
        // filter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && static_cast<QKeyEvent *>(e)->modifiers() == Qt::NoModifier) {
            viewRecord();
            return true;
        }
    }
    return TfrmCommonBase::eventFilter(o, e);
}

void TfrmBaseDataBase::PrintMenuClick(QAction *item)
{
    // The item named "New" prints even with no rows; every other item needs at least one row.
    if (item->objectName() != QLatin1String("New") && m_rows.rowCount() == 0) {
        ShowMsg(QStringLiteral("没有可打印的数据！ "), MsgKind::Info);
        return;
    }
    PrintTemplate(item);
}

ReportSources TfrmBaseDataBase::reportSources()
{
    ReportSources s;
    QList<QVariantList> rows;
    // Every row and column of the row set is copied, in the set's order, and given to the report's
    // master source with the set's column names.
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < m_rows.columnCount(); ++c)
            row << m_rows.value(r, c);
        rows << row;
    }
    s.master.setData(m_rows.columns(), rows);
    return s;
}

} // namespace zg::framework
