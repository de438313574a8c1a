#pragma once

#include "framework/ui/tfrmtreeeditbase.h"

namespace zg::masterdata {

/// The area tree shared by clients and suppliers (B_Area under "地区分类",
/// module "frmArea"): an editor from the main window, a picker from the
/// client and supplier dialogs. An area a client or supplier uses is not
/// deleted.
class TfrmArea : public framework::TfrmTreeEditBase
{
    Q_OBJECT
public:
    explicit TfrmArea(QWidget *parent = nullptr);

protected:
    framework::TfrmTypeEdit *createTypeEdit() override;
};

} // namespace zg::masterdata
