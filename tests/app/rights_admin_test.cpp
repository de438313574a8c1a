// The rights editor's rules and writes, the operator records behind the
// operator list, and the account-set rows the start-up dialogs edit.
#include "app/accountregistry.h"
#include "app/operators.h"
#include "app/rights_admin.h"
#include "common/testenv.h"
#include "framework/rights.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using app::GroupRight;
using app::RightChecklist;

namespace {

// ---------------------------------------------------------------- check rules

QList<GroupRight> rightsOf(const QString &words)
{
    // "B001 002 003": a leading B marks the base right.
    QList<GroupRight> out;
    // Each word becomes one GroupRight whose code has the B removed and whose second field holds
    // the word as written. For example, "B001 002" gives {001, B001, base} and {002, 002, not
    // base}.
    for (const QString &w : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool base = w.startsWith(QLatin1Char('B'));
        out << GroupRight{base ? w.mid(1) : w, w, base};
    }
    return out;
}

// The cases set out the click rules. Clicking the unchecked base right checks it alone, and
// clicking it when checked clears the whole list. Checking another right also checks the base
// right. Without a base right the click is reported but still takes effect.
TEST(RightChecklist, ClickRules)
{
    const struct
    {
        const char *what;
        const char *rights;
        QStringList granted;
        QList<int> clicks;
        QStringList checked;
        bool noBaseReported;
    } cases[] = {
        {"base unchecked gets checked", "B001 002 003", {}, {0}, {"001"}, false},
        {"base checked clears the list", "B001 002 003", {"001", "002", "003"}, {0}, {}, false},
        {"other right brings the base right", "B001 002 003", {}, {2}, {"001", "003"}, false},
        {"other right checked gets unchecked", "B001 002 003", {"001", "002"}, {1}, {"001"}, false},
        {"base stays when the other is unchecked again", "B001 002", {}, {1, 1}, {"001"}, false},
        {"base anywhere in the list", "002 003 B008", {}, {0}, {"002", "008"}, false},
        {"no base right: reported, right stays checked", "002 006 007", {}, {1}, {"006"}, true},
        {"no base right: unchecking says nothing", "002 006", {"002"}, {0}, {}, false},
        {"click outside the list changes nothing", "B001 002", {"001"}, {5}, {"001"}, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        RightChecklist list(rightsOf(QString::fromUtf8(k.rights)));
        list.load(k.granted);
        EXPECT_FALSE(list.changed());
        bool reported = false;
        // click is called before the "||" so it is never skipped. reported stays true once any
        // click in the sequence returned NoBaseRight.
        for (int i : k.clicks)
            reported = list.click(i) == RightChecklist::ClickResult::NoBaseRight || reported;
        // Checked codes come back in list order, not click order. For "002 003 B008", clicking 0
        // gives 002 then 008.
        EXPECT_EQ(list.checkedCodes(), k.checked);
        EXPECT_EQ(reported, k.noBaseReported);
        // A click counts as a change only if its index is inside the list. In "click outside the
        // list", index 5 against 2 rights leaves changed false.
        EXPECT_EQ(list.changed(), k.clicks.first() < list.size()) << "any click in the list is a change";
        list.setUnchanged();
        EXPECT_FALSE(list.changed());
    }
}

TEST(RightChecklist, LoadChecksExactlyTheGrantedRights)
{
    RightChecklist list(rightsOf(QStringLiteral("B001 002 003 004")));
    // load checks only the codes that are in the list, keeps list order and ignores 999. Loading
    // an empty list unchecks everything.
    list.load({QStringLiteral("003"), QStringLiteral("001"), QStringLiteral("999")});
    EXPECT_EQ(list.checkedCodes(), (QStringList{QStringLiteral("001"), QStringLiteral("003")}));
    list.load({});
    EXPECT_TRUE(list.checkedCodes().isEmpty());
}

// ---------------------------------------------------------------- database

class RightsAdminTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // If the base fixture skipped this backend or failed, there is no server, so no database
        // is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("rights"));
        // The ids 5, 3 and 7 do not follow code order, which lets the operator list show it sorts
        // by id. Operator 09 is a manager.
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES "
                               "(5, '02', '张三', 0), (3, '03', '李四', 0), (7, '09', '王五', 1)"));
    }
    void TearDown() override
    {
        // The connection is closed before BackendTest's own teardown runs.
        c.reset();
        BackendTest::TearDown();
    }
    // Returns one operator's rights as "Module:Right", sorted by module and then right, so whole
    // lists can be compared.
    QStringList rows(const QString &user)
    {
        QStringList out;
        QSqlQuery q = c->exec(QStringLiteral("SELECT ModuleCode, RightCode FROM S_UserRight WHERE UserCode = :u "
                                             "ORDER BY ModuleCode, RightCode"),
                              {{QStringLiteral("u"), user}});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }
    int count(const QString &sql, const QVariantMap &p = {}) { return c->scalar(sql, p).toInt(); }
    std::unique_ptr<db::Connection> c;
};

