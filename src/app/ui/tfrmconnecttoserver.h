#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace zg::app {

/// "设置服务器连接": where the account sets live, either a data folder on
/// this computer or a PostgreSQL server with a login. "确定" tries the
/// connection and writes Connection.ini only when it works. The saved values
/// are never shown: the dialog opens with an empty server name and password.
class TfrmConnectToServer : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    /// `iniPath` is the Connection.ini that "确定" writes; its backend (not its
    /// values) preselects the kind of server.
    explicit TfrmConnectToServer(const QString &iniPath, QWidget *parent = nullptr);

    /// True when a working setting was saved.
    bool saved() const { return m_saved; }

private:
    void backendChanged();
    void confirm();

    QString m_iniPath;
    bool m_saved = false;
    QRadioButton *m_sqlite;
    QRadioButton *m_postgres;
    QLineEdit *m_server;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QLabel *m_serverLabel;
};

} // namespace zg::app
