/*
 * Opens a backup file through SQLite as a read-only, immutable URI and runs raw SQL on it. rows
 * and values each prepare, step to the end and finalize a statement, turning results into texts or
 * typed variants; one builds on rows. Nothing is bound, so callers paste quoted text into the SQL.
 */
#include "backupreader.h"

#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>

namespace zg::db {

BackupReader::BackupReader(const QString &file)
{
    // The absolute path is percent-encoded except for '/', so characters such as '?', '#' or '%'
    // in a name cannot become parts of the URI.
    const QByteArray uri = QStringLiteral("file:%1?mode=ro&immutable=1")
                               .arg(QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(file).absoluteFilePath(), "/")))
                               .toUtf8();
    if (sqlite3_open_v2(uri.constData(), &m_h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a handle; it is closed and nulled so isOpen() is
        // false.
        sqlite3_close(m_h);
        m_h = nullptr;
    }
}

BackupReader::~BackupReader()
{
    // sqlite3_close on a null handle does nothing, so a failed open needs no special case.
    sqlite3_close(m_h);
}

bool BackupReader::rows(const QString &sql, QList<QStringList> *out)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        // Rows are appended to whatever `out` already holds; it is never cleared.
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            row << (t ? QString::fromUtf8(t) : QString());
        }
        out->append(row);
    }
    sqlite3_finalize(st);
    // A step error part way through returns false, but the rows read before it stay in `out`.
    return rc == SQLITE_DONE;
}

bool BackupReader::values(const QString &sql, QList<QVariantList> *out)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(st, i)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(st, i));
                break;
            case SQLITE_TEXT:
                // The byte count is passed so the text is not cut at an embedded zero.
                row << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                                  sqlite3_column_bytes(st, i)));
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                           sqlite3_column_bytes(st, i)));
                break;
            default:
                row << QVariant();
            }
        }
        out->append(row);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

bool BackupReader::one(const QString &sql, QString *value)
{
    QList<QStringList> r;
    // A NULL first value still returns true, with a null QString.
    if (!rows(sql, &r) || r.isEmpty() || r.first().isEmpty())
        return false;
    *value = r.first().first();
    return true;
}

} // namespace zg::db
