#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QSqlQuery;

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

    RowSet();
    /// A copy holds every row: a set still loading reads its rest first.
    RowSet(const RowSet &o);
    RowSet &operator=(const RowSet &o);
    RowSet(RowSet &&) noexcept;
    RowSet &operator=(RowSet &&) noexcept;
    ~RowSet();

    /// Runs the query and replaces columns and rows; the sort text and the
    /// filter stay and apply to the new rows. Throws db::DbError and then
    /// keeps the previous rows.
    void load(db::Connection &c, const QString &sql, const QVariantMap &params = {});
    /// Like load, but reads only the first `firstRows` rows now (a list's
    /// first screen: the statement with LIMIT) and the whole statement
    /// later. rowCount(), value() and the sort see the rows read
    /// so far; fetchRest() reads the others, and so does everything that
    /// needs every row (filter, sum, edits, row inserts and deletes, batch
    /// writes, cancel, copies). A statement with a LIMIT of its own is read whole.
    /// The connection must outlive the set until it is complete.
    void loadFirst(db::Connection &c, const QString &sql, const QVariantMap &params, int firstRows);
    /// Like loadFirst, but the first rows come from `firstSql`, a statement
    /// whose rows begin those of `sql` in its order: for a statement that
    /// reads everything before its first row, the same statement narrowed
    /// to its first few keys. The rest (all of `sql`) stays pending even
    /// when `firstSql` gave fewer than `firstRows` rows.
    void loadFirst(db::Connection &c, const QString &firstSql, const QString &sql, const QVariantMap &params,
                   int firstRows);
    /// False while rows of a loadFirst are still unread.
    bool isComplete() const { return !m_pending; }
    /// Reads the rest of a loadFirst and sorts again. Throws db::DbError;
    /// the rows read before stay.
    void fetchRest();
    /// fetchRest in two steps, for a model that signals the new rows:
    /// readRest reads the whole result again (it replaces the rows read
    /// first, which keep their places) without showing the new rows and
    /// returns how many will show, or -1 when the result is shorter than
    /// what was shown (the set is then shown anew); showRead appends the new
    /// rows after the visible ones (unsorted).
    int readRest();
    void showRead();
    /// Sets columns and rows directly (tests, in-memory lists).
    void setData(const QStringList &columns, const QList<QVariantList> &rows);
    void clear();

    const QStringList &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    /// Index of a column by name (case-insensitive), -1 when absent.
    int columnIndex(const QString &name) const;
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

    /// Rows visible through the current sort and filter (deleted rows hidden).
    int rowCount() const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;
    /// Sets a value of a visible row; marks the row modified (unless inserted).
    /// The row keeps its place until the next sort or filter.
    void setValue(int row, const QString &column, const QVariant &v);
    /// Appends a new row (state Inserted); returns its visible index.
    int appendRow();
    /// Inserts a new row (state Inserted) before visible row `row` (at the
    /// end when `row` is out of range); returns its visible index. It keeps
    /// its place until the next sort or filter.
    int insertRow(int row);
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
    ///
    /// `table` and `keyColumns` must be declared in the account schema (a
    /// name from anywhere else is refused). Deletes go first, then updates
    /// (only the changed columns, found by the loaded key values), then
    /// inserts (NULL cells left out so the column defaults apply; a NULL
    /// identity column gets the value the database assigned). An update or
    /// delete that finds no row fails the whole batch: another workstation
    /// changed or removed the record.
    void applyBatch(db::Connection &c, const QString &table, const QStringList &keyColumns);

    /// Sorts by a text like "Code ASC,Name DESC" (empty: load order). Numbers
    /// compare as numbers, dates and times by time, texts by the zh_CN
    /// collation (Chinese by pinyin, ahead of Latin letters); NULLs come
    /// first in ascending order. Equal keys keep the load order.
    void setSort(const QString &sortText);
    QString sort() const { return m_sortText; }
    /// Keeps only rows for which the predicate is true (empty: all rows).
    void setFilter(std::function<bool(const RowSet &, int sourceRow)> predicate);

    /// Sum of a numeric column over the visible rows.
    double sum(const QString &column) const;

    /// Source (storage) index of a visible row.
    int sourceRow(int row) const { return m_order.value(row, -1); }
    /// Visible row of a source row, -1 when it is not visible.
    int rowOfSource(int sourceRow) const;
    QVariant sourceValue(int sourceRow, int column) const;

private:
    int storageRows() const { return int(m_state.size()); }
    const QVariant &cell(int src, int column) const { return m_data[qsizetype(src) * m_columns.size() + column]; }
    QVariant &cell(int src, int column) { return m_data[qsizetype(src) * m_columns.size() + column]; }
    /// Loaded value of a storage cell: the original of a modified row.
    QVariant originalValue(int src, int column) const;
    void rebuildOrder();
    /// Appends up to `max` rows of the query (all for -1); false when the
    /// query has no more.
    bool readRows(QSqlQuery &q, int max);
    /// Reads and shows the rest of a loadFirst (every operation that needs
    /// all rows calls it first).
    void complete();
    /// complete() for an operation on visible row `row`: the row the same
    /// record has afterwards (reading the rest sorts again).
    int completeKeeping(int row);
    /// Drops storage rows (ascending indexes) and renumbers everything that
    /// refers to storage rows.
    void removeStorageRows(const QVector<int> &rows);

    QStringList m_columns;
    QHash<QString, int> m_index; // lower-case name -> column
    // Values row after row, columns().size() per storage row: one block for
    // the whole set instead of one allocation per row.
    QVector<QVariant> m_data;
    QHash<int, QVector<QVariant>> m_original; // storage row -> loaded values, modified rows only
    QVector<RowState> m_state;
    QVector<int> m_order; // visible rows -> storage rows
    QString m_sortText;
    std::function<bool(const RowSet &, int)> m_filter;
    struct Pending;
    std::unique_ptr<Pending> m_pending; ///< the open query of a loadFirst
    int m_unshownFrom = -1;             ///< first storage row read but not shown yet
};

} // namespace zg::framework
