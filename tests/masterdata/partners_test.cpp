// The rules of clients and suppliers: the save checks with the reserved
// walk-in client, the running balance following the opening balance, code
// proposals, the usages of the client-type and area trees and the send list
// of short messages.
#include "common/testenv.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "framework/rowset.h"
#include "masterdata/partners.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::masterdata;
using namespace zg::test;

namespace {

// The name is checked before the code, so an empty name wins even with the reserved code. The
// reserved client code SK9898 is matched after trimming and regardless of case, and is reported on
// the Code field. The name 散客 is reserved after trimming. Both set reserved. Suppliers get only
// the empty-name check, and an empty code passes.
TEST(PartnerChecks, RefuseEmptyNamesAndTheWalkInClient)
{
    const struct
    {
        PartnerKind kind;
        const char *code;
        const char *name;
        const char *message; // empty: accepted
        PartnerField field;
        bool reserved;
    } cases[] = {
        {PartnerKind::Client, "00001", "", "客户名称不能为空！", PartnerField::Name, false},
        {PartnerKind::Client, "00001", "   ", "客户名称不能为空！", PartnerField::Name, false},
        // The name is checked first: an empty name with the reserved code.
        {PartnerKind::Client, "SK9898", "", "客户名称不能为空！", PartnerField::Name, false},
        {PartnerKind::Client, "SK9898", "张三", "SK9898为系统保留代码,不能使用该代码！", PartnerField::Code, true},
        {PartnerKind::Client, "sk9898", "张三", "SK9898为系统保留代码,不能使用该代码！", PartnerField::Code, true},
        {PartnerKind::Client, " Sk9898 ", "张三", "SK9898为系统保留代码,不能使用该代码！", PartnerField::Code, true},
        {PartnerKind::Client, "SK98981", "张三", "", PartnerField::Name, false},
        {PartnerKind::Client, "00002", "散客", "<散客>为系统保留，被用于零售客户！", PartnerField::Name, true},
        {PartnerKind::Client, "00002", " 散客 ", "<散客>为系统保留，被用于零售客户！", PartnerField::Name, true},
        {PartnerKind::Client, "00002", "散客甲", "", PartnerField::Name, false},
        {PartnerKind::Client, "", "张三", "", PartnerField::Name, false}, // the code is proposed later
        {PartnerKind::Supplier, "00001", "", "供应商名称不能为空！", PartnerField::Name, false},
        // Suppliers have no reserved record.
        {PartnerKind::Supplier, "SK9898", "散客", "", PartnerField::Name, false},
    };
    // A case with an empty message expects no result; otherwise the message, the field and the
    // reserved flag must all match.
    for (const auto &c : cases) {
        const auto r = checkPartner(c.kind, QString::fromUtf8(c.code), QString::fromUtf8(c.name));
        const QString label = QStringLiteral("%1/%2").arg(QString::fromUtf8(c.code), QString::fromUtf8(c.name));
        // The message is a C string, so a zero first character means it is empty.
        if (!*c.message) {
            EXPECT_FALSE(r.has_value()) << label.toStdString();
            continue;
        }
        ASSERT_TRUE(r.has_value()) << label.toStdString();
        EXPECT_EQ(r->message, QString::fromUtf8(c.message)) << label.toStdString();
        EXPECT_EQ(r->field, c.field) << label.toStdString();
        EXPECT_EQ(r->reserved, c.reserved) << label.toStdString();
    }
}

// The new balance is balance + new opening - old opening. Null and blank values count as 0 and
// text is parsed, e.g. 2500 + 1200 - 1000 = 2700. EXPECT_EQ needs 0.1 + 0.2 - 0 to come out
// exactly 0.3.
TEST(PartnerBalances, RunningBalanceFollowsTheOpeningBalance)
{
    const struct
    {
        QVariant balance, newOpening, oldOpening;
        double expected;
    } cases[] = {
        {2500.0, 1200.0, 1000.0, 2700.0},
        {2500.0, 800.0, 1000.0, 2300.0},
        {QVariant(), 300.0, QVariant(), 300.0},      // empty values count as 0
        {500.0, QVariant(), 200.0, 300.0},           // the opening balance emptied
        {QString("18.7500"), QString(""), 0, 18.75}, // PostgreSQL's exact text, a blank edit
        {0.1, 0.2, 0.0, 0.3},                        // no binary residue
        {-50.0, 100.0, 0.0, 50.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(balanceAfterOpeningChange(c.balance, c.newOpening, c.oldOpening), c.expected)
            << c.balance.toString().toStdString() << " " << c.newOpening.toString().toStdString();
}

// Recipients follow the list's sort order, here ClientId descending. Only rows whose mobile number
// is non-blank after trimming are taken. Names and numbers are trimmed, and the status starts
// empty.
TEST(PartnerSendList, OnlyRowsWithAMobileNumberInShownOrder)
{
    framework::RowSet list;
    list.setData({"ClientId", "Name", "MobilePhone"}, {{1, "甲", "13800000001"},
                                                     {2, "乙", QVariant()},
                                                     {3, "丙", ""},
                                                     {4, "丁", "  "},
                                                     {5, "戊 ", " 13900000005 "}});
    list.setSort(QStringLiteral("ClientId DESC"));
    const QList<SmsRecipient> got = smsRecipients(list);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].name, "戊");
    EXPECT_EQ(got[0].phone, "13900000005");
    EXPECT_EQ(got[1].name, "甲");
    EXPECT_EQ(got[1].phone, "13800000001");
    EXPECT_TRUE(got[0].status.isEmpty());
    // The list is only read, never filtered in place.
    EXPECT_EQ(list.rowCount(), 5); // the list itself is untouched
}

// A per-backend fixture that empties the client and supplier tables, so the seeded SK9898 client
// does not count in the tests below.
class PartnersTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("partners"));
        c->exec(QStringLiteral("DELETE FROM B_Client"));
        c->exec(QStringLiteral("DELETE FROM B_Supplier"));
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }
    // Inserts a client with the given opening balance (FirstReceive) and balance (Receive). Type
    // and area default to empty strings, not NULL.
    void client(int id, const char *code, const char *name, const QVariant &first, const QVariant &receive,
                const char *type = "", const char *area = "")
    {
        c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, FirstReceive, Receive, TypeCode, AreaCode) "
                               "VALUES (:id, :code, :name, :f, :r, :t, :a)"),
                {{"id", id},
                 {"code", QString::fromUtf8(code)},
                 {"name", QString::fromUtf8(name)},
                 {"f", first},
                 {"r", receive},
                 {"t", QString::fromUtf8(type)},
                 {"a", QString::fromUtf8(area)}});
    }
    std::unique_ptr<db::Connection> c;
};
ZG_BOTH_BACKENDS(PartnersTest);

