// Account-set upgrades: an account set made by version 1.0 of the program
// (tests/fixtures/upgrade-1.0) comes out with the same business data, the
// structure and dictionary of a new account set, a clean check and the new
// version; an account set that is newer, current or of no known version is
// refused untouched; a failure anywhere leaves the old account set exactly as
// it was; backups of 1.0 restore; the system-data export writes what it says.
#include "bills/check.h"
#include "common/testenv.h"
#include "db/accountdatabase.h"
#include "db/backup.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/tsv.h"
#include "db/upgrade.h"
#include "maintenance/backupmerge.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace zg;
using namespace zg::test;

namespace {

/// The digest of what version kSchemaVersion brings into an account set
/// (db::upgradeFingerprint). When this test fails, the schema, the helper
/// functions or the dictionary seed changed: raise kSchemaVersion, add the
/// step of the new version to db::upgradeSteps() and put the new digest
/// here (docs/accountsets.md, "Adding an upgrade step").
const char *const kFingerprint_1_3 = "ad61ef49e2dcf948937f574ea9dce28dc13a4ecc";

QString fixtureFolder()
{
    return QStringLiteral(ZG_SOURCE_DIR "/tests/fixtures/upgrade-1.0");
}

/// The 1.0 backup file, made again from its SQL text (see the fixture's
/// README): the dump run into an empty SQLite file, with our application id.
QString writeFixtureBackup(const QString &folder)
{
    QFile f(fixtureFolder() + QStringLiteral("/backup.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the 1.0 fixture");
    const QByteArray sql = f.readAll();
    const QString path = QDir(folder).filePath(QStringLiteral("upgrade-1.0.dat"));
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the 1.0 backup file");
    char *err = nullptr;
    const QByteArray all = sql + "\nPRAGMA application_id = " + QByteArray::number(db::kSqliteApplicationId) + ";";
    const int rc = sqlite3_exec(db, all.constData(), nullptr, nullptr, &err);
    const std::string why = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("1.0 fixture: " + why);
    return path;
}

std::unique_ptr<db::Connection> openFile(const QString &file)
{
    db::ServerSettings s;
    s.driver = db::Driver::Sqlite;
    s.server = QFileInfo(file).absolutePath();
    s.sqliteFile = QFileInfo(file).absoluteFilePath();
    s.readOnly = true;
    auto c = std::make_unique<db::Connection>();
    QString err;
    if (!c->open(s, QStringLiteral("backup"), &err))
        throw db::DbError(err);
    return c;
}

/// Column names of a table in a database, lower case, in their order.
QStringList columnsOf(db::Connection &c, const QString &table)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    QStringList out;
    for (int i = 0; i < q.record().count(); ++i)
        out << q.record().fieldName(i).toLower();
    return out;
}

QStringList lower(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << n.toLower();
    out.sort();
    return out;
}

/// Builds in the empty database of `target` the account set the 1.0 file
/// holds, as the 1.0 program built it on that backend: the tables of the
/// file with the declared types of the columns it has, their indexes, the
/// file's views and the helper functions, then the file's rows.
void loadVersion10(db::Connection &target, const QString &file)
{
    auto src = openFile(file);
    const db::Dialect &d = target.dialect();
    const QStringList fileTables = lower(src->dialect().tables(*src));
    db::Transaction tx(target);
    if (target.driver() == db::Driver::Sqlite)
        target.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    for (const QString &sql : d.markAccountDatabase())
        target.exec(sql);
    for (const QString &sql : d.installFunctions())
        target.exec(sql);
    for (const db::TableDef &declared : db::Schema::account().tables()) {
        if (!fileTables.contains(declared.name.toLower()))
            continue;
        const QStringList cols = columnsOf(*src, declared.name);
        db::TableDef t = declared;
        t.columns.clear();
        for (const db::ColumnDef &c : declared.columns)
            if (cols.contains(c.name.toLower()))
                t.columns << c;
        ASSERT_EQ(t.columns.size(), cols.size()) << declared.name.toStdString() << ": a 1.0 column the schema lacks";
        QList<db::IndexDef> indexes;
        for (const db::IndexDef &ix : declared.indexes) {
            bool all = true;
            for (const QString &c : ix.columns)
                all = all && cols.contains(c.toLower());
            if (all)
                indexes << ix;
        }
        t.indexes = indexes;
        for (const QString &sql : d.createTable(t))
            target.exec(sql);
        QStringList names, params;
        for (const db::ColumnDef &c : t.columns) {
            names << c.name;
            params << QStringLiteral(":p%1").arg(params.size());
        }
        QSqlQuery in = src->exec(QStringLiteral("SELECT %1 FROM %2").arg(names.join(QLatin1String(", ")), t.name));
        QSqlQuery out = target.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(t.name, names.join(QLatin1String(", ")), params.join(QLatin1String(", "))));
        while (in.next()) {
            QVariantMap values;
            for (int i = 0; i < names.size(); ++i)
                values.insert(QStringLiteral("p%1").arg(i), in.value(i));
            target.run(out, values);
        }
        if (!t.identityColumn.isEmpty())
            d.resetIdentity(target, t.name, t.identityColumn);
    }
    QSqlQuery views = src->exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' ORDER BY rowid"));
    while (views.next())
        target.exec(views.value(0).toString());
    tx.commit();
}

