#pragma once

#include "db/connection.h"
#include "db/serversettings.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace zg::test {

/// The backends a logic test runs on. PostgreSQL runs when the test command
/// started its private server (ZG_TEST_PG, ZG_TEST_PG_USER,
/// ZG_TEST_PG_PASSWORD); with ZG_REQUIRE_PG=1 a missing server fails the
/// test instead of skipping it.
enum class Backend { Sqlite, Postgres };

std::string backendName(const testing::TestParamInfo<Backend> &info);
/// Lets test listings name the backend instead of dumping its bytes.
void PrintTo(Backend b, std::ostream *os);
bool postgresAvailable();

/// Server settings for a backend: for SQLite a fresh data folder that lives
/// as long as the returned object, for PostgreSQL the test server.
class TestServer
{
public:
    explicit TestServer(Backend b);
    ~TestServer();

    db::ServerSettings settings() const { return m_settings; }
    Backend backend() const { return m_backend; }
    /// A database name unique to this run, e.g. "t_ab12cd_acct".
    QString uniqueName(const QString &stem);
    /// Drops the databases made by uniqueName() at the end (PostgreSQL).
    void forget(const QString &db);

private:
    Backend m_backend;
    db::ServerSettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_made;
    QString m_tag;
};

/// Base of tests parameterised by backend: a server, a connection on msdb and
/// helpers to make account databases.
class BackendTest : public testing::TestWithParam<Backend>
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Creates an empty database and returns a connection open on it.
    std::unique_ptr<db::Connection> newDatabase(const QString &stem, QString *name = nullptr);
    /// Creates an account database (schema + seed) and returns a connection.
    std::unique_ptr<db::Connection> newAccountDatabase(const QString &stem, QString *name = nullptr);

    std::unique_ptr<TestServer> server;
    db::Connection msdb;
};

/// Instantiates a BackendTest suite for both backends.
#define ZG_BOTH_BACKENDS(Suite)                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, testing::Values(zg::test::Backend::Sqlite, zg::test::Backend::Postgres), \
                             zg::test::backendName)

/// Makes a database that is not ours on the test server: no mark of this
/// program, a table `payroll` with three rows (another program's data that
/// no account-set operation may touch). SQLite: `<folder>/<name>.db`.
void makeForeignDatabase(TestServer &server, db::Connection &msdb, const QString &name);
/// Rows of `payroll` in that database, -1 when it cannot be read.
qlonglong payrollRows(TestServer &server, const QString &name);

/// Records the messages of ShowMsg while alive.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    QStringList texts;
    QStringList captions;
};

/// Runs zhanggui-admin with arguments; returns the exit code and fills the
/// outputs. `env` adds variables.
int runAdmin(const QStringList &args, QString *out = nullptr, QString *err = nullptr,
             const QStringList &env = {});
/// Connection options of zhanggui-admin for a server.
QStringList adminConnectionArgs(const db::ServerSettings &s);
QStringList adminEnv(const db::ServerSettings &s);

} // namespace zg::test
