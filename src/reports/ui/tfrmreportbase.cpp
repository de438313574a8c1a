/*
 * One form serves every catalogue report. InitView looks the report up by module code, keeps a
 * condition handed in by setReportCondition or makes the default one, hides cost figures from
 * operators without the CPrice right, and schedules the footer totals after the first screen.
 * search and applyCondition replace the condition, requery and recompute the totals, while
 * editRecord and viewRecord drill into a detail report or open the row's bill. The chart, printing
 * and export paths first load every row, then leave out or mask the cost columns. m_condition is
 * the state these all read, so a drill-down detail must receive its condition before InitView.
 */
#include "tfrmreportbase.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "framework/rowset.h"
#include "framework/ui/billopener.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcondition.h"
#include "framework/xlsxexport.h"
#include "reports/reportprint.h"
#include "reports/ui/tfrmreportchart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace zg::reports {

namespace {

QDate today()
{
    // Uses the application's work date when it is valid, otherwise the system date.
    const QDate d = appContext().WorkDate;
    return d.isValid() ? d : QDate::currentDate();
}

/// Display pictures of the report columns by their name: the report views
/// compute their figures, so the schema gives them no kind.
QString formatOf(const QString &field)
{
    static const QStringList quantities = {QStringLiteral("Quantity"), QStringLiteral("PackQty"),
                                           QStringLiteral("InQty"),    QStringLiteral("OutQty"),
                                           QStringLiteral("StockQty_S"), QStringLiteral("StockQty_E"),
                                           QStringLiteral("Balance"),  QStringLiteral("DownQty"),
                                           QStringLiteral("TopQty"),   QStringLiteral("LackQty"),
                                           QStringLiteral("OverQty")};
    // Quantities show up to four decimals with grouping, e.g. 1234.5 as "1,234.5"; the name match
    // ignores case.
    if (quantities.contains(field, Qt::CaseInsensitive))
        return QStringLiteral("#,##0.####");
    // Any name ending in Price gets two to six decimals; this is checked before the money rule, so
    // a price name containing "Amt" still counts as a price.
    if (field.compare(QLatin1String("CPrice"), Qt::CaseInsensitive) == 0 || field.endsWith(QLatin1String("Price"), Qt::CaseInsensitive))
        return QStringLiteral("0.00####");
    // Names containing Amount or Amt, and Profit, show money with two places.
    if (field.contains(QLatin1String("Amount"), Qt::CaseInsensitive) || field.contains(QLatin1String("Amt"), Qt::CaseInsensitive)
        || field.compare(QLatin1String("Profit"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("#,##0.00");
    return {};
}

} // namespace

TfrmReportBase::TfrmReportBase(QWidget *parent) : TfrmBaseDataBase(parent)
{
    setObjectName(QStringLiteral("frmReportBase"));
    setWindowTitle(QStringLiteral("报表"));
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlCondition"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(new QLabel(reportmsg::conditionLabel(), bar));
    m_conditionText = new QLabel(QStringLiteral("全部"), bar);
    m_conditionText->setObjectName(QStringLiteral("lblCondition"));
    m_conditionText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_conditionText, 1);
    // The condition bar is inserted at index 1 of the base form's layout, which is taken to be a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, bar);

    // A report shows; it neither makes nor changes records.
    hideTool(QStringLiteral("tbNew"));
    hideTool(QStringLiteral("tbEdit"));
    hideTool(QStringLiteral("tbDel"));
    grid()->setObjectName(QStringLiteral("gdResult"));

    // "图表" after "导出"; shown for the reports that declare a chart.
    auto *chart = new QAction(QStringLiteral("图表"), this);
    chart->setObjectName(QStringLiteral("acChart"));
    chart->setToolTip(QStringLiteral("图表(Alt+T)"));
    chart->setShortcut(QKeySequence(Qt::ALT | Qt::Key_T));
    // Alt+T works only while the focus is in this form or one of its children.
    chart->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(chart);
    connect(chart, &QAction::triggered, this, &TfrmReportBase::openChart);
    auto *b = new QToolButton(toolBar());
    b->setObjectName(QStringLiteral("tbChart"));
    b->setDefaultAction(chart);
    QAction *before = nullptr;
    const QList<QAction *> acts = toolBar()->actions();
    // Looks for the action after the tbExport button so that the chart button goes right after it;
    // without such an action the button is appended.
    for (int i = 0; i + 1 < acts.size(); ++i)
        if (toolBar()->widgetForAction(acts[i]) == toolButton(QStringLiteral("tbExport")))
            before = acts[i + 1];
    m_chartTool = before ? toolBar()->insertWidget(before, b) : toolBar()->addWidget(b);
    // Stays hidden until InitView knows whether the report declares a chart.
    m_chartTool->setVisible(false);
    // The built-in standard style heads the print menu, also after the
    // menu was built anew (a template designed).
    connect(printMenu(), &QMenu::aboutToShow, this, [this] { addStandardPrintItem(printMenu()); });
}

TfrmReportBase::~TfrmReportBase() = default;

void TfrmReportBase::hideTool(const QString &name)
{
    QToolButton *b = toolButton(name);
    for (QAction *a : toolBar()->actions())
        if (toolBar()->widgetForAction(a) == b)
            a->setVisible(false);
}

void TfrmReportBase::setReportCondition(const ReportCondition &condition)
{
    m_condition = condition;
    // The flag makes InitView keep this condition instead of the default one, so the call has to
    // come before InitView.
    m_conditionGiven = true;
}

void TfrmReportBase::ApplyRights()
{
    TfrmBaseDataBase::ApplyRights();
    // acNew, acEdit, acDel and acMakeRed stay disabled after the base rights apply, whatever
    // rights the operator has.
    for (const char *name : {"acNew", "acEdit", "acDel", "acMakeRed"})
        setActionState(QLatin1String(name), false, QString());
}

void TfrmReportBase::InitView()
{
    m_def = reportDef(ModuleCode());
    // The view id defaults to the module code.
    if (ViewId().isEmpty())
        setViewId(ModuleCode());
    if (m_def && !m_conditionGiven)
        m_condition = defaultReportCondition(*m_def, today());
    // Every slot of the view (one per kind of bill in a line block) gets
    // the condition.
    setCondition(m_condition.sql, m_condition.params);
    // Cost figures are hidden only when the report lists cost fields, a connection exists and the
    // operator lacks the CPrice right.
    m_costHidden = m_def && !m_def->costFields.isEmpty() && connection() && !HasModuleRight(QStringLiteral("CPrice"));
    if (m_def && m_def->pivotByStore && connection()) {
        try {
            // The pivot view is rewritten before the base InitView loads it, so current stores
            // appear as columns; a database error is shown and loading goes on.
            writeGoodsStockPivot(*connection(), ViewId());
        } catch (const db::DbError &e) {
            ShowMsg(e.text(), MsgKind::Error);
        }
    }
    TfrmBaseDataBase::InitView();
    // Stops when rights are refused or the view has no SQL, and the chart tool then stays hidden.
    if (RightsRefused() || SqlTemplate().isEmpty())
        return;
    m_chartTool->setVisible(m_def && m_def->chart);
    addStandardPrintItem(printMenu());
    if (QAction *a = findChild<QAction *>(QStringLiteral("acChart")))
        a->setEnabled(m_def && m_def->chart);
    // An empty caption shows "全部".
    m_conditionText->setText(m_condition.caption.trimmed().isEmpty() ? QStringLiteral("全部") : m_condition.caption);
    applyFormats();
    // The totals run over every row of the condition: the first screen of
    // rows shows first, the footer right after it.
    m_totalsPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_totalsPending)
            RefreshTotals();
    });
}

