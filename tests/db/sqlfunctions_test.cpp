// The portable helper functions give the same results on both backends.
#include "common/testenv.h"
#include "db/decimal.h"
#include "db/sqlfunctions.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;

namespace {

class SqlFunctions : public BackendTest
{
};

struct Case
{
    const char *expr;
    const char *expected; ///< result as text; "NULL" for a null result
};

TEST_P(SqlFunctions, SameResultOnEveryBackend)
{
    auto c = newAccountDatabase(QStringLiteral("fn"));
    const Case cases[] = {
        {"DayDiff('2026-01-30', '2026-03-01')", "30"},
        {"DayDiff('2026-03-01', '2026-01-30')", "-30"},
        {"DayDiff('2024-02-28 23:59:59', '2024-03-01 00:00:01')", "2"},
        {"DayDiff(NULL, '2026-01-01')", "NULL"},
        {"DateText(AddDays('2024-02-28', 1))", "2024-02-29"},
        {"DateText(AddDays('2026-01-01', -1))", "2025-12-31"},
        {"DateText(DateOf('2026-05-06 13:14:15'))", "2026-05-06"},
        {"DateText('2026-05-06 13:14:15')", "2026-05-06"},
        {"YearOf('2026-05-06')", "2026"},
        {"MonthOf('2026-05-06')", "5"},
        {"DayOf('2026-05-06')", "6"},
        {"HourOf('2026-05-06 13:14:15')", "13"},
        {"RoundTo(2.675, 2)", "2.68"},
        {"RoundTo(-2.675, 2)", "-2.68"},
        {"RoundTo(1.005, 2)", "1.01"},
        {"RoundTo(0.5, 0)", "1"},
        {"RoundTo(-0.5, 0)", "-1"},
        {"RoundTo(11.3333333, 4)", "11.3333"},
        {"RoundTo(1234567.125, 2)", "1234567.13"},
        {"RoundTo(10, 2)", "10"},
        {"IsNumeric('0020013')", "1"},
        {"IsNumeric(' 12.5 ')", "1"},
        {"IsNumeric('-.5')", "1"},
        {"IsNumeric('12a')", "0"},
        {"IsNumeric('')", "0"},
        {"IsNumeric('1e5')", "0"},
        {"IsNumeric(NULL)", "0"},
        {"ToNumber('0020013') + 1", "20014"},
        {"ToNumber('abc')", "NULL"},
        {"PadLeft('7', 4, '0')", "0007"},
        {"PadLeft('12345', 4, '0')", "12345"},
        {"PadLeft(42, 6, '0')", "000042"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.expr);
        QSqlQuery q = c->exec(QStringLiteral("SELECT %1").arg(QLatin1String(k.expr)));
        ASSERT_TRUE(q.next());
        const QVariant v = q.value(0);
        // Texts compare as they are, numbers by value (the backends differ in
        // how they spell 10 vs 10.0000).
        QString got;
        if (v.isNull())
            got = QStringLiteral("NULL");
        else if (v.typeId() == QMetaType::QString)
            got = v.toString();
        else
            got = QString::number(v.toDouble(), 'g', 12);
        EXPECT_EQ(got.toStdString(), std::string(k.expected));
    }
}

// Values in columns (not only literals) reach the functions the same way.
TEST_P(SqlFunctions, WorkOnStoredDatesAndAmounts)
{
    auto c = newAccountDatabase(QStringLiteral("fncol"));
    c->exec(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) "
                           "VALUES (:t, 'PC', 'u', 'x')"),
            {{QStringLiteral("t"), QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0))}});
    QSqlQuery q = c->exec(QStringLiteral("SELECT DateText(OccurTime), HourOf(OccurTime), "
                                         "DayDiff(OccurTime, '2026-03-31') FROM M_SystemLog"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("2026-03-01"));
    EXPECT_EQ(q.value(1).toInt(), 9);
    EXPECT_EQ(q.value(2).toInt(), 30);
}

// Sums of stored decimals are exact on both backends: the total of 100,000
// amounts of 0.10 is 10000 to the last bit, and three partial payments of a
// bill add up to its amount in SQL. Sums of integers stay integers; sums of
// measurements with more places still add up closely.
TEST_P(SqlFunctions, SumsOfStoredDecimalsAreExact)
{
    auto c = newAccountDatabase(QStringLiteral("fnsum"));
    c->exec(QStringLiteral("CREATE TEMPORARY TABLE zsum (k integer, x numeric(19,4), f double precision, n integer)"));
    c->exec(QStringLiteral("INSERT INTO zsum (k, x, f, n) "
                           "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 100000) "
                           "SELECT i, :x, :f, 2 FROM r"),
            {{QStringLiteral("x"), Money::parse(QStringLiteral("0.1"))->toDb()}, {QStringLiteral("f"), 0.1234567}});
    QSqlQuery q = c->exec(QStringLiteral("SELECT SUM(x), SUM(n), SUM(f), "
                                         "CASE WHEN SUM(x) = 10000 THEN 1 ELSE 0 END FROM zsum"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 10000.0);
    EXPECT_EQ(Money::fromDb(q.value(0)), Money::whole(10000));
    EXPECT_EQ(q.value(1).toLongLong(), 200000);
    EXPECT_NEAR(q.value(2).toDouble(), 12345.67, 1e-6);
    EXPECT_EQ(q.value(3).toInt(), 1);

    // Running sums (window functions) and sums over nothing.
    q = c->exec(QStringLiteral("SELECT k, SUM(x) OVER (ORDER BY k ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) "
                               "FROM zsum WHERE k <= 4 ORDER BY k"));
    const double running[] = {0.1, 0.2, 0.3, 0.3};
    for (double want : running) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toDouble(), want) << q.value(0).toInt();
    }
    q = c->exec(QStringLiteral("SELECT SUM(x), COALESCE(SUM(x), 0) FROM zsum WHERE k < 0"));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_EQ(q.value(1).toDouble(), 0.0);

    // 33.33 + 33.33 + 33.34 settles 100.00: the decision in SQL.
    c->exec(QStringLiteral("DELETE FROM zsum"));
    for (const char *part : {"33.33", "33.33", "33.34"})
        c->exec(QStringLiteral("INSERT INTO zsum (k, x) VALUES (1, :x)"),
                {{QStringLiteral("x"), Money::parse(QString::fromLatin1(part))->toDb()}});
    q = c->exec(QStringLiteral("SELECT CASE WHEN SUM(x) >= 100 THEN 1 ELSE 0 END, "
                               "CASE WHEN SUM(x) = 100 THEN 1 ELSE 0 END FROM zsum"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
}

ZG_BOTH_BACKENDS(SqlFunctions);

TEST(RoundHalfAway, DecimalHalvesRoundAwayFromZero)
{
    const struct
    {
        double x;
        int n;
        double want;
    } cases[] = {{2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1.005, 2, 1.01}, {0.125, 2, 0.13},
                 {2.5, 0, 3},      {-2.5, 0, -3},      {2.4999, 0, 2},   {1e15 + 0.5, 0, 1e15 + 1},
                 // Scales outside the table of exact powers, both sides.
                 {1250, -2, 1300}, {-1249, -2, -1200}, {0.123456789, 6, 0.123457}, {1.5e-23, 23, 2e-23}};
    for (const auto &k : cases)
        EXPECT_DOUBLE_EQ(db::roundHalfAway(k.x, k.n), k.want) << k.x << " to " << k.n;
}

} // namespace
