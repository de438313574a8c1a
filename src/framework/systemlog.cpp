#include "systemlog.h"

#include "db/connection.h"
#include "db/dialect.h"

#include <QDateTime>
#include <QSysInfo>

namespace zg::framework {

QString computerName()
{
    // Asked of the system once: every saved bill writes a log line.
    static const QString name = [] {
        const QString n = QSysInfo::machineHostName().left(255);
        return n.isEmpty() ? QStringLiteral("Unkown") : n;
    }();
    return name;
}

void WriteLog(db::Connection &c, const QString &operatorName, const QString &text)
{
    // The server's time as the text 'YYYY-MM-DD HH:MM:SS', bound as it is:
    // the same value a QDateTime is bound as, without the local-time
    // conversions of one.
    const QString now = c.serverNow();
    // More than 30 days between the entry's day and today: everything before
    // the start of the day 30 days ago. Comparing the column itself keeps
    // the index on OccurTime usable.
    const QDate today = QDate::fromString(now.left(10), Qt::ISODate);
    c.runLater(QStringLiteral("DELETE FROM M_SystemLog WHERE OccurTime < :cutoff"),
           {{QStringLiteral("cutoff"), today.addDays(-30).toString(Qt::ISODate) + QStringLiteral(" 00:00:00")}});
    c.runLater(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) "
                          "VALUES (:t, :pc, :u, :e)"),
           {{QStringLiteral("t"), now},
            {QStringLiteral("pc"), computerName()},
            {QStringLiteral("u"), operatorName},
            {QStringLiteral("e"), text}});
}

} // namespace zg::framework
