#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace zg::db {

class BackupReader;
class Connection;
struct ColumnDef;
struct TableDef;

/// The exact decimals of a backup file that its numbers cannot hold.
///
/// A backup file keeps money, quantities and prices as SQLite numbers: a
/// double, which holds 15 significant digits, while PostgreSQL's columns
/// hold up to 19 (99999999999999.9999). A value whose double does not give
/// it back is kept a second time as exact text in the table
/// `S_BackupDecimal` of the file, one row per table, row key and column; a
/// restore onto PostgreSQL writes that text instead of the double, so that
/// a backup of a PostgreSQL account set restores onto PostgreSQL digit for
/// digit. The double stays in the column, so the file is a complete backup
/// for SQLite too (which keeps doubles anyway). The table is written only
/// into files that need it: every other backup is the same file as before.
///
/// A row's key is the text SQLite's json_array() makes of the row's
/// primary key columns in the file (the rowid for a table without a key);
/// see rowKey().
class BackupDecimals
{
public:
    /// The name of the table in a backup file.
    static const QString &tableName();
    /// The SQLite expression of the key of a row of `t` in a backup file.
    static QString rowKey(const TableDef &t);
    /// Empty when the table in the file that `r` reads (which has it) is
    /// sound, else why not: exactly its declared columns, only declared
    /// tables and their money, quantity, price and rate columns, values that
    /// are decimal text of the column's scale and size, keys of rows that
    /// exist, and texts whose nearest double is the number in the column.
    static QString check(BackupReader &r);

    // ---- writing a backup file

    /// The value to bind into decimal column `col` of a backup file for a
    /// value read from the source: decimal text becomes its nearest double;
    /// when that double gives back another decimal, the text is remembered
    /// for the row being written. Other values pass as they are (the file's
    /// check judges them).
    QVariant toFile(const ColumnDef &col, const QVariant &v);
    /// Writes the texts remembered for the row of `t` just inserted with
    /// `rowid` into `file` (creating the table on first use), inside the
    /// caller's transaction. Throws DbError.
    void rowWritten(Connection &file, const TableDef &t, const QVariant &rowid);
    /// How many texts were written.
    int written() const { return m_written; }

    // ---- reading a backup file

    /// Reads the texts of a checked backup file (none when it has no table).
    /// Throws DbError.
    static BackupDecimals read(Connection &file);
    /// True when rows of `t` have texts: their keys must then be read with
    /// rowKey().
    bool has(const TableDef &t) const;
    /// The value to bind into decimal column `col` of a numeric column for a
    /// value read from the file in the row of `t` with `key`: the exact text
    /// kept for it, else the decimal of the column's scale a double stands
    /// for (as text), else the value as it is.
    QVariant fromFile(const TableDef &t, const ColumnDef &col, const QString &key, const QVariant &v);
    /// How many kept texts no row has used so far.
    int unused() const { return m_unused; }

private:
    QList<QPair<QString, QString>> m_pending; ///< column, text of the row being written
    int m_written = 0;
    bool m_created = false;
    /// table -> "key\ncolumn" -> text
    QHash<QString, QHash<QString, QString>> m_texts;
    int m_unused = 0;
};

} // namespace zg::db
