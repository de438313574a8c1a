// The stock-check round (start with its snapshot, count, approve, cancel),
// other stock in and out, material draws, assembly models, production plans
// and price bills, posted through the engine on both backends. Every case
// ends with the consistency check.
#include "bills/billmessages.h"
#include "bills/prices.h"
#include "bills/stockcheck.h"
#include "enginefixture.h"
#include "framework/appcontext.h"

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

// Turns UTF-8 literals, including the non-ASCII names and messages below, into QString.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class StockRoundTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Adds two goods types and places goods in them for the type-filter case. Also adds three
        // in/out types: IsIn 1 adds stock, 0 removes it, and NULL moves none, as the in/out case
        // traces.
        c->execBatch(S("INSERT INTO B_GoodsType (Code, Name) VALUES ('01', '文具'), ('02', '包装');"
                       "UPDATE B_Goods SET TypeCode = '01' WHERE GoodsId IN (11, 14);"
                       "UPDATE B_Goods SET TypeCode = '02' WHERE GoodsId = 15;"
                       "INSERT INTO B_SIOType (TypeId, Code, Name, IsIn) VALUES (91, 'T91', '测试借入', 1), (92, 'T92', '测试报损', 0), "
                       "(93, 'T93', '测试登记', NULL);"));
    }
    /// Buys goods into a store at a price.
    void buy(int goods, int store, double qty, double price)
    {
        Bill b = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), store}}, {line(goods, qty, price)});
        save(b);
    }
    void sell(int goods, int store, double qty)
    {
        // The sale price of 20 plays no part in the stock these tests check.
        Bill b = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), store}}, {line(goods, qty, 20)});
        save(b);
    }
    /// Stores counts on the open check (as the window's save does).
    void countOn(const QString &checkNo, const QList<QPair<int, double>> &counts)
    {
        BillEngine e = engine();
        Bill check = e.LoadBill(billKind(S("Check")), checkNo);
        const int store = check.head.integer(S("StoreId"));
        for (const auto &[goods, real] : counts) {
            // AccountQty is the snapshot's book quantity, not the current stock, so sales after
            // the start do not change the counted difference.
            const Qty book = SnapshotQty(*c, store, goods);
            BillRow &l = check.addLine();
            l.setValue(S("GoodsId"), goods);
            l.setValue(S("AccountQty"), book);
            l.setValue(S("RealQty"), real);
            // Quantity is real minus book, for example 8 − 10 = −2. The amount is that difference
            // times the current cost, in cents.
            l.setValue(S("Quantity"), Qty::fromDouble(real) - book);
            l.setValue(S("CPrice"), cost(goods));
            l.setValue(S("Amount"), ((Qty::fromDouble(real) - book) * Price::fromDouble(cost(goods))).toCents());
        }
        // Saving with 0 as the second argument stores the counted lines without posting stock, as
        // the assertions after each count show.
        const BillResult r = e.SaveBill(check, 0);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
    }
};

// Runs every StockRoundTest case on both backends.
ZG_BOTH_BACKENDS(StockRoundTest);

TEST_P(StockRoundTest, SalesAndPurchasesBetweenSnapshotAndApprovalAreNeitherCountedTwiceNorLost)
{
    buy(Pen, Store1, 10, 5);
    buy(PartA, Store1, 4, 2);
    BillEngine e = engine();
    // An empty type code means no type filter, so the start snapshots both goods of the store and
    // leaves the check at IsFinish −1.
    const BillResult started = StartCheck(e, Store1, QString(), QDate(2026, 12, 1));
    ASSERT_TRUE(started.ok()) << started.message.toStdString();
    EXPECT_EQ(num(S("SELECT IsFinish FROM D_Check")), -1);
    EXPECT_EQ(count(S("D_TmpStock")), 2);
    // Selling and buying go on while the clerks count.
    sell(Pen, Store1, 5);
    buy(PartA, Store1, 6, 2);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    // Counted as of the snapshot: 8 pens (book 10), 4 refills (book 4).
    countOn(started.billNo, {{Pen, 8}, {PartA, 4}});
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5) << "counts are stored, not posted";
    // With false, goods that were not counted are left as they are. The full-count case is traced
    // in the next test.
    const BillResult approved = ApproveOpenCheck(e, started.billNo, false);
    ASSERT_TRUE(approved.ok()) << approved.message.toStdString();
    // The sale stays (not counted again), the difference −2 is added: 3.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 3);
    // The purchase stays; the refills had no difference and no line.
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 10);
    // The parts' zero difference produced no line, so only the pens' detail line remains.
    EXPECT_EQ(num(S("SELECT COUNT(*) FROM D_CheckDetail")), 1);
    EXPECT_DOUBLE_EQ(num(S("SELECT Quantity FROM D_CheckDetail")), -2);
    EXPECT_EQ(num(S("SELECT IsFinish FROM D_Check")), 1);
    EXPECT_EQ(count(S("D_TmpStock")), 0);
    expectConsistent();

    // Approving it again, or a cancelled or unknown check: refused, nothing moves.
    for (const QString &no : {started.billNo, S("NOSUCH")}) {
        // Both the approved check and an unknown number are Refused with CheckNotOpen, whether
        // through ApproveOpenCheck or through the engine's ApproveCheck.
        const BillResult again = ApproveOpenCheck(e, no, false);
        EXPECT_EQ(again.status, BillResult::Status::Refused);
        EXPECT_EQ(again.message, msg::CheckNotOpen);
        EXPECT_EQ(e.ApproveCheck(no).message, msg::CheckNotOpen);
    }
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 3);
    expectConsistent();
}

