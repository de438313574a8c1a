/*
 * Stores and checks operator passwords as libsodium password-hash strings in B_Operator.Password,
 * keeping an empty password as an empty or null value instead of a hash. hashPassword and
 * verifyPassword do the hashing; CheckPassword and setOperatorPassword read and write the column
 * by operator code.
 */
#include "operators.h"

#include "db/connection.h"

#include <QSqlQuery>
#include <sodium.h>
#include <stdexcept>

namespace zg::app {

namespace {
void initSodium()
{
    // sodium_init runs once per process; a negative result is kept, so every later call throws
    // again.
    static const int rc = sodium_init();
    if (rc < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}
} // namespace

QString hashPassword(const QString &password)
{
    // Empty passwords are never hashed; verifyPassword matches this by treating an empty stored
    // value as no password.
    if (password.isEmpty())
        return {};
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &stored, const QString &password)
{
    if (stored.isEmpty())
        return password.isEmpty();
    initSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
           == 0;
}

bool CheckPassword(db::Connection &c, const QString &code, const QString &password)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = :c"), {{QStringLiteral("c"), code}});
    // An unknown operator code fails the same way as a wrong password.
    if (!q.next())
        return false;
    return verifyPassword(q.value(0).toString(), password);
}

void setOperatorPassword(db::Connection &c, const QString &code, const QString &password)
{
    // An empty password stores SQL NULL, which reads back as an empty string, so such an operator
    // logs in only with an empty password.
    const QVariant stored = password.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(hashPassword(password));
    c.exec(QStringLiteral("UPDATE B_Operator SET Password = :p WHERE Code = :c"),
           {{QStringLiteral("p"), stored}, {QStringLiteral("c"), code}});
}

} // namespace zg::app
