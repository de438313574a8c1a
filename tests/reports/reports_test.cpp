// Figures of the reports on both backends, over a small business posted
// through the bill engine: every report opens with its default condition,
// summaries equal the lines behind them, a drill-down shows exactly those
// lines, the payable and receivable books and ledgers end on the partners'
// balances, and stock movement adds up to the stock table.

#include "bills/enginefixture.h"
#include "db/schema.h"
#include "framework/condition.h"
#include "framework/dictionary.h"
#include "framework/masterlist.h"
#include "framework/rowset.h"
#include "reports/reportcatalog.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zg::test {
namespace {

using reports::ReportCondition;

const QDate kToday(2026, 12, 10);

class ReportsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // 12-01 buy 100 pens at 5 (store 1); 12-02 sell 30 on account at 8
        // to the client; 12-03 cash sale of 10 at 9 from store 2 after
        // moving 20 there; 12-04 the client returns 5; 12-05 the supplier is
        // paid 200; the service is sold once without a salesman.
        bills::Bill buy = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 100, 5)});
        buyNo = save(buy);
        bills::Bill move = bill("Move", {{S("BillDate"), S("2026-12-02")}, {S("OutStoreId"), Store1}, {S("InStoreId"), Store2}},
                                {line(Pen, 20, 5)});
        save(move);
        bills::Bill sale = bill("Sale1", {{S("BillDate"), S("2026-12-02")}, {S("ClientId"), Client}, {S("StoreId"), Store1}},
                                {line(Pen, 30, 8), line(Service, 1, 50)});
        saleNo = save(sale);
        bills::Bill cash = bill("Sale2", {{S("BillDate"), S("2026-12-03")}, {S("ClientId"), Client}, {S("StoreId"), Store2},
                                          {S("BankId"), Bank}},
                                {line(Pen, 10, 9)});
        save(cash);
        bills::Bill ret = bill("SReturn", {{S("BillDate"), S("2026-12-04")}, {S("ClientId"), Client}, {S("StoreId"), Store1},
                                           {S("IsRCash"), 0}},
                               {line(Pen, 5, 8)});
        save(ret);
        // Payments are posted by hand here as the payment bills would.
        c->exec(S("INSERT INTO I_Pay (BillNo, BillDate, SupplierId, PayStyle, BankId, Amount) "
                  "VALUES ('FK1', '2026-12-05', 11, '应付款', 11, 200)"));
        c->exec(S("UPDATE B_Supplier SET Payable = Payable - 200 WHERE SupplierId = 11"));
        c->exec(S("UPDATE B_Bank SET Amount = Amount - 200 WHERE BankId = 11"));
        expectConsistent();
    }

    static QString S(const char *s) { return QString::fromUtf8(s); }

    const reports::ReportDef &def(const char *code)
    {
        const reports::ReportDef *d = reports::reportDef(S(code));
        EXPECT_NE(d, nullptr) << code;
        return *d;
    }

    ReportCondition range(const char *code, const QDate &from, const QDate &to, framework::ConditionRows more = {})
    {
        more.prepend(reports::dateRangeRow(def(code).dateColumn, from, to));
        const reports::ConditionResult r = reports::reportConditionFromRows(def(code), more);
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        return r.condition;
    }

    framework::RowSet open(const char *code, const ReportCondition &cond)
    {
        framework::RowSet rows;
        const QString sql = framework::Dictionary(*c).GetViewSql(S(code));
        EXPECT_FALSE(sql.isEmpty()) << code;
        rows.load(*c, reports::reportSql(sql, cond, c->driver()), cond.params);
        return rows;
    }

    QVariantMap totals(const char *code, const ReportCondition &cond, const QStringList &fields)
    {
        const QString sql = framework::Dictionary(*c).GetViewSql(S(code));
        return reports::reportTotals(*c, reports::reportSql(sql, cond, c->driver()), cond.params, fields);
    }

    /// The condition dialog's row "货品名称 包含 TEXT".
    static framework::ConditionRow goodsNameContains(const QString &text)
    {
        framework::ConditionRow name;
        name.eName = S("Name");
        name.tableName = S("g");
        name.dType = framework::dtype::Text;
        name.rType = 1;
        name.op = S("包含");
        name.cValue1 = name.cValue = text;
        return name;
    }

    static int rowOf(const framework::RowSet &rows, const QString &column, const QVariant &value)
    {
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.value(r, column).toString() == value.toString())
                return r;
        return -1;
    }

    /// 24 stock goods A01..A24 (ids 101..124), coded before the fixture's,
    /// each with an opening stock of its number in store 1; A01 and A24
    /// bought on 12-03 (two lines each) and sold on 12-05.
    void addFolders()
    {
        QStringList goods, stockRows;
        for (int i = 1; i <= 24; ++i) {
            goods << S("(%1, 'A%2', '文件夹%2', '个', 1, 1, 0)").arg(100 + i).arg(i, 2, 10, QLatin1Char('0'));
            stockRows << S("(%1, %2, %3)").arg(100 + i).arg(Store1).arg(i);
        }
        c->execBatch(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice, IsStock, IsCombine) VALUES ") +
                     goods.join(S(", ")) + S(";INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES ") +
                     stockRows.join(S(", ")));
        for (const int g : {101, 124}) {
            bills::Bill buy = bill("Buy", {{S("BillDate"), S("2026-12-03")}, {S("SupplierId"), Supplier}, {S("StoreId"), Store1}},
                                   {line(g, 10, 1), line(g, 5, 1)});
            save(buy);
        }
        bills::Bill sale = bill("Sale1", {{S("BillDate"), S("2026-12-05")}, {S("ClientId"), Client}, {S("StoreId"), Store1}},
                                {line(101, 2, 3), line(124, 1, 3)});
        save(sale);
    }

    /// The rows of a report, its first screen as the form reads it
    /// (framework::loadMasterList with `firstScreen`), not yet completed.
    framework::RowSet openFirst(const char *code, const ReportCondition &cond, const QString &firstScreen)
    {
        const QString tpl = reports::expandedOrAsWritten(framework::Dictionary(*c).GetViewSql(S(code)), c->driver());
        framework::RowSet rows;
        framework::loadMasterList(*c, rows, tpl, cond.sql, cond.params, firstScreen);
        return rows;
    }

    /// The first `count` rows of `rows` equal those of `all`, cell by cell.
    static void expectSameRows(const framework::RowSet &rows, const framework::RowSet &all, int count, const char *code)
    {
        ASSERT_LE(count, all.rowCount()) << code;
        ASSERT_EQ(rows.columns(), all.columns()) << code;
        for (int r = 0; r < count; ++r)
            for (int col = 0; col < all.columnCount(); ++col)
                EXPECT_EQ(rows.value(r, col).toString(), all.value(r, col).toString())
                    << code << " row " << r << " " << all.columns().at(col).toStdString();
    }

    QString buyNo, saleNo;
};

