#pragma once

#include "app/rights_admin.h"
#include "framework/rowset.h"
#include "framework/ui/tfrmcommonbase.h"

class QLineEdit;
class QPushButton;

namespace zg::framework {
class DbGrid;
}

namespace zg::app {

/// "操作员设置": the code, name and password of one operator. The password is
/// typed twice; it is stored as a hash only when it was changed. Every save
/// grants the operator the separate permissions of savedPseudoModules()
/// again. After a save the dialog stays open; "新增" starts the next one.
class TfrmOperatorDetail : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    explicit TfrmOperatorDetail(QWidget *parent = nullptr);

    /// Shows an empty record for a new operator.
    void startNew();
    /// Shows a stored operator for editing.
    void startEdit(const OperatorRecord &op);
    /// Id of the record shown (0 while new and not saved).
    int operatorId() const { return m_record.id; }
    bool savedAny() const { return m_savedAny; }

private:
    void save();
    void showRecord();

    OperatorRecord m_record;
    bool m_savedAny = false;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_confirm;
    QPushButton *m_new;
    QPushButton *m_save;
};

/// "操作员及权限设置" (module frmOperator): the operators of the account set,
/// for system managers only. System managers hold every right and cannot be
/// edited, deleted or granted rights here; "授权" opens the rights editor
/// for any other operator.
class TfrmOperator : public framework::TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmOperator(QWidget *parent = nullptr);
    ~TfrmOperator() override;

    framework::DbGrid *grid() const { return m_grid; }

protected:
    void InitView() override;

private:
    void reload(int keepId = 0);
    /// The operator of the current row; nullopt without rows.
    std::optional<OperatorRecord> current();
    void addNew();
    void editCurrent();
    void deleteCurrent();
    void grantCurrent();

    framework::RowSet m_rows;
    framework::DbGrid *m_grid;
    bool m_refused = false;
};

/// Registers "frmOperator" with the module registry.
void registerOperatorForms();

} // namespace zg::app
