#include "connection.h"

#include "dialect.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>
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

// Names of the ":Name" placeholders in a statement, outside quoted text.
QStringList placeholders(const QString &sql)
{
    QStringList out;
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
            out << sql.mid(i + 1, j - i - 1);
            i = j - 1;
        }
    }
    return out;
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
}

void Connection::close()
{
    dropStatements();
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    // A transaction in progress dies with the connection; its guards, still
    // open, find the connection refusing their statements until they end.
    m_poisoned = m_txDepth > 0;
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
    KeptQuery &q = keptStatement(sql);
    ++m_statementsRun;
    QSqlError error;
    if (!q.execByPosition(values, dialect(), &error))
        fail(error);
    return q;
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
    try {
        exec(dialect().beginTransaction());
    } catch (...) {
        m_txDepth = 0;
        throw;
    }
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
    if (!m_poisoned && isOpen()) {
        QSqlQuery q(db());
        q.exec(QStringLiteral("ROLLBACK"));
    }
    m_poisoned = m_txDepth > 0;
}

} // namespace zg::db
