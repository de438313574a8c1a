/*
 * Reads the program's menu JSON into MenuData and checks it. parseMenuData walks the "modules",
 * "menus" and "navigator" arrays in turn and throws on the first malformed piece, naming its
 * place. checkMenuData then gathers the cross-reference faults the parser lets through. Navigator
 * buttons and links reach their entries through MenuData::entry, which looks up a menu by title
 * and an entry by caption. menuData parses the compiled-in resource on first use and keeps the
 * result for the rest of the run.
 */
#include "menudata.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <stdexcept>

namespace zg::app {

namespace {

// Every parse fault ends here, with the file name and place in front, e.g. "menus.json: menu 2:
// menu without a title".
[[noreturn]] void fault(const QString &where, const QString &what)
{
    throw std::runtime_error(QStringLiteral("menus.json: %1: %2").arg(where, what).toStdString());
}

MenuCommand commandNamed(const QString &name, const QString &where)
{
    // Only these names are valid in a "command" field; Separator, Submenu, Module and Tool come
    // from an entry's form instead.
    static const QHash<QString, MenuCommand> commands{
        {QStringLiteral("ChangeOperator"), MenuCommand::ChangeOperator},
        {QStringLiteral("SwitchAccountSet"), MenuCommand::SwitchAccountSet},
        {QStringLiteral("MakeFindCode"), MenuCommand::MakeFindCode},
        {QStringLiteral("Quit"), MenuCommand::Quit},
        {QStringLiteral("Help"), MenuCommand::Help},
        {QStringLiteral("Website"), MenuCommand::Website},
        {QStringLiteral("About"), MenuCommand::About},
    };
    const auto it = commands.find(name);
    if (it == commands.end())
        fault(where, QStringLiteral("unknown command \"%1\"").arg(name));
    return *it;
}

// An entry is the string "-" (separator), a two-string array (module) or an object (submenu, tool
// or command); submenus recurse with their own place as the new prefix.
QList<MenuEntry> parseEntries(const QJsonArray &list, const QString &where)
{
    QList<MenuEntry> out;
    for (int i = 0; i < list.size(); ++i) {
        const QJsonValue v = list.at(i);
        // Places count from 1 and nest, e.g. entry 2 of a submenu that is entry 4 of menu "Tools"
        // reads "Tools, entry 4, entry 2".
        const QString at = QStringLiteral("%1, entry %2").arg(where).arg(i + 1);
        MenuEntry e;
        // Any other string falls through to "not an entry" below.
        if (v.isString() && v.toString() == QLatin1String("-")) {
            e.command = MenuCommand::Separator;
        } else if (v.isArray()) {
            // [caption, module code]: the common case.
            const QJsonArray a = v.toArray();
            if (a.size() != 2 || !a.at(0).isString() || !a.at(1).isString())
                fault(at, QStringLiteral("a module entry is [caption, module code]"));
            e.caption = a.at(0).toString();
            e.target = a.at(1).toString();
        } else if (v.isObject()) {
            const QJsonObject o = v.toObject();
            e.caption = o.value(QLatin1String("caption")).toString();
            e.hidden = o.value(QLatin1String("hidden")).toBool(false);
            e.key = o.value(QLatin1String("key")).toString();
            // "submenu" wins over "tool" and "command" when an object holds several; its value
            // replaces the caption read above, and a missing "entries" gives an empty submenu.
            if (o.contains(QLatin1String("submenu"))) {
                e.command = MenuCommand::Submenu;
                e.caption = o.value(QLatin1String("submenu")).toString();
                e.entries = parseEntries(o.value(QLatin1String("entries")).toArray(), at);
            } else if (o.contains(QLatin1String("tool"))) {
                e.command = MenuCommand::Tool;
                e.target = o.value(QLatin1String("tool")).toString();
            } else if (o.contains(QLatin1String("command"))) {
                e.command = commandNamed(o.value(QLatin1String("command")).toString(), at);
            } else {
                fault(at, QStringLiteral("an entry object needs \"submenu\", \"tool\" or \"command\""));
            }
        } else {
            fault(at, QStringLiteral("not an entry"));
        }
        // Checked after every form, so an empty or non-string caption or submenu name fails here.
        if (e.command != MenuCommand::Separator && e.caption.isEmpty())
            fault(at, QStringLiteral("entry without a caption"));
        out << e;
    }
    return out;
}

const MenuEntry *findEntry(const QList<MenuEntry> &entries, const QString &caption)
{
    for (const MenuEntry &e : entries) {
        // Submenus are searched depth first and their own captions are never matched; on duplicate
        // captions the first found wins.
        if (e.command == MenuCommand::Submenu) {
            if (const MenuEntry *found = findEntry(e.entries, caption))
                return found;
        } else if (e.caption == caption) {
            return &e;
        }
    }
    return nullptr;
}

// Collects (path, code) pairs of module entries only; the path, such as "Sales / Reports / Daily",
// is used in the problem lines.
void moduleCodesOf(const QList<MenuEntry> &entries, const QString &where, QList<QPair<QString, QString>> &out)
{
    for (const MenuEntry &e : entries) {
        if (e.command == MenuCommand::Submenu)
            moduleCodesOf(e.entries, where + QStringLiteral(" / ") + e.caption, out);
        else if (e.command == MenuCommand::Module)
            out.append({where + QStringLiteral(" / ") + e.caption, e.target});
    }
}

} // namespace

// Linear search; the first row wins when a code is listed twice.
const ModuleRow *MenuData::module(const QString &code) const
{
    for (const ModuleRow &m : modules)
        if (m.code == code)
            return &m;
    return nullptr;
}

const MenuEntry *MenuData::entry(const QString &title, const QString &caption) const
{
    // Only the first menu with this title is searched.
    for (const MenuDef &m : menus)
        if (m.title == title)
            return findEntry(m.entries, caption);
    return nullptr;
}

MenuData parseMenuData(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Only bad syntax throws here; a root that is not an object gives an empty object and so empty
    // lists.
    if (doc.isNull())
        fault(QStringLiteral("offset %1").arg(error.offset), error.errorString());
    const QJsonObject root = doc.object();
    MenuData data;

    const QJsonArray modules = root.value(QLatin1String("modules")).toArray();
    for (int i = 0; i < modules.size(); ++i) {
        const QJsonArray m = modules.at(i).toArray();
        // The order must be a JSON number, and toInt gives 0 for one that is not whole, such as
        // 2.5.
        if (m.size() != 4 || !m.at(0).isString() || !m.at(1).isString() || !m.at(2).isString() || !m.at(3).isDouble())
            fault(QStringLiteral("module %1").arg(i + 1), QStringLiteral("a module is [code, name, group, order]"));
        data.modules << ModuleRow{m.at(0).toString(), m.at(1).toString(), m.at(2).toString(), m.at(3).toInt()};
    }

    const QJsonArray menus = root.value(QLatin1String("menus")).toArray();
    for (int i = 0; i < menus.size(); ++i) {
        // A non-object menu gives an empty title and fails as a menu without a title.
        const QJsonObject m = menus.at(i).toObject();
        MenuDef def;
        def.title = m.value(QLatin1String("title")).toString();
        if (def.title.isEmpty())
            fault(QStringLiteral("menu %1").arg(i + 1), QStringLiteral("menu without a title"));
        def.entries = parseEntries(m.value(QLatin1String("entries")).toArray(), def.title);
        def.followsAccount = m.value(QLatin1String("account")).toBool(false);
        def.hidden = m.value(QLatin1String("hidden")).toBool(false);
        data.menus << def;
    }

    const QJsonArray pages = root.value(QLatin1String("navigator")).toArray();
    for (int i = 0; i < pages.size(); ++i) {
        const QJsonObject p = pages.at(i).toObject();
        // Page fields are not validated; missing ones become empty strings, and only broken button
        // and link references surface later, in checkMenuData.
        NavPage page{p.value(QLatin1String("title")).toString(), p.value(QLatin1String("menu")).toString(),
                     p.value(QLatin1String("tint")).toString(), {}, {}};
        const QString where = QStringLiteral("navigator page %1").arg(i + 1);
        for (const QJsonValue b : p.value(QLatin1String("buttons")).toArray()) {
            const QJsonArray a = b.toArray();
            // Only the count is checked; non-string parts become empty strings.
            if (a.size() != 2)
                fault(where, QStringLiteral("a button is [menu entry, picture]"));
            page.buttons << NavButton{a.at(0).toString(), a.at(1).toString()};
        }
        for (const QJsonValue l : p.value(QLatin1String("links")).toArray()) {
            // "text" runs the entry of that caption; [text, entry] another one.
            if (l.isString())
                page.links << NavLink{l.toString(), l.toString()};
            else if (l.isArray() && l.toArray().size() == 2)
                page.links << NavLink{l.toArray().at(0).toString(), l.toArray().at(1).toString()};
            else
                fault(where, QStringLiteral("a link is \"text\" or [text, menu entry]"));
        }
        data.pages << page;
    }
    return data;
}

QStringList checkMenuData(const MenuData &data)
{
    // Gathers every problem instead of stopping at the first: duplicate modules, then menus
    // opening unlisted modules, then navigator references.
    QStringList problems;
    QSet<QString> codes;
    for (const ModuleRow &m : data.modules) {
        // A code listed three times is reported twice.
        if (codes.contains(m.code))
            problems << QStringLiteral("module %1 is listed twice").arg(m.code);
        codes.insert(m.code);
    }
    for (const MenuDef &menu : data.menus) {
        QList<QPair<QString, QString>> used;
        moduleCodesOf(menu.entries, menu.title, used);
        for (const auto &[where, code] : std::as_const(used))
            if (!codes.contains(code))
                problems << QStringLiteral("%1 opens %2, which is no listed module").arg(where, code);
    }
    for (const NavPage &page : data.pages) {
        // Lookups are by caption in the page's own menu, so renaming a menu entry breaks the
        // buttons and links that name it.
        for (const NavButton &b : page.buttons)
            if (!data.entry(page.menu, b.entry))
                problems << QStringLiteral("button %1 of page %2 names no entry of %3").arg(b.entry, page.title, page.menu);
        for (const NavLink &l : page.links)
            if (!data.entry(page.menu, l.entry))
                problems << QStringLiteral("link %1 of page %2 names no entry of %3").arg(l.text, page.title, page.menu);
    }
    return problems;
}

const MenuData &menuData()
{
    // Runs once; if it throws, the static stays uninitialised and the next call tries again.
    static const MenuData data = [] {
        QFile f(QStringLiteral(":/app/menus.json"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("the menu file is missing from the program");
        return parseMenuData(f.readAll());
    }();
    return data;
}

} // namespace zg::app
