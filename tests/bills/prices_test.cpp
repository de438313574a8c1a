// Price sources and suggested prices on both backends: the supplier's last
// purchase, the client's agreed and special prices, the client's last sale,
// price levels and cost × coefficient, per form family and price option;
// the line stock limit, the sales price warnings, the low-price refusal and
// the price history.
#include "bills/prices.h"
#include "common/testenv.h"
#include "framework/appcontext.h"

#include <QDate>
#include <initializer_list>

using namespace zg;
using namespace zg::test;
using namespace zg::bills;

namespace {

// ISO "yyyy-MM-dd". A string it cannot parse yields an invalid QDate.
QDate d(const char *iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

// One bill line for the bill helper. Its discount stays a null QVariant, and so NULL in the table,
// unless given.
struct Item
{
    int goodsId;
    double price;
    QVariant discount = QVariant();
};

class PricesTest : public BackendTest
{
protected:
    // Each test gets a freshly created account database named prices, filled by fixture().
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("prices"));
        fixture();
    }
    // The connection is released before the base teardown runs.
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }

    // The level prices and the lowest sale price are QVariants so that NULL can be stored. The
    // line comments of the fixture rely on NULL level prices.
    void goods(int id, const QString &code, const QString &name, double cprice, const QVariant &sprice1,
               const QVariant &sprice2, const QVariant &sprice3, const QVariant &sprice4, const QVariant &minPrice,
               int isStock, double unitRate)
    {
        c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, CPrice, SPrice1, SPrice2, SPrice3, SPrice4, "
                               "MinSalePrice, IsStock, UnitRate) VALUES (:Id, :Code, :Name, :CPrice, :S1, :S2, :S3, :S4, "
                               ":Min, :IsStock, :Rate)"),
                {{"Id", id}, {"Code", code}, {"Name", name}, {"CPrice", cprice}, {"S1", sprice1}, {"S2", sprice2},
                 {"S3", sprice3}, {"S4", sprice4}, {"Min", minPrice}, {"IsStock", isStock}, {"Rate", unitRate}});
    }
    // Only B_Client gets a PriceLevel column. Every partner's Name is its code followed by 名, for
    // example S1名.
    void partner(const char *table, const char *key, int id, const QString &code, const QVariant &level = QVariant())
    {
        const bool client = QLatin1String(table) == QLatin1String("B_Client");
        c->exec(QStringLiteral("INSERT INTO %1 (%2, Code, Name%3) VALUES (:Id, :Code, :Name%4)")
                    .arg(QLatin1String(table), QLatin1String(key), client ? QStringLiteral(", PriceLevel") : QString(),
                         client ? QStringLiteral(", :Level") : QString()),
                client ? QVariantMap{{"Id", id}, {"Code", code}, {"Name", code + "名"}, {"Level", level}}
                       : QVariantMap{{"Id", id}, {"Code", code}, {"Name", code + "名"}});
    }
    /// A bill head and its lines, written directly.
    void bill(const QString &head, const QString &partnerColumn, const QString &billNo, const QDate &date, int partnerId,
              std::initializer_list<Item> items)
    {
        // Heads are written with store 1 and amount 0. Each line has quantity 1, so only price and
        // discount vary.
        c->exec(QStringLiteral("INSERT INTO %1 (BillNo, BillDate, %2, StoreId, Amount) VALUES (:No, :Date, :P, 1, 0)")
                    .arg(head, partnerColumn),
                {{"No", billNo}, {"Date", date}, {"P", partnerId}});
        // ItemNo counts from 1 in the order the items are listed.
        int item = 0;
        for (const Item &it : items)
            c->exec(QStringLiteral("INSERT INTO %1Detail (BillNo, ItemNo, GoodsId, Quantity, Price, Discount) "
                                   "VALUES (:No, :Item, :G, 1, :Price, :Discount)")
                        .arg(head),
                    {{"No", billNo}, {"Item", ++item}, {"G", it.goodsId}, {"Price", it.price}, {"Discount", it.discount}});
    }
    // One head and one line (item 1) per price bill. The start, the end and the special price
    // (SPPrice) default to NULL.
    void clientPrice(const QString &billNo, const QDate &date, int clientId, int goodsId, double price,
                     const QVariant &start = QVariant(), const QVariant &end = QVariant(),
                     const QVariant &special = QVariant())
    {
        c->exec(QStringLiteral("INSERT INTO O_ClientPrice (BillNo, BillDate, ClientId) VALUES (:No, :Date, :C)"),
                {{"No", billNo}, {"Date", date}, {"C", clientId}});
        c->exec(QStringLiteral("INSERT INTO O_ClientPriceDetail (BillNo, ItemNo, GoodsId, Price, StartDate, EndDate, SPPrice) "
                               "VALUES (:No, 1, :G, :Price, :Start, :End, :Special)"),
                {{"No", billNo}, {"G", goodsId}, {"Price", price}, {"Start", start}, {"End", end}, {"Special", special}});
    }
    void stock(int goodsId, int storeId, double qty)
    {
        c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (:G, :S, :Q)"),
                {{"G", goodsId}, {"S", storeId}, {"Q", qty}});
    }

    // Goods 1 has cost 8.12345, level prices 12/11/10/9 and a unit rate of 12, so its pack price
    // is 12× its price. Goods 2 has cost 5, only SPrice1 7, and a lowest sale price of 6. Goods 3
    // is non-stock, with no cost and no prices.
    void fixture()
    {
        const QVariant none;
        goods(1, "A001", "苹果", 8.12345, 12, 11, 10, 9, none, 1, 12);
        goods(2, "B002", "香蕉", 5, 7, none, none, none, 6, 1, 0);
        goods(3, "C003", "安装服务", 0, none, none, none, none, none, 0, 0);
        for (int s : {1, 2, 3})
            partner("B_Supplier", "SupplierId", s, QStringLiteral("S%1").arg(s));
        // Client 11 is at level 3, 12 has no level, 13 is at level 7 (there is no fourth-plus
        // level column to match), and 14 is at level 2.
        partner("B_Client", "ClientId", 11, "K11", 3);
        partner("B_Client", "ClientId", 12, "K12");
        partner("B_Client", "ClientId", 13, "K13", 7);
        partner("B_Client", "ClientId", 14, "K14", 2);
        c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '主仓'), (2, '02', '门店')"));
        // Account 5 gets an options row with GetPrice 3 and a coefficient of 1.3. Account 99 is
        // left with no row, so tests can see the no-options path.
        c->exec(QStringLiteral("DELETE FROM S_AccountInfo WHERE AccountId IN (5, 99)"));
        c->exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, GetPrice, CPriceRate) VALUES (5, 1, 3, 1.3)"));

        // Purchases of goods 1: supplier 1 twice on its latest date (the
        // greater number wins), once earlier with a greater number.
        bill("I_Buy", "SupplierId", "B001", d("2024-03-01"), 1, {{1, 7.5}});
        // On supplier 1's latest date, 2024-03-05, B002 (7.7) and B003 (7.9) compete, and B003
        // wins on its greater number. B010 has an even greater number but an earlier date.
        bill("I_Buy", "SupplierId", "B002", d("2024-03-05"), 1, {{1, 7.7}});
        bill("I_Buy", "SupplierId", "B003", d("2024-03-05"), 1, {{2, 4.5}, {1, 7.9}});
        bill("I_Buy", "SupplierId", "B010", d("2024-02-01"), 1, {{1, 6}});
        // Supplier 2's latest purchase is B004 at 9 on 03-10. B005 and B007 come earlier.
        bill("I_Buy", "SupplierId", "B004", d("2024-03-10"), 2, {{1, 9}});
        bill("I_Buy", "SupplierId", "B005", d("2024-03-09"), 2, {{1, 8.8}});
        bill("I_Buy", "SupplierId", "B006", d("2024-03-08"), 3, {{1, 8.5}});
        bill("I_Buy", "SupplierId", "B007", d("2024-03-07"), 2, {{1, 8.6}});

        // Client price bills of client 11.
        clientPrice("CP01", d("2024-01-01"), 11, 1, 11.5, d("2024-01-01"), d("2024-01-31"), 8);
        // CP00 and CP02 share a date, so the greater number CP02 and its 6.8 is what counts.
        clientPrice("CP00", d("2023-12-01"), 11, 2, 6.5);
        clientPrice("CP02", d("2023-12-01"), 11, 2, 6.8);
        clientPrice("CP03", d("2023-11-01"), 11, 3, 30, none, d("2099-12-31"), 25); // special without a start

        // Sales of both kinds; a line with price 0 never counts as a last price.
        bill("O_Sale1", "ClientId", "S001", d("2024-04-01"), 12, {{1, 13, 90}});
        // For client 12 and goods 1, S003 on 04-05 has price 0 and is passed over, leaving cash
        // sale S002 on 04-03 at 12.5 as the last sale. S001 is older.
        bill("O_Sale2", "ClientId", "S002", d("2024-04-03"), 12, {{1, 12.5}});
        bill("O_Sale1", "ClientId", "S003", d("2024-04-05"), 12, {{1, 0}});
        // Client 14 buys goods 2 at 7.2 with a discount of 95.
        bill("O_Sale1", "ClientId", "S004", d("2024-04-02"), 14, {{2, 7.2, 95}});
        // Client 11's only sale of goods 1. The sales history shows it as another client's price.
        bill("O_Sale2", "ClientId", "S005", d("2024-03-01"), 11, {{1, 11}});

        // Goods 1 has 10 in store 1 and 5 in store 2, 15 in all. Goods 2 has 2.5 in store 1 only.
        stock(1, 1, 10);
        stock(1, 2, 5);
        stock(2, 1, 2.5);
    }

    // Created in SetUp and released in TearDown.
    std::unique_ptr<db::Connection> c;
};

