// Opening reports on a large account set: 10,000 goods, 1,000 clients and
// 100,000 sales bills on account of 10 lines each (1,000,000 sales lines)
// over 365 days, on SQLite and (when ZG_TEST_PG is set) PostgreSQL, on the
// offscreen platform. For the sales detail (商品销售明细表, default: the
// last 10 days, about 27,000 lines) and the sales summary by goods
// (商品销售汇总表, default: the last 30 days) it prints, as the median of
// several openings:
// - first screen: from creating the form to its first paint (view, first
//   rows, columns);
// - all rows: until every row of the condition is read and the footer
//   totals over the whole condition are shown;
// with the default condition and with the whole year. The reference line
// reads the same 10 days of lines straight from the tables in the same run.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_reports [bills]
//   QT_QPA_PLATFORM=offscreen build/bench/bench_reports all [bills]
//
// "all": every report of the catalogue (or those ZG_BENCH_REPORTS names,
// separated by commas), time to the first screen (creating
// the form to its first paint) with its default condition and with the
// whole year (reports without a date range: all rows either way), then the
// slowest ten; references: the 10 days' lines and the year's lines summed
// per goods, read straight from the tables in the same run.
//   ZG_TEST_PG=127.0.0.1:PORT ZG_TEST_PG_USER=zg ZG_TEST_PG_PASSWORD=... build/bench/bench_reports
//
// ZG_BENCH_SHOW_SQL=1 prints each report's statement with its bound values.
// ZG_BENCH_ACCOUNT=NAME times every report on an existing account set (one
// made by `zhanggui-admin generate`; see main()).
//
// The account set is filled once per backend by INSERT ... SELECT in one
// transaction; the figures never include the fill.
#include "benchenv.h"
#include "framework/appcontext.h"
#include "framework/rowset.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/modules.h"
#include "reports/reportcatalog.h"
#include "reports/reportquery.h"
#include "reports/ui/register.h"
#include "reports/ui/tfrmreportbase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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

constexpr int Days = 365;
constexpr int LinesPerBill = 10;
// The last day of the year the reports are timed over (the working date).
QDate LastDay(2024, 3, 31);

void fill(db::Connection &c, int bills)
{
    const QString counter = S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :count) ");
    db::Transaction tx(c);
    c.exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', :name)"), {{S("name"), S("总仓")}});
    c.exec(S("INSERT INTO B_Client (ClientId, Code, Name) ") + counter
               + S("SELECT 1000 + i, CAST(1000 + i AS VARCHAR(20)), CAST(:name AS VARCHAR(20)) || CAST(i AS VARCHAR(20)) FROM n"),
           {{S("count"), 1000}, {S("name"), S("客户")}});
    c.exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice) ") + counter
               + S("SELECT i, 'G' || CAST(100000 + i AS VARCHAR(20)), CAST(:name AS VARCHAR(20)) || CAST(i AS VARCHAR(20)), "
                   "CAST(:unit AS VARCHAR(4)), 3 FROM n"),
           {{S("count"), 10000}, {S("name"), S("货品")}, {S("unit"), S("件")}});
    // Bill i is dated (i mod 365) days before the last day.
    c.exec(S("INSERT INTO O_Sale1 (BillNo, BillDate, ClientId, StoreId, Amount, Operator) ") + counter
               + S("SELECT 'XS' || CAST(1000000 + i AS VARCHAR(20)), AddDays(:last, -(i % :days)), 1001 + (i % 1000), 1, "
                   "50, CAST(:op AS VARCHAR(20)) FROM n"),
           {{S("count"), bills}, {S("last"), LastDay.toString(Qt::ISODate)}, {S("days"), Days}, {S("op"), S("系统管理员")}});
    c.exec(S("INSERT INTO O_Sale1Detail (BillNo, ItemNo, GoodsId, Quantity, Price, TaxRate, CPrice, Amount) ")
               + S("WITH RECURSIVE k(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM k WHERE j < :lines) ")
               + S("SELECT h.BillNo, k.j, 1 + ((CAST(SUBSTR(h.BillNo, 3) AS INTEGER) * 7 + k.j * 131) % 10000), 1, 5, 0, 3, 5 "
                   "FROM O_Sale1 h CROSS JOIN k"),
           {{S("lines"), LinesPerBill}});
    // Stock of every goods in the one store, for the stock reports.
    c.exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) SELECT GoodsId, 1, 100 FROM B_Goods"));
    tx.commit();
    c.execBatch(S("ANALYZE"));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Opens a report `runs` times with its default condition or the whole
