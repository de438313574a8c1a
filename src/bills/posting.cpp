#include "posting.h"

#include "billmessages.h"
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

// Quantities and stock sums on SQLite are binary floats: 0.1 + 0.2 - 0.3 is
// not exactly 0. Anything closer to 0 than this counts as 0.
constexpr double Eps = 1e-9;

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

double signedValue(bool add, double v)
{
    return add ? v : -v;
}

} // namespace

double MovingAverageCost(double S, double C, double q, double P)
{
    if (std::abs(S) < Eps || C == 0)
        return P;
    if (S < 0 || P <= 0)
        return C;
    if (S + q < Eps)
        return C;
    if (q * P + S * C <= 0)
        return C;
    return (q * P + S * C) / (S + q);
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
    QSqlQuery lock = m_c.prepare(S("UPDATE B_Goods SET IsStock = IsStock WHERE GoodsId = :GoodsId RETURNING IsStock"));
    for (auto it = stocked.begin(); it != stocked.end(); ++it) {
        m_c.run(lock, {{S("GoodsId"), it.key()}});
        it.value() = lock.next() && !lock.value(0).isNull() && lock.value(0).toInt() == 1;
        lock.finish();
    }
    // One statement creates the row on the first posting or changes it: the
    // quantity it returns already holds every earlier line and every
    // committed posting of other workstations.
    QSqlQuery upsert = m_c.prepare(
        S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity, ValidDate) "
          "VALUES (:GoodsId, :StoreId, :Quantity, :ValidDate) "
          "ON CONFLICT (GoodsId, StoreId) DO UPDATE SET "
          "Quantity = COALESCE(D_Stock.Quantity, 0) + excluded.Quantity, "
          "ValidDate = COALESCE(excluded.ValidDate, D_Stock.ValidDate) "
          "RETURNING Quantity"));
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("GoodsId")) || !stocked.value(line.integer(S("GoodsId"))))
            continue;
        const QVariant goodsId = line.value(S("GoodsId"));
        const double q = line.number(S("Quantity"));
        const double change = in ? q : -q;
        const QVariant validDate = line.isEmpty(S("ValidDate")) ? QVariant() : line.value(S("ValidDate"));
        m_c.run(upsert, {{S("GoodsId"), goodsId},
                         {S("StoreId"), storeId},
                         {S("Quantity"), change},
                         {S("ValidDate"), validDate}});
        const double after = upsert.next() ? upsert.value(0).toDouble() : 0.0;
        upsert.finish();
        // Whatever takes stock away is checked: an outgoing line, and an
        // incoming one with a negative quantity (the red reversal of a
        // purchase). What raises stock is never refused.
        if (change < 0 && !m_negStock && after < -Eps) {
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
        double q = 0, a = 0;
    };
    QMap<int, Sum> byGoods; // ordered by GoodsId, so locks are always taken in one order
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("GoodsId")))
            continue;
        const double qty = line.number(S("Quantity"));
        double factor = 1.0;
        if (line.has(S("Discount")) && line.number(S("Discount")) > 0)
            factor = line.number(S("Discount")) / 100.0;
        Sum &s = byGoods[line.integer(S("GoodsId"))];
        s.q += qty;
        s.a += line.number(S("Price")) * qty * factor;
    }
    for (auto it = byGoods.cbegin(); it != byGoods.cend(); ++it) {
        const double Q = it.value().q;
        if (std::abs(Q) < Eps)
            continue;
        const double price = it.value().a / Q;
        const double q = add ? Q : -Q;
        const P id{{S("GoodsId"), it.key()}};
        // Touching the row first locks it against a concurrent cost update
        // and reads the current cost in the same step.
        const QVariant cost =
            m_c.scalar(S("UPDATE B_Goods SET CPrice = CPrice WHERE GoodsId = :GoodsId RETURNING CPrice"), id);
        const double C = cost.isNull() ? 0.0 : cost.toDouble();
        const QVariant stock = m_c.scalar(S("SELECT SUM(Quantity) FROM D_Stock WHERE GoodsId = :GoodsId"), id);
        const double stockQty = stock.isNull() ? 0.0 : stock.toDouble();
        const double N = MovingAverageCost(stockQty, C, q, price);
        if (N > 0)
            m_c.exec(S("UPDATE B_Goods SET CPrice = :CPrice WHERE GoodsId = :GoodsId"),
                     {{S("CPrice"), N}, {S("GoodsId"), it.key()}});
    }
}

