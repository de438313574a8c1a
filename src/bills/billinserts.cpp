#include "billinserts.h"

#include "db/connection.h"
#include "db/dialect.h"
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
    // The key: the table and the column names of the rows as they name
    // them, each distinct list once (the lines of one bill mostly name the
    // same columns in the same order, and so do all bills of a form).
    QString key = table;
    const QStringList *previous = nullptr;
    for (const BillRow &r : rows) {
        if (previous && r.names() == *previous)
            continue;
        previous = &r.names();
        key += QLatin1Char('|');
        key += r.names().join(QLatin1Char(','));
    }
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    const auto found = c.byKey.constFind(key);
    if (found != c.byKey.constEnd())
        return *found;
    // Resolved once per key: every column any row names, matched to the
    // schema without regard to case.
    QSet<QString> seen;
    for (const BillRow &r : rows)
        for (const QString &n : r.names())
            seen.insert(n.toLower());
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

void BillInserts::appendValues(QVariantList &values, const QList<BillRow> &rows, int from, int count) const
{
    for (int r = from; r < from + count; ++r) {
        const BillRow &row = rows.at(r);
        for (const db::ColumnDef *col : m_columns)
            values << col->stored(row.value(col->name));
    }
}

QString BillInserts::sqlForAny(int rows) const
{
    if (std::has_single_bit(unsigned(rows)))
        return sqlFor(rows);
    // The text for one row count: the largest power of two below it, and
    // the slots of the rest.
    const QString &base = sqlFor(int(std::bit_floor(unsigned(rows))));
    const QString &one = m_sqlByPowerOfTwo.first();
    const QString rowSlots = one.mid(one.lastIndexOf(QLatin1String(" VALUES ")) + 8);
    QString sql;
    sql.reserve(base.size() + (rows - int(std::bit_floor(unsigned(rows)))) * (rowSlots.size() + 1));
    sql += base;
    for (int i = int(std::bit_floor(unsigned(rows))); i < rows; ++i) {
        sql += QLatin1Char(',');
        sql += rowSlots;
    }
    return sql;
}

void BillInserts::insert(db::Connection &c, const QList<BillRow> &rows) const
{
    // Where every statement is a round trip, a few texts per column set
    // (powers of two); on SQLite, which has none, one statement per 64
    // rows, its text kept by the connection for each row count.
    const int count = int(rows.size());
    QList<int> sizes;
    if (c.dialect().insertsInWith()) {
        sizes = statementSizes(count);
    } else {
        for (int left = count; left > 0; left -= MaxRowsPerStatement)
            sizes << std::min(left, MaxRowsPerStatement);
    }
    int next = 0;
    QVariantList values;
    for (const int size : std::as_const(sizes)) {
        values.clear();
        values.reserve(size * m_columns.size());
        appendValues(values, rows, next, size);
        next += size;
        c.runCachedByPosition(sqlForAny(size), values);
    }
}

void BillInserts::insertBill(db::Connection &c, const BillInserts &head, const BillRow &headRow, const BillInserts *lines,
                             const QList<BillRow> &lineRows)
{
    // Far below PostgreSQL's limit of 65535 parameters a statement.
    constexpr qsizetype MaxValues = 20000;
    const bool withLines = lines && !lineRows.isEmpty();
    if (!c.dialect().insertsInWith() || !withLines
        || head.m_columns.size() + lineRows.size() * lines->m_columns.size() > MaxValues) {
        head.insert(c, {headRow});
        if (withLines)
            lines->insert(c, lineRows);
        return;
    }
    const QList<int> sizes = statementSizes(int(lineRows.size()));
    if (c.inTransaction()) {
        // Queued: they go with the writes after them (the log line) in one
        // round trip, or at the commit.
        QVariantList values;
        head.appendValues(values, {headRow}, 0, 1);
        c.runLaterByPosition(head.sqlFor(1), values);
        int next = 0;
        for (const int size : sizes) {
            values.clear();
            lines->appendValues(values, lineRows, next, size);
            c.runLaterByPosition(lines->sqlFor(size), values);
            next += size;
        }
        return;
    }
    // WITH h AS (head insert RETURNING 1), l1 AS (...), ... last line insert.
    // One text per column set and line count, kept by the connection.
    QString sql;
    sql.reserve(4096);
    sql += QStringLiteral("WITH h AS (");
    sql += head.sqlFor(1);
    sql += QStringLiteral(" RETURNING 1)");
    for (int i = 0; i + 1 < sizes.size(); ++i) {
        sql += QStringLiteral(", l%1 AS (").arg(i);
        sql += lines->sqlFor(sizes.at(i));
        sql += QStringLiteral(" RETURNING 1)");
    }
    sql += QLatin1Char(' ');
    sql += lines->sqlFor(sizes.last());
    QVariantList values;
    values.reserve(head.m_columns.size() + lineRows.size() * lines->m_columns.size());
    head.appendValues(values, {headRow}, 0, 1);
    int next = 0;
    for (const int size : sizes) {
        lines->appendValues(values, lineRows, next, size);
        next += size;
    }
    c.runCachedByPosition(sql, values);
}

} // namespace zg::bills
