// The rights editor, the operator list with its edit dialog, and the view
// dictionary editor, driven through their widgets; the tests check what
// reaches the database.
#include "app/appcontext.h"
#include "app/operators.h"
#include "app/rights_admin.h"
#include "app/ui/tfrmoperator.h"
#include "app/ui/tfrmsetright.h"
#include "dialogs_testkit.h"
#include "framework/dictionary.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/modules.h"
#include "framework/ui/tsysview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>

using namespace zg;
using namespace zg::test;

namespace {

// Finds any button by its object name and clicks it. The ASSERT ends only this helper when the
// name is missing, which leaves the test to fail on its next checks.
void press(QWidget *form, const char *name)
{
    auto *b = form->findChild<QAbstractButton *>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

void showActive(QWidget &w)
{
    // Waiting until the window is active lets the mouse clicks, the key clicks and the focus
    // checks that follow act on it.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

/// Lets posted events and zero timers run; true once `w` is hidden.
bool closesItself(QWidget &w)
{
    // Twenty rounds are enough for a close posted by the form itself, and the loop stops early
    // once the window is hidden.
    for (int i = 0; i < 20 && w.isVisible(); ++i)
        QCoreApplication::processEvents();
    return !w.isVisible();
}

// Every test gets a fresh account database with operators 02 Zhang and 03 Li added. It is logged
// in as system manager 01, and `talk` answers and records the form's messages and questions.
class RightsFormsTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The whole context is copied so that login changes made by a test go back in TearDown.
        m_saved = appContext();
        c = newAccountDatabase(QStringLiteral("rforms"));
        // Together with the operator the account set already holds, there are three operators, and
        // later tests count on that.
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES "
                               "(2, '02', 'Zhang', 0), (3, '03', 'Li', 0)"));
        login("01", "系统管理员");
    }
    void TearDown() override
    {
        appContext() = m_saved;
        c.reset();
        BackendTest::TearDown();
    }
    // Only the context fields change; no password is checked.
    void login(const char *code, const char *name)
    {
        appContext().OperatorCode = QString::fromUtf8(code);
        appContext().OperatorName = QString::fromUtf8(name);
    }
    QStringList rights(const QString &user)
    {
        QStringList out;
        // Each right comes back as "Module:Right", ordered by module and then by right, so lists
        // compare in a fixed order. The user code is bound, not inlined.
        QSqlQuery q = c->exec(QStringLiteral("SELECT ModuleCode, RightCode FROM S_UserRight WHERE UserCode = :u "
                                             "ORDER BY ModuleCode, RightCode"),
                              {{QStringLiteral("u"), user}});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }

    std::unique_ptr<db::Connection> c;
    Conversation talk;

private:
    AppContext m_saved;
};

// ---------------------------------------------------------------- rights editor

class SetRightTest : public RightsFormsTest
{
protected:
    void open()
    {
        // The editor is always opened for operator 02, and the label is expected to show the name
        // passed here.
        form = std::make_unique<app::TfrmSetRight>(QStringLiteral("02"), QStringLiteral("Zhang"));
        form->SetConnection(c.get());
        showActive(*form);
        modules = form->findChild<QListWidget *>(QStringLiteral("lstModule"));
        grid = form->findChild<QTableWidget *>(QStringLiteral("grdRight"));
        groups = form->findChild<QComboBox *>(QStringLiteral("cbxGroup"));
        // A renamed widget makes all three lookups fail here instead of crashing later.
        ASSERT_TRUE(modules && grid && groups);
    }
    /// Clicks the check box cell of a right by its code.
    void clickRight(const char *code)
    {
        for (int r = 0; r < grid->rowCount(); ++r) {
            // Each row keeps its right code in column 0 under UserRole + 1; the visible text is
            // not used.
            if (grid->item(r, 0)->data(Qt::UserRole + 1).toString() == QLatin1String(code)) {
                const QRect cell = grid->visualItemRect(grid->item(r, 1));
                // The check box cell of column 1 is clicked, so the form's own click handling
                // applies its rules instead of the state being set directly.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        }
        // A code missing from the grid is a non-fatal failure, so the steps that follow still run.
        ADD_FAILURE() << "no right " << code;
    }
    QStringList shownChecked() const
    {
        QStringList out;
        // Codes are read in grid order, so expected lists follow the order of the grid rows.
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1)->data(Qt::CheckStateRole).toInt() == Qt::Checked)
                out << grid->item(r, 0)->data(Qt::UserRole + 1).toString();
        return out;
    }
    void clickModule(int row, Qt::KeyboardModifiers mods = {})
    {
        const QRect r = modules->visualItemRect(modules->item(row));
        // With Ctrl the click adds the item to the selection and makes it current; without it the
        // click selects only that module.
        QTest::mouseClick(modules->viewport(), Qt::LeftButton, mods, r.center());
    }

