/*
 * Builds the messaging window: a send tab with the message text and an editable receiver list, a
 * receive tab listing stored messages, and a settings tab for the gateway and proxy. InitView
 * reads the settings from the INI file and, once the window is shown, connects through
 * connectGateway, which makes a fresh gateway from the installed factory or the HTTPS client.
 * Sending copies the grid rows into SendRow values, passes them to sendAll and writes back only
 * the statuses that changed. Receiving stores messages in the database and reloads the grid. The
 * INI path, key path and factory are process-wide, shared by every window.
 */
#include "tfrmmobilemessage.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/serversettings.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/dictionary.h"
#include "framework/ui/dbgrid.h"
#include "maintenance/ui/filechooser.h"
#include "messaging/httpssmsgateway.h"
#include "messaging/receivedmessages.h"
#include "messaging/smsmessages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSslCertificate>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zg::messaging {

namespace {

QString &iniPathSetting()
{
    // Empty until setSettingsPaths sets it; iniPath() then falls back to the database's default
    // INI path.
    static QString p;
    return p;
}

QString &keyPathSetting()
{
    static QString p;
    return p;
}

TfrmMobileMessage::GatewayFactory &factorySetting()
{
    // An empty factory makes connectGateway build the HTTPS client instead.
    static TfrmMobileMessage::GatewayFactory f;
    return f;
}

std::unique_ptr<SmsGateway> httpsGateway(const SmsSettings &s)
{
    auto g = std::make_unique<HttpsSmsGateway>();
    // The settings hold seconds and the client takes milliseconds, so 15 becomes 15000. A CaFile
    // path adds its certificates as extra authorities; a path with no readable PEM adds none.
    g->setTimeoutMs(s.timeoutSeconds * 1000);
    if (!s.caFile.trimmed().isEmpty())
        g->setExtraCaCertificates(QSslCertificate::fromPath(s.caFile.trimmed()));
    return g;
}

QString iniPath()
{
    return iniPathSetting().isEmpty() ? db::defaultIniPath() : iniPathSetting();
}

QString keyPath()
{
    return keyPathSetting().isEmpty() ? defaultSecretKeyPath() : keyPathSetting();
}

// Column order of the send list's row set; setSendList writes and sendList reads the values as
// Name, Phone, Status.
const QStringList kListColumns{QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Status")};
// Lets the operator type digits only, in the yyyy-MM-dd hh:mm:ss shape that scheduledTime parses.
const QString kTimeMask = QStringLiteral("9999-99-99 99:99:99");

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Keeps a focused button from becoming the dialog's default, so Enter typed in a field does
    // not press it.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TfrmMobileMessage::TfrmMobileMessage(QWidget *parent) : TfrmCommonBase(parent)
{
    setObjectName(QStringLiteral("TfrmMobileMessage"));
    setModuleCode(QStringLiteral("frmMobileMessage"));
    setWindowTitle(smsmsg::caption());

    // Starts with an empty list that already has its three columns, so the grid has fields before
    // any row is added.
    m_sendRows.setData(kListColumns, {});
    // The window's buttons take Alt+S, Alt+L, Alt+D and Alt+C; the common
    // actions that carry those keys have no use here.
    for (const char *name : {"acSaveColumnSet", "acDelLine", "acCancel", "acSetColumn"})
        if (QAction *a = action(QString::fromLatin1(name)))
            a->setShortcut(QKeySequence());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcMain"));
    m_tabs->addTab(buildSendPage(), QStringLiteral("发送短信"));
    m_tabs->addTab(buildReceivePage(), QStringLiteral("接收短信"));
    m_tabs->addTab(buildSettingsPage(), QStringLiteral("设置"));

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    m_remaining = new QLabel(smsmsg::remaining(-1), this);
    m_remaining->setObjectName(QStringLiteral("lblRemaining"));
    m_remaining->setMinimumWidth(180);
    m_state = new QLabel(smsmsg::notConnectedState(), this);
    m_state->setObjectName(QStringLiteral("lblState"));
    m_busy = new QProgressBar(this);
    m_busy->setObjectName(QStringLiteral("pbBusy"));
    // A range of 0 to 0 shows an endless busy bar; send() switches to a counted range for the
    // length of a send and then back.
    m_busy->setRange(0, 0);
    m_busy->setMaximumWidth(160);
    m_busy->setTextVisible(false);
    m_busy->hide();
    m_status->addWidget(m_remaining);
    m_status->addWidget(m_state, 1);
    m_status->addPermanentWidget(m_busy);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_status);
    resize(820, 580);
}

TfrmMobileMessage::~TfrmMobileMessage()
{
    // The grids' models refer to the sets; let them go first.
    m_sendGrid->setRowSet(nullptr);
    m_messageGrid->setRowSet(nullptr);
}

void TfrmMobileMessage::setSettingsPaths(const QString &ini, const QString &key)
{
    // Process-wide: every window uses these paths on its next read or write of the settings.
    iniPathSetting() = ini;
    keyPathSetting() = key;
}

TfrmMobileMessage::GatewayFactory TfrmMobileMessage::setGatewayFactory(GatewayFactory factory)
{
    // The factory that was installed is returned, so a caller can put it back afterwards.
    GatewayFactory old = factorySetting();
    factorySetting() = std::move(factory);
    return old;
}

QWidget *TfrmMobileMessage::buildSendPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSend"));
    auto *memoLabel = new QLabel(QStringLiteral("短信内容："), page);
    m_memo = new QPlainTextEdit(page);
    m_memo->setObjectName(QStringLiteral("mmMessage"));
    m_memo->setTabChangesFocus(true);
    m_memo->setMaximumHeight(110);
    memoLabel->setBuddy(m_memo);

