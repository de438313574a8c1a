// Starting a stock check of a store holding 100,000 goods: the check's head
// stored and the store's stock copied into the snapshot (D_TmpStock) in one
// transaction (StartCheck), on SQLite and (when ZG_TEST_PG is set)
// PostgreSQL. The check is cancelled between the runs, untimed. Target:
// under 2 s.
//
//   build/bench/bench_stockcheck
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_stockcheck
#include "bills/billengine.h"
#include "bills/stockcheck.h"
#include "benchenv.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/dialect.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace zg;

namespace {

constexpr int GoodsCount = 100000;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// One account set per backend with the goods in it.
using Env = bench::BenchEnv;
using bench::havePg;

std::map<int, std::unique_ptr<Env>> &envs()
{
    static std::map<int, std::unique_ptr<Env>> m;
    return m;
}

void fill(db::Connection &c)
{
    // Goods and their stock in store 1, each by one INSERT ... SELECT.
    const QString counter = S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) ");
    db::Transaction tx(c);
    c.exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, :code, :name)"), {{S("code"), S("01")}, {S("name"), S("总仓")}});
    c.exec(S("INSERT INTO B_GoodsType (Code, Name) VALUES (:code, :name)"), {{S("code"), S("001")}, {S("name"), S("食品")}});
    c.exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, TypeCode, Unit1, CPrice, SPrice1, IsUsed, IsStock, IsCombine) ")
               + counter
               + S("SELECT i, CAST(1000000 + i AS VARCHAR(20)), CAST(:name AS VARCHAR(50)) || CAST(i AS VARCHAR(20)), "
                   "CAST(:type AS VARCHAR(15)), CAST(:unit AS VARCHAR(20)), CAST(:cprice AS DOUBLE PRECISION), "
                   "CAST(:sprice AS DOUBLE PRECISION), 1, 1, 0 FROM n"),
           {{S("count"), GoodsCount},
            {S("name"), S("货品")},
            {S("type"), S("001")},
            {S("unit"), S("个")},
            {S("cprice"), 8.5},
            {S("sprice"), 12.0}});
    c.exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) SELECT GoodsId, 1, 10 + GoodsId % 7 FROM B_Goods"));
    tx.commit();
    c.execBatch(S("ANALYZE"));
}

/// The account set of a backend, made and filled on first use; nothing
/// (with the reason in `why`) when it cannot be had.
db::Connection *accountSet(int backend, const char **why)
{
    auto &slot = envs()[backend];
    if (slot)
        return slot->c.get();
    if (backend == 1 && !havePg()) {
        *why = "no PostgreSQL (ZG_TEST_PG)";
        return nullptr;
    }
    auto e = bench::makeBenchAccountSet(backend == 1, "bcheck_");
    if (!e) {
        *why = "cannot open the account set";
        return nullptr;
    }
    QElapsedTimer t;
    t.start();
    fill(*e->c);
    e->fillSeconds = double(t.nsecsElapsed()) / 1e9;
    std::fprintf(stderr, "%s: %d goods filled in %.2f s\n", backend ? "PostgreSQL" : "SQLite", GoodsCount,
                 e->fillSeconds);
    slot = std::move(e);
    return slot->c.get();
}

void dropAccountSets()
{
    for (auto &[backend, e] : envs()) {
        if (!e)
            continue;
        bench::dropBenchAccountSet(*e);
    }
    envs().clear();
}

void BM_StartCheck(benchmark::State &state)
{
    const char *why = nullptr;
    db::Connection *c = accountSet(int(state.range(0)), &why);
    if (!c)
        return state.SkipWithError(why);
    bills::BillEngine engine(*c, S("基准"), false);
    engine.setWriteLog(false);
    for (auto _ : state) {
        const bills::BillResult r = bills::StartCheck(engine, 1, QString(), QDate(2026, 12, 1));
        state.PauseTiming();
        if (!r.ok())
            return state.SkipWithError("the check did not start");
        if (c->scalar(S("SELECT COUNT(*) FROM D_TmpStock")).toInt() != GoodsCount)
            return state.SkipWithError("the snapshot is incomplete");
        if (!bills::CancelCheck(engine, r.billNo).ok())
            return state.SkipWithError("the check was not cancelled");
        state.ResumeTiming();
    }
}

/// The copy alone, without the check's head, for comparison.
void BM_SnapshotOnly(benchmark::State &state)
{
    const char *why = nullptr;
    db::Connection *c = accountSet(int(state.range(0)), &why);
    if (!c)
        return state.SkipWithError(why);
    for (auto _ : state) {
        {
            db::Transaction tx(*c);
            bills::TakeSnapshot(*c, 1, QString());
            tx.commit();
        }
        state.PauseTiming();
        c->exec(S("DELETE FROM D_TmpStock"));
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SnapshotOnly)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartCheck)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dropAccountSets();
    return 0;
}
