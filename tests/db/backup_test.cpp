// Account-set backups: a backup made on either backend restores onto either
// backend with every row and value intact, replaces the target completely,
// and anything that is not a good backup is refused without touching the
// target.
#include "common/testenv.h"
#include "db/sqlfunctions.h"
#include "db/accountdatabase.h"
#include "db/backup.h"
#include "db/decimal.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "maintenance/demodata.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <random>
#include <sqlite3.h>

using namespace zg;
using namespace zg::test;

namespace {

// ------------------------------------------------------------ comparing rows

/// A value as text that is the same on both backends for the same stored
/// value: numbers at the scale of their column type, dates and times in
/// their fixed text forms, blobs in hex; NULL differs from an empty text.
QString norm(const db::ColumnDef &col, const QVariant &v)
{
    // NULL is handled before the switch and gets a marker that no formatted value can equal. Texts
    // are quoted further down, so an empty text becomes '' and stays distinct from <NULL>.
    if (v.isNull())
        return QStringLiteral("<NULL>");
    // The format follows the declared column type, not the QVariant's own type. A value read back
    // as an integer on one backend and as a double or text on another therefore still normalises
    // to the same string.
    switch (col.type) {
    case db::ColType::Int:
    case db::ColType::BigInt:
    case db::ColType::Identity:
    case db::ColType::Bit:
        // Every integer-like type, Bit included, goes through toLongLong, so a bit read back as
        // true and one read back as 1 both become "1".
        return QString::number(v.toLongLong());
    case db::ColType::Money:
    case db::ColType::Qty:
        // Money and quantity columns are fixed at four places: -0.5 becomes "-0.5000" and
        // 12345678901.2345 keeps all four decimals. This matches the checks in the round-trip
        // test.
        return QString::number(v.toDouble(), 'f', 4);
    case db::ColType::Price:
    case db::ColType::Rate:
        // Price and rate columns are fixed at six places: 0.000001 becomes "0.000001", where a
        // shorter format would turn it into 1e-06 or round it away.
        return QString::number(v.toDouble(), 'f', 6);
    case db::ColType::Float:
        // Float columns use 15 significant digits in 'g' form, so only the digits a double
        // reliably carries take part in the comparison.
        return QString::number(v.toDouble(), 'g', 15);
    case db::ColType::Date:
        // A QDate is formatted. Any other variant is taken as text unchanged, so a backend that
        // returns dates as text must already use the yyyy-MM-dd form for dumps to match.
        return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
    case db::ColType::DateTime:
        // Datetimes are formatted to whole seconds with no zone or fraction, so 23:59:59 compares
        // equal however each backend returns it.
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : v.toString();
    case db::ColType::Blob:
        // Blobs become an "x" followed by hex. The 256 bytes from allBytes give 512 hex digits,
        // and an empty blob gives just "x", distinct from <NULL>.
        return QStringLiteral("x") + QString::fromLatin1(v.toByteArray().toHex());
    case db::ColType::Text:
    case db::ColType::Memo:
        // Texts are wrapped in single quotes but inner quotes are left as they are. The result is
        // only compared, never run, so kOddName needs no escaping here.
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    }
    // This is reached only for a column type that no case of the switch names.
    return v.toString();
}

/// Every row of a declared table, normalised and sorted (the backends
/// collate texts differently, so no ORDER BY).
QStringList dumpTable(db::Connection &c, const db::TableDef &t)
{
    // The column list and the table name come from the schema definition and are pasted into the
    // statement, so column i of the result is always t.columns[i]. A column that exists in the
    // database but not in the schema is never read.
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2").arg(t.columnNames().join(QLatin1String(", ")), t.name));
    // Rows are collected unsorted; the backends may return them in any order.
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        // There is one normalised cell per declared column, read by position.
        for (int i = 0; i < t.columns.size(); ++i)
            cells << norm(t.columns[i], q.value(i));
        // The cells are joined with '|' into one string per row, so a whole row compares as a
        // single value.
        rows << cells.join(QLatin1Char('|'));
    }
    // Rows are sorted in memory with QString ordering, which is the same on both backends, instead
    // of trusting either server's collation. Duplicate rows are kept, so a doubled row still shows
    // as a difference.
    rows.sort();
    return rows;
}

using Dump = QMap<QString, QStringList>; // table -> rows

// Every table of the account schema is dumped, keyed by name. QMap keeps the tables in name order,
// so differences reports them alphabetically.
Dump dumpAll(db::Connection &c)
{
    Dump d;
    for (const db::TableDef &t : db::Schema::account().tables())
        d.insert(t.name, dumpTable(c, t));
    return d;
}

/// Empty when equal, else the first difference of each differing table.
std::string differences(const Dump &want, const Dump &got)
{
    // Only tables present in want are examined, so a table found only in got is not reported here.
    std::string out;
    for (auto it = want.begin(); it != want.end(); ++it) {
        const QStringList &a = it.value();
        // got.value returns an empty list for a table missing from got, which then reports as 0
        // rows found.
        const QStringList b = got.value(it.key());
        if (a == b)
            continue;
        out += it.key().toStdString() + ": " + std::to_string(a.size()) + " rows wanted, " + std::to_string(b.size())
               + " found";
        // The loop runs to the longer list, and QStringList::value returns an empty string past
        // the end. Three rows wanted against two found therefore reports the third row against [].
        for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
            if (a.value(i) != b.value(i)) {
                out += "; first difference: wanted [" + a.value(i).toStdString() + "] found [" + b.value(i).toStdString()
                       + "]";
                // Only the first differing row of each table is reported, to keep the message
                // short.
                break;
            }
        }
        // Each differing table gets one line, so the result is empty exactly when every wanted
        // table matched.
        out += "\n";
    }
    return out;
}

// Reads a single value, formatted by norm. Both table and column must exist in the account schema,
// because their definitions are dereferenced for the format.
QString cell(db::Connection &c, const QString &table, const QString &column, const QString &where)
{
    const db::ColumnDef *col = db::Schema::account().table(table)->column(column);
    // The where text is pasted in as written, and only the first matching row is read.
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(column, table, where));
    // The test can tell an absent row ("<no row>") from a row whose value is NULL ("<NULL>").
    if (!q.next())
        return QStringLiteral("<no row>");
    return norm(*col, q.value(0));
}

// ------------------------------------------------------------ raw SQLite files

