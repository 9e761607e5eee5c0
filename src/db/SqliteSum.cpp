#include "db/SqliteSum.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kovra::db {

namespace {

// Amounts are REAL on the company file. The engine's own SUM adds them as
// binary doubles, and over a few hundred ledger lines of lakhs the sum
// drifts past the sixth place a REAL is read back to (Decimal::fromDouble):
// a day's credits and debits, equal as decimals, summed to 10971703.600000946
// and -10971703.599999411, and the day's balance read 0.000002 where the
// server engine, adding decimals, finds 0.
//
// Here a value that is a decimal of six places or fewer as the program reads
// it (every amount, price and quantity stored, and their sums and
// differences) is added exactly, in whole millionths. Any other (a quotient,
// a product with a rate, a value of 2^30 or more) is added in binary with
// what each addition loses carried beside it (compensated summation), so
// that the sum keeps the precision of its values. Whole numbers alone sum to
// a whole number, as the engine's own SUM gives them.
constexpr double kExactBelow = 0x1p30; // |value| * 10^6 stays below 2^50

struct ExactSum {
    __int128 millionths;
    double rest, restError;
    long long values; // not null
    bool fraction;    // a value other than a whole number was added
};

void addRest(ExactSum &s, double x)
{
    const double t = s.rest + x;
    s.restError += std::fabs(s.rest) >= std::fabs(x) ? (s.rest - t) + x : (x - t) + s.rest;
    s.rest = t;
}

void addDouble(ExactSum &s, double d, int sign)
{
    s.fraction = true;
    if (std::fabs(d) < kExactBelow) {
        // The double nearest a decimal of six places, multiplied out to
        // millionths, lies within 2^-52 of a whole number, relative; a
        // difference of two amounts (CREDIT - DEBIT) is off by at most the
        // larger amount's last bit, a sixteenth of a millionth below 2^28. A
        // value nearer a millionth than either is taken for it, as the
        // program reads it back. (Adding 1.5 * 2^52 and taking it away rounds
        // t to a whole number: |t| < 2^50.)
        const double t = d * 1e6;
        const double r = (t + 0x1.8p52) - 0x1.8p52;
        const double off = std::fabs(t - r);
        if (off <= 0x1p-4 || off <= std::fabs(t) * 0x1p-51) {
            s.millionths += sign * static_cast<long long>(r);
            return;
        }
    }
    addRest(s, sign * d);
}

// Adds the value (sign -1: takes it away, for a window's row that leaves).
void addValue(ExactSum &s, sqlite3_value *v, int sign)
{
    int type = sqlite3_value_type(v);
    if (type == SQLITE_FLOAT) {
        s.values += sign;
        addDouble(s, sqlite3_value_double(v), sign);
        return;
    }
    if (type == SQLITE_TEXT || type == SQLITE_BLOB)
        type = sqlite3_value_numeric_type(v); // text that reads as a number is that number
    if (type == SQLITE_NULL)
        return;
    s.values += sign;
    if (type == SQLITE_INTEGER)
        s.millionths += __int128(sign) * sqlite3_value_int64(v) * 1000000;
    else
        addDouble(s, sqlite3_value_double(v), sign);
}

void result(sqlite3_context *ctx, const ExactSum *s)
{
    if (!s || s->values == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!s->fraction) {
        const __int128 whole = s->millionths / 1000000;
        if (whole > std::numeric_limits<long long>::max() || whole < std::numeric_limits<long long>::min()) {
            sqlite3_result_error(ctx, "integer overflow", -1);
            return;
        }
        sqlite3_result_int64(ctx, static_cast<long long>(whole));
        return;
    }
    // Below 2^53 one division of two exact doubles: the double nearest the decimal.
    const __int128 m = s->millionths;
    const double exact = (m < 0 ? -m : m) < (__int128(1) << 53) ? double(static_cast<long long>(m)) / 1e6
                                                                : double(static_cast<long double>(m) / 1e6L);
    const double rest = s->rest + s->restError;
    sqlite3_result_double(ctx, rest == 0 ? exact : exact + rest);
}

// SQLite's aggregate memory is aligned for 8 bytes, the sum's 128-bit count
// needs 16: the state lies at the first such address within it (the same
// each call, as the memory is the same).
ExactSum *state(sqlite3_context *ctx, bool make)
{
    constexpr std::uintptr_t align = alignof(ExactSum);
    void *raw = sqlite3_aggregate_context(ctx, make ? int(sizeof(ExactSum) + align) : 0);
    if (!raw)
        return nullptr;
    return reinterpret_cast<ExactSum *>((reinterpret_cast<std::uintptr_t>(raw) + align - 1) & ~(align - 1));
}

void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (ExactSum *s = state(ctx, true))
        addValue(*s, argv[0], 1);
    else
        sqlite3_result_error_nomem(ctx);
}

void sumInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (ExactSum *s = state(ctx, true))
        addValue(*s, argv[0], -1);
}

void sumValue(sqlite3_context *ctx) { result(ctx, state(ctx, false)); }

} // namespace

void addExactSum(sqlite3 *handle)
{
    // zeroed memory (sqlite3_aggregate_context's) is the sum of nothing
    sqlite3_create_window_function(handle, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep, sumValue, sumValue,
                                   sumInverse, nullptr);
}

} // namespace kovra::db
