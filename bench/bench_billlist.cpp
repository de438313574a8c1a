// Opening the sales list "frmSale1BillList" with its default condition (the
// last 15 days) on an account set with 100,000 sales bills spread over 400
// days (about 3,750 bills in the window), on SQLite and (when ZG_TEST_PG is
// set) PostgreSQL, on the offscreen platform. Prints, as the median of
// several openings:
// - first screen: from creating the form to its first paint (the form's
//   show handler reads the view, the first rows and the columns);
// - all rows: until the rest of the window's rows are read, sorted and
//   summed for the footer, after that first paint;
// and the same for the business history (last 30 days, one kind filled).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_billlist [bills]
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_billlist
//
// The account set is filled once per backend by INSERT ... SELECT in one
// transaction; the figures never include the fill.
#include "bills/ui/register.h"
#include "bills/ui/tfrmbilllist.h"
#include "benchenv.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "framework/appcontext.h"
#include "framework/rowset.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/modules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace zg;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

constexpr int Days = 400;
const QDate LastDay(2024, 3, 31);

void fill(db::Connection &c, int bills)
{
    const QString counter = S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) ");
    db::Transaction tx(c);
    c.exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', :name)"), {{S("name"), S("总仓")}});
    c.exec(S("INSERT INTO B_Client (ClientId, Code, Name) ") + counter
               + S("SELECT 1000 + i, CAST(1000 + i AS VARCHAR(20)), CAST(:name AS VARCHAR(20)) || CAST(i AS VARCHAR(20)) FROM n"),
           {{S("count"), 1000}, {S("name"), S("客户")}});
    // Bill i is dated (i mod 400) days before the last day, numbered by day.
    c.exec(S("INSERT INTO O_Sale1 (BillNo, BillDate, ClientId, StoreId, Amount, Operator) ") + counter
               + S("SELECT CAST(:prefix AS VARCHAR(10)) || CAST(1000000 + i AS VARCHAR(20)), "
                   "AddDays(:last, -(i % :days)), 1001 + (i % 1000), 1, "
                   "CAST(i % 997 AS NUMERIC) + 0.5, CAST(:op AS VARCHAR(20)) FROM n"),
           {{S("count"), bills}, {S("prefix"), S("XS")}, {S("last"), LastDay.toString(Qt::ISODate)},
            {S("days"), Days}, {S("op"), S("系统管理员")}});
    tx.commit();
    c.execBatch(S("ANALYZE"));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Opens a module's list `runs` times; prints the median times.
void measure(const char *backend, const char *module, db::Connection &c, int runs)
{
    std::vector<double> first, all;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<framework::TfrmCommonBase> f(framework::Modules::create(S(module), &c, nullptr));
        auto *list = dynamic_cast<bills::TfrmBillList *>(f.get());
        f->show();
        // The first paint: the grid shows the rows read so far.
        list->grid()->viewport()->repaint();
        first.push_back(double(t.nsecsElapsed()) / 1e6);
        while (!list->rows().isComplete())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        all.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = list->rows().rowCount();
        f->close();
    }
    std::printf("%-10s %-18s %6d rows   first screen %8.1f ms   all rows %8.1f ms   (median of %d)\n", backend,
                module, rows, median(first), median(all), runs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int bills = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    bills::registerBillListForms();
    appContext().OperatorCode = S("01");
    appContext().OperatorName = S("系统管理员");
    appContext().WorkDate = LastDay;

    for (const bool pg : {false, true}) {
        if (pg && qEnvironmentVariableIsEmpty("ZG_TEST_PG"))
            continue;
        const char *backend = pg ? "PostgreSQL" : "SQLite";
        auto e = bench::makeBenchAccountSet(pg, "bblist_");
        if (!e)
            return 1;
        e->c->exec(S("DELETE FROM B_Operator"));
        e->c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (1, '01', :n, 1)"),
                   {{S("n"), S("系统管理员")}});
        QElapsedTimer t;
        t.start();
        fill(*e->c, bills);
        std::printf("%-10s %d sales bills filled in %.2f s\n", backend, bills, double(t.nsecsElapsed()) / 1e9);
        measure(backend, "frmSale1BillList", *e->c, 7);
        measure(backend, "frmHistoryBill", *e->c, 5);
        bench::dropBenchAccountSet(*e);
    }
    return 0;
}
