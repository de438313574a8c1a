// Three months of trading for the demo shop, saved bill by bill through the
// bill engine so that stock, cost prices, order and return quantities and
// balances are exactly what the engine keeps for bills typed in by hand.
#include "demobusiness.h"
#include "bills/seededrandom.h"

#include "bills/bill.h"
#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/linecalc.h"
#include "bills/prices.h"
#include "bills/stockcheck.h"
#include "db/connection.h"
#include "finance/settlement.h"
#include "framework/billno.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zg::maintenance {

using bills::Bill;
using bills::BillRow;
using db::Connection;

namespace {

// Every column name, bill kind and Chinese literal in this file passes through here, so the UTF-8
// source text reaches the database and the bill engine with its characters intact.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// Days of trading, the working date included.
constexpr int kDays = 91;

using Random = bills::SeededRandom;

// A cached row of B_Goods, filled by load() only for goods with IsStock = 1. Trades are counted in
// lots: a goods with a pack of 24 pieces is bought, ordered and sold 24 at a time; one without a
// pack is traded one piece at a time.
struct Goods
{
    int id = 0;
    QString name;
    QString type;         ///< goods type code, two levels of three digits
    double unitRate = 1;  ///< basic units per pack (1 without a pack unit)
    bool hasPack = false; ///< the goods has a pack unit
    double buyPrice = 0;  ///< the usual purchase price (the cost of the master data)
    double retail = 0;    ///< SPrice1
    int supplierId = 0;   ///< the usual supplier; 0 for goods assembled in the shop
    bool assembled = false;
    /// The quantity traded as one: a pack, or one piece.
    double lot() const { return hasPack ? unitRate : 1; }
};

// A trade client as load() reads it. Credit is the limit that sale1 and placeSalesOrder measure
// against the receivable kept in m_receive. The salesman is handed out in turn when the clients
// are loaded.
struct Client
{
    int id = 0;
    QString type; ///< client type code
    double credit = 0;
    int salesman = 0;
};

/// A stored line that a later bill may take up: an order line to deliver, a
/// purchase or sales line to return.
struct Line
{
    QString billNo;
    int itemNo = 0;
    int goodsId = 0;
    double qty = 0;
    double price = 0;
    double cost = 0;
    int storeId = 0;
    double open = 0; ///< of an order line: still to deliver
};

// An order placed by the plan and kept until its deliveries are done. Each delivery lowers the
// open quantity of the lines it takes up, so a split order's second lot delivers only what the
// first left.
struct Order
{
    QString billNo;
    int partnerId = 0;
    QList<Line> lines;
    int firstDelivery = 0; ///< day of the first delivery
    bool split = false;    ///< delivered in two lots a week apart
};

// Runs the whole plan. load() fills the master data, then run() walks the days and saves each bill
// through save(). After every saved bill, move() updates m_stock, an in-memory copy of the stock
// per goods and store, so later choices read no stock from the database. m_cost caches cost prices
// until a bill that moves them is saved.
class Trader
{
public:
    Trader(Connection &c, const QDate &workingDate);
    QMap<QString, int> run();

private:
    // ------------------------------------------------------------ master data
    void load();
    int idOf(const char *table, const char *key, const QString &code);

    // ------------------------------------------------------------ the days
    void openingStock();
    void stockShop(bool first);
    void stockBranch();
    void transferLine(Bill &b, const Goods &g, double qty);
    void saveTransfer(Bill &b, const QList<QPair<int, double>> &moved);
    void placePurchaseOrder();
    void deliverPurchaseOrders();
    void directPurchase();
    void placeSalesOrder();
    void deliverSalesOrders();
    void saleOnAccount();
    void cashSale();
    void purchaseReturn(bool refund);
    void salesReturn(bool cash);
    void assemble(const QString &productName, double quantity);
    void saveModel(const QString &productName);
    void lossOut();
    void checkShop();
    /// The money of the day: payments, receipts, advances, expenses, other
    /// income and transfers on fixed days. They touch neither goods nor
    /// stock, and the credit room of the sales is left as the sales alone
    /// make it, so the goods business is the same with or without them.
    void moneyDay();
    /// Pays (receipts: collects) the partner's oldest open bills: all of
    /// `bills` of them, or `share` of their open total spread in order.
    void settleOldest(bool payment, int partnerId, int bills, double share, const char *style, int bankId);
    void advance(bool payment, int partnerId, double amount);
    void cashBill(const char *kind, int bankId, const QList<QPair<const char *, double>> &lines, const QString &memo);
    void bankTransfer(int outBank, int inBank, double amount, const QString &memo);
    /// The partner with the largest (rank 0) or next largest open balance.
    int largestBalance(bool supplier, int rank) const;

    // ------------------------------------------------------------ helpers
    QString save(Bill &b);
    BillRow &goodsLine(Bill &b, const Goods &g, double qty, double price);
    void purchaseExtras(BillRow &line, const Goods &g);
    double purchasePrice(const Goods &g) const;
    double levelPrice(int clientId, const Goods &g);
    double cost(int goodsId);
    double stock(int goodsId, int storeId) const { return m_stock.value({goodsId, storeId}); }
    void move(int goodsId, int storeId, double qty) { m_stock[{goodsId, storeId}] += qty; }
    QList<int> shortGoods(int supplierId, double share) const;
    /// The supplier whose goods have run lowest below `share` of what the
    /// central store keeps; 0 when none is that low.
    int neediestSupplier(double share) const;
    /// Goods with stock in the store and a type starting with one of the
    /// prefixes, in goods order.
    QList<const Goods *> inStock(int storeId, const QStringList &typePrefixes) const;
    static QStringList tradeMix(const QString &clientType);
    /// Whole lots a client buys of a goods, worth about `target` at `price`.
    double lotsFor(const Goods &g, double price, double target, double available) const;
    Client tradeClient(const QStringList &types);
    void buy(int supplierId, const QList<QPair<const Goods *, double>> &lines, const Order *order,
             const QString &memo);
    QString sale1(const Client &cl, int storeId, QList<QPair<const Goods *, double>> lines, Order *order,
                  const QString &memo);

    Connection &m_c;
    bills::BillEngine m_engine;
    // The generator always starts from this fixed seed. Every random choice of the plan draws from
    // this one generator in call order.
    Random m_rnd{20261213};
    // Day 0 of the plan. With kDays at 91 this date is 90 days before the working date, so today()
    // on the last day (m_day 90) is the working date itself.
    QDate m_first;
    int m_day = 0;
    QDate today() const { return m_first.addDays(m_day); }

    QList<Goods> m_goods;
    QHash<int, int> m_goodsIndex;
    QHash<QString, int> m_goodsByName;
    QList<int> m_suppliers; ///< suppliers that have goods, in id order
    QHash<int, QList<int>> m_goodsOfSupplier;
    QList<Client> m_clients; ///< trade clients, in id order
    int m_walkIn = 0;
    int m_mainStore = 0, m_shop = 0, m_branch = 0;
    int m_cashBank = 0, m_icbc = 0, m_ccb = 0;
    int m_payCash = 0, m_payTransfer = 0, m_payWeChat = 0, m_payAlipay = 0;
    int m_buyingDpt = 0;
    QList<int> m_buyers, m_shopStaff, m_storeKeepers;

    // Keyed by (goods id, store id). A missing key reads as zero stock.
    QHash<QPair<int, int>, double> m_stock;
    QHash<int, double> m_par;      ///< stock of the central store the buyers keep up
    QHash<int, double> m_shopPar;  ///< stock the shop keeps of its assortment
    QList<int> m_shopGoods;        ///< the shop's assortment, in goods order
    QList<int> m_branchGoods;      ///< the branch store's assortment
    QHash<int, double> m_onOrder;  ///< open purchase order quantities
    QHash<int, double> m_receive;  ///< clients' open balances
    QHash<int, double> m_cost;     ///< cost prices read since they last changed
    QList<Order> m_purchaseOrders;
    QList<Order> m_salesOrders;
    QList<Line> m_openingLines;    ///< lines of the opening purchases
    QList<Line> m_sale1Lines, m_sale2Lines;
    int m_saleCount = 0;
    // Saved bills per bill kind name, returned by run(). save() and checkShop add to it.
    QMap<QString, int> m_counts;
};

// m_first is derived here from kDays. The engine is given the user name under which every bill is
// saved.
Trader::Trader(Connection &c, const QDate &workingDate)
    : m_c(c), m_engine(c, S("系统管理员"), false), m_first(workingDate.addDays(-(kDays - 1)))
{
    // Bills of a bulk load need no log line each; a sale beyond a client's
    // credit limit is a fault of the plan, not a question.
    m_engine.setWriteLog(false);
    m_engine.setConfirm([](const QString &) { return false; });
}

// Returns the id of the row of `table` whose Code equals `code`. It throws when there is no such
// row, so load() stops before any bill is saved if the account set lacks a store, bank, pay type
// or department the plan needs.
int Trader::idOf(const char *table, const char *key, const QString &code)
{
    // Table and key are fixed names of this file; the code is bound.
    const QVariant v = m_c.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Code = :code").arg(QLatin1String(key),
                                                                                          QLatin1String(table)),
                                  {{QStringLiteral("code"), code}});
    if (v.isNull())
        throw std::runtime_error(QStringLiteral("demo business: %1 %2 missing").arg(QLatin1String(table), code)
                                     .toStdString());
    return v.toInt();
}

