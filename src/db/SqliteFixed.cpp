/*
 * Does exact decimal arithmetic for SQL functions on a sign, a 128-bit magnitude and a count of
 * decimal places, so that 12.50 is 1250 with scale 2. An SQLite value comes in through fixedOf(),
 * passes through the sum, product or quotient, and leaves as a number or text through
 * resultFixed() or resultFixedShown(), or as bytes that sort through fixedKey(). A step that
 * cannot hold its result returns false, and the caller must check that before using the output.
 * Nothing is shared between calls but a constant table of powers of ten.
 */
#include "db/SqliteFixed.h"

#include "db/SqliteNumbers.h"

#include "core/Decimal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace kovra::db {

namespace {

using U128 = unsigned __int128;

constexpr U128 kMaxU128 = ~U128(0);
constexpr U128 kMaxI128 = kMaxU128 >> 1;

// Holds 10^0 to 10^38, since 10^39 no longer fits 128 bits. tenTo() does not check its index, so
// callers keep it within 0 to 38 first.
struct Powers {
    U128 p[39];
    constexpr Powers() : p()
    {
        p[0] = 1;
        for (int i = 1; i < 39; ++i)
            p[i] = p[i - 1] * 10;
    }
};
constexpr Powers kPowers;

U128 tenTo(int n) { return kPowers.p[n]; }

// Zero counts as one digit. The bound of 39 stops the search before it reads past the table, and
// is also the length of the largest 128-bit value.
int digitCount(U128 v)
{
    int n = 1;
    while (n < 39 && v >= kPowers.p[n])
        ++n;
    return n;
}

// The trailing zeros of its places dropped (in 64 bits where it fits them).
Fixed trimmed(Fixed f)
{
    // Zero gets a single form, without places or sign, so that 0.00 and -0 come out alike.
    if (f.digits == 0) {
        f.scale = 0;
        f.negative = false;
        return f;
    }
    // Divides in 128 bits only until the value fits 64, where the cheaper loop below goes on:
    // 12500 with scale 3 becomes 125 with scale 1. Zeros before the point stay, as scale stops at
    // 0.
    while (f.scale > 0 && (f.digits >> 64) != 0 && f.digits % 10 == 0) {
        f.digits /= 10;
        --f.scale;
    }
    if ((f.digits >> 64) == 0) {
        auto d = static_cast<unsigned long long>(f.digits);
        while (f.scale > 0 && d % 10 == 0) {
            d /= 10;
            --f.scale;
        }
        f.digits = d;
    }
    return f;
}

// The decimal digits of v, the least significant first; their count
// (none for zero). One division of 128 bits, the rest in 64.
int digitsOf(U128 v, char *to)
{
    constexpr unsigned long long kChunk = 10000000000000000000ull; // 10^19
    int n = 0;
    auto low = [&](unsigned long long x, bool pad) {
        // A chunk with others above it must give all its 19 digits, or zeros inside the number
        // would be lost; the topmost one ends at its last nonzero digit.
        for (int k = 0; pad ? k < 19 : x != 0; ++k) {
            to[n++] = char('0' + int(x % 10));
            x /= 10;
        }
    };
    if ((v >> 64) == 0) {
        low(static_cast<unsigned long long>(v), false);
        return n;
    }
    low(static_cast<unsigned long long>(v % kChunk), true);
    const U128 high = v / kChunk;
    if ((high >> 64) == 0) {
        low(static_cast<unsigned long long>(high), false);
    } else {
        low(static_cast<unsigned long long>(high % kChunk), true);
        low(static_cast<unsigned long long>(high / kChunk), false);
    }
    while (n > 1 && to[n - 1] == '0')
        --n;
    return n;
}

// Takes an optional sign, digits and at most one point, so "5." and ".5" pass while a space, an
// exponent or a lone sign fails. On failure `out` may be partly filled.
bool fixedText(const char *p, int n, Fixed &out)
{
    int i = 0;
    out = Fixed();
    if (i < n && (p[i] == '-' || p[i] == '+'))
        out.negative = p[i++] == '-';
    bool any = false, point = false;
    int significant = 0;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        any = true;
        if (point)
            ++out.scale;
        // Leading zeros use up none of the 38 significant digits, yet those after the point have
        // already raised the scale: "0.05" gives 5 with scale 2.
        if (significant == 0 && c == '0')
            continue;
        if (++significant > 38)
            return false;
        out.digits = out.digits * 10 + U128(c - '0');
    }
    if (!any)
        return false;
    if (out.digits == 0)
        out.negative = false;
    return true;
}

void weightOf(const Fixed &f, int &weight, int &first)
{
    weight = 0;
    first = 0;
    if (f.digits == 0)
        return;
    const int nd = digitCount(f.digits);
    const int e = nd - 1 - f.scale;
    // Integer division truncates toward zero, so negative exponents are rounded down by hand: -2
    // must land in group -1, not 0.
    weight = e >= 0 ? e / 4 : -((-e + 3) / 4);
    const int lead = e - 4 * weight + 1;
    first = int(nd >= lead ? f.digits / tenTo(nd - lead) : f.digits * tenTo(lead - nd));
}

