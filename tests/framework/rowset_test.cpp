// The in-memory row set: loading on both backends, sorting by several keys
// (numbers, NULLs, Chinese by pinyin, stability), filtering and sums, and the
// batch update that writes pending inserts, edits and deletes in one
// transaction or not at all.
#include "common/testenv.h"
#include "db/connection.h"
#include "framework/rowset.h"

#include <QDate>

using namespace zg;
using namespace zg::test;
using framework::RowSet;

// Readable failure output for lists of texts.
static void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// Turns one column into text in view order, so after sort, filter and delete it shows what a user
// sees; NULL becomes the word "NULL" so it stays distinct from an empty text.
QStringList column(const RowSet &rs, const QString &name)
{
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << (rs.value(r, name).isNull() ? QStringLiteral("NULL") : rs.value(r, name).toString());
    return out;
}

/// Ten rows covering the kinds a sort meets: texts (Chinese and Latin),
/// whole and fractional numbers, NULLs and equal keys in load order.
RowSet sample()
{
    RowSet rs;
    const QVariant null;
    // Ids 1 to 7 in load order; Price 9.5 appears for ids 2, 6 and 7, and Type splits the rows
    // into A (2, 4, 6) and B (1, 3, 5, 7), so the sorts meet ties that load order must break.
    rs.setData({QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Price"),
                QStringLiteral("Type")},
               {
                   {1, "A10", QStringLiteral("中国"), 100, "B"},
                   {2, "A9", QStringLiteral("北京"), 9.5, "A"},
                   {3, "a1", QStringLiteral("阿里"), null, "B"},
                   {4, "B2", QStringLiteral("上海"), 10, "A"},
                   {5, null, QStringLiteral("广州"), -3, "B"},
                   {6, "B1", null, 9.5, "A"},
                   {7, "C1", QStringLiteral("北方"), 9.5, "B"},
               });
    return rs;
}

// One sort case: the sort text, the column whose values are compared, and that column's expected
// values in view order.
struct SortCase
{
    const char *sortText;
    const char *column;
    QStringList expected;
};

class RowSetSortTest : public testing::TestWithParam<SortCase>
{
};

TEST_P(RowSetSortTest, OrdersRows)
{
    RowSet rs = sample();
    rs.setSort(QString::fromUtf8(GetParam().sortText));
    EXPECT_EQ(column(rs, QString::fromUtf8(GetParam().column)), GetParam().expected) << GetParam().sortText;
    // sort() gives back the text trimmed only at its ends, so the last case keeps its inner blanks
    // and its unknown column.
    EXPECT_EQ(rs.sort(), QString::fromUtf8(GetParam().sortText).trimmed());
}

INSTANTIATE_TEST_SUITE_P(
    Specs, RowSetSortTest,
    testing::Values(
        // Empty text: load order.
        SortCase{"", "Id", {"1", "2", "3", "4", "5", "6", "7"}},
        // Numbers as numbers (9.5 < 10 < 100), NULL first ascending, equal
        // keys keep load order.
        SortCase{"Price ASC", "Id", {"3", "5", "2", "6", "7", "4", "1"}},
        // Descending: NULL last, equal keys still in load order.
        SortCase{"Price DESC", "Id", {"1", "4", "2", "6", "7", "5", "3"}},
        // Chinese by pinyin: a-li, bei-fang, bei-jing,
        // guang-zhou, shang-hai, zhong-guo; the NULL name first.
        SortCase{"Name", "Id", {"6", "3", "7", "2", "5", "4", "1"}},
        // Texts by the collation, not by code points: "a1" before "A10".
        SortCase{"Code ASC", "Code", {"NULL", "a1", "A10", "A9", "B1", "B2", "C1"}},
        // Two keys, the second breaking the ties of the first.
        SortCase{"Type ASC,Price DESC", "Id", {"4", "2", "6", "1", "7", "5", "3"}},
        SortCase{"Type DESC,Name ASC", "Id", {"3", "7", "5", "1", "6", "2", "4"}},
        // Names case-insensitive, blanks tolerated, unknown columns ignored.
        SortCase{" type  desc , NoSuchColumn DESC,price", "Id", {"3", "5", "7", "1", "2", "6", "4"}}));

