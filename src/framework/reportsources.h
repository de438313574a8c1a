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

/// Replaces every value of the named columns by `mask` (figures an operator
/// may not see print as the screen shows them). Columns the rows lack are
/// passed over; the rows keep their columns and order.
inline void withholdColumns(RowSet &rows, const QStringList &fields, const QString &mask)
{
    QList<QVariantList> data;
    QList<bool> hidden;
    for (const QString &c : rows.columns())
        hidden << fields.contains(c, Qt::CaseInsensitive);
    if (!hidden.contains(true))
        return;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < rows.columnCount(); ++c)
            row << (hidden[c] ? QVariant(mask) : rows.value(r, c));
        data << row;
    }
    const QStringList columns = rows.columns();
    rows.setData(columns, data);
}

} // namespace zg::framework
