#include "tfrmmain.h"

#include "app/appcontext.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace zg::app {

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("掌柜 进销存管理系统"));
    buildMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(QStringLiteral("掌柜 · 进销存管理系统"), central);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: bold; color: white; "
                                        "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1d4e89, "
                                        "stop:1 #3a7bd5); padding: 18px;"));
    layout->addWidget(title);
    auto *hint = new QLabel(QStringLiteral("请从菜单中选择功能。"), central);
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint, 1);
    setCentralWidget(central);

    for (int i = 0; i < 4; ++i) {
        m_status[i] = new QLabel(this);
        statusBar()->addWidget(m_status[i], i == 3 ? 1 : 0);
    }
    refreshStatusBar();
}

void TfrmMain::buildMenus()
{
    const char *menus[] = {"系统维护(&S)", "基本资料(&B)", "进货管理(&I)", "销售管理(&O)", "库存管理(&D)",
                           "现金银行",     "财务管理",     "POS收银管理",  "经营分析",     "帮助"};
    for (const char *m : menus)
        menuBar()->addMenu(QString::fromUtf8(m));
}

void TfrmMain::refreshStatusBar()
{
    const AppContext &ctx = appContext();
    m_status[0]->setText(QStringLiteral("帐套状态：已启用"));
    m_status[1]->setText(QStringLiteral("当前帐套：") + ctx.AccSetName);
    m_status[2]->setText(QStringLiteral("当前操作员：") + ctx.OperatorName);
    m_status[3]->setText(ctx.WorkDate.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace zg::app
