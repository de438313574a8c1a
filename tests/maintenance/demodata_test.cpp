// The demo shop: the same rows every time, and data a real shop could hold
// (valid bar codes, known types, the walk-in client, an administrator,
// assembled goods with their parts).
#include "common/testenv.h"
#include "framework/lookup.h"
#include "framework/pinyin.h"
#include "framework/rowset.h"
#include "db/schema.h"
#include "maintenance/demodata.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

using namespace zg;
using namespace zg::test;

namespace {

// Checks the demo data generated without a working date: two generations give identical rows in
// eight master tables, and the rows look like a real shop's. That means names in Chinese, find
// codes the goods look-up accepts, valid and unique EAN-13 bar codes outside the 24 prefix, no
// dangling codes, the walk-in client, the administrator and consistent assembled goods.
// BuildsOnTheRowsOfEveryNewAccountSet checks that the demo reuses the seed rows of a new account
// set. validEan13 is a local check-digit test, checked on its own in Ean13.CheckDigit before it
// judges the demo's bar codes.
class DemoData : public BackendTest
{
protected:
    std::unique_ptr<db::Connection> demo(const QString &stem)
    {
        auto c = newAccountDatabase(stem);
        // Unlike the business test, no working date is passed here.
        maintenance::generateDemoData(*c);
        return c;
    }

    static QStringList column(db::Connection &c, const QString &sql)
    {
        QStringList out;
        QSqlQuery q = c.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

/// Every row of a table with every column, as text, sorted.
QStringList rowsOf(db::Connection &c, const QString &table)
{
    // Same as the business test's helper: schema column order, <NULL> for nulls, '|' between
    // cells, rows sorted so the backend's row order does not matter.
    const db::TableDef *t = db::Schema::account().table(table);
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1 FROM %2").arg(t->columnNames().join(QLatin1String(", ")), table));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < t->columns.size(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

bool validEan13(const QString &code)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{13}$"));
    // The pattern rejects anything but exactly thirteen digits before any digit is read, so
    // code[12] always exists below.
    if (!digits.match(code).hasMatch())
        return false;
    int sum = 0;
    // The first twelve digits are weighted 1 at even and 3 at odd positions; for 4006381333931 the
    // weighted sum is 89.
    for (int i = 0; i < 12; ++i)
        sum += code[i].digitValue() * (i % 2 ? 3 : 1);
    // The outer % 10 turns a sum that is a multiple of ten into check digit 0 instead of 10; for
    // the sum 89 it gives (10 - 9) % 10 = 1, the last digit.
    return (10 - sum % 10) % 10 == code[12].digitValue();
}

TEST(Ean13, CheckDigit)
{
    const struct
    {
        const char *code;
        bool valid;
    } cases[] = {{"4006381333931", true}, {"6901234567892", true}, {"5168000000019", true},
                 {"4006381333932", false}, {"400638133393", false}, {"40063813339310", false},
                 {"400638133393a", false}};
    for (const auto &k : cases)
        EXPECT_EQ(validEan13(QString::fromLatin1(k.code)), k.valid) << k.code;
}

TEST_P(DemoData, TwoGenerationsGiveTheSameRows)
{
    auto a = demo(QStringLiteral("demo_a"));
    auto b = demo(QStringLiteral("demo_b"));
    for (const char *table : {"B_Goods", "B_Client", "B_Supplier", "B_GoodsCombine", "B_GoodsType", "B_Employ",
                              "B_Store", "B_Operator"}) {
        SCOPED_TRACE(table);
        const QStringList ra = rowsOf(*a, QString::fromLatin1(table));
        EXPECT_FALSE(ra.isEmpty());
        EXPECT_EQ(ra, rowsOf(*b, QString::fromLatin1(table)));
    }
}

TEST_P(DemoData, LooksLikeARealShop)
{
    auto c = demo(QStringLiteral("demo"));

    // Goods: a few hundred, named in Chinese.
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const QStringList names = column(*c, QStringLiteral("SELECT Name FROM B_Goods"));
    EXPECT_GE(names.size(), 200);
    int chinese = 0;
    for (const QString &n : names)
        chinese += n.contains(han);
    EXPECT_EQ(chinese, names.size());

    // Every goods, client and supplier has its find code, and the look-up
    // finds a goods by it (the pinyin initials of its name).
    for (const char *table : {"B_Goods", "B_Client", "B_Supplier"})
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE FindCode IS NULL OR FindCode = ''")
                                .arg(QLatin1String(table)))
                      .toInt(),
                  0)
            << table;
    // The goods with the lowest GoodsId must carry the find code MakeFindCode makes from its name,
    // and FindGoods must return at least one row for that code.
    QSqlQuery first = c->exec(QStringLiteral("SELECT Name, FindCode FROM B_Goods ORDER BY GoodsId LIMIT 1"));
    ASSERT_TRUE(first.next());
    const QString findCode = first.value(1).toString();
    EXPECT_EQ(findCode, framework::MakeFindCode(first.value(0).toString()));
    framework::RowSet found;
    ASSERT_TRUE(framework::FindGoods(*c, findCode, found));
    EXPECT_GE(found.rowCount(), 1);

