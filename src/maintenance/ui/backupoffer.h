#pragma once

class QWidget;

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// Offers a backup of the open account set before an operation that
/// removes data: asks, and on "yes" asks for the file and writes it.
/// Returns true when the operation may go on (backed up, or the operator
/// chose to go on without); false when the operator cancelled the file
/// chooser or the backup failed (the reason was shown).
bool offerBackup(QWidget *parent, db::Connection &c);

} // namespace zg::maintenance
