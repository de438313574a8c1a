// The goods forms on real widgets: the list with its quick
// search, masked cost price, "电子秤" and delete (refused for goods that a
// bill line or stock refers to); the goods dialog creating and editing goods
// with the type picker, the generated bar code, the code check, the switch
// to an existing goods by bar code, stock per store, save failures; the
// type tree's in-use check; the look-up selector's "新增(&A)"; the bill goods
// selector's signals; grid entry (also fifty goods in a row by keyboard
// alone); the start-up options that open these forms.
#include "app/appcontext.h"
#include "app/ui/startup.h"
#include "entrygrid_testkit.h"
#include "formtest.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/lookup.h"
#include "framework/masterlist.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcondition.h"
#include "framework/ui/tfrmselect.h"
#include "masterdata/goods.h"
#include "masterdata/ui/register.h"
#include "masterdata/ui/tfrmgoods.h"
#include "masterdata/ui/tfrmgoodsdetail.h"
#include "masterdata/ui/tfrmgoodstype.h"
#include "masterdata/ui/tfrmselectgoods_new.h"
#include "printing/ui/tfrmexporttoetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;
using namespace zg::masterdata;

namespace {

QLineEdit *lineEdit(QWidget *w)
{
    auto *e = qobject_cast<QLineEdit *>(w);
    EXPECT_NE(e, nullptr);
    return e;
}

/// The operator leaves an edit with Tab.
void leave(QWidget *w)
{
    w->setFocus();
    const bool focused = w->hasFocus();
    QTest::keyClick(w, Qt::Key_Tab);
    if (!focused || w->hasFocus()) { // no active window to move the focus in
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &out);
    }
}

class GoodsFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(QStringLiteral("gforms"));
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '张三', 0)"));
        appContext().IsPos = false;
        registerMasterDataForms();

        c->exec(QStringLiteral("INSERT INTO B_GoodsType (Code, Name) VALUES ('001', '水果'), ('002', '饮料')"));
        c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓'), (2, '02', '门市')"));
        c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, 'S01', '鲜果批发')"));
        c->exec(QStringLiteral(
            "INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, TypeCode, CPrice, SPrice1, UnitRate) VALUES "
            "(1, '0010001', '苹果', '6901000000011', '001', 2.5, 4, 1), "
            "(2, '0010002', '香梨', '6901000000028', '001', 3.25, 5, 1), "
            "(3, '0020001', '橙汁', '6901000000035', '002', 6, 9, 12), "
            "(4, '0020002', '可乐', '6901000000042', '002', 1.5, 3, 24)"));
    }
    void TearDown() override
    {
        setLookupChooser({});
        FormTest::TearDown();
    }

    std::unique_ptr<TfrmGoods> openList()
    {
        std::unique_ptr<TfrmGoods> f(static_cast<TfrmGoods *>(Modules::create(QStringLiteral("frmGoods"), c.get(), nullptr)));
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    QStringList column(TfrmGoods &f, const char *name) { return gridColumn(f.grid(), name); }
    void selectCode(TfrmGoods &f, const char *code)
    {
        const int r = int(column(f, "Code").indexOf(QString::fromUtf8(code)));
        ASSERT_GE(r, 0) << code;
        f.grid()->setCurrentIndex(f.grid()->model()->index(r, f.grid()->fieldColumn(QStringLiteral("Code"))));
    }
    QVariant goods(const QString &code, const char *column)
    {
        return c->scalar(QStringLiteral("SELECT %1 FROM B_Goods WHERE Code = :c").arg(QLatin1String(column)),
                         {{QStringLiteral("c"), code}});
    }
    int count(const QString &sql) { return c->scalar(sql).toInt(); }

};
ZG_BOTH_BACKENDS(GoodsFormsTest);

