#include "db/SqliteNumbers.h"

#include "core/LineReader.h"
#include "db/DbError.h"
#include "db/FileWholeNumber.h"
#include "db/SqliteExact.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kovra::db {

std::optional<Decimal> sqliteTextDecimal(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    if (!p)
        return std::nullopt;
    return parseDecimal(QByteArrayView(p, sqlite3_value_bytes(v)));
}

bool sqliteDecimal(sqlite3_value *v, Decimal &out)
{
    try {
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            out = Decimal(static_cast<long long>(sqlite3_value_int64(v)));
            return true;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(v);
            long long millionths = 0;
            out = sixPlacesOf(d, millionths) ? Decimal::fromUnits(__int128(millionths) * 1000000000000LL) : Decimal::fromDouble(d);
            return true;
        }
        case SQLITE_TEXT: {
            if (const auto d = sqliteTextDecimal(v)) {
                out = *d;
                return true;
            }
            // "1.5e-05" and the like, as the engine reads them; other text is no number.
            switch (sqlite3_value_numeric_type(v)) {
            case SQLITE_INTEGER: out = Decimal(static_cast<long long>(sqlite3_value_int64(v))); return true;
            case SQLITE_FLOAT: out = Decimal::fromDouble(sqlite3_value_double(v)); return true;
            default: return false;
            }
        }
        case SQLITE_BLOB: {
            // a long whole number past 64 bits, as the file keeps it
            LongWhole w = 0;
            if (!sqliteWholeOf(v, w))
                return false;
            out = Decimal::fromString(longWholeText(w));
            return true;
        }
        default: return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}

QString beyondColumnText(const QString &column, const QString &value, int whole, int places)
{
    const QString shown = value.size() > 40 ? value.left(40) + QStringLiteral("...") : value;
    return QStringLiteral("column %1: %2 is too large a number (the column holds %3 digits, %4 after the point)")
        .arg(column, shown)
        .arg(whole + places)
        .arg(places);
}

Decimal keptByFile(const Decimal &v, int places, int whole, const QString &column)
{
    Decimal d = v;
    try {
        if (places >= 0 && places < Decimal::kPlaces)
            d = v.roundHalfAway(places);
    } catch (const std::exception &) {
        throw DbError(DbError::Kind::BadInput, beyondColumnText(column, v.toString(), whole, places));
    }
    if (whole >= 0 && d.wholeDigits() > whole)
        throw DbError(DbError::Kind::BadInput, beyondColumnText(column, d.toString(), whole, places));
    if (!d.heldByDouble())
        throw DbError(DbError::Kind::BadInput, DbError::beyondFileLimit(column, d.toString()));
    return d;
}

void sqliteNumberResult(sqlite3_context *ctx, __int128 units)
{
    Decimal d;
    try {
        d = Decimal::fromUnits(units);
    } catch (const std::exception &) {
        sqlite3_result_error(ctx, kNumberBeyondRange, -1);
        return;
    }
    if (d.heldByDouble()) {
        sqlite3_result_double(ctx, d.toStoredDouble());
        return;
    }
    if (const auto whole = d.scaled(0)) {
        sqlite3_result_int64(ctx, *whole);
        return;
    }
    char text[Decimal::kFixedTextRoom];
    sqlite3_result_text(ctx, text, d.writeString(text), SQLITE_TRANSIENT);
}

namespace {

// The short way for the values of most rows: a whole number or a double of
// at most six places, below 10^9, is its count of millionths, and a count
// below 10^15 (fifteen digits) is the result sqliteNumberResult gives its
// decimal, the double a stored amount of it is, without a decimal between.
constexpr long long kMillionthsHeld = 1000000000000000LL;

bool millionthsOf(sqlite3_value *v, long long &millionths)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (i >= 1000000000 || i <= -1000000000)
            return false;
        millionths = i * 1000000;
        return true;
    }
    case SQLITE_FLOAT: return sixPlacesOf(sqlite3_value_double(v), millionths);
    default: return false;
    }
}

bool millionthsResult(sqlite3_context *ctx, long long millionths)
{
    if (millionths >= kMillionthsHeld || millionths <= -kMillionthsHeld)
        return false;
    sqlite3_result_double(ctx, double(static_cast<long double>(millionths) / 1e6L));
    return true;
}

// A count of millionths rounded half away from zero (or truncated) to
// `places` of at most six.
long long roundedMillionths(long long millionths, int places, bool truncate)
{
    long long step = 1;
    for (int i = places; i < 6; ++i)
        step *= 10;
    long long whole = millionths / step;
    const long long rest = millionths % step;
    if (!truncate && 2 * (rest < 0 ? -rest : rest) >= step)
        whole += millionths < 0 ? -1 : 1;
    return whole * step;
}

