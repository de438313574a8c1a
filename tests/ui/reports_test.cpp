// The report form on real widgets, on both backends: a report opened from
// its module code shows its default range and the server totals; the
// condition dialog narrows it (typed text bound, reversed dates refused);
// title clicks sort without a query; the export holds rows and footer;
// Enter on a summary row opens the detail with exactly its lines, Enter on
// a detail row hands the bill to its form; cost figures stay hidden from
// an operator without the cost right, also in the export.
#include "common/xlsxreader.h"
#include "formtest.h"
#include "framework/ui/billopener.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcommonbase.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "framework/ui/tfrmcondition.h"
#include "reports/reportquery.h"
#include "reports/ui/register.h"
#include "reports/ui/tfrmreportbase.h"
#include "reports/ui/tfrmreportchart.h"
#include "printing/reportlayout.h"
#include "printing/reporttemplate.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFileInfo>
#include <QImage>
#include <QLineSeries>
#include <QPdfWriter>
#include <QPieSeries>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;
using zg::reports::TfrmReportBase;
using zg::reports::TfrmReportChart;

namespace {

// Converts a UTF-8 literal, so the Chinese captions, data and expected texts in these tests
// compare equal to the QString texts the forms show.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Each test opens one report form by its module code on a seeded account set and checks it through
// its widgets; `opened` collects the bills that drilling hands on to their forms.
class ReportFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skipped backend or a failed base setup leaves no usable connection, so none of the
        // seeding below may run.
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("reportui"));
        // The work date is pinned so that the default range printed in the condition label ends on
        // 2024-03-31; the saved date goes back in TearDown.
        m_savedDate = appContext().WorkDate;
        appContext().WorkDate = QDate(2024, 3, 31);
        // Registration lets Modules::create resolve codes such as frmRptGoodsSale_T to report
        // forms; without it open() gets null.
        reports::registerReportForms();
        // Replaces the real bill opening: each request is recorded as "form billNo", for example
        // "frmSale1 XS0331", and reported as handled.
        setBillOpener([this](const QString &form, const QString &billNo, db::Connection *, QWidget *) {
            opened << form + QLatin1Char(' ') + billNo;
            return true;
        });
        // Worked figures the tests rely on: goods 401 sells 10 + 4 = 14 for 30 + 12 = 42, goods
        // 402 sells 16 + 4 = 20 for 32 + 8 = 40, 82 in all. Cost is 20 + 8 + 16 + 4 = 48, so gross
        // profit is 34. Goods 403 has no sale lines.
        c->execBatch(S(
            "INSERT INTO B_Client (ClientId, Code, Name) VALUES (101, 'C101', '华夏商行');"
            "INSERT INTO B_Store (StoreId, Code, Name) VALUES (301, 'K1', '总仓');"
            "INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice) VALUES (401, 'G401', '苹果汁', '瓶', 2),"
            " (402, 'G402', '矿泉水', '瓶', 1), (403, 'G403', '50%''s 饮料', '瓶', 1);"
            "INSERT INTO O_Sale1 (BillNo, BillDate, ClientId, StoreId, Amount) VALUES"
            " ('XS0301', '2024-03-01', 101, 301, 30), ('XS0325', '2024-03-25', 101, 301, 44), ('XS0331', '2024-03-31', 101, 301, 8);"
            "INSERT INTO O_Sale1Detail (BillNo, ItemNo, GoodsId, Quantity, Price, TaxRate, CPrice, Amount) VALUES"
            " ('XS0301', 1, 401, 10, 3, 0, 2, 30), ('XS0325', 1, 401, 4, 3, 0, 2, 12), ('XS0325', 2, 402, 16, 2, 0, 1, 32),"
            " ('XS0331', 1, 402, 4, 2, 0, 1, 8);"));
    }
    void TearDown() override
    {
        setBillOpener({});
        setSaveFileChooser({});
        // Restores the date only when either side holds one, so a test that never set a date
        // leaves the context as it was.
        if (m_savedDate.isValid() || appContext().WorkDate.isValid())
            appContext().WorkDate = m_savedDate;
        FormTest::TearDown();
    }

    // Creates the form with no parent and hands ownership to the caller. On a null result or a
    // cast to another class the EXPECT records the module code, and the caller's ASSERT_TRUE stops
    // the test.
    std::unique_ptr<TfrmReportBase> open(const char *module)
    {
        std::unique_ptr<TfrmReportBase> f(qobject_cast<TfrmReportBase *>(Modules::create(S(module), c.get(), nullptr)));
        EXPECT_NE(f, nullptr) << module;
        if (!f)
            return f;
        f->show();
        // Activation makes the key clicks the tests send to the form reach it.
        activate(f.get());
        return f;
    }
    static void selectRow(TfrmReportBase &f, const char *field, const char *text)
    {
        // The row is found by the shown text of the column, and the ASSERT ends only this helper
        // when the text is missing.
        const int r = int(gridColumn(f.grid(), field).indexOf(S(text)));
        ASSERT_GE(r, 0) << text;
        // Both the row and the column of the field are made current, so a later Enter acts on that
        // row.
        f.grid()->setCurrentIndex(f.grid()->model()->index(r, f.grid()->fieldColumn(S(field))));
        f.grid()->setFocus();
    }
    // Thousands separators are removed so a total such as "1,234.00" compares as "1234.00".
    static QString footer(TfrmReportBase &f, const char *field) { return f.grid()->footerText(S(field)).remove(QLatin1Char(',')); }

    QStringList opened;
    QDate m_savedDate;
};

