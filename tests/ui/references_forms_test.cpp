// The reference forms on real widgets: each list creates, edits and deletes
// its records through its dialog (codes proposed, names required, records
// used elsewhere kept); the store dialog keeps one POS store and shows the
// mark only for tills; a bank's balance follows its opening balance; an
// in/out kind must be chosen; the type trees; "新增(&A)" of the selection
// dialogs.
#include "formtest.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/lookup.h"
#include "framework/masterlist.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcondition.h"
#include "framework/ui/tfrmselect.h"
#include "framework/ui/tfrmtypeedit.h"
#include "masterdata/references.h"
#include "masterdata/ui/register.h"
#include "masterdata/ui/tfrmemploydetail.h"
#include "masterdata/ui/tfrmietype.h"
#include "masterdata/ui/tfrmietypeedit.h"
#include "masterdata/ui/tfrmreferencedetail.h"
#include "masterdata/ui/tfrmreferencelist.h"
#include "masterdata/ui/tfrmsiotypedetail.h"
#include "masterdata/ui/tfrmstoredetail.h"
#include "masterdata/ui/tfrmstoretype.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;
using namespace zg::masterdata;

namespace {

// Each test gets a fresh account set with both POS switches off and the reference modules
// registered. The helpers open a list module, read a grid column, click a row by its code and read
// a single value by SQL.
class ReferenceFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // If the base setup skipped the test or failed fatally, nothing more is prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(QStringLiteral("rforms"));
        appContext().IsPos = false;
        // Both switches start false; tests that need POS behaviour set them after setup and before
        // they open a list.
        appContext().SeleStore = false;
        // Registration is what lets Modules::create build the reference modules by name.
        registerReferenceForms();
    }

    // Returns an empty pointer, after a non-fatal failure, when the module is not a
    // TfrmReferenceList; callers ASSERT on the result. Waiting for the window to become active
    // lets the key clicks that follow reach it.
    std::unique_ptr<TfrmReferenceList> openList(const QString &module)
    {
        auto *f = dynamic_cast<TfrmReferenceList *>(Modules::create(module, c.get(), nullptr));
        EXPECT_NE(f, nullptr) << module.toStdString() << " is not built";
        std::unique_ptr<TfrmReferenceList> list(f);
        if (!f)
            return list;
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f));
        return list;
    }
    QStringList column(TfrmReferenceList &f, const char *name) { return gridColumn(f.grid(), name); }
    // Clicks the Code cell of the matching row through the grid's viewport, so the grid's own
    // mouse handling moves the current row. The assertions stop the test if the code is missing or
    // the click did not move the row.
    void selectCode(TfrmReferenceList &f, const QString &code)
    {
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.grid()->setFocus();
        // indexOf gives -1 for a missing code, and the next assertion then prints every code the
        // grid holds.
        const int r = int(column(f, "Code").indexOf(code));
        ASSERT_GE(r, 0) << code.toStdString() << " not in " << column(f, "Code").join(QLatin1Char(',')).toStdString();
        const QModelIndex at = f.grid()->model()->index(r, f.grid()->fieldColumn(QStringLiteral("Code")));
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, f.grid()->visualRect(at).center());
        ASSERT_EQ(f.grid()->currentIndex().row(), r);
    }
    // Runs the SQL with named parameters and returns its single value.
    QVariant cell(const QString &sql, const QVariantMap &params = {}) { return c->scalar(sql, params); }

};
// Every TEST_P below runs once for each instance that ZG_BOTH_BACKENDS creates.
ZG_BOTH_BACKENDS(ReferenceFormsTest);

