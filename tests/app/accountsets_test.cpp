// Creating, deleting and opening account sets: the checks on the names, what
// a new account set holds, the demo account set and the loading of an
// account set's options.
#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "app/appcontext.h"
#include "app/deliveredtemplates.h"
#include "bills/billkind.h"
#include "framework/dictionary.h"
#include "printing/reportlayout.h"
#include "printing/reporttemplate.h"
#include "common/registrysandbox.h"
#include "common/testenv.h"
#include "db/accountdatabase.h"
#include "db/accountplacement.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/tsv.h"

#include <QFile>
#include <QSqlQuery>
#include <QUuid>

using namespace zg;
using namespace zg::test;

namespace {

// Each test gets a RegistrySandbox over msdb and an AccountRegistry on the server's settings.
// Teardown releases them in the reverse order, before the backend's own teardown.
class AccountSets : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skipped test or a failed base setup returns with both pointers left null; TearDown
        // resets them anyway, which is harmless on null.
        if (IsSkipped() || HasFatalFailure())
            return;
        sandbox = std::make_unique<RegistrySandbox>(msdb);
        registry = std::make_unique<app::AccountRegistry>(server->settings());
    }
    void TearDown() override
    {
        // The registry was made after the sandbox, so it is released first.
        registry.reset();
        sandbox.reset();
        BackendTest::TearDown();
    }

    // Database names come from the server's uniqueName for the given stem, and each case uses its
    // own stem.
    QString dbName(const QString &stem) { return server->uniqueName(stem); }
    bool exists(const QString &name) { return db::DatabaseExists(msdb, name); }

    // Each registry row is listed as "name/db", so comparing lists taken before and after a call
    // catches any row that was added, removed or renamed.
    QStringList registered()
    {
        QStringList out;
        for (const app::AccountSetInfo &a : registry->list())
            out << a.accSetName + QLatin1Char('/') + a.dbName;
        return out;
    }

    // A failed open throws DbError with the driver's message, so the test stops at the call that
    // failed.
    std::unique_ptr<db::Connection> open(const QString &name)
    {
        auto c = std::make_unique<db::Connection>();
        QString err;
        if (!c->open(server->settings(), name, &err))
            throw db::DbError(err);
        return c;
    }

    static qlonglong count(db::Connection &c, const QString &sql) { return c.scalar(sql).toLongLong(); }

    std::unique_ptr<RegistrySandbox> sandbox;
    std::unique_ptr<app::AccountRegistry> registry;
};

// Counts the rows of the seed TSV resource whose path ends in "/" plus fileName, and returns -1
// when there is no such resource or it can't be read. The slash stops "S_Module.tsv" from matching
// a longer file name that merely ends the same way.
int seedRows(const QString &fileName)
{
    for (const QString &res : db::seedResources()) {
        if (!res.endsWith(QLatin1Char('/') + fileName))
            continue;
        QFile f(res);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        return db::parseTsv(QString::fromUtf8(f.readAll()), res).rows.size();
    }
    return -1;
}

// The trailing blanks belong to the message, and EXPECT_EQ compares it exactly.
const QString kTaken = QStringLiteral("已存在相同的帐套名或者数据库名!  ");

