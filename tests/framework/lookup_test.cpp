// Look-ups: the order of their attempts, records out of use, the chooser
// asked with the right candidates when nothing unique matched, and typed
// texts with quotes, percent signs and underscores.
#include "common/testenv.h"
#include "framework/lookup.h"
#include "framework/rowset.h"

#include <QSet>
#include <optional>
#include <stdexcept>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

/// Installs a chooser that records its requests and answers with a fixed
/// code (or cancels); restores the previous chooser on destruction.
class ChooserSpy
{
public:
    explicit ChooserSpy(std::optional<QString> answer = std::nullopt) : m_answer(std::move(answer))
    {
        m_old = setLookupChooser([this](db::Connection &c, const SelectRequest &r) {
            requests << r;
            RowSet rs;
            const SelectQuery q = initialSelectQuery(r);
            rs.load(c, q.sql, q.params);
            QStringList codes;
            for (int i = 0; i < rs.rowCount(); ++i)
                codes << rs.value(i, r.codeField).toString();
            candidates << codes;
            limited << q.limited;
            return m_answer;
        });
    }
    ~ChooserSpy() { setLookupChooser(std::move(m_old)); }

    QList<SelectRequest> requests;
    QList<QStringList> candidates; ///< codes the opening query listed, per request
    QList<bool> limited;

private:
    std::optional<QString> m_answer;
    LookupChooser m_old;
};

class LookupTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("lookup"));
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }
    void goods(int id, const QString &code, const QVariant &barCode, const QVariant &findCode, const QString &name,
               int isUsed = 1)
    {
        c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, FindCode, IsUsed) "
                               "VALUES (:Id, :Code, :Name, :BarCode, :FindCode, :IsUsed)"),
                {{"Id", id}, {"Code", code}, {"Name", name}, {"BarCode", barCode}, {"FindCode", findCode}, {"IsUsed", isUsed}});
    }
    void extraBarCode(int goodsId, const QString &barCode)
    {
        c->exec(QStringLiteral("INSERT INTO B_BarCode (GoodsId, BarCode) VALUES (:Id, :B)"), {{"Id", goodsId}, {"B", barCode}});
    }
    /// Goods rows whose attempts overlap, so each case shows which one wins.
    void goodsCatalogue()
    {
        const QVariant none;
        goods(1, "1001", "690001", "PG", "苹果");
        goods(2, "690001", "690002", "XJ", "香蕉");         // its code is goods 1's bar code
        goods(3, "3001", "777", "777X", "橘子");
        extraBarCode(3, "888");
        goods(4, "4001", none, "888", "梨");                // its find code is goods 3's extra bar code
        goods(5, "5001", "999", "ZZ", "枣");
        goods(6, "6001", "6666", "9999", "桃");
        extraBarCode(6, "999");                             // extra bar code = goods 5's main bar code
        goods(7, "7001", "707", "TY", "停用货品", 0);        // out of use
        extraBarCode(7, "7070");
        goods(8, "8001", "808", "DUP", "重复甲");
        goods(9, "9001", "909", "DUP", "重复乙");           // same find code as goods 8
        goods(10, "A'1", "50%_1", "Q'", "O'Neil 50% 折扣");
        goods(11, "A1", "5011", "Q", "ONeil 50x 折扣");
        goods(12, "B_2", "B%2", "BB", "下划线");
        goods(13, "BX2", "BX22", "BX", "无下划线");
    }
    int goodsId(const RowSet &rs) { return rs.rowCount() ? rs.value(0, "GoodsId").toInt() : -1; }

    std::unique_ptr<db::Connection> c;
};

