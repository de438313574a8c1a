// Goods logic: code proposals, generated bar codes, the "24"
// rule, GoodsIsUsed through the procedure registry, the goods save with its
// extras in one transaction, and the delete.
#include "common/testenv.h"
#include "db/connection.h"
#include "db/procedures.h"
#include "framework/rowset.h"
#include "masterdata/goods.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using namespace zg::masterdata;

// Each accepted code becomes the fixed prefix 5168, then the code left-padded with zeros to eight
// digits, then an EAN-13 check digit. For "123" the twelve digits 516800000123 are weighted
// 1,3,1,3,... and sum to 52, so the check digit is (10 - 2) % 10 = 8. Blanks around the code are
// dropped first. A code that ends up empty, is longer than eight digits or holds anything but
// digits gives an empty bar code.
TEST(GoodsCodes, BarCodeFromCode)
{
    const struct
    {
        const char *code;
        const char *barCode;
    } cases[] = {
        {"123", "5168000001238"},       // check digit 8
        {"1", "5168000000019"},
        {"00000000", "5168000000002"},
        {"12345678", "5168123456786"},
        {" 123 ", "5168000001238"},     // blanks around the code do not count
        {"123456789", ""},              // nine digits
        {"12A", ""},                    // a letter
        {"A0001", ""},
        {"-12", ""},
        {"", ""},
    };
    // The code is streamed with each failure so that a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(barCodeFromCode(QString::fromUtf8(c.code)), QString::fromUtf8(c.barCode)) << c.code;
}

// The twelve digits are weighted 1 and 3 in turn from the left. For 400638133393 the sum is 89, so
// the digit is 1. Input that is not exactly twelve digits gives an empty string instead of a
// digit.
TEST(GoodsCodes, Ean13CheckDigit)
{
    EXPECT_EQ(ean13CheckDigit(QStringLiteral("400638133393")), QStringLiteral("1")); // 4006381333931
    EXPECT_EQ(ean13CheckDigit(QStringLiteral("690123456789")), QStringLiteral("2")); // 6901234567892
    EXPECT_EQ(ean13CheckDigit(QStringLiteral("12345")), QString());
    EXPECT_EQ(ean13CheckDigit(QStringLiteral("12345678901x")), QString());
}

// A code counts as a scale bar code when it starts with "24" after trimming. So " 2400" qualifies,
// "124000" does not, and an empty string never does.
TEST(GoodsCodes, ScaleBarCodesAndGridCodes)
{
    EXPECT_TRUE(isScaleBarCode(QStringLiteral("24000001")));
    EXPECT_TRUE(isScaleBarCode(QStringLiteral(" 2400")));
    EXPECT_FALSE(isScaleBarCode(QStringLiteral("124000")));
    EXPECT_FALSE(isScaleBarCode(QString()));

    const struct
    {
        const char *remembered;
        const char *next;
    } cases[] = {{"00017", "00018"}, {"0099", "0100"}, {"99", "100"}, {"A17", "A17"}, {"", ""}, {"0010001", "0010002"}};
    // nextGridEntryCode adds one and keeps the zero padding ("0099" becomes "0100"). It widens
    // only when the digits overflow ("99" becomes "100"). Codes that are empty or not numeric come
    // back unchanged.
    for (const auto &c : cases)
        EXPECT_EQ(nextGridEntryCode(QString::fromUtf8(c.remembered)), QString::fromUtf8(c.next)) << c.remembered;
    // Without a goods type the code is six digits wide. With a type it is four digits after the
    // type prefix, as in the proposal "0020001" below.
    EXPECT_EQ(goodsCodeWidth(QString()), 6);
    EXPECT_EQ(goodsCodeWidth(QStringLiteral("002")), 4);
}

// The usage list holds the tables whose rows make goods count as used, while the goods' own bar
// codes and combinations are left out.
TEST(GoodsIsUsedTables, EveryBusinessTableReferringToGoods)
{
    const QStringList t = goodsUsageTables();
    for (const char *name : {"D_Stock", "D_TmpStock", "I_BuyDetail", "O_Sale1Detail", "D_MoveDetail", "D_CheckDetail",
                             "D_Combine", "D_CombineDetail", "O_RetailPriceDetail", "PosDetail", "D_InOutDetail"})
        EXPECT_TRUE(t.contains(QLatin1String(name))) << name;
    // Master data of the goods itself does not make it used.
    for (const char *name : {"B_BarCode", "B_GoodsCombine", "B_Goods"})
        EXPECT_FALSE(t.contains(QLatin1String(name))) << name;
}