TEST_P(AccountSets, CreateRefusesBadOrTakenNamesAndCreatesNothing)
{
    // Three occupants for the name checks: a registered account set, a database created directly
    // and never registered, and a database that belongs to another application.
    const QString taken = dbName(QStringLiteral("taken"));
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("甲帐套"), taken).ok);
    const QString loose = dbName(QStringLiteral("loose")); // a database nobody registered
    msdb.dialect().createDatabase(msdb, loose);
    const QString foreign = dbName(QStringLiteral("foreign"));
    makeForeignDatabase(*server, msdb, foreign);

    const struct
    {
        const char *what;
        QString name;
        QString db;
        // An empty message only demands some non-blank reason, not a specific text.
        QString message; ///< empty: any reason
    } cases[] = {
        {"database name starting with a digit", QStringLiteral("新帐套"), QStringLiteral("9abc"),
         QStringLiteral("数据库名的第一个字符不能为数字!  ")},
        {"only digits", QStringLiteral("新帐套"), QStringLiteral("2002"), QStringLiteral("数据库名的第一个字符不能为数字!  ")},
        {"name registered", QStringLiteral("甲帐套"), dbName(QStringLiteral("other")), kTaken},
        {"name registered, blanks around", QStringLiteral("  甲帐套 "), dbName(QStringLiteral("other2")), kTaken},
        {"database registered", QStringLiteral("乙帐套"), taken, kTaken},
        {"database registered, other case", QStringLiteral("乙帐套"), taken.toUpper(), kTaken},
        {"database exists unregistered", QStringLiteral("丙帐套"), loose, kTaken},
        {"hyphen in database name", QStringLiteral("丁帐套"), QStringLiteral("ab-c"), {}},
        {"blank in database name", QStringLiteral("丁帐套"), QStringLiteral("ab c"), {}},
        {"quote in database name", QStringLiteral("丁帐套"), QStringLiteral("ab'c"), {}},
        {"Chinese database name", QStringLiteral("丁帐套"), QStringLiteral("帐套库"), {}},
        {"database name too long", QStringLiteral("丁帐套"), QString(61, QLatin1Char('a')), {}},
        {"empty name", QString(), dbName(QStringLiteral("noname")), {}},
        {"blank name", QStringLiteral("   "), dbName(QStringLiteral("blankname")), {}},
        {"empty database name", QStringLiteral("戊帐套"), QString(), {}},
        {"blank database name", QStringLiteral("戊帐套"), QStringLiteral("  "), {}},
        {"database exists, not ours", QStringLiteral("丙帐套"), foreign, kTaken},
        {"the registry", QStringLiteral("己帐套"), QStringLiteral("msdb"), {}},
        {"the registry in capitals", QStringLiteral("己帐套"), QStringLiteral("MSDB"), {}},
        {"the server's database", QStringLiteral("己帐套"), QStringLiteral("Postgres"), {}},
        {"a template", QStringLiteral("己帐套"), QStringLiteral("template1"), {}},
        {"a system database of other servers", QStringLiteral("己帐套"), QStringLiteral("tempdb"), {}},
        {"the prefix of databases under construction", QStringLiteral("己帐套"), QStringLiteral("ZGTMP_abc"), {}},
        {"tab in the name", QStringLiteral("庚\t帐套"), dbName(QStringLiteral("tab")), {}},
        {"line break in the name", QStringLiteral("庚\n帐套"), dbName(QStringLiteral("nl")), {}},
        {"control character in the name", QStringLiteral("庚\x01帐套"), dbName(QStringLiteral("ctl")), {}},
        {"name too long", QString(101, QChar(0x5E10)), dbName(QStringLiteral("long")), {}},
    };
    const QStringList before = registered();
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // The name is trimmed here because creation trims blanks from both names, as the next test
        // shows.
        const bool existed = exists(k.db.trimmed());
        QList<int> progress;
        const app::CreateResult r =
            app::createAccountSet(msdb, *registry, k.name, k.db, [&](int p) { progress << p; });
        EXPECT_FALSE(r.ok);
        if (k.message.isEmpty())
            EXPECT_FALSE(r.message.trimmed().isEmpty());
        else
            EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(r.accSetId, 0);
        // Every refusal must come before any work starts, so the progress callback never fires.
        EXPECT_TRUE(progress.isEmpty()) << "a refused check starts no work";
        EXPECT_EQ(registered(), before);
        // A refusal neither creates nor drops the database it was asked for.
        EXPECT_EQ(exists(k.db.trimmed()), existed);
    }
    // What was there is still there.
    EXPECT_TRUE(exists(loose));
    EXPECT_TRUE(exists(taken));
    // The foreign database keeps its 3 payroll rows and the taken one its single S_Version row, so
    // no refused case touched them.
    EXPECT_EQ(payrollRows(*server, foreign), 3);
    EXPECT_EQ(count(*open(taken), QStringLiteral("SELECT count(*) FROM S_Version")), 1);
}

