/*
 * Implements the fixed-scale decimals on integer units: Fixed keeps a 64-bit count of 10^-Scale
 * units, and Exact keeps a 128-bit count with its own scale for products and quotients.
 * Conversions go through helpers in the anonymous namespace. wideUnits reads decimal text,
 * unitsToText and decimalText write it, unitsToDouble and doubleToUnits cross to binary doubles,
 * and divRound does the half-away-from-zero step that every rounding uses. Overflow is caught with
 * the compiler's checked builtins and thrown as std::overflow_error instead of wrapping. The Fixed
 * members are instantiated only for scales 4 and 6.
 */
#include "decimal.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace zg {

namespace {

using i128 = __int128;

// Headroom kept when products pile up places: more than this many decimals
// are rounded away (far below anything stored).
constexpr int MaxScale = 24;

// The limit is 0..38 because 10^38 is the largest power of ten that fits a signed 128-bit integer;
// a larger scale shift throws instead of wrapping.
i128 pow10w(int n)
{
    if (n < 0 || n > 38)
        throw std::overflow_error("decimal scale out of range");
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

[[noreturn]] void overflow()
{
    throw std::overflow_error("decimal value out of range");
}

// mul and addw use the checked builtins, so a product or sum past the 128-bit range throws rather
// than wrapping silently.
i128 mul(i128 a, i128 b)
{
    i128 r;
    if (__builtin_mul_overflow(a, b, &r))
        overflow();
    return r;
}

i128 addw(i128 a, i128 b)
{
    i128 r;
    if (__builtin_add_overflow(a, b, &r))
        overflow();
    return r;
}

/// num / den rounded half away from zero; den ≠ 0.
i128 divRound(i128 num, i128 den)
{
    // Making the divisor positive lets the remainder's sign follow the numerator alone. Example:
    // -25 / 10 gives q = -2, r = -5 and twice = 10 ≥ 10, so q becomes -3, i.e. -2.5 rounds to -3.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    i128 q = num / den;
    const i128 r = num % den; // same sign as num
    const i128 twice = r < 0 ? -2 * r : 2 * r;
    if (twice >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

/// Brings a and b to one scale (the larger one).
void align(i128 &a, int sa, i128 &b, int sb, int &scale)
{
    // The operand with the smaller scale is multiplied up and never divided down, so aligning
    // loses no digits, though it may overflow and throw.
    if (sa < sb)
        a = mul(a, pow10w(sb - sa));
    else if (sb < sa)
        b = mul(b, pow10w(sa - sb));
    scale = std::max(sa, sb);
}

double unitsToDouble(i128 units, int scale)
{
    // Both operands exact in a double makes the quotient the correctly
    // rounded, i.e. nearest, double of the decimal.
    constexpr i128 exactLimit = i128(1) << 53;
    // A count of 2^53 or more, or a scale past 10^22, is not an exact double, so those cases fall
    // back to a long double quotient.
    if (units > -exactLimit && units < exactLimit && scale <= 22) {
        double p = 1;
        for (int i = 0; i < scale; ++i)
            p *= 10; // exact up to 10^22
        return double(std::int64_t(units)) / p;
    }
    return double(static_cast<long double>(units) / std::pow(10.0L, scale));
}

QString unitsToText(std::int64_t units, int scale, int places)
{
    // Widen first so that the most negative value has a positive magnitude.
    const i128 v = units;
    const i128 mag = v < 0 ? -v : v;
    const i128 div = pow10w(scale);
    // Example: units -125000, scale 4, places -1. The magnitude 125000 splits into 12 and 5000,
    // the trailing zeros are chopped to 5, and the result is -12.5. rightJustified restores the
    // leading zeros of the fraction, so magnitude 1 gives 0001.
    QString s = QString::number(static_cast<qulonglong>(mag / div));
    QString frac = QString::number(static_cast<qulonglong>(mag % div)).rightJustified(scale, QLatin1Char('0'));
    if (places < 0) {
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    } else {
        frac = frac.leftJustified(places, QLatin1Char('0'));
    }
    if (!frac.isEmpty())
        s += QLatin1Char('.') + frac;
    if (v < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

/// Digits kept by the 128-bit column decimals: far beyond any column, well
/// inside 128 bits.
constexpr int WideDigits = 36;

/// Units of decimal text at `scale`; places beyond the scale are refused,
/// or rounded half away from zero when `round` is set.
std::optional<i128> wideUnits(QStringView text, int scale, bool round)
{
    // One leading sign is accepted. A lone sign has no digits and is refused further down.
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    i128 units = 0;
    int places = -1; // -1 before the point
    // Counts significant digits before the point only. Leading zeros do not count, because units
    // is still 0 while they are read.
    int wholeDigits = 0;
    bool digits = false;
    bool roundUp = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('.')) {
            if (places >= 0)
                return std::nullopt;
            places = 0;
            continue;
        }
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
        digits = true;
        const int d = ch.unicode() - '0';
        // Past the scale, digits only feed the rounding decision. Example at scale 2: for 1.235
        // the units are 123 and the first dropped digit is 5, so the result is 124 units, i.e.
        // 1.24. With a leading minus it becomes -1.24.
        if (places >= scale) {
            if (!round)
                return std::nullopt;
            // Only the first dropped digit decides a half-away rounding.
            if (places == scale)
                roundUp = d >= 5;
            ++places;
            continue;
        }
        // Whole digits beyond the limit do not fit; places never exceed the
        // scale here.
        if (places < 0 && (units != 0 || d != 0) && ++wholeDigits > WideDigits - scale)
            return std::nullopt;
        units = units * 10 + d;
        if (places >= 0)
            ++places;
    }
    if (!digits)
        return std::nullopt;
    // Pads the units up to the full scale when fewer places were written: "3.5" at scale 4 reads
    // as 35 and becomes 35000.
    for (int have = std::max(places, 0); have < scale; ++have)
        units *= 10;
    // The round-up is added to the magnitude before the sign is applied, which is what makes
    // negative halves round away from zero.
    if (roundUp)
        units += 1;
    return negative ? -units : units;
}

/// Decimal text to units at `scale`, extra places rounded half away; nothing
/// when it does not fit 64 bits.
std::optional<std::int64_t> parseUnits(QStringView text, int scale)
{
    const std::optional<i128> units = wideUnits(text.trimmed(), scale, true);
    // The accepted range is symmetric (±INT64_MAX), so negating any parsed value cannot overflow.
    if (!units || *units > std::numeric_limits<std::int64_t>::max() || *units < -std::numeric_limits<std::int64_t>::max())
        return std::nullopt;
    return std::int64_t(*units);
}

std::int64_t doubleToUnits(double d, int scale)
{
    if (!std::isfinite(d))
        throw std::domain_error("not a finite number");
    // A double read from a column of this scale is its decimal.
    if (const auto units = unitsAtScale(d, scale))
        return *units;
    // A value at or beyond about 9.2e18 units cannot be a 64-bit count, so it throws before any
    // text is built.
    if (std::fabs(static_cast<long double>(d) * static_cast<long double>(pow10i(scale))) >= 9.2e18L)
        overflow();
    // Otherwise the decimal it reads as (its shortest text) decides, so that
    // 2.675 rounds to 2.68 like the text it came from.
    const QString text = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (const auto u = parseUnits(text, scale))
        return *u;
    overflow();
}

} // namespace

std::optional<std::int64_t> unitsAtScale(double d, int scale)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const long double scaled = static_cast<long double>(d) * static_cast<long double>(pow10i(scale));
    // 9.2e18 stays just under INT64_MAX (about 9.22e18), so the final cast cannot overflow.
    if (std::fabs(scaled) >= 9.2e18L)
        return std::nullopt;
    const long double nearest = std::round(scaled);
    // The tolerance is relative: a gap of up to 2^-48 of the scaled magnitude counts as binary
    // noise. Example: 0.1 + 0.2 at scale 4 scales to about 3000.0000000000004 and gives 3000
    // units. 0.12345 scales to 1234.5 and is refused.
    if (std::fabs(scaled - nearest) > std::fabs(scaled) * 0x1p-48L)
        return std::nullopt;
    return static_cast<std::int64_t>(nearest);
}

// ------------------------------------------------------------------ Fixed

template <int Scale>
Fixed<Scale> Fixed<Scale>::whole(std::int64_t n)
{
    // Example: Money::whole(3) multiplies by one = 10^4 and holds 30000 units. A product past 64
    // bits throws.
    std::int64_t u;
    if (__builtin_mul_overflow(n, one, &u))
        overflow();
    return fromUnits(u);
}

template <int Scale>
Fixed<Scale> Fixed<Scale>::fromDouble(double d)
{
    return fromUnits(doubleToUnits(d, Scale));
}

template <int Scale>
std::optional<Fixed<Scale>> Fixed<Scale>::parse(QStringView text)
{
    if (const auto u = parseUnits(text, Scale))
        return fromUnits(*u);
    return std::nullopt;
}

template <int Scale>
Fixed<Scale> Fixed<Scale>::fromDb(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // Integer and bool kinds go through whole and stay exact. Only doubles, unparsed text and
    // other types take the double route.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return whole(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return whole(static_cast<std::int64_t>(v.toULongLong()));
    case QMetaType::Bool:
        return whole(v.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = v.toString();
        if (t.trimmed().isEmpty())
            return {};
        if (const auto f = parse(t))
            return *f;
        // Text that is not plain decimal, such as "1e3", is tried as a double. Text that is
        // neither reads as 0 rather than failing.
        bool ok = false;
        const double d = t.toDouble(&ok); // exponent forms
        return ok ? fromDouble(d) : Fixed{};
    }
    default:
        return fromDouble(v.toDouble());
    }
}

template <int Scale>
double Fixed<Scale>::toDouble() const
{
    return unitsToDouble(m_units, Scale);
}

template <int Scale>
QString Fixed<Scale>::toString() const
{
    return unitsToText(m_units, Scale, -1);
}

template <int Scale>
QString Fixed<Scale>::toString(int places) const
{
    // With at least Scale places the value is exact and only padded with zeros. With fewer places
    // it is rounded through Exact. Example: Money 12.3456 with places 2 becomes 1235 units at
    // scale 2 and prints 12.35.
    if (places >= Scale)
        return unitsToText(m_units, Scale, places);
    const Exact r = exact().rounded(places);
    return unitsToText(static_cast<std::int64_t>(r.units()), places, places);
}

template <int Scale>
Fixed<Scale> Fixed<Scale>::operator-() const
{
    // INT64_MIN has no 64-bit negation, so it throws instead.
    if (m_units == std::numeric_limits<std::int64_t>::min())
        overflow();
    return fromUnits(-m_units);
}

template <int Scale>
Fixed<Scale> Fixed<Scale>::operator+(Fixed o) const
{
    std::int64_t r;
    if (__builtin_add_overflow(m_units, o.m_units, &r))
        overflow();
    return fromUnits(r);
}

template <int Scale>
Fixed<Scale> Fixed<Scale>::operator-(Fixed o) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(m_units, o.m_units, &r))
        overflow();
    return fromUnits(r);
}

