// The entry grid on the offscreen platform, driven by keys and clicks: the
// number editor refusing text that is not a number (the cell stays in edit,
// nothing reaches the row set), numbers stored with their scale, the one
// write path that footers follow, edit hooks and their guard, check boxes
// for bit fields, the look-up cell, the date editor, filler lines and the
// line keys, and lines filled from the goods selector's chosen signal.
#include "entrygrid_testkit.h"
#include "framework/dictionary.h"
#include "framework/rowset.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/gridmodel.h"
#include "masterdata/ui/tfrmselectgoods_new.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zg;
using namespace zg::test;
using framework::EntryGrid;
using framework::FieldDef;
using framework::FieldKind;
using framework::FieldList;
using framework::GridModel;
using framework::RowSet;

namespace {

FieldDef typed(const char *name, const char *caption, FieldKind kind, int scale = 0, bool readOnly = false)
{
    FieldDef f = framework::fieldOf(QLatin1String(name), QString::fromUtf8(caption), 80);
    f.kind = kind;
    f.scale = scale;
    f.isReadOnly = readOnly;
    return f;
}

/// Bill-like lines: ItemNo, Code (look-up), Name, Qty, Price, Amount
/// (computed), IsGift (bit), ValidDate; GoodsId is the line key, kept in
/// the set but not shown.
FieldList lineFields()
{
    return {typed("ItemNo", "行号", FieldKind::Int, 0, true), typed("Code", "货品编码", FieldKind::Text),
            typed("Name", "货品名称", FieldKind::Text, 0, true), typed("Qty", "数量", FieldKind::Qty, 4),
            typed("Price", "单价", FieldKind::Price, 6), typed("Amount", "金额", FieldKind::Money, 4, true),
            typed("IsGift", "赠品", FieldKind::Bit), typed("ValidDate", "有效期", FieldKind::Date)};
}

class EntryGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        rows.setData({QStringLiteral("ItemNo"), QStringLiteral("GoodsId"), QStringLiteral("Code"), QStringLiteral("Name"),
                      QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount"), QStringLiteral("IsGift"),
                      QStringLiteral("ValidDate")},
                     {{1, 7, QStringLiteral("0001"), QStringLiteral("苹果"), 2.0, 3.5, 7.0, 0, QVariant()}});
        grid.setRowSet(&rows);
        grid.BuildGridColumns(lineFields());
        grid.setLineKeyField(QStringLiteral("GoodsId"));
        grid.setLineNumberField(QStringLiteral("ItemNo"));
        grid.setFillerLines(3);
        grid.setFooterLabel(QStringLiteral("Code"));
        grid.setFooterSum(QStringLiteral("Amount"));
        // The line arithmetic a bill form declares: Amount follows Qty and
        // Price, written under the guard so that it sets off no hook itself.
        auto amount = [this](int row, const QString &field, const QVariant &) {
            hookCalls << field;
            GridModel::HookGuard quiet(*model());
            model()->setValue(row, QStringLiteral("Amount"),
                              rows.value(row, QStringLiteral("Qty")).toDouble() *
                                  rows.value(row, QStringLiteral("Price")).toDouble());
        };
        model()->setEditHook(QStringLiteral("Qty"), amount);
        model()->setEditHook(QStringLiteral("Price"), amount);
        model()->setEditHook(QStringLiteral("Amount"), [this](int, const QString &f, const QVariant &) { hookCalls << f; });
        grid.resize(760, 320);
        grid.show();
        grid.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    }
    GridModel *model() { return grid.gridModel(); }

    RowSet rows;
    EntryGrid grid;
    QStringList hookCalls;
};

