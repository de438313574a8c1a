#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// The six actions whose use is granted per operator and module.
const QStringList &rightsControlledActions(); // acNew, acEdit, acDel, acMakeRed, acPrint, acExport

/// True when the operator is a system manager of the current account set.
bool IsSysManager(db::Connection &c, const QString &operatorCode);

/// True for a system manager; otherwise when the operator holds any right in
/// the module or pseudo-module ("CPrice", "StockQty", ...).
bool HasModuleRight(db::Connection &c, const QString &operatorCode, const QString &moduleCode);

/// What a module form may do for an operator.
struct ModuleRights
{
    bool checked = false;   ///< false: operator or module empty, the form keeps its defaults
    bool refused = false;   ///< the operator lacks the module's base right
    QSet<QString> actions;  ///< granted rights-controlled actions
};

/// The rights of an operator in a module: nothing decided when the operator
/// or module code is empty; every action for a system manager; refused
/// without a base right; else the actions named by the granted non-base
/// rights.
ModuleRights ApplyRights(db::Connection &c, const QString &operatorCode, const QString &moduleCode);

/// The refusal shown when the base right is missing.
inline const QString kRightsRefusedMessage = QStringLiteral("您没有授权使用该功能！ ");

} // namespace zg::framework
