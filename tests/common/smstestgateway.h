/*
 * Stands up a local HTTPS short-message gateway whose handlers answer the API and log every
 * request into public fields that a test sets up beforehand and inspects afterwards. start() must
 * succeed before server() and caFile() mean anything: in silent mode it opens a plain TCP listener
 * that only parks sockets, otherwise it has openssl make a self-signed certificate and opens a TLS
 * listener. Each TLS socket goes to serve(), which buffers bytes until one whole HTTP request is
 * in, then to handle(), which routes by path and reads or changes account, remaining, inbox,
 * failingNumbers and the records. Each connection gets one answer and is then closed.
 */
#pragma once
// A short-message gateway for tests, speaking the JSON protocol of
// docs/sms.md over HTTPS on 127.0.0.1 with a throw-away certificate made by
// openssl. It records what reached it; numbers listed in `failingNumbers`
// are refused. In silent mode it accepts connections and never answers.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

namespace zg::test {

class SmsTestGateway : public QObject
{
public:
    // One /v1/send request as it arrived: every recipient from its to array, in order, refused
    // ones included, plus its text and at fields.
    struct Sent
    {
        QStringList to;
        QString text;
        QString at;
    };
    // A waiting message, listed by /v1/messages until its id is acknowledged.
    struct Inbox
    {
        QString id;
        QString from;
        QString text;
        QString time;
    };

    /// Silent: connections are taken but never answered.
    explicit SmsTestGateway(bool silent = false) : m_silent(silent) {}

    /// Makes the certificate and listens; false with a reason otherwise.
    bool start(QString *error)
    {
        // The certificate and key are written into this folder, so start() stops here when it is
        // missing, in silent mode too.
        if (!m_dir.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        if (m_silent) {
            // No TLS in silent mode: a client's handshake is never answered, so whatever it sends
            // just waits.
            m_plain = std::make_unique<QTcpServer>();
            QObject::connect(m_plain.get(), &QTcpServer::newConnection, this, [this] {
                // Sockets are parked with no read handler and stay open; they are children of
                // m_plain and go when it does.
                while (QTcpSocket *s = m_plain->nextPendingConnection())
                    m_held.append(s); // kept open, never answered
            });
            // Port 0 lets the system pick a free port, read back below for server().
            if (!m_plain->listen(QHostAddress::LocalHost, 0)) {
                *error = m_plain->errorString();
                return false;
            }
            m_port = m_plain->serverPort();
            return true;
        }
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        // Waits up to 30 seconds; an openssl that cannot be started also fails waitForFinished and
        // ends here.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            *error = QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
            return false;
        }
        QFile certFile(caFile()), keyFile(m_dir.filePath(QStringLiteral("key.pem")));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("certificate files missing");
            return false;
        }
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        // Parsed as an EC key to match the -newkey ec above; changing the key type there needs
        // this changed too.
        conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone); // the server does not ask clients for certificates
        m_tls = std::make_unique<QSslServer>();
        m_tls->setSslConfiguration(conf);
        // QSslServer emits this once a socket's handshake is done, so serve() gets ready encrypted
        // sockets; the loop drains every one waiting.
        QObject::connect(m_tls.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *s = qobject_cast<QSslSocket *>(m_tls->nextPendingConnection()))
                serve(s);
        });
        if (!m_tls->listen(QHostAddress::LocalHost, 0)) {
            *error = m_tls->errorString();
            return false;
        }
        m_port = m_tls->serverPort();
        return true;
    }

    // Host and port for client settings; the port stays 0 until start() succeeds.
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString caFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }

    // What the gateway accepts and holds.
    QString account = QStringLiteral("1001");
    QString user = QStringLiteral("shop");
    QString password = QStringLiteral("pw-秘密-7");
    QSet<QString> failingNumbers;
    // Only positive values are lowered by sends, so a negative value stays negative.
    qint64 remaining = 100; ///< negative: the balance answer has no number
    // Served by /v1/messages and thinned by /v1/messages/ack.
    QList<Inbox> inbox;
    /// Requests are read and recorded but never answered.
    bool hang = false;

    // What reached it.
    QList<Sent> sends;
    // Every id sent to /v1/messages/ack, in order, including ids not in the inbox.
    QStringList acked;
    // Verb and path of each answered request, plus a "(no answer)" entry for each request
    // swallowed while hang is set.
    QStringList paths;
    // Login bodies are recorded before the credential check, so wrong logins show here too.
    QList<QJsonObject> logins;
    int logouts = 0;

    /// Every number that reached the gateway, in order.
    QStringList sentNumbers() const
    {
        // Sends to [a, b] and then [c] give a, b, c; refused numbers are included.
        QStringList out;
        for (const Sent &s : sends)
            out << s.to;
        return out;
    }