TEST(RowSet, DigitCodesSortCharacterByCharacter)
{
    RowSet rs;
    // Codes are texts, so they compare character by character: "010" < "1" < "10" < "9"; the two
    // "10" rows both stay, and NULL sorts first ascending and last descending.
    rs.setData({QStringLiteral("Code")}, {{"10"}, {"9"}, {"010"}, {"1"}, {QVariant()}, {"10"}});
    rs.setSort(QStringLiteral("Code"));
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"NULL", "010", "1", "10", "10", "9"}));
    rs.setSort(QStringLiteral("Code DESC"));
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"9", "10", "10", "1", "010", "NULL"}));
}

TEST(RowSet, SortKeepsLoadOrderOfEqualKeysAcrossManyRows)
{
    QList<QVariantList> rows;
    // With K = i % 3 and Name = 名0 to 名6, each (K, Name) pair recurs about 238 times, so stability
    // is checked on many equal keys.
    for (int i = 0; i < 5000; ++i)
        rows << QVariantList{i, i % 3, QStringLiteral("名%1").arg(i % 7)};
    RowSet rs;
    rs.setData({QStringLiteral("Id"), QStringLiteral("K"), QStringLiteral("Name")}, rows);
    rs.setSort(QStringLiteral("K DESC,Name ASC"));
    ASSERT_EQ(rs.rowCount(), 5000);
    for (int r = 1; r < rs.rowCount(); ++r) {
        // The columns are read by index here: 0 is Id, 1 is K, 2 is Name.
        const int k0 = rs.value(r - 1, 1).toInt(), k1 = rs.value(r, 1).toInt();
        ASSERT_GE(k0, k1);
        if (k0 == k1 && rs.value(r - 1, 2) == rs.value(r, 2)) {
            // Within equal K and Name, Ids must rise, which means rows kept their load order.
            ASSERT_LT(rs.value(r - 1, 0).toInt(), rs.value(r, 0).toInt()) << "row " << r;
        }
    }
}

TEST(RowSet, FilterSortAndSumWorkTogether)
{
    RowSet rs = sample();
    // The filter gets the set and a source row index, so it reads stored values through
    // sourceValue rather than view positions; it keeps Type B, that is ids 1, 3, 5 and 7.
    rs.setFilter([](const RowSet &s, int src) { return s.sourceValue(src, s.columnIndex(QStringLiteral("Type"))) == "B"; });
    EXPECT_EQ(column(rs, QStringLiteral("Id")), (QStringList{"1", "3", "5", "7"}));
    // The NULL price of id 3 is skipped: 100 - 3 + 9.5 = 106.5.
    EXPECT_DOUBLE_EQ(rs.sum(QStringLiteral("Price")), 100 - 3 + 9.5);

    rs.setSort(QStringLiteral("Price DESC"));
    // Price DESC on the filtered rows: 100, 9.5, -3, and the NULL price last.
    EXPECT_EQ(column(rs, QStringLiteral("Id")), (QStringList{"1", "7", "5", "3"}));

    // Deleted rows leave the view and the sum.
    rs.deleteRow(0);
    // deleteRow(0) removed id 1, the first row of the sorted view; the lower-case "price" below
    // shows that sum finds columns regardless of case: 9.5 - 3 = 6.5.
    EXPECT_EQ(column(rs, QStringLiteral("Id")), (QStringList{"7", "5", "3"}));
    EXPECT_DOUBLE_EQ(rs.sum(QStringLiteral("price")), 6.5);

    rs.setFilter({});
    // With the filter cleared, the 7 rows less the deleted id 1 leave 6, and the sum is 35.5.
    EXPECT_EQ(rs.rowCount(), 6);
    EXPECT_DOUBLE_EQ(rs.sum(QStringLiteral("Price")), 9.5 + 10 - 3 + 9.5 + 9.5);
    // A column that does not exist sums to 0 rather than failing.
    EXPECT_EQ(rs.sum(QStringLiteral("NoSuchColumn")), 0);
}

