// The client and supplier forms on real widgets: the lists open from the
// module registry, the edit dialogs write new and changed records with the
// reserved walk-in client refused, the running balance follows the opening
// balance, only a system manager may change opening balances, the key C
// opens the type and area trees, the trees refuse used nodes, the "短信"
// button lists only records with a mobile number, and the selection dialog's
// "新增(&A)" opens the client dialog.
#include "formtest.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/lookup.h"
#include "framework/masterlist.h"
#include "framework/pinyin.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcondition.h"
#include "framework/ui/tfrmselect.h"
#include "framework/ui/tfrmtypeedit.h"
#include "masterdata/partners.h"
#include "masterdata/ui/register.h"
#include "masterdata/ui/tfrmarea.h"
#include "masterdata/ui/tfrmclientdetail.h"
#include "masterdata/ui/tfrmclienttype.h"
#include "masterdata/ui/tfrmpartnerlist.h"
#include "masterdata/ui/tfrmsupplierdetail.h"
#include "messaging/ui/tfrmmobilemessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;
using namespace zg::masterdata;

namespace {

/// Picks the node of a code in a tree picker with Enter.
void pickNode(TfrmTreeEditBase *tree, const QString &code)
{
    // Fails the calling test, printing the code, when the tree has no node for it.
    QTreeWidgetItem *node = tree->nodeOf(code);
    ASSERT_NE(node, nullptr) << code.toStdString();
    tree->tree()->setCurrentItem(node);
    // Return on the current node picks it and closes the picker.
    QTest::keyClick(tree->tree(), Qt::Key_Return);
}

class PartnerFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        // The early return stops setup when the backend is skipped or has already failed.
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        registerPartnerForms();
        openAccountSet(QStringLiteral("pforms"));
        // Operator 02 is not a system manager but holds rights 001 to 004 on both lists, so a
        // later test differs between the two operators only in manager status.
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '张会计', 0)"));
        for (const char *module : {"frmClient", "frmSupplier"})
            for (const char *right : {"001", "002", "003", "004"})
                c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', :m, :r)"),
                        {{QStringLiteral("m"), QString::fromUtf8(module)}, {QStringLiteral("r"), QString::fromUtf8(right)}});
        // Client types and areas for the picker and tree tests below.
        c->exec(QStringLiteral("INSERT INTO B_ClientType (Code, Name) VALUES ('001', '批发'), ('002', '零售')"));
        c->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('001', '华东'), ('001001', '上海'), "
                               "('002', '华北')"));
    }

    std::unique_ptr<TfrmPartnerList> openList(const char *module)
    {
        std::unique_ptr<TfrmPartnerList> f(
            qobject_cast<TfrmPartnerList *>(Modules::create(QString::fromUtf8(module), c.get(), nullptr)));
        EXPECT_NE(f, nullptr) << module;
        // qobject_cast gives null for a module that is not a partner list; returning early avoids
        // showing it.
        if (!f)
            return f;
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }

    /// An edit dialog shown (not modally) over its list view: a new record
    /// without a key, an existing one by its key.
    std::unique_ptr<TfrmPartnerDetail> openDetail(PartnerKind kind, const QVariant &key = {}, int mode = -1)
    {
        QString message;
        // The list's view supplies the SQL template and key field that the dialog needs, as the
        // list form would pass them.
        const auto view = loadMasterView(*c, partnerColumns(kind).viewId, &message);
        EXPECT_TRUE(view.has_value()) << message.toStdString();
        std::unique_ptr<TfrmPartnerDetail> d;
        if (kind == PartnerKind::Client)
            d = std::make_unique<TfrmClientDetail>();
        else
            d = std::make_unique<TfrmSupplierDetail>();
        d->setListSql(view->sqlTemplate);
        d->setKeyField(view->keyField);
        d->setKeyValue(key);
        // Without a mode, a key means editing (1) and none means new (0): openDetail(Client, 7)
        // opens mode 1, while passing 2 opens the read-only form used later.
        d->setEditMode(mode >= 0 ? mode : key.isValid() ? 1 : 0);
        d->SetConnection(c.get());
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        return d;
    }

    QStringList column(TfrmPartnerList &f, const char *name) { return gridColumn(f.grid(), name); }
    void selectCode(TfrmPartnerList &f, const char *code)
    {
        // indexOf returns -1 for a code that is not listed, which fails the assertion below.
        const int r = int(column(f, "Code").indexOf(QString::fromUtf8(code)));
        ASSERT_GE(r, 0) << code;
        // Selects the Code column of that row, so F3 or F5 acts on that record.
        f.grid()->setCurrentIndex(f.grid()->model()->index(r, f.grid()->fieldColumn(QStringLiteral("Code"))));
        // The list is activated again, since a dialog may have taken activation, and the grid
        // takes the focus for the function keys.
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.grid()->setFocus();
    }
    QVariant clientValue(const char *code, const char *column)
    {
        // The column name is formatted into the SQL and only the code is bound.
        return c->scalar(QStringLiteral("SELECT %1 FROM B_Client WHERE Code = :c").arg(QString::fromUtf8(column)),
                         {{QStringLiteral("c"), QString::fromUtf8(code)}});
    }
    int count(const char *table)
    {
        return c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromUtf8(table))).toInt();
    }

};
ZG_BOTH_BACKENDS(PartnerFormsTest);

