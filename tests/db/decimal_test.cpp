// Exact figures: reading database values, text, rounding rules, products
// and quotients.
#include "db/decimal.h"

#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using namespace zg;

namespace {

// Wraps a UTF-8 literal as a QString, so the case tables below can hold plain char literals.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

TEST(Decimal, FromDbReadsEveryShapeADatabaseHandsOver)
{
    struct Case
    {
        // One input in a shape a driver can return: an invalid or typed-null QVariant, an integer,
        // a double or text.
        QVariant in;
        // The expected count of ten-thousandths, for example 333333 for 33.3333.
        qint64 moneyUnits;
    } cases[] = {
        {QVariant(), 0},
        {QVariant(QMetaType(QMetaType::Double)), 0}, // typed null
        {QVariant(S("")), 0},
        {QVariant(12), 120000},
        {QVariant(qint64(-3)), -30000},
        {QVariant(0.1), 1000},
        {QVariant(0.1 + 0.2), 3000},             // binary noise of a sum
        {QVariant(10000.000000018848), 100000000}, // a float SUM of 100,000 × 0.1
        {QVariant(S("33.3333")), 333333},
        {QVariant(S("-0.00005")), -1},             // fifth place rounds half away
        {QVariant(S("0.00004")), 0},
        {QVariant(S("  7.5 ")), 75000},
        {QVariant(S("1e2")), 1000000},
        {QVariant(2.675), 26750},
        {QVariant(S("abc")), 0},
    };
    // Streaming the input's text names the failing case, because one loop runs them all.
    for (const Case &c : cases)
        EXPECT_EQ(Money::fromDb(c.in).units(), c.moneyUnits) << c.in.toString().toStdString();

    // A price column keeps six places; a money column rounds them.
    EXPECT_EQ(Price::fromDb(3.333333).units(), 3333333);
    // At four places 3.333333 rounds to 3.3333, which is 33333 units. The Price above keeps six
    // places, which is 3333333 units.
    EXPECT_EQ(Money::fromDb(3.333333).units(), 33333);
    // 0.00005 is exactly half of the fourth place, and it rounds away from zero to one unit for
    // either sign.
    EXPECT_EQ(Money::fromDb(0.00005).units(), 1);
    EXPECT_EQ(Money::fromDb(-0.00005).units(), -1);
}

// Text with at most four places prints back unchanged. A fifth place rounds half away from zero,
// so 1.23456 gives 1.2346 and -1.23455 gives -1.2346. Thousands separators, stray letters and more
// digits than a qint64 count of units holds all make parse return nothing.
TEST(Decimal, ParseAndTextRoundTrip)
{
    for (const char *t : {"0", "12.5", "-0.0001", "123456789012.3456", "-7"}) {
        // parse returns an optional-like value: it is empty on refusal and is dereferenced for the
        // Money.
        const auto v = Money::parse(S(t));
        ASSERT_TRUE(v) << t;
        EXPECT_EQ(v->toString(), S(t));
    }
    for (const char *bad : {"", "-", ".", "1.2.3", "12a", "1,000", "99999999999999999999"})
        EXPECT_FALSE(Money::parse(S(bad))) << bad;
    // A leading or trailing dot is accepted, and a plus sign is dropped from the printed text.
    EXPECT_EQ(Money::parse(S(".5"))->toString(), S("0.5"));
    EXPECT_EQ(Money::parse(S("+3."))->toString(), S("3"));
    EXPECT_EQ(Money::parse(S("1.23456"))->toString(), S("1.2346"));
    EXPECT_EQ(Money::parse(S("-1.23455"))->toString(), S("-1.2346"));
    // toString(n) prints exactly n places, padding 5 to 5.00 and rounding 2.345 away from zero to
    // 2.35.
    EXPECT_EQ(Money::whole(5).toString(2), S("5.00"));
    EXPECT_EQ(Money::parse(S("2.345"))->toString(2), S("2.35"));
    EXPECT_EQ(Money::parse(S("-2.345"))->toString(2), S("-2.35"));
    // The most negative count has no positive counterpart, yet it still prints with its minus
    // sign. Only the first character is checked.
    EXPECT_EQ(Money::fromUnits(std::numeric_limits<qint64>::min()).toString().left(1), S("-"));
}

TEST(Decimal, ToDbIsTheNearestDoubleOfTheDecimal)
{
    // What a backend stores from the bound double reads back as the same
    // decimal, and the double is the one a literal of that text gives.
    for (const char *t : {"0.1", "33.33", "66.66", "100", "0.0001", "123456789.1234", "-9.9999"}) {
        const Money m = *Money::parse(S(t));
        EXPECT_EQ(m.toDb().toDouble(), QString(S(t)).toDouble()) << t;
        // Reading that double back through fromDb gives the same Money, so a value stored and
        // fetched again compares equal.
        EXPECT_EQ(Money::fromDb(m.toDb()), m) << t;
    }
    const Price p = *Price::parse(S("3.333333"));
    EXPECT_EQ(p.toDb().toDouble(), 3.333333);
}

TEST(Decimal, SumsAndComparisonsAreExact)
{
    Money total;
    const Money tenth = *Money::parse(S("0.1"));
    // After 100000 additions of 0.1 the total is exactly 10000, because whole units are added. A
    // double sum drifts, as the ...018848 case above shows.
    for (int i = 0; i < 100000; ++i)
        total += tenth;
    EXPECT_EQ(total, Money::whole(10000));

    // Three shares of a hundred add to exactly 100, so a < comparison cannot misjudge a settled
    // total.
    const Money settled = *Money::parse(S("33.33")) + *Money::parse(S("33.33")) + *Money::parse(S("33.34"));
    EXPECT_EQ(settled, Money::whole(100));
    EXPECT_FALSE(settled < Money::whole(100));
    // An addition past the qint64 maximum throws overflow_error instead of wrapping around.
    // Negating the minimum throws too, since its positive value does not fit.
    EXPECT_THROW(Money::fromUnits(std::numeric_limits<qint64>::max()) + Money::fromUnits(1), std::overflow_error);
    EXPECT_THROW(-Money::fromUnits(std::numeric_limits<qint64>::min()), std::overflow_error);
}

// Each line multiplies a six-place Price by a Qty and rounds the product to cents, halves away
// from zero.
TEST(Decimal, RoundingRules)
{
    struct Case
    {
        const char *price;
        const char *qty;
        const char *cents;
    } lines[] = {
        {"0.333333", "3", "1.00"},     // 0.999999
        {"1.005", "1", "1.01"},        // a half rounds away from zero
        {"1.005", "-1", "-1.01"},
        {"41.666667", "2.4", "100.00"}, // 100.0000008
        {"2.5", "0.001", "0.00"},      // 0.0025: below half a cent
        {"2.5", "0.002", "0.01"},      // 0.005: half a cent
    };
    // toCents rounds to two places. For example, 41.666667 × 2.4 = 100.0000008 gives 100.00, and
    // 2.5 × 0.002 = 0.005 is exactly half a cent and gives 0.01.
    for (const Case &c : lines)
        EXPECT_EQ((*Price::parse(S(c.price)) * *Qty::parse(S(c.qty))).toCents().toString(2), S(c.cents))
            << c.price << " x " << c.qty;

    // Pack price: 4 places; cost and stored prices: 6.
    EXPECT_EQ((*Price::parse(S("3.333333")) * *Rate::parse(S("12"))).toPackPrice().toString(), S("40"));
    // toPackPrice keeps four places: 0.123456 gives 0.1235, and 3.333333 × 12 = 39.999996 gives
    // 40.
    EXPECT_EQ((*Price::parse(S("0.123456")) * *Rate::parse(S("1"))).toPackPrice().toString(), S("0.1235"));
    // The second argument of dividedBy is the number of places kept. 20 / 3 = 6.6666… rounds up to
    // 6.666667, and -20 / 3 rounds symmetrically to -6.666667.
    EXPECT_EQ(Exact::whole(10).dividedBy(Exact::whole(3), 6).toCostPrice().toString(), S("3.333333"));
    EXPECT_EQ(Exact::whole(20).dividedBy(Exact::whole(3), 6).toCostPrice().toString(), S("6.666667"));
    EXPECT_EQ(Exact::whole(-20).dividedBy(Exact::whole(3), 6).toCostPrice().toString(), S("-6.666667"));
    // A default Exact acts as zero, and dividing by it throws domain_error.
    EXPECT_THROW(Exact::whole(1).dividedBy(Exact(), 6), std::domain_error);

    // Tax: price 10 at 17 % is 11.7 tax included, and back.
    EXPECT_EQ(priceWithTax(Price::whole(10), Rate::whole(17)).toString(), S("11.7"));
    // Adding tax multiplies by 1 + rate/100, so 10 × 1.17 = 11.7. Removing it divides, so 23.4 /
    // 1.17 = 20 and 10 / 1.13 = 8.8495575… gives 8.849558 at six places. A rate of -100 makes the
    // divisor zero, so priceBeforeTax returns nothing.
    EXPECT_EQ(priceBeforeTax(*Price::parse(S("23.4")), Rate::whole(17))->toString(), S("20"));
    EXPECT_EQ(priceBeforeTax(Price::whole(10), Rate::whole(13))->toString(), S("8.849558"));
    EXPECT_FALSE(priceBeforeTax(Price::whole(10), Rate::whole(-100)));
}

// Each Exact carries its own scale, and comparison and addition align the scales first. So a
// scale-10 product equals a whole 18, and adding a Qty's Exact to it converts back to a Qty
// exactly.
TEST(Decimal, ExactArithmeticAlignsScales)
{
    const Exact a = *Qty::parse(S("1.5")) * *Rate::parse(S("12")); // scale 10
    EXPECT_EQ(a, Exact::whole(18));
    EXPECT_LT(Exact::whole(18) - a, Exact(1, 20));
    EXPECT_EQ((a + Qty::whole(2).exact()).toQty(), Qty::whole(20));
    // With zero places, -39 / 12 = -3.25 rounds to -3, and truncated returns that whole value.
    EXPECT_EQ(Exact::whole(-39).dividedBy(Exact::whole(12), 0).truncated(), -3); // -3.25 rounds to -3
    // At four places, -30 / 12 = -2.5 stays -2.5, and truncated cuts it toward zero to -2 rather
    // than rounding it to -3.
    EXPECT_EQ(Qty::whole(-30).exact().dividedBy(Rate::whole(12).exact(), 4).truncated(), -2);
}

// toStoredValue rounds a double or numeric text to the column's places, with halves away from
// zero, so 2.00005 gives 2.0001. A null passes through, and non-numeric text comes back as it was
// given.
TEST(Decimal, StoredValuesFollowTheColumnScale)
{
    // 0.1 + 0.2 is not the double 0.3, but rounding it to four places yields exactly that double.
    EXPECT_EQ(toStoredValue(0.1 + 0.2, 4).toDouble(), 0.3);
    EXPECT_EQ(toStoredValue(1.0 / 3, 4).toDouble(), 0.3333);
    EXPECT_EQ(toStoredValue(1.0 / 3, 6).toDouble(), 0.333333);
    EXPECT_EQ(toStoredValue(S("2.00005"), 4).toDouble(), 2.0001);
    EXPECT_EQ(toStoredValue(7, 4).toDouble(), 7.0);
    EXPECT_TRUE(toStoredValue(QVariant(), 4).isNull());
    EXPECT_EQ(toStoredValue(S("n/a"), 4), QVariant(S("n/a")));
}

// Column decimals of any size a column holds: text in and out exactly, the
// nearest double, and the decimal a double stands for in a column.
TEST(Decimal, ColumnDecimalsBeyondADouble)
{
    const struct
    {
        const char *text;
        int scale;
        const char *canonical; ///< nullptr: refused
    } texts[] = {
        {"99999999999999.9999", 4, "99999999999999.9999"},
        {"999999999999999.9999", 4, "999999999999999.9999"},
        {"-0.0001", 4, "-0.0001"},
        {"12.5", 4, "12.5000"},
        {"7", 6, "7.000000"},
        {".5", 4, "0.5000"},
        {"-0", 4, "0.0000"},
        {"+3.25", 4, "3.2500"},
        {"1234567890123.456789", 6, "1234567890123.456789"},
        {"123456789012345678901234567890.1234", 4, "123456789012345678901234567890.1234"},
        {"12.34567", 4, nullptr}, // more places than the column: no rounding here
        {"1e3", 4, nullptr},
        {" 1", 4, nullptr},
        {"1,5", 4, nullptr},
        {"", 4, nullptr},
        {"-", 4, nullptr},
        {"1.2.3", 4, nullptr},
        {"NaN", 4, nullptr},
        {"1234567890123456789012345678901234.0", 4, nullptr}, // beyond 36 digits
    };
    // decimalUnits reads text exactly into an integer count at the column scale. The 34-digit case
    // shows that the count is wider than a qint64. Exponents, spaces, commas, NaN and places
    // beyond the scale are all refused. decimalText writes the count back padded to the scale, and
    // it prints -0 as 0.0000.
    for (const auto &k : texts) {
        SCOPED_TRACE(k.text);
        const auto units = decimalUnits(S(k.text), k.scale);
        // Presence must match the table, so a wrong acceptance or refusal fails before any text is
        // compared.
        ASSERT_EQ(units.has_value(), k.canonical != nullptr);
        if (units)
            EXPECT_EQ(decimalText(*units, k.scale), S(k.canonical));
    }

    // A double gives back its decimal up to 15 digits, and loses the rest.
    const struct
    {
        const char *text;
        int scale;
        const char *fromDouble; ///< the decimal its nearest double stands for
    } doubles[] = {
        {"123456789012.3456", 4, "123456789012.3456"},
        {"-0.0001", 4, "-0.0001"},
        {"0.000001", 6, "0.000001"},
        {"2.6750", 4, "2.6750"},
        {"12345678901234.5678", 4, "12345678901234.5680"},
        {"99999999999999.9999", 4, "100000000000000.0000"},
        {"-99999999999999.9999", 4, "-100000000000000.0000"},
        {"1234567890123.456789", 6, "1234567890123.456800"},
        {"7777777777777.777777", 6, "7777777777777.777000"},
    };
    for (const auto &k : doubles) {
        SCOPED_TRACE(k.text);
        const auto units = decimalUnits(S(k.text), k.scale);
        ASSERT_TRUE(units);
        const double d = decimalToDouble(*units, k.scale);
        EXPECT_EQ(d, S(k.text).toDouble()) << "not the nearest double";
        const auto back = decimalOfDouble(d, k.scale);
        ASSERT_TRUE(back);
        EXPECT_EQ(decimalText(*back, k.scale), S(k.fromDouble));
    }
    // Halves of the column's last place round away from zero.
    EXPECT_EQ(decimalText(*decimalOfDouble(0.00005, 4), 4), S("0.0001"));
    EXPECT_EQ(decimalText(*decimalOfDouble(-0.00005, 4), 4), S("-0.0001"));
    // The double 2.675 lies just below 2.675, yet the result is 2.68. So the decimal the double
    // stands for is rounded, not its binary value.
    EXPECT_EQ(decimalText(*decimalOfDouble(2.675, 2), 2), S("2.68"));
    // Infinity, NaN and 1e40, which has more digits than the 36 a column holds, all give nothing.
    for (double d : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e40})
        EXPECT_FALSE(decimalOfDouble(d, 4)) << d;
}

} // namespace
