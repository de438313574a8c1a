#include "posting.h"

#include "billmessages.h"
#include "linecalc.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "framework/billno.h"
#include "framework/dbhelpers.h"
#include "postingerror.h"

#include <QMap>
#include <QSqlQuery>
#include <QSet>
#include <cmath>

namespace zg::bills {

namespace {

using P = QVariantMap;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

QString orderDetailTable(OrderKind k)
{
    return k == OrderKind::Purchase ? S("I_BOrderDetail") : S("O_SOrderDetail");
}

QString orderTable(OrderKind k)
{
    return k == OrderKind::Purchase ? S("I_BOrder") : S("O_SOrder");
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

void Posting::PostStock(int storeId, const QList<BillRow> &lines, bool in)
{
    // The goods rows are touched first, in GoodsId order: that reads IsStock
    // and locks each goods for the rest of the transaction, so two
    // workstations posting the same goods always queue in the same order
    // (the cost price posting locks them the same way) instead of waiting
    // for each other.
    QMap<int, bool> stocked;
    for (const BillRow &line : lines)
        if (!line.isEmpty(S("GoodsId")))
            stocked.insert(line.integer(S("GoodsId")), false);
    const QString lockSql = S("UPDATE B_Goods SET IsStock = IsStock WHERE GoodsId = :GoodsId RETURNING IsStock");
    for (auto it = stocked.begin(); it != stocked.end(); ++it) {
        QSqlQuery &lock = m_c.runCached(lockSql, {{S("GoodsId"), it.key()}});
        it.value() = lock.next() && !lock.value(0).isNull() && lock.value(0).toInt() == 1;
        lock.finish();
    }
    // One statement creates the row on the first posting or changes it: the
    // quantity it returns already holds every earlier line and every
    // committed posting of other workstations.
    const QString upsertSql(
        S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity, ValidDate) "
          "VALUES (:GoodsId, :StoreId, :Quantity, :ValidDate) "
          "ON CONFLICT (GoodsId, StoreId) DO UPDATE SET "
          "Quantity = RoundTo(COALESCE(D_Stock.Quantity, 0) + excluded.Quantity, 4), "
          "ValidDate = COALESCE(excluded.ValidDate, D_Stock.ValidDate) "
          "RETURNING Quantity"));
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("GoodsId")) || !stocked.value(line.integer(S("GoodsId"))))
            continue;
        const QVariant goodsId = line.value(S("GoodsId"));
        const Qty change = signedValue(in, line.qty(S("Quantity")));
        const QVariant validDate = line.isEmpty(S("ValidDate")) ? QVariant() : line.value(S("ValidDate"));
        QSqlQuery &upsert = m_c.runCached(upsertSql, {{S("GoodsId"), goodsId},
                                                     {S("StoreId"), storeId},
                                                     {S("Quantity"), change.toDb()},
                                                     {S("ValidDate"), validDate}});
        const Qty after = upsert.next() ? Qty::fromDb(upsert.value(0)) : Qty();
        upsert.finish();
        // Whatever takes stock away is checked: an outgoing line, and an
        // incoming one with a negative quantity (the red reversal of a
        // purchase). What raises stock is never refused.
        if (change.isNegative() && !m_negStock && after.isNegative()) {
            QVariant name;
            framework::GetFieldValue(m_c, S("B_Goods"), S("GoodsId"), goodsId, S("Name"), &name);
            throw PostingError(msg::NegativeStock(name.toString()));
        }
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
        if (line.isEmpty(S("GoodsId")))
            continue;
        const Qty qty = line.qty(S("Quantity"));
        const Rate discount = line.has(S("Discount")) ? line.rate(S("Discount")) : Rate();
        Sum &s = byGoods[line.integer(S("GoodsId"))];
        s.q += qty;
        s.a = s.a + line.price(S("Price")) * qty * (discount.isPositive() ? discountFactor(discount) : Exact::whole(1));
    }
    for (auto it = byGoods.cbegin(); it != byGoods.cend(); ++it) {
        const Qty Q = it.value().q;
        if (Q.isZero())
            continue;
        const Price price = it.value().a.dividedBy(Q.exact(), Price::scale).toCostPrice();
        const Qty q = signedValue(add, Q);
        const P id{{S("GoodsId"), it.key()}};
        // Touching the row first locks it against a concurrent cost update
        // and reads the current cost in the same step.
        const Price C = Price::fromDb(
            m_c.scalar(S("UPDATE B_Goods SET CPrice = CPrice WHERE GoodsId = :GoodsId RETURNING CPrice"), id));
        const Qty stockQty = Qty::fromDb(m_c.scalar(S("SELECT SUM(Quantity) FROM D_Stock WHERE GoodsId = :GoodsId"), id));
        const Price N = MovingAverageCost(stockQty, C, q, price);
        if (N.isPositive())
            m_c.runCached(S("UPDATE B_Goods SET CPrice = :CPrice WHERE GoodsId = :GoodsId"),
                     {{S("CPrice"), N.toDb()}, {S("GoodsId"), it.key()}});
    }
}