// The save reads the stored balance and stored opening balance, not the dialog's values. That
// gives 2600 + 1200 - 1000 = 2800, although the dialog loaded 2500. For the supplier it gives
// 400.5 + 50 - 100.25 = 350.25.
TEST_P(PartnersTest, RunningBalanceIsComputedFromTheStoredValues)
{
    client(1, "00001", "甲", 1000.0, 2500.0);
    client(2, "00002", "乙", QVariant(), QVariant());
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name, FirstPay, Payable) "
                           "VALUES (1, '00001', '供甲', 100.25, 400.5)"));

    // The dialog loaded 2500 before a bill raised the receivable to 2600.
    c->exec(QStringLiteral("UPDATE B_Client SET Receive = 2600 WHERE ClientId = 1"));
    EXPECT_EQ(runningBalanceForSave(*c, PartnerKind::Client, false, 1, 1200.0, 2500.0), 2800.0);
    EXPECT_EQ(runningBalanceForSave(*c, PartnerKind::Client, false, 2, 300.0, QVariant()), 300.0);
    EXPECT_EQ(runningBalanceForSave(*c, PartnerKind::Supplier, false, 1, 50.0, 0.0), 350.25);
    // New records start with their opening balance.
    EXPECT_EQ(runningBalanceForSave(*c, PartnerKind::Client, true, QVariant(), 300.0, QVariant()), 300.0);
    EXPECT_EQ(runningBalanceForSave(*c, PartnerKind::Supplier, true, QVariant(), QVariant(), QVariant()), 0.0);
    // A record deleted meanwhile keeps what the dialog holds.
    EXPECT_EQ(runningBalanceForSave(*c, PartnerKind::Client, false, 99, 10.0, 7.0), 7.0);
}