TEST(RowSet, EditsStayPendingUntilCancelled)
{
    RowSet rs = sample();
    // With Id DESC, view row 0 is id 7 (北方), the row renamed below.
    rs.setSort(QStringLiteral("Id DESC"));
    EXPECT_FALSE(rs.hasPendingChanges());

    rs.setValue(0, QStringLiteral("name"), QStringLiteral("改名"));
    EXPECT_EQ(rs.rowState(0), RowSet::RowState::Modified);
    // The edited row keeps its place until the next sort.
    EXPECT_EQ(rs.value(0, QStringLiteral("Id")).toInt(), 7);
    // appendRow returns the new row's view index, here 7, after the seven loaded rows.
    const int added = rs.appendRow();
    EXPECT_EQ(added, 7);
    EXPECT_EQ(rs.rowState(added), RowSet::RowState::Inserted);
    rs.setValue(added, QStringLiteral("Id"), 8);
    // Row 1 is id 6; the count stays 7 because the deletion and the insertion cancel out.
    rs.deleteRow(1);
    EXPECT_EQ(rs.rowCount(), 7);
    EXPECT_TRUE(rs.hasPendingChanges());

    // An inserted row that is deleted simply goes away.
    const int second = rs.appendRow();
    // Unlike a loaded row, an inserted row that is deleted leaves no pending delete behind, so the
    // count remains 7.
    rs.deleteRow(second);
    EXPECT_EQ(rs.rowCount(), 7);

    // Cancelling drops the inserted row, restores id 6 and the old name, and keeps the Id DESC
    // sort.
    rs.cancelChanges();
    EXPECT_FALSE(rs.hasPendingChanges());
    EXPECT_EQ(column(rs, QStringLiteral("Id")), (QStringList{"7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_EQ(rs.value(0, QStringLiteral("Name")).toString(), QStringLiteral("北方"));
}

// A set of a single row keeps its whole storage in one block; the copy of
// the original values must not alias the edited cells.
TEST(RowSet, EditOfTheOnlyRowKeepsOldAndNewValuesApart)
{
    RowSet rs;
    rs.setData({QStringLiteral("Id"), QStringLiteral("Name")}, {{1, QStringLiteral("采购部")}});
    // The edit has to leave the saved original value intact, or cancelChanges would bring back the
    // new name.
    rs.setValue(0, QStringLiteral("Name"), QStringLiteral("采购一部"));
    EXPECT_EQ(rs.rowState(0), RowSet::RowState::Modified);
    EXPECT_EQ(rs.value(0, QStringLiteral("Name")).toString(), QStringLiteral("采购一部"));
    rs.cancelChanges();
    // After cancelChanges the name is the loaded one again.
    EXPECT_EQ(rs.value(0, QStringLiteral("Name")).toString(), QStringLiteral("采购部"));
}

// ---------------------------------------------------------------- database

class RowSetDbTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each test gets a fresh account database named "rowset" with four goods: id 3 has a NULL
        // price and a name with quotes and a percent sign, and EndBuy rises with GoodsId.
        c = newAccountDatabase(QStringLiteral("rowset"));
        struct G
        {
            int id;
            const char *code;
            QString name;
            QVariant price;
        };
        const G goods[] = {
            {1, "0001", QStringLiteral("中华牙膏"), 12.5},
            {2, "0002", QStringLiteral("白猫洗洁精 500ml"), 9},
            {3, "0003", QStringLiteral("O'Brien's \"100%\" 果汁"), QVariant()},
            {4, "0004", QStringLiteral("安慕希酸奶"), 100.25},
        };
        // Values go in as bound parameters, so the quotes and the percent sign are stored as they
        // stand.
        for (const G &g : goods)
            c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, SPrice1, EndBuy) "
                                   "VALUES (:id, :code, :name, :price, :d)"),
                    {{QStringLiteral("id"), g.id},
                     {QStringLiteral("code"), QString::fromLatin1(g.code)},
                     {QStringLiteral("name"), g.name},
                     {QStringLiteral("price"), g.price},
                     {QStringLiteral("d"), QDate(2024, 3, g.id)}});
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }

    RowSet goods()
    {
        RowSet rs;
        // The :max parameter of 100 admits all four goods, and the rows arrive ordered by GoodsId.
        rs.load(*c, QStringLiteral("SELECT GoodsId, Code, Name, SPrice1, EndBuy FROM B_Goods WHERE GoodsId < :max "
                                   "ORDER BY GoodsId"),
                {{QStringLiteral("max"), 100}});
        return rs;
    }
    QStringList dbNames()
    {
        QStringList out;
        // dbNames reads the table directly, so a test can compare the stored state before and
        // after a batch.
        QSqlQuery q = c->exec(QStringLiteral("SELECT Name FROM B_Goods ORDER BY GoodsId"));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    std::unique_ptr<db::Connection> c;
};
ZG_BOTH_BACKENDS(RowSetDbTest);

