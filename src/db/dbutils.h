#pragma once

#include "serversettings.h"

#include <QString>

namespace zg::db {

class Connection;

// The database routines of the program. All take the connection they work
// on; "true" means success; none of them closes the connection. Only
// RunSqlScript and RestoreDatabase report failures themselves (through
// ShowMsg); the others leave the message to their caller.

/// Opens `c` on `catalog` (empty: `msdb`) of the server in `s`.
bool ConnectServer(Connection &c, const ServerSettings &s, const QString &catalog);
/// Opens and closes a throw-away connection.
bool TestServerConnection(const ServerSettings &s, const QString &catalog = {});
/// Runs a script file batch by batch: a line that is exactly "GO" in any case
/// (no blanks, nothing else) ends a batch; the text after the last GO is the
/// last batch. Stops at the first failing batch with the message
/// "执行SQL脚本文件错！原因：" and returns false; earlier batches stay done.
bool RunSqlScript(Connection &c, const QString &path);
/// Creates an empty database; reserved names are refused.
bool CreateDatabase(Connection &c, const QString &name);
/// Drops an account database of ours; anything else (a reserved name, a
/// database without our mark) is refused.
bool DropDatabase(Connection &c, const QString &name);
/// Makes `name` the current database of `c`.
bool UseDatabase(Connection &c, const QString &name);
/// Writes the account database `name` into a backup file.
bool BackupDatabase(Connection &c, const QString &name, const QString &file);
/// Restores a backup file into `name` (created or replaced). `folder` is
/// accepted for callers that pass the account set's folder; the backends
/// place the data themselves. Shows "还原数据库失败！原因：" on failure.
bool RestoreDatabase(Connection &c, const QString &file, const QString &name, const QString &folder = {});
/// The folder where the server keeps its databases, with a trailing
/// separator (empty when a PostgreSQL login may not read it).
QString GetServerDataPath(Connection &c);
bool DatabaseExists(Connection &c, const QString &name);

/// Splits a script into its batches by the GO rule above.
QStringList splitSqlBatches(const QString &text);

} // namespace zg::db
