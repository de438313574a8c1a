// Excel export of a row set: the workbook is unpacked with unzip and its
// worksheet and shared strings read back, so the tests see the cells Excel
// will see: their places, kinds (number or text) and values.
#include "common/testenv.h"
#include "common/xlsxreader.h"
#include "framework/rowset.h"
#include "framework/xlsxexport.h"

#include <QDate>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

using namespace zg;
using namespace zg::test;
using framework::FieldDef;
using framework::FieldList;
using framework::RowSet;

namespace {

using Cell = XlsxCell;

// An expected numeric cell: kind "n" with the value in the text form the worksheet holds, so a
// double 9.0 is expected as "9" and 12.5 as "12.5".
Cell num(const char *v)
{
    return {QStringLiteral("n"), QString::fromUtf8(v)};
}
// An expected text cell: kind "s" paired with the string itself, so readXlsxCells must already
// have resolved shared-string references for these comparisons to match.
Cell text(const QString &v)
{
    return {QStringLiteral("s"), v};
}
// Converts literals as UTF-8, so the Chinese strings below compare equal to what the export wrote.
Cell text(const char *v)
{
    return text(QString::fromUtf8(v));
}

// Two rows that exercise each kind of cell: qlonglong and int ids, codes with leading zeros, a
// name full of XML special characters that must be escaped, a fractional and a whole double, a
// negative qlonglong, dates, and a NULL memo in the first row.
RowSet sample()
{
    RowSet rs;
    // Column names come first and fix the column order; each row lists its values in that order,
    // so GoodsId lands in column A and Memo in column G.
    rs.setData({QStringLiteral("GoodsId"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Price"),
                QStringLiteral("Qty"), QStringLiteral("BillDate"), QStringLiteral("Memo")},
               {
                   {qlonglong(1), "0010", QStringLiteral("红富士苹果 <特级> & \"鲜\""), 12.5, 3, QDate(2024, 3, 5), QVariant()},
                   {2, "0002", QStringLiteral("白猫洗洁精"), 9.0, qlonglong(-40), QDate(2023, 12, 31), QStringLiteral("备注")},
               });
    return rs;
}

// Each test gets a fresh temporary directory, removed with the fixture, so exported files never
// collide between tests.
class XlsxExportTest : public testing::Test
{
protected:
    // Names may be Chinese, which also checks that the export handles non-ASCII paths.
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
};

TEST_F(XlsxExportTest, WritesEveryColumnByKindUnderAHeaderRow)
{
    const RowSet rs = sample();
    const QString file = path("全部.xlsx");
    QString error;
    // An empty field list exports every column in row-set order with field names as headers, and
    // an empty footer adds no row; the error text is streamed if the call fails.
    ASSERT_TRUE(framework::ExportDataSetToXls(file, true, rs, {}, {}, &error)) << error.toStdString();
    const QMap<QString, Cell> cells = readXlsxCells(file);

    const QMap<QString, Cell> expected{
        {"A1", text("GoodsId")},
        {"B1", text("Code")},
        {"C1", text("Name")},
        {"D1", text("Price")},
        {"E1", text("Qty")},
        {"F1", text("BillDate")},
        {"G1", text("Memo")},
        // Whole numbers as integers, fractions as numbers; codes with
        // leading zeros stay text; dates as their text; NULL leaves no cell.
        {"A2", num("1")},
        {"B2", text("0010")},
        {"C2", text("红富士苹果 <特级> & \"鲜\"")},
        {"D2", num("12.5")},
        {"E2", num("3")},
        {"F2", text("2024-03-05")},
        {"A3", num("2")},
        {"B3", text("0002")},
        {"C3", text("白猫洗洁精")},
        {"D3", num("9")},
        {"E3", num("-40")},
        {"F3", text("2023-12-31")},
        {"G3", text("备注")},
    };
    // Comparing the key lists first catches cells that should not exist, such as one written for
    // the NULL memo at G2, which the value loop alone would miss because it only visits expected
    // keys.
    EXPECT_EQ(cells.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(cells.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(XlsxExportTest, WritesVisibleFieldsInGridOrderWithCaptionsAndFooter)
{
    RowSet rs = sample();
    // Sorting by Qty puts -40 before 3, so the second sample row is exported first and the first
    // one second.
    rs.setSort(QStringLiteral("Qty ASC"));
    // Builds a grid column: field name, caption and visibility are the only parts the export is
    // expected to read here.
    auto field = [](const char *name, const char *caption, bool visible) {
        FieldDef f;
        f.fieldName = QString::fromUtf8(name);
        f.cFieldName = QString::fromUtf8(caption);
        f.isVisible = visible;
        return f;
    };
    // The list, not the row set, decides columns and order: GoodsId is hidden and skipped, Price
    // has an empty caption so its header falls back to "Price", and Missing is not in the row set,
    // so it gets a header but its cells stay empty (no C2 or C3).
    const FieldList fields{field("Name", "名称", true), field("GoodsId", "编号", false), field("Price", "", true),
                           field("Missing", "不存在", true), field("Code", "代码", true)};
    const QString file = path("grid.xlsx");
    // The footer values fill the row after the data, one per visible column from the left: header
    // in row 1, two data rows, footer in row 4.
    ASSERT_TRUE(framework::ExportDataSetToXls(file, true, rs, fields, {QStringLiteral("合计"), 21.5}));
    const QMap<QString, Cell> cells = readXlsxCells(file);
    const QMap<QString, Cell> expected{
        {"A1", text("名称")},       {"B1", text("Price")}, {"C1", text("不存在")}, {"D1", text("代码")},
        {"A2", text("白猫洗洁精")}, {"B2", num("9")},      {"D2", text("0002")},
        {"A3", text("红富士苹果 <特级> & \"鲜\"")},        {"B3", num("12.5")},   {"D3", text("0010")},
        {"A4", text("合计")},       {"B4", num("21.5")},
    };
    EXPECT_EQ(cells.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(cells.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(XlsxExportTest, WithoutHeaderTheRowsStartAtTheTopAndFilesAreReplaced)
{
    const QString file = path("replace.xlsx");
    {
        // A file that is not a workbook already sits at the target path; the export must overwrite
        // it rather than fail on it or add to it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a workbook");
    }
    RowSet rs = sample();
    // The filter sees source rows and keeps those whose column 0 (GoodsId) is 2, so only the
    // second sample row is exported.
    rs.setFilter([](const RowSet &s, int src) { return s.sourceValue(src, 0).toInt() == 2; });
    // With the header flag false the single remaining row is written as row 1.
    ASSERT_TRUE(framework::ExportDataSetToXls(file, false, rs));
    const QMap<QString, Cell> cells = readXlsxCells(file);
    EXPECT_EQ(cells.value(QStringLiteral("A1")), num("2"));
    EXPECT_EQ(cells.value(QStringLiteral("C1")), text("白猫洗洁精"));
    EXPECT_FALSE(cells.contains(QStringLiteral("A2")));
}

TEST_F(XlsxExportTest, ReportsAFileThatCannotBeWritten)
{
    QString error;
    // The parent folders do not exist; the export must return false and fill the error text
    // instead of creating them.
    EXPECT_FALSE(framework::ExportDataSetToXls(path("no/such/folder/x.xlsx"), true, sample(), {}, {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

class XlsxExportDbTest : public BackendTest
{
};
// Instantiates the parameterized suite once per backend.
ZG_BOTH_BACKENDS(XlsxExportDbTest);

TEST_P(XlsxExportDbTest, LoadedRowsGiveTheSameCellsOnBothBackends)
{
    auto c = newAccountDatabase(QStringLiteral("xlsx"));
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, SPrice1, TopQty, EndBuy) "
                           "VALUES (7, '007', :n, 12.75, 30, '2024-02-29')"),
            {{QStringLiteral("n"), QStringLiteral("中华牙膏")}});
    RowSet rs;
    // The values come from the driver rather than from typed literals, so the same expectations on
    // each backend check that whatever types it returns for the decimal, integer and date columns
    // export as the same cells.
    rs.load(*c, QStringLiteral("SELECT GoodsId, Code, Name, SPrice1, TopQty, EndBuy FROM B_Goods"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.xlsx"));
    ASSERT_TRUE(framework::ExportDataSetToXls(file, true, rs));
    const QMap<QString, Cell> cells = readXlsxCells(file);
    EXPECT_EQ(cells.value(QStringLiteral("A2")), num("7"));
    EXPECT_EQ(cells.value(QStringLiteral("B2")), text("007"));
    EXPECT_EQ(cells.value(QStringLiteral("C2")), text("中华牙膏"));
    EXPECT_EQ(cells.value(QStringLiteral("D2")), num("12.75"));
    EXPECT_EQ(cells.value(QStringLiteral("E2")), num("30"));
    // The date column is written as ISO text; the leap day makes a wrong day/month handling
    // visible.
    EXPECT_EQ(cells.value(QStringLiteral("F2")), text("2024-02-29"));
}

} // namespace
