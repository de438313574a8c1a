// The main window: its menus and navigator open the modules by their codes
// (caption, rights and log through the common form base), the hidden
// entries, changing the operator, switching the account set with a full
// restore on any cancel, the status bar and the close confirmation.
#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "app/appcontext.h"
#include "app/ui/tfrmmain.h"
#include "common/oldaccountset.h"
#include "common/testenv.h"
#include "db/accountdatabase.h"
#include "db/upgrade.h"
#include "db/connection.h"
#include "db/showmsg.h"
#include "framework/dictionary.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QApplication>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace zg;
using namespace zg::test;

namespace {

/// What happened to the module form a command opened.
struct ModalSeen
{
    bool opened = false;       ///< a module form was shown
    QString title;             ///< its caption when it was hidden again
    // The form's ModuleCode(), read together with the caption each time the watched form is
    // hidden; it stays empty when no form was shown.
    QString moduleCode;
    bool closedItself = false; ///< it closed without being told to
};

/// Watches the first module form that is shown and notes its caption and
/// module code when it is hidden again (by then the form has read them).
class FormWatcher : public QObject
{
public:
    // The filter is installed on the application, so it sees the Show and Hide events of every
    // object, including forms shown inside nested modal loops.
    explicit FormWatcher(ModalSeen &seen) : m_seen(seen) { qApp->installEventFilter(this); }
    // Removing the filter before the watcher goes away keeps the application from calling into a
    // destroyed object once runModal has returned.
    ~FormWatcher() override { qApp->removeEventFilter(this); }
    // Holds only the first form shown; the QPointer turns null if that form is deleted, so the
    // comparisons in runModal never meet a dangling pointer.
    QPointer<framework::TfrmCommonBase> form;

protected:
    // Only observes: it always returns false, so every event still reaches its target.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *f = qobject_cast<framework::TfrmCommonBase *>(o);
        // The `!form` test keeps the first form; a second module form shown while it is held, such
        // as one opened from it, is not watched.
        if (f && e->type() == QEvent::Show && !form) {
            form = f;
            m_seen.opened = true;
        } else if (f && f == form && e->type() == QEvent::Hide) {
            m_seen.title = f->windowTitle();
            m_seen.moduleCode = f->ModuleCode();
        }
        return false;
    }

private:
    ModalSeen &m_seen;
};

/// Runs `trigger`, which may open modal windows. On every pass of the event
/// loop the modal window on top is closed; with `closeAtOnce` false a module
/// form first gets a few passes to close by itself (a refused form closes
/// through a posted close).
ModalSeen runModal(const std::function<void()> &trigger, bool closeAtOnce = true)
{
    // Declared before the watcher, which holds a reference to it that must stay valid for as long
    // as the watcher lives.
    ModalSeen seen;
    FormWatcher watcher(seen);
    bool forced = false;
    int passes = 0;
    // With a zero interval the timer fires on each pass of whichever event loop is running,
    // including the nested loop of a modal dialog opened inside trigger().
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // A dialog on top that is not the watched form, such as a message box, is rejected on the
        // first pass it is seen.
        const bool isForm = dlg == watcher.form;
        // With closeAtOnce false, passes only grows while the watched form is on top: it is left
        // alone for three passes and rejected on the fourth. Example: a refused form that closes
        // itself on its second pass is never rejected, so forced stays false.
        if (closeAtOnce || !isForm || ++passes > 3) {
            // Rejecting some other dialog never sets forced; only rejecting the watched form does.
            forced = forced || isForm;
            dlg->reject();
        }
    });
    probe.start();
    // The probe is started first so that it can reach modal windows whose loops run inside this
    // call.
    trigger();
    probe.stop();
    // A form counts as having closed itself only if it was shown and the probe never had to reject
    // it; a form never shown gives false.
    seen.closedItself = seen.opened && !forced;
    return seen;
}

/// Answers the yes/no questions with a fixed answer and records them.
class ConfirmRecorder
{
public:
    explicit ConfirmRecorder(bool answer) : answer(answer)
    {
        // setConfirmSink returns the sink it replaces, kept so the destructor can put it back;
        // recorders made in nested scopes therefore unwind in reverse order.
        m_prev = setConfirmSink([this](const QString &text, const QString &caption) {
            questions << text;
            captions << caption;
            // The answer is read when each question is asked, so changing the public field later
            // changes the answers that follow.
            return this->answer;
        });
    }
    // The installed lambda holds `this`, so the previous sink is swapped back here before the
    // recorder goes away.
    ~ConfirmRecorder() { setConfirmSink(m_prev); }
    bool answer;
    QStringList questions;
    QStringList captions;

private:
    ConfirmSink m_prev;
};

/// Records messages with their kinds.
class KindRecorder
{
public:
    KindRecorder()
    {
        // Same pattern as ConfirmRecorder; each message appends to all three lists, so their
        // entries stay aligned by index.
        m_prev = setMsgSink([this](const QString &text, MsgKind kind, const QString &caption) {
            texts << text;
            kinds << kind;
            captions << caption;
        });
    }
    ~KindRecorder() { setMsgSink(m_prev); }
    QStringList texts;
    QList<MsgKind> kinds;
    QStringList captions;

private:
    MsgSink m_prev;
};

