// The system log: server time, computer name, operator, and the 30-day purge.
#include "common/testenv.h"
#include "db/dialect.h"
#include "framework/systemlog.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;

namespace {

// Fixture with no members of its own; the parameterized BackendTest base lets ZG_BOTH_BACKENDS at
// the end run every test once per backend.
class SystemLogTest : public BackendTest
{
};

TEST_P(SystemLogTest, WritesAndPurgesByServerDay)
{
    auto c = newAccountDatabase(QStringLiteral("log"));
    // Today comes from the database server's clock, not the test machine's, so the purge
    // boundaries follow the server day; the server text must match the yyyy-MM-dd HH:mm:ss format
    // or the parse yields an invalid date.
    const QDateTime now = QDateTime::fromString(c->scalar(c->dialect().serverNowSql()).toString(),
                                                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QDate today = now.date();
    // 30 days back at 00:00 stays (30 day boundaries), 31 days back at 23:59 goes.
    const QDateTime keep(today.addDays(-30), QTime(0, 0, 0));
    const QDateTime drop(today.addDays(-31), QTime(23, 59, 59));
    // Both old rows go in with a bound time before WriteLog runs; the expected list below holds a
    // single "old", so WriteLog must drop the 31-day row and keep the 30-day one.
    for (const QDateTime &t : {keep, drop})
        c->exec(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) "
                               "VALUES (:t, 'PC', 'x', 'old')"),
                {{QStringLiteral("t"), t}});

    // The explanation carries a quote and a comment marker; it must come back exactly as given, so
    // the text must not change the statement that stores it.
    framework::WriteLog(*c, QStringLiteral("系统管理员"), QStringLiteral("进入货品资料'; --"));

    // Ordering by time puts the kept old row first and the new one last, so after the loop newest,
    // computer and user hold the row WriteLog just wrote.
    QSqlQuery q = c->exec(QStringLiteral("SELECT OccurTime, ComputerName, UserName, ExPlain FROM M_SystemLog ORDER BY OccurTime"));
    QStringList explains;
    QString newest, computer, user;
    while (q.next()) {
        explains << q.value(3).toString();
        newest = q.value(0).toString();
        computer = q.value(1).toString();
        user = q.value(2).toString();
    }
    EXPECT_EQ(explains, (QStringList{QStringLiteral("old"), QStringLiteral("进入货品资料'; --")}));
    EXPECT_EQ(user, QStringLiteral("系统管理员"));
    EXPECT_FALSE(computer.isEmpty());
    EXPECT_TRUE(newest.startsWith(today.toString(QStringLiteral("yyyy-MM-dd")))) << newest.toStdString();
}

ZG_BOTH_BACKENDS(SystemLogTest);

} // namespace
