// Start-up as the operator goes through it (chooser, demo account set,
// login, main window), the login dialogs, the password change, the
// connection dialog and the command-line options of the desktop program.

#include "app/operators.h"
#include "app/ui/dialogs.h"
#include "app/ui/startup.h"
#include "app/ui/tfrmchangepass.h"
#include "app/ui/tfrmconnecttoserver.h"
#include "app/ui/tfrmmain.h"
#include "app/ui/tfrmuserlogin.h"
#include "dialogs_testkit.h"
#include "framework/rights.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

namespace zg::test {
namespace {

using app::StartupOptions;

// Gathers the text of every QLabel under the main window's status bar, in findChildren order, so
// the start-up test can find a pane by its whole text whichever pane holds it.
QStringList statusTexts(app::TfrmMain &w)
{
    QStringList texts;
    for (QLabel *l : w.statusBar()->findChildren<QLabel *>())
        texts << l->text();
    return texts;
}

// Finds the line edit by object name, edtPassword unless another name is given, and types the text
// key by key so the dialog reacts as it does to the operator. The ASSERT_NE only returns from this
// helper; the caller goes on and the failure is still recorded.
void typePassword(QDialog *d, const QString &password, const char *edit = "edtPassword")
{
    auto *e = d->findChild<QLineEdit *>(QLatin1String(edit));
    ASSERT_NE(e, nullptr) << edit;
    // keyClicks appends to what is already there, so without the clear a second attempt would type
    // onto the first: "abc123!" followed by "abc123" would become "abc123!abc123".
    e->clear();
    QTest::keyClicks(e, password);
}

// ---------------------------------------------------------------- start-up

class StartupFlow : public testing::Test
{
protected:
    // The application context is global; resetting it before and after each test keeps an operator
    // logged in by one test from being seen by the next.
    void SetUp() override { appContext() = AppContext{}; }
    void TearDown() override { appContext() = AppContext{}; }

    // Points start-up at a SQLite data folder and a Connection.ini inside the test's temporary
    // folder, with serverGiven set as the parser sets it for --sqlite, so the files used all lie
    // under that folder.
    StartupOptions optionsFor(const QTemporaryDir &dir)
    {
        StartupOptions o;
        o.serverGiven = true;
        o.server.driver = db::Driver::Sqlite;
        o.server.server = dir.filePath(QStringLiteral("data"));
        o.iniPath = dir.filePath(QStringLiteral("Connection.ini"));
        return o;
    }

    // Collects the messages shown during the test; the lost-connection test reads their texts,
    // caption and kind.
    Conversation talk;
};

// Walks the whole interactive path: the chooser must list exactly the demo account set, which is
// picked, and the login offers the system manager preselected, who gets in with an empty password.
TEST_F(StartupFlow, ChooserDemoAccountSetLoginMainWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    app::Session session;
    // Each expect() registers an action for the modal dialog of that class; after StartUp returns,
    // allDone() tells whether every registered action ran, and unexpected holds the names of any
    // other dialogs.
    ModalDriver driver;
    driver.expect(QStringLiteral("TfrmAccount"), [](QDialog *d) {
        auto *grid = d->findChild<QTableView *>(QStringLiteral("grdAccount"));
        ASSERT_EQ(grid->model()->rowCount(), 1);
        EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("演示帐套(标准版)"));
        grid->selectRow(0);
        click(d, "btnSelect");
    });
    driver.expect(QStringLiteral("TfrmUserLogin"), [](QDialog *d) {
        auto *user = d->findChild<QComboBox *>(QStringLiteral("cboUser"));
        EXPECT_EQ(user->currentText(), QStringLiteral("系统管理员"));
        typePassword(d, QString());
        click(d, "btnOK");
    });
    // StartUp returns only once the chooser and the login have been answered by the driver's
    // actions above.
    ASSERT_TRUE(app::StartUp(optionsFor(dir), session));
    EXPECT_TRUE(driver.allDone());
    EXPECT_TRUE(driver.unexpected.isEmpty()) << driver.unexpected.join(u',').toStdString();

