#include "serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zg::db {

namespace {
constexpr char kScrambleKey = 0x2B;
}

namespace {
// Splits "host", "host:port", "[v6]" and "[v6]:port"; a bare IPv6 address
// (more than one colon, no brackets) is all host. Returns false when a port
// is given but is not a number from 1 to 65535 (the port then reads 5432,
// but callers refuse the setting instead of guessing).
bool splitServer(const QString &server, QString *host, int *port)
{
    *port = 5432;
    auto takePort = [port](const QString &text) {
        bool ok = false;
        const int p = text.toInt(&ok);
        if (!ok || p < 1 || p > 65535 || text.trimmed() != text || text.startsWith(QLatin1Char('+')))
            return false;
        *port = p;
        return true;
    };
    if (server.startsWith(QLatin1Char('[')) && server.contains(QLatin1Char(']'))) {
        const int close = server.indexOf(QLatin1Char(']'));
        *host = server.mid(1, close - 1);
        const QString rest = server.mid(close + 1);
        if (rest.isEmpty())
            return true;
        return rest.startsWith(QLatin1Char(':')) && takePort(rest.mid(1));
    }
    if (server.count(QLatin1Char(':')) != 1) {
        *host = server;
        return true;
    }
    const int colon = server.indexOf(QLatin1Char(':'));
    *host = server.left(colon);
    return takePort(server.mid(colon + 1));
}
} // namespace

bool ServerSettings::serverValid() const
{
    QString h;
    int p;
    return splitServer(server, &h, &p) && (driver != Driver::Postgres || !h.isEmpty());
}

QString ServerSettings::host() const
{
    QString h;
    int p;
    splitServer(server, &h, &p);
    return h;
}

int ServerSettings::port() const
{
    QString h;
    int p;
    splitServer(server, &h, &p);
    return p;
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
    // The password is only scrambled: the file is its owner's from the first
    // byte on, never readable by others while it is being written (created
    // 0600, and the settings writer's temporary file under a 077 umask).
    if (!QFileInfo::exists(path)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    const mode_t oldMask = ::umask(077);
    struct RestoreMask
    {
        mode_t mask;
        ~RestoreMask() { ::umask(mask); }
    } restoreMask{oldMask};
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("System"));
    ini.setValue(QStringLiteral("Driver"), driverName(s.driver));
    ini.setValue(QStringLiteral("ServerName"), s.server);
    ini.setValue(QStringLiteral("LoginName"), s.login);
    ini.setValue(QStringLiteral("LoginPwd"), QString::fromLatin1(ScramblePassword(s.password.toUtf8())));
    ini.endGroup();
    ini.sync();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ini.status() == QSettings::NoError;
}

} // namespace zg::db