/// year; prints the median times.
void measure(const char *backend, const char *module, bool wholeYear, db::Connection &c, int runs)
{
    std::vector<double> first, all;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<framework::TfrmCommonBase> f(framework::Modules::create(S(module), &c, nullptr));
        auto *report = qobject_cast<reports::TfrmReportBase *>(f.get());
        if (wholeYear) {
            const reports::ReportDef *d = reports::reportDef(S(module));
            report->setReportCondition(reports::reportConditionFromRows(
                *d, {reports::dateRangeRow(d->dateColumn, LastDay.addDays(-(Days - 1)), LastDay)}).condition);
        }
        f->show();
        report->grid()->viewport()->repaint();
        first.push_back(double(t.nsecsElapsed()) / 1e6);
        while (!report->rows().isComplete() || report->totalsPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        all.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = report->rows().rowCount();
        f->close();
    }
    std::printf("%-10s %-18s %-9s %7d rows   first screen %8.1f ms   all rows %8.1f ms   (median of %d)\n", backend,
                module, wholeYear ? "year" : "default", rows, median(first), median(all), runs);
    std::fflush(stdout);
}

/// The reference: the same 10 days of lines read straight from the tables.
void reference(const char *backend, db::Connection &c, int runs)
{
    std::vector<double> times;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        framework::RowSet set;
        set.load(c, S("SELECT d.BillNo, d.ItemNo, d.GoodsId, d.Quantity, d.Amount, h.BillDate FROM O_Sale1Detail d "
                      "JOIN O_Sale1 h ON h.BillNo = d.BillNo WHERE h.BillDate >= :f AND h.BillDate < :t"),
                 {{S("f"), LastDay.addDays(-10).toString(Qt::ISODate)}, {S("t"), LastDay.addDays(1).toString(Qt::ISODate)}});
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = set.rowCount();
    }
    std::printf("%-10s %-28s %7d rows   plain read   %8.1f ms   (median of %d)\n", backend, "reference: lines, 10 days",
                rows, median(times), runs);
}

/// The time to a report's first screen, once (the median of `runs`):
/// creating the form until its first paint, the footer totals not waited for.
double firstScreen(const reports::ReportDef &d, bool wholeYear, db::Connection &c, int runs, int *rows)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        std::unique_ptr<framework::TfrmCommonBase> f(framework::Modules::create(d.moduleCode, &c, nullptr));
        auto *report = qobject_cast<reports::TfrmReportBase *>(f.get());
        if (!report)
            return -1;
        if (wholeYear)
            report->setReportCondition(reports::reportConditionFromRows(
                d, {reports::dateRangeRow(d.dateColumn, LastDay.addDays(-(Days - 1)), LastDay)}).condition);
        f->show();
        report->grid()->viewport()->repaint();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        *rows = report->rows().rowCount();
        // ZG_BENCH_SHOW_SQL=1: the statement as the form runs it, with its
        // bound values (for ZG_BENCH_SQL or EXPLAIN by hand).
        if (r == 0 && qEnvironmentVariableIntValue("ZG_BENCH_SHOW_SQL") == 1) {
            const reports::ReportCondition &cond = report->reportCondition();
            std::printf("---- %s%s\n%s\n", qPrintable(d.moduleCode), wholeYear ? " (year)" : "",
                        qPrintable(reports::reportSql(report->SqlTemplate(), cond, c.driver())));
            for (auto it = cond.params.cbegin(); it != cond.params.cend(); ++it)
                std::printf("  :%s = %s\n", qPrintable(it.key()), qPrintable(it.value().toString()));
        }
        f->close();
    }
    return median(times);
}

struct Timing
{
    QString module;
    double def = 0, year = -1;
    int defRows = 0, yearRows = 0;
};

