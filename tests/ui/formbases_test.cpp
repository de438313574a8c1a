// What every form inherits from the bases, tried as a new user would: the
// window's size fits the screen and is remembered per form; type trees are
// in code order; view mode looks read-only; date fields drop down a
// calendar; buttons that cannot act say why; the demo account set shows
// supplier areas, staff details and stock limits.
#include "formtest.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "framework/ui/datelineedit.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmbasedatabase.h"
#include "framework/ui/tfrmtypeedit.h"
#include "framework/windowsizes.h"
#include "maintenance/demodata.h"
#include "masterdata/ui/register.h"
#include "masterdata/ui/tfrmemploydetail.h"
#include "masterdata/ui/tfrmgoodstype.h"
#include "masterdata/ui/tfrmreferencedetail.h"
#include "masterdata/ui/tfrmsupplierdetail.h"
#include "masterdata/references.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using namespace zg;
using namespace zg::test;
using namespace zg::framework;
using namespace zg::masterdata;

namespace {

// A fixture for each test here: it opens the "bases" account set, registers the master-data forms
// and sends remembered window sizes to a Windows.ini in a temporary directory. Sizes left by one
// test (such as 700x420 for frmStore) therefore never reach another test, and the previous sizes
// file is put back afterwards.
class FormBasesTest : public FormTest
{
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // Returns before any account set is opened or the sizes file is redirected.
        // m_previousSizes then stays empty, so TearDown leaves the sizes file alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        openAccountSet(QStringLiteral("bases"));
        registerMasterDataForms();
        // The temporary directory must exist before its path can serve as the sizes file.
        ASSERT_TRUE(m_sizes.isValid());
        // Saved before redirecting so that TearDown can point the sizes file back to it.
        m_previousSizes = windowsizes::file();
        windowsizes::setFile(m_sizes.filePath(QStringLiteral("Windows.ini")));
    }
    void TearDown() override
    {
        // Restores only a non-empty path. SetUp records this path just before redirecting and
        // skips that step when it returns early.
        if (!m_previousSizes.isEmpty())
            windowsizes::setFile(m_previousSizes);
        FormTest::TearDown();
    }