// Every list: "新增" with only a name (the code is proposed), "修改", a
// delete the database refuses while a bill or employee refers to the
// record, and the delete once nothing does.
TEST_P(ReferenceFormsTest, ListsCreateEditAndDeleteThroughTheirDialogs)
{
    // Each entry gives the code the dialog should propose for the first new record, and SQL that
    // makes a row referring to that record through :id, with :d as its date. The widths differ by
    // table: employees get 00001, while banks, which already hold records, get 03.
    const struct
    {
        const char *module;
        const char *table;
        const char *key;
        const char *proposed;
        const char *reference; ///< a row referring to the record :id
    } entities[] = {
        {"frmStore", "B_Store", "StoreId", "01", "INSERT INTO D_InOut (BillNo, BillDate, StoreId) VALUES ('QT1', :d, :id)"},
        {"frmEmploy", "B_Employ", "EmployId", "00001",
         "INSERT INTO D_InOut (BillNo, BillDate, EmployId) VALUES ('QT1', :d, :id)"},
        {"frmDepartment", "B_Department", "DptId", "01",
         "INSERT INTO B_Employ (EmployId, Code, Name, DptId) VALUES (90, '00090', '王五', :id)"},
        {"frmBank", "B_Bank", "BankId", "03", "INSERT INTO C_Expense (BillNo, BillDate, BankId) VALUES ('FY1', :d, :id)"},
        {"frmPayType", "B_PayType", "PayTypeId", "01",
         "INSERT INTO C_Expense (BillNo, BillDate, PayTypeId) VALUES ('FY1', :d, :id)"},
        {"frmSIOType", "B_SIOType", "TypeId", "01", "INSERT INTO D_InOut (BillNo, BillDate, TypeId) VALUES ('QT1', :d, :id)"},
    };
    for (const auto &e : entities) {
        SCOPED_TRACE(e.module);
        const QString module = QString::fromUtf8(e.module);
        const QString table = QString::fromUtf8(e.table);
        const QString key = QString::fromUtf8(e.key);
        // In/out kinds need a kind chosen before a save, clear the dialog after a new save and
        // close it after an edit save, so several steps branch on this.
        const bool sio = module == QLatin1String("frmSIOType");
        // Collects the messages shown while it lives; they are read below as messages.texts.
        MessageRecorder messages;
        auto f = openList(module);
        ASSERT_TRUE(f);
        const int before = int(column(*f, "Code").size());

        // New: without a name nothing is written; with one the code comes.
        whenModal<TfrmReferenceDetail>([&](TfrmReferenceDetail *d) {
            // The handler runs while the dialog is modal, that is, inside the F2 key click below.
            // EditMode 0 is the new-record mode.
            EXPECT_EQ(d->EditMode(), 0);
            // This save has an empty name, so it must be refused with the name message, which is
            // the first one recorded.
            QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            type(d->editor(QStringLiteral("Name")), QStringLiteral("新记录"));
            if (sio)
                clickBox(static_cast<TfrmSIOTypeDetail *>(d)->inButton());
            QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            // After a new record is saved, the other dialogs still show its proposed code, while
            // an in/out kind dialog clears to start the next record.
            EXPECT_EQ(textOf(d->editor(QStringLiteral("Code"))), sio ? QString() : QString::fromUtf8(e.proposed))
                << "in/out kinds start the next record";
            QTest::mouseClick(d->exitButton(), Qt::LeftButton);
            EXPECT_FALSE(d->isVisible());
        });
        QTest::keyClick(f->grid(), Qt::Key_F2);
        // At least two messages are expected: the refusal for the missing name and the saved
        // notice.
        ASSERT_GE(messages.texts.size(), 2);
        // Stores and employees have their own wording for a missing name; every other table uses
        // the shared one.
        const QString nameMessage = module == QLatin1String("frmStore")    ? refmsg::storeNameEmpty()
                                    : module == QLatin1String("frmEmploy") ? refmsg::employNameEmpty()
                                                                           : refmsg::nameEmpty();
        EXPECT_EQ(messages.texts.first(), nameMessage);
        EXPECT_EQ(messages.texts.last(), refmsg::saved());
        const QString proposed = QString::fromUtf8(e.proposed);
        // The new record is found by its proposed code, and its key becomes the :id of the
        // referring row inserted later.
        const QVariant id = cell(QStringLiteral("SELECT %1 FROM %2 WHERE Code = :c").arg(key, table), {{"c", proposed}});
        ASSERT_TRUE(id.isValid() && !id.isNull()) << "no record with the proposed code";
        EXPECT_EQ(cell(QStringLiteral("SELECT Name FROM %1 WHERE Code = :c").arg(table), {{"c", proposed}}).toString(),
                  QStringLiteral("新记录"));
        EXPECT_EQ(column(*f, "Code").size(), before + 1) << "the list re-reads after a save";
        // The dialog writes the list's log line.
        const QString moduleName =
            cell(QStringLiteral("SELECT ModuleName FROM S_Module WHERE ModuleCode = :m"), {{"m", module}}).toString();
        // The list's log entry reads "新增" followed by the module's name from S_Module, and exactly
        // one such line must exist.
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM M_SystemLog WHERE ExPlain = :t"),
                       {{"t", QStringLiteral("新增") + moduleName}})
                      .toInt(),
                  1);

        // Edit.
        selectCode(*f, proposed);
        whenModal<TfrmReferenceDetail>([&](TfrmReferenceDetail *d) {
            // F3 opens the selected record, so the mode is 1 and the title is the dialog's
            // caption.
            EXPECT_EQ(d->EditMode(), 1);
            EXPECT_EQ(d->windowTitle(), d->caption());
            type(d->editor(QStringLiteral("Name")), QStringLiteral("改过的"));
            QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            if (sio)
                EXPECT_FALSE(d->isVisible()) << "an edited in/out kind closes the dialog";
            else
                QTest::mouseClick(d->exitButton(), Qt::LeftButton);
        });
        QTest::keyClick(f->grid(), Qt::Key_F3);
        EXPECT_EQ(cell(QStringLiteral("SELECT Name FROM %1 WHERE Code = :c").arg(table), {{"c", proposed}}).toString(),
                  QStringLiteral("改过的"));

        // Delete: refused while referred to, done afterwards.
        c->exec(QString::fromUtf8(e.reference), {{"id", id}, {"d", QDate(2026, 1, 5)}});
        messages.texts.clear();
        // Any question asked during the delete is answered yes, so a refusal can come only from
        // the referring row.
        answer = true;
        selectCode(*f, proposed);
        QTest::mouseClick(f->toolButton(QStringLiteral("tbDel")), Qt::LeftButton);
        // Exactly one message is expected, and the row count check below shows the record is still
        // there.
        EXPECT_EQ(messages.texts, QStringList{masterlistmsg::recordInUse()});
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Code = :c").arg(table), {{"c", proposed}}).toInt(), 1);
        // Clears every kind of referring row the table can create, whichever entry made it;
        // employee 90 is the row the department case inserted.
        for (const char *sql : {"DELETE FROM D_InOut", "DELETE FROM C_Expense", "DELETE FROM B_Employ WHERE EmployId = 90"})
            c->exec(QString::fromUtf8(sql));
        // Re-reads the grid so it matches the database before the row is selected again.
        f->requery();
        selectCode(*f, proposed);
        QTest::mouseClick(f->toolButton(QStringLiteral("tbDel")), Qt::LeftButton);
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Code = :c").arg(table), {{"c", proposed}}).toInt(), 0);
        // The delete takes the list back to the row count it had before the record was added.
        EXPECT_EQ(column(*f, "Code").size(), before);
    }
}