// The fixture gives each test a fresh account database for goods, with the goods procedures
// registered.
class GoodsTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the backend is skipped or the base setup failed, c stays empty and nothing else is
        // prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("goods"));
        // GoodsIsUsed must be in db::Procedures before any test calls it by name. The later lookup
        // by the lowercase name "goodsisused" succeeds.
        registerGoodsProcedures();
    }
    void TearDown() override
    {
        // The connection is released before the base teardown runs.
        c.reset();
        BackendTest::TearDown();
    }
    // An empty type is written as NULL, not as an empty string. The name is built from the code,
    // so each row gets a distinct name.
    void addGoods(int id, const QString &code, const QString &type = {})
    {
        c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, TypeCode) VALUES (:id, :code, :name, :type)"),
                {{QStringLiteral("id"), id},
                 {QStringLiteral("code"), code},
                 {QStringLiteral("name"), QStringLiteral("货品") + code},
                 {QStringLiteral("type"), type.isEmpty() ? QVariant() : QVariant(type)}});
    }
    // Runs a one-value query, such as a count, and returns it as an int.
    int count(const QString &sql) { return c->scalar(sql).toInt(); }

    std::unique_ptr<db::Connection> c;
};
ZG_BOTH_BACKENDS(GoodsTest);

// Proposals continue the highest numeric code of the same prefix and width. The twelve type-002
// codes 0020001..0020012 lead to 0020013. With no type, the seven-wide typed codes and the
// non-numeric 00AB01 are ignored, so the proposal stays 000001 until 000041 exists and then gives
// 000042.
TEST_P(GoodsTest, CodeProposal)
{
    EXPECT_EQ(proposeGoodsCode(*c, QString()), QStringLiteral("000001")); // empty table, no type
    EXPECT_EQ(proposeGoodsCode(*c, QStringLiteral("002")), QStringLiteral("0020001"));
    for (int i = 1; i <= 12; ++i)
        addGoods(i, QStringLiteral("002") + QString::number(i).rightJustified(4, QLatin1Char('0')), QStringLiteral("002"));
    addGoods(20, QStringLiteral("0010007"), QStringLiteral("001"));
    addGoods(21, QStringLiteral("00AB01")); // not numeric: ignored
    const struct
    {
        const char *type;
        const char *code;
    } cases[] = {{"002", "0020013"}, {"001", "0010008"}, {"003", "0030001"}, {"", "000001"}};
    for (const auto &k : cases)
        EXPECT_EQ(proposeGoodsCode(*c, QString::fromUtf8(k.type)), QString::fromUtf8(k.code)) << k.type;
    addGoods(22, QStringLiteral("000041"));
    EXPECT_EQ(proposeGoodsCode(*c, QString()), QStringLiteral("000042"));

    // goodsIdByCode returns an optional, which is empty when no goods has the code.
    EXPECT_EQ(goodsIdByCode(*c, QStringLiteral("0020003")).value_or(-1), 3);
    EXPECT_FALSE(goodsIdByCode(*c, QStringLiteral("9")).has_value());
    // nextGoodsId is the highest GoodsId plus one, here 22 + 1.
    EXPECT_EQ(nextGoodsId(*c), 23);
}