    /// A module form shown as the main window shows it, not yet closed.
    std::unique_ptr<TfrmCommonBase> openModule(const char *code)
    {
        // Built through the module registry by its code with the fixture's connection and no
        // parent, as the main window would build it. The caller owns it and closes it with
        // reject().
        std::unique_ptr<TfrmCommonBase> f(Modules::create(QString::fromLatin1(code), c.get(), nullptr));
        f->show();
        // The wait lets the window get its frame. The size tests read frameGeometry(), which is
        // only meaningful once the window is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }

    /// An edit dialog on a record of its view in a mode, shown.
    template <class Dialog>
    std::unique_ptr<Dialog> openDialog(Dialog *dialog, const char *view, const QVariant &key, int mode)
    {
        // Takes ownership at once, so callers can pass `new Dialog(...)`. The dialog is destroyed
        // when the returned pointer leaves the caller's scope.
        std::unique_ptr<Dialog> d(dialog);
        QString message;
        // The named master view supplies the list SQL and key field for the dialog. On failure,
        // message holds the reason, which is printed with the expectation.
        const auto v = loadMasterView(*c, QString::fromLatin1(view), &message);
        EXPECT_TRUE(v.has_value()) << message.toStdString();
        d->setListSql(v->sqlTemplate);
        d->setKeyField(v->keyField);
        d->setKeyValue(key);
        // The tests use mode 0 with a null key for a new record, mode 1 to edit an existing one
        // and mode 2 to view it.
        d->setEditMode(mode);
        d->SetConnection(c.get());
        d->show();
        // Activation gives the dialog focus, so later key clicks reach its editors.
        activate(d.get());
        return d;
    }

    // Holds the per-test Windows.ini and is removed together with the fixture.
    QTemporaryDir m_sizes;
    QString m_previousSizes;
    // Collects message texts shown by the forms. Tests clear its texts just before an action so
    // that only that action's messages are compared.
    MessageRecorder messages;
};

ZG_BOTH_BACKENDS(FormBasesTest);

TEST_P(FormBasesTest, WindowSizeFitsTheScreenAndIsRememberedPerForm)
{
    // The available area, which excludes task bars, is the screen the size rules work against.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QSize listDefault;
    {
        auto stores = openModule("frmStore");
        // The screen less the window's frame.
        listDefault = listWindowSize(QRect(screen.topLeft(), screen.size() - (stores->frameGeometry().size() - stores->size())));
        // The default comes from the same listWindowSize rule on the screen less the frame, so
        // this holds on any test machine.
        EXPECT_EQ(stores->size(), listDefault) << "a list opens sized for the screen";
        EXPECT_GE(listDefault.width(), 760);
        // The size at close is what gets remembered. The next block reopens the same module and
        // expects exactly 700x420.
        stores->resize(700, 420);
        stores->reject();
    }
    {
        auto stores = openModule("frmStore");
        EXPECT_EQ(stores->size(), QSize(700, 420)) << "reopened with the size it was left at";
        stores->reject();
    }
    {
        // Another form keeps its own size.
        auto departments = openModule("frmDepartment");
        // frmDepartment has its own key in the sizes file, so it opens at the default and not at
        // the 700x420 left for frmStore.
        EXPECT_EQ(departments->size(), listDefault);
        departments->reject();
    }
    {
        // A size left on a larger screen shrinks to this one.
        windowsizes::remember(QStringLiteral("TfrmReferenceList/frmBank"), QSize(5000, 4000));
        auto banks = openModule("frmBank");
        EXPECT_LE(banks->frameGeometry().width(), screen.width());
        EXPECT_LE(banks->frameGeometry().height(), screen.height());
        // Besides fitting, the window's top-left corner must land on the screen, not off to one
        // side.
        EXPECT_TRUE(screen.contains(banks->frameGeometry().topLeft()));
        banks->reject();
    }
    // Pure rule: remembered over preferred, within minimum and screen.
    const struct
    {
        QSize remembered, preferred, minimum;
        QSize expected;
    } rules[] = {
        {QSize(), QSize(600, 400), QSize(300, 200), QSize(600, 400)},
        {QSize(900, 500), QSize(600, 400), QSize(300, 200), QSize(900, 500)},
        {QSize(100, 100), QSize(600, 400), QSize(300, 200), QSize(300, 200)},
        {QSize(3000, 3000), QSize(600, 400), QSize(300, 200), QSize(1366, 740)},
    };
    // The screen rect starts at y=28, yet the cap in the last row is its size 1366x740; the offset
    // does not shrink the height.
    for (const auto &r : rules)
        EXPECT_EQ(fitWindowSize(r.remembered, r.preferred, r.minimum, QRect(0, 28, 1366, 740)), r.expected);
    // This matches three quarters of each side rounded down: 1366*3/4 = 1024.5 gives 1024, and
    // 740*3/4 = 555.
    EXPECT_EQ(listWindowSize(QRect(0, 0, 1366, 740)), QSize(1024, 555));
    // Three quarters of 800x600 would be 600x450. The result 760x480 is larger, so a floor applies
    // on small screens; 760 is also the minimum width the first block expects.
    EXPECT_EQ(listWindowSize(QRect(0, 0, 800, 600)), QSize(760, 480));
}

TEST_P(FormBasesTest, TypeTreeIsInCodeOrderAlsoAfterAdding)
{
    // Name order (日用品, 百货, 食品) differs from code order.
    c->exec(QStringLiteral("INSERT INTO B_GoodsType (Code, Name) VALUES ('003', '百货'), ('001', '食品'), "
                           "('002', '日用品'), ('001002', '饮料'), ('001001', '粮油')"));
    TfrmGoodsType tree;
    tree.SetConnection(c.get());
    tree.show();
    activate(&tree);
    // Lists a node's children as displayed, top to bottom, so the order on screen is what gets
    // compared.
    auto children = [](QTreeWidgetItem *n) {
        QStringList out;
        for (int i = 0; i < n->childCount(); ++i)
            out << n->child(i)->text(0);
        return out;
    };
    // The root sits above the top-level types. Its children are the codes 001, 002 and 003, shown
    // by name.
    QTreeWidgetItem *root = tree.rootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(children(root), (QStringList{"食品", "日用品", "百货"}));
    // 001001 粮油 is listed before 001002 饮料 although it was inserted after it and its name sorts
    // after it.
    EXPECT_EQ(children(tree.nodeOf(QStringLiteral("001"))), (QStringList{"粮油", "饮料"}));

    // A new type under the root goes last (its code is 004), whatever its name.
    tree.tree()->setCurrentItem(root);
    // The handler is set up before F2 because the edit dialog runs modally and the key click
    // returns only after it closes.
    whenModal<TfrmTypeEdit>([](TfrmTypeEdit *d) {
        type(d->nameEdit(), QStringLiteral("文具"));
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    QTest::keyClick(tree.tree(), Qt::Key_F2);
    EXPECT_EQ(children(root), (QStringList{"食品", "日用品", "百货", "文具"}));
    // The new code follows the last top-level code 003. Children such as 001002 do not count
    // toward it.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_GoodsType WHERE Code = '004'")).toString(),
              QStringLiteral("文具"));
    tree.reject();
}

TEST_P(FormBasesTest, ViewModeLooksReadOnlyAndTakesNoInput)
{
    c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES (1, '01', '销售部')"));
    c->exec(QStringLiteral("INSERT INTO B_Employ (EmployId, Code, Name, DptId, Sex, Birthday, Memo, IsExeMan) "
                           "VALUES (1, '00001', '李明', 1, '男', '1985-01-30', '大客户', 1)"));
    // Runs the same checks in edit mode (1) and view mode (2) on the same record.
    for (int mode : {1, 2}) {
        auto d = openDialog(new TfrmEmployDetail(nullptr), "frmEmploy", 1, mode);
        const bool view = mode == 2;
        auto *name = qobject_cast<QLineEdit *>(d->editor(QStringLiteral("Name")));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("李明"));
        // Every field of the dialog: read-only and with the window's
        // background in view mode, white and typed into otherwise.
        for (QLineEdit *e : d->findChildren<QLineEdit *>()) {
            // Hidden editors are skipped, and so are line edits owned by a combo box. The
            // department combo is checked below through isEnabled instead.
            if (!e->isVisibleTo(d.get()) || qobject_cast<QComboBox *>(e->parentWidget()))
                continue;
            // "Looks read-only" means the field's base colour equals the window colour, which is
            // how the form greys out fields.
            const bool looksReadOnly = e->palette().color(QPalette::Base) == e->palette().color(QPalette::Window);
            // TypeName is read-only even in edit mode, since a look-up takes no typing.
            EXPECT_EQ(e->isReadOnly(), view || e == d->editor(QStringLiteral("TypeName"))) << e->objectName().toStdString();
            if (view)
                EXPECT_TRUE(looksReadOnly) << e->objectName().toStdString();
            else if (!e->isReadOnly())
                EXPECT_FALSE(looksReadOnly) << e->objectName().toStdString();
        }
        auto *memo = d->findChild<QPlainTextEdit *>();
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->isReadOnly(), view);
        // The department combo and the IsExeMan editor are disabled in view mode rather than made
        // read-only.
        for (QWidget *w : {static_cast<QWidget *>(d->findChild<QComboBox *>(QStringLiteral("cbDepartment"))),
                           d->editor(QStringLiteral("IsExeMan"))})
            EXPECT_EQ(w->isEnabled(), !view) << w->objectName().toStdString();

        name->setFocus();
        QTest::keyClicks(name, "X");
        // In view mode the typed X is refused; in edit mode it is appended.
        EXPECT_EQ(name->text(), view ? QStringLiteral("李明") : QStringLiteral("李明X"));
        // The disabled buttons say why.
        EXPECT_FALSE(d->addButton()->isEnabled());
        if (view) {
            EXPECT_FALSE(d->saveButton()->isEnabled());
            EXPECT_EQ(d->saveButton()->toolTip(), msg::kViewOnly);
            EXPECT_EQ(d->addButton()->toolTip(), msg::kViewOnly);
            // So does the key of the disabled button.
            messages.texts.clear();
            // F4 is the save key, as the later tests use it. Pressing it in view mode gives
            // exactly one view-only message and saves nothing.
            QTest::keyClick(name, Qt::Key_F4);
            EXPECT_EQ(messages.texts, QStringList{msg::kViewOnly});
        } else {
            EXPECT_FALSE(d->addButton()->toolTip().isEmpty());
        }
        // Discards the X typed in edit mode. The final query confirms the stored name is still 李明.
        d->rows().cancelChanges();
        d->reject();
    }
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Name FROM B_Employ WHERE EmployId = 1")).toString(), QStringLiteral("李明"));
}