void sqliteExec(const QString &file, const char *sql)
{
    // The file is opened with the SQLite API directly, bypassing db::Connection, and is created
    // when missing. The "another program's database" case relies on that to make its file from
    // nothing.
    sqlite3 *h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // The program's own functions: altering a table checks the views, and
    // the report views call them.
    db::registerSqliteFunctions(h);
    // sqlite3_exec sets err only on failure, so err may stay null.
    char *err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    // The message is copied before it is freed, because the assertion below reports it after the
    // handle is closed.
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    // The handle is closed before the assertion, because a failing ASSERT returns from this helper
    // at once. A left-open handle would hold a lock on the file for the rest of the test.
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

/// The first column of the first row of a query on a file, as text; empty
/// without a row.
QString sqliteText(const QString &file, const char *sql)
{
    sqlite3 *h = nullptr;
    QString out;
    // The file is opened read-only, so probing a backup never changes it or creates it.
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // Only the first row is stepped. For a NULL value sqlite3_column_text returns a null
        // pointer, which QString::fromUtf8 turns into an empty string.
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // Finalising a null statement is a no-op in SQLite, so this is also fine when prepare
        // failed.
        sqlite3_finalize(st);
    }
    // The handle is closed even when the open failed, because sqlite3_open_v2 can hand back a
    // handle in that case too.
    sqlite3_close(h);
    return out;
}

/// How many exact decimals a backup file keeps beside its numbers; -1 when
/// it has no table for them.
int exactTexts(const QString &file)
{
    // The count comes back as text, so the table's presence is tested against "1". Returning -1
    // keeps "no such table" apart from "a table with no rows" (0).
    if (sqliteText(file, "SELECT count(*) FROM sqlite_master WHERE name = 'S_BackupDecimal'") != QLatin1String("1"))
        return -1;
    return sqliteText(file, "SELECT count(*) FROM S_BackupDecimal").toInt();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes, the same as an empty file. The permission
    // test compares contents only for files that existed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate makes a shorter write replace an older longer file completely; the cut-off backup
    // cases depend on this. A failed ASSERT ends only this helper, and the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// ------------------------------------------------------------ fixture

/// The values that must cross any backend unchanged.
const QString kOddName = QStringLiteral("O'Brien \"双引号\" 50% off; DROP TABLE B_Goods;--");
// Holds a quote, a percent sign, a semicolon and an underscore: characters that matter in SQL
// literals and LIKE patterns.
const QString kOddCode = QStringLiteral("Q'1%;_");
// Holds a newline, a tab, a backslash, quotes and a percent sign, so line breaks and escapes must
// survive both backends.
const QString kOddMemo = QStringLiteral("第一行\n第二行\t制表 \\ 反斜杠 '%'");

// Returns each byte value from 0 to 255 once, in order, so any byte a backend altered or dropped
// shows up in the hex comparison.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(char(i));
    return b;
}

// Runs once per backend. GetParam names the backend under test, and server and msdb are the base
// fixture's server and registry connection for it.
class Backup : public BackendTest
{
protected:
    // The second backend's registry connection is closed before its server is released, and both
    // go before the base fixture tears down its own server.
    void TearDown() override
    {
        otherMsdb.close();
        otherServer.reset();
        BackendTest::TearDown();
    }

    /// Server and registry connection of a backend: the fixture's own for
    /// the backend under test, a second one for the other backend. Null
    /// when that backend is not available.
    struct Place
    {
        // When server is null the Place is empty, and its bool conversion is false.
        TestServer *server = nullptr;
        db::Connection *msdb = nullptr;
        explicit operator bool() const { return server; }
    };

    // Gives the Place for a backend. The backend under test reuses the fixture's server; the other
    // one gets a second server, created on first use and kept until TearDown.
    Place place(Backend b)
    {
        if (b == GetParam())
            return {server.get(), &msdb};
        // An unavailable PostgreSQL gives an empty Place, and callers assert on it. SQLite is
        // never treated as unavailable here.
        if (b == Backend::Postgres && !postgresAvailable())
            return {};
        if (!otherServer) {
            otherServer = std::make_unique<TestServer>(b);
            QString err;
            // Failing to reach the second server's registry throws DbError, which ends the test
            // with that message.
            if (!otherMsdb.open(otherServer->settings(), QStringLiteral("msdb"), &err))
                throw db::DbError(err);
        }
        return {otherServer.get(), &otherMsdb};
    }

    QList<Backend> targets()
    {
        // SQLite is always a target and PostgreSQL is added only when reachable, so every restore
        // loop runs once or twice.
        QList<Backend> out{Backend::Sqlite};
        if (postgresAvailable())
            out << Backend::Postgres;
        return out;
    }

    // Opens a named database on the Place's server and hands ownership to the caller. Any failure
    // throws instead of returning null.
    static std::unique_ptr<db::Connection> open(Place p, const QString &name)
    {
        auto c = std::make_unique<db::Connection>();
        QString err;
        if (!c->open(p.server->settings(), name, &err))
            throw db::DbError(err);
        return c;
    }

    // Creates an empty account database under a fresh name derived from the stem. The name is
    // stored through *name (which must not be null) before creation, then the schema is built
    // through a new connection that the caller receives.
    static std::unique_ptr<db::Connection> newAccountDb(Place p, const QString &stem, QString *name)
    {
        *name = p.server->uniqueName(stem);
        // The database is created through the registry connection's dialect, not through the new
        // connection, which can only open once the database exists.
        p.msdb->dialect().createDatabase(*p.msdb, *name);
        auto c = open(p, *name);
        db::buildAccountDatabase(*c);
        return c;
    }

