// The database routines: SQL scripts split at GO lines, and creating,
// finding and dropping databases on both backends.
#include "common/testenv.h"
#include "db/dbutils.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;
using db::Connection;

namespace {

// Every script failure message must start with this prefix. The failure test also checks that some
// reason text follows it.
const QString kScriptError = QStringLiteral("执行SQL脚本文件错！原因：");

// ---------------------------------------------------------------------------
// The GO rule.

TEST(SplitSqlBatches, OnlyALineThatIsExactlyGoSeparates)
{
    // Each case gives an input and the batches expected once blank-only batches are dropped. Every
    // expected batch ends its lines with CRLF, even when the input uses bare LF.
    const struct
    {
        const char *what;
        QString text;
        QStringList batches;
    } cases[] = {
        {"upper case", QStringLiteral("A\nGO\nB\n"), {QStringLiteral("A\r\n"), QStringLiteral("B\r\n")}},
        {"lower case", QStringLiteral("A\ngo\nB\n"), {QStringLiteral("A\r\n"), QStringLiteral("B\r\n")}},
        {"mixed case", QStringLiteral("A\nGo\nB\ngO\nC"),
         {QStringLiteral("A\r\n"), QStringLiteral("B\r\n"), QStringLiteral("C\r\n")}},
        {"blank before", QStringLiteral("A\n GO\nB\n"), {QStringLiteral("A\r\n GO\r\nB\r\n")}},
        {"blank after", QStringLiteral("A\nGO \nB\n"), {QStringLiteral("A\r\nGO \r\nB\r\n")}},
        {"tab before", QStringLiteral("A\n\tGO\nB\n"), {QStringLiteral("A\r\n\tGO\r\nB\r\n")}},
        {"semicolon after", QStringLiteral("A\nGO;\nB\n"), {QStringLiteral("A\r\nGO;\r\nB\r\n")}},
        {"comment after", QStringLiteral("A\nGO --x\nB\n"), {QStringLiteral("A\r\nGO --x\r\nB\r\n")}},
        {"longer word", QStringLiteral("A\nGOTO\nB\n"), {QStringLiteral("A\r\nGOTO\r\nB\r\n")}},
        {"inside a statement", QStringLiteral("SELECT 1 AS GO\n"), {QStringLiteral("SELECT 1 AS GO\r\n")}},
        {"last batch without GO", QStringLiteral("A\nGO\nB\nC"),
         {QStringLiteral("A\r\n"), QStringLiteral("B\r\nC\r\n")}},
        {"GO on the last line without newline", QStringLiteral("A\nB\nGO"), {QStringLiteral("A\r\nB\r\n")}},
        {"CRLF file", QStringLiteral("A\r\nB\r\nGO\r\nC\r\ngo\r\n"),
         {QStringLiteral("A\r\nB\r\n"), QStringLiteral("C\r\n")}},
        {"CRLF file, blank before GO", QStringLiteral("A\r\n GO\r\nC\r\n"), {QStringLiteral("A\r\n GO\r\nC\r\n")}},
        {"no GO at all", QStringLiteral("A;\nB;\n"), {QStringLiteral("A;\r\nB;\r\n")}},
    };
    // Worked case: "A\nGO\nB\n" gives "A\r\n" and "B\r\n". The GO line belongs to neither batch,
    // while " GO" (blank before it) stays inside the single batch.
    for (const auto &k : cases) {
        // Batches holding nothing but blanks carry no statement; whether they
        // are listed does not matter.
        QStringList got = db::splitSqlBatches(k.text);
        // A GO on the final line can leave an empty or blank batch after it. Dropping those keeps
        // the comparison about the batches that carry statements.
        got.removeIf([](const QString &b) { return b.trimmed().isEmpty(); });
        // The case name is printed with any mismatch, so a failing row can be told apart in the
        // loop.
        EXPECT_EQ(got, k.batches) << k.what;
    }
}

// ---------------------------------------------------------------------------
// Running scripts.

class SqlScript : public BackendTest
{
protected:
    // Each call writes a new file (script1.sql, script2.sql and so on) in the fixture's temporary
    // folder, so the cases in a loop never overwrite each other. A failed write is recorded as a
    // test failure, but the path is still returned so the test goes on.
    QString writeScript(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("script%1.sql").arg(++count));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    // Reads the Id column as strings in ascending order, so the comparisons do not depend on the
    // order the server returns rows in.
    QStringList ids(Connection &c, const QString &table)
    {
        QStringList out;
        QSqlQuery q = c.exec(QStringLiteral("SELECT Id FROM %1 ORDER BY Id").arg(table));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // The folder and every script written into it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    int count = 0;
};

TEST_P(SqlScript, RunsEveryBatchOfACrlfScript)
{
    // The script separates its batches with "go" and "Go" and uses CRLF line ends throughout. Row
    // 2 holds non-ASCII text, to check that it survives reading the file and inserting.
    auto c = newDatabase(QStringLiteral("script"));
    const QString path = writeScript("CREATE TABLE S1 (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(20))\r\n"
                                     "go\r\n"
                                     "INSERT INTO S1 VALUES (1, 'a');\r\n"
                                     "INSERT INTO S1 VALUES (2, '掌柜');\r\n"
                                     "Go\r\n"
                                     "INSERT INTO S1 VALUES (3, 'c')\r\n");
    // The recorder collects the messages shown while it is alive. An empty list means the run
    // reported nothing.
    MessageRecorder rec;
    EXPECT_TRUE(db::RunSqlScript(*c, path));
    EXPECT_TRUE(rec.texts.isEmpty()) << rec.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ids(*c, QStringLiteral("S1")), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM S1 WHERE Id = 2")).toString(), QStringLiteral("掌柜"));
}

// A line that only looks like GO stays in its batch, where the server reads
// it as part of the statement and refuses the batch.
TEST_P(SqlScript, ALineThatIsNotExactlyGoDoesNotSeparate)
{
    auto c = newDatabase(QStringLiteral("notgo"));
    c->exec(QStringLiteral("CREATE TABLE S2 (Id INTEGER NOT NULL PRIMARY KEY)"));
    // When the line separates, both inserts run in their own batches. When it does not, the whole
    // text is one batch that fails, so exactly one message is recorded and neither row is present.
    const struct
    {
        QByteArray line;
        bool separates;
    } cases[] = {{"GO", true}, {"go", true}, {"Go", true}, {" GO", false}, {"GO ", false}, {"GO;", false},
                 {"GO --x", false}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.line.toStdString());
        // Clears the rows left by the previous case, so each case starts from an empty table.
        c->exec(QStringLiteral("DELETE FROM S2"));
        const QString path = writeScript("INSERT INTO S2 VALUES (1)\n" + k.line + "\nINSERT INTO S2 VALUES (2)\n");
        MessageRecorder rec;
        EXPECT_EQ(db::RunSqlScript(*c, path), k.separates);
        EXPECT_EQ(rec.texts.size(), k.separates ? 0 : 1);
        const QStringList expected = k.separates ? QStringList{QStringLiteral("1"), QStringLiteral("2")} : QStringList{};
        EXPECT_EQ(ids(*c, QStringLiteral("S2")), expected);
    }
}

TEST_P(SqlScript, FailureInTheThirdBatchKeepsTheFirstTwo)
{
    auto c = newDatabase(QStringLiteral("fail3"));
    // The first batch both creates the table and inserts row 1. The third batch targets a table
    // that does not exist, so the fourth batch must never run.
    const QString path = writeScript("CREATE TABLE S3 (Id INTEGER NOT NULL PRIMARY KEY);\n"
                                     "INSERT INTO S3 VALUES (1)\n"
                                     "GO\n"
                                     "INSERT INTO S3 VALUES (2)\n"
                                     "GO\n"
                                     "INSERT INTO S3_Missing VALUES (3)\n"
                                     "GO\n"
                                     "INSERT INTO S3 VALUES (4)\n"
                                     "GO\n");
    MessageRecorder rec;
    EXPECT_FALSE(db::RunSqlScript(*c, path));
    // The failure produces exactly one message: the error prefix followed by a reason, with an
    // empty caption.
    ASSERT_EQ(rec.texts.size(), 1);
    EXPECT_TRUE(rec.texts[0].startsWith(kScriptError)) << rec.texts[0].toStdString();
    EXPECT_GT(rec.texts[0].size(), kScriptError.size()) << "the reason is missing";
    EXPECT_EQ(rec.captions[0], QString());
    // Rows 1 and 2 from the batches before the failure remain, and row 4 is absent.
    EXPECT_EQ(ids(*c, QStringLiteral("S3")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

ZG_BOTH_BACKENDS(SqlScript);

TEST(SqlScriptFile, MissingFileIsReportedWithItsFullPath)
{
    QTemporaryDir dir;
    // The absolute path is inside a fresh temporary folder, so the file cannot exist.
    const QString absolute = dir.filePath(QStringLiteral("none.sql"));
    const QString relative = QStringLiteral("zg_no_such_folder/none.sql");
    const struct
    {
        QString given;
        QString full;
    } cases[] = {{absolute, absolute}, {relative, QDir::currentPath() + QLatin1Char('/') + relative}};
    Connection c; // never reached: the file is checked first
    for (const auto &k : cases) {
        MessageRecorder rec;
        EXPECT_FALSE(db::RunSqlScript(c, k.given));
        // Only the missing-file message with the full path is shown, under its own caption.
        EXPECT_EQ(rec.texts, QStringList{QStringLiteral("文件%1不存在!").arg(k.full)});
        EXPECT_EQ(rec.captions, QStringList{QStringLiteral("提示")});
    }
}

// ---------------------------------------------------------------------------
// Databases on the server.

class Databases : public BackendTest
{
};

TEST_P(Databases, CreateFindAndDrop)
{
    // A name unique to this run, so it cannot clash with a database left from earlier runs.
    const QString name = server->uniqueName(QStringLiteral("cdd"));
    EXPECT_FALSE(db::DatabaseExists(msdb, name));
    ASSERT_TRUE(db::CreateDatabase(msdb, name));
    EXPECT_TRUE(db::DatabaseExists(msdb, name));
    // Creating a name that already exists returns false instead of succeeding a second time.
    EXPECT_FALSE(db::CreateDatabase(msdb, name)) << "an existing database is not created again";

    {
        // While this connection is open on the new database, the drop is refused, and the data it
        // wrote stays readable. The drop below succeeds only after the connection leaves scope at
        // the end of the block.
        Connection user;
        ASSERT_TRUE(user.open(server->settings(), name));
        user.exec(QStringLiteral("CREATE TABLE T_Used (Id INTEGER)"));
        user.exec(QStringLiteral("INSERT INTO T_Used VALUES (1)"));
        EXPECT_FALSE(db::DropDatabase(msdb, name)) << "a database in use by another connection";
        EXPECT_TRUE(db::DatabaseExists(msdb, name));
        EXPECT_EQ(user.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Used")).toInt(), 1);
    }

    EXPECT_TRUE(db::DropDatabase(msdb, name));
    EXPECT_FALSE(db::DatabaseExists(msdb, name));
    EXPECT_FALSE(db::DropDatabase(msdb, name)) << "a missing database";
    // After creating and dropping, the admin connection still points at msdb and still answers
    // queries.
    EXPECT_EQ(msdb.database(), QStringLiteral("msdb"));
    EXPECT_EQ(msdb.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

TEST_P(Databases, CurrentDatabaseOfTheConnectionItselfIsNotDropped)
{
    QString name;
    auto c = newDatabase(QStringLiteral("self"), &name);
    // A connection cannot drop the database it is currently using. The database must still exist
    // afterwards, and the connection must keep working.
    EXPECT_FALSE(db::DropDatabase(*c, name));
    EXPECT_TRUE(db::DatabaseExists(msdb, name));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

TEST_P(Databases, ServerDataPathIsAFolderWithATrailingSeparator)
{
    QString name;
    auto c = newDatabase(QStringLiteral("path"), &name);
    const QString path = db::GetServerDataPath(*c);
    // With SQLite, the data path is the absolute form of the configured server folder plus '/'.
    // The other backend may report an empty path, in which case the folder checks are skipped.
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(path, QDir(server->settings().server).absolutePath() + QLatin1Char('/'));
    } else if (!path.isEmpty()) {
        // The test server runs on this machine.
        EXPECT_TRUE(path.endsWith(QLatin1Char('/'))) << path.toStdString();
        EXPECT_TRUE(QDir(path).isAbsolute()) << path.toStdString();
        EXPECT_TRUE(QDir(path).exists()) << path.toStdString();
    }
    // Asking does not change the current database.
    EXPECT_EQ(c->database(), name);
    // Creating and counting a table after the call confirms that the connection still works inside
    // its own database.
    c->exec(QStringLiteral("CREATE TABLE T_Here (Id INTEGER)"));
    EXPECT_TRUE(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_Here")).isValid());
}

// Only what the program made is dropped: a database another program keeps
// on the same server, the registry and the server's own databases stay.
TEST_P(Databases, DropRefusesWhatIsNotOurs)
{
    const QString foreign = server->uniqueName(QStringLiteral("payroll"));
    // Builds a database on the same server that this program did not create, holding three payroll
    // rows.
    makeForeignDatabase(*server, msdb, foreign);
    // The list includes "MSDB" as well as "msdb", so the refusal must not depend on letter case.
    // It also covers "postgres" and "template1".
    for (const QString &name : {foreign, QStringLiteral("msdb"), QStringLiteral("MSDB"), QStringLiteral("postgres"),
                                QStringLiteral("template1")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(db::DropDatabase(msdb, name));
        // CreateDatabase returns false for each of these names as well.
        EXPECT_FALSE(db::CreateDatabase(msdb, name));
    }
    // The foreign database keeps all three of its rows.
    EXPECT_EQ(payrollRows(*server, foreign), 3);
    EXPECT_EQ(msdb.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

ZG_BOTH_BACKENDS(Databases);

// The books of a shop: a data folder the program makes is its owner's
// alone, and so are the registry and account files in it.
TEST(DataFolder, MadeForItsOwnerOnly)
{
    QTemporaryDir dir;
    db::ServerSettings s;
    s.driver = db::Driver::Sqlite;
    // The folder does not exist yet, so opening the connection has to create it.
    s.server = dir.filePath(QStringLiteral("new/Zhanggui"));
    Connection c;
    ASSERT_TRUE(c.open(s, QStringLiteral("msdb")));
    // Creating "shop" makes a second database file next to the registry file msdb.db.
    ASSERT_TRUE(db::CreateDatabase(c, QStringLiteral("shop")));
    // In Qt's permission flags, 0x0077 covers the read, write and execute bits for group and
    // others. The result must be empty, leaving access for the owner only.
    EXPECT_EQ(QFile::permissions(s.server) & 0x0077, QFileDevice::Permissions()) << "folder open to others";
    // The same owner-only check applies to both the registry file and the new database file.
    for (const QString &f : {QStringLiteral("msdb.db"), QStringLiteral("shop.db")})
        EXPECT_EQ(QFile::permissions(QDir(s.server).filePath(f)) & 0x0077, QFileDevice::Permissions()) << f.toStdString();
}

} // namespace
