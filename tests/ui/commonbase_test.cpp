// The common form base on a real form: rights applied to the six
// rights-controlled actions, refusal without the base right, caption and log
// on show and close, keyboard navigation between fields, Esc, and the print
// menu built from the module's templates.
#include "app/appcontext.h"
#include "common/testenv.h"
#include "db/connection.h"
#include "framework/rights.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace zg;
using namespace zg::test;

namespace {

/// A module form with one field of each kind the navigation treats apart,
/// in tab order: edit, edit, combo box, memo, list, edit.
class TfrmFields : public framework::TfrmCommonBase
{
public:
    TfrmFields()
    {
        // Qt's default tab order follows the order in which children are created, so the
        // construction order here sets the order of focus moves.
        auto *layout = new QVBoxLayout(this);
        edit1 = add<QLineEdit>(layout, "edtFirst");
        edit2 = add<QLineEdit>(layout, "edtSecond");
        combo = add<QComboBox>(layout, "cbxKind");
        // Three entries, so the arrow test can move from the first entry to the second.
        combo->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        memo = add<QTextEdit>(layout, "memNote");
        list = add<QListWidget>(layout, "lstItems");
        // Two items, so the list has a distinct first and last row.
        list->addItems({QStringLiteral("一"), QStringLiteral("二")});
        edit3 = add<QLineEdit>(layout, "edtLast");
    }
    template <class W>
    W *add(QVBoxLayout *layout, const char *name)
    {
        // Parented to the form, so the form owns and deletes it; it is named and appended to the
        // layout.
        auto *w = new W(this);
        w->setObjectName(QLatin1String(name));
        layout->addWidget(w);
        return w;
    }
    QLineEdit *edit1, *edit2, *edit3;
    QComboBox *combo;
    QTextEdit *memo;
    QListWidget *list;
};

class CommonBaseTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The whole application context is saved because login() changes the operator; TearDown
        // restores it.
        m_savedCtx = appContext();
        c = newAccountDatabase(QStringLiteral("form"));
        c->exec(QStringLiteral("DELETE FROM B_Operator")); // the seed's operator is replaced
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES "
                               "(1, '01', '系统管理员', 1), (2, '02', '张三', 0)"));
        // By default the tests run as the system manager 01.
        login("01", "系统管理员");
    }
    void TearDown() override
    {
        appContext() = m_savedCtx;
        // The connection is closed before the backend tears down.
        c.reset();
        BackendTest::TearDown();
    }
    void login(const char *code, const char *name)
    {
        // Only the code and the name change; the rights are read for the current code when a form
        // is shown.
        appContext().OperatorCode = QString::fromUtf8(code);
        appContext().OperatorName = QString::fromUtf8(name);
    }
    void grant(const QString &module, const QString &right)
    {
        // Rights are always granted to operator 02.
        c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', :m, :r)"),
                {{QStringLiteral("m"), module}, {QStringLiteral("r"), right}});
    }
    // The form gets its module and connection but is not shown; showing it applies the rights and
    // writes the log.
    std::unique_ptr<TfrmFields> makeForm(const QString &module = QStringLiteral("frmGoods"))
    {
        auto f = std::make_unique<TfrmFields>();
        f->setModuleCode(module);
        f->SetConnection(c.get());
        return f;
    }
    QStringList logTexts(const QString &user)
    {
        QStringList out;
        // Entries for one user, in the order they occurred.
        QSqlQuery q = c->exec(QStringLiteral("SELECT ExPlain FROM M_SystemLog WHERE UserName = :u ORDER BY OccurTime"),
                              {{QStringLiteral("u"), user}});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    /// Shows the form as the active window so that keys reach its fields.
    void showActive(QWidget &f)
    {
        f.show();
        f.activateWindow();
        // A failed wait ends only this helper with a fatal failure.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }

    std::unique_ptr<db::Connection> c;

private:
    AppContext m_savedCtx;
};

TEST_P(CommonBaseTest, RightsDecideTheSixActions)
{
    const QStringList six = framework::rightsControlledActions();
    // A system manager with no right rows gets all six actions. Operator 02 with only base right
    // 001 gets none of them, and adding 003 and 007 enables exactly acEdit and acExport.
    const struct
    {
        const char *what;
        const char *code;
        const char *name;
        QStringList rights; // granted to 02 in frmGoods
        QStringList enabled;
    } cases[] = {
        {"system manager, no rows", "01", "系统管理员", {}, six},
        {"base right only", "02", "张三", {"001"}, {}},
        {"base right, edit and export", "02", "张三", {"001", "003", "007"}, {"acEdit", "acExport"}},
    };
    for (const auto &k : cases) {
        // Rights are cleared before each case so that earlier grants do not carry over.
        c->exec(QStringLiteral("DELETE FROM S_UserRight"));
        for (const QString &r : k.rights)
            grant(QStringLiteral("frmGoods"), r);
        login(k.code, k.name);
        MessageRecorder messages;
        auto f = makeForm();
        // Rights are applied on show.
        f->show();
        EXPECT_FALSE(f->RightsRefused()) << k.what;
        EXPECT_TRUE(messages.texts.isEmpty()) << k.what;
        for (const QString &a : six) {
            const bool on = k.enabled.contains(a);
            EXPECT_EQ(f->action(a)->isEnabled(), on) << k.what << " " << a.toStdString();
            // The tag follows the enabled state: 1 when on, 0 when off.
            EXPECT_EQ(f->actionTag(a), on ? 1 : 0) << k.what << " " << a.toStdString();
        }
        // Actions outside the six are never touched by the rights.
        EXPECT_TRUE(f->action(QStringLiteral("acSearch"))->isEnabled()) << k.what;
        EXPECT_TRUE(f->action(QStringLiteral("acClose"))->isEnabled()) << k.what;
        // The title comes from the module name, 货品资料 for frmGoods.
        EXPECT_EQ(f->windowTitle(), QStringLiteral("货品资料")) << k.what;
        f->close();
    }
}

TEST_P(CommonBaseTest, WithoutBaseRightTheFormSaysSoAndClosesItself)
{
    // Right 002 alone does not open the form without the base right 001.
    grant(QStringLiteral("frmGoods"), QStringLiteral("002")); // a right, not the base one
    login("02", "张三");
    MessageRecorder messages;
    auto f = makeForm();
    // The refusal closes the form through a posted close; should it stay
    // open, the guard closes it after a few passes of the loop.
    bool closedByGuard = false;
    int passes = 0;
    QTimer guard;
    // With interval 0 the timer fires on each pass of the event loop. After more than 3 passes
    // with the form still visible, the guard rejects it.
    guard.setInterval(0);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (f->isVisible() && ++passes > 3) {
            closedByGuard = true;
            f->reject();
        }
    });
    guard.start();
    // exec() runs the modal loop, in which the posted close from the refusal is delivered.
    const int result = f->exec();
    guard.stop();
    EXPECT_FALSE(closedByGuard);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(f->RightsRefused());
    // The message is compared exactly, trailing space included.
    EXPECT_EQ(messages.texts, QStringList{"您没有授权使用该功能！ "});
    for (const QString &a : framework::rightsControlledActions())
        EXPECT_FALSE(f->action(a)->isEnabled()) << a.toStdString();
    // A refused form still logs its entry and its exit.
    EXPECT_EQ(logTexts(QStringLiteral("张三")), (QStringList{"进入货品资料", "正常退出货品资料"}));
}