    /// A demo account set plus rows holding awkward values.
    static void fillShop(db::Connection &c)
    {
        // The demo data supplies the bulk rows the tests count on: more than 200 goods and more
        // than 10 modules. The inserts below add rows with edge values.
        maintenance::generateDemoData(c);
        // Goods 9001 holds the edge cases. Model is an empty text while PArea is NULL; CPrice is
        // the smallest six-place price; there are large and negative quantities, a zero bit, a
        // datetime at its last second, and the odd quoted texts bound as parameters.
        c.exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, FullName, Model, PArea, Memo, SupplierId, "
                              "CPrice, SPrice1, TopQty, DownQty, IsUsed, SPBeginDate, EndBuy) VALUES (9001, :code, "
                              ":name, :full, '', NULL, :memo, 1, 0.000001, 1234567.891234, 12345678901.2345, -0.5, 0, "
                              ":begin, :endbuy)"),
               {{QStringLiteral("code"), kOddCode},
                {QStringLiteral("name"), kOddName},
                {QStringLiteral("full"), QStringLiteral("掌柜·测试商品（全称）")},
                {QStringLiteral("memo"), kOddMemo},
                {QStringLiteral("begin"), QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59))},
                {QStringLiteral("endbuy"), QDate(2024, 2, 29)}});
        // A report row whose blob holds every byte value, with a name full of quotes and a percent
        // sign.
        c.exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName, RptData) VALUES ('frmBuy', :n, :d)"),
               {{QStringLiteral("n"), QStringLiteral("模板 'A' 100%;")}, {QStringLiteral("d"), allBytes()}});
        // A second report row with both NULL name and NULL blob, checked as <NULL> after the
        // restore.
        c.exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName, RptData) VALUES ('frmSale1', NULL, NULL)"));
        c.exec(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) VALUES "
                              "(:t, 'PC-01', '系统管理员', :e)"),
               {{QStringLiteral("t"), QDateTime(QDate(2025, 12, 31), QTime(0, 0, 1))},
                {QStringLiteral("e"), QStringLiteral("登录;'%'")}});
        // The company name holds quotes and symbols, bound as a parameter so the backend sees the
        // raw characters.
        c.exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, Preview, GetPrice, CPriceRate, CorpName) "
                              "VALUES (1, 1, 1, 2, 1.2, :n)"),
               {{QStringLiteral("n"), QStringLiteral("杭州'惠丰'商贸 100%;")}});
        // The memo here is a literal with doubled quotes inside the SQL itself, unlike the bound
        // values above.
        c.exec(QStringLiteral("INSERT INTO I_Buy (BillNo, BillDate, SupplierId, StoreId, Amount, Memo) VALUES "
                              "('JH202601310001', :d, 1, 1, 125.5, '备注''x''')"),
               {{QStringLiteral("d"), QDate(2026, 1, 31)}});
        // This detail line refers to goods 9001. That is why deleting 9001 after a restore must
        // fail, as the round-trip test expects.
        c.exec(QStringLiteral("INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity, Price, Amount) VALUES "
                              "('JH202601310001', 1, 9001, 10, 12.55, 125.5)"));
    }

    /// Name of a new shop database on the backend under test and its backup.
    QString shopBackup(const QString &file, QString *dbName = nullptr)
    {
        QString name;
        // The source is always on the backend under test. Restore targets may be either backend.
        auto c = newAccountDb(place(GetParam()), QStringLiteral("shop"), &name);
        fillShop(*c);
        // The connection is closed before the backup, so the backup reads the database with no
        // open session from this test.
        c->close();
        // The backup runs through the fixture's registry connection and takes the database by
        // name, not through the connection used to fill it.
        db::backupAccountDatabase(msdb, name, file);
        if (dbName)
            *dbName = name;
        return name;
    }

    // Created lazily by place for the backend not under test, and released in TearDown.
    std::unique_ptr<TestServer> otherServer;
    db::Connection otherMsdb;
    // Holds every backup file the tests write; it is removed together with the fixture.
    QTemporaryDir files;
};

TEST_P(Backup, RoundTripKeepsEveryRowOnEitherBackend)
{
    // The temporary folder must exist, or every file path below would point nowhere.
    ASSERT_TRUE(files.isValid());
    const QString file = files.filePath(QStringLiteral("shop.bak"));
    QString sourceName;
    shopBackup(file, &sourceName);
    // An empty string from checkBackupFile means the file passed every check.
    EXPECT_EQ(db::checkBackupFile(file), QString());
    // The expected dump is taken from the source after the backup, through a fresh connection.
    const Dump want = dumpAll(*open(place(GetParam()), sourceName));
    // These counts guard against a vacuous comparison: two empty dumps would also match.
    ASSERT_GT(want.value(QStringLiteral("B_Goods")).size(), 200);
    ASSERT_GT(want.value(QStringLiteral("S_Module")).size(), 10);

    for (Backend to : targets()) {
        // The trace names the target, so a failure shows which way the backup crossed.
        SCOPED_TRACE(std::string("restored onto ") + (to == Backend::Sqlite ? "SQLite" : "PostgreSQL"));
        Place p = place(to);
        ASSERT_TRUE(p);
        // The name is new, so this restore creates the database instead of replacing one.
        const QString target = p.server->uniqueName(QStringLiteral("restored"));
        ASSERT_NO_THROW(db::restoreAccountDatabase(*p.msdb, file, target));
        auto c = open(p, target);

        // A failure prints the first differing row of each table.
        EXPECT_EQ(differences(want, dumpAll(*c)), "");

        // Spot checks against literal expectations. They catch a value that was changed on both
        // sides alike, which the dump comparison alone would miss.
        const QString odd = QStringLiteral("GoodsId = 9001");
        EXPECT_EQ(cell(*c, "B_Goods", "Code", odd), "'" + kOddCode + "'");
        EXPECT_EQ(cell(*c, "B_Goods", "Name", odd), "'" + kOddName + "'");
        EXPECT_EQ(cell(*c, "B_Goods", "FullName", odd), QStringLiteral("'掌柜·测试商品（全称）'"));
        // An empty text must come back as '' and not as <NULL>.
        EXPECT_EQ(cell(*c, "B_Goods", "Model", odd), QStringLiteral("''")) << "an empty text is not NULL";
        EXPECT_EQ(cell(*c, "B_Goods", "PArea", odd), QStringLiteral("<NULL>"));
        EXPECT_EQ(cell(*c, "B_Goods", "Memo", odd), "'" + kOddMemo + "'");
        EXPECT_EQ(cell(*c, "B_Goods", "CPrice", odd), QStringLiteral("0.000001"));
        EXPECT_EQ(cell(*c, "B_Goods", "SPrice1", odd), QStringLiteral("1234567.891234"));
        // This quantity has 11 integer digits and 4 decimals, and all of them must come back.
        EXPECT_EQ(cell(*c, "B_Goods", "TopQty", odd), QStringLiteral("12345678901.2345"));
        EXPECT_EQ(cell(*c, "B_Goods", "DownQty", odd), QStringLiteral("-0.5000"));
        EXPECT_EQ(cell(*c, "B_Goods", "IsUsed", odd), QStringLiteral("0"));
        EXPECT_EQ(cell(*c, "B_Goods", "SPBeginDate", odd), QStringLiteral("2026-03-01 23:59:59"));
        EXPECT_EQ(cell(*c, "B_Goods", "EndBuy", odd), QStringLiteral("2024-02-29"));
        EXPECT_EQ(cell(*c, "M_Report", "RptData", "ModuleId = 'frmBuy'"),
                  QStringLiteral("x") + QString::fromLatin1(allBytes().toHex()));
        EXPECT_EQ(cell(*c, "M_Report", "RptData", "ModuleId = 'frmSale1'"), QStringLiteral("<NULL>"));
        EXPECT_EQ(cell(*c, "M_SystemLog", "OccurTime", "UserName = '系统管理员'"), QStringLiteral("2025-12-31 00:00:01"));
        EXPECT_EQ(cell(*c, "S_AccountInfo", "CorpName", "AccountId = 1"), QStringLiteral("'杭州'惠丰'商贸 100%;'"));
        EXPECT_EQ(cell(*c, "I_Buy", "BillDate", "BillNo = 'JH202601310001'"), QStringLiteral("2026-01-31"));
        EXPECT_EQ(cell(*c, "B_Client", "Name", "Code = 'SK9898'"), QStringLiteral("'散客'"));

        // A complete account database: views, helper functions, and keys
        // assigned by the server continue after the restored ones.
        EXPECT_NO_THROW(c->exec(QStringLiteral("SELECT * FROM O_Sale WHERE 1 = 0")));
        // Exercises a helper function that a restored database must provide: '7' padded to three
        // characters with '0' gives "007".
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT PadLeft('7', 3, '0')")).toString(), QStringLiteral("007"));
        // The new key must come after the largest restored one. If the key sequence had not been
        // moved past the restored rows, the insert would reuse or collide with an existing key.
        const int maxId = c->scalar(QStringLiteral("SELECT max(RptId) FROM M_Report")).toInt();
        const int newId = c->scalar(QStringLiteral("INSERT INTO M_Report (ModuleId) VALUES ('frmNew') RETURNING RptId"))
                              .toInt();
        EXPECT_GT(newId, maxId);
        // The restored keys are real keys.
        EXPECT_THROW(c->exec(QStringLiteral("DELETE FROM B_Goods WHERE GoodsId = 9001")), db::DbError);
    }
}

