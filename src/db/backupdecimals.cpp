/*
 * Keeps, beside the doubles of a backup file, the exact decimal texts those doubles cannot give
 * back, and checks and reads them again. Writing goes row by row: toFile is called for each
 * decimal column of a row and queues any text its double loses, then rowWritten for that row
 * stores the queue in the side table under the row's key, so the two calls must alternate per row.
 * Reading loads every text with read, and fromFile hands each one back by table, row key and
 * column. check judges the side table through a BackupReader before read is used.
 */
#include "backupdecimals.h"

#include "backupreader.h"
#include "connection.h"
#include "decimal.h"
#include "dialect.h"
#include "schema.h"

namespace zg::db {

namespace {

// The key on (TableName, RowKey, ColumnName) allows one text per cell, so writing a second text
// for the same cell fails.
const QString kCreate = QStringLiteral(
    "CREATE TABLE S_BackupDecimal (TableName TEXT NOT NULL, RowKey TEXT NOT NULL, ColumnName TEXT NOT NULL, "
    "Value TEXT NOT NULL, PRIMARY KEY (TableName, RowKey, ColumnName))");

/// PRAGMA table_info of the table as kCreate makes it: name, type, not
/// null, default, position in the key.
const QList<QStringList> kColumns = {
    {QStringLiteral("TableName"), QStringLiteral("TEXT"), QStringLiteral("1"), QString(), QStringLiteral("1")},
    {QStringLiteral("RowKey"), QStringLiteral("TEXT"), QStringLiteral("1"), QString(), QStringLiteral("2")},
    {QStringLiteral("ColumnName"), QStringLiteral("TEXT"), QStringLiteral("1"), QString(), QStringLiteral("3")},
    {QStringLiteral("Value"), QStringLiteral("TEXT"), QStringLiteral("1"), QString(), QStringLiteral("0")},
};

// Joins row key and column with a newline: row key K and column C give "K\nC", the inner key of
// m_texts.
QString textKey(const QString &rowKey, const QString &column)
{
    return rowKey + QLatin1Char('\n') + column;
}

/// The units of a kept text when it is one that a backup writes for `col`:
/// exactly the column's places, no more digits than the column holds, no
/// sign on zero, no leading zeros.
std::optional<__int128> keptUnits(const QString &text, const ColumnDef &col)
{
    // A text is accepted only when decimalText gives it back character for character, so any other
    // spelling of the same number is refused.
    const auto units = decimalUnits(text, col.scale());
    if (!units || decimalText(*units, col.scale()) != text)
        return std::nullopt;
    // limit is 10^precision and the units must lie strictly inside ±limit: with precision 4 and
    // scale 2 the largest is 9999 units, 99.99.
    __int128 limit = 1;
    for (int i = 0; i < col.precision(); ++i)
        limit *= 10;
    if (*units >= limit || *units <= -limit)
        return std::nullopt;
    return units;
}

/// The number stored in a column equals the double nearest to the text.
bool sameNumber(const QVariant &stored, __int128 units, const ColumnDef &col)
{
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
        return stored.toDouble() == decimalToDouble(units, col.scale());
    default:
        return false;
    }
}

} // namespace

const QString &BackupDecimals::tableName()
{
    static const QString name = QStringLiteral("S_BackupDecimal");
    return name;
}

QString BackupDecimals::rowKey(const TableDef &t)
{
    // A table without a primary key is keyed by its rowid.
    if (t.primaryKey.isEmpty())
        return QStringLiteral("json_array(rowid)");
    QStringList cols;
    for (const QString &k : t.primaryKey)
        cols << Dialect::quoteIdent(k);
    // For key columns A and B this gives json_array(<A quoted>, <B quoted>), evaluated in the
    // file.
    return QStringLiteral("json_array(%1)").arg(cols.join(QLatin1String(", ")));
}