void Trader::load()
{
    // Only stock goods are read, in id order. That order is the "goods order" inStock, stockShop
    // and lossOut walk.
    QSqlQuery q = m_c.exec(S("SELECT GoodsId, Name, TypeCode, UnitRate, Unit2, CPrice, SPrice1, SupplierId, IsCombine "
                             "FROM B_Goods WHERE IsStock = 1 ORDER BY GoodsId"));
    while (q.next()) {
        Goods g;
        g.id = q.value(0).toInt();
        g.name = q.value(1).toString();
        g.type = q.value(2).toString();
        // A goods counts as packed only when it has a second unit and its rate is above 1. With
        // Unit2 set and rate 12, a lot is 12 pieces. With a rate of 1, or no Unit2, it is traded
        // by the piece and unitRate is forced to 1.
        g.hasPack = !q.value(4).toString().isEmpty() && q.value(3).toDouble() > 1;
        g.unitRate = g.hasPack ? q.value(3).toDouble() : 1;
        g.buyPrice = q.value(5).toDouble();
        g.retail = q.value(6).toDouble();
        // Goods without a supplier get 0, which keeps them out of m_goodsOfSupplier below and so
        // out of every purchase.
        g.supplierId = q.value(7).isNull() ? 0 : q.value(7).toInt();
        g.assembled = q.value(8).toInt() == 1;
        m_goodsIndex.insert(g.id, int(m_goods.size()));
        m_goodsByName.insert(g.name, g.id);
        m_goods << g;
        // Only bought goods are grouped by supplier; assembled goods come from assemble().
        // Suppliers are collected in first-seen order, and the sort below puts them in id order.
        if (g.supplierId && !g.assembled) {
            if (!m_goodsOfSupplier.contains(g.supplierId))
                m_suppliers << g.supplierId;
            m_goodsOfSupplier[g.supplierId] << g.id;
        }
    }
    std::sort(m_suppliers.begin(), m_suppliers.end());

    // Salesmen of the sales department serve the trade clients in turn.
    QList<int> salesmen;
    // Salesmen are employees marked IsExeMan in the department with code 03, in employee code
    // order.
    q = m_c.exec(S("SELECT e.EmployId FROM B_Employ e JOIN B_Department d ON d.DptId = e.DptId "
                   "WHERE e.IsExeMan = 1 AND d.Code = '03' ORDER BY e.Code"));
    while (q.next())
        salesmen << q.value(0).toInt();
    // Each department lookup throws when it finds no employee. Buyers, store keepers and shop
    // staff are later picked with `%` by the list size or with first(), which need at least one
    // member.
    auto staffOf = [&](const char *dpt) {
        QList<int> out;
        QSqlQuery s = m_c.exec(S("SELECT e.EmployId FROM B_Employ e JOIN B_Department d ON d.DptId = e.DptId "
                                 "WHERE d.Code = :d ORDER BY e.Code"),
                               {{QStringLiteral("d"), S(dpt)}});
        while (s.next())
            out << s.value(0).toInt();
        if (out.isEmpty())
            throw std::runtime_error("demo business: a department without staff");
        return out;
    };
    m_buyers = staffOf("02");
    m_storeKeepers = staffOf("04");
    m_shopStaff = staffOf("06");
    if (salesmen.isEmpty())
        throw std::runtime_error("demo business: no salesmen");

    // The client with code SK9898 becomes m_walkIn for till sales and returns. It is left out of
    // m_clients, so no credit sale, sales order or money bill picks it as a trade client.
    q = m_c.exec(S("SELECT ClientId, Code, TypeCode, Credit FROM B_Client ORDER BY ClientId"));
    while (q.next()) {
        if (q.value(1).toString() == S("SK9898")) {
            m_walkIn = q.value(0).toInt();
            continue;
        }
        Client cl;
        cl.id = q.value(0).toInt();
        cl.type = q.value(2).toString();
        cl.credit = q.value(3).toDouble();
        // Salesmen are dealt out round-robin by client position. With three salesmen, the fourth
        // trade client gets the first salesman again.
        cl.salesman = salesmen[int(m_clients.size() % salesmen.size())];
        m_clients << cl;
    }
    if (!m_walkIn)
        throw std::runtime_error("demo business: no walk-in client");

    // Each fixed record is found by its code. The central store, shop and branch are the stores
    // with codes 01, 02 and 03.
    m_mainStore = idOf("B_Store", "StoreId", S("01"));
    m_shop = idOf("B_Store", "StoreId", S("02"));
    m_branch = idOf("B_Store", "StoreId", S("03"));
    m_cashBank = idOf("B_Bank", "BankId", S("01"));
    m_icbc = idOf("B_Bank", "BankId", S("02"));
    m_ccb = idOf("B_Bank", "BankId", S("03"));
    m_payCash = idOf("B_PayType", "PayTypeId", S("01"));
    m_payTransfer = idOf("B_PayType", "PayTypeId", S("03"));
    m_payWeChat = idOf("B_PayType", "PayTypeId", S("05"));
    m_payAlipay = idOf("B_PayType", "PayTypeId", S("06"));
    m_buyingDpt = idOf("B_Department", "DptId", S("02"));
}

// ---------------------------------------------------------------- helpers

QString Trader::save(Bill &b)
{
    // The kind name is read before saving, for the counter, the cost-cache rule and the error
    // text.
    const QString kind = b.kind().name;
    // The date is set before the number is drawn, since NewBillNo is asked for the number of that
    // day.
    b.head.setValue(S("BillDate"), today());
    // The number the shop would have drawn that day: the counter of the kind
    // moves on day by day, as the bills are saved in date order.
    const QString no = framework::NewBillNo(m_c, b.kind().billNoKind, today());
    // Without a number the bill cannot be saved. The run throws and no later bill is attempted.
    if (no.isEmpty())
        throw std::runtime_error("demo business: no bill number");
    b.head.setValue(S("BillNo"), no);
    // Any refusal by the engine throws. The plan expects every bill it builds to be accepted, and
    // the mirror in m_stock is updated only after a successful save.
    const bills::BillResult r = m_engine.SaveBill(b);
    if (!r.ok())
        throw std::runtime_error(QStringLiteral("demo business: %1 %2 not saved: %3 %4")
                                     .arg(kind, no, r.message, r.error)
                                     .toStdString());
    ++m_counts[kind];
    // Purchases, their returns and assemblies move the cost price of their
    // goods; the cost of the others stays as it was read.
    if (kind == S("Buy") || kind == S("BReturn") || kind == S("Combine")) {
        // For an assembly the head's GoodsId is the product, whose cost the assembly sets. For the
        // other kinds the head has no GoodsId, and the lines name the goods whose cached cost is
        // dropped so cost() reads it fresh.
        m_cost.remove(b.head.integer(S("GoodsId")));
        for (const BillRow &l : b.goodsLines())
            m_cost.remove(l.integer(S("GoodsId")));
    }
    return no;
}

// The pack rate is passed only for packed goods; a default Rate() otherwise, so unpacked goods get
// no pack split.
BillRow &Trader::goodsLine(Bill &b, const Goods &g, double qty, double price)
{
    return b.addTypedLine(g.id, g.hasPack ? Rate::fromDouble(g.unitRate) : Rate(), Qty::fromDouble(qty),
                          Price::fromDouble(price));
}

// Fills the retail value and margin of a purchase or return line from the line's quantity and
// amount as the engine computed them. With quantity 24, retail 3.50 and amount 60.00, SAmount is
// 84.00 and PAmount 24.00.
void Trader::purchaseExtras(BillRow &line, const Goods &g)
{
    const double retailValue = bills::centsOf(line.number(S("Quantity")) * g.retail).toDouble();
    line.setValue(S("SPrice1"), g.retail);
    line.setValue(S("SAmount"), retailValue);
    line.setValue(S("PAmount"), bills::centsOf(retailValue - line.number(S("Amount"))).toDouble());
}

