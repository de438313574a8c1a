/*
 * Creates, deletes and restores account-set databases and keeps the registry rows in step with
 * them. Failures are returned as user-facing messages, not thrown. Creation and restoring into a
 * new database go through placeNewDatabase. Its first callback rechecks that the name is still
 * free, throwing NameTaken otherwise, and registers the row when given a target connection. Its
 * second callback fills the new database. Deletion runs under the account-set lock, and both
 * deletion and restore decide by ownership what to do with an existing database.
 * EnsureDemoAccountSet uses the same path to build the demo set once.
 */
#include "accountsets.h"

#include "accountregistry.h"
#include "deliveredtemplates.h"
#include "db/accountdatabase.h"
#include "db/accountplacement.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "maintenance/demodata.h"

namespace zg::app {

using db::Connection;
using db::DbError;
using Ownership = db::Dialect::Ownership;

QString demoAccountSetName()
{
    return QStringLiteral("演示帐套(标准版)");
}

namespace {

const QString kTaken = QStringLiteral("已存在相同的帐套名或者数据库名!  ");
const QString kCreateFailed = QStringLiteral("创建帐套失败！ ");

/// Thrown by a claim when the name turned out to be taken under the lock.
struct NameTaken
{
};

bool hasControlCharacters(const QString &s)
{
    // Tab and newline are in the control category, so a name such as "a\tb" is refused.
    for (const QChar ch : s)
        if (ch.category() == QChar::Other_Control || ch.category() == QChar::Separator_Line
            || ch.category() == QChar::Separator_Paragraph)
            return true;
    return false;
}

/// True when `dbName` stands in the way of a new database: registered, or
/// present on the server (a database left pending by a killed placement
/// and not registered is not in the way: the placement clears it).
bool databaseTaken(Connection &c, AccountRegistry &registry, const QString &dbName)
{
    // The registry is asked first, so the server is queried only for names that are not
    // registered.
    if (registry.dbNameTaken(dbName))
        return true;
    const Ownership o = c.dialect().ownership(c, dbName);
    return o == Ownership::Ours || o == Ownership::Foreign;
}

std::function<bool(const QString &)> registeredIn(AccountRegistry &registry)
{
    // The lambda holds the registry by reference, so the registry must outlive the placement call
    // that uses it.
    return [&registry](const QString &dbName) { return registry.byDbName(dbName).has_value(); };
}

void insertDemoOptions(Connection &demo, int accSetId)
{
    // The demo's options row: company data and the price rule of a
    // wholesaler that sells by price levels.
    demo.exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, GetPrice, CPriceRate, CorpName, "
                             "Address, Tel, TaxRate) VALUES (:id, 1, 2, 1.2, :n, :a, :t, 13)"),
              {{QStringLiteral("id"), accSetId},
               {QStringLiteral("n"), QStringLiteral("杭州惠丰商贸有限公司")},
               {QStringLiteral("a"), QStringLiteral("杭州市拱墅区石祥路568号")},
               {QStringLiteral("t"), QStringLiteral("0571-88061234")}});
}

} // namespace

// Returns an empty string when the name is acceptable. The length counts UTF-16 units, and 101 of
// them are refused.
QString checkAccountSetName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("请输入帐套名!  ");
    if (hasControlCharacters(name))
        return QStringLiteral("帐套名不能包含制表符、换行等控制字符!  ");
    if (name.size() > 100)
        return QStringLiteral("帐套名不能超过100个字符!  ");
    return {};
}

