// The admin tool's bill commands, run as the real program: bills posted
// from JSON files (all or nothing), bills deleted and reversed, read-only
// queries, generated account sets and the posting benchmark, each ending
// with the consistency check.
#include "common/admintool.h"
#include "bills/billjson.h"
#include "common/registrysandbox.h"
#include "db/dbutils.h"
#include "enginefixture.h"
#include "maintenance/demodata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::bills;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}


QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Fixture that runs the admin tool as a separate program against the fixture's account database. A
// registry sandbox and a temporary folder for JSON files are set up per test, and the helpers
// compare database state before and after a command.
class BillCommandsTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // If the base setup skipped or failed there is no server to sandbox, so stop before
        // building anything on top of it.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The sandbox is built from the base fixture's msdb, so it can only be created after
        // EngineTest::SetUp has run.
        sandbox = std::make_unique<RegistrySandbox>(msdb);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // The sandbox is released before the base fixture tears down, the reverse of the order
        // SetUp built them in.
        sandbox.reset();
        EngineTest::TearDown();
    }

    // Connection arguments come first and the command's own arguments follow. The environment is
    // the server's plus the sandbox's, so the tool reads the sandboxed registry. Exit code, stdout
    // and stderr are all captured for the assertions and for show().
    ToolRun tool(const QStringList &args)
    {
        ToolRun r;
        r.rc = runAdmin(adminConnectionArgs(server->settings()) + args, &r.out, &r.err,
                        adminEnv(server->settings()) + sandbox->env());
        return r;
    }

    /// A file in the test's folder with the given text.
    QString file(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT because the function returns a value; a failed open is
        // recorded but the path is still returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    /// Everything a refused command must leave as it was: the row count of
    /// every table, the bill-number counters, stock, cost prices and
    /// balances. `withLog` false leaves the system log out (the engine logs
    /// a failed save of a bill it was given on its own).
    QString snapshot(bool withLog = true)
    {
        QString s;
        // Appends each result row as tab-terminated values plus a newline, so any changed, added
        // or removed row changes the snapshot string.
        auto rows = [&](const QString &sql) {
            QSqlQuery q = c->exec(sql);
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    s += q.value(i).toString() + QLatin1Char('\t');
                s += QLatin1Char('\n');
            }
        };
        // One "name=count" line per table of the account schema, so a refused command that
        // inserted or deleted rows anywhere is caught even where no row query below looks.
        for (const db::TableDef &t : db::Schema::account().tables())
            if (withLog || t.name != S("M_SystemLog"))
                s += t.name + QLatin1Char('=') + QString::number(count(t.name)) + QLatin1Char('\n');
        // Bill-number counters are included so a refused save that still consumed a number shows
        // up.
        rows(S("SELECT BillID, Num, BillDate FROM B_BillNo ORDER BY BillID"));
        rows(S("SELECT GoodsId, StoreId, Quantity FROM D_Stock ORDER BY GoodsId, StoreId"));
        rows(S("SELECT GoodsId, CPrice FROM B_Goods ORDER BY GoodsId"));
        rows(S("SELECT SupplierId, Payable FROM B_Supplier ORDER BY SupplierId"));
        rows(S("SELECT ClientId, Receive FROM B_Client ORDER BY ClientId"));
        rows(S("SELECT BankId, Amount FROM B_Bank ORDER BY BankId"));
        return s;
    }

    /// Numbers printed by a successful run, one per line.
    QStringList numbers(const ToolRun &r) { return lines(r.out); }

    std::unique_ptr<RegistrySandbox> sandbox;
    QTemporaryDir dir;
};

// ---------------------------------------------------------------- post FILE.json

const char *const kBuySellMove = R"([
  {"BillID": "Buy", "head": {"BillDate": "2026-12-01", "SupplierCode": "GYS1", "StoreCode": "S1"},
   "lines": [{"Code": "G11", "Quantity": 10, "Price": 2}, {"Code": "G14", "Quantity": 5, "Price": 1.5}]},
  {"BillID": "Sale1", "head": {"BillDate": "2026-12-02", "ClientCode": "KH1", "StoreCode": "S1"},
   "lines": [{"Code": "G11", "Quantity": 4, "Price": 3.5}]},
  {"BillID": "Move", "head": {"BillDate": "2026-12-03", "OutStoreCode": "S1", "InStoreCode": "S2"},
   "lines": [{"Code": "G11", "Quantity": 3}]}
])";

