#include "billrow.h"

namespace zg::bills {

QVariant BillRow::value(const QString &name) const
{
    return m_values.value(name.toLower());
}

void BillRow::setValue(const QString &name, const QVariant &v)
{
    const QString key = name.toLower();
    if (!m_values.contains(key))
        m_names << name;
    m_values.insert(key, v);
}

bool BillRow::has(const QString &name) const
{
    return m_values.contains(name.toLower());
}

bool BillRow::isEmpty(const QString &name) const
{
    const QVariant v = value(name);
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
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
