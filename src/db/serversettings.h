#pragma once

#include <QByteArray>
#include <QString>

namespace zg::db {

/// The two database backends.
enum class Driver { Sqlite, Postgres };

/// Where the account sets live: for SQLite a data folder, for PostgreSQL a
/// server with a login. One value of this type is what `Connection.ini` holds.
struct ServerSettings
{
    Driver driver = Driver::Sqlite;
    QString server;   ///< SQLite: data folder; PostgreSQL: host[:port]
    QString login;    ///< PostgreSQL login (ignored by SQLite)
    QString password; ///< in plain text in memory only
    /// SQLite only: open exactly this file instead of <server>/<database>.db
    /// (backup files live wherever the operator puts them).
    QString sqliteFile;

    QString host() const;   ///< PostgreSQL host part of `server`
    int port() const;       ///< PostgreSQL port part of `server`, 5432 when absent
    /// False when `server` names a port that is not a number from 1 to 65535
    /// ("host:abc"), or a PostgreSQL setting has no host.
    bool serverValid() const;
    /// SQLite only: open `sqliteFile` read-only and immutable (backups being
    /// read: not a byte of the file may change).
    bool readOnly = false;
};

QString driverName(Driver d);             ///< "SQLite" / "PostgreSQL"
bool parseDriverName(const QString &s, Driver *out);

/// XORs every byte with one fixed key byte. Applying it twice gives the input
/// back, so the same routine scrambles before writing and unscrambles after
/// reading. It hides a password from a casual look at the file; it is not
/// encryption.
QByteArray ScramblePassword(const QByteArray &bytes);

/// The folder of the embedded default: the user's data location.
QString defaultDataFolder();
/// Where `Connection.ini` is read and written by default: the user's
/// configuration folder ($XDG_CONFIG_HOME/Zhanggui/Connection.ini).
QString defaultIniPath();

/// Reads section `System` of the INI file. A missing file or key reads as
/// empty text; a missing file gives the embedded default (SQLite in the
/// default data folder). A missing `Driver` key with a server name means
/// PostgreSQL, without one SQLite.
ServerSettings readConnectionIni(const QString &path);
/// Writes `Driver`, `ServerName`, `LoginName` and the scrambled `LoginPwd`,
/// and makes the file readable by its owner only. Returns false when the
/// file cannot be written.
bool writeConnectionIni(const QString &path, const ServerSettings &s);

} // namespace zg::db