TEST_P(ReportsTest, EveryReportOpensWithItsDefaultConditionAndTotals)
{
    for (const reports::ReportDef &d : reports::reportDefs()) {
        SCOPED_TRACE(d.moduleCode.toStdString());
        const ReportCondition cond = reports::defaultReportCondition(d, kToday);
        framework::RowSet rows;
        const QString sql = framework::Dictionary(*c).GetViewSql(d.moduleCode);
        ASSERT_FALSE(sql.isEmpty());
        EXPECT_NO_THROW(rows.load(*c, reports::reportSql(sql, cond, c->driver()), cond.params));
        for (const QString &f : d.footerSums)
            EXPECT_TRUE(rows.hasColumn(f)) << f.toStdString();
        if (!d.footerLabel.isEmpty())
            EXPECT_TRUE(rows.hasColumn(d.footerLabel));
        EXPECT_NO_THROW(reports::reportTotals(*c, reports::reportSql(sql, cond, c->driver()), cond.params, d.footerSums));
        if (d.drill) {
            EXPECT_TRUE(rows.hasColumn(d.drill->keyField));
            EXPECT_NE(reports::reportDef(d.drill->target), nullptr);
        }
        if (!d.billTypes.isEmpty()) {
            EXPECT_TRUE(rows.hasColumn(QStringLiteral("BillNo")));
            EXPECT_TRUE(rows.hasColumn(QStringLiteral("BillType")));
        }
    }
}

TEST_P(ReportsTest, SalesSummaryEqualsItsLinesAndItsDetail)
{
    const ReportCondition cond = range("frmRptGoodsSale_T", QDate(2026, 12, 1), kToday);
    const framework::RowSet sum = open("frmRptGoodsSale_T", cond);
    const int pen = rowOf(sum, S("GoodsId"), Pen);
    ASSERT_GE(pen, 0);
    // 30 + 10 - 5 pens; 240 + 90 - 40.
    EXPECT_DOUBLE_EQ(sum.value(pen, S("Quantity")).toDouble(), 35);
    EXPECT_DOUBLE_EQ(sum.value(pen, S("Amount_T")).toDouble(), 290);
    const double lines = num(S("SELECT (SELECT SUM(Amount) FROM O_Sale1Detail) + (SELECT SUM(Amount) FROM O_Sale2Detail)"
                               " - (SELECT SUM(Amount) FROM O_SReturnDetail)"));
    const QStringList fields{S("Quantity"), S("Amount"), S("TaxAmount"), S("Amount_T")};
    const QVariantMap summaryTotals = totals("frmRptGoodsSale_T", cond, fields);
    EXPECT_DOUBLE_EQ(summaryTotals.value(S("Amount_T")).toDouble(), lines);
    // The detail over the same condition has the same totals.
    EXPECT_EQ(totals("frmRptGoodsSale_D", cond, fields), summaryTotals);
    // Every summary has the same total as its detail.
    for (const char *pair : {"frmRptClientSale", "frmRptStoreSale", "frmRptSupplier", "frmRptGoodsBuy"}) {
        const QString t = S(pair) + S("_T"), dd = S(pair) + S("_D");
        const QString st = framework::Dictionary(*c).GetViewSql(t), sd = framework::Dictionary(*c).GetViewSql(dd);
        EXPECT_EQ(reports::reportTotals(*c, reports::reportSql(st, cond, c->driver()), cond.params, fields),
                  reports::reportTotals(*c, reports::reportSql(sd, cond, c->driver()), cond.params, fields))
            << pair;
    }
}