// Worked figures: 10 G11 pens bought into S1, 4 sold and 3 moved to S2, which leaves 3 in each
// store. Payable is 10×2 + 5×1.5 = 27.5 and Receive is 4×3.5 = 14. G14 is PartA, the 5 bought.
TEST_P(BillCommandsTest, PostingAFileSavesEveryBillAndPrintsItsNumber)
{
    const int logBefore = count(S("M_SystemLog"));
    const ToolRun r = tool({S("post"), dbName, file(S("three.json"), kBuySellMove)});
    ASSERT_EQ(r.rc, 0) << show(r);
    const QStringList nos = numbers(r);
    ASSERT_EQ(nos.size(), 3) << show(r);
    // Numbers are printed in file order, so the i-th line must be the number of the i-th bill in
    // its own table.
    for (const auto &[table, no] : {std::pair{"I_Buy", nos[0]}, {"O_Sale1", nos[1]}, {"D_Move", nos[2]}})
        EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM %1 WHERE BillNo = :b").arg(S(table)), {{S("b"), no}}).toInt(), 1)
            << table << " " << no.toStdString();
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 3);
    EXPECT_DOUBLE_EQ(stock(Pen, Store2), 3);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 5);
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 27.5);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 14);
    // Bills posted through the tool record the system administrator (系统管理员) as operator.
    EXPECT_EQ(c->scalar(S("SELECT Operator FROM O_Sale1 WHERE BillNo = :b"), {{S("b"), nos[1]}}).toString(),
              S("系统管理员"));
    // Exactly one log line per saved bill, none for the file as a whole.
    EXPECT_EQ(count(S("M_SystemLog")), logBefore + 3) << "each save's log line";
    expectConsistent();
}

// An edit is posted as a JSON bill carrying the existing BillNo; the engine replaces the stored
// bill's lines and head fields.
TEST_P(BillCommandsTest, EditingABillThroughTheToolMovesStockAndBalances)
{
    const ToolRun first = tool({S("post"), dbName, file(S("buy.json"), R"({"BillID": "Buy",
        "head": {"BillDate": "2026-12-01", "SupplierCode": "GYS1", "StoreCode": "S1"},
        "lines": [{"Code": "G11", "Quantity": 10, "Price": 2}, {"Code": "G14", "Quantity": 5, "Price": 1.5}]})")});
    ASSERT_EQ(first.rc, 0) << show(first);
    // A single-bill file prints one number; trimming drops the line break.
    const QString no = first.out.trimmed();
    ASSERT_DOUBLE_EQ(stock(Pen, Store1), 10);

    // Line 1 becomes 7 pens at 2.40; the refills go to the second store.
    const QByteArray edit = QStringLiteral(R"({"BillID": "Buy", "BillNo": "%1",
        "head": {"StoreCode": "S2", "Memo": "数量更正"},
        "lines": [{"ItemNo": 1, "Code": "G11", "Quantity": 7, "Price": 2.4}, {"ItemNo": 2, "Code": "G15", "Quantity": 1, "Price": 3}]})")
                                .arg(no)
                                .toUtf8();
    const ToolRun r = tool({S("post"), dbName, file(S("edit.json"), edit)});
    ASSERT_EQ(r.rc, 0) << show(r);
    // The edit keeps the bill's number and makes no second bill, as the count of 1 confirms.
    EXPECT_EQ(r.out.trimmed(), no);
    EXPECT_EQ(count(S("I_Buy")), 1);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 0);
    EXPECT_DOUBLE_EQ(stock(Pen, Store2), 7);
    EXPECT_DOUBLE_EQ(stock(PartA, Store1), 0);
    EXPECT_DOUBLE_EQ(stock(PartB, Store2), 1);
    EXPECT_DOUBLE_EQ(num(S("SELECT Payable FROM B_Supplier WHERE SupplierId = 11")), 16.8 + 3);
    EXPECT_DOUBLE_EQ(num(S("SELECT Amount FROM I_Buy WHERE BillNo = :b"), {{S("b"), no}}), 19.8);
    expectConsistent();
}

