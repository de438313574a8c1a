// The account-set chooser, the creation dialog and the account information
// form, driven through their widgets on a fresh data folder with the demo
// account set.

#include "app/operators.h"
#include "app/ui/tfrmaccount.h"
#include "app/ui/tfrmaccountinfo.h"
#include "app/ui/tfrmcreateaccount.h"
#include "db/dbutils.h"
#include "dialogs_testkit.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>

namespace zg::test {
namespace {

// Each hotkey below needs Ctrl, Alt and Shift together. The end of HideShowAndFilterKeys shows
// that two of them do nothing.
constexpr auto kHotKeys = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

// Holds one chooser built on the fixture's registry and connection. TearDown destroys it before
// the base fixture tears those down.
class Chooser : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        dlg = std::make_unique<app::TfrmAccount>(*registry);
        dlg->SetConnection(&conn);
    }
    void TearDown() override
    {
        dlg.reset();
        DialogsFixture::TearDown();
    }

    // Looked up by object name on each call, so a renamed widget makes this null.
    QTableView *grid() const { return dlg->findChild<QTableView *>(QStringLiteral("grdAccount")); }
    QStringList listed() const
    {
        QStringList out;
        // Column 1 holds the database name, which the tests compare against; column 0 carries the
        // account-set name header.
        for (int r = 0; r < grid()->model()->rowCount(); ++r)
            out << grid()->model()->index(r, 1).data().toString();
        return out;
    }
    // Shows the dialog and selects dbName's row by its position in listed(). A name that is not
    // listed fails the assertion.
    void showAndSelect(const QString &dbName)
    {
        dlg->show();
        const int row = int(listed().indexOf(dbName));
        ASSERT_GE(row, 0) << dbName.toStdString();
        grid()->selectRow(row);
    }
    QString createSet(const QString &name, const QString &dbName)
    {
        // Registers a set through the app function rather than the creation dialog, so tests start
        // with it already listed. Returns dbName unchanged.
        const app::CreateResult r = app::createAccountSet(conn, *registry, name, dbName);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return dbName;
    }

    std::unique_ptr<app::TfrmAccount> dlg;
};

TEST_F(Chooser, SelectOrDoubleClickOpensTheAccountSet)
{
    createSet(QStringLiteral("第二套帐"), QStringLiteral("B2"));
    // Runs once with the select button and once with a double click. Each pass resets the app
    // context, switches back to msdb and builds its own dialog, so the second pass starts as the
    // first did.
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "button");
        appContext() = AppContext{};
        conn.use(QStringLiteral("msdb"));
        app::TfrmAccount d(*registry);
        d.SetConnection(&conn);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto *g = d.findChild<QTableView *>(QStringLiteral("grdAccount"));
        // Two rows: the demo set and B2, which sits at row 1.
        ASSERT_EQ(g->model()->rowCount(), 2);
        EXPECT_EQ(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("帐套名称"));
        if (doubleClick) {
            const QRect cell = g->visualRect(g->model()->index(1, 0));
            // A real double click: press and release, then the double click.
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            g->selectRow(1);
            click(&d, "btnSelect");
        }
        // Both paths open B2: the dialog hides, the connection moves to that database and the app
        // context takes its database and set names.
        EXPECT_TRUE(d.opened());
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(conn.database(), QStringLiteral("B2"));
        EXPECT_EQ(appContext().DBName, QStringLiteral("B2"));
        EXPECT_EQ(appContext().AccSetName, QStringLiteral("第二套帐"));
        EXPECT_EQ(appContext().AccountStatus, 1) << "a fresh options row is in use";
    }
}

TEST_F(Chooser, RefusesAnAccountSetOfAnotherKind)
{
    createSet(QStringLiteral("旧版帐套"), QStringLiteral("OLD1"));
    // Status 2 differs from what createSet stores, so the chooser must refuse this set.
    registry->connection().exec(QStringLiteral("UPDATE AccountSet SET Status = 2 WHERE DBName = 'OLD1'"));
    showAndSelect(QStringLiteral("OLD1"));
    click(dlg.get(), "btnSelect");
    EXPECT_EQ(talk.texts(), QStringList{QStringLiteral("软件版本与帐套不符！不能使用该帐套。")});
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->opened());
    // After the refusal the dialog stays open and the connection stays on msdb.
    EXPECT_EQ(conn.database(), QStringLiteral("msdb"));
}

TEST_F(Chooser, EmptyListSelectDoesNothing)
{
    // With the demo removed the list is empty. Select then does nothing and shows no message.
    registry->remove(app::kDemoDbName);
    dlg->show();
    click(dlg.get(), "btnSelect");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->opened());
    EXPECT_TRUE(talk.messages.isEmpty());
}