TEST_P(RightsAdminTest, GroupsModulesAndRightsFromTheDictionary)
{
    // Groups come back in the order the seed wrote them, and that order is the menu order.
    const auto groups = app::moduleGroups(*c);
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(groups.first().code, QStringLiteral("SYS")) << "seed order is the menu order";

    const auto sys = app::groupModules(*c, QStringLiteral("SYS"));
    ASSERT_GE(sys.size(), 2);
    EXPECT_EQ(sys[0].code, QStringLiteral("frmOperator"));
    EXPECT_EQ(sys[1].code, QStringLiteral("frmChangePass"));
    // Modules in a group come back in strictly rising MID order.
    for (int i = 1; i < sys.size(); ++i)
        EXPECT_LT(sys[i - 1].mid, sys[i].mid);

    // PERM has a single right, 008, and it is the base right. BUY has seven rights with 001 as
    // base. BLIST has none, so its modules show an empty checklist.
    const auto perm = app::groupRights(*c, QStringLiteral("PERM"));
    ASSERT_EQ(perm.size(), 1);
    EXPECT_EQ(perm[0].code, QStringLiteral("008"));
    EXPECT_TRUE(perm[0].isBase);
    QStringList buy;
    for (const GroupRight &r : app::groupRights(*c, QStringLiteral("BUY")))
        buy << r.code + (r.isBase ? QStringLiteral("*") : QString());
    EXPECT_EQ(buy, (QStringList{"001*", "002", "003", "004", "005", "006", "007"}));
    EXPECT_TRUE(app::groupRights(*c, QStringLiteral("BLIST")).isEmpty());
}

TEST_P(RightsAdminTest, GrantGivesTheSameRightsToEverySelectedModule)
{
    // These grants touch another module and another operator, so the next call can show what it
    // leaves alone.
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmGoods")}, {QStringLiteral("001"), QStringLiteral("004")});
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmSystemLog")}, {QStringLiteral("001")});
    app::grantRights(*c, QStringLiteral("03"), {QStringLiteral("frmGoods")}, {QStringLiteral("001")});

    // Granting to frmGoods and frmClient replaces frmGoods's 001 and 004 with 001 to 003, gives
    // frmClient the same three, and keeps frmSystemLog:001.
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmGoods"), QStringLiteral("frmClient")},
                     {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")});
    EXPECT_EQ(rows(QStringLiteral("02")),
              (QStringList{"frmClient:001", "frmClient:002", "frmClient:003", "frmGoods:001", "frmGoods:002",
                           "frmGoods:003", "frmSystemLog:001"}));
    EXPECT_EQ(rows(QStringLiteral("03")), (QStringList{"frmGoods:001"})) << "another operator is untouched";
    EXPECT_EQ(app::operatorRights(*c, QStringLiteral("02"), QStringLiteral("frmClient")),
              (QStringList{"001", "002", "003"}));

    // No module selected: nothing at all is written.
    app::grantRights(*c, QStringLiteral("02"), {}, {QStringLiteral("007")});
    // The seven rows are those of the previous grant.
    EXPECT_EQ(rows(QStringLiteral("02")).size(), 7);

    // No right checked: the modules' rights go; the rights check then
    // refuses the module.
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmGoods")}, {});
    EXPECT_EQ(rows(QStringLiteral("02")),
              (QStringList{"frmClient:001", "frmClient:002", "frmClient:003", "frmSystemLog:001"}));
    // With no rights row for frmGoods left, ApplyRights refuses the module outright.
    EXPECT_TRUE(framework::ApplyRights(*c, QStringLiteral("02"), QStringLiteral("frmGoods")).refused);
    const auto client = framework::ApplyRights(*c, QStringLiteral("02"), QStringLiteral("frmClient"));
    EXPECT_FALSE(client.refused);
    // frmClient's rights 001 to 003 come out as exactly the actions acNew and acEdit.
    EXPECT_EQ(client.actions, (QSet<QString>{QStringLiteral("acNew"), QStringLiteral("acEdit")}));
}

// A failure in the second module rolls the first one back as well.
TEST_P(RightsAdminTest, GrantIsOneTransaction)
{
    // The starting point is 001 on frmGoods and frmClient for operator 02.
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmGoods"), QStringLiteral("frmClient")},
                     {QStringLiteral("001")});
    const QStringList before = rows(QStringLiteral("02"));
    // The same right twice breaks the key while the first module is written.
    EXPECT_THROW(app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmStore"), QStringLiteral("frmGoods")},
                                  {QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("003")}),
                 db::DbError);
    // frmStore was written first, so nothing of it survives, and frmGoods keeps its old 001.
    EXPECT_EQ(rows(QStringLiteral("02")), before);
    // The rollback has ended the transaction, so the next grant can start its own.
    EXPECT_FALSE(c->inTransaction());
    // The connection is usable afterwards.
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmStore")}, {QStringLiteral("001")});
    // The one extra row is frmStore:001.
    EXPECT_EQ(rows(QStringLiteral("02")).size(), before.size() + 1);
}

