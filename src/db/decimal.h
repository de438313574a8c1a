#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace zg {

// Exact figures. Amounts, quantities, prices and rates are decimals with a
// fixed number of places, the scale of their columns: money and quantities 4,
// prices and rates 6. They are held as a 64-bit count of the smallest unit,
// so sums and comparisons are exact; products and quotients are exact
// `Exact` values until a named rounding rule makes them a stored figure
// again. The database hands out a QVariant, fromDb turns it into an exact
// value once and toDb back once; nothing else converts.
//
// Every rounding rounds halves away from zero, as PostgreSQL's numeric does
// on assignment to a column.

class Exact;

/// 10^n for 0 ≤ n ≤ 18.
constexpr std::int64_t pow10i(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

/// A decimal with `Scale` places. Out-of-range results (beyond ±9.2e18
/// smallest units) throw std::overflow_error rather than wrap.
template <int Scale>
class Fixed
{
    static_assert(Scale >= 0 && Scale <= 9);

public:
    static constexpr int scale = Scale;
    static constexpr std::int64_t one = pow10i(Scale);

    constexpr Fixed() = default;
    /// A whole number.
    static Fixed whole(std::int64_t n);
    /// The value units × 10^-Scale.
    static constexpr Fixed fromUnits(std::int64_t units)
    {
        Fixed f;
        f.m_units = units;
        return f;
    }
    /// A value as the database or a form hands it over: null, empty or
    /// invalid is 0; integers are exact; decimal text is read exactly; a
    /// binary double goes to the nearest value of this scale (a double read
    /// from a column of this scale is always that column's decimal again).
    /// Extra places are rounded, halves away from zero.
    static Fixed fromDb(const QVariant &v);
    static Fixed fromDouble(double d);
    /// Decimal text such as "-12.5" or "3"; nothing for anything else.
    static std::optional<Fixed> parse(QStringView text);

    /// The value to bind or to put into a row: the double nearest to the
    /// decimal, which both backends store as exactly this decimal.
    QVariant toDb() const { return toDouble(); }
    double toDouble() const;
    /// Exact decimal text without trailing zeros ("12.5", "3", "-0.0001").
    QString toString() const;
    /// Exact text with exactly `places` decimals (rounded when fewer than
    /// the scale).
    QString toString(int places) const;

    constexpr std::int64_t units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr bool isPositive() const { return m_units > 0; }
    Fixed abs() const { return m_units < 0 ? -*this : *this; }
    /// Rounded to fewer places (halves away from zero), still of this type.
    Fixed roundedTo(int places) const;
    /// The same value at another scale: exact to more places, rounded
    /// (halves away from zero) to fewer.
    template <int To>
    Fixed<To> as() const
    {
        return exact().template toStored<Fixed<To>>();
    }

    constexpr auto operator<=>(const Fixed &) const = default;
    Fixed operator-() const;
    Fixed operator+(Fixed o) const;
    Fixed operator-(Fixed o) const;
    Fixed &operator+=(Fixed o) { return *this = *this + o; }
    Fixed &operator-=(Fixed o) { return *this = *this - o; }
    /// Exact value of the same number, for products and quotients.
    Exact exact() const;

private:
    std::int64_t m_units = 0;
};

/// Amounts and balances (4 places; line amounts hold cents).
using Money = Fixed<4>;
/// Quantities, packs and odd units (4 places).
using Qty = Fixed<4>;
/// Unit, pack, tax-inclusive and cost prices (6 places).
using Price = Fixed<6>;
/// Tax rates, discounts, unit rates and coefficients (6 places).
using Rate = Fixed<6>;

/// An exact intermediate result: units × 10^-scale on 128 bits. Products add
/// their scales; a quotient is rounded to the places asked for. The rounding
/// rules below are the only ways back to a stored figure.
class Exact
{
public:
    constexpr Exact() = default;
    Exact(__int128 units, int scale);
    static Exact whole(std::int64_t n) { return Exact(n, 0); }

    __int128 units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    int sign() const { return m_units > 0 ? 1 : (m_units < 0 ? -1 : 0); }
    double toDouble() const;

    Exact operator*(const Exact &o) const;
    Exact operator+(const Exact &o) const;
    Exact operator-(const Exact &o) const;
    Exact operator-() const { return Exact(-m_units, m_scale); }
    std::strong_ordering operator<=>(const Exact &o) const;
    bool operator==(const Exact &o) const { return (*this <=> o) == 0; }

    /// this / d rounded to `places` decimals; throws std::domain_error when d
    /// is 0.
    Exact dividedBy(const Exact &d, int places) const;
    /// Rounded to `places` decimals (exact when it has no more).
    Exact rounded(int places) const;
    /// The whole number part, truncated toward zero.
    std::int64_t truncated() const;
    /// How many whole times d goes into this, truncated toward zero (−30
    /// by 12 is −2); throws std::domain_error when d is 0.
    std::int64_t wholeTimes(const Exact &d) const;

    // ---- the rounding rules

    /// Line amount: to the cent.
    Money toCents() const;
    /// Stored value: to the scale of the column type.
    template <typename F>
    F toStored() const;
    Money toMoney() const { return toStored<Money>(); }
    Qty toQty() const { return toStored<Qty>(); }
    Price toPrice() const { return toStored<Price>(); }
    Rate toRate() const { return toStored<Rate>(); }
    /// Pack price: to 4 places.
    Price toPackPrice() const;
    /// Cost price: to the price scale.
    Price toCostPrice() const { return toPrice(); }

private:
    /// The units as 64 bits; throws std::overflow_error when they do not fit.
    static std::int64_t narrowed(__int128 units);

    __int128 m_units = 0;
    int m_scale = 0;
};

/// The tax-inclusive price of a price at a tax rate in percent:
/// Price × (1 + TaxRate / 100), to the price scale.
Price priceWithTax(Price price, Rate taxRate);
/// The price before tax of a tax-inclusive price: TPrice / (1 + TaxRate /
/// 100), to the price scale; nothing when the factor is 0 (a rate of −100).
std::optional<Price> priceBeforeTax(Price taxInclusive, Rate taxRate);

template <int Scale>
Exact Fixed<Scale>::exact() const
{
    return Exact(m_units, Scale);
}

template <int Scale>
Fixed<Scale> Fixed<Scale>::roundedTo(int places) const
{
    return places >= Scale ? *this : exact().rounded(places).template toStored<Fixed>();
}

template <typename F>
F Exact::toStored() const
{
    return F::fromUnits(narrowed(rounded(F::scale).m_units));
}

template <int A, int B>
Exact operator*(Fixed<A> a, Fixed<B> b)
{
    return a.exact() * b.exact();
}
template <int A>
Exact operator*(Fixed<A> a, const Exact &b)
{
    return a.exact() * b;
}
template <int A>
Exact operator*(const Exact &a, Fixed<A> b)
{
    return a * b.exact();
}

/// The whole number of 10^-scale units a double stands for, when it is a
/// decimal of at most `scale` places give or take the binary noise a stored
/// or summed value carries (a few units in its last place); nothing for
/// other values, infinities and values beyond 64 bits of units.
std::optional<std::int64_t> unitsAtScale(double d, int scale);

/// Rounds a database number to the scale of its column type (money, qty,
/// price, rate); other values come back unchanged. Every write of a row
/// passes its numbers through this, so both backends store the same
/// decimal.
QVariant toStoredValue(const QVariant &v, int scale);

/// Decimals of a numeric column whatever their size. PostgreSQL's columns
/// hold up to 19 digits (15 before the point in a money column), more than
/// a double keeps (15 to 17) and more than a Fixed's 64 bits of units, so
/// the copies that carry a column's values as they are (backups) count them
/// on 128 bits.

/// The units (value × 10^scale) of decimal text with at most `scale` places
/// ("-12.5", "99999999999999.9999"); nothing for anything else (more places,
/// exponents, spaces, more than 36 digits).
std::optional<__int128> decimalUnits(QStringView text, int scale);
/// The text of units × 10^-scale with exactly `scale` places ("-0.0001",
/// "12.500000"), as PostgreSQL writes a column of that scale.
QString decimalText(__int128 units, int scale);
/// The double nearest to units × 10^-scale (correctly rounded).
double decimalToDouble(__int128 units, int scale);
/// The decimal of `scale` places a double stands for: its shortest text
/// rounded to the scale, halves away from zero, which is what a numeric
/// column stores when it is given the double. Nothing for NaN, infinities
/// and values of more than 36 digits.
std::optional<__int128> decimalOfDouble(double d, int scale);

extern template class Fixed<4>;
extern template class Fixed<6>;

} // namespace zg
