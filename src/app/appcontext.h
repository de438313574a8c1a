#pragma once

#include "framework/appcontext.h"

#include <QDateTime>
#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::app {

class AccountRegistry;

using zg::AppContext;
using zg::appContext;

/// Loads the identity of account set `accSetId` and its options into `ctx`,
/// from the account database current on `c` and from the registry:
/// creates the options table when it is missing, adds an options row with
/// Status 1 when there is none, and shows "初始化帐套参数错误！原因：未找到指定帐套。"
/// (keeping the previous identity, still reading the options) when the
/// registry has no such account set. Returns false in that case.
bool LoadAccountOptions(db::Connection &c, AccountRegistry &registry, int accSetId, AppContext &ctx);

/// The server's current local date and time.
QDateTime GetServerDateTime(db::Connection &c);

} // namespace zg::app
