/*
 * A table model that shows a RowSet's rows under a list of FieldDef columns, formats each cell for
 * display and turns typed input back into stored values. m_setColumn maps each model column to
 * that column's index in the row set, or -1 when the set lacks it; mapColumns rebuilds it on
 * setRowSet, setFields and refresh, and setField updates it on a rename. An edit runs setData,
 * then setValue, convert and writeCell, then written, which emits valueWritten and runs the
 * field's hook unless m_hooksOff is nonzero. Before edits, inserts, deletes and filtering, a
 * partly read row set is read to the end by completeLoad, and completeKeeping follows the edited
 * record by its source row. Sorting and filtering go through relayout, which moves persistent
 * indexes to the rows that now hold the same records.
 */
#include "gridmodel.h"

#include "db/decimal.h"

#include "framework/rowset.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace zg::framework {

namespace {

// The kind a cell's value has by its own type, used where the field's schema kind is Unknown.
enum class Kind { Unknown, Integer, Real, Date, DateTime, Text };

// Null is Unknown, bool counts as Integer, and strings and every type not listed count as Text.
Kind kindOf(const QVariant &v)
{
    if (v.isNull())
        return Kind::Unknown;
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
        return Kind::Integer;
    case QMetaType::Float:
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::QDate:
        return Kind::Date;
    case QMetaType::QDateTime:
        return Kind::DateTime;
    default:
        return Kind::Text;
    }
}

bool isNumberKind(Kind k)
{
    return k == Kind::Integer || k == Kind::Real;
}

/// Default text of a value: numbers without trailing zeros, fixed date forms.
QString plainText(const QVariant &v)
{
    switch (kindOf(v)) {
    case Kind::Unknown:
        return {};
    case Kind::Integer:
        // A bool shows as 1 or 0, the same digits Bit columns store.
        return v.typeId() == QMetaType::Bool ? QString::number(v.toBool() ? 1 : 0) : QString::number(v.toLongLong());
    case Kind::Real:
        // Fifteen significant digits with 'g' drop trailing zeros, so 2.50 shows "2.5"; very large
        // or very small values come out with an exponent.
        return QString::number(v.toDouble(), 'g', 15);
    case Kind::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case Kind::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Kind::Text:
        break;
    }
    return v.toString();
}

/// The picture a field's kind shows its numbers in; empty for kinds shown
/// plainly.
QString kindFormat(const FieldDef &f)
{
    switch (f.kind) {
    case FieldKind::Money:
        return QStringLiteral("#,##0.00");
    case FieldKind::Qty:
    case FieldKind::Price:
    case FieldKind::Rate:
        // For example scale 3 gives "0.###", so 1.5 shows "1.5" and 1.23456 shows "1.235"; a
        // negative scale gives "0.", which shows no decimals.
        return QStringLiteral("0.") + QString(qMax(f.scale, 0), QLatin1Char('#'));
    default:
        return {};
    }
}

/// A date typed or stored as text ("YYYY-MM-DD", or with a time
/// "HH:MM:SS" that is dropped) or held as a date; invalid when it is none.
QDate dateOf(const QVariant &value, const QString &trimmed)
{
    // A value already held as a date or date-time is used as it is; text is parsed only after
    // that.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    // Text longer than ten characters must carry the full time part, or the date comes out
    // invalid.
    if (trimmed.size() > 10)
        return QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss")).date();
    return QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
}

/// A date-time as "YYYY-MM-DD HH:MM:SS" or a date alone (midnight).
QDateTime dateTimeOf(const QVariant &value, const QString &trimmed)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    // The full form is tried first. Ten-character text falls back to that date at midnight. A
    // QDate value reaches the last step because convert passes empty trimmed text for non-text
    // values.
    QDateTime t = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid() && trimmed.size() == 10)
        t = QDateTime(dateOf(value, trimmed), QTime(0, 0));
    if (!t.isValid() && value.typeId() == QMetaType::QDate)
        t = QDateTime(value.toDate(), QTime(0, 0));
    return t;
}

