#pragma once

#include "db/decimal.h"
#include "framework/rowset.h"
#include "posting.h"

#include <QDate>

#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::bills {

// What a bill takes from an earlier bill: the open orders of a partner and
// their lines not yet delivered, the purchases and sales of a partner and
// their lines not yet returned. Every value is bound; database errors
// propagate as db::DbError.

/// Open orders (neither finished nor closed by hand) of a supplier (purchase
/// orders) or a client (sales orders; 0 = every client), by number:
/// BillNo, BillDate, Amount, DeliveryDate.
framework::RowSet openOrders(db::Connection &c, OrderKind kind, int partnerId);

/// The lines of an order still to deliver, in line order, with the goods'
/// columns: GoodsId, Code, Name, Unit1, Unit2, UnitRate, Model, PArea,
/// Quantity (ordered minus taken), Price, TPrice, Discount, TaxRate, PPrice,
/// ItemNo (the order line).
framework::RowSet orderLinesToTake(db::Connection &c, OrderKind kind, const QString &orderNo);

/// The salesman of an order: ExeManId and ExeManName (no row when none).
framework::RowSet orderSalesman(db::Connection &c, OrderKind kind, const QString &orderNo);

/// Which earlier bills a return takes lines from.
enum class ReturnSource { Purchase, Sale };

/// Purchases of a supplier or sales on account of a client dated from
/// `from` to `to`: BillDate, BillNo, Operator, StoreName, Amount.
framework::RowSet billsToReturn(db::Connection &c, ReturnSource source, int partnerId, const QDate &from,
                                const QDate &to);

/// The lines of a purchase or sale not yet fully returned, with the goods'
/// columns; Quantity is the quantity still returnable, ItemNo the source
/// line, Amount the source line's amount recomputed for that quantity by
/// the caller.
framework::RowSet linesToReturn(db::Connection &c, ReturnSource source, const QString &billNo);

/// Every line of a sales order (not only the open ones), with the goods'
/// columns, TPrice from the price and tax rate: to order the goods in.
framework::RowSet salesOrderLinesToBuy(db::Connection &c, const QString &orderNo);

/// The goods a supplier delivered (on any of its purchases), one row each:
/// GoodsId, Code, BarCode, Name, Unit1, Model, StockQty (over every store)
/// and DayQty (sales per day over the 30 days up to `today`, both sales
/// kinds); by code.
framework::RowSet supplierGoods(db::Connection &c, int supplierId, const QDate &today);

/// What the stock of a goods lasts and what to buy for `days` of stock:
/// days on hand = stock / sales per day rounded to a whole number (halves to
/// even; 0 without sales) and the quantity = sales per day × days − stock
/// (negative when the stock lasts longer).
struct PurchaseSuggestion
{
    int daysOnHand = 0;
    Qty buyQty;
};
PurchaseSuggestion suggestPurchase(const Qty &stock, double dayQty, int days);

} // namespace zg::bills

namespace zg::bills {

/// The goods a text typed into a bill line names, when it names exactly
/// one goods in use: its code, bar code, an extra bar code, its find code or
/// its pack bar code, in that order, else the one goods whose code, find
/// code, bar codes, model or name contain the text. Nothing when the text
/// is empty, matches nothing or matches several goods (the selector is for
/// those).
std::optional<int> goodsOfTypedText(db::Connection &c, const QString &text);

} // namespace zg::bills
