/*
 * Builds the main window from the menu data, where each entry becomes a QAction indexed by
 * top-level menu title and caption. Each action is wired to open a module, run a tool, open the
 * website or call one of the window's own slots. The navigator gets those same actions back
 * through commandAction, so a picture and its menu entry run one command. State shared with the
 * rest of the program lives in appContext(): the working date, account set, operator and account
 * status, which refreshStatusBar reads each time. Changing operator or account set copies that
 * context first and writes it back when the dialogs are cancelled or fail.
 */
#include "tfrmmain.h"

#include "app/accountregistry.h"
#include "app/appcontext.h"
#include "app/menudata.h"
#include "app/ui/dialogs.h"
#include "app/ui/navigator.h"
#include "app/ui/startup.h"
#include "app/ui/titleband.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/messages.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmcommonbase.h"
#include "masterdata/findcodes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace zg::app {

namespace {

// Asked by closeEvent, so every way of closing goes through this one confirmation: the quit entry,
// the navigator's close callback and the title bar.
const QString kQuitQuestion = QStringLiteral("您真的要退出系统吗？");
// A resource path. ShowHelp checks it with QFile::exists, then prefixes "qrc" to give the URL
// "qrc:/app/help.html" for the browser.
const QString kHelpPage = QStringLiteral(":/app/help.html");
const QUrl kWebsite(QStringLiteral("https://zhanggui.example.org/"));

} // namespace

// The chooser and login start as the program's own dialogs; setAccountChooser and setUserLogin can
// replace them later, and an empty function counts as a cancel.
TfrmMain::TfrmMain(db::Connection &shared, AccountRegistry &registry, QWidget *parent)
    : QMainWindow(parent), m_conn(shared), m_registry(registry), m_chooser(showAccountChooser), m_login(showUserLogin)
{
    setWindowTitle(QStringLiteral("掌柜 进销存管理系统"));
    setWindowIcon(QApplication::windowIcon());
    // Runs before the navigator is made, so m_entries is already filled when the navigator asks
    // for actions by menu and caption.
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TitleBand(central));
    // The first callback maps a menu title and caption to the existing QAction, or nullptr. The
    // second closes the window, which still asks through closeEvent.
    m_navigator = new Navigator(
        menuData().pages, [this](const QString &menu, const QString &caption) { return commandAction(menu, caption); },
        [this] { close(); }, central);
    layout->addWidget(m_navigator, 1);
    setCentralWidget(central);

    // The working date: set at start-up from the server's date; a change of
    // the control is the only way it changes while the program runs.
    m_workDate = new QDateEdit(central);
    m_workDate->setObjectName(QStringLiteral("dtpWorkDate"));
    m_workDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Never added to the layout, so only code changes its date. It exists so that dateChanged can
    // copy each change into appContext.
    m_workDate->hide();
    // The date is set before the connect below, so this first value is not written back into the
    // context. An invalid context date leaves the control's default.
    if (appContext().WorkDate.isValid())
        m_workDate->setDate(appContext().WorkDate);
    connect(m_workDate, &QDateEdit::dateChanged, this, [](const QDate &d) { appContext().WorkDate = d; });

    // Minimum widths for the state, account set, operator and date panels. The date panel gets
    // stretch 1 and takes whatever width is left over.
    const int widths[4] = {120, 250, 200, 50};
    for (int i = 0; i < 4; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("stbPanel%1").arg(i));
        m_status[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(m_status[i], i == 3 ? 1 : 0);
    }
    m_status[0]->setText(QStringLiteral("系统状态：正常"));

    // A window-wide shortcut. Each press flips the visibility of every hidden entry, so a second
    // press hides them again.
    auto *hidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_S), this);
    connect(hidden, &QShortcut::activated, this, &TfrmMain::ToggleHiddenEntries);

    // The state after start-up: the menus the file hides (production) out
    // of the menu bar, the bill menus enabled.
    setAccountStarted(true);
    refreshStatusBar();
}

TfrmMain::~TfrmMain() = default;

// Module, Tool, Website, Separator and Submenu are handled in addEntries before this is asked. Any
// other command without a slot returns nullptr, and its action stays unconnected.
TfrmMain::Command TfrmMain::windowCommand(MenuCommand c)
{
    switch (c) {
    case MenuCommand::ChangeOperator: return &TfrmMain::ChangeOperator;
    case MenuCommand::SwitchAccountSet: return &TfrmMain::SwitchAccountSet;
    case MenuCommand::MakeFindCode: return &TfrmMain::MakeFindCodes;
    case MenuCommand::Quit: return &TfrmMain::Quit;
    case MenuCommand::Help: return &TfrmMain::ShowHelp;
    case MenuCommand::About: return &TfrmMain::ShowAbout;
    default: return nullptr;
    }
}

