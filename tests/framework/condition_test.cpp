// Query conditions: the rows the dialog adds and refuses, the condition and
// caption built from them for every comparison kind, and date ranges that
// select the same rows as comparing day differences, on both backends.
#include "common/testenv.h"
#include "framework/condition.h"
#include "framework/lookup.h"
#include "framework/rowset.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Builds a QueryField under query code "Q1" from UTF-8 literals, in this order: caption, column,
// table alias, data type and input type. isBase marks a field that missingRequiredMessage insists
// on, as the RequiredFields test shows.
QueryField field(const char *cName, const char *eName, const char *table, int dType, int rType, bool isBase = false)
{
    return QueryField{QStringLiteral("Q1"), QString::fromUtf8(cName), QString::fromUtf8(eName), QString::fromUtf8(table),
                      dType, rType, isBase};
}

// Builds a ConditionRow whose input type is always 1. The shown text falls back to the first value
// when shown is null, and the caption defaults to "名称", which is why most expected captions below
// read "名称".
ConditionRow row(const char *eName, const char *table, int dType, const char *op, const char *v1, const char *v2 = "",
                 const char *shown = nullptr, const char *cName = "名称")
{
    return ConditionRow{QString::fromUtf8(eName), QString::fromUtf8(cName), QString::fromUtf8(table), dType, 1,
                        QString::fromUtf8(op), QString::fromUtf8(v1), QString::fromUtf8(v2),
                        QString::fromUtf8(shown ? shown : v1)};
}

// Each case gives one row with the literal SQL and the caption BuildCondition must make. Numbers
// are normalised in the SQL but kept as typed in the caption: "12.50" becomes "= 12.5" and "007"
// becomes "<> 7". A date-only range turns its end into a half-open bound, so 2006-01-31 gives "<
// '2006-02-01'". Bounds with times stay exact and use "<=".
TEST(ConditionBuild, EveryComparisonKind)
{
    struct Case
    {
        const char *what;
        ConditionRow row;
        const char *literalSql;
        const char *caption;
    };
    // A text operator other than 等于 or 包含 yields no SQL and an empty caption. Dates that do not
    // parse, and a column or alias that is not an identifier, yield "1=0", which selects no row.
    // For "contains", quotes are doubled and % and _ are escaped with a backslash. The code prefix
    // "01_" escapes its underscore and appends %, so it matches only codes that start with the
    // literal "01_". A non-numeric value for an unquoted type is quoted rather than pasted in.
    const Case cases[] = {
        {"text equal", row("Name", "a", 1, "等于", "纸"), "a.Name = '纸'", "[ 名称：纸  ]"},
        {"text contains", row("Name", "a", 1, "包含", "纸"), "lower(a.Name) LIKE lower('%纸%') ESCAPE '\\'",
         "[ 名称 包含 纸  ]"},
        {"text contains quote and wildcards", row("Name", "", 1, "包含", "O'5%_"),
         "lower(Name) LIKE lower('%O''5\\%\\_%') ESCAPE '\\'", "[ 名称 包含 O'5%_  ]"},
        {"text other operator", row("Name", "", 1, "大于", "x"), "", "[ ]"},
        {"number equal", row("CPrice", "", 2, "等于", "12.50"), "CPrice = 12.5", "[ 名称 = 12.50  ]"},
        {"number greater", row("Qty", "b", 2, "大于", "3"), "b.Qty > 3", "[ 名称 > 3  ]"},
        {"number at least", row("Qty", "", 2, "大于等于", "-3.2"), "Qty >= -3.2", "[ 名称 >= -3.2  ]"},
        {"number less", row("Qty", "", 2, "小于", "7"), "Qty < 7", "[ 名称 < 7  ]"},
        {"number at most", row("Qty", "", 2, "小于等于", "7"), "Qty <= 7", "[ 名称 <= 7  ]"},
        {"number not equal", row("Qty", "", 2, "不等于", "007"), "Qty <> 7", "[ 名称 <> 007  ]"},
        {"date range", row("BillDate", "", 3, "属于", "2006-01-01", "2006-01-31", "2006-01-01至2006-01-31"),
         "BillDate >= '2006-01-01' AND BillDate < '2006-02-01'", "[ 时间段：2006-01-01至2006-01-31  ]"},
        {"date range with times",
         row("OccurTime", "m", 3, "属于", "2006-01-01 10:00:00", "2006-01-31 18:30:00", "x至y"),
         "m.OccurTime >= '2006-01-01 10:00:00' AND m.OccurTime <= '2006-01-31 18:30:00'", "[ 时间段：x至y  ]"},
        {"date range not dates", row("BillDate", "", 3, "属于", "yesterday", "today", "?"), "1=0", "[ 时间段：?  ]"},
        {"code prefix", row("TypeCode", "g", 4, "等于", "01_", "", "水果"),
         "lower(g.TypeCode) LIKE lower('01\\_%') ESCAPE '\\'", "[ 名称 属于 水果  ]"},
        {"quoted equality", row("BillType", "", 5, "等于", "进货'单"), "BillType = '进货''单'", "[ 名称：进货'单  ]"},
        {"unquoted equality", row("ClientId", "a", 6, "等于", "12", "", "华夏"), "a.ClientId = 12", "[ 名称：华夏  ]"},
        {"unquoted equality not a number", row("ClientId", "", 6, "等于", "1 OR 1=1", "", "x"),
         "ClientId = '1 OR 1=1'", "[ 名称：x  ]"},
        {"column not an identifier", row("Name;DROP", "", 5, "等于", "x"), "1=0", "[ 名称：x  ]"},
        {"alias not an identifier", row("Name", "a b", 5, "等于", "x"), "1=0", "[ 名称：x  ]"},
    };
    // Each case is built on its own, so the caption holds just that row's part.
    for (const Case &k : cases) {
        // Each case is built by itself, so its condition and caption hold nothing from the other
        // cases.
        const BuiltCondition b = BuildCondition({k.row});
        EXPECT_EQ(b.literalSql, QString::fromUtf8(k.literalSql)) << k.what;
        EXPECT_EQ(b.caption, QString::fromUtf8(k.caption)) << k.what;
        // The parameterised form carries no value in its text.
        if (!k.row.cValue1.isEmpty() && b.sql != QLatin1String("1=0") && !b.sql.isEmpty()) {
            // The check is skipped when the row yields no SQL or the refusing "1=0", since neither
            // has a value to bind.
            EXPECT_FALSE(b.sql.contains(k.row.cValue1)) << k.what;
            EXPECT_FALSE(b.params.isEmpty()) << k.what;
        }
    }
}