void Posting::PostOrderTake(const QList<BillRow> &lines, OrderKind kind, bool add)
{
    const QString takeSql = S("UPDATE ") + orderDetailTable(kind)
                            + S(" SET TakeQty = RoundTo(COALESCE(TakeQty, 0) + :Quantity, 4) "
                                "WHERE BillNo = :BillNo AND ItemNo = :Item");
    QStringList orders;
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("OrderBillNo")))
            continue;
        const QString order = line.text(S("OrderBillNo"));
        m_c.runCached(takeSql, {{S("Quantity"), signedValue(add, line.qty(S("Quantity"))).toDb()},
                       {S("BillNo"), order},
                       {S("Item"), line.value(S("OrderItemNo"))}});
        if (!orders.contains(order))
            orders << order;
    }
    for (const QString &order : std::as_const(orders))
        UpdateOrderFinish(order, kind);
}

void Posting::UpdateOrderFinish(const QString &orderBillNo, OrderKind kind)
{
    // Quantities are stored at their scale on both backends, so the
    // comparison is exact.
    const QVariant open =
        m_c.scalar(S("SELECT COUNT(*) FROM ") + orderDetailTable(kind)
                       + S(" WHERE BillNo = :BillNo AND COALESCE(TakeQty, 0) < COALESCE(Quantity, 0)"),
                   {{S("BillNo"), orderBillNo}});
    m_c.runCached(S("UPDATE ") + orderTable(kind) + S(" SET IsFinish = :IsFinish WHERE BillNo = :BillNo"),
             {{S("IsFinish"), open.toInt() > 0 ? 0 : 1}, {S("BillNo"), orderBillNo}});
}

void Posting::postBalance(const QString &table, const QString &column, const QString &key, const QVariant &id,
                          bool add, Money amount)
{
    m_c.runCached(S("UPDATE ") + table + S(" SET ") + column + S(" = RoundTo(COALESCE(") + column + S(", 0) + :Amount, 4) WHERE ")
                 + key + S(" = :Id"),
             {{S("Amount"), signedValue(add, amount).toDb()}, {S("Id"), id}});
}

void Posting::PostPayable(const QVariant &supplierId, bool add, Money amount)
{
    postBalance(S("B_Supplier"), S("Payable"), S("SupplierId"), supplierId, add, amount);
}

void Posting::PostPrePay(const QVariant &supplierId, bool add, Money amount)
{
    postBalance(S("B_Supplier"), S("PrePay"), S("SupplierId"), supplierId, add, amount);
}

void Posting::PostReceive(const QVariant &clientId, bool add, Money amount)
{
    postBalance(S("B_Client"), S("Receive"), S("ClientId"), clientId, add, amount);
}

void Posting::PostPreReceive(const QVariant &clientId, bool add, Money amount)
{
    postBalance(S("B_Client"), S("PreReceive"), S("ClientId"), clientId, add, amount);
}

void Posting::PostBankAmount(const QVariant &bankId, bool add, Money amount)
{
    postBalance(S("B_Bank"), S("Amount"), S("BankId"), bankId, add, amount);
}

void Posting::PostTakeAmount(const QList<BillRow> &lines, int side, bool add)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("RBillNo")))
            continue;
        const int type = line.integer(S("BillType"));
        QString table;
        Money amount = line.money(S("Amount"));
        if (type == 1) {
            table = side == 1 ? S("I_Buy") : S("O_Sale1");
            amount = signedValue(add, amount);
        } else if (type == 2) {
            table = side == 1 ? S("I_BReturn") : S("O_SReturn");
            amount = signedValue(!add, amount);
        } else {
            continue;
        }
        m_c.runCached(S("UPDATE ") + table
                     + S(" SET TakeAmount = RoundTo(COALESCE(TakeAmount, 0) + :TakeAmount, 4) WHERE BillNo = :BillNo"),
                 {{S("TakeAmount"), amount.toDb()}, {S("BillNo"), line.value(S("RBillNo"))}});
    }
}