TEST_P(PartnerFormsTest, ClientDialogCreatesClientsAndRefusesTheWalkInClient)
{
    // All four modules must be built, including the tree forms that the dialogs open.
    for (const char *code : {"frmClient", "frmSupplier", "frmClientType", "frmArea"})
        EXPECT_TRUE(Modules::isBuilt(QString::fromUtf8(code))) << code;
    MessageRecorder messages;
    auto f = openList("frmClient");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("客户资料"));
    // A new account set lists only the reserved walk-in client.
    EXPECT_EQ(column(*f, "Code"), QStringList{"SK9898"});
    EXPECT_TRUE(f->toolButton(QStringLiteral("tbAA"))->isVisible());
    EXPECT_EQ(f->toolButton(QStringLiteral("tbAA"))->text(), QStringLiteral("短信"));

    whenModal<TfrmClientDetail>([&](TfrmClientDetail *d) {
        activate(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("客户资料编辑"));
        // The first client: code proposed, find code from the name, the
        // second price level, a type picked, opening balance 300.
        type(d->editor(QStringLiteral("Name")), QStringLiteral("张三商行"));
        // The find code follows the name as it is typed; the second check rules out both being
        // empty.
        EXPECT_EQ(textOf(d->editor(QStringLiteral("FindCode"))), MakeFindCode(QStringLiteral("张三商行")));
        EXPECT_FALSE(textOf(d->editor(QStringLiteral("FindCode"))).isEmpty());
        type(d->editor(QStringLiteral("MobilePhone")), QStringLiteral("13800000001"));
        ASSERT_GE(d->priceLevelBox()->count(), 2);
        d->priceLevelBox()->setFocus();
        // The box starts with no level selected.
        QTest::keyClick(d->priceLevelBox(), Qt::Key_Down); // from no level to the first
        QTest::keyClick(d->priceLevelBox(), Qt::Key_Down);
        // The type picker opens modally from the button; this handler picks 002, and its name then
        // shows in the read-only type field.
        whenModal<TfrmClientType>([](TfrmClientType *t) { pickNode(t, QStringLiteral("002")); });
        QTest::mouseClick(d->typeButton(), Qt::LeftButton);
        EXPECT_EQ(textOf(d->typeEdit()), QStringLiteral("零售"));
        activate(d); // the offscreen platform does not hand activation back
        type(d->editor(QStringLiteral("FirstReceive")), QStringLiteral("300"));
        // F4 saves from the keyboard; in new mode the dialog then clears itself for the next
        // record.
        QTest::keyClick(d, Qt::Key_F4);
        EXPECT_EQ(messages.texts, QStringList{"保存数据成功！ "});
        // Ready for the next client at once.
        EXPECT_EQ(d->EditMode(), 0);
        EXPECT_TRUE(textOf(d->editor(QStringLiteral("Name"))).isEmpty());
        EXPECT_TRUE(d->editor(QStringLiteral("Code"))->hasFocus());

        // The reserved name and code, with an empty caption.
        messages.texts.clear();
        // Next the reserved name is refused, then the reserved code, even in lower case, each with
        // an empty caption, and the focus goes back to the code.
        messages.captions.clear();
        type(d->editor(QStringLiteral("Name")), QStringLiteral("散客"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        type(d->editor(QStringLiteral("Name")), QStringLiteral("散客甲"));
        type(d->editor(QStringLiteral("Code")), QStringLiteral("sk9898"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, (QStringList{"<散客>为系统保留，被用于零售客户！", "SK9898为系统保留代码,不能使用该代码！"}));
        EXPECT_EQ(messages.captions, (QStringList{"", ""}));
        EXPECT_TRUE(d->editor(QStringLiteral("Code"))->hasFocus());
        // 散客甲 with a proposed code is fine.
        type(d->editor(QStringLiteral("Code")), QString());
        // With the code emptied the dialog proposes one, so this client becomes 00002.
        messages.texts.clear();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{"保存数据成功！ "});

        // An existing name: refused by the database, the record stays.
        messages.texts.clear();
        // The database refuses the duplicate name; the typed values and the save button stay, so
        // the user can correct and save again.
        type(d->editor(QStringLiteral("Name")), QStringLiteral("张三商行"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{"保存数据失败！已存在相同的代码或名称。"});
        EXPECT_EQ(textOf(d->editor(QStringLiteral("Name"))), QStringLiteral("张三商行"));
        EXPECT_TRUE(d->saveButton()->isEnabled());
        // An empty name.
        messages.texts.clear();
        // A name of blanks counts as empty.
        type(d->editor(QStringLiteral("Name")), QStringLiteral("  "));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{"客户名称不能为空！"});
        EXPECT_TRUE(d->editor(QStringLiteral("Name"))->hasFocus());
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    // F2 on the list opens the dialog in new mode; the handler above runs inside this key press.
    QTest::keyClick(f->grid(), Qt::Key_F2);

    // Three rows: the reserved client and the two saved ones.
    EXPECT_EQ(count("B_Client"), 3);
    EXPECT_EQ(clientValue("00001", "Name").toString(), QStringLiteral("张三商行"));
    EXPECT_EQ(clientValue("00001", "FindCode").toString(), MakeFindCode(QStringLiteral("张三商行")));
    EXPECT_EQ(clientValue("00001", "TypeCode").toString(), QStringLiteral("002"));
    // The two Down presses moved the box from no level to level 2.
    EXPECT_EQ(clientValue("00001", "PriceLevel").toInt(), 2);
    EXPECT_EQ(clientValue("00001", "MobilePhone").toString(), QStringLiteral("13800000001"));
    EXPECT_EQ(clientValue("00001", "IsUsed").toInt(), 1);
    EXPECT_DOUBLE_EQ(clientValue("00001", "FirstReceive").toDouble(), 300.0);
    EXPECT_DOUBLE_EQ(clientValue("00001", "Receive").toDouble(), 300.0); // a new client starts with it
    EXPECT_EQ(clientValue("00002", "Name").toString(), QStringLiteral("散客甲"));
    QStringList codes = column(*f, "Code");
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"00001", "00002", "SK9898"}));
    EXPECT_TRUE(column(*f, "TypeName").contains(QStringLiteral("零售")));
}