// The text of `f` with `places` places (at least its own), zeros padded.
int writeText(const Fixed &f, int places, char *to)
{
    char digits[48];
    int nd = digitsOf(f.digits, digits);
    if (nd == 0)
        digits[nd++] = '0';
    // most significant first, then the zeros that widen it to `places`
    char s[160];
    int len = 0;
    for (int i = nd - 1; i >= 0; --i)
        s[len++] = digits[i];
    for (int i = f.scale; i < places; ++i)
        s[len++] = '0';
    int out = 0;
    if (f.negative && f.digits)
        to[out++] = '-';
    // No digit is left for the whole part, so "0." and the missing zeros are written first: 5 with
    // two places becomes "0.05".
    if (len <= places) {
        to[out++] = '0';
        to[out++] = '.';
        for (int i = len; i < places; ++i)
            to[out++] = '0';
        for (int i = 0; i < len; ++i)
            to[out++] = s[i];
        return out;
    }
    for (int i = 0; i < len - places; ++i)
        to[out++] = s[i];
    if (places > 0) {
        to[out++] = '.';
        for (int i = len - places; i < len; ++i)
            to[out++] = s[i];
    }
    return out;
}

} // namespace

bool fixedOf(sqlite3_value *v, Fixed &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const long long i = sqlite3_value_int64(v);
        out.negative = i < 0;
        // Negated as unsigned, because the lowest 64-bit integer has no positive counterpart in
        // its own type.
        out.digits = i < 0 ? U128(0ull - static_cast<unsigned long long>(i)) : U128(i);
        out.scale = 0;
        return true;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        // Here `m` counts millionths: 2.5 arrives as 2500000 and is cut down to 25 with scale 1.
        if (long long m = 0; sixPlacesOf(d, m)) {
            int scale = 6;
            while (scale > 0 && m % 10 == 0) {
                m /= 10;
                --scale;
            }
            out.negative = m < 0;
            out.digits = U128(m < 0 ? 0ull - static_cast<unsigned long long>(m) : static_cast<unsigned long long>(m));
            out.scale = m == 0 ? 0 : scale;
            return true;
        }
        if (!std::isfinite(d) || !(std::fabs(d) < 1e20))
            return false;
        const __int128 units = Decimal::fromDouble(d).units();
        out.negative = units < 0;
        out.digits = units < 0 ? U128(0) - U128(units) : U128(units);
        out.scale = Decimal::kPlaces;
        out = trimmed(out);
        return true;
    }
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        // The text is fetched before its byte count, since fetching may convert the value and
        // change its length.
        return p && fixedText(p, sqlite3_value_bytes(v), out);
    }
    default: return false;
    }
}

int fixedPlaces(const Fixed &f) { return trimmed(f).scale; }

bool fixedUnits(const Fixed &f, __int128 &units) { return fixedUnits(f, Decimal::kPlaces, units); }

bool fixedUnits(const Fixed &f, int scale, __int128 &units)
{
    const Fixed t = f.scale > scale ? trimmed(f) : f;
    if (t.scale > scale || scale - t.scale > 38)
        return false;
    const U128 unit = tenTo(scale - t.scale);
    // Compares by division, as the product itself could overflow before it was checked.
    if (t.digits > kMaxI128 / unit)
        return false;
    units = __int128(t.digits * unit);
    if (t.negative)
        units = -units;
    return true;
}

bool unitsTimesTen(__int128 &units, int by)
{
    if (by < 0 || by > 38)
        return false;
    __int128 out = 0;
    if (__builtin_mul_overflow(units, __int128(tenTo(by)), &out))
        return false;
    units = out;
    return true;
}

// Chooses more places the smaller the quotient is, estimating its size from the leading groups.
// 1/3 has weights 0 and 0, and 1 <= 3 lowers the result to -1, so 20 places; 100/3 stays at 0 and
// gets 16.
int fixedDivisionPlaces(const Fixed &a, const Fixed &b, int placesA, int placesB)
{
    int weightA, firstA, weightB, firstB;
    weightOf(a, weightA, firstA);
    weightOf(b, weightB, firstB);
    int weight = weightA - weightB;
    if (firstA <= firstB)
        --weight;
    return std::min(std::max({16 - weight * 4, placesA, placesB, 0}), 1000);
}