// Code beats bar code beats extra bar code beats find code; a record out of
// use is never found; texts with quotes, percent and underscore match only
// themselves.
TEST_P(LookupTest, FindGoodsTriesCodeBarCodeExtraBarCodeFindCodeInOrder)
{
    goodsCatalogue();
    struct Case
    {
        const char *text;
        int expected; ///< GoodsId, or -1 for "nothing unique: the chooser is asked"
    };
    const Case cases[] = {
        {"1001", 1},   // by code
        {"690001", 2}, // code of goods 2 beats bar code of goods 1
        {"690002", 2}, // by bar code
        {"888", 3},    // extra bar code of goods 3 beats find code of goods 4
        {"999", 5},    // main bar code of goods 5 beats extra bar code of goods 6
        {"6666", 6},   // main bar code
        {"9999", 6},   // find code
        {"777X", 3},   // find code
        {"7001", -1},  // out of use: by code,
        {"707", -1},   // by bar code,
        {"7070", -1},  // by extra bar code,
        {"TY", -1},    // by find code
        {"DUP", -1},   // find code of two goods: not unique
        {"A'1", 10},   // a quote in a code
        {"50%_1", 10}, // percent and underscore in a bar code
        {"Q'", 10},
        {"B_2", 12},
        {"B%2", 12},
        {"nothing", -1},
    };
    for (const Case &k : cases) {
        ChooserSpy spy;
        RowSet rs;
        const bool found = FindGoods(*c, QString::fromUtf8(k.text), rs);
        if (k.expected < 0) {
            EXPECT_FALSE(found) << k.text;
            EXPECT_EQ(rs.rowCount(), 0) << k.text;
            EXPECT_EQ(spy.requests.size(), 1) << k.text;
        } else {
            EXPECT_TRUE(found) << k.text;
            EXPECT_EQ(goodsId(rs), k.expected) << k.text;
            EXPECT_TRUE(spy.requests.isEmpty()) << k.text;
            EXPECT_TRUE(rs.hasColumn("SPrice1")) << "the whole row comes back";
        }
    }
}

// When nothing unique matched, the chooser gets the goods list filtered by
// the text (code, name, bar code, find code, model), without goods out of
// use; its choice is read back in full, a cancel gives no row.
TEST_P(LookupTest, FindGoodsAsksTheChooserWithTheCandidates)
{
    goodsCatalogue();
    struct Case
    {
        const char *text;
        QStringList candidates;
    };
    const Case cases[] = {
        {"DUP", {"8001", "9001"}},         // find code shared by two goods
        {"停用", {}},                       // only goods out of use have it in the name
        {"50%", {"A'1"}},                  // a percent sign matches itself, not any text
        {"O'Neil", {"A'1"}},               // a quote in the name
        {"B_", {"B_2"}},                   // an underscore matches itself, not any character
        {"oneil", {"A1"}},                 // searches ignore case
        {"70", {}},                        // goods 7 is out of use
    };
    for (const Case &k : cases) {
        ChooserSpy spy;
        RowSet rs;
        EXPECT_FALSE(FindGoods(*c, QString::fromUtf8(k.text), rs)) << k.text;
        ASSERT_EQ(spy.requests.size(), 1) << k.text;
        EXPECT_EQ(spy.requests[0].kind, SelectKind::Goods);
        EXPECT_EQ(spy.requests[0].codeValue, QString::fromUtf8(k.text));
        EXPECT_EQ(spy.requests[0].nameValue, QString::fromUtf8(k.text));
        EXPECT_FALSE(spy.limited[0]);
        EXPECT_EQ(spy.candidates[0], k.candidates) << k.text;
        EXPECT_EQ(rs.rowCount(), 0) << "a cancelled choice leaves no row";
    }

    ChooserSpy pick9(QStringLiteral("9001"));
    RowSet rs;
    ASSERT_TRUE(FindGoods(*c, QStringLiteral("DUP"), rs));
    EXPECT_EQ(goodsId(rs), 9);
    EXPECT_EQ(rs.value(0, "Name").toString(), QStringLiteral("重复乙"));
}

