// A stored purchase bill printed through its standard template: company
// data, number, every line (no filler lines), the total and its Chinese
// capitals, read back from the PDF; templates kept in M_Report with import
// and export byte for byte; damaged templates refused without changes.
#include "bills/billkind.h"
#include "bills/billprint.h"
#include "bills/billrowsets.h"
#include "bills/enginefixture.h"
#include "printing/pdftext.h"
#include "printing/printmessages.h"
#include "printing/reportlayout.h"
#include "printing/reportrenderer.h"
#include "printing/templatestore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;
using namespace zg::printing;

namespace {

// Turns UTF-8 literals into QString, since most texts here are Chinese.
QString S(const char *s) { return QString::fromUtf8(s); }

class BillPrintTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The table is emptied first, so the single row with AccountId 1 is exactly the one that
        // accountInfo(*c, 1) reads.
        c->exec(S("DELETE FROM S_AccountInfo"));
        c->exec(S("INSERT INTO S_AccountInfo (AccountId, CorpName, Address, Tel, TaxNo, Bank, BankId) "
                  "VALUES (1, '掌柜文具批发部', '人民路8号', '0571-88886666', '91330100MA2', '工商银行', '6222001')"));
    }

    /// Saves a purchase of `lines` pens at 2.50 + i cents each.
    QString savePurchase(int lines)
    {
        QList<QVariantMap> ls;
        for (int i = 0; i < lines; ++i)
            ls << line(i % 2 ? Pen : PartA, 1 + i % 3, 2.5 + i / 100.0);
        bills::Bill b = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, ls);
        return save(b);
    }

    framework::ReportSources sources(const QString &no, bool withFillers = false)
    {
        // The saved bill's rows go into the report with the account info and the maker name 张三,
        // which prints as "制单：张三".
        bills::BillRowSets rows = bills::loadBillRows(*c, bills::billKind(S("Buy")), no);
        if (withFillers) // the entry grid's empty rows
            for (int i = 0; i < 5; ++i)
                rows.lines.appendRow();
        return bills::billReportSources(rows, bills::accountInfo(*c, 1), S("张三"));
    }

    // The title is letter-spaced; the tests strip spaces from the extracted text before they match
    // "进货单".
    ReportTemplate standard() { return bills::standardBillTemplate(*c, bills::billKind(S("Buy")), S("进 货 单")); }
};

TEST_P(BillPrintTest, StandardTemplatePrintsHeadLinesTotalAndCompanyToPdf)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString no = savePurchase(3); // 1 x 2.50 + 2 x 2.51 + 3 x 2.52 = 15.08
    const framework::ReportSources src = sources(no, true);
    // The five filler rows were left out of the report's master rows.
    ASSERT_EQ(src.master.rowCount(), 3) << "filler lines left out";
    const LaidOutReport r = layoutReport(standard(), src);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(S("bill.pdf"));
    ASSERT_TRUE(ReportRenderer::writePdf(r, pdf));
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    // Spaces are removed because of the letter-spaced title and column padding in the extracted
    // text.
    const QString text = QString(pages[0]).remove(QLatin1Char(' '));
    for (const char *want : {"掌柜文具批发部", "进货单", "人民路8号", "0571-88886666", "91330100MA2", "工商银行",
                             "6222001", "文具厂", "总仓", "制单：张三", "钢笔", "笔芯", "15.08", "拾伍元零捌分"})
        if (!text.contains(S(want)))
            ADD_FAILURE() << "missing " << want << " in\n" << text.toStdString();
    EXPECT_TRUE(text.contains(no)) << text.toStdString();
    // Whole-word G11 or G14 matches are counted, one per printed line, so exactly three means no
    // filler line was printed.
    EXPECT_EQ(text.count(QRegularExpression(S("G1[14]\\b"))), 3) << "three lines, no filler\n" << text.toStdString();
}