double Trader::purchasePrice(const Goods &g) const
{
    // Each supplier's prices move a little from month to month (−2 % to +4 %).
    const int month = m_day / 30;
    // The step is 0 to 6 from the modulo, less 2, so −2 to +4 percent. For supplier 3 in month 1
    // (days 30 to 59): (15 + 3) % 7 − 2 = 2, so a 5.00 goods costs 5.10.
    const int step = (g.supplierId * 5 + month * 3) % 7 - 2;
    return bills::centsOf(g.buyPrice * (1 + step / 100.0)).toDouble();
}

double Trader::levelPrice(int clientId, const Goods &g)
{
    // The client's level price when it is positive; otherwise the goods' retail price.
    const Price p = bills::GetLevelPrice(m_c, clientId, g.id);
    return p.isPositive() ? p.toDouble() : g.retail;
}

double Trader::cost(int goodsId)
{
    // The cost is read from the posting engine once and rounded to four places. It is then reused
    // until save() drops it after a purchase, purchase return or assembly of that goods.
    auto it = m_cost.constFind(goodsId);
    if (it == m_cost.constEnd())
        it = m_cost.insert(goodsId, m_engine.posting().GetCostPrice(goodsId).roundedTo(4).toDouble());
    return it.value();
}

// A goods is short when its central-store stock plus its open order quantity falls below `share`
// of its par. With par 48 and share 0.7 the line is 33.6: stock 20 plus 12 on order is 32 and
// counts as short.
QList<int> Trader::shortGoods(int supplierId, double share) const
{
    QList<int> out;
    for (int id : m_goodsOfSupplier.value(supplierId))
        if (stock(id, m_mainStore) + m_onOrder.value(id) < m_par.value(id) * share)
            out << id;
    return out;
}

int Trader::neediestSupplier(double share) const
{
    int best = 0;
    double bestValue = 0;
    for (int s : m_suppliers) {
        // How empty the supplier's goods are, whatever they cost: a
        // sold-out goods counts one.
        double value = 0;
        for (int id : shortGoods(s, share))
            value += (m_par.value(id) - stock(id, m_mainStore) - m_onOrder.value(id)) / m_par.value(id);
        // A supplier must beat the best so far by more than 0.005, so near ties keep the earlier
        // supplier in id order. When no supplier has a short goods, none beats 0 and the result is
        // 0.
        if (value > bestValue + 0.005) {
            best = s;
            bestValue = value;
        }
    }
    return best;
}

QList<const Goods *> Trader::inStock(int storeId, const QStringList &typePrefixes) const
{
    QList<const Goods *> out;
    for (const Goods &g : m_goods) {
        // Stores holding less than one piece of a goods do not offer it.
        if (stock(g.id, storeId) < 1)
            continue;
        // An empty prefix matches every type, so lossOut and checkShop pass {QString()} to get
        // every goods in stock.
        for (const QString &p : typePrefixes)
            if (g.type.startsWith(p)) {
                out << &g;
                break;
            }
    }
    return out;
}

// A client type that none of the branches names gets the last list.
QStringList Trader::tradeMix(const QString &clientType)
{
    // What each kind of client buys, by goods type.
    if (clientType == S("001")) // 零售店
        return {S("001"), S("002"), S("003"), S("004002"), S("005002")};
    if (clientType == S("002")) // 超市
        return {S("001"), S("002"), S("003"), S("004"), S("005"), S("006"), S("007003"), S("008")};
    if (clientType == S("003")) // 批发商
        return {S("001"), S("002"), S("003")};
    if (clientType == S("004")) // 单位
        return {S("002001"), S("004"), S("006"), S("007"), S("008")};
    if (clientType == S("005")) // 餐饮
        return {S("001001"), S("001002"), S("002"), S("004001"), S("004002")};
    return {S("003"), S("005"), S("007"), S("008")}; // 网店
}

// Rounds the wanted value to whole lots, kept between 1 and 30, then caps them at the whole lots
// available. Price 2.50, lot 24, target 1200 gives 20 lots; with 300 pieces available, floor(300 /
// 24) = 12, so 288 pieces. Fewer than one whole lot available gives 0.
double Trader::lotsFor(const Goods &g, double price, double target, double available) const
{
    const double lot = g.lot();
    const double lots = std::clamp(std::round(target / (price * lot)), 1.0, 30.0);
    return std::min(lots, std::floor(available / lot + 1e-9)) * lot;
}

// Picks at random among the trade clients whose type is listed.
Client Trader::tradeClient(const QStringList &types)
{
    QList<Client> pool;
    for (const Client &cl : std::as_const(m_clients))
        if (types.contains(cl.type))
            pool << cl;
    return m_rnd.pick(pool);
}

// ---------------------------------------------------------------- purchases

void Trader::buy(int supplierId, const QList<QPair<const Goods *, double>> &lines, const Order *order,
                 const QString &memo)
{
    // A purchase into the central store. The buyer is chosen by supplier id modulo the buyer
    // count, so a supplier always gets the same buyer.
    Bill b(bills::billKind(S("Buy")));
    b.head.setValue(S("SupplierId"), supplierId);
    b.head.setValue(S("StoreId"), m_mainStore);
    b.head.setValue(S("ExeManId"), m_buyers[supplierId % m_buyers.size()]);
    if (!memo.isEmpty())
        b.head.setValue(S("Memo"), memo);
    QList<Line> stored;
    for (int i = 0; i < lines.size(); ++i) {
        const Goods &g = *lines[i].first;
        const double qty = lines[i].second;
        double price = purchasePrice(g);
        // When delivering an order, the order's price wins over the month's price. order->lines
        // must line up with `lines` by index, which deliverPurchaseOrders keeps by filling both in
        // the same step.
        if (order) {
            const Line &ol = order->lines[i];
            price = ol.price;
        }
        BillRow &r = goodsLine(b, g, qty, price);
        purchaseExtras(r, g);
        if (order) {
            r.setValue(S("OrderBillNo"), order->billNo);
            r.setValue(S("OrderItemNo"), order->lines[i].itemNo);
        }
        // The line is recorded with the item number the bill gave it. The bill number is filled in
        // once save() has drawn it.
        stored << Line{QString(), int(r.integer(S("ItemNo"))), g.id, qty, price, 0, m_mainStore, qty};
    }
    const QString no = save(b);
    for (Line &l : stored) {
        l.billNo = no;
        // Stock and open order quantities move only after the bill is saved, so a refused bill
        // leaves the mirror as it was.
        move(l.goodsId, m_mainStore, l.qty);
        if (order)
            m_onOrder[l.goodsId] -= l.qty;
        // The purchases of day 0 are the lines purchaseReturn may later send back.
        if (m_day == 0)
            m_openingLines << l;
    }
}

// Every bought goods of every supplier gets one opening purchase line, and the line quantity
// becomes the goods' par.
void Trader::openingStock()
{
    // Each goods in the central store for some weeks of trade: about 2,000
    // yuan worth, in whole packs.
    for (int s : std::as_const(m_suppliers)) {
        QList<QPair<const Goods *, double>> lines;
        for (int id : m_goodsOfSupplier.value(s)) {
            const Goods &g = m_goods[m_goodsIndex.value(id)];
            // At buy price 2.50 and a lot of 24, a lot costs 60.00: 2000 / 60 rounds to 33 lots,
            // so par and the opening quantity are 792 pieces. Very dear goods still get 2 lots,
            // very cheap ones at most 40.
            const double lots = std::clamp(std::round(2000 / (g.buyPrice * g.lot())), 2.0, 40.0);
            m_par.insert(id, lots * g.lot());
            lines << qMakePair(&g, lots * g.lot());
        }
        buy(s, lines, nullptr, S("期初备货"));
    }
}