TEST_P(PricesTest, LastBuyPriceTakesLatestDateThenGreatestNumber)
{
    EXPECT_DOUBLE_EQ(GetLastBuyPrice(*c, 1, 1).toDouble(), 7.9);
    // Supplier 2's latest is B004 on 03-10, at 9.
    EXPECT_DOUBLE_EQ(GetLastBuyPrice(*c, 2, 1).toDouble(), 9);
    EXPECT_DOUBLE_EQ(GetLastBuyPrice(*c, 1, 2).toDouble(), 4.5);
    // Supplier 3 never bought goods 2, and an unknown supplier has no purchases, so both give 0.
    EXPECT_DOUBLE_EQ(GetLastBuyPrice(*c, 3, 2).toDouble(), 0);
    EXPECT_DOUBLE_EQ(GetLastBuyPrice(*c, 1, 999).toDouble(), 0);
}

TEST_P(PricesTest, ClientPriceAndSpecialPricePeriod)
{
    struct
    {
        int client, goods;
        const char *today;
        double want;
    } cases[] = {
        {11, 1, "2024-01-01", 8},   // first day of the special period
        {11, 1, "2024-01-31", 8},   // last day
        {11, 1, "2024-02-01", 11.5}, // after it
        {11, 1, "2023-12-31", 11.5}, // before it
        {11, 2, "2024-01-15", 6.8},  // same date: greater bill number wins
        {11, 3, "2024-01-15", 30},   // special price without a start date is not used
        {12, 1, "2024-01-15", 0},    // no client price bill
    };
    // The special price applies on both end days of its period. Outside the period, the agreed
    // price applies.
    for (const auto &k : cases)
        EXPECT_DOUBLE_EQ(GetClientPrice(*c, k.client, k.goods, d(k.today)).toDouble(), k.want) << k.client << "/" << k.goods
                                                                                    << " on " << k.today;
}

