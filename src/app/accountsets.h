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

/// Empty when `name` may name an account set, else the message: not empty,
/// no control characters (tabs, line breaks), at most 100 characters.
QString checkAccountSetName(const QString &name);

/// Creates an account set: checks the names, builds the database from the
/// schema and the dictionary seed under a temporary name and moves it into
/// place together with its registration (Status = AccountKind), so that it
/// is either there and registered or not there at all, and of two creators
/// of one name exactly one succeeds. `progress` receives 30, 90 and 100.
/// `c` is a connection to the server (any current database, no
/// transaction).
CreateResult createAccountSet(db::Connection &c, AccountRegistry &registry, const QString &name,
                              const QString &dbName, const std::function<void(int)> &progress = {});

/// Drops a registered account set's database (only when it carries our
/// mark) and removes its registry row. Returns an empty text on success,
/// else the reason; on failure nothing changed.
QString deleteAccountSet(db::Connection &c, AccountRegistry &registry, const QString &dbName);

/// Restores a backup file into account database `dbName`: replaces an
/// account database of ours, or creates and registers a new one (named
/// after the database, "name(2)" … when taken) in one step. Refuses bad
/// names, bad files and databases that are not ours, changing nothing.
/// Returns an empty text on success, else the reason.
QString restoreAccountSet(db::Connection &c, AccountRegistry &registry, const QString &file, const QString &dbName);

/// Creates and registers the demo account set, with its options row, unless
/// an account set of AccountKind, one with the demo name or one on database
/// "VSample03" is registered already, or a database "VSample03" that is not
/// a leftover of a killed creation exists. Built aside and moved into place
/// like any new account set. Returns true when it created it.
bool EnsureDemoAccountSet(db::Connection &c, AccountRegistry &registry);

} // namespace zg::app
