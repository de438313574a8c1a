#pragma once

#include "masterdata/ui/tfrmpartnerlist.h"

namespace zg::masterdata {

/// "供应商资料": the supplier list with its edit dialog TfrmSupplierDetail.
class TfrmSupplier : public TfrmPartnerList
{
    Q_OBJECT
public:
    explicit TfrmSupplier(QWidget *parent = nullptr);
};

} // namespace zg::masterdata