TEST_P(RowSetDbTest, LoadsColumnsAndValues)
{
    RowSet rs = goods();
    ASSERT_EQ(rs.columnCount(), 5);
    // columnIndex ignores case and returns -1 for a name that is not in the result.
    EXPECT_EQ(rs.columnIndex(QStringLiteral("SPRICE1")), 3);
    EXPECT_EQ(rs.columnIndex(QStringLiteral("spRice1")), 3);
    EXPECT_EQ(rs.columnIndex(QStringLiteral("Missing")), -1);
    ASSERT_EQ(rs.rowCount(), 4);
    EXPECT_EQ(rs.value(2, QStringLiteral("Name")).toString(), QStringLiteral("O'Brien's \"100%\" 果汁"));
    EXPECT_TRUE(rs.value(2, QStringLiteral("SPrice1")).isNull());
    EXPECT_DOUBLE_EQ(rs.value(3, QStringLiteral("SPrice1")).toDouble(), 100.25);
    // The NULL price is left out of the sum: 12.5 + 9 + 100.25 = 121.75.
    EXPECT_DOUBLE_EQ(rs.sum(QStringLiteral("SPrice1")), 12.5 + 9 + 100.25);

    // A failing statement leaves the previous rows in place.
    EXPECT_THROW(rs.load(*c, QStringLiteral("SELECT NoSuchColumn FROM B_Goods")), db::DbError);
    // The failed load threw before it replaced anything, so the four rows remain.
    EXPECT_EQ(rs.rowCount(), 4);
}

TEST_P(RowSetDbTest, SortsLoadedRowsAndKeepsTheSortOverAReload)
{
    RowSet rs = goods();
    rs.setSort(QStringLiteral("SPrice1 DESC"));
    // The prices 100.25, 12.5 and 9 come first, and 0003 with its NULL price is last in descending
    // order.
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"0004", "0001", "0002", "0003"}));
    rs.setSort(QStringLiteral("Name ASC"));
    // The zh_CN order: Chinese by pinyin (an-mu-xi, bai-mao, zhong-hua),
    // then Latin.
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"0004", "0002", "0001", "0003"}));
    rs.setSort(QStringLiteral("EndBuy DESC"));
    // EndBuy rises with GoodsId, so the descending date order is 0004 first.
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"0004", "0003", "0002", "0001"}));

    // This query has no ORDER BY, yet the kept sort text is applied to the new rows.
    rs.load(*c, QStringLiteral("SELECT GoodsId, Code, Name, SPrice1, EndBuy FROM B_Goods"));
    EXPECT_EQ(rs.sort(), QStringLiteral("EndBuy DESC"));
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"0004", "0003", "0002", "0001"}));
}

