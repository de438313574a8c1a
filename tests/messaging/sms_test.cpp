// The messaging logic: how a phone text becomes numbers, which rows are
// sent again, the stored gateway settings (passwords sealed), the HTTPS
// gateway client against a local test gateway (login, balance, send to a
// list with a refused number, through an HTTP proxy, time-out), and
// received messages stored in M_Message on both backends.
#include "common/smstestgateway.h"
#include "common/testenv.h"
#include "db/connection.h"
#include "messaging/httpssmsgateway.h"
#include "messaging/receivedmessages.h"
#include "messaging/sendlist.h"
#include "messaging/smsmessages.h"
#include "messaging/smssettings.h"

#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::messaging;
using zg::test::SmsTestGateway;

namespace {

// The cases show that phoneNumbers splits on ASCII and full-width commas and semicolons and on
// ASCII and ideographic spaces. Hyphens inside a number are dropped, so "138-0000-0005" gives
// 13800000005. Pieces without digits such as "abc" add nothing, and neither do empty pieces from
// trailing commas. Empty text, or text without a number, gives an empty list.
TEST(SmsSendList, PhoneTextsBecomeNumbers)
{
    // Each case pairs a raw text with the exact list expected, in order, so both splitting and
    // ordering are checked.
    const struct
    {
        const char *text;
        QStringList numbers;
    } cases[] = {
        {"13800000001", {"13800000001"}},
        {"13800000001，13800000002;abc", {"13800000001", "13800000002"}},
        {"13800000001；13800000002 13800000003　13800000004", {"13800000001", "13800000002", "13800000003", "13800000004"}},
        {"138-0000-0005,,", {"13800000005"}},
        {"电话：无", {}},
        {"", {}},
    };
    // The streamed text names the failing case in the test output, since the loop itself has no
    // case index.
    for (const auto &k : cases)
        EXPECT_EQ(phoneNumbers(QString::fromUtf8(k.text)), k.numbers) << k.text;
}

// Line breaks are removed rather than turned into spaces, so "明天到货\r\n请来取" joins into one line;
// outer spaces are trimmed.
TEST(SmsSendList, MessageTextAndWhichRowsGoAgain)
{
    EXPECT_EQ(messageText(QStringLiteral("  明天到货\r\n请来取\n ")), QStringLiteral("明天到货请来取"));
    const struct
    {
        const char *status;
        bool send;
    } cases[] = {{"", true}, {"  ", true}, {"失败", true}, {"成功,失败", true}, {"成功", false}, {"成功,成功", false}};
    for (const auto &k : cases)
        EXPECT_EQ(needsSending(QString::fromUtf8(k.status)), k.send) << k.status;
    // scheduledTime reads "yyyy-MM-dd hh:mm:ss". Month 13 is invalid, and so is a text holding
    // only separators and spaces.
    EXPECT_TRUE(scheduledTime(QStringLiteral("2026-12-24 09:30:00")).isValid());
    EXPECT_FALSE(scheduledTime(QStringLiteral("2026-13-24 09:30:00")).isValid());
    EXPECT_FALSE(scheduledTime(QStringLiteral("    -  -     :  :  ")).isValid());
}

// readReceiverFile replaces the caller's rows only when it succeeds; each failure reports its
// reason in the error out-parameter.
TEST(SmsSendList, ReceiverFileNeedsThePhoneColumn)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.csv"));
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header names the 接收人 and 电话号码 columns. The second data row quotes a name that contains a
    // comma, so the reader must honour CSV quoting rather than split on every comma.
    f.write(QStringLiteral("接收人,电话号码\n张三,13800000001\n\"李,四\",13800000002\n").toUtf8());
    f.close();
    QFile g(bad);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // This header has no 电话号码 column, which gives the noPhoneColumn error.
    g.write(QStringLiteral("姓名,手机\n张三,13800000001\n").toUtf8());
    g.close();

