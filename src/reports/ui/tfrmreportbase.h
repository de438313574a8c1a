#pragma once

#include "framework/ui/tfrmbasedatabase.h"
#include "reports/reportprint.h"
#include "reports/reportquery.h"

#include <memory>

class QAction;
class QLabel;
class QMenu;

namespace zg::reports {
class TfrmReportChart;
}

namespace zg::reports {

/// The report form: one dictionary view (view id = module code) read-only
/// in the grid, narrowed by the module's condition dialog, with server
/// totals in the footer, client sorting on several columns (title clicks,
/// Ctrl+click adds a key), .xlsx export, column set-up and saved layouts,
/// printing through the module's templates with the variables "查询条件"
/// and "操作员", and drill-down: Enter or a double click on a summary row
/// opens its detail report with exactly the rows behind it, on a detail
/// row the bill in its own form.
///
/// What a report adds is declared in the catalogue (reportDef): its default
/// condition, footer, drill-down and cost columns. An opener may hand in a
/// condition before showing (setReportCondition), which then replaces the
/// default one.
class TfrmReportBase : public framework::TfrmBaseDataBase
{
    Q_OBJECT
public:
    explicit TfrmReportBase(QWidget *parent = nullptr);
    ~TfrmReportBase() override;

    /// A condition handed in before showing (a drill-down).
    void setReportCondition(const ReportCondition &condition);
    const ReportCondition &reportCondition() const { return m_condition; }
    QString ConditionCaption() const { return m_condition.caption; }
    QLabel *conditionLabel() const { return m_conditionText; }
    /// The chart of the current rows, built as openChart shows it; nullptr
    /// without a chart or rows (the reason shown).
    std::unique_ptr<TfrmReportChart> makeChart();
    /// True when the cost columns are masked for the operator.
    bool costHidden() const { return m_costHidden; }
    /// True from showing until the footer totals are computed (right after
    /// the first screen of rows).
    bool totalsPending() const { return m_totalsPending; }

    /// "标准样式": the visible columns with the caption, the condition and
    /// the footer totals (reportStandardTemplate).
    QByteArray standardTemplate() override;

public slots:
    void newRecord() override;
    void editRecord() override;
    void viewRecord() override;
    void deleteRecord() override;
    void search() override;
    void exportList() override;
    /// Enter or double click: the drill-down of the current row.
    virtual void drillDown();
    /// "图表" (Alt+T): the chart of every row of the condition, in the
    /// grid's order, for a report that declares one.
    void openChart();

protected:
    void InitView() override;
    /// Line blocks repeated per kind of bill (expandLineArms).
    QString prepareViewSql(const QString &sql) const override;
    QString firstScreenCondition() const override;
    void ApplyRights() override;
    void SetReportVariables(framework::ReportSources &s) override;
    framework::ReportSources reportSources() override;
    /// Computes and shows the footer: "合计" under the label field and the
    /// sums over every row of the condition.
    virtual void RefreshTotals();

private:
    void applyCondition(const ReportCondition &c);
    void applyFormats();
    void hideTool(const QString &name);
    void openBillOfRow(int row);
    void addStandardPrintItem(QMenu *menu);
    QList<ReportPrintColumn> printColumns() const;
    void openDetailOfRow(int row);

    const ReportDef *m_def = nullptr;
    ReportCondition m_condition;
    bool m_conditionGiven = false;
    bool m_costHidden = false;
    bool m_totalsPending = false;
    QLabel *m_conditionText;
    QAction *m_chartTool = nullptr;
};

} // namespace zg::reports
