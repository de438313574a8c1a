/*
 * Builds the queries that let a bill take its lines from an earlier bill: open orders and their
 * undelivered lines, bills open for return and their unreturned lines, a sales order copied for
 * purchasing, a supplier's goods with stock and sales, and the goods a typed text names. Each
 * query function loads one framework::RowSet through the connection and returns it. Only table and
 * column names are spliced into the SQL; every value goes in as a named parameter. suggestPurchase
 * is the one function that reads no database.
 */
#include "sourcepicks.h"

#include "db/connection.h"
#include "framework/condition.h"

#include <QDate>

#include <cmath>

namespace zg::bills {

namespace {

// Converts a UTF-8 literal to QString; every SQL text and parameter name here goes through it.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Shared by the three line queries so their goods columns come in one order. Every join to B_Goods
// is LEFT, so a line whose goods row is missing still comes back, with these columns null.
const char *const GoodsColumns = "b.Code, b.Name, b.Unit1, b.Unit2, b.UnitRate, b.Model, b.PArea";

} // namespace

framework::RowSet openOrders(db::Connection &c, OrderKind kind, int partnerId)
{
    framework::RowSet rows;
    // Purchase orders always filter on the supplier, even for a partnerId of 0 or below; only
    // sales orders read a non-positive id as every client. A null IsFinish or IsEnd counts as not
    // set.
    if (kind == OrderKind::Purchase) {
        rows.load(c,
                  S("SELECT BillNo, BillDate, Amount, DeliveryDate FROM I_BOrder "
                    "WHERE SupplierId = :Partner AND COALESCE(IsFinish, 0) = 0 AND COALESCE(IsEnd, 0) = 0 ORDER BY BillNo"),
                  {{S("Partner"), partnerId}});
    } else if (partnerId > 0) {
        rows.load(c,
                  S("SELECT BillNo, BillDate, Amount, DeliveryDate FROM O_SOrder "
                    "WHERE ClientId = :Partner AND COALESCE(IsFinish, 0) = 0 AND COALESCE(IsEnd, 0) = 0 ORDER BY BillNo"),
                  {{S("Partner"), partnerId}});
    } else {
        rows.load(c, S("SELECT BillNo, BillDate, Amount, DeliveryDate FROM O_SOrder "
                       "WHERE COALESCE(IsFinish, 0) = 0 AND COALESCE(IsEnd, 0) = 0 ORDER BY BillNo"));
    }
    return rows;
}

framework::RowSet orderLinesToTake(db::Connection &c, OrderKind kind, const QString &orderNo)
{
    const QString table = kind == OrderKind::Purchase ? S("I_BOrderDetail") : S("O_SOrderDetail");
    framework::RowSet rows;
    // Quantity is the part still to take: ordered 10 with TakeQty 4 gives 6, a null TakeQty counts
    // as 0, and a line with TakeQty 10 is left out by the WHERE.
    rows.load(c,
              S("SELECT a.ItemNo, a.GoodsId, ") + S(GoodsColumns)
                  + S(", a.Quantity - COALESCE(a.TakeQty, 0) AS Quantity, a.Price, a.TPrice, a.Discount, a.TaxRate, "
                      "a.PPrice FROM ")
                  + table
                  + S(" a LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId "
                      "WHERE a.BillNo = :BillNo AND a.Quantity > COALESCE(a.TakeQty, 0) ORDER BY a.ItemNo"),
              {{S("BillNo"), orderNo}});
    return rows;
}

framework::RowSet salesOrderLinesToBuy(db::Connection &c, const QString &orderNo)
{
    framework::RowSet rows;
    // Unlike orderLinesToTake there is no TakeQty filter, so every line comes with its full
    // Quantity; TPrice is worked out in SQL from Price and the TaxRate percent, a null rate
    // counting as 0.
    rows.load(c,
              S("SELECT a.ItemNo, a.GoodsId, ") + S(GoodsColumns)
                  + S(", a.Quantity, a.Price, a.Price * (COALESCE(a.TaxRate, 0) / 100 + 1) AS TPrice, a.Discount, "
                      "a.TaxRate FROM O_SOrderDetail a LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId "
                      "WHERE a.BillNo = :BillNo ORDER BY a.ItemNo"),
              {{S("BillNo"), orderNo}});
    return rows;
}

framework::RowSet supplierGoods(db::Connection &c, int supplierId, const QDate &today)
{
    // Sales of the 30 days up to today, today included, compared bare with
    // the first day and the day after today.
    framework::RowSet rows;
    // The IN subquery yields each goods once however many purchases carry it. StockQty sums the
    // D_Stock rows of every store and is null without any; SoldQty is null without a sale in the
    // window. The dates are bound as yyyy-MM-dd text, and SoldTo with a strict < takes in every
    // sale dated today.
    rows.load(c,
              S("SELECT g.GoodsId, g.Code, g.BarCode, g.Name, g.Unit1, g.Model, "
                "(SELECT SUM(s.Quantity) FROM D_Stock s WHERE s.GoodsId = g.GoodsId) AS StockQty, "
                "(SELECT SUM(e.Quantity) FROM vSale e WHERE e.GoodsId = g.GoodsId "
                "AND e.BillDate >= :SoldFrom AND e.BillDate < :SoldTo) AS SoldQty "
                "FROM B_Goods g WHERE g.GoodsId IN (SELECT d.GoodsId FROM I_BuyDetail d "
                "JOIN I_Buy b ON b.BillNo = d.BillNo WHERE b.SupplierId = :SupplierId) ORDER BY g.Code"),
              {{S("SupplierId"), supplierId},
               {S("SoldFrom"), today.addDays(-30).toString(S("yyyy-MM-dd"))},
               {S("SoldTo"), today.addDays(1).toString(S("yyyy-MM-dd"))}});
    return rows;
}

PurchaseSuggestion suggestPurchase(const Qty &stock, double dayQty, int days)
{
    PurchaseSuggestion s;
    // Without sales, daysOnHand stays 0 instead of dividing by zero. std::nearbyint rounds to
    // nearest with halves to even in the default mode: stock 25 at 10 a day gives 2.5, then 2.
    if (dayQty != 0)
        s.daysOnHand = int(std::nearbyint(stock.toDouble() / dayQty));
    // Target stock less stock on hand: 10 a day for 7 days with 25 in stock gives 45; without
    // sales the result is minus the stock.
    s.buyQty = Qty::fromDouble(dayQty * days - stock.toDouble());
    return s;
}

framework::RowSet orderSalesman(db::Connection &c, OrderKind kind, const QString &orderNo)
{
    const QString table = kind == OrderKind::Purchase ? S("I_BOrder") : S("O_SOrder");
    framework::RowSet rows;
    // The IS NOT NULL filter gives no row for an order without salesman; the LEFT JOIN keeps the
    // id with a null name when the employee row is missing.
    rows.load(c,
              S("SELECT a.ExeManId, b.Name AS ExeManName FROM ") + table
                  + S(" a LEFT JOIN B_Employ b ON a.ExeManId = b.EmployId WHERE a.BillNo = :BillNo AND a.ExeManId IS NOT NULL"),
              {{S("BillNo"), orderNo}});
    return rows;
}

framework::RowSet billsToReturn(db::Connection &c, ReturnSource source, int partnerId, const QDate &from,
                                const QDate &to)
{
    const bool buy = source == ReturnSource::Purchase;
    framework::RowSet rows;
    rows.load(c,
              S("SELECT a.BillDate, a.BillNo, a.Operator, b.Name AS StoreName, a.Amount FROM ")
                  + (buy ? S("I_Buy") : S("O_Sale1"))
                  + S(" a LEFT JOIN B_Store b ON a.StoreId = b.StoreId WHERE a.")
                  + (buy ? S("SupplierId") : S("ClientId"))
                  + S(" = :Partner AND a.BillDate >= :DateFrom AND a.BillDate <= :DateTo ORDER BY a.BillDate, a.BillNo"),
              {{S("Partner"), partnerId}, {S("DateFrom"), from}, {S("DateTo"), to}});
    return rows;
}

framework::RowSet linesToReturn(db::Connection &c, ReturnSource source, const QString &billNo)
{
    const bool buy = source == ReturnSource::Purchase;
    framework::RowSet rows;
    // Purchase lines add SPrice1 and sale lines CPrice, so the column set differs by source.
    // Bought 8 with ReturnQty 3 gives 5; fully returned lines are excluded.
    rows.load(c,
              S("SELECT a.ItemNo, a.GoodsId, ") + S(GoodsColumns)
                  + S(", a.Quantity - COALESCE(a.ReturnQty, 0) AS Quantity, a.Price, a.TPrice, a.Discount, a.TaxRate, a.PPrice")
                  + (buy ? S(", a.SPrice1") : S(", a.CPrice")) + S(" FROM ") + (buy ? S("I_BuyDetail") : S("O_Sale1Detail"))
                  + S(" a LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId "
                      "WHERE a.BillNo = :BillNo AND COALESCE(a.ReturnQty, 0) < a.Quantity ORDER BY a.ItemNo"),
              {{S("BillNo"), billNo}});
    return rows;
}

} // namespace zg::bills