TEST_P(PricesTest, LastSalePriceCoversBothSalesKinds)
{
    // Client 12 bought goods 1 both on account (O_Sale1) and for cash (O_Sale2). The cash sale is
    // the one returned, because the later on-account sale has price 0.
    const LastSalePrice cash = GetLastSalePrice(*c, 12, 1); // cash sale S002; S003 has price 0
    EXPECT_TRUE(cash.Found);
    EXPECT_DOUBLE_EQ(cash.Price.toDouble(), 12.5);
    // A NULL discount on the line reads as 100.
    EXPECT_DOUBLE_EQ(cash.Discount.toDouble(), 100); // no discount on the line
    const LastSalePrice onAccount = GetLastSalePrice(*c, 14, 2);
    EXPECT_DOUBLE_EQ(onAccount.Price.toDouble(), 7.2);
    EXPECT_DOUBLE_EQ(onAccount.Discount.toDouble(), 95);
    // Client 13 never bought goods 1. Not found still yields price 0 and discount 100.
    const LastSalePrice none = GetLastSalePrice(*c, 13, 1);
    EXPECT_FALSE(none.Found);
    EXPECT_DOUBLE_EQ(none.Price.toDouble(), 0);
    EXPECT_DOUBLE_EQ(none.Discount.toDouble(), 100);
}

