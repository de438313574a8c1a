#pragma once

#include <QString>

namespace zg::framework {

/// How AmountToChinese spells a number: as money (元, 角, 分, 元整, rounded
/// to cents) or as a plain run of digits (the words of the integer part,
/// then 点 and one numeral per decimal digit).
enum class ChineseAmountMode { Money, Group };

/// A number in Chinese capital numerals (壹贰叁…, 拾佰仟万亿). Negative
/// numbers get the prefix 负. In money mode an amount with more than two
/// decimals is first rounded to cents, halves away from zero, on its
/// shortest decimal text (1.005 → 1.01); the result ends in 元整 when there
/// are no cents. Any size works: the part above 亿 is spelled again by the
/// same rules (10^12 → 壹万亿元整). NaN and infinities give an empty text.
QString AmountToChinese(double x, ChineseAmountMode mode);

/// The amount in capitals as written on invoices and receipts:
/// AmountToChinese(amount, Money). 105.5 → 壹佰零伍元伍角, 0 → 零元整.
QString DToCC(double amount);

/// Whether a text is a number as the forms check typed prices and rates.
/// Without a point: the text is a 32-bit integer (leading blanks and one
/// sign allowed) of at least -99999998. With a point: the trimmed parts
/// before and after the first point are each such an integer. So "12.50",
/// "-3.2" and "007" are numbers; "", ".5", "5.", "1e3" and "1,000" are not.
bool IsNumber(const QString &text);

/// Whether a text is a date, a date and time, or a time in the program's
/// formats: "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]", "HH:MM[:SS]" (month, day
/// and time parts may have one digit; surrounding blanks are ignored). The
/// date and time must exist (no 2023-02-29, no 24:00).
bool IsDateTime(const QString &text);

/// The first n characters (all of them when n exceeds the length, none
/// for n <= 0).
QString LeftStr(const QString &text, qsizetype n);
/// The last n characters (all of them when n exceeds the length, none for
/// n <= 0).
QString RightStr(const QString &text, qsizetype n);
/// n copies of the text; empty for n <= 0.
QString DupeString(const QString &text, qsizetype n);
/// Every occurrence of `from` replaced by `to` (case-sensitive). An empty
/// `from` leaves the text unchanged.
QString ReplaceAll(const QString &text, const QString &from, const QString &to);

} // namespace zg::framework
