/*
 * Implements the shared window classes. TfrmCommonBase builds a table of named standard actions
 * and applies the module's rights to them. On first show it runs InitView, sizes and places the
 * window, logs the visit and filters every child's keys so navigate() can turn Enter and arrows
 * into focus moves. setActionState keeps each action's enabled state, tool tip and "whyNot"
 * property together, and keyPressEvent and actionButton read them back. done() remembers the size
 * and logs the close before closing. Print-menu items go through one process-wide handler set by
 * setPrintHandler.
 */
#include "tfrmcommonbase.h"

#include "framework/appcontext.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "framework/messages.h"
#include "framework/systemlog.h"
#include "framework/ui/dbgrid.h"
#include "framework/ui/tfrmsetcolumn.h"
#include "framework/windowsizes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

namespace zg::framework {

// Every window takes the application's icon.
TfrmBase::TfrmBase(QWidget *parent) : QDialog(parent)
{
    setWindowIcon(QApplication::windowIcon());
}

namespace {
// One row of the standard action table: object name, caption, hint (becomes the tool tip; empty
// gives none) and shortcut (empty: none).
struct ActionDef
{
    const char *name;
    const char *caption;
    const char *hint;
    QKeySequence key;
};
} // namespace

TfrmCommonBase::TfrmCommonBase(QWidget *parent) : TfrmBase(parent)
{
    createActions();
}

TfrmCommonBase::~TfrmCommonBase() = default;

// Builds one QAction per row, owned by and added to the form so its shortcut works; m_actions maps
// the object name to the action, which is how action(), setActionState and keyPressEvent find
// them.
void TfrmCommonBase::createActions()
{
    const ActionDef defs[] = {
        {"acNew", "新增", "新增(F2)", QKeySequence(Qt::Key_F2)},
        {"acEdit", "修改", "修改(F3)", QKeySequence(Qt::Key_F3)},
        {"acSave", "保存", "保存(F4)", QKeySequence(Qt::Key_F4)},
        {"acMakeRed", "冲红单", "", QKeySequence(Qt::ALT | Qt::Key_R)},
        {"acDel", "删除单", "删除(F5)", QKeySequence(Qt::Key_F5)},
        {"acSearch", "查找", "查找(Ctrl+F)", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"acPrint", "打印", "打印(Ctrl+P)", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"acClose", "退出", "关闭", QKeySequence(Qt::Key_Escape)},
        {"acCopy", "复制", "", QKeySequence()},
        {"acDelLine", "删除行", "", QKeySequence(Qt::ALT | Qt::Key_L)},
        {"acPrevious", "上一", "", QKeySequence(Qt::ALT | Qt::Key_M)},
        {"acNext", "下一", "", QKeySequence(Qt::ALT | Qt::Key_N)},
        {"acCancel", "撤消", "", QKeySequence(Qt::ALT | Qt::Key_D)},
        {"acSetColumn", "设置显示列", "设置显示列", QKeySequence(Qt::ALT | Qt::Key_C)},
        {"acSaveColumnSet", "保存界面", "保 存 界面", QKeySequence(Qt::ALT | Qt::Key_S)},
        {"acExport", "导出", "导出", QKeySequence(Qt::ALT | Qt::Key_E)},
        {"acImport", "导入", "", QKeySequence(Qt::ALT | Qt::Key_I)},
        {"acRename", "改名", "", QKeySequence(Qt::CTRL | Qt::Key_E)},
    };
    for (const ActionDef &d : defs) {
        auto *a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QLatin1String(d.name));
        a->setToolTip(QString::fromUtf8(d.hint));
        // The hint is kept in a property so setActionState can restore it after a disabled
        // action's tool tip was replaced by its reason.
        a->setProperty("hint", a->toolTip());
        a->setShortcut(d.key);
        // Each shortcut acts only while focus is inside this form, so nested forms with the same
        // keys do not fire each other's actions.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        m_actions.insert(QLatin1String(d.name), a);
    }
    // Only acClose is wired here, to reject(); the other actions do nothing until a derived form
    // connects them.
    connect(m_actions.value(QStringLiteral("acClose")), &QAction::triggered, this, &QDialog::reject);
}

