#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>

#include "app/menudata.h"
#include <functional>

class QAction;
class QDateEdit;
class QLabel;
class QMenu;

namespace zg::db {
class Connection;
}

namespace zg::app {

class AccountRegistry;
class Navigator;

/// The main window: the menus and the picture navigator from which every
/// module is opened (modally, one at a time), the title band and the status
/// bar with the account set and the operator. It owns no module code, so it
/// writes no log entries and applies no rights to itself.
///
/// Menus and navigator pages are built from the menu file (menuData()); an
/// entry opens its module through framework::Modules, or runs one of the
/// window's own commands (change operator, switch account set, search codes,
/// help).
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    /// The account-set chooser and the login dialog. They return true when an
    /// account set was opened (made current, options loaded) or an operator
    /// logged in. Replaceable so the commands can be driven without dialogs.
    using AccountChooser = std::function<bool(db::Connection &, AccountRegistry &, QWidget *)>;
    using UserLogin = std::function<bool(db::Connection &, QWidget *)>;

    /// `shared` is the connection every module form gets; it is on the
    /// current account database. `registry` is read by "切换帐套".
    TfrmMain(db::Connection &shared, AccountRegistry &registry, QWidget *parent = nullptr);
    ~TfrmMain() override;

    /// Shows the account-set state, account set, operator and working date.
    void refreshStatusBar();

    void setAccountChooser(AccountChooser chooser) { m_chooser = std::move(chooser); }
    void setUserLogin(UserLogin login) { m_login = std::move(login); }

    /// The entry `caption` of the top-level menu `menu` (a submenu's entries
    /// are found by their own caption), or nullptr.
    QAction *commandAction(const QString &menu, const QString &caption) const;
    /// The top-level menu titled `title`, or nullptr.
    QMenu *topMenu(const QString &title) const;

public slots:
    /// "更换操作员": login again; a cancelled login keeps the previous operator.
    void ChangeOperator();
    /// "切换帐套": chooser and login; any cancel or failure restores the
    /// previous account set, its options and the operator.
    void SwitchAccountSet();
    /// "生成拼音码": regenerates the search codes of goods, clients, suppliers.
    void MakeFindCodes();
    /// Shows or hides the entries "数据字典编辑" and "导出系统数据".
    void ToggleHiddenEntries();
    void ShowHelp();
    void ShowAbout();
    /// "退出系统": closes the window (which asks first).
    void Quit();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    using Command = void (TfrmMain::*)();
    /// The window's own slot for a menu command, nullptr for the others.
    static Command windowCommand(MenuCommand c);
    void buildMenus();
    void addEntries(QMenu *menu, const QString &title, const QList<MenuEntry> &entries);
    void openModule(const QString &code);
    void openTool(const QString &key, const QString &caption);
    void setAccountStarted(bool started);

    db::Connection &m_conn;
    AccountRegistry &m_registry;
    AccountChooser m_chooser;
    UserLogin m_login;

    QHash<QString, QMenu *> m_menus;                 ///< by title
    QHash<QString, QHash<QString, QAction *>> m_entries; ///< by menu title, then caption
    QList<QAction *> m_hiddenEntries;
    QList<QMenu *> m_accountMenus; ///< enabled only while the account set is started
    bool m_accountStarted = true;

    Navigator *m_navigator = nullptr;
    QLabel *m_status[4] = {};
    QDateEdit *m_workDate = nullptr;
};

} // namespace zg::app