/// Every action of a menu and its submenus.
void collectActions(QMenu *menu, QList<QAction *> &out)
{
    // Depth first: an action with a submenu is replaced by the actions inside it, so submenu
    // headers are never collected, and separators are dropped.
    for (QAction *a : menu->actions()) {
        if (a->menu())
            collectActions(a->menu(), out);
        else if (!a->isSeparator())
            out << a;
    }
}

/// A data folder with two account sets ("甲帐套" started, "乙帐套" not),
/// the registry, the shared connection on the first one and the context of
/// its system manager. The main window tests run on the embedded backend:
/// the rights and log routines they pass through are tested on both.
class MainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The application context is process-wide, so it is saved here and put back in TearDown
        // for the next test.
        m_savedCtx = app::appContext();
        server = std::make_unique<TestServer>(Backend::Sqlite);
        QString err;
        // The shared connection first opens "msdb"; the loop below moves it onto each new account
        // set with use().
        ASSERT_TRUE(conn.open(server->settings(), QStringLiteral("msdb"), &err)) << err.toStdString();
        registry = std::make_unique<app::AccountRegistry>(server->settings());
        registry->connection();
        // Each set is made through createAccountSet, and its id is written through the pointer
        // into idA or idB.
        for (const auto &[name, dbName, id] :
             {std::tuple{QStringLiteral("甲帐套"), QStringLiteral("zgjia"), &idA},
              std::tuple{QStringLiteral("乙帐套"), QStringLiteral("zgyi"), &idB}}) {
            const app::CreateResult r = app::createAccountSet(conn, *registry, name, dbName);
            ASSERT_TRUE(r.ok) << r.message.toStdString();
            *id = r.accSetId;
            ASSERT_TRUE(conn.use(dbName, &err)) << err.toStdString();
            // Both sets get the same two operators, "01" as system manager and "02" as a plain
            // operator, which the rights and login tests rely on.
            conn.exec(QStringLiteral("DELETE FROM B_Operator")); // the seed's operator is replaced
            conn.exec(QStringLiteral("INSERT INTO B_Operator (OperatorId, Code, Name, SysManager) VALUES "
                                     "(1, '01', '系统管理员', 1), (2, '02', '张三', 0)"));
        }
        // Options that tell the two apart.
        conn.exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, GetPrice, NegStock) VALUES (:id, 0, 1, 0)"),
                  {{QStringLiteral("id"), idB}});
        // The loop leaves the connection on "zgyi", so the insert just above writes idB's row
        // there with status 0; switching to "zgjia" then writes idA's row with status 1 and leaves
        // the connection on the set the window starts with.
        ASSERT_TRUE(conn.use(QStringLiteral("zgjia"), &err)) << err.toStdString();
        // These are the values the cancelled-switch test expects back: AccountStatus 1, GetPrice 2
        // and NegStock true.
        conn.exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, GetPrice, NegStock) VALUES (:id, 1, 2, 1)"),
                  {{QStringLiteral("id"), idA}});

        app::AppContext &ctx = app::appContext();
        // Reset to defaults first so nothing a previous test left in the context mixes with the
        // options loaded next.
        ctx = app::AppContext{};
        ASSERT_TRUE(app::LoadAccountOptions(conn, *registry, idA, ctx));
        ctx.OperatorCode = QStringLiteral("01");
        ctx.OperatorName = QStringLiteral("系统管理员");
        // A fixed work date, which the status bar test expects as its fourth panel.
        ctx.WorkDate = QDate(2024, 5, 6);
    }
    void TearDown() override { app::appContext() = m_savedCtx; }

    std::unique_ptr<app::TfrmMain> makeWindow()
    {
        auto w = std::make_unique<app::TfrmMain>(conn, *registry);
        // Both hooks fail the test when reached; tests that expect the chooser or the login
        // install their own after makeWindow().
        w->setAccountChooser([](db::Connection &, app::AccountRegistry &, QWidget *) {
            ADD_FAILURE() << "unexpected account-set chooser";
            return false;
        });
        w->setUserLogin([](db::Connection &, QWidget *) {
            ADD_FAILURE() << "unexpected login";
            return false;
        });
        return w;
    }

    // Looks the code up in the dictionary; without a module row it yields the name of a
    // default-constructed ModuleInfo, and the entry test treats an empty name as missing.
    QString moduleName(const QString &code) { return framework::Dictionary(conn).module(code).value_or(framework::ModuleInfo{}).name; }

    /// Number of log lines per text.
    QHash<QString, int> logCounts(const QString &user = {})
    {
        // Counts log lines by their ExPlain text; an empty user counts every user. Example: a
        // module opened twice by the system manager gives 2 for its entering text under that user.
        QHash<QString, int> n;
        QSqlQuery q = conn.exec(QStringLiteral("SELECT ExPlain, UserName FROM M_SystemLog"));
        while (q.next())
            if (user.isEmpty() || q.value(1).toString() == user)
                ++n[q.value(0).toString()];
        return n;
    }

    QStringList statusTexts(app::TfrmMain &w)
    {
        QStringList t;
        // The panels are named stbPanel0 to stbPanel3 and read in that order: status, account set,
        // operator, work date.
        for (int i = 0; i < 4; ++i)
            t << w.statusBar()->findChild<QLabel *>(QStringLiteral("stbPanel%1").arg(i))->text();
        return t;
    }

    /// Opens the chooser's pick: the account set becomes current and its
    /// options are loaded, as the real chooser does.
    app::TfrmMain::AccountChooser choose(const QString &dbName, int id)
    {
        // Captures by value so the chooser stays valid after choose() returns; if use() fails the
        // options are not loaded, and the chooser reports failure. The options go into the global
        // context.
        return [dbName, id](db::Connection &c, app::AccountRegistry &reg, QWidget *) {
            return c.use(dbName) && app::LoadAccountOptions(c, reg, id, app::appContext());
        };
    }

    std::unique_ptr<TestServer> server;
    db::Connection conn;
    std::unique_ptr<app::AccountRegistry> registry;
    // Filled in by SetUp from createAccountSet.
    int idA = 0;
    int idB = 0;

