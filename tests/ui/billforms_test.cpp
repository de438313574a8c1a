// The purchase and sales windows driven by keys as a clerk does: a bill
// typed from the first key to the posted stock, stepping through stored
// bills, a red reversal and a delete from the window, and the refusals that
// leave the database as it was. Every case ends with the consistency check.
#include "bills/billengine.h"
#include "bills/billkind.h"
#include "bills/billmessages.h"
#include "bills/check.h"
#include "bills/ui/billforms.h"
#include "bills/ui/billformmessages.h"
#include "bills/ui/tfrmorderlist.h"
#include "bills/sourcepicks.h"
#include "masterdata/ui/tfrmselectgoods_new.h"
#include "bills/ui/tfrmhistoryprice.h"
#include "framework/ui/tfrmcomminput.h"
#include "entrygrid_testkit.h"
#include "formtest.h"
#include "framework/lookup.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/modules.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class BillFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("billforms"));
        bills::registerBillForms();
        c->exec(S("INSERT INTO B_Department (DptId, Code, Name) VALUES (1, '01', '采购部')"));
        c->exec(S("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, '001', '丰禾粮油')"));
        c->exec(S("INSERT INTO B_Client (ClientId, Code, Name) VALUES (9, '009', '惠民便利')"));
        c->exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓')"));
        c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, FindCode, Unit1, Unit2, UnitRate, SPrice1, IsStock, IsUsed) VALUES "
                  "(1, '0001', '五常大米', '6900000000011', 'WCDM', '袋', '箱', 12, 49.9, 1, 1), "
                  "(2, '0002', '花生油', '6900000000028', 'HSY', '桶', '箱', 4, 89, 1, 1), "
                  "(3, '0003', '挂面', '6900000000035', 'GM', '包', NULL, 0, 6.5, 1, 1)"));
        // The choosers of the head look-ups take the first supplier, client
        // and store; a goods code that matches nothing is left unchosen.
        m_previousChooser = setLookupChooser([](db::Connection &db, const SelectRequest &r) -> std::optional<QString> {
            switch (r.kind) {
            case SelectKind::Supplier:
                return S("001");
            case SelectKind::Client:
                return S("009");
            case SelectKind::Goods:
                return std::nullopt;
            default: {
                // The first candidate the list offers.
                QSqlQuery q = db.exec(r.listSql, r.listParams);
                if (!q.next())
                    return std::nullopt;
                return q.value(r.codeField).toString().trimmed();
            }
            }
        });
        appContext().WorkDate = QDate::currentDate();
        answer = true;
    }
    void TearDown() override
    {
        if (m_chooserSet)
            setLookupChooser(m_previousChooser);
        FormTest::TearDown();
    }

    std::unique_ptr<bills::TfrmBill> open(const char *module, const QString &billNo = {})
    {
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S(module), c.get(), nullptr));
        auto *bill = dynamic_cast<bills::TfrmBill *>(f.get());
        EXPECT_NE(bill, nullptr);
        if (!bill)
            return {};
        f.release();
        std::unique_ptr<bills::TfrmBill> b(bill);
        b->setKeyValue(billNo);
        b->show();
        activate(b.get());
        return b;
    }
    /// A key on the form, as the clerk presses it.
    void press(QWidget *form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Back in the form after a dialog it opened, as the window system
        // makes it active again.
        if (!form->isActiveWindow())
            activate(form);
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form;
        QTest::keyClick(target, key, mods);
        QApplication::processEvents();
    }
    void pick(bills::TfrmBill *f, const char *field)
    {
        QWidget *e = f->headPanel()->editor(S(field));
        ASSERT_NE(e, nullptr) << field;
        e->setFocus();
        QTest::keyClick(e, Qt::Key_C);
    }
    void expectConsistent()
    {
        const auto diffs = bills::checkAccount(*c);
        EXPECT_TRUE(diffs.isEmpty()) << diffs.size() << " differences";
    }
    QVariant scalar(const QString &sql) { return c->scalar(sql); }

    /// A purchase of `qty` of goods 1 at 10.00 saved through the engine
    /// (or another kind with its partner).
    QString storedPurchase(int qty, const char *kind = "Buy", const char *partner = "SupplierId", int partnerId = 1,
                           bool secondLine = false)
    {
        bills::Bill b(bills::billKind(S(kind)));
        b.isNew = true;
        b.head.setValue(S("BillDate"), QDate::currentDate());
        b.head.setValue(S(partner), partnerId);
        b.head.setValue(S("StoreId"), 1);
        b.head.setValue(S("DptId"), 1); // orders name a department
        for (int goods : {1, 2}) {
            if (goods == 2 && !secondLine)
                break;
            bills::BillRow l;
            l.setValue(S("ItemNo"), goods);
            l.setValue(S("GoodsId"), goods);
            l.setValue(S("Quantity"), goods == 1 ? qty : 1);
            l.setValue(S("Price"), 10);
            l.setValue(S("TPrice"), 10);
            l.setValue(S("Amount"), (goods == 1 ? qty : 1) * 10);
            b.lines << l;
        }
        bills::BillEngine engine(*c);
        const bills::BillResult res = engine.SaveBill(b);
        EXPECT_TRUE(res.ok()) << res.message.toStdString() << res.error.toStdString();
        return res.billNo;
    }

    MessageRecorder messages;
    LookupChooser m_previousChooser;
    bool m_chooserSet = true;
};

