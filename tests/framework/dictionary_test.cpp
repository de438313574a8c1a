// Dictionary access and the seeded dictionary of a new account set.
#include "common/testenv.h"
#include "db/dialect.h"
#include "framework/dictionary.h"

#include <QSet>
#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using framework::Dictionary;
using framework::FieldDef;
using framework::FieldKind;
using framework::FieldList;

namespace {

// Has no members of its own; it gives the parameterised tests below their fixture name.
class DictionaryTest : public BackendTest
{
};

// Collects the first column into a set, so order and duplicates are dropped.
QSet<QString> column(db::Connection &c, const QString &sql)
{
    QSet<QString> out;
    QSqlQuery q = c.exec(sql);
    while (q.next())
        out.insert(q.value(0).toString());
    return out;
}

// The seed is consistent with itself: every module's group, every granted
// right and every group of a grant exists, and all bill kinds have a rule.
TEST_P(DictionaryTest, SeedIsConsistent)
{
    auto c = newAccountDatabase(QStringLiteral("seed"));
    const QSet<QString> groups = column(*c, QStringLiteral("SELECT MGroupCode FROM S_ModuleGroup"));
    const QSet<QString> rights = column(*c, QStringLiteral("SELECT RightCode FROM S_Right"));
    // An empty difference means every code referenced in the first query exists in the second set.
    EXPECT_TRUE(column(*c, QStringLiteral("SELECT MGroupCode FROM S_Module")).subtract(groups).isEmpty());
    EXPECT_TRUE(column(*c, QStringLiteral("SELECT MGroupCode FROM S_ModuleGroupRight")).subtract(groups).isEmpty());
    EXPECT_TRUE(column(*c, QStringLiteral("SELECT RightCode FROM S_ModuleGroupRight")).subtract(rights).isEmpty());

    const QSet<QString> actions = column(*c, QStringLiteral("SELECT Active FROM S_Right"));
    // S_Right's Active column must name each of these six actions. At least one right must be a
    // base right.
    for (const char *a : {"acNew", "acEdit", "acDel", "acMakeRed", "acPrint", "acExport"})
        EXPECT_TRUE(actions.contains(QLatin1String(a))) << a;
    EXPECT_GE(c->scalar(QStringLiteral("SELECT count(*) FROM S_Right WHERE IsBase = 1")).toInt(), 1);

    const QSet<QString> kinds = column(*c, QStringLiteral("SELECT BillID FROM B_BillNo"));
    const QStringList expected = {
        "AdjustSPrice", "BOrder", "BReturn", "BankInOut", "Buy",     "Charge",    "Check",      "ClientBuy", "ClientPrice",
        "Combine",      "DrawItem", "Expense", "Income",  "MMaterial", "Move",   "PPlan",      "Pay",       "PosBill",
        "RetailPrice",  "SOrder", "SReturn", "Sale1",     "Sale2",   "StockInOut", "VIPSaving"};
    // The seed must hold exactly these 25 bill kinds, no more and no fewer.
    EXPECT_EQ(kinds, QSet<QString>(expected.begin(), expected.end()));
    // Prefixes tell the kinds apart.
    EXPECT_EQ(column(*c, QStringLiteral("SELECT Prefix FROM B_BillNo")).size(), 25);

    // Modules the main window and the maintenance forms open by code.
    Dictionary d(*c);
    for (const char *code : {"frmGoods", "frmClient", "frmSupplier", "frmBuy", "frmSale1", "frmAccountInfo",
                             "frmBackupDB", "frmRestoreDB", "frmOperator"}) {
        // Each module must be found by its code and have a non-empty name.
        const auto m = d.module(QLatin1String(code));
        ASSERT_TRUE(m.has_value()) << code;
        EXPECT_FALSE(m->name.isEmpty()) << code;
    }
    // A new account set holds exactly one S_Version row.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM S_Version")).toInt(), 1);
}

TEST(FieldList, JsonRoundTripKeepsEveryAttribute)
{
    // FieldDef is given positionally: view id, item number, name, caption, width, read-only,
    // visible, fixed and key. The second caption holds both kinds of quote to exercise JSON
    // escaping.
    FieldList in;
    in << FieldDef{QStringLiteral("frmGoods"), 1, QStringLiteral("GoodsId"), QStringLiteral("编号"), 0, true, false, true, true};
    in << FieldDef{QStringLiteral("frmGoods"), 2, QStringLiteral("Name"), QStringLiteral("名称\"引号'"), 120, false, true,
                   false, false};
    const FieldList out = framework::fieldListFromJson(framework::fieldListToJson(QStringLiteral("frmGoods"), in));
    ASSERT_EQ(out.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i].viewId, in[i].viewId);
        EXPECT_EQ(out[i].itemNo, in[i].itemNo);
        EXPECT_EQ(out[i].fieldName, in[i].fieldName);
        EXPECT_EQ(out[i].cFieldName, in[i].cFieldName);
        EXPECT_EQ(out[i].fWidth, in[i].fWidth);
        EXPECT_EQ(out[i].isReadOnly, in[i].isReadOnly);
        EXPECT_EQ(out[i].isVisible, in[i].isVisible);
        EXPECT_EQ(out[i].isFix, in[i].isFix);
        EXPECT_EQ(out[i].isKey, in[i].isKey);
    }
    // GetKeyField returns the name of the field marked as key, or empty when none is marked. Text
    // that is not JSON, or is empty, reads as an empty list.
    EXPECT_EQ(framework::GetKeyField(out), QStringLiteral("GoodsId"));
    EXPECT_TRUE(framework::GetKeyField({out[1]}).isEmpty()) << "a list without a key field has no key";
    EXPECT_TRUE(framework::fieldListFromJson(QStringLiteral("not json")).isEmpty());
    EXPECT_TRUE(framework::fieldListFromJson(QString()).isEmpty());
}