/// Every report of the catalogue, default and whole year; the slowest ten.
void measureAll(const char *backend, db::Connection &c)
{
    // References: what reading the lines costs without any report around it.
    {
        QElapsedTimer t;
        t.start();
        framework::RowSet set;
        set.load(c, S("SELECT d.GoodsId, sum(d.Quantity) AS Quantity, sum(d.Amount) AS Amount FROM O_Sale1Detail d "
                      "JOIN O_Sale1 h ON h.BillNo = d.BillNo WHERE h.BillDate >= :f AND h.BillDate < :t GROUP BY d.GoodsId"),
                 {{S("f"), LastDay.addDays(-(Days - 1)).toString(Qt::ISODate)}, {S("t"), LastDay.addDays(1).toString(Qt::ISODate)}});
        std::printf("%-10s %-40s %7d rows %9.1f ms\n", backend, "reference: year's lines summed per goods",
                    set.rowCount(), double(t.nsecsElapsed()) / 1e6);
    }
    reference(backend, c, 3);
    QList<Timing> all;
    // ZG_BENCH_REPORTS=code,code...: those reports alone.
    const QStringList only = qEnvironmentVariable("ZG_BENCH_REPORTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const reports::ReportDef &d : reports::reportDefs()) {
        if (!only.isEmpty() && !only.contains(d.moduleCode))
            continue;
        Timing tm;
        tm.module = d.moduleCode;
        tm.def = firstScreen(d, false, c, 2, &tm.defRows);
        if (d.rangeDays != -1)
            tm.year = firstScreen(d, true, c, 1, &tm.yearRows);
        std::printf("%-10s %-22s default %8.1f ms %7d rows   year %8.1f ms %7d rows\n", backend, qPrintable(tm.module),
                    tm.def, tm.defRows, tm.year, tm.yearRows);
        std::fflush(stdout);
        all << tm;
    }
    std::sort(all.begin(), all.end(),
              [](const Timing &a, const Timing &b) { return std::max(a.def, a.year) > std::max(b.def, b.year); });
    std::printf("\n%s: the slowest ten (first screen)\n| report | default | rows | whole year | rows |\n|---|---|---|---|---|\n",
                backend);
    for (int i = 0; i < std::min<int>(10, int(all.size())); ++i) {
        const Timing &t = all[i];
        std::printf("| %s | %.0f ms | %d | %s | %d |\n", qPrintable(t.module), t.def, t.defRows,
                    t.year < 0 ? "-" : qPrintable(QString::number(t.year, 'f', 0) + S(" ms")), t.yearRows);
    }
    int over300 = 0, over1500 = 0;
    for (const Timing &t : all) {
        over300 += t.def > 300;
        over1500 += t.year > 1500;
    }
    std::printf("%s: %d reports; %d over 300 ms with the default condition, %d over 1.5 s for the whole year\n\n",
                backend, int(all.size()), over300, over1500);
    std::fflush(stdout);
}