// A code that exists is refused with the table's message; nothing is
// written and the typed record stays in the dialog.
// The store and employee lists search through their condition dialogs; the
// typed text is matched literally (a quote or % finds only itself).
TEST_P(ReferenceFormsTest, StoreAndEmployeeListsSearchThroughTheConditionDialog)
{
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name, Location) VALUES "
                           "(1, '01', '总仓', '城北'), (2, '02', '门市部', '解放路'), (3, '03', '城东分仓', '城东')"));
    // In SQL the doubled quote stores a single quote, so employee 00004's duty contains a literal
    // quote and employee 00003's contains a percent sign.
    c->exec(QStringLiteral("INSERT INTO B_Employ (EmployId, Code, Name, Duty) VALUES "
                           "(1, '00001', '张三', '经理'), (2, '00002', '李四', '业务员'), "
                           "(3, '00003', '王五', '100%业务员'), (4, '00004', '赵六', '业务''员')"));
    // Each case picks a field by its caption in the condition dialog, types a value, and lists the
    // codes expected. For example, 仓 matches the names 总仓 and 城东分仓 but not 门市部, giving 01 and 03.
    // 业务员 matches 业务员 and 100%业务员 but not 业务'员, where a quote splits the text.
    const struct
    {
        const char *module;
        const char *caption;
        const char *value;
        QStringList codes;
    } cases[] = {
        {"frmStore", "仓库名称", "仓", {"01", "03"}},
        {"frmStore", "仓库位置", "城", {"01", "03"}},
        {"frmEmploy", "职务", "业务员", {"00002", "00003"}},
        {"frmEmploy", "职务", "100%", {"00003"}},
        {"frmEmploy", "职务", "务'", {"00004"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.module) + " " + k.value);
        auto f = openList(QString::fromUtf8(k.module));
        ASSERT_TRUE(f);
        // The condition is filled in and confirmed inside the tbSearch click below; the field is
        // picked by the visible text of its caption.
        whenModal<TfrmCondition>([&](TfrmCondition *d) {
            d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(QString::fromUtf8(k.caption)));
            type(d->valueEdit(), QString::fromUtf8(k.value));
            QTest::mouseClick(d->addButton(), Qt::LeftButton);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(f->toolButton(QStringLiteral("tbSearch")), Qt::LeftButton);
        QStringList found = column(*f, "Code");
        // The codes are sorted because the grid's row order is not under test.
        found.sort();
        EXPECT_EQ(found, k.codes);
    }
}