TEST_P(PartnerFormsTest, EditingTheOpeningBalanceMovesTheReceivable)
{
    // The receivable, 2500, is already away from the opening balance, 1000, so a change must move
    // it by the difference.
    c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, FirstReceive, Receive, AreaCode) VALUES "
                           "(7, '00007', '老客户', 1000, 2500, '002')"));
    MessageRecorder messages;
    auto f = openList("frmClient");
    ASSERT_NE(f, nullptr);
    selectCode(*f, "00007");
    whenModal<TfrmClientDetail>([&](TfrmClientDetail *d) {
        EXPECT_EQ(d->EditMode(), 1);
        EXPECT_EQ(textOf(d->areaEdit()), QStringLiteral("华北"));
        EXPECT_FALSE(d->suspendedBox()->isChecked());
        type(d->editor(QStringLiteral("FirstReceive")), QStringLiteral("1200"));
        // Suspend the client with the check box.
        QTest::mouseClick(d->suspendedBox(), Qt::LeftButton);
        // Saving in edit mode leaves the dialog open, so it is closed with the exit button.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    // F3 opens the selected record in edit mode.
    QTest::keyClick(f->grid(), Qt::Key_F3);
    EXPECT_EQ(messages.texts, QStringList{"保存数据成功！ "});
    EXPECT_DOUBLE_EQ(clientValue("00007", "FirstReceive").toDouble(), 1200.0);
    // The receivable moves by the change of the opening balance: 2500 + (1200 − 1000) = 2700.
    EXPECT_DOUBLE_EQ(clientValue("00007", "Receive").toDouble(), 2700.0);
    // The checked suspended box saves IsUsed as 0.
    EXPECT_EQ(clientValue("00007", "IsUsed").toInt(), 0);
    EXPECT_EQ(clientValue("00007", "AreaCode").toString(), QStringLiteral("002"));

    // A bill raised the receivable after the dialog had read it; emptying the
    // opening balance takes 1200 off what is stored now.
    auto d = openDetail(PartnerKind::Client, 7);
    // IsUsed 0 shows as a checked box when the record is read back.
    EXPECT_TRUE(d->suspendedBox()->isChecked());
    c->exec(QStringLiteral("UPDATE B_Client SET Receive = Receive + 100 WHERE ClientId = 7"));
    type(d->editor(QStringLiteral("FirstReceive")), QString());
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    // 2700 + 100 is stored at save time, minus the removed 1200, giving 1600; working from the
    // 2700 the dialog read would have given 1500.
    EXPECT_DOUBLE_EQ(clientValue("00007", "Receive").toDouble(), 1600.0);
    d->reject();
}

TEST_P(PartnerFormsTest, OnlyASystemManagerChangesOpeningBalances)
{
    c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, FirstReceive, Receive) VALUES "
                           "(7, '00007', '老客户', 1000, 2500)"));
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name, FirstPay, Payable) VALUES "
                           "(3, '00003', '老供应商', 50, 80)"));
    const struct
    {
        const char *op;
        PartnerKind kind;
        int key;
        const char *field;
        bool enabled;
    } cases[] = {
        {"01", PartnerKind::Client, 7, "FirstReceive", true},
        {"02", PartnerKind::Client, 7, "FirstReceive", false},
        {"01", PartnerKind::Supplier, 3, "FirstPay", true},
        {"02", PartnerKind::Supplier, 3, "FirstPay", false},
    };
    int calls = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.op) + " " + k.field);
        // Logs in as that operator before each dialog opens, so its rights are read anew.
        login(k.op);
        MessageRecorder messages;
        auto d = openDetail(k.kind, k.key);
        // Neither operator is refused the dialog; only whether the opening-balance editor is
        // enabled differs.
        EXPECT_FALSE(d->RightsRefused());
        EXPECT_EQ(d->editor(QString::fromUtf8(k.field))->isEnabled(), k.enabled);
        // The operator may still change the rest; the balances stay.
        const QString phone = QStringLiteral("021-%1").arg(++calls);
        type(d->editor(QStringLiteral("Phone")), phone);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{"保存数据成功！ "});
        d->reject();
    }
    // Neither opening balance was typed into, so the receivable and payable stay as inserted.
    EXPECT_DOUBLE_EQ(clientValue("00007", "Receive").toDouble(), 2500.0);
    EXPECT_DOUBLE_EQ(c->scalar(QStringLiteral("SELECT Payable FROM B_Supplier WHERE SupplierId = 3")).toDouble(), 80.0);
    // The second case was the last client save, so its phone, 021-2, is the one stored.
    EXPECT_EQ(clientValue("00007", "Phone").toString(), QStringLiteral("021-2"));
}

