#pragma once

#include "core/Decimal.h"

#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace kovra::db {

// The company file's numbers in its own functions, by the one rule of
// Decimal::fromDouble: a REAL stands for the decimal nearest it of fifteen
// significant digits and nine places; a number the file works out exactly
// (a sum, a rounding) is given back as the double the file keeps for that
// decimal (Decimal::toStoredDouble), so that it compares equal to a stored
// amount of it and reads back as it was, and as its exact digits (text,
// never exponent form) where it has more digits than a double holds (a sum
// past 10^13 rupees at two places), which the program reads exactly and
// these functions take exactly; a whole number past a double's, within 64
// bits, as an integer. Such a text never reaches the engine's own order of
// numbers: every statement is reckoned (SqliteReckoning.h), and where it
// compares, sorts or groups a worked-out number, it does so by the key of
// its exact order (kovra_key, SqliteExact.h). A number past what a Decimal
// holds (or of more places) is reckoned wider (WideNumber).

// The error text of a sum or rounding beyond what a number holds.
inline constexpr const char *kNumberBeyondRange = "number out of range";

// The decimal a double stands for where it has six places or fewer and lies
// below 10^9 (most amounts, prices and quantities), in one product: its
// millionths. Where d * 10^6 lies within 2^-52 of itself of a whole number
// r, the decimal of the rule nearest d is r / 10^6 (d is off it by under a
// third of that decimal's last place). False otherwise: Decimal::fromDouble.
inline bool sixPlacesOf(double d, long long &millionths)
{
    if (!(d < 1e9 && d > -1e9))
        return false;
    const double t = d * 1e6;
    const double r = (t + 0x1.8p52) - 0x1.8p52; // t rounded to a whole number: |t| < 2^50
    if (!(t - r <= (t < 0 ? -t : t) * 0x1p-52 && r - t <= (t < 0 ? -t : t) * 0x1p-52))
        return false;
    millionths = static_cast<long long>(r);
    return true;
}

// A value as the decimal it stands for: an integer exactly, a double by
// the rule, a number's text exactly (exponent text as the engine reads it),
// a long whole number's digits past 64 bits (FileWholeNumber.h) exactly.
// False for null, another blob, text that is no number, and beyond the range.
bool sqliteDecimal(sqlite3_value *v, Decimal &out);
// A text value that is a plain decimal ("-12.5"), exactly; nothing otherwise.
std::optional<Decimal> sqliteTextDecimal(sqlite3_value *v);
// A worked-out decimal (a count of 10^-18) as the function's result.
void sqliteNumberResult(sqlite3_context *ctx, __int128 units);

// The write rule of a number column of the company file, `places` and
// `whole` its declared digits: the value rounded half away from zero to the
// places, as the server rounds what it stores. Throws DbError (bad input)
// in the words of a number past the column (as the bulk load words it) or
// past what the file keeps exactly (DbError::beyondFileLimit).
Decimal keptByFile(const Decimal &v, int places, int whole, const QString &column);
// The words of a number past a column's declared digits.
QString beyondColumnText(const QString &column, const QString &value, int whole, int places);

// ROUND and TRUNC (one or two arguments), SIGN, ABS, GREATEST and LEAST,
// and kovra_numtext on the connection, by the rule above, with the file's
// exact functions (SqliteExact.h).
void addNumberFunctions(sqlite3 *handle);

} // namespace kovra::db
