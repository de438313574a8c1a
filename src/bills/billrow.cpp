#include "billrow.h"

namespace zg::bills {

size_t qHash(const BillRow::Key &k, size_t seed) noexcept
{
    // Case-folded as QString::compare(..., Qt::CaseInsensitive) folds;
    // names are nearly always ASCII.
    size_t h = seed;
    for (const QChar ch : k.name) {
        char16_t u = ch.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                u = char16_t(u + ('a' - 'A'));
        } else {
            u = ch.toCaseFolded().unicode();
        }
        h = h * 31 + u;
    }
    return h;
}

QVariant BillRow::value(const QString &name) const
{
    return m_values.value(Key{name});
}

void BillRow::setValue(const QString &name, const QVariant &v)
{
    auto it = m_values.find(Key{name});
    if (it == m_values.end()) {
        m_names << name;
        m_values.insert(Key{name}, v);
    } else {
        *it = v;
    }
}

bool BillRow::has(const QString &name) const
{
    return m_values.contains(Key{name});
}

bool BillRow::isEmpty(const QString &name) const
{
    const auto it = m_values.constFind(Key{name});
    if (it == m_values.constEnd() || !it->isValid() || it->isNull())
        return true;
    switch (it->typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return it->toString().trimmed().isEmpty();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return false; // a number has a text
    default:
        return it->toString().trimmed().isEmpty();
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
    return v.isNull() ? 0 : qRound(v.toDouble());
}

QString BillRow::text(const QString &name) const
{
    return value(name).toString();
}

} // namespace zg::bills