TEST_P(GoodsFormsTest, ListSearchesMasksCostPriceAndShowsTheScaleButton)
{
    MessageRecorder messages;
    c->exec(QStringLiteral("UPDATE B_Goods SET Code = '0020009' WHERE GoodsId = 1")); // out of id order
    auto f = openList();
    ASSERT_TRUE(Modules::isBuilt(QStringLiteral("frmGoods")));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("货品资料"));
    EXPECT_EQ(f->KeyField(), QStringLiteral("GoodsId"));
    EXPECT_EQ(column(*f, "Code"), (QStringList{"0010002", "0020001", "0020002", "0020009"})); // by code
    EXPECT_EQ(column(*f, "TypeName"), (QStringList{"水果", "饮料", "饮料", "水果"}));
    EXPECT_EQ(column(*f, "CPrice"), (QStringList{"3.25", "6", "1.5", "2.5"})); // a system manager

    // Quick search by name, then by bar code: the other edits are cleared,
    // the list's condition stays.
    type(f->codeSearch(), QStringLiteral("0020"));
    type(f->nameSearch(), QStringLiteral("梨"));
    QTest::keyClick(f->nameSearch(), Qt::Key_Return);
    EXPECT_EQ(column(*f, "Name"), QStringList{"香梨"});
    EXPECT_TRUE(f->codeSearch()->text().isEmpty());
    EXPECT_EQ(f->Condition(), QStringLiteral("1=1"));
    type(f->barCodeSearch(), QStringLiteral("0000004"));
    QTest::keyClick(f->barCodeSearch(), Qt::Key_Return);
    EXPECT_EQ(column(*f, "Name"), (QStringList{"可乐"}));
    EXPECT_TRUE(f->nameSearch()->text().isEmpty());
    type(f->codeSearch(), QStringLiteral("0020"));
    QTest::keyClick(f->codeSearch(), Qt::Key_Return);
    EXPECT_EQ(column(*f, "Code"), (QStringList{"0020001", "0020002", "0020009"}));
    // A quote typed into the search is only text.
    type(f->nameSearch(), QStringLiteral("'"));
    QTest::keyClick(f->nameSearch(), Qt::Key_Return);
    EXPECT_TRUE(column(*f, "Name").isEmpty());
    EXPECT_TRUE(messages.texts.isEmpty());

    // The spare button is the scale export.
    QToolButton *scale = f->toolButton(QStringLiteral("tbAA"));
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(scale->isVisible());
    EXPECT_EQ(scale->text(), QStringLiteral("电子秤"));
    bool exportOpened = false;
    whenModal<printing::TfrmExportToEText>([&](printing::TfrmExportToEText *d) {
        exportOpened = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("导出电子秤文件格式"));
        EXPECT_EQ(d->rows().rowCount(), 0); // no goods of the list has a five-character code
        d->reject();
    });
    QTest::mouseClick(scale, Qt::LeftButton);
    EXPECT_TRUE(exportOpened);
    EXPECT_TRUE(messages.texts.isEmpty());
    f->close();

    // An operator without the "CPrice" right sees "******".
    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmGoods', '001')"));
    appContext().OperatorCode = QStringLiteral("02");
    appContext().OperatorName = QStringLiteral("张三");
    auto g = openList();
    EXPECT_EQ(column(*g, "CPrice"), (QStringList{"******", "******", "******", "******"}));
    selectCode(*g, "0020001");
    whenModal<TfrmGoodsDetail>([](TfrmGoodsDetail *d) {
        EXPECT_EQ(d->costPriceEdit()->text(), QStringLiteral("******"));
        EXPECT_EQ(d->EditMode(), 2);
        d->reject();
    });
    QTest::keyClick(g->grid(), Qt::Key_Return);
    g->close();

    // With the right granted the numbers come back.
    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'CPrice', '008')"));
    auto h = openList();
    EXPECT_EQ(column(*h, "CPrice").first(), QStringLiteral("3.25"));
}

