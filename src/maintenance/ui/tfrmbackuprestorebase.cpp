/*
 * Shared body of the backup-style windows. The constructor lays out the account-set field, the
 * file row, the progress bar, the notes and the buttons, and wires the browse and action buttons
 * to the subclass's chooseFile and run. InitView fills in the account-set name once rights are
 * granted, and the event filter turns Alt+Down in the file field into chooseFile. Subclasses call
 * chooseInto, checkedFileName and showProgress/hideProgress from their run.
 */
#include "tfrmbackuprestorebase.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "maintenance/backuprestore.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::maintenance {

TfrmBackupRestoreBase::TfrmBackupRestoreBase(QWidget *parent, const QString &nameCaption,
                                             const QString &fileCaption, const QString &actionText,
                                             const QStringList &notes)
    : TfrmCommonBase(parent)
{
    m_accSet = new QLineEdit(this);
    m_accSet->setObjectName(QStringLiteral("edtAccSet"));
    m_accSet->setReadOnly(true);
    // Read only and out of the tab order, so focus lands on the file field instead.
    m_accSet->setFocusPolicy(Qt::NoFocus);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtFileName"));
    m_file->setMinimumWidth(360);
    m_file->setToolTip(QStringLiteral("输入文件名，或按 Alt+↓ 选择文件"));
    // Needed so that eventFilter sees this field's key presses.
    m_file->installEventFilter(this);
    m_browse = new QPushButton(QStringLiteral("…"), this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    // Kept from being the dialog's default button and from taking focus, so Enter in the file
    // field never opens the chooser.
    m_browse->setAutoDefault(false);
    m_browse->setFocusPolicy(Qt::NoFocus);
    m_browse->setToolTip(QStringLiteral("选择文件(Alt+↓)"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);

    auto *form = new QFormLayout;
    form->addRow(nameCaption, m_accSet);
    form->addRow(fileCaption, fileRow);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);

    auto *noteBox = new QVBoxLayout;
    for (const QString &n : notes) {
        auto *l = new QLabel(n, this);
        l->setWordWrap(true);
        noteBox->addWidget(l);
    }

    m_action = new QPushButton(actionText, this);
    m_action->setObjectName(QStringLiteral("btnAction"));
    m_close = new QPushButton(QStringLiteral("退出(&X)"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_action);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_progress);
    layout->addLayout(noteBox);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The lambdas call the virtuals at click time, when the subclass is fully built; the
    // constructor itself must not call them.
    connect(m_browse, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(m_action, &QPushButton::clicked, this, [this] { run(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBackupRestoreBase::InitView()
{
    TfrmCommonBase::InitView();
    if (RightsRefused())
        return;
    m_accSet->setText(appContext().AccSetName);
    m_file->setFocus();
}

bool TfrmBackupRestoreBase::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_file && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Alt+Down in the file field opens the chooser; returning true keeps the key from reaching
        // the line edit.
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
            chooseFile();
            return true;
        }
    }
    return TfrmCommonBase::eventFilter(o, e);
}

void TfrmBackupRestoreBase::chooseInto(FileDialogKind kind, const QString &title)
{
    const QString filter = QStringLiteral("备份文件 (*.%1)").arg(kBackupSuffix);
    const QString chosen = maintenance::chooseFile(this, kind, title, filter);
    // A cancelled dialog returns an empty name and leaves the field untouched.
    if (chosen.isEmpty())
        return;
    // Only names from the save dialog go through withBackupSuffix; a file picked in the open
    // dialog is used as chosen.
    m_file->setText(kind == FileDialogKind::Save ? withBackupSuffix(chosen) : chosen);
    m_file->setFocus();
}

QString TfrmBackupRestoreBase::checkedFileName()
{
    const QString file = m_file->text().trimmed();
    // An empty reason from checkFileName means the name can be used.
    const QString why = checkFileName(file);
    if (!why.isEmpty()) {
        ShowMsg(why, MsgKind::Info);
        m_file->setFocus();
        return {};
    }
    return file;
}

void TfrmBackupRestoreBase::showProgress(int percent)
{
    m_progress->setValue(percent);
    m_progress->setVisible(true);
    // Lets the bar paint during blocking work while user input stays queued, so a click during the
    // work cannot re-enter run midway.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmBackupRestoreBase::hideProgress()
{
    m_progress->setVisible(false);
}

} // namespace zg::maintenance
