// Money moving both ways: payments settle purchases and returns, receipts
// settle sales, advances are paid and used, expenses, other income and
// transfers move the accounts. Every story ends with the consistency check.
#include "bills/billengine.h"
#include "bills/billjson.h"
#include "bills/billmessages.h"
#include "bills/financekinds.h"
#include "bills/financemessages.h"
#include "db/procedures.h"
#include "enginefixture.h"
#include "finance/balances.h"
#include "finance/settlement.h"

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Parses decimal text into exact Money, so amounts like 60.25 and 39.75 are compared to the cent
// rather than as binary doubles.
Money M(const char *text)
{
    return *Money::parse(S(text));
}

// Both ids match the rows SetUp inserts below, which start at zero payable, advance and balance.
constexpr int Supplier2 = 12;
constexpr int Bank2 = 12;

/// One line of a payment or receipt: the settled bill and the amount.
struct Settle
{
    int type; ///< 1 bill, 2 return
    QString billNo;
    // Kept as text and turned into Money by M only when money() builds the line.
    const char *amount;
};

class FinanceTest : public EngineTest
{
protected:
    // Adds a second supplier and a second account for the tests that need another partner or
    // another account; when the base setup was skipped or failed it returns before touching the
    // connection.
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c->execBatch(S("INSERT INTO B_Supplier (SupplierId, Code, Name, Payable, PrePay) VALUES (12, 'GYS2', '纸品厂', 0, 0);"
                       "INSERT INTO B_Bank (BankId, Code, Name, FirstAmount, Amount) VALUES (12, 'B12', '现金', 0, 0);"));
    }

    // Every figure query has a single value and no bound parameters, so the ids are formatted into
    // the text with arg.
    Money figure(const QString &sql) const { return Money::fromDb(c->scalar(sql)); }
    Money payable(int supplier = Supplier) const
    {
        return figure(S("SELECT Payable FROM B_Supplier WHERE SupplierId = %1").arg(supplier));
    }
    Money prePay() const { return figure(S("SELECT PrePay FROM B_Supplier WHERE SupplierId = 11")); }
    Money receive() const { return figure(S("SELECT Receive FROM B_Client WHERE ClientId = 11")); }
    Money preReceive() const { return figure(S("SELECT PreReceive FROM B_Client WHERE ClientId = 11")); }
    Money bank(int id = Bank) const { return figure(S("SELECT Amount FROM B_Bank WHERE BankId = %1").arg(id)); }
    // TakeAmount is how much of a bill has been settled so far; the table name selects purchases,
    // returns or sales.
    Money taken(const char *table, const QString &billNo) const
    {
        return Money::fromDb(c->scalar(S("SELECT TakeAmount FROM %1 WHERE BillNo = :no").arg(S(table)), {{S("no"), billNo}}));
    }

    /// A purchase of pens worth `amount` (pens at 10.00) for a supplier.
    QString buy(int pens, int supplier = Supplier)
    {
        // Pens are priced at 10, so buy(30) posts a purchase of 300 and raises the supplier's
        // payable by that much.
        Bill b = bill("Buy", {{S("SupplierId"), supplier}, {S("StoreId"), Store1}}, {line(Pen, pens, 10)});
        return save(b);
    }
    QString sale(int services)
    {
        // Services are priced at 100, so sale(10) is a sale of 1000.
        Bill b = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}}, {line(Service, services, 100)});
        return save(b);
    }

    /// A payment (`payment`) or receipt of a style, its amount and lines.
    Bill money(bool payment, const char *style, const char *amount, const QList<Settle> &lines, QVariant bankId = Bank,
               int partner = 0)
    {
        // Payments and receipts differ only in kind, partner field and style field, so a single
        // builder serves both; a partner of 0 falls back to the fixture's supplier or client. The
        // bill is built but not saved, so refuse() can take the same bill.
        Bill b = bill(payment ? "Pay" : "Charge",
                      {{S(payment ? "SupplierId" : "ClientId"), partner ? partner : (payment ? Supplier : Client)},
                       {S(payment ? "PayStyle" : "ChargeStyle"), S(style)},
                       {S("BankId"), bankId},
                       {S("Amount"), M(amount).toDb()}},
                      {});
        for (const Settle &s : lines) {
            BillRow &l = b.addLine();
            l.setValue(S("BillType"), s.type);
            l.setValue(S("RBillNo"), s.billNo);
            l.setValue(S("Amount"), M(s.amount).toDb());
        }
        return b;
    }
    QString pay(const char *style, const char *amount, const QList<Settle> &lines = {}, QVariant bankId = Bank)
    {
        Bill b = money(true, style, amount, lines, bankId);
        return save(b);
    }
    QString charge(const char *style, const char *amount, const QList<Settle> &lines = {}, QVariant bankId = Bank)
    {
        Bill b = money(false, style, amount, lines, bankId);
        return save(b);
    }
    /// Saves a bill expecting anything but success; returns the result.
    BillResult refuse(Bill b)
    {
        // The engine is called directly so that the failed result and its message can be
        // inspected.
        BillEngine e = engine();
        const BillResult r = e.SaveBill(b);
        EXPECT_FALSE(r.ok()) << "saved although it should not be";
        return r;
    }
    Money open(const char *view, const QString &billNo) const
    {
        // Purchase-side views expose NotPayAmount and sale-side views NotChargeAmount; any view
        // other than vPayBuyBill is read as a sale-side one.
        return Money::fromDb(c->scalar(S("SELECT %1 FROM %2 WHERE BillNo = :no")
                                           .arg(S(view) == S("vPayBuyBill") ? S("NotPayAmount") : S("NotChargeAmount"), S(view)),
                                       {{S("no"), billNo}}));
    }
};

