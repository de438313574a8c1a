// Operator passwords: stored as salted hashes, checked against the hash.
#include "app/operators.h"
#include "common/testenv.h"
#include "framework/rights.h"

using namespace zg;
using namespace zg::test;

namespace {

// For each password, the hash must be Argon2id, must not contain the password, and must differ
// from a second hash of the same password. Only the exact password may verify against it.
TEST(PasswordHash, VerifiesOnlyTheRightPassword)
{
    const struct
    {
        const char *password;
    } cases[] = {{"secret"}, {"O'Brien\"; DROP TABLE B_Operator; --"}, {"口令123"}, {"  spaced  "}};
    for (const auto &k : cases) {
        const QString pw = QString::fromUtf8(k.password);
        const QString h = app::hashPassword(pw);
        EXPECT_TRUE(h.startsWith(QLatin1String("$argon2id$"))) << h.toStdString();
        EXPECT_FALSE(h.contains(pw));
        EXPECT_NE(h, app::hashPassword(pw)) << "every hash has its own salt";
        EXPECT_TRUE(app::verifyPassword(h, pw));
        EXPECT_FALSE(app::verifyPassword(h, pw + QLatin1Char('x')));
        EXPECT_FALSE(app::verifyPassword(h, QString()));
    }
    // No stored password: only the empty entry matches.
    EXPECT_TRUE(app::verifyPassword(QString(), QString()));
    EXPECT_FALSE(app::verifyPassword(QString(), QStringLiteral("x")));
    // Hashing an empty password gives an empty string, which is exactly the "no stored password"
    // case above.
    EXPECT_TRUE(app::hashPassword(QString()).isEmpty());
}

class OperatorsTest : public BackendTest
{
};

TEST_P(OperatorsTest, CheckPasswordAgainstStoredHash)
{
    auto c = newAccountDatabase(QStringLiteral("ops"));
    c->exec(QStringLiteral("DELETE FROM B_Operator")); // the seed's operator is replaced
    c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (1, '01', '系统管理员', 1), "
                           "(2, '02', '张三', 0)"));
    // Operator 01 is inserted without a Password, so only the empty entry passes. An unknown code
    // fails even with the empty entry.
    EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("01"), QString()));
    EXPECT_FALSE(app::CheckPassword(*c, QStringLiteral("01"), QStringLiteral("x")));
    EXPECT_FALSE(app::CheckPassword(*c, QStringLiteral("99"), QString())) << "unknown operator";

    const QString pw = QStringLiteral("a'b\"c;%");
    // The password mixes quotes, a semicolon and a percent sign, and it must come back exactly
    // through set and check.
    app::setOperatorPassword(*c, QStringLiteral("02"), pw);
    EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("02"), pw));
    EXPECT_FALSE(app::CheckPassword(*c, QStringLiteral("02"), QString()));
    const QString stored = c->scalar(QStringLiteral("SELECT Password FROM B_Operator WHERE Code = '02'")).toString();
    EXPECT_FALSE(stored.contains(pw)) << "the password is never stored as typed";
    // A code carrying quoted SQL matches no row and does not turn into an "always true" condition.
    EXPECT_FALSE(app::CheckPassword(*c, QStringLiteral("02' OR '1'='1"), pw));

    // Setting an empty password clears the stored one, so the empty entry passes again.
    app::setOperatorPassword(*c, QStringLiteral("02"), QString());
    EXPECT_TRUE(app::CheckPassword(*c, QStringLiteral("02"), QString()));

    // IsSysManager follows the SysManager column: it is 1 for 01 and 0 for 02.
    EXPECT_TRUE(framework::IsSysManager(*c, QStringLiteral("01")));
    EXPECT_FALSE(framework::IsSysManager(*c, QStringLiteral("02")));
}

ZG_BOTH_BACKENDS(OperatorsTest);

} // namespace
