// Bar-code labels: which goods a typed text names, one print row per label,
// and a sheet of 30 labels written to PDF whose bar codes a real decoder
// (zbarimg) reads back as the goods' bar codes. On both backends.
#include "common/testenv.h"
#include "printing/labels.h"
#include "printing/reportlayout.h"
#include "printing/reportrenderer.h"
#include "printing/standardtemplate.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;
using namespace zg::printing;

namespace {

// Turns UTF-8 literals into QString for the Chinese goods data.
QString S(const char *s) { return QString::fromUtf8(s); }
}

// Lets the test framework print QStringList mismatches as readable lists. It sits at global scope
// so that lookup finds it for Qt's global types.
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']'; }

namespace {

class LabelsTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Goods 4 is not in use, and goods 5 has a Code equal to goods 2's BarCode, so the
        // lookup's precedence can be checked.
        c = newAccountDatabase(S("labels"));
        // GoodsId, Code, Name, BarCode, FindCode, PKBarCode, Model, IsUsed
        const QList<QVariantList> goods{
            {1, S("1001"), S("可口可乐"), S("6901234567892"), S("KKKL"), S("16901234567899"), S("330ml"), 1},
            {2, S("1002"), S("百事可乐"), S("6901234567908"), S("BSKL"), QVariant(), S("600ml"), 1},
            {3, S("1003"), S("雪碧"), S("6901234567915"), S("XB"), QVariant(), S("330ml"), 1},
            {4, S("1004"), S("停用汽水"), S("6901234567922"), S("TYQS"), QVariant(), QVariant(), 0},
            {5, S("6901234567908"), S("编码像条码"), QVariant(), S("BMXTM"), QVariant(), QVariant(), 1},
        };
        for (const QVariantList &g : goods)
            c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, FindCode, PKBarCode, Model, IsUsed, SPrice1, "
                      "Unit1) VALUES (:Id, :Code, :Name, :BarCode, :FindCode, :PK, :Model, :Used, 3.5, '瓶')"),
                    {{S("Id"), g[0]}, {S("Code"), g[1]}, {S("Name"), g[2]}, {S("BarCode"), g[3]},
                     {S("FindCode"), g[4]}, {S("PK"), g[5]}, {S("Model"), g[6]}, {S("Used"), g[7]}});
    }

    std::unique_ptr<db::Connection> c;
};

TEST_P(LabelsTest, ATypedTextNamesAGoodsInUseByCodeBarCodeFindCodePackCodeOrAUniquePart)
{
    struct Case
    {
        const char *text;
        int goodsId; // 0: none (the selector opens)
    };
    // Text is trimmed, then matched on code, bar code, find code or pack bar code. "kkkl" finds
    // nothing while "KKKL" finds goods 1. "600ML" reaches the goods whose model is 600ml, and a
    // part shared by two goods gives none, as do '%' and a quote.
    const Case cases[] = {
        {"1001", 1},           {" 1002 ", 2},  {"6901234567915", 3}, {"kkkl", 0}, {"KKKL", 1},
        {"16901234567899", 1}, {"雪", 3},      {"600ML", 2},         {"可乐", 0}, // two goods
        {"6901234567922", 0}, // a goods not in use
        {"6901234567908", 5}, // a code wins over a bar code
        {"", 0},               {"没有", 0},    {"%", 0},             {"'", 0},
    };
    for (const Case &k : cases) {
        const std::optional<int> id = labelGoodsOfText(*c, S(k.text));
        EXPECT_EQ(id.value_or(0), k.goodsId) << k.text;
    }
    // labelGoods returns one row for a known id and none for an unknown one.
    EXPECT_EQ(labelGoods(*c, 3).value(0, S("Name")).toString(), S("雪碧"));
    EXPECT_EQ(labelGoods(*c, 99).rowCount(), 0);
}

