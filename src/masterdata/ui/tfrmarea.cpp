/*
 * Configures the shared tree editor for B_Area. It takes the partner area usages, so codes used by
 * clients or suppliers count as in use, and creates an area edit dialog parented to this form.
 */
#include "tfrmarea.h"

#include "framework/masterlist.h"
#include "framework/ui/tfrmtypeedit.h"
#include "masterdata/partners.h"

namespace zg::masterdata {

TfrmArea::TfrmArea(QWidget *parent) : TfrmTreeEditBase(parent)
{
    setObjectName(QStringLiteral("frmArea"));
    setModuleCode(QStringLiteral("frmArea"));
    setTableName(QStringLiteral("B_Area"));
    setLevelFormat(framework::kTypeLevelFormat);
    setRootCaption(QStringLiteral("地区分类"));
    setUsages(areaUsages());
}

framework::TfrmTypeEdit *TfrmArea::createTypeEdit()
{
    auto *d = new framework::TfrmTypeEdit(this);
    d->setWindowTitle(QStringLiteral("地区编辑"));
    return d;
}

} // namespace zg::masterdata