TEST_P(PartnerFormsTest, KeyCInTheAreaAndTypeEditsOpensTheTrees)
{
    const struct
    {
        PartnerKind kind;
        bool typeEdit;
        const char *code;
        const char *name;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {PartnerKind::Client, false, "001001", "上海", Qt::NoModifier},
        {PartnerKind::Supplier, false, "001001", "上海", Qt::ShiftModifier}, // upper case C
        {PartnerKind::Client, true, "001", "批发", Qt::NoModifier},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.code) + (k.typeEdit ? " type" : " area"));
        auto d = openDetail(k.kind);
        QLineEdit *edit = k.typeEdit ? d->typeEdit() : d->areaEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->isReadOnly());
        edit->setFocus();

        // Any other key does nothing.
        bool opened = false;
        // A zero-delay timer catches any picker that the wrong keys might open and rejects it, so
        // the expectation fails instead of the test hanging in a modal loop.
        QTimer::singleShot(0, [&] {
            if (auto *t = qobject_cast<TfrmTreeEditBase *>(QApplication::activeModalWidget())) {
                opened = true;
                t->reject();
            }
        });
        QTest::keyClick(edit, Qt::Key_X);
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(opened);
        // The read-only edit takes no typed text either.
        EXPECT_TRUE(edit->text().isEmpty());

        QString root;
        whenModal<TfrmTreeEditBase>([&](TfrmTreeEditBase *t) {
            // The root text tells which tree opened.
            root = t->rootNode() ? t->rootNode()->text(0) : QString();
            EXPECT_TRUE(t->pickerMode());
            pickNode(t, QString::fromUtf8(k.code));
        });
        // The real C, with Shift in the supplier case.
        QTest::keyClick(edit, Qt::Key_C, k.mods);
        EXPECT_EQ(root, k.typeEdit ? QStringLiteral("客户分类") : QStringLiteral("地区分类"));
        EXPECT_EQ(edit->text(), QString::fromUtf8(k.name));

        // Leaving the tree with 退出 keeps the choice.
        whenModal<TfrmTreeEditBase>([](TfrmTreeEditBase *t) { QTest::mouseClick(t->exitButton(), Qt::LeftButton); });
        // A second C opens the tree again, which is left without picking.
        QTest::keyClick(edit, Qt::Key_C);
        EXPECT_EQ(edit->text(), QString::fromUtf8(k.name));

        type(d->editor(QStringLiteral("Name")), QStringLiteral("新伙伴"));
        MessageRecorder messages;
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{"保存数据成功！ "});
        const QString table = partnerColumns(k.kind).table;
        const QString column = k.typeEdit ? QStringLiteral("TypeCode") : QStringLiteral("AreaCode");
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Name = '新伙伴'").arg(column, table)).toString(),
                  QString::fromUtf8(k.code));
        // Deleted so that the next case can save the same name again.
        c->exec(QStringLiteral("DELETE FROM %1 WHERE Name = '新伙伴'").arg(table));
        d->reject();
    }

    // A record opened to view only offers no picker.
    c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, AreaCode) VALUES (7, '00007', '甲', '002')"));
    // Mode 2 opens record 7 for viewing; its area 002 shows by name.
    auto view = openDetail(PartnerKind::Client, 7, 2);
    EXPECT_FALSE(view->areaButton()->isEnabled());
    EXPECT_FALSE(view->typeButton()->isEnabled());
    EXPECT_FALSE(view->priceLevelBox()->isEnabled());
    EXPECT_FALSE(view->suspendedBox()->isEnabled());
    bool opened = false;
    // The same watch as above; here C in the area edit must open nothing.
    QTimer::singleShot(0, [&] {
        if (auto *t = qobject_cast<TfrmTreeEditBase *>(QApplication::activeModalWidget())) {
            opened = true;
            t->reject();
        }
    });
    view->areaEdit()->setFocus();
    QTest::keyClick(view->areaEdit(), Qt::Key_C);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(view->areaEdit()->text(), QStringLiteral("华北"));
}