/// A value as text that is the same on both backends for the same figure.
QString norm(const db::ColumnDef *col, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<NULL>");
    if (col && col->scale() >= 0)
        return QString::number(v.toDouble(), 'f', col->scale());
    if (col && col->type == db::ColType::Float)
        return QString::number(v.toDouble(), 'g', 12);
    return v.toString();
}

/// Every row of a table, over the given columns, normalised and sorted.
QStringList rowsOf(db::Connection &c, const QString &table, const QStringList &cols)
{
    const db::TableDef *t = db::Schema::account().table(table);
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), table));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < cols.size(); ++i)
            cells << norm(t ? t->column(cols[i]) : nullptr, q.value(i));
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

/// What an upgrade rewrites, plus the version: the rest is the shop's.
bool isDictionary(const QString &table)
{
    static const QStringList t = {"S_Tables", "Q_QueryField", "Q_ModuleQuery", "S_VTable", "S_ModuleGroupRight",
                                  "S_Module", "S_ModuleGroup", "S_Right", "S_Version", "B_BillNo"};
    return t.contains(table, Qt::CaseInsensitive);
}

using Dump = QMap<QString, QStringList>;

/// Rows of every table of the database, all its columns (figures at their
/// declared scale).
Dump dumpAll(db::Connection &c)
{
    Dump out;
    for (const QString &t : c.dialect().tables(c))
        out.insert(t.toLower(), rowsOf(c, t, columnsOf(c, t)));
    return out;
}

/// Tables with their columns, and the views, of a database.
QStringList structureOf(db::Connection &c)
{
    QStringList out;
    for (const QString &t : c.dialect().tables(c))
        out << t.toLower() + QLatin1Char(':') + lower(columnsOf(c, t)).join(QLatin1Char(','));
    for (const QString &v : c.dialect().views(c))
        out << QStringLiteral("view ") + v.toLower();
    // The declared indexes by name (a name holds the table and columns).
    QSqlQuery ix = c.exec(c.driver() == db::Driver::Postgres
                              ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                                               "AND indexname LIKE 'ix\\_%'")
                              : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix\\_%' ESCAPE '\\'"));
    while (ix.next())
        out << QStringLiteral("index ") + ix.value(0).toString().toLower();
    out.sort();
    return out;
}

/// The upgrade of `c` fails with a message holding `message`, and the
/// account set keeps its structure and every row.
void expectUpgradeRefusedAndNothingChanged(db::Connection &c, const char *message)
{
    const Dump before = dumpAll(c);
    const QStringList structure = structureOf(c);
    try {
        db::upgradeAccountDatabase(c);
        ADD_FAILURE() << "upgraded";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(message))) << e.text().toStdString();
    }
    EXPECT_EQ(structureOf(c), structure);
    EXPECT_EQ(dumpAll(c), before);
}

QString show(const QList<bills::Difference> &diffs)
{
    QStringList out;
    for (const bills::Difference &d : diffs)
        out << bills::describe(d);
    return out.join(QLatin1Char('\n'));
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class Upgrade : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        ASSERT_NO_THROW(backupFile = writeFixtureBackup(dir.path()));
    }

    /// A new database holding the 1.0 account set of the fixture.
    std::unique_ptr<db::Connection> version10(const QString &stem, QString *name = nullptr)
    {
        auto c = newDatabase(stem, name);
        loadVersion10(*c, backupFile);
        return c;
    }

    QTemporaryDir dir;
    QString backupFile;
};

// ------------------------------------------------------------ the 1.0 fixture