private:
    app::AppContext m_savedCtx;
};

TEST_F(MainWindowTest, MenusInOrderWithTheirStartUpState)
{
    auto w = makeWindow();
    QStringList titles;
    for (QAction *a : w->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"系统维护(&S)", "基本资料(&B)", "进货管理(&I)", "销售管理(&O)", "生产管理", "库存管理(&D)",
                                   "现金银行", "财务管理", "POS收银管理", "经营分析", "帮助"}));

    // Built but hidden at start-up, unlike the POS menu, which shows.
    EXPECT_FALSE(w->topMenu("生产管理")->menuAction()->isVisible());
    EXPECT_TRUE(w->topMenu("POS收银管理")->menuAction()->isVisible());
    // These bill menus are enabled because "甲帐套" was stored with status 1; switching to the
    // unstarted set disables them.
    for (const char *m : {"进货管理(&I)", "销售管理(&O)", "库存管理(&D)"})
        EXPECT_TRUE(w->topMenu(m)->menuAction()->isEnabled()) << m;
    EXPECT_TRUE(w->commandAction("销售管理(&O)", "零售定价")->isVisible());
    // The dictionary editor and the system export stay hidden until Ctrl+Alt+Shift+S toggles them.
    EXPECT_FALSE(w->commandAction("系统维护(&S)", "数据字典编辑")->isVisible());
    EXPECT_FALSE(w->commandAction("系统维护(&S)", "导出系统数据")->isVisible());
    EXPECT_EQ(w->commandAction("帮助", "帮助")->shortcut(), QKeySequence(Qt::Key_F1));
    ASSERT_NE(w->commandAction("帮助", "关于...(&A)"), nullptr);

    // Entries in order, separators and submenus left out of the count.
    const struct
    {
        const char *menu;
        QStringList entries;
    } menus[] = {
        {"系统维护(&S)",
         {"操作员及权限", "口令设置", "更换操作员", "操作日志", "短信收发", "切换帐套", "帐套参数", "帐套清空", "数据清理",
          "数据备份", "数据恢复", "数据字典编辑", "导出系统数据", "导入备份数据", "退出系统"}},
        {"生产管理", {"组装模型(配料单)", "生产计划单", "领料单", "货品组装", "货品拆卸"}},
        {"财务管理", {"付款单", "收款单", "应付款帐簿", "应收款帐簿", "经营情况表(利润表)"}},
        {"帮助", {"帮助", "访问我们网站", "关于...(&A)"}},
    };
    // Only the top level of each menu is compared; a submenu shows here as its own action's text.
    for (const auto &m : menus) {
        QStringList got;
        for (QAction *a : w->topMenu(m.menu)->actions())
            if (!a->isSeparator())
                got << a->text();
        EXPECT_EQ(got, m.entries) << m.menu;
    }
    // The submenus hold their entries.
    QAction *service = nullptr;
    // The last action with that text wins; the submenu's action count includes any separators it
    // holds.
    for (QAction *a : w->topMenu("销售管理(&O)")->actions())
        if (a->text() == QStringLiteral("售后服务"))
            service = a;
    ASSERT_TRUE(service && service->menu());
    EXPECT_EQ(service->menu()->actions().size(), 2);
    // The moduleCode property links an entry to the module it opens; the entry test skips entries
    // without it.
    EXPECT_EQ(w->commandAction("POS收银管理", "会员卡充值")->property("moduleCode").toString(), "frmVIPSaving");
}

