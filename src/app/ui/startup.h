#pragma once

#include "db/connection.h"
#include "db/serversettings.h"
#include "app/upgradecheck.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace zg::app {

class AccountRegistry;

/// Command-line options of the desktop program. Without any, start-up runs
/// as usual: Connection.ini, the chooser and the login dialog.
struct StartupOptions
{
    /// Where the account sets live, when given by --sqlite DIR or
    /// --pg HOST[:PORT] --user LOGIN (password from ZG_PASSWORD); otherwise
    /// Connection.ini is read.
    bool serverGiven = false;
    db::ServerSettings server;
    /// The Connection.ini read and written (--ini FILE; default: the user's).
    QString iniPath;
    QString account;    ///< --account DBNAME: open it instead of showing the chooser
    QString user;       ///< --user CODE: log in as this operator (ZG_OPERATOR_PASSWORD)
    QString userPassword;
    QString openModule; ///< --open MODULECODE once the main window is ready
    /// --key KEYS: keys typed into the opened form (or the main window)
    /// once it is shown, e.g. "F3" or "Ctrl+F"; comma-separated for several.
    QString keys;
    QString screenshot; ///< --screenshot FILE.png: picture of the active window
    int after = 1000;   ///< --after MS: when the picture is taken
    /// Where the backup made before an upgrade goes (empty: the default of
    /// app::defaultUpgradeBackupFolder).
    QString upgradeBackupFolder;

    /// Parses the arguments after the program name. Returns false with a
    /// reason for an unknown option, a missing value or --pg without --user.
    static bool parse(const QStringList &args, StartupOptions *out, QString *error);
};

/// What start-up produces for the main window: the shared connection on the
/// chosen account set and the registry of account sets.
struct Session
{
    db::Connection connection;
    std::unique_ptr<AccountRegistry> registry;

    Session();
    ~Session();
};

/// Runs start-up: connect (with the connection dialog when that fails),
/// make sure the registry and the demo account set exist, open an account
/// set (the chooser, or --account), log in (the login dialog, or --user),
/// check for an upgrade and read the working date. Fills the application
/// context. False: the program ends (cancelled, or a step failed; failures
/// have been shown).
bool StartUp(const StartupOptions &options, Session &session, QWidget *parent = nullptr);

/// The upgrade check (app::CheckUpgrade) for the account set and operator
/// of the application context, with its progress window (TfrmMessageForm).
UpgradeResult checkUpgradeWithProgress(db::Connection &c, const QString &backupFolder = {});

/// The target of --open that is not a module: the bill goods selector
/// ("选择货品", all stores with stock), for looking at it on its own.
inline constexpr const char *kSelectGoodsTarget = "SelectGoods";

/// Opens what --open names: a module by its code, or kSelectGoodsTarget.
/// Modal; returns when the form is closed.
void openStartTarget(const QString &target, db::Connection &c, QWidget *parent);

/// Types `keys` (as for --key) into the focused widget of the form on top
/// once a form opened by --open is shown (or at once without one).
void typeStartKeys(const QString &keys, bool waitForForm);

/// Installs the message boxes behind ShowMsg and ConfirmMsg.
void installMessageBoxes();
/// Loads Qt's own translations (message-box buttons, file dialogs) for the
/// user's locale when it is Chinese, else Simplified Chinese: the program
/// speaks Chinese throughout. Returns false when none could be loaded.
bool installTranslations();

/// Installs the handler of a connection that could not be reopened: the
/// message "无法连接到服务器！ 系统将退出。" and then `terminate` (default: end
/// the process at once).
void installReconnectHandler(std::function<void()> terminate = {});

/// Writes a PNG of the window the operator would see — the modal dialog on
/// top if there is one, else `fallback` — into `file`. False when nothing
/// could be written.
bool saveActiveWindowPicture(const QString &file, QWidget *fallback);

} // namespace zg::app