    std::unique_ptr<app::TfrmSetRight> form;
    QListWidget *modules = nullptr;
    QTableWidget *grid = nullptr;
    QComboBox *groups = nullptr;
};

TEST_P(SetRightTest, CheckBoxesFollowTheRules)
{
    open();
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lblUser"))->text(), QStringLiteral("Zhang"));
    // The editor opens on the SYS group with its first module current.
    EXPECT_EQ(groups->currentData().toString(), QStringLiteral("SYS"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("选择权限"));
    ASSERT_EQ(modules->currentRow(), 0);

    const struct
    {
        const char *click;
        QStringList checked;
    } steps[] = {
        {"003", {"001", "003"}}, // an ordinary right brings the base right
        {"007", {"001", "003", "007"}},
        {"003", {"001", "007"}}, // unchecking leaves the others
        {"001", {}},             // unchecking the base right clears all
        {"001", {"001"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.click);
        clickRight(s.click);
        EXPECT_EQ(shownChecked(), s.checked);
    }
    // No message is raised for any of these clicks.
    EXPECT_TRUE(talk.messages.isEmpty());
    EXPECT_TRUE(rights(QStringLiteral("02")).isEmpty()) << "nothing is written before 授权";
}

TEST_P(SetRightTest, GrantGivesTheMarksToEverySelectedModule)
{
    // frmChangePass starts with 001 and 004, so the grant below has to replace them.
    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES "
                           "('02', 'frmChangePass', '001'), ('02', 'frmChangePass', '004')"));
    open();
    // Row 0 is frmOperator and row 1 is frmChangePass; after the Ctrl click both are selected and
    // frmChangePass is current.
    clickModule(1, Qt::ControlModifier); // both modules selected, the second current
    EXPECT_EQ(modules->selectedItems().size(), 2);
    EXPECT_EQ(shownChecked(), (QStringList{"001", "004"})) << "marks of the current module";
    clickRight("002");
    // 002 is checked and 004 unchecked, so the marks are 001 and 002.
    clickRight("004");
    press(form.get(), "btnGrant");
    // The current module's marks are written to every selected module, and they replace that
    // module's earlier marks: 004 is gone from frmChangePass.
    EXPECT_EQ(rights(QStringLiteral("02")),
              (QStringList{"frmChangePass:001", "frmChangePass:002", "frmOperator:001", "frmOperator:002"}));
    // After a grant nothing counts as changed, so moving on asks no question.
    EXPECT_FALSE(form->checklist().changed());
    EXPECT_TRUE(talk.questions.isEmpty());
}

TEST_P(SetRightTest, MovingAfterAChangeOffersToGrant)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Each round starts from the same stored rights, so the answer of the previous round
        // cannot carry over.
        c->exec(QStringLiteral("DELETE FROM S_UserRight"));
        c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES "
                               "('02', 'frmSystemLog', '001')"));
        talk.questions.clear();
        // The answer is given before the click that raises the question.
        talk.answer = yes;
        open();
        // 002 also brings the base right, so the unsaved marks are 001 and 002.
        clickRight("002"); // on frmOperator, the only selected module
        clickModule(2);    // frmSystemLog
        EXPECT_EQ(talk.questions, (QStringList{app::kRightsChanged}));
        const QStringList expected = yes ? QStringList{"frmOperator:001", "frmOperator:002", "frmSystemLog:001"}
                                         : QStringList{"frmSystemLog:001"};
        // A yes writes frmOperator's marks before moving; a no drops them.
        EXPECT_EQ(rights(QStringLiteral("02")), expected);
        // frmSystemLog's stored 001 is shown after either answer.
        EXPECT_EQ(shownChecked(), (QStringList{"001"})) << "marks of the new module";
        // Without a change, moving asks nothing.
        clickModule(0);
        // The change was granted or dropped, so moving back raises no second question.
        EXPECT_EQ(talk.questions.size(), 1);
        // The editor is closed before the next round opens a new one.
        form.reset();
    }
}

