/*
 * Lets the logged-in operator change his password. InitView shows the operator name from the
 * application context. confirm() checks the old password with CheckPassword, requires the new one
 * to be typed the same way twice, and then stores it with setOperatorPassword for the context's
 * OperatorCode.
 */
#include "tfrmchangepass.h"

#include "app/appcontext.h"
#include "app/operators.h"
#include "db/connection.h"
#include "db/showmsg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::app {

TfrmChangePass::TfrmChangePass(QWidget *parent) : TfrmDialogBase(parent)
{
    setWindowTitle(QStringLiteral("修改密码"));
    setObjectName(QStringLiteral("TfrmChangePass"));
    setModuleCode(QStringLiteral("frmChangePass"));

    m_operator = new QLabel(this);
    m_operator->setObjectName(QStringLiteral("lblOperator"));
    auto passwordEdit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_old = passwordEdit("edtOldPass");
    m_new = passwordEdit("edtNewPass");
    m_confirm = passwordEdit("edtConfirmPass");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操  作  员："), m_operator);
    form->addRow(QStringLiteral("旧　密　码："), m_old);
    form->addRow(QStringLiteral("新　密　码："), m_new);
    form->addRow(QStringLiteral("确认新密码："), m_confirm);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &TfrmChangePass::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChangePass::InitView()
{
    TfrmDialogBase::InitView();
    // When the rights check refuses the module, the operator label stays empty and no field takes
    // focus.
    if (RightsRefused())
        return;
    m_operator->setText(appContext().OperatorName);
    m_old->setFocus();
}

void TfrmChangePass::confirm()
{
    db::Connection *c = connection();
    if (!c)
        return;
    // The code, not the displayed name, identifies the operator for both the check and the update.
    const QString code = appContext().OperatorCode;
    // The old password is checked before the two new entries are compared, so a wrong old password
    // is reported even when the new ones differ; focus goes back to the field that failed.
    if (!CheckPassword(*c, code, m_old->text())) {
        ShowMsg(QStringLiteral("输入的旧密码不正确！"), MsgKind::Info);
        m_old->setFocus();
        return;
    }
    if (m_new->text() != m_confirm->text()) {
        ShowMsg(QStringLiteral("新密码与确认新密码不相同！ "), MsgKind::Info);
        m_new->setFocus();
        return;
    }
    setOperatorPassword(*c, code, m_new->text());
    ShowMsg(QStringLiteral("更改密码成功！"), MsgKind::Info);
    // Reached only after both checks passed and the new password was written.
    accept();
}

} // namespace zg::app
