// The declared schema is what a new account database holds, its table
// catalogue orders deletions safely, its references are enforced by the
// database, and the declaration parser refuses broken declarations.
#include "common/testenv.h"
#include "db/dialect.h"
#include "db/schema.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace zg;
using namespace zg::test;

namespace {

// Lower-cases the names into a set, so names compare whatever case a backend reports them in.
QSet<QString> lowered(const QStringList &names)
{
    QSet<QString> out;
    for (const QString &n : names)
        out.insert(n.toLower());
    return out;
}

// Sorts the names into comma-separated text. An empty set gives "", so comparing with "" prints
// the unexpected names when it fails.
std::string listOf(QSet<QString> names)
{
    QStringList l(names.begin(), names.end());
    l.sort();
    return l.join(QLatin1String(", ")).toStdString();
}

class SchemaInDatabase : public BackendTest
{
};

// Compares the declared account schema with the live database in both directions by set
// differences. Tables, each table's columns and the views must match exactly, and each view must
// run.
TEST_P(SchemaInDatabase, NewDatabaseHoldsExactlyTheDeclaredTablesColumnsAndViews)
{
    auto c = newAccountDatabase(QStringLiteral("decl"));
    const db::Schema &s = db::Schema::account();

    QStringList declared;
    for (const db::TableDef &t : s.tables())
        declared << t.name;
    const QSet<QString> present = lowered(c->dialect().tables(*c));
    const QSet<QString> wanted = lowered(declared);
    EXPECT_EQ(listOf(present - wanted), "") << "tables nobody declared";
    EXPECT_EQ(listOf(wanted - present), "") << "declared tables missing";

    for (const db::TableDef &t : s.tables()) {
        // A missing table has already been reported, and skipping it keeps the SELECT below from
        // failing.
        if (!present.contains(t.name.toLower()))
            continue;
        SCOPED_TRACE(t.name.toStdString());
        // WHERE 1 = 0 returns no rows, but the record still names every column.
        const QSqlRecord r = c->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(t.name)).record();
        QStringList cols;
        for (int i = 0; i < r.count(); ++i)
            cols << r.fieldName(i);
        const QSet<QString> have = lowered(cols);
        const QSet<QString> want = lowered(t.columnNames());
        EXPECT_EQ(listOf(have - want), "") << "undeclared columns";
        EXPECT_EQ(listOf(want - have), "") << "declared columns missing";
    }

    QStringList viewNames;
    for (const db::ViewDef &v : s.views())
        viewNames << v.name;
    EXPECT_EQ(lowered(c->dialect().views(*c)), lowered(viewNames));
    for (const db::ViewDef &v : s.views()) {
        SCOPED_TRACE(v.name.toStdString());
        EXPECT_NO_THROW(c->exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(v.name)));
    }
}

// S_Tables must list each declared table exactly once, with the declared type and level.
TEST_P(SchemaInDatabase, TableCatalogueMatchesTheDeclarationsAndOrdersReferences)
{
    auto c = newAccountDatabase(QStringLiteral("cat"));
    const db::Schema &s = db::Schema::account();

    QHash<QString, QPair<int, int>> catalogue; // lower name -> (TableType, RLevel)
    QSqlQuery q = c->exec(QStringLiteral("SELECT TableName, TableType, RLevel FROM S_Tables"));
    while (q.next()) {
        const QString n = q.value(0).toString();
        // A name listed twice is reported here, before insert overwrites its first entry.
        EXPECT_FALSE(catalogue.contains(n.toLower())) << "listed twice: " << n.toStdString();
        catalogue.insert(n.toLower(), {q.value(1).toInt(), q.value(2).toInt()});
    }
    // With no duplicates, equal counts plus the lookups below leave no room for extra rows.
    EXPECT_EQ(catalogue.size(), s.tables().size());

    for (const db::TableDef &t : s.tables()) {
        SCOPED_TRACE(t.name.toStdString());
        ASSERT_TRUE(catalogue.contains(t.name.toLower())) << "not in S_Tables";
        const auto [type, level] = catalogue.value(t.name.toLower());
        EXPECT_EQ(type, t.tableType);
        EXPECT_EQ(level, t.rlevel);
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 8);
        // Clearing from level 8 down must reach every referring table before
        // the table it refers to.
        for (const db::ColumnDef &col : t.columns) {
            // A referring table must sit at a strictly higher level than the table it refers to.
            // For example, a level-1 line table refers to a level-0 head. Self references are
            // skipped, because a table cannot sit above itself.
            if (col.refTable.isEmpty() || col.refTable.compare(t.name, Qt::CaseInsensitive) == 0)
                continue;
            ASSERT_TRUE(catalogue.contains(col.refTable.toLower())) << col.refTable.toStdString();
            EXPECT_GT(level, catalogue.value(col.refTable.toLower()).second)
                << col.name.toStdString() << " -> " << col.refTable.toStdString();
        }
    }
}

