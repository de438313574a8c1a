#pragma once

#include "db/serversettings.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace zg::db {
class Connection;
}

namespace zg::app {

/// The account-set kind this program writes into AccountSet.Status and the
/// only kind the chooser accepts.
constexpr int AccountKind = 3;
/// Refusal of an account set registered with another Status than AccountKind.
inline const QString kWrongAccountKind = QStringLiteral("软件版本与帐套不符！不能使用该帐套。");

/// One row of the registry table `AccountSet`.
struct AccountSetInfo
{
    int accSetId = 0;
    QString accSetName;
    QString dbName;
    QString sqlPath;
    int status = 0;
    bool isPos = false;
    bool preview = true;
};

/// The registry of account sets in `msdb`, over a connection of its own, so
/// that it can be read while the shared connection is on an account
/// database (a server need not support queries across databases).
class AccountRegistry
{
public:
    explicit AccountRegistry(const db::ServerSettings &settings);
    ~AccountRegistry();

    /// Opens the registry connection and creates the table when missing.
    /// Throws DbError when the server cannot be reached.
    db::Connection &connection();

    QList<AccountSetInfo> list();
    std::optional<AccountSetInfo> byId(int accSetId);
    std::optional<AccountSetInfo> byDbName(const QString &dbName);
    std::optional<AccountSetInfo> byName(const QString &name);
    /// True when a row has this name or this database name.
    bool nameOrDbTaken(const QString &name, const QString &dbName);
    /// True when a row has this database name in any case.
    bool dbNameTaken(const QString &dbName);
    bool anyOfKind(int status);

    /// Inserts a row; `Preview` comes from the column default. Returns the
    /// id the server assigned.
    int insert(const QString &name, const QString &dbName, const QString &sqlPath, int status, bool isPos);
    void remove(const QString &dbName);
    void setIsPos(int accSetId, bool isPos);
    /// True when another row than `accSetId` has IsPos 1.
    bool otherIsPos(int accSetId);

private:
    db::ServerSettings m_settings;
    std::unique_ptr<db::Connection> m_conn;
};

} // namespace zg::app
