// The printing windows driven by keys and clicks: the label sheet (goods
// typed and chosen, label counts, the labels that reach the template), the
// scale export from the goods list (lines removed, a bad code refused, the
// file's exact bytes), and the template manager with its designer (a text
// bound to a field added, moved and saved into M_Report, then printed; the
// protected "标准样式"; the buttons an operator without rights gets).
#include "formtest.h"
#include "entrygrid_testkit.h"
#include "framework/lookup.h"
#include "framework/ui/entrygrid.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "masterdata/ui/register.h"
#include "masterdata/ui/tfrmgoods.h"
#include "masterdata/ui/tfrmselectgoods_new.h"
#include "printing/printmessages.h"
#include "printing/reportlayout.h"
#include "printing/scaleexport.h"
#include "printing/standardtemplate.h"
#include "printing/templatestore.h"
#include "printing/ui/designcanvas.h"
#include "printing/ui/printingforms.h"
#include "printing/ui/tfrmexporttoetext.h"
#include "printing/ui/tfrminputrptname.h"
#include "printing/ui/tfrmprintbarcode.h"
#include "printing/ui/tfrmreportdesigner.h"
#include "printing/ui/tfrmreportedit.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;
using namespace zg::printing;

namespace {

// Converts a UTF-8 literal to QString; every Chinese caption, SQL text and object name in these
// tests goes through it so the bytes are read as UTF-8.
QString S(const char *s) { return QString::fromUtf8(s); }

/// Runs `body` once a modal dialog of type T is the active one, however
/// many dialogs open and close before it (a name dialog, then a designer).
template <class T>
void onModal(std::function<void(T *)> body)
{
    // Polls every 20 ms, so 500 misses give up after about 10 seconds. Call it before the key or
    // click that opens the dialog: QDialog::exec blocks in its own event loop, and the timer fires
    // inside that loop. The timer has no parent and deletes itself through deleteLater on both the
    // success and the failure path.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The lambda is not mutable, so its by-value captures are const; the counter lives behind a
    // shared_ptr so each tick can still increment it.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, body, ticks] {
        // While another kind of dialog is active, such as the name dialog before the designer, the
        // cast yields null and polling goes on. Two onModal calls armed together therefore each
        // wait for their own dialog.
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) {
            // Never there: fail and close whatever is open instead of hanging.
            if (++*ticks > 500) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no modal dialog of the expected kind opened";
                // Only a QDialog can be rejected here; rejecting it ends its exec so the
                // triggering call returns instead of hanging the test.
                if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    other->reject();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        d->activateWindow();
        // Waits for the dialog to be the active window so the key clicks sent in the body reach
        // it.
        QTest::qWaitForWindowActive(d);
        // The body runs inside the dialog's nested loop and must close the dialog itself (reject,
        // Exit, Return or Escape), or the press that opened it never returns.
        body(d);
    });
    timer->start();
}

