#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace zg::messaging {

/// The proxy kinds of the settings page ("类型：").
enum class ProxyKind { None, Socks4, Socks4a, Socks5, Http11 };

/// The proxy the gateway is reached through; `kind` None: a direct
/// connection (the system's proxy settings are not used either).
struct ProxySettings
{
    ProxyKind kind = ProxyKind::None;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
};

/// What a connection to the gateway needs.
struct GatewayLogin
{
    QString server;   ///< host[:port][/path] or https://host[:port][/path]
    QString account;  ///< corporate account number, digits
    QString user;
    QString password;
    ProxySettings proxy;
};

/// Outcome of a connection attempt; the values are those the status bar
/// distinguishes.
enum class ConnectResult : int {
    Connected = 0,
    Failed = -1,
    TimedOut = -2,
    WrongAccount = -3,
    LoggedInElsewhere = -4,
};

/// The gateway's answer for one number of a send.
struct SendResult
{
    QString number;
    bool accepted = false;
    QString reason; ///< the gateway's reason when not accepted
};

/// A message the gateway received for the account.
struct ReceivedMessage
{
    QString id;    ///< the gateway's id, used to acknowledge it
    QString phone; ///< sender's number
    QString text;
    QString time;  ///< as the gateway reports it
};

/// A short-message gateway as the messaging window uses it: log in, read
/// how many messages may still be sent, send one text to some numbers,
/// fetch received messages and log out. Every call waits for the gateway's
/// answer at most for the implementation's time-out; a call that fails
/// returns false (or a failing result) and leaves `lastError()` in Chinese
/// for the operator. Implementations never log or show the password.
class SmsGateway
{
public:
    virtual ~SmsGateway() = default;

    virtual ConnectResult connectTo(const GatewayLogin &login) = 0;
    virtual bool isConnected() const = 0;
    /// Messages that may still be sent; -1 when the gateway does not tell
    /// or cannot be asked.
    virtual qint64 remaining() = 0;
    /// Sends `text` to every number of `numbers`, at `at` when it is valid,
    /// at once otherwise. True with one result per number (in order) when
    /// the gateway answered; false when it could not be reached or gave no
    /// readable answer (nothing is known about the numbers then).
    virtual bool send(const QStringList &numbers, const QString &text, const QDateTime &at,
                      QList<SendResult> *results) = 0;
    /// The messages the gateway holds for the account that were not yet
    /// acknowledged. False when it could not be asked.
    virtual bool fetch(QList<ReceivedMessage> *messages) = 0;
    /// Tells the gateway that these messages are stored and need not be
    /// handed out again.
    virtual bool acknowledge(const QStringList &ids) = 0;
    virtual void disconnectFrom() = 0;
    virtual QString lastError() const = 0;
};

} // namespace zg::messaging
