// The purchase window on an account set with 100,000 goods, on SQLite and
// (when ZG_TEST_PG is set) PostgreSQL, on the offscreen platform:
// - opening a stored 200-line purchase in its window: from creating the
//   form to its first paint with the bill shown (median of several);
// - the look-up from a code typed into a line to the filled line: goods
//   found by code, its columns, the suggested price and the line arithmetic
//   (mean over 500 look-ups of random codes, each on a new line).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_billform [goods]
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_billform
//
// The account set is filled once per backend by INSERT ... SELECT; the
// figures never include the fill.
#include "bills/ui/billforms.h"
#include "benchenv.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "framework/appcontext.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/modules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zg;

namespace {

// Fills an account set with generated goods and one stored 200-line purchase, then times opening
// that purchase in the "frmBuy" form and filling new lines from typed codes, on SQLite and, when
// ZG_TEST_PG is set, PostgreSQL. main chooses the offscreen platform, registers the bill forms and
// sets the operator in appContext; then, for each backend, it makes a bench account set, replaces
// B_Operator with one operator, and calls fill and measure before dropping the set. fill writes
// everything in one transaction and then runs ANALYZE. measure opens forms through openForm, which
// builds them by module name and hands over ownership as TfrmBill. S turns UTF-8 literals into
// QString.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// fill stores the purchase under this number and measure opens it by the same number.
const QString BillNo = S("JH_BENCH_200");

void fill(db::Connection &c, int goods)
{
    // The recursive CTE yields i = 1 … :count as the row source, used for the goods and again for
    // the 200 lines.
    const QString counter = S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) ");
    db::Transaction tx(c);
    c.exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', :name)"), {{S("name"), S("总仓")}});
    c.exec(S("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, '001', :name)"), {{S("name"), S("供应商")}});
    // Goods i gets code 100000 + i and bar code 6900000000000 + i; e.g. i = 98 gives code "100098"
    // and cost 98 % 97 + 1.25 = 2.25.
    c.exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, Unit1, Unit2, UnitRate, CPrice, SPrice1, IsStock, IsUsed) ")
               + counter
               + S("SELECT i, CAST(100000 + i AS VARCHAR(20)), CAST(:name AS VARCHAR(20)) || CAST(i AS VARCHAR(20)), "
                   "CAST(6900000000000 + i AS VARCHAR(20)), CAST(:unit AS VARCHAR(4)), CAST(:pack AS VARCHAR(4)), 12, "
                   "CAST(i % 97 AS NUMERIC) + 1.25, CAST(i % 97 AS NUMERIC) + 2.5, 1, 1 FROM n"),
           {{S("count"), goods}, {S("name"), S("货品")}, {S("unit"), S("个")}, {S("pack"), S("箱")}});
    c.exec(S("INSERT INTO I_Buy (BillNo, BillDate, SupplierId, StoreId, Amount, Operator) "
             "VALUES (:no, :date, 1, 1, 20000, :op)"),
           {{S("no"), BillNo}, {S("date"), QDate::currentDate().toString(Qt::ISODate)}, {S("op"), S("系统管理员")}});
    c.exec(S("INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity, Price, TPrice, Amount, PackQty, OddmentQty, PPrice) ")
               + counter + S("SELECT :no, i, i * 37 % :goods + 1, 10, 10, 10, 100, 0, 10, 120 FROM n"),
           {{S("count"), 200}, {S("no"), BillNo}, {S("goods"), goods}});
    tx.commit();
    // ANALYZE runs after the commit so the look-ups are planned with statistics for the filled
    // tables.
    c.execBatch(S("ANALYZE"));
}

// The copy is sorted, leaving the caller's vector alone; for 9 samples it returns index 4, the
// middle one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::unique_ptr<bills::TfrmBill> openForm(db::Connection &c, const QString &billNo)
{
    // The released pointer is owned by the returned unique_ptr.
    std::unique_ptr<framework::TfrmCommonBase> f(framework::Modules::create(S("frmBuy"), &c, nullptr));
    auto *bill = dynamic_cast<bills::TfrmBill *>(f.release());
    bill->setKeyValue(billNo);
    bill->show();
    return std::unique_ptr<bills::TfrmBill>(bill);
}

void measure(const char *backend, db::Connection &c, int goods)
{
    std::vector<double> opens;
    int lines = 0;
    // Nine openings; the median is the fifth-fastest.
    for (int r = 0; r < 9; ++r) {
        QElapsedTimer t;
        t.start();
        auto f = openForm(c, BillNo);
        // repaint paints synchronously, so the timing ends after the first paint with the bill
        // shown.
        f->grid()->viewport()->repaint();
        opens.push_back(double(t.nsecsElapsed()) / 1e6);
        // Reset each opening; the printed count is from the last one and skips rows without a
        // GoodsId.
        lines = 0;
        for (int i = 0; i < f->lines().rowCount(); ++i)
            lines += f->lines().value(i, S("GoodsId")).isNull() ? 0 : 1;
        f->close();
    }
    std::printf("%-10s open a stored bill of %d lines: %7.1f ms (median of %zu)\n", backend, lines, median(opens),
                opens.size());

    // An empty key, then newBill, gives a blank bill for the look-ups.
    auto f = openForm(c, QString());
    f->newBill();
    const int lookups = 500;
    QRandomGenerator rnd(42);
    double total = 0;
    int filled = 0;
    for (int i = 0; i < lookups; ++i) {
        // Existing rows are used first; after that, insertLine(-1) adds a row, so each look-up
        // gets its own line.
        const int row = i < f->lines().rowCount() ? i : f->grid()->insertLine(-1);
        // Codes run from 100001 to 100000 + goods, the range fill wrote; seed 42 repeats the same
        // codes every run.
        const QString code = QString::number(100000 + 1 + int(rnd.bounded(goods)));
        QElapsedTimer t;
        t.start();
        // Only runLookup is timed, not the line insertion or the drawing of the code.
        filled += f->grid()->runLookup(row, S("Code"), code) ? 1 : 0;
        total += double(t.nsecsElapsed()) / 1e6;
    }
    std::printf("%-10s code typed to filled line: %7.3f ms per look-up (mean of %d, %d filled, %d goods)\n", backend,
                total / lookups, lookups, filled, goods);
    // cancelEdit drops the unsaved looked-up lines before the form closes.
    f->cancelEdit();
    f->close();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A count under 1000, or text atoi reads as 0, becomes 1000.
    const int goods = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    bills::registerBillForms();
    appContext().OperatorCode = S("01");
    appContext().OperatorName = S("系统管理员");
    appContext().WorkDate = QDate::currentDate();

    for (const bool pg : {false, true}) {
        if (pg && qEnvironmentVariableIsEmpty("ZG_TEST_PG"))
            continue;
        const char *backend = pg ? "PostgreSQL" : "SQLite";
        auto e = bench::makeBenchAccountSet(pg, "bbform_");
        if (!e)
            return 1;
        // The one operator's code "01" matches the OperatorCode set in appContext.
        e->c->exec(S("DELETE FROM B_Operator"));
        e->c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (1, '01', :n, 1)"),
                   {{S("n"), S("系统管理员")}});
        QElapsedTimer t;
        t.start();
        fill(*e->c, goods);
        std::printf("%-10s %d goods and a 200-line purchase filled in %.2f s\n", backend, goods,
                    double(t.nsecsElapsed()) / 1e9);
        measure(backend, *e->c, goods);
        // Each backend gets its own account set, dropped after its figures are printed.
        bench::dropBenchAccountSet(*e);
    }
    return 0;
}
