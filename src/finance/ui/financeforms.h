#pragma once

#include "bills/billlists.h"
#include "bills/ui/tfrmbill.h"
#include "framework/condition.h"
#include "framework/ui/tfrmcommonbase.h"

#include <functional>

namespace zg::framework {
class DbGrid;
}

namespace zg::finance {

/// "查找" (Ctrl+F) of the money windows: the kind's bill list picks a bill
/// (its date range and condition kept between calls) and the window shows
/// it.
class BillFinder
{
public:
    explicit BillFinder(const QString &listModule) : m_listModule(listModule) {}
    void find(bills::TfrmBill *form);

private:
    QString m_listModule;
    std::optional<bills::ListCondition> m_condition;
    framework::ConditionRows m_rows;
};

/// A payment ("付款单", `TfrmPay`) or receipt ("收款单", `TfrmCharge`): the
/// partner, the settlement style, how and from (into) which account, the
/// amount; one line per settled bill with its total, what was settled and
/// open before, and this bill's part.
///
/// - New (F2): the first style, focus on the partner.
/// - The style shows the method and account fields for the styles that
///   move an account and hides (and clears) them for the others.
/// - "选进货单" / "选销售单" (edit state, a partner first, a style that
///   settles bills): the partner's open bills in `TfrmNotPayBillList`; the
///   ticked ones become lines.
/// - "自动分配": the amount spread over the lines in order, each up to its
///   open amount.
/// - A line amount above its open amount is refused ("本次付款不能大于未付
///   金额！") and the old value comes back.
/// - Opened for a purchase (sale) with `setSourceBillNo`: a new bill for its
///   partner with the bill as its one line; focus on the amount.
class TfrmSettleBill : public bills::TfrmBill
{
    Q_OBJECT
public:
    TfrmSettleBill(bool payment, QWidget *parent = nullptr);

    bool isPayment() const { return m_payment; }
    /// The purchase (sale) to settle when the form opens.
    void setSourceBillNo(const QString &billNo) { m_source = billNo; }

    /// "选进货单" / "选销售单".
    void pickBills();
    /// "自动分配".
    void autoAllocate();
    void searchBill() override { m_finder.find(this); }

protected:
    void InitView() override;
    void BillShown() override;
    void NewBillDefaults() override;
    void SetupFooter() override;
    void SetBillState(int state) override;
    void headEdited(const QString &field, const QVariant &v) override;

private:
    QString styleColumn() const;
    QString openColumn() const;
    /// Shows or hides the method and account fields for the style.
    void showStyleFields(bool clearHidden);
    void lineAmountEdited(int row, const QVariant &old);
    void takeSource();
    /// Appends the picked open bills as lines (after removing empty lines).
    void appendLines(const framework::RowSet &picked);

    bool m_payment;
    QString m_source;
    BillFinder m_finder;
};

class TfrmPay : public TfrmSettleBill
{
    Q_OBJECT
public:
    explicit TfrmPay(QWidget *parent = nullptr);
};

class TfrmCharge : public TfrmSettleBill
{
    Q_OBJECT
public:
    explicit TfrmCharge(QWidget *parent = nullptr);
};

/// The open bills of one partner to pick for a payment ("未付款单据",
/// `TfrmNotPayBillList`) or a receipt ("未收款单据", `TfrmNotChargeBillList`):
/// the "选择" column ticks a bill (click, or Space on the row), "全选" and
/// "全清" tick or clear all, "确定" keeps the ticked rows in the list's
/// order, "取消" none.
class TfrmNotPayBillList : public framework::TfrmDialogBase
{
    Q_OBJECT
public:
    /// `rows()` are filled by the opener (OpenBillsToSettle) before it shows.
    explicit TfrmNotPayBillList(bool payment, QWidget *parent = nullptr);

    framework::DbGrid *grid() const { return m_grid; }
    framework::RowSet &rows() { return m_rows; }
    /// Ticks or clears a row's "选择".
    void toggle(int row);
    void selectAll(bool on);
    /// The rows ticked when "确定" was pressed (empty after "取消").
    const framework::RowSet &picked() const { return m_picked; }

protected:
    void InitView() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void confirm();

    bool m_payment;
    framework::RowSet m_rows;
    framework::RowSet m_picked;
    framework::DbGrid *m_grid;
};

/// The expense ("费用开支", `TfrmExpense`) or other income ("其它收入",
/// `TfrmIncome`) bill: method, account, voucher number, employee; lines of
/// an income/expense category and an amount; the head amount is their sum.
/// The category is chosen in the category tree (`TfrmIEType`) by Space,
/// double click or Enter in the category cell.
class TfrmCashBill : public bills::TfrmBill
{
    Q_OBJECT
public:
    TfrmCashBill(bool income, QWidget *parent = nullptr);
    /// Opens the category tree for a line and writes the chosen category.
    void chooseCategory(int row);
    void searchBill() override { m_finder.find(this); }

protected:
    void SetupFooter() override;
    void NewBillDefaults() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void linesEdited();
    bool m_income;
    BillFinder m_finder;
};

class TfrmExpense : public TfrmCashBill
{
    Q_OBJECT
public:
    explicit TfrmExpense(QWidget *parent = nullptr);
};

class TfrmIncome : public TfrmCashBill
{
    Q_OBJECT
public:
    explicit TfrmIncome(QWidget *parent = nullptr);
};

/// The bank transfer ("银行存取款", `TfrmBankInOut`): the amount leaves the
/// "支出帐户" and enters the "收入帐户"; one row, no lines.
class TfrmBankInOut : public bills::TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmBankInOut(QWidget *parent = nullptr);
    void searchBill() override { m_finder.find(this); }

protected:
    void NewBillDefaults() override;

private:
    BillFinder m_finder{QStringLiteral("frmBankInOutList")};
};

/// How tests answer the category tree; by default the tree itself opens.
using CategoryPicker = std::function<std::optional<std::pair<QString, QString>>(QWidget *parent, db::Connection &c)>;
CategoryPicker setCategoryPicker(CategoryPicker picker);

/// Registers the money forms under their module codes.
void registerFinanceForms();

} // namespace zg::finance
