#pragma once

#include "bills/ui/stockformkit.h"

class QLabel;

namespace zg::bills {

/// The transfer ("仓库调拨单", module "frmMove"): the issuing and the
/// receiving store in the head. Lines at cost (CPrice, from the goods' cost
/// when the goods is entered), at a transfer price (MPrice, following the
/// cost when the cost is edited) and at retail; a quantity above the
/// issuing store's stock is refused when negative stock is not allowed.
class TfrmMove : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmMove(QWidget *parent = nullptr);

protected:
    int storeId() const override;
    void lineComputed(int row) override;
};

/// Other stock in and out ("其他出入库", "frmStockInOut"): the in/out type
/// decides the direction, shown as "业务类型：入库类/出库类"; out types are
/// bounded by the store's stock.
class TfrmStockInOut : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmStockInOut(QWidget *parent = nullptr);

protected:
    void headEdited(const QString &field, const QVariant &v) override;
    void BillShown() override;
    void lineComputed(int row) override;

private:
    int direction() const;
    void showDirection();
    QLabel *m_direction = nullptr;
};

/// The material draw ("领料单", "frmDrawItem"): the person's department
/// follows the person; lines at cost, bounded by the store's stock.
class TfrmDrawItem : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmDrawItem(QWidget *parent = nullptr);

protected:
    void headEdited(const QString &field, const QVariant &v) override;
    void lineComputed(int row) override;
};

/// The production plan ("生产计划单", "frmPPlan"): goods and quantities at
/// cost; no stock effect.
class TfrmPPlan : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmPPlan(QWidget *parent = nullptr);

protected:
    void lineComputed(int row) override;
};

/// The client price bill ("客户价格", "frmClientPrice"): prices agreed with
/// a client, and special prices for a period; the latest bill listing a
/// goods is the sales bills' first price suggestion for that client.
class TfrmClientPrice : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmClientPrice(QWidget *parent = nullptr);

protected:
    void NewBillDefaults() override;
    void goodsFilled(int row) override;
};

/// The retail price bill ("零售定价", "frmRetailPrice"): retail and member
/// prices of a store or shop; a goods once per bill.
class TfrmRetailPrice : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmRetailPrice(QWidget *parent = nullptr);

protected:
    void goodsFilled(int row) override;
};

/// The retail price adjustment ("零售调价单", "frmAdjustSPrice"): goods with
/// their retail price now and the new one; the save sets the goods' retail
/// prices, a delete puts the old ones back where the new ones still stand.
class TfrmAdjustSPrice : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmAdjustSPrice(QWidget *parent = nullptr);

protected:
    void goodsFilled(int row) override;
};

/// The client purchase record ("客户购买登记", "frmClientBuy"): what a
/// client bought through a dealer, and when; no stock or money moves.
class TfrmClientBuy : public TfrmStockBill
{
    Q_OBJECT
public:
    explicit TfrmClientBuy(QWidget *parent = nullptr);

protected:
    void lineComputed(int row) override;
};

/// Registers the stock, check, assembly, production and price bill windows.
void registerStockForms();

} // namespace zg::bills
