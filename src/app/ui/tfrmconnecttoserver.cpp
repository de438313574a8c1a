/*
 * Chooses where account sets are stored, either a local data folder or a PostgreSQL server, and
 * saves that choice to a Connection.ini. The constructor preselects the backend from an existing
 * ini file. backendChanged() relabels the server field and enables the login fields for PostgreSQL
 * only. confirm() tests the entered setting before writing it, and showConnectDialog runs the
 * dialog modally and reports whether a setting was saved.
 */
#include "tfrmconnecttoserver.h"

#include "dialogs.h"
#include "db/dbutils.h"
#include "db/serversettings.h"
#include "db/showmsg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zg::app {

namespace {
const QString kCannotConnect = QStringLiteral("不能连接到指定的服务器！请确认输入的信息正确。 ");
// Prefilled into the login field; it is not used when the local folder is chosen.
const QString kDefaultLogin = QStringLiteral("postgres");
} // namespace

TfrmConnectToServer::TfrmConnectToServer(const QString &iniPath, QWidget *parent)
    : TfrmDialogBase(parent), m_iniPath(iniPath)
{
    setWindowTitle(QStringLiteral("设置服务器连接"));
    setObjectName(QStringLiteral("TfrmConnectToServer"));

    m_sqlite = new QRadioButton(QStringLiteral("本机数据文件夹"), this);
    m_sqlite->setObjectName(QStringLiteral("rbSqlite"));
    m_postgres = new QRadioButton(QStringLiteral("PostgreSQL 服务器"), this);
    m_postgres->setObjectName(QStringLiteral("rbPostgres"));
    auto *group = new QButtonGroup(this);
    group->addButton(m_sqlite);
    group->addButton(m_postgres);
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(m_sqlite);
    kinds->addWidget(m_postgres);
    kinds->addStretch(1);

    m_server = new QLineEdit(this);
    m_server->setObjectName(QStringLiteral("edtServer"));
    m_server->setMinimumWidth(280);
    m_login = new QLineEdit(kDefaultLogin, this);
    m_login->setObjectName(QStringLiteral("edtLogin"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("数据存放："), kinds);
    m_serverLabel = new QLabel(QStringLiteral("服务器名称："), this);
    form->addRow(m_serverLabel, m_server);
    form->addRow(QStringLiteral("管理员名称："), m_login);
    form->addRow(QStringLiteral("管理员口令："), m_password);

    auto *note = new QLabel(
        QStringLiteral("选择“本机数据文件夹”时，服务器名称是存放帐套数据文件的文件夹，留空则使用默认文件夹“%1”，"
                       "不需要管理员名称和口令；选择“PostgreSQL 服务器”时，服务器名称是安装 PostgreSQL "
                       "的计算机名称或地址，可以写成“主机:端口”（默认端口 5432），管理员名称和口令是 "
                       "PostgreSQL 的登录名(如 postgres)和口令。")
            .arg(db::defaultDataFolder()),
        this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    note->setMaximumWidth(420);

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
    layout->addWidget(note);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Only the kind of server is taken over from the saved setting.
    const bool postgres = QFileInfo::exists(iniPath) && db::readConnectionIni(iniPath).driver == db::Driver::Postgres;
    (postgres ? m_postgres : m_sqlite)->setChecked(true);
    // Called directly because the radio button was set before the toggled signal was connected, so
    // the label and enabled state would otherwise not match the preselection.
    backendChanged();

    // Both buttons are in one exclusive group, so any switch toggles m_sqlite, and this one
    // connection covers both directions.
    connect(m_sqlite, &QRadioButton::toggled, this, &TfrmConnectToServer::backendChanged);
    connect(ok, &QPushButton::clicked, this, &TfrmConnectToServer::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmConnectToServer::backendChanged()
{
    const bool sqlite = m_sqlite->isChecked();
    m_serverLabel->setText(sqlite ? QStringLiteral("数据文件夹：") : QStringLiteral("服务器名称："));
    m_login->setEnabled(!sqlite);
    m_password->setEnabled(!sqlite);
}

void TfrmConnectToServer::confirm()
{
    db::ServerSettings s;
    s.driver = m_sqlite->isChecked() ? db::Driver::Sqlite : db::Driver::Postgres;
    s.server = m_server->text().trimmed();
    // For a data folder, login and password keep the values of a default-constructed
    // ServerSettings, even if the disabled fields still hold text.
    if (s.driver == db::Driver::Postgres) {
        s.login = m_login->text().trimmed();
        s.password = m_password->text().trimmed();
    }
    // An empty folder is the embedded default; it is saved empty so that the
    // setting follows the user's data location.
    db::ServerSettings probe = s;
    // Only the tested copy gets the default folder. For example, an empty folder is tested as
    // db::defaultDataFolder() but written to the ini as an empty server.
    if (probe.driver == db::Driver::Sqlite && probe.server.isEmpty())
        probe.server = db::defaultDataFolder();

    bool ok = false;
    // A PostgreSQL setting with an empty server name is not tested at all and fails at once; a
    // folder setting is always tested.
    if (probe.driver == db::Driver::Sqlite || !probe.server.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = db::TestServerConnection(probe);
        QApplication::restoreOverrideCursor();
    }
    // Nothing is written when the test fails, and a failed write shows the same message as a
    // failed connection.
    if (ok && db::writeConnectionIni(m_iniPath, s)) {
        m_saved = true;
        accept();
        return;
    }
    ShowMsg(kCannotConnect, MsgKind::Info);
    m_server->selectAll();
    m_server->setFocus();
}

} // namespace zg::app

namespace zg::app {

bool showConnectDialog(QWidget *parent, const QString &iniPath)
{
    TfrmConnectToServer dlg(iniPath, parent);
    dlg.exec();
    // True only when confirm() wrote the ini; cancelling or closing the dialog gives false.
    return dlg.saved();
}

} // namespace zg::app
