#pragma once

#include "billrow.h"
#include "posting.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace zg::db {
class Connection;
}

namespace zg::bills {

// Look-ups of the bill forms' line checks: source lines of orders,
// purchases and sales, and goods figures. Table and column names must be
// declared in the account schema (std::invalid_argument otherwise); every
// value is bound. Database errors propagate as db::DbError.

/// `Quantity` of a source line; 0 when there is no such line.
Qty GetSourceLineQty(db::Connection &c, const QString &table, const QString &billNo, int itemNo);
/// Any column of a source line; 0 when there is no such line.
QVariant GetSourceLineValue(db::Connection &c, const QString &column, const QString &table, const QString &billNo,
                            int itemNo);
/// True when the order line exists and orders less than `quantity`.
bool ExceedsOrderQty(db::Connection &c, OrderKind kind, const QString &orderBillNo, Qty quantity, int itemNo);
/// True when no line has `Quantity` greater than `TakeQty`.
bool IsOrderFullyTaken(const QList<BillRow> &orderLines);
/// True when some line has a `TakeQty` other than 0.
bool HasTakenLines(const QList<BillRow> &orderLines);
/// `MinSalePrice` of a goods; 0 when none.
Price GetMinSalePrice(db::Connection &c, int goodsId);
/// `IsStock` of a goods (the schema's default 1 for a goods without a value).
int GetIsStock(db::Connection &c, int goodsId);

} // namespace zg::bills
