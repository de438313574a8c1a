// Laying templates over pages: page breaks, page numbers and totals, group
// footers, labels across the page, unknown names; and the PDF written from
// the pages, read back as text.
#include "printing/pdftext.h"
#include "printing/reportexpression.h"
#include "printing/reportlayout.h"
#include "printing/reportrenderer.h"
#include "printing/standardtemplate.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zg;
using namespace zg::printing;

namespace {

// Reads a literal as UTF-8, so the Chinese captions and the expected texts compare exactly as they
// are written in the source.
QString S(const char *s) { return QString::fromUtf8(s); }

/// `n` rows: Code L0001.., Name, TypeCode (groups of 7), Amount 1.25 each.
framework::ReportSources rows(int n)
{
    framework::ReportSources s;
    QList<QVariantList> data;
    // Worked example: i = 8 gives Code "L0008", Name "货品8" and TypeCode "T1", because (8 - 1) / 7
    // = 1. Rows 1 to 7 form group T0, and every row carries 1.25, so 300 rows sum to 375.
    for (int i = 1; i <= n; ++i)
        data << QVariantList{QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')), S("货品%1").arg(i),
                             QStringLiteral("T%1").arg((i - 1) / 7), 1.25};
    s.master.setData({S("Code"), S("Name"), S("TypeCode"), S("Amount")}, data);
    return s;
}

ReportTemplate listWithPageTotals()
{
    ReportTemplate t = standardListTemplate(S("清单"), {{S("Code"), S("编号"), 0, false},
                                                       {S("Name"), S("名称"), 0, false},
                                                       {S("Amount"), S("金额"), 0, true}});
    // The page footer gets an extra item that sums Amount. The test below expects that sum to
    // cover only the rows printed on that page, not the running total.
    ReportBand *pf = t.band(BandType::PageFooter);
    ReportItem total;
    total.x = 100;
    total.w = 90;
    total.text = S("本页小计：[FormatFloat('0.00', Sum(Amount))]");
    pf->items << total;
    return t;
}

TEST(ReportLayout, BreaksLongListsOverPagesWithNumbersAndPageTotals)
{
    // With 300 rows the list must spill over more than three pages, so breaks, page numbers and
    // per-page totals are exercised many times.
    const LaidOutReport r = layoutReport(listWithPageTotals(), rows(300));
    ASSERT_GT(r.pages.size(), 3);
    int linesSeen = 0;
    double pageTotals = 0;
    for (int p = 0; p < r.pages.size(); ++p) {
        const QString text = r.pageText(p);
        // The footer shows "第p页 共N页", where N is the final page count. The layout must therefore
        // know the total before any page's text is read.
        EXPECT_TRUE(text.contains(S("第%1页 共%2页").arg(p + 1).arg(r.pages.size()))) << p;
        EXPECT_TRUE(text.startsWith(S("清单\n编号\n名称\n金额"))) << "title and captions on every page";
        // Counts the lines that consist only of a code such as L0123. Each such line is one data
        // row printed on this page.
        const int onPage = int(text.count(QRegularExpression(QStringLiteral("^L\\d{4}$"), QRegularExpression::MultilineOption))
                               ? text.count(QRegularExpression(QStringLiteral("(?m)^L\\d{4}$"))) : 0);
        const QRegularExpressionMatch m = QRegularExpression(S("本页小计：([0-9.]+)")).match(text);
        ASSERT_TRUE(m.hasMatch()) << p;
        // A page holding 40 rows must read 50.00, because its footer sum covers exactly the rows
        // counted on that page.
        EXPECT_EQ(m.captured(1), QString::number(onPage * 1.25, 'f', 2)) << "page " << p;
        linesSeen += onPage;
        pageTotals += m.captured(1).toDouble();
        // Every placed item must end above the 10-unit bottom margin. The 1e-6 allows for
        // floating-point rounding in the accumulated band heights.
        for (const PlacedItem &it : r.pages[p].items)
            EXPECT_LE(it.rect.bottom(), r.pageHeight - 10 + 1e-6) << "inside the bottom margin";
    }
    // Each of the 300 rows appears on exactly one page, and the page totals add up to 300 × 1.25 =
    // 375.
    EXPECT_EQ(linesSeen, 300);
    EXPECT_DOUBLE_EQ(pageTotals, 375.0);
    // The summary on the last page prints the row count and the grand total in the standard list
    // template.
    EXPECT_TRUE(r.pageText(int(r.pages.size()) - 1).contains(S("共 300 条\n375")));
}

TEST(ReportLayout, GroupFootersSumTheirGroup)
{
    ReportTemplate t;
    ReportItem head;
    head.text = S("类别 [TypeCode]");
    ReportItem line;
    line.text = S("[Code] [Amount]");
    ReportItem foot;
    foot.w = 80;
    foot.text = S("[TypeCode] 小计 [Sum(Amount)] 共[Count()]行");
    ReportItem total;
    total.w = 80;
    total.text = S("总计 [Sum(Amount)]");
    // The third field of the group header band, "[TypeCode]", is the expression whose change
    // starts a new group.
    t.bands = {{BandType::GroupHeader, 6, S("[TypeCode]"), {head}},
               {BandType::MasterData, 5, {}, {line}},
               {BandType::GroupFooter, 6, {}, {foot}},
               {BandType::Summary, 6, {}, {total}}};
    // With 20 rows: T0 holds rows 1-7 (7 × 1.25 = 8.75), T1 holds rows 8-14 (8.75), and T2 holds
    // rows 15-20 (6 × 1.25 = 7.5). The grand total is 25.
    const LaidOutReport r = layoutReport(t, rows(20));
    QString all;
    for (int p = 0; p < r.pages.size(); ++p)
        all += r.pageText(p) + QLatin1Char('\n');
    EXPECT_TRUE(all.contains(S("T0 小计 8.75 共7行")));
    EXPECT_TRUE(all.contains(S("T1 小计 8.75 共7行")));
    EXPECT_TRUE(all.contains(S("T2 小计 7.5 共6行")));
    EXPECT_TRUE(all.contains(S("总计 25")));
    // L0008 is the first row of T1, so the group's header must come before it.
    EXPECT_LT(all.indexOf(S("类别 T1")), all.indexOf(S("L0008 1.25")));
    // A group's footer closes it before the next group's header opens.
    EXPECT_LT(all.indexOf(S("T0 小计")), all.indexOf(S("类别 T1")));
}

TEST(ReportLayout, AWithheldFigureNeverPrintsAsATotal)
{
    // Rows 1-7 of the first group carry their amount withheld (the cost an
    // operator may not see); the second group's rows are plain figures.
    framework::ReportSources src = rows(14);
    // Only rows 0-6 are withheld, which is the whole of group T0. Group T1 is left with plain
    // figures for comparison.
    for (int r = 0; r < 7; ++r)
        src.master.setValue(r, S("Amount"), withheldFigure());
    ReportTemplate t;
    ReportItem line;
    line.w = 100;
    line.text = S("[Code] [Amount] [Amount * 2] [-Amount] [FormatFloat('#,##0.00', Amount)] [DToCC(Amount)]");
    ReportItem foot;
    foot.w = 120;
    foot.text = S("[TypeCode] 小计 [Sum(Amount)] [FormatFloat('0.00', Sum(Amount))] [DToCC(Sum(Amount))] [Sum(Amount) + 1]");
    ReportItem total;
    total.w = 80;
    total.text = S("总计 [Sum(Amount)] 共[Count()]行");
    t.bands = {{BandType::GroupHeader, 6, S("[TypeCode]"), {}},
               {BandType::MasterData, 5, {}, {line}},
               {BandType::GroupFooter, 6, {}, {foot}},
               {BandType::Summary, 6, {}, {total}}};
    const LaidOutReport r = layoutReport(t, src);
    QString all;
    for (int p = 0; p < r.pages.size(); ++p)
        all += r.pageText(p) + QLatin1Char('\n');
    // Every expression that reads a withheld value prints as ******, whether it is arithmetic,
    // negation, FormatFloat or DToCC. No derived value leaks the figure.
    EXPECT_TRUE(all.contains(S("L0001 ****** ****** ****** ****** ******"))) << all.toStdString();
    // A group footer whose sum covers any withheld row is withheld in every form, including
    // FormatFloat, DToCC and the sum plus one.
    EXPECT_TRUE(all.contains(S("T0 小计 ****** ****** ****** ******"))) << all.toStdString();
    EXPECT_TRUE(all.contains(S("L0008 1.25 2.5 -1.25 1.25 壹元贰角伍分"))) << all.toStdString();
    // The plain group is unaffected: 7 × 1.25 = 8.75, and Sum(Amount) + 1 = 9.75.
    EXPECT_TRUE(all.contains(S("T1 小计 8.75 8.75 捌元柒角伍分 9.75"))) << all.toStdString();
    // The report total mixes both groups, so it is withheld too, while Count() still prints 14.
    EXPECT_TRUE(all.contains(S("总计 ****** 共14行"))) << "a total over withheld figures is withheld";
}

TEST(ReportLayout, GroupByStrSortsTheRowsBeforeTheyPrint)
{
    ReportTemplate t;
    ReportItem line;
    line.text = S("[Code]");
    t.bands = {{BandType::MasterData, 5, {}, {line}}};
    // The variable's value is a quoted string literal, 'Code DESC'. Layout sorts the rows by it
    // before any band prints, so three rows come out in reverse order.
    t.variables = {{S("GroupByStr"), S("'Code DESC'")}};
    const LaidOutReport r = layoutReport(t, rows(3));
    EXPECT_EQ(r.pageText(0), S("L0003\nL0002\nL0001"));

    // Anything beyond column names and a direction makes layout throw ReportError rather than
    // print.
    t.variables = {{S("GroupByStr"), S("'Code; DROP TABLE B_Goods'")}};
    EXPECT_THROW(layoutReport(t, rows(3)), ReportError) << "only the rows' own columns sort";
}

TEST(ReportLayout, LabelsGoAcrossThePageInColumns)
{
    ReportTemplate t = standardLabelTemplate();
    framework::ReportSources s;
    QList<QVariantList> data;
    for (int i = 0; i < 30; ++i)
        data << QVariantList{S("标签%1").arg(i), 9.5, S("个"), QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'))};
    s.master.setData({S("Name"), S("SPrice1"), S("Unit1"), S("BarCode")}, data);
    const LaidOutReport r = layoutReport(t, s);
    // The standard label template fits 3 labels across and 10 down, so 30 labels fill exactly one
    // page.
    ASSERT_EQ(r.pages.size(), 1) << "3 across, 10 down";
    QList<double> xs, ys;
    int codes = 0;
    for (const PlacedItem &it : r.pages[0].items)
        if (it.item.type == ItemType::Barcode) {
            ++codes;
            if (!xs.contains(it.rect.x()))
                xs << it.rect.x();
            // Rounds y to hundredths, so tiny floating drift between labels in the same row does
            // not count as a separate row.
            const double y = qRound(it.rect.y() * 100) / 100.0; // to 0.01 mm
            if (!ys.contains(y))
                ys << y;
            EXPECT_LE(it.rect.bottom(), r.pageHeight - 10 + 1e-6);
        }
    EXPECT_EQ(codes, 30);
    // Three distinct x positions and ten distinct y positions confirm the labels go across in
    // columns, not one per line.
    EXPECT_EQ(xs.size(), 3);
    EXPECT_EQ(ys.size(), 10);
}

TEST(ReportLayout, AnUnknownFieldStopsTheLayoutWithItsName)
{
    ReportTemplate t;
    ReportItem a;
    a.text = S("[Code] [GoodsNmae]");
    t.bands = {{BandType::MasterData, 5, {}, {a}}};
    try {
        layoutReport(t, rows(2));
        ADD_FAILURE() << "laid out";
    } catch (const ReportError &e) {
        // The error names the misspelled field, so whoever edits the template can find it.
        EXPECT_TRUE(e.message().contains(S("未知的字段或变量“GoodsNmae”"))) << e.message().toStdString();
    }
    // Also in a band that would never print, and with no rows at all.
    t.bands = {{BandType::MasterData, 5, {}, {}}, {BandType::GroupFooter, 5, S("[Nope]"), {}}};
    EXPECT_THROW(layoutReport(t, rows(0)), ReportError);
}

TEST(ReportRenderer, WritesPagesToAPdfWhoseTextReadsBack)
{
    // The test needs the pdftotext tool to read the PDF back. Without it the test is skipped, not
    // failed.
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const LaidOutReport r = layoutReport(listWithPageTotals(), rows(120));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(ReportRenderer::writePdf(r, pdf, S("清单")));
    const QStringList pages = test::pdfPages(pdf);
    // pdfPages splits at form feeds, so there must be one text page per laid-out page.
    ASSERT_EQ(pages.size(), r.pages.size());
    EXPECT_TRUE(pages[0].contains(S("第1页 共%1页").arg(pages.size())));
    EXPECT_TRUE(pages[0].contains(S("货品1")));
    EXPECT_TRUE(pages.last().contains(S("L0120")));
    EXPECT_TRUE(pages.last().contains(S("共 120 条")));
    // A path into a folder that does not exist makes writePdf return false instead of throwing.
    // The title argument is omitted here.
    EXPECT_FALSE(ReportRenderer::writePdf(r, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
}

} // namespace