TEST_P(PartnerFormsTest, SupplierDialogSavesAndReportsDuplicates)
{
    MessageRecorder messages;
    auto f = openList("frmSupplier");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("供应商资料"));
    whenModal<TfrmSupplierDetail>([&](TfrmSupplierDetail *d) {
        activate(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("供应商资料编辑"));
        // Suppliers have no type edit.
        EXPECT_EQ(d->typeEdit(), nullptr);
        // Saving with no name gives the first of the three expected messages.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        type(d->editor(QStringLiteral("Name")), QStringLiteral("宏达纸业"));
        type(d->editor(QStringLiteral("SupplyGoods")), QStringLiteral("纸品"));
        // The opening payable also becomes the payable, as checked after the dialog closes.
        type(d->editor(QStringLiteral("FirstPay")), QStringLiteral("120.5"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // Reusing the code just saved makes the save fail on the duplicate, and the code text is
        // selected for retyping.
        type(d->editor(QStringLiteral("Code")), QStringLiteral("00001"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("另一家"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        auto *code = qobject_cast<QLineEdit *>(d->editor(QStringLiteral("Code")));
        EXPECT_EQ(code->selectedText(), QStringLiteral("00001"));
        d->reject();
    });
    // tbNew opens the dialog modally; the handler above runs inside the click.
    QTest::mouseClick(f->toolButton(QStringLiteral("tbNew")), Qt::LeftButton);
    EXPECT_EQ(messages.texts, (QStringList{"供应商名称不能为空！", "保存数据成功！ ", "保存数据失败！已存在相同的代码或名称！"}));
    // Only the second save reached the table.
    EXPECT_EQ(count("B_Supplier"), 1);
    QSqlQuery q = c->exec(QStringLiteral("SELECT Code, SupplyGoods, FirstPay, Payable, IsUsed FROM B_Supplier"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("00001"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("纸品"));
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 120.5);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 120.5);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_EQ(column(*f, "Name"), QStringList{"宏达纸业"});
}

TEST_P(PartnerFormsTest, SearchAndDeleteClients)
{
    c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, AreaCode) VALUES "
                           "(7, '00007', '东方商行', '001'), (8, '00008', '西城超市', '002'), (9, '00009', '南门商行', '')"));
    // A sale bill for client 7 makes the database refuse to delete it.
    c->exec(QStringLiteral("INSERT INTO O_Sale1 (BillNo, BillDate, ClientId, Amount) VALUES ('XS001', '2024-05-01', 7, 10)"));
    MessageRecorder messages;
    auto f = openList("frmClient");
    ASSERT_NE(f, nullptr);
    // Four rows: the reserved client plus the three inserted.
    EXPECT_EQ(column(*f, "Code").size(), 4);

    // Names containing 商行.
    whenModal<TfrmCondition>([](TfrmCondition *d) {
        // The condition picks the name field with the value 商行, is added, and OK filters the list.
        d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(QStringLiteral("客户名称")));
        type(d->valueEdit(), QStringLiteral("商行"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbSearch")), Qt::LeftButton);
    QStringList found = column(*f, "Code");
    found.sort();
    EXPECT_EQ(found, (QStringList{"00007", "00009"}));

    // A client with a bill stays; the database refuses.
    selectCode(*f, "00007");
    // F5 deletes the current record; the refusal comes back as the in-use message and the record
    // stays.
    QTest::keyClick(f->grid(), Qt::Key_F5);
    EXPECT_EQ(messages.texts, QStringList{masterlistmsg::recordInUse()});
    EXPECT_EQ(clientValue("00007", "Name").toString(), QStringLiteral("东方商行"));
    // One without goes.
    messages.texts.clear();
    // Client 9 has no bill, so it is deleted without any message.
    selectCode(*f, "00009");
    QTest::keyClick(f->grid(), Qt::Key_F5);
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_FALSE(clientValue("00009", "Name").isValid());
    // Only 00007 is left because the filter still applies: 00008 and SK9898 never matched it.
    EXPECT_EQ(column(*f, "Code"), QStringList{"00007"});
}

TEST_P(PartnerFormsTest, SmsButtonListsOnlyRecordsWithAMobileNumber)
{
    c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, MobilePhone) VALUES "
                           "(7, '00007', '甲商行', '13800000007'), (8, '00008', '乙商行', ''), "
                           "(9, '00009', '丙商行', '13900000009')"));
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name, MobilePhone) VALUES "
                           "(1, '00001', '甲供应', NULL), (2, '00002', '乙供应', '13700000002')"));
    // listRows counts every row of the list, the reserved client included for clients; client 8
    // with an empty string and supplier 1 with NULL are both left out of the send list.
    const struct
    {
        const char *module;
        bool yes;
        const char *question;
        QStringList names;
        QStringList phones;
        int listRows;
    } cases[] = {
        {"frmClient", true, "把表中客户添加到发送列表吗？", {"甲商行", "丙商行"}, {"13800000007", "13900000009"}, 4},
        {"frmClient", false, "把表中客户添加到发送列表吗？", {}, {}, 4},
        {"frmSupplier", true, "把表中供应商添加到发送列表吗？", {"乙供应"}, {"13700000002"}, 2},
    };
    // The messaging window reads its gateway settings from a file of this
    // test only (none: it does not connect).
    QTemporaryDir settings;
    // Paths into a dir with no settings file, so the window opened by the button does not connect.
    messaging::TfrmMobileMessage::setSettingsPaths(settings.filePath(QStringLiteral("Connection.ini")),
                                                   settings.filePath(QStringLiteral("secret.key")));
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.module) + (k.yes ? " yes" : " no"));
        questions.clear();
        questionCaptions.clear();
        // answer decides the add question; when it is declined the window still opens, with an
        // empty list.
        answer = k.yes;
        auto f = openList(k.module);
        ASSERT_NE(f, nullptr);
        // The last row is made current, to show that after the button the list is back at its
        // first row.
        f->grid()->setCurrentIndex(f->grid()->model()->index(f->rows().rowCount() - 1, 1));
        QStringList names, phones;
        QString title;
        whenModal<messaging::TfrmMobileMessage>([&](messaging::TfrmMobileMessage *d) {
            title = d->windowTitle();
            for (const messaging::SendRow &r : d->sendList()) {
                names << r.name;
                phones << r.phone;
                // Rows arrive with no status, since nothing has been sent.
                EXPECT_TRUE(r.status.isEmpty());
            }
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
        });
        QTest::mouseClick(f->toolButton(QStringLiteral("tbAA")), Qt::LeftButton);
        EXPECT_EQ(questions, QStringList{QString::fromUtf8(k.question)});
        EXPECT_EQ(questionCaptions, QStringList{"添加"});
        EXPECT_EQ(title, QStringLiteral("短信管理"));
        EXPECT_EQ(names, k.names);
        EXPECT_EQ(phones, k.phones);
        // The list shows all its records again, from the first.
        EXPECT_EQ(f->grid()->model()->rowCount(), k.listRows);
        if (k.yes) {
            EXPECT_EQ(f->grid()->currentIndex().row(), 0);
        }
    }
    // Reset so that later tests do not use the temporary dir, which is removed when this test
    // ends.
    messaging::TfrmMobileMessage::setSettingsPaths({}, {});
}

