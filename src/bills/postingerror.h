#pragma once

#include <QString>
#include <stdexcept>

namespace zg::bills {

/// A posting refused by a business rule inside the save transaction (the
/// negative-stock check, a missing bill number for a generated bill). The
/// caller rolls back everything and reports the message after the save
/// failure prefix.
class PostingError : public std::runtime_error
{
public:
    explicit PostingError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace zg::bills
