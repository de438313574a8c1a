// The posting engine: purchases, sales and returns saved, edited, deleted
// and reversed, told as small business stories, each ending with the
// consistency check.
#include "bills/posting.h"
#include "bills/billmessages.h"
#include "enginefixture.h"

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

// Every Chinese literal below goes through this UTF-8 conversion, so the exact-text comparisons of
// messages, names and log entries depend on it.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// A const head shared by purchase bills and purchase returns; tests that need IsRCash or BankId
// copy it and insert into the copy.
const QVariantMap BuyHead{{S("SupplierId"), Supplier}, {S("StoreId"), Store1}};
const QVariantMap SaleHead{{S("ClientId"), Client}, {S("StoreId"), Store1}};

// ---------------------------------------------------------------- the formula

TEST(MovingAverageCost, EveryBranch)
{
    // Each row's four strings go, in order, as quantity, price, quantity, price to
    // MovingAverageCost. The first row traces as (5 x 10 + 10 x 12) / 15 = 170 / 15, shown at six
    // decimals as 11.333333. The "value would turn negative" row traces as 15 x 1 - 10 x 12 =
    // -105, so the cost stays 1.
    const struct
    {
        const char *S, *C, *q, *P, *expected;
        // Printed with a failing expectation, so a broken branch is named by its reason rather
        // than by its numbers.
        const char *why;
    } cases[] = {
        {"5", "10", "10", "12", "11.333333", "weighted average, to the price scale"},
        {"0", "10", "10", "12", "12", "no stock: the bill's price"},
        {"5", "0", "10", "12", "12", "no cost yet: the bill's price"},
        {"-3", "10", "10", "12", "10", "negative stock keeps the cost"},
        {"5", "10", "10", "0", "10", "free goods keep the cost"},
        {"5", "10", "10", "-1", "10", "negative price keeps the cost"},
        {"15", "11", "-15", "12", "11", "taking out everything keeps the cost"},
        {"15", "11", "-20", "12", "11", "taking out more than there is keeps the cost"},
        {"15", "1", "-10", "12", "1", "value would turn negative: keep the cost"},
        // The stored average 11.333333 is a millionth short of 170/15, so
        // taking the purchase back gives 9.999999, not 10.
        {"15", "11.333333", "-10", "12", "9.999999", "reversal of the stored average"},
        {"3", "10", "3", "10", "10", "3 at 10.00 then 3 at 10.00"},
        {"6", "10", "3", "14", "11.333333", "then 3 at 14.00: 102 / 9"},
    };
    // Every row is checked even after one fails, because EXPECT_EQ does not stop the loop.
    for (const auto &k : cases) {
        // The parse result is dereferenced unchecked, so each literal in the table has to be one
        // Qty::parse and Price::parse accept.
        auto qty = [](const char *t) { return *Qty::parse(QString::fromLatin1(t)); };
        auto price = [](const char *t) { return *Price::parse(QString::fromLatin1(t)); };
        // Comparing toString() checks the scaled decimal text, such as "9.999999", rather than a
        // double with its own rounding.
        EXPECT_EQ(MovingAverageCost(qty(k.S), price(k.C), qty(k.q), price(k.P)).toString(), QString::fromLatin1(k.expected))
            << k.why;
    }
    // A stock sum read back with binary noise is no stock.
    EXPECT_EQ(MovingAverageCost(Qty::fromDb(0.1 + 0.2 - 0.3), Price::whole(10), Qty::whole(10), Price::whole(12)),
              Price::whole(12));
}

// ---------------------------------------------------------------- purchases

class PurchaseTest : public EngineTest
{
};

// Two purchases of one goods, then deleting the second. The delete has to undo the average through
// the same formula, which is why the cost afterwards is only near 10.
TEST_P(PurchaseTest, CostAveragesAndReturnsAfterDelete)
{
    Bill first = bill("Buy", BuyHead, {line(Pen, 5, 10)});
    save(first);
    EXPECT_DOUBLE_EQ(cost(Pen), 10.0); // a first purchase sets the cost

    Bill second = bill("Buy", BuyHead, {line(Pen, 10, 12)});
    const QString no = save(second);
    // The cost is stored at six decimals, so 11.333333 is compared with a tolerance rather than
    // against 170 / 15.
    EXPECT_NEAR(cost(Pen), 11.333333, 1e-5);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 15);
    // The payable adds up both bills: 5 x 10 + 10 x 12 = 170.
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 170);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM I_Buy WHERE BillNo = :n"), {{S("n"), no}}), 120);
    EXPECT_EQ(c->scalar(S("SELECT Operator FROM I_Buy WHERE BillNo = :n"), {{S("n"), no}}).toString(), S("张三"));
    // left(10) keeps only the date part, so the check holds whether or not the backend returns a
    // time with it.
    EXPECT_EQ(c->scalar(S("SELECT EndBuy FROM B_Goods WHERE GoodsId = 11")).toString().left(10), S("2026-12-01"));
    // The add log entry must match exactly: the kind's module name, then the number in
    // parentheses.
    EXPECT_EQ(c->scalar(S("SELECT UserName FROM M_SystemLog WHERE ExPlain = :t"),
                        {{S("t"), S("新增单据(进货单) (") + no + S(")")}})
                  .toString(),
              S("张三"));
    expectConsistent();

    BillEngine e = engine();
    // Deleting takes the kind and a number, not a loaded Bill.
    const BillResult del = e.DeleteAction(billKind(S("Buy")), no);
    ASSERT_TRUE(del.ok()) << del.message.toStdString();
    // The delete log uses its own text shape, "删除单据:" followed by the number, and exactly one such
    // row is expected.
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM M_SystemLog WHERE ExPlain = :t"), {{S("t"), S("删除单据:") + no}}).toInt(), 1);
    // The reversal row of the formula table shows taking 10 at 12 back out of 15 at 11.333333
    // gives 9.999999, hence the 1e-4 tolerance.
    EXPECT_NEAR(cost(Pen), 10.0, 1e-4);
    // 15 - 10 = 5 pens stay in stock, and the payable drops by the deleted bill's 120 to 50.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 50);
    // Only the first bill's detail row remains after the delete.
    EXPECT_EQ(count(S("I_BuyDetail")), 1);
    expectConsistent();
}