TEST_P(FinanceTest, SupplierPaidInThreePartsAcrossTwoPurchasesAndAReturn)
{
    // Purchases of 300 and 200 and a return of 50 leave a payable of 450, which the three payments
    // below add up to exactly.
    const QString buy1 = buy(30); // 300
    const QString buy2 = buy(20); // 200
    // A return that reduces the payable without naming a purchase: 50 that
    // the supplier owes back, settled as a negative line.
    Bill ret = bill("BReturn", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}, {S("IsRCash"), 0}},
                    {line(Pen, 5, 10)});
    const QString ret1 = save(ret);
    ASSERT_EQ(payable(), Money::whole(450));
    EXPECT_EQ(open("vPayBuyBill", ret1), Money::whole(-50));

    pay("应付款", "100", {{1, buy1, "100"}});
    EXPECT_EQ(open("vPayBuyBill", buy1), Money::whole(200));
    // 200 + 100 - 50 = 250: the return's negative line offsets part of what is paid on the
    // purchases.
    pay("应付款", "250", {{1, buy1, "200"}, {1, buy2, "100"}, {2, ret1, "-50"}});
    // Two lines on the same purchase add up.
    pay("应付款", "100", {{1, buy2, "60.25"}, {1, buy2, "39.75"}});

    // buy1 is settled as 100 + 200 and buy2 as 100 + 60.25 + 39.75; the return's TakeAmount is
    // stored as a positive 50.
    EXPECT_EQ(taken("I_Buy", buy1), Money::whole(300));
    EXPECT_EQ(taken("I_Buy", buy2), Money::whole(200));
    EXPECT_EQ(taken("I_BReturn", ret1), Money::whole(50)) << "a return settled by a negative line, by its size";
    EXPECT_EQ(payable(), Money());
    // Only real payments draw on the account: 100 + 250 + 100 = 450 leaves it.
    EXPECT_EQ(bank(), Money::whole(-450));
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM vPayBuyBill WHERE SupplierId = 11 AND NotPayAmount <> 0")).toInt(), 0)
        << "nothing left to pay";
    expectConsistent();
}

