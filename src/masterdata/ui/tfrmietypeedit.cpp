/*
 * Adds an income/expense radio pair to the base type dialog and maps it to the Flag column.
 * extraColumns names Flag for the base to read and write, setExtraValues shows a row's Flag on the
 * radios, and extraValues turns the radios back into 1 or 0.
 */
#include "tfrmietypeedit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>

namespace zg::masterdata {

TfrmIETypeEdit::TfrmIETypeEdit(QWidget *parent) : TfrmTypeEdit(parent)
{
    setWindowTitle(QStringLiteral("收支类别编辑"));
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    m_income = new QRadioButton(QStringLiteral("收入"), box);
    m_income->setObjectName(QStringLiteral("rbIncome"));
    m_expense = new QRadioButton(QStringLiteral("支出"), box);
    m_expense->setObjectName(QStringLiteral("rbExpense"));
    // Grouping the two buttons makes them mutually exclusive, so checking one clears the other.
    auto *group = new QButtonGroup(this);
    group->addButton(m_income);
    group->addButton(m_expense);
    row->addWidget(m_income);
    row->addWidget(m_expense);
    row->addStretch(1);
    formLayout()->addRow(QString(), box);
    // Expense is checked until setExtraValues shows the row's Flag.
    m_expense->setChecked(true);
}

QStringList TfrmIETypeEdit::extraColumns() const
{
    return {QStringLiteral("Flag")};
}

void TfrmIETypeEdit::setExtraValues(const QVariantMap &values)
{
    // Only Flag 1 counts as income; null, 0 or any other number shows as expense, so a Flag of 2
    // is saved back as 0.
    const bool income = values.value(QStringLiteral("Flag")).toInt() == 1;
    m_income->setChecked(income);
    m_expense->setChecked(!income);
}

QVariantMap TfrmIETypeEdit::extraValues() const
{
    return {{QStringLiteral("Flag"), m_income->isChecked() ? 1 : 0}};
}

} // namespace zg::masterdata
