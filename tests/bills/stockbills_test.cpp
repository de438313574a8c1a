// Transfers and assembly bills through the engine.
#include "bills/sourcelines.h"
#include "enginefixture.h"

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

// Drives transfers, assembly and disassembly, sale-generated assembly, stock checks and the
// lower-level posting and source-line helpers through the bill engine, asserting stock, cost and
// bill rows after each step. StockBillTest's SetUp buys 3 pens and 20 of each of two parts at 10
// into the first store, so every StockBillTest case starts from those balances; PostingTest starts
// from the bare fixture. Both suites are parameterized and run on both backends, and most cases
// end with expectConsistent. S turns UTF-8 literals into QString for the Qt calls.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class StockBillTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skipped or already failed base setup leaves nothing to post to, so the opening
        // purchase is not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Opening balances in the first store are 3 pens and 20 of each part, all at 10. Every
        // expected stock below counts from these.
        Bill b = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}},
                      {line(Pen, 3, 10), line(PartA, 20, 10), line(PartB, 20, 10)});
        save(b);
    }
};

TEST_P(StockBillTest, TransferMovesStockAndRefusesNegative)
{
    const QVariantMap head{{S("OutStoreId"), Store1}, {S("InStoreId"), Store2}};
    // Moving five pens out of a store that holds three must fail rather than drive the store
    // negative.
    Bill tooMuch = bill("Move", head, {line(Pen, 5, 10)});
    BillEngine e = engine();
    const BillResult r = e.SaveBill(tooMuch);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    EXPECT_TRUE(r.message.contains(S("钢笔")));
    // The failed save leaves no stock row at all in the receiving store.
    EXPECT_FALSE(hasStockRow(Pen, Store2));

    Bill move = bill("Move", head, {line(Pen, 2, 10, {{S("ValidDate"), S("2027-06-30")}})});
    const QString no = save(e, move);
    // The pens split as 3 − 2 = 1 left behind and 2 arrived.
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 1);
    EXPECT_DOUBLE_EQ(stock(Pen, Store2), 2);
    // The line's ValidDate is carried onto the receiving store's row.
    EXPECT_EQ(c->scalar(S("SELECT ValidDate FROM D_Stock WHERE GoodsId = 11 AND StoreId = 12")).toString().left(10),
              S("2027-06-30"));
    expectConsistent();

    // Selling in the receiving store, then deleting the transfer: negative
    // stock is allowed for the delete.
    Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store2}}, {line(Pen, 2, 20)});
    save(e, sale);
    // Deleting the transfer returns 2 to the first store (1 + 2 = 3) and takes 2 from the second.
    // The sale had already emptied the second store, so it ends at −2.
    ASSERT_TRUE(e.DeleteAction(billKind(S("Move")), no).ok());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 3);
    EXPECT_DOUBLE_EQ(stock(Pen, Store2), -2);
    // A line without a date keeps the row's date; a line with one replaces it.
    EXPECT_EQ(c->scalar(S("SELECT ValidDate FROM D_Stock WHERE GoodsId = 11 AND StoreId = 12")).toString().left(10),
              S("2027-06-30"));
    // A second transfer of one pen brings the receiving store from −2 to −1.
    Bill later = bill("Move", head, {line(Pen, 1, 10, {{S("ValidDate"), S("2027-01-31")}})});
    save(e, later);
    EXPECT_EQ(c->scalar(S("SELECT ValidDate FROM D_Stock WHERE GoodsId = 11 AND StoreId = 12")).toString().left(10),
              S("2027-01-31"));
    EXPECT_DOUBLE_EQ(stock(Pen, Store2), -1);
    expectConsistent();
}