TEST_P(Backup, RestoreReplacesTheWholeTarget)
{
    const QString file = files.filePath(QStringLiteral("shop.bak"));
    QString sourceName;
    shopBackup(file, &sourceName);
    const Dump want = dumpAll(*open(place(GetParam()), sourceName));

    for (Backend to : targets()) {
        SCOPED_TRACE(std::string("restored onto ") + (to == Backend::Sqlite ? "SQLite" : "PostgreSQL"));
        Place p = place(to);
        QString target;
        {
            // The inner scope destroys the old connection before the restore, so no session of
            // this test holds the target open.
            auto old = newAccountDb(p, QStringLiteral("old"), &target);
            // The old database gets rows and an extra table that the backup lacks. Afterwards none
            // of them may remain, not even merged with the restored rows.
            old->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (1, 'ONLYOLD', '旧商品')"));
            old->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (77777, 'OLD2', '旧商品二')"));
            old->exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, CorpName) VALUES (42, 1, '旧公司')"));
            // A table outside the account schema. Replacing the target must remove it as well, not
            // just refill the known tables.
            old->exec(QStringLiteral("CREATE TABLE X_Local (Id integer, Note varchar(20))"));
            old->exec(QStringLiteral("INSERT INTO X_Local VALUES (1, 'local')"));
        }
        // This restore goes over an existing database of the same name.
        ASSERT_NO_THROW(db::restoreAccountDatabase(*p.msdb, file, target));
        auto c = open(p, target);
        EXPECT_EQ(differences(want, dumpAll(*c)), "");
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM B_Goods WHERE Code IN ('ONLYOLD', 'OLD2')")).toInt(), 0);
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM S_AccountInfo WHERE AccountId = 42")).toInt(), 0);
        // The table list is scanned case-insensitively, because PostgreSQL folds the unquoted name
        // X_Local to lower case.
        bool localLeft = false;
        for (const QString &t : c->dialect().tables(*c))
            localLeft = localLeft || t.compare(QLatin1String("X_Local"), Qt::CaseInsensitive) == 0;
        EXPECT_FALSE(localLeft) << "a table of the old database survived the restore";
    }
}

// Decimals beyond what a double holds: PostgreSQL's columns keep up to 19
// digits, a backup file's numbers 15 to 17. From PostgreSQL the file keeps
// the exact text of every value its double loses, and a restore onto
// PostgreSQL gives back every digit; SQLite targets keep the double, and a
// backup made on SQLite is the plain file it always was.
TEST_P(Backup, DecimalsBeyondADoubleKeepEveryDigitFromPostgresToPostgres)
{
    // Each case is one wide value, the text PostgreSQL writes for it, and whether its nearest
    // double reads back as a different decimal. Eight cases are flagged beyondDouble.
    const struct
    {
        const char *table;
        const char *column;
        const char *where;
        const char *text; ///< as PostgreSQL writes the column
        bool beyondDouble; ///< its double gives back another decimal
    } cases[] = {
        {"B_Goods", "TopQty", "GoodsId = 9101", "99999999999999.9999", true},
        {"B_Goods", "SPQuantity", "GoodsId = 9101", "999999999999999.9999", true}, // the largest a qty column holds
        {"B_Goods", "DownQty", "GoodsId = 9101", "-0.0001", false},
        {"B_Goods", "CPrice", "GoodsId = 9101", "1234567890123.456789", true},
        {"B_Goods", "SPrice1", "GoodsId = 9101", "9999999999999.999999", true},
        {"B_Goods", "SPrice2", "GoodsId = 9101", "-0.000001", false},
        {"B_Goods", "SPrice3", "GoodsId = 9101", "12.550000", false},
        {"B_Goods", "UnitRate", "GoodsId = 9101", "123456.654321", false},
        {"I_Buy", "Amount", "BillNo = 'JH-WIDE-1'", "12345678901234.5678", true},
        {"I_Buy", "TakeAmount", "BillNo = 'JH-WIDE-1'", "-99999999999999.9999", true},
        {"I_Buy", "ReturnAmount", "BillNo = 'JH-WIDE-1'", "123456789012.3456", false},
        {"I_BuyDetail", "Amount", "BillNo = 'JH-WIDE-1' AND ItemNo = 2", "100000000000000.0001", true},
        {"I_BuyDetail", "Price", "BillNo = 'JH-WIDE-1' AND ItemNo = 2", "7777777777777.777777", true},
        {"I_BuyDetail", "Quantity", "BillNo = 'JH-WIDE-1' AND ItemNo = 2", "0.0001", false},
    };
    // The count of flagged cases (8) is the number of exact texts a PostgreSQL backup must carry.
    int beyond = 0;
    for (const auto &k : cases)
        beyond += k.beyondDouble ? 1 : 0;

    QString name;
    auto c = newAccountDb(place(GetParam()), QStringLiteral("wide"), &name);
    // Literals in the statement: PostgreSQL reads them as exact numerics.
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (9101, 'W1', '大数')"));
    // The bill date is a text literal here, unlike the bound QDate in fillShop.
    c->exec(QStringLiteral("INSERT INTO I_Buy (BillNo, BillDate) VALUES ('JH-WIDE-1', '2026-01-31')"));
    // Three detail lines with plain values. Only item 2 is widened below, so items 1 and 3 must
    // come back unchanged, which gives the count of 2 checked at the end.
    for (int item : {1, 2, 3})
        c->exec(QStringLiteral("INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity, Price, Amount) VALUES "
                               "('JH-WIDE-1', %1, 9101, 1, 1.5, 1.5)")
                    .arg(item));
    // The wide values are pasted as literals, not bound as doubles, so PostgreSQL stores every
    // digit before any double is involved.
    for (const auto &k : cases)
        c->exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4").arg(k.table, k.column, k.text, k.where));
    // The connection is closed before the backup, as in shopBackup.
    c->close();

    const QString file = files.filePath(QStringLiteral("wide.bak"));
    ASSERT_NO_THROW(db::backupAccountDatabase(msdb, name, file));
    EXPECT_EQ(db::checkBackupFile(file), QString());
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(exactTexts(file), -1) << "a backup of SQLite holds its numbers as they are";
    } else {
        // There is one exact text per flagged case and none for values a double already carries,
        // such as 12.550000.
        EXPECT_EQ(exactTexts(file), beyond) << "one exact text per value a double loses, no more";
    }

    // SQLite's numbers of the source, for the SQLite targets.
    QList<double> sourceNumbers;
    {
        // The scope closes the source connection before any restore starts.
        auto src = open(place(GetParam()), name);
        for (const auto &k : cases)
            sourceNumbers << src->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(k.column, k.table, k.where))
                                 .toDouble();
    }

    // A backup of SQLite restores onto PostgreSQL in the round trip tests;
    // its 999999999999999.9999 became 10^15, which no qty column of
    // PostgreSQL holds.
    const QList<Backend> to = GetParam() == Backend::Postgres ? targets() : QList<Backend>{Backend::Sqlite};
    // Each target gets a fresh database name, so the restores do not interfere.
    for (Backend b : to) {
        SCOPED_TRACE(std::string("restored onto ") + (b == Backend::Sqlite ? "SQLite" : "PostgreSQL"));
        Place p = place(b);
        const QString target = p.server->uniqueName(QStringLiteral("wideback"));
        ASSERT_NO_THROW(db::restoreAccountDatabase(*p.msdb, file, target));
        auto r = open(p, target);
        // The index is kept, rather than a range loop, because sourceNumbers is read by position.
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const auto &k = cases[i];
            SCOPED_TRACE(std::string(k.table) + "." + k.column + " = " + k.text);
            if (b == Backend::Postgres) {
                // The cast to text returns the numeric in PostgreSQL's own notation at the
                // column's scale, so "12.550000" must match to the last trailing zero.
                EXPECT_EQ(r->scalar(QStringLiteral("SELECT CAST(%1 AS text) FROM %2 WHERE %3")
                                        .arg(k.column, k.table, k.where))
                              .toString(),
                          QString::fromLatin1(k.text));
            } else {
                // SQLite keeps a double: the one nearest to the decimal.
                const double want = GetParam() == Backend::Postgres ? QString::fromLatin1(k.text).toDouble()
                                                                     : sourceNumbers[i];
                // The doubles are compared exactly, not within a tolerance: the nearest double is
                // a single value.
                EXPECT_EQ(r->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(k.column, k.table, k.where))
                              .toDouble(),
                          want);
            }
        }
        // The rows without wide values are as they were.
        EXPECT_EQ(r->scalar(QStringLiteral("SELECT count(*) FROM I_BuyDetail WHERE BillNo = 'JH-WIDE-1' AND "
                                           "Quantity = 1 AND Price = 1.5 AND Amount = 1.5"))
                      .toInt(),
                  2);
    }

    // Numbers a double holds need no exact text: such a backup is the file
    // every version of the program reads.
    const QString plain = files.filePath(QStringLiteral("plain.bak"));
    // The shop holds no value that a double loses, so the backup must carry no exact-text table on
    // either backend.
    shopBackup(plain);
    EXPECT_EQ(exactTexts(plain), -1);
}

