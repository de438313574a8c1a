// The condition dialog on real widgets: inputs by kind, refusals with the
// operator's messages, required fields, the condition built on OK, and the
// rows kept by the opening form across openings and cancels.
#include "common/testenv.h"
#include "db/connection.h"
#include "framework/lookup.h"
#include "framework/ui/tfrmcondition.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Builds a field of query "Q1" whose table name is "a". That name becomes the column prefix, so
// the field with English name Price gives "a.Price" in the built SQL. The final flag marks the
// field that OK insists on.
QueryField field(const char *cName, const char *eName, int dType, int rType, bool isBase = false)
{
    return QueryField{QStringLiteral("Q1"), QString::fromUtf8(cName), QString::fromUtf8(eName), QStringLiteral("a"),
                      dType, rType, isBase};
}

// Tests choose fields by position, so the order must stay as the trailing index comments give it.
// Entry 2 is the only one with isBase set, which makes it the only field RequiredFieldBlocksOk
// finds missing. InputsFollowTheFieldKinds shows which input each entry gets.
const QList<QueryField> kFields = {
    field("货品名称", "Name", 1, 1),         // 0
    field("单价", "Price", 2, 1),            // 1
    field("日期", "BillDate", 3, 2, true),   // 2, required
    field("单据类型", "BillType", 5, 31),    // 3
    field("客户", "ClientId", 6, 11),        // 4
};

// Setting the combo index is enough for the dialog to swap its operators and inputs; the tests
// click nothing before checking them.
void choose(TfrmCondition &d, int fieldIndex)
{
    d.fieldChoice()->setCurrentIndex(fieldIndex);
}

// Returns the texts of columns 0 to 2 of one grid row: field, operator and value. A cell without
// an item gives an empty string, so comparisons never dereference null.
QStringList gridRow(TfrmCondition &d, int row)
{
    QStringList out;
    for (int col = 0; col < 3; ++col)
        out << (d.grid()->item(row, col) ? d.grid()->item(row, col)->text() : QString());
    return out;
}

// Walks the fields in kFields order and checks, for each, the preselected operator and which
// inputs are shown, editable or filled.
TEST(ConditionDialog, InputsFollowTheFieldKinds)
{
    TfrmCondition d;
    d.setFields(kFields);
    d.show();
    QStringList names;
    for (int i = 0; i < d.fieldChoice()->count(); ++i)
        names << d.fieldChoice()->itemText(i);
    EXPECT_EQ(names, (QStringList{"货品名称", "单价", "日期", "单据类型", "客户"}));

    choose(d, 0);
    EXPECT_EQ(d.operatorChoice()->currentText(), QStringLiteral("包含"));
    EXPECT_TRUE(d.valueEdit()->isVisible());
    EXPECT_FALSE(d.valueEdit()->isReadOnly());
    EXPECT_FALSE(d.pickButton()->isVisible());

    choose(d, 1);
    // The numeric field offers six operators, with equality preselected.
    EXPECT_EQ(d.operatorChoice()->count(), 6);
    EXPECT_EQ(d.operatorChoice()->currentText(), QStringLiteral("等于"));

    choose(d, 2);
    EXPECT_EQ(d.operatorChoice()->currentText(), QStringLiteral("属于"));
    EXPECT_TRUE(d.startEdit()->isVisible());
    const QDate today = QDate::currentDate();
    // The date field comes preset to the 30 days up to today. startsWith is used because the edits
    // may carry a time after the date, as the masked input in the next test does.
    EXPECT_TRUE(d.startEdit()->text().startsWith(today.addDays(-30).toString(QStringLiteral("yyyy-MM-dd"))));
    EXPECT_TRUE(d.endEdit()->text().startsWith(today.toString(QStringLiteral("yyyy-MM-dd"))));

    choose(d, 3);
    EXPECT_TRUE(d.valueList()->isVisible());
    EXPECT_EQ(d.valueList()->count(), 2);
    // The list field has two entries but none is selected, which is why adding it at once is
    // refused further down.
    EXPECT_EQ(d.valueList()->currentIndex(), -1);

    choose(d, 4);
    // For the client field the text is read-only and can only be filled through the pick button;
    // its lookup is exercised in the database test.
    EXPECT_TRUE(d.valueEdit()->isReadOnly());
    EXPECT_TRUE(d.pickButton()->isVisible());
}