ZG_BOTH_BACKENDS(BillFormsTest);

TEST_P(BillFormsTest, PurchaseTypedByCodeBarCodeAndFindCodeIsSavedAndPosted)
{
    auto f = open("frmBuy");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->billState(), 0);
    press(f.get(), Qt::Key_F2);
    ASSERT_EQ(f->billState(), 1);
    EXPECT_EQ(f->lines().rowCount(), 20) << "a new bill shows a page of empty lines";
    pick(f.get(), "SupplierName");
    pick(f.get(), "StoreName");
    EXPECT_EQ(textOf(f->headPanel()->editor(S("SupplierName"))), S("丰禾粮油"));
    EXPECT_EQ(f->headValue(S("StoreId")).toInt(), 1);

    EntryGrid *g = f->grid();
    // By code, with a quantity; by bar code in packs (2 boxes of 12) and a
    // discount; by find code with a typed amount.
    typeInCell(g, 0, "Code", S("0001"));
    EXPECT_EQ(cellText(g, 0, "Name"), S("五常大米"));
    typeInCell(g, 0, "Quantity", S("10"));
    typeInCell(g, 0, "Price", S("40"));
    typeInCell(g, 1, "Code", S("6900000000028"));
    EXPECT_EQ(cellText(g, 1, "Name"), S("花生油"));
    typeInCell(g, 1, "PackQty", S("2"));
    typeInCell(g, 1, "Price", S("80"));
    typeInCell(g, 1, "Discount", S("90"));
    typeInCell(g, 2, "Code", S("GM"));
    EXPECT_EQ(cellText(g, 2, "Name"), S("挂面"));
    typeInCell(g, 2, "Quantity", S("30"));
    typeInCell(g, 2, "Amount", S("150"));
    // Text that is no number stores nothing in the quantity.
    typeInCell(g, 2, "Quantity", S("abc"));
    press(f.get(), Qt::Key_Escape);
    EXPECT_EQ(f->lines().value(2, S("Quantity")).toDouble(), 30);

    messages.texts.clear();
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    const QString no = f->KeyValue();
    ASSERT_FALSE(no.isEmpty());
    EXPECT_EQ(textOf(f->headPanel()->editor(S("BillNo"))), no);

    QSqlQuery q = c->exec(S("SELECT GoodsId, Quantity, PackQty, Price, Discount, Amount FROM I_BuyDetail "
                            "WHERE BillNo = :n ORDER BY ItemNo"),
                          {{S("n"), no}});
    const double expected[][6] = {{1, 10, 0, 40, 0, 400}, {2, 8, 2, 80, 90, 576}, {3, 30, 0, 5, 0, 150}};
    int i = 0;
    while (q.next()) {
        ASSERT_LT(i, 3);
        SCOPED_TRACE(i);
        EXPECT_EQ(q.value(0).toInt(), int(expected[i][0]));
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), expected[i][1]);
        if (expected[i][2] > 0) {
            EXPECT_DOUBLE_EQ(q.value(2).toDouble(), expected[i][2]);
        }
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), expected[i][3]);
        if (expected[i][4] > 0) {
            EXPECT_DOUBLE_EQ(q.value(4).toDouble(), expected[i][4]);
        }
        EXPECT_DOUBLE_EQ(q.value(5).toDouble(), expected[i][5]);
        ++i;
    }
    q.finish();
    EXPECT_EQ(i, 3);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Amount FROM I_Buy")).toDouble(), 1126);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 2 AND StoreId = 1")).toDouble(), 8);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 1")).toDouble(), 1126);
    expectConsistent();
    f->close();
}

