// Books add up to the cent on both backends: totals of many small amounts,
// settlement decided in SQL and in C++, the moving average cost at its
// column's scale, and values past their scale caught by the check.
#include "bills/posting.h"
#include "enginefixture.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class FiguresTest : public EngineTest
{
};

TEST_P(FiguresTest, HundredThousandLinesOfTenCentsMakeExactlyTenThousand)
{
    Bill order = bill("BOrder", {{S("SupplierId"), Supplier}, {S("DptId"), Dept}}, {});
    // One line typed as the form computes it (1 × 0.10), then copied.
    const BillRow first = order.addTypedLine(Service, Rate(), Qty::whole(1), *Price::parse(S("0.1")));
    for (int i = 2; i <= 100000; ++i) {
        BillRow r = first;
        r.setValue(S("ItemNo"), i);
        order.lines << r;
    }
    const QString no = save(order);

    // The head amount the engine summed and stored.
    EXPECT_EQ(order.head.money(S("Amount")), Money::whole(10000));
    const QVariant stored = c->scalar(S("SELECT Amount FROM I_BOrder WHERE BillNo = :no"), {{S("no"), no}});
    EXPECT_EQ(Money::fromDb(stored), Money::whole(10000));
    EXPECT_EQ(stored.toDouble(), 10000.0);

    // A total made in SQL, and a decision made on it in SQL.
    QSqlQuery q = c->exec(S("SELECT SUM(d.Amount), COUNT(*), "
                            "CASE WHEN SUM(d.Amount) = h.Amount THEN 1 ELSE 0 END "
                            "FROM I_BOrderDetail d JOIN I_BOrder h ON h.BillNo = d.BillNo "
                            "WHERE d.BillNo = :no GROUP BY h.Amount"),
                          {{S("no"), no}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 10000.0);
    EXPECT_EQ(q.value(1).toInt(), 100000);
    EXPECT_EQ(q.value(2).toInt(), 1);
}

TEST_P(FiguresTest, ThreePartialPaymentsSettleTheSaleExactly)
{
    Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}}, {line(Service, 1, 100)});
    const QString no = save(sale);
    BillEngine e = engine();
    QList<BillRow> parts;
    for (const char *amount : {"33.33", "33.33", "33.34"}) {
        BillRow r;
        r.setValue(S("RBillNo"), no);
        r.setValue(S("BillType"), 1);
        r.setValue(S("Amount"), *Money::parse(S(amount)));
        parts << r;
    }
    {
        db::Transaction tx(*c);
        // One payment each, as three receipts would post them.
        for (const BillRow &r : std::as_const(parts))
            e.posting().PostTakeAmount({r}, 2, true);
        tx.commit();
    }

    // In SQL: the view the receipt form offers open bills from, and the
    // comparison it rests on.
    QSqlQuery q = c->exec(S("SELECT NotChargeAmount, CASE WHEN TotalAmount = TakeAmount THEN 1 ELSE 0 END "
                            "FROM vChargeSaleBill WHERE BillNo = :no"),
                          {{S("no"), no}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 0.0);
    EXPECT_EQ(q.value(1).toInt(), 1);
    // In C++, from the stored figures.
    q = c->exec(S("SELECT Amount, TakeAmount FROM O_Sale1 WHERE BillNo = :no"), {{S("no"), no}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(Money::fromDb(q.value(1)), Money::fromDb(q.value(0)));
    EXPECT_EQ(q.value(1).toDouble(), 100.0);
}

TEST_P(FiguresTest, CostPriceAfterThreePurchasesIsTheRuleToItsScale)
{
    for (double price : {10.0, 10.0, 14.0}) {
        Bill buy = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 3, price)});
        save(buy);
    }
    // (3 × 14 + 6 × 10) / 9 = 11.3333…, stored to six places.
    const QVariant stored = c->scalar(S("SELECT CPrice FROM B_Goods WHERE GoodsId = :g"), {{S("g"), Pen}});
    EXPECT_EQ(Price::fromDb(stored).toString(), S("11.333333"));
    EXPECT_EQ(stored.toDouble(), 11.333333);
    expectConsistent();
}

TEST_P(FiguresTest, ValuesPastTheirScaleAreReportedWhereTheDatabaseKeepsThem)
{
    // Written past the program's rounding, but at the scale both are 0, the
    // balance the bills give.
    c->exec(S("UPDATE B_Supplier SET Payable = 0.00001, PrePay = 0.1 + 0.2 - 0.3 WHERE SupplierId = :s"),
            {{S("s"), Supplier}});
    const QVariant payable = c->scalar(S("SELECT Payable FROM B_Supplier WHERE SupplierId = :s"), {{S("s"), Supplier}});
    const QList<Difference> diffs = checkAccount(*c);
    if (payable.toDouble() == 0.0) {
        // The column rounded on its own (PostgreSQL's numeric): nothing to say.
        EXPECT_TRUE(diffs.isEmpty());
        return;
    }
    // The database kept the digits (SQLite): each value is named with the
    // value at its scale.
    QStringList found;
    for (const Difference &d : diffs)
        found << d.what + S(" ") + d.key + S(" ") + QString::number(d.expected) + S(" ") + d.note;
    EXPECT_EQ(found, (QStringList{S("B_Supplier.Payable SupplierId=11 0 小数位数超出字段精度"),
                                  S("B_Supplier.PrePay SupplierId=11 0 小数位数超出字段精度")}));
}

ZG_BOTH_BACKENDS(FiguresTest);

} // namespace
