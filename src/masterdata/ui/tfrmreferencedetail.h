#pragma once

#include "framework/ui/tfrmaddeditbase.h"
#include "masterdata/references.h"

namespace zg::db {
class Connection;
}

namespace zg::masterdata {

/// The edit dialog of a reference table (stores, employees, departments,
/// banks, payment methods, other in/out types), declared by the table's row
/// in a small table: module code, caption and fields.
///
/// Saving: a trimmed empty name stops with the table's message and focuses
/// the name; an empty code is proposed (two digits, employees five); a bank
/// account's balance follows its opening balance. A code the database
/// refuses as existing shows the table's message and the record stays as
/// typed; a save shows "保存数据成功！ " and "新增(F2)" starts the next record.
/// Tables with more to check (stores, employees, in/out types) derive and
/// add their editors and checks.
class TfrmReferenceDetail : public framework::TfrmAddEditBase
{
    Q_OBJECT
public:
    TfrmReferenceDetail(Reference kind, QWidget *parent = nullptr);

    Reference kind() const { return m_kind; }
    /// The dialog's own caption ("仓库资料编辑", ...).
    QString caption() const { return m_caption; }

protected:
    void InitView() override;
    bool CheckFields() override;
    void NewRowDefaults() override;
    void SaveSucceeded() override;
    void SaveFailed(const db::DbError &e) override;

    /// The checks of a derived table after the name check; false stops.
    virtual bool CheckRecord() { return true; }
    /// Shows what the base's editors do not (check boxes standing for other
    /// columns, drop-downs); called whenever another record is shown.
    virtual void ShowExtras() {}

    /// Writes a field through its (possibly hidden) line edit or check box
    /// as if the operator had typed it.
    void putField(const QString &field, const QVariant &v);
    void focusField(const QString &field);

    /// True when the save under way started from a new record.
    bool savingNew() const { return m_savingNew; }

private:
    Reference m_kind;
    QString m_caption;
    bool m_savingNew = false;
};

/// The edit dialog of a reference table, of its derived class where it has
/// one.
TfrmReferenceDetail *createReferenceDetail(Reference kind, QWidget *parent);

/// "新增(&A)" of a selection dialog: the table's edit dialog in new mode over
/// its list's view, modally over `parent`.
void ShowNewReferenceDialog(Reference kind, QWidget *parent, db::Connection &c);

/// The module code of a table's list and dialog ("frmStore", ...).
QString referenceModule(Reference kind);

} // namespace zg::masterdata
