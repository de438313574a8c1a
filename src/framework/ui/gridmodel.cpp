#include "gridmodel.h"

#include "framework/rowset.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace zg::framework {

namespace {

enum class Kind { Unknown, Integer, Real, Date, DateTime, Text };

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
        return v.typeId() == QMetaType::Bool ? QString::number(v.toBool() ? 1 : 0) : QString::number(v.toLongLong());
    case Kind::Real:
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
    beginResetModel();
    m_rows = rows;
    mapColumns();
    endResetModel();
}

void GridModel::setFields(const FieldList &fields)
{
    beginResetModel();
    m_fields = fields;
    m_defaultFields = fields.isEmpty();
    mapColumns();
    endResetModel();
}

void GridModel::setField(int column, const FieldDef &f)
{
    if (column < 0 || column >= m_fields.size())
        return;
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
    m_setColumn.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        m_setColumn[i] = m_rows ? m_rows->columnIndex(m_fields.at(i).fieldName) : -1;
}

void GridModel::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

void GridModel::setDisplayFormat(const QString &fieldName, const QString &format)
{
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

QString GridModel::formatNumber(double value, const QString &format)
{
    if (!format.contains(QLatin1Char('0')) && !format.contains(QLatin1Char('#')))
        return format;
    const int point = format.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? format : format.left(point);
    const QString fracPart = point < 0 ? QString() : format.mid(point + 1);
    const int minDecimals = int(fracPart.count(QLatin1Char('0')));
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
    if (minIntDigits == 0 && digits == QLatin1String("0"))
        digits.clear();
    while (digits.size() < minIntDigits)
        digits.prepend(QLatin1Char('0'));
    if (grouped) {
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    QString out = digits;
    if (!decimals.isEmpty())
        out += QLatin1Char('.') + decimals;
    const bool zero = !std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString GridModel::displayText(int column, const QVariant &value) const
{
    if (value.isNull())
        return {};
    if (column >= 0 && column < m_fields.size() && isNumberKind(kindOf(value))) {
        const QString fmt = m_formats.value(m_fields.at(column).fieldName.toLower());
        if (!fmt.isEmpty())
            return formatNumber(value.toDouble(), fmt);
    }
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
    if (!m_rows) {
        change();
        return;
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<int> records;
    records.reserve(before.size());
    for (const QModelIndex &i : before)
        records << m_rows->sourceRow(i.row());
    change();
    // Row of every record after the change.
    int maxRecord = -1;
    for (int r = 0; r < m_rows->rowCount(); ++r)
        maxRecord = std::max(maxRecord, m_rows->sourceRow(r));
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
    relayout([&] {
        if (m_rows)
            m_rows->setFilter(std::move(predicate));
    });
}

int GridModel::appendRecord()
{
    if (!m_rows)
        return -1;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    const int added = m_rows->appendRow();
    endInsertRows();
    return added;
}

void GridModel::deleteRecord(int row)
{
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
    if (!index.isValid() || !m_rows)
        return {};
    const int col = m_setColumn.value(index.column(), -1);
    switch (role) {
    case Qt::DisplayRole:
        return col < 0 ? QString() : displayText(index.column(), m_rows->value(index.row(), col));
    case Qt::EditRole:
        return col < 0 ? QString() : plainText(m_rows->value(index.row(), col));
    case RawValueRole:
        return col < 0 ? QVariant() : m_rows->value(index.row(), col);
    case Qt::TextAlignmentRole: {
        const bool number = col >= 0 && isNumberKind(kindOf(m_rows->value(index.row(), col)));
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !m_rows || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int col = m_setColumn.at(index.column());
    const QVariant old = m_rows->value(index.row(), col);
    QVariant v = value;
    if (value.typeId() == QMetaType::QString) {
        // Typed text becomes a value of the column's kind; the kind comes from
        // the cell, or from the first filled cell of the column for a new row.
        Kind kind = kindOf(old);
        for (int r = 0; kind == Kind::Unknown && r < m_rows->rowCount() && r < 1000; ++r)
            kind = kindOf(m_rows->value(r, col));
        const QString text = value.toString();
        const QString trimmed = text.trimmed();
        bool ok = true;
        switch (kind) {
        case Kind::Integer:
        case Kind::Real: {
            if (trimmed.isEmpty()) {
                v = QVariant();
                break;
            }
            const double d = parseNumber(trimmed, &ok);
            if (!ok)
                return false;
            if (kind == Kind::Integer && d == std::floor(d) && std::fabs(d) < 9.0e15)
                v = qlonglong(d);
            else
                v = d;
            break;
        }
        case Kind::Date:
            if (trimmed.isEmpty()) {
                v = QVariant();
                break;
            }
            v = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
            if (!v.toDate().isValid())
                return false;
            break;
        case Kind::DateTime: {
            if (trimmed.isEmpty()) {
                v = QVariant();
                break;
            }
            QDateTime t = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!t.isValid())
                t = QDateTime(QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            if (!t.isValid())
                return false;
            v = t;
            break;
        }
        case Kind::Unknown:
            if (text.isEmpty())
                v = QVariant();
            break;
        case Kind::Text:
            break;
        }
    }
    m_rows->setValue(index.row(), m_rows->columns().at(col), v);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && !m_fields.at(index.column()).isReadOnly && m_setColumn.value(index.column(), -1) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_fields.size())
            return {};
        if (role == Qt::DisplayRole) {
            const FieldDef &f = m_fields.at(section);
            return f.cFieldName.isEmpty() ? f.fieldName : f.cFieldName;
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

} // namespace zg::framework