CreateResult createAccountSet(Connection &c, AccountRegistry &registry, const QString &nameIn, const QString &dbNameIn,
                              const std::function<void(int)> &progress)
{
    // Both names are trimmed before they are checked and stored, so " Shop " is registered as
    // "Shop".
    const QString name = nameIn.trimmed();
    const QString dbName = dbNameIn.trimmed();
    auto step = [&](int p) {
        if (progress)
            progress(p);
    };
    const QString badName = checkAccountSetName(name);
    if (!badName.isEmpty())
        return {false, badName};
    if (dbName.isEmpty())
        return {false, QStringLiteral("请输入数据库名!  ")};
    // Checks run in order, so "1abc" gets the leading-digit message rather than the
    // invalid-character one.
    if (dbName[0].isDigit())
        return {false, QStringLiteral("数据库名的第一个字符不能为数字!  ")};
    if (!db::isValidDatabaseName(dbName))
        return {false, QStringLiteral("数据库名只能由字母、数字和下划线组成!  ")};
    if (db::isReservedDatabaseName(dbName))
        return {false, QStringLiteral("数据库名 %1 是保留的名称，请换一个!  ").arg(dbName)};
    try {
        // This probe tells an unreachable registry apart from the later generic creation failure.
        registry.connection();
    } catch (const DbError &) {
        return {false, QStringLiteral("不能连接到MSDB数据库!  ")};
    }
    // Runs twice: once here as an early refusal, and again inside the claim, so a database created
    // between the two checks still counts as taken.
    auto taken = [&] { return registry.nameOrDbTaken(name, dbName) || databaseTaken(c, registry, dbName); };
    try {
        if (taken())
            return {false, kTaken};
    } catch (const DbError &) {
        // A database error during the early check is reported as a creation failure, not as a
        // taken name.
        return {false, kCreateFailed};
    }

    // Progress reads 30 before placement, 90 when the row is registered, and 100 on success.
    step(30);
    int id = 0;
    try {
        db::placeNewDatabase(
            c, registry.connection(), dbName,
            [&](Connection *target) {
                if (taken())
                    throw NameTaken{};
                if (target) {
                    step(90);
                    // The new row gets Status AccountKind, IsPos off, and the server data path as
                    // SQLPath.
                    id = registry.insert(name, dbName, db::GetServerDataPath(c), AccountKind, false);
                }
            },
            [](Connection &target) {
                db::buildAccountDatabase(target);
                insertDeliveredTemplates(target);
            },
            registeredIn(registry));
    } catch (const NameTaken &) {
        return {false, kTaken};
    } catch (const std::exception &) {
        return {false, kCreateFailed};
    }
    step(100);
    // The id is set only on success. Failed results keep the default.
    return {true, QStringLiteral("恭喜您! 创建帐套成功。 "), id};
}

QString deleteAccountSet(Connection &c, AccountRegistry &registry, const QString &dbName)
{
    const QString badName = db::checkAccountDatabaseName(dbName);
    if (!badName.isEmpty())
        return badName;
    QString refusal;
    try {
        // The registry lookup, the drop and the row removal all run under the lock on the registry
        // connection.
        db::withAccountSetLock(registry.connection(), [&] {
            if (!registry.byDbName(dbName)) {
                refusal = QStringLiteral("帐套 %1 不存在").arg(dbName);
                return;
            }
            // Foreign databases are refused. Absent ones only lose their registry row. Ours and
            // Pending are dropped first; if the drop throws, the row stays and the error text is
            // returned.
            switch (c.dialect().ownership(c, dbName)) {
            case Ownership::Foreign:
                refusal = QStringLiteral("数据库 %1 不是本系统的帐套，不能删除").arg(dbName);
                return;
            case Ownership::Absent:
                break; // only the registry row is left
            case Ownership::Ours:
            case Ownership::Pending:
                c.dialect().dropDatabase(c, dbName);
                break;
            }
            registry.remove(dbName);
        });
    } catch (const DbError &e) {
        return QStringLiteral("删除帐套失败！原因：") + e.text();
    }
    // An empty string means the set was deleted.
    return refusal;
}

