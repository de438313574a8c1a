// A wholesaler's business generated bill by bill through the engine, so that
// stock, cost prices, order and return quantities and balances are exactly
// what the engine keeps for bills typed in by hand.
#include "businessgenerator.h"
#include "seededrandom.h"

#include "bill.h"
#include "billengine.h"
#include "billkind.h"
#include "generatedmasterdata.h"
#include "generatednames.h"
#include "linecalc.h"
#include "db/connection.h"
#include "framework/billno.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <vector>

namespace zg::bills {

using db::Connection;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// The first day of the generated business; bills are spread over at most
/// a year from it.
const QDate kFirstDay(2025, 1, 1);
/// Bills per day when there are few of them.
constexpr int kBillsPerDay = 50;

using Random = bills::SeededRandom;

// The stores, by index: StoreId = index + 1.
enum Store { Central = 0, Shop = 1, Branch = 2, StoreCount = 3 };

using namespace generated;

struct Goods
{
    int id = 0;
    int supplier = 0;     ///< index into the suppliers
    double unitRate = 0;  ///< for the line arithmetic: 0 without a pack unit
    double lot = 1;       ///< a pack, or one piece
    double buyPrice = 0;
    double price[4] = {}; ///< SPrice1..4: retail and the three trade levels
    double par[StoreCount] = {}; ///< the stock each store keeps
};

/// A stored line a later bill may return.
struct StoredLine
{
    QString billNo;
    int itemNo = 0;
    int goods = 0; ///< index
    double qty = 0;
    double returned = 0;
    double price = 0;
    double cost = 0;
    int store = Central;
    int partnerId = 0;
    bool cash = false; ///< a cash sale
};

struct OrderLine
{
    int goods = 0;
    int itemNo = 0;
    double qty = 0;
    double price = 0;
};

struct Order
{
    QString billNo;
    int partner = 0; ///< index of the supplier (purchase orders) or client (sales orders)
    int due = 0;     ///< the bill count at which it is delivered
    QList<OrderLine> lines;
};

} // namespace

class BusinessGenerator::Trader
{
public:
    Trader(Connection &c, const GenerateOptions &o);

    void writeMasterData();
    void postNext();

    int posted = 0;
    QMap<QString, int> counts;
    qint64 salesLines = 0;
    const GenerateOptions options;

private:
    // ------------------------------------------------------------ bills
    void purchase();
    bool receiveDueOrder();
    bool deliverDueOrder();
    bool saleOnAccount();
    bool cashSale();
    bool transfer(Store to);
    bool purchaseOrder();
    bool salesOrder();
    bool purchaseReturn();
    bool salesReturn();

    // ------------------------------------------------------------ helpers
    QString save(Bill &b);
    BillRow &goodsLine(Bill &b, const Goods &g, double qty, double price);
    void buy(int supplier, const QList<QPair<int, double>> &lines, const Order *order);
    QString sell(int clientIndex, Store store, const QList<QPair<int, double>> &lines, const Order *order);
    /// A sales line at the goods' cost, and the line remembered for returns.
    BillRow &saleLine(Bill &b, QList<StoredLine> &stored, int goods, double qty, double price, Store store,
                      int partnerId, bool cash);
    /// Saves a sale: its goods leave the store and its lines may be returned.
    QString saveSale(Bill &b, QList<StoredLine> &stored, Store store);
    /// Up to `count` different goods of the store's assortment that pass
    /// `fits`, drawn at random and then searched from a drawn place.
    QList<int> pickGoods(Store store, int count, const std::function<bool(int)> &fits);
    double available(Store store, int g) const
    {
        return m_stock[store][g] - (store == Central ? m_reserved[g] : 0);
    }
    double purchasePrice(const Goods &g) const;
    double cost(int g);
    QDate today() const;
    int lines() const { return std::min(options.lines, options.goods); }
    void remember(std::deque<StoredLine> &list, const StoredLine &l);

    Connection &m_c;
    BillEngine m_engine;
    Random m_rnd{20250101};
    int m_days = 1;

