/*
 * Shared test fixtures: per-backend servers that hand out and later drop database names, a
 * GoogleTest base that opens msdb for each test, helpers that make and count a foreign database,
 * and a runner that starts the admin tool as a child process. A TestServer prefixes every name
 * with a random tag; uniqueName() records the name so that the destructor drops it on PostgreSQL,
 * and forget() takes a name off that list. BackendTest::SetUp makes the server and opens msdb,
 * TearDown closes msdb before destroying the server, and newDatabase() and newAccountDatabase()
 * build on both.
 */
#include "testenv.h"

#include "db/accountdatabase.h"
#include "db/dialect.h"
#include "db/showmsg.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>
#include <sqlite3.h>

namespace zg::test {

std::string backendName(const testing::TestParamInfo<Backend> &info)
{
    // Gives test names a readable suffix instead of the parameter index.
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

void PrintTo(Backend b, std::ostream *os)
{
    *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

bool postgresAvailable()
{
    // Only the presence of ZG_TEST_PG decides; user and password may be empty.
    return !qEnvironmentVariable("ZG_TEST_PG").isEmpty();
}

TestServer::TestServer(Backend b) : m_backend(b)
{
    // Eight hex digits of a fresh UUID, shared by every name this server hands out, so runs
    // sharing one PostgreSQL server do not collide.
    m_tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (b == Backend::Sqlite) {
        // A temporary folder per server, removed with this object, takes the SQLite database
        // files.
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings.driver = db::Driver::Sqlite;
        m_settings.server = m_dir->path();
    } else {
        m_settings.driver = db::Driver::Postgres;
        m_settings.server = qEnvironmentVariable("ZG_TEST_PG");
        m_settings.login = qEnvironmentVariable("ZG_TEST_PG_USER");
        m_settings.password = qEnvironmentVariable("ZG_TEST_PG_PASSWORD");
    }
}

TestServer::~TestServer()
{
    // SQLite needs no drops: its files go with m_dir.
    if (m_backend != Backend::Postgres || m_made.isEmpty())
        return;
    db::Connection c;
    // A database cannot be dropped from a connection to itself, so the drops run from the postgres
    // database; if that cannot be opened, nothing is dropped.
    if (!c.open(m_settings, QStringLiteral("postgres")))
        return;
    for (const QString &name : std::as_const(m_made)) {
        try {
            // FORCE ends sessions still on the database; failures are swallowed so that every name
            // is tried.
            c.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        } catch (const db::DbError &) {
        }
    }
}

QString TestServer::uniqueName(const QString &stem)
{
    // Tag ab12cd34 and stem acct give tab12cd34_acct; the name is recorded even if never created,
    // which IF EXISTS in the destructor tolerates.
    const QString n = QStringLiteral("t%1_%2").arg(m_tag, stem);
    m_made << n;
    return n;
}

void TestServer::forget(const QString &db)
{
    // For a database the test drops itself or must keep.
    m_made.removeAll(db);
}

void BackendTest::SetUp()
{
    if (GetParam() == Backend::Postgres && !postgresAvailable()) {
        // ZG_REQUIRE_PG=1 turns the skip into a failure.
        if (qEnvironmentVariable("ZG_REQUIRE_PG") == QLatin1String("1"))
            FAIL() << "ZG_REQUIRE_PG is set but no PostgreSQL test server is configured";
        GTEST_SKIP() << "no PostgreSQL test server (ZG_TEST_PG)";
    }
    server = std::make_unique<TestServer>(GetParam());
    QString err;
    // On failure the test stops with the driver's error; TearDown still frees the server.
    ASSERT_TRUE(msdb.open(server->settings(), QStringLiteral("msdb"), &err)) << err.toStdString();
}

void BackendTest::TearDown()
{
    // msdb is closed first, so no fixture connection remains while the server removes its folder
    // or databases.
    msdb.close();
    server.reset();
}

std::unique_ptr<db::Connection> BackendTest::newDatabase(const QString &stem, QString *name)
{
    const QString n = server->uniqueName(stem);
    // The name was recorded by uniqueName(), so it is dropped at teardown even if creating or
    // opening fails.
    msdb.dialect().createDatabase(msdb, n);
    auto c = std::make_unique<db::Connection>();
    QString err;
    if (!c->open(server->settings(), n, &err))
        throw db::DbError(err);
    if (name)
        *name = n;
    return c;
}

std::unique_ptr<db::Connection> BackendTest::newAccountDatabase(const QString &stem, QString *name)
{
    auto c = newDatabase(stem, name);
    // Errors from building the schema propagate to the test.
    db::buildAccountDatabase(*c);
    return c;
}

MessageRecorder::MessageRecorder()
{
    // Replaces any sink set before; text and caption go into parallel lists, the kind is dropped.
    setMsgSink([this](const QString &text, MsgKind, const QString &caption) {
        texts << text;
        captions << caption;
    });
}

MessageRecorder::~MessageRecorder()
{
    // Clears the sink rather than restoring an earlier one.
    setMsgSink({});
}

QStringList adminConnectionArgs(const db::ServerSettings &s)
{
    if (s.driver == db::Driver::Sqlite)
        return {QStringLiteral("--sqlite"), s.server};
    // The password is not passed as an argument; adminEnv() passes it as ZG_PASSWORD.
    return {QStringLiteral("--pg"), s.server, QStringLiteral("--user"), s.login};
}

QStringList adminEnv(const db::ServerSettings &s)
{
    if (s.driver == db::Driver::Postgres)
        return {QStringLiteral("ZG_PASSWORD=") + s.password};
    return {};
}

void makeForeignDatabase(TestServer &server, db::Connection &msdb, const QString &name)
{
    static const char *kFill = "CREATE TABLE payroll (id integer, name varchar(20), amount numeric(12,2));"
                               "INSERT INTO payroll VALUES (1, 'Ann', 1200.50), (2, 'Bob', 980.00), (3, '张三', 5000.00);";
    // Written with sqlite3 directly, not through db::Connection, as <name>.db in the server
    // folder.
    if (server.backend() == Backend::Sqlite) {
        sqlite3 *h = nullptr;
        const QString path = QDir(server.settings().server).filePath(name + QStringLiteral(".db"));
        sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const int rc = sqlite3_exec(h, kFill, nullptr, nullptr, nullptr);
        sqlite3_close(h);
        if (rc != SQLITE_OK)
            throw db::DbError(QStringLiteral("cannot make %1").arg(path));
        return;
    }
    // Quoted so the name keeps its case.
    msdb.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    db::Connection c;
    QString err;
    if (!c.open(server.settings(), name, &err))
        throw db::DbError(err);
    // A batch, since kFill holds two statements.
    c.execBatch(QString::fromLatin1(kFill));
}

qlonglong payrollRows(TestServer &server, const QString &name)
{
    if (server.backend() == Backend::Sqlite) {
        sqlite3 *h = nullptr;
        const QString path = QDir(server.settings().server).filePath(name + QStringLiteral(".db"));
        // Stays -1 when the file cannot be opened, the table is missing or no row comes back.
        qlonglong n = -1;
        if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(h, "SELECT count(*) FROM payroll", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        return n;
    }
    db::Connection c;
    // -1 as well when the database cannot be opened.
    if (!c.open(server.settings(), name))
        return -1;
    try {
        return c.scalar(QStringLiteral("SELECT count(*) FROM payroll")).toLongLong();
    } catch (const db::DbError &) {
        return -1;
    }
}

int runAdmin(const QStringList &args, QString *out, QString *err, const QStringList &env)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // Split at the first '=': "PGOPTIONS=-c search_path=x,public" gives key PGOPTIONS and keeps
    // the later '=' in the value.
    for (const QString &kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(ZG_ADMIN_EXE), args);
    // Five minutes at most; a timeout or a failed start returns -1 without filling out or err.
    if (!p.waitForFinished(300000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // A crash also gives -1, the same as a timeout.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace zg::test
