// Bill kinds beyond goods, declared as data: lines keyed by a settled bill
// or a category, a head amount typed or summed, postings chosen by a head
// value; and the conversion between a form's row sets and the engine's bill.
#include "bills/billrowsets.h"
#include "bills/posting.h"
#include "enginefixture.h"
#include "framework/sysview.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

PostingStep step(std::function<void(Posting &, const Bill &, bool add)> run)
{
    return {[run](Posting &p, const Bill &b, Direction d) { run(p, b, d == Direction::Post); }};
}

/// A receipt as data: lines name the settled sales bills, the head amount is
/// typed, and the settlement style picks what moves.
BillKind receiptKind()
{
    BillKind k;
    k.name = S("TestCharge");
    k.moduleName = S("收款单");
    k.masterTable = S("O_Charge");
    k.detailTable = S("O_ChargeDetail");
    k.billNoKind = S("Charge");
    k.lineKey = LineKey::SettledBill;
    k.headAmount = HeadAmount::Typed;
    k.choiceColumn = S("ChargeStyle");
    k.postingsByValue.insert(S("应收款"), {step([](Posting &p, const Bill &b, bool add) {
                                            p.PostReceive(b.head.value(S("ClientId")), !add, b.head.money(S("Amount")));
                                            p.PostTakeAmount(b.keyedLines(), 2, add);
                                            p.PostBankAmount(b.head.value(S("BankId")), add, b.head.money(S("Amount")));
                                        })});
    k.postingsByValue.insert(S("预收款"), {step([](Posting &p, const Bill &b, bool add) {
                                            p.PostPreReceive(b.head.value(S("ClientId")), add, b.head.money(S("Amount")));
                                            p.PostBankAmount(b.head.value(S("BankId")), add, b.head.money(S("Amount")));
                                        })});
    return k;
}

/// An expense as data: lines keyed by category, the amount their sum.
BillKind expenseKind()
{
    BillKind k;
    k.name = S("TestExpense");
    k.moduleName = S("费用开支");
    k.masterTable = S("C_Expense");
    k.detailTable = S("C_ExpenseDetail");
    k.billNoKind = S("Expense");
    k.lineKey = LineKey::Category;
    k.postings = {step([](Posting &p, const Bill &b, bool add) {
        p.PostBankAmount(b.head.value(S("BankId")), !add, b.head.money(S("Amount")));
    })};
    return k;
}

class DeclaredKindsTest : public EngineTest
{
protected:
    Money figure(const char *sql) const { return Money::fromDb(c->scalar(S(sql))); }
};

TEST_P(DeclaredKindsTest, ReceiptSettlesBillsByItsStyleAndDeleteTakesItBack)
{
    Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}}, {line(Service, 1, 100)});
    const QString saleNo = save(sale);
    ASSERT_EQ(figure("SELECT Receive FROM B_Client WHERE ClientId = 11"), Money::whole(100));

    const BillKind kind = receiptKind();
    Bill receipt(kind);
    receipt.head.setValue(S("BillDate"), S("2026-12-02"));
    receipt.head.setValue(S("ClientId"), Client);
    receipt.head.setValue(S("BankId"), Bank);
    receipt.head.setValue(S("ChargeStyle"), S("应收款"));
    receipt.head.setValue(S("Amount"), *Money::parse(S("60.5")));
    BillRow &settled = receipt.addLine();
    settled.setValue(S("BillType"), 1);
    settled.setValue(S("RBillNo"), saleNo);
    settled.setValue(S("Amount"), *Money::parse(S("60.5")));
    receipt.addLine(); // a filler line of the grid: no settled bill
    const QString no = save(receipt);
    ASSERT_FALSE(no.isEmpty());

    EXPECT_EQ(receipt.head.money(S("Amount")), *Money::parse(S("60.5"))) << "typed, not summed over lines";
    EXPECT_EQ(count(S("O_ChargeDetail")), 1) << "the filler line is not saved";
    EXPECT_EQ(figure("SELECT Receive FROM B_Client WHERE ClientId = 11"), *Money::parse(S("39.5")));
    EXPECT_EQ(figure("SELECT TakeAmount FROM O_Sale1"), *Money::parse(S("60.5")));
    EXPECT_EQ(figure("SELECT Amount FROM B_Bank WHERE BankId = 11"), *Money::parse(S("60.5")));

    // The same kind with the other style moves the advance instead.
    Bill advance(kind);
    advance.head.setValue(S("BillDate"), S("2026-12-03"));
    advance.head.setValue(S("ClientId"), Client);
    advance.head.setValue(S("BankId"), Bank);
    advance.head.setValue(S("ChargeStyle"), S("预收款"));
    advance.head.setValue(S("Amount"), 20);
    save(advance);
    EXPECT_EQ(figure("SELECT PreReceive FROM B_Client WHERE ClientId = 11"), Money::whole(20));
    EXPECT_EQ(figure("SELECT Receive FROM B_Client WHERE ClientId = 11"), *Money::parse(S("39.5")));

    // Deleting reverses by the stored style.
    BillEngine e = engine();
    ASSERT_TRUE(e.DeleteAction(kind, no).ok());
    EXPECT_EQ(figure("SELECT Receive FROM B_Client WHERE ClientId = 11"), Money::whole(100));
    EXPECT_EQ(figure("SELECT TakeAmount FROM O_Sale1"), Money());
    EXPECT_EQ(figure("SELECT Amount FROM B_Bank WHERE BankId = 11"), Money::whole(20));
    EXPECT_EQ(count(S("O_ChargeDetail")), 0);
}

