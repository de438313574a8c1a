#include "connection.h"

#include "dialect.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
#include <libpq-fe.h>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zg::db {

namespace {
QAtomicInt g_connectionCounter;

std::function<void()> &unrecoverableHandler()
{
    static std::function<void()> h;
    return h;
}

// Calls visit(at, end) for every ":Name" placeholder outside quoted text:
// sql[at] is its colon, end is one past its name.
template <typename Visit>
void forEachPlaceholder(const QString &sql, Visit visit)
{
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char(':') && i + 1 < sql.size()
                   && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
                   && (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            visit(i, j);
            i = j - 1;
        }
    }
}

// Names of the ":Name" placeholders in a statement, outside quoted text.
QStringList placeholders(const QString &sql)
{
    QStringList out;
    forEachPlaceholder(sql, [&](int at, int end) { out << sql.mid(at + 1, end - at - 1); });
    return out;
}

// The statement with its ":Name" placeholders turned into "?" and the
// values in their order (names without a value bound null).
QString toPositional(const QString &sql, const QVariantMap &params, QVariantList *values)
{
    QString out;
    out.reserve(sql.size());
    int copied = 0;
    forEachPlaceholder(sql, [&](int at, int end) {
        out += QStringView(sql).mid(copied, at - copied);
        out += QLatin1Char('?');
        *values << params.value(sql.mid(at + 1, end - at - 1));
        copied = end;
    });
    out += QStringView(sql).mid(copied);
    return out;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// True when the lower-case statement names the lower-case table as a word.
bool mentions(const QString &lowerSql, const QString &table)
{
    for (qsizetype at = lowerSql.indexOf(table); at >= 0; at = lowerSql.indexOf(table, at + 1)) {
        const qsizetype end = at + table.size();
        if ((at == 0 || !isNameChar(lowerSql[at - 1])) && (end >= lowerSql.size() || !isNameChar(lowerSql[end])))
            return true;
    }
    return false;
}

// The table an INSERT, UPDATE or DELETE changes, in lower case.
QString changedTable(const QString &lowerSql)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from)\\s+([a-z0-9_]+)"));
    const QRegularExpressionMatch m = re.match(lowerSql);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

bool isValidDatabaseName(const QString &name)
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]{0,59}")));
    return re.match(name).hasMatch();
}

bool isReservedDatabaseName(const QString &name)
{
    static const QStringList reserved{QStringLiteral("msdb"),      QStringLiteral("postgres"),
                                      QStringLiteral("template0"), QStringLiteral("template1"),
                                      QStringLiteral("master"),    QStringLiteral("model"),
                                      QStringLiteral("tempdb")};
    return reserved.contains(name, Qt::CaseInsensitive) || name.startsWith(kBuildingPrefix, Qt::CaseInsensitive);
}

