// Two workstations posting the same goods at the same time: every save is
// its own transaction and the stock ends as the sum of all bills.
#include "enginefixture.h"

#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class ConcurrencyTest : public EngineTest
{
};

TEST_P(ConcurrencyTest, TwoConnectionsPostTheSameGoods)
{
    Bill opening = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}},
                        {line(Pen, 20, 10), line(PartA, 20, 2)});
    save(opening);

    constexpr int Rounds = 10;
    std::atomic<int> failures{0};
    QStringList errors[2];
    auto workstation = [&](int which) {
        db::Connection own;
        QString err;
        if (!own.open(server->settings(), dbName, &err)) {
            errors[which] << err;
            ++failures;
            return;
        }
        BillEngine e(own, S("收银员%1").arg(which), false);
        e.setWriteLog(false);
        for (int i = 0; i < Rounds; ++i) {
            // Each workstation sells one of each and buys two of each every
            // other round: the stock never falls below zero, whatever the
            // interleaving, and ends where it started.
            Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}},
                             which == 0 ? QList<QVariantMap>{line(Pen, 1, 20), line(PartA, 1, 5)}
                                        : QList<QVariantMap>{line(PartA, 1, 5), line(Pen, 1, 20)});
            BillResult r = e.SaveBill(sale);
            if (!r.ok()) {
                errors[which] << r.message;
                ++failures;
            }
            if (i % 2 == 1) {
                Bill buy = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}},
                                {line(PartA, 2, 2), line(Pen, 2, 10)});
                r = e.SaveBill(buy);
                if (!r.ok()) {
                    errors[which] << r.message;
                    ++failures;
                }
            }
        }
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0) << errors[0].join(S(" | ")).toStdString() << " / "
                                  << errors[1].join(S(" | ")).toStdString();
    EXPECT_NEAR(stock(Pen, Store1), 20, 1e-9);
    EXPECT_NEAR(stock(PartA, Store1), 20, 1e-9);
    EXPECT_EQ(count(S("O_Sale1")), 2 * Rounds);
    EXPECT_EQ(count(S("I_Buy")), 1 + Rounds);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 2 * Rounds * 25.0);
    EXPECT_DOUBLE_EQ(cost(Pen), 10);
    expectConsistent();
}

TEST_P(ConcurrencyTest, TheLastPieceIsSoldOnlyOnce)
{
    Bill opening = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 1, 10)});
    save(opening);
    std::atomic<int> sold{0}, refused{0};
    auto workstation = [&]() {
        db::Connection own;
        if (!own.open(server->settings(), dbName))
            return;
        BillEngine e(own, S("收银员"), false);
        e.setWriteLog(false);
        Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}}, {line(Pen, 1, 20)});
        const BillResult r = e.SaveBill(sale);
        if (r.ok())
            ++sold;
        else if (r.message.contains(S("钢笔")))
            ++refused;
    };
    std::thread a(workstation), b(workstation);
    a.join();
    b.join();
    EXPECT_EQ(sold.load(), 1);
    EXPECT_EQ(refused.load(), 1);
    EXPECT_NEAR(stock(Pen, Store1), 0, 1e-9);
    expectConsistent();
}

// A new bill takes its kind's number counter after its goods: a bill
// waiting for a goods row another workstation holds keeps no number, and
// a bill of the same kind over other goods is saved meanwhile. Where the
// writer holds the whole database (SQLite) there is nothing to overlap.
TEST_P(ConcurrencyTest, ABillWaitingForItsGoodsHoldsNoNumber)
{
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "one writer at a time on SQLite";
    db::Connection holder;
    ASSERT_TRUE(holder.open(server->settings(), dbName));
    std::optional<db::Transaction> hold(std::in_place, holder);
    holder.exec(S("SELECT GoodsId FROM B_Goods WHERE GoodsId = :g FOR UPDATE"), {{S("g"), Pen}});

    std::atomic<bool> done{false};
    BillResult waiting;
    std::thread a([&] {
        db::Connection own;
        if (own.open(server->settings(), dbName)) {
            BillEngine e(own, S("收银员"), false);
            e.setWriteLog(false);
            Bill buy = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 2, 10)});
            waiting = e.SaveBill(buy);
        }
        done = true;
    });
    // Until the first bill waits for the pen's row.
    for (int i = 0; i < 500 && !done; ++i) {
        if (num(S("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'"))
            > 0)
            break;
        QThread::msleep(10);
    }
    ASSERT_FALSE(done.load()) << "the first bill did not wait for the goods row";
    // Within five seconds, or the save fails instead of hanging the test.
    c->exec(S("SET statement_timeout = 5000"));
    Bill other = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(PartA, 3, 2)});
    const QString otherNo = save(other);
    c->exec(S("SET statement_timeout = 0"));
    EXPECT_FALSE(otherNo.isEmpty()) << "the second bill waited for the first one's number";
    EXPECT_FALSE(done.load());
    hold.reset(); // rolled back: the pen's row is free
    a.join();
    ASSERT_TRUE(waiting.ok()) << waiting.message.toStdString();
    EXPECT_LT(otherNo, waiting.billNo) << "the bill saved first drew the first number";
    EXPECT_NEAR(stock(Pen, Store1), 2, 1e-9);
    EXPECT_NEAR(stock(PartA, Store1), 3, 1e-9);
    expectConsistent();
}

ZG_BOTH_BACKENDS(ConcurrencyTest);

} // namespace
