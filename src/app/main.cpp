// The desktop program: start-up (server, registry, demo account set, account
// set, login), then the main window until the operator closes it.
//
// Options (all optional; without any the normal start-up runs):
//   --sqlite DIR | --pg HOST[:PORT] --user LOGIN | --ini FILE
//                         where the account sets live (PostgreSQL password
//                         from ZG_PASSWORD); default: Connection.ini
//   --account DBNAME      open this account set instead of showing the chooser
//   --user CODE           log in as this operator (after --pg: a second
//                         --user, or --operator CODE); password from
//                         ZG_OPERATOR_PASSWORD; a wrong one shows the login
//   --open MODULECODE     open this module once the main window is ready;
//                         "SelectGoods" opens the bill goods selector
//   --key KEYS            type these keys into the opened form once it is
//                         shown, e.g. F3 (the goods dialog from the list);
//                         several separated by commas
//   --screenshot FILE.png --after MS
//                         after MS ms write a picture of the active window
//                         (the modal dialog on top, if any) and quit

#include "app/accountregistry.h"
#include "app/appcontext.h"
#include "app/ui/startup.h"
#include "app/ui/tfrmmain.h"
#include "framework/ui/modules.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>

using namespace zg;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zhanggui"));
    QApplication::setApplicationDisplayName(QStringLiteral("掌柜"));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(10);
    QApplication::setFont(font);

    app::StartupOptions options;
    QString error;
    if (!app::StartupOptions::parse(QApplication::arguments().mid(1), &options, &error)) {
        std::fprintf(stderr, "zhanggui: %s\n", qPrintable(error));
        return 2;
    }
    app::installTranslations();
    app::installMessageBoxes();
    app::installReconnectHandler();

    // The picture is taken whenever the time is up, also while a start-up
    // dialog is open; the program then ends without going further.
    app::TfrmMain *mainWindow = nullptr;
    bool pictureTaken = false;
    if (!options.screenshot.isEmpty()) {
        QTimer::singleShot(options.after, &app, [&] {
            if (!app::saveActiveWindowPicture(options.screenshot, mainWindow))
                std::fprintf(stderr, "zhanggui: cannot write %s\n", qPrintable(options.screenshot));
            pictureTaken = true;
            QApplication::exit(0);
        });
    }

    app::Session session;
    if (!app::StartUp(options, session))
        return pictureTaken ? 0 : 1;
    if (pictureTaken)
        return 0;

    app::TfrmMain main(session.connection, *session.registry);
    mainWindow = &main;
    main.refreshStatusBar();
    // Without a window manager (a bare X server) maximising does nothing:
    // start from the screen's available size.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        main.resize(screen->availableGeometry().size());
    main.showMaximized();
    if (!options.openModule.isEmpty()) {
        QTimer::singleShot(0, &main, [&] {
            app::openStartTarget(options.openModule, session.connection, &main);
        });
    }
    if (!options.keys.isEmpty())
        app::typeStartKeys(options.keys, !options.openModule.isEmpty());
    const int rc = QApplication::exec();
    mainWindow = nullptr;
    return rc;
}