// Fixture that opens the "printforms" account set with six goods, captures every printed report
// through the preview sink, and restores the global print, preview and lookup hooks afterwards.
class PrintingFormsTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Returning here leaves m_set false, so TearDown restores no hooks that were never
        // replaced.
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(S("printforms"));
        masterdata::registerMasterDataForms();
        registerPrinting();
        // Reports and their titles are appended in the same order, so printed[i] was printed under
        // printedTitles[i].
        setPreviewSink([this](const LaidOutReport &r, const QString &title) {
            printed.append(r);
            printedTitles << title;
        });
        appContext().Preview = true;
        // The find codes and the model parts ("330ml" twice, "600ml" once) feed the label sheet
        // lookups. The three goods with five-character codes (10001, 0A123, 10002) are the rows
        // the scale export lists, and 0A123 carries a letter.
        c->execBatch(S(
            "INSERT INTO B_Goods (GoodsId, Code, Name, BarCode, FindCode, Model, Unit1, CPrice, SPrice1, IsUsed) VALUES "
            "(1, '1001', '可口可乐', '6901234567892', 'KKKL', '330ml', '瓶', 2.1, 3.5, 1), "
            "(2, '1002', '百事可乐', '6901234567908', 'BSKL', '600ml', '瓶', 2.6, 4, 1), "
            "(3, '1003', '雪碧', '6901234567915', 'XB', '330ml', '瓶', 2.1, 3.5, 1), "
            "(4, '10001', '香蕉', '2410001', 'XJ', NULL, '公斤', 4, 6.8, 1), "
            "(5, '0A123', '苹果', '2400123', 'PG', NULL, '公斤', 5, 9.5, 1), "
            "(6, '10002', '橙子', '2410002', 'CZ', NULL, '公斤', 3.2, 12.5, 1);"));
        // Keeps the chooser that was installed before so TearDown can put it back.
        m_previousChooser = setLookupChooser({});
        m_set = true;
    }
    void TearDown() override
    {
        if (m_set) {
            setPreviewSink({});
            setPrintHandler({});
            setLookupChooser(m_previousChooser);
        }
        FormTest::TearDown();
    }

    template <class F>
    std::unique_ptr<F> open(const char *module)
    {
        // Builds the form through the Modules registry by its module name. If the cast fails, f
        // still owns the form and deletes it, and the empty result stops the caller's ASSERT_TRUE.
        std::unique_ptr<TfrmCommonBase> f(Modules::create(S(module), c.get(), nullptr));
        auto *form = dynamic_cast<F *>(f.get());
        EXPECT_NE(form, nullptr) << module;
        if (!form)
            return {};
        // Ownership moves from f to out. Without the release, both pointers would delete the same
        // form.
        f.release();
        std::unique_ptr<F> out(form);
        out->show();
        activate(out.get());
        return out;
    }
    void press(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w, key, mods);
        QApplication::processEvents();
    }
    // Counts labels by the "售价" caption, one per label, summed over every page of the laid-out
    // report.
    int labelsOn(const LaidOutReport &r) const
    {
        int n = 0;
        for (int p = 0; p < r.pages.size(); ++p)
            n += int(r.pageText(p).count(S("售价")));
        return n;
    }

    MessageRecorder messages;
    QList<LaidOutReport> printed;
    QStringList printedTitles;

private:
    LookupChooser m_previousChooser;
    bool m_set = false;
};

ZG_BOTH_BACKENDS(PrintingFormsTest);

