// The messaging window "短信管理" against a local HTTPS test gateway: the
// client list's "短信" button fills its send list; the text goes out by
// keys, a refused number is marked "失败" and a second send reaches only
// that number; the list's menu filters it; a bad scheduled time keeps the
// focus; received messages land in M_Message; the settings page connects
// before it saves and never stores the password in the clear; a gateway
// that does not answer leaves a clear message and nothing changed.
#include "common/smstestgateway.h"
#include "entrygrid_testkit.h"
#include "formtest.h"
#include "masterdata/ui/register.h"
#include "masterdata/ui/tfrmpartnerlist.h"
#include "framework/ui/modules.h"
#include "messaging/smsmessages.h"
#include "messaging/smssettings.h"
#include "messaging/ui/register.h"
#include "messaging/ui/tfrmmobilemessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zg;
using namespace zg::test;
using messaging::TfrmMobileMessage;

namespace {

// Turns the UTF-8 literals of this file into QString, so every Chinese text here is read as UTF-8
// whatever the compiler's execution character set is.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// Types Chinese text into a text edit as an input method commits it.
void commitText(QWidget *w, const QString &text)
{
    // The focus is set first because press() sends its keys to the focused widget, so an Alt
    // shortcut that follows starts from this edit.
    w->setFocus();
    QInputMethodEvent e;
    // Only a commit string is set, with no preedit text, so the widget takes the whole text in one
    // step, as if composing had just finished.
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

/// Presses a key on the focused widget of the active window; a mnemonic
/// clicks its button after a short animation.
void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // With nothing focused the key goes to the window itself, so it still reaches the form;
    // otherwise it goes where a user's key would go.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, key, mods);
    // Only Alt combinations wait, since only they go through a mnemonic; any other key is handled
    // by the processEvents call alone.
    if (mods & Qt::AltModifier)
        QTest::qWait(250);
    // Flushes queued events so that the key's effects, such as a recorded message box, are visible
    // to the next expectation.
    QApplication::processEvents();
}

class MessagingFormTest : public FormTest
{
protected:
    void SetUp() override
    {
        // The early return keeps the account set, the forms and the gateway from being prepared
        // when the backend is skipped or has already failed.
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("smsform"));
        masterdata::registerMasterDataForms();
        messaging::registerMessagingForms();
        QString error;
        // The gateway must run before any form opens, because open() lets the window connect at
        // once; its error text is printed if it fails to start.
        ASSERT_TRUE(gw.start(&error)) << error.toStdString();
        // Every test starts with one number that the gateway refuses; the first test clears the
        // list to show a resend going through.
        gw.failingNumbers = {S("13900000009")};
        ini = dir.filePath(S("Connection.ini"));
        key = dir.filePath(S("secret.key"));
        // Points the messaging window at files in the temporary dir, so no test touches real
        // settings; TearDown undoes this.
        TfrmMobileMessage::setSettingsPaths(ini, key);
    }
    void TearDown() override
    {
        // Reset before the base TearDown so the static paths do not outlive dir, which is
        // destroyed with the fixture.
        TfrmMobileMessage::setSettingsPaths({}, {});
        FormTest::TearDown();
    }
    /// Settings that reach the test gateway, saved as the settings page would.
    messaging::SmsSettings gatewaySettings(const QString &server = {}) const
    {
        // Starts from what the file already holds, so only the fields set below change; the server
        // is this fixture's gateway unless another one, such as the silent gateway, is named.
        messaging::SmsSettings s = messaging::readSmsSettings(ini, key);
        s.serverName = server.isEmpty() ? gw.server() : server;
        s.account = gw.account;
        s.userName = gw.user;
        s.password = gw.password;
        s.caFile = gw.caFile();
        // One second lets the timeout test finish well inside its 5000 ms wait.
        s.timeoutSeconds = 1;
        return s;
    }
    std::unique_ptr<TfrmMobileMessage> open()
    {
        // Created through the module registry as the application creates it; release() moves
        // ownership from the base pointer to the typed one, so the form is deleted exactly once.
        std::unique_ptr<framework::TfrmCommonBase> f(framework::Modules::create(S("frmMobileMessage"), c.get(), nullptr));
        auto *m = dynamic_cast<TfrmMobileMessage *>(f.get());
        EXPECT_NE(m, nullptr);
        f.release();
        std::unique_ptr<TfrmMobileMessage> form(m);
        form->show();
        // Shown and activated so that the window starts connecting and key presses reach it.
        activate(form.get());
        QApplication::processEvents();
        return form;
    }
    // One entry per send-list row; a row with several numbers holds one result per number, joined
    // by commas.
    QStringList statuses(TfrmMobileMessage *f) const { return gridColumn(f->sendGrid(), "Status"); }
    QStringList storedMessages()
    {
        QStringList out;
        // Ordered by RowId so entries follow insertion order; each reads operator|phone|text, so
        // tests check whose message it is as well as its content.
        QSqlQuery q = c->exec(S("SELECT OperatorId, Phone, Message FROM M_Message ORDER BY RowId"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString());
        return out;
    }

    // The tests inspect its sends, inbox, logins, acknowledgements and counters after driving the
    // window.
    SmsTestGateway gw;
    QTemporaryDir dir;
    QString ini;
    QString key;
    // Collects the text and caption of every message box shown, so none blocks the test.
    MessageRecorder messages;
};

ZG_BOTH_BACKENDS(MessagingFormTest);

TEST_P(MessagingFormTest, ClientListFeedsTheSendListAndKeysSendIt)
{
    ASSERT_TRUE(messaging::writeSmsSettings(ini, key, gatewaySettings()));
    // Client 8 has no mobile number and is left out of the send list; client 9 holds two numbers
    // joined by a full-width comma, which become two separate sends.
    c->exec(S("INSERT INTO B_Client (ClientId, Code, Name, MobilePhone) VALUES "
              "(7, '00007', '甲商行', '13800000007'), (8, '00008', '乙商行', ''), "
              "(9, '00009', '丙商行', '13800000008，13900000009')"));
    std::unique_ptr<framework::TfrmCommonBase> list(framework::Modules::create(S("frmClient"), c.get(), nullptr));
    auto *clients = dynamic_cast<masterdata::TfrmPartnerList *>(list.get());
    ASSERT_NE(clients, nullptr);
    clients->show();
    activate(clients);

    QStringList names, firstStatuses, secondStatuses, failedOnly, state;
    QStringList firstNumbers, secondNumbers;
    // Runs inside the click on tbAA below, which does not return until the modal window closes, so
    // every check on the window happens here.
    whenModal<TfrmMobileMessage>([&](TfrmMobileMessage *f) {
        // It connects once it is on screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->stateText() == messaging::smsmsg::connected(); }, 5000));
        state << f->stateText() << f->remainingText();
        names = gridColumn(f->sendGrid(), "Name");
        auto *memo = f->findChild<QPlainTextEdit *>(S("mmMessage"));
        // The text contains a line break; the gateway receives it without one, as the expectation
        // two lines below shows.
        commitText(memo, S("本周末全场八折\n欢迎光临"));
        // Alt+S from the text is the send key; it asks the send question, which the fixture
        // answers yes here.
        press(f, Qt::Key_S, Qt::AltModifier);
        firstStatuses = statuses(f);
        firstNumbers = gw.sentNumbers();
        EXPECT_EQ(gw.sends.value(0).text, S("本周末全场八折欢迎光临"));
        // The list's menu shows the failed rows only, then all again.
        f->sendListMenu()->findChild<QAction *>(S("miShowFailed"))->trigger();
        failedOnly = gridColumn(f->sendGrid(), "Name");
        f->sendListMenu()->findChild<QAction *>(S("miShowAll"))->trigger();
        // Again: only the refused number.
        gw.sends.clear();
        // With sends cleared, sentNumbers() holds only the second round; with no failing number
        // left, the refused number now goes through.
        gw.failingNumbers.clear();
        memo->setFocus();
        press(f, Qt::Key_S, Qt::AltModifier);
        secondStatuses = statuses(f);
        secondNumbers = gw.sentNumbers();
        state << f->remainingText();
        // Closing ends the modal loop so the click on tbAA returns; the logout counted at the end
        // comes from this close.
        QTest::mouseClick(f->findChild<QPushButton *>(S("btnClose")), Qt::LeftButton);
    });
    // The messaging window opens modally from this button, with the list's clients already in it.
    QTest::mouseClick(clients->toolButton(S("tbAA")), Qt::LeftButton);

    // One add question from the list, then one send question for each Alt+S.
    EXPECT_EQ(questions, (QStringList{S("把表中客户添加到发送列表吗？"), S("是否真的要发送？"), S("是否真的要发送？")}));
    EXPECT_EQ(questionCaptions, (QStringList{S("添加"), S("发送"), S("发送")}));
    EXPECT_EQ(names, (QStringList{S("甲商行"), S("丙商行")}));
    // 100 after connecting and 97 after both sends: three fewer, one for each delivered number,
    // two in the first round and one in the second.
    EXPECT_EQ(state, (QStringList{S("连接服务器成功"), S("可用短信数:100"), S("可用短信数:97")}));
    EXPECT_EQ(firstNumbers, (QStringList{S("13800000007"), S("13800000008"), S("13900000009")}));
    // The first row's single number succeeded; the second row has one result for each of its two
    // numbers, and the refused one failed.
    EXPECT_EQ(firstStatuses, (QStringList{S("成功"), S("成功,失败")}));
    EXPECT_EQ(failedOnly, QStringList{S("丙商行")});
    // The resend goes only to the number that failed, not to the numbers already delivered.
    EXPECT_EQ(secondNumbers, QStringList{S("13900000009")});
    // The second row now shows success for both numbers; the earlier success is kept.
    EXPECT_EQ(secondStatuses, (QStringList{S("成功"), S("成功,成功")}));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
    EXPECT_EQ(gw.logouts, 1) << "closing the window logs out";
}

TEST_P(MessagingFormTest, RowsTypedInTheListAndAScheduledTime)
{
    ASSERT_TRUE(messaging::writeSmsSettings(ini, key, gatewaySettings()));
    auto f = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->stateText() == messaging::smsmsg::connected(); }, 5000));
    // The window was opened without a list, so miAppend adds an empty row for typing a number
    // into.
    f->sendListMenu()->findChild<QAction *>(S("miAppend"))->trigger();
    typeInCell(f->sendGrid(), 0, "Phone", S("13800000001"));
    commitText(f->findChild<QPlainTextEdit *>(S("mmMessage")), S("到货通知"));

    // A time that is not one keeps the focus in its field.
    auto *timer = f->findChild<QCheckBox *>(S("cbTimer"));
    auto *time = f->findChild<QLineEdit *>(S("edTime"));
    // The timer box is ticked before a time is typed into the field.
    clickBox(timer);
    time->setFocus();
    time->setText(S("2026-13-40 25:00:00"));
    // Tab tries to leave the field; an invalid time raises one message box with an empty caption,
    // and the focus stays in the field.
    press(f.get(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts, QStringList{S("输入的时间格式错误！")});
    EXPECT_EQ(messages.captions, QStringList{QString()});
    EXPECT_EQ(QApplication::focusWidget(), time);
    messages.texts.clear();
    // A well-formed time passes the same check silently when the focus moves on to the text.
    time->setText(S("2026-12-24 09:30:00"));
    f->findChild<QPlainTextEdit *>(S("mmMessage"))->setFocus();
    EXPECT_TRUE(messages.texts.isEmpty());

    press(f.get(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(gw.sends.size(), 1);
    EXPECT_EQ(gw.sends[0].to, QStringList{S("13800000001")});
    // The scheduled time reaches the gateway exactly as typed.
    EXPECT_EQ(gw.sends[0].at, S("2026-12-24 09:30:00"));
    EXPECT_EQ(gw.sends[0].text, S("到货通知"));
    EXPECT_EQ(statuses(f.get()), QStringList{S("成功")});

    // Declining the question sends nothing.
    answer = false;
    // The fixture now answers no; the new row keeps an empty status and the first row keeps its
    // result.
    gw.sends.clear();
    f->sendListMenu()->findChild<QAction *>(S("miAppend"))->trigger();
    typeInCell(f->sendGrid(), 1, "Phone", S("13800000002"));
    f->findChild<QPlainTextEdit *>(S("mmMessage"))->setFocus();
    press(f.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(gw.sends.isEmpty());
    EXPECT_EQ(statuses(f.get()), (QStringList{S("成功"), QString()}));
}

TEST_P(MessagingFormTest, ReceivedMessagesAreStoredForTheOperator)
{
    ASSERT_TRUE(messaging::writeSmsSettings(ini, key, gatewaySettings()));
    // The first message's time uses dots and the second dashes; the grid shows the first in dashed
    // form, checked below.
    gw.inbox = {{S("a1"), S("13800000001"), S("收到，谢谢"), S("2026.12.01 08:30:05")},
                {S("a2"), S("13800000002"), S("请回电"), S("2026-12-02 09:00:00")}};
    auto f = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->stateText() == messaging::smsmsg::connected(); }, 5000));
    auto *tabs = f->findChild<QTabWidget *>(S("pcMain"));
    // Index 1 is the received-messages page; the grid takes the focus so that Alt+V goes to this
    // page.
    tabs->setCurrentIndex(1);
    f->messageGrid()->setFocus();
    // Alt+V fetches the inbox, stores each message under operator 1, shows both, and acknowledges
    // both ids to the gateway.
    press(f.get(), Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(storedMessages(), (QStringList{S("1|13800000001|收到，谢谢"), S("1|13800000002|请回电")}));
    EXPECT_EQ(gridColumn(f->messageGrid(), "Message"), (QStringList{S("收到，谢谢"), S("请回电")}));
    EXPECT_EQ(gridColumn(f->messageGrid(), "STime").value(0), S("2026-12-01 08:30:05"));
    EXPECT_EQ(gw.acked, (QStringList{S("a1"), S("a2")}));

    // "删除" asks, then removes the current message.
    f->messageGrid()->setCurrentIndex(f->messageGrid()->model()->index(0, 0));
    // Row 0 was made current, so the deletion removes the first stored message and asks first.
    press(f.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(questions.last(), S("确定要删除当前短信吗？"));
    EXPECT_EQ(storedMessages(), QStringList{S("1|13800000002|请回电")});
    EXPECT_EQ(gridColumn(f->messageGrid(), "Message"), QStringList{S("请回电")});
    // "清空" keeps other operators' messages.
    c->exec(S("INSERT INTO M_Message (RowId, OperatorId, STime, Phone, Message) "
              "VALUES (99, 2, '2026-11-30 10:00:00', '13900000000', '别人的')"));
    // The row of operator 2 was inserted directly to show that clearing removes only the current
    // operator's messages.
    press(f.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(storedMessages(), QStringList{S("2|13900000000|别人的")});
    EXPECT_TRUE(gridColumn(f->messageGrid(), "Message").isEmpty());
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
}

TEST_P(MessagingFormTest, SettingsConnectBeforeTheyAreSaved)
{
    // The settings file may name the authority of a shop's own gateway;
    // here it trusts the test gateway's certificate, nothing else is set.
    messaging::SmsSettings trust = messaging::readSmsSettings(ini, key);
    // Only the CA file is written, so the window can trust the test gateway but has no server,
    // account or password to connect with.
    trust.caFile = gw.caFile();
    ASSERT_TRUE(messaging::writeSmsSettings(ini, key, trust));
    // Reads the raw file, giving an empty array if it cannot be opened; comparing with before
    // shows whether anything was saved.
    const auto savedFile = [&] {
        QFile file(ini);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = savedFile();

    auto f = open();
    // With no server in the settings, the window stays unconnected after it opens.
    EXPECT_EQ(f->stateText(), S("未连接"));
    auto *tabs = f->findChild<QTabWidget *>(S("pcMain"));
    tabs->setCurrentIndex(2);
    // Defaults of the proxy page; its group stays disabled until the box is ticked, and the box is
    // unticked again so the saved proxy flag is false.
    EXPECT_EQ(f->findChild<QComboBox *>(S("cbProxyType"))->currentText(), S("SOCK 5"));
    EXPECT_EQ(f->findChild<QLineEdit *>(S("edProxyPort"))->text(), S("8000"));
    EXPECT_FALSE(f->findChild<QGroupBox *>(S("gbProxy"))->isEnabled());
    clickBox(f->findChild<QCheckBox *>(S("cbProxy")));
    EXPECT_TRUE(f->findChild<QGroupBox *>(S("gbProxy"))->isEnabled());
    clickBox(f->findChild<QCheckBox *>(S("cbProxy")));
    type(f->findChild<QLineEdit *>(S("edServer")), gw.server());
    // Only digits go into the account.
    auto *account = f->findChild<QLineEdit *>(S("edAccount"));
    // Letters typed into the account are dropped, so the five keys below leave only the four
    // digits.
    account->clear();
    account->setFocus();
    QTest::keyClicks(account, S("10a01"));
    EXPECT_EQ(account->text(), S("1001"));
    type(f->findChild<QLineEdit *>(S("edUser")), gw.user);
    auto *password = f->findChild<QLineEdit *>(S("edPassword"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Without a password nothing is tried and nothing saved.
    f->findChild<QPushButton *>(S("btnSaveSettings"))->setFocus();
    // press() sends the key to the focused widget, which here is the save button on the settings
    // page.
    press(f.get(), Qt::Key_S, Qt::AltModifier);
    // An empty password gives the connect message without contacting the gateway: no login is
    // recorded and the file bytes are unchanged.
    EXPECT_EQ(messages.texts, QStringList{S("无法连接到短信服务器！请确认输入的信息正确.")});
    EXPECT_EQ(messages.captions, QStringList{QString()});
    EXPECT_TRUE(gw.logins.isEmpty());
    EXPECT_EQ(savedFile(), before);

    // A wrong password: refused by the gateway, nothing saved.
    messages.texts.clear();
    // With a password the gateway is asked, refuses, and the state shows the failure.
    type(password, S("guess"));
    press(f.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(f->stateText(), S("登录失败，帐号有误"));
    ASSERT_EQ(messages.texts.size(), 1);
    // A prefix match, since the gateway's refusal may add detail after the fixed text.
    EXPECT_TRUE(messages.texts[0].startsWith(S("无法连接到短信服务器！请确认输入的信息正确.")));
    EXPECT_EQ(savedFile(), before);

    // Right: connected, then saved, the password sealed.
    type(password, gw.password);
    messages.texts.clear();
    // Alt+L this time; the expectations show that it connects and then writes the file.
    press(f.get(), Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
    EXPECT_EQ(f->stateText(), S("连接服务器成功"));
    EXPECT_EQ(f->remainingText(), S("可用短信数:100"));
    const QByteArray raw = savedFile();
    EXPECT_TRUE(raw.contains("Account=1001"));
    // The password is stored under a prefix and never as clear text, yet reading with the key file
    // gives it back.
    EXPECT_TRUE(raw.contains("UserPass=sb1:"));
    EXPECT_FALSE(raw.contains(gw.password.toUtf8()));
    const messaging::SmsSettings back = messaging::readSmsSettings(ini, key);
    EXPECT_EQ(back.password, gw.password);
    EXPECT_EQ(back.serverName, gw.server());
    EXPECT_EQ(back.caFile, gw.caFile());
    EXPECT_FALSE(back.proxyFlag);
}

TEST_P(MessagingFormTest, AGatewayThatDoesNotAnswerLeavesEverythingAsItWas)
{
    // A gateway of this test only; the settings point at it with the one-second timeout from
    // gatewaySettings.
    SmsTestGateway silent(true);
    QString error;
    ASSERT_TRUE(silent.start(&error)) << error.toStdString();
    ASSERT_TRUE(messaging::writeSmsSettings(ini, key, gatewaySettings(silent.server())));
    auto f = open();
    // After the timeout the busy bar is hidden and the tabs are enabled again, so the window is
    // usable.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->stateText() == messaging::smsmsg::connectTimedOut(); }, 5000));
    EXPECT_FALSE(f->findChild<QProgressBar *>(S("pbBusy"))->isVisible());
    EXPECT_TRUE(f->findChild<QTabWidget *>(S("pcMain"))->isEnabled());

    // setSendList fills a row directly; the send reports the timeout once and leaves the row's
    // status empty.
    f->setSendList({{S("甲"), S("13800000001"), QString()}});
    commitText(f->findChild<QPlainTextEdit *>(S("mmMessage")), S("通知"));
    press(f.get(), Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(S("连接服务器超时"))) << messages.texts[0].toStdString();
    EXPECT_EQ(statuses(f.get()), QStringList{QString()});

    messages.texts.clear();
    f->findChild<QTabWidget *>(S("pcMain"))->setCurrentIndex(1);
    f->messageGrid()->setFocus();
    // Fetching received messages fails the same way and stores nothing.
    press(f.get(), Qt::Key_V, Qt::AltModifier);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(S("连接服务器超时")));
    EXPECT_TRUE(storedMessages().isEmpty());
    EXPECT_EQ(f->stateText(), S("连接服务器超时"));
}

} // namespace

namespace {

// The picture of docs/sms.md: a list sent once with one refused number, at
// the window's size on a 1366x768 screen. Runs only when ZG_SCREENSHOT_DIR
// names the folder to write it to.
class MessagingScreenshot : public MessagingFormTest
{
};

// Instantiated for SQLite only, since a single picture is wanted.
INSTANTIATE_TEST_SUITE_P(Sqlite, MessagingScreenshot, testing::Values(Backend::Sqlite), backendName);

TEST_P(MessagingScreenshot, ASentList)
{
    const QString out = qEnvironmentVariable("ZG_SCREENSHOT_DIR");
    // Skipped unless the variable names an output folder.
    if (out.isEmpty())
        GTEST_SKIP() << "ZG_SCREENSHOT_DIR not set";
    // The application font is saved here and restored at the end, so later tests run with their
    // usual font.
    const QFont saved = QApplication::font();
    QApplication::setFont(QFont(S("Noto Sans CJK SC"), 9));
    // Sets the remaining count that the picture shows.
    gw.remaining = 1200;
    ASSERT_TRUE(messaging::writeSmsSettings(ini, key, gatewaySettings()));
    auto f = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->stateText() == messaging::smsmsg::connected(); }, 5000));
    // The second row holds two numbers, one of them refused, and the fourth holds text that is not
    // a number, so the picture shows mixed statuses.
    f->setSendList({{S("杭州惠丰商贸"), S("13805710001"), QString()},
                    {S("西湖百货"), S("13805710002，13900000009"), QString()},
                    {S("城东超市"), S("13805710003"), QString()},
                    {S("运河便利店"), S("待补充"), QString()},
                    {S("临平五金店"), S("13805710005"), QString()}});
    commitText(f->findChild<QPlainTextEdit *>(S("mmMessage")),
               S("尊敬的客户：本店元旦期间（1月1日至3日）全场八折，新到货品已上架，欢迎光临！"));
    press(f.get(), Qt::Key_S, Qt::AltModifier);
    // Resized after the send so the grabbed picture is 820 by 580.
    f->resize(820, 580);
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QDir(out).filePath(S("sms.png"))));
    QApplication::setFont(saved);
}

} // namespace
