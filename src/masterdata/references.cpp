/*
 * Implements the reference-table rules around referenceDef, a static table of per-kind settings
 * that proposeReferenceCode and the forms look up. checkPosMark keeps a single POS store, using at
 * most one count query. bankAmountForSave re-reads an account's stored opening and current amounts
 * and shifts the balance by the opening change, using exact Money arithmetic. The staff helpers
 * supply fixed choice lists and a department list read from the database.
 */
#include "references.h"

#include "db/decimal.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "db/dialect.h"
#include "framework/messages.h"

#include <QSqlQuery>
#include <cmath>
#include <stdexcept>

namespace zg::masterdata {

namespace refmsg {
QString saved() { return framework::msg::kSaveSucceeded; }
QString storeNameEmpty() { return QStringLiteral("仓库名称不能为空！"); }
QString employNameEmpty() { return QStringLiteral("员工名称不能为空！"); }
QString nameEmpty() { return QStringLiteral("名称不能为空！"); }
QString sameCodeExists() { return framework::msg::kSameCodeExists; }
QString codeExists() { return QStringLiteral("保存数据失败！代码已经存在。"); }
QString saveFailed() { return framework::msg::kSaveFailed; }
QString chooseSIOKind() { return QStringLiteral("请选择出入库类型！"); }
QString cancelPosQuestion()
{
    return QStringLiteral("警告：如果前台有POS机正在使用, 请不要取消该POS仓库！\n你真的要取消该POS仓库吗？");
}
QString otherPosStore()
{
    return QStringLiteral("发现已有一个仓库被设置为POS仓库！\n系统只允许一个仓库为POS仓库，如果要想把该仓库\n"
                          "设置为POS仓库，请先取消当前的POS仓库。");
}
} // namespace refmsg

const ReferenceDef &referenceDef(Reference kind)
{
    // The list is built once, on the first call, and the message texts are evaluated at that
    // moment.
    static const QList<ReferenceDef> defs{
        {Reference::Store, QStringLiteral("B_Store"), QStringLiteral("StoreId"), 2, refmsg::storeNameEmpty(),
         refmsg::sameCodeExists()},
        {Reference::Employ, QStringLiteral("B_Employ"), QStringLiteral("EmployId"), 5, refmsg::employNameEmpty(),
         refmsg::sameCodeExists()},
        {Reference::Department, QStringLiteral("B_Department"), QStringLiteral("DptId"), 2, refmsg::nameEmpty(),
         refmsg::codeExists()},
        {Reference::Bank, QStringLiteral("B_Bank"), QStringLiteral("BankId"), 2, refmsg::nameEmpty(),
         refmsg::codeExists()},
        {Reference::PayType, QStringLiteral("B_PayType"), QStringLiteral("PayTypeId"), 2, refmsg::nameEmpty(),
         refmsg::codeExists()},
        {Reference::SIOType, QStringLiteral("B_SIOType"), QStringLiteral("TypeId"), 2, refmsg::nameEmpty(),
         refmsg::saveFailed()},
    };
    // A linear search over six entries; an enum value not listed falls through to the throw below.
    for (const ReferenceDef &d : defs)
        if (d.kind == kind)
            return d;
    // This is std::invalid_argument, not db::DbError, so callers catching only database errors
    // will not catch it.
    throw std::invalid_argument("unknown reference table");
}

QString proposeReferenceCode(db::Connection &c, Reference kind)
{
    const ReferenceDef &d = referenceDef(kind);
    return framework::NextCode(c, d.table, QStringLiteral("Code"), QString(), d.codeWidth);
}

bool isDuplicateRefusal(db::Connection &c, const db::DbError &e)
{
    return e.kind() == db::DbError::Kind::DuplicateKey;
}

// ------------------------------------------------------------------ stores

bool posMarkShown(bool accountIsPos, bool tillsChooseStore)
{
    // Example: a POS account set whose tills choose their own store gives (true, true), so the
    // mark is hidden.
    return accountIsPos && !tillsChooseStore;
}

PosMarkCheck checkPosMark(db::Connection &c, const QString &code, bool wasPos, bool isPos)
{
    // A POS store losing its mark returns here without touching the database.
    if (wasPos && !isPos)
        return PosMarkCheck::AskBeforeCancel;
    // A store that stays unmarked saves without any query.
    if (!isPos)
        return PosMarkCheck::Save;
    // The trimmed code is bound, so the store being edited is left out of the count of other POS
    // stores.
    const int others = c.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Store WHERE Code <> :code AND IsPos = 1"),
                                {{QStringLiteral("code"), code.trimmed()}})
                           .toInt();
    // Any other marked store refuses the save; one is enough.
    return others > 0 ? PosMarkCheck::OtherPosStore : PosMarkCheck::Save;
}

QList<framework::TypeUsage> storeTypeUsages()
{
    return {{QStringLiteral("B_Store"), QStringLiteral("TypeCode")}};
}

bool storeTypeInUse(db::Connection &c, const QString &typeCode)
{
    return framework::typeInUse(c, storeTypeUsages(), typeCode);
}

// ------------------------------------------------------------------ staff

QStringList educationLevels()
{
    return {QStringLiteral("小学"), QStringLiteral("初中"), QStringLiteral("高中"), QStringLiteral("技校"),
            QStringLiteral("中专"), QStringLiteral("大专"), QStringLiteral("本科"), QStringLiteral("硕士"),
            QStringLiteral("博士")};
}

QStringList sexes()
{
    return {QStringLiteral("男"), QStringLiteral("女")};
}

QList<DepartmentChoice> departmentChoices(db::Connection &c)
{
    QList<DepartmentChoice> out;
    // Ordered by Code; ids come back as int and names are trimmed.
    QSqlQuery q = c.exec(QStringLiteral("SELECT DptId, Name FROM B_Department ORDER BY Code"));
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return out;
}

// ------------------------------------------------------------------ banks

double amountValue(const QVariant &v)
{
    return Money::fromDb(v).toDouble();
}

double bankAmountAfterEdit(const QVariant &amount, const QVariant &newFirst, const QVariant &oldFirst)
{
    // Same exact Money arithmetic as the partner balances, converted to double once at the end.
    return (Money::fromDb(amount) + Money::fromDb(newFirst) - Money::fromDb(oldFirst)).toDouble();
}

double bankAmountForSave(db::Connection &c, bool isNew, const QVariant &bankId, const QVariant &newFirst,
                         const QVariant &currentAmount)
{
    // A new account has no bills yet, so its balance is its opening balance.
    if (isNew)
        return Money::fromDb(newFirst).toDouble();
    // Column 0 is FirstAmount (the stored opening) and column 1 is Amount (the stored balance),
    // matched below.
    QSqlQuery q = c.exec(QStringLiteral("SELECT FirstAmount, Amount FROM B_Bank WHERE BankId = :id"),
                         {{QStringLiteral("id"), bankId}});
    // If the account has vanished, the dialog's own amount is kept, read through amountValue.
    if (!q.next())
        return amountValue(currentAmount);
    return bankAmountAfterEdit(q.value(1), newFirst, q.value(0));
}

} // namespace zg::masterdata
