// Dictionary views declared in view files: the parser, and every view the
// program ships runs on both backends and yields the columns its field list
// names.
#include "common/testenv.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/viewfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace zg;
using namespace zg::test;

// The text below covers both parts of a view file. Head lines give "type" and "name". A "sql" line
// starts the statement, which runs up to "fields", and "#" lines are dropped even inside the SQL.
// Each field line splits on runs of spaces or tabs into name, caption, width and then flags.
TEST(ViewFile, ReadsHeadSqlAndFields)
{
    const db::ViewFile v = db::parseViewFile(QStringLiteral("frmX"),
                                             QStringLiteral("# a view\n"
                                                            "type 基础数据\n"
                                                            "name 仓库资料\n"
                                                            "sql\n"
                                                            "select a.*\n"
                                                            "  from B_Store a\n"
                                                            "# not part of the SQL\n"
                                                            " where %s\n"
                                                            "fields\n"
                                                            "StoreId  -  0  key hidden fix\n"
                                                            "Memo\t备　　注\t120\treadonly\n"),
                                             QStringLiteral("frmX.view"));
    EXPECT_EQ(v.type, QStringLiteral("基础数据"));
    EXPECT_EQ(v.name, QStringLiteral("仓库资料"));
    // Leading spaces on each SQL line survive, but no trailing newline is kept after the last
    // line.
    EXPECT_EQ(v.sql, QStringLiteral("select a.*\n  from B_Store a\n where %s"));
    ASSERT_EQ(v.fields.size(), 2);
    // A caption of "-" comes back as the field's own name.
    EXPECT_EQ(v.fields[0].caption, QStringLiteral("StoreId"));
    // "hidden" clears visible, and readOnly stays false because "readonly" was not given.
    EXPECT_TRUE(v.fields[0].key && v.fields[0].fix && !v.fields[0].visible && !v.fields[0].readOnly);
    // The full-width spaces stay inside the caption.
    EXPECT_EQ(v.fields[1].caption, QStringLiteral("备　　注"));
    EXPECT_EQ(v.fields[1].width, 120);
    EXPECT_TRUE(v.fields[1].readOnly && v.fields[1].visible);

    // In fieldsJson, ItemNo is the field's 1-based position, so the second field gets 2, and
    // ViewID is the id passed as the first argument.
    const QJsonArray arr = QJsonDocument::fromJson(v.fieldsJson().toUtf8()).array();
    ASSERT_EQ(arr.size(), 2);
    EXPECT_EQ(arr[1].toObject().value(QStringLiteral("ItemNo")).toInt(), 2);
    EXPECT_EQ(arr[1].toObject().value(QStringLiteral("ViewID")).toString(), QStringLiteral("frmX"));
    EXPECT_EQ(arr[0].toObject().value(QStringLiteral("IsKey")).toBool(), true);
}

TEST(ViewFile, RefusesWhatItCannotRead)
{
    // Each text must make the parser throw std::runtime_error, and "what" names the case in the
    // failure message.
    const struct
    {
        const char *what;
        const char *text;
    } cases[] = {
        {"unknown head line", "kind 报表\nsql\nselect 1 where %s\n"},
        {"unknown flag", "sql\nselect 1 where %s\nfields\nA a 10 bold\n"},
        {"width not a number", "sql\nselect 1 where %s\nfields\nA a wide\n"},
        {"no SQL", "type 报表\nfields\nA a 10\n"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(db::parseViewFile(QStringLiteral("v"), QString::fromUtf8(c.text), QStringLiteral("v.view")),
                     std::runtime_error)
            << c.what;
}

class ShippedViews : public BackendTest
{
};

// Every view of a new account set runs with an empty condition, and every
// field its list names comes back as a column of the result.
TEST_P(ShippedViews, RunAndYieldTheirFields)
{
    auto c = newAccountDatabase(QStringLiteral("views"));
    struct View
    {
        QString id, sql, fields;
    };
    QList<View> all;
    // These rows are the views seeded into a new account set.
    QSqlQuery views = c->exec(QStringLiteral("SELECT VTableID, VTSql, Fields FROM S_VTable ORDER BY VTableID"));
    while (views.next())
        all.append({views.value(0).toString(), views.value(1).toString(), views.value(2).toString()});
    int checked = 0;
    for (const View &v : all) {
        QString sql = v.sql;
        // Every "%s" condition becomes the always-false 1=2, so the statement returns no rows but
        // still reports its columns.
        sql.replace(QLatin1String("%s"), QLatin1String("1=2"));
        QSqlRecord rec;
        try {
            // exec throws on a failing statement, so the error is reported with the view id and
            // that view is not counted.
            rec = c->exec(sql).record();
        } catch (const std::exception &e) {
            ADD_FAILURE() << v.id.toStdString() << ": " << e.what();
            continue;
        }
        QStringList columns;
        for (int i = 0; i < rec.count(); ++i)
            columns << rec.fieldName(i).toLower();
        const QJsonArray fields = QJsonDocument::fromJson(v.fields.toUtf8()).array();
        for (const QJsonValue &f : fields) {
            // Each entry of the stored Fields JSON names its result column under FieldName.
            const QString name = f.toObject().value(QStringLiteral("FieldName")).toString();
            EXPECT_TRUE(columns.contains(name.toLower())) << v.id.toStdString() << " lacks " << name.toStdString();
        }
        ++checked;
    }
    // Guards against an empty S_VTable, which would otherwise pass with nothing checked.
    EXPECT_GT(checked, 0) << "no view files were seeded";
    RecordProperty("views", checked);
}

// Runs every ShippedViews test once per backend.
ZG_BOTH_BACKENDS(ShippedViews);