// One generated row per table: a value of the column's type, unique where
// the column is (part of) a key, and the key of the referenced table's row
// for reference columns.
class RowFiller
{
public:
    // Holds the connection by reference, so the connection must outlive the filler.
    explicit RowFiller(db::Connection &c) : m_c(c) {}

    // Inserts one row into t and remembers it. Key columns get values the table does not yet hold,
    // and a reference column copies the key of the referenced table's remembered row. fill must
    // therefore run on referenced tables first.
    void fill(const db::TableDef &t)
    {
        // Primary key columns, columns of unique indexes and the identity column all need unused
        // values.
        QSet<QString> keyed;
        for (const QString &k : t.primaryKey)
            keyed.insert(k.toLower());
        for (const db::IndexDef &ix : t.indexes)
            if (ix.unique)
                for (const QString &k : ix.columns)
                    keyed.insert(k.toLower());
        if (!t.identityColumn.isEmpty())
            keyed.insert(t.identityColumn.toLower());

        QVariantMap row;
        QStringList names, params;
        for (const db::ColumnDef &col : t.columns) {
            QVariant v;
            // An invalid QVariant here means the referenced table has no remembered row yet. That
            // fails the check, and a null is inserted instead.
            if (!col.refTable.isEmpty() && col.refTable.compare(t.name, Qt::CaseInsensitive) != 0) {
                v = m_rows.value(col.refTable.toLower()).value(col.refColumn.toLower());
                EXPECT_TRUE(v.isValid()) << t.name.toStdString() << "." << col.name.toStdString()
                                         << " refers to a table without a row yet";
            } else if (keyed.contains(col.name.toLower())) {
                v = freshValue(t, col);
            } else {
                v = plainValue(col);
            }
            // The row is keyed in lower case, so a refColumn written in any case finds its value.
            row.insert(col.name.toLower(), v);
            names << col.name;
            params << QLatin1Char(':') + col.name;
        }
        // A reference to the table itself points at the row's own key.
        for (const db::ColumnDef &col : t.columns)
            if (col.refTable.compare(t.name, Qt::CaseInsensitive) == 0)
                row.insert(col.name.toLower(), row.value(col.refColumn.toLower()));
        // The map is keyed by the declared names, which match the :name placeholders built above.
        QVariantMap bound;
        for (const db::ColumnDef &col : t.columns)
            bound.insert(col.name, row.value(col.name.toLower()));
        m_c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(t.name, names.join(QLatin1String(", ")), params.join(QLatin1String(", "))),
                 bound);
        // The row is remembered so that later tables referring to this one can copy its key.
        m_rows.insert(t.name.toLower(), row);
    }

    /// The generated row of a table (lower-case column -> value).
    QVariantMap row(const QString &table) const { return m_rows.value(table.toLower()); }