TEST_P(PrintingFormsTest, LabelSheetTypedAndChosenPrintsOneLabelPerCopy)
{
    auto f = open<TfrmPrintBarCode>("frmPrintBarCode");
    ASSERT_TRUE(f);
    EntryGrid *g = f->grid();
    // The sheet opens with 100 blank lines.
    EXPECT_EQ(f->lines().rowCount(), 100);
    EXPECT_EQ(f->windowTitle(), S("条码标签打印"));

    // Nothing to print on an empty sheet.
    f->rebuildPrintMenu();
    // The menu built for the sheet lists the stored "Std" entry first and "New" last.
    QAction *std = f->printMenu()->findChild<QAction *>(S("Std"));
    ASSERT_NE(std, nullptr);
    EXPECT_EQ(f->printMenu()->actions().first(), std);
    EXPECT_EQ(f->printMenu()->actions().last()->objectName(), S("New"));
    std->trigger();
    // An empty sheet yields the nothingToPrint message alone and reaches no preview.
    EXPECT_EQ(messages.texts, QStringList{msg::nothingToPrint()});
    EXPECT_TRUE(printed.isEmpty());

    // A code, then the count; a find code; a unique model part.
    typeInCell(g, 0, "Code", S("1001"));
    EXPECT_EQ(cellText(g, 0, "Name"), S("可口可乐"));
    // A line filled by lookup defaults to a count of 1.
    EXPECT_EQ(f->lines().value(0, S("Num")).toInt(), 1);
    typeInCell(g, 0, "Num", S("3"));
    typeInCell(g, 1, "Code", S("XB"));
    EXPECT_EQ(cellText(g, 1, "Name"), S("雪碧"));
    // The model part is written in lower case in B_Goods, so "600ML" finding 百事可乐 shows the match
    // ignores case.
    typeInCell(g, 2, "Code", S("600ML"));
    EXPECT_EQ(cellText(g, 2, "Name"), S("百事可乐"));
    typeInCell(g, 2, "Num", S("0"));

    // "ml" names three goods: the selector opens, where "添加" takes them
    // into the next lines one after another.
    bool chosen = false;
    // Armed before the typing below, because typing "ml" opens the selector modally.
    onModal<masterdata::TfrmSelectGoods_New>([&](masterdata::TfrmSelectGoods_New *d) {
        chosen = true;
        // Three goods have "ml" in their model: the two 330ml and the 600ml.
        EXPECT_EQ(d->rows().rowCount(), 3);
        d->grid()->selectAll();
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        QTest::mouseClick(d->exitButton(), Qt::LeftButton);
    });
    typeInCell(g, 3, "Code", S("ml"));
    EXPECT_TRUE(chosen);
    EXPECT_FALSE(cellText(g, 3, "Name").isEmpty());
    EXPECT_FALSE(cellText(g, 5, "Name").isEmpty());
    EXPECT_TRUE(cellText(g, 6, "Name").isEmpty());
    // A count typed as text is refused at the cell.
    typeInCell(g, 4, "Num", S("abc"));
    EXPECT_EQ(g->lastHint(), entrymsg::notANumber());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();

    // Alt+L deletes the current line.
    g->setCurrentIndex(cellOf(g, 5, "Code"));
    press(g, Qt::Key_L, Qt::AltModifier);
    EXPECT_TRUE(cellText(g, 5, "Name").isEmpty());

    // 3 + 1 + 0 + 1 + 1 labels (the chosen goods come by code).
    messages.texts.clear();
    f->rebuildPrintMenu();
    f->printMenu()->findChild<QAction *>(S("Std"))->trigger();
    // On failure the recorded messages are printed to show why nothing reached the sink.
    ASSERT_EQ(printed.size(), 1) << messages.texts.join(S("|")).toStdString();
    EXPECT_EQ(printedTitles.first(), S("标准样式"));
    EXPECT_EQ(labelsOn(printed.first()), 6);
    EXPECT_EQ(printed.first().pageText(0).count(S("可口可乐")), 4); // three typed, one chosen
    EXPECT_EQ(printed.first().pageText(0).count(S("百事可乐")), 1); // the typed line had 0 labels
    EXPECT_EQ(printed.first().pageText(0).count(S("雪碧")), 1);     // the chosen one was deleted
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_P(PrintingFormsTest, CtrlPDropsTheListsPrintMenuDown)
{
    ReportTemplate t = standardListTemplate(S("货品清单"), {{S("Code"), S("编号"), 0, false}, {S("Name"), S("名称"), 0, false}});
    // A stored style for frmGoods gives the list's print menu an entry to trigger.
    TemplateStore(*c).insert(S("frmGoods"), S("标准样式"), t.toBytes());
    auto list = open<masterdata::TfrmGoods>("frmGoods");
    ASSERT_TRUE(list);
    auto *menu = list->findChild<QMenu *>(S("ppmPrint"));
    ASSERT_NE(menu, nullptr);
    press(list->grid(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(menu->isVisible()) << "Ctrl+P opens the print menu";
    // Under the print button, with the stored style first.
    const QWidget *button = list->toolButton(S("tbPrint"));
    // The menu drops at the button's bottom-left corner, mapped to global coordinates.
    EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));
    QAction *first = menu->actions().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), S("标准样式"));
    first->trigger();
    ASSERT_EQ(printed.size(), 1) << messages.texts.join(S("|")).toStdString();
    EXPECT_TRUE(printed.first().pageText(0).contains(S("可口可乐")));
    // Hidden so the popup does not stay open after the test.
    menu->hide();
}

