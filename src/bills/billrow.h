#pragma once

#include "db/decimal.h"

#include <QHash>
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
    /// A column name that hashes and compares without regard to case, so
    /// that a look-up needs no lower-case copy of the name.
    struct Key
    {
        QString name;
        bool operator==(const Key &o) const { return name.compare(o.name, Qt::CaseInsensitive) == 0; }
    };
    friend size_t qHash(const Key &k, size_t seed) noexcept;

    QStringList m_names;
    QHash<Key, QVariant> m_values;
};

} // namespace zg::bills
