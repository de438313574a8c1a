#include "deliveredtemplates.h"

#include "bills/billkind.h"
#include "bills/billlists.h"
#include "bills/billprint.h"
#include "db/connection.h"
#include "framework/dictionary.h"
#include "printing/printmessages.h"
#include "printing/standardtemplate.h"

#include <QHash>

namespace zg::app {

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

/// Bill forms and the kind each posts: "frm" + the kind's name, and the
/// disassembly mode of the assembly form.
QList<QPair<QString, QString>> billForms()
{
    QList<QPair<QString, QString>> out;
    for (const bills::BillKind *k : bills::billKinds())
        out.append({S("frm") + k->name, k->name});
    out.append({S("frmDisassembly"), S("Combine")});
    return out;
}

/// The master-data lists that print their rows.
const QStringList &masterLists()
{
    static const QStringList l{S("frmGoods"),      S("frmClient"),  S("frmSupplier"), S("frmStore"),
                               S("frmEmploy"),     S("frmDepartment"), S("frmBank"),   S("frmPayType"),
                               S("frmSIOType")};
    return l;
}

/// A list's standard style from its view: the visible columns with a
/// caption, at most ten so that an A4 page stays readable; money and
/// quantities right-aligned and summed at the end.
printing::ReportTemplate listTemplate(const framework::Dictionary &dict, const QString &viewId, const QString &title)
{
    QList<printing::StandardColumn> columns;
    for (const framework::FieldDef &f : dict.LoadFieldList(viewId)) {
        if (!f.isVisible || f.fWidth < 0 || f.cFieldName.trimmed().isEmpty())
            continue;
        using K = framework::FieldKind;
        const bool figure = f.kind == K::Money || f.kind == K::Qty;
        columns << printing::StandardColumn{f.fieldName, f.cFieldName.trimmed(), f.fWidth > 0 ? f.fWidth : 80, figure,
                                            f.kind == K::Money ? S("#,##0.00") : QString()};
        if (columns.size() == 10)
            break;
    }
    return printing::standardListTemplate(title, columns);
}

} // namespace

QList<DeliveredTemplate> deliveredTemplates(db::Connection &c)
{
    const framework::Dictionary dict(c);
    QHash<QString, QString> captions; // module code -> its name in the menus
    for (const framework::ModuleInfo &m : dict.modules())
        captions.insert(m.code, m.name);
    const QString name = printing::msg::standardName();
    QList<DeliveredTemplate> out;
    for (const auto &[module, kind] : billForms()) {
        if (!captions.contains(module))
            continue;
        out.append({module, name, bills::standardBillTemplate(c, bills::billKind(kind), captions.value(module)).toBytes()});
    }
    QStringList lists = masterLists();
    for (const bills::BillListDef &d : bills::billLists())
        lists << d.moduleCode;
    for (const QString &module : lists) {
        if (!captions.contains(module))
            continue;
        out.append({module, name, listTemplate(dict, module, captions.value(module)).toBytes()});
    }
    return out;
}

int insertDeliveredTemplates(db::Connection &c)
{
    return db::mergeDeliveredTemplates(c, app::deliveredTemplates(c));
}

} // namespace zg::app
