/*
 * Adds SQL functions to a SQLite connection that divide, add, multiply, round, compare and order
 * numbers as exact decimals. A numeric argument is tried as a Fixed in several functions, and
 * where that way does not hold it, readWide turns it into a WideNumber. Beside the value travels a
 * count of decimal places, taken from an argument or from the value itself. Results leave through
 * resultWide, which gives the plain number, or resultShown, which may write a text to keep
 * trailing zeros. The aggregates keep their state in memory SQLite hands out per group, so
 * extremeStep and totalAdd both cope with a state that is still all zero. addExactFunctions has to
 * run on a connection before a statement naming these functions is prepared there.
 */
#include "db/SqliteExact.h"

#include "db/FileWholeNumber.h"
#include "db/SqliteFixed.h"
#include "db/SqliteNumbers.h"

#include "core/Decimal.h"

#include <cstdint>
#include <QByteArray>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kovra::db {

// Takes the first of three readings that holds d: a count of millionths, a Decimal, then a printed
// text. The order matters, since a later reading may keep digits that are only binary noise of the
// double. NaN and the infinities fail the finite test and reach the text reading, where a failed
// parse leaves a default WideNumber.
WideNumber wideOfDouble(double d)
{
    WideNumber out;
    if (long long millionths = 0; sixPlacesOf(d, millionths)) {
        out = WideNumber::fromUnits(millionths, 6);
    } else if (std::isfinite(d) && std::fabs(d) < 1e20) {
        out = WideNumber::fromUnits(Decimal::fromDouble(d).units(), Decimal::kPlaces);
    } else {
        // past a Decimal: the decimal of fifteen significant digits nearest it
        char text[40];
        // One digit before the point and fourteen after it make the fifteen. The longest output,
        // such as -1.23456789012345e-300, has 22 characters, well within the buffer.
        const int n = std::snprintf(text, sizeof text, "%.14e", d);
        if (!WideNumber::parse(text, n, out))
            out = WideNumber();
    }
    out.normalize();
    return out;
}

// Tells by its return value how far `out` can be relied on: Null leaves it untouched, Number means
// the whole value was read, Head means the text as a whole is no number and `out` holds what
// parseHead made of it. Callers that ignore the difference between Number and Head reckon with
// that head.
NumberRead readWide(sqlite3_value *v, WideNumber &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return NumberRead::Null;
    case SQLITE_INTEGER: out = WideNumber::fromInt64(sqlite3_value_int64(v)); return NumberRead::Number;
    case SQLITE_FLOAT: out = wideOfDouble(sqlite3_value_double(v)); return NumberRead::Number;
    default: {
        // The text is fetched before the byte count, because fetching it may convert the value and
        // so change its length.
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        const int n = sqlite3_value_bytes(v);
        if (p && WideNumber::parse(p, n, out))
            return NumberRead::Number;
        WideNumber::parseHead(p ? p : "", p ? n : 0, out);
        return NumberRead::Head;
    }
    }
}

// A blob that fileWholeOfDigits recognises counts as a number, so it is not opaque; nor is a value
// of any other type.
bool opaqueBlob(sqlite3_value *v)
{
    // a long whole number the file keeps past 64 bits is the number it stands for
    return sqlite3_value_type(v) == SQLITE_BLOB
           && !fileWholeOfDigits(QByteArrayView(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
}

int shownPlaces(sqlite3_value *v, const WideNumber &read)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return 0;
    case SQLITE_FLOAT: return read.places();
    default: return read.scale();
    }
}

void resultBeyondRange(sqlite3_context *ctx) { sqlite3_result_error(ctx, kNumberBeyondRange, -1); }

