// The consistency checker: a small account set with one bill of each common
// kind and the effects those bills post, written directly; then each stored
// figure tampered with in turn must be reported under its own key.
#include "bills/check.h"
#include "common/testenv.h"

#include <QDate>

using namespace zg;
using namespace zg::test;

namespace {

// Formats the differences one per line for a failure message. When the list is empty it gives
// "(none)", so an unexpected empty result is still readable.
std::string show(const QList<bills::Difference> &diffs)
{
    std::string s;
    for (const bills::Difference &d : diffs)
        s += bills::describe(d).toStdString() + "\n";
    return s.empty() ? "(none)" : s;
}

/// A row of column values written compactly: {{"Column", value}, ...}.
QVariantMap fields(std::initializer_list<std::pair<const char *, QVariant>> l)
{
    // The keys are ASCII column names, so reading them as Latin-1 is enough. The values keep
    // whatever type the QVariant holds.
    QVariantMap m;
    for (const auto &[k, val] : l)
        m.insert(QString::fromLatin1(k), val);
    return m;
}

// Each test gets its own new account database named from "check". It is reached through c, and
// dbName is passed to the admin command.
class CheckTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skipped backend or a failed base setup returns before the database is made, and c
        // stays null.
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("check"), &dbName);
    }

    void insert(const QString &table, const QVariantMap &row)
    {
        QStringList cols, params;
        // The column list and the :name parameter list are built in the same pass over the map.
        // They therefore stay in the same order, and exec binds each parameter by name from the
        // same row.
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            cols << it.key();
            params << QLatin1Char(':') + it.key();
        }
        c->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
                row);
    }

    void head(const QString &table, const QString &billNo, QVariantMap row)
    {
        // BillNo and a fixed BillDate override any value that the caller put in the row.
        row.insert(QStringLiteral("BillNo"), billNo);
        row.insert(QStringLiteral("BillDate"), QDate(2024, 3, 1));
        insert(table, row);
    }

    void line(const QString &table, const QString &billNo, int item, int goods, double qty, QVariantMap row = {})
    {
        row.insert(QStringLiteral("BillNo"), billNo);
        row.insert(QStringLiteral("ItemNo"), item);
        row.insert(QStringLiteral("GoodsId"), goods);
        row.insert(QStringLiteral("Quantity"), qty);
        insert(table, row);
    }

    void setStock(int goods, int store, double qty)
    {
        // The delete and then the insert set the quantity whether or not the row exists. Only the
        // row of that goods and store is touched.
        c->exec(QStringLiteral("DELETE FROM D_Stock WHERE GoodsId = :G AND StoreId = :S"),
                {{QStringLiteral("G"), goods}, {QStringLiteral("S"), store}});
        insert(QStringLiteral("D_Stock"),
               {{QStringLiteral("GoodsId"), goods},
                {QStringLiteral("StoreId"), store},
                {QStringLiteral("Quantity"), qty}});
    }

    /// Goods 1 and 2 are stocked, goods 3 is a service; stores 1 and 2;
    /// supplier 1 with an opening payable of 100; client 2 with an opening
    /// receivable of 50; account 1 with an opening balance of 1000; 5 of
    /// goods 1 in store 1 as opening stock (no bill).
    void masterData()
    {
        // Goods 3 gets IsStock 0. This is the service whose stock row the checker must ignore in
        // the tampering cases.
        for (int g = 1; g <= 3; ++g)
            insert(QStringLiteral("B_Goods"),
                   {{QStringLiteral("GoodsId"), g},
                    {QStringLiteral("Code"), QStringLiteral("G%1").arg(g)},
                    {QStringLiteral("Name"), QStringLiteral("货品%1").arg(g)},
                    {QStringLiteral("IsStock"), g == 3 ? 0 : 1}});
        for (int s = 1; s <= 2; ++s)
            insert(QStringLiteral("B_Store"),
                   {{QStringLiteral("StoreId"), s},
                    {QStringLiteral("Code"), QStringLiteral("S%1").arg(s)},
                    {QStringLiteral("Name"), QStringLiteral("仓库%1").arg(s)}});
        insert(QStringLiteral("B_Supplier"),
               {{QStringLiteral("SupplierId"), 1},
                {QStringLiteral("Code"), QStringLiteral("P1")},
                {QStringLiteral("Name"), QStringLiteral("供应商1")},
                {QStringLiteral("FirstPay"), 100},
                {QStringLiteral("Payable"), 100}});
        insert(QStringLiteral("B_Client"),
               {{QStringLiteral("ClientId"), 2},
                {QStringLiteral("Code"), QStringLiteral("C2")},
                {QStringLiteral("Name"), QStringLiteral("客户2")},
                {QStringLiteral("FirstReceive"), 50},
                {QStringLiteral("Receive"), 50}});
        // The bank row 1 is updated rather than inserted, because the new account database already
        // has it. The opening amount and the balance start equal.
        c->exec(QStringLiteral("UPDATE B_Bank SET FirstAmount = 1000, Amount = 1000 WHERE BankId = 1"));
        // This opening stock has no bill, so the checker has to explain it as opening stock.
        setStock(1, 1, 5);
    }

    /// The bills, and the figures they leave, as the posting rules give them.
    void bills()
    {
        // Purchase order of 10 + 4; a purchase receives 8 of the first line
        // and a service; a return of 2 offsets the payable.
        head("I_BOrder", "BO1", fields({{"SupplierId", 1}, {"Amount", 140}}));
        line("I_BOrderDetail", "BO1", 1, 1, 10, fields({{"Amount", 100}}));
        line("I_BOrderDetail", "BO1", 2, 2, 4, fields({{"Amount", 40}}));
        // The purchase amount of 100 is the 80 received against the order plus the 20 of the
        // service.
        head("I_Buy", "B1", fields({{"SupplierId", 1}, {"StoreId", 1}, {"Amount", 100}}));
        line("I_BuyDetail", "B1", 1, 1, 8, fields({{"Amount", 80}, {"OrderBillNo", "BO1"}, {"OrderItemNo", 1}}));
        line("I_BuyDetail", "B1", 2, 3, 1, fields({{"Amount", 20}}));
        head("I_BReturn", "BR1", fields({{"SupplierId", 1}, {"StoreId", 1}, {"IsRCash", 0}, {"Amount", 20}}));
        line("I_BReturnDetail", "BR1", 1, 1, 2, fields({{"Amount", 20}, {"BuyBillNo", "B1"}, {"BuyItemNo", 1}}));
        // Sales order of 3 delivered in full by a sale on account; one
        // piece comes back against the receivable.
        head("O_SOrder", "SO1", fields({{"ClientId", 2}, {"Amount", 45}}));
        line("O_SOrderDetail", "SO1", 1, 1, 3, fields({{"Amount", 45}}));
        head("O_Sale1", "S1", fields({{"ClientId", 2}, {"StoreId", 1}, {"Amount", 45}}));
        line("O_Sale1Detail", "S1", 1, 1, 3, fields({{"Amount", 45}, {"OrderBillNo", "SO1"}, {"OrderItemNo", 1}}));
        head("O_SReturn", "R1", fields({{"ClientId", 2}, {"StoreId", 1}, {"IsRCash", 0}, {"Amount", 15}}));
        line("O_SReturnDetail", "R1", 1, 1, 1, fields({{"Amount", 15}, {"SaleBillNo", "S1"}, {"SaleItemNo", 1}}));
        // A cash sale into account 1; a POS close-off bill that posts nothing.
        head("O_Sale2", "C1", fields({{"ClientId", 1}, {"StoreId", 1}, {"BankId", 1}, {"Amount", 15.5}}));
        line("O_Sale2Detail", "C1", 1, 1, 1, fields({{"Amount", 15.5}}));
        head("O_Sale2", "POS1",
             fields({{"ClientId", 1}, {"StoreId", 1}, {"Checker", QStringLiteral("POS日结")}, {"Amount", 9}}));
        line("O_Sale2Detail", "POS1", 1, 1, 2, fields({{"Amount", 9}}));
        // Transfer of 4 to store 2, where an approved check finds one less;
        // an open check posts nothing yet.
        head("D_Move", "M1", fields({{"OutStoreId", 1}, {"InStoreId", 2}}));
        line("D_MoveDetail", "M1", 1, 1, 4);
        head("D_Check", "K1", fields({{"StoreId", 2}, {"IsFinish", 1}}));
        // The line's quantity is the real count less the booked one, 3 - 4 = -1.
        line("D_CheckDetail", "K1", 1, 1, -1, fields({{"AccountQty", 4}, {"RealQty", 3}}));
        // IsFinish -1 marks the check as open. Its +10 must not reach the stock.
        head("D_Check", "K2", fields({{"StoreId", 1}, {"IsFinish", -1}}));
        line("D_CheckDetail", "K2", 1, 1, 10, fields({{"AccountQty", 4}, {"RealQty", 14}}));
        // Borrowed goods in (type 1 is an in type).
        head("D_InOut", "IO1", fields({{"TypeId", 1}, {"StoreId", 2}, {"RSUnit", QStringLiteral("邻店")}}));
        line("D_InOutDetail", "IO1", 1, 2, 6);
        // Payment of 60 against the purchase, an expense, an advance receipt.
        head("I_Pay", "P1",
             fields({{"SupplierId", 1}, {"PayStyle", QStringLiteral("应付款")}, {"BankId", 1}, {"Amount", 60}}));
        // The payment's detail names purchase B1. Its 60 becomes the purchase's TakeAmount set
        // below.
        insert("I_PayDetail",
               fields({{"BillNo", "P1"}, {"ItemNo", 1}, {"BillType", 1}, {"RBillNo", "B1"}, {"Amount", 60}}));
        head("C_Expense", "X1", fields({{"BankId", 1}, {"Amount", 5.5}}));
        head("O_Charge", "CH1",
             fields({{"ClientId", 2}, {"ChargeStyle", QStringLiteral("预收款")}, {"BankId", 2}, {"Amount", 30}}));

        // The figures: stock 5 + 8 - 2 - 3 - 1 + 1 - 4 = 4 in store 1, 4 - 1
        // in store 2; goods 2 borrowed in; the rest by the rules.
        setStock(1, 1, 4);
        setStock(1, 2, 3);
        setStock(2, 2, 6);
        // The payable is 100 opening, plus 100 for the purchase, less 20 for the return and 60 for
        // the payment, which gives 120.
        c->exec(QStringLiteral("UPDATE B_Supplier SET Payable = 120 WHERE SupplierId = 1"));
        // The receivable is 50 opening, plus 45 for the sale, less 15 for the return, which gives
        // 80. The advance receipt of CH1 gives 30.
        c->exec(QStringLiteral("UPDATE B_Client SET Receive = 80, PreReceive = 30 WHERE ClientId = 2"));
        // Bank 1 has 1000, plus the cash sale of 15.5, less the payment of 60 and the expense of
        // 5.5, which gives 950. The POS close-off bill adds nothing.
        c->exec(QStringLiteral("UPDATE B_Bank SET Amount = 950 WHERE BankId = 1"));
        c->exec(QStringLiteral("UPDATE B_Bank SET Amount = 30 WHERE BankId = 2"));
        c->exec(QStringLiteral("UPDATE I_BOrderDetail SET TakeQty = 8 WHERE BillNo = 'BO1' AND ItemNo = 1"));
        c->exec(QStringLiteral("UPDATE O_SOrderDetail SET TakeQty = 3 WHERE BillNo = 'SO1'"));
        c->exec(QStringLiteral("UPDATE O_SOrder SET IsFinish = 1 WHERE BillNo = 'SO1'"));
        c->exec(QStringLiteral("UPDATE I_BuyDetail SET ReturnQty = 2 WHERE BillNo = 'B1' AND ItemNo = 1"));
        c->exec(QStringLiteral("UPDATE I_Buy SET ReturnAmount = 20, TakeAmount = 60 WHERE BillNo = 'B1'"));
        c->exec(QStringLiteral("UPDATE O_Sale1Detail SET ReturnQty = 1 WHERE BillNo = 'S1'"));
        c->exec(QStringLiteral("UPDATE O_Sale1 SET ReturnAmount = 15 WHERE BillNo = 'S1'"));
    }

    /// On top of bills(): assembly, disassembly and the assembly a sale of
    /// combined goods generates; a material draw; other in/out of an out
    /// type and of a type that moves nothing; cash refunds of returns; the
    /// other payment and receipt styles, with returns among the settled
    /// bills; other income and a bank transfer.
    void otherBills()
    {
        insert("B_Goods", fields({{"GoodsId", 4}, {"Code", "G4"}, {"Name", "成品"}, {"IsStock", 1}}));
        insert("B_Goods", fields({{"GoodsId", 5}, {"Code", "G5"}, {"Name", "套装"}, {"IsStock", 0}, {"IsCombine", 1}}));
        // IsIn 2 is the in/out type used by IO3, whose 100 pieces must not move any stock.
        insert("B_SIOType", fields({{"TypeId", 5}, {"Code", "005"}, {"Name", "登记"}, {"IsIn", 2}}));

        head("D_Combine", "A1",
             fields({{"StoreId", 2}, {"GoodsId", 4}, {"Quantity", 2}, {"IsCombine", 1}, {"Amount", 30}}));
        line("D_CombineDetail", "A1", 1, 2, 4);
        head("D_Combine", "A2",
             fields({{"StoreId", 2}, {"GoodsId", 4}, {"Quantity", 1}, {"IsCombine", 0}, {"Amount", 15}}));
        line("D_CombineDetail", "A2", 1, 2, 2);
        head("O_Sale1", "S2", fields({{"ClientId", 2}, {"StoreId", 2}, {"Amount", 50}}));
        line("O_Sale1Detail", "S2", 1, 5, 1, fields({{"Amount", 50}}));
        // The assembly generated for sale S2 takes one piece of goods 2 from store 2. The sold
        // set, goods 5, has no stock of its own.
        head("D_Combine", "A3",
             fields({{"StoreId", 2}, {"GoodsId", 5}, {"Quantity", 1}, {"IsCombine", 1}, {"SBillNo", "S2"}}));
        line("D_CombineDetail", "A3", 1, 2, 1);
        head("D_DrawItem", "DR1", fields({{"StoreId", 2}}));
        line("D_DrawDetail", "DR1", 1, 2, 1);
        head("D_InOut", "IO2", fields({{"TypeId", 2}, {"StoreId", 2}, {"RSUnit", "邻店"}}));
        line("D_InOutDetail", "IO2", 1, 2, 1);
        head("D_InOut", "IO3", fields({{"TypeId", 5}, {"StoreId", 2}, {"RSUnit", "邻店"}}));
        line("D_InOutDetail", "IO3", 1, 2, 100);

        // IsRCash 1 refunds into bank 2 instead of reducing the payable. The returned quantity of
        // the purchase line still grows to 3.
        head("I_BReturn", "BR2",
             fields({{"SupplierId", 1}, {"StoreId", 1}, {"IsRCash", 1}, {"BankId", 2}, {"Amount", 10}}));
        line("I_BReturnDetail", "BR2", 1, 1, 1, fields({{"Amount", 10}, {"BuyBillNo", "B1"}, {"BuyItemNo", 1}}));
        head("O_SReturn", "SR2",
             fields({{"ClientId", 1}, {"StoreId", 1}, {"IsRCash", 1}, {"BankId", 1}, {"Amount", 15.5}}));
        line("O_SReturnDetail", "SR2", 1, 1, 1, fields({{"Amount", 15.5}, {"SaleBillNo", "C1"}, {"SaleItemNo", 1}}));

        head("I_Pay", "P3", fields({{"SupplierId", 1}, {"PayStyle", "预付款"}, {"BankId", 1}, {"Amount", 40}}));
        head("I_Pay", "P2", fields({{"SupplierId", 1}, {"PayStyle", "预付冲应付"}, {"Amount", 25}}));
        // The detail lines of P2 settle 35 of the purchase and -10 of return BR1. Together they
        // make the head's 25.
        insert("I_PayDetail",
               fields({{"BillNo", "P2"}, {"ItemNo", 1}, {"BillType", 1}, {"RBillNo", "B1"}, {"Amount", 35}}));
        insert("I_PayDetail",
               fields({{"BillNo", "P2"}, {"ItemNo", 2}, {"BillType", 2}, {"RBillNo", "BR1"}, {"Amount", -10}}));
        head("I_Pay", "P4", fields({{"SupplierId", 1}, {"PayStyle", "应付转预付"}, {"Amount", 5}}));
        head("I_Pay", "P5", fields({{"SupplierId", 1}, {"PayStyle", "直接付款"}, {"Amount", 7}}));
        head("O_Charge", "CH2", fields({{"ClientId", 2}, {"ChargeStyle", "应收款"}, {"BankId", 1}, {"Amount", 20}}));
        insert("O_ChargeDetail",
               fields({{"BillNo", "CH2"}, {"ItemNo", 1}, {"BillType", 1}, {"RBillNo", "S1"}, {"Amount", 30}}));
        insert("O_ChargeDetail",
               fields({{"BillNo", "CH2"}, {"ItemNo", 2}, {"BillType", 2}, {"RBillNo", "R1"}, {"Amount", -10}}));
        head("C_Income", "IN1", fields({{"BankId", 2}, {"Amount", 12.5}}));
        head("C_BankInOut", "T1", fields({{"OutBankId", 1}, {"InBankId", 2}, {"Amount", 100}}));

        // Goods 2 in store 2: 6 - 4 + 2 - 1 - 1 - 1; the product: 2 - 1.
        // Goods 1 in store 1 leaves by the refund and comes back by the
        // cash-sale return.
        setStock(2, 2, 1);
        setStock(4, 2, 1);
        // The payable is 120, less P2's 25 and P5's 7, plus P4's 5, which gives 93. The advance is
        // P3's 40, less P2's 25, plus P4's 5, which gives 20.
        c->exec(QStringLiteral("UPDATE B_Supplier SET Payable = 93, PrePay = 20 WHERE SupplierId = 1"));
        // The receivable is 80, plus the sale on account S2 of 50, less CH2's 20, which gives 110.
        c->exec(QStringLiteral("UPDATE B_Client SET Receive = 110 WHERE ClientId = 2"));
        // Bank 1 has 950, less P3's 40, plus CH2's 20, less the refund of 15.5, less the transfer
        // of 100, which gives 814.5. Bank 2 has 30, plus the refund of 10, the income of 12.5 and
        // the transfer of 100, which gives 152.5.
        c->exec(QStringLiteral("UPDATE B_Bank SET Amount = 814.5 WHERE BankId = 1"));
        c->exec(QStringLiteral("UPDATE B_Bank SET Amount = 152.5 WHERE BankId = 2"));
        c->exec(QStringLiteral("UPDATE I_BuyDetail SET ReturnQty = 3 WHERE BillNo = 'B1' AND ItemNo = 1"));
        // The purchase's TakeAmount is 60 from P1 plus 35 from P2's detail. The settled amounts of
        // the returns come from the -10 detail lines, taken as positive.
        c->exec(QStringLiteral("UPDATE I_Buy SET TakeAmount = 95 WHERE BillNo = 'B1'"));
        c->exec(QStringLiteral("UPDATE I_BReturn SET TakeAmount = 10 WHERE BillNo = 'BR1'"));
        c->exec(QStringLiteral("UPDATE O_Sale2Detail SET ReturnQty = 1 WHERE BillNo = 'C1'"));
        c->exec(QStringLiteral("UPDATE O_Sale1 SET TakeAmount = 30 WHERE BillNo = 'S1'"));
        c->exec(QStringLiteral("UPDATE O_SReturn SET TakeAmount = 10 WHERE BillNo = 'R1'"));
    }

    // These overloads only convert ASCII literals, so the bill tables above can be written without
    // QStringLiteral.
    void head(const char *table, const char *billNo, const QVariantMap &row)
    {
        head(QString::fromLatin1(table), QString::fromLatin1(billNo), row);
    }
    void line(const char *table, const char *billNo, int item, int goods, double qty, const QVariantMap &row = {})
    {
        line(QString::fromLatin1(table), QString::fromLatin1(billNo), item, goods, qty, row);
    }
    void insert(const char *table, const QVariantMap &row) { insert(QString::fromLatin1(table), row); }

    std::unique_ptr<db::Connection> c;
    QString dbName;
};

