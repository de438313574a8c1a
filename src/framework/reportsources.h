#pragma once

#include "framework/rowset.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace zg::framework {

/// What a printing form hands to a print template: its main rows (the data
/// source "frDBDataSet1" of the templates), further named row sets (a bill's
/// head, the company data "dtsAccountInfo") and the report variables the
/// form sets before the template runs ("查询条件", "操作员" ...).
struct ReportSources
{
    static QString masterName() { return QStringLiteral("frDBDataSet1"); }

    RowSet master;
    QList<QPair<QString, RowSet>> datasets;
    QList<QPair<QString, QVariant>> variables;

    void setVariable(const QString &name, const QVariant &value)
    {
        for (auto &v : variables)
            if (v.first == name) {
                v.second = value;
                return;
            }
        variables.append({name, value});
    }
};

} // namespace zg::framework
