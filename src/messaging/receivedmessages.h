#pragma once

#include "messaging/smsgateway.h"

#include <QDateTime>
#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::messaging {

/// The stored time of a received message: the gateway's text with "."
/// read as "-"; a text that is not a date-time gives `now` minus one day.
QDateTime receivedTime(const QString &gatewayTime, const QDateTime &now);

/// B_Operator.OperatorId of an operator code, 0 when there is none.
int operatorIdOf(db::Connection &c, const QString &operatorCode);

/// The received messages of one operator (bound :OperatorId), oldest first.
QString receivedMessagesSql();

/// Appends messages to M_Message for `operatorId`, RowId continuing after
/// the highest one. The caller owns the transaction.
void storeReceivedMessages(db::Connection &c, int operatorId, const QList<ReceivedMessage> &messages,
                           const QDateTime &now);

/// Outcome of a receive.
struct ReceiveOutcome
{
    bool ok = false;
    int stored = 0;
    QString error; ///< the reason when not ok
};

/// Fetches the gateway's messages and stores them in one transaction; only
/// after the commit are they acknowledged, so a message is never lost
/// between gateway and account set. A gateway that cannot be asked, or a
/// store that fails, changes nothing.
ReceiveOutcome receiveMessages(db::Connection &c, SmsGateway &gateway, int operatorId);

/// Deletes one stored message.
void deleteReceivedMessage(db::Connection &c, int rowId);
/// Deletes the stored messages of one operator (the list shows only those).
void clearReceivedMessages(db::Connection &c, int operatorId);

} // namespace zg::messaging
