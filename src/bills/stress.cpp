/*
 * Posts a run of random purchases and sales on account through BillEngine to load an account set.
 * stressTargets picks the goods, store, supplier and client once. postStressBills then draws each
 * bill from a QRandomGenerator seeded by the caller and keeps, per goods, how much the run itself
 * still holds, so a sale never asks for more. Each bill is saved by its own SaveBill call.
 */
#include "stress.h"

#include "bill.h"
#include "billengine.h"
#include "billkind.h"
#include "db/connection.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

int firstId(db::Connection &c, const QString &sql)
{
    // MIN over an empty table gives null, which becomes 0, the value tested below for what is
    // missing.
    const QVariant v = c.scalar(sql);
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

StressTargets stressTargets(db::Connection &c, QString *error)
{
    StressTargets t;
    QSqlQuery q = c.exec(S("SELECT GoodsId FROM B_Goods WHERE IsStock = 1 AND IsCombine = 0 ORDER BY GoodsId"));
    while (q.next() && t.goods.size() < 3)
        t.goods << q.value(0).toInt();
    t.storeId = firstId(c, S("SELECT MIN(StoreId) FROM B_Store"));
    t.supplierId = firstId(c, S("SELECT MIN(SupplierId) FROM B_Supplier"));
    t.clientId = firstId(c, S("SELECT MIN(ClientId) FROM B_Client"));
    QStringList missing;
    if (t.goods.isEmpty())
        missing << S("库存商品");
    if (t.storeId == 0)
        missing << S("仓库");
    if (t.supplierId == 0)
        missing << S("供应商");
    if (t.clientId == 0)
        missing << S("客户");
    if (!missing.isEmpty()) {
        if (error)
            *error = S("帐套中没有") + missing.join(S("、"));
        // Clearing the goods signals failure; the ids found stay set, and postStressBills tests
        // only the goods list.
        t.goods.clear();
    }
    return t;
}

QString postStressBills(db::Connection &c, int count, quint32 seed,
                        const std::function<void(const QString &billNo)> &saved)
{
    QString error;
    const StressTargets t = stressTargets(c, &error);
    if (t.goods.isEmpty())
        return error;

    BillEngine engine(c, S("压力测试"), false);
    QRandomGenerator rng(seed);
    QHash<int, int> own; // bought by this run and not sold yet, per goods
    const QString today = QDate::currentDate().toString(Qt::ISODate);

    for (int n = 0; n < count; ++n) {
        QList<int> sellable;
        for (int g : t.goods)
            if (own.value(g) > 0)
                sellable << g;
        // A sale needs a goods the run still holds; with one it is drawn at even odds, otherwise
        // the bill is a purchase.
        const bool sale = !sellable.isEmpty() && rng.bounded(2) == 1;

        Bill bill(billKind(sale ? S("Sale1") : S("Buy")));
        bill.head.setValue(S("BillDate"), today);
        bill.head.setValue(S("StoreId"), t.storeId);
        if (sale)
            bill.head.setValue(S("ClientId"), t.clientId);
        else
            bill.head.setValue(S("SupplierId"), t.supplierId);

        const QList<int> &choice = sale ? sellable : t.goods;
        // One to all of the goods, each at most once, in a drawn order.
        QList<int> goods = choice;
        // A Fisher–Yates shuffle, then the first 1 to n goods are kept: with three goods,
        // bounded(3) gives 0 to 2, so one to three lines.
        for (int i = goods.size() - 1; i > 0; --i)
            goods.swapItemsAt(i, rng.bounded(i + 1));
        goods.resize(1 + rng.bounded(int(goods.size())));

        QHash<int, int> moved;
        for (int g : goods) {
            // A sale takes 1 to what the run holds (holding 3 gives 1 to 3), a purchase 1 to 5;
            // prices are whole numbers, 20 to 29 for sales and 5 to 9 for purchases.
            const int qty = sale ? 1 + rng.bounded(own.value(g)) : 1 + rng.bounded(5);
            const double price = sale ? 20 + rng.bounded(10) : 5 + rng.bounded(5);
            BillRow &line = bill.addLine();
            line.setValue(S("GoodsId"), g);
            line.setValue(S("Quantity"), qty);
            line.setValue(S("Price"), price);
            line.setValue(S("Amount"), qty * price);
            moved[g] = qty;
        }

        const BillResult r = engine.SaveBill(bill);
        // The first save that fails ends the run, returning its message or, when that is empty,
        // its error text.
        if (!r.ok())
            return r.message.isEmpty() ? r.error : r.message;
        // Holdings change only after a successful save.
        for (auto it = moved.cbegin(); it != moved.cend(); ++it)
            own[it.key()] += sale ? -it.value() : it.value();
        if (saved)
            saved(r.billNo);
    }
    return {};
}

} // namespace zg::bills