    // The list starts with one old row, so the test can see whether a failed read touched it.
    QList<SendRow> rows{{QStringLiteral("旧"), QStringLiteral("1"), QString()}};
    QString error;
    EXPECT_FALSE(readReceiverFile(bad, &rows, &error));
    EXPECT_EQ(error, smsmsg::noPhoneColumn());
    // After the failed read the old row is still the only one.
    EXPECT_EQ(rows.size(), 1);
    // A file that cannot be opened gives a message made of a fixed prefix followed by the reason.
    EXPECT_FALSE(readReceiverFile(dir.filePath(QStringLiteral("none.csv")), &rows, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("打开文件出错！原因：")));
    ASSERT_TRUE(readReceiverFile(good, &rows, &error));
    // On success the old row is gone: the list holds exactly the two file rows, in file order.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].name, QStringLiteral("李,四"));
    EXPECT_EQ(rows[1].phone, QStringLiteral("13800000002"));
}

// receivedTime accepts dashes, dots or slashes between date parts and unpadded month, day and
// hour. Any text it cannot read, empty included, becomes now minus one day. The clock is passed
// in, so the expected values are fixed.
TEST(SmsReceived, GatewayTimesAreReadOrTakenAsYesterday)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(18, 0, 0));
    const struct
    {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2026-12-01 08:30:05", QDateTime(QDate(2026, 12, 1), QTime(8, 30, 5))},
        {"2026.12.01 08:30:05", QDateTime(QDate(2026, 12, 1), QTime(8, 30, 5))},
        {"2026/12/1 8:30:05", QDateTime(QDate(2026, 12, 1), QTime(8, 30, 5))},
        {"昨天下午", now.addDays(-1)},
        {"", now.addDays(-1)},
    };
    for (const auto &k : cases)
        EXPECT_EQ(receivedTime(QString::fromUtf8(k.text), now), k.expected) << k.text;
}

TEST(SmsSettingsFile, PasswordsAreSealedAndTheFileIsTheOwnersOnly)
{
    QTemporaryDir dir;
    // Both files sit in subdirectories that do not exist yet in the fresh temporary dir, so a
    // successful write also creates them.
    const QString ini = dir.filePath(QStringLiteral("cfg/Connection.ini"));
    const QString key = dir.filePath(QStringLiteral("data/secret.key"));
    SmsSettings s;
    s.serverName = QStringLiteral("https://gw.example.cn:8443/sms");
    s.account = QStringLiteral("1001");
    s.userName = QStringLiteral("shop");
    s.password = QStringLiteral("pw-秘密-7");
    s.proxyFlag = true;
    // The proxy type is kept as display text. login() maps "HTTP 1.1" to ProxyKind::Http11 and the
    // port text "3128" to the number 3128.
    s.proxyType = QStringLiteral("HTTP 1.1");
    s.proxyName = QStringLiteral("10.0.0.9");
    s.proxyPort = QStringLiteral("3128");
    s.proxyUser = QStringLiteral("px");
    s.proxyPass = QStringLiteral("proxy-secret");
    ASSERT_TRUE(writeSmsSettings(ini, key, s));

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_TRUE(raw.contains("[MobileMessage]"));
    // Each secret is checked in both UTF-8 and Latin-1 encodings, so no plain form of either
    // password may appear in the file.
    for (const QString &secret : {s.password, s.proxyPass}) {
        EXPECT_FALSE(raw.contains(secret.toUtf8())) << raw.constData();
        EXPECT_FALSE(raw.contains(secret.toLatin1())) << raw.constData();
    }
    // 0x0077 covers the read, write and execute bits for group and others in QFile::Permissions;
    // all of them must be clear.
    EXPECT_EQ(QFile::permissions(ini) & 0x0077, 0) << "group or others may read the settings";
    // The key file must carry exactly owner read and write; ReadUser and WriteUser are Qt's
    // current-user view of the same bits.
    EXPECT_EQ(QFile::permissions(key),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // Read back with the same key, every field matches, including both passwords in plain text.
    const SmsSettings back = readSmsSettings(ini, key);
    EXPECT_EQ(back.serverName, s.serverName);
    EXPECT_EQ(back.account, s.account);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.proxyPass, s.proxyPass);
    EXPECT_TRUE(back.proxyFlag);
    EXPECT_EQ(back.login().proxy.kind, ProxyKind::Http11);
    EXPECT_EQ(back.login().proxy.port, 3128);

    // Without its key a sealed password reads as empty: typed again, never guessed.
    QFile::remove(key);
    EXPECT_TRUE(readSmsSettings(ini, key).password.isEmpty());
    // complete() fails once the password reads as empty, so the settings page has to ask for it
    // again.
    EXPECT_FALSE(readSmsSettings(ini, key).complete());

    // Missing file: the defaults of the settings page.
    const SmsSettings none = readSmsSettings(dir.filePath(QStringLiteral("none.ini")), key);
    EXPECT_EQ(none.proxyType, QStringLiteral("SOCK 5"));
    EXPECT_EQ(none.proxyPort, QStringLiteral("8000"));
    EXPECT_FALSE(none.proxyFlag);
}

