/*
 * Reads single values of source lines and goods figures for the line checks of bill forms, and
 * runs two checks over order lines already loaded as BillRow lists. A table or column name that
 * arrives as text passes through checkedColumn against the account schema before it enters a
 * statement. Bill numbers, item numbers and goods ids are always bound.
 */
#include "sourcelines.h"

#include "db/connection.h"
#include "db/schema.h"

#include <stdexcept>

namespace zg::bills {

namespace {

QString S(const char *s)
{
    return QString::fromUtf8(s);
}

/// The schema's spelling of a table and column; refuses anything else, so
/// no outside text becomes part of a statement.
QString checkedColumn(const QString &table, const QString &column, QString *tableName)
{
    // An unknown table or column throws std::invalid_argument before any statement runs. The names
    // put into the statement are the schema's own spelling, not the caller's text.
    const db::TableDef *t = db::Schema::account().table(table);
    const db::ColumnDef *col = t ? t->column(column) : nullptr;
    if (!col)
        throw std::invalid_argument(QStringLiteral("unknown column %1.%2").arg(table, column).toStdString());
    *tableName = t->name;
    return col->name;
}

} // namespace

QVariant GetSourceLineValue(db::Connection &c, const QString &column, const QString &table, const QString &billNo,
                            int itemNo)
{
    QString t;
    const QString col = checkedColumn(table, column, &t);
    const QVariant v = c.scalar(S("SELECT ") + col + S(" FROM ") + t + S(" WHERE BillNo = :BillNo AND ItemNo = :ItemNo"),
                                {{S("BillNo"), billNo}, {S("ItemNo"), itemNo}});
    // A missing line gives an invalid scalar, which is replaced by 0.
    return v.isValid() ? v : QVariant(0);
}

Qty GetSourceLineQty(db::Connection &c, const QString &table, const QString &billNo, int itemNo)
{
    return Qty::fromDb(GetSourceLineValue(c, S("Quantity"), table, billNo, itemNo));
}

bool ExceedsOrderQty(db::Connection &c, OrderKind kind, const QString &orderBillNo, Qty quantity, int itemNo)
{
    const QString table = kind == OrderKind::Purchase ? S("I_BOrderDetail") : S("O_SOrderDetail");
    const QVariant v = c.scalar(S("SELECT Quantity FROM ") + table + S(" WHERE BillNo = :BillNo AND ItemNo = :ItemNo"),
                                {{S("BillNo"), orderBillNo}, {S("ItemNo"), itemNo}});
    // A missing order line gives false rather than a refusal. For example, ordered 10 with
    // quantity 12 gives true, and quantity 10 gives false.
    return v.isValid() && Qty::fromDb(v) < quantity;
}

bool IsOrderFullyTaken(const QList<BillRow> &orderLines)
{
    for (const BillRow &l : orderLines)
        if (l.qty(S("Quantity")) > l.qty(S("TakeQty")))
            return false;
    return true;
}

bool HasTakenLines(const QList<BillRow> &orderLines)
{
    for (const BillRow &l : orderLines)
        if (!l.qty(S("TakeQty")).isZero())
            return true;
    return false;
}

Price GetMinSalePrice(db::Connection &c, int goodsId)
{
    return Price::fromDb(
        c.scalar(S("SELECT MinSalePrice FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}}));
}

int GetIsStock(db::Connection &c, int goodsId)
{
    const QVariant v = c.scalar(S("SELECT IsStock FROM B_Goods WHERE GoodsId = :GoodsId"), {{S("GoodsId"), goodsId}});
    // A NULL value reads as 1, so a goods without a value counts as stock goods, unlike
    // isStockGoods in prices.cpp.
    return v.isNull() ? 1 : v.toInt();
}

} // namespace zg::bills