TEST_P(PricesTest, LevelAndDefaultPrices)
{
    // The level picks the price column: level 3 gives SPrice3 10 and level 2 gives SPrice2 11. No
    // level, unknown level 7 and an unknown client all fall back to SPrice1 12. Goods 2's NULL
    // SPrice2 gives 0.
    EXPECT_DOUBLE_EQ(GetLevelPrice(*c, 11, 1).toDouble(), 10); // level 3
    EXPECT_DOUBLE_EQ(GetLevelPrice(*c, 14, 1).toDouble(), 11); // level 2
    EXPECT_DOUBLE_EQ(GetLevelPrice(*c, 12, 1).toDouble(), 12); // no level
    EXPECT_DOUBLE_EQ(GetLevelPrice(*c, 13, 1).toDouble(), 12); // unknown level 7
    EXPECT_DOUBLE_EQ(GetLevelPrice(*c, 999, 1).toDouble(), 12); // unknown client
    EXPECT_DOUBLE_EQ(GetLevelPrice(*c, 14, 2).toDouble(), 0);  // level price not set
    // With account 5's coefficient 1.3, 8.12345 × 1.3 = 10.560485, rounded to 10.56, and 5 × 1.3 =
    // 6.5. Account 99 has no row, so the cost itself is rounded to cents, halves away from zero:
    // ±8.125 → ±8.13.
    EXPECT_DOUBLE_EQ(GetDefaultSalePrice(*c, 5, Price::fromDouble(8.12345)).toDouble(), 10.56); // × 1.3 = 10.560485
    EXPECT_DOUBLE_EQ(GetDefaultSalePrice(*c, 5, Price::fromDouble(5)).toDouble(), 6.5);
    EXPECT_DOUBLE_EQ(GetDefaultSalePrice(*c, 99, Price::fromDouble(8.125)).toDouble(), 8.13); // no options row: rounded cost
    EXPECT_DOUBLE_EQ(GetDefaultSalePrice(*c, 99, Price::fromDouble(-8.125)).toDouble(), -8.13);
}

