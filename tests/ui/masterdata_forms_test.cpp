// The master-data forms on real widgets over a department view: the list
// opens, sorts by title clicks, searches through the condition dialog,
// exports the grid to .xlsx, refuses to delete a used record; the edit
// dialog writes new and changed records with their log lines and asks
// before losing typed data; the type tree adds 001 then 001001; a column
// hidden with the chooser stays hidden after the layout is saved.
#include "app/appcontext.h"
#include "common/xlsxreader.h"
#include "formtest.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "framework/masterlist.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/tfrmaddeditbase.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "framework/ui/tfrmcondition.h"
#include "framework/ui/tfrmsetcolumn.h"
#include "framework/ui/tfrmtreeeditbase.h"
#include "framework/ui/tfrmtypeedit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QXmlStreamReader>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Builds one dictionary column for the department view, with a fixed width of 90; the key flag
// marks the column the list uses to identify rows, which SetUp gives to DptId only.
FieldDef field(const char *name, const char *caption, bool visible, bool key = false)
{
    FieldDef f;
    f.fieldName = QString::fromUtf8(name);
    f.cFieldName = QString::fromUtf8(caption);
    f.fWidth = 90;
    f.isVisible = visible;
    f.isKey = key;
    return f;
}

/// The department dialog as an entity declares it.
class TestDepartmentDetail : public TfrmAddEditBase
{
public:
    // Each pair given to setFields joins a column name to its caption in the dialog; with codes 01
    // to 04 already stored, the new-record test expects this code proposal to offer the
    // two-character code 05.
    explicit TestDepartmentDetail(QWidget *parent) : TfrmAddEditBase(parent)
    {
        setWindowTitle(QStringLiteral("部门设置"));
        setFields({{QStringLiteral("Code"), QStringLiteral("部门代码")},
                   {QStringLiteral("Name"), QStringLiteral("部门名称")}});
        setCodeProposal(2);
    }

protected:
    // Accepts the record only when Name has text other than blanks; otherwise it shows an info
    // message and returns false, so the save stops and the dialog stays open. The edit test checks
    // this exact text and expects it to appear once.
    bool CheckFields() override
    {
        if (!value(QStringLiteral("Name")).toString().trimmed().isEmpty())
            return true;
        ShowMsg(QStringLiteral("名称不能为空！"), MsgKind::Info);
        return false;
    }
};

class MasterFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skipped backend or a failed base setup returns before any database work, so nothing
        // below runs against a connection that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(QStringLiteral("mforms"));

        // Deleting before inserting lets the view row be written again without a duplicate key if
        // the account set already holds it.
        c->exec(QStringLiteral("DELETE FROM S_VTable WHERE VTableID = 'frmDepartment'"));
        // The view's query ends in a where clause filled from the list's condition; after a reset
        // the tests expect that condition to read 1=1, which returns every row.
        c->exec(QStringLiteral("INSERT INTO S_VTable (VTableID, Type, Name, VTSql) VALUES ('frmDepartment', '基础数据', "
                               "'部门资料', 'select DptId, Code, Name from B_Department where %s')"));
        // DptId is stored hidden and marked as key, so the list reports DptId as its key field
        // while showing only code and name.
        Dictionary(*c).saveFieldList(QStringLiteral("frmDepartment"),
                                     {field("DptId", "编号", false, true), field("Code", "部门代码", true),
                                      field("Name", "部门名称", true)});
        c->exec(QStringLiteral("DELETE FROM Q_ModuleQuery WHERE ModuleCode = 'frmDepartment'"));
        // Links the department module to query QDPT, whose only field is Name; the search test
        // picks it as index 0 of the dialog's field choice.
        c->exec(QStringLiteral("INSERT INTO Q_ModuleQuery (ModuleCode, QueryCode) VALUES ('frmDepartment', 'QDPT')"));
        c->exec(QStringLiteral("INSERT INTO Q_QueryField (QueryCode, CName, EName, TableName, DType, RType, IsBase) "
                               "VALUES ('QDPT', '部门名称', 'Name', '', 1, 1, 0)"));
        // Ids 1 and 4 share the name 销售部, so sorting by name alone leaves a tie that the code key
        // decides. The employee row points at department 1, so that department cannot be deleted.
        c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES "
                               "(1, '01', '销售部'), (2, '02', '采购部'), (3, '03', '人事部'), (4, '04', '销售部')"));
        c->exec(QStringLiteral("INSERT INTO B_Employ (EmployId, Code, Name, DptId) VALUES (1, '00001', '张三', 1)"));
    }
    void TearDown() override
    {
        // Clears the save-file chooser, because the export test installs one that captures a
        // QTemporaryDir local to that test.
        setSaveFileChooser({});
        FormTest::TearDown();
    }

    // Wires a list form to the department view, the test's edit dialog and the connection, then
    // waits until its window is active before returning it.
    std::unique_ptr<TfrmBaseDataBase> openList()
    {
        auto f = std::make_unique<TfrmBaseDataBase>();
        f->setModuleCode(QStringLiteral("frmDepartment"));
        f->setViewId(QStringLiteral("frmDepartment"));
        f->setEditDialogFactory([](QWidget *parent) { return new TestDepartmentDetail(parent); });
        f->SetConnection(c.get());
        f->show();
        // Shortcuts reach the active window only.
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return f;
    }
    QStringList column(TfrmBaseDataBase &f, const char *name) { return gridColumn(f.grid(), name); }
    // Finds the row by its Code text and clicks the middle of that cell, so the selection goes
    // through the same mouse path as a user's. The ASSERTs end only this helper, not the calling
    // test.
    void selectCode(TfrmBaseDataBase &f, const char *code)
    {
        const QStringList codes = column(f, "Code");
        const int r = int(codes.indexOf(QString::fromUtf8(code)));
        ASSERT_GE(r, 0) << code;
        const QModelIndex at = f.grid()->model()->index(r, f.grid()->fieldColumn(QStringLiteral("Code")));
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, f.grid()->visualRect(at).center());
        ASSERT_EQ(f.grid()->currentIndex().row(), r);
    }
    /// Back to the list after a dialog: its window active, the grid focused.
    void focusGrid(TfrmBaseDataBase &f)
    {
        // Dialogs take activation away, and the F3 and Return keys sent afterwards reach the list
        // only when its window is active again.
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.grid()->setFocus();
    }
    // Clicks the middle of the column's header section; the tests expect a plain click to replace
    // the sort, and a Ctrl click to add or flip a second sort key.
    void clickTitle(TfrmBaseDataBase &f, const char *name, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QHeaderView *h = f.grid()->horizontalHeader();
        const int col = f.grid()->fieldColumn(QString::fromUtf8(name));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, mods,
                          QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
    }
    QStringList logTexts()
    {
        QStringList out;
        // Ordering by OccurTime keeps repeated log texts in the order they were written, so the
        // tests can compare whole lists.
        QSqlQuery q = c->exec(QStringLiteral("SELECT ExPlain FROM M_SystemLog ORDER BY OccurTime"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QString departmentName(int id)
    {
        // A department that is no longer there reads back as an empty string, which the delete
        // test uses as its check.
        return c->scalar(QStringLiteral("SELECT Name FROM B_Department WHERE DptId = :id"), {{QStringLiteral("id"), id}})
            .toString();
    }

};
ZG_BOTH_BACKENDS(MasterFormsTest);

TEST_P(MasterFormsTest, ListSortsSearchesAndExports)
{
    MessageRecorder messages;
    auto f = openList();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("部门资料"));
    EXPECT_EQ(f->KeyField(), QStringLiteral("DptId"));
    EXPECT_EQ(column(*f, "Code").size(), 4);
    EXPECT_TRUE(f->grid()->isColumnHidden(f->grid()->fieldColumn(QStringLiteral("DptId"))));
    EXPECT_FALSE(f->toolButton(QStringLiteral("tbAA"))->isVisible());
    EXPECT_EQ(f->toolButton(QStringLiteral("tbDel"))->text(), QStringLiteral("删除"));

    // Two sort keys by title clicks: name descending, then code as the
    // second key, first ascending, then descending.
    clickTitle(*f, "Name");
    // A second click on the same title reverses its direction, giving Name DESC.
    clickTitle(*f, "Name");
    // Ctrl keeps Name as the first key and adds Code. Both 销售部 rows tie on the name, so 01 comes
    // before 04; 人事部 and 采购部 follow.
    clickTitle(*f, "Code", Qt::ControlModifier);
    EXPECT_EQ(f->grid()->sortText(), QStringLiteral("Name DESC,Code ASC"));
    EXPECT_EQ(column(*f, "Code"), (QStringList{"01", "04", "03", "02"}));
    // A Ctrl click on a key already in the sort flips only that key, so 04 now comes before 01 and
    // Name stays descending.
    clickTitle(*f, "Code", Qt::ControlModifier);
    EXPECT_EQ(f->grid()->sortText(), QStringLiteral("Name DESC,Code DESC"));
    EXPECT_EQ(column(*f, "Code"), (QStringList{"04", "01", "03", "02"}));

    // Search: names containing 销售.
    whenModal<TfrmCondition>([](TfrmCondition *d) {
        d->fieldChoice()->setCurrentIndex(0);
        type(d->valueEdit(), QStringLiteral("销售"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbSearch")), Qt::LeftButton);
    // The filter keeps the two-key sort, so 04 still comes before 01.
    EXPECT_EQ(column(*f, "Code"), (QStringList{"04", "01"})); // the sort stays
    EXPECT_NE(f->Condition(), QStringLiteral("1=1"));

    // Cancel keeps the condition.
    const QString kept = f->Condition();
    // Cancelling must leave both the condition and the filtered rows (two) unchanged.
    whenModal<TfrmCondition>([](TfrmCondition *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
    f->action(QStringLiteral("acSearch"))->trigger();
    EXPECT_EQ(f->Condition(), kept);
    EXPECT_EQ(column(*f, "Code").size(), 2);

    // Export as shown: visible columns, captions, rows in the grid's order.
    QTemporaryDir dir;
    QString asked;
    // The chooser records the filter it was offered and returns a path with no extension; the file
    // read below ends in .xlsx, so the form adds the extension itself.
    setSaveFileChooser([&](QWidget *, const QString &, const QString &filter) {
        asked = filter;
        return dir.filePath(QStringLiteral("部门"));
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbExport")), Qt::LeftButton);
    EXPECT_TRUE(asked.contains(QLatin1String("*.xlsx")));
    const QMap<QString, QString> cells = readXlsxTexts(dir.filePath(QStringLiteral("部门.xlsx")));
    // Row 1 holds the captions of the visible columns only, so hidden DptId is absent. Rows 2 and
    // 3 follow the grid's current order, 04 then 01.
    const QMap<QString, QString> expected{{"A1", "部门代码"}, {"B1", "部门名称"}, {"A2", "04"},
                                          {"B2", "销售部"},   {"A3", "01"},       {"B3", "销售部"}};
    EXPECT_EQ(cells, expected);

    // Reset in the dialog: every row again.
    whenModal<TfrmCondition>([](TfrmCondition *d) {
        QTest::mouseClick(d->resetButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    f->action(QStringLiteral("acSearch"))->trigger();
    EXPECT_EQ(f->Condition(), QStringLiteral("1=1"));
    EXPECT_EQ(column(*f, "Code").size(), 4);

    // An empty list has nothing to export.
    c->exec(QStringLiteral("DELETE FROM B_Employ"));
    c->exec(QStringLiteral("DELETE FROM B_Department"));
    // Re-reads the now empty table so the grid has no rows before exporting.
    f->requery();
    // Earlier messages are cleared so only the export's message is compared.
    messages.texts.clear();
    f->action(QStringLiteral("acExport"))->trigger();
    EXPECT_EQ(messages.texts, QStringList{masterlistmsg::nothingToExport()});
    EXPECT_TRUE(messages.texts.size() == 1);
}

TEST_P(MasterFormsTest, DeleteLeavesUsedRecordsToTheDatabase)
{
    MessageRecorder messages;
    auto f = openList();

    // Answered No: nothing happens.
    answer = false;
    selectCode(*f, "02");
    QTest::mouseClick(f->toolButton(QStringLiteral("tbDel")), Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{masterlistmsg::confirmDelete()});
    EXPECT_EQ(departmentName(2), QStringLiteral("采购部"));

    // A department with staff: refused by the database's reference.
    answer = true;
    // Department 1 still has an employee, so the database refuses the delete; the list keeps all
    // four rows and keeps department 1 current.
    selectCode(*f, "01");
    QTest::mouseClick(f->toolButton(QStringLiteral("tbDel")), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{masterlistmsg::recordInUse()});
    EXPECT_EQ(departmentName(1), QStringLiteral("销售部"));
    EXPECT_EQ(column(*f, "Code").size(), 4);
    EXPECT_EQ(f->currentKey().toInt(), 1);

    // An unused one goes, from the database and the list.
    messages.texts.clear();
    selectCode(*f, "02");
    // F5 deletes through the keyboard; answer is still true, so the confirmation passes and no
    // message is shown.
    QTest::keyClick(f->grid(), Qt::Key_F5);
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_TRUE(departmentName(2).isEmpty());
    EXPECT_EQ(column(*f, "Code"), (QStringList{"01", "03", "04"}));
    // Counts the delete log lines written over the three delete attempts above.
    EXPECT_EQ(logTexts().filter(QStringLiteral("删除")), (QStringList{"删除部门资料", "删除部门资料"}));
}

TEST_P(MasterFormsTest, EditDialogWritesNewAndChangedRecords)
{
    MessageRecorder messages;
    auto f = openList();

    // New: the code is proposed, the key is the next one, the list re-reads.
    whenModal<TfrmAddEditBase>([this](TfrmAddEditBase *d) {
        // EditMode 0 is the new-record mode: add stays disabled until something has been saved.
        EXPECT_EQ(d->EditMode(), 0);
        EXPECT_FALSE(d->addButton()->isEnabled());
        EXPECT_TRUE(d->saveButton()->isEnabled());
        // Without a name the entity's check stops the save.
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        type(d->editor(QStringLiteral("Name")), QStringLiteral("市场部"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // The proposed code 05 follows the highest stored code 04, and the record gets key 5.
        EXPECT_EQ(qobject_cast<QLineEdit *>(d->editor(QStringLiteral("Code")))->text(), QStringLiteral("05"));
        // After a save the buttons swap: add is enabled and save disabled until the next record is
        // started.
        EXPECT_TRUE(d->addButton()->isEnabled());
        EXPECT_FALSE(d->saveButton()->isEnabled());
        // "新增" starts the next one in the same dialog.
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        // A typed code replaces the proposal; this record gets key 6 and code 10.
        type(d->editor(QStringLiteral("Code")), QStringLiteral("10"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("仓储部"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
        // Both records were saved, so leaving asks nothing.
        EXPECT_TRUE(questions.isEmpty());
    });
    QTest::mouseClick(f->toolButton(QStringLiteral("tbNew")), Qt::LeftButton);
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("名称不能为空！")});
    EXPECT_EQ(departmentName(5), QStringLiteral("市场部"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Code FROM B_Department WHERE DptId = 5")).toString(), QStringLiteral("05"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Code FROM B_Department WHERE DptId = 6")).toString(), QStringLiteral("10"));
    // Four original rows plus the two saved ones, read back into the list after the dialog.
    EXPECT_EQ(column(*f, "Code").size(), 6);

    // Edit the current row; the list shows the new name.
    focusGrid(*f);
    selectCode(*f, "02");
    whenModal<TfrmAddEditBase>([](TfrmAddEditBase *d) {
        // EditMode 1 is the edit mode, and the dialog opens filled from the current row.
        EXPECT_EQ(d->EditMode(), 1);
        EXPECT_EQ(qobject_cast<QLineEdit *>(d->editor(QStringLiteral("Name")))->text(), QStringLiteral("采购部"));
        type(d->editor(QStringLiteral("Name")), QStringLiteral("采购中心"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    // F3 opens the current row for editing.
    QTest::keyClick(f->grid(), Qt::Key_F3);
    EXPECT_EQ(departmentName(2), QStringLiteral("采购中心"));
    EXPECT_TRUE(column(*f, "Name").contains(QStringLiteral("采购中心")));
    // After re-reading, the list stays on the edited row's key.
    EXPECT_EQ(f->currentKey().toInt(), 2);

    // Keeps only the log lines starting with 新增 or 修改: two adds from the first dialog and one
    // change.
    QStringList writes = logTexts().filter(QRegularExpression(QStringLiteral("^(新增|修改)")));
    EXPECT_EQ(writes, (QStringList{"新增部门资料", "新增部门资料", "修改部门资料"}));

    // Enter opens the record to view only.
    focusGrid(*f);
    whenModal<TfrmAddEditBase>([](TfrmAddEditBase *d) {
        EXPECT_EQ(d->EditMode(), 2);
        EXPECT_TRUE(qobject_cast<QLineEdit *>(d->editor(QStringLiteral("Name")))->isReadOnly());
        EXPECT_FALSE(d->saveButton()->isEnabled());
        EXPECT_FALSE(d->addButton()->isEnabled());
        // reject closes the dialog without saving.
        d->reject();
    });
    QTest::keyClick(f->grid(), Qt::Key_Return);

    // Closing with typed data asks; No stays, Yes drops the record.
    answer = false;
    whenModal<TfrmAddEditBase>([this](TfrmAddEditBase *d) {
        type(d->editor(QStringLiteral("Name")), QStringLiteral("未保存部"));
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(questions, QStringList{masterlistmsg::unsavedQuestion()});
        answer = true;
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
    });
    f->action(QStringLiteral("acNew"))->trigger();
    // The dropped record must never reach the table.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Department WHERE Name = '未保存部'")).toInt(), 0);

    // A record whose code and name are empty closes without asking.
    questions.clear();
    // A new record with empty code and name counts as nothing typed, so exit closes without a
    // question.
    whenModal<TfrmAddEditBase>([](TfrmAddEditBase *d) { QTest::mouseClick(d->exitButton(), Qt::LeftButton); });
    f->action(QStringLiteral("acNew"))->trigger();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_P(MasterFormsTest, ColumnChooserAndSavedLayoutSurviveReopening)
{
    {
        auto f = openList();
        whenModal<TfrmSetColumn>([](TfrmSetColumn *d) {
            // Selecting the Name caption and pressing btnLeft takes the column out of the shown
            // set; OK applies the change to the grid.
            const auto found = d->selectList()->findItems(QStringLiteral("部门名称"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            found.first()->setSelected(true);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnLeft")), Qt::LeftButton);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QTest::mouseClick(f->toolButton(QStringLiteral("tbSetColumn")), Qt::LeftButton);
        EXPECT_TRUE(f->grid()->isColumnHidden(f->grid()->fieldColumn(QStringLiteral("Name"))));
        // Saving the options writes the layout; the reopened list shows Name hidden and Code still
        // shown.
        QTest::mouseClick(f->toolButton(QStringLiteral("tbSaveOptions")), Qt::LeftButton);
        f->close();
    }
    auto again = openList();
    EXPECT_TRUE(again->grid()->isColumnHidden(again->grid()->fieldColumn(QStringLiteral("Name"))));
    EXPECT_FALSE(again->grid()->isColumnHidden(again->grid()->fieldColumn(QStringLiteral("Code"))));
    // The stored list still has all three columns, with the key mark kept on the first one.
    const FieldList stored = Dictionary(*c).LoadFieldList(QStringLiteral("frmDepartment"));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_TRUE(stored[0].isKey); // the key mark stays with DptId
}

TEST_P(MasterFormsTest, ViewWithoutKeyShowsTheMessageAndStaysEmpty)
{
    // Replaces the field list with one column and no key, so opening the list shows the no-key
    // message and loads no rows.
    Dictionary(*c).saveFieldList(QStringLiteral("frmDepartment"), {field("Code", "部门代码", true)});
    MessageRecorder messages;
    auto f = openList();
    EXPECT_EQ(messages.texts, QStringList{masterlistmsg::noKeyField()});
    EXPECT_EQ(f->grid()->model()->rowCount(), 0);
}

// ---------------------------------------------------------------- type tree

QStringList childCodes(QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << TfrmTreeEditBase::codeOf(node->child(i));
    return out;
}

TEST_P(MasterFormsTest, TypeTreeAddsRenamesAndDeletes)
{
    // A four-character code fits no level of the tree, so it stays in the table but shows no node.
    // It counts in the totals below: this row plus 001 and 001001 make 3.
    c->exec(QStringLiteral("INSERT INTO B_GoodsType (Code, Name) VALUES ('0021', '坏代码')"));
    MessageRecorder messages;
    TfrmTreeEditBase tree;
    tree.setTableName(QStringLiteral("B_GoodsType"));
    tree.setRootCaption(QStringLiteral("商品分类"));
    // Names B_Goods.TypeCode as a column that uses a type code, so deleting a type that goods
    // still use is refused.
    tree.setUsages({{QStringLiteral("B_Goods"), QStringLiteral("TypeCode")}});
    tree.SetConnection(c.get());
    tree.show();
    QTreeWidgetItem *root = tree.rootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("商品分类"));
    EXPECT_EQ(root->childCount(), 0); // a code of 4 characters fits no level

    // Makes the given node current so the new type goes under it. The code box is disabled because
    // the tree makes the code: 001 under the root, then 001001 under 001.
    auto addUnder = [&](QTreeWidgetItem *parent, const QString &name) {
        tree.tree()->setCurrentItem(parent);
        whenModal<TfrmTypeEdit>([name](TfrmTypeEdit *d) {
            EXPECT_FALSE(d->codeEdit()->isEnabled());
            type(d->nameEdit(), name);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(tree.newButton(), Qt::LeftButton);
    };
    addUnder(root, QStringLiteral("饮料"));
    EXPECT_EQ(childCodes(root), QStringList{"001"});
    QTreeWidgetItem *drinks = tree.nodeOf(QStringLiteral("001"));
    ASSERT_NE(drinks, nullptr);
    addUnder(drinks, QStringLiteral("果汁"));
    EXPECT_EQ(childCodes(drinks), QStringList{"001001"});
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_GoodsType WHERE Code = '001001'")).toString(),
              QStringLiteral("果汁"));

    // Cancel adds nothing.
    tree.tree()->setCurrentItem(root);
    // Cancelling adds no node and no row; the count stays 3.
    whenModal<TfrmTypeEdit>([](TfrmTypeEdit *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
    QTest::mouseClick(tree.newButton(), Qt::LeftButton);
    EXPECT_EQ(root->childCount(), 1);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_GoodsType")).toInt(), 3);

    // Rename.
    QTreeWidgetItem *juice = tree.nodeOf(QStringLiteral("001001"));
    tree.tree()->setCurrentItem(juice);
    whenModal<TfrmTypeEdit>([](TfrmTypeEdit *d) {
        // Editing shows the node's own code, and only the name changes, in both the node and the
        // table.
        EXPECT_EQ(d->codeEdit()->text(), QStringLiteral("001001"));
        type(d->nameEdit(), QStringLiteral("果蔬汁"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(tree.editButton(), Qt::LeftButton);
    EXPECT_EQ(juice->text(0), QStringLiteral("果蔬汁"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_GoodsType WHERE Code = '001001'")).toString(),
              QStringLiteral("果蔬汁"));

    // Deletes: a parent, a used type, then an unused leaf.
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, TypeCode) VALUES (1, '0010010001', '橙汁', '001001')"));
    // Each step selects a node, presses delete and expects one message with the row count
    // unchanged: 001 has a child, and 001001 is in use.
    const struct
    {
        const char *code;
        QString message;
        int typesLeft;
    } steps[] = {
        {"001", masterlistmsg::nodeHasChildren(), 3},
        {"001001", masterlistmsg::typeInUse(), 3},
    };
    for (const auto &s : steps) {
        messages.texts.clear();
        tree.tree()->setCurrentItem(tree.nodeOf(QString::fromUtf8(s.code)));
        QTest::mouseClick(tree.deleteButton(), Qt::LeftButton);
        EXPECT_EQ(messages.texts, QStringList{s.message}) << s.code;
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_GoodsType")).toInt(), s.typesLeft);
    }
    // With the goods gone the leaf is unused, so the delete asks for confirmation and then removes
    // both the node and the row.
    c->exec(QStringLiteral("DELETE FROM B_Goods"));
    tree.tree()->setCurrentItem(juice);
    QTest::mouseClick(tree.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(questions, QStringList{masterlistmsg::confirmDeleteType()});
    EXPECT_EQ(tree.nodeOf(QStringLiteral("001001")), nullptr);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_GoodsType WHERE Code = '001001'")).toInt(), 0);
}

TEST_P(MasterFormsTest, TypeTreeAsPicker)
{
    c->exec(QStringLiteral("INSERT INTO B_ClientType (Code, Name) VALUES ('001', '批发'), ('001001', '大客户')"));
    // Each case opens a fresh tree. In picker mode, a double click or Enter picks the node's code
    // and name and hides the tree. As an editor the tree stays visible and picks nothing.
    const struct
    {
        bool picker;
        bool viaEnter;
        const char *code;
        const char *name;
    } cases[] = {
        {true, false, "001001", "大客户"},
        {true, true, "001", "批发"},
        {false, false, "", ""}, // as an editor a double click picks nothing
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.code) + (k.viaEnter ? " enter" : " double click"));
        TfrmTreeEditBase tree;
        tree.setTableName(QStringLiteral("B_ClientType"));
        tree.setRootCaption(QStringLiteral("客户分类"));
        tree.setPickerMode(k.picker);
        tree.SetConnection(c.get());
        tree.show();
        // An empty code in a case still needs a node to click, so 001001 is used.
        QTreeWidgetItem *node = tree.nodeOf(QString::fromUtf8(k.code[0] ? k.code : "001001"));
        ASSERT_NE(node, nullptr);
        // Expanding every node makes 001001, a child of 001, visible so it can be clicked.
        tree.tree()->expandAll();
        tree.tree()->setCurrentItem(node);
        // The tree must be exposed before its item rects can be measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
        tree.tree()->doItemsLayout(); // the expanded rows get their places now
        if (k.viaEnter) {
            QTest::keyClick(tree.tree(), Qt::Key_Return);
        } else {
            const QRect r = tree.tree()->visualItemRect(node);
            // The single click makes the node current through the mouse before the double click on
            // the same point picks it.
            QTest::mouseClick(tree.tree()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(tree.tree()->viewport(), Qt::LeftButton, {}, r.center());
        }
        EXPECT_EQ(tree.SelectedCode(), QString::fromUtf8(k.code));
        EXPECT_EQ(tree.SelectedName(), QString::fromUtf8(k.name));
        EXPECT_EQ(tree.isVisible(), !k.picker);
    }
}

} // namespace
