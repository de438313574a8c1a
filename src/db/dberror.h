#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace zg::db {

/// A failed database operation: the server's (or driver's) message, its
/// native error code and whether the connection itself was lost.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &text, const QString &nativeCode = {}, bool connectionLost = false)
        : std::runtime_error(text.toStdString()), m_text(text), m_nativeCode(nativeCode),
          m_connectionLost(connectionLost)
    {
    }

    QString text() const { return m_text; }
    QString nativeCode() const { return m_nativeCode; }
    bool connectionLost() const { return m_connectionLost; }

private:
    QString m_text;
    QString m_nativeCode;
    bool m_connectionLost;
};

} // namespace zg::db