TEST_F(MainWindowTest, EveryModuleEntryOpensItsModuleAndLogsIt)
{
    MessageRecorder messages;
    auto w = makeWindow();
    QHash<QString, int> expected; // log text -> times
    int entries = 0;
    for (QAction *top : w->menuBar()->actions()) {
        QList<QAction *> actions;
        collectActions(top->menu(), actions);
        for (QAction *a : actions) {
            const QString code = a->property("moduleCode").toString();
            if (code.isEmpty())
                continue;
            ++entries;
            const QString name = moduleName(code);
            ASSERT_FALSE(name.isEmpty()) << "no S_Module row for " << code.toStdString() << " ("
                                         << a->text().toStdString() << ")";
            // Each form is rejected as soon as it is on top; closing it that way still writes its
            // exit line.
            const ModalSeen seen = runModal([a] { a->trigger(); });
            ASSERT_TRUE(seen.opened) << a->text().toStdString();
            EXPECT_EQ(seen.moduleCode, code) << a->text().toStdString();
            EXPECT_EQ(seen.title, name) << a->text().toStdString();
            // The expected counts accumulate, so a module reachable from two entries, such as
            // assembly under both the stock and production menus, expects two entering and two
            // exit lines.
            ++expected[QStringLiteral("进入") + name];
            ++expected[QStringLiteral("正常退出") + name];
        }
    }
    // Counts every entry that carries a module code, including those of the hidden production menu
    // and of submenus.
    EXPECT_EQ(entries, 138); // the module entries of all menus and submenus
    EXPECT_EQ(logCounts(QStringLiteral("系统管理员")), expected);
    // Opening and closing every module as the system manager must show no message at all.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
}

TEST_F(MainWindowTest, AssemblyAndDisassemblyOpenTheirOwnModuleCodes)
{
    auto w = makeWindow();
    for (const char *menu : {"库存管理(&D)", "生产管理"}) {
        // The same two entries sit in both menus, and each must open the same module code from
        // either.
        EXPECT_EQ(runModal([&] { w->commandAction(menu, "货品组装")->trigger(); }).moduleCode, "frmCombine") << menu;
        EXPECT_EQ(runModal([&] { w->commandAction(menu, "货品拆卸")->trigger(); }).moduleCode, "frmDisassembly") << menu;
    }
}

TEST_F(MainWindowTest, OperatorWithoutBaseRightIsRefusedAndTheFormCloses)
{
    // Operator "02" holds right 001 on frmClient, only 002 on frmGoods, and nothing on
    // frmDisassembly.
    conn.exec(QStringLiteral("INSERT INTO S_UserRight (UserCode, ModuleCode, RightCode) VALUES "
                             "('02', 'frmClient', '001'), ('02', 'frmGoods', '002')"));
    app::appContext().OperatorCode = QStringLiteral("02");
    app::appContext().OperatorName = QStringLiteral("张三");
    auto w = makeWindow();

    const struct
    {
        const char *menu;
        const char *entry;
        const char *code;
        bool refused;
    } cases[] = {
        {"基本资料(&B)", "货品资料", "frmGoods", true}, // a right, but not the base right
        {"库存管理(&D)", "货品拆卸", "frmDisassembly", true},
        {"基本资料(&B)", "客户资料", "frmClient", false},
    };
    for (const auto &c : cases) {
        MessageRecorder messages;
        const QString name = moduleName(QLatin1String(c.code));
        // closeAtOnce is false so a refused form gets its passes to close itself, which
        // closedItself then reports.
        const ModalSeen seen = runModal([&] { w->commandAction(c.menu, c.entry)->trigger(); }, false);
        ASSERT_TRUE(seen.opened) << c.entry;
        EXPECT_EQ(seen.closedItself, c.refused) << c.entry;
        // The refusal text is compared exactly, trailing space included; an allowed form shows
        // nothing.
        EXPECT_EQ(messages.texts, c.refused ? QStringList{"您没有授权使用该功能！ "} : QStringList{}) << c.entry;
        const auto log = logCounts(QStringLiteral("张三"));
        // A refused opening still logs one entering and one exit line; each case uses a different
        // module, so the counts under "张三" stay at one across the loop.
        EXPECT_EQ(log.value(QStringLiteral("进入") + name), 1) << c.entry;
        EXPECT_EQ(log.value(QStringLiteral("正常退出") + name), 1) << c.entry;
    }
}