TEST_P(BillFormsTest, StepsThroughStoredBillsReversesAndDeletes)
{
    const QString first = storedPurchase(5);
    const QString middle = storedPurchase(6);
    const QString last = storedPurchase(7, "Buy", "SupplierId", 1, true);
    ASSERT_FALSE(last.isEmpty());
    bills::BillEngine(*c).DeleteAction(bills::billKind(S("Buy")), middle);

    auto f = open("frmBuy", first);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->KeyValue(), first);
    EXPECT_EQ(f->lines().value(0, S("Quantity")).toDouble(), 5);
    // Next skips the gap; past the last bill "next" is off and says why.
    press(f.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(f->KeyValue(), last);
    // A bill read again shows every line's goods.
    EXPECT_EQ(gridColumn(f->grid(), "Code").mid(0, 2), (QStringList{S("0001"), S("0002")}));
    press(f.get(), Qt::Key_M, Qt::AltModifier);
    press(f.get(), Qt::Key_N, Qt::AltModifier);
    QTest::qWait(300);
    EXPECT_EQ(gridColumn(f->grid(), "Code").mid(0, 2), (QStringList{S("0001"), S("0002")}));
    press(f.get(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(f->KeyValue(), last);
    EXPECT_FALSE(f->action(S("acNext"))->isEnabled());
    EXPECT_EQ(f->action(S("acNext"))->toolTip(), bills::billformmsg::lastBill());
    press(f.get(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(f->KeyValue(), first);
    EXPECT_TRUE(f->action(S("acNext"))->isEnabled());

    // Red reversal: the bill negated, read-only, saved as a new bill.
    press(f.get(), Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(f->billState(), 2);
    EXPECT_EQ(f->lines().value(0, S("Quantity")).toDouble(), -5);
    EXPECT_TRUE(f->grid()->isReadOnly());
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_NE(f->KeyValue(), first);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT SUM(Quantity) FROM I_BuyDetail WHERE GoodsId = 1")).toDouble(), 7);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 7);

    // Edit the last bill: 7 becomes 9.
    ASSERT_TRUE(f->loadBill(last));
    press(f.get(), Qt::Key_F3);
    ASSERT_EQ(f->billState(), 1);
    typeInCell(f->grid(), 0, "Quantity", S("9"));
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(f->KeyValue(), last);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 9);
    expectConsistent();

    // Delete asks first; "no" keeps the bill, "yes" deletes it and its stock.
    answer = false;
    press(f.get(), Qt::Key_F5);
    EXPECT_EQ(questions.last(), bills::billformmsg::confirmDelete());
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM I_Buy")).toInt(), 3);
    answer = true;
    press(f.get(), Qt::Key_F5);
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM I_Buy WHERE BillNo = '") + last + S("'")).toInt(), 0);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 0);
    expectConsistent();
    f->close();
}

TEST_P(BillFormsTest, EveryGoodsBillKindIsTypedAndSavedInItsWindow)
{
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 100)"));
    c->exec(S("INSERT INTO B_Employ (EmployId, Code, Name, IsExeMan) VALUES (1, '01', '李明', 1)"));
    const struct
    {
        const char *module;
        const char *table;
        QList<const char *> picks;
        double stockAfter; ///< goods 1 in store 1 after 3 pieces
    } kinds[] = {
        {"frmBOrder", "I_BOrder", {"SupplierName", "DptName"}, 100},
        {"frmBReturn", "I_BReturn", {"SupplierName", "StoreName", "BankName"}, 97},
        {"frmSOrder", "O_SOrder", {"ClientName"}, 97},
        {"frmSale2", "O_Sale2", {"StoreName", "BankName"}, 94},
        {"frmSReturn", "O_SReturn", {"ClientName", "StoreName", "BankName"}, 97},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.module);
        auto f = open(k.module);
        ASSERT_TRUE(f);
        press(f.get(), Qt::Key_F2);
        ASSERT_EQ(f->billState(), 1);
        for (const char *field : k.picks)
            pick(f.get(), field);
        typeInCell(f->grid(), 0, "Code", S("0001"));
        typeInCell(f->grid(), 0, "Quantity", S("3"));
        typeInCell(f->grid(), 0, "Price", S("12.5"));
        messages.texts.clear();
        press(f.get(), Qt::Key_F4);
        EXPECT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
        EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM ") + S(k.table)).toInt(), 1);
        EXPECT_DOUBLE_EQ(scalar(S("SELECT Amount FROM ") + S(k.table)).toDouble(), 37.5);
        EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1 AND StoreId = 1")).toDouble(),
                         k.stockAfter);
        expectConsistent();
        f->close();
    }
    // The cash sale went to the walk-in client.
    EXPECT_EQ(scalar(S("SELECT ClientId FROM O_Sale2")).toInt(), 1);
}

/// Enter on the current row of the pick dialog that opens next.
void pickFirstRowWhenAsked(int *rowsOffered)
{
    whenModal<bills::TfrmPickBill>([rowsOffered](bills::TfrmPickBill *d) {
        *rowsOffered = d->rows().rowCount();
        QTest::keyClick(d->grid(), Qt::Key_Return);
        if (d->isVisible())
            d->reject();
    });
}

TEST_P(BillFormsTest, PurchaseOrderDeliveredInTwoPartsFinishesAndReopens)
{
    const QString order = storedPurchase(10, "BOrder");
    ASSERT_FALSE(order.isEmpty());
    auto f = open("frmBuy");
    ASSERT_TRUE(f);
    // "选订单" needs the edit state and a supplier.
    EXPECT_FALSE(f->spareButton(0)->isEnabled());
    EXPECT_EQ(f->spareButton(0)->toolTip(), bills::billformmsg::notEditingOrders());
    press(f.get(), Qt::Key_F2);
    messages.texts.clear();
    QTest::mouseClick(f->spareButton(0), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{bills::billformmsg::supplierFirst()});
    pick(f.get(), "SupplierName");
    pick(f.get(), "StoreName");

    // First delivery: 8 of the 10.
    int offered = 0;
    pickFirstRowWhenAsked(&offered);
    QTest::mouseClick(f->spareButton(0), Qt::LeftButton);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(f->lines().value(0, S("OrderBillNo")).toString(), order);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 10);
    // The same order is not taken twice.
    pickFirstRowWhenAsked(&offered);
    QTest::mouseClick(f->spareButton(0), Qt::LeftButton);
    int filled = 0;
    for (int r = 0; r < f->lines().rowCount(); ++r)
        filled += f->lines().value(r, S("GoodsId")).isNull() ? 0 : 1;
    EXPECT_EQ(filled, 1);
    typeInCell(f->grid(), 0, "Quantity", S("8"));
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    const QString first = f->KeyValue();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT TakeQty FROM I_BOrderDetail")).toDouble(), 8);
    EXPECT_EQ(scalar(S("SELECT IsFinish FROM I_BOrder")).toInt(), 0);

    // Second delivery: the 2 still open; more than ordered is refused.
    press(f.get(), Qt::Key_F2);
    pick(f.get(), "SupplierName");
    pick(f.get(), "StoreName");
    pickFirstRowWhenAsked(&offered);
    QTest::mouseClick(f->spareButton(0), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 2);
    messages.texts.clear();
    typeInCell(f->grid(), 0, "Quantity", S("12"));
    EXPECT_EQ(messages.texts, QStringList{bills::billformmsg::buyAboveOrdered()});
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 2);
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(scalar(S("SELECT IsFinish FROM I_BOrder")).toInt(), 1);
    EXPECT_EQ(bills::openOrders(*c, bills::OrderKind::Purchase, 1).rowCount(), 0) << "a finished order is offered";
    expectConsistent();

    // Deleting the second delivery reopens the order.
    press(f.get(), Qt::Key_F5);
    EXPECT_EQ(scalar(S("SELECT IsFinish FROM I_BOrder")).toInt(), 0);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT TakeQty FROM I_BOrderDetail")).toDouble(), 8);
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM I_Buy")).toInt(), 1);
    EXPECT_EQ(scalar(S("SELECT BillNo FROM I_Buy")).toString(), first);
    expectConsistent();
}

