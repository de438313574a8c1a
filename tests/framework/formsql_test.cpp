// The small SQL routines of the form base: table of a view, next id, the
// insert built from a row set and run for each row.
#include "common/testenv.h"
#include "framework/formsql.h"
#include "framework/rowset.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// The cases show that the table is the text right after the first "from", lower-cased, and that
// the match ignores case and accepts CR/LF as white space. The "from" is found even inside a word:
// in "FromDate" it yields "date,". A query without "from" yields an empty name.
TEST(TableNameOfSql, FirstWordAfterFrom)
{
    const struct
    {
        const char *sql;
        const char *table;
    } cases[] = {
        {"select * from B_Goods where %s", "b_goods"},
        {"SELECT a.Code FROM B_Client a left join B_Area b on a.AreaCode=b.Code where %s", "b_client"},
        {"select Code\r\nfrom\r\nB_Store\r\nwhere %s", "b_store"},
        {"select FromDate, x from D_Check where 1=1", "date,"}, // the first "from" wins, as views are written
        {"select 1", ""},
    };
    for (const auto &k : cases)
        EXPECT_EQ(TableNameOfSql(QLatin1String(k.sql)), QLatin1String(k.table)) << k.sql;
}

class FormSql : public BackendTest
{
};

// NextId returns the column's highest value plus one, or 1 on an empty table, so after DptId 7 it
// returns 8. Table and column names are matched ignoring case, and a table name carrying extra SQL
// throws instead of being run.
TEST_P(FormSql, NextIdInsertAndRunForEachRow)
{
    auto c = newAccountDatabase(QStringLiteral("formsql"));
    EXPECT_EQ(NextId(*c, QStringLiteral("B_Department"), QStringLiteral("DptId")), 1);
    c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES (7, '007', '财务部')"));
    EXPECT_EQ(NextId(*c, QStringLiteral("b_department"), QStringLiteral("dptid")), 8);
    EXPECT_THROW(NextId(*c, QStringLiteral("B_Department; DROP TABLE B_Goods"), QStringLiteral("DptId")),
                 std::invalid_argument);

    // A view's row set with a display column the table lacks.
    RowSet rows;
    // The row set's column order differs from the insert's, and its "Shown" column is left out.
    // The name values hold a quote and a percent sign, which must reach the table unchanged
    // through the named parameters.
    rows.setData({QStringLiteral("Name"), QStringLiteral("DptId"), QStringLiteral("Code"), QStringLiteral("Shown")},
                 {{QStringLiteral("采购'部"), 8, QStringLiteral("008"), QStringLiteral("x")},
                  {QStringLiteral("销售%部"), 9, QStringLiteral("009"), QStringLiteral("y")}});
    const QString sql = BuildInsertSql(QStringLiteral("B_Department"), rows);
    EXPECT_EQ(sql, QStringLiteral("INSERT INTO B_Department (DptId,Code,Name) VALUES (:DptId,:Code,:Name)"));
    // The same prepared insert is run once per row, with each row's values bound to the
    // placeholders named after its columns.
    ExecForEachRow(*c, sql, rows);
    QSqlQuery q = c->exec(QStringLiteral("SELECT Name FROM B_Department WHERE DptId >= 8 ORDER BY DptId"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("采购'部"), QStringLiteral("销售%部")}));

    // An unknown table, or a row set sharing no column with the table, gives an empty statement
    // instead of a broken one.
    EXPECT_TRUE(BuildInsertSql(QStringLiteral("NoSuchTable"), rows).isEmpty());
    RowSet unrelated;
    unrelated.setData({QStringLiteral("Foo")}, {{1}});
    EXPECT_TRUE(BuildInsertSql(QStringLiteral("B_Department"), unrelated).isEmpty());

    c->exec(QStringLiteral("INSERT INTO S_VTable (VTableID, VTSql) VALUES ('frmX', 'old')"));
    // The stored text keeps the doubled quote and the %s slot exactly as passed.
    UpdateViewSql(*c, QStringLiteral("frmX"), QStringLiteral("select * from B_Goods where Name = 'it''s' and %s"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT VTSql FROM S_VTable WHERE VTableID = 'frmX'")).toString(),
              QStringLiteral("select * from B_Goods where Name = 'it''s' and %s"));
}

ZG_BOTH_BACKENDS(FormSql);

} // namespace