// The C locale is tried first so "1.5" always parses; the system locale follows for forms such as
// a decimal comma. `ok` reports the last attempt.
double parseNumber(const QString &text, bool *ok)
{
    double d = QLocale::c().toDouble(text, ok);
    if (!*ok)
        d = QLocale().toDouble(text, ok);
    return d;
}

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setRowSet(RowSet *rows)
{
    // A full reset, since both the columns and the rows can change.
    beginResetModel();
    m_rows = rows;
    mapColumns();
    endResetModel();
}

void GridModel::setFields(const FieldList &fields)
{
    beginResetModel();
    m_fields = fields;
    // An empty list makes mapColumns derive the fields from the row set's columns, again at every
    // reset.
    m_defaultFields = fields.isEmpty();
    mapColumns();
    endResetModel();
}

void GridModel::setField(int column, const FieldDef &f)
{
    if (column < 0 || column >= m_fields.size())
        return;
    // Only a rename rebinds the column and repaints its cells; any change refreshes the header.
    const bool renamed = m_fields.at(column).fieldName.compare(f.fieldName, Qt::CaseInsensitive) != 0;
    m_fields[column] = f;
    if (renamed) {
        m_setColumn[column] = m_rows ? m_rows->columnIndex(f.fieldName) : -1;
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int GridModel::fieldColumn(const QString &fieldName) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void GridModel::mapColumns()
{
    // Derived fields are numbered from 1 and use the column name as their caption.
    if (m_defaultFields) {
        m_fields.clear();
        if (m_rows) {
            for (const QString &c : m_rows->columns()) {
                FieldDef f;
                f.itemNo = int(m_fields.size()) + 1;
                f.fieldName = c;
                f.cFieldName = c;
                m_fields << f;
            }
        }
    }
    // m_setColumn always matches m_fields in length; every entry is -1 while there is no row set.
    m_setColumn.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        m_setColumn[i] = m_rows ? m_rows->columnIndex(m_fields.at(i).fieldName) : -1;
}

void GridModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // An empty role list makes views fetch every role again, flags included.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

void GridModel::setDisplayFormat(const QString &fieldName, const QString &format)
{
    // Formats are keyed by lower-case name, so the lookup ignores case; an empty format removes
    // the entry.
    if (format.isEmpty())
        m_formats.remove(fieldName.toLower());
    else
        m_formats.insert(fieldName.toLower(), format);
    const int col = fieldColumn(fieldName);
    if (col >= 0 && rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::DisplayRole});
}

QString GridModel::displayFormat(const QString &fieldName) const
{
    return m_formats.value(fieldName.toLower());
}

// Renders a number in a picture such as "#,##0.00". For -1234.5 the picture gives two fixed
// decimals, one fixed integer digit and grouping: "1234.50" splits into "1234" and "50", grouping
// makes "1,234", and the sign gives "-1,234.50".
QString GridModel::formatNumber(double value, const QString &format)
{
    // A picture with no digit placeholder is returned as literal text.
    if (!format.contains(QLatin1Char('0')) && !format.contains(QLatin1Char('#')))
        return format;
    const int point = format.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? format : format.left(point);
    const QString fracPart = point < 0 ? QString() : format.mid(point + 1);
    const int minDecimals = int(fracPart.count(QLatin1Char('0')));
    // Each '#' adds an optional decimal that is dropped again when it ends in zero.
    const int maxDecimals = minDecimals + int(fracPart.count(QLatin1Char('#')));
    const int minIntDigits = int(intPart.count(QLatin1Char('0')));
    const bool grouped = intPart.contains(QLatin1Char(','));

    QString text = QString::number(std::fabs(value), 'f', maxDecimals);
    QString digits = text;
    QString decimals;
    if (const int dot = int(text.indexOf(QLatin1Char('.'))); dot >= 0) {
        digits = text.left(dot);
        decimals = text.mid(dot + 1);
    }
    while (decimals.size() > minDecimals && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    // With no '0' before the point, a zero integer part vanishes: 0.5 in "#.##" shows ".5".
    if (minIntDigits == 0 && digits == QLatin1String("0"))
        digits.clear();
    while (digits.size() < minIntDigits)
        digits.prepend(QLatin1Char('0'));
    if (grouped) {
        // Commas are inserted from the right: "1234567" becomes "1234,567" and then "1,234,567".
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    QString out = digits;
    if (!decimals.isEmpty())
        out += QLatin1Char('.') + decimals;
    // The sign is added only when a nonzero digit remains, so -0.001 in "0.00" shows "0.00"
    // without a minus.
    const bool zero = !std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString GridModel::displayText(int column, const QVariant &value) const
{
    if (value.isNull())
        return {};
    if (column < 0 || column >= m_fields.size())
        return plainText(value);
    const FieldDef &f = m_fields.at(column);
    // A field of Unknown kind is judged by its value's type; any other kind is judged by the
    // schema.
    const bool number = f.kind == FieldKind::Unknown ? isNumberKind(kindOf(value)) : f.isNumeric();
    if (number) {
        // A format set by setDisplayFormat takes precedence over the picture of the field's kind.
        QString fmt = m_formats.value(f.fieldName.toLower());
        if (fmt.isEmpty())
            fmt = kindFormat(f);
        bool ok = true;
        const double d = value.toDouble(&ok);
        if (!fmt.isEmpty() && ok)
            return formatNumber(d, fmt);
        // A schema-numeric field without a picture shows the parsed double, so the text "12.50"
        // shows "12.5"; an Unknown field keeps its value's own text.
        return ok && f.kind != FieldKind::Unknown ? plainText(d) : plainText(value);
    }
    // A date stored as text shows only its first ten characters, dropping any time.
    if (f.kind == FieldKind::Date && value.typeId() == QMetaType::QString)
        return value.toString().left(10);
    return plainText(value);
}

void GridModel::refresh()
{
    beginResetModel();
    mapColumns();
    endResetModel();
}

void GridModel::relayout(const std::function<void()> &change)
{
    // Without a row set there are no persistent indexes to move.
    if (!m_rows) {
        change();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The source row of each persistent index is taken before the change, while the rows still
    // stand where they were.
    QVector<int> records;
    records.reserve(before.size());
    for (const QModelIndex &i : before)
        records << m_rows->sourceRow(i.row());
    change();
    // Row of every record after the change.
    int maxRecord = -1;
    for (int r = 0; r < m_rows->rowCount(); ++r)
        maxRecord = std::max(maxRecord, m_rows->sourceRow(r));
    // Records that are filtered out keep -1, so their persistent indexes become invalid.
    QVector<int> rowOf(maxRecord + 1, -1);
    for (int r = 0; r < m_rows->rowCount(); ++r)
        rowOf[m_rows->sourceRow(r)] = r;
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k) {
        const int rec = records.at(k);
        const int row = rec >= 0 && rec < rowOf.size() ? rowOf.at(rec) : -1;
        after << (row >= 0 ? index(row, before.at(k).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::setSort(const QString &sortText)
{
    relayout([&] {
        if (m_rows)
            m_rows->setSort(sortText);
    });
}

void GridModel::setFilter(std::function<bool(const RowSet &, int)> predicate)
{
    // Every row is read before filtering, so the predicate sees the whole set.
    completeLoad();
    relayout([&] {
        if (m_rows)
            m_rows->setFilter(std::move(predicate));
    });
}

void GridModel::completeLoad()
{
    if (!m_rows || m_rows->isComplete())
        return;
    const int shown = m_rows->rowCount();
    // readRest returns how many rows were added, or a negative number when fewer rows came back
    // than were shown, which calls for a full reset.
    const int more = m_rows->readRest();
    if (more < 0) {
        // Fewer rows than were shown: shown anew.
        beginResetModel();
        endResetModel();
        return;
    }
    if (more > 0)
        beginInsertRows({}, shown, shown + more - 1);
    // showRead sits between beginInsertRows and endInsertRows so that views learn of the new rows
    // as they appear.
    m_rows->showRead();
    if (more > 0)
        endInsertRows();
    // The rows shown first hold the second reading's values.
    if (shown > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(shown - 1, columnCount() - 1));
    // The row set's own sort is applied again through setSort, which moves persistent indexes as
    // it goes.
    if (!m_rows->sort().isEmpty())
        setSort(m_rows->sort());
}

int GridModel::completeKeeping(int row)
{
    // The row comes back unchanged when there is nothing to read or it is out of range.
    if (!m_rows || m_rows->isComplete() || row < 0 || row >= m_rows->rowCount())
        return row;
    // The record is noted by its source row, since completing the set can move it to another row.
    const int src = m_rows->sourceRow(row);
    completeLoad();
    return m_rows->rowOfSource(src);
}

int GridModel::appendRecord()
{
    // Returns -1 without a row set; otherwise returns what appendRow reports.
    if (!m_rows)
        return -1;
    completeLoad();
    const int row = rowCount();
    beginInsertRows({}, row, row);
    const int added = m_rows->appendRow();
    endInsertRows();
    return added;
}

int GridModel::insertRecord(int row)
{
    if (!m_rows)
        return -1;
    row = completeKeeping(row);
    // A row out of range after completion appends instead.
    if (row < 0 || row >= rowCount())
        return appendRecord();
    beginInsertRows({}, row, row);
    const int added = m_rows->insertRow(row);
    endInsertRows();
    return added;
}

void GridModel::deleteRecord(int row)
{
    row = completeKeeping(row);
    if (!m_rows || row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_rows->deleteRow(row);
    endRemoveRows();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->rowCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}


QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // Bit fields show a check box and no text. The edit role gives plain text, numbers through a
    // double so an editor sees "12.5", and a null number gives empty text.
    if (!index.isValid() || !m_rows)
        return {};
    const int col = m_setColumn.value(index.column(), -1);
    const FieldDef &f = m_fields.at(index.column());
    const bool bit = f.kind == FieldKind::Bit;
    switch (role) {
    case Qt::DisplayRole:
        if (bit)
            return QVariant();
        return col < 0 ? QString() : displayText(index.column(), m_rows->value(index.row(), col));
    case Qt::CheckStateRole:
        if (!bit || col < 0)
            return {};
        return m_rows->value(index.row(), col).toInt() != 0 ? Qt::Checked : Qt::Unchecked;
    case Qt::EditRole:
        if (col < 0)
            return QString();
        if (bit)
            return m_rows->value(index.row(), col).toInt() != 0 ? 1 : 0;
        if (f.isNumeric()) {
            const QVariant v = m_rows->value(index.row(), col);
            return v.isNull() ? QString() : plainText(v.toDouble());
        }
        return plainText(m_rows->value(index.row(), col));
    case RawValueRole:
        return col < 0 ? QVariant() : m_rows->value(index.row(), col);
    case Qt::TextAlignmentRole: {
        if (bit)
            return int(Qt::AlignCenter);
        // An Unknown field is aligned by its cell's own value type, so a number aligns right.
        const bool number = f.kind == FieldKind::Unknown
                                ? col >= 0 && isNumberKind(kindOf(m_rows->value(index.row(), col)))
                                : f.isNumeric();
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

// Turns an edited value into the value stored for a column's kind. It returns false to reject the
// input and true with a null result for empty input.
bool GridModel::convert(int column, const QVariant &value, QVariant *out) const
{
    if (column < 0 || column >= m_fields.size())
        return false;
    const FieldDef &f = m_fields.at(column);
    const bool isText = value.typeId() == QMetaType::QString;
    const QString trimmed = isText ? value.toString().trimmed() : QString();
    // Blank text is NULL for every kind except Text, which keeps the text as given, spaces
    // included.
    if (value.isNull() || (isText && trimmed.isEmpty() && f.kind != FieldKind::Text)) {
        *out = QVariant();
        return true;
    }
    bool ok = true;
    auto number = [&]() -> double {
        if (!isText)
            return value.toDouble(&ok);
        QString t = trimmed;
        // Thousands separators are dropped first, so "1,234.5" becomes 1234.5.
        t.remove(QLatin1Char(','));
        return parseNumber(t, &ok);
    };
    switch (f.kind) {
    case FieldKind::Int: {
        const double d = number();
        // Only whole numbers below 9e15 in magnitude are taken, so they fit a qlonglong exactly;
        // "3.5" is rejected.
        if (!ok || d != std::floor(d) || std::fabs(d) >= 9.0e15)
            return false;
        *out = qlonglong(d);
        return true;
    }
    case FieldKind::Money:
    case FieldKind::Qty:
    case FieldKind::Price:
    case FieldKind::Rate: {
        const double d = number();
        if (!ok || !std::isfinite(d))
            return false;
        // At the column's scale by the same rule every write follows.
        *out = zg::toStoredValue(d, f.scale);
        return true;
    }
    case FieldKind::Float: {
        const double d = number();
        if (!ok || !std::isfinite(d))
            return false;
        *out = d;
        return true;
    }
    case FieldKind::Bit: {
        if (value.typeId() == QMetaType::Bool) {
            *out = value.toBool() ? 1 : 0;
            return true;
        }
        // Only the lower-case words are recognised; anything else must parse as a number.
        if (isText && (trimmed == QLatin1String("true") || trimmed == QLatin1String("false"))) {
            *out = trimmed == QLatin1String("true") ? 1 : 0;
            return true;
        }
        const double d = number();
        if (!ok)
            return false;
        *out = d != 0 ? 1 : 0;
        return true;
    }
    case FieldKind::Date:
    case FieldKind::DateTime: {
        const QVariant v = f.kind == FieldKind::Date ? QVariant(dateOf(value, trimmed)) : QVariant(dateTimeOf(value, trimmed));
        // Text that is no valid date or date-time is rejected rather than stored as NULL.
        if (!(f.kind == FieldKind::Date ? v.toDate().isValid() : v.toDateTime().isValid()))
            return false;
        *out = v;
        return true;
    }
    case FieldKind::Text:
        *out = isText ? value : QVariant(value.toString());
        return true;
    case FieldKind::Unknown:
        break;
    }

    // No kind from the schema: typed text becomes a value of the kind the
    // cells hold, taken from the first filled cell of the column.
    *out = value;
    if (!isText)
        return true;
    const int col = m_setColumn.value(column, -1);
    Kind kind = Kind::Unknown;
    // The search stops at the first filled cell and looks at no more than the first 1000 rows.
    for (int r = 0; col >= 0 && kind == Kind::Unknown && r < m_rows->rowCount() && r < 1000; ++r)
        kind = kindOf(m_rows->value(r, col));
    switch (kind) {
    case Kind::Integer:
    case Kind::Real: {
        const double d = parseNumber(trimmed, &ok);
        if (!ok)
            return false;
        // In an integer column "42" stores 42 as a qlonglong, while "4.2" stays a double.
        if (kind == Kind::Integer && d == std::floor(d) && std::fabs(d) < 9.0e15)
            *out = qlonglong(d);
        else
            *out = d;
        return true;
    }
    case Kind::Date: {
        const QDate d = dateOf(value, trimmed);
        if (!d.isValid())
            return false;
        *out = d;
        return true;
    }
    case Kind::DateTime: {
        const QDateTime t = dateTimeOf(value, trimmed);
        if (!t.isValid())
            return false;
        *out = t;
        return true;
    }
    case Kind::Unknown:
        if (value.toString().isEmpty())
            *out = QVariant();
        return true;
    case Kind::Text:
        // Text cells, and columns without a filled cell, store the text unchanged.
        return true;
    }
    return true;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Edits are refused unless flags() marks the cell editable.
    if (!index.isValid() || !m_rows || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const FieldDef &f = m_fields.at(index.column());
    QVariant v = value;
    // A check-state change on a Bit field is stored as 1 or 0; roles other than edit are refused.
    if (role == Qt::CheckStateRole && f.kind == FieldKind::Bit)
        v = Qt::CheckState(value.toInt()) == Qt::Checked ? 1 : 0;
    else if (role != Qt::EditRole)
        return false;
    return setValue(index.row(), f.fieldName, v);
}

bool GridModel::setValue(int row, const QString &field, const QVariant &value)
{
    // An edit needs every row: read the rest first, following the record.
    row = completeKeeping(row);
    if (!m_rows || row < 0 || row >= m_rows->rowCount())
        return false;
    // The field is matched to a shown column without regard to case.
    const int column = fieldColumn(field);
    if (column < 0) {
        // A column of the set the grid does not show (an id behind a code).
        if (!m_rows->hasColumn(field))
            return false;
        const QVariant old = m_rows->value(row, field);
        // The value is written without conversion and without dataChanged, since no shown cell
        // holds it.
        m_rows->setValue(row, field, value);
        written(row, field, old);
        return true;
    }
    // A shown column that the row set lacks takes no value.
    if (m_setColumn.at(column) < 0)
        return false;
    QVariant converted;
    if (!convert(column, value, &converted))
        return false;
    return writeCell(row, column, converted);
}

bool GridModel::writeCell(int row, int column, const QVariant &converted)
{
    const int col = m_setColumn.at(column);
    const QString name = m_fields.at(column).fieldName;
    const QVariant old = m_rows->value(row, col);
    // Writing what the cell holds changes nothing: no signal, no hook (an
    // editor closed without a change commits its unchanged text).
    if (old.isNull() == converted.isNull() && old == converted)
        return true;
    // The row set is written by the column's name, taken from its own column list.
    m_rows->setValue(row, m_rows->columns().at(col), converted);
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
    // written receives the value from before the write, so hooks can compare old and new.
    written(row, name, old);
    return true;
}

void GridModel::written(int row, const QString &field, const QVariant &old)
{
    // valueWritten is emitted on every write, even while hooks are off.
    emit valueWritten(row, field);
    if (m_hooksOff == 0) {
        if (const auto it = m_hooks.constFind(field.toLower()); it != m_hooks.constEnd())
            (*it)(row, field, old);
    }
}

QVariant GridModel::value(int row, const QString &field) const
{
    return m_rows ? m_rows->value(row, field) : QVariant();
}

void GridModel::setEditHook(const QString &field, EditHook hook)
{
    // Each field keeps at most one hook, keyed without regard to case; a new hook replaces the old
    // one, and an empty hook removes it.
    if (hook)
        m_hooks.insert(field.toLower(), std::move(hook));
    else
        m_hooks.remove(field.toLower());
}

void GridModel::setFieldLocked(const QString &fieldName, bool locked)
{
    // Locked names are stored in lower case, as flags() looks them up.
    if (locked)
        m_locked.insert(fieldName.toLower());
    else
        m_locked.remove(fieldName.toLower());
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const FieldDef &field = m_fields.at(index.column());
    // A cell is editable only when the model is editable, the field is not read-only, the field is
    // bound to a row-set column and the field is not locked.
    if (m_editable && !field.isReadOnly && m_setColumn.value(index.column(), -1) >= 0
        && !m_locked.contains(field.fieldName.toLower())) {
        f |= Qt::ItemIsEditable;
        if (field.kind == FieldKind::Bit)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_fields.size())
            return {};
        if (role == Qt::DisplayRole) {
            const FieldDef &f = m_fields.at(section);
            // The caption falls back to the field name when it is empty.
            return f.cFieldName.isEmpty() ? f.fieldName : f.cFieldName;
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // The vertical header numbers rows from 1.
    if (role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

} // namespace zg::framework