TEST_P(CheckTest, FreshAccountSetIsConsistent)
{
    EXPECT_TRUE(bills::checkAccount(*c).isEmpty()) << show(bills::checkAccount(*c));
}

TEST_P(CheckTest, BillsWithMatchingEffectsAreConsistent)
{
    masterData();
    bills();
    const auto diffs = bills::checkAccount(*c);
    EXPECT_TRUE(diffs.isEmpty()) << show(diffs);
}

struct Tampering {
    // what and key name the single difference expected. stored is the tampered figure and expected
    // is the one the bills explain.
    const char *name;
    const char *sql;
    const char *what; // nullptr: nothing may be reported
    const char *key;
    double stored;
    double expected;
};

/// Applies each tampering alone, in a transaction that is rolled back, and
/// expects exactly its difference.
template <std::size_t N> void expectEachReported(db::Connection &c, const Tampering (&cases)[N])
{
    for (const Tampering &t : cases) {
        SCOPED_TRACE(t.name);
        // Each case starts from the same consistent data, because the one before it is undone
        // first. A failed ASSERT returns from the helper and skips the cases after it.
        db::Transaction tx(c);
        c.exec(QString::fromUtf8(t.sql));
        const auto diffs = bills::checkAccount(c);
        if (!t.what) {
            EXPECT_TRUE(diffs.isEmpty()) << show(diffs);
            continue;
        }
        ASSERT_EQ(diffs.size(), 1) << show(diffs);
        EXPECT_EQ(diffs[0].what, QString::fromLatin1(t.what));
        EXPECT_EQ(diffs[0].key, QString::fromLatin1(t.key));
        // A tolerance of 1e-9 still tells apart a difference of one cent, such as the payable of
        // 120.01 against 120.
        EXPECT_NEAR(diffs[0].stored, t.stored, 1e-9);
        EXPECT_NEAR(diffs[0].expected, t.expected, 1e-9);
    }
}

