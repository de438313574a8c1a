#pragma once

#include "db/decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zg::bills {

/// One row of a bill, the head or a line: values keyed by column name,
/// matched case-insensitively (PostgreSQL hands names back in lower case).
/// A row may carry display columns its table lacks; they are left out when
/// the row is written.
class BillRow
{
public:
    /// The value of a column; an invalid QVariant when the row lacks it.
    QVariant value(const QString &name) const;
    void setValue(const QString &name, const QVariant &v);
    bool has(const QString &name) const;
    /// True when the column is absent, null or an empty text.
    bool isEmpty(const QString &name) const;
    /// The value as a number; 0 for an absent or null value. For counts,
    /// flags and measurements; figures use the exact readers below.
    double number(const QString &name) const;
    /// A money, quantity, price or rate column as an exact figure at its
    /// scale; 0 for an absent or null value.
    Money money(const QString &name) const { return Money::fromDb(value(name)); }
    Qty qty(const QString &name) const { return Qty::fromDb(value(name)); }
    Price price(const QString &name) const { return Price::fromDb(value(name)); }
    Rate rate(const QString &name) const { return Rate::fromDb(value(name)); }
    template <int Scale>
    void setValue(const QString &name, Fixed<Scale> v)
    {
        setValue(name, v.toDb());
    }
    int integer(const QString &name) const;
    QString text(const QString &name) const;
    /// Column names in the order they were first set.
    const QStringList &names() const { return m_names; }

private:
    /// The position of a column in names(), -1 without it. Rows have a few
    /// dozen columns at most, so a scan beats a hash: most look-ups name the
    /// column as it was set and match at the first equal text; only then
    /// is the case ignored.
    qsizetype indexOf(const QString &name) const;

    QStringList m_names;
    /// The values, in the order of m_names.
    QList<QVariant> m_values;
};

} // namespace zg::bills