TEST_P(ReportFormsTest, SummaryOpensOnItsRangeWithServerTotals)
{
    auto f = open("frmRptGoodsSale_T");
    ASSERT_TRUE(f);
    // R30 up to 2024-03-31: the sale of 03-01 is outside.
    EXPECT_EQ(f->conditionLabel()->text(), S("[ 时间段: 2024-03-01至2024-03-31 ]"));
    // Goods 401 counts 10 + 4 = 14 and goods 402 counts 16 + 4 = 20, so the sale of 03-01 is
    // inside this range.
    EXPECT_EQ(gridColumn(f->grid(), "GoodsName"), (QStringList{S("苹果汁"), S("矿泉水")}));
    EXPECT_EQ(gridColumn(f->grid(), "Quantity"), (QStringList{S("14"), S("20")}));
    EXPECT_EQ(footer(*f, "GoodsName"), S("合计"));
    EXPECT_EQ(footer(*f, "Amount_T"), S("82.00"));
    // Report forms keep the shared toolbar, but the new button is hidden.
    EXPECT_FALSE(f->toolButton(S("tbNew"))->isVisible());

    // Sorting by quantity, descending on the second click: no query, the
    // footer stays.
    const int col = f->grid()->fieldColumn(S("Quantity"));
    // Five pixels into the title section of the Quantity column, so both clicks land on that
    // column's header.
    const QPoint title(f->grid()->horizontalHeader()->sectionViewportPosition(col) + 5, 5);
    QTest::mouseClick(f->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseClick(f->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(f->grid()->sortText(), S("Quantity DESC"));
    // 20 before 14: the rows are reordered in place and no query is run.
    EXPECT_EQ(gridColumn(f->grid(), "GoodsName"), (QStringList{S("矿泉水"), S("苹果汁")}));
    EXPECT_EQ(footer(*f, "Amount_T"), S("82.00"));
}

// The stock movement list (ordered by goods, with running balances) shows
// the rows of its first twenty goods at once and every goods once its first
// screen is on the screen.
TEST_P(ReportFormsTest, StockMovementListReadsEveryGoodsAfterItsFirstScreen)
{
    QStringList goods, stock;
    for (int i = 1; i <= 22; ++i) {
        goods << S("(%1, 'H%2', '文件夹', '个', 1)").arg(500 + i).arg(i, 2, 10, QLatin1Char('0'));
        stock << S("(%1, 301, %2)").arg(500 + i).arg(i);
    }
    c->execBatch(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice) VALUES ") + goods.join(S(", ")) +
                 S(";INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES ") + stock.join(S(", ")));
    auto f = open("frmRptGoodsInOut_D");
    ASSERT_TRUE(f);
    // QTRY_VERIFY keeps processing events until the last goods appears, so the rows read after the
    // first screen have arrived.
    QTRY_VERIFY(gridColumn(f->grid(), "GoodsCode").contains(S("H22")));
    const QStringList codes = gridColumn(f->grid(), "GoodsCode");
    const QStringList balances = gridColumn(f->grid(), "Balance");
    for (int i = 1; i <= 22; ++i) {
        // Codes are padded to two digits, as in the seeding: i = 5 gives "H05".
        const int r = int(codes.indexOf(S("H%1").arg(i, 2, 10, QLatin1Char('0'))));
        ASSERT_GE(r, 0) << i;
        // Each goods was stocked with i units in store 301, so its balance equals its number.
        EXPECT_EQ(balances.at(r).toDouble(), i) << i;
    }
    // The sales of the range come before the goods without movement.
    EXPECT_EQ(codes.mid(0, 2), (QStringList{S("G401"), S("G402")}));
}

TEST_P(ReportFormsTest, ConditionDialogNarrowsByBoundTextAndRefusesReversedDates)
{
    auto f = open("frmRptGoodsSale_T");
    ASSERT_TRUE(f);
    whenModal<TfrmCondition>([&](TfrmCondition *d) {
        // The field is chosen by its caption 货品编号; findText returns -1 on an unknown caption, and
        // that leaves nothing chosen.
        d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(S("货品编号")));
        type(d->valueEdit(), S("G402"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // Ctrl+F opens the condition dialog, and the handler registered above fills it in once it is
    // modal.
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(gridColumn(f->grid(), "GoodsName"), QStringList{S("矿泉水")});
    // Only the 矿泉水 lines remain: 32 + 8 = 40.
    EXPECT_EQ(footer(*f, "Amount_T"), S("40.00"));
    EXPECT_TRUE(f->conditionLabel()->text().contains(S("G402")));
    // The typed value appears in the label but not in the SQL text, so it reaches the query as a
    // bound value.
    EXPECT_FALSE(f->reportCondition().sql.contains(S("G402")));

    // Quotes and percent signs match themselves.
    activate(f.get());
    whenModal<TfrmCondition>([&](TfrmCondition *d) {
        QTest::mouseClick(d->resetButton(), Qt::LeftButton);
        d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(S("单据日期")));
        type(d->startEdit(), S("2024-01-01"));
        type(d->endEdit(), S("2024-03-31"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(S("货品名称")));
        // Goods 403 is named "50%'s 饮料" and has no sale lines. An empty result with no message
        // shows that the quote and the percent sign did not break the statement.
        type(d->valueEdit(), S("%'s"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // The recorder is created before the query so any message box the form raises is captured
    // instead of shown.
    MessageRecorder messages;
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(f->grid()->model()->rowCount(), 0);

    // A range ending before it starts: the message, the rows stay.
    const QString before = f->reportCondition().sql;
    activate(f.get());
    whenModal<TfrmCondition>([&](TfrmCondition *d) {
        QTest::mouseClick(d->resetButton(), Qt::LeftButton);
        d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(S("单据日期")));
        type(d->startEdit(), S("2024-03-31"));
        type(d->endEdit(), S("2024-03-01"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(messages.texts, QStringList{reports::reportmsg::dateOrder()});
    // The reversed range is refused before it replaces the condition, so the earlier rows and SQL
    // stay.
    EXPECT_EQ(f->reportCondition().sql, before);
}

TEST_P(ReportFormsTest, DrillsFromSummaryToDetailToBill)
{
    auto f = open("frmRptGoodsSale_T");
    ASSERT_TRUE(f);
    selectRow(*f, "GoodsName", "矿泉水");
    QStringList detailRows, detailCaption;
    // The detail opens modally from the Enter at the bottom of this test. This handler reads it,
    // drills once more and closes it with tbClose so the modal call returns.
    whenModal<TfrmReportBase>([&](TfrmReportBase *d) {
        detailRows = gridColumn(d->grid(), "BillNo");
        detailCaption << d->conditionLabel()->text();
        // Enter on a line opens its bill in the bill's form.
        selectRow(*d, "BillNo", "XS0331");
        // Enter on a detail row goes to the bill opener set in SetUp instead of opening a form.
        QTest::keyClick(d->grid(), Qt::Key_Return);
        QTest::mouseClick(d->toolButton(S("tbClose")), Qt::LeftButton);
    });
    QTest::keyClick(f->grid(), Qt::Key_Return);
    // Only the bills holding 矿泉水 lines are listed; XS0301 has only 苹果汁.
    EXPECT_EQ(detailRows, (QStringList{"XS0325", "XS0331"}));
    EXPECT_EQ(detailCaption, QStringList{S("[货品：矿泉水  时间段: 2024-03-01至2024-03-31 ]")});
    EXPECT_EQ(opened, QStringList{S("frmSale1 XS0331")});
}

TEST_P(ReportFormsTest, ExportHoldsRowsAndFooterAndCostStaysHidden)
{
    QTemporaryDir dir;
    // The chooser returns a path without an extension, and the file is read below as 毛利.xlsx, so
    // the export adds ".xlsx".
    setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return dir.filePath(S("毛利")); });
    {
        auto f = open("frmRptSaleProfit_D");
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->costHidden());
        // Alt+E runs the export of the shown list.
        QTest::keyClick(f.get(), Qt::Key_E, Qt::AltModifier);
        const QMap<QString, QString> cells = readXlsxTexts(dir.filePath(S("毛利.xlsx")));
        EXPECT_EQ(cells.value(S("A1")), S("单据编号"));
        EXPECT_EQ(cells.value(S("A2")), S("XS0325"));
        // The header 成本金额 and the footer 合计 are searched among all cell texts, because their cell
        // positions are not fixed by this test.
        EXPECT_TRUE(cells.values().contains(S("成本金额")));
        EXPECT_TRUE(cells.values().contains(S("合计")));
    }
    // An operator with the report's right but not the cost right.
    c->execBatch(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '营业员', 0);"
                   "INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES "
                   "('02', 'frmRptSaleProfit_D', '001'), ('02', 'frmRptSaleProfit_D', '007');"));
    login("02");
    auto f = open("frmRptSaleProfit_D");
    ASSERT_TRUE(f);
    ASSERT_FALSE(f->RightsRefused());
    EXPECT_TRUE(f->costHidden());
    const int col = f->grid()->fieldColumn(S("CostAmount"));
    // The cost cells are masked with asterisks in the model itself, and so is the footer.
    EXPECT_EQ(f->grid()->model()->index(0, col).data().toString(), S("******"));
    EXPECT_EQ(f->grid()->footerText(S("CostAmount")), S("******"));
    // The first export's file is removed, so the read below can only see this export's output.
    QFile::remove(dir.filePath(S("毛利.xlsx")));
    f->exportList();
    const QMap<QString, QString> cells = readXlsxTexts(dir.filePath(S("毛利.xlsx")));
    // The export leaves out the cost column and the gross profit column.
    EXPECT_FALSE(cells.values().contains(S("成本金额")));
    EXPECT_FALSE(cells.values().contains(S("毛利")));
}


TEST_P(ReportFormsTest, PrintingHandsTheRowsAndTheReportVariables)
{
    ReportSources printed;
    QString item;
    // The handler replaces real printing and captures the name of the chosen action and the data
    // the form would print.
    setPrintHandler([&](TfrmCommonBase &form, QAction *a) {
        item = a->objectName();
        printed = form.printData();
    });
    auto f = open("frmRptGoodsSale_T");
    ASSERT_TRUE(f);
    // The last item of the print menu is the one named "New".
    f->printMenu()->actions().last()->trigger();
    setPrintHandler({});
    EXPECT_EQ(item, S("New"));
    EXPECT_EQ(printed.master.rowCount(), 2);
    QVariantMap vars;
    // The variables arrive as pairs and are put in a map, so the test does not depend on their
    // order.
    for (const auto &v : printed.variables)
        vars.insert(v.first, v.second);
    EXPECT_EQ(vars.value(S("查询条件")).toString(), S("[ 时间段: 2024-03-01至2024-03-31 ]"));
    EXPECT_EQ(vars.value(S("操作员")).toString(), S("系统管理员"));
}

TEST_P(ReportFormsTest, PayablesBookDrillsIntoTheSuppliersLedger)
{
    // Opening balance 100 plus a purchase of 50 gives the payable of 150.
    c->execBatch(S("INSERT INTO B_Supplier (SupplierId, Code, Name, FirstPay, Payable) VALUES (201, 'S201', '红星食品厂', 100, 150);"
                   "INSERT INTO I_Buy (BillNo, BillDate, SupplierId, StoreId, Amount) VALUES ('JH0320', '2024-03-20', 201, 301, 50);"));
    auto f = open("frmRptPay_T");
    ASSERT_TRUE(f);
    selectRow(*f, "SupplierName", "红星食品厂");
    EXPECT_EQ(footer(*f, "Amount_End"), S("150.00"));
    QStringList types, balances;
    whenModal<TfrmReportBase>([&](TfrmReportBase *d) {
        types = gridColumn(d->grid(), "BillType");
        balances = gridColumn(d->grid(), "EndAmount");
        QTest::mouseClick(d->toolButton(S("tbClose")), Qt::LeftButton);
    });
    QTest::keyClick(f->grid(), Qt::Key_Return);
    // The ledger starts with the carried-over balance of 100, and the purchase brings the running
    // balance to 150.
    EXPECT_EQ(types, (QStringList{S("上期结存"), S("进货开单")}));
    EXPECT_EQ(balances, (QStringList{S("100.00"), S("150.00")}));
}


// What the chart window draws, read back from its Qt Charts series.
struct DrawnSeries
{
    QStringList names;
    QList<QList<double>> values;
};

// Bar series give one entry per bar set, with one value per category. Line series give the y
// values of their points, and pie series give the values of their slices. Series of any other kind
// are skipped.
DrawnSeries drawn(QChart *chart)
{
    DrawnSeries out;
    for (QAbstractSeries *s : chart->series()) {
        if (auto *bars = qobject_cast<QBarSeries *>(s)) {
            for (QBarSet *set : bars->barSets()) {
                out.names << set->label();
                QList<double> v;
                for (int i = 0; i < set->count(); ++i)
                    v << set->at(i);
                out.values << v;
            }
        } else if (auto *line = qobject_cast<QLineSeries *>(s)) {
            out.names << line->name();
            QList<double> v;
            for (const QPointF &p : line->points())
                v << p.y();
            out.values << v;
        } else if (auto *pie = qobject_cast<QPieSeries *>(s)) {
            out.names << pie->name();
            QList<double> v;
            for (QPieSlice *slice : pie->slices())
                v << slice->value();
            out.values << v;
        }
    }
    return out;
}

TEST_P(ReportFormsTest, ChartOfTheReportsRowsOpensByKeyAndExportsAPicture)
{
    struct Case
    {
        const char *module;
        reports::ChartKind kind;
        QStringList categories;
        QStringList seriesNames;
        QList<QList<double>> values;
    };
    const Case cases[] = {
        // Goods summary: one bar per goods, the report's 价税合计.
        {"frmRptGoodsSale_T", reports::ChartKind::Bar, {S("苹果汁"), S("矿泉水")}, {S("价税合计")}, {{42, 40}}},
        // Sales by day: the detail's lines summed per day, on a line.
        {"frmRptGoodsSale_D", reports::ChartKind::Line, {S("2024-03-25"), S("2024-03-31")}, {S("价税合计")}, {{44, 8}}},
        // Profit per client: two series, amount and gross profit.
        {"frmRptSaleProfit_T", reports::ChartKind::Bar, {S("华夏商行")}, {S("金额"), S("毛利")}, {{82}, {34}}},
    };
    QTemporaryDir dir;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.module);
        auto f = open(k.module);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->toolButton(S("tbChart"))->isVisible());
        // The chooser again returns a path without an extension, and the picture is expected under
        // the module code with ".png".
        const QString png = dir.filePath(QString::fromLatin1(k.module) + S(".png"));
        // The lambda captures k by reference, so the path follows the case of the current round.
        setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return dir.filePath(QString::fromLatin1(k.module)); });
        bool seen = false;
        whenModal<TfrmReportChart>([&](TfrmReportChart *d) {
            seen = true;
            // The window system's activation reaches the application a
            // little later than the window's.
            for (int i = 0; i < 100 && QApplication::activeWindow() != d; ++i)
                QTest::qWait(10);
            EXPECT_EQ(d->kind(), k.kind);
            EXPECT_EQ(d->data().categories, k.categories);
            const DrawnSeries s = drawn(d->chart());
            EXPECT_EQ(s.names, k.seriesNames);
            EXPECT_EQ(s.values, k.values);
            // Alt+E writes the picture that is checked after the dialog closes.
            QTest::keyClick(d, Qt::Key_E, Qt::AltModifier);
            // The pie of the first series: the same figures.
            QTest::keyClick(d, Qt::Key_P, Qt::AltModifier);
            EXPECT_EQ(d->kind(), reports::ChartKind::Pie);
            // The pie holds only the first series, with the same figures as the bars or the line.
            EXPECT_EQ(drawn(d->chart()).values, QList<QList<double>>{k.values.first()});
            QTest::keyClick(d, Qt::Key_Escape);
        });
        // Alt+T opens the chart of the report's rows; `seen` shows that the modal handler ran.
        QTest::keyClick(f.get(), Qt::Key_T, Qt::AltModifier);
        EXPECT_TRUE(seen);
        const QImage picture(png);
        EXPECT_FALSE(picture.isNull()) << png.toStdString();
        // A width over 300 pixels shows that a real picture was saved.
        EXPECT_GT(picture.width(), 300);
    }
}

TEST_P(ReportFormsTest, ChartPrintsAndLeavesOutCostForAnOperatorWithoutTheRight)
{
    {
        auto f = open("frmRptGoodsSale_T");
        ASSERT_TRUE(f);
        // makeChart builds the chart window without showing it, so it can be printed directly.
        auto chart = f->makeChart();
        ASSERT_TRUE(chart);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(S("chart.pdf"));
        {
            // The inner scope destroys the writer before the file size is read.
            QPdfWriter w(pdf);
            chart->printTo(w);
        }
        EXPECT_GT(QFileInfo(pdf).size(), 1000);
    }
    // Reports without a chart do not offer one.
    {
        auto f = open("frmRptSaleProfit_D");
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->toolButton(S("tbChart"))->isVisible());
        // Reports without a chart return null here and hide the chart button.
        EXPECT_EQ(f->makeChart(), nullptr);
    }
    c->execBatch(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '营业员', 0);"
                   "INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES "
                   "('02', 'frmRptSaleProfit_T', '001'), ('02', 'frmRptSaleProfit_T', '007');"));
    login("02");
    auto f = open("frmRptSaleProfit_T");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->costHidden());
    auto chart = f->makeChart();
    ASSERT_TRUE(chart);
    // Without the cost right only the amount series is drawn; the gross profit series is left out.
    EXPECT_EQ(drawn(chart->chart()).names, QStringList{S("金额")});
}

