#include "serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace zg::db {

namespace {
constexpr char kScrambleKey = 0x2B;
}

QString ServerSettings::host() const
{
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? server : server.left(colon);
}

int ServerSettings::port() const
{
    const int colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return 5432;
    bool ok = false;
    const int p = server.mid(colon + 1).toInt(&ok);
    return ok ? p : 5432;
}

QString driverName(Driver d)
{
    return d == Driver::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

bool parseDriverName(const QString &s, Driver *out)
{
    const QString t = s.trimmed().toLower();
    if (t == QLatin1String("sqlite") || t == QLatin1String("qsqlite")) {
        *out = Driver::Sqlite;
        return true;
    }
    if (t == QLatin1String("postgresql") || t == QLatin1String("postgres") || t == QLatin1String("pg")
        || t == QLatin1String("qpsql")) {
        *out = Driver::Postgres;
        return true;
    }
    return false;
}

QByteArray ScramblePassword(const QByteArray &bytes)
{
    QByteArray out = bytes;
    for (char &c : out)
        c = static_cast<char>(c ^ kScrambleKey);
    return out;
}

QString defaultDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Zhanggui");
}

QString defaultIniPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Zhanggui/Connection.ini");
}

ServerSettings readConnectionIni(const QString &path)
{
    ServerSettings s;
    if (!QFileInfo::exists(path)) {
        s.driver = Driver::Sqlite;
        s.server = defaultDataFolder();
        return s;
    }
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("System"));
    s.server = ini.value(QStringLiteral("ServerName")).toString();
    s.login = ini.value(QStringLiteral("LoginName")).toString();
    // The scrambled bytes are kept as Latin-1 characters so that any byte
    // value survives the text file.
    const QByteArray scrambled = ini.value(QStringLiteral("LoginPwd")).toString().toLatin1();
    s.password = QString::fromUtf8(ScramblePassword(scrambled));
    const QString drv = ini.value(QStringLiteral("Driver")).toString();
    if (!parseDriverName(drv, &s.driver))
        s.driver = s.server.isEmpty() ? Driver::Sqlite : Driver::Postgres;
    if (s.driver == Driver::Sqlite && s.server.isEmpty())
        s.server = defaultDataFolder();
    return s;
}

bool writeConnectionIni(const QString &path, const ServerSettings &s)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("System"));
    ini.setValue(QStringLiteral("Driver"), driverName(s.driver));
    ini.setValue(QStringLiteral("ServerName"), s.server);
    ini.setValue(QStringLiteral("LoginName"), s.login);
    ini.setValue(QStringLiteral("LoginPwd"), QString::fromLatin1(ScramblePassword(s.password.toUtf8())));
    ini.endGroup();
    ini.sync();
    // The password is only scrambled: keep the file to its owner.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ini.status() == QSettings::NoError;
}

} // namespace zg::db