// Rows are joined with " AND " in row order, and placeholders are numbered cond1, cond2 and so on
// across all the rows. The 不存在 row emits nothing and uses no number, so the date bounds become
// cond2 and cond3. The caption joins each row's part with two spaces inside "[ ... ]".
TEST(ConditionBuild, RowsJoinedInOrder)
{
    const ConditionRows rows = {
        row("Name", "a", 1, "包含", "纸", "", nullptr, "货品名称"),
        row("Name", "", 1, "不存在", "x"), // adds nothing, not even " AND "
        row("BillDate", "", 3, "属于", "2006-01-01", "2006-01-31", "2006-01-01至2006-01-31"),
    };
    const BuiltCondition b = BuildCondition(rows);
    EXPECT_EQ(b.sql, QStringLiteral("lower(a.Name) LIKE lower(:cond1) ESCAPE '\\' AND BillDate >= :cond2 AND BillDate < :cond3"));
    EXPECT_EQ(b.params.value("cond1").toString(), QStringLiteral("%纸%"));
    EXPECT_EQ(b.params.value("cond2").toString(), QStringLiteral("2006-01-01"));
    // The bound end is the day after the typed end date, which matches the literal form's
    // half-open range.
    EXPECT_EQ(b.params.value("cond3").toString(), QStringLiteral("2006-02-01"));
    EXPECT_EQ(b.caption, QStringLiteral("[ 货品名称 包含 纸  时间段：2006-01-01至2006-01-31  ]"));

    // With no rows, both SQL forms are empty and the caption is just the brackets.
    const BuiltCondition none = BuildCondition({});
    EXPECT_TRUE(none.sql.isEmpty());
    EXPECT_TRUE(none.literalSql.isEmpty());
    EXPECT_EQ(none.caption, QStringLiteral("[ ]"));
}

