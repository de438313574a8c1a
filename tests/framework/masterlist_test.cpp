// Logic of the master-data forms: next codes, record SQL, deletes the
// database refuses, the save of an edit dialog with its log line, and the
// level-coded keys of the type trees.
#include "common/testenv.h"
#include "db/dialect.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "framework/masterlist.h"
#include "framework/rowset.h"

#include <QSqlQuery>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// An empty optional stands for "no stored code yet" in the case tables below.
std::optional<QString> none()
{
    return std::nullopt;
}

// nextCodeAfter takes the part of the highest code after the type prefix, adds one, and pads it
// with zeros to the width. For example, "0020012" with type "002" gives 12 + 1 = 13, padded to
// "0013", which yields "0020013". With no stored code, the count starts at 1. When the number
// outgrows the width it is kept whole, so type "002" with 9999 gives "002" + "10000".
TEST(MasterList, NextCodeAfterTheHighestCode)
{
    const struct
    {
        std::optional<QString> max;
        const char *type;
        int width;
        const char *expected;
    } cases[] = {
        {none(), "", 6, "000001"},
        {none(), "", 5, "00001"},
        {none(), "", 2, "01"},
        {none(), "002", 4, "0020001"},
        {QStringLiteral("0020012"), "002", 4, "0020013"},
        {QStringLiteral("0010007"), "001", 4, "0010008"},
        {QStringLiteral("00009"), "", 5, "00010"},
        {QStringLiteral("99"), "", 2, "100"},           // a wider number is kept whole
        {QStringLiteral("0029999"), "002", 4, "00210000"},
        {QStringLiteral("000123"), "", 6, "000124"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.expected);
        EXPECT_EQ(nextCodeAfter(k.max, QString::fromUtf8(k.type), k.width), QString::fromUtf8(k.expected));
    }
}

// The %s slot takes the condition. recordSql puts the condition in parentheses, uses 1=1 when it
// is empty, and adds the key test with the :zgKey parameter. emptyRecordSql uses 1<>1, which
// returns the columns but no row. A qualified key such as "a.StoreId" is accepted.
TEST(MasterList, RecordSqlPutsTheKeyIntoTheConditionSlot)
{
    const QString tpl = QStringLiteral("select * from B_Store where %s order by Code");
    EXPECT_EQ(substituteCondition(tpl, QStringLiteral("1=1")), QStringLiteral("select * from B_Store where 1=1 order by Code"));
    EXPECT_EQ(recordSql(tpl, QStringLiteral("Name like :cond1"), QStringLiteral("StoreId")),
              QStringLiteral("select * from B_Store where (Name like :cond1) and StoreId = :zgKey order by Code"));
    EXPECT_EQ(recordSql(tpl, QString(), QStringLiteral("a.StoreId")),
              QStringLiteral("select * from B_Store where (1=1) and a.StoreId = :zgKey order by Code"));
    EXPECT_EQ(emptyRecordSql(tpl), QStringLiteral("select * from B_Store where 1<>1 order by Code"));
    // A key field is a name from the dictionary, never arbitrary text.
    EXPECT_THROW(recordSql(tpl, QString(), QStringLiteral("1=1 or StoreId")), std::invalid_argument);
}

// Each digit of the format is the length of one level, so "33333" has level ends at 3, 6, 9, 12
// and 15, and "234" has them at 2, 5 and 9. Length 0 is level 0. A length that falls between two
// ends, or beyond the last one, gives -1.
TEST(MasterList, LevelsOfTypeCodes)
{
    const struct
    {
        const char *format;
        int length;
        int level;
    } cases[] = {
        {"33333", 0, 0}, {"33333", 3, 1}, {"33333", 6, 2}, {"33333", 15, 5}, {"33333", 4, -1},
        {"33333", 18, -1}, {"234", 2, 1}, {"234", 5, 2}, {"234", 9, 3}, {"234", 3, -1},
    };
    for (const auto &k : cases)
        EXPECT_EQ(levelOfCode(QString::fromUtf8(k.format), k.length), k.level) << k.format << " " << k.length;
}