// Each test gets a fresh local HTTPS test gateway and one client that trusts the gateway's own CA
// on top of the system authorities.
class HttpsGatewayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // If the gateway cannot listen, the test aborts here and the gateway's error is printed.
        ASSERT_TRUE(gw.start(&error)) << error.toStdString();
        client.setTimeoutMs(5000);
        // Without this extra CA the client refuses the gateway's certificate, as
        // AnUntrustedCertificateIsRefused shows.
        client.setExtraCaCertificates(QSslCertificate::fromPath(gw.caFile()));
    }
    // Builds credentials that the test gateway accepts; tests copy them and change one field to
    // provoke each failure.
    GatewayLogin login() const
    {
        GatewayLogin l;
        l.server = gw.server();
        l.account = gw.account;
        l.user = gw.user;
        l.password = gw.password;
        return l;
    }
    SmsTestGateway gw;
    HttpsSmsGateway client;
};

TEST_F(HttpsGatewayTest, LoginsAndTheirResults)
{
    GatewayLogin wrong = login();
    wrong.password = QStringLiteral("guess");
    // A wrong password gives WrongAccount rather than Failed, leaves the client disconnected, and
    // passes on the gateway's message text.
    EXPECT_EQ(client.connectTo(wrong), ConnectResult::WrongAccount);
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.lastError().contains(QStringLiteral("帐号或密码错误")));

    GatewayLogin plain = login();
    plain.server = QStringLiteral("http://") + gw.server();
    EXPECT_EQ(client.connectTo(plain), ConnectResult::Failed);
    EXPECT_EQ(client.lastError(), smsmsg::badServer());

    GatewayLogin socks4 = login();
    socks4.proxy.kind = ProxyKind::Socks4;
    socks4.proxy.host = QStringLiteral("127.0.0.1");
    socks4.proxy.port = 1080;
    // A SOCKS 4 proxy is refused as unsupported, again without contacting anything.
    EXPECT_EQ(client.connectTo(socks4), ConnectResult::Failed);
    EXPECT_EQ(client.lastError(), smsmsg::socks4Unsupported());

    EXPECT_EQ(client.connectTo(login()), ConnectResult::Connected);
    // The test gateway starts with a balance of 100.
    EXPECT_EQ(client.remaining(), 100);
    gw.remaining = -1;
    // The balance follows the gateway's current value, so the client does not keep an earlier
    // answer.
    EXPECT_EQ(client.remaining(), -1);
    ASSERT_EQ(gw.logins.size(), 2); // the http and SOCK 4 attempts never left the program
    EXPECT_EQ(gw.logins.last().value("password").toString(), gw.password);
    // Disconnecting sends exactly one logout and clears the connected state.
    client.disconnectFrom();
    EXPECT_EQ(gw.logouts, 1);
    EXPECT_FALSE(client.isConnected());
}

