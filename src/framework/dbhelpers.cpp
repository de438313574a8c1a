/*
 * Generic database helpers, checked against the account schema: a single-value look-up, a
 * table-existence test, copying all rows or only the missing rows between two connections,
 * clearing a table, and INI file access. Table and column names go through checkedTable and
 * checkedColumn before they are pasted into statements, and unknown names throw
 * std::invalid_argument. The copy functions read the source through exactQuery and map columns
 * with RowCopier. They insert on the target inside a transaction and reset the identity counter
 * when identity values were inserted explicitly.
 */
#include "framework/dbhelpers.h"

#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/showmsg.h"

#include <QDateTime>
#include <QSet>
#include <QSettings>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace zg::framework {

namespace {

// Returns the schema's definition, so statements use the schema's spelling of the name.
const db::TableDef &checkedTable(const QString &table)
{
    const db::TableDef *t = db::Schema::account().table(table);
    if (!t)
        throw std::invalid_argument(QStringLiteral("no table %1 in the schema").arg(table).toStdString());
    return *t;
}

QString checkedColumn(const db::TableDef &t, const QString &column)
{
    const db::ColumnDef *c = t.column(column);
    if (!c)
        throw std::invalid_argument(QStringLiteral("%1 has no column %2").arg(t.name, column).toStdString());
    return c->name;
}

// Runs a SELECT with exact numbers (numeric values come as text).
QSqlQuery exactQuery(db::Connection &c, const QString &sql)
{
    // Forward-only with HighPrecision, so numeric columns arrive as text and exact decimals
    // survive the copy. A failing statement goes to c.fail.
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(sql))
        c.fail(q.lastError());
    return q;
}

// Lower-case names of the columns the table has in this database.
QSet<QString> presentColumns(db::Connection &c, const QString &table)
{
    QSet<QString> out;
    const QSqlRecord r = c.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).record();
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i).toLower());
    return out;
}

/// The columns copied from a source row into the target table: those both
/// have, except the target's identity column.
struct RowCopier
{
    QStringList columns;      ///< schema spelling
    QList<const db::ColumnDef *> defs;
    QList<int> sourceIndexes; ///< position in the source record
    QSqlQuery insert;

    // Walks the target's schema columns in schema order and keeps those the source record has.
    // Parameters are named :c0, :c1, ... by position. With no common column nothing is prepared,
    // and copy does nothing.
    RowCopier(db::Connection &target, const db::TableDef &t, const QSqlRecord &source, bool withIdentity)
    {
        QStringList params;
        for (const db::ColumnDef &col : t.columns) {
            if (!withIdentity && col.name.compare(t.identityColumn, Qt::CaseInsensitive) == 0)
                continue;
            const int i = source.indexOf(col.name);
            if (i < 0)
                continue;
            columns << col.name;
            defs << &col;
            sourceIndexes << i;
            params << QStringLiteral(":c%1").arg(params.size());
        }
        if (!columns.isEmpty())
            insert = target.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(t.name, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    }

    // Each value passes through its column definition's stored() before binding, under the same cN
    // names the constructor used.
    void copy(db::Connection &target, const QSqlQuery &from)
    {
        if (columns.isEmpty())
            return;
        QVariantMap values;
        for (int i = 0; i < sourceIndexes.size(); ++i)
            values.insert(QStringLiteral("c%1").arg(i), defs[i]->stored(from.value(sourceIndexes[i])));
        target.run(insert, values);
    }
};

// A key value in one comparable form whichever backend gave it.
QString keyText(const QVariant &v)
{
    // Null gets a marker text, so it never equals an empty string. Dates and date-times are
    // printed in fixed formats, so the same key compares equal whichever backend typed it.
    if (v.isNull())
        return QStringLiteral("\x01null");
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

} // namespace

// Returns 0 when no row matches, and then sets *value to 0. Returns 1 for exactly one row and 2
// for more, with *value taken from the first row. The key value is bound as a parameter.
int GetFieldValue(db::Connection &c, const QString &table, const QString &keyField, const QVariant &keyValue,
                  const QString &resultField, QVariant *value)
{
    const db::TableDef &t = checkedTable(table);
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ParaValue")
                             .arg(checkedColumn(t, resultField), t.name, checkedColumn(t, keyField)),
                         {{QStringLiteral("ParaValue"), keyValue}});
    if (!q.next()) {
        if (value)
            *value = 0;
        return 0;
    }
    if (value)
        *value = q.value(0);
    return q.next() ? 2 : 1;
}

// Compares against the dialect's table list, ignoring case.
bool TableExists(db::Connection &c, const QString &table)
{
    const QStringList tables = c.dialect().tables(c);
    return std::any_of(tables.begin(), tables.end(),
                       [&](const QString &t) { return t.compare(table, Qt::CaseInsensitive) == 0; });
}