// ------------------------------------------------------------ refusals

struct Fingerprint
{
    // Row counts of every schema table, plus the full normalised goods dump. Together they show
    // whether a refused restore touched the target.
    QMap<QString, qlonglong> counts;
    QStringList goods;
    bool operator==(const Fingerprint &o) const { return counts == o.counts && goods == o.goods; }
};

Fingerprint fingerprint(db::Connection &c)
{
    Fingerprint f;
    // Every table of the account schema is counted.
    for (const db::TableDef &t : db::Schema::account().tables())
        f.counts.insert(t.name, c.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)).toLongLong());
    // The goods are dumped in full, so a changed value is caught too, not just a changed count.
    f.goods = dumpTable(c, *db::Schema::account().table(QStringLiteral("B_Goods")));
    return f;
}

// Proves the target still accepts writes. The test row is deleted again, so the next case's
// fingerprint comparison against before still holds.
void expectUsable(db::Connection &c)
{
    EXPECT_NO_THROW({
        c.exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('zz9', '测试')"));
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT Name FROM B_Area WHERE Code = 'zz9'")).toString(), QStringLiteral("测试"));
        c.exec(QStringLiteral("DELETE FROM B_Area WHERE Code = 'zz9'"));
    });
}

/// True when nothing of database `name` is left on the server (SQLite: no
/// file of that name, not even a journal).
bool leftBehind(db::Connection &msdb, const QString &name)
{
    // Returns true while the database is still registered on the server, or, on SQLite, while any
    // file beginning with its name remains in the server folder.
    if (msdb.dialect().databaseExists(msdb, name))
        return true;
    if (msdb.driver() == db::Driver::Sqlite)
        return !QDir(msdb.settings().server).entryList({name + QStringLiteral("*")}, QDir::Files).isEmpty();
    // Other backends rely on databaseExists alone.
    return false;
}