// The cases show a child code as the parent plus the next three-digit number, starting at 001 and
// padded. A parent that fits no level, or one already at the deepest level, gives no code but a
// message. After 999 children there is no next code. On success the message is empty.
TEST(MasterList, ChildTypeCodes)
{
    const struct
    {
        const char *parent;
        std::optional<QString> max;
        const char *code;
        QString message;
    } cases[] = {
        {"", none(), "001", {}},
        {"", QStringLiteral("001"), "002", {}},
        {"001", none(), "001001", {}},
        {"001", QStringLiteral("001009"), "001010", {}},
        {"001", QStringLiteral("001998"), "001999", {}},
        {"001", QStringLiteral("001999"), "", masterlistmsg::tooManyChildren()},
        {"0011", none(), "", masterlistmsg::badLevelCode()},
        {"001002003004005", none(), "", masterlistmsg::tooManyLevels()},
        {"001002003004", none(), "001002003004001", {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.parent);
        const TypeCodeResult r = childTypeCode(kTypeLevelFormat, QString::fromUtf8(k.parent), k.max);
        EXPECT_EQ(r.code, QString::fromUtf8(k.code));
        EXPECT_EQ(r.message, k.message);
    }
}

// Each backend's native code and text pass through its dialect's errorKind. SQLite's 787 and its
// general constraint code 19 both count as a foreign-key refusal, as does Postgres's 23503. Unique
// violations and a missing table do not.
TEST(MasterList, ForeignKeyRefusalOnEitherBackend)
{
    // The db layer turns each backend's code into the error's kind.
    const struct
    {
        db::Driver driver;
        const char *text;
        const char *code;
        bool refusal;
    } cases[] = {
        {db::Driver::Sqlite, "FOREIGN KEY constraint failed", "787", true},
        {db::Driver::Sqlite, "FOREIGN KEY constraint failed", "19", true},
        {db::Driver::Postgres, "update or delete on table \"b_goods\" violates foreign key constraint", "23503", true},
        {db::Driver::Postgres, "duplicate key value violates unique constraint", "23505", false},
        {db::Driver::Sqlite, "UNIQUE constraint failed: B_Department.Code", "2067", false},
        {db::Driver::Sqlite, "no such table: B_Nothing", "1", false},
    };
    for (const auto &k : cases) {
        const QString text = QString::fromUtf8(k.text);
        const auto kind = db::Dialect::of(k.driver).errorKind(QString::fromUtf8(k.code), text);
        EXPECT_EQ(isForeignKeyRefusal(db::DbError(text, kind)), k.refusal) << k.text;
    }
}

// The question is asked only when a new row has a non-blank code or name. A memo alone, or code
// and name of spaces or empty text, does not count, and row -1 means there is no new row. A view
// without a Code column still asks when its Name is filled.
TEST(MasterList, AskBeforeClosingOnlyForAFilledUnsavedRecord)
{
    const struct
    {
        const char *what;
        QStringList columns;
        QVariantList values; // typed into a new row; empty: no new row
        bool ask;
    } cases[] = {
        {"nothing typed", {"Code", "Name", "Memo"}, {}, false},
        {"only a memo", {"Code", "Name", "Memo"}, {QVariant(), QVariant(), "x"}, false},
        {"a code", {"Code", "Name", "Memo"}, {"01", QVariant(), QVariant()}, true},
        {"a name", {"Code", "Name", "Memo"}, {QVariant(), "销售部", QVariant()}, true},
        {"blank code and name", {"Code", "Name", "Memo"}, {"  ", "", "x"}, false},
        {"a view without code", {"CardNo", "Name"}, {"8", "张三"}, true},
    };
    for (const auto &k : cases) {
        RowSet rows;
        rows.setData(k.columns, {});
        int row = -1;
        if (!k.values.isEmpty()) {
            row = rows.appendRow();
            for (int i = 0; i < k.values.size(); ++i)
                rows.setValue(row, k.columns.at(i), k.values.at(i));
        }
        EXPECT_EQ(mustAskBeforeClosing(rows, row), k.ask) << k.what;
    }
}

// ---------------------------------------------------------------- database

class MasterListDbTest : public BackendTest
{
protected:
    // On a skipped or failed base setup the connection stays null, and the test body is not run.
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("mlist"));
    }
    void TearDown() override
    {
        c.reset();
        BackendTest::TearDown();
    }
    // The name is derived from the code, and an empty type is stored as NULL, so such goods belong
    // to no type.
    void goods(int id, const QString &code, const QString &type = {})
    {
        c->exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, TypeCode) VALUES (:id, :c, :n, :t)"),
                {{QStringLiteral("id"), id},
                 {QStringLiteral("c"), code},
                 {QStringLiteral("n"), QStringLiteral("货品") + code},
                 {QStringLiteral("t"), type.isEmpty() ? QVariant() : QVariant(type)}});
    }
    int count(const QString &sql, const QVariantMap &params = {})
    {
        return c->scalar(sql, params).toInt();
    }
    std::unique_ptr<db::Connection> c;
};
ZG_BOTH_BACKENDS(MasterListDbTest);