// Every refused file, including those whose first bills are valid, must leave all tables,
// counters, stock, balances and even the log untouched, and print nothing on stdout.
TEST_P(BillCommandsTest, ARefusedFileWritesNothing)
{
    // Stock and balances to refuse against.
    const ToolRun setup = tool({S("post"), dbName, file(S("setup.json"), kBuySellMove)});
    ASSERT_EQ(setup.rc, 0) << show(setup);
    // After setup S1 holds 3 pens. The "refused while posting" case buys 5 (8), sells 6 (2), then
    // fails selling 3, so the whole file is rolled back.
    const QString before = snapshot();

    const struct
    {
        const char *what;
        QByteArray text; ///< empty: the file does not exist
        const char *message;
    } cases[] = {
        {"a single bill refused by its kind",
         R"({"BillID": "Move", "head": {"BillDate": "2026-12-04", "OutStoreCode": "S1", "InStoreCode": "S1"},
             "lines": [{"Code": "G11", "Quantity": 1}]})",
         "调出仓库不能与调入仓库相同！"},
        {"the third bill of a list refused by its kind",
         R"([{"BillID": "Buy", "head": {"BillDate": "2026-12-04", "SupplierCode": "GYS1", "StoreCode": "S1"},
              "lines": [{"Code": "G11", "Quantity": 5, "Price": 2}]},
             {"BillID": "Sale1", "head": {"BillDate": "2026-12-04", "ClientCode": "KH1", "StoreCode": "S1"},
              "lines": [{"Code": "G11", "Quantity": 2, "Price": 4}]},
             {"BillID": "Buy", "head": {"BillDate": "2026-12-04", "SupplierCode": "GYS1"},
              "lines": [{"Code": "G14", "Quantity": 1, "Price": 1}]}])",
         "第3张单据（Buy）：仓库不能为空！ 请选择仓库。"},
        {"the third bill of a list refused while posting",
         R"([{"BillID": "Buy", "head": {"BillDate": "2026-12-04", "SupplierCode": "GYS1", "StoreCode": "S1"},
              "lines": [{"Code": "G11", "Quantity": 5, "Price": 2}]},
             {"BillID": "Sale1", "head": {"BillDate": "2026-12-04", "ClientCode": "KH1", "StoreCode": "S1"},
              "lines": [{"Code": "G11", "Quantity": 6, "Price": 4}]},
             {"BillID": "Sale1", "head": {"BillDate": "2026-12-04", "ClientCode": "KH1", "StoreCode": "S1"},
              "lines": [{"Code": "G11", "Quantity": 3, "Price": 4}]}])",
         "第3张单据（Sale1）：单据保存失败！失败原因：货品\"钢笔\" 的出库数量可能使库存变为负数"},
        {"an unknown code in the second bill",
         R"([{"BillID": "Buy", "head": {"BillDate": "2026-12-04", "SupplierCode": "GYS1", "StoreCode": "S1"},
              "lines": [{"Code": "G11", "Quantity": 5, "Price": 2}]},
             {"BillID": "Sale1", "head": {"BillDate": "2026-12-04", "ClientCode": "NOPE", "StoreCode": "S1"},
              "lines": [{"Code": "G11", "Quantity": 1, "Price": 4}]}])",
         "第2张单据（Sale1）：没有代码为 NOPE 的客户"},
        {"an unknown goods", R"({"BillID": "Buy", "lines": [{"Code": "G404", "Quantity": 1}]})", "没有代码为 G404 的货品"},
        {"malformed JSON", R"([{"BillID": "Buy", "head": {]})", "不是有效的 JSON"},
        {"an empty list", "[]", "文件中没有单据"},
        {"an unknown kind", R"({"BillID": "Sale3"})", "未知的单据类型"},
        {"a missing stored bill", R"({"BillID": "Sale1", "BillNo": "XS-NONE", "head": {"Memo": "x"}})",
         "没有单号为 XS-NONE 的销售开单"},
        {"a missing file", QByteArray(), "不能读取文件"},
    };
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // An empty text means no file is written at all; n counts only written files, so each
        // refused file gets its own name.
        const QString path = k.text.isEmpty() ? dir.filePath(S("missing.json"))
                                              : file(S("refused%1.json").arg(++n), k.text);
        const ToolRun r = tool({S("post"), dbName, path});
        EXPECT_EQ(r.rc, 1) << show(r);
        EXPECT_TRUE(r.out.isEmpty()) << show(r);
        EXPECT_TRUE(r.err.contains(S(k.message))) << show(r);
        // The full snapshot, log included, must match: a refused file leaves no log line either.
        EXPECT_EQ(snapshot(), before);
    }
    expectConsistent();
}