void Trader::placePurchaseOrder()
{
    // Orders go to the neediest supplier below 70 % of par. With none that low, no order is placed
    // that week.
    const int supplier = neediestSupplier(0.7);
    if (!supplier)
        return;
    Order o;
    o.partnerId = supplier;
    o.firstDelivery = m_day + 3;
    // Every third order, from the second one on, is delivered in two lots. Orders placed after day
    // 80 are split too; their second lot would fall on day m_day + 10, past day 90, so part of
    // them stays open at the end.
    o.split = m_purchaseOrders.size() % 3 == 1 || m_day + 10 > kDays - 1;
    Bill b(bills::billKind(S("BOrder")));
    b.head.setValue(S("SupplierId"), supplier);
    b.head.setValue(S("DeliveryDate"), today().addDays(3));
    b.head.setValue(S("DPlace"), S("总仓"));
    b.head.setValue(S("DptId"), m_buyingDpt);
    b.head.setValue(S("ExeManId"), m_buyers[supplier % m_buyers.size()]);
    for (int id : shortGoods(supplier, 0.7)) {
        const Goods &g = m_goods[m_goodsIndex.value(id)];
        const double missing = m_par.value(id) - stock(id, m_mainStore) - m_onOrder.value(id);
        // The missing quantity is rounded up to whole lots. Missing 30 pieces with a lot of 24
        // gives ceil(1.25) = 2 lots, so 48 pieces.
        const double qty = std::ceil(missing / g.lot() - 1e-9) * g.lot();
        const double price = purchasePrice(g);
        const BillRow &r = goodsLine(b, g, qty, price);
        o.lines << Line{QString(), r.integer(S("ItemNo")), id, qty, price, 0, m_mainStore, qty};
    }
    // With no short goods nothing is saved, so no bill number is drawn.
    if (o.lines.isEmpty())
        return;
    o.billNo = save(b);
    for (Line &l : o.lines) {
        l.billNo = o.billNo;
        m_onOrder[l.goodsId] += l.qty;
    }
    m_purchaseOrders << o;
}

void Trader::deliverPurchaseOrders()
{
    for (Order &o : m_purchaseOrders) {
        // An order delivers on its first delivery day and, when split, once more a week later.
        const bool first = m_day == o.firstDelivery;
        const bool second = o.split && m_day == o.firstDelivery + 7;
        if (!first && !second)
            continue;
        QList<QPair<const Goods *, double>> lines;
        Order delivered = o;
        delivered.lines.clear();
        for (Line &l : o.lines) {
            const Goods &g = m_goods[m_goodsIndex.value(l.goodsId)];
            double qty = l.open;
            if (first && o.split)
                qty = std::max(1.0, std::ceil(l.open / g.lot() * 0.6 - 1e-9)) * g.lot();
            qty = std::min(qty, l.open);
            if (qty <= 0)
                continue;
            // The stored order's open quantity drops here. The copy in `delivered` carries the
            // line's price and item number for buy().
            l.open -= qty;
            lines << qMakePair(&g, qty);
            delivered.lines << l;
        }
        if (!lines.isEmpty())
            buy(o.partnerId, lines, &delivered, first && o.split ? S("分批到货") : QString());
    }
}

void Trader::directPurchase()
{
    // The next supplier short of goods that no order covers, bought at the
    // supplier's door without an order.
    const int supplier = neediestSupplier(0.8);
    if (!supplier)
        return;
    QList<QPair<const Goods *, double>> lines;
    for (int id : shortGoods(supplier, 0.8)) {
        const Goods &g = m_goods[m_goodsIndex.value(id)];
        const double missing = m_par.value(id) - stock(id, m_mainStore) - m_onOrder.value(id);
        lines << qMakePair(&g, std::ceil(missing / g.lot() - 1e-9) * g.lot());
    }
    if (!lines.isEmpty())
        buy(supplier, lines, nullptr, S("补货"));
}

void Trader::purchaseReturn(bool refund)
{
    // A pack of an opening purchase goes back: damaged in transport, or
    // short-dated goods the supplier takes back for cash.
    const int offset = refund ? 3 : 1;
    const Line *src = nullptr;
    for (int i = offset * 7; i < m_openingLines.size() && !src; ++i) {
        const Line &l = m_openingLines[i];
        const Goods &g = m_goods[m_goodsIndex.value(l.goodsId)];
        // The line must have bought at least two lots and the central store must still hold two
        // lots, so one lot can go back and stock stays positive.
        if (stock(l.goodsId, m_mainStore) >= 2 * g.lot() && l.qty >= 2 * g.lot())
            src = &l;
    }
    if (!src)
        return;
    const Goods &g = m_goods[m_goodsIndex.value(src->goodsId)];
    const int supplier = g.supplierId;
    Bill b(bills::billKind(S("BReturn")));
    b.head.setValue(S("SupplierId"), supplier);
    b.head.setValue(S("StoreId"), m_mainStore);
    b.head.setValue(S("ExeManId"), m_buyers[supplier % m_buyers.size()]);
    b.head.setValue(S("IsRCash"), refund ? 1 : 0);
    if (refund) {
        b.head.setValue(S("PayTypeId"), m_payTransfer);
        b.head.setValue(S("BankId"), m_icbc);
        b.head.setValue(S("Memo"), S("临期商品退货，供应商转账退款"));
    } else {
        b.head.setValue(S("Memo"), S("运输破损退货，冲抵货款"));
    }
    // One lot goes back at the price it was bought for. BuyBillNo and BuyItemNo tie the return to
    // that purchase line.
    BillRow &r = goodsLine(b, g, g.lot(), src->price);
    r.setValue(S("SPrice1"), g.retail);
    r.setValue(S("SAmount"), bills::centsOf(g.lot() * g.retail).toDouble());
    r.setValue(S("PAmount"), bills::centsOf(g.lot() * g.retail - r.number(S("Amount"))).toDouble());
    r.setValue(S("BuyBillNo"), src->billNo);
    r.setValue(S("BuyItemNo"), src->itemNo);
    save(b);
    move(g.id, m_mainStore, -g.lot());
}

// ---------------------------------------------------------------- sales

QString Trader::sale1(const Client &cl, int storeId, QList<QPair<const Goods *, double>> lines, Order *order,
                      const QString &memo)
{
    // A credit sale. Wholesalers (type 003) get 30 days to pay, the others 15.
    Bill b(bills::billKind(S("Sale1")));
    b.head.setValue(S("ClientId"), cl.id);
    b.head.setValue(S("StoreId"), storeId);
    b.head.setValue(S("ExeManId"), cl.salesman);
    b.head.setValue(S("TermDays"), cl.type == S("003") ? 30 : 15);
    if (!memo.isEmpty())
        b.head.setValue(S("Memo"), memo);
    double total = 0;
    QList<Line> stored;
    for (int i = 0; i < lines.size(); ++i) {
        const Goods &g = *lines[i].first;
        double qty = lines[i].second;
        // Order deliveries keep the order's price; other sales use the client's level price.
        const double price = order ? order->lines[i].price : levelPrice(cl.id, g);
        // Within the client's credit limit: fewer lots, or none.
        const double room = cl.credit - m_receive.value(cl.id) - total - 1;
        if (qty * price > room)
            qty = std::floor(room / (price * g.lot())) * g.lot();
        if (qty <= 0)
            continue;
        const double c = cost(g.id);
        BillRow &r = goodsLine(b, g, qty, price);
        r.setValue(S("CPrice"), c);
        if (order) {
            r.setValue(S("OrderBillNo"), order->billNo);
            r.setValue(S("OrderItemNo"), order->lines[i].itemNo);
            // The open quantity is lowered on the caller's copy of the order; deliverSalesOrders
            // copies it back into the stored order.
            order->lines[i].open -= qty;
        }
        // The total uses the amount the bill row computed, the same figure the receivable grows by
        // below.
        total += r.number(S("Amount"));
        stored << Line{QString(), r.integer(S("ItemNo")), g.id, qty, price, c, storeId, qty};
    }
    // When the credit room cut every line, nothing is saved and the empty number is returned.
    if (stored.isEmpty())
        return {};
    const QString no = save(b);
    m_receive[cl.id] += total;
    for (Line &l : stored) {
        l.billNo = no;
        move(l.goodsId, storeId, -l.qty);
        m_sale1Lines << l;
    }
    return no;
}

void Trader::placeSalesOrder()
{
    // Wholesalers and supermarkets order ahead.
    const Client cl = tradeClient({S("002"), S("003")});
    QList<const Goods *> offer = inStock(m_mainStore, tradeMix(cl.type));
    Order o;
    o.partnerId = cl.id;
    o.firstDelivery = m_day + 2;
    o.split = m_salesOrders.size() % 4 == 1 || m_day + 9 > kDays - 1;
    Bill b(bills::billKind(S("SOrder")));
    b.head.setValue(S("ClientId"), cl.id);
    b.head.setValue(S("DeliveryDate"), today().addDays(2));
    b.head.setValue(S("ExeManId"), cl.salesman);
    double total = 0;
    // It wants 3 to 6 lines and tries at most three times as many picks, skipping goods already
    // taken.
    const int wanted = m_rnd.between(3, 6);
    QList<int> taken;
    for (int n = 0; n < wanted * 3 && o.lines.size() < wanted && !offer.isEmpty(); ++n) {
        const Goods &g = *m_rnd.pick(offer);
        if (taken.contains(g.id))
            continue;
        const double price = levelPrice(cl.id, g);
        // Orders stay below what the store holds, so they can be delivered.
        const double qty = lotsFor(g, price, cl.type == S("003") ? 2500 : 1200, stock(g.id, m_mainStore) * 0.5);
        // The whole order may use at most half of the client's remaining credit. Lines that would
        // go over are passed over, not cut.
        if (qty <= 0 || total + qty * price > (cl.credit - m_receive.value(cl.id)) * 0.5)
            continue;
        taken << g.id;
        const BillRow &r = goodsLine(b, g, qty, price);
        total += r.number(S("Amount"));
        o.lines << Line{QString(), r.integer(S("ItemNo")), g.id, qty, price, 0, m_mainStore, qty};
    }
    if (o.lines.isEmpty())
        return;
    o.billNo = save(b);
    for (Line &l : o.lines)
        l.billNo = o.billNo;
    m_salesOrders << o;
}