namespace zg::bills {

std::optional<int> goodsOfTypedText(db::Connection &c, const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QVariantMap p{{S("Text"), text}};
    const char *const exact[] = {
        "SELECT GoodsId FROM B_Goods WHERE IsUsed = 1 AND Code = :Text",
        "SELECT GoodsId FROM B_Goods WHERE IsUsed = 1 AND BarCode = :Text",
        "SELECT a.GoodsId FROM B_Goods a JOIN B_BarCode b ON a.GoodsId = b.GoodsId WHERE a.IsUsed = 1 AND b.BarCode = :Text",
        "SELECT GoodsId FROM B_Goods WHERE IsUsed = 1 AND FindCode = :Text",
        "SELECT GoodsId FROM B_Goods WHERE IsUsed = 1 AND PKBarCode = :Text",
    };
    // LIMIT 2 is enough to tell one match from several. Two matches do not end the search: the
    // next lookup is tried, and the first one with exactly one row wins.
    for (const char *sql : exact) {
        framework::RowSet rows;
        rows.load(c, S(sql) + S(" LIMIT 2"), p);
        if (rows.rowCount() == 1)
            return rows.value(0, 0).toInt();
    }
    framework::RowSet rows;
    QString like;
    // Case-insensitive containment over six columns joined by OR. framework::escapeLike prepares
    // the text for the backslash ESCAPE clause, and the % on both sides let it match anywhere in a
    // column.
    for (const char *column : {"Code", "FindCode", "BarCode", "PKBarCode", "Model", "Name"})
        like += (like.isEmpty() ? QString() : S(" OR ")) + S("lower(%1) LIKE lower(:Pattern) ESCAPE '\\'").arg(S(column));
    rows.load(c, S("SELECT GoodsId FROM B_Goods WHERE IsUsed = 1 AND (") + like + S(") LIMIT 2"),
              {{S("Pattern"), QLatin1Char('%') + framework::escapeLike(text) + QLatin1Char('%')}});
    // Several contained matches give nothing, the same as none.
    if (rows.rowCount() == 1)
        return rows.value(0, 0).toInt();
    return std::nullopt;
}

} // namespace zg::bills