// operatorsFor lists the operators each data type offers, in display order. defaultOperatorIndex
// gives the one preselected: 1 (包含) for text, 0 for the other known types, and -1 for the unknown
// type 9, which has no operators.
TEST(ConditionDialogRules, OperatorsInputsAndLists)
{
    struct Ops
    {
        int dType;
        QStringList ops;
        int preselected;
    };
    const Ops ops[] = {
        {1, {"等于", "包含"}, 1},
        {2, {"等于", "大于", "大于等于", "小于", "小于等于", "不等于"}, 0},
        {3, {"属于"}, 0},
        {4, {"等于"}, 0},
        {5, {"等于"}, 0},
        {6, {"等于"}, 0},
        {9, {}, -1},
    };
    for (const Ops &o : ops) {
        EXPECT_EQ(operatorsFor(o.dType), o.ops) << o.dType;
        EXPECT_EQ(defaultOperatorIndex(o.dType), o.preselected) << o.dType;
    }
    struct Input
    {
        int rType;
        ValueInput input;
        PickKind pick;
    };
    // Maps each input type to its value control and look-up kind. Type 1 is a plain edit and type
    // 2 a date range. Types 11–15 and 25 are pickers, 21–24 are type trees, and 31–33 are fixed
    // lists with no look-up.
    const Input inputs[] = {
        {1, ValueInput::Edit, PickKind::None},          {2, ValueInput::DateRange, PickKind::None},
        {11, ValueInput::Picker, PickKind::Client},     {12, ValueInput::Picker, PickKind::Supplier},
        {13, ValueInput::Picker, PickKind::Store},      {14, ValueInput::Picker, PickKind::ExeMan},
        {15, ValueInput::Picker, PickKind::Employ},     {21, ValueInput::TypeTree, PickKind::GoodsType},
        {22, ValueInput::TypeTree, PickKind::ClientType}, {23, ValueInput::TypeTree, PickKind::StoreType},
        {24, ValueInput::TypeTree, PickKind::Area},     {25, ValueInput::Picker, PickKind::SIOType},
        {31, ValueInput::List, PickKind::None},         {32, ValueInput::List, PickKind::None},
        {33, ValueInput::List, PickKind::None},
    };
    for (const Input &i : inputs) {
        EXPECT_EQ(valueInputOf(i.rType), i.input) << i.rType;
        EXPECT_EQ(pickKindOf(i.rType), i.pick) << i.rType;
    }
    EXPECT_EQ(listItemsFor(31), (QStringList{"进货开单", "进货退货"}));
    EXPECT_EQ(listItemsFor(32), (QStringList{"销售开单", "现款销售", "销售退货"}));
    // List 33 is checked only by its length (16) and its last item.
    EXPECT_EQ(listItemsFor(33).size(), 16);
    EXPECT_EQ(listItemsFor(33).last(), QStringLiteral("银行存取款"));
}

// dateRangeValues turns the masked start and end texts into stored values. When both sides carry a
// full hour and minute, ":00" seconds are added and a one-digit hour is padded, so "9:05" becomes
// "09:05:00". If either side lacks a full time ("10:" or " :"), both sides drop back to plain
// dates.
TEST(ConditionDialogRules, DateRangeValues)
{
    struct Case
    {
        const char *start, *end, *v1, *v2;
    };
    const Case cases[] = {
        {"2006-01-01 10:00", "2006-01-31 18:30", "2006-01-01 10:00:00", "2006-01-31 18:30:00"},
        {"2006-01-01 :", "2006-01-31 :", "2006-01-01", "2006-01-31"},   // a mask without the hours
        {"2006-01-01 10:00", "2006-01-31 :", "2006-01-01", "2006-01-31"}, // both need their hour
        {"2006-01-01", "2006-01-31", "2006-01-01", "2006-01-31"},
        {"2006-01-01 9:05", "2006-01-02 23:59", "2006-01-01 09:05:00", "2006-01-02 23:59:00"},
        {"2006-01-01 10:", "2006-01-31 18:30", "2006-01-01", "2006-01-31"},
    };
    for (const Case &k : cases) {
        const DateRangeValues v = dateRangeValues(QString::fromUtf8(k.start), QString::fromUtf8(k.end));
        EXPECT_EQ(v.start, QString::fromUtf8(k.v1)) << k.start;
        EXPECT_EQ(v.end, QString::fromUtf8(k.v2)) << k.end;
    }
}