TEST_P(PrintingFormsTest, ScaleFileFromTheGoodsListWithExactBytes)
{
    // The directory and the file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(S("plu.txt"));
    auto list = open<masterdata::TfrmGoods>("frmGoods");
    ASSERT_TRUE(list);
    QToolButton *scale = list->toolButton(S("tbAA"));
    ASSERT_NE(scale, nullptr);
    bool ran = false;
    onModal<TfrmExportToEText>([&](TfrmExportToEText *d) {
        ran = true;
        // Replaces the save dialog so no native file dialog opens; the title, filter and extension
        // it is asked with are checked too.
        d->setFileChooser([&](QWidget *, const QString &title, const QString &filter, const QString &ext) {
            EXPECT_EQ(title, S("保存导出文件"));
            EXPECT_EQ(filter, S("Text files (*.txt)"));
            EXPECT_EQ(ext, S(".txt"));
            return path;
        });
        // The goods with five-character codes, by code; the cost shows.
        EXPECT_EQ(gridColumn(d->grid(), "Code"), (QStringList{S("0A123"), S("10001"), S("10002")}));
        // With full rights the cost shows as a plain number: 0A123's 5.
        EXPECT_EQ(gridColumn(d->grid(), "CPrice").first(), S("5"));
        EXPECT_EQ(d->modelBox()->currentText(), S("托利多"));
        // A code with a letter: refused, no file.
        press(d->grid(), Qt::Key_E, Qt::AltModifier);
        EXPECT_EQ(messages.texts.value(0), scalemsg::badCode(S("0A123")));
        EXPECT_FALSE(QFile::exists(path));
        // Removed with Alt+L, the model chosen by keys, exported.
        d->grid()->setCurrentIndex(d->grid()->model()->index(0, 0));
        press(d->grid(), Qt::Key_L, Qt::AltModifier);
        EXPECT_EQ(d->rows().rowCount(), 2);
        d->modelBox()->setFocus();
        // Four Down presses from the default model reach 石田.
        for (int i = 0; i < 4; ++i)
            press(d->modelBox(), Qt::Key_Down);
        EXPECT_EQ(d->modelBox()->currentText(), S("石田"));
        // The second export writes the file, so the done message sits at index 1, after badCode at
        // index 0.
        press(d->grid(), Qt::Key_E, Qt::AltModifier);
        d->reject();
    });
    QTest::mouseClick(scale, Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_EQ(messages.texts.value(1), scalemsg::done());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // 香蕉 and 橙子 in GB18030.
    EXPECT_EQ(file.readAll(), QByteArray("10001,0,24,680,0,10001,2,\xcf\xe3\xbd\xb6\r\r\n"
                                         "10002,0,24,1250,0,10002,2,\xb3\xc8\xd7\xd3\r\r\n"));
}

TEST_P(PrintingFormsTest, ScaleExportHidesTheCostWithoutTheRight)
{
    // Operator 02 is not a SysManager and holds just the one frmGoods right row, '001'.
    c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '张三', 0)"));
    c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmGoods', '001')"));
    login("02");
    auto list = open<masterdata::TfrmGoods>("frmGoods");
    ASSERT_TRUE(list);
    bool ran = false;
    onModal<TfrmExportToEText>([&](TfrmExportToEText *d) {
        ran = true;
        // All three costs are masked, while the sale prices stay readable. Row 1 is 10001 (香蕉) at
        // 6.8.
        EXPECT_EQ(gridColumn(d->grid(), "CPrice"), (QStringList{S("******"), S("******"), S("******")}));
        EXPECT_EQ(gridColumn(d->grid(), "SPrice1").value(1), S("6.8"));
        d->reject();
    });
    QTest::mouseClick(list->toolButton(S("tbAA")), Qt::LeftButton);
    EXPECT_TRUE(ran);
}

