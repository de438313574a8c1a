// The base-data import window driven by keys: a workbook chosen through the
// source chooser, the target kind picked, columns mapped by hand in the
// mapping grid (Ins, F2, arrow keys, Enter), a repeated target refused, the
// preview, the import and its log; and a file that is not a workbook
// refused by the chooser.
#include "common/xlsxfixture.h"
#include "formtest.h"
#include "framework/ui/modules.h"
#include "maintenance/ui/filechooser.h"
#include "maintenance/ui/register.h"
#include "maintenance/ui/tfrmimportbasedata.h"
#include "maintenance/ui/tfrmselesourcedata.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;

namespace {

// Drives the base-data import window by key presses, against workbooks written into a temporary
// directory and an account set that already holds a goods row with code EX01. Opening a source
// goes through a modal chooser, so whenChooser is started before the key that opens it and polls
// with a timer until the dialog appears, then runs its body on it. key and mnemonic send keys to
// the focused widget; mapByKeys adds one mapping row with Ins and fills its source and target
// cells through F2 editors stepped by choose. mappingTexts and goods flatten the mapping grid and
// B_Goods to strings so one comparison checks content and order.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// Runs `body` on the source chooser once it is open: a button's mnemonic
/// opens it only after the click animation, so this waits for it.
void whenChooser(std::function<void(maintenance::TfrmSeleSourceData *)> body, int triesLeft = 60)
{
    // Checks every 50 ms; with the default of 60 tries there are 61 checks, about three seconds,
    // before the failure is recorded. The timer fires from whatever event loop is running,
    // including the modal dialog's own.
    QTimer::singleShot(50, [body, triesLeft] {
        auto *d = qobject_cast<maintenance::TfrmSeleSourceData *>(QApplication::activeModalWidget());
        if (!d) {
            if (triesLeft > 0)
                whenChooser(body, triesLeft - 1);
            else
                ADD_FAILURE() << "the source chooser did not open";
            return;
        }
        // The chooser must be the active window for the key clicks in the body to reach it.
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        body(d);
    });
}

class ImportFormTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("impform"));
        maintenance::registerMaintenanceForms();
        // Existing code EX01 makes the second workbook row collide with stored data.
        c->exec(S("INSERT INTO B_Goods (GoodsId, Code, Name, Unit1) VALUES (7, 'EX01', '已有货品', '个')"));
        m_previousChooser = maintenance::setFileChooser(
            [this](QWidget *, maintenance::FileDialogKind, const QString &title, const QString &) {
                // Titles are logged so a test can check which dialog was opened.
                titles << title;
                return chosen;
            });
        m_set = true;
        // Headers that are not the captions: the mapping is made by hand.
        ASSERT_TRUE(writeXlsx(dir.filePath(S("旧系统.xlsx")),
                              {{S("商品"),
                                {{S("编号"), S("品名"), S("单位"), S("零售价")},
                                 {S("A01"), S("红茶"), S("瓶"), 3},
                                 {S("EX01"), S("重复"), S("个"), 1},
                                 {S("A03"), S("绿茶"), S("瓶"), 3.5}}}}));
    }
    void TearDown() override
    {
        if (m_set)
            maintenance::setFileChooser(m_previousChooser);
        FormTest::TearDown();
    }

    std::unique_ptr<TfrmCommonBase> open()
    {
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S("frmImportBaseData"), c.get(), nullptr));
        f->show();
        activate(f.get());
        return f;
    }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QWidget *target = QApplication::focusWidget();
        // ASSERT in a void helper only returns from the helper; the test goes on and fails at its
        // next check.
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, k, mods);
        QApplication::processEvents();
    }
    static void mnemonic(Qt::Key k)
    {
        key(k, Qt::AltModifier);
        // A button's mnemonic clicks it after a short animation.
        QTest::qWait(250);
        QApplication::processEvents();
    }
    /// In an open choice editor, moves to `text` with the arrow keys and
    /// takes it with Enter.
    static void choose(const QString &text)
    {
        auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_NE(box, nullptr) << "no choice editor: "
                                << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
                                << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
        // Stepping one item at a time moves the editor the way an operator would, e.g. from index
        // 0 to wanted index 2 takes two Downs.
        const int want = box->findText(text);
        ASSERT_GE(want, 0) << text.toStdString();
        while (box->currentIndex() < want)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > want)
            QTest::keyClick(box, Qt::Key_Up);
        // Return takes the chosen item and commits it to the cell.
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
    /// Adds a mapping row with Ins and fills both cells with F2 and arrows.
    static void mapByKeys(QTableWidget *grid, const QString &source, const QString &target)
    {
        grid->setFocus();
        // Ins adds a row and makes it current, so F2 edits its source cell; Right then moves to
        // the target cell.
        key(Qt::Key_Insert);
        key(Qt::Key_F2);
        choose(source);
        key(Qt::Key_Right);
        key(Qt::Key_F2);
        choose(target);
    }
    static QStringList mappingTexts(QTableWidget *grid)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString()) + QLatin1Char('>')
                       + (grid->item(r, 1) ? grid->item(r, 1)->text() : QString());
        return out;
    }
    QStringList goods() const
    {
        QStringList out;
        for (QSqlQuery q = c->exec(S("SELECT GoodsId, Code, Name, SPrice1 FROM B_Goods ORDER BY GoodsId")); q.next();)
            out << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString())
                       .arg(q.value(3).toDouble());
        return out;
    }

    QTemporaryDir dir;
    MessageRecorder messages;
    QString chosen;
    QStringList titles;