private:
    // Seeded tables already hold rows, so key values avoid theirs.
    QVariant freshValue(const db::TableDef &t, const db::ColumnDef &col)
    {
        switch (col.type) {
        case db::ColType::Int:
        case db::ColType::BigInt:
        case db::ColType::Identity:
            // MAX + 1 lies above every seeded key, and COALESCE gives 1 for an empty table.
            return m_c.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM %2").arg(col.name, t.name)).toInt();
        case db::ColType::Text:
        case db::ColType::Memo:
            for (int n = 1;; ++n) {
                // Counts in base 36 as g1 … gz, g10 … and keeps the right-hand characters when the
                // value is longer than the column. The loop stops at the first value the table
                // does not hold.
                QString v = QStringLiteral("g%1").arg(n, 0, 36);
                if (col.type == db::ColType::Text && v.size() > col.length)
                    v = v.right(col.length);
                // scalar gives an invalid QVariant when no row matches, which means the value is
                // unused.
                if (!m_c.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :v").arg(t.name, col.name),
                                {{QStringLiteral("v"), v}})
                         .isValid())
                    return v;
            }
        // Other key types fall back to the plain sample value, which is not made unique.
        default:
            return plainValue(col);
        }
    }

    // One fixed sample per column type. The text sample holds a quote, a percent sign and a
    // semicolon and is cut to the column length. The date is a leap day.
    static QVariant plainValue(const db::ColumnDef &col)
    {
        switch (col.type) {
        case db::ColType::Int:
        case db::ColType::BigInt:
        case db::ColType::Identity:
            return 7;
        case db::ColType::Bit:
            return 1;
        case db::ColType::Text:
            return QStringLiteral("值'%;").left(col.length);
        case db::ColType::Memo:
            return QStringLiteral("长文本 'memo'");
        case db::ColType::Money:
        case db::ColType::Qty:
            return 12.5;
        case db::ColType::Price:
        case db::ColType::Rate:
            return 1.125;
        case db::ColType::Float:
            return 0.25;
        case db::ColType::Date:
            return QDate(2024, 2, 29);
        case db::ColType::DateTime:
            return QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58));
        case db::ColType::Blob:
            return QByteArray("\x00\x01\xfe\xff", 4);
        }
        return {};
    }

    db::Connection &m_c;
    // The generated rows, keyed by lower-case table name.
    QHash<QString, QVariantMap> m_rows;
};

qlonglong countOf(db::Connection &c, const QString &table)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}

qlonglong countWhere(db::Connection &c, const QString &table, const QString &column, const QVariant &v)
{
    // The value is bound as :v rather than pasted into the SQL.
    return c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :v").arg(table, column), {{QStringLiteral("v"), v}})
        .toLongLong();
}

