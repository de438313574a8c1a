#pragma once

#include "db/decimal.h"

#include <QStringList>
#include <QVariantMap>

namespace zg::bills {

// The arithmetic of a goods line of a bill: quantity in basic units against
// whole packs and odd units, price per basic unit against pack price and
// tax-inclusive price, discount, and the line amount. The edited column
// decides what is recomputed; computed writes never trigger another
// computation, so the form detaches its field hooks while it writes the
// results back.

/// The line column the operator changed.
enum class LineField { Quantity, PackQty, OddmentQty, Price, PPrice, TPrice, TaxRate, Discount, Amount };

/// The column name of a line field ("Quantity", "PPrice", ...).
QString lineFieldName(LineField f);

/// The figures of one goods line, exact at their columns' scales. Null
/// columns read as 0; a Discount of 0 means no discount, as 100 does.
struct LineValues
{
    Rate UnitRate;   ///< basic units per pack; 0 = the goods has no pack unit
    Qty Quantity;    ///< in basic units
    Qty PackQty;     ///< whole packs
    Qty OddmentQty;  ///< basic units beyond the whole packs
    zg::Price Price; ///< per basic unit, before tax
    zg::Price PPrice; ///< per pack, kept to 4 decimals
    Rate TaxRate;    ///< percent
    zg::Price TPrice; ///< per basic unit, tax included
    Rate Discount;   ///< percent of the price charged; 0 and 100 = none
    Money Amount;    ///< tax included, after discount, kept to 2 decimals
};

/// Whole packs and odd units of a quantity.
struct Packs
{
    Qty PackQty;
    Qty OddmentQty;
};

/// Splits a quantity into whole packs (truncated toward zero, so −30 at 12
/// gives −2 packs and −6 odd units) and the odd units left, to the quantity
/// scale. A unit rate of 0 gives no packs and the whole quantity as odd
/// units.
Packs splitPacks(Qty quantity, Rate unitRate);

/// A figure made up outside the books (generated business, imported
/// prices) to the cent, halves away from zero: the line amount's rule for a
/// value that is not yet exact.
Money centsOf(double x);

/// The charged share of the price: Discount / 100, or 1 when the discount
/// is 0 (which also stands for an empty discount).
Exact discountFactor(Rate discount);

/// Recomputes a line after `changed` was edited and returns the fields it
/// wrote. With a unit rate: a quantity change splits the quantity into packs
/// and odd units; a pack or odd-unit change rebuilds the quantity (odd units
/// of a full pack or more roll over into packs); a price change sets the
/// pack and tax-inclusive prices; a pack-price change sets the price and the
/// tax-inclusive price; a tax-inclusive price or tax rate change sets the
/// price and the pack price; the pack price is then rounded to 4 decimals.
/// Without a unit rate only the price and the tax-inclusive price follow each
/// other. Always: Amount := TPrice × Quantity × discountFactor, rounded to
/// cents. Derived prices are rounded to the price scale (6 places) and
/// derived quantities to the quantity scale (4), the places their columns
/// keep. A tax rate of −100 % leaves the price as it was instead of dividing
/// by zero.
QList<LineField> CalcLine(LineValues &line, LineField changed);

/// The operator typed an amount: TPrice := Amount / (Quantity ×
/// discountFactor) to the price scale, then CalcLine(TPrice), which derives the price and the
/// pack price and rounds the amount to cents. Returns the fields written;
/// empty (and the line untouched) when the quantity is 0, as the price cannot
/// be derived then.
QList<LineField> AmountChanged(LineValues &line);

/// The same over a line held as column name → value (the columns of the
/// bill's detail view). Columns missing from the map count as 0 and are not
/// added; a line without TPrice (the tax-free stock kinds) is computed with
/// Price × (1 + TaxRate/100) as its tax-inclusive price. Null Discount stays
/// null. Returns the names of the columns written.
QStringList CalcLine(QVariantMap &line, LineField changed);
/// AmountChanged over a column map. Does nothing unless the line has
/// Quantity, Discount, TPrice and Amount.
QStringList AmountChanged(QVariantMap &line);

/// Whole-bill discount ("整单折扣") or tax rate ("整单税率"): when `value` is
/// above 0, every line with a goods code (a non-empty Code) that has the
/// column gets the value and is recomputed as if it had been typed there.
/// `field` is Discount or TaxRate; anything else changes nothing. Returns the
/// number of lines changed.
int ApplyToAllLines(QList<QVariantMap> &lines, LineField field, Rate value);

} // namespace zg::bills