TEST_P(AccountSets, CreateRegistersAndSeedsTheNewAccountSet)
{
    const QString name = dbName(QStringLiteral("first"));
    QList<int> progress;
    // The blanks around both names are trimmed: the registry stores "第一套帐" and the bare database
    // name.
    const app::CreateResult r =
        app::createAccountSet(msdb, *registry, QStringLiteral(" 第一套帐 "), QStringLiteral(" %1 ").arg(name),
                              [&](int p) { progress << p; });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("恭喜您! 创建帐套成功。 "));
    // Progress comes as exactly 30, 90 and 100, in that order.
    EXPECT_EQ(progress, (QList<int>{30, 90, 100}));

    const auto row = registry->byDbName(name);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->accSetId, r.accSetId);
    EXPECT_EQ(row->accSetName, QStringLiteral("第一套帐"));
    EXPECT_EQ(row->status, app::AccountKind);
    EXPECT_EQ(row->status, 3);
    EXPECT_TRUE(row->preview);
    EXPECT_FALSE(row->isPos);
    EXPECT_EQ(row->sqlPath, db::GetServerDataPath(msdb));
    // Preview comes from the column default, the stored value itself is 1.
    EXPECT_EQ(registry->connection()
                  .scalar(QStringLiteral("SELECT Preview FROM AccountSet WHERE DBName = :d"), {{QStringLiteral("d"), name}})
                  .toInt(),
              1);

    auto c = open(name);
    // Module and right counts are compared with the seed files rather than fixed numbers.
    // ASSERT_GT makes sure the seed was found and isn't empty, so an empty table can't pass by
    // matching an empty seed.
    const int modules = seedRows(QStringLiteral("S_Module.tsv"));
    ASSERT_GT(modules, 0);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_Module")), modules);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_Right")), seedRows(QStringLiteral("S_Right.tsv")));
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM B_BillNo")), 25);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_Version")), 1);
    EXPECT_DOUBLE_EQ(c->scalar(QStringLiteral("SELECT Version FROM S_Version")).toDouble(), db::kSchemaVersion);
    // A new account set has no options row yet; LoadAccountOptions adds it, as the options tests
    // below show.
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_AccountInfo")), 0);
    // S_Tables holds one row per table the account schema declares.
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_Tables")), db::Schema::account().tables().size());

    // A second account set gets its own id.
    const QString second = dbName(QStringLiteral("second"));
    const app::CreateResult r2 = app::createAccountSet(msdb, *registry, QStringLiteral("第二套帐"), second);
    ASSERT_TRUE(r2.ok);
    EXPECT_NE(r2.accSetId, r.accSetId);
    EXPECT_EQ(registry->list().size(), 2);
}

/// Sources with one row of nulls under every column a template of the
/// module may read: the list's (or the bill's lines') view columns, the
/// bill's head as "dtsMaster" and the company data.
framework::ReportSources sourcesFor(db::Connection &c, const QString &module)
{
    const framework::Dictionary dict(c);
    // Builds one row of nulls whose columns are the dictionary view's fields plus BillNo and
    // BillDate, with duplicates removed, so any template field that names them resolves.
    auto rowOf = [&](const QString &view) {
        framework::RowSet rs;
        QStringList columns;
        for (const framework::FieldDef &f : dict.LoadFieldList(view))
            columns << f.fieldName;
        columns << QStringLiteral("BillNo") << QStringLiteral("BillDate");
        columns.removeDuplicates();
        rs.setData(columns, {QVariantList(columns.size())});
        return rs;
    };
    framework::ReportSources s;
    const bills::BillKind *kind = nullptr;
    // A bill module is matched as "frm" plus the kind's name, and frmDisassembly maps to the
    // Combine kind. The loop has no break, so the last match wins.
    for (const bills::BillKind *k : bills::billKinds())
        if (module == QStringLiteral("frm") + k->name
            || (module == QStringLiteral("frmDisassembly") && k->name == QStringLiteral("Combine")))
            kind = k;
    // For a bill, the lines view is the master source, the head is "dtsMaster" and the operator
    // variable is set empty; any other module uses its own view as the master.
    if (kind) {
        s.master = rowOf(kind->detailView);
        s.datasets.append({QStringLiteral("dtsMaster"), rowOf(kind->masterView)});
        s.setVariable(QStringLiteral("操作员"), QString());
    } else {
        s.master = rowOf(module);
    }
    framework::RowSet info;
    const QStringList infoColumns{QStringLiteral("CorpName"), QStringLiteral("Address"), QStringLiteral("Tel"),
                                  QStringLiteral("LawPerson"), QStringLiteral("TaxNo"), QStringLiteral("Bank"),
                                  QStringLiteral("BankId")};
    info.setData(infoColumns, {QVariantList(infoColumns.size())});
    s.datasets.append({QStringLiteral("dtsAccountInfo"), info});
    return s;
}