TEST_F(HttpsGatewayTest, AnUntrustedCertificateIsRefused)
{
    HttpsSmsGateway stranger; // only the system's authorities
    stranger.setTimeoutMs(5000);
    // The certificate check fails before any login is sent, so the error starts with the
    // connection-failure text and the gateway records no login.
    EXPECT_EQ(stranger.connectTo(login()), ConnectResult::Failed);
    EXPECT_TRUE(stranger.lastError().startsWith(QStringLiteral("无法连接短信服务器"))) << stranger.lastError().toStdString();
    EXPECT_TRUE(gw.logins.isEmpty()) << "the password went to an unchecked server";
}

TEST_F(HttpsGatewayTest, SendingAListMarksEachRowAndResendsOnlyWhatFailed)
{
    ASSERT_EQ(client.connectTo(login()), ConnectResult::Connected);
    // The gateway refuses this number only; all other numbers are accepted.
    gw.failingNumbers = {QStringLiteral("13800000099")};
    // The rows cover one number, two numbers with the second refused and non-numeric text after
    // them, no number at all, and a row already marked 成功.
    QList<SendRow> rows{
        {QStringLiteral("张三"), QStringLiteral("13800000001"), QString()},
        {QStringLiteral("李四"), QStringLiteral("13800000002，13800000099;办公室"), QString()},
        {QStringLiteral("王五"), QStringLiteral("无号码"), QString()},
        {QStringLiteral("赵六"), QStringLiteral("13800000006"), QStringLiteral("成功")},
    };
    const QDateTime at(QDate(2026, 12, 24), QTime(9, 30, 0));
    SendOutcome out = sendAll(client, rows, QStringLiteral("圣诞特价"), at);
    EXPECT_FALSE(out.stopped);
    // rowsSent counts the three rows that needed sending, including the one without a number; the
    // 成功 row is skipped.
    EXPECT_EQ(out.rowsSent, 3);
    QStringList statuses;
    for (const SendRow &r : rows)
        statuses << r.status;
    // A status has one part per number, in order, so the row whose second number was refused reads
    // "成功,失败". The row without a number gets 失败.
    EXPECT_EQ(statuses, (QStringList{"成功", "成功,失败", "失败", "成功"}));
    EXPECT_EQ(gw.sentNumbers(), (QStringList{"13800000001", "13800000002", "13800000099"}));
    // Three numbers went in two send calls, one per row that had numbers, so a row's numbers
    // travel in a single request.
    ASSERT_EQ(gw.sends.size(), 2);
    EXPECT_EQ(gw.sends[0].text, QStringLiteral("圣诞特价"));
    // The scheduled time reaches the gateway as "yyyy-MM-dd hh:mm:ss".
    EXPECT_EQ(gw.sends[0].at, QStringLiteral("2026-12-24 09:30:00"));

    // Again: only the number that failed; the row without a number fails
    // again without a call.
    gw.sends.clear();
    gw.failingNumbers.clear();
    // An invalid QDateTime means "send now": the request carries an empty time, as checked below.
    out = sendAll(client, rows, QStringLiteral("圣诞特价"), QDateTime());
    statuses.clear();
    for (const SendRow &r : rows)
        statuses << r.status;
    // Within a row only the failed part is sent again and its part becomes 成功. The row without a
    // number stays 失败 without any call.
    EXPECT_EQ(statuses, (QStringList{"成功", "成功,成功", "失败", "成功"}));
    EXPECT_EQ(gw.sentNumbers(), QStringList{"13800000099"});
    EXPECT_TRUE(gw.sends[0].at.isEmpty());
    // 97 is 100 less the three accepted numbers (…001, …002 and …099 on the second pass); the
    // refused attempt did not lower the balance.
    EXPECT_EQ(client.remaining(), 97);
}

