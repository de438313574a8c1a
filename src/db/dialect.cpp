/*
 * Provides the shared parts of Dialect: picking the instance for a driver, quoting texts and
 * identifiers, writing dates and times as fixed text before binding, and building CREATE TABLE
 * with its CREATE INDEX statements from a TableDef. createTable calls the virtual columnType and
 * driver(), so each backend's column types and key handling go into one common layout.
 */
#include "dialect.h"

#include "schema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zg::db {

const Dialect &sqliteDialect();
const Dialect &postgresDialect();

const Dialect &Dialect::of(Driver d)
{
    // Any driver other than Sqlite gets the PostgreSQL dialect.
    return d == Driver::Sqlite ? sqliteDialect() : postgresDialect();
}

QString Dialect::quoteText(const QString &s)
{
    QString out = s;
    // Each single quote is doubled, so it's becomes 'it''s'.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString Dialect::quoteIdent(const QString &stored)
{
    QString out = stored;
    // Each double quote is doubled and the case is kept, so a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QVariant Dialect::bindValue(const QVariant &v) const
{
    // Dates and times travel as text in one fixed form, so that SQLite keeps
    // text order equal to time order and PostgreSQL reads them without any
    // time-zone conversion.
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                           : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v;
    }
}

namespace {
QString indexName(const QString &table, const QStringList &cols)
{
    // Lowercased after joining: table Bills with columns BillNo and Date gives
    // ix_bills_billno_date.
    QString n = QStringLiteral("ix_%1_%2").arg(table, cols.join(QLatin1Char('_'))).toLower();
    // Over 60 characters, the name keeps its first 50 and gets '_' plus 8 hex digits of the whole
    // name's MD5, 59 characters in all, so long names sharing a start normally still differ.
    if (n.size() > 60) {
        const QByteArray h = QCryptographicHash::hash(n.toUtf8(), QCryptographicHash::Md5).toHex().left(8);
        n = n.left(50) + QLatin1Char('_') + QString::fromLatin1(h);
    }
    return n;
}
} // namespace

QStringList Dialect::createTable(const TableDef &t) const
{
    QStringList parts;
    for (const ColumnDef &c : t.columns) {
        QString line = c.name + QLatin1Char(' ') + columnType(c);
        // An identity column never gets NOT NULL here, whatever notNull says.
        if (c.notNull && c.type != ColType::Identity)
            line += QLatin1String(" NOT NULL");
        if (!c.defaultValue.isEmpty())
            line += QLatin1String(" DEFAULT ") + c.defaultValue;
        parts << line;
    }
    // A declared key is written only for tables without an identity column; with one, PostgreSQL
    // gets PRIMARY KEY on it and SQLite gets no key clause from this method.
    if (!t.primaryKey.isEmpty() && t.identityColumn.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaryKey.join(QLatin1String(", ")));
    if (!t.identityColumn.isEmpty() && driver() == Driver::Postgres)
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.identityColumn);
    for (const ColumnDef &c : t.columns) {
        if (c.refTable.isEmpty())
            continue;
        parts << QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)%4")
                     .arg(c.name, c.refTable, c.refColumn,
                          c.cascade ? QStringLiteral(" ON DELETE CASCADE") : QString());
    }
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, parts.join(QLatin1String(",\n  ")));
    for (const IndexDef &ix : t.indexes)
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), indexName(t.name, ix.columns), t.name,
                        ix.columns.join(QLatin1String(", ")));
    return out;
}

} // namespace zg::db