TEST_P(CheckTest, EachTamperedFigureIsReportedUnderItsKey)
{
    // Every expected figure in the cases is one set by bills(). For example, the order BO1
    // received 8 of 10 and nothing of its second line, so its IsFinish is expected to be 0.
    masterData();
    bills();
    // clang-format off
    const Tampering cases[] = {
        {"stock one short", "UPDATE D_Stock SET Quantity = 2 WHERE GoodsId = 1 AND StoreId = 2",
         "D_Stock.Quantity", "GoodsId=1,StoreId=2", 2, 3},
        {"stock row lost", "DELETE FROM D_Stock WHERE GoodsId = 2 AND StoreId = 2",
         "D_Stock.Quantity", "GoodsId=2,StoreId=2", 0, 6},
        {"payable off by a cent", "UPDATE B_Supplier SET Payable = 120.01 WHERE SupplierId = 1",
         "B_Supplier.Payable", "SupplierId=1", 120.01, 120},
        {"advance payment", "UPDATE B_Supplier SET PrePay = 5 WHERE SupplierId = 1",
         "B_Supplier.PrePay", "SupplierId=1", 5, 0},
        {"receivable", "UPDATE B_Client SET Receive = 95 WHERE ClientId = 2",
         "B_Client.Receive", "ClientId=2", 95, 80},
        {"advance receipt", "UPDATE B_Client SET PreReceive = 0 WHERE ClientId = 2",
         "B_Client.PreReceive", "ClientId=2", 0, 30},
        {"bank amount", "UPDATE B_Bank SET Amount = 949 WHERE BankId = 1",
         "B_Bank.Amount", "BankId=1", 949, 950},
        {"taken quantity", "UPDATE I_BOrderDetail SET TakeQty = 7 WHERE BillNo = 'BO1' AND ItemNo = 1",
         "I_BOrderDetail.TakeQty", "BillNo=BO1,ItemNo=1", 7, 8},
        {"order marked finished too early", "UPDATE I_BOrder SET IsFinish = 1 WHERE BillNo = 'BO1'",
         "I_BOrder.IsFinish", "BillNo=BO1", 1, 0},
        {"finished order not marked", "UPDATE O_SOrder SET IsFinish = 0 WHERE BillNo = 'SO1'",
         "O_SOrder.IsFinish", "BillNo=SO1", 0, 1},
        {"purchase returned quantity", "UPDATE I_BuyDetail SET ReturnQty = 3 WHERE BillNo = 'B1' AND ItemNo = 1",
         "I_BuyDetail.ReturnQty", "BillNo=B1,ItemNo=1", 3, 2},
        {"sales returned quantity", "UPDATE O_Sale1Detail SET ReturnQty = 0 WHERE BillNo = 'S1' AND ItemNo = 1",
         "O_Sale1Detail.ReturnQty", "BillNo=S1,ItemNo=1", 0, 1},
        {"cash sale returned quantity", "UPDATE O_Sale2Detail SET ReturnQty = 1 WHERE BillNo = 'C1' AND ItemNo = 1",
         "O_Sale2Detail.ReturnQty", "BillNo=C1,ItemNo=1", 1, 0},
        {"returned amount", "UPDATE O_Sale1 SET ReturnAmount = 0 WHERE BillNo = 'S1'",
         "O_Sale1.ReturnAmount", "BillNo=S1", 0, 15},
        {"paid amount", "UPDATE I_Buy SET TakeAmount = 0 WHERE BillNo = 'B1'",
         "I_Buy.TakeAmount", "BillNo=B1", 0, 60},
        // Stock rows of goods without stock are not the engine's business.
        {"stock of a service", "INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (3, 1, 7)",
         nullptr, nullptr, 0, 0},
    };
    // clang-format on
    expectEachReported(*c, cases);
}

