#pragma once

#include "dberror.h"
#include "serversettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

namespace zg::db {

class Connection;
struct TableDef;
struct ColumnDef;
enum class ColType;

/// A field of the rows a statement reads from a JSON parameter (see
/// Dialect::jsonRows): the object key and the schema type it is read as.
struct JsonField
{
    QString key;
    ColType type;
};

/// SQLite's application id of an account database and its backups ('ZGAC').
inline constexpr qint64 kSqliteApplicationId = 1514619203;

/// Everything that differs between the two backends, and nothing else. The
/// rest of the program speaks one SQL dialect; code outside db/ never asks
/// which backend it runs on.
class Dialect
{
public:
    virtual ~Dialect() = default;

    static const Dialect &of(Driver d);

    virtual Driver driver() const = 0;
    virtual QString qtDriver() const = 0;

    /// Sets database name, host and options on a fresh Qt connection.
    virtual void configure(QSqlDatabase &db, const ServerSettings &s, const QString &database) const = 0;
    /// Runs right after a successful open (pragmas, helper functions).
    virtual void afterOpen(QSqlDatabase &db) const = 0;
    /// Runs right before an open connection outside a transaction closes.
    virtual void beforeClose(QSqlDatabase &) const {}
    /// Prepares the server side before a database is opened (the data folder
    /// of the embedded backend). False refuses the open.
    virtual bool prepareServer(const ServerSettings &s, const QString &database, QString *error) const = 0;
    /// Called after a failed open: creates the registry database `msdb` on a
    /// server that lacks it. True when the open should be tried again.
    virtual bool createOnDemand(const ServerSettings &s, const QString &database, QString *error) const
    {
        return false;
    }

    // Databases on the server.
    virtual bool databaseExists(Connection &c, const QString &name) const = 0;
    virtual void createDatabase(Connection &c, const QString &name) const = 0;
    virtual void dropDatabase(Connection &c, const QString &name) const = 0;
    virtual QStringList databases(Connection &c) const = 0;
    /// Where the server keeps its databases (SQLite: the data folder with a
    /// trailing separator; PostgreSQL: the server's data directory when the
    /// login may read it, else an empty text).
    virtual QString dataPath(Connection &c) const = 0;

    // Ownership. An account database carries our mark, set when its objects
    // are created; nothing that lacks it is ever dropped or overwritten.
    enum class Ownership {
        Absent,  ///< no such database
        Foreign, ///< exists without our mark: not ours to touch
        Ours,    ///< an account database of this program
        Pending  ///< ours, moved into place by an operation that may have died before registering it
    };
    virtual Ownership ownership(Connection &server, const QString &name) const = 0;
    /// Sets or clears the pending mark on the current database of `target`
    /// (only where moving a database into place is not one transaction
    /// with its registration).
    virtual void setPending(Connection &target, bool pending) const = 0;
    /// Serialises the account-set operations of every program on the server
    /// until the current transaction of `registry` (a connection on msdb)
    /// ends, also when the program dies.
    virtual void lockAccountSets(Connection &registry) const = 0;
    /// Databases under construction (names with kBuildingPrefix).
    virtual QStringList buildingDatabases(Connection &server) const = 0;
    /// Ends the work on a database under construction and closes `target`:
    /// afterwards its whole content is in place to be moved.
    virtual void finishBuilding(Connection &target) const = 0;
    /// True when a session of another program is connected to the database
    /// right now (a quick look, where dropping would wait to find out).
    virtual bool inUse(Connection &server, const QString &name) const = 0;
    /// Gives database `from` (closed) the name `to`; fails when `to` exists.
    /// PostgreSQL: part of the current transaction of `registry`; SQLite:
    /// done at once (hence the pending mark).
    virtual void moveDatabase(Connection &registry, const QString &from, const QString &to) const = 0;

    /// An identifier as the server stores it, quoted (names read from a
    /// database).
    static QString quoteIdent(const QString &stored);
    /// A table or column name of our schema, quoted the way it was created.
    virtual QString schemaIdent(const QString &declared) const { return quoteIdent(declared); }

    // Schema.
    virtual QString columnType(const ColumnDef &col) const = 0;
    /// CREATE TABLE and its indexes.
    virtual QStringList createTable(const TableDef &t) const;
    /// Statements that install the portable helper functions in a database
    /// (PostgreSQL); SQLite registers them on every connection instead.
    virtual QStringList installFunctions() const = 0;
    /// Statements run once on a new account database.
    virtual QStringList markAccountDatabase() const = 0;
    /// User tables and views of the current database.
    virtual QStringList tables(Connection &c) const = 0;
    virtual QStringList views(Connection &c) const = 0;
    /// After rows with explicit values went into an identity column, moves the
    /// generator past the highest value.
    virtual void resetIdentity(Connection &c, const QString &table, const QString &column) const = 0;

    // Statements.
    virtual QString beginTransaction() const = 0;
    /// Makes `c` unable to write, for the rest of its life: no change to any
    /// table, no other database attached or created, no way back.
    virtual void restrictToReading(Connection &c) const = 0;
    /// Starts a read-only transaction that sees the whole database as of one
    /// moment, whatever others commit meanwhile.
    virtual QString beginSnapshot() const = 0;
    /// A query returning the server's local date and time as one column.
    virtual QString serverNowSql() const = 0;
    /// A FROM item named `alias` with one row per object of a JSON array
    /// that the statement takes as one positional parameter (`?`, at this
    /// place in the text), with a column per field named by its key (keys in
    /// lower case). Decimal fields are read exactly where the backend keeps
    /// exact decimals (numeric); the array is written by JsonRows.
    virtual QString jsonRows(const QString &alias, const QList<JsonField> &fields) const = 0;
    /// A condition "`column` is one of `field` of the JSON rows" (jsonRows,
    /// one positional parameter) that looks the rows up by the column's
    /// index. PostgreSQL guesses a hundred rows for any JSON array and
    /// joins a table of a few thousand by reading all of it; an array of
    /// the values is looked up key by key.
    virtual QString inJsonRows(const QString &column, const JsonField &field) const
    {
        return column + QStringLiteral(" IN (SELECT ") + field.key + QStringLiteral(" FROM ")
               + jsonRows(QStringLiteral("zgj"), {field}) + QLatin1Char(')');
    }
    /// Ends a SELECT of rows that the transaction is about to change: the
    /// rows are locked in the order the SELECT returns them (with its ORDER
    /// BY), without blocking other transactions that only refer to them. Empty
    /// where a write transaction already holds the whole database.
    virtual QString lockRowsForUpdate() const = 0;
    /// Whether one statement may insert into several tables (INSERT inside
    /// WITH), so that writes a caller would send one after the other cost
    /// one round trip to the server.
    virtual bool insertsInWith() const { return false; }
    virtual QVariant bindValue(const QVariant &v) const;
    virtual bool isConnectionLost(const QSqlDatabase &db, const QSqlError &e) const = 0;
    /// The kind of a failed statement from the backend's native code and
    /// text (a lost connection is told by isConnectionLost).
    virtual DbError::Kind errorKind(const QString &nativeCode, const QString &text) const = 0;
    /// Runs text holding several statements.
    virtual void execBatch(Connection &c, const QString &sql) const = 0;

    /// Quotes a text as a SQL string literal (single quotes doubled).
    static QString quoteText(const QString &s);
};

} // namespace zg::db