    std::vector<Goods> m_goods;
    std::vector<QList<int>> m_goodsOfSupplier; ///< goods indexes per supplier
    QList<int> m_activeSuppliers;              ///< suppliers that have goods
    std::vector<int> m_supplierOffset;         ///< where the next restock of a supplier starts
    QList<int> m_assortment[StoreCount];       ///< goods each store sells
    std::vector<int> m_clientIds;
    std::vector<int> m_clientLevels;
    int m_walkIn = 0;

    std::vector<double> m_stock[StoreCount];
    std::vector<double> m_reserved; ///< central stock promised to open sales orders
    std::vector<double> m_onOrder;  ///< ordered from suppliers, not received yet
    std::vector<char> m_bought;     ///< bought at least once
    int m_unbought = 0;
    QHash<int, double> m_cost;      ///< cost prices read since they last changed
    int m_buyCursor = 0, m_orderCursor = 0;
    int m_transferCursor[StoreCount] = {};
    std::deque<StoredLine> m_buyLines, m_saleLines;
    QList<Order> m_purchaseOrders, m_salesOrders;
};

BusinessGenerator::Trader::Trader(Connection &c, const GenerateOptions &o)
    : options(o), m_c(c), m_engine(c, S("系统管理员"), false)
{
    // A bulk load writes no log line per bill; our clients have no credit
    // limit, so a question would be a fault of the plan.
    m_engine.setWriteLog(false);
    m_engine.setConfirm([](const QString &) { return false; });
    m_days = std::clamp((o.bills + kBillsPerDay - 1) / kBillsPerDay, 1, 365);

    Random prices(7);
    m_goods.resize(size_t(o.goods));
    m_goodsOfSupplier.resize(size_t(o.suppliers));
    m_supplierOffset.assign(size_t(o.suppliers), 0);
    for (int i = 0; i < o.goods; ++i) {
        const GeneratedGoods gg = generatedGoods(i);
        Goods &g = m_goods[size_t(i)];
        g.id = i + 1;
        g.supplier = generatedSupplierOf(i, o.suppliers);
        g.unitRate = gg.packQty > 1 ? gg.packQty : 0;
        g.lot = gg.packQty > 1 ? gg.packQty : 1;
        g.buyPrice = gg.buyPrice;
        std::copy(std::begin(gg.prices), std::end(gg.prices), std::begin(g.price));
        // The central store keeps some weeks of trade: about 1,500 yuan, 6
        // to 40 lots; the shop a pack or a few pieces, the branch two packs.
        g.par[Central] = std::clamp(std::round(1500 / (g.buyPrice * g.lot)), 6.0, 40.0) * g.lot;
        g.par[Shop] = gg.packQty > 1 && gg.packQty <= 24 ? gg.packQty : 6;
        g.par[Branch] = 2 * g.lot;
        m_goodsOfSupplier[size_t(g.supplier)] << i;
        m_assortment[Central] << i;
    }
    for (int s = 0; s < o.suppliers; ++s)
        if (!m_goodsOfSupplier[size_t(s)].isEmpty())
            m_activeSuppliers << s;
    // The shop sells a third of the goods, the branch a fifth; a small
    // assortment is sold everywhere.
    for (int i = 0; i < o.goods; ++i) {
        if (o.goods < 3 * lines() || i % 3 == 0)
            m_assortment[Shop] << i;
        if (o.goods < 5 * lines() || i % 5 == 1)
            m_assortment[Branch] << i;
    }
    for (auto &s : m_stock)
        s.assign(size_t(o.goods), 0);
    m_reserved.assign(size_t(o.goods), 0);
    m_onOrder.assign(size_t(o.goods), 0);
    m_bought.assign(size_t(o.goods), 0);
    m_unbought = o.goods;
}

// ---------------------------------------------------------------- master data

void BusinessGenerator::Trader::writeMasterData()
{
    const GeneratedClientIds ids = writeGeneratedMasterData(m_c, options);
    m_walkIn = ids.walkIn;
    for (int i = 0; i < options.clients; ++i) {
        m_clientIds.push_back(ids.first + i);
        m_clientLevels.push_back(generatedClient(i).priceLevel);
    }
}

