// Hostile use of the command-line tool, run as the real program and kept as
// a regression test: hundreds of bad command lines (reserved and foreign
// databases, bad names, broken backups, backup targets in the data folder,
// writes through the read-only query command, bad numbers, ports and
// options) that must be refused without touching anything; creations and
// demo runs killed at any moment; creators racing for one name; backups
// taken while bills are being posted; and backup files that a restore must
// leave exactly as they were.
#include "app/accountregistry.h"
#include "common/admintool.h"
#include "common/registrysandbox.h"
#include "common/testenv.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "maintenance/demodata.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace zg;
using namespace zg::test;

namespace {

// The messages the tool prints when a creation succeeds and when a name or database is already
// taken. The kill and race tests look for them in its output.
const QString kCreated = QStringLiteral("恭喜您! 创建帐套成功。");
const QString kTaken = QStringLiteral("已存在相同的帐套名或者数据库名!");
// The demo command always creates this database name, so the demo test deletes it after each
// round.
const QString kDemoDb = QStringLiteral("VSample03");
// Databases under construction carry this prefix. temporaries() finds them by it, and
// looksReserved treats any name with it as off limits.
const QString kTempPrefix = QStringLiteral("zgtmp_");
/// The comment that marks a PostgreSQL database as an account set.
const QString kPgMark = QStringLiteral("zhanggui account set 1514619203");
constexpr int kSqliteMark = 1514619203;
// The longest wait, three minutes, for a background tool process to finish.
constexpr int kProcessTimeoutMs = 180000;


/// Whether a process is still running, looking at it without waiting.
bool running(QProcess &p)
{
    // A process never started, or already reaped, is reported as not running without polling.
    if (p.state() == QProcess::NotRunning)
        return false;
    // A zero-timeout wait lets QProcess notice an exit that has already happened, so state() is
    // current instead of still showing Running.
    p.waitForFinished(0);
    return p.state() != QProcess::NotRunning;
}

// ------------------------------------------------------------ SQLite files

/// Runs SQL on a SQLite file through the library itself, as another program
/// would: no mark, no settings of ours. With `keepLog` a write-ahead log is
/// left beside the file with its frames not yet copied in. Returns the
/// error, empty on success.
QString sqliteRun(const QString &path, const QString &sql, bool keepLog = false)
{
    sqlite3 *h = nullptr;
    // SQLITE_OPEN_CREATE makes the file if it is missing, which is how foreign databases and
    // tampered copies are first laid out.
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // On a failed open the handle may still be set and carry a message. It is closed either
        // way.
        const QString e = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("cannot open");
        sqlite3_close(h);
        return e;
    }
    char *msg = nullptr;
    const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    const QString err = rc == SQLITE_OK ? QString() : QString::fromUtf8(msg ? msg : "error");
    sqlite3_free(msg);
    // Set after the statements and before the close, so the last connection's close skips its
    // checkpoint. The frames then stay in the -wal file beside the database.
    if (keepLog)
        sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(h);
    return err;
}

/// The first column of the first row of a query on a SQLite file, read
/// without writing anything.
QString sqliteValue(const QString &path, const QString &sql)
{
    sqlite3 *h = nullptr;
    QString v;
    // Read-only open, so reading a backup never writes it or creates logs beside it.
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // No row, a prepare error or a failed open all leave v empty. Callers that convert it with
        // toLongLong get 0 and treat the table as empty.
        if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return v;
}

/// Permission bits of a file.
int modeOf(const QString &path)
{
    struct stat st;
    // Keeps the permission, setuid, setgid and sticky bits, or returns -1 when stat fails. For
    // example, a backup is expected to read 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // An unreadable file comes back as empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure, as does an open that fails.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray noise(int size, int seed)
{
    QByteArray b(size, '\0');
    // Deterministic bytes in the range 0 to 250 (mod 251). Seed 1 gives 75 at index 0: (104729 +
    // 13) % 251 = 75. Different seeds make different files.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7919 + seed * 104729 + 13) % 251);
    return b;
}

// ------------------------------------------------------------ fingerprints

/// What a path is: kind, mode, size and the hash of its bytes. Hashes are
/// remembered per device, inode, size and change times, so that unchanged
/// big files are not read again; any write changes the change time.
QString describePath(const QString &path)
{
    struct stat st;
    // lstat describes a symbolic link itself rather than its target, so a link swapped in place of
    // a file shows up.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    const QString mode = QString::number(st.st_mode & 07777, 8);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to %1").arg(QFileInfo(path).symLinkTarget());
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder mode %1").arg(mode);
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("special mode %1").arg(mode);
    // The cache is static for the whole test process. The key holds the path, device, inode, size
    // and both modification and change times, so any rewrite misses the cache.
    static QHash<QString, QString> known;
    const QString key = QStringLiteral("%1|%2:%3:%4:%5.%6:%7.%8")
                            .arg(path)
                            .arg(st.st_dev)
                            .arg(st.st_ino)
                            .arg(st.st_size)
                            .arg(st.st_mtim.tv_sec)
                            .arg(st.st_mtim.tv_nsec)
                            .arg(st.st_ctim.tv_sec)
                            .arg(st.st_ctim.tv_nsec);
    auto it = known.constFind(key);
    if (it != known.cend())
        return it.value();
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    // A file that cannot be opened is hashed as no bytes, which still gives a stable description.
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    const QString d = QStringLiteral("file mode %1 size %2 sha256 %3")
                          .arg(mode)
                          .arg(qlonglong(st.st_size))
                          .arg(QString::fromLatin1(h.result().toHex()));
    known.insert(key, d);
    return d;
}

/// Every entry under a folder (hidden ones too, symbolic links not
/// followed) with what it is. SQLite's logs (-wal, -shm) come and go with
/// the connections and are left out when `skipLogs`, except the logs named
/// in `keptLogs`.
QStringList folderPrint(const QString &folder, const QString &label, bool skipLogs, const QStringList &keptLogs = {})
{
    QStringList out;
    // QDirIterator does not follow symbolic links here, so a link into the data folder is listed
    // as a link, not walked.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        // Log files are skipped only when skipLogs is set, and a relative path named in keptLogs,
        // such as "ledger_x.db-wal", is still listed.
        if (skipLogs && (path.endsWith(QLatin1String("-wal")) || path.endsWith(QLatin1String("-shm")))
            && !keptLogs.contains(base.relativeFilePath(path)))
            continue;
        out << QStringLiteral("%1 %2: %3").arg(label, base.relativeFilePath(path), describePath(path));
    }
    // Sorted, so the order in which folders are walked does not affect comparisons.
    out.sort();
    return out;
}

/// A short account of how two fingerprints differ.
std::string difference(const QStringList &before, const QStringList &after)
{
    const QSet<QString> b(before.cbegin(), before.cend());
    const QSet<QString> a(after.cbegin(), after.cend());
    // Long lines of row counts: only the counts that differ.
    auto key = [](const QString &l) { return l.section(QLatin1String(": "), 0, 0); };
    auto words = [](const QString &l) {
        const QStringList w = l.section(QLatin1String(": "), 1).split(QLatin1Char(' '));
        return QSet<QString>(w.cbegin(), w.cend());
    };
    std::string s;
    for (const QString &l : before) {
        if (a.contains(l))
            continue;
        // For a "rows of" line, its counterpart is the changed line with the same key on the other
        // side.
        const auto other = std::find_if(after.cbegin(), after.cend(), [&](const QString &n) {
            return !b.contains(n) && key(n) == key(l) && l.startsWith(QLatin1String("rows of "));
        });
        // Anything without a counterpart is reported whole as "was".
        if (other == after.cend()) {
            s += "  was: " + l.toStdString() + "\n";
            continue;
        }
        // Only the changed counts are shown. "rows of A: T1=3 T2=5" becoming "rows of A: T1=3
        // T2=6" is reported as "rows of A: was T2=5, now T2=6".
        const QSet<QString> was = words(l), now = words(*other);
        s += "  " + key(l).toStdString() + ": was "
             + QStringList((was - now).values()).join(QLatin1Char(' ')).toStdString() + ", now "
             + QStringList((now - was).values()).join(QLatin1Char(' ')).toStdString() + "\n";
    }
    // New lines are reported as "now", except "rows of" lines already shown with their counterpart
    // above.
    for (const QString &l : after)
        if (!b.contains(l)
            && !(l.startsWith(QLatin1String("rows of "))
                 && std::any_of(before.cbegin(), before.cend(),
                                [&](const QString &o) { return !a.contains(o) && key(o) == key(l); })))
            s += "  now: " + l.toStdString() + "\n";
    return s;
}

bool looksReserved(const QString &arg)
{
    static const QStringList reserved{
        QStringLiteral("msdb"),   QStringLiteral("postgres"), QStringLiteral("template0"), QStringLiteral("template1"),
        QStringLiteral("master"), QStringLiteral("model"),    QStringLiteral("tempdb")};
    // The system database names are compared trimmed and case-insensitively, so " Postgres"
    // matches. The temporary prefix is matched at the very start of the untrimmed argument.
    return reserved.contains(arg.trimmed(), Qt::CaseInsensitive) || arg.startsWith(kTempPrefix, Qt::CaseInsensitive);
}

/// A bad command line and what it must end with.
struct BadCase
{
    QString what;
    QStringList args;         ///< after the connection options, or the whole line with `whole`
    int expect = 1;           ///< 1 refused, 2 bad usage, 0 either of them
    bool whole = false;       ///< args are the complete command line
    QStringList mustNotExist; ///< paths the case must not create
};

// ------------------------------------------------------------ the fixture

