// The data grid on the offscreen platform: sorting by title clicks with
// marks (Ctrl+click adds a key), the footer with its label and sums kept
// under the columns, row numbers, Enter as Tab, the column chooser, and a
// saved layout coming back the same after reopening.
#include "common/testenv.h"
#include "db/connection.h"
#include "framework/dictionary.h"
#include "framework/masterlist.h"
#include "framework/rowset.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/gridmodel.h"
#include "framework/ui/tfrmsetcolumn.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace zg;
using namespace zg::test;
using framework::DbGrid;
using framework::FieldDef;
using framework::FieldList;
using framework::RowSet;

// Googletest finds this overload by argument lookup, because QStringList is in the global
// namespace. It prints a mismatched list as "[a, b, c]" in EXPECT_EQ failures.
static void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace {

// Builds one column definition. The defaults give a shown, unfixed, non-key, editable column.
FieldDef field(const char *name, const char *caption, int width = 0, bool visible = true, bool fix = false,
               bool key = false, bool readOnly = false)
{
    FieldDef f;
    f.fieldName = QString::fromUtf8(name);
    f.cFieldName = QString::fromUtf8(caption);
    f.fWidth = width;
    f.isVisible = visible;
    f.isFix = fix;
    f.isKey = key;
    f.isReadOnly = readOnly;
    return f;
}

/// Code (fixed key), Name, Price, Qty, Memo (hidden).
FieldList goodsFields()
{
    // Code is both fixed and key, so the chooser never offers it. Memo starts hidden, so it is the
    // only entry the chooser's left list holds at first. The widths 70/120/60/60/90 come back
    // unchanged from the layout test, except Name, which it widens to 200.
    return {field("Code", "代码", 70, true, true, true), field("Name", "名称", 120), field("Price", "单价", 60),
            field("Qty", "数量", 60), field("Memo", "备注", 90, false)};
}

// Code 0002 appears twice, so a sort on Code alone leaves a tie that only a second key can break.
// The column sums are Price 58.5+120+45+30.25 = 253.75 and Qty 2+1+10+4 = 17.
RowSet goodsRows()
{
    RowSet rs;
    rs.setData({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Price"), QStringLiteral("Qty"),
                QStringLiteral("Memo")},
               {
                   {"0002", QStringLiteral("北京烤鸭"), 58.5, 2, QVariant()},
                   {"0001", QStringLiteral("阿胶"), 120, 1, QStringLiteral("礼盒")},
                   {"0003", QStringLiteral("中华烟"), 45, 10, QVariant()},
                   {"0002", QStringLiteral("安徽茶"), 30.25, 4, QVariant()},
               });
    return rs;
}

// Reads the column row by row through the grid's model. The result therefore shows the sorted and
// filtered order, not the RowSet's stored order.
QStringList columnTexts(const DbGrid &grid, const char *fieldName)
{
    const int col = grid.fieldColumn(QString::fromUtf8(fieldName));
    QStringList out;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        out << grid.model()->index(r, col).data().toString();
    return out;
}

// Clicks the middle of the column's title in viewport coordinates. sectionViewportPosition follows
// moves and scrolling, so the click lands on the right title even after the header was rearranged.
void clickTitle(DbGrid &grid, const char *fieldName, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QHeaderView *h = grid.horizontalHeader();
    const int col = grid.fieldColumn(QString::fromUtf8(fieldName));
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, at);
}