TEST_P(RowSetDbTest, BatchWritesInsertsEditsAndDeletesTogether)
{
    RowSet rs = goods();
    // In the Code DESC view, row 0 is 0004 and row 2 is 0002.
    rs.setSort(QStringLiteral("Code DESC"));
    // Edit 0004, delete 0002, insert 0005 with quotes and percent signs.
    rs.setValue(0, QStringLiteral("Name"), QStringLiteral("安慕希 50% 'new'"));
    rs.setValue(0, QStringLiteral("SPrice1"), 99.5);
    rs.deleteRow(2);
    // After the delete three rows are visible, so the new row's index is 3.
    const int row = rs.appendRow();
    rs.setValue(row, QStringLiteral("GoodsId"), 5);
    rs.setValue(row, QStringLiteral("Code"), QStringLiteral("0005"));
    rs.setValue(row, QStringLiteral("Name"), QStringLiteral("%_\\ 通配符"));

    // The pending insert, edit and delete are written to B_Goods, with GoodsId identifying the
    // existing rows.
    rs.applyBatch(*c, QStringLiteral("B_Goods"), {QStringLiteral("GoodsId")});

    EXPECT_FALSE(rs.hasPendingChanges());
    EXPECT_EQ(rs.rowState(row - 1), RowSet::RowState::Unchanged);
    EXPECT_EQ(dbNames(), (QStringList{QStringLiteral("中华牙膏"), QStringLiteral("O'Brien's \"100%\" 果汁"),
                                      QStringLiteral("安慕希 50% 'new'"), QStringLiteral("%_\\ 通配符")}));
    EXPECT_DOUBLE_EQ(c->scalar(QStringLiteral("SELECT SPrice1 FROM B_Goods WHERE GoodsId = 4")).toDouble(), 99.5);
    // Defaults of the columns left NULL apply to the new row.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT IsUsed FROM B_Goods WHERE GoodsId = 5")).toInt(), 1);
    // The set now holds what the database holds.
    rs.setSort(QString());
    // With no sort the view is in stored order: the deleted 0002 is gone and the inserted 0005
    // comes last.
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"0001", "0003", "0004", "0005"}));
    // The former insert is now an ordinary row, so this edit is written as an update by its key 5.
    rs.setValue(3, QStringLiteral("Name"), QStringLiteral("再改"));
    rs.applyBatch(*c, QStringLiteral("B_Goods"), {QStringLiteral("GoodsId")});
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Goods WHERE GoodsId = 5")).toString(), QStringLiteral("再改"));
}

TEST_P(RowSetDbTest, FailingBatchWritesNothingAndKeepsChangesPending)
{
    RowSet rs = goods();
    // Row 0 is 0001, and deleting row 1 removes 0002.
    rs.setValue(0, QStringLiteral("Name"), QStringLiteral("应当回滚"));
    rs.deleteRow(1);
    const int row = rs.appendRow();
    rs.setValue(row, QStringLiteral("GoodsId"), 9);
    rs.setValue(row, QStringLiteral("Code"), QStringLiteral("0003")); // the unique code is taken
    rs.setValue(row, QStringLiteral("Name"), QStringLiteral("重复"));

    const QStringList before = dbNames();
    // The duplicate code makes the insert fail, and the edit and the delete that went with it are
    // undone as well.
    EXPECT_THROW(rs.applyBatch(*c, QStringLiteral("B_Goods"), {QStringLiteral("GoodsId")}), db::DbError);
    EXPECT_EQ(dbNames(), before);
    EXPECT_FALSE(c->inTransaction());
    // The set still holds every change, with its row states, so the batch can be sent again.
    EXPECT_TRUE(rs.hasPendingChanges());
    EXPECT_EQ(rs.rowState(0), RowSet::RowState::Modified);
    EXPECT_EQ(rs.rowState(row), RowSet::RowState::Inserted);
    // The count is 4 because the delete and the insert cancel out.
    EXPECT_EQ(rs.rowCount(), 4);

    // Corrected, the same pending changes go through.
    rs.setValue(row, QStringLiteral("Code"), QStringLiteral("0009"));
    rs.applyBatch(*c, QStringLiteral("B_Goods"), {QStringLiteral("GoodsId")});
    EXPECT_EQ(dbNames(), (QStringList{QStringLiteral("应当回滚"), QStringLiteral("O'Brien's \"100%\" 果汁"),
                                      QStringLiteral("安慕希酸奶"), QStringLiteral("重复")}));
}

TEST_P(RowSetDbTest, BatchRefusesRowsChangedByOthersAndUnknownTables)
{
    RowSet rs = goods();
    rs.setValue(0, QStringLiteral("Name"), QStringLiteral("甲"));
    rs.setValue(1, QStringLiteral("Name"), QStringLiteral("乙"));
    // The row behind view row 1 is removed directly, so the update of id 2 can match nothing.
    c->exec(QStringLiteral("DELETE FROM B_Goods WHERE GoodsId = 2"));
    // That mismatch fails the whole batch, so the edit of id 1 below is not stored either.
    EXPECT_THROW(rs.applyBatch(*c, QStringLiteral("B_Goods"), {QStringLiteral("GoodsId")}), db::DbError);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Goods WHERE GoodsId = 1")).toString(),
              QStringLiteral("中华牙膏"));
    EXPECT_TRUE(rs.hasPendingChanges());

    // A table name carrying extra SQL, an unknown key column and an empty key list are each
    // refused with DbError.
    EXPECT_THROW(rs.applyBatch(*c, QStringLiteral("B_Goods; DROP TABLE B_Goods"), {QStringLiteral("GoodsId")}),
                 db::DbError);
    EXPECT_THROW(rs.applyBatch(*c, QStringLiteral("B_Goods"), {QStringLiteral("NoSuchKey")}), db::DbError);
    EXPECT_THROW(rs.applyBatch(*c, QStringLiteral("B_Goods"), {}), db::DbError);
    // Three rows remain, the two kept plus 0003 and 0004 minus the external delete, so nothing was
    // dropped.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Goods")).toInt(), 3);
}