TEST_P(AccountSets, ANewAccountSetHoldsAStandardStyleForEveryPrintableModuleThatPrints)
{
    const QString name = dbName(QStringLiteral("styles"));
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("样式帐套"), name).ok);
    auto c = open(name);
    QList<QVariantList> stored;
    // All rows are read and the query finished before sourcesFor runs its own queries on the same
    // connection.
    QSqlQuery q = c->exec(QStringLiteral("SELECT ModuleId, RptName, RptData FROM M_Report ORDER BY RptId"));
    while (q.next())
        stored << QVariantList{q.value(0), q.value(1), q.value(2)};
    q.finish();
    QStringList modules;
    for (const QVariantList &row : stored) {
        const QString module = row[0].toString();
        SCOPED_TRACE(module.toStdString());
        modules << module;
        EXPECT_EQ(row[1].toString(), QStringLiteral("标准样式"));
        // Every style prints over the columns its module's data has.
        try {
            // Each style must lay out to at least one page. A ReportError becomes a recorded
            // failure instead of ending the loop, so every module is still checked.
            const printing::LaidOutReport r =
                printing::layoutReport(printing::ReportTemplate::fromBytes(row[2].toByteArray()), sourcesFor(*c, module));
            EXPECT_FALSE(r.pages.isEmpty());
        } catch (const printing::ReportError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    // Each listed module has exactly one standard style, and the size check below rules out extra
    // ones beyond the delivered templates.
    for (const char *m : {"frmBuy", "frmSale1", "frmSReturn", "frmMove", "frmCheck", "frmCombine", "frmDisassembly",
                          "frmPay", "frmCharge", "frmBankInOut", "frmGoods", "frmClient", "frmSupplier", "frmStore",
                          "frmBuyBillList", "frmSale1BillList"})
        EXPECT_EQ(modules.count(QString::fromUtf8(m)), 1) << m;
    EXPECT_EQ(modules.size(), app::deliveredTemplates(*c).size());

    // The shop's own template of that name stays; nothing is added twice.
    c->exec(QStringLiteral("UPDATE M_Report SET RptData = :d WHERE ModuleId = 'frmBuy'"),
            {{QStringLiteral("d"), QByteArray("mine")}});
    EXPECT_EQ(app::insertDeliveredTemplates(*c), 0);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT RptData FROM M_Report WHERE ModuleId = 'frmBuy'")).toByteArray(),
              QByteArray("mine"));
    c->exec(QStringLiteral("DELETE FROM M_Report WHERE ModuleId = 'frmSale1'"));
    EXPECT_EQ(app::insertDeliveredTemplates(*c), 1);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM M_Report")), modules.size());
}

TEST_P(AccountSets, DeleteDropsTheDatabaseAndItsRegistryRow)
{
    const QString name = dbName(QStringLiteral("gone"));
    const QString kept = dbName(QStringLiteral("kept"));
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("要删的"), name).ok);
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("留下的"), kept).ok);

    // An empty string means success; otherwise deleteAccountSet returns the reason for refusing.
    EXPECT_EQ(app::deleteAccountSet(msdb, *registry, name), QString());
    EXPECT_FALSE(exists(name));
    EXPECT_FALSE(registry->byDbName(name).has_value());
    EXPECT_TRUE(exists(kept));
    EXPECT_EQ(registered(), QStringList{QStringLiteral("留下的/") + kept});

    // A second deletion and a name with a quote in it both return a reason and leave everything
    // else in place.
    EXPECT_FALSE(app::deleteAccountSet(msdb, *registry, name).isEmpty()) << "deleted twice";
    EXPECT_FALSE(app::deleteAccountSet(msdb, *registry, QStringLiteral("no'such")).isEmpty());

    // A registry row whose database is gone can still be removed.
    const QString ghost = dbName(QStringLiteral("ghost"));
    // The registry row points at a database that was never created, and deleting it still succeeds
    // and removes the row.
    registry->insert(QStringLiteral("幽灵"), ghost, QString(), app::AccountKind, false);
    EXPECT_EQ(app::deleteAccountSet(msdb, *registry, ghost), QString());
    EXPECT_FALSE(registry->byDbName(ghost).has_value());
    EXPECT_TRUE(exists(kept));
}

