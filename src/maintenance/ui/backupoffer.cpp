/*
 * Shared steps of the windows that remove data. offerBackup first writes a backup of the open
 * account set if the operator wants one, and removalControls builds the hidden progress bar and
 * the button row. runRemoval then runs the removal with those controls locked and returns any
 * failure as text.
 */
#include "backupoffer.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "maintenance/backuprestore.h"
#include "maintenance/ui/filechooser.h"

#include "db/dberror.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace zg::maintenance {

bool offerBackup(QWidget *parent, db::Connection &c)
{
    // Answering no means going on without a backup, hence true.
    if (!ConfirmMsg(QStringLiteral("删除的数据不能还原。是否先备份当前帐套？")))
        return true;
    const QString chosen = chooseFile(parent, FileDialogKind::Save, QStringLiteral("保存备份文件"),
                                      QStringLiteral("备份文件 (*.%1)").arg(kBackupSuffix));
    if (chosen.isEmpty())
        return false;
    // The backup suffix is added when missing, then the name is checked; a bad name is shown and
    // stops the operation.
    const QString file = withBackupSuffix(chosen.trimmed());
    const QString bad = checkFileName(file);
    if (!bad.isEmpty()) {
        ShowMsg(bad, MsgKind::Info);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // backupAccountSet returns an empty text on success, otherwise the reason.
    const QString why = backupAccountSet(c, appContext().DBName, file);
    QApplication::restoreOverrideCursor();
    if (!why.isEmpty()) {
        ShowMsg(QStringLiteral("帐套备份不成功！\n原因：") + why, MsgKind::Info);
        return false;
    }
    return true;
}

RemovalControls removalControls(QDialog *dialog)
{
    RemovalControls c;
    c.progress = new QProgressBar(dialog);
    c.progress->setObjectName(QStringLiteral("pbProgress"));
    c.progress->setRange(0, 100);
    c.progress->setVisible(false);
    c.ok = new QPushButton(QStringLiteral("确定(&Y)"), dialog);
    c.ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel does not become the default button when focused, so Enter does not cancel.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    c.buttons = new QHBoxLayout;
    c.buttons->addStretch(1);
    c.buttons->addWidget(c.ok);
    c.buttons->addWidget(cancel);
    return c;
}

QString runRemoval(const RemovalControls &controls, int start,
                   const std::function<void(const std::function<void(int)> &progress)> &work)
{
    controls.progress->setValue(start);
    controls.progress->setVisible(true);
    controls.ok->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        // Each progress report repaints the bar while user input is held back, so the dialog
        // cannot be used while the work runs.
        work([bar = controls.progress](int p) {
            bar->setValue(p);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const db::DbError *>(&e);
        // Database errors give their own text; other exceptions give what() read as UTF-8.
        failure = db ? db->text() : QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    controls.progress->setVisible(false);
    controls.ok->setEnabled(true);
    return failure;
}

} // namespace zg::maintenance
