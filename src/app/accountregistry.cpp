/*
 * Keeps the AccountSet table in the msdb database, reached over a private connection that is
 * opened lazily. Every method goes through connection(), which reopens the link when it is missing
 * or closed and makes sure the table exists. Lookups read the shared column list and map each row
 * by position into AccountSetInfo; when none matches they return nothing. Existence checks run a
 * "SELECT 1" and treat a valid scalar as a hit.
 */
#include "accountregistry.h"

#include "db/accountdatabase.h"
#include "db/connection.h"

namespace zg::app {

using db::Connection;
using db::DbError;

AccountRegistry::AccountRegistry(const db::ServerSettings &settings) : m_settings(settings) {}

AccountRegistry::~AccountRegistry() = default;

Connection &AccountRegistry::connection()
{
    // The connection is rebuilt whenever it was never opened or has since closed. The table check
    // reruns on each reopen.
    if (!m_conn || !m_conn->isOpen()) {
        m_conn = std::make_unique<Connection>();
        QString err;
        if (!m_conn->open(m_settings, QStringLiteral("msdb"), &err))
            throw DbError(QStringLiteral("不能连接到MSDB数据库：") + err, DbError::Kind::ConnectionLost);
        db::ensureRegistryTable(*m_conn);
    }
    return *m_conn;
}

namespace {
// The column order here must match the indices 0 to 6 that rowOf reads.
const QString kColumns = QStringLiteral("AccSetID, AccSetName, DBName, SQLPath, Status, IsPos, Preview");

AccountSetInfo rowOf(const QSqlQuery &q)
{
    // IsPos and Preview are true only when the stored value is exactly 1. Any other value reads as
    // false.
    return AccountSetInfo{q.value(0).toInt(),      q.value(1).toString(),  q.value(2).toString(),
                          q.value(3).toString(),   q.value(4).toInt(),     q.value(5).toInt() == 1,
                          q.value(6).toInt() == 1};
}
} // namespace

QList<AccountSetInfo> AccountRegistry::list()
{
    QList<AccountSetInfo> out;
    QSqlQuery q = connection().exec(QStringLiteral("SELECT %1 FROM AccountSet ORDER BY AccSetID").arg(kColumns));
    while (q.next())
        out << rowOf(q);
    return out;
}

std::optional<AccountSetInfo> AccountRegistry::byId(int accSetId)
{
    QSqlQuery q = connection().exec(QStringLiteral("SELECT %1 FROM AccountSet WHERE AccSetID = :id").arg(kColumns),
                                    {{QStringLiteral("id"), accSetId}});
    // Only the first matching row is returned when several rows match.
    if (q.next())
        return rowOf(q);
    return std::nullopt;
}

std::optional<AccountSetInfo> AccountRegistry::byDbName(const QString &dbName)
{
    QSqlQuery q = connection().exec(QStringLiteral("SELECT %1 FROM AccountSet WHERE DBName = :n").arg(kColumns),
                                    {{QStringLiteral("n"), dbName}});
    if (q.next())
        return rowOf(q);
    return std::nullopt;
}

std::optional<AccountSetInfo> AccountRegistry::byName(const QString &name)
{
    QSqlQuery q = connection().exec(QStringLiteral("SELECT %1 FROM AccountSet WHERE AccSetName = :n").arg(kColumns),
                                    {{QStringLiteral("n"), name}});
    if (q.next())
        return rowOf(q);
    return std::nullopt;
}

// The set name must match exactly, while the database name is compared ignoring case. For example,
// "Shop" collides with a registered "shop".
bool AccountRegistry::nameOrDbTaken(const QString &name, const QString &dbName)
{
    return connection()
        .scalar(QStringLiteral("SELECT 1 FROM AccountSet WHERE AccSetName = :a OR lower(DBName) = lower(:d)"),
                {{QStringLiteral("a"), name}, {QStringLiteral("d"), dbName}})
        .isValid();
}

bool AccountRegistry::dbNameTaken(const QString &dbName)
{
    return connection()
        .scalar(QStringLiteral("SELECT 1 FROM AccountSet WHERE lower(DBName) = lower(:d)"), {{QStringLiteral("d"), dbName}})
        .isValid();
}

bool AccountRegistry::anyOfKind(int status)
{
    return connection()
        .scalar(QStringLiteral("SELECT 1 FROM AccountSet WHERE Status = :s"), {{QStringLiteral("s"), status}})
        .isValid();
}

int AccountRegistry::insert(const QString &name, const QString &dbName, const QString &sqlPath, int status, bool isPos)
{
    // The id comes from RETURNING AccSetID. toInt() gives 0 if no value comes back.
    return connection()
        .scalar(QStringLiteral("INSERT INTO AccountSet (AccSetName, DBName, SQLPath, Status, IsPos) "
                               "VALUES (:AccSetName, :DBName, :SQLPath, :Status, :IsPos) RETURNING AccSetID"),
                {{QStringLiteral("AccSetName"), name},
                 {QStringLiteral("DBName"), dbName},
                 {QStringLiteral("SQLPath"), sqlPath},
                 {QStringLiteral("Status"), status},
                 {QStringLiteral("IsPos"), isPos ? 1 : 0}})
        .toInt();
}

void AccountRegistry::remove(const QString &dbName)
{
    // The match here is exact, unlike the case-insensitive checks above, so "Shop" does not delete
    // a row registered as "shop".
    connection().exec(QStringLiteral("DELETE FROM AccountSet WHERE DBName = :d"), {{QStringLiteral("d"), dbName}});
}

void AccountRegistry::setIsPos(int accSetId, bool isPos)
{
    connection().exec(QStringLiteral("UPDATE AccountSet SET IsPos = :p WHERE AccSetID = :id"),
                      {{QStringLiteral("p"), isPos ? 1 : 0}, {QStringLiteral("id"), accSetId}});
}

bool AccountRegistry::otherIsPos(int accSetId)
{
    return connection()
        .scalar(QStringLiteral("SELECT 1 FROM AccountSet WHERE AccSetID <> :id AND IsPos = 1"),
                {{QStringLiteral("id"), accSetId}})
        .isValid();
}

} // namespace zg::app
