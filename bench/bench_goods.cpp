// The goods master with 100,000 goods: look-ups by code, bar code and find
// code as a bill line resolves what the operator typed (FindGoods), opening
// the goods list "frmGoods" into its row set (every row before anything
// shows, as it was; the first screen; the first screen and then the rest),
// and the grid entry's row write
// (rows per second), on SQLite and (when ZG_TEST_PG is set) PostgreSQL.
//
//   build/bench/bench_goods
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_goods
//
// Argument: the backend (0 SQLite, 1 PostgreSQL). Each backend gets one
// account set, filled once by a single INSERT ... SELECT in one
// transaction; the figures never include the fill. The grid-entry benchmark
// adds rows to the same account set after the others have run.
#include "benchenv.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "framework/lookup.h"
#include "framework/masterlist.h"
#include "framework/rowset.h"
#include "masterdata/goods.h"

#include <QCoreApplication>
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

// Codes, bar codes and find codes of goods number i (1-based), as the fill
// writes them.
QString codeOf(int i)
{
    return QString::number(1000000 + i);
}
QString barCodeOf(int i)
{
    return QString::number(6900000000000LL + i);
}
QString findCodeOf(int i)
{
    return S("HP%1").arg(i);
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
    // Every text is bound; the numbers become texts with CAST, which both
    // backends spell the same way.
    const QString counter = S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) ");
    db::Transaction tx(c);
    c.exec(S("INSERT INTO B_GoodsType (Code, Name) VALUES (:code, :name)"), {{S("code"), S("001")}, {S("name"), S("食品")}});
    c.exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, FindCode, Model, TypeCode, Unit1, CPrice, SPrice1, "
             "IsUsed, IsStock, IsCombine) ")
               + counter
               + S("SELECT i, CAST(1000000 + i AS VARCHAR(20)), CAST(:name AS VARCHAR(50)) || CAST(i AS VARCHAR(20)), "
                   "CAST(6900000000000 + i AS VARCHAR(30)), CAST(:find AS VARCHAR(10)) || CAST(i AS VARCHAR(20)), "
                   "CAST(:model AS VARCHAR(20)), CAST(:type AS VARCHAR(15)), CAST(:unit AS VARCHAR(20)), "
                   "CAST(:cprice AS DOUBLE PRECISION), CAST(:sprice AS DOUBLE PRECISION), 1, 1, 0 FROM n"),
           {{S("count"), GoodsCount},
            {S("name"), S("货品")},
            {S("find"), S("HP")},
            {S("model"), S("500g")},
            {S("type"), S("001")},
            {S("unit"), S("个")},
            {S("cprice"), 8.5},
            {S("sprice"), 12.0}});
    tx.commit();
    // A database of this size would have statistics; give the planner them.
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
    auto e = bench::makeBenchAccountSet(backend == 1, "bgoods_");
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

// Goods numbers spread over the whole range, the same sequence every run.
int goodsNumber(qint64 k)
{
    return 1 + int((k * 7919) % GoodsCount);
}

template <class Text>
void lookup(benchmark::State &state, Text text)
{
    const char *why = nullptr;
    db::Connection *c = accountSet(int(state.range(0)), &why);
    if (!c)
        return state.SkipWithError(why);
    framework::RowSet out;
    qint64 k = 0;
    for (auto _ : state) {
        const int i = goodsNumber(k++);
        if (!framework::FindGoods(*c, text(i), out))
            return state.SkipWithError("a goods was not found");
        if (out.value(0, S("GoodsId")).toInt() != i)
            return state.SkipWithError("the wrong goods was found");
    }
    state.counters["lookups/s"] = benchmark::Counter(double(k), benchmark::Counter::kIsRate);
}

void BM_FindGoodsByCode(benchmark::State &state)
{
    lookup(state, codeOf);
}
void BM_FindGoodsByBarCode(benchmark::State &state)
{
    lookup(state, barCodeOf);
}
void BM_FindGoodsByFindCode(benchmark::State &state)
{
    lookup(state, findCodeOf);
}