    auto *listLabel = new QLabel(QStringLiteral("接收人列表："), page);
    m_sendGrid = new framework::DbGrid(page);
    m_sendGrid->setObjectName(QStringLiteral("gdSendList"));
    // The grid is editable, but its Status field is set read-only below, so only a send changes
    // it.
    m_sendGrid->setReadOnly(false);
    m_sendGrid->setRowSet(&m_sendRows);
    framework::FieldDef status = framework::fieldOf(QStringLiteral("Status"), QStringLiteral("状态"), 160);
    status.isReadOnly = true;
    m_sendGrid->BuildGridColumns({framework::fieldOf(QStringLiteral("Name"), QStringLiteral("接收人"), 180),
                                  framework::fieldOf(QStringLiteral("Phone"), QStringLiteral("电话号码"), 260), status});
    listLabel->setBuddy(m_sendGrid);

    m_listMenu = new QMenu(page);
    m_listMenu->setObjectName(QStringLiteral("pmList"));
    const auto addItem = [this](const char *name, const QString &text, auto slot) {
        QAction *a = m_listMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addItem("miAppend", QStringLiteral("增加行"), [this] {
        // The new row's Name cell goes straight into editing.
        const int row = m_sendRows.appendRow();
        m_sendGrid->refresh();
        const QModelIndex at = m_sendGrid->model()->index(row, m_sendGrid->fieldColumn(QStringLiteral("Name")));
        m_sendGrid->setCurrentIndex(at);
        m_sendGrid->setFocus();
        m_sendGrid->edit(at);
    });
    addItem("miDelete", QStringLiteral("删除行"), [this] {
        const QModelIndex at = m_sendGrid->currentIndex();
        // No current cell, or an index past the row set's rows, deletes nothing.
        if (!at.isValid() || at.row() >= m_sendRows.rowCount())
            return;
        m_sendRows.deleteRow(at.row());
        m_sendGrid->refresh();
    });
    addItem("miImport", QStringLiteral("导入发送人"), [this] { importReceivers(); });
    addItem("miDeleteAll", QStringLiteral("删除全部"), [this] {
        // The filter is dropped before the data is replaced, so an old filter cannot hide rows
        // added afterwards.
        m_sendRows.setFilter({});
        m_sendRows.setData(kListColumns, {});
        m_sendGrid->refresh();
    });
    m_listMenu->addSeparator();
    addItem("miShowAll", QStringLiteral("显示全部"), [this] { setListFilter({}); });
    // The filter matches part of the text, so a row with "成功,失败" shows both under success and
    // under failure.
    addItem("miShowSent", QStringLiteral("显示成功部分"), [this] { setListFilter(smsmsg::sent()); });
    addItem("miShowFailed", QStringLiteral("显示失败部分"), [this] { setListFilter(smsmsg::failed()); });
    m_sendGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_sendGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { m_listMenu->popup(m_sendGrid->viewport()->mapToGlobal(p)); });