TEST_P(ReferenceFormsTest, ExistingCodeIsRefusedWithTheTablesMessage)
{
    // Employee 00001 is inserted so that typing it clashes. Bank 01 and in/out kind 001 clash with
    // records the account set already holds; the bank's name is checked at the end.
    c->exec(QStringLiteral("INSERT INTO B_Employ (EmployId, Code, Name) VALUES (1, '00001', '张三')"));
    const struct
    {
        const char *module;
        const char *code;
        // Each table refuses the duplicate with its own message; for in/out kinds it is the
        // general save-failed message.
        QString message;
    } cases[] = {
        {"frmEmploy", "00001", refmsg::sameCodeExists()},
        {"frmBank", "01", refmsg::codeExists()},
        {"frmSIOType", "001", refmsg::saveFailed()},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.module);
        MessageRecorder messages;
        auto f = openList(QString::fromUtf8(k.module));
        ASSERT_TRUE(f);
        whenModal<TfrmReferenceDetail>([&](TfrmReferenceDetail *d) {
            type(d->editor(QStringLiteral("Code")), QString::fromUtf8(k.code));
            type(d->editor(QStringLiteral("Name")), QStringLiteral("重复"));
            // qobject_cast yields null for every dialog except the in/out kind one, which needs a
            // kind chosen first.
            if (auto *s = qobject_cast<TfrmSIOTypeDetail *>(d))
                clickBox(s->outButton());
            QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            // A refused save keeps the dialog open and modified, with the typed name still in
            // place.
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->isModified());
            EXPECT_EQ(textOf(d->editor(QStringLiteral("Name"))), QStringLiteral("重复"));
            // Closing a modified dialog asks before dropping the record; answering yes lets the
            // reject close it.
            answer = true;
            d->reject();
        });
        // Here the list's acNew action opens the new dialog instead of F2.
        f->action(QStringLiteral("acNew"))->trigger();
        EXPECT_EQ(messages.texts, QStringList{k.message});
        // No "新增" log line may appear for any of the refused records.
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM M_SystemLog WHERE ExPlain LIKE '新增%'")).toInt(), 0);
    }
    EXPECT_EQ(cell(QStringLiteral("SELECT Name FROM B_Bank WHERE Code = '01'")).toString(), QStringLiteral("现金"));
}