QString BackupDecimals::check(BackupReader &r)
{
    const QString side = Dialect::quoteIdent(tableName());
    QList<QStringList> info; // cid, name, type, notnull, default, pk
    // mid(1) drops the cid so each row is compared with kColumns in order: name, type, not null,
    // default, key position.
    if (!r.rows(QStringLiteral("PRAGMA table_info(%1)").arg(side), &info))
        return QStringLiteral("不能读取表 %1 的结构").arg(tableName());
    bool sameColumns = info.size() == kColumns.size();
    for (int i = 0; sameColumns && i < info.size(); ++i)
        sameColumns = info[i].mid(1) == kColumns[i];
    if (!sameColumns)
        return QStringLiteral("表 %1 的结构不符").arg(tableName());

    // Only text-typed names are gathered here; a non-text value in any of the four columns makes
    // the count below nonzero and refuses the file before any name is used.
    QList<QStringList> pairs;
    if (!r.rows(QStringLiteral("SELECT DISTINCT TableName, ColumnName FROM %1 "
                               "WHERE typeof(TableName) = 'text' AND typeof(ColumnName) = 'text'")
                    .arg(side),
                &pairs))
        return QStringLiteral("不能读取表 %1").arg(tableName());
    QString count;
    if (!r.one(QStringLiteral("SELECT count(*) FROM %1 WHERE typeof(TableName) <> 'text' OR typeof(RowKey) <> "
                              "'text' OR typeof(ColumnName) <> 'text' OR typeof(Value) <> 'text'")
                   .arg(side),
               &count))
        return QStringLiteral("不能读取表 %1").arg(tableName());
    if (count != QLatin1String("0"))
        return QStringLiteral("表 %1 含有类型不符的数据").arg(tableName());

    for (const QStringList &pair : std::as_const(pairs)) {
        // Only the declared spelling of a declared decimal column: the names
        // come from the file and are pasted below only after this.
        const TableDef *t = Schema::account().table(pair[0]);
        // A negative scale marks a column that is not a decimal, so such a column is refused as
        // well.
        const ColumnDef *col = t && t->name == pair[0] ? t->column(pair[1]) : nullptr;
        if (!col || col->name != pair[1] || col->scale() < 0)
            return QStringLiteral("表 %1 含有本系统没有的数值列 %2.%3").arg(tableName(), pair[0], pair[1]);

        // The names are now the schema's own, so quoting them as text literals is enough to match
        // the side table's rows.
        const QString which = QStringLiteral("TableName = %1 AND ColumnName = %2")
                                  .arg(Dialect::quoteText(t->name), Dialect::quoteText(col->name));
        QList<QStringList> kept; // key, text
        if (!r.rows(QStringLiteral("SELECT RowKey, Value FROM %1 WHERE %2").arg(side, which), &kept))
            return QStringLiteral("不能读取表 %1").arg(tableName());
        QList<QVariantList> stored; // key, value
        // Each row's key is computed with the same rowKey expression rowWritten used, and only
        // rows some kept text points at are fetched.
        if (!r.values(QStringLiteral("SELECT k, v FROM (SELECT %1 AS k, %2 AS v FROM %3) WHERE k IN (SELECT RowKey "
                                     "FROM %4 WHERE %5)")
                          .arg(rowKey(*t), Dialect::quoteIdent(col->name), Dialect::quoteIdent(t->name), side, which),
                      &stored))
            return QStringLiteral("不能读取表 %1").arg(t->name);
        QHash<QString, QVariant> byKey;
        for (const QVariantList &row : std::as_const(stored))
            byKey.insert(row.value(0).toString(), row.value(1));
        // Every kept text must be the column's canonical decimal, name an existing row, and have
        // the stored number as its nearest double.
        for (const QStringList &k : std::as_const(kept)) {
            const auto units = keptUnits(k[1], *col);
            if (!units)
                return QStringLiteral("表 %1 中 %2.%3 的值 %4 不是该列的数值").arg(tableName(), t->name, col->name, k[1]);
            const auto it = byKey.constFind(k[0]);
            if (it == byKey.constEnd())
                return QStringLiteral("表 %1 引用了表 %2 中不存在的行 %3").arg(tableName(), t->name, k[0]);
            if (!sameNumber(*it, *units, *col))
                return QStringLiteral("表 %1 中 %2.%3 的值 %4 与数据不符").arg(tableName(), t->name, col->name, k[1]);
        }
    }
    return {};
}

