// The bill lists and the business history on real widgets, on both
// backends: a list opens on the last 15 days (today only without the
// "QueryHisBill" right) with its footer; Enter, F3 and a double click hand
// the row's bill to the bill opener, and a kind without a form says so; the
// condition dialog narrows the list and the condition survives into the
// next opening; picking returns the bill number; the export holds the rows
// and the footer; every list of the menu opens on its view; the history
// shows every kind in the last 30 days and filters by kind, partner and
// goods. The conditions and the kind-to-form table are checked as tables
// first.
#include "bills/billlists.h"
#include "bills/ui/register.h"
#include "bills/ui/tfrmbilllist.h"
#include "bills/ui/tfrmhistorybill.h"
#include "common/xlsxreader.h"
#include "formtest.h"
#include "framework/masterlist.h"
#include "framework/ui/billopener.h"
#include "framework/ui/datelineedit.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "framework/ui/tfrmcondition.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace zg;
using namespace zg::test;
using namespace zg::bills;
using namespace zg::framework;

namespace {

// Every literal here holds Chinese text or SQL, so each goes through an explicit UTF-8 conversion
// to QString.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// ---------------------------------------------------------------- rules

TEST(BillListRules, DefaultConditionsByRight)
{
    // Each case pairs the history right with the expected first day, the exclusive upper bound and
    // the caption the operator sees.
    struct Case
    {
        bool mayQueryHistory;
        const char *from, *dayAfter, *caption;
    } cases[] = {
        {true, "2024-03-16", "2024-04-01", "[ 时间段: 2024-03-16至2024-03-31 ]"},
        {false, "2024-03-31", "2024-04-01", "[ 时间段: 2024-03-31至2024-03-31 ]"},
    };
    for (const Case &k : cases) {
        // With the work date 2024-03-31 and the right, the range starts 15 days back on
        // 2024-03-16; without it, it starts on the work date itself. zgDateTo is always the next
        // day, 2024-04-01, because the SQL uses "<", while the caption shows the inclusive last
        // day 2024-03-31.
        const ListCondition c = defaultBillListCondition(S("a.BillDate"), QDate(2024, 3, 31), k.mayQueryHistory);
        EXPECT_EQ(c.sql, S("a.BillDate >= :zgDateFrom AND a.BillDate < :zgDateTo"));
        EXPECT_EQ(c.params.value(S("zgDateFrom")).toString(), S(k.from));
        EXPECT_EQ(c.params.value(S("zgDateTo")).toString(), S(k.dayAfter));
        EXPECT_EQ(c.caption, S(k.caption));
    }
    // Column names come from the form, never from input.
    EXPECT_THROW(billDateRange(S("BillDate; drop table O_Sale1"), QDate(2024, 1, 1), QDate(2024, 1, 2)),
                 std::invalid_argument);
}

TEST(BillListRules, HistoryDefaultsToThirtyDays)
{
    // The history window reaches 30 days back: 2024-03-31 minus 30 days is 2024-03-01, and the
    // work date is the last day.
    const HistoryFilter f = defaultHistoryFilter(QDate(2024, 3, 31));
    EXPECT_EQ(f.from, QDate(2024, 3, 1));
    EXPECT_EQ(f.to, QDate(2024, 3, 31));
    const ListCondition c = historyCondition(f);
    EXPECT_EQ(c.caption, S("2024-03-01 至 2024-03-31"));
    // A filter holding only dates binds exactly two values, the two ends of the range.
    EXPECT_EQ(c.params.size(), 2);
}

TEST(BillListRules, HistoryKindsOpenTheirForms)
{
    // Each of the 19 rows maps a kind name, as the history shows it, to the form module code that
    // opens that kind.
    const char *table[][2] = {
        {"进货订单", "frmBOrder"},   {"进货单", "frmBuy"},          {"进货退货单", "frmBReturn"},
        {"付款单", "frmPay"},        {"销售订单", "frmSOrder"},     {"销售单", "frmSale1"},
        {"现款销售单", "frmSale2"},  {"销售退货单", "frmSReturn"},  {"收款单", "frmCharge"},
        {"仓库盘点单", "frmCheck"},  {"仓库调拨单", "frmMove"},     {"组装/拆卸单", "frmCombine"},
        {"其他出入库", "frmStockInOut"}, {"费用单", "frmExpense"},  {"其它收入单", "frmIncome"},
        {"银行存取款", "frmBankInOut"}, {"领料单", "frmDrawItem"},  {"组装模型(配料单)", "frmMMaterial"},
        {"生产计划单", "frmPPlan"},
    };
    for (const auto &row : table)
        EXPECT_EQ(historyFormModule(S(row[0])), S(row[1])) << row[0];
    // The kind list has the same length as the table, 19 entries.
    EXPECT_EQ(historyKinds().size(), int(std::size(table)));
    // Lookup is by exact name: empty text, an unlisted kind, a near spelling of 其它收入单 and the
    // prefix 销售 all map to an empty module code.
    for (const char *unknown : {"", "POS单", "其他收入单", "销售"})
        EXPECT_TRUE(historyFormModule(S(unknown)).isEmpty()) << unknown;
}

TEST(BillListRules, EveryListNamesAFormAndATable)
{
    // The menu defines 22 lists.
    EXPECT_EQ(billLists().size(), 22);
    for (const BillListDef &d : billLists()) {
        EXPECT_TRUE(d.moduleCode.endsWith(S("List"))) << d.moduleCode.toStdString();
        // The list code is the form code plus a suffix ending in "List"; the form code is what the
        // opener receives.
        EXPECT_TRUE(d.moduleCode.startsWith(d.formModule)) << d.moduleCode.toStdString();
        // Comparing addresses shows that billListOf returns the table's own entry, not a copy of
        // it.
        EXPECT_EQ(billListOf(d.moduleCode), &d);
    }
    // The suffix differs between lists: "BillList" for frmSale1 and plain "List" for frmBankInOut.
    EXPECT_EQ(billListOf(S("frmSale1BillList"))->formModule, S("frmSale1"));
    EXPECT_EQ(billListOf(S("frmBankInOutList"))->formModule, S("frmBankInOut"));
    // A bare form code is not a list code, so the lookup returns null.
    EXPECT_EQ(billListOf(S("frmSale1")), nullptr);
}

// ---------------------------------------------------------------- forms

/// Records what the lists hand to the bill opener; answers `opens`.
struct FakeOpener
{
    // One entry per call, in call order, as the form code and the bill number joined by a space.
    QStringList calls; // "frmSale1 XS001"
    // Setting this to false makes the opener report that no form exists for the kind, which the
    // lists must answer with a message.
    bool opens = true;
    // The lambda captures this, so the fixture's TearDown clears the global opener before this
    // member goes away.
    void install()
    {
        setBillOpener([this](const QString &form, const QString &billNo, db::Connection *c, QWidget *) {
            // Every list must hand its own connection to the opener.
            EXPECT_NE(c, nullptr);
            calls << form + QLatin1Char(' ') + billNo;
            return opens;
        });
    }
};

class BillListsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the backend is skipped or setup failed, the account set and seed rows below are
        // never created.
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("blists"));
        // The work date is saved for TearDown, then pinned so that the 15- and 30-day windows fall
        // on known dates.
        m_savedDate = appContext().WorkDate;
        appContext().WorkDate = QDate(2024, 3, 31);
        // The list forms are registered before any test calls open(), which builds them through
        // Modules by module code.
        registerBillListForms();
        opener.install();

        c->exec(S("INSERT INTO B_Client (ClientId, Code, Name) VALUES (101, 'C101', '华夏商行'), (102, 'C102', '东方百货')"));
        c->exec(S("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (201, 'S201', '红星食品厂')"));
        c->exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (301, 'K1', '总仓'), (302, 'K2', '门市')"));
        c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (401, 'G401', '苹果汁'), (402, 'G402', '矿泉水')"));
        // Sales on account around the 15-day window of 2024-03-31.
        sale("XS0310", "2024-03-10", 101, "10.00");
        // Around the 15-day window: XS0310 falls before it and XS0401 after it. The three bills
        // inside add up to 100.50 + 200.25 + 0.25 = 301.00, the footer the first list test
        // expects.
        sale("XS0316", "2024-03-16", 101, "100.50");
        sale("XS0331A", "2024-03-31", 102, "200.25");
        sale("XS0331B", "2024-03-31", 101, "0.25");
        sale("XS0401", "2024-04-01", 101, "7.00");
        // Only XS0316 carries goods 401 (苹果汁) and only XS0331A carries goods 402; the history's
        // goods filter relies on this.
        line("O_Sale1Detail", "XS0316", 401);
        line("O_Sale1Detail", "XS0331A", 402);
        // JH0305 lies inside the 30-day history window; JH0220 only shows up under the February
        // range.
        c->exec(S("INSERT INTO I_Buy (BillNo, BillDate, SupplierId, StoreId, Amount, Operator) VALUES "
                  "('JH0305', '2024-03-05', 201, 301, 50, '系统管理员'), ('JH0220', '2024-02-20', 201, 301, 9, '系统管理员')"));
        line("I_BuyDetail", "JH0305", 401);
        // The only transfer, used by the transfers list and by the history.
        c->exec(S("INSERT INTO D_Move (BillNo, BillDate, OutStoreId, InStoreId, Amount) VALUES "
                  "('DB0320', '2024-03-20', 301, 302, 30)"));
        // Dated on the first day of the 30-day window, so the history must include its lower
        // bound.
        c->exec(S("INSERT INTO C_BankInOut (BillNo, BillDate, Amount) VALUES ('YH0301', '2024-03-01', 5)"));
    }
    void TearDown() override
    {
        // Both global hooks are cleared so no later test calls into this fixture after it is gone.
        setBillOpener({});
        setSaveFileChooser({});
        // The work date is written back only when one of the two dates is valid.
        if (m_savedDate.isValid() || appContext().WorkDate.isValid())
            appContext().WorkDate = m_savedDate;
        FormTest::TearDown();
    }

    void sale(const char *no, const char *date, int client, const char *amount)
    {
        // The values are bound and the store is always 301. The amount goes in as text so that
        // decimals such as 100.50 reach the column unchanged.
        c->exec(S("INSERT INTO O_Sale1 (BillNo, BillDate, ClientId, StoreId, Amount, Operator) "
                  "VALUES (:no, :date, :client, 301, :amount, '系统管理员')"),
                {{S("no"), S(no)}, {S("date"), S(date)}, {S("client"), client}, {S("amount"), S(amount)}});
    }
    void line(const char *table, const char *no, int goods)
    {
        // A table name cannot be a bound parameter, so it is spliced in with arg(). Each bill gets
        // one line, item 1, with quantity and amount 1.
        c->exec(S("INSERT INTO %1 (BillNo, ItemNo, GoodsId, Quantity, Amount) VALUES (:no, 1, :goods, 1, 1)").arg(S(table)),
                {{S("no"), S(no)}, {S("goods"), goods}});
    }

    /// A module form as the main window opens it, shown and active.
    template <class T = TfrmBillList>
    std::unique_ptr<T> open(const char *module)
    {
        // If the module code is unknown, or the form is not a T, the result is null and the
        // failure names the module.
        std::unique_ptr<T> f(dynamic_cast<T *>(Modules::create(S(module), c.get(), nullptr)));
        EXPECT_NE(f, nullptr) << module;
        if (!f)
            return f;
        f->show();
        // The form is activated so that key clicks sent to it or to its grid arrive.
        activate(f.get());
        return f;
    }
    // The BillNo column in grid row order.
    QStringList billNos(TfrmBillList &f) { return gridColumn(f.grid(), "BillNo"); }
    void selectRow(TfrmBillList &f, const char *billNo)
    {
        // indexOf gives -1 for a missing bill, so the assertion stops this helper before an
        // invalid row is used.
        const int r = int(billNos(f).indexOf(S(billNo)));
        ASSERT_GE(r, 0) << billNo;
        // The current cell is placed in the BillNo column and the grid takes focus, so that a
        // following Enter goes to the grid.
        f.grid()->setCurrentIndex(f.grid()->model()->index(r, f.grid()->fieldColumn(S("BillNo"))));
        f.grid()->setFocus();
    }

    /// A real double click: press and release, then the double click.
    void doubleClick(TfrmBillList &f, const QModelIndex &at)
    {
        // Both clicks land in the middle of the cell's visual rectangle in viewport coordinates.
        const QPoint p = f.grid()->visualRect(at).center();
        QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(f.grid()->viewport(), Qt::LeftButton, {}, p);
    }

    FakeOpener opener;

