/*
 * Drives the desktop program's start-up and the command-line aids around it. StartupOptions::parse
 * turns the arguments into options. StartUp then connects to the server, falling back to the
 * connection dialog, and creates the account registry. It registers the dialog factories, makes
 * sure the demo account set exists, opens an account set, logs in an operator, runs the upgrade
 * check and sets the working date, all written into the shared application context. The remaining
 * functions are installed or called by the caller around that: message-box and reconnect sinks, Qt
 * translations, and, for --open, --key and --screenshot, opening a start target, typing keys into
 * it on a timer and saving a picture of the window on top.
 */
#include "startup.h"

#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "app/appcontext.h"
#include "app/operators.h"
#include "app/upgradecheck.h"
#include "bills/ui/register.h"
#include "reports/ui/register.h"
#include "db/dbutils.h"
#include "db/showmsg.h"
#include "dialogs.h"
#include "framework/messages.h"
#include "printing/ui/printingforms.h"
#include "framework/ui/lookupchooser.h"
#include "bills/ui/billforms.h"
#include "finance/ui/financeforms.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmshowmessage.h"
#include "framework/ui/tsysview.h"
#include "maintenance/ui/register.h"
#include "messaging/ui/register.h"
#include "masterdata/ui/register.h"
#include "masterdata/ui/tfrmselectgoods_new.h"
#include "tfrmaccount.h"
#include "tfrmaccountinfo.h"
#include "tfrmchangepass.h"
#include "tfrmexportsysdata.h"
#include "tfrmoperator.h"
#include "tfrmuserlogin.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

#include <memory>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

