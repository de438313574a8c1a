// Database helpers: one value by key, table existence, copying and clearing
// tables, importing the rows a table lacks (also across backends), INI keys.
#include "common/testenv.h"
#include "db/accountdatabase.h"
#include "db/dialect.h"
#include "framework/dbhelpers.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <stdexcept>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Fixture giving each test a fresh account database named "help" on the backend under test, plus a
// helper that reads one column.
class DbHelpersTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("help"));
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }
    // Returns the first column of each result row as text, in query order.
    QStringList column(db::Connection &conn, const QString &sql)
    {
        QStringList out;
        QSqlQuery q = conn.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    std::unique_ptr<db::Connection> c;
};

// GetFieldValue returns how many rows match the key and writes the result field of the first row
// into the out value. When no row matches it returns 0 and sets the value to 0. The key is bound
// as a value, so a quote finds its row and injection text matches nothing.
TEST_P(DbHelpersTest, GetFieldValueCountsTheRows)
{
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, FindCode) VALUES "
                           "(1, '01', '甲''一', 'DUP'), (2, '02', '乙', 'DUP'), (3, '03', '丙', 'O''K')"));
    struct Case
    {
        const char *keyField;
        QVariant key;
        const char *resultField;
        int result;
        QVariant value;
    };
    // Two rows share FindCode "DUP", and one Name contains a doubled quote.
    const Case cases[] = {
        {"Code", "01", "Name", 1, QStringLiteral("甲'一")},
        {"GoodsId", 3, "Code", 1, QStringLiteral("03")},
        {"FindCode", "O'K", "Code", 1, QStringLiteral("03")},     // a quote in the key
        {"FindCode", "DUP", "Code", 2, QStringLiteral("01")},     // several: the first row
        {"Code", "99", "Name", 0, 0},                             // none: the value 0
        {"Code", "01' OR '1'='1", "Name", 0, 0},                  // the key is a value, not SQL
    };
    for (const Case &k : cases) {
        // Starts as "unchanged" so that a value left unwritten would show in the comparison.
        QVariant v = QStringLiteral("unchanged");
        EXPECT_EQ(GetFieldValue(*c, QStringLiteral("B_Goods"), QLatin1String(k.keyField), k.key,
                                QLatin1String(k.resultField), &v),
                  k.result)
            << k.keyField << " " << k.key.toString().toStdString();
        EXPECT_EQ(v.toString(), k.value.toString()) << k.keyField;
    }
    QVariant v;
    // A table name or result field that is not an identifier throws std::invalid_argument instead
    // of running.
    EXPECT_THROW(GetFieldValue(*c, QStringLiteral("B_Goods; DROP TABLE B_Goods"), QStringLiteral("Code"), 1,
                               QStringLiteral("Name"), &v),
                 std::invalid_argument);
    EXPECT_THROW(GetFieldValue(*c, QStringLiteral("B_Goods"), QStringLiteral("Code"), 1, QStringLiteral("1 FROM S_Right --"), &v),
                 std::invalid_argument);
}

// TableExists matches names regardless of case.
TEST_P(DbHelpersTest, TableExistsIgnoresCase)
{
    EXPECT_TRUE(TableExists(*c, QStringLiteral("B_Goods")));
    EXPECT_TRUE(TableExists(*c, QStringLiteral("b_goods")));
    EXPECT_FALSE(TableExists(*c, QStringLiteral("B_NoSuchTable")));
}

TEST_P(DbHelpersTest, ClearTableWithAndWithoutCondition)
{
    c->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('01', '华东'), ('02', '华南'), ('03', '华北')"));
    // With a condition, only the matching rows are deleted, here every code but "02". Without one,
    // the table is emptied. A table name that is not an identifier throws.
    ClearTable(*c, QStringLiteral("B_Area"), QStringLiteral("Code <> '02'"));
    EXPECT_EQ(column(*c, QStringLiteral("SELECT Code FROM B_Area")), QStringList{"02"});
    ClearTable(*c, QStringLiteral("B_Area"));
    EXPECT_TRUE(column(*c, QStringLiteral("SELECT Code FROM B_Area")).isEmpty());
    EXPECT_THROW(ClearTable(*c, QStringLiteral("B_Area;--")), std::invalid_argument);
}

