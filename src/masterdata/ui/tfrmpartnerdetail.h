#pragma once

#include "framework/ui/tfrmaddeditbase.h"
#include "masterdata/partners.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

namespace zg::masterdata {

/// What the client and supplier edit dialogs share: the contact fields, the
/// area (and for clients the type) as look-ups whose button or key C opens
/// the tree as a picker (name and code taken), the check box "暂停使用"
/// (checked when IsUsed is 0), the opening balance that only a system
/// manager may change and that moves the running balance, the find code
/// following the name, the save checks and messages. After a save the
/// dialog starts the next new record at once.
class TfrmPartnerDetail : public framework::TfrmAddEditBase
{
    Q_OBJECT
public:
    TfrmPartnerDetail(PartnerKind kind, QWidget *parent = nullptr);

    PartnerKind kind() const { return m_kind; }
    /// The read-only edits showing the type and area names and their buttons
    /// (no type edit for suppliers).
    QLineEdit *typeEdit() const;
    QLineEdit *areaEdit() const;
    QToolButton *typeButton() const;
    QToolButton *areaButton() const;
    /// "售价级别" of clients: B_PriceLevel by name, stored as LID.
    QComboBox *priceLevelBox() const { return m_priceLevel; }
    QCheckBox *suspendedBox() const { return m_suspended; }

public slots:
    /// Opens the client type tree (or the area tree) as a picker and takes
    /// the chosen node; leaving the tree with "退出" changes nothing.
    void pickType();
    void pickArea();

protected:
    void InitView() override;
    bool CheckFields() override;
    void NewRowDefaults() override;
    void SaveSucceeded() override;
    void SaveFailed(const db::DbError &e) override;

private:
    /// Puts a value into a field as if the operator had typed it into the
    /// field's (possibly hidden) edit: the record starts or changes and
    /// "保存" is enabled.
    void putField(const QString &field, const QString &text);
    /// "客户资料编辑" / "供应商资料编辑"; the dialog keeps it over the module's name.
    QString caption() const;
    /// Shows PriceLevel and IsUsed in their combo box and check box.
    void showExtras();
    void loadPriceLevels();
    void focusField(const QString &field, bool selectAll);

    PartnerKind m_kind;
    QComboBox *m_priceLevel = nullptr;
    QCheckBox *m_suspended = nullptr;
};

/// Opens the edit dialog of a kind in new mode over its list view
/// ("frmClient" or "frmSupplier"): the "新增(&A)" of the selection dialogs.
void ShowNewPartnerDialog(PartnerKind kind, QWidget *parent, db::Connection &c);

} // namespace zg::masterdata
