/*
 * Builds the client and supplier edit dialog on the edit-dialog base from declared field lists,
 * then adds what those fields lack: a price level drop-down and a suspended box that write through
 * their own editors, and a find code derived from the name. InitView loads the price levels and
 * enables the opening balance only for a system manager in an editable mode. CheckFields validates
 * code and name and recomputes the running balance before the base saves. SaveSucceeded and
 * SaveFailed report the outcome and move focus, and ShowNewPartnerDialog opens a new-mode dialog
 * over the partner's master view.
 */
#include "tfrmpartnerdetail.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/appcontext.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "framework/pinyin.h"
#include "framework/rights.h"
#include "masterdata/ui/tfrmarea.h"
#include "masterdata/ui/tfrmclientdetail.h"
#include "masterdata/ui/tfrmclienttype.h"
#include "masterdata/ui/tfrmsupplierdetail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <memory>

namespace zg::masterdata {

using framework::EditField;
using framework::EditKind;

namespace {

EditField text(const char *field, const char *caption)
{
    return EditField::of(QString::fromUtf8(field), QString::fromUtf8(caption), EditKind::Text);
}

// readOnly passes through to the field; every caller in this file leaves it false.
EditField typed(const char *field, const char *caption, EditKind kind, bool readOnly = false)
{
    return EditField::of(QString::fromUtf8(field), QString::fromUtf8(caption), kind, readOnly);
}

/// The area or the client type: a name chosen in its tree, the code bound
/// with it. The tree's root gives an empty code and name: no area or type.
EditField treeLookup(const char *field, const char *caption, const char *codeField, bool area)
{
    EditField f = typed(field, caption, EditKind::Lookup);
    f.codeField = QString::fromUtf8(codeField);
    // Each pick builds a fresh tree in picker mode and returns no choice when it is cancelled; the
    // id slot stays empty because only the code and name are bound.
    f.pick = [area](QWidget *parent, db::Connection &c) -> std::optional<framework::LookupChoice> {
        std::unique_ptr<framework::TfrmTreeEditBase> tree;
        if (area)
            tree = std::make_unique<TfrmArea>(parent);
        else
            tree = std::make_unique<TfrmClientType>(parent);
        tree->SetConnection(&c);
        tree->setPickerMode(true);
        if (tree->exec() != QDialog::Accepted)
            return std::nullopt;
        return framework::LookupChoice{QVariant(), tree->SelectedCode(), tree->SelectedName()};
    };
    return f;
}

// Contact columns shared by both partner kinds, in the same order for each.
QList<EditField> contactFields()
{
    return {text("Contactor", "联系人"), text("Phone", "电话"),     text("MobilePhone", "手机"),
            text("Fax", "传真"),         text("PostCode", "邮编"),  text("Address", "地址"),
            text("EMail", "电子邮件"),      text("Url", "网址"),       text("Bank", "开户银行"),
            text("BankId", "银行帐号"),  text("TaxId", "纳税号")};
}

QList<EditField> clientFields()
{
    // Client fields: the client type and area look-ups show names and bind them to TypeCode and
    // AreaCode.
    QList<EditField> f{text("Code", "客户编码"), text("Name", "客户名称"), text("FullName", "客户全称"),
                       text("FindCode", "拼音码"), treeLookup("TypeName", "客户类别", "TypeCode", false),
                       treeLookup("AreaName", "所属地区", "AreaCode", true)};
    f += contactFields();
    // IsUsed has an empty caption because the constructor wraps its editor with the suspended
    // check box.
    f += QList<EditField>{typed("Credit", "信誉额度", EditKind::Number),
                          typed("PriceLevel", "售价级别", EditKind::Integer),
                          typed("SaleDiscount", "销售折扣", EditKind::Number),
                          typed("ClientTermDays", "收款期限", EditKind::Integer),
                          typed("IsUsed", "", EditKind::Integer),
                          typed("FirstReceive", "期初应收款：", EditKind::Number),
                          typed("Memo", "备注", EditKind::Memo)};
    return f;
}

QList<EditField> supplierFields()
{
    // Suppliers carry only the area look-up; they have no type or price level field and use
    // FirstPay as the opening balance.
    QList<EditField> f{text("Code", "供应商编码"), text("Name", "供应商名称"), text("FullName", "供应商全称"),
                       text("FindCode", "拼音码"), treeLookup("AreaName", "所属地区", "AreaCode", true)};
    f += contactFields();
    f += QList<EditField>{text("SupplyGoods", "经营品种"), typed("IsUsed", "", EditKind::Integer),
                          typed("FirstPay", "期初应付款：", EditKind::Number), typed("Memo", "备注", EditKind::Memo)};
    return f;
}

} // namespace

TfrmPartnerDetail::TfrmPartnerDetail(PartnerKind kind, QWidget *parent) : TfrmAddEditBase(parent), m_kind(kind)
{
    const bool client = kind == PartnerKind::Client;
    setObjectName(client ? QStringLiteral("frmClientDetail") : QStringLiteral("frmSupplierDetail"));
    setWindowTitle(caption());
    setModuleCode(partnerColumns(kind).viewId);
    setFields(client ? clientFields() : supplierFields());
    setCodeProposal(kPartnerCodeWidth);

    if (client) {
        m_priceLevel = new QComboBox(this);
        m_priceLevel->setObjectName(QStringLiteral("cbPriceLevel"));
        // The combo box is wrapped around the PriceLevel editor; choosing a level writes that
        // level's LID as text into the editor.
        wrapEditor(QStringLiteral("PriceLevel"), {m_priceLevel}, true);
        // activated fires only on a user's choice, so showExtras setting the index never writes
        // back into the field.
        connect(m_priceLevel, &QComboBox::activated, this, [this](int index) {
            putField(QStringLiteral("PriceLevel"), m_priceLevel->itemData(index).toString());
        });
        // ClientTermDays gets a "天" label after its editor.
        wrapEditor(QStringLiteral("ClientTermDays"), {new QLabel(QStringLiteral("天"), this)}, false);
    }

    m_suspended = new QCheckBox(framework::msg::kSuspended, this);
    m_suspended->setObjectName(QStringLiteral("cbIsUsed"));
    wrapEditor(QStringLiteral("IsUsed"), {m_suspended}, true);
    // Checked writes IsUsed 0 and cleared writes 1; showExtras reads it back with the same
    // inversion.
    connect(m_suspended, &QCheckBox::clicked, this,
            [this](bool checked) { putField(QStringLiteral("IsUsed"), checked ? QStringLiteral("0") : QStringLiteral("1")); });

    // The find code follows every change of the name.
    if (auto *name = qobject_cast<QLineEdit *>(editor(QStringLiteral("Name"))))
        connect(name, &QLineEdit::textEdited, this,
                [this](const QString &t) { putField(QStringLiteral("FindCode"), framework::MakeFindCode(t)); });
}

QString TfrmPartnerDetail::caption() const
{
    return m_kind == PartnerKind::Client ? QStringLiteral("客户资料编辑") : QStringLiteral("供应商资料编辑");
}

// Only line-edit editors are written; a missing field or any other editor type makes this a no-op.
// textEdited is emitted by hand because setText alone emits only textChanged, so listeners of user
// typing also see programmatic writes.
void TfrmPartnerDetail::putField(const QString &field, const QString &text)
{
    auto *e = qobject_cast<QLineEdit *>(editor(field));
    if (!e)
        return;
    e->setText(text);
    emit e->textEdited(text);
}

// Refills the price level list in LID order, showing the trimmed name with the LID as item data.
// It returns early for suppliers (no combo) or when there is no connection, and blocking signals
// keeps the rebuild from emitting index changes.
void TfrmPartnerDetail::loadPriceLevels()
{
    if (!m_priceLevel || !connection())
        return;
    const QSignalBlocker block(m_priceLevel);
    m_priceLevel->clear();
    try {
        QSqlQuery q = connection()->exec(QStringLiteral("SELECT LID, Name FROM B_PriceLevel ORDER BY LID"));
        while (q.next())
            m_priceLevel->addItem(q.value(1).toString().trimmed(), q.value(0).toInt());
    } catch (const db::DbError &) {
        // Without levels the drop-down stays empty; the record can still be saved.
    }
}

void TfrmPartnerDetail::showExtras()
{
    if (m_priceLevel) {
        const QSignalBlocker block(m_priceLevel);
        const QVariant level = value(QStringLiteral("PriceLevel"));
        // A null PriceLevel leaves no item selected, and so does a level missing from the list:
        // PriceLevel 3 with only levels 1 and 2 loaded gives findData -1 and a blank box.
        m_priceLevel->setCurrentIndex(level.isNull() ? -1 : m_priceLevel->findData(level.toInt()));
    }
    const QSignalBlocker block(m_suspended);
    const QVariant used = value(QStringLiteral("IsUsed"));
    // A null IsUsed shows as not suspended; only 0 checks the box.
    m_suspended->setChecked(!used.isNull() && used.toInt() == 0);
}

void TfrmPartnerDetail::InitView()
{
    TfrmAddEditBase::InitView();
    // The base shows the module's name; the dialog keeps its own caption.
    setWindowTitle(caption());
    // Nothing else is set up once the base has refused the operator's rights.
    if (RightsRefused())
        return;
    loadPriceLevels();
    // EditMode 2 is treated as view-only, which disables the opening balance, look-up buttons,
    // price level and suspend box.
    const bool editable = EditMode() != 2;
    bool manager = false;
    // A failed rights query counts as not a manager, which leaves the opening balance disabled.
    try {
        manager = connection() && framework::IsSysManager(*connection(), appContext().OperatorCode);
    } catch (const db::DbError &) {
    }
    if (QWidget *opening = editor(partnerColumns(m_kind).opening)) {
        opening->setEnabled(manager && editable);
        // A field that refuses input says why.
        opening->setToolTip(!editable ? framework::msg::kViewOnly
                            : manager ? QString()
                                      : partnermsg::openingManagerOnly());
    }
    for (QWidget *w : {static_cast<QWidget *>(typeButton()), static_cast<QWidget *>(areaButton()),
                       static_cast<QWidget *>(m_priceLevel), static_cast<QWidget *>(m_suspended)})
        if (w)
            w->setEnabled(editable);
    // Must follow loadPriceLevels, which cleared the combo; this reapplies the record's level and
    // suspended state.
    showExtras();
}

void TfrmPartnerDetail::NewRowDefaults()
{
    // A new partner starts with IsUsed 1, which shows as not suspended.
    setValue(QStringLiteral("IsUsed"), 1);
    showExtras();
}

void TfrmPartnerDetail::focusField(const QString &field, bool selectAll)
{
    QWidget *w = editor(field);
    if (!w)
        return;
    w->setFocus();
    // Text is selected only in line edits, and only when the caller asks.
    if (auto *e = qobject_cast<QLineEdit *>(w); e && selectAll)
        e->selectAll();
}

bool TfrmPartnerDetail::CheckFields()
{
    if (const auto refusal =
            checkPartner(m_kind, value(QStringLiteral("Code")).toString(), value(QStringLiteral("Name")).toString())) {
        // A reserved refusal is shown with an empty caption instead of the plain message box.
        // Either way, focus returns to the refused field without selecting its text.
        if (refusal->reserved)
            ShowMsgCaption(refusal->message, MsgKind::Info, QString());
        else
            ShowMsg(refusal->message, MsgKind::Info);
        focusField(refusal->field == PartnerField::Code ? QStringLiteral("Code") : QStringLiteral("Name"), false);
        return false;
    }
    // The running balance moves with the opening balance.
    const PartnerColumns &p = partnerColumns(m_kind);
    double running = 0;
    try {
        // EditMode 0 is passed as the new-record flag. A database error here aborts the save and
        // shows the failure message.
        running = runningBalanceForSave(*connection(), m_kind, EditMode() == 0, KeyValue(), value(p.opening),
                                        value(p.running));
    } catch (const db::DbError &e) {
        ShowMsg(partnermsg::saveFailed(e.text()), MsgKind::Warning);
        return false;
    }
    const QVariant current = value(p.running);
    // The running balance is written only when it is null or differs, so an unchanged record gets
    // no needless edit.
    if (current.isNull() || moneyValue(current) != running)
        setValue(p.running, running);
    return true;
}

void TfrmPartnerDetail::SaveSucceeded()
{
    ShowMsg(partnermsg::saved(), MsgKind::Info);
    // After a successful save, the dialog moves straight to a fresh new record with focus on Code.
    addNew();
    focusField(QStringLiteral("Code"), false);
}

void TfrmPartnerDetail::SaveFailed(const db::DbError &e)
{
    // The duplicate-code text for this kind goes into the shared failure message. On refocus, a
    // supplier's code is selected and a client's is not.
    ShowMsg(framework::masterlistmsg::saveFailure(e, partnermsg::duplicate(m_kind)), MsgKind::Warning);
    focusField(QStringLiteral("Code"), m_kind == PartnerKind::Supplier);
}

QLineEdit *TfrmPartnerDetail::typeEdit() const
{
    return qobject_cast<QLineEdit *>(editor(QStringLiteral("TypeName")));
}

QLineEdit *TfrmPartnerDetail::areaEdit() const
{
    return qobject_cast<QLineEdit *>(editor(QStringLiteral("AreaName")));
}

QToolButton *TfrmPartnerDetail::typeButton() const
{
    return lookupButton(QStringLiteral("TypeName"));
}

QToolButton *TfrmPartnerDetail::areaButton() const
{
    return lookupButton(QStringLiteral("AreaName"));
}

void TfrmPartnerDetail::pickType()
{
    // Both pickers hand pickLookup the field whose pick function treeLookup set, which opens the
    // client type or area tree.
    pickLookup(QStringLiteral("TypeName"));
}

void TfrmPartnerDetail::pickArea()
{
    pickLookup(QStringLiteral("AreaName"));
}

void ShowNewPartnerDialog(PartnerKind kind, QWidget *parent, db::Connection &c)
{
    QString message;
    // Without the partner's master view, the load error is shown and no dialog opens.
    const auto view = framework::loadMasterView(c, partnerColumns(kind).viewId, &message);
    if (!view) {
        ShowMsgCaption(message, MsgKind::Warning, framework::msg::kCaptionError);
        return;
    }
    // The dialog is the client or supplier subclass, owned by the unique_ptr and destroyed when
    // this function returns.
    std::unique_ptr<TfrmPartnerDetail> dlg;
    if (kind == PartnerKind::Client)
        dlg = std::make_unique<TfrmClientDetail>(parent);
    else
        dlg = std::make_unique<TfrmSupplierDetail>(parent);
    framework::ShowAddDialog(dlg.get(), &c, view->sqlTemplate, view->keyField);
}

} // namespace zg::masterdata
