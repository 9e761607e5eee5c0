#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>
#include <optional>

namespace kovra {

// Exact decimal money and rates: a 128-bit whole number of 10^-18 units, so a
// value never touches the heap. Sums and differences are exact; a product or
// quotient is exact whenever its value has 18 places or fewer (every product
// of prices, quantities and rates the program meets) and otherwise rounds half
// away from zero at the 18th place. Rounding to fewer places happens only
// through the named functions below. The range is about ±1.7 × 10^20; a
// value beyond it throws std::overflow_error rather than wrapping.
class Decimal {
public:
    static constexpr int kPlaces = 18;

    Decimal() = default;
    Decimal(int v) : Decimal(static_cast<long long>(v)) {}
    Decimal(long v) : Decimal(static_cast<long long>(v)) {}
    Decimal(long long v);

    // Strict text: optional sign, digits, optional point and digits
    // ("12", "-0.125", ".5", "3."); surrounding blanks allowed. Nothing else.
    // Places beyond the 18th round half away from zero; a value beyond the
    // range is not taken.
    static std::optional<Decimal> parse(QStringView text);
    // As parse(), but throws std::invalid_argument with a readable message.
    static Decimal fromString(QStringView text);
    // The number a company file keeps is a binary double, and this is the
    // one rule for what it stands for: the decimal nearest the double of
    // fifteen significant digits and at most nine places, the most any
    // number column keeps (an exact tie of the binary value goes to the even
    // digit, as printf's). Every decimal a column holds that has fifteen
    // significant digits or fewer comes back from its double as it was, at
    // every size, and so does a product or difference the engine worked out
    // in binary, within a few of its last bits (a difference of two amounts
    // below 2 * 10^6 always). Every reading of a double (a REAL of the file,
    // a float of the server, a cell of a sheet) goes through it. Throws
    // std::overflow_error beyond the range.
    static Decimal fromDouble(double v);
    // The significant digits and places of a decimal that fromDouble()
    // gives back from its toStoredDouble().
    static constexpr int kDoubleDigits = 15;
    static constexpr int kDoublePlaces = 9;
    // Whether the company file's number holds the value exactly: fifteen
    // significant digits and nine places, or a whole number up to 2^53 (an
    // exchange's order number of sixteen digits), which a double holds
    // exactly and fromDouble() reads as it is.
    bool heldByDouble() const;
    // The double a company file keeps for the value: its digits (the first
    // 19 or so) divided by the power of ten in extended precision and then
    // rounded to a double, as the embedded engine reads a number's text. So
    // a decimal bound, written as text or worked out by the file's own
    // functions is the very same double, and compares equal there.
    double toStoredDouble() const;
    // Digits from the first to the last that is not zero (0 for zero).
    int significantDigits() const;
    // Whatever a query hands back: null is zero; text parses exactly (a
    // text in exponent form, as an engine may print a double, as that
    // double); integers are exact; doubles go through fromDouble.
    static Decimal fromVariant(const QVariant &v);
    // The value of a whole number of 10^-18 units, the form a Decimal holds,
    // and that number back: for sums kept as plain integers in a tight loop.
    // The one 128-bit number beyond the range throws std::overflow_error.
    static Decimal fromUnits(__int128 units);
    __int128 units() const { return m_units; }

    Decimal operator-() const;
    Decimal &operator+=(const Decimal &o);
    Decimal &operator-=(const Decimal &o);
    Decimal &operator*=(const Decimal &o);
    Decimal &operator/=(const Decimal &o); // throws std::domain_error on zero
    friend Decimal operator+(Decimal a, const Decimal &b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal &b) { return a -= b; }
    friend Decimal operator*(Decimal a, const Decimal &b) { return a *= b; }
    friend Decimal operator/(Decimal a, const Decimal &b) { return a /= b; }
    friend bool operator==(const Decimal &a, const Decimal &b) { return a.m_units == b.m_units; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
    {
        return a.m_units < b.m_units ? std::strong_ordering::less
               : a.m_units > b.m_units ? std::strong_ordering::greater
                                       : std::strong_ordering::equal;
    }

    bool isZero() const { return m_units == 0; }
    int sign() const { return m_units < 0 ? -1 : m_units > 0 ? 1 : 0; }
    Decimal abs() const;

    // Half away from zero, as the database's ROUND: 2.675 -> 2.68, -2.675 -> -2.68.
    Decimal roundHalfAway(int places) const;
    // Half to even, as the program's own Round: 0.125 -> 0.12, 0.135 -> 0.14.
    Decimal roundHalfEven(int places) const;
    // Toward zero, as TRUNC.
    Decimal truncate(int places) const;

    // The fewest places that hold the value exactly (0 to 18).
    int places() const;
    // Digits of the whole part of |value| (0 below 1): |value| >= 10^n exactly when this is above n.
    int wholeDigits() const;
    // The value times 10^places when that is a whole number within 64 bits.
    std::optional<long long> scaled(int places) const;

    // Plain text, exact, no trailing zeros.
    QString toString() const;
    // Fixed places, half away from zero ("%.2f" without binary error).
    QString toFixed(int places) const;
    // The texts of toFixed(places) for 0 <= places <= 18 and of toString(),
    // written in Latin-1 at `to`, which has room for kFixedTextRoom
    // characters; they return the length. For lines built in a tight loop,
    // without a string of their own.
    static constexpr int kFixedTextRoom = 64;
    int writeFixed(char *to, int places) const;
    int writeString(char *to) const { return writeFixed(to, places()); }
    // Display patterns of the forms: "0.00" (leading zero kept), ".00" and
    // ".0000" (a zero integer part is dropped: 0.5 -> ".50"), "0" and an
    // optional "#,##0.00" style thousands grouping (Indian lakh grouping when
    // the pattern is "##,##,##0.00"). Rounds half away from zero.
    QString format(QStringView pattern) const;
    // The amount in lakhs (divided by 100000) with the given places.
    QString inLakhs(int places = 2) const;

    // The nearest double toward zero (never larger in magnitude than the value).
    double toDouble() const;
    // Exact integer part (toward zero); throws std::overflow_error beyond 64 bits.
    long long toLongLong() const;
    // What the binding helpers pass to SQL: exact decimal text.
    QVariant toVariant() const { return QVariant(toString()); }

private:
    __int128 m_units = 0;
};

} // namespace kovra

Q_DECLARE_METATYPE(kovra::Decimal)