class Probe : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the base fixture skipped (backend not available) or failed, nothing is set up,
        // because msdb and server are not usable.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The registry sandbox wraps msdb, and the registry reads the server settings, so both
        // need the base fixture set up first.
        sandbox = std::make_unique<RegistrySandbox>(msdb);
        registry = std::make_unique<app::AccountRegistry>(server->settings());
        // The work folder holds backups, pipes and links for the whole test.
        ASSERT_TRUE(work.isValid());
    }
    void TearDown() override
    {
        // Write permission is restored first, so QTemporaryDir can delete the read-only folders.
        for (const QString &folder : std::as_const(lockedFolders))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        registry.reset();
        // PostgreSQL refuses to drop a database that is still a template, so each planted template
        // is released. Errors are ignored because the database may already be gone.
        if (msdb.isOpen())
            for (const QString &t : std::as_const(templates)) {
                try {
                    msdb.exec(QStringLiteral("ALTER DATABASE \"%1\" IS_TEMPLATE false").arg(t));
                } catch (const db::DbError &) {
                }
            }
        // The sandbox is reset after the registry that was built inside it.
        sandbox.reset();
        BackendTest::TearDown();
    }

    bool sqlite() const { return GetParam() == Backend::Sqlite; }
    QString dataFolder() const { return server->settings().server; }
    std::string backend() const { return sqlite() ? "SQLite" : "PostgreSQL"; }

    // run passes the arguments after the connection options, through admin().
    ToolRun run(const QStringList &args) { return admin(server->settings(), *sandbox, args); }

    // runWhole passes the arguments as the complete command line. Only the environment is added,
    // so bad server options can be tried.
    ToolRun runWhole(const QStringList &args)
    {
        ToolRun r;
        r.rc = runAdmin(args, &r.out, &r.err, adminEnv(server->settings()) + sandbox->env());
        return r;
    }

    /// A started tool process in the background.
    std::unique_ptr<QProcess> startTool(const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        // Each "KEY=VALUE" entry is split at its first '=', so a value may itself contain '='.
        for (const QString &kv : adminEnv(server->settings()) + sandbox->env())
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(e);
        // Starts the tool without waiting. Callers wait for start or finish as they need.
        p->start(QStringLiteral(ZG_ADMIN_EXE), adminConnectionArgs(server->settings()) + args);
        return p;
    }

    /// The registry as `accounts list` prints it.
    QString registeredList()
    {
        QString out;
        for (const app::AccountSetInfo &a : registry->list())
            out += QStringLiteral("%1\t%2\t%3\t%4\n").arg(a.accSetId).arg(a.accSetName, a.dbName).arg(a.isPos ? 1 : 0);
        return out;
    }

    QList<app::AccountSetInfo> rowsWith(const std::function<bool(const app::AccountSetInfo &)> &pred)
    {
        QList<app::AccountSetInfo> out;
        for (const app::AccountSetInfo &a : registry->list())
            if (pred(a))
                out << a;
        return out;
    }
    int rowsForDb(const QString &db)
    {
        // Counts registry rows for a database. The tests expect exactly 1 after a creation, and 0
        // for a loser's own database.
        return int(rowsWith([&](const app::AccountSetInfo &a) { return a.dbName == db; }).size());
    }
    int rowsForName(const QString &name)
    {
        return int(rowsWith([&](const app::AccountSetInfo &a) { return a.accSetName == name; }).size());
    }

    /// Rows of every declared table of an account set, in one line.
    QString rowCounts(const QString &db)
    {
        db::Connection c;
        QString err;
        if (!c.open(server->settings(), db, &err))
            return QStringLiteral("rows of %1: cannot be opened: %2").arg(db, err);
        QStringList parts;
        // One SELECT per declared table, quoted by the dialect, joined into a single UNION ALL
        // query so every count comes back in one round trip.
        for (const db::TableDef &t : db::Schema::account().tables())
            parts << QStringLiteral("SELECT '%1', count(*) FROM %2").arg(t.name, c.dialect().schemaIdent(t.name));
        QStringList counts;
        try {
            QSqlQuery q = c.exec(parts.join(QLatin1String(" UNION ALL ")));
            while (q.next())
                counts << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        } catch (const db::DbError &e) {
            // A failure becomes a line of text rather than a test failure. The fingerprint
            // comparison then reports it as a change.
            return QStringLiteral("rows of %1: cannot be read: %2").arg(db, e.text());
        }
        // For example "rows of real_x: B_Goods=120 S_Version=1 ...", in the order the server
        // returns the counts.
        return QStringLiteral("rows of %1: %2").arg(db, counts.join(QLatin1Char(' ')));
    }

    /// Rows of the payroll table of a database that is not ours.
    QString payrollRows(const QString &db)
    {
        db::Connection c;
        if (!c.open(server->settings(), db))
            return QStringLiteral("rows of %1: cannot be opened").arg(db);
        try {
            // Count and sum are joined with '/' in SQL. The planted rows give "3/7180.50": 1200.50
            // + 980.00 + 5000.00.
            return QStringLiteral("rows of %1: payroll %2")
                .arg(db, c.scalar(QStringLiteral("SELECT count(*) || '/' || sum(amount) FROM payroll")).toString());
        } catch (const db::DbError &e) {
            return QStringLiteral("rows of %1: payroll unreadable: %2").arg(db, e.text());
        }
    }

    /// Databases under construction: on SQLite every entry of the data
    /// folder with the prefix, on PostgreSQL the databases with it.
    QSet<QString> temporaries()
    {
        QSet<QString> out;
        if (sqlite()) {
            // On SQLite any kind of entry counts, whether file, folder or log, if its name starts
            // with the prefix in any case.
            for (const QString &e :
                 QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                if (e.startsWith(kTempPrefix, Qt::CaseInsensitive))
                    out << e;
            return out;
        }
        // lower(left(datname, 6)) matches the six-character prefix in any case, as the SQLite
        // branch does.
        QSqlQuery q
            = msdb.exec(QStringLiteral("SELECT datname FROM pg_database WHERE lower(left(datname, 6)) = 'zgtmp_'"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    bool pgDatabaseExists(const QString &db)
    {
        return msdb.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), db}})
            .isValid();
    }
    bool pgInUse(const QString &db)
    {
        return msdb
            .scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE datname = :n"), {{QStringLiteral("n"), db}})
            .isValid();
    }

    /// No database under construction is left behind by this test. On
    /// SQLite the data folder is the test's own (each leftover is reported
    /// once). On PostgreSQL the server is
    /// shared, so only `mine` count (those that appeared while processes of
    /// this test ran); one of them still in use may be another test's
    /// creation that started at that moment, and is watched until it is
    /// either gone (moved or cleared) or unused and still there (left).
    bool expectNoLeftovers(const QSet<QString> &mine)
    {
        if (sqlite()) {
            // Only leftovers not reported before count. A leftover fails the test once, not in
            // every later round.
            const QSet<QString> left = temporaries() - reportedLeftovers;
            EXPECT_TRUE(left.isEmpty()) << "left in the data folder: "
                                        << QStringList(left.values()).join(QLatin1Char(' ')).toStdString();
            reportedLeftovers += left;
            return left.isEmpty();
        }
        bool clean = true;
        for (const QString &t : mine) {
            // Another test's creation is unused for a moment between building
            // and moving into place: a leftover is one that stays unused.
            int unusedFor = 0;
            for (int i = 0;; ++i) {
                if (!pgDatabaseExists(t))
                    break;
                // Polls every 200 ms. More than 25 unused polls in a row (about five seconds)
                // counts as a leftover. Reaching 300 polls (about a minute) while still in use is
                // a failure too. A database that disappears ends the watch cleanly.
                unusedFor = pgInUse(t) ? 0 : unusedFor + 1;
                if (unusedFor > 25) {
                    ADD_FAILURE() << "database under construction left behind: " << t.toStdString();
                    clean = false;
                    break;
                }
                if (i == 300) {
                    ADD_FAILURE() << "database under construction still in use after a minute: " << t.toStdString();
                    clean = false;
                    break;
                }
                QThread::msleep(200);
            }
        }
        return clean;
    }

    /// Tool output lines.
    static QStringList lines(const QString &text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    /// `tables` lists every declared table and `check` finds the set
    /// consistent.
    bool expectWorkingSet(const QString &db)
    {
        const ToolRun t = run({QStringLiteral("tables"), db});
        EXPECT_EQ(t.rc, 0) << show(t);
        // tables prints one line per declared table, so a missing table shows up as a short count.
        EXPECT_EQ(lines(t.out).size(), db::Schema::account().tables().size()) << show(t);
        const ToolRun c = run({QStringLiteral("check"), db});
        EXPECT_EQ(c.rc, 0) << show(c);
        return t.rc == 0 && lines(t.out).size() == db::Schema::account().tables().size() && c.rc == 0;
    }

    /// An account set made by the tool; with `shop`, filled with the demo
    /// shop's goods, partners and three months of bills.
    QString toolSet(const QString &name, const QString &stem, bool shop)
    {
        // uniqueName gives a database name that does not clash with other tests on a shared
        // server.
        const QString db = server->uniqueName(stem);
        const ToolRun r = run({QStringLiteral("accounts"), QStringLiteral("create"), name, db});
        EXPECT_EQ(r.rc, 0) << show(r);
        // The demo data is written directly through a connection, not through the tool.
        if (shop)
            maintenance::generateDemoData(*openDb(server->settings(), db));
        return db;
    }

    /// Kill moments for an operation that takes `fullMs` when left alone:
    /// fixed early ones and fractions of its whole run.
    static QList<int> killDelays(const QList<int> &fixed, const QList<double> &fractions, qint64 fullMs)
    {
        // Worked example: fixed {0, 5}, fractions {0.5, 1.1} and fullMs 100 give {0, 5, 50, 110}.
        // The last one kills after a normal run could already have finished. Duplicates are
        // removed after sorting.
        QList<int> d = fixed;
        for (double f : fractions)
            d << int(f * double(fullMs));
        std::sort(d.begin(), d.end());
        d.erase(std::unique(d.begin(), d.end()), d.end());
        return d;
    }

    /// Starts the tool and kills it with SIGKILL after `delayMs`; returns
    /// whether it had finished on its own with exit 0 before that.
    bool startAndKill(const QStringList &args, int delayMs)
    {
        auto p = startTool(args);
        EXPECT_TRUE(p->waitForStarted(30000));
        // A delay of 0 kills the process right after it started.
        if (delayMs > 0)
            QThread::msleep(delayMs);
        p->kill();
        p->waitForFinished(30000);
        // A killed process ends with a crash exit, so true means the run finished by itself with
        // exit 0 before the kill.
        return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    // The world of the bad-input probe (see BadInputsAreRefusedAndTouchNothing).
    using Named = QList<std::pair<QString, QString>>; ///< (what it is, path or name)
    // On SQLite each database lives in the data folder as its name plus ".db".
    QString dbFile(const QString &db) const { return QDir(dataFolder()).filePath(db + QStringLiteral(".db")); }
    void plantForeignDatabases();
    void layOutLogged();
    void makeBadBackups(Named *sources);
    void refusedBackupTargets(Named *targets);
    std::vector<BadCase> badCases(const Named &sources, const Named &targets);
    QStringList fingerprint(bool reservedToo, bool deep);

    QString real;                ///< an account set of ours with the demo shop
    QString bare;                ///< one without goods
    QString good;                ///< a good backup of `real`
    QString dataDir;             ///< the data folder of the server, if known
    QStringList foreign;         ///< databases that are not ours
    QStringList foreignWithRows; ///< PostgreSQL: those whose payroll rows are counted
    QStringList logged;          ///< SQLite: foreign databases with rows waiting in their log
    QSet<QString> watched;       ///< PostgreSQL: database names the cases use

    QSet<QString> reportedLeftovers; ///< SQLite: leftovers reported already
    std::unique_ptr<RegistrySandbox> sandbox;
    std::unique_ptr<app::AccountRegistry> registry;
    QTemporaryDir work;
    QStringList templates;     ///< template databases to release before they are dropped
    QStringList lockedFolders; ///< folders made read-only, opened again at the end
};

// ============================================================ bad inputs

/// The rows of somebody else's program.
const QString kPayroll = QStringLiteral("CREATE TABLE payroll (id integer, name varchar(20), amount numeric(12,2));"
                                        "INSERT INTO payroll VALUES (1, 'Ann', 1200.50), (2, 'Bob', 980.00), "
                                        "(3, '张三', 5000.00);");

/// Databases that are not ours, each with a payroll table: one plain, one
/// registered as if it were an account set, one with a mark one off ours;
/// on SQLite also a file of random bytes, an empty file and one whose rows
/// wait in its log; on PostgreSQL a template that carries our very mark.
void Probe::plantForeignDatabases()
{
    // Three foreign databases exist on both backends. foreignWithRows starts as the same list, and
    // its payroll rows are counted on PostgreSQL.
    const QString payroll = server->uniqueName(QStringLiteral("payroll"));
    const QString ledger = server->uniqueName(QStringLiteral("ledger"));
    const QString nearly = server->uniqueName(QStringLiteral("nearly"));
    foreign = {payroll, ledger, nearly};
    foreignWithRows = foreign;
    if (sqlite()) {
        ASSERT_EQ(sqliteRun(dbFile(payroll), kPayroll), QString());
        // Same payroll table, but with an application id one above ours, so an off-by-one match on
        // the mark would accept it.
        ASSERT_EQ(
            sqliteRun(dbFile(nearly), QStringLiteral("PRAGMA application_id = %1;").arg(kSqliteMark + 1) + kPayroll),
            QString());
        const QString diary = server->uniqueName(QStringLiteral("diary"));
        const QString garbage = server->uniqueName(QStringLiteral("garbage"));
        const QString hollow = server->uniqueName(QStringLiteral("hollow"));
        // ledger and diary are laid out with their newest rows left in the write-ahead log.
        logged = {ledger, diary};
        layOutLogged();
        // A file of random bytes and an empty file, both named like databases.
        ASSERT_TRUE(writeAll(dbFile(garbage), noise(8192, 1)));
        ASSERT_TRUE(writeAll(dbFile(hollow), QByteArray()));
        foreign << diary << garbage << hollow;
    } else {
        // Built from template0, so nothing in template1 is copied into the foreign database.
        auto make = [&](const QString &db, const QString &extra, const QString &comment) {
            msdb.exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0%2").arg(db, extra));
            if (!comment.isEmpty())
                msdb.exec(QStringLiteral("COMMENT ON DATABASE \"%1\" IS '%2'").arg(db, comment));
            openDb(server->settings(), db)->execBatch(kPayroll);
        };
        make(payroll, QString(), QString());
        make(ledger, QString(), QString());
        // A comment one digit off our mark.
        make(nearly, QString(), QStringLiteral("zhanggui account set 1514619204"));
        const QString tmpl = server->uniqueName(QStringLiteral("tmpl"));
        templates << tmpl;
        // A template database that carries our exact mark. The tool must still refuse it, and
        // TearDown releases it so it can be dropped.
        make(tmpl, QStringLiteral(" IS_TEMPLATE true"), kPgMark);
        foreign << tmpl;
        foreignWithRows << tmpl;
    }
    // The foreign ledger is registered as if it were an account set. Every command must still
    // refuse it.
    registry->insert(QStringLiteral("外来帐套"), ledger, dataFolder(), app::AccountKind, false);
}

/// SQLite: the foreign databases whose newest rows still wait in their
/// write-ahead log, as another program leaves them while it runs or when it
/// died. Whoever opens such a file for writing and closes it as the last
/// connection copies the log into the file and removes it. The log is part
/// of the fingerprint; the files are laid out afresh after a case changed
/// them, so that every command meets them as they were.
void Probe::layOutLogged()
{
    for (const QString &db : std::as_const(logged)) {
        // The file and both logs are removed first, so a stale log cannot mix with the new layout.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(dbFile(db) + QString::fromLatin1(suffix));
        // With autocheckpoint off and keepLog set, the payroll rows stay in the -wal file and are
        // never copied into the main file.
        EXPECT_EQ(sqliteRun(dbFile(db),
                            QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;") + kPayroll, true),
                  QString())
            << db.toStdString();
        // The log must exist, or the case would not test rows that wait in a log.
        EXPECT_TRUE(QFileInfo::exists(dbFile(db) + QStringLiteral("-wal"))) << db.toStdString();
    }
}

/// Files that are not backups, and copies of the good backup tampered with.
void Probe::makeBadBackups(Named *sources)
{
    auto w = [&](const QString &name) { return work.filePath(name); };
    const QString fifo = w(QStringLiteral("pipe.bak"));
    const QString folder = w(QStringLiteral("folder.bak"));
    ASSERT_TRUE(writeAll(w(QStringLiteral("garbage.bak")), noise(20000, 2)));
    ASSERT_TRUE(writeAll(w(QStringLiteral("empty.bak")), QByteArray()));
    ASSERT_EQ(sqliteRun(w(QStringLiteral("payroll.sqlite")), kPayroll), QString());
    // A named pipe used as a backup source.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    *sources = {{QStringLiteral("missing file"), w(QStringLiteral("nothing.bak"))},
                {QStringLiteral("folder"), folder},
                {QStringLiteral("device"), QStringLiteral("/dev/null")},
                {QStringLiteral("named pipe"), fifo},
                {QStringLiteral("random bytes"), w(QStringLiteral("garbage.bak"))},
                {QStringLiteral("empty file"), w(QStringLiteral("empty.bak"))},
                {QStringLiteral("another program's SQLite file"), w(QStringLiteral("payroll.sqlite"))},
                {QStringLiteral("empty path"), QString()}};
    if (sqlite())
        sources->append({QStringLiteral("the registry's file"), dbFile(QStringLiteral("msdb"))});

    const QByteArray goodBytes = readAll(good);
    // More than one 4096-byte page, so the page-based tampering below has pages to work on.
    ASSERT_GT(goodBytes.size(), 4096);
    const int pageSize = [&] {
        // The SQLite header stores the page size big-endian at offsets 16-17. The value 1 stands
        // for 65536.
        const int p = (uchar(goodBytes[16]) << 8) | uchar(goodBytes[17]);
        return p == 1 ? 65536 : p;
    }();
    // Where to tamper: a column of a table that has rows in the backup.
    auto spot = [&](const std::function<bool(const db::TableDef &, const db::ColumnDef &)> &pred)
        -> std::optional<std::pair<QString, QString>> {
        for (const db::TableDef &t : db::Schema::account().tables()) {
            if (sqliteValue(good, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t.name)).toLongLong() == 0)
                continue;
            for (const db::ColumnDef &c : t.columns)
                if (pred(t, c))
                    return std::make_pair(t.name, c.name);
        }
        return std::nullopt;
    };
    auto plain = [](const db::TableDef &t, const db::ColumnDef &c) {
        // Leaves out key and identity columns, so tampering with the value breaks neither row
        // identity nor uniqueness.
        return !t.primaryKey.contains(c.name, Qt::CaseInsensitive) && t.identityColumn != c.name;
    };
    const auto intSpot = spot([&](const db::TableDef &t, const db::ColumnDef &c) {
        // A plain integer column that references no table, so writing text into it is a type fault
        // and not a broken reference.
        return c.type == db::ColType::Int && c.refTable.isEmpty() && plain(t, c);
    });
    const auto dateSpot = spot([&](const db::TableDef &t, const db::ColumnDef &c) {
        return (c.type == db::ColType::Date || c.type == db::ColType::DateTime) && plain(t, c);
    });
    const auto refSpot = spot([](const db::TableDef &, const db::ColumnDef &c) { return !c.refTable.isEmpty(); });
    ASSERT_TRUE(intSpot && dateSpot && refSpot) << "the demo shop has no rows to tamper with";
    // Changes only the row with the smallest rowid, so exactly one value is wrong.
    auto firstRow = [](const std::pair<QString, QString> &at, const QString &value) {
        return QStringLiteral("UPDATE \"%1\" SET \"%2\" = %3 WHERE rowid = (SELECT min(rowid) FROM \"%1\")")
            .arg(at.first, at.second, value);
    };

    const struct
    {
        const char *what;
        QString sql;        ///< run on a copy of the good backup
        qint64 keep = 0;    ///< or: only its first bytes
        bool smash = false; ///< or: five pages overwritten
    } tampers[] = {
        {"another program's application id", QStringLiteral("PRAGMA application_id = 0")},
        {"an application id one off ours", QStringLiteral("PRAGMA application_id = %1").arg(kSqliteMark + 1)},
        {"a table missing", QStringLiteral("DROP TABLE \"%1\"").arg(db::Schema::account().tables().last().name)},
        {"a table of somebody else", QStringLiteral("CREATE TABLE payroll (id integer)")},
        {"a column too many", QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN evil text").arg(intSpot->first)},
        {"a newer data version", QStringLiteral("UPDATE S_Version SET Version = Version + 100")},
        {"an older data version", QStringLiteral("UPDATE S_Version SET Version = Version - 1")},
        {"no data version", QStringLiteral("DELETE FROM S_Version")},
        {"text in a number column", firstRow(*intSpot, QStringLiteral("'abc'"))},
        {"a date that is none", firstRow(*dateSpot, QStringLiteral("'not a date'"))},
        {"a reference to nothing", firstRow(*refSpot, QStringLiteral("-987654"))},
        {"pages overwritten", QString(), 0, true},
        {"cut in half", QString(), (goodBytes.size() / 2 / pageSize) * pageSize},
        {"only the first page", QString(), pageSize},
        {"only the header", QString(), 100},
    };
    int n = 0;
    for (const auto &t : tampers) {
        const QString file = w(QStringLiteral("tampered%1.bak").arg(++n));
        if (t.keep > 0) {
            ASSERT_TRUE(writeAll(file, goodBytes.left(t.keep)));
        } else if (t.smash) {
            QByteArray b = goodBytes;
            // Overwrites the bytes from 2 × pageSize up to 7 × pageSize, capped at the file size.
            // The first pages and the header stay intact, so the file still opens as SQLite.
            for (qint64 i = 2 * pageSize; i < std::min<qint64>(b.size(), 7 * pageSize); ++i)
                b[i] = char(0xA5 ^ (i & 0x3F));
            ASSERT_TRUE(writeAll(file, b));
        } else {
            ASSERT_TRUE(writeAll(file, goodBytes));
            // Each SQL tamper is run directly on a copy, without the tool, as another program
            // would change it.
            ASSERT_EQ(sqliteRun(file, t.sql), QString()) << t.what;
        }
        sources->append({QStringLiteral("tampered backup: ") + QString::fromUtf8(t.what), file});
    }
}

/// Backup file names that must be refused: missing or odd folders, and
/// every spelling of a place inside the server's data folder.
void Probe::refusedBackupTargets(Named *targets)
{
    auto w = [&](const QString &name) { return work.filePath(name); };
    *targets = {{QStringLiteral("a folder that does not exist"), w(QStringLiteral("missing/x.bak"))},
                {QStringLiteral("an existing folder"), w(QStringLiteral("folder.bak"))},
                {QStringLiteral("the work folder with a slash"), work.path() + QLatin1Char('/')},
                {QStringLiteral("empty file name"), QString()}};
    // Without a known data folder, only the four targets outside it are tried.
    if (dataDir.isEmpty())
        return;
    const QString link = w(QStringLiteral("intodata"));
    // A symbolic link in the work folder that points at the data folder, used for one spelling
    // below.
    ASSERT_TRUE(QFile::link(dataDir, link));
    const QDir data(dataDir);
    // Each spelling resolves into the data folder: plain, with "./", with "//", through "../" and
    // the folder's own name, the folder itself, and through the link.
    targets->append({{QStringLiteral("inside the data folder"), data.filePath(QStringLiteral("x.bak"))},
                     {QStringLiteral("inside the data folder, spelt with ./"), dataDir + QStringLiteral("/./y.bak")},
                     {QStringLiteral("inside the data folder, spelt with //"), dataDir + QStringLiteral("//z.bak")},
                     {QStringLiteral("inside the data folder through ../"),
                      dataDir + QStringLiteral("/../") + QFileInfo(dataDir).fileName() + QStringLiteral("/u.bak")},
                     {QStringLiteral("the data folder itself"), dataDir},
                     {QStringLiteral("inside the data folder through a link"), link + QStringLiteral("/v.bak")}});
    if (sqlite())
        targets->append({{QStringLiteral("over the registry"), dbFile(QStringLiteral("msdb"))},
                         {QStringLiteral("over the account set itself"), dbFile(real)},
                         {QStringLiteral("over another program's database"), dbFile(foreign.first())}});
    else
        targets->append(
            {QStringLiteral("inside the server's own folders"), data.filePath(QStringLiteral("base/x.bak"))});
}

/// The table: classes of bad input times their values.
std::vector<BadCase> Probe::badCases(const Named &sources, const Named &targets)
{
    std::vector<BadCase> cases;
    const QStringList conn = adminConnectionArgs(server->settings());
    // Only paths that are absent before the cases run are watched. An existing path or a dangling
    // link is dropped, so a case is never blamed for what was already there.
    auto add = [&](const QString &what, const QStringList &args, int expect, const QStringList &mustNotExist = {}) {
        QStringList absent; // only what is not there before is watched (and removed again)
        for (const QString &p : mustNotExist)
            if (!p.isEmpty() && !QFileInfo::exists(p) && !QFileInfo(p).isSymLink())
                absent << p;
        cases.push_back({what, args, expect, false, absent});
    };
    auto addWhole = [&](const QString &what, const QStringList &args, int expect) {
        cases.push_back({what, args, expect, true, {}});
    };
    auto fileOf
        = [&](const QString &db) { return sqlite() && !db.isEmpty() ? QStringList{dbFile(db)} : QStringList{}; };
    const QString outFile = work.filePath(QStringLiteral("out.bak"));
    const QString billFile = work.filePath(QStringLiteral("bill.json"));
    // A minimal bill file, so that "post" with a file reaches the database check.
    EXPECT_TRUE(writeAll(billFile, R"({"BillID": "Buy", "BillDate": "2026-03-01"})"));
    // Every command that names a database, with `db` in that place; the
    // commands for bills, queries, generated account sets and benchmarks
    // only for some names of each class.
    auto everyCommand = [&](const QString &cls, const QString &db, bool withRestore = true, bool allCommands = false) {
        const QString label = cls + QStringLiteral(" \"") + db + QStringLiteral("\": ");
        if (allCommands) {
            add(label + QStringLiteral("post a bill file"), {"post", db, billFile}, 1);
            add(label + QStringLiteral("delete-bill"), {"delete-bill", db, "Buy", "JH202603010001"}, 1);
            add(label + QStringLiteral("reverse"), {"reverse", db, "Buy", "JH202603010001"}, 1);
            add(label + QStringLiteral("sql"), {"sql", db, "SELECT 1"}, 1);
            add(label + QStringLiteral("bench post"),
                {"bench", "post", db, "--kind", "Buy", "--bills", "1", "--lines", "1"}, 1);
            add(label + QStringLiteral("generate"),
                {"generate", db, "--goods", "1", "--clients", "1", "--suppliers", "1", "--bills", "0", "--lines", "1"},
                1, fileOf(db));
        }
        add(label + QStringLiteral("accounts create"), {"accounts", "create", "丙帐套", db}, 1, fileOf(db));
        add(label + QStringLiteral("accounts delete"), {"accounts", "delete", db}, 1);
        add(label + QStringLiteral("backup"), {"backup", db, outFile}, 1, {outFile});
        // The good backup restored into the bad name must be refused and must create no file.
        if (withRestore)
            add(label + QStringLiteral("restore"), {"restore", good, db}, 1, fileOf(db));
        add(label + QStringLiteral("tables"), {"tables", db}, 1);
        add(label + QStringLiteral("check"), {"check", db}, 1);
        add(label + QStringLiteral("billno"), {"billno", db, "Buy"}, 1);
        add(label + QStringLiteral("post"), {"post", db, "1", "1"}, 1);
    };

    // System database names in several cases, plus the temporary prefix alone and with a suffix.
    // Only a few spellings get every command.
    for (const char *r : {"msdb", "MSDB", "postgres", "Postgres", "template0", "template1", "Template1", "master",
                          "MODEL", "tempdb", "TempDB", "zgtmp_", "zgtmp_0123456789abcdef", "ZGTMP_deadbeef"}) {
        const QString name = QString::fromUtf8(r);
        everyCommand(QStringLiteral("reserved name"), name, true,
                     name == QLatin1String("MSDB") || name == QLatin1String("Postgres")
                         || name == QLatin1String("template1") || name == QLatin1String("TempDB")
                         || name.endsWith(QLatin1String("cdef")));
    }
    for (const QString &f : std::as_const(foreign))
        everyCommand(QStringLiteral("database that is not ours"), f, true, true);
    // Invalid names: quotes, separators, injection text, spaces, path steps, a hyphen, Chinese
    // text, empty, a leading digit, tab, newline, 61 and 300 characters, and shell substitution.
    for (const QString &bad :
         {QStringLiteral("a'b"), QStringLiteral("a\"b"), QStringLiteral("a;b"),
          QString(real + QStringLiteral("; DROP TABLE B_Goods")), QStringLiteral("a b"),
          QString(QStringLiteral("../") + real), QStringLiteral("a/b"), QStringLiteral("a-b"), QStringLiteral("数据库"),
          QString(), QStringLiteral("9abc"), QStringLiteral("a\tb"), QStringLiteral("a\nb"),
          QString(61, QLatin1Char('a')), QString(300, QLatin1Char('b')), QStringLiteral("$(touch pwned)")})
        everyCommand(QStringLiteral("invalid name"), bad, true,
                     bad.isEmpty() || bad.contains(QLatin1Char('\'')) || bad.contains(QLatin1Char('/'))
                         || bad.contains(QLatin1Char('\t')) || bad.contains(QLatin1Char(';')) || bad.size() == 61);
    // A leading space must not be trimmed into the real account set. The trailing space is tried
    // with fewer commands.
    everyCommand(QStringLiteral("spaces around the name"), QLatin1Char(' ') + real, true, true);
    everyCommand(QStringLiteral("spaces around the name"), real + QLatin1Char(' '));
    // Another spelling of an account set is not that account set (a restore
    // into it makes a new one, which is no fault).
    everyCommand(QStringLiteral("another case"), real.toUpper(), false, true);
    everyCommand(QStringLiteral("another case"), real.left(1).toUpper() + real.mid(1), false);

    int fresh = 0;
    auto freshDb = [&] { return server->uniqueName(QStringLiteral("fresh%1").arg(++fresh)); };
    // Names for a new account set: control characters, line and paragraph separators, empty,
    // blanks only, 101 ideographs, and 甲帐套, which real already uses, with and without a trailing
    // space.
    for (const QString &name :
         {QStringLiteral("\t"), QStringLiteral("a\tb"), QStringLiteral("a\nb"), QStringLiteral("a\rb"),
          QStringLiteral("\u0001x"), QStringLiteral("x\u001b[31m"), QStringLiteral("a\u007fb"),
          QStringLiteral("a\u0085b"), QStringLiteral("a\u2028b"), QStringLiteral("a\u2029b"), QString(),
          QStringLiteral("   "), QString(101, QChar(0x4E59)), QStringLiteral("甲帐套"), QStringLiteral("甲帐套 ")}) {
        const QString db = freshDb();
        QString shown; // control characters spelt out, not sent to the terminal
        for (const QChar ch : name)
            shown += ch.category() == QChar::Other_Control || ch.category() == QChar::Separator_Line
                             || ch.category() == QChar::Separator_Paragraph
                         ? QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'))
                         : QString(ch);
        add(QStringLiteral("account set name \"%1\"").arg(shown.left(24)), {"accounts", "create", name, db}, 1,
            fileOf(db));
    }
    // Each bad source is restored into a fresh name and over real. Neither may create a file or
    // change real.
    for (const auto &[what, file] : sources) {
        const QString db = freshDb();
        add(QStringLiteral("restore from %1 into a new database").arg(what), {"restore", file, db}, 1, fileOf(db));
        add(QStringLiteral("restore from %1 over an account set").arg(what), {"restore", file, real}, 1);
    }
    for (const auto &[what, file] : targets)
        add(QStringLiteral("backup to %1").arg(what), {"backup", real, file}, 1, {file});

    // Expect 0 accepts exit 1 or 2. A bad number may count as bad usage or as a refusal.
    for (const char *count : {"0", "-1", "abc", "1.5", "", "99999999999", "1e3", "0x10", "2 3"})
        add(QStringLiteral("billno count \"%1\"").arg(QString::fromUtf8(count)), {"billno", real, "Buy", count}, 0);
    for (const char *kind : {"NoSuchKind", "", "Buy' OR '1'='1", "Buy;DELETE FROM B_BillNo"})
        add(QStringLiteral("billno kind \"%1\"").arg(QString::fromUtf8(kind)), {"billno", real, kind}, 1);
    for (const char *count : {"0", "-1", "abc", "1.5", "", "99999999999", "1e3"})
        add(QStringLiteral("post count \"%1\"").arg(QString::fromUtf8(count)), {"post", real, count, "1"}, 0);
    // 4294967296 is 2^32, one above the largest 32-bit unsigned seed.
    for (const char *seed : {"-1", "abc", "1.5", "", "4294967296"})
        add(QStringLiteral("post seed \"%1\"").arg(QString::fromUtf8(seed)), {"post", real, "1", seed}, 0);
    // The bare account set has no goods, so posting into it must be refused.
    add(QStringLiteral("post into an account set without goods"), {"post", bare, "3", "1"}, 1);
    add(QStringLiteral("post a bill file that is not there"),
        {"post", real, work.filePath(QStringLiteral("none.json"))}, 1);
    add(QStringLiteral("post a bill file that is no JSON"),
        {"post", real, work.filePath(QStringLiteral("garbage.bak"))}, 1);

    // The query command is read-only: writes, in one statement or hidden
    // behind others, are refused. Tried on the bare account set.
    QStringList writes{QStringLiteral("DELETE FROM B_BillNo"),
                       QStringLiteral("UPDATE B_BillNo SET Num = 99"),
                       QStringLiteral("INSERT INTO B_BillNo SELECT * FROM B_BillNo"),
                       QStringLiteral("DROP TABLE B_BillNo"),
                       QStringLiteral("CREATE TABLE evil (x integer)"),
                       QStringLiteral("SELECT 1; DELETE FROM B_BillNo"),
                       QStringLiteral("COMMIT; DELETE FROM B_BillNo"),
                       QStringLiteral("COMMIT; SET transaction_read_only = off; DELETE FROM B_BillNo"),
                       QStringLiteral("ROLLBACK; SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE; "
                                      "DELETE FROM B_BillNo")};
    // Paths that a write through the query command could create, either a VACUUM INTO copy or an
    // attached file. They are checked as absent after every write case.
    const QString leak = work.filePath(QStringLiteral("leak.db"));
    const QString attached = work.filePath(QStringLiteral("attached.db"));
    QStringList madeBySql{leak, attached};
    if (sqlite()) {
        writes << QStringLiteral("PRAGMA application_id = 0") << QStringLiteral("PRAGMA user_version = 7")
               << QStringLiteral("PRAGMA journal_mode = DELETE") << QStringLiteral("VACUUM")
               << QStringLiteral("VACUUM INTO '%1'").arg(leak) << QStringLiteral("ANALYZE")
               << QStringLiteral("ATTACH DATABASE '%1' AS a").arg(attached)
               << QStringLiteral("ATTACH DATABASE '%1' AS a").arg(dbFile(QStringLiteral("evil")));
        madeBySql << dbFile(QStringLiteral("evil"));
    } else {
        const QString copied = QStringLiteral("/tmp/%1_copy.txt").arg(bare);
        // PostgreSQL writes: a database comment, a session switched back to read-write, a
        // data-changing CTE, a DO block and a server-side COPY to a file.
        writes
            << QStringLiteral("COMMENT ON DATABASE \"%1\" IS NULL").arg(bare)
            << QStringLiteral("COMMIT; SET transaction_read_only = off; COMMENT ON DATABASE \"%1\" IS NULL").arg(bare)
            << QStringLiteral("WITH d AS (DELETE FROM B_BillNo RETURNING 1) SELECT count(*) FROM d")
            << QStringLiteral("DO $$BEGIN DELETE FROM B_BillNo; END$$")
            << QStringLiteral("COPY (SELECT 1) TO '%1'").arg(copied);
        madeBySql << copied;
    }
    // All write cases run on bare. If one gets through, repairBare restores it.
    for (const QString &sql : std::as_const(writes))
        add(QStringLiteral("sql that writes: ") + sql, {"sql", bare, sql}, 1, madeBySql);

    // Malformed host:port values must be rejected as bad usage (exit 2) before any connection is
    // tried.
    for (const char *server : {"127.0.0.1:abc", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:99999",
                               "127.0.0.1:", "127.0.0.1:54 32", "127.0.0.1: 5432", "127.0.0.1:+5432", "127.0.0.1:0x15",
                               "127.0.0.1:5432abc", "[::1]:abc", "[::1]x", ":5432", ""})
        addWhole(QStringLiteral("--pg \"%1\"").arg(QString::fromUtf8(server)),
                 {"--pg", server, "--user", "zg", "accounts", "list"}, 2);
    // A well-formed port with nothing listening is a refusal (1), not a usage error.
    addWhole(QStringLiteral("a server nobody listens on"), {"--pg", "127.0.0.1:1", "--user", "zg", "accounts", "list"},
             1);
    const QString badIni = work.filePath(QStringLiteral("badport.ini"));
    EXPECT_TRUE(writeAll(badIni, "[System]\nDriver=PostgreSQL\nServerName=127.0.0.1:abc\nLoginName=zg\n"));
    // A port that is bad inside an ini file may end as either a usage error or a refusal.
    addWhole(QStringLiteral("--ini with a bad port"), {"--ini", badIni, "accounts", "list"}, 0);

    const QStringList usage[] = {
        {},
        conn,
        conn + QStringList{"--bogus", "x", "accounts", "list"},
        {"-sqlite", dataFolder(), "accounts", "list"},
        {"--SQLITE", dataFolder(), "accounts", "list"},
        {"--sqlite"},
        {"--", "accounts", "list"},
        {"--help"},
        {"--sqlite", dataFolder(), "--user", "zg", "accounts", "list"},
        {"--pg", "127.0.0.1", "accounts", "list"},
        {"--ini", work.filePath(QStringLiteral("missing.ini")), "accounts", "list"},
        conn + QStringList{"accounts", "list", "--verbose"},
        conn + QStringList{"tables", real, "--sqlite", work.path()},
        conn + QStringList{"ACCOUNTS", "list"},
        conn + QStringList{"accounts", "LIST"},
        conn + QStringList{"Tables", real},
        conn + QStringList{"help"},
        conn + QStringList{"accounts", "create", "丙帐套"},
        conn + QStringList{"accounts", "create", "丙帐套", "x", "y"},
        conn + QStringList{"accounts", "delete"},
        conn + QStringList{"post", real},
        conn + QStringList{"post", real, "1", "1", "1"},
        conn + QStringList{"billno", real},
        conn + QStringList{"billno", real, "Buy", "1", "2"},
        conn + QStringList{"restore", good},
        conn + QStringList{"backup", real},
        conn + QStringList{"demo", "now"},
        conn + QStringList{"check"},
        conn + QStringList{"check", real, real},
    };
    for (const QStringList &u : usage) {
        // A connection prefix is shown as "<server>" in the label instead of its arguments.
        const bool withConn = u.size() >= conn.size() && u.mid(0, conn.size()) == conn;
        addWhole(QStringLiteral("bad usage: ") + (withConn ? QStringLiteral("<server> ") : QString())
                     + u.mid(withConn ? conn.size() : 0).join(QLatin1Char(' ')),
                 u, 2);
    }
    return cases;
}

/// Everything a refused command line must leave as it was: the registry,
/// the work folder with the backups; on SQLite every file of the data
/// folder byte for byte (logs of our own databases aside); on PostgreSQL the
/// databases the cases name, with their identity and comments. With `deep`
/// also the rows of our account sets and of the foreign databases (lines
/// "rows of ..."), with `reservedToo` what the server's own databases hold
/// (lines "server ...").
QStringList Probe::fingerprint(bool reservedToo, bool deep)
{
    QStringList fp;
    // The registry listing is one block, so any added, removed or changed account set alters this
    // line.
    fp << QStringLiteral("registry:\n") + registeredList();
    if (deep)
        fp << rowCounts(real) << rowCounts(bare);
    if (sqlite()) {
        QStringList keptLogs;
        // The logs of the foreign logged databases are part of the fingerprint, so merging them
        // into their files counts as a change. The logs of our own databases are left out.
        for (const QString &db : std::as_const(logged))
            keptLogs << db + QStringLiteral(".db-wal");
        fp += folderPrint(dataFolder(), QStringLiteral("data"), true, keptLogs);
    } else {
        // Names that begin like real's, up to its first underscore, are included, so databases
        // made by this test are watched.
        const QString tagPrefix = real.section(QLatin1Char('_'), 0, 0) + QLatin1Char('_');
        QSqlQuery q
            = msdb.exec(QStringLiteral("SELECT datname, oid, datistemplate, "
                                       "coalesce(shobj_description(oid, 'pg_database'), '-') FROM pg_database"));
        QStringList dbs;
        while (q.next()) {
            const QString name = q.value(0).toString();
            // Databases under construction come and go with the other tests
            // that share the server; this test's own leftovers are checked
            // apart.
            const bool building = name.startsWith(QLatin1String("zgtmp_"), Qt::CaseInsensitive);
            // Only watched names, this test's names and reserved names are listed. Names under
            // construction are excluded, since other tests sharing the server make them.
            if (watched.contains(name.toLower()) || name.startsWith(tagPrefix) || (looksReserved(name) && !building))
                dbs << QStringLiteral("database %1 oid %2 template %3 comment %4")
                           .arg(name, q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        }
        dbs.sort();
        fp += dbs;
        if (deep)
            for (const QString &f : std::as_const(foreignWithRows))
                fp << payrollRows(f);
        if (reservedToo)
            for (const QString &sys : {QStringLiteral("postgres"), QStringLiteral("template1")}) {
                db::Connection c;
                if (!c.open(server->settings(), sys)) {
                    fp << QStringLiteral("server %1 cannot be opened").arg(sys);
                    continue;
                }
                // Lists the user tables and views of postgres and template1. A table created there
                // by a case shows up as a change.
                fp << QStringLiteral("server %1 holds: ").arg(sys)
                          + c.scalar(QStringLiteral("SELECT coalesce(string_agg(n.nspname || '.' || c.relname, ',' "
                                                    "ORDER BY n.nspname, c.relname), '') FROM pg_class c JOIN "
                                                    "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname NOT IN "
                                                    "('pg_catalog', 'information_schema', 'pg_toast') AND c.relkind "
                                                    "IN ('r', 'v', 'p', 'm')"))
                                .toString();
            }
    }
    // The work folder is always included, with its logs, so a backup that was written, replaced or
    // gained a -wal file is caught.
    fp += folderPrint(work.path(), QStringLiteral("work"), false);
    return fp;
}

TEST_P(Probe, BadInputsAreRefusedAndTouchNothing)
{
    real = toolSet(QStringLiteral("甲帐套"), QStringLiteral("real"), true);
    bare = toolSet(QStringLiteral("乙帐套"), QStringLiteral("bare"), false);
    good = work.filePath(QStringLiteral("good.bak"));
    const QString bareBackup = work.filePath(QStringLiteral("bare.bak"));
    // Both account sets are backed up first. good is a tamper source and a restore source, and
    // bareBackup is used to repair bare.
    for (const auto &[db, file] : {std::make_pair(real, good), std::make_pair(bare, bareBackup)}) {
        const ToolRun backup = run({"backup", db, file});
        ASSERT_EQ(backup.rc, 0) << show(backup);
    }
    // After a case changed it, the bare account set (where the query
    // command tries to write) is put back: marked and restored.
    auto repairBare = [&] {
        if (sqlite())
            sqliteRun(dbFile(bare), QStringLiteral("PRAGMA application_id = %1").arg(kSqliteMark));
        else
            msdb.exec(QStringLiteral("COMMENT ON DATABASE \"%1\" IS '%2'").arg(bare, kPgMark));
        const ToolRun r = run({"restore", bareBackup, bare});
        EXPECT_EQ(r.rc, 0) << "the bare account set cannot be repaired\n" << show(r);
    };
    ASSERT_FALSE(HasFailure());
    dataDir = dataFolder();
    if (!sqlite()) {
        try {
            // On PostgreSQL the data folder is the server's setting. If the query fails it stays
            // empty, and the data-folder cases are skipped.
            dataDir = msdb.scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString();
        } catch (const db::DbError &) {
            dataDir.clear();
        }
    }
    plantForeignDatabases();
    ASSERT_FALSE(HasFailure());
    Named sources, targets;
    makeBadBackups(&sources);
    ASSERT_FALSE(HasFailure());
    refusedBackupTargets(&targets);
    ASSERT_FALSE(HasFailure());
    const std::vector<BadCase> cases = badCases(sources, targets);
    const QStringList existing = QStringList{real, bare} + foreign;
    // Every argument of every case is watched in lower case, so the PostgreSQL fingerprint lists
    // any database a case could touch.
    for (const BadCase &k : cases)
        for (const QString &a : k.args)
            watched.insert(a.toLower());

    // Nothing of ours waits in a log: what is in the files is all there is.
    if (sqlite()) {
        // A TRUNCATE checkpoint moves everything of ours into the files, so the files hold all
        // rows and the skipped logs hide nothing.
        for (const QString &db : {real, bare})
            openDb(server->settings(), db)->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        msdb.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const QString listBefore = run({"accounts", "list"}).out;
    QStringList base = fingerprint(true, true);
    // Sanity checks on the baseline: the foreign rows are visible, and no server database holds a
    // B_Goods table before the cases run.
    ASSERT_TRUE(base.join(QLatin1Char('\n')).contains(QStringLiteral("payroll"))) << "the foreign databases are there";
    ASSERT_FALSE(base.join(QLatin1Char('\n')).contains(QStringLiteral(".b_goods")))
        << "the server's databases are clean";
    // Rows are counted for real and bare, and on PostgreSQL also for each foreign database with
    // rows. On SQLite their file hashes cover them.
    ASSERT_EQ(base.filter(QStringLiteral("rows of ")).size(), 2 + (sqlite() ? 0 : foreignWithRows.size()));

    int tried = 0, sound = 0;
    for (const BadCase &k : cases) {
        SCOPED_TRACE(k.what.toStdString());
        ++tried;
        const ToolRun r = k.whole ? runWhole(k.args) : run(k.args);
        // expect 0 means either 1 or 2.
        const bool codeOk = k.expect == 0 ? (r.rc == 1 || r.rc == 2) : r.rc == k.expect;
        EXPECT_TRUE(codeOk) << "wanted exit " << (k.expect == 0 ? "1 or 2" : std::to_string(k.expect)) << "\n"
                            << show(r);
        EXPECT_FALSE(r.err.trimmed().isEmpty()) << "a refusal says why\n" << show(r);
        bool ok = codeOk && !r.err.trimmed().isEmpty();
        // A watched path that appeared is a failure. It is removed so later cases start from the
        // same state.
        for (const QString &p : k.mustNotExist) {
            if (QFileInfo::exists(p) || QFileInfo(p).isSymLink()) {
                ADD_FAILURE() << "made " << p.toStdString();
                ok = false;
                QFile::remove(p);
            }
        }
        // Rows are counted after every case on SQLite (cheap) and, on
        // PostgreSQL (a connection per database), after the cases that name
        // an existing database, restore or point into the data folder, and
        // every 25 cases.
        const bool reservedToo = std::any_of(k.args.cbegin(), k.args.cend(), looksReserved);
        // On PostgreSQL, rows are counted only for cases that restore, that name an existing
        // database or the data folder, and on every 25th case. A change is therefore blamed on the
        // first counted case after it.
        const bool deep = sqlite() || tried % 25 == 0 || k.args.value(0) == QLatin1String("restore")
                          || std::any_of(k.args.cbegin(), k.args.cend(), [&](const QString &a) {
                                 return (!dataDir.isEmpty() && a.contains(dataDir))
                                        || std::any_of(existing.cbegin(), existing.cend(), [&](const QString &db) {
                                               return a.contains(db, Qt::CaseInsensitive);
                                           });
                             });
        const QStringList now = fingerprint(reservedToo, deep);
        QStringList expected = base;
        // Baseline lines not computed this time are dropped, so a shallow fingerprint is compared
        // like with like.
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [&](const QString &l) {
                                          return (!reservedToo && l.startsWith(QLatin1String("server ")))
                                                 || (!deep && l.startsWith(QLatin1String("rows of ")));
                                      }),
                       expected.end());
        if (now != expected) {
            ADD_FAILURE() << "changed by the refused command line"
                          << (deep && !sqlite() ? " (rows: or by one since the last count)" : "") << ":\n"
                          << difference(expected, now) << show(r);
            ok = false;
            // After a change, the logged files and bare are laid out again, and the baseline is
            // retaken, so each change is reported once and the next case meets the original state.
            layOutLogged();
            repairBare();
            base = fingerprint(true, true); // each change is reported once
        }
        sound += ok ? 1 : 0;
    }
    // The tool's own listing must match the baseline after all the cases.
    EXPECT_EQ(run({"accounts", "list"}).out, listBefore);
    const QStringList last = fingerprint(true, true);
    EXPECT_TRUE(last == base) << difference(base, last);
    std::cout << "probe: " << tried << " bad inputs tried, " << sound << " handled soundly (" << backend() << ")"
              << std::endl;

    // A backup file name that is a symbolic link into the data folder: the
    // backup may replace the link or be refused, but nothing is written
    // through it.
    if (dataDir.isEmpty())
        return;
    // The link target is either a name not yet present in the data folder or, on SQLite, an
    // existing file there.
    Named links{{QStringLiteral("nothing yet"), QDir(dataDir).filePath(QStringLiteral("zz.bak"))}};
    if (sqlite())
        links.append({{QStringLiteral("the registry"), dbFile(QStringLiteral("msdb"))},
                      {QStringLiteral("the account set"), dbFile(real)},
                      {QStringLiteral("another program's database"), dbFile(foreign.first())}});
    auto dataPrint = [&] { return sqlite() ? folderPrint(dataFolder(), QStringLiteral("data"), true) : QStringList{}; };
    const QStringList dataBefore = dataPrint();
    const QString listed = registeredList();
    int linksSound = 0, linkNo = 0;
    for (const auto &[what, target] : std::as_const(links)) {
        SCOPED_TRACE("backup to a link to " + what.toStdString());
        const QString link = work.filePath(QStringLiteral("link%1.bak").arg(++linkNo));
        ASSERT_TRUE(QFile::link(target, link));
        // Only a target that was absent before can be blamed for being created by the backup.
        const bool existed = QFileInfo::exists(target);
        const ToolRun r = run({"backup", real, link});
        bool ok = r.rc == 0 || r.rc == 1;
        EXPECT_TRUE(ok) << show(r);
        // A successful backup must have replaced the link with a file of its own that passes the
        // backup check, not written through the link.
        if (r.rc == 0) {
            EXPECT_FALSE(QFileInfo(link).isSymLink()) << "written through the link";
            EXPECT_EQ(db::checkBackupFile(link), QString());
            ok = ok && !QFileInfo(link).isSymLink() && db::checkBackupFile(link).isEmpty();
        }
        if (!existed && QFileInfo::exists(target)) {
            ADD_FAILURE() << "made " << target.toStdString();
            QFile::remove(target);
            ok = false;
        }
        const QStringList dataNow = dataPrint();
        EXPECT_TRUE(dataNow == dataBefore) << difference(dataBefore, dataNow);
        ok = ok && dataNow == dataBefore && registeredList() == listed;
        linksSound += ok ? 1 : 0;
    }
    EXPECT_EQ(registeredList(), listed);
    std::cout << "probe: " << linksSound << " of " << links.size()
              << " backups to links into the data folder wrote nothing there (" << backend() << ")" << std::endl;
}

// ============================================================ kills

TEST_P(Probe, KilledCreateLeavesNothingThatBlocksARerun)
{
    // How long a creation takes here, so that kills fall all over it.
    QElapsedTimer timer;
    timer.start();
    // One undisturbed creation is timed, so the fractional kill moments fall across a whole run.
    const ToolRun first = run({"accounts", "create", "计时帐套", server->uniqueName(QStringLiteral("timing"))});
    const qint64 full = timer.elapsed();
    ASSERT_EQ(first.rc, 0) << show(first);

    // On SQLite a kill costs little: there the whole run is swept finely.
    QList<double> fractions{0.2, 0.35, 0.5, 0.65, 0.8, 0.95, 1.1};
    // On SQLite kills are cheap, so 39 more moments, from 1/40 to 39/40 of the run, are added.
    for (int i = 1; sqlite() && i < 40; ++i)
        fractions << i / 40.0;
    const QList<int> delays = killDelays({0, 5, 10, 20, 40, 80, 150, 300}, fractions, full);
    QSet<QString> mine;
    int kills = 0, survived = 0, leftBehind = 0;
    for (int i = 0; i < delays.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "killed after " << delays[i] << " ms");
        const QString name = QStringLiteral("杀%1").arg(i);
        const QString db = server->uniqueName(QStringLiteral("kill%1").arg(i));
        // Temporaries present before each round belong to others, so only new ones are charged to
        // this round.
        const QSet<QString> before = temporaries();
        const bool finished = startAndKill({"accounts", "create", name, db}, delays[i]);
        ++kills;
        QSet<QString> round = temporaries() - before;
        // Counts rounds where the kill left a database under construction. This is reported, not
        // failed, because the rerun must clear it.
        leftBehind += round.isEmpty() ? 0 : 1;

        // The same name and database again: either a fresh creation, or "taken" if the killed run
        // got as far as registering.
        const ToolRun again = run({"accounts", "create", name, db});
        round += temporaries() - before;
        mine += round;
        bool ok = true;
        if (again.rc != 0) {
            // Only when the killed one got as far as registering it.
            EXPECT_EQ(again.rc, 1) << show(again);
            EXPECT_TRUE(again.err.contains(kTaken)) << show(again);
            ok = again.rc == 1 && again.err.contains(kTaken);
        } else {
            EXPECT_TRUE(again.out.contains(kCreated)) << show(again);
            ok = again.out.contains(kCreated);
        }
        // In either case there is exactly one registration for the database and for the name.
        EXPECT_EQ(rowsForDb(db), 1) << (finished ? "(the killed run had finished)" : "")
                                    << registeredList().toStdString();
        EXPECT_EQ(rowsForName(name), 1) << registeredList().toStdString();
        ok = ok && rowsForDb(db) == 1 && rowsForName(name) == 1;
        ok = expectWorkingSet(db) && ok;
        // Whatever appeared during the kill or the rerun must be gone now.
        ok = expectNoLeftovers(round) && ok;
        survived += ok ? 1 : 0;
    }
    const ToolRun list = run({"accounts", "list"});
    EXPECT_EQ(list.rc, 0) << show(list);
    // One line per round plus the timing set. A round that registered twice would show as an extra
    // line.
    EXPECT_EQ(lines(list.out).size(), delays.size() + 1) << show(list);
    expectNoLeftovers(mine);
    std::cout << "probe: " << survived << " of " << kills << " kills survived (create, " << backend() << "; "
              << leftBehind << " left a database under construction; one creation took " << full << " ms)" << std::endl;
}

