/*
 * Keeps messages received from the gateway in M_Message, one list per operator. receiveMessages
 * fetches the messages and has storeReceivedMessages write them all in one transaction. Only after
 * the commit does it acknowledge their ids. receivedTime turns the gateway's time text into a
 * date-time, or falls back to a day before now. The delete helpers remove one row or an operator's
 * whole list.
 */
#include "receivedmessages.h"

#include "db/connection.h"
#include "db/dberror.h"

#include <QSqlQuery>

namespace zg::messaging {

QDateTime receivedTime(const QString &gatewayTime, const QDateTime &now)
{
    QString t = gatewayTime.trimmed();
    // Dots and slashes become dashes so dates written with them match the dash formats. Padded,
    // unpadded, ISO "T" and no-seconds forms are then tried in that order.
    t.replace(QLatin1Char('.'), QLatin1Char('-'));
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    for (const char *format : {"yyyy-MM-dd hh:mm:ss", "yyyy-M-d h:m:s", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    // Text in none of the formats is dated one day before now.
    return now.addDays(-1);
}

int operatorIdOf(db::Connection &c, const QString &operatorCode)
{
    return c.scalar(QStringLiteral("SELECT OperatorId FROM B_Operator WHERE Code = :Code"),
                    {{QStringLiteral("Code"), operatorCode}})
        .toInt();
}

QString receivedMessagesSql()
{
    return QStringLiteral("SELECT RowId, STime, Phone, Message FROM M_Message WHERE OperatorId = :OperatorId "
                          "ORDER BY STime, RowId");
}

void storeReceivedMessages(db::Connection &c, int operatorId, const QList<ReceivedMessage> &messages,
                           const QDateTime &now)
{
    if (messages.isEmpty())
        return;
    // RowId continues after the highest in the whole table, not per operator; an empty table
    // starts at 1.
    int rowId = c.scalar(QStringLiteral("SELECT COALESCE(MAX(RowId), 0) FROM M_Message")).toInt();
    QSqlQuery q = c.prepare(QStringLiteral("INSERT INTO M_Message (RowId, OperatorId, STime, Phone, Message) "
                                           "VALUES (:RowId, :OperatorId, :STime, :Phone, :Message)"));
    for (const ReceivedMessage &m : messages) {
        c.run(q, {{QStringLiteral("RowId"), ++rowId},
                  {QStringLiteral("OperatorId"), operatorId},
                  {QStringLiteral("STime"), receivedTime(m.time, now)},
                  {QStringLiteral("Phone"), m.phone.trimmed().left(50)},
                  {QStringLiteral("Message"), m.text.left(512)}});
    }
}

ReceiveOutcome receiveMessages(db::Connection &c, SmsGateway &gateway, int operatorId)
{
    ReceiveOutcome out;
    QList<ReceivedMessage> messages;
    // A failed fetch stores and acknowledges nothing.
    if (!gateway.fetch(&messages)) {
        out.error = gateway.lastError();
        return out;
    }
    try {
        db::Transaction tx(c);
        storeReceivedMessages(c, operatorId, messages, QDateTime::currentDateTime());
        tx.commit();
    } catch (const db::DbError &e) {
        out.error = e.text();
        return out;
    }
    out.ok = true;
    out.stored = int(messages.size());
    QStringList ids;
    // Messages without an id are stored but cannot be acknowledged.
    for (const ReceivedMessage &m : messages)
        if (!m.id.isEmpty())
            ids << m.id;
    // Stored is stored: a failed acknowledgement only means the gateway
    // offers these messages again.
    if (!gateway.acknowledge(ids))
        out.error = gateway.lastError();
    return out;
}

void deleteReceivedMessage(db::Connection &c, int rowId)
{
    c.exec(QStringLiteral("DELETE FROM M_Message WHERE RowId = :RowId"), {{QStringLiteral("RowId"), rowId}});
}

void clearReceivedMessages(db::Connection &c, int operatorId)
{
    c.exec(QStringLiteral("DELETE FROM M_Message WHERE OperatorId = :OperatorId"),
           {{QStringLiteral("OperatorId"), operatorId}});
}

} // namespace zg::messaging
