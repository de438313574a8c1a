// The command-line tool, run as the real program: account sets, backup and
// restore, table listings, and its exit codes.
#include "app/accountregistry.h"
#include "common/admintool.h"
#include "common/registrysandbox.h"
#include "common/testenv.h"
#include "db/accountdatabase.h"
#include "db/backup.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "maintenance/demodata.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>

using namespace zg;
using namespace zg::test;

namespace {

// Fixture for the admin tool tests. Each test gets its own registry sandbox on msdb and a
// temporary directory for backup files.
class AdminCli : public BackendTest
{
protected:
    // Returns before the sandbox is built when the base class skipped or failed fatally, so in
    // those cases sandbox stays null.
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every tool run and registry read in these tests goes through this sandbox's registry
        // rather than the shared one.
        sandbox = std::make_unique<RegistrySandbox>(msdb);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // Releases the sandbox, which was built on msdb, before the base class tears its own state
        // down.
        sandbox.reset();
        BackendTest::TearDown();
    }

    // Runs the tool against this test's server and sandbox, with args being only the command and
    // its operands; ToolRun carries rc, out and err.
    ToolRun run(const QStringList &args) { return admin(server->settings(), *sandbox, args); }

    // Reads the registry directly rather than through the tool, in the same tab format that
    // "accounts list" prints: id, set name, database name, then 1 or 0 for isPos. For example, id
    // 7, 甲帐套 and database one_x give "7\t甲帐套\tone_x\t0\n".
    QString registeredList()
    {
        app::AccountRegistry reg(server->settings());
        QString out;
        // The two-argument arg() fills %2 and %3 at once, so a name containing "%3" cannot be
        // substituted a second time.
        for (const app::AccountSetInfo &a : reg.list())
            out += QStringLiteral("%1\t%2\t%3\t%4\n").arg(a.accSetId).arg(a.accSetName, a.dbName).arg(a.isPos ? 1 : 0);
        return out;
    }

    int idOf(const QString &dbName)
    {
        app::AccountRegistry reg(server->settings());
        const auto row = reg.byDbName(dbName);
        // 0 stands for "not registered"; callers assert the id is greater than 0.
        return row ? row->accSetId : 0;
    }

    /// An account set made by the tool and filled with the demo shop.
    QString shop(const QString &name)
    {
        const QString db = server->uniqueName(QStringLiteral("shop"));
        const ToolRun r = run({QStringLiteral("accounts"), QStringLiteral("create"), name, db});
        // EXPECT rather than ASSERT, because ASSERT cannot return a value from this helper; demo
        // data is still generated, and the caller's later checks show any failure.
        EXPECT_EQ(r.rc, 0) << show(r);
        maintenance::generateDemoData(*openDb(server->settings(), db));
        return db;
    }

    std::unique_ptr<RegistrySandbox> sandbox;
    QTemporaryDir dir;
};