TEST_P(FormBasesTest, DateFieldDropsDownACalendarAndStoresTheChosenDay)
{
    // Mode 0 with a null key opens the dialog on a new record.
    auto d = openDialog(new TfrmEmployDetail(nullptr), "frmEmploy", QVariant(), 0);
    auto *birthday = qobject_cast<QLineEdit *>(d->editor(QStringLiteral("Birthday")));
    ASSERT_NE(birthday, nullptr);
    // The name is filled so the save at the end succeeds, and so the row can be found by it.
    type(d->editor(QStringLiteral("Name")), QStringLiteral("周丽萍"));

    // Alt+Down opens the calendar on the working date of an empty field;
    // Enter takes the day chosen with the arrow keys.
    appContext().WorkDate = QDate(2026, 3, 10);
    birthday->setFocus();
    QTest::keyClick(birthday, Qt::Key_Down, Qt::AltModifier);
    // The drop-down is looked up by the object name calDate among the dialog's children.
    auto *calendar = d->findChild<QCalendarWidget *>(QStringLiteral("calDate"));
    ASSERT_NE(calendar, nullptr) << "no calendar dropped down";
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 10));
    calendar->setSelectedDate(QDate(1983, 9, 2));
    QWidget *view = calendar->findChild<QAbstractItemView *>();
    ASSERT_NE(view, nullptr);
    // The arrow key moves the selection from 1983-09-02 to 1983-09-03, and Return writes that day
    // into the field.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(birthday->text(), QStringLiteral("1983-09-03"));
    EXPECT_FALSE(calendar->isVisible()) << "the calendar stays open";
    // Processes pending deletions so the closed calendar is gone before calDate is looked up
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The button at the field's end opens it too, on the field's date; Esc
    // leaves the field as it was.
    auto *enter = qobject_cast<QLineEdit *>(d->editor(QStringLiteral("EnterDate")));
    ASSERT_NE(enter, nullptr);
    type(enter, QStringLiteral("2010-06-15"));
    // The button at the field's end is an action named acPickDate owned by the line edit.
    QAction *pick = enter->findChild<QAction *>(QStringLiteral("acPickDate"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->toolTip(), msg::kPickDate);
    pick->trigger();
    calendar = d->findChild<QCalendarWidget *>(QStringLiteral("calDate"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2010, 6, 15));
    // Escape closes the calendar without writing. The field's text is checked after the deferred
    // deletion.
    QTest::keyClick(calendar->findChild<QAbstractItemView *>(), Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(enter->text(), QStringLiteral("2010-06-15"));

    // A date-time field (a search's range) keeps its time when its day is
    // chosen.
    DateLineEdit range(d.get());
    range.setInputMask(QStringLiteral("0000-00-00 00:00"));
    // With the date-time mask, choosing the 5th replaces only the day part. "2026-03-01 23:59"
    // becomes "2026-03-05 23:59", keeping 23:59.
    range.setText(QStringLiteral("2026-03-01 23:59"));
    range.show();
    range.showCalendar();
    // This calendar belongs to range, so it is searched for under range and not under the dialog.
    calendar = range.findChild<QCalendarWidget *>(QStringLiteral("calDate"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 1));
    calendar->setSelectedDate(QDate(2026, 3, 5));
    QTest::keyClick(calendar->findChild<QAbstractItemView *>(), Qt::Key_Return);
    EXPECT_EQ(range.text(), QStringLiteral("2026-03-05 23:59"));
    range.hide();

    QTest::keyClick(d->editor(QStringLiteral("Name")), Qt::Key_F4);
    // Only the first ten characters are compared, so any time part that a backend returns after
    // the date is ignored.
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT Birthday FROM B_Employ WHERE Name = :n"),
                        {{QStringLiteral("n"), QStringLiteral("周丽萍")}})
                  .toString()
                  .left(10),
              QStringLiteral("1983-09-03"));
    d->reject();
}