TEST_P(SetRightTest, GroupWithoutBaseRightWarnsAndKeepsTheMark)
{
    // The BLIST group offers only rights 002 and 006, with no base right, which the two-row check
    // below relies on.
    c->exec(QStringLiteral("INSERT INTO S_ModuleGroupRight (MGroupCode, RightCode) VALUES ('BLIST', '002'), "
                           "('BLIST', '006')"));
    open();
    groups->setCurrentIndex(groups->findData(QStringLiteral("BLIST")));
    ASSERT_GT(modules->count(), 0);
    EXPECT_EQ(modules->item(0)->text(), QStringLiteral("采购订单"));
    ASSERT_EQ(grid->rowCount(), 2);
    clickRight("006");
    ASSERT_EQ(talk.messages.size(), 1);
    EXPECT_EQ(talk.messages[0].text, app::kNoBaseRight);
    // The warning carries an empty caption.
    EXPECT_EQ(talk.messages[0].caption, QString());
    // The warning does not undo the click; 006 stays checked alone.
    EXPECT_EQ(shownChecked(), (QStringList{"006"}));
    press(form.get(), "btnGrant");
    EXPECT_EQ(rights(QStringLiteral("02")), (QStringList{"frmBOrderBillList:006"}));
}

ZG_BOTH_BACKENDS(SetRightTest);

// ---------------------------------------------------------------- operators

class OperatorFormsTest : public RightsFormsTest
{
protected:
    std::unique_ptr<app::TfrmOperatorDetail> detail()
    {
        // Each call makes a new, unshown dialog bound to the test connection; the caller owns it.
        auto d = std::make_unique<app::TfrmOperatorDetail>();
        d->SetConnection(c.get());
        return d;
    }
    static void type(QWidget *form, const char *edit, const QString &text)
    {
        auto *e = form->findChild<QLineEdit *>(QLatin1String(edit));
        ASSERT_NE(e, nullptr) << edit;
        // The edit is cleared and then typed into key by key, so the dialog's editing signals fire
        // as they would for a user.
        e->clear();
        QTest::keyClicks(e, text);
    }
    int selectCode(framework::DbGrid *grid, const QString &code)
    {
        // The row is matched on the Code value of the row set, not the shown text. The row is
        // selected and its index returned, or -1 when no row matches.
        framework::RowSet *rows = grid->rowSet();
        for (int r = 0; r < rows->rowCount(); ++r) {
            if (rows->value(r, QStringLiteral("Code")).toString() == code) {
                grid->selectRow(r);
                return r;
            }
        }
        return -1;
    }
};

TEST_P(OperatorFormsTest, NewOperatorIsSavedWithAHashedPassword)
{
    auto d = detail();
    d->startNew();
    showActive(*d);
    type(d.get(), "edtCode", QStringLiteral("10"));
    type(d.get(), "edtName", QStringLiteral("Zhao"));
    type(d.get(), "edtPassword", QStringLiteral("s3cret"));
    type(d.get(), "edtConfirm", QStringLiteral("s3cret"));
    press(d.get(), "spSave");
    EXPECT_TRUE(talk.messages.isEmpty());

    const QString stored = c->scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '10'")).toString();
    // The password is stored as an encoded argon2id string, not as the typed text, and
    // verifyPassword checks it against the plain text.
    EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(app::verifyPassword(stored, QStringLiteral("s3cret")));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Operator WHERE Code = '10'")).toString(), QStringLiteral("Zhao"));
    // Saving a new operator also gives it right 008 on three modules.
    EXPECT_EQ(rights(QStringLiteral("10")), (QStringList{"BuyPrice:008", "QueryHisBill:008", "SalePrice:008"}));
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open after a save";
    // After the save the confirmation edit is emptied, so the next save needs the password typed
    // again.
    EXPECT_TRUE(d->findChild<QLineEdit *>(QStringLiteral("edtConfirm"))->text().isEmpty());
}

