#pragma once

struct sqlite3_context;
struct sqlite3_value;

namespace kovra::db {

// The short way of the file's exact functions for the values of most rows
// (SqliteExact.h): a number as a count of 10^-scale within 128 bits, its
// scale the places it shows. Each function answers false where a value or
// a result passes it, and the caller reckons wider (WideNumber); what
// either way gives is the same number, written the same.
struct Fixed {
    unsigned __int128 digits = 0;
    int scale = 0;
    bool negative = false;
};

// A value as a Fixed: an integer of no places, a REAL as the decimal it
// stands for (its places its own), a plain number's text of 38 digits at
// most as written (no exponent). False for null, a blob, any other text.
bool fixedOf(sqlite3_value *v, Fixed &out);

// The fewest places that hold its value.
int fixedPlaces(const Fixed &f);
// Its value in units of 10^-18, where it has eighteen places or fewer and
// the count fits 127 bits; and in units of 10^-scale (38 at most).
bool fixedUnits(const Fixed &f, __int128 &units);
bool fixedUnits(const Fixed &f, int scale, __int128 &units);
// units x 10^by (by 38 at most), where it fits 127 bits.
bool unitsTimesTen(__int128 &units, int by);
// The places of a quotient as the server's numeric division gives them
// (see divisionPlaces in WideNumber.h).
int fixedDivisionPlaces(const Fixed &a, const Fixed &b, int placesA, int placesB);
// a / b rounded half away from zero to `places`; b not zero.
bool fixedQuotient(const Fixed &a, const Fixed &b, int places, Fixed &out);
bool fixedSum(const Fixed &a, const Fixed &b, Fixed &out);
bool fixedProduct(const Fixed &a, const Fixed &b, Fixed &out);
// `f` with `places` places (at least its own).
bool fixedWidened(Fixed f, int places, Fixed &out);

// As resultWide and resultShown (SqliteExact.h).
void resultFixed(sqlite3_context *ctx, Fixed f);
void resultFixedShown(sqlite3_context *ctx, const Fixed &f, int places);
// The key of the exact order (WideNumber::writeKey's bytes); its length.
int fixedKey(Fixed f, unsigned char *to);

} // namespace kovra::db
