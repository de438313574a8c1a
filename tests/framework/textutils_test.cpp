// Amounts in Chinese capitals, the number and date checks of typed text,
// and the small text helpers.
#include "framework/textutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

using namespace zg::framework;

namespace {

struct AmountCase
{
    double amount;
    const char *words;
};

// The amount is printed with 17 significant digits so a failure shows the exact double that was
// converted.
void expectAll(const std::initializer_list<AmountCase> &cases, ChineseAmountMode mode)
{
    for (const auto &k : cases)
        EXPECT_EQ(AmountToChinese(k.amount, mode), QString::fromUtf8(k.words)) << std::setprecision(17) << k.amount;
}

// Each case pairs an amount with its full capital spelling, covering zero, fractions, inner zeros,
// the 万 and 亿 groups and a negative.
TEST(DToCC, DocumentedExamples)
{
    const AmountCase cases[] = {
        {0, "零元整"},
        {12, "拾贰元整"},
        {105.5, "壹佰零伍元伍角"},
        {1000.05, "壹仟元零伍分"},
        {0.3, "叁角"},
        {11000, "壹万壹仟元整"},
        {100200, "拾万零贰佰元整"},
        {123456789.12, "壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分"},
        {100001000, "壹亿零壹仟元整"},
        {210012, "贰拾壹万零拾贰元整"},
        {-8, "负捌元整"},
        {10, "拾元整"},
        {100000000, "壹亿元整"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(DToCC(k.amount), QString::fromUtf8(k.words)) << k.amount;
}

// A run of zero digits inside the number reads as one 零, and an all-zero group drops its unit:
// 10010010 splits into 1001 and 0010, giving 壹仟零壹万, then 零拾, then 元整.
TEST(DToCC, GroupsAndZeros)
{
    expectAll({
                  {15, "拾伍元整"},  // 拾 alone only for a leading ten
                  {20, "贰拾元整"},
                  {110, "壹佰壹拾元整"},
                  {1001, "壹仟零壹元整"},
                  {1010, "壹仟零壹拾元整"},
                  {1100, "壹仟壹佰元整"},
                  {9999, "玖仟玖佰玖拾玖元整"},
                  {10000, "壹万元整"},
                  {100005, "拾万零伍元整"},
                  {1000000, "壹佰万元整"},
                  {10010010, "壹仟零壹万零拾元整"},
                  {100000005, "壹亿零伍元整"},
                  {100010000, "壹亿零壹万元整"},
                  {110000000, "壹亿壹仟万元整"},
                  {100000100, "壹亿零壹佰元整"},
                  {1000000000, "拾亿元整"},
              },
              ChineseAmountMode::Money);
}

// When only fen follow the yuan a 零 stands for the empty jiao, as in 10.01; an amount with a
// fractional part never ends in 整.
TEST(DToCC, Fractions)
{
    expectAll({
                  {0.1, "壹角"},
                  {0.05, "伍分"},        // no 零 when there are no yuan
                  {0.35, "叁角伍分"},
                  {10.1, "拾元壹角"},
                  {10.01, "拾元零壹分"},
                  {10.5, "拾元伍角"},
                  {0.1 + 0.2, "叁角"},   // binary noise is rounded away
              },
              ChineseAmountMode::Money);
}

// The double nearest 1.005 is slightly below it, yet it rounds up to 1.01, so the rounding follows
// the decimal text of the amount rather than its binary value.
TEST(DToCC, RoundsToCentsOnTheDecimalText)
{
    expectAll({
                  {1.005, "壹元零壹分"},   // rounds to 1.01 though the double is below 1.005
                  {2.675, "贰元陆角捌分"},
                  {1.004, "壹元整"},
                  {0.994, "玖角玖分"},
                  {0.995, "壹元整"},       // the carry reaches the yuan
                  {9999.995, "壹万元整"},
                  {0.001, "零元整"},
                  {-1.005, "负壹元零壹分"}, // halves away from zero
              },
              ChineseAmountMode::Money);
}

// Zero of either sign gives 零元整 with no sign, while -0.001 keeps 负 after rounding to zero.
TEST(DToCC, Negatives)
{
    expectAll({
                  {-0.5, "负伍角"},
                  {-1000.05, "负壹仟元零伍分"},
                  {-210012, "负贰拾壹万零拾贰元整"},
                  {-0.0, "零元整"},        // negative zero is not negative
                  {-0.001, "负零元整"},     // the sign is taken before rounding
              },
              ChineseAmountMode::Money);
}

// The count of 亿 is itself spelled with 万, so 1e12, which is 10000 亿, reads 壹万亿 and 1e16 reads
// 壹亿亿.
TEST(DToCC, LargeAmounts)
{
    expectAll({
                  {123456789012.34, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分"},
                  {1e12, "壹万亿元整"},          // the part above 亿 gets its own 万
                  {1000500000000, "壹万零伍亿元整"},
                  {1e16, "壹亿亿元整"},
              },
              ChineseAmountMode::Money);
}

// NaN and both infinities give a null QString instead of words.
TEST(DToCC, NotANumberGivesNothing)
{
    EXPECT_EQ(DToCC(std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(DToCC(std::numeric_limits<double>::infinity()), QString());
    EXPECT_EQ(DToCC(-std::numeric_limits<double>::infinity()), QString());
}

// Group mode spells the integer part as in money mode but without 元 or 整, then reads every digit
// after 点 one by one, as 1.005 shows.
TEST(DToCC, GroupModeSpellsDigits)
{
    expectAll({
                  {0, "零"},
                  {-3, "负叁"},
                  {12.5, "拾贰点伍"},
                  {100200, "拾万零贰佰"},
                  {1.005, "壹点零零伍"}, // no rounding in group mode
                  {3.0, "叁"},
              },
              ChineseAmountMode::Group);
}

// The accepted range is that of a 32-bit int: 2147483647 passes, 2147483648 fails, and so does a
// part after the point beyond that limit; exponents, grouping commas, hex and full-width digits
// are all refused.
TEST(TextIsNumber, Table)
{
    const struct
    {
        const char *text;
        bool number;
    } cases[] = {
        {"0", true},
        {"007", true},
        {"12", true},
        {"+12", true},
        {"-12", true},
        {" 12", true},   // leading blanks are skipped
        {"12.50", true},
        {"-3.2", true},
        {" 12 . 5 ", true}, // with a point, both parts are trimmed
        {"1.-5", true},  // each part on its own is an integer
        {"2147483647", true},
        {"-99999998", true},
        {"", false},
        {" ", false},
        {"-", false},
        {"--1", false},
        {".5", false},
        {"5.", false},
        {".", false},
        {"1e3", false},
        {"1.5e3", false},
        {"1,000", false},
        {"1.2.3", false}, // everything after the first point is one part
        {"12 ", false},  // without a point the text is not trimmed at the end
        {"1 2", false},
        {"abc", false},
        {"0x1F", false},
        {"１２", false},  // full-width digits
        {"2147483648", false},
        {"-99999999", false}, // the conversion's failure value
        {"-100000000", false},
        {"1.2147483648", false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(IsNumber(QString::fromUtf8(k.text)), k.number) << '"' << k.text << '"';
}

// A date is year-month-day with dashes, one-digit month and day allowed, and checked against the
// calendar, so 2023-02-29 fails; a time may follow after one or more blanks or stand alone, with
// hour below 24 and minute below 60.
TEST(TextIsDateTime, Table)
{
    const struct
    {
        const char *text;
        bool dateTime;
    } cases[] = {
        {"2024-02-29", true},
        {"2024-2-9", true},
        {" 2024-01-01 ", true},
        {"2024-02-29 13:45:00", true},
        {"2024-02-29 13:45", true},
        {"2024-01-01  23:59:59.999", true},
        {"13:45:00", true},
        {"8:05", true},
        {"", false},
        {"2023-02-29", false},
        {"2024-13-01", false},
        {"2024-00-10", false},
        {"24:00", false},
        {"12:60", false},
        {"12", false},
        {"2024/01/01", false},
        {"01-01-2024", false},
        {"2024-01-01T10:00:00", false},
        {"2024-01-01 10:00 x", false},
        {"10:00 2024-01-01", false},
        {"abc", false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(IsDateTime(QString::fromUtf8(k.text)), k.dateTime) << '"' << k.text << '"';
}

// LeftStr and RightStr count characters, so each Chinese character counts as one; a count past the
// length returns the whole string and zero or less an empty one.
TEST(TextHelpers, Table)
{
    const QString s = QStringLiteral("红富士苹果");
    EXPECT_EQ(LeftStr(s, 2), QStringLiteral("红富"));
    EXPECT_EQ(LeftStr(s, 9), s);
    EXPECT_EQ(LeftStr(s, 0), QString());
    EXPECT_EQ(LeftStr(s, -1), QString());
    EXPECT_EQ(RightStr(s, 2), QStringLiteral("苹果"));
    EXPECT_EQ(RightStr(s, 9), s);
    EXPECT_EQ(RightStr(s, -1), QString());
    EXPECT_EQ(DupeString(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    EXPECT_EQ(DupeString(QStringLiteral("ab"), 0), QString());
    EXPECT_EQ(DupeString(QStringLiteral("ab"), -2), QString());
    // ReplaceAll is case-sensitive and replaces left to right without overlap, so "aaa" with "aa"
    // gives "ba"; an empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAll(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("--")), QStringLiteral("a--b--c"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")), QStringLiteral("ba"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("Aa"), QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("Ax"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

} // namespace