TEST_P(CheckTest, OtherKindsFollowTheirRules)
{
    masterData();
    bills();
    otherBills();
    // The combined data must first be consistent, so that each tampered case below reports its own
    // change and nothing else.
    ASSERT_TRUE(bills::checkAccount(*c).isEmpty()) << show(bills::checkAccount(*c));
    // clang-format off
    const Tampering cases[] = {
        {"assembled product", "UPDATE D_Stock SET Quantity = 0 WHERE GoodsId = 4 AND StoreId = 2",
         "D_Stock.Quantity", "GoodsId=4,StoreId=2", 0, 1},
        {"parts of the generated assembly", "UPDATE D_Stock SET Quantity = 0 WHERE GoodsId = 2 AND StoreId = 2",
         "D_Stock.Quantity", "GoodsId=2,StoreId=2", 0, 1},
        {"a cash refund does not reduce the returned amount", "UPDATE I_Buy SET ReturnAmount = 30 WHERE BillNo = 'B1'",
         "I_Buy.ReturnAmount", "BillNo=B1", 30, 20},
        {"settled purchase return", "UPDATE I_BReturn SET TakeAmount = 0 WHERE BillNo = 'BR1'",
         "I_BReturn.TakeAmount", "BillNo=BR1", 0, 10},
        {"settled sales return", "UPDATE O_SReturn SET TakeAmount = -10 WHERE BillNo = 'R1'",
         "O_SReturn.TakeAmount", "BillNo=R1", -10, 10},
        {"received amount", "UPDATE O_Sale1 SET TakeAmount = 20 WHERE BillNo = 'S1'",
         "O_Sale1.TakeAmount", "BillNo=S1", 20, 30},
        {"advance payment", "UPDATE B_Supplier SET PrePay = 15 WHERE SupplierId = 1",
         "B_Supplier.PrePay", "SupplierId=1", 15, 20},
        {"payable", "UPDATE B_Supplier SET Payable = 100 WHERE SupplierId = 1",
         "B_Supplier.Payable", "SupplierId=1", 100, 93},
        {"receiving account of the transfer", "UPDATE B_Bank SET Amount = 52.5 WHERE BankId = 2",
         "B_Bank.Amount", "BankId=2", 52.5, 152.5},
        {"cash sale returned", "UPDATE O_Sale2Detail SET ReturnQty = 0 WHERE BillNo = 'C1' AND ItemNo = 1",
         "O_Sale2Detail.ReturnQty", "BillNo=C1,ItemNo=1", 0, 1},
    };
    // clang-format on
    expectEachReported(*c, cases);
}

