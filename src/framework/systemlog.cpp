#include "systemlog.h"

#include "db/connection.h"
#include "db/dialect.h"

#include <QDateTime>
#include <QSysInfo>

namespace zg::framework {

QString computerName()
{
    const QString n = QSysInfo::machineHostName().left(255);
    return n.isEmpty() ? QStringLiteral("Unkown") : n;
}

void WriteLog(db::Connection &c, const QString &operatorName, const QString &text)
{
    const QDateTime now = QDateTime::fromString(c.serverNow(),
                                                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // More than 30 days between the entry's day and today: everything before
    // the start of the day 30 days ago. Comparing the column itself keeps
    // the index on OccurTime usable.
    c.runCached(QStringLiteral("DELETE FROM M_SystemLog WHERE OccurTime < :cutoff"),
           {{QStringLiteral("cutoff"), QDateTime(now.date().addDays(-30), QTime(0, 0))}});
    c.runCached(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) "
                          "VALUES (:t, :pc, :u, :e)"),
           {{QStringLiteral("t"), now},
            {QStringLiteral("pc"), computerName()},
            {QStringLiteral("u"), operatorName},
            {QStringLiteral("e"), text}});
}

} // namespace zg::framework
