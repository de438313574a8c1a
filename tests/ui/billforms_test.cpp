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
#include "bills/ui/billtools.h"
#include "bills/ui/tfrmsuppliergoods.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "bills/ui/tfrmbilllist.h"
#include "bills/ui/checkforms.h"
#include "bills/ui/register.h"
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
#include "printing/reportlayout.h"
#include "printing/reporttemplate.h"
#include "printing/templatestore.h"
#include "printing/ui/printingforms.h"

#include <QPushButton>
#include <cmath>
#include <QFile>
#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QLabel>
#include <QRadioButton>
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
        // The cost question of a goods without cost (sales forms): recorded
        // and answered with costAnswer.
        m_previousCost = bills::setCostPriceAsk([this](QWidget *, const QString &goods) {
            costAsked << goods;
            return costAnswer;
        });
    }
    void TearDown() override
    {
        if (m_chooserSet) {
            setLookupChooser(m_previousChooser);
            bills::setCostPriceAsk(m_previousCost);
        }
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
    QStringList costAsked;
    std::optional<Price> costAnswer;
    bills::CostPriceAsk m_previousCost;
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
    // The sale's price stays: a typed one is ignored.
    typeInCell(f->grid(), 0, "Price", S("99"));
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Price")).toDouble(), 10);
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString() << questions.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT ReturnQty FROM O_Sale1Detail")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Amount FROM O_SReturn")).toDouble(), 30);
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

TEST_P(BillFormsTest, TwentyLinePurchaseByCodeBarCodeFindCodeInPacksAndOddUnitsWithDiscounts)
{
    // Seventeen goods more: every third sold in boxes of 6.
    for (int id = 4; id <= 20; ++id)
        c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, FindCode, Unit1, Unit2, UnitRate, IsStock, IsUsed) "
                  "VALUES (:id, :code, :name, :bar, :find, '个', :unit2, :rate, 1, 1)"),
                {{S("id"), id},
                 {S("code"), QString::asprintf("%04d", id)},
                 {S("name"), S("货品%1").arg(id)},
                 {S("bar"), QString::asprintf("69100000%05d", id)},
                 {S("find"), QString::asprintf("HP%d", id)},
                 {S("unit2"), id % 3 == 0 ? QVariant(S("箱")) : QVariant()},
                 {S("rate"), id % 3 == 0 ? 6 : 0}});
    struct Line
    {
        int goods;
        QString typed;   // code, bar code or find code
        int rate;        // pieces per box (0: no boxes)
        int packs, odd;  // in boxes and pieces (goods with a unit rate)
        int qty;         // else a quantity
        int price;
        int discount;    // 0: none
    };
    QList<Line> lines;
    for (int i = 0; i < 20; ++i) {
        const int goods = i + 1;
        const QVariant rate = scalar(S("SELECT UnitRate FROM B_Goods WHERE GoodsId = %1").arg(goods));
        const QString code = scalar(S("SELECT Code FROM B_Goods WHERE GoodsId = %1").arg(goods)).toString().trimmed();
        const QString bar = scalar(S("SELECT BarCode FROM B_Goods WHERE GoodsId = %1").arg(goods)).toString().trimmed();
        const QString find = scalar(S("SELECT FindCode FROM B_Goods WHERE GoodsId = %1").arg(goods)).toString().trimmed();
        const QString typed = i % 3 == 0 ? code : i % 3 == 1 ? bar : find;
        const bool packed = rate.toInt() > 0;
        lines << Line{goods, typed, rate.toInt(), packed ? 2 : 0, packed ? (i % 5) : 0, packed ? 0 : i + 1, 10 + i, i % 4 == 3 ? 95 : 0};
    }

    auto f = open("frmBuy");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    pick(f.get(), "SupplierName");
    pick(f.get(), "StoreName");
    EntryGrid *g = f->grid();
    for (int i = 0; i < lines.size(); ++i) {
        const Line &l = lines.at(i);
        SCOPED_TRACE(l.typed.toStdString());
        typeInCell(g, i, "Code", l.typed);
        ASSERT_EQ(f->lines().value(i, S("GoodsId")).toInt(), l.goods);
        if (l.packs > 0) {
            typeInCell(g, i, "PackQty", QString::number(l.packs));
            typeInCell(g, i, "OddmentQty", QString::number(l.odd));
        } else {
            typeInCell(g, i, "Quantity", QString::number(l.qty));
        }
        typeInCell(g, i, "Price", QString::number(l.price));
        if (l.discount > 0)
            typeInCell(g, i, "Discount", QString::number(l.discount));
    }
    messages.texts.clear();
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();

    QSqlQuery q = c->exec(S("SELECT GoodsId, Quantity, PackQty, OddmentQty, Amount FROM I_BuyDetail WHERE BillNo = :n "
                            "ORDER BY ItemNo"),
                          {{S("n"), f->KeyValue()}});
    double total = 0;
    int i = 0;
    while (q.next()) {
        ASSERT_LT(i, lines.size());
        const Line &l = lines.at(i);
        SCOPED_TRACE(i);
        const int qty = l.packs > 0 ? l.packs * l.rate + l.odd : l.qty;
        const double amount = std::round(qty * l.price * (l.discount > 0 ? l.discount / 100.0 : 1) * 100) / 100;
        EXPECT_EQ(q.value(0).toInt(), l.goods);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), qty);
        if (l.packs > 0) {
            EXPECT_DOUBLE_EQ(q.value(2).toDouble(), l.packs);
            EXPECT_DOUBLE_EQ(q.value(3).toDouble(), l.odd);
        }
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), amount);
        total += amount;
        ++i;
    }
    q.finish();
    EXPECT_EQ(i, 20);
    EXPECT_NEAR(scalar(S("SELECT Amount FROM I_Buy")).toDouble(), total, 0.001);
    EXPECT_NEAR(scalar(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 1")).toDouble(), total, 0.001);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Quantity FROM D_Stock WHERE GoodsId = 6 AND StoreId = 1")).toDouble(), 2 * 6 + 0);
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM D_Stock WHERE StoreId = 1")).toInt(), 20);
    expectConsistent();
}

