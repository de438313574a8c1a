/*
 * A modal operator login. The constructor builds a user combo box and a password field. InitView
 * fills the combo box through the virtual fillOperators and focuses the password. OK runs confirm,
 * which checks the password for the chosen operator's code. On success it sets the logged-in flag,
 * calls the virtual acceptLogin and then accepts. Otherwise it shows a message and the dialog
 * stays open. TfrmAdminLogin overrides both hooks: it lists only system managers, fixes the choice
 * on the first one and writes nothing on success. showUserLogin runs the plain login on a given
 * connection and reports whether it succeeded.
 */
#include "tfrmuserlogin.h"

#include "dialogs.h"
#include "app/appcontext.h"
#include "app/operators.h"
#include "app/rights_admin.h"
#include "db/connection.h"
#include "db/showmsg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::app {

namespace {
// One message covers every failed confirm: a missing connection, an empty list and a wrong
// password.
const QString kWrongPassword = QStringLiteral("输入的密码不正确！ ");
}

QList<QPair<QString, QString>> TfrmUserLogin::operators(db::Connection &c, bool sysManagersOnly)
{
    return operatorList(c, sysManagersOnly);
}

TfrmUserLogin::TfrmUserLogin(QWidget *parent) : TfrmDialogBase(parent)
{
    setWindowTitle(QStringLiteral("用户登录"));
    setObjectName(QStringLiteral("TfrmUserLogin"));

    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("cboUser"));
    // Not editable, so only a listed operator can be chosen, and its code is always the item data.
    m_user->setEditable(false);
    m_user->setMinimumWidth(200);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), m_user);
    form->addRow(QStringLiteral("密　码："), m_password);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // OK goes to confirm rather than straight to accept, so a failed check can keep the dialog
    // open.
    connect(m_ok, &QPushButton::clicked, this, &TfrmUserLogin::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmUserLogin::InitView()
{
    // fillOperators is virtual, so the administrator login fills its own list here; it needs the
    // connection already set.
    TfrmDialogBase::InitView();
    fillOperators();
    m_password->setFocus();
}

void TfrmUserLogin::fillOperators()
{
    m_user->clear();
    if (!connection())
        return;
    // The name is shown and the code is kept as item data; confirm reads the code back.
    for (const auto &[code, name] : operators(*connection(), false))
        m_user->addItem(name, code);
    // An empty list leaves index -1 and an empty current text, which confirm refuses.
    m_user->setCurrentIndex(m_user->count() > 0 ? 0 : -1);
}

void TfrmUserLogin::confirm()
{
    const QString name = m_user->currentText();
    const QString code = name.isEmpty() ? QString() : m_user->currentData().toString();
    if (connection() && !code.isEmpty() && CheckPassword(*connection(), code, m_password->text())) {
        m_loggedIn = true;
        // acceptLogin runs before accept, so the context holds the operator before exec returns to
        // the caller.
        acceptLogin(code, name);
        accept();
        return;
    }
    ShowMsg(kWrongPassword, MsgKind::Info);
    // Selecting the old text lets the next try simply overwrite it.
    m_password->selectAll();
    m_password->setFocus();
}

void TfrmUserLogin::acceptLogin(const QString &code, const QString &name)
{
    AppContext &ctx = appContext();
    ctx.OperatorCode = code;
    ctx.OperatorName = name;
}

TfrmAdminLogin::TfrmAdminLogin(QWidget *parent) : TfrmUserLogin(parent)
{
    setObjectName(QStringLiteral("TfrmAdminLogin"));
}

void TfrmAdminLogin::fillOperators()
{
    m_user->clear();
    if (connection()) {
        for (const auto &[code, name] : operators(*connection(), true))
            m_user->addItem(name, code);
    }
    // Only the first system manager's password is asked for.
    m_user->setCurrentIndex(m_user->count() > 0 ? 0 : -1);
    // Disabled so the preset first system manager cannot be swapped for another.
    m_user->setEnabled(false);
}

// Intentionally empty: the administrator login only verifies the password and leaves the context's
// operator as it was.
void TfrmAdminLogin::acceptLogin(const QString &, const QString &) {}

} // namespace zg::app

namespace zg::app {

bool showUserLogin(db::Connection &c, QWidget *parent)
{
    TfrmUserLogin dlg(parent);
    dlg.SetConnection(&c);
    dlg.exec();
    // False when the dialog was cancelled or closed without a successful login.
    return dlg.loggedIn();
}

} // namespace zg::app