// The cases show that the next code is drawn from goods whose TypeCode starts with the type,
// taking only codes of length type + width whose tail is numeric. For type "001" the candidates
// are 0010007 and 0029000. The highest is 0029000, whose tail after three characters is 9000, so
// the result is "0019001". With an empty type, the width alone selects the codes: 5 picks only
// 12345, which gives 12346.
TEST_P(MasterListDbTest, NextCodeFromTheStoredCodes)
{
    // Empty tables first.
    EXPECT_EQ(NextCode(*c, QStringLiteral("B_Goods"), QStringLiteral("Code"), {}, 6), QStringLiteral("000001"));
    EXPECT_EQ(NextCode(*c, QStringLiteral("B_Client"), QStringLiteral("Code"), {}, 5), QStringLiteral("00001"));
    EXPECT_EQ(NextCode(*c, QStringLiteral("B_Department"), QStringLiteral("Code"), {}, 2), QStringLiteral("01"));

    int id = 1;
    for (int n = 1; n <= 12; ++n)
        goods(id++, QStringLiteral("002%1").arg(n, 4, 10, QLatin1Char('0')), QStringLiteral("002"));
    goods(id++, QStringLiteral("002ABCD"), QStringLiteral("002")); // sorts above the numbers, not numeric
    goods(id++, QStringLiteral("0010007"), QStringLiteral("001"));
    goods(id++, QStringLiteral("0029000"), QStringLiteral("001")); // another type's goods
    goods(id++, QStringLiteral("000123"));
    goods(id++, QStringLiteral("X00999"));
    goods(id++, QStringLiteral("12345")); // another length

    const struct
    {
        const char *type;
        int width;
        const char *expected;
    } cases[] = {
        {"002", 4, "0020013"}, {"001", 4, "0019001"}, {"003", 4, "0030001"}, {"", 6, "000124"}, {"", 5, "12346"},
        {"", 7, "0029001"},    {"0", 6, "0029001"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.type) + "/" + std::to_string(k.width));
        EXPECT_EQ(NextCode(*c, QStringLiteral("B_Goods"), QStringLiteral("Code"), QString::fromUtf8(k.type), k.width),
                  QString::fromUtf8(k.expected));
    }
    // A type code is a prefix, not a pattern: "%" and "_" match themselves.
    EXPECT_EQ(NextCode(*c, QStringLiteral("B_Goods"), QStringLiteral("Code"), QStringLiteral("00_"), 4),
              QStringLiteral("00_0001"));
    // An unknown table throws, and so does a type given for a table whose codes have no TypeCode
    // column.
    EXPECT_THROW(NextCode(*c, QStringLiteral("B_Nothing"), QStringLiteral("Code"), {}, 2), std::invalid_argument);
    EXPECT_THROW(NextCode(*c, QStringLiteral("B_Department"), QStringLiteral("Code"), QStringLiteral("01"), 2),
                 std::invalid_argument); // no TypeCode column
}