    m_scheduled = new QCheckBox(QStringLiteral("定时发送"), page);
    m_scheduled->setObjectName(QStringLiteral("cbTimer"));
    m_time = edit(page, "edTime");
    m_time->setInputMask(kTimeMask);
    // Proposes the start of the next hour: at 14:20 it shows today's 15:00:00, and at 23:20 the
    // date moves to the next day.
    m_time->setText(QDateTime::currentDateTime().addSecs(3600).toString(QStringLiteral("yyyy-MM-dd hh:00:00")));
    m_time->setEnabled(false);
    m_time->setMinimumWidth(170);
    // The event filter keeps the focus in this field while a scheduled time is invalid.
    m_time->installEventFilter(this);
    // The field can be edited only while scheduled sending is ticked; with the box unticked,
    // send() ignores its text.
    connect(m_scheduled, &QCheckBox::toggled, m_time, &QWidget::setEnabled);

    m_receivers = button(page, "btnReceivers", QStringLiteral("发送人"));
    connect(m_receivers, &QPushButton::clicked, this,
            [this] { m_listMenu->popup(m_receivers->mapToGlobal(QPoint(0, m_receivers->height()))); });
    m_send = button(page, "btnSend", QStringLiteral("发送(&S)"));
    connect(m_send, &QPushButton::clicked, this, &TfrmMobileMessage::send);
    auto *close = button(page, "btnClose", QStringLiteral("退出(&X)"));
    // Closing goes through reject and so through done(), which logs out of the gateway.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_scheduled);
    bottom->addWidget(m_time);
    bottom->addStretch(1);
    bottom->addWidget(m_receivers);
    bottom->addWidget(m_send);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(memoLabel);
    layout->addWidget(m_memo);
    layout->addWidget(listLabel);
    layout->addWidget(m_sendGrid, 1);
    layout->addLayout(bottom);
    return page;
}

QWidget *TfrmMobileMessage::buildReceivePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsReceive"));
    auto *label = new QLabel(QStringLiteral("信息列表："), page);
    m_messageGrid = new framework::DbGrid(page);
    m_messageGrid->setObjectName(QStringLiteral("gdMessages"));
    m_messageGrid->setReadOnly(true);
    m_messageGrid->setRowSet(&m_messageRows);
    label->setBuddy(m_messageGrid);

    auto *receive = button(page, "btnReceive", QStringLiteral("接收(&V)"));
    auto *remove = button(page, "btnDelete", QStringLiteral("删除(&D)"));
    auto *clear = button(page, "btnClear", QStringLiteral("清空(&C)"));
    auto *close = button(page, "btnClose2", QStringLiteral("退出(&X)"));
    connect(receive, &QPushButton::clicked, this, &TfrmMobileMessage::receive);
    connect(remove, &QPushButton::clicked, this, &TfrmMobileMessage::deleteMessage);
    connect(clear, &QPushButton::clicked, this, &TfrmMobileMessage::clearMessages);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    for (QPushButton *b : {receive, remove, clear, close})
        bottom->addWidget(b);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(m_messageGrid, 1);
    layout->addLayout(bottom);
    return page;
}