TEST_P(FinanceTest, AdvancePaidThenUsedByALaterPurchase)
{
    // An advance has no lines to settle, so nothing reaches I_PayDetail, yet the account is still
    // debited.
    pay("预付款", "500");
    EXPECT_EQ(prePay(), Money::whole(500));
    EXPECT_EQ(bank(), Money::whole(-500));
    EXPECT_EQ(count(S("I_PayDetail")), 0);

    const QString later = buy(30);
    // Using 300 of the advance settles the purchase and cuts PrePay from 500 to 200 without
    // touching the account.
    pay("预付冲应付", "300", {{1, later, "300"}});
    EXPECT_EQ(prePay(), Money::whole(200));
    EXPECT_EQ(payable(), Money());
    EXPECT_EQ(taken("I_Buy", later), Money::whole(300));
    EXPECT_EQ(bank(), Money::whole(-500)) << "using an advance moves no account";

    // More advance than is left is refused, nothing written.
    const QString next = buy(30);
    // Counted beforehand so the check can show that the refused save left no header row behind.
    const int pays = count(S("I_Pay"));
    // 300 asked against the 200 of advance left, so the save must fail.
    const BillResult r = refuse(money(true, "预付冲应付", "300", {{1, next, "300"}}));
    EXPECT_TRUE(r.message.contains(finmsg::advanceShort(true))) << r.message.toStdString();
    EXPECT_EQ(count(S("I_Pay")), pays);
    EXPECT_EQ(prePay(), Money::whole(200));
    EXPECT_EQ(taken("I_Buy", next), Money());

    // A balance turned into an advance raises both.
    pay("应付转预付", "100");
    EXPECT_EQ(prePay(), Money::whole(300));
    EXPECT_EQ(payable(), Money::whole(400));
    expectConsistent();
}

// What each receipt style moves, one after the other on the same client.
TEST_P(FinanceTest, ClientReceiptByEachStyle)
{
    // Each case below is checked as the change from figures read just before it, so the cases run
    // one after another on the same sale without any reset.
    const QString s1 = sale(10); // 1000 on account
    struct Case
    {
        const char *style;
        bool lines;
        bool withBank;
        int receive, preReceive, bank, taken;
    };
    // Each row holds a style, whether it settles a line of s1, whether an account is given, then
    // the expected changes in receivable, advance, account and the sale's TakeAmount. Only two
    // rows settle 100 each, so the 1000 sale never runs out of open amount.
    const Case cases[] = {
        {"应收款", true, true, -100, 0, +100, +100},     {"预收款", false, true, 0, +100, +100, 0},
        {"预收冲应收", true, true, -100, -100, 0, +100}, {"应收转预收", false, true, +100, +100, 0, 0},
        {"直接收款", false, true, -100, 0, +100, 0},     {"直接收款", false, false, -100, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.style) + (k.withBank ? " 有帐户" : " 无帐户"));
        const Money r0 = receive(), p0 = preReceive(), b0 = bank(), t0 = taken("O_Sale1", s1);
        QList<Settle> lines;
        if (k.lines)
            lines << Settle{1, s1, "100"};
        // A null QVariant leaves BankId empty; the last case shows that this style still posts,
        // just without moving any account.
        const QString no = charge(k.style, "100", lines, k.withBank ? QVariant(Bank) : QVariant());
        ASSERT_FALSE(no.isEmpty());
        EXPECT_EQ(receive() - r0, Money::whole(k.receive));
        EXPECT_EQ(preReceive() - p0, Money::whole(k.preReceive));
        EXPECT_EQ(bank() - b0, Money::whole(k.bank));
        EXPECT_EQ(taken("O_Sale1", s1) - t0, Money::whole(k.taken));
        // Styles that settle no bill must store no detail line, even though the receipt is saved.
        EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM O_ChargeDetail WHERE BillNo = :no"), {{S("no"), no}}).toInt(),
                  k.lines ? 1 : 0);
    }
    // The styles that need an account refuse a receipt without one.
    for (const char *style : {"应收款", "预收款"}) {
        SCOPED_TRACE(style);
        // The two styles that move money into an account refuse a receipt with a null account,
        // with exactly this message.
        const BillResult r = refuse(money(false, style, "10", {{1, s1, "10"}}, QVariant()));
        EXPECT_EQ(r.message, finmsg::accountMissing(false));
    }
    expectConsistent();
}