TEST_P(RightsAdminTest, OperatorListInIdOrder)
{
    auto codes = [&](bool managers) {
        QStringList out;
        // The structured binding takes each entry as a code and name pair, joined here as
        // "code=name".
        for (const auto &[code, name] : app::operatorList(*c, managers))
            out << code + QLatin1Char('=') + name;
        return out;
    };
    // Ids 1, 3, 5, 7 give the codes 01, 03, 02, 09. With managers only, the seed's 01 and 09
    // remain.
    EXPECT_EQ(codes(false), (QStringList{"01=系统管理员", "03=李四", "02=张三", "09=王五"}));
    EXPECT_EQ(codes(true), (QStringList{"01=系统管理员", "09=王五"}));
}

TEST_P(RightsAdminTest, SavingAnOperatorHashesThePasswordAndGrantsTheSeparateRights)
{
    app::OperatorRecord op;
    // The spaces around the code are trimmed, since the lookups below find the operator as '10'.
    op.code = QStringLiteral(" 10 ");
    op.name = QStringLiteral("赵六");
    const int id = app::saveOperator(*c, op, QStringLiteral("pw'1"));
    // The highest id present is 7 (operator 09), so the new operator gets 8.
    EXPECT_EQ(id, 8) << "highest id + 1";
    const QString stored = c->scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '10'")).toString();
    EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$"))) << stored.toStdString();
    EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("10"), QStringLiteral("pw'1")));
    // A new operator is given right 008 on three separate modules: BuyPrice, QueryHisBill and
    // SalePrice.
    const QStringList separate{"BuyPrice:008", "QueryHisBill:008", "SalePrice:008"};
    EXPECT_EQ(rows(QStringLiteral("10")), separate);

    // Saving again (password unchanged) leaves one row of each and the hash.
    auto again = app::readOperator(*c, id);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->hasPassword);
    again->name = QStringLiteral("赵六六");
    // A nullopt password leaves the stored hash as it is. Saving again does not add the separate
    // rights a second time.
    EXPECT_EQ(app::saveOperator(*c, *again, std::nullopt), id);
    EXPECT_EQ(rows(QStringLiteral("10")), separate);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '10'")).toString(), stored);
    EXPECT_EQ(app::readOperator(*c, id)->name, QStringLiteral("赵六六"));

    // An empty new password removes it.
    app::saveOperator(*c, *again, QString());
    // After the empty new password, readOperator reports no password and the empty entry passes
    // CheckPassword.
    EXPECT_FALSE(app::readOperator(*c, id)->hasPassword);
    EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("10"), QString()));

    // A new code takes the operator's rights along.
    app::grantRights(*c, QStringLiteral("10"), {QStringLiteral("frmGoods")}, {QStringLiteral("001")});
    again->code = QStringLiteral("11");
    // Renaming the code moves the rights rows from 10 to 11, with the separate rights and
    // frmGoods:001 kept together.
    app::saveOperator(*c, *again, std::nullopt);
    EXPECT_TRUE(rows(QStringLiteral("10")).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("11")), (QStringList{"BuyPrice:008", "QueryHisBill:008", "SalePrice:008", "frmGoods:001"}));
}