class GridTest : public testing::Test
{
protected:
    // Each test gets a fresh grid bound to the four goods rows and shown at 640x320. Waiting for
    // exposure lets layout and painting happen before any test reads geometry.
    void SetUp() override
    {
        rows = goodsRows();
        grid.setRowSet(&rows);
        grid.BuildGridColumns(goodsFields());
        grid.resize(640, 320);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // rows is declared before grid, so it is destroyed after the grid that points at it.
    RowSet rows;
    DbGrid grid;
};

TEST_F(GridTest, TitleClicksSortAndCtrlClickAddsAKey)
{
    // One signal is expected per click. The spy's count is compared against the number of clicks
    // so far.
    QSignalSpy changed(&grid, &DbGrid::sortChanged);
    // The current cell follows its record through the sorts.
    grid.setCurrentIndex(grid.model()->index(2, grid.fieldColumn(QStringLiteral("Name"))));

    struct Step
    {
        const char *field;
        Qt::KeyboardModifiers mods;
        const char *sortText;
        QStringList names;
    };
    // A plain click on Code gives ASC, with the tied 0002 rows in source order (北京烤鸭, 安徽茶). A
    // second plain click flips to DESC and leaves the tie unchanged. Ctrl+Name appends Name ASC,
    // which puts 安徽茶 before 北京烤鸭 even though 北 (U+5317) precedes 安 (U+5B89) by code point. Another
    // Ctrl+Name flips only Name. A plain Price click drops both keys, giving 30.25, 45, 58.5, 120.
    const Step steps[] = {
        {"Code", Qt::NoModifier, "Code ASC", {"阿胶", "北京烤鸭", "安徽茶", "中华烟"}},
        {"Code", Qt::NoModifier, "Code DESC", {"中华烟", "北京烤鸭", "安徽茶", "阿胶"}},
        {"Name", Qt::ControlModifier, "Code DESC,Name ASC", {"中华烟", "安徽茶", "北京烤鸭", "阿胶"}},
        {"Name", Qt::ControlModifier, "Code DESC,Name DESC", {"中华烟", "北京烤鸭", "安徽茶", "阿胶"}},
        {"Price", Qt::NoModifier, "Price ASC", {"安徽茶", "中华烟", "北京烤鸭", "阿胶"}},
    };
    int emitted = 0;
    for (const Step &s : steps) {
        clickTitle(grid, s.field, s.mods);
        SCOPED_TRACE(s.sortText);
        EXPECT_EQ(grid.sortText(), QString::fromUtf8(s.sortText));
        // The sort text is also pushed into the RowSet, so the grid and the RowSet must agree
        // after every click.
        EXPECT_EQ(rows.sort(), QString::fromUtf8(s.sortText));
        EXPECT_EQ(columnTexts(grid, "Name"), s.names);
        ASSERT_EQ(changed.size(), ++emitted);
        EXPECT_EQ(changed.last().at(0).toString(), QString::fromUtf8(s.sortText));
        // 中华烟 is the cell made current before the loop. Across the steps it sits at rows 3, 0, 0,
        // 0 and 1, so this checks that the current cell moves with its record rather than keeping
        // its row number.
        EXPECT_EQ(grid.currentIndex().data().toString(), QStringLiteral("中华烟"));
    }

    // Marks: position and direction of each marked column.
    clickTitle(grid, "Qty", Qt::ControlModifier);
    // desc starts true, so the EXPECT_FALSE below proves the call wrote the flag. Price keeps
    // position 0 and ascending from the last plain click, and Ctrl+Qty adds Qty at position 1.
    bool desc = true;
    EXPECT_EQ(grid.sortMarkPosition(grid.fieldColumn(QStringLiteral("Price")), &desc), 0);
    EXPECT_FALSE(desc);
    EXPECT_EQ(grid.sortMarkPosition(grid.fieldColumn(QStringLiteral("Qty")), &desc), 1);
    // An unmarked column reports -1, and the direction argument may be left out.
    EXPECT_EQ(grid.sortMarkPosition(grid.fieldColumn(QStringLiteral("Name"))), -1);
    // A title click neither selects the column nor starts an edit.
    EXPECT_LE(grid.selectionModel()->selectedIndexes().size(), 1);
}

TEST_F(GridTest, SortMarksAreDrawnInTheTitles)
{
    // Grabs the Price title three times: before sorting, after one click (ascending) and after a
    // second click (descending). Each image must differ from the one before, so the mark is drawn
    // and changes with direction.
    QHeaderView *h = grid.horizontalHeader();
    const int col = grid.fieldColumn(QStringLiteral("Price"));
    const QRect section(h->sectionViewportPosition(col), 0, h->sectionSize(col), h->height());
    const QImage before = h->viewport()->grab(section).toImage();
    clickTitle(grid, "Price");
    const QImage ascending = h->viewport()->grab(section).toImage();
    clickTitle(grid, "Price");
    const QImage descending = h->viewport()->grab(section).toImage();
    EXPECT_NE(before, ascending);
    EXPECT_NE(ascending, descending);
    // An empty mark list clears the mark, the grid's sort text and the RowSet's sort together.
    grid.setSortMarks({});
    EXPECT_EQ(grid.sortMarkPosition(col), -1);
    EXPECT_TRUE(grid.sortText().isEmpty());
    EXPECT_TRUE(rows.sort().isEmpty());
}

TEST_F(GridTest, FooterShowsLabelAndSumsUnderTheirColumns)
{
    // The footer stays hidden until a label or a sum is asked for.
    EXPECT_FALSE(grid.hasFooter());
    EXPECT_FALSE(grid.footerWidget()->isVisible());
    grid.setFooterLabel(QStringLiteral("Code"));
    grid.setFooterSum(QStringLiteral("Price"));
    grid.setFooterSum(QStringLiteral("Qty"));
    // Pending events are delivered before visibility is read.
    QApplication::processEvents();
    EXPECT_TRUE(grid.footerWidget()->isVisible());
    // The label column shows 合计 instead of a value. Name has neither a label nor a sum, so it
    // stays empty.
    EXPECT_EQ(grid.footerText(QStringLiteral("Code")), QStringLiteral("合计"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Price")), QStringLiteral("253.75"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("17"));
    EXPECT_EQ(grid.footerText(QStringLiteral("Name")), QString());

    // Formats, edits, filters and deletes change the sums at once.
    grid.gridModel()->setDisplayFormat(QStringLiteral("Price"), QStringLiteral("#,##0.00"));
    // Under #,##0.00 the sum 253.75 has no thousands, so its text does not change. Grouping
    // appears once the sum passes 1000.
    EXPECT_EQ(grid.footerText(QStringLiteral("Price")), QStringLiteral("253.75"));
    // The grid is read-only by default, so setData would be refused without this call.
    grid.setReadOnly(false);
    // Row 1 (阿胶) goes from 120 to 1120. That raises the sum by 1000 to 1253.75, shown as 1,253.75
    // under the format set above.
    ASSERT_TRUE(grid.model()->setData(grid.model()->index(1, grid.fieldColumn(QStringLiteral("Price"))),
                                      QStringLiteral("1120")));
    EXPECT_EQ(grid.footerText(QStringLiteral("Price")), QStringLiteral("1,253.75"));
    // Source column 3 is Qty. Keeping rows with Qty below 5 drops 中华烟 (10), so the Qty sum becomes
    // 2+1+4 = 7.
    grid.gridModel()->setFilter([](const RowSet &s, int src) { return s.sourceValue(src, 3).toInt() < 5; });
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("7"));
    // Row 0 of the filtered view is 北京烤鸭 (Qty 2), so deleting it leaves 1+4 = 5.
    grid.gridModel()->deleteRecord(0);
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("5"));
    // Footer values are raw, not formatted, with one entry per shown column from Code to Qty.
    // Price is 1120+30.25 = 1150.25 for the two rows left.
    EXPECT_EQ(grid.footerValues(), (QVariantList{QStringLiteral("合计"), QVariant(), 1150.25, 5.0}));

    // A value set by hand replaces the computed sum in that cell.
    grid.setFooterValue(QStringLiteral("Qty"), 999);
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("999"));
    // Clearing drops the label and the sums, and the footer hides again.
    grid.clearFooter();
    EXPECT_FALSE(grid.footerWidget()->isVisible());
}

