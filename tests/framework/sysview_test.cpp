// The view dictionary editor's logic: field lists generated from a view's
// SQL (same names on both backends, settings of kept columns preserved),
// and the list, save and delete of views.
#include "common/testenv.h"
#include "db/connection.h"
#include "framework/dictionary.h"
#include "framework/sysview.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using framework::FieldDef;
using framework::FieldList;
using framework::ViewChange;
using framework::ViewRow;

namespace {

// With a %s slot only the slot is replaced by 1=2 and the rest stays, order by included; without
// one the text is trimmed, a trailing semicolon dropped and the query wrapped, e.g. "  select
// Code,Name from B_Store " becomes SELECT * FROM (select Code,Name from B_Store) zg_columns WHERE
// 1=2.
TEST(NoRowsSql, SlotBecomesAFalseConditionOtherwiseTheTextIsWrapped)
{
    const struct
    {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"select Code from B_Store where %s", "select Code from B_Store where 1=2"},
        {"select a.Code from B_Store a where a.IsUsed=1 and %s order by a.Code",
         "select a.Code from B_Store a where a.IsUsed=1 and 1=2 order by a.Code"},
        {"  select Code,Name from B_Store ", "SELECT * FROM (select Code,Name from B_Store) zg_columns WHERE 1=2"},
        {"select Code from B_Store where IsUsed=1;", "SELECT * FROM (select Code from B_Store where IsUsed=1) zg_columns WHERE 1=2"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(framework::noRowsSql(QString::fromUtf8(k.sql)), QString::fromUtf8(k.expected)) << k.sql;
}

// Each test gets its own account database named sysview, owned by c for the test's lifetime.
class SysViewTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Returns early when the base setup skipped the test or failed fatally, so no database is
        // created and c stays empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("sysview"));
        // A store so that a generator that forgot the false condition would
        // still be caught by the row count below.
        c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓')"));
    }
    void TearDown() override
    {
        // The connection is released before the base teardown runs.
        c.reset();
        BackendTest::TearDown();
    }
    // Field names in list order, for comparing a whole generated list at once.
    static QStringList names(const FieldList &fields)
    {
        QStringList out;
        for (const FieldDef &f : fields)
            out << f.fieldName;
        return out;
    }
    // Builds a ViewRow from UTF-8 literals; fields default to an empty list, as for a view saved
    // without a field list.
    ViewRow view(const char *id, const char *type, const char *name, const char *sql, FieldList fields = {})
    {
        return ViewRow{QString::fromUtf8(id), QString::fromUtf8(type), QString::fromUtf8(name), QString::fromUtf8(sql),
                       fields};
    }
    std::unique_ptr<db::Connection> c;
};

// A first generation with no old list: itemNo counts from 1 in column order, the caption equals
// the field name, width is 0, and the row is visible with no read-only, fix or key flag.
TEST_P(SysViewTest, GeneratedFieldListHasOneDefaultRowPerColumn)
{
    const FieldList f = framework::fieldListFromSql(*c, QStringLiteral("vStore"),
                                                    QStringLiteral("select Code,Name from B_Store"));
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(names(f), (QStringList{QStringLiteral("Code"), QStringLiteral("Name")}));
    for (int i = 0; i < f.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f[i].itemNo, i + 1);
        EXPECT_EQ(f[i].viewId, QStringLiteral("vStore"));
        EXPECT_EQ(f[i].cFieldName, f[i].fieldName);
        EXPECT_EQ(f[i].fWidth, 0);
        EXPECT_TRUE(f[i].isVisible);
        EXPECT_FALSE(f[i].isReadOnly);
        EXPECT_FALSE(f[i].isFix);
        EXPECT_FALSE(f[i].isKey);
    }
}

