// Line arithmetic: each edited column and what it recomputes, packs of
// negative (red reversal) quantities, lines without a pack unit, discounts
// of 0 and 100, the rounding of pack prices and amounts, and amounts typed
// by the operator.
#include "bills/linecalc.h"

#include <gtest/gtest.h>

using namespace zg;
using namespace zg::bills;

namespace {

/// A line written as its ten figures in the order UnitRate, Quantity,
/// PackQty, OddmentQty, Price, PPrice, TaxRate, TPrice, Discount, Amount.
LineValues line(const char *figures)
{
    const QStringList f = QString::fromLatin1(figures).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    EXPECT_EQ(f.size(), 10) << figures;
    auto at = [&](int i) { return i < f.size() ? f.at(i) : QStringLiteral("0"); };
    LineValues v;
    v.UnitRate = *Rate::parse(at(0));
    v.Quantity = *Qty::parse(at(1));
    v.PackQty = *Qty::parse(at(2));
    v.OddmentQty = *Qty::parse(at(3));
    v.Price = *Price::parse(at(4));
    v.PPrice = *Price::parse(at(5));
    v.TaxRate = *Rate::parse(at(6));
    v.TPrice = *Price::parse(at(7));
    v.Discount = *Rate::parse(at(8));
    v.Amount = *Money::parse(at(9));
    return v;
}

QString text(const LineValues &v)
{
    return QStringList{v.UnitRate.toString(), v.Quantity.toString(), v.PackQty.toString(),
                       v.OddmentQty.toString(), v.Price.toString(), v.PPrice.toString(),
                       v.TaxRate.toString(), v.TPrice.toString(), v.Discount.toString(), v.Amount.toString()}
        .join(QLatin1Char(' '));
}

// Every figure is exact: the line must equal the expected one digit for digit.
void expectLine(const LineValues &got, const LineValues &want, const char *name)
{
    EXPECT_EQ(text(got).toStdString(), text(want).toStdString()) << name;
}

struct CalcCase
{
    const char *name;
    const char *in;
    LineField changed;
    const char *want;
};

// Fields: UnitRate, Quantity, PackQty, OddmentQty, Price, PPrice, TaxRate, TPrice, Discount, Amount
const CalcCase kCalcCases[] = {
    {"quantity splits into packs and odd units",
     "12 30 0 0 10 120 0 10 0 0", LineField::Quantity,
     "12 30 2 6 10 120 0 10 0 300"},
    {"odd units of a full pack roll over",
     "12 30 2 15 10 120 0 10 0 300", LineField::OddmentQty,
     "12 39 3 3 10 120 0 10 0 390"},
    {"packs rebuild the quantity",
     "12 30 5 6 10 120 0 10 0 300", LineField::PackQty,
     "12 66 5 6 10 120 0 10 0 660"},
    {"red reversal: packs truncated toward zero",
     "12 -30 2 6 10 120 17 11.7 0 351", LineField::Quantity,
     "12 -30 -2 -6 10 120 17 11.7 0 -351"},
    {"red reversal with discount keeps the sign",
     "12 -3 0 3 10 120 0 10 80 24", LineField::Quantity,
     "12 -3 0 -3 10 120 0 10 80 -24"},
    {"3.6 at 1.2 is exactly 3 packs",
     "1.2 3.6 0 0 1 1.2 0 1 0 0", LineField::Quantity,
     "1.2 3.6 3 0 1 1.2 0 1 0 3.6"},
    {"price sets pack and tax-inclusive prices",
     "12 2 0 2 10 0 17 0 0 0", LineField::Price,
     "12 2 0 2 10 120 17 11.7 0 23.4"},
    {"tax-inclusive price sets price and pack price",
     "12 2 0 2 10 120 17 23.4 0 23.4", LineField::TPrice,
     "12 2 0 2 20 240 17 23.4 0 46.8"},
    {"tax rate change keeps the tax-inclusive price",
     "12 1 0 1 10 120 10 11.7 0 11.7", LineField::TaxRate,
     "12 1 0 1 10.636364 127.6364 10 11.7 0 11.7"},
    {"pack price sets price and tax-inclusive price",
     "12 24 2 0 0 60 10 0 0 0", LineField::PPrice,
     "12 24 2 0 5 60 10 5.5 0 132"},
    {"pack price rounded to 4 decimals, price not",
     "7 1 0 1 0.123456 0 0 0 0 0", LineField::Price,
     "7 1 0 1 0.123456 0.8642 0 0.123456 0 0.12"},
    {"no unit rate: price sets only the tax-inclusive price",
     "0 5 9 9 10 99 17 0 0 0", LineField::Price,
     "0 5 9 9 10 99 17 11.7 0 58.5"},
    {"no unit rate: tax-inclusive price sets the price",
     "0 5 0 0 10 0 17 23.4 0 0", LineField::TPrice,
     "0 5 0 0 20 0 17 23.4 0 117"},
    {"no unit rate: packs and pack price are left alone",
     "0 5 3 0 2 50 0 2 0 0", LineField::PackQty,
     "0 5 3 0 2 50 0 2 0 10"},
    {"no unit rate: a typed pack price divides by nothing",
     "0 5 0 0 2 50 0 2 0 10", LineField::PPrice,
     "0 5 0 0 2 50 0 2 0 10"},
    {"discount 0 means no discount",
     "0 3 0 0 10 0 0 10 0 0", LineField::Discount,
     "0 3 0 0 10 0 0 10 0 30"},
    {"discount 100 means no discount",
     "0 3 0 0 10 0 0 10 100 0", LineField::Discount,
     "0 3 0 0 10 0 0 10 100 30"},
    {"discount 85 charges 85 percent",
     "12 3 0 3 10 120 0 10 85 30", LineField::Discount,
     "12 3 0 3 10 120 0 10 85 25.5"},
    {"amount halves round away from zero",
     "0 1 0 0 0 0 0 2.675 0 0", LineField::Quantity,
     "0 1 0 0 0 0 0 2.675 0 2.68"},
    {"negative amount halves round away from zero",
     "0 -1 0 0 0 0 0 0.125 0 0", LineField::Quantity,
     "0 -1 0 0 0 0 0 0.125 0 -0.13"},
    {"amount of a third rounds to cents",
     "0 1 0 0 0 0 0 33.333333 0 0", LineField::Quantity,
     "0 1 0 0 0 0 0 33.333333 0 33.33"},
    {"tax rate of -100 percent leaves the price",
     "12 1 0 1 10 120 -100 5 0 0", LineField::TPrice,
     "12 1 0 1 10 120 -100 5 0 5"},
};

} // namespace