// Goods 1 is not used, because a zero stock row, an extra bar code and being the parent of a
// combination are only its own master data. Goods 4, a component, is not used until a retail price
// bill line names it. Positive stock or any purchase line makes goods used, and an unknown id
// reports false.
TEST_P(GoodsTest, GoodsIsUsedByBillsAndStock)
{
    addGoods(1, QStringLiteral("000001"));
    addGoods(2, QStringLiteral("000002"));
    addGoods(3, QStringLiteral("000003"));
    addGoods(4, QStringLiteral("000004"));
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓')"));
    // 1: an empty stock row, an extra bar code and a component only.
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 0)"));
    c->exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (1, '690000000001')"));
    c->exec(QStringLiteral("INSERT INTO B_GoodsCombine (GoodsId, CGoodsId, Quantity) VALUES (1, 4, 2)"));
    // 2: stock. 3: a purchase line. 4: a retail price bill line.
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (2, 1, 5)"));
    c->exec(QStringLiteral("INSERT INTO I_Buy (BillNo, BillDate) VALUES ('JH-001', '2026-01-02')"));
    c->exec(QStringLiteral("INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity) VALUES ('JH-001', 1, 3, 1)"));

    const struct
    {
        int id;
        bool used;
    } cases[] = {{1, false}, {2, true}, {3, true}, {4, false}, {99, false}};
    for (const auto &k : cases) {
        EXPECT_EQ(GoodsIsUsed(*c, k.id), k.used) << k.id;
        // As the dialog calls it: through the registry.
        EXPECT_EQ(callGoodsIsUsed(*c, k.id), k.used) << k.id;
        // The registry runs the text "exec GoodsIsUsed n" and returns one row whose first column
        // is 1 or 0.
        const db::ResultSet r = db::Procedures::run(*c, QStringLiteral("exec GoodsIsUsed %1").arg(k.id));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows[0].value(0).toInt(), k.used ? 1 : 0) << k.id;
    }
    c->exec(QStringLiteral("INSERT INTO O_RetailPrice (BillNo, BillDate) VALUES ('LJ-001', '2026-01-02')"));
    c->exec(QStringLiteral("INSERT INTO O_RetailPriceDetail (BillNo, ItemNo, GoodsId) VALUES ('LJ-001', 1, 4)"));
    EXPECT_TRUE(callGoodsIsUsed(*c, 4));
    EXPECT_TRUE(db::Procedures::contains(QStringLiteral("goodsisused")));
}