TEST_P(OperatorFormsTest, RefusalsWriteNothing)
{
    const struct
    {
        const char *what;
        const char *code, *name, *password, *confirm;
        QString message;
        const char *focus;
    } cases[] = {
        {"empty code", "  ", "Zhao", "", "", app::kOperatorCodeEmpty, "edtCode"},
        {"empty name", "10", " ", "", "", app::kOperatorNameEmpty, "edtName"},
        {"password differs", "10", "Zhao", "a", "b", app::kPasswordMismatch, "edtPassword"},
        {"duplicate code", "02", "Zhao", "x", "x", QStringLiteral("保存数据失败！已存在相同的代码！"), "edtCode"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        talk.messages.clear();
        auto d = detail();
        d->startNew();
        showActive(*d);
        type(d.get(), "edtCode", QString::fromUtf8(k.code));
        type(d.get(), "edtName", QString::fromUtf8(k.name));
        type(d.get(), "edtPassword", QString::fromUtf8(k.password));
        type(d.get(), "edtConfirm", QString::fromUtf8(k.confirm));
        press(d.get(), "spSave");
        ASSERT_EQ(talk.messages.size(), 1);
        EXPECT_EQ(talk.messages[0].text, k.message);
        EXPECT_EQ(talk.messages[0].kind, MsgKind::Info);
        // Each refusal moves the focus to the edit that caused it.
        EXPECT_EQ(QApplication::focusWidget(), d->findChild<QLineEdit *>(QLatin1String(k.focus)));
        // After any refusal there are still three operators, no rights for the new code, and 02's
        // rights and empty password unchanged.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Operator")).toInt(), 3);
        EXPECT_TRUE(rights(QStringLiteral("10")).isEmpty());
        EXPECT_TRUE(rights(QStringLiteral("02")).isEmpty());
        EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("02"), QString()));
    }
}

// A stored password is never shown; saving without typing it twice again is
// refused, retyping it replaces it.
TEST_P(OperatorFormsTest, EditingKeepsOrReplacesThePassword)
{
    // The stored value is read after hashing, so the check below compares the edit with what the
    // database holds.
    app::setOperatorPassword(*c, QStringLiteral("02"), QStringLiteral("old"));
    const QString before = c->scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '02'")).toString();
    auto d = detail();
    d->startEdit(*app::readOperator(*c, 2));
    showActive(*d);
    // The edit never shows the stored hash.
    EXPECT_NE(d->findChild<QLineEdit *>(QStringLiteral("edtPassword"))->text(), before);
    type(d.get(), "edtName", QStringLiteral("Zhang San"));
    press(d.get(), "spSave");
    // The confirmation edit is empty after opening, so saving without retyping fails the match and
    // the name is not written.
    EXPECT_EQ(talk.texts(), (QStringList{app::kPasswordMismatch}));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Operator WHERE Code = '02'")).toString(), QStringLiteral("Zhang"));

    type(d.get(), "edtPassword", QStringLiteral("new"));
    type(d.get(), "edtConfirm", QStringLiteral("new"));
    press(d.get(), "spSave");
    // The list still holds only the earlier refusal: the second save added no message.
    EXPECT_EQ(talk.messages.size(), 1);
    EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("02"), QStringLiteral("new")));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Operator WHERE Code = '02'")).toString(),
              QStringLiteral("Zhang San"));
}

