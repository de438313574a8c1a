#pragma once

#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"
#include "messaging/sendlist.h"
#include "messaging/smsgateway.h"
#include "messaging/smssettings.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace zg::framework {
class DbGrid;
}

namespace zg::messaging {

/// "短信管理" (frmMobileMessage): sends a text to the send list, fetches
/// received messages into M_Message and keeps the gateway settings of
/// section MobileMessage of Connection.ini. The status bar shows the
/// remaining message count and the connection state; while the gateway is
/// asked, the window shows a busy bar and takes no input.
class TfrmMobileMessage : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    using GatewayFactory = std::function<std::unique_ptr<SmsGateway>(const SmsSettings &)>;

    explicit TfrmMobileMessage(QWidget *parent = nullptr);
    ~TfrmMobileMessage() override;

    /// Where the settings and the key sealing their passwords are kept
    /// (default: the program's Connection.ini and defaultSecretKeyPath()).
    static void setSettingsPaths(const QString &iniPath, const QString &keyPath);
    /// Replaces the gateway client (an empty function: the HTTPS client).
    static GatewayFactory setGatewayFactory(GatewayFactory factory);

    /// Fills the send list before the window is shown (the client list's
    /// "短信" button); the window keeps a list prepared this way.
    void setSendList(const QList<SendRow> &rows);
    QList<SendRow> sendList() const;

    framework::DbGrid *sendGrid() const { return m_sendGrid; }
    framework::DbGrid *messageGrid() const { return m_messageGrid; }
    QMenu *sendListMenu() const { return m_listMenu; }
    QString remainingText() const;
    QString stateText() const;

protected:
    void InitView() override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QWidget *buildSendPage();
    QWidget *buildReceivePage();
    QWidget *buildSettingsPage();
    void showSettings(const SmsSettings &s);
    SmsSettings settingsFromPage() const;

    /// Connects with `s`; status bar panels as the result says.
    bool connectGateway(const SmsSettings &s);
    bool ensureConnected();
    void refreshRemaining();
    void saveSettings();
    void send();
    void receive();
    void deleteMessage();
    void clearMessages();
    void loadMessages();
    void importReceivers();
    void setListFilter(const QString &part);
    void setBusy(bool busy, const QString &text = {});

    framework::RowSet m_sendRows;
    framework::RowSet m_messageRows;
    SmsSettings m_settings;
    std::unique_ptr<SmsGateway> m_gateway;
    int m_operatorId = 0;
    bool m_listPrepared = false;

    QTabWidget *m_tabs;
    QPlainTextEdit *m_memo;
    framework::DbGrid *m_sendGrid;
    QCheckBox *m_scheduled;
    QLineEdit *m_time;
    QPushButton *m_receivers;
    QMenu *m_listMenu;
    QPushButton *m_send;
    framework::DbGrid *m_messageGrid;
    QLineEdit *m_server;
    QLineEdit *m_account;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_gatewayFlag;
    QCheckBox *m_proxyFlag;
    QGroupBox *m_proxyBox;
    QComboBox *m_proxyType;
    QLineEdit *m_proxyName;
    QLineEdit *m_proxyPort;
    QLineEdit *m_proxyUser;
    QLineEdit *m_proxyPass;
    QStatusBar *m_status;
    QLabel *m_remaining;
    QLabel *m_state;
    QProgressBar *m_busy;
};

} // namespace zg::messaging