// The department is referenced by an employee, goods 10 and the store by a stock row, and goods 11
// and department 2 by nothing. The refusal comes back as an outcome, not as an exception.
TEST_P(MasterListDbTest, DeleteIsRefusedForRecordsInUse)
{
    c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES (1, '01', '销售部'), (2, '02', '采购部')"));
    c->exec(QStringLiteral("INSERT INTO B_Employ (EmployId, Code, Name, DptId) VALUES (1, '00001', '张三', 1)"));
    goods(10, QStringLiteral("000010"));
    goods(11, QStringLiteral("000011"));
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name) VALUES (1, '01', '总仓')"));
    c->exec(QStringLiteral("INSERT INTO D_Stock (GoodsId, StoreId, Quantity) VALUES (10, 1, 5)"));

    const struct
    {
        const char *table;
        const char *key;
        QVariant value;
        DeleteOutcome outcome;
    } cases[] = {
        {"B_Department", "DptId", 1, DeleteOutcome::InUse},
        {"B_Department", "DptId", QStringLiteral("2"), DeleteOutcome::Deleted}, // the key as the grid's text
        {"B_Goods", "GoodsId", 10, DeleteOutcome::InUse},
        {"B_Goods", "a.GoodsId", 11, DeleteOutcome::Deleted},
        {"B_Store", "StoreId", 1, DeleteOutcome::InUse},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.table) + " " + k.value.toString().toStdString());
        const QString table = QString::fromUtf8(k.table);
        EXPECT_EQ(deleteMasterRecord(*c, table, QString::fromUtf8(k.key), k.value), k.outcome);
        // A qualified key such as "a.GoodsId" is cut to its column name, because the check queries
        // the table directly.
        const QString keyCol = QString::fromUtf8(k.key).section(QLatin1Char('.'), -1);
        // The value is compared as a number, so the text key "2" counts the same row as the
        // integer 2.
        const int left = count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :k").arg(table, keyCol),
                               {{QStringLiteral("k"), k.value.toInt()}});
        EXPECT_EQ(left, k.outcome == DeleteOutcome::InUse ? 1 : 0);
    }
    // The connection stays usable after a refusal (no aborted transaction).
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM B_Department")), 1);
    // A table that does not exist throws instead of reporting an outcome.
    EXPECT_THROW(deleteMasterRecord(*c, QStringLiteral("B_Nothing"), QStringLiteral("Id"), 1), std::invalid_argument);
}

