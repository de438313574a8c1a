#pragma once

#include "messaging/smsgateway.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace zg::messaging {

/// The gateway client over HTTPS speaking the JSON protocol of docs/sms.md
/// (login, balance, send, messages, ack, logout). Calls wait in a local
/// event loop that leaves out user input: the window keeps painting while
/// the gateway answers, and no second action starts meanwhile. A gateway
/// that does not answer within the time-out fails the call with
/// "连接服务器超时". Certificates are checked against the system's
/// authorities plus those given with setExtraCaCertificates (a shop's own
/// adapter with its own authority); checks are never switched off.
class HttpsSmsGateway : public SmsGateway
{
public:
    HttpsSmsGateway();
    ~HttpsSmsGateway() override;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    void setExtraCaCertificates(const QList<QSslCertificate> &certs) { m_extraCas = certs; }

    /// The base address of `server` ("host:port/path" gets "https://");
    /// an empty URL when it is not an https address.
    static QUrl baseUrl(const QString &server);

    ConnectResult connectTo(const GatewayLogin &login) override;
    bool isConnected() const override { return !m_token.isEmpty(); }
    qint64 remaining() override;
    bool send(const QStringList &numbers, const QString &text, const QDateTime &at,
              QList<SendResult> *results) override;
    bool fetch(QList<ReceivedMessage> *messages) override;
    bool acknowledge(const QStringList &ids) override;
    void disconnectFrom() override;
    QString lastError() const override { return m_error; }

private:
    struct Answer
    {
        enum Kind { Ok, Refused, TimedOut, Unreachable, Unreadable } kind = Unreachable;
        int status = 0;
        QJsonObject body;
        QString errorCode; ///< the gateway's "error" of a refusal
    };
    Answer call(const QByteArray &verb, const QString &path, const QJsonObject &body);
    void noteFailure(const Answer &a);

    std::unique_ptr<QNetworkAccessManager> m_nam;
    QUrl m_base;
    QByteArray m_token;
    QString m_error;
    int m_timeoutMs = 15000;
    QList<QSslCertificate> m_extraCas;
};

} // namespace zg::messaging
