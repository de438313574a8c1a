/*
 * Implements the client and supplier rules around a pair of static column sets chosen by kind.
 * Those sets drive the SQL of the balance re-read and the code proposal. checkPartner validates
 * the name and the reserved walk-in client before a save. runningBalanceForSave reads the stored
 * balances again and sums them with Money before converting once to double. The usage lists feed
 * framework::typeInUse, and smsRecipients turns a shown list into send-list entries.
 */
#include "partners.h"

#include "db/decimal.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "framework/messages.h"
#include "framework/rowset.h"

#include <QSqlQuery>
#include <cmath>

namespace zg::masterdata {

namespace partnermsg {
QString clientNameRequired()
{
    return QStringLiteral("客户名称不能为空！");
}
QString supplierNameRequired()
{
    return QStringLiteral("供应商名称不能为空！");
}
QString reservedCode()
{
    return QStringLiteral("SK9898为系统保留代码,不能使用该代码！");
}
QString reservedName()
{
    return QStringLiteral("<散客>为系统保留，被用于零售客户！");
}
QString saved()
{
    return framework::msg::kSaveSucceeded;
}
QString duplicate(PartnerKind kind)
{
    return kind == PartnerKind::Client ? QStringLiteral("保存数据失败！已存在相同的代码或名称。")
                                       : QStringLiteral("保存数据失败！已存在相同的代码或名称！");
}
QString saveFailed(const QString &reason)
{
    return framework::msg::kSaveFailed + reason;
}
QString openingManagerOnly()
{
    return QStringLiteral("期初余额只有系统管理员可以修改。");
}
QString addToSendList(PartnerKind kind)
{
    return kind == PartnerKind::Client ? QStringLiteral("把表中客户添加到发送列表吗？")
                                       : QStringLiteral("把表中供应商添加到发送列表吗？");
}
} // namespace partnermsg

// Both sets are function-local statics, so the returned reference stays valid for the program's
// life; any kind other than Client yields the supplier set.
const PartnerColumns &partnerColumns(PartnerKind kind)
{
    static const PartnerColumns client{QStringLiteral("B_Client"), QStringLiteral("ClientId"),
                                       QStringLiteral("FirstReceive"), QStringLiteral("Receive"),
                                       QStringLiteral("frmClient")};
    static const PartnerColumns supplier{QStringLiteral("B_Supplier"), QStringLiteral("SupplierId"),
                                         QStringLiteral("FirstPay"), QStringLiteral("Payable"),
                                         QStringLiteral("frmSupplier")};
    return kind == PartnerKind::Client ? client : supplier;
}

std::optional<PartnerRefusal> checkPartner(PartnerKind kind, const QString &code, const QString &name)
{
    // The name is checked first, so a blank name is reported even when the code is also the
    // reserved one.
    const QString n = name.trimmed();
    if (n.isEmpty())
        return PartnerRefusal{kind == PartnerKind::Client ? partnermsg::clientNameRequired()
                                                          : partnermsg::supplierNameRequired(),
                              PartnerField::Name, false};
    // Suppliers have no reserved code or name, so only the name check applies to them.
    if (kind == PartnerKind::Supplier)
        return std::nullopt;
    // Example: the code " sk9898 " trims to "sk9898" and matches kWalkInCode ignoring case, so it
    // is refused with the focus on Code.
    if (code.trimmed().compare(kWalkInCode, Qt::CaseInsensitive) == 0)
        return PartnerRefusal{partnermsg::reservedCode(), PartnerField::Code, true};
    // Unlike the code, the trimmed name is compared exactly, case and all.
    if (n == kWalkInName)
        return PartnerRefusal{partnermsg::reservedName(), PartnerField::Name, true};
    return std::nullopt;
}

double moneyValue(const QVariant &v)
{
    return Money::fromDb(v).toDouble();
}

double balanceAfterOpeningChange(const QVariant &balance, const QVariant &newOpening, const QVariant &oldOpening)
{
    // Adding in Money and converting once keeps the sum exact; balance 1000, old opening 200 and
    // new opening 350 give 1150.
    return (Money::fromDb(balance) + Money::fromDb(newOpening) - Money::fromDb(oldOpening)).toDouble();
}

double runningBalanceForSave(db::Connection &c, PartnerKind kind, bool isNew, const QVariant &key,
                             const QVariant &newOpening, const QVariant &currentRunning)
{
    // No bills can have moved a record that is not saved yet, so its running balance is just the
    // opening balance.
    if (isNew)
        return Money::fromDb(newOpening).toDouble();
    const PartnerColumns &p = partnerColumns(kind);
    // Table and column names come only from the fixed column sets; only the key is bound. Column 0
    // is the opening balance and column 1 the running one.
    QSqlQuery q = c.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :key")
                             .arg(p.opening, p.running, p.table, p.keyField),
                         {{QStringLiteral("key"), key}});
    if (!q.next())
        return moneyValue(currentRunning);
    // Example: stored running 500, stored opening 100, new opening 150: 500 + 150 − 100 = 550.
    return balanceAfterOpeningChange(q.value(1), newOpening, q.value(0));
}

QString proposePartnerCode(db::Connection &c, PartnerKind kind)
{
    // The code comes from the Code column of the kind's table, padded to kPartnerCodeWidth digits.
    return framework::NextCode(c, partnerColumns(kind).table, QStringLiteral("Code"), QString(), kPartnerCodeWidth);
}

bool isDuplicateRefusal(const db::DbError &e)
{
    // Only the error's kind decides; its message text is not examined.
    return e.kind() == db::DbError::Kind::DuplicateKey;
}

QList<framework::TypeUsage> clientTypeUsages()
{
    return {{QStringLiteral("B_Client"), QStringLiteral("TypeCode")}};
}

QList<framework::TypeUsage> areaUsages()
{
    // Both tables are listed, so an area used only by a supplier still counts as in use.
    return {{QStringLiteral("B_Client"), QStringLiteral("AreaCode")},
            {QStringLiteral("B_Supplier"), QStringLiteral("AreaCode")}};
}

bool clientTypeInUse(db::Connection &c, const QString &code)
{
    return framework::typeInUse(c, clientTypeUsages(), code);
}

bool areaInUse(db::Connection &c, const QString &code)
{
    return framework::typeInUse(c, areaUsages(), code);
}

QList<SmsRecipient> smsRecipients(const framework::RowSet &list)
{
    QList<SmsRecipient> out;
    // A list without a MobilePhone column yields an empty send list.
    if (!list.hasColumn(QStringLiteral("MobilePhone")))
        return out;
    for (int r = 0; r < list.rowCount(); ++r) {
        const QString phone = list.value(r, QStringLiteral("MobilePhone")).toString().trimmed();
        // A phone made only of blanks trims to empty and is skipped.
        if (phone.isEmpty())
            continue;
        // The status starts empty and the name is trimmed like the phone.
        out.append({list.value(r, QStringLiteral("Name")).toString().trimmed(), phone, QString()});
    }
    return out;
}

} // namespace zg::masterdata