// Proposals continue the highest five-digit numeric code of each kind's own table. SK9898, the
// four-digit 0009 and 0001A are skipped, so 00007 gives 00008. After 99999 the result is 100000.
TEST_P(PartnersTest, CodesAreProposedWithFiveDigits)
{
    EXPECT_EQ(proposePartnerCode(*c, PartnerKind::Client), "00001");
    EXPECT_EQ(proposePartnerCode(*c, PartnerKind::Supplier), "00001");
    client(1, "SK9898", "散客", 0, 0);
    client(2, "00007", "甲", 0, 0);
    client(3, "0009", "乙", 0, 0);   // another width: not counted
    client(4, "0001A", "丙", 0, 0);  // not a number
    EXPECT_EQ(proposePartnerCode(*c, PartnerKind::Client), "00008");
    client(5, "99999", "丁", 0, 0);
    EXPECT_EQ(proposePartnerCode(*c, PartnerKind::Client), "100000"); // wider numbers are not cut
    EXPECT_EQ(proposePartnerCode(*c, PartnerKind::Supplier), "00001");
}

// Both checks compare the whole code, so the child 001001 and the prefix 00 are not in use. Areas
// are looked up in clients and suppliers, types only in clients.
TEST_P(PartnersTest, TypesAndAreasInUse)
{
    client(1, "00001", "甲", 0, 0, "001", "002");
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name, AreaCode) VALUES (1, '00001', '供甲', '003')"));
    const struct
    {
        const char *code;
        bool typeUsed, areaUsed;
    } cases[] = {
        {"001", true, false}, {"002", false, true}, {"003", false, true}, {"001001", false, false}, {"00", false, false},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(clientTypeInUse(*c, QString::fromUtf8(k.code)), k.typeUsed) << k.code;
        EXPECT_EQ(areaInUse(*c, QString::fromUtf8(k.code)), k.areaUsed) << k.code;
    }
}

// The code, the name and the id of client 1 each cause a duplicate refusal. A NULL code is also
// refused, but isDuplicateRefusal does not count it as a duplicate.
TEST_P(PartnersTest, DuplicateCodesAndNamesAreRecognised)
{
    client(1, "00001", "甲", 0, 0);
    const struct
    {
        const char *sql;
        bool duplicate;
    } cases[] = {
        {"INSERT INTO B_Client (ClientId, Code, Name) VALUES (2, '00001', '乙')", true},
        {"INSERT INTO B_Client (ClientId, Code, Name) VALUES (2, '00002', '甲')", true},
        {"INSERT INTO B_Client (ClientId, Code, Name) VALUES (1, '00003', '丙')", true},
        {"INSERT INTO B_Client (ClientId, Code, Name) VALUES (2, NULL, '丁')", false},
    };
    for (const auto &k : cases) {
        try {
            c->exec(QString::fromUtf8(k.sql));
            // Every case must throw, so reaching this line fails the test.
            ADD_FAILURE() << "accepted: " << k.sql;
        } catch (const db::DbError &e) {
            EXPECT_EQ(isDuplicateRefusal(e), k.duplicate) << k.sql << ": " << e.text().toStdString();
        }
    }
}

} // namespace
