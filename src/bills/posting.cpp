#include "posting.h"

#include "billmessages.h"
#include "linecalc.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/jsonrows.h"
#include "db/schema.h"
#include "framework/billno.h"
#include "framework/dbhelpers.h"
#include "postingerror.h"

#include <map>
#include <QMap>
#include <QSqlQuery>
#include <QSet>
#include <cmath>

namespace zg::bills {

namespace {

using P = QVariantMap;

QString orderDetailTable(OrderKind k)
{
    return k == OrderKind::Purchase ? QStringLiteral("I_BOrderDetail") : QStringLiteral("O_SOrderDetail");
}

QString orderTable(OrderKind k)
{
    return k == OrderKind::Purchase ? QStringLiteral("I_BOrder") : QStringLiteral("O_SOrder");
}

template <int Scale>
Fixed<Scale> signedValue(bool add, Fixed<Scale> v)
{
    return add ? v : -v;
}

} // namespace

Price MovingAverageCost(Qty S, Price C, Qty q, Price P)
{
    if (S.isZero() || C.isZero())
        return P;
    if (S.isNegative() || !P.isPositive())
        return C;
    const Qty after = S + q;
    if (!after.isPositive())
        return C;
    const Exact value = q * P + S * C;
    if (value.sign() <= 0)
        return C;
    return value.dividedBy(after.exact(), Price::scale).toCostPrice();
}

Posting::Posting(db::Connection &c, bool negStock, const QString &operatorName)
    : m_c(c), m_negStock(negStock), m_operator(operatorName)
{
}

namespace {

/// Goods ids as rows of one JSON parameter, field "g".
db::JsonRows goodsRows(const QList<int> &ids)
{
    db::JsonRows rows;
    for (const int id : ids) {
        rows.newRow();
        rows.add("g", qint64(id));
    }
    return rows;
}

const QList<db::JsonField> GoodsField{{QStringLiteral("g"), db::ColType::Int}};

} // namespace

QString Posting::jsonRows(const QString &alias, const QList<db::JsonField> &fields) const
{
    return m_c.dialect().jsonRows(alias, fields);
}

QHash<int, Posting::LockedGoods> Posting::lockGoods(const QList<int> &goodsIds, bool withStock, bool *stockRead)
{
    // Ordered by GoodsId: two workstations posting the same goods queue in
    // the same order instead of waiting for each other.
    const QString lockClause = m_c.dialect().lockRowsForUpdate();
    // Where rows are locked one by one (PostgreSQL) the stock is read by a
    // statement of its own after the lock: a statement that waited for a
    // lock still reads other tables as they were when it started, so a
    // subquery here could miss the stock of the posting it waited for.
    // Without row locks the writer already holds the whole database.
    const bool stockHere = withStock && lockClause.isEmpty();
    if (stockRead)
        *stockRead = stockHere;
    const QString sql = QStringLiteral("SELECT GoodsId, IsStock, CPrice")
                        + (stockHere ? QStringLiteral(", (SELECT SUM(s.Quantity) FROM D_Stock s WHERE s.GoodsId = B_Goods.GoodsId)")
                                     : QString())
                        + QStringLiteral(" FROM B_Goods WHERE GoodsId IN (SELECT g FROM ")
                        + jsonRows(QStringLiteral("j"), GoodsField) + QStringLiteral(") ORDER BY GoodsId") + lockClause;
    db::KeptQuery &q = m_c.runCachedByPosition(sql, {goodsRows(goodsIds).text()});
    QHash<int, LockedGoods> out;
    out.reserve(goodsIds.size());
    while (q.next())
        out.insert(q.value(0).toInt(), {q.value(1), q.value(2), stockHere ? q.value(3) : QVariant()});
    q.finish();
    // Held until the transaction ends: remembered for it.
    if (m_c.inTransaction()) {
        if (m_lockedIn != m_c.transactionSerial()) {
            m_locked.clear();
            m_lockedIn = m_c.transactionSerial();
        }
        for (const int id : goodsIds) {
            const auto it = out.constFind(id);
            m_locked.insert(id, it == out.constEnd() ? QVariant() : it->isStock);
        }
    }
    return out;
}

QHash<int, QVariant> Posting::lockStockFlags(const QList<int> &goodsIds)
{
    QHash<int, QVariant> out;
    out.reserve(goodsIds.size());
    if (m_c.inTransaction() && m_lockedIn == m_c.transactionSerial()) {
        for (const int id : goodsIds) {
            const auto it = m_locked.constFind(id);
            if (it == m_locked.constEnd()) {
                out.clear();
                break;
            }
            out.insert(id, *it);
        }
        if (out.size() == goodsIds.size())
            return out;
    }
    const QHash<int, LockedGoods> locked = lockGoods(goodsIds);
    for (auto it = locked.cbegin(); it != locked.cend(); ++it)
        out.insert(it.key(), it->isStock);
    return out;
}

void Posting::PostStock(int storeId, const QList<BillRow> &lines, bool in)
{
    // The change of each goods, and what its lines do one after the other:
    // a line that takes stock away is refused when the stock after it,
    // earlier lines of the posting included, is below zero.
    struct Change
    {
        int line;
        Qty qty;
    };
    struct Move
    {
        Qty total;
        QList<Change> changes;
        QVariant validDate; // the last line's that has one
    };
    QMap<int, Move> moves; // by GoodsId
    for (int i = 0; i < lines.size(); ++i) {
        const BillRow &line = lines.at(i);
        if (line.isEmpty(QStringLiteral("GoodsId")))
            continue;
        Move &m = moves[line.integer(QStringLiteral("GoodsId"))];
        const Qty change = signedValue(in, line.qty(QStringLiteral("Quantity")));
        m.total += change;
        m.changes.append({i, change});
        if (!line.isEmpty(QStringLiteral("ValidDate")))
            m.validDate = line.value(QStringLiteral("ValidDate"));
    }
    if (moves.isEmpty())
        return;
    // The goods rows are locked first, before any stock row (the cost price
    // posting locks them the same way); this also reads which goods are
    // stocked. Lines of goods that are not are skipped.
    const QHash<int, QVariant> isStock = lockStockFlags(moves.keys());
    db::JsonRows rows;
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        const QVariant flag = isStock.value(it.key());
        if (flag.isNull() || flag.toInt() != 1)
            continue;
        rows.newRow();
        rows.add("g", qint64(it.key()));
        rows.add("q", it.value().total);
        rows.addValue("d", m_c.dialect().bindValue(it.value().validDate));
    }
    if (rows.isEmpty())
        return;
    // Whatever takes stock away is checked: an outgoing line, and an
    // incoming one with a negative quantity (the red reversal of a
    // purchase). What raises stock is never refused, so a posting that only
    // raises it (a purchase) needs no stock figures back.
    bool takesAway = false;
    for (auto it = moves.cbegin(); it != moves.cend() && !takesAway; ++it)
        for (const Change &c : it.value().changes)
            if (c.qty.isNegative()) {
                takesAway = true;
                break;
            }
    const bool check = takesAway && !m_negStock;
    // One statement creates the rows on the first posting or changes them:
    // the quantity it returns already holds every committed posting of
    // other workstations.
    const QString upsertSql = QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity, ValidDate) "
                                "SELECT m.g, CAST(? AS integer), RoundTo(m.q, 4), m.d FROM ")
                              + jsonRows(QStringLiteral("m"), {{QStringLiteral("g"), db::ColType::Int},
                                                  {QStringLiteral("q"), db::ColType::Qty},
                                                  {QStringLiteral("d"), db::ColType::Date}})
                              + QStringLiteral(" WHERE true ON CONFLICT (GoodsId, StoreId) DO UPDATE SET "
                                  "Quantity = RoundTo(COALESCE(D_Stock.Quantity, 0) + excluded.Quantity, 4), "
                                  "ValidDate = COALESCE(excluded.ValidDate, D_Stock.ValidDate)")
                              + (check ? QStringLiteral(" RETURNING GoodsId, Quantity") : QString());
    if (!check) {
        // Nothing to read back: the write joins the others of the bill.
        m_c.runLaterByPosition(upsertSql, {storeId, rows.text()});
        return;
    }
    db::KeptQuery &upsert = m_c.runCachedByPosition(upsertSql, {storeId, rows.text()});
    QHash<int, Qty> after;
    while (upsert.next())
        after.insert(upsert.value(0).toInt(), Qty::fromDb(upsert.value(1)));
    upsert.finish();
    // The goods named is the one of the first line that fails.
    int failedLine = -1, failedGoods = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const Move &m = moves[it.key()];
        Qty running = it.value() - m.total; // the stock before this posting
        for (const Change &c : m.changes) {
            running += c.qty;
            if (c.qty.isNegative() && running.isNegative()) {
                if (failedLine < 0 || c.line < failedLine) {
                    failedLine = c.line;
                    failedGoods = it.key();
                }
                break;
            }
        }
    }
    if (failedLine >= 0) {
        QVariant name;
        framework::GetFieldValue(m_c, QStringLiteral("B_Goods"), QStringLiteral("GoodsId"), failedGoods, QStringLiteral("Name"), &name);
        throw PostingError(msg::NegativeStock(name.toString()));
    }
}

