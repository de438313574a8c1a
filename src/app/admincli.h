#pragma once

#include <QStringList>
#include <QTextStream>

namespace zg::app {

/// The command-line tool `zhanggui-admin`: account sets, backup and
/// restore, demo data and table listings, the consistency check, bills
/// posted from JSON files, deleted and reversed, read-only queries,
/// generated account sets and the posting benchmark, without a window.
///
///   zhanggui-admin [--sqlite DIR | --pg HOST[:PORT] --user LOGIN | --ini FILE] COMMAND ...
///
/// The PostgreSQL password comes from the environment variable ZG_PASSWORD.
/// Exit codes: 0 success, 1 refused or failed, 2 bad usage.
int runAdmin(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace zg::app
