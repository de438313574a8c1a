/*
 * Talks to an SMS gateway over HTTPS with JSON. connectTo resolves the base URL, sets the proxy
 * and logs in to get a bearer token. remaining, send, fetch, acknowledge and disconnectFrom all
 * need that token. Every request goes through call, which blocks in a local event loop until the
 * reply arrives or the timer fires, and sorts the reply into an Answer kind. noteFailure turns an
 * Answer into the text lastError returns, and drops the token on a 401 so isConnected turns false.
 */
#include "httpssmsgateway.h"

#include "messaging/smsmessages.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace zg::messaging {

namespace {

// Format of the scheduled send time sent as "at".
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace

HttpsSmsGateway::HttpsSmsGateway() : m_nam(std::make_unique<QNetworkAccessManager>()) {}

HttpsSmsGateway::~HttpsSmsGateway() = default;

QUrl HttpsSmsGateway::baseUrl(const QString &server)
{
    QString text = server.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty())
        return {};
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path);
    return url;
}

HttpsSmsGateway::Answer HttpsSmsGateway::call(const QByteArray &verb, const QString &path, const QJsonObject &body)
{
    Answer a;
    QUrl url = m_base;
    // The call path is appended to the base path, so base "/api" and "/v1/login" give
    // "/api/v1/login".
    url.setPath(m_base.path() + path);
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    req.setRawHeader("Accept", "application/json");
    if (!m_token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + m_token);
    // The system authorities are kept and the extra ones are added, so verification still runs for
    // every request.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_extraCas.isEmpty())
        ssl.addCaCertificates(m_extraCas);
    req.setSslConfiguration(ssl);
    // Zero turns off Qt's own transfer time-out, leaving the QTimer below as the only limit.
    req.setTransferTimeout(0);

    // GET requests carry no body; other verbs carry the compact JSON.
    const QByteArray payload = verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *reply = m_nam->sendCustomRequest(req, verb, payload);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // Aborting makes the reply emit finished, which ends the loop; timedOut tells this abort apart
    // from a network error.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    // A reply that already finished has emitted finished before the connection, so the loop would
    // otherwise wait out the whole timer.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    // Deferred deletion, because the reply is still read below.
    reply->deleteLater();
    if (timedOut) {
        a.kind = Answer::TimedOut;
        return a;
    }
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (a.status == 0) {
        // No HTTP answer at all: refused connection, unknown host, proxy or
        // certificate trouble.
        a.kind = Answer::Unreachable;
        a.errorCode = reply->errorString();
        return a;
    }
    const QByteArray data = reply->readAll();
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &perr);
    if (doc.isObject())
        a.body = doc.object();
    // A 2xx reply with a JSON object, or with an empty body as in 204, is Ok. A 200 whose body is
    // not a JSON object is Unreadable.
    if (a.status >= 200 && a.status < 300) {
        a.kind = doc.isObject() || data.trimmed().isEmpty() ? Answer::Ok : Answer::Unreadable;
        return a;
    }
    // Every other HTTP status is Refused; errorCode is the body's "error", empty when the body is
    // not an object.
    a.kind = Answer::Refused;
    a.errorCode = a.body.value(QStringLiteral("error")).toString();
    return a;
}

void HttpsSmsGateway::noteFailure(const Answer &a)
{
    switch (a.kind) {
    case Answer::TimedOut:
        m_error = smsmsg::timedOut();
        break;
    case Answer::Unreachable:
        m_error = smsmsg::unreachable(a.errorCode);
        break;
    case Answer::Unreadable:
        m_error = smsmsg::unreadableAnswer();
        break;
    // The gateway's "message" is preferred over the bare error code in the shown text.
    case Answer::Refused: {
        const QString said = a.body.value(QStringLiteral("message")).toString();
        m_error = smsmsg::refused(a.status, said.isEmpty() ? a.errorCode : said);
        break;
    }
    case Answer::Ok:
        m_error.clear();
        break;
    }
    // An expired or unknown session: the next action logs in again.
    if (a.kind == Answer::Refused && a.status == 401)
        m_token.clear();
}

