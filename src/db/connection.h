#pragma once

#include "dberror.h"
#include "keptquery.h"
#include "serversettings.h"

#include <QSqlDatabase>
#include <QHash>
#include <unordered_map>
#include <vector>
#include <QSqlQuery>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace zg::db {

class Dialect;

/// One database connection of the program: a Qt connection plus the settings
/// it was opened with and the database that is current on it. The program
/// shares one instance between all its forms; helpers that must not disturb
/// the shared connection (the registry, a restore) open their own.
///
/// Statements take named parameters (":Name") in a QVariantMap; dates and
/// times are bound in the fixed text forms of the database layer. Failures
/// throw DbError. A statement that fails because the connection was lost
/// triggers one attempt to reopen it (same settings, same database) before the
/// error is thrown; if that attempt fails the unrecoverable handler runs.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    /// Opens the connection on `database` (empty: the registry `msdb`).
    /// Returns false and fills `error` when it cannot be opened.
    bool open(const ServerSettings &settings, const QString &database, QString *error = nullptr);
    void close();
    bool isOpen() const;

    /// Makes another database current on this connection (the connection is
    /// reopened on it). On failure the previous database stays current.
    bool use(const QString &database, QString *error = nullptr);
    /// Reopens the connection with the same settings and current database.
    bool reopen(QString *error = nullptr);

    const ServerSettings &settings() const { return m_settings; }
    QString database() const { return m_database; }
    Driver driver() const { return m_settings.driver; }
    const Dialect &dialect() const;
    QSqlDatabase db() const;

    /// Runs one statement with bound parameters; returns the positioned-before-
    /// first query (forward only), prepared for this call: its caller may
    /// read the rows for as long as it likes.
    QSqlQuery exec(const QString &sql, const QVariantMap &params = {});
    /// First column of the first row, or an invalid QVariant without rows.
    /// Runs the kept statement of its text (see runCached).
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    /// Runs the statement of a text that this connection prepared once and
    /// keeps for reuse (the work of a posting repeated for every bill), and
    /// returns it. The statement belongs to the connection and lives until
    /// it is closed or reopened: the caller reads the rows, if any, at once
    /// and then calls finish(); running the same text while its rows are
    /// still being read is a programming error (std::logic_error). Texts
    /// carry no values (those are bound), so the set of kept statements is
    /// as small as the program's set of statements.
    KeptQuery &runCached(const QString &sql, const QVariantMap &params = {});
    /// The same for a text with positional parameters (`?`), bound in
    /// order from `values`: the statements of many rows at once, whose
    /// values are lists rather than names.
    KeptQuery &runCachedByPosition(const QString &sql, const QVariantList &values);
    /// Runs a write whose rows nobody reads as late as its transaction
    /// allows. Where the backend takes several writes in one statement
    /// (Dialect::insertsInWith: PostgreSQL), the writes of a transaction
    /// queue up and go to the server together, as the items of one WITH,
    /// in one round trip: before the next statement that is not queued
    /// (or inside it, when it is a write returning rows that touches no
    /// table of the queue: absorbLater), or at the commit. A write that names a table an earlier queued write
    /// changes goes after that one has been sent (the items of one
    /// statement see the database as it was before the statement, and one
    /// row is not changed twice in one statement). Outside a transaction,
    /// and on other backends, it runs at once. A failure of a queued write
    /// is thrown by the statement or commit that sent it; the transaction
    /// is lost either way. Texts must not start with WITH.
    void runLater(const QString &sql, const QVariantMap &params);
    /// The same with positional parameters ("?").
    void runLaterByPosition(const QString &sql, const QVariantList &values);
    /// Writes queued by runLater and not yet sent.
    int queuedWrites() const { return int(m_later.size()); }
    /// The server's local date and time as 'YYYY-MM-DD HH:MM:SS', read by a
    /// kept statement (see Dialect::serverNowSql). Inside a transaction the
    /// first reading holds until it ends (PostgreSQL's LOCALTIMESTAMP is the
    /// transaction's start anyway): a bill's number, log line and generated
    /// bills share one moment and one round trip.
    QString serverNow();
    /// Changes whenever an outermost transaction begins: what a caller
    /// learned under the locks of one transaction (rows it locked) is known
    /// to be still held while this stays the same and the connection is in
    /// a transaction.
    quint64 transactionSerial() const { return m_txSerial; }
    /// Statements sent to the server through this connection so far (each
    /// one a round trip on a client/server backend), transaction control
    /// included.
    quint64 statementsRun() const { return m_statementsRun; }
    /// Statements prepared on this connection and kept for reuse.
    int cachedStatements() const { return int(m_statements.size()); }
    /// Prepares a statement for repeated execution (a loop of inserts).
    QSqlQuery prepare(const QString &sql);
    /// Binds and runs a prepared statement.
    void run(QSqlQuery &query, const QVariantMap &params = {});
    /// Runs a text that may hold several statements, without parameters.
    void execBatch(const QString &sql);

    void begin();
    /// Starts a read-only transaction that sees one moment of the database
    /// (see Dialect::beginSnapshot); ended by rollback(). Not nested.
    void beginSnapshot();
    void commit();
    void rollback();
    /// True inside a live transaction (not one that was rolled back while
    /// outer guards are still open).
    bool inTransaction() const { return m_txDepth > 0 && !m_poisoned; }

    /// Called when a lost connection could not be reopened. The desktop
    /// program ends itself there; the default does nothing.
    static void setUnrecoverableHandler(std::function<void()> handler);

    /// Throws DbError built from a Qt error, after trying to recover a lost
    /// connection.
    [[noreturn]] void fail(const QSqlError &error);