Connection::Connection()
    : m_name(QStringLiteral("zg_conn_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

const Dialect &Connection::dialect() const
{
    return Dialect::of(m_settings.driver);
}

QSqlDatabase Connection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::open(const ServerSettings &settings, const QString &database, QString *error)
{
    close();
    m_settings = settings;
    return openInternal(database.isEmpty() ? QStringLiteral("msdb") : database, error);
}

bool Connection::openInternal(const QString &database, QString *error)
{
    if (!isValidDatabaseName(database)) {
        if (error)
            *error = QStringLiteral("数据库名称不合法：%1").arg(database);
        return false;
    }
    const Dialect &d = dialect();
    if (!d.prepareServer(m_settings, database, error))
        return false;
    dropStatements();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(d.qtDriver(), m_name);
    d.configure(db, m_settings, database);
    QString created;
    if (!db.open() && !(d.createOnDemand(m_settings, database, &created) && db.open())) {
        if (error)
            *error = created.isEmpty() ? db.lastError().text() : created;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    d.afterOpen(db);
    m_sqlite = nullptr;
    if (m_settings.driver == Driver::Sqlite) {
#if defined(__GLIBC__)
        // SQLite gives the temporary table of a statement (the rows of a
        // RETURNING, an IN list) a page cache of about 90 KB and frees it
        // when the statement ends. With the C library's default trim
        // threshold every such free gave the top of the heap back to the
        // kernel and the next statement faulted it in again: a tenth of a
        // posting's time. Freed memory up to 64 MB now stays with the
        // process.
        static std::once_flag heapKept;
        std::call_once(heapKept, [] { mallopt(M_TRIM_THRESHOLD, 64 << 20); });
#endif
        const QVariant h = db.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            m_sqlite = *static_cast<sqlite3 *const *>(h.data());
    }
    m_database = database;
    m_txDepth = 0;
    m_poisoned = false;
    m_beginPending = false;
    // A new session: no lock of an earlier transaction is held any more.
    ++m_txSerial;
    m_txNow.clear();
    return true;
}

void Connection::dropStatements()
{
    // Prepared statements belong to the connection they were made on, and
    // SQLite's must be gone before its handle is closed.
    m_statements.clear();
    m_sqlite = nullptr;
    m_later.clear();
    m_laterTables.clear();
}

void Connection::close()
{
    dropStatements();
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen() && m_txDepth == 0)
            dialect().beforeClose(db);
        db.close();
    }
    // A transaction in progress dies with the connection; its guards, still
    // open, find the connection refusing their statements until they end.
    m_poisoned = m_txDepth > 0;
    m_beginPending = false;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && db().isOpen();
}

bool Connection::use(const QString &database, QString *error)
{
    if (!isValidDatabaseName(database)) {
        if (error)
            *error = QStringLiteral("数据库名称不合法：%1").arg(database);
        return false;
    }
    if (isOpen() && database == m_database)
        return true;
    const QString previous = m_database;
    if (openInternal(database, error))
        return true;
    if (!previous.isEmpty())
        openInternal(previous, nullptr);
    return false;
}

bool Connection::reopen(QString *error)
{
    const QString database = m_database;
    close();
    return openInternal(database.isEmpty() ? QStringLiteral("msdb") : database, error);
}

void Connection::setUnrecoverableHandler(std::function<void()> handler)
{
    unrecoverableHandler() = std::move(handler);
}

void Connection::fail(const QSqlError &error)
{
    // SQLite's text for a failure the driver found itself (several
    // statements in one) is "not an error": the driver's text says more.
    const QString text = error.databaseText().isEmpty() || error.databaseText() == QLatin1String("not an error")
                             ? error.text()
                             : error.databaseText();
    const bool lost = isOpen() ? dialect().isConnectionLost(db(), error) : true;
    if (lost && !m_recovering) {
        // One attempt to reopen; the statement itself is not repeated, the
        // caller reports its failure as for any other error. A transaction
        // in progress died with the connection: the rest of its work is
        // refused until its guards end, it must not go on in autocommit.
        const int depth = m_txDepth;
        m_recovering = true;
        const bool ok = reopen();
        m_recovering = false;
        if (depth > 0) {
            m_txDepth = depth;
            m_poisoned = true;
        }
        if (!ok && unrecoverableHandler())
            unrecoverableHandler()();
    }
    throw DbError(text, lost ? DbError::Kind::ConnectionLost : dialect().errorKind(error.nativeErrorCode(), text),
                  error.nativeErrorCode());
}

void Connection::run(QSqlQuery &query, const QVariantMap &params)
{
    refuseWhenRolledBack();
    sendPendingBegin();
    flushLater();
    if (!params.isEmpty()) {
        const QString text = query.lastQuery();
        auto known = m_placeholders.constFind(text);
        if (known == m_placeholders.constEnd()) {
            if (m_placeholders.size() > 1024)
                m_placeholders.clear();
            known = m_placeholders.insert(text, placeholders(text));
        }
        for (const QString &n : *known) {
            const auto it = params.constFind(n);
            query.bindValue(QLatin1Char(':') + n, it == params.constEnd() ? QVariant() : dialect().bindValue(*it));
        }
    }
    ++m_statementsRun;
    if (!query.exec())
        fail(query.lastError());
}

QSqlQuery Connection::prepare(const QString &sql)
{
    if (!isOpen())
        fail(QSqlError(QStringLiteral("连接没有打开"), {}, QSqlError::ConnectionError));
    refuseWhenRolledBack();
    sendPendingBegin();
    flushLater();
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q.lastError());
    return q;
}