TEST_P(StockRoundTest, FullCountZeroesWhatWasNotCountedAndPartialKeepsIt)
{
    buy(Pen, Store1, 10, 5);
    buy(PartA, Store1, 4, 2);
    const struct
    {
        bool full;
        double refillsAfter;
    } cases[] = {{false, 4}, {true, 0}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.full);
        BillEngine e = engine();
        // A new check can start in each round because the previous one was approved and is no
        // longer open.
        const BillResult started = StartCheck(e, Store1, QString(), QDate(2026, 12, 1));
        ASSERT_TRUE(started.ok()) << started.message.toStdString();
        countOn(started.billNo, {{Pen, 10}});
        // With full true the uncounted part drops from 4 to 0. With false it keeps its 4.
        ASSERT_TRUE(ApproveOpenCheck(e, started.billNo, k.full).ok());
        EXPECT_DOUBLE_EQ(stock(PartA, Store1), k.refillsAfter);
        EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);
        expectConsistent();
    }
}

TEST_P(StockRoundTest, StartIsRefusedWhileACheckIsOpenAndTheGoodsTypeLimitsTheSnapshot)
{
    buy(Pen, Store1, 10, 5);
    buy(PartB, Store1, 3, 3);
    buy(Pen, Store2, 1, 5);
    BillEngine e = engine();
    // Store 0 is refused before anything is written.
    EXPECT_EQ(StartCheck(e, 0, QString(), QDate(2026, 12, 1)).message, CheckNoStore);
    // Type '01' limits the snapshot to that type's goods in this store, giving one row; the second
    // part is left out.
    const BillResult started = StartCheck(e, Store1, S("01"), QDate(2026, 12, 1));
    ASSERT_TRUE(started.ok());
    EXPECT_EQ(count(S("D_TmpStock")), 1) << "only the type 01 goods of the store";
    // found starts as true so that the false read back proves SnapshotQty wrote it.
    bool found = true;
    EXPECT_DOUBLE_EQ(SnapshotQty(*c, Store1, PartB, &found).toDouble(), 0);
    EXPECT_FALSE(found);
    // OpenCheck reports the number of the check that is open.
    EXPECT_EQ(OpenCheck(*c), started.billNo);
    // Another store while this one is open: refused, nothing written.
    const BillResult second = StartCheck(e, Store2, QString(), QDate(2026, 12, 1));
    EXPECT_EQ(second.message, CheckAlreadyOpen);
    EXPECT_EQ(count(S("D_Check")), 1);
    // A snapshot left behind without its check: the store is refused.
    ASSERT_TRUE(CancelCheck(e, started.billNo).ok());
    // A stray snapshot row with no open check is enough to refuse a new start for the store.
    c->exec(S("INSERT INTO D_TmpStock (GoodsId, StoreId, Quantity) VALUES (11, 11, 10)"));
    EXPECT_EQ(StartCheck(e, Store1, QString(), QDate(2026, 12, 1)).message, CheckStartRefusedStore);
    EXPECT_EQ(count(S("D_Check")), 0);
    // A type code is compared as text: a wildcard matches nothing.
    c->exec(S("DELETE FROM D_TmpStock"));
    // The check still starts but copies no rows, and it stays open.
    ASSERT_TRUE(StartCheck(e, Store1, S("%"), QDate(2026, 12, 1)).ok());
    EXPECT_EQ(count(S("D_TmpStock")), 0);
    expectConsistent();
}

