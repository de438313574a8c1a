#pragma once

#include <QString>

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
/// this program, exactly the tables and columns of that version with their
/// types, values that fit their columns, a clean integrity and reference
/// check, and sound exact decimals when it keeps any (BackupDecimals::check).
/// The file is only read (opened immutable).
QString checkBackupFile(const QString &file);

/// Replaces account database `dbName` with the content of the backup
/// `file`, or creates it (built aside and moved into place) when missing.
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
