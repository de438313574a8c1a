#pragma once

#include "bills/ui/tfrmbill.h"

namespace zg::bills {

/// The purchase bill ("进货单", module "frmBuy"): supplier, store and
/// salesman in the head; each line's retail value (SAmount = Quantity ×
/// SPrice1) and expected margin (PAmount = SAmount − Amount) follow its
/// arithmetic.
class TfrmBuy : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmBuy(QWidget *parent = nullptr);

    /// "选订单": the supplier's open purchase orders; the picked order's open
    /// lines are appended once, with the order's salesman.
    void takeOrder();

protected:
    void LineCalculated(int row) override;
    std::optional<LineRefusal> CheckLine(int row, LineField changed, const QVariant &old) override;
    /// "已付清" when what is owed after returns is paid.
    QString MarkText() const override;
};

/// The purchase order ("进货订单", "frmBOrder"): supplier, delivery date
/// and place, "订单终止执行", salesman, department; no stock moves.
class TfrmBOrder : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmBOrder(QWidget *parent = nullptr);
    /// "查供货": goods the supplier delivered, with their stock, sales per
    /// day and a suggested quantity; the rows chosen become lines.
    void supplierGoods();
    /// "销售订单": the lines of a client's sales order, to order them in.
    void copySalesOrder();

protected:
    void NewBillDefaults() override;
    QString MarkText() const override;
};

/// The purchase return ("进货退货单", "frmBReturn"): a new return refunds
/// cash ("退现款") unless the operator chooses to reduce the payable
/// ("冲应付款"), which hides the refund's payment fields; a stored return
/// keeps its choice.
class TfrmBReturn : public TfrmBuy
{
    Q_OBJECT
public:
    explicit TfrmBReturn(QWidget *parent = nullptr);
    /// "选进货单": a purchase of the supplier; its lines not yet returned.
    void takePurchase();

protected:
    void NewBillDefaults() override;
    void SetBillState(int state) override;
    void BillShown() override;
    void headEdited(const QString &field, const QVariant &v) override;
    std::optional<LineRefusal> CheckLine(int row, LineField changed, const QVariant &old) override;
    QString MarkText() const override { return {}; }
};

/// The sales bill on account ("销售单", module "frmSale1"): client, store,
/// salesman and the days until payment in the head.
class TfrmSale1 : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmSale1(QWidget *parent = nullptr);
    /// "取订单": the client's open sales orders; the picked order's open
    /// lines are appended once, with the order's salesman.
    void takeOrder();

protected:
    std::optional<LineRefusal> CheckLine(int row, LineField changed, const QVariant &old) override;
    /// "已收清" when what is owed after returns is received.
    QString MarkText() const override;
    /// The client's arrears at the title; a client chosen while editing
    /// brings its days until payment.
    void BillShown() override;
    void headEdited(const QString &field, const QVariant &v) override;

private:
    void showArrears();
};

/// The sales order ("销售订单", "frmSOrder").
class TfrmSOrder : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmSOrder(QWidget *parent = nullptr);

protected:
    void NewBillDefaults() override;
    QString MarkText() const override;
};

/// The cash sale ("现款销售单", "frmSale2"): a new one is for the walk-in
/// client; the money goes into the bank account chosen.
class TfrmSale2 : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmSale2(QWidget *parent = nullptr);

protected:
    void NewBillDefaults() override;
};

/// The sales return ("销售退货单", "frmSReturn").
class TfrmSReturn : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmSReturn(QWidget *parent = nullptr);
    /// "选销售单": a sale on account of the client; its lines not yet
    /// returned.
    void takeSale();

protected:
    void NewBillDefaults() override;
    void SetBillState(int state) override;
    void BillShown() override;
    void headEdited(const QString &field, const QVariant &v) override;
    std::optional<LineRefusal> CheckLine(int row, LineField changed, const QVariant &old) override;
};

/// Registers the bill forms under their module codes and the opener that
/// lists, the history and reports open stored bills with.
void registerBillForms();

} // namespace zg::bills