// makeConditionRow checks field, operator, value, number form and dates in that order. Each
// refusal gives no row, a conditionmsg text and the control to focus. "1e3" and ".5" are refused
// as numbers. A value of spaces only counts as empty. For dates the start is checked before the
// end, so an all-empty mask "- - :" fails on the start.
TEST(ConditionDialogRules, AddRefusesInTheDialogsOrder)
{
    const QueryField text = field("货品名称", "Name", "a", 1, 1);
    const QueryField number = field("单价", "Price", "", 2, 1);
    const QueryField dates = field("日期", "BillDate", "", 3, 2);
    const QueryField list = field("单据类型", "BillType", "", 5, 31);
    const QueryField picker = field("客户", "ClientId", "a", 6, 11);
    struct Case
    {
        const char *what;
        ConditionInput in;
        QString message;
        ConditionFocus focus;
    };
    // Argument order: field, operator, typed text, picked id, start text, end text.
    auto input = [](std::optional<QueryField> f, const char *op, const char *text, const char *id = "",
                    const char *s = "", const char *e = "") {
        return ConditionInput{f, QString::fromUtf8(op), QString::fromUtf8(text), QString::fromUtf8(id),
                              QString::fromUtf8(s), QString::fromUtf8(e)};
    };
    const Case cases[] = {
        {"no field", input(std::nullopt, "等于", "x"), conditionmsg::chooseField(), ConditionFocus::Field},
        {"no operator", input(text, "", "x"), conditionmsg::chooseOperator(), ConditionFocus::Operator},
        {"blank value", input(text, "包含", "   "), conditionmsg::enterValue(), ConditionFocus::Value},
        {"not a number", input(number, "大于", "1e3"), conditionmsg::notANumber(), ConditionFocus::Value},
        {"not a number either", input(number, "大于", ".5"), conditionmsg::notANumber(), ConditionFocus::Value},
        {"empty list", input(list, "等于", ""), conditionmsg::enterValue(), ConditionFocus::Value},
        {"nothing picked", input(picker, "等于", ""), conditionmsg::enterValue(), ConditionFocus::Value},
        {"bad start", input(dates, "属于", "", "", "2006-13-01 :", "2006-01-31 :"), conditionmsg::enterDates(),
         ConditionFocus::DateStart},
        {"bad end", input(dates, "属于", "", "", "2006-01-01 :", "2006-02-30 :"), conditionmsg::enterDates(),
         ConditionFocus::DateEnd},
        {"empty dates", input(dates, "属于", "", "", "- - :", "- - :"), conditionmsg::enterDates(), ConditionFocus::DateStart},
    };
    for (const Case &k : cases) {
        const ConditionAddResult r = makeConditionRow(k.in);
        EXPECT_FALSE(r.row.has_value()) << k.what;
        EXPECT_EQ(r.message, k.message) << k.what;
        EXPECT_EQ(r.focus, k.focus) << k.what;
    }
    // The message text is pinned exactly, including its trailing space.
    EXPECT_EQ(conditionmsg::notANumber(), QStringLiteral("你输入的不是数值,请输入数值！ "));

    struct Good
    {
        const char *what;
        ConditionInput in;
        ConditionRow expected;
    };
    // Accepted text is kept untrimmed ("纸 " keeps its space). A picker stores the picked id "3" as
    // the value and its name "华夏" as the shown text. Date rows show both bounds joined by "至", in
    // the form dateRangeValues produced.
    const Good goods[] = {
        {"text", input(text, "包含", "纸 "), {"Name", "货品名称", "a", 1, 1, "包含", "纸 ", "", "纸 "}},
        {"number", input(number, "小于", "12.50"), {"Price", "单价", "", 2, 1, "小于", "12.50", "", "12.50"}},
        {"list", input(list, "等于", "进货退货"), {"BillType", "单据类型", "", 5, 31, "等于", "进货退货", "", "进货退货"}},
        {"picker", input(picker, "等于", "华夏", "3"), {"ClientId", "客户", "a", 6, 11, "等于", "3", "", "华夏"}},
        {"dates", input(dates, "属于", "", "", "2006-01-01 :", "2006-01-31 :"),
         {"BillDate", "日期", "", 3, 2, "属于", "2006-01-01", "2006-01-31", "2006-01-01至2006-01-31"}},
        {"times", input(dates, "属于", "", "", "2006-01-01 10:00", "2006-01-31 18:30"),
         {"BillDate", "日期", "", 3, 2, "属于", "2006-01-01 10:00:00", "2006-01-31 18:30:00",
          "2006-01-01 10:00:00至2006-01-31 18:30:00"}},
    };
    for (const Good &g : goods) {
        const ConditionAddResult r = makeConditionRow(g.in);
        // The first refused good case stops the test and prints the refusal message.
        ASSERT_TRUE(r.row.has_value()) << g.what << " " << r.message.toStdString();
        const ConditionRow &a = *r.row, &e = g.expected;
        EXPECT_EQ(a.eName, e.eName) << g.what;
        EXPECT_EQ(a.cName, e.cName) << g.what;
        EXPECT_EQ(a.tableName, e.tableName) << g.what;
        EXPECT_EQ(a.dType, e.dType) << g.what;
        EXPECT_EQ(a.rType, e.rType) << g.what;
        EXPECT_EQ(a.op, e.op) << g.what;
        EXPECT_EQ(a.cValue1, e.cValue1) << g.what;
        EXPECT_EQ(a.cValue2, e.cValue2) << g.what;
        EXPECT_EQ(a.cValue, e.cValue) << g.what;
    }
}