TEST_P(AdminCli, AccountSetLifecycleThroughTheTool)
{
    const QString db1 = server->uniqueName(QStringLiteral("one"));
    // Creates the first account set through the tool; it must be registered with isPos 0, as the
    // list check below requires.
    ToolRun r = run({QStringLiteral("accounts"), QStringLiteral("create"), QStringLiteral("甲帐套"), db1});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_TRUE(r.out.contains(QStringLiteral("恭喜您! 创建帐套成功。"))) << show(r);
    maintenance::generateDemoData(*openDb(server->settings(), db1));
    const int id1 = idOf(db1);
    ASSERT_GT(id1, 0);

    r = run({QStringLiteral("accounts"), QStringLiteral("list")});
    ASSERT_EQ(r.rc, 0) << show(r);
    // The tool's listing must match the registry row exactly, including the trailing newline.
    EXPECT_EQ(r.out, QStringLiteral("%1\t甲帐套\t%2\t0\n").arg(id1).arg(db1));

    // tables: every declared table under its declared name, sorted, with its
    // row count.
    const ToolRun tables1 = run({QStringLiteral("tables"), db1});
    ASSERT_EQ(tables1.rc, 0) << show(tables1);
    // SkipEmptyParts drops the empty piece after the final newline, so every remaining line must
    // be a "name\tcount" pair.
    QStringList lines = tables1.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList names;
    auto c = openDb(server->settings(), db1);
    for (const QString &line : std::as_const(lines)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        names << parts[0];
        const db::TableDef *t = db::Schema::account().table(parts[0]);
        ASSERT_NE(t, nullptr) << "undeclared table " << parts[0].toStdString();
        // table() found a declaration, and the listing must also use its exact name.
        EXPECT_EQ(parts[0], t->name) << "not the declared spelling";
        // The printed count is checked against a live count(*) on the same database.
        EXPECT_EQ(parts[1].toLongLong(), c->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t->name)).toLongLong())
            << line.toStdString();
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Together with the per-line lookup, a matching count means the listing holds as many tables
    // as the schema declares.
    EXPECT_EQ(names.size(), db::Schema::account().tables().size());
    // The demo data is expected to leave exactly 25 rows in B_BillNo.
    EXPECT_TRUE(lines.contains(QStringLiteral("B_BillNo\t25")));
    EXPECT_TRUE(lines.contains(QStringLiteral("B_Client\t%1").arg(
        c->scalar(QStringLiteral("SELECT count(*) FROM B_Client")).toLongLong())));
    c->close();

    const QString file = dir.filePath(QStringLiteral("one.bak"));
    r = run({QStringLiteral("backup"), db1, file});
    ASSERT_EQ(r.rc, 0) << show(r);
    // An empty string from checkBackupFile means the file passed its validity check.
    EXPECT_EQ(db::checkBackupFile(file), QString());

    // Restoring into a new database registers it under its database name.
    const QString db2 = server->uniqueName(QStringLiteral("two"));
    r = run({QStringLiteral("restore"), file, db2});
    ASSERT_EQ(r.rc, 0) << show(r);
    const int id2 = idOf(db2);
    ASSERT_GT(id2, 0);
    // The restored set's name equals its database name, which is why %4 appears twice. For ids 3
    // and 4 the second line reads "4\t<db2>\t<db2>\t0\n".
    const QString both = QStringLiteral("%1\t甲帐套\t%2\t0\n%3\t%4\t%4\t0\n").arg(id1).arg(db1).arg(id2).arg(db2);
    r = run({QStringLiteral("accounts"), QStringLiteral("list")});
    EXPECT_EQ(r.out, both);
    r = run({QStringLiteral("tables"), db2});
    EXPECT_EQ(r.rc, 0);
    // The restore has to reproduce every table and every row count, not just the registry row.
    EXPECT_EQ(r.out, tables1.out);

    // Restoring again replaces the content and registers nothing new.
    r = run({QStringLiteral("restore"), file, db2});
    ASSERT_EQ(r.rc, 0) << show(r);
    // The registry still holds exactly two rows after the second restore into db2.
    EXPECT_EQ(run({QStringLiteral("accounts"), QStringLiteral("list")}).out, both);

    r = run({QStringLiteral("accounts"), QStringLiteral("delete"), db2});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_EQ(run({QStringLiteral("accounts"), QStringLiteral("list")}).out,
              QStringLiteral("%1\t甲帐套\t%2\t0\n").arg(id1).arg(db1));
    // Deleting drops the database itself as well as its registry row.
    EXPECT_FALSE(db::DatabaseExists(msdb, db2));
    // The registry read directly agrees with the tool's listing.
    EXPECT_EQ(registeredList(), QStringLiteral("%1\t甲帐套\t%2\t0\n").arg(id1).arg(db1));
}

