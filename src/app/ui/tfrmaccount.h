#pragma once

#include "app/accountregistry.h"
#include "framework/ui/tfrmcommonbase.h"

#include <QAbstractTableModel>

class QTableView;

namespace zg::app {

/// The registry rows the chooser lists: every account set, or only the
/// visible ones (Preview = 1) while the filter is on.
class AccountSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<AccountSetInfo> &rows);
    void setFilterVisible(bool on);
    bool filterVisible() const { return m_filter; }
    /// The row shown at `row`, or nullptr.
    const AccountSetInfo *at(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    void refilter();

    QList<AccountSetInfo> m_all;
    QList<AccountSetInfo> m_shown;
    bool m_filter = true;
};

/// "选择帐套": lists the account sets of the registry and opens one on the
/// shared connection (its database made current and its options loaded into
/// the application context). Also creates and deletes account sets, changes
/// the server connection, and hides or shows account sets with
/// Ctrl+Alt+Shift+H/G (P lists hidden ones too, O only the visible ones).
class TfrmAccount : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmAccount(AccountRegistry &registry, QWidget *parent = nullptr);

    /// True once an account set was opened.
    bool opened() const { return m_opened; }

    /// The Connection.ini that "更改连接" writes (default: the user's one).
    static void setIniPath(const QString &path);
    static QString iniPath();

protected:
    void InitView() override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void reload();
    const AccountSetInfo *current() const;
    void openCurrent();
    void createAccount();
    void deleteAccount();
    void changeConnection();
    bool hotKey(QKeyEvent *e);

    AccountRegistry &m_registry;
    AccountSetModel *m_model;
    QTableView *m_grid;
    bool m_opened = false;
};

} // namespace zg::app
