#pragma once

#include "framework/masterlist.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace zg::db {
class Connection;
class DbError;
} // namespace zg::db

namespace zg::framework {
class RowSet;
}

namespace zg::masterdata {

// The rules of the client and supplier records: their opening balances and
// running balances, the reserved walk-in client, code proposals, the type
// and area trees' usages and the send list of short messages.

/// The two kinds of business partner kept as master records.
enum class PartnerKind { Client, Supplier };

/// Texts the client and supplier forms show.
namespace partnermsg {
QString clientNameRequired();   ///< "客户名称不能为空！"
QString supplierNameRequired(); ///< "供应商名称不能为空！"
QString reservedCode();         ///< "SK9898为系统保留代码,不能使用该代码！"
QString reservedName();         ///< "<散客>为系统保留，被用于零售客户！"
QString saved();                ///< "保存数据成功！ "
/// The save was refused because the code or name exists already:
/// clients "…名称。", suppliers "…名称！".
QString duplicate(PartnerKind kind);
/// Any other failed save: "保存数据失败！" and the database's reason.
QString saveFailed(const QString &reason);
/// "把表中客户添加到发送列表吗？" / "把表中供应商添加到发送列表吗？"
QString addToSendList(PartnerKind kind);
/// Why the opening balance takes no input: only the system manager sets it.
QString openingManagerOnly();
} // namespace partnermsg

/// The walk-in client of retail sales; nobody may create another client
/// with its code or name.
inline const QString kWalkInCode = QStringLiteral("SK9898");
inline const QString kWalkInName = QStringLiteral("散客");

/// Tables and columns of a kind: B_Client with FirstReceive/Receive,
/// B_Supplier with FirstPay/Payable.
struct PartnerColumns
{
    QString table;
    QString keyField;
    QString opening; ///< the opening balance typed in the dialog
    QString running; ///< the running balance the bills move
    QString viewId;  ///< list view and module code
};
const PartnerColumns &partnerColumns(PartnerKind kind);

/// Codes are proposed with five digits (00001, 00002, ...).
constexpr int kPartnerCodeWidth = 5;

/// The field a refused save puts the focus on.
enum class PartnerField { Code, Name };

/// Why a record may not be saved: the message and the field to correct.
/// `reserved` refusals are shown with an empty caption.
struct PartnerRefusal
{
    QString message;
    PartnerField field = PartnerField::Name;
    bool reserved = false;
};

/// The checks before a save, in their order: a client needs a name (blank
/// is empty), may not have the code SK9898 in any case, nor the name 散客
/// (blanks around either are ignored; 散客甲 is fine). A supplier needs a
/// name. Nothing when the record may be saved.
std::optional<PartnerRefusal> checkPartner(PartnerKind kind, const QString &code, const QString &name);

/// A money amount of a balance column; empty (NULL or blank) counts as 0.
double moneyValue(const QVariant &v);

/// The running balance after the opening balance of an existing record
/// changed from `oldOpening` to `newOpening`: balance + new − old, each
/// empty value counting as 0, exact to the 4 decimals the columns keep.
double balanceAfterOpeningChange(const QVariant &balance, const QVariant &newOpening, const QVariant &oldOpening);

/// The running balance a record must be written with. A new record starts
/// with its opening balance. For an existing one the stored opening and
/// running balances are read again (the bills may have moved the running
/// balance since the dialog opened) and the running balance moves by the
/// change of the opening balance. Throws db::DbError; a record that is no
/// longer there keeps `currentRunning`.
double runningBalanceForSave(db::Connection &c, PartnerKind kind, bool isNew, const QVariant &key,
                             const QVariant &newOpening, const QVariant &currentRunning);

/// The code proposed for a new record: NextCode over the kind's table with
/// five digits. Throws db::DbError.
QString proposePartnerCode(db::Connection &c, PartnerKind kind);

/// True when the database refused a write because a unique code or name
/// exists already (PostgreSQL 23505, SQLite's unique constraint).
bool isDuplicateRefusal(const db::DbError &e);

/// The master-data columns holding client type codes (B_Client.TypeCode) and
/// area codes (B_Client.AreaCode, B_Supplier.AreaCode): a code in use there
/// cannot be deleted from its tree.
QList<framework::TypeUsage> clientTypeUsages();
QList<framework::TypeUsage> areaUsages();
bool clientTypeInUse(db::Connection &c, const QString &code);
bool areaInUse(db::Connection &c, const QString &code);

/// One entry of the send list of short messages.
struct SmsRecipient
{
    QString name;
    QString phone;
    QString status; ///< empty until the message was sent
};

/// The send list taken from a client or supplier list: one entry per shown
/// row (in the shown order) whose MobilePhone holds a number; rows without
/// one are left out. The list's rows, order and filter are not changed.
QList<SmsRecipient> smsRecipients(const framework::RowSet &list);

} // namespace zg::masterdata
