#pragma once

#include <QString>
#include <QStringList>

namespace zg::db {
class Connection;
}

namespace zg::framework {

class RowSet;

/// The table a view reads from: in the lower-cased SQL, the first word after
/// the first "from", a word ending at a blank or a line break. Lower case.
QString TableNameOfSql(const QString &sql);

/// The highest value of an integer column + 1 (1 for an empty table). The
/// table and column must be declared in the schema; otherwise
/// std::invalid_argument. Database errors propagate.
qint64 NextId(db::Connection &c, const QString &table, const QString &column);

/// "INSERT INTO table (cols) VALUES (:cols)" over the columns of the table
/// (in the table's order) that the row set also has; empty when none match
/// or the table is unknown.
QString BuildInsertSql(const QString &table, const RowSet &rows);

/// Runs a statement with ":Name" parameters once per visible row of the row
/// set, each parameter taking the value of the row's column of that name.
/// Prepared once. Database errors propagate (the caller's transaction
/// decides what stays).
void ExecForEachRow(db::Connection &c, const QString &sql, const RowSet &rows);

/// Replaces the SQL text of a dictionary view.
void UpdateViewSql(db::Connection &c, const QString &viewId, const QString &sql);

} // namespace zg::framework