void Posting::PostBuyReturnQty(const QList<BillRow> &lines, bool add, bool isRCash)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("BuyBillNo")))
            continue;
        const QVariant buyNo = line.value(S("BuyBillNo"));
        m_c.runCached(S("UPDATE I_BuyDetail SET ReturnQty = RoundTo(COALESCE(ReturnQty, 0) + :Quantity, 4) "
                   "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                 {{S("Quantity"), signedValue(add, line.qty(S("Quantity"))).toDb()},
                  {S("BillNo"), buyNo},
                  {S("Item"), line.value(S("BuyItemNo"))}});
        if (!isRCash)
            m_c.runCached(S("UPDATE I_Buy SET ReturnAmount = RoundTo(COALESCE(ReturnAmount, 0) + :ReturnAmount, 4) "
                       "WHERE BillNo = :BillNo"),
                     {{S("ReturnAmount"), signedValue(add, line.money(S("Amount"))).toDb()}, {S("BillNo"), buyNo}});
    }
}

void Posting::PostSaleReturnQty(const QList<BillRow> &lines, bool add, bool isRCash)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("SaleBillNo")))
            continue;
        const QVariant saleNo = line.value(S("SaleBillNo"));
        const P qty{{S("Quantity"), signedValue(add, line.qty(S("Quantity"))).toDb()},
                    {S("BillNo"), saleNo},
                    {S("Item"), line.value(S("SaleItemNo"))}};
        const bool onAccount =
            !m_c.scalar(S("SELECT BillNo FROM O_Sale1 WHERE BillNo = :BillNo"), {{S("BillNo"), saleNo}}).isNull();
        if (!onAccount) {
            m_c.runCached(S("UPDATE O_Sale2Detail SET ReturnQty = RoundTo(COALESCE(ReturnQty, 0) + :Quantity, 4) "
                       "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                     qty);
            continue;
        }
        m_c.runCached(S("UPDATE O_Sale1Detail SET ReturnQty = RoundTo(COALESCE(ReturnQty, 0) + :Quantity, 4) "
                   "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                 qty);
        if (!isRCash)
            m_c.runCached(S("UPDATE O_Sale1 SET ReturnAmount = RoundTo(COALESCE(ReturnAmount, 0) + :ReturnAmount, 4) "
                       "WHERE BillNo = :BillNo"),
                     {{S("ReturnAmount"), signedValue(add, line.money(S("Amount"))).toDb()}, {S("BillNo"), saleNo}});
    }
}

void Posting::PostLastBuy(const BillRow &head, const QList<BillRow> &lines)
{
    const QString sql = S("UPDATE B_Goods SET EndBuy = :EndBuy, SupplierId = :SupplierId WHERE GoodsId = :GoodsId");
    for (const BillRow &line : lines)
        m_c.runCached(sql, {{S("EndBuy"), head.value(S("BillDate"))},
                    {S("SupplierId"), head.value(S("SupplierId"))},
                    {S("GoodsId"), line.value(S("GoodsId"))}});
}

void Posting::PostLastSale(const BillRow &head, const QList<BillRow> &lines)
{
    const QString sql = S("UPDATE B_Goods SET EndSale = :EndSale WHERE GoodsId = :GoodsId");
    for (const BillRow &line : lines)
        m_c.runCached(sql, {{S("EndSale"), head.value(S("BillDate"))}, {S("GoodsId"), line.value(S("GoodsId"))}});
}

void Posting::AutoAssemble(const BillRow &head, const QList<BillRow> &lines)
{
    const QString saleNo = head.text(S("BillNo"));
    QList<BillRow> generated;
    QString today;
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("GoodsId")))
            continue;
        QSqlQuery model = m_c.exec(
            S("SELECT a.BillNo, a.Quantity FROM D_MMaterial a LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId "
              "WHERE COALESCE(b.IsCombine, 0) = 1 AND COALESCE(b.IsStock, 1) = 0 AND a.GoodsId = :GoodsId "
              "ORDER BY a.BillDate DESC, a.BillNo DESC LIMIT 1"),
            {{S("GoodsId"), line.value(S("GoodsId"))}});
        if (!model.next())
            continue;
        const QString modelNo = model.value(0).toString();
        const Qty modelQty = Qty::fromDb(model.value(1));
        model.finish();
        if (!modelQty.isPositive())
            continue;

        const QString no = framework::NewBillNo(m_c, S("Combine"));
        if (no.isEmpty())
            throw PostingError(msg::NoBillNo);
        if (today.isEmpty())
            today = m_c.scalar(m_c.dialect().serverNowSql()).toString().left(10);

        struct Part
        {
            QVariant goodsId;
            Qty qty;
            Rate unitRate;
        };
        QList<Part> parts;
        QSqlQuery pq = m_c.exec(S("SELECT a.GoodsId, a.Quantity, b.UnitRate FROM D_MMaterialDetail a "
                                  "LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId WHERE a.BillNo = :BillNo "
                                  "ORDER BY a.ItemNo"),
                                {{S("BillNo"), modelNo}});
        while (pq.next())
            parts.append({pq.value(0), Qty::fromDb(pq.value(1)), Rate::fromDb(pq.value(2))});
        pq.finish();

        const Qty sold = line.qty(S("Quantity"));
        QList<BillRow> rows;
        Money total;
        int item = 0;
        for (const Part &p : std::as_const(parts)) {
            BillRow r;
            const Qty qty = (p.qty * sold).dividedBy(modelQty.exact(), Qty::scale).toQty();
            const Price price = GetCostPrice(p.goodsId.toInt());
            const Money amount = (price * qty).toMoney();
            r.setValue(S("BillNo"), no);
            r.setValue(S("ItemNo"), ++item);
            r.setValue(S("GoodsId"), p.goodsId);
            r.setValue(S("Quantity"), qty);
            r.setValue(S("Price"), price);
            r.setValue(S("Amount"), amount);
            // Without a pack unit the whole quantity counts as packs.
            Qty packs = qty, odd;
            if (p.unitRate.isPositive()) {
                const Packs split = splitPacks(qty, p.unitRate);
                packs = split.PackQty;
                odd = split.OddmentQty;
            }
            r.setValue(S("PackQty"), packs);
            r.setValue(S("OddmentQty"), odd);
            total += amount;
            rows << r;
        }
        m_c.exec(S("INSERT INTO D_Combine (BillNo, BillDate, StoreId, EmployId, GoodsId, Quantity, Price, Amount, "
                   "IsCombine, Operator, SBillNo, Memo) VALUES (:BillNo, :BillDate, :StoreId, :EmployId, :GoodsId, "
                   ":Quantity, :Price, :Amount, 1, :Operator, :SBillNo, :Memo)"),
                 {{S("BillNo"), no},
                  {S("BillDate"), today},
                  {S("StoreId"), head.value(S("StoreId"))},
                  {S("EmployId"), head.value(S("ExeManId"))},
                  {S("GoodsId"), line.value(S("GoodsId"))},
                  {S("Quantity"), sold.toDb()},
                  {S("Price"), sold.isZero() ? Price().toDb()
                                             : total.exact().dividedBy(sold.exact(), Price::scale).toCostPrice().toDb()},
                  {S("Amount"), total.toDb()},
                  {S("Operator"), m_operator},
                  {S("SBillNo"), saleNo},
                  {S("Memo"), S("由销售单") + saleNo + S("生成")}});
        const QString insSql(S("INSERT INTO D_CombineDetail (BillNo, ItemNo, GoodsId, Quantity, PackQty, "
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
        PostStock(head.integer(S("StoreId")), generated, false);
}

void Posting::UndoAutoAssemble(const BillRow &head)
{
    const P no{{S("SBillNo"), head.value(S("BillNo"))}};
    QList<BillRow> parts;
    QSqlQuery q = m_c.exec(S("SELECT a.GoodsId, a.Quantity FROM D_CombineDetail a "
                             "JOIN D_Combine b ON a.BillNo = b.BillNo WHERE b.SBillNo = :SBillNo "
                             "ORDER BY a.BillNo, a.ItemNo"),
                           no);
    while (q.next()) {
        BillRow r;
        r.setValue(S("GoodsId"), q.value(0));
        r.setValue(S("Quantity"), q.value(1));
        parts << r;
    }
    q.finish();
    PostStock(head.integer(S("StoreId")), parts, true);
    m_c.exec(S("DELETE FROM D_CombineDetail WHERE BillNo IN (SELECT BillNo FROM D_Combine WHERE SBillNo = :SBillNo)"),
             no);
    m_c.exec(S("DELETE FROM D_Combine WHERE SBillNo = :SBillNo"), no);
}

Qty Posting::GetStockQty(int goodsId, int storeId)
{
    const QVariant v = storeId != 0
        ? m_c.scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = :GoodsId AND StoreId = :StoreId"),
                     {{S("GoodsId"), goodsId}, {S("StoreId"), storeId}})
        : m_c.scalar(S("SELECT SUM(Quantity) FROM D_Stock WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}});
    return Qty::fromDb(v);
}

Price Posting::GetCostPrice(int goodsId)
{
    return Price::fromDb(
        m_c.scalar(S("SELECT CPrice FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}}));
}

bool Posting::IsOverCredit(const QVariant &clientId, Money amount)
{
    QSqlQuery q = m_c.exec(S("SELECT Credit, COALESCE(Receive, 0) - COALESCE(PreReceive, 0) FROM B_Client "
                             "WHERE ClientId = :ClientId"),
                           {{S("ClientId"), clientId}});
    if (!q.next())
        return false;
    const Money credit = Money::fromDb(q.value(0));
    const Money open = Money::fromDb(q.value(1));
    return !credit.isZero() && open + amount > credit;
}

} // namespace zg::bills
