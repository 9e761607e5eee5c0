#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>
#include <gmpxx.h>
#include <optional>

namespace kovra {

// Exact decimal money. Held as a GMP rational so that sums, products and
// quotients never lose a paisa; rounding happens only through the two named
// functions below.
class Decimal {
public:
    Decimal() = default;
    Decimal(int v) : m_value(v) {}
    Decimal(long v) : m_value(v) {}
    Decimal(long long v);

    // Strict text: optional sign, digits, optional point and digits
    // ("12", "-0.125", ".5", "3."); surrounding blanks allowed. Nothing else.
    static std::optional<Decimal> parse(QStringView text);
    // As parse(), but throws std::invalid_argument with a readable message.
    static Decimal fromString(QStringView text);
    // A binary double rounded half away from zero to six places: a REAL read
    // back from the database becomes the decimal that was stored.
    static Decimal fromDouble(double v);
    // Whatever a query hands back: null is zero; text parses exactly;
    // integers are exact; doubles go through fromDouble.
    static Decimal fromVariant(const QVariant &v);

    Decimal operator-() const;
    Decimal &operator+=(const Decimal &o);
    Decimal &operator-=(const Decimal &o);
    Decimal &operator*=(const Decimal &o);
    Decimal &operator/=(const Decimal &o); // throws std::domain_error on zero
    friend Decimal operator+(Decimal a, const Decimal &b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal &b) { return a -= b; }
    friend Decimal operator*(Decimal a, const Decimal &b) { return a *= b; }
    friend Decimal operator/(Decimal a, const Decimal &b) { return a /= b; }
    friend bool operator==(const Decimal &a, const Decimal &b) { return a.m_value == b.m_value; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

    bool isZero() const { return sgn(m_value) == 0; }
    int sign() const { return sgn(m_value); }
    Decimal abs() const;

    // Half away from zero, as the database's ROUND: 2.675 -> 2.68, -2.675 -> -2.68.
    Decimal roundHalfAway(int places) const;
    // Half to even, as the program's own Round: 0.125 -> 0.12, 0.135 -> 0.14.
    Decimal roundHalfEven(int places) const;
    // Toward zero, as TRUNC.
    Decimal truncate(int places) const;

    // Plain text: exact when the value has a finite decimal expansion,
    // otherwise rounded half away to 12 places; no trailing zeros.
    QString toString() const;
    // Fixed places, half away from zero ("%.2f" without binary error).
    QString toFixed(int places) const;
    // Display patterns of the forms: "0.00" (leading zero kept), ".00" and
    // ".0000" (a zero integer part is dropped: 0.5 -> ".50"), "0" and an
    // optional "#,##0.00" style thousands grouping (Indian lakh grouping when
    // the pattern is "##,##,##0.00"). Rounds half away from zero.
    QString format(QStringView pattern) const;
    // The amount in lakhs (divided by 100000) with the given places.
    QString inLakhs(int places = 2) const;

    double toDouble() const;
    // Exact integer part (toward zero); throws std::overflow_error beyond 64 bits.
    long long toLongLong() const;
    // What the binding helpers pass to SQL: exact decimal text.
    QVariant toVariant() const { return QVariant(toString()); }

    const mpq_class &raw() const { return m_value; }

private:
    explicit Decimal(mpq_class v) : m_value(std::move(v)) { m_value.canonicalize(); }
    mpq_class m_value;
};

} // namespace kovra

Q_DECLARE_METATYPE(kovra::Decimal)
