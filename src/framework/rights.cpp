/*
 * Decides what an operator may do in a module from the operator table and the user-right tables.
 * IsSysManager is checked first by both HasModuleRight and ApplyRights, and a system manager gets
 * everything. Otherwise ApplyRights needs a base right in the module before it looks at the
 * non-base rights. Each non-base right's Active value names one action, and only the six listed in
 * rightsControlledActions are kept.
 */
#include "rights.h"

#include "db/connection.h"

#include <QSqlQuery>

namespace zg::framework {

const QStringList &rightsControlledActions()
{
    // Built once; its order and content fix the action names ApplyRights accepts.
    static const QStringList a = {QStringLiteral("acNew"),     QStringLiteral("acEdit"),  QStringLiteral("acDel"),
                                  QStringLiteral("acMakeRed"), QStringLiteral("acPrint"), QStringLiteral("acExport")};
    return a;
}

bool IsSysManager(db::Connection &c, const QString &operatorCode)
{
    // A valid scalar means some row matched; the selected value itself is never looked at.
    return c.scalar(QStringLiteral("SELECT 1 FROM B_Operator WHERE Code = :c AND SysManager = 1"),
                    {{QStringLiteral("c"), operatorCode}})
        .isValid();
}

bool HasModuleRight(db::Connection &c, const QString &operatorCode, const QString &moduleCode)
{
    if (IsSysManager(c, operatorCode))
        return true;
    // The LEFT JOIN puts no condition on S_Right, so any row in S_UserRight for this user and
    // module grants access.
    return c.scalar(QStringLiteral("SELECT 1 FROM S_UserRight a LEFT JOIN S_Right b ON a.RightCode = b.RightCode "
                                   "WHERE a.UserCode = :u AND a.ModuleCode = :m"),
                    {{QStringLiteral("u"), operatorCode}, {QStringLiteral("m"), moduleCode}})
        .isValid();
}

ModuleRights ApplyRights(db::Connection &c, const QString &operatorCode, const QString &moduleCode)
{
    ModuleRights r;
    // Nothing is queried; checked stays false so the form keeps its own defaults.
    if (operatorCode.isEmpty() || moduleCode.isEmpty())
        return r;
    r.checked = true;
    if (IsSysManager(c, operatorCode)) {
        for (const QString &a : rightsControlledActions())
            r.actions.insert(a);
        return r;
    }
    const QVariantMap p{{QStringLiteral("u"), operatorCode}, {QStringLiteral("m"), moduleCode}};
    // The condition on b.IsBase drops rows with no matching S_Right, so only a right that exists
    // and is a base right lets the form open.
    if (!c.scalar(QStringLiteral("SELECT 1 FROM S_UserRight a LEFT JOIN S_Right b ON a.RightCode = b.RightCode "
                                 "WHERE a.UserCode = :u AND a.ModuleCode = :m AND b.IsBase = 1"),
                  p)
             .isValid()) {
        r.refused = true;
        return r;
    }
    QSqlQuery q = c.exec(QStringLiteral("SELECT b.Active FROM S_UserRight a LEFT JOIN S_Right b "
                                        "ON a.RightCode = b.RightCode "
                                        "WHERE a.UserCode = :u AND a.ModuleCode = :m AND b.IsBase <> 1"),
                         p);
    while (q.next()) {
        // Active names the action a right unlocks; it is trimmed, and names outside the six are
        // ignored, with duplicates collapsing in the set.
        const QString active = q.value(0).toString().trimmed();
        if (rightsControlledActions().contains(active))
            r.actions.insert(active);
    }
    return r;
}

} // namespace zg::framework