// An empty text goes straight to an unfiltered list of at most 200 rows.
TEST_P(LookupTest, EmptyTextOpensTheLimitedList)
{
    for (int i = 1; i <= 205; ++i)
        goods(i, QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')), QVariant(), QVariant(), QStringLiteral("货品%1").arg(i));
    ChooserSpy spy;
    RowSet rs;
    EXPECT_FALSE(FindGoods(*c, QString(), rs));
    ASSERT_EQ(spy.requests.size(), 1);
    EXPECT_TRUE(spy.limited[0]);
    EXPECT_EQ(spy.candidates[0].size(), selectRowLimit());
    EXPECT_EQ(spy.candidates[0].first(), QStringLiteral("G001"));

    // A search in the dialog lists every match.
    RowSet all;
    const SelectQuery q = filterSelectQuery(spy.requests[0], SelectFilter::Name, QStringLiteral("货品"));
    all.load(*c, q.sql, q.params);
    EXPECT_EQ(all.rowCount(), 205);
}

// The extra condition narrows the list; with a store the stock column is
// that store's stock.
TEST_P(LookupTest, GoodsListTakesExtraConditionAndStore)
{
    goodsCatalogue();
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '一库'), (2, '02', '二库')"));
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (8, 1, 5), (8, 2, 7), (9, 2, 1)"));
    QList<SelectRequest> seen;
    const LookupChooser old = setLookupChooser([&](db::Connection &, const SelectRequest &r) {
        seen << r;
        return std::optional<QString>();
    });
    RowSet rs;
    FindGoods(*c, QStringLiteral("DUP"), rs, QStringLiteral("GoodsId <> :Skip"), 2, {{"Skip", 9}});
    FindGoods(*c, QStringLiteral("DUP"), rs);
    setLookupChooser(old);
    ASSERT_EQ(seen.size(), 2);

    RowSet list;
    SelectQuery q = initialSelectQuery(seen[0]);
    list.load(*c, q.sql, q.params);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.value(0, "Code").toString(), QStringLiteral("8001"));
    EXPECT_DOUBLE_EQ(list.value(0, "SQty").toDouble(), 7.0);

    q = initialSelectQuery(seen[1]);
    list.load(*c, q.sql, q.params);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_DOUBLE_EQ(list.value(0, "SQty").toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(list.value(1, "SQty").toDouble(), 1.0);
}

TEST_P(LookupTest, WithoutAChooserNothingIsFound)
{
    goodsCatalogue();
    const LookupChooser old = setLookupChooser({});
    RowSet rs;
    EXPECT_FALSE(FindGoods(*c, QStringLiteral("DUP"), rs));
    EXPECT_EQ(rs.rowCount(), 0);
    EXPECT_TRUE(FindGoods(*c, QStringLiteral("1001"), rs));
    setLookupChooser(old);
}

// Clients and suppliers: the code field, then find code, then name; each
// later attempt needs exactly one row.
TEST_P(LookupTest, ClientsAndSuppliersByCodeFindCodeName)
{
    for (const char *table : {"B_Client", "B_Supplier"}) {
        const QString t = QLatin1String(table);
        const QString id = t == QLatin1String("B_Client") ? QStringLiteral("ClientId") : QStringLiteral("SupplierId");
        // Without the walk-in client every account set starts with: the ids
        // below are the test's own.
        c->exec(QStringLiteral("DELETE FROM %1").arg(t));
        const QString ins = QStringLiteral("INSERT INTO %1 (%2, Code, Name, FindCode, IsUsed) VALUES (:Id, :Code, :Name, :F, :U)")
                                .arg(t, id);
        auto add = [&](int i, const char *code, const char *name, const char *find, int used = 1) {
            c->exec(ins, {{"Id", i}, {"Code", QString::fromUtf8(code)}, {"Name", QString::fromUtf8(name)},
                          {"F", QString::fromUtf8(find)}, {"U", used}});
        };
        add(1, "01", "HX", "DF");       // its name is client 2's find code
        add(2, "02", "东方", "HX");
        add(3, "HX2", "华夏", "HXX");
        add(4, "04", "北方", "BF");
        add(5, "05", "北风", "BF");      // find code shared with 4
        add(6, "06", "停用户", "TY", 0);
        add(7, "07", "O'Brien", "OB");

        auto find = [&](const QString &text, RowSet &rs) {
            return t == QLatin1String("B_Client") ? FindClient(*c, text, rs)
                                                  : FindSupplier(*c, QStringLiteral("Code"), text, rs);
        };
        struct Case
        {
            const char *text;
            int expected; ///< id, -1 for the chooser
        };
        const Case cases[] = {
            {"01", 1},      {"HX", 2},     // find code beats name
            {"DF", 1},      {"HX2", 3},    {"东方", 2}, {"BF", -1}, // find code of two rows
            {"06", -1},     {"TY", -1},    {"停用户", -1},           // out of use
            {"O'Brien", 7},
        };
        for (const Case &k : cases) {
            ChooserSpy spy;
            RowSet rs;
            const bool found = find(QString::fromUtf8(k.text), rs);
            EXPECT_EQ(found, k.expected > 0) << table << " " << k.text;
            EXPECT_EQ(rs.rowCount() ? rs.value(0, id).toInt() : -1, k.expected) << table << " " << k.text;
            EXPECT_EQ(spy.requests.size(), k.expected > 0 ? 0 : 1) << table << " " << k.text;
        }
        // The dialog searches the find code too, and never offers row 6.
        ChooserSpy spy;
        RowSet rs;
        find(QStringLiteral("BF"), rs);
        find(QStringLiteral("停用"), rs);
        ASSERT_EQ(spy.requests.size(), 2);
        EXPECT_EQ(spy.requests[0].kind, t == QLatin1String("B_Client") ? SelectKind::Client : SelectKind::Supplier);
        EXPECT_EQ(spy.candidates[0], (QStringList{"04", "05"})) << table;
        EXPECT_TRUE(spy.candidates[1].isEmpty()) << table;
    }
}