// `v` is taken by value, so normalizing it leaves the caller's number alone. A number that fits
// neither toUnits nor 64 bits goes out as text, so no digit is lost to a double.
void resultWide(sqlite3_context *ctx, WideNumber v)
{
    v.normalize();
    if (__int128 units = 0; v.toUnits(units)) {
        sqliteNumberResult(ctx, units);
        return;
    }
    if (long long whole = 0; v.toInt64(whole)) {
        sqlite3_result_int64(ctx, whole);
        return;
    }
    char text[WideNumber::kTextRoom];
    // The buffer lives on this stack frame; SQLITE_TRANSIENT makes SQLite copy it before the
    // function returns.
    sqlite3_result_text(ctx, text, v.write(text), SQLITE_TRANSIENT);
}

// Writes `v` with at least `places` decimals. Neither an integer nor a double can hold a trailing
// zero, so padding forces a text: 2.5 at 2 places has 1 of its own, is widened and goes out as
// 2.50. With places 1 there is nothing to pad and resultWide answers with the plain number.
void resultShown(sqlite3_context *ctx, WideNumber v, int places)
{
    const int own = v.places();
    if (places <= own) {
        resultWide(ctx, v);
        return;
    }
    v.normalize();
    if (!v.widenTo(places)) {
        resultBeyondRange(ctx);
        return;
    }
    char text[WideNumber::kTextRoom];
    sqlite3_result_text(ctx, text, v.write(text), SQLITE_TRANSIENT);
}

namespace {

// A step of 2 looks only at the values of value and places pairs, so a null places argument does
// not count.
bool anyNull(int argc, sqlite3_value **argv, int step = 1)
{
    for (int i = 0; i < argc; i += step)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// The places of an operand: those the statement knows it has (`given`,
// from its column or its reckoning), else those its value shows; never
// fewer than the value has.
int placesOf(sqlite3_value *v, const WideNumber &w, sqlite3_value *given)
{
    // A missing argument and a negative one both mean that the places are not known. An SQL null
    // reads as 0 here and so counts as known. With 2 given, 1.5 gets 2 places and 1.125 gets 3.
    const int g = given ? sqlite3_value_int(given) : -1;
    const int own = shownPlaces(v, w);
    return g >= 0 ? std::max(g, w.places()) : own;
}

// As placesOf, of a value read as a Fixed.
int fixedPlacesOf(const Fixed &f, sqlite3_value *given)
{
    const int g = given ? sqlite3_value_int(given) : -1;
    return g >= 0 ? std::max(g, fixedPlaces(f)) : f.scale;
}

// a / b as the server's numeric divides, the places of each given (-1: as
// the value shows them); false where the short way does not hold them.
bool quotientShort(sqlite3_context *ctx, sqlite3_value *va, sqlite3_value *vb, sqlite3_value *givenA, sqlite3_value *givenB, bool shown)
{
    Fixed a, b, q;
    if (!fixedOf(va, a) || !fixedOf(vb, b))
        return false;
    if (b.digits == 0) {
        sqlite3_result_null(ctx);
        return true;
    }
    const int places = fixedDivisionPlaces(a, b, fixedPlacesOf(a, givenA), fixedPlacesOf(b, givenB));
    if (!fixedQuotient(a, b, places, q))
        return false;
    if (shown)
        resultFixedShown(ctx, q, places);
    else
        resultFixed(ctx, q);
    return true;
}

// The long way of division, also used for averages. Both operands must already be read and not
// null. The places of the quotient are settled before dividing, as they decide where it is cut;
// `shown` only decides whether trailing zeros up to them are kept.
void divideAs(sqlite3_context *ctx, const WideNumber &a, const WideNumber &b, int placesA, int placesB, bool shown)
{
    if (b.isZero()) {
        sqlite3_result_null(ctx);
        return;
    }
    const int places = divisionPlaces(a, b, placesA, placesB);
    WideNumber q;
    if (!WideNumber::divide(a, b, places, q)) {
        resultBeyondRange(ctx);
        return;
    }
    if (shown)
        resultShown(ctx, q, places);
    else
        resultWide(ctx, q);
}

// kovra_divided(a, b, placesA, placesB[, shown]): the server's numeric division.
void fnDividedNumbers(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (quotientShort(ctx, argv[0], argv[1], argv[2], argv[3], argc > 4 && sqlite3_value_int(argv[4]) != 0))
        return;
    WideNumber a, b;
    if (readWide(argv[0], a) == NumberRead::Null || readWide(argv[1], b) == NumberRead::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    divideAs(ctx, a, b, placesOf(argv[0], a, argv[2]), placesOf(argv[1], b, argv[3]), argc > 4 && sqlite3_value_int(argv[4]) != 0);
}

// kovra_divided(a, b): whole numbers as the engine divides them, any other
// number as the server's numeric.
void fnDividedAsTheyCome(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 x = sqlite3_value_int64(argv[0]), y = sqlite3_value_int64(argv[1]);
        // Integer division drops the fraction toward zero: 7 / 2 gives 3 and -7 / 2 gives -3. The
        // lowest 64-bit integer divided by -1 would be 2^63, one more than the type holds, and in
        // C++ that overflow is undefined, so it is answered as a double, which holds 2^63 exactly.
        if (y == 0)
            sqlite3_result_null(ctx);
        else if (!(y == -1 && x == std::numeric_limits<sqlite3_int64>::min()))
            sqlite3_result_int64(ctx, x / y);
        else
            sqlite3_result_double(ctx, -double(x));
        return;
    }
    if (quotientShort(ctx, argv[0], argv[1], nullptr, nullptr, false))
        return;
    WideNumber a, b;
    if (readWide(argv[0], a) == NumberRead::Null || readWide(argv[1], b) == NumberRead::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    divideAs(ctx, a, b, shownPlaces(argv[0], a), shownPlaces(argv[1], b), false);
}

// Two integers follow C++, so the remainder takes the sign of the dividend: -7 and 3 give -1.
// Other operands are widened to the places they show and go through WideNumber::remainder; a zero
// divisor gives null on both ways.
void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 x = sqlite3_value_int64(argv[0]), y = sqlite3_value_int64(argv[1]);
        if (y == 0)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, y == -1 ? 0 : x % y);
        return;
    }
    WideNumber a, b, r;
    if (readWide(argv[0], a) == NumberRead::Null || readWide(argv[1], b) == NumberRead::Null || b.isZero()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!a.widenTo(shownPlaces(argv[0], a)) || !b.widenTo(shownPlaces(argv[1], b)) || !WideNumber::remainder(a, b, r))
        resultBeyondRange(ctx);
    else
        resultWide(ctx, r);
}

