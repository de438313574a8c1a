/*
 * Gives SQLite the date, rounding, number-text and padding helpers that PostgreSQL gets as SQL
 * function definitions, and replaces SQLite's sum() and total() on a connection with versions that
 * add decimals exactly. The scalar helpers read arguments through dateArg and textArg and write
 * dates through resultDate, so dates come out as 'YYYY-MM-DD' text; most return NULL when any
 * argument is NULL. The sums keep one heap SumState per group or window frame: sumAdd feeds it
 * from step and inverse, sumValue reads it, and sumFinal reads it a last time and frees it.
 */
#include "sqlfunctions.h"

#include "decimal.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sqlite3.h>

namespace zg::db {

double roundHalfAway(double x, int decimals)
{
    if (!std::isfinite(x))
        return x;
    // Powers of ten up to 10^22 are exact doubles: the same values as
    // std::pow gives, without its cost on every line a report rounds.
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Negative decimals scale down instead: -2 gives p = 0.01, so 1250 rounds to 1300.
    const double p = decimals >= 0 && decimals <= 22 ? exact[decimals] : std::pow(10.0, decimals);
    const double scaled = x * p;
    // Nudge by a few units in the last place, so decimal halves that binary
    // cannot hold exactly round the way they read.
    const double nudged = scaled + std::copysign(std::fabs(scaled) * 4 * 2.220446049250313e-16, scaled);
    // Worked: 2.675 at 2 decimals scales to 267.49999999999997; the nudge, proportional to the
    // value (about 2.4e-13 here), lifts it past 267.5, std::round gives 268, and the result is
    // 2.68. The nudge follows the sign, so -2.675 gives -2.68.
    return std::round(nudged) / p;
}

namespace {

bool isNumericText(const QString &t)
{
    // Accepts an optional sign and either digits with an optional point and fraction or a point
    // with digits, with spaces around: "12", " -3.", ".5" match; "1e3", "1,000", "." and "" do
    // not.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return re.match(t).hasMatch();
}

QString textArg(sqlite3_value *v)
{
    const unsigned char *s = sqlite3_value_text(v);
    // A SQL NULL gives a null QString; the byte count is read after the text so it measures that
    // UTF-8 form.
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s), sqlite3_value_bytes(v)) : QString();
}

// Reads a date from 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM:SS' or the ISO form with T.
QDate dateArg(sqlite3_value *v)
{
    // Stored dates are plain "YYYY-MM-DD..." text: read the digits directly
    // (reports call this once per line); anything else goes the long way.
    const unsigned char *t = sqlite3_value_text(v);
    // The length check keeps the reads of bytes 0 to 9 inside the text.
    if (t && sqlite3_value_bytes(v) >= 10 && t[4] == '-' && t[7] == '-') {
        int digits[8];
        int n = 0;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            if (t[i] < '0' || t[i] > '9')
                break;
            digits[n++] = t[i] - '0';
        }
        // Eight digits read: '2024-03-05 10:00:00' becomes QDate(2024, 3, 5). Out-of-range parts
        // such as month 13 give an invalid date, which callers turn into NULL.
        if (n == 8)
            return QDate(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                         digits[6] * 10 + digits[7]);
    }
    // The slow path trims first, so leading spaces are accepted, and parses only the first ten
    // characters.
    const QString s = textArg(v).trimmed();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

