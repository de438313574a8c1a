#pragma once

#include <QString>
#include <QVariant>

namespace zg::db {
class Connection;
}

namespace zg::framework {

// Small database helpers shared by the forms and the maintenance routines.
// Table and column names must be names of the account schema (checked
// against the catalogue; anything else throws std::invalid_argument), so no
// typed text ever becomes part of a statement. Database errors are thrown as
// db::DbError.

/// Reads `resultField` of the rows of `table` whose `keyField` equals
/// `keyValue` (bound). Returns 1 with the value for exactly one row, 2 with
/// the first row's value for several, 0 with the value 0 for none.
int GetFieldValue(db::Connection &c, const QString &table, const QString &keyField, const QVariant &keyValue,
                  const QString &resultField, QVariant *value);

/// Whether the current database of `c` has the table (any case).
bool TableExists(db::Connection &c, const QString &table);

/// Appends every row of `sourceTable` to `targetTable` when the target table
/// exists, copying the source columns the target has under the same name
/// and lets be written (identity columns are left to the target). Numbers
/// travel exactly, binary columns as they are. All rows go in one
/// transaction on the target. Returns the number of rows copied (0 when the
/// target table does not exist).
int CopyTableRows(db::Connection &source, db::Connection &target, const QString &sourceTable,
                  const QString &targetTable);

/// Deletes the rows of `table` that meet `condition`, or all rows when it is
/// empty. The condition is written by the program (never typed text).
void ClearTable(db::Connection &c, const QString &table, const QString &condition = {});

/// Copies the rows of `sourceTable` whose primary key (as the schema
/// declares it for `targetTable`) the target table lacks; the two
/// connections may be on different servers and backends. Without a primary
/// key it shows "表[<table>]没有主键，无法导入数据。" and copies nothing.
/// Nothing happens when the target table does not exist. Returns the number
/// of rows imported.
int ImportMissingRows(db::Connection &source, db::Connection &target, const QString &sourceTable,
                      const QString &targetTable);

/// Reads one key of a section of an INI file; `defaultValue` when the file
/// or the key is missing.
QString ReadIniString(const QString &file, const QString &section, const QString &key,
                      const QString &defaultValue = {});
/// Writes one key of a section of an INI file, creating the file when
/// needed. Returns false when the file cannot be written.
bool WriteIniString(const QString &file, const QString &section, const QString &key, const QString &value);

} // namespace zg::framework