TEST_P(ReportFormsTest, StandardStylePrintsTheVisibleColumnsWithCaptionConditionAndTotals)
{
    QString item;
    QString text;
    setPrintHandler([&](TfrmCommonBase &form, QAction *a) {
        item = a->objectName();
        // The form's standard template is laid out with the same data the form prints, and the
        // text of every page is collected, so the test checks the printed result rather than the
        // form.
        const auto laid = printing::layoutReport(printing::ReportTemplate::fromBytes(form.standardTemplate()), form.printData());
        for (int p = 0; p < laid.pages.size(); ++p)
            text += laid.pageText(p);
    });
    auto f = open("frmRptGoodsSale_T");
    ASSERT_TRUE(f);
    // value(0) gives null on an empty menu, so the ASSERT below catches a menu with no items.
    QAction *std = f->printMenu()->actions().value(0);
    ASSERT_NE(std, nullptr);
    EXPECT_EQ(std->text(), S("标准样式"));
    std->trigger();
    setPrintHandler({});
    EXPECT_EQ(item, S("Std"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // "34" is the quantity total, 14 + 20, and 42.00 and 40.00 are the per-goods amounts.
    for (const char *expected : {"商品销售汇总表", "查询条件：[ 时间段: 2024-03-01至2024-03-31 ]", "货品编号", "价税合计",
                                 "G401", "苹果汁", "矿泉水", "合计", "82.00", "42.00", "40.00", "34"})
        EXPECT_TRUE(lines.contains(S(expected))) << expected << "\n" << text.toStdString();
    // The hidden id column does not print.
    EXPECT_FALSE(lines.contains(S("401")));
}

// Instantiates every test of the fixture once per database backend.
ZG_BOTH_BACKENDS(ReportFormsTest);

} // namespace