// The shipped example file must post cleanly onto a freshly generated demo account set and leave
// it consistent.
TEST_P(BillCommandsTest, TheExampleFilePostsOntoTheDemoShop)
{
    QString demo;
    auto d = newAccountDatabase(S("demo"), &demo);
    maintenance::generateDemoData(*d);
    QFile example(QStringLiteral(ZG_SOURCE_DIR "/docs/examples/bills.json"));
    ASSERT_TRUE(example.exists()) << example.fileName().toStdString();
    // The file is parsed here independently so the expected count of printed numbers does not
    // depend on the tool's own output.
    const int bills = int(BillJson::parseDocument([&] {
                              example.open(QIODevice::ReadOnly);
                              return example.readAll();
                          }())
                              .size());

    const ToolRun r = tool({S("post"), demo, example.fileName()});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_EQ(numbers(r).size(), bills);
    for (const Difference &diff : checkAccount(*d))
        ADD_FAILURE() << describe(diff).toStdString();
}

// ---------------------------------------------------------------- delete-bill and reverse

TEST_P(BillCommandsTest, DeletingAndReversingBillsThroughTheTool)
{
    BillEngine e = engine();
    Bill buy = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}}, {line(Pen, 10, 2)});
    const QString buyNo = save(e, buy);
    Bill sale = bill("Sale1", {{S("ClientId"), Client}, {S("StoreId"), Store1}}, {line(Pen, 4, 3)});
    const QString saleNo = save(e, sale);
    Bill order = bill("BOrder", {{S("SupplierId"), Supplier}, {S("DptId"), Dept}}, {line(PartA, 5, 1)});
    const QString orderNo = save(e, order);
    Bill receive = bill("Buy", {{S("SupplierId"), Supplier}, {S("StoreId"), Store1}},
                        {line(PartA, 5, 1, {{S("OrderBillNo"), orderNo}, {S("OrderItemNo"), 1}})});
    save(e, receive);

    // The red sale brings the pens back; deleting it takes them out again.
    ToolRun r = tool({S("reverse"), dbName, S("Sale1"), saleNo});
    ASSERT_EQ(r.rc, 0) << show(r);
    const QString redNo = r.out.trimmed();
    EXPECT_NE(redNo, saleNo);
    EXPECT_DOUBLE_EQ(num(S("SELECT Quantity FROM O_Sale1Detail WHERE BillNo = :b"), {{S("b"), redNo}}), -4);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);
    EXPECT_DOUBLE_EQ(num(S("SELECT Receive FROM B_Client WHERE ClientId = 11")), 0);
    expectConsistent();

    // Deleting the red bill undoes it: stock returns to 10 − 4 = 6, and delete-bill prints
    // nothing.
    r = tool({S("delete-bill"), dbName, S("Sale1"), redNo});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 6);
    expectConsistent();

    // A purchase that was paid for is not reversed (payments are written by
    // the settlement bills; the figure is set here and taken back below).
    c->exec(S("UPDATE I_Buy SET TakeAmount = 5 WHERE BillNo = :b"), {{S("b"), buyNo}});
    // Taken after TakeAmount is set, so each refused command below is checked against the paid
    // state.
    const QString before = snapshot(false);
    const struct
    {
        const char *command;
        const char *kind;
        QString billNo;
        const char *message;
    } refused[] = {
        {"reverse", "Buy", buyNo, "该单已发生付款业务，不能冲红！"},
        {"delete-bill", "BOrder", orderNo, "该单已发生了收货业务，不能删除！"},
        {"reverse", "BOrder", orderNo, "进货订单不能冲红"},
        {"delete-bill", "Sale1", S("XS-NONE"), "没有单号为 XS-NONE 的销售开单"},
        {"reverse", "Sale1", buyNo, "的销售开单"},
    };
    for (const auto &k : refused) {
        SCOPED_TRACE(std::string(k.command) + " " + k.kind + " " + k.billNo.toStdString());
        r = tool({S(k.command), dbName, S(k.kind), k.billNo});
        EXPECT_EQ(r.rc, 1) << show(r);
        EXPECT_TRUE(r.out.isEmpty()) << show(r);
        EXPECT_TRUE(r.err.contains(S(k.message))) << show(r);
        EXPECT_EQ(snapshot(false), before);
    }
    // TakeAmount is reset so the paid-for figure does not linger in the books that
    // expectConsistent checks.
    c->exec(S("UPDATE I_Buy SET TakeAmount = 0 WHERE BillNo = :b"), {{S("b"), buyNo}});

    // The original sale is deleted last: stock goes 6 + 4 = 10, and with the red bill already gone
    // no sale remains.
    r = tool({S("delete-bill"), dbName, S("Sale1"), saleNo});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_DOUBLE_EQ(stock(Pen, Store1), 10);
    EXPECT_EQ(count(S("O_Sale1")), 0);
    expectConsistent();
}