// ---------------------------------------------------------------- the order of business

void BusinessGenerator::Trader::postNext()
{
    if (posted >= options.bills)
        throw std::logic_error("generate: every bill is posted");
    // Opening stock: every goods bought once before trading starts (at most
    // a quarter of the bills).
    if (m_unbought > 0 && posted < options.bills / 4) {
        purchase();
        return;
    }
    if (receiveDueOrder() || deliverDueOrder())
        return;
    const double r = m_rnd.uniform();
    bool done = false;
    if (r < 0.38)
        done = saleOnAccount();
    else if (r < 0.55)
        done = cashSale() || transfer(Shop);
    else if (r < 0.65)
        done = transfer(m_rnd.chance(0.7) ? Shop : Branch);
    else if (r < 0.68)
        done = purchaseOrder();
    else if (r < 0.72)
        done = salesOrder() || saleOnAccount();
    else if (r < 0.76)
        done = purchaseReturn();
    else if (r < 0.81)
        done = salesReturn();
    // Whatever cannot be done for want of stock or of a bill to return is a
    // day for the buyers.
    if (!done)
        purchase();
}

QDate BusinessGenerator::Trader::today() const
{
    return kFirstDay.addDays(qint64(posted) * m_days / std::max(1, options.bills));
}

// ---------------------------------------------------------------- purchases

double BusinessGenerator::Trader::purchasePrice(const Goods &g) const
{
    // Each supplier's prices move a little from month to month (−2 % to +4 %).
    const int month = int(kFirstDay.daysTo(today()) / 30);
    const int step = (g.supplier * 5 + month * 3) % 7 - 2;
    return centsOf(g.buyPrice * (1 + step / 100.0)).toDouble();
}

void BusinessGenerator::Trader::purchase()
{
    // The next supplier, in turn, with goods below 60 % of what the central
    // store keeps: filled up to that level in whole lots.
    const int n = int(m_activeSuppliers.size());
    for (int tries = 0; tries < n; ++tries) {
        const int s = m_activeSuppliers[m_buyCursor];
        m_buyCursor = (m_buyCursor + 1) % n;
        const QList<int> &own = m_goodsOfSupplier[size_t(s)];
        QList<QPair<int, double>> wanted;
        int &offset = m_supplierOffset[size_t(s)];
        for (int k = 0; k < own.size() && wanted.size() < lines(); ++k) {
            const int g = own[(offset + k) % own.size()];
            const Goods &gd = m_goods[size_t(g)];
            const double have = m_stock[Central][g] + m_onOrder[g];
            if (have < gd.par[Central] * 0.6)
                wanted << qMakePair(g, std::ceil((gd.par[Central] - have) / gd.lot - 1e-9) * gd.lot);
        }
        if (wanted.isEmpty())
            continue;
        offset = (offset + int(wanted.size())) % int(own.size());
        buy(s, wanted, nullptr);
        return;
    }
    // Nothing is short anywhere: a small order of the next supplier's goods.
    const int s = m_activeSuppliers[m_buyCursor];
    m_buyCursor = (m_buyCursor + 1) % n;
    QList<QPair<int, double>> wanted;
    const QList<int> &own = m_goodsOfSupplier[size_t(s)];
    for (int k = 0; k < own.size() && wanted.size() < lines(); ++k)
        wanted << qMakePair(own[k], m_goods[size_t(own[k])].lot);
    buy(s, wanted, nullptr);
}