TEST_P(FormBasesTest, DeclaredFieldsTakeTheirKindsFromTheTableAndLookupsBindIdCodeAndName)
{
    c->exec(QStringLiteral("INSERT INTO B_GoodsType (Code, Name) VALUES ('002', '饮料')"));
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (7, '00007', '鲜果批发')"));
    int picks = 0;
    // Builds a look-up field whose picker returns a fixed choice and counts each call in picks,
    // without showing any window.
    auto lookup = [&picks](const char *field, const char *caption, const char *idField, const char *codeField,
                           LookupChoice choice) {
        EditField f = EditField::of(QString::fromUtf8(field), QString::fromUtf8(caption), EditKind::Lookup);
        f.idField = QString::fromUtf8(idField);
        f.codeField = QString::fromUtf8(codeField);
        // The picker ignores the widget and connection it is given. The choice's three values are
        // used as id, code and name.
        f.pick = [&picks, choice](QWidget *, db::Connection &) -> std::optional<LookupChoice> {
            ++picks;
            return choice;
        };
        return f;
    };
    // No kind is given here, so each field takes its kind from the B_Goods column, as the test's
    // name states.
    auto field = [](const char *name, const char *tab, const char *group = "") {
        EditField f = EditField::of(QString::fromUtf8(name), QString::fromUtf8(name));
        f.tab = QString::fromUtf8(tab);
        f.group = QString::fromUtf8(group);
        return f;
    };
    auto *dialog = new TfrmAddEditBase(nullptr);
    // The type look-up binds only a code field (TypeCode); the supplier look-up binds only an id
    // field (SupplierId).
    EditField typeField = lookup("TypeName", "类别", "", "TypeCode", {QVariant(), QStringLiteral("002"), QStringLiteral("饮料")});
    EditField supplier = lookup("SupplierName", "供应商", "SupplierId", "", {7, QStringLiteral("00007"), QStringLiteral("鲜果批发")});
    typeField.tab = supplier.tab = QStringLiteral("基本");
    EditField typed = field("IsStock", "其它");
    // Set after construction; the check below expects Text, not the kind its column would give.
    typed.kind = EditKind::Text; // a declaration overrides the column's kind
    dialog->setFields({field("Code", "基本"), field("Name", "基本"), typeField, supplier, field("UnitRate", "基本"),
                       field("IsCombine", "其它"), field("Memo", "其它"), typed, field("SPBeginDate", "其它", "促销"),
                       field("SPPrice", "其它", "促销")},
                      QStringLiteral("B_Goods"));
    auto d = openDialog(dialog, "frmGoods", QVariant(), 0);

    // Kinds from the columns: text, a number with its scale, a check box, a
    // memo, a date with a time; pages and a titled group as declared.
    const std::pair<const char *, EditKind> kinds[] = {
        {"Code", EditKind::Text},       {"UnitRate", EditKind::Number}, {"IsCombine", EditKind::Check},
        {"Memo", EditKind::Memo},       {"SPBeginDate", EditKind::DateTime}, {"SPPrice", EditKind::Number},
        {"IsStock", EditKind::Text},    {"TypeName", EditKind::Lookup},
    };
    for (const auto &[f, kind] : kinds)
        EXPECT_EQ(d->kindOf(QString::fromUtf8(f)), kind) << f;
    EXPECT_NE(qobject_cast<QCheckBox *>(d->editor(QStringLiteral("IsCombine"))), nullptr);
    EXPECT_NE(qobject_cast<QPlainTextEdit *>(d->editor(QStringLiteral("Memo"))), nullptr);
    ASSERT_NE(d->tabs(), nullptr);
    // The tabs come from the declared tab names, 基本 and 其它, in the order they first appear.
    EXPECT_EQ(d->tabs()->count(), 2);
    EXPECT_EQ(d->tabs()->tabText(1), QStringLiteral("其它"));
    ASSERT_NE(d->group(QStringLiteral("促销")), nullptr);
    EXPECT_TRUE(d->group(QStringLiteral("促销"))->isAncestorOf(d->editor(QStringLiteral("SPPrice"))));

    // A number refuses letters at the key and keeps its column's decimals.
    auto *rate = qobject_cast<QLineEdit *>(d->editor(QStringLiteral("UnitRate")));
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(rate->alignment() & Qt::AlignRight);
    rate->setFocus();
    // Letters are refused at the key, so the field stays empty before 12.5 is typed.
    QTest::keyClicks(rate, "abc");
    EXPECT_TRUE(rate->text().isEmpty());
    QTest::keyClicks(rate, "12.5");
    type(d->editor(QStringLiteral("Code")), QStringLiteral("T001"));
    type(d->editor(QStringLiteral("Name")), QStringLiteral("橙汁"));

    // A look-up takes no typing: C picks, and the choice fills the name with
    // its code or id at once.
    auto *typeEdit = qobject_cast<QLineEdit *>(d->editor(QStringLiteral("TypeName")));
    auto *supplierEdit = qobject_cast<QLineEdit *>(d->editor(QStringLiteral("SupplierName")));
    typeEdit->setFocus();
    // C is caught by the look-up instead of typed. The picker fills both the shown name and the
    // hidden TypeCode.
    QTest::keyClick(typeEdit, Qt::Key_C);
    EXPECT_EQ(typeEdit->text(), QStringLiteral("饮料"));
    EXPECT_EQ(d->value(QStringLiteral("TypeCode")).toString(), QStringLiteral("002"));
    supplierEdit->setFocus();
    // Alt+Down is a second way to pick, bringing picks to 2.
    QTest::keyClick(supplierEdit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(supplierEdit->text(), QStringLiteral("鲜果批发"));
    EXPECT_EQ(picks, 2);
    QTest::keyClick(d->editor(QStringLiteral("Name")), Qt::Key_F4);
    QSqlQuery q = c->exec(QStringLiteral("SELECT TypeCode, SupplierId, UnitRate FROM B_Goods WHERE Code = 'T001'"));
    // If the save failed, the recorded messages are printed to show why.
    ASSERT_TRUE(q.next()) << messages.texts.join(QLatin1Char('|')).toStdString();
    // Trimmed so any trailing blanks the backend returns for the code column do not matter.
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("002"));
    EXPECT_EQ(q.value(1).toInt(), 7);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 12.5);
    // Releases the query before the dialog saves again below.
    q.finish();

    // Delete empties the look-up with its id; the button picks again.
    supplierEdit->setFocus();
    // Delete clears the shown name and its SupplierId. After the save, the column is null.
    QTest::keyClick(supplierEdit, Qt::Key_Delete);
    EXPECT_TRUE(supplierEdit->text().isEmpty());
    QTest::keyClick(d->editor(QStringLiteral("Name")), Qt::Key_F4);
    EXPECT_TRUE(c->scalar(QStringLiteral("SELECT SupplierId FROM B_Goods WHERE Code = 'T001'")).isNull());
    // The look-up button calls the picker again and refills the name. The change is then dropped
    // by cancelChanges.
    QTest::mouseClick(d->lookupButton(QStringLiteral("SupplierName")), Qt::LeftButton);
    EXPECT_EQ(supplierEdit->text(), QStringLiteral("鲜果批发"));
    d->rows().cancelChanges();
    d->reject();
}