TEST_P(FinanceTest, OverSettlementAndBadInputAreRefusedWithNothingWritten)
{
    const QString b1 = buy(30); // 300
    // The second supplier's purchase gives a bill that belongs to another partner, while the
    // fixture's supplier keeps a payable of exactly 300.
    const QString other = buy(10, Supplier2);
    struct Case
    {
        const char *what;
        Bill bill;
        QString message;
    };
    QList<Case> cases;
    // "less than settled" would push b1's TakeAmount below zero; a bill number that does not exist
    // gets the same message as another supplier's bill; account 99 names no row in B_Bank.
    cases << Case{"more than open", money(true, "应付款", "400", {{1, b1, "400"}}), finmsg::aboveOpenOf(true, b1)}
          << Case{"less than settled", money(true, "应付款", "-10", {{1, b1, "-10"}}), finmsg::belowSettledOf(true, b1)}
          << Case{"another supplier's bill", money(true, "应付款", "50", {{1, other, "50"}}), finmsg::notPartnersBills(true)}
          << Case{"no such bill", money(true, "应付款", "50", {{1, S("JH-NONE"), "50"}}), finmsg::notPartnersBills(true)}
          << Case{"nothing to settle", money(true, "应付款", "50", {}), finmsg::amountNotLinesTotal(true)}
          << Case{"amount not the lines' total", money(true, "应付款", "60", {{1, b1, "50"}}),
                  finmsg::amountNotLinesTotal(true)}
          << Case{"no amount", money(true, "直接付款", "0", {}), finmsg::amountMissing(true)}
          << Case{"account gone", money(true, "预付款", "50", {}, 99), finmsg::accountGone(true)}
          << Case{"unknown style", money(true, "随便付", "50", {}), finmsg::styleUnknown(true)};
    // money() always fills a partner, so the supplier is cleared afterwards to test the
    // missing-partner case.
    Bill noSupplier = money(true, "预付款", "50", {});
    noSupplier.head.setValue(S("SupplierId"), QVariant());
    cases << Case{"no supplier", noSupplier, finmsg::partnerMissing(true)};

    // After every refusal the loop checks that no header or line was written and that the
    // purchase, the payable and the account are all unchanged.
    for (Case &k : cases) {
        SCOPED_TRACE(k.what);
        const BillResult r = refuse(k.bill);
        EXPECT_TRUE(r.message.contains(k.message)) << r.message.toStdString();
        EXPECT_EQ(count(S("I_Pay")), 0);
        EXPECT_EQ(count(S("I_PayDetail")), 0);
        EXPECT_EQ(taken("I_Buy", b1), Money());
        EXPECT_EQ(payable(), Money::whole(300));
        EXPECT_EQ(bank(), Money());
    }
    // The number went back with the refusal: the first payment gets the first.
    const QString first = pay("应付款", "300", {{1, b1, "300"}});
    EXPECT_TRUE(first.endsWith(S("0001"))) << first.toStdString();
    expectConsistent();
}

TEST_P(FinanceTest, PaymentDeletedEditedAndReversedOpensThePurchasesAgain)
{
    const QString b1 = buy(30), b2 = buy(20);
    const QString no = pay("应付款", "500", {{1, b1, "300"}, {1, b2, "200"}});
    ASSERT_EQ(payable(), Money());

    // Edited: the stored version is taken back first, then the new one posts.
    BillEngine e = engine();
    // Only the head total and the first line, b1's, change; b2's line stays at 200, so b1 ends
    // with 150 taken, the payable is 500 - 350 = 150 and the account shows -350.
    Bill edited = e.LoadBill(billKind(S("Pay")), no);
    edited.head.setValue(S("Amount"), M("350").toDb());
    edited.lines[0].setValue(S("Amount"), M("150").toDb());
    save(edited);
    EXPECT_EQ(taken("I_Buy", b1), Money::whole(150));
    EXPECT_EQ(payable(), Money::whole(150));
    EXPECT_EQ(bank(), Money::whole(-350));

    // A red reversal undoes it under a new number; both bills stay.
    QString refusal;
    // MakeRed returns an empty optional and fills the refusal text when it declines; here the red
    // bill carries the negated total.
    std::optional<Bill> red = e.MakeRed(e.LoadBill(billKind(S("Pay")), no), &refusal);
    ASSERT_TRUE(red) << refusal.toStdString();
    EXPECT_EQ(red->head.money(S("Amount")), M("-350"));
    const QString redNo = save(*red);
    EXPECT_NE(redNo, no);
    EXPECT_EQ(taken("I_Buy", b1), Money());
    EXPECT_EQ(taken("I_Buy", b2), Money());
    // After the reversal both purchases are fully open again and the account is back at zero,
    // while both the original and the red bill remain in I_Pay.
    EXPECT_EQ(payable(), Money::whole(500));
    EXPECT_EQ(bank(), Money());
    EXPECT_EQ(count(S("I_Pay")), 2);

    // Paid again and deleted: both purchases are open again.
    const QString again = pay("预付款", "100");
    const QString used = pay("预付冲应付", "100", {{1, b1, "100"}});
    // Deleting the bill that used the advance gives the 100 back to PrePay and reopens all 300 of
    // b1; deleting the advance itself then brings PrePay to zero.
    ASSERT_TRUE(e.DeleteAction(billKind(S("Pay")), used).ok());
    EXPECT_EQ(prePay(), Money::whole(100));
    EXPECT_EQ(payable(), Money::whole(500));
    EXPECT_EQ(taken("I_Buy", b1), Money());
    EXPECT_EQ(open("vPayBuyBill", b1), Money::whole(300));
    ASSERT_TRUE(e.DeleteAction(billKind(S("Pay")), again).ok());
    EXPECT_EQ(prePay(), Money());
    expectConsistent();
}

