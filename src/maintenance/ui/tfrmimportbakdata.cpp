/*
 * Backup-merge window that reuses the backup/restore form with an open-file chooser. Its run
 * checks the name and asks for confirmation. It then calls mergeBackup with a progress callback
 * and reports how many records were added in total.
 */
#include "tfrmimportbakdata.h"

#include "db/dberror.h"
#include "db/showmsg.h"
#include "maintenance/backupmerge.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace zg::maintenance {

TfrmImportBakData::TfrmImportBakData(QWidget *parent)
    : TfrmBackupRestoreBase(parent, QStringLiteral("帐套名："), QStringLiteral("文件名："), QStringLiteral("导入(&O)"),
                            {QStringLiteral("说明：1、当前帐套中没有的记录从备份文件中加入，已有的记录保持不变。"),
                             QStringLiteral("　　　2、库存数量取备份文件中的数量。"),
                             QStringLiteral("　　　3、备份文件必须是本程序备份的帐套。")})
{
    setObjectName(QStringLiteral("TfrmImportBakData"));
    setModuleCode(QStringLiteral("frmExportAccount"));
    setWindowTitle(QStringLiteral("导入备份数据"));
}

void TfrmImportBakData::chooseFile()
{
    chooseInto(FileDialogKind::Open, QStringLiteral("打开备份文件"));
}

void TfrmImportBakData::run()
{
    // Only emptiness is checked here, not checkedFileName's rules.
    const QString file = m_file->text().trimmed();
    if (file.isEmpty()) {
        ShowMsg(QStringLiteral("文件名不能为空！"), MsgKind::Info);
        m_file->setFocus();
        return;
    }
    if (!connection()
        || !ConfirmMsg(QStringLiteral("导入备份数据会把备份中的记录加入当前帐套，库存数量将取备份中的数量。\n确定要导入吗？")))
        return;
    showProgress(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    MergedRows merged;
    try {
        merged = mergeBackup(*connection(), file, [this](int p) { showProgress(p); });
    } catch (const std::exception &e) {
        // Any std::exception becomes the failure text: a db::DbError gives its own text, and other
        // exceptions give their what() read as UTF-8.
        const auto *db = dynamic_cast<const db::DbError *>(&e);
        failure = db ? db->text() : QString::fromUtf8(e.what());
    }
    // The cursor and the bar are reset before any message, on success and on failure alike.
    QApplication::restoreOverrideCursor();
    hideProgress();
    if (!failure.isEmpty()) {
        ShowMsg(QStringLiteral("导入备份数据失败，当前帐套没有改变。\n原因：") + failure, MsgKind::Info);
        return;
    }
    int rows = 0;
    // Every count in merged is summed into the total shown, for example 3 and 4 give 7 records.
    for (int n : std::as_const(merged))
        rows += n;
    ShowMsg(QStringLiteral("导入数据成功！共加入 %1 条记录。").arg(rows), MsgKind::Info);
}

} // namespace zg::maintenance
