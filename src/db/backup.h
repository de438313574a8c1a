#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace zg::db {

class Connection;

/// Account-set backups. A backup is one SQLite database file holding one
/// account set, whichever backend made it; it restores onto either backend.

/// Empty when `dbName` may name an account set, else why not (not a valid
/// name, or a reserved one).
QString checkAccountDatabaseName(const QString &dbName);
/// Empty when `dbName` is an account database of ours on the server of `c`
/// (see Dialect::ownership), else why it may not be worked on.
QString checkOurs(Connection &c, const QString &dbName);

/// Writes account database `dbName` of the server `c` is connected to into
/// `file` (mode 0600), replacing the file. The database is read as of one
/// moment; the file is written beside the target and checked as a restore
/// would check it before it takes the target's name. From PostgreSQL, the
/// decimals a double cannot hold are kept exactly as well (BackupDecimals).
/// Refuses databases that
/// are not ours and files inside the server's data folder. Throws DbError.
void backupAccountDatabase(Connection &c, const QString &dbName, const QString &file);

/// Returns an empty text when `file` is an account-set backup that restores,
/// or the reason why it is not: our application id, the schema version of
/// this program or an earlier one it upgrades (then a private copy of the
/// file is upgraded and checked), exactly the tables and columns of that version with their
/// types, values that fit their columns, a clean integrity and reference
/// check, and sound exact decimals when it keeps any (BackupDecimals::check).
/// The file is only read (opened immutable).
QString checkBackupFile(const QString &file);

/// The file to read a backup from: the backup itself when it is of this
/// program's version, or a private copy of it upgraded to this version
/// (removed with the object; the backup itself is never written). Either
/// way checked completely: `reason()` is empty when it may be read.
class BackupSource
{
public:
    explicit BackupSource(const QString &file);
    ~BackupSource();
    BackupSource(const BackupSource &) = delete;
    BackupSource &operator=(const BackupSource &) = delete;

    QString reason() const { return m_reason; }
    QString path() const { return m_path; }
    /// True when the file was of an earlier version and path() is the
    /// upgraded copy.
    bool upgraded() const { return m_upgraded; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_reason;
    bool m_upgraded = false;
};

/// Replaces account database `dbName` with the content of the backup
/// `file`, or creates it (built aside and moved into place) when missing.
/// A backup of an earlier version is upgraded first, in a private copy
/// (the file itself is never written), so the account set restored is of
/// this program's version.
/// The file is checked first and only read; a database that exists without
/// our mark, or a reserved name, is refused. On any failure the target keeps
/// its previous content and nothing new is left behind. The connection `c`
/// must not be using `dbName`. Throws DbError.
void restoreAccountDatabase(Connection &c, const QString &file, const QString &dbName);

/// Builds the account objects in the current (empty) database of `target`
/// and fills them from a checked backup `file`, inside the caller's
/// transaction; rows that break a reference are refused.
void loadBackupInto(Connection &target, const QString &file);

/// Copies the rows of every declared account table from `src` into `dst`
/// (both hold every declared table and column), values as `src` hands them
/// over (decimals from PostgreSQL as exact text). Backups and restores copy
/// through their own path, which also carries the exact decimals a backup
/// file keeps beside its numbers (see BackupDecimals).
void copyAccountRows(Connection &src, Connection &dst);

} // namespace zg::db
