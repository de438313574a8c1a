/*
 * Proposes the price of a new bill line, checks typed quantities and sales prices, and loads the
 * price history, all by reading the account connection with bound values. SuggestPrice picks a
 * rule through priceFamilyOf. It then falls through price sources in order, and each later source
 * is tried only while isZeroPrice still holds. The pure rules checkStockLimit and
 * salesPriceWarning take their figures as arguments. CheckLineStockLimit and SalesPriceWarning
 * read those figures from the database first and then call them. Refusal and warning texts are
 * built by the pricemsg functions.
 */
#include "bills/prices.h"

#include "db/connection.h"
#include "framework/appcontext.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

namespace zg::bills {

namespace pricemsg {

namespace {
/// The available quantity as the messages print it: shortest form, up to 15
/// significant digits (12, 2.5, 0.125).
QString quantityText(Qty x)
{
    return x.toString();
}
} // namespace

QString stockLimitSales(Qty available)
{
    // Both stock-limit texts put the available quantity into %1, and the \r\n pairs are line
    // breaks kept inside the text itself.
    return QStringLiteral("输入的数量可能使库存数量变为负数！\r\n输入数量不能大于%1\r\n\r\n如果允许负库存，请在帐套参数中设置。")
        .arg(quantityText(available));
}

QString stockLimitStock(Qty available)
{
    return QStringLiteral("输入的数量可能使库存数量为负数！\r\n输入数量不能大于%1").arg(quantityText(available));
}

QString belowMinSalePrice()
{
    return QStringLiteral("请注意：销售单价小于最低销售价！ ");
}

QString belowCostPrice()
{
    return QStringLiteral("请注意：销售单价小于成本价！ ");
}

QString lowPriceMin(const QString &goodsName)
{
    return QStringLiteral("货品“%1“的销售价低于最低销售价！,您没有低价销售权，不能销售。").arg(goodsName);
}

QString lowPriceCost(const QString &goodsName)
{
    return QStringLiteral("货品“%1“的销售价低于成本价！,您没有低价销售权，不能销售。").arg(goodsName);
}

} // namespace pricemsg

namespace {


/// A date column as a date: PostgreSQL hands out dates, SQLite the text
/// 'YYYY-MM-DD' (a date-time text is cut to its date).
QDate toDate(const QVariant &v)
{
    // A null or invalid value gives an invalid QDate, which GetClientPrice treats as a period that
    // is not set.
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Any other type is read as text, and only its first 10 characters are parsed as an ISO date,
    // so a date-time text keeps its date part. Text that does not parse gives an invalid date.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

/// One price of the goods row; 0 when the goods or the value is missing.
Price goodsPrice(db::Connection &c, const char *column, int goodsId)
{
    // The column name is pasted into the statement, so callers pass only the fixed column literals
    // seen in this file. The goods id is bound.
    return Price::fromDb(c.scalar(QStringLiteral("SELECT %1 FROM B_Goods WHERE GoodsId = :GoodsId").arg(QLatin1String(column)),
                          {{QStringLiteral("GoodsId"), goodsId}}));
}

Price costPriceOf(db::Connection &c, int goodsId)
{
    return goodsPrice(c, "CPrice", goodsId);
}

Price minSalePriceOf(db::Connection &c, int goodsId)
{
    return goodsPrice(c, "MinSalePrice", goodsId);
}

/// Stock of the goods in a store, or in all stores for store 0.
Qty stockQtyOf(db::Connection &c, int goodsId, int storeId)
{
    // Store 0 stands for all stores, so the stock is the SUM over every D_Stock row of the goods.
    if (storeId == 0)
        return Qty::fromDb(c.scalar(QStringLiteral("SELECT SUM(Quantity) FROM D_Stock WHERE GoodsId = :GoodsId"),
                              {{QStringLiteral("GoodsId"), goodsId}}));
    return Qty::fromDb(c.scalar(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = :GoodsId AND StoreId = :StoreId"),
                          {{QStringLiteral("GoodsId"), goodsId}, {QStringLiteral("StoreId"), storeId}}));
}

bool isStockGoods(db::Connection &c, int goodsId)
{
    const QVariant v = c.scalar(QStringLiteral("SELECT IsStock FROM B_Goods WHERE GoodsId = :GoodsId"),
                                {{QStringLiteral("GoodsId"), goodsId}});
    // Only an IsStock of exactly 1 counts as stock goods; a NULL value or a missing goods does
    // not. GetIsStock in sourcelines.cpp reads NULL as 1 instead.
    return !v.isNull() && v.isValid() && v.toInt() == 1;
}

const QStringList &purchaseForms()
{
    // Each list is built once, on first use, and shared by priceFamilyOf and copiesRetailPrice.
    static const QStringList l{QStringLiteral("frmBOrder"), QStringLiteral("frmBuy"), QStringLiteral("frmBReturn")};
    return l;
}

const QStringList &salesForms()
{
    static const QStringList l{QStringLiteral("frmSOrder"), QStringLiteral("frmSale1"), QStringLiteral("frmSale2"),
                               QStringLiteral("frmSReturn")};
    return l;
}

const QStringList &stockForms()
{
    static const QStringList l{QStringLiteral("frmCombine"),    QStringLiteral("frmDisassembly"),
                               QStringLiteral("frmMove"),       QStringLiteral("frmCheck"),
                               QStringLiteral("frmStockInOut"), QStringLiteral("frmDrawItem"),
                               QStringLiteral("frmInitStock")};
    return l;
}

} // namespace

bool isZeroPrice(Price p)
{
    // One unit of the price scale in either direction is tolerated, so -0.000001 and 0.000001
    // count as zero while 0.000002 does not.
    return p.abs() <= Price::fromUnits(1);
}

// ------------------------------------------------------------------ price sources

Price GetLastBuyPrice(db::Connection &c, int supplierId, int goodsId)
{
    // Ties on BillDate are broken by the larger BillNo and then the larger ItemNo, so when one
    // bill has two lines of the goods, the later line's price wins.
    return Price::fromDb(c.scalar(QStringLiteral("SELECT a.Price FROM I_BuyDetail a JOIN I_Buy b ON a.BillNo = b.BillNo "
                                         "WHERE b.SupplierId = :SupplierId AND a.GoodsId = :GoodsId "
                                         "ORDER BY b.BillDate DESC, a.BillNo DESC, a.ItemNo DESC LIMIT 1"),
                          {{QStringLiteral("SupplierId"), supplierId}, {QStringLiteral("GoodsId"), goodsId}}));
}

Price GetClientPrice(db::Connection &c, int clientId, int goodsId, const QDate &today)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT a.Price, a.StartDate, a.EndDate, a.SPPrice "
                                        "FROM O_ClientPriceDetail a JOIN O_ClientPrice b ON a.BillNo = b.BillNo "
                                        "WHERE b.ClientId = :ClientId AND a.GoodsId = :GoodsId "
                                        "ORDER BY b.BillDate DESC, a.BillNo DESC, a.ItemNo DESC LIMIT 1"),
                         {{QStringLiteral("ClientId"), clientId}, {QStringLiteral("GoodsId"), goodsId}});
    // With no client price line for the goods, the result is a default Price. That zero makes
    // SuggestPrice fall through to the next source.
    if (!q.next())
        return {};
    const QDate start = toDate(q.value(1));
    const QDate end = toDate(q.value(2));
    const Price special = Price::fromDb(q.value(3));
    // The special price needs all of these conditions together. For example, a period from day 1
    // to day 31, SPPrice 8 and today on day 15 give 8. An empty end date or an SPPrice of 0 gives
    // the ordinary price.
    if (start.isValid() && end.isValid() && special.isPositive() && today.isValid() && start <= today && today <= end)
        return special;
    return Price::fromDb(q.value(0));
}

