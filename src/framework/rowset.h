#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace zg::db {
class Connection;
}

namespace zg::framework {

/// An in-memory result set of named columns: what a grid shows, what an edit
/// dialog edits, what a look-up hands back. Loaded from a SELECT with bound
/// parameters; sortable by several columns and filterable without going
/// back to the database; editable in memory with the pending inserts, edits
/// and deletes written later in one transaction by explicit statements
/// ("batch update"). Column names are matched case-insensitively (the
/// PostgreSQL backend returns them in lower case).
class RowSet
{
public:
    enum class RowState { Unchanged, Inserted, Modified, Deleted };

    RowSet() = default;

    /// Runs the query and replaces columns and rows. Throws db::DbError.
    void load(db::Connection &c, const QString &sql, const QVariantMap &params = {});
    /// Sets columns and rows directly (tests, in-memory lists).
    void setData(const QStringList &columns, const QList<QVariantList> &rows);
    void clear();

    const QStringList &columns() const { return m_columns; }
    /// Index of a column by name (case-insensitive), -1 when absent.
    int columnIndex(const QString &name) const;
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

    /// Rows visible through the current sort and filter (deleted rows hidden).
    int rowCount() const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;
    /// Sets a value of a visible row; marks the row modified (unless inserted).
    void setValue(int row, const QString &column, const QVariant &v);
    /// Appends a new row (state Inserted); returns its visible index.
    int appendRow();
    /// Marks a visible row deleted (an inserted row simply goes away).
    void deleteRow(int row);
    RowState rowState(int row) const;
    bool hasPendingChanges() const;
    /// Drops every pending change: inserted rows go, modified rows get their
    /// loaded values back, deleted rows return.
    void cancelChanges();

    /// Writes the pending changes to `table` in one transaction: INSERT for
    /// inserted rows, UPDATE/DELETE by the key columns for the others. Only
    /// columns the table has are written (a view's display columns are
    /// skipped). On success the rows become Unchanged; on failure nothing is
    /// written and the changes stay pending. Throws db::DbError.
    void applyBatch(db::Connection &c, const QString &table, const QStringList &keyColumns);

    /// Sorts by a text like "Code ASC,Name DESC" (empty: load order). Numbers
    /// compare as numbers, texts by the locale, NULLs first.
    void setSort(const QString &spec);
    QString sort() const { return m_sortSpec; }
    /// Keeps only rows for which the predicate is true (empty: all rows).
    void setFilter(std::function<bool(const RowSet &, int sourceRow)> predicate);

    /// Sum of a numeric column over the visible rows.
    double sum(const QString &column) const;

    /// Source (storage) index of a visible row.
    int sourceRow(int row) const { return m_order.value(row, -1); }
    QVariant sourceValue(int sourceRow, int column) const;

private:
    void rebuildOrder();

    QStringList m_columns;
    QHash<QString, int> m_index; // lower-case name -> column
    QVector<QVector<QVariant>> m_rows;
    QVector<QVector<QVariant>> m_original; // loaded values of modified rows
    QVector<RowState> m_state;
    QVector<int> m_order; // visible rows -> storage rows
    QString m_sortSpec;
    std::function<bool(const RowSet &, int)> m_filter;
};

} // namespace zg::framework