QSqlQuery Connection::exec(const QString &sql, const QVariantMap &params)
{
    if (!isOpen())
        fail(QSqlError(QStringLiteral("连接没有打开"), {}, QSqlError::ConnectionError));
    refuseWhenRolledBack();
    sendPendingBegin();
    flushLater();
    if (params.isEmpty() && placeholders(sql).isEmpty()) {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        ++m_statementsRun;
        if (!q.exec(sql))
            fail(q.lastError());
        return q;
    }
    QSqlQuery q = prepare(sql);
    run(q, params);
    return q;
}

KeptQuery &Connection::keptStatement(const QString &sql)
{
    if (!isOpen())
        fail(QSqlError(QStringLiteral("连接没有打开"), {}, QSqlError::ConnectionError));
    refuseWhenRolledBack();
    sendPendingBegin();
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        std::unique_ptr<KeptQuery> kept;
        if (m_sqlite) {
            QSqlError error;
            kept = KeptQuery::prepareSqlite(m_sqlite, sql, &error);
            if (!kept)
                fail(error);
        } else {
            auto q = std::make_unique<QSqlQuery>(db());
            q->setForwardOnly(true);
            if (!q->prepare(sql))
                fail(q->lastError());
            kept = KeptQuery::ofQt(std::move(q));
        }
        it = m_statements.emplace(sql, std::move(kept)).first;
    } else if (it->second->isActive()) {
        throw std::logic_error("a kept statement was run again while its rows were being read");
    }
    return *it->second;
}

KeptQuery &Connection::runCached(const QString &sql, const QVariantMap &params)
{
    if (!m_later.empty()) {
        QVariantList values;
        QString positional = toPositional(sql, params, &values);
        if (absorbLater(&positional, &values))
            return runCachedByPosition(positional, values);
    }
    flushLater();
    KeptQuery &q = keptStatement(sql);
    if (q.m_query) {
        run(*q.m_query, params);
        return q;
    }
    ++m_statementsRun;
    QSqlError error;
    if (!q.execNamed(params, dialect(), &error))
        fail(error);
    return q;
}

KeptQuery &Connection::runCachedByPosition(const QString &sql, const QVariantList &values)
{
    if (!m_later.empty()) {
        QString combined = sql;
        QVariantList all = values;
        if (absorbLater(&combined, &all))
            return runCachedByPosition(combined, all);
    }
    flushLater();
    KeptQuery &q = keptStatement(sql);
    ++m_statementsRun;
    QSqlError error;
    if (!q.execByPosition(values, dialect(), &error))
        fail(error);
    return q;
}

void Connection::runLaterByPosition(const QString &sql, const QVariantList &values)
{
    refuseWhenRolledBack();
    if (!inTransaction() || !dialect().insertsInWith()) {
        runCachedByPosition(sql, values).finish();
        return;
    }
    const QString lower = sql.toLower();
    const QString table = changedTable(lower);
    if (table.isEmpty()) {
        runCachedByPosition(sql, values).finish();
        return;
    }
    // A plain INSERT ... VALUES reads no table: it never waits for the
    // writes before it.
    const bool readsNothing = lower.trimmed().startsWith(QLatin1String("insert")) && !lower.contains(QLatin1String("select"));
    if (!readsNothing)
        for (const QString &t : std::as_const(m_laterTables))
            if (mentions(lower, t)) {
                flushLater();
                break;
            }
    m_later.push_back({sql, values});
    m_laterTables << table;
}