LastSalePrice GetLastSalePrice(db::Connection &c, int clientId, int goodsId)
{
    // The condition a.Price > 0 skips lines priced at 0 or below, so such a line never becomes the
    // suggested price.
    QSqlQuery q = c.exec(QStringLiteral("SELECT a.Price, a.Discount FROM O_SaleDetail a JOIN O_Sale b ON a.BillNo = b.BillNo "
                                        "WHERE b.ClientId = :ClientId AND a.GoodsId = :GoodsId AND a.Price > 0 "
                                        "ORDER BY b.BillDate DESC, a.BillNo DESC, a.ItemNo DESC LIMIT 1"),
                         {{QStringLiteral("ClientId"), clientId}, {QStringLiteral("GoodsId"), goodsId}});
    LastSalePrice r;
    if (!q.next())
        return r;
    r.Found = true;
    r.Price = Price::fromDb(q.value(0));
    // A NULL discount reads as 100, the same value as when no sale is found.
    r.Discount = q.value(1).isNull() ? Rate::whole(100) : Rate::fromDb(q.value(1));
    return r;
}

Price GetLevelPrice(db::Connection &c, int clientId, int goodsId)
{
    const QVariant level = c.scalar(QStringLiteral("SELECT PriceLevel FROM B_Client WHERE ClientId = :ClientId"),
                                    {{QStringLiteral("ClientId"), clientId}});
    QSqlQuery q = c.exec(QStringLiteral("SELECT SPrice1, SPrice2, SPrice3, SPrice4 FROM B_Goods WHERE GoodsId = :GoodsId"),
                         {{QStringLiteral("GoodsId"), goodsId}});
    if (!q.next())
        return {};
    // A missing, NULL or non-numeric PriceLevel, or a level outside 1 to 4, maps to column 0
    // (SPrice1). For example, level 3 reads column 2, which is SPrice3.
    const int l = level.isNull() || !level.isValid() ? 1 : level.toInt();
    return Price::fromDb(q.value(l >= 1 && l <= 4 ? l - 1 : 0));
}