// ---------------------------------------------------------------- sql

TEST_P(BillCommandsTest, SqlPrintsAHeaderAndTheRowsAndRefusesEveryWrite)
{
    // The memo holds a tab, a newline and a backslash to check that output escapes them and each
    // row stays on one line with tab-separated columns.
    c->exec(S("INSERT INTO B_Store (StoreId, Code, Name, Memo) VALUES (13, 'S3', :name, :memo)"),
            {{S("name"), S("后仓")}, {S("memo"), S("a\tb\nc\\d")}});
    ToolRun r = tool({S("sql"), dbName, S("SELECT StoreId, Code, Name, Memo, Location FROM B_Store ORDER BY StoreId")});
    ASSERT_EQ(r.rc, 0) << show(r);
    const QStringList out = r.out.split(QLatin1Char('\n'));
    // Split without SkipEmptyParts, so the trailing line break yields a fifth, empty element.
    ASSERT_EQ(out.size(), 5) << show(r); // header, three rows, the final line break
    EXPECT_EQ(out[0], S("StoreId\tCode\tName\tMemo\tLocation")) << "our schema's names on both backends";
    EXPECT_EQ(out[1], S("11\tS1\t总仓\t\t"));
    EXPECT_EQ(out[2], S("12\tS2\t门店\t\t"));
    // Tab, newline and backslash come out as the two-character escapes \t, \n and \\. The empty
    // Location column prints as nothing after the final tab.
    EXPECT_EQ(out[3], S("13\tS3\t后仓\ta\\tb\\nc\\\\d\t"));
    EXPECT_EQ(out[4], QString());

    // A query with no rows still prints its header line.
    r = tool({S("sql"), dbName, S("SELECT Code FROM B_Store WHERE StoreId < 0")});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_EQ(r.out, S("Code\n")) << "a header without rows";

    const QString before = snapshot();
    // Each write must be refused, including an UPDATE with RETURNING, a data-modifying WITH and a
    // DELETE after a SELECT in one string.
    const char *const writes[] = {
        "UPDATE B_Store SET Name = 'x'",
        "UPDATE B_Store SET Name = 'x' RETURNING StoreId",
        "DELETE FROM B_Store WHERE StoreId = 13",
        "INSERT INTO B_Area (Code, Name) VALUES ('999', 'x')",
        "CREATE TABLE zz_made (a INTEGER)",
        "DROP TABLE B_Area",
        "WITH gone AS (DELETE FROM B_Store RETURNING StoreId) SELECT COUNT(*) FROM gone",
        "SELECT 1 AS a; DELETE FROM B_Store WHERE StoreId = 13",
    };
    for (const char *sql : writes) {
        SCOPED_TRACE(sql);
        r = tool({S("sql"), dbName, S(sql)});
        EXPECT_EQ(r.rc, 1) << show(r);
        EXPECT_TRUE(r.out.isEmpty()) << show(r);
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        EXPECT_EQ(snapshot(), before);
        // Row 13's name is read back after every attempt, so a write that slipped past the
        // snapshot's columns is still caught.
        EXPECT_EQ(c->scalar(S("SELECT Name FROM B_Store WHERE StoreId = 13")).toString(), S("后仓"));
    }
    // Checked separately because the new table would not belong to the schema's table list that
    // snapshot counts.
    EXPECT_FALSE(c->dialect().tables(*c).contains(S("zz_made"), Qt::CaseInsensitive));

    // An invalid query and an unknown account set both fail with 1, the runtime error code, not
    // the usage code 2.
    r = tool({S("sql"), dbName, S("SELECT nothing FROM no_such_table")});
    EXPECT_EQ(r.rc, 1) << show(r);
    r = tool({S("sql"), S("no_such_set"), S("SELECT 1")});
    EXPECT_EQ(r.rc, 1) << show(r);
}

