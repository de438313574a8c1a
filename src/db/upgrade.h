#pragma once

#include "accountdatabase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zg::db {

class Connection;

/// Versions of the account-set structure and how an account set of an
/// earlier version is brought up to the version of this program (see
/// docs/accountsets.md, Versions and upgrades).
///
/// An upgrade runs in one transaction on the account database:
///  1. the `before` work of every step newer than the account set, in order
///     (changes that need the old structure: renaming, moving data out of a
///     column that goes away);
///  2. the structure: every declared table that is missing is created, every
///     declared column that is missing is added with its default (both only
///     when a step due lists them as added), missing
///     indexes are created; a table or column the account set has and the
///     schema does not declare stops the upgrade (a step must say what
///     becomes of it); the helper functions are installed again and every
///     view is dropped and created again;
///  3. the dictionary: S_Tables, Q_QueryField, Q_ModuleQuery, S_VTable,
///     S_ModuleGroupRight, S_Module, S_ModuleGroup and S_Right are rewritten
///     from the program's dictionary; bill kinds missing in B_BillNo are
///     added (the counters of the others stay); delivered print templates
///     are added unless the account set has its own of the same module and
///     name;
///  4. the `after` work of the same steps, in order (filling new columns
///     from old data);
///  5. S_Version becomes kSchemaVersion.
/// Any failure rolls all of it back.
struct UpgradeStep
{
    double version;          ///< the version this step leads to
    QString what;            ///< what changed, for the log and the docs
    /// Tables ("D_AdjustSPrice") and columns ("B_Client.FirstPreReceive")
    /// this version added. Only these may be missing in an account set of
    /// an earlier version; any other missing table or column is damage and
    /// stops the upgrade.
    QStringList added;
    std::function<void(Connection &)> before;
    std::function<void(Connection &)> after;
};

/// The steps of every version after the oldest one, in ascending order;
/// the last one leads to kSchemaVersion.
const QList<UpgradeStep> &upgradeSteps();

/// The oldest version an account set may have and still be upgraded.
inline constexpr double kOldestUpgradableVersion = 1.0;

/// Where an account set stands against this program.
enum class VersionState { Current, Older, Newer, Unknown };

/// The version in S_Version of the current database of `c`; -1 when the
/// table or its row is missing. Throws DbError when it cannot be read.
double accountVersion(Connection &c);
/// How `version` compares with kSchemaVersion (Unknown: no version, or older
/// than kOldestUpgradableVersion).
VersionState versionState(double version);
/// A version as text, e.g. "1.1".
QString versionText(double version);

/// Reports what the upgrade is doing ("正在升级：表 B_Client" ...).
using UpgradeProgress = std::function<void(const QString &text)>;

/// Upgrades the current account database of `c` to kSchemaVersion as
/// described above, inside one transaction (nested in the caller's when
/// there is one). Throws DbError with the reason, in Chinese, when the
/// account set is not older than the program, is of an unknown version, or
/// a step fails; then nothing has changed.
void upgradeAccountDatabase(Connection &c, const UpgradeProgress &progress = {});

/// A print template delivered with the program.
struct DeliveredTemplate
{
    QString moduleId;
    QString name;
    QByteArray data;
};
/// Makes the print templates the program delivers for the account set on
/// the connection, whose dictionary is already the program's (the
/// "标准样式" of each printable module, built in the application layer).
using TemplateMaker = std::function<QList<DeliveredTemplate>(Connection &)>;
/// Sets the maker the upgrade uses (the programs set app's at start);
/// without one only the M_Report rows of the dictionary seed are delivered.
void setTemplateMaker(TemplateMaker maker);
/// The print templates the program delivers for the account set on `c`:
/// M_Report rows of the dictionary seed (none today) and those of the
/// template maker.
QList<DeliveredTemplate> deliveredTemplates(Connection &c);
/// Adds each delivered template unless M_Report already holds one of the
/// same module and name: the account set's own templates win. Returns how
/// many were added.
int mergeDeliveredTemplates(Connection &c, const QList<DeliveredTemplate> &delivered);

/// A digest of everything an upgrade brings into an account set: the
/// declared tables, columns, indexes and views, the helper functions, and
/// the dictionary seed of the tables the upgrade rewrites. A test keeps the
/// digest of kSchemaVersion, so a change of any of these without a new
/// version (and step) is noticed.
QString upgradeFingerprint();

/// The system tables written by the system-data export, in this order.
QStringList systemDataTables();
/// Writes each system table of the current account database of `c` into
/// `folder` as `<table>.tsv` (the format of the dictionary seed files:
/// header line, tab-separated, `\N` for NULL, `\t` `\n` `\\` escaped, blobs
/// as `\x` and hexadecimal digits) plus `README.txt` naming the account
/// set, its version and the time. Every table is read (as of one moment)
/// before the first file is written; each file replaces its old copy
/// whole. Throws DbError.
void exportSystemData(Connection &c, const QString &folder);

} // namespace zg::db