// missingRequiredMessage names the first base field, in field order, that has no row. Rows match
// fields by column name ignoring case, since "billdate" satisfies "BillDate". The message uses
// "\r" as its line break. With no fields and no rows the result is empty.
TEST(ConditionDialogRules, RequiredFields)
{
    const QList<QueryField> fields = {field("货品名称", "Name", "", 1, 1), field("日期", "BillDate", "", 3, 2, true),
                                      field("仓库", "StoreId", "", 6, 13, true)};
    ConditionRows rows = {row("Name", "", 1, "包含", "纸")};
    EXPECT_EQ(missingRequiredMessage(fields, rows),
              QStringLiteral("查询条件 [日期] 为必须添加的条件！\r请将它添加到查询条件中。"));
    rows << row("billdate", "", 3, "属于", "2006-01-01", "2006-01-02");
    EXPECT_EQ(missingRequiredMessage(fields, rows),
              QStringLiteral("查询条件 [仓库] 为必须添加的条件！\r请将它添加到查询条件中。"));
    rows << row("StoreId", "", 6, "等于", "1");
    EXPECT_TRUE(missingRequiredMessage(fields, rows).isEmpty());
    EXPECT_TRUE(missingRequiredMessage({}, {}).isEmpty());
}

// Fixture for the SQL checks: a fresh account database named "cond" on the backend under test.
// SetUp returns before opening it when the backend is skipped or has already failed, which leaves
// c empty.
class ConditionSqlTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("cond"));
    }
    void TearDown() override
    {
        // The connection is released before the base TearDown runs.
        c.reset();
        BackendTest::TearDown();
    }
    // Inserts one goods row with code "C<id>" and price id × 2.5, so ids 1–5 cost 2.5, 5, 7.5, 10
    // and 12.5. An empty QVariant stores NULL.
    void goods(int id, const QString &name, const QVariant &endBuy, const QVariant &spBegin, const QString &type = {})
    {
        c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, EndBuy, SPBeginDate, TypeCode, CPrice) "
                               "VALUES (:Id, :Code, :Name, :EndBuy, :SP, :Type, :Price)"),
                {{"Id", id}, {"Code", QStringLiteral("C%1").arg(id)}, {"Name", name}, {"EndBuy", endBuy},
                 {"SP", spBegin}, {"Type", type}, {"Price", id * 2.5}});
    }
    // Runs the condition as a WHERE clause and returns the matching GoodsId values in ascending
    // order.
    QList<int> ids(const QString &condition, const QVariantMap &params = {})
    {
        QList<int> out;
        QSqlQuery q = c->exec(QStringLiteral("SELECT GoodsId FROM B_Goods WHERE %1 ORDER BY GoodsId").arg(condition), params);
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }
    /// Rows of the built condition, checked to be the same through
    /// parameters and through literals.
    QList<int> rowsOf(const ConditionRows &rows)
    {
        const BuiltCondition b = BuildCondition(rows);
        const QList<int> bound = ids(b.sql, b.params);
        // A mismatch between the literal and bound forms fails the test, but the bound result is
        // still returned for the caller's own check.
        EXPECT_EQ(ids(b.literalSql), bound) << b.literalSql.toStdString();
        return bound;
    }

    // Owned by the fixture; null when SetUp returned early.
    std::unique_ptr<db::Connection> c;
};