void BusinessGenerator::Trader::buy(int supplier, const QList<QPair<int, double>> &wanted, const Order *order)
{
    Bill b(billKind(S("Buy")));
    b.head.setValue(S("SupplierId"), supplier + 1);
    b.head.setValue(S("StoreId"), Central + 1);
    b.head.setValue(S("ExeManId"), Buyers[supplier % int(std::size(Buyers))]);
    if (m_unbought > 0)
        b.head.setValue(S("Memo"), S("期初备货"));
    QList<StoredLine> stored;
    for (int i = 0; i < wanted.size(); ++i) {
        const Goods &g = m_goods[size_t(wanted[i].first)];
        const double qty = wanted[i].second;
        const double price = order ? order->lines[i].price : purchasePrice(g);
        BillRow &r = goodsLine(b, g, qty, price);
        const double retail = centsOf(qty * g.price[0]).toDouble();
        r.setValue(S("SPrice1"), g.price[0]);
        r.setValue(S("SAmount"), retail);
        r.setValue(S("PAmount"), centsOf(retail - r.number(S("Amount"))).toDouble());
        if (order) {
            r.setValue(S("OrderBillNo"), order->billNo);
            r.setValue(S("OrderItemNo"), order->lines[i].itemNo);
        }
        StoredLine l;
        l.itemNo = r.integer(S("ItemNo"));
        l.goods = wanted[i].first;
        l.qty = qty;
        l.price = price;
        l.partnerId = supplier + 1;
        stored << l;
    }
    const QString no = save(b);
    for (StoredLine &l : stored) {
        l.billNo = no;
        m_stock[Central][l.goods] += l.qty;
        if (order)
            m_onOrder[l.goods] -= l.qty;
        if (!m_bought[l.goods]) {
            m_bought[l.goods] = 1;
            --m_unbought;
        }
        m_cost.remove(l.goods);
        remember(m_buyLines, l);
    }
}

bool BusinessGenerator::Trader::purchaseOrder()
{
    // The buyers order ahead what is getting low (below 80 %) and not on
    // order yet; the goods arrive after some days with a purchase.
    const int n = int(m_activeSuppliers.size());
    for (int tries = 0; tries < std::min(n, 20); ++tries) {
        const int s = m_activeSuppliers[m_orderCursor];
        m_orderCursor = (m_orderCursor + 1) % n;
        Order o;
        o.partner = s;
        Bill b(billKind(S("BOrder")));
        for (int g : m_goodsOfSupplier[size_t(s)]) {
            if (o.lines.size() >= lines())
                break;
            const Goods &gd = m_goods[size_t(g)];
            const double have = m_stock[Central][g] + m_onOrder[g];
            if (m_onOrder[g] > 0 || have >= gd.par[Central] * 0.8)
                continue;
            const double qty = std::ceil((gd.par[Central] - have) / gd.lot - 1e-9) * gd.lot;
            const double price = purchasePrice(gd);
            const BillRow &r = goodsLine(b, gd, qty, price);
            o.lines << OrderLine{g, r.integer(S("ItemNo")), qty, price};
        }
        if (o.lines.isEmpty())
            continue;
        b.head.setValue(S("SupplierId"), s + 1);
        b.head.setValue(S("DeliveryDate"), today().addDays(3).toString(Qt::ISODate));
        b.head.setValue(S("DPlace"), S("总仓"));
        b.head.setValue(S("DptId"), BuyingDpt);
        b.head.setValue(S("ExeManId"), Buyers[s % int(std::size(Buyers))]);
        o.billNo = save(b);
        o.due = posted + m_rnd.between(15, 60);
        for (const OrderLine &l : std::as_const(o.lines))
            m_onOrder[l.goods] += l.qty;
        m_purchaseOrders << o;
        return true;
    }
    return false;
}

bool BusinessGenerator::Trader::receiveDueOrder()
{
    for (int i = 0; i < m_purchaseOrders.size(); ++i) {
        if (m_purchaseOrders[i].due > posted)
            continue;
        const Order o = m_purchaseOrders.takeAt(i);
        QList<QPair<int, double>> wanted;
        for (const OrderLine &l : o.lines)
            wanted << qMakePair(l.goods, l.qty);
        buy(o.partner, wanted, &o);
        return true;
    }
    return false;
}