TEST_P(Backup, FilesThatAreNoBackupAreRefusedAndTheTargetKeepsItsRows)
{
    const QString good = files.filePath(QStringLiteral("good.bak"));
    QString targetName;
    // The source database doubles as the restore target, so each refused restore would overwrite
    // the very rows the backup came from.
    shopBackup(good, &targetName);
    const QByteArray goodBytes = readFile(good);
    // The file must be larger than 8 KiB, so that cutting off half, the last 4096 bytes or all but
    // 100 bytes each leaves something shorter but not empty.
    ASSERT_GT(goodBytes.size(), 8192);
    auto target = open(place(GetParam()), targetName);
    // Taken once, before any refusal. Every case must leave the target equal to it.
    const Fingerprint before = fingerprint(*target);

    // Builds a maker that copies the good backup to a path and then runs a spoiling script on the
    // copy. The script is captured by value because the parameter dies when tampered returns.
    auto tampered = [&](const std::string &sql) {
        return [&, sql](const QString &f) {
            writeFile(f, goodBytes);
            sqliteExec(f, sql.c_str());
        };
    };
    // Drops every account table except the four kept names. Foreign keys are turned off first so
    // that no drop fails on a reference.
    auto onlySystemTables = [] {
        std::string sql = "PRAGMA foreign_keys=OFF;";
        for (const db::TableDef &t : db::Schema::account().tables())
            if (!QStringList{"S_Version", "S_Tables", "B_BillNo", "S_AccountInfo"}.contains(t.name, Qt::CaseInsensitive))
                sql += "DROP TABLE " + t.name.toStdString() + ";";
        return sql;
    };

    // A sound table of exact decimals (for a value that a double holds, so
    // that it says nothing new) that the cases below spoil one way each.
    const std::string exact =
        "CREATE TABLE S_BackupDecimal (TableName TEXT NOT NULL, RowKey TEXT NOT NULL, ColumnName TEXT NOT NULL, "
        "Value TEXT NOT NULL, PRIMARY KEY (TableName, RowKey, ColumnName));"
        "INSERT INTO S_BackupDecimal VALUES ('I_BuyDetail', '[\"JH202601310001\",1]', 'Price', '12.550000');";
    {
        // Checked on its own first, so that any refusal in the cases comes from the spoiling
        // statement and not from this table.
        const QString sound = files.filePath(QStringLiteral("exact.bak"));
        writeFile(sound, goodBytes);
        sqliteExec(sound, exact.c_str());
        EXPECT_EQ(db::checkBackupFile(sound), QString()) << "a sound table of exact decimals is refused";
    }
    // Creates the sound table and then spoils it, in one script applied to a copy of the good
    // file.
    auto exactTampered = [&](const std::string &sql) { return tampered(exact + sql); };

    // A fixed seed gives the same noise bytes on every run, so a failure can be reproduced.
    std::mt19937 gen(20260301);
    // 64 KiB of noise is far larger than a file header, so the noise file is not refused merely
    // for being short.
    QByteArray noise(65536, '\0');
    for (char &ch : noise)
        ch = char(gen() & 0xff);

    const struct
    {
        const char *what;
        std::function<void(const QString &)> make;
        const char *reason; ///< part of the message
    } cases[] = {
        {"first half of a backup",
         [&](const QString &f) { writeFile(f, goodBytes.left(goodBytes.size() / 2)); },
         "不是有效的帐套备份文件"},
        {"backup without its last page",
         [&](const QString &f) { writeFile(f, goodBytes.left(goodBytes.size() - 4096)); },
         "不是有效的帐套备份文件"},
        {"only the file header", [&](const QString &f) { writeFile(f, goodBytes.left(100)); }, "不是有效的帐套备份文件"},
        {"random bytes", [&](const QString &f) { writeFile(f, noise); }, "不是有效的帐套备份文件"},
        {"empty file", [&](const QString &f) { writeFile(f, {}); }, "不是有效的帐套备份文件"},
        {"another program's database",
         [&](const QString &f) {
             // sqliteExec creates the missing file, so this case builds a fresh SQLite database of
             // unrelated tables.
             sqliteExec(f, "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);"
                           "INSERT INTO customers (name) VALUES ('Ann'), ('Bob');");
         },
         "不是本系统的帐套备份"},
        {"our mark but no account tables",
         [&](const QString &f) {
             // Sets SQLite's application_id header field and adds a single table, so the checker
             // must look past the header at the tables themselves.
             sqliteExec(f, "PRAGMA application_id = 1514619203; CREATE TABLE B_Goods (GoodsId INTEGER);");
         },
         "缺少帐套的系统表"},
        {"missing file", [](const QString &) {}, "不存在"},
        // Backups of ours, tampered with or incomplete.
        {"only the system tables", tampered(onlySystemTables()), "缺少表"},
        {"the goods table missing", tampered("PRAGMA foreign_keys=OFF; DROP TABLE B_Goods;"), "缺少表 B_Goods"},
        {"a column dropped", tampered("ALTER TABLE B_Goods DROP COLUMN Memo;"), "表 B_Goods 缺少列 Memo"},
        {"a column added", tampered("ALTER TABLE B_Goods ADD COLUMN Extra TEXT;"), "没有的列 Extra"},
        {"text in a quantity", tampered("UPDATE I_BuyDetail SET Quantity = 'abc';"), "列 Quantity 含有类型不符的数据"},
        {"not a date", tampered("UPDATE I_Buy SET BillDate = 'yesterday';"), "列 BillDate 含有类型不符的数据"},
        {"rows breaking references",
         tampered("PRAGMA foreign_keys=OFF; INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity, Price, Amount) "
                  "VALUES ('JH202601310001', 99, 987654, 1, 1, 1);"),
         "引用了不存在的记录"},
        {"made by a newer program", tampered("UPDATE S_Version SET Version = 99;"), "较新版本"},
        {"an older data version", tampered("UPDATE S_Version SET Version = 0.5;"), "较旧"},
        {"no data version", tampered("DELETE FROM S_Version;"), "没有数据版本"},
        {"a table we do not know", tampered("CREATE TABLE payroll (id INTEGER, amount NUMERIC);"), "没有的表 payroll"},
        // The table of exact decimals, tampered with.
        {"exact decimals of a table we do not know",
         exactTampered("UPDATE S_BackupDecimal SET TableName = 'payroll';"), "没有的数值列 payroll.Price"},
        {"exact decimals of a table spelled otherwise",
         exactTampered("UPDATE S_BackupDecimal SET TableName = 'i_buydetail';"), "没有的数值列 i_buydetail.Price"},
        {"exact decimals of a column we do not know", exactTampered("UPDATE S_BackupDecimal SET ColumnName = 'Nope';"),
         "没有的数值列 I_BuyDetail.Nope"},
        {"exact decimals of a column without decimals",
         exactTampered("UPDATE S_BackupDecimal SET ColumnName = 'GoodsId';"), "没有的数值列 I_BuyDetail.GoodsId"},
        {"exact decimals that are words", exactTampered("UPDATE S_BackupDecimal SET Value = 'abc';"),
         "值 abc 不是该列的数值"},
        {"exact decimals with too few places", exactTampered("UPDATE S_BackupDecimal SET Value = '12.55';"),
         "值 12.55 不是该列的数值"},
        {"exact decimals with an exponent", exactTampered("UPDATE S_BackupDecimal SET Value = '1.255e1';"),
         "不是该列的数值"},
        {"exact decimals with a space", exactTampered("UPDATE S_BackupDecimal SET Value = ' 12.550000';"),
         "不是该列的数值"},
        {"exact decimals with a plus sign", exactTampered("UPDATE S_BackupDecimal SET Value = '+12.550000';"),
         "不是该列的数值"},
        {"exact decimals with a leading zero", exactTampered("UPDATE S_BackupDecimal SET Value = '012.550000';"),
         "不是该列的数值"},
        {"exact decimals with a comma", exactTampered("UPDATE S_BackupDecimal SET Value = '12,550000';"),
         "不是该列的数值"},
        {"exact decimals larger than the column",
         exactTampered("UPDATE S_BackupDecimal SET Value = '10000000000000.000000';"), "不是该列的数值"},
        {"a negative zero", exactTampered("UPDATE S_BackupDecimal SET Value = '-0.000000';"), "不是该列的数值"},
        {"exact decimals of a row that does not exist",
         exactTampered("UPDATE S_BackupDecimal SET RowKey = '[\"JH202601310001\",99]';"), "不存在的行"},
        {"exact decimals of another number", exactTampered("UPDATE S_BackupDecimal SET Value = '12.560000';"),
         "值 12.560000 与数据不符"},
        {"exact decimals stored as bytes",
         exactTampered("UPDATE S_BackupDecimal SET Value = CAST('12.550000' AS BLOB);"),
         "S_BackupDecimal 含有类型不符的数据"},
        {"exact decimals without their key",
         tampered("CREATE TABLE S_BackupDecimal (TableName TEXT NOT NULL, RowKey TEXT NOT NULL, ColumnName TEXT "
                  "NOT NULL, Value TEXT NOT NULL);"),
         "S_BackupDecimal 的结构不符"},
        {"exact decimals with another column", exactTampered("ALTER TABLE S_BackupDecimal ADD COLUMN Extra TEXT;"),
         "S_BackupDecimal 的结构不符"},
        // A table name that would end the statement it is pasted into.
        {"a crafted table name",
         tampered("CREATE TABLE \"x\"\"; DROP TABLE B_Goods; --\" (a INTEGER);"
                  "CREATE TABLE \"B_Area; DELETE FROM B_Goods\" (a INTEGER);"),
         "没有的表"},
    };
    // Numbers the case files, so each case writes its own file and a leftover from one cannot
    // affect the next.
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString f = files.filePath(QStringLiteral("bad%1.bak").arg(++n));
        // The "missing file" maker writes nothing, so its path never exists.
        k.make(f);
        // The check runs first, so its message can be compared with the one the restore throws.
        const QString why = db::checkBackupFile(f);
        // Only a part of the message is expected, so the full text can carry more detail, such as
        // the file name.
        EXPECT_TRUE(why.contains(QString::fromUtf8(k.reason))) << why.toStdString();

        // The restore must throw DbError with exactly the check's message. ADD_FAILURE is
        // non-fatal, so the remaining cases still run.
        try {
            db::restoreAccountDatabase(msdb, f, targetName);
            ADD_FAILURE() << "restored over the target";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.text(), why);
        }
        // The target is reopened, so the fingerprint is read through a fresh connection rather
        // than one opened before the restore attempt.
        ASSERT_TRUE(target->reopen());
        EXPECT_TRUE(fingerprint(*target) == before) << "the target changed";
        // Also leaves B_Area as it was, so the next case's fingerprint can match.
        expectUsable(*target);

        // A new database name per case. A refused restore must not create the database or leave
        // any file behind.
        const QString fresh = server->uniqueName(QStringLiteral("fresh%1").arg(n));
        EXPECT_THROW(db::restoreAccountDatabase(msdb, f, fresh), db::DbError);
        EXPECT_FALSE(leftBehind(msdb, fresh));
    }
}