// The single-attempt look-ups: found by the field; otherwise the chooser
// gets the kind's list, limited to what the kind may offer, and its choice
// is read back.
TEST_P(LookupTest, SingleAttemptLookupsAndTheirLists)
{
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name, IsUsed) VALUES (1, '01', '一库', 1), (2, '02', '停库', 0)"));
    c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES (1, '01', '销售部'), (2, '02', '采购部')"));
    c->exec(QStringLiteral("INSERT INTO B_Employ (EmployId, Code, Name, IsExeMan) VALUES (1, '00001', '张三', 1), (2, '00002', '李四', 0)"));
    c->exec(QStringLiteral("INSERT INTO B_PayType (PayTypeId, Code, Name) VALUES (1, '01', '现金'), (2, '02', '支票')"));
    // Banks (01 现金, 02 工商银行) and in/out types (001 to 004) are the rows
    // every account set starts with.
    c->exec(QStringLiteral("INSERT INTO B_VIPCards (CardID, CardNo, CardType, CardState, HolderName, Amount) VALUES "
                           "(1, 'V1', '储值卡', '有效', '王五', 100), (2, 'V2', '普通卡', '有效', '赵六', 0), "
                           "(3, 'V3', '储值卡', '无效', '孙七', 50), (4, 'V4', '储值卡', '有效', '周八', 20)"));

    using Finder = bool (*)(db::Connection &, const QString &, const QString &, RowSet &);
    struct Case
    {
        const char *name;
        Finder find;
        const char *field;
        SelectKind kind;
        const char *foundText;
        const char *idColumn;
        int foundId;
        const char *hiddenText; ///< exists but may not be found or offered
        QStringList offered;    ///< codes of the unfiltered list
    };
    const Case cases[] = {
        {"store", FindStore, "Code", SelectKind::Store, "01", "StoreId", 1, "02", {"01"}},
        {"department", FindDepartment, "Code", SelectKind::Department, "02", "DptId", 2, nullptr, {"01", "02"}},
        {"salesman", FindExeMan, "Code", SelectKind::ExeMan, "00001", "EmployId", 1, "00002", {"00001"}},
        {"employee", FindEmploy, "Code", SelectKind::Employ, "00002", "EmployId", 2, nullptr, {"00001", "00002"}},
        {"pay type", FindPayType, "Code", SelectKind::PayType, "02", "PayTypeId", 2, nullptr, {"01", "02"}},
        {"bank", FindBank, "Code", SelectKind::Bank, "01", "BankId", 1, nullptr, {"01", "02"}},
        {"in/out type", FindSIOType, "Code", SelectKind::SIOType, "002", "TypeId", 2, nullptr, {"001", "002", "003", "004"}},
        {"member card", FindVIPCard, "CardNo", SelectKind::VIPCard, "V4", "CardID", 4, "V3", {"V1", "V4"}},
        {"member card by name", FindVIPCard, "HolderName", SelectKind::VIPCard, "王五", "CardID", 1, "赵六", {"V1", "V4"}},
    };
    for (const Case &k : cases) {
        const QString field = QLatin1String(k.field);
        {
            ChooserSpy spy;
            RowSet rs;
            EXPECT_TRUE(k.find(*c, field, QString::fromUtf8(k.foundText), rs)) << k.name;
            EXPECT_EQ(rs.value(0, QLatin1String(k.idColumn)).toInt(), k.foundId) << k.name;
            EXPECT_TRUE(spy.requests.isEmpty()) << k.name;
        }
        if (k.hiddenText) {
            ChooserSpy spy;
            RowSet rs;
            EXPECT_FALSE(k.find(*c, field, QString::fromUtf8(k.hiddenText), rs)) << k.name;
            EXPECT_EQ(spy.requests.size(), 1) << k.name;
            EXPECT_TRUE(spy.candidates[0].isEmpty()) << k.name << " offers a record it may not";
        }
        // Empty text: the whole list, and the chosen code comes back in full.
        const QString last = k.offered.last();
        ChooserSpy spy(last);
        RowSet rs;
        EXPECT_TRUE(k.find(*c, field, QString(), rs)) << k.name;
        ASSERT_EQ(spy.requests.size(), 1) << k.name;
        EXPECT_EQ(spy.requests[0].kind, k.kind) << k.name;
        EXPECT_EQ(spy.candidates[0], k.offered) << k.name;
        EXPECT_TRUE(spy.limited[0]);
        ASSERT_EQ(rs.rowCount(), 1) << k.name;
        EXPECT_EQ(rs.value(0, spy.requests[0].codeField).toString(), last) << k.name;
    }
}