TEST_P(FormBasesTest, ButtonsThatCannotActSayWhy)
{
    // A type tree's 修改 and 删除 on the root.
    {
        TfrmGoodsType tree;
        tree.SetConnection(c.get());
        tree.show();
        activate(&tree);
        tree.tree()->setCurrentItem(tree.rootNode());
        // With the root selected, both buttons are enabled but answer with a message instead of
        // acting on the root.
        for (QPushButton *b : {tree.editButton(), tree.deleteButton()}) {
            messages.texts.clear();
            QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_EQ(messages.texts, QStringList{msg::kChooseTypeFirst}) << b->objectName().toStdString();
        }
        tree.reject();
    }
    // 保存 of a record without changes.
    c->exec(QStringLiteral("INSERT INTO B_Department (DptId, Code, Name) VALUES (1, '01', '销售部')"));
    {
        // Edit mode on an unchanged record, so F4 has nothing to write and says so.
        auto d = openDialog(createReferenceDetail(Reference::Department, nullptr), "frmDepartment", 1, 1);
        messages.texts.clear();
        QTest::keyClick(d->editor(QStringLiteral("Name")), Qt::Key_F4);
        EXPECT_EQ(messages.texts, QStringList{msg::kNothingToSave});
        d->reject();
    }
    // The key C in a supplier's area field in view mode.
    c->exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, '00001', '丰禾粮油')"));
    {
        auto d = openDialog(new TfrmSupplierDetail(nullptr), "frmSupplier", 1, 2);
        messages.texts.clear();
        d->areaEdit()->setFocus();
        // C would open the area picker in edit mode. In view mode it gives the view-only message,
        // and the area button is disabled.
        QTest::keyClick(d->areaEdit(), Qt::Key_C);
        EXPECT_EQ(messages.texts, QStringList{msg::kViewOnly});
        EXPECT_FALSE(d->areaButton()->isEnabled());
        d->reject();
    }
    // An operator without the right to add: 新增 is off and says why.
    c->exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES (2, '02', '收银员', 0)"));
    // Operator 02 is not a system manager and gets, for frmDepartment, only the rights marked
    // IsBase. The check below shows that these leave adding off.
    c->exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) "
                           "SELECT '02', 'frmDepartment', RightCode FROM S_Right WHERE IsBase = 1"));
    // The list is opened after login so its buttons reflect operator 02's rights.
    login("02");
    auto list = openModule("frmDepartment");
    auto *base = dynamic_cast<TfrmBaseDataBase *>(list.get());
    ASSERT_NE(base, nullptr);
    QToolButton *add = base->toolButton(QStringLiteral("tbNew"));
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), msg::kNoRightForAction);
    activate(list.get());
    messages.texts.clear();
    // F2, the add key on the grid, gives the same message the tooltip shows.
    QTest::keyClick(base->grid(), Qt::Key_F2);
    EXPECT_EQ(messages.texts, QStringList{msg::kNoRightForAction});
    list->reject();
}