void Posting::PostCostPrice(const QList<BillRow> &lines, bool add)
{
    struct Sum
    {
        Qty q;
        Exact a; // value at the bill's prices after discount, exact
    };
    QMap<int, Sum> byGoods; // ordered by GoodsId, so locks are always taken in one order
    for (const BillRow &line : lines) {
        if (line.isEmpty(QStringLiteral("GoodsId")))
            continue;
        const Qty qty = line.qty(QStringLiteral("Quantity"));
        const Rate discount = line.has(QStringLiteral("Discount")) ? line.rate(QStringLiteral("Discount")) : Rate();
        Sum &s = byGoods[line.integer(QStringLiteral("GoodsId"))];
        s.q += qty;
        s.a = s.a + line.price(QStringLiteral("Price")) * qty * (discount.isPositive() ? discountFactor(discount) : Exact::whole(1));
    }
    QList<int> goods;
    for (auto it = byGoods.cbegin(); it != byGoods.cend(); ++it)
        if (!it.value().q.isZero())
            goods << it.key();
    if (goods.isEmpty())
        return;
    // Locking the goods rows first holds off a concurrent cost update and
    // reads the current cost; the stock is read after the lock, so it
    // holds every posting committed before.
    bool stockRead = false;
    const QHash<int, LockedGoods> current = lockGoods(goods, true, &stockRead);
    QHash<int, Qty> stockOf;
    if (stockRead) {
        for (auto it = current.cbegin(); it != current.cend(); ++it)
            stockOf.insert(it.key(), Qty::fromDb(it->stock));
    } else {
        // One look-up of the stock index per goods: a join could have the
        // planner read the whole stock table for a bill's twenty goods.
        db::KeptQuery &sq = m_c.runCachedByPosition(
            QStringLiteral("SELECT j.g, (SELECT SUM(s.Quantity) FROM D_Stock s WHERE s.GoodsId = j.g) FROM ")
                + jsonRows(QStringLiteral("j"), GoodsField),
            {goodsRows(goods).text()});
        while (sq.next())
            stockOf.insert(sq.value(0).toInt(), Qty::fromDb(sq.value(1)));
        sq.finish();
    }
    db::JsonRows costs;
    for (const int id : std::as_const(goods)) {
        if (!current.contains(id)) // no such goods: nothing to store
            continue;
        const Sum &s = byGoods[id];
        const Price price = s.a.dividedBy(s.q.exact(), Price::scale).toCostPrice();
        const Price C = Price::fromDb(current.value(id).costPrice);
        const Price N = MovingAverageCost(stockOf.value(id), C, signedValue(add, s.q), price);
        // A goods bought again at its cost keeps it: its row is not
        // written again.
        if (!N.isPositive() || N == C)
            continue;
        costs.newRow();
        costs.add("g", qint64(id));
        costs.add("c", N);
    }
    if (costs.isEmpty())
        return;
    m_c.runLaterByPosition(QStringLiteral("UPDATE B_Goods SET CPrice = RoundTo(n.c, 6) FROM ")
                                + jsonRows(QStringLiteral("n"), {{QStringLiteral("g"), db::ColType::Int}, {QStringLiteral("c"), db::ColType::Price}})
                                + QStringLiteral(" WHERE B_Goods.GoodsId = n.g"),
                            {costs.text()});
}