QString TfrmReportBase::prepareViewSql(const QString &sql) const
{
    // Without a connection, blocks are expanded in the SQLite form.
    return expandedOrAsWritten(sql, connection() ? connection()->driver() : db::Driver::Sqlite);
}

QString TfrmReportBase::firstScreenCondition() const
{
    return m_def ? reports::firstScreenCondition(*m_def, m_condition) : QString();
}

void TfrmReportBase::applyFormats()
{
    framework::GridModel *m = grid()->gridModel();
    for (const framework::FieldDef &f : grid()->currentFieldList()) {
        const QString fmt = formatOf(f.fieldName);
        // Only fields of unknown kind get the name-based format, so a typed field keeps its own.
        if (!fmt.isEmpty() && f.kind == framework::FieldKind::Unknown)
            m->setDisplayFormat(f.fieldName, fmt);
    }
    if (m_costHidden)
        for (const QString &f : m_def->costFields)
            m->setDisplayFormat(f, reportmsg::hiddenFigure());
    grid()->viewport()->update();
}

void TfrmReportBase::RefreshTotals()
{
    // Clearing the flag first stops the deferred call from InitView from running the totals a
    // second time.
    m_totalsPending = false;
    framework::DbGrid *g = grid();
    g->clearFooter();
    // Without a footer label the footer stays cleared.
    if (!m_def || m_def->footerLabel.isEmpty())
        return;
    g->setFooterLabel(m_def->footerLabel);
    try {
        // The totals wrap the same SQL and parameters the condition gives the grid, so the footer
        // covers every row of the condition, not just the loaded screen.
        const QVariantMap totals = reportTotals(*connection(), reportSql(SqlTemplate(), m_condition, connection()->driver()), m_condition.params,
                                                m_def->footerSums);
        for (const QString &f : m_def->footerSums) {
            const bool hidden = m_costHidden && m_def->costFields.contains(f, Qt::CaseInsensitive);
            // A withheld cost total shows the hidden-figure text instead of the number.
            g->setFooterValue(f, hidden ? QVariant(reportmsg::hiddenFigure()) : totals.value(f));
        }
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
}

void TfrmReportBase::applyCondition(const ReportCondition &c)
{
    m_condition = c;
    // setCondition must come before requery so that the rows read the new condition; the caption
    // and totals follow the rows.
    setCondition(m_condition.sql, m_condition.params);
    requery();
    m_conditionText->setText(c.caption.trimmed().isEmpty() ? QStringLiteral("全部") : c.caption);
    RefreshTotals();
}

void TfrmReportBase::search()
{
    if (SqlTemplate().isEmpty() || !connection() || !m_def)
        return;
    // The dialog edits a copy of the rows, so a cancelled or refused dialog leaves the current
    // condition as it was.
    framework::ConditionRows rows = m_condition.rows;
    framework::BuiltCondition built;
    if (!framework::RunConditionDialog(this, *connection(), ModuleCode(), rows, &built))
        return;
    const ConditionResult r = reportConditionFromRows(*m_def, rows);
    if (!r.ok()) {
        ShowMsg(r.message, MsgKind::Info);
        return;
    }
    // An unchanged SQL and parameter set skips the requery; only the dialog rows are kept for the
    // next time the dialog opens.
    if (r.condition.sql == m_condition.sql && r.condition.params == m_condition.params) {
        m_condition.rows = rows;
        return;
    }
    applyCondition(r.condition);
}

// Reports make and delete no records, so these do nothing.
void TfrmReportBase::newRecord() {}
void TfrmReportBase::deleteRecord() {}

void TfrmReportBase::editRecord()
{
    drillDown();
}

void TfrmReportBase::viewRecord()
{
    drillDown();
}

void TfrmReportBase::drillDown()
{
    if (!m_def || SqlTemplate().isEmpty())
        return;
    const int row = grid()->currentIndex().row();
    // A row index outside the loaded rows, e.g. -1 when there is no current row, does nothing.
    if (row < 0 || row >= rows().rowCount())
        return;
    // A declared drill takes precedence over opening bills.
    if (m_def->drill)
        openDetailOfRow(row);
    else if (!m_def->billTypes.isEmpty())
        openBillOfRow(row);
}

void TfrmReportBase::openDetailOfRow(int row)
{
    const ReportDrill &d = *m_def->drill;
    const QVariant key = rows().value(row, d.keyField);
    // A row without a key opens nothing when the drill skips nulls; otherwise the detail shows the
    // lines whose key IS NULL.
    if (key.isNull() && d.skipsNull)
        return;
    const QString name = rows().value(row, d.nameField).toString();
    // The detail form is owned here and destroyed when this method returns.
    std::unique_ptr<framework::TfrmCommonBase> form(framework::Modules::create(d.target, connection(), this));
    auto *detail = qobject_cast<TfrmReportBase *>(form.get());
    // A target that is not a report form is dropped without a message.
    if (!detail)
        return;
    const QVariant key2 = d.keyField2.isEmpty() ? QVariant() : rows().value(row, d.keyField2);
    detail->setReportCondition(drillCondition(d, m_condition, key, name, key2));
    detail->exec();
}

void TfrmReportBase::openBillOfRow(int row)
{
    const QString billNo = rows().value(row, QStringLiteral("BillNo")).toString().trimmed();
    if (billNo.isEmpty())
        return;
    const QString type = rows().value(row, QStringLiteral("BillType")).toString().trimmed();
    const QString form = billFormOfType(type);
    // Both a form for the type and the report's listing of that type are required.
    if (form.isEmpty() || !m_def->billTypes.contains(type)) {
        ShowMsg(reportmsg::unknownBillType(), MsgKind::Info);
        return;
    }
    if (!framework::openBill(form, billNo, connection(), this))
        ShowMsg(reportmsg::formNotAvailable(type, billNo), MsgKind::Info);
}

std::unique_ptr<TfrmReportChart> TfrmReportBase::makeChart()
{
    if (!m_def || !m_def->chart || SqlTemplate().isEmpty())
        return nullptr;
    try {
        // The chart shows every row of the condition, not the first screen.
        grid()->gridModel()->completeLoad();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return nullptr;
    }
    QHash<QString, QString> captions;
    for (const framework::FieldDef &f : grid()->currentFieldList())
        captions.insert(f.fieldName, f.cFieldName);
    // Cost series are left out for an operator who may not see them.
    const QStringList leaveOut = m_costHidden ? m_def->costFields : QStringList();
    const ChartData data = chartData(*m_def->chart, rows(), captions, leaveOut);
    // No categories, or no series (e.g. every value field withheld), shows a message instead of an
    // empty chart.
    if (data.isEmpty() || data.series.isEmpty()) {
        ShowMsg(reportmsg::nothingToChart(), MsgKind::Info);
        return nullptr;
    }
    return std::make_unique<TfrmReportChart>(windowTitle(), m_conditionText->text(), data, m_def->chart->kind, this);
}

void TfrmReportBase::openChart()
{
    if (auto chart = makeChart())
        chart->exec();
}

void TfrmReportBase::SetReportVariables(framework::ReportSources &s)
{
    s.setVariable(QStringLiteral("查询条件"), m_condition.caption);
    s.setVariable(QStringLiteral("操作员"), appContext().OperatorName);
}

void TfrmReportBase::addStandardPrintItem(QMenu *menu)
{
    // The Std item is added once per menu; the check stops the aboutToShow and InitView calls from
    // adding a second one.
    if (menu->findChild<QAction *>(QStringLiteral("Std")))
        return;
    auto *std = new QAction(QStringLiteral("标准样式"), menu);
    std->setObjectName(QStringLiteral("Std"));
    connect(std, &QAction::triggered, this, [this, std] { PrintMenuClick(std); });
    // Inserted before the first action; on an empty menu value(0) is null and the item is
    // appended.
    menu->insertAction(menu->actions().value(0), std);
}

QList<ReportPrintColumn> TfrmReportBase::printColumns() const
{
    QList<ReportPrintColumn> out;
    for (const framework::FieldDef &f : grid()->currentFieldList()) {
        // Hidden fields and negative widths are not printed, and a zero width prints as 80.
        if (!f.isVisible || f.fWidth < 0)
            continue;
        const bool cost = m_def && m_def->costFields.contains(f.fieldName, Qt::CaseInsensitive);
        if (cost && m_costHidden)
            continue;
        ReportPrintColumn c;
        c.field = f.fieldName;
        c.caption = f.cFieldName;
        c.width = f.fWidth > 0 ? f.fWidth : 80;
        const QString fmt = formatOf(f.fieldName);
        // Money with two places; quantities and prices as they are.
        if (fmt == QLatin1String("#,##0.00"))
            c.format = fmt;
        // A column is right-aligned when its name has a format or the field is numeric.
        c.numeric = !fmt.isEmpty() || f.isNumeric();
        c.summed = m_def && m_def->footerSums.contains(f.fieldName, Qt::CaseInsensitive);
        out << c;
    }
    return out;
}

QByteArray TfrmReportBase::standardTemplate()
{
    if (!m_def)
        return {};
    // The footer label places "合计"; an empty one turns the summary into a row count.
    return reportStandardTemplate(windowTitle(), printColumns(), m_def->footerLabel).toBytes();
}

framework::ReportSources TfrmReportBase::reportSources()
{
    // A printout holds every row of the condition, not the first screen.
    try {
        grid()->gridModel()->completeLoad();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
    }
    framework::ReportSources s = TfrmBaseDataBase::reportSources();
    if (!m_costHidden)
        return s;
    // Templates print what the grid shows: no cost figures for an operator
    // who may not see them.
    framework::withholdColumns(s.master, m_def->costFields, reportmsg::hiddenFigure());
    return s;
}

void TfrmReportBase::exportList()
{
    if (!m_costHidden) {
        TfrmBaseDataBase::exportList();
        return;
    }
    if (rows().rowCount() == 0) {
        ShowMsg(framework::masterlistmsg::nothingToExport(), MsgKind::Info);
        return;
    }
    QString file = framework::chooseSaveFile(this, QStringLiteral("导出文件"), QStringLiteral("Excel Files(*.xlsx)"));
    if (file.isEmpty())
        return;
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        file += QStringLiteral(".xlsx");
    // The cost columns stay out of the file, with their footer cells.
    framework::FieldList fields = grid()->currentFieldList();
    const QVariantList footer = grid()->footerValues();
    QVariantList keptFooter;
    // visible is each visible field's index into the footer values, so a cost column's cell is
    // skipped and the column is hidden. Example: visible fields A, Cost, B with footer [a, c, b]
    // keep [a, b].
    int visible = 0;
    for (framework::FieldDef &f : fields) {
        if (!f.isVisible)
            continue;
        const bool hidden = m_def->costFields.contains(f.fieldName, Qt::CaseInsensitive);
        if (!hidden)
            keptFooter << footer.value(visible);
        ++visible;
        if (hidden)
            f.isVisible = false;
    }
    QString error;
    // The footer goes into the file only when the grid has one.
    if (!framework::ExportDataSetToXls(file, true, rows(), fields, grid()->hasFooter() ? keptFooter : QVariantList(), &error))
        ShowMsg(error, MsgKind::Error);
}

} // namespace zg::reports
