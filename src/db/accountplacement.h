#pragma once

#include <QString>
#include <functional>

namespace zg::db {

class Connection;

/// Puts a new database on the server so that it is either there complete,
/// under its name and (with the caller's help) registered, or not there at
/// all.
///
/// The database is built under a temporary name (kBuildingPrefix + random)
/// and moved into place only when complete, under the account-set lock and
/// in one step with the caller's registration. A program killed at any
/// moment leaves at most a temporary database, which the next placement
/// clears. Of two programs placing the same name at once exactly one
/// succeeds.
///
/// `server` is a connection to the server that is not in a transaction (it
/// creates and drops databases); `registry` a connection on msdb whose
/// transactions serve as the lock. The callbacks:
/// - `claim(target)` runs under the lock, twice: before building (target is
///   null) and before the move (target is the finished database, still
///   open). It throws to refuse (the name is taken) and, the second time,
///   registers the database on `registry`.
/// - `build(target)` fills the new database; it runs without the lock.
/// - `isRegistered(name)` tells a database left in place by a killed
///   placement (pending mark, not registered: cleared) from a registered one.
///
/// Whatever the callbacks throw is rethrown after everything made here is
/// removed again.
void placeNewDatabase(Connection &server, Connection &registry, const QString &dbName,
                      const std::function<void(Connection *target)> &claim,
                      const std::function<void(Connection &target)> &build,
                      const std::function<bool(const QString &)> &isRegistered);

/// Drops what killed placements left behind: databases under construction
/// that nobody uses any more, and `dbName` when it carries the pending mark
/// and `isRegistered` says no. Run under the account-set lock.
void clearLeftovers(Connection &server, const QString &dbName, const std::function<bool(const QString &)> &isRegistered);

/// Runs `work` in a transaction on `registry` under the account-set lock;
/// commits when it returns.
void withAccountSetLock(Connection &registry, const std::function<void()> &work);

} // namespace zg::db