TEST_P(PurchaseTest, CostBasisOfDiscountsAndRepeatedGoods)
{
    // Discount 90 at price 10 is a basis of 9; two lines of one goods make one average.
    Bill b = bill("Buy", BuyHead,
                  {line(Pen, 10, 10, {{S("Discount"), 90}}), line(PartA, 10, 4), line(PartA, 30, 8)});
    // One bill holds two lines of PartA, so the average must be taken over both lines together,
    // not line by line.
    save(b);
    EXPECT_NEAR(cost(Pen), 9.0, 1e-6);
    // PartA had cost 2 without stock: the bill's price (10x4 + 30x8) / 40 = 7.
    EXPECT_NEAR(cost(PartA), 7.0, 1e-6);
    // Both PartA lines land in one stock figure: 10 + 30 = 40.
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 40);
    expectConsistent();
}

// The cost stays put when stock is below zero before a purchase.
TEST_P(PurchaseTest, NegativeStockKeepsTheCost)
{
    Bill first = bill("Buy", BuyHead, {line(Pen, 2, 10)});
    save(first);
    // This engine lets the sale of 5 pens go through against only 2 in stock, leaving -3.
    BillEngine loose = engine(true);
    Bill sale = bill("Sale1", SaleHead, {line(Pen, 5, 20)});
    save(loose, sale);
    ASSERT_DOUBLE_EQ(stock(Pen, Store1), -3);
    Bill again = bill("Buy", BuyHead, {line(Pen, 10, 30)});
    save(again);
    // The purchase at 30 meets stock of -3, so the "negative stock keeps the cost" branch leaves
    // the cost at 10. Stock becomes -3 + 10 = 7.
    EXPECT_DOUBLE_EQ(cost(Pen), 10.0);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 7);
    expectConsistent();
}

// A delete that takes stock below zero still succeeds on an engine that forbids negative stock.
TEST_P(PurchaseTest, DeletingAPurchaseSoldBelowZeroSucceeds)
{
    Bill buy = bill("Buy", BuyHead, {line(Pen, 5, 10)});
    const QString no = save(buy);
    Bill sale = bill("Sale1", SaleHead, {line(Pen, 3, 20)});
    save(sale);

    // engine(false) forbids negative stock, yet deleting the 5 bought pens after 3 are sold leaves
    // 5 - 5 - 3 = -3.
    BillEngine e = engine(false);
    const BillResult del = e.DeleteAction(billKind(S("Buy")), no);
    ASSERT_TRUE(del.ok()) << del.message.toStdString();
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), -3);
    EXPECT_FALSE(e.posting().negStock()); // the option is back
    expectConsistent();
}

// Same setup as above, but the delete fails partway because updates of B_Supplier are made to
// fail.
TEST_P(PurchaseTest, NegStockIsRestoredWhenTheDeleteFails)
{
    Bill buy = bill("Buy", BuyHead, {line(Pen, 5, 10)});
    const QString no = save(buy);
    failUpdatesOf(S("B_Supplier"));
    BillEngine e = engine(false);
    const BillResult del = e.DeleteAction(billKind(S("Buy")), no);
    // The failure yields the generic delete message, and negStock() must read false on this path
    // as well.
    EXPECT_EQ(del.status, BillResult::Status::Failed);
    EXPECT_EQ(del.message, S("删除单据失败！"));
    EXPECT_FALSE(e.posting().negStock());
    dropFailTrigger(S("B_Supplier"));
    // After the failure, both the stock and the bill itself are as they were before the delete.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    EXPECT_EQ(count(S("I_Buy")), 1);
    expectConsistent();
}