TEST_P(RowSetDbTest, BatchSkipsDisplayColumnsAndEditsKeysByTheirLoadedValue)
{
    RowSet rs;
    // Label is computed by the query, not a column of B_Goods.
    rs.load(*c, QStringLiteral("SELECT GoodsId, Code, Name, Code || '/' || Name AS Label FROM B_Goods ORDER BY GoodsId"));
    rs.setValue(0, QStringLiteral("Label"), QStringLiteral("只显示"));
    rs.setValue(0, QStringLiteral("Code"), QStringLiteral("A001"));
    // The edit to Label is not written, and with Code as the key the update finds the row by its
    // loaded code 0001 and then stores A001.
    rs.applyBatch(*c, QStringLiteral("B_Goods"), {QStringLiteral("Code")});
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Code FROM B_Goods WHERE GoodsId = 1")).toString(), QStringLiteral("A001"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Goods WHERE Code = '0001'")).toInt(), 0);
}

TEST_P(RowSetDbTest, InsertedRowsGetTheKeysTheDatabaseAssigns)
{
    RowSet rs;
    // The condition 1 = 2 loads the columns without any rows, so the set starts empty but knows
    // its shape.
    rs.load(*c, QStringLiteral("SELECT RptId, ModuleId, RptName FROM M_Report WHERE 1 = 2"));
    for (const char *name : {"进货单", "销售单"}) {
        const int r = rs.appendRow();
        rs.setValue(r, QStringLiteral("ModuleId"), QStringLiteral("frmRowSetTest"));
        rs.setValue(r, QStringLiteral("RptName"), QString::fromUtf8(name));
    }
    // RptId is never set, so the database assigns it, and the batch writes the assigned keys back
    // into the rows.
    rs.applyBatch(*c, QStringLiteral("M_Report"), {QStringLiteral("RptId")});
    ASSERT_EQ(rs.rowCount(), 2);
    const int first = rs.value(0, QStringLiteral("RptId")).toInt();
    const int second = rs.value(1, QStringLiteral("RptId")).toInt();
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT RptName FROM M_Report WHERE RptId = :id"), {{QStringLiteral("id"), second}})
                  .toString(),
              QStringLiteral("销售单"));
    // Deleting by the assigned key works at once.
    rs.deleteRow(0);
    // The delete finds its row through the RptId just read back, leaving one of the two reports.
    rs.applyBatch(*c, QStringLiteral("M_Report"), {QStringLiteral("RptId")});
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM M_Report WHERE ModuleId = 'frmRowSetTest'")).toInt(), 1);
}

} // namespace

namespace {

// Every goods row, ordered by GoodsId, used by the partial loads below.
const QString kAllGoods = QStringLiteral("SELECT GoodsId, Code, Name, SPrice1 FROM B_Goods ORDER BY GoodsId");

} // namespace