// Till and member-card business written as the till would (the tills post
// their own tables): two cashiers, three till bills with discounted lines,
// one of them a member's, and two top-ups of the member's card.
TEST_P(ReportsTest, TillAndMemberReportsShowTheirKnownBusiness)
{
    c->execBatch(S(
        "INSERT INTO PosOperator (OperatorId, Code, Name) VALUES (1, '01', '张收银'), (2, '02', '李收银');"
        "INSERT INTO B_VIPCards (CardID, CardNo, HolderName, Amount) VALUES (1, 'V001', '王会员', 300);"
        "INSERT INTO PosVIPSaving (BillNo, BillDate, CardId, BAmount, Amount, GiveAmount, Operator) VALUES "
        "('CZ1', '2026-12-08', 1, 0, 200, 20, '张收银'), ('CZ2', '2026-12-09', 1, 220, 80, 0, '李收银');"
        "INSERT INTO PosBill (BillNo, BillDate, StoreId, OperatorId, MachineCode, ClassCode, InsiderCode, Amount, "
        "RealAmount, MembDisAmount) VALUES "
        "('P1', '2026-12-09 10:15:00', 11, 1, 'M1', 'C1', 'V001', 85, 85, 5), "
        "('P2', '2026-12-09 11:00:00', 11, 1, 'M1', 'C1', NULL, 32, 32, 0), "
        "('P3', '2026-12-10 09:30:00', 11, 2, 'M2', 'C2', NULL, 18, 18, 0);"
        "INSERT INTO PosDetail (BillNo, ItemNo, GoodsId, Quantity, Price, Discount, Amount) VALUES "
        "('P1', 1, 11, 10, 9, 90, 81), ('P1', 2, 11, 1, 4, 100, 4), ('P2', 1, 11, 4, 10, 80, 32), "
        "('P3', 1, 11, 2, 10, 90, 18);"));
    const QDate from(2026, 12, 1);

    // Per cashier: bills, takings and member discounts.
    const framework::RowSet ops = open("frmPosOperator_T", range("frmPosOperator_T", from, kToday));
    ASSERT_EQ(ops.rowCount(), 2);
    const int zhang = rowOf(ops, S("OperatorCode"), S("01"));
    ASSERT_GE(zhang, 0);
    EXPECT_EQ(ops.value(zhang, S("BillCount")).toInt(), 2);
    EXPECT_DOUBLE_EQ(ops.value(zhang, S("Amount")).toDouble(), 117);
    EXPECT_DOUBLE_EQ(ops.value(zhang, S("MembDisAmount")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(ops.value(1 - zhang, S("Amount")).toDouble(), 18);

    // Discounted lines per cashier and rate; a row drills down to exactly
    // its cashier's lines at its rate.
    const ReportCondition disCond = range("frmRptPOSDiscount_T", from, kToday);
    const framework::RowSet dis = open("frmRptPOSDiscount_T", disCond);
    ASSERT_EQ(dis.rowCount(), 3) << "the undiscounted line stays out";
    struct Expected
    {
        int op;
        double rate, sAmount, rAmount, dAmount;
        QStringList bills;
    };
    const Expected expected[] = {{1, 90, 90, 81, 9, {S("P1")}}, {1, 80, 40, 32, 8, {S("P2")}}, {2, 90, 20, 18, 2, {S("P3")}}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.op * 1000 + int(e.rate));
        int r = -1;
        for (int i = 0; i < dis.rowCount(); ++i)
            if (dis.value(i, S("OperatorId")).toInt() == e.op && dis.value(i, S("Discount")).toDouble() == e.rate)
                r = i;
        ASSERT_GE(r, 0);
        EXPECT_DOUBLE_EQ(dis.value(r, S("SAmount")).toDouble(), e.sAmount);
        EXPECT_DOUBLE_EQ(dis.value(r, S("RAmount")).toDouble(), e.rAmount);
        EXPECT_DOUBLE_EQ(dis.value(r, S("DAmount")).toDouble(), e.dAmount);
        const ReportCondition d = reports::drillCondition(*def("frmRptPOSDiscount_T").drill, disCond,
                                                          dis.value(r, S("OperatorId")),
                                                          dis.value(r, S("OperatorName")).toString(),
                                                          dis.value(r, S("Discount")));
        EXPECT_TRUE(d.caption.startsWith(S("[收银员：%1 折扣率：%2  ").arg(dis.value(r, S("OperatorName")).toString())
                                             .arg(e.rate))) << d.caption.toStdString();
        const framework::RowSet lines = open("frmRptPosSale_D", d);
        QStringList bills;
        double amount = 0;
        for (int i = 0; i < lines.rowCount(); ++i) {
            bills << lines.value(i, S("BillNo")).toString();
            amount += lines.value(i, S("Amount")).toDouble();
        }
        EXPECT_EQ(bills, e.bills);
        EXPECT_DOUBLE_EQ(amount, e.rAmount);
    }

    // Member cards: top-ups per card and in detail, and what the member
    // bought, down to the lines of the member's till bill.
    const framework::RowSet top = open("frmRptVIPCard_T", range("frmRptVIPCard_T", from, kToday));
    ASSERT_EQ(top.rowCount(), 1);
    EXPECT_EQ(top.value(0, S("CardNo")).toString(), S("V001"));
    EXPECT_EQ(top.value(0, S("BillCount")).toInt(), 2);
    EXPECT_DOUBLE_EQ(top.value(0, S("Amount")).toDouble(), 280);
    EXPECT_DOUBLE_EQ(top.value(0, S("GiveAmount")).toDouble(), 20);
    EXPECT_EQ(open("frmRptVIPCard_D", range("frmRptVIPCard_D", QDate(2026, 12, 9), kToday)).rowCount(), 1);
    const ReportCondition memCond = range("frmRptInsiderSale_T", from, kToday);
    const framework::RowSet member = open("frmRptInsiderSale_T", memCond);
    ASSERT_EQ(member.rowCount(), 1);
    EXPECT_EQ(member.value(0, S("HolderName")).toString(), S("王会员"));
    EXPECT_EQ(member.value(0, S("BillCount")).toInt(), 1);
    EXPECT_DOUBLE_EQ(member.value(0, S("Amount")).toDouble(), 85);
    EXPECT_DOUBLE_EQ(member.value(0, S("MembDisAmount")).toDouble(), 5);
    const framework::RowSet bought = open("frmRptInsiderSale_D",
                                          reports::drillCondition(*def("frmRptInsiderSale_T").drill, memCond,
                                                                  member.value(0, S("CardID")), S("王会员")));
    ASSERT_EQ(bought.rowCount(), 2);
    EXPECT_DOUBLE_EQ(bought.value(0, S("Amount")).toDouble() + bought.value(1, S("Amount")).toDouble(), 85);
}

TEST_P(ReportsTest, DrillDownShowsExactlyTheLinesBehindTheRow)
{
    const ReportCondition cond = range("frmRptGoodsSale_T", QDate(2026, 12, 3), kToday);
    const framework::RowSet sum = open("frmRptGoodsSale_T", cond);
    const int pen = rowOf(sum, S("GoodsId"), Pen);
    ASSERT_GE(pen, 0);
    const ReportCondition detail =
        reports::drillCondition(*def("frmRptGoodsSale_T").drill, cond, sum.value(pen, S("GoodsId")), S("钢笔"));
    EXPECT_EQ(detail.caption, S("[货品：钢笔  时间段: 2026-12-03至2026-12-10 ]").replace(S("时间段: 2026-12-03至2026-12-10 ]"), cond.caption.mid(1).trimmed()));
    const framework::RowSet lines = open("frmRptGoodsSale_D", detail);
    // From 12-03 on: the cash sale and the return, not the sale of 12-02
    // nor the service.
    ASSERT_EQ(lines.rowCount(), 2);
    double qty = 0;
    for (int r = 0; r < lines.rowCount(); ++r) {
        EXPECT_EQ(lines.value(r, S("GoodsId")).toInt(), Pen);
        qty += lines.value(r, S("Quantity")).toDouble();
    }
    EXPECT_DOUBLE_EQ(qty, sum.value(pen, S("Quantity")).toDouble());

    // A salesman summary row without salesman opens the lines without one.
    const ReportCondition all = range("frmRptExeManSale_T", QDate(2026, 12, 1), kToday);
    const framework::RowSet bySalesman = open("frmRptExeManSale_T", all);
    ASSERT_EQ(bySalesman.rowCount(), 1);
    const ReportCondition none =
        reports::drillCondition(*def("frmRptExeManSale_T").drill, all, bySalesman.value(0, S("ExeManId")), QString());
    EXPECT_EQ(open("frmRptExeManSale_D", none).rowCount(), 4);
}

TEST_P(ReportsTest, PayablesBookAndLedgerEndOnTheSuppliersPayable)
{
    const double payable = num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11"));
    ASSERT_DOUBLE_EQ(payable, 300);
    // The book from 12-03: the purchase is before the range (opening 500),
    // the payment inside it.
    const ReportCondition cond = range("frmRptPay_T", QDate(2026, 12, 3), kToday);
    const framework::RowSet book = open("frmRptPay_T", cond);
    const int s = rowOf(book, S("SupplierId"), Supplier);
    ASSERT_GE(s, 0);
    EXPECT_DOUBLE_EQ(book.value(s, S("Amount_Start")).toDouble(), 500);
    EXPECT_DOUBLE_EQ(book.value(s, S("Amount_Dec")).toDouble(), 200);
    EXPECT_DOUBLE_EQ(book.value(s, S("Amount_End")).toDouble(), payable);

    const ReportCondition ledgerCond =
        reports::drillCondition(*def("frmRptPay_T").drill, cond, Supplier, S("文具厂"));
    const framework::RowSet ledger = open("frmRptPayDetail", ledgerCond);
    ASSERT_EQ(ledger.rowCount(), 2);
    EXPECT_EQ(ledger.value(0, S("BillType")).toString(), S("上期结存"));
    EXPECT_DOUBLE_EQ(ledger.value(0, S("EndAmount")).toDouble(), 500);
    EXPECT_EQ(ledger.value(1, S("BillNo")).toString(), S("FK1"));
    EXPECT_DOUBLE_EQ(ledger.value(1, S("EndAmount")).toDouble(), payable);

    // Over the whole period the ledger runs purchase -> payment.
    const framework::RowSet whole = open("frmRptPayDetail", range("frmRptPayDetail", QDate(2026, 11, 1), kToday));
    ASSERT_EQ(whole.rowCount(), 3);
    EXPECT_DOUBLE_EQ(whole.value(0, S("EndAmount")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(whole.value(1, S("EndAmount")).toDouble(), 500);
    EXPECT_DOUBLE_EQ(whole.value(2, S("EndAmount")).toDouble(), 300);
}

TEST_P(ReportsTest, ReceivablesBookEndsOnEveryClientsReceivable)
{
    const framework::RowSet book = open("frmRptCharge_T", range("frmRptCharge_T", QDate(2026, 12, 3), kToday));
    ASSERT_GE(book.rowCount(), 2);
    for (int r = 0; r < book.rowCount(); ++r) {
        const QVariant id = book.value(r, S("ClientId"));
        const double receive = num(S("SELECT Receive FROM B_Client WHERE ClientId = :id"), {{S("id"), id}});
        EXPECT_DOUBLE_EQ(book.value(r, S("Amount_End")).toDouble(), receive) << id.toInt();
    }
    const int client = rowOf(book, S("ClientId"), Client);
    EXPECT_DOUBLE_EQ(book.value(client, S("Amount_Start")).toDouble(), 290); // the sale on account of 12-02
    EXPECT_DOUBLE_EQ(book.value(client, S("Amount_Dec")).toDouble(), 40);   // the return
}

TEST_P(ReportsTest, StockMovementAddsUpToTheStockTable)
{
    const framework::RowSet rows = open("frmRptGoodsInOut_T", range("frmRptGoodsInOut_T", QDate(2026, 12, 2), kToday));
    const int pen = rowOf(rows, S("GoodsId"), Pen);
    ASSERT_GE(pen, 0);
    EXPECT_DOUBLE_EQ(rows.value(pen, S("StockQty_S")).toDouble(), 100);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const double s = rows.value(r, S("StockQty_S")).toDouble(), in = rows.value(r, S("InQty")).toDouble(),
                     out = rows.value(r, S("OutQty")).toDouble(), e = rows.value(r, S("StockQty_E")).toDouble();
        EXPECT_DOUBLE_EQ(s + in - out, e);
        const double table = num(S("SELECT SUM(Quantity) FROM D_Stock WHERE GoodsId = :g"),
                                 {{S("g"), rows.value(r, S("GoodsId"))}});
        EXPECT_DOUBLE_EQ(e, table) << rows.value(r, S("GoodsCode")).toString().toStdString();
    }
    // Per store: store 2 got 20 and sold 10.
    framework::ConditionRow store;
    store.eName = S("StoreId");
    store.tableName = S("s");
    store.dType = framework::dtype::UnquotedEqual;
    store.rType = 13;
    store.op = framework::operatorsFor(framework::dtype::UnquotedEqual).value(0);
    store.cValue1 = QString::number(Store2);
    store.cValue = S("门店");
    const framework::RowSet two = open("frmRptGoodsInOut_T", range("frmRptGoodsInOut_T", QDate(2026, 12, 1), kToday, {store}));
    const int p2 = rowOf(two, S("GoodsId"), Pen);
    ASSERT_GE(p2, 0);
    EXPECT_DOUBLE_EQ(two.value(p2, S("StockQty_E")).toDouble(), stock(Pen, Store2));

    // The movement detail of the pen runs to the same closing stock.
    const framework::RowSet lines = open("frmRptGoodsInOut_D", range("frmRptGoodsInOut_D", QDate(2026, 12, 2), kToday));
    double last = 0;
    for (int r = 0; r < lines.rowCount(); ++r)
        if (lines.value(r, S("GoodsId")).toInt() == Pen)
            last = lines.value(r, S("Balance")).toDouble();
    EXPECT_DOUBLE_EQ(last, rows.value(pen, S("StockQty_E")).toDouble());
}

// The stock movement list orders every row by goods before its first one;
// its first screen is the rows of the first twenty stock goods by code, a
// beginning of the whole list, cell by cell (running balances included),
// and the rest follows with every row. A condition that leaves none of
// those goods shows an empty first screen and then its rows.
TEST_P(ReportsTest, StockMovementListShowsItsFirstGoodsFirstAndThenEveryRow)
{
    addFolders();

    const reports::ReportDef &d = def("frmRptGoodsInOut_D");
    ASSERT_FALSE(d.firstScreen.isEmpty());
    const ReportCondition cond = range("frmRptGoodsInOut_D", QDate(2026, 12, 1), kToday);
    const framework::RowSet all = open("frmRptGoodsInOut_D", cond);

    framework::RowSet first = openFirst("frmRptGoodsInOut_D", cond, d.firstScreen);
    EXPECT_FALSE(first.isComplete());
    QStringList firstCodes, expectedCodes;
    for (int r = 0; r < first.rowCount(); ++r)
        if (!firstCodes.contains(first.value(r, S("GoodsCode")).toString()))
            firstCodes << first.value(r, S("GoodsCode")).toString();
    for (int i = 1; i <= 20; ++i)
        expectedCodes << S("A%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(firstCodes, expectedCodes);
    expectSameRows(first, all, first.rowCount(), "frmRptGoodsInOut_D");
    // A01: an opening stock of 1, its purchase (two lines, one row) brings
    // it to 16, its sale takes it to 14.
    const int a01 = rowOf(first, S("GoodsCode"), S("A01"));
    ASSERT_GE(a01, 0);
    EXPECT_DOUBLE_EQ(first.value(a01, S("Balance")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(first.value(a01 + 1, S("Balance")).toDouble(), 16);
    EXPECT_DOUBLE_EQ(first.value(a01 + 2, S("Balance")).toDouble(), 14);

    first.fetchRest();
    EXPECT_TRUE(first.isComplete());
    EXPECT_EQ(first.rowCount(), all.rowCount());
    expectSameRows(first, all, all.rowCount(), "frmRptGoodsInOut_D");
    EXPECT_GE(rowOf(first, S("GoodsCode"), S("A24")), 0);
    EXPECT_GE(rowOf(first, S("GoodsCode"), S("G11")), 0);

    ReportCondition pen = range("frmRptGoodsInOut_D", QDate(2026, 12, 1), kToday, {goodsNameContains(S("钢笔"))});
    framework::RowSet penRows = openFirst("frmRptGoodsInOut_D", pen, d.firstScreen);
    EXPECT_EQ(penRows.rowCount(), 0);
    EXPECT_FALSE(penRows.isComplete());
    penRows.fetchRest();
    ASSERT_GT(penRows.rowCount(), 0);
    for (int r = 0; r < penRows.rowCount(); ++r)
        EXPECT_EQ(penRows.value(r, S("GoodsId")).toInt(), Pen);
}

// Every report that declares a first screen: its first rows are the
// beginning of its whole list, cell by cell, and the rest read after them
// is the whole list. The declared number of goods, clients or salesmen is
// cut to one and the days to two, so that the narrowing leaves rows out of this
// small business.
TEST_P(ReportsTest, FirstScreensAreTheBeginningOfTheWholeList)
{
    addFolders();
    // A cash sale without a client (the forms refuse one; older data and
    // imports may hold them): its rows begin the client summaries on SQLite
    // (NULL sorts first) and end them on PostgreSQL.
    c->execBatch(S("INSERT INTO O_Sale2 (BillNo, BillDate, StoreId, Amount) VALUES ('XKNULL', '2026-12-05', 11, 3);"
                   "INSERT INTO O_Sale2Detail (BillNo, ItemNo, GoodsId, Quantity, Price, TaxRate, CPrice, Amount) "
                   "VALUES ('XKNULL', 1, 101, 1, 3, 0, 1, 3)"));
    bills::Bill second = bill("Sale1", {{S("BillDate"), S("2026-12-05")}, {S("ClientId"), 12}, {S("StoreId"), Store1}},
                              {line(124, 1, 3)});
    const QString secondNo = save(second);
    // Two salesmen, each on one sale; the other sales have none.
    c->execBatch(S("INSERT INTO B_Employ (EmployId, Code, Name) VALUES (21, 'E1', '张三'), (22, 'E2', '李四')"));
    c->exec(S("UPDATE O_Sale1 SET ExeManId = 21 WHERE BillNo = :n"), {{S("n"), saleNo}});
    c->exec(S("UPDATE O_Sale1 SET ExeManId = 22 WHERE BillNo = :n"), {{S("n"), secondNo}});
    static const QRegularExpression keyLimit(QStringLiteral("ORDER BY k\\.Code LIMIT \\d+"));
    QStringList declared;
    for (const reports::ReportDef &d : reports::reportDefs()) {
        if (d.firstScreen.isEmpty() && d.firstScreenDays == 0)
            continue;
        const QByteArray code = d.moduleCode.toUtf8();
        declared << d.moduleCode;
        ReportCondition cond = range(code.constData(), QDate(2026, 12, 1), kToday);
        QString narrowed = reports::firstScreenCondition(d, cond);
        ASSERT_FALSE(narrowed.isEmpty()) << code.constData();
        if (d.firstScreenDays > 0) {
            // The declared days from the range's start; here its first two.
            EXPECT_EQ(cond.params.value(S("zgFirstScreenTo")).toString(),
                      QDate(2026, 12, 1).addDays(d.firstScreenDays).toString(Qt::ISODate));
            cond.params.insert(S("zgFirstScreenTo"), S("2026-12-03"));
        } else {
            ASSERT_TRUE(keyLimit.match(narrowed).hasMatch()) << code.constData();
            narrowed.replace(keyLimit, S("ORDER BY k.Code LIMIT 1"));
        }
        const framework::RowSet all = open(code.constData(), cond);
        framework::RowSet first = openFirst(code.constData(), cond, narrowed);
        EXPECT_FALSE(first.isComplete()) << code.constData();
        EXPECT_GT(first.rowCount(), 0) << code.constData();
        EXPECT_LT(first.rowCount(), all.rowCount()) << code.constData();
        expectSameRows(first, all, first.rowCount(), code.constData());
        first.fetchRest();
        EXPECT_EQ(first.rowCount(), all.rowCount()) << code.constData();
        expectSameRows(first, all, all.rowCount(), code.constData());
    }
    EXPECT_EQ(declared.size(), 11) << declared.join(S(", ")).toStdString();

    // Without a date range the report reads its whole statement at once.
    const reports::ReportDef &perBill = def("frmRptSaleProfit_B");
    const reports::ConditionResult none = reports::reportConditionFromRows(perBill, {});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(reports::firstScreenCondition(perBill, none.condition).isEmpty());
}

// Opening stock typed in with the goods lives in D_Stock alone, without a
// bill: the stock movement reports count it (backwards from D_Stock), and a
// bill dated after the range stays out of the range's closing stock.
TEST_P(ReportsTest, StockMovementCountsOpeningStockAndStopsAtTheRangeEnd)
{
    c->exec(S("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (:g, :s, 40)"), {{S("g"), PartA}, {S("s"), Store1}});
    bills::Bill later = bill("Buy", {{S("BillDate"), S("2026-12-20")}, {S("SupplierId"), Supplier}, {S("StoreId"), Store1}},
                             {line(PartA, 7, 3)});
    save(later);
    const struct
    {
        QDate from, to;
        int goods;
        double opening, in, out, closing;
    } cases[] = {
        {QDate(2026, 12, 1), kToday, PartA, 40, 0, 0, 40},
        {QDate(2026, 12, 2), QDate(2026, 12, 25), PartA, 40, 7, 0, 47},
        {QDate(2026, 12, 21), QDate(2026, 12, 25), PartA, 47, 0, 0, 47},
        // Pens: bought 100, 20 moved between stores, 30 and 10 sold, 5 back.
        {QDate(2026, 12, 1), kToday, Pen, 0, 125, 60, 65},
        {QDate(2026, 12, 3), kToday, Pen, 70, 5, 10, 65},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.from.toString(Qt::ISODate).toStdString() + " " + std::to_string(k.goods));
        const framework::RowSet rows = open("frmRptGoodsInOut_T", range("frmRptGoodsInOut_T", k.from, k.to));
        const int r = rowOf(rows, S("GoodsId"), k.goods);
        ASSERT_GE(r, 0);
        EXPECT_DOUBLE_EQ(rows.value(r, S("StockQty_S")).toDouble(), k.opening);
        EXPECT_DOUBLE_EQ(rows.value(r, S("InQty")).toDouble(), k.in);
        EXPECT_DOUBLE_EQ(rows.value(r, S("OutQty")).toDouble(), k.out);
        EXPECT_DOUBLE_EQ(rows.value(r, S("StockQty_E")).toDouble(), k.closing);
        for (int i = 0; i < rows.rowCount(); ++i)
            EXPECT_NEAR(rows.value(i, S("StockAmt_S")).toDouble() + rows.value(i, S("InAmount")).toDouble()
                            - rows.value(i, S("OutAmount")).toDouble(),
                        rows.value(i, S("StockAmt_E")).toDouble(), 0.005);

        // The all-in-one table: the same opening and closing stock.
        const framework::RowSet all = open("frmRptInOutItem_T", range("frmRptInOutItem_T", k.from, k.to));
        const int a = rowOf(all, S("GoodsId"), k.goods);
        ASSERT_GE(a, 0);
        EXPECT_DOUBLE_EQ(all.value(a, S("StockQty_S")).toDouble(), k.opening);
        EXPECT_DOUBLE_EQ(all.value(a, S("StockQty_E")).toDouble(), k.closing);

        // The movement list opens on the opening stock and runs to the closing.
        const framework::RowSet lines = open("frmRptGoodsInOut_D", range("frmRptGoodsInOut_D", k.from, k.to));
        QList<double> balances;
        for (int i = 0; i < lines.rowCount(); ++i)
            if (lines.value(i, S("GoodsId")).toInt() == k.goods)
                balances << lines.value(i, S("Balance")).toDouble();
        ASSERT_FALSE(balances.isEmpty());
        EXPECT_DOUBLE_EQ(balances.first(), k.opening);
        EXPECT_DOUBLE_EQ(balances.last(), k.closing);
    }
    // Each kind in its column over the first days.
    const framework::RowSet all = open("frmRptInOutItem_T", range("frmRptInOutItem_T", QDate(2026, 12, 1), kToday));
    const int pen = rowOf(all, S("GoodsId"), Pen);
    ASSERT_GE(pen, 0);
    const struct
    {
        const char *column;
        double quantity;
    } kinds[] = {{"BuyQty", 100}, {"Sale1Qty", 30}, {"Sale2Qty", 10}, {"SReturnQty", 5}, {"MoveInQty", 20}, {"MoveOutQty", 20}};
    for (const auto &k : kinds)
        EXPECT_DOUBLE_EQ(all.value(pen, S(k.column)).toDouble(), k.quantity) << k.column;
}

TEST_P(ReportsTest, CurrentStockTotalsEqualTheStockTable)
{
    const ReportCondition cond = reports::defaultReportCondition(def("frmRptStock_Curr"), kToday);
    const QVariantMap t = totals("frmRptStock_Curr", cond, {S("Quantity")});
    EXPECT_DOUBLE_EQ(t.value(S("Quantity")).toDouble(), num(S("SELECT SUM(Quantity) FROM D_Stock")));
}

TEST_P(ReportsTest, HostileTextMatchesLiterallyAndReversedDatesAreRefused)
{
    c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, CPrice, IsStock, IsCombine) "
              "VALUES (21, 'G21', '50%''s 笔', '支', 0, 1, 0)"));
    const struct
    {
        const char *text;
        int rows;
    } cases[] = {{"50%'s", 0}, {"%", 0}, {"'; DROP TABLE B_Goods; --", 0}, {"钢", 1}};
    for (const auto &k : cases) {
        const framework::RowSet rows = open(
            "frmRptGoodsSale_T", range("frmRptGoodsSale_T", QDate(2026, 12, 1), kToday, {goodsNameContains(S(k.text))}));
        EXPECT_EQ(rows.rowCount(), k.rows) << k.text;
    }
    EXPECT_EQ(count(S("B_Goods")), 6);

    const reports::ConditionResult reversed = reports::reportConditionFromRows(
        def("frmRptGoodsSale_T"), {reports::dateRangeRow(S("s.BillDate"), kToday, QDate(2026, 12, 1))});
    EXPECT_FALSE(reversed.ok());
    EXPECT_EQ(reversed.message, reports::reportmsg::dateOrder());
    const reports::ConditionResult noDate = reports::reportConditionFromRows(def("frmRptPay_T"), {});
    EXPECT_EQ(noDate.message, reports::reportmsg::chooseStartDate());
}


// A report that reads its lines kind by kind ("/*each V*/ ... /*end*/")
// shows exactly the rows, in the same order, of the same text read over the
// union view (the markers are comments, so the unexpanded text runs as is):
// with the date range alone and narrowed by a goods name, which only the
// joins inside each kind can see.
TEST_P(ReportsTest, ReportsReadKindByKindShowTheRowsOfTheUnionView)
{
    const framework::ConditionRow name = goodsNameContains(S("笔"));
    int checked = 0;
    for (const reports::ReportDef &d : reports::reportDefs()) {
        const QString sql = framework::Dictionary(*c).GetViewSql(d.moduleCode);
        if (!sql.contains(S("/*each ")))
            continue;
        ++checked;
        SCOPED_TRACE(d.moduleCode.toStdString());
        QList<ReportCondition> conds{reports::defaultReportCondition(d, kToday)};
        const qsizetype slot = sql.indexOf(S("%s"));
        if (d.dateColumn == S("s.BillDate") && slot > sql.indexOf(S("/*each ")) && slot < sql.indexOf(S("/*end*/")))
            conds << range(d.moduleCode.toUtf8().constData(), QDate(2026, 12, 1), kToday, {name});
        // The forms of the expansion: the one SQLite merges (grouped kinds
        // spelling their collation, which PostgreSQL does not know) and
        // the one PostgreSQL merges (a detail's kinds ordered in
        // sub-selects), which reads the same on SQLite.
        QList<QPair<ReportCondition, QString>> runs;
        const QList<db::Driver> forms = c->driver() == db::Driver::Postgres
                                            ? QList<db::Driver>{db::Driver::Postgres}
                                            : QList<db::Driver>{db::Driver::Sqlite, db::Driver::Postgres};
        for (const ReportCondition &cond : conds)
            for (const db::Driver form : forms)
                runs.append({cond, reports::expandLineArms(sql, form)});
        for (const auto &[cond, expanded] : runs) {
            const QString where = cond.sql.isEmpty() ? S("1=1") : cond.sql;
            framework::RowSet byKind, whole;
            byKind.load(*c, QString(expanded).replace(S("%s"), where), cond.params);
            whole.load(*c, QString(sql).replace(S("%s"), where), cond.params);
            ASSERT_EQ(byKind.columns(), whole.columns());
            ASSERT_EQ(byKind.rowCount(), whole.rowCount()) << cond.sql.toStdString();
            EXPECT_GT(byKind.rowCount(), 0);
            for (int r = 0; r < whole.rowCount(); ++r)
                for (int k = 0; k < whole.columnCount(); ++k) {
                    const QVariant a = byKind.value(r, k), b = whole.value(r, k);
                    bool na = false, nb = false;
                    const double x = a.toDouble(&na), y = b.toDouble(&nb);
                    if (na && nb)
                        EXPECT_NEAR(x, y, 1e-9) << r << " " << whole.columns().at(k).toStdString();
                    else
                        EXPECT_EQ(a.toString(), b.toString()) << r << " " << whole.columns().at(k).toStdString();
                }
        }
    }
    // The sales summaries and details, the profit reports and statement.
    EXPECT_GE(checked, 15);
}

// Reports whose kinds come grouped in the order of the heads' index reach
// their first row without sorting a year of lines (SQLite's plan shows
// every sort; PostgreSQL chooses by its statistics).
TEST_P(ReportsTest, PerBillProfitSortsNothingBeforeItsFirstRow)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "the plan is SQLite's";
    const reports::ReportDef *d = reports::reportDef(S("frmRptSaleProfit_B"));
    ASSERT_NE(d, nullptr);
    const ReportCondition cond = range("frmRptSaleProfit_B", QDate(2026, 1, 1), kToday, {});
    const QString sql = reports::reportSql(framework::Dictionary(*c).GetViewSql(d->moduleCode), cond, c->driver());
    QSqlQuery plan = c->exec(S("EXPLAIN QUERY PLAN ") + sql, cond.params);
    QStringList steps;
    while (plan.next())
        steps << plan.value(3).toString();
    EXPECT_FALSE(steps.join(S("\n")).contains(S("TEMP B-TREE"))) << steps.join(S("\n")).toStdString();
    EXPECT_TRUE(steps.join(S("\n")).contains(S("ix_o_sale1_billdate_billno"))) << steps.join(S("\n")).toStdString();
}

