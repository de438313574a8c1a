/*
 * Configures the income and expense type tree over B_IEType with the shared type level format.
 * createTypeEdit supplies the dialog that edits Flag, and newTypeDefaults seeds a new type's Flag
 * with kNewIETypeFlag.
 */
#include "tfrmietype.h"

#include "framework/masterlist.h"
#include "masterdata/references.h"
#include "masterdata/ui/tfrmietypeedit.h"

namespace zg::masterdata {

TfrmIEType::TfrmIEType(QWidget *parent) : TfrmTreeEditBase(parent)
{
    setObjectName(QStringLiteral("frmIEType"));
    setModuleCode(QStringLiteral("frmIEType"));
    setTableName(QStringLiteral("B_IEType"));
    setLevelFormat(framework::kTypeLevelFormat);
    setRootCaption(QStringLiteral("收支类别"));
}

framework::TfrmTypeEdit *TfrmIEType::createTypeEdit()
{
    return new TfrmIETypeEdit(this);
}

QVariantMap TfrmIEType::newTypeDefaults() const
{
    return {{QStringLiteral("Flag"), kNewIETypeFlag}};
}

} // namespace zg::masterdata