Price GetDefaultSalePrice(db::Connection &c, int accountId, Price costPrice)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT CPriceRate FROM S_AccountInfo WHERE AccountId = :AccountId"),
                         {{QStringLiteral("AccountId"), accountId}});
    // Without an options row the cost price is used unscaled. The product is kept exact and
    // rounded to cents only afterwards, e.g. cost 10.005 × rate 1.2 = 12.006 gives 12.01, which is
    // then held at the price scale.
    const Exact x = q.next() ? costPrice * Rate::fromDb(q.value(0)) : costPrice.exact();
    return x.toCents().as<Price::scale>();
}

// ------------------------------------------------------------------ suggestion

PriceFamily priceFamilyOf(const QString &moduleCode)
{
    // The three lists share no code, so the order of these tests does not change the result.
    if (purchaseForms().contains(moduleCode))
        return PriceFamily::Purchase;
    if (salesForms().contains(moduleCode))
        return PriceFamily::Sales;
    if (stockForms().contains(moduleCode))
        return PriceFamily::Stock;
    return PriceFamily::None;
}

bool copiesRetailPrice(const QString &moduleCode)
{
    // frmMove and frmCheck are the only stock-family forms that also copy SPrice1.
    return purchaseForms().contains(moduleCode) || moduleCode == QLatin1String("frmMove")
        || moduleCode == QLatin1String("frmCheck");
}

bool copiesCostPrice(const QString &moduleCode)
{
    // The sales order frmSOrder belongs to the sales family but does not copy the cost price.
    return moduleCode == QLatin1String("frmSale1") || moduleCode == QLatin1String("frmSale2")
        || moduleCode == QLatin1String("frmSReturn");
}

std::optional<PriceSuggestion> SuggestPrice(db::Connection &c, const AppContext &ctx, const PriceRequest &r)
{
    const PriceFamily family = priceFamilyOf(r.ModuleCode);
    if (family == PriceFamily::None)
        return std::nullopt;

    PriceSuggestion s;
    switch (family) {
    case PriceFamily::Purchase:
        // Without BuyDispCPrice the suggestion stays at the default Price, which is zero.
        if (ctx.BuyDispCPrice) {
            s.Price = GetLastBuyPrice(c, r.SupplierId, r.GoodsId);
            if (isZeroPrice(s.Price))
                s.Price = costPriceOf(c, r.GoodsId); // already at the price scale, 6 places
        }
        break;
    case PriceFamily::Sales: {
        Price p = GetClientPrice(c, r.ClientId, r.GoodsId, r.Today);
        // With GetPrice 1 the discount is set to 0 up front, so an agreed client price keeps a
        // discount of 0. The discount is overwritten only when the last sale is used.
        if (ctx.GetPrice == 1)
            s.Discount = Rate();
        // The agreed client price wins whenever it is nonzero. Only a zero price reaches the
        // option-driven sources below.
        if (isZeroPrice(p)) {
            switch (ctx.GetPrice) {
            case 1: {
                const LastSalePrice last = GetLastSalePrice(c, r.ClientId, r.GoodsId);
                p = last.Price;
                s.Discount = last.Discount;
                break;
            }
            case 2:
                p = GetLevelPrice(c, r.ClientId, r.GoodsId);
                break;
            default:
                // Any GetPrice value other than 1 and 2 uses the cost price scaled by the account
                // set's CPriceRate.
                p = GetDefaultSalePrice(c, ctx.AccSetID, costPriceOf(c, r.GoodsId));
                break;
            }
        }
        // SPrice1 is the last fallback, whichever source came before. Under GetPrice 1 the
        // discount set above stays, e.g. 100 when no sale was found.
        if (isZeroPrice(p))
            p = goodsPrice(c, "SPrice1", r.GoodsId);
        s.Price = p;
        break;
    }
    case PriceFamily::Stock:
        // Stock forms take the cost price rounded to 4 places, rather than the 6 places of the
        // purchase fallback.
        s.Price = costPriceOf(c, r.GoodsId).roundedTo(4);
        break;
    case PriceFamily::None:
        break;
    }
    return s;
}