TEST(ReportLineArms, BlocksRepeatPerKindAndBadBlocksAreRefused)
{
    const QString sql = QStringLiteral("select * from (/*each vRptSaleLine*/select s.X from vRptSaleLine s "
                                       "where %s/*end*/) s order by X");
    const QString out = reports::expandLineArms(sql);
    EXPECT_EQ(out.count(QStringLiteral(" union all")), 2);
    for (const QString &arm : reports::lineViewArms(QStringLiteral("vRptSaleLine")))
        EXPECT_TRUE(out.contains(QStringLiteral("from %1 s").arg(arm))) << arm.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("vRptSaleLine s")));
    EXPECT_EQ(out.count(QStringLiteral("%s")), 3);
    EXPECT_TRUE(out.endsWith(QStringLiteral(") s order by X")));
    // A detail (one block ordered after it) for PostgreSQL: each kind ordered
    // in a sub-select, the union ordered again.
    const QString detail = QStringLiteral("/*each vRptSaleLine*/select s.X as X from vRptSaleLine s where %s/*end*/\n"
                                          " order by X");
    EXPECT_EQ(reports::expandLineArms(detail), reports::expandLineArms(detail, db::Driver::Sqlite));
    const QString pg = reports::expandLineArms(detail, db::Driver::Postgres);
    EXPECT_TRUE(pg.startsWith(QStringLiteral("select * from (")));
    EXPECT_EQ(pg.count(QStringLiteral("order by X")), 4);
    EXPECT_TRUE(pg.endsWith(QStringLiteral(") zg_kinds\n order by X")));
    // Summaries are the same text for both.
    EXPECT_EQ(reports::expandLineArms(sql, db::Driver::Postgres), out);
    // Kinds grouped and merged in the statement's order: for SQLite the
    // plain columns of each kind's closing GROUP BY spell their collation
    // (as SQLite spells the order it merges in); anything else as written.
    const QString grouped = QStringLiteral("/*each vRptSaleLine*/select s.D as D, sum(s.A) as A from vRptSaleLine s "
                                           "where %s group by s.D, s.N/*end*/\n order by D");
    const QString lite = reports::expandLineArms(grouped, db::Driver::Sqlite);
    EXPECT_EQ(lite.count(QStringLiteral("group by s.D COLLATE BINARY, s.N COLLATE BINARY")), 3) << lite.toStdString();
    EXPECT_FALSE(reports::expandLineArms(grouped, db::Driver::Postgres).contains(QStringLiteral("COLLATE")));
    for (const char *asWritten : {"group by s.D having sum(s.A) > 0", "group by s.D, RoundTo(s.A, 2)"}) {
        const QString text = QStringLiteral("/*each vRptSaleLine*/select s.D as D from vRptSaleLine s where %s ")
                             + QString::fromUtf8(asWritten) + QStringLiteral("/*end*/\n order by D");
        EXPECT_FALSE(reports::expandLineArms(text, db::Driver::Sqlite).contains(QStringLiteral("COLLATE"))) << asWritten;
    }
    // The kinds found by name are exactly the views each union is made of.
    for (const char *union_ : {"vRptSaleLine", "vRptStockLine"}) {
        const QStringList arms = reports::lineViewArms(QString::fromUtf8(union_));
        const db::ViewDef *v = db::Schema::account().view(QString::fromUtf8(union_));
        ASSERT_NE(v, nullptr) << union_;
        EXPECT_EQ(v->sql.count(QStringLiteral("union all"), Qt::CaseInsensitive) + 1, arms.size()) << union_;
        for (const QString &arm : arms)
            EXPECT_TRUE(v->sql.contains(QStringLiteral("from ") + arm)) << arm.toStdString();
    }
    EXPECT_TRUE(reports::lineViewArms(QStringLiteral("vRptBuyLine")).isEmpty());
    // Text without blocks is left alone.
    EXPECT_EQ(reports::expandLineArms(QStringLiteral("select 1 from vRptSaleLine s where %s")),
              QStringLiteral("select 1 from vRptSaleLine s where %s"));
    for (const char *bad : {"/*each vRptNoSuchLine*/ select 1 /*end*/", "/*each vRptSaleLine*/ select 1",
                            "select 1 /*end*/", "/*each vRptSaleLine*/ /*each vRptSaleLine*/ x /*end*/ /*end*/"})
    {
        EXPECT_THROW(reports::expandLineArms(QString::fromUtf8(bad)), std::invalid_argument) << bad;
        // A report still runs such text as written: the markers are comments.
        EXPECT_EQ(reports::reportSql(QString::fromUtf8(bad), {}, db::Driver::Sqlite), QString::fromUtf8(bad)) << bad;
    }
}