TEST_F(MainWindowTest, NavigatorButtonsAndLinksRunTheMenuCommands)
{
    auto w = makeWindow();
    auto *pages = w->findChild<QStackedWidget *>(QStringLiteral("pgcNavigator"));
    ASSERT_NE(pages, nullptr);
    // Six pages, one for each label lblNav0 to lblNav5.
    ASSERT_EQ(pages->count(), 6);

    const struct
    {
        int page;
        QList<std::pair<QString, QString>> buttons; // text, module code
        QList<std::pair<QString, QString>> links;
    } defs[] = {
        {0,
         {{"进货订单", "frmBOrder"}, {"进货开单", "frmBuy"}, {"进货退货", "frmBReturn"}, {"进货付款", "frmPay"}},
         {{"商品进货明细表", "frmRptGoodsBuy_D"},
          {"商品进货汇总表", "frmRptGoodsBuy_T"},
          {"供应商供货明细表", "frmRptSupplier_D"},
          {"供应商供货汇总表", "frmRptSupplier_T"},
          {"业务员进货明细表", "frmRptExeManBuy_D"},
          {"业务员进货汇总表", "frmRptExeManBuy_T"},
          {"应付款帐簿", "frmRptPay_T"},
          {"进货订单完成情况", "frmRptBOrder_D"}}},
        {1,
         {{"销售订单", "frmSOrder"}, {"销售开单", "frmSale1"}, {"销售退货", "frmSReturn"}, {"销售收款", "frmCharge"},
          {"现款销售", "frmSale2"}},
         {{"商品销售明细表", "frmRptGoodsSale_D"},
          {"商品销售汇总表", "frmRptGoodsSale_T"},
          {"客户销售明细表", "frmRptClientSale_D"},
          {"客户销售汇总表", "frmRptClientSale_T"},
          {"业务员销售明细表", "frmRptExeManSale_D"},
          {"业务员销售汇总表", "frmRptExeManSale_T"},
          {"应收款帐簿", "frmRptCharge_T"},
          {"销售订单完成情况", "frmRptSOrder_D"}}},
        {2,
         {{"库存盘点", "frmCheck"}, {"仓库调拨单", "frmMove"}, {"货品组装", "frmCombine"}},
         {{"库存数量明细表", "frmRptGoodsInOut_D"},
          {"库存数量汇总表", "frmRptGoodsInOut_T"},
          {"商品货位报表", "frmRptGoodsStock"},
          {"当前库存明细表", "frmRptStock_Curr"},
          {"库存不足报警", "frmRptStockLack_T"},
          {"库存积压报警", "frmRptStockOver_T"}}},
        {3, {{"付款单", "frmPay"}, {"收款单", "frmCharge"}}, {{"应收款帐簿", "frmRptCharge_T"}, {"应付款帐簿", "frmRptPay_T"}}},
        {4,
         {{"费用开支", "frmExpense"}, {"其它收入", "frmIncome"}, {"银行存取款", "frmBankInOut"}},
         {{"现金银行明细表", "frmRptBank_D"}, {"现金银行汇总表", "frmRptBank_T"}}},
        {5,
         {{"操作员及权限", "frmOperator"}, {"数据备份", "frmBackupDB"}, {"数据恢复", "frmRestoreDB"},
          {"帐套参数", "frmAccountInfo"}, {"口令设置", "frmChangePass"}},
         {}},
    };
    // Shown so the navigator's labels and buttons are on screen for the mouse clicks below.
    w->show();
    for (const auto &d : defs) {
        // Clicking the label with the page's number must make that page current.
        QTest::mouseClick(w->findChild<QLabel *>(QStringLiteral("lblNav%1").arg(d.page)), Qt::LeftButton);
        ASSERT_EQ(pages->currentIndex(), d.page);
        QWidget *page = pages->widget(d.page);
        QStringList buttonTexts;
        // findChildren lists the buttons in their child order, so the comparison checks the order
        // of the definitions above as well as their texts.
        for (QToolButton *b : page->findChildren<QToolButton *>())
            buttonTexts << b->text();
        QStringList expectedButtons;
        for (const auto &[text, code] : d.buttons)
            expectedButtons << text;
        EXPECT_EQ(buttonTexts, expectedButtons) << "page " << d.page;
        // Only the first button's icon is checked.
        EXPECT_FALSE(page->findChildren<QToolButton *>().first()->icon().isNull());

        for (const auto &[text, code] : d.buttons) {
            QToolButton *button = nullptr;
            // Buttons and links are found by their text, the last match winning; each click goes
            // through runModal, which reports the code of the form it opened.
            for (QToolButton *b : page->findChildren<QToolButton *>())
                if (b->text() == text)
                    button = b;
            ASSERT_NE(button, nullptr) << text.toStdString();
            EXPECT_EQ(runModal([&] { QTest::mouseClick(button, Qt::LeftButton); }).moduleCode, code) << text.toStdString();
        }
        for (const auto &[text, code] : d.links) {
            QLabel *link = nullptr;
            for (QLabel *l : page->findChildren<QLabel *>())
                if (l->text() == text)
                    link = l;
            ASSERT_NE(link, nullptr) << text.toStdString();
            EXPECT_EQ(runModal([&] { QTest::mouseClick(link, Qt::LeftButton); }).moduleCode, code) << text.toStdString();
        }
    }
}

TEST_F(MainWindowTest, NavigationLabelsColourAndSwitchPages)
{
    auto w = makeWindow();
    auto *pages = w->findChild<QStackedWidget *>(QStringLiteral("pgcNavigator"));
    auto label = [&](int i) { return w->findChild<QLabel *>(QStringLiteral("lblNav%1").arg(i)); };
    auto colour = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
    auto enter = [](QWidget *l) {
        // No real mouse is used: enter and leave events are sent straight to the widget.
        QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(l, &e);
    };
    auto leave = [](QWidget *l) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(l, &e);
    };

    const QStringList texts{"进货管理", "销售管理", "库存管理", "财务管理", "现金银行", "系统维护"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(label(i)->text(), texts[i]);
    EXPECT_EQ(pages->currentIndex(), 0);
    // The current page's label is blue at start.
    EXPECT_EQ(colour(label(0)), QColor(Qt::blue));

    enter(label(2));
    // Hovering any label turns it red and gives it a pointing-hand cursor.
    EXPECT_EQ(colour(label(2)), QColor(Qt::red));
    EXPECT_EQ(label(2)->cursor().shape(), Qt::PointingHandCursor);
    leave(label(2));
    // Leaving restores the resting colour, which is black for a page that is not current.
    EXPECT_EQ(colour(label(2)), QColor(Qt::black));

    QTest::mouseClick(label(2), Qt::LeftButton);
    EXPECT_EQ(pages->currentIndex(), 2);
    // The click moves the blue to the third label and returns the first to black.
    EXPECT_EQ(colour(label(2)), QColor(Qt::blue));
    EXPECT_EQ(colour(label(0)), QColor(Qt::black));
    enter(label(2));
    EXPECT_EQ(colour(label(2)), QColor(Qt::red));
    leave(label(2)); // back to the colour it had: blue, the clicked one
    EXPECT_EQ(colour(label(2)), QColor(Qt::blue));

    // A text link turns red while pointed at.
    QLabel *link = nullptr;
    for (QLabel *l : pages->widget(2)->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("商品货位报表"))
            link = l;
    ASSERT_NE(link, nullptr);
    enter(link);
    EXPECT_EQ(colour(link), QColor(Qt::red));
    leave(link);
    EXPECT_EQ(colour(link), QColor(Qt::black));
}

