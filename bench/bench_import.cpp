// Importing 5,000 goods from a sheet already read (the base-data import's
// checks and inserts, one transaction), against the same rows written by
// plain prepared INSERTs in one transaction as the reference in the same
// run; SQLite and (when ZG_TEST_PG is set) PostgreSQL. Prints the times.
//
//   build/bench/bench_import
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_import
#include "benchenv.h"
#include "maintenance/baseimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace zg;

namespace {

constexpr int Rows = 5000;

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

void run(bool pg)
{
    auto e = bench::makeBenchAccountSet(pg, "bimp");
    if (!e)
        return;
    maintenance::SourceTable sheet{S("货品"), {S("货品代码"), S("货品名称"), S("基本单位"), S("销售价1(零售价)")}, {}};
    for (int i = 0; i < Rows; ++i)
        sheet.rows << QVariantList{QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("导入货品%1").arg(i),
                                   S("个"), 1.5 + i % 100};
    const maintenance::ImportTarget &goods = *maintenance::importTargetByCaption(S("商品资料"));
    const maintenance::Mapping mapping =
        maintenance::autoMapping(sheet.columns, maintenance::targetFields(*e->c, goods));

    QElapsedTimer t;
    t.start();
    const maintenance::ImportResult r = maintenance::importBaseData(*e->c, goods, sheet, mapping);
    const double importMs = t.nsecsElapsed() / 1e6;

    // Reference: the same rows by plain prepared INSERTs, one transaction.
    t.restart();
    {
        db::Transaction tx(*e->c);
        QSqlQuery q = e->c->prepare(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, SPrice1) VALUES (:id, :code, :name, :unit, :price)"));
        for (int i = 0; i < Rows; ++i)
            e->c->run(q, {{S("id"), 100000 + i},
                          {S("code"), QStringLiteral("R%1").arg(i)},
                          {S("name"), QStringLiteral("参照货品%1").arg(i)},
                          {S("unit"), S("个")},
                          {S("price"), 1.5 + i % 100}});
        tx.commit();
    }
    const double plainMs = t.nsecsElapsed() / 1e6;
    std::printf("%-10s import of %d goods: %8.1f ms (%.3f ms/row, %d imported); plain INSERTs: %8.1f ms (%.3f ms/row); ratio %.1f\n",
                pg ? "PostgreSQL" : "SQLite", Rows, importMs, importMs / Rows, r.imported, plainMs, plainMs / Rows,
                importMs / plainMs);
    bench::dropBenchAccountSet(*e);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    run(false);
    if (bench::havePg())
        run(true);
    return 0;
}
