/*
 * Adds the radio pair standing for IsIn to the in/out type dialog. Clicking a button writes its id
 * through putField, ShowExtras mirrors the stored value back, and CheckRecord refuses a record
 * with no kind. After a save, a new kind starts another record while an edit closes the dialog.
 */
#include "tfrmsiotypedetail.h"

#include "db/showmsg.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace zg::masterdata {

TfrmSIOTypeDetail::TfrmSIOTypeDetail(QWidget *parent) : TfrmReferenceDetail(Reference::SIOType, parent)
{
    m_group = new QButtonGroup(this);
    m_in = new QRadioButton(QStringLiteral("入库类"), this);
    m_in->setObjectName(QStringLiteral("rbIn"));
    m_out = new QRadioButton(QStringLiteral("出库类"), this);
    m_out->setObjectName(QStringLiteral("rbOut"));
    // Button ids are the stored IsIn values, 1 for in and 0 for out.
    m_group->addButton(m_in, 1);
    m_group->addButton(m_out, 0);
    wrapEditor(QStringLiteral("IsIn"), {m_in, m_out}, true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { putField(QStringLiteral("IsIn"), id); });
}

void TfrmSIOTypeDetail::ShowExtras()
{
    const QVariant isIn = value(QStringLiteral("IsIn"));
    // No button is checked while the kind is not chosen.
    m_group->setExclusive(false);
    m_in->setChecked(!isIn.isNull() && isIn.toInt() == 1);
    m_out->setChecked(!isIn.isNull() && isIn.toInt() == 0);
    m_group->setExclusive(true);
    // Edit mode 2 disables both buttons.
    m_in->setEnabled(EditMode() != 2);
    m_out->setEnabled(EditMode() != 2);
}

bool TfrmSIOTypeDetail::CheckRecord()
{
    const QVariant isIn = value(QStringLiteral("IsIn"));
    // A blank string also counts as no kind chosen.
    if (isIn.isNull() || isIn.toString().trimmed().isEmpty()) {
        ShowMsg(refmsg::chooseSIOKind(), MsgKind::Info);
        return false;
    }
    return true;
}

void TfrmSIOTypeDetail::SaveSucceeded()
{
    TfrmReferenceDetail::SaveSucceeded();
    // addNew clears the group's value, so ShowExtras runs again to uncheck both buttons.
    if (savingNew()) {
        addNew();
        ShowExtras();
    } else {
        accept();
    }
}

} // namespace zg::masterdata