// A purchase at the goods' cost changes no cost: its balance, stock and
// last-purchase writes wait and go with the drawing of its number (where
// writes are queued). A failure among them is the save's reason, not a
// missing number, and the number goes back.
TEST_P(PurchaseTest, AnErrorSentWithTheNumberIsReportedAsItself)
{
    // The second purchase is at the goods' cost of 10, so its cost does not change. Its failing
    // supplier write is therefore the one sent along with the number, as the comment above
    // describes.
    Bill first = bill("Buy", BuyHead, {line(Pen, 5, 10)});
    const QString firstNo = save(first);
    failUpdatesOf(S("B_Supplier"));
    Bill b = bill("Buy", BuyHead, {line(Pen, 2, 10)});
    BillEngine e = engine();
    const BillResult r = e.SaveBill(b);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    // The message carries the failing write's own text rather than the no-number message.
    EXPECT_TRUE(r.message.contains(S("boom"))) << r.message.toStdString();
    EXPECT_NE(r.message, bills::msg::NoBillNo);
    // A failed save leaves the Bill without a number, so saving it again treats it as new.
    EXPECT_TRUE(b.billNo().isEmpty());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    EXPECT_EQ(count(S("I_Buy")), 1);
    dropFailTrigger(S("B_Supplier"));
    Bill next = bill("Buy", BuyHead, {line(Pen, 2, 10)});
    const QString nextNo = save(next);
    // The next purchase takes the number right after the first one, showing the failed save kept
    // none. This compares the last four digits.
    EXPECT_EQ(nextNo.right(4).toInt(), firstNo.right(4).toInt() + 1) << "the failed save's number went back";
    expectConsistent();
}

// The price of 12 differs from the cost of 10, so the cost and stock are written before the
// payable fails. All of them must roll back.
TEST_P(PurchaseTest, AnErrorInThePostingsLeavesNothing)
{
    Bill first = bill("Buy", BuyHead, {line(Pen, 5, 10)});
    const QString firstNo = save(first);
    // Cost and stock are posted before the payable, which fails.
    failUpdatesOf(S("B_Supplier"));
    Bill b = bill("Buy", BuyHead, {line(Pen, 10, 12), line(PartA, 1, 1)});
    BillEngine e = engine();
    const BillResult r = e.SaveBill(b);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    // Save failures share this prefix, followed by the underlying reason.
    EXPECT_TRUE(r.message.startsWith(S("单据保存失败！失败原因："))) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(S("boom"))) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(cost(Pen), 10);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    // PartA had no stock row before the save, and the rollback must not leave an empty one behind.
    EXPECT_FALSE(hasStockRow(PartA, Store1));
    EXPECT_EQ(count(S("I_Buy")), 1);
    EXPECT_EQ(count(S("I_BuyDetail")), 1);
    // The number is drawn inside the save: it went back with the rollback.
    EXPECT_TRUE(r.billNo.isEmpty());
    EXPECT_TRUE(b.billNo().isEmpty());
    // The error log entry has empty parentheses because no number was kept, and it embeds r.error
    // verbatim.
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM M_SystemLog WHERE ExPlain = :t"),
                        {{S("t"), S("新增单据发生错误(进货单) () (错误原因:") + r.error + S(")")}})
                  .toInt(),
              1);

    // An edited bill whose save fails keeps its old version and postings.
    Bill edit = e.LoadBill(billKind(S("Buy")), firstNo);
    // Editing the first bill from 5 to 8 fails on the same trigger; the stored quantity must still
    // read 5.
    edit.lines[0].setValue(S("Quantity"), 8);
    edit.lines[0].setValue(S("Amount"), 80);
    EXPECT_EQ(e.SaveBill(edit).status, BillResult::Status::Failed);
    dropFailTrigger(S("B_Supplier"));
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    EXPECT_DOUBLE_EQ(num(S("SELECT Quantity FROM I_BuyDetail WHERE BillNo = :n"), {{S("n"), firstNo}}), 5);
    // The failed new bill's number went back: the next bill takes it.
    const QString next = save(b);
    EXPECT_EQ(firstNo.right(4), S("0001"));
    EXPECT_EQ(next.right(4), S("0002")) << next.toStdString();
    expectConsistent();
}

// A number typed into the head that already exists is refused with its own message, and nothing
// posts.
TEST_P(PurchaseTest, DuplicateBillNumberIsReportedAsSuch)
{
    Bill first = bill("Buy", BuyHead, {line(Pen, 5, 10)});
    const QString no = save(first);
    Bill dup = bill("Buy", BuyHead, {line(Pen, 1, 10)});
    dup.head.setValue(S("BillNo"), no);
    BillEngine e = engine();
    const BillResult r = e.SaveBill(dup);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    EXPECT_EQ(r.message, S("单据保存失败！失败原因：单号不允许重复，而您输入的单号已经存在。"));
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    expectConsistent();
}