// A file that passes the checks but whose rows the new database refuses
// (two goods with one code): the restore fails half-way and must undo
// everything.
TEST_P(Backup, RestoreFailingHalfWayUndoesItself)
{
    // The source database is both the backup's origin and the target of the failing restore.
    const QString file = files.filePath(QStringLiteral("dup.bak"));
    QString targetName;
    shopBackup(file, &targetName);
    // The unique index on the goods code is dropped inside the backup file. Goods 2 then takes the
    // code of goods 1, so the file itself stays consistent, but the rebuilt index in the new
    // database rejects the rows. IF EXISTS lets the script run either way.
    sqliteExec(file, "DROP INDEX IF EXISTS ix_b_goods_code;"
                     "UPDATE B_Goods SET Code = (SELECT Code FROM B_Goods WHERE GoodsId = 1) WHERE GoodsId = 2;");
    // If the check refused the file, the restore would never reach the rows, and this test would
    // prove nothing about undoing half a restore.
    ASSERT_EQ(db::checkBackupFile(file), QString()) << "the damage must be in the rows only";

    auto target = open(place(GetParam()), targetName);
    const Fingerprint before = fingerprint(*target);
    EXPECT_THROW(db::restoreAccountDatabase(msdb, file, targetName), db::DbError);
    // Reopened for the same reason as in the refusal test: to read the target afresh after the
    // failed attempt.
    ASSERT_TRUE(target->reopen());
    EXPECT_TRUE(fingerprint(*target) == before) << "the target changed";
    expectUsable(*target);
    // The views must be back as well, not just the tables and rows.
    EXPECT_EQ(target->dialect().views(*target).size(), db::Schema::account().views().size());

    // A failed restore to a new name must remove the half-built database completely.
    const QString fresh = server->uniqueName(QStringLiteral("halfway"));
    EXPECT_THROW(db::restoreAccountDatabase(msdb, file, fresh), db::DbError);
    EXPECT_FALSE(leftBehind(msdb, fresh));
}

// Restore reads a backup and nothing else: a read-only copy restores, and
// not a byte of it, nor a journal beside it, is written.
TEST_P(Backup, ReadOnlyBackupRestoresAndKeepsItsBytes)
{
    const QString file = files.filePath(QStringLiteral("ro.bak"));
    shopBackup(file);
    // All write permissions are removed, so any attempt to write the file, or to open it in a mode
    // that writes, fails.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray bytes = readFile(file);
    // Hidden files are listed too, so that a journal or temporary file next to the backup would
    // show up.
    const QStringList beside = QDir(files.path()).entryList(QDir::Files | QDir::Hidden);

    const QString fresh = server->uniqueName(QStringLiteral("fromro"));
    // The first restore goes into a new database.
    ASSERT_NO_THROW(db::restoreAccountDatabase(msdb, file, fresh));
    QString target;
    auto c = newAccountDb(place(GetParam()), QStringLiteral("overro"), &target);
    // The second restore goes over an existing one, which this test's connection must not hold
    // open.
    c->close();
    ASSERT_NO_THROW(db::restoreAccountDatabase(msdb, file, target));

    EXPECT_TRUE(readFile(file) == bytes) << "the backup file changed";
    // The folder must hold the same files afterwards: nothing created beside the backup, and
    // nothing left behind.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), beside);
    EXPECT_GT(open(place(GetParam()), fresh)->scalar(QStringLiteral("SELECT count(*) FROM B_Goods")).toInt(), 200);
}