TEST_P(OperatorFormsTest, OnlyASystemManagerOpensTheList)
{
    // Registration lets Modules::create resolve frmOperator.
    app::registerOperatorForms();
    // Operator 02 holds the module's base right, so the refusal below comes from not being a
    // system manager, not from missing rights.
    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmOperator', '001')"));
    for (const bool manager : {false, true}) {
        SCOPED_TRACE(manager ? "manager" : "operator with the module's right");
        talk.messages.clear();
        // The conditional operator runs one of the two logins for the round.
        manager ? login("01", "系统管理员") : login("02", "Zhang");
        std::unique_ptr<framework::TfrmCommonBase> f(
            framework::Modules::create(QStringLiteral("frmOperator"), c.get(), nullptr));
        ASSERT_NE(dynamic_cast<app::TfrmOperator *>(f.get()), nullptr);
        f->show();
        if (manager) {
            EXPECT_TRUE(talk.messages.isEmpty());
            // The manager's list stays open and shows all three operators.
            EXPECT_FALSE(closesItself(*f));
            EXPECT_EQ(dynamic_cast<app::TfrmOperator *>(f.get())->grid()->rowSet()->rowCount(), 3);
        } else {
            EXPECT_EQ(talk.texts(), (QStringList{app::kOnlySysManager}));
            EXPECT_TRUE(closesItself(*f));
            // The refused operator leaves no system log line.
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM M_SystemLog WHERE UserName = 'Zhang'")).toInt(), 0);
        }
    }
}

TEST_P(OperatorFormsTest, SystemManagerRowsAreProtected)
{
    app::TfrmOperator f;
    f.SetConnection(c.get());
    showActive(f);
    // Row 0 must hold operator 01, the system manager; selectCode returns its row index.
    ASSERT_EQ(selectCode(f.grid(), QStringLiteral("01")), 0);
    const struct
    {
        const char *button;
        QString message;
    } cases[] = {
        {"tbEdit", app::kCannotEditSysManager},
        {"tbDel", app::kCannotDeleteSysManager},
        {"tbAA", app::kSysManagerHasAllRights},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.button);
        talk.messages.clear();
        // The driver records any dialog that opens during the click; none may open for a protected
        // row.
        ModalDriver driver; // any dialog opening here is a failure
        press(&f, k.button);
        EXPECT_EQ(talk.texts(), (QStringList{k.message}));
        EXPECT_TRUE(driver.seen.isEmpty());
    }
    EXPECT_TRUE(talk.questions.isEmpty());
    // Operator 1 is still in the database after every attempt.
    EXPECT_TRUE(app::readOperator(*c, 1).has_value());
}

TEST_P(OperatorFormsTest, GrantOpensTheRightsEditorAndDeleteAsksFirst)
{
    app::TfrmOperator f;
    f.SetConnection(c.get());
    showActive(f);
    ASSERT_GE(selectCode(f.grid(), QStringLiteral("02")), 0);
    {
        ModalDriver driver;
        QString user, who;
        // The handler checks which user the rights editor was opened for, then rejects it so the
        // press returns.
        driver.expect(QStringLiteral("TfrmSetRight"), [&](QDialog *d) {
            who = static_cast<app::TfrmSetRight *>(d)->userCode();
            user = d->findChild<QLabel *>(QStringLiteral("lblUser"))->text();
            d->reject();
        });
        press(&f, "tbAA");
        EXPECT_TRUE(driver.allDone());
        EXPECT_TRUE(driver.unexpected.isEmpty());
        EXPECT_EQ(who, QStringLiteral("02"));
        EXPECT_EQ(user, QStringLiteral("Zhang"));
    }

    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmGoods', '001')"));
    // With the answer false, the question is asked but the operator stays.
    talk.answer = false;
    press(&f, "tbDel");
    EXPECT_EQ(talk.questions, (QStringList{QStringLiteral("你真的要删除该资料吗？")}));
    EXPECT_TRUE(app::readOperator(*c, 2).has_value());
    talk.answer = true;
    // 02 is selected again before the second delete.
    ASSERT_GE(selectCode(f.grid(), QStringLiteral("02")), 0);
    press(&f, "tbDel");
    EXPECT_FALSE(app::readOperator(*c, 2).has_value());
    // Deleting an operator also removes its rights, and the list is reloaded to the two operators
    // left.
    EXPECT_TRUE(rights(QStringLiteral("02")).isEmpty());
    EXPECT_EQ(f.grid()->rowSet()->rowCount(), 2);
}

