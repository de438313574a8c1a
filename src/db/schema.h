#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zg::db {

enum class ColType { Int, BigInt, Identity, Text, Memo, Money, Qty, Price, Rate, Float, Bit, Date, DateTime, Blob };

struct ColumnDef
{
    QString name;
    ColType type = ColType::Int;
    int length = 0;          ///< for Text
    bool notNull = false;
    QString defaultValue;    ///< SQL literal, empty = none
    QString refTable;
    QString refColumn;
    bool cascade = false;

    bool isNumeric() const;
    /// Decimal places of a money, qty, price or rate column; -1 for others.
    int scale() const;
    /// Total digits of a money, qty, price or rate column (PostgreSQL's
    /// numeric(precision, scale)); -1 for others.
    int precision() const;
    /// A value as this column stores it: numbers of a decimal column
    /// rounded to its scale (halves away from zero), anything else as it is.
    /// Every write of a row goes through this, so both backends hold the
    /// same decimal.
    QVariant stored(const QVariant &v) const;
    bool isTemporal() const { return type == ColType::Date || type == ColType::DateTime; }
};

struct IndexDef
{
    QStringList columns;
    bool unique = false;
};

struct TableDef
{
    QString name;
    int tableType = 0;       ///< S_Tables.TableType
    int rlevel = 0;          ///< S_Tables.RLevel, computed from the references
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<IndexDef> indexes; ///< declared indexes plus one per reference column
    QString identityColumn;  ///< the column of type identity, if any

    const ColumnDef *column(const QString &name) const; ///< case-insensitive
    QStringList columnNames() const;
};

struct ViewDef
{
    QString name;
    QString sql;
};

/// The declared tables and views of one kind of database, read from the
/// `.schema` files (see src/db/schema/README.md). Tables come in creation
/// order: every table after the tables it refers to.
class Schema
{
public:
    /// The account database: every `.schema` resource except msdb.
    static const Schema &account();
    /// The registry database `msdb`.
    static const Schema &msdb();

    /// Parses schema texts (file name -> text). Throws std::runtime_error
    /// with file and line on a syntax error or an unresolved reference.
    static Schema parse(const QList<QPair<QString, QString>> &files);

    const QList<TableDef> &tables() const { return m_tables; }
    const QList<ViewDef> &views() const { return m_views; }
    const TableDef *table(const QString &name) const; ///< case-insensitive
    const ViewDef *view(const QString &name) const;

private:
    void finish();

    QList<TableDef> m_tables;
    QList<ViewDef> m_views;
    QHash<QString, int> m_tableIndex; ///< lower-case name -> index
};

} // namespace zg::db
