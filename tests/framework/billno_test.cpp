// Bill numbers: the format, the daily restart and uniqueness under
// concurrent workstations.
#include "common/testenv.h"
#include "framework/billno.h"

#include <QProcess>
#include <QSet>

using namespace zg;
using namespace zg::test;
using framework::formatBillNo;
using framework::NewBillNo;

namespace {

// Prefix and machine are trimmed, then joined with the yyyyMMdd date and a number padded to four
// digits. A longer number cuts the head so the total stays 17 characters: for "POS0102" plus the
// date, 15 characters with 6 digits leaves 17 - 6 = 11.
TEST(BillNoFormat, Table)
{
    const QDate d(2006, 3, 5);
    const struct
    {
        const char *prefix;
        const char *machine;
        qint64 num;
        const char *expected;
    } cases[] = {
        {"XS", "01", 12, "XS01200603050012"},
        {" XS ", " 01 ", 12, "XS01200603050012"}, // both parts are trimmed
        {"XS", "", 7, "XS200603050007"},
        {"XS", "", 9999, "XS200603059999"},
        {"XS", "01", 10000, "XS012006030510000"}, // 17 - 5 = 12 characters kept
        {"POS", "0102", 123456, "POS01022006123456"}, // 11 kept + 6 digits
        {"", "", 1, "200603050001"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(formatBillNo(QLatin1String(k.prefix), QLatin1String(k.machine), d, k.num),
                  QLatin1String(k.expected))
            << k.prefix << "/" << k.machine << "/" << k.num;
}

class BillNoTest : public BackendTest
{
};

TEST_P(BillNoTest, CounterAdvancesAndRestartsEachDay)
{
    auto c = newAccountDatabase(QStringLiteral("billno"));
    // Num holds the next number to hand out for the row's BillDate.
    c->exec(QStringLiteral("UPDATE B_BillNo SET Prefix = 'XS', MachineID = '01', BillDate = '2006-03-05', Num = 12 "
                           "WHERE BillID = 'Sale1'"));
    const QDate day(2006, 3, 5);
    EXPECT_EQ(NewBillNo(*c, QStringLiteral("Sale1"), day), QStringLiteral("XS01200603050012"));
    // Each draw returns the stored Num and writes back one more, so 12 and 13 leave 14.
    EXPECT_EQ(NewBillNo(*c, QStringLiteral("Sale1"), day), QStringLiteral("XS01200603050013"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Num FROM B_BillNo WHERE BillID = 'Sale1'")).toInt(), 14);

    // Next day: back to 1, counter at 2.
    c->exec(QStringLiteral("UPDATE B_BillNo SET Num = 57 WHERE BillID = 'Sale1'"));
    // The stored date is before the requested day, so the 57 is ignored, the number restarts at 1
    // and the counter is left at 2.
    EXPECT_EQ(NewBillNo(*c, QStringLiteral("Sale1"), day.addDays(1)), QStringLiteral("XS01200603060001"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Num FROM B_BillNo WHERE BillID = 'Sale1'")).toInt(), 2);

    // A counter date after today is kept.
    c->exec(QStringLiteral("UPDATE B_BillNo SET BillDate = '2006-04-01', Num = 3 WHERE BillID = 'Sale1'"));
    // The stored later date, not the requested day, appears in the number, and its counter keeps
    // running from 3.
    EXPECT_EQ(NewBillNo(*c, QStringLiteral("Sale1"), day), QStringLiteral("XS01200604010003"));

    EXPECT_TRUE(NewBillNo(*c, QStringLiteral("NoSuchKind"), day).isEmpty());
    // A kind containing quotes matches no row and yields an empty string rather than some other
    // kind's number.
    EXPECT_TRUE(NewBillNo(*c, QStringLiteral("x' OR '1'='1"), day).isEmpty());

    // Without a given date the server's date is used.
    const QString today = NewBillNo(*c, QStringLiteral("Buy"));
    // The server's date is compared with this machine's date, so both clocks must agree on the
    // day.
    EXPECT_TRUE(today.contains(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))) << today.toStdString();
}

// Two processes drawing numbers of the same kind at the same time never get
// the same number.
TEST_P(BillNoTest, TwoProcessesDrawDistinctNumbers)
{
    QString name;
    // Only the database's name is needed, for the child processes to connect to.
    newAccountDatabase(QStringLiteral("billnoconc"), &name);
    const int perProcess = 1000;
    QList<QProcess *> procs;
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : adminEnv(server->settings()))
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(env);
        // Each child draws perProcess numbers of kind Buy and prints them one per line.
        p->start(QStringLiteral(ZG_ADMIN_EXE), adminConnectionArgs(server->settings())
                                                   << QStringLiteral("billno") << name << QStringLiteral("Buy")
                                                   << QString::number(perProcess));
        procs << p;
    }
    QStringList all;
    for (QProcess *p : procs) {
        // Waits up to 300000 ms, five minutes, for each child.
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        all << QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        delete p;
    }
    EXPECT_EQ(all.size(), 2 * perProcess);
    // Equal counts before and after removing duplicates show that no draw was lost and none
    // repeated.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 2 * perProcess);
}

ZG_BOTH_BACKENDS(BillNoTest);

} // namespace
