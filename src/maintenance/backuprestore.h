#pragma once

#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// The backup and restore of the open account set, as the two windows run
/// them: the checks of the typed file name, then the db layer's backup and
/// restore (see db/backup.h), with the operator's messages as results.

/// The extension proposed for backup files.
inline const QString kBackupSuffix = QStringLiteral("dat");

/// The name a file chosen in the save dialog gets: ".dat" appended unless
/// the name already ends with it (in any case).
QString withBackupSuffix(const QString &chosen);

/// Empty when `file` (trimmed by the caller) names a file whose folder exists
/// on this machine, else the operator's message: "请输入备份文件名！" for an
/// empty name, "您输入的文件路径不存在！" for a missing folder. A bare file
/// name passes: it is taken relative to the working folder.
QString checkFileName(const QString &file);

/// Writes the account database `dbName` into `file`, replacing the file.
/// Returns an empty text on success, else the reason (nothing written then;
/// a previous file of that name is kept).
QString backupAccountSet(db::Connection &c, const QString &dbName, const QString &file);

/// Replaces the content of account database `dbName` with the backup
/// `file`. The file is checked first (a damaged file, a file of another
/// program or of another schema is refused); the replacement runs on a
/// connection of its own in one transaction, so `c` may stay open on
/// `dbName` as long as it holds no transaction. Returns an empty text on
/// success, else the reason; on failure the account set is unchanged.
QString restoreAccountSet(db::Connection &c, const QString &file, const QString &dbName);

} // namespace zg::maintenance
