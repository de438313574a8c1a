// Bills posted per second through the engine: one purchase and one sale per
// iteration, each with 5 or 20 lines of distinct goods, on SQLite and (when
// ZG_TEST_PG is set) PostgreSQL, into an empty account set or one that
// already holds a large number of stored bill lines.
//
//   build/bench/bench_posting
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_posting
//
// Arguments: pg (0 SQLite, 1 PostgreSQL), lines per bill, stored bill lines
// filled in before timing starts. The fill goes straight into the tables with
// a few INSERT ... SELECT statements in one transaction (not through the
// engine); D_Stock is set to the sums of the stored lines so that posting
// starts from a consistent stock. Counters: bills/s, fill_s (seconds spent
// filling, not part of the timing) and stored (bill lines found after it).
//
// To see what a part of the schema costs the posting, ZG_BENCH_WITHOUT takes
// it away from the benchmark's account set before the timing (never from a
// real one): "line-foreign-keys" (the purchase and sales lines' references
// to their heads and goods; SQLite stops enforcing foreign keys on the
// connection) or "goods-indexes" (the two line tables' indexes by goods).

#include "benchenv.h"
#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "bills/bill.h"
#include "bills/billengine.h"
#include "bills/billkind.h"
#include "db/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace zg;

namespace {

// Goods in the account set; a bill takes consecutive ones, so the lines of a
// bill never repeat a goods as long as a bill has at most this many lines.
constexpr int GoodsCount = 200;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

bills::Bill makeBill(const char *kind, int partnerId, int round, int lineCount)
{
    bills::Bill b(bills::billKind(QLatin1String(kind)));
    const bool buy = qstrcmp(kind, "Buy") == 0;
    b.head.setValue(S("BillDate"), S("2026-12-01"));
    b.head.setValue(buy ? S("SupplierId") : S("ClientId"), partnerId);
    b.head.setValue(S("StoreId"), 1);
    for (int i = 0; i < lineCount; ++i) {
        bills::BillRow &l = b.addLine();
        l.setValue(S("GoodsId"), 1 + (round * lineCount + i) % GoodsCount);
        l.setValue(S("Quantity"), buy ? 10 : 1);
        l.setValue(S("Price"), buy ? 8.5 : 12);
        l.setValue(S("Amount"), buy ? 85 : 12);
    }
    return b;
}

void addMasterData(db::Connection &c)
{
    db::Transaction tx(c);
    c.execBatch(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, 'S1', '总仓');"
                  "INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, 'P1', '供应商');"
                  "INSERT INTO B_Client (ClientId, Code, Name) VALUES (2, 'C2', '客户');"));
    QSqlQuery goods =
        c.prepare(S("INSERT INTO B_Goods (GoodsId, Code, Name, CPrice, IsStock) VALUES (:id, :code, :name, :cprice, 1)"));
    for (int g = 1; g <= GoodsCount; ++g)
        c.run(goods, {{S("id"), g}, {S("code"), S("G%1").arg(g)}, {S("name"), S("货品%1").arg(g)}, {S("cprice"), 8.5}});
    tx.commit();
}

