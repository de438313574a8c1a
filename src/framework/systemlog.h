#pragma once

#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// The workstation's name for the log, "Unkown" when it cannot be read.
QString computerName();

/// Appends a line to the system log with the server's time, the computer
/// name and the operator's name, after deleting the lines older than 30 days
/// (by the server's date). Database errors propagate.
void WriteLog(db::Connection &c, const QString &operatorName, const QString &text);

} // namespace zg::framework