// A date range compares the column itself with the bounds and selects the
// same rows as comparing the days between the column and the bounds, for
// date and date-time columns; with times the bounds are exact.
TEST_P(ConditionSqlTest, DateRangeSelectsTheSameRowsAsDayDifferences)
{
    const QVariant none;
    // The values straddle each boundary. EndBuy holds plain dates around January. SPBeginDate
    // holds times at 00:00:00, 09:59:59, 10:00:00, 18:30:00, 18:30:01, 23:59:59 and the next
    // midnight. Row 6 has a NULL EndBuy and row 9 a NULL SPBeginDate.
    goods(1, "a", "2005-12-31", "2005-12-31 23:59:59");
    goods(2, "b", "2006-01-01", "2006-01-01 00:00:00");
    goods(3, "c", "2006-01-15", "2006-01-01 09:59:59");
    goods(4, "d", "2006-01-31", "2006-01-01 10:00:00");
    goods(5, "e", "2006-02-01", "2006-01-31 18:30:00");
    goods(6, "f", none, "2006-01-31 18:30:01");
    goods(7, "g", "2006-01-20", "2006-01-31 23:59:59");
    goods(8, "h", "2006-01-20", "2006-02-01 00:00:00");
    goods(9, "i", "2006-01-20", none);

    struct Range
    {
        const char *from, *to;
    };
    // A single day, the whole month, a reversed range and a range wider than the data. Each one
    // must agree with the DayDiff reference on both columns.
    const Range ranges[] = {{"2006-01-01", "2006-01-31"}, {"2006-01-31", "2006-01-31"}, {"2006-02-01", "2006-01-01"},
                            {"2005-12-31", "2006-02-01"}};
    for (const char *column : {"EndBuy", "SPBeginDate"}) {
        for (const Range &r : ranges) {
            // The reference selection uses the database's DayDiff with the bounds bound as
            // parameters.
            const QList<int> dayDiff =
                ids(QStringLiteral("DayDiff(%1, :F) <= 0 AND DayDiff(%1, :T) >= 0").arg(QLatin1String(column)),
                    {{"F", QLatin1String(r.from)}, {"T", QLatin1String(r.to)}});
            const ConditionRows rows = {row(column, "", 3, "属于", r.from, r.to)};
            EXPECT_EQ(rowsOf(rows), dayDiff) << column << " " << r.from << ".." << r.to;
            // No alias is given, so the parameterised SQL must begin with the bare column compared
            // by ">=".
            EXPECT_TRUE(BuildCondition(rows).sql.startsWith(QLatin1String(column) + QStringLiteral(" >= ")));
        }
    }
    // The range of the whole of January has rows on both columns.
    EXPECT_EQ(rowsOf({row("EndBuy", "", 3, "属于", "2006-01-01", "2006-01-31")}), (QList<int>{2, 3, 4, 7, 8, 9}));
    // For January, SPBeginDate keeps 5, 6 and 7 (up to 23:59:59 on the 31st) because the end is "<
    // 2006-02-01". Row 8 at midnight on Feb 1 and row 1 on Dec 31 fall outside. EndBuy drops 5
    // (Feb 1), 1 (Dec 31) and 6 (NULL).
    EXPECT_EQ(rowsOf({row("SPBeginDate", "", 3, "属于", "2006-01-01", "2006-01-31")}), (QList<int>{2, 3, 4, 5, 6, 7}));
    // Times: from 10:00 on the first to 18:30 on the last day, both included.
    EXPECT_EQ(rowsOf({row("SPBeginDate", "", 3, "属于", "2006-01-01 10:00:00", "2006-01-31 18:30:00")}),
              (QList<int>{4, 5}));
}

