// The desktop program: connects on the settings of Connection.ini (the
// embedded data folder when there is none), makes sure the registry and the
// demo account set exist, opens an account set and shows the main window.

#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "app/appcontext.h"
#include "app/ui/tfrmmain.h"
#include "db/connection.h"
#include "db/showmsg.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

using namespace zg;

namespace {

struct Options
{
    QString ini;
    QString screenshot;
    int after = 1000;
};

Options parseOptions(const QStringList &args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--ini"))
            o.ini = args[++i];
        else if (args[i] == QLatin1String("--screenshot"))
            o.screenshot = args[++i];
        else if (args[i] == QLatin1String("--after"))
            o.after = args[++i].toInt();
    }
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zhanggui"));
    QApplication::setApplicationDisplayName(QStringLiteral("掌柜"));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(10);
    QApplication::setFont(font);
    setMsgSink([](const QString &text, MsgKind kind, const QString &caption) {
        const auto icon = kind == MsgKind::Error     ? QMessageBox::Critical
                          : kind == MsgKind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
        QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    });

    const Options opt = parseOptions(QApplication::arguments());
    const db::ServerSettings settings = db::readConnectionIni(opt.ini.isEmpty() ? db::defaultIniPath() : opt.ini);

    db::Connection conn;
    QString error;
    if (!conn.open(settings, QStringLiteral("msdb"), &error)) {
        ShowMsg(QStringLiteral("不能连接到指定的服务器！请确认输入的信息正确。 ") + QLatin1Char('\n') + error, MsgKind::Info);
        return 1;
    }
    app::AccountRegistry registry(settings);
    app::AppContext &ctx = app::appContext();
    try {
        registry.connection();
        app::EnsureDemoAccountSet(conn, registry);
        auto account = registry.byDbName(app::kDemoDbName);
        if (!account) {
            const auto all = registry.list();
            if (all.isEmpty()) {
                ShowMsg(QStringLiteral("没有可用的帐套。"), MsgKind::Info);
                return 1;
            }
            account = all.first();
        }
        if (!conn.use(account->dbName, &error)) {
            ShowMsg(error, MsgKind::Error);
            return 1;
        }
        if (!app::LoadAccountOptions(conn, registry, account->accSetId, ctx))
            return 1;
        ctx.OperatorCode = QStringLiteral("01");
        ctx.OperatorName = QStringLiteral("系统管理员");
        ctx.WorkDate = app::GetServerDateTime(conn).date();
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Error);
        return 1;
    }

    app::TfrmMain main;
    // Without a window manager (a bare X server) maximising does nothing: start
    // from the screen's available size.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main.resize(screen->availableGeometry().size());
    main.showMaximized();
    if (!opt.screenshot.isEmpty()) {
        QTimer::singleShot(opt.after, &app, [&] {
            QWidget *w = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &main;
            w->grab().save(opt.screenshot);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