TEST_P(ReferenceFormsTest, OnlyOneStoreIsThePosStore)
{
    // With IsPos on and SeleStore left off by SetUp, the store dialog shows the POS box.
    appContext().IsPos = true;
    // Store 02 starts as the one POS store.
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name, IsPos) VALUES (1, '01', '总仓', 0), (2, '02', '门市', 1)"));
    MessageRecorder messages;
    auto f = openList(QStringLiteral("frmStore"));
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->grid()->isColumnHidden(f->grid()->fieldColumn(QStringLiteral("IsPos"))));
    auto isPos = [&](const char *code) {
        return cell(QStringLiteral("SELECT IsPos FROM B_Store WHERE Code = :c"), {{"c", QString::fromUtf8(code)}}).toInt();
    };

    // A second POS store is refused and its box cleared.
    selectCode(*f, QStringLiteral("01"));
    whenModal<TfrmStoreDetail>([&](TfrmStoreDetail *d) {
        ASSERT_TRUE(d->posCheck()->isVisible());
        // Ticking the box on store 01 while 02 holds the mark is refused on save, and the dialog
        // clears the box again.
        clickBox(d->posCheck());
        ASSERT_TRUE(d->posCheck()->isChecked());
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_FALSE(d->posCheck()->isChecked());
        // Rejecting this modified dialog asks a question; the list of questions is cleared below
        // for that reason.
        d->reject();
    });
    QTest::keyClick(f->grid(), Qt::Key_F3);
    EXPECT_EQ(messages.texts, QStringList{refmsg::otherPosStore()});
    EXPECT_EQ(isPos("01"), 0);
    EXPECT_EQ(isPos("02"), 1);

    // Clearing the mark of the POS store asks; No keeps it, Yes clears it.
    messages.texts.clear();
    questions.clear(); // closing the refused record asked before dropping it
    selectCode(*f, QStringLiteral("02"));
    // Unticking the POS store's box asks the cancelPosQuestion question before saving. No re-ticks
    // the box and leaves the database at 1; yes clears the mark.
    whenModal<TfrmStoreDetail>([&](TfrmStoreDetail *d) {
        clickBox(d->posCheck());
        answer = false;
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(questions, QStringList{refmsg::cancelPosQuestion()});
        EXPECT_TRUE(d->posCheck()->isChecked());
        EXPECT_EQ(isPos("02"), 1);
        // After the No the box is ticked again, so this click unticks it once more for the second
        // attempt.
        clickBox(d->posCheck());
        answer = true;
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(isPos("02"), 0);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    QTest::keyClick(f->grid(), Qt::Key_F3);
    // Two questions in all: the one answered No and the one answered yes. The exit after the save
    // asks nothing.
    EXPECT_EQ(questions.size(), 2);

    // Now store 01 may take the mark.
    selectCode(*f, QStringLiteral("01"));
    // With no store holding the mark, store 01 can take it, and no otherPosStore message appears.
    whenModal<TfrmStoreDetail>([&](TfrmStoreDetail *d) {
        clickBox(d->posCheck());
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    QTest::keyClick(f->grid(), Qt::Key_F3);
    EXPECT_EQ(isPos("01"), 1);
    EXPECT_EQ(messages.texts.filter(refmsg::otherPosStore()).size(), 0);
}

// The POS mark belongs to account sets serving tills; tills that choose
// their store need no POS store either (the list still shows the column).
TEST_P(ReferenceFormsTest, PosMarkOnlyWhereTillsUseOneStore)
{
    // The grid column follows IsPos alone, while the dialog box needs IsPos on and SeleStore off.
    // Only the third case shows both.
    const struct
    {
        bool isPos, seleStore, boxShown, columnShown;
    } cases[] = {
        {false, false, false, false},
        {true, true, false, true},
        {true, false, true, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::to_string(k.isPos) + std::to_string(k.seleStore));
        appContext().IsPos = k.isPos;
        appContext().SeleStore = k.seleStore;
        auto f = openList(QStringLiteral("frmStore"));
        ASSERT_TRUE(f);
        EXPECT_EQ(!f->grid()->isColumnHidden(f->grid()->fieldColumn(QStringLiteral("IsPos"))), k.columnShown);
        whenModal<TfrmStoreDetail>([&](TfrmStoreDetail *d) {
            EXPECT_EQ(d->posCheck()->isVisible(), k.boxShown);
            // Each case saves a store named 总仓, so three stores with the same name and different
            // proposed codes exist at the end.
            type(d->editor(QStringLiteral("Name")), QStringLiteral("总仓"));
            QTest::mouseClick(d->saveButton(), Qt::LeftButton);
            QTest::mouseClick(d->exitButton(), Qt::LeftButton);
        });
        f->action(QStringLiteral("acNew"))->trigger();
    }
    // Stores made without the mark are no POS stores, and are in use.
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM B_Store WHERE IsPos = 0 AND IsUsed = 1")).toInt(), 3);
}

TEST_P(ReferenceFormsTest, StoreTypeIsPickedFromTheTreeAndSuspendStandsForIsUsed)
{
    c->exec(QStringLiteral("INSERT INTO B_StoreType (Code, Name) VALUES ('001', '成品库'), ('002', '原料库')"));
    auto f = openList(QStringLiteral("frmStore"));
    ASSERT_TRUE(f);
    whenModal<TfrmStoreDetail>([&](TfrmStoreDetail *d) {
        type(d->editor(QStringLiteral("Name")), QStringLiteral("原料仓"));
        // The type is not typed: C on it opens the tree.
        whenModal<TfrmStoreType>([](TfrmStoreType *t) {
            EXPECT_TRUE(t->pickerMode());
            t->tree()->setCurrentItem(t->nodeOf(QStringLiteral("002")));
            QTest::mouseClick(t->okButton(), Qt::LeftButton);
        });
        d->editor(QStringLiteral("TypeName"))->setFocus();
        // A key press on the TypeName editor opens the tree instead of typing, which is why the
        // editor ends up holding the type's name rather than "C".
        QTest::keyClick(d->editor(QStringLiteral("TypeName")), Qt::Key_C);
        EXPECT_EQ(textOf(d->editor(QStringLiteral("TypeName"))), QStringLiteral("原料库"));
        // Ticking suspend is stored as IsUsed 0, the inverse of the box.
        clickBox(d->suspendCheck());
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    f->action(QStringLiteral("acNew"))->trigger();
    // The value is trimmed, so any padding on the stored code does not affect the comparison.
    EXPECT_EQ(cell(QStringLiteral("SELECT TypeCode FROM B_Store WHERE Name = '原料仓'")).toString().trimmed(),
              QStringLiteral("002"));
    EXPECT_EQ(cell(QStringLiteral("SELECT IsUsed FROM B_Store WHERE Name = '原料仓'")).toInt(), 0);
    EXPECT_EQ(column(*f, "TypeName"), QStringList{"原料库"});

    // The tree as an editor refuses to delete the type in use.
    MessageRecorder messages;
    auto tree = std::unique_ptr<TfrmStoreType>(
        static_cast<TfrmStoreType *>(Modules::create(QStringLiteral("frmStoreType"), c.get(), nullptr)));
    tree->show();
    EXPECT_EQ(tree->rootNode()->text(0), QStringLiteral("仓库分类"));
    tree->tree()->setCurrentItem(tree->nodeOf(QStringLiteral("002")));
    // Type 002 is used by the new store, so its delete is refused with typeInUse. Type 001 is
    // unused and is deleted, leaving one row.
    QTest::mouseClick(tree->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{masterlistmsg::typeInUse()});
    tree->tree()->setCurrentItem(tree->nodeOf(QStringLiteral("001")));
    QTest::mouseClick(tree->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM B_StoreType")).toInt(), 1);
}

TEST_P(ReferenceFormsTest, BankBalanceFollowsTheOpeningBalance)
{
    // Worked example: with opening 500 and balance 800, changing the opening to 600 moves the
    // balance by +100 to 900. The second change to 550 moves it from 600, not from 500, so by -50,
    // giving 850.
    c->exec(QStringLiteral("INSERT INTO B_Bank (BankId, Code, Name, FirstAmount, Amount) VALUES (3, '03', '建行', 500, 800)"));
    auto f = openList(QStringLiteral("frmBank"));
    ASSERT_TRUE(f);
    selectCode(*f, QStringLiteral("03"));
    whenModal<TfrmReferenceDetail>([&](TfrmReferenceDetail *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("现金银行"));
        type(d->editor(QStringLiteral("FirstAmount")), QStringLiteral("600"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // A second change in the same dialog moves it again.
        type(d->editor(QStringLiteral("FirstAmount")), QStringLiteral("550"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    QTest::keyClick(f->grid(), Qt::Key_F3);
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("SELECT Amount FROM B_Bank WHERE BankId = 3")).toDouble(), 850);
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("SELECT FirstAmount FROM B_Bank WHERE BankId = 3")).toDouble(), 550);

    // The handler is registered before acNew opens the dialog. The new bank gets balance 250.5,
    // equal to its opening balance, and the proposed code 04, after the existing 03.
    whenModal<TfrmReferenceDetail>([&](TfrmReferenceDetail *d) {
        type(d->editor(QStringLiteral("Name")), QStringLiteral("农行"));
        type(d->editor(QStringLiteral("BankCode")), QStringLiteral("6228 4800 1234"));
        type(d->editor(QStringLiteral("FirstAmount")), QStringLiteral("250.5"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    f->action(QStringLiteral("acNew"))->trigger();
    EXPECT_DOUBLE_EQ(cell(QStringLiteral("SELECT Amount FROM B_Bank WHERE Name = '农行'")).toDouble(), 250.5);
    EXPECT_EQ(cell(QStringLiteral("SELECT Code FROM B_Bank WHERE Name = '农行'")).toString(), QStringLiteral("04"));
}

TEST_P(ReferenceFormsTest, InOutKindMustBeChosen)
{
    MessageRecorder messages;
    auto f = openList(QStringLiteral("frmSIOType"));
    ASSERT_TRUE(f);
    whenModal<TfrmSIOTypeDetail>([&](TfrmSIOTypeDetail *d) {
        EXPECT_FALSE(d->inButton()->isChecked());
        EXPECT_FALSE(d->outButton()->isChecked());
        type(d->editor(QStringLiteral("Name")), QStringLiteral("样品出库"));
        // Saving with neither kind chosen is refused with chooseSIOKind, and the refused save
        // leaves B_SIOType at four rows.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{refmsg::chooseSIOKind()});
        EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM B_SIOType")).toInt(), 4);
        clickBox(d->outButton());
        // Out is chosen, so the record is stored with IsIn 0 and the proposed code 01.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // The next record starts with no kind chosen.
        EXPECT_EQ(d->EditMode(), 0);
        EXPECT_FALSE(d->inButton()->isChecked() || d->outButton()->isChecked());
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    f->action(QStringLiteral("acNew"))->trigger();
    EXPECT_EQ(cell(QStringLiteral("SELECT IsIn FROM B_SIOType WHERE Name = '样品出库'")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("SELECT Code FROM B_SIOType WHERE Name = '样品出库'")).toString(), QStringLiteral("01"));
}

TEST_P(ReferenceFormsTest, EmployeeDialogChoosesDepartmentSexAndEducation)
{
    c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES (1, '01', '销售部'), (2, '02', '采购部')"));
    auto f = openList(QStringLiteral("frmEmploy"));
    ASSERT_TRUE(f);
    whenModal<TfrmEmployDetail>([&](TfrmEmployDetail *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("员工资料编辑"));
        // The code editor has focus when the dialog opens, and the salesman flag starts at 0 with
        // its box unticked.
        EXPECT_EQ(d->focusWidget(), d->editor(QStringLiteral("Code")));
        EXPECT_EQ(d->value(QStringLiteral("IsExeMan")).toInt(), 0);
        EXPECT_FALSE(qobject_cast<QCheckBox *>(d->editor(QStringLiteral("IsExeMan")))->isChecked());
        // Index 1 is 采购部, whose DptId of 2 is checked in the saved row below.
        ASSERT_EQ(d->departmentBox()->count(), 2);
        EXPECT_EQ(d->departmentBox()->itemText(1), QStringLiteral("采购部"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("李四"));
        d->departmentBox()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the test
        // emits it for the dialog to take the value. The same is done for the sex and education
        // boxes.
        emit d->departmentBox()->activated(1);
        auto *sex = qobject_cast<QComboBox *>(d->editor(QStringLiteral("Sex")));
        auto *culture = qobject_cast<QComboBox *>(d->editor(QStringLiteral("Culture")));
        ASSERT_TRUE(sex && culture);
        EXPECT_EQ(culture->count(), 9);
        // Sex index 1 is saved as 女, as the row check below expects.
        sex->setCurrentIndex(1);
        emit sex->activated(1);
        culture->setCurrentIndex(culture->findText(QStringLiteral("大专")));
        emit culture->activated(culture->currentIndex());
        clickBox(qobject_cast<QCheckBox *>(d->editor(QStringLiteral("IsExeMan"))));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // "新增" starts the next one as no salesman, the code focused.
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        EXPECT_EQ(d->value(QStringLiteral("IsExeMan")).toInt(), 0);
        // The next record starts with no department chosen, index -1.
        EXPECT_EQ(d->departmentBox()->currentIndex(), -1);
        EXPECT_EQ(d->focusWidget(), d->editor(QStringLiteral("Code")));
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    f->action(QStringLiteral("acNew"))->trigger();
    // The second record was never saved, so each query reads the one employee row.
    const QStringList row{cell(QStringLiteral("SELECT Code FROM B_Employ")).toString(),
                          cell(QStringLiteral("SELECT DptId FROM B_Employ")).toString(),
                          cell(QStringLiteral("SELECT Sex FROM B_Employ")).toString(),
                          cell(QStringLiteral("SELECT Culture FROM B_Employ")).toString(),
                          cell(QStringLiteral("SELECT IsExeMan FROM B_Employ")).toString()};
    EXPECT_EQ(row, (QStringList{"00001", "2", "女", "大专", "1"}));
    EXPECT_EQ(column(*f, "DptName"), QStringList{"采购部"});
}

TEST_P(ReferenceFormsTest, IncomeExpenseTypesCarryTheirKind)
{
    auto tree = std::unique_ptr<TfrmIEType>(
        static_cast<TfrmIEType *>(Modules::create(QStringLiteral("frmIEType"), c.get(), nullptr)));
    tree->show();
    EXPECT_EQ(tree->rootNode()->text(0), QStringLiteral("收支类别"));
    EXPECT_EQ(tree->rootNode()->childCount(), 2); // 收入类, 支出类

    // A new type starts as an expense.
    tree->tree()->setCurrentItem(tree->rootNode());
    whenModal<TfrmIETypeEdit>([](TfrmIETypeEdit *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("收支类别编辑"));
        EXPECT_TRUE(d->expenseButton()->isChecked());
        EXPECT_FALSE(d->incomeButton()->isChecked());
        type(d->nameEdit(), QStringLiteral("其他"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(tree->newButton(), Qt::LeftButton);
    EXPECT_EQ(cell(QStringLiteral("SELECT Flag FROM B_IEType WHERE Code = '003'")).toInt(), 0);

    // Under 收入类: chosen as income.
    tree->tree()->setCurrentItem(tree->nodeOf(QStringLiteral("001")));
    whenModal<TfrmIETypeEdit>([](TfrmIETypeEdit *d) {
        type(d->nameEdit(), QStringLiteral("利息收入"));
        clickBox(d->incomeButton());
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(tree->newButton(), Qt::LeftButton);
    EXPECT_EQ(cell(QStringLiteral("SELECT Flag FROM B_IEType WHERE Code = '001001'")).toInt(), 1);

    // Editing shows the stored kind and keeps a change of it.
    tree->tree()->setCurrentItem(tree->nodeOf(QStringLiteral("001")));
    // Node 001 is stored as income, so the edit dialog shows income ticked; switching to expense
    // stores Flag 0.
    whenModal<TfrmIETypeEdit>([](TfrmIETypeEdit *d) {
        EXPECT_TRUE(d->incomeButton()->isChecked());
        clickBox(d->expenseButton());
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(tree->editButton(), Qt::LeftButton);
    EXPECT_EQ(cell(QStringLiteral("SELECT Flag FROM B_IEType WHERE Code = '001'")).toInt(), 0);
}

// "新增(&A)" of the selection dialogs opens the table's dialog in new mode;
// the list shows the new record afterwards.
TEST_P(ReferenceFormsTest, SelectionDialogsAddThroughTheEditDialog)
{
    // The expected code is the one proposed for the added record. ExeMan also writes to B_Employ
    // and gets 00002, because the Employ case already added 00001.
    const struct
    {
        SelectKind kind;
        const char *table;
        const char *code;
    } cases[] = {
        {SelectKind::Store, "B_Store", "01"},
        {SelectKind::Employ, "B_Employ", "00001"},
        {SelectKind::Department, "B_Department", "01"},
        {SelectKind::Bank, "B_Bank", "03"},
        {SelectKind::PayType, "B_PayType", "01"},
        {SelectKind::SIOType, "B_SIOType", "01"},
        {SelectKind::ExeMan, "B_Employ", "00002"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.table);
        TfrmSelect sel;
        sel.SetConnection(c.get());
        // The request carries the text 新的, the same name given to the new record. The list starts
        // empty and shows one row after the add.
        sel.setRequest(selectRequestFor(k.kind, QStringLiteral("新的")));
        whenModal<TfrmSelect>([&](TfrmSelect *s) {
            ASSERT_TRUE(s->addButton()->isEnabled());
            EXPECT_EQ(s->rowCount(), 0);
            whenModal<TfrmReferenceDetail>([&](TfrmReferenceDetail *d) {
                EXPECT_EQ(d->EditMode(), 0);
                type(d->editor(QStringLiteral("Name")), QStringLiteral("新的"));
                if (auto *sio = qobject_cast<TfrmSIOTypeDetail *>(d))
                    clickBox(sio->inButton());
                // The salesman box is ticked so the added employee belongs under the ExeMan kind.
                if (k.kind == SelectKind::ExeMan)
                    clickBox(qobject_cast<QCheckBox *>(d->editor(QStringLiteral("IsExeMan"))));
                QTest::mouseClick(d->saveButton(), Qt::LeftButton);
                QTest::mouseClick(d->exitButton(), Qt::LeftButton);
            });
            QTest::mouseClick(s->addButton(), Qt::LeftButton);
            EXPECT_EQ(s->rowCount(), 1);
            // Rejecting the selection dialog ends the sel.exec() call that opened it.
            s->reject();
        });
        sel.exec();
        EXPECT_EQ(cell(QStringLiteral("SELECT Code FROM %1 WHERE Name = '新的'").arg(QLatin1String(k.table)))
                      .toString(),
                  QString::fromUtf8(k.code));
        if (k.kind == SelectKind::Employ)
            c->exec(QStringLiteral("UPDATE B_Employ SET Name = '旧的'")); // the salesman case adds its own
    }
}

TEST_P(ReferenceFormsTest, EveryReferenceModuleIsBuilt)
{
    // Each name must report as built after the registration done in SetUp.
    for (const char *m : {"frmStore", "frmStoreType", "frmEmploy", "frmDepartment", "frmBank", "frmPayType",
                          "frmSIOType", "frmIEType"})
        EXPECT_TRUE(Modules::isBuilt(QString::fromUtf8(m))) << m;
}

} // namespace