TEST_P(RightsAdminTest, DuplicateCodeWritesNothing)
{
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmGoods")}, {QStringLiteral("001")});
    const int operators = count(QStringLiteral("SELECT COUNT(*) FROM B_Operator"));
    app::OperatorRecord fresh;
    fresh.code = QStringLiteral("02");
    fresh.name = QStringLiteral("重复");
    // Both ways of reaching code 02 must throw DbError: a new record with that code, and an
    // existing record (id 3) renamed to it.
    EXPECT_THROW(app::saveOperator(*c, fresh, QStringLiteral("x")), db::DbError);
    auto existing = app::readOperator(*c, 3);
    ASSERT_TRUE(existing.has_value());
    existing->code = QStringLiteral("02");
    EXPECT_THROW(app::saveOperator(*c, *existing, std::nullopt), db::DbError);

    // After the failed saves nothing has changed. The count is the same, 02 has only its frmGoods
    // right and no separate rights, 03's rows did not move, the name is kept and no password "x"
    // was stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM B_Operator")), operators);
    EXPECT_EQ(rows(QStringLiteral("02")), (QStringList{"frmGoods:001"}));
    EXPECT_TRUE(rows(QStringLiteral("03")).isEmpty());
    EXPECT_EQ(app::readOperator(*c, 5)->name, QStringLiteral("张三"));
    EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("02"), QString()));
}

TEST_P(RightsAdminTest, DeleteRemovesTheOperatorAndHisRightsButNeverAManager)
{
    app::grantRights(*c, QStringLiteral("02"), {QStringLiteral("frmGoods")}, {QStringLiteral("001")});
    app::grantRights(*c, QStringLiteral("03"), {QStringLiteral("frmGoods")}, {QStringLiteral("001")});
    // Deleting by id (5 is operator 02) drops the operator and his rights, while 03's grant stays.
    EXPECT_TRUE(app::deleteOperator(*c, 5));
    EXPECT_FALSE(app::readOperator(*c, 5).has_value());
    EXPECT_TRUE(rows(QStringLiteral("02")).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("03")), (QStringList{"frmGoods:001"}));

    // Id 7 is operator 09, a manager: deletion returns false and the record remains.
    EXPECT_FALSE(app::deleteOperator(*c, 7));
    EXPECT_TRUE(app::readOperator(*c, 7).has_value());
}

TEST_P(RightsAdminTest, AccountInfoRowRoundTrip)
{
    // With the table empty, reading any id gives a row with no texts.
    c->exec(QStringLiteral("DELETE FROM S_AccountInfo"));
    EXPECT_TRUE(app::readAccountInfo(*c, 42).texts.isEmpty());

    app::AccountInfoRow r;
    // Every text column gets its own name followed by a quote and non-ASCII, so a swapped column
    // or broken quoting shows up.
    for (const QString &col : app::accountInfoTextColumns())
        r.texts.insert(col, col + QStringLiteral("'值"));
    r.taxRate = 13.0;
    r.preview = true;
    r.getPrice = 2;
    r.cPriceRate = 1.25;
    r.negStock = true;
    r.buyDispCPrice = true;
    app::writeAccountInfo(*c, 42, r); // creates the row
    r.seleStore = true;
    app::writeAccountInfo(*c, 42, r); // updates it
    // The second write updated the row that the first one created.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM S_AccountInfo")), 1);

    const app::AccountInfoRow back = app::readAccountInfo(*c, 42);
    EXPECT_EQ(back.texts, r.texts);
    EXPECT_DOUBLE_EQ(back.taxRate.toDouble(), 13.0);
    EXPECT_DOUBLE_EQ(back.cPriceRate.toDouble(), 1.25);
    EXPECT_EQ(back.getPrice, 2);
    EXPECT_TRUE(back.preview && back.negStock && back.seleStore && back.buyDispCPrice);
}

TEST_P(RightsAdminTest, PreviewHidesAndShowsAnAccountSet)
{
    app::AccountRegistry registry(server->settings());
    const QString dbName = server->uniqueName(QStringLiteral("prev"));
    const int id = registry.insert(QStringLiteral("预览测试"), dbName, QString(), app::AccountKind, false);
    // A newly inserted account set has preview switched on.
    ASSERT_TRUE(registry.byId(id)->preview);
    app::setAccountPreview(registry, id, false);
    EXPECT_FALSE(registry.byId(id)->preview);
    app::setAccountPreview(registry, id, true);
    EXPECT_TRUE(registry.byId(id)->preview);
    // Removing by database name cleans up the registry entry this test added.
    registry.remove(dbName);
}

ZG_BOTH_BACKENDS(RightsAdminTest);

} // namespace