private:
    QDate m_savedDate;
};
// Runs every TEST_P of this fixture on each of the two backends.
ZG_BOTH_BACKENDS(BillListsTest);

TEST_P(BillListsTest, SalesListOpensOnTheLastFifteenDaysWithItsFooter)
{
    MessageRecorder messages;
    auto f = open("frmSale1BillList");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), S("销售单"));
    // With the work date 2024-03-31 the window is 03-16..03-31, so XS0310 and XS0401 stay out and
    // the rows come in date order.
    EXPECT_EQ(billNos(*f), (QStringList{"XS0316", "XS0331A", "XS0331B"}));
    EXPECT_EQ(gridColumn(f->grid(), "ClientName"), (QStringList{"华夏商行", "东方百货", "华夏商行"}));
    EXPECT_EQ(f->conditionLabel()->text(), S("[ 时间段: 2024-03-16至2024-03-31 ]"));
    EXPECT_EQ(f->grid()->footerText(S("BillDate")), S("合计"));
    // Thousands separators are removed before comparing, so only the digits of the sum are
    // checked.
    EXPECT_EQ(f->grid()->footerText(S("Amount")).remove(QLatin1Char(',')), S("301.00"));
    EXPECT_TRUE(f->action(S("acSearch"))->isEnabled());
    // The list has no new or delete button, and its edit button is labelled for viewing the bill.
    EXPECT_FALSE(f->toolButton(S("tbNew"))->isVisible());
    EXPECT_FALSE(f->toolButton(S("tbDel"))->isVisible());
    EXPECT_EQ(f->toolButton(S("tbEdit"))->text(), S("查看单据"));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(S("|")).toStdString();

    // New bills and deletes belong to the bill form: the keys say so.
    QTest::keyClick(f.get(), Qt::Key_F2);
    QTest::keyClick(f.get(), Qt::Key_F5);
    // F2 and F5 each give the same message once, and the bill count stays at the five seeded, so
    // neither key changed the table.
    EXPECT_EQ(messages.texts, (QStringList{billlistmsg::editInBillForm(), billlistmsg::editInBillForm()}));
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM O_Sale1")).toInt(), 5);
}