// Order 10, deliver 8, then deliver 2. TakeQty follows the linked deliveries, and IsFinish turns 1
// only once the full 10 are taken.
TEST_P(PurchaseTest, OrderFinishesWhenDeliveredAndReopensOnDelete)
{
    Bill order = bill("BOrder", {{S("SupplierId"), Supplier}, {S("DptId"), Dept}}, {line(Pen, 10, 10)});
    const QString orderNo = save(order);
    EXPECT_EQ(num(S("SELECT IsFinish FROM I_BOrder")), 0);
    // A purchase line links to an order line through these two head-like fields on the line
    // itself.
    const QVariantMap link{{S("OrderBillNo"), orderNo}, {S("OrderItemNo"), 1}};

    Bill part = bill("Buy", BuyHead, {line(Pen, 8, 10, link)});
    const QString partNo = save(part);
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeQty FROM I_BOrderDetail")), 8);
    EXPECT_EQ(num(S("SELECT IsFinish FROM I_BOrder")), 0);

    Bill rest = bill("Buy", BuyHead, {line(Pen, 2, 10, link)});
    save(rest);
    EXPECT_EQ(num(S("SELECT IsFinish FROM I_BOrder")), 1);
    expectConsistent();

    BillEngine e = engine();
    // An order with taken lines cannot be deleted.
    const BillResult refused = e.DeleteAction(billKind(S("BOrder")), orderNo);
    EXPECT_EQ(refused.status, BillResult::Status::Refused);
    EXPECT_EQ(refused.message, S("该单已发生了收货业务，不能删除！ "));

    // Deleting the 8-pen delivery leaves TakeQty at 2, so the order is open again.
    ASSERT_TRUE(e.DeleteAction(billKind(S("Buy")), partNo).ok());
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeQty FROM I_BOrderDetail")), 2);
    EXPECT_EQ(num(S("SELECT IsFinish FROM I_BOrder")), 0);
    expectConsistent();

    // Saving the edited order keeps its taken quantities and recomputes IsFinish.
    Bill edited = e.LoadBill(billKind(S("BOrder")), orderNo);
    edited.lines[0].setValue(S("Quantity"), 2);
    edited.lines[0].setValue(S("Amount"), 20);
    ASSERT_TRUE(e.SaveBill(edited).ok());
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM M_SystemLog WHERE ExPlain = :t"),
                        {{S("t"), S("修改单据(进货订单) (") + orderNo + S(")")}})
                  .toInt(),
              1);
    EXPECT_EQ(num(S("SELECT IsFinish FROM I_BOrder")), 1);
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeQty FROM I_BOrderDetail")), 2);
    expectConsistent();
}

// MakeRed builds a new bill with the quantity and amount negated. Saving it under its own number
// leaves the original row in place, so there are two I_Buy rows.
TEST_P(PurchaseTest, RedReversalPostsTheNegativeUnderANewNumber)
{
    Bill buy = bill("Buy", BuyHead, {line(Pen, 10, 12)});
    const QString no = save(buy);
    BillEngine e = engine();
    const Bill shown = e.LoadBill(billKind(S("Buy")), no);
    std::optional<Bill> red = e.MakeRed(shown);
    ASSERT_TRUE(red.has_value());
    const QString redNo = save(e, *red);
    EXPECT_NE(redNo, no);
    // 10 - 10 leaves no stock, and 120 - 120 leaves no payable.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM I_Buy WHERE BillNo = :n"), {{S("n"), redNo}}), -120);
    EXPECT_DOUBLE_EQ(num(S("SELECT Quantity FROM I_BuyDetail WHERE BillNo = :n"), {{S("n"), redNo}}), -10);
    EXPECT_EQ(count(S("I_Buy")), 2);
    expectConsistent();

    // Once paid, the purchase refuses a reversal; orders have none.
    c->exec(S("UPDATE I_Buy SET TakeAmount = 50 WHERE BillNo = :n"), {{S("n"), no}});
    QString refusal;
    EXPECT_FALSE(e.MakeRed(e.LoadBill(billKind(S("Buy")), no), &refusal).has_value());
    EXPECT_EQ(refusal, S("该单已发生付款业务，不能冲红！\r\n除非你先删除或冲红相应的付款单。 "));
    // An unsaved order with a hand-set number gets no reversal from MakeRed either.
    Bill order = bill("BOrder", {{S("SupplierId"), Supplier}, {S("DptId"), Dept}}, {line(Pen, 1, 1)});
    order.head.setValue(S("BillNo"), S("X1"));
    EXPECT_FALSE(e.MakeRed(order).has_value());
}

// The red reversal of a purchase takes its goods out again: with negative
// stock forbidden it is refused once they are sold, like a sale would be.
TEST_P(PurchaseTest, RedReversalOfSoldGoodsIsRefusedWithoutNegativeStock)
{
    // 10 bought, 4 sold, 6 left. The reversal would take out 10, giving -4.
    Bill buy = bill("Buy", BuyHead, {line(Pen, 10, 12)});
    const QString no = save(buy);
    Bill sale = bill("Sale1", SaleHead, {line(Pen, 4, 20)});
    save(sale);
    BillEngine strict = engine(false);
    std::optional<Bill> red = strict.MakeRed(strict.LoadBill(billKind(S("Buy")), no));
    // MakeRed itself succeeds; the refusal comes only from the stock check inside SaveBill.
    ASSERT_TRUE(red.has_value());
    const BillResult r = strict.SaveBill(*red);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    // The failed save leaves stock at 6 and only the original purchase row.
    EXPECT_TRUE(r.message.contains(S("库存变为负数"))) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 6);
    EXPECT_EQ(count(S("I_Buy")), 1);
    expectConsistent();
}