/// ZG_BENCH_SQL=FILE: statements of FILE (separated by lines holding ";;")
/// timed on the filled account set, first screen (500 rows) and every row,
/// each after its query plan: for trying a report's SQL by hand. A
/// statement written "!STATEMENT" is run as it stands (an index to try).
/// With "all" the reports are measured after the statements, on the same
/// connection (a session setting to try).
void measureStatements(const char *backend, db::Connection &c, const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList statements = QString::fromUtf8(f.readAll()).split(S("\n;;\n"), Qt::SkipEmptyParts);
    for (const QString &sql : statements) {
        if (sql.trimmed().isEmpty())
            continue;
        std::printf("---- %s\n%s\n", backend, qPrintable(sql.trimmed()));
        try {
            // "!statement": run as it stands (an index to try, ANALYZE).
            if (sql.trimmed().startsWith(QLatin1Char('!'))) {
                c.execBatch(sql.trimmed().mid(1));
                continue;
            }
            framework::RowSet plan;
            plan.load(c, (c.driver() == db::Driver::Postgres ? S("EXPLAIN ") : S("EXPLAIN QUERY PLAN ")) + sql);
            for (int r = 0; r < plan.rowCount(); ++r)
                std::printf("  plan: %s\n", qPrintable(plan.value(r, plan.columnCount() - 1).toString()));
            for (int run = 0; run < 2; ++run) {
                QElapsedTimer t;
                t.start();
                framework::RowSet set;
                set.loadFirst(c, sql, {}, 500);
                const double first = double(t.nsecsElapsed()) / 1e6;
                set.fetchRest();
                std::printf("  first screen %8.1f ms   all %7d rows %8.1f ms\n", first, set.rowCount(),
                            double(t.nsecsElapsed()) / 1e6);
            }
        } catch (const db::DbError &e) {
            std::printf("  error: %s\n", qPrintable(e.text()));
        }
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool every = argc > 1 && qstrcmp(argv[1], "all") == 0;
    const int argBills = every ? 2 : 1;
    const int bills = argc > argBills ? std::max(1, atoi(argv[argBills])) : 100000;
    reports::registerReportForms();
    appContext().OperatorCode = S("01");
    appContext().OperatorName = S("系统管理员");
    appContext().WorkDate = LastDay;

    // ZG_BENCH_ACCOUNT=NAME: every report (as "all") on an existing account
    // set, such as one made by `zhanggui-admin generate`, instead of a filled
    // one: the SQLite database NAME in the folder ZG_BENCH_SQLITE_DIR, or
    // with ZG_TEST_PG set the database NAME on that server. The year ends
    // on the account set's last sale.
    if (!qEnvironmentVariableIsEmpty("ZG_BENCH_ACCOUNT")) {
        const bool pg = bench::havePg();
        db::Connection c;
        QString err;
        if (!c.open(bench::benchServer(pg, qEnvironmentVariable("ZG_BENCH_SQLITE_DIR")), qEnvironmentVariable("ZG_BENCH_ACCOUNT"),
                    &err)) {
            std::fprintf(stderr, "cannot open the account set: %s\n", qPrintable(err));
            return 1;
        }
        LastDay = QDate::fromString(
            c.scalar(S("SELECT MAX(BillDate) FROM (SELECT BillDate FROM O_Sale1 UNION ALL SELECT BillDate FROM O_Sale2) d"))
                .toString()
                .left(10),
            Qt::ISODate);
        if (!LastDay.isValid()) {
            std::fprintf(stderr, "the account set has no sales\n");
            return 1;
        }
        appContext().WorkDate = LastDay;
        std::printf("%s account set %s, year up to %s\n", pg ? "PostgreSQL" : "SQLite",
                    qPrintable(qEnvironmentVariable("ZG_BENCH_ACCOUNT")), qPrintable(LastDay.toString(Qt::ISODate)));
        measureAll(pg ? "PostgreSQL" : "SQLite", c);
        return 0;
    }

    for (const bool pg : {false, true}) {
        if (pg && qEnvironmentVariableIsEmpty("ZG_TEST_PG"))
            continue;
        // ZG_BENCH_PG_ONLY=1: the PostgreSQL run alone.
        if (!pg && !qEnvironmentVariableIsEmpty("ZG_TEST_PG") && qEnvironmentVariableIntValue("ZG_BENCH_PG_ONLY") == 1)
            continue;
        const char *backend = pg ? "PostgreSQL" : "SQLite";
        auto e = bench::makeBenchAccountSet(pg, "breport_");
        if (!e)
            return 1;
        e->c->exec(S("DELETE FROM B_Operator"));
        e->c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (1, '01', :n, 1)"),
                   {{S("n"), S("系统管理员")}});
        QElapsedTimer t;
        t.start();
        fill(*e->c, bills);
        std::printf("%-10s %d sales bills, %d lines filled in %.2f s\n", backend, bills, bills * LinesPerBill,
                    double(t.nsecsElapsed()) / 1e9);
        if (!qEnvironmentVariableIsEmpty("ZG_BENCH_SQL")) {
            measureStatements(backend, *e->c, qEnvironmentVariable("ZG_BENCH_SQL"));
            if (!every) {
                bench::dropBenchAccountSet(*e);
                continue;
            }
        }
        if (every) {
            measureAll(backend, *e->c);
            bench::dropBenchAccountSet(*e);
            continue;
        }
        reference(backend, *e->c, 5);
        measure(backend, "frmRptGoodsSale_D", false, *e->c, 5);
        measure(backend, "frmRptGoodsSale_T", false, *e->c, 5);
        measure(backend, "frmRptGoodsSale_D", true, *e->c, 3);
        measure(backend, "frmRptGoodsSale_T", true, *e->c, 3);
        bench::dropBenchAccountSet(*e);
    }
    return 0;
}