TEST_P(BillPrintTest, A300LineBillBreaksOverPagesWithNumbersAndPageTotals)
{
    if (!havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString no = savePurchase(300);
    const LaidOutReport r = layoutReport(standard(), sources(no));
    QTemporaryDir dir;
    ASSERT_TRUE(ReportRenderer::writePdf(r, dir.filePath(S("big.pdf"))));
    const QStringList pages = pdfPages(dir.filePath(S("big.pdf")));
    ASSERT_GT(pages.size(), 5);
    double sum = 0;
    int lines = 0;
    for (int p = 0; p < pages.size(); ++p) {
        // Every page carries its number out of the page count and the bill number from the
        // repeated head.
        EXPECT_TRUE(pages[p].contains(S("第%1页 共%2页").arg(p + 1).arg(pages.size()))) << p;
        EXPECT_TRUE(pages[p].contains(no)) << "the head on every page";
        // Each page subtotal is read with its grouping commas removed; the sum over all pages must
        // equal the stored Amount within half a cent.
        const QRegularExpressionMatch m = QRegularExpression(S("本页小计：([0-9,.]+)")).match(pages[p]);
        ASSERT_TRUE(m.hasMatch()) << pages[p].toStdString();
        sum += QString(m.captured(1)).remove(QLatin1Char(',')).toDouble();
        lines += int(pages[p].count(QRegularExpression(S("G1[14]\\b"))));
    }
    EXPECT_EQ(lines, 300);
    const double total = num(S("SELECT Amount FROM I_Buy WHERE BillNo = :n"), {{S("n"), no}});
    EXPECT_NEAR(sum, total, 0.005);
    QLocale grouped(QLocale::C);
    // The C locale omits group separators by default. Setting DefaultNumberOptions turns them on,
    // so the total prints as, for example, 1,234.56.
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    EXPECT_TRUE(pages.last().contains(S("合计：") + grouped.toString(total, 'f', 2))) << pages.last().toStdString();
}

TEST_P(BillPrintTest, TemplatesExportAndImportByteForByte)
{
    TemplateStore store(*c);
    const QByteArray bytes = standard().toBytes();
    const int id = store.insert(S("frmBuy"), S("标准样式"), bytes);
    ASSERT_GT(id, 0);
    QTemporaryDir dir;
    const QString file = dir.filePath(S("进货单.zgr"));
    // The exported file must hold rptData unchanged.
    store.exportFile(id, file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    const int back = store.importFile(S("frmBuy"), file);
    const auto t = store.load(back);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->rptData, bytes);
    // An imported template is named after its file, with the extension kept.
    EXPECT_EQ(t->rptName, S("进货单.zgr")) << "named after the file, extension kept";
    // Ids grow by one, and the same file twice gives two templates: with the inserted one there
    // are three.
    EXPECT_EQ(store.importFile(S("frmBuy"), file), back + 1) << "the same file twice: two templates";
    EXPECT_EQ(store.list(S("frmBuy")).size(), 3);

    // Any file is accepted; it fails when it is printed.
    QFile junk(dir.filePath(S("junk.bin")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The explicit length keeps the leading zero bytes. The import stores them as they are, and
    // only fromBytes rejects them with ReportError.
    junk.write(QByteArray("\x00\x01\x02garbage", 10));
    junk.close();
    const int junkId = store.importFile(S("frmBuy"), junk.fileName());
    EXPECT_EQ(store.load(junkId)->rptData, QByteArray("\x00\x01\x02garbage", 10));
    EXPECT_THROW(ReportTemplate::fromBytes(store.load(junkId)->rptData), ReportError);

    EXPECT_TRUE(TemplateStore::isProtected(S("标准样式")));
    // Protection applies to the exact name only, so "标准样式2" is not protected.
    EXPECT_FALSE(TemplateStore::isProtected(S("标准样式2")));
    // An unknown id and a missing file both throw ReportError.
    EXPECT_THROW(store.exportFile(987654, dir.filePath(S("x"))), ReportError);
    EXPECT_THROW(store.importFile(S("frmBuy"), dir.filePath(S("missing"))), ReportError);
}

TEST_P(BillPrintTest, AnUnknownFieldGivesItsNameAndChangesNothing)
{
    TemplateStore store(*c);
    ReportTemplate t = standard();
    // The first item of the detail band is changed to a misspelled field name.
    t.band(BandType::MasterData)->items[0].text = S("[GoodsCodee]");
    const int id = store.insert(S("frmBuy"), S("错字"), t.toBytes());
    const QByteArray before = store.load(id)->rptData;
    const QString no = savePurchase(2);
    try {
        layoutReport(ReportTemplate::fromBytes(store.load(id)->rptData), sources(no));
        ADD_FAILURE() << "printed";
    } catch (const ReportError &e) {
        // The message names the unknown field inside Chinese quotation marks.
        EXPECT_TRUE(e.message().contains(S("“GoodsCodee”"))) << e.message().toStdString();
    }
    EXPECT_EQ(store.load(id)->rptData, before);
    // A failed layout leaves the stored bytes and the single M_Report row unchanged.
    EXPECT_EQ(count(S("M_Report")), 1);
}

ZG_BOTH_BACKENDS(BillPrintTest);

} // namespace