TEST_P(AdminCli, RefusalsExitWithOneAndChangeNothing)
{
    const QString db1 = shop(QStringLiteral("甲帐套"));
    // Snapshots taken before the refusals; each case below is compared against them.
    const QString tablesBefore = run({QStringLiteral("tables"), db1}).out;
    const QString listBefore = registeredList();
    ASSERT_FALSE(tablesBefore.isEmpty());

    QFile bad(dir.filePath(QStringLiteral("bad.bak")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Deterministic filler that makes an existing, sizable file which is not a backup.
    QByteArray noise(20000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    bad.write(noise);
    bad.close();
    // This name is never created; the loop checks after every case that no refusal brought it into
    // existence.
    const QString fresh = server->uniqueName(QStringLiteral("fresh"));
    const QString missingFile = dir.filePath(QStringLiteral("nothing.bak"));

    const struct
    {
        const char *what;
        QStringList args;
        const char *message; ///< part of stderr
    } cases[] = {
        {"duplicate name", {"accounts", "create", "甲帐套", fresh}, "已存在相同的帐套名或者数据库名!"},
        {"duplicate database", {"accounts", "create", "乙帐套", db1}, "已存在相同的帐套名或者数据库名!"},
        {"database name starting with a digit", {"accounts", "create", "乙帐套", "9abc"}, "数据库名的第一个字符不能为数字!"},
        {"corrupt backup over an account set", {"restore", bad.fileName(), db1}, "不是有效的帐套备份文件"},
        {"corrupt backup into a new database", {"restore", bad.fileName(), fresh}, "不是有效的帐套备份文件"},
        {"missing backup file", {"restore", missingFile, fresh}, "不存在"},
        {"deleting an unknown account set", {"accounts", "delete", fresh}, ""},
        {"listing an unknown database", {"tables", fresh}, ""},
        {"backing up an unknown database", {"backup", fresh, dir.filePath(QStringLiteral("x.bak"))}, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const ToolRun r = run(k.args);
        // Exit code 1 marks a refused operation, as opposed to the 2 used for bad usage.
        EXPECT_EQ(r.rc, 1) << show(r);
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.message))) << show(r);
        // After every case the registry, the set of databases and db1's contents must be
        // unchanged.
        EXPECT_EQ(registeredList(), listBefore);
        EXPECT_FALSE(db::DatabaseExists(msdb, fresh));
        EXPECT_EQ(run({QStringLiteral("tables"), db1}).out, tablesBefore);
    }
    // The failed backup of an unknown database must not leave an output file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.bak"))));
}

TEST_P(AdminCli, BadUsageExitsWithTwo)
{
    const QString db1 = server->uniqueName(QStringLiteral("one"));
    // Registers one set so the test can show that none of the bad invocations touch it.
    ASSERT_EQ(run({QStringLiteral("accounts"), QStringLiteral("create"), QStringLiteral("甲帐套"), db1}).rc, 0);
    const QString listBefore = registeredList();
    // The connection options for this backend; most cases append to them so that only the command
    // part is wrong.
    const QStringList conn = adminConnectionArgs(server->settings());
    const QString folder = dir.path();

    const struct
    {
        const char *what;
        QStringList args; ///< complete command line
    } cases[] = {
        {"nothing at all", {}},
        {"no command", conn},
        {"unknown option", conn + QStringList{"--bogus", "x", "tables", db1}},
        {"option without its value", conn + QStringList{"--sqlite"}},
        {"--user without --pg", {"--sqlite", folder, "--user", "zg", "accounts", "list"}},
        {"--pg without --user", {"--pg", "127.0.0.1:1", "accounts", "list"}},
        {"unknown command", conn + QStringList{"frobnicate"}},
        {"accounts alone", conn + QStringList{"accounts"}},
        {"unknown accounts command", conn + QStringList{"accounts", "rename", db1, "x"}},
        {"accounts list with an argument", conn + QStringList{"accounts", "list", "extra"}},
        {"accounts create with one name", conn + QStringList{"accounts", "create", "乙帐套"}},
        {"accounts create with three names", conn + QStringList{"accounts", "create", "乙", "b", "c"}},
        {"accounts delete without a name", conn + QStringList{"accounts", "delete"}},
        {"tables without a database", conn + QStringList{"tables"}},
        {"tables with two databases", conn + QStringList{"tables", db1, db1}},
        {"backup without a file", conn + QStringList{"backup", db1}},
        {"restore without a database", conn + QStringList{"restore", dir.filePath(QStringLiteral("a.bak"))}},
        {"demo with an argument", conn + QStringList{"demo", "now"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        QString out, err;
        // Calls runAdmin directly because each case supplies the whole command line, connection
        // options included. The environment is the admin environment plus the sandbox's.
        const int rc = runAdmin(k.args, &out, &err, adminEnv(server->settings()) + sandbox->env());
        EXPECT_EQ(rc, 2) << "stdout: " << out.toStdString() << "\nstderr: " << err.toStdString();
        // Usage errors print only to stderr, and that output must contain "usage:".
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String("usage:"))) << err.toStdString();
    }
    // None of the bad invocations changed the registry or dropped db1.
    EXPECT_EQ(registeredList(), listBefore);
    EXPECT_TRUE(db::DatabaseExists(msdb, db1));
}

ZG_BOTH_BACKENDS(AdminCli);

// Moving a shop from the embedded database to a server and back with the
// tool: the table listing is the same everywhere.
TEST(AdminCliAcrossBackends, BackupFromSqliteRestoresOntoPostgresAndBack)
{
    // Needs a PostgreSQL test server; without one the test is skipped rather than failed.
    if (!postgresAvailable())
        GTEST_SKIP() << "no PostgreSQL test server (ZG_TEST_PG)";
    TestServer lite(Backend::Sqlite);
    TestServer pg(Backend::Postgres);
    // Each backend has its own msdb connection and its own sandbox, so the two registries stay
    // apart.
    db::Connection liteMsdb, pgMsdb;
    ASSERT_TRUE(liteMsdb.open(lite.settings(), QStringLiteral("msdb")));
    ASSERT_TRUE(pgMsdb.open(pg.settings(), QStringLiteral("msdb")));
    RegistrySandbox liteSandbox(liteMsdb);
    RegistrySandbox pgSandbox(pgMsdb);
    QTemporaryDir dir;

    const QString source = lite.uniqueName(QStringLiteral("lite"));
    ToolRun r = admin(lite.settings(), liteSandbox, {"accounts", "create", "门店帐套", source});
    ASSERT_EQ(r.rc, 0) << show(r);
    {
        auto c = openDb(lite.settings(), source);
        maintenance::generateDemoData(*c);
        // Adds a log row on top of the demo data, so a table the generator does not fill also has
        // to survive the moves.
        c->exec(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, UserName, ExPlain) VALUES ('2026-03-01 08:00:00', "
                               "'系统管理员', '登录')"));
    }
    const ToolRun liteTables = admin(lite.settings(), liteSandbox, {"tables", source});
    ASSERT_EQ(liteTables.rc, 0) << show(liteTables);

    const QString file = dir.filePath(QStringLiteral("lite.bak"));
    r = admin(lite.settings(), liteSandbox, {"backup", source, file});
    ASSERT_EQ(r.rc, 0) << show(r);

    const QString onServer = pg.uniqueName(QStringLiteral("moved"));
    r = admin(pg.settings(), pgSandbox, {"restore", file, onServer});
    ASSERT_EQ(r.rc, 0) << show(r);
    const ToolRun pgTables = admin(pg.settings(), pgSandbox, {"tables", onServer});
    ASSERT_EQ(pgTables.rc, 0) << show(pgTables);
    // The same names and row counts after moving from the embedded backend to the server.
    EXPECT_EQ(pgTables.out, liteTables.out);
    r = admin(pg.settings(), pgSandbox, {"accounts", "list"});
    // The id on the server is not known here, so only the tail of the last line is checked:
    // database name twice and isPos 0.
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("\t%1\t%1\t0\n").arg(onServer))) << show(r);

    const QString back = dir.filePath(QStringLiteral("server.bak"));
    r = admin(pg.settings(), pgSandbox, {"backup", onServer, back});
    ASSERT_EQ(r.rc, 0) << show(r);
    const QString returned = lite.uniqueName(QStringLiteral("back"));
    r = admin(lite.settings(), liteSandbox, {"restore", back, returned});
    ASSERT_EQ(r.rc, 0) << show(r);
    // The second move, back to the embedded backend, must again give the original listing.
    EXPECT_EQ(admin(lite.settings(), liteSandbox, {"tables", returned}).out, liteTables.out);
}

