#pragma once

#include "masterdata/ui/tfrmreferencedetail.h"

class QCheckBox;
class QToolButton;

namespace zg::masterdata {

/// The store dialog ("仓库资料编辑", module "frmStore"). The type is picked
/// from the store type tree (its button or the key C on the type), never
/// typed; "暂停使用" stands for IsUsed 0. "该仓库为POS销售仓库" is shown
/// only in an account set serving tills that do not choose their store: one
/// store at most carries it, and clearing it on the POS store asks first.
class TfrmStoreDetail : public TfrmReferenceDetail
{
    Q_OBJECT
public:
    explicit TfrmStoreDetail(QWidget *parent = nullptr);

    QCheckBox *posCheck() const;
    QCheckBox *suspendCheck() const { return m_suspended; }
    QToolButton *typeButton() const { return m_typeButton; }

public slots:
    /// Opens the store type tree as a picker and takes the chosen type.
    void pickType();

protected:
    void InitView() override;
    bool CheckRecord() override;
    void SaveSucceeded() override;
    void ShowExtras() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QCheckBox *m_suspended;
    QToolButton *m_typeButton;
    bool m_wasPos = false; ///< the record shown was the POS store
};

} // namespace zg::masterdata