void Posting::PostOrderTake(const QList<BillRow> &lines, OrderKind kind, bool add)
{
    // Lines delivering the same order line are added up first: one
    // statement changes each order line once.
    QMap<QPair<QString, int>, Qty> taken;
    QStringList orders;
    for (const BillRow &line : lines) {
        if (line.isEmpty(QStringLiteral("OrderBillNo")))
            continue;
        const QString order = line.text(QStringLiteral("OrderBillNo"));
        if (!orders.contains(order))
            orders << order;
        if (line.isEmpty(QStringLiteral("OrderItemNo"))) // names no order line
            continue;
        taken[{order, line.integer(QStringLiteral("OrderItemNo"))}] += signedValue(add, line.qty(QStringLiteral("Quantity")));
    }
    if (orders.isEmpty())
        return;
    const QString detail = orderDetailTable(kind);
    if (!taken.isEmpty()) {
        db::JsonRows rows;
        for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
            rows.newRow();
            rows.add("b", it.key().first);
            rows.add("i", qint64(it.key().second));
            rows.add("q", it.value());
        }
        m_c.runCachedByPosition(QStringLiteral("UPDATE ") + detail + QStringLiteral(" SET TakeQty = RoundTo(COALESCE(TakeQty, 0) + t.q, 4) FROM ")
                                    + jsonRows(QStringLiteral("t"), {{QStringLiteral("b"), db::ColType::Text},
                                                        {QStringLiteral("i"), db::ColType::Int},
                                                        {QStringLiteral("q"), db::ColType::Qty}})
                                    + QStringLiteral(" WHERE ") + detail + QStringLiteral(".BillNo = t.b AND ") + detail + QStringLiteral(".ItemNo = t.i"),
                                {rows.text()});
    }
    db::JsonRows orderRows;
    for (const QString &order : std::as_const(orders)) {
        orderRows.newRow();
        orderRows.add("b", order);
    }
    updateOrdersFinish(orderRows, kind);
}

