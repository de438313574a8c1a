/*
 * Collects a name and a database name for a new account set and calls createAccountSet on the
 * current connection and the shared registry, feeding its progress into a bar. A failure before
 * any progress is treated as a refused check and focuses the field the message names. A failure
 * after progress started only hides the bar. On success the trimmed names are kept for the caller
 * and the dialog is accepted.
 */
#include "tfrmcreateaccount.h"

#include "app/accountsets.h"
#include "db/connection.h"
#include "db/showmsg.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zg::app {

TfrmCreateAccount::TfrmCreateAccount(AccountRegistry &registry, QWidget *parent)
    : TfrmCommonBase(parent), m_registry(registry)
{
    setWindowTitle(QStringLiteral("新建帐套"));
    setObjectName(QStringLiteral("TfrmCreateAccount"));

    // Both fields start with default values that the user can overwrite.
    m_name = new QLineEdit(QStringLiteral("第一套帐"), this);
    m_name->setObjectName(QStringLiteral("edtAccSetName"));
    m_db = new QLineEdit(QStringLiteral("A2002"), this);
    m_db->setObjectName(QStringLiteral("edtDBName"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("帐 套 名"), m_name);
    form->addRow(QStringLiteral("数据库名"), m_db);

    auto *note = new QLabel(this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: red;"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbCreate"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();

    auto *createButton = new QPushButton(QStringLiteral("创建"), this);
    createButton->setObjectName(QStringLiteral("btnCreate"));
    auto *close = new QPushButton(QStringLiteral("退出"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(createButton);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(createButton, &QPushButton::clicked, this, &TfrmCreateAccount::create);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCreateAccount::InitView()
{
    TfrmCommonBase::InitView();
    // The note label is not kept as a member, so it is found by its object name; without a
    // connection it stays empty.
    auto *note = findChild<QLabel *>(QStringLiteral("lblNote"));
    if (!note || !connection())
        return;
    const db::ServerSettings &s = connection()->settings();
    note->setText(s.driver == db::Driver::Sqlite
                      ? QStringLiteral("注意：新帐套的数据文件将保存在本机的文件夹“%1”中").arg(s.server)
                      : QStringLiteral("注意：新帐套将创建在 PostgreSQL 服务器“%1”上").arg(s.server));
}

void TfrmCreateAccount::create()
{
    db::Connection *c = connection();
    if (!c)
        return;
    m_progress->setValue(0);
    m_progress->show();
    // Set by the progress callback, so it is true only if createAccountSet reported progress at
    // least once before returning.
    bool started = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CreateResult r = createAccountSet(*c, m_registry, m_name->text(), m_db->text(), [&](int p) {
        started = true;
        m_progress->setValue(p);
    });
    QApplication::restoreOverrideCursor();

    if (r.ok) {
        // Trimmed here, while createAccountSet was given the untrimmed text.
        m_createdName = m_name->text().trimmed();
        m_createdDb = m_db->text().trimmed();
        ShowMsg(r.message, MsgKind::Info);
        m_progress->hide();
        accept();
        return;
    }
    ShowMsg(r.message, MsgKind::Info);
    if (started) {
        // The creation itself failed; nothing of it is left behind.
        m_progress->hide();
        return;
    }
    // A refused check: point at the field the message is about. The progress
    // bar stays visible.
    const bool aboutName = r.message.startsWith(QStringLiteral("已存在")) || r.message.contains(QStringLiteral("帐套名"));
    QLineEdit *field = aboutName ? m_name : r.message.contains(QStringLiteral("数据库名")) ? m_db : nullptr;
    if (field) {
        field->selectAll();
        field->setFocus();
    }
}

} // namespace zg::app