void Trader::deliverSalesOrders()
{
    for (Order &o : m_salesOrders) {
        const bool first = m_day == o.firstDelivery;
        const bool second = o.split && m_day == o.firstDelivery + 7;
        if (!first && !second)
            continue;
        Client cl;
        // The order's client is looked up again for its type, credit and salesman.
        for (const Client &c : std::as_const(m_clients))
            if (c.id == o.partnerId)
                cl = c;
        QList<QPair<const Goods *, double>> lines;
        Order delivered = o;
        delivered.lines.clear();
        QList<int> index;
        for (int i = 0; i < o.lines.size(); ++i) {
            const Line &l = o.lines[i];
            const Goods &g = m_goods[m_goodsIndex.value(l.goodsId)];
            double qty = l.open;
            if (first && o.split)
                qty = std::max(1.0, std::floor(l.open / g.lot() * 0.5)) * g.lot();
            // Deliveries never exceed whole lots in the central store, so a short store delivers
            // less and the rest stays open.
            qty = std::min({qty, l.open, std::floor(stock(l.goodsId, m_mainStore) / g.lot() + 1e-9) * g.lot()});
            if (qty <= 0)
                continue;
            lines << qMakePair(&g, qty);
            delivered.lines << l;
            index << i;
        }
        if (lines.isEmpty())
            continue;
        // sale1 may cut or drop lines for credit; it lowers the open quantity in `delivered`.
        sale1(cl, m_mainStore, lines, &delivered, first && o.split ? S("按订单分批送货") : S("按订单送货"));
        // `index` maps each delivered line back to its place in the stored order. A line sale1
        // dropped keeps its open quantity unchanged.
        for (int k = 0; k < index.size(); ++k)
            o.lines[index[k]].open = delivered.lines[k].open;
    }
}

void Trader::saleOnAccount()
{
    // Any trade client; wholesalers are now and then served from the branch
    // store when it holds what they want.
    const Client cl = m_rnd.pick(m_clients);
    int store = m_mainStore;
    // A wholesaler is served from the branch six times in ten, but only when the branch holds some
    // of its mix.
    if (cl.type == S("003") && m_rnd.chance(0.6) && !inStock(m_branch, tradeMix(cl.type)).isEmpty())
        store = m_branch;
    QList<const Goods *> offer = inStock(store, tradeMix(cl.type));
    if (offer.isEmpty())
        return;
    // The value of one line by client type; a type not listed aims at 500.
    static const QHash<QString, double> lineValue{{S("001"), 300}, {S("002"), 1200}, {S("003"), 2500},
                                                  {S("004"), 800}, {S("005"), 600}, {S("006"), 900}};
    const int wanted = m_rnd.between(2, 6);
    QList<QPair<const Goods *, double>> lines;
    QList<int> taken;
    // Gift boxes and sets, once there are any, lead the orders of
    // supermarkets, offices and web shops.
    if (store == m_mainStore && (cl.type == S("002") || cl.type == S("004") || cl.type == S("006"))) {
        const QList<const Goods *> gifts = inStock(store, {S("008")});
        if (!gifts.isEmpty() && m_rnd.chance(0.7)) {
            const Goods &g = *m_rnd.pick(gifts);
            // Gifts are taken by the piece, 2 to 6, never more than the store holds.
            const double qty = std::min<double>(m_rnd.between(2, 6), stock(g.id, store));
            taken << g.id;
            lines << qMakePair(&g, qty);
        }
    }
    for (int n = 0; n < wanted * 3 && lines.size() < wanted; ++n) {
        const Goods &g = *m_rnd.pick(offer);
        if (taken.contains(g.id))
            continue;
        // Some of everything stays for the next customer.
        const double available = stock(g.id, store) * (store == m_branch ? 0.5 : 0.6);
        const double qty = lotsFor(g, levelPrice(cl.id, g), lineValue.value(cl.type, 500), available);
        if (qty <= 0)
            continue;
        taken << g.id;
        lines << qMakePair(&g, qty);
    }
    if (!lines.isEmpty())
        sale1(cl, store, lines, nullptr, QString());
}

void Trader::cashSale()
{
    // A walk-in customer at the shop's till: a few pieces, paid in cash, by
    // WeChat or by Alipay.
    QList<const Goods *> offer;
    for (int id : std::as_const(m_shopGoods))
        if (stock(id, m_shop) >= 1)
            offer << &m_goods[m_goodsIndex.value(id)];
    if (offer.isEmpty())
        return;
    Bill b(bills::billKind(S("Sale2")));
    // A draw of 0 to 9: 0 to 4 is cash (half the sales), 5 to 7 m_payWeChat, 8 and 9 m_payAlipay.
    const int way = m_rnd.between(0, 9);
    const int pay = way < 5 ? m_payCash : way < 8 ? m_payWeChat : m_payAlipay;
    b.head.setValue(S("ClientId"), m_walkIn);
    b.head.setValue(S("StoreId"), m_shop);
    b.head.setValue(S("PayTypeId"), pay);
    // Cash goes to the cash account; the other pay types go to m_icbc.
    b.head.setValue(S("BankId"), pay == m_payCash ? m_cashBank : m_icbc);
    // The shop staff take the till sales in turn through m_saleCount.
    b.head.setValue(S("ExeManId"), m_shopStaff[m_saleCount++ % m_shopStaff.size()]);
    const int wanted = m_rnd.between(1, 5);
    QList<Line> stored;
    QList<int> taken;
    for (int n = 0; n < wanted * 3 && stored.size() < wanted; ++n) {
        const Goods &g = *m_rnd.pick(offer);
        if (taken.contains(g.id))
            continue;
        // Goods over 50 are sold one at a time, others 1 to 4 pieces, capped by the whole pieces
        // in the shop.
        const double qty = std::min<double>(g.retail > 50 ? 1 : m_rnd.between(1, 4), std::floor(stock(g.id, m_shop)));
        if (qty <= 0)
            continue;
        taken << g.id;
        const double c = cost(g.id);
        BillRow &r = goodsLine(b, g, qty, levelPrice(m_walkIn, g));
        r.setValue(S("CPrice"), c);
        // The stored price is the one the row holds after the engine set it, which salesReturn
        // refunds.
        stored << Line{QString(), r.integer(S("ItemNo")), g.id, qty, r.number(S("Price")), c, m_shop, qty};
    }
    if (stored.isEmpty())
        return;
    const QString no = save(b);
    for (Line &l : stored) {
        l.billNo = no;
        move(l.goodsId, m_shop, -l.qty);
        m_sale2Lines << l;
    }
}

