/*
 * Configures the shared tree editor for the B_ClientType table. The root caption is 客户分类 and the
 * level format is the common type one. The tree also gets the client-type usages and its own
 * titled type-edit dialog.
 */
#include "tfrmclienttype.h"

#include "framework/masterlist.h"
#include "framework/ui/tfrmtypeedit.h"
#include "masterdata/partners.h"

namespace zg::masterdata {

TfrmClientType::TfrmClientType(QWidget *parent) : TfrmTreeEditBase(parent)
{
    setObjectName(QStringLiteral("frmClientType"));
    setModuleCode(QStringLiteral("frmClientType"));
    setTableName(QStringLiteral("B_ClientType"));
    setLevelFormat(framework::kTypeLevelFormat);
    setRootCaption(QStringLiteral("客户分类"));
    // The usages come from clientTypeUsages and are handed to the base unchanged.
    setUsages(clientTypeUsages());
}

framework::TfrmTypeEdit *TfrmClientType::createTypeEdit()
{
    // The dialog is parented to this tree, so Qt destroys it with the tree at the latest.
    auto *d = new framework::TfrmTypeEdit(this);
    d->setWindowTitle(QStringLiteral("客户类别编辑"));
    return d;
}

} // namespace zg::masterdata
