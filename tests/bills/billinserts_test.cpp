// The direct insert of a bill's rows: statement sizes, the columns resolved
// once per table and column set, and a long bill written in several
// multi-row statements with every value at its column's scale, on both
// backends.
#include "bills/billinserts.h"
#include "db/dialect.h"
#include "enginefixture.h"

#include <QDate>
#include <QSqlQuery>

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

Qty qty(const char *text)
{
    return *Qty::parse(QString::fromUtf8(text));
}

BillRow row(const QVariantMap &values)
{
    BillRow r;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        r.setValue(it.key(), it.value());
    return r;
}

} // namespace

TEST(BillInsertsSizes, WholeStatementsThenPowersOfTwo)
{
    const struct
    {
        int rows;
        QList<int> sizes;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {5, {4, 1}},
        {20, {16, 4}},
        {64, {64}},
        {70, {64, 4, 2}},
        {127, {64, 32, 16, 8, 4, 2, 1}},
        {200, {64, 64, 64, 8}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BillInserts::statementSizes(c.rows), c.sizes) << c.rows << " rows";
}

TEST(BillInsertsColumns, SchemaColumnsTheRowsHaveInTableOrder)
{
    // Names in any case and order; display columns ride along and are left out.
    const QList<BillRow> lines{row({{S("quantity"), 1}, {S("Code"), S("G1")}, {S("BillNo"), S("X")}}),
                               row({{S("GoodsId"), 1}, {S("ItemNo"), 2}})};
    const auto inserts = BillInserts::of(S("I_BuyDetail"), lines);
    ASSERT_TRUE(inserts);
    EXPECT_EQ(inserts->columnNames(), (QStringList{S("BillNo"), S("ItemNo"), S("GoodsId"), S("Quantity")}));
    EXPECT_EQ(BillInserts::of(S("I_BuyDetail"), lines).get(), inserts.get()) << "resolved once per column set";

    EXPECT_FALSE(BillInserts::of(S("NoSuchTable"), lines));
    EXPECT_FALSE(BillInserts::of(S("I_BuyDetail"), {row({{S("Code"), S("G1")}, {S("Name"), S("钢笔")}})}))
        << "no column of the table";
}

class BillInsertsTest : public EngineTest
{
};

// Seventy lines go in as three statements (64 + 4 + 2), in their order, each
// figure at its column's scale and a column some lines lack left empty.
TEST_P(BillInsertsTest, LongBillIsStoredLineByLineAtTheColumnsScale)
{
    QList<QVariantMap> lines;
    for (int i = 0; i < 70; ++i) {
        QVariantMap extra;
        if (i % 2 == 0)
            extra.insert(S("ValidDate"), QDate(2027, 1, 1).addDays(i));
        // A third of a piece at a price with too many places.
        lines << line(i % 3 == 0 ? Pen : PartA, 1.0 / 3.0, 1.2345674999, extra);
    }
    Bill b = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, lines);
    const QString no = save(b);
    ASSERT_FALSE(no.isEmpty());

    QSqlQuery q = c->exec(S("SELECT ItemNo, GoodsId, Quantity, Price, ValidDate FROM I_BuyDetail WHERE BillNo = :b "
                            "ORDER BY ItemNo"),
                          {{S("b"), no}});
    int n = 0;
    while (q.next()) {
        SCOPED_TRACE(n);
        EXPECT_EQ(q.value(0).toInt(), n + 1);
        EXPECT_EQ(q.value(1).toInt(), n % 3 == 0 ? Pen : PartA);
        EXPECT_EQ(Qty::fromDb(q.value(2)), qty("0.3333"));
        EXPECT_EQ(Price::fromDb(q.value(3)), *Price::parse(S("1.234567")));
        EXPECT_EQ(q.value(4).toString().left(10),
                  n % 2 == 0 ? QDate(2027, 1, 1).addDays(n).toString(Qt::ISODate) : QString());
        ++n;
    }
    EXPECT_EQ(n, 70);
    // 24 lines of pens and 46 of refills, a third each.
    EXPECT_EQ(Qty::fromDb(c->scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = :g"), {{S("g"), Pen}})),
              qty("7.9992"));
    EXPECT_EQ(Qty::fromDb(c->scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = :g"), {{S("g"), PartA}})),
              qty("15.3318"));
    // A stock row takes the last date its lines give.
    for (const auto &[goods, lastLine] : {std::pair{Pen, 66}, {PartA, 68}})
        EXPECT_EQ(c->scalar(S("SELECT ValidDate FROM D_Stock WHERE GoodsId = :g"), {{S("g"), goods}})
                      .toString()
                      .left(10),
                  QDate(2027, 1, 1).addDays(lastLine).toString(Qt::ISODate));
    expectConsistent();
}

// A purchase sends a handful of statements whatever its line count: the
// head and lines (one statement where the backend allows inserts inside
// WITH), the goods locked once for the cost and the stock, one read of the
// server's time for the number and the log line.
TEST_P(BillInsertsTest, PurchaseStatementsDoNotGrowWithItsLines)
{
    auto sent = [&](int lines) {
        QList<QVariantMap> rows;
        for (int i = 0; i < lines; ++i)
            rows << line(i % 2 ? Pen : PartA, 1, 10);
        Bill b = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, rows);
        const quint64 before = c->statementsRun();
        save(b);
        return c->statementsRun() - before;
    };
    sent(20); // statements prepared
    const quint64 twenty = sent(20);
    const bool withInsideWith = c->dialect().insertsInWith();
    // BEGIN, time, goods lock and cost (+ stock read where rows are locked
    // one by one), stock upsert, supplier balance, last purchase, number,
    // head and lines (2 statements without WITH), log trim and insert,
    // COMMIT. The goods are bought again at their cost, so the cost update
    // has no row to write and is not sent. On PostgreSQL the BEGIN goes
    // with the reading of the time, the writes whose rows nobody reads are
    // queued (Connection::runLater): those of the postings go inside the
    // statement that draws the number, head, lines and log line in one
    // statement before the COMMIT.
    EXPECT_EQ(twenty, withInsideWith ? 6u : 12u);
    EXPECT_EQ(sent(5), twenty) << "five lines: as many statements as twenty";
    expectConsistent();
}

// A purchase that changes the cost: the cost update and the last purchase
// change the same goods rows, so where writes are queued (runLater) they
// are sent in two statements, never one; the stored figures are those of
// statements sent one by one.
TEST_P(BillInsertsTest, CostAndLastPurchaseOfOneGoodsAreSentApart)
{
    auto cost = [&] { return Price::fromDb(c->scalar(S("SELECT CPrice FROM B_Goods WHERE GoodsId = :g"), {{S("g"), PartA}})); };
    auto buy = [&](double price) {
        Bill b = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(PartA, 1, price)});
        const quint64 before = c->statementsRun();
        save(b);
        return c->statementsRun() - before;
    };
    buy(10); // statements prepared
    const quint64 same = buy(cost().toDouble());
    const Price before = cost();
    const quint64 changed = buy(before.toDouble() + 7);
    EXPECT_GT(cost(), before);
    // The cost update is one more statement on both backends: where writes
    // are queued it cannot join the last purchase's.
    EXPECT_EQ(changed, same + 1);
    EXPECT_EQ(c->queuedWrites(), 0);
    expectConsistent();
}