ConnectResult HttpsSmsGateway::connectTo(const GatewayLogin &login)
{
    // Clearing first means a failed connect always leaves the client unconnected.
    m_token.clear();
    m_error.clear();
    m_base = baseUrl(login.server);
    if (m_base.isEmpty()) {
        m_error = smsmsg::badServer();
        return ConnectResult::Failed;
    }
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    switch (login.proxy.kind) {
    case ProxyKind::None:
        break;
    case ProxyKind::Socks5:
    case ProxyKind::Http11:
        proxy = QNetworkProxy(login.proxy.kind == ProxyKind::Socks5 ? QNetworkProxy::Socks5Proxy
                                                                    : QNetworkProxy::HttpProxy,
                              login.proxy.host, login.proxy.port, login.proxy.user, login.proxy.password);
        break;
    // These proxy kinds fail before any request is made.
    case ProxyKind::Socks4:
    case ProxyKind::Socks4a:
        m_error = smsmsg::socks4Unsupported();
        return ConnectResult::Failed;
    }
    m_nam->setProxy(proxy);
    // A new login must not ride on a connection made with other settings.
    m_nam->clearConnectionCache();

    const Answer a = call("POST", QStringLiteral("/v1/login"),
                          {{QStringLiteral("account"), login.account},
                           {QStringLiteral("user"), login.user},
                           {QStringLiteral("password"), login.password}});
    // An Ok login without a token counts as an unreadable answer.
    if (a.kind == Answer::Ok) {
        m_token = a.body.value(QStringLiteral("token")).toString().toUtf8();
        if (!m_token.isEmpty())
            return ConnectResult::Connected;
        m_error = smsmsg::unreadableAnswer();
        return ConnectResult::Failed;
    }
    noteFailure(a);
    if (a.kind == Answer::TimedOut)
        return ConnectResult::TimedOut;
    // Only these two gateway error codes get their own results; any other refusal is Failed.
    if (a.kind == Answer::Refused && a.errorCode == QLatin1String("wrong_account"))
        return ConnectResult::WrongAccount;
    if (a.kind == Answer::Refused && a.errorCode == QLatin1String("logged_in_elsewhere"))
        return ConnectResult::LoggedInElsewhere;
    return ConnectResult::Failed;
}

qint64 HttpsSmsGateway::remaining()
{
    if (m_token.isEmpty())
        return -1;
    const Answer a = call("GET", QStringLiteral("/v1/balance"), {});
    if (a.kind != Answer::Ok) {
        noteFailure(a);
        return -1;
    }
    const QJsonValue v = a.body.value(QStringLiteral("remaining"));
    // A negative or non-numeric balance gives -1, the same as a failure; 120.0 gives 120.
    return v.isDouble() && v.toDouble() >= 0 ? qint64(v.toDouble()) : -1;
}

bool HttpsSmsGateway::send(const QStringList &numbers, const QString &text, const QDateTime &at,
                           QList<SendResult> *results)
{
    results->clear();
    if (m_token.isEmpty()) {
        m_error = smsmsg::notConnected();
        return false;
    }
    QJsonObject body{{QStringLiteral("to"), QJsonArray::fromStringList(numbers)}, {QStringLiteral("text"), text}};
    // An invalid time leaves "at" out of the request.
    if (at.isValid())
        body.insert(QStringLiteral("at"), at.toString(kTimeFormat));
    const Answer a = call("POST", QStringLiteral("/v1/send"), body);
    if (a.kind != Answer::Ok) {
        noteFailure(a);
        return false;
    }
    // One answer per number; a number the gateway left out was not accepted.
    QHash<QString, SendResult> byNumber;
    for (const QJsonValue &v : a.body.value(QStringLiteral("results")).toArray()) {
        const QJsonObject o = v.toObject();
        SendResult r;
        r.number = o.value(QStringLiteral("to")).toString();
        r.accepted = o.value(QStringLiteral("accepted")).toBool(false);
        r.reason = o.value(QStringLiteral("message")).toString();
        byNumber.insert(r.number, r);
    }
    // Results follow the order of numbers, one per input number. If the gateway answers a number
    // twice, the later answer wins because insert replaces.
    for (const QString &n : numbers) {
        SendResult r = byNumber.value(n);
        r.number = n;
        results->append(r);
    }
    return true;
}

bool HttpsSmsGateway::fetch(QList<ReceivedMessage> *messages)
{
    messages->clear();
    if (m_token.isEmpty()) {
        m_error = smsmsg::notConnected();
        return false;
    }
    const Answer a = call("GET", QStringLiteral("/v1/messages"), {});
    if (a.kind != Answer::Ok) {
        noteFailure(a);
        return false;
    }
    for (const QJsonValue &v : a.body.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject o = v.toObject();
        // The id goes through QVariant so a numeric id also becomes text.
        messages->append({o.value(QStringLiteral("id")).toVariant().toString(), o.value(QStringLiteral("from")).toString(),
                          o.value(QStringLiteral("text")).toString(), o.value(QStringLiteral("time")).toString()});
    }
    return true;
}

bool HttpsSmsGateway::acknowledge(const QStringList &ids)
{
    // An empty list succeeds without a request, even when not connected.
    if (ids.isEmpty())
        return true;
    if (m_token.isEmpty()) {
        m_error = smsmsg::notConnected();
        return false;
    }
    const Answer a = call("POST", QStringLiteral("/v1/messages/ack"), {{QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
    if (a.kind != Answer::Ok) {
        noteFailure(a);
        return false;
    }
    return true;
}

void HttpsSmsGateway::disconnectFrom()
{
    if (m_token.isEmpty())
        return;
    // Logging out is a courtesy to the gateway: wait briefly, not the full time-out.
    const int saved = m_timeoutMs;
    // With the default 15000 ms the logout waits 3000 ms; a smaller time-out is kept. The answer
    // is ignored, and the token is cleared either way.
    m_timeoutMs = qMin(m_timeoutMs, 3000);
    call("POST", QStringLiteral("/v1/logout"), {});
    m_timeoutMs = saved;
    m_token.clear();
}

} // namespace zg::messaging