void Posting::PostOrderTake(const QList<BillRow> &lines, OrderKind kind, bool add)
{
    QSqlQuery take = m_c.prepare(S("UPDATE ") + orderDetailTable(kind)
                                 + S(" SET TakeQty = COALESCE(TakeQty, 0) + :Quantity "
                                     "WHERE BillNo = :BillNo AND ItemNo = :Item"));
    QStringList orders;
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("OrderBillNo")))
            continue;
        const QString order = line.text(S("OrderBillNo"));
        m_c.run(take, {{S("Quantity"), signedValue(add, line.number(S("Quantity")))},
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
    // Quantities on SQLite are floats: 8 + 2 delivered may come back as
    // 9.999999999; a line counts as open only when clearly short.
    const QVariant open =
        m_c.scalar(S("SELECT COUNT(*) FROM ") + orderDetailTable(kind)
                       + S(" WHERE BillNo = :BillNo AND COALESCE(TakeQty, 0) < COALESCE(Quantity, 0) - 0.000001"),
                   {{S("BillNo"), orderBillNo}});
    m_c.exec(S("UPDATE ") + orderTable(kind) + S(" SET IsFinish = :IsFinish WHERE BillNo = :BillNo"),
             {{S("IsFinish"), open.toInt() > 0 ? 0 : 1}, {S("BillNo"), orderBillNo}});
}

void Posting::postBalance(const QString &sql, const QString &param, const QVariant &id, bool add, double amount)
{
    m_c.exec(sql, {{param, signedValue(add, amount)}, {S("Id"), id}});
}

void Posting::PostPayable(const QVariant &supplierId, bool add, double amount)
{
    postBalance(S("UPDATE B_Supplier SET Payable = COALESCE(Payable, 0) + :Payable WHERE SupplierId = :Id"),
                S("Payable"), supplierId, add, amount);
}

void Posting::PostPrePay(const QVariant &supplierId, bool add, double amount)
{
    postBalance(S("UPDATE B_Supplier SET PrePay = COALESCE(PrePay, 0) + :PrePay WHERE SupplierId = :Id"),
                S("PrePay"), supplierId, add, amount);
}

void Posting::PostReceive(const QVariant &clientId, bool add, double amount)
{
    postBalance(S("UPDATE B_Client SET Receive = COALESCE(Receive, 0) + :Receive WHERE ClientId = :Id"),
                S("Receive"), clientId, add, amount);
}

void Posting::PostPreReceive(const QVariant &clientId, bool add, double amount)
{
    postBalance(S("UPDATE B_Client SET PreReceive = COALESCE(PreReceive, 0) + :PreReceive WHERE ClientId = :Id"),
                S("PreReceive"), clientId, add, amount);
}

void Posting::PostBankAmount(const QVariant &bankId, bool add, double amount)
{
    postBalance(S("UPDATE B_Bank SET Amount = COALESCE(Amount, 0) + :Amount WHERE BankId = :Id"), S("Amount"),
                bankId, add, amount);
}

void Posting::PostTakeAmount(const QList<BillRow> &lines, int side, bool add)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("RBillNo")))
            continue;
        const int type = line.integer(S("BillType"));
        QString table;
        double amount = line.number(S("Amount"));
        if (type == 1) {
            table = side == 1 ? S("I_Buy") : S("O_Sale1");
            amount = signedValue(add, amount);
        } else if (type == 2) {
            table = side == 1 ? S("I_BReturn") : S("O_SReturn");
            amount = signedValue(!add, amount);
        } else {
            continue;
        }
        m_c.exec(S("UPDATE ") + table + S(" SET TakeAmount = COALESCE(TakeAmount, 0) + :TakeAmount WHERE BillNo = :BillNo"),
                 {{S("TakeAmount"), amount}, {S("BillNo"), line.value(S("RBillNo"))}});
    }
}

