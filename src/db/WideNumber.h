#pragma once

#include <cstdint>

namespace kovra::db {

// An exact decimal of up to kMaxDigits digits, with the places it is written
// to (its scale, as the server's numeric keeps a value's display scale:
// 1.50 has two): the company file's functions reckon with it where a value
// or a result passes what a Decimal holds (eighteen places, about 1.7 x
// 10^20), as the server reckons past both. A plain value, never on the heap.
class WideNumber {
public:
    static constexpr int kLimbs = 24; // of nine decimal digits each
    static constexpr int kMaxDigits = kLimbs * 9;
    // Room for write(): sign, digits, point and a zero before it.
    static constexpr int kTextRoom = kMaxDigits + 4;
    // Room for writeKey().
    static constexpr int kKeyRoom = kMaxDigits + 8;

    WideNumber() = default;
    static WideNumber fromInt64(long long v);
    // units x 10^-scale (0 <= scale <= 38).
    static WideNumber fromUnits(__int128 units, int scale);
    // Plain number text: blanks, an optional sign, digits with an optional
    // point, an optional exponent ("-12.50", ".5", "3.", "1.5e-05"),
    // blanks; exact, its scale as written (1.50: two places). False for any
    // other text, and past kMaxDigits.
    static bool parse(const char *text, int length, WideNumber &out);
    // The number at the head of a text, as the embedded engine reads a text
    // it reckons with ('12abc' is 12, 'abc' is 0): the longest plain number
    // after leading blanks. False where the whole text is no plain number
    // (the value is then that head).
    static bool parseHead(const char *text, int length, WideNumber &out);

    bool isZero() const { return m_n == 0; }
    int sign() const { return m_n == 0 ? 0 : m_negative ? -1 : 1; }
    int scale() const { return m_scale; }
    // The fewest places that hold the value exactly.
    int places() const;
    // Drops the places that are zeros.
    void normalize();
    // Pads to `scale` places (exact); false past kMaxDigits. Fewer places
    // than it has: false (round() takes places away).
    bool widenTo(int scale);
    // Rounded half away from zero (or toward zero) to `places`, which may
    // be negative (to tens, hundreds ...); the result has max(places, 0)
    // places. False past kMaxDigits.
    bool rounded(int places, bool truncate, WideNumber &out) const;
    WideNumber negated() const;
    WideNumber magnitude() const;

    // False where the result passes kMaxDigits.
    static bool add(const WideNumber &a, const WideNumber &b, WideNumber &out);
    static bool subtract(const WideNumber &a, const WideNumber &b, WideNumber &out);
    // Of scale a.scale() + b.scale(), exact.
    static bool multiply(const WideNumber &a, const WideNumber &b, WideNumber &out);
    // a / b rounded half away from zero to `places` (>= 0); b not zero.
    static bool divide(const WideNumber &a, const WideNumber &b, int places, WideNumber &out);
    // a - b * trunc(a / b), of the larger scale; b not zero.
    static bool remainder(const WideNumber &a, const WideNumber &b, WideNumber &out);
    static int compare(const WideNumber &a, const WideNumber &b);

    // Decimal digits of the whole part (0 below 1).
    int wholeDigits() const;
    // The value in units of 10^-18, where it has eighteen places or fewer
    // and the count fits 127 bits.
    bool toUnits(__int128 &units) const;
    // A whole number within 64 bits.
    bool toInt64(long long &v) const;
    // The text of the value with exactly scale() places ("-0.50", "12"),
    // at `to` (room kTextRoom); its length.
    int write(char *to) const;
    // Bytes whose order (as memcmp orders them, the shorter first where one
    // begins the other) is the order of the values, equal for equal values
    // whatever their scale; its length. Below the key of every text.
    int writeKey(unsigned char *to) const;
    // Where the value's first digit of ten thousand lies, as the server's
    // numeric holds its digits: |v| = first x 10000^weight + less, 1 <=
    // first < 10000 (0 and 0 for zero).
    void baseTenThousand(int &weight, int &first) const;

private:
    bool setDigitsFrom(const char *digits, int count, int scale, bool negative);
    int digitCount() const;

    uint32_t m_limb[kLimbs] = {}; // little end first, each below 10^9
    int m_n = 0;                  // limbs in use (0 for zero)
    int m_scale = 0;
    bool m_negative = false;
};

// The places of a quotient as the server's numeric division gives them
// (a and b of the scales `scaleA` and `scaleB`): sixteen significant
// digits at least, and at least the places of either.
int divisionPlaces(const WideNumber &a, const WideNumber &b, int scaleA, int scaleB);

} // namespace kovra::db
