/*
 * Runs a kept statement through one of two paths chosen by m_query: a QSqlQuery, or a raw
 * sqlite3_stmt bound, stepped and read here. On SQLite, execByPosition or execNamed resets the
 * last run, binds every parameter and steps once; next() first hands out that fetched row, then
 * steps for more, and finish() or the end of the rows resets the statement. m_rowWaiting, m_onRow
 * and m_active carry that state between calls.
 */
#include "keptquery.h"

#include "dialect.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace zg::db {

namespace {

QSqlError sqliteError(sqlite3 *db, const QString &what, QSqlError::ErrorType type, int code)
{
    return QSqlError(what, QString::fromUtf8(sqlite3_errmsg(db)), type, QString::number(code));
}

} // namespace

KeptQuery::~KeptQuery()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

std::unique_ptr<KeptQuery> KeptQuery::prepareSqlite(sqlite3 *db, const QString &sql, QSqlError *error)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // The length counts the terminating zero of the UTF-8 text, and SQLITE_PREPARE_PERSISTENT
    // tells SQLite the statement is kept and reused.
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr);
    // A text with no statement in it yields a null statement and is refused too.
    if (rc != SQLITE_OK || !stmt) {
        *error = sqliteError(db, QStringLiteral("Unable to execute statement"), QSqlError::StatementError,
                             sqlite3_extended_errcode(db));
        if (stmt)
            sqlite3_finalize(stmt);
        return nullptr;
    }
    std::unique_ptr<KeptQuery> q(new KeptQuery);
    q->m_db = db;
    q->m_stmt = stmt;
    const int params = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= params; ++i) {
        const char *name = sqlite3_bind_parameter_name(stmt, i);
        // "?" has no name; ":Name" and "@Name" have theirs after the mark.
        q->m_paramNames << (name ? QString::fromUtf8(name + 1) : QString());
    }
    return q;
}

std::unique_ptr<KeptQuery> KeptQuery::ofQt(std::unique_ptr<QSqlQuery> query)
{
    std::unique_ptr<KeptQuery> q(new KeptQuery);
    q->m_query = std::move(query);
    return q;
}

void KeptQuery::bindSqlite(int index, const QVariant &v)
{
    // As the Qt driver binds: null, its integer types, doubles, blobs,
    // everything else as its text.
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(m_stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Bool:
        // Int and Bool fit 32 bits; UInt may not, so it goes with LongLong as a 64-bit integer.
        sqlite3_bind_int(m_stmt, index, v.toInt());
        return;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        sqlite3_bind_int64(m_stmt, index, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(m_stmt, index, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local copy or the caller's
        // variant may be gone after this call.
        sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        // The variant's own string is bound without a local copy; the length is in bytes, two per
        // UTF-16 unit.
        sqlite3_bind_text16(m_stmt, index, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        return;
    }
    default: {
        // Dates and times arrive as text already (Dialect::bindValue).
        const QString s = v.toString();
        sqlite3_bind_text16(m_stmt, index, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
        return;
    }
    }
}

bool KeptQuery::step(QSqlError *error)
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_rowWaiting = true;
        m_active = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        // A run that ends without rows, such as an INSERT, is reset at once and leaves m_active
        // false, so next() reports no rows.
        sqlite3_reset(m_stmt);
        return true;
    }
    const int code = sqlite3_extended_errcode(m_db);
    *error = sqliteError(m_db, QStringLiteral("Unable to fetch row"), QSqlError::StatementError, code);
    sqlite3_reset(m_stmt);
    return false;
}

bool KeptQuery::execByPosition(const QVariantList &values, const Dialect &dialect, QSqlError *error)
{
    if (m_query) {
        for (int i = 0; i < values.size(); ++i)
            m_query->bindValue(i, dialect.bindValue(values.at(i)));
        if (!m_query->exec()) {
            *error = m_query->lastError();
            return false;
        }
        return true;
    }
    // SQLite takes new bindings only on a reset statement, so an unread earlier run is ended
    // first.
    finish();
    // Three placeholders with two values fail here without running anything.
    if (values.size() != m_paramNames.size()) {
        *error = QSqlError(QStringLiteral("Parameter count mismatch"), {}, QSqlError::StatementError);
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        // Only dates and times pass through the dialect; other values are bound as they come.
        switch (v.typeId()) {
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            bindSqlite(i + 1, dialect.bindValue(v));
            break;
        default:
            bindSqlite(i + 1, v);
        }
    }
    return step(error);
}

bool KeptQuery::execNamed(const QVariantMap &params, const Dialect &dialect, QSqlError *error)
{
    finish();
    // Every parameter is bound on each run, missing ones as null, so no value stays bound from an
    // earlier call.
    for (int i = 0; i < m_paramNames.size(); ++i) {
        const auto it = params.constFind(m_paramNames.at(i));
        bindSqlite(i + 1, it == params.constEnd() ? QVariant() : dialect.bindValue(*it));
    }
    return step(error);
}

bool KeptQuery::next()
{
    if (m_query)
        return m_query->next();
    // For a SELECT of two rows the exec already stepped to row one, so the first next() just hands
    // it out, the second steps to row two, the third steps past the end and resets.
    if (m_rowWaiting) {
        m_rowWaiting = false;
        m_onRow = true;
        return true;
    }
    m_onRow = false;
    if (!m_active)
        return false;
    if (sqlite3_step(m_stmt) == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    // The end of the rows, or a failure while reading them: the statement
    // already did its work, what is left is released.
    finish();
    return false;
}

QVariant KeptQuery::value(int i) const
{
    if (m_query)
        return m_query->value(i);
    // Outside a row or out of range the result is an invalid QVariant.
    if (!m_onRow || i < 0 || i >= sqlite3_column_count(m_stmt))
        return {};
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    // SQL NULL comes back as a null variant of type QString.
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i));
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i));
    }
    }
}

int KeptQuery::columnCount() const
{
    if (m_query)
        return m_query->record().count();
    return sqlite3_column_count(m_stmt);
}

QString KeptQuery::columnName(int i) const
{
    if (m_query)
        return m_query->record().fieldName(i);
    const char *name = sqlite3_column_name(m_stmt, i);
    return name ? QString::fromUtf8(name) : QString();
}

void KeptQuery::finish()
{
    if (m_query) {
        m_query->finish();
        return;
    }
    // Only a started run is reset; the flags are cleared either way, so value() then returns
    // nothing.
    if (m_active || m_rowWaiting)
        sqlite3_reset(m_stmt);
    m_active = false;
    m_rowWaiting = false;
    m_onRow = false;
}

bool KeptQuery::isActive() const
{
    // A Qt query counts only while it ran a SELECT, so an executed INSERT never looks as if rows
    // remained.
    if (m_query)
        return m_query->isActive() && m_query->isSelect();
    return m_active;
}

} // namespace zg::db
