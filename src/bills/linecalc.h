#pragma once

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

/// The figures of one goods line. Null columns read as 0; a Discount of 0
/// means no discount, as 100 does.
struct LineValues
{
    double UnitRate = 0;   ///< basic units per pack; 0 = the goods has no pack unit
    double Quantity = 0;   ///< in basic units
    double PackQty = 0;    ///< whole packs
    double OddmentQty = 0; ///< basic units beyond the whole packs
    double Price = 0;      ///< per basic unit, before tax
    double PPrice = 0;     ///< per pack, kept to 4 decimals
    double TaxRate = 0;    ///< percent
    double TPrice = 0;     ///< per basic unit, tax included
    double Discount = 0;   ///< percent of the price charged; 0 and 100 = none
    double Amount = 0;     ///< tax included, after discount, kept to 2 decimals
};

/// Whole packs and odd units of a quantity.
struct Packs
{
    double PackQty = 0;
    double OddmentQty = 0;
};

/// Splits a quantity into whole packs (truncated toward zero, so −30 at 12
/// gives −2 packs and −6 odd units) and the odd units left. A quotient a hair
/// below a whole number because of binary fractions counts as that number
/// (3.6 at 1.2 is 3 packs). A unit rate of 0 gives no packs and the whole
/// quantity as odd units.
Packs splitPacks(double quantity, double unitRate);

/// The charged share of the price: Discount / 100, or 1 when the discount
/// is 0 (which also stands for an empty discount).
double discountFactor(double discount);
/// An amount rounded to cents, halves away from zero.
double roundAmount(double x);
/// A pack price rounded to 4 decimals, halves away from zero.
double roundPackPrice(double x);

/// Recomputes a line after `changed` was edited and returns the fields it
/// wrote. With a unit rate: a quantity change splits the quantity into packs
/// and odd units; a pack or odd-unit change rebuilds the quantity (odd units
/// of a full pack or more roll over into packs); a price change sets the
/// pack and tax-inclusive prices; a pack-price change sets the price and the
/// tax-inclusive price; a tax-inclusive price or tax rate change sets the
/// price and the pack price; the pack price is then rounded to 4 decimals.
/// Without a unit rate only the price and the tax-inclusive price follow each
/// other. Always: Amount := TPrice × Quantity × discountFactor, rounded to
/// cents. A tax rate of −100 % leaves the price as it was instead of dividing
/// by zero.
QList<LineField> CalcLine(LineValues &line, LineField changed);

/// The operator typed an amount: TPrice := Amount / (Quantity ×
/// discountFactor), then CalcLine(TPrice), which derives the price and the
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
int ApplyToAllLines(QList<QVariantMap> &lines, LineField field, double value);

} // namespace zg::bills