// ROUND and TRUNC on the decimal a value stands for, as the server engines
// compute them on their decimals; a whole number rounded to places of its
// own stays one.
template <bool Truncate>
void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    long long millionths = 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT && places >= 0 && millionthsOf(argv[0], millionths)
        && millionthsResult(ctx, places >= 6 ? millionths : roundedMillionths(millionths, places, Truncate)))
        return;
    WideNumber w, r;
    readWide(argv[0], w);
    if (!w.rounded(places, Truncate, r)) {
        sqlite3_result_error(ctx, kNumberBeyondRange, -1);
        return;
    }
    long long whole = 0;
    if (places <= 0 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER && r.toInt64(whole))
        sqlite3_result_int64(ctx, whole);
    else
        resultWide(ctx, r);
}

// As PostgreSQL: nulls are ignored; all null gives null. Two texts compare
// as texts; a number and another number, or the digits of one (a sum beyond
// what a double holds), as the decimals they stand for.
template <bool Greatest>
void fnExtreme(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *best = nullptr;
    Decimal bestValue;
    bool bestNumber = false;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        Decimal value;
        const bool number = sqliteDecimal(argv[i], value);
        if (!best) {
            best = argv[i];
            bestValue = value;
            bestNumber = number;
            continue;
        }
        const bool texts = sqlite3_value_type(argv[i]) == SQLITE_TEXT && sqlite3_value_type(best) == SQLITE_TEXT;
        int c;
        if (number && bestNumber && !texts)
            c = value < bestValue ? -1 : value > bestValue ? 1 : 0;
        else
            c = std::strcmp(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])),
                            reinterpret_cast<const char *>(sqlite3_value_text(best)));
        if (Greatest ? c > 0 : c < 0) {
            best = argv[i];
            bestValue = value;
            bestNumber = number;
        }
    }
    if (best)
        sqlite3_result_value(ctx, best);
    else
        sqlite3_result_null(ctx);
}

// SIGN and ABS of the decimal a value stands for: -1, 0 or 1 (null for null
// or what is no number), and the magnitude as the file gives any number it
// works out (a whole number stays one). The engine's own ABS made a number
// of more digits than a double holds a double.
void fnSign(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(argv[0]);
        sqlite3_result_int(ctx, i < 0 ? -1 : i > 0 ? 1 : 0);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        // a double of a billionth or more is read as a decimal of the same sign
        const double v = sqlite3_value_double(argv[0]);
        if (const double a = std::fabs(v); a >= 1e-9 && a < 1e15) {
            sqlite3_result_int(ctx, v < 0 ? -1 : 1);
            return;
        }
    }
    WideNumber w;
    if (readWide(argv[0], w) != NumberRead::Number)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int(ctx, w.sign());
}

void fnAbs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        if (v == std::numeric_limits<sqlite3_int64>::min())
            sqlite3_result_error(ctx, "integer overflow", -1);
        else
            sqlite3_result_int64(ctx, v < 0 ? -v : v);
        return;
    }
    case SQLITE_FLOAT: sqlite3_result_double(ctx, std::fabs(sqlite3_value_double(argv[0]))); return;
    default:
        // a text of a number keeps its places (a worked-out number's digits, shown to its places)
        if (WideNumber w; readWide(argv[0], w) == NumberRead::Number && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            char text[WideNumber::kTextRoom];
            sqlite3_result_text(ctx, text, w.magnitude().write(text), SQLITE_TRANSIENT);
        } else {
            sqlite3_result_double(ctx, 0.0); // as the engine takes text that is no number
        }
    }
}

// A whole number's text of 64 bits ("-123"), such as a long order number's
// digits: the number the engine reads it as. (sqlite3_value_numeric_type
// would turn any number's text into a double in place, exact digits lost.)
bool wholeTextOf(sqlite3_value *v, sqlite3_int64 &out)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    int i = 0;
    const bool negative = n > 0 && p[0] == '-';
    if (negative || (n > 0 && p[0] == '+'))
        ++i;
    if (i == n || n - i > 18)
        return false;
    sqlite3_int64 x = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        x = x * 10 + (p[i] - '0');
    }
    out = negative ? -x : x;
    return true;
}

// An integer, or a whole number's text, as the engine reckons it.
bool wholeOf(sqlite3_value *v, sqlite3_int64 &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = sqlite3_value_int64(v); return true;
    case SQLITE_TEXT: return wholeTextOf(v, out);
    default: return false;
    }
}