void Posting::UpdateOrderFinish(const QString &orderBillNo, OrderKind kind)
{
    db::JsonRows order;
    order.newRow();
    order.add("b", orderBillNo);
    updateOrdersFinish(order, kind);
}

void Posting::updateOrdersFinish(const db::JsonRows &orders, OrderKind kind)
{
    // Quantities are stored at their scale on both backends, so the
    // comparison is exact.
    const QString order = orderTable(kind);
    m_c.runCachedByPosition(QStringLiteral("UPDATE ") + order + QStringLiteral(" SET IsFinish = CASE WHEN EXISTS (SELECT 1 FROM ")
                                + orderDetailTable(kind) + QStringLiteral(" d WHERE d.BillNo = ") + order
                                + QStringLiteral(".BillNo AND COALESCE(d.TakeQty, 0) < COALESCE(d.Quantity, 0)) THEN 0 ELSE 1 END "
                                    "WHERE ")
                                + m_c.dialect().inJsonRows(QStringLiteral("BillNo"), {QStringLiteral("b"), db::ColType::Text}),
                            {orders.text()});
}

void Posting::postBalance(const QString &table, const QString &column, const QString &key, const QVariant &id,
                          bool add, Money amount)
{
    m_c.runLater(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column + QStringLiteral(" = RoundTo(COALESCE(") + column + QStringLiteral(", 0) + :Amount, 4) WHERE ")
                 + key + QStringLiteral(" = :Id"),
             {{QStringLiteral("Amount"), signedValue(add, amount).toDb()}, {QStringLiteral("Id"), id}});
}

void Posting::PostPayable(const QVariant &supplierId, bool add, Money amount)
{
    postBalance(QStringLiteral("B_Supplier"), QStringLiteral("Payable"), QStringLiteral("SupplierId"), supplierId, add, amount);
}

void Posting::PostPrePay(const QVariant &supplierId, bool add, Money amount)
{
    postBalance(QStringLiteral("B_Supplier"), QStringLiteral("PrePay"), QStringLiteral("SupplierId"), supplierId, add, amount);
}

void Posting::PostReceive(const QVariant &clientId, bool add, Money amount)
{
    postBalance(QStringLiteral("B_Client"), QStringLiteral("Receive"), QStringLiteral("ClientId"), clientId, add, amount);
}

