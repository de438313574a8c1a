#pragma once

#include "db/serversettings.h"

#include <QString>
#include <functional>

namespace zg::db {
class Connection;
}

namespace zg::app {

class AccountRegistry;

/// Outcome of creating an account set: `ok`, and the operator's message.
struct CreateResult
{
    bool ok = false;
    QString message;
    int accSetId = 0;
};

/// The demo account set's name and database.
QString demoAccountSetName();
inline const QString kDemoDbName = QStringLiteral("VSample03");

/// Creates an account set: checks the names, creates the database from the
/// schema and the dictionary seed, and registers it with Status =
/// AccountKind. A failed registration drops the new database again, so no
/// unregistered database is left. `progress` receives 30, 90 and 100.
/// `c` is a connection to the server (any current database).
CreateResult createAccountSet(db::Connection &c, AccountRegistry &registry, const QString &name,
                              const QString &dbName, const std::function<void(int)> &progress = {});

/// Drops an account set's database and removes its registry row.
/// Returns an empty text on success, else the reason.
QString deleteAccountSet(db::Connection &c, AccountRegistry &registry, const QString &dbName);

/// Creates and registers the demo account set unless an account set of
/// AccountKind, one with the demo name or one on database "VSample03" is
/// registered already. Returns true when it created it.
bool EnsureDemoAccountSet(db::Connection &c, AccountRegistry &registry);

} // namespace zg::app