TEST_F(MainWindowTest, CtrlAltShiftSTogglesTheHiddenEntries)
{
    auto w = makeWindow();
    // Keyboard shortcuts reach only an active window, so it is shown and activated before the key
    // clicks.
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QAction *dict = w->commandAction("系统维护(&S)", "数据字典编辑");
    QAction *exportSys = w->commandAction("系统维护(&S)", "导出系统数据");
    const auto mods = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    // Each press flips both entries, starting from hidden: shown, hidden, shown again.
    for (bool visible : {true, false, true}) {
        QTest::keyClick(w.get(), Qt::Key_S, mods);
        EXPECT_EQ(dict->isVisible(), visible);
        EXPECT_EQ(exportSys->isVisible(), visible);
    }
    QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); // without Shift: nothing
    EXPECT_TRUE(dict->isVisible());
    // Closing asks for confirmation; the recorder answers yes, so no real question box opens.
    ConfirmRecorder yes(true);
    w->close();
}

TEST_F(MainWindowTest, StatusBarShowsAccountSetOperatorAndDate)
{
    app::appContext().AccountStatus = 0; // start-up reads 已启用 whatever the options say
    auto w = makeWindow();
    // The fourth panel is the context's WorkDate set in SetUp.
    EXPECT_EQ(statusTexts(*w), (QStringList{"帐套状态：已启用", "当前帐套：甲帐套", "当前操作员：系统管理员", "2024-05-06"}));
}

TEST_F(MainWindowTest, ChangeOperatorKeepsThePreviousOneOnCancel)
{
    const struct
    {
        bool loggedIn;
        const char *code;
        const char *name;
    } cases[] = {
        {false, "01", "系统管理员"},
        {true, "02", "张三"},
    };
    for (const auto &c : cases) {
        // Reset each case, since the previous case's login hook left "02" in the context.
        app::appContext().OperatorCode = QStringLiteral("01");
        app::appContext().OperatorName = QStringLiteral("系统管理员");
        auto w = makeWindow();
        int shown = 0;
        // The hook changes the operator before answering, so on a cancel the window must undo it;
        // on success "张三" stays and the status panel follows.
        w->setUserLogin([&](db::Connection &, QWidget *) {
            ++shown;
            // The dialog may have changed the operator before it was cancelled.
            app::appContext().OperatorCode = QStringLiteral("02");
            app::appContext().OperatorName = QStringLiteral("张三");
            return c.loggedIn;
        });
        w->commandAction("系统维护(&S)", "更换操作员")->trigger();
        // The login hook runs exactly once per command.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(app::appContext().OperatorCode, QLatin1String(c.code));
        EXPECT_EQ(app::appContext().OperatorName, QString::fromUtf8(c.name));
        EXPECT_EQ(statusTexts(*w)[2], QStringLiteral("当前操作员：") + QString::fromUtf8(c.name));
    }
}