TEST_P(BillFormsTest, SalesReturnTakesTheLinesOfAStoredSaleUpToWhatWasSold)
{
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 100)"));
    const QString sale = storedPurchase(5, "Sale1", "ClientId", 9);
    ASSERT_FALSE(sale.isEmpty());
    auto f = open("frmSReturn");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    for (const char *field : {"ClientName", "StoreName", "BankName"})
        pick(f.get(), field);
    int offered = 0;
    messages.texts.clear();
    pickFirstRowWhenAsked(&offered);
    QTest::mouseClick(f->spareButton(0), Qt::LeftButton);
    EXPECT_EQ(offered, 1) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(f->lines().value(0, S("SaleBillNo")).toString(), sale);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 5);
    // More than was sold is cut back to what may still be returned.
    messages.texts.clear();
    typeInCell(f->grid(), 0, "Quantity", S("7"));
    EXPECT_EQ(messages.texts, QStringList{bills::billformmsg::returnAboveSold()});
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 5);
    typeInCell(f->grid(), 0, "Quantity", S("3"));
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString() << questions.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT ReturnQty FROM O_Sale1Detail")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 98);
    expectConsistent();
}

TEST_P(BillFormsTest, SaleOverTheCreditLimitAsksAndSavesOnlyOnYes)
{
    c->exec(S("UPDATE B_Client SET Credit = 100 WHERE ClientId = 9"));
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 100)"));
    auto f = open("frmSale1");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    pick(f.get(), "ClientName");
    pick(f.get(), "StoreName");
    typeInCell(f->grid(), 0, "Code", S("0001"));
    typeInCell(f->grid(), 0, "Quantity", S("3"));
    typeInCell(f->grid(), 0, "Price", S("50"));
    answer = false;
    questions.clear();
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(S("信用额度"))) << questions.first().toStdString();
    EXPECT_EQ(f->billState(), 1);
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM O_Sale1")).toInt(), 0);
    answer = true;
    press(f.get(), Qt::Key_F4);
    EXPECT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Receive FROM B_Client WHERE ClientId = 9")).toDouble(), 150);
    expectConsistent();
}