TEST_P(BillListsTest, WithoutTheHistoryRightOnlyTodaysBillsAndNoFilter)
{
    // Operator 02 is not a system manager and has no right rows at all, so the history right is
    // missing too.
    c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '营业员', 0)"));
    login("02");
    MessageRecorder messages;
    auto f = open("frmSale1BillList");
    ASSERT_TRUE(f);
    // The list skips the rights check: the operator lists without a right.
    EXPECT_FALSE(f->RightsRefused());
    // Only bills dated on the work date itself.
    EXPECT_EQ(billNos(*f), (QStringList{"XS0331A", "XS0331B"}));
    EXPECT_EQ(f->ConditionCaption(), S("[ 时间段: 2024-03-31至2024-03-31 ]"));
    // Searching is disabled and its tooltip gives the reason. Ctrl+F still reaches the form and
    // shows the same text as a message.
    EXPECT_FALSE(f->action(S("acSearch"))->isEnabled());
    EXPECT_EQ(f->toolButton(S("tbSearch"))->toolTip(), billlistmsg::todayOnly());
    // Viewing and exporting stay available without the right.
    EXPECT_TRUE(f->action(S("acEdit"))->isEnabled());
    EXPECT_TRUE(f->action(S("acExport"))->isEnabled());
    // Earlier messages are cleared so that only the Ctrl+F message is compared.
    messages.texts.clear();
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(messages.texts, QStringList{billlistmsg::todayOnly()});
}

