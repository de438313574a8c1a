/*
 * Holds the operator's messages of the bill engine as inline constants, so every translation unit
 * shares one definition. The texts keep their exact spacing, trailing blanks and "\r\n" breaks.
 * NegativeStock is the only text built around a value.
 */
#pragma once

#include <QString>

// The operator's texts of the bill engine and the bill kinds, in one place.
namespace zg::bills::msg {

// Ends with a full-width colon after its reason label.
inline const QString SaveFailed = QStringLiteral("单据保存失败！失败原因：");
inline const QString DuplicateBillNo = QStringLiteral("单号不允许重复，而您输入的单号已经存在。");
inline const QString DictionaryMismatch = QStringLiteral("数据字典设置错误! 其字段名与表的实际字段名不符。 ");
inline const QString NoBillNo = QStringLiteral("取单号失败! 请确认网络连接是否正常。 ");
inline const QString DeleteFailed = QStringLiteral("删除单据失败！");
inline const QString ChangedElsewhere =
    QStringLiteral("这张单据已被其他用户修改或删除，您的修改没有保存。请关闭单据后重新打开再修改。");
inline const QString OverCredit = QStringLiteral("客户欠款金额已经超过其信用额度, 是否继续？");

/// "货品"<name>" 的出库数量可能使库存变为负数！..."
inline QString NegativeStock(const QString &goodsName)
{
    // The goods name is inserted verbatim between straight double quotes. A blank line then
    // separates it from the hint about the account-set parameter.
    return QStringLiteral("货品\"") + goodsName
        + QStringLiteral("\" 的出库数量可能使库存变为负数！\r\n\r\n如果允许负库存，请在帐套参数中设置。");
}

inline const QString NoBillDate = QStringLiteral("开单日期不能为空！");
inline const QString BuyTakenAmount = QStringLiteral("单据总金额不能小于已付金额！  ");
inline const QString SaleTakenAmount = QStringLiteral("单据总金额不能小于已收金额！ ");
inline const QString BuyRedRefused =
    QStringLiteral("该单已发生付款业务，不能冲红！\r\n除非你先删除或冲红相应的付款单。 ");
inline const QString SaleRedRefused =
    QStringLiteral("该单已发生收款业务，不能冲红！\r\n除非你先删除或冲红相应的收款单。 ");
inline const QString OrderTaken = QStringLiteral("该单已发生了收货业务，不能删除！ ");
inline const QString PosEdit = QStringLiteral("POS日结单不能修改！");
inline const QString PosDelete = QStringLiteral("POS日结单不能删除！");
inline const QString CheckOpen = QStringLiteral("盘点单没有审核, 不能删除！");
inline const QString CheckApproveFailed = QStringLiteral("结束盘点错误！");
inline const QString CheckNotOpen = QStringLiteral("该盘点单已经审核或已经取消，不能再审核！");
inline const QString ModelContainsItself = QStringLiteral("组装模型的材料中不能包含成品本身！");
inline const QString ModelQuantityZero = QStringLiteral("成品数量必须大于0！");
inline const QString SameGoodsTwice = QStringLiteral("已存在相同的货品！");
inline const QString GeneratedCombine = QStringLiteral("由销售生产的组装单不能删除！");

} // namespace zg::bills::msg