/// How the goods list is opened.
enum OpenMode
{
    /// Every row read before anything shows, then sorted by code: how the
    /// list opened before it read a first screen first (RowSet::load).
    OpenAllRows = 0,
    /// What the operator waits for now: the first screen's rows read
    /// (loadMasterList, RowSet::loadFirst) and sorted by code.
    OpenFirstScreen = 1,
    /// The first screen, then the rest as the grid reads it after its first
    /// paint: every row, sorted by code and summed (a footer).
    OpenFirstScreenThenRest = 2,
};

/// The goods list as the form opens it: the view from the dictionary, then
/// its rows into the row set, sorted by code (the list's sort mark).
/// Second argument: the OpenMode.
void BM_OpenGoodsList(benchmark::State &state)
{
    const char *why = nullptr;
    db::Connection *c = accountSet(int(state.range(0)), &why);
    if (!c)
        return state.SkipWithError(why);
    const auto mode = OpenMode(state.range(1));
    int rows = 0;
    for (auto _ : state) {
        QString message;
        const auto view = framework::loadMasterView(*c, S("frmGoods"), &message);
        if (!view)
            return state.SkipWithError("no view frmGoods");
        framework::RowSet rs;
        if (mode == OpenAllRows)
            rs.load(*c, framework::substituteCondition(view->sqlTemplate, S("1=1")));
        else
            framework::loadMasterList(*c, rs, view->sqlTemplate, S("1=1"));
        rs.setSort(S("Code ASC"));
        if (mode == OpenFirstScreenThenRest) {
            rs.fetchRest();
            benchmark::DoNotOptimize(rs.sum(S("SPrice1")));
        }
        rows = rs.rowCount();
    }
    if (rows < (mode == OpenFirstScreen ? framework::kListFirstRows : GoodsCount))
        return state.SkipWithError("the list lacks rows");
    state.counters["rows"] = rows;
}

/// The grid entry's row write on the opened list: a new row with the values
/// of the last one and the next code, a GoodsId of its own, the batch write
/// of the row set.
void BM_GridEntryPosting(benchmark::State &state)
{
    const char *why = nullptr;
    db::Connection *c = accountSet(int(state.range(0)), &why);
    if (!c)
        return state.SkipWithError(why);
    QString message;
    const auto view = framework::loadMasterView(*c, S("frmGoods"), &message);
    if (!view)
        return state.SkipWithError("no view frmGoods");
    framework::RowSet rs;
    framework::loadMasterList(*c, rs, view->sqlTemplate, S("1=1"));
    QString code = S("9000000");
    qint64 written = 0;
    for (auto _ : state) {
        const int row = rs.appendRow();
        code = masterdata::nextGridEntryCode(code);
        rs.setValue(row, S("Code"), code);
        rs.setValue(row, S("Name"), S("录入货品%1").arg(written));
        rs.setValue(row, S("Unit1"), S("个"));
        rs.setValue(row, S("TypeCode"), S("001"));
        rs.setValue(row, S("SPrice1"), 12.0);
        rs.setValue(row, S("IsStock"), 1);
        rs.setValue(row, S("IsUsed"), 1);
        rs.setValue(row, S("IsCombine"), 0);
        rs.setValue(row, S("GoodsId"), masterdata::nextGoodsId(*c));
        rs.applyBatch(*c, S("B_Goods"), {S("GoodsId")});
        ++written;
    }
    state.counters["rows/s"] = benchmark::Counter(double(written), benchmark::Counter::kIsRate);
}

void backends(benchmark::internal::Benchmark *b)
{
    b->ArgName("pg")->Arg(0)->Arg(1);
}

BENCHMARK(BM_FindGoodsByCode)->Apply(backends)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindGoodsByBarCode)->Apply(backends)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindGoodsByFindCode)->Apply(backends)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenGoodsList)
    ->ArgNames({"pg", "mode"})
    ->ArgsProduct({{0, 1}, {OpenAllRows, OpenFirstScreen, OpenFirstScreenThenRest}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_GridEntryPosting)->Apply(backends)->Unit(benchmark::kMillisecond)->Iterations(500);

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