// Each case sets the price options of the context and a request, then checks the suggestion.
// Purchase forms use the last purchase or cost. Sales forms follow GetPrice, stock forms use cost
// to 4 places, and a price bill gets none.
TEST_P(PricesTest, SuggestedPriceByFamilyAndOption)
{
    struct
    {
        const char *name;
        const char *module;
        int getPrice;
        bool buyDispCPrice;
        int accSet;
        int goods;
        int supplier;
        int client;
        const char *today;
        std::optional<double> price; ///< nullopt: no suggestion at all
        std::optional<double> discount;
    } cases[] = {
        {"purchase: last purchase price", "frmBuy", 3, true, 5, 1, 1, 0, "2024-05-01", 7.9, {}},
        {"purchase order: no purchase, cost to 6 places", "frmBOrder", 3, true, 5, 1, 99, 0, "2024-05-01", 8.12345, {}},
        {"purchase return without the option: 0", "frmBReturn", 3, false, 5, 1, 1, 0, "2024-05-01", 0.0, {}},
        {"sales, option 1: client price wins, discount 0", "frmSale1", 1, false, 5, 1, 0, 11, "2024-01-20", 8.0, 0.0},
        {"sales, option 1: last sale with its discount", "frmSale2", 1, false, 5, 2, 0, 14, "2024-05-01", 7.2, 95.0},
        {"sales, option 1: last sale without discount", "frmSOrder", 1, false, 5, 1, 0, 12, "2024-05-01", 12.5, 100.0},
        {"sales, option 1: no sale, retail price, discount 100", "frmSReturn", 1, false, 5, 1, 0, 13, "2024-05-01", 12.0, 100.0},
        {"sales, option 2: level 3", "frmSale1", 2, false, 5, 1, 0, 14, "2024-05-01", 11.0, {}},
        {"sales, option 2: client price before level", "frmSale1", 2, false, 5, 1, 0, 11, "2024-02-01", 11.5, {}},
        {"sales, option 2: empty level price falls back to retail", "frmSale1", 2, false, 5, 2, 0, 14, "2024-05-01", 7.0, {}},
        {"sales, option 3: cost x coefficient", "frmSale1", 3, false, 5, 2, 0, 12, "2024-05-01", 6.5, {}},
        {"sales, other option acts as 3", "frmSale1", 0, false, 5, 1, 0, 12, "2024-05-01", 10.56, {}},
        {"sales, option 3: no cost and no retail price", "frmSale1", 3, false, 5, 3, 0, 12, "2024-05-01", 0.0, {}},
        {"stock: cost to 4 places", "frmMove", 1, true, 5, 1, 0, 0, "2024-05-01", 8.1235, {}},
        {"stock check: cost to 4 places", "frmCheck", 1, true, 5, 2, 0, 0, "2024-05-01", 5.0, {}},
        {"price bill: no suggestion", "frmClientPrice", 1, true, 5, 1, 1, 11, "2024-05-01", {}, {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh context per case, so no option carries over from one case to the next.
        AppContext ctx;
        ctx.GetPrice = k.getPrice;
        ctx.BuyDispCPrice = k.buyDispCPrice;
        ctx.AccSetID = k.accSet;
        PriceRequest r;
        r.ModuleCode = QString::fromLatin1(k.module);
        r.GoodsId = k.goods;
        r.SupplierId = k.supplier;
        r.ClientId = k.client;
        r.Today = d(k.today);
        const std::optional<PriceSuggestion> s = SuggestPrice(*c, ctx, r);
        // Both must agree on whether there is a suggestion; a case expecting none stops here.
        ASSERT_EQ(s.has_value(), k.price.has_value());
        if (!s)
            continue;
        // Compared as Price values, so the digits must match exactly, not just come close as a
        // double.
        EXPECT_EQ(s->Price, Price::fromDouble(*k.price));
        ASSERT_EQ(s->Discount.has_value(), k.discount.has_value());
        if (k.discount) {
            EXPECT_DOUBLE_EQ((*s->Discount).toDouble(), *k.discount);
        }
    }
}

TEST_P(PricesTest, LineStockLimit)
{
    const auto sales = StockLimitKind::Sales;
    // Goods 1 in store 1 has 10. Asking for exactly 10 passes; 11 is refused with the sales
    // message and a restore value of 0.
    EXPECT_FALSE(CheckLineStockLimit(*c, false, 1, 1, Qty::fromDouble(10), std::nullopt, sales)); // exactly the stock
    auto r = CheckLineStockLimit(*c, false, 1, 1, Qty::fromDouble(11), std::nullopt, sales);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Message, QStringLiteral("输入的数量可能使库存数量变为负数！\r\n输入数量不能大于10\r\n\r\n"
                                         "如果允许负库存，请在帐套参数中设置。"));
    EXPECT_DOUBLE_EQ(r->RestoreValue.toDouble(), 0);

    // A stored line already took its quantity out of the stock.
    EXPECT_FALSE(CheckLineStockLimit(*c, false, 1, 1, Qty::fromDouble(14), Qty::fromDouble(4.0), sales));
    r = CheckLineStockLimit(*c, false, 1, 1, Qty::fromDouble(15), Qty::fromDouble(4.0), StockLimitKind::Stock);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Message, QStringLiteral("输入的数量可能使库存数量为负数！\r\n输入数量不能大于14"));
    EXPECT_DOUBLE_EQ(r->RestoreValue.toDouble(), 4);

    // Store 0 counts every store; a store without a stock row has nothing.
    EXPECT_FALSE(CheckLineStockLimit(*c, false, 1, 0, Qty::fromDouble(15), std::nullopt, sales));
    // Goods 2 has no row in store 2, so 0 is available and even 1 is refused.
    r = CheckLineStockLimit(*c, false, 2, 2, Qty::fromDouble(1), std::nullopt, sales);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->Available.toDouble(), 0);
    r = CheckLineStockLimit(*c, false, 2, 1, Qty::fromDouble(3), std::nullopt, StockLimitKind::Stock);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Message.endsWith(QStringLiteral("不能大于2.5")));

    // No check with negative stock allowed, quantity 0, non-stock goods; a
    // negative (returned) quantity never exceeds the stock.
    EXPECT_FALSE(CheckLineStockLimit(*c, true, 1, 1, Qty::fromDouble(100), std::nullopt, sales));
    EXPECT_FALSE(CheckLineStockLimit(*c, false, 2, 2, Qty::fromDouble(0), std::nullopt, sales));
    EXPECT_FALSE(CheckLineStockLimit(*c, false, 3, 1, Qty::fromDouble(100), std::nullopt, sales));
    EXPECT_FALSE(CheckLineStockLimit(*c, false, 2, 2, Qty::whole(-5), std::nullopt, sales));
}

