/*
 * Registers the client, supplier, client type and area forms under fixed module codes; each
 * factory builds its form with the given parent. The client and supplier selection dialogs get add
 * handlers that open the new-partner dialog for their kind on the caller's connection.
 */
#include "register.h"

#include "framework/lookup.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmselect.h"
#include "masterdata/ui/tfrmarea.h"
#include "masterdata/ui/tfrmclient.h"
#include "masterdata/ui/tfrmclienttype.h"
#include "masterdata/ui/tfrmpartnerdetail.h"
#include "masterdata/ui/tfrmsupplier.h"

namespace zg::masterdata {

void registerPartnerForms()
{
    using framework::Modules;
    // "frmClient" and "frmSupplier" match the viewId values in partnerColumns.
    Modules::add(QStringLiteral("frmClient"), [](QWidget *p) { return new TfrmClient(p); });
    Modules::add(QStringLiteral("frmSupplier"), [](QWidget *p) { return new TfrmSupplier(p); });
    Modules::add(QStringLiteral("frmClientType"), [](QWidget *p) { return new TfrmClientType(p); });
    Modules::add(QStringLiteral("frmArea"), [](QWidget *p) { return new TfrmArea(p); });

    // "新增(&A)" of the client and supplier selection dialogs.
    framework::setSelectAddHandler(framework::SelectKind::Client, [](QWidget *parent, db::Connection &c) {
        ShowNewPartnerDialog(PartnerKind::Client, parent, c);
    });
    framework::setSelectAddHandler(framework::SelectKind::Supplier, [](QWidget *parent, db::Connection &c) {
        ShowNewPartnerDialog(PartnerKind::Supplier, parent, c);
    });
}

} // namespace zg::masterdata
