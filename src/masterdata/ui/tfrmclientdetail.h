#pragma once

#include "masterdata/ui/tfrmpartnerdetail.h"

namespace zg::masterdata {

/// "客户资料编辑": one client of the "frmClient" view, with its type, area,
/// price level, credit limit, discount, payment term and opening receivable.
/// Refuses the walk-in client's code SK9898 and name 散客.
class TfrmClientDetail : public TfrmPartnerDetail
{
    Q_OBJECT
public:
    explicit TfrmClientDetail(QWidget *parent = nullptr) : TfrmPartnerDetail(PartnerKind::Client, parent) {}
};

} // namespace zg::masterdata
