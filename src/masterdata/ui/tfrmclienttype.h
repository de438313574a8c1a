#pragma once

#include "framework/ui/tfrmtreeeditbase.h"

namespace zg::masterdata {

/// The client type tree (B_ClientType under "客户分类", module
/// "frmClientType"): an editor from the main window, a picker from the client
/// dialog. A type a client uses is not deleted.
class TfrmClientType : public framework::TfrmTreeEditBase
{
    Q_OBJECT
public:
    explicit TfrmClientType(QWidget *parent = nullptr);

protected:
    framework::TfrmTypeEdit *createTypeEdit() override;
};

} // namespace zg::masterdata