TEST_F(EntryGridTest, TextThatIsNoNumberStaysInTheCellAndIsNotStored)
{
    QSignalSpy refused(&grid, &EntryGrid::entryRefused);
    for (const char *text : {"abc", "12x", "1.2.3"}) {
        SCOPED_TRACE(text);
        typeInCell(&grid, 0, "Qty", QString::fromLatin1(text));
        QLineEdit *editor = cellEditor(&grid, 0, "Qty");
        ASSERT_NE(editor, nullptr) << "the cell left edit";
        EXPECT_TRUE(grid.isEditing());
        EXPECT_EQ(editor->text(), QString::fromLatin1(text));
        EXPECT_EQ(grid.lastHint(), framework::entrymsg::notANumber());
        EXPECT_EQ(editor->toolTip(), framework::entrymsg::notANumber());
        EXPECT_EQ(rows.value(0, QStringLiteral("Qty")).toDouble(), 2.0);
        EXPECT_EQ(rows.rowState(0), RowSet::RowState::Unchanged);
        // Tab does not get out of it either.
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(cellEditor(&grid, 0, "Qty"), editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
    }
    EXPECT_EQ(refused.size(), 6);
    EXPECT_TRUE(hookCalls.isEmpty());
}

TEST_F(EntryGridTest, TypedNumbersAreStoredWithTheirScaleAndShownRightAligned)
{
    typeInCell(&grid, 0, "Qty", QStringLiteral("12"));
    EXPECT_EQ(cellEditor(&grid, 0, "Qty"), nullptr);
    const QVariant stored = rows.value(0, QStringLiteral("Qty"));
    EXPECT_EQ(stored.typeId(), QMetaType::Double);
    EXPECT_EQ(stored.toDouble(), 12.0);
    EXPECT_EQ(cellText(&grid, 0, "Qty"), QStringLiteral("12"));
    EXPECT_EQ(cellOf(&grid, 0, "Qty").data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask, int(Qt::AlignRight));
    EXPECT_TRUE(grid.lastHint().isEmpty());
    // Enter moved on like Tab.
    EXPECT_EQ(grid.currentIndex(), cellOf(&grid, 0, "Price"));

    struct Case
    {
        const char *field;
        const char *typed;
        double stored;
        const char *shown;
    };
    const Case cases[] = {
        {"Qty", "12.345678", 12.3457, "12.3457"},      // 4 decimals
        {"Qty", "1,234.5", 1234.5, "1234.5"},          // separators typed are taken
        {"Price", "3.1234567", 3.123457, "3.123457"},  // 6 decimals
        {"Qty", "-2", -2, "-2"},                       // quantities may be negative
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        typeInCell(&grid, 0, c.field, QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(rows.value(0, QString::fromLatin1(c.field)).toDouble(), c.stored);
        EXPECT_EQ(cellText(&grid, 0, c.field), QString::fromLatin1(c.shown));
    }
    // Money: two decimals and thousands separators.
    model()->setValue(0, QStringLiteral("Qty"), 1000);
    EXPECT_EQ(cellText(&grid, 0, "Amount"), QStringLiteral("3,123.46"));

    // A field that takes no negative numbers refuses them at the cell.
    grid.setAllowNegative(QStringLiteral("Price"), false);
    typeInCell(&grid, 0, "Price", QStringLiteral("-1"));
    EXPECT_NE(cellEditor(&grid, 0, "Price"), nullptr);
    EXPECT_EQ(grid.lastHint(), framework::entrymsg::notNegative());
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("Price")).toDouble(), 3.123457);
}

TEST_F(EntryGridTest, FooterAndHooksFollowWritesMadeByCode)
{
    EXPECT_EQ(grid.footerText(QStringLiteral("Amount")), QStringLiteral("7.00"));
    QSignalSpy written(model(), &GridModel::valueWritten);
    // A price written by code: the hook computes the amount, the footer follows.
    ASSERT_TRUE(model()->setValue(0, QStringLiteral("Price"), 4.25));
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("Amount")).toDouble(), 8.5);
    EXPECT_EQ(grid.footerText(QStringLiteral("Amount")), QStringLiteral("8.50"));
    // The computed amount was written under the guard: its hook did not run.
    EXPECT_EQ(hookCalls, QStringList{QStringLiteral("Price")});
    EXPECT_EQ(written.size(), 2);

    // A second line typed by hand adds to the footer the same way.
    typeInCell(&grid, 1, "Qty", QStringLiteral("3"));
    model()->setValue(1, QStringLiteral("Price"), 2);
    EXPECT_EQ(grid.footerText(QStringLiteral("Amount")), QStringLiteral("14.50"));

    // While a guard holds, code writes run no hook at all.
    hookCalls.clear();
    {
        GridModel::HookGuard quiet(*model());
        model()->setValue(0, QStringLiteral("Price"), 10);
    }
    EXPECT_TRUE(hookCalls.isEmpty());
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("Amount")).toDouble(), 8.5);

    // Text that is no number is refused by the write path itself.
    EXPECT_FALSE(model()->setValue(0, QStringLiteral("Price"), QStringLiteral("abc")));
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("Price")).toDouble(), 10.0);
}

