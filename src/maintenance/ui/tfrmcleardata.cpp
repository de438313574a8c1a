#include "tfrmcleardata.h"

#include "db/dberror.h"
#include "db/showmsg.h"
#include "maintenance/accountclear.h"
#include "maintenance/ui/backupoffer.h"
#include "maintenance/ui/sysmanageronly.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::maintenance {

TfrmClearData::TfrmClearData(QWidget *parent) : TfrmCommonBase(parent)
{
    setObjectName(QStringLiteral("TfrmClearData"));
    setWindowTitle(QStringLiteral("帐套清空"));

    auto *text = new QLabel(
        QStringLiteral("帐套清空将删除该帐套的所有数据。如果你想保留基本资料，请选择下面的保留基本资料选项。"), this);
    text->setWordWrap(true);
    auto *warning = new QLabel(QStringLiteral("注意：在清空帐套之前，请先备份数据！"), this);
    warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_keep = new QCheckBox(QStringLiteral("保留基本资料(&K)"), this);
    m_keep->setObjectName(QStringLiteral("chkKeepBase"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);

    m_ok = new QPushButton(QStringLiteral("确定(&Y)"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(warning);
    layout->addWidget(m_keep);
    layout->addWidget(m_progress);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(460, 220);

    connect(m_ok, &QPushButton::clicked, this, &TfrmClearData::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmClearData::InitView()
{
    // A tool: no module code of its own, so no module rights and no log
    // lines; only system managers may use it.
    setModuleCode({});
    TfrmCommonBase::InitView();
    if (!admitSysManagerOnly(this))
        return;
    m_keep->setFocus();
}

void TfrmClearData::confirm()
{
    if (!connection())
        return;
    if (!ConfirmMsg(QStringLiteral("帐套清空将删除该帐套的所有数据。您真的要清空帐套吗？")))
        return;
    if (!offerBackup(this, *connection()))
        return;
    m_progress->setValue(0);
    m_progress->setVisible(true);
    m_ok->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        clearAccountSet(*connection(), m_keep->isChecked(), [this](int p) {
            m_progress->setValue(p);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception &e) {
        const auto *db = dynamic_cast<const db::DbError *>(&e);
        failure = db ? db->text() : QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    m_progress->setVisible(false);
    m_ok->setEnabled(true);
    if (!failure.isEmpty()) {
        ShowMsg(QStringLiteral("清除数据失败，帐套没有改变。\n原因：") + failure, MsgKind::Info);
        return;
    }
    ShowMsg(QStringLiteral("清除数据成功！"), MsgKind::Info);
    accept();
}

} // namespace zg::maintenance
