/*
 * Line helpers of a bill. keyedLines keeps the lines that carry the kind's line key, and linesSum
 * totals a column over those lines only. goodsLines filters on GoodsId instead. addLine appends a
 * line numbered after the highest ItemNo. addTypedLine fills such a line through the line
 * arithmetic.
 */
#include "bill.h"

#include "billkind.h"
#include "linecalc.h"

namespace zg::bills {

QList<BillRow> Bill::keyedLines() const
{
    const QString key = m_kind->lineKeyColumn();
    QList<BillRow> out;
    // A kind with no line key has no keyed lines, so linesSum then gives zero.
    if (key.isEmpty())
        return out;
    for (const BillRow &l : lines)
        if (!l.isEmpty(key))
            out << l;
    return out;
}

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
    // The highest ItemNo decides the next one: 1, 2 and 5 give 6, and gaps are not reused; a bill
    // without lines starts at 1.
    for (const BillRow &l : std::as_const(lines))
        maxItem = std::max(maxItem, l.integer(QStringLiteral("ItemNo")));
    lines.append(BillRow());
    lines.last().setValue(QStringLiteral("ItemNo"), maxItem + 1);
    return lines.last();
}

BillRow &Bill::addTypedLine(int goodsId, Rate unitRate, Qty quantity, Price price)
{
    LineValues v;
    v.UnitRate = unitRate;
    v.Quantity = quantity;
    v.Price = price;
    v.Discount = Rate::whole(100);
    // The line arithmetic runs as for a typed price and then a typed quantity, so the derived
    // fields reflect both.
    CalcLine(v, LineField::Price);
    CalcLine(v, LineField::Quantity);
    BillRow &r = addLine();
    r.setValue(QStringLiteral("GoodsId"), goodsId);
    r.setValue(QStringLiteral("Quantity"), v.Quantity);
    // Without a pack unit, the pack, odd-unit and pack-price columns are left unset.
    if (unitRate.isPositive()) {
        r.setValue(QStringLiteral("PackQty"), v.PackQty);
        r.setValue(QStringLiteral("OddmentQty"), v.OddmentQty);
        r.setValue(QStringLiteral("PPrice"), v.PPrice);
    }
    r.setValue(QStringLiteral("Price"), v.Price);
    r.setValue(QStringLiteral("TPrice"), v.TPrice);
    r.setValue(QStringLiteral("TaxRate"), 0);
    r.setValue(QStringLiteral("Discount"), 100);
    r.setValue(QStringLiteral("Amount"), v.Amount);
    return r;
}

Money Bill::linesSum(const QString &column) const
{
    Money s;
    // Filler lines without the line key add nothing to the sum.
    for (const BillRow &l : keyedLines())
        s += l.money(column);
    return s;
}

} // namespace zg::bills