// Views, field lists, rights and templates are read with bound values: ids
// with quotes and percent signs find exactly their own rows.
// The stored text gets ItemNo 1..n in list order and the view's id, however
// the fields came numbered (one writer for seeded and saved lists).
TEST(FieldList, JsonIsNumberedInListOrderUnderTheViewsId)
{
    // Fields come in numbered 7 and 3 under two other view ids. After the round trip they are
    // numbered 1 and 2 under "frmX", in list order.
    FieldList in;
    in << FieldDef{QStringLiteral("other"), 7, QStringLiteral("Name"), QStringLiteral("名称")};
    in << FieldDef{QString(), 3, QStringLiteral("Code"), QStringLiteral("代码")};
    const FieldList out = framework::fieldListFromJson(framework::fieldListToJson(QStringLiteral("frmX"), in));
    ASSERT_EQ(out.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i].viewId, QStringLiteral("frmX"));
        EXPECT_EQ(out[i].itemNo, i + 1);
    }
    EXPECT_EQ(out[0].fieldName, QStringLiteral("Name"));
}

// typeFieldsFromSql finds the tables named after FROM and JOIN (matching JOIN in any case) and
// sets each field's kind and scale from those tables' columns. CPrice takes B_Goods' scale 6,
// Quantity and Amount take D_Stock's scale 4, and the alias TypeName stays Unknown. isNumeric
// holds when the scale is positive or the kind is Int.
TEST(FieldList, KindsAndScalesComeFromTheTablesTheSqlReads)
{
    struct Case
    {
        const char *field;
        FieldKind kind;
        int scale;
    };
    const Case cases[] = {
        {"Code", FieldKind::Text, 0},     {"CPrice", FieldKind::Price, 6},  {"IsUsed", FieldKind::Bit, 0},
        {"GoodsId", FieldKind::Int, 0},   {"Quantity", FieldKind::Qty, 4},  {"Amount", FieldKind::Money, 4},
        {"TypeName", FieldKind::Unknown, 0}, // an alias: no column of that name
    };
    FieldList fields;
    // Only the field names are filled in; the kinds and scales start at their defaults.
    for (const Case &k : cases)
        fields << FieldDef{QString(), 0, QString::fromLatin1(k.field)};
    // B_Goods first: its CPrice wins over D_Stock's of the same name.
    framework::typeFieldsFromSql(fields, QStringLiteral("select a.*, s.Quantity, s.Amount, t.Name as TypeName\n"
                                                        "  from B_Goods a\n  left join D_Stock s on s.GoodsId = a.GoodsId\n"
                                                        "  LEFT JOIN B_GoodsType t on t.Code = a.TypeCode where %s"));
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(cases[i].field);
        EXPECT_EQ(fields[i].kind, cases[i].kind);
        EXPECT_EQ(fields[i].scale, cases[i].scale);
        EXPECT_EQ(fields[i].isNumeric(), cases[i].scale > 0 || cases[i].kind == FieldKind::Int);
    }
}

// The goods list read from the dictionary carries kinds, on both backends.
TEST_P(DictionaryTest, LoadedFieldListsCarryKinds)
{
    auto c = newAccountDatabase(QStringLiteral("dictkinds"));
    const FieldList fields = Dictionary(*c).LoadFieldList(QStringLiteral("frmGoods"));
    ASSERT_FALSE(fields.isEmpty());
    QHash<QString, FieldKind> kinds;
    // Keyed by lower-case name, so the lookups below ignore the case each backend reports.
    for (const FieldDef &f : fields)
        kinds.insert(f.fieldName.toLower(), f.kind);
    EXPECT_EQ(kinds.value(QStringLiteral("code")), FieldKind::Text);
    EXPECT_EQ(kinds.value(QStringLiteral("sprice1")), FieldKind::Price);
    // Saving and loading again keeps them (they come from the schema).
    Dictionary(*c).saveFieldList(QStringLiteral("frmGoods"), fields);
    // value(1) reads the second field, giving a default FieldDef if the list is shorter.
    EXPECT_EQ(Dictionary(*c).LoadFieldList(QStringLiteral("frmGoods")).value(1).kind, fields.value(1).kind);
}