TEST_F(MainWindowTest, SwitchAccountSetRestoresEverythingOnCancel)
{
    enum Outcome { ChooserLeft, LoginCancelled, Switched };
    // ChooserLeft: the chooser gives up; LoginCancelled: the chooser moves to "乙帐套" but the login
    // is cancelled; Switched: both succeed.
    for (Outcome outcome : {ChooserLeft, LoginCancelled, Switched}) {
        SCOPED_TRACE(outcome);
        // Every round starts again from "甲帐套" with its options and the system manager, whatever
        // the round before changed.
        ASSERT_TRUE(conn.use(QStringLiteral("zgjia")));
        app::AppContext &ctx = app::appContext();
        ASSERT_TRUE(app::LoadAccountOptions(conn, *registry, idA, ctx));
        ctx.OperatorCode = QStringLiteral("01");
        ctx.OperatorName = QStringLiteral("系统管理员");
        auto w = makeWindow();
        const QStringList before = statusTexts(*w);

        int logins = 0;
        if (outcome == ChooserLeft)
            w->setAccountChooser([](db::Connection &, app::AccountRegistry &, QWidget *) { return false; });
        else
            w->setAccountChooser(choose(QStringLiteral("zgyi"), idB));
        // By the time the login runs the chooser has moved the connection and loaded the other
        // set's options, and the hook also changes the operator; a cancel must undo all of these.
        w->setUserLogin([&](db::Connection &c, QWidget *) {
            ++logins;
            EXPECT_EQ(c.database(), QStringLiteral("zgyi")) << "the login runs on the chosen account set";
            ctx.OperatorCode = QStringLiteral("02");
            ctx.OperatorName = QStringLiteral("张三");
            return outcome == Switched;
        });
        w->commandAction("系统维护(&S)", "切换帐套")->trigger();

        // A chooser that gives up ends the command before any login.
        EXPECT_EQ(logins, outcome == ChooserLeft ? 0 : 1);
        if (outcome == Switched) {
            EXPECT_EQ(conn.database(), QStringLiteral("zgyi"));
            EXPECT_EQ(ctx.AccSetName, QStringLiteral("乙帐套"));
            // "乙帐套" was stored with status 0, shown as 未启用; it disables the three bill menus while
            // basic data stays enabled.
            EXPECT_EQ(ctx.AccountStatus, 0);
            EXPECT_EQ(statusTexts(*w).mid(0, 3),
                      (QStringList{"帐套状态：未启用", "当前帐套：乙帐套", "当前操作员：张三"}));
            for (const char *m : {"进货管理(&I)", "销售管理(&O)", "库存管理(&D)"})
                EXPECT_FALSE(w->topMenu(m)->menuAction()->isEnabled()) << m;
            EXPECT_TRUE(w->topMenu("基本资料(&B)")->menuAction()->isEnabled());
        } else {
            // Each field checked here was changed by the chooser or the login during a cancelled
            // round and must be back at the "甲帐套" values from SetUp.
            EXPECT_EQ(conn.database(), QStringLiteral("zgjia"));
            EXPECT_EQ(ctx.AccSetID, idA);
            EXPECT_EQ(ctx.AccSetName, QStringLiteral("甲帐套"));
            EXPECT_EQ(ctx.DBName, QStringLiteral("zgjia"));
            EXPECT_EQ(ctx.AccountStatus, 1);
            EXPECT_EQ(ctx.GetPrice, 2);
            EXPECT_TRUE(ctx.NegStock);
            EXPECT_EQ(ctx.OperatorCode, QStringLiteral("01"));
            EXPECT_EQ(ctx.OperatorName, QStringLiteral("系统管理员"));
            EXPECT_EQ(statusTexts(*w), before);
            for (const char *m : {"进货管理(&I)", "销售管理(&O)", "库存管理(&D)"})
                EXPECT_TRUE(w->topMenu(m)->menuAction()->isEnabled()) << m;
        }
    }
}

// Switching to an account set of an earlier version runs the upgrade check:
// "否" goes back to the account set before, "是" upgrades (after a backup)
// and switches.
TEST_F(MainWindowTest, SwitchingToAnOlderAccountSetUpgradesItOrGoesBack)
{
    {
        // A separate connection lowers "乙帐套" to version 1.0; its scope closes it before the window
        // switches there.
        db::Connection yi;
        ASSERT_TRUE(yi.open(server->settings(), QStringLiteral("zgyi")));
        makeVersion10(yi);
    }
    QTemporaryDir data;
    // The variable's value is kept so it can be put back after the loop.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path())); // where the backup goes
    // "否" runs first and must leave the set at 1.0, so the "是" round still finds an older set to
    // upgrade.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        ConfirmRecorder answer(yes);
        KindRecorder messages;
        auto w = makeWindow();
        w->setAccountChooser(choose(QStringLiteral("zgyi"), idB));
        w->setUserLogin([](db::Connection &, QWidget *) { return true; });
        w->commandAction("系统维护(&S)", "切换帐套")->trigger();
        // In either round there is one question, the upgrade prompt, and exactly one message
        // telling its outcome.
        EXPECT_EQ(answer.questions.size(), 1);
        ASSERT_EQ(messages.texts.size(), 1);
        db::Connection yi;
        // A fresh connection reads the version straight from "乙帐套", apart from the shared
        // connection the window uses.
        ASSERT_TRUE(yi.open(server->settings(), QStringLiteral("zgyi")));
        if (yes) {
            EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("帐套已从版本 1.0 升级到版本 %1").arg(db::versionText(db::kSchemaVersion)))) << messages.texts[0].toStdString();
            EXPECT_EQ(conn.database(), QStringLiteral("zgyi"));
            EXPECT_EQ(app::appContext().AccSetName, QStringLiteral("乙帐套"));
            EXPECT_DOUBLE_EQ(db::accountVersion(yi), db::kSchemaVersion);
            // The shared connection, now on "乙帐套", must see the table D_AdjustSPrice after the
            // upgrade.
            EXPECT_TRUE(hasTable(conn, QStringLiteral("D_AdjustSPrice")));
        } else {
            EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("帐套未升级"))) << messages.texts[0].toStdString();
            // Answering "否" returns to the set before, as a cancelled switch does.
            EXPECT_EQ(conn.database(), QStringLiteral("zgjia"));
            EXPECT_EQ(app::appContext().AccSetName, QStringLiteral("甲帐套"));
            EXPECT_DOUBLE_EQ(db::accountVersion(yi), 1.0);
        }
    }
    // qgetenv gives a null array when the variable was unset, so it is unset again rather than set
    // to an empty value.
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);
}

