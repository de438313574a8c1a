#include "billinserts.h"

#include "db/connection.h"
#include "db/schema.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <bit>

namespace zg::bills {

namespace {

/// Resolved statements by table and column set. Bills of one kind come from
/// one form or builder, so the set stays as small as the kinds' column sets.
struct Cache
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<const BillInserts>> byKey;
};

Cache &cache()
{
    static Cache c;
    return c;
}

} // namespace

BillInserts::BillInserts(const QString &table, QList<const db::ColumnDef *> columns)
    : m_table(table), m_columns(std::move(columns))
{
    QStringList names, marks;
    for (const db::ColumnDef *col : std::as_const(m_columns)) {
        names << col->name;
        marks << QStringLiteral("?");
    }
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, names.join(QLatin1Char(',')));
    const QString rowSlots = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    for (int rows = 1; rows <= MaxRowsPerStatement; rows *= 2) {
        QString sql = head;
        for (int i = 0; i < rows; ++i) {
            if (i > 0)
                sql += QLatin1Char(',');
            sql += rowSlots;
        }
        m_sqlByPowerOfTwo << sql;
    }
}

std::shared_ptr<const BillInserts> BillInserts::of(const QString &table, const QList<BillRow> &rows)
{
    // The key: the table and every column name of the rows, in the order
    // the rows name them (the same for all bills of a form).
    QString key = table.toLower();
    QSet<QString> seen;
    const QStringList *previous = nullptr;
    for (const BillRow &r : rows) {
        // Lines of one bill mostly name the same columns in the same order.
        if (previous && r.names() == *previous)
            continue;
        previous = &r.names();
        for (const QString &n : r.names()) {
            const QString lower = n.toLower();
            if (!seen.contains(lower)) {
                seen.insert(lower);
                key += QLatin1Char(',') + lower;
            }
        }
    }
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    const auto found = c.byKey.constFind(key);
    if (found != c.byKey.constEnd())
        return *found;
    std::shared_ptr<const BillInserts> made;
    if (const db::TableDef *t = db::Schema::account().table(table)) {
        QList<const db::ColumnDef *> columns;
        for (const db::ColumnDef &col : t->columns)
            if (seen.contains(col.name.toLower()))
                columns << &col;
        if (!columns.isEmpty())
            made.reset(new BillInserts(t->name, columns));
    }
    c.byKey.insert(key, made);
    return made;
}

QList<int> BillInserts::statementSizes(int rows)
{
    QList<int> sizes;
    for (; rows >= MaxRowsPerStatement; rows -= MaxRowsPerStatement)
        sizes << MaxRowsPerStatement;
    for (int part = MaxRowsPerStatement / 2; part > 0; part /= 2)
        if (rows & part)
            sizes << part;
    return sizes;
}

QString BillInserts::sqlFor(int rows) const
{
    return m_sqlByPowerOfTwo.at(std::countr_zero(unsigned(rows)));
}

QStringList BillInserts::columnNames() const
{
    QStringList names;
    for (const db::ColumnDef *col : m_columns)
        names << col->name;
    return names;
}

void BillInserts::insert(db::Connection &c, const QList<BillRow> &rows) const
{
    int next = 0;
    QVariantList values;
    for (const int size : statementSizes(int(rows.size()))) {
        values.clear();
        values.reserve(size * m_columns.size());
        for (int r = next; r < next + size; ++r)
            for (const db::ColumnDef *col : m_columns)
                values << col->stored(rows.at(r).value(col->name));
        next += size;
        c.runCachedByPosition(sqlFor(size), values);
    }
}

} // namespace zg::bills