TEST_P(Upgrade, AccountSetOfVersion10KeepsItsDataAndGainsTheNewStructure)
{
    auto c = version10(QStringLiteral("v10"));
    ASSERT_DOUBLE_EQ(db::accountVersion(*c), 1.0);
    ASSERT_EQ(db::versionState(db::accountVersion(*c)), db::VersionState::Older);
    // What the fixture is: 1.0 lacks what 1.1 added.
    ASSERT_FALSE(lower(c->dialect().tables(*c)).contains(QStringLiteral("d_adjustsprice")));
    ASSERT_FALSE(columnsOf(*c, QStringLiteral("B_Supplier")).contains(QStringLiteral("firstprepay")));

    const Dump before = dumpAll(*c);
    QStringList progress;
    ASSERT_NO_THROW(db::upgradeAccountDatabase(*c, [&](const QString &t) { progress << t; }));

    EXPECT_DOUBLE_EQ(db::accountVersion(*c), db::kSchemaVersion);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM S_Version")).toInt(), 1);
    for (const QString &p : progress)
        EXPECT_TRUE(p.startsWith(QStringLiteral("正在升级："))) << p.toStdString();
    EXPECT_TRUE(progress.contains(QStringLiteral("正在升级：新建表 D_AdjustSPrice")));
    EXPECT_TRUE(progress.contains(QStringLiteral("正在升级：表 B_Client 添加列 FirstPreReceive")));

    // The shop's data, column by column as 1.0 had it.
    auto file = openFile(backupFile);
    int businessRows = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (isDictionary(it.key()))
            continue;
        EXPECT_EQ(rowsOf(*c, it.key(), columnsOf(*file, it.key())), it.value()) << it.key().toStdString();
        businessRows += int(it.value().size());
    }
    EXPECT_GT(businessRows, 100);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM O_Sale1")).toInt(), 4) << "3 sales and a reversal";
    EXPECT_EQ(before.value(QStringLiteral("d_stock")).size(), 9);

    // New columns hold their defaults, new tables are empty and usable.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM B_Supplier WHERE FirstPrePay = 0")).toInt(),
              c->scalar(QStringLiteral("SELECT count(*) FROM B_Supplier")).toInt());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM B_Client WHERE FirstPreReceive = 0")).toInt(),
              c->scalar(QStringLiteral("SELECT count(*) FROM B_Client")).toInt());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM D_AdjustSPrice")).toInt(), 0);
    for (const db::ViewDef &v : db::Schema::account().views())
        EXPECT_NO_THROW(c->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(v.name))) << v.name.toStdString();
    EXPECT_GT(c->scalar(QStringLiteral("SELECT count(*) FROM vRptSaleLine")).toInt(), 0);

    // The books agree with the bills, figures at their scale included.
    const auto diffs = bills::checkAccount(*c);
    EXPECT_TRUE(diffs.isEmpty()) << show(diffs).toStdString();

    // Structure and dictionary are those of a new account set.
    auto fresh = newAccountDatabase(QStringLiteral("fresh"));
    EXPECT_EQ(structureOf(*c), structureOf(*fresh));
    for (const char *t : {"S_Tables", "Q_QueryField", "Q_ModuleQuery", "S_VTable", "S_ModuleGroupRight", "S_Module",
                          "S_ModuleGroup", "S_Right", "B_BillNo"}) {
        const QString table = QString::fromLatin1(t);
        QStringList cols = columnsOf(*fresh, table);
        if (table == QLatin1String("B_BillNo"))
            cols = {QStringLiteral("BillID"), QStringLiteral("Prefix")}; // the counters are the shop's
        EXPECT_EQ(rowsOf(*c, table, cols), rowsOf(*fresh, table, cols)) << t;
    }
    // The counters of the bill kinds the shop used go on where they were.
    const QStringList counters = rowsOf(*c, QStringLiteral("B_BillNo"), columnsOf(*file, QStringLiteral("B_BillNo")));
    ASSERT_FALSE(before.value(QStringLiteral("b_billno")).isEmpty());
    for (const QString &row : before.value(QStringLiteral("b_billno")))
        EXPECT_TRUE(counters.contains(row)) << row.toStdString();

    // Once upgraded, there is nothing more to do.
    EXPECT_EQ(db::versionState(db::accountVersion(*c)), db::VersionState::Current);
    EXPECT_THROW(db::upgradeAccountDatabase(*c), db::DbError);
}