TEST_F(HttpsGatewayTest, AGatewayThatDoesNotAnswerTimesOutAndChangesNothing)
{
    // The gateway made with true never answers, which is what the timeout paths below need.
    SmsTestGateway silent(true);
    QString error;
    ASSERT_TRUE(silent.start(&error)) << error.toStdString();
    HttpsSmsGateway c;
    // A short 400 ms limit keeps the test quick; connectTo reports TimedOut with its own message
    // and stays disconnected.
    c.setTimeoutMs(400);
    GatewayLogin l = login();
    l.server = silent.server();
    EXPECT_EQ(c.connectTo(l), ConnectResult::TimedOut);
    EXPECT_EQ(c.lastError(), smsmsg::timedOut());
    EXPECT_FALSE(c.isConnected());

    // Connected, then the gateway stops answering in the middle of a list.
    ASSERT_EQ(client.connectTo(login()), ConnectResult::Connected);
    client.setTimeoutMs(400);
    QList<SendRow> rows{{QStringLiteral("甲"), QStringLiteral("13800000001"), QString()},
                        {QStringLiteral("乙"), QStringLiteral("13800000002"), QString()}};
    // The already connected gateway stops answering from here on.
    gw.hang = true;
    const SendOutcome out = sendAll(client, rows, QStringLiteral("通知"), QDateTime());
    // sendAll stops at the first timeout. The first row is marked 失败, the second keeps an empty
    // status so a later run still sends it, and remaining() gives -1 while there is no answer.
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(out.error, smsmsg::timedOut());
    EXPECT_EQ(rows[0].status, QStringLiteral("失败"));
    EXPECT_TRUE(rows[1].status.isEmpty()) << "a row after the failure was touched";
    EXPECT_EQ(client.remaining(), -1);
}

/// An HTTP proxy that understands CONNECT only and records the targets
/// it was asked for.
class ConnectProxy : public QObject
{
public:
    // Port 0 lets the system choose a free local port, which port() then reports.
    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // Holds the host:port of each CONNECT request line, in arrival order.
    QStringList targets;

    ConnectProxy()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection, because one newConnection signal can stand for
            // several.
            while (QTcpSocket *in = m_server.nextPendingConnection()) {
                // The request head is buffered per client on the heap and freed when the client
                // socket is destroyed.
                auto *head = new QByteArray;
                connect(in, &QObject::destroyed, this, [head] { delete head; });
                connect(in, &QTcpSocket::readyRead, this, [this, in, head] {
                    // Once the tunnel is set up, the "piped" property turns this handler off, so
                    // only the relaying handler reads the socket.
                    if (in->property("piped").toBool())
                        return;
                    head->append(in->readAll());
                    // Waits for the blank line that ends the head; partial heads keep accumulating
                    // across readyRead signals.
                    const int end = int(head->indexOf("\r\n\r\n"));
                    if (end < 0)
                        return;
                    const QList<QByteArray> lines = head->left(end).split('\n');
                    // From a request line such as "CONNECT host:port HTTP/1.1", the second word is
                    // the target. Other header lines, proxy authorization included, are not looked
                    // at.
                    const QByteArray target = lines.value(0).split(' ').value(1);
                    targets << QString::fromLatin1(target);
                    // Bytes that arrived after the head are kept and forwarded once the upstream
                    // connection is up.
                    const QByteArray rest = head->mid(end + 4);
                    in->setProperty("piped", true);
                    // The upstream socket is a child of the client socket, so it is deleted
                    // together with it.
                    auto *out = new QTcpSocket(in);
                    const int colon = int(target.lastIndexOf(':'));
                    out->connectToHost(QString::fromLatin1(target.left(colon)), quint16(target.mid(colon + 1).toUInt()));
                    // The 200 reply waits until upstream has connected; after it, the early bytes
                    // are forwarded and data is relayed both ways. An upstream disconnect closes
                    // the client side too.
                    connect(out, &QTcpSocket::connected, in, [in, out, rest] {
                        in->write("HTTP/1.1 200 Connection established\r\n\r\n");
                        if (!rest.isEmpty())
                            out->write(rest);
                        connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                        connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                        connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
                    });
                });
                // Each client socket deletes itself after disconnecting; that emits destroyed,
                // which frees its head buffer.
                connect(in, &QTcpSocket::disconnected, in, &QObject::deleteLater);
            }
        });
    }