ZG_BOTH_BACKENDS(OperatorFormsTest);

// ---------------------------------------------------------------- view dictionary

class SysViewFormTest : public RightsFormsTest
{
protected:
    void SetUp() override
    {
        RightsFormsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The key field Code carries the caption 仓库代码 and width 70, and the tests check that
        // regeneration keeps both.
        framework::FieldDef code;
        code.itemNo = 1;
        code.fieldName = QStringLiteral("Code");
        code.cFieldName = QStringLiteral("仓库代码");
        code.fWidth = 70;
        code.isKey = true;
        // The group holds this test's view only, without the master-data
        // lists every account set brings.
        c->exec(QStringLiteral("DELETE FROM S_VTable WHERE Type = '基础数据'"));
        // The view's SQL holds a %s slot, and its field list is stored as JSON built from the
        // definition above.
        c->exec(QStringLiteral("INSERT INTO S_VTable (VTableID, Type, Name, VTSql, Fields) VALUES "
                               "('zStores', '基础数据', 'Stores', 'select Code from B_Store where %s', :f)"),
                {{QStringLiteral("f"), framework::fieldListToJson(QStringLiteral("zStores"), {code})}});
        framework::registerFrameworkForms();
        form.reset(framework::Modules::create(QStringLiteral("SysView"), c.get(), nullptr));
        ASSERT_NE(dynamic_cast<framework::TSysView *>(form.get()), nullptr);
        showActive(*form);
        views = form->findChild<QTableWidget *>(QStringLiteral("grdViews"));
        sql = form->findChild<QPlainTextEdit *>(QStringLiteral("memSql"));
        fields = form->findChild<framework::DbGrid *>(QStringLiteral("grdFields"));
        ASSERT_TRUE(views && sql && fields);
        auto *group = form->findChild<QComboBox *>(QStringLiteral("cbxGroup"));
        // Choosing the group loads its views, which must be exactly zStores.
        group->setCurrentIndex(group->findText(QStringLiteral("基础数据")));
        ASSERT_EQ(views->rowCount(), 1);
    }
    void TearDown() override
    {
        form.reset();
        RightsFormsTest::TearDown();
    }
    /// Types a new SQL text into the memo and leaves it.
    void retypeSql(const QString &text)
    {
        // The whole memo is selected and deleted so only the new text remains.
        sql->setFocus();
        sql->selectAll();
        QTest::keyClick(sql, Qt::Key_Delete);
        QTest::keyClicks(sql, text);
        // Moving the focus out of the memo is what triggers the question about regenerating the
        // fields.
        form->findChild<QLineEdit *>(QStringLiteral("edtName"))->setFocus();
    }
    QStringList shownFields() const
    {
        QStringList out;
        framework::RowSet *rows = fields->rowSet();
        // Each field is shown as "FieldName/CFieldName", so both the name and the caption are
        // compared.
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->value(r, QStringLiteral("FieldName")).toString() + QLatin1Char('/')
                       + rows->value(r, QStringLiteral("CFieldName")).toString();
        return out;
    }
    framework::FieldList storedFields()
    {
        // Reads what the database holds, as opposed to what the form shows.
        return framework::Dictionary(*c).LoadFieldList(QStringLiteral("zStores"));
    }

    std::unique_ptr<framework::TfrmCommonBase> form;
    QTableWidget *views = nullptr;
    QPlainTextEdit *sql = nullptr;
    framework::DbGrid *fields = nullptr;
};