void Connection::runLater(const QString &sql, const QVariantMap &params)
{
    QVariantList values;
    const QString positional = toPositional(sql, params, &values);
    runLaterByPosition(positional, values);
}

QString Connection::takeLaterBefore(const QString &tail, const QVariantList &tailValues, QVariantList *values)
{
    std::vector<LaterWrite> items;
    items.swap(m_later);
    m_laterTables.clear();
    // WITH w0 AS (write), w1 AS (write), ... tail. Each item runs once and
    // to its end, whether or not anything reads it.
    QString sql;
    sql.reserve(4096);
    sql += QStringLiteral("WITH ");
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            sql += QStringLiteral(", ");
        sql += QStringLiteral("w%1 AS (").arg(i);
        sql += items[i].sql;
        sql += QLatin1Char(')');
        *values += items[i].values;
    }
    sql += QLatin1Char(' ');
    sql += tail;
    *values += tailValues;
    return sql;
}

void Connection::flushLater()
{
    if (m_later.empty())
        return;
    // The last write is the statement the others are the items of.
    LaterWrite last = std::move(m_later.back());
    m_later.pop_back();
    QString sql = std::move(last.sql);
    QVariantList values = std::move(last.values);
    if (!m_later.empty()) {
        QVariantList all;
        sql = takeLaterBefore(sql, values, &all);
        values = std::move(all);
    }
    m_laterTables.clear();
    KeptQuery &q = keptStatement(sql);
    ++m_statementsRun;
    QSqlError error;
    if (!q.execByPosition(values, dialect(), &error))
        fail(error);
    q.finish();
}

bool Connection::absorbLater(QString *positionalSql, QVariantList *values)
{
    if (m_later.empty())
        return false;
    const QString lower = positionalSql->toLower();
    // Only a write that hands back rows: the queued writes run to their end
    // inside the same statement whether or not anything reads them.
    const QString table = changedTable(lower);
    if (table.isEmpty() || !lower.contains(QLatin1String(" returning ")))
        return false;
    // The items of one statement see the tables as they were before it: a
    // statement that reads or writes a table of the queue waits for it.
    for (const QString &t : std::as_const(m_laterTables))
        if (mentions(lower, t))
            return false;
    QVariantList all;
    *positionalSql = takeLaterBefore(*positionalSql, *values, &all);
    *values = all;
    return true;
}