// Whole numbers of the engine's own (a count, a key, a bound whole number)
// reckon as the engine reckons them, as whole numbers; false where one is
// not whole or the result passes 64 bits.
template <bool Times>
bool wholeResult(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_int64 out = Times ? 1 : 0;
    for (int i = 0; i < argc; ++i) {
        sqlite3_int64 v = 0;
        if (!wholeOf(argv[i], v))
            return false;
        if (Times ? __builtin_mul_overflow(out, v, &out) : __builtin_add_overflow(out, v, &out))
            return false;
    }
    sqlite3_result_int64(ctx, out);
    return true;
}

// The product of up to four values of six places or fewer below 10^9 (most
// amounts, prices, rates and quantities), where it has nine places or fewer
// and fifteen digits, or six places or fewer and fifteen digits: the double
// the file keeps for it, without a decimal between.
bool shortProduct(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2 || argc > 4)
        return false;
    __int128 p = 1; // in 10^-(6 argc)
    __int128 toNine = 1;
    for (int i = 0; i < argc; ++i) {
        long long x = 0;
        if (!millionthsOf(argv[i], x) || __builtin_mul_overflow(p, __int128(x), &p))
            return false;
        if (i > 0)
            toNine *= (i == 1 ? 1000 : 1000000);
    }
    if (p % toNine != 0)
        return false;
    const __int128 q = p / toNine; // in 10^-9
    if (q >= kMillionthsHeld || q <= -kMillionthsHeld) {
        // past 10^6 with nine places: of six places, as a sum's millionths (a day's trade values)
        return q % 1000 == 0 && q / 1000 < kMillionthsHeld && q / 1000 > -kMillionthsHeld
               && millionthsResult(ctx, static_cast<long long>(q / 1000));
    }
    sqlite3_result_double(ctx, double(static_cast<long double>(static_cast<long long>(q)) / 1e9L));
    return true;
}

// The exact sum or product of the numbers the values stand for, at any
// size (a text that is no number by its head, as + and * take it): with
// Decimals while they hold it, else wider.
template <bool Times>
void wideCombination(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Decimal out(Times ? 1 : 0);
    int i = 0;
    try {
        for (; i < argc; ++i) {
            const int type = sqlite3_value_type(argv[i]);
            if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
                break;
            Decimal d;
            if (!sqliteDecimal(argv[i], d))
                break;
            if (Times)
                out *= d;
            else
                out += d;
        }
    } catch (const std::exception &) {
        i = 0;
        out = Decimal(Times ? 1 : 0);
    }
    if (i == argc) {
        sqliteNumberResult(ctx, out.units());
        return;
    }
    WideNumber w = WideNumber::fromUnits(out.units(), Decimal::kPlaces);
    w.normalize();
    for (; i < argc; ++i) {
        WideNumber v;
        readWide(argv[i], v);
        if (!(Times ? WideNumber::multiply(w, v, w) : WideNumber::add(w, v, w))) {
            resultBeyondRange(ctx);
            return;
        }
        w.normalize();
    }
    resultWide(ctx, w);
}

// The exact sum or product of the decimals its arguments stand for (null
// where one is null, as + and *), and the negation of one: the company
// file's +, * and - on amounts, where the engine's own work in doubles.
template <bool Times>
void fnCombine(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    if (wholeResult<Times>(ctx, argc, argv))
        return;
    if (!Times && argc <= 1000) {
        long long sum = 0;
        int i = 0;
        for (long long m = 0; i < argc && millionthsOf(argv[i], m); ++i)
            sum += m;
        if (i == argc && millionthsResult(ctx, sum))
            return;
    }
    if (Times && shortProduct(ctx, argc, argv))
        return;
    wideCombination<Times>(ctx, argc, argv);
}

// a + b and a - b, for the most common case in one step: two doubles (or
// whole numbers) of six places or fewer below 10^9.
template <bool Minus>
void fnTwo(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // whole numbers (a whole number's text too, such as a long order number's digits) as the engine reckons them
    if (sqlite3_int64 x = 0, y = 0, out = 0; ta != SQLITE_FLOAT && tb != SQLITE_FLOAT && wholeOf(argv[0], x) && wholeOf(argv[1], y)
                                              && !(Minus ? __builtin_sub_overflow(x, y, &out) : __builtin_add_overflow(x, y, &out))) {
        sqlite3_result_int64(ctx, out);
        return;
    }
    if (long long x = 0, y = 0; (ta == SQLITE_FLOAT || tb == SQLITE_FLOAT) && millionthsOf(argv[0], x) && millionthsOf(argv[1], y)
                                && millionthsResult(ctx, Minus ? x - y : x + y))
        return;
    WideNumber a, b, r;
    readWide(argv[0], a);
    readWide(argv[1], b);
    if (!(Minus ? WideNumber::subtract(a, b, r) : WideNumber::add(a, b, r)))
        resultBeyondRange(ctx);
    else
        resultWide(ctx, r);
}