// Gives a blob whose bytes stand for the value in comparisons, which SQLite makes byte by byte
// without any collation. Keys from the Fixed branch and from the WideNumber branch meet in the
// same comparison, so fixedKey and writeKey have to agree on equal numbers.
void fnKey(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (Fixed f; fixedOf(argv[0], f)) {
        unsigned char key[48];
        sqlite3_result_blob(ctx, key, fixedKey(f, key), SQLITE_TRANSIENT);
        return;
    }
    WideNumber w;
    const NumberRead read = readWide(argv[0], w);
    if (read == NumberRead::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool blob = opaqueBlob(argv[0]);
    if (read == NumberRead::Number && !blob) {
        unsigned char key[WideNumber::kKeyRoom];
        sqlite3_result_blob(ctx, key, w.writeKey(key), SQLITE_TRANSIENT);
        return;
    }
    // a text that is no number after every number, a blob after every text
    const auto *p = static_cast<const unsigned char *>(blob ? sqlite3_value_blob(argv[0]) : sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    QByteArray key;
    key.reserve(n + 1);
    key.append(char(blob ? 0x50 : 0x40));
    key.append(reinterpret_cast<const char *>(p), n);
    sqlite3_result_blob(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
}

// A text that reads as a number in full is handed back as it came, with its spelling and type. One
// that does not is replaced by the number parseHead found in it.
void fnReal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    WideNumber w;
    switch (readWide(argv[0], w)) {
    case NumberRead::Null: sqlite3_result_null(ctx); return;
    case NumberRead::Number:
        if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
            resultWide(ctx, w);
        else
            sqlite3_result_value(ctx, argv[0]);
        return;
    case NumberRead::Head: resultWide(ctx, w); return;
    }
}

// A value as it is, without the affinity of the column it comes from.
void fnValue(sqlite3_context *ctx, int, sqlite3_value **argv) { sqlite3_result_value(ctx, argv[0]); }

// Arguments are the value, the precision and the places. A text that is no number is not refused:
// its head is rounded.
void fnNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    WideNumber w, r;
    if (readWide(argv[0], w) == NumberRead::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    const int precision = sqlite3_value_int(argv[1]), places = sqlite3_value_int(argv[2]);
    if (!w.rounded(places, false, r)) {
        resultBeyondRange(ctx);
        return;
    }
    // Checked on the rounded number, so that a carry into a new whole digit counts. Precision 5
    // with 2 places leaves 3 whole digits, so 12345.6, which has 5, is an error. A precision of 0
    // or less sets no limit.
    if (precision > 0 && r.wholeDigits() > precision - places) {
        sqlite3_result_error(ctx, "a number is larger than its column holds", -1);
        return;
    }
    resultWide(ctx, r);
}

// Raises the shown places to the second argument and never lowers them: the larger of the wanted
// and the shown count wins. A value that is not a text and already has that many places is
// returned unchanged; a text is written anew.
void fnScaled(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (Fixed f; fixedOf(argv[0], f)) {
        const int places = std::max(sqlite3_value_int(argv[1]), f.scale);
        if (places <= fixedPlaces(f) && sqlite3_value_type(argv[0]) != SQLITE_TEXT)
            sqlite3_result_value(ctx, argv[0]);
        else
            resultFixedShown(ctx, f, places);
        return;
    }
    WideNumber w;
    if (readWide(argv[0], w) == NumberRead::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    const int places = std::max(sqlite3_value_int(argv[1]), shownPlaces(argv[0], w));
    if (places <= w.places() && sqlite3_value_type(argv[0]) != SQLITE_TEXT)
        sqlite3_result_value(ctx, argv[0]);
    else
        resultShown(ctx, w, places);
}

// kovra_plus_r(v, p, ...), kovra_times_r(v, p, ...): pairs of a value and
// its places (-1: as the value shows them).
// The short way of fnShownCombination; false where it does not hold the terms.
template <bool Times>
bool shownCombinationShort(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Fixed out;
    // Starts from the neutral element, 1 for a product and 0 for a sum, which is also the answer
    // when there are no pairs.
    out.digits = Times ? 1 : 0;
    int places = 0;
    for (int i = 0; i + 1 < argc; i += 2) {
        Fixed f;
        if (!fixedOf(argv[i], f))
            return false;
        const int p = fixedPlacesOf(f, argv[i + 1]);
        // Places add up in a product and the larger count wins in a sum. With the texts 1.50 and
        // 2.0, the product shows 2 + 1 places, 3.000, and the sum shows 2, 3.50.
        places = Times ? places + p : std::max(places, p);
        // `out` is operand and target at once, so fixedProduct and fixedSum must read their
        // operands before writing. The context is set only after the loop, so giving up here
        // leaves it clean for the long way.
        if (!(Times ? fixedProduct(out, f, out) : fixedSum(out, f, out)))
            return false;
    }
    resultFixedShown(ctx, out, places);
    return true;
}

// Repeats the whole reckoning from the first pair when the short way gives up; nothing is carried
// over. The nulls are dealt with beforehand, which is why the answer of readWide can be ignored in
// the loop.
template <bool Times>
void fnShownCombination(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv, 2)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (shownCombinationShort<Times>(ctx, argc, argv))
        return;
    WideNumber out = WideNumber::fromInt64(Times ? 1 : 0);
    int places = 0;
    for (int i = 0; i + 1 < argc; i += 2) {
        WideNumber w;
        readWide(argv[i], w);
        const int p = placesOf(argv[i], w, argv[i + 1]);
        places = Times ? places + p : std::max(places, p);
        if (!(Times ? WideNumber::multiply(out, w, out) : WideNumber::add(out, w, out))) {
            resultBeyondRange(ctx);
            return;
        }
    }
    resultShown(ctx, out, places);
}

// -- MIN, MAX and NULLIF, comparing numbers exactly ---------------------------

// The engine's order of values of different kinds: numbers (exactly here),
// then texts, then blobs; null where either is null (0: equal).
int compareValues(sqlite3_value *a, sqlite3_value *b)
{
    WideNumber x, y;
    const NumberRead rx = readWide(a, x), ry = readWide(b, y);
    const bool nx = rx == NumberRead::Number && !opaqueBlob(a);
    const bool ny = ry == NumberRead::Number && !opaqueBlob(b);
    if (nx && ny)
        return WideNumber::compare(x, y);
    if (nx != ny)
        return nx ? -1 : 1;
    const bool bx = sqlite3_value_type(a) == SQLITE_BLOB, by = sqlite3_value_type(b) == SQLITE_BLOB;
    if (bx != by)
        return bx ? 1 : -1;
    const int la = sqlite3_value_bytes(a), lb = sqlite3_value_bytes(b);
    const void *pa = bx ? sqlite3_value_blob(a) : static_cast<const void *>(sqlite3_value_text(a));
    const void *pb = by ? sqlite3_value_blob(b) : static_cast<const void *>(sqlite3_value_text(b));
    const int c = std::memcmp(pa, pb, size_t(std::min(la, lb)));
    // Where the shared bytes are equal the shorter value comes first: ab before abc.
    return c != 0 ? (c < 0 ? -1 : 1) : la < lb ? -1 : la > lb ? 1 : 0;
}

// The comparison is strict, so among equals the first argument wins, and it is returned itself,
// with its type and spelling. One null makes the whole answer null, unlike in fnExtremeOfNumbers.
template <bool Greatest>
void fnExtremeOfRow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    int best = 0;
    for (int i = 1; i < argc; ++i) {
        const int c = compareValues(argv[i], argv[best]);
        if (Greatest ? c > 0 : c < 0)
            best = i;
    }
    sqlite3_result_value(ctx, argv[best]);
}

// GREATEST and LEAST of numbers: nulls left out (all null: null).
template <bool Greatest>
void fnExtremeOfNumbers(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int best = -1;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        const int c = best < 0 ? 1 : compareValues(argv[i], argv[best]);
        if (best < 0 || (Greatest ? c > 0 : c < 0))
            best = i;
    }
    if (best < 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, argv[best]);
}