TEST_P(FinanceTest, SettledPurchaseAndSaleRefuseEditReversalAndDelete)
{
    const QString b1 = buy(30);
    const QString s1 = sale(3);
    // Settles 100 of the 300 purchase and 100 of the 300 sale, which makes both bills refuse red
    // reversal, deletion and an edit below what was settled.
    pay("应付款", "100", {{1, b1, "100"}});
    charge("应收款", "100", {{1, s1, "100"}});
    BillEngine e = engine();

    struct Case
    {
        const char *kind;
        QString no;
        QString red, del, edit;
    };
    const Case cases[] = {
        {"Buy", b1, msg::BuyRedRefused, finmsg::settledDelete(true), msg::BuyTakenAmount},
        {"Sale1", s1, msg::SaleRedRefused, finmsg::settledDelete(false), msg::SaleTakenAmount},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        const BillKind &kind = billKind(S(k.kind));
        QString refusal;
        EXPECT_FALSE(e.MakeRed(e.LoadBill(kind, k.no), &refusal));
        EXPECT_EQ(refusal, k.red);
        const BillResult del = e.DeleteAction(kind, k.no);
        EXPECT_EQ(del.status, BillResult::Status::Refused);
        EXPECT_EQ(del.message, k.del);
        // Edited below what was settled.
        Bill edited = e.LoadBill(kind, k.no);
        // Half a unit gives 5 for a pen at 10 or 50 for a service at 100, both below the 100
        // already settled.
        edited.lines[0].setValue(S("Quantity"), 0.5);
        edited.lines[0].setValue(S("Amount"), k.kind == S("Buy") ? 5 : 50);
        const BillResult r = e.SaveBill(edited);
        EXPECT_EQ(r.status, BillResult::Status::Refused);
        EXPECT_EQ(r.message, k.edit);
    }
    // Still a single purchase and a single sale: none of the refused actions removed a bill or
    // added a red one.
    EXPECT_EQ(count(S("I_Buy")), 1);
    EXPECT_EQ(count(S("O_Sale1")), 1);
    expectConsistent();
}

