/*
 * Account-set clearing tool. The constructor lays out the explanation, the keep-basic-data box and
 * the shared removal controls, whose OK button leads to confirm. InitView drops the module code
 * and admits only system managers. confirm asks the operator, offers a backup, then runs
 * clearAccountSet through runRemoval and closes the window on success.
 */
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
    m_controls = removalControls(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(warning);
    layout->addWidget(m_keep);
    layout->addWidget(m_controls.progress);
    layout->addStretch(1);
    layout->addLayout(m_controls.buttons);
    resize(460, 220);

    connect(m_controls.ok, &QPushButton::clicked, this, &TfrmClearData::confirm);
}

void TfrmClearData::InitView()
{
    // A tool: no module code of its own, so no module rights and no log
    // lines; only system managers may use it.
    setModuleCode({});
    TfrmCommonBase::InitView();
    // A refused operator returns before focus is set; the form is already queued to close.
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
    // A false result from offerBackup cancels the clearing.
    if (!offerBackup(this, *connection()))
        return;
    // The check box is read inside the lambda, so its state when the work runs chooses between
    // emptying everything and keeping basic data. An empty failure text means success.
    const QString failure = runRemoval(m_controls, 0, [this](const std::function<void(int)> &progress) {
        clearAccountSet(*connection(), m_keep->isChecked(), progress);
    });
    if (!failure.isEmpty()) {
        ShowMsg(QStringLiteral("清除数据失败，帐套没有改变。\n原因：") + failure, MsgKind::Info);
        return;
    }
    ShowMsg(QStringLiteral("清除数据成功！"), MsgKind::Info);
    // Success closes the window with accept; a failure leaves it open.
    accept();
}

} // namespace zg::maintenance