TEST_P(BillFormsTest, BillToolsFindGoodsStockViewCollectorFilesExportAndQuickSearch)
{
    bills::registerBillListForms();
    const QString stored = storedPurchase(5, "Buy", "SupplierId", 1, true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A collector's file: group 1 records by bar code and find code; one of
    // group 2, one without a code, one whose count is no number, one with
    // two fields only and a code no goods has.
    const QString in = dir.filePath(S("collector.txt"));
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1,6900000000011,12\r\n2,6900000000028,4\r\n1 , HSY , 3.5\r\n1,,5\r\n1,0003,abc\r\n"
                   "6900000000035,7\r\n1,NOSUCH,2\r\n");
    }

    auto f = open("frmBuy");
    ASSERT_TRUE(f);
    // Reading a collector's file needs the edit state.
    messages.texts.clear();
    press(f.get(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(messages.texts, QStringList{S("单据不是编辑状态！")});
    press(f.get(), Qt::Key_F2);
    pick(f.get(), "SupplierName");
    pick(f.get(), "StoreName");
    whenModal<bills::TfrmCheckDataFile>([&in](bills::TfrmCheckDataFile *d) {
        QLineEdit *file = d->findChild<QLineEdit *>(S("edtFileName"));
        QLineEdit *group = d->findChild<QLineEdit *>(S("edtGroupNo"));
        QTest::keyClicks(file, in);
        QTest::keyClicks(group, "1");
        QTest::keyClick(group, Qt::Key_Return);
    });
    messages.texts.clear();
    press(f.get(), Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(f->lines().value(0, S("GoodsId")).toInt(), 1);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 12);
    EXPECT_EQ(f->lines().value(1, S("GoodsId")).toInt(), 2);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("Quantity")).toDouble(), 3.5);
    EXPECT_TRUE(f->lines().value(2, S("GoodsId")).isNull());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().startsWith(S("已导入 2 条记录。"))) << messages.texts.first().toStdString();
    EXPECT_TRUE(messages.texts.first().contains(S("NOSUCH")));
    EXPECT_TRUE(messages.texts.first().contains(S("3 条记录"))) << "no code, no number, two fields";
    typeInCell(f->grid(), 0, "Price", S("40"));
    typeInCell(f->grid(), 1, "Price", S("80"));
    typeInCell(f->grid(), 2, "Code", S("0003"));
    typeInCell(f->grid(), 2, "Quantity", S("6"));

    // "查找商品" on the names: the first line with "油"; "查找下一个" from
    // the last filled line wraps to it again.
    EntryGrid *g = f->grid();
    g->setFocus();
    g->setCurrentIndex(cellOf(g, 2, "Quantity"));
    whenModal<bills::TfrmSearchGoodsInBill>([](bills::TfrmSearchGoodsInBill *d) {
        d->fieldBox()->setCurrentIndex(d->fieldBox()->findText(S("货品名称")));
        d->textEdit()->insert(S("油")); // typed through the input method
        QTest::keyClick(d->textEdit(), Qt::Key_Return);
    });
    QTest::keyClick(g, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(g->currentIndex().row(), 1);
    activate(f.get());
    g->setCurrentIndex(cellOf(g, 2, "Quantity"));
    QTest::keyClick(g, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(g->currentIndex().row(), 1);

    // The stock of the current line's goods in each store, with its cost.
    g->setCurrentIndex(cellOf(g, 1, "Name"));
    QStringList stockRow;
    whenModal<bills::TfrmDispStock>([&stockRow](bills::TfrmDispStock *d) {
        for (int col = 0; col < d->table()->columnCount(); ++col)
            stockRow << d->table()->item(0, col)->text();
        QTest::keyClick(d, Qt::Key_Return);
    });
    QTest::keyClick(g, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(stockRow, (QStringList{S("总仓"), S("1"), S("0.25"), S("10")}));

    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    const QString no = f->KeyValue();

    // The lines back out as a collector's file (goods without a bar code
    // would have an empty code) and as a spreadsheet.
    const QString out = dir.filePath(S("导出"));
    const SaveFileChooser previous =
        setSaveFileChooser([&out](QWidget *, const QString &, const QString &filter) {
            return filter.contains(S("xlsx")) ? out + S("明细") : out;
        });
    c->exec(S("UPDATE B_Goods SET BarCode = NULL WHERE GoodsId = 3"));
    whenModal<TfrmCommInput>([](TfrmCommInput *d) {
        QTest::keyClicks(d->edit(), "A");
        QTest::keyClick(d->edit(), Qt::Key_Return);
    });
    f->findChild<QAction *>(S("acExportCollector"))->trigger();
    {
        QFile file(out + S(".txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("A,6900000000011,12\r\nA,6900000000028,3.5\r\nA,,6\r\n"));
    }
    activate(f.get());
    press(f.get(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(QFile::exists(out + S("明细.xlsx")));
    setSaveFileChooser(previous);

    // "快速查找": a number typed at the title opens that bill.
    activate(f.get());
    press(f.get(), Qt::Key_L, Qt::ControlModifier);
    QLineEdit *quick = f->findChild<QLineEdit *>(S("edtSearchBillNo"));
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), quick);
    QTest::keyClicks(quick, stored);
    QTest::keyClick(quick, Qt::Key_Return);
    EXPECT_EQ(f->KeyValue(), stored);
    EXPECT_FALSE(quick->isVisible());
    EXPECT_EQ(f->lines().value(0, S("GoodsId")).toInt(), 1);

    // "查找" (Ctrl+F outside the lines): the kind's bill list picks a bill.
    f->headPanel()->editor(S("Memo"))->setFocus();
    whenModal<bills::TfrmBillList>([&no](bills::TfrmBillList *d) {
        EXPECT_TRUE(d->pickMode());
        const int col = d->grid()->fieldColumn(S("BillNo"));
        for (int r = 0; r < d->grid()->model()->rowCount(); ++r)
            if (d->grid()->model()->index(r, col).data().toString().trimmed() == no)
                d->grid()->setCurrentIndex(d->grid()->model()->index(r, col));
        QTest::keyClick(d->grid(), Qt::Key_Return);
    });
    press(f.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(f->KeyValue(), no);
    expectConsistent();
}

TEST_P(BillFormsTest, SaleAsksACostForGoodsWithoutOneAndPricesToATargetTotal)
{
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 100), (2, 1, 100)"));
    c->exec(S("UPDATE B_Goods SET CPrice = 50 WHERE GoodsId = 2"));
    c->exec(S("UPDATE B_Client SET ClientTermDays = 45 WHERE ClientId = 9"));
    auto f = open("frmSale1");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    pick(f.get(), "ClientName");
    // The client brings its days until payment and shows what it owes.
    EXPECT_EQ(f->headValue(S("TermDays")).toInt(), 45);
    EXPECT_EQ(f->infoLabel()->text(), S("客户欠款：0.00"));
    pick(f.get(), "StoreName");
    EntryGrid *g = f->grid();
    // Goods 1 has no cost: the clerk's estimate goes on the line.
    costAnswer = Price::fromDouble(30);
    typeInCell(g, 0, "Code", S("0001"));
    EXPECT_EQ(costAsked, QStringList{S("五常大米")});
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("CPrice")).toDouble(), 30);
    typeInCell(g, 0, "Quantity", S("10"));
    typeInCell(g, 1, "Code", S("0002"));
    EXPECT_EQ(costAsked.size(), 1) << "a goods with a cost is not asked";
    typeInCell(g, 1, "Quantity", S("10"));
    // The head follows the lines' total.
    typeInCell(g, 0, "Price", S("40"));
    typeInCell(g, 1, "Price", S("60"));
    EXPECT_EQ(textOf(f->headPanel()->editor(S("Amount"))), S("1000"));

    // Target 1000 over a cost of 800: margin 20 %, prices 37.5 → 38 and
    // 62.5 → 62 (halves to even), the lines add up to 1000.
    f->headPanel()->editor(S("BillDate"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    auto *amount = qobject_cast<QLineEdit *>(f->headPanel()->editor(S("Amount")));
    ASSERT_NE(amount, nullptr);
    EXPECT_FALSE(amount->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), amount);
    amount->selectAll();
    QTest::keyClicks(amount, "1100");
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_TRUE(amount->isReadOnly()) << "the total closes again";
    // 1100 over 800: margin 27.27 %, prices 41.25 → 41 and 68.75 → 69; the
    // first line takes the difference of 0.
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Price")).toDouble(), 41);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("Price")).toDouble(), 69);
    EXPECT_EQ(textOf(amount), S("1100"));

    // A total the whole prices cannot reach: the first line's price takes
    // the difference.
    QTest::keyClick(amount, Qt::Key_T, Qt::ControlModifier);
    amount->selectAll();
    QTest::keyClicks(amount, "1005");
    QTest::keyClick(amount, Qt::Key_Return);
    // Margin 20.40 %: 37.69 → 38 and 62.81 → 63, sum 1010; the first
    // line's price becomes (380 + 1005 − 1010) / 10 = 37.5.
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Price")).toDouble(), 37.5);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("Price")).toDouble(), 63);
    EXPECT_EQ(textOf(amount), S("1005"));

    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Amount FROM O_Sale1")).toDouble(), 1005);
    EXPECT_EQ(f->infoLabel()->text(), S("客户欠款：1005.00"));
    EXPECT_DOUBLE_EQ(scalar(S("SELECT CPrice FROM O_Sale1Detail WHERE GoodsId = 1")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT CPrice FROM B_Goods WHERE GoodsId = 1")).toDouble(), 0) << "the goods keeps none";
    expectConsistent();
}

TEST_P(BillFormsTest, CostColumnsHiddenWithoutTheRightAndNegativePricesRefused)
{
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (2, 1, 100)"));
    c->exec(S("UPDATE B_Goods SET CPrice = 50 WHERE GoodsId = 2"));
    c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '营业员', 0)"));
    for (const char *right : {"001", "002", "003", "004", "005", "006", "007", "008", "009"})
        c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmSale1', :r)"),
                {{S("r"), S(right)}});
    c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'LowPrice', '008')"));
    login("02");
    auto f = open("frmSale1");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    ASSERT_EQ(f->billState(), 1);
    pick(f.get(), "ClientName");
    pick(f.get(), "StoreName");
    EntryGrid *g = f->grid();
    typeInCell(g, 0, "Code", S("0002"));
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("CPrice")).toDouble(), 50);
    EXPECT_EQ(cellText(g, 0, "CPrice"), S("******"));
    typeInCell(g, 0, "Quantity", S("2"));
    // A negative price stays in the cell with the grid's hint; the line
    // keeps its price.
    const double before = f->lines().value(0, S("Price")).toDouble();
    for (const char *field : {"Price", "TPrice"}) {
        typeInCell(g, 0, field, S("-5"));
        EXPECT_EQ(g->lastHint(), entrymsg::notNegative()) << field;
        press(f.get(), Qt::Key_Escape);
        EXPECT_DOUBLE_EQ(f->lines().value(0, S("Price")).toDouble(), before) << field;
    }
    f->setHeadValue(S("BillNo"), QVariant());
    typeInCell(g, 0, "Price", S("60"));
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Price FROM O_Sale1Detail")).toDouble(), 60);

    // The printout shows no more than the form: a template that prints the
    // cost, and a total over it, gets them withheld; the sale's own
    // figures print as they are.
    printing::ReportTemplate t;
    printing::ReportItem line;
    line.w = 150;
    line.text = S("[Quantity] [Price] [Amount] 成本[CPrice]");
    printing::ReportItem total;
    total.w = 150;
    total.text = S("成本合计[Sum(CPrice * Quantity)]");
    t.bands = {{printing::BandType::MasterData, 6, {}, {line}}, {printing::BandType::Summary, 6, {}, {total}}};
    const int rptId = printing::TemplateStore(*c).insert(S("frmSale1"), S("带成本"), t.toBytes());
    QList<printing::LaidOutReport> printed;
    printing::registerPrinting();
    printing::setPreviewSink([&](const printing::LaidOutReport &r, const QString &) { printed << r; });
    appContext().Preview = true;
    f->printBill();
    QAction *std = f->printMenu()->findChild<QAction *>(S("R%1").arg(rptId));
    ASSERT_NE(std, nullptr);
    std->trigger();
    printing::setPreviewSink({});
    framework::setPrintHandler({});
    ASSERT_EQ(printed.size(), 1) << messages.texts.join(S("|")).toStdString();
    const QString text = printed.first().pageText(0);
    EXPECT_TRUE(text.contains(S("2 60 120 成本******"))) << text.toStdString();
    EXPECT_TRUE(text.contains(S("成本合计******"))) << text.toStdString();
    EXPECT_FALSE(text.contains(S("50"))) << "the cost price printed: " << text.toStdString();
    expectConsistent();
}