// SQLite zeroes this memory on the first step, so a null `best` means that no value has been kept
// yet. A kept value is owned by the state and freed when it is replaced or in extremeFinal.
struct ExtremeState {
    sqlite3_value *best;
};

template <bool Greatest>
void extremeStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    auto *s = static_cast<ExtremeState *>(sqlite3_aggregate_context(ctx, sizeof(ExtremeState)));
    if (!s) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (s->best) {
        const int c = compareValues(argv[0], s->best);
        if (!(Greatest ? c > 0 : c < 0))
            return;
        sqlite3_value_free(s->best);
    }
    // The argument is valid only during this call, so the state keeps its own copy.
    s->best = sqlite3_value_dup(argv[0]);
}

// A size of 0 asks for existing state without creating any. A group without rows, or with nulls
// only, has none and gives null.
void extremeValue(sqlite3_context *ctx)
{
    auto *s = static_cast<ExtremeState *>(sqlite3_aggregate_context(ctx, 0));
    if (s && s->best)
        sqlite3_result_value(ctx, s->best);
    else
        sqlite3_result_null(ctx);
}

// The result is set first, since extremeValue still reads the kept value; SQLite copies it, so it
// can be freed afterwards.
void extremeFinal(sqlite3_context *ctx)
{
    extremeValue(ctx);
    if (auto *s = static_cast<ExtremeState *>(sqlite3_aggregate_context(ctx, 0)); s && s->best) {
        sqlite3_value_free(s->best);
        s->best = nullptr;
    }
}

