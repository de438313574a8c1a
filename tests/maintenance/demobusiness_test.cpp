// The demo shop's three months of business: posted through the bill engine,
// so the consistency checker finds nothing to explain, and looking like a
// shop's trade (stock in every store, open balances, orders in every state,
// prices of the client's level, whole packs).
#include "bills/check.h"
#include "common/testenv.h"
#include "db/schema.h"
#include "framework/billno.h"
#include "maintenance/demobusiness.h"
#include "maintenance/demodata.h"

#include <QDate>
#include <QSqlQuery>

using namespace zg;
using namespace zg::test;

namespace {

// A working date in the middle of a month, so the three months cross two
// month ends.
const QDate kWorkingDate(2026, 11, 18);

// Builds a fresh account database filled with the demo shop's business at a fixed working date,
// then checks it three ways. PostedFiguresAreWhatTheBillsExplain runs the bill engine's
// consistency check and a set of rule queries that must find no rows.
// BillsAreDatedAndNumberedAsTheyWereMade checks that every bill lies in the ninety days up to the
// working date, carries its own day in its number, and leaves the number counters ahead of every
// stored bill. SameWorkingDateGivesTheSameBills checks that two generations give identical rows.
// The fixture is parameterised through ZG_BOTH_BACKENDS, and each test makes its databases under
// stems of its own.
class DemoBusiness : public BackendTest
{
protected:
    std::unique_ptr<db::Connection> demo(const QString &stem)
    {
        auto c = newAccountDatabase(stem);
        // The working date fixes where the three months of bills fall, so two calls with the same
        // date must give the same rows; the determinism test relies on this.
        maintenance::generateDemoData(*c, kWorkingDate);
        return c;
    }