TEST_P(BillFormsTest, ReturnsChooseCashRefundOrOffsetOnceAndHideThePaymentFields)
{
    const QString bought = storedPurchase(10);
    for (const char *module : {"frmBReturn", "frmSReturn"}) {
        SCOPED_TRACE(module);
        auto f = open(module);
        ASSERT_TRUE(f);
        press(f.get(), Qt::Key_F2);
        EXPECT_EQ(f->headValue(S("IsRCash")).toInt(), 1) << "a new return refunds cash";
        QWidget *choice = f->headPanel()->editor(S("IsRCash"));
        ASSERT_NE(choice, nullptr);
        EXPECT_TRUE(choice->isEnabled());
        EXPECT_TRUE(f->headPanel()->editor(S("BankName"))->isVisible());
        pick(f.get(), "BankName");
        EXPECT_FALSE(f->headValue(S("BankId")).isNull());
        // The offset: the payment fields go and are cleared.
        auto *offset = choice->findChild<QRadioButton *>(choice->objectName() + S("1"));
        ASSERT_NE(offset, nullptr);
        offset->setFocus();
        QTest::keyClick(offset, Qt::Key_Space);
        EXPECT_EQ(f->headValue(S("IsRCash")).toInt(), 0);
        EXPECT_FALSE(f->headPanel()->editor(S("BankName"))->isVisible());
        EXPECT_TRUE(f->headValue(S("BankId")).isNull());
        const bool purchase = QString::fromUtf8(module) == S("frmBReturn");
        if (purchase) {
            pick(f.get(), "SupplierName");
        } else {
            pick(f.get(), "ClientName");
        }
        pick(f.get(), "StoreName");
        typeInCell(f->grid(), 0, "Code", S("0001"));
        typeInCell(f->grid(), 0, "Quantity", S("2"));
        typeInCell(f->grid(), 0, "Price", S("10"));
        press(f.get(), Qt::Key_F4);
        ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
        const char *table = purchase ? "I_BReturn" : "O_SReturn";
        EXPECT_EQ(scalar(S("SELECT IsRCash FROM %1").arg(S(table))).toInt(), 0);
        // A stored return keeps its choice, also while edited.
        press(f.get(), Qt::Key_F3);
        ASSERT_EQ(f->billState(), 1);
        EXPECT_FALSE(choice->isEnabled());
        EXPECT_FALSE(f->headPanel()->editor(S("BankName"))->isVisible());
        press(f.get(), Qt::Key_Escape);
        answer = true;
    }
    // Offsets reduce the balances instead of moving money.
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 1")).toDouble(), 100 - 20);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT Receive FROM B_Client WHERE ClientId = 9")).toDouble(), -20);
    Q_UNUSED(bought);
    expectConsistent();
}