TEST_P(BillListsTest, EnterF3AndDoubleClickOpenTheRowsBill)
{
    MessageRecorder messages;
    auto f = open("frmSale1BillList");
    ASSERT_TRUE(f);
    // Three routes to the opener: Enter on the grid, F3 on the form, and a double click on the
    // third row (index 2, XS0331B).
    selectRow(*f, "XS0331A");
    QTest::keyClick(f->grid(), Qt::Key_Return);
    selectRow(*f, "XS0316");
    QTest::keyClick(f.get(), Qt::Key_F3);
    const QModelIndex last = f->grid()->model()->index(2, f->grid()->fieldColumn(S("BillNo")));
    doubleClick(*f, last);
    EXPECT_EQ(opener.calls, (QStringList{"frmSale1 XS0331A", "frmSale1 XS0316", "frmSale1 XS0331B"}));
    EXPECT_TRUE(messages.texts.isEmpty());
    // A list that is not in pick mode records no picked number.
    EXPECT_TRUE(f->PickedBillNo().isEmpty());

    // A bill deleted in its form leaves the list when the form closes.
    opener.install();
    // The replacement deletes the bill through the connection it is handed, as a bill form would.
    // The list then queries again, so XS0331B is gone from it.
    setBillOpener([this](const QString &, const QString &billNo, db::Connection *conn, QWidget *) {
        conn->exec(S("DELETE FROM O_Sale1 WHERE BillNo = :no"), {{S("no"), billNo}});
        return true;
    });
    selectRow(*f, "XS0331B");
    QTest::keyClick(f->grid(), Qt::Key_Return);
    EXPECT_EQ(billNos(*f), (QStringList{"XS0316", "XS0331A"}));

    // No form for the kind yet: the operator is told, nothing else happens.
    opener.opens = false;
    // Installing again swaps the deleting opener back for the recording one, which now answers
    // false.
    opener.install();
    selectRow(*f, "XS0316");
    QTest::keyClick(f->grid(), Qt::Key_Return);
    // The message names the kind's caption and the bill number.
    EXPECT_EQ(messages.texts, QStringList{billlistmsg::formNotAvailable(S("销售单"), S("XS0316"))});
    EXPECT_TRUE(messages.texts.value(0).contains(S("XS0316")));
    EXPECT_TRUE(f->isVisible());
}

