// Several workstation processes posting into one account set at once, and a
// process killed in the middle of posting: every save is all or nothing and
// the figures stay explained by the stored bills.
#include "enginefixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <memory>

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

// Turns a UTF-8 C string into a QString, so the SQL texts and Chinese messages below keep their
// characters instead of being read as Latin-1.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Two minutes. It bounds every single wait below: a poster finishing, each wait for more output,
// and the follow-up poster. A wait that runs out fails its ASSERT and ends the test.
constexpr int ProcessTimeoutMs = 120000;

// Built on EngineTest, which supplies the connection `c`, the server, `dbName` and `count`. It
// records the stock before any poster runs, so consistency can be judged as that opening stock
// plus whatever bills were stored afterwards.
class MultiProcessTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base setup skipped (for example, an unavailable backend) or failed, `c` cannot
        // be relied on, so the opening stock is not read.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Read once per test, before any poster starts. Both rounds of a test compare against this
        // same snapshot through expectExactlyConsistent.
        opening = readStock(*c);
    }

    /// A started `zhanggui-admin post` on the fixture's account set.
    std::unique_ptr<QProcess> startPoster(int count, quint32 seed)
    {
        // The process is returned already started and is not waited on, so several posters can run
        // at the same time. The caller must wait for it or kill it.
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Each adminEnv entry is "NAME=value". The name is the text before the first '=';
        // section(…, 1) runs to the end, so a value that itself contains '=' stays whole.
        for (const QString &kv : adminEnv(server->settings()))
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(e);
        // The arguments are the connection arguments, then post, the account set, the bill count
        // and the seed. The tests read every non-empty stdout line as one bill number.
        p->start(S(ZG_ADMIN_EXE), adminConnectionArgs(server->settings())
                                      + QStringList{S("post"), dbName, QString::number(count), QString::number(seed)});
        return p;
    }

    // SkipEmptyParts drops the empty piece after a trailing newline, so "B1\nB2\n" counts as 2
    // lines.
    static QStringList lines(const QByteArray &out)
    {
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // A set over both posted kinds. Tests take it before and after a run and look only at the
    // difference, so bills already stored by an earlier round do not count.
    QSet<QString> storedBillNos()
    {
        QSet<QString> nos;
        for (const char *table : {"I_Buy", "O_Sale1"}) {
            QSqlQuery q = c->exec(S("SELECT BillNo FROM %1").arg(S(table)));
            while (q.next())
                nos.insert(q.value(0).toString());
        }
        return nos;
    }

    /// Heads without lines and lines without heads of the posted kinds.
    void expectHeadsAndLinesTogether()
    {
        for (const char *table : {"I_Buy", "O_Sale1"}) {
            const QString head = S(table), detail = head + S("Detail");
            // Anti-join: a purchase or sale head whose bill number has no row in the matching
            // Detail table. Any such head means a save was split.
            EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM %1 h WHERE NOT EXISTS "
                                  "(SELECT 1 FROM %2 d WHERE d.BillNo = h.BillNo)")
                                    .arg(head, detail))
                          .toInt(),
                      0)
                << head.toStdString() << " heads without lines";
            // The reverse anti-join: detail rows whose BillNo has no head.
            EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM %2 d WHERE NOT EXISTS "
                                  "(SELECT 1 FROM %1 h WHERE h.BillNo = d.BillNo)")
                                    .arg(head, detail))
                          .toInt(),
                      0)
                << detail.toStdString() << " lines without a head";
        }
    }

    /// Every stock row equals the opening stock plus the stored bills.
    void expectExactlyConsistent()
    {
        // Each Difference returned becomes its own non-fatal failure, so every mismatching stock
        // row is reported, not just the first one.
        CheckOptions o;
        o.openingStock = opening;
        for (const Difference &d : checkAccount(*c, o))
            ADD_FAILURE() << describe(d).toStdString();
    }

    StockQuantities opening;
};

struct ParallelCase {
    int processes;
    int billsEach;
};

TEST_P(MultiProcessTest, ProcessesPostingAtOnceSaveEveryBillOnce)
{
    // Both rounds run in one database: 2×12 and 3×8, 24 bills each. Seeds are 100×processes+i,
    // giving 200, 201 and then 300, 301, 302, so every poster gets its own seed.
    for (const ParallelCase pc : {ParallelCase{2, 12}, ParallelCase{3, 8}}) {
        SCOPED_TRACE(testing::Message() << pc.processes << " processes x " << pc.billsEach << " bills");
        const QSet<QString> before = storedBillNos();
        std::vector<std::unique_ptr<QProcess>> posters;
        for (int i = 0; i < pc.processes; ++i)
            posters.push_back(startPoster(pc.billsEach, 100 * pc.processes + i));

        QStringList printed;
        for (auto &p : posters) {
            ASSERT_TRUE(p->waitForFinished(ProcessTimeoutMs)) << "a poster did not finish";
            // Read only after the process has finished, so all of its output is present.
            const QStringList own = lines(p->readAllStandardOutput());
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            EXPECT_EQ(own.size(), pc.billsEach) << own.join(S(" ")).toStdString();
            printed += own;
        }
        const QSet<QString> printedSet(printed.cbegin(), printed.cend());
        // The set is smaller than the list only if two processes, or one process twice, printed
        // the same number.
        EXPECT_EQ(printedSet.size(), printed.size()) << "a bill number was given twice";
        const QSet<QString> added = storedBillNos() - before;
        // Every requested bill must be new in storage, for example 3×8 = 24, and exactly the
        // printed ones.
        EXPECT_EQ(added.size(), pc.processes * pc.billsEach);
        EXPECT_EQ(added, printedSet);
        EXPECT_GT(count(S("I_Buy")), 0);
        EXPECT_GT(count(S("O_Sale1")), 0) << "the mix holds sales too";
        expectHeadsAndLinesTogether();
        expectExactlyConsistent();
    }
}