void Posting::PostPreReceive(const QVariant &clientId, bool add, Money amount)
{
    postBalance(QStringLiteral("B_Client"), QStringLiteral("PreReceive"), QStringLiteral("ClientId"), clientId, add, amount);
}

void Posting::PostBankAmount(const QVariant &bankId, bool add, Money amount)
{
    postBalance(QStringLiteral("B_Bank"), QStringLiteral("Amount"), QStringLiteral("BankId"), bankId, add, amount);
}

void Posting::PostTakeAmount(const QList<BillRow> &lines, int side, bool add)
{
    // The settled amounts summed per bill, then one statement per bill table
    // for all of them. The bills are taken in number order, the same order
    // for every workstation, so two settlements of the same bills wait for
    // each other instead of deadlocking.
    std::map<QString, Money> byTable[2]; // 0: the bills, 1: their returns
    for (const BillRow &line : lines) {
        if (line.isEmpty(QStringLiteral("RBillNo")))
            continue;
        const int type = line.integer(QStringLiteral("BillType"));
        const Money amount = line.money(QStringLiteral("Amount"));
        if (type == 1)
            byTable[0][line.text(QStringLiteral("RBillNo"))] += signedValue(add, amount);
        else if (type == 2)
            byTable[1][line.text(QStringLiteral("RBillNo"))] += signedValue(!add, amount);
    }
    const QString tables[2] = {side == 1 ? QStringLiteral("I_Buy") : QStringLiteral("O_Sale1"), side == 1 ? QStringLiteral("I_BReturn") : QStringLiteral("O_SReturn")};
    for (int k = 0; k < 2; ++k) {
        if (byTable[k].empty())
            continue;
        db::JsonRows rows;
        for (const auto &[billNo, amount] : byTable[k]) {
            rows.newRow();
            rows.add("b", billNo);
            rows.add("a", amount);
        }
        const QString &table = tables[k];
        m_c.runCachedByPosition(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET TakeAmount = RoundTo(COALESCE(TakeAmount, 0) + t.a, 4) FROM ")
                                    + jsonRows(QStringLiteral("t"), {{QStringLiteral("b"), db::ColType::Text}, {QStringLiteral("a"), db::ColType::Money}})
                                    + QStringLiteral(" WHERE ") + table + QStringLiteral(".BillNo = t.b"),
                                {rows.text()});
    }
}

void Posting::PostBuyReturnQty(const QList<BillRow> &lines, bool add, bool isRCash)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(QStringLiteral("BuyBillNo")))
            continue;
        const QVariant buyNo = line.value(QStringLiteral("BuyBillNo"));
        m_c.runCached(QStringLiteral("UPDATE I_BuyDetail SET ReturnQty = RoundTo(COALESCE(ReturnQty, 0) + :Quantity, 4) "
                   "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                 {{QStringLiteral("Quantity"), signedValue(add, line.qty(QStringLiteral("Quantity"))).toDb()},
                  {QStringLiteral("BillNo"), buyNo},
                  {QStringLiteral("Item"), line.value(QStringLiteral("BuyItemNo"))}});
        if (!isRCash)
            m_c.runCached(QStringLiteral("UPDATE I_Buy SET ReturnAmount = RoundTo(COALESCE(ReturnAmount, 0) + :ReturnAmount, 4) "
                       "WHERE BillNo = :BillNo"),
                     {{QStringLiteral("ReturnAmount"), signedValue(add, line.money(QStringLiteral("Amount"))).toDb()}, {QStringLiteral("BillNo"), buyNo}});
    }
}