TEST_F(Chooser, HideShowAndFilterKeys)
{
    createSet(QStringLiteral("第二套帐"), QStringLiteral("B2"));
    showAndSelect(QStringLiteral("B2"));
    // Reads B2's stored preview flag, which decides whether the default listing includes it.
    auto preview = [&] { return registry->byDbName(QStringLiteral("B2"))->preview; };

    // H with "no": nothing changes.
    talk.answer = false;
    // talk.answer is what every confirmation question returns. With false, H asks its question and
    // the flag stays set.
    QTest::keyClick(grid(), Qt::Key_H, kHotKeys);
    EXPECT_EQ(talk.questions, QStringList{QStringLiteral("您真的要设置〖第二套帐〗为隐藏状态吗？")});
    EXPECT_TRUE(preview());

    talk.answer = true;
    QTest::keyClick(grid(), Qt::Key_H, kHotKeys);
    EXPECT_FALSE(preview());
    EXPECT_EQ(listed(), QStringList{app::kDemoDbName});

    // P lists hidden sets too, and O goes back to listing visible ones only.
    QTest::keyClick(grid(), Qt::Key_P, kHotKeys);
    EXPECT_EQ(listed(), (QStringList{app::kDemoDbName, QStringLiteral("B2")}));
    QTest::keyClick(grid(), Qt::Key_O, kHotKeys);
    EXPECT_EQ(listed(), QStringList{app::kDemoDbName});

    // B2 is hidden from the listing again, so P is needed to list and select it before G makes it
    // visible.
    QTest::keyClick(grid(), Qt::Key_P, kHotKeys);
    grid()->selectRow(int(listed().indexOf(QStringLiteral("B2"))));
    QTest::keyClick(grid(), Qt::Key_G, kHotKeys);
    EXPECT_EQ(talk.questions.last(), QStringLiteral("您真的要设置帐套〖第二套帐〗为可见状态吗？"));
    EXPECT_TRUE(preview());
    QTest::keyClick(grid(), Qt::Key_O, kHotKeys);
    EXPECT_EQ(listed(), (QStringList{app::kDemoDbName, QStringLiteral("B2")}));

    // Without all three modifiers the keys mean nothing to the chooser.
    talk.questions.clear();
    QTest::keyClick(grid(), Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(talk.questions.isEmpty());
    EXPECT_TRUE(preview());
}

TEST_F(Chooser, DeleteOfAccountSetWhoseDatabaseIsGoneAsksNothing)
{
    // With its database already dropped, Delete only removes B2's registry entry.
    createSet(QStringLiteral("第二套帐"), QStringLiteral("B2"));
    ASSERT_TRUE(db::DropDatabase(conn, QStringLiteral("B2")));
    showAndSelect(QStringLiteral("B2"));
    // ModalDriver records each modal dialog that opens, so an empty seen list proves no login
    // dialog came up.
    ModalDriver driver;
    click(dlg.get(), "btnDelete");
    EXPECT_TRUE(driver.seen.isEmpty()) << "no administrator login";
    EXPECT_TRUE(talk.questions.isEmpty()) << "no confirmation";
    EXPECT_FALSE(registry->byDbName(QStringLiteral("B2")).has_value());
    EXPECT_EQ(listed(), QStringList{app::kDemoDbName});
}

TEST_F(Chooser, DeleteNeedsAdministratorPasswordAndConfirmation)
{
    struct Case
    {
        const char *name;
        bool adminOk;
        bool confirm;
        bool deleted;
    };
    // Order matters: only the last case deletes B2, so the earlier ones can still select it.
    const Case cases[] = {
        {"login cancelled", false, true, false},
        {"answered no", true, false, false},
        {"answered yes", true, true, true},
    };
    createSet(QStringLiteral("第二套帐"), QStringLiteral("B2"));
    {
        // The administrator gets a password in B2 itself. The enclosing block closes that
        // connection before the cases run.
        addOperator(QStringLiteral("B2"), 1, QStringLiteral("01"), QStringLiteral("系统管理员"), true);
        db::Connection b;
        ASSERT_TRUE(b.open(server->settings(), QStringLiteral("B2")));
        app::setOperatorPassword(b, QStringLiteral("01"), QStringLiteral("boss"));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        talk.questions.clear();
        talk.answer = c.confirm;
        showAndSelect(QStringLiteral("B2"));
        ModalDriver driver;
        // Registers a handler for the admin login dialog: it either cancels or types the password
        // and confirms.
        driver.expect(QStringLiteral("TfrmAdminLogin"), [&](QDialog *d) {
            if (!c.adminOk) {
                click(d, "btnCancel");
                return;
            }
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("edtPassword")), QStringLiteral("boss"));
            click(d, "btnOK");
        });
        click(dlg.get(), "btnDelete");
        EXPECT_TRUE(driver.allDone());
        EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u',').toStdString();
        // The delete question comes only after a successful login.
        EXPECT_EQ(talk.questions.size(), c.adminOk ? 1 : 0);
        if (c.adminOk)
            EXPECT_EQ(talk.questions.first(), QStringLiteral("你真的要删除 [ 第二套帐 ] 吗？"));
        // A yes removes both the registry row and the database, and otherwise both stay. The
        // chooser's connection stays on msdb either way.
        EXPECT_EQ(registry->byDbName(QStringLiteral("B2")).has_value(), !c.deleted);
        EXPECT_EQ(db::DatabaseExists(conn, QStringLiteral("B2")), !c.deleted);
        EXPECT_EQ(conn.database(), QStringLiteral("msdb"));
    }
    // Across all cases only questions were asked, never a message shown.
    EXPECT_TRUE(talk.messages.isEmpty()) << talk.texts().join(u'|').toStdString();
}