namespace zg::app {

namespace {

// Shows the wait cursor for as long as an instance lives; copying is deleted so each set cursor is
// restored exactly once.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Connects to the server's msdb database with a wait cursor and a please-wait note; both go away
// when the function returns, whether the connection succeeded or not.
bool connectServer(db::Connection &c, const db::ServerSettings &s)
{
    WaitCursor wait;
    framework::TfrmShowMessage note(nullptr, QStringLiteral("正在与服务器建立连接，请稍候..."));
    note.showNow();
    return db::ConnectServer(c, s, QStringLiteral("msdb"));
}

// --account: the named account set instead of the chooser. Falls back to the
// chooser when it cannot be opened.
bool openNamedAccountSet(Session &s, const QString &dbName)
{
    // Every failure returns false, after a message for a missing or wrong-kind row and silently
    // when UseDatabase fails; chooseAccountSet then shows the chooser instead.
    const auto row = s.registry->byDbName(dbName);
    if (!row) {
        ShowMsg(QStringLiteral("没有找到数据库名为“%1”的帐套。").arg(dbName), MsgKind::Info);
        return false;
    }
    // Only registry rows of AccountKind may be opened, the same check the chooser's openCurrent
    // makes.
    if (row->status != AccountKind) {
        ShowMsg(kWrongAccountKind, MsgKind::Info);
        return false;
    }
    if (!db::UseDatabase(s.connection, row->dbName))
        return false;
    // The account set's options reach the application context only after the database switch
    // succeeded.
    LoadAccountOptions(s.connection, *s.registry, row->accSetId, appContext());
    return true;
}

bool chooseAccountSet(Session &s, const QString &named, QWidget *parent)
{
    // An empty name goes straight to the chooser, and a named set that cannot be opened also ends
    // in the chooser, so --account alone never ends start-up.
    if (!named.isEmpty() && openNamedAccountSet(s, named))
        return true;
    return showAccountChooser(s.connection, *s.registry, parent);
}

// --user: the operator with the password from the environment; a wrong one
// leaves the choice to the login dialog.
bool logIn(Session &s, const QString &code, const QString &password, QWidget *parent)
{
    // The shortcut needs both a correct password and the code among TfrmUserLogin::operators(…,
    // false); otherwise the login dialog decides, so a wrong --user only costs the shortcut.
    if (!code.isEmpty() && CheckPassword(s.connection, code, password)) {
        for (const auto &[opCode, name] : TfrmUserLogin::operators(s.connection, false)) {
            if (opCode == code) {
                AppContext &ctx = appContext();
                ctx.OperatorCode = opCode;
                ctx.OperatorName = name;
                return true;
            }
        }
    }
    return showUserLogin(s.connection, parent);
}

} // namespace

// CheckUpgrade gets a progress callback that owns the window: the first non-empty text creates it,
// later texts replace its text, and an empty text closes it, so a later text opens a fresh one.
UpgradeResult checkUpgradeWithProgress(db::Connection &c, const QString &backupFolder)
{
    // The please-wait window, created on the first progress text and
    // repainted at every change: the upgrade keeps the event loop busy.
    std::unique_ptr<framework::TfrmShowMessage> form;
    auto progress = [&form](const QString &text) {
        if (text.isEmpty()) {
            form.reset();
            return;
        }
        if (!form) {
            form = std::make_unique<framework::TfrmShowMessage>(nullptr, text);
            form->setObjectName(QStringLiteral("TfrmMessageForm"));
            form->showNow();
        }
        form->setText(text);
        form->repaint();
        // Paints the new text now while the upgrade blocks the loop; user input is not processed
        // here, so clicks and keys cannot act on other windows mid-upgrade.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const AppContext &ctx = appContext();
    // Uses the DBName and OperatorCode that the account choice and login put into the context, so
    // it must run after both.
    return CheckUpgrade(c, ctx.DBName, ctx.OperatorCode, progress, backupFolder);
}

Session::Session() = default;
Session::~Session() = default;

// Builds into a local and copies to out only on success, so a failed parse leaves out untouched.
// Every option takes exactly one value: an option in last place, e.g. "--account" alone, fails
// with "needs a value". The operator password never comes from the arguments, only from
// ZG_OPERATOR_PASSWORD.
bool StartupOptions::parse(const QStringList &args, StartupOptions *out, QString *error)
{
    StartupOptions o;
    o.iniPath = db::defaultIniPath();
    o.userPassword = qEnvironmentVariable("ZG_OPERATOR_PASSWORD");
    // Checked over the whole list first so that a --user before --pg still counts as the server
    // login: "--user sa --pg host --user 001" gives login sa and operator 001.
    const bool pg = args.contains(QStringLiteral("--pg"));
    bool loginTaken = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString opt = args[i];
        if (i + 1 >= args.size()) {
            *error = QStringLiteral("%1 needs a value").arg(opt);
            return false;
        }
        const QString value = args[++i];
        if (opt == QLatin1String("--sqlite")) {
            o.serverGiven = true;
            o.server.driver = db::Driver::Sqlite;
            o.server.server = QFileInfo(value).absoluteFilePath();
        } else if (opt == QLatin1String("--pg")) {
            o.serverGiven = true;
            o.server.driver = db::Driver::Postgres;
            o.server.server = value;
            o.server.password = qEnvironmentVariable("ZG_PASSWORD");
        } else if (opt == QLatin1String("--user") && pg && !loginTaken) {
            // With --pg the first --user is the server login, as for the
            // admin tool; a second one is the operator.
            o.server.login = value;
            loginTaken = true;
        } else if (opt == QLatin1String("--user") || opt == QLatin1String("--operator")) {
            o.user = value;
        } else if (opt == QLatin1String("--ini")) {
            o.iniPath = QFileInfo(value).absoluteFilePath();
        } else if (opt == QLatin1String("--account")) {
            o.account = value;
        } else if (opt == QLatin1String("--open")) {
            o.openModule = value;
        } else if (opt == QLatin1String("--key")) {
            // Every comma-separated part must parse to a known first key; empty parts are skipped,
            // and the whole string is kept for typeStartKeys to split again.
            for (const QString &k : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QKeySequence seq = QKeySequence::fromString(k.trimmed());
                if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) {
                    *error = QStringLiteral("--key: unknown key %1").arg(k);
                    return false;
                }
            }
            o.keys = value;
        } else if (opt == QLatin1String("--screenshot")) {
            o.screenshot = QFileInfo(value).absoluteFilePath();
        } else if (opt == QLatin1String("--after")) {
            bool ok = false;
            o.after = value.toInt(&ok);
            // Zero is allowed; negative or non-integer values such as "1.5" are refused.
            if (!ok || o.after < 0) {
                *error = QStringLiteral("--after needs a number of milliseconds");
                return false;
            }
        } else {
            *error = QStringLiteral("unknown option %1").arg(opt);
            return false;
        }
    }
    // A --pg with no --user anywhere leaves no server login, so it is refused after the loop.
    if (pg && !loginTaken) {
        *error = QStringLiteral("--pg needs --user LOGIN");
        return false;
    }
    *out = o;
    return true;
}

