/*
 * Holds a query result as one flat list of values, with the columns of each storage row stored
 * side by side. It also keeps a state per storage row and a snapshot of each modified row's loaded
 * values. m_order maps the visible rows to storage rows after deleted rows and the filter are
 * taken out and the sort text is applied. loadFirst can read only the first rows and keep a
 * Pending that later reads the whole statement again. Edits, sums and copies complete the set
 * first. applyBatch writes deletes, updates and inserts in one transaction, then makes the rows
 * match the database.
 */
#include "rowset.h"

#include <utility>

#include "db/connection.h"
#include "db/schema.h"

#include <QCollator>
#include <QRegularExpression>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <vector>

namespace zg::framework {

namespace {

/// One key of a sort text: a column and its direction.
struct SortKey
{
    // Resolved against the set's current columns; parseSort drops keys whose column is not found.
    int column = -1;
    bool descending = false;
};

/// The comparable form of one value: its class (NULLs, numbers, times, texts
/// in that order) and a number within the class. Texts get the rank of
/// their collation order, so the sort itself compares numbers only.
struct Rank
{
    double value = 0;
    quint8 kind = 0;
};

// Kinds compare before values, so ascending puts NULLs first, then numbers, times and texts; a
// descending key reverses this, putting NULLs last.
enum : quint8 { kNull = 0, kNumber = 1, kTime = 2, kText = 3 };

const QCollator &textCollator()
{
    // Chinese texts sort by pinyin, as the operators expect; ICU does this
    // for the zh_CN locale.
    static const QCollator collator = [] {
        // Numeric mode off means digit runs compare character by character, so "10" sorts before
        // "9".
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setNumericMode(false);
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator;
}

bool isNumber(const QVariant &v)
{
    // Bool counts as a number, so false and true rank as 0 and 1 among the numbers.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

/// Ranks of one column for the given storage rows (others stay NULL).
std::vector<Rank> rankColumn(const RowSet &rs, int column, const QVector<int> &rows, int storageRows)
{
    // Indexed by storage row so the comparator can look up ranks directly; storage rows not in
    // `rows` stay NULL with value 0.
    std::vector<Rank> ranks(static_cast<size_t>(storageRows));
    // Texts: each distinct text gets one collation key, then a rank.
    QHash<QString, int> distinct;
    // Index into `texts` for text cells, -1 for every other kind.
    std::vector<int> textOf(static_cast<size_t>(storageRows), -1);
    QStringList texts;
    for (int src : rows) {
        const QVariant v = rs.sourceValue(src, column);
        Rank &r = ranks[size_t(src)];
        if (v.isNull()) {
            r.kind = kNull;
        } else if (isNumber(v)) {
            r.kind = kNumber;
            r.value = v.toDouble();
        } else if (v.typeId() == QMetaType::QDate) {
            r.kind = kTime;
            // Dates count as milliseconds from Julian day 0, so a QDate ranks equal to midnight of
            // the same day as a QDateTime.
            r.value = double(v.toDate().toJulianDay()) * 86400000.0;
        } else if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime t = v.toDateTime();
            r.kind = kTime;
            r.value = double(t.date().toJulianDay()) * 86400000.0 + t.time().msecsSinceStartOfDay();
        } else if (v.typeId() == QMetaType::QTime) {
            r.kind = kTime;
            // A bare QTime is measured from midnight with no day, so it ranks below any date with
            // a positive Julian day.
            r.value = v.toTime().msecsSinceStartOfDay();
        } else {
            r.kind = kText;
            const QString s = v.toString();
            auto it = distinct.constFind(s);
            if (it == distinct.constEnd()) {
                // Each distinct text gets the next index in the order first met, so equal texts
                // share one rank.
                it = distinct.insert(s, int(texts.size()));
                texts << s;
            }
            textOf[size_t(src)] = it.value();
        }
    }
    if (texts.isEmpty())
        return ranks;

    std::vector<int> byOrder(size_t(texts.size()));
    for (size_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = int(i);
    // Also true when every text is empty, since all_of over an empty string holds.
    const bool digitsOnly = std::all_of(texts.cbegin(), texts.cend(), [](const QString &s) {
        return std::all_of(s.cbegin(), s.cend(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    });
    if (digitsOnly) {
        // Codes made of digits collate character by character, exactly as
        // their code points compare: no collation keys needed.
        std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) { return texts[a] < texts[b]; });
    } else {
        const QCollator &coll = textCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(size_t(texts.size()));
        for (const QString &s : std::as_const(texts))
            keys.push_back(coll.sortKey(s));
        std::sort(byOrder.begin(), byOrder.end(), [&](int a, int b) {
            const int c = keys[size_t(a)].compare(keys[size_t(b)]);
            // Texts the collator calls equal but that differ still get an
            // order of their own, so the result never depends on load order.
            return c != 0 ? c < 0 : texts[a] < texts[b];
        });
    }
    // A text's rank is its position in the sorted list. Example: texts "b" then "a" give byOrder
    // [1, 0], so "a" ranks 0 and "b" ranks 1.
    std::vector<double> rankOf(byOrder.size());
    for (size_t i = 0; i < byOrder.size(); ++i)
        rankOf[size_t(byOrder[i])] = double(i);
    for (int src : rows) {
        const int t = textOf[size_t(src)];
        if (t >= 0)
            ranks[size_t(src)].value = rankOf[size_t(t)];
    }
    return ranks;
}

QVector<SortKey> parseSort(const RowSet &rs, const QString &sortText)
{
    QVector<SortKey> keys;
    // The sort text is comma-separated keys such as "Code DESC, Name". The first word is the
    // column and a second word of DESC, in any case, makes the key descending; further words are
    // ignored.
    const QStringList parts = sortText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QStringList words = part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        SortKey k;
        k.column = rs.columnIndex(words.first());
        if (k.column < 0)
            continue; // a column the set no longer has sorts nothing
        k.descending = words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        keys << k;
    }
    return keys;
}

QString placeholder(char kind, int i)
{
    // E.g. ('k', 0) gives "k0" and ('v', 2) gives "v2"; key and value parameters never collide.
    return QLatin1Char(kind) + QString::number(i);
}

} // namespace

/// What reads the rest of a loadFirst: the whole statement again.
struct RowSet::Pending
{
    // Not owned: the connection must outlive the set until the rest has been read.
    db::Connection *c;
    QString sql;
    QVariantMap params;
    int firstRows;
};

RowSet::RowSet(const RowSet &o)
{
    *this = o;
}

RowSet &RowSet::operator=(const RowSet &o)
{
    if (this == &o)
        return *this;
    // Reading the rest changes what the set holds, not what it is.
    const_cast<RowSet &>(o).complete();
    m_pending.reset();
    m_unshownFrom = -1;
    m_columns = o.m_columns;
    m_index = o.m_index;
    m_data = o.m_data;
    m_original = o.m_original;
    m_state = o.m_state;
    m_order = o.m_order;
    m_sortText = o.m_sortText;
    m_filter = o.m_filter;
    return *this;
}

RowSet::RowSet() = default;
// Moves carry the Pending along with the rows.
RowSet::RowSet(RowSet &&) noexcept = default;
RowSet &RowSet::operator=(RowSet &&) noexcept = default;
RowSet::~RowSet() = default;

// Appends each row's values and an Unchanged state. Returns false when the query ran out of rows,
// true when it stopped after max rows; a negative max reads to the end.
bool RowSet::readRows(QSqlQuery &q, int max)
{
    const int n = int(m_columns.size());
    int read = 0;
    while (max < 0 || read < max) {
        if (!q.next())
            return false;
        for (int i = 0; i < n; ++i)
            m_data.append(q.value(i));
        m_state.append(RowState::Unchanged);
        ++read;
    }
    return true;
}

void RowSet::load(db::Connection &c, const QString &sql, const QVariantMap &params)
{
    loadFirst(c, sql, params, -1);
}

void RowSet::loadFirst(db::Connection &c, const QString &sql, const QVariantMap &params, int firstRows)
{
    loadFirst(c, sql, sql, params, firstRows);
}

void RowSet::loadFirst(db::Connection &c, const QString &firstSql, const QString &sql, const QVariantMap &params,
                       int firstRows)
{
    // Trailing semicolons are stripped so that an appended LIMIT stays inside the statement.
    QString statement = firstSql.trimmed();
    while (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    // The whole statement decides: a narrowing condition may hold a LIMIT
    // of its own (its first keys) and still takes the first rows' LIMIT.
    static const QRegularExpression hasLimit(QStringLiteral("\\blimit\\b"), QRegularExpression::CaseInsensitiveOption);
    // A LIMIT is added only when the full statement has none. Example: firstRows 50 appends "
    // LIMIT 50"; -1, as load passes, reads everything.
    const bool partial = firstRows >= 0 && !sql.contains(hasLimit);
    if (partial)
        statement += QStringLiteral(" LIMIT ") + QString::number(firstRows);

    QSqlQuery q = c.exec(statement, params);
    const QSqlRecord rec = q.record();
    RowSet next;
    for (int i = 0; i < rec.count(); ++i)
        next.m_columns << rec.fieldName(i);
    const int n = int(next.m_columns.size());
    for (int i = 0; i < n; ++i)
        next.m_index.insert(next.m_columns.at(i).toLower(), i);
    // Reserves space only when the driver reports a size.
    if (q.driver() && q.driver()->hasFeature(QSqlDriver::QuerySize) && q.size() > 0)
        next.m_data.reserve(qsizetype(q.size()) * n);
    next.readRows(q, -1);
    if (q.lastError().isValid())
        c.fail(q.lastError());

    // The sort text and the filter stay and apply to the new rows.
    next.m_sortText = m_sortText;
    // The filter is moved out before this set is replaced, so it survives the move assignment
    // below.
    next.m_filter = std::move(m_filter);
    *this = std::move(next);
    const bool narrowed = firstRows >= 0 && firstSql != sql;
    // The rest is pending when the limited read came back full, so more rows may exist, or when a
    // different first statement was used. Example: firstRows 50 and 50 rows read keeps a Pending;
    // 37 rows read means everything was read.
    if ((partial && storageRows() == firstRows) || narrowed)
        m_pending = std::make_unique<Pending>(Pending{&c, sql, params, firstRows});
    rebuildOrder();
}

// Returns how many newly read rows pass the filter. It returns 0 when nothing is pending or the
// columns no longer match, and -1 when the full result is shorter and the order was rebuilt. Edits
// complete the set first, so the rows replaced here carry no pending changes.
int RowSet::readRest()
{
    if (!m_pending)
        return 0;
    // The Pending is taken out first, so it is consumed even on an early return.
    const std::unique_ptr<Pending> p = std::move(m_pending);
    QSqlQuery q = p->c->exec(p->sql, p->params);
    if (q.record().count() != m_columns.size())
        return 0; // the statement no longer gives these columns: keep what was read
    // The whole result replaces the rows read first: without an ORDER BY a
    // server may hand out the rows in another order the second time, so
    // the set is exactly the second result. The first rows keep their
    // places (and their rows on screen), with the second result's values.
    RowSet all;
    all.m_columns = m_columns;
    all.readRows(q, -1);
    if (q.lastError().isValid())
        p->c->fail(q.lastError());
    const int from = storageRows();
    m_data = std::move(all.m_data);
    m_state = std::move(all.m_state);
    if (storageRows() < from) {
        // Fewer rows than shown: the set is shown anew.
        rebuildOrder();
        return -1;
    }
    // Rows from `from` on are stored but not yet visible; showRead adds them, so a view can
    // announce them before they appear.
    m_unshownFrom = from;
    int shown = 0;
    for (int src = from; src < storageRows(); ++src) {
        if (!m_filter || m_filter(*this, src))
            ++shown;
    }
    return shown;
}

void RowSet::showRead()
{
    if (m_unshownFrom < 0)
        return;
    // The new rows are appended after those already shown, in storage order.
    for (int src = m_unshownFrom; src < storageRows(); ++src) {
        if (!m_filter || m_filter(*this, src))
            m_order << src;
    }
    m_unshownFrom = -1;
}

void RowSet::fetchRest()
{
    if (!m_pending)
        return;
    readRest();
    // rebuildOrder includes every stored row, so nothing stays marked as unshown.
    m_unshownFrom = -1;
    rebuildOrder();
}

void RowSet::complete()
{
    fetchRest();
}

void RowSet::setData(const QStringList &columnNames, const QList<QVariantList> &rows)
{
    // The names may be this set's own list: copy before clearing.
    const QStringList columns = columnNames;
    // Drops any Pending, so rows set here are never replaced by a later read of the rest.
    clear();
    m_columns = columns;
    for (int i = 0; i < columns.size(); ++i)
        m_index.insert(columns.at(i).toLower(), i);
    m_data.reserve(qsizetype(rows.size()) * columns.size());
    for (const QVariantList &r : rows) {
        for (int i = 0; i < columns.size(); ++i)
            m_data.append(r.value(i));
    }
    m_state = QVector<RowState>(rows.size(), RowState::Unchanged);
    rebuildOrder();
}

void RowSet::clear()
{
    m_pending.reset();
    m_unshownFrom = -1;
    m_columns.clear();
    m_index.clear();
    m_data.clear();
    m_original.clear();
    m_state.clear();
    m_order.clear();
}

int RowSet::columnIndex(const QString &name) const
{
    // Returns -1 for an unknown name, which every caller treats as "no such column".
    return m_index.value(name.toLower(), -1);
}

int RowSet::rowCount() const
{
    // Counts visible rows only: deleted, filtered-out and not-yet-shown rows are excluded.
    return int(m_order.size());
}

QVariant RowSet::value(int row, int column) const
{
    if (row < 0 || row >= m_order.size() || column < 0 || column >= m_columns.size())
        return {};
    return cell(m_order.at(row), column);
}

QVariant RowSet::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

// Addresses a storage row directly, ignoring order and filter; filters and ranking use this.
QVariant RowSet::sourceValue(int sourceRow, int column) const
{
    if (sourceRow < 0 || sourceRow >= storageRows() || column < 0 || column >= m_columns.size())
        return {};
    return cell(sourceRow, column);
}

QVariant RowSet::originalValue(int src, int column) const
{
    const auto it = m_original.constFind(src);
    // Rows without a snapshot (unchanged, inserted, or deleted without an edit) still hold their
    // loaded values, so the current cell is returned.
    return it == m_original.constEnd() ? cell(src, column) : it->at(column);
}

int RowSet::completeKeeping(int row)
{
    // Completes the set and returns the visible index of the same storage row. That index is -1 if
    // the row is no longer visible once the filter and sort cover every row.
    if (!m_pending || row < 0 || row >= m_order.size())
        return row;
    const int src = m_order.at(row);
    complete();
    return rowOfSource(src);
}

int RowSet::rowOfSource(int sourceRow) const
{
    return int(m_order.indexOf(sourceRow));
}

void RowSet::setValue(int row, const QString &column, const QVariant &v)
{
    row = completeKeeping(row);
    const int col = columnIndex(column);
    if (row < 0 || row >= m_order.size() || col < 0)
        return;
    const int src = m_order.at(row);
    const QVariant &current = std::as_const(*this).cell(src, col);
    // Skipped only when null-ness, value and type all match, so replacing an int 0 with a null, or
    // with a text "0", counts as a change.
    if (current.isNull() == v.isNull() && current == v && current.typeId() == v.typeId())
        return;
    // Only the first edit snapshots the row, so originalValue keeps returning the loaded values.
    // Inserted rows keep their state and get no snapshot.
    if (m_state.at(src) == RowState::Unchanged) {
        // mid() over the whole list shares the buffer with m_data, so no
        // reference into m_data may be held across it: take it afterwards.
        const qsizetype first = qsizetype(src) * m_columns.size();
        m_original.insert(src, m_data.mid(first, m_columns.size()));
        m_state[src] = RowState::Modified;
    }
    cell(src, col) = v;
}

int RowSet::appendRow()
{
    // Completing first keeps the new storage row behind every row of the full result.
    complete();
    for (int i = 0; i < m_columns.size(); ++i)
        m_data.append(QVariant());
    m_state.append(RowState::Inserted);
    // The new row is shown last whatever the sort or filter, until the order is next rebuilt.
    m_order.append(storageRows() - 1);
    return int(m_order.size()) - 1;
}

int RowSet::insertRow(int row)
{
    row = completeKeeping(row);
    const int added = appendRow();
    // An index outside the visible rows leaves the row at the end. Example: with 5 rows,
    // insertRow(2) appends at 5 and moves it to 2, shifting old rows 2 to 4 down by one.
    if (row < 0 || row >= added)
        return added;
    m_order.move(added, row);
    return row;
}

void RowSet::deleteRow(int row)
{
    row = completeKeeping(row);
    if (row < 0 || row >= m_order.size())
        return;
    const int src = m_order.at(row);
    m_order.remove(row);
    // A row that never reached the database is removed outright; any other row stays in storage as
    // Deleted, so applyBatch can delete it by its key.
    if (m_state.at(src) == RowState::Inserted)
        removeStorageRows({src});
    else
        m_state[src] = RowState::Deleted;
}

RowSet::RowState RowSet::rowState(int row) const
{
    if (row < 0 || row >= m_order.size())
        return RowState::Unchanged;
    return m_state.at(m_order.at(row));
}

bool RowSet::hasPendingChanges() const
{
    return std::any_of(m_state.cbegin(), m_state.cend(), [](RowState s) { return s != RowState::Unchanged; });
}

void RowSet::cancelChanges()
{
    complete();
    QVector<int> inserted;
    for (int src = 0; src < storageRows(); ++src) {
        switch (m_state.at(src)) {
        case RowState::Inserted:
            inserted << src;
            break;
        case RowState::Modified:
        case RowState::Deleted:
            // Deleted rows without a snapshot become Unchanged as they are; rebuildOrder then
            // shows them again.
            if (const auto it = m_original.constFind(src); it != m_original.constEnd()) {
                std::copy(it->cbegin(), it->cend(), m_data.begin() + qsizetype(src) * m_columns.size());
            }
            m_state[src] = RowState::Unchanged;
            break;
        case RowState::Unchanged:
            break;
        }
    }
    m_original.clear();
    if (!inserted.isEmpty())
        removeStorageRows(inserted);
    rebuildOrder();
}

void RowSet::removeStorageRows(const QVector<int> &rows)
{
    // `rows` must be ascending without duplicates, since it is walked with a single cursor.
    // Example: removing {1} from 4 rows gives new indexes [0, -1, 1, 2].
    if (rows.isEmpty())
        return;
    const int n = int(m_columns.size());
    // New index of every storage row, -1 for the removed ones.
    QVector<int> newIndex(storageRows());
    int next = 0;
    int k = 0;
    for (int src = 0; src < storageRows(); ++src) {
        if (k < rows.size() && rows.at(k) == src) {
            newIndex[src] = -1;
            ++k;
            continue;
        }
        if (next != src) {
            for (int c = 0; c < n; ++c)
                m_data[qsizetype(next) * n + c] = std::move(m_data[qsizetype(src) * n + c]);
            m_state[next] = m_state.at(src);
        }
        newIndex[src] = next++;
    }
    m_data.resize(qsizetype(next) * n);
    m_state.resize(next);

    QHash<int, QVector<QVariant>> original;
    // Snapshots and the visible order move to the new storage indexes; entries of removed rows are
    // dropped.
    for (auto it = m_original.cbegin(); it != m_original.cend(); ++it) {
        if (newIndex.at(it.key()) >= 0)
            original.insert(newIndex.at(it.key()), it.value());
    }
    m_original = std::move(original);

    QVector<int> order;
    order.reserve(m_order.size());
    for (int src : std::as_const(m_order)) {
        if (newIndex.at(src) >= 0)
            order << newIndex.at(src);
    }
    m_order = std::move(order);
}

void RowSet::applyBatch(db::Connection &c, const QString &table, const QStringList &keyColumns)
{
    // Failures of table and key lookup are thrown before anything is read or written.
    const db::TableDef *t = db::Schema::account().table(table);
    if (!t)
        throw db::DbError(QStringLiteral("表[%1]不在数据库结构中").arg(table));

    // The set's columns the table has, under the table's own names.
    struct Written
    {
        int column;
        QString name;
        const db::ColumnDef *def;
    };
    QVector<Written> written;
    for (int i = 0; i < m_columns.size(); ++i) {
        // Columns the table lacks, such as joined or calculated ones, are never written.
        if (const db::ColumnDef *col = t->column(m_columns.at(i)))
            written << Written{i, col->name, col};
    }
    QVector<Written> keys;
    for (const QString &k : keyColumns) {
        const db::ColumnDef *col = t->column(k);
        const int i = columnIndex(k);
        if (!col || i < 0)
            throw db::DbError(QStringLiteral("主键字段[%1]不在表[%2]或数据集中").arg(k, t->name));
        keys << Written{i, col->name, col};
    }
    if (keys.isEmpty())
        throw db::DbError(QStringLiteral("表[%1]没有指定主键，无法保存").arg(t->name));
    complete();
    if (!hasPendingChanges())
        return;

    const int identityCol = t->identityColumn.isEmpty() ? -1 : columnIndex(t->identityColumn);
    QString where;
    for (int i = 0; i < keys.size(); ++i) {
        if (i)
            where += QLatin1String(" AND ");
        where += keys.at(i).name + QLatin1String(" = :") + placeholder('k', i);
    }
    auto keyParams = [&](int src, QVariantMap &params) {
        for (int i = 0; i < keys.size(); ++i)
            params.insert(placeholder('k', i), originalValue(src, keys.at(i).column));
    };
    auto requireOneRow = [&](const QSqlQuery &q) {
        if (q.numRowsAffected() == 0)
            throw db::DbError(QStringLiteral("要保存的记录已被其他用户修改或删除，保存失败。"));
    };

    // Statements are reused for rows that write the same columns.
    QHash<QString, QSqlQuery> statements;
    // Prepared once per distinct statement text; updates touching the same columns in the same
    // order share one.
    auto statement = [&](const QString &sql) -> QSqlQuery & {
        auto it = statements.find(sql);
        if (it == statements.end())
            it = statements.insert(sql, c.prepare(sql));
        return it.value();
    };
    struct Generated
    {
        int src;
        QVariant value;
    };
    QVector<Generated> generated;

    db::Transaction tx(c);
    // Deletes first, so that a row deleted and entered again with the same
    // unique code is accepted.
    for (int src = 0; src < storageRows(); ++src) {
        if (m_state.at(src) != RowState::Deleted)
            continue;
        QVariantMap params;
        keyParams(src, params);
        QSqlQuery &q = statement(QLatin1String("DELETE FROM ") + t->name + QLatin1String(" WHERE ") + where);
        c.run(q, params);
        requireOneRow(q);
    }
    for (int src = 0; src < storageRows(); ++src) {
        if (m_state.at(src) != RowState::Modified)
            continue;
        QString set;
        QVariantMap params;
        int n = 0;
        for (const Written &w : std::as_const(written)) {
            // Decimals are written at their column's scale, and the row
            // keeps what was written.
            const QVariant now = cell(src, w.column) = w.def->stored(cell(src, w.column));
            const QVariant was = originalValue(src, w.column);
            if (now.isNull() == was.isNull() && now == was)
                continue;
            if (n)
                set += QLatin1String(", ");
            // Example: with Name and Price changed and one key Code, this builds "Name = :v0,
            // Price = :v1" and the WHERE clause "Code = :k0".
            set += w.name + QLatin1String(" = :") + placeholder('v', n);
            params.insert(placeholder('v', n), now);
            ++n;
        }
        // A Modified row whose values all equal the loaded ones sends no statement but still
        // becomes Unchanged below.
        if (n == 0)
            continue;
        keyParams(src, params);
        QSqlQuery &q = statement(QLatin1String("UPDATE ") + t->name + QLatin1String(" SET ") + set +
                                 QLatin1String(" WHERE ") + where);
        c.run(q, params);
        requireOneRow(q);
    }
    for (int src = 0; src < storageRows(); ++src) {
        if (m_state.at(src) != RowState::Inserted)
            continue;
        // NULL cells are left out so that the table's defaults apply.
        QStringList names;
        QStringList values;
        QVariantMap params;
        for (const Written &w : std::as_const(written)) {
            const QVariant v = cell(src, w.column) = w.def->stored(cell(src, w.column));
            if (v.isNull())
                continue;
            const QString p = placeholder('v', int(names.size()));
            names << w.name;
            values << QLatin1Char(':') + p;
            params.insert(p, v);
        }
        // The generated value is asked for only when the identity column is in the set and still
        // empty.
        const bool fetchIdentity = identityCol >= 0 && cell(src, identityCol).isNull();
        QString sql;
        if (names.isEmpty())
            sql = QLatin1String("INSERT INTO ") + t->name + QLatin1String(" DEFAULT VALUES");
        else
            sql = QLatin1String("INSERT INTO ") + t->name + QLatin1String(" (") + names.join(QLatin1String(", ")) +
                  QLatin1String(") VALUES (") + values.join(QLatin1String(", ")) + QLatin1Char(')');
        if (fetchIdentity)
            sql += QLatin1String(" RETURNING ") + t->identityColumn;
        QSqlQuery &q = statement(sql);
        c.run(q, params);
        if (fetchIdentity && q.next())
            generated << Generated{src, q.value(0)};
        if (fetchIdentity)
            q.finish();
    }
    tx.commit();

    // Written: the rows become what the database now holds.
    for (const Generated &g : std::as_const(generated))
        cell(g.src, identityCol) = g.value;
    QVector<int> deleted;
    for (int src = 0; src < storageRows(); ++src) {
        if (m_state.at(src) == RowState::Deleted)
            deleted << src;
        m_state[src] = RowState::Unchanged;
    }
    m_original.clear();
    // Deleted rows leave storage only now, after they were written; every state is Unchanged and
    // no snapshots remain.
    removeStorageRows(deleted);
}

void RowSet::setSort(const QString &sortText)
{
    m_sortText = sortText.trimmed();
    // The text is parsed again at each rebuild, so a key names whatever column currently has that
    // name.
    rebuildOrder();
}

void RowSet::setFilter(std::function<bool(const RowSet &, int)> predicate)
{
    // Completing first lets the filter judge every row of the full result.
    complete();
    m_filter = std::move(predicate);
    rebuildOrder();
}

void RowSet::rebuildOrder()
{
    m_order.clear();
    m_order.reserve(storageRows());
    // The filter receives storage row numbers, so it reads cells through sourceValue.
    for (int src = 0; src < storageRows(); ++src) {
        if (m_state.at(src) == RowState::Deleted)
            continue;
        if (m_filter && !m_filter(*this, src))
            continue;
        m_order << src;
    }
    const QVector<SortKey> keys = parseSort(*this, m_sortText);
    if (keys.isEmpty())
        return;
    std::vector<std::vector<Rank>> ranks;
    ranks.reserve(size_t(keys.size()));
    for (const SortKey &k : keys)
        ranks.push_back(rankColumn(*this, k.column, m_order, storageRows()));
    // The stable sort keeps storage order among rows that rank equal on every key. A descending
    // key inverts only strictly different ranks.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (size_t i = 0; i < ranks.size(); ++i) {
            const Rank &ra = ranks[i][size_t(a)];
            const Rank &rb = ranks[i][size_t(b)];
            if (ra.kind == rb.kind && ra.value == rb.value)
                continue;
            const bool less = ra.kind != rb.kind ? ra.kind < rb.kind : ra.value < rb.value;
            return keys.at(qsizetype(i)).descending ? !less : less;
        }
        return false;
    });
}

double RowSet::sum(const QString &column) const
{
    // Completes first, so the total covers the whole result; only visible rows count.
    const_cast<RowSet *>(this)->complete();
    const int col = columnIndex(column);
    if (col < 0)
        return 0;
    double total = 0;
    for (int src : m_order) {
        const QVariant &v = cell(src, col);
        if (v.isNull())
            continue;
        // Nulls and values that do not convert are skipped; a text "12.5" adds 12.5, and an
        // unknown column gives 0.
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            total += d;
    }
    return total;
}

} // namespace zg::framework
