// Importing base data: goods, clients and opening stock from an .xlsx
// workbook the test writes, the old-format .xls fixture and an Access file;
// refused rows are logged with their reason and the rest imported; checks
// that stop an import, bad sources and failures change nothing.
#include "bills/check.h"
#include "common/testenv.h"
#include "common/xlsxfixture.h"
#include "db/dberror.h"
#include "db/decimal.h"
#include "maintenance/baseimport.h"
#include "maintenance/importsource.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::maintenance;
using namespace zg::test;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

using Sheet = zg::test::XlsxSheet;

/// The rows of the import workbooks (the .xls fixture holds the same; see
/// tests/fixtures/import/make_xls.py).
QList<Sheet> importSheets()
{
    // Each row aims at one outcome: G001 and G002 import, EX01 repeats the code freshAccountSet
    // inserts, G004 has no name and G005 a non-numeric price. Among clients C03 has no name, and
    // SK9898 is expected to exist already although no client is inserted here. Stock refers to an
    // unknown code and to an unknown store.
    return {
        {S("货品"),
         {{S("货品代码"), S("货品名称"), S("型号规格"), S("基本单位"), S("销售价1(零售价)"), S("产地说明")},
          {S("G001"), S("可乐"), S("500ml"), S("瓶"), 3.5, S("本地")},
          {S("G002"), S("雪碧"), S("330ml"), S("听"), 2, {}},
          {S("EX01"), S("重复的货品"), {}, S("个"), 1, {}},
          {S("G004"), {}, {}, S("个"), 1, {}},
          {S("G005"), S("橙汁"), S("1L"), S("盒"), S("abc"), {}}}},
        {S("客户"),
         {{S("客户编码"), S("客户名称"), S("电话"), S("期初应收款")},
          {S("C01"), S("张三商店"), S("0571-8888"), 100.5},
          {S("SK9898"), S("又一个散客"), {}, 0},
          {S("C03"), {}, {}, 0},
          {S("C04"), S("李四超市"), {}, {}}}},
        {S("库存"),
         {{S("货品编号"), S("仓库"), S("数量"), S("成本价"), S("有效期")},
          {S("G001"), S("总仓"), 10, 2.5, QDate(2027, 6, 30)},
          {S("G002"), S("总仓"), 5, {}, {}},
          {S("NOPE"), S("总仓"), 3, 1, {}},
          {S("G001"), S("不存在的仓库"), 1, 1, {}}}},
    };
}

void makeXlsx(const QString &file, const QList<Sheet> &sheets)
{
    // An ASSERT inside a void helper only returns from the helper; the calling test carries on.
    ASSERT_TRUE(zg::test::writeXlsx(file, sheets));
}

QString fixture(const char *name)
{
    // ZG_SOURCE_DIR is a string literal, so the two literals join at compile time.
    return QStringLiteral(ZG_SOURCE_DIR "/tests/fixtures/import/") + QString::fromUtf8(name);
}

Mapping mapAll(db::Connection &c, const ImportTarget &t, const SourceTable &s)
{
    // Maps the source columns onto the fields the target offers for this account set.
    return autoMapping(s.columns, targetFields(c, t));
}

QStringList logOf(const ImportResult &r)
{
    // The log lines as text, in import order.
    QStringList out;
    for (const ImportLogLine &l : r.lines)
        out << l.text();
    return out;
}

class BaseImport : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeXlsx(dir.filePath(S("导入.xlsx")), importSheets());
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }
    /// A fresh account set with goods EX01 (GoodsId 120) and the store 总仓.
    void freshAccountSet()
    {
        // The counter gives every call a new database name, and the fixed GoodsId 120 makes the
        // first imported goods 121.
        c.reset();
        c = newAccountDatabase(QStringLiteral("imp%1").arg(++m_sets));
        c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (120, 'EX01', '已有货品', '个')"));
        c->exec(S("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, 'S01', '总仓')"));
    }
    qlonglong count(const QString &table) { return c->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong(); }
    /// The same rows as an .xlsx written here, the .xls and the Access fixture.
    QList<SourceSpec> files() const
    {
        // The three sources hold the same rows, so every source must produce the same log and
        // data.
        return {{SourceKind::Excel, dir.filePath(S("导入.xlsx"))},
                {SourceKind::Excel, fixture("import_goods.xls")},
                {SourceKind::Access, fixture("import_goods.mdb")}};
    }

    QTemporaryDir dir;
    std::unique_ptr<db::Connection> c;
    int m_sets = 0;
};