TEST_P(ReportsTest, BankBookAndLedgerEndOnEveryAccountsBalance)
{
    const ReportCondition cond = range("frmRptBank_T", QDate(2026, 12, 4), kToday);
    const framework::RowSet book = open("frmRptBank_T", cond);
    ASSERT_GE(book.rowCount(), 1);
    for (int r = 0; r < book.rowCount(); ++r) {
        const QVariant id = book.value(r, S("BankId"));
        EXPECT_DOUBLE_EQ(book.value(r, S("Amount_End")).toDouble(),
                         num(S("SELECT Amount FROM B_Bank WHERE BankId = :id"), {{S("id"), id}}))
            << id.toInt();
    }
    const int bank = rowOf(book, S("BankId"), Bank);
    EXPECT_DOUBLE_EQ(book.value(bank, S("Amount_Start")).toDouble(), 90); // the cash sale of 12-03
    EXPECT_DOUBLE_EQ(book.value(bank, S("Amount_Dec")).toDouble(), 200);  // the payment of 12-05
    const framework::RowSet ledger =
        open("frmRptBank_D", reports::drillCondition(*def("frmRptBank_T").drill, cond, Bank, S("建设银行")));
    ASSERT_EQ(ledger.rowCount(), 2);
    EXPECT_EQ(ledger.value(0, S("BillType")).toString(), S("期初结存"));
    EXPECT_DOUBLE_EQ(ledger.value(1, S("EndAmount")).toDouble(), -110);
}

