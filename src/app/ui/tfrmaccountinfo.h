#pragma once

#include "framework/ui/tfrmcommonbase.h"

#include <QHash>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace zg::app {

class AccountRegistry;

/// "帐套参数" (module frmAccountInfo): the company data and the options of the
/// current account set on two pages, and whether it is the one account set
/// the POS tills use. Nothing is written before "确定"; then the row, the
/// registry's POS flag and the options in the application context are
/// updated.
class TfrmAccountInfo : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    /// Works with the program's registry of account sets.
    explicit TfrmAccountInfo(AccountRegistry &registry, QWidget *parent = nullptr);
    /// Opens a registry of its own on the server of the connection it is
    /// given (the form as the module registry creates it).
    explicit TfrmAccountInfo(QWidget *parent = nullptr);
    ~TfrmAccountInfo() override;

protected:
    void InitView() override;

private:
    void load();
    void save();
    void posToggled(bool checked);

    void build();

    std::unique_ptr<AccountRegistry> m_ownRegistry;
    AccountRegistry *m_registry = nullptr;
    QHash<QString, QLineEdit *> m_texts; ///< company columns by name
    QCheckBox *m_preview;
    QButtonGroup *m_getPrice;
    QLineEdit *m_cPriceRate;
    QCheckBox *m_negStock;
    QCheckBox *m_seleStore;
    QCheckBox *m_buyDispCPrice;
    QCheckBox *m_isPos;
    int m_storedGetPrice = 0;
    bool m_settingPos = false;
};

} // namespace zg::app