TEST_P(StockRoundTest, ACancelledCheckChangesNothing)
{
    buy(Pen, Store1, 10, 5);
    BillEngine e = engine();
    const BillResult started = StartCheck(e, Store1, QString(), QDate(2026, 12, 1));
    ASSERT_TRUE(started.ok());
    countOn(started.billNo, {{Pen, 2}});
    // Cancelling removes the check, its counted lines and the snapshot, and posts nothing.
    ASSERT_TRUE(CancelCheck(e, started.billNo).ok());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);
    EXPECT_EQ(count(S("D_Check")), 0);
    EXPECT_EQ(count(S("D_CheckDetail")), 0);
    EXPECT_EQ(count(S("D_TmpStock")), 0);
    // After the cancel the number is unknown, so a second cancel or an approve answers
    // CheckNotOpen.
    EXPECT_EQ(CancelCheck(e, started.billNo).message, msg::CheckNotOpen);
    EXPECT_EQ(ApproveOpenCheck(e, started.billNo, false).message, msg::CheckNotOpen);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);
    expectConsistent();
}

TEST_P(StockRoundTest, OtherInAndOutFollowTheirTypeAndDeleteByTheStoredType)
{
    buy(Pen, Store1, 30, 5);
    const struct
    {
        int type;
        double qty;
        double stockAfter;
    } cases[] = {{91, 10, 40}, {92, 4, 36}, {93, 7, 36}};
    QStringList saved;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.type);
        Bill b = bill("StockInOut", {{S("TypeId"), k.type}, {S("StoreId"), Store1}, {S("RSUnit"), S("仓库组")}},
                      {line(Pen, k.qty, 5)});
        saved << save(b);
        EXPECT_DOUBLE_EQ(stock(Pen, Store1), k.stockAfter);
        expectConsistent();
    }
    // The loss is valued at 4 × 5 = 20.
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM D_InOut WHERE TypeId = 92")), 20);
    // A loss of more than the store holds is refused.
    Bill tooMuch = bill("StockInOut", {{S("TypeId"), 92}, {S("StoreId"), Store1}, {S("RSUnit"), S("仓库组")}},
                        {line(Pen, 100, 5)});
    BillEngine e = engine();
    EXPECT_FALSE(e.SaveBill(tooMuch).ok());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 36);
    // Missing fields, in order.
    Bill missing = bill("StockInOut", {{S("StoreId"), Store1}}, {line(Pen, 1, 5)});
    // TypeId is checked before RSUnit, so the second message appears only once TypeId is set.
    EXPECT_EQ(e.SaveBill(missing).message, S("出入库名称不能为空！"));
    missing.head.setValue(S("TypeId"), 91);
    EXPECT_EQ(e.SaveBill(missing).message, S("收发单位不能为空！"));
    // The in bill's type changed to an out type: undone as in, taken as out.
    Bill edited = e.LoadBill(billKind(S("StockInOut")), saved[0]);
    edited.head.setValue(S("TypeId"), 92);
    save(edited);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 16);
    expectConsistent();
    // The delete follows the stored type 92 and gives the 10 back: 26.
    ASSERT_TRUE(e.DeleteAction(billKind(S("StockInOut")), saved[0]).ok());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 26);
    expectConsistent();
}

TEST_P(StockRoundTest, MaterialDrawLowersTheStockAndItsDeleteRestoresIt)
{
    buy(PartA, Store1, 20, 2);
    // Draws 5 of the part at cost 2 for a department, taking the stock from 20 to 15.
    Bill draw = bill("DrawItem", {{S("StoreId"), Store1}, {S("DptId"), Dept}},
                     {{{S("GoodsId"), PartA}, {S("Quantity"), 5}, {S("CPrice"), 2}, {S("Amount"), 10}}});
    const QString no = save(draw);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 15);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM D_DrawItem")), 10);
    expectConsistent();
    BillEngine e = engine();
    Bill edited = e.LoadBill(billKind(S("DrawItem")), no);
    // Editing the draw to 3 gives back the difference: 15 + 2 = 17.
    edited.lines[0].setValue(S("Quantity"), 3);
    save(edited);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 17);
    expectConsistent();
    ASSERT_TRUE(e.DeleteAction(billKind(S("DrawItem")), no).ok());
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 20);
    Bill noStore = bill("DrawItem", {}, {line(PartA, 1, 2)});
    EXPECT_EQ(e.SaveBill(noStore).message, S("仓库名称不能为空！"));
    expectConsistent();
}

