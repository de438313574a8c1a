#pragma once

#include "framework/ui/tfrmtypeedit.h"

class QRadioButton;

namespace zg::masterdata {

/// "收支类别编辑": code, name and the radio group "收入" (Flag 1) / "支出"
/// (Flag 0).
class TfrmIETypeEdit : public framework::TfrmTypeEdit
{
    Q_OBJECT
public:
    explicit TfrmIETypeEdit(QWidget *parent = nullptr);

    QStringList extraColumns() const override;
    void setExtraValues(const QVariantMap &values) override;
    QVariantMap extraValues() const override;

    QRadioButton *incomeButton() const { return m_income; }
    QRadioButton *expenseButton() const { return m_expense; }

private:
    QRadioButton *m_income;
    QRadioButton *m_expense;
};

} // namespace zg::masterdata
