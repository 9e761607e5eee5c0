#include "db/SqliteSum.h"

#include "db/SqliteExact.h"
#include "db/SqliteFixed.h"
#include "db/SqliteNumbers.h"

#include "core/Decimal.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace kovra::db {

namespace {

// Amounts are REAL on the company file. The engine's own SUM adds them as
// binary doubles, and a day's credits and debits, equal as decimals, summed
// apart by a few millionths, or by a sixteenth of one past 2^30 rupees. Here
// every value is added as the decimal it stands for (Decimal::fromDouble),
// exactly, in a 128-bit count of 10^-18, whatever its size or places; the
// sum is the exact decimal sum of the values as they were stored, given back
// as the company file gives any number it works out (sqliteNumberResult):
// its digits where a double cannot hold them.
// Whole numbers alone sum to a whole number, as the engine's own SUM gives
// them.
struct ExactSum {
    __int128 units;   // the sum in units of 10^-(18 + finer)
    int finer;        // places past eighteen the sum has taken (a quotient's)
    long long values; // not null
    bool fraction;    // a value other than a whole number was added
    bool overflow;    // past what the wide sum holds
    bool wide;        // the sum is `w`, past what `units` holds (or of more places)
    WideNumber w;
};

// From now on the sum is wide.
void widen(ExactSum &s)
{
    if (s.wide)
        return;
    s.wide = true;
    s.w = WideNumber::fromUnits(s.units, Decimal::kPlaces + s.finer);
}

// A value of more than eighteen places into the sum, its places taken on;
// false where the count no longer holds it.
bool addFiner(ExactSum &s, const Fixed &f, int sign)
{
    const int places = fixedPlaces(f);
    if (s.wide || places - Decimal::kPlaces > 20)
        return false;
    if (const int needed = places - Decimal::kPlaces; needed > s.finer) {
        __int128 units = s.units;
        if (!unitsTimesTen(units, needed - s.finer))
            return false;
        s.units = units;
        s.finer = needed;
    }
    __int128 units = 0, out = 0;
    if (!fixedUnits(f, Decimal::kPlaces + s.finer, units) || __builtin_add_overflow(s.units, sign > 0 ? units : -units, &out))
        return false;
    s.units = out;
    return true;
}

void addWide(ExactSum &s, const WideNumber &v, int sign)
{
    widen(s);
    if (!WideNumber::add(s.w, sign > 0 ? v : v.negated(), s.w))
        s.overflow = true;
    s.w.normalize();
}

constexpr __int128 kMillionth = 1000000000000LL; // 10^-6 in units of 10^-18

void addUnits(ExactSum &s, __int128 units, int sign)
{
    if (s.wide) {
        addWide(s, WideNumber::fromUnits(units, Decimal::kPlaces), sign);
        return;
    }
    __int128 finer = units, out = 0;
    if ((s.finer == 0 || unitsTimesTen(finer, s.finer)) && !__builtin_add_overflow(s.units, sign > 0 ? finer : -finer, &out)) {
        s.units = out;
        return;
    }
    addWide(s, WideNumber::fromUnits(units, Decimal::kPlaces), sign);
}

void addDouble(ExactSum &s, double d, int sign)
{
    s.fraction = true;
    if (long long millionths = 0; sixPlacesOf(d, millionths)) {
        addUnits(s, __int128(millionths) * kMillionth, sign);
        return;
    }
    const WideNumber w = wideOfDouble(d);
    if (__int128 units = 0; w.toUnits(units))
        addUnits(s, units, sign);
    else
        addWide(s, w, sign);
}

// Adds the value (sign -1: takes it away, for a window's row that leaves).
void addValue(ExactSum &s, sqlite3_value *v, int sign)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return;
    case SQLITE_FLOAT:
        s.values += sign;
        addDouble(s, sqlite3_value_double(v), sign);
        return;
    case SQLITE_INTEGER:
        s.values += sign;
        addUnits(s, __int128(sqlite3_value_int64(v)) * 1000000000000000000LL, sign);
        return;
    default: break;
    }
    // Text: a number's exact digits (a sum or rounding beyond what a double
    // holds comes as its digits) are taken as they are; other text as the
    // engine reads it.
    s.values += sign;
    if (Fixed f; fixedOf(v, f)) {
        s.fraction = s.fraction || fixedPlaces(f) > 0;
        if (__int128 units = 0; fixedUnits(f, units)) {
            addUnits(s, units, sign);
            return;
        }
        if (addFiner(s, f, sign))
            return;
    }
    WideNumber w;
    readWide(v, w);
    s.fraction = s.fraction || w.places() > 0;
    if (__int128 units = 0; w.toUnits(units))
        addUnits(s, units, sign);
    else
        addWide(s, w, sign);
}

void result(sqlite3_context *ctx, const ExactSum *s)
{
    if (!s || s->values == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s->overflow) {
        sqlite3_result_error(ctx, kNumberBeyondRange, -1);
        return;
    }
    if (s->wide) {
        resultWide(ctx, s->w);
        return;
    }
    if (s->finer > 0) {
        Fixed f;
        f.negative = s->units < 0;
        f.digits = s->units < 0 ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(s->units) : static_cast<unsigned __int128>(s->units);
        f.scale = Decimal::kPlaces + s->finer;
        resultFixed(ctx, f);
        return;
    }
    if (!s->fraction) {
        const __int128 whole = s->units / 1000000000000000000LL;
        if (whole <= std::numeric_limits<long long>::max() && whole >= std::numeric_limits<long long>::min()) {
            sqlite3_result_int64(ctx, static_cast<long long>(whole));
            return;
        }
        // past a 64-bit integer a sum of whole numbers is the number it is,
        // as the server's sum (a numeric) gives it
    }
    sqliteNumberResult(ctx, s->units);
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
