#pragma once

#include "framework/ui/tfrmcommonbase.h"
#include "maintenance/ui/filechooser.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zg::maintenance {

/// What the backup and the restore window share: the account set's name
/// (read only), a file field with a "…" button (also Alt+Down in the
/// field), the action button and "退出", a progress bar shown while the work
/// runs, and the window's notes.
class TfrmBackupRestoreBase : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    TfrmBackupRestoreBase(QWidget *parent, const QString &nameCaption, const QString &fileCaption,
                          const QString &actionText, const QStringList &notes);

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;

    /// Runs the dialog of `kind` and puts its answer into the file field
    /// (through `adjust` for the save dialog's name).
    void chooseInto(FileDialogKind kind, const QString &title);
    /// The action of the window ("备份" or "恢复").
    virtual void run() = 0;
    /// The trimmed file name, or empty after telling the operator why it
    /// cannot be used (focus back in the field).
    QString checkedFileName();
    /// Shows the progress bar at `percent` and lets it paint.
    void showProgress(int percent);
    void hideProgress();
    virtual void chooseFile() = 0;

    QLineEdit *m_accSet;
    QLineEdit *m_file;
    QPushButton *m_browse;
    QPushButton *m_action;
    QPushButton *m_close;
    QProgressBar *m_progress;
};

} // namespace zg::maintenance
