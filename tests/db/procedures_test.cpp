// The procedure registry: "exec <Name> <args>" texts parsed and dispatched to
// C++ routines.
#include "db/connection.h"
#include "db/procedures.h"

#include <gtest/gtest.h>

using namespace zg;
using db::Procedures;

namespace {

// An expected argument: a text, a whole number, a decimal or NULL.
struct Arg
{
    // kind chooses whether text or number is the expected value.
    enum Kind { Text, Int, Real, Null } kind;
    QString text;
    // Whole numbers are kept here as well, and describe turns them back into qlonglong before
    // printing.
    double number;
};
Arg text(const char *s) { return {Arg::Text, QString::fromUtf8(s), 0}; }
Arg whole(qlonglong n) { return {Arg::Int, {}, double(n)}; }
Arg real(double d) { return {Arg::Real, {}, d}; }
Arg null() { return {Arg::Null, {}, 0}; }

// Describes a parsed argument in the same words as Arg, so a mismatch prints
// both sides readably.
std::string describe(const QVariant &v)
{
    // Null is checked before the type switch, so a null of any type prints as NULL.
    if (v.isNull())
        return "NULL";
    // Int and LongLong both print as "whole", so the parser may return either type for a whole
    // number and still match.
    switch (v.typeId()) {
    case QMetaType::QString: return "text '" + v.toString().toStdString() + "'";
    case QMetaType::Int:
    case QMetaType::LongLong: return "whole " + QString::number(v.toLongLong()).toStdString();
    case QMetaType::Double: return "real " + QString::number(v.toDouble(), 'g', 15).toStdString();
    // Any other type prints its type name, so an unexpected type shows up in the failure message.
    default: return std::string("other ") + v.typeName();
    }
}
std::string describe(const Arg &a)
{
    switch (a.kind) {
    case Arg::Text: return "text '" + a.text.toStdString() + "'";
    case Arg::Int: return "whole " + QString::number(qlonglong(a.number)).toStdString();
    case Arg::Real: return "real " + QString::number(a.number, 'g', 15).toStdString();
    case Arg::Null: return "NULL";
    }
    return {};
}

// Arguments are separated by commas, and spaces around them are ignored. Quoted text keeps its
// inner spaces and turns a doubled quote into one quote. Integers parse as whole numbers, decimals
// as reals, and NULL in either case as null. '12' and 'NULL' stay text because they are quoted.
// Empty or blank text gives no arguments, and ok is still true.
TEST(ParseArguments, AcceptedTexts)
{
    const struct
    {
        const char *text;
        std::vector<Arg> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"'abc'", {text("abc")}},
        {"''", {text("")}},
        {"'it''s'", {text("it's")}},
        {"''''", {text("'")}},
        {"'a''''b'", {text("a''b")}},
        {"'a, b'", {text("a, b")}},
        {"' padded '", {text(" padded ")}},
        {"'掌柜'", {text("掌柜")}},
        {"'12'", {text("12")}},
        {"'NULL'", {text("NULL")}},
        {"12", {whole(12)}},
        {"-7", {whole(-7)}},
        {"0", {whole(0)}},
        {"-3.5", {real(-3.5)}},
        {"0.25", {real(0.25)}},
        {"NULL", {null()}},
        {"null", {null()}},
        {"'text', 12, -3.5, NULL", {text("text"), whole(12), real(-3.5), null()}},
        {"  'a'  ,  2  ", {text("a"), whole(2)}},
        {"'x','y'", {text("x"), text("y")}},
        {"'2026-01-01', '2026-01-31', 1", {text("2026-01-01"), text("2026-01-31"), whole(1)}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        bool ok = false;
        const QVariantList got = Procedures::parseArguments(QString::fromUtf8(k.text), &ok);
        EXPECT_TRUE(ok);
        // ASSERT stops the case when the sizes differ, so the indexing below stays in range.
        ASSERT_EQ(got.size(), qsizetype(k.args.size()));
        for (size_t i = 0; i < k.args.size(); ++i)
            EXPECT_EQ(describe(got[i]), describe(k.args[i])) << "argument " << i;
    }
}

// Unclosed quotes, missing or extra commas, bare words and trailing characters must each set ok to
// false.
TEST(ParseArguments, MalformedTextsAreRefused)
{
    const char *cases[] = {
        "'unclosed",
        "'a''",       // the last quote is a doubled one: still open
        "abc",        // a bare word
        "12 13",      // missing comma
        "'a' 'b'",    // missing comma
        "'a',",       // trailing comma
        ",'a'",       // leading comma
        "'a',,'b'",   // empty argument
        "12abc",
        "1.2.3",
        "NULLx",
        "'a';",
    };
    for (const char *c : cases) {
        // ok starts true, so the check sees parseArguments clear it.
        bool ok = true;
        const QVariantList got = Procedures::parseArguments(QString::fromUtf8(c), &ok);
        EXPECT_FALSE(ok) << c;
    }
}

// exec or execute counts in any case when it is followed by whitespace, including a tab or
// newline, and then a name that does not start with a digit. A bare exec, exec inside a comment
// and exec inside another statement all do not count.
TEST(Procedures, IsExec)
{
    const struct
    {
        const char *sql;
        bool exec;
    } cases[] = {
        {"exec GetStock", true},
        {"EXEC GetStock 'A01', 2", true},
        {"  Exec\tGetStock", true},
        {"execute GetStock 1", true},
        {"exec\nGetStock\n'x'", true},
        {"select * from B_Goods", false},
        {"execGetStock", false},
        {"exec", false},
        {"exec 1Proc", false},
        {"-- exec GetStock", false},
        {"update X set A = 'exec P'", false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(Procedures::isExec(QString::fromUtf8(k.sql)), k.exec) << k.sql;
}

TEST(Procedures, RunDispatchesByNameInAnyCase)
{
    QVariantList seen;
    db::Connection *seenConnection = nullptr;
    int calls = 0;
    // The routine records what run passed to it: the connection, the arguments and a call count.
    // It answers with one row that holds the number of arguments.
    Procedures::add(QStringLiteral("ZgTest_Echo"), [&](db::Connection &c, const QVariantList &args) {
        ++calls;
        seenConnection = &c;
        seen = args;
        db::ResultSet r;
        r.columns = {QStringLiteral("Count")};
        r.rows = {{QVariant(qlonglong(args.size()))}};
        return r;
    });
    // Lookup ignores case, while names() keeps the case given to add.
    EXPECT_TRUE(Procedures::contains(QStringLiteral("zgtest_echo")));
    EXPECT_TRUE(Procedures::names().contains(QStringLiteral("ZgTest_Echo")));

    db::Connection c;
    // run matches the name in any case, parses the arguments and returns the routine's ResultSet
    // as it is. A doubled quote arrives as one quote.
    const db::ResultSet r = Procedures::run(c, QStringLiteral("EXEC zgtest_ECHO 'it''s', 12, NULL"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenConnection, &c);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].toString(), QStringLiteral("it's"));
    EXPECT_EQ(seen[1].toLongLong(), 12);
    EXPECT_TRUE(seen[2].isNull());
    EXPECT_EQ(r.columns, QStringList{QStringLiteral("Count")});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0][0].toInt(), 3);