void resultDate(sqlite3_context *ctx, const QDate &d)
{
    if (!d.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    // Years outside four digits go through QDate's own formatting, which the fixed buffer below
    // cannot hold.
    if (d.year() < 0 || d.year() > 9999) {
        const QByteArray b = d.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
        return;
    }
    // Eleven bytes: ten characters and snprintf's terminator, which is not passed on.
    char b[11];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    sqlite3_result_text(ctx, b, 10, SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void fnDayDiff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QDate a = dateArg(argv[0]), b = dateArg(argv[1]);
    if (!a.isValid() || !b.isValid())
        return sqlite3_result_null(ctx);
    // b minus a: DayDiff('2024-03-01', '2024-03-05') is 4; time parts are ignored.
    sqlite3_result_int64(ctx, a.daysTo(b));
}

void fnAddDays(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QDate a = dateArg(argv[0]);
    // An unreadable date passes an invalid QDate, so the result is NULL.
    resultDate(ctx, a.isValid() ? a.addDays(sqlite3_value_int64(argv[1])) : QDate());
}

void fnDateOf(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    resultDate(ctx, dateArg(argv[0]));
}

// Part 0 is the year, 1 the month, 2 the day.
template <int Part>
void fnDatePart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QDate d = dateArg(argv[0]);
    if (!d.isValid())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, Part == 0 ? d.year() : Part == 1 ? d.month() : d.day());
}

void fnHourOf(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]).trimmed();
    // Date-only text such as '2024-03-05' is shorter than 13 characters and reads as hour 0.
    if (s.size() < 13)
        return sqlite3_result_int(ctx, 0);
    bool ok = false;
    // The hour sits at positions 11 and 12 with either separator: '2024-03-05T14:30' gives 14;
    // non-digits there give NULL.
    const int h = s.mid(11, 2).toInt(&ok);
    if (!ok)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, h);
}

void fnRoundTo(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // RoundTo with one argument rounds to a whole number; the result is a double even for integer
    // input.
    const int n = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    sqlite3_result_double(ctx, roundHalfAway(sqlite3_value_double(argv[0]), n));
}

void fnIsNumeric(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // No anyNull check: NULL yields 0, as PostgreSQL's IsNumeric(numeric) does.
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL)
        return sqlite3_result_int(ctx, 0);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_int(ctx, 1);
    sqlite3_result_int(ctx, isNumericText(textArg(argv[0])) ? 1 : 0);
}

void fnToNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        return sqlite3_result_value(ctx, argv[0]);
    if (t == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QString s = textArg(argv[0]).trimmed();
    if (!isNumericText(s))
        return sqlite3_result_null(ctx);
    bool ok = false;
    const qlonglong i = s.toLongLong(&ok);
    // Integer text stays integer ("42" gives 42); " 4.50 " and digit strings beyond the 64-bit
    // range come back as doubles.
    if (ok)
        return sqlite3_result_int64(ctx, i);
    sqlite3_result_double(ctx, s.toDouble());
}

void fnPadLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    QString s = textArg(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    const QString fill = textArg(argv[2]);
    // Only the first character of the fill is used, and an empty fill leaves the text as it is;
    // text already n characters or longer is never cut. PadLeft('42', 5, '0') gives '00042'.
    if (!fill.isEmpty())
        while (s.size() < n)
            s.prepend(fill[0]);
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// sum() and total() that add decimals exactly. The values of the money,
// quantity and price columns are stored as the doubles nearest to their
// decimals; adding those doubles one by one drifts (100,000 × 0.1 gives
// 10000.000000018848), so each value with at most six places is added as a
// whole number of millionths and the result is the double nearest to the
// exact decimal sum, as PostgreSQL's numeric gives. Values with more places
// (measurements) make the whole sum a compensated binary sum instead.
// Integers alone still sum to an integer, with the built-in overflow error.
struct SumState
{
    // Non-NULL values now in the group or frame: step adds one, inverse takes one away, so zero
    // means empty.
    qint64 count = 0;
    // Both flags only go from true to false, never back.
    bool allIntegers = true;
    bool allDecimal = true;
    // 128 bits let running sums of 64-bit integers exceed that range before sumValue checks it.
    __int128 intSum = 0;
    __int128 micros = 0; // the sum in millionths while allDecimal
    // Neumaier sum and its correction, used once a value leaves the exact path.
    double kbnSum = 0;
    double kbnComp = 0;
};

void kbnAdd(SumState &s, double x)
{
    // Neumaier's compensated sum.
    const double t = s.kbnSum + x;
    // The operand of larger magnitude decides which low bits t lost, and those are added back into
    // the correction.
    if (std::fabs(s.kbnSum) >= std::fabs(x))
        s.kbnComp += (s.kbnSum - t) + x;
    else
        s.kbnComp += (x - t) + s.kbnSum;
    s.kbnSum = t;
}

void sumAdd(sqlite3_context *ctx, sqlite3_value *v, int sign)
{
    // Numeric-looking text is read as a number; NULLs are skipped without counting, as the
    // built-in sums do.
    const int type = sqlite3_value_numeric_type(v);
    if (type == SQLITE_NULL)
        return;
    // The state lives on the heap: SQLite's aggregate memory is zeroed and
    // only 8-byte aligned, too little for 128-bit counters.
    auto **slot = static_cast<SumState **>(sqlite3_aggregate_context(ctx, sizeof(SumState *)));
    if (!slot)
        return sqlite3_result_error_nomem(ctx);
    // The aggregate memory starts zeroed, so the first call finds a null pointer and allocates.
    if (!*slot)
        *slot = new SumState;
    SumState *s = *slot;
    s->count += sign;
    // Integers feed all three accumulators, so whichever path sumValue takes already includes
    // them.
    if (type == SQLITE_INTEGER) {
        const qint64 i = sqlite3_value_int64(v);
        s->intSum += sign * __int128(i);
        s->micros += sign * __int128(i) * 1000000;
        kbnAdd(*s, sign * double(i));
        return;
    }
    const double d = sqlite3_value_double(v);
    s->allIntegers = false;
    // Once allDecimal is false unitsAtScale is no longer asked; micros goes stale but is never
    // read again.
    const std::optional<std::int64_t> u = s->allDecimal ? unitsAtScale(d, 6) : std::nullopt;
    if (u)
        s->micros += sign * __int128(*u);
    else
        s->allDecimal = false;
    kbnAdd(*s, sign * d);
}

void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sumAdd(ctx, argv[0], 1);
}

void sumInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sumAdd(ctx, argv[0], -1);
}

template <bool Total>
void sumValue(sqlite3_context *ctx)
{
    auto **slot = static_cast<SumState **>(sqlite3_aggregate_context(ctx, 0));
    const SumState *s = slot ? *slot : nullptr;
    // No rows, only NULLs, or a frame emptied by inverse calls: total gives 0.0, sum gives NULL.
    if (!s || s->count == 0)
        return Total ? sqlite3_result_double(ctx, 0.0) : sqlite3_result_null(ctx);
    // Only sum of pure integers stays an integer; total always goes on to a double result.
    if (s->allIntegers && !Total) {
        if (s->intSum > std::numeric_limits<qint64>::max() || s->intSum < std::numeric_limits<qint64>::min())
            return sqlite3_result_error(ctx, "integer overflow", -1);
        return sqlite3_result_int64(ctx, static_cast<qint64>(s->intSum));
    }
    if (s->allDecimal)
        return sqlite3_result_double(ctx, Exact(s->micros, 6).toDouble());
    sqlite3_result_double(ctx, s->kbnSum + s->kbnComp);
}

template <bool Total>
void sumFinal(sqlite3_context *ctx)
{
    sumValue<Total>(ctx);
    // When no row ever reached step the context holds no slot; when every row was NULL the slot
    // holds a null pointer, and deleting it does nothing.
    if (auto **slot = static_cast<SumState **>(sqlite3_aggregate_context(ctx, 0))) {
        delete *slot;
        *slot = nullptr;
    }
}

struct FnDef
{
    const char *name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

} // namespace