void Trader::salesReturn(bool cash)
{
    // A supermarket sends back a lot it cannot sell (against its balance);
    // a walk-in customer brings back a piece and gets the cash.
    const QList<Line> &source = cash ? m_sale2Lines : m_sale1Lines;
    const Line *src = nullptr;
    for (const Line &l : source) {
        const Goods &g = m_goods[m_goodsIndex.value(l.goodsId)];
        // The first line sold in quantity enough: at least two pieces for a till sale, two lots
        // for a credit sale.
        if (l.qty >= 2 * (cash ? 1 : g.lot())) {
            src = &l;
            break;
        }
    }
    if (!src)
        return;
    const Goods &g = m_goods[m_goodsIndex.value(src->goodsId)];
    const double qty = cash ? 1 : g.lot();
    int clientId = m_walkIn;
    if (!cash)
        clientId = m_c.scalar(S("SELECT ClientId FROM O_Sale1 WHERE BillNo = :b"), {{S("b"), src->billNo}}).toInt();
    Bill b(bills::billKind(S("SReturn")));
    b.head.setValue(S("ClientId"), clientId);
    b.head.setValue(S("StoreId"), src->storeId);
    b.head.setValue(S("IsRCash"), cash ? 1 : 0);
    if (cash) {
        b.head.setValue(S("PayTypeId"), m_payCash);
        b.head.setValue(S("BankId"), m_cashBank);
        b.head.setValue(S("ExeManId"), m_shopStaff.first());
        b.head.setValue(S("Memo"), S("顾客退货，退现金"));
    } else {
        b.head.setValue(S("Memo"), S("滞销退货，冲抵应收款"));
    }
    BillRow &r = goodsLine(b, g, qty, src->price);
    // The returned goods go back at the cost they left at, and SaleBillNo and SaleItemNo tie the
    // return to the sale line.
    r.setValue(S("CPrice"), src->cost);
    r.setValue(S("SaleBillNo"), src->billNo);
    r.setValue(S("SaleItemNo"), src->itemNo);
    const double amount = r.number(S("Amount"));
    save(b);
    move(g.id, src->storeId, qty);
    // Only the credit return lowers the client's receivable in the mirror. The cash return is paid
    // out on the bill itself.
    if (!cash)
        m_receive[clientId] -= amount;
}

// ---------------------------------------------------------------- stock bills

void Trader::stockShop(bool first)
{
    // The shop keeps a pack (or two pieces) of its assortment and is filled
    // up from the central store every other week.
    if (first) {
        // On the first fill, about three in ten stock goods join the assortment, leaving out
        // assembled goods and goods retailing above 120.
        for (const Goods &g : std::as_const(m_goods)) {
            if (g.assembled || g.retail > 120 || !m_rnd.chance(0.3))
                continue;
            m_shopGoods << g.id;
            // Par is one pack when a pack costs at most 200, else two pieces. Rate 12 at buy price
            // 10 costs 120, so par is 12 pieces.
            m_shopPar.insert(g.id, g.hasPack && g.unitRate * g.buyPrice <= 200 ? g.unitRate : 2);
        }
    }
    Bill b(bills::billKind(S("Move")));
    b.head.setValue(S("OutStoreId"), m_mainStore);
    b.head.setValue(S("InStoreId"), m_shop);
    b.head.setValue(S("Memo"), first ? S("门市部开业铺货") : S("门市部补货"));
    QList<QPair<int, double>> moved;
    for (const Goods &g : std::as_const(m_goods)) {
        if (!m_shopPar.contains(g.id))
            continue;
        const double par = m_shopPar.value(g.id);
        // A goods is refilled only once the shop holds half its par or less; the first fill finds
        // the shop empty.
        if (stock(g.id, m_shop) > par / 2)
            continue;
        double qty = par - stock(g.id, m_shop);
        // A transfer never takes more than half of the central store, in whole pieces.
        qty = std::min(qty, std::floor(stock(g.id, m_mainStore) / 2));
        if (qty <= 0)
            continue;
        transferLine(b, g, qty);
        moved << qMakePair(g.id, qty);
    }
    saveTransfer(b, moved);
}

void Trader::stockBranch()
{
    // The branch store near the wholesale market holds a dozen drinks by the
    // pack, filled up from the central store every four weeks.
    if (m_branchGoods.isEmpty())
        for (const Goods &g : std::as_const(m_goods))
            if (g.type.startsWith(S("002")) && g.hasPack && m_branchGoods.size() < 12 && m_rnd.chance(0.35))
                m_branchGoods << g.id;
    Bill b(bills::billKind(S("Move")));
    b.head.setValue(S("OutStoreId"), m_mainStore);
    b.head.setValue(S("InStoreId"), m_branch);
    b.head.setValue(S("Memo"), S("下沙分仓备货"));
    QList<QPair<int, double>> moved;
    for (int id : std::as_const(m_branchGoods)) {
        const Goods &g = m_goods[m_goodsIndex.value(id)];
        // Goods the branch still holds two packs of are left alone.
        if (stock(id, m_branch) >= 2 * g.unitRate)
            continue;
        // A third of the central store in whole packs: 100 pieces at a rate of 12 give 100 / 12 /
        // 3 = 2.78, so 2 packs, 24 pieces.
        const double qty = std::floor(stock(g.id, m_mainStore) / g.unitRate / 3) * g.unitRate;
        if (qty <= 0)
            continue;
        transferLine(b, g, qty);
        moved << qMakePair(g.id, qty);
    }
    saveTransfer(b, moved);
}

void Trader::transferLine(Bill &b, const Goods &g, double qty)
{
    // Transfers move goods at their current cost; the retail value and the
    // margin ride along for the transfer list.
    const double c = cost(g.id);
    BillRow &r = b.addLine();
    r.setValue(S("GoodsId"), g.id);
    r.setValue(S("Quantity"), qty);
    if (g.hasPack) {
        // Packed goods also get the quantity split into packs and loose pieces.
        const bills::Packs p = bills::splitPacks(Qty::fromDouble(qty), Rate::fromDouble(g.unitRate));
        r.setValue(S("PackQty"), p.PackQty);
        r.setValue(S("OddmentQty"), p.OddmentQty);
    }
    const double amount = bills::centsOf(c * qty).toDouble();
    const double retailValue = bills::centsOf(g.retail * qty).toDouble();
    r.setValue(S("CPrice"), c);
    r.setValue(S("Amount"), amount);
    r.setValue(S("MPrice"), c);
    r.setValue(S("MAmount"), amount);
    r.setValue(S("SPrice1"), g.retail);
    r.setValue(S("SAmount"), retailValue);
    r.setValue(S("PAmount"), bills::centsOf(retailValue - amount).toDouble());
}

// A transfer with no lines is not saved, so no number is drawn. The stores' stock moves only after
// the save.
void Trader::saveTransfer(Bill &b, const QList<QPair<int, double>> &moved)
{
    if (moved.isEmpty())
        return;
    save(b);
    const int from = b.head.value(S("OutStoreId")).toInt();
    const int to = b.head.value(S("InStoreId")).toInt();
    for (const auto &m : moved) {
        move(m.first, from, -m.second);
        move(m.first, to, m.second);
    }
}

void Trader::assemble(const QString &productName, double quantity)
{
    // Gift boxes and sets are put together in the central store from their
    // parts, at the parts' cost.
    const int product = m_goodsByName.value(productName);
    if (!product)
        throw std::runtime_error("demo business: unknown assembled goods");
    // The newest assembly model of the product when it has one, else the
    // goods' own parts list.
    QList<QPair<int, double>> parts;
    // The per-unit part quantity is the model line quantity divided by the model's own quantity.
    // The model with the highest bill number of the product is used.
    QSqlQuery q = m_c.exec(S("SELECT d.GoodsId, d.Quantity / m.Quantity FROM D_MMaterialDetail d "
                             "JOIN D_MMaterial m ON m.BillNo = d.BillNo WHERE m.BillNo = (SELECT MAX(BillNo) FROM "
                             "D_MMaterial WHERE GoodsId = :g) ORDER BY d.ItemNo"),
                           {{S("g"), product}});
    while (q.next())
        parts << qMakePair(q.value(0).toInt(), q.value(1).toDouble());
    // The query is finished before q is reused for the parts list.
    q.finish();
    if (parts.isEmpty()) {
        q = m_c.exec(S("SELECT CGoodsId, Quantity FROM B_GoodsCombine WHERE GoodsId = :g ORDER BY CGoodsId"),
                     {{S("g"), product}});
        while (q.next())
            parts << qMakePair(q.value(0).toInt(), q.value(1).toDouble());
    }
    // The quantity is cut to what each part allows. A part needed 2 per set with 25 in stock
    // allows floor(12.5) = 12 sets.
    for (const auto &p : std::as_const(parts))
        quantity = std::min(quantity, std::floor(stock(p.first, m_mainStore) / p.second));
    // With no parts found, or a part missing from stock, no assembly is saved.
    if (quantity <= 0 || parts.isEmpty())
        return;
    Bill b(bills::billKind(S("Combine")));
    b.head.setValue(S("StoreId"), m_mainStore);
    b.head.setValue(S("GoodsId"), product);
    b.head.setValue(S("Quantity"), quantity);
    b.head.setValue(S("IsCombine"), 1);
    b.head.setValue(S("EmployId"), m_storeKeepers.first());
    b.head.setValue(S("Memo"), S("节日备货组装"));
    for (const auto &p : std::as_const(parts)) {
        const Goods &g = m_goods[m_goodsIndex.value(p.first)];
        const double qty = p.second * quantity;
        const double c = cost(g.id);
        const bills::Packs packs =
            bills::splitPacks(Qty::fromDouble(qty), g.hasPack ? Rate::fromDouble(g.unitRate) : Rate());
        BillRow &r = b.addLine();
        r.setValue(S("GoodsId"), g.id);
        r.setValue(S("Quantity"), qty);
        if (g.hasPack) {
            r.setValue(S("PackQty"), packs.PackQty);
            r.setValue(S("OddmentQty"), packs.OddmentQty);
        }
        // Parts are booked at their current cost, so the product's cost becomes the parts' cost.
        r.setValue(S("Price"), c);
        r.setValue(S("Amount"), bills::centsOf(c * qty).toDouble());
    }
    save(b);
    // Parts leave and the product enters the central store in the mirror, as the saved assembly
    // books them.
    for (const auto &p : std::as_const(parts))
        move(p.first, m_mainStore, -p.second * quantity);
    move(product, m_mainStore, quantity);
    // The shop shows a couple of each.
    if (!m_shopPar.contains(product)) {
        m_shopGoods << product;
        m_shopPar.insert(product, 2);
    }
}