// Each refusal shows its message (caption "提示"), focuses the input and
// adds nothing; valid input adds a row shown in the grid.
TEST(ConditionDialog, AddRefusesInvalidInputWithTheMessages)
{
    // MessageRecorder captures the dialog's messages, so the order of rec.texts follows the order
    // of the refusals below.
    MessageRecorder rec;
    TfrmCondition d;
    d.setFields(kFields);
    d.show();

    // With no field chosen yet, Add refuses before it looks at any value.
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    EXPECT_EQ(rec.texts.value(0), QStringLiteral("请选择条件名！ "));

    choose(d, 0);
    d.valueEdit()->clear();
    // Three spaces count as no value, so the input is trimmed before the empty check.
    QTest::keyClicks(d.valueEdit(), QStringLiteral("   "));
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    EXPECT_EQ(rec.texts.value(1), QStringLiteral("请输入条件值！ "));

    choose(d, 1);
    QTest::keyClicks(d.valueEdit(), QStringLiteral("1e3"));
    // The arrow button runs the same number check as Add. "1e3" is refused even though it is a
    // number in scientific notation.
    QTest::mouseClick(d.arrowButton(), Qt::LeftButton);
    EXPECT_EQ(rec.texts.value(2), QStringLiteral("你输入的不是数值,请输入数值！ "));

    choose(d, 2);
    // Month 13 makes the start invalid, and this gives the same message as a missing date.
    d.startEdit()->setText(QStringLiteral("2006-13-01"));
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    EXPECT_EQ(rec.texts.value(3), QStringLiteral("请输入起止日期！ "));

    choose(d, 3);
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    EXPECT_EQ(rec.texts.value(4), QStringLiteral("请输入条件值！ "));

    choose(d, 4);
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    EXPECT_EQ(rec.texts.value(5), QStringLiteral("请输入条件值！ "));

    // Six refusals give six messages, all with the same caption, and neither the grid nor rows()
    // gained an entry.
    EXPECT_EQ(rec.texts.size(), 6);
    EXPECT_EQ(rec.captions, QStringList(6, QStringLiteral("提示")));
    EXPECT_EQ(d.grid()->rowCount(), 0);
    EXPECT_TRUE(d.rows().isEmpty());

    // Now valid: a number, a date range typed through the masks, a list word.
    choose(d, 1);
    // The value is shown in the grid as typed, "12.50", while the SQL built later carries 12.5.
    QTest::keyClicks(d.valueEdit(), QStringLiteral("12.50"));
    QTest::mouseClick(d.addButton(), Qt::LeftButton);

    choose(d, 2);
    d.startEdit()->clear();
    d.endEdit()->clear();
    // The cursor is put back to 0 so the typed digits fill the mask from its start. Twelve digits
    // fill date, hour and minute, and the grid shows the seconds as :00.
    d.startEdit()->setCursorPosition(0);
    QTest::keyClicks(d.startEdit(), QStringLiteral("200601011000"));
    d.endEdit()->setCursorPosition(0);
    QTest::keyClicks(d.endEdit(), QStringLiteral("200601311830"));
    QTest::mouseClick(d.addButton(), Qt::LeftButton);

    choose(d, 2);
    d.startEdit()->clear();
    d.endEdit()->clear();
    d.startEdit()->setCursorPosition(0);
    // Only eight digits this time, so the range is kept as dates without times (grid row 2).
    QTest::keyClicks(d.startEdit(), QStringLiteral("20060101"));
    d.endEdit()->setCursorPosition(0);
    QTest::keyClicks(d.endEdit(), QStringLiteral("20060131"));
    QTest::mouseClick(d.addButton(), Qt::LeftButton);

    choose(d, 3);
    d.valueList()->setCurrentIndex(1);
    QTest::mouseClick(d.addButton(), Qt::LeftButton);

    // Still six messages, so none of the four valid adds was refused; if one was, its text is
    // printed.
    EXPECT_EQ(rec.texts.size(), 6) << rec.texts.last().toStdString();
    ASSERT_EQ(d.grid()->rowCount(), 4);
    EXPECT_EQ(gridRow(d, 0), (QStringList{"单价", "等于", "12.50"}));
    EXPECT_EQ(gridRow(d, 1), (QStringList{"日期", "属于", "2006-01-01 10:00:00至2006-01-31 18:30:00"}));
    EXPECT_EQ(gridRow(d, 2), (QStringList{"日期", "属于", "2006-01-01至2006-01-31"}));
    EXPECT_EQ(gridRow(d, 3), (QStringList{"单据类型", "等于", "进货退货"}));

    // Delete the current row, then OK builds the condition of the rest.
    d.grid()->setCurrentCell(1, 0);
    // Row 1, the range with times, is current and is deleted, leaving rows 0, 2 and 3.
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    ASSERT_EQ(d.grid()->rowCount(), 3);
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    ASSERT_TRUE(d.ok());
    // Conditions are joined with AND, and the number loses its trailing zero. The date-only range
    // becomes half-open: the end day is moved one day on and compared with <, so the whole last
    // day is included.
    EXPECT_EQ(d.result().literalSql,
              QStringLiteral("a.Price = 12.5 AND a.BillDate >= '2006-01-01' AND a.BillDate < '2006-02-01' AND "
                             "a.BillType = '进货退货'"));
    // The caption keeps the number as typed and the range as the grid shows it, with each
    // condition followed by two spaces inside the brackets.
    EXPECT_EQ(d.result().caption,
              QStringLiteral("[ 单价 = 12.50  时间段：2006-01-01至2006-01-31  单据类型：进货退货  ]"));
}

