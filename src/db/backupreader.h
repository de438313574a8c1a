#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct sqlite3;

namespace zg::db {

/// A read-only, immutable look into a backup file, for checking it before
/// anything of it is used: it opens the file without a journal and never
/// writes a byte of it.
class BackupReader
{
public:
    explicit BackupReader(const QString &file);
    ~BackupReader();
    BackupReader(const BackupReader &) = delete;
    BackupReader &operator=(const BackupReader &) = delete;

    bool isOpen() const { return m_h; }

    /// The rows of a query, each a list of texts (NULL as a null QString).
    /// False when the statement fails.
    bool rows(const QString &sql, QList<QStringList> *out);
    /// The rows of a query with the values as stored: integers as qlonglong,
    /// reals as double (not their text, which keeps only 15 digits), texts
    /// as QString, blobs as QByteArray, NULL as an invalid QVariant. False
    /// when the statement fails.
    bool values(const QString &sql, QList<QVariantList> *out);
    /// The first column of the first row; false without one.
    bool one(const QString &sql, QString *value);

private:
    sqlite3 *m_h = nullptr;
};

} // namespace zg::db