void registerSqliteFunctions(sqlite3 *db)
{
    // RoundTo is listed with two and with one argument; SQLite tells them apart by argument count.
    // DateText shares fnDateOf, whose result is already 'YYYY-MM-DD' text.
    static const FnDef defs[] = {
        {"DayDiff", 2, fnDayDiff},         {"AddDays", 2, fnAddDays},       {"DateOf", 1, fnDateOf},
        {"DateText", 1, fnDateOf},         {"YearOf", 1, fnDatePart<0>},    {"MonthOf", 1, fnDatePart<1>},
        {"DayOf", 1, fnDatePart<2>},       {"HourOf", 1, fnHourOf},         {"RoundTo", 2, fnRoundTo},
        {"RoundTo", 1, fnRoundTo},         {"IsNumeric", 1, fnIsNumeric},   {"ToNumber", 1, fnToNumber},
        {"PadLeft", 3, fnPadLeft},
    };
    // SQLITE_DETERMINISTIC tells SQLite that equal arguments always give an equal result.
    for (const FnDef &d : defs)
        sqlite3_create_function_v2(db, d.name, d.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, d.fn,
                                   nullptr, nullptr, nullptr);
    // Replaces the built-in sums on this connection, also as window
    // functions (running balances).
    sqlite3_create_window_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep,
                                   sumFinal<false>, sumValue<false>, sumInverse, nullptr);
    // total shares every callback with sum and differs only in the template flag.
    sqlite3_create_window_function(db, "total", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep,
                                   sumFinal<true>, sumValue<true>, sumInverse, nullptr);
}

QStringList postgresFunctionDefinitions()
{
    // The same pattern as isNumericText, so IsNumeric and ToNumber accept the same texts on both
    // backends.
    const QString num = QStringLiteral("'^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$'");
    // Casts to date make DayDiff, AddDays and DateOf ignore times, like the SQLite versions;
    // ToNumber's CASE has no ELSE, so non-numeric text gives NULL; PadLeft returns longer text
    // unchanged because lpad would cut it; the bigint PadLeft converts to text and calls the text
    // version.
    return {
        QStringLiteral("CREATE OR REPLACE FUNCTION DayDiff(a timestamp, b timestamp) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT (b::date - a::date) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION AddDays(d timestamp, n integer) RETURNS date "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT (d::date + n) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION DateOf(d timestamp) RETURNS date "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT d::date $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION DateText(d timestamp) RETURNS text "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT to_char(d, 'YYYY-MM-DD') $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION YearOf(d timestamp) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT extract(year from d)::integer $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION MonthOf(d timestamp) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT extract(month from d)::integer $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION DayOf(d timestamp) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT extract(day from d)::integer $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION HourOf(d timestamp) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT extract(hour from d)::integer $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION RoundTo(x numeric, n integer) RETURNS numeric "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT round(x, n) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION RoundTo(x double precision, n integer) RETURNS numeric "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT round(x::numeric, n) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION RoundTo(x numeric) RETURNS numeric "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT round(x, 0) $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION IsNumeric(t text) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN t ~ %1 THEN 1 ELSE 0 END $$")
            .arg(num),
        QStringLiteral("CREATE OR REPLACE FUNCTION IsNumeric(t numeric) RETURNS integer "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN t IS NULL THEN 0 ELSE 1 END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION ToNumber(t text) RETURNS numeric "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN t ~ %1 THEN trim(t)::numeric END $$")
            .arg(num),
        QStringLiteral("CREATE OR REPLACE FUNCTION ToNumber(t numeric) RETURNS numeric "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT t $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION PadLeft(t text, n integer, c text) RETURNS text "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN length(t) >= n THEN t "
                       "ELSE lpad(t, n, c) END $$"),
        QStringLiteral("CREATE OR REPLACE FUNCTION PadLeft(t bigint, n integer, c text) RETURNS text "
                       "LANGUAGE sql IMMUTABLE AS $$ SELECT PadLeft(t::text, n, c) $$"),
    };
}

} // namespace zg::db
