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

protected:
    int supplierId() const override;
    void LineCalculated(int row) override;
};

/// The sales bill on account ("销售单", module "frmSale1"): client, store,
/// salesman and the days until payment in the head.
class TfrmSale1 : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmSale1(QWidget *parent = nullptr);

protected:
    int clientId() const override;
};

/// Registers the bill forms under their module codes and the opener that
/// lists, the history and reports open stored bills with.
void registerBillForms();

} // namespace zg::bills