TEST_F(EntryGridTest, BitFieldsAreCheckBoxesThatClicksToggle)
{
    const QModelIndex gift = cellOf(&grid, 0, "IsGift");
    EXPECT_EQ(gift.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(gift.data(Qt::DisplayRole).toString().isEmpty()); // no "0"
    EXPECT_TRUE(gift.flags() & Qt::ItemIsUserCheckable);

    // A click on the box checks it and stores 1; another stores 0.
    auto clickBox = [&] {
        grid.setCurrentIndex(gift);
        // The box is drawn at the cell's left.
        const QRect r = grid.visualRect(gift);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    };
    clickBox();
    EXPECT_EQ(rows.value(0, QStringLiteral("IsGift")).toInt(), 1);
    EXPECT_EQ(gift.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    clickBox();
    EXPECT_EQ(rows.value(0, QStringLiteral("IsGift")).toInt(), 0);
    // The space key as well.
    grid.setCurrentIndex(gift);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(rows.value(0, QStringLiteral("IsGift")).toInt(), 1);

    // A read-only list shows the box but does not toggle it.
    grid.setReadOnly(true);
    EXPECT_EQ(gift.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(gift.flags() & Qt::ItemIsUserCheckable);
    clickBox();
    EXPECT_EQ(rows.value(0, QStringLiteral("IsGift")).toInt(), 1);
}

TEST_F(EntryGridTest, LookupCellRunsItsLookupOnEnterAndOnItsButton)
{
    QStringList asked;
    grid.setLookup(QStringLiteral("Code"), [&](int row, const QString &text) {
        asked << text;
        if (text != QLatin1String("0002") && !text.isEmpty())
            return false;
        model()->setValue(row, QStringLiteral("GoodsId"), 8);
        model()->setValue(row, QStringLiteral("Code"), QStringLiteral("0002"));
        model()->setValue(row, QStringLiteral("Name"), QStringLiteral("香蕉"));
        return true;
    });
    // Not found: the cell stays in edit with the hint.
    typeInCell(&grid, 1, "Code", QStringLiteral("9999"));
    EXPECT_NE(cellEditor(&grid, 1, "Code"), nullptr);
    EXPECT_EQ(grid.lastHint(), framework::entrymsg::notFound());
    EXPECT_TRUE(grid.isEmptyLine(1));
    QTest::keyClick(cellEditor(&grid, 1, "Code"), Qt::Key_Escape);

    typeInCell(&grid, 1, "Code", QStringLiteral("0002"));
    EXPECT_EQ(cellEditor(&grid, 1, "Code"), nullptr);
    EXPECT_EQ(cellText(&grid, 1, "Name"), QStringLiteral("香蕉"));
    EXPECT_FALSE(grid.isEmptyLine(1));
    EXPECT_EQ(grid.currentIndex(), cellOf(&grid, 1, "Name"));

    // The cell's button runs the look-up with what was typed (nothing: choose).
    typeInCell(&grid, 2, "Code", QStringLiteral(" "), false);
    QLineEdit *editor = cellEditor(&grid, 2, "Code");
    ASSERT_NE(editor, nullptr);
    editor->clear();
    auto *button = editor->findChild<QToolButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("9999"), QStringLiteral("0002"), QString()}));
    EXPECT_EQ(rows.value(2, QStringLiteral("GoodsId")).toInt(), 8);
}