// The null tests guard compareValues. A null second argument therefore returns the first one, and
// 1 against the text 1.0 gives null.
void fnNullif(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_type(argv[1]) != SQLITE_NULL && compareValues(argv[0], argv[1]) == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, argv[0]);
}

// -- AVG and the sum shown with its places ------------------------------------

// The exact sum of the values and their count; the places of the values
// counted by their places (to 63; more count as 63), so that a window's
// row that leaves takes its places with it.
struct ExactTotal {
    __int128 units; // the sum in units of 10^-18, while it holds it
    bool wide;      // the sum is `sum`
    WideNumber sum;
    long long count;
    bool beyond;
    int placesCount[64];

    WideNumber total() const { return wide ? sum : WideNumber::fromUnits(units, 18); }

    // The highest places still counted. With 1.5 and 2.25 in the window it is 2; once 2.25 leaves,
    // its count drops to 0 and the answer is 1.
    int places() const
    {
        for (int p = 63; p > 0; --p)
            if (placesCount[p] > 0)
                return p;
        return 0;
    }
};

// SQLite's aggregate memory is aligned for 8 bytes, the total's 128-bit
// counts need 16: the state lies at the first such address within it.
ExactTotal *totalOf(sqlite3_context *ctx, bool make)
{
    constexpr std::uintptr_t align = alignof(ExactTotal);
    void *raw = sqlite3_aggregate_context(ctx, make ? int(sizeof(ExactTotal) + align) : 0);
    if (!raw)
        return nullptr;
    // Rounds the address up to a multiple of the alignment: with 16, an address ending in hex 08
    // moves to the one ending in 10. The extra `align` bytes asked for cover the shift. SQLite
    // returns the same block for the whole group, so each call arrives at the same address.
    return reinterpret_cast<ExactTotal *>((reinterpret_cast<std::uintptr_t>(raw) + align - 1) & ~(align - 1));
}