TEST_P(PartnerFormsTest, TreesRefuseToDeleteUsedTypesAndAreas)
{
    // Type 001 is used by a client and area 002 by a supplier, so those nodes cannot be deleted.
    c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, TypeCode) VALUES (7, '00007', '甲', '001')"));
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name, AreaCode) VALUES (1, '00001', '乙', '002')"));
    const struct
    {
        const char *module;
        const char *title, *root, *editTitle;
        const char *used, *unused;
        const char *table;
        const char *newCode;
    } cases[] = {
        {"frmClientType", "客户类别", "客户分类", "客户类别编辑", "001", "002", "B_ClientType", "002"},
        {"frmArea", "地区资料", "地区分类", "地区编辑", "002", "001001", "B_Area", "003"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.module);
        MessageRecorder messages;
        questions.clear();
        std::unique_ptr<TfrmTreeEditBase> t(
            qobject_cast<TfrmTreeEditBase *>(Modules::create(QString::fromUtf8(k.module), c.get(), nullptr)));
        ASSERT_NE(t, nullptr);
        t->show();
        EXPECT_EQ(t->windowTitle(), QString::fromUtf8(k.title));
        EXPECT_EQ(t->rootNode()->text(0), QString::fromUtf8(k.root));
        EXPECT_EQ(t->LevelFormat(), QStringLiteral("33333"));
        const QString table = QString::fromUtf8(k.table);
        const int before = c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();

        t->tree()->setCurrentItem(t->nodeOf(QString::fromUtf8(k.used)));
        // A used node gives the in-use message and no question.
        QTest::mouseClick(t->deleteButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{masterlistmsg::typeInUse()});
        EXPECT_TRUE(questions.isEmpty());

        t->tree()->setCurrentItem(t->nodeOf(QString::fromUtf8(k.unused)));
        // An unused node asks first, then one row goes.
        QTest::mouseClick(t->deleteButton(), Qt::LeftButton);
        EXPECT_EQ(questions, QStringList{masterlistmsg::confirmDeleteType()});
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), before - 1);

        QString editTitle;
        // With the root current, New adds a top-level node: the types keep 001 once 002 is
        // deleted, so the new code is 002; the areas keep 001 and 002, so it is 003.
        t->tree()->setCurrentItem(t->rootNode());
        whenModal<TfrmTypeEdit>([&](TfrmTypeEdit *d) {
            editTitle = d->windowTitle();
            type(d->nameEdit(), QStringLiteral("新的"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(t->newButton(), Qt::LeftButton);
        EXPECT_EQ(editTitle, QString::fromUtf8(k.editTitle));
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM %1 WHERE Code = :c").arg(table),
                            {{QStringLiteral("c"), QString::fromUtf8(k.newCode)}})
                      .toString(),
                  QStringLiteral("新的"));
    }
}

