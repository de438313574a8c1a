// Connection settings: the password scrambling, Connection.ini and the
// server name of PostgreSQL.
#include "db/serversettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zg;
using db::Driver;
using db::ServerSettings;

namespace {

TEST(ScramblePassword, IsItsOwnInverseForEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QByteArray scrambled = db::ScramblePassword(all);
    EXPECT_EQ(scrambled.size(), all.size());
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(db::ScramblePassword(scrambled), all);
    EXPECT_EQ(db::ScramblePassword(QByteArray()), QByteArray());
}

TEST(ConnectionIni, PasswordsSurviveTheFile)
{
    QTemporaryDir dir;
    const QString passwords[] = {
        QString(),
        QStringLiteral("secret"),
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("a=b=c"),
        QStringLiteral("semi;colon"),
        QStringLiteral("#hash at start"),
        QStringLiteral("  spaces around  "),
        QStringLiteral("掌柜密码"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("@Variant(x)"),
        // Characters whose scrambled bytes are a backslash, a line feed, a
        // carriage return and '@' in the file.
        QStringLiteral("w!&kk"),
        QStringLiteral("kstarts"),
        QStringLiteral("tab\tand,comma"),
    };
    int n = 0;
    for (const QString &pwd : passwords) {
        SCOPED_TRACE(pwd.toStdString());
        const QString path = dir.filePath(QStringLiteral("sub/Connection%1.ini").arg(++n));
        ServerSettings s;
        s.driver = Driver::Postgres;
        s.server = QStringLiteral("db.shop.local:5433");
        s.login = QStringLiteral("店长");
        s.password = pwd;
        ASSERT_TRUE(db::writeConnectionIni(path, s));

        const ServerSettings r = db::readConnectionIni(path);
        EXPECT_EQ(r.driver, Driver::Postgres);
        EXPECT_EQ(r.server, s.server);
        EXPECT_EQ(r.login, s.login);
        EXPECT_EQ(r.password, pwd);

        if (pwd.trimmed().size() >= 3) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray content = f.readAll();
            EXPECT_FALSE(content.contains(pwd.toUtf8())) << "password in plain text: " << content.toStdString();
            EXPECT_TRUE(content.contains("LoginPwd"));
        }
    }
}

TEST(ConnectionIni, SqliteSettingsRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Connection.ini"));
    ServerSettings s;
    s.driver = Driver::Sqlite;
    s.server = dir.filePath(QStringLiteral("数据"));
    ASSERT_TRUE(db::writeConnectionIni(path, s));
    const ServerSettings r = db::readConnectionIni(path);
    EXPECT_EQ(r.driver, Driver::Sqlite);
    EXPECT_EQ(r.server, s.server);
}

TEST(ConnectionIni, WhatAFileWithoutSomeKeysMeans)
{
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        QByteArray content; ///< nullptr: no file at all
        Driver driver;
        QString server; ///< empty: the default data folder
    } cases[] = {
        {"missing file", QByteArray(), Driver::Sqlite, QString()},
        {"server without driver", "[System]\nServerName=192.168.1.5\nLoginName=sa\n", Driver::Postgres,
         QStringLiteral("192.168.1.5")},
        {"neither driver nor server", "[System]\nLoginName=sa\n", Driver::Sqlite, QString()},
        {"empty section", "[System]\n", Driver::Sqlite, QString()},
        {"SQLite without folder", "[System]\nDriver=SQLite\n", Driver::Sqlite, QString()},
        {"SQLite with folder", "[System]\nDriver=SQLite\nServerName=/srv/zg\n", Driver::Sqlite,
         QStringLiteral("/srv/zg")},
        {"PostgreSQL by name", "[System]\nDriver=PostgreSQL\nServerName=pg\n", Driver::Postgres,
         QStringLiteral("pg")},
    };
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString path = dir.filePath(QStringLiteral("c%1.ini").arg(++n));
        if (!k.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(k.content);
        }
        const ServerSettings r = db::readConnectionIni(path);
        EXPECT_EQ(r.driver, k.driver);
        if (k.server.isEmpty()) {
            EXPECT_FALSE(r.server.isEmpty());
            EXPECT_EQ(r.server, db::defaultDataFolder());
        } else {
            EXPECT_EQ(r.server, k.server);
        }
        EXPECT_TRUE(r.password.isEmpty());
    }
}

TEST(ServerSettings, HostAndPort)
{
    const struct
    {
        QString server;
        QString host;
        int port;
    } cases[] = {
        {QStringLiteral("db.shop.local"), QStringLiteral("db.shop.local"), 5432},
        {QStringLiteral("127.0.0.1:25432"), QStringLiteral("127.0.0.1"), 25432},
        {QStringLiteral("server:5433"), QStringLiteral("server"), 5433},
        {QStringLiteral("server:"), QStringLiteral("server"), 5432},
        {QStringLiteral("server:abc"), QStringLiteral("server"), 5432},
        {QStringLiteral("localhost"), QStringLiteral("localhost"), 5432},
        {QString(), QString(), 5432},
        {QStringLiteral("[::1]:5433"), QStringLiteral("::1"), 5433},
        {QStringLiteral("[::1]"), QStringLiteral("::1"), 5432},
    };
    for (const auto &k : cases) {
        ServerSettings s;
        s.driver = Driver::Postgres;
        s.server = k.server;
        EXPECT_EQ(s.host(), k.host) << k.server.toStdString();
        EXPECT_EQ(s.port(), k.port) << k.server.toStdString();
    }
}

TEST(DriverName, ParsesWhatItWrites)
{
    for (Driver d : {Driver::Sqlite, Driver::Postgres}) {
        Driver back = d == Driver::Sqlite ? Driver::Postgres : Driver::Sqlite;
        ASSERT_TRUE(db::parseDriverName(db::driverName(d), &back));
        EXPECT_EQ(back, d);
    }
    Driver d = Driver::Sqlite;
    EXPECT_FALSE(db::parseDriverName(QStringLiteral("mssql"), &d));
    EXPECT_FALSE(db::parseDriverName(QString(), &d));
}

} // namespace