// Saved on day 50, so the assembly of 文具套装 on day 52 finds this model and reads its parts from it
// rather than from B_GoodsCombine.
void Trader::saveModel(const QString &productName)
{
    // The workshop writes down the parts list of a set as its model.
    const int product = m_goodsByName.value(productName);
    if (!product)
        throw std::runtime_error("demo business: unknown assembled goods");
    Bill b(bills::billKind(S("MMaterial")));
    b.head.setValue(S("GoodsId"), product);
    // The product's basic unit is copied from B_Goods.
    b.head.setValue(S("Unit1"), m_c.scalar(S("SELECT Unit1 FROM B_Goods WHERE GoodsId = :g"), {{S("g"), product}}));
    b.head.setValue(S("Quantity"), 1);
    b.head.setValue(S("IsFix"), 0);
    b.head.setValue(S("EmployId"), m_storeKeepers.first());
    b.head.setValue(S("Memo"), S("标准配方"));
    QSqlQuery q = m_c.exec(S("SELECT CGoodsId, Quantity FROM B_GoodsCombine WHERE GoodsId = :g ORDER BY CGoodsId"),
                           {{S("g"), product}});
    while (q.next()) {
        BillRow &r = b.addLine();
        r.setValue(S("GoodsId"), q.value(0).toInt());
        r.setValue(S("Quantity"), q.value(1).toDouble());
    }
    q.finish();
    save(b);
}

void Trader::lossOut()
{
    // Two of the first goods the central store holds plenty of were found
    // broken: written off as a loss at cost.
    const QVariant type = m_c.scalar(S("SELECT MIN(TypeId) FROM B_SIOType WHERE IsIn = 0"));
    if (type.isNull())
        return;
    // The first goods in goods order holding at least 10 gets the one loss bill; the return below
    // ends the loop.
    for (const Goods *g : inStock(m_mainStore, {QString()})) {
        if (stock(g->id, m_mainStore) < 10)
            continue;
        Bill b(bills::billKind(S("StockInOut")));
        b.head.setValue(S("TypeId"), type);
        b.head.setValue(S("StoreId"), m_mainStore);
        b.head.setValue(S("EmployId"), m_storeKeepers.first());
        b.head.setValue(S("RSUnit"), S("仓库组"));
        b.head.setValue(S("Memo"), S("搬运破损报损"));
        const double c = cost(g->id);
        BillRow &r = b.addLine();
        r.setValue(S("GoodsId"), g->id);
        r.setValue(S("Quantity"), 2);
        r.setValue(S("Price"), c);
        r.setValue(S("Amount"), bills::centsOf(c * 2).toDouble());
        save(b);
        move(g->id, m_mainStore, -2);
        return;
    }
}

void Trader::checkShop()
{
    // The shop is counted on the last Saturday: its stock frozen, counted,
    // one goods short and one over, approved.
    bills::TakeSnapshot(m_c, m_shop, QString());
    Bill b(bills::billKind(S("Check")));
    b.head.setValue(S("StoreId"), m_shop);
    b.head.setValue(S("IsFinish"), -1);
    b.head.setValue(S("Memo"), S("月末盘点"));
    b.head.setValue(S("BillDate"), today());
    // The number is drawn here, not in save(). The bill is saved with SaveBill(b, 0) and then
    // approved through ApproveOpenCheck, not by a plain save.
    const QString no = framework::NewBillNo(m_c, b.kind().billNoKind, today());
    if (no.isEmpty())
        throw std::runtime_error("demo business: no bill number");
    b.head.setValue(S("BillNo"), no);
    int n = 0;
    QList<QPair<int, double>> differences;
    for (const Goods *g : inStock(m_shop, {QString()})) {
        if (n == 8)
            break;
        const double book = stock(g->id, m_shop);
        // Of at most eight goods counted, the third is one short when it has at least one and the
        // sixth is one over; the rest match their book quantity.
        const double counted = n == 2 && book >= 1 ? book - 1 : n == 5 ? book + 1 : book;
        const double c = cost(g->id);
        BillRow &r = b.addLine();
        r.setValue(S("GoodsId"), g->id);
        r.setValue(S("AccountQty"), book);
        r.setValue(S("RealQty"), counted);
        r.setValue(S("Quantity"), counted - book);
        r.setValue(S("CPrice"), c);
        r.setValue(S("Amount"), bills::centsOf(c * (counted - book)).toDouble());
        if (counted != book)
            differences << qMakePair(g->id, counted - book);
        ++n;
    }
    // The bill is saved first, and approval runs only when the save succeeded. Either failure
    // throws with the bill number.
    bills::BillResult r = m_engine.SaveBill(b, 0);
    if (r.ok())
        r = bills::ApproveOpenCheck(m_engine, no, false);
    if (!r.ok())
        throw std::runtime_error(QStringLiteral("demo business: check %1 not approved: %2 %3")
                                     .arg(no, r.message, r.error)
                                     .toStdString());
    // Counted by hand, since this bill does not pass through save().
    ++m_counts[S("Check")];
    // Only the differences change the shop's stock in the mirror, as the approval books them.
    for (const auto &d : std::as_const(differences))
        move(d.first, m_shop, d.second);
}

// ---------------------------------------------------------------- the plan

// ---------------------------------------------------------------- money

int Trader::largestBalance(bool supplier, int rank) const
{
    // Balances are read from the partner tables, so they include the money bills that m_receive
    // leaves out. Ties go to the lower id.
    QSqlQuery q = m_c.exec(supplier ? S("SELECT SupplierId FROM B_Supplier WHERE Payable > 0 ORDER BY Payable DESC, SupplierId")
                                    : S("SELECT ClientId FROM B_Client WHERE Receive > 0 ORDER BY Receive DESC, ClientId"));
    int id = 0;
    // Walks rank + 1 rows. When there are fewer partners with a balance, the result is 0, which
    // settleOldest and advance pass over.
    for (int i = 0; i <= rank && q.next(); ++i)
        if (i == rank)
            id = q.value(0).toInt();
    q.finish();
    return id;
}

// Builds one payment or receipt over the first `bills` rows that OpenBillsToSettle returns.
void Trader::settleOldest(bool payment, int partnerId, int bills, double share, const char *style, int bankId)
{
    if (partnerId <= 0)
        return;
    const framework::RowSet open = finance::OpenBillsToSettle(m_c, payment, partnerId);
    const QString openColumn = payment ? S("NotPayAmount") : S("NotChargeAmount");
    Bill b(bills::billKind(payment ? S("Pay") : S("Charge")));
    QList<std::optional<Money>> opens;
    // Rows with nothing open are skipped, but they still count toward `bills`.
    for (int r = 0; r < open.rowCount() && r < bills; ++r) {
        const Money n = Money::fromDb(open.value(r, openColumn));
        if (!n.isPositive())
            continue;
        BillRow &l = b.addLine();
        l.setValue(S("BillType"), open.value(r, S("BillType")));
        l.setValue(S("RBillNo"), open.value(r, S("BillNo")));
        opens << n;
    }
    if (opens.isEmpty())
        return;
    Money total;
    for (const auto &n : opens)
        total += *n;
    // A share of 1 or more settles everything; a smaller share is rounded to cents. Open 300 and
    // 200 with share 0.5 give 250, which AutoAllocate spreads over the lines in order.
    const Money amount = share >= 1 ? total : Money::fromDouble(total.toDouble() * share).roundedTo(2);
    const QList<std::optional<Money>> parts = finance::AutoAllocate(amount, opens);
    // The allocation lines up with the bill's lines, one per open amount added above.
    for (int i = 0; i < parts.size(); ++i)
        b.lines[i].setValue(S("Amount"), parts.at(i)->toDb());
    b.head.setValue(payment ? S("SupplierId") : S("ClientId"), partnerId);
    b.head.setValue(payment ? S("PayStyle") : S("ChargeStyle"), S(style));
    // A bank id of 0 writes no bank or pay type, as for the prepayment offset of day 64, where no
    // money moves.
    if (bankId > 0) {
        b.head.setValue(S("BankId"), bankId);
        b.head.setValue(S("PayTypeID"), bankId == m_cashBank ? m_payCash : m_payTransfer);
    }
    b.head.setValue(S("Amount"), amount.toDb());
    b.head.setValue(S("Memo"), payment ? S("结算货款") : S("收回货款"));
    save(b);
}