TEST_P(BillFormsTest, TwoWorkstationsEditingOneBillLoseNothing)
{
    const QString no = storedPurchase(5);
    db::Connection other;
    ASSERT_TRUE(other.open(server->settings(), c->database()));
    // Both open the bill and start editing it.
    auto mine = open("frmBuy", no);
    ASSERT_TRUE(mine);
    std::unique_ptr<TfrmCommonBase> theirsForm(Modules::create(S("frmBuy"), &other, nullptr));
    auto *theirs = dynamic_cast<bills::TfrmBill *>(theirsForm.get());
    ASSERT_NE(theirs, nullptr);
    theirs->setKeyValue(no);
    theirs->show();
    activate(theirs);
    press(theirs, Qt::Key_F3);
    typeInCell(theirs->grid(), 0, "Quantity", S("6"));
    activate(mine.get());
    press(mine.get(), Qt::Key_F3);
    typeInCell(mine->grid(), 0, "Quantity", S("9"));

    // The other workstation saves first; this one's save is refused with a
    // clear message and writes nothing, and its edits stay on screen.
    activate(theirs);
    press(theirs, Qt::Key_F4);
    ASSERT_EQ(theirs->billState(), 0) << messages.texts.join(S("|")).toStdString();
    messages.texts.clear();
    activate(mine.get());
    press(mine.get(), Qt::Key_F4);
    EXPECT_EQ(messages.texts, QStringList{bills::msg::ChangedElsewhere});
    EXPECT_EQ(mine->billState(), 1);
    EXPECT_DOUBLE_EQ(mine->lines().value(0, S("Quantity")).toDouble(), 9);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM I_BuyDetail")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 6);
    expectConsistent();

    // Reopened, the bill shows the other's version and saves again.
    press(mine.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(mine->lines().value(0, S("Quantity")).toDouble(), 6);
    press(mine.get(), Qt::Key_F3);
    typeInCell(mine->grid(), 0, "Quantity", S("9"));
    press(mine.get(), Qt::Key_F4);
    EXPECT_EQ(mine->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 9);
    expectConsistent();
    theirs->close();
    theirsForm.reset();
}

TEST_P(BillFormsTest, LineToolsSelectorScanWholeBillDiscountStockLimitAndPriceHistory)
{
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 5), (2, 1, 50), (3, 1, 50)"));
    c->exec(S("UPDATE B_Goods SET MinSalePrice = 40 WHERE GoodsId = 1"));
    auto f = open("frmSale1");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    pick(f.get(), "ClientName");
    pick(f.get(), "StoreName");
    EntryGrid *g = f->grid();

    // Above the store's stock: refused with the limit, the quantity put back.
    typeInCell(g, 0, "Code", S("0001"));
    messages.texts.clear();
    typeInCell(g, 0, "Quantity", S("8"));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(S("5"))) << messages.texts.first().toStdString();
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 0);
    typeInCell(g, 0, "Quantity", S("2"));
    // Below the lowest sales price: a warning, the price stays.
    messages.texts.clear();
    typeInCell(g, 0, "Price", S("30"));
    EXPECT_EQ(messages.texts, QStringList{S("请注意：销售单价小于最低销售价！ ")});
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Price")).toDouble(), 30);

    // A text naming several goods opens the selector; "添加" takes one and
    // goes on, "选中" takes the last one and closes.
    whenModal<masterdata::TfrmSelectGoods_New>([](masterdata::TfrmSelectGoods_New *d) {
        emit d->goodsChosen(2, true);
        emit d->goodsChosen(3, false);
        d->accept();
    });
    typeInCell(g, 1, "Code", S("0"));
    activate(f.get()); // back from the selector
    EXPECT_EQ(f->lines().value(1, S("GoodsId")).toInt(), 2);
    EXPECT_EQ(f->lines().value(2, S("GoodsId")).toInt(), 3);

    // Scan mode: each scan is one piece on its own line.
    f->setScanMode(true);
    typeInCell(g, 3, "Code", S("6900000000028"));
    EXPECT_DOUBLE_EQ(f->lines().value(3, S("Quantity")).toDouble(), 1);
    QApplication::processEvents();
    EXPECT_EQ(g->currentIndex().row(), 4);
    EXPECT_EQ(g->currentIndex().column(), g->fieldColumn(S("Code")));
    f->setScanMode(false);

    // Whole-bill discount: every filled line at 90 %, amounts recomputed.
    activate(f.get());
    whenModal<TfrmCommInput>([](TfrmCommInput *d) {
        QTest::keyClicks(d->edit(), "90");
        QTest::keyClick(d->edit(), Qt::Key_Return);
    });
    press(f.get(), Qt::Key_D, Qt::ControlModifier);
    for (int r = 0; r < 4; ++r)
        EXPECT_DOUBLE_EQ(f->lines().value(r, S("Discount")).toDouble(), 90) << r;
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Amount")).toDouble(), 54); // 2 x 30 x 0.9

    // The price history of the current line's goods for the client.
    g->setCurrentIndex(cellOf(g, 0, "Name"));
    activate(f.get());
    QString title;
    whenModal<bills::TfrmHistoryPrice>([&title](bills::TfrmHistoryPrice *d) {
        title = d->windowTitle();
        QTest::keyClick(d, Qt::Key_Return);
    });
    press(f.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(title, S("最近销售价"));

    press(f.get(), Qt::Key_F4);
    EXPECT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 3);
    expectConsistent();
}

