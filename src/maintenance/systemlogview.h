#pragma once

#include <QString>
#include <QVariantMap>

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// What the log viewer reads and empties: the account set's M_SystemLog.

/// The viewer's statement for a condition built by the condition dialog
/// (its values bound through `params` by the caller); an empty condition
/// reads every entry. Oldest entry first.
QString systemLogSql(const QString &condition);

/// Empties the log for an operator who holds the viewer's delete right
/// (a system manager always does). Returns an empty text on success, else
/// why not (no right: nothing deleted). Database errors propagate.
QString clearSystemLog(db::Connection &c, const QString &operatorCode);

} // namespace zg::maintenance