void TfrmMain::Quit()
{
    close();
}

void TfrmMain::buildMenus()
{
    // One top-level menu per MenuDef, keyed by title. If a title repeats, QHash::insert keeps only
    // the later menu for topMenu, although both appear in the menu bar.
    for (const MenuDef &def : menuData().menus) {
        QMenu *menu = menuBar()->addMenu(def.title);
        m_menus.insert(def.title, menu);
        menu->menuAction()->setVisible(!def.hidden);
        // Collected so that setAccountStarted can enable or disable all of these menus together.
        if (def.followsAccount)
            m_accountMenus << menu;
        addEntries(menu, def.title, def.entries);
    }
}

void TfrmMain::addEntries(QMenu *menu, const QString &title, const QList<MenuEntry> &entries)
{
    for (const MenuEntry &e : entries) {
        if (e.command == MenuCommand::Separator) {
            menu->addSeparator();
            continue;
        }
        if (e.command == MenuCommand::Submenu) {
            // A submenu's entries are found under the top menu's title.
            addEntries(menu->addMenu(e.caption), title, e.entries);
            continue;
        }
        QAction *a = menu->addAction(e.caption);
        // The key is read in portable text form, such as "Ctrl+F2". An empty key leaves the entry
        // without a shortcut.
        if (!e.key.isEmpty())
            a->setShortcut(QKeySequence::fromString(e.key, QKeySequence::PortableText));
        a->setVisible(!e.hidden);
        // Only hidden entries are listed, so ToggleHiddenEntries never shows a whole menu hidden
        // through def.hidden.
        if (e.hidden)
            m_hiddenEntries << a;
        if (e.command == MenuCommand::Module)
            a->setProperty("moduleCode", e.target);
        // If two entries in one menu and its submenus share a caption, the later one replaces the
        // earlier in this lookup.
        m_entries[title].insert(e.caption, a);

        // Copied so the lambdas capture plain values, not members of the entry being iterated.
        const QString target = e.target;
        const QString caption = e.caption;
        if (e.command == MenuCommand::Module)
            connect(a, &QAction::triggered, this, [this, target] { openModule(target); });
        else if (e.command == MenuCommand::Tool)
            connect(a, &QAction::triggered, this, [this, target, caption] { openTool(target, caption); });
        else if (e.command == MenuCommand::Website)
            connect(a, &QAction::triggered, this, [] { QDesktopServices::openUrl(kWebsite); });
        else if (const Command run = windowCommand(e.command))
            connect(a, &QAction::triggered, this, run);
    }
}

// value() on either level returns a default without inserting, so an unknown menu or caption gives
// nullptr.
QAction *TfrmMain::commandAction(const QString &menu, const QString &caption) const
{
    return m_entries.value(menu).value(caption);
}

QMenu *TfrmMain::topMenu(const QString &title) const
{
    return m_menus.value(title);
}

void TfrmMain::openModule(const QString &code)
{
    // Every module gets the shared connection, which is on the current account database.
    framework::Modules::open(code, &m_conn, this);
}

void TfrmMain::openTool(const QString &key, const QString &caption)
{
    // Tools have no module code of their own: no caption from the
    // dictionary, no log entries; they check the operator themselves.
    framework::TfrmCommonBase *f = framework::Modules::create(key, &m_conn, this);
    // The menu caption becomes the title, because a tool has no module code from which the
    // dictionary could supply one.
    f->setWindowTitle(caption);
    f->exec();
    // exec is modal, so the tool form lives only while it runs and is freed as soon as it returns.
    delete f;
}

void TfrmMain::setAccountStarted(bool started)
{
    // Kept for refreshStatusBar, which shows whether the account set is started.
    m_accountStarted = started;
    for (QMenu *menu : std::as_const(m_accountMenus))
        menu->menuAction()->setEnabled(started);
}