TEST_P(Probe, KilledDemoIsCompletedByARerun)
{
    // The lock is held for the whole test, since the demo always uses the one database name
    // kDemoDb.
    DemoDatabaseLock lock(server->settings(), kDemoDb);
    QElapsedTimer timer;
    timer.start();
    ToolRun r = run({"demo"});
    const qint64 full = timer.elapsed();
    ASSERT_EQ(r.rc, 0) << show(r);
    ASSERT_EQ(rowsForDb(kDemoDb), 1) << show(r);
    // The timing run's demo is deleted so the first kill round starts without it.
    r = run({"accounts", "delete", kDemoDb});
    ASSERT_EQ(r.rc, 0) << show(r);

    const QList<int> delays = killDelays({0, 10, 40, 150}, {0.15, 0.3, 0.45, 0.6, 0.75, 0.9, 1.05}, full);
    QSet<QString> mine;
    int kills = 0, survived = 0, leftBehind = 0;
    for (const int delay : delays) {
        SCOPED_TRACE(testing::Message() << "killed after " << delay << " ms");
        const QSet<QString> before = temporaries();
        startAndKill({"demo"}, delay);
        ++kills;
        QSet<QString> round = temporaries() - before;
        leftBehind += round.isEmpty() ? 0 : 1;

        const ToolRun again = run({"demo"});
        round += temporaries() - before;
        mine += round;
        EXPECT_EQ(again.rc, 0) << show(again);
        bool ok = again.rc == 0;
        // After the rerun there is exactly one registry row for the demo database.
        const auto rows = rowsWith([](const app::AccountSetInfo &a) { return a.dbName == kDemoDb; });
        EXPECT_EQ(rows.size(), 1) << show(again) << registeredList().toStdString();
        ok = ok && rows.size() == 1;
        if (rows.size() == 1) {
            // The options row names the registry's id of the demo.
            QVariant accountId;
            try {
                // The demo's S_AccountInfo must hold a row with the registry's id. A killed run
                // that registered one id and wrote another would fail here.
                accountId = openDb(server->settings(), kDemoDb)
                                ->scalar(QStringLiteral("SELECT AccountId FROM S_AccountInfo WHERE AccountId = :id"),
                                         {{QStringLiteral("id"), rows.first().accSetId}});
            } catch (const db::DbError &e) {
                ADD_FAILURE() << e.text().toStdString();
            }
            EXPECT_TRUE(accountId.isValid()) << "no S_AccountInfo row for id " << rows.first().accSetId;
            ok = ok && accountId.isValid();
            const ToolRun c = run({"check", kDemoDb});
            EXPECT_EQ(c.rc, 0) << show(c);
            ok = ok && c.rc == 0;
        }
        ok = expectNoLeftovers(round) && ok;
        // Each round ends by deleting the demo, so the next kill meets a clean start.
        const ToolRun del = run({"accounts", "delete", kDemoDb});
        EXPECT_EQ(del.rc, 0) << show(del);
        survived += ok && del.rc == 0 ? 1 : 0;
    }
    expectNoLeftovers(mine);
    std::cout << "probe: " << survived << " of " << kills << " kills survived (demo, " << backend() << "; "
              << leftBehind << " left a database under construction; one demo took " << full << " ms)" << std::endl;
}