TEST_F(MainWindowTest, SwitchingBackToAStartedAccountSetEnablesTheBillMenus)
{
    auto w = makeWindow();
    w->setUserLogin([](db::Connection &, QWidget *) { return true; });
    w->setAccountChooser(choose(QStringLiteral("zgyi"), idB));
    // SwitchAccountSet is called directly instead of through the menu; the login always succeeds.
    w->SwitchAccountSet();
    EXPECT_FALSE(w->topMenu("销售管理(&O)")->menuAction()->isEnabled());
    w->setAccountChooser(choose(QStringLiteral("zgjia"), idA));
    // Back on the started set the bill menus are enabled again and the status bar once more reads
    // started and "甲帐套".
    w->SwitchAccountSet();
    EXPECT_TRUE(w->topMenu("销售管理(&O)")->menuAction()->isEnabled());
    EXPECT_EQ(statusTexts(*w).mid(0, 2), (QStringList{"帐套状态：已启用", "当前帐套：甲帐套"}));
}

TEST_F(MainWindowTest, ClosingAsksAndNoKeepsTheWindow)
{
    auto w = makeWindow();
    w->show();
    const struct
    {
        const char *how;
        std::function<void()> close;
    } ways[] = {
        {"window", [&] { w->close(); }},
        {"menu", [&] { w->commandAction("系统维护(&S)", "退出系统")->trigger(); }},
        {"label", [&] { QTest::mouseClick(w->findChild<QLabel *>(QStringLiteral("lblQuit")), Qt::LeftButton); }},
    };
    for (const auto &way : ways) {
        // A new recorder for each way, so every way must ask exactly once; answering no keeps the
        // window open.
        ConfirmRecorder no(false);
        way.close();
        EXPECT_TRUE(w->isVisible()) << way.how;
        EXPECT_EQ(no.questions, QStringList{"您真的要退出系统吗？"}) << way.how;
        EXPECT_EQ(no.captions, QStringList{"提示"}) << way.how;
    }
    ConfirmRecorder yes(true);
    // With a yes, close() accepts and the window hides.
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, FindCodesAboutAndHelp)
{
    auto w = makeWindow();
    {
        // Find codes are the pinyin initials of the names, for goods,
        // clients and suppliers alike.
        conn.exec(QStringLiteral("INSERT INTO B_Goods (GoodsId, Code, Name) VALUES (1, '001', '矿泉水')"));
        // This client already has the code "old", which the command must overwrite.
        conn.exec(QStringLiteral("INSERT INTO B_Client (ClientId, Code, Name, FindCode) VALUES (2, '001', '惠民超市', 'old')"));
        conn.exec(QStringLiteral("INSERT INTO B_Supplier (SupplierId, Code, Name) VALUES (1, '001', '丰禾粮油')"));
        KindRecorder msgs;
        w->commandAction("基本资料(&B)", "生成拼音码")->trigger();
        EXPECT_EQ(msgs.texts, QStringList{"生成拼音码完成！"});
        EXPECT_EQ(msgs.kinds, QList<MsgKind>{MsgKind::Info});
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT FindCode FROM B_Goods")).toString(), QStringLiteral("KQS"));
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT FindCode FROM B_Client WHERE ClientId = 2")).toString(),
                  QStringLiteral("HMCS"));
        // The walk-in client every account set has gets its code too.
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT FindCode FROM B_Client WHERE Code = 'SK9898'")).toString(),
                  QStringLiteral("SK"));
        EXPECT_EQ(conn.scalar(QStringLiteral("SELECT FindCode FROM B_Supplier")).toString(), QStringLiteral("FHLY"));
    }
    {
        KindRecorder msgs;
        w->commandAction("帮助", "关于...(&A)")->trigger();
        ASSERT_EQ(msgs.texts.size(), 1);
        // The about text arrives as one message carrying the product's name and the ZG_VERSION
        // string.
        EXPECT_TRUE(msgs.texts[0].contains(QStringLiteral("掌柜")));
        EXPECT_TRUE(msgs.texts[0].contains(QStringLiteral(ZG_VERSION)));
    }
    QString helpText;
    QString helpTitle;
    QTimer probe;
    probe.setInterval(0);
    // The help window is a modal dialog; the zero-interval probe reaches it inside its own loop,
    // copies its title and its text browser's content, then rejects it.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            helpTitle = dlg->windowTitle();
            if (auto *b = dlg->findChild<QTextBrowser *>())
                helpText = b->toPlainText();
            dlg->reject();
        }
    });
    KindRecorder msgs;
    probe.start();
    w->commandAction("帮助", "帮助")->trigger();
    probe.stop();
    // Help opens as that dialog, not through the message sink, so no message is recorded.
    EXPECT_TRUE(msgs.texts.isEmpty()) << msgs.texts.join('\n').toStdString();
    EXPECT_EQ(helpTitle, QStringLiteral("帮助"));
    // The help text must cover the account-set switch.
    EXPECT_TRUE(helpText.contains(QStringLiteral("切换帐套"))) << helpText.toStdString();
}

} // namespace