private:
    void serve(QSslSocket *s)
    {
        // Shared by the lambda, so partial reads of this one socket pile up across readyRead
        // signals.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QSslSocket::readyRead, this, [this, s, buffer] {
            buffer->append(s->readAll());
            // Nothing is parsed until the blank line that ends the headers has arrived.
            const int headEnd = int(buffer->indexOf("\r\n\r\n"));
            if (headEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
            int length = 0;
            QByteArray auth;
            for (const QByteArray &l : lines) {
                const QByteArray t = l.trimmed();
                // Header names match in any case; 15 and 14 below are the lengths of
                // "content-length:" and "authorization:", so mid() starts at the value.
                if (t.toLower().startsWith("content-length:"))
                    length = t.mid(15).trimmed().toInt();
                if (t.toLower().startsWith("authorization:"))
                    auth = t.mid(14).trimmed();
            }
            // Waits for the whole body: with headers ending at index 200 and Content-Length 30,
            // 234 bytes must be in. No Content-Length counts as 0.
            if (buffer->size() < headEnd + 4 + length)
                return;
            // "POST /v1/send HTTP/1.1" splits into verb, path and version; value() gives an empty
            // array on a short line.
            const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
            const QByteArray body = buffer->mid(headEnd + 4, length);
            // Any bytes after this request are discarded too; the connection is closed after one
            // answer anyway.
            buffer->clear();
            // In hang mode the request is logged but the socket stays open and unanswered.
            if (hang) {
                paths << QStringLiteral("(no answer) ") + QString::fromLatin1(request.value(1));
                return;
            }
            int status = 200;
            // A body that is not a JSON object reaches handle() as an empty object.
            const QJsonObject answer = handle(request.value(0), QString::fromLatin1(request.value(1)), auth,
                                              QJsonDocument::fromJson(body).object(), &status);
            const QByteArray out = QJsonDocument(answer).toJson(QJsonDocument::Compact);
            // Connection: close and the disconnect below end the exchange after one answer;
            // Content-Length is the size of the compact JSON in bytes.
            s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                     "Connection: close\r\nContent-Length: " + QByteArray::number(out.size()) + "\r\n\r\n" + out);
            s->disconnectFromHost();
        });
        // The socket deletes itself on disconnect, which also releases its share of the buffer.
        QObject::connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
    }

    QJsonObject handle(const QByteArray &verb, const QString &path, const QByteArray &auth, const QJsonObject &in,
                       int *status)
    {
        // Logged first, so unauthorised and unknown requests appear in paths too.
        paths << QString::fromLatin1(verb) + QLatin1Char(' ') + path;
        if (path == QLatin1String("/v1/login")) {
            logins << in;
            // All three fields must equal the public members exactly, otherwise 401 wrong_account.
            if (in.value("account").toString() != account || in.value("user").toString() != user
                || in.value("password").toString() != password) {
                *status = 401;
                return {{"error", "wrong_account"}, {"message", "帐号或密码错误"}};
            }
            return {{"token", "t-42"}};
        }
        // Every path but login needs the bearer token handed out above, unknown paths too, so an
        // unknown path without it gives 401, not 404.
        if (auth != "Bearer t-42") {
            *status = 401;
            return {{"error", "not_logged_in"}, {"message", "未登录"}};
        }
        if (path == QLatin1String("/v1/balance"))
            return remaining >= 0 ? QJsonObject{{"remaining", remaining}} : QJsonObject{{"remaining", QJsonValue()}};
        if (path == QLatin1String("/v1/send")) {
            Sent sent{{}, in.value("text").toString(), in.value("at").toString()};
            QJsonArray results;
            for (const QJsonValue &v : in.value("to").toArray()) {
                const QString n = v.toString();
                sent.to << n;
                // Refused numbers use no balance; accepted ones lower remaining only while it is
                // positive, so remaining 1 and two good numbers gives 0 with both still accepted.
                const bool ok = !failingNumbers.contains(n);
                if (ok && remaining > 0)
                    --remaining;
                results.append(QJsonObject{{"to", n}, {"accepted", ok}, {"message", ok ? "" : "号码无效"}});
            }
            sends << sent;
            return {{"results", results}};
        }
        if (path == QLatin1String("/v1/messages")) {
            QJsonArray list;
            for (const Inbox &m : inbox)
                list.append(QJsonObject{{"id", m.id}, {"from", m.from}, {"text", m.text}, {"time", m.time}});
            return {{"messages", list}};
        }
        if (path == QLatin1String("/v1/messages/ack")) {
            for (const QJsonValue &v : in.value("ids").toArray()) {
                acked << v.toString();
                // Removes every inbox entry with that id; unknown ids still land in acked.
                inbox.removeIf([&](const Inbox &m) { return m.id == v.toString(); });
            }
            // An empty object with status 200.
            return {};
        }
        if (path == QLatin1String("/v1/logout")) {
            ++logouts;
            return {};
        }
        *status = 404;
        return {{"error", "not_found"}};
    }

    bool m_silent;
    QTemporaryDir m_dir;
    std::unique_ptr<QSslServer> m_tls;
    std::unique_ptr<QTcpServer> m_plain;
    QList<QTcpSocket *> m_held;
    // Set by start(); 0 before.
    quint16 m_port = 0;
};

} // namespace zg::test