// A purchase of 100, then two returns linked to its first line: one with IsRCash 0 and one with
// IsRCash 1.
TEST_P(PurchaseTest, ReturnsOffsetThePayableOrRefundCash)
{
    Bill buy = bill("Buy", BuyHead, {line(Pen, 10, 10)});
    const QString buyNo = save(buy);
    const QVariantMap link{{S("BuyBillNo"), buyNo}, {S("BuyItemNo"), 1}};

    QVariantMap offset = BuyHead;
    offset.insert(S("IsRCash"), 0);
    Bill r1 = bill("BReturn", offset, {line(Pen, 3, 10, link)});
    // The offset return lowers the payable by 3 x 10 = 30 to 70, and it records 30 as ReturnAmount
    // on the purchase.
    const QString r1No = save(r1);
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 70);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnAmount FROM I_Buy")), 30);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnQty FROM I_BuyDetail")), 3);

    QVariantMap cash = BuyHead;
    cash.insert(S("IsRCash"), 1);
    cash.insert(S("BankId"), Bank);
    Bill r2 = bill("BReturn", cash, {line(Pen, 2, 10, link)});
    // The cash return puts 2 x 10 = 20 into the bank, leaving the payable and ReturnAmount alone.
    // Only ReturnQty, now 3 + 2 = 5, counts it.
    save(r2);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM B_Bank WHERE BankId = 11")), 20);
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 70);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnAmount FROM I_Buy")), 30);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnQty FROM I_BuyDetail")), 5);
    // 10 - 3 - 2 = 5 pens remain.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    expectConsistent();

    BillEngine e = engine();
    // Deleting the offset return restores the payable to 100 and ReturnAmount to 0. ReturnQty
    // keeps the cash return's 2, and stock becomes 8.
    ASSERT_TRUE(e.DeleteAction(billKind(S("BReturn")), r1No).ok());
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 100);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnAmount FROM I_Buy")), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnQty FROM I_BuyDetail")), 2);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 8);
    expectConsistent();
}

ZG_BOTH_BACKENDS(PurchaseTest);

// ---------------------------------------------------------------- sales

class SalesTest : public EngineTest
{
protected:
    // Stocks pens at 10, PartA 20 at 2 and PartB 20 at 3. The later combine amount of 2 x 2 + 1 x
    // 3 = 7 relies on these costs.
    void stockUp(double pens)
    {
        Bill b = bill("Buy", BuyHead, {line(Pen, pens, 10), line(PartA, 20, 2), line(PartB, 20, 3)});
        save(b);
    }
};

// With 2 pens in stock, a sale of 3 is refused and names the goods. The sale row, stock and
// receivable all stay untouched.
TEST_P(SalesTest, NegativeStockRefusedWithTheGoodsName)
{
    stockUp(2);
    Bill sale = bill("Sale1", SaleHead, {line(Service, 1, 50), line(Pen, 3, 20)});
    BillEngine e = engine(false);
    const BillResult r = e.SaveBill(sale);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    EXPECT_EQ(r.message, S("单据保存失败！失败原因：货品\"钢笔\" 的出库数量可能使库存变为负数！\r\n\r\n"
                           "如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(count(S("O_Sale1")), 0);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 2);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 0);

    // Earlier lines of the same bill count: 2 then 1 more fails on the second.
    Bill split = bill("Sale1", SaleHead, {line(Pen, 2, 20), line(Pen, 1, 20)});
    EXPECT_EQ(e.SaveBill(split).status, BillResult::Status::Failed);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 2);

    // Non-stock goods are never checked and never get a stock row.
    Bill service = bill("Sale1", SaleHead, {line(Service, 4, 50), line(Pen, 2, 20)});
    // 2 of 2 pens leaves stock at exactly zero. The receivable is 4 x 50 + 2 x 20 = 240.
    save(e, service);
    EXPECT_FALSE(hasStockRow(Service, Store1));
    EXPECT_NEAR(stock(Pen, Store1), 0, 1e-9);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 240);
    EXPECT_DOUBLE_EQ(cost(Pen), 10); // sales never change the cost
    expectConsistent();
}

// The lines of a bill move the stock together, yet each line that takes
// stock away is judged by the stock after it and the lines before it: the
// order of the lines decides, and the goods named is that of the first line
// that fails.
TEST_P(SalesTest, LinesAreCheckedOneAfterTheOtherAndTheFirstFailureIsNamed)
{
    // Every case below runs on the same engine and the same stock. A saved case changes what the
    // next one sees, as case two does, leaving 2 pens.
    stockUp(4); // 钢笔 4, 笔芯 20
    const struct
    {
        const char *story;
        QList<QVariantMap> lines;
        // Its value is compared inside the refusal message, so it must match the goods' stored
        // name.
        const char *refusedGoods; // nullptr: saved
        // The expected pen stock after the case, whether it was saved or refused.
        double penAfter;
    } cases[] = {
        {"5 out then 3 back: the first line already goes below zero", {line(Pen, 5, 20), line(Pen, -3, 20)}, "钢笔", 4},
        {"3 back then 5 out: never below zero", {line(Pen, -3, 20), line(Pen, 5, 20)}, nullptr, 2},
        {"three lines of one goods, the third too many", {line(Pen, 1, 20), line(Pen, 1, 20), line(Pen, 1, 20)},
         "钢笔", 2},
        {"two goods short: the earlier line's goods is named", {line(PartA, 21, 3), line(Pen, 3, 20)}, "笔芯", 2},
        {"the same two, the other way round", {line(Pen, 3, 20), line(PartA, 21, 3)}, "钢笔", 2},
        {"exactly the stock, in two lines", {line(Pen, 1, 20), line(Pen, 1, 20)}, nullptr, 0},
    };
    BillEngine e = engine(false);
    // Trace: case one takes 5 from 4, fails at once and leaves 4. Case two brings 3 back to 7 and
    // takes 5 out, leaving 2. The cases after it start from 2.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.story);
        Bill sale = bill("Sale1", SaleHead, c.lines);
        const BillResult r = e.SaveBill(sale);
        if (c.refusedGoods) {
            EXPECT_EQ(r.status, BillResult::Status::Failed);
            EXPECT_EQ(r.message, S("单据保存失败！失败原因：货品\"") + S(c.refusedGoods)
                                     + S("\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
        } else {
            EXPECT_TRUE(r.ok()) << r.message.toStdString();
        }
        EXPECT_DOUBLE_EQ(stock(Pen, Store1), c.penAfter);
    }
    // PartA is refused in every case it appears in, so it never moves from 20.
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 20);
    expectConsistent();
}

