#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::app {

class AccountRegistry;

/// The process-wide state every form reads: who is logged in, which account
/// set is open with its options, and the working date. Replaced field by
/// field when the account set or the operator changes.
struct AppContext
{
    QString OperatorCode;
    QString OperatorName;

    int AccSetID = 0;
    QString AccSetName;
    QString DBName;
    QString SQLPath;
    bool IsPos = false;

    int AccountStatus = 0;
    bool Preview = false;
    int GetPrice = 3;
    bool NegStock = false;
    bool SeleStore = false;
    bool BuyDispCPrice = false;

    QDate WorkDate;   ///< the server's date, read once at start-up
    QString ImeName;
};

/// The one instance of the running program.
AppContext &appContext();

/// Loads the identity of account set `accSetId` and its options into `ctx`,
/// from the account database current on `c` and from the registry:
/// creates the options table when it is missing, adds an options row with
/// Status 1 when there is none, and shows "初始化帐套参数错误！原因：未找到指定帐套。"
/// (keeping the previous identity) when the registry has no such account set.
/// Returns false in that case.
bool LoadAccountOptions(db::Connection &c, AccountRegistry &registry, int accSetId, AppContext &ctx);

/// The server's current local date and time.
QDateTime GetServerDateTime(db::Connection &c);

} // namespace zg::app
