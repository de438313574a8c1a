#pragma once

#include "db/procedures.h"

#include <QDate>
#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::finance {

/// The balances at a start date that the ledgers open with, one row per
/// partner or account, computed from the opening balances and every bill
/// dated before the start:
/// - PayTotal: `SupplierId`, `SupplierCode`, `SupplierName`, `Amount_Start`
///   (payable: purchases, returns that offset it, payments by their style);
/// - ChargeTotal: `ClientId`, `ClientCode`, `ClientName`, `Amount_Start`
///   (receivable: sales on account, returns, receipts by their style);
/// - BankInOut: `BankId`, `BankCode`, `BankName`, `Amount_Start` (cash
///   sales, refunds, payments, receipts, expenses, income, transfers).
/// `condition` narrows the rows: "1=1" for all, or "<IdColumn>=<number>"
/// ("SupplierId=3", "ClientId=3", "a.BankId=3"); any other text is refused
/// with db::DbError, so no outside text reaches the statement.
db::ResultSet PayTotal(db::Connection &c, const QDate &start, const QDate &end, const QString &condition);
db::ResultSet ChargeTotal(db::Connection &c, const QDate &start, const QDate &end, const QString &condition);
db::ResultSet BankInOut(db::Connection &c, const QDate &start, const QDate &end, const QString &condition);

/// Registers the three as routines of the procedure registry
/// ("exec PayTotal '2026-01-01','2026-12-31','1=1'").
void registerBalanceProcedures();

} // namespace zg::finance
