// Payments saved per second through the engine: each settles ten purchases
// of the same supplier (ten lines, settled amounts checked against the
// purchases' totals inside the save), on SQLite and (when ZG_TEST_PG is set)
// PostgreSQL. The reference in the same run is the ten-line purchase itself,
// saved by the same engine on the same account set.
//
//   build/bench/bench_settlement
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_settlement
//
// The purchases a payment settles are saved while the timer is paused.

#include "benchenv.h"
#include "bills/bill.h"
#include "bills/billengine.h"
#include "bills/billkind.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>

using namespace zg;

namespace {

constexpr int GoodsCount = 50;
constexpr int LinesPerPayment = 10;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// One account set per backend key (0 for SQLite, 1 for PostgreSQL), shared by both benchmarks and
// kept until main drops it after every run.
std::map<int, std::unique_ptr<bench::BenchEnv>> &envs()
{
    static std::map<int, std::unique_ptr<bench::BenchEnv>> e;
    return e;
}

// Makes the backend's account set on first use and seeds it in one transaction with store 1,
// supplier 1 and GoodsCount goods; later calls reuse it. On failure it returns nullptr with why
// set, and the map entry stays empty, so the next call tries again.
db::Connection *accountSet(int backend, const char **why)
{
    auto &e = envs()[backend];
    if (!e) {
        if (backend == 1 && !bench::havePg()) {
            *why = "no PostgreSQL server (ZG_TEST_PG)";
            return nullptr;
        }
        e = bench::makeBenchAccountSet(backend == 1, "zgbench_settle_");
        if (!e) {
            *why = "the account set could not be made";
            return nullptr;
        }
        db::Transaction tx(*e->c);
        e->c->execBatch(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, 'S1', '总仓');"
                          "INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, 'P1', '供应商');"));
        for (int g = 1; g <= GoodsCount; ++g)
            e->c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, CPrice, IsStock) VALUES (:id, :code, :name, 8.5, 1)"),
                       {{S("id"), g}, {S("code"), S("G%1").arg(g)}, {S("name"), S("货品%1").arg(g)}});
        tx.commit();
    }
    return e->c.get();
}

/// A ten-line purchase of 85.00 a line; its number.
QString purchase(bills::BillEngine &engine, int round)
{
    bills::Bill b(bills::billKind(S("Buy")));
    b.head.setValue(S("BillDate"), S("2026-12-01"));
    b.head.setValue(S("SupplierId"), 1);
    b.head.setValue(S("StoreId"), 1);
    for (int i = 0; i < 10; ++i) {
        bills::BillRow &l = b.addLine();
        l.setValue(S("GoodsId"), 1 + (round * 10 + i) % GoodsCount);
        l.setValue(S("Quantity"), 10);
        l.setValue(S("Price"), 8.5);
        // Amount matches quantity times price: 10 × 8.5 = 85, so a purchase totals 850.
        l.setValue(S("Amount"), 85);
    }
    const bills::BillResult r = engine.SaveBill(b);
    // An empty number tells callers the save failed.
    return r.ok() ? r.billNo : QString();
}

void BM_Purchase(benchmark::State &state)
{
    const char *why = nullptr;
    db::Connection *c = accountSet(int(state.range(0)), &why);
    if (!c)
        return state.SkipWithError(why);
    bills::BillEngine engine(*c, S("基准"), false);
    // Round advances each iteration so successive purchases rotate over the goods.
    int round = 0;
    for (auto _ : state)
        if (purchase(engine, round++).isEmpty())
            return state.SkipWithError("a purchase was not saved");
    // kIsRate divides the iteration count by the elapsed time, giving bills saved per second.
    state.counters["bills/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PaymentOfTenPurchases(benchmark::State &state)
{
    const char *why = nullptr;
    db::Connection *c = accountSet(int(state.range(0)), &why);
    if (!c)
        return state.SkipWithError(why);
    bills::BillEngine engine(*c, S("基准"), false);
    int round = 0;
    for (auto _ : state) {
        // Building the payment and saving the ten purchases it settles are kept out of the timing.
        state.PauseTiming();
        bills::Bill pay(bills::billKind(S("Pay")));
        pay.head.setValue(S("BillDate"), S("2026-12-02"));
        pay.head.setValue(S("SupplierId"), 1);
        pay.head.setValue(S("PayStyle"), S("应付款"));
        pay.head.setValue(S("BankId"), 1);
        // The head amount equals the sum of the ten lines, 850 × 10 = 8500.
        pay.head.setValue(S("Amount"), 850 * LinesPerPayment);
        for (int i = 0; i < LinesPerPayment; ++i) {
            const QString no = purchase(engine, round++);
            if (no.isEmpty())
                return state.SkipWithError("a purchase was not saved");
            bills::BillRow &l = pay.addLine();
            l.setValue(S("BillType"), 1);
            l.setValue(S("RBillNo"), no);
            // Each line settles the whole 850 of the purchase it names.
            l.setValue(S("Amount"), 850);
        }
        // Only the payment's save below is timed.
        state.ResumeTiming();
        const bills::BillResult r = engine.SaveBill(pay);
        if (!r.ok())
            return state.SkipWithError(qPrintable(r.message));
    }
    state.counters["bills/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Arg 0 and 1 run the benchmark on SQLite and PostgreSQL. Fixed iteration counts keep the rounds,
// and so the goods used, the same between runs. Wall-clock time is used because the work is
// database calls.
BENCHMARK(BM_Purchase)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_PaymentOfTenPurchases)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Drops the account sets after all benchmarks; entries whose creation failed are null and
    // skipped.
    for (auto &[backend, e] : envs())
        if (e)
            bench::dropBenchAccountSet(*e);
    envs().clear();
    return 0;
}
