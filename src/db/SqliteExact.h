#pragma once

#include "db/WideNumber.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace kovra::db {

// The company file's values as the exact numbers they stand for, where they
// pass what a Decimal holds, and the functions of the file's statements that
// keep a number exact where the engine's own would not (the rewriting of
// SqliteReckoning.h writes them into each statement):
// - kovra_divided(a, b, placesA, placesB[, shown]): a / b as the server's
//   numeric divides, to its places (sixteen significant digits at least,
//   and at least the places of either, each given or, for -1, read from
//   its value); null for a zero or null divisor. kovra_divided(a, b): whole
//   numbers divide as the engine's (toward zero), any other as above.
// - kovra_mod(a, b): a less b times the whole quotient, of the larger places.
// - kovra_key(v): bytes whose order is the exact order of the numbers
//   (equal for equal numbers), below every text's, which stands after them
//   in its own order, and every blob's, for comparisons, sorts and groups.
// - kovra_real(v): CAST(v AS REAL) kept exact: a number as it is, a text
//   that is no number as the engine reads its head.
// - kovra_value(v): v as it is, without its column's affinity (the first arm
//   of a compound another statement reads gives its columns' affinity to
//   the other arms' values).
// - kovra_numeric(v, precision, places): CAST(v AS NUMERIC(precision,
//   places)) as the server casts: rounded to the places, refused past them.
// - kovra_scaled(v, places): v shown with at least `places` places (a text
//   of trailing zeros where its value has fewer), so that a division it
//   reaches reads the places the server's value has; kovra_plus_r(v, p,
//   ...) and kovra_times_r(v, p, ...) likewise show their sum or product
//   with the places the server's has (the largest of the terms', the sum
//   of the factors'), each term a value and its places (-1: as it shows them).
// - kovra_avg(v, places[, shown]) and kovra_sum_r(v, places): the exact
//   average and sum (the average to a quotient's places), the sum shown
//   with its places.
// - kovra_min(v) and kovra_max(v) (aggregates), kovra_min(a, b, ...) and
//   kovra_max(a, b, ...) (null where one is null), kovra_greatest(...) and
//   kovra_least(...) (nulls left out), kovra_nullif(a, b): MIN, MAX,
//   GREATEST, LEAST and NULLIF that compare numbers exactly.
void addExactFunctions(sqlite3 *handle);

// How a value reads as a number.
enum class NumberRead {
    Null,   // null
    Number, // a number, or the text of one
    Head,   // a text (or blob) that is no plain number: its head, as the engine reckons it
};
NumberRead readWide(sqlite3_value *v, WideNumber &out);
// A blob that stands for no number (a long whole number the file keeps past
// 64 bits, FileWholeNumber.h, is the number).
bool opaqueBlob(sqlite3_value *v);
// The decimal a double stands for (Decimal::fromDouble), at any size.
WideNumber wideOfDouble(double d);
// The places a value shows: none for an integer, a REAL's decimal's, a
// text's as written.
int shownPlaces(sqlite3_value *v, const WideNumber &read);
// A worked-out number as the function's result: the double the file keeps
// for it where one holds it exactly, else a whole number of 64 bits as an
// integer, else its exact digits as text.
void resultWide(sqlite3_context *ctx, WideNumber v);
// The same, shown with `places` places where its value has fewer (a text of
// trailing zeros).
void resultShown(sqlite3_context *ctx, WideNumber v, int places);
// The error of a number past what the file's functions reckon with.
void resultBeyondRange(sqlite3_context *ctx);

} // namespace kovra::db