TEST_P(ReportsTest, ProfitStatementSalesMinusCostIsTheSumOverTheLines)
{
    // Other income and expenses inside the range count; those of November
    // do not.
    c->exec(S("INSERT INTO C_Income (BillNo, BillDate, Amount) VALUES ('SR1', '2026-12-06', 30), ('SR0', '2026-11-20', 1000)"));
    c->exec(S("INSERT INTO C_Expense (BillNo, BillDate, Amount) VALUES ('FY1', '2026-12-07', 12.5), ('FY0', '2026-11-20', 1000)"));
    const framework::RowSet rows = open("frmRptProfitTotal", range("frmRptProfitTotal", QDate(2026, 12, 1), kToday));
    ASSERT_EQ(rows.rowCount(), 6);
    const double sales = rows.value(0, S("Amount")).toDouble(), cost = rows.value(1, S("Amount")).toDouble();
    const double lines = num(S("SELECT (SELECT SUM(Amount) FROM O_Sale1Detail) + (SELECT SUM(Amount) FROM O_Sale2Detail)"
                               " - (SELECT SUM(Amount) FROM O_SReturnDetail)"));
    const double lineCost = num(S("SELECT (SELECT SUM(Quantity * CPrice) FROM O_Sale1Detail)"
                                  " + (SELECT SUM(Quantity * CPrice) FROM O_Sale2Detail)"
                                  " - (SELECT SUM(Quantity * CPrice) FROM O_SReturnDetail)"));
    EXPECT_DOUBLE_EQ(sales, lines); // no tax in the fixture
    EXPECT_NEAR(cost, lineCost, 0.005 * 4);
    EXPECT_DOUBLE_EQ(rows.value(2, S("Amount")).toDouble(), sales - cost);
    EXPECT_DOUBLE_EQ(rows.value(3, S("Amount")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(rows.value(4, S("Amount")).toDouble(), 12.5);
    EXPECT_NEAR(rows.value(5, S("Amount")).toDouble(), sales - cost + 30 - 12.5, 1e-9);
    const QStringList items{S("一、销售收入"), S("减：销售成本"), S("二、销售毛利"), S("加：其它收入"), S("减：费用开支"),
                            S("三、经营利润")};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(rows.value(r, S("ItemNo")).toInt(), r + 1);
        EXPECT_EQ(rows.value(r, S("ItemName")).toString().trimmed(), items[r]);
    }
}

TEST_P(ReportsTest, AlertsOpenOnEverythingUpToToday)
{
    c->exec(S("INSERT INTO O_SOrder (BillNo, BillDate, ClientId, DeliveryDate, Amount) VALUES "
              "('DD1', '2026-12-01', 11, '2026-12-09', 10), ('DD2', '2026-12-01', 11, '2026-12-20', 10)"));
    const ReportCondition cond = reports::defaultReportCondition(def("frmRptSOrderAlert"), kToday);
    EXPECT_EQ(cond.caption, S("[ 截止日期: 2026-12-10 ]"));
    const framework::RowSet rows = open("frmRptSOrderAlert", cond);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, S("BillNo")).toString(), S("DD1"));
}