// Only these two scales are instantiated, matching the extern declarations in decimal.h; the
// members defined here exist for Fixed<4> and Fixed<6> only.
template class Fixed<4>;
template class Fixed<6>;

// ------------------------------------------------------------------ Exact

Exact::Exact(__int128 units, int scale) : m_units(units), m_scale(scale)
{
    // Scales outside 0..38 would need powers of ten that pow10w cannot give, so they are refused
    // at construction.
    if (scale < 0 || scale > 38)
        overflow();
}

double Exact::toDouble() const
{
    return unitsToDouble(m_units, m_scale);
}

Exact Exact::operator*(const Exact &o) const
{
    // Scales add, so Price × Rate has scale 12. A product past MaxScale is rounded to 24 places,
    // which keeps chained products inside the scale limit.
    Exact r(mul(m_units, o.m_units), m_scale + o.m_scale);
    return r.m_scale > MaxScale ? r.rounded(MaxScale) : r;
}

Exact Exact::operator+(const Exact &o) const
{
    i128 a = m_units, b = o.m_units;
    int scale;
    align(a, m_scale, b, o.m_scale, scale);
    // Values of different scales add correctly because align first brings both to the larger
    // scale.
    return Exact(addw(a, b), scale);
}

Exact Exact::operator-(const Exact &o) const
{
    return *this + (-o);
}