TEST_P(FinanceTest, ExpenseIncomeAndTransferMoveTheAccounts)
{
    // Builds an expense or income bill on an account, each line in category "01". The trailing
    // line has no category and must be dropped, so the expense stores 100 + 50.5 = 150.5 over two
    // detail lines rather than 249.5 over three.
    auto cashBill = [this](const char *kind, int bankId, const QList<const char *> &amounts) {
        Bill b = bill(kind, {{S("BankId"), bankId}}, {});
        for (const char *a : amounts) {
            BillRow &l = b.addLine();
            l.setValue(S("IETypeCode"), S("01"));
            l.setValue(S("Amount"), M(a).toDb());
        }
        BillRow &blank = b.addLine();
        blank.setValue(S("Amount"), 99); // no category: not stored, not counted
        return b;
    };
    Bill expense = cashBill("Expense", Bank, {"100", "50.5"});
    const QString exp = save(expense);
    EXPECT_EQ(figure(S("SELECT Amount FROM C_Expense")), M("150.5"));
    EXPECT_EQ(count(S("C_ExpenseDetail")), 2);
    EXPECT_EQ(bank(), M("-150.5"));

    Bill income = cashBill("Income", Bank2, {"80"});
    save(income);
    EXPECT_EQ(bank(Bank2), Money::whole(80));

    // A transfer keeps both accounts and the amount on the head and has no lines.
    auto transfer = [this](QVariant out, QVariant in, const char *amount) {
        return bill("BankInOut", {{S("OutBankId"), out}, {S("InBankId"), in}, {S("Amount"), M(amount).toDb()}}, {});
    };
    // Bank2 goes from 80 to 80 - 200 = -120, and the first account from -150.5 to -150.5 + 200 =
    // 49.5.
    Bill t = transfer(Bank2, Bank, "200");
    const QString tNo = save(t);
    EXPECT_EQ(bank(), M("49.5"));
    EXPECT_EQ(bank(Bank2), Money::whole(-120));
    // Negative 20 from Bank2 to Bank moves 20 back: the first account goes from 49.5 to 29.5 and
    // Bank2 from -120 to -100.
    Bill back = transfer(Bank2, Bank, "-20"); // a negative amount moves the other way
    save(back);
    EXPECT_EQ(bank(), M("29.5"));
    EXPECT_EQ(bank(Bank2), Money::whole(-100));

    struct Refused
    {
        const char *what;
        Bill bill;
        QString message;
    };
    Bill noAccount = cashBill("Expense", Bank, {"10"});
    noAccount.head.setValue(S("BankId"), QVariant());
    // Each of these must fail with its exact message and leave both balances as read just before
    // the loop.
    const Refused refused[] = {
        {"same account", transfer(Bank, Bank, "10"), finmsg::sameAccount()},
        {"zero", transfer(Bank, Bank2, "0"), finmsg::amountZero()},
        {"no out account", transfer(QVariant(), Bank2, "10"), finmsg::outAccountMissing()},
        {"no in account", transfer(Bank, QVariant(), "10"), finmsg::inAccountMissing()},
        {"account gone", transfer(Bank, 99, "10"), finmsg::accountGone()},
        {"expense without account", noAccount, finmsg::expenseAccountMissing()},
    };
    const Money b1 = bank(), b2 = bank(Bank2);
    for (const Refused &k : refused) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(refuse(k.bill).message, k.message);
        EXPECT_EQ(bank(), b1);
        EXPECT_EQ(bank(Bank2), b2);
    }

    // The expense moved to the other account: back on the first, off the second.
    BillEngine e = engine();
    // Changing the account of a saved expense undoes it on the old account and posts it on the new
    // one: 29.5 + 150.5 = 180 and -100 - 150.5 = -250.5.
    Bill moved = e.LoadBill(billKind(S("Expense")), exp);
    moved.head.setValue(S("BankId"), Bank2);
    save(moved);
    EXPECT_EQ(bank(), M("29.5") + M("150.5"));
    EXPECT_EQ(bank(Bank2), M("-100") - M("150.5"));

    // Deleting the 200 transfer leaves 180 - 200 = -20 and -250.5 + 200 = -50.5.
    ASSERT_TRUE(e.DeleteAction(billKind(S("BankInOut")), tNo).ok());
    EXPECT_EQ(bank(), Money::whole(-20));
    EXPECT_EQ(bank(Bank2), M("-50.5"));
    EXPECT_FALSE(e.MakeRed(e.LoadBill(billKind(S("BankInOut")), tNo))) << "transfers have no red reversal";
    expectConsistent();
}