TEST_P(ReportsTest, ShelfLifeAlertLooksThirtyDaysAhead)
{
    c->exec(S("UPDATE D_Stock SET ValidDate = '2027-01-09' WHERE GoodsId = 11 AND StoreId = 11"));
    c->exec(S("UPDATE D_Stock SET ValidDate = '2027-01-10' WHERE GoodsId = 11 AND StoreId = 12"));
    const ReportCondition cond = reports::defaultReportCondition(def("frmRptJobNoAlarm"), kToday);
    EXPECT_EQ(cond.caption, S("[ 截止日期: 2027-01-09 ]"));
    const framework::RowSet rows = open("frmRptJobNoAlarm", cond);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.value(0, S("StoreId")).toInt(), Store1);
}

TEST_P(ReportsTest, DateRangesReachTheBillDateIndexes)
{
    // The plan of a detail report over ten days searches each kind's head
    // by its BillDate index (on PostgreSQL with sequential scans off: the
    // fixture is too small for the planner to prefer an index by itself).
    ReportCondition cond;
    cond.sql = S("s.BillDate >= '2026-12-01' AND s.BillDate < '2026-12-11'");
    const struct
    {
        const char *report;
        QStringList indexes;
    } cases[] = {{"frmRptGoodsSale_D", {S("ix_o_sale1_billdate"), S("ix_o_sale2_billdate"), S("ix_o_sreturn_billdate")}},
                 {"frmRptGoodsBuy_D", {S("ix_i_buy_billdate"), S("ix_i_breturn_billdate")}}};
    const bool pg = GetParam() == Backend::Postgres;
    if (pg)
        c->exec(S("SET enable_seqscan = off"));
    for (const auto &k : cases) {
        const QString sql = reports::reportSql(framework::Dictionary(*c).GetViewSql(S(k.report)), cond, c->driver());
        QStringList plan;
        QSqlQuery q = c->exec((pg ? S("EXPLAIN ") : S("EXPLAIN QUERY PLAN ")) + sql);
        while (q.next())
            plan << q.value(q.record().count() - 1).toString();
        const QString text = plan.join(QLatin1Char('\n')).toLower();
        for (const QString &ix : k.indexes)
            EXPECT_TRUE(text.contains(ix)) << k.report << " " << ix.toStdString() << "\n" << text.toStdString();
    }
    if (pg)
        c->exec(S("RESET enable_seqscan"));
}