TEST_P(PartnerFormsTest, SelectionDialogAddOpensTheEditDialogInNewMode)
{
    const struct
    {
        SelectKind kind;
        const char *dialog;
        const char *name;
        const char *table;
    } cases[] = {
        {SelectKind::Client, "frmClientDetail", "新客户", "B_Client"},
        {SelectKind::Supplier, "frmSupplierDetail", "新供应商", "B_Supplier"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.dialog);
        MessageRecorder messages;
        TfrmSelect s;
        s.SetConnection(c.get());
        // The request names a record that does not exist, so the list starts empty and adding is
        // the way to create it.
        s.setRequest(selectRequestFor(k.kind, QString::fromUtf8(k.name)));
        s.show();
        EXPECT_EQ(s.rowCount(), 0);
        ASSERT_TRUE(s.addButton()->isEnabled());
        int mode = -1;
        whenModal<TfrmPartnerDetail>([&](TfrmPartnerDetail *d) {
            EXPECT_EQ(d->objectName(), QString::fromUtf8(k.dialog));
            mode = d->EditMode();
            type(d->editor(QStringLiteral("Name")), QString::fromUtf8(k.name));
            QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            QTest::mouseClick(d->exitButton(), Qt::LeftButton);
        });
        // The add button opens the matching edit dialog modally, in new mode.
        QTest::mouseClick(s.addButton(), Qt::LeftButton);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(messages.texts, QStringList{"保存数据成功！ "});
        // In an empty table the first proposed code is 00001.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT Code FROM %1 WHERE Name = :n").arg(QString::fromUtf8(k.table)),
                            {{QStringLiteral("n"), QString::fromUtf8(k.name)}})
                      .toString(),
                  QStringLiteral("00001"));
        EXPECT_EQ(s.rowCount(), 1); // the list reads the new record
    }
}

} // namespace