// ------------------------------------------------------------------ checks

std::optional<StockLimitRefusal> checkStockLimit(bool negStockAllowed, bool isStock, Qty quantity, Qty stockQty,
                                                 std::optional<Qty> storedQty, StockLimitKind kind)
{
    // A quantity of zero is never refused, whatever the stock.
    if (negStockAllowed || quantity.isZero() || !isStock)
        return std::nullopt;
    // The line's stored quantity is added back because it is already out of stock. For example,
    // with stock 3 and stored 2, a typed 5 passes. A typed 6 is refused with Available 5 and
    // RestoreValue 2.
    const Qty available = stockQty + storedQty.value_or(Qty());
    if (quantity <= available)
        return std::nullopt;
    StockLimitRefusal r;
    r.Available = available;
    r.RestoreValue = storedQty.value_or(Qty());
    r.Message = kind == StockLimitKind::Sales ? pricemsg::stockLimitSales(available)
                                              : pricemsg::stockLimitStock(available);
    return r;
}

std::optional<StockLimitRefusal> CheckLineStockLimit(db::Connection &c, bool negStockAllowed, int goodsId,
                                                     int storeId, Qty quantity, std::optional<Qty> storedQty,
                                                     StockLimitKind kind)
{
    // These exits match checkStockLimit, so the goods and stock are read only when a refusal is
    // possible. The IsStock look-up comes before the stock query.
    if (negStockAllowed || quantity.isZero())
        return std::nullopt;
    if (!isStockGoods(c, goodsId))
        return std::nullopt;
    // isStock is known to be true at this point, so the pure rule only compares the quantity with
    // stock plus stored quantity.
    return checkStockLimit(false, true, quantity, stockQtyOf(c, goodsId, storeId), storedQty, kind);
}

QString salesPriceWarning(Price price, Price minSalePrice, Price costPrice)
{
    if (price.isZero())
        return {};
    // A lowest sales price, when set, is the only threshold. For example, with min 5 and cost 8, a
    // price of 6 gives no warning.
    if (!minSalePrice.isZero())
        return price < minSalePrice ? pricemsg::belowMinSalePrice() : QString();
    return price < costPrice ? pricemsg::belowCostPrice() : QString();
}

QString SalesPriceWarning(db::Connection &c, int goodsId, Price price)
{
    if (price.isZero())
        return {};
    const Price minPrice = minSalePriceOf(c, goodsId);
    // The cost price matters only for goods without a lowest sales price.
    return salesPriceWarning(price, minPrice, !minPrice.isZero() ? Price() : costPriceOf(c, goodsId));
}