TEST_P(PrintingFormsTest, DesignerAddsMovesAndSavesAFieldThatThenPrints)
{
    ReportSources data;
    // Two master rows; the saved template is later laid out against these same rows.
    data.master.setData({S("Code"), S("Name")}, {{S("1001"), S("可口可乐")}, {S("1003"), S("雪碧")}});
    TfrmReportEdit m;
    m.SetConnection(c.get());
    m.setSource(S("frmGoods"), data, {});
    m.show();
    activate(&m);
    // No template is stored yet for frmGoods.
    EXPECT_EQ(m.list()->count(), 0);
    // The manager works for the goods list's module; the visit to it is the
    // list's to log, not the manager's.
    EXPECT_EQ(c->scalar(S("SELECT count(*) FROM M_SystemLog WHERE ExPlain LIKE '进入%'")).toInt(), 0);

    bool named = false, designed = false;
    // Both dialogs are armed before F2: the name dialog opens first and the designer after it.
    onModal<TfrmInputRptName>([&](TfrmInputRptName *d) {
        named = true;
        type(d->edit(), S("货品清单"));
        QTest::keyClick(d->edit(), Qt::Key_Return);
    });
    onModal<TfrmReportDesigner>([&](TfrmReportDesigner *d) {
        designed = true;
        // The field "Name", Ins: a text bound to it, selected.
        QListWidget *fields = d->fieldList();
        fields->setFocus();
        // Listed with the goods list's caption.
        const auto found = fields->findItems(S("货品名称  Name"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first()->data(Qt::UserRole).toString(), S("Name"));
        fields->setCurrentItem(found.first());
        QTest::keyClick(fields, Qt::Key_Insert);
        ASSERT_NE(d->canvas()->selected(), nullptr);
        // Insert adds a text bound to the field as "[Name]" and leaves it selected.
        EXPECT_EQ(d->canvas()->selected()->text, S("[Name]"));
        // Moved 5 mm right and 1 mm down, made 2 mm wider, on the grid.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(d->canvas(), Qt::Key_Right);
        QTest::keyClick(d->canvas(), Qt::Key_Down);
        QTest::keyClick(d->canvas(), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(d->canvas(), Qt::Key_Right, Qt::ShiftModifier);
        // Ctrl+Z takes the last step back.
        QTest::keyClick(d->canvas(), Qt::Key_Z, Qt::ControlModifier);
        // Each Shift+Right widens by 1 mm. One of the two is undone, leaving w at 31, while the
        // earlier moves stand.
        EXPECT_EQ(d->canvas()->selected()->w, 31);
        // Ctrl+S saves and clears the modified flag, so the following Escape closes without a
        // question.
        QTest::keyClick(d->canvas(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(d->isModified());
        QTest::keyClick(d->canvas(), Qt::Key_Escape);
    });
    press(&m, Qt::Key_F2);
    EXPECT_TRUE(named);
    EXPECT_TRUE(designed);
    EXPECT_TRUE(questions.isEmpty()) << "closed after saving: no question";

    const QList<StoredTemplate> rows = TemplateStore(*c).list(S("frmGoods"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].rptName, S("货品清单"));
    ASSERT_EQ(m.list()->count(), 1);
    const ReportTemplate t = ReportTemplate::fromBytes(rows[0].rptData);
    const ReportBand *band = t.band(BandType::MasterData);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->items.size(), 1);
    EXPECT_EQ(band->items[0].text, S("[Name]"));
    // The moves of 5 right and 1 down survive the save.
    EXPECT_EQ(band->items[0].x, 5);
    EXPECT_EQ(band->items[0].y, 1);
    // Laying out the saved template against the sources prints both names.
    const LaidOutReport r = layoutReport(t, data);
    EXPECT_TRUE(r.pageText(0).contains(S("可口可乐")));
    EXPECT_TRUE(r.pageText(0).contains(S("雪碧")));

    // Renamed "标准样式" by Ctrl+E: protected from F5, nothing asked.
    onModal<TfrmInputRptName>([&](TfrmInputRptName *d) {
        type(d->edit(), S("标准样式"));
        QTest::mouseClick(d->findChild<QPushButton *>(S("btnOK")), Qt::LeftButton);
    });
    // Focus returns to the manager only after the dialog closes, so it is activated again before
    // the keys.
    activate(&m); // back from the designer
    press(&m, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(TemplateStore(*c).list(S("frmGoods")).value(0).rptName, S("标准样式"));
    activate(&m);
    press(&m, Qt::Key_F5);
    // F5 on "标准样式" shows protectedTemplate, asks nothing and keeps the row.
    EXPECT_EQ(messages.texts.value(0), msg::protectedTemplate());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(TemplateStore(*c).list(S("frmGoods")).size(), 1);

    // "新增" from a copy ("Yes"), the designer closed unsaved: nothing added.
    answer = true;
    onModal<TfrmInputRptName>([&](TfrmInputRptName *d) {
        type(d->edit(), S("副本"));
        QTest::keyClick(d->edit(), Qt::Key_Return);
    });
    onModal<TfrmReportDesigner>([&](TfrmReportDesigner *d) {
        // The copy carries the saved template's single text.
        EXPECT_EQ(d->reportTemplate().band(BandType::MasterData)->items.size(), 1) << "the copy";
        QTest::keyClick(d->canvas(), Qt::Key_Escape);
    });
    activate(&m);
    press(&m, Qt::Key_F2);
    EXPECT_EQ(questions.value(0), msg::useAsModel(S("标准样式")));
    // The designer closed by Escape without saving, so no second row is stored.
    EXPECT_EQ(TemplateStore(*c).list(S("frmGoods")).size(), 1);
    m.close();
}

TEST_P(PrintingFormsTest, ManagerButtonsFollowTheRightsOfThePrintingModule)
{
    c->exec(S("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '张三', 0)"));
    c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmGoods', '001')"));
    // A stored row gives the delete key something to act on; its bytes are never laid out.
    TemplateStore(*c).insert(S("frmGoods"), S("清单"), QByteArray("{}"));
    login("02");
    TfrmReportEdit m;
    m.SetConnection(c.get());
    m.setSource(S("frmGoods"), {}, {});
    m.show();
    activate(&m);
    auto enabled = [&](const char *button) {
        auto *b = m.findChild<QPushButton *>(S(button));
        EXPECT_NE(b, nullptr) << button;
        return b && b->isEnabled();
    };
    // With only '001', new, edit, delete and export are disabled, while rename and import stay
    // enabled.
    EXPECT_FALSE(enabled("btnNew"));
    EXPECT_FALSE(enabled("btnEdit"));
    EXPECT_FALSE(enabled("btnDel"));
    EXPECT_FALSE(enabled("btnExport"));
    EXPECT_TRUE(enabled("btnRename"));
    EXPECT_TRUE(enabled("btnImport"));
    // F5 without the right deletes nothing.
    answer = true;
    press(&m, Qt::Key_F5);
    EXPECT_EQ(TemplateStore(*c).list(S("frmGoods")).size(), 1);
    m.close();

    // With the new and delete rights those two come.
    c->exec(S("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES ('02', 'frmGoods', '002'), "
              "('02', 'frmGoods', '004')"));
    TfrmReportEdit m2;
    m2.SetConnection(c.get());
    m2.setSource(S("frmGoods"), {}, {});
    m2.show();
    activate(&m2);
    EXPECT_TRUE(m2.findChild<QPushButton *>(S("btnNew"))->isEnabled());
    EXPECT_TRUE(m2.findChild<QPushButton *>(S("btnDel"))->isEnabled());
    EXPECT_FALSE(m2.findChild<QPushButton *>(S("btnEdit"))->isEnabled());
    press(&m2, Qt::Key_F5);
    // With the right, F5 asks confirmDelete. answer is still true, so the row goes.
    EXPECT_EQ(questions.value(0), msg::confirmDelete());
    EXPECT_TRUE(TemplateStore(*c).list(S("frmGoods")).isEmpty());
    m2.close();
}

} // namespace
