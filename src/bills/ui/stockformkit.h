#pragma once

// What the stock, production and price bill windows share: head look-ups
// over master tables, and a bill form whose lines follow one quantity and
// one price column (the stock kinds have no tax, discount or pack price).

#include "bills/ui/tfrmbill.h"
#include "framework/lookup.h"
#include "framework/ui/fieldpanel.h"

#include <functional>

namespace zg::bills {

namespace stockforms {

inline QString S(const char *s)
{
    return QString::fromUtf8(s);
}

using Finder = bool (*)(db::Connection &, const QString &, const QString &, framework::RowSet &);

/// A head look-up over a master table: its chooser; the chosen record's id
/// (`idColumn`) goes to `idField`, its name to `field`.
framework::EditField lookup(const char *field, const char *caption, const char *idField, Finder find,
                            const char *idColumn, int column);
/// A plain head field in a column.
framework::EditField plain(const char *field, const char *caption, int column,
                           framework::EditKind kind = framework::EditKind::Auto, bool readOnly = false);

/// "输入的数量可能使库存数量为负数！\r\n输入数量不能大于%g"
QString stockLimitMessage(double available);

} // namespace stockforms

/// A bill form whose lines keep one quantity column (`qtyField`) in step
/// with packs and odd units and value it at one price column (`priceField`,
/// Amount = price × quantity). New lines take the goods' cost (rounded to 4
/// decimals) into the price column when `costIsPrice`. With a stock limit,
/// a quantity that would take the store's stock below zero (negative stock
/// not allowed) is refused with the limit and the previous value comes back.
class TfrmStockBill : public TfrmBill
{
    Q_OBJECT
public:
    explicit TfrmStockBill(QWidget *parent = nullptr);

protected:
    void setLineRule(const QString &qtyField, const QString &priceField, bool costIsPrice);
    /// Line columns that show cost: for an operator without the "CPrice"
    /// right they show "******" (their footer sums too) and cannot be
    /// edited; with it cost prices show as "0.#####" and amounts as "0.##".
    void setCostColumns(const QStringList &prices, const QStringList &amounts);
    /// Whether the operator sees cost figures (the "CPrice" right).
    bool costVisible() const;
    void SetupFooter() override;
    /// The store whose stock bounds the quantity (0: none now).
    void setStockLimit(std::function<int()> store) { m_limitStore = std::move(store); }
    void LineCalculated(int row) override;
    /// After the line's own arithmetic (kinds add derived columns).
    virtual void lineComputed(int row) { Q_UNUSED(row); }
    /// A goods was just put on the line (before the arithmetic).
    virtual void goodsFilled(int row) { Q_UNUSED(row); }
    /// Recomputes packs and amount after `changed`.
    void recompute(int row, const QString &changed);
    /// A goods already on another line: the first line stays, this one goes
    /// (msg::SameGoodsTwice); true when it was dropped.
    bool dropRepeatedGoods(int row);
    /// A number of a line column (0 for null).
    double num(int row, const QString &column) const;
    void setCell(int row, const QString &column, const QVariant &v);
    QString qtyField() const { return m_qty; }
    QString priceField() const { return m_price; }

private:
    bool withinStock(int row, const QVariant &old);

    QString m_qty = QStringLiteral("Quantity");
    QString m_price;
    bool m_costIsPrice = false;
    std::function<int()> m_limitStore;
    QStringList m_costPrices;
    QStringList m_costAmounts;
    QHash<int, int> m_filled; ///< row → goods whose fill was handled
};

} // namespace zg::bills