// For a new record, the save gives DptId one more than the stored highest (4 gives 5) and writes
// it back into the row set. The table name is accepted in any case. The log line with the user and
// the text is written with the record.
TEST_P(MasterListDbTest, SaveWritesTheRecordAndItsLogLineTogether)
{
    c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES (4, '01', '销售部')"));
    RowSet rows;
    rows.load(*c, QStringLiteral("select * from B_Department where 1<>1"));
    int row = rows.appendRow();
    rows.setValue(row, QStringLiteral("Code"), QStringLiteral("02"));
    rows.setValue(row, QStringLiteral("Name"), QStringLiteral("采购部"));
    saveMasterRecord(*c, rows, row, QStringLiteral("b_department"), QStringLiteral("DptId"), true,
                     QStringLiteral("张三"), QStringLiteral("新增部门资料"));
    EXPECT_EQ(rows.value(row, QStringLiteral("DptId")).toInt(), 5);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Department WHERE DptId = 5")).toString(),
              QStringLiteral("采购部"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M_SystemLog WHERE UserName = '张三' AND ExPlain = '新增部门资料'")), 1);
    EXPECT_FALSE(rows.hasPendingChanges());

    // An edit of the saved row is an update by its key.
    rows.setValue(row, QStringLiteral("Name"), QStringLiteral("采购一部"));
    // With the new-record flag false, the save updates the row that has the key DptId 5 and
    // inserts nothing, so the table still holds two rows.
    saveMasterRecord(*c, rows, row, QStringLiteral("B_Department"), QStringLiteral("DptId"), false,
                     QStringLiteral("张三"), QStringLiteral("修改部门资料"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Department WHERE DptId = 5")).toString(),
              QStringLiteral("采购一部"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM B_Department")), 2);

    // A refused save (the code exists) writes neither the row nor the log.
    row = rows.appendRow();
    rows.setValue(row, QStringLiteral("Code"), QStringLiteral("01"));
    rows.setValue(row, QStringLiteral("Name"), QStringLiteral("重复"));
    // Code '01' already exists, so the insert fails with a DbError. The log line of the same save
    // is not written either, which the count of one below shows, and the row keeps its pending
    // changes.
    EXPECT_THROW(saveMasterRecord(*c, rows, row, QStringLiteral("B_Department"), QStringLiteral("DptId"), true,
                                  QStringLiteral("张三"), QStringLiteral("新增部门资料")),
                 db::DbError);
    EXPECT_TRUE(rows.hasPendingChanges());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM B_Department")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M_SystemLog WHERE ExPlain = '新增部门资料'")), 1);
}

// The server ends the session in the middle of a save (after the record's
// insert, before its log line): nothing is written, and the operator reads
// that the connection broke, not that the code exists.
TEST_P(MasterListDbTest, LostConnectionDuringASaveWritesNothingAndSaysSo)
{
    // Only a server backend has a session that a trigger can end.
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "an embedded database has no session a server could end";
    // After each insert into B_Department, the trigger ends its own session, so the save fails
    // between the record and its log line.
    c->exec(QStringLiteral("CREATE FUNCTION zgt_drop_session() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                           "PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$"));
    c->exec(QStringLiteral("CREATE TRIGGER zgt_drop AFTER INSERT ON B_Department FOR EACH ROW EXECUTE FUNCTION "
                           "zgt_drop_session()"));
    RowSet rows;
    rows.load(*c, QStringLiteral("select * from B_Department where 1<>1"));
    const int row = rows.appendRow();
    rows.setValue(row, QStringLiteral("Code"), QStringLiteral("02"));
    rows.setValue(row, QStringLiteral("Name"), QStringLiteral("采购部"));
    // The save has to throw, and reaching the next line counts as a failure.
    try {
        saveMasterRecord(*c, rows, row, QStringLiteral("B_Department"), QStringLiteral("DptId"), true,
                         QStringLiteral("张三"), QStringLiteral("新增部门资料"));
        ADD_FAILURE() << "saved";
    } catch (const db::DbError &e) {
        // The kinds are compared as integers, so a mismatch prints as numbers.
        EXPECT_EQ(int(e.kind()), int(db::DbError::Kind::ConnectionLost)) << e.text().toStdString();
        // The duplicate-code text is only the message for a duplicate key. A lost connection must
        // be reported as such and not fall back to it.
        const QString shown = masterlistmsg::saveFailure(e, QStringLiteral("保存数据失败！已存在相同的代码！"));
        EXPECT_TRUE(shown.contains(QStringLiteral("连接中断"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("已存在相同的代码"))) << shown.toStdString();
    }
    c->exec(QStringLiteral("DROP TRIGGER zgt_drop ON B_Department"));
    // Both counts are zero, so the record's insert did not outlast the broken session.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM B_Department")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM M_SystemLog")), 0);
    EXPECT_TRUE(rows.hasPendingChanges()) << "the typed record is kept for another try";
}

// Every kind of failure reaches the operator with its reason.
TEST(MasterListMessages, SaveFailureNamesTheReason)
{
    using K = db::DbError::Kind;
    // Only a duplicate key shows this text verbatim. The other kinds add their own phrase, and a
    // foreign key or other error carries the error's text after "原因：".
    const QString dup = QStringLiteral("保存数据失败！已存在相同的代码！");
    const struct
    {
        K kind;
        const char *contains;
    } cases[] = {
        {K::DuplicateKey, "已存在相同的代码"},
        {K::ConnectionLost, "连接中断"},
        {K::Busy, "其他用户"},
        {K::ForeignKey, "原因：the reason"},
        {K::Other, "原因：the reason"},
    };
    for (const auto &k : cases) {
        const QString m = masterlistmsg::saveFailure(db::DbError(QStringLiteral("the reason"), k.kind), dup);
        EXPECT_TRUE(m.contains(QString::fromUtf8(k.contains))) << m.toStdString();
        EXPECT_EQ(m == dup, k.kind == K::DuplicateKey) << m.toStdString();
    }
}

// A new type code is derived from the stored codes below the parent. The misfit "0011" is not
// taken as a child of "001", so the next child stays 001002. Once 001999 exists, no child is left.
// Asking under "0011" gives the level-code message.
TEST_P(MasterListDbTest, TypeTreeCodesAndUse)
{
    const QString table = QStringLiteral("B_GoodsType");
    auto next = [&](const char *parent) { return newTypeCode(*c, table, kTypeLevelFormat, QString::fromUtf8(parent)); };
    EXPECT_EQ(next("").code, QStringLiteral("001"));
    insertType(*c, table, QStringLiteral("001"), QStringLiteral("饮料"));
    EXPECT_EQ(next("").code, QStringLiteral("002"));
    EXPECT_EQ(next("001").code, QStringLiteral("001001"));
    insertType(*c, table, QStringLiteral("001001"), QStringLiteral("果汁"));
    insertType(*c, table, QStringLiteral("0011"), QStringLiteral("不合规")); // fits no level
    EXPECT_EQ(next("001").code, QStringLiteral("001002"));
    EXPECT_EQ(next("001001").code, QStringLiteral("001001001"));
    insertType(*c, table, QStringLiteral("001999"), QStringLiteral("满"));
    EXPECT_EQ(next("001").message, masterlistmsg::tooManyChildren());
    EXPECT_EQ(next("0011").message, masterlistmsg::badLevelCode());

    // The expected list is in code string order, where "0011" sorts between "001001" and "001999".
    const QList<TypeRow> rows = loadTypes(*c, table);
    QStringList codes;
    for (const TypeRow &r : rows)
        codes << r.code;
    EXPECT_EQ(codes, (QStringList{"001", "001001", "0011", "001999"}));

    updateType(*c, table, QStringLiteral("001001"), QStringLiteral("果蔬汁"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_GoodsType WHERE Code = '001001'")).toString(),
              QStringLiteral("果蔬汁"));

    goods(1, QStringLiteral("0010001"), QStringLiteral("001"));
    const QList<TypeUsage> usages{{QStringLiteral("B_Goods"), QStringLiteral("TypeCode")}};
    // A type counts as in use when a listed table's column holds its code. Goods of type "001"
    // mark "001" but not its child, and an empty usage list never marks a type.
    EXPECT_TRUE(typeInUse(*c, usages, QStringLiteral("001")));
    EXPECT_FALSE(typeInUse(*c, usages, QStringLiteral("001001")));
    EXPECT_FALSE(typeInUse(*c, {}, QStringLiteral("001")));
    // Without 001999, the highest child is 001001 again, so the next child is 001002.
    deleteType(*c, table, QStringLiteral("001999"));
    EXPECT_EQ(next("001").code, QStringLiteral("001002"));

    // Further columns of a type table travel with the code and name.
    insertType(*c, QStringLiteral("B_IEType"), QStringLiteral("003"), QStringLiteral("杂费"),
               {{QStringLiteral("Flag"), 0}});
    EXPECT_EQ(typeValues(*c, QStringLiteral("B_IEType"), QStringLiteral("003"), {QStringLiteral("Flag")})
                  .value(QStringLiteral("Flag"))
                  .toInt(),
              0);
    updateType(*c, QStringLiteral("B_IEType"), QStringLiteral("003"), QStringLiteral("杂项收入"),
               {{QStringLiteral("Flag"), 1}});
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Flag FROM B_IEType WHERE Code = '003'")).toInt(), 1);
}

} // namespace