// Every step that returns false ends start-up; a db::DbError thrown by any step is shown in an
// error box and also gives false. WorkDate and AccountStatus are written only when all steps
// succeed.
bool StartUp(const StartupOptions &options, Session &session, QWidget *parent)
{
    AppContext &ctx = appContext();
    try {
        // 1-2: the server, with the connection dialog when it cannot be reached.
        db::ServerSettings settings =
            options.serverGiven ? options.server : db::readConnectionIni(options.iniPath);
        if (!connectServer(session.connection, settings)) {
            if (!showConnectDialog(parent, options.iniPath))
                return false;
            settings = db::readConnectionIni(options.iniPath);
            if (!connectServer(session.connection, settings))
                return false;
        }

        // 3: the registry table (created on first use).
        session.registry = std::make_unique<AccountRegistry>(settings);
        // Called only for its effect; the result is dropped.
        session.registry->connection();
        // Registered before the chooser and login dialogs appear.
        registerAppDialogs();
        framework::installLookupChooser();
        TfrmAccount::setIniPath(options.iniPath);

        // 4: the demo account set for a new installation.
        {
            WaitCursor wait;
            // The wait cursor is scoped to this block so it is gone before the chooser appears.
            EnsureDemoAccountSet(session.connection, *session.registry);
        }

        // 5-6: account set and operator.
        if (!chooseAccountSet(session, options.account, parent))
            return false;
        if (!logIn(session, options.user, options.userPassword, parent))
            return false;

        // 7: upgrade check.
        switch (checkUpgradeWithProgress(session.connection, options.upgradeBackupFolder)) {
        case UpgradeResult::Failed: return false;
        case UpgradeResult::Upgraded:
            // After an upgrade the account set and operator are asked for again through the
            // dialogs, ignoring --account and --user, and the database named in ctx.DBName is
            // selected again.
            if (!showAccountChooser(session.connection, *session.registry, parent)
                || !db::UseDatabase(session.connection, ctx.DBName) || !showUserLogin(session.connection, parent))
                return false;
            break;
        case UpgradeResult::NothingDone: break;
        }

        // 8-9: the working date, and the account set counts as in use.
        ctx.WorkDate = GetServerDateTime(session.connection).date();
        ctx.AccountStatus = 1;
        return true;
    } catch (const db::DbError &e) {
        ShowMsgCaption(e.text(), MsgKind::Error, QString());
        return false;
    }
}

// Registers the factories of every subsystem, plus three of the app's own dialogs keyed by the
// codes frmChangePass, frmAccountInfo and ExportSysData.
void registerAppDialogs()
{
    registerOperatorForms();
    framework::registerFrameworkForms();
    masterdata::registerMasterDataForms();
    bills::registerBillForms();
    bills::registerBillListForms();
    finance::registerFinanceForms();
    reports::registerReportForms();
    printing::registerPrinting();
    maintenance::registerMaintenanceForms();
    messaging::registerMessagingForms();
    framework::Modules::add(QStringLiteral("frmChangePass"),
                            [](QWidget *parent) { return new TfrmChangePass(parent); });
    framework::Modules::add(QStringLiteral("frmAccountInfo"),
                            [](QWidget *parent) { return new TfrmAccountInfo(parent); });
    framework::Modules::add(QStringLiteral("ExportSysData"),
                            [](QWidget *parent) { return new TfrmExportSysData(parent); });
}

