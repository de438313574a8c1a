#pragma once

#include "app/rights_admin.h"
#include "framework/ui/tfrmcommonbase.h"

class QComboBox;
class QLabel;
class QListWidget;
class QTableWidget;

namespace zg::app {

/// "设置权限": the rights of one operator, module group by module group.
/// The check marks shown belong to the current module; "授权" gives the
/// same marks to every selected module in one transaction. Moving to
/// another module after changing marks offers to grant them first.
class TfrmSetRight : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmSetRight(const QString &userCode, const QString &userName, QWidget *parent = nullptr);

    QString userCode() const { return m_userCode; }
    /// The check marks as they stand (for the form's owner and tests).
    const RightChecklist &checklist() const { return m_checks; }

protected:
    void InitView() override;

private:
    void groupChanged();
    void currentModuleChanged();
    void rightClicked(int row, int column);
    void grant();
    /// Grants the current marks to `modules`; the list is unchanged after.
    void grantTo(const QStringList &modules);
    void showChecks();
    QStringList selectedModules() const;
    QString currentModule() const;

    QString m_userCode;
    QLabel *m_user;
    QComboBox *m_groups;
    QListWidget *m_modules;
    QTableWidget *m_rights;
    RightChecklist m_checks;
    QStringList m_editTargets; ///< modules selected when the marks were last changed
    bool m_suspended = false;
};

} // namespace zg::app