// Only the text field is added. OK is refused because field 2, the isBase one, is missing, so ok()
// stays false and the dialog stays open.
TEST(ConditionDialog, RequiredFieldBlocksOk)
{
    MessageRecorder rec;
    TfrmCondition d;
    d.setFields(kFields);
    d.show();
    choose(d, 0);
    QTest::keyClicks(d.valueEdit(), QStringLiteral("abc"));
    QTest::mouseClick(d.addButton(), Qt::LeftButton);
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_FALSE(d.ok());
    EXPECT_TRUE(d.isVisible());
    // The message names the missing field and breaks its line with a lone \r.
    EXPECT_EQ(rec.texts, QStringList{"查询条件 [日期] 为必须添加的条件！\r请将它添加到查询条件中。"});

    // Reset empties the grid. Adding the date field with its preset range then satisfies OK, which
    // closes the dialog.
    QTest::mouseClick(d.resetButton(), Qt::LeftButton);
    EXPECT_EQ(d.grid()->rowCount(), 0);
    choose(d, 2);
    QTest::mouseClick(d.addButton(), Qt::LeftButton); // the preset last 30 days
    QTest::mouseClick(d.okButton(), Qt::LeftButton);
    EXPECT_TRUE(d.ok());
    EXPECT_FALSE(d.isVisible());
}

// Each test gets a new account database holding module frmTestList mapped to query QT, that
// query's two fields and two clients.
class ConditionDialogDbTest : public BackendTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or fatal failure in the base fixture leaves c null, and gtest then runs no test
        // body.
        if (IsSkipped() || HasFatalFailure())
            return;
        c = newAccountDatabase(QStringLiteral("conddlg"));
        c->exec(QStringLiteral("INSERT INTO Q_ModuleQuery (ModuleCode, QueryCode) VALUES ('frmTestList', 'QT')"));
        // The second field has an empty table name, while ClientId uses prefix a.
        c->exec(QStringLiteral("INSERT INTO Q_QueryField (QueryCode, CName, EName, TableName, DType, RType, IsBase) VALUES "
                               "('QT', '客户', 'ClientId', 'a', 6, 11, 0), ('QT', '名称', 'Name', '', 1, 1, 0)"));
        // Clients with codes 07 and 08 have ids 7 and 8. The picker below answers with a code, and
        // the dialog must map it to the id.
        c->exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name) VALUES (7, '07', '华夏'), (8, '08', '东方')"));
    }
    void TearDown() override
    {
        // Clears the lookup so this fixture's picker does not serve later tests, then closes c
        // before the base teardown.
        setLookupChooser({});
        c.reset();
        BackendTest::TearDown();
    }
    std::unique_ptr<db::Connection> c;
};

