#pragma once

#include "decimal.h"

#include <QString>
#include <QVariant>

namespace zg::db {

/// The text of a JSON array of flat objects: the rows a set-based statement
/// reads through Dialect::jsonRows from one parameter. Decimals are written
/// as JSON numbers in their exact decimal digits, never through a double,
/// so a backend with exact decimals reads the very value.
class JsonRows
{
public:
    /// Starts the next object; the fields added after it belong to it.
    void newRow();
    void add(const char *key, qint64 v);
    template <int Scale>
    void add(const char *key, Fixed<Scale> v)
    {
        addRaw(key, v.toString());
    }
    void add(const char *key, const QString &text);
    /// A value as a database would be given it: null, a number, a date or
    /// date-time in the fixed text forms of the database layer, or text.
    void addValue(const char *key, const QVariant &v);

    int rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    /// The array, "[]" without rows.
    QString text() const;

private:
    void addRaw(const char *key, const QString &json);

    QString m_text;
    int m_rows = 0;
    bool m_firstField = true;
};

} // namespace zg::db
