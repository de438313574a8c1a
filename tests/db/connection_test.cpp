// The connection layer: bound values, database names, switching the current
// database, transactions, dates and times, and recovery from a lost
// connection, on both backends.
#include "common/testenv.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "db/schema.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <stdexcept>

using namespace zg;
using namespace zg::test;
using db::Connection;
using db::DbError;
using db::Transaction;

namespace {

QStringList column(Connection &c, const QString &sql, const QVariantMap &params = {})
{
    QStringList out;
    QSqlQuery q = c.exec(sql, params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// ---------------------------------------------------------------------------
// Values reach the server only as bound parameters.

class BoundValues : public BackendTest
{
protected:
    std::unique_ptr<Connection> goodsTable(const QString &stem)
    {
        auto c = newDatabase(stem);
        c->exec(QStringLiteral("CREATE TABLE B_Goods (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(200))"));
        return c;
    }
};

TEST_P(BoundValues, TextsPassThroughNamedParametersUnchanged)
{
    auto c = goodsTable(QStringLiteral("bind"));
    const QString values[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("''"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("100%"),
        QStringLiteral("a;b"),
        QStringLiteral("C:\\temp\\new"),
        QStringLiteral("end\\"),
        QStringLiteral("\\'"),
        QStringLiteral("--"),
        QStringLiteral("a -- b /* c */"),
        QStringLiteral("掌柜的店 · 进销存"),
        QStringLiteral("x'; DROP TABLE B_Goods; --"),
        QStringLiteral("'; DELETE FROM B_Goods WHERE '1'='1"),
        QStringLiteral(""),
        QStringLiteral("  padded  "),
        QStringLiteral(":Name"),
        QStringLiteral("? $1 %s"),
        QStringLiteral("tab\there\nline two"),
    };
    int id = 0;
    for (const QString &v : values)
        c->exec(QStringLiteral("INSERT INTO B_Goods (Id, Name) VALUES (:Id, :Name)"),
                {{QStringLiteral("Id"), ++id}, {QStringLiteral("Name"), v}});

    id = 0;
    for (const QString &v : values) {
        SCOPED_TRACE(v.toStdString());
        QSqlQuery q = c->exec(QStringLiteral("SELECT Name, CASE WHEN Name IS NULL THEN 1 ELSE 0 END "
                                             "FROM B_Goods WHERE Id = :Id"),
                              {{QStringLiteral("Id"), ++id}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), v);
        EXPECT_EQ(q.value(1).toInt(), 0) << "an empty text must not turn into NULL";
        // The same text bound in a condition finds exactly its own row.
        EXPECT_EQ(column(*c, QStringLiteral("SELECT Id FROM B_Goods WHERE Name = :Name"),
                         {{QStringLiteral("Name"), v}}),
                  QStringList{QString::number(id)});
    }
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Goods")).toInt(), id);
}

TEST_P(BoundValues, ColonsInsideQuotedLiteralsAreNotParameters)
{
    auto c = goodsTable(QStringLiteral("colon"));
    c->exec(QStringLiteral("INSERT INTO B_Goods (Id, Name) VALUES (1, 'at 10:30 :Name')"));
    c->exec(QStringLiteral("INSERT INTO B_Goods (Id, Name) VALUES (:Id, 'x:y')"), {{QStringLiteral("Id"), 2}});
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Goods WHERE Id = 1")).toString(),
              QStringLiteral("at 10:30 :Name"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Goods WHERE Id = :Id AND Name <> ':Id'"),
                        {{QStringLiteral("Id"), 2}})
                  .toString(),
              QStringLiteral("x:y"));
}

TEST_P(BoundValues, OneParameterUsedTwice)
{
    auto c = goodsTable(QStringLiteral("twice"));
    c->exec(QStringLiteral("INSERT INTO B_Goods (Id, Name) VALUES (1, 'A1'), (2, 'B2'), (3, 'C3')"));
    EXPECT_EQ(sorted(column(*c, QStringLiteral("SELECT Name FROM B_Goods WHERE Name = :v OR Name = :w OR Id = :v2"),
                            {{QStringLiteral("v"), QStringLiteral("A1")},
                             {QStringLiteral("w"), QStringLiteral("C3")},
                             {QStringLiteral("v2"), 9}})),
              (QStringList{QStringLiteral("A1"), QStringLiteral("C3")}));
    EXPECT_EQ(column(*c, QStringLiteral("SELECT Name FROM B_Goods WHERE Name >= :v AND Name <= :v"),
                     {{QStringLiteral("v"), QStringLiteral("B2")}}),
              QStringList{QStringLiteral("B2")});
}

TEST_P(BoundValues, LikePatternWithEscapedWildcards)
{
    auto c = goodsTable(QStringLiteral("like"));
    const QStringList names = {QStringLiteral("50% off"),   QStringLiteral("500 off"),
                               QStringLiteral("50 percent"), QStringLiteral("a_b"),
                               QStringLiteral("axb"),        QStringLiteral("O'Brien"),
                               QStringLiteral("back\\slash"), QStringLiteral("掌柜的店")};
    QSqlQuery ins = c->prepare(QStringLiteral("INSERT INTO B_Goods (Id, Name) VALUES (:Id, :Name)"));
    for (int i = 0; i < names.size(); ++i)
        c->run(ins, {{QStringLiteral("Id"), i + 1}, {QStringLiteral("Name"), names[i]}});

    const struct
    {
        QString pattern;
        QStringList found;
    } cases[] = {
        {QStringLiteral("50\\%%"), {QStringLiteral("50% off")}},
        {QStringLiteral("%\\%%"), {QStringLiteral("50% off")}},
        {QStringLiteral("50%"), {QStringLiteral("50 percent"), QStringLiteral("50% off"), QStringLiteral("500 off")}},
        {QStringLiteral("a\\_b"), {QStringLiteral("a_b")}},
        {QStringLiteral("a_b"), {QStringLiteral("a_b"), QStringLiteral("axb")}},
        {QStringLiteral("%'%"), {QStringLiteral("O'Brien")}},
        {QStringLiteral("%\\\\%"), {QStringLiteral("back\\slash")}},
        {QStringLiteral("%掌柜%"), {QStringLiteral("掌柜的店")}},
        {QStringLiteral("%'; DROP TABLE B_Goods; --%"), {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.pattern.toStdString());
        EXPECT_EQ(sorted(column(*c, QStringLiteral("SELECT Name FROM B_Goods WHERE Name LIKE :p ESCAPE '\\'"),
                                {{QStringLiteral("p"), k.pattern}})),
                  sorted(k.found));
    }
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Goods")).toInt(), names.size());
}

ZG_BOTH_BACKENDS(BoundValues);

// ---------------------------------------------------------------------------
// Database names.

TEST(DatabaseName, AcceptsLettersDigitsAndUnderscoreOnly)
{
    const struct
    {
        QString name;
        bool valid;
    } cases[] = {
        {QStringLiteral("msdb"), true},
        {QStringLiteral("A"), true},
        {QStringLiteral("_x"), true},
        {QStringLiteral("Acct_2024"), true},
        {QStringLiteral("VSample03"), true},
        {QString(60, QLatin1Char('a')), true},
        {QString(61, QLatin1Char('a')), false},
        {QString(), false},
        {QStringLiteral("1abc"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral(" ab"), false},
        {QStringLiteral("ab "), false},
        {QStringLiteral("a'b"), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("a;b"), false},
        {QStringLiteral("a.b"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("../msdb"), false},
        {QStringLiteral("a-b"), false},
        {QStringLiteral("abc\n"), false},
        {QStringLiteral("x\"; DROP DATABASE msdb; --"), false},
    };
    for (const auto &k : cases)
        EXPECT_EQ(db::isValidDatabaseName(k.name), k.valid) << '"' << k.name.toStdString() << '"';
}

const QStringList &badNames()
{
    static const QStringList names = {QString(),
                                      QStringLiteral("1abc"),
                                      QStringLiteral("a b"),
                                      QStringLiteral("a'b"),
                                      QStringLiteral("a;b"),
                                      QStringLiteral("a.b"),
                                      QStringLiteral("a/b"),
                                      QString(61, QLatin1Char('z')),
                                      QStringLiteral("x\"; DROP DATABASE msdb; --")};
    return names;
}

class DatabaseNames : public BackendTest
{
protected:
    // Entries of the SQLite data folder; PostgreSQL is checked name by name
    // with onServer(), since other tests create databases meanwhile.
    QStringList serverContents()
    {
        if (GetParam() == Backend::Sqlite)
            return QDir(server->settings().server).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        return {};
    }
    bool onServer(const QString &name)
    {
        if (GetParam() == Backend::Sqlite)
            return QFileInfo::exists(QDir(server->settings().server).filePath(name + QStringLiteral(".db")));
        return msdb.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{QStringLiteral("n"), name}})
            .isValid();
    }
};

TEST_P(DatabaseNames, InvalidNamesAreRefusedWithoutTouchingTheServer)
{
    const QStringList before = serverContents();
    for (const QString &bad : badNames()) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(db::CreateDatabase(msdb, bad));
        EXPECT_FALSE(db::DatabaseExists(msdb, bad));
        EXPECT_FALSE(db::DropDatabase(msdb, bad));
        EXPECT_FALSE(db::UseDatabase(msdb, bad));
        QString error;
        EXPECT_FALSE(msdb.use(bad, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(msdb.database(), QStringLiteral("msdb"));

        if (bad.isEmpty())
            continue; // opening with no name means the registry
        Connection fresh;
        error.clear();
        EXPECT_FALSE(fresh.open(server->settings(), bad, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(fresh.isOpen());
        EXPECT_FALSE(onServer(bad));
    }
    EXPECT_EQ(serverContents(), before);
    // The registry connection was never disturbed.
    EXPECT_TRUE(msdb.isOpen());
    EXPECT_EQ(msdb.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

ZG_BOTH_BACKENDS(DatabaseNames);

// A name leading out of the data folder must never reach the file system.
TEST(DatabaseNameSqlite, PathLikeNamesStayOutOfTheFileSystem)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString data = root.filePath(QStringLiteral("data"));
    const QString victim = root.filePath(QStringLiteral("victim.db"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database of the data folder");
    }
    db::ServerSettings s;
    s.driver = db::Driver::Sqlite;
    s.server = data;

    // A refused open does not even create the data folder.
    Connection c;
    EXPECT_FALSE(c.open(s, QStringLiteral("../victim")));
    EXPECT_FALSE(QFileInfo::exists(data));

    ASSERT_TRUE(c.open(s, QStringLiteral("msdb")));
    EXPECT_FALSE(db::DatabaseExists(c, QStringLiteral("../victim")));
    EXPECT_FALSE(db::DropDatabase(c, QStringLiteral("../victim")));
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_FALSE(db::CreateDatabase(c, QStringLiteral("../created")));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("created.db"))));
    EXPECT_FALSE(c.use(QStringLiteral("../victim")));
    EXPECT_EQ(c.database(), QStringLiteral("msdb"));
}

// ---------------------------------------------------------------------------
// Switching the current database.

class SwitchDatabase : public BackendTest
{
};

TEST_P(SwitchDatabase, UseShowsEachDatabaseOnlyItsOwnData)
{
    QString a, b;
    {
        auto ca = newDatabase(QStringLiteral("usea"), &a);
        ca->exec(QStringLiteral("CREATE TABLE T_Only (Val VARCHAR(10))"));
        ca->exec(QStringLiteral("INSERT INTO T_Only VALUES ('A')"));
        auto cb = newDatabase(QStringLiteral("useb"), &b);
        cb->exec(QStringLiteral("CREATE TABLE T_Only (Val VARCHAR(10))"));
        cb->exec(QStringLiteral("INSERT INTO T_Only VALUES ('B')"));
    }
    Connection shared;
    ASSERT_TRUE(shared.open(server->settings(), QString()));
    EXPECT_EQ(shared.database(), QStringLiteral("msdb"));

    const QString steps[] = {a, b, QStringLiteral("msdb"), a};
    for (const QString &target : steps) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(db::UseDatabase(shared, target));
        EXPECT_EQ(shared.database(), target);
        if (target == QLatin1String("msdb"))
            EXPECT_THROW(shared.exec(QStringLiteral("SELECT Val FROM T_Only")), DbError);
        else
            EXPECT_EQ(column(shared, QStringLiteral("SELECT Val FROM T_Only")),
                      QStringList{target == a ? QStringLiteral("A") : QStringLiteral("B")});
    }
}

// Sessions plan for solid-state disks and without the JIT compiler where
// the server was left at PostgreSQL's defaults; what an administrator set
// for the database stays.
TEST_P(SwitchDatabase, SessionsLeaveTheServersDefaultsButNotAnAdministratorsValues)
{
    if (GetParam() != Backend::Postgres)
        GTEST_SKIP() << "PostgreSQL's planner settings";
    QString name;
    auto first = newDatabase(QStringLiteral("plan"), &name);
    EXPECT_EQ(first->scalar(QStringLiteral("SELECT current_setting('random_page_cost')")).toString(), QStringLiteral("1.1"));
    EXPECT_EQ(first->scalar(QStringLiteral("SELECT current_setting('jit')")).toString(), QStringLiteral("off"));
    first->exec(QStringLiteral("ALTER DATABASE %1 SET jit = on").arg(name));
    first->exec(QStringLiteral("ALTER DATABASE %1 SET random_page_cost = 2").arg(name));
    Connection second;
    ASSERT_TRUE(second.open(server->settings(), name));
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT current_setting('random_page_cost')")).toString(), QStringLiteral("2"));
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT current_setting('jit')")).toString(), QStringLiteral("on"));
}

// SQLite plans with statistics of the indexes a connection's statements
// used: they are gathered when it closes, where none were kept before.
TEST_P(SwitchDatabase, SqliteGathersItsStatisticsWhenAConnectionCloses)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "PostgreSQL gathers its own (autovacuum)";
    QString name;
    {
        auto c = newDatabase(QStringLiteral("stats"), &name);
        c->execBatch(QStringLiteral("CREATE TABLE T_Line (Id INTEGER PRIMARY KEY, GoodsId INT);"
                                    "CREATE INDEX ix_t_line_goodsid ON T_Line (GoodsId);"
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                    "INSERT INTO T_Line (GoodsId) SELECT i % 50 FROM n"));
        c->exec(QStringLiteral("SELECT Id FROM T_Line WHERE GoodsId = 7"));
    }
    Connection again;
    ASSERT_TRUE(again.open(server->settings(), name));
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")).toInt(), 1);
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT count(*) FROM sqlite_stat1 WHERE idx = 'ix_t_line_goodsid'")).toInt(), 1);
}

TEST_P(SwitchDatabase, FailedUseKeepsThePreviousDatabase)
{
    QString a;
    {
        auto ca = newDatabase(QStringLiteral("keep"), &a);
        ca->exec(QStringLiteral("CREATE TABLE T_Only (Val VARCHAR(10))"));
        ca->exec(QStringLiteral("INSERT INTO T_Only VALUES ('A')"));
    }
    Connection shared;
    ASSERT_TRUE(shared.open(server->settings(), a));
    const QString missing = server->uniqueName(QStringLiteral("missing"));

    QString error;
    EXPECT_FALSE(shared.use(missing, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(db::UseDatabase(shared, missing));
    EXPECT_EQ(shared.database(), a);
    EXPECT_TRUE(shared.isOpen());
    EXPECT_EQ(column(shared, QStringLiteral("SELECT Val FROM T_Only")), QStringList{QStringLiteral("A")});
    // Trying a missing database does not create it.
    EXPECT_FALSE(db::DatabaseExists(msdb, missing));
}

ZG_BOTH_BACKENDS(SwitchDatabase);

// ---------------------------------------------------------------------------
// Transactions.

class Transactions : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString name;
        c = newDatabase(QStringLiteral("tx"), &name);
        c->exec(QStringLiteral("CREATE TABLE T_Tx (Id INTEGER NOT NULL PRIMARY KEY)"));
        ASSERT_TRUE(observer.open(server->settings(), name));
    }
    void TearDown() override
    {
        observer.close();
        c.reset();
        BackendTest::TearDown();
    }
    void insert(int id) { c->exec(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)"), {{QStringLiteral("Id"), id}}); }
    // Rows committed, as another connection sees them.
    QStringList committed() { return sorted(column(observer, QStringLiteral("SELECT Id FROM T_Tx"))); }

    std::unique_ptr<Connection> c;
    Connection observer;
};

TEST_P(Transactions, GuardRollsBackUnlessCommitted)
{
    {
        Transaction tx(*c);
        insert(1);
        EXPECT_TRUE(c->inTransaction());
    }
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_Tx")).toInt(), 0);

    try {
        Transaction tx(*c);
        insert(2);
        throw std::runtime_error("refused");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(committed().isEmpty());

    {
        Transaction tx(*c);
        insert(3);
        tx.commit();
    }
    EXPECT_EQ(committed(), QStringList{QStringLiteral("3")});
}

TEST_P(Transactions, NestedGuardsShareTheOuterTransaction)
{
    {
        Transaction outer(*c);
        insert(1);
        {
            Transaction inner(*c);
            insert(2);
            inner.commit();
        }
        EXPECT_TRUE(c->inTransaction());
        EXPECT_TRUE(committed().isEmpty()) << "the inner commit must not end the outer transaction";
        outer.commit();
    }
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(committed(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_P(Transactions, InnerRollbackEndsTheWholeTransaction)
{
    {
        Transaction outer(*c);
        insert(1);
        {
            Transaction inner(*c);
            insert(2);
        }
        EXPECT_FALSE(c->inTransaction());
        // The outer work is gone too; committing it must not pretend success.
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_TRUE(committed().isEmpty());

    // The connection is ready for the next unit of work.
    {
        Transaction tx(*c);
        insert(3);
        tx.commit();
    }
    EXPECT_EQ(committed(), QStringList{QStringLiteral("3")});
}

TEST_P(Transactions, FailedStatementInsideIsRolledBackWithTheRest)
{
    {
        Transaction tx(*c);
        insert(1);
        EXPECT_THROW(insert(1), DbError); // duplicate key
    }
    EXPECT_TRUE(committed().isEmpty());
    insert(5);
    EXPECT_EQ(committed(), QStringList{QStringLiteral("5")});
}

// A caller that swallows the failure of an inner unit of work must not get
// the rest of the outer work committed behind its back: after the inner
// guard rolled back, every statement is refused until the outermost guard
// ends, and that ends in nothing committed.
TEST_P(Transactions, SwallowedInnerFailureNeverLetsTheOuterWorkRunAlone)
{
    const struct
    {
        const char *what;
        std::function<void()> inner;
    } failures[] = {
        {"inner guard left without commit",
         [&] {
             Transaction inner(*c);
             insert(2);
             throw std::runtime_error("refused");
         }},
        {"failing statement inside the inner guard",
         [&] {
             Transaction inner(*c);
             insert(2);
             insert(1); // duplicate key
             inner.commit();
         }},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        {
            Transaction outer(*c);
            insert(1);
            try {
                f.inner();
            } catch (const std::exception &) {
                // swallowed
            }
            EXPECT_FALSE(c->inTransaction());
            EXPECT_THROW(insert(3), DbError) << "outer work ran outside a transaction";
            EXPECT_THROW(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_Tx")), DbError);
            EXPECT_THROW(outer.commit(), DbError) << "the outer commit pretends success";
        }
        EXPECT_TRUE(committed().isEmpty());
        // The next unit of work runs normally.
        {
            Transaction tx(*c);
            insert(4);
            tx.commit();
        }
        EXPECT_EQ(committed(), QStringList{QStringLiteral("4")});
        c->exec(QStringLiteral("DELETE FROM T_Tx"));
    }
}

// Failures carry their kind, decided in the db layer from each backend's
// codes; nothing above it reads a native code.
TEST_P(Transactions, ErrorsCarryTheirKind)
{
    c->exec(QStringLiteral("CREATE TABLE T_Parent (Id integer PRIMARY KEY, Name varchar(10) NOT NULL)"));
    c->exec(QStringLiteral("CREATE TABLE T_Child (Id integer, ParentId integer REFERENCES T_Parent (Id))"));
    c->exec(QStringLiteral("INSERT INTO T_Parent VALUES (1, 'a')"));
    c->exec(QStringLiteral("INSERT INTO T_Child VALUES (1, 1)"));
    insert(1);
    const struct
    {
        const char *what;
        const char *sql;
        DbError::Kind kind;
    } cases[] = {
        {"primary key", "INSERT INTO T_Tx (Id) VALUES (1)", DbError::Kind::DuplicateKey},
        {"reference to a missing row", "INSERT INTO T_Child VALUES (2, 99)", DbError::Kind::ForeignKey},
        {"deleting a used row", "DELETE FROM T_Parent WHERE Id = 1", DbError::Kind::ForeignKey},
        {"not null", "INSERT INTO T_Parent VALUES (2, NULL)", DbError::Kind::Other},
        {"syntax", "SELEKT 1", DbError::Kind::Other},
        {"unknown table", "SELECT * FROM T_Nowhere", DbError::Kind::Other},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        try {
            c->exec(QString::fromUtf8(k.sql));
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(int(e.kind()), int(k.kind)) << e.text().toStdString();
            EXPECT_FALSE(e.text().isEmpty());
        }
    }
    if (GetParam() != Backend::Postgres)
        return;
    // A lock held too long by another connection.
    observer.exec(QStringLiteral("BEGIN"));
    observer.exec(QStringLiteral("UPDATE T_Tx SET Id = Id WHERE Id = 1"));
    c->exec(QStringLiteral("SET lock_timeout = '100ms'"));
    try {
        c->exec(QStringLiteral("UPDATE T_Tx SET Id = 7 WHERE Id = 1"));
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(int(e.kind()), int(DbError::Kind::Busy)) << e.text().toStdString();
    }
    observer.exec(QStringLiteral("ROLLBACK"));
}

ZG_BOTH_BACKENDS(Transactions);

// ---------------------------------------------------------------------------
// Statements are prepared once per connection and reused; rows handed out
// are never taken away by a later run of the same text.

class StatementReuse : public Transactions
{
};

TEST_P(StatementReuse, WritesAndScalarsReuseOneStatementPerText)
{
    const int before = c->cachedStatements();
    for (int id = 1; id <= 20; ++id)
        c->runCached(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)"), {{QStringLiteral("Id"), id}});
    EXPECT_EQ(c->cachedStatements(), before + 1);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM T_Tx WHERE Id > :Min");
    for (int min : {0, 10, 15})
        EXPECT_EQ(c->scalar(count, {{QStringLiteral("Min"), min}}).toInt(), 20 - min);
    EXPECT_EQ(c->cachedStatements(), before + 2);
    // Rows handed out by exec() are not kept: the text runs in a statement
    // of its own each time.
    column(*c, QStringLiteral("SELECT Id FROM T_Tx WHERE Id < :Max"), {{QStringLiteral("Max"), 5}});
    EXPECT_EQ(c->cachedStatements(), before + 2);

    ASSERT_TRUE(c->reopen());
    EXPECT_EQ(c->cachedStatements(), 0) << "prepared statements die with the connection";
    insert(21);
    EXPECT_EQ(c->scalar(count, {{QStringLiteral("Min"), 0}}).toInt(), 21);
}

// A transaction reads the server's time once: its bill number, log line
// and generated bills share one moment. Outside a transaction every call
// reads afresh; each outermost transaction has a serial of its own.
TEST_P(StatementReuse, ServerTimeHoldsForATransactionAndItsSerialChanges)
{
    const quint64 first = c->transactionSerial();
    QString inside;
    {
        Transaction tx(*c);
        EXPECT_NE(c->transactionSerial(), first);
        const quint64 serial = c->transactionSerial();
        inside = c->serverNow();
        const quint64 sent = c->statementsRun();
        // Past the next second: the reading stays, without a statement.
        QThread::msleep(1100);
        EXPECT_EQ(c->serverNow(), inside);
        EXPECT_EQ(c->statementsRun(), sent);
        {
            Transaction inner(*c);
            EXPECT_EQ(c->transactionSerial(), serial) << "a nested guard is the same transaction";
            EXPECT_EQ(c->serverNow(), inside);
            inner.commit();
        }
        tx.commit();
    }
    EXPECT_GT(c->serverNow(), inside) << "read afresh after the commit";
    const quint64 afterCommit = c->transactionSerial();
    {
        Transaction tx(*c);
        EXPECT_GT(c->serverNow(), inside) << "a new transaction reads its own time";
        EXPECT_NE(c->transactionSerial(), afterCommit);
    } // rolled back
    const quint64 afterRollback = c->transactionSerial();
    ASSERT_TRUE(c->reopen());
    EXPECT_NE(c->transactionSerial(), afterRollback) << "a new session holds no lock of the old one";
}

TEST_P(StatementReuse, RowsHandedOutAreTheCallersAndHoldNothingWhenDropped)
{
    for (int id = 1; id <= 3; ++id)
        insert(id);
    const QString sql = QStringLiteral("SELECT Id FROM T_Tx WHERE Id >= :Min ORDER BY Id");
    // The scalar keeps the text's statement; exec() of the same text hands
    // out a statement of its own, whose rows the next scalar leaves alone.
    EXPECT_EQ(c->scalar(sql, {{QStringLiteral("Min"), 1}}).toInt(), 1);
    QSqlQuery rows = c->exec(sql, {{QStringLiteral("Min"), 2}});
    QStringList seen;
    while (rows.next())
        seen << rows.value(0).toString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(c->scalar(sql, {{QStringLiteral("Min"), 3}}).toInt(), 3);
    // A kept statement whose rows are still being read is not run again.
    db::KeptQuery &kept = c->runCached(sql, {{QStringLiteral("Min"), 1}});
    ASSERT_TRUE(kept.next());
    EXPECT_THROW(c->scalar(sql, {{QStringLiteral("Min"), 1}}), std::logic_error);
    kept.finish();

    // A query read halfway and dropped holds nothing: the table can go.
    {
        QSqlQuery half = c->exec(sql, {{QStringLiteral("Min"), 1}});
        ASSERT_TRUE(half.next());
    }
    rows = QSqlQuery();
    c->exec(QStringLiteral("DROP TABLE T_Tx"));
    EXPECT_THROW(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_Tx WHERE Id > :Min"), {{QStringLiteral("Min"), 0}}),
                 DbError);
    // Put back for the fixture's tear-down.
    c->exec(QStringLiteral("CREATE TABLE T_Tx (Id integer)"));
}

// On PostgreSQL a transaction's BEGIN goes with its first statement, in
// one round trip with the reading of the server's time; a transaction
// that sends nothing costs nothing. Its statements are still all inside
// it.
TEST_P(StatementReuse, BeginGoesWithTheFirstStatement)
{
    const bool pg = GetParam() == Backend::Postgres;
    quint64 before = c->statementsRun();
    {
        Transaction tx(*c);
        tx.commit();
    }
    {
        Transaction tx(*c);
    }
    if (pg) {
        EXPECT_EQ(c->statementsRun(), before);
    }
    before = c->statementsRun();
    {
        Transaction tx(*c);
        EXPECT_FALSE(c->serverNow().isEmpty());
        EXPECT_EQ(c->statementsRun() - before, pg ? 1u : 2u);
        insert(1);
    } // rolled back
    EXPECT_TRUE(committed().isEmpty());
    {
        Transaction tx(*c);
        insert(2);
        EXPECT_TRUE(committed().isEmpty()) << "the insert is inside the transaction";
        tx.commit();
    }
    EXPECT_EQ(committed(), QStringList{QStringLiteral("2")});
}

// Writes whose rows nobody reads wait for the next statement or the commit
// and go together: one statement where the backend allows writes inside
// WITH, one each elsewhere. What they do is the same on both backends.
TEST_P(StatementReuse, QueuedWritesGoTogetherAndOnlyWithTheirTransaction)
{
    c->exec(QStringLiteral("CREATE TABLE T_Sum (K integer NOT NULL PRIMARY KEY, V integer)"));
    c->exec(QStringLiteral("INSERT INTO T_Sum (K, V) VALUES (1, 0)"));
    const bool together = c->dialect().insertsInWith();
    auto value = [&] { return c->scalar(QStringLiteral("SELECT V FROM T_Sum WHERE K = 1")).toInt(); };
    {
        Transaction tx(*c);
        const quint64 before = c->statementsRun();
        c->runLater(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)"), {{QStringLiteral("Id"), 1}});
        c->runLaterByPosition(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (?)"), {2});
        c->runLater(QStringLiteral("UPDATE T_Sum SET V = V + :d WHERE K = 1"), {{QStringLiteral("d"), 5}});
        EXPECT_EQ(c->queuedWrites(), together ? 3 : 0);
        // A second change of the same row waits until the first was sent.
        c->runLater(QStringLiteral("UPDATE T_Sum SET V = V * 2 WHERE K = 1"), {});
        EXPECT_EQ(c->queuedWrites(), together ? 1 : 0);
        // PostgreSQL: the BEGIN and one statement of three writes.
        EXPECT_EQ(c->statementsRun() - before, together ? 2u : 4u);
        // A read sends what is queued first and sees all of it.
        EXPECT_EQ(value(), 10);
        EXPECT_EQ(c->queuedWrites(), 0);
        c->runLater(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)"), {{QStringLiteral("Id"), 3}});
        EXPECT_TRUE(committed().isEmpty());
        tx.commit();
    }
    EXPECT_EQ(committed(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Rolled back: the queued writes go with the transaction.
    {
        Transaction tx(*c);
        c->runLater(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)"), {{QStringLiteral("Id"), 4}});
    }
    EXPECT_EQ(c->queuedWrites(), 0);
    EXPECT_EQ(committed().size(), 3);
    // A queued write that fails fails the commit, and nothing of the
    // transaction stays.
    {
        Transaction tx(*c);
        c->runLater(QStringLiteral("UPDATE T_Sum SET V = 99 WHERE K = 1"), {});
        const QString taken = QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)");
        if (together) {
            c->runLater(taken, {{QStringLiteral("Id"), 3}});
            EXPECT_THROW(tx.commit(), DbError);
        } else {
            // Run at once: it fails at once, and the guard rolls back.
            EXPECT_THROW(c->runLater(taken, {{QStringLiteral("Id"), 3}}), DbError);
        }
    }
    EXPECT_EQ(value(), 10);
    EXPECT_EQ(committed().size(), 3);
    // Outside a transaction a write runs at once.
    c->runLater(QStringLiteral("UPDATE T_Sum SET V = 1 WHERE K = 1"), {});
    EXPECT_EQ(c->queuedWrites(), 0);
    EXPECT_EQ(value(), 1);
}

// A write that returns rows (a counter drawn with UPDATE ... RETURNING)
// takes the queued writes along in its own statement, unless it touches a
// table of the queue; a queued write that fails fails that statement and
// the transaction keeps nothing.
TEST_P(StatementReuse, QueuedWritesRideInsideAWriteThatReturnsRows)
{
    c->exec(QStringLiteral("CREATE TABLE T_Sum (K integer NOT NULL PRIMARY KEY, V integer)"));
    c->exec(QStringLiteral("INSERT INTO T_Sum (K, V) VALUES (1, 0)"));
    const bool together = c->dialect().insertsInWith();
    const QString draw = QStringLiteral("UPDATE T_Sum SET V = V + 1 WHERE K = :K RETURNING V");
    {
        Transaction tx(*c);
        c->serverNow();
        const quint64 before = c->statementsRun();
        c->runLater(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)"), {{QStringLiteral("Id"), 1}});
        c->runLaterByPosition(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (?)"), {2});
        EXPECT_EQ(c->scalar(draw, {{QStringLiteral("K"), 1}}).toInt(), 1);
        EXPECT_EQ(c->queuedWrites(), 0);
        EXPECT_EQ(c->statementsRun() - before, together ? 1u : 3u) << "the inserts inside the counter's statement";
        // A write of a table in the queue waits for it: two statements,
        // and it sees the queued change.
        c->runLater(QStringLiteral("UPDATE T_Sum SET V = V + 10 WHERE K = 1"), {});
        const quint64 second = c->statementsRun();
        EXPECT_EQ(c->scalar(draw, {{QStringLiteral("K"), 1}}).toInt(), 12);
        EXPECT_EQ(c->statementsRun() - second, together ? 2u : 1u);
        tx.commit();
    }
    EXPECT_EQ(committed(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    {
        Transaction tx(*c);
        c->runLater(QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)"), {{QStringLiteral("Id"), 3}});
        const QString taken = QStringLiteral("INSERT INTO T_Tx (Id) VALUES (:Id)");
        if (together) {
            c->runLater(taken, {{QStringLiteral("Id"), 1}});
            EXPECT_THROW(c->scalar(draw, {{QStringLiteral("K"), 1}}), DbError);
        } else {
            EXPECT_THROW(c->runLater(taken, {{QStringLiteral("Id"), 1}}), DbError);
        }
    }
    EXPECT_EQ(committed(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT V FROM T_Sum WHERE K = 1")).toInt(), 12);
}

ZG_BOTH_BACKENDS(StatementReuse);

// ---------------------------------------------------------------------------
// Dates and times.

class DateBinding : public BackendTest
{
protected:
    std::unique_ptr<Connection> datesTable()
    {
        auto c = newDatabase(QStringLiteral("dates"));
        db::TableDef t;
        t.name = QStringLiteral("T_Dates");
        const std::pair<const char *, db::ColType> columns[] = {
            {"Id", db::ColType::Int}, {"D", db::ColType::Date}, {"T", db::ColType::DateTime}};
        for (const auto &[name, type] : columns) {
            db::ColumnDef col;
            col.name = QString::fromLatin1(name);
            col.type = type;
            t.columns << col;
        }
        t.columns[0].notNull = true;
        t.primaryKey = {QStringLiteral("Id")};
        for (const QString &sql : c->dialect().createTable(t))
            c->exec(sql);
        return c;
    }
    static void insert(Connection &c, int id, const QVariant &d, const QVariant &t)
    {
        c.exec(QStringLiteral("INSERT INTO T_Dates (Id, D, T) VALUES (:Id, :D, :T)"),
               {{QStringLiteral("Id"), id}, {QStringLiteral("D"), d}, {QStringLiteral("T"), t}});
    }
};

TEST_P(DateBinding, StoredInTheFixedTextForms)
{
    auto c = datesTable();
    const struct
    {
        QDate date;
        QDateTime time;
        const char *dateText;
        const char *timeText;
    } cases[] = {
        {QDate(2026, 3, 1), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)), "2026-03-01", "2026-03-01 09:05:07"},
        // Milliseconds are dropped, not rounded, on both backends.
        {QDate(2026, 12, 31), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 678)), "2026-12-31",
         "2026-12-31 23:59:59"},
        {QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "2024-02-29", "2024-02-29 00:00:00"},
        {QDate(1999, 1, 2), QDateTime(QDate(1999, 1, 2), QTime(13, 0, 1)), "1999-01-02", "1999-01-02 13:00:01"},
    };
    int id = 0;
    for (const auto &k : cases)
        insert(*c, ++id, k.date, k.time);
    id = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.dateText);
        QSqlQuery q = c->exec(QStringLiteral("SELECT CAST(D AS TEXT), CAST(T AS TEXT) FROM T_Dates WHERE Id = :Id"),
                              {{QStringLiteral("Id"), ++id}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(k.dateText));
        EXPECT_EQ(q.value(1).toString(), QString::fromLatin1(k.timeText));
    }

    // An invalid date or time is stored as NULL.
    insert(*c, 99, QDate(), QDateTime());
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM T_Dates WHERE Id = 99 AND D IS NULL AND T IS NULL"))
                  .toInt(),
              1);
}

TEST_P(DateBinding, RangeConditionsCompareAsTimes)
{
    auto c = datesTable();
    const struct
    {
        int id;
        QDate d;
        QTime t;
    } rows[] = {
        {1, {2026, 1, 31}, {23, 59, 59}}, {2, {2026, 2, 1}, {0, 0, 0}},    {3, {2026, 2, 15}, {12, 0, 0}},
        {4, {2026, 2, 28}, {10, 0, 0}},   {5, {2026, 3, 1}, {0, 0, 0}},    {6, {2026, 9, 30}, {8, 0, 0}},
        {7, {2026, 10, 1}, {8, 0, 0}},    {8, {2026, 10, 2}, {9, 30, 0}},  {9, {2025, 12, 31}, {23, 0, 0}},
    };
    for (const auto &r : rows)
        insert(*c, r.id, r.d, QDateTime(r.d, r.t));

    const struct
    {
        const char *what;
        const char *sql;
        QVariant from;
        QVariant to;
        QStringList ids;
    } cases[] = {
        {"dates of February", "D >= :f AND D <= :t", QDate(2026, 2, 1), QDate(2026, 2, 28),
         {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
        {"month boundary with two-digit month", "D >= :f AND D <= :t", QDate(2026, 9, 30), QDate(2026, 10, 1),
         {QStringLiteral("6"), QStringLiteral("7")}},
        {"year boundary", "D >= :f AND D <= :t", QDate(2025, 12, 1), QDate(2026, 1, 31),
         {QStringLiteral("1"), QStringLiteral("9")}},
        {"half-open time range", "T >= :f AND T < :t", QDateTime(QDate(2026, 2, 1), QTime(0, 0)),
         QDateTime(QDate(2026, 3, 1), QTime(0, 0)), {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
        {"time bounds to the second", "T >= :f AND T <= :t", QDateTime(QDate(2026, 1, 31), QTime(23, 59, 59)),
         QDateTime(QDate(2026, 2, 1), QTime(0, 0, 0)), {QStringLiteral("1"), QStringLiteral("2")}},
        // A date bound on a date-time column means midnight: the last day's
        // later times fall outside on both backends.
        {"date bounds on a date-time column", "T >= :f AND T <= :t", QDate(2026, 2, 1), QDate(2026, 2, 28),
         {QStringLiteral("2"), QStringLiteral("3")}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(sorted(column(*c, QStringLiteral("SELECT Id FROM T_Dates WHERE %1").arg(QLatin1String(k.sql)),
                                {{QStringLiteral("f"), k.from}, {QStringLiteral("t"), k.to}})),
                  k.ids);
    }
}

ZG_BOTH_BACKENDS(DateBinding);

// ---------------------------------------------------------------------------
// Recovery from a lost connection.

/// Counts the calls of the unrecoverable handler while alive.
struct UnrecoverableCounter
{
    int calls = 0;
    UnrecoverableCounter()
    {
        Connection::setUnrecoverableHandler([this] { ++calls; });
    }
    ~UnrecoverableCounter() { Connection::setUnrecoverableHandler({}); }
};

class Recovery : public BackendTest
{
protected:
    // Takes the connection away from under `c`. PostgreSQL: the server ends
    // its session, and with `permanently` the database goes too. SQLite has no
    // session a server could end (an open handle keeps working even on a
    // removed file), so the handle is closed, and with `permanently` the file is
    // removed as well.
    void loseConnection(Connection &c, const QString &name, bool permanently)
    {
        if (GetParam() == Backend::Postgres) {
            if (permanently) {
                msdb.exec(QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(name));
                return;
            }
            const qlonglong pid = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            ASSERT_TRUE(msdb.scalar(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}})
                            .toBool());
            // Wait until the server has really ended the session, so that the
            // next statement meets a dead connection.
            for (int i = 0; i < 1000; ++i) {
                if (!msdb.scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = :p"),
                                 {{QStringLiteral("p"), pid}})
                         .isValid())
                    break;
                QThread::msleep(10);
            }
            return;
        }
        c.close();
        if (permanently) {
            const QString file = QDir(server->settings().server).filePath(name + QStringLiteral(".db"));
            QFile::remove(file + QStringLiteral("-wal"));
            QFile::remove(file + QStringLiteral("-shm"));
            ASSERT_TRUE(QFile::remove(file));
        }
    }
};

TEST_P(Recovery, NextStatementFailsThenTheConnectionWorksAgain)
{
    UnrecoverableCounter handler;
    QString name;
    auto c = newAccountDatabase(QStringLiteral("lost"), &name);
    c->exec(QStringLiteral("INSERT INTO M_SystemLog (OccurTime, ComputerName, UserName, ExPlain) "
                           "VALUES (:t, 'PC', 'u', 'before')"),
            {{QStringLiteral("t"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))}});

    loseConnection(*c, name, false);
    try {
        c->scalar(QStringLiteral("SELECT COUNT(*) FROM M_SystemLog"));
        ADD_FAILURE() << "a statement on a lost connection must fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.connectionLost()) << e.text().toStdString();
    }

    EXPECT_EQ(c->database(), name);
    EXPECT_TRUE(c->isOpen());
    EXPECT_EQ(column(*c, QStringLiteral("SELECT ExPlain FROM M_SystemLog")), QStringList{QStringLiteral("before")});
    if (GetParam() == Backend::Postgres) {
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT current_database()")).toString(), name);
    }
    EXPECT_EQ(handler.calls, 0);
}

TEST_P(Recovery, UnreachableDatabaseCallsTheUnrecoverableHandler)
{
    UnrecoverableCounter handler;
    QString name;
    auto c = newDatabase(QStringLiteral("gone"), &name);
    c->exec(QStringLiteral("CREATE TABLE T_Gone (Id INTEGER)"));

    loseConnection(*c, name, true);
    try {
        c->exec(QStringLiteral("SELECT Id FROM T_Gone"));
        ADD_FAILURE() << "a statement on a lost connection must fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.connectionLost()) << e.text().toStdString();
    }
    EXPECT_EQ(handler.calls, 1);
    // The registry connection is untouched.
    EXPECT_EQ(msdb.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

// The connection dies in the middle of a unit of work: the statement fails
// as a lost connection, the connection comes back, but the rest of the
// work is refused (it would run in autocommit on the new connection) until
// the guard ends; nothing of it is committed.
TEST_P(Recovery, LostConnectionInsideATransactionRefusesTheRestOfItsWork)
{
    UnrecoverableCounter handler;
    QString name;
    auto c = newAccountDatabase(QStringLiteral("midway"), &name);
    auto area = [&](const QString &code) {
        c->exec(QStringLiteral("INSERT INTO B_Area (Code, Name) VALUES (:c, '片区')"), {{QStringLiteral("c"), code}});
    };
    {
        Transaction tx(*c);
        area(QStringLiteral("01"));
        loseConnection(*c, name, false);
        try {
            area(QStringLiteral("02"));
            ADD_FAILURE() << "a statement on a lost connection must fail";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.connectionLost()) << e.text().toStdString();
            EXPECT_EQ(int(e.kind()), int(DbError::Kind::ConnectionLost));
        }
        EXPECT_THROW(area(QStringLiteral("03")), DbError) << "the rest of the work ran without its transaction";
        EXPECT_THROW(tx.commit(), DbError);
    }
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM B_Area")).toInt(), 0);
    area(QStringLiteral("04"));
    EXPECT_EQ(column(*c, QStringLiteral("SELECT Code FROM B_Area")), QStringList{QStringLiteral("04")});
    EXPECT_EQ(handler.calls, 0);
}

ZG_BOTH_BACKENDS(Recovery);

} // namespace