std::optional<QString> CheckLowPrice(db::Connection &c, const QList<PricedLine> &lines)
{
    for (const PricedLine &l : lines) {
        // Lines at a zero price are skipped, so they never refuse the bill.
        if (isZeroPrice(l.Price))
            continue;
        // Unlike salesPriceWarning, both thresholds apply here, and each line costs two goods
        // queries. With min 5 and cost 8, a price of 6 passes the first test and is refused by the
        // cost test.
        if (l.Price < minSalePriceOf(c, l.GoodsId))
            return pricemsg::lowPriceMin(l.Name);
        if (l.Price < costPriceOf(c, l.GoodsId))
            return pricemsg::lowPriceCost(l.Name);
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ history

namespace {

QString historySql(HistoryMode mode, bool ownPartner)
{
    const bool buy = mode == HistoryMode::Purchase;
    const QString partner = buy ? QStringLiteral("SupplierId") : QStringLiteral("ClientId");
    // Table and column names come only from the literals below, and PartnerId is bound. The = or
    // <> switch gives either the partner's own lines or everyone else's from one statement. The
    // joins to the partner and goods tables are LEFT joins, so a missing partner or goods row
    // leaves its columns null.
    return QStringLiteral("SELECT c.Code, c.Name, b.BillDate, a.BillNo, a.Price, d.UnitRate "
                          "FROM %1 a LEFT JOIN %2 b ON a.BillNo = b.BillNo "
                          "LEFT JOIN %3 c ON c.%4 = b.%4 "
                          "LEFT JOIN B_Goods d ON d.GoodsId = a.GoodsId "
                          "WHERE a.GoodsId = :GoodsId AND b.%4 %5 :PartnerId "
                          "ORDER BY b.BillDate DESC, b.%4, a.BillNo DESC, a.ItemNo LIMIT 100")
        .arg(buy ? QStringLiteral("I_BuyDetail") : QStringLiteral("O_SaleDetail"),
             buy ? QStringLiteral("I_Buy") : QStringLiteral("O_Sale"),
             buy ? QStringLiteral("B_Supplier") : QStringLiteral("B_Client"), partner,
             ownPartner ? QStringLiteral("=") : QStringLiteral("<>"));
}

HistoryRow historyRow(const QSqlQuery &q)
{
    HistoryRow r;
    r.PartnerCode = q.value(0).toString();
    r.PartnerName = q.value(1).toString();
    r.BillDate = toDate(q.value(2));
    r.BillNo = q.value(3).toString();
    r.Price = Price::fromDb(q.value(4));
    // PackPrice is the unit price times UnitRate, rounded to cents. For example, price 1.25 with
    // UnitRate 12 gives 15.00.
    r.PackPrice = (r.Price * Rate::fromDb(q.value(5))).toCents();
    return r;
}

} // namespace

PriceHistory LoadPriceHistory(db::Connection &c, HistoryMode mode, int goodsId, int partnerId)
{
    PriceHistory h;
    if (mode == HistoryMode::Purchase) {
        h.Title = QStringLiteral("最近进货价");
        h.Headers = {QStringLiteral("供应商名称"), QStringLiteral("进货日期"), QStringLiteral("进货单价"),
                     QStringLiteral("件单价")};
    } else {
        h.Title = QStringLiteral("最近销售价");
        h.Headers = {QStringLiteral("客户名称"), QStringLiteral("销售日期"), QStringLiteral("销售单价"),
                     QStringLiteral("件单价")};
    }

    QSqlQuery g = c.exec(QStringLiteral("SELECT Code, Name, SPrice1, SPrice2, SPrice3, SPrice4 FROM B_Goods "
                                        "WHERE GoodsId = :GoodsId"),
                         {{QStringLiteral("GoodsId"), goodsId}});
    if (g.next()) {
        // Without a goods row, GoodsText stays empty and the four sale prices keep their zero
        // initial values.
        h.GoodsText = g.value(0).toString() + QStringLiteral("  ") + g.value(1).toString();
        for (int i = 0; i < 4; ++i)
            h.SalePrices[i] = Price::fromDb(g.value(2 + i));
    }

    const QVariantMap params{{QStringLiteral("GoodsId"), goodsId}, {QStringLiteral("PartnerId"), partnerId}};
    QSqlQuery own = c.exec(historySql(mode, true), params);
    // Only the partner's first line in the query order, the latest, is kept as row 0.
    if (own.next())
        h.Rows[0] = historyRow(own);

    QSqlQuery others = c.exec(historySql(mode, false), params);
    int next = 1;
    // Rows 1 to 3 are filled from the other partners' lines in query order, which sorts by date
    // and then by partner. A line that repeats the partner of the row just filled is skipped, but
    // that partner can reappear once another partner has come between. Rows stay empty when the
    // 100 lines run out first.
    while (next < 4 && others.next()) {
        HistoryRow r = historyRow(others);
        if (next > 1 && r.PartnerCode == h.Rows[next - 1]->PartnerCode)
            continue;
        h.Rows[next++] = std::move(r);
    }
    return h;
}

} // namespace zg::bills