TEST_P(AccountSets, DemoIsCreatedOnlyWhenNothingStandsInItsWay)
{
    // The demo's database name is fixed, so the lock keeps other runs on the same server off that
    // database for the whole test.
    DemoDatabaseLock lock(server->settings(), app::kDemoDbName);
    const QString demo = app::demoAccountSetName();
    EXPECT_EQ(demo, QStringLiteral("演示帐套(标准版)"));
    EXPECT_EQ(app::kDemoDbName, QStringLiteral("VSample03"));

    const struct
    {
        const char *what;
        QString name;
        QString db;
        int status;
    } blockers[] = {
        {"an account set of kind 3", QStringLiteral("其他帐套"), QStringLiteral("OtherDb"), app::AccountKind},
        {"the demo name, of another kind", demo, QStringLiteral("OtherDb"), 1},
        {"the demo database, of another kind", QStringLiteral("别的名字"), app::kDemoDbName, 1},
    };
    // Each blocker is registered alone: any account set of kind 3, or the demo's name or database
    // under any kind, makes EnsureDemoAccountSet return false without registering or creating
    // anything. The blocker is removed again by its database name afterwards.
    for (const auto &k : blockers) {
        SCOPED_TRACE(k.what);
        registry->insert(k.name, k.db, QString(), k.status, false);
        const QStringList before = registered();
        const bool existed = exists(app::kDemoDbName);
        EXPECT_FALSE(app::EnsureDemoAccountSet(msdb, *registry));
        EXPECT_EQ(registered(), before);
        EXPECT_EQ(exists(app::kDemoDbName), existed);
        registry->remove(k.db);
    }

    // Account sets of other kinds with other names do not count.
    registry->insert(QStringLiteral("旧帐套"), QStringLiteral("OldDb"), QString(), 1, false);
    ASSERT_TRUE(app::EnsureDemoAccountSet(msdb, *registry));
    const auto row = registry->byDbName(app::kDemoDbName);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->accSetName, demo);
    EXPECT_EQ(row->status, app::AccountKind);
    // Unlike an account set made by createAccountSet, the demo is registered with isPos set.
    EXPECT_TRUE(row->isPos);
    EXPECT_TRUE(row->preview);
    auto c = open(app::kDemoDbName);
    EXPECT_GT(count(*c, QStringLiteral("SELECT count(*) FROM B_Goods")), 200);
    // The demo gets its options row under its own registry id, and one standard style per
    // delivered template.
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_AccountInfo WHERE AccountId = %1").arg(row->accSetId)), 1);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM M_Report WHERE RptName = '标准样式'")),
              app::deliveredTemplates(*c).size())
        << "the demo prints every bill and list in its standard style";
    c->close();

    // Once the demo is registered, a further call returns false.
    EXPECT_FALSE(app::EnsureDemoAccountSet(msdb, *registry)) << "the demo is there now";
    EXPECT_EQ(registry->list().size(), 2);
}

