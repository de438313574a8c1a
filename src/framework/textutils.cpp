/*
 * Spells amounts in Chinese financial numerals and checks or cuts typed text. AmountToChinese
 * prints the absolute value as the shortest fixed decimal and, in Money mode, rounds that digit
 * string to cents. It spells the integer part through integerWords, which splits it at 万 and 亿
 * into groups of four digits, each spelled by fourDigitWords. Money mode then adds 元, 角 and 分;
 * Group mode reads the decimals digit by digit after 点. IsNumber and IsDateTime validate typed
 * text, and the string helpers return empty for non-positive counts.
 */
#include "textutils.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <charconv>
#include <cmath>
#include <string>

namespace zg::framework {

namespace {

const QString kNumerals[] = {
    QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"), QStringLiteral("肆"),
    QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"), QStringLiteral("玖"),
};

QString numeral(char digit)
{
    // `digit` must be a character from '0' to '9'; it indexes the table unchecked.
    return kNumerals[digit - '0'];
}

/// The shortest decimal text that reads back as x, never in exponent form.
std::string shortestFixed(double x)
{
    // With no precision given, to_chars in fixed format writes the shortest text that reads back
    // as x. For example, 12.05 gives "12.05".
    char buf[400]; // the largest double has 309 integer digits
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

/// Rounds a digit string with a point to two decimals, halves up (the sign
/// is already removed, so this is away from zero).
void roundToCents(std::string &intPart, std::string &frac)
{
    // The caller passes at least three decimals. Only the third one decides the rounding, so
    // 1.2349 gives 1.23 and 1.235 gives 1.24.
    const bool up = frac[2] >= '5';
    std::string digits = intPart + frac.substr(0, 2);
    if (up) {
        int i = int(digits.size()) - 1;
        // The carry runs through nines: 2.995 gives "299" and then "300", which means 3.00. For
        // 9.995, "999" needs a new leading digit and becomes "1000", which splits into 10 and 00.
        while (i >= 0 && digits[size_t(i)] == '9')
            digits[size_t(i--)] = '0';
        if (i >= 0)
            ++digits[size_t(i)];
        else
            digits.insert(digits.begin(), '1');
    }
    intPart = digits.substr(0, digits.size() - 2);
    frac = digits.substr(digits.size() - 2);
}

int groupValue(const std::string &digits)
{
    return std::stoi(digits);
}

/// Words of a group of up to four digits, 1..9999.
QString fourDigitWords(int n)
{
    // Splits the value into four digit characters: 1050 gives '1', '0', '5', '0'.
    const char d1 = char('0' + n / 1000), d2 = char('0' + n / 100 % 10), d3 = char('0' + n / 10 % 10),
               d4 = char('0' + n % 10);
    QString thousands, hundreds, tens, units;
    if (d1 != '0')
        thousands = numeral(d1) + QStringLiteral("仟");
    if (d2 != '0')
        hundreds = numeral(d2) + QStringLiteral("佰");
    else if (d1 != '0')
        hundreds = QStringLiteral("零");
    // A group below 20 with no higher digit reads a bare 拾: 15 gives 拾伍.
    if (d3 != '0')
        tens = (d1 == '0' && d2 == '0' && d3 == '1') ? QStringLiteral("拾") : numeral(d3) + QStringLiteral("拾");
    else if (d2 != '0')
        tens = QStringLiteral("零");
    if (d4 != '0')
        units = numeral(d4);
    // Trailing zeros are not spoken: 1000 is 壹仟, not 壹仟零.
    if (d2 == '0' && d3 == '0' && d4 == '0')
        hundreds.clear(), tens.clear(), units.clear();
    else if (d3 == '0' && d4 == '0')
        tens.clear(), units.clear();
    else if (d4 == '0')
        units.clear();
    // Traced examples: 105 gives 壹佰零伍. 1001 gives 壹仟零壹, with a single 零, because the zero tens
    // only speak 零 after a non-zero hundreds digit.
    return thousands + hundreds + tens + units;
}

/// Words of a non-negative integer given as decimal digits.
QString integerWords(std::string digits)
{
    // Leading zeros are stripped; an all-zero or empty input reads 零.
    const size_t nz = digits.find_first_not_of('0');
    if (nz == std::string::npos)
        return QStringLiteral("零");
    digits.erase(0, nz);
    const size_t len = digits.size();
    if (len <= 4)
        return fourDigitWords(groupValue(digits));

    const int last = groupValue(digits.substr(len - 4));
    QString words;
    if (len <= 8) {
        // For five to eight digits, the head above the last group is spelled recursively and
        // followed by 万.
        words = integerWords(digits.substr(0, len - 4)) + QStringLiteral("万");
    } else {
        // Above 亿 the head recurses too, so very long numbers stack words such as 万亿.
        words = integerWords(digits.substr(0, len - 8)) + QStringLiteral("亿");
        const int tenThousands = groupValue(digits.substr(len - 8, 4));
        // A 零 fills the gap when the middle group is below 1000, or when it is zero and the last
        // group is at least 1000. For example, 100001000 gives 壹亿零壹仟, and 100000005 gives 壹亿零伍.
        if (tenThousands != 0)
            words += (tenThousands < 1000 ? QStringLiteral("零") : QString()) + fourDigitWords(tenThousands) +
                     QStringLiteral("万");
        else if (last >= 1000)
            words += QStringLiteral("零");
    }
    // A last group below 1000 is preceded by 零: 10005 gives 壹万零伍.
    if (last != 0)
        words += (last < 1000 ? QStringLiteral("零") : QString()) + fourDigitWords(last);
    return words;
}

/// A run of ASCII digits with optional leading blanks and sign, as a 32-bit
/// integer of at least -99999998 (below that the conversion's failure value
/// -99999999 would be indistinguishable from a typed number).
bool isIntegerText(QStringView s)
{
    qsizetype i = 0;
    // Only spaces are skipped, and only in front. IsNumber trims the text around a decimal point
    // itself.
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        negative = s[i++] == QLatin1Char('-');
    if (i == s.size())
        return false;
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        // Stopping once the value passes 2^31 keeps the 64-bit accumulator from overflowing on
        // long digit runs. "2147483648" is refused.
        if (value > qint64(1) << 31)
            return false;
    }
    if (negative)
        value = -value;
    if (value > 2147483647)
        return false;
    return value >= -99999998;
}

/// "YYYY-MM-DD" with one- or two-digit month and day, a day that exists.
bool isDateText(const QString &s)
{
    // The pattern checks only the shape. QDate validity then rejects days that do not exist, such
    // as day 31 of a 30-day month.
    static const QRegularExpression re(QStringLiteral(R"(^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$)"));
    const QRegularExpressionMatch m = re.match(s);
    return m.hasMatch() && QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

/// "H:MM", "H:MM:SS" or "H:MM:SS.zzz", each part of one or two digits.
bool isTimeText(const QString &s)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:\.([0-9]{1,3}))?)?$)"));
    const QRegularExpressionMatch m = re.match(s);
    // Missing seconds or fractions capture empty text and count as 0. The fraction is padded on
    // the right, so ".5" means 500 ms. QTime rejects hour 24 and minute 60.
    return m.hasMatch() && QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                 m.captured(4).leftJustified(3, QLatin1Char('0')).toInt())
                               .isValid();
}

} // namespace

