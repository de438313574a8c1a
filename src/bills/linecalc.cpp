#include "bills/linecalc.h"

#include "db/sqlfunctions.h"

#include <cmath>

namespace zg::bills {

namespace {

/// Quantities are stored with 4 decimals; 8 keeps every real digit and drops
/// the binary noise of products such as 1.2 × 3.
double snapQty(double x)
{
    return db::roundHalfAway(x, 8) + 0.0; // + 0.0 turns −0 into 0
}

/// 1 + TaxRate / 100, the factor between the price and the tax-inclusive price.
double taxFactor(double taxRate)
{
    return taxRate / 100.0 + 1.0;
}

/// Price from the tax-inclusive price; the old price when the tax factor is 0.
double priceFromTPrice(double tprice, double taxRate, double oldPrice)
{
    const double f = taxFactor(taxRate);
    return f == 0 ? oldPrice : tprice / f;
}

void add(QList<LineField> &written, LineField f)
{
    if (!written.contains(f))
        written << f;
}

double num(const QVariantMap &m, const QString &key)
{
    const auto it = m.constFind(key);
    return it == m.constEnd() || it->isNull() ? 0.0 : it->toDouble();
}

bool has(const QVariantMap &m, const QString &key)
{
    return m.contains(key);
}

LineValues fromMap(const QVariantMap &m)
{
    LineValues v;
    v.UnitRate = num(m, QStringLiteral("UnitRate"));
    v.Quantity = num(m, QStringLiteral("Quantity"));
    v.PackQty = num(m, QStringLiteral("PackQty"));
    v.OddmentQty = num(m, QStringLiteral("OddmentQty"));
    v.Price = num(m, QStringLiteral("Price"));
    v.PPrice = num(m, QStringLiteral("PPrice"));
    v.TaxRate = num(m, QStringLiteral("TaxRate"));
    v.Discount = num(m, QStringLiteral("Discount"));
    v.Amount = num(m, QStringLiteral("Amount"));
    v.TPrice = has(m, QStringLiteral("TPrice")) ? num(m, QStringLiteral("TPrice")) : v.Price * taxFactor(v.TaxRate);
    return v;
}

double valueOf(const LineValues &v, LineField f)
{
    switch (f) {
    case LineField::Quantity: return v.Quantity;
    case LineField::PackQty: return v.PackQty;
    case LineField::OddmentQty: return v.OddmentQty;
    case LineField::Price: return v.Price;
    case LineField::PPrice: return v.PPrice;
    case LineField::TPrice: return v.TPrice;
    case LineField::TaxRate: return v.TaxRate;
    case LineField::Discount: return v.Discount;
    case LineField::Amount: return v.Amount;
    }
    return 0;
}

QStringList toMap(QVariantMap &m, const LineValues &v, const QList<LineField> &written)
{
    QStringList names;
    for (LineField f : written) {
        const QString name = lineFieldName(f);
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

Packs splitPacks(double quantity, double unitRate)
{
    if (unitRate == 0)
        return {0, quantity};
    const double ratio = quantity / unitRate;
    double packs = std::trunc(ratio);
    const double nearest = std::round(ratio);
    if (std::fabs(ratio - nearest) < 1e-9 * std::max(1.0, std::fabs(ratio)))
        packs = nearest;
    return {packs + 0.0, snapQty(quantity - unitRate * packs)};
}

double discountFactor(double discount)
{
    return discount != 0 ? discount / 100.0 : 1.0;
}

double roundAmount(double x)
{
    return db::roundHalfAway(x, 2) + 0.0;
}

double roundPackPrice(double x)
{
    return db::roundHalfAway(x, 4) + 0.0;
}

QList<LineField> CalcLine(LineValues &l, LineField changed)
{
    QList<LineField> written;
    const double u = l.UnitRate;
    if (u != 0) {
        switch (changed) {
        case LineField::Quantity: {
            const Packs p = splitPacks(l.Quantity, u);
            l.PackQty = p.PackQty;
            l.OddmentQty = p.OddmentQty;
            add(written, LineField::PackQty);
            add(written, LineField::OddmentQty);
            break;
        }
        case LineField::PackQty:
            l.Quantity = snapQty(u * l.PackQty + l.OddmentQty);
            add(written, LineField::Quantity);
            break;
        case LineField::OddmentQty: {
            l.Quantity = snapQty(u * l.PackQty + l.OddmentQty);
            const Packs p = splitPacks(l.Quantity, u);
            l.PackQty = p.PackQty;
            l.OddmentQty = p.OddmentQty;
            add(written, LineField::Quantity);
            add(written, LineField::PackQty);
            add(written, LineField::OddmentQty);
            break;
        }
        case LineField::Price:
            l.PPrice = u * l.Price;
            l.TPrice = l.Price * taxFactor(l.TaxRate);
            add(written, LineField::PPrice);
            add(written, LineField::TPrice);
            break;
        case LineField::PPrice:
            l.Price = l.PPrice / u;
            l.TPrice = l.Price * taxFactor(l.TaxRate);
            add(written, LineField::Price);
            add(written, LineField::TPrice);
            break;
        case LineField::TPrice:
        case LineField::TaxRate:
            l.Price = priceFromTPrice(l.TPrice, l.TaxRate, l.Price);
            l.PPrice = u * l.Price;
            add(written, LineField::Price);
            add(written, LineField::PPrice);
            break;
        case LineField::Discount:
        case LineField::Amount:
            break;
        }
        const double rounded = roundPackPrice(l.PPrice);
        if (rounded != l.PPrice) {
            l.PPrice = rounded;
            add(written, LineField::PPrice);
        }
    } else {
        switch (changed) {
        case LineField::Price:
            l.TPrice = l.Price * taxFactor(l.TaxRate);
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
    l.Amount = roundAmount(l.TPrice * l.Quantity * discountFactor(l.Discount));
    add(written, LineField::Amount);
    return written;
}

QList<LineField> AmountChanged(LineValues &l)
{
    const double a = l.Quantity * discountFactor(l.Discount);
    if (a == 0)
        return {};
    l.TPrice = l.Amount / a;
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
    for (const char *col : {"Quantity", "Discount", "TPrice", "Amount"})
        if (!line.contains(QLatin1String(col)))
            return {};
    LineValues v = fromMap(line);
    return toMap(line, v, AmountChanged(v));
}

int ApplyToAllLines(QList<QVariantMap> &lines, LineField field, double value)
{
    if (value <= 0 || (field != LineField::Discount && field != LineField::TaxRate))
        return 0;
    const QString column = lineFieldName(field);
    int changed = 0;
    for (QVariantMap &line : lines) {
        if (!line.contains(column) || line.value(QStringLiteral("Code")).toString().isEmpty())
            continue;
        line.insert(column, value);
        CalcLine(line, field);
        ++changed;
    }
    return changed;
}

} // namespace zg::bills
