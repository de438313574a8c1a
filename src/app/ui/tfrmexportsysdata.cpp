/*
 * Exports the open account set's system tables to a folder of .tsv files through
 * db::exportSystemData. The folder field is prefilled in the constructor and can be typed, or
 * picked with the "…" button or Alt+Down, which eventFilter() turns into chooseFolder().
 * exportNow() checks the folder and the connection, runs the export behind a wait note and cursor,
 * and reports the outcome. The dialog is accepted only when exportNow() returns true.
 */
#include "tfrmexportsysdata.h"

#include "app/appcontext.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "db/upgrade.h"
#include "framework/ui/tfrmshowmessage.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::app {

TfrmExportSysData::TfrmExportSysData(QWidget *parent) : TfrmCommonBase(parent)
{
    setObjectName(QStringLiteral("TfrmExportSysData"));
    setWindowTitle(QStringLiteral("导出系统数据"));
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("edtFolder"));
    m_folder->setMinimumWidth(420);
    m_folder->setToolTip(QStringLiteral("输入文件夹，或按 Alt+↓ 选择文件夹"));
    // Defaults to a folder in the user's home directory named "系统数据-" followed by the current
    // DBName.
    m_folder->setText(QDir::home().filePath(QStringLiteral("系统数据-") + appContext().DBName));
    m_folder->installEventFilter(this);
    m_browse = new QPushButton(QStringLiteral("…"), this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("…")) + 28);
    m_browse->setAutoDefault(false);
    // With no focus and no auto-default, Enter in the folder field triggers the default Export
    // button rather than the browse button.
    m_browse->setFocusPolicy(Qt::NoFocus);
    m_browse->setToolTip(QStringLiteral("选择文件夹(Alt+↓)"));
    auto *row = new QHBoxLayout;
    row->addWidget(m_folder, 1);
    row->addWidget(m_browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("导出到文件夹："), row);

    auto *note = new QLabel(QStringLiteral("将本帐套的系统表（单据编号、打印模板、表目录、查询定义、视图定义、模块、"
                                           "权限和版本）导出为文本文件，每个表一个 .tsv 文件，同名文件将被替换。"),
                            this);
    note->setWordWrap(true);

    m_export = new QPushButton(QStringLiteral("导出(&E)"), this);
    m_export->setObjectName(QStringLiteral("btnExport"));
    m_export->setDefault(true);
    m_close = new QPushButton(QStringLiteral("退出(&X)"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (exportNow())
            accept();
    });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_folder->setFocus();
}

bool TfrmExportSysData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_folder && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Alt+Down is consumed so the line edit does not also handle it; all other keys go on to
        // the base filter.
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier)) {
            chooseFolder();
            return true;
        }
    }
    return TfrmCommonBase::eventFilter(watched, event);
}

void TfrmExportSysData::chooseFolder()
{
    // The folder picker starts at the typed folder; cancelling returns an empty string and leaves
    // the field unchanged.
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("选择导出的文件夹"), m_folder->text());
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

bool TfrmExportSysData::exportNow()
{
    const QString folder = m_folder->text().trimmed();
    if (folder.isEmpty()) {
        ShowMsg(QStringLiteral("请输入导出的文件夹！"), MsgKind::Info);
        m_folder->setFocus();
        return false;
    }
    if (!connection()) {
        ShowMsg(QStringLiteral("导出数据失败！没有打开的帐套。"), MsgKind::Info);
        return false;
    }
    QString why;
    {
        framework::TfrmShowMessage note(nullptr, QStringLiteral("正在导出系统表数据,请稍候 ..."));
        note.showNow();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // mkpath also succeeds when the folder already exists, and it creates any missing parent
        // folders.
        if (!QDir().mkpath(folder)) {
            why = QStringLiteral("不能建立文件夹 %1").arg(folder);
        } else {
            try {
                db::exportSystemData(*connection(), folder);
            } catch (const db::DbError &e) {
                why = e.text();
            } catch (const std::exception &e) {
                why = QString::fromUtf8(e.what());
            }
        }
        QApplication::restoreOverrideCursor();
    }
    // A non-empty reason is the only sign of failure, whether it came from mkpath or from either
    // caught exception.
    if (!why.isEmpty()) {
        ShowMsg(QStringLiteral("导出数据失败！\r\n原因：") + why, MsgKind::Info);
        m_folder->setFocus();
        m_folder->selectAll();
        return false;
    }
    // The folder is shown as an absolute path, so a relative entry such as "out" appears resolved
    // against the current directory.
    ShowMsg(QStringLiteral("导出数据完成！\r\n文件夹：") + QDir::toNativeSeparators(QDir(folder).absolutePath()), MsgKind::Info);
    return true;
}

} // namespace zg::app