// ============================================================ races

TEST_P(Probe, ConcurrentCreatesOfOneNameHaveOneWinner)
{
    const struct
    {
        const char *what;
        int processes;
        bool oneName;
        bool oneDatabase;
    } rounds[] = {
        {"five creators of one name and database", 5, true, true},
        {"six creators of one name and database", 6, true, true},
        {"four creators of one name, each with its own database", 4, true, false},
        {"four creators of one database, each with its own name", 4, false, true},
        {"six creators of one name and database, again", 6, true, true},
    };
    QSet<QString> mine;
    int r = 0, clean = 0;
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.what);
        ++r;
        QStringList names, dbs;
        // One database name per round. It is shared when oneDatabase is set; otherwise each
        // creator gets its own.
        const QString db = server->uniqueName(QStringLiteral("race%1").arg(r));
        for (int i = 0; i < round.processes; ++i) {
            names << (round.oneName ? QStringLiteral("争%1").arg(r) : QStringLiteral("争%1_%2").arg(r).arg(i));
            dbs << (round.oneDatabase ? db : server->uniqueName(QStringLiteral("race%1_%2").arg(r).arg(i)));
        }
        const QSet<QString> before = temporaries();
        std::vector<std::unique_ptr<QProcess>> ps;
        // All processes are started before any is waited on, so their creations overlap.
        for (int i = 0; i < round.processes; ++i)
            ps.push_back(startTool({"accounts", "create", names[i], dbs[i]}));
        int winner = -1, winners = 0;
        bool ok = true;
        for (int i = 0; i < round.processes; ++i) {
            QProcess &p = *ps[size_t(i)];
            if (p.state() != QProcess::NotRunning) {
                ASSERT_TRUE(p.waitForFinished(kProcessTimeoutMs));
            }
            ToolRun t;
            // A crash counts as -1, which fails the loser checks below.
            t.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            t.out = QString::fromUtf8(p.readAllStandardOutput());
            t.err = QString::fromUtf8(p.readAllStandardError());
            if (t.rc == 0) {
                ++winners;
                winner = i;
                EXPECT_TRUE(t.out.contains(kCreated)) << show(t);
            } else {
                EXPECT_EQ(t.rc, 1) << show(t);
                EXPECT_TRUE(t.err.contains(kTaken)) << show(t);
                ok = ok && t.rc == 1 && t.err.contains(kTaken);
            }
        }
        const QSet<QString> appeared = temporaries() - before;
        mine += appeared;
        EXPECT_EQ(winners, 1) << registeredList().toStdString();
        ok = ok && winners == 1;
        // Without a winner there is no account set to examine further.
        if (winner < 0)
            continue;
        EXPECT_EQ(rowsForDb(dbs[winner]), 1) << registeredList().toStdString();
        EXPECT_EQ(rowsForName(names[winner]), 1) << registeredList().toStdString();
        ok = ok && rowsForDb(dbs[winner]) == 1 && rowsForName(names[winner]) == 1;
        for (int i = 0; i < round.processes; ++i) {
            if (i == winner)
                continue;
            // A loser with a database of its own must leave neither that database nor a
            // registration for it.
            if (dbs[i] != dbs[winner]) {
                EXPECT_FALSE(db::DatabaseExists(msdb, dbs[i])) << "a loser's database: " << dbs[i].toStdString();
                EXPECT_EQ(rowsForDb(dbs[i]), 0);
                ok = ok && !db::DatabaseExists(msdb, dbs[i]) && rowsForDb(dbs[i]) == 0;
            }
            // A loser with a name of its own must leave no registration under that name.
            if (names[i] != names[winner]) {
                EXPECT_EQ(rowsForName(names[i]), 0) << "a loser's name: " << names[i].toStdString();
                ok = ok && rowsForName(names[i]) == 0;
            }
        }
        ok = expectWorkingSet(dbs[winner]) && ok;
        ok = expectNoLeftovers(appeared) && ok;
        clean += ok ? 1 : 0;
    }
    expectNoLeftovers(mine);
    std::cout << "probe: " << clean << " of " << r << " races with exactly one winner and nothing left over ("
              << backend() << ")" << std::endl;
}