TEST_P(AccountSets, LoadOptionsAddsTheMissingOptionsRowAndTakesTheIdentityFromTheRegistry)
{
    const QString name = dbName(QStringLiteral("opts"));
    const app::CreateResult r = app::createAccountSet(msdb, *registry, QStringLiteral("参数帐套"), name);
    ASSERT_TRUE(r.ok);
    // isPos is changed in the registry after creation, and the loaded context must reflect that
    // value.
    registry->setIsPos(r.accSetId, true);
    auto c = open(name);

    // MessageRecorder collects every message shown while it lives; empty texts mean the load
    // showed none.
    MessageRecorder messages;
    app::AppContext ctx;
    ASSERT_TRUE(app::LoadAccountOptions(*c, *registry, r.accSetId, ctx));
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(ctx.AccSetID, r.accSetId);
    EXPECT_EQ(ctx.AccSetName, QStringLiteral("参数帐套"));
    EXPECT_EQ(ctx.DBName, name);
    EXPECT_EQ(ctx.SQLPath, db::GetServerDataPath(msdb));
    EXPECT_TRUE(ctx.IsPos);
    // The options row added on load starts with status 1 and preview off.
    EXPECT_EQ(ctx.AccountStatus, 1);
    EXPECT_FALSE(ctx.Preview);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_AccountInfo")), 1);
    // count only returns the query's scalar, so here it reads the Status value itself, which must
    // be 1.
    EXPECT_EQ(count(*c, QStringLiteral("SELECT Status FROM S_AccountInfo WHERE AccountId = %1").arg(r.accSetId)), 1);

    // An existing row is read, not replaced.
    c->exec(QStringLiteral("UPDATE S_AccountInfo SET Status = 5, Preview = 1, GetPrice = 2, NegStock = 1, "
                           "SeleStore = 1, BuyDispCPrice = 1"));
    app::AppContext again;
    ASSERT_TRUE(app::LoadAccountOptions(*c, *registry, r.accSetId, again));
    EXPECT_EQ(again.AccountStatus, 5);
    EXPECT_TRUE(again.Preview);
    EXPECT_EQ(again.GetPrice, 2);
    EXPECT_TRUE(again.NegStock);
    EXPECT_TRUE(again.SeleStore);
    EXPECT_TRUE(again.BuyDispCPrice);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_AccountInfo")), 1);
}

// An identity unrelated to any account set under test, used to see whether a failed load
// overwrites the context.
app::AppContext previousIdentity()
{
    app::AppContext ctx;
    ctx.AccSetID = 77;
    ctx.AccSetName = QStringLiteral("原来的帐套");
    ctx.DBName = QStringLiteral("OldDb");
    ctx.SQLPath = QStringLiteral("/old/path/");
    ctx.IsPos = true;
    return ctx;
}

TEST_P(AccountSets, LoadOptionsForAnUnregisteredIdKeepsThePreviousIdentity)
{
    const QString name = dbName(QStringLiteral("orphan"));
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("孤儿"), name).ok);
    auto c = open(name);
    const int missing = 987654;

    MessageRecorder messages;
    app::AppContext ctx = previousIdentity();
    // An id missing from the registry makes the load return false with one message and its
    // caption, and leaves every identity field as it was.
    EXPECT_FALSE(app::LoadAccountOptions(*c, *registry, missing, ctx));
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("初始化帐套参数错误！原因：未找到指定帐套。")});
    EXPECT_EQ(messages.captions, QStringList{QStringLiteral("提示")});
    const app::AppContext was = previousIdentity();
    EXPECT_EQ(ctx.AccSetID, was.AccSetID);
    EXPECT_EQ(ctx.AccSetName, was.AccSetName);
    EXPECT_EQ(ctx.DBName, was.DBName);
    EXPECT_EQ(ctx.SQLPath, was.SQLPath);
    EXPECT_EQ(ctx.IsPos, was.IsPos);
}

// The registry row only supplies the identity: the options of the
// account database are still read from its options row, which exists (or
// is added) whether or not the registry knows the id.
TEST_P(AccountSets, LoadOptionsForAnUnregisteredIdStillReadsTheOptionsRow)
{
    const QString name = dbName(QStringLiteral("orphan2"));
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("孤儿二"), name).ok);
    auto c = open(name);
    const int missing = 987654;
    // An options row for the unregistered id is written by hand, and its values must reach the
    // context.
    c->exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, GetPrice, NegStock) VALUES (%1, 1, 2, 1)")
                .arg(missing));

    MessageRecorder messages;
    app::AppContext ctx = previousIdentity();
    // The result is not checked here: only one message is shown, the identity keeps 77, and the
    // options still come from the hand-written row.
    app::LoadAccountOptions(*c, *registry, missing, ctx);
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(ctx.AccSetID, 77);
    EXPECT_EQ(ctx.AccountStatus, 1);
    EXPECT_EQ(ctx.GetPrice, 2);
    EXPECT_TRUE(ctx.NegStock);
}