private:
    maintenance::FileChooser m_previousChooser;
    bool m_set = false;
};

ZG_BOTH_BACKENDS(ImportFormTest);

TEST_P(ImportFormTest, MapsByKeysPreviewsAndImports)
{
    auto f = open();
    chosen = dir.filePath(S("旧系统.xlsx"));
    // The body is queued before Alt+O opens the chooser, because opening it blocks inside the
    // modal dialog.
    whenChooser([](maintenance::TfrmSeleSourceData *d) {
        auto *kind = d->findChild<QComboBox *>(S("cbSourceType"));
        EXPECT_EQ(kind->currentText(), S("EXCEL 文件"));
        auto *name = d->findChild<QLineEdit *>(S("edtSourceName"));
        name->setFocus();
        // Alt+Down in the name field calls the file chooser, which returns `chosen`; Return then
        // confirms the chooser.
        QTest::keyClick(name, Qt::Key_Down, Qt::AltModifier); // the file dialog
        QTest::keyClick(name, Qt::Key_Return);                // 确定
    });
    mnemonic(Qt::Key_O); // 打开
    // Focus goes back to the import window once the chooser has closed.
    activate(f.get());
    EXPECT_EQ(titles, QStringList{S("打开数据文件")});
    auto *table = f->findChild<QComboBox *>(S("cbSourceTable"));
    EXPECT_EQ(table->currentText(), S("商品"));
    auto *source = f->findChild<QTableWidget *>(S("gridSource"));
    // The header row does not count, leaving the three data rows.
    EXPECT_EQ(source->rowCount(), 3);

    // 导入表: 商品资料, four places down the list.
    mnemonic(Qt::Key_T);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Down);
    auto *target = f->findChild<QComboBox *>(S("cbTarget"));
    ASSERT_EQ(target->currentText(), S("商品资料"));
    auto *grid = f->findChild<QTableWidget *>(S("gridMapping"));
    EXPECT_EQ(grid->rowCount(), 0); // no header is a caption

    mapByKeys(grid, S("编号"), S("货品代码"));
    mapByKeys(grid, S("品名"), S("货品名称"));
    mapByKeys(grid, S("单位"), S("基本单位"));
    // 货品代码 is already a target, so this row is refused with a message and not added.
    mapByKeys(grid, S("零售价"), S("货品代码")); // already mapped
    QApplication::processEvents();
    EXPECT_TRUE(messages.texts.contains(S("该导入字段已存在于列表中！")));
    EXPECT_EQ(mappingTexts(grid), (QStringList{S("编号>货品代码"), S("品名>货品名称"), S("单位>基本单位")}));
    mapByKeys(grid, S("零售价"), S("销售价1(零售价)"));
    EXPECT_EQ(grid->rowCount(), 4);

    // The preview shows the rows as they would go in.
    auto *preview = f->findChild<QTableWidget *>(S("gridPreview"));
    ASSERT_EQ(preview->rowCount(), 3);
    // Column 1 shows the code and column 5 whether the row can go in; the EX01 row is already
    // refused here.
    EXPECT_EQ(preview->item(0, 1)->text(), S("A01"));
    EXPECT_EQ(preview->item(0, 5)->text(), S("可以导入"));
    EXPECT_EQ(preview->item(1, 5)->text(), S("货品代码[EX01]已存在"));

    mnemonic(Qt::Key_I); // 导入
    EXPECT_EQ(messages.texts.last(), S("导入完成：成功 2 条，失败 1 条。"));
    // New rows take ids 8 and 9 after the stored 7; the stored EX01 row keeps its name and price
    // 0.
    EXPECT_EQ(goods(), (QStringList{S("7 EX01 已有货品 0"), S("8 A01 红茶 3"), S("9 A03 绿茶 3.5")}));
    const QString log = f->findChild<QPlainTextEdit *>(S("memLog"))->toPlainText();
    // Rows are numbered as in the sheet, header included, so the second data row, EX01, is row 3.
    EXPECT_TRUE(log.contains(S("第3行：[重复]导入失败！原因:货品代码[EX01]已存在"))) << log.toStdString();
    EXPECT_TRUE(log.contains(S("第4行：[绿茶]导入成功！")));
    // One system log entry records the import; the trailing % lets the entry carry text after the
    // counts.
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM M_SystemLog WHERE ExPlain LIKE :m"), {{S("m"), S("导入基础数据[商品资料]：成功 2 条，失败 1 条%")}}).toInt(), 1);

    // Ctrl+Del removes the current mapping row; without a name the check
    // stops the import and nothing more goes in.
    grid->setFocus();
    // Row 1 maps 品名 to 货品名称; removing it leaves no name mapping, which the check below refuses.
    grid->setCurrentCell(1, 0);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->rowCount(), 3);
    mnemonic(Qt::Key_I);
    EXPECT_EQ(messages.texts.last(), S("数据检查失败！原因：在数据转换字段列表中没有货品名称字段。"));
    // The refused import adds nothing to the three goods rows.
    EXPECT_EQ(goods().size(), 3);
}

