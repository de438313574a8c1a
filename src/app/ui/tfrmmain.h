#pragma once

#include <QMainWindow>

class QLabel;

namespace zg::app {

/// The main window: menus of the modules, the title band and the status bar
/// with the account set and the operator.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);

    /// Shows the account set and operator of the application context.
    void refreshStatusBar();

private:
    void buildMenus();

    QLabel *m_status[4] = {};
};

} // namespace zg::app
