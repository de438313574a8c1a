#include "connection.h"
#include "dialect.h"
#include "schema.h"
#include "sqlfunctions.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QUuid>
#include <libpq-fe.h>

namespace zg::db {

namespace {

/// The comment on a database that makes it one of our account sets.
const QString kOwnerMark = QStringLiteral("zhanggui account set 1514619203");

/// Key of the advisory lock that serialises account-set operations.
constexpr qint64 kAccountSetLock = 1514619203;

/// The type a JSON field is read as: numeric without a scale, so that the
/// statement rounds where the rules say.
QString jsonFieldType(ColType t)
{
    switch (t) {
    case ColType::Int:
    case ColType::Identity:
    case ColType::Bit:
        return QStringLiteral("integer");
    case ColType::BigInt:
        return QStringLiteral("bigint");
    case ColType::Money:
    case ColType::Qty:
    case ColType::Price:
    case ColType::Rate:
        return QStringLiteral("numeric");
    case ColType::Float:
        return QStringLiteral("double precision");
    case ColType::Date:
        return QStringLiteral("date");
    case ColType::DateTime:
        return QStringLiteral("timestamp(0)");
    case ColType::Blob:
        return QStringLiteral("bytea");
    case ColType::Text:
    case ColType::Memo:
        break;
    }
    return QStringLiteral("text");
}

/// PostgreSQL: the server is host[:port]; every account set and `msdb` are
/// databases on it. Table and column names are created unquoted, so the
/// server folds them to lower case and the program's mixed-case names match.
class PostgresDialect final : public Dialect
{
public:
    Driver driver() const override { return Driver::Postgres; }
    QString qtDriver() const override { return QStringLiteral("QPSQL"); }

    void configure(QSqlDatabase &db, const ServerSettings &s, const QString &database) const override
    {
        db.setHostName(s.host());
        db.setPort(s.port());
        db.setUserName(s.login);
        db.setPassword(s.password);
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=15"));
    }

    void afterOpen(QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
        q.exec(QStringLiteral("SET datestyle TO ISO, YMD"));
        // PostgreSQL's default cost of a random page read (4, four times a
        // sequential one) is that of a spinning disk: with it the planner
        // reads a whole table of a million bill lines for a month's bills
        // rather than looking up their lines by number. A shop's server
        // keeps its data on solid-state disks and in memory; where the
        // server was left at the default, our sessions plan for that. A
        // value the administrator chose stays.
        q.exec(QStringLiteral("SELECT set_config('random_page_cost', '1.1', false) "
                              "WHERE current_setting('random_page_cost') = '4'"));
        // Compiling a statement to machine code (PostgreSQL's JIT, on by
        // default) takes longer than our statements save by it: a report
        // over a year of bills waited a quarter of its time for the
        // compiler. Off unless it was configured for the server, the
        // database or the login.
        q.exec(QStringLiteral("SELECT set_config('jit', 'off', false) FROM pg_settings "
                              "WHERE name = 'jit' AND source = 'default'"));
    }

    bool prepareServer(const ServerSettings &s, const QString &, QString *error) const override
    {
        if (s.serverValid())
            return true;
        if (error)
            *error = QStringLiteral("服务器地址不合法：%1").arg(s.server);
        return false;
    }