TEST_P(FinanceTest, StylesOfBothSidesAreListedInOrder)
{
    // Both sides list their five styles in the same positions: settle, advance, use advance, turn
    // balance into advance, direct.
    EXPECT_EQ(settlementStyles(true),
              (QStringList{S("应付款"), S("预付款"), S("预付冲应付"), S("应付转预付"), S("直接付款")}));
    EXPECT_EQ(settlementStyles(false),
              (QStringList{S("应收款"), S("预收款"), S("预收冲应收"), S("应收转预收"), S("直接收款")}));
    // A prepayment keeps no lines even when the grid shows some.
    const QString b1 = buy(10);
    // Lines given with the advance style are dropped on save, so the purchase is not settled.
    const QString no = pay("预付款", "100", {{1, b1, "100"}});
    EXPECT_EQ(count(S("I_PayDetail")), 0);
    EXPECT_EQ(taken("I_Buy", b1), Money());
    EXPECT_FALSE(no.isEmpty());
    expectConsistent();
}

TEST_P(FinanceTest, BalancesAtAStartDateFromOpeningBalancesAndEveryBillBefore)
{
    // Opening balances are written both as the first figure and as the current one, so that the
    // stored figures stay consistent with them.
    c->execBatch(S("UPDATE B_Supplier SET FirstPay = 40, Payable = 40 WHERE SupplierId = 11;"
                   "UPDATE B_Bank SET FirstAmount = 1000, Amount = 1000 WHERE BankId = 11;"));
    Bill early = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}, {S("BillDate"), S("2026-11-01")}},
                      {line(Pen, 30, 10)});
    const QString b1 = save(early);
    Bill paid = money(true, "应付款", "100", {{1, b1, "100"}});
    paid.head.setValue(S("BillDate"), S("2026-11-05"));
    save(paid);
    Bill late = money(true, "直接付款", "50", {});
    late.head.setValue(S("BillDate"), S("2026-12-10")); // after the start: not counted
    save(late);
    Bill sale1 = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}, {S("BillDate"), S("2026-11-02")}},
                      {line(Service, 2, 100)});
    save(sale1);
    Bill advance = money(false, "预收款", "30", {});
    advance.head.setValue(S("BillDate"), S("2026-11-03"));
    save(advance);
    Bill t = bill("BankInOut", {{S("OutBankId"), Bank}, {S("InBankId"), Bank2}, {S("Amount"), 70}, {S("BillDate"), S("2026-11-04")}}, {});
    save(t);

    // Returns column 3 (Amount_Start) of the row whose first column is the id; a missing row gives
    // -999999 so that it fails the comparison instead of passing as zero.
    auto startOf = [](const db::ResultSet &r, int id) {
        for (const QVariantList &row : r.rows)
            if (row.value(0).toInt() == id)
                return Money::fromDb(row.value(3));
        return Money::whole(-999999);
    };
    const QDate start(2026, 12, 1), end(2026, 12, 31);
    const db::ResultSet pay = finance::PayTotal(*c, start, end, S("1=1"));
    EXPECT_EQ(pay.columns, (QStringList{S("SupplierId"), S("SupplierCode"), S("SupplierName"), S("Amount_Start")}));
    // Everything dated before the start of the month counts: opening 40 + purchase 300 - payment
    // 100; the direct payment dated after the start is left out.
    EXPECT_EQ(startOf(pay, Supplier), Money::whole(40 + 300 - 100));
    EXPECT_EQ(startOf(pay, Supplier2), Money());
    EXPECT_EQ(finance::PayTotal(*c, start, end, S("SupplierId=11")).rows.size(), 1);
    // The sale adds 200 to the receivable; the 30 advance from the client goes to the advance, not
    // to the receivable.
    EXPECT_EQ(startOf(finance::ChargeTotal(*c, start, end, S("1=1")), Client), Money::whole(200));
    // The same account report run through the procedure text, with a condition on a.BankId,
    // returns just the one account.
    const db::ResultSet banks = db::Procedures::run(*c, S("exec BankInOut '2026-12-01','2026-12-31','a.BankId=11'"));
    ASSERT_EQ(banks.rows.size(), 1);
    // 1000 opening, minus the 100 payment, plus the 30 advance, minus the 70 transfer out; the
    // payment after the start is not counted.
    EXPECT_EQ(startOf(banks, Bank), Money::whole(1000 - 100 + 30 - 70));
    EXPECT_EQ(startOf(finance::BankInOut(*c, start, end, S("1=1")), Bank2), Money::whole(70));
    // On the last day everything counts, and the figures are the stored ones.
    EXPECT_EQ(startOf(finance::PayTotal(*c, QDate(2027, 1, 1), end, S("1=1")), Supplier), payable());
    EXPECT_EQ(startOf(finance::BankInOut(*c, QDate(2027, 1, 1), end, S("1=1")), Bank), bank());

    // Conditions are an id or all; other text is refused.
    for (const char *bad : {"SupplierId=1 OR 1=1", "ClientId=11", "1=1; DELETE FROM I_Buy", "SupplierId='11'"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(finance::PayTotal(*c, start, end, S(bad)), db::DbError);
    }
    // The purchase is still there, so the text after the semicolon was never executed.
    EXPECT_EQ(count(S("I_Buy")), 1);
}