TEST(LineCalc, EditedFieldDrivesTheRecomputation)
{
    for (const CalcCase &c : kCalcCases) {
        LineValues l = line(c.in);
        CalcLine(l, c.changed);
        expectLine(l, line(c.want), c.name);
    }
}

TEST(LineCalc, WritesOnlyWhatTheEditedFieldDrives)
{
    LineValues l = line("12 30 0 0 10 120 0 10 0 0");
    EXPECT_EQ(CalcLine(l, LineField::Quantity),
              (QList<LineField>{LineField::PackQty, LineField::OddmentQty, LineField::Amount}));
    // A discount change touches the amount only, never packs or prices.
    EXPECT_EQ(CalcLine(l, LineField::Discount), QList<LineField>{LineField::Amount});
    EXPECT_EQ(CalcLine(l, LineField::Price),
              (QList<LineField>{LineField::PPrice, LineField::TPrice, LineField::Amount}));
}

TEST(LineCalc, SplitPacks)
{
    struct
    {
        const char *qty, *rate, *packs, *odd;
    } cases[] = {
        {"30", "12", "2", "6"},   {"-30", "12", "-2", "-6"}, {"11.5", "12", "0", "11.5"}, {"24", "12", "2", "0"},
        {"3.6", "1.2", "3", "0"}, {"0.7", "0.1", "7", "0"},  {"5", "0", "0", "5"},        {"0", "12", "0", "0"},
        // A unit rate with six places leaves odd units rounded to four.
        {"10", "3.333333", "3", "0"}, {"-7", "2.5", "-2", "-2"},
    };
    for (const auto &c : cases) {
        const Packs p = splitPacks(*Qty::parse(QString::fromLatin1(c.qty)), *Rate::parse(QString::fromLatin1(c.rate)));
        EXPECT_EQ(p.PackQty.toString(), QLatin1String(c.packs)) << c.qty << " at " << c.rate;
        EXPECT_EQ(p.OddmentQty.toString(), QLatin1String(c.odd)) << c.qty << " at " << c.rate;
    }
}

TEST(LineCalc, TypedAmountDerivesThePrice)
{
    // Amount 100 on 3 units at 80 %: TPrice 41.666…, amount shown 100.00.
    // The price keeps the six places of its column: 41.666667.
    LineValues l = line("0 3 0 0 0 0 0 0 80 100");
    const QList<LineField> written = AmountChanged(l);
    EXPECT_TRUE(written.contains(LineField::TPrice));
    EXPECT_TRUE(written.contains(LineField::Price));
    expectLine(l, line("0 3 0 0 41.666667 0 0 41.666667 80 100"), "amount 100 at 80 %");

    // With tax and a pack unit the price and pack price follow as well.
    LineValues t = line("12 24 2 0 0 0 17 0 0 280.8");
    AmountChanged(t);
    expectLine(t, line("12 24 2 0 10 120 17 11.7 0 280.8"), "with tax");

    // A red reversal line derives a positive price from a negative amount.
    LineValues r = line("0 -4 0 0 0 0 0 0 0 -50");
    AmountChanged(r);
    expectLine(r, line("0 -4 0 0 12.5 0 0 12.5 0 -50"), "red reversal");
}

