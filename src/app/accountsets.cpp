#include "accountsets.h"

#include "accountregistry.h"
#include "db/accountdatabase.h"
#include "db/connection.h"
#include "db/dbutils.h"
#include "db/dialect.h"
#include "maintenance/demodata.h"

namespace zg::app {

using db::Connection;
using db::DbError;

QString demoAccountSetName()
{
    return QStringLiteral("演示帐套(标准版)");
}

namespace {

// Creates database `dbName` and fills it through a connection of its own;
// on failure the half-built database is dropped again.
void buildDatabase(Connection &c, const QString &dbName, const std::function<void(Connection &)> &fill)
{
    c.dialect().createDatabase(c, dbName);
    try {
        Connection target;
        QString err;
        if (!target.open(c.settings(), dbName, &err))
            throw DbError(err);
        db::Transaction tx(target);
        db::buildAccountDatabase(target);
        if (fill)
            fill(target);
        tx.commit();
    } catch (...) {
        db::DropDatabase(c, dbName);
        throw;
    }
}

} // namespace

CreateResult createAccountSet(Connection &c, AccountRegistry &registry, const QString &nameIn, const QString &dbNameIn,
                              const std::function<void(int)> &progress)
{
    const QString name = nameIn.trimmed();
    const QString dbName = dbNameIn.trimmed();
    auto step = [&](int p) {
        if (progress)
            progress(p);
    };
    if (name.isEmpty())
        return {false, QStringLiteral("请输入帐套名!  ")};
    if (dbName.isEmpty())
        return {false, QStringLiteral("请输入数据库名!  ")};
    if (dbName[0].isDigit())
        return {false, QStringLiteral("数据库名的第一个字符不能为数字!  ")};
    if (!db::isValidDatabaseName(dbName))
        return {false, QStringLiteral("数据库名只能由字母、数字和下划线组成!  ")};
    try {
        registry.connection();
    } catch (const DbError &) {
        return {false, QStringLiteral("不能连接到MSDB数据库!  ")};
    }
    if (registry.nameOrDbTaken(name, dbName) || db::DatabaseExists(c, dbName))
        return {false, QStringLiteral("已存在相同的帐套名或者数据库名!  ")};

    step(30);
    try {
        buildDatabase(c, dbName, {});
    } catch (const std::exception &) {
        return {false, QStringLiteral("创建帐套失败！ ")};
    }
    step(90);
    int id = 0;
    try {
        id = registry.insert(name, dbName, db::GetServerDataPath(c), AccountKind, false);
    } catch (const DbError &) {
        db::DropDatabase(c, dbName);
        return {false, QStringLiteral("创建帐套失败！ ")};
    }
    step(100);
    return {true, QStringLiteral("恭喜您! 创建帐套成功。 "), id};
}

QString deleteAccountSet(Connection &c, AccountRegistry &registry, const QString &dbName)
{
    if (!db::isValidDatabaseName(dbName))
        return QStringLiteral("数据库名称不合法：%1").arg(dbName);
    const bool registered = registry.byDbName(dbName).has_value();
    const bool exists = db::DatabaseExists(c, dbName);
    if (!registered && !exists)
        return QStringLiteral("帐套 %1 不存在").arg(dbName);
    if (exists) {
        try {
            c.dialect().dropDatabase(c, dbName);
        } catch (const DbError &e) {
            return QStringLiteral("删除帐套失败！原因：") + e.text();
        }
    }
    registry.remove(dbName);
    return {};
}

bool EnsureDemoAccountSet(Connection &c, AccountRegistry &registry)
{
    const QString name = demoAccountSetName();
    if (registry.anyOfKind(AccountKind) || registry.byName(name) || registry.byDbName(kDemoDbName))
        return false;
    if (db::DatabaseExists(c, kDemoDbName) && !db::DropDatabase(c, kDemoDbName))
        return false; // a leftover database that someone still uses
    try {
        buildDatabase(c, kDemoDbName, [](Connection &t) { maintenance::generateDemoData(t); });
    } catch (const std::exception &) {
        return false;
    }
    try {
        const int id = registry.insert(name, kDemoDbName, db::GetServerDataPath(c), AccountKind, true);
        // The demo's options row: company data and the price rule of a
        // wholesaler that sells by price levels.
        Connection demo;
        if (demo.open(c.settings(), kDemoDbName))
            demo.exec(QStringLiteral("INSERT INTO S_AccountInfo (AccountId, Status, GetPrice, CPriceRate, CorpName, "
                                     "Address, Tel, TaxRate) VALUES (:id, 1, 2, 1.2, :n, :a, :t, 13)"),
                      {{QStringLiteral("id"), id},
                       {QStringLiteral("n"), QStringLiteral("杭州惠丰商贸有限公司")},
                       {QStringLiteral("a"), QStringLiteral("杭州市拱墅区石祥路568号")},
                       {QStringLiteral("t"), QStringLiteral("0571-88061234")}});
    } catch (const DbError &) {
        db::DropDatabase(c, kDemoDbName);
        return false;
    }
    return true;
}

} // namespace zg::app
