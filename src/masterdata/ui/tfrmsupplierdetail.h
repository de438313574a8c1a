#pragma once

#include "masterdata/ui/tfrmpartnerdetail.h"

namespace zg::masterdata {

/// "供应商资料编辑": one supplier of the "frmSupplier" view, with its area,
/// the goods it deals in and its opening payable.
class TfrmSupplierDetail : public TfrmPartnerDetail
{
    Q_OBJECT
public:
    explicit TfrmSupplierDetail(QWidget *parent = nullptr) : TfrmPartnerDetail(PartnerKind::Supplier, parent) {}
};

} // namespace zg::masterdata