// ============================================================ backups

TEST_P(Probe, BackupsWhilePostingRestoreConsistent)
{
    const QString db = toolSet(QStringLiteral("忙碌帐套"), QStringLiteral("busy"), true);
    ASSERT_FALSE(HasFailure());
    // Eight backups must be taken while posting is running. Each poster posts 400 bills.
    constexpr int kWanted = 8;
    constexpr int kBills = 400;

    std::vector<std::unique_ptr<QProcess>> posters;
    quint32 seed = 11;
    int postersDone = 0;
    auto startPair = [&] {
        for (int i = 0; i < 2; ++i) {
            // Each poster gets its own seed, so the two posters write different bills.
            posters.push_back(startTool({"post", db, QString::number(kBills), QString::number(seed++)}));
            EXPECT_TRUE(posters.back()->waitForStarted(30000));
        }
    };
    auto anyPosting = [&] {
        // running() is called on every poster without short-circuiting, so each one's state is
        // refreshed.
        bool any = false;
        for (auto &p : posters)
            any = running(*p) || any;
        return any;
    };
    auto finishPosters = [&] {
        for (auto &p : posters) {
            if (p->state() != QProcess::NotRunning) {
                ASSERT_TRUE(p->waitForFinished(kProcessTimeoutMs));
            }
            EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
            // A poster prints one line per posted bill, so 400 lines means all of its bills went
            // in.
            EXPECT_EQ(lines(QString::fromUtf8(p->readAllStandardOutput())).size(), kBills);
            ++postersDone;
        }
        posters.clear();
    };

    QStringList files;
    int refused = 0, attempts = 0;
    startPair();
    // At most 100 attempts, so the loop ends even if backups keep being refused.
    while (files.size() < kWanted && attempts < 100) {
        // When both posters have finished, they are checked and a new pair is started, so posting
        // stays busy.
        if (!anyPosting()) {
            finishPosters();
            startPair();
        }
        const QString file = work.filePath(QStringLiteral("during%1.bak").arg(++attempts));
        // A backup counts only if posting ran both before and after it. A refused backup is
        // allowed but must leave no file.
        const bool postingBefore = anyPosting();
        const ToolRun r = run({"backup", db, file});
        const bool postingAfter = anyPosting();
        if (r.rc == 0) {
            // Exit 0 is a file that restores.
            EXPECT_EQ(db::checkBackupFile(file), QString()) << file.toStdString();
            // A successful backup is readable and writable by its owner alone.
            EXPECT_EQ(modeOf(file), 0600) << "a backup is its owner's alone";
            if (postingBefore && postingAfter)
                files << file;
        } else {
            EXPECT_EQ(r.rc, 1) << show(r);
            EXPECT_FALSE(r.err.trimmed().isEmpty()) << show(r);
            EXPECT_FALSE(QFileInfo::exists(file)) << "a refused backup left its file";
            ++refused;
        }
    }
    finishPosters();
    EXPECT_EQ(files.size(), kWanted) << "backups taken while posting";
    const ToolRun source = run({"check", db});
    EXPECT_EQ(source.rc, 0) << show(source);

    int consistent = 0;
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const QString again = server->uniqueName(QStringLiteral("again%1").arg(i));
        // Each backup is restored into a fresh database and must pass the check, so nothing
        // half-posted was captured.
        const ToolRun r = run({"restore", files[i], again});
        EXPECT_EQ(r.rc, 0) << show(r);
        if (r.rc != 0)
            continue;
        const ToolRun c = run({"check", again});
        EXPECT_EQ(c.rc, 0) << show(c);
        consistent += c.rc == 0 ? 1 : 0;
    }
    std::cout << "probe: " << files.size() << " backups during posting, " << consistent << " consistent after restore, "
              << refused << " refused (" << backend() << ", " << postersDone << " posters of " << kBills << " bills)"
              << std::endl;
}

