#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// Emptying an account set and deleting old bills: two commands, each one
/// transaction on the account set's connection (all or nothing).

/// Receives the percentage done (0..100) while a command runs.
using Progress = std::function<void(int)>;

/// Empties the account set (帐套清空). With `keepMasterData` only the
/// business tables (bills, stock, prices given, till data) are emptied;
/// without it the master tables as well (payment methods excepted), and the
/// rows a new account set starts with are written again from the seed (the
/// system manager "01" without a password, the banks 现金 and 工商银行, the
/// loan kinds, the income and expense kinds, ...), and rights of operators
/// that no longer exist are removed. In both cases the client, supplier and
/// bank balances (opening ones included) become 0. Tables are emptied from
/// the highest reference level down, so that no reference is broken; the
/// dictionary, the log and the account set's options stay.
/// Throws db::DbError; then nothing changed.
void clearAccountSet(db::Connection &c, bool keepMasterData, const Progress &progress = {});

/// One kind of bill the bill deletion offers: its check-box caption, its
/// head table and its line table (empty when it has none).
struct BillKindTables
{
    QString caption;
    QString master;
    QString detail;
};
/// The kinds in the order they are offered and deleted.
const QList<BillKindTables> &deletableBillKinds();

/// What a bill deletion did.
struct DeleteBillsResult
{
    int bills = 0;            ///< head rows deleted
    /// Figures the remaining bills no longer explain after the deletion
    /// (the consistency check's captions): stock of goods whose moving bills
    /// were only partly deleted, amounts settled by deleted payments, ...
    QStringList unexplained;
};

/// Deletes the stored bills of the kinds captioned in `captions` (see
/// deletableBillKinds) dated `from` to `to`, both whole days included;
/// lines first, then heads. Stock, costs and the partner and bank balances
/// stay as they were; so that the remaining bills still explain the
/// balances, each balance's opening value (FirstPay, FirstReceive,
/// FirstAmount) takes over what the deleted bills had added to it. An end
/// before the start deletes nothing. Throws db::DbError; then nothing
/// changed.
DeleteBillsResult deleteBillsInRange(db::Connection &c, const QStringList &captions, const QDate &from,
                                     const QDate &to, const Progress &progress = {});

} // namespace zg::maintenance