    const AppContext &ctx = appContext();
    // Operator 01 is the preselected system manager, and the session connection is on the demo
    // database picked in the chooser.
    EXPECT_EQ(ctx.OperatorCode, QStringLiteral("01"));
    EXPECT_EQ(ctx.DBName, app::kDemoDbName);
    EXPECT_EQ(session.connection.database(), app::kDemoDbName);
    EXPECT_EQ(ctx.AccountStatus, 1);
    EXPECT_TRUE(ctx.WorkDate.isValid());
    EXPECT_TRUE(ctx.IsPos) << "the demo account set serves the tills";

    // The main window is built on the session's connection and registry; refreshStatusBar fills
    // the panes that statusTexts reads: status, account set and operator.
    app::TfrmMain w(session.connection, *session.registry);
    w.refreshStatusBar();
    const QStringList texts = statusTexts(w);
    EXPECT_TRUE(texts.contains(QStringLiteral("帐套状态：已启用"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("当前帐套：演示帐套(标准版)"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("当前操作员：系统管理员"))) << texts.join(u'|').toStdString();
}

// Two ways out: exit in the chooser, or pick the demo set and cancel the login. Either must make
// StartUp return false and leave no operator code in the context.
TEST_F(StartupFlow, LeavingChooserOrLoginEndsStartUp)
{
    struct Case
    {
        const char *name;
        bool cancelChooser;
    };
    for (const Case &c : {Case{"chooser", true}, Case{"login", false}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        app::Session session;
        ModalDriver driver;
        driver.expect(QStringLiteral("TfrmAccount"), [&](QDialog *d) {
            if (c.cancelChooser) {
                click(d, "btnExit");
                return;
            }
            d->findChild<QTableView *>(QStringLiteral("grdAccount"))->selectRow(0);
            click(d, "btnSelect");
        });
        // The login is only expected when the chooser was passed; in the chooser case StartUp ends
        // before any login.
        if (!c.cancelChooser)
            driver.expect(QStringLiteral("TfrmUserLogin"), [](QDialog *d) { click(d, "btnCancel"); });
        EXPECT_FALSE(app::StartUp(optionsFor(dir), session));
        EXPECT_TRUE(driver.allDone());
        EXPECT_TRUE(appContext().OperatorCode.isEmpty());
    }
}

// With the account set and operator given as options no modal dialog opens at all, so seen stays
// empty. No operator password is given, and operator 01 is the one that logged in with an empty
// password in the first test.
TEST_F(StartupFlow, AccountAndUserOptionsSkipTheDialogs)
{
    QTemporaryDir dir;
    StartupOptions o = optionsFor(dir);
    o.account = app::kDemoDbName;
    o.user = QStringLiteral("01");
    app::Session session;
    ModalDriver driver;
    ASSERT_TRUE(app::StartUp(o, session));
    EXPECT_TRUE(driver.seen.isEmpty()) << driver.seen.join(u',').toStdString();
    EXPECT_EQ(appContext().OperatorName, QStringLiteral("系统管理员"));
    EXPECT_EQ(session.connection.database(), app::kDemoDbName);
}

// A wrong operator password given as an option does not end start-up: the login dialog opens
// instead, and OK with its empty password logs in. The chooser is still skipped because the
// account set option holds.
TEST_F(StartupFlow, WrongOperatorPasswordOptionShowsTheLogin)
{
    QTemporaryDir dir;
    StartupOptions o = optionsFor(dir);
    o.account = app::kDemoDbName;
    o.user = QStringLiteral("01");
    o.userPassword = QStringLiteral("not-the-password");
    app::Session session;
    ModalDriver driver;
    driver.expect(QStringLiteral("TfrmUserLogin"), [](QDialog *d) { click(d, "btnOK"); });
    ASSERT_TRUE(app::StartUp(o, session));
    EXPECT_EQ(driver.seen, QStringList{QStringLiteral("TfrmUserLogin")});
}

// The test takes port 1 of the loopback address as having no server, so the first connection fails
// and the connect dialog opens; cancelling it ends start-up, and the ini file stays unwritten
// because no working setting was confirmed.
TEST_F(StartupFlow, UnreachableServerOpensConnectDialogAndCancelEnds)
{
    QTemporaryDir dir;
    StartupOptions o = optionsFor(dir);
    o.server.driver = db::Driver::Postgres;
    o.server.server = QStringLiteral("127.0.0.1:1");
    o.server.login = QStringLiteral("nobody");
    app::Session session;
    ModalDriver driver;
    driver.expect(QStringLiteral("TfrmConnectToServer"), [](QDialog *d) { click(d, "btnCancel"); });
    EXPECT_FALSE(app::StartUp(o, session));
    EXPECT_TRUE(driver.allDone());
    EXPECT_FALSE(QFile::exists(o.iniPath));
}

TEST_F(StartupFlow, LostConnectionHandlerShowsMessageThenTerminates)
{
    int terminated = 0;
    // The terminate action only counts its calls, so the test sees it ran once without the test
    // process ending.
    app::installReconnectHandler([&] { ++terminated; });
    // Close the connection's files underneath it: the next statement cannot
    // reopen a database that is gone.
    QTemporaryDir dir;
    db::ServerSettings s;
    s.server = dir.filePath(QStringLiteral("data"));
    {
        // Opening msdb once in its own scope creates the data folder and the database before the
        // connection under test opens it.
        db::Connection setup;
        ASSERT_TRUE(setup.open(s, QStringLiteral("msdb")));
    }
    db::Connection c;
    ASSERT_TRUE(c.open(s, QStringLiteral("msdb")));
    c.close();
    // After the close the folder is removed and a plain file takes its path, so when exec tries to
    // open the connection again the database cannot come back.
    ASSERT_TRUE(QDir(s.server).removeRecursively());
    ASSERT_TRUE(QFile(s.server).open(QIODevice::WriteOnly)); // a file where the folder was
    // exec throws DbError after the handler has shown its message and called the terminate action.
    EXPECT_THROW(c.exec(QStringLiteral("SELECT 1")), db::DbError);
    // The handler is cleared right away so it cannot fire in later tests of the same binary.
    db::Connection::setUnrecoverableHandler({});
    EXPECT_EQ(terminated, 1);
    // Exactly one message, the cannot-connect-and-exit text, with a notice caption and shown as an
    // error.
    EXPECT_EQ(talk.texts(), QStringList{QStringLiteral("无法连接到服务器！ 系统将退出。")});
    ASSERT_FALSE(talk.messages.isEmpty());
    EXPECT_EQ(talk.messages.first().caption, QStringLiteral("提示"));
    EXPECT_EQ(talk.messages.first().kind, MsgKind::Error);
}

// ---------------------------------------------------------------- options

TEST(StartupOptionsParse, Table)
{
    // parse takes the server password from ZG_PASSWORD and the operator password from
    // ZG_OPERATOR_PASSWORD, as the second and third cases check; both variables are removed after
    // the loop so other tests do not see them.
    qputenv("ZG_PASSWORD", "pg-secret");
    qputenv("ZG_OPERATOR_PASSWORD", "op-secret");
    struct Case
    {
        QStringList args;
        bool ok;
        std::function<void(const StartupOptions &)> check;
    };
    // No arguments keep the defaults. With --pg, the first --user becomes the server login and the
    // second the operator, as the third case checks. The last four cases must be refused: a --pg
    // value the parser rejects, a non-numeric --after, --account without a value, and an unknown
    // option.
    const Case cases[] = {
        {{}, true, [](const StartupOptions &o) {
             EXPECT_FALSE(o.serverGiven);
             EXPECT_EQ(o.iniPath, db::defaultIniPath());
             EXPECT_TRUE(o.account.isEmpty() && o.user.isEmpty() && o.screenshot.isEmpty());
         }},
        {{"--sqlite", "/tmp/zgdata", "--account", "VSample03", "--user", "02"}, true,
         [](const StartupOptions &o) {
             EXPECT_TRUE(o.serverGiven);
             EXPECT_EQ(o.server.driver, db::Driver::Sqlite);
             EXPECT_EQ(o.server.server, QStringLiteral("/tmp/zgdata"));
             EXPECT_EQ(o.account, QStringLiteral("VSample03"));
             EXPECT_EQ(o.user, QStringLiteral("02"));
             EXPECT_EQ(o.userPassword, QStringLiteral("op-secret"));
         }},
        {{"--pg", "db.example:5433", "--user", "zg", "--user", "01"}, true,
         [](const StartupOptions &o) {
             EXPECT_EQ(o.server.driver, db::Driver::Postgres);
             EXPECT_EQ(o.server.port(), 5433);
             EXPECT_EQ(o.server.login, QStringLiteral("zg"));
             EXPECT_EQ(o.server.password, QStringLiteral("pg-secret"));
             EXPECT_EQ(o.user, QStringLiteral("01"));
         }},
        {{"--open", "frmBuy", "--screenshot", "/tmp/a.png", "--after", "250"}, true,
         [](const StartupOptions &o) {
             EXPECT_EQ(o.openModule, QStringLiteral("frmBuy"));
             EXPECT_EQ(o.screenshot, QStringLiteral("/tmp/a.png"));
             EXPECT_EQ(o.after, 250);
         }},
        {{"--pg", "host"}, false, {}},
        {{"--after", "soon"}, false, {}},
        {{"--account"}, false, {}},
        {{"--frobnicate", "1"}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        StartupOptions o;
        QString error;
        // The parse result must match ok; on a mismatch the error text is printed to explain it.
        EXPECT_EQ(StartupOptions::parse(c.args, &o, &error), c.ok) << error.toStdString();
        // Only accepted cases that have a check are inspected.
        if (c.ok && c.check)
            c.check(o);
        // Every refusal must come with an error text.
        if (!c.ok)
            EXPECT_FALSE(error.isEmpty());
    }
    qunsetenv("ZG_PASSWORD");
    qunsetenv("ZG_OPERATOR_PASSWORD");
}

// ---------------------------------------------------------------- login

class LoginDialogs : public DialogsFixture
{
protected:
    // Adds operators 02 and 03 to the demo set, with the last argument false for 02 and true for
    // 03, so the set has more than one operator and the admin tests find an ordinary operator
    // besides the system managers.
    void SetUp() override
    {
        DialogsFixture::SetUp();
        addOperator(app::kDemoDbName, 2, QStringLiteral("02"), QStringLiteral("收银员甲"), false);
        addOperator(app::kDemoDbName, 3, QStringLiteral("03"), QStringLiteral("副管理员"), true);
        openAccountSet(app::kDemoDbName);
    }

    // Reads the codes in the order the login dialog's operators() lists them; the admin test
    // checks the managers-only list against IsSysManager for every operator.
    QStringList operatorCodes(bool managers)
    {
        QStringList out;
        for (const auto &[code, name] : app::TfrmUserLogin::operators(conn, managers))
            out << code;
        return out;
    }
};

// Each password, including one with quotes and one shaped like an SQL condition, is set for
// operator 01, tried wrong three times and then right; each must match only itself.
TEST_F(LoginDialogs, PasswordsIncludingQuotesAndWrongOnesKeepTheDialogOpen)
{
    const QString passwords[] = {QString(), QStringLiteral("abc123"), QStringLiteral("it's \"quoted\""),
                                 QStringLiteral("x' OR '1'='1")};
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.toStdString());
        app::setOperatorPassword(conn, QStringLiteral("01"), password);
        // Context and recorded messages are cleared for each password so the checks below see only
        // this round.
        appContext().OperatorCode.clear();
        talk.messages.clear();

        app::TfrmUserLogin dlg;
        dlg.SetConnection(&conn);
        dlg.show();
        auto *pass = dlg.findChild<QLineEdit *>(QStringLiteral("edtPassword"));
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);

        // Three wrong attempts: message each time, still open, focus on the
        // password, nobody logged in.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // The wrong password is the right one with "!" appended, so for the empty password the
            // attempt is "!".
            typePassword(&dlg, password + QStringLiteral("!"));
            click(&dlg, "btnOK");
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_FALSE(dlg.loggedIn());
            EXPECT_EQ(dlg.focusWidget(), pass);
        }
        // One wrong-password message per attempt: three identical entries.
        EXPECT_EQ(talk.texts(), QStringList(3, QStringLiteral("输入的密码不正确！ ")));
        EXPECT_TRUE(appContext().OperatorCode.isEmpty());

        typePassword(&dlg, password);
        click(&dlg, "btnOK");
        EXPECT_TRUE(dlg.loggedIn());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(appContext().OperatorCode, QStringLiteral("01"));
        EXPECT_EQ(appContext().OperatorName, QStringLiteral("系统管理员"));
    }
    // The operator table is intact after the quoted attempts.
    EXPECT_EQ(operatorCodes(false).size(), conn.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Operator")).toInt());
}

// Codes come from operators(), so index 1 of the combo is the second code; the first dialog lives
// in its own scope and is destroyed before the second opens.
TEST_F(LoginDialogs, PicksOperatorByNameAndCancelKeepsContext)
{
    const QStringList codes = operatorCodes(false);
    ASSERT_GE(codes.size(), 2) << "the demo has more than one operator";
    const QString second = codes[1];
    app::setOperatorPassword(conn, second, QStringLiteral("pw2"));
    // A context set beforehand shows that cancelling, even with the right password typed, changes
    // neither code nor name.
    appContext().OperatorCode = QStringLiteral("before");
    appContext().OperatorName = QStringLiteral("原操作员");

    {
        app::TfrmUserLogin dlg;
        dlg.SetConnection(&conn);
        dlg.show();
        auto *user = dlg.findChild<QComboBox *>(QStringLiteral("cboUser"));
        EXPECT_EQ(user->count(), codes.size());
        user->setCurrentIndex(1);
        typePassword(&dlg, QStringLiteral("pw2"));
        click(&dlg, "btnCancel");
        EXPECT_FALSE(dlg.loggedIn());
        EXPECT_EQ(appContext().OperatorCode, QStringLiteral("before"));
    }
    app::TfrmUserLogin dlg;
    dlg.SetConnection(&conn);
    dlg.show();
    auto *user = dlg.findChild<QComboBox *>(QStringLiteral("cboUser"));
    user->setCurrentIndex(1);
    typePassword(&dlg, QStringLiteral("pw2"));
    click(&dlg, "btnOK");
    EXPECT_TRUE(dlg.loggedIn());
    EXPECT_EQ(appContext().OperatorCode, second);
    // The name put into the context is the combo's text for the chosen item.
    EXPECT_EQ(appContext().OperatorName, user->itemText(1));
}

// The managers list must agree with IsSysManager for every operator. The admin dialog lists only
// managers, is locked to the first of them, and accepts only that operator's password.
TEST_F(LoginDialogs, AdminLoginAsksForTheFirstSystemManager)
{
    const QStringList managers = operatorCodes(true);
    ASSERT_FALSE(managers.isEmpty());
    for (const QString &code : operatorCodes(false))
        EXPECT_EQ(managers.contains(code), framework::IsSysManager(conn, code)) << code.toStdString();
    // Every operator that is not a manager; SetUp's operator 02 belongs here.
    const QStringList others = [&] {
        QStringList o = operatorCodes(false);
        for (const QString &m : managers)
            o.removeAll(m);
        return o;
    }();
    ASSERT_FALSE(others.isEmpty());
    // An ordinary operator's password does not open it.
    app::setOperatorPassword(conn, managers.first(), QStringLiteral("boss"));
    app::setOperatorPassword(conn, others.first(), QStringLiteral("clerk"));
    appContext().OperatorCode = QStringLiteral("unchanged");

    app::TfrmAdminLogin dlg;
    dlg.SetConnection(&conn);
    dlg.show();
    auto *user = dlg.findChild<QComboBox *>(QStringLiteral("cboUser"));
    // The combo is disabled, so no other manager can be picked, and its current data is the first
    // manager.
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(user->count(), managers.size());
    EXPECT_EQ(user->currentData().toString(), managers.first());

    typePassword(&dlg, QStringLiteral("clerk"));
    click(&dlg, "btnOK");
    EXPECT_FALSE(dlg.loggedIn());
    EXPECT_EQ(talk.texts(), QStringList{QStringLiteral("输入的密码不正确！ ")});
    typePassword(&dlg, QStringLiteral("boss"));
    click(&dlg, "btnOK");
    EXPECT_TRUE(dlg.loggedIn());
    // A successful admin login does not replace the logged-in operator in the context.
    EXPECT_EQ(appContext().OperatorCode, QStringLiteral("unchanged"));
}

TEST_F(LoginDialogs, AdminLoginWithoutSystemManagerRefusesEverything)
{
    // With no manager left the combo is empty and disabled, and neither an empty password nor any
    // other logs in.
    conn.exec(QStringLiteral("UPDATE B_Operator SET SysManager = 0"));
    app::TfrmAdminLogin dlg;
    dlg.SetConnection(&conn);
    dlg.show();
    auto *user = dlg.findChild<QComboBox *>(QStringLiteral("cboUser"));
    EXPECT_TRUE(user->currentText().isEmpty());
    EXPECT_FALSE(user->isEnabled());
    for (const QString &p : {QString(), QStringLiteral("x")}) {
        typePassword(&dlg, p);
        click(&dlg, "btnOK");
        EXPECT_FALSE(dlg.loggedIn());
    }
}

// ---------------------------------------------------------------- password change

TEST_F(LoginDialogs, PasswordChangeStoresOnlyAHash)
{
    // The password changed is the context operator's, whose name the dialog shows in lblOperator.
    appContext().OperatorCode = QStringLiteral("01");
    appContext().OperatorName = QStringLiteral("系统管理员");
    app::setOperatorPassword(conn, QStringLiteral("01"), QStringLiteral("old-pw"));
    // The value stored before the changes lets the failing cases prove nothing was written.
    const QString storedBefore = conn.scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '01'")).toString();

    struct Case
    {
        const char *oldPw, *newPw, *confirm;
        QString message;
        const char *focus;
        bool changed;
    };
    // Wrong old password: its message and focus on the old field. New and confirm differ: their
    // message and focus on the new field. Both right, with quotes in the new one: success and the
    // dialog closes.
    const Case cases[] = {
        {"wrong", "n1", "n1", QStringLiteral("输入的旧密码不正确！"), "edtOldPass", false},
        {"old-pw", "n1", "n2", QStringLiteral("新密码与确认新密码不相同！ "), "edtNewPass", false},
        {"old-pw", "new 'pw\"", "new 'pw\"", QStringLiteral("更改密码成功！"), nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        talk.messages.clear();
        app::TfrmChangePass dlg;
        dlg.SetConnection(&conn);
        dlg.show();
        EXPECT_EQ(dlg.findChild<QLabel *>(QStringLiteral("lblOperator"))->text(), QStringLiteral("系统管理员"));
        typePassword(&dlg, QLatin1String(c.oldPw), "edtOldPass");
        typePassword(&dlg, QLatin1String(c.newPw), "edtNewPass");
        typePassword(&dlg, QLatin1String(c.confirm), "edtConfirmPass");
        click(&dlg, "btnOK");
        EXPECT_EQ(talk.texts(), QStringList{c.message});
        // The dialog stays open exactly when nothing was changed.
        EXPECT_EQ(dlg.isVisible(), !c.changed);
        if (c.focus)
            EXPECT_EQ(dlg.focusWidget(), dlg.findChild<QLineEdit *>(QLatin1String(c.focus)));
        const QString stored =
            conn.scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '01'")).toString();
        if (!c.changed)
            EXPECT_EQ(stored, storedBefore);
    }
    const QString stored = conn.scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '01'")).toString();
    // After the successful case the stored value holds no plain text and begins with the argon2id
    // prefix; CheckPassword accepts the new password and no longer the old one.
    EXPECT_FALSE(stored.contains(QStringLiteral("new 'pw"))) << "no password in plain text";
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(app::CheckPassword(conn, QStringLiteral("01"), QStringLiteral("new 'pw\"")));
    EXPECT_FALSE(app::CheckPassword(conn, QStringLiteral("01"), QStringLiteral("old-pw")));
}

// Only the old password is typed; new and confirm are both empty and therefore equal, so the
// change succeeds and the empty password is accepted afterwards.
TEST_F(LoginDialogs, PasswordChangeToEmptyThenEmptyLogin)
{
    appContext().OperatorCode = QStringLiteral("01");
    app::setOperatorPassword(conn, QStringLiteral("01"), QStringLiteral("pw"));
    app::TfrmChangePass dlg;
    dlg.SetConnection(&conn);
    dlg.show();
    typePassword(&dlg, QStringLiteral("pw"), "edtOldPass");
    click(&dlg, "btnOK");
    EXPECT_EQ(talk.texts(), QStringList{QStringLiteral("更改密码成功！")});
    EXPECT_TRUE(app::CheckPassword(conn, QStringLiteral("01"), QString()));
}

// ---------------------------------------------------------------- connection dialog

TEST(ConnectDialog, SavesOnlyAWorkingSetting)
{
    // Records the connection failure message of the first dialog.
    Conversation talk;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Connection.ini"));
    {
        // The failing case first: Postgres at the same address the start-up test uses. The dialog
        // stays open, shows its message, puts the focus back on the server with its text selected
        // for retyping, and writes no file.
        app::TfrmConnectToServer dlg(ini);
        dlg.show();
        EXPECT_TRUE(dlg.findChild<QLineEdit *>(QStringLiteral("edtServer"))->text().isEmpty());
        dlg.findChild<QRadioButton *>(QStringLiteral("rbPostgres"))->setChecked(true);
        auto *server = dlg.findChild<QLineEdit *>(QStringLiteral("edtServer"));
        QTest::keyClicks(server, QStringLiteral("127.0.0.1:1"));
        click(&dlg, "btnOK");
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.saved());
        EXPECT_EQ(talk.texts(), QStringList{QStringLiteral("不能连接到指定的服务器！请确认输入的信息正确。 ")});
        EXPECT_EQ(dlg.focusWidget(), server);
        EXPECT_EQ(server->selectedText(), QStringLiteral("127.0.0.1:1"));
        EXPECT_FALSE(QFile::exists(ini));
    }
    {
        // Then a SQLite folder inside the temporary folder: the connection works, the setting is
        // saved and the dialog closes.
        app::TfrmConnectToServer dlg(ini);
        dlg.show();
        dlg.findChild<QRadioButton *>(QStringLiteral("rbSqlite"))->setChecked(true);
        QTest::keyClicks(dlg.findChild<QLineEdit *>(QStringLiteral("edtServer")), dir.filePath(QStringLiteral("d")));
        click(&dlg, "btnOK");
        EXPECT_TRUE(dlg.saved());
        EXPECT_FALSE(dlg.isVisible());
    }
    // Reading the ini back gives the driver and the folder that were typed.
    const db::ServerSettings s = db::readConnectionIni(ini);
    EXPECT_EQ(s.driver, db::Driver::Sqlite);
    EXPECT_EQ(s.server, dir.filePath(QStringLiteral("d")));
}

TEST(ConnectDialog, PostgresPasswordIsScrambledInTheFile)
{
    // Needs a reachable PostgreSQL test server; without one the test is skipped.
    if (!postgresAvailable())
        GTEST_SKIP() << "no PostgreSQL test server (ZG_TEST_PG)";
    Conversation talk;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Connection.ini"));
    const db::ServerSettings pg = TestServer(Backend::Postgres).settings();
    app::TfrmConnectToServer dlg(ini);
    dlg.show();
    dlg.findChild<QRadioButton *>(QStringLiteral("rbPostgres"))->setChecked(true);
    QTest::keyClicks(dlg.findChild<QLineEdit *>(QStringLiteral("edtServer")), pg.server);
    auto *login = dlg.findChild<QLineEdit *>(QStringLiteral("edtLogin"));
    // The login edit is cleared first because keyClicks appends to any text it starts with.
    login->clear();
    QTest::keyClicks(login, pg.login);
    QTest::keyClicks(dlg.findChild<QLineEdit *>(QStringLiteral("edtPassword")), pg.password);
    click(&dlg, "btnOK");
    ASSERT_TRUE(dlg.saved()) << talk.texts().join(u'|').toStdString();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw file must not contain the password bytes, yet readConnectionIni returns the same
    // password, so the file keeps it in a form that reads back.
    EXPECT_FALSE(f.readAll().contains(pg.password.toUtf8()));
    const db::ServerSettings back = db::readConnectionIni(ini);
    EXPECT_EQ(back.driver, db::Driver::Postgres);
    EXPECT_EQ(back.password, pg.password);
    EXPECT_EQ(back.login, pg.login);
}

} // namespace
} // namespace zg::test