// Adds a value for sign 1 and takes it out for -1. Both directions derive units and places in the
// same way from the same arguments, so a row that leaves undoes exactly what it added.
void totalAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv, int sign)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    ExactTotal *t = totalOf(ctx, true);
    if (!t) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_value *given = argc > 1 ? argv[1] : nullptr;
    // the short way: a value of eighteen places at most into a sum that holds it
    Fixed f;
    __int128 units = 0;
    int p = 0;
    bool held = false;
    WideNumber w;
    if (fixedOf(argv[0], f)) {
        p = fixedPlacesOf(f, given);
        held = fixedUnits(f, units);
    }
    if (!held) {
        readWide(argv[0], w);
        p = placesOf(argv[0], w, given);
        held = w.toUnits(units);
    }
    t->placesCount[std::min(p, 63)] += sign;
    t->count += sign;
    // The sum goes into a local first, so an overflow leaves `units` as it was, ready to be moved
    // into the wide sum below.
    if (__int128 sum = 0; held && !t->wide && !__builtin_add_overflow(t->units, sign > 0 ? units : -units, &sum)) {
        t->units = sum;
        return;
    }
    // After the short way `w` was never read, so it is built from the units here.
    if (held)
        w = WideNumber::fromUnits(units, 18);
    // The switch to the wide sum is made once; from then on `units` is no longer used.
    if (!t->wide) {
        t->wide = true;
        t->sum = WideNumber::fromUnits(t->units, 18);
    }
    if (!WideNumber::add(t->sum, sign > 0 ? w : w.negated(), t->sum))
        t->beyond = true;
}

