#pragma once
// A registry of account sets private to one test, on either backend.
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/dialect.h"
#include "db/schema.h"

#include <QStringList>
#include <QUuid>

namespace zg::test {

/// A registry of the test's own. On SQLite every test has its own data
/// folder and so its own msdb; on PostgreSQL all tests share the server's
/// msdb, so the registry table of the test lives in a schema of its own,
/// which connections of this process and of the tool find first on their
/// search path. Account databases lack that schema and use public.
class RegistrySandbox
{
public:
    explicit RegistrySandbox(db::Connection &msdb) : m_msdb(msdb)
    {
        if (msdb.driver() != db::Driver::Postgres)
            return;
        db::ensureRegistryTable(msdb); // the shared one, so that nobody creates it in ours
        m_schema = QStringLiteral("zgt_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        msdb.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema));
        msdb.exec(QStringLiteral("SET search_path TO %1").arg(m_schema));
        for (const QString &sql : msdb.dialect().createTable(*db::Schema::msdb().table(QStringLiteral("AccountSet"))))
            msdb.exec(sql);
        msdb.exec(QStringLiteral("RESET search_path"));
        qputenv("PGOPTIONS", env().value(0).section(QLatin1Char('='), 1).toUtf8());
    }
    ~RegistrySandbox()
    {
        if (m_schema.isEmpty())
            return;
        qunsetenv("PGOPTIONS");
        try {
            m_msdb.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
        } catch (const db::DbError &) {
        }
    }
    /// The schema holding the test's registry table (PostgreSQL; empty on
    /// SQLite).
    QString schema() const { return m_schema; }
    /// Environment for child processes.
    QStringList env() const
    {
        if (m_schema.isEmpty())
            return {};
        return {QStringLiteral("PGOPTIONS=-c search_path=%1,public").arg(m_schema)};
    }

private:
    db::Connection &m_msdb;
    QString m_schema;
};

/// The demo account set has a fixed database name, so on the shared
/// PostgreSQL test server only one test at a time may make it: tests that
/// do hold this lock (a session advisory lock, released also when the test
/// process dies) for their whole run. The demo database is dropped when the
/// lock is taken and when it is released. Does nothing on SQLite, where
/// every test has its own data folder.
class DemoDatabaseLock
{
public:
    DemoDatabaseLock(const db::ServerSettings &s, const QString &demoDb) : m_demoDb(demoDb)
    {
        if (s.driver != db::Driver::Postgres)
            return;
        if (!m_lock.open(s, QStringLiteral("msdb")))
            throw db::DbError(QStringLiteral("cannot open the lock connection"));
        m_lock.exec(QStringLiteral("SELECT pg_advisory_lock(424242)"));
        dropDemo();
    }
    ~DemoDatabaseLock()
    {
        if (!m_lock.isOpen())
            return;
        dropDemo();
        try {
            m_lock.exec(QStringLiteral("SELECT pg_advisory_unlock(424242)"));
        } catch (const db::DbError &) {
        }
    }
    DemoDatabaseLock(const DemoDatabaseLock &) = delete;
    DemoDatabaseLock &operator=(const DemoDatabaseLock &) = delete;

private:
    void dropDemo()
    {
        try {
            m_lock.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_demoDb));
        } catch (const db::DbError &) {
        }
    }
    db::Connection m_lock;
    QString m_demoDb;
};

} // namespace zg::test
