#pragma once

#include "masterdata/ui/tfrmpartnerlist.h"

namespace zg::masterdata {

/// "客户资料": the client list with its edit dialog TfrmClientDetail.
class TfrmClient : public TfrmPartnerList
{
    Q_OBJECT
public:
    explicit TfrmClient(QWidget *parent = nullptr);
};

} // namespace zg::masterdata
