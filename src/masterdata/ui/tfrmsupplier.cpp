/*
 * The supplier kind of the partner list; each edit opens a new TfrmSupplierDetail under the given
 * parent.
 */
#include "tfrmsupplier.h"

#include "masterdata/ui/tfrmsupplierdetail.h"

namespace zg::masterdata {

TfrmSupplier::TfrmSupplier(QWidget *parent) : TfrmPartnerList(PartnerKind::Supplier, parent)
{
    setEditDialogFactory([](QWidget *p) { return new TfrmSupplierDetail(p); });
}

} // namespace zg::masterdata