// One call saves a new goods row with its extra bar codes, one stock entry and two components. A
// failing extra then rolls back every table and the log, and a duplicate code leaves the RowSet's
// changes pending.
TEST_P(GoodsTest, SaveWritesGoodsAndExtrasInOneTransaction)
{
    using framework::RowSet;
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓'), (2, '02', '门市')"));
    addGoods(7, QStringLiteral("000007"));
    addGoods(8, QStringLiteral("000008"));
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (7, 2, 3)"));

    RowSet rows;
    // WHERE 1<>1 loads no rows but gives the RowSet the B_Goods columns, plus a TypeName column
    // that is not in the table. The save still succeeds with that column present.
    rows.load(*c, QStringLiteral("SELECT a.*, '' AS TypeName FROM B_Goods a WHERE 1<>1"));
    int row = rows.appendRow();
    rows.setValue(row, QStringLiteral("Code"), QStringLiteral("000123"));
    rows.setValue(row, QStringLiteral("Name"), QStringLiteral("苹果"));
    GoodsExtras extras;
    // The empty string is not stored, as the later load of exactly two bar codes shows.
    extras.barCodes = {QStringLiteral("690000000011"), QString(), QStringLiteral("690000000012")};
    // For id 0 the list has one entry per store, each with an empty quantity. Only store 01 gets a
    // quantity, so only one D_Stock row is written.
    extras.stock = loadStoreStock(*c, 0);
    ASSERT_EQ(extras.stock.size(), 2);
    extras.stock[0].quantity = 10.0; // store 01; store 02 left empty
    // Each component carries a goods id and a quantity. The load reads the component's code back
    // from B_Goods.
    extras.components = {{7, {}, {}, {}, 2.0}, {8, {}, {}, {}, 0.5}};
    // true marks an insert, and the returned id is the highest existing GoodsId plus one, 8 + 1.
    // The last string becomes the ExPlain of one M_SystemLog row.
    const int id = saveGoods(*c, rows, row, true, extras, QStringLiteral("管理员"), QStringLiteral("新增货品资料"));
    EXPECT_EQ(id, 9); // highest + 1
    // A successful save clears the row's pending changes.
    EXPECT_FALSE(rows.hasPendingChanges());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Goods WHERE GoodsId = 9")).toString(), QStringLiteral("苹果"));
    EXPECT_EQ(loadExtraBarCodes(*c, 9), (QStringList{"690000000011", "690000000012"}));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM D_Stock WHERE GoodsId = 9")), 1);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = 9 AND StoreId = 1")).toDouble(), 10.0);
    const QList<GoodsComponent> parts = loadComponents(*c, 9);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].code, QStringLiteral("000007"));
    EXPECT_EQ(parts[1].quantity.toDouble(), 0.5);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM M_SystemLog WHERE ExPlain = '新增货品资料'")), 1);

    // The stock grid of an existing goods shows its quantities.
    const QList<StoreStock> stock = loadStoreStock(*c, 7);
    // A store with no D_Stock row for the goods gives a null quantity, not 0.
    EXPECT_TRUE(stock[0].quantity.isNull());
    EXPECT_EQ(stock[1].quantity.toDouble(), 3.0);

    // A failing extra (the same bar code twice) rolls the whole save back
    // and leaves the row's changes pending.
    rows.setValue(row, QStringLiteral("Name"), QStringLiteral("红苹果"));
    // The repeated bar code makes the database refuse the insert with db::DbError.
    extras.barCodes = {QStringLiteral("690000000099"), QStringLiteral("690000000099")};
    extras.stock[0].quantity = 20.0;
    EXPECT_THROW(saveGoods(*c, rows, row, false, extras, QStringLiteral("管理员"), QStringLiteral("修改货品资料")),
                 db::DbError);
    // After the failure the row keeps its edits, so the same RowSet can be corrected and saved
    // again.
    EXPECT_TRUE(rows.hasPendingChanges());
    EXPECT_EQ(rows.value(row, QStringLiteral("Name")).toString(), QStringLiteral("红苹果"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Goods WHERE GoodsId = 9")).toString(), QStringLiteral("苹果"));
    EXPECT_EQ(loadExtraBarCodes(*c, 9), (QStringList{"690000000011", "690000000012"}));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = 9 AND StoreId = 1")).toDouble(), 10.0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM M_SystemLog WHERE ExPlain = '修改货品资料'")), 0);

    // Corrected, the same edit goes through.
    extras.barCodes = {QStringLiteral("690000000099")};
    // The save replaces the whole set of extra bar codes: both earlier ones are gone and only
    // 690000000099 remains.
    saveGoods(*c, rows, row, false, extras, QStringLiteral("管理员"), QStringLiteral("修改货品资料"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Goods WHERE GoodsId = 9")).toString(), QStringLiteral("红苹果"));
    EXPECT_EQ(loadExtraBarCodes(*c, 9), QStringList{"690000000099"});
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Quantity FROM D_Stock WHERE GoodsId = 9 AND StoreId = 1")).toDouble(), 20.0);

    // A duplicate code is refused by the database: nothing written.
    RowSet dup;
    dup.load(*c, QStringLiteral("SELECT a.* FROM B_Goods a WHERE 1<>1"));
    const int r2 = dup.appendRow();
    dup.setValue(r2, QStringLiteral("Code"), QStringLiteral("000007"));
    dup.setValue(r2, QStringLiteral("Name"), QStringLiteral("重复"));
    GoodsExtras none;
    none.barCodes = {QStringLiteral("690000000555")};
    // Code 000007 already belongs to goods 7, so the B_Goods insert fails and the bar code is
    // never written. The goods count stays at three (7, 8 and 9).
    EXPECT_THROW(saveGoods(*c, dup, r2, true, none, QStringLiteral("管理员"), QStringLiteral("新增货品资料")), db::DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_BarCode WHERE BarCode = '690000000555'")), 0);
    EXPECT_TRUE(dup.hasPendingChanges());
    // The GoodsId picked for the failed insert is not written back into the row.
    EXPECT_TRUE(dup.value(r2, QStringLiteral("GoodsId")).isNull());
}

// deleteEmptyStock runs before each delete and removes only zero-quantity rows. Goods 1 loses both
// stock rows and is then deleted together with its bar code. Goods 2 keeps its row of 4 and is
// refused as in use.
TEST_P(GoodsTest, DeleteRemovesEmptyStockAndRefusesUsedGoods)
{
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓'), (2, '02', '门市')"));
    addGoods(1, QStringLiteral("000001"));
    addGoods(2, QStringLiteral("000002"));
    addGoods(3, QStringLiteral("000003"));
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 0), (1, 2, 0), (2, 1, 0), (2, 2, 4)"));
    c->exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (1, '690000000001')"));
    c->exec(QStringLiteral("INSERT INTO I_Buy (BillNo, BillDate) VALUES ('JH-001', '2026-01-02')"));
    c->exec(QStringLiteral("INSERT INTO I_BuyDetail (BillNo, ItemNo, GoodsId, Quantity) VALUES ('JH-001', 1, 3, 1)"));

    const struct
    {
        int id;
        framework::DeleteOutcome outcome;
        int stockRowsLeft;
    } cases[] = {
        {1, framework::DeleteOutcome::Deleted, 0}, // only empty stock rows and a bar code
        {2, framework::DeleteOutcome::InUse, 1},   // stock of 4 in store 02; the empty row is gone
        {3, framework::DeleteOutcome::InUse, 0},   // a purchase line
    };
    for (const auto &k : cases) {
        deleteEmptyStock(*c, k.id);
        EXPECT_EQ(deleteGoods(*c, k.id), k.outcome) << k.id;
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM D_Stock WHERE GoodsId = %1").arg(k.id)), k.stockRowsLeft) << k.id;
    }
    // Only goods 1 is gone, and with it the only bar code row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_Goods")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM B_BarCode")), 0);
}

// The base query lists only goods in use, so goods 3 with IsUsed = 0 is left out. The id is in
// column 0 and the stock in column 6. Store 0 sums all stores, so goods 1 shows 3 + 4 = 7, and a
// store without a row shows 0.
TEST_P(GoodsTest, BillSelectorQueries)
{
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓'), (2, '02', '门市')"));
    addGoods(1, QStringLiteral("000001"));
    addGoods(2, QStringLiteral("000002"));
    addGoods(3, QStringLiteral("000003"));
    c->exec(QStringLiteral("UPDATE B_Goods SET IsUsed = 0 WHERE GoodsId = 3"));
    c->exec(QStringLiteral("UPDATE B_Goods SET CPrice = 2.5, BarCode = '5168000000013' WHERE GoodsId = 1"));
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (1, 1, 3), (1, 2, 4), (2, 2, 1)"));
    // The extra SQL is appended to the base query text, and the parameters are bound by name.
    auto stock = [&](int store, const QString &extra = {}, const QVariantMap &p = {}) {
        QMap<int, double> out;
        QSqlQuery q = c->exec(selectGoodsBaseSql(store) + extra, p);
        while (q.next())
            out.insert(q.value(0).toInt(), q.value(6).toDouble());
        return out;
    };
    EXPECT_EQ(stock(0), (QMap<int, double>{{1, 7.0}, {2, 1.0}})); // all stores, goods in use only
    EXPECT_EQ(stock(2), (QMap<int, double>{{1, 4.0}, {2, 1.0}}));
    EXPECT_EQ(stock(1), (QMap<int, double>{{1, 3.0}, {2, 0.0}}));
    // The search text matches goods 1 only through its bar code 5168000000013, which contains
    // 0013.
    EXPECT_EQ(stock(0, selectGoodsSearchCondition(), {{QStringLiteral("zgText"), QStringLiteral("%0013%")}}).keys(),
              QList<int>{1});
    // The Code filter matches codes that start with the value, while Name and BarCode match
    // anywhere in the text. CPrice compares the price as a number, so "0" finds goods 2 but not
    // goods 1 at 2.5.
    const struct
    {
        SelectGoodsFilter f;
        const char *value;
        QList<int> ids;
    } cases[] = {
        {SelectGoodsFilter::Code, "000002", {2}},
        {SelectGoodsFilter::Code, "00000", {1, 2}},
        {SelectGoodsFilter::Code, "0002", {}}, // code starts with the value
        {SelectGoodsFilter::Name, "0002", {2}},
        {SelectGoodsFilter::BarCode, "0001", {1}},
        {SelectGoodsFilter::CPrice, "2.5", {1}},
        {SelectGoodsFilter::CPrice, "0", {2}},
    };
    for (const auto &k : cases) {
        QVariant p;
        // The condition text uses the parameter zgValue, whose value comes back through the
        // pointer.
        const QString cond = selectGoodsFilterCondition(k.f, QString::fromUtf8(k.value), &p);
        EXPECT_EQ(stock(0, cond, {{QStringLiteral("zgValue"), p}}).keys(), k.ids) << k.value;
    }
    QVariant p;
    // A price that is not a number, or no filter at all, gives an empty condition.
    EXPECT_TRUE(selectGoodsFilterCondition(SelectGoodsFilter::CPrice, QStringLiteral("x"), &p).isEmpty());
    EXPECT_TRUE(selectGoodsFilterCondition(SelectGoodsFilter::None, QStringLiteral("x"), &p).isEmpty());
}