void totalStep(sqlite3_context *ctx, int argc, sqlite3_value **argv) { totalAdd(ctx, argc, argv, 1); }
void totalInverse(sqlite3_context *ctx, int argc, sqlite3_value **argv) { totalAdd(ctx, argc, argv, -1); }

// kovra_avg(v, places[, shown]): the state's arguments are the first two;
// whether it is shown is the function's own (its user data).
void avgValue(sqlite3_context *ctx)
{
    const ExactTotal *t = totalOf(ctx, false);
    if (!t || t->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (t->beyond) {
        resultBeyondRange(ctx);
        return;
    }
    divideAs(ctx, t->total(), WideNumber::fromInt64(t->count), t->places(), 0, sqlite3_user_data(ctx) != nullptr);
}

void sumShownValue(sqlite3_context *ctx)
{
    const ExactTotal *t = totalOf(ctx, false);
    if (!t || t->count == 0)
        sqlite3_result_null(ctx);
    else if (t->beyond)
        resultBeyondRange(ctx);
    else
        resultShown(ctx, t->total(), t->places());
}

// Only its address matters: as user data it is the non-null pointer avgValue tests for, and the
// number in it is not read.
int shownFlag = 1;

} // namespace

// SQLite tells functions of one name apart by their argument count and prefers an exact count to
// -1. So kovra_min(x) is the aggregate while kovra_min(a, b) compares within a row. The
// deterministic flag lets SQLite reuse results for equal arguments, so these functions must depend
// on nothing else.
void addExactFunctions(sqlite3 *handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int n : {4, 5})
        sqlite3_create_function_v2(handle, "kovra_divided", n, flags, nullptr, fnDividedNumbers, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_divided", 2, flags, nullptr, fnDividedAsTheyCome, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_mod", 2, flags, nullptr, fnMod, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_key", 1, flags, nullptr, fnKey, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_real", 1, flags, nullptr, fnReal, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_value", 1, flags, nullptr, fnValue, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_numeric", 3, flags, nullptr, fnNumeric, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_scaled", 2, flags, nullptr, fnScaled, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_plus_r", -1, flags, nullptr, fnShownCombination<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_times_r", -1, flags, nullptr, fnShownCombination<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_min", -1, flags, nullptr, fnExtremeOfRow<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_max", -1, flags, nullptr, fnExtremeOfRow<true>, nullptr, nullptr, nullptr);
    // Registered without an inverse step, so these two serve as plain aggregates and not as window
    // functions.
    sqlite3_create_function_v2(handle, "kovra_min", 1, flags, nullptr, nullptr, extremeStep<false>, extremeFinal, nullptr);
    sqlite3_create_function_v2(handle, "kovra_max", 1, flags, nullptr, nullptr, extremeStep<true>, extremeFinal, nullptr);
    sqlite3_create_function_v2(handle, "kovra_greatest", -1, flags, nullptr, fnExtremeOfNumbers<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_least", -1, flags, nullptr, fnExtremeOfNumbers<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_nullif", 2, flags, nullptr, fnNullif, nullptr, nullptr, nullptr);
    sqlite3_create_window_function(handle, "kovra_avg", 2, flags, nullptr, totalStep, avgValue, avgValue, totalInverse, nullptr);
    // The third argument is never read; calling with three is itself what selects the shown form.
    sqlite3_create_window_function(handle, "kovra_avg", 3, flags, &shownFlag, totalStep, avgValue, avgValue, totalInverse, nullptr);
    sqlite3_create_window_function(handle, "kovra_sum_r", 2, flags, nullptr, totalStep, sumShownValue, sumShownValue, totalInverse,
                                   nullptr);
}

} // namespace kovra::db
