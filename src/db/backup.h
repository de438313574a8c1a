#pragma once

#include <QString>

namespace zg::db {

class Connection;

/// Account-set backups. A backup is one SQLite database file holding one
/// account set, whichever backend made it; it restores onto either backend.

/// Writes database `dbName` of the server `c` is connected to into `file`,
/// replacing the file. Throws DbError.
void backupAccountDatabase(Connection &c, const QString &dbName, const QString &file);

/// Returns an empty text when `file` is a readable account-set backup, or
/// the reason why it is not.
QString checkBackupFile(const QString &file);

/// Replaces database `dbName` (created when missing) with the content of the
/// backup `file`. The file is checked first; on any failure the target keeps
/// its previous content (a database created for the restore is dropped
/// again). The connection `c` must not be using `dbName`. Throws DbError.
void restoreAccountDatabase(Connection &c, const QString &file, const QString &dbName);

/// Copies the rows of every declared account table that `src` has into
/// `dst` (columns both sides know; tables must exist in `dst`).
void copyAccountRows(Connection &src, Connection &dst);

} // namespace zg::db
