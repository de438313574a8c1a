// Rows given to a statement as one JSON parameter: the text JsonRows
// writes, and what each backend reads from it (Dialect::jsonRows):
// decimals digit for digit, texts as they were, nulls and dates.
#include "common/testenv.h"
#include "db/dialect.h"
#include "db/jsonrows.h"
#include "db/schema.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using db::JsonRows;

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

Qty qty(const char *text)
{
    return *Qty::parse(QString::fromUtf8(text));
}

} // namespace

TEST(JsonRowsText, ObjectsInOrderWithExactDecimalsAndEscapedTexts)
{
    EXPECT_EQ(JsonRows().text(), S("[]"));
    JsonRows rows;
    rows.newRow();
    rows.add("g", qint64(7));
    rows.add("q", qty("-0.0001"));
    rows.add("p", *Price::parse(S("12.5")));
    rows.newRow();
    rows.add("s", S("a\"b\\c\n"));
    rows.addValue("n", QVariant());
    rows.addValue("d", QDate(2026, 12, 2));
    rows.addValue("i", 3);
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.text(), S(R"([{"g":7,"q":-0.0001,"p":12.5},{"s":"a\"b\\c\n","n":null,"d":"2026-12-02","i":3}])"));
}

class JsonRowsTest : public BackendTest
{
};

TEST_P(JsonRowsTest, EveryBackendReadsTheRowsAsWritten)
{
    auto c = newDatabase(S("jsonrows"));
    c->exec(S("CREATE TABLE t (k integer, q numeric(19,4), s varchar(50), d date)"));
    const struct
    {
        int k;
        const char *q; // nullptr: null
        QString s;
        QVariant d;
    } cases[] = {
        {1, "0.0001", S("plain"), QDate(2026, 1, 31)},
        {2, "-12345678.9999", S("O'Brien \"quoted\" \\ back"), QVariant()},
        {3, "99999999999.9999", S("钢笔 / 笔芯\t制表"), S("2026-12-02")},
        {4, "0.1", QString(), QDate(2000, 2, 29)},
        {5, nullptr, S("?:Name $1"), QVariant()},
    };
    JsonRows rows;
    for (const auto &c : cases) {
        rows.newRow();
        rows.add("k", qint64(c.k));
        if (c.q)
            rows.add("q", qty(c.q));
        else
            rows.addValue("q", QVariant());
        rows.add("s", c.s);
        rows.addValue("d", c.d);
    }
    const QString from = c->dialect().jsonRows(S("j"), {{S("k"), db::ColType::Int},
                                                        {S("q"), db::ColType::Qty},
                                                        {S("s"), db::ColType::Text},
                                                        {S("d"), db::ColType::Date}});
    c->runCachedByPosition(S("INSERT INTO t (k, q, s, d) SELECT j.k, j.q, j.s, j.d FROM ") + from, {rows.text()});

    QSqlQuery q = c->exec(S("SELECT k, q, s, d FROM t ORDER BY k"));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.k);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.k);
        if (c.q)
            EXPECT_EQ(Qty::fromDb(q.value(1)), qty(c.q));
        else
            EXPECT_TRUE(q.value(1).isNull());
        EXPECT_EQ(q.value(2).toString(), c.s);
        EXPECT_EQ(q.value(3).toString().left(10),
                  c.d.isNull() ? QString() : c.d.toDate().isValid() ? c.d.toDate().toString(Qt::ISODate) : c.d.toString());
        ++n;
    }
    EXPECT_EQ(n, 5);
}

// Positional values are bound in their order, the JSON text among them.
TEST_P(JsonRowsTest, PositionalValuesAroundTheRows)
{
    auto c = newDatabase(S("jsonpos"));
    JsonRows rows;
    for (int i = 1; i <= 3; ++i) {
        rows.newRow();
        rows.add("g", qint64(i));
    }
    db::KeptQuery &q = c->runCachedByPosition(
        S("SELECT CAST(? AS integer) * j.g + CAST(? AS integer) FROM ")
            + c->dialect().jsonRows(S("j"), {{S("g"), db::ColType::Int}}) + S(" ORDER BY j.g"),
        {10, 1, rows.text()});
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    q.finish();
    EXPECT_EQ(got, (QStringList{S("11"), S("21"), S("31")}));
}

// A key "in the rows" changes exactly the rows named, and is looked up by
// the key's index even in a table of thousands, where a join with the JSON
// rows would read the whole table (PostgreSQL guesses a hundred rows for
// any array).
TEST_P(JsonRowsTest, KeysInTheRowsAreLookedUpByTheirIndex)
{
    auto c = newDatabase(S("jsonin"));
    c->exec(S("CREATE TABLE t (k integer NOT NULL PRIMARY KEY, v integer)"));
    c->exec(S("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
              "INSERT INTO t (k, v) SELECT i, 0 FROM n"));
    c->execBatch(S("ANALYZE"));
    JsonRows rows;
    for (const int k : {7, 4000, 7, 123456}) {
        rows.newRow();
        rows.add("k", qint64(k));
    }
    const QString update = S("UPDATE t SET v = v + 1 WHERE ")
                           + c->dialect().inJsonRows(S("k"), {S("k"), db::ColType::Int});
    const bool pg = GetParam() == Backend::Postgres;
    QStringList plan;
    // The array written into the text: PostgreSQL prepares no EXPLAIN.
    QSqlQuery p = c->exec((pg ? S("EXPLAIN ") : S("EXPLAIN QUERY PLAN "))
                          + QString(update).replace(S("?"), S("'") + rows.text() + S("'")));
    while (p.next())
        plan << p.value(pg ? 0 : 3).toString();
    EXPECT_FALSE(plan.join(S("\n")).contains(pg ? S("Seq Scan on t") : S("SCAN t"))) << plan.join(S("\n")).toStdString();
    c->runCachedByPosition(update, {rows.text()}).finish();
    EXPECT_EQ(c->scalar(S("SELECT SUM(v) FROM t")).toInt(), 2);
    EXPECT_EQ(c->scalar(S("SELECT v FROM t WHERE k = 7")).toInt(), 1);
    EXPECT_EQ(c->scalar(S("SELECT v FROM t WHERE k = 4000")).toInt(), 1);
}

ZG_BOTH_BACKENDS(JsonRowsTest);
