// Module rights: base right, granted actions, system manager, pseudo-modules.
#include "common/testenv.h"
#include "framework/rights.h"

using namespace zg;
using namespace zg::test;
using framework::ApplyRights;
using framework::HasModuleRight;

namespace {

// Each test gets a fresh account database named "rights" whose operators are replaced by three
// known ones: 01 with SysManager = 1, and 02 and 0'3 without it.
class RightsTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // When the backend is skipped or the base setup failed, the fixture returns before
        // creating c, so the test body must not run against a null connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("rights"));
        c->exec(QStringLiteral("DELETE FROM B_Operator")); // the seed's operator is replaced
        // The doubled quote in '0''3' is SQL escaping, so the stored code is 0'3; a later test
        // passes that code as a bound value.
        c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES "
                               "(1, '01', '系统管理员', 1), (2, '02', '张三', 0), (3, '0''3', '李四', 0)"));
    }
    void grant(const QString &user, const QString &module, const QString &right)
    {
        // grant adds one S_UserRight row through bound parameters, so codes containing quotes are
        // stored exactly as given.
        c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES (:u, :m, :r)"),
                {{QStringLiteral("u"), user}, {QStringLiteral("m"), module}, {QStringLiteral("r"), right}});
    }
    QString rightFor(const char *active)
    {
        // rightFor maps an action name such as "acNew" to its RightCode by matching the S_Right
        // Active column.
        return c->scalar(QStringLiteral("SELECT RightCode FROM S_Right WHERE Active = :a"),
                         {{QStringLiteral("a"), QLatin1String(active)}})
            .toString();
    }
    QString baseRight()
    {
        // baseRight takes the smallest RightCode among the rows marked IsBase = 1, so one base
        // right is chosen even if several exist.
        return c->scalar(QStringLiteral("SELECT min(RightCode) FROM S_Right WHERE IsBase = 1")).toString();
    }
    std::unique_ptr<db::Connection> c;
};

TEST_P(RightsTest, SystemManagerHoldsEveryActionWithoutRows)
{
    // Operator 01 has no S_UserRight rows at all, yet it is checked, not refused, gets six actions
    // and also holds the CPrice pseudo-module.
    const auto r = ApplyRights(*c, QStringLiteral("01"), QStringLiteral("frmGoods"));
    EXPECT_TRUE(r.checked);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.actions.size(), 6);
    EXPECT_TRUE(HasModuleRight(*c, QStringLiteral("01"), QStringLiteral("CPrice")));
}

TEST_P(RightsTest, WithoutBaseRightTheModuleIsRefused)
{
    grant(QStringLiteral("02"), QStringLiteral("frmGoods"), rightFor("acNew")); // an action but no base right
    const auto r = ApplyRights(*c, QStringLiteral("02"), QStringLiteral("frmGoods"));
    EXPECT_TRUE(r.refused);
    EXPECT_TRUE(r.actions.isEmpty());
}

TEST_P(RightsTest, BaseRightAloneOpensWithEveryActionDisabled)
{
    grant(QStringLiteral("02"), QStringLiteral("frmGoods"), baseRight());
    const auto r = ApplyRights(*c, QStringLiteral("02"), QStringLiteral("frmGoods"));
    EXPECT_FALSE(r.refused);
    EXPECT_TRUE(r.actions.isEmpty());

    grant(QStringLiteral("02"), QStringLiteral("frmGoods"), rightFor("acEdit"));
    grant(QStringLiteral("02"), QStringLiteral("frmGoods"), rightFor("acExport"));
    // This grant is for frmClient, so the frmGoods result must not include acDel.
    grant(QStringLiteral("02"), QStringLiteral("frmClient"), rightFor("acDel")); // another module
    const auto r2 = ApplyRights(*c, QStringLiteral("02"), QStringLiteral("frmGoods"));
    EXPECT_EQ(r2.actions, (QSet<QString>{QStringLiteral("acEdit"), QStringLiteral("acExport")}));
}

TEST_P(RightsTest, EmptyOperatorOrModuleDecidesNothing)
{
    // An empty operator or module leaves checked false, which means no decision was made, not a
    // refusal.
    EXPECT_FALSE(ApplyRights(*c, QString(), QStringLiteral("frmGoods")).checked);
    EXPECT_FALSE(ApplyRights(*c, QStringLiteral("02"), QString()).checked);
}

TEST_P(RightsTest, PseudoModuleIsGrantedByAnyRow)
{
    EXPECT_FALSE(HasModuleRight(*c, QStringLiteral("02"), QStringLiteral("CPrice")));
    // Any row for the pseudo-module grants it, whatever its right code; here the code is "008".
    grant(QStringLiteral("02"), QStringLiteral("CPrice"), QStringLiteral("008"));
    EXPECT_TRUE(HasModuleRight(*c, QStringLiteral("02"), QStringLiteral("CPrice")));
    // Codes with quotes are values, not SQL.
    grant(QStringLiteral("0'3"), QStringLiteral("StockQty"), QStringLiteral("008"));
    EXPECT_TRUE(HasModuleRight(*c, QStringLiteral("0'3"), QStringLiteral("StockQty")));
    // An operator code shaped like an SQL condition matches no row and grants nothing.
    EXPECT_FALSE(HasModuleRight(*c, QStringLiteral("0' OR '1'='1"), QStringLiteral("StockQty")));
}

ZG_BOTH_BACKENDS(RightsTest);

} // namespace
