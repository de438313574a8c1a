#pragma once

#include "bills/billlists.h"
#include "framework/condition.h"
#include "framework/ui/tfrmbasedatabase.h"

class QLabel;

namespace zg::bills {

/// The list of one kind's bills (frmSale1BillList, frmBuyBillList, ...):
/// the list base over the list's dictionary view (view id = module code),
/// opened on the bills of the last 15 days, or of today for an operator
/// without the "QueryHisBill" right, with "合计" under the bill date and
/// sums under Quantity and Amount.
///
/// - "过滤" (Ctrl+F) runs the module's condition dialog, opened on the
///   current date range; the caption of the condition shows after
///   "过滤条件：". Off, and saying why, without "QueryHisBill".
/// - Title clicks sort; "导出" writes the grid to an .xlsx file.
/// - Browsing (opened from the menu): Enter, F3 ("查看单据") or a double click
///   opens the row's bill in its own form through framework::openBill and
///   reads the list again afterwards; a kind whose form is not built says
///   so. "新增" and "删除" say that bills are made and deleted in their form.
/// - Picking (a bill form's "查找", setPickMode): the same keys and "确定"
///   take the row's bill number (PickedBillNo) and close; "取消" (Esc)
///   leaves it empty. The bill form hands its condition in and takes it
///   back (setListCondition, listCondition, conditionRows) so that it
///   survives between openings.
///
/// The list skips the module rights check: whoever may open the bill form
/// may list its bills.
class TfrmBillList : public framework::TfrmBaseDataBase
{
    Q_OBJECT
public:
    explicit TfrmBillList(QWidget *parent = nullptr);

    /// Picking for a bill form instead of browsing (before showing).
    void setPickMode(bool on);
    bool pickMode() const { return m_pickMode; }
    /// The bill number picked; empty when cancelled or browsing.
    QString PickedBillNo() const { return m_picked; }

    /// A condition handed in before showing replaces the default one; the
    /// rows are what the condition dialog shows.
    void setListCondition(const ListCondition &condition, const framework::ConditionRows &rows = {});
    ListCondition listCondition() const { return m_condition; }
    framework::ConditionRows conditionRows() const { return m_conditionRows; }
    QString ConditionCaption() const { return m_condition.caption; }
    QLabel *conditionLabel() const { return m_conditionText; }

public slots:
    void newRecord() override;
    void editRecord() override;
    void viewRecord() override;
    void deleteRecord() override;
    void search() override;

protected:
    void InitView() override;
    void ApplyRights() override;
    void PrintMenuClick(QAction *item) override;

    /// The bill form a row opens and the kind's caption for messages; an
    /// empty module when no form handles the row.
    virtual QString formModuleOfRow(int row, QString *kindCaption);
    /// Whether an operator without "QueryHisBill" is kept to today's bills.
    virtual bool limitedWithoutHistoryRight() const { return true; }
    /// The condition the list opens with when none was handed in.
    virtual ListCondition defaultCondition(bool mayQueryHistory) const;
    /// After a row's bill was opened and closed again: reads the list again
    /// (the bill may have been changed or deleted there).
    virtual void afterBillOpened();
    /// Applies a new condition and reads the rows again.
    void applyCondition(const ListCondition &condition);
    /// Opens the current row's bill (browsing) or picks it (picking).
    void actOnCurrentRow();
    /// Hides a button of the tool bar.
    void hideTool(const QString &name);
    /// The bar above the grid holding "过滤条件：" and the caption; derived
    /// forms add their own bars above it.
    int conditionBarIndex() const;

private:
    void showCaption();
    void setFooters();

    ListCondition m_condition;
    framework::ConditionRows m_conditionRows;
    bool m_conditionGiven = false;
    bool m_pickMode = false;
    QString m_picked;
    QWidget *m_conditionBar;
    QLabel *m_conditionText;
};

} // namespace zg::bills
