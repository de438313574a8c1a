// Opening a large list: 100,000 goods in a SQLite account database loaded
// into a RowSet, shown through the grid model, sorted by two columns (text
// and number), by the Chinese name, filtered, summed and exported. Prints
// the time of each step and the peak memory of the process (VmHWM).
//
//   build/bench/grid_bench [rows]

#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "framework/rowset.h"
#include "framework/ui/gridmodel.h"
#include "framework/xlsxexport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace zg;

namespace {

// Reads /proc/self/status and returns the text after "VmHWM:", trimmed, for example "123456 kB".
// Returns "?" when the file cannot be opened, as on a system without /proc, or when no such line
// exists.
QString peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("?");
}

// Runs the step once and prints its label padded to 44 columns, the elapsed milliseconds to one
// decimal, and the peak memory after the step. Because the peak is a high-water mark, it only
// grows from line to line. Flushing makes each line appear at once even when stdout is piped. The
// returned milliseconds are not used by the callers here.
double timed(const char *what, const std::function<void()> &step)
{
    QElapsedTimer t;
    t.start();
    step();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-44s %10.1f ms   peak %s\n", what, ms, qPrintable(peakMemory()));
    std::fflush(stdout);
    return ms;
}

/// A Chinese goods name from a few syllables, so that names repeat in part
/// and sort by pinyin like real ones.
QString goodsName(QRandomGenerator &rng)
{
    // There are 10 first parts, 8 second parts and 9 kinds, so 720 stems. Each stem gets a weight
    // of 0 to 499 and a "g", so many rows share a stem and differ only in the number.
    static const QStringList first{QStringLiteral("红"), QStringLiteral("白"), QStringLiteral("金"),
                                   QStringLiteral("中华"), QStringLiteral("安"), QStringLiteral("北"),
                                   QStringLiteral("长"), QStringLiteral("海"), QStringLiteral("天"),
                                   QStringLiteral("新")};
    static const QStringList second{QStringLiteral("富士"), QStringLiteral("猫"), QStringLiteral("龙"),
                                    QStringLiteral("牌"), QStringLiteral("星"), QStringLiteral("乐"),
                                    QStringLiteral("园"), QStringLiteral("福")};
    static const QStringList kind{QStringLiteral("苹果"), QStringLiteral("牙膏"), QStringLiteral("洗洁精"),
                                  QStringLiteral("酸奶"), QStringLiteral("饼干"), QStringLiteral("矿泉水"),
                                  QStringLiteral("香皂"), QStringLiteral("毛巾"), QStringLiteral("大米")};
    return first.at(rng.bounded(int(first.size()))) + second.at(rng.bounded(int(second.size()))) +
           kind.at(rng.bounded(int(kind.size()))) + QString::number(rng.bounded(500)) + QStringLiteral("g");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The optional first argument is the row count. Text that is not a number gives 0, and the
    // load then has no rows to insert.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    // The SQLite data folder lives in this temporary directory and is removed when main returns.
    QTemporaryDir dir;
    db::ServerSettings s;
    s.driver = db::Driver::Sqlite;
    s.server = dir.path();
    db::Connection c;
    QString err;
    // Opens the server database msdb first, because the account database has to be created from
    // there before this connection can switch to it with use().
    if (!c.open(s, QStringLiteral("msdb"), &err)) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(err));
        return 1;
    }
    const QString name = QStringLiteral("gridbench");
    c.dialect().createDatabase(c, name);
    if (!c.use(name, &err)) {
        std::fprintf(stderr, "cannot use: %s\n", qPrintable(err));
        return 1;
    }
    db::buildAccountDatabase(c);

    std::printf("grid bench: %d goods in a SQLite account set\n", rows);
    timed("generate rows (one transaction)", [&] {
        // The fixed seed gives the same rows on every run, so the timings of different runs can be
        // compared.
        QRandomGenerator rng(20240301);
        db::Transaction tx(c);
        // Prepared once and rebound for each row, so the loop does no repeated SQL parsing.
        QSqlQuery q = c.prepare(QStringLiteral(
            "INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, Model, Unit1, TypeCode, SPrice1, CPrice, TopQty, EndBuy) "
            "VALUES (:id, :code, :name, :bar, :model, :unit, :type, :price, :cost, :qty, :d)"));
        static const QStringList units{QStringLiteral("个"), QStringLiteral("瓶"), QStringLiteral("盒"),
                                       QStringLiteral("袋")};
        for (int i = 1; i <= rows; ++i) {
            // bounded(100, 100000) yields 100 to 99999 cents, so prices run from 1.00 to 999.99.
            // Cost is 80 % of the price, for example 12.50 gives 10.00.
            const double price = double(rng.bounded(100, 100000)) / 100.0;
            // Code is the id padded to 6 digits (42 becomes "000042"). The barcode is "69" plus 11
            // padded digits. The type is 1 to 39 padded to 3 digits, for example "007". The date
            // falls within 365 days from 2024-01-01.
            c.run(q, {{QStringLiteral("id"), i},
                      {QStringLiteral("code"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))},
                      {QStringLiteral("name"), goodsName(rng)},
                      {QStringLiteral("bar"), QStringLiteral("69%1").arg(rng.bounded(100000000), 11, 10, QLatin1Char('0'))},
                      {QStringLiteral("model"), QStringLiteral("%1*%2").arg(rng.bounded(1, 50)).arg(rng.bounded(1, 24))},
                      {QStringLiteral("unit"), units.at(rng.bounded(int(units.size())))},
                      {QStringLiteral("type"), QStringLiteral("%1").arg(rng.bounded(1, 40), 3, 10, QLatin1Char('0'))},
                      {QStringLiteral("price"), price},
                      {QStringLiteral("cost"), price * 0.8},
                      {QStringLiteral("qty"), rng.bounded(1000)},
                      {QStringLiteral("d"), QDate(2024, 1, 1).addDays(rng.bounded(365))}});
        }
        // All rows go into one transaction, so the measured time covers a single commit rather
        // than one commit per row.
        tx.commit();
    });

    framework::RowSet rs;
    framework::GridModel model;
    // The WHERE placeholder is filled with a condition that keeps every row, so the full table is
    // loaded.
    const QString sql = QStringLiteral("SELECT GoodsId, Code, Name, BarCode, Model, Unit1, TypeCode, SPrice1, CPrice, "
                                       "TopQty, EndBuy FROM B_Goods WHERE %1")
                            .arg(QStringLiteral("1=1"));
    timed("load view into RowSet", [&] { rs.load(c, sql); });
    // Only the first 40 rows of each column are read through the model, to cost what a first
    // screen would.
    timed("show through GridModel", [&] {
        model.setRowSet(&rs);
        // Touch what a screen shows: the first 40 rows of every column.
        for (int r = 0; r < 40; ++r)
            for (int col = 0; col < model.columnCount(); ++col)
                (void)model.data(model.index(r, col));
    });
    // Each setSort call replaces the previous order. The third sort, on SPrice1 descending, is the
    // one still in force when the filter below runs.
    timed("sort TypeCode ASC,SPrice1 DESC", [&] { model.setSort(QStringLiteral("TypeCode ASC,SPrice1 DESC")); });
    timed("sort Name ASC,Code DESC (pinyin)", [&] { model.setSort(QStringLiteral("Name ASC,Code DESC")); });
    timed("sort SPrice1 DESC", [&] { model.setSort(QStringLiteral("SPrice1 DESC")); });
    // The column index is looked up once outside the lambda, so the predicate does not search for
    // the column name on every row.
    timed("filter Unit1 = 瓶 (sorted)", [&] {
        const int unit = rs.columnIndex(QStringLiteral("Unit1"));
        model.setFilter([unit](const framework::RowSet &set, int src) {
            return set.sourceValue(src, unit).toString() == QStringLiteral("瓶");
        });
    });
    double total = 0;
    // The total is kept for the closing summary line.
    timed("sum SPrice1 (footer)", [&] { total = rs.sum(QStringLiteral("SPrice1")); });
    // The filter is cleared before the same query is reloaded, and refresh() rebuilds the model
    // over the new rows. setSort is not called again here.
    timed("clear filter, reload (sort kept)", [&] {
        model.setFilter({});
        rs.load(c, sql);
        model.refresh();
    });
    // The exported file sits in a temporary directory and is deleted when main returns.
    QTemporaryDir out;
    timed("export to .xlsx", [&] {
        QString error;
        // A failed export is only reported. The step's time is still printed.
        if (!framework::ExportDataSetToXls(out.filePath(QStringLiteral("goods.xlsx")), true, rs, {}, {}, &error))
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
    });
    // rowCount() is taken after the reload, so it reflects the unfiltered rows.
    std::printf("rows %d, visible after reload %d, filtered sum %.2f\n", rows, rs.rowCount(), total);
    std::printf("peak memory (VmHWM): %s\n", qPrintable(peakMemory()));
    return 0;
}
