#pragma once

#include <QList>
#include <QString>

namespace zg::app {

/// What a menu entry does when chosen.
enum class MenuCommand {
    Module,           ///< opens the module `target` (caption, rights and log from the dictionary)
    Tool,             ///< opens the form registered under `target`; it has no module code of its own
    ChangeOperator,   ///< "更换操作员"
    SwitchAccountSet, ///< "切换帐套"
    MakeFindCode,     ///< "生成拼音码"
    Quit,
    Help,
    Website,
    About,
    Separator,
    Submenu,          ///< a submenu holding `entries`
};

/// One entry of a menu.
struct MenuEntry
{
    QString caption;
    MenuCommand command = MenuCommand::Module;
    QString target;            ///< module code or tool key
    QString key;               ///< shortcut in QKeySequence's portable text ("F1"), may be empty
    bool hidden = false;       ///< shown only after Ctrl+Alt+Shift+S
    QList<MenuEntry> entries;  ///< of a submenu
};

struct MenuDef
{
    QString title;
    QList<MenuEntry> entries;
    bool followsAccount = false; ///< enabled only while the account set is started
    bool hidden = false;         ///< not shown (production is kept out of the menu bar)
};

/// A picture button of a navigator page: runs the menu entry of its caption.
struct NavButton
{
    QString entry;
    QString glyph; ///< name of the picture drawn for it ("Order", "Bill", ...)
};

/// A text link of a navigator page: its text and the menu entry it runs
/// (the same caption unless the page names the report differently).
struct NavLink
{
    QString text;
    QString entry;
};

struct NavPage
{
    QString title;
    QString menu; ///< the menu whose entries the buttons and links run
    QString tint; ///< colour of the page, "#rrggbb"
    QList<NavButton> buttons;
    QList<NavLink> links;
};

/// One row of S_Module.
struct ModuleRow
{
    QString code;
    QString name;
    QString group;
    int mid = 0;
};

/// The menus, the navigator pages and the module list of the program, read
/// from one file (src/app/dict/menus.json). The main window builds its menus
/// and navigator from it; the build writes S_Module's seed from its module
/// list, so a module is listed in one place.
struct MenuData
{
    QList<ModuleRow> modules;
    QList<MenuDef> menus;
    QList<NavPage> pages;

    /// The module row of a code, or nullptr.
    const ModuleRow *module(const QString &code) const;
    /// The entry `caption` of the menu `title` (entries of its submenus
    /// included), or nullptr.
    const MenuEntry *entry(const QString &title, const QString &caption) const;
};

/// Parses the menu file's text. Throws std::runtime_error naming the place
/// of the first fault (bad JSON, an entry of unknown form, an unknown
/// command).
MenuData parseMenuData(const QByteArray &json);

/// The faults a parsed file may still hold, one line each: a menu entry
/// opening a module that is not listed, a module listed twice, a navigator
/// button or link naming no entry of its menu. Empty when none.
QStringList checkMenuData(const MenuData &data);

/// The program's menu data, parsed once from the compiled-in file.
const MenuData &menuData();

} // namespace zg::app
