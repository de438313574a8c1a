// The menu file: the one list of menus, navigator pages and modules. The
// shipped file is whole, malformed files are refused with their place, the
// check finds dangling references, and every new account set's S_Module
// holds exactly the file's modules.
#include "app/menudata.h"
#include "common/testenv.h"

#include <QSqlQuery>
#include <stdexcept>

using namespace zg;
using namespace zg::test;

namespace {

// Builds a menu file from three JSON fragments. The defaults give one module row frmA in group G
// with MID 1, an empty navigator and whatever menus the caller passes. Each refusal case can then
// break just the one part it tests.
QByteArray file(const char *menus, const char *modules = R"([["frmA", "甲", "G", 1]])", const char *pages = "[]")
{
    // The placeholders run modules, menus, navigator, matching the order of the arg call, even
    // though the function takes the menus first.
    return QStringLiteral(R"({"modules": %1, "menus": %2, "navigator": %3})")
        .arg(QString::fromUtf8(modules), QString::fromUtf8(menus), QString::fromUtf8(pages))
        .toUtf8();
}

} // namespace

TEST(MenuData, ShippedFileIsWholeAndHoldsEveryKindOfEntry)
{
    const app::MenuData &d = app::menuData();
    // An empty list from checkMenuData means the shipped file has no duplicate module and no
    // reference that points nowhere.
    EXPECT_EQ(app::checkMenuData(d), QStringList());
    ASSERT_FALSE(d.menus.isEmpty());
    // The shipped navigator has exactly six pages, so adding or dropping a page must change this
    // number.
    EXPECT_EQ(d.pages.size(), 6);
    // A module entry, a window command with its shortcut, a submenu's entry
    // found under its top menu, a hidden tool.
    const struct
    {
        const char *menu, *caption;
        app::MenuCommand command;
        const char *target, *key;
        bool hidden;
    } entries[] = {
        {"基本资料(&B)", "供应商资料", app::MenuCommand::Module, "frmSupplier", "", false},
        {"帮助", "帮助", app::MenuCommand::Help, "", "F1", false},
        {"销售管理(&O)", "客户购买登记", app::MenuCommand::Module, "frmClientBuy", "", false},
        {"系统维护(&S)", "数据字典编辑", app::MenuCommand::Tool, "SysView", "", true},
    };
    for (const auto &x : entries) {
        // Entries are found by top menu title and caption. The third row shows that an entry
        // inside a submenu is still found under the title of its top menu.
        const app::MenuEntry *e = d.entry(QString::fromUtf8(x.menu), QString::fromUtf8(x.caption));
        ASSERT_NE(e, nullptr) << x.caption;
        EXPECT_EQ(e->command, x.command) << x.caption;
        EXPECT_EQ(e->target, QString::fromLatin1(x.target)) << x.caption;
        // An empty key means the entry has no shortcut.
        EXPECT_EQ(e->key, QString::fromLatin1(x.key)) << x.caption;
        EXPECT_EQ(e->hidden, x.hidden) << x.caption;
    }
    ASSERT_NE(d.module(QStringLiteral("frmSupplier")), nullptr);
    // module() looks a module row up by its code, and the row carries the group the rights editor
    // later lists it under.
    EXPECT_EQ(d.module(QStringLiteral("frmSupplier"))->group, QStringLiteral("BASE"));
}

TEST(MenuData, MalformedFilesAreRefusedWithTheirPlace)
{
    // Each case holds bad input and a piece of the error text. The place is counted from one and
    // given by menu title and entry number, as in "M, entry 1". Text that is not JSON is placed by
    // its byte offset instead.
    const struct
    {
        const char *what;
        QByteArray json;
        const char *named; ///< part of the refusal
    } cases[] = {
        {"not JSON", QByteArray("{\"menus\": ["), "offset"},
        {"module row too short", file("[]", R"([["frmA", "甲", "G"]])"), "module 1"},
        {"entry of unknown form", file(R"([{"title": "M", "entries": [7]}])"), "M, entry 1"},
        {"unknown command", file(R"([{"title": "M", "entries": [{"caption": "x", "command": "Format"}]}])"),
         "unknown command \"Format\""},
        {"object without a kind", file(R"([{"title": "M", "entries": [{"caption": "x"}]}])"), "needs"},
        {"entry without caption", file(R"([{"title": "M", "entries": [["", "frmA"]]}])"), "without a caption"},
        {"menu without title", file(R"([{"entries": []}])"), "menu 1"},
        {"link of unknown form", file("[]", R"([])", R"([{"title": "P", "menu": "M", "links": [1]}])"), "page 1"},
    };
    // Every case must throw std::runtime_error whose text holds the named piece. If parsing
    // succeeds, that counts as a failure.
    for (const auto &c : cases) {
        try {
            app::parseMenuData(c.json);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(MenuData, CheckFindsDanglingReferences)
{
    // This file parses without error: the "-" separator, a bare-string link and a caption/target
    // link pair are all accepted. Only the check reports faults. Link 乙 sits inside submenu S and
    // still counts as an entry of M.
    const app::MenuData d = app::parseMenuData(file(
        R"([{"title": "M", "entries": [["甲", "frmA"], {"submenu": "S", "entries": [["乙", "frmB"]]}, "-"]}])",
        R"([["frmA", "甲", "G", 1], ["frmA", "甲二", "G", 2]])",
        R"([{"title": "P", "menu": "M", "buttons": [["甲", "Order"], ["丙", "Bill"]], "links": ["乙", ["丁", "戊"]]}])"));
    // The order is duplicate modules first, then entry targets, then page buttons, then page
    // links. A submenu entry is written as its path "M / S / 乙".
    EXPECT_EQ(app::checkMenuData(d), (QStringList{
                                         QStringLiteral("module frmA is listed twice"),
                                         QStringLiteral("M / S / 乙 opens frmB, which is no listed module"),
                                         QStringLiteral("button 丙 of page P names no entry of M"),
                                         QStringLiteral("link 丁 of page P names no entry of M"),
                                     }));
}

class ModuleSeed : public BackendTest
{};

TEST_P(ModuleSeed, NewAccountSetHoldsExactlyTheModulesOfTheMenuFile)
{
    // A fresh account set, made the way a new one is made, with its S_Module filled from the menu
    // file.
    auto c = newAccountDatabase(QStringLiteral("modseed"));
    QStringList stored, listed;
    QSqlQuery q = c->exec(QStringLiteral("SELECT ModuleCode, ModuleName, MGroupCode, MID FROM S_Module"));
    // Each row is flattened to "code|name|group|mid" on both sides. The database MID comes through
    // toString and the file's mid through arg(int).
    while (q.next())
        stored << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString());
    for (const app::ModuleRow &m : app::menuData().modules)
        listed << QStringLiteral("%1|%2|%3|%4").arg(m.code, m.name, m.group).arg(m.mid);
    // Sorting on both sides means only the rows must match, not the order they come back in. A
    // duplicate still shows up as a mismatch.
    stored.sort();
    listed.sort();
    EXPECT_EQ(stored, listed);
}

// Runs the parameterised fixture on both database backends.
ZG_BOTH_BACKENDS(ModuleSeed);