// A sale linked to an order line, plus one gift box built from parts. It is then edited and
// deleted, and each step must replace rather than add postings.
TEST_P(SalesTest, EditingASaleReplacesItsPostings)
{
    stockUp(10);
    Bill order = bill("SOrder", {{S("ClientId"), Client}}, {line(Pen, 5, 20)});
    const QString orderNo = save(order);
    const QVariantMap link{{S("OrderBillNo"), orderNo}, {S("OrderItemNo"), 1}};

    Bill sale = bill("Sale1", SaleHead, {line(Pen, 3, 20, link), line(GiftBox, 1, 30)});
    const QString no = save(sale);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 7);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 18);
    EXPECT_DOUBLE_EQ(stock(PartB, Store1), 19);
    // Selling one gift box writes one D_Combine row tied to the sale's number. Its parts come out
    // of stock: PartA 20 - 2, PartB 20 - 1.
    EXPECT_EQ(count(S("D_Combine")), 1);
    EXPECT_EQ(c->scalar(S("SELECT SBillNo FROM D_Combine")).toString(), no);
    // Parts at cost: 2 x 2 + 1 x 3.
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM D_Combine")), 7);
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeQty FROM O_SOrderDetail")), 3);
    EXPECT_EQ(num(S("SELECT IsFinish FROM O_SOrder")), 0);
    EXPECT_EQ(c->scalar(S("SELECT EndSale FROM B_Goods WHERE GoodsId = 11")).toString().left(10), S("2026-12-01"));
    expectConsistent();

    BillEngine e = engine();
    Bill edit = e.LoadBill(billKind(S("Sale1")), no);
    ASSERT_EQ(edit.lines.size(), 2);
    edit.lines[0].setValue(S("Quantity"), 5);
    edit.lines[0].setValue(S("Amount"), 100);
    edit.lines[1].setValue(S("Quantity"), 2);
    edit.lines[1].setValue(S("Amount"), 60);
    // The edit keeps the number. Pens go to 10 - 5 and gift boxes to 2, so parts are 20 - 4 and 20
    // - 2. D_Combine still holds one row, now with quantity 2.
    ASSERT_TRUE(e.SaveBill(edit).ok());
    EXPECT_EQ(edit.billNo(), no);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 16);
    EXPECT_DOUBLE_EQ(stock(PartB, Store1), 18);
    EXPECT_EQ(count(S("D_Combine")), 1);
    EXPECT_DOUBLE_EQ(num(S("SELECT Quantity FROM D_Combine")), 2);
    // The receivable is the edited bill alone: 5 x 20 + 2 x 30 = 160.
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 160);
    // TakeQty is 5 of the 5 ordered, so the order finishes.
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeQty FROM O_SOrderDetail")), 5);
    EXPECT_EQ(num(S("SELECT IsFinish FROM O_SOrder")), 1);
    expectConsistent();

    // The delete removes the combine rows and restores parts and pens. The order reopens and the
    // receivable returns to 0.
    ASSERT_TRUE(e.DeleteAction(billKind(S("Sale1")), no).ok());
    EXPECT_EQ(count(S("D_Combine")), 0);
    EXPECT_EQ(count(S("D_CombineDetail")), 0);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 20);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);
    EXPECT_EQ(num(S("SELECT IsFinish FROM O_SOrder")), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 0);
    expectConsistent();
}

