/*
 * Implements the goods-line arithmetic over typed values and over column maps. The map forms copy
 * the columns into LineValues, run the typed calculation, then write back only the fields it
 * reports, and only where the map already has that column. CalcLine collects the written fields in
 * first-write order with no duplicates. AmountChanged sets the tax-inclusive price from the amount
 * first and then runs CalcLine on it. ApplyToAllLines writes one value into every coded line and
 * recomputes each line through the map CalcLine.
 */
#include "bills/linecalc.h"

#include <optional>

namespace zg::bills {

namespace {

/// Price from the tax-inclusive price; the old price when the tax factor is 0.
Price priceFromTPrice(Price tprice, Rate taxRate, Price oldPrice)
{
    // An empty result from priceBeforeTax, which the header ties to a −100 % tax rate, keeps the
    // old price instead of failing.
    return priceBeforeTax(tprice, taxRate).value_or(oldPrice);
}

void add(QList<LineField> &written, LineField f)
{
    // Keeps the list free of duplicates, so the pack-price rounding step can add PPrice again
    // after a price change without listing it twice.
    if (!written.contains(f))
        written << f;
}

template <typename F>
F num(const QVariantMap &m, const QString &key)
{
    return F::fromDb(m.value(key));
}

bool has(const QVariantMap &m, const QString &key)
{
    return m.contains(key);
}

// A key missing from the map reads as an invalid QVariant, which fromDb turns into 0 according to
// the header's null rule.
LineValues fromMap(const QVariantMap &m)
{
    LineValues v;
    v.UnitRate = num<Rate>(m, QStringLiteral("UnitRate"));
    v.Quantity = num<Qty>(m, QStringLiteral("Quantity"));
    v.PackQty = num<Qty>(m, QStringLiteral("PackQty"));
    v.OddmentQty = num<Qty>(m, QStringLiteral("OddmentQty"));
    v.Price = num<Price>(m, QStringLiteral("Price"));
    v.PPrice = num<Price>(m, QStringLiteral("PPrice"));
    v.TaxRate = num<Rate>(m, QStringLiteral("TaxRate"));
    v.Discount = num<Rate>(m, QStringLiteral("Discount"));
    v.Amount = num<Money>(m, QStringLiteral("Amount"));
    // A line without a TPrice column still needs a tax-inclusive price for its Amount. The derived
    // value is never written back, because toMap skips columns the map lacks.
    v.TPrice = has(m, QStringLiteral("TPrice")) ? num<Price>(m, QStringLiteral("TPrice"))
                                                 : priceWithTax(v.Price, v.TaxRate);
    return v;
}

QVariant valueOf(const LineValues &v, LineField f)
{
    switch (f) {
    case LineField::Quantity: return v.Quantity.toDb();
    case LineField::PackQty: return v.PackQty.toDb();
    case LineField::OddmentQty: return v.OddmentQty.toDb();
    case LineField::Price: return v.Price.toDb();
    case LineField::PPrice: return v.PPrice.toDb();
    case LineField::TPrice: return v.TPrice.toDb();
    case LineField::TaxRate: return v.TaxRate.toDb();
    case LineField::Discount: return v.Discount.toDb();
    case LineField::Amount: return v.Amount.toDb();
    }
    return {};
}

QStringList toMap(QVariantMap &m, const LineValues &v, const QList<LineField> &written)
{
    QStringList names;
    for (LineField f : written) {
        const QString name = lineFieldName(f);
        // A column missing from the map is not added, so the returned names are exactly the
        // columns changed.
        if (!m.contains(name))
            continue;
        m.insert(name, valueOf(v, f));
        names << name;
    }
    return names;
}

} // namespace

QString lineFieldName(LineField f)
{
    switch (f) {
    case LineField::Quantity: return QStringLiteral("Quantity");
    case LineField::PackQty: return QStringLiteral("PackQty");
    case LineField::OddmentQty: return QStringLiteral("OddmentQty");
    case LineField::Price: return QStringLiteral("Price");
    case LineField::PPrice: return QStringLiteral("PPrice");
    case LineField::TPrice: return QStringLiteral("TPrice");
    case LineField::TaxRate: return QStringLiteral("TaxRate");
    case LineField::Discount: return QStringLiteral("Discount");
    case LineField::Amount: return QStringLiteral("Amount");
    }
    return {};
}

Packs splitPacks(Qty quantity, Rate unitRate)
{
    // Skips the division by a zero rate.
    if (unitRate.isZero())
        return {Qty(), quantity};
    // For example, 30 units at 12 per pack gives 2 packs, and 30 − 24 leaves 6 odd units.
    const std::int64_t packs = quantity.exact().wholeTimes(unitRate.exact());
    return {Qty::whole(packs), (quantity.exact() - unitRate * Exact::whole(packs)).toQty()};
}

Money centsOf(double x)
{
    return Money::fromDouble(x).roundedTo(2);
}

Exact discountFactor(Rate discount)
{
    // Discount / 100, exactly: the same units two places further right.
    return discount.isZero() ? Exact::whole(1) : Exact(discount.units(), Rate::scale + 2);
}

QList<LineField> CalcLine(LineValues &l, LineField changed)
{
    QList<LineField> written;
    const Rate u = l.UnitRate;
    if (!u.isZero()) {
        // The pack price before its rounding to 4 places.
        std::optional<Exact> pprice;
        switch (changed) {
        case LineField::Quantity: {
            const Packs p = splitPacks(l.Quantity, u);
            l.PackQty = p.PackQty;
            l.OddmentQty = p.OddmentQty;
            add(written, LineField::PackQty);
            add(written, LineField::OddmentQty);
            break;
        }
        // The quantity is rebuilt without a re-split: 2 packs and 6 odd units at 12 per pack give
        // 30.
        case LineField::PackQty:
            l.Quantity = (u * l.PackQty + l.OddmentQty.exact()).toQty();
            add(written, LineField::Quantity);
            break;
        // The re-split rolls surplus odd units into packs: 2 packs and 15 odd units at 12 give 39,
        // which splits into 3 packs and 3 odd units.
        case LineField::OddmentQty: {
            l.Quantity = (u * l.PackQty + l.OddmentQty.exact()).toQty();
            const Packs p = splitPacks(l.Quantity, u);
            l.PackQty = p.PackQty;
            l.OddmentQty = p.OddmentQty;
            add(written, LineField::Quantity);
            add(written, LineField::PackQty);
            add(written, LineField::OddmentQty);
            break;
        }
        case LineField::Price:
            pprice = u * l.Price;
            l.TPrice = priceWithTax(l.Price, l.TaxRate);
            add(written, LineField::PPrice);
            add(written, LineField::TPrice);
            break;
        case LineField::PPrice:
            // For example, a pack price of 60 at 12 units per pack gives a price of 5.
            l.Price = l.PPrice.exact().dividedBy(u.exact(), Price::scale).toPrice();
            l.TPrice = priceWithTax(l.Price, l.TaxRate);
            add(written, LineField::Price);
            add(written, LineField::TPrice);
            break;
        case LineField::TPrice:
        case LineField::TaxRate:
            // A tax-rate edit keeps the tax-inclusive price and moves the net price to match it.
            l.Price = priceFromTPrice(l.TPrice, l.TaxRate, l.Price);
            pprice = u * l.Price;
            add(written, LineField::Price);
            add(written, LineField::PPrice);
            break;
        case LineField::Discount:
        case LineField::Amount:
            break;
        }
        // PPrice is reported as written only when rounding actually changes it.
        const Price rounded = pprice.value_or(l.PPrice.exact()).toPackPrice();
        if (rounded != l.PPrice) {
            l.PPrice = rounded;
            add(written, LineField::PPrice);
        }
    } else {
        switch (changed) {
        case LineField::Price:
            l.TPrice = priceWithTax(l.Price, l.TaxRate);
            add(written, LineField::TPrice);
            break;
        case LineField::TPrice:
        case LineField::TaxRate:
            l.Price = priceFromTPrice(l.TPrice, l.TaxRate, l.Price);
            add(written, LineField::Price);
            break;
        default:
            break;
        }
    }
    // For example, a TPrice of 5.65 × 30 units × 0.9 (a discount of 90) gives an Amount of 152.55.
    l.Amount = (l.TPrice * l.Quantity * discountFactor(l.Discount)).toCents();
    add(written, LineField::Amount);
    return written;
}

QList<LineField> AmountChanged(LineValues &l)
{
    const Exact a = l.Quantity * discountFactor(l.Discount);
    // A zero quantity leaves no divisor, so the line is left untouched.
    if (a.isZero())
        return {};
    // Running the same figures back, 152.55 ÷ (30 × 0.9) gives a TPrice of 5.65.
    l.TPrice = l.Amount.exact().dividedBy(a, Price::scale).toPrice();
    // TPrice is listed first, because CalcLine(TPrice) reports only the fields it derives, not
    // TPrice itself.
    QList<LineField> written{LineField::TPrice};
    for (LineField f : CalcLine(l, LineField::TPrice))
        add(written, f);
    return written;
}

QStringList CalcLine(QVariantMap &line, LineField changed)
{
    LineValues v = fromMap(line);
    const QList<LineField> written = CalcLine(v, changed);
    return toMap(line, v, written);
}

QStringList AmountChanged(QVariantMap &line)
{
    // Without all four columns there is nothing to divide or store, so the line is left as it is.
    for (const char *col : {"Quantity", "Discount", "TPrice", "Amount"})
        if (!line.contains(QLatin1String(col)))
            return {};
    LineValues v = fromMap(line);
    return toMap(line, v, AmountChanged(v));
}

int ApplyToAllLines(QList<QVariantMap> &lines, LineField field, Rate value)
{
    // A value of 0 or below changes nothing, and so does any field other than Discount or TaxRate.
    if (!value.isPositive() || (field != LineField::Discount && field != LineField::TaxRate))
        return 0;
    const QString column = lineFieldName(field);
    int changed = 0;
    for (QVariantMap &line : lines) {
        // Lines with an empty Code are skipped, as are lines that lack the column.
        if (!line.contains(column) || line.value(QStringLiteral("Code")).toString().isEmpty())
            continue;
        line.insert(column, value.toDb());
        // The names CalcLine returns are dropped here. A line counts as changed even when its
        // value was already the same.
        CalcLine(line, field);
        ++changed;
    }
    return changed;
}

} // namespace zg::bills