// Fills one row into every table, then checks that blocked deletes fail, that cascades remove
// children and that clearing by level never trips a reference.
TEST_P(SchemaInDatabase, ReferencesAreEnforcedAndLevelsClearInOrder)
{
    auto c = newAccountDatabase(QStringLiteral("refs"));
    const db::Schema &s = db::Schema::account();
    RowFiller filler(*c);
    // The schema lists referenced tables before the tables that refer to them, so each reference
    // finds a remembered row.
    for (const db::TableDef &t : s.tables()) {
        SCOPED_TRACE(t.name.toStdString());
        ASSERT_NO_THROW(filler.fill(t));
    }

    // Who refers to whom, with our rows.
    struct Ref
    {
        const db::TableDef *child;
        const db::ColumnDef *col;
    };
    // Maps each lower-case parent name to the child tables and columns that refer to it, leaving
    // out self references.
    QHash<QString, QList<Ref>> referrers; // lower parent name
    for (const db::TableDef &t : s.tables())
        for (const db::ColumnDef &col : t.columns)
            if (!col.refTable.isEmpty() && col.refTable.compare(t.name, Qt::CaseInsensitive) != 0)
                referrers[col.refTable.toLower()].append({&t, &col});

    // A row that another row refers to without cascade cannot be deleted.
    int refused = 0;
    // A parent with at least one referrer that does not cascade must refuse the delete and keep
    // its row.
    for (const db::TableDef &p : s.tables()) {
        bool blocking = false;
        for (const Ref &r : referrers.value(p.name.toLower()))
            blocking = blocking || !r.col->cascade;
        if (!blocking)
            continue;
        SCOPED_TRACE("deleting a referenced row of " + p.name.toStdString());
        // Uses the first primary key column, or the identity column when there is no primary key.
        const QString key = p.primaryKey.value(0, p.identityColumn);
        ASSERT_FALSE(key.isEmpty());
        const QVariant v = filler.row(p.name).value(key.toLower());
        EXPECT_THROW(c->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :v").arg(p.name, key), {{QStringLiteral("v"), v}}),
                     db::DbError);
        EXPECT_EQ(countWhere(*c, p.name, key, v), 1);
        ++refused;
    }
    EXPECT_GT(referrers.value(QStringLiteral("b_goods")).size(), 0);
    // The lower bounds require these loops to exercise a real number of tables.
    EXPECT_GE(refused, 10);

    // Bill lines go with their bill: a parent whose only referrers cascade
    // (and are referred to by nobody) takes their rows along.
    int cascaded = 0;
    // A parent qualifies only when every referrer cascades and no table refers to those children.
    // Deleting the parent row must then remove every child row that held its key.
    for (const db::TableDef &p : s.tables()) {
        const QList<Ref> refs = referrers.value(p.name.toLower());
        // A parent with no referrers starts out false and is skipped.
        bool onlyCascade = !refs.isEmpty();
        for (const Ref &r : refs)
            onlyCascade = onlyCascade && r.col->cascade && !referrers.contains(r.child->name.toLower());
        if (!onlyCascade)
            continue;
        SCOPED_TRACE("cascading from " + p.name.toStdString());
        const QString key = p.primaryKey.value(0);
        const QVariant v = filler.row(p.name).value(key.toLower());
        ASSERT_NO_THROW(
            c->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = :v").arg(p.name, key), {{QStringLiteral("v"), v}}));
        for (const Ref &r : refs)
            EXPECT_EQ(countWhere(*c, r.child->name, r.col->name, v), 0) << r.child->name.toStdString();
        ++cascaded;
    }
    EXPECT_GE(cascaded, 10);

    // Clearing level by level from the top, as the catalogue says, never
    // hits a reference.
    for (int level = 8; level >= 0; --level) {
        // Reads the tables of one level, from 8 down to 0, so referring rows go before the rows
        // they refer to.
        QSqlQuery q = c->exec(QStringLiteral("SELECT TableName FROM S_Tables WHERE RLevel = :l"),
                              {{QStringLiteral("l"), level}});
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        for (const QString &t : tables) {
            // The catalogue itself goes last; our generated catalogue row
            // names no table.
            if (t.compare(QLatin1String("S_Tables"), Qt::CaseInsensitive) == 0 || !s.table(t))
                continue;
            SCOPED_TRACE(t.toStdString());
            EXPECT_NO_THROW(c->exec(QStringLiteral("DELETE FROM %1").arg(t)));
        }
    }
    // S_Tables is emptied only after all other tables, because the level loop above reads from it.
    c->exec(QStringLiteral("DELETE FROM S_Tables"));
    // Every declared table, S_Tables included, must now be empty.
    for (const db::TableDef &t : s.tables())
        EXPECT_EQ(countOf(*c, t.name), 0) << t.name.toStdString();
}

ZG_BOTH_BACKENDS(SchemaInDatabase);

// ------------------------------------------------------------------ parser

struct ParseCase
{
    const char *what;
    // Pairs of file name and file text, parsed together in this order.
    QList<QPair<QString, QString>> files;
    QStringList mustMention; ///< parts of the message that point at the fault
};

TEST(SchemaParse, BrokenDeclarationsAreRefusedWithTheirPlace)
{
    // Wraps a single text as the file t.schema.
    const auto one = [](const char *text) { return QList<QPair<QString, QString>>{{QStringLiteral("t.schema"), QString::fromUtf8(text)}}; };
    const ParseCase cases[] = {
        {"unknown type", one("table T type=1\n  Id int pk\n  Name strng\n"), {"t.schema:3", "strng"}},
        {"text without length", one("table T\n  Id int pk\n  Name text\n"), {"t.schema:3", "text"}},
        {"ref to an unknown table", one("table T\n  Id int pk\n  PId int ref Nope.Id\n"), {"T.PId", "Nope.Id"}},
        {"ref to an unknown column",
         one("table P\n  Id int pk\ntable C\n  Id int pk\n  PId int ref P.Nope\n"),
         {"C.PId", "P.Nope"}},
        {"ref to a plain column",
         one("table P\n  Id int pk\n  Name text(10)\ntable C\n  Id int pk\n  PName text(10) ref P.Name\n"),
         {"C.PName", "P.Name", "not a key"}},
        {"ref to one column of a composite key",
         one("table P\n  A int\n  B int\n  pk A, B\ntable C\n  Id int pk\n  PA int ref P.A\n"),
         {"C.PA", "P.A", "not a key"}},
        {"ref without TABLE.COLUMN", one("table T\n  Id int pk\n  PId int ref Nope\n"), {"t.schema:3", "ref"}},
        {"table declared twice", one("table T\n  Id int pk\ntable t\n  Id int pk\n"), {"t.schema:3", "declared twice"}},
        {"table declared twice in two files",
         {{QStringLiteral("a.schema"), QStringLiteral("table T\n  Id int pk\n")},
          {QStringLiteral("b.schema"), QStringLiteral("# again\ntable T\n  Id int pk\n")}},
         {"b.schema:2", "T", "declared twice"}},
        {"column declared twice", one("table T\n  Name text(10)\n  NAME text(20)\n"), {"t.schema:3", "NAME", "declared twice"}},
        {"view without end", one("table T\n  Id int pk\nview vT\n  select Id from T\n"), {"t.schema", "vT", "without end"}},
        {"view without end before another file",
         {{QStringLiteral("a.schema"), QStringLiteral("table T\n  Id int pk\nview vT\n  select Id from T\n")},
          {QStringLiteral("b.schema"), QStringLiteral("view vU\n  select 1\nend\n")}},
         {"a.schema", "vT", "without end"}},
        {"key column not declared", one("table T\n  A int\n  pk A, B\n"), {"T", "B"}},
        {"index column not declared", one("table T\n  A int pk\n  index A, Nope\n"), {"T", "Nope"}},
        {"column outside a table", one("  Name text(10)\n"), {"t.schema:1"}},
        {"unknown column option", one("table T\n  A int pk nullable\n"), {"t.schema:2", "nullable"}},
        {"reference cycle",
         one("table A\n  Id int pk\n  BId int ref B.Id\ntable B\n  Id int pk\n  AId int ref A.Id\n"),
         {"cycle"}},
    };
    for (const ParseCase &k : cases) {
        SCOPED_TRACE(k.what);
        try {
            db::Schema::parse(k.files);
            // Reaching this line means parse returned without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error &e) {
            const QString msg = QString::fromUtf8(e.what());
            for (const QString &part : k.mustMention)
                EXPECT_TRUE(msg.contains(part)) << "message \"" << e.what() << "\" lacks \"" << part.toStdString() << "\"";
        }
    }
}

// Line is declared first, but the parsed order still places Head and Goods before it. A table with
// no references is level 0, and Line is level 1 because it refers to level-0 tables. A # starts a
// comment except inside quotes, so the default keeps 'a # b'. A view's SQL is the trimmed text
// between view and end.
TEST(SchemaParse, ValidDeclarationsGetLevelsAndCreationOrder)
{
    // Declared child first: the parsed order still puts every table after
    // the tables it refers to. Names match whatever their case.
    const auto s = db::Schema::parse({{QStringLiteral("x.schema"), QStringLiteral(
        "table Line type=0   # a comment\n"
        "  BillNo   text(30) notnull ref head.billno cascade\n"
        "  ItemNo   int      notnull\n"
        "  GoodsId  int      ref Goods.Code2\n"
        "  pk BillNo, ItemNo\n"
        "table Head type=0\n"
        "  BillNo   text(30) pk\n"
        "  Note     text(20) default 'a # b'\n"
        "  Parent   text(30) ref Head.BillNo\n"
        "table Goods type=1\n"
        "  Id       int\n"
        "  Code2    int      notnull\n"
        "  pk id\n"
        "  unique Code2\n"
        "view vLine\n"
        "  select BillNo from Line\n"
        "end\n")}});
    ASSERT_EQ(s.tables().size(), 3);
    QStringList order;
    for (const db::TableDef &t : s.tables())
        order << t.name;
    EXPECT_LT(order.indexOf(QStringLiteral("Head")), order.indexOf(QStringLiteral("Line")));
    EXPECT_LT(order.indexOf(QStringLiteral("Goods")), order.indexOf(QStringLiteral("Line")));
    EXPECT_EQ(s.table(QStringLiteral("goods"))->rlevel, 0);
    EXPECT_EQ(s.table(QStringLiteral("HEAD"))->rlevel, 0); // a self reference adds no level
    EXPECT_EQ(s.table(QStringLiteral("Line"))->rlevel, 1);
    EXPECT_EQ(s.table(QStringLiteral("Line"))->tableType, 0);
    EXPECT_EQ(s.table(QStringLiteral("Goods"))->tableType, 1);
    EXPECT_EQ(s.table(QStringLiteral("Head"))->column(QStringLiteral("note"))->defaultValue, QStringLiteral("'a # b'"));
    EXPECT_TRUE(s.table(QStringLiteral("Line"))->column(QStringLiteral("BillNo"))->cascade);
    ASSERT_NE(s.view(QStringLiteral("VLINE")), nullptr);
    EXPECT_EQ(s.view(QStringLiteral("vLine"))->sql, QStringLiteral("select BillNo from Line"));
    // Every reference column gets an index unless the key already starts with it.
    const db::TableDef *line = s.table(QStringLiteral("Line"));
    // Counts indexes by their first column. GoodsId gets one generated index. BillNo gets none,
    // because the key (BillNo, ItemNo) already starts with it.
    int goodsIndexes = 0, billIndexes = 0;
    for (const db::IndexDef &ix : line->indexes) {
        goodsIndexes += ix.columns.first().compare(QLatin1String("GoodsId"), Qt::CaseInsensitive) == 0;
        billIndexes += ix.columns.first().compare(QLatin1String("BillNo"), Qt::CaseInsensitive) == 0;
    }
    EXPECT_EQ(goodsIndexes, 1);
    EXPECT_EQ(billIndexes, 0);
}

// Names are case-insensitive everywhere else (table(), column(), the
// databases themselves), so a reference finds its key whatever the case the
// key and the reference were written in.
TEST(SchemaParse, ReferenceFindsItsKeyWhateverTheCase)
{
    const struct
    {
        const char *what;
        const char *parent;
        const char *ref;
    } cases[] = {
        {"key as column option, ref in lower case", "table P\n  Id int pk\n", "p.id"},
        {"key on a table line in lower case", "table P\n  Id int\n  pk id\n", "P.Id"},
        {"key on a table line, ref in upper case", "table P\n  Id int\n  pk Id\n", "P.ID"},
        {"unique index in lower case", "table P\n  Id int pk\n  Code text(10)\n  unique code\n", "P.Code"},
    };
    // Each case appends a child table C that refers to P. Parsing must succeed and put C at level
    // 1.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString text = QString::fromUtf8(k.parent) + QStringLiteral("table C\n  Id int pk\n  PRef int ref ")
                             + QString::fromUtf8(k.ref) + QLatin1Char('\n');
        try {
            const auto s = db::Schema::parse({{QStringLiteral("c.schema"), text}});
            EXPECT_EQ(s.table(QStringLiteral("C"))->rlevel, 1);
        } catch (const std::runtime_error &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

} // namespace
