#pragma once

#include "billrow.h"

#include <QList>
#include <QString>
#include <memory>

namespace zg::db {
class Connection;
struct ColumnDef;
} // namespace zg::db

namespace zg::bills {

/// The insert statements of one table for rows with one set of columns:
/// the schema columns the rows have, in the table's order, and the
/// statement texts for a number of rows at once. Resolved once per table
/// and column set and shared; the statements themselves are kept by each
/// connection (runCachedByPosition).
class BillInserts
{
public:
    /// The statements for `rows` of `table` (every column any row has);
    /// null when the table is unknown or none of the columns is its.
    static std::shared_ptr<const BillInserts> of(const QString &table, const QList<BillRow> &rows);

    /// Inserts the rows: each value through its column's rule
    /// (ColumnDef::stored), bound by position, as few multi-row statements
    /// as the row count allows. Runs in the caller's transaction; a failure
    /// throws db::DbError.
    void insert(db::Connection &c, const QList<BillRow> &rows) const;
    /// Inserts a bill's head and lines (`lines` may be null when there are
    /// none). Where the backend allows it (Dialect::insertsInWith) and the
    /// bill is not huge, all of it goes in one statement, the line
    /// statements inside WITH: one round trip instead of one per statement.
    /// The foreign key of the lines is checked at the end of that
    /// statement, when the head is there.
    static void insertBill(db::Connection &c, const BillInserts &head, const BillRow &headRow, const BillInserts *lines,
                           const QList<BillRow> &lineRows);

    /// Rows that one statement inserts at most.
    static constexpr int MaxRowsPerStatement = 64;
    /// The row counts of the statements that insert `rows` rows: whole
    /// statements of MaxRowsPerStatement, then the rest in powers of two, so
    /// that a table and column set needs only a few statement texts.
    static QList<int> statementSizes(int rows);

    QStringList columnNames() const;

private:
    BillInserts(const QString &table, QList<const db::ColumnDef *> columns);
    QString sqlFor(int rows) const;
    /// The text for any row count up to MaxRowsPerStatement.
    QString sqlForAny(int rows) const;
    void appendValues(QVariantList &values, const QList<BillRow> &rows, int from, int count) const;

    QString m_table;
    QList<const db::ColumnDef *> m_columns;
    /// The statements for 1, 2, 4, ... MaxRowsPerStatement rows.
    QStringList m_sqlByPowerOfTwo;
};

} // namespace zg::bills