// Stock above what the bills explain looks like a larger opening stock
// unless the opening stock is known; taken before the first bill, it is.
TEST_P(CheckTest, KnownOpeningStockCatchesStockAboveTheBills)
{
    masterData();
    // Taken before any bill, this reads only the row of 5 pieces written by masterData.
    const bills::StockQuantities opening = bills::readStock(*c);
    ASSERT_EQ(opening.size(), 1);
    bills();
    bills::CheckOptions options;
    options.openingStock = opening;
    EXPECT_TRUE(bills::checkAccount(*c, options).isEmpty()) << show(bills::checkAccount(*c, options));

    // The bills move goods 1 in store 1 by a net -1. A stored 5 can therefore be explained by an
    // opening of 6 unless the known opening of 5 is given.
    c->exec(QStringLiteral("UPDATE D_Stock SET Quantity = 5 WHERE GoodsId = 1 AND StoreId = 1"));
    EXPECT_TRUE(bills::checkAccount(*c).isEmpty()) << "an opening stock of 6 would explain it";
    const auto diffs = bills::checkAccount(*c, options);
    ASSERT_EQ(diffs.size(), 1) << show(diffs);
    EXPECT_EQ(diffs[0].key, QStringLiteral("GoodsId=1,StoreId=1"));
    EXPECT_DOUBLE_EQ(diffs[0].stored, 5);
    // With the known opening of 5, the bills give 5 - 1 = 4.
    EXPECT_DOUBLE_EQ(diffs[0].expected, 4);
}

