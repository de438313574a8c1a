#pragma once

#include <QMap>
#include <QString>
#include <functional>

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// Rows appended per table by a merge.
using MergedRows = QMap<QString, int>;

/// Merges an account-set backup into the open account set (导入备份数据):
/// the file is checked as a restore checks it (a damaged file, another
/// program's, a newer version's is refused; an earlier version's is read
/// from its upgraded copy, db::BackupSource), then, table by table from the
/// lowest reference level up, every row of the business and master tables
/// whose primary key the account set lacks is appended (ImportMissingRows).
/// The stock (D_Stock) is taken over from the backup, not merged. One
/// transaction: on any failure nothing changed. Throws db::DbError.
/// `progress` receives 0..100.
MergedRows mergeBackup(db::Connection &c, const QString &file, const std::function<void(int)> &progress = {});

} // namespace zg::maintenance