TEST_P(PricesTest, SalesPriceWarnings)
{
    const QString belowMin = QStringLiteral("请注意：销售单价小于最低销售价！ ");
    const QString belowCost = QStringLiteral("请注意：销售单价小于成本价！ ");
    // Goods 2 has a lowest price of 6 and a cost of 5. Both 5.5 and 4 get the lowest-price
    // message, and 6 itself is not below.
    EXPECT_EQ(SalesPriceWarning(*c, 2, Price::fromDouble(5.5)), belowMin);
    EXPECT_EQ(SalesPriceWarning(*c, 2, Price::fromDouble(4)), belowMin); // below cost too: the lowest price is named
    EXPECT_EQ(SalesPriceWarning(*c, 2, Price::fromDouble(6)), QString());
    // Goods 1 has no lowest price, so only its cost 8.12345 applies. A price of 0 draws no
    // warning.
    EXPECT_EQ(SalesPriceWarning(*c, 1, Price::fromDouble(8)), belowCost); // no lowest price: cost 8.12345
    EXPECT_EQ(SalesPriceWarning(*c, 1, Price::fromDouble(8.2)), QString());
    EXPECT_EQ(SalesPriceWarning(*c, 1, Price::fromDouble(0)), QString());
}

TEST_P(PricesTest, CheckLowPriceRefusesTheFirstOffendingLine)
{
    // The scan stops at goods 2 at 5.9, below its lowest price of 6. The later goods 1 at 7, below
    // cost, is never named.
    EXPECT_EQ(CheckLowPrice(*c, {{1, "苹果", Price::fromDouble(9)}, {2, "香蕉", Price::fromDouble(5.9)}, {1, "苹果", Price::fromDouble(7)}}),
              QStringLiteral("货品“香蕉“的销售价低于最低销售价！,您没有低价销售权，不能销售。"));
    // Price 0 is passed over, so the refusal comes from the second line, at 8 below the cost
    // 8.12345.
    EXPECT_EQ(CheckLowPrice(*c, {{1, "苹果", Price::fromDouble(0)}, {1, "苹果", Price::fromDouble(8)}}),
              QStringLiteral("货品“苹果“的销售价低于成本价！,您没有低价销售权，不能销售。"));
    // Every line here is at or above its limits. Goods 3 has neither cost nor lowest price, and
    // the 0 line is skipped, so there is no refusal.
    EXPECT_FALSE(CheckLowPrice(*c, {{1, "苹果", Price::fromDouble(8.2)}, {2, "香蕉", Price::fromDouble(6)}, {3, "安装服务", Price::fromDouble(1)}, {2, "香蕉", Price::fromDouble(0)}}));
    EXPECT_FALSE(CheckLowPrice(*c, {}));
}