// An advance names no bill to settle; it is paid to or received from the partner through m_icbc by
// transfer.
void Trader::advance(bool payment, int partnerId, double amount)
{
    if (partnerId <= 0)
        return;
    Bill b(bills::billKind(payment ? S("Pay") : S("Charge")));
    b.head.setValue(payment ? S("SupplierId") : S("ClientId"), partnerId);
    b.head.setValue(payment ? S("PayStyle") : S("ChargeStyle"), payment ? S("预付款") : S("预收款"));
    b.head.setValue(S("BankId"), m_icbc);
    b.head.setValue(S("PayTypeID"), m_payTransfer);
    b.head.setValue(S("Amount"), Money::fromDouble(amount).toDb());
    b.head.setValue(S("Memo"), payment ? S("预付下季度货款") : S("客户预付货款"));
    save(b);
}

// Lines are given by income or expense type code and amount. Money from the cash account is paid
// in cash; the other accounts use transfer.
void Trader::cashBill(const char *kind, int bankId, const QList<QPair<const char *, double>> &lines, const QString &memo)
{
    Bill b(bills::billKind(S(kind)));
    b.head.setValue(S("BankId"), bankId);
    b.head.setValue(S("PayTypeId"), bankId == m_cashBank ? m_payCash : m_payTransfer);
    b.head.setValue(S("Memo"), memo);
    for (const auto &[code, amount] : lines) {
        BillRow &l = b.addLine();
        l.setValue(S("IETypeCode"), S(code));
        l.setValue(S("Amount"), Money::fromDouble(amount).toDb());
    }
    save(b);
}

// Moves money between two of the shop's accounts.
void Trader::bankTransfer(int outBank, int inBank, double amount, const QString &memo)
{
    Bill b(bills::billKind(S("BankInOut")));
    b.head.setValue(S("OutBankId"), outBank);
    b.head.setValue(S("InBankId"), inBank);
    b.head.setValue(S("Amount"), Money::fromDouble(amount).toDb());
    b.head.setValue(S("Memo"), memo);
    save(b);
}

void Trader::moneyDay()
{
    // Each money event falls on one fixed day; other days have none.
    switch (m_day) {
    case 12: cashBill("Expense", m_icbc, {{"002001", 8000}}, S("门市部房租")); break;
    case 26: {
        // The supplier with the most purchases still to pay: its two oldest.
        QSqlQuery q = m_c.exec(S("SELECT SupplierId FROM vPayBuyBill WHERE NotPayAmount > 0 GROUP BY SupplierId "
                                 "ORDER BY COUNT(*) DESC, SupplierId"));
        const int supplier = q.next() ? q.value(0).toInt() : 0;
        q.finish();
        settleOldest(true, supplier, 2, 1, "应付款", m_icbc);
        break;
    }
    // The supplier with the second largest payable gets the advance that day 64 offsets.
    case 33: advance(true, largestBalance(true, 1), 5000); break;
    case 40: settleOldest(false, largestBalance(false, 0), 2, 1, "应收款", m_icbc); break;
    case 45: cashBill("Expense", m_icbc, {{"002002", 1260.5}, {"002006", 399}}, S("水电费和电话费")); break;
    case 50: bankTransfer(m_icbc, m_cashBank, 3000, S("从工商银行提取备用金")); break;
    case 57: cashBill("Income", m_cashBank, {{"001003", 320}}, S("纸箱废品")); break;
    case 64: {
        // The advance of day 33 settles that supplier's oldest purchases.
        QSqlQuery q = m_c.exec(S("SELECT SupplierId, PrePay FROM B_Supplier WHERE PrePay > 0 ORDER BY SupplierId"));
        // The first supplier in id order with a prepayment is taken.
        const bool found = q.next();
        const int supplier = found ? q.value(0).toInt() : 0;
        const double prePay = found ? q.value(1).toDouble() : 0;
        q.finish();
        if (found) {
            const framework::RowSet open = finance::OpenBillsToSettle(m_c, true, supplier);
            double openTotal = 0;
            // Only the first three open bills count, matching the three bills settleOldest takes
            // below.
            for (int r = 0; r < open.rowCount() && r < 3; ++r)
                openTotal += std::max(0.0, open.value(r, S("NotPayAmount")).toDouble());
            if (openTotal > 0)
                settleOldest(true, supplier, 3, std::min(1.0, prePay / openTotal), "预付冲应付", 0);
        }
        break;
    }
    case 68: advance(false, largestBalance(false, 2), 3000); break;
    case 70: settleOldest(false, largestBalance(false, 1), 4, 0.5, "应收款", m_icbc); break;
    case 78: {
        // A direct payment of 2,000 to the supplier with the third largest payable, tied to no
        // bill.
        Bill b(bills::billKind(S("Pay")));
        const int supplier = largestBalance(true, 2);
        if (supplier <= 0)
            break;
        b.head.setValue(S("SupplierId"), supplier);
        b.head.setValue(S("PayStyle"), S("直接付款"));
        b.head.setValue(S("BankId"), m_icbc);
        b.head.setValue(S("PayTypeID"), m_payTransfer);
        b.head.setValue(S("Amount"), Money::whole(2000).toDb());
        b.head.setValue(S("Memo"), S("支付部分欠款"));
        save(b);
        break;
    }
    case 84: bankTransfer(m_icbc, m_ccb, 50000, S("工行转建行")); break;
    default: break;
    }
}

// load() runs first. Each day then moves stock to the shop and branch, delivers and places
// purchase orders, runs the day's fixed event, delivers and places sales orders, makes the day's
// sales, and ends with money. Deliveries come before new orders, so an order never delivers on the
// day it is placed.
QMap<QString, int> Trader::run()
{
    load();
    for (m_day = 0; m_day < kDays; ++m_day) {
        // Day 0 only buys the opening stock; the shop opens and trading starts on day 1.
        if (m_day == 0) {
            openingStock();
            continue;
        }
        if (m_day == 1)
            stockShop(true);
        // The branch is filled on days 2, 30, 58 and 86.
        if (m_day % 28 == 2)
            stockBranch();
        // The shop is refilled on days 15, 29, 43, 57, 71 and 85.
        if (m_day % 14 == 1 && m_day > 1)
            stockShop(false);
        deliverPurchaseOrders();
        // Purchase orders go out on days 5, 12, 19 and so on; direct purchases follow a day later
        // on 6, 13, 20, after the deliveries of that morning.
        if (m_day % 7 == 5)
            placePurchaseOrder();
        if (m_day % 7 == 6)
            directPurchase();
        switch (m_day) {
        case 20: purchaseReturn(false); break;
        case 24: assemble(S("节日礼盒A"), 20); break;
        case 35: salesReturn(false); break;
        case 48: purchaseReturn(true); break;
        case 50: saveModel(S("文具套装")); break;
        case 52:
            assemble(S("文具套装"), 30);
            assemble(S("洗护套装"), 12);
            break;
        case 62: salesReturn(true); break;
        case 74:
            assemble(S("节日礼盒C"), 16);
            assemble(S("厨房清洁套装"), 20);
            break;
        case 80: lossOut(); break;
        case 88: checkShop(); break;
        default: break;
        }
        deliverSalesOrders();
        if (m_day % 7 == 3)
            placeSalesOrder();
        // A credit sale every third day from day 1; a till sale every even day.
        if (m_day % 3 == 1)
            saleOnAccount();
        if (m_day % 2 == 0)
            cashSale();
        // Money comes last, so settlements see the bills saved earlier that day.
        moneyDay();
    }
    return m_counts;
}

} // namespace

// The run's bill counts per kind are returned. Any failure throws out of run() after the bills
// saved so far.
QMap<QString, int> generateDemoBusiness(Connection &c, const QDate &workingDate)
{
    Trader t(c, workingDate);
    return t.run();
}

} // namespace zg::maintenance
