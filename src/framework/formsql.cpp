/*
 * Builds and runs the SQL used when forms save data: finding the table a view reads, computing the
 * next integer key, writing an INSERT over the columns a row set shares with its table, running a
 * statement once per row, and rewriting a view's SQL. Table and column names that NextId and
 * BuildInsertSql put into statements are the account schema's own spellings, while values are
 * always bound. ExecForEachRow relies on TableNameOfSql to find the table whose columns shape each
 * bound value.
 */
#include "formsql.h"

#include "db/connection.h"
#include "db/schema.h"
#include "rowset.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <stdexcept>

namespace zg::framework {

QString TableNameOfSql(const QString &sql)
{
    // For example, "SELECT *\r\nFROM  B_Goods a" gives "b_goods". Text with no "from" gives empty
    // text.
    const QString lower = sql.toLower();
    int i = lower.indexOf(QLatin1String("from"));
    if (i < 0)
        return {};
    i += 4;
    // Skip the blanks and line breaks after "from", then take the word.
    auto isBreak = [](QChar ch) {
        return ch == QLatin1Char(' ') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
    };
    while (i < lower.size() && isBreak(lower[i]))
        ++i;
    int j = i;
    while (j < lower.size() && !isBreak(lower[j]))
        ++j;
    return lower.mid(i, j - i);
}

qint64 NextId(db::Connection &c, const QString &table, const QString &column)
{
    // The table and column are resolved in the schema first, so only the schema's spellings are
    // formatted into the SELECT. max over an empty table is NULL, hence 1.
    const db::TableDef *t = db::Schema::account().table(table);
    const db::ColumnDef *col = t ? t->column(column) : nullptr;
    if (!col)
        throw std::invalid_argument(QStringLiteral("unknown column %1.%2").arg(table, column).toStdString());
    const QVariant max = c.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(col->name, t->name));
    return max.isNull() ? 1 : max.toLongLong() + 1;
}

QString BuildInsertSql(const QString &table, const RowSet &rows)
{
    const db::TableDef *t = db::Schema::account().table(table);
    if (!t)
        return {};
    QStringList names, params;
    // Walks the schema's columns, not the row set's, so columns the table lacks are ignored and
    // the order is the table's. Each column gets a parameter named after itself, which is what
    // ExecForEachRow binds from the row's column of that name.
    for (const db::ColumnDef &col : t->columns) {
        if (!rows.hasColumn(col.name))
            continue;
        names << col.name;
        params << QLatin1Char(':') + col.name;
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(t->name, names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

void ExecForEachRow(db::Connection &c, const QString &sql, const RowSet &rows)
{
    static const QRegularExpression param(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    // Parameter names are collected once from the text. Duplicates are removed because one value
    // binds every use of a name. Each name is then paired with its schema column before the rows
    // are walked.
    QStringList names;
    for (auto it = param.globalMatch(sql); it.hasNext();)
        names << it.next().captured(1);
    names.removeDuplicates();
    // Parameters named after a column of the statement's table are written
    // at that column's scale.
    const db::TableDef *t = db::Schema::account().table(TableNameOfSql(sql));
    QList<const db::ColumnDef *> columns;
    for (const QString &n : std::as_const(names))
        columns << (t ? t->column(n) : nullptr);
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantMap values;
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = rows.value(r, names.at(i));
            // A parameter with no matching column, or any parameter when the schema lacks the
            // table, binds the row's value as read.
            values.insert(names.at(i), columns.at(i) ? columns.at(i)->stored(v) : v);
        }
        // runCached is called with the same text for every row.
        c.runCached(sql, values);
    }
}

void UpdateViewSql(db::Connection &c, const QString &viewId, const QString &sql)
{
    c.exec(QStringLiteral("UPDATE S_VTable SET VTSql = :sql WHERE VTableID = :id"),
           {{QStringLiteral("sql"), sql}, {QStringLiteral("id"), viewId}});
}

} // namespace zg::framework