bool installTranslations()
{
    const QLocale system = QLocale::system();
    // A Chinese system locale is kept as it is, e.g. Traditional Chinese for Taiwan; any other
    // becomes zh_CN. Either way it becomes the default for later QLocale objects.
    const QLocale locale = system.language() == QLocale::Chinese ? system : QLocale(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(locale);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // Each file gets its own translator owned by qApp; one that fails to load is deleted at once,
    // so only loaded translators stay installed.
    for (const char *file : {"qtbase", "qt_help"}) {
        auto *t = new QTranslator(qApp);
        if (t->load(locale, QLatin1String(file), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(t);
            any = true;
        } else {
            delete t;
        }
    }
    return any;
}

void installMessageBoxes()
{
    setMsgSink([](const QString &text, MsgKind kind, const QString &caption) {
        const auto icon = kind == MsgKind::Error     ? QMessageBox::Critical
                          : kind == MsgKind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
        // The box is owned by the modal dialog on top when there is one, else by the active
        // window, which may be null; exec blocks until the operator closes it.
        QWidget *owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                           : QApplication::activeWindow();
        QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
        box.exec();
    });
    setConfirmSink([](const QString &text, const QString &caption) {
        QWidget *owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                           : QApplication::activeWindow();
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
        // No is the default, so Enter alone does not confirm.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    });
}

void installReconnectHandler(std::function<void()> terminate)
{
    // The default terminate flushes every C output stream and ends with exit code 1; std::_Exit
    // skips atexit handlers and static destructors, so nothing else runs after the message.
    if (!terminate) {
        terminate = [] {
            std::fflush(nullptr);
            std::_Exit(1);
        };
    }
    db::Connection::setUnrecoverableHandler([terminate] {
        // The message box is modal and blocks, so terminate runs only after it is dismissed.
        ShowMsgCaption(QStringLiteral("无法连接到服务器！ 系统将退出。"), MsgKind::Error, framework::msg::kCaptionHint);
        terminate();
    });
}

bool saveActiveWindowPicture(const QString &file, QWidget *fallback)
{
    // Tries the modal dialog, then an open popup, then fallback; if all are null it takes the last
    // visible top-level window in topLevelWidgets order. grab renders the widget itself, so
    // windows covering it on screen do not appear in the picture.
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activePopupWidget();
    if (!w)
        w = fallback;
    if (!w) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->isWindow())
                w = top;
    }
    return w && w->grab().save(file, "PNG");
}

void openStartTarget(const QString &target, db::Connection &c, QWidget *parent)
{
    // The goods selector is built here only when Modules has not built anything under that code;
    // otherwise the name goes to Modules::open like any module code.
    if (target == QLatin1String(kSelectGoodsTarget) && !framework::Modules::isBuilt(target)) {
        masterdata::TfrmSelectGoods_New dlg(parent);
        dlg.setStoreId(QStringLiteral("0"));
        dlg.setShowStock(true);
        dlg.SetConnection(&c);
        dlg.exec();
        return;
    }
    framework::Modules::open(target, &c, parent);
}

void typeStartKeys(const QString &keys, bool waitForForm)
{
    // Checked every 100 ms: the form opened by --open is the modal widget
    // once it is shown. Then one key every 200 ms, each to the window and
    // widget that has the focus by then (a key may have opened a dialog or
    // moved the focus).
    auto *timer = new QTimer(qApp);
    timer->setInterval(100);
    const QStringList list = keys.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Shared through a pointer because the slot's captures are const copies; -1 means still
    // waiting for the window, after that it is the index of the next key.
    auto next = std::make_shared<int>(-1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, list, waitForForm, next] {
        QWidget *top = QApplication::activeModalWidget();
        if (!top)
            top = QApplication::activeWindow();
        if (*next < 0) {
            // With waitForForm typing starts only once a modal widget exists; without it any
            // visible active window will do. Until then the interval stays at 100 ms.
            if (!top || !top->isVisible() || (waitForForm && !QApplication::activeModalWidget()))
                return;
            *next = 0;
            timer->setInterval(200);
        }
        // Stops and deletes itself once every key is sent or no window is active. For "F3,Ctrl+F",
        // F3 goes out in the tick that finds the window, Ctrl+F 200 ms later, and the timer stops
        // on the tick after that.
        if (*next >= list.size() || !top) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        top->activateWindow();
        const QKeySequence seq = QKeySequence::fromString(list.at((*next)++).trimmed());
        // A key that is the shortcut of one of the window's actions
        // triggers it; any other goes to the focused widget. Both are
        // posted: one that opens a modal dialog must not block the rest.
        // An open popup (a dropped-down menu) takes every key, as it would
        // from the keyboard.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // Only the first key combination of the sequence is sent.
            const QKeyCombination key = seq[0];
            QApplication::postEvent(popup, new QKeyEvent(QEvent::KeyPress, key.key(), key.keyboardModifiers()));
            QApplication::postEvent(popup, new QKeyEvent(QEvent::KeyRelease, key.key(), key.keyboardModifiers()));
            return;
        }
        QAction *action = nullptr;
        // Only enabled actions count, and when several share the shortcut the last one found wins.
        for (QAction *a : top->findChildren<QAction *>())
            if (a->shortcut() == seq && a->isEnabled())
                action = a;
        if (action) {
            // Triggered from a zero-time timer with the action as context, so the call is dropped
            // if the action is deleted first.
            QTimer::singleShot(0, action, [action] { action->trigger(); });
            return;
        }
        // A button's mnemonic (Alt and its underlined letter) clicks it.
        for (QAbstractButton *b : top->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == seq) {
                QTimer::singleShot(0, b, [b] { b->click(); });
                return;
            }
        const QKeyCombination key = seq[0];
        // Without a window manager the window may not be the active one:
        // its own focus widget then.
        QWidget *to = QApplication::focusWidget();
        if (!to || to->window() != top)
            to = top->focusWidget() ? top->focusWidget() : top;
        // Only a single key without modifiers carries text, lowercased: "A" sends text "a", while
        // "F3" or "Shift+A" send none, so only plain keys insert characters.
        const QString text = key.keyboardModifiers() == Qt::NoModifier && seq.toString().size() == 1
                                 ? seq.toString().toLower()
                                 : QString();
        QApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text));
        QApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text));
    });
    timer->start();
}

} // namespace zg::app
