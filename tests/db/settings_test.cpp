// Connection settings: the password scrambling, Connection.ini and the
// server name of PostgreSQL.
#include "db/serversettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace zg;
using db::Driver;
using db::ServerSettings;

namespace {

// All 256 byte values go through the scrambling once, so any byte it fails to restore shows up;
// scrambling the scrambled bytes must give the input back, so one function both scrambles and
// unscrambles.
TEST(ScramblePassword, IsItsOwnInverseForEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QByteArray scrambled = db::ScramblePassword(all);
    EXPECT_EQ(scrambled.size(), all.size());
    // This only needs at least one byte to differ, not every byte.
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(db::ScramblePassword(scrambled), all);
    EXPECT_EQ(db::ScramblePassword(QByteArray()), QByteArray());
}

TEST(ConnectionIni, PasswordsSurviveTheFile)
{
    QTemporaryDir dir;
    // The passwords hold what INI text treats specially: quotes, '=', ';', a leading '#', spaces
    // at the ends, backslashes, and the '@Variant(' prefix that QSettings reads as a stored value.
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
        // Each password gets its own file in "sub", a folder the test never creates, so the write
        // has to succeed when the parent folder is missing.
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

        // The plain-text check runs only when at least three characters remain after trimming. The
        // empty password is skipped because it is contained in any content, and a short password
        // could turn up in the file by chance.
        if (pwd.trimmed().size() >= 3) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray content = f.readAll();
            // The password's UTF-8 bytes are searched for in the raw file bytes, so a readable
            // copy anywhere in the file fails the test.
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
    // For SQLite the server is a folder path, here with a non-ASCII name, and it must come back
    // unchanged.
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
        // A null QByteArray means no file is written. "[System]\n" is not null, so that case
        // writes a file with an empty section.
        if (!k.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(k.content);
        }
        const ServerSettings r = db::readConnectionIni(path);
        // As the cases show, a ServerName without a Driver reads as Postgres. A file with neither,
        // or no file at all, reads as Sqlite.
        EXPECT_EQ(r.driver, k.driver);
        // An empty expected server means the reader has to fill in defaultDataFolder() instead of
        // leaving the server empty.
        if (k.server.isEmpty()) {
            EXPECT_FALSE(r.server.isEmpty());
            EXPECT_EQ(r.server, db::defaultDataFolder());
        } else {
            EXPECT_EQ(r.server, k.server);
        }
        // No case stores LoginPwd, so the password must stay empty.
        EXPECT_TRUE(r.password.isEmpty());
    }
}

TEST(ServerSettings, HostAndPort)
{
    // A port that is not a number from 1 to 65535 makes the setting
    // invalid instead of silently meaning 5432.
    const struct
    {
        QString server;
        QString host;
        // The expected port is 5432 whenever no valid number follows the host. ":5433" still
        // yields 5433 but is invalid, because its host is empty.
        int port;
        bool valid;
    } cases[] = {
        {QStringLiteral("db.shop.local"), QStringLiteral("db.shop.local"), 5432, true},
        {QStringLiteral("127.0.0.1:25432"), QStringLiteral("127.0.0.1"), 25432, true},
        {QStringLiteral("server:5433"), QStringLiteral("server"), 5433, true},
        {QStringLiteral("server:65535"), QStringLiteral("server"), 65535, true},
        {QStringLiteral("server:"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("server:abc"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("server:0"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("server:65536"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("server:-1"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("server:+5433"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("server: 5433"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("server:54x"), QStringLiteral("server"), 5432, false},
        {QStringLiteral("localhost"), QStringLiteral("localhost"), 5432, true},
        {QString(), QString(), 5432, false},
        {QStringLiteral(":5433"), QString(), 5433, false},
        {QStringLiteral("[::1]:5433"), QStringLiteral("::1"), 5433, true},
        {QStringLiteral("[::1]"), QStringLiteral("::1"), 5432, true},
        {QStringLiteral("[::1]:abc"), QStringLiteral("::1"), 5432, false},
        {QStringLiteral("[::1]x"), QStringLiteral("::1"), 5432, false},
        {QStringLiteral("fe80::1"), QStringLiteral("fe80::1"), 5432, true},
    };
    // A host in brackets splits at the bracket, so "[::1]:5433" gives host "::1" and port 5433.
    // The unbracketed "fe80::1" stays one host, and its colons are not read as a port.
    for (const auto &k : cases) {
        ServerSettings s;
        s.driver = Driver::Postgres;
        s.server = k.server;
        EXPECT_EQ(s.host(), k.host) << k.server.toStdString();
        EXPECT_EQ(s.port(), k.port) << k.server.toStdString();
        EXPECT_EQ(s.serverValid(), k.valid) << k.server.toStdString();
    }
}

// The file holds a password: nobody but its owner may read it, from the
// moment it exists, whatever the process's umask; the umask is left as it
// was.
TEST(ConnectionIni, OnlyItsOwnerCanReadItFromTheStart)
{
    QTemporaryDir dir;
    // umask() both sets and returns the mask, so reading it means setting 0 and putting the old
    // value back on the next line.
    const mode_t before = ::umask(0);
    ::umask(before);
    // The test runs with mask 0, which leaves every bit open, and with 022. A 0600 result can then
    // come only from the writer, never from the umask.
    for (const mode_t mask : {mode_t(0), mode_t(022)}) {
        ::umask(mask);
        // The mask is printed in decimal, so 022 gives the folder "m18". Each mask gets a new
        // folder, so the first write creates a new file.
        const QString path = dir.filePath(QStringLiteral("m%1/Connection.ini").arg(mask));
        ServerSettings s;
        s.driver = Driver::Postgres;
        s.server = QStringLiteral("db:5432");
        s.password = QStringLiteral("secret");
        ASSERT_TRUE(db::writeConnectionIni(path, s));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Only the permission bits are compared; the file-type bits of st_mode are masked off.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "umask " << mask;
        // umask() returns the previous mask, so getting `mask` back proves the writer restored
        // what it found.
        EXPECT_EQ(::umask(mask), mask) << "the umask was not restored";
        // Rewritten, it stays private too.
        ASSERT_TRUE(db::writeConnectionIni(path, s));
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    ::umask(before);
}

TEST(DriverName, ParsesWhatItWrites)
{
    for (Driver d : {Driver::Sqlite, Driver::Postgres}) {
        // `back` starts as the other driver. A parse that returned true without writing the result
        // would then fail the EXPECT_EQ below.
        Driver back = d == Driver::Sqlite ? Driver::Postgres : Driver::Sqlite;
        ASSERT_TRUE(db::parseDriverName(db::driverName(d), &back));
        EXPECT_EQ(back, d);
    }
    Driver d = Driver::Sqlite;
    // Unknown and empty names return false.
    EXPECT_FALSE(db::parseDriverName(QStringLiteral("mssql"), &d));
    EXPECT_FALSE(db::parseDriverName(QString(), &d));
}

} // namespace
