#pragma once

#include "messaging/smsgateway.h"

#include <QByteArray>
#include <QString>

namespace zg::messaging {

/// The gateway settings of section `MobileMessage` of Connection.ini.
struct SmsSettings
{
    QString serverName;        ///< ServerName: gateway address
    QString account;           ///< Account
    QString userName;          ///< UserName
    QString password;          ///< UserPass, in plain text in memory only
    bool gatewayFlag = false;  ///< GatewayFlag ("使用穿透网关": kept, used by no call)
    bool proxyFlag = false;    ///< ProxyFlag
    QString proxyType;         ///< ProxyType: "SOCK 4", "SOCK 4A", "SOCK 5" or "HTTP 1.1"
    QString proxyName;         ///< ProxyName
    QString proxyPort;         ///< ProxyPort, digits
    QString proxyUser;         ///< ProxyUser
    QString proxyPass;         ///< ProxyPass, in plain text in memory only
    QString caFile;            ///< CaFile: extra trusted authority (PEM) for a shop's own gateway
    int timeoutSeconds = 15;   ///< TimeOut: how long a call waits for the gateway

    /// The login the gateway client takes: the proxy only when ticked.
    GatewayLogin login() const;
    /// True when server, account, user and password are all given.
    bool complete() const;
};

/// The gateway address used when ServerName is missing.
QString defaultSmsServer();
/// The proxy kind of a ProxyType text; None for any other text.
ProxyKind proxyKindOf(const QString &text);

/// Where the key that protects the stored passwords lives: beside the
/// account sets in the user's data folder, not beside Connection.ini, so a
/// copy of the settings file alone does not give the passwords away.
QString defaultSecretKeyPath();

/// Seals a secret for the settings file with the key at `keyPath` (made,
/// readable by its owner only, when missing): "sb1:" + base64 of nonce and
/// ciphertext (libsodium secretbox). An empty secret stays empty.
QString protectSecret(const QString &plain, const QString &keyPath);
/// Opens a sealed secret; empty when it is empty, damaged or the key is
/// gone (the operator types the password again).
QString unprotectSecret(const QString &sealed, const QString &keyPath);

/// Reads section MobileMessage; missing keys take their defaults.
SmsSettings readSmsSettings(const QString &iniPath, const QString &keyPath);
/// Writes every key of section MobileMessage, the passwords sealed; the
/// file stays readable by its owner only. False when it cannot be written.
bool writeSmsSettings(const QString &iniPath, const QString &keyPath, const SmsSettings &s);

} // namespace zg::messaging