// Unknown names are ignored. whyNot is stored empty for an enabled action; keyPressEvent only
// speaks for a disabled action with a non-empty whyNot, so disabling with an empty reason stays
// silent.
void TfrmCommonBase::setActionState(const QString &name, bool enabled, const QString &whyNot)
{
    QAction *a = m_actions.value(name);
    if (!a)
        return;
    a->setEnabled(enabled);
    a->setToolTip(enabled ? a->property("hint").toString() : whyNot);
    a->setProperty("whyNot", enabled ? QString() : whyNot);
}

// autoDefault is off so Enter does not press the button. follow runs on every QAction::changed and
// once now, so the button starts in the action's current state; the connection is tied to b and
// ends with it.
QPushButton *actionButton(QWidget *parent, const QString &name, const QString &text, QAction *action)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    if (!action)
        return b;
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    auto follow = [b, action] {
        b->setEnabled(action->isEnabled());
        b->setToolTip(action->toolTip());
    };
    QObject::connect(action, &QAction::changed, b, follow);
    follow();
    return b;
}

// Names ApplyRights never set give 0, the same as a refused action.
int TfrmCommonBase::actionTag(const QString &name) const
{
    return m_tags.value(name, 0);
}

// Empty without a module code or a connection, or when the dictionary has no module for the code.
QString TfrmCommonBase::GetModuleName() const
{
    if (m_moduleCode.isEmpty() || !m_conn)
        return {};
    const auto m = Dictionary(*m_conn).module(m_moduleCode);
    return m ? m->name : QString();
}

// The caption becomes the module name only when an operator is logged in and the module resolved;
// otherwise the title set by the constructor stays.
void TfrmCommonBase::InitView()
{
    m_moduleName = GetModuleName();
    ApplyRights();
    const AppContext &ctx = appContext();
    if (!ctx.OperatorCode.isEmpty() && !m_moduleCode.isEmpty() && !m_moduleName.isEmpty())
        setWindowTitle(m_moduleName);
}

// The refusal flag is reset first. Without a connection, operator or module code nothing else
// changes: the actions stay enabled as created and no tags are set.
void TfrmCommonBase::ApplyRights()
{
    m_rightsRefused = false;
    const AppContext &ctx = appContext();
    if (!m_conn || ctx.OperatorCode.isEmpty() || m_moduleCode.isEmpty())
        return;
    const ModuleRights r = framework::ApplyRights(*m_conn, ctx.OperatorCode, m_moduleCode);
    for (const QString &name : rightsControlledActions()) {
        // Each rights-controlled action is enabled when granted, otherwise disabled with
        // kNoRightForAction as its reason, and its tag records which.
        const bool granted = r.actions.contains(name);
        m_tags.insert(name, granted ? 1 : 0);
        setActionState(name, granted, msg::kNoRightForAction);
    }
    // m_rightsRefused keeps showEvent from sizing the window and done() from remembering its size;
    // the rejection is deferred by a zero-delay timer.
    if (r.refused) {
        m_rightsRefused = true;
        ShowMsg(kRightsRefusedMessage, MsgKind::Info);
        // Close once the current event has finished, as a posted close.
        QTimer::singleShot(0, this, [this] { reject(); });
    }
}

// False without a connection; the operator code is read from the app context at call time.
bool TfrmCommonBase::HasModuleRight(const QString &moduleCode) const
{
    return m_conn && framework::HasModuleRight(*m_conn, appContext().OperatorCode, moduleCode);
}

// Skipped without a connection.
void TfrmCommonBase::WriteLog(const QString &text) const
{
    if (m_conn)
        framework::WriteLog(*m_conn, appContext().OperatorName, text);
}

// Without a connection the grid keeps its current columns.
void TfrmCommonBase::BuildGridColumns(DbGrid *grid, const QString &viewId)
{
    if (m_conn)
        grid->BuildGridColumns(Dictionary(*m_conn).LoadFieldList(viewId));
}

void TfrmCommonBase::SaveGridLayout(DbGrid *grid, const QString &viewId)
{
    if (m_conn)
        Dictionary(*m_conn).saveFieldList(viewId, grid->currentFieldList());
}

// Runs the column chooser modally with this form's connection, which may be null.
void TfrmCommonBase::ChooseColumns(DbGrid *grid)
{
    TfrmSetColumn dlg(grid, this);
    dlg.SetConnection(m_conn);
    dlg.exec();
}

