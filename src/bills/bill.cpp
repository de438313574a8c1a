#include "bill.h"

namespace zg::bills {

QList<BillRow> Bill::goodsLines() const
{
    QList<BillRow> out;
    for (const BillRow &l : lines)
        if (!l.isEmpty(QStringLiteral("GoodsId")))
            out << l;
    return out;
}

BillRow &Bill::addLine()
{
    int maxItem = 0;
    for (const BillRow &l : std::as_const(lines))
        maxItem = std::max(maxItem, l.integer(QStringLiteral("ItemNo")));
    lines.append(BillRow());
    lines.last().setValue(QStringLiteral("ItemNo"), maxItem + 1);
    return lines.last();
}

double Bill::linesSum(const QString &column) const
{
    double s = 0;
    for (const BillRow &l : lines)
        if (!l.isEmpty(QStringLiteral("GoodsId")))
            s += l.number(column);
    return s;
}

} // namespace zg::bills