// Appends every source row without deleting the target's rows. Returns the number copied, or 0
// when the target has no such table.
int CopyTableRows(db::Connection &source, db::Connection &target, const QString &sourceTable,
                  const QString &targetTable)
{
    const db::TableDef &src = checkedTable(sourceTable);
    const db::TableDef &dst = checkedTable(targetTable);
    if (!TableExists(target, dst.name))
        return 0;
    const QSet<QString> present = presentColumns(target, dst.name);
    QSqlQuery in = exactQuery(source, QStringLiteral("SELECT * FROM %1").arg(src.name));
    QSqlRecord rec = in.record();
    // Columns the target database lacks (an older schema) are not copied.
    for (int i = rec.count() - 1; i >= 0; --i)
        if (!present.contains(rec.fieldName(i).toLower()))
            rec.replace(i, QSqlField(QStringLiteral("\x01skip%1").arg(i)));
    db::Transaction tx(target);
    // The identity column is left out, so the target assigns new identity values.
    RowCopier copier(target, dst, rec, false);
    int n = 0;
    while (in.next()) {
        copier.copy(target, in);
        ++n;
    }
    if (n && !dst.identityColumn.isEmpty() && copier.columns.contains(dst.identityColumn))
        target.dialect().resetIdentity(target, dst.name, dst.identityColumn);
    tx.commit();
    return n;
}

void ClearTable(db::Connection &c, const QString &table, const QString &condition)
{
    const db::TableDef &t = checkedTable(table);
    // A blank or whitespace-only condition deletes every row; otherwise the condition text is
    // appended as given.
    if (condition.trimmed().isEmpty())
        c.exec(QStringLiteral("DELETE FROM %1").arg(t.name));
    else
        c.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.name, condition));
}

// Returns the number of rows inserted. Returns 0 when the target table is absent, when it has no
// primary key (after a message) or when the source lacks a key column.
int ImportMissingRows(db::Connection &source, db::Connection &target, const QString &sourceTable,
                      const QString &targetTable)
{
    const db::TableDef &src = checkedTable(sourceTable);
    const db::TableDef &dst = checkedTable(targetTable);
    if (!TableExists(target, dst.name))
        return 0;
    if (dst.primaryKey.isEmpty()) {
        ShowMsg(QStringLiteral("表[%1]没有主键，无法导入数据。").arg(targetTable), MsgKind::Info);
        return 0;
    }
    // The two databases may live on different servers, so the rows the
    // target lacks are found here instead of by one cross-database query.
    const QString keyList = dst.primaryKey.join(QStringLiteral(", "));
    QSet<QString> have;
    {
        QSqlQuery q = exactQuery(target, QStringLiteral("SELECT %1 FROM %2").arg(keyList, dst.name));
        while (q.next()) {
            QStringList parts;
            for (int i = 0; i < dst.primaryKey.size(); ++i)
                parts << keyText(q.value(i));
            // Key parts are joined with the 0x1f character, so ("a","bc") and ("ab","c") stay
            // distinct.
            have.insert(parts.join(QChar(0x1f)));
        }
    }
    QSqlQuery in = exactQuery(source, QStringLiteral("SELECT * FROM %1").arg(src.name));
    const QSqlRecord rec = in.record();
    QList<int> keyIndexes;
    for (const QString &k : dst.primaryKey) {
        const int i = rec.indexOf(k);
        if (i < 0)
            return 0; // the source has no such key: nothing can be matched
        keyIndexes << i;
    }
    db::Transaction tx(target);
    // The key is what tells rows apart, so an identity key is copied too.
    RowCopier copier(target, dst, rec, true);
    int n = 0;
    while (in.next()) {
        QStringList parts;
        for (int i : keyIndexes)
            parts << keyText(in.value(i));
        const QString key = parts.join(QChar(0x1f));
        if (have.contains(key))
            continue;
        copier.copy(target, in);
        // Recording the key means a key repeated later in the source is not inserted twice.
        have.insert(key);
        ++n;
    }
    // Identity values were inserted explicitly, so the counter is moved past them once the batch
    // is done.
    if (n && !dst.identityColumn.isEmpty() && copier.columns.contains(dst.identityColumn))
        target.dialect().resetIdentity(target, dst.name, dst.identityColumn);
    tx.commit();
    return n;
}

// The setting is read as "section/key", falling back to defaultValue when it is absent.
QString ReadIniString(const QString &file, const QString &section, const QString &key, const QString &defaultValue)
{
    const QSettings ini(file, QSettings::IniFormat);
    return ini.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

bool WriteIniString(const QString &file, const QString &section, const QString &key, const QString &value)
{
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(section + QLatin1Char('/') + key, value);
    ini.sync();
    // sync writes the file at once, so the status reflects the write; true only for NoError.
    return ini.status() == QSettings::NoError;
}

} // namespace zg::framework