TEST_P(FinanceTest, MoneyBillsFromAFileAreTypedAsTheWindowTypesThem)
{
    const QString b1 = buy(30);
    BillEngine e = engine();
    BillJson json(e);
    // Partners and accounts are given by code rather than by id; the payment names the purchase
    // through its number, inserted by arg.
    const QByteArray text = QStringLiteral(
        R"([{"BillID": "Pay", "head": {"BillDate": "2026-12-02", "SupplierCode": "GYS1", "PayStyle": "应付款",
             "BankCode": "B11", "Amount": 120.5},
            "lines": [{"BillType": 1, "RBillNo": "%1", "Amount": 120.5}]},
           {"BillID": "BankInOut", "head": {"BillDate": "2026-12-03", "OutBankCode": "B11", "InBankCode": "B12",
             "Amount": 20}}])").arg(b1).toUtf8();
    for (const QJsonObject &o : BillJson::parseDocument(text)) {
        Bill b = json.toBill(o);
        save(b);
    }
    EXPECT_EQ(taken("I_Buy", b1), M("120.5"));
    // 120.5 paid and 20 transferred out leave the first account at -140.5.
    EXPECT_EQ(bank(), M("-140.5"));
    EXPECT_EQ(bank(Bank2), Money::whole(20));
    // A goods bill's amount is still the lines' sum, never given.
    const QByteArray buyText = R"({"BillID": "Buy", "head": {"SupplierCode": "GYS1", "StoreCode": "S1", "Amount": 5},
                                   "lines": [{"Code": "G11", "Quantity": 1, "Price": 5}]})";
    // A goods bill whose head states an Amount is rejected with an exception instead of being
    // saved.
    EXPECT_THROW(json.toBill(BillJson::parseDocument(buyText).first()), BillJsonError);
    expectConsistent();
}

TEST(SettlementRules, AutoAllocationAndTheLineCheck)
{
    using finance::AutoAllocate;
    const std::optional<Money> none;
    // 500 over open amounts 300, 400, a line without a bill, 100.
    const auto share = AutoAllocate(Money::whole(500), {Money::whole(300), Money::whole(400), none, Money::whole(100)});
    ASSERT_EQ(share.size(), 4);
    EXPECT_EQ(share[0], Money::whole(300));
    EXPECT_EQ(share[1], Money::whole(200));
    EXPECT_FALSE(share[2]) << "a line without a bill is not touched";
    EXPECT_EQ(share[3], Money());
    // A zero total gives zero to every line.
    EXPECT_EQ(AutoAllocate(Money(), {Money::whole(10)})[0], Money());

    struct Case
    {
        const char *open, *amount;
        bool exceeds;
    };
    // Against a positive open amount, only more than it exceeds; against a negative one (a
    // return), only a more negative amount exceeds; a reduction is allowed on either side; and
    // with nothing open, any positive amount exceeds.
    const Case cases[] = {{"100", "100", false}, {"100", "100.01", true}, {"100", "-5", false},
                          {"-50", "-50", false}, {"-50", "-60", true},    {"-50", "10", false},
                          {"0", "0.01", true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.open) + " / " + k.amount);
        EXPECT_EQ(finance::ExceedsOpenAmount(M(k.open), M(k.amount)), k.exceeds);
    }
}

ZG_BOTH_BACKENDS(FinanceTest);

} // namespace