TEST_P(PricesTest, PurchaseHistoryShowsOtherSuppliersNeverTwiceInARow)
{
    // For goods 1 and supplier 1. The four SalePrices are goods 1's SPrice1 to SPrice4.
    const PriceHistory h = LoadPriceHistory(*c, HistoryMode::Purchase, 1, 1);
    EXPECT_EQ(h.Title, QStringLiteral("最近进货价"));
    EXPECT_EQ(h.Headers, (QStringList{"供应商名称", "进货日期", "进货单价", "件单价"}));
    EXPECT_EQ(h.GoodsText, QStringLiteral("A001  苹果"));
    EXPECT_EQ(h.SalePrices, (std::array<Price, 4>{Price::whole(12), Price::whole(11), Price::whole(10), Price::whole(9)}));

    // Rows is a fixed set of four optional entries. Row 0 is the partner's own latest bill, and
    // rows 1 to 3 come from other partners.
    ASSERT_TRUE(h.Rows[0]);
    EXPECT_EQ(h.Rows[0]->BillNo, QStringLiteral("B003"));
    EXPECT_EQ(h.Rows[0]->PartnerName, QStringLiteral("S1名"));
    EXPECT_EQ(h.Rows[0]->BillDate, d("2024-03-05"));
    EXPECT_DOUBLE_EQ(h.Rows[0]->Price.toDouble(), 7.9);
    // Pack price = 7.9 × unit rate 12 = 94.8.
    EXPECT_DOUBLE_EQ(h.Rows[0]->PackPrice.toDouble(), 94.8);

    // Others in order: B004 (S2), B005 (S2, skipped), B006 (S3), B007 (S2).
    QStringList shown;
    // Newest first. B005 is dropped because its supplier, S2, matches the row just before it. B007
    // (S2) is allowed because S3 comes between.
    for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(h.Rows[i]) << i;
        shown << h.Rows[i]->BillNo + "/" + h.Rows[i]->PartnerCode;
    }
    EXPECT_EQ(shown, (QStringList{"B004/S2", "B006/S3", "B007/S2"}));
}

TEST_P(PricesTest, SalesHistoryLeavesRowsEmptyWhenPartnersRunOut)
{
    // For goods 1 and client 12.
    const PriceHistory h = LoadPriceHistory(*c, HistoryMode::Sales, 1, 12);
    EXPECT_EQ(h.Title, QStringLiteral("最近销售价"));
    EXPECT_EQ(h.Headers, (QStringList{"客户名称", "销售日期", "销售单价", "件单价"}));
    ASSERT_TRUE(h.Rows[0]);
    // Unlike GetLastSalePrice, the history does not skip the 0-priced S003.
    EXPECT_EQ(h.Rows[0]->BillNo, QStringLiteral("S003")); // the history shows every price, 0 too
    ASSERT_TRUE(h.Rows[1]);
    EXPECT_EQ(h.Rows[1]->BillNo, QStringLiteral("S005"));
    EXPECT_EQ(h.Rows[1]->PartnerCode, QStringLiteral("K11"));
    // 11 × unit rate 12 = 132.
    EXPECT_DOUBLE_EQ(h.Rows[1]->PackPrice.toDouble(), 132);
    // Only client 11 sold goods 1 besides client 12, so rows 2 and 3 stay empty.
    EXPECT_FALSE(h.Rows[2]);
    EXPECT_FALSE(h.Rows[3]);

    // A client who never bought the goods: first row empty, others listed.
    const PriceHistory none = LoadPriceHistory(*c, HistoryMode::Sales, 2, 12);
    EXPECT_FALSE(none.Rows[0]);
    ASSERT_TRUE(none.Rows[1]);
    EXPECT_EQ(none.Rows[1]->PartnerCode, QStringLiteral("K14"));
}

// Instantiates the parameterized suite; TEST_P tests run only through an instantiation.
ZG_BOTH_BACKENDS(PricesTest);

} // namespace