// A red reversal (negative quantities and amounts) undoes its bill, and the
// checker follows the signs.
TEST_P(CheckTest, RedReversalCancelsItsBill)
{
    masterData();
    bills();
    // Goods 2 never was in store 1: its stock goes negative there.
    head("I_Buy", "B2",
         {{QStringLiteral("SupplierId"), 1}, {QStringLiteral("StoreId"), 1}, {QStringLiteral("Amount"), -30}});
    line("I_BuyDetail", "B2", 1, 2, -3, {{QStringLiteral("Amount"), -30}});
    // The two differences are expected with the payable first and the stock second, and the test
    // reads them by position.
    auto diffs = bills::checkAccount(*c);
    ASSERT_EQ(diffs.size(), 2) << show(diffs);
    EXPECT_EQ(diffs[0].what, QStringLiteral("B_Supplier.Payable"));
    // The payable is 120 less the 30 of the reversal, which gives 90. The stock of goods 2 in
    // store 1 is expected to be 0 - 3.
    EXPECT_DOUBLE_EQ(diffs[0].expected, 90);
    EXPECT_EQ(diffs[1].what, QStringLiteral("D_Stock.Quantity"));
    EXPECT_EQ(diffs[1].key, QStringLiteral("GoodsId=2,StoreId=1"));
    EXPECT_DOUBLE_EQ(diffs[1].expected, -3);

    // Writing the figures that the reversal implies makes the account consistent again.
    setStock(2, 1, -3);
    c->exec(QStringLiteral("UPDATE B_Supplier SET Payable = 90 WHERE SupplierId = 1"));
    diffs = bills::checkAccount(*c);
    EXPECT_TRUE(diffs.isEmpty()) << show(diffs);
}

