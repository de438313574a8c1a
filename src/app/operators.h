#pragma once

#include <QString>

namespace zg::db {
class Connection;
}

namespace zg::app {

/// Operator passwords are kept as salted Argon2id hashes (libsodium's string
/// format, which carries its own salt and cost), never as typed. An empty
/// stored value means "no password": only an empty entry matches it.
QString hashPassword(const QString &password);
/// True when `password` matches a stored value (hash, or empty for none).
bool verifyPassword(const QString &stored, const QString &password);

/// True when the operator `code` exists and `password` is his password.
bool CheckPassword(db::Connection &c, const QString &code, const QString &password);

/// Stores a new password for the operator (an empty one removes it).
void setOperatorPassword(db::Connection &c, const QString &code, const QString &password);

} // namespace zg::app