TEST_P(BillFormsTest, PurchaseOrderFromSupplierGoodsAndASalesOrderWithStamps)
{
    // 250 bought, 150 sold within the last 30 days: 100 in stock, 5 a day.
    const QString bought = storedPurchase(250, "Buy", "SupplierId", 1, true);
    storedPurchase(150, "Sale1", "ClientId", 9);
    const QString ordered = storedPurchase(7, "SOrder", "ClientId", 9, true);

    auto f = open("frmBOrder");
    ASSERT_TRUE(f);
    press(f.get(), Qt::Key_F2);
    // "查供货" needs the supplier first.
    messages.texts.clear();
    press(f.get(), Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(messages.texts, QStringList{S("请选择供应商！")});
    pick(f.get(), "SupplierName");
    pick(f.get(), "DptName");
    QStringList suggested;
    whenModal<bills::TfrmSupplierGoods>([&suggested](bills::TfrmSupplierGoods *d) {
        framework::RowSet &rows = d->rows();
        for (int r = 0; r < rows.rowCount(); ++r)
            suggested << S("%1:%2/%3/%4")
                             .arg(rows.value(r, S("Code")).toString().trimmed())
                             .arg(rows.value(r, S("StockQty")).toDouble())
                             .arg(rows.value(r, S("DaysNum")).toInt())
                             .arg(rows.value(r, S("BuyQty")).toDouble());
        // 40 days of stock: 5 × 40 − 100 = 100 to buy.
        d->daysEdit()->setFocus();
        d->daysEdit()->selectAll();
        QTest::keyClicks(d->daysEdit(), "40");
        QTest::keyClick(d->daysEdit(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(rows.value(0, S("BuyQty")).toDouble(), 100);
        QTest::keyClick(d->grid(), Qt::Key_Return); // the current row, goods 0001
    });
    press(f.get(), Qt::Key_G, Qt::AltModifier);
    // Fifteen days: the stock lasts 20, so −25 (shown as it is).
    EXPECT_EQ(suggested, (QStringList{S("0001:100/20/-25"), S("0002:1/0/-1")}));
    EXPECT_EQ(f->lines().value(0, S("GoodsId")).toInt(), 1);
    EXPECT_DOUBLE_EQ(f->lines().value(0, S("Quantity")).toDouble(), 100);

    // "销售订单": every line of a client's order, to order it in.
    activate(f.get());
    whenModal<bills::TfrmOrderList>([&ordered](bills::TfrmOrderList *d) {
        ASSERT_GT(d->rows().rowCount(), 0);
        EXPECT_EQ(d->rows().value(0, S("BillNo")).toString().trimmed(), ordered);
        QTest::keyClick(d->grid(), Qt::Key_Return);
    });
    press(f.get(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(f->lines().value(1, S("GoodsId")).toInt(), 1);
    EXPECT_DOUBLE_EQ(f->lines().value(1, S("Quantity")).toDouble(), 7);
    EXPECT_EQ(f->lines().value(2, S("GoodsId")).toInt(), 2);
    press(f.get(), Qt::Key_F4);
    ASSERT_EQ(f->billState(), 0) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(scalar(S("SELECT COUNT(*) FROM I_BOrderDetail")).toInt(), 3);
    EXPECT_DOUBLE_EQ(scalar(S("SELECT SUM(Quantity) FROM I_BOrderDetail")).toDouble(), 108);
    EXPECT_FALSE(f->markLabel()->isVisible()) << "nothing delivered yet";
    expectConsistent();
    f->close();

    // A purchase settled in full shows its stamp; one that is not, none.
    c->exec(S("UPDATE I_Buy SET TakeAmount = Amount WHERE BillNo = :n"), {{S("n"), bought}});
    auto b = open("frmBuy", bought);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->markLabel()->isVisible());
    EXPECT_EQ(b->markLabel()->text(), S("已付清"));
    c->exec(S("UPDATE I_Buy SET TakeAmount = 1 WHERE BillNo = :n"), {{S("n"), bought}});
    press(b.get(), Qt::Key_L, Qt::ControlModifier); // read again by number
    QTest::keyClicks(QApplication::focusWidget(), bought);
    press(b.get(), Qt::Key_Return);
    EXPECT_FALSE(b->markLabel()->isVisible());
}

TEST_P(BillFormsTest, OrdersKeepDeliveredLinesAndTillClosingSalesStayAsTheyAre)
{
    // An order line goods were delivered against cannot go; orders have no
    // reversal.
    const QString order = storedPurchase(5, "BOrder", "SupplierId", 1, true);
    c->exec(S("UPDATE I_BOrderDetail SET TakeQty = 2 WHERE BillNo = :n AND GoodsId = 1"), {{S("n"), order}});
    auto o = open("frmBOrder", order);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->findChild<QPushButton *>(S("btnMakeRed"))->isVisible());
    press(o.get(), Qt::Key_F3);
    ASSERT_EQ(o->billState(), 1);
    o->grid()->setFocus();
    o->grid()->setCurrentIndex(cellOf(o->grid(), 0, "Quantity"));
    messages.texts.clear();
    press(o.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(messages.texts, QStringList{S("已发生了收货业务,不能删除！ ")});
    EXPECT_EQ(o->lines().value(0, S("GoodsId")).toInt(), 1);
    // The undelivered line goes.
    o->grid()->setCurrentIndex(cellOf(o->grid(), 1, "Quantity"));
    press(o.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(o->lines().value(1, S("GoodsId")).isNull());
    press(o.get(), Qt::Key_Escape); // 撤消
    o->close();

    // A cash sale made by the till's closing is not edited in the window.
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 10)"));
    bills::Bill b(bills::billKind(S("Sale2")));
    b.isNew = true;
    b.head.setValue(S("BillDate"), QDate::currentDate());
    b.head.setValue(S("ClientId"), 9);
    b.head.setValue(S("StoreId"), 1);
    b.head.setValue(S("BankId"), scalar(S("SELECT MIN(BankId) FROM B_Bank")));
    bills::BillRow l;
    l.setValue(S("ItemNo"), 1);
    l.setValue(S("GoodsId"), 1);
    l.setValue(S("Quantity"), 2);
    l.setValue(S("Price"), 10);
    l.setValue(S("TPrice"), 10);
    l.setValue(S("Amount"), 20);
    b.lines << l;
    bills::BillEngine engine(*c);
    const bills::BillResult res = engine.SaveBill(b);
    ASSERT_TRUE(res.ok()) << res.message.toStdString();
    c->exec(S("UPDATE O_Sale2 SET Checker = 'POS日结' WHERE BillNo = :n"), {{S("n"), res.billNo}});
    auto s2 = open("frmSale2", res.billNo);
    ASSERT_TRUE(s2);
    messages.texts.clear();
    press(s2.get(), Qt::Key_F3);
    EXPECT_EQ(messages.texts, QStringList{S("POS日结单不能修改！")});
    EXPECT_EQ(s2->billState(), 0);
    c->exec(S("UPDATE I_BOrderDetail SET TakeQty = 0")); // the delivery was made up
    expectConsistent();
}

} // namespace