// The form's rows survive between openings; a cancel leaves them and the
// condition as they were; the client picker stores the id and shows the name.
TEST_P(ConditionDialogDbTest, RowsStayWithTheFormAndPickersStoreIds)
{
    // Replaces the interactive picker. It checks that a client lookup was asked for and answers
    // code 08, which belongs to id 8 and the second client's name.
    setLookupChooser([](db::Connection &, const SelectRequest &r) -> std::optional<QString> {
        EXPECT_EQ(r.kind, SelectKind::Client);
        return QStringLiteral("08");
    });
    ConditionRows rows;
    BuiltCondition built;
    // A zero timer fires once RunConditionDialog's modal loop is running, so the active modal
    // widget is the dialog. Clicking OK in the lambda ends that loop.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TfrmCondition *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->fieldChoice()->count(), 2);
        d->fieldChoice()->setCurrentIndex(0);
        QTest::mouseClick(d->pickButton(), Qt::LeftButton);
        EXPECT_EQ(d->valueEdit()->text(), QStringLiteral("东方"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // rows is passed by reference and keeps the dialog's rows after OK, and the built condition is
    // written to built.
    ASSERT_TRUE(RunConditionDialog(nullptr, *c, QStringLiteral("frmTestList"), rows, &built));
    ASSERT_EQ(rows.size(), 1);
    // The row stores the id, 8, in cValue1 and the display name in cValue. The SQL uses the id.
    EXPECT_EQ(rows[0].cValue1, QStringLiteral("8"));
    EXPECT_EQ(rows[0].cValue, QStringLiteral("东方"));
    // literalSql inlines the id. sql with params carries the same condition as bound parameters,
    // which the next query runs against B_Client aliased a.
    EXPECT_EQ(built.literalSql, QStringLiteral("a.ClientId = 8"));
    EXPECT_EQ(built.caption, QStringLiteral("[ 客户：东方  ]"));
    // The condition selects the chosen client.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Client a WHERE ") + built.sql, built.params).toString(),
              QStringLiteral("东方"));

    // Reopened: the row is shown again; a new row then a cancel changes nothing.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TfrmCondition *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->grid()->rowCount(), 1);
        // Field 1 is the one with an empty table name; only the row count is checked here.
        d->fieldChoice()->setCurrentIndex(1);
        QTest::keyClicks(d->valueEdit(), QStringLiteral("x"));
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        EXPECT_EQ(d->grid()->rowCount(), 2);
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    // after starts as a copy, so an untouched result can be told apart after the cancel.
    BuiltCondition after = built;
    // Cancel makes RunConditionDialog return false. Both rows and the condition stay unchanged,
    // even though a row was added inside the dialog.
    EXPECT_FALSE(RunConditionDialog(nullptr, *c, QStringLiteral("frmTestList"), rows, &after));
    EXPECT_EQ(rows.size(), 1);
    EXPECT_EQ(after.literalSql, built.literalSql);

    // "重新设置" then OK: no rows, an empty condition.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TfrmCondition *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(d->resetButton(), Qt::LeftButton);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    // Reset followed by OK counts as acceptance: the kept rows are emptied and the condition is
    // empty.
    ASSERT_TRUE(RunConditionDialog(nullptr, *c, QStringLiteral("frmTestList"), rows, &after));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(after.sql.isEmpty());
}

// A module without a query definition opens with no fields; OK gives an
// empty condition.
TEST_P(ConditionDialogDbTest, ModuleWithoutDefinition)
{
    ConditionRows rows;
    BuiltCondition built;
    // The non-empty starting value shows that OK overwrites the condition even when there are no
    // fields.
    built.sql = QStringLiteral("old");
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TfrmCondition *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->fieldChoice()->count(), 0);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    ASSERT_TRUE(RunConditionDialog(nullptr, *c, QStringLiteral("frmNothing"), rows, &built));
    EXPECT_TRUE(built.sql.isEmpty());
    // An empty condition still gets a bracketed caption.
    EXPECT_EQ(built.caption, QStringLiteral("[ ]"));
}

ZG_BOTH_BACKENDS(ConditionDialogDbTest);

} // namespace
