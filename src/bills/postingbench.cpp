/*
 * Runs a posting benchmark: it reads the goods, store, supplier and client the bills need from the
 * open account database, then builds and saves a series of purchase (Buy) or sales (Sale1) bills
 * through BillEngine and times only the saving. readTargets supplies the data, makeBill turns a
 * list of goods and quantities into a bill, and PostingBench::run checks the preconditions, dates
 * each bill with the server's date and collects the counts and elapsed seconds into
 * PostingBenchFigures. For a sales run, untimed purchases first put in stock everything the sales
 * will take.
 */
#include "postingbench.h"

#include "bill.h"
#include "billengine.h"
#include "billkind.h"
#include "linecalc.h"
#include "db/connection.h"
#include "db/dialect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSqlQuery>
#include <map>

namespace zg::bills {

namespace {

struct BenchGoods
{
    int id = 0;
    double cost = 0;
    double price = 0;
};

/// What the bills are made of.
struct Targets
{
    QList<BenchGoods> goods;
    int storeId = 0;
    int supplierId = 0;
    int clientId = 0;
};

int firstId(db::Connection &c, const QString &sql)
{
    const QVariant v = c.scalar(sql);
    return v.isNull() ? 0 : v.toInt();
}

Targets readTargets(db::Connection &c)
{
    Targets t;
    QSqlQuery q = c.exec(QStringLiteral("SELECT GoodsId, CPrice, SPrice1 FROM B_Goods "
                           "WHERE IsStock = 1 AND IsCombine = 0 AND IsUsed = 1 ORDER BY GoodsId"));
    while (q.next()) {
        BenchGoods g;
        g.id = q.value(0).toInt();
        // A cost that is zero or negative falls back to 10, so every bill line has a positive
        // price.
        g.cost = Price::fromDb(q.value(1)).roundedTo(4).toDouble();
        if (g.cost <= 0)
            g.cost = 10;
        g.price = centsOf(q.value(2).toDouble()).toDouble();
        if (g.price <= 0)
            g.price = centsOf(g.cost * 1.3).toDouble();
        t.goods << g;
    }
    t.storeId = firstId(c, QStringLiteral("SELECT MIN(StoreId) FROM B_Store"));
    t.supplierId = firstId(c, QStringLiteral("SELECT MIN(SupplierId) FROM B_Supplier"));
    // The client with this code is skipped when another exists; otherwise the lowest client id is
    // used anyway.
    t.clientId = firstId(c, QStringLiteral("SELECT MIN(ClientId) FROM B_Client WHERE Code <> 'SK9898'"));
    if (!t.clientId)
        t.clientId = firstId(c, QStringLiteral("SELECT MIN(ClientId) FROM B_Client"));
    return t;
}

Bill makeBill(const QString &kind, const Targets &t, const QList<QPair<const BenchGoods *, double>> &lines)
{
    const bool buy = kind == QStringLiteral("Buy");
    Bill b(billKind(kind));
    b.head.setValue(QStringLiteral("BillDate"), QVariant()); // set by the caller
    // A Buy bill takes the supplier and cost prices, while any other kind takes the client and
    // sale prices.
    b.head.setValue(buy ? QStringLiteral("SupplierId") : QStringLiteral("ClientId"), buy ? t.supplierId : t.clientId);
    b.head.setValue(QStringLiteral("StoreId"), t.storeId);
    b.head.setValue(QStringLiteral("Memo"), QStringLiteral("性能测试"));
    for (const auto &l : lines) {
        BillRow &r = b.addLine();
        const double price = buy ? l.first->cost : l.first->price;
        r.setValue(QStringLiteral("GoodsId"), l.first->id);
        r.setValue(QStringLiteral("Quantity"), l.second);
        r.setValue(QStringLiteral("Price"), price);
        r.setValue(QStringLiteral("TPrice"), price);
        r.setValue(QStringLiteral("Discount"), 100);
        r.setValue(QStringLiteral("TaxRate"), 0);
        r.setValue(QStringLiteral("Amount"), centsOf(price * l.second).toDouble());
        if (!buy)
            r.setValue(QStringLiteral("CPrice"), l.first->cost);
    }
    return b;
}

} // namespace

PostingBenchFigures PostingBench::run(db::Connection &c, const QString &kind, int bills, int lines, bool negStock,
                                      QString *refusal)
{
    PostingBenchFigures f;
    f.kind = kind;
    f.lines = lines;
    auto refuse = [&](const QString &why) {
        if (refusal)
            *refusal = why;
        // Returns the figures as filled so far, with refusal set when the caller passed one.
        return f;
    };
    if (kind != QStringLiteral("Buy") && kind != QStringLiteral("Sale1"))
        return refuse(QStringLiteral("只能测试进货单 Buy 或销售开单 Sale1"));
    const Targets t = readTargets(c);
    if (t.goods.isEmpty())
        return refuse(QStringLiteral("帐套中没有库存货品，请先生成或录入货品（例如 zhanggui-admin generate）"));
    if (t.goods.size() < lines)
        return refuse(QStringLiteral("帐套中只有 %1 种库存货品，不够每张单据 %2 行").arg(t.goods.size()).arg(lines));
    if (!t.storeId)
        return refuse(QStringLiteral("帐套中没有仓库"));
    // A supplier is checked even for Sale1 because sales runs post stock purchases first.
    if (!t.supplierId)
        return refuse(QStringLiteral("帐套中没有供应商"));
    if (!t.clientId && kind == QStringLiteral("Sale1"))
        return refuse(QStringLiteral("帐套中没有客户"));

    BillEngine engine(c, QStringLiteral("性能测试"), negStock);
    // Every confirmation the engine asks for is answered yes, so no prompt stops the run.
    engine.setConfirm([](const QString &) { return true; });
    // The first ten characters of the server's current time are used as the bill date.
    const QString today = c.scalar(c.dialect().serverNowSql()).toString().left(10);
    auto save = [&](Bill &b) {
        b.head.setValue(QStringLiteral("BillDate"), today);
        const BillResult r = engine.SaveBill(b);
        if (!r.ok() && refusal)
            *refusal = r.message.isEmpty() ? r.error : r.message;
        return r.ok();
    };

    // The goods of bill i: the next `lines` goods after those of bill i-1.
    const int n = int(t.goods.size());
    auto linesOf = [&](int bill, double qty) {
        QList<QPair<const BenchGoods *, double>> out;
        for (int j = 0; j < lines; ++j)
            out << qMakePair(&t.goods[int((qint64(bill) * lines + j) % n)], qty);
        return out;
    };
    const bool sale = kind == QStringLiteral("Sale1");
    if (sale) {
        // Not timed: purchases of everything the sales will take.
        std::map<int, double> need; // goods index -> pieces, in goods order
        for (int i = 0; i < bills; ++i)
            for (int j = 0; j < lines; ++j)
                need[int((qint64(i) * lines + j) % n)] += 1;
        QList<QPair<const BenchGoods *, double>> chunk;
        for (auto it = need.cbegin(); it != need.cend(); ++it) {
            chunk << qMakePair(&t.goods[it->first], it->second);
            // Flushes a bill every `lines` goods and once more for the last, partly filled chunk.
            if (chunk.size() == lines || std::next(it) == need.cend()) {
                Bill b = makeBill(QStringLiteral("Buy"), t, chunk);
                // If a purchase fails, the run stops before any timed bill is posted.
                if (!save(b))
                    return f;
                ++f.purchasesFirst;
                chunk.clear();
            }
        }
    }

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < bills; ++i) {
        // Purchase bills post 10 pieces a line, and sales bills post 1 piece a line, matching the
        // stock bought above.
        Bill b = makeBill(kind, t, linesOf(i, sale ? 1 : 10));
        // The first failed save ends the loop, so f.bills counts only the bills saved before it.
        if (!save(b))
            break;
        ++f.bills;
    }
    f.seconds = double(timer.nsecsElapsed()) / 1e9;
    return f;
}

} // namespace zg::bills