TEST_P(LabelsTest, EveryLabelIsOneRowAndThirtyLabelsDecodeToTheGoodsBarCodes)
{
    framework::RowSet entry;
    // The entry sheet mirrors the label grid, with Num holding how many labels each line asks for.
    entry.setData({S("GoodsId"), S("Code"), S("Name"), S("BarCode"), S("SPrice1"), S("Unit1"), S("Num")}, {});
    // Copies every column that labelGoods also has into a new sheet row, then sets Num.
    auto add = [&](int goodsId, const QVariant &num) {
        const framework::RowSet g = labelGoods(*c, goodsId);
        const int r = entry.appendRow();
        for (const QString &col : entry.columns())
            if (g.hasColumn(col))
                entry.setValue(r, col, g.value(0, col));
        entry.setValue(r, S("Num"), num);
    };
    add(1, 12);
    entry.appendRow();   // an empty line of the sheet
    add(2, 0);           // no label
    add(3, 10);
    add(5, -2);          // no label
    add(2, 8);
    // Each line becomes Num rows with Num 1; blank lines and zero or negative counts give none, so
    // 12 + 10 + 8 = 30 rows.
    const framework::RowSet rows = labelPrintRows(entry);
    ASSERT_EQ(rows.rowCount(), 30);
    QStringList expected;
    for (int r = 0; r < rows.rowCount(); ++r) {
        EXPECT_EQ(rows.value(r, S("Num")).toInt(), 1);
        expected << rows.value(r, S("BarCode")).toString();
    }
    EXPECT_EQ(expected.count(S("6901234567892")), 12);
    EXPECT_EQ(expected.count(S("6901234567915")), 10);
    EXPECT_EQ(expected.count(S("6901234567908")), 8);

    framework::ReportSources data;
    data.master = rows;
    const LaidOutReport laid = layoutReport(standardLabelTemplate(), data);
    QTemporaryDir dir;
    // When ZG_KEEP_LABELS is set, the directory is kept and the PDF path is printed for a manual
    // look.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("ZG_KEEP_LABELS"));
    const QString pdf = dir.filePath(S("labels.pdf"));
    ASSERT_TRUE(ReportRenderer::writePdf(laid, pdf, S("条码标签")));
    if (!qEnvironmentVariableIsEmpty("ZG_KEEP_LABELS"))
        std::cerr << pdf.toStdString() << "\n";
    // The PDF is always written and checked; only the decoding step is skipped when either tool is
    // missing.
    if (QProcess::execute(S("sh"), {S("-c"), S("command -v zbarimg >/dev/null && command -v pdftoppm >/dev/null")}) != 0)
        GTEST_SKIP() << "zbarimg (zbar-tools) or pdftoppm (poppler-utils) is not installed";
    ASSERT_EQ(QProcess::execute(S("pdftoppm"), {S("-r"), S("300"), S("-png"), pdf, dir.filePath(S("page"))}), 0);
    // One picture per label (the sheet's grid: three across, 27.7 mm high,
    // from the margins), all decoded in one run: a decoder reports a symbol
    // once per picture, so every label must be read on its own.
    const ReportTemplate t = standardLabelTemplate();
    // At 300 dpi a millimetre is about 11.81 pixels.
    const double pxPerMm = 300 / 25.4;
    // Label width is the printable page width divided by the column count; label height comes from
    // the first band.
    const double labelW = (t.pageWidth - t.marginLeft - t.marginRight) / t.columns;
    const double labelH = t.bands.constFirst().height;
    QStringList pictures;
    for (const QString &png : QDir(dir.path()).entryList({S("page*.png")}, QDir::Files, QDir::Name)) {
        const QImage page(dir.filePath(png));
        ASSERT_FALSE(page.isNull());
        // Ten rows of labels across each page's columns are cut into separate pictures.
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < t.columns; ++col) {
                const QRect cell(int((t.marginLeft + col * labelW) * pxPerMm), int((t.marginTop + row * labelH) * pxPerMm),
                                 int(labelW * pxPerMm), int(labelH * pxPerMm));
                const QString file = dir.filePath(S("%1-%2-%3.png").arg(png).arg(row).arg(col));
                ASSERT_TRUE(page.copy(cell).save(file));
                pictures << file;
            }
    }
    QProcess z;
    z.start(S("zbarimg"), QStringList{S("--quiet"), S("--raw")} + pictures);
    // All pictures are decoded in one run, allowed up to two minutes.
    ASSERT_TRUE(z.waitForFinished(120000));
    QStringList decoded;
    for (const QString &line : QString::fromLatin1(z.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            decoded << line.trimmed();
    // Decoding order does not follow label order, so both lists are sorted and compared as
    // collections.
    expected.sort();
    decoded.sort();
    EXPECT_EQ(decoded, expected);
}

ZG_BOTH_BACKENDS(LabelsTest);

} // namespace