TEST_P(StockBillTest, AssemblyCostsTheProductAtItsParts)
{
    // Two gift boxes made stockable for this bill, from parts worth 30.
    c->exec(S("UPDATE B_Goods SET IsStock = 1, CPrice = 0 WHERE GoodsId = 13"));
    // The header Quantity is the number of products, and IsCombine 1 assembles them. The lines are
    // the parts consumed: 2 × 10 + 1 × 10 = 30.
    Bill assembly = bill("Combine", {{S("StoreId"), Store1}, {S("GoodsId"), GiftBox}, {S("Quantity"), 2},
                                     {S("IsCombine"), 1}},
                         {line(PartA, 2, 10), line(PartB, 1, 10)});
    const QString no = save(assembly);
    // The unit price is the parts' amount over the product quantity: 30 / 2 = 15. With no earlier
    // stock, the box's cost becomes that 15.
    EXPECT_DOUBLE_EQ(num(S("SELECT Price FROM D_Combine WHERE BillNo = :n"), {{S("n"), no}}), 15);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM D_Combine WHERE BillNo = :n"), {{S("n"), no}}), 30);
    EXPECT_DOUBLE_EQ(cost(GiftBox), 15);
    EXPECT_DOUBLE_EQ(stock(GiftBox, Store1), 2);
    // The parts leave the store: 20 − 2 = 18 and 20 − 1 = 19.
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 18);
    EXPECT_DOUBLE_EQ(stock(PartB, Store1), 19);

    // Disassembling one box: parts back at their prices, box out.
    Bill dis = bill("Combine", {{S("StoreId"), Store1}, {S("GoodsId"), GiftBox}, {S("Quantity"), 1},
                                {S("IsCombine"), 0}},
                    {line(PartA, 1, 10), line(PartB, 1, 5)});
    save(dis);
    EXPECT_DOUBLE_EQ(stock(GiftBox, Store1), 1);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 19);
    // The part returned at 5 is averaged into the 19 held at 10: (190 + 5) / 20 = 9.75.
    EXPECT_NEAR(cost(PartB), (19 * 10.0 + 1 * 5.0) / 20, 1e-6);
    expectConsistent();

    BillEngine e = engine();
    // Deleting the assembly takes back both boxes though only one is left (1 − 2 = −1). It also
    // returns the parts: 19 + 2 = 21.
    ASSERT_TRUE(e.DeleteAction(billKind(S("Combine")), no).ok());
    EXPECT_DOUBLE_EQ(stock(GiftBox, Store1), -1); // allowed while deleting
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 21);
    expectConsistent();
}

TEST_P(StockBillTest, GeneratedAssemblyBillsBelongToTheirSale)
{
    // The gift box is not stocked, so selling three makes the engine write an assembly bill for
    // them from the fixture's model.
    Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}, {S("ExeManId"), QVariant()}},
                     {line(GiftBox, 3, 50)});
    const QString saleNo = save(sale);
    // Only one assembly bill exists at this point, so the unfiltered query reads the generated
    // one.
    const QString combineNo = c->scalar(S("SELECT BillNo FROM D_Combine")).toString();
    ASSERT_FALSE(combineNo.isEmpty());
    // The memo ties the generated bill to the sale's number.
    EXPECT_EQ(c->scalar(S("SELECT Memo FROM D_Combine")).toString(), S("由销售单") + saleNo + S("生成"));
    // Six of one part are drawn for the three boxes, taking that part from 20 to 14.
    EXPECT_DOUBLE_EQ(num(S("SELECT Quantity FROM D_CombineDetail WHERE GoodsId = 14")), 6);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 14);
    // The boxes are assembled and sold in one go, so they get no stock row.
    EXPECT_FALSE(hasStockRow(GiftBox, Store1));

    BillEngine e = engine();
    // A generated assembly bill refuses delete, re-save and red reversal, and the first two answer
    // with the same message.
    EXPECT_EQ(e.DeleteAction(billKind(S("Combine")), combineNo).message, S("由销售生产的组装单不能删除！"));
    Bill generated = e.LoadBill(billKind(S("Combine")), combineNo);
    EXPECT_EQ(e.SaveBill(generated).message, S("由销售生产的组装单不能删除！"));
    // MakeRed yields no reversing bill for it.
    EXPECT_FALSE(e.MakeRed(generated).has_value());
    expectConsistent();

    // Parts short: the sale is refused as a whole.
    Bill big = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}}, {line(GiftBox, 20, 50)});
    const BillResult r = e.SaveBill(big);
    EXPECT_EQ(r.status, BillResult::Status::Failed);
    EXPECT_TRUE(r.message.contains(S("笔芯"))) << r.message.toStdString();
    // The refused sale leaves no second assembly bill behind.
    EXPECT_EQ(count(S("D_Combine")), 1);
    expectConsistent();
}

