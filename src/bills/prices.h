#pragma once

#include "db/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace zg {
struct AppContext;
}

namespace zg::db {
class Connection;
}

namespace zg::bills {

// Prices offered for a new goods line, the price sources they come from
// (purchases, client price bills, sales, price levels, cost price), the
// checks that guard sales prices and issued quantities while lines are typed
// or saved, and the price history shown for a line. Everything reads the
// account connection with bound values and throws db::DbError on failure;
// messages are returned to the caller, which shows them.

/// Texts of line entry.
namespace pricemsg {
/// "输入的数量可能使库存数量变为负数！\r\n输入数量不能大于%g\r\n\r\n如果允许负库存，请在帐套参数中设置。"
QString stockLimitSales(Qty available);
/// "输入的数量可能使库存数量为负数！\r\n输入数量不能大于%g"
QString stockLimitStock(Qty available);
QString belowMinSalePrice(); ///< "请注意：销售单价小于最低销售价！ "
QString belowCostPrice();    ///< "请注意：销售单价小于成本价！ "
/// "货品“%s“的销售价低于最低销售价！,您没有低价销售权，不能销售。"
QString lowPriceMin(const QString &goodsName);
/// "货品“%s“的销售价低于成本价！,您没有低价销售权，不能销售。"
QString lowPriceCost(const QString &goodsName);
} // namespace pricemsg

/// Whether a price counts as zero (|p| ≤ 0.000001, the last place of the
/// price scale).
bool isZeroPrice(Price p);

// ------------------------------------------------------------------ price sources

/// Price of the goods on the supplier's latest purchase: the latest bill
/// date, and on that date the greatest bill number. 0 when the supplier
/// never delivered the goods.
Price GetLastBuyPrice(db::Connection &c, int supplierId, int goodsId);

/// The client's agreed price of the goods from the latest client price bill
/// (latest bill date, then greatest bill number). When that line has a
/// special price above 0 with a start and an end date and `today` lies in
/// the period (both ends included), the special price; otherwise the price.
/// 0 when no client price bill lists the goods.
Price GetClientPrice(db::Connection &c, int clientId, int goodsId, const QDate &today);

/// The price and discount of the client's latest sale of the goods (both
/// sales kinds; lines with a price above 0 only).
struct LastSalePrice
{
    zg::Price Price;
    Rate Discount = Rate::whole(100); ///< 100 when the line had none, or when there was no sale
    bool Found = false;
};
LastSalePrice GetLastSalePrice(db::Connection &c, int clientId, int goodsId);

/// The goods' sales price of the client's price level: level 1 to 4 give
/// SPrice1 to SPrice4, any other level (or none) SPrice1. 0 when the goods
/// has no such price or does not exist.
Price GetLevelPrice(db::Connection &c, int clientId, int goodsId);

/// Cost price × CPriceRate of the account set's options row, rounded to
/// cents; without an options row the cost price rounded to cents. An empty
/// coefficient counts as 0.
Price GetDefaultSalePrice(db::Connection &c, int accountId, Price costPrice);

// ------------------------------------------------------------------ suggestion

/// The families of bill forms by the rule that proposes their line price.
enum class PriceFamily { None, Purchase, Sales, Stock };

/// The family of a form by its module code: "frmBOrder", "frmBuy",
/// "frmBReturn" purchase; "frmSOrder", "frmSale1", "frmSale2", "frmSReturn"
/// sales; "frmCombine", "frmDisassembly", "frmMove", "frmCheck",
/// "frmStockInOut", "frmDrawItem", "frmInitStock" stock; others none.
PriceFamily priceFamilyOf(const QString &moduleCode);
/// Forms whose new lines copy the goods' retail price SPrice1 (purchase
/// order, purchase, purchase return, transfer, stock check).
bool copiesRetailPrice(const QString &moduleCode);
/// Forms whose new lines copy the goods' cost price CPrice and ask for an
/// estimate when it is 0 (sales, cash sales, sales return).
bool copiesCostPrice(const QString &moduleCode);

/// What a new line of a form gets.
struct PriceSuggestion
{
    zg::Price Price;
    /// Set only for the sales family with the GetPrice option 1: the
    /// discount of the last sale whose price was used, 100 when there was
    /// none, 0 when the client's agreed price was used.
    std::optional<Rate> Discount;
};

/// Who and what the line is for.
struct PriceRequest
{
    QString ModuleCode;
    int GoodsId = 0;
    int SupplierId = 0; ///< the bill's supplier (purchase family)
    int ClientId = 0;   ///< the bill's client (sales family)
    QDate Today;        ///< the working date, for special client prices
};

/// The suggested price of a new line:
/// - purchase family: with BuyDispCPrice the supplier's last purchase
///   price, else (when 0) the goods' cost price to 6 decimals; without the
///   option 0;
/// - sales family: the client's agreed price; when 0, by GetPrice: 1 the
///   client's last sale (with its discount), 2 the client's level price,
///   otherwise cost × CPriceRate; when still 0 the goods' SPrice1;
/// - stock family: the goods' cost price to 4 decimals.
/// Nothing for other forms. A goods that does not exist gives 0 from its
/// own prices.
std::optional<PriceSuggestion> SuggestPrice(db::Connection &c, const AppContext &ctx, const PriceRequest &r);

// ------------------------------------------------------------------ checks

/// Which stock-limit message a kind uses.
enum class StockLimitKind {
    Sales, ///< sales, cash sales, purchase return (with the hint about the option)
    Stock, ///< transfer, assembly, disassembly
};

/// A refused quantity: the message and the value to put back.
struct StockLimitRefusal
{
    QString Message;
    Qty Available;
    Qty RestoreValue; ///< the stored quantity, 0 for a line not stored yet
};

/// The line stock limit as a rule: nothing when negative stock is allowed,
/// the quantity is 0 or the goods keeps no stock. Otherwise the available
/// quantity is the stock plus the line's stored quantity (already taken out
/// of the stock); a quantity above it is refused.
std::optional<StockLimitRefusal> checkStockLimit(bool negStockAllowed, bool isStock, Qty quantity, Qty stockQty,
                                                 std::optional<Qty> storedQty, StockLimitKind kind);
/// The same reading IsStock of the goods and its stock in the issuing store
/// (store 0: all stores).
std::optional<StockLimitRefusal> CheckLineStockLimit(db::Connection &c, bool negStockAllowed, int goodsId,
                                                     int storeId, Qty quantity, std::optional<Qty> storedQty,
                                                     StockLimitKind kind);

/// The warning for a sales price just typed: below the goods' lowest sales
/// price when it has one, else below its cost price. Empty when the price is
/// 0 or fine. A warning only: the price stays.
QString salesPriceWarning(Price price, Price minSalePrice, Price costPrice);
QString SalesPriceWarning(db::Connection &c, int goodsId, Price price);

/// A line as the low-price check sees it.
struct PricedLine
{
    int GoodsId = 0;
    QString Name;
    zg::Price Price;
};

/// The low-price check of a sales save (for operators without the
/// "LowPrice" right): the first line, in order, whose nonzero price is below
/// the goods' lowest sales price or else below its cost price refuses the
/// bill. Returns the refusal message, or nothing when the bill may be saved.
std::optional<QString> CheckLowPrice(db::Connection &c, const QList<PricedLine> &lines);

// ------------------------------------------------------------------ history

/// The two modes of the price history dialog.
enum class HistoryMode { Purchase = 1, Sales = 2 };

/// One row of the price history: a partner's line of a purchase or sale.
struct HistoryRow
{
    QString PartnerCode;
    QString PartnerName;
    QDate BillDate;
    QString BillNo;
    zg::Price Price;
    Money PackPrice; ///< Price × UnitRate, rounded to cents
};

/// What the price history dialog shows.
struct PriceHistory
{
    QString Title;         ///< "最近进货价" / "最近销售价"
    QStringList Headers;   ///< the four column captions
    QString GoodsText;     ///< code and name separated by two spaces
    std::array<zg::Price, 4> SalePrices{}; ///< SPrice1 … SPrice4
    /// Row 0: the partner's own latest line; rows 1–3: other partners, the
    /// same partner never twice in a row. Empty rows when the lines run out.
    std::array<std::optional<HistoryRow>, 4> Rows;
};

/// Loads the price history of a goods for a supplier (purchase mode) or a
/// client (sales mode) from the latest 100 lines each of the partner and of
/// the others.
PriceHistory LoadPriceHistory(db::Connection &c, HistoryMode mode, int goodsId, int partnerId);

} // namespace zg::bills