private:
    QTcpServer m_server;
};

TEST_F(HttpsGatewayTest, TheHttpProxyCarriesTheConnectionAndTheCertificateIsStillChecked)
{
    ConnectProxy proxy;
    ASSERT_TRUE(proxy.start());
    GatewayLogin l = login();
    l.proxy.kind = ProxyKind::Http11;
    l.proxy.host = QStringLiteral("127.0.0.1");
    l.proxy.port = proxy.port();
    // Proxy credentials are set, but this proxy never checks them.
    l.proxy.user = QStringLiteral("px");
    l.proxy.password = QStringLiteral("pp");
    EXPECT_EQ(client.connectTo(l), ConnectResult::Connected) << client.lastError().toStdString();
    EXPECT_EQ(client.remaining(), 100);
    ASSERT_FALSE(proxy.targets.isEmpty());
    // The first CONNECT target is the gateway's own host:port, so the client tunnelled through the
    // proxy and TLS ran end to end inside it.
    EXPECT_EQ(proxy.targets.first(), gw.server());

    // Through the proxy, a gateway whose certificate is not trusted is still refused.
    HttpsSmsGateway stranger;
    stranger.setTimeoutMs(5000);
    EXPECT_EQ(stranger.connectTo(l), ConnectResult::Failed);
    // The untrusted client still failed through the tunnel, so the login count stays at the one
    // successful login.
    EXPECT_EQ(gw.logins.size(), 1);

    // A proxy that is not there: no direct way around it.
    GatewayLogin gone = login();
    gone.proxy.kind = ProxyKind::Socks5;
    gone.proxy.host = QStringLiteral("127.0.0.1");
    gone.proxy.port = 1; // nothing listens there
    // A SOCKS 5 proxy on a port where nothing listens makes the connection fail. The client did
    // not go to the gateway directly either, since the login count is unchanged.
    EXPECT_EQ(client.connectTo(gone), ConnectResult::Failed);
    EXPECT_TRUE(client.lastError().startsWith(QStringLiteral("无法连接短信服务器")));
    EXPECT_EQ(gw.logins.size(), 1);
}

// Each backend gets its own account database and a client already logged in to a fresh test
// gateway.
class SmsReceive : public zg::test::BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the backend is skipped, nothing else is set up and the tests see no connection.
        if (IsSkipped())
            return;
        c = newAccountDatabase(QStringLiteral("sms"));
        QString error;
        ASSERT_TRUE(gw.start(&error)) << error.toStdString();
        client.setTimeoutMs(5000);
        client.setExtraCaCertificates(QSslCertificate::fromPath(gw.caFile()));
        GatewayLogin l;
        l.server = gw.server();
        l.account = gw.account;
        l.user = gw.user;
        l.password = gw.password;
        ASSERT_EQ(client.connectTo(l), ConnectResult::Connected);
    }
    void TearDown() override
    {
        // The database connection is released before the base class tears down the backend.
        c.reset();
        BackendTest::TearDown();
    }
    // Dumps M_Message as "RowId|OperatorId|STime|Phone|Message" lines ordered by RowId, with times
    // to the second, so a whole table compares as one string list.
    QStringList stored()
    {
        QStringList out;
        QSqlQuery q = c->exec(QStringLiteral("SELECT RowId, OperatorId, STime, Phone, Message FROM M_Message ORDER BY RowId"));
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), q.value(3).toString(),
                            q.value(4).toString());
        return out;
    }
    std::unique_ptr<db::Connection> c;
    SmsTestGateway gw;
    HttpsSmsGateway client;
};