// A list's first screen: two rows now, the rest later. The sort applies to
// what was read and again to every row; whatever needs every row reads the
// rest first; the connection is free for other work in between.
TEST_P(RowSetDbTest, FirstRowsNowTheRestLater)
{
    RowSet rs;
    rs.setSort(QStringLiteral("Code DESC"));
    // Only the first two rows, 0001 and 0002, are read, and the Code DESC sort already applies to
    // them.
    rs.loadFirst(*c, kAllGoods, {}, 2);
    EXPECT_FALSE(rs.isComplete());
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"0002", "0001"}));

    // A write on the same connection before the rest is read.
    {
        // A transaction on the same connection while part of the result is still unread shows that
        // the partial load does not hold the connection.
        db::Transaction tx(*c);
        c->exec(QStringLiteral("UPDATE B_Goods SET Memo = 'x' WHERE GoodsId = 1"));
        tx.commit();
    }
    // The remaining rows are read and the whole set is sorted again.
    rs.fetchRest();
    EXPECT_TRUE(rs.isComplete());
    EXPECT_EQ(column(rs, QStringLiteral("Code")), (QStringList{"0004", "0003", "0002", "0001"}));

    // Everything that needs every row reads the rest first.
    struct Case
    {
        const char *what;
        std::function<void(RowSet &)> use;
        int rows;
    };
    // Each case starts from a one-row partial load; the action must read the rest, so the row
    // count after it is 4, or 5 after an append, or 3 after a delete.
    const Case cases[] = {
        {"sum", [](RowSet &r) { EXPECT_DOUBLE_EQ(r.sum(QStringLiteral("SPrice1")), 12.5 + 9 + 100.25); }, 4},
        {"filter", [](RowSet &r) { r.setFilter([](const RowSet &, int) { return true; }); }, 4},
        {"append", [](RowSet &r) { r.appendRow(); }, 5},
        {"delete", [](RowSet &r) { r.deleteRow(0); }, 3},
        {"copy", [](RowSet &r) { const RowSet copy = r; EXPECT_EQ(copy.rowCount(), 4); }, 4},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        RowSet part;
        part.loadFirst(*c, kAllGoods, {}, 1);
        ASSERT_EQ(part.rowCount(), 1);
        k.use(part);
        EXPECT_TRUE(part.isComplete());
        EXPECT_EQ(part.rowCount(), k.rows);
    }

    // An edit or a delete of a first-screen row reads the rest and still
    // reaches the same record, although the sort then moves it.
    {
        RowSet part;
        part.setSort(QStringLiteral("Code DESC"));
        part.loadFirst(*c, kAllGoods, {}, 2);
        // Before the edit, view row 1 is 0001.
        ASSERT_EQ(part.value(1, QStringLiteral("Code")).toString(), QStringLiteral("0001"));
        part.setValue(1, QStringLiteral("Name"), QStringLiteral("改名"));
        EXPECT_TRUE(part.isComplete());
        // The edit read the rest and sorted again, moving 0001 to row 3, and the new name is on
        // that same record.
        EXPECT_EQ(part.value(3, QStringLiteral("Code")).toString(), QStringLiteral("0001"));
        EXPECT_EQ(part.value(3, QStringLiteral("Name")).toString(), QStringLiteral("改名"));
        RowSet other;
        other.setSort(QStringLiteral("Code DESC"));
        other.loadFirst(*c, kAllGoods, {}, 2);
        // Row 0 of the partial view is 0002; the delete reads the rest and removes that row.
        other.deleteRow(0); // 0002
        EXPECT_EQ(column(other, QStringLiteral("Code")), (QStringList{"0004", "0003", "0001"}));
    }

    // Fewer rows than asked: complete at once; a plain load is always whole.
    rs.loadFirst(*c, kAllGoods, {}, 10);
    EXPECT_TRUE(rs.isComplete());
    EXPECT_EQ(rs.rowCount(), 4);
}

TEST(RowSet, InsertedRowTakesItsPlaceBeforeTheGivenRow)
{
    RowSet rs = sample();
    // insertRow(1) places an empty inserted row at view position 1 and moves the former row 1 (id
    // 2) down to position 2.
    const int at = rs.insertRow(1);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(rs.rowState(1), RowSet::RowState::Inserted);
    EXPECT_TRUE(rs.value(1, QStringLiteral("Id")).isNull());
    EXPECT_EQ(rs.value(2, QStringLiteral("Id")).toInt(), 2);
    for (int past : {-1, 99}) {
        // An index below zero or past the end appends the row at the last position.
        const int row = rs.insertRow(past);
        EXPECT_EQ(row, rs.rowCount() - 1) << past;
    }
    // Cancelling removes all three inserted rows, so the seven sample rows remain.
    rs.cancelChanges();
    EXPECT_EQ(rs.rowCount(), 7);
}