TEST_P(SysViewFormTest, EditedSqlRegeneratesTheFieldListAndSaves)
{
    EXPECT_EQ(views->item(0, 0)->text(), QStringLiteral("Stores"));
    EXPECT_EQ(sql->toPlainText(), QStringLiteral("select Code from B_Store where %s"));
    EXPECT_EQ(shownFields(), (QStringList{"Code/仓库代码"}));

    retypeSql(QStringLiteral("select Code, Name, IsPos from B_Store where %s"));
    EXPECT_EQ(talk.questions, (QStringList{framework::kAskGenerateFields}));
    // The existing field keeps its caption, and the new fields take their own names as captions.
    EXPECT_EQ(shownFields(), (QStringList{"Code/仓库代码", "Name/Name", "IsPos/IsPos"}));
    // Regeneration changes only the form; the stored list still has one field until 保存.
    EXPECT_EQ(storedFields().size(), 1) << "nothing is stored before 保存";

    press(form.get(), "btnSave");
    EXPECT_TRUE(talk.messages.isEmpty()) << talk.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT VTSql FROM S_VTable WHERE VTableID = 'zStores'")).toString(),
              QStringLiteral("select Code, Name, IsPos from B_Store where %s"));
    const framework::FieldList stored = storedFields();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(framework::GetKeyField(stored), QStringLiteral("Code"));
    // The width of the regenerated Code field is still 70, and the new third field gets number 3
    // and is visible.
    EXPECT_EQ(stored[0].fWidth, 70);
    EXPECT_EQ(stored[2].fieldName, QStringLiteral("IsPos"));
    EXPECT_EQ(stored[2].itemNo, 3);
    EXPECT_TRUE(stored[2].isVisible);
}

TEST_P(SysViewFormTest, DecliningOrBadSqlLeavesTheFieldList)
{
    // A no keeps the old field list while the new SQL stays in the memo.
    talk.answer = false;
    retypeSql(QStringLiteral("select Code, Name from B_Store where %s"));
    EXPECT_EQ(talk.questions.size(), 1);
    EXPECT_EQ(shownFields(), (QStringList{"Code/仓库代码"}));

    talk.answer = true;
    // "frm" in place of "from" makes the SQL invalid; even with a yes the error is reported and
    // the list is left as it was.
    retypeSql(QStringLiteral("select Code frm B_Store"));
    EXPECT_EQ(talk.texts(), (QStringList{framework::kSqlSyntaxError}));
    EXPECT_EQ(shownFields(), (QStringList{"Code/仓库代码"}));

    // 取消 drops the edited SQL.
    press(form.get(), "btnCancel");
    EXPECT_EQ(sql->toPlainText(), QStringLiteral("select Code from B_Store where %s"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT VTSql FROM S_VTable WHERE VTableID = 'zStores'")).toString(),
              QStringLiteral("select Code from B_Store where %s"));
}

TEST_P(SysViewFormTest, NewViewIsSavedAndDeleteActsAtOnce)
{
    press(form.get(), "btnNew");
    // New puts the focus in the id edit, so typing goes straight into it.
    EXPECT_EQ(QApplication::focusWidget(), form->findChild<QLineEdit *>(QStringLiteral("edtId")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zNew"));
    QTest::keyClicks(form->findChild<QLineEdit *>(QStringLiteral("edtName")), QStringLiteral("New list"));
    press(form.get(), "btnSave");
    EXPECT_TRUE(talk.messages.isEmpty()) << talk.texts().join(QLatin1Char('|')).toStdString();
    QSqlQuery q = c->exec(QStringLiteral("SELECT Type, Name, Fields FROM S_VTable WHERE VTableID = 'zNew'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("基础数据"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("New list"));
    // A view saved without SQL is stored with an empty field list, under the group currently
    // chosen.
    EXPECT_TRUE(framework::fieldListFromJson(q.value(2).toString()).isEmpty());
    ASSERT_EQ(views->rowCount(), 2);

    // Delete: the current view goes from the database before any 保存.
    ASSERT_EQ(views->currentRow(), 0);
    EXPECT_EQ(views->item(0, 0)->text(), QStringLiteral("New list"));
    press(form.get(), "btnDelete");
    // scalar returns an invalid value when no row matches, which shows the row is gone at once,
    // with no 保存.
    EXPECT_FALSE(c->scalar(QStringLiteral("SELECT 1 FROM S_VTable WHERE VTableID = 'zNew'")).isValid());
    EXPECT_EQ(views->rowCount(), 1);
    // Only the current view is deleted; zStores is untouched.
    EXPECT_TRUE(c->scalar(QStringLiteral("SELECT 1 FROM S_VTable WHERE VTableID = 'zStores'")).isValid());
}

ZG_BOTH_BACKENDS(SysViewFormTest);

} // namespace