TEST_P(CommonBaseTest, ShowAndCloseAreLoggedOnceUnderTheModuleName)
{
    {
        auto f = makeForm();
        f->show();
        f->show(); // a second show is no second entry
        EXPECT_EQ(logTexts(QStringLiteral("系统管理员")), QStringList{"进入货品资料"});
        // reject() and close() are both called, yet one exit is logged.
        f->reject();
        f->close();
    }
    // After the scope ends the form is destroyed, and the log holds exactly one entry and one
    // exit.
    EXPECT_EQ(logTexts(QStringLiteral("系统管理员")), (QStringList{"进入货品资料", "正常退出货品资料"}));

    // A form whose module is not in the dictionary logs nothing and keeps its caption.
    c->exec(QStringLiteral("DELETE FROM M_SystemLog"));
    // frmNoSuchModule has no name in the dictionary.
    auto g = makeForm(QStringLiteral("frmNoSuchModule"));
    g->setWindowTitle(QStringLiteral("原标题"));
    g->show();
    g->close();
    EXPECT_TRUE(logTexts(QStringLiteral("系统管理员")).isEmpty());
    EXPECT_EQ(g->windowTitle(), QStringLiteral("原标题"));
}

TEST_P(CommonBaseTest, KeysMoveBetweenFields)
{
    auto f = makeForm();
    showActive(*f);
    const struct
    {
        const char *what;
        QWidget *from;
        Qt::Key key;
        QWidget *to;
    } cases[] = {
        {"Enter in an edit goes on", f->edit1, Qt::Key_Return, f->edit2},
        {"keypad Enter too", f->edit1, Qt::Key_Enter, f->edit2},
        {"Down goes on", f->edit1, Qt::Key_Down, f->edit2},
        {"Up goes back", f->edit2, Qt::Key_Up, f->edit1},
        {"Enter in a combo box goes on", f->combo, Qt::Key_Return, f->memo},
        {"arrows stay in a closed combo box", f->combo, Qt::Key_Down, f->combo},
        {"Enter stays in a memo", f->memo, Qt::Key_Return, f->memo},
        {"Up stays in a memo", f->memo, Qt::Key_Up, f->memo},
        {"Up on a list's first item leaves it", f->list, Qt::Key_Up, f->memo},
        {"Down on a list's last item leaves it", f->list, Qt::Key_Down, f->edit3},
    };
    for (const auto &k : cases) {
        // The list's current row is placed at the edge the key points out of: the first row for
        // Up, the last for Down.
        if (k.from == f->list)
            f->list->setCurrentRow(k.key == Qt::Key_Up ? 0 : f->list->count() - 1);
        k.from->setFocus();
        // Focus is asserted first, so a failure to focus is not reported as a wrong key move.
        ASSERT_EQ(QApplication::focusWidget(), k.from) << k.what;
        QTest::keyClick(k.from, k.key);
        EXPECT_EQ(QApplication::focusWidget(), k.to) << k.what;
    }

    // Inside a list the arrows move between its items.
    f->list->setCurrentRow(0);
    f->list->setFocus();
    // From row 0, Down moves to row 1 and focus stays in the list.
    QTest::keyClick(f->list, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f->list);
    EXPECT_EQ(f->list->currentRow(), 1);

    // The arrows pick the entry of a closed combo box.
    f->combo->setCurrentIndex(0);
    f->combo->setFocus();
    // In a closed combo box Down selects the next entry, index 1.
    QTest::keyClick(f->combo, Qt::Key_Down);
    EXPECT_EQ(f->combo->currentIndex(), 1);

    // Enter in a memo is a new line.
    f->memo->clear();
    f->memo->setFocus();
    QTest::keyClicks(f->memo, "ab");
    QTest::keyClick(f->memo, Qt::Key_Return);
    QTest::keyClicks(f->memo, "c");
    EXPECT_EQ(f->memo->toPlainText(), QStringLiteral("ab\nc"));

    // Enter never presses a default button: the form stays open.
    f->edit3->setFocus();
    // edtLast is the final field, and Enter there does not close the form.
    QTest::keyClick(f->edit3, Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
}

TEST_P(CommonBaseTest, EscClosesTheForm)
{
    auto f = makeForm();
    showActive(*f);
    f->edit2->setFocus();
    // Esc from a field rejects the form and logs the exit like any other close.
    QTest::keyClick(f->edit2, Qt::Key_Escape);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_EQ(logTexts(QStringLiteral("系统管理员")), (QStringList{"进入货品资料", "正常退出货品资料"}));
}

TEST_P(CommonBaseTest, PrintMenuListsTheModulesTemplates)
{
    // Two templates belong to frmGoods and one to frmClient, which must not appear in the frmGoods
    // menu.
    for (const auto &[module, name] : {std::pair{"frmGoods", "货品标签"}, std::pair{"frmClient", "客户清单"},
                                       std::pair{"frmGoods", "货品清单"}})
        c->exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName) VALUES (:m, :n)"),
                {{QStringLiteral("m"), QString::fromUtf8(module)}, {QStringLiteral("n"), QString::fromUtf8(name)}});
    QStringList expected;
    // The ids are assigned by the database, so the expected names "R<id>" are read back from it.
    QSqlQuery q = c->exec(QStringLiteral("SELECT RptId, RptName FROM M_Report WHERE ModuleId = 'frmGoods' ORDER BY RptId"));
    while (q.next())
        expected << QStringLiteral("R%1 %2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    // The templates are followed by a separator and the design item named "New".
    expected << QStringLiteral("- ") << QStringLiteral("New 设计报表...");

    auto describe = [](QMenu &menu) {
        QStringList items;
        for (QAction *a : menu.actions())
            items << (a->isSeparator() ? QStringLiteral("- ") : a->objectName() + QLatin1Char(' ') + a->text());
        return items;
    };
    auto f = makeForm();
    QMenu menu;
    f->BuildPrintMenu(&menu);
    EXPECT_EQ(describe(menu), expected);
    f->BuildPrintMenu(&menu); // building again replaces the items
    EXPECT_EQ(describe(menu), expected);

    auto g = makeForm(QStringLiteral("frmStore"));
    // frmStore has no templates. Building into the same menu leaves only the separator and the
    // design item, so old items are removed.
    g->BuildPrintMenu(&menu);
    EXPECT_EQ(describe(menu), (QStringList{"- ", "New 设计报表..."}));
}

// Runs every TEST_P of this fixture on each of the two backends.
ZG_BOTH_BACKENDS(CommonBaseTest);

} // namespace
