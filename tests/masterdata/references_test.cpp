// The rules of the reference tables: the rows every account set starts
// with, code proposals per table, the single POS store, the bank balance
// following its opening balance, and the store types in use.
#include "common/testenv.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "masterdata/references.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace zg;
using namespace zg::test;
using namespace zg::masterdata;

namespace {

// The fixture gives each test a new account database, which comes with seeded reference rows.
class ReferencesTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("refs"));
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }
    // Returns each result row as its cells, trimmed and joined with '|', so the expected strings
    // carry no padding.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        QSqlQuery q = c->exec(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString().trimmed();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<db::Connection> c;
};
ZG_BOTH_BACKENDS(ReferencesTest);

// A new account set holds two banks at zero, four SIO types, two IE types, four price levels and
// the SK9898 client only. Stores, employees, departments and pay types start empty.
TEST_P(ReferencesTest, NewAccountSetStartsWithTheReferenceRows)
{
    const struct
    {
        const char *sql;
        QStringList expected;
    } cases[] = {
        {"SELECT BankId, Code, Name, FirstAmount + 0, Amount + 0 FROM B_Bank ORDER BY BankId",
         {"1|01|现金|0|0", "2|02|工商银行|0|0"}},
        {"SELECT TypeId, Code, Name, IsIn FROM B_SIOType ORDER BY TypeId",
         {"1|001|借进|1", "2|002|借进还回|0", "3|003|借出|0", "4|004|借出还回|1"}},
        {"SELECT Code, Name, Flag FROM B_IEType ORDER BY Code", {"001|收入类|1", "002|支出类|0"}},
        {"SELECT LID, Name FROM B_PriceLevel ORDER BY LID", {"1|零售价", "2|批发价一", "3|批发价二", "4|批发价三"}},
        {"SELECT Code, Name, PriceLevel, IsUsed FROM B_Client", {"SK9898|散客|1|1"}},
        {"SELECT Code FROM B_Store UNION ALL SELECT Code FROM B_Employ UNION ALL SELECT Code FROM B_Department "
         "UNION ALL SELECT Code FROM B_PayType",
         {}},
    };
    for (const auto &k : cases)
        EXPECT_EQ(rows(QString::fromUtf8(k.sql)), k.expected) << k.sql;
}

// First codes of empty tables, the next after existing ones, and codes that
// are not numbers or not of the width being ignored.
TEST_P(ReferencesTest, CodeProposalsPerTable)
{
    // Codes are two digits wide for stores, departments, pay types, banks and SIO types, and five
    // for employees. The bank proposal continues after the seeded 01 and 02.
    const struct
    {
        Reference kind;
        const char *existing; ///< inserted before, nullptr for none
        const char *proposed;
    } cases[] = {
        {Reference::Store, nullptr, "01"},
        {Reference::Employ, nullptr, "00001"},
        {Reference::Department, nullptr, "01"},
        {Reference::PayType, nullptr, "01"},
        {Reference::Bank, nullptr, "03"},     // after the seeded 01 and 02
        {Reference::SIOType, nullptr, "01"},  // the seeded 001..004 are three wide
        {Reference::Store, "07", "08"},
        {Reference::Store, "A9", "08"},
        {Reference::Employ, "00099", "00100"},
        {Reference::Employ, "099", "00100"},
    };
    // Rows from earlier cases stay in the database. So "A9" sits next to "07" and still gives
    // "08", and "099" next to "00099" still gives "00100". Ids start at 101, clear of the seeded
    // rows.
    int id = 100;
    for (const auto &k : cases) {
        const ReferenceDef &d = referenceDef(k.kind);
        if (k.existing) {
            const QString extra = k.kind == Reference::SIOType ? QStringLiteral(", IsIn") : QString();
            c->exec(QStringLiteral("INSERT INTO %1 (%2, Code, Name) VALUES (:id, :code, '测试')").arg(d.table, d.keyField),
                    {{QStringLiteral("id"), ++id}, {QStringLiteral("code"), QString::fromUtf8(k.existing)}});
        }
        EXPECT_EQ(proposeReferenceCode(*c, k.kind), QString::fromUtf8(k.proposed)) << d.table.toStdString();
    }
}

// The first insert is refused for the repeated bank code 01 and counts as a duplicate. The second
// is refused because department 77 does not exist, and does not count as one.
TEST_P(ReferencesTest, DuplicateCodesAreRecognised)
{
    try {
        c->exec(QStringLiteral("INSERT INTO B_Bank (BankId, Code, Name) VALUES (9, '01', '又一个现金')"));
        FAIL() << "a second bank 01 was written";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(isDuplicateRefusal(*c, e)) << e.text().toStdString();
    }
    try {
        c->exec(QStringLiteral("INSERT INTO B_Employ (EmployId, Code, Name, DptId) VALUES (9, '00001', '张三', 77)"));
        FAIL() << "an employee of a missing department was written";
    } catch (const db::DbError &e) {
        EXPECT_FALSE(isDuplicateRefusal(*c, e)) << e.text().toStdString();
    }
}

