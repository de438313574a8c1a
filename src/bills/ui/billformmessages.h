/*
 * Holds the fixed texts the bill windows show the operator, each an inline function that builds
 * its QString from a QStringLiteral when called. noSuchBill and saved put the bill number into the
 * %1 place with QString::arg; the other functions take no argument.
 */
#pragma once

#include <QString>

// The texts the bill windows show the operator, by name.
namespace zg::bills::billformmsg {

inline QString dictionarySqlError() { return QStringLiteral("数据字典中的SQL语句有语法错误！ "); }
inline QString nothingToPrint() { return QStringLiteral("没有可打印的数据！ "); }
// Worded as a question, like confirmDelete and farFromToday, for a yes or no before going on.
inline QString closeUnsaved() { return QStringLiteral("数据没有保存，你真的要退出吗？"); }
inline QString confirmDelete() { return QStringLiteral("单据被删除将不能恢复，您真的要删除该单吗？"); }
inline QString farFromToday()
{
    return QStringLiteral("这张单据的日期和当前电脑日期相差五天以上,请确认单据日期是否正确。是否继续保存？");
}
inline QString billDateEmpty() { return QStringLiteral("开单日期不能为空！"); }
inline QString noLines() { return QStringLiteral("单据明细不能为空！  "); }
inline QString finishEditFirst() { return QStringLiteral("请先保存或撤消正在编辑的单据。"); }
// Names the two keys that start editing, so its text follows those shortcuts.
inline QString notEditing() { return QStringLiteral("单据不在编辑状态，请先按“新增(F2)”或“修改(F3)”。"); }
inline QString noBillShown() { return QStringLiteral("没有打开的单据。"); }
inline QString reversalLinesFixed() { return QStringLiteral("冲红单的内容不能修改，只能保存(F4)或撤消(Alt+D)。"); }
inline QString firstBill() { return QStringLiteral("已经是第一张单据。"); }
inline QString lastBill() { return QStringLiteral("已经是最后一张单据。"); }
// The number goes in as given; an empty number leaves empty quotes.
inline QString noSuchBill(const QString &no) { return QStringLiteral("没有找到单据“%1”。").arg(no); }
inline QString notEditingOrders() { return QStringLiteral("单据不是在编辑状态，不能选择订单！"); }
inline QString notEditingBuys() { return QStringLiteral("单据不是在编辑状态，不能选择进货单！"); }
inline QString notEditingSales() { return QStringLiteral("单据不是在编辑状态，不能选择销售单！"); }
inline QString supplierFirst() { return QStringLiteral("请先输入供应商！"); }
inline QString clientFirst() { return QStringLiteral("请先输入客户！"); }
inline QString buyBelowReturned() { return QStringLiteral("进货数量不能小于已退货数量！ "); }
inline QString buyAboveOrdered() { return QStringLiteral("进货数量不能大于订货数量！ "); }
inline QString returnAboveBought() { return QStringLiteral("退货数量不能大于进货数量！ "); }
inline QString returnAboveSold() { return QStringLiteral("退货数量不能大于销售数量！ "); }
inline QString saleBelowReturned() { return QStringLiteral("销售数量不能小于已退货数量！ "); }
inline QString saleAboveOrdered() { return QStringLiteral("销售数量已大于订货数量！ "); }
inline QString orderBelowTaken() { return QStringLiteral("订货数量不能小于已收货数量！ "); }
inline QString browseOnly() { return QStringLiteral("请先保存单据。"); }
inline QString saved(const QString &no) { return QStringLiteral("单据已保存，单号：%1").arg(no); }

} // namespace zg::bills::billformmsg