TEST_F(EntryGridTest, DateCellsEditWithACalendarPopup)
{
    grid.setCurrentIndex(cellOf(&grid, 0, "ValidDate"));
    grid.edit(grid.currentIndex());
    auto *editor = qobject_cast<QDateEdit *>(grid.indexWidget(grid.currentIndex()));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->calendarPopup());
    editor->setDate(QDate(2026, 5, 1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(rows.value(0, QStringLiteral("ValidDate")).toDate(), QDate(2026, 5, 1));
    EXPECT_EQ(cellText(&grid, 0, "ValidDate"), QStringLiteral("2026-05-01"));
}

TEST_F(EntryGridTest, FillerLinesAndTheLineKeys)
{
    // One stored line and two filler lines, numbered on.
    ASSERT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(grid.filledLines(), QList<int>{0});
    EXPECT_EQ(rows.value(1, QStringLiteral("ItemNo")).toInt(), 2);
    EXPECT_EQ(rows.value(2, QStringLiteral("ItemNo")).toInt(), 3);
    EXPECT_EQ(model()->headerData(2, Qt::Vertical).toInt(), 3);

    // Down on the last line: an empty last line gets no other line after it.
    grid.setCurrentIndex(cellOf(&grid, 2, "Code"));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(model()->rowCount(), 3);
    // A filled last line does.
    model()->setValue(2, QStringLiteral("GoodsId"), 9);
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(grid.currentIndex(), cellOf(&grid, 3, "Code"));
    EXPECT_EQ(rows.value(3, QStringLiteral("ItemNo")).toInt(), 4);

    // Insert puts an empty line before the current one.
    grid.setCurrentIndex(cellOf(&grid, 0, "Qty"));
    QTest::keyClick(&grid, Qt::Key_Insert);
    ASSERT_EQ(model()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex(), cellOf(&grid, 0, "Qty"));
    EXPECT_TRUE(grid.isEmptyLine(0));
    EXPECT_EQ(rows.value(1, QStringLiteral("Code")).toString(), QStringLiteral("0001"));
    EXPECT_EQ(rows.value(0, QStringLiteral("ItemNo")).toInt(), 5);

    // Ctrl+Del deletes the current line; the filler count stays.
    grid.setCurrentIndex(cellOf(&grid, 1, "Qty"));
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(model()->rowCount(), 4);
    EXPECT_FALSE(grid.filledLines().contains(0));
    for (int r = 0; r < model()->rowCount(); ++r)
        EXPECT_NE(rows.value(r, QStringLiteral("Code")).toString(), QStringLiteral("0001"));

    // Removing the empty lines leaves the filled ones.
    grid.removeEmptyLines();
    EXPECT_EQ(model()->rowCount(), 1);
    EXPECT_EQ(rows.value(0, QStringLiteral("GoodsId")).toInt(), 9);
}

TEST_F(EntryGridTest, EnterMovesLikeTabOutsideTheEditor)
{
    grid.setCurrentIndex(cellOf(&grid, 0, "Code"));
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex(), cellOf(&grid, 0, "Name"));
    QTest::keyClick(&grid, Qt::Key_Enter);
    EXPECT_EQ(grid.currentIndex(), cellOf(&grid, 0, "Qty"));
}

TEST_F(EntryGridTest, GoodsChosenInTheSelectorFillLines)
{
    QList<int> filled;
    grid.setGoodsFill([&](int row, int goodsId) {
        filled << row;
        model()->setValue(row, QStringLiteral("GoodsId"), goodsId);
        model()->setValue(row, QStringLiteral("Code"), QStringLiteral("G%1").arg(goodsId));
        return true;
    });
    masterdata::TfrmSelectGoods_New selector;
    QObject::connect(&selector, &masterdata::TfrmSelectGoods_New::goodsChosen, &grid, &EntryGrid::fillChosen);
    grid.setCurrentIndex(cellOf(&grid, 0, "Code")); // a filled line: the fill goes to the first empty one
    for (int id : {21, 22, 23})
        emit selector.goodsChosen(id, id != 23);
    EXPECT_EQ(filled, (QList<int>{1, 2, 3}));
    EXPECT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(grid.filledLines(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(cellText(&grid, 3, "Code"), QStringLiteral("G23"));
    EXPECT_EQ(rows.value(3, QStringLiteral("ItemNo")).toInt(), 4);
}

TEST_F(EntryGridTest, WritesAreConvertedToTheFieldsKindOrRefused)
{
    struct Case
    {
        const char *field;
        QVariant written;
        bool accepted;
        QVariant stored; ///< what the row then holds
    };
    const Case cases[] = {
        {"ValidDate", QStringLiteral("2026-05-01"), true, QDate(2026, 5, 1)},
        {"ValidDate", QStringLiteral("2026-05-02 08:30:00"), true, QDate(2026, 5, 2)},
        {"ValidDate", QStringLiteral("2026-13-01"), false, QDate(2026, 5, 2)},
        {"ValidDate", QStringLiteral("2026-05-03x"), false, QDate(2026, 5, 2)},
        {"ValidDate", QStringLiteral(""), true, QVariant()},
        {"IsGift", true, true, 1},
        {"IsGift", QStringLiteral("0"), true, 0},
        {"IsGift", QStringLiteral("x"), false, 0},
        {"ItemNo", QStringLiteral("3"), true, qlonglong(3)},
        {"ItemNo", QStringLiteral("3.5"), false, qlonglong(3)},
        {"Qty", QStringLiteral(" 7 "), true, 7.0},
        {"Qty", QStringLiteral(""), true, QVariant()},
        {"Name", 12, true, QStringLiteral("12")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.field) + " <- " + k.written.toString().toStdString());
        EXPECT_EQ(model()->setValue(0, QString::fromLatin1(k.field), k.written), k.accepted);
        const QVariant now = rows.value(0, QString::fromLatin1(k.field));
        EXPECT_EQ(now.isNull(), k.stored.isNull());
        EXPECT_EQ(now, k.stored);
    }
}

} // namespace