QVariant Connection::scalar(const QString &sql, const QVariantMap &params)
{
    if (params.isEmpty() && placeholders(sql).isEmpty()) {
        QSqlQuery q = exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    KeptQuery &q = runCached(sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish(); // the statement may run again at once
    return v;
}

QString Connection::serverNow()
{
    if (m_txDepth > 0 && !m_poisoned && !m_txNow.isEmpty())
        return m_txNow;
    if (m_beginPending && m_txDepth > 0 && !m_poisoned) {
        // The transaction's first statement: BEGIN and the reading in one
        // round trip (a text without parameters may hold both).
        flushLater(); // (sends the BEGIN when there was anything queued)
        const QVariant h = m_beginPending ? db().driver()->handle() : QVariant();
        // The Qt driver hands out its connection as "pg_conn*" (PGconn's
        // struct name).
        PGconn *conn = h.isValid() && (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0)
                           ? *static_cast<PGconn *const *>(h.data())
                           : nullptr;
        // Through the client library itself (the Qt driver reads only the
        // first result of a text with two statements), and only while the
        // connection is idle: rows of another query still being read
        // would be thrown away.
        if (conn && PQtransactionStatus(conn) == PQTRANS_IDLE) {
            m_beginPending = false;
            const QByteArray text =
                (dialect().beginTransaction() + QStringLiteral("; ") + dialect().serverNowSql()).toUtf8();
            ++m_statementsRun;
            PGresult *r = PQexec(conn, text.constData());
            const bool ok = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
            if (!ok) {
                const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
                const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
                if (r)
                    PQclear(r);
                fail(QSqlError(QStringLiteral("Unable to begin transaction"), message,
                               PQstatus(conn) == CONNECTION_OK ? QSqlError::StatementError
                                                               : QSqlError::ConnectionError,
                               state));
            }
            m_txNow = QString::fromUtf8(PQgetvalue(r, 0, 0));
            PQclear(r);
            return m_txNow;
        }
    }
    KeptQuery &q = runCached(dialect().serverNowSql());
    const QString now = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (m_txDepth > 0)
        m_txNow = now;
    return now;
}

void Connection::execBatch(const QString &sql)
{
    if (!isOpen())
        fail(QSqlError(QStringLiteral("连接没有打开"), {}, QSqlError::ConnectionError));
    refuseWhenRolledBack();
    sendPendingBegin();
    flushLater();
    try {
        dialect().execBatch(*this, sql);
    } catch (const DbError &e) {
        if (e.connectionLost() && !m_recovering) {
            m_recovering = true;
            const bool ok = reopen();
            m_recovering = false;
            if (!ok && unrecoverableHandler())
                unrecoverableHandler()();
        }
        throw;
    }
}

namespace {
const QString kRolledBack = QStringLiteral("事务已经回滚，本次操作的其余语句不再执行");
}

void Connection::refuseWhenRolledBack() const
{
    if (m_poisoned)
        throw DbError(kRolledBack);
}

void Connection::begin()
{
    refuseWhenRolledBack();
    if (m_txDepth++ > 0)
        return;
    ++m_txSerial;
    m_txNow.clear();
    if (m_settings.driver == Driver::Postgres) {
        // Sent with the first statement: nothing happens on the server
        // before it anyway. (SQLite's BEGIN IMMEDIATE takes the write lock
        // and goes at once.)
        m_beginPending = true;
        return;
    }
    try {
        exec(dialect().beginTransaction());
    } catch (...) {
        m_txDepth = 0;
        throw;
    }
}

void Connection::sendPendingBegin()
{
    if (!m_beginPending)
        return;
    m_beginPending = false;
    QSqlQuery q(db());
    ++m_statementsRun;
    if (!q.exec(dialect().beginTransaction()))
        fail(q.lastError());
}

void Connection::beginSnapshot()
{
    if (m_txDepth > 0)
        throw DbError(QStringLiteral("快照读取不能嵌套在事务中"));
    exec(dialect().beginSnapshot());
    m_txDepth = 1;
    ++m_txSerial;
    m_txNow.clear();
}

void Connection::commit()
{
    if (m_txDepth == 0)
        throw DbError(QStringLiteral("没有进行中的事务"));
    if (m_poisoned) {
        if (--m_txDepth == 0)
            m_poisoned = false;
        throw DbError(kRolledBack);
    }
    if (--m_txDepth > 0)
        return;
    m_txNow.clear();
    try {
        flushLater();
        if (m_beginPending) {
            // Nothing was sent: nothing to commit.
            m_beginPending = false;
            return;
        }
        exec(QStringLiteral("COMMIT"));
    } catch (const DbError &) {
        // A commit that failed (SQLite: busy) may leave the transaction
        // open; it is over for the caller either way.
        if (isOpen()) {
            QSqlQuery q(db());
            q.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

void Connection::rollback()
{
    if (m_txDepth == 0)
        return;
    // A rollback at any depth ends the whole transaction. While outer guards
    // are still open the connection refuses every statement, so that their
    // remaining work can never run on its own, outside a transaction; the
    // outermost guard's end makes it usable again.
    --m_txDepth;
    m_txNow.clear();
    // Queued writes die with the transaction.
    m_later.clear();
    m_laterTables.clear();
    if (!m_poisoned && isOpen() && !m_beginPending) {
        QSqlQuery q(db());
        q.exec(QStringLiteral("ROLLBACK"));
    }
    m_beginPending = false;
    m_poisoned = m_txDepth > 0;
}

} // namespace zg::db
