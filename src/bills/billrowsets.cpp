/*
 * Moves a bill between a form's row sets and the engine's Bill. loadBillRows fills the head and
 * line sets, and billFromRows copies each row into a BillRow column by column. After the engine
 * saves, writeBack copies values back by column name, pairing line i with row i.
 */
#include "billrowsets.h"

#include "billkind.h"
#include "db/connection.h"
#include "framework/dictionary.h"
#include "framework/masterlist.h"

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// The statement a part of the bill is read with: the view's SQL with the
/// bill number in its condition slot, or the table.
QString partSql(const framework::Dictionary &dict, const QString &viewId, const QString &table)
{
    const QString viewSql = viewId.isEmpty() ? QString() : dict.GetViewSql(viewId);
    // The view is used only when its SQL has the %s slot for the condition; otherwise, or when the
    // dictionary returns no SQL, the table is read.
    if (!viewSql.isEmpty() && viewSql.contains(QLatin1String("%s")))
        return framework::substituteCondition(viewSql, S("BillNo = :BillNo"));
    return S("SELECT * FROM ") + table + S(" WHERE BillNo = :BillNo");
}

BillRow rowOf(const framework::RowSet &set, int row)
{
    BillRow r;
    for (int c = 0; c < set.columnCount(); ++c)
        r.setValue(set.columns().at(c), set.value(row, c));
    return r;
}

void putBack(const BillRow &from, framework::RowSet &set, int row)
{
    // Only columns the set has and whose value differs are written, so display columns and
    // unchanged cells are left alone.
    for (const QString &name : from.names())
        if (set.hasColumn(name) && set.value(row, name) != from.value(name))
            set.setValue(row, name, from.value(name));
}

} // namespace

BillRowSets loadBillRows(db::Connection &c, const BillKind &kind, const QString &billNo)
{
    const framework::Dictionary dict(c);
    const QVariantMap key{{S("BillNo"), billNo}};
    BillRowSets out;
    out.head.load(c, partSql(dict, kind.masterView, kind.masterTable), key);
    // Without a detail table the line set stays unloaded and empty.
    if (kind.detailTable.isEmpty())
        return out;
    // Sorted here rather than in the statement: a view may end with its own
    // clauses.
    out.lines.setSort(S("ItemNo ASC"));
    out.lines.load(c, partSql(dict, kind.detailView, kind.detailTable), key);
    return out;
}

Bill billFromRows(const BillKind &kind, const framework::RowSet &head, const framework::RowSet &lines, bool isNew)
{
    Bill b(kind);
    b.isNew = isNew;
    // A missing bill leaves the head with no columns.
    if (head.rowCount() > 0)
        b.head = rowOf(head, 0);
    for (int r = 0; r < lines.rowCount(); ++r)
        b.lines << rowOf(lines, r);
    return b;
}

void writeBack(const Bill &bill, framework::RowSet &head, framework::RowSet &lines)
{
    if (head.rowCount() > 0)
        putBack(bill.head, head, 0);
    // Bounded by both sizes: with 5 bill lines and 4 rows, rows 0–3 are updated and the fifth line
    // is dropped.
    for (int r = 0; r < bill.lines.size() && r < lines.rowCount(); ++r)
        putBack(bill.lines.at(r), lines, r);
}

} // namespace zg::bills
