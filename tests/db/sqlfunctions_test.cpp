// The portable helper functions give the same results on both backends.
#include "common/testenv.h"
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

ZG_BOTH_BACKENDS(SqlFunctions);

TEST(RoundHalfAway, DecimalHalvesRoundAwayFromZero)
{
    const struct
    {
        double x;
        int n;
        double want;
    } cases[] = {{2.675, 2, 2.68}, {-2.675, 2, -2.68}, {1.005, 2, 1.01}, {0.125, 2, 0.13},
                 {2.5, 0, 3},      {-2.5, 0, -3},      {2.4999, 0, 2},   {1e15 + 0.5, 0, 1e15 + 1}};
    for (const auto &k : cases)
        EXPECT_DOUBLE_EQ(db::roundHalfAway(k.x, k.n), k.want) << k.x << " to " << k.n;
}

} // namespace
