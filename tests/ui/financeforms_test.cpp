// The money windows driven by keys: a payment settling three purchases
// picked from the open-bill list, allocated and corrected; a payment opened
// from a purchase's "付款" button; a bank transfer with an account that
// disappeared; an expense over two categories. Every case asserts what
// reached the database and ends with the consistency check.
#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/check.h"
#include "bills/financemessages.h"
#include "bills/ui/billforms.h"
#include "bills/ui/register.h"
#include "bills/ui/tfrmbilllist.h"
#include "entrygrid_testkit.h"
#include "finance/ui/financeforms.h"
#include "formtest.h"
#include "framework/lookup.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/fieldpanel.h"
#include "framework/ui/modules.h"

#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Every literal in these tests (field names, SQL, messages) passes through here, because many of
// them carry UTF-8 text.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class FinanceFormsTest : public FormTest
{
protected:
    // Returns early when the backend is skipped or set-up has already failed fatally, leaving
    // m_set false so that TearDown does not put back hooks that were never replaced.
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("financeforms"));
        // Registers the bill, bill-list and finance windows before any test creates one by module
        // name in open().
        bills::registerBillForms();
        bills::registerBillListForms();
        finance::registerFinanceForms();
        // Seeds the ids the tests lean on: purchase() uses supplier 5, store 1 and goods 1; the
        // chooser answers with codes '005', '009' and '01'; the expense test types category
        // '002001'.
        c->execBatch(S("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (5, '005', '鲁花粮油');"
                       "INSERT INTO B_Client (ClientId, Code, Name) VALUES (9, '009', '惠民便利');"
                       "INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓');"
                       "INSERT INTO B_PayType (PayTypeId, Code, Name) VALUES (1, '01', '转帐');"
                       "INSERT INTO B_IEType (Code, Name, Flag) VALUES ('002001', '房租', 0), ('002002', '水电费', 0);"
                       "INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice, SPrice1, IsStock, IsUsed) "
                       "VALUES (1, '0001', '花生油', '桶', 80, 89, 1, 1);"));
        // Instead of asking, the chooser answers each look-up by its kind. Bank returns the
        // bankCode member, so a test changes the chosen account by setting bankCode before pick().
        // The previous chooser is kept for TearDown.
        m_previousChooser = setLookupChooser([this](db::Connection &, const SelectRequest &r) -> std::optional<QString> {
            switch (r.kind) {
            case SelectKind::Supplier:
                return S("005");
            case SelectKind::Client:
                return S("009");
            case SelectKind::Bank:
                return bankCode;
            case SelectKind::PayType:
                return S("01");
            default:
                return std::nullopt;
            }
        });
        // Yields nothing while category is empty; a test sets category and categoryName before the
        // key that asks for one.
        m_previousPicker = finance::setCategoryPicker([this](QWidget *, db::Connection &) {
            return category.isEmpty() ? std::nullopt : std::make_optional(std::make_pair(category, categoryName));
        });
        // The work date matches the BillDate that purchase() writes.
        appContext().WorkDate = QDate::currentDate();
        answer = true;
        m_set = true;
    }
    void TearDown() override
    {
        // Only a completed SetUp replaced the chooser and picker, so only then are they restored.
        if (m_set) {
            setLookupChooser(m_previousChooser);
            finance::setCategoryPicker(m_previousPicker);
        }
        FormTest::TearDown();
    }

    /// A purchase of oil worth `amount` (at 10.00 a unit), saved by the engine.
    QString purchase(int units)
    {
        // One line of goods 1 at 10.00 a unit, so purchase(30) is worth 300. A failed save is only
        // an EXPECT, so the test goes on with whatever bill number the result holds.
        bills::Bill b(bills::billKind(S("Buy")));
        b.head.setValue(S("BillDate"), QDate::currentDate());
        b.head.setValue(S("SupplierId"), 5);
        b.head.setValue(S("StoreId"), 1);
        b.addTypedLine(1, Rate(), Qty::fromDouble(units), Price::fromDouble(10));
        bills::BillEngine e(*c, S("系统管理员"), false);
        const bills::BillResult r = e.SaveBill(b);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        return r.billNo;
    }

    // The form is created through the base pointer. Ownership moves to the TfrmBill pointer only
    // after the cast succeeds; on failure f still deletes the form.
    std::unique_ptr<bills::TfrmBill> open(const char *module, const QString &billNo = {})
    {
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S(module), c.get(), nullptr));
        auto *bill = dynamic_cast<bills::TfrmBill *>(f.get());
        EXPECT_NE(bill, nullptr) << module;
        if (!bill)
            return {};
        f.release();
        std::unique_ptr<bills::TfrmBill> b(bill);
        // An empty number leaves the window with no stored bill, which the Find test checks
        // through KeyValue().
        b->setKeyValue(billNo);
        b->show();
        // Shown and activated so that keys sent by press() reach the form.
        activate(b.get());
        return b;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget *form = nullptr)
    {
        // Keys go to whatever holds focus and fall back to the form when nothing does.
        // processEvents lets queued work finish before the test asserts.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
        QTest::keyClick(target, key, mods);
        QApplication::processEvents();
    }
    /// Opens a head look-up's chooser with its key (C).
    void pick(bills::TfrmBill *f, const char *field)
    {
        QWidget *e = f->headPanel()->editor(S(field));
        ASSERT_NE(e, nullptr) << field;
        e->setFocus();
        QTest::keyClick(e, Qt::Key_C);
        QApplication::processEvents();
    }
    void typeHead(bills::TfrmBill *f, const char *field, const QString &text)
    {
        QWidget *e = f->headPanel()->editor(S(field));
        ASSERT_NE(e, nullptr) << field;
        e->setFocus();
        // Ctrl+A selects what the editor holds, so the typed text replaces it. Tab then leaves the
        // editor, and the value is taken on leaving.
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    }
    QPushButton *spare(bills::TfrmBill *f, const char *name)
    {
        // A missing button is reported as a failure rather than an ASSERT, so the helper can still
        // return.
        auto *b = f->findChild<QPushButton *>(S(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    Money money(const QString &sql, const QVariantMap &p = {}) { return Money::fromDb(c->scalar(sql, p)); }
    Money taken(const QString &billNo)
    {
        return money(S("SELECT TakeAmount FROM I_Buy WHERE BillNo = :n"), {{S("n"), billNo}});
    }
    // The id is formatted into the SQL text rather than bound.
    Money bank(int id) { return money(S("SELECT Amount FROM B_Bank WHERE BankId = %1").arg(id)); }
    void expectConsistent()
    {
        // Each inconsistency found is reported as its own failure, so one run lists them all.
        for (const auto &d : bills::checkAccount(*c))
            ADD_FAILURE() << bills::describe(d).toStdString();
    }
    // Tests clear messages.texts before an action, so the last text is the one that action
    // produced; with none, an empty string is returned.
    QString lastMessage() const { return messages.texts.isEmpty() ? QString() : messages.texts.last(); }

    MessageRecorder messages;
    QString bankCode = S("02");
    QString category;
    QString categoryName;

private:
    LookupChooser m_previousChooser;
    finance::CategoryPicker m_previousPicker;
    bool m_set = false;
};

ZG_BOTH_BACKENDS(FinanceFormsTest);

TEST_P(FinanceFormsTest, PaymentSettlesThreePurchasesPickedAllocatedAndCorrected)
{
    // 30, 20 and 10 units at 10.00 give 300, 200 and 100, open in that order.
    const QString b1 = purchase(30), b2 = purchase(20), b3 = purchase(10); // 300, 200, 100
    auto f = open("frmPay");
    ASSERT_TRUE(f);
    // F2 starts a new bill; state 1 is the editing state that the saves below return from as 0.
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1);
    EXPECT_EQ(f->headValue(S("PayStyle")).toString(), S("应付款"));

    // Picking before a supplier is chosen says so.
    messages.texts.clear();
    // With no supplier yet, the button that lists open purchases refuses and says so.
    spare(f.get(), "tbAA")->click();
    EXPECT_EQ(lastMessage(), S("请先输入供应商！"));

    pick(f.get(), "SupplierName");
    pick(f.get(), "PayTypeName");
    pick(f.get(), "BankName");
    EXPECT_EQ(f->headValue(S("SupplierId")).toInt(), 5);
    // The chooser answered '02' for the bank (bankCode's default), which this account set resolves
    // to BankId 2.
    EXPECT_EQ(f->headValue(S("BankId")).toInt(), 2);

    // The amount takes no letters.
    typeHead(f.get(), "Amount", S("abc"));
    EXPECT_TRUE(f->headValue(S("Amount")).isNull());
    // 550 is deliberately less than the 600 open, so the allocation below leaves the third
    // purchase short.
    typeHead(f.get(), "Amount", S("550"));

    // The three open purchases ticked with Space, taken with Enter.
    whenModal<finance::TfrmNotPayBillList>([](finance::TfrmNotPayBillList *d) {
        EXPECT_EQ(d->rows().rowCount(), 3);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(d->grid(), Qt::Key_Space);
        EXPECT_EQ(gridColumn(d->grid(), "IsSelected"), (QStringList{S("√"), S("√"), S("√")}));
        QTest::keyClick(d->grid(), Qt::Key_Return);
    });
    // Alt+X opens the open-bill list; the three ticked purchases become the first three lines in
    // purchase order.
    press(Qt::Key_X, Qt::AltModifier, f.get());
    EntryGrid *g = f->grid();
    EXPECT_EQ(gridColumn(g, "RBillNo").mid(0, 3), (QStringList{b1, b2, b3}));

    // 550 spread in order: 300, 200, 50.
    press(Qt::Key_F, Qt::AltModifier, f.get());
    EXPECT_EQ(Money::fromDb(f->lines().value(0, S("Amount"))), Money::whole(300));
    EXPECT_EQ(Money::fromDb(f->lines().value(1, S("Amount"))), Money::whole(200));
    EXPECT_EQ(Money::fromDb(f->lines().value(2, S("Amount"))), Money::whole(50));

    // More than is open: refused, the old amount stays; letters are no amount.
    messages.texts.clear();
    // 150 is more than the 100 still open on the third purchase.
    typeInCell(g, 2, "Amount", S("150"));
    EXPECT_EQ(lastMessage(), S("本次付款不能大于未付金额！"));
    EXPECT_EQ(Money::fromDb(f->lines().value(2, S("Amount"))), Money::whole(50));
    typeInCell(g, 2, "Amount", S("abc"));
    EXPECT_EQ(g->lastHint(), S("你输入的不是数值,请输入数值！"));
    press(Qt::Key_Escape);
    EXPECT_EQ(Money::fromDb(f->lines().value(2, S("Amount"))), Money::whole(50));
    // This makes the lines total 300 + 200 + 100 = 600, while the head still says 550.
    typeInCell(g, 2, "Amount", S("100"));
    EXPECT_EQ(Money::fromDb(f->lines().value(2, S("Amount"))), Money::whole(100));

    // The head no longer matches the lines: refused, nothing written.
    messages.texts.clear();
    // F4 saves; the mismatch keeps the window in state 1, and no payment row is written.
    press(Qt::Key_F4, {}, f.get());
    EXPECT_EQ(f->billState(), 1);
    EXPECT_EQ(lastMessage(), bills::finmsg::amountNotLinesTotal(true));
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM I_Pay")).toInt(), 0);

    // 600 now equals the lines' total, so the save goes through.
    typeHead(f.get(), "Amount", S("600"));
    press(Qt::Key_F4, {}, f.get());
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM I_PayDetail")).toInt(), 3);
    EXPECT_EQ(money(S("SELECT Amount FROM I_Pay")), Money::whole(600));
    EXPECT_EQ(taken(b1), Money::whole(300));
    EXPECT_EQ(taken(b2), Money::whole(200));
    EXPECT_EQ(taken(b3), Money::whole(100));
    // All 600 owed to supplier 5 is paid, so Payable drops to zero; bank 2 is paid out the same
    // 600.
    EXPECT_EQ(money(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 5")), Money());
    EXPECT_EQ(bank(2), Money::whole(-600));
    // Shown again as stored: each line against what was open before it.
    EXPECT_EQ(Money::fromDb(f->lines().value(0, S("NotPayAmount"))), Money::whole(300));
    EXPECT_EQ(Money::fromDb(f->lines().value(0, S("TakeAmount"))), Money());
    // Edited, a stored payment changes its amounts only; a new one takes
    // memos too.
    press(Qt::Key_F3, {}, f.get());
    ASSERT_EQ(f->billState(), 1);
    EXPECT_TRUE(g->model()->flags(cellOf(g, 0, "Amount")) & Qt::ItemIsEditable);
    EXPECT_FALSE(g->model()->flags(cellOf(g, 0, "Memo")) & Qt::ItemIsEditable);
    // Alt+D brings the window back to state 0.
    press(Qt::Key_D, Qt::AltModifier, f.get());
    ASSERT_EQ(f->billState(), 0);

    // Nothing left to settle for the supplier.
    press(Qt::Key_F2, {}, f.get());
    pick(f.get(), "SupplierName");
    messages.texts.clear();
    EXPECT_TRUE(g->model()->flags(cellOf(g, 0, "Memo")) & Qt::ItemIsEditable);
    spare(f.get(), "tbAA")->click();
    EXPECT_EQ(lastMessage(), bills::finmsg::nothingToSettle(true));
    press(Qt::Key_D, Qt::AltModifier, f.get());
    expectConsistent();
}

TEST_P(FinanceFormsTest, PurchasePaidFromItsOwnWindowThenRefusesReversal)
{
    const QString b1 = purchase(30);
    auto buy = open("frmBuy", b1);
    ASSERT_TRUE(buy);
    // The payment window opens modally from the purchase's button, already holding the supplier
    // and this purchase's number as its first line.
    whenModal<finance::TfrmPay>([this, b1](finance::TfrmPay *pay) {
        EXPECT_EQ(pay->billState(), 1);
        EXPECT_EQ(pay->headValue(S("SupplierId")).toInt(), 5);
        EXPECT_EQ(pay->lines().value(0, S("RBillNo")).toString(), b1);
        pick(pay, "BankName");
        typeHead(pay, "Amount", S("120"));
        pay->autoAllocate();
        press(Qt::Key_F4, {}, pay);
        EXPECT_EQ(pay->billState(), 0) << messages.texts.join(S("|")).toStdString();
        // Closed by hand after the save so that the click below returns.
        pay->reject();
    });
    spare(buy.get(), "tbBB")->click();
    EXPECT_EQ(taken(b1), Money::whole(120));
    // After the modal payment closes, the purchase window shows the 120 taken.
    EXPECT_EQ(Money::fromDb(buy->headValue(S("TakeAmount"))), Money::whole(120)) << "the purchase is read again";

    messages.texts.clear();
    activate(buy.get());
    // Alt+R asks for a red reversal. It is refused because a payment exists, and the window stays
    // in state 0.
    press(Qt::Key_R, Qt::AltModifier, buy.get());
    EXPECT_EQ(lastMessage(), S("该单已发生付款业务，不能冲红！\r\n除非你先删除或冲红相应的付款单。 "));
    EXPECT_EQ(buy->billState(), 0);
    expectConsistent();
}

TEST_P(FinanceFormsTest, BankTransferTypedAndAnAccountThatDisappearedRefused)
{
    // Account 9 starts at zero and is used only to be deleted after it has been chosen.
    c->exec(S("INSERT INTO B_Bank (BankId, Code, Name, FirstAmount, Amount) VALUES (9, '09', '临时帐户', 0, 0)"));
    auto f = open("frmBankInOut");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->grid()->isVisible()) << "a transfer has no lines";
    press(Qt::Key_F2, {}, f.get());
    ASSERT_EQ(f->billState(), 1);
    // Both accounts are picked with the same code, so the save is refused as a transfer within one
    // account.
    bankCode = S("02");
    pick(f.get(), "OutBankName");
    pick(f.get(), "InBankName");
    typeHead(f.get(), "Amount", S("500"));
    messages.texts.clear();
    press(Qt::Key_F4, {}, f.get());
    EXPECT_EQ(lastMessage(), bills::finmsg::sameAccount());

    bankCode = S("09");
    pick(f.get(), "InBankName");
    // Deleted after the window resolved code '09', so the window still holds an account the
    // database no longer has.
    c->exec(S("DELETE FROM B_Bank WHERE BankId = 9")); // removed at another workstation
    press(Qt::Key_F4, {}, f.get());
    EXPECT_EQ(lastMessage(), bills::finmsg::accountGone());
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM C_BankInOut")).toInt(), 0);

    // Into account 01 from account 2: 500 leaves bank 2 and reaches bank 1.
    bankCode = S("01");
    pick(f.get(), "InBankName");
    press(Qt::Key_F4, {}, f.get());
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(money(S("SELECT Amount FROM C_BankInOut")), Money::whole(500));
    EXPECT_EQ(bank(2), Money::whole(-500));
    EXPECT_EQ(bank(1), Money::whole(500));
    // A saved transfer offers no red reversal button.
    EXPECT_FALSE(f->findChild<QPushButton *>(S("btnMakeRed"))->isVisible());
    expectConsistent();
}

TEST_P(FinanceFormsTest, ExpenseOverTwoCategoriesSumsIntoTheHead)
{
    auto f = open("frmExpense");
    ASSERT_TRUE(f);
    press(Qt::Key_F2, {}, f.get());
    bankCode = S("01");
    pick(f.get(), "BankName");
    EntryGrid *g = f->grid();
    // A category by its code typed in the cell, another from the tree (Space).
    typeInCell(g, 0, "IETypeName", S("002001"));
    EXPECT_EQ(f->lines().value(0, S("IETypeName")).toString(), S("房租"));
    typeInCell(g, 0, "Amount", S("100"));
    // Set before Space so that the installed picker has a category to return.
    category = S("002002");
    categoryName = S("水电费");
    g->setFocus();
    g->setCurrentIndex(cellOf(g, 1, "IETypeName"));
    QTest::keyClick(g, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(f->lines().value(1, S("IETypeCode")).toString(), S("002002"));
    typeInCell(g, 1, "Amount", S("50.5"));
    // The head amount follows the lines: 100 + 50.5.
    EXPECT_EQ(Money::fromDb(f->headValue(S("Amount"))), *Money::parse(S("150.5")));

    press(Qt::Key_F4, {}, f.get());
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(money(S("SELECT Amount FROM C_Expense")), *Money::parse(S("150.5")));
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM C_ExpenseDetail")).toInt(), 2);
    // Paid from account 01, whose balance drops by the whole expense.
    EXPECT_EQ(bank(1), -*Money::parse(S("150.5")));
    expectConsistent();
}

TEST_P(FinanceFormsTest, ReceiptStyleShowsTheAccountOnlyWhereItMoves)
{
    auto f = open("frmCharge");
    ASSERT_TRUE(f);
    press(Qt::Key_F2, {}, f.get());
    EXPECT_EQ(f->headValue(S("ChargeStyle")).toString(), S("应收款"));
    pick(f.get(), "ClientName");
    pick(f.get(), "BankName");
    ASSERT_EQ(f->headValue(S("BankId")).toInt(), 2);
    QWidget *bankEditor = f->headPanel()->editor(S("BankName"));
    EXPECT_TRUE(bankEditor->isVisible());

    // Down three times: "应收转预收", which moves no account.
    auto *style = qobject_cast<QComboBox *>(f->headPanel()->editor(S("ChargeStyle")));
    ASSERT_NE(style, nullptr);
    style->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(style, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(f->headValue(S("ChargeStyle")).toString(), S("应收转预收"));
    // This style hides the account editor and clears the BankId picked before it.
    EXPECT_FALSE(bankEditor->isVisible());
    EXPECT_TRUE(f->headValue(S("BankId")).isNull());

    typeHead(f.get(), "Amount", S("80"));
    press(Qt::Key_F4, {}, f.get());
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    // Saving 80 under this style raises both Receive and PreReceive by 80, while bank 2 is
    // untouched.
    EXPECT_EQ(money(S("SELECT Receive FROM B_Client WHERE ClientId = 9")), Money::whole(80));
    EXPECT_EQ(money(S("SELECT PreReceive FROM B_Client WHERE ClientId = 9")), Money::whole(80));
    EXPECT_TRUE(c->scalar(S("SELECT BankId FROM O_Charge")).isNull());
    EXPECT_EQ(bank(2), Money());

    // Its red reversal takes both back under a new number.
    press(Qt::Key_R, Qt::AltModifier, f.get());
    // Alt+R puts the window in state 2 with the amount negated; saving adds a second O_Charge row
    // and brings both client totals back to zero.
    ASSERT_EQ(f->billState(), 2);
    EXPECT_EQ(Money::fromDb(f->headValue(S("Amount"))), Money::whole(-80));
    press(Qt::Key_F4, {}, f.get());
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM O_Charge")).toInt(), 2);
    EXPECT_EQ(money(S("SELECT Receive FROM B_Client WHERE ClientId = 9")), Money());
    EXPECT_EQ(money(S("SELECT PreReceive FROM B_Client WHERE ClientId = 9")), Money());
    expectConsistent();
}

TEST_P(FinanceFormsTest, FindPicksAStoredPaymentFromItsList)
{
    const QString b1 = purchase(10);
    // The payment is saved through the engine, not the window, so that the window's Find has
    // exactly one stored bill to pick.
    bills::BillEngine e(*c, S("系统管理员"), false);
    bills::Bill pay(bills::billKind(S("Pay")));
    pay.head.setValue(S("BillDate"), QDate::currentDate());
    pay.head.setValue(S("SupplierId"), 5);
    pay.head.setValue(S("PayStyle"), S("应付款"));
    pay.head.setValue(S("BankId"), 2);
    pay.head.setValue(S("Amount"), 100);
    bills::BillRow &l = pay.addLine();
    // A line settling 100 of the 100 open on purchase b1.
    l.setValue(S("BillType"), 1);
    l.setValue(S("RBillNo"), b1);
    l.setValue(S("Amount"), 100);
    const bills::BillResult saved = e.SaveBill(pay);
    ASSERT_TRUE(saved.ok()) << saved.message.toStdString();

    auto f = open("frmPay");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->KeyValue().isEmpty());
    whenModal<bills::TfrmBillList>([](bills::TfrmBillList *list) {
        EXPECT_TRUE(list->pickMode());
        EXPECT_EQ(list->rows().rowCount(), 1);
        list->grid()->setFocus();
        list->grid()->setCurrentIndex(list->grid()->model()->index(0, 0));
        QTest::keyClick(list->grid(), Qt::Key_Return);
        // A list still visible means Enter did not pick; it is rejected so that the test reports
        // this instead of blocking.
        if (list->isVisible()) { // not picked: close it rather than wait
            ADD_FAILURE() << "Enter did not pick the bill";
            list->reject();
        }
    });
    // Ctrl+F opens the bill list in pick mode; the picked bill is then loaded into the window and
    // shown in state 0.
    press(Qt::Key_F, Qt::ControlModifier, f.get());
    EXPECT_EQ(f->KeyValue(), saved.billNo);
    EXPECT_EQ(f->lines().value(0, S("RBillNo")).toString(), b1);
    EXPECT_EQ(f->billState(), 0);
}

} // namespace