std::strong_ordering Exact::operator<=>(const Exact &o) const
{
    i128 a = m_units, b = o.m_units;
    int scale;
    align(a, m_scale, b, o.m_scale, scale);
    // The comparison is on aligned units, so 1.5 (15 at scale 1) and 1.50 (150 at scale 2) are
    // equal.
    return a < b ? std::strong_ordering::less : (a > b ? std::strong_ordering::greater : std::strong_ordering::equal);
}

Exact Exact::dividedBy(const Exact &d, int places) const
{
    if (d.m_units == 0)
        throw std::domain_error("division by zero");
    // (A / 10^sa) / (D / 10^sd) × 10^p = A × 10^(sd + p − sa) / D
    const int e = d.m_scale + places - m_scale;
    i128 num = m_units, den = d.m_units;
    // Only one side is scaled, and only up, so no digits are cut before the single rounding in
    // divRound. Example: 1 / 3 at 6 places gives e = 6, num 1000000 and den 3, so the result is
    // 333333 at scale 6.
    if (e >= 0)
        num = mul(num, pow10w(e));
    else
        den = mul(den, pow10w(-e));
    return Exact(divRound(num, den), places);
}

Exact Exact::rounded(int places) const
{
    // More places than held is an exact multiplication. Fewer places is one divRound by the power
    // of ten between the two scales.
    if (places >= m_scale)
        return Exact(mul(m_units, pow10w(places - m_scale)), places);
    return Exact(divRound(m_units, pow10w(m_scale - places)), places);
}

