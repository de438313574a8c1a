#pragma once

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace zg::db {

class Dialect;

/// A statement a connection prepared once and keeps (Connection::runCached,
/// runCachedByPosition), and the rows of its last run. Read the rows at
/// once and call finish(): the statement runs again on the next call of
/// its text.
///
/// On SQLite the statement is the library's own, bound and stepped
/// directly: a posting runs a dozen statements with hundreds of values per
/// bill, and the generic driver's per-value work (a copy of every value, a
/// conversion of every text to UTF-16 and back, a cache of every row) cost
/// as much as SQLite's own. Values are bound and read exactly as the Qt
/// driver does (integers, doubles, texts, blobs, null). Other backends go
/// through QSqlQuery.
class KeptQuery
{
public:
    ~KeptQuery();
    KeptQuery(const KeptQuery &) = delete;
    KeptQuery &operator=(const KeptQuery &) = delete;

    /// Moves to the next row; false after the last (the statement is then
    /// released as by finish()).
    bool next();
    /// A column of the current row (0-based).
    QVariant value(int i) const;
    int columnCount() const;
    /// The column's name as the database reports it.
    QString columnName(int i) const;
    /// Releases the rows; the statement may run again.
    void finish();
    /// True while rows of the last run are still to be read.
    bool isActive() const;

private:
    friend class Connection;
    KeptQuery() = default;
    /// Prepares `sql`; on failure returns null and fills `error`.
    static std::unique_ptr<KeptQuery> prepareSqlite(sqlite3 *db, const QString &sql, QSqlError *error);
    static std::unique_ptr<KeptQuery> ofQt(std::unique_ptr<QSqlQuery> query);
    /// Binds the values in order, each through Dialect::bindValue, and
    /// runs the statement; false with `error` on failure.
    bool execByPosition(const QVariantList &values, const Dialect &dialect, QSqlError *error);
    /// The same with named values (":Name" in the text), each through
    /// Dialect::bindValue; names the text has and `params` lacks are bound
    /// null. SQLite only: a Qt statement is bound by Connection::run.
    bool execNamed(const QVariantMap &params, const Dialect &dialect, QSqlError *error);
    bool step(QSqlError *error);
    void bindSqlite(int index, const QVariant &v);

    std::unique_ptr<QSqlQuery> m_query;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    /// Names of the SQLite statement's parameters (without ':'), by index - 1.
    QStringList m_paramNames;
    /// SQLite: a row has been stepped to and not yet handed out by next().
    bool m_rowWaiting = false;
    /// SQLite: next() handed out a row; value() reads it.
    bool m_onRow = false;
    bool m_active = false;
};

} // namespace zg::db