// Rows are appended with their exact numbers, texts, dates and binary
// values; nothing happens when the target lacks the table.
TEST_P(DbHelpersTest, CopyTableRowsAppendsEverything)
{
    QString name;
    auto other = newAccountDatabase(QStringLiteral("help2"), &name);
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, CPrice, EndBuy, SPBeginDate) VALUES "
                           "(1, '01', 'O''Neil', 123456789.123456, '2006-01-31', '2006-01-31 18:30:00'), "
                           "(2, '02', '乙', 0.000001, NULL, NULL)"));
    other->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (9, '09', '原有')"));
    // The returned count covers only the copied rows, which are appended after the target's
    // existing row 9.
    EXPECT_EQ(CopyTableRows(*c, *other, QStringLiteral("B_Goods"), QStringLiteral("B_Goods")), 2);
    EXPECT_EQ(column(*other, QStringLiteral("SELECT Name FROM B_Goods ORDER BY GoodsId")),
              (QStringList{"O'Neil", "乙", "原有"}));
    {
        QSqlQuery q(other->db());
        // High precision returns the decimal as text rather than a rounded double. The check is by
        // prefix, so trailing digits a backend adds do not matter.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CPrice, EndBuy, SPBeginDate FROM B_Goods WHERE GoodsId = 1")));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(0).toString().startsWith(QLatin1String("123456789.123456"))) << q.value(0).toString().toStdString();
        EXPECT_EQ(q.value(1).toDate(), QDate(2006, 1, 31));
        EXPECT_EQ(q.value(2).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  QStringLiteral("2006-01-31 18:30:00"));
    }

    // Binary values travel unchanged.
    const QByteArray blob("\x00\x01\xff'%", 5);
    // The blob holds a NUL, a 0xff byte, a quote and a percent sign, and is bound as a parameter.
    c->exec(QStringLiteral("INSERT INTO M_Report (RptId, ModuleId, RptName, RptData) VALUES (1000, 'frmTest', '测试模板', :D)"),
            {{"D", blob}});
    // The target's M_Report is emptied so that the only row named 测试模板 is the copied one.
    other->exec(QStringLiteral("DELETE FROM M_Report"));
    CopyTableRows(*c, *other, QStringLiteral("M_Report"), QStringLiteral("M_Report"));
    {
        QSqlQuery b = other->exec(QStringLiteral("SELECT RptData FROM M_Report WHERE RptName = '测试模板'"));
        ASSERT_TRUE(b.next());
        EXPECT_EQ(b.value(0).toByteArray(), blob);
    }

    // No table on the target: nothing copied.
    other->exec(QStringLiteral("DROP TABLE B_Area"));
    c->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('01', '华东')"));
    // Once the target lacks B_Area, the copy returns 0 and nothing is written.
    EXPECT_EQ(CopyTableRows(*c, *other, QStringLiteral("B_Area"), QStringLiteral("B_Area")), 0);
}

// Only the rows whose primary key the target lacks are imported; twice
// imports nothing more; a composite key compares every key column.
TEST_P(DbHelpersTest, ImportMissingRowsByPrimaryKey)
{
    auto other = newAccountDatabase(QStringLiteral("help3"));
    c->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('01', '华东'), ('02', '华南'), ('03', 'O''Hara')"));
    other->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES ('02', '已有')"));
    // Code "02" already exists on the target, so only "01" and "03" are imported, and the target
    // keeps its own name 已有. Repeating the import adds none.
    EXPECT_EQ(ImportMissingRows(*c, *other, QStringLiteral("B_Area"), QStringLiteral("B_Area")), 2);
    EXPECT_EQ(column(*other, QStringLiteral("SELECT Name FROM B_Area ORDER BY Code")),
              (QStringList{"华东", "已有", "O'Hara"}));
    EXPECT_EQ(ImportMissingRows(*c, *other, QStringLiteral("B_Area"), QStringLiteral("B_Area")), 0);

    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (1, '01', '甲'), (2, '02', '乙')"));
    other->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (1, '01', '甲'), (2, '02', '乙')"));
    c->exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (1, '111'), (1, '222'), (2, '111')"));
    other->exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (1, '111')"));
    // B_BarCode's key has two columns. (1,'111') exists on the target, so (1,'222') and (2,'111')
    // count as missing even though barcode '111' already appears.
    EXPECT_EQ(ImportMissingRows(*c, *other, QStringLiteral("B_BarCode"), QStringLiteral("B_BarCode")), 2);
    EXPECT_EQ(column(*other, QStringLiteral("SELECT GoodsId || '-' || BarCode FROM B_BarCode ORDER BY GoodsId, BarCode")),
              (QStringList{"1-111", "1-222", "2-111"}));
}