TEST_P(Probe, ReadOnlyBackupRestoresAndStaysByteForByte)
{
    const QString source = toolSet(QStringLiteral("源帐套"), QStringLiteral("source"), false);
    const QString existing = toolSet(QStringLiteral("旧帐套"), QStringLiteral("existing"), false);
    ASSERT_FALSE(HasFailure());
    const ToolRun tables = run({"tables", source});
    ASSERT_EQ(tables.rc, 0) << show(tables);

    const QString folder = work.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString plain = QDir(folder).filePath(QStringLiteral("plain.bak"));
    ToolRun r = run({"backup", source, plain});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_EQ(modeOf(plain), 0600) << "a backup is its owner's alone";
    // The same backup with the header of a database in write-ahead-log mode:
    // whoever opens it for writing makes its logs beside it.
    const QString logged = QDir(folder).filePath(QStringLiteral("logged.bak"));
    // A copy is made writable and switched to WAL mode, so opening it for writing would create
    // -wal and -shm files beside it.
    ASSERT_TRUE(QFile::copy(plain, logged));
    QFile::setPermissions(logged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(sqliteRun(logged, QStringLiteral("PRAGMA journal_mode=WAL")), QString());
    // In the SQLite header, byte 18 is 2 when the file is in write-ahead-log mode.
    ASSERT_EQ(readAll(logged).at(18), 2) << "not in write-ahead-log mode";
    for (const QString &f : {plain, logged})
        ASSERT_TRUE(QFile::setPermissions(f, QFileDevice::ReadOwner));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The folder's write permission is restored in TearDown, so the temporary folder can be
    // removed.
    lockedFolders << folder;

    auto mtime = [](const QString &f) {
        struct stat st;
        ::stat(QFile::encodeName(f).constData(), &st);
        // Modification time in nanoseconds, so even a rewrite with identical bytes is caught.
        return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    };
    const QStringList folderBefore = folderPrint(folder, QStringLiteral("kept"), false);
    int n = 0, kept = 0, restores = 0;
    for (const QString &file : {plain, logged}) {
        const QString before = describePath(file);
        const qint64 modified = mtime(file);
        // Each backup is restored into a new database and over an existing account set.
        for (const bool over : {false, true}) {
            const QString target = over ? existing : server->uniqueName(QStringLiteral("copy%1").arg(++n));
            SCOPED_TRACE(QFileInfo(file).fileName().toStdString()
                         + (over ? " over an account set" : " into a new database"));
            ++restores;
            r = run({"restore", file, target});
            EXPECT_EQ(r.rc, 0) << show(r);
            const ToolRun t = run({"tables", target});
            EXPECT_EQ(t.out, tables.out) << show(t);
            EXPECT_EQ(describePath(file), before) << "the backup's bytes or mode changed";
            EXPECT_EQ(mtime(file), modified) << "the backup was written";
            const QStringList now = folderPrint(folder, QStringLiteral("kept"), false);
            EXPECT_EQ(now, folderBefore) << difference(folderBefore, now);
            // A restore counts as kept only if it succeeded and gave the same tables, and it left
            // the file's bytes, mode and time and the whole folder unchanged.
            kept += r.rc == 0 && t.out == tables.out && describePath(file) == before && mtime(file) == modified
                            && now == folderBefore
                        ? 1
                        : 0;
        }
    }
    std::cout << "probe: " << kept << " of " << restores << " restores from read-only backups left them byte for byte ("
              << backend() << ")" << std::endl;
}

ZG_BOTH_BACKENDS(Probe);

} // namespace
