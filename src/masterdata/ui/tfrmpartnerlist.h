#pragma once

#include "framework/ui/tfrmbasedatabase.h"
#include "masterdata/partners.h"

namespace zg::masterdata {

/// The client or supplier list ("frmClient", "frmSupplier", all rows at
/// first) with the list form's tools and the button "短信": after the
/// question "把表中客户添加到发送列表吗？" (suppliers: "…供应商…") every listed
/// record with a mobile number goes into the send list of the messaging
/// window "短信管理", which is then shown (with an empty list on "no").
class TfrmPartnerList : public framework::TfrmBaseDataBase
{
    Q_OBJECT
public:
    TfrmPartnerList(PartnerKind kind, QWidget *parent = nullptr);

    PartnerKind kind() const { return m_kind; }

public slots:
    /// The "短信" button.
    void sendShortMessages();

private:
    PartnerKind m_kind;
};

} // namespace zg::masterdata
