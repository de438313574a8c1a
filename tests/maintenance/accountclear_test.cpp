// Emptying an account set and deleting old bills, on the demo shop's three
// months of business: what is kept, what is emptied, the balances and stock
// after each, and the consistency check after each.
#include "bills/check.h"
#include "common/testenv.h"
#include "maintenance/accountclear.h"
#include "maintenance/demodata.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace zg;
using namespace zg::test;

namespace {

// A fixed working date makes the demo data and every date cut below reproducible on every run.
const QDate kWorkingDate(2026, 11, 18);

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

class AccountClear : public BackendTest
{
protected:
    // Stops before touching the database when the base setup skipped the backend or failed,
    // leaving c null.
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(S("clear"));
        maintenance::generateDemoData(*c, kWorkingDate);
        // An extra non-manager operator with one right, so the full clear can be checked to drop
        // the rights of operators it removes.
        c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (7, '07', '收银员', 0)"));
        c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('07', 'frmGoods', '001')"));
    }
    void TearDown() override
    {
        // The connection is released before the base teardown runs.
        c.reset();
        BackendTest::TearDown();
    }

    qlonglong count(const QString &table, const QString &where = S("1=1"))
    {
        // Builds the SQL by substitution; the default condition 1=1 counts every row.
        return c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toLongLong();
    }
    /// The rows of a query as text lines, in its order.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        // Every value, ids included, goes through Money::fromDb, so numbers read as the same text
        // on both backends; the cells of a row are joined by '|', giving for example "1|1".
        QSqlQuery q = c->exec(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << Money::fromDb(q.value(i)).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList balances()
    {
        // Supplier, client and bank balances concatenated, each in id order, so two calls compare
        // row for row.
        return rows(S("SELECT SupplierId, Payable, PrePay FROM B_Supplier ORDER BY SupplierId"))
               + rows(S("SELECT ClientId, Receive, PreReceive FROM B_Client ORDER BY ClientId"))
               + rows(S("SELECT BankId, Amount FROM B_Bank ORDER BY BankId"));
    }
    QStringList stock() { return rows(S("SELECT GoodsId, StoreId, Quantity FROM D_Stock ORDER BY GoodsId, StoreId")); }
    void expectConsistent()
    {
        // Each difference is reported as a separate non-fatal failure, so all of them show rather
        // than only the first.
        for (const bills::Difference &d : bills::checkAccount(*c))
            ADD_FAILURE() << bills::describe(d).toStdString();
    }

    std::unique_ptr<db::Connection> c;
};

ZG_BOTH_BACKENDS(AccountClear);

TEST_P(AccountClear, KeepingMasterDataEmptiesTheBusinessAndZeroesTheBalances)
{
    // Checked before the clear too, so a failure afterwards points at the clear and not at the
    // demo data.
    expectConsistent();
    const qlonglong goods = count(S("B_Goods")), clients = count(S("B_Client")), operators = count(S("B_Operator"));
    // Preconditions: without sales and non-zero payables in the demo data the checks below would
    // pass trivially.
    ASSERT_GT(count(S("O_Sale1")), 0);
    ASSERT_GT(count(S("B_Supplier"), S("Payable <> 0")), 0);
    QList<int> steps;
    // true keeps the master data; the callback records each progress value.
    maintenance::clearAccountSet(*c, true, [&](int p) { steps << p; });

    EXPECT_EQ(count(S("B_Goods")), goods);
    EXPECT_EQ(count(S("B_Client")), clients);
    EXPECT_EQ(count(S("B_Operator")), operators);
    for (const char *t : {"I_Buy", "I_BuyDetail", "O_Sale1", "O_Sale1Detail", "O_Sale2", "I_Pay", "O_Charge", "D_Stock",
                          "D_Check", "D_Move", "C_Expense", "PosBill", "O_ClientPrice"})
        EXPECT_EQ(count(S(t)), 0) << t;
    EXPECT_EQ(count(S("B_Client"), S("FirstReceive <> 0 OR PreReceive <> 0 OR Receive <> 0")), 0);
    EXPECT_EQ(count(S("B_Supplier"), S("FirstPay <> 0 OR PrePay <> 0 OR Payable <> 0")), 0);
    EXPECT_EQ(count(S("B_Bank"), S("FirstAmount <> 0 OR Amount <> 0")), 0);
    // Progress must end at 100 and never go down.
    EXPECT_EQ(steps.last(), 100);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    expectConsistent();
}

TEST_P(AccountClear, ClearingEverythingLeavesTheRowsOfANewAccountSet)
{
    // Recorded before the full clear, to show that these rows survive it.
    const qlonglong payTypes = count(S("B_PayType")), views = count(S("S_VTable")), modules = count(S("S_Module"));
    // false clears master data too, and no progress callback is passed.
    maintenance::clearAccountSet(*c, false);

    for (const char *t : {"B_Goods", "B_Supplier", "B_Store", "I_Buy", "O_Sale1", "D_Stock", "B_GoodsType"})
        EXPECT_EQ(count(S(t)), 0) << t;
    // Only operator 1, a system manager, remains; through rows() both columns read as plain
    // numbers.
    EXPECT_EQ(rows(S("SELECT OperatorId, SysManager FROM B_Operator")), QStringList{S("1|1")});
    // || concatenates text on both backends, so code and name are checked in one value.
    EXPECT_EQ(c->scalar(S("SELECT Code || Name FROM B_Operator")).toString(), S("01系统管理员"));
    EXPECT_TRUE(c->scalar(S("SELECT Password FROM B_Operator")).isNull());
    QStringList banks;
    for (QSqlQuery q = c->exec(S("SELECT Name FROM B_Bank ORDER BY BankId")); q.next();)
        banks << q.value(0).toString();
    EXPECT_EQ(banks, (QStringList{S("现金"), S("工商银行")}));
    EXPECT_EQ(count(S("B_SIOType")), 4);
    EXPECT_EQ(count(S("B_IEType")), 2);
    // Payment methods and the dictionary stay; rights of removed operators go.
    EXPECT_EQ(count(S("B_PayType")), payTypes);
    EXPECT_EQ(count(S("S_VTable")), views);
    EXPECT_EQ(count(S("S_Module")), modules);
    EXPECT_EQ(count(S("S_UserRight"), S("UserCode = '07'")), 0);
    expectConsistent();
}

TEST_P(AccountClear, DeletingEveryKindBeforeADateKeepsStockAndBalances)
{
    // With the working date 2026-11-18 the cut is 2026-10-19.
    const QDate cut = kWorkingDate.addDays(-30);
    const QStringList stockBefore = stock(), balancesBefore = balances();
    // BillDate is compared with ISO date text; these bills are after the cut and must survive the
    // deletion.
    const qlonglong later = count(S("O_Sale1"), S("BillDate > '") + cut.toString(Qt::ISODate) + S("'"));
    ASSERT_GT(count(S("O_Sale1"), S("BillDate <= '") + cut.toString(Qt::ISODate) + S("'")), 0);
    ASSERT_GT(later, 0);

    QStringList all;
    for (const auto &k : maintenance::deletableBillKinds())
        all << k.caption;
    // Every deletable kind by caption, from 2000-01-01 through the cut day inclusive.
    const auto result = maintenance::deleteBillsInRange(*c, all, QDate(2000, 1, 1), cut);

    EXPECT_GT(result.bills, 0);
    EXPECT_EQ(result.unexplained, QStringList());
    for (const auto &k : maintenance::deletableBillKinds())
        EXPECT_EQ(count(k.master, S("BillDate < '") + cut.addDays(1).toString(Qt::ISODate) + S("'")), 0) << k.master.toStdString();
    EXPECT_EQ(count(S("O_Sale1")), later);
    // No detail row may remain without its master bill.
    EXPECT_EQ(count(S("O_Sale1Detail"), S("BillNo NOT IN (SELECT BillNo FROM O_Sale1)")), 0);
    // Deleting old bills must not touch stock or balances; they are compared with the values taken
    // before.
    EXPECT_EQ(stock(), stockBefore);
    EXPECT_EQ(balances(), balancesBefore);
    expectConsistent();
}

TEST_P(AccountClear, DeletingPurchasesOfAMonthKeepsStockAndPayables)
{
    const QStringList stockBefore = stock(), balancesBefore = balances();
    // For the working date this is 2026-10-01, and to below is 2026-10-31.
    const QDate from(kWorkingDate.year(), kWorkingDate.month() - 1, 1);
    const QDate to = from.addMonths(1).addDays(-1);
    const QString inMonth = QStringLiteral("BillDate >= '%1' AND BillDate <= '%2'").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    const qlonglong purchases = count(S("I_Buy"), inMonth), others = count(S("I_Buy")) - purchases;
    ASSERT_GT(purchases, 0);

    // Only the purchase kind, named by its caption.
    const auto result = maintenance::deleteBillsInRange(*c, {S("进货单")}, from, to);
    EXPECT_EQ(result.bills, purchases);
    EXPECT_EQ(count(S("I_Buy")), others);
    EXPECT_EQ(stock(), stockBefore);
    EXPECT_EQ(balances(), balancesBefore);
    // The payables are still explained by the remaining bills.
    for (const bills::Difference &d : bills::checkAccount(*c))
        EXPECT_NE(d.what, S("B_Supplier.Payable")) << bills::describe(d).toStdString();
}

TEST_P(AccountClear, AnEndBeforeTheStartOrNoKindDeletesNothing)
{
    const qlonglong bills = count(S("I_Buy")) + count(S("O_Sale1"));
    struct Case
    {
        QDate from, to;
        QStringList kinds;
    };
    // An end sixty days before the start, and a full date range with no kinds; each must delete
    // nothing.
    const Case cases[] = {
        {kWorkingDate, kWorkingDate.addDays(-60), {S("进货单"), S("销售单")}},
        {QDate(2000, 1, 1), kWorkingDate, {}},
    };
    for (const Case &k : cases) {
        const auto result = maintenance::deleteBillsInRange(*c, k.kinds, k.from, k.to);
        EXPECT_EQ(result.bills, 0);
    }
    // Purchases and sales are counted together to show that neither case deleted anything.
    EXPECT_EQ(count(S("I_Buy")) + count(S("O_Sale1")), bills);
    expectConsistent();
}

} // namespace