// The menu is cleared first so repeated calls do not duplicate items; without a connection only
// the separator and the design item appear. Each item hands itself to PrintMenuClick; a template
// with RptId 12 is named "R12".
void TfrmCommonBase::BuildPrintMenu(QMenu *menu)
{
    menu->clear();
    if (m_conn) {
        for (const TemplateInfo &t : Dictionary(*m_conn).templates(m_moduleCode)) {
            QAction *a = menu->addAction(t.rptName);
            a->setObjectName(QStringLiteral("R%1").arg(t.rptId));
            connect(a, &QAction::triggered, this, [this, a] { PrintMenuClick(a); });
        }
    }
    menu->addSeparator();
    QAction *design = menu->addAction(QStringLiteral("设计报表..."));
    design->setObjectName(QStringLiteral("New"));
    connect(design, &QAction::triggered, this, [this, design] { PrintMenuClick(design); });
}

namespace {
// A function-local static created on first use, so one handler serves every form whenever
// setPrintHandler is called.
PrintHandler &thePrintHandler()
{
    static PrintHandler h;
    return h;
}
} // namespace

// Replaces any earlier handler; an empty function brings back the not-available message in
// PrintTemplate.
void setPrintHandler(PrintHandler handler) { thePrintHandler() = std::move(handler); }

void TfrmCommonBase::PrintMenuClick(QAction *item) { PrintTemplate(item); }

void TfrmCommonBase::PrintTemplate(QAction *item)
{
    if (thePrintHandler())
        thePrintHandler()(*this, item);
    else // no silent menu entry
        ShowMsg(QStringLiteral("模板打印和报表设计功能尚未提供。"), MsgKind::Info);
}

// Runs the two overridables in order: sources first, then the variables set on them.
ReportSources TfrmCommonBase::printData()
{
    ReportSources s = reportSources();
    SetReportVariables(s);
    return s;
}

// The class name without namespace: zg::framework::TfrmCondition with module code 0101 gives
// "TfrmCondition/0101", with no module code just "TfrmCondition".
QString TfrmCommonBase::windowSizeKey() const
{
    const QString cls = QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1);
    return m_moduleCode.isEmpty() ? cls : cls + QLatin1Char('/') + m_moduleCode;
}

// WA_Resized is set once resize() was called, e.g. in a constructor; then that size wins over
// sizeHint. The available area is not used here.
QSize TfrmCommonBase::preferredWindowSize(const QRect &)
{
    return testAttribute(Qt::WA_Resized) ? size() : sizeHint();
}

// Without a screen the window keeps its size and place.
void TfrmCommonBase::applyWindowSize()
{
    const QScreen *s = screen();
    if (!s)
        return;
    // The frame is known once the window has been on screen; before that it
    // is taken as nothing.
    const QSize frame = frameGeometry().size() - size();
    const QRect screenArea = s->availableGeometry();
    // The area is shrunk by the frame so that the client size plus the frame fits the screen.
    const QRect available(screenArea.topLeft(), screenArea.size() - frame);
    // fitWindowSize receives the remembered size, the preferred size, the minimum (the larger of
    // minimumSizeHint and minimumSize) and the area; the choice among them is made there.
    const QSize wanted = fitWindowSize(windowsizes::remembered(windowSizeKey()), preferredWindowSize(available),
                                       minimumSizeHint().expandedTo(minimumSize()), available);
    resize(wanted);
    // Over the opener's window, or in the middle of the screen; always
    // inside the screen.
    QRect g(QPoint(0, 0), wanted + frame);
    const QWidget *opener = parentWidget() ? parentWidget()->window() : nullptr;
    g.moveCenter(opener && opener->isVisible() ? opener->frameGeometry().center() : screenArea.center());
    // Right and bottom are clamped first, then left and top, so a window larger than the screen
    // keeps its top-left corner on screen. Example: screen 0..1919 wide, a 600-wide window centred
    // at 1800 spans 1500..2099; moveRight puts it at 1320..1919.
    if (g.right() > screenArea.right())
        g.moveRight(screenArea.right());
    if (g.bottom() > screenArea.bottom())
        g.moveBottom(screenArea.bottom());
    if (g.left() < screenArea.left())
        g.moveLeft(screenArea.left());
    if (g.top() < screenArea.top())
        g.moveTop(screenArea.top());
    move(g.topLeft());
}

// The setup below runs on the first show only; later shows just call the base.
void TfrmCommonBase::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    if (m_shown)
        return;
    // Only children that exist now get the key filter below; widgets created later are not handled
    // by navigate().
    m_shown = true;
    InitView();
    // A refused form closes by itself, so it is not sized.
    if (!m_rightsRefused)
        applyWindowSize();
    if (m_visitsLogged && !m_moduleName.isEmpty())
        WriteLog(QStringLiteral("进入") + m_moduleName);
    // Key preview: the form sees navigation keys before its controls.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// The size is remembered only for a form that was shown, not refused and still visible.