bool fixedQuotient(const Fixed &a, const Fixed &b, int places, Fixed &out)
{
    // Scales one operand so that a whole division yields the wanted places: 2/3 at two places
    // divides 200 by 3, and 66 remainder 2 rounds to 0.67.
    const int k = places + b.scale - a.scale;
    U128 n = a.digits, d = b.digits;
    if (d == 0 || k > 38 || k < -38)
        return false;
    if (k >= 0 ? __builtin_mul_overflow(n, tenTo(k), &n) : __builtin_mul_overflow(d, tenTo(-k), &d))
        return false;
    U128 q = n / d;
    const U128 r = n % d;
    // Rounds halves away from zero; the subtraction stands in for doubling r, which could
    // overflow.
    if (r >= d - r) {
        if (q == kMaxU128)
            return false;
        ++q;
    }
    out.digits = q;
    out.scale = places;
    out.negative = q != 0 && a.negative != b.negative;
    return true;
}

// Only adds places; with fewer asked for, the number passes unchanged rather than rounded.
bool fixedWidened(Fixed f, int places, Fixed &out)
{
    if (places > f.scale) {
        if (places - f.scale > 38 || __builtin_mul_overflow(f.digits, tenTo(places - f.scale), &f.digits))
            return false;
        f.scale = places;
    }
    out = f;
    return true;
}

bool fixedSum(const Fixed &a, const Fixed &b, Fixed &out)
{
    const int s = std::max(a.scale, b.scale);
    Fixed x, y;
    if (!fixedWidened(a, s, x) || !fixedWidened(b, s, y))
        return false;
    Fixed r;
    r.scale = s;
    // Magnitudes are unsigned, so with differing signs the smaller is taken from the larger, whose
    // sign wins: 1.5 + -2.25 is 225 - 150, giving -0.75.
    if (x.negative == y.negative) {
        if (__builtin_add_overflow(x.digits, y.digits, &r.digits))
            return false;
        r.negative = x.negative;
    } else if (x.digits >= y.digits) {
        r.digits = x.digits - y.digits;
        r.negative = x.negative;
    } else {
        r.digits = y.digits - x.digits;
        r.negative = y.negative;
    }
    if (r.digits == 0)
        r.negative = false;
    out = r;
    return true;
}

bool fixedProduct(const Fixed &a, const Fixed &b, Fixed &out)
{
    Fixed r;
    if (__builtin_mul_overflow(a.digits, b.digits, &r.digits) || a.scale + b.scale > 60)
        return false;
    r.scale = a.scale + b.scale;
    r.negative = r.digits != 0 && a.negative != b.negative;
    out = r;
    return true;
}

void resultFixed(sqlite3_context *ctx, Fixed f)
{
    f = trimmed(f);
    // of more places than a double holds (a quotient's most often): its digits
    if (__int128 units = 0; f.scale <= Decimal::kDoublePlaces && fixedUnits(f, units)) {
        sqliteNumberResult(ctx, units);
        return;
    }
    // The buffer lives on this stack frame, so SQLite is told to take its own copy.
    char text[140];
    sqlite3_result_text(ctx, text, writeText(f, f.scale, text), SQLITE_TRANSIENT);
}

// Padding zeros survive only in text: 2.5 at two places is returned as "2.50", while at one place
// it goes out through resultFixed().
void resultFixedShown(sqlite3_context *ctx, const Fixed &f, int places)
{
    const Fixed t = trimmed(f);
    if (places <= t.scale) {
        resultFixed(ctx, t);
        return;
    }
    char text[140];
    if (places > 100) {
        sqlite3_result_error(ctx, kNumberBeyondRange, -1);
        return;
    }
    sqlite3_result_text(ctx, text, writeText(t, places, text), SQLITE_TRANSIENT);
}

// Writes a key whose bytewise order is the numeric order, equal values giving equal bytes whatever
// their scale. 12.5 becomes 30 80 01 02 03 06 00 in hex: sign class, biased exponent, digits plus
// one, end mark. Negatives have all bytes after the first inverted, so larger magnitudes sort
// lower. `to` needs room for 43 bytes.
int fixedKey(Fixed f, unsigned char *to)
{
    f = trimmed(f);
    if (f.digits == 0) {
        to[0] = 0x20;
        return 1;
    }
    char digits[48];
    const int nd = digitsOf(f.digits, digits);
    const int exponent = nd - 1 - f.scale + 0x8000;
    // the digits from the first to the last that is not zero
    int last = 0;
    while (last < nd - 1 && digits[last] == '0')
        ++last;
    const unsigned char flip = f.negative ? 0xff : 0x00;
    int len = 0;
    to[len++] = f.negative ? 0x10 : 0x30;
    to[len++] = static_cast<unsigned char>((exponent >> 8) & 0xff) ^ flip;
    to[len++] = static_cast<unsigned char>(exponent & 0xff) ^ flip;
    for (int i = nd - 1; i >= last; --i)
        to[len++] = static_cast<unsigned char>(digits[i] - '0' + 1) ^ flip;
    // Digits are stored from 1 up, so this mark sorts 12 before 12.5, and inverted sorts -12 after
    // -12.5.
    to[len++] = flip;
    return len;
}

} // namespace kovra::db