    // Bar codes: valid EAN-13, unique over goods and extra bar codes, and
    // never in the range of scale labels (24...).
    QStringList codes = column(*c, QStringLiteral("SELECT BarCode FROM B_Goods WHERE BarCode IS NOT NULL AND BarCode <> ''"));
    // Comparing with the number of names shows that no goods row has a null or empty bar code.
    EXPECT_EQ(codes.size(), names.size()) << "every demo goods has a bar code";
    // The extra bar codes are appended so validity and uniqueness are checked across both tables
    // together.
    codes += column(*c, QStringLiteral("SELECT BarCode FROM B_BarCode"));
    QSet<QString> seen;
    for (const QString &code : std::as_const(codes)) {
        EXPECT_TRUE(validEan13(code)) << code.toStdString();
        EXPECT_FALSE(code.startsWith(QLatin1String("24"))) << code.toStdString();
        EXPECT_FALSE(seen.contains(code)) << "bar code used twice: " << code.toStdString();
        seen.insert(code);
    }

    // Every type, area, supplier and department code in use exists; what a
    // new user looks at first is filled in: every supplier has its area,
    // every employee the fields of the staff dialog, every stocked goods a
    // lower stock limit below its upper one.
    const struct
    {
        const char *what;
        const char *sql; ///< rows that break the rule
    } orphans[] = {
        {"goods types", "SELECT DISTINCT g.TypeCode FROM B_Goods g LEFT JOIN B_GoodsType t ON t.Code = g.TypeCode "
                        "WHERE t.Code IS NULL"},
        {"client areas", "SELECT DISTINCT c.AreaCode FROM B_Client c LEFT JOIN B_Area a ON a.Code = c.AreaCode "
                         "WHERE c.AreaCode <> '' AND a.Code IS NULL"},
        {"supplier areas", "SELECT DISTINCT s.AreaCode FROM B_Supplier s LEFT JOIN B_Area a ON a.Code = s.AreaCode "
                           "WHERE s.AreaCode <> '' AND a.Code IS NULL"},
        {"client types", "SELECT DISTINCT c.TypeCode FROM B_Client c LEFT JOIN B_ClientType t ON t.Code = c.TypeCode "
                         "WHERE c.TypeCode <> '' AND t.Code IS NULL"},
        {"store types", "SELECT DISTINCT s.TypeCode FROM B_Store s LEFT JOIN B_StoreType t ON t.Code = s.TypeCode "
                        "WHERE s.TypeCode <> '' AND t.Code IS NULL"},
        {"client price levels", "SELECT DISTINCT c.PriceLevel FROM B_Client c LEFT JOIN B_PriceLevel l "
                                "ON l.LID = c.PriceLevel WHERE l.LID IS NULL"},
        {"suppliers without an area", "SELECT Code FROM B_Supplier WHERE AreaCode IS NULL OR AreaCode = ''"},
        {"employees without details",
         "SELECT Code FROM B_Employ WHERE DptId IS NULL OR Sex IS NULL OR Birthday IS NULL OR Culture IS NULL "
         "OR IDCard IS NULL OR Duty IS NULL OR EnterDate IS NULL OR Forefather IS NULL OR Phone IS NULL "
         "OR MobilePhone IS NULL OR EMail IS NULL OR PostCode IS NULL OR Address IS NULL OR Pay IS NULL "
         "OR Pay <= 0 OR Memo IS NULL OR EnterDate <= Birthday"},
        {"goods without stock limits",
         "SELECT Code FROM B_Goods WHERE IsStock = 1 AND (DownQty IS NULL OR TopQty IS NULL OR DownQty <= 0 "
         "OR TopQty <= DownQty)"},
        {"type tree nodes without a parent",
         "SELECT t.Code FROM B_GoodsType t WHERE length(t.Code) > 3 AND NOT EXISTS "
         "(SELECT 1 FROM B_GoodsType p WHERE p.Code = substr(t.Code, 1, length(t.Code) - 3))"},
    };
    for (const auto &k : orphans)
        EXPECT_EQ(column(*c, QString::fromLatin1(k.sql)), QStringList()) << k.what;
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM B_Goods WHERE TypeCode IS NULL OR TypeCode = ''")).toInt(), 0);

