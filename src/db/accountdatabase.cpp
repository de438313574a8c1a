/*
 * Builds and fills an account database. createAccountObjects runs the dialect's marking and
 * function statements, then each schema table's DDL, then each view. seedAccountDatabase walks the
 * sorted seed resources, turning each `.view` file into an S_VTable row and each `.tsv` file into
 * rows of the table named by its base name, then writes the S_Tables catalogue and the S_Version
 * row. insertRows is the shared insert path for all of them and converts text per column through
 * typed. seedTable replays the seed for one table, and ensureRegistryTable creates the msdb
 * registry table even when another program races to do the same.
 */
#include "accountdatabase.h"

#include "connection.h"
#include "dialect.h"
#include "schema.h"
#include "tsv.h"
#include "viewfile.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <stdexcept>

namespace zg::db {

void createAccountObjects(Connection &c)
{
    // Views are created last, so the tables their SQL selects from already exist.
    const Dialect &d = c.dialect();
    const Schema &s = Schema::account();
    Transaction tx(c);
    for (const QString &sql : d.markAccountDatabase())
        c.exec(sql);
    for (const QString &sql : d.installFunctions())
        c.exec(sql);
    for (const TableDef &t : s.tables())
        for (const QString &sql : d.createTable(t))
            c.exec(sql);
    for (const ViewDef &v : s.views())
        c.exec(QStringLiteral("CREATE VIEW %1 AS\n%2").arg(v.name, v.sql));
    tx.commit();
}

QStringList seedResources()
{
    QStringList out;
    // Both seed kinds are collected from every subfolder of the `:/dict` resource tree.
    QDirIterator it(QStringLiteral(":/dict"), {QStringLiteral("*.tsv"), QStringLiteral("*.view")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    // Sorting fixes the insert order, so several files that fill one table always load in name
    // order.
    out.sort();
    return out;
}

namespace {
// Converts one text cell to the column's type. NULL stays NULL. In a numeric column, blank text
// gives NULL, whole-number text gives a qlonglong ("12" → 12), other numeric text gives a double
// ("1.5" → 1.5), and anything else throws with the column name. In a temporal column, blank text
// gives NULL. All other text is kept as it is, so an empty cell in a text column stays an empty
// string.
QVariant typed(const ColumnDef &col, const QVariant &v)
{
    if (v.isNull())
        return QVariant();
    const QString s = v.toString();
    if (col.isNumeric()) {
        if (s.trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const qlonglong i = s.toLongLong(&ok);
        if (ok)
            return i;
        const double dv = s.toDouble(&ok);
        if (!ok)
            throw std::runtime_error(QStringLiteral("%1: '%2' is not a number").arg(col.name, s).toStdString());
        return dv;
    }
    if (col.isTemporal() && s.trimmed().isEmpty())
        return QVariant();
    return s;
}
} // namespace

// Throws before inserting anything when a name is not a column of `t`. The statement uses the
// schema's spelling of each column, with one named parameter per position (:p0, :p1, …). It is
// prepared once and run for each row.
void insertRows(Connection &c, const TableDef &t, const QStringList &columns, const QList<QVariantList> &rows)
{
    QList<const ColumnDef *> cols;
    QStringList names, params;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnDef *col = t.column(columns[i]);
        if (!col)
            throw std::runtime_error(QStringLiteral("%1 has no column %2").arg(t.name, columns[i]).toStdString());
        cols << col;
        names << col->name;
        params << QStringLiteral(":p%1").arg(i);
    }
    QSqlQuery q = c.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(t.name, names.join(QLatin1String(", ")), params.join(QLatin1String(", "))));
    for (const QVariantList &row : rows) {
        QVariantMap values;
        for (int i = 0; i < cols.size(); ++i)
            values.insert(QStringLiteral("p%1").arg(i), typed(*cols[i], row.value(i)));
        c.run(q, values);
    }
    // The dialect's identity reset is needed only when the identity column was given explicit
    // values; a case-insensitive match counts.
    if (!t.identityColumn.isEmpty() && columns.contains(t.identityColumn, Qt::CaseInsensitive))
        c.dialect().resetIdentity(c, t.name, t.identityColumn);
}

// Everything runs in one transaction, and any unreadable resource or unknown table throws before
// the commit.
void seedAccountDatabase(Connection &c)
{
    const Schema &s = Schema::account();
    Transaction tx(c);
    for (const QString &res : seedResources()) {
        QFile f(res);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("cannot read %1").arg(res).toStdString());
        // The table is the file name up to its first dot, e.g. "Q_QueryField.goods.tsv" →
        // "Q_QueryField".
        const QString base = QFileInfo(res).fileName().section(QLatin1Char('.'), 0, 0);
        if (res.endsWith(QLatin1String(".view"))) {
            const ViewFile v = parseViewFile(base, QString::fromUtf8(f.readAll()), res);
            c.exec(QStringLiteral("INSERT INTO S_VTable (VTableID, Type, Name, VTSql, Fields) VALUES (:id, :t, :n, :s, :f)"),
                   {{QStringLiteral("id"), v.id},
                    {QStringLiteral("t"), v.type},
                    {QStringLiteral("n"), v.name},
                    {QStringLiteral("s"), v.sql},
                    {QStringLiteral("f"), v.fieldsJson()}});
            continue;
        }
        const QString table = base;
        const TableDef *t = s.table(table);
        if (!t)
            throw std::runtime_error(QStringLiteral("%1: no table %2").arg(res, table).toStdString());
        const TsvTable rows = parseTsv(QString::fromUtf8(f.readAll()), res);
        insertRows(c, *t, rows.columns, rows.rows);
    }
    // The catalogue and version row come after all resources, so they are written once per seed.
    writeTableCatalogue(c);
    c.exec(QStringLiteral("INSERT INTO S_Version (VID, Version) VALUES (1, :v)"),
           {{QStringLiteral("v"), kSchemaVersion}});
    tx.commit();
}

void writeTableCatalogue(Connection &c)
{
    // Writes one row per schema table. Type and level go in as text and insertRows converts them
    // back, e.g. tableType 2 → "2" → 2 in a numeric column.
    const Schema &s = Schema::account();
    QList<QVariantList> catalogue;
    for (const TableDef &t : s.tables())
        catalogue << QVariantList{t.name, QString::number(t.tableType), QString::number(t.rlevel)};
    insertRows(c, *s.table(QStringLiteral("S_Tables")),
               {QStringLiteral("TableName"), QStringLiteral("TableType"), QStringLiteral("RLevel")}, catalogue);
}

// Returns how many rows were inserted after any filtering. With `missingOnly` on a table with no
// primary key, nothing is filtered and every seed row goes in.
int seedTable(Connection &c, const QString &table, bool missingOnly)
{
    const TableDef *t = Schema::account().table(table);
    if (!t)
        throw std::runtime_error(QStringLiteral("no table %1").arg(table).toStdString());
    // Keys present, as text, when only the missing rows go in.
    QSet<QString> present;
    if (missingOnly && !t->primaryKey.isEmpty()) {
        QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2").arg(t->primaryKey.join(QLatin1String(", ")), t->name));
        while (q.next()) {
            QStringList key;
            for (int i = 0; i < t->primaryKey.size(); ++i)
                key << q.value(i).toString();
            // Keys are compared as text joined by tabs, e.g. (3, "A") → "3\tA", and file cells are
            // keyed the same way below.
            present.insert(key.join(QLatin1Char('\t')));
        }
    }
    int inserted = 0;
    for (const QString &res : seedResources()) {
        const QString base = QFileInfo(res).fileName().section(QLatin1Char('.'), 0, 0);
        const bool view = res.endsWith(QLatin1String(".view"));
        // `.view` files always target S_VTable, whatever their base name; `.tsv` files target the
        // table their base name names.
        const QString target = view ? QStringLiteral("S_VTable") : base;
        if (target.compare(t->name, Qt::CaseInsensitive) != 0)
            continue;
        QFile f(res);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("cannot read %1").arg(res).toStdString());
        TsvTable rows;
        if (view) {
            const ViewFile v = parseViewFile(base, QString::fromUtf8(f.readAll()), res);
            rows.columns = QStringList{QStringLiteral("VTableID"), QStringLiteral("Type"), QStringLiteral("Name"),
                                       QStringLiteral("VTSql"), QStringLiteral("Fields")};
            rows.rows << QVariantList{v.id, v.type, v.name, v.sql, v.fieldsJson()};
        } else {
            rows = parseTsv(QString::fromUtf8(f.readAll()), res);
        }
        if (missingOnly && !t->primaryKey.isEmpty()) {
            QList<int> keyAt;
            for (const QString &k : t->primaryKey)
                keyAt << rows.columns.indexOf(k);
            QList<QVariantList> missing;
            for (const QVariantList &row : std::as_const(rows.rows)) {
                QStringList key;
                for (int i : std::as_const(keyAt))
                    key << row.value(i).toString();
                if (!present.contains(key.join(QLatin1Char('\t'))))
                    missing << row;
            }
            rows.rows = missing;
        }
        insertRows(c, *t, rows.columns, rows.rows);
        inserted += int(rows.rows.size());
    }
    return inserted;
}

// Both steps open their own Transaction inside this one, so the whole build commits or fails as
// one.
void buildAccountDatabase(Connection &c)
{
    Transaction tx(c);
    createAccountObjects(c);
    seedAccountDatabase(c);
    tx.commit();
}

// Returns true only when this call created the table. The check outside a transaction makes the
// common case cheap, and the check repeated inside it narrows the race.
bool ensureRegistryTable(Connection &msdb)
{
    const Dialect &d = msdb.dialect();
    const TableDef *t = Schema::msdb().table(QStringLiteral("AccountSet"));
    auto exists = [&] {
        for (const QString &n : d.tables(msdb))
            if (n.compare(t->name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (exists())
        return false;
    // Two programs starting at once may both find the table missing: the
    // loser of the race sees the winner's table and goes on.
    try {
        Transaction tx(msdb);
        if (exists())
            return false;
        for (const QString &sql : d.createTable(*t))
            msdb.exec(sql);
        tx.commit();
    } catch (const DbError &) {
        // A failure caused by another creator leaves the table present, so it counts as done. Any
        // other failure is rethrown.
        if (exists())
            return false;
        throw;
    }
    return true;
}

} // namespace zg::db