    // Collects the first column of every result row as text; an empty list means the query matched
    // nothing, which is how the rule checks below say that no offending row exists.
    static QStringList column(db::Connection &c, const QString &sql, const QVariantMap &params = {})
    {
        QStringList out;
        QSqlQuery q = c.exec(sql, params);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    static double number(db::Connection &c, const QString &sql)
    {
        const QVariant v = c.scalar(sql);
        return v.isNull() ? 0.0 : v.toDouble();
    }
};

/// Every row of a table with every column, as text, sorted.
QStringList rowsOf(db::Connection &c, const QString &table)
{
    // Columns are named from the schema definition rather than with SELECT *, so both backends
    // return them in the same order; the table must be one the account schema defines.
    const db::TableDef *t = db::Schema::account().table(table);
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2").arg(t->columnNames().join(QLatin1String(", ")), table));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < t->columns.size(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    // Sorting makes two databases compare equal whatever order the backend returns their rows in.
    rows.sort();
    return rows;
}

// The header and detail tables of all twelve bill kinds, compared row by row in the determinism
// test.
const char *const kBillTables[] = {"I_BOrder", "I_BOrderDetail", "I_Buy", "I_BuyDetail", "I_BReturn",
                                   "I_BReturnDetail", "O_SOrder", "O_SOrderDetail", "O_Sale1", "O_Sale1Detail",
                                   "O_Sale2", "O_Sale2Detail", "O_SReturn", "O_SReturnDetail", "D_Move",
                                   "D_MoveDetail", "D_Combine", "D_CombineDetail", "D_Check", "D_CheckDetail",
                                   "D_InOut", "D_InOutDetail", "D_MMaterial", "D_MMaterialDetail"};

TEST_P(DemoBusiness, PostedFiguresAreWhatTheBillsExplain)
{
    auto c = demo(QStringLiteral("demo_trade"));

    // Stock comes only from bills (opening stock included), so the stock is
    // checked exactly, against an opening of nothing.
    bills::CheckOptions exact;
    // An empty opening stock means every stock quantity must be explained by the stored bills
    // alone.
    exact.openingStock = bills::StockQuantities{};
    const QList<bills::Difference> diffs = bills::checkAccount(*c, exact);
    // Each difference is reported as its own failure with its description, so a broken posting
    // shows what differs, not just a non-empty list.
    for (const bills::Difference &d : diffs)
        ADD_FAILURE() << bills::describe(d).toStdString();
    EXPECT_TRUE(diffs.isEmpty());

    // Each entry pairs a label with a query listing the rows that break one rule of a plausible
    // shop; every query must return nothing.
    const struct
    {
        const char *what;
        const char *sql; ///< rows that must not exist
    } none[] = {
        {"negative stock", "SELECT GoodsId FROM D_Stock WHERE Quantity < 0"},
        {"goods in stock without a cost price",
         "SELECT s.GoodsId FROM D_Stock s JOIN B_Goods g ON g.GoodsId = s.GoodsId "
         "WHERE s.Quantity > 0 AND (g.CPrice IS NULL OR g.CPrice <= 0)"},
        {"sales on account beyond the credit limit", "SELECT Code FROM B_Client WHERE Credit > 0 AND Receive > Credit"},
        {"cash sales to others than the walk-in client",
         "SELECT s.BillNo FROM O_Sale2 s JOIN B_Client c ON c.ClientId = s.ClientId WHERE c.Code <> 'SK9898'"},
        {"cash sales without an account", "SELECT BillNo FROM O_Sale2 WHERE BankId IS NULL"},
        {"sales lines off the client's price level",
         "SELECT d.BillNo FROM O_Sale1Detail d JOIN O_Sale1 s ON s.BillNo = d.BillNo "
         "JOIN B_Client c ON c.ClientId = s.ClientId JOIN B_Goods g ON g.GoodsId = d.GoodsId "
         "WHERE abs(d.Price - CASE c.PriceLevel WHEN 2 THEN g.SPrice2 WHEN 3 THEN g.SPrice3 "
         "WHEN 4 THEN g.SPrice4 ELSE g.SPrice1 END) > 0.001 "
         "UNION ALL SELECT d.BillNo FROM O_Sale2Detail d JOIN B_Goods g ON g.GoodsId = d.GoodsId "
         "WHERE abs(d.Price - g.SPrice1) > 0.001"},
        {"sales below cost",
         "SELECT BillNo FROM O_Sale1Detail WHERE Price < CPrice UNION ALL "
         "SELECT BillNo FROM O_Sale2Detail WHERE Price < CPrice"},
        {"purchase prices far from the usual one",
         "SELECT d.BillNo FROM I_BuyDetail d JOIN B_Goods g ON g.GoodsId = d.GoodsId "
         "WHERE d.Price < g.SPrice1 * 0.6 OR d.Price >= g.SPrice1"},
        {"trade lines of goods with packs in odd units",
         "SELECT d.BillNo FROM O_Sale1Detail d JOIN B_Goods g ON g.GoodsId = d.GoodsId "
         "WHERE g.Unit2 <> '' AND d.OddmentQty <> 0 UNION ALL "
         "SELECT d.BillNo FROM I_BuyDetail d JOIN B_Goods g ON g.GoodsId = d.GoodsId "
         "WHERE g.Unit2 <> '' AND d.OddmentQty <> 0"},
        {"purchases from another than the goods' usual supplier",
         "SELECT d.BillNo FROM I_BuyDetail d JOIN I_Buy b ON b.BillNo = d.BillNo "
         "JOIN B_Goods g ON g.GoodsId = d.GoodsId WHERE g.SupplierId <> b.SupplierId"},
        {"orders without a department or salesman",
         "SELECT BillNo FROM I_BOrder WHERE DptId IS NULL OR ExeManId IS NULL UNION ALL "
         "SELECT BillNo FROM O_SOrder WHERE ExeManId IS NULL"},
    };
    // The SQL goes through fromUtf8 because the rule queries may hold text such as the walk-in
    // client's code.
    for (const auto &k : none)
        EXPECT_EQ(column(*c, QString::fromUtf8(k.sql)), QStringList()) << k.what;

    // Stock in every store, money owed both ways, accounts that moved.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT s.Code FROM B_Store s WHERE NOT EXISTS (SELECT 1 FROM D_Stock d "
                                         "WHERE d.StoreId = s.StoreId AND d.Quantity > 0) ORDER BY s.Code")),
              QStringList())
        << "stores without stock";
    // At least ten clients must still owe money and, on the next line, at least ten suppliers must
    // still be owed.
    EXPECT_GE(number(*c, QStringLiteral("SELECT count(*) FROM B_Client WHERE Receive > 0")), 10);
    EXPECT_GE(number(*c, QStringLiteral("SELECT count(*) FROM B_Supplier WHERE Payable > 0")), 10);
    // Lists cash (01) or bank (02) accounts whose balance is within 0.01 of its opening; both must
    // have moved, so the list must be empty.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT Code FROM B_Bank WHERE Code IN ('01', '02') AND "
                                         "abs(Amount - FirstAmount) < 0.01")),
              QStringList())
        << "cash and bank account untouched";
    EXPECT_GT(number(*c, QStringLiteral("SELECT Amount - FirstAmount FROM B_Bank WHERE Code = '01'")), 0)
        << "the shop's takings go into the cash";

    // Orders of both kinds in every state: finished, partly delivered, open.
    for (const char *order : {"I_BOrder", "O_SOrder"}) {
        SCOPED_TRACE(order);
        const QString detail = QLatin1String(order) + QStringLiteral("Detail");
        // Template with %1 the order table, %2 the IsFinish flag, %3 EXISTS or NOT EXISTS and %4
        // the detail table; for example O_SOrder, "0", "EXISTS" counts unfinished orders with at
        // least one line partly taken.
        const QString state =
            QStringLiteral("SELECT count(*) FROM %1 o WHERE o.IsFinish = %2 AND %3 (SELECT 1 FROM %4 d WHERE "
                           "d.BillNo = o.BillNo AND d.TakeQty > 0)");
        EXPECT_GE(number(*c, state.arg(QLatin1String(order), QStringLiteral("1"), QStringLiteral("EXISTS"), detail)), 1)
            << "finished";
        EXPECT_GE(number(*c, state.arg(QLatin1String(order), QStringLiteral("0"), QStringLiteral("EXISTS"), detail)), 1)
            << "partly delivered";
    }

    // Every kind of bill; returns and red figures as the engine keeps them.
    const struct
    {
        const char *table;
        int atLeast;
    } kinds[] = {{"I_BOrder", 5},  {"I_Buy", 30}, {"I_BReturn", 2}, {"O_SOrder", 5}, {"O_Sale1", 30},
                 {"O_Sale2", 30},  {"O_SReturn", 2}, {"D_Move", 3},    {"D_Combine", 2}, {"D_Check", 1},
                 {"D_InOut", 1},   {"D_MMaterial", 1}};
    // Sums the bill counts over all kinds; the minimums add up to 112
    // (5+30+2+5+30+30+2+3+2+1+1+1), and the whole must stay at or below 220.
    int bills = 0;
    for (const auto &k : kinds) {
        const int n = int(number(*c, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(k.table))));
        EXPECT_GE(n, k.atLeast) << k.table;
        bills += n;
    }
    EXPECT_LE(bills, 220) << "the demo stays quick to make";
    // Exactly one purchase return and, on the next line, exactly one sales return is a cash return
    // (IsRCash = 1).
    EXPECT_EQ(number(*c, QStringLiteral("SELECT count(*) FROM I_BReturn WHERE IsRCash = 1")), 1);
    EXPECT_EQ(number(*c, QStringLiteral("SELECT count(*) FROM O_SReturn WHERE IsRCash = 1")), 1);
    // Returns must show on the original bills: a return amount on a sale on account and on a
    // purchase, and a returned quantity on a cash sale line.
    EXPECT_GT(number(*c, QStringLiteral("SELECT count(*) FROM O_Sale1 WHERE ReturnAmount > 0")), 0);
    EXPECT_GT(number(*c, QStringLiteral("SELECT count(*) FROM O_Sale2Detail WHERE ReturnQty > 0")), 0);
    EXPECT_GT(number(*c, QStringLiteral("SELECT count(*) FROM I_Buy WHERE ReturnAmount > 0")), 0);
    // Only store 01 is never the receiving store of a move, so each other store received at least
    // one move.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT s.Code FROM B_Store s WHERE s.StoreId NOT IN "
                                         "(SELECT InStoreId FROM D_Move) ORDER BY s.Code")),
              QStringList{QStringLiteral("01")})
        << "both other stores are stocked from the central store";
}