// A Sale2 puts 4 x 12.5 = 50 straight into the bank. The cash return linked to it takes 12.5 back
// out, and the stock is 10 - 4 + 1 = 7.
TEST_P(SalesTest, CashSalesAndReturns)
{
    stockUp(10);
    QVariantMap cashHead = SaleHead;
    cashHead.insert(S("BankId"), Bank);
    Bill cash = bill("Sale2", cashHead, {line(Pen, 4, 12.5)});
    const QString cashNo = save(cash);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM B_Bank WHERE BankId = 11")), 50);

    QVariantMap retHead = SaleHead;
    retHead.insert(S("IsRCash"), 1);
    retHead.insert(S("BankId"), Bank);
    Bill ret = bill("SReturn", retHead, {line(Pen, 1, 12.5, {{S("SaleBillNo"), cashNo}, {S("SaleItemNo"), 1}})});
    const QString retNo = save(ret);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnQty FROM O_Sale2Detail")), 1);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM B_Bank WHERE BankId = 11")), 37.5);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 7);

    // A return against a sale on account offsets the receivable.
    Bill onAccount = bill("Sale1", SaleHead, {line(Pen, 5, 20)});
    const QString saleNo = save(onAccount);
    QVariantMap offset = SaleHead;
    offset.insert(S("IsRCash"), 0);
    Bill ret2 = bill("SReturn", offset, {line(Pen, 2, 20, {{S("SaleBillNo"), saleNo}, {S("SaleItemNo"), 1}})});
    save(ret2);
    // The on-account sale of 100, less the offset return of 2 x 20, leaves 60.
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 60);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnAmount FROM O_Sale1")), 40);
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnQty FROM O_Sale1Detail")), 2);
    expectConsistent();

    BillEngine e = engine();
    // Deleting the cash return sets the sale line's ReturnQty back to 0 and the bank back to 50.
    ASSERT_TRUE(e.DeleteAction(billKind(S("SReturn")), retNo).ok());
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnQty FROM O_Sale2Detail")), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM B_Bank WHERE BankId = 11")), 50);
    expectConsistent();

    // Bills of the POS close-off are neither edited nor deleted here.
    c->exec(S("UPDATE O_Sale2 SET Checker = 'POS日结' WHERE BillNo = :n"), {{S("n"), cashNo}});
    EXPECT_EQ(e.DeleteAction(billKind(S("Sale2")), cashNo).message, S("POS日结单不能删除！"));
    Bill posBill = e.LoadBill(billKind(S("Sale2")), cashNo);
    EXPECT_EQ(e.SaveBill(posBill).message, S("POS日结单不能修改！"));
}

// 4 x 12.3456 = 49.3824 reaches the bank unrounded.
TEST_P(SalesTest, BankGetsTheExactAmount)
{
    // Amounts with more than two decimals reach the bank as they are: a
    // rounded posting would leave the bank off the sum of its bills.
    stockUp(10);
    QVariantMap cashHead = SaleHead;
    cashHead.insert(S("BankId"), Bank);
    Bill cash = bill("Sale2", cashHead, {line(Pen, 4, 12.3456)});
    save(cash);
    EXPECT_NEAR(num(S("SELECT Amount FROM B_Bank WHERE BankId = 11")), 49.3824, 1e-9);
    BillEngine e = engine();
    // With false, PostBankAmount takes the amount away: 49.3824 - 0.0024 = 49.38.
    e.posting().PostBankAmount(Bank, false, *Money::parse(S("0.0024")));
    EXPECT_NEAR(num(S("SELECT Amount FROM B_Bank WHERE BankId = 11")), 49.38, 1e-9);
}

