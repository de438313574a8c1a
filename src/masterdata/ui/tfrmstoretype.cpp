/*
 * Sets up the generic tree editor for the store type table B_StoreType. It gives the tree its
 * module code, level format, root caption and usage list. createTypeEdit supplies the edit dialog
 * with its own title, parented to this tree.
 */
#include "tfrmstoretype.h"

#include "framework/masterlist.h"
#include "framework/ui/tfrmtypeedit.h"
#include "masterdata/references.h"

namespace zg::masterdata {

TfrmStoreType::TfrmStoreType(QWidget *parent) : TfrmTreeEditBase(parent)
{
    setObjectName(QStringLiteral("frmStoreType"));
    setModuleCode(QStringLiteral("frmStoreType"));
    setTableName(QStringLiteral("B_StoreType"));
    setLevelFormat(framework::kTypeLevelFormat);
    setRootCaption(QStringLiteral("仓库分类"));
    setUsages(storeTypeUsages());
}

framework::TfrmTypeEdit *TfrmStoreType::createTypeEdit()
{
    auto *d = new framework::TfrmTypeEdit(this);
    d->setWindowTitle(QStringLiteral("仓库类别编辑"));
    return d;
}

} // namespace zg::masterdata
