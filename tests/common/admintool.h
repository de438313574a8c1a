#pragma once
// Running zhanggui-admin from a test as the real program, on a test's own
// registry.
#include "common/registrysandbox.h"
#include "common/testenv.h"
#include "db/connection.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

namespace zg::test {

/// One run of the tool.
struct ToolRun
{
    int rc = -1;
    QString out;
    QString err;
};

/// Runs the tool on the server `s` with the registry of `sandbox`.
inline ToolRun admin(const db::ServerSettings &s, const RegistrySandbox &sandbox, const QStringList &args)
{
    ToolRun r;
    r.rc = runAdmin(adminConnectionArgs(s) + args, &r.out, &r.err, adminEnv(s) + sandbox.env());
    return r;
}

/// A run as text for a failure message.
inline std::string show(const ToolRun &r)
{
    return "exit " + std::to_string(r.rc) + "\nstdout: " + r.out.toStdString() + "\nstderr: " + r.err.toStdString();
}

/// A connection on database `name` of the server `s`; throws when it
/// cannot be opened.
inline std::unique_ptr<db::Connection> openDb(const db::ServerSettings &s, const QString &name)
{
    auto c = std::make_unique<db::Connection>();
    QString err;
    if (!c->open(s, name, &err))
        throw db::DbError(err);
    return c;
}

} // namespace zg::test