// Marking a store as POS is refused while another store holds the mark, and an empty code counts
// as another store. Unmarking the current POS store asks first, while keeping its mark just saves.
// The code is trimmed before it is compared. Once no store is marked, any store may take the mark.
TEST_P(ReferencesTest, OnlyOneStoreIsThePosStore)
{
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name, IsPos) VALUES (1, '01', '总仓', 0), "
                           "(2, '02', '门市', 1)"));
    const struct
    {
        const char *code;
        bool wasPos;
        bool isPos;
        PosMarkCheck expected;
    } cases[] = {
        {"01", false, false, PosMarkCheck::Save},
        {"01", false, true, PosMarkCheck::OtherPosStore},
        {"", false, true, PosMarkCheck::OtherPosStore}, // a new store with its code still to come
        {"02", true, true, PosMarkCheck::Save},         // the POS store itself
        {"02", true, false, PosMarkCheck::AskBeforeCancel},
        {"02 ", true, true, PosMarkCheck::Save},        // typed with a trailing blank
    };
    for (const auto &k : cases)
        EXPECT_EQ(checkPosMark(*c, QString::fromUtf8(k.code), k.wasPos, k.isPos), k.expected)
            << k.code << " " << k.wasPos << k.isPos;

    c->exec(QStringLiteral("UPDATE B_Store SET IsPos = 0"));
    EXPECT_EQ(checkPosMark(*c, QStringLiteral("01"), false, true), PosMarkCheck::Save);
}

// The mark is shown only when the first flag is true and the second is false.
TEST(ReferencesRules, PosMarkShownOnlyForTillsThatDoNotChooseTheirStore)
{
    EXPECT_TRUE(posMarkShown(true, false));
    EXPECT_FALSE(posMarkShown(true, true));
    EXPECT_FALSE(posMarkShown(false, false));
    EXPECT_FALSE(posMarkShown(false, true));
}

// The balance is amount + new opening - old opening, with nulls as 0 and trimmed text parsed. For
// example 800 + 600 - 500 = 900, and 0.3 + 0.2 - 0.1 = 0.4.
TEST(ReferencesRules, BankBalanceFollowsTheOpeningBalance)
{
    const struct
    {
        QVariant amount, newFirst, oldFirst;
        double expected;
    } cases[] = {
        {800, 600, 500, 900},
        {800, 400, 500, 700},
        {800, QVariant(), 500, 300},           // opening balance emptied
        {QVariant(), 100, QVariant(), 100},    // nothing stored yet
        {QStringLiteral(" 0.3 "), QStringLiteral("0.2"), QStringLiteral("0.1"), 0.4},
        {-50.25, 10, 0, -40.25},
        {1234567.8912, 0.0001, 0, 1234567.8913},
    };
    for (const auto &k : cases)
        EXPECT_DOUBLE_EQ(bankAmountAfterEdit(k.amount, k.newFirst, k.oldFirst), k.expected)
            << k.amount.toString().toStdString() << " " << k.newFirst.toString().toStdString();
}

// The stored Amount 850 and FirstAmount 500 are used, giving 850 + 600 - 500 = 950 instead of a
// result based on the dialog's 800. A new bank starts at its opening balance, or at 0 regardless
// of the last argument. A bank deleted in the meantime keeps the dialog's 800.
TEST_P(ReferencesTest, BankBalanceForSaveReadsTheStoredBalance)
{
    c->exec(QStringLiteral("INSERT INTO B_Bank (BankId, Code, Name, FirstAmount, Amount) VALUES (3, '03', '建行', 500, 800)"));
    // The dialog read 800; a bill has moved the balance to 850 since.
    c->exec(QStringLiteral("UPDATE B_Bank SET Amount = 850 WHERE BankId = 3"));
    EXPECT_DOUBLE_EQ(bankAmountForSave(*c, false, 3, 600, 800), 950);
    EXPECT_DOUBLE_EQ(bankAmountForSave(*c, true, QVariant(), 600, QVariant()), 600);
    EXPECT_DOUBLE_EQ(bankAmountForSave(*c, true, QVariant(), QVariant(), 123), 0);
    EXPECT_DOUBLE_EQ(bankAmountForSave(*c, false, 99, 600, 800), 800); // gone meanwhile
}

// Only a store whose TypeCode equals the code makes a type used, so 001, the parent of 001001, is
// not.
TEST_P(ReferencesTest, StoreTypeInUse)
{
    c->exec(QStringLiteral("INSERT INTO B_StoreType (Code, Name) VALUES ('001', '成品库'), ('001001', '外仓'), "
                           "('002', '原料库')"));
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name, TypeCode) VALUES (1, '01', '总仓', '001001')"));
    EXPECT_TRUE(storeTypeInUse(*c, QStringLiteral("001001")));
    EXPECT_FALSE(storeTypeInUse(*c, QStringLiteral("001"))); // only the exact code counts
    EXPECT_FALSE(storeTypeInUse(*c, QStringLiteral("002")));
}

} // namespace