// ---------------------------------------------------------------- generate and bench

TEST_P(BillCommandsTest, GenerateMakesTheAskedAccountSetTheSameEveryTime)
{
    // The same size arguments are used for both generated sets and for the refused third run.
    const QStringList size{S("--goods"), S("30"),     S("--clients"), S("5"), S("--suppliers"),
                           S("3"),       S("--bills"), S("60"),        S("--lines"), S("4")};
    const QString first = server->uniqueName(S("gen1"));
    ToolRun r = tool(QStringList{S("generate"), first} + size);
    ASSERT_EQ(r.rc, 0) << show(r);
    // stderr reports progress as posted/asked bills.
    EXPECT_TRUE(r.err.contains(S("已过帐 60/60 张单据"))) << show(r);
    // A generated account set is registered and shows up in the tool's account list.
    EXPECT_TRUE(tool({S("accounts"), S("list")}).out.contains(first));

    db::Connection g;
    ASSERT_TRUE(g.open(server->settings(), first));
    auto scalar = [&](const char *sql) { return g.scalar(S(sql)).toLongLong(); };
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM B_Goods"), 30);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM B_Supplier"), 3);
    // The client with code SK9898 is left out; the other five are the asked number.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM B_Client WHERE Code <> 'SK9898'"), 5);
    // All ten bill tables together hold exactly the asked 60 bills.
    EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM I_BOrder) + (SELECT COUNT(*) FROM I_Buy) + "
                     "(SELECT COUNT(*) FROM I_BReturn) + (SELECT COUNT(*) FROM O_SOrder) + "
                     "(SELECT COUNT(*) FROM O_Sale1) + (SELECT COUNT(*) FROM O_Sale2) + "
                     "(SELECT COUNT(*) FROM O_SReturn) + (SELECT COUNT(*) FROM D_Move) + "
                     "(SELECT COUNT(*) FROM D_Check) + (SELECT COUNT(*) FROM D_Combine)"),
              60);
    for (const char *kind : {"I_Buy", "O_Sale1", "O_Sale2", "D_Move"})
        EXPECT_GT(g.scalar(S("SELECT COUNT(*) FROM %1").arg(S(kind))).toInt(), 0) << kind;
    // Every sale and sales order has the asked number of lines, a purchase
    // at most that many.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT BillNo FROM I_BuyDetail GROUP BY BillNo HAVING COUNT(*) > 4) x"), 0);
    for (const char *detail : {"O_Sale1Detail", "O_Sale2Detail", "O_SOrderDetail"})
        EXPECT_EQ(g.scalar(S("SELECT COUNT(*) FROM (SELECT BillNo FROM %1 GROUP BY BillNo HAVING COUNT(*) <> 4) x")
                               .arg(S(detail)))
                      .toInt(),
                  0)
            << detail;
    // The direct connection is closed before the tool's check runs on the same account set.
    g.close();
    r = tool({S("check"), first});
    EXPECT_EQ(r.rc, 0) << show(r);

    // The same arguments give the same bills, numbers and figures.
    const QString second = server->uniqueName(S("gen2"));
    r = tool(QStringList{S("generate"), second} + size);
    ASSERT_EQ(r.rc, 0) << show(r);
    // Each query's output from both sets must be identical, showing that generation is
    // deterministic for equal arguments.
    for (const char *sql :
         {"SELECT BillNo, BillDate, ClientId, StoreId, Amount FROM O_Sale1 ORDER BY BillNo",
          "SELECT BillNo, ItemNo, GoodsId, Quantity, Price, Amount, CPrice FROM O_Sale2Detail ORDER BY BillNo, ItemNo",
          "SELECT GoodsId, StoreId, Quantity FROM D_Stock ORDER BY GoodsId, StoreId",
          "SELECT GoodsId, Code, Name, CPrice FROM B_Goods ORDER BY GoodsId",
          "SELECT SupplierId, Payable FROM B_Supplier ORDER BY SupplierId"}) {
        SCOPED_TRACE(sql);
        const ToolRun a = tool({S("sql"), first, S(sql)});
        const ToolRun b = tool({S("sql"), second, S(sql)});
        ASSERT_EQ(a.rc, 0) << show(a);
        // At least one row besides the header, so equal outputs are not just two empty results.
        EXPECT_GT(lines(a.out).size(), 1);
        EXPECT_EQ(a.out, b.out);
    }

    // A taken name is refused and the account set stays as it was.
    const ToolRun tablesBefore = tool({S("tables"), first});
    r = tool(QStringList{S("generate"), first} + size);
    EXPECT_EQ(r.rc, 1) << show(r);
    EXPECT_TRUE(r.err.contains(S("已存在"))) << show(r);
    EXPECT_EQ(tool({S("tables"), first}).out, tablesBefore.out);
}