    bool createOnDemand(const ServerSettings &s, const QString &database, QString *error) const override
    {
        if (database.compare(QLatin1String("msdb"), Qt::CaseInsensitive) != 0)
            return false;
        // The registry database is created on first use, as the embedded
        // backend creates its file.
        const QString name = QStringLiteral("zg_prep_") + QUuid::createUuid().toString(QUuid::Id128);
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver(), name);
            configure(db, s, QStringLiteral("postgres"));
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'msdb'"));
                ok = q.exec();
                if (ok && !q.next())
                    ok = q.exec(QStringLiteral("CREATE DATABASE msdb TEMPLATE template0 ENCODING 'UTF8'"))
                         || q.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = 'msdb'")) && q.next();
                if (!ok && error)
                    *error = q.lastError().text();
            } else if (error) {
                *error = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    bool databaseExists(Connection &c, const QString &name) const override
    {
        return c.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), name}})
            .isValid();
    }

    void createDatabase(Connection &c, const QString &name) const override
    {
        c.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoteIdent(name)));
        // Made by us, so ours: the mark that lets it be dropped later.
        c.exec(QStringLiteral("COMMENT ON DATABASE %1 IS %2").arg(quoteIdent(name), quoteText(kOwnerMark)));
    }

    Ownership ownership(Connection &c, const QString &name) const override
    {
        QSqlQuery q = c.exec(QStringLiteral("SELECT datistemplate, shobj_description(oid, 'pg_database') FROM "
                                            "pg_database WHERE datname = :n"),
                             {{QStringLiteral("n"), name}});
        if (!q.next())
            return Ownership::Absent;
        return !q.value(0).toBool() && q.value(1).toString() == kOwnerMark ? Ownership::Ours : Ownership::Foreign;
    }

    void setPending(Connection &, bool) const override
    {
        // Moving into place and registering commit together.
    }

    void lockAccountSets(Connection &registry) const override
    {
        registry.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kAccountSetLock));
    }

    QStringList buildingDatabases(Connection &c) const override
    {
        QStringList out;
        QSqlQuery q = c.exec(QStringLiteral("SELECT datname FROM pg_database WHERE left(datname, :n) = :p ORDER BY datname"),
                             {{QStringLiteral("n"), kBuildingPrefix.size()}, {QStringLiteral("p"), kBuildingPrefix}});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    void finishBuilding(Connection &target) const override { target.close(); }

    bool inUse(Connection &c, const QString &name) const override
    {
        return c.scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE datname = :n AND pid <> pg_backend_pid()"),
                        {{QStringLiteral("n"), name}})
            .isValid();
    }

    void moveDatabase(Connection &registry, const QString &from, const QString &to) const override
    {
        registry.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoteIdent(from), quoteIdent(to)));
    }

    QString schemaIdent(const QString &declared) const override
    {
        // Created unquoted, so stored in lower case.
        return quoteIdent(declared.toLower());
    }

    void dropDatabase(Connection &c, const QString &name) const override
    {
        // The server waits a few seconds for sessions that are just ending
        // (a client that closed its connection a moment ago) before it
        // refuses a database in use.
        // A database under construction is dropped only by its builder or,
        // under the account-set lock, when nobody uses it: the session its
        // builder just closed may still be ending, and need not be waited
        // for.
        const bool building = name.startsWith(kBuildingPrefix);
        c.exec(QStringLiteral("DROP DATABASE %1%2")
                   .arg(quoteIdent(name), building ? QStringLiteral(" WITH (FORCE)") : QString()));
    }

    QStringList databases(Connection &c) const override
    {
        QStringList out;
        QSqlQuery q = c.exec(QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate "
                                            "AND datname NOT IN ('postgres', 'msdb') AND left(datname, 6) <> 'zgtmp_' "
                                            "ORDER BY datname"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    QString dataPath(Connection &c) const override
    {
        try {
            const QString p = c.scalar(QStringLiteral("SELECT current_setting('data_directory')")).toString();
            return p.isEmpty() ? p : p + QLatin1Char('/');
        } catch (const DbError &) {
            return {}; // the login may not read server settings
        }
    }

    QString columnType(const ColumnDef &col) const override
    {
        switch (col.type) {
        case ColType::Int: return QStringLiteral("integer");
        case ColType::BigInt: return QStringLiteral("bigint");
        case ColType::Identity: return QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY");
        case ColType::Text: return QStringLiteral("varchar(%1)").arg(col.length > 0 ? col.length : 255);
        case ColType::Memo: return QStringLiteral("text");
        case ColType::Money:
        case ColType::Qty:
        case ColType::Price:
        case ColType::Rate: return QStringLiteral("numeric(%1,%2)").arg(col.precision()).arg(col.scale());
        case ColType::Float: return QStringLiteral("double precision");
        case ColType::Bit: return QStringLiteral("smallint");
        case ColType::Date: return QStringLiteral("date");
        case ColType::DateTime: return QStringLiteral("timestamp(0)");
        case ColType::Blob: return QStringLiteral("bytea");
        }
        return QStringLiteral("text");
    }

    QStringList installFunctions() const override { return postgresFunctionDefinitions(); }
    QStringList markAccountDatabase() const override
    {
        return {QStringLiteral("DO $$ BEGIN EXECUTE format('COMMENT ON DATABASE %I IS %L', current_database(), %1); "
                               "END $$")
                    .arg(quoteText(kOwnerMark))};
    }

    QStringList tables(Connection &c) const override
    {
        return names(c, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                       "'public' AND table_type = 'BASE TABLE' ORDER BY table_name"));
    }

    QStringList views(Connection &c) const override
    {
        return names(c, QStringLiteral("SELECT table_name FROM information_schema.views WHERE table_schema = "
                                       "'public' ORDER BY table_name"));
    }

    void resetIdentity(Connection &c, const QString &table, const QString &column) const override
    {
        c.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(:t, :c), COALESCE((SELECT max(%2) FROM %1), 0) "
                              "+ 1, false)")
                   .arg(table, column),
               {{QStringLiteral("t"), table.toLower()}, {QStringLiteral("c"), column.toLower()}});
    }

    void restrictToReading(Connection &c) const override
    {
        // Statements run prepared on such a connection, so a text cannot
        // end the transaction or turn this back.
        c.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
        c.exec(QStringLiteral("SET default_transaction_read_only = on"));
    }

    QString beginTransaction() const override { return QStringLiteral("BEGIN"); }
    QString beginSnapshot() const override
    {
        return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }
    QString serverNowSql() const override { return QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS')"); }

    QString jsonRows(const QString &alias, const QList<JsonField> &fields) const override
    {
        // json_to_recordset reads a number into numeric digit for digit.
        QStringList columns;
        for (const JsonField &f : fields)
            columns << f.key + QLatin1Char(' ') + jsonFieldType(f.type);
        return QStringLiteral("json_to_recordset(CAST(? AS json)) AS %1(%2)")
            .arg(alias, columns.join(QStringLiteral(", ")));
    }
    QString inJsonRows(const QString &column, const JsonField &field) const override
    {
        return column + QStringLiteral(" = ANY (ARRAY(SELECT ") + field.key + QStringLiteral(" FROM ")
               + jsonRows(QStringLiteral("zgj"), {field}) + QStringLiteral("))");
    }
    // A plain FOR UPDATE would also block the key-share locks that inserts
    // of rows referring to these take, and so queue (or deadlock) a bill
    // that only inserts its lines.
    QString lockRowsForUpdate() const override { return QStringLiteral(" FOR NO KEY UPDATE"); }
    bool insertsInWith() const override { return true; }

    DbError::Kind errorKind(const QString &nativeCode, const QString &) const override
    {
        if (nativeCode == QLatin1String("23505")) // unique_violation
            return DbError::Kind::DuplicateKey;
        if (nativeCode == QLatin1String("23503")) // foreign_key_violation
            return DbError::Kind::ForeignKey;
        // lock_not_available, deadlock_detected, serialization_failure
        if (nativeCode == QLatin1String("55P03") || nativeCode == QLatin1String("40P01")
            || nativeCode == QLatin1String("40001"))
            return DbError::Kind::Busy;
        return DbError::Kind::Other;
    }

    bool isConnectionLost(const QSqlDatabase &db, const QSqlError &e) const override
    {
        if (e.type() == QSqlError::ConnectionError)
            return true;
        const QString code = e.nativeErrorCode();
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")))
            return true;
        // Qt's driver names its handle "pg_conn*" (libpq's struct), older
        // ones "PGconn*".
        const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
        if (h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0)) {
            PGconn *conn = *static_cast<PGconn *const *>(h.data());
            return conn && PQstatus(conn) == CONNECTION_BAD;
        }
        return false;
    }

    void execBatch(Connection &c, const QString &sql) const override
    {
        QSqlQuery q(c.db());
        if (!q.exec(sql))
            c.fail(q.lastError());
    }

private:
    static QStringList names(Connection &c, const QString &sql)
    {
        QStringList out;
        QSqlQuery q = c.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace

const Dialect &postgresDialect()
{
    static const PostgresDialect d;
    return d;
}

} // namespace zg::db