// Runs the StockBillTest cases on both backends, including the cases defined after this line.
ZG_BOTH_BACKENDS(StockBillTest);

TEST_P(StockBillTest, TheNewestMaterialBillAndOnlyForUnstockedCombinedGoods)
{
    // A newer material bill for two boxes: one PartA per box, no PartB.
    c->execBatch(S("INSERT INTO D_MMaterial (BillNo, BillDate, GoodsId, Quantity) VALUES ('MM2', '2026-11-15', 13, 2);"
                   "INSERT INTO D_MMaterialDetail (BillNo, ItemNo, GoodsId, Quantity) VALUES ('MM2', 1, 14, 2);"
                   "INSERT INTO D_MMaterial (BillNo, BillDate, GoodsId, Quantity) VALUES ('MM0', '2026-11-15', 11, 1);"
                   "INSERT INTO D_MMaterialDetail (BillNo, ItemNo, GoodsId, Quantity) VALUES ('MM0', 1, 15, 1);"
                   "UPDATE B_Goods SET IsCombine = 1 WHERE GoodsId = 11;"));
    // Three boxes and one pen are sold from the first store.
    Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}},
                     {line(GiftBox, 3, 50), line(Pen, 1, 20)});
    save(sale);
    // Only the box (not stocked) is assembled; the pen is stocked and sold as it is.
    EXPECT_EQ(count(S("D_Combine")), 1);
    // Three of the first part are drawn (20 − 3 = 17) and none of the second. The pen goes from 3
    // to 2 without any assembly.
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 17);
    EXPECT_DOUBLE_EQ(stock(PartB, Store1), 20);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 2);
    EXPECT_DOUBLE_EQ(num(S("SELECT Price FROM D_Combine")), 10); // 3 parts at 10 for 3 boxes
    expectConsistent();
}

