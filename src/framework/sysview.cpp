/*
 * Reads and writes the view dictionary table S_VTable, and works out a view's field list from its
 * SQL text. listViews and readView share one column list and turn each result row into a ViewRow
 * through rowFrom, which decodes the Fields column from JSON. saveViews writes a batch of edits
 * inside one transaction: rows without an original id are inserted, and the others are updated by
 * that id. fieldListFromSql learns the columns of a view by running it through noRowsSql, so no
 * data is read. It then merges those columns with an existing field list and restores mixed-case
 * names through spelledName.
 */
#include "sysview.h"

#include "db/connection.h"
#include "db/schema.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zg::framework {

namespace {

// The condition slot in a view's SQL text; noRowsSql replaces every occurrence of it.
const QString kSlot = QStringLiteral("%s");

// Reads by position, so the order must match kViewColumns: 0 id, 1 group, 2 name, 3 SQL, 4 the
// Fields JSON. Changing either one means changing the other.
ViewRow rowFrom(const QSqlQuery &q)
{
    ViewRow r;
    r.id = q.value(0).toString();
    r.type = q.value(1).toString();
    r.name = q.value(2).toString();
    r.sql = q.value(3).toString();
    r.fields = fieldListFromJson(q.value(4).toString());
    return r;
}

const QString kViewColumns = QStringLiteral("SELECT VTableID, Type, Name, VTSql, Fields FROM S_VTable");

// PostgreSQL folds unquoted names to lower case. The text that named the
// column, or the schema, still has the spelling the dictionary uses.
QString spelledName(const QString &name, const QString &sql)
{
    // A name with any upper-case letter is taken as already spelled and comes back unchanged. Only
    // all-lower-case names are looked up.
    if (name != name.toLower())
        return name;
    // Finds a whole-word, case-insensitive match. The look-arounds reject neighbouring letters,
    // digits and underscores, so "code" is not found inside "ItemCode". The escape makes the name
    // match literally. The first occurrence in the SQL decides the spelling.
    const QRegularExpression word(QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])")
                                      .arg(QRegularExpression::escape(name)),
                                  QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = word.match(sql); m.hasMatch())
        return m.captured(0);
    // If the SQL gives no spelling, the first account-schema table whose column() finds the name
    // supplies it. Otherwise the lower-case name stays.
    for (const db::TableDef &t : db::Schema::account().tables())
        if (const db::ColumnDef *col = t.column(name))
            return col->name;
    return name;
}

} // namespace

const QStringList &viewGroups()
{
    static const QStringList g = {QStringLiteral("单据"), QStringLiteral("基础数据"), QStringLiteral("报表")};
    return g;
}

QList<ViewRow> listViews(db::Connection &c, const QString &group, const QString &nameFilter)
{
    // The name filter becomes a bound contains-pattern, "%text%". Any % or _ typed in the filter
    // still acts as a LIKE wildcard.
    QString sql = kViewColumns + QStringLiteral(" WHERE Type = :t");
    QVariantMap p{{QStringLiteral("t"), group.trimmed()}};
    if (!nameFilter.isEmpty()) {
        sql += QStringLiteral(" AND Name LIKE :n");
        p.insert(QStringLiteral("n"), QLatin1Char('%') + nameFilter + QLatin1Char('%'));
    }
    sql += QStringLiteral(" ORDER BY VTableID");
    QList<ViewRow> out;
    QSqlQuery q = c.exec(sql, p);
    while (q.next())
        out << rowFrom(q);
    return out;
}

std::optional<ViewRow> readView(db::Connection &c, const QString &id)
{
    QSqlQuery q = c.exec(kViewColumns + QStringLiteral(" WHERE VTableID = :id"), {{QStringLiteral("id"), id}});
    // No matching row gives nullopt. Otherwise only the first row is read.
    if (!q.next())
        return std::nullopt;
    return rowFrom(q);
}

void saveViews(db::Connection &c, const QList<ViewChange> &changes)
{
    // Every statement of the batch runs inside tx. A throw from the loop leaves before commit() at
    // the end, so none of the batch is committed, including changes already executed.
    db::Transaction tx(c);
    for (const ViewChange &ch : changes) {
        const ViewRow &r = ch.row;
        // An id that is empty or only blanks is refused before this change sends any statement.
        if (r.id.trimmed().isEmpty())
            throw db::DbError(kViewIdEmpty);
        // The field list is stored with the new id, so its rows follow a renamed view.
        QVariantMap p{{QStringLiteral("id"), r.id},
                      {QStringLiteral("t"), r.type},
                      {QStringLiteral("n"), r.name},
                      {QStringLiteral("s"), r.sql},
                      {QStringLiteral("f"), fieldListToJson(r.id, r.fields)}};
        if (ch.originalId.isEmpty()) {
            c.exec(QStringLiteral("INSERT INTO S_VTable (VTableID, Type, Name, VTSql, Fields) "
                                  "VALUES (:id, :t, :n, :s, :f)"),
                   p);
            continue;
        }
        // The row is found by its old id, which lets the same UPDATE change VTableID itself.
        p.insert(QStringLiteral("old"), ch.originalId);
        const QSqlQuery q = c.exec(QStringLiteral("UPDATE S_VTable SET VTableID = :id, Type = :t, Name = :n, "
                                                  "VTSql = :s, Fields = :f WHERE VTableID = :old"),
                                   p);
        // Another workstation removed the view meanwhile.
        if (q.numRowsAffected() == 0)
            throw db::DbError(QStringLiteral("视图 %1 已不存在！").arg(ch.originalId));
    }
    tx.commit();
}

void deleteView(db::Connection &c, const QString &id)
{
    c.exec(QStringLiteral("DELETE FROM S_VTable WHERE VTableID = :id"), {{QStringLiteral("id"), id}});
}

QString noRowsSql(const QString &sql)
{
    // With the slot present, each "%s" becomes "1=2" and the text runs as written. Otherwise
    // trailing semicolons are chopped, because a ";" inside the parentheses would be a syntax
    // error. The text is then wrapped under an alias, for example "SELECT a FROM t;" becomes
    // "SELECT * FROM (SELECT a FROM t) zg_columns WHERE 1=2".
    QString text = sql.trimmed();
    if (text.contains(kSlot))
        return text.replace(kSlot, QStringLiteral("1=2"));
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return QStringLiteral("SELECT * FROM (%1) zg_columns WHERE 1=2").arg(text);
}

FieldList fieldListFromSql(db::Connection &c, const QString &viewId, const QString &sql, const FieldList &keep)
{
    // The empty result still carries its column names in record().
    const QSqlQuery q = c.exec(noRowsSql(sql));
    const QSqlRecord rec = q.record();
    FieldList out;
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        FieldDef f;
        f.fieldName = spelledName(name, sql);
        f.cFieldName = f.fieldName;
        // A kept field is matched case-insensitively on the server's name and replaces the fresh
        // one entirely, including its spelling. Only viewId and itemNo are then reset, so the
        // numbering follows the new column order. Fields of keep with no matching column are
        // dropped.
        for (const FieldDef &old : keep) {
            if (old.fieldName.compare(name, Qt::CaseInsensitive) == 0) {
                f = old;
                break;
            }
        }
        f.viewId = viewId;
        f.itemNo = i + 1;
        out << f;
    }
    return out;
}

} // namespace zg::framework