void Posting::PostBuyReturnQty(const QList<BillRow> &lines, bool add, bool isRCash)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("BuyBillNo")))
            continue;
        const QVariant buyNo = line.value(S("BuyBillNo"));
        m_c.exec(S("UPDATE I_BuyDetail SET ReturnQty = COALESCE(ReturnQty, 0) + :Quantity "
                   "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                 {{S("Quantity"), signedValue(add, line.number(S("Quantity")))},
                  {S("BillNo"), buyNo},
                  {S("Item"), line.value(S("BuyItemNo"))}});
        if (!isRCash)
            m_c.exec(S("UPDATE I_Buy SET ReturnAmount = COALESCE(ReturnAmount, 0) + :ReturnAmount WHERE BillNo = :BillNo"),
                     {{S("ReturnAmount"), signedValue(add, line.number(S("Amount")))}, {S("BillNo"), buyNo}});
    }
}

void Posting::PostSaleReturnQty(const QList<BillRow> &lines, bool add, bool isRCash)
{
    for (const BillRow &line : lines) {
        if (line.isEmpty(S("SaleBillNo")))
            continue;
        const QVariant saleNo = line.value(S("SaleBillNo"));
        const P qty{{S("Quantity"), signedValue(add, line.number(S("Quantity")))},
                    {S("BillNo"), saleNo},
                    {S("Item"), line.value(S("SaleItemNo"))}};
        const bool onAccount =
            !m_c.scalar(S("SELECT BillNo FROM O_Sale1 WHERE BillNo = :BillNo"), {{S("BillNo"), saleNo}}).isNull();
        if (!onAccount) {
            m_c.exec(S("UPDATE O_Sale2Detail SET ReturnQty = COALESCE(ReturnQty, 0) + :Quantity "
                       "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                     qty);
            continue;
        }
        m_c.exec(S("UPDATE O_Sale1Detail SET ReturnQty = COALESCE(ReturnQty, 0) + :Quantity "
                   "WHERE BillNo = :BillNo AND ItemNo = :Item"),
                 qty);
        if (!isRCash)
            m_c.exec(S("UPDATE O_Sale1 SET ReturnAmount = COALESCE(ReturnAmount, 0) + :ReturnAmount WHERE BillNo = :BillNo"),
                     {{S("ReturnAmount"), signedValue(add, line.number(S("Amount")))}, {S("BillNo"), saleNo}});
    }
}

void Posting::PostLastBuy(const BillRow &head, const QList<BillRow> &lines)
{
    QSqlQuery q = m_c.prepare(S("UPDATE B_Goods SET EndBuy = :EndBuy, SupplierId = :SupplierId WHERE GoodsId = :GoodsId"));
    for (const BillRow &line : lines)
        m_c.run(q, {{S("EndBuy"), head.value(S("BillDate"))},
                    {S("SupplierId"), head.value(S("SupplierId"))},
                    {S("GoodsId"), line.value(S("GoodsId"))}});
}

void Posting::PostLastSale(const BillRow &head, const QList<BillRow> &lines)
{
    QSqlQuery q = m_c.prepare(S("UPDATE B_Goods SET EndSale = :EndSale WHERE GoodsId = :GoodsId"));
    for (const BillRow &line : lines)
        m_c.run(q, {{S("EndSale"), head.value(S("BillDate"))}, {S("GoodsId"), line.value(S("GoodsId"))}});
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
        const double modelQty = model.value(1).toDouble();
        model.finish();
        if (!(modelQty > 0))
            continue;

        const QString no = framework::NewBillNo(m_c, S("Combine"));
        if (no.isEmpty())
            throw PostingError(msg::NoBillNo);
        if (today.isEmpty())
            today = m_c.scalar(m_c.dialect().serverNowSql()).toString().left(10);

        struct Part
        {
            QVariant goodsId;
            double qty, unitRate;
        };
        QList<Part> parts;
        QSqlQuery pq = m_c.exec(S("SELECT a.GoodsId, a.Quantity, b.UnitRate FROM D_MMaterialDetail a "
                                  "LEFT JOIN B_Goods b ON a.GoodsId = b.GoodsId WHERE a.BillNo = :BillNo "
                                  "ORDER BY a.ItemNo"),
                                {{S("BillNo"), modelNo}});
        while (pq.next())
            parts.append({pq.value(0), pq.value(1).toDouble(), pq.value(2).isNull() ? 0.0 : pq.value(2).toDouble()});
        pq.finish();

        const double sold = line.number(S("Quantity"));
        QList<BillRow> rows;
        double total = 0;
        int item = 0;
        for (const Part &p : std::as_const(parts)) {
            BillRow r;
            const double qty = p.qty * sold / modelQty;
            const double price = GetCostPrice(p.goodsId.toInt());
            r.setValue(S("BillNo"), no);
            r.setValue(S("ItemNo"), ++item);
            r.setValue(S("GoodsId"), p.goodsId);
            r.setValue(S("Quantity"), qty);
            r.setValue(S("Price"), price);
            r.setValue(S("Amount"), price * qty);
            double packs = qty, odd = 0;
            if (p.unitRate > 0) {
                packs = std::trunc(qty / p.unitRate);
                odd = qty - p.unitRate * packs;
            }
            r.setValue(S("PackQty"), packs);
            r.setValue(S("OddmentQty"), odd);
            total += price * qty;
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
                  {S("Quantity"), sold},
                  {S("Price"), sold != 0 ? total / sold : 0.0},
                  {S("Amount"), total},
                  {S("Operator"), m_operator},
                  {S("SBillNo"), saleNo},
                  {S("Memo"), S("由销售单") + saleNo + S("生成")}});
        QSqlQuery ins = m_c.prepare(S("INSERT INTO D_CombineDetail (BillNo, ItemNo, GoodsId, Quantity, PackQty, "
                                      "OddmentQty, Price, Amount) VALUES (:BillNo, :ItemNo, :GoodsId, :Quantity, "
                                      ":PackQty, :OddmentQty, :Price, :Amount)"));
        for (const BillRow &r : std::as_const(rows)) {
            P values;
            for (const QString &n : r.names())
                values.insert(n, r.value(n));
            m_c.run(ins, values);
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

double Posting::GetStockQty(int goodsId, int storeId)
{
    const QVariant v = storeId != 0
        ? m_c.scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = :GoodsId AND StoreId = :StoreId"),
                     {{S("GoodsId"), goodsId}, {S("StoreId"), storeId}})
        : m_c.scalar(S("SELECT SUM(Quantity) FROM D_Stock WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}});
    return v.isNull() ? 0.0 : v.toDouble();
}

double Posting::GetCostPrice(int goodsId)
{
    const QVariant v = m_c.scalar(S("SELECT CPrice FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}});
    return v.isNull() ? 0.0 : v.toDouble();
}

bool Posting::IsOverCredit(const QVariant &clientId, double amount)
{
    QSqlQuery q = m_c.exec(S("SELECT Credit, COALESCE(Receive, 0) - COALESCE(PreReceive, 0) FROM B_Client "
                             "WHERE ClientId = :ClientId"),
                           {{S("ClientId"), clientId}});
    if (!q.next())
        return false;
    const double credit = q.value(0).isNull() ? 0.0 : q.value(0).toDouble();
    const double open = q.value(1).toDouble();
    return credit != 0 && open + amount > credit + Eps;
}

} // namespace zg::bills
