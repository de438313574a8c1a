#pragma once

#include <QString>
#include <functional>

class QDialog;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zg::db {
class Connection;
}

namespace zg::maintenance {

/// Offers a backup of the open account set before an operation that
/// removes data: asks, and on "yes" asks for the file and writes it.
/// Returns true when the operation may go on (backed up, or the operator
/// chose to go on without); false when the operator cancelled the file
/// chooser or the backup failed (the reason was shown).
bool offerBackup(QWidget *parent, db::Connection &c);

/// What the windows that remove data share below their options: a hidden
/// progress bar and the row "确定(&Y)" / "取消" (Esc; closes the dialog).
struct RemovalControls
{
    QProgressBar *progress = nullptr;
    QPushButton *ok = nullptr;
    QHBoxLayout *buttons = nullptr;
};
RemovalControls removalControls(QDialog *dialog);

/// Runs `work` (which reports progress in percent) with the progress bar
/// shown from `start`, "确定" disabled and the wait cursor, painting but
/// taking no input meanwhile. Returns the failure's text, empty when the
/// work succeeded.
QString runRemoval(const RemovalControls &controls, int start,
                   const std::function<void(const std::function<void(int)> &progress)> &work);

} // namespace zg::maintenance