TEST_P(CheckTest, AdminCommandReportsDifferencesAndExitCode)
{
    masterData();
    bills();
    // The command is run as a separate process on the same test database, with the server's
    // connection arguments and environment.
    const QStringList args = adminConnectionArgs(server->settings()) + QStringList{QStringLiteral("check"), dbName};
    const QStringList env = adminEnv(server->settings());
    QString out, err;
    int rc = runAdmin(args, &out, &err, env);
    EXPECT_EQ(rc, 0) << out.toStdString() << err.toStdString();
    // A consistent account prints only the summary line and exits with 0.
    EXPECT_EQ(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1) << "only the summary: " << out.toStdString();

    c->exec(QStringLiteral("UPDATE D_Stock SET Quantity = 2 WHERE GoodsId = 1 AND StoreId = 2"));
    c->exec(QStringLiteral("UPDATE B_Bank SET Amount = 949 WHERE BankId = 1"));
    rc = runAdmin(args, &out, &err, env);
    // Each difference is printed on its own line before the summary, with the bank before the
    // stock, and the command exits with 1.
    EXPECT_EQ(rc, 1) << out.toStdString() << err.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("B_Bank.Amount")) && lines[0].contains(QStringLiteral("BankId=1")))
        << out.toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("D_Stock.Quantity"))
                && lines[1].contains(QStringLiteral("GoodsId=1,StoreId=2")))
        << out.toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("发现 2 处"))) << "summary with the count: " << out.toStdString();

    // A database name that is not an account database also makes the command exit with 1.
    rc = runAdmin(adminConnectionArgs(server->settings())
                      + QStringList{QStringLiteral("check"), QStringLiteral("no;such")},
                  &out, &err, env);
    EXPECT_EQ(rc, 1) << err.toStdString();
}

ZG_BOTH_BACKENDS(CheckTest);

} // namespace