TEST_P(AccountSets, LoadOptionsCreatesAMissingOptionsTable)
{
    const QString name = dbName(QStringLiteral("oldschema"));
    const app::CreateResult r = app::createAccountSet(msdb, *registry, QStringLiteral("旧库"), name);
    ASSERT_TRUE(r.ok);
    auto c = open(name);
    // With the options table dropped, the load recreates it and inserts this account set's row
    // with status 1.
    c->exec(QStringLiteral("DROP TABLE S_AccountInfo"));

    app::AppContext ctx;
    ASSERT_TRUE(app::LoadAccountOptions(*c, *registry, r.accSetId, ctx));
    EXPECT_EQ(ctx.AccSetID, r.accSetId);
    EXPECT_EQ(ctx.AccountStatus, 1);
    EXPECT_EQ(count(*c, QStringLiteral("SELECT count(*) FROM S_AccountInfo WHERE AccountId = %1 AND Status = 1")
                            .arg(r.accSetId)),
              1);
    // The table is the declared one: every declared column is there.
    QStringList cols;
    for (const QString &col : db::Schema::account().table(QStringLiteral("S_AccountInfo"))->columnNames())
        cols << col;
    // The SELECT names every column the schema declares, so any column missing from the recreated
    // table would make it throw.
    EXPECT_NO_THROW(c->exec(QStringLiteral("SELECT %1 FROM S_AccountInfo").arg(cols.join(QLatin1String(", ")))));
}

TEST_P(AccountSets, DeleteTouchesOnlyRegisteredDatabasesOfOurs)
{
    const QString ours = dbName(QStringLiteral("ours"));
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("我们的"), ours).ok);
    const QString loose = dbName(QStringLiteral("loose")); // ours, but nobody registered it
    msdb.dialect().createDatabase(msdb, loose);
    const QString foreign = dbName(QStringLiteral("payroll"));
    makeForeignDatabase(*server, msdb, foreign);
    // The foreign database is registered as kind 3, so it is registered but still not an account
    // set of this system.
    registry->insert(QStringLiteral("别人的库"), foreign, QString(), app::AccountKind, false);
    const QStringList before = registered();

    const struct
    {
        const char *what;
        QString db;
        const char *reason;
    } cases[] = {
        {"registered but not ours", foreign, "不是本系统的帐套"},
        {"ours but not registered", loose, "不存在"},
        {"the registry", QStringLiteral("msdb"), "保留"},
        {"the registry in capitals", QStringLiteral("MSDB"), "保留"},
        {"the server's database", QStringLiteral("postgres"), "保留"},
        {"a template", QStringLiteral("template1"), "保留"},
        {"a template in capitals", QStringLiteral("TEMPLATE0"), "保留"},
        {"a database under construction", QStringLiteral("zgtmp_0123456789abcdef"), "保留"},
        {"an empty name", QString(), "不合法"},
        {"a path", QStringLiteral("../") + ours, "不合法"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString why = app::deleteAccountSet(msdb, *registry, k.db);
        // Reasons are matched by substring, so each case only has to name its reason, not match
        // the full text.
        EXPECT_TRUE(why.contains(QString::fromUtf8(k.reason))) << why.toStdString();
        EXPECT_EQ(registered(), before);
    }
    EXPECT_EQ(payrollRows(*server, foreign), 3);
    EXPECT_TRUE(exists(loose));
    EXPECT_TRUE(exists(ours));
    // Only the account set that is both registered and ours is dropped.
    EXPECT_EQ(app::deleteAccountSet(msdb, *registry, ours), QString());
    EXPECT_FALSE(exists(ours));
}