// Values with quotes, percent signs and underscores match only themselves,
// through parameters and through quoted literals alike.
TEST_P(ConditionSqlTest, ValuesMatchOnlyThemselves)
{
    // Names with a quote, a percent sign and a backslash, plus the codes "01_" and "01X", tell
    // escaped characters apart from wildcards.
    goods(1, "O'Neil", QVariant(), QVariant(), "01_");
    goods(2, "ONeil", QVariant(), QVariant(), "01X");
    goods(3, "50% 折扣", QVariant(), QVariant(), "01");
    goods(4, "50x 折扣", QVariant(), QVariant(), "0101");
    goods(5, "a\\b", QVariant(), QVariant(), "02");
    struct Case
    {
        const char *what;
        ConditionRow row;
        QList<int> expected;
    };
    // "oneil" matches "ONeil" but not "O'Neil", which has a quote. "01" is a prefix of ids 1–4 but
    // not of "02". Prices 7.5, 10 and 12.5 are ≥ 7.50. Every price but 5 is not equal to 5. The
    // injection text matches no name.
    const Case cases[] = {
        {"equal with quote", row("Name", "", 1, "等于", "O'Neil"), {1}},
        {"contains quote", row("Name", "", 1, "包含", "'"), {1}},
        {"contains percent", row("Name", "", 1, "包含", "50%"), {3}},
        {"contains backslash", row("Name", "", 1, "包含", "\\"), {5}},
        {"contains ignores case", row("Name", "", 1, "包含", "oneil"), {2}},
        {"prefix with underscore", row("TypeCode", "", 4, "等于", "01_"), {1}},
        {"prefix", row("TypeCode", "", 4, "等于", "01"), {1, 2, 3, 4}},
        {"quoted equality", row("Name", "", 5, "等于", "O'Neil"), {1}},
        {"injection attempt", row("Name", "", 5, "等于", "x' OR '1'='1"), {}},
        {"unquoted equality", row("GoodsId", "", 6, "等于", "3"), {3}},
        {"number", row("CPrice", "", 2, "大于等于", "7.50"), {3, 4, 5}},
        {"number not equal", row("CPrice", "", 2, "不等于", "5"), {1, 3, 4, 5}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(rowsOf({k.row}), k.expected) << k.what;
    // Two rows are ANDed: prefix "01" keeps 1–4, and "折扣" narrows that to 3 and 4.
    EXPECT_EQ(rowsOf({row("TypeCode", "", 4, "等于", "01"), row("Name", "", 1, "包含", "折扣")}), (QList<int>{3, 4}));
}

// Pickers run the look-up with an empty text and hand back the record's id
// and name; type trees take a code and its name; nothing when cancelled.
TEST_P(ConditionSqlTest, PickedValues)
{
    c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name) VALUES (7, '07', '华夏')"));
    c->exec(QStringLiteral("INSERT INTO B_GoodsType (Code, Name) VALUES ('01', '水果'), ('02', '蔬菜')"));
    QString answer;
    QList<SelectKind> asked;
    // Replaces the look-up with a fake and keeps the old chooser for restoring. The fake records
    // each kind asked and checks that the request's code text is empty. It returns nothing,
    // meaning cancelled, when answer is empty, and otherwise the code to choose.
    const LookupChooser old = setLookupChooser([&](db::Connection &, const SelectRequest &r) -> std::optional<QString> {
        asked << r.kind;
        EXPECT_TRUE(r.codeValue.isEmpty());
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    });
    // The client is chosen by its code "07" but comes back with its id "7" and its name. A goods
    // type comes back with its code as the id.
    answer = QStringLiteral("07");
    auto client = pickConditionValue(*c, PickKind::Client);
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(client->id, QStringLiteral("7"));
    EXPECT_EQ(client->name, QStringLiteral("华夏"));
    answer = QStringLiteral("02");
    auto type = pickConditionValue(*c, PickKind::GoodsType);
    ASSERT_TRUE(type.has_value());
    EXPECT_EQ(type->id, QStringLiteral("02"));
    EXPECT_EQ(type->name, QStringLiteral("蔬菜"));
    // An empty answer acts as cancel. The Area pick is still asked for even though no areas exist.
    answer.clear();
    EXPECT_FALSE(pickConditionValue(*c, PickKind::Client).has_value());
    EXPECT_FALSE(pickConditionValue(*c, PickKind::Area).has_value());
    // Restores the chooser that was saved when the fake was installed.
    setLookupChooser(old);
    // One entry per pick in call order, cancelled picks included.
    EXPECT_EQ(asked, (QList<SelectKind>{SelectKind::Client, SelectKind::GoodsType, SelectKind::Client, SelectKind::Area}));
}

// Runs each TEST_P of this fixture on both backends.
ZG_BOTH_BACKENDS(ConditionSqlTest);

} // namespace
