#include "accountplacement.h"

#include "connection.h"
#include "dialect.h"

#include <QUuid>
#include <memory>

namespace zg::db {

using Ownership = Dialect::Ownership;

void withAccountSetLock(Connection &registry, const std::function<void()> &work)
{
    Transaction tx(registry);
    registry.dialect().lockAccountSets(registry);
    work();
    tx.commit();
}

void clearLeftovers(Connection &server, const QString &dbName, const std::function<bool(const QString &)> &isRegistered)
{
    const Dialect &d = server.dialect();
    // The prefix is ours alone (no account set may carry it), so a database
    // under construction is cleared even when its builder died before
    // marking it.
    for (const QString &temp : d.buildingDatabases(server)) {
        if (d.inUse(server, temp))
            continue; // its builder still works on it
        try {
            d.dropDatabase(server, temp);
        } catch (const DbError &) {
        }
    }
    if (!dbName.isEmpty() && d.ownership(server, dbName) == Ownership::Pending && !isRegistered(dbName))
        d.dropDatabase(server, dbName);
}

void placeNewDatabase(Connection &server, Connection &registry, const QString &dbName,
                      const std::function<void(Connection *target)> &claim,
                      const std::function<void(Connection &target)> &build,
                      const std::function<bool(const QString &)> &isRegistered)
{
    const Dialect &d = server.dialect();
    const QString temp = kBuildingPrefix + QUuid::createUuid().toString(QUuid::Id128).left(16);
    Connection target;
    bool made = false;
    bool moved = false;
    try {
        // The temporary is created and opened under the lock, so that a
        // database under construction is always either in use by its
        // builder or left by a builder that died.
        withAccountSetLock(registry, [&] {
            clearLeftovers(server, dbName, isRegistered);
            claim(nullptr);
            d.createDatabase(server, temp);
            made = true;
            QString err;
            if (!target.open(server.settings(), temp, &err))
                throw DbError(err);
            for (const QString &sql : d.markAccountDatabase())
                target.exec(sql);
            d.setPending(target, true);
        });
        {
            Transaction tx(target);
            build(target);
            tx.commit();
        }
        withAccountSetLock(registry, [&] {
            clearLeftovers(server, dbName, isRegistered);
            claim(&target);
            d.finishBuilding(target);
            d.moveDatabase(registry, temp, dbName);
            moved = true;
        });
    } catch (...) {
        target.close();
        if (made) {
            try {
                if (moved && d.ownership(server, temp) == Ownership::Absent)
                    d.dropDatabase(server, dbName); // moved at once, but the registration failed
                else
                    d.dropDatabase(server, temp);
            } catch (...) {
                // Left for the next placement to clear.
            }
        }
        throw;
    }
    // Registered: the pending mark has done its work. A failure here leaves
    // a mark that only counts for unregistered databases.
    try {
        Connection placed;
        if (placed.open(server.settings(), dbName))
            d.setPending(placed, false);
    } catch (const DbError &) {
    }
}

} // namespace zg::db