// Bills lie in the three months up to the working date and carry the number
// drawn on their own day; the counters go on from there, so the next bill
// typed in gets a number of its own.
TEST_P(DemoBusiness, BillsAreDatedAndNumberedAsTheyWereMade)
{
    auto c = demo(QStringLiteral("demo_dates"));
    // The span runs from ninety days before the working date to the working date itself;
    // yyyy-MM-dd text sorts like the dates, so the string comparisons below are date comparisons.
    const QString first = kWorkingDate.addDays(-90).toString(QStringLiteral("yyyy-MM-dd"));
    const QString last = kWorkingDate.toString(QStringLiteral("yyyy-MM-dd"));
    const struct
    {
        const char *table;
        const char *billKind;
    } kinds[] = {{"I_BOrder", "BOrder"}, {"I_Buy", "Buy"},         {"I_BReturn", "BReturn"}, {"O_SOrder", "SOrder"},
                 {"O_Sale1", "Sale1"},   {"O_Sale2", "Sale2"},     {"O_SReturn", "SReturn"}, {"D_Move", "Move"},
                 {"D_Combine", "Combine"}, {"D_Check", "Check"},   {"D_InOut", "StockInOut"},
                 {"D_MMaterial", "MMaterial"}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.table);
        const QString table = QLatin1String(k.table);
        QSqlQuery q = c->exec(QStringLiteral("SELECT BillNo, BillDate FROM %1 ORDER BY BillNo").arg(table));
        QStringList dates;
        while (q.next()) {
            // Only the first ten characters are kept, so a value that comes back with a time part
            // still compares as a plain date.
            const QString date = q.value(1).toString().left(10);
            dates << date;
            EXPECT_GE(date, first);
            EXPECT_LE(date, last);
            QString digits = date;
            digits.remove(QLatin1Char('-'));
            // With the dashes removed the date becomes eight digits yyyyMMdd, and these must stand
            // at positions 2 to 9 of the bill number, after its first two characters.
            EXPECT_EQ(q.value(0).toString().mid(2, 8), digits) << q.value(0).toString().toStdString();
        }
        EXPECT_FALSE(dates.isEmpty());
        QStringList sorted = dates;
        sorted.sort();
        // Rows were read in bill number order, so their dates must already be in non-decreasing
        // order.
        EXPECT_EQ(dates, sorted) << "numbers follow the dates";

        // Two numbers are drawn per kind; the kind name passed to NewBillNo differs from the table
        // name, and neither number may already belong to a demo bill.
        for (int i = 0; i < 2; ++i) {
            const QString next = framework::NewBillNo(*c, QLatin1String(k.billKind), kWorkingDate);
            EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE BillNo = :no").arg(table),
                                {{QStringLiteral("no"), next}})
                          .toInt(),
                      0)
                << next.toStdString() << " is taken already";
        }
    }
    // The cash sale's date is matched to the working date's text exactly, so at least one cash
    // sale must fall on that day.
    EXPECT_GT(c->scalar(QStringLiteral("SELECT count(*) FROM O_Sale2 WHERE BillDate = :d"),
                        {{QStringLiteral("d"), last}})
                  .toInt(),
              0)
        << "the shop sold on the working date";
}

TEST_P(DemoBusiness, SameWorkingDateGivesTheSameBills)
{
    // Two separate databases under different stems, both generated for the same working date.
    auto a = demo(QStringLiteral("demo_same_a"));
    auto b = demo(QStringLiteral("demo_same_b"));
    // The master tables, the B_BillNo number counters and every bill table are compared.
    QStringList tables{QStringLiteral("D_Stock"), QStringLiteral("B_Goods"), QStringLiteral("B_Client"),
                       QStringLiteral("B_Supplier"), QStringLiteral("B_Bank"), QStringLiteral("B_BillNo")};
    for (const char *t : kBillTables)
        tables << QLatin1String(t);
    for (const QString &table : std::as_const(tables)) {
        SCOPED_TRACE(table.toStdString());
        const QStringList ra = rowsOf(*a, table);
        // A table must not be empty, otherwise two empty lists would pass the equality check
        // trivially.
        EXPECT_FALSE(ra.isEmpty());
        EXPECT_EQ(ra, rowsOf(*b, table));
    }
}

ZG_BOTH_BACKENDS(DemoBusiness);

} // namespace
