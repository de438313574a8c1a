// The figures of a report's chart made of its rows (summed per category,
// small categories folded into "其他", cost series left out) and the
// standard print template of a report (columns, total line, page turn).
#include "framework/rowset.h"
#include "printing/reportlayout.h"
#include "reports/reportcatalog.h"
#include "reports/reportchart.h"
#include "reports/reportprint.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

using namespace zg;
using namespace zg::reports;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

framework::RowSet rowsOf(const QList<QVariantList> &data)
{
    framework::RowSet r;
    r.setData({S("Day"), S("Name"), S("Amount"), S("Cost")}, data);
    return r;
}

TEST(ReportChart, SumsRowsPerCategoryInRowOrder)
{
    const auto rows = rowsOf({{QDate(2024, 3, 2), S("甲"), 10, 4},
                              {QDate(2024, 3, 1), S("乙"), 5, 1},
                              {QDate(2024, 3, 2), S("丙"), 2.5, 1},
                              {QVariant(), S("丁"), 1, 0}});
    const ChartData d = chartData(ReportChart{ChartKind::Line, S("Day"), {S("Amount"), S("Cost")}, 0}, rows,
                                  {{S("Amount"), S("金额")}});
    EXPECT_EQ(d.categories, (QStringList{S("2024-03-02"), S("2024-03-01"), emptyCategoryText()}));
    ASSERT_EQ(d.series.size(), 2);
    EXPECT_EQ(d.series[0].caption, S("金额"));
    EXPECT_EQ(d.series[1].caption, S("Cost")); // no caption: the field
    EXPECT_EQ(d.series[0].values, (QList<double>{12.5, 5, 1}));
    EXPECT_EQ(d.series[1].values, (QList<double>{5, 1, 0}));
    EXPECT_EQ(d.rowsRead, 4);
}

TEST(ReportChart, FoldsTheSmallestCategoriesIntoOtherAndLeavesOutCost)
{
    struct Case
    {
        int max;
        QStringList categories;
        QList<double> amounts;
        int folded;
    };
    // Rows: 甲 10, 乙 -30 (a return: large by size), 丙 2, 丁 7, 戊 1.
    const Case cases[] = {
        {0, {S("甲"), S("乙"), S("丙"), S("丁"), S("戊")}, {10, -30, 2, 7, 1}, 0},
        {5, {S("甲"), S("乙"), S("丙"), S("丁"), S("戊")}, {10, -30, 2, 7, 1}, 0},
        {4, {S("甲"), S("乙"), S("丁"), otherCategoryText(2)}, {10, -30, 7, 3}, 2},
        {2, {S("乙"), otherCategoryText(4)}, {-30, 20}, 4},
    };
    const auto rows = rowsOf({{QVariant(), S("甲"), 10, 1}, {QVariant(), S("乙"), -30, 1}, {QVariant(), S("丙"), 2, 1},
                              {QVariant(), S("丁"), 7, 1}, {QVariant(), S("戊"), 1, 1}});
    for (const Case &k : cases) {
        SCOPED_TRACE(k.max);
        const ChartData d = chartData(ReportChart{ChartKind::Bar, S("Name"), {S("Amount"), S("Cost")}, k.max}, rows, {},
                                      {S("cost")});
        EXPECT_EQ(d.categories, k.categories);
        ASSERT_EQ(d.series.size(), 1); // the cost series is left out
        EXPECT_EQ(d.series[0].values, k.amounts);
        EXPECT_EQ(d.foldedCount, k.folded);
    }
    // A category column the rows lack, or only hidden values: nothing to draw.
    EXPECT_TRUE(chartData(ReportChart{ChartKind::Bar, S("Nope"), {S("Amount")}, 0}, rows).isEmpty());
    EXPECT_TRUE(chartData(ReportChart{ChartKind::Bar, S("Name"), {S("Cost")}, 0}, rows, {}, {S("Cost")}).series.isEmpty());
}

TEST(ReportChart, DeclaredChartsNameColumnsOfTheirReports)
{
    // Every declared chart's columns are columns of its view (read from the
    // view file's field list).
    int charts = 0;
    for (const ReportDef &d : reportDefs()) {
        if (!d.chart)
            continue;
        ++charts;
        QFile f(QStringLiteral(ZG_SOURCE_DIR "/src/reports/dict/") + d.moduleCode + QStringLiteral(".view"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << d.moduleCode.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        const QString fields = text.mid(text.indexOf(QStringLiteral("\nfields\n")));
        for (const QString &col : QStringList{d.chart->categoryField} + d.chart->valueFields)
            EXPECT_TRUE(fields.contains(QLatin1Char('\n') + col + QLatin1Char(' ')))
                << d.moduleCode.toStdString() << " " << col.toStdString();
    }
    EXPECT_GE(charts, 10);
}

TEST(ReportPrint, StandardTemplatePrintsRowsAndTheFooterTotals)
{
    const QList<ReportPrintColumn> cols = {
        {S("Name"), S("货品名称"), 160, {}, false, false},
        {S("Qty"), S("数量"), 80, {}, true, true},
        {S("Price"), S("单价"), 80, {}, true, false},
        {S("Amount"), S("金额"), 100, S("#,##0.00"), true, true},
    };
    const printing::ReportTemplate t = reportStandardTemplate(S("商品销售汇总表"), cols, S("Name"));
    EXPECT_EQ(t.pageWidth, 210); // 420 pixels fit a portrait page
    framework::ReportSources src;
    src.master.setData({S("Name"), S("Qty"), S("Price"), S("Amount")},
                       {{S("苹果汁"), 14, 3, 1042.5}, {S("矿泉水"), 20, 2, 40}});
    src.setVariable(S("查询条件"), S("[ 时间段: 2024-03-01至2024-03-31 ]"));
    src.setVariable(S("操作员"), S("张三"));
    const printing::LaidOutReport r = printing::layoutReport(printing::ReportTemplate::fromBytes(t.toBytes()), src);
    ASSERT_EQ(r.pages.size(), 1);
    const QStringList lines = r.pageText(0).split(QLatin1Char('\n'));
    for (const char *expected : {"商品销售汇总表", "查询条件：[ 时间段: 2024-03-01至2024-03-31 ]", "操作员：张三",
                                 "货品名称", "单价", "苹果汁", "1,042.50", "合计", "34", "1,082.50"})
        EXPECT_TRUE(lines.contains(S(expected))) << expected << "\n" << r.pageText(0).toStdString();
    // The price is not summed.
    EXPECT_FALSE(lines.contains(S("5")));

    // A wide report turns the page.
    QList<ReportPrintColumn> wide = cols;
    for (int i = 0; i < 6; ++i)
        wide << ReportPrintColumn{S("Name"), S("列"), 100, {}, false, false};
    EXPECT_EQ(reportStandardTemplate(S("宽"), wide, S("Name")).pageWidth, 297);
    // No footer: the row count.
    const auto counted = printing::layoutReport(reportStandardTemplate(S("报警"), cols, QString()), src);
    EXPECT_TRUE(counted.pageText(0).contains(S("共 2 条")));
}

} // namespace
