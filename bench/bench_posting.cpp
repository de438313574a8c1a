// Bills posted per second through the engine: purchases and sales of five
// lines each, on SQLite and (when ZG_TEST_PG is set) PostgreSQL.
//
//   build/bench/bench_posting
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_posting

#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "bills/bill.h"
#include "bills/billengine.h"
#include "bills/billkind.h"
#include "db/connection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

using namespace zg;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

bool havePg()
{
    return !qEnvironmentVariable("ZG_TEST_PG").isEmpty();
}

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

bills::Bill makeBill(const char *kind, int partnerId, int round)
{
    bills::Bill b(bills::billKind(QLatin1String(kind)));
    const bool buy = qstrcmp(kind, "Buy") == 0;
    b.head.setValue(S("BillDate"), S("2026-12-01"));
    b.head.setValue(buy ? S("SupplierId") : S("ClientId"), partnerId);
    b.head.setValue(S("StoreId"), 1);
    for (int i = 0; i < 5; ++i) {
        bills::BillRow &l = b.addLine();
        l.setValue(S("GoodsId"), 1 + (round + i) % 20);
        l.setValue(S("Quantity"), buy ? 10 : 1);
        l.setValue(S("Price"), buy ? 8.5 : 12);
        l.setValue(S("Amount"), buy ? 85 : 12);
    }
    return b;
}

void BM_PostBills(benchmark::State &state)
{
    if (state.range(0) == 1 && !havePg())
        return state.SkipWithError("no PostgreSQL (ZG_TEST_PG)");
    QTemporaryDir dir;
    const db::ServerSettings s = settingsFor(int(state.range(0)), dir.path());
    db::Connection registry;
    registry.open(s, QStringLiteral("msdb"));
    app::AccountRegistry reg(s);
    const QString name = QStringLiteral("b%1_post").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    if (!app::createAccountSet(registry, reg, name, name).ok)
        return state.SkipWithError("creation failed");
    {
        db::Connection c;
        c.open(s, name);
        c.execBatch(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, 'S1', '总仓');"
                      "INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, 'P1', '供应商');"
                      "INSERT INTO B_Client (ClientId, Code, Name) VALUES (2, 'C2', '客户');"));
        for (int g = 1; g <= 20; ++g)
            c.exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, CPrice, IsStock) VALUES (:id, :code, :name, 0, 1)"),
                   {{S("id"), g}, {S("code"), S("G%1").arg(g)}, {S("name"), S("货品%1").arg(g)}});
        bills::BillEngine e(c, S("测试"), true);
        e.setWriteLog(false);
        int round = 0;
        for (auto _ : state) {
            // One purchase and one sale per iteration.
            bills::Bill buy = makeBill("Buy", 1, round);
            bills::Bill sale = makeBill("Sale1", 2, round++);
            if (!e.SaveBill(buy).ok() || !e.SaveBill(sale).ok())
                return state.SkipWithError("save failed");
        }
        state.counters["bills/s"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    app::deleteAccountSet(registry, reg, name);
}
BENCHMARK(BM_PostBills)->Arg(0)->Arg(1)->ArgName("pg")->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