TEST_P(BillFormsTest, RefusalsLeaveTheDatabaseAsItWas)
{
    auto f = open("frmSale1");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    ASSERT_EQ(f->billState(), 1);
    // A code that matches nothing: the goods selector opens on the text;
    // leaving it without a choice says so and leaves the line empty.
    QString searched;
    whenModal<masterdata::TfrmSelectGoods_New>([&searched](masterdata::TfrmSelectGoods_New *d) {
        searched = d->searchText();
        d->reject();
    });
    typeInCell(f->grid(), 0, "Code", S("NOSUCH"));
    EXPECT_EQ(searched, S("NOSUCH"));
    EXPECT_EQ(f->grid()->lastHint(), entrymsg::notFound());
    EXPECT_TRUE(f->lines().value(0, S("GoodsId")).isNull());

    // No lines: the kind's refusal, nothing written.
    pick(f.get(), "ClientName");
    pick(f.get(), "StoreName");
    messages.texts.clear();
    press(f.get(), Qt::Key_F4);
    EXPECT_EQ(f->billState(), 1);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_TRUE(messages.texts.last().contains(S("单据明细不能为空"))) << messages.texts.last().toStdString();

    // A bill date far from today asks; "no" writes nothing.
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 100)"));
    typeInCell(f->grid(), 0, "Code", S("0001"));
    typeInCell(f->grid(), 0, "Quantity", S("2"));
    typeInCell(f->grid(), 0, "Price", S("50"));
    f->setHeadValue(S("BillDate"), QDate::currentDate().addDays(-30));
    answer = false;
    questions.clear();
    press(f.get(), Qt::Key_F4);
    EXPECT_EQ(questions, QStringList{bills::billformmsg::farFromToday()});
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM O_Sale1")).toInt(), 0);
    // "yes" saves it, and the stock goes out.
    answer = true;
    press(f.get(), Qt::Key_F4);
    EXPECT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM O_Sale1")).toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 1")).toDouble(), 98);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Receive FROM B_Client WHERE ClientId = 9")).toDouble(), 100);
    expectConsistent();

    // Closing with unsaved work asks first.
    press(f.get(), Qt::Key_F3);
    answer = false;
    questions.clear();
    f->close();
    EXPECT_EQ(questions, QStringList{bills::billformmsg::closeUnsaved()});
    EXPECT_TRUE(f->isVisible());
    answer = true;
    f->close();
    EXPECT_FALSE(f->isVisible());
}

} // namespace
