#include "testenv.h"

#include "db/accountdatabase.h"
#include "db/dialect.h"
#include "db/showmsg.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

namespace zg::test {

std::string backendName(const testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

void PrintTo(Backend b, std::ostream *os)
{
    *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}

bool postgresAvailable()
{
    return !qEnvironmentVariable("ZG_TEST_PG").isEmpty();
}

TestServer::TestServer(Backend b) : m_backend(b)
{
    m_tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (b == Backend::Sqlite) {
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
    if (m_backend != Backend::Postgres || m_made.isEmpty())
        return;
    db::Connection c;
    if (!c.open(m_settings, QStringLiteral("postgres")))
        return;
    for (const QString &name : std::as_const(m_made)) {
        try {
            c.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        } catch (const db::DbError &) {
        }
    }
}

QString TestServer::uniqueName(const QString &stem)
{
    const QString n = QStringLiteral("t%1_%2").arg(m_tag, stem);
    m_made << n;
    return n;
}

void TestServer::forget(const QString &db)
{
    m_made.removeAll(db);
}

void BackendTest::SetUp()
{
    if (GetParam() == Backend::Postgres && !postgresAvailable()) {
        if (qEnvironmentVariable("ZG_REQUIRE_PG") == QLatin1String("1"))
            FAIL() << "ZG_REQUIRE_PG is set but no PostgreSQL test server is configured";
        GTEST_SKIP() << "no PostgreSQL test server (ZG_TEST_PG)";
    }
    server = std::make_unique<TestServer>(GetParam());
    QString err;
    ASSERT_TRUE(msdb.open(server->settings(), QStringLiteral("msdb"), &err)) << err.toStdString();
}

void BackendTest::TearDown()
{
    msdb.close();
    server.reset();
}

std::unique_ptr<db::Connection> BackendTest::newDatabase(const QString &stem, QString *name)
{
    const QString n = server->uniqueName(stem);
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
    db::buildAccountDatabase(*c);
    return c;
}

MessageRecorder::MessageRecorder()
{
    setMsgSink([this](const QString &text, MsgKind, const QString &caption) {
        texts << text;
        captions << caption;
    });
}

MessageRecorder::~MessageRecorder()
{
    setMsgSink({});
}

QStringList adminConnectionArgs(const db::ServerSettings &s)
{
    if (s.driver == db::Driver::Sqlite)
        return {QStringLiteral("--sqlite"), s.server};
    return {QStringLiteral("--pg"), s.server, QStringLiteral("--user"), s.login};
}

QStringList adminEnv(const db::ServerSettings &s)
{
    if (s.driver == db::Driver::Postgres)
        return {QStringLiteral("ZG_PASSWORD=") + s.password};
    return {};
}

int runAdmin(const QStringList &args, QString *out, QString *err, const QStringList &env)
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(ZG_ADMIN_EXE), args);
    if (!p.waitForFinished(300000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace zg::test