    EXPECT_GT(c->scalar(QStringLiteral("SELECT count(*) FROM B_Employ")).toInt(), 0);

    // The walk-in client of retail sales.
    QSqlQuery q = c->exec(QStringLiteral("SELECT Name FROM B_Client WHERE Code = 'SK9898'"));
    ASSERT_TRUE(q.next()) << "no walk-in client";
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("散客"));

    // The administrator.
    q = c->exec(QStringLiteral("SELECT Name, SysManager FROM B_Operator WHERE Code = '01'"));
    ASSERT_TRUE(q.next()) << "no operator 01";
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("系统管理员"));
    EXPECT_EQ(q.value(1).toInt(), 1);

    // Assembled goods and their parts go together.
    const QStringList assembled = column(*c, QStringLiteral("SELECT GoodsId FROM B_Goods WHERE IsCombine = 1"));
    EXPECT_GE(assembled.size(), 1);
    EXPECT_EQ(column(*c, QStringLiteral("SELECT g.Code FROM B_Goods g WHERE g.IsCombine = 1 AND NOT EXISTS "
                                         "(SELECT 1 FROM B_GoodsCombine k WHERE k.GoodsId = g.GoodsId)")),
              QStringList())
        << "assembled goods without parts";
    EXPECT_EQ(column(*c, QStringLiteral("SELECT DISTINCT k.GoodsId FROM B_GoodsCombine k JOIN B_Goods g "
                                         "ON g.GoodsId = k.GoodsId WHERE g.IsCombine <> 1")),
              QStringList())
        << "parts listed for goods that are not assembled";
    // A parts row must name a part other than the goods itself, with a positive quantity.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT GoodsId FROM B_GoodsCombine WHERE GoodsId = CGoodsId OR Quantity <= 0")),
              QStringList())
        << "a goods made of itself or of no quantity";
}

// The demo fills an account set that already holds the rows every new one
// starts with: it uses them instead of adding a second cash account or root.
TEST_P(DemoData, BuildsOnTheRowsOfEveryNewAccountSet)
{
    auto c = demo(QStringLiteral("demo_seeds"));
    // Each case pairs a label and a query with the exact list it must return; an empty list means
    // no row may break the rule.
    const struct
    {
        const char *what;
        const char *sql;
        QStringList expected;
    } cases[] = {
        {"banks", "SELECT Code || ':' || Name FROM B_Bank ORDER BY Code",
         {"01:现金", "02:工商银行杭州湖墅支行", "03:建设银行杭州拱墅支行"}},
        // The balances themselves have moved with the demo's business.
        {"opening balances", "SELECT Code FROM B_Bank WHERE FirstAmount <= 0", {}},
        {"borrowing kinds", "SELECT Code || ':' || Name || ':' || IsIn FROM B_SIOType WHERE Code <= '004' ORDER BY Code",
         {"001:借进:1", "002:借进还回:0", "003:借出:0", "004:借出还回:1"}},
        {"income/expense roots", "SELECT Code || ':' || Name || ':' || Flag FROM B_IEType WHERE LENGTH(Code) = 3 ORDER BY Code",
         {"001:收入类:1", "002:支出类:0"}},
        {"items of the wrong root", "SELECT t.Code FROM B_IEType t JOIN B_IEType p ON p.Code = SUBSTR(t.Code, 1, 3) "
                                    "WHERE LENGTH(t.Code) = 6 AND t.Flag <> p.Flag", {}},
        {"price levels", "SELECT Name FROM B_PriceLevel ORDER BY LID", {"零售价", "批发价一", "批发价二", "批发价三"}},
        {"walk-in clients", "SELECT Code FROM B_Client WHERE Name = '散客'", {"SK9898"}},
        {"codes off the proposal width", "SELECT Code FROM B_Store WHERE LENGTH(Code) <> 2 UNION ALL "
                                         "SELECT Code FROM B_Department WHERE LENGTH(Code) <> 2 UNION ALL "
                                         "SELECT Code FROM B_Employ WHERE LENGTH(Code) <> 5", {}},
        {"POS stores", "SELECT Name FROM B_Store WHERE IsPos = 1", {"门市部"}},
    };
    for (const auto &k : cases)
        EXPECT_EQ(column(*c, QString::fromUtf8(k.sql)), k.expected) << k.what;
    // Beyond the seed rows the demo adds more than ten six-character income or expense items,
    // borrowing kinds beyond the first four and more than twenty clients.
    EXPECT_GT(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_IEType WHERE LENGTH(Code) = 6")).toInt(), 10);
    EXPECT_GT(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_SIOType")).toInt(), 4);
    EXPECT_GT(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Client")).toInt(), 20);
}

ZG_BOTH_BACKENDS(DemoData);

} // namespace