// The negation of a number; the text of one keeps its places.
void fnMinus(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    WideNumber w;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
    } else if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) != std::numeric_limits<sqlite3_int64>::min()) {
        sqlite3_result_int64(ctx, -sqlite3_value_int64(argv[0]));
    } else if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        sqlite3_result_double(ctx, -sqlite3_value_double(argv[0]));
    } else if (readWide(argv[0], w) == NumberRead::Number && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        char text[WideNumber::kTextRoom];
        sqlite3_result_text(ctx, text, w.negated().write(text), SQLITE_TRANSIENT);
    } else {
        resultWide(ctx, w.negated());
    }
}

// The write rule of a number column (value, places, whole digits, column):
// the decimal the value stands for, rounded half away from zero to the
// column's places as the server rounds what it stores, kept as its double
// where that holds it exactly; refused where it has more digits before the
// point than the column declares, or more than the file keeps.
void fnPut(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || type == SQLITE_BLOB) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const int places = sqlite3_value_int(argv[1]);
    const int whole = sqlite3_value_int(argv[2]);
    // most values: below 10^9 with six places or fewer, in a column of more digits
    if (long long m = 0; type == SQLITE_FLOAT && whole >= 10 && places >= 0 && sixPlacesOf(sqlite3_value_double(argv[0]), m)) {
        if (places < 6)
            m = roundedMillionths(m, places, false);
        sqlite3_result_double(ctx, double(static_cast<long double>(m) / 1e6L));
        return;
    }
    WideNumber w, r;
    if (readWide(argv[0], w) != NumberRead::Number) {
        sqlite3_result_value(ctx, argv[0]); // text that is no number: as the column takes it
        return;
    }
    if (places >= 0 && places < w.scale() ? !w.rounded(places, false, r) : (r = w, false)) {
        sqlite3_result_error(ctx, kNumberBeyondRange, -1);
        return;
    }
    Decimal d;
    try {
        const QString column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[3])));
        __int128 units = 0;
        if (!r.toUnits(units)) {
            char text[WideNumber::kTextRoom];
            const QString shown = QString::fromLatin1(text, r.write(text));
            throw DbError(DbError::Kind::BadInput,
                          whole >= 0 ? beyondColumnText(column, shown, whole, places) : DbError::beyondFileLimit(column, shown));
        }
        d = keptByFile(Decimal::fromUnits(units), places, whole, column);
    } catch (const DbError &e) {
        const QByteArray words = e.text().toUtf8();
        sqlite3_result_error(ctx, words.constData(), int(words.size()));
        return;
    }
    if (const auto w = d.scaled(0))
        sqlite3_result_int64(ctx, *w);
    else
        sqlite3_result_double(ctx, d.toStoredDouble());
}

// A number as exact decimal text, no trailing zeros (a double as the
// program reads it back, a long whole number's digits without the zeros
// the file keeps before them); other values as they are.
void fnNumText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (LongWhole w = 0; type == SQLITE_BLOB && sqliteWholeOf(argv[0], w)) {
        const QByteArray digits = longWholeText(w).toLatin1();
        sqlite3_result_text(ctx, digits.constData(), int(digits.size()), SQLITE_TRANSIENT);
        return;
    }
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    Decimal d;
    if (!sqliteDecimal(argv[0], d)) {
        sqlite3_result_error(ctx, kNumberBeyondRange, -1);
        return;
    }
    char text[Decimal::kFixedTextRoom];
    sqlite3_result_text(ctx, text, d.writeString(text), SQLITE_TRANSIENT);
}

} // namespace

void addNumberFunctions(sqlite3 *handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int n : {1, 2}) {
        sqlite3_create_function_v2(handle, "round", n, flags, nullptr, fnRound<false>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(handle, "trunc", n, flags, nullptr, fnRound<true>, nullptr, nullptr, nullptr);
    }
    sqlite3_create_function_v2(handle, "kovra_numtext", 1, flags, nullptr, fnNumText, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_put", 4, flags, nullptr, fnPut, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "sign", 1, flags, nullptr, fnSign, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_plus", -1, flags, nullptr, fnCombine<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_times", -1, flags, nullptr, fnCombine<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_minus", 1, flags, nullptr, fnMinus, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_plus", 2, flags, nullptr, fnTwo<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "kovra_minus", 2, flags, nullptr, fnTwo<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "abs", 1, flags, nullptr, fnAbs, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "greatest", -1, flags, nullptr, fnExtreme<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "least", -1, flags, nullptr, fnExtreme<false>, nullptr, nullptr, nullptr);
    addExactFunctions(handle);
}

} // namespace kovra::db