TEST_P(ReportsTest, StockPivotHasAColumnPerStoreAndGainsOneForANewStore)
{
    reports::writeGoodsStockPivot(*c, S("frmRptGoodsStock"));
    framework::RowSet rows = open("frmRptGoodsStock", {});
    int pen = rowOf(rows, S("GoodsId"), Pen);
    ASSERT_GE(pen, 0);
    EXPECT_DOUBLE_EQ(rows.value(pen, S("Store11")).toDouble(), stock(Pen, Store1));
    EXPECT_DOUBLE_EQ(rows.value(pen, S("Store12")).toDouble(), stock(Pen, Store2));
    EXPECT_DOUBLE_EQ(rows.value(pen, S("TotalQty")).toDouble(), stock(Pen, Store1) + stock(Pen, Store2));

    c->exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (13, 'S3', '二号''仓')"));
    reports::writeGoodsStockPivot(*c, S("frmRptGoodsStock"));
    rows = open("frmRptGoodsStock", {});
    pen = rowOf(rows, S("GoodsId"), Pen);
    EXPECT_DOUBLE_EQ(rows.value(pen, S("Store13")).toDouble(), 0);
    QStringList captions;
    for (const framework::FieldDef &f : framework::Dictionary(*c).LoadFieldList(S("frmRptGoodsStock")))
        captions << f.cFieldName;
    EXPECT_EQ(captions.mid(4, 4), (QStringList{S("总仓"), S("门店"), S("二号'仓"), S("合计")}));
}

ZG_BOTH_BACKENDS(ReportsTest);

} // namespace
} // namespace zg::test