// m_closeLogged keeps the close entry to one even if done() runs again.
void TfrmCommonBase::done(int r)
{
    if (m_shown && !m_rightsRefused && isVisible())
        windowsizes::remember(windowSizeKey(), size());
    if (m_shown && m_visitsLogged && !m_closeLogged && !m_moduleName.isEmpty()) {
        m_closeLogged = true;
        try {
            WriteLog(QStringLiteral("正常退出") + m_moduleName);
        } catch (const db::DbError &) {
            // A lost connection is the reconnect handler's business; the form
            // still closes.
        }
    }
    TfrmBase::done(r);
}

// Esc runs acClose only while it is enabled; either way it returns, so QDialog's own Esc handling
// never closes the form past a disabled close action.
void TfrmCommonBase::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (QAction *a = m_actions.value(QStringLiteral("acClose")); a && a->isEnabled())
            a->trigger();
        return;
    }
    // The shortcut of a disabled action reaches the form: it says why the
    // action cannot act instead of doing nothing.
    const QKeySequence pressed(e->keyCombination());
    // Compares the whole key combination: F4 while acSave is disabled with a reason shows that
    // reason.
    for (QAction *a : std::as_const(m_actions)) {
        const QString whyNot = a->property("whyNot").toString();
        if (!a->isEnabled() && !whyNot.isEmpty() && a->shortcut() == pressed) {
            ShowMsg(whyNot, MsgKind::Info);
            return;
        }
    }
    // Enter in a dialog would press its default button; the forms move on
    // to the next field instead (see navigate()).
    TfrmBase::keyPressEvent(e);
}

// Only key presses on the focused widget are navigated, so a key passed on to a parent is not
// handled a second time.
bool TfrmCommonBase::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && w == QApplication::focusWidget() && navigate(w, static_cast<QKeyEvent *>(e)))
            return true;
    }
    return TfrmBase::eventFilter(o, e);
}

// True when focus was moved and the key is consumed; false leaves the key to the control.
bool TfrmCommonBase::navigate(QWidget *focus, QKeyEvent *e)
{
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool up = key == Qt::Key_Up, down = key == Qt::Key_Down;
    if (!enter && !up && !down)
        return false;
    // Alt+arrows belong to the control (a drop-down list, a date's calendar).
    if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
        return false;

    const bool isMemo = qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
    const bool isTree = qobject_cast<QTreeView *>(focus) != nullptr;
    auto *table = qobject_cast<QTableView *>(focus);
    auto *list = qobject_cast<QListWidget *>(focus);
    auto *combo = qobject_cast<QComboBox *>(focus);
    // Enter stays with memos, trees, tables and buttons (which it presses); in any other control
    // it moves to the next field.
    if (enter) {
        if (isMemo || isTree || table || qobject_cast<QAbstractButton *>(focus))
            return false;
        focusNextPrevChild(true);
        return true;
    }
    if (isMemo || isTree)
        return false;
    // Both combo branches return false: arrows stay with the combo whether its list is open or
    // closed.
    if (combo && (combo->view()->isVisible() || (e->modifiers() & Qt::AltModifier)))
        return false;
    if (combo)
        return false; // arrows pick the entry of a closed list
    // In a table, Up on the first row, or with no current index (row -1), moves to the previous
    // field; every other arrow stays in the table.
    if (table) {
        const int row = table->currentIndex().row();
        if (up && row <= 0) {
            focusNextPrevChild(false);
            return true;
        }
        return false; // Down never leaves a grid
    }
    // A list passes focus on only at its ends: Up on row 0 goes back, Down on the last row goes
    // forward; an empty list (count 0, row -1) passes both.
    if (list) {
        const int row = list->currentRow();
        if ((up && row <= 0) || (down && row >= list->count() - 1)) {
            focusNextPrevChild(down);
            return true;
        }
        return false;
    }
    // Any other widget, such as a line edit, takes Up and Down as previous and next field.
    focusNextPrevChild(down);
    return true;
}

// Drops the title-bar help button.
TfrmDialogBase::TfrmDialogBase(QWidget *parent) : TfrmCommonBase(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

} // namespace zg::framework
