#pragma once
// The account set a benchmark fills and measures: an empty account database
// made on SQLite (in a temporary folder) or on the PostgreSQL server named by
// ZG_TEST_PG, ZG_TEST_PG_USER and ZG_TEST_PG_PASSWORD, under a unique name,
// dropped again at the end.

#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/dialect.h"

#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <memory>

namespace zg::bench {

struct BenchEnv
{
    QTemporaryDir dir;
    db::ServerSettings settings;
    std::unique_ptr<db::Connection> server;
    std::unique_ptr<db::Connection> c;
    QString name;
    bool pg = false;
    double fillSeconds = 0;
};

inline bool havePg()
{
    return !qEnvironmentVariable("ZG_TEST_PG").isEmpty();
}

/// The PostgreSQL server of ZG_TEST_PG (login ZG_TEST_PG_USER, password
/// ZG_TEST_PG_PASSWORD), or the SQLite data folder `sqliteDir`.
inline db::ServerSettings benchServer(bool pg, const QString &sqliteDir)
{
    db::ServerSettings s;
    if (pg) {
        s.driver = db::Driver::Postgres;
        s.server = qEnvironmentVariable("ZG_TEST_PG");
        s.login = qEnvironmentVariable("ZG_TEST_PG_USER");
        s.password = qEnvironmentVariable("ZG_TEST_PG_PASSWORD");
    } else {
        s.driver = db::Driver::Sqlite;
        s.server = sqliteDir;
    }
    return s;
}

/// A new empty account set named `prefix` + a random tag; nothing (with the
/// reason on stderr) when the server or the database cannot be opened.
inline std::unique_ptr<BenchEnv> makeBenchAccountSet(bool pg, const char *prefix)
{
    auto e = std::make_unique<BenchEnv>();
    e->pg = pg;
    e->settings = benchServer(pg, e->dir.path());
    e->server = std::make_unique<db::Connection>();
    QString err;
    if (!e->server->open(e->settings, QStringLiteral("msdb"), &err)) {
        std::fprintf(stderr, "cannot open the server: %s\n", qPrintable(err));
        return nullptr;
    }
    e->name = QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(8);
    e->server->dialect().createDatabase(*e->server, e->name);
    e->c = std::make_unique<db::Connection>();
    if (!e->c->open(e->settings, e->name, &err)) {
        std::fprintf(stderr, "cannot open the account set: %s\n", qPrintable(err));
        return nullptr;
    }
    db::buildAccountDatabase(*e->c);
    return e;
}

/// Closes the account set and drops it from a PostgreSQL server (the SQLite
/// folder goes with the environment).
inline void dropBenchAccountSet(BenchEnv &e)
{
    e.c.reset();
    if (e.pg && e.server) {
        try {
            e.server->dialect().dropDatabase(*e.server, e.name);
        } catch (const db::DbError &err) {
            std::fprintf(stderr, "cannot drop %s: %s\n", qPrintable(e.name), qPrintable(err.text()));
        }
    }
    e.server.reset();
}

} // namespace zg::bench