TEST_P(MultiProcessTest, KilledPosterLeavesOnlyWholeBills)
{
    // A kill after the first printed bill and after the fourth.
    for (const int printedBeforeKill : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "killed after " << printedBeforeKill << " bills");
        const QSet<QString> before = storedBillNos();
        // 1000 bills is far more than the poster can finish while the loop reads its first lines,
        // so it is still running when the kill comes. The seeds are 8 and 11.
        std::unique_ptr<QProcess> p = startPoster(1000, 7 + printedBeforeKill);
        QByteArray out;
        // Reads output until enough numbers are printed, the process ends, or a wait runs out. The
        // asserts that follow tell these cases apart.
        while (lines(out).size() < printedBeforeKill && p->state() != QProcess::NotRunning) {
            if (!p->waitForReadyRead(ProcessTimeoutMs))
                break;
            out += p->readAllStandardOutput();
        }
        ASSERT_GE(lines(out).size(), printedBeforeKill) << p->readAllStandardError().toStdString();
        ASSERT_EQ(p->state(), QProcess::Running) << "the poster ended before it was killed";
        // QProcess::kill ends the process at once, without letting it finish the save in progress.
        p->kill();
        ASSERT_TRUE(p->waitForFinished(ProcessTimeoutMs));
        EXPECT_EQ(p->exitStatus(), QProcess::CrashExit);
        // Picks up any output still buffered from before the kill.
        out += p->readAllStandardOutput();

        // A printed number was committed; at most the save in progress at
        // the kill may have committed without being printed.
        const QStringList printed = lines(out);
        const QSet<QString> printedSet(printed.cbegin(), printed.cend());
        const QSet<QString> added = storedBillNos() - before;
        // Every printed number must be stored.
        EXPECT_TRUE(added.contains(printedSet)) << printed.join(S(" ")).toStdString();
        // Besides the printed numbers, at most one unprinted bill: for example, 4 printed allows
        // up to 5 added.
        EXPECT_LE(added.size(), printedSet.size() + 1);
        expectHeadsAndLinesTogether();
        expectExactlyConsistent();

        // The account set takes bills again: no lock or journal is left behind.
        std::unique_ptr<QProcess> next = startPoster(3, 99);
        ASSERT_TRUE(next->waitForFinished(ProcessTimeoutMs));
        EXPECT_EQ(next->exitCode(), 0) << next->readAllStandardError().toStdString();
        EXPECT_EQ(lines(next->readAllStandardOutput()).size(), 3);
        expectHeadsAndLinesTogether();
        expectExactlyConsistent();
    }
}

// One refused invocation: its arguments, the exit code expected, and text the error output must
// contain. An empty errorPart matches any error text.
struct RefusedPost {
    QStringList args; // after "post"; "@" stands for the fixture's account set
    int rc;
    const char *errorPart;
};

TEST_P(MultiProcessTest, PostRefusesWhatItCannotDo)
{
    QString bare;
    // Its name is returned through `bare` and used as an account set argument.
    newAccountDatabase(S("bare"), &bare); // no goods, supplier or client
    // Count 0 and a non-number give exit 2 naming COUNT. A negative seed gives exit 2 naming SEED,
    // and a missing seed gives exit 2 with usage. An unknown set exits 1 with any message, and the
    // bare set exits 1 with the message shown.
    const RefusedPost cases[] = {
        {{S("@"), S("0"), S("1")}, 2, "COUNT"},
        {{S("@"), S("x"), S("1")}, 2, "COUNT"},
        {{S("@"), S("3"), S("-1")}, 2, "SEED"},
        {{S("@"), S("3")}, 2, "usage"},
        {{S("no_such_set"), S("3"), S("1")}, 1, ""},
        {{bare, S("3"), S("1")}, 1, "帐套中没有"},
    };
    for (const RefusedPost &rp : cases) {
        QStringList args{S("post")};
        for (const QString &a : rp.args)
            args << (a == S("@") ? dbName : a);
        SCOPED_TRACE(args.join(S(" ")).toStdString());
        QString out, err;
        EXPECT_EQ(runAdmin(adminConnectionArgs(server->settings()) + args, &out, &err, adminEnv(server->settings())),
                  rp.rc);
        // A refused post must print no bill number at all.
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(rp.errorPart))) << err.toStdString();
    }
    // None of the refusals may have stored a purchase or sale in the fixture's set.
    EXPECT_EQ(count(S("I_Buy")) + count(S("O_Sale1")), 0);
}

// Instantiates the parameterized suite; TEST_P tests run only through an instantiation.
ZG_BOTH_BACKENDS(MultiProcessTest);

} // namespace