TEST_F(Chooser, NewAccountSetAppearsInTheList)
{
    dlg->show();
    ModalDriver driver;
    // Handles the creation dialog the chooser opens and replaces its default database name with
    // NEW1.
    driver.expect(QStringLiteral("TfrmCreateAccount"), [](QDialog *d) {
        auto *db = d->findChild<QLineEdit *>(QStringLiteral("edtDBName"));
        db->clear();
        QTest::keyClicks(db, QStringLiteral("NEW1"));
        click(d, "btnCreate");
    });
    click(dlg.get(), "btnCreate");
    EXPECT_TRUE(driver.allDone());
    // The chooser lists the new set once the creation dialog has closed.
    EXPECT_EQ(listed(), (QStringList{app::kDemoDbName, QStringLiteral("NEW1")}));
}

// ---------------------------------------------------------------- creation

class CreateAccount : public DialogsFixture
{
};

// Each case enters one bad name pair and expects exactly one message with the caption shown, focus
// on the field at fault, empty results and the dialog still open. An empty expected message means
// only its presence is checked.
TEST_F(CreateAccount, RefusalsPointAtTheField)
{
    struct Case
    {
        QString name, dbName, message;
        const char *focus;
    };
    // The second case reuses the demo's account-set name and the third its database name; both
    // refusals focus the name field. The last two cases check only the focus, with no message
    // text.
    const Case cases[] = {
        {QStringLiteral("新帐"), QStringLiteral("9abc"), QStringLiteral("数据库名的第一个字符不能为数字!  "), "edtDBName"},
        {QStringLiteral("演示帐套(标准版)"), QStringLiteral("FRESH"), QStringLiteral("已存在相同的帐套名或者数据库名!  "),
         "edtAccSetName"},
        {QStringLiteral("新帐"), app::kDemoDbName, QStringLiteral("已存在相同的帐套名或者数据库名!  "), "edtAccSetName"},
        {QStringLiteral("  "), QStringLiteral("FRESH"), QString(), "edtAccSetName"},
        {QStringLiteral("新帐"), QStringLiteral("a-b"), QString(), "edtDBName"},
    };
    // No case may add a registry entry.
    const int before = int(registry->list().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dbName.toStdString());
        talk.messages.clear();
        app::TfrmCreateAccount dlg(*registry);
        dlg.SetConnection(&conn);
        dlg.show();
        auto *name = dlg.findChild<QLineEdit *>(QStringLiteral("edtAccSetName"));
        auto *db = dlg.findChild<QLineEdit *>(QStringLiteral("edtDBName"));
        // Every fresh dialog starts with these defaults, which each case then overwrites.
        EXPECT_EQ(name->text(), QStringLiteral("第一套帐"));
        EXPECT_EQ(db->text(), QStringLiteral("A2002"));
        name->setText(c.name);
        db->setText(c.dbName);
        click(&dlg, "btnCreate");
        ASSERT_EQ(talk.messages.size(), 1);
        if (!c.message.isEmpty())
            EXPECT_EQ(talk.messages.first().text, c.message);
        EXPECT_EQ(talk.messages.first().caption, QStringLiteral("提示"));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.findChild<QProgressBar *>()->isVisible()) << "stays visible after a refused check";
        EXPECT_EQ(dlg.focusWidget(), dlg.findChild<QLineEdit *>(QLatin1String(c.focus)));
        EXPECT_TRUE(dlg.accSetName().isEmpty());
        EXPECT_TRUE(dlg.dbName().isEmpty());
    }
    EXPECT_EQ(registry->list().size(), before);
}

