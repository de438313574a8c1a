#pragma once

#include <QStringList>

struct sqlite3;

namespace zg::db {

/// The helper functions that the portable SQL subset lacks, under one name on
/// both backends:
///
/// | function            | result |
/// |---------------------|--------|
/// | DayDiff(a, b)       | whole days from date a to date b (b - a) |
/// | AddDays(d, n)       | the date n days after d |
/// | DateOf(x)           | the date part of a date or date-time |
/// | DateText(d)         | 'YYYY-MM-DD' text of a date or date-time |
/// | YearOf/MonthOf/DayOf(d), HourOf(t) | integer parts |
/// | RoundTo(x, n)       | x rounded to n decimals, halves away from zero |
/// | IsNumeric(t)        | 1 when t is a plain decimal number text, else 0 |
/// | ToNumber(t)         | the number in t, NULL when t is not numeric |
/// | PadLeft(t, n, c)    | t padded on the left with c to n characters (never cut) |
///
/// SQLite gets them registered on every connection; PostgreSQL gets them as
/// SQL functions created in every account database.
void registerSqliteFunctions(sqlite3 *db);
QStringList postgresFunctionDefinitions();

/// Rounds half away from zero, treating a value that is a hair below a half
/// because of binary representation (2.675 stored as 2.67499...) as the half.
double roundHalfAway(double x, int decimals);

} // namespace zg::db