// A sale of 4 pens and 1 gift box, with one pen returned, is then reversed in red.
TEST_P(SalesTest, RedReversalOfASale)
{
    stockUp(10);
    Bill sale = bill("Sale1", SaleHead, {line(Pen, 4, 20), line(GiftBox, 1, 30)});
    const QString no = save(sale);
    Bill ret = bill("SReturn", {{S("ClientId"), Client}, {S("StoreId"), Store1}, {S("IsRCash"), 0}},
                    {line(Pen, 1, 20, {{S("SaleBillNo"), no}, {S("SaleItemNo"), 1}})});
    save(ret);

    BillEngine e = engine();
    std::optional<Bill> red = e.MakeRed(e.LoadBill(billKind(S("Sale1")), no));
    ASSERT_TRUE(red.has_value());
    const QString redNo = save(e, *red);
    // The reversal carries no returns of its own.
    EXPECT_DOUBLE_EQ(num(S("SELECT ReturnAmount FROM O_Sale1 WHERE BillNo = :n"), {{S("n"), redNo}}), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT SUM(ReturnQty) FROM O_Sale1Detail WHERE BillNo = :n"), {{S("n"), redNo}}), 0);
    // Pens: 10 - 4 + 1 + 4 = 11. PartA is back at 20. The receivable is 80 + 30 - 20 - 110 = -20,
    // because the reversal negates the whole sale, the returned pen included.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 11);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 20);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), -20);
    // The reversal writes its own combine row, negative, next to the original's.
    EXPECT_EQ(count(S("D_Combine")), 2);
    expectConsistent();

    // TakeAmount of 1 stands for a receipt against the sale. That alone blocks the reversal.
    c->exec(S("UPDATE O_Sale1 SET TakeAmount = 1 WHERE BillNo = :n"), {{S("n"), no}});
    QString refusal;
    EXPECT_FALSE(e.MakeRed(e.LoadBill(billKind(S("Sale1")), no), &refusal).has_value());
    EXPECT_EQ(refusal, S("该单已发生收款业务，不能冲红！\r\n除非你先删除或冲红相应的收款单。 "));
}

// The confirm callback answers no: the save is Cancelled, nothing is written and the question is
// recorded word for word.
TEST_P(SalesTest, CreditQuestionAnsweredNoWritesNothing)
{
    stockUp(10);
    BillEngine e = engine();
    QStringList asked;
    e.setConfirm([&](const QString &q) {
        asked << q;
        return false;
    });
    Bill sale = bill("Sale1", {{S("ClientId"), CreditClient}, {S("StoreId"), Store1}}, {line(Pen, 6, 20)});
    EXPECT_EQ(e.SaveBill(sale).status, BillResult::Status::Cancelled);
    EXPECT_EQ(asked, QStringList{S("客户欠款金额已经超过其信用额度, 是否继续？")});
    EXPECT_EQ(count(S("O_Sale1")), 0);

    // Within the limit, and for a client without a limit, nobody is asked.
    Bill small = bill("Sale1", {{S("ClientId"), CreditClient}, {S("StoreId"), Store1}}, {line(Pen, 5, 20)});
    // 5 pens at 20 for the same client raise no question. A big sale to a client without a limit
    // raises none either, so asked stays at one.
    ASSERT_TRUE(e.SaveBill(small).ok());
    Bill big = bill("Sale1", SaleHead, {line(Pen, 5, 200)});
    ASSERT_TRUE(e.SaveBill(big).ok());
    EXPECT_EQ(asked.size(), 1);
    expectConsistent();
}

ZG_BOTH_BACKENDS(SalesTest);

// ---------------------------------------------------------------- checks

class ValidationTest : public EngineTest
{
};

// Each case is refused before any write: status Refused, no master row, no number. The expected
// messages are compared exactly, trailing spaces included.
TEST_P(ValidationTest, MessagesInOrderWithNothingWritten)
{
    const QVariantMap nothing;
    // A null QVariant in the head, used to make BillDate empty.
    const QVariant null;
    const struct
    {
        const char *kind;
        QVariantMap head;
        // When false the bill has no real lines, only the filler appended in the loop.
        bool withLines;
        const char *message;
    } cases[] = {
        {"Buy", {{S("BillDate"), null}}, true, "开单日期不能为空！"},
        {"Buy", {{S("StoreId"), Store1}}, true, "供应商不能为空！ 请选择供应商。 "},
        {"Buy", {{S("SupplierId"), Supplier}}, true, "仓库不能为空！ 请选择仓库。 "},
        {"Buy", BuyHead, false, "单据明细不能为空！  "},
        {"BOrder", {{S("SupplierId"), Supplier}}, true, "部门不能为空！ "},
        {"BOrder", {{S("DptId"), Dept}}, true, "供应商不能为空！ "},
        {"BReturn", BuyHead, true, "请选择[退现款]还是[冲应付款]！"},
        {"BReturn", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}, {S("IsRCash"), 1}}, true, "收款帐户不能为空！"},
        {"SOrder", nothing, true, "客户不能为空！ "},
        {"SOrder", {{S("ClientId"), Client}}, false, "单据明细不能为空！  "},
        {"Sale1", {{S("ClientId"), Client}}, true, "仓库不能为空！ "},
        {"Sale1", SaleHead, false, "单据明细不能为空！ "},
        {"Sale2", SaleHead, true, "收款帐户不能为空！ "},
        {"SReturn", {{S("StoreId"), Store1}}, true, "客户不能为空！"},
        {"SReturn", SaleHead, true, "请选择[退现款]还是[冲应收款]！"},
        {"SReturn", {{S("ClientId"), Client}, {S("StoreId"), Store1}, {S("IsRCash"), 1}}, true, "付款帐户不能为空！"},
        {"Move", {{S("OutStoreId"), Store1}}, true, "调入仓库不能为空！ "},
        {"Move", {{S("OutStoreId"), Store1}, {S("InStoreId"), Store1}}, true, "调出仓库不能与调入仓库相同！ "},
        {"Combine", {{S("StoreId"), Store1}, {S("GoodsId"), GiftBox}}, true, "组装/拆卸货品数量不能为空！ "},
        {"Combine", {{S("StoreId"), Store1}, {S("Quantity"), 1}}, true, "组装/拆卸货品不能为空！ "},
        {"Sale2", {{S("BillDate"), null}}, false, "开单日期不能为空！"}, // the date comes first
        {"Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}, {S("TakeAmount"), 10.01}}, true,
         "单据总金额不能小于已收金额！ "},
    };
    BillEngine e = engine();
    for (const auto &k : cases) {
        // Each case gets the same single pen line, so only the head and withLines decide the
        // message.
        Bill b = bill(k.kind, k.head, k.withLines ? QList<QVariantMap>{line(Pen, 1, 10)} : QList<QVariantMap>{});
        // The blank row appended to every bill proves a filler line never satisfies the detail
        // check.
        b.lines << BillRow(); // a filler line never counts
        const BillResult r = e.SaveBill(b);
        // Refused, not Failed: these checks come before the save starts.
        EXPECT_EQ(r.status, BillResult::Status::Refused) << k.kind << " " << k.message;
        EXPECT_EQ(r.message, QString::fromUtf8(k.message)) << k.kind;
        EXPECT_EQ(count(b.kind().masterTable), 0) << k.kind;
        EXPECT_TRUE(b.billNo().isEmpty()) << k.kind << ": no number drawn";
    }
    // A purchase already paid above its new total.
    Bill paid = bill("Buy", BuyHead, {line(Pen, 1, 10)});
    paid.head.setValue(S("TakeAmount"), 50);
    EXPECT_EQ(e.SaveBill(paid).message, S("单据总金额不能小于已付金额！  "));
    // None of the refused bills moved any stock.
    EXPECT_EQ(count(S("D_Stock")), 0);
}

ZG_BOTH_BACKENDS(ValidationTest);

} // namespace