QString AmountToChinese(double x, ChineseAmountMode mode)
{
    // NaN and infinities give an empty string.
    if (!std::isfinite(x))
        return {};
    const QString sign = x < 0 ? QStringLiteral("负") : QString();
    const std::string text = shortestFixed(std::fabs(x)); // also drops the sign of -0.0
    const size_t point = text.find('.');
    std::string intPart = text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Only Money rounds; Group keeps every decimal of the shortest text.
    if (mode == ChineseAmountMode::Money && frac.size() > 2)
        roundToCents(intPart, frac);
    // An all-zero fraction is dropped: 5.00 reads 伍元整.
    if (frac.find_first_not_of('0') == std::string::npos)
        frac.clear();

    const QString words = integerWords(intPart);
    // Example: 3.14 gives 叁点壹肆.
    if (mode == ChineseAmountMode::Group) {
        QString result = sign + words;
        if (!frac.empty()) {
            result += QStringLiteral("点");
            for (char d : frac)
                result += numeral(d);
        }
        return result;
    }

    if (frac.empty())
        return sign + words + QStringLiteral("元整");
    if (frac.size() == 1)
        frac += '0';
    // Below one yuan, the yuan part and the 零 before the cents are left out: 0.05 gives 伍分. With
    // yuan present, 12.05 gives 拾贰元零伍分 and 12.5 gives 拾贰元伍角.
    const bool noYuan = words == QStringLiteral("零");
    QString cents;
    if (frac[0] != '0')
        cents = numeral(frac[0]) + QStringLiteral("角");
    else if (!noYuan)
        cents = QStringLiteral("零");
    if (frac[1] != '0')
        cents += numeral(frac[1]) + QStringLiteral("分");
    return noYuan ? sign + cents : sign + words + QStringLiteral("元") + cents;
}

QString DToCC(double amount)
{
    return AmountToChinese(amount, ChineseAmountMode::Money);
}

bool IsNumber(const QString &text)
{
    // The text is split at the first point, and each side, trimmed, must pass isIntegerText. This
    // refuses ".5" (the left side is empty) and "1.2.3" (the right side is not digits).
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return isIntegerText(text);
    return isIntegerText(QStringView(text).left(point).trimmed()) &&
           isIntegerText(QStringView(text).mid(point + 1).trimmed());
}

bool IsDateTime(const QString &text)
{
    // The trimmed text is split at runs of whitespace. Two parts must be a date followed by a
    // time; a single part may be either one.
    const QStringList parts = text.trimmed().split(QRegularExpression(QStringLiteral("\\s+")));
    if (parts.size() == 2)
        return isDateText(parts[0]) && isTimeText(parts[1]);
    return parts.size() == 1 && (isDateText(parts[0]) || isTimeText(parts[0]));
}

QString LeftStr(const QString &text, qsizetype n)
{
    // A zero or negative count gives an empty string rather than reaching QString.
    return n <= 0 ? QString() : text.left(n);
}

QString RightStr(const QString &text, qsizetype n)
{
    return n <= 0 ? QString() : text.right(n);
}

QString DupeString(const QString &text, qsizetype n)
{
    return n <= 0 ? QString() : text.repeated(n);
}

QString ReplaceAll(const QString &text, const QString &from, const QString &to)
{
    // An empty `from` returns the text unchanged.
    if (from.isEmpty())
        return text;
    QString result = text;
    return result.replace(from, to);
}

} // namespace zg::framework