TEST_P(ImportFormTest, ACodeTwiceShowsTheRowsToCorrectThenImports)
{
    // K1 appears on the first and third data rows.
    ASSERT_TRUE(writeXlsx(dir.filePath(S("客户.xlsx")),
                          {{S("客户"),
                            {{S("客户编码"), S("客户名称")},
                             {S("K1"), S("一号店")},
                             {S("K2"), S("二号店")},
                             {S("K1"), S("三号店")}}}}));
    auto f = open();
    chosen = dir.filePath(S("客户.xlsx"));
    whenChooser([](maintenance::TfrmSeleSourceData *d) {
        auto *name = d->findChild<QLineEdit *>(S("edtSourceName"));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(name, Qt::Key_Return);
    });
    mnemonic(Qt::Key_O);
    activate(f.get());
    auto *target = f->findChild<QComboBox *>(S("cbTarget"));
    target->setFocus();
    // Walks down the target list until 客户资料, stopping at the last item if it is never found.
    while (target->currentText() != S("客户资料") && target->currentIndex() < target->count() - 1)
        key(Qt::Key_Down);
    auto *grid = f->findChild<QTableWidget *>(S("gridMapping"));
    // Both headers equal target captions, so both are mapped without any keys.
    ASSERT_EQ(grid->rowCount(), 2); // both headers are captions

    // Esc in a cell's choices closes the choices, not the window.
    grid->setFocus();
    grid->setCurrentCell(0, 1);
    key(Qt::Key_F2);
    ASSERT_TRUE(qobject_cast<QComboBox *>(QApplication::focusWidget()));
    // Escape goes to the open choice editor, and the mapping is left as it was.
    key(Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(mappingTexts(grid), (QStringList{S("客户编码>客户编码"), S("客户名称>客户名称")}));

    mnemonic(Qt::Key_I);
    EXPECT_EQ(messages.texts.last(), S("数据检查失败！原因：发现客户代码重复。请在表中修改完成后重新试。"));
    auto *source = f->findChild<QTableWidget *>(S("gridSource"));
    // Rows sharing a duplicated code stay visible and every other row is hidden, so only rows 0
    // and 2 (both K1) show.
    EXPECT_FALSE(source->isRowHidden(0));
    EXPECT_TRUE(source->isRowHidden(1));
    EXPECT_FALSE(source->isRowHidden(2));
    const qlonglong clients = c->scalar(S("SELECT COUNT(*) FROM B_Client")).toLongLong();

    // The third row's code corrected in the grid, then imported.
    source->setFocus();
    source->setCurrentCell(2, 0);
    // F2 opens a text editor on the third row's code cell.
    key(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, S("K3"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor is committed after the key
    EXPECT_EQ(source->item(2, 0)->text(), S("K3"));
    activate(f.get());
    mnemonic(Qt::Key_I);
    EXPECT_EQ(messages.texts.last(), S("导入完成：成功 3 条，失败 0 条。"));
    // All three rows go in once the codes are distinct.
    EXPECT_EQ(c->scalar(S("SELECT COUNT(*) FROM B_Client")).toLongLong(), clients + 3);
    EXPECT_EQ(c->scalar(S("SELECT Name FROM B_Client WHERE Code = 'K3'")).toString(), S("三号店"));
    // A successful import shows the hidden row again.
    EXPECT_FALSE(source->isRowHidden(1));
}

TEST_P(ImportFormTest, TheChooserRefusesAFileThatIsNoWorkbook)
{
    auto f = open();
    // A text file given an .xlsx name, so only its content can reveal that it is no workbook.
    QFile text(dir.filePath(S("价目.xlsx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("编号,品名\nA01,红茶\n");
    text.close();
    bool stillOpen = false;
    // stillOpen is captured by reference to record whether Return left the chooser open; the body
    // then rejects the chooser itself so the test can go on.
    whenChooser([&](maintenance::TfrmSeleSourceData *d) {
        auto *name = d->findChild<QLineEdit *>(S("edtSourceName"));
        type(name, text.fileName());
        QTest::keyClick(name, Qt::Key_Return);
        stillOpen = d->isVisible();
        // The refused name is left selected in the field, ready to be typed over.
        EXPECT_EQ(name->selectedText(), text.fileName());
        d->reject();
    });
    mnemonic(Qt::Key_O);
    activate(f.get());
    EXPECT_TRUE(stillOpen);
    ASSERT_FALSE(messages.texts.isEmpty());
    EXPECT_EQ(messages.texts.last(),
              S("无法打开指定的数据源！请确认输入是否正确。\n原因：该文件不是 EXCEL 文件（.xlsx 或 .xls）。"));
    EXPECT_EQ(messages.captions.last(), QString());
    // No sheet was read, so the source table list is empty.
    EXPECT_EQ(f->findChild<QComboBox *>(S("cbSourceTable"))->count(), 0);
    mnemonic(Qt::Key_I);
    // Import without an open source is refused, and only the stored goods row remains.
    EXPECT_EQ(messages.texts.last(), S("请先打开数据源并选择导出表！"));
    EXPECT_EQ(goods().size(), 1);
}

} // namespace