// Stores about `lines` bill lines, half in purchases and half in sales, each
// bill with 20 lines of distinct goods, and sets D_Stock to what they add up
// to. Numbers carry their own prefixes so that they never meet the numbers
// the engine draws.
void fillStoredLines(db::Connection &c, bool pg, qint64 lines)
{
    constexpr int PerBill = 20;
    const qint64 bills = std::max<qint64>(1, lines / PerBill / 2);
    // Untyped parameters in a select list: PostgreSQL needs their types, and
    // a date cast on SQLite would turn the text into a number.
    const QString dateCast = pg ? S("CAST(:date AS DATE)") : S("CAST(:date AS TEXT)");
    const QString counter = S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :bills) ");
    const QString items = S("WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < :perBill) ");
    // Goods of a line: its item number plus an offset that moves with the
    // bill (its number after the three-letter prefix, times the lines per
    // bill), so the lines spread over all goods.
    const QString goods = S("1 + (CAST(SUBSTR(h.BillNo, 4) AS INTEGER) * %1 + k.j - 1) % :goods").arg(PerBill);

    db::Transaction tx(c);
    c.exec(S("INSERT INTO I_Buy (BillNo, BillDate, SupplierId, StoreId, Amount, Operator) ") + counter
               + S("SELECT CAST(:prefix AS VARCHAR(10)) || CAST(i AS VARCHAR(12)), ") + dateCast
               + S(", CAST(:partner AS INTEGER), CAST(:store AS INTEGER), CAST(:amount AS DOUBLE PRECISION), "
                   "CAST(:op AS VARCHAR(50)) FROM n"),
           {{S("bills"), bills}, {S("prefix"), S("BKB")}, {S("date"), S("2026-01-01")}, {S("partner"), 1},
            {S("store"), 1}, {S("amount"), 85.0 * PerBill}, {S("op"), S("批量")}});
    c.exec(S("INSERT INTO O_Sale1 (BillNo, BillDate, ClientId, StoreId, Amount, Operator) ") + counter
               + S("SELECT CAST(:prefix AS VARCHAR(10)) || CAST(i AS VARCHAR(12)), ") + dateCast
               + S(", CAST(:partner AS INTEGER), CAST(:store AS INTEGER), CAST(:amount AS DOUBLE PRECISION), "
                   "CAST(:op AS VARCHAR(50)) FROM n"),
           {{S("bills"), bills}, {S("prefix"), S("BKS")}, {S("date"), S("2026-01-02")}, {S("partner"), 2},
            {S("store"), 1}, {S("amount"), 12.0 * PerBill}, {S("op"), S("批量")}});
    c.exec(S("INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity, Price, Amount) ") + items
               + S("SELECT h.BillNo, k.j, ") + goods
               + S(", CAST(:qty AS DOUBLE PRECISION), CAST(:price AS DOUBLE PRECISION), "
                   "CAST(:amount AS DOUBLE PRECISION) FROM I_Buy h CROSS JOIN k WHERE h.BillNo LIKE :pattern"),
           {{S("perBill"), PerBill}, {S("goods"), GoodsCount}, {S("qty"), 10.0}, {S("price"), 8.5},
            {S("amount"), 85.0}, {S("pattern"), S("BKB%")}});
    c.exec(S("INSERT INTO O_Sale1Detail (BillNo, ItemNo, GoodsId, Quantity, Price, Amount, CPrice) ") + items
               + S("SELECT h.BillNo, k.j, ") + goods
               + S(", CAST(:qty AS DOUBLE PRECISION), CAST(:price AS DOUBLE PRECISION), "
                   "CAST(:amount AS DOUBLE PRECISION), CAST(:cprice AS DOUBLE PRECISION) "
                   "FROM O_Sale1 h CROSS JOIN k WHERE h.BillNo LIKE :pattern"),
           {{S("perBill"), PerBill}, {S("goods"), GoodsCount}, {S("qty"), 1.0}, {S("price"), 12.0},
            {S("amount"), 12.0}, {S("cprice"), 8.5}, {S("pattern"), S("BKS%")}});
    c.exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) "
             "SELECT GoodsId, CAST(:store AS INTEGER), SUM(q) FROM ("
             "SELECT GoodsId, Quantity AS q FROM I_BuyDetail UNION ALL "
             "SELECT GoodsId, -Quantity AS q FROM O_Sale1Detail) x GROUP BY GoodsId"),
           {{S("store"), 1}});
    tx.commit();
    // A database of this size would have been vacuumed and have statistics;
    // without it the first postings pay for the fill's leftovers.
    c.execBatch(pg ? S("VACUUM ANALYZE") : S("ANALYZE"));
    // Nor would the fill still sit in SQLite's write-ahead log, where the
    // first checkpoint during the timing would copy it into the database.
    if (!pg)
        c.execBatch(S("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// What ZG_BENCH_WITHOUT names, dropped from the benchmark's account set.
void dropForExperiment(db::Connection &c, bool pg)
{
    const QString what = qEnvironmentVariable("ZG_BENCH_WITHOUT");
    const QStringList lineTables{S("i_buydetail"), S("o_sale1detail")};
    if (what == QLatin1String("line-foreign-keys")) {
        if (!pg) {
            c.execBatch(S("PRAGMA foreign_keys = OFF"));
            return;
        }
        for (const QString &t : lineTables)
            for (const QString &col : {S("billno"), S("goodsid")})
                c.execBatch(S("ALTER TABLE %1 DROP CONSTRAINT %1_%2_fkey").arg(t, col));
    } else if (what == QLatin1String("goods-indexes")) {
        for (const QString &t : lineTables)
            c.execBatch(S("DROP INDEX ix_%1_goodsid").arg(t));
    } else if (!what.isEmpty()) {
        throw std::runtime_error("ZG_BENCH_WITHOUT: line-foreign-keys or goods-indexes");
    }
}

void BM_PostBills(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
    const int lineCount = int(state.range(1));
    const qint64 stored = state.range(2);
    if (pg && !bench::havePg())
        return state.SkipWithError("no PostgreSQL (ZG_TEST_PG)");
    QTemporaryDir dir;
    const db::ServerSettings s = bench::benchServer(pg, dir.path());
    db::Connection registry;
    registry.open(s, QStringLiteral("msdb"));
    app::AccountRegistry reg(s);
    const QString name = QStringLiteral("b%1_post").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    if (!app::createAccountSet(registry, reg, name, name).ok)
        return state.SkipWithError("creation failed");
    {
        db::Connection c;
        c.open(s, name);
        addMasterData(c);
        double fillSeconds = 0;
        double storedLines = 0;
        if (stored > 0) {
            QElapsedTimer t;
            t.start();
            fillStoredLines(c, pg, stored);
            fillSeconds = double(t.elapsed()) / 1000.0;
            storedLines = c.scalar(S("SELECT (SELECT COUNT(*) FROM I_BuyDetail) + (SELECT COUNT(*) FROM O_Sale1Detail)"))
                              .toDouble();
        }
        dropForExperiment(c, pg);
        bills::BillEngine e(c, S("测试"), true);
        e.setWriteLog(false);
        int round = 0;
        for (auto _ : state) {
            // One purchase and one sale per iteration.
            bills::Bill buy = makeBill("Buy", 1, round, lineCount);
            bills::Bill sale = makeBill("Sale1", 2, round++, lineCount);
            if (!e.SaveBill(buy).ok() || !e.SaveBill(sale).ok())
                return state.SkipWithError("save failed");
        }
        state.counters["bills/s"] = benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["fill_s"] = fillSeconds;
        state.counters["stored"] = storedLines;
    }
    app::deleteAccountSet(registry, reg, name);
}
BENCHMARK(BM_PostBills)
    ->ArgNames({"pg", "lines", "stored"})
    ->Args({0, 5, 0})
    ->Args({1, 5, 0})
    ->Args({0, 20, 0})
    ->Args({1, 20, 0})
    ->Args({0, 20, 1000000})
    ->Args({1, 20, 1000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
