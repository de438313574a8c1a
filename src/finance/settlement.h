#pragma once

#include "db/decimal.h"
#include "framework/rowset.h"

#include <QList>
#include <QString>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::finance {

/// The open bills a payment (`payment` true: the supplier's purchases and
/// returns of vPayBuyBill) or a receipt (the client's sales on account and
/// returns of vChargeSaleBill) can settle, oldest first, with BillType,
/// BillNo, BillDate, TotalAmount, TakeAmount, the open amount
/// (NotPayAmount / NotChargeAmount) and the tick column IsSelected.
framework::RowSet OpenBillsToSettle(db::Connection &c, bool payment, int partnerId);

/// The purchase (sale on account) a payment (receipt) is opened for: its
/// partner id and name, BillNo, BillDate, Amount, TakeAmount and open
/// amount; no row when there is no such bill.
framework::RowSet SourceBillToSettle(db::Connection &c, bool payment, const QString &billNo);

/// Whether a purchase (sale on account) is stored and not yet settled in
/// full: what its "付款" ("收款") button asks before opening the payment.
bool IsOpenForSettlement(db::Connection &c, bool payment, const QString &billNo);

/// The line check of a settlement line: with N the line's open amount, the
/// amount may not exceed N when N ≥ 0, nor fall below N when N < 0.
bool ExceedsOpenAmount(Money open, Money amount);

/// Automatic allocation of a payment's amount over its lines in order:
/// `open` holds each line's open amount, or nothing for a line without a
/// settled bill (left untouched: nothing in the result). Each line gets
/// what is still to allocate up to its open amount, the rest 0.
QList<std::optional<Money>> AutoAllocate(Money amount, const QList<std::optional<Money>> &open);

} // namespace zg::finance

namespace zg::finance {

/// The income (`income` true, B_IEType.Flag 1) or expense category a typed
/// text names: its code, else its name, else the one name that contains
/// the text. Nothing when none or several fit (the tree is shown then).
std::optional<std::pair<QString, QString>> CategoryOfText(db::Connection &c, bool income, const QString &text);

} // namespace zg::finance
