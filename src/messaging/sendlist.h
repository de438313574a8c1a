#pragma once

#include "messaging/smsgateway.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zg::messaging {

/// One row of the send list: receiver, one or more numbers, the result.
struct SendRow
{
    QString name;
    QString phone;
    QString status; ///< empty until sent: "成功", "失败" or one result per number ("成功,失败")
};

/// The numbers of a phone text: "，", ";", "；" and spaces (also the
/// full-width one) separate like ","; every other character that is not a
/// digit is dropped.
QStringList phoneNumbers(const QString &phoneText);
/// The text that is sent: trimmed, without line breaks.
QString messageText(const QString &memo);
/// A row is sent when its status is empty or holds "失败": rows already
/// sent successfully are not sent again.
bool needsSending(const QString &status);
/// The scheduled time of the time field, invalid when the text is not a
/// date-time ("yyyy-MM-dd hh:mm:ss").
QDateTime scheduledTime(const QString &text);

/// Outcome of a send.
struct SendOutcome
{
    int rowsSent = 0;   ///< rows a send was tried for
    bool stopped = false; ///< the gateway could not be reached; later rows were left as they were
    QString error;      ///< the gateway client's reason when stopped
};

/// Sends `text` to every row that needs it, in order, and writes each row's
/// result into its status ("成功" or "失败" per number, comma-separated;
/// "失败" when the row holds no number, without asking the gateway). When
/// the gateway cannot be reached the row being sent gets "失败" (a row
/// sent before keeps its results) and the rest keep their status. A row
/// whose status holds one result per number ("成功,失败") goes again only
/// to the numbers that failed. `progress(done, total)` follows the rows.
SendOutcome sendAll(SmsGateway &gateway, QList<SendRow> &rows, const QString &text, const QDateTime &at,
                    const std::function<void(int, int)> &progress = {});

/// Reads receivers from a text file with a header line (comma- or
/// tab-separated, UTF-8 or GB18030): the column "电话号码" is required,
/// "接收人" is taken when present. False with `error` set (the list is
/// not touched) when the file cannot be read or has no "电话号码" column.
bool readReceiverFile(const QString &file, QList<SendRow> *rows, QString *error);

} // namespace zg::messaging
