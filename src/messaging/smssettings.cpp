/*
 * Loads and stores the gateway settings in the MobileMessage section of an INI file, and turns
 * them into the GatewayLogin the client takes. Neither password reaches the file in plain form:
 * protectSecret seals it with a libsodium secretbox key kept in a separate file, and
 * unprotectSecret opens it on reading. A missing or replaced key therefore turns a stored password
 * into an empty one. The key file and the INI file are created with owner-only rights.
 */
#include "smssettings.h"

#include "db/serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zg::messaging {

namespace {

const QString kSection = QStringLiteral("MobileMessage");
// Marks a sealed value; a stored value without it is read back as an empty password, not taken as
// plain text.
const QString kSealPrefix = QStringLiteral("sb1:");

void initSodium()
{
    // The static runs sodium_init only on the first call; a failed result stays recorded, so every
    // later call throws again.
    static const int rc = sodium_init();
    if (rc < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

/// Reads the key; makes one when `create` and the file is missing.
QByteArray secretKey(const QString &keyPath, bool create)
{
    QFile f(keyPath);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray key = f.readAll();
        // An existing key file is never overwritten: a key of any length other than
        // crypto_secretbox_KEYBYTES yields an empty key, so protectSecret returns empty and
        // unprotectSecret opens nothing.
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        return {};
    }
    // Reading never creates a key, since a new key could not open any value sealed before.
    if (!create)
        return {};
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    // Created for its owner only from the first byte on.
    const int fd = ::open(QFile::encodeName(keyPath).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    // O_EXCL makes creation fail when a file appeared at the path after the open above, and no key
    // is returned then.
    if (fd < 0)
        return {};
    // A short write discards the key, so nothing is sealed with a key that was not stored whole.
    const bool ok = ::write(fd, key.constData(), size_t(key.size())) == key.size();
    ::close(fd);
    return ok ? key : QByteArray();
}

} // namespace

GatewayLogin SmsSettings::login() const
{
    GatewayLogin l;
    l.server = serverName;
    l.account = account;
    l.user = userName;
    l.password = password;
    // Proxy fields are copied only when the proxy is ticked; otherwise kind stays None and the
    // client connects directly.
    if (proxyFlag) {
        l.proxy.kind = proxyKindOf(proxyType);
        l.proxy.host = proxyName.trimmed();
        // Port text that is empty or not a number gives 0.
        l.proxy.port = quint16(proxyPort.toUInt());
        l.proxy.user = proxyUser;
        l.proxy.password = proxyPass;
    }
    return l;
}

bool SmsSettings::complete() const
{
    // Only the password is not trimmed, so a password of spaces counts as given while a server of
    // spaces does not.
    return !serverName.trimmed().isEmpty() && !account.trimmed().isEmpty() && !userName.trimmed().isEmpty()
           && !password.isEmpty();
}

QString defaultSmsServer()
{
    return QStringLiteral("https://sms.example.com");
}

ProxyKind proxyKindOf(const QString &text)
{
    const QString t = text.trimmed();
    // Exact, case-sensitive matches of the combo-box texts after trimming; "sock 5" gives None.
    if (t == QLatin1String("SOCK 4"))
        return ProxyKind::Socks4;
    if (t == QLatin1String("SOCK 4A"))
        return ProxyKind::Socks4a;
    if (t == QLatin1String("SOCK 5"))
        return ProxyKind::Socks5;
    if (t == QLatin1String("HTTP 1.1"))
        return ProxyKind::Http11;
    return ProxyKind::None;
}

QString defaultSecretKeyPath()
{
    return db::defaultDataFolder() + QStringLiteral("/secret.key");
}

QString protectSecret(const QString &plain, const QString &keyPath)
{
    if (plain.isEmpty())
        return {};
    initSodium();
    const QByteArray key = secretKey(keyPath, true);
    if (key.isEmpty())
        return {};
    const QByteArray msg = plain.toUtf8();
    // Layout: the nonce, then the MAC and ciphertext as the easy call writes them. With
    // secretbox's 24-byte nonce and 16-byte MAC, a 5-byte password gives 45 bytes, which is 60
    // base64 characters after the prefix.
    QByteArray out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + msg.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A fresh random nonce on each call, so sealing the same password twice gives different text.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(msg.constData()),
                          quint64(msg.size()), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    return kSealPrefix + QString::fromLatin1(out.toBase64());
}

QString unprotectSecret(const QString &sealed, const QString &keyPath)
{
    // Empty text, plain text and any other prefix all open to an empty string.
    if (!sealed.startsWith(kSealPrefix))
        return {};
    initSodium();
    const QByteArray key = secretKey(keyPath, false);
    const QByteArray box = QByteArray::fromBase64(sealed.mid(kSealPrefix.size()).toLatin1());
    // Input that decodes to fewer than nonce plus MAC bytes is turned away before the lengths
    // below could go negative.
    if (key.isEmpty() || box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return {};
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype cipherLen = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    // A failed check, from another key or altered text, gives an empty string rather than garbled
    // text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(cipherLen), nonce, reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return {};
    return QString::fromUtf8(plain);
}

SmsSettings readSmsSettings(const QString &iniPath, const QString &keyPath)
{
    SmsSettings s;
    // These defaults hold when the file is missing; the ProxyType and ProxyPort defaults are also
    // the fallbacks for missing keys below.
    s.serverName = defaultSmsServer();
    s.proxyType = QStringLiteral("SOCK 5");
    s.proxyPort = QStringLiteral("8000");
    if (!QFileInfo::exists(iniPath))
        return s;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(kSection);
    const auto text = [&](const char *key, const QString &def = {}) {
        return ini.value(QString::fromLatin1(key), def).toString();
    };
    s.serverName = text("ServerName", defaultSmsServer());
    s.account = text("Account");
    s.userName = text("UserName");
    s.password = unprotectSecret(text("UserPass"), keyPath);
    // Flags are true only for the exact text "1".
    s.gatewayFlag = text("GatewayFlag") == QLatin1String("1");
    s.proxyFlag = text("ProxyFlag") == QLatin1String("1");
    s.proxyType = text("ProxyType", s.proxyType);
    s.proxyName = text("ProxyName");
    s.proxyPort = text("ProxyPort", s.proxyPort);
    s.proxyUser = text("ProxyUser");
    s.proxyPass = unprotectSecret(text("ProxyPass"), keyPath);
    s.caFile = text("CaFile");
    bool ok = false;
    // TimeOut is taken only when it parses as a positive integer; otherwise the 15-second default
    // of SmsSettings stays.
    const int t = text("TimeOut").toInt(&ok);
    if (ok && t > 0)
        s.timeoutSeconds = t;
    return s;
}

bool writeSmsSettings(const QString &iniPath, const QString &keyPath, const SmsSettings &s)
{
    // Both passwords are sealed before the file is touched, so a sealing failure returns with the
    // file unchanged.
    const QString pass = protectSecret(s.password, keyPath);
    const QString proxyPass = protectSecret(s.proxyPass, keyPath);
    // A password that cannot be sealed is not written at all, not in the clear.
    if ((!s.password.isEmpty() && pass.isEmpty()) || (!s.proxyPass.isEmpty() && proxyPass.isEmpty()))
        return false;
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    if (!QFileInfo::exists(iniPath)) {
        // Creating the file first with mode 0600 means the settings never exist with wider rights,
        // not even before the permissions are set below.
        const int fd = ::open(QFile::encodeName(iniPath).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    // The 077 mask covers any file created while the settings are written; it is restored only
    // after the QSettings object has gone out of scope at the end of the block.
    const mode_t oldMask = ::umask(077);
    bool ok = false;
    {
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.beginGroup(kSection);
        ini.setValue(QStringLiteral("ServerName"), s.serverName);
        ini.setValue(QStringLiteral("Account"), s.account);
        ini.setValue(QStringLiteral("UserName"), s.userName);
        ini.setValue(QStringLiteral("UserPass"), pass);
        ini.setValue(QStringLiteral("GatewayFlag"), s.gatewayFlag ? QStringLiteral("1") : QStringLiteral("0"));
        ini.setValue(QStringLiteral("ProxyFlag"), s.proxyFlag ? QStringLiteral("1") : QStringLiteral("0"));
        ini.setValue(QStringLiteral("ProxyType"), s.proxyType);
        ini.setValue(QStringLiteral("ProxyName"), s.proxyName);
        ini.setValue(QStringLiteral("ProxyPort"), s.proxyPort);
        ini.setValue(QStringLiteral("ProxyUser"), s.proxyUser);
        ini.setValue(QStringLiteral("ProxyPass"), proxyPass);
        ini.setValue(QStringLiteral("CaFile"), s.caFile);
        ini.setValue(QStringLiteral("TimeOut"), s.timeoutSeconds);
        ini.endGroup();
        ini.sync();
        // sync() flushes to disk before the status is read; the result is returned only after the
        // permissions are set again.
        ok = ini.status() == QSettings::NoError;
    }
    ::umask(oldMask);
    // Owner-only rights are set again, also for a file that already existed with wider rights.
    QFile::setPermissions(iniPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ok;
}

} // namespace zg::messaging
