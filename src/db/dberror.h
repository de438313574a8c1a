#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace zg::db {

/// A failed database operation: the server's (or driver's) message and the
/// kind of failure, decided here in the db layer from the backend's codes.
/// Code outside db/ asks `kind()`; the native code is kept for logs only.
class DbError : public std::runtime_error
{
public:
    enum class Kind {
        DuplicateKey,   ///< a primary key or unique constraint refused the row
        ForeignKey,     ///< a reference refused the row, or the deletion of a used row
        ConnectionLost, ///< the connection to the server is gone
        Busy,           ///< another connection holds a lock too long (lock or busy timeout, deadlock)
        Other
    };

    explicit DbError(const QString &text, Kind kind = Kind::Other, const QString &nativeCode = {})
        : std::runtime_error(text.toStdString()), m_text(text), m_kind(kind), m_nativeCode(nativeCode)
    {
    }

    QString text() const { return m_text; }
    Kind kind() const { return m_kind; }
    bool connectionLost() const { return m_kind == Kind::ConnectionLost; }
    /// The backend's own code, for log lines.
    QString nativeCode() const { return m_nativeCode; }

private:
    QString m_text;
    Kind m_kind;
    QString m_nativeCode;
};

} // namespace zg::db