// 1.2 indexed the sales heads by BillDate alone; 1.3 by (BillDate, BillNo).
// An account set of 1.2 ends with the indexes of a new one, the old ones
// gone, and its bills unchanged.
TEST_P(Upgrade, AccountSetOfVersion12GetsTheSalesDateIndexesWithTheNumber)
{
    auto c = newAccountDatabase(QStringLiteral("v12"));
    auto fresh = newAccountDatabase(QStringLiteral("fresh"));
    c->exec(QStringLiteral("INSERT INTO O_Sale1 (BillNo, BillDate, Amount) VALUES ('XS1', '2026-12-01', 5)"));
    for (const char *t : {"O_Sale1", "O_Sale2", "O_SReturn"}) {
        const QString table = QString::fromLatin1(t);
        c->exec(QStringLiteral("DROP INDEX ix_%1_billdate_billno").arg(table.toLower()));
        c->exec(QStringLiteral("CREATE INDEX ix_%1_billdate ON %2 (BillDate)").arg(table.toLower(), table));
    }
    c->exec(QStringLiteral("UPDATE S_Version SET Version = 1.2"));
    ASSERT_NE(structureOf(*c), structureOf(*fresh));

    ASSERT_NO_THROW(db::upgradeAccountDatabase(*c));
    EXPECT_EQ(structureOf(*c), structureOf(*fresh));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT BillNo FROM O_Sale1")).toString(),
              QStringLiteral("XS1"));
    EXPECT_DOUBLE_EQ(db::accountVersion(*c), db::kSchemaVersion);
}

// A backup of 1.0 restores onto either backend as the upgraded account set;
// the file itself is only read.
TEST_P(Upgrade, BackupOfVersion10RestoresUpgradedAndLeavesTheFileAlone)
{
    const QByteArray hash = fileHash(backupFile);
    EXPECT_TRUE(db::checkBackupFile(backupFile).isEmpty()) << db::checkBackupFile(backupFile).toStdString();
    {
        const db::BackupSource source(backupFile);
        EXPECT_TRUE(source.upgraded());
        EXPECT_NE(source.path(), backupFile);
    }
    // A 1.0 backup that lost a table is damaged, not old.
    {
        const QString damaged = dir.filePath(QStringLiteral("damaged.dat"));
        ASSERT_TRUE(QFile::copy(backupFile, damaged));
        QFile::setPermissions(damaged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(damaged).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE O_Sale2Detail", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_TRUE(db::checkBackupFile(damaged).contains(QStringLiteral("帐套缺少表 O_Sale2Detail")))
            << db::checkBackupFile(damaged).toStdString();
    }
    const QString name = server->uniqueName(QStringLiteral("restored"));
    ASSERT_NO_THROW(db::restoreAccountDatabase(msdb, backupFile, name));
    EXPECT_EQ(fileHash(backupFile), hash) << "the backup itself is only read";

    db::Connection c;
    ASSERT_TRUE(c.open(server->settings(), name));
    EXPECT_DOUBLE_EQ(db::accountVersion(c), db::kSchemaVersion);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM I_Buy")).toInt(), 4);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM D_Stock")).toInt(), 9);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM D_AdjustSPriceDetail")).toInt(), 0);
    const auto diffs = bills::checkAccount(c);
    EXPECT_TRUE(diffs.isEmpty()) << show(diffs).toStdString();
    // The same account set as the upgrade in place gives.
    auto inPlace = version10(QStringLiteral("inplace"));
    db::upgradeAccountDatabase(*inPlace);
    EXPECT_EQ(dumpAll(c), dumpAll(*inPlace));
}

// 导入备份数据 of a 1.0 backup: its rows come in through the upgraded copy,
// and a second merge adds nothing (but takes the stock over again).
TEST_P(Upgrade, BackupOfVersion10MergesIntoACurrentAccountSet)
{
    auto c = newAccountDatabase(QStringLiteral("merge"));
    maintenance::MergedRows merged;
    ASSERT_NO_THROW(merged = maintenance::mergeBackup(*c, backupFile));
    EXPECT_EQ(merged.value(QStringLiteral("B_Goods")), 6);
    EXPECT_EQ(merged.value(QStringLiteral("I_Buy")), 4);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM D_Stock")).toInt(), 9);
    maintenance::MergedRows again = maintenance::mergeBackup(*c, backupFile);
    EXPECT_EQ(again.take(QStringLiteral("D_Stock")), 9) << "the stock is taken over, not merged";
    QStringList added;
    for (auto it = again.cbegin(); it != again.cend(); ++it)
        added << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    EXPECT_TRUE(again.isEmpty()) << "the second time adds nothing: " << added.join(u',').toStdString();
}