TEST_F(GridTest, FooterCellsStayAlignedWithTheColumns)
{
    grid.setFooterLabel(QStringLiteral("Code"));
    grid.setFooterSum(QStringLiteral("Price"));
    QHeaderView *h = grid.horizontalHeader();
    // Each footer cell must start where its title section starts in grid coordinates (header left
    // plus section offset). It must also have the section's width and lie below the row viewport.
    // The check is repeated after every header change below.
    auto expectAligned = [&](const char *what) {
        QApplication::processEvents();
        SCOPED_TRACE(what);
        for (const char *name : {"Code", "Price", "Qty"}) {
            const int col = grid.fieldColumn(QString::fromUtf8(name));
            const QRect cell = grid.footerCellRect(QString::fromUtf8(name));
            EXPECT_EQ(cell.left(), h->geometry().left() + h->sectionViewportPosition(col)) << name;
            EXPECT_EQ(cell.width(), h->sectionSize(col)) << name;
            // Under the rows, above the scroll bar.
            EXPECT_GT(cell.top(), grid.viewport()->geometry().bottom()) << name;
        }
    };
    expectAligned("built");
    // Moving Price to the first visual place shifts the cells of the columns it passes over.
    h->moveSection(h->visualIndex(grid.fieldColumn(QStringLiteral("Price"))), 0);
    expectAligned("moved");
    grid.setColumnWidth(grid.fieldColumn(QStringLiteral("Name")), 300);
    expectAligned("resized");
    // A hidden column gets no footer cell, so its rect is null.
    grid.setColumnHidden(grid.fieldColumn(QStringLiteral("Name")), true);
    expectAligned("hidden");
    EXPECT_TRUE(grid.footerCellRect(QStringLiteral("Name")).isNull());
    grid.setColumnHidden(grid.fieldColumn(QStringLiteral("Name")), false);
    // At 900 pixels Name makes the columns wider than the 640-pixel grid, so the horizontal scroll
    // bar gets a range. Scrolling to its end shifts every section left, and the footer cells must
    // follow.
    grid.setColumnWidth(grid.fieldColumn(QStringLiteral("Name")), 900);
    QApplication::processEvents();
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    expectAligned("scrolled");
}

