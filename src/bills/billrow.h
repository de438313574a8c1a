#pragma once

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
    /// The value as a number; 0 for an absent or null value.
    double number(const QString &name) const;
    int integer(const QString &name) const;
    QString text(const QString &name) const;
    /// Column names in the order they were first set.
    const QStringList &names() const { return m_names; }

private:
    QStringList m_names;
    QHash<QString, QVariant> m_values; // lower-case name -> value
};

} // namespace zg::bills