TEST_P(StockBillTest, CheckPostsItsDifferencesWhenApproved)
{
    // Book 10 at the start, a sale of 5 meanwhile, a count of 8: stock 3.
    Bill more = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 7, 10)});
    save(more);
    // These snapshot rows, which the check is counted against, are copied by hand from D_Stock for
    // one store instead of through StartCheck.
    c->exec(S("INSERT INTO D_TmpStock (GoodsId, StoreId, Quantity) SELECT GoodsId, StoreId, Quantity FROM D_Stock "
              "WHERE StoreId = 11"));
    // IsFinish −1 marks the check as open. The line records a count of 8 against a book of 10, a
    // difference of −2 valued at −20.
    Bill check = bill("Check", {{S("StoreId"), Store1}, {S("IsFinish"), -1}},
                      {{{S("GoodsId"), Pen}, {S("AccountQty"), 10}, {S("RealQty"), 8}, {S("Quantity"), -2},
                        {S("CPrice"), 10}, {S("Amount"), -20}}});
    BillEngine e = engine();
    const BillResult saved = e.SaveBill(check, 0);
    ASSERT_TRUE(saved.ok()) << saved.message.toStdString();
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10); // counts are stored, not posted
    // A check that is not yet approved cannot be deleted.
    EXPECT_EQ(e.DeleteAction(billKind(S("Check")), saved.billNo).message, S("盘点单没有审核, 不能删除！"));

    // Saving again (edited) still posts nothing.
    check.lines[0].setValue(S("RealQty"), 8);
    ASSERT_TRUE(e.SaveBill(check, 0).ok());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);

    Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}}, {line(Pen, 5, 20)});
    save(e, sale);
    // Approval posts the stored −2 onto the current stock, not the counted 8. The sale since the
    // snapshot left 5, so 5 − 2 = 3, and the snapshot rows are then cleared.
    ASSERT_TRUE(e.ApproveCheck(saved.billNo).ok());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 3);
    EXPECT_EQ(num(S("SELECT IsFinish FROM D_Check")), 1);
    EXPECT_EQ(count(S("D_TmpStock")), 0);
    expectConsistent();

    // Deleting the approved check takes back only its difference: 3 + 2 = 5.
    ASSERT_TRUE(e.DeleteAction(billKind(S("Check")), saved.billNo).ok());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 5);
    expectConsistent();

    Bill noStore = bill("Check", {}, {});
    // The expected message ends with a space, and the comparison is exact.
    EXPECT_EQ(e.SaveBill(noStore, 0).message, S("盘点仓库不能为空！ "));
    // A check may be stored before anything is counted.
    Bill empty = bill("Check", {{S("StoreId"), Store2}, {S("IsFinish"), -1}}, {});
    const BillResult emptySaved = e.SaveBill(empty, 0);
    EXPECT_TRUE(emptySaved.ok()) << emptySaved.message.toStdString();


    // A line that comes without a number gets one at the save.
    Bill unnumbered = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {});
    // This line is built by hand and is never given an ItemNo.
    BillRow l;
    l.setValue(S("GoodsId"), Pen);
    l.setValue(S("Quantity"), 1);
    l.setValue(S("Price"), 1);
    l.setValue(S("Amount"), 1);
    unnumbered.lines << l;
    const BillResult r = e.SaveBill(unnumbered);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // The save numbers the bill's only line as 1.
    EXPECT_EQ(num(S("SELECT ItemNo FROM I_BuyDetail WHERE BillNo = :n"), {{S("n"), r.billNo}}), 1);
}

// ---------------------------------------------------------------- posting operations

class PostingTest : public EngineTest
{
};

TEST_P(PostingTest, SettlementsAndAdvanceBalances)
{
    Bill buy = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 10, 10)});
    const QString buyNo = save(buy);
    // IsRCash 0 is set on the return, which sends one pen back, so 9 remain.
    Bill ret = bill("BReturn", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}, {S("IsRCash"), 0}},
                    {line(Pen, 1, 10)});
    const QString retNo = save(ret);

    BillEngine e = engine();
    Posting &p = e.posting();
    // RBillNo names the bill being settled and BillType picks its table: 1 for the purchase, 2 for
    // the return. noBill carries neither.
    BillRow toBuy, toReturn, noBill;
    toBuy.setValue(S("RBillNo"), buyNo);
    toBuy.setValue(S("BillType"), 1);
    toBuy.setValue(S("Amount"), 60);
    toReturn.setValue(S("RBillNo"), retNo);
    toReturn.setValue(S("BillType"), 2);
    toReturn.setValue(S("Amount"), 10);
    noBill.setValue(S("Amount"), 999);
    // With true the amounts are added: 60 to the purchase and −10 to the return. The row without a
    // bill changes neither table.
    p.PostTakeAmount({toBuy, toReturn, noBill}, 1, true);
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeAmount FROM I_Buy")), 60);
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeAmount FROM I_BReturn")), -10);
    // With false the same rows take both settled amounts back to 0.
    p.PostTakeAmount({toBuy, toReturn}, 1, false);
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeAmount FROM I_Buy")), 0);
    EXPECT_DOUBLE_EQ(num(S("SELECT TakeAmount FROM I_BReturn")), 0);

    p.PostPrePay(Supplier, true, Money::fromDouble(30));
    p.PostPreReceive(Client, true, Money::fromDouble(40));
    // Advances received are 40 in and 15 out, leaving 25.
    p.PostPreReceive(Client, false, Money::fromDouble(15));
    EXPECT_DOUBLE_EQ(num(S("SELECT PrePay FROM B_Supplier WHERE SupplierId = 11")), 30);
    EXPECT_DOUBLE_EQ(num(S("SELECT PreReceive FROM B_Client WHERE ClientId = 11")), 25);
    EXPECT_DOUBLE_EQ(p.GetStockQty(Pen, Store1).toDouble(), 9);
    // Store 0 still reports the 9 pens held in the first store.
    EXPECT_DOUBLE_EQ(p.GetStockQty(Pen, 0).toDouble(), 9);
    EXPECT_DOUBLE_EQ(p.GetStockQty(Pen, Store2).toDouble(), 0);
}