// The last purchase of a goods follows every bill: its date and supplier
// change when either differs, and a bill that repeats both leaves them.
TEST_P(BillInsertsTest, LastPurchaseFollowsDateAndSupplier)
{
    c->exec(S("INSERT INTO B_Supplier (SupplierId, Code, Name, Payable, PrePay) VALUES (12, 'GYS2', '纸品厂', 0, 0)"));
    const struct
    {
        const char *date;
        int supplier;
    } bills[] = {{"2026-12-01", Supplier}, {"2026-12-01", Supplier}, {"2026-12-02", Supplier},
                 {"2026-12-02", 12},       {"2026-12-02", Supplier}, {"2026-12-01", 12}};
    for (const auto &b : bills) {
        SCOPED_TRACE(b.date);
        Bill buy = bill("Buy", {{S("SupplierId"), b.supplier}, {S("StoreId"), Store1}, {S("BillDate"), S(b.date)}},
                        {line(Pen, 1, 10)});
        save(buy);
        EXPECT_EQ(c->scalar(S("SELECT EndBuy FROM B_Goods WHERE GoodsId = :g"), {{S("g"), Pen}}).toString().left(10),
                  S(b.date));
        EXPECT_EQ(c->scalar(S("SELECT SupplierId FROM B_Goods WHERE GoodsId = :g"), {{S("g"), Pen}}).toInt(),
                  b.supplier);
    }
    expectConsistent();
}

// The head and its lines go in together or not at all: a number stored
// already refuses the bill and leaves no line of it.
TEST_P(BillInsertsTest, DuplicateNumberStoresNeitherHeadNorLines)
{
    Bill first = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 1, 10)});
    const QString no = save(first);
    QList<QVariantMap> rows;
    for (int i = 0; i < 20; ++i)
        rows << line(PartA, 1, 10);
    Bill again = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}, {S("BillNo"), no}}, rows);
    BillEngine e = engine();
    const BillResult r = e.SaveBill(again);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM I_BuyDetail WHERE BillNo = :n"), {{S("n"), no}}), 1);
    EXPECT_EQ(stock(PartA, Store1), 0);
    expectConsistent();
}

ZG_BOTH_BACKENDS(BillInsertsTest);
