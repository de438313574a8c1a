/*
 * Builds a reference table's list form from its module code and gives it a factory for the table's
 * edit dialog. For stores, the IsPos column is hidden unless the application context's IsPos is
 * set.
 */
#include "tfrmreferencelist.h"

#include "framework/appcontext.h"
#include "framework/ui/dbgrid.h"
#include "masterdata/ui/tfrmreferencedetail.h"

namespace zg::masterdata {

TfrmReferenceList::TfrmReferenceList(Reference kind, QWidget *parent) : TfrmBaseDataBase(parent), m_kind(kind)
{
    const QString code = referenceModule(kind);
    setObjectName(code);
    setModuleCode(code);
    setViewId(code);
    setCondition(QStringLiteral("1=1"));
    setEditDialogFactory([kind](QWidget *p) { return createReferenceDetail(kind, p); });
}

void TfrmReferenceList::InitView()
{
    TfrmBaseDataBase::InitView();
    if (RightsRefused() || m_kind != Reference::Store)
        return;
    // fieldColumn gives a negative column when the view lacks IsPos, and then nothing is hidden.
    const int col = grid()->fieldColumn(QStringLiteral("IsPos"));
    if (col >= 0 && !appContext().IsPos)
        grid()->setColumnHidden(col, true);
}

} // namespace zg::masterdata