TEST_F(GridTest, LastRowIsNotHiddenByTheFooter)
{
    // 200 rows, far more than a 320-pixel grid shows. Each has Qty 1, so the sum is 200, and the
    // codes are zero-padded to four digits.
    QList<QVariantList> many;
    for (int i = 0; i < 200; ++i)
        many << QVariantList{QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("货品%1").arg(i), i, 1,
                             QVariant()};
    // The same five columns are reused, so the columns already built still match the new rows.
    rows.setData(rows.columns(), many);
    grid.refresh();
    grid.setFooterSum(QStringLiteral("Qty"));
    QApplication::processEvents();
    grid.scrollToBottom();
    QApplication::processEvents();
    // After scrolling to the bottom, the last row must end inside the viewport. The footer takes
    // its own space below the rows instead of covering them.
    const QRect last = grid.visualRect(grid.model()->index(199, 0));
    EXPECT_TRUE(last.isValid());
    EXPECT_LT(last.bottom(), grid.viewport()->height());
    EXPECT_EQ(grid.footerText(QStringLiteral("Qty")), QStringLiteral("200"));
}

TEST_F(GridTest, RowsAreNumberedAndTitlesAreCaptions)
{
    QAbstractItemModel *m = grid.model();
    // Row titles are 1-based record numbers, not the model's 0-based rows.
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toInt(), 1);
    EXPECT_EQ(m->headerData(3, Qt::Vertical).toInt(), 4);
    EXPECT_EQ(m->headerData(grid.fieldColumn(QStringLiteral("Name")), Qt::Horizontal).toString(),
              QStringLiteral("名称"));
    // The row-number column is at least as wide as the text 序号.
    EXPECT_GE(grid.verticalHeader()->width(), grid.fontMetrics().horizontalAdvance(QStringLiteral("序号")));
    // Read-only by default.
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, EnterActsAsTabWhenAsked)
{
    grid.setEnterActsAsTab(true);
    grid.setFocus();
    const int code = grid.fieldColumn(QStringLiteral("Code"));
    const int qty = grid.fieldColumn(QStringLiteral("Qty"));
    grid.setCurrentIndex(grid.model()->index(0, code));
    // Return on Code moves right to Name on the same row.
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, grid.fieldColumn(QStringLiteral("Name"))));
    // From the last visible column (Memo is hidden) to the next row.
    grid.setCurrentIndex(grid.model()->index(0, qty));
    // Keypad Enter is handled like Return. Qty is the last shown column because Memo is hidden, so
    // the move wraps to Code on the next row.
    QTest::keyClick(&grid, Qt::Key_Enter);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(1, code));

    // Editing: Enter stores the value and moves on.
    grid.setReadOnly(false);
    const int price = grid.fieldColumn(QStringLiteral("Price"));
    grid.setCurrentIndex(grid.model()->index(0, price));
    // Typing a printable key on a writable cell opens a line editor, which takes the focus.
    QTest::keyClick(&grid, Qt::Key_7);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Selecting all first makes the typed 77.5 replace whatever the opening key put in the editor.
    editor->selectAll();
    QTest::keyClicks(editor, "77.5");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The value is stored as a number, the row is marked Modified, and the current cell has moved
    // on from Price to Qty.
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("Price")).toDouble(), 77.5);
    EXPECT_EQ(rows.rowState(0), RowSet::RowState::Modified);
    EXPECT_EQ(grid.currentIndex().column(), qty);

    // Without the option Enter stays put.
    if (QApplication::focusWidget() != &grid) {
        // Escape closes an editor that may still be open on Qty, so the key below reaches the grid
        // itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
    }
    grid.setReadOnly(true);
    grid.setEnterActsAsTab(false);
    grid.setCurrentIndex(grid.model()->index(2, code));
    QTest::keyClick(&grid, Qt::Key_Return);
    // With the option off, Return leaves the current cell on row 2, Code.
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(2, code));
}

// With Enter as Tab, an editor the view closes because the current cell was
// moved to another row (by code: a look-up, a goods chosen in the selector)
// stores its text and leaves the current cell where it was put; only Enter
// itself moves on.
TEST_F(GridTest, CurrentCellMovedWhileEditingStaysWhereItWasPut)
{
    grid.setEnterActsAsTab(true);
    grid.setReadOnly(false);
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, grid.fieldColumn(QStringLiteral("Price"))));
    // The typed 9 starts the editor, and that text is the value later found stored.
    QTest::keyClick(&grid, Qt::Key_9);
    ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr);
    const QModelIndex target = grid.model()->index(2, grid.fieldColumn(QStringLiteral("Code")));
    // Moving the current cell by code while the editor is open closes the editor. Row 0 Price
    // receives 9, and the current cell stays at row 2 Code with no extra Tab step.
    grid.setCurrentIndex(target);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex(), target);
    EXPECT_DOUBLE_EQ(rows.value(0, QStringLiteral("Price")).toDouble(), 9.0);
}

