// Account-set creation, the demo account set, opening a connection and
// switching databases, on SQLite and (when ZG_TEST_PG is set) PostgreSQL.
//
//   build/bench/bench_accountsets
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_accountsets

#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "db/connection.h"
#include "db/dialect.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace zg;

namespace {

// Times four account-set operations with Google Benchmark, each registered with argument 0 for
// SQLite and 1 for PostgreSQL; the PostgreSQL runs end with a skip error unless ZG_TEST_PG is set.
// settingsFor turns that argument into server settings, and most benchmarks then open a connection
// on "msdb" and build an AccountRegistry from the same settings before creating, switching to or
// deleting account sets. Names from uniqueDb carry a random part, so sets left behind by an
// earlier run do not collide.
bool havePg()
{
    return !qEnvironmentVariable("ZG_TEST_PG").isEmpty();
}

// Backend 0 makes the folder the SQLite server; any other value selects PostgreSQL, with server
// and credentials read from the environment, left empty when unset.
db::ServerSettings settingsFor(int backend, const QString &folder)
{
    db::ServerSettings s;
    if (backend == 0) {
        s.driver = db::Driver::Sqlite;
        s.server = folder;
    } else {
        s.driver = db::Driver::Postgres;
        s.server = qEnvironmentVariable("ZG_TEST_PG");
        s.login = qEnvironmentVariable("ZG_TEST_PG_USER");
        s.password = qEnvironmentVariable("ZG_TEST_PG_PASSWORD");
    }
    return s;
}

QString uniqueDb(const char *stem)
{
    // The name is "b", the first 8 hex digits of a new UUID, "_" and the stem, e.g.
    // "b1a2b3c4d_acct", so it starts with a letter.
    return QStringLiteral("b%1_%2").arg(QUuid::createUuid().toString(QUuid::Id128).left(8), QLatin1String(stem));
}

void BM_CreateAccountSet(benchmark::State &state)
{
    if (state.range(0) == 1 && !havePg())
        return state.SkipWithError("no PostgreSQL (ZG_TEST_PG)");
    QTemporaryDir dir;
    const db::ServerSettings s = settingsFor(int(state.range(0)), dir.path());
    db::Connection c;
    c.open(s, QStringLiteral("msdb"));
    app::AccountRegistry reg(s);
    for (auto _ : state) {
        // A fresh name per iteration keeps creation independent of whether the previous set's
        // deletion went through.
        const QString name = uniqueDb("acct");
        const auto r = app::createAccountSet(c, reg, name, name);
        if (!r.ok)
            return state.SkipWithError("creation failed");
        // Only createAccountSet is timed; the untimed deletion keeps the server from filling up
        // with sets.
        state.PauseTiming();
        app::deleteAccountSet(c, reg, name);
        state.ResumeTiming();
    }
}
// The count is fixed at 10 because each creation takes milliseconds.
BENCHMARK(BM_CreateAccountSet)->Arg(0)->Arg(1)->ArgName("pg")->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CreateDemoAccountSet(benchmark::State &state)
{
    if (state.range(0) == 1 && !havePg())
        return state.SkipWithError("no PostgreSQL (ZG_TEST_PG)");
    for (auto _ : state) {
        // All setup, including a new temporary folder and so an empty SQLite server each time,
        // stays outside the timing.
        state.PauseTiming();
        QTemporaryDir dir;
        db::ServerSettings s = settingsFor(int(state.range(0)), dir.path());
        db::Connection c;
        c.open(s, QStringLiteral("msdb"));
        app::AccountRegistry reg(s);
        if (s.driver == db::Driver::Postgres) {
            // The demo goes on a fixed database name: clear it first.
            reg.remove(app::kDemoDbName);
            reg.connection().exec(QStringLiteral("DELETE FROM AccountSet WHERE Status = 3"));
            try {
                // FORCE ends other sessions on that database; any DbError is ignored so the
                // iteration still goes on.
                c.exec(QStringLiteral("DROP DATABASE IF EXISTS \"VSample03\" WITH (FORCE)"));
            } catch (const db::DbError &) {
            }
        }
        state.ResumeTiming();
        if (!app::EnsureDemoAccountSet(c, reg))
            return state.SkipWithError("demo not created");
    }
}
BENCHMARK(BM_CreateDemoAccountSet)->Arg(0)->Arg(1)->ArgName("pg")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenConnection(benchmark::State &state)
{
    if (state.range(0) == 1 && !havePg())
        return state.SkipWithError("no PostgreSQL (ZG_TEST_PG)");
    QTemporaryDir dir;
    const db::ServerSettings s = settingsFor(int(state.range(0)), dir.path());
    for (auto _ : state) {
        // Each iteration builds and discards its own connection, so the figure includes closing
        // it.
        db::Connection c;
        if (!c.open(s, QStringLiteral("msdb")))
            return state.SkipWithError("open failed");
    }
}
BENCHMARK(BM_OpenConnection)->Arg(0)->Arg(1)->ArgName("pg")->Unit(benchmark::kMillisecond);

void BM_UseDatabase(benchmark::State &state)
{
    if (state.range(0) == 1 && !havePg())
        return state.SkipWithError("no PostgreSQL (ZG_TEST_PG)");
    QTemporaryDir dir;
    const db::ServerSettings s = settingsFor(int(state.range(0)), dir.path());
    db::Connection c;
    c.open(s, QStringLiteral("msdb"));
    app::AccountRegistry reg(s);
    // Both sets are created before the loop, so their creation is not timed.
    const QString a = uniqueDb("usea"), b = uniqueDb("useb");
    app::createAccountSet(c, reg, a, a);
    app::createAccountSet(c, reg, b, b);
    bool flip = false;
    for (auto _ : state) {
        // flip alternates a, b, a, b…, so every call is a real switch of database.
        if (!c.use((flip = !flip) ? a : b))
            return state.SkipWithError("use failed");
    }
    // c is moved back to msdb so it no longer sits on either set when they are deleted.
    c.use(QStringLiteral("msdb"));
    app::deleteAccountSet(c, reg, a);
    app::deleteAccountSet(c, reg, b);
}
BENCHMARK(BM_UseDatabase)->Arg(0)->Arg(1)->ArgName("pg")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
