/*
 * Sets up the restore window on the shared backup/restore base, with its captions and warnings,
 * and runs the restore. run() asks for confirmation before it even checks the file. It then calls
 * restoreAccountSet on the current connection, for the account set named in appContext, under a
 * wait cursor with the progress bar shown.
 */
#include "tfrmrestoredb.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "maintenance/backuprestore.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace zg::maintenance {

TfrmRestoreDB::TfrmRestoreDB(QWidget *parent)
    : TfrmBackupRestoreBase(parent, QStringLiteral("帐套名："), QStringLiteral("文件名："), QStringLiteral("恢复(&H)"),
                            {QStringLiteral("说明：1、恢复数据时请确认没有人正在使用该帐套。"),
                             QStringLiteral("　　　2、恢复数据会覆盖当前帐套的数据，在恢复前请考虑清楚。"),
                             QStringLiteral("　　　3、备份文件必须是本程序备份的帐套。")})
{
    setObjectName(QStringLiteral("TfrmRestoreDB"));
    setModuleCode(QStringLiteral("frmRestoreDB"));
    setWindowTitle(QStringLiteral("数据恢复"));
}

void TfrmRestoreDB::chooseFile()
{
    chooseInto(FileDialogKind::Open, QStringLiteral("打开备份文件"));
}

void TfrmRestoreDB::run()
{
    if (!ConfirmMsg(QStringLiteral("提示：恢复数据会覆盖现有帐套的数据。\n你真的要恢复数据吗？")))
        return;
    const QString file = checkedFileName();
    if (file.isEmpty() || !connection())
        return;
    showProgress(20);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty result means success; any other text is the reason, appended to the failure
    // message.
    const QString why = restoreAccountSet(*connection(), file, appContext().DBName);
    QApplication::restoreOverrideCursor();
    showProgress(100);
    if (why.isEmpty())
        ShowMsg(QStringLiteral("帐套恢复成功！"), MsgKind::Info);
    else
        ShowMsg(QStringLiteral("帐套恢复不成功！请确认没有人正在使用该帐套。\n原因：") + why, MsgKind::Info);
    hideProgress();
}

} // namespace zg::maintenance