// ------------------------------------------------------------ refusals

TEST_P(Upgrade, AccountSetsNotOlderThanTheProgramAreRefusedUntouched)
{
    struct Case
    {
        const char *name;
        const char *change; // applied to a new account set
        db::VersionState state;
        const char *message;
    };
    const Case cases[] = {
        {"current", "", db::VersionState::Current, "已是当前版本"},
        {"newer", "UPDATE S_Version SET Version = Version + 0.1", db::VersionState::Newer, "比本程序的版本"},
        {"next major", "UPDATE S_Version SET Version = 2.0", db::VersionState::Newer, "请先升级本程序"},
        {"older than any known", "UPDATE S_Version SET Version = 0.5", db::VersionState::Unknown, "不可识别"},
        {"no version row", "DELETE FROM S_Version", db::VersionState::Unknown, "不可识别"},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto c = newAccountDatabase(QStringLiteral("refused%1").arg(n++));
        if (*k.change)
            c->exec(QString::fromUtf8(k.change));
        EXPECT_EQ(db::versionState(db::accountVersion(*c)), k.state);
        expectUpgradeRefusedAndNothingChanged(*c, k.message);
    }
}

// A failure at the first or at the last statement of the upgrade: the 1.0
// account set stays exactly as it was, structure, views, data and version.
TEST_P(Upgrade, AFailingStepRollsEverythingBack)
{
    const bool pg = GetParam() == Backend::Postgres;
    struct Case
    {
        const char *name;
        QStringList inject;
        const char *message;
    };
    const QList<Case> cases = {
        // Checked when the structure is brought up to date, after the views
        // were dropped and columns added to the tables before it.
        {"a table missing that no version added", {QStringLiteral("DROP TABLE M_SystemLog")}, "帐套缺少表 M_SystemLog"},
        {"a column no version declares",
         {QStringLiteral("ALTER TABLE O_Sale2Detail ADD COLUMN Extra integer")},
         "O_Sale2Detail 中有本程序没有的列"},
        // The very last statement: the version number.
        {"the version cannot be written",
         pg ? QStringList{QStringLiteral("CREATE FUNCTION zg_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                         "$$ BEGIN RAISE EXCEPTION 'injected failure'; END $$"),
                          QStringLiteral("CREATE TRIGGER zg_refuse BEFORE UPDATE ON S_Version FOR EACH ROW "
                                         "EXECUTE FUNCTION zg_refuse()")}
            : QStringList{QStringLiteral("CREATE TRIGGER zg_refuse BEFORE UPDATE ON S_Version "
                                         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")},
         "injected failure"},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto c = version10(QStringLiteral("fail%1").arg(n++));
        for (const QString &sql : k.inject)
            c->exec(sql);
        expectUpgradeRefusedAndNothingChanged(*c, k.message);
        EXPECT_DOUBLE_EQ(db::accountVersion(*c), 1.0);
        EXPECT_FALSE(c->inTransaction());
    }
}

// ------------------------------------------------------------ print templates

TEST_P(Upgrade, TheAccountSetsOwnTemplatesWinOverDeliveredOnes)
{
    auto c = newAccountDatabase(QStringLiteral("templates"));
    c->exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName, RptData) VALUES ('frmBuy', '进货单', :d)"),
            {{QStringLiteral("d"), QByteArray("own")}});
    const QList<db::DeliveredTemplate> delivered = {
        {QStringLiteral("frmBuy"), QStringLiteral("进货单"), QByteArray("delivered")},      // same module and name
        {QStringLiteral("frmBuy"), QStringLiteral("进货单(横向)"), QByteArray("new")},      // a new name
        {QStringLiteral("frmSale1"), QStringLiteral("进货单"), QByteArray("other module")}, // same name elsewhere
    };
    EXPECT_EQ(db::mergeDeliveredTemplates(*c, delivered), 2);
    EXPECT_EQ(db::mergeDeliveredTemplates(*c, delivered), 0) << "a second upgrade adds nothing";
    auto data = [&](const char *module, const QString &name) {
        QSqlQuery q = c->exec(QStringLiteral("SELECT RptData FROM M_Report WHERE ModuleId = :m AND RptName = :n"),
                              {{QStringLiteral("m"), QString::fromLatin1(module)}, {QStringLiteral("n"), name}});
        QStringList out;
        while (q.next())
            out << QString::fromUtf8(q.value(0).toByteArray());
        return out;
    };
    EXPECT_EQ(data("frmBuy", QStringLiteral("进货单")), QStringList{QStringLiteral("own")});
    EXPECT_EQ(data("frmBuy", QStringLiteral("进货单(横向)")), QStringList{QStringLiteral("new")});
    EXPECT_EQ(data("frmSale1", QStringLiteral("进货单")), QStringList{QStringLiteral("other module")});
}

// ------------------------------------------------------------ system-data export

TEST_P(Upgrade, SystemDataExportWritesEveryTableAsItsRows)
{
    auto c = newAccountDatabase(QStringLiteral("export"));
    c->exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName, RptData) VALUES ('frmBuy', :n, :d)"),
            {{QStringLiteral("n"), QStringLiteral("带\t制表符、\r\n回车换行的\\名称")}, {QStringLiteral("d"), QByteArray("\x01\x02\xff", 3)}});
    QTemporaryDir out;
    ASSERT_NO_THROW(db::exportSystemData(*c, out.path()));
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral("README.txt"))));
    for (const QString &table : db::systemDataTables()) {
        SCOPED_TRACE(table.toStdString());
        QFile f(out.filePath(table + QStringLiteral(".tsv")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const db::TsvTable t = db::parseTsv(QString::fromUtf8(f.readAll()), f.fileName());
        EXPECT_EQ(t.columns, db::Schema::account().table(table)->columnNames());
        EXPECT_EQ(t.rows.size(), c->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt());
    }
    QFile f(out.filePath(QStringLiteral("M_Report.tsv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const db::TsvTable t = db::parseTsv(QString::fromUtf8(f.readAll()), f.fileName());
    ASSERT_EQ(t.rows.size(), 1);
    EXPECT_EQ(t.rows[0].value(2).toString(), QStringLiteral("带\t制表符、\r\n回车换行的\\名称"));
    EXPECT_EQ(t.rows[0].value(3).toString(), QStringLiteral("x0102ff")) << "a blob is \\x and hex digits";
    QFile v(out.filePath(QStringLiteral("S_Version.tsv")));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(db::parseTsv(QString::fromUtf8(v.readAll()), v.fileName()).rows.value(0).value(1).toString(),
              db::versionText(db::kSchemaVersion));

    EXPECT_THROW(db::exportSystemData(*c, out.filePath(QStringLiteral("missing"))), db::DbError);
}

ZG_BOTH_BACKENDS(Upgrade);

// ------------------------------------------------------------ the version list

TEST(UpgradeSteps, LeadUpToTheProgramsVersionInOrder)
{
    const auto &steps = db::upgradeSteps();
    ASSERT_FALSE(steps.isEmpty());
    double last = db::kOldestUpgradableVersion;
    for (const db::UpgradeStep &s : steps) {
        EXPECT_GT(s.version, last) << db::versionText(s.version).toStdString();
        EXPECT_FALSE(s.what.isEmpty());
        last = s.version;
    }
    EXPECT_DOUBLE_EQ(steps.last().version, db::kSchemaVersion);
    for (const db::UpgradeStep &s : steps)
        for (const QString &a : s.added) {
            const db::TableDef *t = db::Schema::account().table(a.section(QLatin1Char('.'), 0, 0));
            EXPECT_TRUE(t && (!a.contains(QLatin1Char('.')) || t->column(a.section(QLatin1Char('.'), 1))))
                << a.toStdString() << " is not declared";
        }
    EXPECT_EQ(db::versionText(1.0), QStringLiteral("1.0"));
    EXPECT_EQ(db::versionText(1.1), QStringLiteral("1.1"));
    EXPECT_EQ(db::versionText(1.25), QStringLiteral("1.25"));
}

TEST(UpgradeSteps, EveryChangeOfSchemaOrDictionaryComesWithANewVersion)
{
    EXPECT_EQ(db::upgradeFingerprint().toStdString(), std::string(kFingerprint_1_3))
        << "The schema, the helper functions or the dictionary seed changed. Raise kSchemaVersion "
           "(src/db/accountdatabase.h), add the new version's step to upgradeSteps() (src/db/upgrade.cpp) "
           "and put the new digest into kFingerprint of tests/db/upgrade_test.cpp; see docs/accountsets.md.";
}

} // namespace