    // With no arguments the routine gets an empty list.
    Procedures::run(c, QStringLiteral("exec ZgTest_Echo"));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(seen.isEmpty());

    // Malformed arguments never reach the routine.
    EXPECT_THROW(Procedures::run(c, QStringLiteral("exec ZgTest_Echo 'open")), db::DbError);
    // The count is still 2, which shows that malformed arguments throw DbError before dispatch.
    EXPECT_EQ(calls, 2);
}

// Adding a name that differs only in case replaces the earlier routine instead of adding a second
// one.
TEST(Procedures, AddingAgainReplacesTheRoutine)
{
    Procedures::add(QStringLiteral("ZgTest_Twice"), [](db::Connection &, const QVariantList &) {
        db::ResultSet r;
        r.columns = {QStringLiteral("first")};
        return r;
    });
    Procedures::add(QStringLiteral("ZGTEST_TWICE"), [](db::Connection &, const QVariantList &) {
        db::ResultSet r;
        r.columns = {QStringLiteral("second")};
        return r;
    });
    db::Connection c;
    EXPECT_EQ(Procedures::run(c, QStringLiteral("exec zgtest_twice")).columns, QStringList{QStringLiteral("second")});
    // The filter ignores case, so exactly one entry is found whatever case each add used.
    EXPECT_EQ(Procedures::names().filter(QStringLiteral("zgtest_twice"), Qt::CaseInsensitive).size(), 1);
}

// An unknown routine, whether reached through run or call, and text that is not an exec each throw
// DbError.
TEST(Procedures, UnknownRoutineOrNoExecThrows)
{
    db::Connection c;
    EXPECT_THROW(Procedures::run(c, QStringLiteral("exec ZgTest_NoSuchRoutine 1")), db::DbError);
    EXPECT_THROW(Procedures::call(c, QStringLiteral("ZgTest_NoSuchRoutine"), {}), db::DbError);
    EXPECT_THROW(Procedures::run(c, QStringLiteral("select 1")), db::DbError);
}

} // namespace