ZG_BOTH_BACKENDS(BaseImport);

TEST_P(BaseImport, ImportsGoodsClientsAndOpeningStockFromXlsxXlsAndAccess)
{
    for (const SourceSpec &file : files()) {
        SCOPED_TRACE(file.file.toStdString());
        freshAccountSet();
        auto source = openImportSource(file);
        // Sheets are listed in workbook order.
        ASSERT_EQ(source->tables(), (QStringList{S("货品"), S("客户"), S("库存")}));

        // Goods: headers equal to the captions map themselves; the extra
        // column stays unmapped.
        const ImportTarget &goods = *importTargetByCaption(S("商品资料"));
        const SourceTable g = source->read(S("货品"));
        const Mapping gm = mapAll(*c, goods, g);
        // Five of the six columns map; the remaining one has no target field. The price column is
        // fifth in header order, hence gm[4].
        ASSERT_EQ(gm.size(), 5);
        EXPECT_EQ(gm[4].targetField, S("SPrice1"));
        const ImportResult gr = importBaseData(*c, goods, g, gm);
        // Row numbers count the header as row 1, so the first data row is reported as row 2; the
        // refusals are logged while the good rows import.
        EXPECT_EQ(logOf(gr), (QStringList{S("第2行：[可乐]导入成功！"), S("第3行：[雪碧]导入成功！"),
                                          S("第4行：[重复的货品]导入失败！原因:货品代码[EX01]已存在"),
                                          S("第5行：[]导入失败！原因:货品名称为空"),
                                          S("第6行：[橙汁]导入失败！原因:销售价1(零售价)不是数字：abc")}));
        EXPECT_EQ(gr.imported, 2);
        EXPECT_EQ(gr.refused, 3);
        QSqlQuery q = c->exec(S("SELECT GoodsId, Code, Name, Model, Unit1, SPrice1, FindCode, IsUsed FROM B_Goods "
                                "WHERE GoodsId > 120 ORDER BY GoodsId"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 121);
        EXPECT_EQ(q.value(2).toString(), S("可乐"));
        EXPECT_EQ(q.value(3).toString(), S("500ml"));
        EXPECT_EQ(Price::fromDb(q.value(5)).toString(), S("3.5"));
        // FindCode is filled although no column maps to it; for 可乐 it is expected as KL.
        EXPECT_EQ(q.value(6).toString(), S("KL"));
        EXPECT_EQ(q.value(7).toInt(), 1);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 122);
        EXPECT_EQ(q.value(1).toString(), S("G002"));
        EXPECT_FALSE(q.next());

        // Clients: the opening receivable is the current one too.
        const ImportTarget &clients = *importTargetByCaption(S("客户资料"));
        const SourceTable cl = source->read(S("客户"));
        const ImportResult cr = importBaseData(*c, clients, cl, mapAll(*c, clients, cl));
        EXPECT_EQ(logOf(cr), (QStringList{S("第2行：[张三商店]导入成功！"),
                                          S("第3行：[又一个散客]导入失败！原因:客户代码[SK9898]已存在"),
                                          S("第4行：[]导入失败！原因:客户名称为空"), S("第5行：[李四超市]导入成功！")}));
        q = c->exec(S("SELECT Code, Phone, FirstReceive, Receive FROM B_Client WHERE Code IN ('C01', 'C04') ORDER BY Code"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toString(), S("0571-8888"));
        EXPECT_EQ(Money::fromDb(q.value(2)).toString(), S("100.5"));
        // The current receivable is expected to equal the imported opening one.
        EXPECT_EQ(Money::fromDb(q.value(3)).toString(), S("100.5"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), S("C04"));

        // Opening stock: goods by code, store by name; the cost moves.
        const ImportTarget &stock = *importTargetByCaption(S("库存信息"));
        // Stock rows name the goods by code and the store by name.
        const SourceTable st = source->read(S("库存"));
        const Mapping sm = mapAll(*c, stock, st);
        ASSERT_EQ(sm.size(), 5);
        const ImportResult sr = importBaseData(*c, stock, st, sm);
        EXPECT_EQ(sr.imported, 2);
        // mid(2) skips the two success lines and compares only the refusals.
        EXPECT_EQ(logOf(sr).mid(2), (QStringList{S("第4行：[NOPE]导入失败！原因:货品代码[NOPE]不存在"),
                                                 S("第5行：[G001]导入失败！原因:仓库[不存在的仓库]不存在")}));
        q = c->exec(S("SELECT g.Code, s.Quantity, s.CPrice, s.Amount, s.ValidDate, g.CPrice FROM D_Stock s "
                      "JOIN B_Goods g ON g.GoodsId = s.GoodsId ORDER BY g.Code"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), S("G001"));
        EXPECT_EQ(Qty::fromDb(q.value(1)).toString(), S("10"));
        // Amount is quantity times cost: 10 × 2.5 = 25.
        EXPECT_EQ(Money::fromDb(q.value(3)).toString(), S("25"));
        // Only the date part is compared, since the value may come back with a time.
        EXPECT_EQ(q.value(4).toString().left(10), S("2027-06-30"));
        EXPECT_EQ(Price::fromDb(q.value(5)).toString(), S("2.5"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(Qty::fromDb(q.value(1)).toString(), S("5"));
        // The account must check clean both by default and with the current stock given as the
        // opening stock.
        EXPECT_TRUE(bills::checkAccount(*c).isEmpty());
        bills::CheckOptions exact;
        exact.openingStock = bills::readStock(*c);
        EXPECT_TRUE(bills::checkAccount(*c, exact).isEmpty());
    }
}

TEST_P(BaseImport, ChecksThatStopTheImportChangeNothing)
{
    freshAccountSet();
    const ImportTarget &clients = *importTargetByCaption(S("客户资料"));
    const ImportTarget &goods = *importTargetByCaption(S("商品资料"));
    // A1 appears at data rows 0 and 3, which the duplicate check must report as {0, 3}.
    const SourceTable twice{S("客户"),
                            {S("客户编码"), S("客户名称")},
                            {{S("A1"), S("甲")}, {S("A2"), S("乙")}, {S("A3"), S("丙")}, {S("A1"), S("丁")}}};
    const SourceTable goodsRows{S("货品"), {S("代码"), S("名称")}, {{S("X1"), S("某货品")}}};
    struct Case {
        const char *what;
        const ImportTarget &target;
        SourceTable source;
        Mapping mapping;
        QString message;
        QList<int> rows;
    };
    // A duplicate code, a mapping without the name field, and headers that match no caption, so
    // autoMapping returns nothing; each must stop the import with its message.
    const QList<Case> cases = {
        {"a code twice", clients, twice, mapAll(*c, clients, twice),
         S("数据检查失败！原因：发现客户代码重复。请在表中修改完成后重新试。"), {0, 3}},
        {"no name mapped", clients, twice, {{S("客户编码"), S("Code")}},
         S("数据检查失败！原因：在数据转换字段列表中没有客户名称字段。"), {}},
        {"a mapping that maps nothing", goods, goodsRows, mapAll(*c, goods, goodsRows),
         S("数据检查失败！原因：在数据转换字段列表中没有对应的字段。请为要导入的列选择“导入表字段”。"), {}},
    };
    // Clients and goods together, to show that no stopped check wrote anything.
    const qlonglong before = count(S("B_Client")) + count(S("B_Goods"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        try {
            importBaseData(*c, k.target, k.source, k.mapping);
            // Reached only if the import did not throw.
            ADD_FAILURE() << "imported";
        } catch (const ImportCheckError &e) {
            EXPECT_EQ(e.message(), k.message);
            EXPECT_EQ(e.rows(), k.rows);
        }
    }
    EXPECT_EQ(count(S("B_Client")) + count(S("B_Goods")), before);
}

TEST_P(BaseImport, AFailurePartWayImportsNothing)
{
    freshAccountSet();
    const ImportTarget &goods = *importTargetByCaption(S("商品资料"));
    SourceTable many{S("货品"), {S("货品代码"), S("货品名称")}, {}};
    for (int i = 0; i < 20; ++i)
        many.rows << QVariantList{QStringLiteral("N%1").arg(i), QStringLiteral("货品%1").arg(i)};
    const Mapping m = mapAll(*c, goods, many);
    const qlonglong before = count(S("B_Goods"));

    // Cancelled after five rows.
    QList<int> seen;
    // The callback returns false on its fifth call (done is 5), and five recorded calls mean done
    // counts from 1; cancelling throws ImportCheckError and keeps none of the rows already
    // inserted.
    EXPECT_THROW(importBaseData(*c, goods, many, m,
                                [&](int done, int total) {
                                    seen << done;
                                    EXPECT_EQ(total, 20);
                                    return done < 5;
                                }),
                 ImportCheckError);
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(count(S("B_Goods")), before);

    // The database failing after ten rows.
    EXPECT_THROW(importBaseData(*c, goods, many, m,
                                [&](int done, int) {
                                    // A failing statement on the same connection at row 10 makes
                                    // the import throw DbError.
                                    if (done == 10)
                                        c->exec(S("SELECT NoSuchColumn FROM B_Goods"));
                                    return true;
                                }),
                 db::DbError);
    // None of the ten rows inserted before the failure remain.
    EXPECT_EQ(count(S("B_Goods")), before);
    // And the connection works afterwards: the same import goes through.
    EXPECT_EQ(importBaseData(*c, goods, many, m).imported, 20);
}

TEST_P(BaseImport, OtherKindsAndTheirFields)
{
    freshAccountSet();
    // Hidden key fields and the name columns are not offered; captions are.
    const auto captions = [&](const char *kind) {
        // The names of the fields offered for a kind, not their captions.
        QStringList out;
        for (const TargetField &f : targetFields(*c, *importTargetByCaption(S(kind))))
            out << f.fieldName;
        return out;
    };
    const QStringList clientFields = captions("客户资料");
    EXPECT_TRUE(clientFields.contains(S("Code")));
    EXPECT_TRUE(clientFields.contains(S("TypeCode")));
    EXPECT_FALSE(clientFields.contains(S("ClientId")));
    EXPECT_FALSE(clientFields.contains(S("TypeName")));
    EXPECT_FALSE(clientFields.contains(S("AreaName")));
    EXPECT_FALSE(clientFields.contains(S("Receive")));
    EXPECT_FALSE(captions("员工资料").contains(S("DptName")));
    // A goods category offers only Code and Name.
    EXPECT_EQ(captions("商品类别"), (QStringList{S("Code"), S("Name")}));

    struct Case {
        const char *kind;
        SourceTable source;
        QString check; // a query counting what must have arrived
        int imported;
    };
    // An empty check marks a case that must fail its check, here a repeated category code. In the
    // other cases only one row is expected to import: the supplier's opening payable is copied to
    // Payable, the new store follows store 1 as id 2, and of the employees only E1 is counted with
    // a date.
    const QList<Case> cases = {
        {"商品类别", {S("t"), {S("类别编码"), S("类别名称")}, {{S("001"), S("饮料")}, {S("001"), S("x")}}}, {}, 0},
        {"客户类别", {S("t"), {S("类别编码"), S("类别名称")}, {{S("001"), S("批发")}}},
         S("SELECT COUNT(*) FROM B_ClientType WHERE Code = '001' AND Name = '批发'"), 1},
        {"供应商类别", {S("t"), {S("Code"), S("Name")}, {{S("01"), S("厂家")}}},
         S("SELECT COUNT(*) FROM B_SupplierType WHERE Name = '厂家'"), 1},
        {"供应商资料", {S("t"), {S("供应商编码"), S("供应商名称"), S("期初应付款")}, {{S("V1"), S("某厂"), S("12.34")}}},
         S("SELECT COUNT(*) FROM B_Supplier WHERE Code = 'V1' AND Payable = FirstPay AND FirstPay > 12"), 1},
        {"仓库资料", {S("t"), {S("仓库编码"), S("仓库名称")}, {{S("S02"), S("分仓")}, {S("S03"), S("总仓")}}},
         S("SELECT COUNT(*) FROM B_Store WHERE Code = 'S02' AND StoreId = 2"), 1},
        {"员工资料", {S("t"), {S("员工编码"), S("员工名称"), S("入职日期"), S("部门ID")},
                      {{S("E1"), S("王五"), S("2020/3/1"), {}}, {S("E2"), S("赵六"), S("昨天"), {}}, {S("E3"), S("钱七"), {}, 99}}},
         S("SELECT COUNT(*) FROM B_Employ WHERE Code = 'E1' AND EnterDate IS NOT NULL"), 1},
        {"会员资料", {S("t"), {S("会员卡号"), S("持卡人"), S("卡内余额")}, {{S("V0001"), S("孙八"), 50}}},
         S("SELECT COUNT(*) FROM B_VIPCards WHERE CardNo = 'V0001' AND CardID = 1 AND CardState = '有效'"), 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        const ImportTarget &t = *importTargetByCaption(S(k.kind));
        const Mapping m = mapAll(*c, t, k.source);
        // The check count must be 1 whenever a case imports.
        if (k.check.isEmpty()) {
            EXPECT_THROW(importBaseData(*c, t, k.source, m), ImportCheckError);
            continue;
        }
        const ImportResult r = importBaseData(*c, t, k.source, m);
        // The log is printed when the count differs, to show why rows were refused.
        EXPECT_EQ(r.imported, k.imported) << logOf(r).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(c->scalar(k.check).toInt(), 1);
    }
    EXPECT_TRUE(bills::checkAccount(*c).isEmpty());
}

TEST_P(BaseImport, PreviewShowsRowsAsTheyWouldBeImported)
{
    freshAccountSet();
    auto source = openImportSource(files().first());
    const ImportTarget &goods = *importTargetByCaption(S("商品资料"));
    const SourceTable g = source->read(S("货品"));
    // Preview of the first three rows.
    const QList<PreviewRow> rows = previewImport(*c, goods, g, mapAll(*c, goods, g), 3);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].values[0].toString(), S("G001"));
    EXPECT_TRUE(rows[0].refusal.isEmpty());
    // The third row, EX01, carries its refusal in the preview.
    EXPECT_EQ(rows[2].refusal, S("货品代码[EX01]已存在"));
    // A preview writes nothing: only the goods inserted by freshAccountSet is there.
    EXPECT_EQ(count(S("B_Goods")), 1);
}

TEST_P(BaseImport, ImportsFromAnotherDatabase)
{
    freshAccountSet();
    QString name;
    auto other = newAccountDatabase(S("impsrc"), &name);
    other->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1, SPrice1) VALUES (1, 'Q1', '别处的货品', '件', 9.9)"));
    other.reset();
    // The kind of the returned source follows the backend under test.
    const SourceSpec spec = accountSetSource(server->settings(), name);
    EXPECT_EQ(spec.kind, GetParam() == Backend::Sqlite ? SourceKind::SQLite : SourceKind::PostgreSQL);
    auto source = openImportSource(spec);
    ASSERT_TRUE(source->tables().contains(S("B_Goods"), Qt::CaseInsensitive));
    // Table names may differ in case between backends, so the exact name is picked by a
    // case-insensitive match.
    const QString table = source->tables().filter(QRegularExpression(S("^b_goods$"), QRegularExpression::CaseInsensitiveOption)).first();
    const SourceTable t = source->read(table);
    const ImportTarget &goods = *importTargetByCaption(S("商品资料"));
    const ImportResult r = importBaseData(*c, goods, t, mapAll(*c, goods, t));
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(c->scalar(S("SELECT Name FROM B_Goods WHERE Code = 'Q1'")).toString(), S("别处的货品"));
    // The imported goods gets the next id here (121), not its id 1 from the source.
    EXPECT_EQ(c->scalar(S("SELECT GoodsId FROM B_Goods WHERE Code = 'Q1'")).toInt(), 121);
}

// Sources that cannot be read: each refused with a Chinese message.
TEST(ImportSources, BadInputIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(S(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // A first row of numbers, which cannot be read as field names.
    makeXlsx(dir.filePath(S("无标题.xlsx")), {{S("Sheet1"), {{1, 2, 3}, {4, 5, 6}}}});
    makeXlsx(dir.filePath(S("空.xlsx")), {{S("Sheet1"), {}}});
    QFile xls(fixture("import_goods.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    const QByteArray xlsBytes = xls.readAll();
    QFile mdb(fixture("import_goods.mdb"));
    ASSERT_TRUE(mdb.open(QIODevice::ReadOnly));
    const QByteArray mdbBytes = mdb.readAll();
    // The "Access file cut short" case expects a different message than the 9000-byte "not Access"
    // case, so the header written here is what separates the two.
    QByteArray jet(4096 * 3 + 100, '\0');
    jet.replace(0, 20, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20));
    jet[0x14] = 1;
    struct Case {
        const char *what;
        SourceSpec spec;
        // An empty table name means opening itself must fail; if it opens, the ASSERT on the first
        // character stops the case with "opened".
        const char *table; // read this table; empty: opening fails
        // Only the start is compared; the missing-file message, for one, continues past it.
        QString message;   // the start of the message
    };
    // The Access cases cut a real fixture at different places: inside a page, at a page boundary
    // (which opens and then reads 0 of 5 rows), and before its catalogue.
    const QList<Case> cases = {
        {"not Excel", {SourceKind::Excel, write("文本.xlsx", "货品代码,货品名称\nG1,可乐\n")}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该文件不是 EXCEL 文件（.xlsx 或 .xls）。")},
        {"a zip that is no workbook", {SourceKind::Excel, write("压缩.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(200, 'x'))}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该文件不是 EXCEL 文件或已损坏")},
        {"an .xls cut short", {SourceKind::Excel, write("截断.xls", xlsBytes.left(1500))}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该文件不是 EXCEL 文件或已损坏。")},
        {"no header", {SourceKind::Excel, dir.filePath(S("无标题.xlsx"))}, "Sheet1",
         S("表[Sheet1]的第一行不是字段名：第1列是数值或日期“1”。请在第一行填写各列的名称。")},
        {"an empty sheet", {SourceKind::Excel, dir.filePath(S("空.xlsx"))}, "Sheet1",
         S("工作表[Sheet1]是空的，没有字段名和数据。")},
        {"a missing file", {SourceKind::Excel, dir.filePath(S("没有.xlsx"))}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：文件“")},
        {"an Access file cut short", {SourceKind::Access, write("截断.mdb", jet)}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该 ACCESS 文件不完整（可能已损坏或没有复制完整）。")},
        {"an Access file cut between pages", {SourceKind::Access, write("半页.mdb", mdbBytes.left(4096 * 5 + 1000))}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该 ACCESS 文件不完整（可能已损坏或没有复制完整）。")},
        {"an Access file cut at a page boundary", {SourceKind::Access, write("缺页.mdb", mdbBytes.left(4096 * 5))}, "货品",
         S("读取表[货品]失败！表中应有 5 行，只读到 0 行，文件可能已损坏或不完整。")},
        {"an Access file without its catalogue", {SourceKind::Access, write("无目录.mdb", mdbBytes.left(4096 * 3))}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该 ACCESS 数据库中没有数据表（文件可能已损坏）。")},
        {"not Access", {SourceKind::Access, write("文本.mdb", QByteArray(9000, 'a'))}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该文件不是 ACCESS 数据库。")},
        {"not SQLite", {SourceKind::SQLite, write("文本.db", "hello")}, "",
         S("无法打开指定的数据源！请确认输入是否正确。\n原因：该文件不是 SQLite 数据库。")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        try {
            auto source = openImportSource(k.spec);
            // Reached only when opening succeeded, which only cases naming a table expect.
            ASSERT_TRUE(*k.table) << "opened";
            source->read(S(k.table));
            ADD_FAILURE() << "read";
        } catch (const ImportSourceError &e) {
            // The message must start with the expected text; the whole message is printed on
            // mismatch.
            EXPECT_TRUE(e.message().startsWith(k.message)) << e.message().toStdString();
        }
    }
}

TEST(ImportSources, AutomaticMappingByCaptionOrFieldName)
{
    const QList<TargetField> fields = {{S("Code"), S("货品代码")}, {S("Name"), S("货品名称")}, {S("Memo"), S("备　　注")}};
    // Full-width spaces in the Memo caption are ignored, so 备注 maps to it; 名称 is only part of a
    // caption and maps nothing; CODE matches the field name Code regardless of case; and 货品代码,
    // although equal to Code's caption, is dropped because Code is already taken. Mapping order
    // follows the source columns.
    const Mapping m = autoMapping({S("备注"), S("名称"), S("CODE"), S("货品代码")}, fields);
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].sourceColumn, S("备注"));
    EXPECT_EQ(m[0].targetField, S("Memo"));
    EXPECT_EQ(m[1].sourceColumn, S("CODE"));
    EXPECT_EQ(m[1].targetField, S("Code"));
}

} // namespace