// The set-up the README gives for PostgreSQL: a login that may create
// databases but is no superuser. It does all account-set work on what it
// made, and the server itself keeps it off account sets another login owns,
// even where they carry our mark.
TEST(AdminCliOnPostgres, LoginWithoutSuperuserRightsWorksOnlyOnItsOwnAccountSets)
{
    if (!postgresAvailable())
        GTEST_SKIP() << "no PostgreSQL test server (ZG_TEST_PG)";
    TestServer pg(Backend::Postgres);
    db::Connection msdb;
    ASSERT_TRUE(msdb.open(pg.settings(), QStringLiteral("msdb")));
    RegistrySandbox sandbox(msdb);
    QTemporaryDir dir;

    // A random role name, so that runs on the same server do not collide.
    const QString role = QStringLiteral("zgt_") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    // The role may create databases but is given no superuser right.
    msdb.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' CREATEDB").arg(role, password));
    // Cleanup that runs however the test ends, including after a failed ASSERT. It drops the
    // role's databases first, then everything the role owns, and only then the role, because
    // PostgreSQL refuses to drop a role that still owns objects. Each step swallows DbError so the
    // remaining steps still run.
    struct DropRole
    {
        db::Connection &c;
        QString role;
        QStringList dbs;
        ~DropRole()
        {
            for (const QString &d : dbs)
                try {
                    c.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(d));
                } catch (const db::DbError &) {
                }
            try {
                c.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
                c.exec(QStringLiteral("DROP ROLE %1").arg(role));
            } catch (const db::DbError &) {
            }
        }
    } dropRole{msdb, role, {}};
    // Its registry: the test's own registry table, as msdb's owner would
    // give it to the program's login.
    const QString schema = sandbox.schema();
    // The new role gets rights on the sandbox's schema and on all the tables and sequences in it.
    msdb.exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA %1 TO %2").arg(schema, role));
    msdb.exec(QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, role));
    msdb.exec(QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, role));
    // The shared registry table the sandbox shadows must be visible to it
    // too, or the program would try to create it.
    msdb.exec(QStringLiteral("GRANT SELECT ON public.AccountSet TO %1").arg(role));

    // A copy of the server settings that logs in as the new role.
    db::ServerSettings app = pg.settings();
    app.login = role;
    app.password = password;
    // Runs the tool as the new role. The admin(pg.settings(), ...) calls further down run as the
    // test server's own login instead.
    auto tool = [&](const QStringList &args) {
        ToolRun r;
        r.rc = runAdmin(adminConnectionArgs(app) + args, &r.out, &r.err, adminEnv(app) + sandbox.env());
        return r;
    };

    const QString mine = pg.uniqueName(QStringLiteral("mine"));
    const QString copy = pg.uniqueName(QStringLiteral("copy"));
    // Both names are added for cleanup before anything is created, so a failure part-way through
    // still drops them.
    dropRole.dbs << mine << copy;
    ToolRun r = tool({"accounts", "create", "自己的帐套", mine});
    ASSERT_EQ(r.rc, 0) << show(r);
    const QString file = dir.filePath(QStringLiteral("mine.bak"));
    r = tool({"backup", mine, file});
    ASSERT_EQ(r.rc, 0) << show(r);
    r = tool({"restore", file, copy});
    ASSERT_EQ(r.rc, 0) << show(r);
    // Restoring over a set the role made itself must succeed.
    r = tool({"restore", file, mine});
    ASSERT_EQ(r.rc, 0) << show(r);
    EXPECT_EQ(tool({"check", copy}).rc, 0);
    r = tool({"accounts", "delete", copy});
    EXPECT_EQ(r.rc, 0) << show(r);
    // The role's delete really dropped the database it owns.
    EXPECT_FALSE(db::DatabaseExists(msdb, copy));

    // An account set of another login, registered in the same registry.
    const QString theirs = pg.uniqueName(QStringLiteral("theirs"));
    // Made with the test server's login, so this set belongs to another login but sits in the same
    // registry.
    ASSERT_EQ(admin(pg.settings(), sandbox, {"accounts", "create", "别人的帐套", theirs}).rc, 0);
    const QString tablesBefore = admin(pg.settings(), sandbox, {"tables", theirs}).out;
    ASSERT_FALSE(tablesBefore.isEmpty());
    // Three refusals: restoring over the other login's set, deleting it, and restoring onto the
    // server's "postgres" database.
    for (const QStringList &args : {QStringList{"restore", file, theirs}, QStringList{"accounts", "delete", theirs},
                                    QStringList{"restore", file, QStringLiteral("postgres")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        r = tool(args);
        EXPECT_EQ(r.rc, 1) << show(r);
        EXPECT_FALSE(r.err.trimmed().isEmpty());
    }
    // The other login's set is untouched and still registered.
    EXPECT_EQ(admin(pg.settings(), sandbox, {"tables", theirs}).out, tablesBefore);
    EXPECT_TRUE(admin(pg.settings(), sandbox, {"accounts", "list"}).out.contains(theirs));
}

} // namespace