// Both backends give the spelling of the SQL text (or of the schema for
// "*"), although PostgreSQL reports unquoted names in lower case.
TEST_P(SysViewTest, ColumnNamesKeepTheirSpellingOnBothBackends)
{
    // Covers an alias, a "*" expanded from the schema in table column order, and computed
    // expressions, with and without the %s slot.
    const struct
    {
        const char *sql;
        QStringList expected;
    } cases[] = {
        {"select a.StoreId, a.Code as StoreCode, a.IsPos from B_Store a where a.IsUsed = 1 and %s",
         {"StoreId", "StoreCode", "IsPos"}},
        {"select * from B_Store where %s",
         {"StoreId", "Code", "Name", "TypeCode", "Location", "IsUsed", "IsPos", "Memo"}},
        {"select Code || '-' || Name as CodeName, 1 as Flag from B_Store", {"CodeName", "Flag"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(names(framework::fieldListFromSql(*c, QStringLiteral("v"), QString::fromUtf8(k.sql))), k.expected);
    }
}

// The old list is in another order, has a column the new SQL lacks and spells one column in lower
// case; this pins how old settings are merged into a new column list.
TEST_P(SysViewTest, RegeneratingKeepsTheSettingsOfColumnsThatStay)
{
    FieldDef code;
    code.viewId = QStringLiteral("old");
    code.itemNo = 3;
    code.fieldName = QStringLiteral("Code");
    code.cFieldName = QStringLiteral("仓库代码");
    code.fWidth = 80;
    code.isReadOnly = true;
    code.isFix = true;
    code.isKey = true;
    FieldDef gone;
    gone.itemNo = 1;
    gone.fieldName = QStringLiteral("Location");
    gone.cFieldName = QStringLiteral("地址");
    FieldDef hidden;
    hidden.itemNo = 2;
    hidden.fieldName = QStringLiteral("name"); // another case of the same column
    hidden.cFieldName = QStringLiteral("仓库名称");
    hidden.isVisible = false;

    // Name, StoreId and Code come from the SQL; Location is not selected, so its old row must
    // vanish from the result.
    const FieldList f = framework::fieldListFromSql(*c, QStringLiteral("vStore"),
                                                    QStringLiteral("select StoreId, Code, Name from B_Store where %s"),
                                                    {gone, hidden, code});
    // Order follows the new SQL; the match ignores case and the old spelling "name" replaces the
    // SQL's "Name", while StoreId, new here, gets default settings.
    ASSERT_EQ(names(f), (QStringList{QStringLiteral("StoreId"), QStringLiteral("Code"), QStringLiteral("name")}));
    EXPECT_EQ(f[0].cFieldName, QStringLiteral("StoreId"));
    EXPECT_FALSE(f[0].isKey);
    EXPECT_EQ(f[1].cFieldName, QStringLiteral("仓库代码"));
    EXPECT_EQ(f[1].fWidth, 80);
    EXPECT_TRUE(f[1].isReadOnly && f[1].isFix && f[1].isKey);
    // Kept settings are copied but the item number is renumbered to the new position (3 becomes 2)
    // and the view id is set to the view being generated.
    EXPECT_EQ(f[1].itemNo, 2);
    EXPECT_EQ(f[1].viewId, QStringLiteral("vStore"));
    EXPECT_EQ(f[2].cFieldName, QStringLiteral("仓库名称"));
    EXPECT_FALSE(f[2].isVisible);
    EXPECT_EQ(f[2].itemNo, 3);
}

// A missing table, a syntax error and empty text each throw DbError rather than returning an empty
// list.
TEST_P(SysViewTest, SqlThatDoesNotRunThrows)
{
    for (const char *sql : {"select Code from NoSuchTable", "select Code frm B_Store", ""}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(framework::fieldListFromSql(*c, QStringLiteral("v"), QString::fromUtf8(sql)), db::DbError);
    }
}

TEST_P(SysViewTest, SaveListAndDeleteViews)
{
    FieldDef f;
    f.itemNo = 1;
    f.fieldName = QStringLiteral("Code");
    f.cFieldName = QStringLiteral("代码");
    f.isKey = true;
    // An empty first member of ViewChange marks a new view; zA is saved with one key field, zB
    // with none.
    framework::saveViews(*c, {ViewChange{{}, view("zA", "报表", "甲报表", "select Code from B_Store where %s", {f})},
                              ViewChange{{}, view("zB", "报表", "乙清单", "select Name from B_Store")}});

    // The blanks around the type do not stop both views from being found; the second argument
    // narrows the result by name text, and a name match under another type returns nothing.
    const QList<ViewRow> all = framework::listViews(*c, QStringLiteral(" 报表 "));
    QStringList ids;
    for (const ViewRow &r : all)
        ids << r.id;
    EXPECT_TRUE(ids.contains(QStringLiteral("zA")) && ids.contains(QStringLiteral("zB")));
    const QList<ViewRow> filtered = framework::listViews(*c, QStringLiteral("报表"), QStringLiteral("清单"));
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered[0].id, QStringLiteral("zB"));
    EXPECT_TRUE(framework::listViews(*c, QStringLiteral("单据"), QStringLiteral("甲报表")).isEmpty());

    // The field list is stored under the view's id and read by the grids.
    const FieldList stored = framework::Dictionary(*c).LoadFieldList(QStringLiteral("zA"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].viewId, QStringLiteral("zA"));
    EXPECT_EQ(framework::GetKeyField(stored), QStringLiteral("Code"));

    // Renaming the id keeps the row; the old id is gone.
    framework::saveViews(*c, {ViewChange{QStringLiteral("zA"), view("zA2", "单据", "甲单据", "select 1 as X")}});
    EXPECT_FALSE(framework::readView(*c, QStringLiteral("zA")).has_value());
    const auto renamed = framework::readView(*c, QStringLiteral("zA2"));
    ASSERT_TRUE(renamed.has_value());
    EXPECT_EQ(renamed->type, QStringLiteral("单据"));
    EXPECT_EQ(renamed->sql, QStringLiteral("select 1 as X"));
    EXPECT_TRUE(renamed->fields.isEmpty());

    framework::deleteView(*c, QStringLiteral("zB"));
    EXPECT_FALSE(framework::readView(*c, QStringLiteral("zB")).has_value());
}

// One refused change keeps the whole batch out.
TEST_P(SysViewTest, RefusedSaveWritesNothing)
{
    // Each batch pairs a valid new view zC with one bad change listed after it; the checks that zC
    // is absent and zA is unchanged show the whole batch is refused, not just the bad change.
    framework::saveViews(*c, {ViewChange{{}, view("zA", "报表", "甲", "select 1 as X")}});
    const struct
    {
        const char *what;
        QList<ViewChange> batch;
    } cases[] = {
        {"duplicate id",
         {ViewChange{{}, view("zC", "报表", "丙", "select 1 as X")}, ViewChange{{}, view("zA", "报表", "重复", "")}}},
        {"empty id", {ViewChange{{}, view("zC", "报表", "丙", "select 1 as X")}, ViewChange{{}, view(" ", "报表", "", "")}}},
        {"vanished original",
         {ViewChange{{}, view("zC", "报表", "丙", "select 1 as X")}, ViewChange{QStringLiteral("zGone"), view("zD", "报表", "", "")}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_THROW(framework::saveViews(*c, k.batch), db::DbError);
        EXPECT_FALSE(framework::readView(*c, QStringLiteral("zC")).has_value());
        ASSERT_TRUE(framework::readView(*c, QStringLiteral("zA")).has_value());
        EXPECT_EQ(framework::readView(*c, QStringLiteral("zA"))->name, QStringLiteral("甲"));
    }
}

ZG_BOTH_BACKENDS(SysViewTest);

} // namespace
