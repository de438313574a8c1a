/*
 * Builds the log viewer's query and empties M_SystemLog once the operator's rights allow it.
 */
#include "systemlogview.h"

#include "db/connection.h"
#include "framework/messages.h"
#include "framework/rights.h"

namespace zg::maintenance {

QString systemLogSql(const QString &condition)
{
    // A blank or whitespace-only condition becomes "1=1", so the WHERE clause stays valid.
    const QString where = condition.trimmed().isEmpty() ? QStringLiteral("1=1") : condition;
    return QStringLiteral("SELECT OccurTime, ComputerName, UserName, ExPlain FROM M_SystemLog WHERE %1 "
                          "ORDER BY OccurTime ASC")
        .arg(where);
}

QString clearSystemLog(db::Connection &c, const QString &operatorCode)
{
    // The right checked is the "acDel" action of the viewer module "frmSystemLog"; without it
    // nothing is deleted.
    const framework::ModuleRights r = framework::ApplyRights(c, operatorCode, QStringLiteral("frmSystemLog"));
    if (r.refused || !r.actions.contains(QStringLiteral("acDel")))
        return framework::msg::kNoRightForAction;
    c.exec(QStringLiteral("DELETE FROM M_SystemLog"));
    return {};
}

} // namespace zg::maintenance