TEST_F(GridTest, ReadOnlyColumnsRefuseEditsAndTypedTextKeepsTheColumnKind)
{
    FieldList fields = goodsFields();
    // fields[1] is Name in goodsFields order.
    fields[1].isReadOnly = true;
    grid.BuildGridColumns(fields);
    grid.setReadOnly(false);
    QAbstractItemModel *m = grid.model();
    const QModelIndex name = m->index(0, grid.fieldColumn(QStringLiteral("Name")));
    const QModelIndex qty = m->index(0, grid.fieldColumn(QStringLiteral("Qty")));
    const QModelIndex memo = m->index(0, grid.fieldColumn(QStringLiteral("Memo")));
    // A read-only column refuses setData even while the grid as a whole is writable.
    EXPECT_FALSE(m->setData(name, QStringLiteral("新名")));
    // Qty's text must parse as a number. Surrounding spaces are accepted, and the value is stored
    // as a 64-bit integer rather than as the string.
    EXPECT_FALSE(m->setData(qty, QStringLiteral("abc")));
    EXPECT_TRUE(m->setData(qty, QStringLiteral(" 12 ")));
    EXPECT_EQ(rows.value(0, QStringLiteral("Qty")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(rows.value(0, QStringLiteral("Qty")).toInt(), 12);
    // Text with quotes and a percent sign is stored exactly. The hidden Memo column still takes
    // edits through the model.
    EXPECT_TRUE(m->setData(memo, QStringLiteral("含'引号'与100%")));
    EXPECT_EQ(rows.value(0, QStringLiteral("Memo")).toString(), QStringLiteral("含'引号'与100%"));
    // Numeric columns are right-aligned.
    EXPECT_EQ(m->data(qty, Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
}

// ---------------------------------------------------------------- chooser

QStringList items(const QListWidget *list)
{
    // Texts of the list widget, in display order.
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QListWidgetItem *itemByText(QListWidget *list, const char *text)
{
    // First exact match, or null when no item has that text.
    const auto found = list->findItems(QString::fromUtf8(text), Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QPushButton *button(QWidget *w, const char *name)
{
    // Looks the button up by object name.
    return w->findChild<QPushButton *>(QLatin1String(name));
}

TEST_F(GridTest, ColumnChooserShowsAndHidesColumnsButNeverFixedOnes)
{
    // The dialog takes the grid and, on OK, shows and hides its columns.
    framework::TfrmSetColumn dlg(&grid);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("设置列"));
    QListWidget *all = dlg.allList();
    QListWidget *select = dlg.selectList();
    // The fixed key column is not offered.
    EXPECT_EQ(items(all), (QStringList{QStringLiteral("备注")}));
    // The right list holds the shown, non-fixed columns by caption, in column order.
    EXPECT_EQ(items(select), (QStringList{QStringLiteral("名称"), QStringLiteral("单价"), QStringLiteral("数量")}));

    // "<" moves the selected items left.
    itemByText(select, "名称")->setSelected(true);
    itemByText(select, "数量")->setSelected(true);
    // Name and Qty go left, leaving 单价 on the right and three items on the left.
    QTest::mouseClick(button(&dlg, "btnLeft"), Qt::LeftButton);
    EXPECT_EQ(items(select), (QStringList{QStringLiteral("单价")}));
    EXPECT_EQ(items(all).size(), 3);

    // "<<" empties the right list and "确定" is disabled; ">>" fills it.
    QTest::mouseClick(button(&dlg, "btnAllLeft"), Qt::LeftButton);
    EXPECT_TRUE(items(select).isEmpty());
    // OK stays disabled while the right list is empty.
    EXPECT_FALSE(button(&dlg, "btnOK")->isEnabled());
    QTest::mouseClick(button(&dlg, "btnAllRight"), Qt::LeftButton);
    EXPECT_EQ(items(select).size(), 4);
    EXPECT_TRUE(button(&dlg, "btnOK")->isEnabled());
    // All four captions are back on the left and the right list is empty before the double click.
    QTest::mouseClick(button(&dlg, "btnAllLeft"), Qt::LeftButton);

    // Double click (press, release, press, double click, release) moves into
    // the other list.
    QListWidgetItem *memo = itemByText(all, "备注");
    // The single click before the double click reproduces the full press and release sequence that
    // a real double click delivers.
    QTest::mouseClick(all->viewport(), Qt::LeftButton, {}, all->visualItemRect(memo).center());
    QTest::mouseDClick(all->viewport(), Qt::LeftButton, {}, all->visualItemRect(memo).center());
    EXPECT_EQ(items(select), (QStringList{QStringLiteral("备注")}));
    EXPECT_TRUE(button(&dlg, "btnOK")->isEnabled());

    // Dragging the selected items of the left list onto the right one.
    all->clearSelection();
    itemByText(all, "单价")->setSelected(true);
    // Builds the drag data from the left list's selection, as a drag from it would. Enter and drop
    // events are then sent straight to the right list's viewport, with no real mouse drag. The
    // events do not take the data, so mime keeps it alive.
    std::unique_ptr<QMimeData> mime(all->model()->mimeData(all->selectionModel()->selectedIndexes()));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(select->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(select->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Dropped items are appended after the existing ones and removed from the source list, whose
    // remaining order is kept.
    EXPECT_EQ(items(select), (QStringList{QStringLiteral("备注"), QStringLiteral("单价")}));
    EXPECT_EQ(items(all), (QStringList{QStringLiteral("名称"), QStringLiteral("数量")}));

    // A second click on ">" without a selection changes nothing.
    all->clearSelection();
    QTest::mouseClick(button(&dlg, "btnRight"), Qt::LeftButton);
    // The right list still holds 备注 and 单价.
    EXPECT_EQ(items(select).size(), 2);

    QTest::mouseClick(button(&dlg, "btnOK"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // After OK, Name and Qty (moved left) are hidden, Price and Memo (on the right) are shown, and
    // the fixed Code stays shown.
    auto hidden = [&](const char *f) { return grid.isColumnHidden(grid.fieldColumn(QString::fromUtf8(f))); };
    EXPECT_FALSE(hidden("Code"));
    EXPECT_TRUE(hidden("Name"));
    EXPECT_FALSE(hidden("Price"));
    EXPECT_TRUE(hidden("Qty"));
    EXPECT_FALSE(hidden("Memo"));
}

TEST_F(GridTest, ColumnChooserCancelChangesNothing)
{
    framework::TfrmSetColumn dlg(&grid);
    dlg.show();
    // The right list is emptied and the dialog cancelled. Every column keeps its state, and Memo
    // stays hidden.
    QTest::mouseClick(button(&dlg, "btnAllLeft"), Qt::LeftButton);
    QTest::mouseClick(button(&dlg, "btnCancel"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    for (const char *f : {"Code", "Name", "Price", "Qty"})
        EXPECT_FALSE(grid.isColumnHidden(grid.fieldColumn(QString::fromUtf8(f)))) << f;
    EXPECT_TRUE(grid.isColumnHidden(grid.fieldColumn(QStringLiteral("Memo"))));
}

TEST_F(GridTest, ExportWritesTheGridAsShown)
{
    // The folder and its file are removed when dir goes out of scope. The file name is non-ASCII.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("列表.xlsx"));
    grid.setFooterLabel(QStringLiteral("Code"));
    grid.setFooterSum(QStringLiteral("Qty"));
    // The export runs with a footer, a sort on Qty and Qty moved first. Only a non-empty file is
    // checked.
    clickTitle(grid, "Qty");
    QHeaderView *h = grid.horizontalHeader();
    h->moveSection(h->visualIndex(grid.fieldColumn(QStringLiteral("Qty"))), 0);
    QString error;
    ASSERT_TRUE(grid.exportToXls(file, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);
}

// ---------------------------------------------------------------- layout

class GridLayoutTest : public BackendTest
{
protected:
    void SetUp() override
    {
        // If the base setup skipped the test or failed fatally, c stays null and nothing is
        // inserted.
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Each fixture opens a fresh database and registers view frmGridTest. Its Fields value
        // holds goodsFields as JSON, so Dictionary can load them back.
        c = newAccountDatabase(QStringLiteral("grid"));
        c->exec(QStringLiteral("INSERT INTO S_VTable (VTableID, Type, Name, VTSql, Fields) "
                               "VALUES ('frmGridTest', '基础数据', '测试', 'select * from B_Goods where %s', :f)"),
                {{QStringLiteral("f"), framework::fieldListToJson(QStringLiteral("frmGridTest"), goodsFields())}});
    }
    void TearDown() override
    {
        // The connection is released before the base teardown runs.
        c.reset();
        BackendTest::TearDown();
    }
    std::unique_ptr<db::Connection> c;
};
// Registers the parameterized suite, so each TEST_P below runs for every parameter this macro
// supplies.
ZG_BOTH_BACKENDS(GridLayoutTest);

TEST_P(GridLayoutTest, SavedLayoutReopensWithSameOrderWidthsAndVisibility)
{
    framework::Dictionary dict(*c);
    RowSet rs = goodsRows();
    DbGrid grid;
    grid.setRowSet(&rs);
    // The columns come from the JSON stored in SetUp.
    grid.BuildGridColumns(dict.LoadFieldList(QStringLiteral("frmGridTest")));
    grid.resize(600, 300);
    grid.show();

    // Rearranged by the operator: Qty first, Name wider, Price hidden by the
    // chooser, Memo shown.
    QHeaderView *h = grid.horizontalHeader();
    // Only the header moves Qty to the first visual place; the logical column order is unchanged.
    h->moveSection(h->visualIndex(grid.fieldColumn(QStringLiteral("Qty"))), 0);
    grid.setColumnWidth(grid.fieldColumn(QStringLiteral("Name")), 200);
    {
        // The dialog lives in this block, so it is destroyed before the layout is read.
        framework::TfrmSetColumn dlg(&grid);
        dlg.show();
        // 单价 goes left, hiding Price. Then 备注 is double-clicked to the right, showing Memo, and OK
        // applies both.
        itemByText(dlg.selectList(), "单价")->setSelected(true);
        QTest::mouseClick(button(&dlg, "btnLeft"), Qt::LeftButton);
        QListWidgetItem *memo = itemByText(dlg.allList(), "备注");
        const QPoint at = dlg.allList()->visualItemRect(memo).center();
        QTest::mouseClick(dlg.allList()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dlg.allList()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(button(&dlg, "btnOK"), Qt::LeftButton);
    }
    // The list follows the visual order and the current widths and visibility, as the expected
    // table below shows.
    const FieldList saved = grid.currentFieldList();
    dict.saveFieldList(QStringLiteral("frmGridTest"), saved);

    const FieldList stored = dict.LoadFieldList(QStringLiteral("frmGridTest"));
    struct Expected
    {
        const char *name;
        int width;
        bool visible;
        bool fix;
        bool key;
    };
    // The stored order matches the screen: Qty, then Code (still fixed and key), Name at 200,
    // Price hidden and Memo shown. itemNo numbers them 1 to 5.
    const Expected expected[] = {
        {"Qty", 60, true, false, false},   {"Code", 70, true, true, true}, {"Name", 200, true, false, false},
        {"Price", 60, false, false, false}, {"Memo", 90, true, false, false},
    };
    ASSERT_EQ(stored.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(stored[i].itemNo, i + 1);
        EXPECT_EQ(stored[i].viewId, QStringLiteral("frmGridTest"));
        EXPECT_EQ(stored[i].fieldName, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(stored[i].fWidth, expected[i].width);
        EXPECT_EQ(stored[i].isVisible, expected[i].visible);
        EXPECT_EQ(stored[i].isFix, expected[i].fix);
        EXPECT_EQ(stored[i].isKey, expected[i].key);
    }

    // Reopened: a new grid built from the stored list looks the same.
    DbGrid reopened;
    reopened.setRowSet(&rs);
    reopened.BuildGridColumns(stored);
    reopened.resize(600, 300);
    reopened.show();
    const FieldList again = reopened.currentFieldList();
    ASSERT_EQ(again.size(), saved.size());
    for (int i = 0; i < again.size(); ++i) {
        SCOPED_TRACE(again[i].fieldName.toStdString());
        EXPECT_EQ(again[i].fieldName, saved[i].fieldName);
        EXPECT_EQ(again[i].cFieldName, saved[i].cFieldName);
        EXPECT_EQ(again[i].fWidth, saved[i].fWidth);
        EXPECT_EQ(again[i].isVisible, saved[i].isVisible);
        EXPECT_EQ(again[i].isReadOnly, saved[i].isReadOnly);
        EXPECT_EQ(again[i].isFix, saved[i].isFix);
        EXPECT_EQ(again[i].isKey, saved[i].isKey);
        // Logical index i sits at visual place i, so the new grid builds its columns in stored
        // order instead of replaying header moves.
        EXPECT_EQ(reopened.horizontalHeader()->logicalIndex(i), i);
    }

    // Rebuilding the first grid from the stored list also undoes its moves.
    grid.BuildGridColumns(stored);
    EXPECT_EQ(grid.currentFieldList().first().fieldName, QStringLiteral("Qty"));
    EXPECT_EQ(grid.horizontalHeader()->logicalIndex(0), 0);
}

// A long list shows its first screen at once and reads the rest after the
// first paint: then the sort and the footer cover every row.
TEST_P(GridLayoutTest, LongListShowsItsFirstScreenThenEveryRowSortedAndSummed)
{
    // Twenty rows beyond the first screen, so part of the list arrives later.
    const int count = framework::kListFirstRows + 20;
    {
        // The inserts share one transaction and one prepared statement. Every row has SPrice1 = 1,
        // so the full sum equals count.
        db::Transaction tx(*c);
        QSqlQuery q = c->prepare(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name, SPrice1) VALUES (:i, :c, :n, 1)"));
        for (int i = 1; i <= count; ++i)
            c->run(q, {{QStringLiteral("i"), i},
                       {QStringLiteral("c"), QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))},
                       {QStringLiteral("n"), QStringLiteral("货品%1").arg(i)}});
        tx.commit();
    }
    QString message;
    const auto view = framework::loadMasterView(*c, QStringLiteral("frmGoods"), &message);
    ASSERT_TRUE(view.has_value());
    RowSet rs;
    framework::loadMasterList(*c, rs, view->sqlTemplate, QString());
    DbGrid grid;
    grid.setRowSet(&rs);
    grid.BuildGridColumns(framework::Dictionary(*c).LoadFieldList(QStringLiteral("frmGoods")));
    // true marks Code descending. After the full load the first row holds the highest code: count,
    // padded to five digits.
    grid.setSortMarks({{QStringLiteral("Code"), true}});
    grid.setFooterSum(QStringLiteral("SPrice1"));
    // The first screen, sorted among itself; no footer sum over part of the list.
    EXPECT_EQ(grid.model()->rowCount(), framework::kListFirstRows);
    EXPECT_TRUE(grid.footerText(QStringLiteral("SPrice1")).isEmpty());
    // Row 3's Name is remembered to check that the current cell follows its record once the
    // remaining rows arrive and the sort is reapplied.
    grid.setCurrentIndex(grid.model()->index(3, grid.fieldColumn(QStringLiteral("Name"))));
    const QString current = grid.currentIndex().data().toString();

    grid.resize(600, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Waits up to 5000 ms for the rest of the list, which is read after the first paint.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rs.isComplete(); }, 5000));
    EXPECT_EQ(grid.model()->rowCount(), count);
    EXPECT_EQ(grid.model()->index(0, grid.fieldColumn(QStringLiteral("Code"))).data().toString(),
              QStringLiteral("%1").arg(count, 5, 10, QLatin1Char('0')));
    // count rows at 1 each sum to count.
    EXPECT_EQ(grid.footerText(QStringLiteral("SPrice1")), QString::number(count));
    // The current cell stayed on its record.
    EXPECT_EQ(grid.currentIndex().data().toString(), current);
}

// Bit columns of a list show check boxes, not 0 and 1.
TEST_P(GridLayoutTest, BitColumnsOfAListShowCheckBoxes)
{
    // One store with IsUsed 1 and IsPos 0. The where clause a.StoreId = 7 loads just that row.
    c->exec(QStringLiteral("INSERT INTO B_Store (StoreId, Code, Name, IsUsed, IsPos) VALUES (7, '07', '七号库', 1, 0)"));
    QString message;
    const auto view = framework::loadMasterView(*c, QStringLiteral("frmStore"), &message);
    ASSERT_TRUE(view.has_value());
    RowSet rs;
    framework::loadMasterList(*c, rs, view->sqlTemplate, QStringLiteral("a.StoreId = 7"));
    DbGrid grid;
    grid.setRowSet(&rs);
    grid.BuildGridColumns(framework::Dictionary(*c).LoadFieldList(QStringLiteral("frmStore")));
    ASSERT_EQ(grid.model()->rowCount(), 1);
    struct Case
    {
        const char *field;
        Qt::CheckState state;
    };
    for (const Case &k : {Case{"IsUsed", Qt::Checked}, Case{"IsPos", Qt::Unchecked}}) {
        SCOPED_TRACE(k.field);
        const QModelIndex i = grid.model()->index(0, grid.fieldColumn(QString::fromLatin1(k.field)));
        ASSERT_TRUE(i.isValid());
        // The bit becomes the check state (1 Checked, 0 Unchecked), and the display text is empty,
        // so no 0 or 1 is drawn.
        EXPECT_EQ(i.data(Qt::CheckStateRole).toInt(), int(k.state));
        EXPECT_TRUE(i.data(Qt::DisplayRole).toString().isEmpty());
        EXPECT_FALSE(i.flags() & Qt::ItemIsUserCheckable); // a list is read-only
    }
}

} // namespace
