#include "backupoffer.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "maintenance/backuprestore.h"
#include "maintenance/ui/filechooser.h"

#include <QApplication>

namespace zg::maintenance {

bool offerBackup(QWidget *parent, db::Connection &c)
{
    if (!ConfirmMsg(QStringLiteral("删除的数据不能还原。是否先备份当前帐套？")))
        return true;
    const QString chosen = chooseFile(parent, FileDialogKind::Save, QStringLiteral("保存备份文件"),
                                      QStringLiteral("备份文件 (*.%1)").arg(kBackupSuffix));
    if (chosen.isEmpty())
        return false;
    const QString file = withBackupSuffix(chosen.trimmed());
    const QString bad = checkFileName(file);
    if (!bad.isEmpty()) {
        ShowMsg(bad, MsgKind::Info);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString why = backupAccountSet(c, appContext().DBName, file);
    QApplication::restoreOverrideCursor();
    if (!why.isEmpty()) {
        ShowMsg(QStringLiteral("帐套备份不成功！\n原因：") + why, MsgKind::Info);
        return false;
    }
    return true;
}

} // namespace zg::maintenance