TEST_P(PostingTest, OverCreditOnlyWithALimit)
{
    BillEngine e = engine();
    Posting &p = e.posting();
    // The amount owed is Receive minus PreReceive: 80 − 10 = 70.
    c->exec(S("UPDATE B_Client SET Receive = 80, PreReceive = 10 WHERE ClientId = 12"));
    EXPECT_FALSE(p.IsOverCredit(CreditClient, Money::fromDouble(30))); // 70 + 30 = 100, not above
    EXPECT_TRUE(p.IsOverCredit(CreditClient, Money::fromDouble(30.01)));
    EXPECT_FALSE(p.IsOverCredit(Client, Money::fromDouble(1e9))); // credit 0: no limit
    // An unknown client is never reported as over credit.
    EXPECT_FALSE(p.IsOverCredit(999, Money::fromDouble(1)));
}

TEST_P(PostingTest, SourceLineLookups)
{
    Bill order = bill("SOrder", {{S("ClientId"), Client}}, {line(Pen, 5, 20)});
    const QString no = save(order);
    EXPECT_DOUBLE_EQ(GetSourceLineQty(*c, S("O_SOrderDetail"), no, 1).toDouble(), 5);
    EXPECT_DOUBLE_EQ(GetSourceLineQty(*c, S("O_SOrderDetail"), no, 2).toDouble(), 0);
    EXPECT_DOUBLE_EQ(GetSourceLineValue(*c, S("Price"), S("O_SOrderDetail"), no, 1).toDouble(), 20);
    // Asking for more than the order line's 5 exceeds it, while exactly 5 does not.
    EXPECT_TRUE(ExceedsOrderQty(*c, OrderKind::Sales, no, Qty::whole(6), 1));
    EXPECT_FALSE(ExceedsOrderQty(*c, OrderKind::Sales, no, Qty::whole(5), 1));
    EXPECT_FALSE(ExceedsOrderQty(*c, OrderKind::Sales, no, Qty::whole(6), 9)); // no such line
    // A column argument that is not a bare name is rejected by throwing.
    EXPECT_THROW(GetSourceLineValue(*c, S("Price; DROP TABLE B_Goods"), S("O_SOrderDetail"), no, 1),
                 std::invalid_argument);
    EXPECT_EQ(GetIsStock(*c, Service), 0);
    EXPECT_EQ(GetIsStock(*c, Pen), 1);

    BillRow open, taken;
    open.setValue(S("Quantity"), 3);
    // The sum of these doubles is not exactly 3, yet the line still counts as fully taken.
    open.setValue(S("TakeQty"), 0.1 + 0.2 + 2.7); // float noise: fully taken
    taken.setValue(S("Quantity"), 2);
    EXPECT_TRUE(IsOrderFullyTaken({open}));
    // A row with no TakeQty is still open, so the order is not fully taken. One taken row is still
    // enough for HasTakenLines.
    EXPECT_FALSE(IsOrderFullyTaken({open, taken}));
    EXPECT_TRUE(HasTakenLines({open, taken}));
    EXPECT_FALSE(HasTakenLines({taken}));
}

// Runs the PostingTest cases on both backends.
ZG_BOTH_BACKENDS(PostingTest);

} // namespace