TEST_P(StockRoundTest, ModelsPlansAndPriceBillsMoveNothingAndAModelCannotContainItself)
{
    buy(Pen, Store1, 10, 5);
    BillEngine e = engine();
    // The second line is the model's own goods, which makes the whole model refused.
    Bill self = bill("MMaterial", {{S("GoodsId"), GiftBox}, {S("Quantity"), 1}},
                     {{{S("GoodsId"), PartA}, {S("Quantity"), 2}}, {{S("GoodsId"), GiftBox}, {S("Quantity"), 1}}});
    const BillResult refused = e.SaveBill(self);
    EXPECT_EQ(refused.message, msg::ModelContainsItself);
    EXPECT_EQ(count(S("D_MMaterial")), 1) << "only the fixture's model";

    Bill plan = bill("PPlan", {}, {{{S("GoodsId"), Pen}, {S("Quantity"), 3}, {S("CPrice"), 5}, {S("Amount"), 15}}});
    save(plan);
    Bill price = bill("ClientPrice", {{S("ClientId"), Client}}, {{{S("GoodsId"), Pen}, {S("Price"), 17}}});
    save(price);
    Bill retail = bill("RetailPrice", {{S("StoreId"), Store1}},
                       {{{S("GoodsId"), Pen}, {S("SPrice1"), 25}}, {{S("GoodsId"), Pen}, {S("SPrice1"), 24}}});
    // Two lines for the same goods are refused. Once the duplicate is dropped, the retail price
    // bill saves.
    EXPECT_EQ(e.SaveBill(retail).message, msg::SameGoodsTwice);
    retail.lines.removeLast();
    save(retail);
    // None of the plan, client price or retail price bills moves stock or the client's Receive.
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM D_PPlan")), 15);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 0);
    // The client's agreed price is the next sale's suggestion.
    AppContext ctx;
    // Asks for the price the sale module would suggest for this pen and client, on a date after
    // the price bill.
    PriceRequest r;
    r.ModuleCode = S("frmSale1");
    r.GoodsId = Pen;
    r.ClientId = Client;
    r.Today = QDate(2026, 12, 2);
    const auto suggested = SuggestPrice(*c, ctx, r);
    ASSERT_TRUE(suggested.has_value());
    EXPECT_DOUBLE_EQ(suggested->Price.toDouble(), 17);
    expectConsistent();
}

} // namespace

namespace {

TEST(CollectorFile, RecordsAreReadByGroupAndBadOnesSkipped)
{
    // Each CRLF line holds a group, a code and a quantity. Spaces around fields are trimmed and
    // the blank line is ignored. An empty code, a non-numeric quantity or plain text is skipped.
    const QString text = QString::fromUtf8("1, 6900000000011, 12\r\n"
                                           "2,6900000000028,12\r\n"
                                           "1,,5\r\n"
                                           "1,6900000000035,abc\r\n"
                                           "\r\n"
                                           "1,0003,2.5\r\n"
                                           "just text\r\n");
    const struct
    {
        const char *group;
        QStringList codes;
        QList<double> quantities;
        int skipped;
    } cases[] = {
        {"1", {QStringLiteral("6900000000011"), QStringLiteral("0003")}, {12, 2.5}, 3},
        {"", {QStringLiteral("6900000000011"), QStringLiteral("6900000000028"), QStringLiteral("0003")}, {12, 12, 2.5}, 3},
        {"3", {}, {}, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.group);
        // skipped starts at −1 so the check proves that ReadCollectorRecords writes the count.
        int skipped = -1;
        const QList<CollectorRecord> records = ReadCollectorRecords(text, QString::fromUtf8(k.group), &skipped);
        QStringList codes;
        QList<double> quantities;
        for (const CollectorRecord &r : records) {
            codes << r.code;
            quantities << r.quantity.toDouble();
        }
        EXPECT_EQ(codes, k.codes);
        EXPECT_EQ(quantities, k.quantities);
        EXPECT_EQ(skipped, k.skipped);
    }
}

} // namespace
