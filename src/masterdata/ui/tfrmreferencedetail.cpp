/*
 * Drives every reference-table edit dialog from one static declaration list; each entry gives
 * module code, caption, editor fields and new-record defaults, and the constructor loads the
 * matching entry into the edit base. Saving runs the shared name check, then the derived class's
 * CheckRecord, then the bank balance update; messages come from the table's definition.
 * createReferenceDetail picks the derived dialog where one exists, and ShowNewReferenceDialog
 * loads the list's view before opening the dialog in add mode.
 */
#include "tfrmreferencedetail.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/showmsg.h"
#include "framework/masterlist.h"
#include "framework/messages.h"
#include "masterdata/ui/tfrmemploydetail.h"
#include "masterdata/ui/tfrmsiotypedetail.h"
#include "masterdata/ui/tfrmstoredetail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <memory>

namespace zg::masterdata {

using framework::EditField;
using framework::EditKind;

namespace {

/// One reference table's dialog: module, caption, fields in order and the
/// values a new record starts with.
struct DetailDecl
{
    Reference kind;
    const char *module;
    const char *caption;
    QList<EditField> fields;
    // Column values NewRowDefaults writes into each new record; an empty map writes nothing.
    QVariantMap newRow;
};

// Captions are UTF-8 literals, hence fromUtf8; the editor kind defaults to plain text.
EditField text(const char *field, const char *caption, EditKind kind = EditKind::Text)
{
    return EditField::of(QString::fromUtf8(field), QString::fromUtf8(caption), kind);
}

/// A column a widget of the derived dialog stands for.
EditField choice(const char *field, const char *caption, const QStringList &items)
{
    EditField f = EditField::of(QString::fromUtf8(field), QString::fromUtf8(caption), EditKind::Choice);
    f.items = items;
    return f;
}

// A field with an empty caption, kept in the record but edited through a derived dialog's widgets;
// integer unless told otherwise.
EditField hidden(const char *field, EditKind kind = EditKind::Integer)
{
    return EditField::of(QString::fromUtf8(field), QString(), kind);
}

const QList<DetailDecl> &decls()
{
    // Built once on first use and shared by every dialog; a new store starts with IsUsed 1 and
    // IsPos 0, a new employee with IsExeMan 0.
    static const QList<DetailDecl> d{
        {Reference::Store,
         "frmStore",
         "仓库资料编辑",
         {text("Code", "仓库编码"), text("Name", "仓库名称"),
          EditField::of(QStringLiteral("TypeName"), QStringLiteral("仓库类别"), EditKind::Text, true), hidden("TypeCode", EditKind::Text),
          text("Location", "仓库位置"), hidden("IsUsed"), text("IsPos", "", EditKind::Check),
          text("Memo", "备　　注", EditKind::Memo)},
         {{QStringLiteral("IsUsed"), 1}, {QStringLiteral("IsPos"), 0}}},
        {Reference::Employ,
         "frmEmploy",
         "员工资料编辑",
         {text("Code", "员工编码"), text("Name", "员工名称"), EditField::of(QStringLiteral("DptId"), QStringLiteral("部门"), EditKind::Integer),
          choice("Sex", "性别", sexes()),
          text("Birthday", "出生日期", EditKind::Date),
          choice("Culture", "学历", educationLevels()),
          text("IDCard", "身份证号"), text("Duty", "职务"), text("EnterDate", "入职日期", EditKind::Date),
          text("Forefather", "籍贯"), text("Phone", "电话"), text("MobilePhone", "手机"), text("EMail", "电子邮件"),
          text("PostCode", "邮编"), text("Address", "地址"), text("Pay", "基本工资", EditKind::Number),
          text("IsExeMan", "业务员标志", EditKind::Check), text("Memo", "备注", EditKind::Memo)},
         {{QStringLiteral("IsExeMan"), 0}}},
        {Reference::Department, "frmDepartment", "部门设置", {text("Code", "部门代码"), text("Name", "部门名称")}, {}},
        {Reference::Bank,
         "frmBank",
         "现金银行",
         {text("Code", "帐户代码："), text("Name", "帐户名称："), text("BankCode", "银行帐号："),
          text("FirstAmount", "期初金额：", EditKind::Number)},
         {}},
        {Reference::PayType, "frmPayType", "收付款方式", {text("Code", "代　码："), text("Name", "名　称：")}, {}},
        {Reference::SIOType,
         "frmSIOType",
         "其他出入库类型编辑",
         {text("Code", "代码："), text("Name", "名称："), EditField::of(QStringLiteral("IsIn"), QStringLiteral("出入库类型"), EditKind::Integer)},
         {}},
    };
    return d;
}

const DetailDecl &declOf(Reference kind)
{
    for (const DetailDecl &d : decls())
        if (d.kind == kind)
            return d;
    // A kind with no entry falls back to the first entry, so it would get the store fields.
    return decls().first();
}

} // namespace

QString referenceModule(Reference kind)
{
    return QString::fromUtf8(declOf(kind).module);
}

TfrmReferenceDetail::TfrmReferenceDetail(Reference kind, QWidget *parent)
    : TfrmAddEditBase(parent), m_kind(kind)
{
    const DetailDecl &d = declOf(kind);
    // The caption is kept apart because the base's InitView puts the module's name in the title.
    m_caption = QString::fromUtf8(d.caption);
    setObjectName(QString::fromUtf8(d.module) + QStringLiteral("Detail"));
    setModuleCode(QString::fromUtf8(d.module));
    setWindowTitle(m_caption);
    setFields(d.fields);
    // The table's code width lets the base propose a code when the code is left empty.
    setCodeProposal(referenceDef(kind).codeWidth);
}

void TfrmReferenceDetail::InitView()
{
    TfrmAddEditBase::InitView();
    // The base shows the module's name; the dialog keeps its own caption.
    setWindowTitle(m_caption);
    // When rights are refused the extra widgets are left unfilled.
    if (RightsRefused())
        return;
    ShowExtras();
}

void TfrmReferenceDetail::NewRowDefaults()
{
    // Defaults go in through setValue before ShowExtras, so derived widgets already show the new
    // record's values.
    const QVariantMap &defaults = declOf(m_kind).newRow;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        setValue(it.key(), it.value());
    ShowExtras();
}

bool TfrmReferenceDetail::CheckFields()
{
    // A name of only spaces counts as empty; this check runs before CheckRecord, so derived checks
    // never see an unnamed record.
    if (value(QStringLiteral("Name")).toString().trimmed().isEmpty()) {
        ShowMsg(referenceDef(m_kind).nameEmpty, MsgKind::Info);
        focusField(QStringLiteral("Name"));
        return false;
    }
    if (!CheckRecord())
        return false;
    // Edit mode 0 means a new record; the flag is taken before the write so a derived
    // SaveSucceeded can tell an add from an edit.
    m_savingNew = EditMode() == 0;
    // For banks, Amount is recomputed from the new flag, BankId, FirstAmount and the current
    // Amount before the write; a database error here is reported like a failed save and stops it.
    if (m_kind == Reference::Bank && connection()) {
        try {
            setValue(QStringLiteral("Amount"),
                     bankAmountForSave(*connection(), m_savingNew, value(QStringLiteral("BankId")),
                                       value(QStringLiteral("FirstAmount")), value(QStringLiteral("Amount"))));
        } catch (const db::DbError &e) {
            SaveFailed(e);
            return false;
        }
    }
    return true;
}

void TfrmReferenceDetail::SaveSucceeded()
{
    ShowMsg(refmsg::saved(), MsgKind::Info);
}

void TfrmReferenceDetail::SaveFailed(const db::DbError &e)
{
    // In/out types have no duplicate message of their own.
    const QString duplicate =
        m_kind == Reference::SIOType ? refmsg::saveFailed() : referenceDef(m_kind).duplicateCode;
    ShowMsg(framework::masterlistmsg::saveFailure(e, duplicate), MsgKind::Error);
}

void TfrmReferenceDetail::putField(const QString &field, const QVariant &v)
{
    QWidget *w = editor(field);
    // setText does not emit textEdited, so the signal is raised by hand; that is what makes the
    // change count as typed.
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // A null value clears the edit instead of writing its string form.
        const QString t = v.isNull() ? QString() : v.toString();
        e->setText(t);
        emit e->textEdited(t);
    } else if (auto *cb = qobject_cast<QCheckBox *>(w)) {
        // Only the value 1 checks the box; any other value, null included, unchecks it.
        cb->setChecked(v.toInt() == 1);
    }
}

