#include "register.h"

#include "bills/billlists.h"
#include "bills/ui/tfrmbilllist.h"
#include "bills/ui/tfrmhistorybill.h"
#include "framework/ui/modules.h"

namespace zg::bills {

void registerBillListForms()
{
    // One list form for every kind: the module code chooses the view and
    // the bill form its rows open.
    for (const BillListDef &d : billLists())
        framework::Modules::add(d.moduleCode, [](QWidget *parent) { return new TfrmBillList(parent); });
    framework::Modules::add(QStringLiteral("frmHistoryBill"), [](QWidget *parent) { return new TfrmHistoryBill(parent); });
}

} // namespace zg::bills