QString restoreAccountSet(Connection &c, AccountRegistry &registry, const QString &file, const QString &dbName)
{
    const QString badName = db::checkAccountDatabaseName(dbName);
    if (!badName.isEmpty())
        return badName;
    // An account set restored under a new database name is registered under
    // that name, or the first "name(n)" that is free.
    auto registerFree = [&] {
        QString name = dbName;
        for (int n = 2; registry.byName(name); ++n)
            name = QStringLiteral("%1(%2)").arg(dbName).arg(n);
        registry.insert(name, dbName, db::GetServerDataPath(c), AccountKind, false);
    };
    try {
        // An existing database of ours is overwritten in place and registered only if it has no
        // row. An absent one is built fresh through placement.
        switch (c.dialect().ownership(c, dbName)) {
        case Ownership::Foreign:
            return QStringLiteral("数据库 %1 不是本系统的帐套，不能覆盖").arg(dbName);
        case Ownership::Ours:
        case Ownership::Pending:
            db::restoreAccountDatabase(c, file, dbName);
            db::withAccountSetLock(registry.connection(), [&] {
                if (!registry.byDbName(dbName))
                    registerFree();
            });
            return {};
        case Ownership::Absent:
            break;
        }
        // The backup file is checked only on the fresh-database path.
        const QString badFile = db::checkBackupFile(file);
        if (!badFile.isEmpty())
            return badFile;
        db::placeNewDatabase(
            c, registry.connection(), dbName,
            [&](Connection *target) {
                // A database that appeared since the ownership check aborts the placement with the
                // "already exists" message.
                if (databaseTaken(c, registry, dbName))
                    throw NameTaken{};
                if (target)
                    registerFree();
            },
            [&](Connection &target) { db::loadBackupInto(target, file); }, registeredIn(registry));
    } catch (const NameTaken &) {
        return QStringLiteral("数据库 %1 已存在").arg(dbName);
    } catch (const std::exception &e) {
        return QStringLiteral("还原数据库失败！原因：") + QString::fromUtf8(e.what());
    }
    return {};
}

bool EnsureDemoAccountSet(Connection &c, AccountRegistry &registry)
{
    const QString name = demoAccountSetName();
    // Any registered set of this kind, a row with the demo name, or a row with the demo database
    // blocks a new demo. The function then returns false, whether or not options were added.
    if (registry.anyOfKind(AccountKind) || registry.byName(name) || registry.byDbName(kDemoDbName)) {
        // A demo registered by an older version that died before writing
        // its options gets them now.
        const auto demo = registry.byDbName(kDemoDbName);
        if (demo && demo->accSetName == name && c.dialect().ownership(c, kDemoDbName) == Ownership::Ours) {
            Connection d;
            // If the demo database cannot be opened, the options are quietly not added.
            if (d.open(c.settings(), kDemoDbName)
                && !d.scalar(QStringLiteral("SELECT 1 FROM S_AccountInfo WHERE AccountId = :id"),
                             {{QStringLiteral("id"), demo->accSetId}})
                        .isValid())
                insertDemoOptions(d, demo->accSetId);
        }
        return false;
    }
    // Rechecked inside the claim, so a set registered in the meantime stops the demo.
    auto blocked = [&] {
        return registry.anyOfKind(AccountKind) || registry.byName(name) || databaseTaken(c, registry, kDemoDbName);
    };
    try {
        db::placeNewDatabase(
            c, registry.connection(), kDemoDbName,
            [&](Connection *target) {
                if (blocked())
                    throw NameTaken{};
                if (target) {
                    // Unlike a set made with createAccountSet, the demo is registered with IsPos
                    // on.
                    const int id = registry.insert(name, kDemoDbName, db::GetServerDataPath(c), AccountKind, true);
                    // The options row goes into the new database within the same claim that
                    // registers the row.
                    insertDemoOptions(*target, id);
                }
            },
            [](Connection &target) {
                db::buildAccountDatabase(target);
                insertDeliveredTemplates(target);
                maintenance::generateDemoData(target);
            },
            registeredIn(registry));
    } catch (const NameTaken &) {
        // Any failure returns false, which the caller cannot tell apart from a demo that already
        // exists.
        return false;
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

} // namespace zg::app
