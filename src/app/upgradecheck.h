#pragma once

#include <QString>
#include <functional>

namespace zg::db {
class Connection;
}

namespace zg::app {

/// What the upgrade check did: start-up ends on Failed, lets the operator
/// choose the account set and log in again on Upgraded, and goes on with
/// NothingDone.
enum class UpgradeResult { Failed = 0, Upgraded = 1, NothingDone = 2 };

/// The question asked before an upgrade.
QString upgradeQuestion();

/// Where the backup made before an upgrade goes when the caller names no
/// folder: "ZhangguiBackups" in the user's data folder (beside, never
/// inside, the SQLite data folder).
QString defaultUpgradeBackupFolder();

/// The upgrade check of start-up, on the account set that is current on
/// `c` (its database name `dbName`), for the operator logged in:
/// - the version of this program: nothing done;
/// - newer than the program, or of no version this program knows: a
///   message, and Failed (the program must not work on it);
/// - older: the question (ConfirmMsg); "no", or an operator who is not a
///   system manager: a message, and Failed (this program cannot work on the
///   old structure; the old program still can). "Yes": a backup into
///   `backupFolder` (written by db::backupAccountDatabase, the file named
///   after the database, its version and the time), then the upgrade in one
///   transaction with `progress` ("正在升级：..."), then the shared
///   connection is reopened, a message names the backup, and the result is
///   Upgraded. A failure of the backup or of the upgrade shows
///   "升级帐套失败！失败原因：..." and gives Failed; the account set is then
///   as it was.
/// `progress` gets an empty text when the work is over, before the last
/// message. `backupFile`, when given, receives the backup's path.
UpgradeResult CheckUpgrade(db::Connection &c, const QString &dbName, const QString &operatorCode,
                           const std::function<void(const QString &)> &progress, const QString &backupFolder = {},
                           QString *backupFile = nullptr);

} // namespace zg::app
