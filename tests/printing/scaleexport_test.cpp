// The goods file for shop scales: the line of every scale model, the bytes
// of a whole file (GB18030 names, CR before CR LF, codes that are not five
// characters skipped, the "顶尖" numbering counting them), and the refusal
// of a code that is not made of digits.
#include "printing/scaleexport.h"

#include <gtest/gtest.h>

using namespace zg;
using namespace zg::printing;

namespace {

// Reads a literal as UTF-8, so the Chinese names compare as written.
QString S(const char *s) { return QString::fromUtf8(s); }

// Dereferences the parsed value without a check. Every literal passed in this file is a valid
// price.
Price price(const char *text) { return *Price::parse(QString::fromLatin1(text)); }

TEST(ScaleExport, EveryModelWritesItsLineLayout)
{
    struct Case
    {
        ScaleModel model;
        int position;
        const char *code;
        const char *name;
        const char *price;
        const char *line;
    };
    // Each case fixes one model's whole line. Dingjian writes the price × 100, rounded and
    // zero-padded to seven digits (123.456 becomes 0012346). Ishida writes it × 100 with a decimal
    // kept (12345.6). Toledo and Taihang write it as given.
    const Case cases[] = {
        {ScaleModel::Toledo, 1, "01234", "A", "12.5", "01234,01234,0,12.5,0,0,0,0,0,0,0,0,0,A,"},
        {ScaleModel::Dingjian, 3, "01234", "A", "12.5", "3,A,0,01234,0,0001250,4,0,0.000,0,0,0.000,0,0,0,0,0,0,0"},
        {ScaleModel::DigiSm80, 1, "01234", "A", "12.5", "0012340001250012401234000120000A@ @"},
        {ScaleModel::Taihang, 1, "01234", "A", "12.5", "01234,2401234,A,12.5,0,0,0,0,0,22,0,0,0,0,0,????????"},
        {ScaleModel::Ishida, 1, "01234", "A", "12.5", "01234,0,24,1250,0,01234,2,A"},
        // Whole prices, no price, more decimals than a scale keeps.
        {ScaleModel::Toledo, 1, "10001", "苹果", "8", "10001,10001,0,8,0,0,0,0,0,0,0,0,0,苹果,"},
        {ScaleModel::DigiSm80, 1, "10001", "苹果", "0", "0100010000000012410001000000000苹果@ @"},
        {ScaleModel::Dingjian, 1, "10001", "B", "123.456", "1,B,0,10001,0,0012346,4,0,0.000,0,0,0.000,0,0,0,0,0,0,0"},
        {ScaleModel::Ishida, 1, "10001", "B", "123.456", "10001,0,24,12345.6,0,10001,2,B"},
        {ScaleModel::Taihang, 1, "10001", "B", "0.5", "10001,2410001,B,0.5,0,0,0,0,0,22,0,0,0,0,0,????????"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scaleLine(c.model, c.position, {S(c.code), S(c.name), price(c.price)}), S(c.line))
            << scaleModelNames().at(int(c.model)).toStdString() << " " << c.price;
}

TEST(ScaleExport, ModelsHaveTheirNamesExtensionsAndFilters)
{
    EXPECT_EQ(scaleModelNames(), (QStringList{S("托利多"), S("顶尖"), S("DIGI SM-80"), S("太航"), S("石田")}));
    EXPECT_EQ(scaleModelOf(S("顶尖")), ScaleModel::Dingjian);
    // An empty name maps to no model, not to the first one.
    EXPECT_FALSE(scaleModelOf(QString()).has_value());
    EXPECT_EQ(scaleFileExtension(ScaleModel::Dingjian), S(".csv"));
    EXPECT_EQ(scaleFileExtension(ScaleModel::DigiSm80), S(".scl"));
    EXPECT_EQ(scaleFileExtension(ScaleModel::Ishida), S(".txt"));
    EXPECT_EQ(scaleFileFilter(ScaleModel::DigiSm80), S("Files (*.scl)"));
    EXPECT_EQ(scaleFileFilter(ScaleModel::Toledo), S("Text files (*.txt)"));
}

TEST(ScaleExport, AFileHoldsTheFiveCharacterCodesInGb18030WithCrBeforeCrLf)
{
    // The middle goods has a seven-character code and is left out of the file.
    const QList<ScaleGoods> goods{{S("00001"), S("香蕉"), price("3.2")},
                                  {S("0000123"), S("长代码"), price("1")},
                                  {S("00002"), S("B"), price("10")}};
    ScaleFile f = buildScaleFile(ScaleModel::Dingjian, goods);
    // badRow is -1 when no goods stopped the export.
    EXPECT_EQ(f.badRow, -1);
    // lines counts only the lines written: two of the three goods.
    EXPECT_EQ(f.lines, 2);
    // The goods with a long code still counts: the third goods is line 3.
    const QByteArray expected = QByteArray("1,\xcf\xe3\xbd\xb6,0,00001,0,0000320,4,0,0.000,0,0,0.000,0,0,0,0,0,0,0\r\r\n") +
                                "3,B,0,00002,0,0001000,4,0,0.000,0,0,0.000,0,0,0,0,0,0,0\r\r\n";
    EXPECT_EQ(f.bytes, expected);

    // An empty goods list gives an empty file and zero lines, with no error.
    f = buildScaleFile(ScaleModel::Ishida, {});
    EXPECT_TRUE(f.bytes.isEmpty());
    EXPECT_EQ(f.lines, 0);
}

TEST(ScaleExport, ACodeWithALetterStopsAtItsGoods)
{
    // Letters, a space, a sign and full-width digits are all refused, even though each of these
    // codes is five characters long.
    for (const char *bad : {"0A123", "12 34", "-1234", "１２３４５"}) {
        const ScaleFile f = buildScaleFile(ScaleModel::Toledo, {{S("00001"), S("A"), price("1")},
                                                                {S(bad), S("B"), price("1")},
                                                                {S("00003"), S("C"), price("1")}});
        // badRow is the index of the first bad goods (1). Export stops there, so only the first
        // goods' line is written and the third is not.
        EXPECT_EQ(f.badRow, 1) << bad;
        EXPECT_EQ(f.lines, 1) << bad;
    }
}

TEST(ScaleExport, TheExportTakesTheListsGoodsWithFiveCharacterCodes)
{
    // The list holds three goods, one with a seven-character code and one with no price, bar code
    // or unit.
    framework::RowSet list;
    list.setData({S("GoodsId"), S("Code"), S("Name"), S("BarCode"), S("SPrice1"), S("CPrice"), S("Unit1"), S("Model")},
                 {{1, S("00001"), S("香蕉"), S("2400001"), 3.2, 2.0, S("kg"), S("x")},
                  {2, S("0000123"), S("长代码"), QVariant(), 1.0, 0.5, S("个"), QVariant()},
                  {3, S("00002"), S("B"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}});
    const framework::RowSet rows = scaleExportRows(list);
    // The export keeps a fixed set of columns in its own order and drops Model.
    EXPECT_EQ(rows.columns(),
              (QStringList{S("GoodsId"), S("Code"), S("BarCode"), S("Name"), S("Unit1"), S("SPrice1"), S("CPrice")}));
    // Only the goods with five-character codes remain.
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.value(0, S("Code")).toString(), S("00001"));
    EXPECT_EQ(rows.value(1, S("Code")).toString(), S("00002"));
    const QList<ScaleGoods> goods = scaleGoodsOf(rows);
    ASSERT_EQ(goods.size(), 2);
    EXPECT_EQ(goods[0].price, price("3.2"));
    // A null SPrice1 becomes a default Price, which prints as zero.
    EXPECT_EQ(goods[1].price, Price()); // no price: 0
}

} // namespace