namespace {

// What a new user meets in every list, from the list base: rows in code
// order on both backends, the first row current and the focus in the grid,
// so that F3 opens it at once; F3 on an
// empty list says why nothing opens, and so does the not yet available
// template design of the print menu.
TEST_P(PartnerFormsTest, ListOpensReadyForTheKeyboard)
{
    MessageRecorder messages;
    {
        auto empty = openList("frmSupplier");
        ASSERT_TRUE(empty);
        // F3 on an empty list opens nothing and says why.
        QTest::keyClick(empty->grid(), Qt::Key_F3);
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("请先选择一条记录！")});
        messages.texts.clear();
        QAction *design = empty->printMenu()->findChild<QAction *>(QStringLiteral("New"));
        ASSERT_NE(design, nullptr);
        // Without the printing forms (none installed) the entry says so;
        // with them it runs the installed handler. Either way it is never
        // silent. Other tests in this process may have installed them.
        setPrintHandler({});
        design->trigger();
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("模板打印和报表设计功能尚未提供。")});
        messages.texts.clear();
        QString ran;
        // An installed handler receives the action that was triggered.
        setPrintHandler([&ran](TfrmCommonBase &, QAction *item) { ran = item->objectName(); });
        design->trigger();
        EXPECT_EQ(ran, QStringLiteral("New"));
        setPrintHandler({});
    }
    // Stored out of code order: both backends list them by code.
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, '00021', '丰禾粮油'), "
                           "(2, '00002', '百味食品'), (3, '00014', '鲜果批发')"));
    // Changing a row after it is inserted means storage order need not match code order on either
    // backend.
    c->exec(QStringLiteral("UPDATE B_Supplier SET Name = '百味食品店' WHERE Code = '00002'"));
    auto f = openList("frmSupplier");
    ASSERT_TRUE(f);
    // The list is ordered by code whatever the storage order.
    EXPECT_EQ(column(*f, "Code"), (QStringList{"00002", "00014", "00021"}));
    const QString first = column(*f, "Code").value(0);
    EXPECT_EQ(f->grid()->currentIndex().row(), 0);
    EXPECT_TRUE(f->grid()->hasFocus());
    QString opened;
    whenModal<TfrmPartnerDetail>([&](TfrmPartnerDetail *d) {
        opened = d->value(QStringLiteral("Code")).toString();
        d->reject();
    });
    // F3 with no click opens the first row, since that row is current and the grid has the focus.
    QTest::keyClick(f->grid(), Qt::Key_F3);
    EXPECT_EQ(opened, first);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('|')).toStdString();
}

} // namespace

namespace {

// Edit dialogs fit the screen: never taller than it, the save and exit
// buttons always inside the dialog; fields that do not fit scroll.
TEST_P(PartnerFormsTest, EditDialogsFitTheScreenWithTheirButtonsInView)
{
    for (PartnerKind kind : {PartnerKind::Client, PartnerKind::Supplier}) {
        auto d = openDetail(kind);
        ASSERT_TRUE(d);
        // The available geometry leaves out the parts of the screen held by panels.
        const QRect screen = d->screen()->availableGeometry();
        EXPECT_LE(d->frameGeometry().height(), screen.height());
        // The frame's top-left corner must be on the screen, so no part is pushed off above or to
        // the left.
        EXPECT_TRUE(screen.contains(d->frameGeometry().topLeft()));
        for (const char *name : {"spSave", "spExit"}) {
            auto *b = d->findChild<QPushButton *>(QLatin1String(name));
            ASSERT_NE(b, nullptr) << name;
            EXPECT_TRUE(b->isVisible()) << name;
            // Each button's rectangle, mapped into the dialog, must lie wholly inside it, so
            // neither button is clipped.
            EXPECT_TRUE(d->rect().contains(QRect(b->mapTo(d.get(), QPoint(0, 0)), b->size()))) << name;
        }
    }
}

} // namespace
