/*
 * Thin wrappers between the backup and restore windows and the db layer. They add the suffix,
 * check the typed name, make paths absolute and turn db::DbError and other std exceptions into the
 * returned message text; an empty text means success.
 */
#include "backuprestore.h"

#include "db/backup.h"
#include "db/connection.h"
#include "db/dberror.h"

#include <QDir>
#include <QFileInfo>

namespace zg::maintenance {

QString withBackupSuffix(const QString &chosen)
{
    // An empty name comes back unchanged, so checkFileName can still report it; "a.DAT" stays as
    // it is, and "a" becomes "a.dat".
    if (chosen.isEmpty() || chosen.endsWith(QLatin1Char('.') + kBackupSuffix, Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1Char('.') + kBackupSuffix;
}

QString checkFileName(const QString &file)
{
    if (file.isEmpty())
        return QStringLiteral("请输入备份文件名！");
    const QFileInfo info(file);
    // Only a name containing a separator has its folder checked; a bare name is resolved against
    // the working folder.
    const bool hasFolder = file.contains(QLatin1Char('/')) || file.contains(QDir::separator());
    if (hasFolder && !info.absoluteDir().exists())
        return QStringLiteral("您输入的文件路径不存在！");
    return {};
}

QString backupAccountSet(db::Connection &c, const QString &dbName, const QString &file)
{
    try {
        // The path is made absolute before the db layer sees it.
        db::backupAccountDatabase(c, dbName, QFileInfo(file).absoluteFilePath());
    } catch (const db::DbError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

QString restoreAccountSet(db::Connection &c, const QString &fileIn, const QString &dbName)
{
    const QString file = QFileInfo(fileIn).absoluteFilePath();
    // The message shows the name as typed, not the absolute path.
    if (!QFileInfo(file).isFile())
        return QStringLiteral("备份文件 %1 不存在").arg(fileIn);
    try {
        const QString bad = db::checkBackupFile(file);
        if (!bad.isEmpty())
            return bad;
        // The restore must not run on a connection that uses the target:
        // it works from the registry's database and opens the target itself.
        db::Connection server;
        QString err;
        // Opened from c's own settings, so it uses the same server and login.
        if (!server.open(c.settings(), QStringLiteral("msdb"), &err))
            return err;
        db::restoreAccountDatabase(server, file, dbName);
    } catch (const db::DbError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace zg::maintenance