TEST_P(DeclaredKindsTest, ExpenseLinesKeyedByCategorySumIntoTheHead)
{
    const BillKind kind = expenseKind();
    Bill expense(kind);
    expense.head.setValue(S("BillDate"), S("2026-12-02"));
    expense.head.setValue(S("BankId"), Bank);
    for (const char *line : {"0.1", "0.2"}) {
        BillRow &r = expense.addLine();
        r.setValue(S("IETypeCode"), S("01"));
        r.setValue(S("Amount"), *Money::parse(S(line)));
    }
    BillRow &blank = expense.addLine();
    blank.setValue(S("Amount"), 99); // no category: a filler line
    save(expense);
    EXPECT_EQ(expense.head.money(S("Amount")), *Money::parse(S("0.3")));
    EXPECT_EQ(figure("SELECT Amount FROM C_Expense"), *Money::parse(S("0.3")));
    EXPECT_EQ(figure("SELECT Amount FROM B_Bank WHERE BankId = 11"), -*Money::parse(S("0.3")));
    EXPECT_EQ(count(S("C_ExpenseDetail")), 2);
}

TEST_P(DeclaredKindsTest, FormRowsConvertToTheBillAndBack)
{
    // A purchase form's views: the head with the supplier's name, the lines
    // with the goods' code and name.
    framework::ViewChange head;
    head.row.id = S("frmBuy");
    head.row.type = S("单据");
    head.row.name = S("进货单");
    head.row.sql = S("select a.*, b.Name as SupplierName from I_Buy a left join B_Supplier b "
                     "on b.SupplierId = a.SupplierId where %s");
    // Every account set is seeded with the purchase form's views: these
    // replace them.
    head.originalId = S("frmBuy");
    framework::ViewChange detail = head;
    detail.originalId = S("frmBuyDetail");
    detail.row.id = S("frmBuyDetail");
    detail.row.name = S("进货单明细");
    detail.row.sql = S("select a.*, g.Code, g.Name from I_BuyDetail a left join B_Goods g "
                       "on g.GoodsId = a.GoodsId where %s");
    framework::saveViews(*c, {head, detail});

    const BillKind &kind = billKind(S("Buy"));
    BillRowSets form = loadBillRows(*c, kind, QString());
    EXPECT_EQ(form.head.rowCount(), 0);
    ASSERT_TRUE(form.head.hasColumn(S("SupplierName")));
    ASSERT_TRUE(form.lines.hasColumn(S("Name")));

    // What a form types: a head row and three grid rows, one of them empty.
    form.head.appendRow();
    form.head.setValue(0, S("BillDate"), S("2026-12-05"));
    form.head.setValue(0, S("SupplierId"), Supplier);
    form.head.setValue(0, S("StoreId"), Store1);
    for (int i = 0; i < 3; ++i)
        form.lines.appendRow();
    for (int r : {0, 2}) {
        form.lines.setValue(r, S("GoodsId"), Pen);
        form.lines.setValue(r, S("Quantity"), r + 1);
        form.lines.setValue(r, S("Price"), 2.5);
        form.lines.setValue(r, S("Amount"), (r + 1) * 2.5);
    }
    Bill b = billFromRows(kind, form.head, form.lines, true);
    BillEngine e = engine();
    const BillResult res = e.SaveBill(b);
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    writeBack(b, form.head, form.lines);
    EXPECT_EQ(form.head.value(0, S("BillNo")).toString(), res.billNo);
    EXPECT_EQ(Money::fromDb(form.head.value(0, S("Amount"))), *Money::parse(S("10")));
    EXPECT_EQ(form.lines.value(0, S("ItemNo")).toInt(), 1);
    EXPECT_TRUE(form.lines.value(1, S("ItemNo")).isNull()) << "the empty row stays a filler line";
    EXPECT_EQ(form.lines.value(2, S("ItemNo")).toInt(), 2);

    // Loaded again through the views: display columns next to the table's.
    const BillRowSets stored = loadBillRows(*c, kind, res.billNo);
    ASSERT_EQ(stored.head.rowCount(), 1);
    EXPECT_EQ(stored.head.value(0, S("SupplierName")).toString(), S("文具厂"));
    ASSERT_EQ(stored.lines.rowCount(), 2);
    EXPECT_EQ(stored.lines.value(0, S("Name")).toString(), S("钢笔"));
    EXPECT_EQ(stored.lines.value(1, S("ItemNo")).toInt(), 2);
    const Bill again = billFromRows(kind, stored.head, stored.lines, false);
    EXPECT_EQ(again.linesSum(S("Amount")), *Money::parse(S("10")));
}

ZG_BOTH_BACKENDS(DeclaredKindsTest);

} // namespace
