/*
 * Runs the admin tool's commands from the process arguments, without the program name, and returns
 * runAdmin's exit code to the shell.
 */
#include "app/admincli.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zhanggui"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int rc = zg::app::runAdmin(args, out, err);
    out.flush();
    err.flush();
    return rc;
}
