/*
 * Registers one list module per reference table, under the code from referenceModule. The add
 * action of each listed selection kind is bound to that table's new-record dialog, so employees
 * serve both the Employ and ExeMan selections. The store type and income/expense type editors are
 * added under fixed codes.
 */
#include "register.h"

#include "framework/lookup.h"
#include "framework/ui/modules.h"
#include "framework/ui/tfrmselect.h"
#include "masterdata/ui/tfrmietype.h"
#include "masterdata/ui/tfrmreferencedetail.h"
#include "masterdata/ui/tfrmreferencelist.h"
#include "masterdata/ui/tfrmstoretype.h"

namespace zg::masterdata {

void registerReferenceForms()
{
    using framework::Modules;
    using framework::SelectKind;
    const struct
    {
        Reference kind;
        QList<SelectKind> selectKinds; ///< the selection dialogs whose "新增(&A)" opens its dialog
    } lists[] = {
        {Reference::Store, {SelectKind::Store}},
        {Reference::Employ, {SelectKind::Employ, SelectKind::ExeMan}},
        {Reference::Department, {SelectKind::Department}},
        {Reference::Bank, {SelectKind::Bank}},
        {Reference::PayType, {SelectKind::PayType}},
        {Reference::SIOType, {SelectKind::SIOType}},
    };
    for (const auto &l : lists) {
        // Each lambda captures the kind by value, so the factories and handlers stay valid after
        // the local lists array is gone.
        const Reference kind = l.kind;
        Modules::add(referenceModule(kind), [kind](QWidget *p) { return new TfrmReferenceList(kind, p); });
        for (SelectKind s : l.selectKinds)
            framework::setSelectAddHandler(s, [kind](QWidget *parent, db::Connection &c) {
                ShowNewReferenceDialog(kind, parent, c);
            });
    }
    Modules::add(QStringLiteral("frmStoreType"), [](QWidget *p) { return new TfrmStoreType(p); });
    Modules::add(QStringLiteral("frmIEType"), [](QWidget *p) { return new TfrmIEType(p); });
}

} // namespace zg::masterdata
