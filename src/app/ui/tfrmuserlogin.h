#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zg::app {

/// The operator login ("用户登录"): the operators of the account database
/// current on the connection, listed by name and keyed by code, and a
/// password. A wrong password keeps the dialog open; the number of attempts
/// is not limited. On success the operator's code and name go into the
/// application context.
class TfrmUserLogin : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmUserLogin(QWidget *parent = nullptr);

    /// True once an operator logged in.
    bool loggedIn() const { return m_loggedIn; }

    /// (code, name) of the operators of the current database in the order of
    /// their ids; only system managers when `sysManagersOnly`.
    static QList<QPair<QString, QString>> operators(db::Connection &c, bool sysManagersOnly);

protected:
    /// What a successful login does: here set OperatorCode and OperatorName.
    virtual void acceptLogin(const QString &code, const QString &name);
    /// Fills the list; the administrator login lists system managers only.
    virtual void fillOperators();

    void InitView() override;

    QComboBox *m_user;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;

private:
    void confirm();

    bool m_loggedIn = false;
};

/// The administrator login that guards the deletion of an account set: the
/// first system manager of the current database is preset and cannot be
/// changed; only his password is asked for. Sets nothing in the context.
class TfrmAdminLogin : public TfrmUserLogin
{
    Q_OBJECT
public:
    explicit TfrmAdminLogin(QWidget *parent = nullptr);

protected:
    void acceptLogin(const QString &code, const QString &name) override;
    void fillOperators() override;
};

} // namespace zg::app