void TfrmMain::refreshStatusBar()
{
    const AppContext &ctx = appContext();
    m_status[0]->setText(m_accountStarted ? QStringLiteral("帐套状态：已启用") : QStringLiteral("帐套状态：未启用"));
    m_status[1]->setText(QStringLiteral("当前帐套：") + ctx.AccSetName);
    m_status[2]->setText(QStringLiteral("当前操作员：") + ctx.OperatorName);
    // An invalid working date shows as empty text.
    m_status[3]->setText(ctx.WorkDate.toString(QStringLiteral("yyyy-MM-dd")));
}

void TfrmMain::ChangeOperator()
{
    AppContext &ctx = appContext();
    // Code and name are copied first and written back when the login is missing or returns false,
    // so a cancelled login keeps the previous operator.
    const QString code = ctx.OperatorCode;
    const QString name = ctx.OperatorName;
    if (!m_login || !m_login(m_conn, this)) {
        ctx.OperatorCode = code;
        ctx.OperatorName = name;
    }
    refreshStatusBar();
}

void TfrmMain::SwitchAccountSet()
{
    AppContext &ctx = appContext();
    // The whole context is copied. restore also moves the connection back if the chooser or use()
    // left it on another database.
    const AppContext saved = ctx;
    const QString savedDb = m_conn.database();
    auto restore = [&] {
        ctx = saved;
        if (m_conn.database() != savedDb)
            m_conn.use(savedDb);
    };

    bool switched = false;
    try {
        if (m_chooser && m_chooser(m_conn, m_registry, this)) {
            // If the chooser set ctx.DBName to "B" while the connection is still on "A", use("B")
            // runs. If that fails, login is skipped, switched stays false and restore returns to
            // "A".
            const bool onDb = m_conn.database() == ctx.DBName || m_conn.use(ctx.DBName);
            switched = onDb && m_login && m_login(m_conn, this);
        }
    } catch (const db::DbError &) {
        // The previous account set and operator are put back before the database error is passed
        // to the caller.
        restore();
        throw;
    }
    // The account set chosen must be of this program's version: an older
    // one is upgraded (or, not upgraded, left for the one before).
    if (switched && checkUpgradeWithProgress(m_conn) == UpgradeResult::Failed)
        switched = false;
    if (!switched) {
        restore();
        return;
    }
    // An AccountStatus of 0 means not started, which disables every menu marked followsAccount.
    setAccountStarted(ctx.AccountStatus != 0);
    refreshStatusBar();
}

void TfrmMain::MakeFindCodes()
{
    QString error;
    // The wait cursor and message are undone below on both outcomes, because a DbError is caught
    // here and turned into the error text.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusBar()->showMessage(QStringLiteral("正在生成拼音码,请稍候 ..."));
    bool ok = false;
    try {
        ok = masterdata::RegenerateFindCodes(m_conn, &error);
    } catch (const db::DbError &e) {
        error = e.text();
    }
    statusBar()->clearMessage();
    QApplication::restoreOverrideCursor();
    // On failure the text from the regeneration, or from the caught DbError, is shown.
    if (!ok) {
        ShowMsg(error, MsgKind::Info);
        return;
    }
    ShowMsg(QStringLiteral("生成拼音码完成！"), MsgKind::Info);
}

void TfrmMain::ToggleHiddenEntries()
{
    for (QAction *a : std::as_const(m_hiddenEntries))
        a->setVisible(!a->isVisible());
}

void TfrmMain::ShowHelp()
{
    if (!QFile::exists(kHelpPage)) {
        ShowMsg(QStringLiteral("帮助文件没有找到！"), MsgKind::Info);
        return;
    }
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("帮助"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *browser = new QTextBrowser(&dlg);
    browser->setObjectName(QStringLiteral("txtHelp"));
    // The resource path with a "qrc" scheme prefixed, so the browser can load linked pages
    // relative to it.
    browser->setSource(QUrl(QStringLiteral("qrc") + kHelpPage));
    layout->addWidget(browser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.resize(640, 520);
    dlg.exec();
}

void TfrmMain::ShowAbout()
{
    // ZG_VERSION must expand to a string literal, because QStringLiteral takes it as one.
    ShowMsgCaption(QStringLiteral("掌柜 进销存管理系统\n版本 %1").arg(QStringLiteral(ZG_VERSION)), MsgKind::Info,
                   QStringLiteral("关于"));
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    // Only a confirmed answer lets the window close. Ignoring the event keeps the program running.
    if (ConfirmMsg(kQuitQuestion, framework::msg::kCaptionHint))
        e->accept();
    else
        e->ignore();
}

} // namespace zg::app