TEST_P(GoodsFormsTest, DialogCreatesGoodsWithTypeAndGeneratedBarCode)
{
    MessageRecorder messages;
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (9, '0020012', '雪碧')"));
    c->exec(QStringLiteral("UPDATE B_Goods SET TypeCode = '002' WHERE GoodsId = 9"));
    RowSet chosenSupplier;
    setLookupChooser([](db::Connection &, const SelectRequest &r) -> std::optional<QString> {
        EXPECT_EQ(r.kind, SelectKind::Supplier);
        return QStringLiteral("S01");
    });
    auto f = openList();
    whenModal<TfrmGoodsDetail>([&](TfrmGoodsDetail *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("货品资料编辑"));
        EXPECT_EQ(d->EditMode(), 0);
        EXPECT_EQ(d->tabs()->count(), 4);
        EXPECT_EQ(d->tabs()->tabText(0), QStringLiteral("基本信息"));
        EXPECT_EQ(d->tabs()->tabText(3), QStringLiteral("库存信息"));
        EXPECT_FALSE(d->tabs()->isTabEnabled(2)); // 组装信息 while not combinable
        EXPECT_TRUE(d->promotionGroup()->isHidden()); // not a POS account set
        EXPECT_TRUE(d->barCodeGrid()->parentWidget()->isHidden());
        EXPECT_TRUE(d->editor(QStringLiteral("UnitRate"))->isEnabled());
        EXPECT_EQ(d->stockGrid()->model()->rowCount(), 2);

        // 1) Code 123 and no bar code: leaving the bar code generates it.
        type(d->editor(QStringLiteral("Code")), QStringLiteral("123"));
        leave(d->editor(QStringLiteral("BarCode")));
        EXPECT_EQ(lineEdit(d->editor(QStringLiteral("BarCode")))->text(), QStringLiteral("5168000001238"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("苹果汁"));
        EXPECT_FALSE(lineEdit(d->editor(QStringLiteral("FindCode")))->text().isEmpty());
        // The supplier from the unfiltered supplier look-up.
        QTest::mouseClick(d->supplierButton(), Qt::LeftButton);
        EXPECT_EQ(d->supplierEdit()->text(), QStringLiteral("鲜果批发"));
        // Opening stock in store 02 (a system manager may).
        d->tabs()->setCurrentIndex(3);
        typeInCell(d->stockGrid(), 1, "Quantity", QStringLiteral("8"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts.value(0), goodsmsg::saved());
        // The next new goods has started.
        EXPECT_EQ(d->EditMode(), 0);
        EXPECT_TRUE(lineEdit(d->editor(QStringLiteral("Code")))->text().isEmpty());
        EXPECT_TRUE(d->supplierEdit()->text().isEmpty());

        // 2) Type 002 by the key C, no code: the code is proposed under the type.
        whenModal<TfrmGoodsType>([](TfrmGoodsType *t) {
            EXPECT_EQ(t->rootNode()->text(0), QStringLiteral("商品分类"));
            t->tree()->setCurrentItem(t->nodeOf(QStringLiteral("002")));
            QTest::mouseClick(t->okButton(), Qt::LeftButton);
        });
        d->typeEdit()->setFocus();
        QTest::keyClick(d->typeEdit(), Qt::Key_C);
        EXPECT_EQ(d->typeEdit()->text(), QStringLiteral("饮料"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("雪梨汁"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts.value(1), goodsmsg::saved());

        // 3) No name: refused, nothing written.
        type(d->editor(QStringLiteral("Model")), QStringLiteral("500ml"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts.value(2), goodsmsg::nameRequired());
        // 4) A bar code starting with 24: refused.
        type(d->editor(QStringLiteral("Name")), QStringLiteral("称重苹果"));
        type(d->editor(QStringLiteral("BarCode")), QStringLiteral("24000001"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts.value(3), goodsmsg::barCode24());
        EXPECT_EQ(d->focusWidget(), d->editor(QStringLiteral("BarCode")));
        answer = true; // leave without saving
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbNew")), Qt::LeftButton);
    EXPECT_EQ(messages.texts.size(), 4) << messages.texts.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(goods(QStringLiteral("123"), "Name").toString(), QStringLiteral("苹果汁"));
    EXPECT_EQ(goods(QStringLiteral("123"), "BarCode").toString(), QStringLiteral("5168000001238"));
    EXPECT_EQ(goods(QStringLiteral("123"), "GoodsId").toInt(), 10); // highest + 1
    EXPECT_EQ(goods(QStringLiteral("123"), "SupplierId").toInt(), 1);
    EXPECT_EQ(goods(QStringLiteral("123"), "IsStock").toInt(), 1);
    EXPECT_EQ(goods(QStringLiteral("123"), "IsUsed").toInt(), 1);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = 10 AND StoreId = 2")).toDouble(), 8.0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM D_Stock WHERE GoodsId = 10")), 1); // store 01 left empty
    EXPECT_EQ(goods(QStringLiteral("0020013"), "Name").toString(), QStringLiteral("雪梨汁"));
    EXPECT_EQ(goods(QStringLiteral("0020013"), "TypeCode").toString(), QStringLiteral("002"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods")), 7);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM M_SystemLog WHERE ExPlain = '新增货品资料'")), 2);
    EXPECT_TRUE(column(*f, "Code").contains(QStringLiteral("0020013")));
}

TEST_P(GoodsFormsTest, DialogEditsChecksCodesAndSwitchesByBarCode)
{
    MessageRecorder messages;
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (3, 1, 5)"));
    auto f = openList();

    // Edit 橙汁: it has stock, so the package quantity and the non-stock box
    // are locked; the stock grid shows its quantity.
    selectCode(*f, "0020001");
    whenModal<TfrmGoodsDetail>([&](TfrmGoodsDetail *d) {
        EXPECT_EQ(d->EditMode(), 1);
        EXPECT_TRUE(d->goodsUsed());
        EXPECT_FALSE(d->editor(QStringLiteral("UnitRate"))->isEnabled());
        EXPECT_FALSE(d->nonStockBox()->isEnabled());
        EXPECT_EQ(d->typeEdit()->text(), QStringLiteral("饮料"));
        EXPECT_EQ(d->costPriceEdit()->text(), QStringLiteral("6"));
        EXPECT_EQ(cellText(d->stockGrid(), 0, "Quantity"), QStringLiteral("5"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("鲜橙汁"));
        d->suspendBox()->setChecked(true);
        d->tabs()->setCurrentIndex(3);
        typeInCell(d->stockGrid(), 0, "Quantity", QStringLiteral("7"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbEdit")), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{goodsmsg::saved()});
    EXPECT_EQ(goods(QStringLiteral("0020001"), "Name").toString(), QStringLiteral("鲜橙汁"));
    EXPECT_EQ(goods(QStringLiteral("0020001"), "IsUsed").toInt(), 0);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = 3 AND StoreId = 1")).toDouble(), 7.0);
    EXPECT_TRUE(column(*f, "Name").contains(QStringLiteral("鲜橙汁")));

    // New goods: an existing code is reported on leaving the code edit; a
    // save with it anyway fails and writes nothing.
    messages.texts.clear();
    messages.captions.clear();
    whenModal<TfrmGoodsDetail>([&](TfrmGoodsDetail *d) {
        EXPECT_FALSE(d->goodsUsed());
        EXPECT_TRUE(d->nonStockBox()->isEnabled());
        type(d->editor(QStringLiteral("Code")), QStringLiteral("0010002"));
        leave(d->editor(QStringLiteral("Code")));
        EXPECT_EQ(messages.texts, QStringList{goodsmsg::codeExists()});
        EXPECT_EQ(messages.captions, QStringList{QString()});
        QTest::qWait(10);
        EXPECT_EQ(lineEdit(d->editor(QStringLiteral("Code")))->selectedText(), QStringLiteral("0010002"));
        // Another code; the same extra bar code twice makes the save fail
        // after the goods row was written: everything is rolled back.
        type(d->editor(QStringLiteral("Code")), QStringLiteral("0010003"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("新梨"));
        d->appendBarCode(); // hidden grid (not a POS account set), its rows are saved all the same
        d->barCodeGrid()->gridModel()->setValue(0, QStringLiteral("BarCode"), QStringLiteral("6909999999999"));
        d->appendBarCode();
        d->barCodeGrid()->gridModel()->setValue(1, QStringLiteral("BarCode"), QStringLiteral("6909999999999"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts.value(1), goodsmsg::saveFailed());
        EXPECT_EQ(d->EditMode(), 0);
        EXPECT_TRUE(d->saveButton()->isEnabled());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods WHERE Code = '0010003'")), 0);

        // Corrected, the same goods saves.
        d->barCodeGrid()->setCurrentIndex(cellOf(d->barCodeGrid(), 1, "BarCode"));
        d->deleteBarCode();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts.value(2), goodsmsg::saved());

        // A bar code of an existing goods with no name typed: that goods opens.
        type(d->editor(QStringLiteral("BarCode")), QStringLiteral("6901000000042"));
        leave(d->editor(QStringLiteral("BarCode")));
        EXPECT_EQ(d->EditMode(), 1);
        EXPECT_EQ(d->KeyValue().toInt(), 4);
        EXPECT_EQ(lineEdit(d->editor(QStringLiteral("Name")))->text(), QStringLiteral("可乐"));
        d->reject();
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbNew")), Qt::LeftButton);
    EXPECT_EQ(messages.texts.size(), 3) << messages.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(goods(QStringLiteral("0010003"), "Name").toString(), QStringLiteral("新梨"));
    EXPECT_EQ(goods(QStringLiteral("0010003"), "GoodsId").toInt(), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_BarCode WHERE BarCode = '6909999999999'")), 1);
    EXPECT_EQ(goods(QStringLiteral("0010002"), "Name").toString(), QStringLiteral("香梨"));
}

TEST_P(GoodsFormsTest, DeleteRefusesGoodsInUse)
{
    MessageRecorder messages;
    // 苹果: empty stock rows only. 香梨: a purchase line. 橙汁: stock of 5 in
    // store 02 and an empty row in store 01.
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 0), (1, 2, 0), (3, 1, 0), (3, 2, 5)"));
    c->exec(QStringLiteral("INSERT INTO I_Buy (BillNo, BillDate) VALUES ('JH-20260101-001', '2026-01-01')"));
    c->exec(QStringLiteral("INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity) VALUES ('JH-20260101-001', 1, 2, 3)"));
    auto f = openList();

    // Answered No: the empty stock rows are gone all the same.
    answer = false;
    selectCode(*f, "0010001");
    QTest::mouseClick(f->toolButton(QStringLiteral("tbDel")), Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{masterlistmsg::confirmDelete()});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods WHERE GoodsId = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM D_Stock WHERE GoodsId = 1")), 0);

    answer = true;
    QTest::mouseClick(f->toolButton(QStringLiteral("tbDel")), Qt::LeftButton);
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods WHERE GoodsId = 1")), 0);
    EXPECT_FALSE(column(*f, "Code").contains(QStringLiteral("0010001")));

    for (const char *code : {"0010002", "0020001"}) {
        messages.texts.clear();
        selectCode(*f, code);
        QTest::mouseClick(f->toolButton(QStringLiteral("tbDel")), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{masterlistmsg::recordInUse()}) << code;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods WHERE Code = '%1'").arg(QLatin1String(code))), 1);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM D_Stock WHERE GoodsId = 3")), 1); // the empty row went
    EXPECT_EQ(column(*f, "Code").size(), 3);
}

TEST_P(GoodsFormsTest, TypeTreeRefusesUsedTypes)
{
    MessageRecorder messages;
    c->exec(QStringLiteral("INSERT INTO B_GoodsType (Code, Name) VALUES ('003', '蔬菜')"));
    std::unique_ptr<TfrmCommonBase> form(Modules::create(QStringLiteral("frmGoodsType"), c.get(), nullptr));
    auto *tree = qobject_cast<TfrmGoodsType *>(form.get());
    ASSERT_NE(tree, nullptr);
    tree->show();
    EXPECT_EQ(tree->rootNode()->text(0), QStringLiteral("商品分类"));
    EXPECT_EQ(tree->LevelFormat(), QStringLiteral("33333"));
    tree->tree()->setCurrentItem(tree->nodeOf(QStringLiteral("002")));
    QTest::mouseClick(tree->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{masterlistmsg::typeInUse()});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_GoodsType WHERE Code = '002'")), 1);
    tree->tree()->setCurrentItem(tree->nodeOf(QStringLiteral("003")));
    QTest::mouseClick(tree->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_GoodsType WHERE Code = '003'")), 0);
}

TEST_P(GoodsFormsTest, LookupSelectorAddsGoods)
{
    TfrmSelect dlg;
    dlg.setRequest(selectRequestFor(SelectKind::Goods, QStringLiteral("汁")));
    dlg.SetConnection(c.get());
    dlg.show();
    EXPECT_TRUE(dlg.addButton()->isEnabled());
    const int before = dlg.rowCount();
    MessageRecorder messages;
    whenModal<TfrmGoodsDetail>([](TfrmGoodsDetail *d) {
        EXPECT_EQ(d->EditMode(), 0);
        type(d->editor(QStringLiteral("Name")), QStringLiteral("葡萄汁"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        d->reject();
    });
    QTest::mouseClick(dlg.addButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{goodsmsg::saved()});
    EXPECT_EQ(goods(QStringLiteral("000001"), "Name").toString(), QStringLiteral("葡萄汁"));
    EXPECT_EQ(dlg.rowCount(), before + 1);
}

TEST_P(GoodsFormsTest, PosAccountSetsShowThePosParts)
{
    appContext().IsPos = true;
    c->exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (4, '6901000009999')"));
    MessageRecorder messages;
    auto f = openList();
    selectCode(*f, "0020002");
    whenModal<TfrmGoodsDetail>([&](TfrmGoodsDetail *d) {
        EXPECT_FALSE(d->promotionGroup()->isHidden());
        EXPECT_FALSE(d->barCodeGrid()->parentWidget()->isHidden());
        ASSERT_EQ(d->barCodeGrid()->model()->rowCount(), 1);
        EXPECT_EQ(cellText(d->barCodeGrid(), 0, "BarCode"), QStringLiteral("6901000009999"));
        d->tabs()->setCurrentIndex(1);
        // A "24" extra bar code is refused in the grid.
        d->appendBarCode();
        typeInCell(d->barCodeGrid(), 1, "BarCode", QStringLiteral("24000001"));
        EXPECT_EQ(messages.texts, QStringList{goodsmsg::barCode24Grid()});
        EXPECT_TRUE(cellText(d->barCodeGrid(), 1, "BarCode").isEmpty());
        typeInCell(d->barCodeGrid(), 1, "BarCode", QStringLiteral("6901000008888"));
        // Components: 可乐 made of two 橙汁.
        d->editor(QStringLiteral("IsCombine"))->setFocus();
        qobject_cast<QCheckBox *>(d->editor(QStringLiteral("IsCombine")))->click();
        EXPECT_TRUE(d->tabs()->isTabEnabled(2));
        d->tabs()->setCurrentIndex(2);
        d->appendComponent();
        // The code typed and Enter: the look-up fills the line.
        typeInCell(d->componentGrid(), 0, "Code", QStringLiteral("0020001"));
        EXPECT_EQ(cellText(d->componentGrid(), 0, "Name"), QStringLiteral("橙汁"));
        // A quantity that is not a number stays in its cell with the hint.
        typeInCell(d->componentGrid(), 0, "Quantity", QStringLiteral("abc"));
        EXPECT_NE(cellEditor(d->componentGrid(), 0, "Quantity"), nullptr);
        EXPECT_EQ(d->componentGrid()->lastHint(), framework::entrymsg::notANumber());
        EXPECT_TRUE(d->componentGrid()->rowSet()->value(0, QStringLiteral("Quantity")).isNull());
        QTest::keyClick(cellEditor(d->componentGrid(), 0, "Quantity"), Qt::Key_Escape);
        typeInCell(d->componentGrid(), 0, "Quantity", QStringLiteral("2"));
        // The promotion period, date and time apart.
        type(d->promotionEdit(false, false), QStringLiteral("2026-05-01"));
        type(d->promotionEdit(false, true), QStringLiteral("08:30:00"));
        type(d->promotionEdit(true, false), QStringLiteral("2026-05-07"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        d->reject();
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbEdit")), Qt::LeftButton);
    EXPECT_EQ(messages.texts.last(), goodsmsg::saved());
    EXPECT_EQ(loadExtraBarCodes(*c, 4), (QStringList{"6901000008888", "6901000009999"}));
    EXPECT_EQ(goods(QStringLiteral("0020002"), "IsCombine").toInt(), 1);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Quantity FROM B_GoodsCombine WHERE GoodsId = 4 AND CGoodsId = 3")).toDouble(), 2.0);
    EXPECT_EQ(goods(QStringLiteral("0020002"), "SPBeginDate").toDateTime(), QDateTime(QDate(2026, 5, 1), QTime(8, 30)));
    EXPECT_EQ(goods(QStringLiteral("0020002"), "SPEndDate").toDateTime(), QDateTime(QDate(2026, 5, 7), QTime(0, 0)));

    // Opened again, the period shows in its four edits.
    whenModal<TfrmGoodsDetail>([](TfrmGoodsDetail *d) {
        EXPECT_EQ(d->promotionEdit(false, false)->text(), QStringLiteral("2026-05-01"));
        EXPECT_EQ(d->promotionEdit(false, true)->text(), QStringLiteral("08:30:00"));
        EXPECT_EQ(d->promotionEdit(true, true)->text(), QStringLiteral("00:00:00"));
        d->reject();
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbEdit")), Qt::LeftButton);
}

TEST_P(GoodsFormsTest, BillSelectorReportsChosenGoods)
{
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (3, 1, 5), (3, 2, 2), (4, 2, 1)"));
    c->exec(QStringLiteral("UPDATE B_Goods SET IsUsed = 0 WHERE GoodsId = 2"));
    QList<QPair<int, bool>> chosen;
    TfrmSelectGoods_New dlg;
    QObject::connect(&dlg, &TfrmSelectGoods_New::goodsChosen,
                     [&](int id, bool more) { chosen.append({id, more}); });
    dlg.setStoreId(QStringLiteral("0"));
    dlg.setShowStock(true);
    dlg.SetConnection(c.get());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("选择货品"));
    EXPECT_EQ(dlg.filterChoice()->currentText(), QStringLiteral("按名称过滤"));
    ASSERT_EQ(dlg.rows().rowCount(), 3); // 香梨 is suspended
    EXPECT_EQ(dlg.rows().value(1, QStringLiteral("StockQty")).toDouble(), 7.0); // all stores
    EXPECT_FALSE(dlg.grid()->isColumnHidden(dlg.grid()->fieldColumn(QStringLiteral("StockQty"))));

    // Filter by code prefix, select both drinks, "添加".
    dlg.filterChoice()->setCurrentIndex(0);
    dlg.valueEdit()->setText(QStringLiteral("002"));
    QTest::keyClick(dlg.valueEdit(), Qt::Key_Return);
    ASSERT_EQ(dlg.rows().rowCount(), 2);
    dlg.grid()->selectAll();
    QTest::mouseClick(dlg.addButton(), Qt::LeftButton);
    EXPECT_EQ(chosen, (QList<QPair<int, bool>>{{3, true}, {4, true}}));
    EXPECT_TRUE(dlg.isVisible());

    // Enter in the grid: the current row, last, and the dialog closes.
    chosen.clear();
    dlg.grid()->setCurrentIndex(dlg.grid()->model()->index(1, dlg.grid()->fieldColumn(QStringLiteral("Code"))));
    QTest::keyClick(dlg.grid(), Qt::Key_Return);
    EXPECT_EQ(chosen, (QList<QPair<int, bool>>{{4, false}}));
    EXPECT_FALSE(dlg.isVisible());

    // One store, stock column hidden, a search text.
    TfrmSelectGoods_New one;
    one.setStoreId(QStringLiteral("2"));
    one.setShowStock(false);
    one.setSearchText(QStringLiteral("汁"));
    one.SetConnection(c.get());
    one.show();
    ASSERT_EQ(one.rows().rowCount(), 1);
    EXPECT_EQ(one.rows().value(0, QStringLiteral("StockQty")).toDouble(), 2.0);
    EXPECT_TRUE(one.grid()->isColumnHidden(one.grid()->fieldColumn(QStringLiteral("StockQty"))));

    // "高级过滤": the condition dialog of frmSelectGoods.
    whenModal<TfrmCondition>([](TfrmCondition *d) {
        d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(QStringLiteral("货品代码")));
        type(d->valueEdit(), QStringLiteral("0010"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(one.advancedButton(), Qt::LeftButton);
    ASSERT_EQ(one.rows().rowCount(), 1);
    EXPECT_EQ(one.rows().value(0, QStringLiteral("Name")).toString(), QStringLiteral("苹果"));
    EXPECT_TRUE(one.ModuleCode().isEmpty());

    // "新增货品(&N)": the goods dialog in new mode, then the list again.
    MessageRecorder messages;
    whenModal<TfrmGoodsDetail>([](TfrmGoodsDetail *d) {
        EXPECT_EQ(d->EditMode(), 0);
        type(d->editor(QStringLiteral("Code")), QStringLiteral("0010005"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("青苹果"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        d->reject();
    });
    QTest::mouseClick(one.newGoodsButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{goodsmsg::saved()});
    EXPECT_EQ(one.rows().rowCount(), 2);

    QTest::mouseClick(one.exitButton(), Qt::LeftButton);
    EXPECT_TRUE(chosen.size() == 1);
}

} // namespace

namespace {

TEST_P(GoodsFormsTest, GridEntryWritesRowsAndProposesTheNextOne)
{
    MessageRecorder messages;
    auto f = openList();
    ASSERT_TRUE(f->gridEntryBox()->isEnabled()); // a system manager may add
    DbGrid *g = f->grid();
    auto cellIndex = [&](int row, const char *field) { return g->model()->index(row, g->fieldColumn(QLatin1String(field))); };
    auto edit = [&](int row, const char *field, const QString &v) {
        ASSERT_TRUE(g->model()->setData(cellIndex(row, field), v)) << field;
    };

    QTest::mouseClick(f->gridEntryBox(), Qt::LeftButton);
    ASSERT_TRUE(f->gridEntry());
    EXPECT_FALSE(g->isReadOnly());
    EXPECT_EQ(g->currentIndex().row(), 3); // the last row
    g->setFocus();

    // Insert: a new row; name, code, unit, price and the type from the tree.
    QTest::keyClick(g, Qt::Key_Insert);
    ASSERT_EQ(g->model()->rowCount(), 5);
    EXPECT_EQ(g->currentIndex().row(), 4);
    edit(4, "Code", QStringLiteral("00017"));
    edit(4, "Name", QStringLiteral("矿泉水"));
    edit(4, "Unit1", QStringLiteral("瓶"));
    edit(4, "SPrice1", QStringLiteral("2"));
    g->setCurrentIndex(cellIndex(4, "TypeName"));
    whenModal<TfrmGoodsType>([](TfrmGoodsType *t) {
        t->tree()->setCurrentItem(t->nodeOf(QStringLiteral("002")));
        QTest::mouseClick(t->okButton(), Qt::LeftButton);
    });
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(cellIndex(4, "TypeName").data().toString(), QStringLiteral("饮料"));

    // Down on the last row writes it and starts the next with the same
    // values and the code + 1.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(goods(QStringLiteral("00017"), "Name").toString(), QStringLiteral("矿泉水"));
    EXPECT_EQ(goods(QStringLiteral("00017"), "TypeCode").toString(), QStringLiteral("002"));
    EXPECT_EQ(goods(QStringLiteral("00017"), "GoodsId").toInt(), 5);
    EXPECT_EQ(goods(QStringLiteral("00017"), "IsStock").toInt(), 1);
    ASSERT_EQ(g->model()->rowCount(), 6);
    EXPECT_EQ(cellIndex(5, "Code").data().toString(), QStringLiteral("00018"));
    EXPECT_EQ(cellIndex(5, "Name").data().toString(), QStringLiteral("矿泉水"));
    EXPECT_EQ(cellIndex(5, "Unit1").data().toString(), QStringLiteral("瓶"));
    EXPECT_EQ(cellIndex(5, "TypeName").data().toString(), QStringLiteral("饮料"));

    // A bar code starting with 24 stops the write; corrected, leaving the
    // row writes it.
    edit(5, "Name", QStringLiteral("苏打水"));
    edit(5, "BarCode", QStringLiteral("24000001"));
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(messages.texts, QStringList{goodsmsg::barCode24()});
    QTest::qWait(10);
    EXPECT_EQ(g->currentIndex().row(), 5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods WHERE Code = '00018'")), 0);
    edit(5, "BarCode", QStringLiteral("6900000000018"));
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(goods(QStringLiteral("00018"), "Name").toString(), QStringLiteral("苏打水"));
    EXPECT_EQ(goods(QStringLiteral("00018"), "SPrice1").toDouble(), 2.0);

    // "保存界面" is refused in grid entry.
    messages.texts.clear();
    f->action(QStringLiteral("acSaveColumnSet"))->trigger();
    EXPECT_EQ(messages.texts, QStringList{goodsmsg::gridLayoutRefused()});

    // A duplicate code is refused by the database: the row's changes go.
    messages.texts.clear();
    g->setCurrentIndex(cellIndex(0, "Code"));
    edit(0, "Code", QStringLiteral("00017"));
    g->setCurrentIndex(cellIndex(1, "Code"));
    EXPECT_EQ(messages.texts, QStringList{goodsmsg::gridCodeExists()});
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods WHERE Code = '00017'")), 1);

    // Off: read-only again; a row being edited is written on closing.
    QTest::mouseClick(f->gridEntryBox(), Qt::LeftButton);
    EXPECT_FALSE(f->gridEntry());
    EXPECT_TRUE(g->isReadOnly());
    QTest::mouseClick(f->gridEntryBox(), Qt::LeftButton);
    QTest::keyClick(g, Qt::Key_Insert);
    const int last = g->model()->rowCount() - 1;
    EXPECT_EQ(cellIndex(last, "Code").data().toString(), QStringLiteral("00019"));
    edit(last, "Name", QStringLiteral("冰红茶"));
    f->close();
    EXPECT_EQ(goods(QStringLiteral("00019"), "Name").toString(), QStringLiteral("冰红茶"));

    // An operator without the add and edit rights cannot use grid entry.
    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmGoods', '001')"));
    appContext().OperatorCode = QStringLiteral("02");
    auto h = openList();
    EXPECT_FALSE(h->gridEntryBox()->isEnabled());
}

} // namespace

namespace {

/// Keys as the operator types them into whatever has the focus: digits and
/// Latin letters with their key codes, other characters (Chinese) with the
/// text only, as an input method delivers them.
void typeKeys(const QString &text)
{
    for (const QChar ch : text) {
        Qt::Key key = Qt::Key_unknown;
        if (ch.unicode() < 0x80 && ch.isLetterOrNumber())
            key = Qt::Key(ch.toUpper().unicode());
        else if (ch == QLatin1Char('.'))
            key = Qt::Key_Period;
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, QString(ch), Qt::NoModifier);
    }
}

TEST_P(GoodsFormsTest, GridEntryOfFiftyGoodsByKeyboardAlone)
{
    MessageRecorder messages;
    auto f = openList();
    DbGrid *g = f->grid();
    const int before = count(QStringLiteral("SELECT count(*) FROM B_Goods"));
    auto cell = [&](int row, const char *field) {
        return g->model()->index(row, g->fieldColumn(QLatin1String(field))).data().toString();
    };
    // Tab / Shift+Tab along the current row to a column.
    auto tabTo = [&](const char *field) {
        const int target = g->fieldColumn(QLatin1String(field));
        ASSERT_GE(target, 0) << field;
        ASSERT_FALSE(g->isColumnHidden(target)) << field;
        const int row = g->currentIndex().row();
        for (int i = 0; i < g->model()->columnCount() && g->currentIndex().column() != target; ++i) {
            const bool forward = g->horizontalHeader()->visualIndex(target) >
                                 g->horizontalHeader()->visualIndex(g->currentIndex().column());
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
        }
        ASSERT_EQ(g->currentIndex().column(), target) << field;
        ASSERT_EQ(g->currentIndex().row(), row) << field;
    };
    // Typing over a cell opens its editor; Enter writes the text into the
    // row and leaves the editor.
    auto typeCell = [&](const char *field, const QString &text) {
        tabTo(field);
        ASSERT_EQ(QApplication::focusWidget(), g);
        typeKeys(text);
        ASSERT_NE(QApplication::focusWidget(), g) << "no editor opened in " << field;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits and closes the editor queued
        ASSERT_EQ(QApplication::focusWidget(), g) << field;
        ASSERT_EQ(cell(g->currentIndex().row(), field), text) << field;
    };
    auto nameOf = [](int i) { return QStringLiteral("散装花生%1号").arg(i); };

    // The box ticked from the keyboard: focus on it and Space.
    f->gridEntryBox()->setFocus();
    ASSERT_TRUE(f->gridEntryBox()->hasFocus());
    QTest::keyClick(f->gridEntryBox(), Qt::Key_Space);
    ASSERT_TRUE(f->gridEntry());
    ASSERT_EQ(QApplication::focusWidget(), g);

    // The first goods is typed in full.
    QTest::keyClick(g, Qt::Key_Insert);
    ASSERT_EQ(g->model()->rowCount(), before + 1);
    typeCell("Code", QStringLiteral("0030001"));
    typeCell("Name", nameOf(1));
    typeCell("Unit1", QStringLiteral("斤"));
    typeCell("Model", QStringLiteral("500g"));
    typeCell("SPrice1", QStringLiteral("7.5"));
    // The other 49: only the name over the proposed row; Down on the last
    // row and Insert both write the row and propose the next one.
    for (int i = 2; i <= 50; ++i) {
        SCOPED_TRACE(i);
        QTest::keyClick(g, i % 2 ? Qt::Key_Insert : Qt::Key_Down);
        ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('|')).toStdString();
        const int row = g->currentIndex().row();
        ASSERT_EQ(row, g->model()->rowCount() - 1);
        ASSERT_EQ(cell(row, "Code"), QStringLiteral("00300%1").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_EQ(cell(row, "Unit1"), QStringLiteral("斤"));
        typeCell("Name", nameOf(i));
    }
    // Up leaves the last row and so writes it; no row is proposed after it.
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods")), before + 50);
    QSqlQuery q = c->exec(QStringLiteral("SELECT Code, Name, Unit1, Model, SPrice1, IsStock, IsUsed FROM B_Goods "
                                          "WHERE Code LIKE :p ORDER BY Code"),
                           {{QStringLiteral("p"), QStringLiteral("00300%")}});
    int n = 0;
    while (q.next()) {
        ++n;
        SCOPED_TRACE(n);
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("00300%1").arg(n, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(q.value(1).toString(), nameOf(n));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("斤"));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("500g"));
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 7.5);
        EXPECT_EQ(q.value(5).toInt(), 1);
        EXPECT_EQ(q.value(6).toInt(), 1);
    }
    EXPECT_EQ(n, 50);
    // Every new row got a GoodsId of its own.
    EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT GoodsId) FROM B_Goods")), before + 50);
}

} // namespace

namespace {

// The start-up options that open the goods forms from the command line:
// "--open SelectGoods" runs the bill goods selector on its own, "--key"
// types into the form once it is shown (F2 on the list: the goods dialog).
TEST_P(GoodsFormsTest, StartOptionsOpenTheSelectorAndTypeKeysIntoTheList)
{
    app::StartupOptions o;
    QString error;
    ASSERT_TRUE(app::StartupOptions::parse({QStringLiteral("--open"), QStringLiteral("frmGoods"), QStringLiteral("--key"),
                                            QStringLiteral("Down,F2")},
                                           &o, &error))
        << error.toStdString();
    EXPECT_EQ(o.openModule, QStringLiteral("frmGoods"));
    EXPECT_EQ(o.keys, QStringLiteral("Down,F2"));
    EXPECT_FALSE(app::StartupOptions::parse({QStringLiteral("--key"), QStringLiteral("NoSuchKey")}, &o, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("NoSuchKey"))) << error.toStdString();

    int selectorRows = -1;
    whenModal<TfrmSelectGoods_New>([&](TfrmSelectGoods_New *d) {
        selectorRows = d->rows().rowCount();
        EXPECT_FALSE(d->grid()->isColumnHidden(d->grid()->fieldColumn(QStringLiteral("StockQty"))));
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    app::openStartTarget(QString::fromLatin1(app::kSelectGoodsTarget), *c, nullptr);
    EXPECT_EQ(selectorRows, 4);

    // The list opens; the key arrives once it is shown and opens the goods
    // dialog, which is then closed, and the list after it.
    QStringList seen;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget *top = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<TfrmGoodsDetail *>(top)) {
            seen << QStringLiteral("detail");
            d->reject();
        } else if (auto *l = qobject_cast<TfrmGoods *>(top); l && seen.contains(QStringLiteral("detail"))) {
            seen << QStringLiteral("list");
            l->reject();
        }
    });
    closer.start();
    app::typeStartKeys(QStringLiteral("F2"), true);
    app::openStartTarget(QStringLiteral("frmGoods"), *c, nullptr);
    closer.stop();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("detail"), QStringLiteral("list")}));
}

} // namespace