void TfrmReferenceDetail::focusField(const QString &field)
{
    if (QWidget *w = editor(field)) {
        w->setFocus();
        // Selecting the text lets the operator type over the refused value at once.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
    }
}

TfrmReferenceDetail *createReferenceDetail(Reference kind, QWidget *parent)
{
    // Tables without extra checks share the base class, configured by kind.
    switch (kind) {
    case Reference::Store:
        return new TfrmStoreDetail(parent);
    case Reference::Employ:
        return new TfrmEmployDetail(parent);
    case Reference::SIOType:
        return new TfrmSIOTypeDetail(parent);
    default:
        return new TfrmReferenceDetail(kind, parent);
    }
}

void ShowNewReferenceDialog(Reference kind, QWidget *parent, db::Connection &c)
{
    QString message;
    // The view gives the SQL template and key field the dialog saves through; if it cannot be
    // loaded, its message is shown and no dialog opens.
    const auto view = framework::loadMasterView(c, referenceModule(kind), &message);
    if (!view) {
        ShowMsgCaption(message, MsgKind::Warning, framework::msg::kCaptionError);
        return;
    }
    // The dialog is owned here and deleted when ShowAddDialog returns.
    std::unique_ptr<TfrmReferenceDetail> dlg(createReferenceDetail(kind, parent));
    framework::ShowAddDialog(dlg.get(), &c, view->sqlTemplate, view->keyField);
}

} // namespace zg::masterdata