TEST_P(DbHelpersTest, ImportWithoutPrimaryKeyIsRefused)
{
    auto other = newAccountDatabase(QStringLiteral("help4"));
    // Q_QueryField has no key on purpose.
    c->exec(QStringLiteral("INSERT INTO Q_QueryField (QueryCode, CName, EName) VALUES ('QX', '名', 'Name')"));
    const int before = other->scalar(QStringLiteral("SELECT count(*) FROM Q_QueryField")).toInt();
    MessageRecorder rec;
    // A table without a primary key imports nothing and shows one message captioned 提示, which the
    // recorder captures while it is alive. The target's row count is left unchanged.
    EXPECT_EQ(ImportMissingRows(*c, *other, QStringLiteral("Q_QueryField"), QStringLiteral("Q_QueryField")), 0);
    EXPECT_EQ(rec.texts, QStringList{"表[Q_QueryField]没有主键，无法导入数据。"});
    EXPECT_EQ(rec.captions, QStringList{"提示"});
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT count(*) FROM Q_QueryField")).toInt(), before);
}

// The base-data import reads another account set, which may live on the
// other backend: keys compare by value whatever driver gave them.
TEST_P(DbHelpersTest, ImportFromAnAccountSetOnSqlite)
{
    // The source lives on SQLite whatever the fixture's backend is. A registry connection named
    // "msdb" creates the database through the dialect, and the source is then opened and given the
    // account schema.
    TestServer files(Backend::Sqlite);
    db::Connection reg;
    ASSERT_TRUE(reg.open(files.settings(), QStringLiteral("msdb")));
    const QString name = files.uniqueName(QStringLiteral("src"));
    reg.dialect().createDatabase(reg, name);
    db::Connection src;
    ASSERT_TRUE(src.open(files.settings(), name));
    db::buildAccountDatabase(src);
    src.exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, CPrice, EndBuy) VALUES "
                            "(1, '01', '甲', 1.5, '2006-01-31'), (2, '02', 'O''Neil', 12.345678, '2006-02-01')"));
    src.exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (1, '111'), (2, '222')"));
    c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (1, '01', '原有')"));
    c->exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (1, '111')"));

    // Goods 1 already exists on the target, so only goods 2 comes over. Its price and date must
    // survive the change of driver, and a third import adds nothing.
    EXPECT_EQ(ImportMissingRows(src, *c, QStringLiteral("B_Goods"), QStringLiteral("B_Goods")), 1);
    EXPECT_EQ(ImportMissingRows(src, *c, QStringLiteral("B_BarCode"), QStringLiteral("B_BarCode")), 1);
    EXPECT_EQ(column(*c, QStringLiteral("SELECT Name FROM B_Goods ORDER BY GoodsId")), (QStringList{"原有", "O'Neil"}));
    QSqlQuery q = c->exec(QStringLiteral("SELECT CPrice, EndBuy FROM B_Goods WHERE GoodsId = 2"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 12.345678);
    EXPECT_EQ(q.value(1).toDate(), QDate(2006, 2, 1));
    EXPECT_EQ(ImportMissingRows(src, *c, QStringLiteral("B_Goods"), QStringLiteral("B_Goods")), 0);
    src.close();
    reg.close();
}

ZG_BOTH_BACKENDS(DbHelpersTest);

// ReadIniString returns the given default when the file or the key is absent. WriteIniString
// returns true on success and false when the file cannot be written.
TEST(IniStrings, ReadWriteRoundTrip)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Connection.ini"));
    EXPECT_EQ(ReadIniString(file, QStringLiteral("System"), QStringLiteral("ServerName"), QStringLiteral("def")),
              QStringLiteral("def"));
    ASSERT_TRUE(WriteIniString(file, QStringLiteral("System"), QStringLiteral("ServerName"), QStringLiteral("127.0.0.1:5432")));
    ASSERT_TRUE(WriteIniString(file, QStringLiteral("SMS"), QStringLiteral("Sign"), QStringLiteral("掌柜 'x' = y")));
    EXPECT_EQ(ReadIniString(file, QStringLiteral("System"), QStringLiteral("ServerName")), QStringLiteral("127.0.0.1:5432"));
    EXPECT_EQ(ReadIniString(file, QStringLiteral("SMS"), QStringLiteral("Sign")), QStringLiteral("掌柜 'x' = y"));
    EXPECT_EQ(ReadIniString(file, QStringLiteral("SMS"), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    // The file is a plain INI file with sections.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("[System]")));
    EXPECT_TRUE(text.contains(QLatin1String("ServerName=")));
    // A folder that cannot exist: its parent is a file.
    EXPECT_FALSE(WriteIniString(file + QStringLiteral("/x.ini"), QStringLiteral("S"), QStringLiteral("K"),
                                QStringLiteral("V")));
}

} // namespace