void Posting::PostSaleReturnQty(const QList<BillRow> &lines, bool add, bool isRCash)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(QStringLiteral("SaleBillNo")))
            continue;
        const QVariant saleNo = line.value(QStringLiteral("SaleBillNo"));
        const P qty{{QStringLiteral("Quantity"), signedValue(add, line.qty(QStringLiteral("Quantity"))).toDb()},
                    {QStringLiteral("BillNo"), saleNo},
                    {QStringLiteral("Item"), line.value(QStringLiteral("SaleItemNo"))}};
        const bool onAccount =
            !m_c.scalar(QStringLiteral("SELECT BillNo FROM O_Sale1 WHERE BillNo = :BillNo"), {{QStringLiteral("BillNo"), saleNo}}).isNull();
        if (!onAccount) {
            m_c.runCached(QStringLiteral("UPDATE O_Sale2Detail SET ReturnQty = RoundTo(COALESCE(ReturnQty, 0) + :Quantity, 4) "
                       "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                     qty);
            continue;
        }
        m_c.runCached(QStringLiteral("UPDATE O_Sale1Detail SET ReturnQty = RoundTo(COALESCE(ReturnQty, 0) + :Quantity, 4) "
                   "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                 qty);
        if (!isRCash)
            m_c.runCached(QStringLiteral("UPDATE O_Sale1 SET ReturnAmount = RoundTo(COALESCE(ReturnAmount, 0) + :ReturnAmount, 4) "
                       "WHERE BillNo = :BillNo"),
                     {{QStringLiteral("ReturnAmount"), signedValue(add, line.money(QStringLiteral("Amount"))).toDb()}, {QStringLiteral("BillNo"), saleNo}});
    }
}

QList<int> Posting::goodsOf(const QList<BillRow> &lines)
{
    QList<int> ids;
    QSet<int> seen;
    for (const BillRow &line : lines)
        if (!line.isEmpty(QStringLiteral("GoodsId"))) {
            const int id = line.integer(QStringLiteral("GoodsId"));
            if (!seen.contains(id)) {
                seen.insert(id);
                ids << id;
            }
        }
    return ids;
}

void Posting::PostLastBuy(const BillRow &head, const QList<BillRow> &lines)
{
    const QList<int> goods = goodsOf(lines);
    if (goods.isEmpty())
        return;
    // Rows that hold these values already are not written again (a shop
    // buys the same goods from the same supplier many times a day): no new
    // row version, no change of the supplier index.
    const QVariant date = head.value(QStringLiteral("BillDate")), supplier = head.value(QStringLiteral("SupplierId"));
    m_c.runLaterByPosition(QStringLiteral("UPDATE B_Goods SET EndBuy = ?, SupplierId = ? WHERE ")
                                + m_c.dialect().inJsonRows(QStringLiteral("GoodsId"), GoodsField.first())
                                + QStringLiteral(" AND (EndBuy IS DISTINCT FROM ? OR SupplierId IS DISTINCT FROM ?)"),
                            {date, supplier, goodsRows(goods).text(), date, supplier});
}

void Posting::PostLastSale(const BillRow &head, const QList<BillRow> &lines)
{
    const QList<int> goods = goodsOf(lines);
    if (goods.isEmpty())
        return;
    const QVariant date = head.value(QStringLiteral("BillDate"));
    m_c.runLaterByPosition(QStringLiteral("UPDATE B_Goods SET EndSale = ? WHERE ")
                                + m_c.dialect().inJsonRows(QStringLiteral("GoodsId"), GoodsField.first())
                                + QStringLiteral(" AND EndSale IS DISTINCT FROM ?"),
                            {date, goodsRows(goods).text(), date});
}

void Posting::AutoAssemble(const BillRow &head, const QList<BillRow> &lines)
{
    const QList<int> goods = goodsOf(lines);
    if (goods.isEmpty())
        return;
    // The latest material bill of each sold goods that is combined and not
    // stocked, for all lines at once: most sales have none.
    struct Model
    {
        QString billNo;
        Qty qty;
    };
    QHash<int, Model> models;
    db::KeptQuery &mq = m_c.runCachedByPosition(
        QStringLiteral("SELECT a.GoodsId, a.BillNo, a.Quantity FROM D_MMaterial a JOIN B_Goods b ON a.GoodsId = b.GoodsId "
          "WHERE COALESCE(b.IsCombine, 0) = 1 AND COALESCE(b.IsStock, 1) = 0 AND a.GoodsId IN (SELECT g FROM ")
            + jsonRows(QStringLiteral("j"), GoodsField) + QStringLiteral(") ORDER BY a.GoodsId, a.BillDate DESC, a.BillNo DESC"),
        {goodsRows(goods).text()});
    while (mq.next()) {
        const int id = mq.value(0).toInt();
        if (!models.contains(id))
            models.insert(id, {mq.value(1).toString(), Qty::fromDb(mq.value(2))});
    }
    mq.finish();
    if (models.isEmpty())
        return;

    // The parts of each material bill, read once.
    struct Part
    {
        QVariant goodsId;
        Qty qty;
        Rate unitRate;
    };
    QHash<QString, QList<Part>> partsOf;
    for (const Model &m : std::as_const(models)) {
        if (partsOf.contains(m.billNo))
            continue;
        QList<Part> &parts = partsOf[m.billNo];
        QSqlQuery pq = m_c.exec(QStringLiteral("SELECT a.GoodsId, a.Quantity, b.UnitRate FROM D_MMaterialDetail a "
                                  "LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId WHERE a.BillNo = :BillNo "
                                  "ORDER BY a.ItemNo"),
                                {{QStringLiteral("BillNo"), m.billNo}});
        while (pq.next())
            parts.append({pq.value(0), Qty::fromDb(pq.value(1)), Rate::fromDb(pq.value(2))});
        pq.finish();
    }

    // The numbers drawn below (the sale's own when it is new, and one per
    // assembly bill) hold their counters until the commit, and a new bill
    // takes its counter after every goods row it posts. So every goods row
    // this sale will post, sold goods and parts, is locked first, in one
    // ordered batch: a counter is never held while waiting for a goods row.
    QList<int> touched = goods;
    for (const QList<Part> &parts : std::as_const(partsOf))
        for (const Part &p : parts)
            touched << p.goodsId.toInt();
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    lockGoods(touched);

    const QString saleNo = m_ownBillNo ? m_ownBillNo() : head.text(QStringLiteral("BillNo"));
    QList<BillRow> generated;
    QString today;
    for (const BillRow &line : lines) {
        if (line.isEmpty(QStringLiteral("GoodsId")))
            continue;
        const auto model = models.constFind(line.integer(QStringLiteral("GoodsId")));
        if (model == models.constEnd())
            continue;
        const Qty modelQty = model->qty;
        if (!modelQty.isPositive())
            continue;

        // Thrown with its own reason: queued writes may travel with the draw.
        const QString no = framework::DrawBillNo(m_c, QStringLiteral("Combine"));
        if (no.isEmpty())
            throw PostingError(msg::NoBillNo);
        if (today.isEmpty())
            today = m_c.serverNow().left(10);
        const QList<Part> &parts = partsOf[model->billNo];

        const Qty sold = line.qty(QStringLiteral("Quantity"));
        QList<BillRow> rows;
        Money total;
        int item = 0;
        for (const Part &p : std::as_const(parts)) {
            BillRow r;
            const Qty qty = (p.qty * sold).dividedBy(modelQty.exact(), Qty::scale).toQty();
            const Price price = GetCostPrice(p.goodsId.toInt());
            const Money amount = (price * qty).toMoney();
            r.setValue(QStringLiteral("BillNo"), no);
            r.setValue(QStringLiteral("ItemNo"), ++item);
            r.setValue(QStringLiteral("GoodsId"), p.goodsId);
            r.setValue(QStringLiteral("Quantity"), qty);
            r.setValue(QStringLiteral("Price"), price);
            r.setValue(QStringLiteral("Amount"), amount);
            // Without a pack unit the whole quantity counts as packs.
            Qty packs = qty, odd;
            if (p.unitRate.isPositive()) {
                const Packs split = splitPacks(qty, p.unitRate);
                packs = split.PackQty;
                odd = split.OddmentQty;
            }
            r.setValue(QStringLiteral("PackQty"), packs);
            r.setValue(QStringLiteral("OddmentQty"), odd);
            total += amount;
            rows << r;
        }
        m_c.exec(QStringLiteral("INSERT INTO D_Combine (BillNo, BillDate, StoreId, EmployId, GoodsId, Quantity, Price, Amount, "
                   "IsCombine, Operator, SBillNo, Memo) VALUES (:BillNo, :BillDate, :StoreId, :EmployId, :GoodsId, "
                   ":Quantity, :Price, :Amount, 1, :Operator, :SBillNo, :Memo)"),
                 {{QStringLiteral("BillNo"), no},
                  {QStringLiteral("BillDate"), today},
                  {QStringLiteral("StoreId"), head.value(QStringLiteral("StoreId"))},
                  {QStringLiteral("EmployId"), head.value(QStringLiteral("ExeManId"))},
                  {QStringLiteral("GoodsId"), line.value(QStringLiteral("GoodsId"))},
                  {QStringLiteral("Quantity"), sold.toDb()},
                  {QStringLiteral("Price"), sold.isZero() ? Price().toDb()
                                             : total.exact().dividedBy(sold.exact(), Price::scale).toCostPrice().toDb()},
                  {QStringLiteral("Amount"), total.toDb()},
                  {QStringLiteral("Operator"), m_operator},
                  {QStringLiteral("SBillNo"), saleNo},
                  {QStringLiteral("Memo"), QStringLiteral("由销售单") + saleNo + QStringLiteral("生成")}});
        const QString insSql(QStringLiteral("INSERT INTO D_CombineDetail (BillNo, ItemNo, GoodsId, Quantity, PackQty, "
                                      "OddmentQty, Price, Amount) VALUES (:BillNo, :ItemNo, :GoodsId, :Quantity, "
                                      ":PackQty, :OddmentQty, :Price, :Amount)"));
        for (const BillRow &r : std::as_const(rows)) {
            P values;
            for (const QString &n : r.names())
                values.insert(n, r.value(n));
            m_c.runCached(insSql, values);
        }
        generated << rows;
    }
    if (!generated.isEmpty())
        PostStock(head.integer(QStringLiteral("StoreId")), generated, false);
}

void Posting::UndoAutoAssemble(const BillRow &head)
{
    const P no{{QStringLiteral("SBillNo"), head.value(QStringLiteral("BillNo"))}};
    QList<BillRow> parts;
    QSqlQuery q = m_c.exec(QStringLiteral("SELECT a.GoodsId, a.Quantity FROM D_CombineDetail a "
                             "JOIN D_Combine b ON a.BillNo = b.BillNo WHERE b.SBillNo = :SBillNo "
                             "ORDER BY a.BillNo, a.ItemNo"),
                           no);
    while (q.next()) {
        BillRow r;
        r.setValue(QStringLiteral("GoodsId"), q.value(0));
        r.setValue(QStringLiteral("Quantity"), q.value(1));
        parts << r;
    }
    q.finish();
    PostStock(head.integer(QStringLiteral("StoreId")), parts, true);
    m_c.exec(QStringLiteral("DELETE FROM D_CombineDetail WHERE BillNo IN (SELECT BillNo FROM D_Combine WHERE SBillNo = :SBillNo)"),
             no);
    m_c.exec(QStringLiteral("DELETE FROM D_Combine WHERE SBillNo = :SBillNo"), no);
}

Qty Posting::GetStockQty(int goodsId, int storeId)
{
    const QVariant v = storeId != 0
        ? m_c.scalar(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = :GoodsId AND StoreId = :StoreId"),
                     {{QStringLiteral("GoodsId"), goodsId}, {QStringLiteral("StoreId"), storeId}})
        : m_c.scalar(QStringLiteral("SELECT SUM(Quantity) FROM D_Stock WHERE GoodsId = :GoodsId"), {{QStringLiteral("GoodsId"), goodsId}});
    return Qty::fromDb(v);
}

Price Posting::GetCostPrice(int goodsId)
{
    return Price::fromDb(
        m_c.scalar(QStringLiteral("SELECT CPrice FROM B_Goods WHERE GoodsId = :GoodsId"), {{QStringLiteral("GoodsId"), goodsId}}));
}

bool Posting::IsOverCredit(const QVariant &clientId, Money amount)
{
    db::KeptQuery &q = m_c.runCached(QStringLiteral("SELECT Credit, COALESCE(Receive, 0) - COALESCE(PreReceive, 0) FROM B_Client "
                                   "WHERE ClientId = :ClientId"),
                                 {{QStringLiteral("ClientId"), clientId}});
    if (!q.next()) {
        q.finish();
        return false;
    }
    const Money credit = Money::fromDb(q.value(0));
    const Money open = Money::fromDb(q.value(1));
    q.finish();
    return !credit.isZero() && open + amount > credit;
}

} // namespace zg::bills