TEST_P(BillCommandsTest, BenchPostPrintsBillsPerSecondAndKeepsTheBooksConsistent)
{
    // Anchored, so the whole last line must be "bills/s: " followed by a number with at least one
    // decimal digit.
    static const QRegularExpression lastLine(QRegularExpression::anchoredPattern(S("bills/s: [0-9]+\\.[0-9]")));
    // The fixture has three stocked goods that are not assembled.
    for (const char *kind : {"Sale1", "Buy"}) {
        SCOPED_TRACE(kind);
        const ToolRun r = tool({S("bench"), S("post"), dbName, S("--kind"), S(kind), S("--bills"), S("4"),
                                S("--lines"), S("3")});
        ASSERT_EQ(r.rc, 0) << show(r);
        const QStringList out = lines(r.out);
        ASSERT_FALSE(out.isEmpty());
        EXPECT_TRUE(lastLine.match(out.last()).hasMatch()) << out.last().toStdString();
        EXPECT_TRUE(r.out.endsWith(QLatin1Char('\n')));
        EXPECT_TRUE(out.contains(S("bills: 4"))) << show(r);
        expectConsistent();
    }
    EXPECT_EQ(count(S("O_Sale1")), 4);
    // Four bills per kind; the extra purchase comes from the Sale1 run stocking its 4×3 = 12 sale
    // lines.
    EXPECT_EQ(count(S("I_Buy")), 4 + 1) << "one purchase of 3 lines stocked the 12 sales lines";

    QString bare;
    // A new, empty account set that has no stocked goods to sell.
    newAccountDatabase(S("bare"), &bare);
    const struct
    {
        QString db;
        const char *lines;
        const char *message;
    } refused[] = {
        {bare, "3", "没有库存货品"},
        {dbName, "4", "只有 3 种库存货品"},
    };
    const QString before = snapshot();
    for (const auto &k : refused) {
        SCOPED_TRACE(k.message);
        const ToolRun r = tool({S("bench"), S("post"), k.db, S("--kind"), S("Sale1"), S("--bills"), S("2"),
                                S("--lines"), S(k.lines)});
        EXPECT_EQ(r.rc, 1) << show(r);
        EXPECT_TRUE(r.err.contains(S(k.message))) << show(r);
    }
    // Taken once around both refusals. The bare set is a separate database, so only the dbName
    // case could change this snapshot.
    EXPECT_EQ(snapshot(), before);
}

