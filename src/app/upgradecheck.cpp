/*
 * Runs the start-up check of an account set's version. A current version ends at once. A newer or
 * unrecognised one gives an error and Failed. An older one needs a yes and a system manager; then
 * the set is backed up, upgraded and the connection reopened. Every failure after the decision
 * goes through one helper that ends the progress display and names the reason. At static
 * initialisation the file also registers the template maker the db layer uses during upgrades.
 */
#include "upgradecheck.h"

#include "deliveredtemplates.h"
#include "db/accountdatabase.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "db/upgrade.h"
#include "framework/rights.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace zg::app {

namespace {
/// The upgrade delivers the "标准样式" templates that new account sets get
/// (deliveredtemplates.h); set once this file is part of a program.
const bool kTemplatesForUpgrades = [] {
    // The lambda runs during dynamic initialisation of this file, so the maker is in place before
    // any upgrade call.
    db::setTemplateMaker([](db::Connection &c) { return app::deliveredTemplates(c); });
    return true;
}();
} // namespace

QString upgradeQuestion()
{
    return QStringLiteral("系统发现该帐套的版本不是最新的，系统将升级该帐套。\r\n升级帐套之前要求：\r\n"
                          "1、请确认没有任何工作站在使用该帐套。\r\n2、强烈建议先做数据备份。\r\n\r\n"
                          "您现在就升级该帐套吗？");
}

QString defaultUpgradeBackupFolder()
{
    // writableLocation can return an empty string; the home-based path is the fallback.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/ZhangguiBackups");
}

UpgradeResult CheckUpgrade(db::Connection &c, const QString &dbName, const QString &operatorCode,
                           const std::function<void(const QString &)> &progress, const QString &backupFolder,
                           QString *backupFile)
{
    const double version = db::accountVersion(c);
    switch (db::versionState(version)) {
    case db::VersionState::Current:
        return UpgradeResult::NothingDone;
    case db::VersionState::Newer:
        ShowMsg(QStringLiteral("该帐套的版本（%1）比本程序的版本（%2）新，本程序不能使用该帐套。\r\n请使用新版本的程序。")
                    .arg(db::versionText(version), db::versionText(db::kSchemaVersion)),
                MsgKind::Error);
        return UpgradeResult::Failed;
    case db::VersionState::Unknown:
        ShowMsg(QStringLiteral("该帐套的版本（%1）不可识别，本程序不能使用该帐套。").arg(db::versionText(version)),
                MsgKind::Error);
        return UpgradeResult::Failed;
    case db::VersionState::Older:
        break;
    }
    // The same text closes both refusals below.
    const QString notUpgraded = QStringLiteral("帐套未升级，本程序不能使用版本 %1 的帐套。").arg(db::versionText(version));
    // The question is asked before the rights check, so a non-manager answers first and is then
    // refused.
    if (!ConfirmMsg(upgradeQuestion(), QStringLiteral("提示"))) {
        ShowMsg(notUpgraded, MsgKind::Info);
        return UpgradeResult::Failed;
    }
    if (!framework::IsSysManager(c, operatorCode)) {
        ShowMsg(QStringLiteral("您不是系统管理员,不能升级该帐套！\r\n") + notUpgraded, MsgKind::Info);
        return UpgradeResult::Failed;
    }

    // An empty text ends the progress display before the last message.
    auto fail = [&progress](const QString &why) {
        if (progress)
            progress(QString());
        ShowMsg(QStringLiteral("升级帐套失败！失败原因：") + why, MsgKind::Error);
        return UpgradeResult::Failed;
    };
    // The backup first: the upgrade changes the account set in place.
    const QString folder = backupFolder.isEmpty() ? defaultUpgradeBackupFolder() : backupFolder;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("不能建立备份文件夹 %1").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The name joins the database name, the old version and the local time to the second.
    const QString file = QDir(folder).filePath(
        QStringLiteral("%1-%2-升级前-%3.dat")
            .arg(dbName, db::versionText(version), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    try {
        if (progress)
            progress(QStringLiteral("正在升级：备份帐套到 %1").arg(file));
        // A backup failure returns before the upgrade, so the set is untouched.
        db::backupAccountDatabase(c, dbName, file);
    } catch (const db::DbError &e) {
        return fail(QStringLiteral("备份帐套失败：") + e.text());
    }
    // Reported once the backup exists, even if the upgrade then fails.
    if (backupFile)
        *backupFile = file;
    try {
        db::upgradeAccountDatabase(c, progress);
    } catch (const db::DbError &e) {
        return fail(e.text());
    } catch (const std::exception &e) {
        // Any other standard exception also ends as Failed, with its what() text.
        return fail(QString::fromUtf8(e.what()));
    }
    // Statements this connection kept were prepared on the old structure.
    QString err;
    // A failed reopen is reported through the same failure path, with the connection's own error
    // text.
    if (!c.reopen(&err))
        return fail(err);
    if (progress)
        progress(QString());
    ShowMsg(QStringLiteral("帐套已从版本 %1 升级到版本 %2。\r\n升级前的备份：%3")
                .arg(db::versionText(version), db::versionText(db::kSchemaVersion), file),
            MsgKind::Info);
    return UpgradeResult::Upgraded;
}

} // namespace zg::app