private:
    bool openInternal(const QString &database, QString *error);

    void dropStatements();
    /// Sends the queued writes (runLater) as one statement.
    void flushLater();
    /// A write that returns rows (`UPDATE ... RETURNING`) and touches no
    /// table of the queue takes the queued writes along as the items of its
    /// own WITH: one round trip instead of two. False (nothing changed)
    /// where it cannot.
    bool absorbLater(QString *positionalSql, QVariantList *values);
    /// Empties the queue into "WITH w0 AS (write), ... `tail`": the queued
    /// writes' values go into `values` first, then `tailValues`.
    QString takeLaterBefore(const QString &tail, const QVariantList &tailValues, QVariantList *values);
    struct LaterWrite
    {
        QString sql; // positional parameters
        QVariantList values;
    };
    std::vector<LaterWrite> m_later;
    /// The tables the queued writes change, in lower case.
    QStringList m_laterTables;
    /// The kept statement of a text, prepared on first use.
    KeptQuery &keptStatement(const QString &sql);

    QString m_name;
    ServerSettings m_settings;
    QString m_database;
    /// Kept statements by text; held by pointer so that a caller's reference
    /// survives later additions.
    std::unordered_map<QString, std::unique_ptr<KeptQuery>> m_statements;
    /// The SQLite library's handle of an open SQLite connection: kept
    /// statements are run on it directly (see KeptQuery).
    sqlite3 *m_sqlite = nullptr;
    /// Placeholder names per statement text, in their order in the text.
    QHash<QString, QStringList> m_placeholders;
    void refuseWhenRolledBack() const;

    int m_txDepth = 0;
    quint64 m_txSerial = 0;
    quint64 m_statementsRun = 0;
    /// PostgreSQL: the BEGIN of the current transaction is not sent yet; it
    /// goes with the transaction's first statement (in the same round trip
    /// when that is the server's time, see serverNow).
    bool m_beginPending = false;
    void sendPendingBegin();
    /// serverNow() read in the current transaction; empty outside one.
    QString m_txNow;
    /// The transaction was rolled back (by an inner guard, or with a lost
    /// connection) while guards are still open: every statement is refused
    /// until the outermost guard ends.
    bool m_poisoned = false;
    bool m_recovering = false;
};

/// Rolls back unless committed. Nested guards on the same connection share
/// the outermost transaction: an inner guard that ends without commit rolls
/// back all of it, and the connection then refuses every statement (and the
/// outer commit) until the outermost guard has ended, so that nothing of the
/// outer work runs outside a transaction, even when the caller swallowed the
/// inner failure.
class Transaction
{
public:
    explicit Transaction(Connection &c) : m_c(c) { m_c.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_c.rollback();
            } catch (...) {
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        m_c.commit();
        m_done = true;
    }

private:
    Connection &m_c;
    bool m_done = false;
};

/// A read-only view of one moment of the database while it lives: every
/// query inside sees the same committed state.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Connection &c) : m_c(c) { m_c.beginSnapshot(); }
    ~ReadSnapshot()
    {
        try {
            m_c.rollback();
        } catch (...) {
        }
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Connection &m_c;
};

/// True when `name` may be used as a database name: letters, digits and
/// underscores, not starting with a digit, at most 60 characters.
bool isValidDatabaseName(const QString &name);

/// Prefix of the databases an operation builds before moving them into
/// place under their real name (see accountplacement.h).
inline const QString kBuildingPrefix = QStringLiteral("zgtmp_");

/// True for names that no account set may have, in any case: the registry
/// `msdb`, the server's own and template databases ("postgres",
/// "template0", "template1", and the system databases of the servers shops
/// moved from: "master", "model", "tempdb"), and names with the prefix of
/// databases under construction.
bool isReservedDatabaseName(const QString &name);

} // namespace zg::db