// Usage errors exit with 2, distinct from the 1 of refused or failed work. None of them may touch
// the database or the registry, or create the never-used account set.
TEST_P(BillCommandsTest, BadUsageOfTheBillCommandsExitsWithTwo)
{
    const QString json = file(S("one.json"), kBuySellMove);
    const QString fresh = server->uniqueName(S("never"));
    const QStringList genSize{S("--clients"), S("5"), S("--suppliers"), S("3"), S("--bills"), S("6"), S("--lines"), S("2")};
    const struct
    {
        const char *what;
        QStringList args;
    } cases[] = {
        {"post with a database only", {S("post"), dbName}},
        {"post with four arguments", {S("post"), dbName, json, S("1"), S("2")}},
        {"delete-bill without a number", {S("delete-bill"), dbName, S("Sale1")}},
        {"delete-bill of an unknown kind", {S("delete-bill"), dbName, S("Invoice"), S("X1")}},
        {"reverse with an extra argument", {S("reverse"), dbName, S("Sale1"), S("X1"), S("X2")}},
        {"reverse of an unknown kind", {S("reverse"), dbName, S("sale1"), S("X1")}},
        {"sql without a query", {S("sql"), dbName}},
        {"sql with an empty query", {S("sql"), dbName, S("  ")}},
        {"sql with two queries", {S("sql"), dbName, S("SELECT 1"), S("SELECT 2")}},
        {"generate without sizes", {S("generate"), fresh}},
        {"generate without --goods", QStringList{S("generate"), fresh, S("--lines"), S("2")} + genSize.mid(0, 6)},
        {"generate with a word for a number", QStringList{S("generate"), fresh, S("--goods"), S("many")} + genSize},
        {"generate with no goods", QStringList{S("generate"), fresh, S("--goods"), S("0")} + genSize},
        {"generate with an unknown option", QStringList{S("generate"), fresh, S("--stores"), S("3")} + genSize},
        {"generate with an option twice",
         QStringList{S("generate"), fresh, S("--clients"), S("3")} + genSize},
        {"bench without post", {S("bench"), dbName, S("--kind"), S("Buy"), S("--bills"), S("2"), S("--lines"), S("2")}},
        {"bench of another kind",
         {S("bench"), S("post"), dbName, S("--kind"), S("Sale2"), S("--bills"), S("2"), S("--lines"), S("2")}},
        {"bench without --lines", {S("bench"), S("post"), dbName, S("--kind"), S("Buy"), S("--bills"), S("2")}},
        {"bench of no bills",
         {S("bench"), S("post"), dbName, S("--kind"), S("Buy"), S("--bills"), S("0"), S("--lines"), S("2")}},
        {"bench run instead of post",
         {S("bench"), S("run"), dbName, S("--kind"), S("Buy"), S("--bills"), S("2"), S("--lines"), S("2")}},
    };
    const QString before = snapshot();
    const QString registered = tool({S("accounts"), S("list")}).out;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const ToolRun r = tool(k.args);
        EXPECT_EQ(r.rc, 2) << show(r);
        EXPECT_TRUE(r.out.isEmpty()) << show(r);
        EXPECT_TRUE(r.err.contains(S("usage:"))) << show(r);
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(tool({S("accounts"), S("list")}).out, registered);
    // The generate cases must all be rejected before the fresh account set is ever created.
    EXPECT_FALSE(db::DatabaseExists(msdb, fresh));
}

// Instantiates every test of the fixture once per database backend.
ZG_BOTH_BACKENDS(BillCommandsTest);

} // namespace