std::int64_t Exact::truncated() const
{
    // C++ integer division truncates toward zero, so -2.7 gives -2.
    return narrowed(m_units / pow10w(m_scale));
}

std::int64_t Exact::wholeTimes(const Exact &d) const
{
    if (d.m_units == 0)
        throw std::domain_error("division by zero");
    i128 a = m_units, b = d.m_units;
    int scale;
    align(a, m_scale, b, d.m_scale, scale);
    return narrowed(a / b);
}

std::int64_t Exact::narrowed(__int128 units)
{
    if (units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min())
        overflow();
    return static_cast<std::int64_t>(units);
}

Money Exact::toCents() const
{
    // The value is rounded to 2 places, then multiplied by 100 to express cents as units of
    // Money's scale 4. Example: 12.34567 rounds to 1235 and becomes 123500 units, i.e. 12.35.
    return Money::fromUnits(narrowed(mul(rounded(2).m_units, 100)));
}

Price Exact::toPackPrice() const
{
    // Same idea: the value is rounded to 4 places, then lifted to Price's scale 6 by multiplying
    // by 100.
    return Price::fromUnits(narrowed(mul(rounded(4).m_units, 100)));
}

Price priceWithTax(Price price, Rate taxRate)
{
    // Price × (100 + TaxRate) / 100
    const Exact factor = Exact::whole(100) + taxRate.exact();
    // Example: price 10 at rate 13. The factor is 113 at scale 6, the product has scale 12, and
    // dividing by 100 to 6 places gives 11.3.
    return (price.exact() * factor).dividedBy(Exact::whole(100), Price::scale).toPrice();
}

std::optional<Price> priceBeforeTax(Price taxInclusive, Rate taxRate)
{
    const Exact factor = Exact::whole(100) + taxRate.exact();
    if (factor.isZero())
        return std::nullopt;
    return (taxInclusive.exact() * Exact::whole(100)).dividedBy(factor, Price::scale).toPrice();
}

std::optional<__int128> decimalUnits(QStringView text, int scale)
{
    return wideUnits(text, scale, false);
}

QString decimalText(__int128 units, int scale)
{
    const i128 mag = units < 0 ? -units : units;
    QString digits;
    for (i128 m = mag; m != 0; m /= 10)
        digits.prepend(QChar(u'0' + int(m % 10)));
    // Padding to scale + 1 digits keeps one digit before the point; zero, for which the loop makes
    // no digits, becomes 0.0000 at scale 4. Example: units -1 at scale 4 gives 1, then 00001, then
    // 0.0001, then -0.0001.
    digits = digits.rightJustified(scale + 1, QLatin1Char('0'));
    if (scale > 0)
        digits.insert(digits.size() - scale, QLatin1Char('.'));
    return units < 0 ? QLatin1Char('-') + digits : digits;
}

double decimalToDouble(__int128 units, int scale)
{
    // The C++ library's conversion of the text is correctly rounded.
    const QByteArray text = decimalText(units, scale).toLatin1();
    double d = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), d);
    return d;
}

std::optional<__int128> decimalOfDouble(double d, int scale)
{
    // The 1e36 bound matches the 36 digits wideUnits counts, so larger doubles are refused before
    // any text is built.
    if (!std::isfinite(d) || std::fabs(d) >= 1e36)
        return std::nullopt;
    return wideUnits(QString::number(d, 'f', QLocale::FloatingPointShortest), scale, true);
}

QVariant toStoredValue(const QVariant &v, int scale)
{
    if (v.isNull() || !v.isValid())
        return v;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // NaN and infinities are handed back unchanged rather than converted.
        if (!std::isfinite(v.toDouble()))
            return v;
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        if (!parseUnits(v.toString(), scale))
            return v; // not a plain number: left for the database to judge
        break;
    default:
        break;
    }
    // Any scale other than 4 goes through Price at 6 places. Qty shares scale 4 with Money, so it
    // takes the Money branch.
    return scale == Money::scale ? Money::fromDb(v).toDb() : Price::fromDb(v).toDb();
}

} // namespace zg
