/*
 * Edits a store record on top of the generic reference detail dialog. It adds a type picker button
 * next to TypeName and a suspend check box that writes IsUsed inverted. It also guards the IsPos
 * mark. ShowExtras records whether the shown record already carried the mark, CheckRecord passes
 * that and the current mark to checkPosMark before a save, and SaveSucceeded makes the saved mark
 * the new baseline. TypeName is filled only by pickType, reached by the button or the key C.
 */
#include "tfrmstoredetail.h"

#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/messages.h"
#include "masterdata/ui/tfrmstoretype.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace zg::masterdata {

TfrmStoreDetail::TfrmStoreDetail(QWidget *parent) : TfrmReferenceDetail(Reference::Store, parent)
{
    posCheck()->setText(QStringLiteral("该仓库为POS销售仓库"));

    m_typeButton = new QToolButton(this);
    m_typeButton->setObjectName(QStringLiteral("btnType"));
    m_typeButton->setText(QStringLiteral("..."));
    m_typeButton->setFocusPolicy(Qt::NoFocus);
    wrapEditor(QStringLiteral("TypeName"), {m_typeButton}, false);
    connect(m_typeButton, &QToolButton::clicked, this, &TfrmStoreDetail::pickType);
    // Filters the type name editor's keys so that C opens the picker instead of typing.
    editor(QStringLiteral("TypeName"))->installEventFilter(this);
    // TypeCode stays hidden; pickType writes it with putField.
    setFieldVisible(QStringLiteral("TypeCode"), false);

    m_suspended = new QCheckBox(framework::msg::kSuspended, this);
    m_suspended->setObjectName(QStringLiteral("cbIsUsed"));
    wrapEditor(QStringLiteral("IsUsed"), {m_suspended}, true);
    // A checked box means suspended and is stored as IsUsed 0; unchecking writes 1.
    connect(m_suspended, &QCheckBox::clicked, this,
            [this](bool checked) { putField(QStringLiteral("IsUsed"), checked ? 0 : 1); });
}

QCheckBox *TfrmStoreDetail::posCheck() const
{
    return qobject_cast<QCheckBox *>(editor(QStringLiteral("IsPos")));
}

void TfrmStoreDetail::InitView()
{
    setFieldVisible(QStringLiteral("IsPos"), posMarkShown(appContext().IsPos, appContext().SeleStore));
    TfrmReferenceDetail::InitView();
}

void TfrmStoreDetail::ShowExtras()
{
    const QVariant used = value(QStringLiteral("IsUsed"));
    // A null IsUsed shows as not suspended; only an explicit 0 checks the box.
    m_suspended->setChecked(!used.isNull() && used.toInt() == 0);
    // In edit mode 2 both extras are disabled, and pickType refuses the same mode.
    m_suspended->setEnabled(EditMode() != 2);
    m_typeButton->setEnabled(EditMode() != 2);
    // With edit mode 0 this is always false, so a record in that mode is never treated as the
    // current POS store.
    m_wasPos = value(QStringLiteral("IsPos")).toInt() == 1 && EditMode() != 0;
}

bool TfrmStoreDetail::CheckRecord()
{
    if (!connection())
        return false;
    const bool isPos = value(QStringLiteral("IsPos")).toInt() == 1;
    // Declining the question puts the mark back and blocks the save. A clash with another POS
    // store shows an error, clears the mark and also blocks it.
    switch (checkPosMark(*connection(), value(QStringLiteral("Code")).toString(), m_wasPos, isPos)) {
    case PosMarkCheck::AskBeforeCancel:
        if (ConfirmMsg(refmsg::cancelPosQuestion(), framework::msg::kCaptionHint))
            return true;
        setValue(QStringLiteral("IsPos"), 1); // the store stays the POS store
        return false;
    case PosMarkCheck::OtherPosStore:
        ShowMsg(refmsg::otherPosStore(), MsgKind::Error);
        setValue(QStringLiteral("IsPos"), 0);
        return false;
    case PosMarkCheck::Save:
        break;
    }
    return true;
}

void TfrmStoreDetail::SaveSucceeded()
{
    // The mark just saved becomes the baseline for the next CheckRecord.
    m_wasPos = value(QStringLiteral("IsPos")).toInt() == 1;
    TfrmReferenceDetail::SaveSucceeded();
}

void TfrmStoreDetail::pickType()
{
    if (EditMode() == 2 || !connection())
        return;
    TfrmStoreType tree(this);
    tree.SetConnection(connection());
    tree.setPickerMode(true);
    if (tree.exec() != QDialog::Accepted)
        return;
    // The code goes in through putField and the name through setValue.
    putField(QStringLiteral("TypeCode"), tree.SelectedCode());
    setValue(QStringLiteral("TypeName"), tree.SelectedName());
}

bool TfrmStoreDetail::eventFilter(QObject *o, QEvent *e)
{
    if (o == editor(QStringLiteral("TypeName")) && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_C) {
        pickType();
        return true;
    }
    return TfrmReferenceDetail::eventFilter(o, e);
}

} // namespace zg::masterdata