TEST_P(SmsReceive, MessagesAreStoredOnceAndAcknowledgedAfterwards)
{
    // A row from operator 2 with RowId 5 already exists: new rows must continue at 6 and 7 and
    // must leave it untouched.
    c->exec(QStringLiteral("INSERT INTO M_Message (RowId, OperatorId, STime, Phone, Message) "
                           "VALUES (5, 2, '2026-11-30 10:00:00', '13900000000', '别人的')"));
    // Each inbox entry holds a message id, a phone, the text and the gateway's time text; the
    // first uses dots as date separators.
    gw.inbox = {{QStringLiteral("m1"), QStringLiteral("13800000001"), QStringLiteral("收到，谢谢"),
                 QStringLiteral("2026.12.01 08:30:05")},
                {QStringLiteral("m2"), QStringLiteral("13800000002"), QStringLiteral("请回电"),
                 QStringLiteral("2026-12-02 09:00:00")}};
    const ReceiveOutcome out = receiveMessages(*c, client, 1);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.stored, 2);
    EXPECT_EQ(stored(), (QStringList{"5|2|2026-11-30 10:00:00|13900000000|别人的",
                                     "6|1|2026-12-01 08:30:05|13800000001|收到，谢谢",
                                     "7|1|2026-12-02 09:00:00|13800000002|请回电"}));
    // Both messages are acknowledged by id, in inbox order, after they are stored.
    EXPECT_EQ(gw.acked, (QStringList{"m1", "m2"}));
    // Handed out once: a second receive adds nothing.
    ASSERT_TRUE(receiveMessages(*c, client, 1).ok);
    EXPECT_EQ(stored().size(), 3);

    // An unreadable time is stored as yesterday.
    gw.inbox = {{QStringLiteral("m3"), QStringLiteral("13800000003"), QStringLiteral("好"), QStringLiteral("??")}};
    // An unreadable time is taken as one day before the current clock; the bounds allow two
    // seconds on either side of the call.
    const QDateTime before = QDateTime::currentDateTime().addDays(-1).addSecs(-2);
    ASSERT_TRUE(receiveMessages(*c, client, 1).ok);
    const QDateTime t =
        c->scalar(QStringLiteral("SELECT STime FROM M_Message WHERE RowId = 8")).toDateTime();
    EXPECT_GE(t, before);
    EXPECT_LE(t, QDateTime::currentDateTime().addDays(-1).addSecs(2));

    // Emptying the list removes this operator's messages only.
    clearReceivedMessages(*c, 1);
    EXPECT_EQ(stored(), QStringList{"5|2|2026-11-30 10:00:00|13900000000|别人的"});
    deleteReceivedMessage(*c, 5);
    EXPECT_TRUE(stored().isEmpty());
    // operatorIdOf turns an operator code into the OperatorId held in B_Operator.
    EXPECT_EQ(operatorIdOf(*c, QStringLiteral("01")),
              c->scalar(QStringLiteral("SELECT OperatorId FROM B_Operator WHERE Code = '01'")).toInt());
}

TEST_P(SmsReceive, AGatewayThatDoesNotAnswerStoresNothing)
{
    gw.inbox = {{QStringLiteral("m1"), QStringLiteral("13800000001"), QStringLiteral("收到"), QString()}};
    gw.hang = true;
    client.setTimeoutMs(400);
    // With no answer, the receive fails with the timeout message: nothing is stored and nothing is
    // acknowledged.
    const ReceiveOutcome out = receiveMessages(*c, client, 1);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, smsmsg::timedOut());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(gw.acked.isEmpty());
}

// Runs every SmsReceive test once for each database backend.
ZG_BOTH_BACKENDS(SmsReceive);

} // namespace