// The demo account set as a new user meets it: the supplier list shows the
// areas, an employee's dialog its details, the goods list stock limits.
TEST_P(FormBasesTest, DemoAccountSetShowsAreasStaffAndStockLimits)
{
    // The demo set is built against the given date.
    maintenance::generateDemoData(*c, QDate(2026, 3, 10));
    {
        auto suppliers = openModule("frmSupplier");
        auto *list = dynamic_cast<TfrmBaseDataBase *>(suppliers.get());
        ASSERT_NE(list, nullptr);
        const QStringList areas = gridColumn(list->grid(), "AreaName");
        ASSERT_FALSE(areas.isEmpty());
        // Every supplier row must show an area; one empty entry would fail the check and list them
        // all.
        EXPECT_FALSE(areas.contains(QString())) << areas.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(areas.contains(QStringLiteral("杭州市")));
        suppliers->reject();
    }
    {
        // Employee 00004 is looked up by code, since its id depends on how the demo data was
        // inserted.
        const QVariant id = c->scalar(QStringLiteral("SELECT EmployId FROM B_Employ WHERE Code = '00004'"));
        auto d = openDialog(new TfrmEmployDetail(nullptr), "frmEmploy", id, 2);
        const struct
        {
            const char *field;
            const char *shown;
        } fields[] = {{"Name", "李明"},          {"Birthday", "1985-01-30"}, {"Duty", "销售经理"},
                      {"EnterDate", "2011-08-01"}, {"Forefather", "江苏苏州"}, {"PostCode", "310016"}};
        for (const auto &f : fields)
            EXPECT_EQ(textOf(d->editor(QString::fromLatin1(f.field))), QString::fromUtf8(f.shown)) << f.field;
        // These values are only required to be present, not to match a given text.
        for (const char *field : {"Phone", "EMail", "Address", "IDCard", "Pay"})
            EXPECT_FALSE(textOf(d->editor(QString::fromLatin1(field))).isEmpty()) << field;
        EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("cbDepartment"))->currentText(), QStringLiteral("销售部"));
        d->reject();
    }
    {
        auto goods = openModule("frmGoods");
        auto *list = dynamic_cast<TfrmBaseDataBase *>(goods.get());
        ASSERT_NE(list, nullptr);
        const QStringList low = gridColumn(list->grid(), "DownQty"), high = gridColumn(list->grid(), "TopQty");
        ASSERT_FALSE(low.isEmpty());
        // Each goods row's lower stock limit must be below its upper one, and the first lower
        // limit must be positive.
        for (int i = 0; i < low.size(); ++i)
            EXPECT_LT(low[i].toDouble(), high[i].toDouble()) << i;
        EXPECT_GT(low.first().toDouble(), 0);
        goods->reject();
    }
}

} // namespace