TEST(LineCalc, TypedAmountWithoutQuantityChangesNothing)
{
    LineValues l = line("12 0 0 0 7 84 0 7 0 55");
    const LineValues before = l;
    EXPECT_TRUE(AmountChanged(l).isEmpty());
    expectLine(l, before, "quantity 0");
}

TEST(LineCalc, MapLineWritesOnlyItsOwnColumns)
{
    // A stock kind's line: no TPrice, TaxRate, Discount or PPrice columns.
    QVariantMap line{{"UnitRate", 10}, {"Quantity", 25}, {"PackQty", QVariant()}, {"OddmentQty", QVariant()},
                     {"Price", 4.5}, {"Amount", 0}};
    const QStringList written = CalcLine(line, LineField::Quantity);
    EXPECT_EQ(written, (QStringList{"PackQty", "OddmentQty", "Amount"}));
    EXPECT_DOUBLE_EQ(line.value("PackQty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(line.value("OddmentQty").toDouble(), 5);
    EXPECT_DOUBLE_EQ(line.value("Amount").toDouble(), 112.5);
    EXPECT_FALSE(line.contains("TPrice"));
    EXPECT_FALSE(line.contains("PPrice"));
    EXPECT_FALSE(line.contains("Discount"));

    // An empty discount counts as none and stays empty.
    QVariantMap sale{{"UnitRate", QVariant()}, {"Quantity", 2}, {"Price", 10}, {"TPrice", QVariant()},
                     {"TaxRate", QVariant()}, {"Discount", QVariant()}, {"Amount", QVariant()}};
    CalcLine(sale, LineField::Price);
    EXPECT_DOUBLE_EQ(sale.value("TPrice").toDouble(), 10);
    EXPECT_DOUBLE_EQ(sale.value("Amount").toDouble(), 20);
    EXPECT_TRUE(sale.value("Discount").isNull());

    // A typed amount needs Quantity, Discount, TPrice and Amount on the line.
    QVariantMap noDiscount{{"Quantity", 2}, {"Price", 10}, {"TPrice", 10}, {"Amount", 30}};
    EXPECT_TRUE(AmountChanged(noDiscount).isEmpty());
    EXPECT_DOUBLE_EQ(noDiscount.value("TPrice").toDouble(), 10);
    sale.insert("Amount", 30);
    const QStringList w = AmountChanged(sale);
    EXPECT_TRUE(w.contains("TPrice"));
    EXPECT_DOUBLE_EQ(sale.value("TPrice").toDouble(), 15);
    EXPECT_DOUBLE_EQ(sale.value("Price").toDouble(), 15);
}

TEST(LineCalc, WholeBillDiscountAndTaxRate)
{
    auto lines = [] {
        return QList<QVariantMap>{
            {{"Code", "A001"}, {"UnitRate", 12}, {"Quantity", 24}, {"Price", 10}, {"PPrice", 120}, {"TPrice", 10},
             {"TaxRate", 0}, {"Discount", QVariant()}, {"Amount", 240}},
            {{"Code", QVariant()}, {"Quantity", QVariant()}, {"Price", QVariant()}, {"TPrice", QVariant()},
             {"TaxRate", QVariant()}, {"Discount", QVariant()}, {"Amount", QVariant()}},
            {{"Code", "B002"}, {"UnitRate", 0}, {"Quantity", 3}, {"Price", 5}, {"TPrice", 5}, {"TaxRate", 0},
             {"Discount", 100}, {"Amount", 15}},
        };
    };

    QList<QVariantMap> d = lines();
    EXPECT_EQ(ApplyToAllLines(d, LineField::Discount, Rate::whole(90)), 2);
    EXPECT_DOUBLE_EQ(d[0].value("Amount").toDouble(), 216);
    EXPECT_DOUBLE_EQ(d[2].value("Amount").toDouble(), 13.5);
    EXPECT_TRUE(d[1].value("Discount").isNull()); // filler line untouched
    EXPECT_TRUE(d[1].value("Amount").isNull());

    // A tax rate keeps the tax-inclusive price and derives the price from it.
    QList<QVariantMap> t = lines();
    EXPECT_EQ(ApplyToAllLines(t, LineField::TaxRate, Rate::whole(25)), 2);
    EXPECT_DOUBLE_EQ(t[0].value("Price").toDouble(), 8);
    EXPECT_DOUBLE_EQ(t[0].value("PPrice").toDouble(), 96);
    EXPECT_DOUBLE_EQ(t[0].value("Amount").toDouble(), 240);
    EXPECT_DOUBLE_EQ(t[2].value("Price").toDouble(), 4);

    // 0 or less, or another column, changes nothing.
    QList<QVariantMap> n = lines();
    EXPECT_EQ(ApplyToAllLines(n, LineField::Discount, Rate()), 0);
    EXPECT_EQ(ApplyToAllLines(n, LineField::Price, Rate::whole(9)), 0);
    EXPECT_EQ(n, lines());
}
