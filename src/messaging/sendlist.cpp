/*
 * Prepares and runs a bulk SMS send. phoneNumbers, messageText and scheduledTime clean up what the
 * user typed, and readReceiverFile loads rows from a delimited text file. sendAll sends every row
 * that needsSending through the gateway and writes the outcome back into the row. That status is a
 * comma-joined list of sent or failed marks, one per number, and a later run reads it back to
 * resend only the failed numbers.
 */
#include "sendlist.h"

#include "messaging/smsmessages.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace zg::messaging {

QStringList phoneNumbers(const QString &phoneText)
{
    QString t = phoneText;
    // Full-width and ASCII semicolons, full-width commas and both kinds of space become commas.
    // Anything else that is not a digit is then dropped, so "138-0000；139x" gives "1380000" and
    // "139".
    for (const QString &sep : {QStringLiteral("，"), QStringLiteral(";"), QStringLiteral("；"), QStringLiteral(" "),
                               QStringLiteral("　")})
        t.replace(sep, QStringLiteral(","));
    QString kept;
    for (const QChar ch : t)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char(','))
            kept.append(ch);
    QStringList out;
    for (const QString &piece : kept.split(QLatin1Char(',')))
        if (!piece.trimmed().isEmpty())
            out << piece.trimmed();
    return out;
}

QString messageText(const QString &memo)
{
    QString t = memo.trimmed();
    // Line breaks are removed, not replaced by spaces.
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

bool needsSending(const QString &status)
{
    // An empty status, or one where any number failed (as in "sent,failed"), needs sending.
    return status.trimmed().isEmpty() || status.contains(smsmsg::failed());
}

QDateTime scheduledTime(const QString &text)
{
    // Text not in this exact format gives an invalid time, which the gateway sends without "at".
    return QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

SendOutcome sendAll(SmsGateway &gateway, QList<SendRow> &rows, const QString &text, const QDateTime &at,
                    const std::function<void(int, int)> &progress)
{
    SendOutcome out;
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        // Progress is reported before each row with its index, and once at the end as total of
        // total.
        if (progress)
            progress(i, total);
        SendRow &row = rows[i];
        if (!needsSending(row.status))
            continue;
        // Every row attempted counts, including one that has no number.
        ++out.rowsSent;
        const QStringList numbers = phoneNumbers(row.phone);
        if (numbers.isEmpty()) {
            row.status = smsmsg::failed();
            continue;
        }
        // A row sent before with one result per number goes again only to
        // the numbers that failed: the others already have the message.
        const QStringList before = row.status.split(QLatin1Char(','));
        // Per-number resending applies only when the old status has as many parts as there are
        // numbers now. With "sent,failed" and two numbers, only the second is sent; if the count
        // changed, all numbers go again.
        const bool perNumber = !row.status.trimmed().isEmpty() && before.size() == numbers.size();
        QStringList toSend;
        for (int n = 0; n < numbers.size(); ++n)
            if (!perNumber || before.at(n).contains(smsmsg::failed()))
                toSend << numbers.at(n);
        QList<SendResult> results;
        // A gateway failure stops the whole run. A per-number row keeps its old status, so its
        // failed numbers are still pending next time.
        if (!gateway.send(toSend, text, at, &results)) {
            if (!perNumber)
                row.status = smsmsg::failed();
            out.stopped = true;
            out.error = gateway.lastError();
            break;
        }
        QStringList parts;
        int next = 0;
        for (int n = 0; n < numbers.size(); ++n) {
            if (perNumber && !before.at(n).contains(smsmsg::failed())) {
                parts << before.at(n).trimmed();
                continue;
            }
            // Results are taken in toSend order; value gives a default result when the list runs
            // short.
            const SendResult r = results.value(next++);
            parts << (r.accepted ? smsmsg::sent() : smsmsg::failed());
        }
        row.status = parts.join(QLatin1Char(','));
    }
    if (progress)
        progress(total, total);
    return out;
}

namespace {

QString decodeText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    // A UTF-8 byte order mark is dropped before decoding.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    // UTF-8 is tried first. Text that fails it is decoded as GB18030, or in the local 8-bit
    // encoding when that decoder is unavailable.
    if (!utf8.hasError())
        return text;
    // Spreadsheets saved as text on Chinese systems are GB18030 (GBK).
    QStringDecoder gb("GB18030");
    return gb.isValid() ? gb.decode(data) : QString::fromLocal8Bit(data);
}

// Splits one line on sep, where double quotes group a cell and a doubled quote inside them is a
// literal quote. Each cell is trimmed, so `a, "b,""c"""` gives `a` and `b,"c"`.
QStringList splitLine(const QString &line, QChar sep)
{
    QStringList out;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cell.append(ch);
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell.append(ch);
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == sep) {
            out << cell.trimmed();
            cell.clear();
        } else {
            cell.append(ch);
        }
    }
    out << cell.trimmed();
    return out;
}

} // namespace

bool readReceiverFile(const QString &file, QList<SendRow> *rows, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = smsmsg::openFileFailed(f.errorString());
        return false;
    }
    const QString text = decodeText(f.readAll());
    // Accepts Windows, Unix and old Mac line endings.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty()) {
        *error = smsmsg::noPhoneColumn();
        return false;
    }
    // A tab in the header line makes the file tab-separated; otherwise commas separate.
    const QChar sep = lines.first().contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
    const QStringList head = splitLine(lines.first(), sep);
    // The phone header must match exactly; the name column is optional.
    const int phoneCol = int(head.indexOf(QStringLiteral("电话号码")));
    const int nameCol = int(head.indexOf(QStringLiteral("接收人")));
    if (phoneCol < 0) {
        *error = smsmsg::noPhoneColumn();
        return false;
    }
    QList<SendRow> out;
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const QStringList cells = splitLine(lines.at(i), sep);
        SendRow r;
        // A short line gives an empty phone, and sendAll marks such a row failed.
        r.phone = cells.value(phoneCol);
        if (nameCol >= 0)
            r.name = cells.value(nameCol);
        out << r;
    }
    *rows = out;
    return true;
}

} // namespace zg::messaging