TEST_P(DictionaryTest, ReadsWithAwkwardIds)
{
    auto c = newAccountDatabase(QStringLiteral("dict"));
    Dictionary d(*c);
    // The id contains a quote, a percent sign, a semicolon and comment dashes, and is always bound
    // as a value.
    const QString odd = QStringLiteral("frm'X%;--");
    c->exec(QStringLiteral("INSERT INTO S_VTable (VTableID, Type, Name, VTSql, Fields) VALUES (:id, '基础数据', 'x', :sql, '')"),
            {{QStringLiteral("id"), odd}, {QStringLiteral("sql"), QStringLiteral("  select * from B_Goods where %s  ")}});
    c->exec(QStringLiteral("INSERT INTO S_VTable (VTableID, Type, Name, VTSql) VALUES ('frmY', '基础数据', 'y', 'select 1')"));
    // The stored SQL comes back trimmed. "frm%" finds nothing because % is matched literally, not
    // as a wildcard.
    EXPECT_EQ(d.GetViewSql(odd), QStringLiteral("select * from B_Goods where %s"));
    EXPECT_TRUE(d.GetViewSql(QStringLiteral("frm%")).isEmpty());
    EXPECT_TRUE(d.GetViewSql(QStringLiteral("missing")).isEmpty());

    FieldList f;
    f << FieldDef{{}, 7, QStringLiteral("Name"), QStringLiteral("名称"), 100, false, true, false, false};
    f << FieldDef{{}, 3, QStringLiteral("Code"), QStringLiteral("编码"), 80, false, true, true, true};
    d.saveFieldList(odd, f);
    const FieldList back = d.LoadFieldList(odd);
    ASSERT_EQ(back.size(), 2);
    // The fields were saved numbered 7 and 3 and load back as 1 and 2. frmY was stored without a
    // field list, so it loads as empty.
    EXPECT_EQ(back[0].itemNo, 1) << "saved in grid order, renumbered";
    EXPECT_EQ(back[1].itemNo, 2);
    EXPECT_EQ(back[0].viewId, odd);
    EXPECT_TRUE(d.LoadFieldList(QStringLiteral("frmY")).isEmpty());

    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES (:u, 'CPrice', '001')"),
            {{QStringLiteral("u"), QStringLiteral("0'1")}});
    // Rights are looked up by user and module. "0%" matches no user, even though "0'1" starts with
    // 0.
    EXPECT_EQ(d.grantedRights(QStringLiteral("0'1"), QStringLiteral("CPrice")), QStringList{QStringLiteral("001")});
    EXPECT_TRUE(d.grantedRights(QStringLiteral("0%"), QStringLiteral("CPrice")).isEmpty());

    c->exec(QStringLiteral("INSERT INTO M_Report (ModuleId, RptName, RptData) VALUES (:m, '单据', :d)"),
            {{QStringLiteral("m"), odd}, {QStringLiteral("d"), QByteArray("\x00\x01{}", 4)}});
    const auto t = d.templates(odd);
    ASSERT_EQ(t.size(), 1);
    // The template was inserted without an RptId.
    EXPECT_GT(t[0].rptId, 0) << "the template id is assigned by the database";
}

TEST_P(DictionaryTest, LogRowsBetweenTimes)
{
    auto c = newAccountDatabase(QStringLiteral("log"));
    // Three log rows fall at 8:00, 9:00 and 10:00. The window from 8:30 to 10:00 returns 9:00 and
    // 10:00 in time order, so a row exactly at the upper bound is included.
    const QDateTime base(QDate(2026, 5, 1), QTime(8, 0, 0));
    for (int i = 0; i < 3; ++i)
        c->exec(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) VALUES (:t, 'PC', :u, :e)"),
                {{QStringLiteral("t"), base.addSecs(3600 * i)},
                 {QStringLiteral("u"), QStringLiteral("系统管理员")},
                 {QStringLiteral("e"), QStringLiteral("进入货品资料")}});
    Dictionary d(*c);
    const auto rows = d.log(base.addSecs(1800), base.addSecs(7200));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].occurTime, base.addSecs(3600));
    EXPECT_EQ(rows[1].userName, QStringLiteral("系统管理员"));
}

// Runs each DictionaryTest case on both backends.
ZG_BOTH_BACKENDS(DictionaryTest);

} // namespace
