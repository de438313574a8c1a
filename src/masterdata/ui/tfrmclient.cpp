/*
 * Sets up the shared partner list in client mode, with TfrmClientDetail as the edit dialog for
 * each row.
 */
#include "tfrmclient.h"

#include "masterdata/ui/tfrmclientdetail.h"

namespace zg::masterdata {

TfrmClient::TfrmClient(QWidget *parent) : TfrmPartnerList(PartnerKind::Client, parent)
{
    // The factory runs each time the list needs an edit dialog and parents the new dialog to the
    // widget it is given.
    setEditDialogFactory([](QWidget *p) { return new TfrmClientDetail(p); });
}

} // namespace zg::masterdata