QWidget *TfrmMobileMessage::buildSettingsPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSettings"));
    const auto digitsOnly = [](QLineEdit *e) {
        // Empty text passes too, because the pattern allows zero digits.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    };

    auto *login = new QGroupBox(QStringLiteral("登录信息"), page);
    m_server = edit(login, "edServer");
    m_account = edit(login, "edAccount");
    digitsOnly(m_account);
    m_user = edit(login, "edUser");
    m_password = edit(login, "edPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_gatewayFlag = new QCheckBox(QStringLiteral("使用穿透网关"), login);
    m_gatewayFlag->setObjectName(QStringLiteral("cbGateway"));
    auto *loginForm = new QFormLayout(login);
    loginForm->addRow(QStringLiteral("服务器地址："), m_server);
    loginForm->addRow(QStringLiteral("企业帐号："), m_account);
    loginForm->addRow(QStringLiteral("用户名称："), m_user);
    loginForm->addRow(QStringLiteral("密　　码："), m_password);
    loginForm->addRow(QString(), m_gatewayFlag);

    m_proxyFlag = new QCheckBox(QStringLiteral("使用代理"), page);
    m_proxyFlag->setObjectName(QStringLiteral("cbProxy"));
    m_proxyBox = new QGroupBox(QStringLiteral("代理服务器"), page);
    m_proxyBox->setObjectName(QStringLiteral("gbProxy"));
    m_proxyType = new QComboBox(m_proxyBox);
    m_proxyType->setObjectName(QStringLiteral("cbProxyType"));
    m_proxyType->addItems({QStringLiteral("SOCK 4"), QStringLiteral("SOCK 4A"), QStringLiteral("SOCK 5"),
                           QStringLiteral("HTTP 1.1")});
    m_proxyName = edit(m_proxyBox, "edProxyName");
    m_proxyPort = edit(m_proxyBox, "edProxyPort");
    digitsOnly(m_proxyPort);
    m_proxyUser = edit(m_proxyBox, "edProxyUser");
    m_proxyPass = edit(m_proxyBox, "edProxyPass");
    m_proxyPass->setEchoMode(QLineEdit::Password);
    auto *proxyForm = new QFormLayout(m_proxyBox);
    proxyForm->addRow(QStringLiteral("类型："), m_proxyType);
    proxyForm->addRow(QStringLiteral("地址："), m_proxyName);
    proxyForm->addRow(QStringLiteral("端口："), m_proxyPort);
    proxyForm->addRow(QStringLiteral("用户："), m_proxyUser);
    proxyForm->addRow(QStringLiteral("密码："), m_proxyPass);
    // Only the box's enabled state follows the tick; showSettings sets both, because setChecked
    // emits toggled only when the value changes.
    connect(m_proxyFlag, &QCheckBox::toggled, m_proxyBox, &QWidget::setEnabled);

    auto *save = button(page, "btnSaveSettings", QStringLiteral("保存设置(&S)"));
    // Both buttons connect and save; the second gets its own key so that
    // Alt+S is not shared on one page.
    auto *connectButton = button(page, "btnConnect", QStringLiteral("连接(&L)"));
    connect(save, &QPushButton::clicked, this, &TfrmMobileMessage::saveSettings);
    // Both buttons run saveSettings, which stores the settings only after a successful connection.
    connect(connectButton, &QPushButton::clicked, this, &TfrmMobileMessage::saveSettings);

    auto *left = new QVBoxLayout;
    left->addWidget(login);
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->addWidget(m_proxyFlag);
    right->addWidget(m_proxyBox);
    right->addStretch(1);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(save);
    bottom->addWidget(connectButton);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    return page;
}

void TfrmMobileMessage::showSettings(const SmsSettings &s)
{
    m_server->setText(s.serverName);
    m_account->setText(s.account);
    m_user->setText(s.userName);
    m_password->setText(s.password);
    m_gatewayFlag->setChecked(s.gatewayFlag);
    m_proxyFlag->setChecked(s.proxyFlag);
    m_proxyBox->setEnabled(s.proxyFlag);
    const int type = m_proxyType->findText(s.proxyType);
    // A stored type that is not one of the four items falls back to SOCK 5.
    m_proxyType->setCurrentIndex(type >= 0 ? type : m_proxyType->findText(QStringLiteral("SOCK 5")));
    m_proxyName->setText(s.proxyName.isEmpty() ? QStringLiteral("192.168.0.1") : s.proxyName);
    m_proxyPort->setText(s.proxyPort);
    m_proxyUser->setText(s.proxyUser);
    m_proxyPass->setText(s.proxyPass);
}

SmsSettings TfrmMobileMessage::settingsFromPage() const
{
    // Starts from the settings last read or saved, so CaFile and TimeOut, which have no fields on
    // the page, are written back unchanged.
    SmsSettings s = m_settings; // keeps the keys the page does not show
    s.serverName = m_server->text().trimmed();
    s.account = m_account->text().trimmed();
    s.userName = m_user->text().trimmed();
    s.password = m_password->text();
    s.gatewayFlag = m_gatewayFlag->isChecked();
    s.proxyFlag = m_proxyFlag->isChecked();
    s.proxyType = m_proxyType->currentText();
    s.proxyName = m_proxyName->text().trimmed();
    s.proxyPort = m_proxyPort->text().trimmed();
    s.proxyUser = m_proxyUser->text();
    s.proxyPass = m_proxyPass->text();
    return s;
}

void TfrmMobileMessage::setSendList(const QList<SendRow> &rows)
{
    QList<QVariantList> data;
    for (const SendRow &r : rows)
        data.append({r.name, r.phone, r.status.isEmpty() ? QVariant() : QVariant(r.status)});
    m_sendRows.setFilter({});
    m_sendRows.setData(kListColumns, data);
    m_sendGrid->refresh();
    // Tells InitView not to clear the list, so a list set before the window opens survives its
    // setup.
    m_listPrepared = true;
}

QList<SendRow> TfrmMobileMessage::sendList() const
{
    QList<SendRow> out;
    // Reads in row-set order; a null status reads back as an empty string, which needsSending
    // treats as not yet sent.
    for (int r = 0; r < m_sendRows.rowCount(); ++r)
        out.append({m_sendRows.value(r, QStringLiteral("Name")).toString(),
                    m_sendRows.value(r, QStringLiteral("Phone")).toString(),
                    m_sendRows.value(r, QStringLiteral("Status")).toString()});
    return out;
}

QString TfrmMobileMessage::remainingText() const
{
    return m_remaining->text();
}

QString TfrmMobileMessage::stateText() const
{
    return m_state->text();
}

void TfrmMobileMessage::InitView()
{
    TfrmCommonBase::InitView();
    // When the operator's rights are refused, no settings are read and no connection is made.
    if (RightsRefused())
        return;
    m_settings = readSmsSettings(iniPath(), keyPath());
    showSettings(m_settings);
    if (!m_listPrepared)
        m_sendRows.setData(kListColumns, {});
    // Without a database connection no operator id is looked up, and loadMessages returns at once.
    if (connection())
        m_operatorId = operatorIdOf(*connection(), appContext().OperatorCode);
    loadMessages();
    // Connect once the window is on screen, so that it paints while the
    // gateway answers.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_memo->setFocus();
            // Incomplete settings leave the window unconnected until the operator fills the
            // settings tab and connects.
            if (m_settings.complete())
                connectGateway(m_settings);
        },
        Qt::QueuedConnection);
}

