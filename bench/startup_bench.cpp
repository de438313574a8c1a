// Start-up to a ready main window on the demo account set, with the operator
// and account set given on the command line (no dialogs), and the memory the
// process holds afterwards. Runs on the offscreen platform.
//
//   QT_QPA_PLATFORM=offscreen build/bench/startup_bench [--sqlite DIR]

#include "app/accountregistry.h"
#include "app/accountsets.h"
#include "app/ui/startup.h"
#include "app/ui/tfrmmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace zg;

namespace {
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return -1;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path();

    // The demo account set exists already, as on every start after the first.
    {
        db::ServerSettings s;
        s.server = folder;
        db::Connection c;
        c.open(s, QStringLiteral("msdb"));
        app::AccountRegistry reg(s);
        app::EnsureDemoAccountSet(c, reg);
    }

    const int runs = 10;
    double total = 0, worst = 0;
    for (int i = 0; i < runs; ++i) {
        app::StartupOptions options;
        QString error;
        app::StartupOptions::parse({QStringLiteral("--sqlite"), folder, QStringLiteral("--account"),
                                    QStringLiteral("VSample03"), QStringLiteral("--user"), QStringLiteral("01")},
                                   &options, &error);
        QElapsedTimer t;
        t.start();
        app::Session session;
        if (!app::StartUp(options, session)) {
            std::fprintf(stderr, "start-up failed\n");
            return 1;
        }
        app::TfrmMain w(session.connection, *session.registry);
        w.show();
        QApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("start-up to a shown main window: mean %.1f ms, worst %.1f ms over %d runs\n", total / runs, worst,
                runs);
    std::printf("memory after start-up: VmRSS %ld kB, VmHWM %ld kB\n", statusKb("VmRSS:"), statusKb("VmHWM:"));
    return 0;
}
