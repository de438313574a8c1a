#pragma once

// The dialogs of start-up as the main window calls them.

class QString;
class QWidget;

namespace zg::db {
class Connection;
}

namespace zg::app {

class AccountRegistry;

/// Shows the account-set chooser modally. True: an account set was opened,
/// its database is current on `c` and its options are loaded into the
/// application context.
bool showAccountChooser(db::Connection &c, AccountRegistry &registry, QWidget *parent);

/// Shows the operator login on the database current on `c`. True: the
/// context's OperatorCode and OperatorName hold the operator.
bool showUserLogin(db::Connection &c, QWidget *parent);

/// Shows the server connection dialog. True: a working setting was saved
/// into `iniPath`.
bool showConnectDialog(QWidget *parent, const QString &iniPath);

/// Registers the module forms of this area ("frmChangePass",
/// "frmAccountInfo") with the module registry.
void registerAppDialogs();

} // namespace zg::app