void TfrmMobileMessage::done(int r)
{
    // Logs out on every close, whether accepted or rejected.
    if (m_gateway)
        m_gateway->disconnectFrom();
    TfrmCommonBase::done(r);
}

bool TfrmMobileMessage::eventFilter(QObject *o, QEvent *e)
{
    // Leaving the time field with a time that is not one keeps the focus there.
    if (o == m_time && e->type() == QEvent::FocusOut && m_scheduled->isChecked()
        && !scheduledTime(m_time->text()).isValid() && isVisible()) {
        ShowMsgCaption(smsmsg::badTime(), MsgKind::Info, QString());
        // Focus is set back queued, after the focus change under way has finished; set at once,
        // that change would take the focus away again.
        QMetaObject::invokeMethod(m_time, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    }
    return TfrmCommonBase::eventFilter(o, e);
}

void TfrmMobileMessage::setBusy(bool busy, const QString &text)
{
    // The gateway calls run on the GUI thread, so disabling the tabs blocks a second action while
    // one call waits.
    m_tabs->setEnabled(!busy);
    m_busy->setVisible(busy);
    if (busy) {
        m_state->setText(text);
        // Each busy call pushes one override cursor and each idle call pops one, so the calls must
        // come in pairs.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

bool TfrmMobileMessage::connectGateway(const SmsSettings &s)
{
    if (!s.complete())
        return false;
    const GatewayFactory &factory = factorySetting();
    // Every attempt replaces the gateway, also a failed one, so the lastError read below belongs
    // to this attempt.
    m_gateway = factory ? factory(s) : httpsGateway(s);
    setBusy(true, smsmsg::connecting());
    const ConnectResult r = m_gateway->connectTo(s.login());
    setBusy(false);
    switch (r) {
    case ConnectResult::Connected:
        m_state->setText(smsmsg::connected());
        break;
    case ConnectResult::TimedOut:
        m_state->setText(smsmsg::connectTimedOut());
        break;
    case ConnectResult::WrongAccount:
        m_state->setText(smsmsg::wrongAccount());
        break;
    case ConnectResult::LoggedInElsewhere:
        m_state->setText(smsmsg::loggedInElsewhere());
        break;
    case ConnectResult::Failed:
        m_state->setText(smsmsg::connectFailed());
        break;
    }
    if (r != ConnectResult::Connected) {
        // The state label shows the short text, and the gateway's full reason goes into its
        // tooltip.
        m_state->setToolTip(m_gateway->lastError());
        return false;
    }
    m_state->setToolTip(QString());
    // The remaining count is asked for only after a successful login.
    refreshRemaining();
    return true;
}

bool TfrmMobileMessage::ensureConnected()
{
    // A live connection is reused; otherwise one attempt is made with the saved settings, not with
    // the page's unsaved fields.
    if (m_gateway && m_gateway->isConnected())
        return true;
    if (connectGateway(m_settings))
        return true;
    QString why = smsmsg::cannotConnect();
    if (m_gateway && !m_gateway->lastError().isEmpty())
        why += QLatin1Char('\n') + m_gateway->lastError();
    ShowMsgCaption(why, MsgKind::Info, QString());
    return false;
}

void TfrmMobileMessage::refreshRemaining()
{
    if (!m_gateway || !m_gateway->isConnected())
        return;
    // Keeps the current state text while the count is asked for.
    setBusy(true, m_state->text());
    const qint64 n = m_gateway->remaining();
    setBusy(false);
    m_remaining->setText(smsmsg::remaining(n));
}

void TfrmMobileMessage::saveSettings()
{
    const SmsSettings s = settingsFromPage();
    // Settings are saved only after the gateway accepts them, so a wrong password is never
    // written.
    if (!connectGateway(s)) {
        QString why = smsmsg::cannotConnect();
        // With incomplete settings connectGateway returns before making a gateway, so the reason
        // is added only when this attempt reached the gateway.
        if (s.complete() && m_gateway && !m_gateway->lastError().isEmpty())
            why += QLatin1Char('\n') + m_gateway->lastError();
        ShowMsgCaption(why, MsgKind::Info, QString());
        return;
    }
    if (!writeSmsSettings(iniPath(), keyPath(), s)) {
        ShowMsg(smsmsg::saveSettingsFailed(), MsgKind::Info);
        return;
    }
    // m_settings changes only after both the connection and the write have succeeded.
    m_settings = s;
}

void TfrmMobileMessage::send()
{
    // messageText trims and drops line breaks, so a memo of only spaces and newlines counts as
    // empty.
    const QString text = messageText(m_memo->toPlainText());
    if (text.isEmpty()) {
        ShowMsg(smsmsg::emptyMessage(), MsgKind::Info);
        m_memo->setFocus();
        return;
    }
    if (m_sendRows.rowCount() == 0) {
        ShowMsg(smsmsg::emptyList(), MsgKind::Info);
        return;
    }
    // An invalid time means sending at once; it stays invalid when scheduling is off.
    QDateTime at;
    if (m_scheduled->isChecked()) {
        at = scheduledTime(m_time->text());
        if (!at.isValid()) {
            ShowMsgCaption(smsmsg::badTime(), MsgKind::Info, QString());
            m_time->setFocus();
            return;
        }
    }
    if (!ConfirmMsg(smsmsg::askSend(), smsmsg::sendCaption()))
        return;
    // A cell still being typed is taken before the list is read.
    if (QWidget *f = QApplication::focusWidget(); f && f != m_sendGrid && m_sendGrid->isAncestorOf(f))
        m_sendGrid->setFocus();
    if (!ensureConnected())
        return;

    // The send works on a copy, so the grid is not touched during it; the statuses are copied back
    // afterwards.
    QList<SendRow> rows = sendList();
    setBusy(true, QStringLiteral("正在发送…"));
    // The bar counts rows, and its total is the whole list, including rows that need no sending.
    m_busy->setRange(0, int(rows.size()));
    const SendOutcome out = sendAll(*m_gateway, rows, text, at, [this](int done, int) { m_busy->setValue(done); });
    m_busy->setRange(0, 0);
    setBusy(false);
    // The state shows whether the gateway is still connected after the send.
    m_state->setText(m_gateway->isConnected() ? smsmsg::connected() : smsmsg::connectFailed());
    // Both lengths bound the loop, and only statuses that differ are written into the row set.
    for (int r = 0; r < rows.size() && r < m_sendRows.rowCount(); ++r)
        if (m_sendRows.value(r, QStringLiteral("Status")).toString() != rows.at(r).status)
            m_sendRows.setValue(r, QStringLiteral("Status"), rows.at(r).status);
    m_sendGrid->refresh();
    if (m_sendRows.rowCount() > 0)
        m_sendGrid->setCurrentIndex(m_sendGrid->model()->index(0, m_sendGrid->fieldColumn(QStringLiteral("Name"))));
    // Only a stopped send shows a message box with the client's reason; failures of single numbers
    // show only in the status column.
    if (out.stopped)
        ShowMsg(out.error, MsgKind::Error);
    // The remaining count is read again, since the send has used some up.
    refreshRemaining();
}

void TfrmMobileMessage::loadMessages()
{
    if (!connection())
        return;
    try {
        // Only the current operator's messages are loaded; a database error is shown as a read
        // failure and leaves the grid as it was.
        m_messageRows.load(*connection(), receivedMessagesSql(), {{QStringLiteral("OperatorId"), m_operatorId}});
    } catch (const db::DbError &e) {
        ShowMsg(smsmsg::readFailed(e.text()), MsgKind::Info);
        return;
    }
    // Columns are built once, on the first successful load, and take their types from table
    // M_Message.
    if (m_messageGrid->currentFieldList().isEmpty()) {
        framework::FieldList fields{framework::fieldOf(QStringLiteral("STime"), QStringLiteral("时间"), 150),
                                    framework::fieldOf(QStringLiteral("Phone"), QStringLiteral("电话"), 120),
                                    framework::fieldOf(QStringLiteral("Message"), QStringLiteral("信息"), 460)};
        framework::typeFieldsFromTable(fields, QStringLiteral("M_Message"));
        m_messageGrid->BuildGridColumns(fields);
    }
    m_messageGrid->refresh();
}

void TfrmMobileMessage::receive()
{
    if (!connection() || !ensureConnected())
        return;
    setBusy(true, QStringLiteral("正在接收…"));
    // receiveMessages stores what the gateway hands out for the operator; out.stored is the count
    // shown in the status bar for five seconds.
    const ReceiveOutcome out = receiveMessages(*connection(), *m_gateway, m_operatorId);
    setBusy(false);
    m_state->setText(m_gateway->isConnected() ? smsmsg::connected() : smsmsg::connectFailed());
    if (!out.ok) {
        ShowMsg(smsmsg::readFailed(out.error), MsgKind::Info);
        return;
    }
    m_status->showMessage(smsmsg::received(out.stored), 5000);
    loadMessages();
}

void TfrmMobileMessage::deleteMessage()
{
    const QModelIndex at = m_messageGrid->currentIndex();
    if (!connection() || !at.isValid() || at.row() >= m_messageRows.rowCount())
        return;
    if (!ConfirmMsg(smsmsg::askDelete(), QStringLiteral("删除")))
        return;
    try {
        // Deletes by the current row's RowId, then reloads the whole list instead of removing the
        // row locally.
        deleteReceivedMessage(*connection(), m_messageRows.value(at.row(), QStringLiteral("RowId")).toInt());
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Info);
        return;
    }
    loadMessages();
}

void TfrmMobileMessage::clearMessages()
{
    // With no messages listed, nothing is asked or cleared.
    if (!connection() || m_messageRows.rowCount() == 0)
        return;
    if (!ConfirmMsg(smsmsg::askClear(), QStringLiteral("清空")))
        return;
    try {
        clearReceivedMessages(*connection(), m_operatorId);
    } catch (const db::DbError &e) {
        ShowMsg(e.text(), MsgKind::Info);
        return;
    }
    loadMessages();
}

void TfrmMobileMessage::importReceivers()
{
    const QString file = maintenance::chooseFile(this, maintenance::FileDialogKind::Open, QStringLiteral("导入发送人"),
                                                 QStringLiteral("文本文件 (*.csv *.txt);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    QList<SendRow> rows;
    QString error;
    if (!readReceiverFile(file, &rows, &error)) {
        // A file without the phone column is shown as information; a file that cannot be opened is
        // shown as an error.
        ShowMsgCaption(error, error == smsmsg::noPhoneColumn() ? MsgKind::Info : MsgKind::Error, QString());
        return;
    }
    // An imported list replaces the whole send list, statuses included.
    setSendList(rows);
}

void TfrmMobileMessage::setListFilter(const QString &part)
{
    if (part.isEmpty()) {
        m_sendRows.setFilter({});
    } else {
        // The column index is looked up once and captured, so the filter reads source rows by
        // position.
        const int col = m_sendRows.columnIndex(QStringLiteral("Status"));
        m_sendRows.setFilter([part, col](const framework::RowSet &set, int src) {
            // Rows with an empty status never match; with the filter "失败", rows holding "失败" or
            // "成功,失败" show.
            return set.sourceValue(src, col).toString().contains(part);
        });
    }
    m_sendGrid->refresh();
}

} // namespace zg::messaging
