#pragma once

#include <QString>

// The operator's texts of the money bills (payments, receipts, expenses,
// other income, bank transfers), in one place. Payment and receipt texts
// come in pairs: `payment` true for the supplier side.
namespace zg::bills::finmsg {

inline QString partnerMissing(bool payment)
{
    return payment ? QStringLiteral("供应商不能为空！ 请选择供应商。 ") : QStringLiteral("客户不能为空！ ");
}
inline QString styleMissing(bool payment)
{
    return payment ? QStringLiteral("付款类型不能为空！ ") : QStringLiteral("收款类型不能为空！ ");
}
inline QString styleUnknown(bool payment)
{
    return payment ? QStringLiteral("付款类型不正确！ 请从列表中选择付款类型。 ")
                   : QStringLiteral("收款类型不正确！ 请从列表中选择收款类型。 ");
}
inline QString accountMissing(bool payment)
{
    return payment ? QStringLiteral("付款帐户不能为空！ ") : QStringLiteral("收款帐户不能为空！ ");
}
inline QString accountGone(bool payment)
{
    return payment ? QStringLiteral("付款帐户不存在！ 请重新选择付款帐户。 ")
                   : QStringLiteral("收款帐户不存在！ 请重新选择收款帐户。 ");
}
inline QString amountMissing(bool payment)
{
    return payment ? QStringLiteral("未输入付款金额！ ") : QStringLiteral("未输入收款金额！ ");
}
inline QString amountNotLinesTotal(bool payment)
{
    return payment ? QStringLiteral("付款金额必须与付款明细的总金额相等！ ")
                   : QStringLiteral("收款金额必须与收款明细的总金额相等！ ");
}
/// A line names a bill that is not one of the partner's bills to settle.
inline QString notPartnersBill(bool payment, const QString &billNo)
{
    return payment ? QStringLiteral("单据“%1”不是该供应商的进货单或进货退货单！ ").arg(billNo)
                   : QStringLiteral("单据“%1”不是该客户的销售单或销售退货单！ ").arg(billNo);
}
inline QString notPartnersBills(bool payment)
{
    return payment ? QStringLiteral("付款明细中的单据不是该供应商的进货单或进货退货单！ ")
                   : QStringLiteral("收款明细中的单据不是该客户的销售单或销售退货单！ ");
}
/// The line check of the form: more than the open amount.
inline QString aboveOpen(bool payment)
{
    return payment ? QStringLiteral("本次付款不能大于未付金额！") : QStringLiteral("本次收款不能大于未收金额！");
}
/// The same, naming the bill (the save's own check).
inline QString aboveOpenOf(bool payment, const QString &billNo)
{
    return aboveOpen(payment) + QStringLiteral(" 单据：") + billNo;
}
/// A negative settlement larger than what was settled before.
inline QString belowSettledOf(bool payment, const QString &billNo)
{
    return (payment ? QStringLiteral("冲减的付款金额不能大于已付金额！") : QStringLiteral("冲减的收款金额不能大于已收金额！"))
        + QStringLiteral(" 单据：") + billNo;
}
/// Using more advance than the partner has.
inline QString advanceShort(bool payment)
{
    return payment ? QStringLiteral("预付款余额不足！ 冲减的金额不能大于供应商的预付款。 ")
                   : QStringLiteral("预收款余额不足！ 冲减的金额不能大于客户的预收款。 ");
}
inline QString enterAmount(bool payment)
{
    return payment ? QStringLiteral("请输入付款金额！") : QStringLiteral("请输入收款金额！");
}
inline QString nothingToSettle(bool payment)
{
    return payment ? QStringLiteral("该供应商没有未付款的单据！") : QStringLiteral("该客户没有未收款的单据！");
}
inline QString notANumber() { return QStringLiteral("请输入正确的金额！"); }

/// A settled purchase or sale (or return) cannot be deleted.
inline QString settledDelete(bool payment)
{
    return payment ? QStringLiteral("该单已发生付款业务，不能删除！\r\n除非你先删除或冲红相应的付款单。 ")
                   : QStringLiteral("该单已发生收款业务，不能删除！\r\n除非你先删除或冲红相应的收款单。 ");
}

/// The "付款" / "收款" button of a purchase or sale on account.
inline QString notSavedForSettlement(bool payment)
{
    return payment ? QStringLiteral("进货单没有保存！不能进行付款。") : QStringLiteral("销售单没有保存！不能进行收款。");
}
inline QString settledInFull(bool payment)
{
    return payment ? QStringLiteral("该进货单已付完款！") : QStringLiteral("该销售单已收完款！");
}

inline QString expenseAccountMissing() { return QStringLiteral("付款帐户不能为空！ "); }
inline QString incomeAccountMissing() { return QStringLiteral("收款帐户不能为空！ "); }
inline QString accountGone() { return QStringLiteral("帐户不存在！ 请重新选择帐户。 "); }
inline QString inAccountMissing() { return QStringLiteral("转入帐户不能为空！ "); }
inline QString outAccountMissing() { return QStringLiteral("转出帐户不能为空！ "); }
inline QString sameAccount() { return QStringLiteral("转出帐户与转入帐户不能相同！ "); }
inline QString amountZero() { return QStringLiteral("金额不能为0！ "); }

} // namespace zg::bills::finmsg
