/*
 * BillRow keeps two parallel lists, names and values, at equal length. Lookups try an exact name
 * first, then a match that ignores case. setValue overwrites a found column or appends a new one.
 * The typed readers turn a missing or null value into 0 or an empty text.
 */
#include "billrow.h"

namespace zg::bills {

qsizetype BillRow::indexOf(const QString &name) const
{
    const qsizetype n = m_names.size();
    const QString *names = m_names.constData();
    // The exact pass runs first, so an exact name wins over an earlier column that differs only in
    // case.
    for (qsizetype i = 0; i < n; ++i)
        if (names[i] == name)
            return i;
    // Column names are ASCII: texts equal but for case have one length.
    for (qsizetype i = 0; i < n; ++i)
        if (names[i].size() == name.size() && names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant BillRow::value(const QString &name) const
{
    const qsizetype i = indexOf(name);
    // A missing name gives an invalid QVariant, which the typed readers treat as null.
    return i < 0 ? QVariant() : m_values.at(i);
}

void BillRow::setValue(const QString &name, const QVariant &v)
{
    const qsizetype i = indexOf(name);
    if (i < 0) {
        // New names go to the end of both lists together, so their indexes stay paired.
        m_names << name;
        m_values << v;
    } else {
        m_values[i] = v;
    }
}

bool BillRow::has(const QString &name) const
{
    return indexOf(name) >= 0;
}

bool BillRow::isEmpty(const QString &name) const
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        return true;
    const QVariant &v = m_values.at(i);
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return v.toString().trimmed().isEmpty();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        // A number is never empty, 0 included, so a zero quantity still counts as filled in.
        return false; // a number has a text
    default:
        return v.toString().trimmed().isEmpty();
    }
}

double BillRow::number(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

int BillRow::integer(const QString &name) const
{
    const QVariant v = value(name);
    // Rounded, not truncated: 2.5 gives 3 and 2.4 gives 2. A text that does not parse as a number
    // gives 0.
    return v.isNull() ? 0 : qRound(v.toDouble());
}

QString BillRow::text(const QString &name) const
{
    return value(name).toString();
}

} // namespace zg::bills