bool BusinessGenerator::Trader::purchaseReturn()
{
    // A lot of a recent purchase goes back to its supplier: against the
    // payable, or refunded by bank transfer.
    for (int tries = 0; tries < 5 && !m_buyLines.empty(); ++tries) {
        StoredLine &src = m_buyLines[size_t(m_rnd.between(0, int(m_buyLines.size()) - 1))];
        const Goods &g = m_goods[size_t(src.goods)];
        const double qty = g.lot;
        if (src.qty - src.returned < qty || available(Central, src.goods) < qty)
            continue;
        const bool refund = m_rnd.chance(0.25);
        Bill b(billKind(S("BReturn")));
        b.head.setValue(S("SupplierId"), src.partnerId);
        b.head.setValue(S("StoreId"), Central + 1);
        b.head.setValue(S("ExeManId"), Buyers[src.partnerId % int(std::size(Buyers))]);
        b.head.setValue(S("IsRCash"), refund ? 1 : 0);
        if (refund) {
            b.head.setValue(S("PayTypeId"), PayTransfer);
            b.head.setValue(S("BankId"), Bank);
            b.head.setValue(S("Memo"), S("临期商品退货，供应商转账退款"));
        } else {
            b.head.setValue(S("Memo"), S("破损退货，冲抵货款"));
        }
        BillRow &r = goodsLine(b, g, qty, src.price);
        const double retail = centsOf(qty * g.price[0]).toDouble();
        r.setValue(S("SPrice1"), g.price[0]);
        r.setValue(S("SAmount"), retail);
        r.setValue(S("PAmount"), centsOf(retail - r.number(S("Amount"))).toDouble());
        r.setValue(S("BuyBillNo"), src.billNo);
        r.setValue(S("BuyItemNo"), src.itemNo);
        save(b);
        src.returned += qty;
        m_stock[Central][src.goods] -= qty;
        m_cost.remove(src.goods);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- sales

QList<int> BusinessGenerator::Trader::pickGoods(Store store, int count, const std::function<bool(int)> &fits)
{
    const QList<int> &pool = m_assortment[store];
    QList<int> out;
    if (pool.isEmpty())
        return out;
    auto take = [&](int g) {
        if (!out.contains(g) && fits(g))
            out << g;
    };
    for (int n = 0; n < count * 4 && out.size() < count; ++n)
        take(pool[m_rnd.between(0, int(pool.size()) - 1)]);
    const int start = m_rnd.between(0, int(pool.size()) - 1);
    for (int k = 0; k < pool.size() && out.size() < count; ++k)
        take(pool[(start + k) % pool.size()]);
    return out;
}

QString BusinessGenerator::Trader::sell(int clientIndex, Store store, const QList<QPair<int, double>> &sold,
                                        const Order *order)
{
    Bill b(billKind(S("Sale1")));
    const int clientId = m_clientIds[size_t(clientIndex)];
    b.head.setValue(S("ClientId"), clientId);
    b.head.setValue(S("StoreId"), store + 1);
    b.head.setValue(S("ExeManId"), Salesmen[clientIndex % int(std::size(Salesmen))]);
    b.head.setValue(S("TermDays"), 30);
    if (order)
        b.head.setValue(S("Memo"), S("按订单送货"));
    QList<StoredLine> stored;
    for (int i = 0; i < sold.size(); ++i) {
        const Goods &g = m_goods[size_t(sold[i].first)];
        const double price = order ? order->lines[i].price : g.price[m_clientLevels[size_t(clientIndex)] - 1];
        BillRow &r = saleLine(b, stored, sold[i].first, sold[i].second, price, store, clientId, false);
        if (order) {
            r.setValue(S("OrderBillNo"), order->billNo);
            r.setValue(S("OrderItemNo"), order->lines[i].itemNo);
        }
    }
    return saveSale(b, stored, store);
}

BillRow &BusinessGenerator::Trader::saleLine(Bill &b, QList<StoredLine> &stored, int goods, double qty, double price,
                                             Store store, int partnerId, bool cash)
{
    const double c = cost(goods);
    BillRow &r = goodsLine(b, m_goods[size_t(goods)], qty, price);
    r.setValue(S("CPrice"), c);
    StoredLine l;
    l.itemNo = r.integer(S("ItemNo"));
    l.goods = goods;
    l.qty = qty;
    l.price = price;
    l.cost = c;
    l.store = store;
    l.partnerId = partnerId;
    l.cash = cash;
    stored << l;
    return r;
}

QString BusinessGenerator::Trader::saveSale(Bill &b, QList<StoredLine> &stored, Store store)
{
    const QString no = save(b);
    for (StoredLine &l : stored) {
        l.billNo = no;
        m_stock[store][l.goods] -= l.qty;
        remember(m_saleLines, l);
    }
    return no;
}

bool BusinessGenerator::Trader::saleOnAccount()
{
    // A trade client buys a few lots of each of its goods, mostly from the
    // central store, now and then from the branch.
    const int client = m_rnd.between(0, int(m_clientIds.size()) - 1);
    const int level = m_clientLevels[size_t(client)];
    QList<Store> stores{Central};
    if (m_rnd.chance(0.2))
        stores.prepend(Branch);
    for (Store store : std::as_const(stores)) {
        const QList<int> goods =
            pickGoods(store, lines(), [&](int g) { return available(store, g) >= m_goods[size_t(g)].lot; });
        if (goods.size() < lines())
            continue;
        QList<QPair<int, double>> sold;
        for (int g : goods) {
            const Goods &gd = m_goods[size_t(g)];
            const double lots = std::min<double>(m_rnd.between(1, level >= 4 ? 4 : 2),
                                                 std::floor(available(store, g) / gd.lot + 1e-9));
            sold << qMakePair(g, lots * gd.lot);
        }
        sell(client, store, sold, nullptr);
        return true;
    }
    return false;
}

bool BusinessGenerator::Trader::cashSale()
{
    // A walk-in customer at the shop's till: a piece or a few of each,
    // paid in cash, by WeChat or by Alipay.
    const QList<int> goods = pickGoods(Shop, lines(), [&](int g) { return m_stock[Shop][g] >= 1; });
    if (goods.size() < lines())
        return false;
    Bill b(billKind(S("Sale2")));
    const int way = m_rnd.between(0, 9);
    const int pay = way < 5 ? PayCash : way < 8 ? PayWeChat : PayAlipay;
    b.head.setValue(S("ClientId"), m_walkIn);
    b.head.setValue(S("StoreId"), Shop + 1);
    b.head.setValue(S("PayTypeId"), pay);
    b.head.setValue(S("BankId"), pay == PayCash ? CashBank : Bank);
    b.head.setValue(S("ExeManId"), ShopStaff[posted % int(std::size(ShopStaff))]);
    QList<StoredLine> stored;
    for (int g : goods) {
        const Goods &gd = m_goods[size_t(g)];
        const double qty = std::min<double>(m_rnd.between(1, 3), std::floor(m_stock[Shop][g] + 1e-9));
        saleLine(b, stored, g, qty, gd.price[0], Shop, m_walkIn, true);
    }
    saveSale(b, stored, Shop);
    return true;
}

bool BusinessGenerator::Trader::salesOrder()
{
    // A trade client orders lots for delivery in some days; the central
    // store keeps them aside from now on.
    const int client = m_rnd.between(0, int(m_clientIds.size()) - 1);
    const QList<int> goods =
        pickGoods(Central, lines(), [&](int g) { return available(Central, g) >= 2 * m_goods[size_t(g)].lot; });
    if (goods.size() < lines())
        return false;
    Bill b(billKind(S("SOrder")));
    Order o;
    o.partner = client;
    for (int g : goods) {
        const Goods &gd = m_goods[size_t(g)];
        const double lots = std::min<double>(m_rnd.between(1, 3), std::floor(available(Central, g) / gd.lot / 2 + 1e-9));
        const double price = gd.price[m_clientLevels[size_t(client)] - 1];
        const BillRow &r = goodsLine(b, gd, lots * gd.lot, price);
        o.lines << OrderLine{g, r.integer(S("ItemNo")), lots * gd.lot, price};
    }
    b.head.setValue(S("ClientId"), m_clientIds[size_t(client)]);
    b.head.setValue(S("DeliveryDate"), today().addDays(2).toString(Qt::ISODate));
    b.head.setValue(S("ExeManId"), Salesmen[client % int(std::size(Salesmen))]);
    o.billNo = save(b);
    o.due = posted + m_rnd.between(10, 40);
    for (const OrderLine &l : std::as_const(o.lines))
        m_reserved[l.goods] += l.qty;
    m_salesOrders << o;
    return true;
}

bool BusinessGenerator::Trader::deliverDueOrder()
{
    for (int i = 0; i < m_salesOrders.size(); ++i) {
        if (m_salesOrders[i].due > posted)
            continue;
        const Order o = m_salesOrders.takeAt(i);
        QList<QPair<int, double>> sold;
        for (const OrderLine &l : o.lines) {
            m_reserved[l.goods] -= l.qty;
            sold << qMakePair(l.goods, l.qty);
        }
        sell(o.partner, Central, sold, &o);
        return true;
    }
    return false;
}

bool BusinessGenerator::Trader::salesReturn()
{
    // A trade client sends a lot back against its balance; a walk-in
    // customer brings back a piece and gets the cash.
    for (int tries = 0; tries < 5 && !m_saleLines.empty(); ++tries) {
        StoredLine &src = m_saleLines[size_t(m_rnd.between(0, int(m_saleLines.size()) - 1))];
        const Goods &g = m_goods[size_t(src.goods)];
        const double qty = src.cash ? 1 : g.lot;
        if (src.qty - src.returned < qty)
            continue;
        Bill b(billKind(S("SReturn")));
        b.head.setValue(S("ClientId"), src.partnerId);
        b.head.setValue(S("StoreId"), src.store + 1);
        b.head.setValue(S("IsRCash"), src.cash ? 1 : 0);
        if (src.cash) {
            b.head.setValue(S("PayTypeId"), PayCash);
            b.head.setValue(S("BankId"), CashBank);
            b.head.setValue(S("ExeManId"), ShopStaff[0]);
            b.head.setValue(S("Memo"), S("顾客退货，退现金"));
        } else {
            b.head.setValue(S("Memo"), S("滞销退货，冲抵应收款"));
        }
        BillRow &r = goodsLine(b, g, qty, src.price);
        r.setValue(S("CPrice"), src.cost);
        r.setValue(S("SaleBillNo"), src.billNo);
        r.setValue(S("SaleItemNo"), src.itemNo);
        save(b);
        src.returned += qty;
        m_stock[src.store][src.goods] += qty;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- stock

bool BusinessGenerator::Trader::transfer(Store to)
{
    // The shop and the branch are filled up from the central store when a
    // goods of theirs is down to half of what they keep.
    const QList<int> &pool = m_assortment[to];
    if (pool.isEmpty())
        return false;
    Bill b(billKind(S("Move")));
    b.head.setValue(S("OutStoreId"), Central + 1);
    b.head.setValue(S("InStoreId"), to + 1);
    b.head.setValue(S("Memo"), to == Shop ? S("门市部补货") : S("分仓备货"));
    QList<QPair<int, double>> moved;
    int &cursor = m_transferCursor[to];
    int k = 0;
    for (; k < pool.size() && moved.size() < lines(); ++k) {
        const int g = pool[(cursor + k) % pool.size()];
        const Goods &gd = m_goods[size_t(g)];
        if (m_stock[to][g] > gd.par[to] / 2)
            continue;
        // At most half of what the central store can spare.
        const double qty = std::min(gd.par[to] - m_stock[to][g], std::floor(available(Central, g) / 2));
        if (qty < 1)
            continue;
        const double c = cost(g);
        BillRow &r = b.addLine();
        r.setValue(S("GoodsId"), gd.id);
        r.setValue(S("Quantity"), qty);
        if (gd.unitRate > 0) {
            const Packs p = splitPacks(Qty::fromDouble(qty), Rate::fromDouble(gd.unitRate));
            r.setValue(S("PackQty"), p.PackQty);
            r.setValue(S("OddmentQty"), p.OddmentQty);
        }
        const double amount = centsOf(c * qty).toDouble();
        const double retail = centsOf(gd.price[0] * qty).toDouble();
        r.setValue(S("CPrice"), c);
        r.setValue(S("Amount"), amount);
        r.setValue(S("MPrice"), c);
        r.setValue(S("MAmount"), amount);
        r.setValue(S("SPrice1"), gd.price[0]);
        r.setValue(S("SAmount"), retail);
        r.setValue(S("PAmount"), centsOf(retail - amount).toDouble());
        moved << qMakePair(g, qty);
    }
    cursor = (cursor + k) % int(pool.size());
    if (moved.isEmpty())
        return false;
    save(b);
    for (const auto &m : std::as_const(moved)) {
        m_stock[Central][m.first] -= m.second;
        m_stock[to][m.first] += m.second;
    }
    return true;
}

// ---------------------------------------------------------------- helpers

QString BusinessGenerator::Trader::save(Bill &b)
{
    const QString kind = b.kind().name;
    const QDate day = today();
    b.head.setValue(S("BillDate"), day.toString(Qt::ISODate));
    // The number the shop would have drawn that day: the counters move on
    // day by day, as the bills are saved in date order.
    const QString no = framework::NewBillNo(m_c, b.kind().billNoKind, day);
    if (no.isEmpty())
        throw std::runtime_error(QStringLiteral("generate: no bill number for %1").arg(kind).toStdString());
    b.head.setValue(S("BillNo"), no);
    const BillResult r = m_engine.SaveBill(b);
    if (!r.ok())
        throw std::runtime_error(QStringLiteral("generate: %1 %2 not saved: %3 %4")
                                     .arg(kind, no, r.message, r.error)
                                     .toStdString());
    ++counts[kind];
    ++posted;
    if (kind == S("Sale1") || kind == S("Sale2"))
        salesLines += b.goodsLines().size();
    return no;
}

BillRow &BusinessGenerator::Trader::goodsLine(Bill &b, const Goods &g, double qty, double price)
{
    return b.addTypedLine(g.id, Rate::fromDouble(g.unitRate), Qty::fromDouble(qty), Price::fromDouble(price));
}

double BusinessGenerator::Trader::cost(int g)
{
    auto it = m_cost.constFind(g);
    if (it == m_cost.constEnd())
        it = m_cost.insert(g, m_engine.posting().GetCostPrice(m_goods[size_t(g)].id).roundedTo(4).toDouble());
    return it.value();
}

void BusinessGenerator::Trader::remember(std::deque<StoredLine> &list, const StoredLine &l)
{
    // Returns come from the recent business.
    list.push_back(l);
    if (list.size() > 400)
        list.pop_front();
}

// ---------------------------------------------------------------- the class

BusinessGenerator::BusinessGenerator(Connection &c, const GenerateOptions &options)
{
    const QString bad = checkOptions(options);
    if (!bad.isEmpty())
        throw std::invalid_argument(bad.toStdString());
    m_trader = std::make_unique<Trader>(c, options);
}

BusinessGenerator::~BusinessGenerator() = default;

QString BusinessGenerator::checkOptions(const GenerateOptions &o)
{
    if (o.goods < 1 || o.clients < 1 || o.suppliers < 1 || o.lines < 1)
        return S("--goods, --clients, --suppliers and --lines must be at least 1");
    if (o.bills < 0)
        return S("--bills must not be negative");
    if (o.goods > 9999999 || o.clients > 9999999 || o.suppliers > 9999999)
        return S("at most 9999999 goods, clients or suppliers");
    if (o.lines > 1000)
        return S("at most 1000 lines per bill");
    return {};
}

void BusinessGenerator::writeMasterData()
{
    m_trader->writeMasterData();
}

void BusinessGenerator::postNext()
{
    m_trader->postNext();
}

int BusinessGenerator::posted() const
{
    return m_trader->posted;
}

int BusinessGenerator::total() const
{
    return m_trader->options.bills;
}

QMap<QString, int> BusinessGenerator::counts() const
{
    return m_trader->counts;
}

qint64 BusinessGenerator::salesLines() const
{
    return m_trader->salesLines;
}

} // namespace zg::bills