TEST_F(CreateAccount, CreatesWithProgressAndRegistersKindThree)
{
    // Only the name is set, padded with spaces, so the default database name A2002 is kept.
    app::TfrmCreateAccount dlg(*registry);
    dlg.SetConnection(&conn);
    dlg.show();
    auto *bar = dlg.findChild<QProgressBar *>();
    EXPECT_FALSE(bar->isVisible());
    QList<int> progress;
    // Records each value the progress bar takes during creation; the expected sequence is 30, 90,
    // 100.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { progress << v; });
    dlg.findChild<QLineEdit *>(QStringLiteral("edtAccSetName"))->setText(QStringLiteral("  第一套帐 "));
    click(&dlg, "btnCreate");
    EXPECT_EQ(talk.texts(), QStringList{QStringLiteral("恭喜您! 创建帐套成功。 ")});
    EXPECT_EQ(progress, (QList<int>{30, 90, 100}));
    EXPECT_FALSE(dlg.isVisible());
    // The name is trimmed before it is stored and returned.
    EXPECT_EQ(dlg.accSetName(), QStringLiteral("第一套帐"));
    EXPECT_EQ(dlg.dbName(), QStringLiteral("A2002"));
    const auto row = registry->byDbName(QStringLiteral("A2002"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->accSetName, QStringLiteral("第一套帐"));
    // The registered row has kind app::AccountKind, is visible and is not the POS set.
    EXPECT_EQ(row->status, app::AccountKind);
    EXPECT_TRUE(row->preview);
    EXPECT_FALSE(row->isPos);
}

// ---------------------------------------------------------------- account information

class AccountInfo : public DialogsFixture
{
protected:
    // Each test gets a second set, B2, with administrator 01, next to the demo.
    void SetUp() override
    {
        DialogsFixture::SetUp();
        const app::CreateResult r = app::createAccountSet(conn, *registry, QStringLiteral("分店帐套"), QStringLiteral("B2"));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        addOperator(QStringLiteral("B2"), 1, QStringLiteral("01"), QStringLiteral("系统管理员"), true);
    }

    struct Form
    {
        std::unique_ptr<app::TfrmAccountInfo> dlg;
        QCheckBox *pos = nullptr;
    };
    // Returns to msdb, makes dbName the current set with operator 01, then shows the form, which
    // reads that set's data. Precondition: the set is registered.
    Form open(const QString &dbName)
    {
        conn.use(QStringLiteral("msdb"));
        openAccountSet(dbName);
        appContext().OperatorCode = QStringLiteral("01");
        Form f;
        f.dlg = std::make_unique<app::TfrmAccountInfo>(*registry);
        f.dlg->SetConnection(&conn);
        f.dlg->show();
        f.pos = f.dlg->findChild<QCheckBox *>(QStringLiteral("chkIsPos"));
        return f;
    }
    // Precondition: dbName is registered, since the optional is dereferenced directly.
    bool isPos(const QString &dbName) { return registry->byDbName(dbName)->isPos; }

    // Shown when a second set would become the POS set; its lines are broken with \r\n.
    const QString kOnlyOne = QStringLiteral("发现已有一个帐套被设置为POS帐套！\r\n系统只允许一个帐套为POS帐套，如果要想把该帐套\r\n"
                                            "设置为POS帐套，请先取消当前的POS帐套。");
    const QString kDoNotCancel = QStringLiteral("如果前台有POS机正在使用,请不要取消该POS帐套！");
};

TEST_F(AccountInfo, OnlyOneAccountSetServesTheTills)
{
    // The three blocks depend on each other in order. The demo starts as the POS set, gives that
    // up in the second block, and only then can B2 take it.
    ASSERT_TRUE(isPos(app::kDemoDbName));
    {
        // The demo is the POS account set: ticking another one is refused.
        Form f = open(QStringLiteral("B2"));
        EXPECT_FALSE(f.pos->isChecked());
        f.pos->click();
        // The refused tick reverts the box at once with an error message, and OK then stores
        // nothing.
        EXPECT_FALSE(f.pos->isChecked());
        ASSERT_EQ(talk.messages.size(), 1);
        EXPECT_EQ(talk.messages.first().text, kOnlyOne);
        EXPECT_EQ(talk.messages.first().kind, MsgKind::Error);
        click(f.dlg.get(), "btnOK");
        EXPECT_FALSE(isPos(QStringLiteral("B2")));
    }
    talk.messages.clear();
    {
        // Unticking the demo warns and is stored.
        Form f = open(app::kDemoDbName);
        EXPECT_TRUE(f.pos->isChecked());
        EXPECT_TRUE(talk.messages.isEmpty());
        f.pos->click();
        ASSERT_EQ(talk.messages.size(), 1);
        EXPECT_EQ(talk.messages.first().text, kDoNotCancel);
        // Unticking is allowed but first shows a warning, not an error.
        EXPECT_EQ(talk.messages.first().kind, MsgKind::Warning);
        click(f.dlg.get(), "btnOK");
        EXPECT_FALSE(isPos(app::kDemoDbName));
        EXPECT_FALSE(appContext().IsPos);
    }
    talk.messages.clear();
    {
        Form f = open(QStringLiteral("B2"));
        f.pos->click();
        EXPECT_TRUE(f.pos->isChecked());
        click(f.dlg.get(), "btnOK");
        EXPECT_TRUE(isPos(QStringLiteral("B2")));
        EXPECT_TRUE(appContext().IsPos) << "options reloaded after saving";
    }
    EXPECT_TRUE(talk.messages.isEmpty()) << talk.texts().join(u'|').toStdString();
}

TEST_F(AccountInfo, TwoPosRowsUntickOnOpeningAndStoreZero)
{
    // Marks B2 as POS directly in the registry, so two rows claim it.
    registry->setIsPos(registry->byDbName(QStringLiteral("B2"))->accSetId, true);
    Form f = open(QStringLiteral("B2"));
    // On opening, the form unticks B2 and shows the one-POS message. OK then stores false for B2,
    // and the demo keeps its flag.
    EXPECT_FALSE(f.pos->isChecked());
    EXPECT_EQ(talk.texts(), QStringList{kOnlyOne});
    click(f.dlg.get(), "btnOK");
    EXPECT_FALSE(isPos(QStringLiteral("B2")));
    EXPECT_TRUE(isPos(app::kDemoDbName));
}

TEST_F(AccountInfo, SavesCompanyDataAndOptionsOnlyOnConfirm)
{
    // Cancel runs first, so its checks see B2 untouched; the confirm pass then saves the same
    // edits.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "确定" : "取消");
        Form f = open(QStringLiteral("B2"));
        // Quotes in the company name must come back from the database verbatim.
        f.dlg->findChild<QLineEdit *>(QStringLiteral("edtCorpName"))->setText(QStringLiteral("杭州'分店\"有限公司"));
        auto *tax = f.dlg->findChild<QLineEdit *>(QStringLiteral("edtTaxRate"));
        // The tax edit is cleared and then typed into, so the text 13 reaches it through key
        // events.
        tax->clear();
        QTest::keyClicks(tax, QStringLiteral("13"));
        f.dlg->findChild<QRadioButton *>(QStringLiteral("rbGetPrice2"))->click();
        f.dlg->findChild<QCheckBox *>(QStringLiteral("chkNegStock"))->click();
        click(f.dlg.get(), confirm ? "btnOK" : "btnCancel");
        EXPECT_FALSE(f.dlg->isVisible());

        // Reads back by the current account id from appContext, which open() set.
        QSqlQuery q = conn.exec(QStringLiteral("SELECT CorpName, TaxRate, GetPrice, NegStock FROM S_AccountInfo "
                                               "WHERE AccountId = :id"),
                                {{QStringLiteral("id"), appContext().AccSetID}});
        ASSERT_TRUE(q.next());
        if (confirm) {
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("杭州'分店\"有限公司"));
            EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 13.0);
            // GetPrice 2 comes from the second price radio button and NegStock 1 from the ticked
            // box. The app context is reloaded to match.
            EXPECT_EQ(q.value(2).toInt(), 2);
            EXPECT_EQ(q.value(3).toInt(), 1);
            EXPECT_TRUE(appContext().NegStock);
            EXPECT_EQ(appContext().GetPrice, 2);
        } else {
            // After cancel the company name stays empty, NegStock stays 0 and the context is
            // unchanged.
            EXPECT_TRUE(q.value(0).toString().isEmpty());
            EXPECT_EQ(q.value(3).toInt(), 0);
            EXPECT_FALSE(appContext().NegStock);
        }
    }
    EXPECT_TRUE(talk.messages.isEmpty()) << talk.texts().join(u'|').toStdString();
}

} // namespace
} // namespace zg::test