TEST_P(BillListsTest, FilterNarrowsTheListAndTheConditionSurvives)
{
    auto f = open("frmSale1BillList");
    ASSERT_TRUE(f);
    // The dialog opens on the list's date range; a bill number part is added.
    QStringList shownRows;
    // The handler is kept for the next modal TfrmCondition, which the Ctrl+F below opens.
    whenModal<TfrmCondition>([&](TfrmCondition *d) {
        // The rows the dialog starts with are recorded as name and value, to be compared after it
        // closes.
        for (const ConditionRow &r : d->rows())
            shownRows << r.cName + QLatin1Char(' ') + r.cValue;
        // A bill number condition is added on top of the date row, and OK applies both.
        d->fieldChoice()->setCurrentIndex(d->fieldChoice()->findText(S("单据编号")));
        type(d->valueEdit(), S("0331"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::keyClick(f.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shownRows, QStringList{S("单据日期 2024-03-16至2024-03-31")});
    // Within 03-16..03-31 only the two 0331 bills match, and the footer becomes 200.25 + 0.25 =
    // 200.50.
    EXPECT_EQ(billNos(*f), (QStringList{"XS0331A", "XS0331B"}));
    EXPECT_TRUE(f->ConditionCaption().contains(S("0331")));
    EXPECT_EQ(f->conditionLabel()->text(), f->ConditionCaption());
    EXPECT_EQ(f->grid()->footerText(S("Amount")).remove(QLatin1Char(',')), S("200.50"));

    // Text typed into the condition is a bound value, never SQL.
    const ListCondition kept = f->listCondition();
    EXPECT_FALSE(kept.sql.contains(S("0331")));

    // A bill form keeps the condition and hands it to its next list, which
    // picks: Enter takes the row's number and closes.
    const ConditionRows rows = f->conditionRows();
    f.reset();
    // This list is built by hand, as a bill form builds it, rather than through Modules.
    auto pick = std::make_unique<TfrmBillList>();
    pick->setModuleCode(S("frmSale1BillList"));
    pick->setViewId(S("frmSale1BillList"));
    pick->SetConnection(c.get());
    // The condition is given before show(), so the first query already uses it.
    pick->setListCondition(kept, rows);
    pick->setPickMode(true);
    pick->show();
    activate(pick.get());
    EXPECT_EQ(billNos(*pick), (QStringList{"XS0331A", "XS0331B"}));
    // In pick mode the edit button confirms instead of opening a bill.
    EXPECT_EQ(pick->toolButton(S("tbEdit"))->text(), S("确定"));
    selectRow(*pick, "XS0331B");
    // Enter takes the row's number and accepts the dialog without calling the opener.
    QTest::keyClick(pick->grid(), Qt::Key_Return);
    EXPECT_EQ(pick->PickedBillNo(), S("XS0331B"));
    EXPECT_EQ(pick->result(), int(QDialog::Accepted));
    EXPECT_TRUE(opener.calls.isEmpty());

    // Esc cancels: nothing picked.
    auto cancel = std::make_unique<TfrmBillList>();
    cancel->setModuleCode(S("frmSale1BillList"));
    cancel->SetConnection(c.get());
    cancel->setViewId(S("frmSale1BillList"));
    cancel->setPickMode(true);
    cancel->show();
    activate(cancel.get());
    // Esc rejects the dialog and leaves the picked number empty.
    QTest::keyClick(cancel.get(), Qt::Key_Escape);
    EXPECT_TRUE(cancel->PickedBillNo().isEmpty());
    EXPECT_EQ(cancel->result(), int(QDialog::Rejected));
}

TEST_P(BillListsTest, ExportWritesTheRowsAndTheFooter)
{
    auto f = open("frmSale1BillList");
    ASSERT_TRUE(f);
    QTemporaryDir dir;
    // The chooser returns a path without an extension, and the file that is read back carries
    // ".xlsx".
    setSaveFileChooser([&](QWidget *, const QString &, const QString &) { return dir.filePath(S("销售单")); });
    // Alt+E starts the export.
    QTest::keyClick(f.get(), Qt::Key_E, Qt::AltModifier);
    const QMap<QString, QString> cells = readXlsxTexts(dir.filePath(S("销售单.xlsx")));
    // Row 1 holds the headers and rows 2–4 the three bills in grid order. Row 5 is the footer,
    // with 合计 in column B, the BillDate column.
    EXPECT_EQ(cells.value(S("A1")), S("单据编号"));
    EXPECT_EQ(cells.value(S("A2")), S("XS0316"));
    EXPECT_EQ(cells.value(S("A4")), S("XS0331B"));
    EXPECT_EQ(cells.value(S("B5")), S("合计"));
}

TEST_P(BillListsTest, EveryListOfTheMenuOpensOnItsView)
{
    MessageRecorder messages;
    // Each of the 22 lists opens through Modules and must have a query, BillNo as key field, a
    // title and a BillDate column.
    for (const BillListDef &d : billLists()) {
        auto f = open(d.moduleCode.toUtf8().constData());
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->SqlTemplate().isEmpty()) << d.moduleCode.toStdString();
        EXPECT_EQ(f->KeyField(), S("BillNo")) << d.moduleCode.toStdString();
        EXPECT_FALSE(f->windowTitle().isEmpty());
        EXPECT_GE(f->grid()->fieldColumn(S("BillDate")), 0) << d.moduleCode.toStdString();
    }
    // Opening all the lists produced no message.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(S("|")).toStdString();
    // The other kinds show their stored bills too.
    auto moves = open("frmMoveBillList");
    EXPECT_EQ(billNos(*moves), QStringList{"DB0320"});
    EXPECT_EQ(gridColumn(moves->grid(), "InStoreName"), QStringList{"门市"});
}

TEST_P(BillListsTest, HistoryShowsEveryKindAndFilters)
{
    MessageRecorder messages;
    auto f = open<TfrmHistoryBill>("frmHistoryBill");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), S("经营日志"));
    EXPECT_EQ(f->ConditionCaption(), S("2024-03-01 至 2024-03-31"));
    // Every kind dated 03-01..03-31, in date order. JH0220 from February and XS0401 from April
    // fall outside.
    EXPECT_EQ(billNos(*f), (QStringList{"YH0301", "JH0305", "XS0310", "XS0316", "DB0320", "XS0331A", "XS0331B"}));
    EXPECT_EQ(gridColumn(f->grid(), "BillType"),
              (QStringList{"银行存取款", "进货单", "销售单", "销售单", "仓库调拨单", "销售单", "销售单"}));
    EXPECT_EQ(f->toolButton(S("tbEdit"))->text(), S("操作单据"));

    // Kind, partner and goods, typed and run by Enter.
    f->kindChoice()->setCurrentIndex(f->kindChoice()->findText(S("销售单")));
    type(f->partnerEdit(), S("华夏"));
    QTest::keyClick(f->partnerEdit(), Qt::Key_Return);
    EXPECT_EQ(billNos(*f), (QStringList{"XS0310", "XS0316", "XS0331B"}));
    // Index 0 drops the kind filter, since the next result mixes a purchase and a sale.
    f->kindChoice()->setCurrentIndex(0);
    type(f->partnerEdit(), QString());
    // 苹果 matches part of the goods name 苹果汁, which appears on a line of JH0305 and of XS0316.
    type(f->goodsEdit(), S("苹果"));
    QTest::keyClick(f->goodsEdit(), Qt::Key_Return);
    EXPECT_EQ(billNos(*f), (QStringList{"JH0305", "XS0316"}));
    // The lower-case text g402 finds goods code G402, and the query button runs the filter like
    // Enter does.
    type(f->goodsEdit(), S("g402"));
    QTest::mouseClick(f->queryButton(), Qt::LeftButton);
    EXPECT_EQ(billNos(*f), QStringList{"XS0331A"});
    EXPECT_TRUE(f->ConditionCaption().contains(S("货品: g402")));

    // A wider range by hand; a bad date or a reversed range is refused.
    type(f->goodsEdit(), QString());
    // From 02-01 to 04-30 all nine seeded bills are in: five sales, two purchases, one transfer
    // and one bank bill.
    type(f->fromEdit(), S("2024-02-01"));
    type(f->toEdit(), S("2024-04-30"));
    QTest::keyClick(f->toEdit(), Qt::Key_Return);
    EXPECT_EQ(billNos(*f).size(), 9);
    // 2024-02-31 is not a date, so the query is refused with badDate.
    type(f->fromEdit(), S("2024-02-31"));
    QTest::keyClick(f->fromEdit(), Qt::Key_Return);
    // A start of 05-01 after the end of 04-30 gives dateOrder. Neither refusal changes the nine
    // rows.
    type(f->fromEdit(), S("2024-05-01"));
    QTest::keyClick(f->fromEdit(), Qt::Key_Return);
    EXPECT_EQ(messages.texts, (QStringList{billlistmsg::badDate(), billlistmsg::dateOrder()}));
    EXPECT_EQ(billNos(*f).size(), 9);

    // Each row opens in its own kind's form; the history keeps its rows.
    messages.texts.clear();
    // Each row goes to the form of its own kind through the kind-to-form table.
    selectRow(*f, "JH0305");
    QTest::keyClick(f->grid(), Qt::Key_Return);
    selectRow(*f, "DB0320");
    QTest::keyClick(f.get(), Qt::Key_F3);
    selectRow(*f, "YH0301");
    doubleClick(*f, f->grid()->currentIndex());
    EXPECT_EQ(opener.calls, (QStringList{"frmBuy JH0305", "frmMove DB0320", "frmBankInOut YH0301"}));
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_P(BillListsTest, HistoryTakesARangeGivenBeforeShowing)
{
    auto f = std::make_unique<TfrmHistoryBill>();
    f->setModuleCode(S("frmHistoryBill"));
    f->setViewId(S("frmHistoryBill"));
    f->SetConnection(c.get());
    HistoryFilter range;
    range.from = QDate(2024, 2, 1);
    range.to = QDate(2024, 2, 29);
    // The filter is set before show(), so the first query uses February instead of the 30-day
    // default, and the date edits show it.
    f->setFilter(range);
    f->show();
    activate(f.get());
    // Only JH0220 is dated in February.
    EXPECT_EQ(billNos(*f), QStringList{"JH0220"});
    EXPECT_EQ(f->fromEdit()->text(), S("2024-02-01"));
    EXPECT_EQ(f->ConditionCaption(), S("2024-02-01 至 2024-02-29"));
}

} // namespace