// Column names come from the schema, never from what the caller made up.
TEST_P(LookupTest, UnknownFieldIsRefused)
{
    RowSet rs;
    EXPECT_THROW(FindStore(*c, QStringLiteral("Code='x' OR 1=1 --"), QStringLiteral("01"), rs), std::invalid_argument);
    EXPECT_THROW(FindSupplier(*c, QStringLiteral("NoSuchColumn"), QStringLiteral("01"), rs), std::invalid_argument);
}

ZG_BOTH_BACKENDS(LookupTest);

// The dialog's queries as text: the filter choice shown first and the
// parameters carrying the escaped text.
TEST(SelectQueries, FiltersAndParameters)
{
    SelectRequest r = selectRequestFor(SelectKind::Store, QStringLiteral("a%b_c\\"));
    EXPECT_EQ(initialSelectFilter(r), SelectFilter::Name);
    SelectQuery q = initialSelectQuery(r);
    EXPECT_FALSE(q.limited);
    EXPECT_FALSE(q.sql.contains(QLatin1String("a%b")));
    EXPECT_EQ(q.params.value("FCode").toString(), QStringLiteral("%a\\%b\\_c\\\\%"));

    r.nameValue.clear();
    EXPECT_EQ(initialSelectFilter(r), SelectFilter::Code);
    q = initialSelectQuery(r);
    EXPECT_FALSE(q.params.contains("FName"));

    r.codeValue.clear();
    q = initialSelectQuery(r);
    EXPECT_TRUE(q.limited);
    EXPECT_TRUE(q.sql.endsWith(QLatin1String("LIMIT 200")));
    EXPECT_EQ(initialSelectFilter(r), SelectFilter::Name);

    q = filterSelectQuery(selectRequestFor(SelectKind::Goods), SelectFilter::Model, QStringLiteral("'x"));
    EXPECT_TRUE(q.sql.contains(QLatin1String("lower(Model) LIKE")));
    EXPECT_EQ(q.params.value("FValue").toString(), QStringLiteral("%'x%"));
    EXPECT_FALSE(q.limited);
}

} // namespace
