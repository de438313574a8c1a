/*
 * Backup window built on the shared backup/restore form, with its own captions and notes. The
 * operator picks a file to save to, then run calls backupAccountSet on the open connection for the
 * current database name and reports the outcome.
 */
#include "tfrmbackupdb.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "maintenance/backuprestore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace zg::maintenance {

TfrmBackupDB::TfrmBackupDB(QWidget *parent)
    : TfrmBackupRestoreBase(parent, QStringLiteral("备份帐套名："), QStringLiteral("备份文件名："),
                            QStringLiteral("备份(&B)"),
                            {QStringLiteral("说明：1、备份可防止因意外而造成的数据损失，建议常备份。"),
                             QStringLiteral("　　　2、建议在无人使用该帐套时进行备份。"),
                             QStringLiteral("　　　3、备份文件保存在运行本程序的电脑上。")})
{
    setObjectName(QStringLiteral("TfrmBackupDB"));
    setModuleCode(QStringLiteral("frmBackupDB"));
    setWindowTitle(QStringLiteral("数据备份"));
}

void TfrmBackupDB::chooseFile()
{
    chooseInto(FileDialogKind::Save, QStringLiteral("保存备份文件"));
}

void TfrmBackupDB::run()
{
    const QString file = checkedFileName();
    if (file.isEmpty() || !connection())
        return;
    // No progress callback is passed, so the bar shows 20 before the single blocking call and 100
    // after it. An empty returned reason means success.
    showProgress(20);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString why = backupAccountSet(*connection(), appContext().DBName, file);
    QApplication::restoreOverrideCursor();
    showProgress(100);
    if (why.isEmpty())
        ShowMsg(QStringLiteral("帐套备份成功！"), MsgKind::Info);
    else
        ShowMsg(QStringLiteral("帐套备份不成功！\n原因：") + why, MsgKind::Info);
    hideProgress();
}

} // namespace zg::maintenance
