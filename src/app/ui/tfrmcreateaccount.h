#pragma once

#include "framework/ui/tfrmcommonbase.h"

class QLineEdit;
class QProgressBar;

namespace zg::app {

class AccountRegistry;

/// "新建帐套": a name and a database name; "创建" builds the new account set
/// and registers it, with a progress bar while it works. After a successful
/// creation the dialog closes and exposes the two names; both stay empty
/// when nothing was created.
class TfrmCreateAccount : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmCreateAccount(AccountRegistry &registry, QWidget *parent = nullptr);

    QString accSetName() const { return m_createdName; }
    QString dbName() const { return m_createdDb; }

protected:
    void InitView() override;

private:
    void create();

    AccountRegistry &m_registry;
    QLineEdit *m_name;
    QLineEdit *m_db;
    QProgressBar *m_progress;
    QString m_createdName;
    QString m_createdDb;
};

} // namespace zg::app