// What killed creations leave: a database under construction nobody uses
// any more (cleared by the next creation), one still being built (kept), and
// on SQLite a database moved into place whose registration never committed
// (pending mark: cleared when not registered, kept when registered).
TEST_P(AccountSets, LeftoversOfKilledCreationsAreClearedAndWorkInProgressIsKept)
{
    const db::Dialect &d = msdb.dialect();
    using Ownership = db::Dialect::Ownership;
    // The first ten characters of a UUID's hex id keep these names apart from those of any other
    // run.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString dead = db::kBuildingPrefix + tag + QStringLiteral("dead");
    const QString live = db::kBuildingPrefix + tag + QStringLiteral("live");
    // On PostgreSQL, both databases are force-dropped when the test ends, and an error is ignored
    // because another creation may already have removed one of them. Other drivers do nothing.
    struct Cleanup
    {
        db::Connection &c;
        QStringList names;
        ~Cleanup()
        {
            if (c.driver() == db::Driver::Postgres)
                for (const QString &n : names)
                    try {
                        c.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(n));
                    } catch (const db::DbError &) {
                    }
        }
    } cleanup{msdb, {dead, live}};
    // A builder makes and opens its database under the account-set lock, so
    // that no other creation on the shared server takes it for a dead one.
    std::unique_ptr<db::Connection> builder;
    // The live database is created and opened while the account-set lock is held, and the builder
    // connection stays open for the rest of the test.
    db::withAccountSetLock(registry->connection(), [&] {
        d.createDatabase(msdb, live);
        builder = open(live);
    });
    d.createDatabase(msdb, dead);
    // On the shared PostgreSQL test server another test's creation may clear
    // the dead one at any moment: that is what it is for.
    const Ownership deadNow = d.ownership(msdb, dead);
    EXPECT_TRUE(deadNow == Ownership::Ours || (GetParam() == Backend::Postgres && deadNow == Ownership::Absent));
    EXPECT_EQ(d.ownership(msdb, dbName(QStringLiteral("absent"))), Ownership::Absent);

    const QString fresh = dbName(QStringLiteral("fresh"));
    // This creation sweeps up leftovers: it clears the unused dead database and keeps the live one
    // its builder holds open.
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("新帐套"), fresh).ok);
    EXPECT_FALSE(d.databaseExists(msdb, dead)) << "a dead builder's database is cleared";
    EXPECT_TRUE(d.databaseExists(msdb, live)) << "a database still being built is kept";
    EXPECT_EQ(d.ownership(msdb, fresh), Ownership::Ours) << "a placed database keeps no pending mark";
    // Names with the building prefix never appear in the database list.
    EXPECT_FALSE(d.databases(msdb).contains(live)) << "databases under construction are not listed";

    if (GetParam() != Backend::Sqlite)
        return; // PostgreSQL moves and registers in one transaction: no pending mark
    const QString pending = dbName(QStringLiteral("pending"));
    d.createDatabase(msdb, pending);
    {
        auto p = open(pending);
        // The pending mark is set in its own scope, so that connection is closed before ownership
        // is read.
        d.setPending(*p, true);
    }
    ASSERT_EQ(d.ownership(msdb, pending), Ownership::Pending);
    // A pending mark on a registered database is ignored: fresh keeps both its mark and its
    // registration.
    d.setPending(*open(fresh), true); // registered: the mark does not count
    ASSERT_TRUE(app::createAccountSet(msdb, *registry, QStringLiteral("待定"), pending).ok);
    EXPECT_EQ(d.ownership(msdb, pending), Ownership::Ours);
    EXPECT_EQ(count(*open(pending), QStringLiteral("SELECT count(*) FROM S_Version")), 1);
    // Creating over the pending database replaces it with a new one that is ours, with one
    // S_Version row.
    EXPECT_EQ(d.ownership(msdb, fresh), Ownership::Pending);
    EXPECT_TRUE(registry->byDbName(fresh).has_value());
}

TEST_P(AccountSets, DemoRerunWritesTheOptionsRowAnEarlierRunLeftOut)
{
    DemoDatabaseLock lock(server->settings(), app::kDemoDbName);
    ASSERT_TRUE(app::EnsureDemoAccountSet(msdb, *registry));
    const auto row = registry->byDbName(app::kDemoDbName);
    ASSERT_TRUE(row.has_value());
    // Deleting the options row imitates an earlier run that stopped before writing it.
    open(app::kDemoDbName)->exec(QStringLiteral("DELETE FROM S_AccountInfo"));

    // The rerun returns false because the demo is already registered, yet it writes the options
    // row again with the demo company's name and adds no registry row.
    EXPECT_FALSE(app::EnsureDemoAccountSet(msdb, *registry));
    auto c = open(app::kDemoDbName);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT CorpName FROM S_AccountInfo WHERE AccountId = :id"),
                        {{QStringLiteral("id"), row->accSetId}})
                  .toString(),
              QStringLiteral("杭州惠丰商贸有限公司"));
    EXPECT_EQ(registry->list().size(), 1);
}

ZG_BOTH_BACKENDS(AccountSets);

} // namespace