QVariant BackupDecimals::toFile(const ColumnDef &col, const QVariant &v)
{
    // Values that are not text, such as a double from a SQLite source or NULL, pass to the file
    // unchanged.
    if (v.typeId() != QMetaType::QString)
        return v;
    const auto units = decimalUnits(v.toString(), col.scale());
    if (!units)
        return v;
    const double d = decimalToDouble(*units, col.scale());
    // When the nearest double does not turn back into the same units at the column's scale, the
    // exact text is queued for rowWritten.
    if (decimalOfDouble(d, col.scale()) != units)
        m_pending.append({col.name, decimalText(*units, col.scale())});
    // The double is returned even when the text is queued, so the column always holds a number.
    return d;
}

void BackupDecimals::rowWritten(Connection &file, const TableDef &t, const QVariant &rowid)
{
    // With nothing queued the side table is never created, so a file that needs no texts gets
    // none.
    if (m_pending.isEmpty())
        return;
    if (!m_created) {
        file.exec(kCreate);
        m_created = true;
    }
    // The key is read back from the row just inserted, so it is exactly what check and fromFile's
    // caller will compute.
    const QString key = file.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :r")
                                        .arg(rowKey(t), Dialect::quoteIdent(t.name)),
                                    {{QStringLiteral("r"), rowid}})
                            .toString();
    if (key.isEmpty())
        throw DbError(QStringLiteral("不能写入表 %1 的精确数值").arg(t.name));
    for (const auto &[column, text] : std::as_const(m_pending)) {
        file.runCached(QStringLiteral("INSERT INTO S_BackupDecimal (TableName, RowKey, ColumnName, Value) "
                                      "VALUES (:t, :k, :c, :v)"),
                       {{QStringLiteral("t"), t.name},
                        {QStringLiteral("k"), key},
                        {QStringLiteral("c"), column},
                        {QStringLiteral("v"), text}});
        ++m_written;
    }
    // Cleared so that texts never carry over to the next row.
    m_pending.clear();
}

BackupDecimals BackupDecimals::read(Connection &file)
{
    BackupDecimals out;
    // NOCASE finds the table whatever its spelling; without it the object stays empty and fromFile
    // falls back to the doubles.
    if (file.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = :n COLLATE "
                                   "NOCASE"),
                    {{QStringLiteral("n"), tableName()}})
            .toInt()
        == 0)
        return out;
    QSqlQuery q = file.exec(QStringLiteral("SELECT TableName, RowKey, ColumnName, Value FROM S_BackupDecimal"));
    while (q.next()) {
        out.m_texts[q.value(0).toString()].insert(textKey(q.value(1).toString(), q.value(2).toString()),
                                                  q.value(3).toString());
        // m_unused starts at the number of texts read; each hit in fromFile lowers it.
        ++out.m_unused;
    }
    return out;
}

bool BackupDecimals::has(const TableDef &t) const
{
    return m_texts.contains(t.name);
}

QVariant BackupDecimals::fromFile(const TableDef &t, const ColumnDef &col, const QString &key, const QVariant &v)
{
    // A null key skips the lookup, which suits tables for which has() is false.
    if (!key.isNull()) {
        const auto table = m_texts.constFind(t.name);
        if (table != m_texts.constEnd()) {
            const auto text = table->constFind(textKey(key, col.name));
            if (text != table->constEnd()) {
                --m_unused;
                return *text;
            }
        }
    }
    // Without a kept text, a double becomes the decimal text of the column's scale when
    // decimalOfDouble yields one; otherwise the value is returned as read.
    if (v.typeId() == QMetaType::Double)
        if (const auto units = decimalOfDouble(v.toDouble(), col.scale()))
            return decimalText(*units, col.scale());
    return v;
}

} // namespace zg::db