TEST_P(Backup, BackupFilesArePrivateAndNeverReplaceTheServersFiles)
{
    const QString file = files.filePath(QStringLiteral("private.bak"));
    QString source;
    shopBackup(file, &source);
    // Masks off the owner's and current user's read and write bits. Any bit left over means the
    // group or others can reach the file.
    EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                           | QFileDevice::WriteUser),
              QFileDevice::Permissions()) << "readable by others";

    const QString foreign = server->uniqueName(QStringLiteral("foreign"));
    makeForeignDatabase(*server, msdb, foreign);
    // On SQLite the server setting is the data folder. On PostgreSQL the dialect reports it and
    // may return nothing, in which case the two data-folder cases are skipped.
    const QString dataFolder = GetParam() == Backend::Sqlite ? server->settings().server
                                                             : msdb.dialect().dataPath(msdb);
    struct Case
    {
        const char *what;
        QString db;
        QString file;
        const char *reason;
    };
    QList<Case> cases{
        {"a database that is not ours", foreign, files.filePath(QStringLiteral("f.bak")), "不是本系统的帐套"},
        {"the registry", QStringLiteral("msdb"), files.filePath(QStringLiteral("m.bak")), "保留"},
        {"a missing database", server->uniqueName(QStringLiteral("none")), files.filePath(QStringLiteral("n.bak")),
         "不存在"},
        {"a folder as the file", source, files.path(), "文件夹"},
        {"a missing folder", source, files.filePath(QStringLiteral("no/such/x.bak")), "不存在"},
    };
    // Both cases aim at the server's own folder: one over the registry's file, one for a new file
    // in it.
    if (!dataFolder.isEmpty()) {
        // Over the server's own files: the registry, or another account set.
        cases << Case{"over the registry's file", source, QDir(dataFolder).filePath(QStringLiteral("msdb.db")),
                      "数据文件夹"}
              << Case{"into the data folder", source, QDir(dataFolder).filePath(QStringLiteral("new.bak")),
                      "数据文件夹"};
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A missing file reads as empty, and existed records whether there was one at all.
        const QByteArray before = readFile(k.file);
        const bool existed = QFileInfo::exists(k.file);
        try {
            db::backupAccountDatabase(msdb, k.db, k.file);
            ADD_FAILURE() << "backed up";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(k.reason))) << e.text().toStdString();
        }
        // The refused backup must neither create the file nor remove an existing one.
        EXPECT_EQ(QFileInfo::exists(k.file), existed);
        // Contents are compared only for an existing regular file; the folder case is skipped.
        if (existed && QFileInfo(k.file).isFile())
            EXPECT_TRUE(readFile(k.file) == before);
    }
    // The foreign database must still hold its three payroll rows after all the refused backups.
    EXPECT_EQ(payrollRows(*server, foreign), 3);
    // After all the refusals, no hidden .tmp file may remain in the backup folder.
    EXPECT_TRUE(QDir(files.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_P(Backup, RestoreNeverTouchesWhatIsNotOurs)
{
    const QString file = files.filePath(QStringLiteral("shop.bak"));
    shopBackup(file);
    const QString foreign = server->uniqueName(QStringLiteral("payroll"));
    makeForeignDatabase(*server, msdb, foreign);
    // The names cover the foreign database, PostgreSQL's system databases (one written in another
    // case), the registry in two cases, master, and a name with the zgtmp_ prefix. Each one must
    // be refused.
    for (const QString &target : {foreign, QStringLiteral("postgres"), QStringLiteral("template1"),
                                  QStringLiteral("Template0"), QStringLiteral("msdb"), QStringLiteral("MSDB"),
                                  QStringLiteral("master"), QStringLiteral("zgtmp_1234")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_THROW(db::restoreAccountDatabase(msdb, file, target), db::DbError);
    }
    EXPECT_EQ(payrollRows(*server, foreign), 3);
    if (GetParam() == Backend::Postgres) {
        db::Connection t1;
        ASSERT_TRUE(t1.open(server->settings(), QStringLiteral("template1")));
        // A restore that slipped through into template1 would leave tables there and pass them on
        // to every database created later.
        EXPECT_TRUE(t1.dialect().tables(t1).isEmpty()) << "template1 got tables";
    } else {
        // On SQLite, a restore to "MSDB" must not create a second registry file whose name differs
        // only in case.
        EXPECT_FALSE(QFileInfo::exists(QDir(server->settings().server).filePath(QStringLiteral("MSDB.db"))));
    }
}

// Names found in a database are quoted: a table whose name would end the
// statement it is pasted into is dropped like any other, and runs nothing.
TEST_P(Backup, RestoreQuotesTheNamesItFindsInTheTarget)
{
    const QString file = files.filePath(QStringLiteral("shop.bak"));
    QString source;
    shopBackup(file, &source);
    // The areas are dumped from the source, because they are what the restore must leave behind.
    const QStringList areas = dumpTable(*open(place(GetParam()), source), *db::Schema::account().table("B_Area"));
    QString target;
    {
        auto c = newAccountDb(place(GetParam()), QStringLiteral("crafted"), &target);
        // Once pasted unquoted, this table name would end the statement and drop B_Area.
        c->exec(QStringLiteral("CREATE TABLE \"a\"\"; DROP TABLE B_Area; --\" (x integer)"));
        // Once pasted unquoted, this view name would run a DELETE on the goods.
        c->exec(QStringLiteral("CREATE VIEW \"v; DELETE FROM B_Goods\" AS SELECT 1 AS x"));
    }
    ASSERT_NO_THROW(db::restoreAccountDatabase(msdb, file, target));
    auto c = open(place(GetParam()), target);
    // B_Area equal to the source shows that the crafted DROP never ran during the restore.
    EXPECT_EQ(dumpTable(*c, *db::Schema::account().table("B_Area")), areas);
    for (const QString &t : c->dialect().tables(*c))
        EXPECT_TRUE(db::Schema::account().table(t)) << "left: " << t.toStdString();
    // The view count matching the schema shows the crafted view was removed and no schema view was
    // lost.
    EXPECT_EQ(c->dialect().views(*c).size(), db::Schema::account().views().size());
}

// A backup reads every table as of one moment: what others commit while it
// reads is either wholly in it or not at all.
TEST_P(Backup, ReadSnapshotSeesOneMoment)
{
    QString name;
    // The reader creates the database. The writer is a second connection to it, so their
    // transactions are independent.
    auto reader = newAccountDb(place(GetParam()), QStringLiteral("snap"), &name);
    auto writer = open(place(GetParam()), name);
    {
        // While the snapshot lives, the reader sees the database as it was when the snapshot
        // began.
        db::ReadSnapshot snapshot(*reader);
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM B_Area")).toInt(), 0);
        // These writes come from the writer's session, one statement each, while the reader's
        // snapshot is open.
        writer->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('01', '华东')"));
        writer->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (77, '77', '后仓')"));
        // Both rows stay invisible to the reader until the snapshot ends, even though they were
        // written in separate statements.
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM B_Area")).toInt(), 0);
        EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM B_Store WHERE StoreId = 77")).toInt(), 0);
        // A write through the snapshot's connection must fail.
        EXPECT_THROW(reader->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('02', '华南')")), db::DbError)
            << "a snapshot does not write";
    }
    // Once the snapshot is gone, the same connection sees both committed rows.
    EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM B_Area")).toInt(), 1);
    EXPECT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM B_Store WHERE StoreId = 77")).toInt(), 1);
}

ZG_BOTH_BACKENDS(Backup);

} // namespace
