#include "core/Decimal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace kovra {

namespace {

using I128 = __int128;
using U128 = unsigned __int128;

constexpr U128 kMax = (U128(1) << 127) - 1; // the largest magnitude held

constexpr std::array<U128, 39> kPowers = [] {
    std::array<U128, 39> t{};
    U128 r = 1;
    for (U128 &v : t) {
        v = r;
        r *= 10;
    }
    return t;
}();

// 10^n for 0 <= n <= 38.
constexpr U128 pow10(int n) { return kPowers[size_t(n)]; }

constexpr U128 kOne = pow10(Decimal::kPlaces);

[[noreturn]] void overflow() { throw std::overflow_error("Number too large"); }

U128 magnitude(I128 v) { return v < 0 ? U128(0) - U128(v) : U128(v); }

I128 withSign(U128 m, bool negative)
{
    if (m > kMax)
        overflow();
    return negative ? -I128(m) : I128(m);
}

enum class Mode { HalfAway, HalfEven, Truncate };

// Whether a quotient q with remainder r of a division by d goes up one.
bool roundsUp(U128 q, U128 r, U128 d, Mode mode)
{
    if (mode == Mode::Truncate || r == 0)
        return false;
    const U128 rest = d - r; // r < d, so neither side overflows
    return r > rest || (r == rest && (mode == Mode::HalfAway || (q & 1)));
}

// A 256-bit whole number as two halves.
struct U256 {
    U128 hi = 0, lo = 0;
};

U256 multiply(U128 a, U128 b)
{
    const quint64 a0 = quint64(a), a1 = quint64(a >> 64), b0 = quint64(b), b1 = quint64(b >> 64);
    const U128 p00 = U128(a0) * b0, p01 = U128(a0) * b1, p10 = U128(a1) * b0, p11 = U128(a1) * b1;
    const U128 mid = (p00 >> 64) + quint64(p01) + quint64(p10);
    return {p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64), (mid << 64) | quint64(p00)};
}

// n / d rounded; false when the quotient does not fit 128 bits.
bool divide(const U256 &n, U128 d, Mode mode, U128 &quotient)
{
    U128 q = 0, r = 0;
    if (n.hi == 0) {
        q = n.lo / d;
        r = n.lo % d;
    } else if (d <= U128(~quint64(0))) {
        // Limb by limb, as by hand: each step's remainder stays below d.
        if (n.hi >= d)
            return false;
        const quint64 dd = quint64(d);
        const quint64 limbs[] = {quint64(n.hi >> 64), quint64(n.hi), quint64(n.lo >> 64), quint64(n.lo)};
        U128 rem = 0, qhi = 0, qlo = 0;
        for (int i = 0; i < 4; ++i) {
            const U128 cur = (rem << 64) | limbs[i];
            const U128 digit = cur / dd;
            rem = cur % dd;
            if (i < 2)
                qhi = (qhi << 64) | digit;
            else
                qlo = (qlo << 64) | digit;
        }
        if (qhi != 0)
            return false;
        q = qlo;
        r = rem;
    } else {
        // Bit by bit: the quotient fits when the high half is below d.
        if (n.hi >= d)
            return false;
        U128 rem = n.hi;
        for (int i = 127; i >= 0; --i) {
            const bool carry = (rem >> 127) != 0;
            rem = (rem << 1) | ((n.lo >> i) & 1);
            q <<= 1;
            if (carry || rem >= d) {
                rem -= d;
                q |= 1;
            }
        }
        r = rem;
    }
    if (roundsUp(q, r, d, mode)) {
        if (q == ~U128(0))
            return false;
        ++q;
    }
    quotient = q;
    return true;
}

// The units rounded to `places` decimals (still in units).
I128 roundUnits(I128 units, int places, Mode mode)
{
    if (places >= Decimal::kPlaces)
        return units;
    const int drop = Decimal::kPlaces - places;
    const U128 m = magnitude(units);
    if (drop > 38) // the factor is beyond every magnitude: the value is below half of it
        return 0;
    const U128 f = pow10(drop);
    U128 q = m / f;
    if (roundsUp(q, m % f, f, mode))
        ++q;
    if (q != 0 && q > kMax / f)
        overflow();
    return withSign(q * f, units < 0);
}

// Digits of |units| with the point 18 places from the right, cut to `places`
// (the value must already be rounded to them).
QString unitsText(I128 units, int places, bool keepLeadingZero)
{
    char buf[64];
    char *end = buf + sizeof buf;
    char *p = end;
    const U128 m = magnitude(units);
    // The fraction's digits and, mostly, the whole part's fit 64 bits.
    quint64 fraction = quint64(m % kOne);
    U128 whole = m / kOne;
    for (int i = 0; i < Decimal::kPlaces; ++i) {
        *--p = char('0' + int(fraction % 10));
        fraction /= 10;
    }
    char *point = p;
    while (whole > U128(~quint64(0))) {
        *--p = char('0' + int(whole % 10));
        whole /= 10;
    }
    quint64 small = quint64(whole);
    do {
        *--p = char('0' + int(small % 10));
        small /= 10;
    } while (small != 0);
    QString s;
    s.reserve(int(end - p) + 2);
    if (units < 0)
        s += QLatin1Char('-');
    if (keepLeadingZero || !(point - p == 1 && *p == '0') || places <= 0)
        s += QLatin1String(p, point - p);
    if (places > 0) {
        s += QLatin1Char('.');
        s += QLatin1String(point, places);
    }
    return s;
}

QString groupDigits(const QString &intDigits, bool indian)
{
    QString out;
    int n = intDigits.size();
    for (int i = 0; i < n; ++i) {
        int fromRight = n - i;
        out += intDigits[i];
        if (fromRight > 1) {
            int left = fromRight - 1;
            bool sep = indian ? (left == 3 || (left > 3 && (left - 3) % 2 == 0)) : (left % 3 == 0);
            if (sep)
                out += QLatin1Char(',');
        }
    }
    return out;
}

// v shifted left k bits; false when that passes 256 bits.
bool shiftLeft(U256 &v, int k)
{
    if (k == 0)
        return true;
    if (k >= 256)
        return v.hi == 0 && v.lo == 0;
    if (k >= 128) {
        if (v.hi != 0 || (k > 128 && (v.lo >> (256 - k)) != 0))
            return false;
        v.hi = v.lo << (k - 128);
        v.lo = 0;
        return true;
    }
    if ((v.hi >> (128 - k)) != 0)
        return false;
    v.hi = (v.hi << k) | (v.lo >> (128 - k));
    v.lo <<= k;
    return true;
}

// The sign of |d| - |units| / 10^18, for a finite double d of the same sign.
int compareMagnitude(double d, I128 units)
{
    int e = 0;
    const double f = std::frexp(std::fabs(d), &e);
    const auto mant = static_cast<quint64>(std::ldexp(f, 53));
    e -= 53; // |d| = mant * 2^e
    const U128 m = magnitude(units);
    // Compare mant * 10^18 * 2^e with m.
    U256 left = multiply(U128(mant), kOne);
    U256 right{0, m};
    if (e >= 0) {
        if (!shiftLeft(left, e))
            return 1;
    } else if (!shiftLeft(right, -e)) {
        return -1;
    }
    if (left.hi != right.hi)
        return left.hi < right.hi ? -1 : 1;
    return left.lo < right.lo ? -1 : left.lo > right.lo ? 1 : 0;
}

} // namespace

Decimal::Decimal(long long v) : m_units(I128(v) * I128(kOne)) {}

Decimal Decimal::fromUnits(I128 units)
{
    Decimal d;
    d.m_units = withSign(magnitude(units), units < 0);
    return d;
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    U128 whole = 0, frac = 0;
    int fracPlaces = 0, digits = 0;
    bool point = false, up = false, tooLarge = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c >= u'0' && c <= u'9') {
            ++digits;
            const int d = c - u'0';
            if (!point) {
                if (whole > (kMax / kOne) / 10 + 1)
                    tooLarge = true;
                else
                    whole = whole * 10 + U128(d);
            } else if (fracPlaces < kPlaces) {
                frac = frac * 10 + U128(d);
                ++fracPlaces;
            } else if (fracPlaces == kPlaces) {
                // Half away from zero: the first dropped digit decides.
                up = d >= 5;
                ++fracPlaces;
            }
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || tooLarge)
        return std::nullopt;
    const int kept = std::min(fracPlaces, int(kPlaces));
    U128 m = frac * pow10(kPlaces - kept) + (up ? 1 : 0);
    // whole * kOne + m above kMax, without a division
    constexpr U128 kMaxWhole = kMax / kOne, kMaxRest = kMax - kMaxWhole * kOne;
    if (whole > kMaxWhole || (whole == kMaxWhole && m > kMaxRest))
        return std::nullopt;
    m += whole * kOne;
    Decimal r;
    r.m_units = negative ? -I128(m) : I128(m);
    return r;
}

Decimal Decimal::fromString(QStringView text)
{
    if (auto d = parse(text))
        return *d;
    throw std::invalid_argument("Not a number: \"" + text.toString().toStdString() + "\"");
}

namespace {

// m * 2^shift * 10^places (m below 2^53, places from -38 to 9) rounded to a
// whole number, an exact tie to the even one; false beyond 128 bits.
bool scaledDouble(quint64 m, int shift, int places, U128 &out)
{
    auto halfEven = [](U128 q, U128 r, U128 d) { return roundsUp(q, r, d, Mode::HalfEven) ? q + 1 : q; };
    if (places >= 0) {
        const U128 num = U128(m) * pow10(places); // below 2^113
        if (shift >= 0) {
            if (shift > 14 || (num >> (127 - shift)) != 0)
                return false;
            out = num << shift;
            return true;
        }
        const int k = -shift;
        if (k >= 120) { // num / 2^k is below 2^-7
            out = 0;
            return true;
        }
        const U128 q = num >> k;
        out = halfEven(q, num - (q << k), U128(1) << k);
        return true;
    }
    const U128 den = pow10(-places);
    if (shift >= 0) {
        if (shift > 74)
            return false;
        const U128 num = U128(m) << shift;
        out = halfEven(num / den, num % den, den);
        return true;
    }
    // |v| of 10^15 or more with a fraction: below 2^53, so the shift is small.
    const int k = -shift;
    if (k > 60)
        return false;
    const U128 d = den << k;
    out = halfEven(U128(m) / d, U128(m) % d, d);
    return true;
}

} // namespace

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw std::invalid_argument("Not a finite number");
    if (v == 0)
        return Decimal();
    // |v| = m * 2^shift exactly, m a whole number below 2^53.
    int e = 0;
    const double f = std::frexp(std::fabs(v), &e);
    const auto m = static_cast<quint64>(std::ldexp(f, 53));
    const int shift = e - 53;
    // A whole number from 2^48 to 2^53 (sixteen digits past 10^15) is held as it is.
    if (const double a = std::fabs(v); a >= 0x1p48 && a <= 0x1p53 && a == std::trunc(a)) {
        Decimal r;
        r.m_units = withSign(U128(static_cast<quint64>(a)) * kOne, v < 0);
        return r;
    }
    // 2^(e-1) <= |v| < 2^e: (e - 1) log10(2), rounded down, is the decade
    // of |v| or the one below it (a decade holds more than one binade).
    int decade = (e - 1) * 30103;
    decade = decade >= 0 ? decade / 100000 : -((-decade + 99999) / 100000);
    for (;;) {
        const int places = std::min(kDoubleDigits - 1 - decade, int(kDoublePlaces));
        U128 digits = 0;
        if (!scaledDouble(m, shift, places, digits))
            overflow();
        // More than fifteen digits (10^15 itself is the next decade's first):
        // the decade was the one below.
        if (digits > pow10(kDoubleDigits)) {
            ++decade;
            continue;
        }
        const U128 scale = pow10(kPlaces - places);
        if (digits > kMax / scale)
            overflow();
        Decimal r;
        r.m_units = withSign(digits * scale, v < 0);
        return r;
    }
}

namespace {

constexpr U128 kWholeDoubles = U128(1) << 53; // every whole number up to it is a double

// |units| as digits * 10^-places with the fraction's trailing zeros taken off
// (a whole number keeps its own): a division for the fraction, one for the
// digits, the rest in 64 bits.
struct ShortForm {
    U128 digits = 0;
    int places = 0;
};

ShortForm shortForm(U128 m)
{
    quint64 fraction = quint64(m % kOne);
    if (fraction == 0)
        return {m / kOne, 0};
    int places = Decimal::kPlaces;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    return {m / pow10(Decimal::kPlaces - places), places};
}

int digitCount(U128 v)
{
    int n = 0;
    while (v > U128(~quint64(0))) {
        v /= pow10(19);
        n += 19;
    }
    quint64 w = quint64(v);
    while (w != 0) {
        w /= 10;
        ++n;
    }
    return n;
}

} // namespace

int Decimal::significantDigits() const
{
    const U128 m = magnitude(m_units);
    if (m == 0)
        return 0;
    ShortForm f = shortForm(m);
    if (f.places == 0)
        while (f.digits % 10 == 0)
            f.digits /= 10;
    return digitCount(f.digits);
}

bool Decimal::heldByDouble() const
{
    const ShortForm f = shortForm(magnitude(m_units));
    if (f.places == 0)
        return f.digits <= kWholeDoubles || significantDigits() <= kDoubleDigits;
    // (a fraction's last digit is not zero: its digits are all significant)
    return f.places <= kDoublePlaces && f.digits < pow10(kDoubleDigits);
}

double Decimal::toStoredDouble() const
{
    if (m_units == 0)
        return 0.0;
    // The digits without the fraction's trailing zeros: value = digits * 10^-places.
    const ShortForm f = shortForm(magnitude(m_units));
    U128 digits = f.digits;
    const int places = f.places;
    // The engine takes digits while its count is below this, then drops
    // the rest (those of the whole part moving the point).
    constexpr qint64 kTakes = (std::numeric_limits<qint64>::max() - 9) / 10;
    int dropped = 0;
    if (digits >= U128(kTakes)) {
        int length = 0;
        for (U128 t = digits; t != 0; t /= 10)
            ++length;
        // The first k digits, for the least k at which they reach kTakes.
        for (int k = 1; k <= length; ++k) {
            const U128 head = digits / pow10(length - k);
            if (head >= U128(kTakes) || k == length) {
                dropped = length - k;
                digits = head;
                break;
            }
        }
    }
    auto s = qint64(digits);
    int exponent = dropped - places; // value = s * 10^exponent
    const bool down = exponent < 0;
    int e = down ? -exponent : exponent;
    while (e > 0) {
        if (down ? s % 10 != 0 : s >= std::numeric_limits<qint64>::max() / 10)
            break;
        s = down ? s / 10 : s * 10;
        --e;
    }
    if (m_units < 0)
        s = -s;
    if (e == 0)
        return double(s);
    long double scale = 1.0L;
    while (e % 22) {
        scale *= 1.0e+1L;
        e -= 1;
    }
    while (e > 0) {
        scale *= 1.0e+22L;
        e -= 22;
    }
    return double(down ? s / scale : s * scale);
}

Decimal Decimal::fromVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return Decimal();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
        return Decimal(v.toLongLong());
    case QMetaType::ULongLong: {
        Decimal r;
        r.m_units = withSign(U128(v.toULongLong()) * kOne, false);
        return r;
    }
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    default: {
        QString s = v.toString();
        if (s.trimmed().isEmpty())
            return Decimal();
        if (auto d = parse(s))
            return *d;
        // Engines may print very small or large values in exponent form.
        bool ok = false;
        double dv = s.toDouble(&ok);
        if (ok)
            return fromDouble(dv);
        throw std::invalid_argument("Not a number: \"" + s.toStdString() + "\"");
    }
    }
}

Decimal Decimal::operator-() const
{
    Decimal r;
    r.m_units = withSign(magnitude(m_units), m_units > 0);
    return r;
}

Decimal &Decimal::operator+=(const Decimal &o)
{
    I128 sum;
    if (__builtin_add_overflow(m_units, o.m_units, &sum) || sum < -I128(kMax))
        overflow();
    m_units = sum;
    return *this;
}

Decimal &Decimal::operator-=(const Decimal &o)
{
    I128 diff;
    if (__builtin_sub_overflow(m_units, o.m_units, &diff) || diff < -I128(kMax))
        overflow();
    m_units = diff;
    return *this;
}

Decimal &Decimal::operator*=(const Decimal &o)
{
    const bool negative = (m_units < 0) != (o.m_units < 0);
    const U128 a = magnitude(m_units), b = magnitude(o.m_units);
    // A whole factor (a quantity, a lot) multiplies the other's units
    // exactly: there is nothing to round.
    const bool bWhole = b % kOne == 0;
    if (U128 product = 0; (bWhole || a % kOne == 0)
                          && !__builtin_mul_overflow(bWhole ? a : b, bWhole ? b / kOne : a / kOne, &product) && product <= kMax) {
        m_units = withSign(product, negative);
        return *this;
    }
    U128 q = 0;
    if (!divide(multiply(a, b), kOne, Mode::HalfAway, q))
        overflow();
    m_units = withSign(q, negative);
    return *this;
}

Decimal &Decimal::operator/=(const Decimal &o)
{
    if (o.isZero())
        throw std::domain_error("Division by zero");
    const bool negative = (m_units < 0) != (o.m_units < 0);
    // |a| * 10^18 / |b|, with the powers of ten that |b| holds taken out of
    // both sides first: the same quotient and remainder ratio, but a divisor
    // that mostly fits 64 bits (a whole lot or 100 leaves a plain division).
    U128 d = magnitude(o.m_units);
    int scale = kPlaces;
    for (const int step : {9, 3, 1}) {
        const U128 f = pow10(step);
        while (scale >= step && d % f == 0) {
            d /= f;
            scale -= step;
        }
    }
    U128 q = 0;
    if (!divide(multiply(magnitude(m_units), pow10(scale)), d, Mode::HalfAway, q))
        overflow();
    m_units = withSign(q, negative);
    return *this;
}

Decimal Decimal::abs() const
{
    Decimal r;
    r.m_units = I128(magnitude(m_units));
    return r;
}

Decimal Decimal::roundHalfAway(int places) const
{
    Decimal r;
    r.m_units = roundUnits(m_units, places, Mode::HalfAway);
    return r;
}

Decimal Decimal::roundHalfEven(int places) const
{
    Decimal r;
    r.m_units = roundUnits(m_units, places, Mode::HalfEven);
    return r;
}

Decimal Decimal::truncate(int places) const
{
    Decimal r;
    r.m_units = roundUnits(m_units, places, Mode::Truncate);
    return r;
}

int Decimal::places() const
{
    // The places are those of the fraction, which fits 64 bits: one 128-bit
    // division, then the fraction's trailing zeros in 64 bits.
    quint64 fraction = quint64(magnitude(m_units) % kOne);
    if (fraction == 0)
        return 0;
    int places = kPlaces;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    return places;
}

int Decimal::wholeDigits() const
{
    U128 whole = magnitude(m_units) / kOne;
    int digits = 0;
    while (whole != 0) {
        whole /= 10;
        ++digits;
    }
    return digits;
}

std::optional<long long> Decimal::scaled(int places) const
{
    if (places < 0 || places > kPlaces)
        return std::nullopt;
    const U128 f = pow10(kPlaces - places);
    const U128 m = magnitude(m_units);
    if (m % f != 0 || m / f > U128(0x7fffffffffffffffULL))
        return std::nullopt;
    const auto v = static_cast<long long>(m / f);
    return m_units < 0 ? -v : v;
}

QString Decimal::toString() const
{
    const int p = places();
    return unitsText(m_units, p, true);
}

QString Decimal::toFixed(int places) const
{
    const int shown = std::clamp(places, 0, int(kPlaces));
    const I128 r = roundUnits(m_units, places, Mode::HalfAway);
    QString s = unitsText(r, shown, true);
    if (places > shown)
        s += QString(places - shown, QLatin1Char('0'));
    return s;
}

int Decimal::writeFixed(char *to, int places) const
{
    if (places < 0 || places > kPlaces)
        throw std::invalid_argument("writeFixed takes 0 to 18 places");
    // The value rounded to its places and scaled by them, split into whole
    // part and fraction: a 128-bit division, the rest in 64 bits.
    const U128 m = magnitude(m_units);
    const U128 f = pow10(kPlaces - places);
    U128 q = m / f;
    if (roundsUp(q, m - q * f, f, Mode::HalfAway))
        ++q;
    if (q > U128(~quint64(0))) {
        // Beyond 64 bits scaled (at least 10^19 / 10^places): the long way,
        // at most 39 digits, the point, 18 places and the sign.
        const QByteArray text = toFixed(places).toLatin1();
        std::copy(text.begin(), text.end(), to);
        return int(text.size());
    }
    const quint64 scale = quint64(pow10(places));
    quint64 whole = quint64(q) / scale, fraction = quint64(q) % scale;
    char buf[kFixedTextRoom];
    char *end = buf + sizeof buf;
    char *p = end;
    for (int i = 0; i < places; ++i) {
        *--p = char('0' + int(fraction % 10));
        fraction /= 10;
    }
    if (places > 0)
        *--p = '.';
    do {
        *--p = char('0' + int(whole % 10));
        whole /= 10;
    } while (whole != 0);
    if (m_units < 0 && q != 0)
        *--p = '-';
    std::copy(p, end, to);
    return int(end - p);
}

QString Decimal::format(QStringView pattern) const
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const int places = point < 0 ? 0 : std::min(static_cast<int>(pattern.size() - point - 1), int(kPlaces));
    QStringView intPattern = point < 0 ? pattern : pattern.left(point);
    const bool keepZero = intPattern.contains(QLatin1Char('0'));
    const bool grouping = intPattern.contains(QLatin1Char(','));
    const bool indian = intPattern.count(QLatin1Char(',')) > 1;

    const I128 r = roundUnits(m_units, places, Mode::HalfAway);
    QString text = unitsText(r, places, keepZero);
    if (!grouping)
        return text;
    bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    qsizetype p = text.indexOf(QLatin1Char('.'));
    QString intDigits = p < 0 ? text : text.left(p);
    QString rest = p < 0 ? QString() : text.mid(p);
    return (negative ? QStringLiteral("-") : QString()) + groupDigits(intDigits, indian) + rest;
}

QString Decimal::inLakhs(int places) const
{
    return (*this / Decimal(100000)).toFixed(places);
}

double Decimal::toDouble() const
{
    if (m_units == 0)
        return 0.0;
    // The nearest double, stepped toward zero when it lies beyond the value.
    const QByteArray text = toString().toLatin1();
    double d = std::strtod(text.constData(), nullptr);
    if (compareMagnitude(d, m_units) > 0)
        d = std::nextafter(d, 0.0);
    return d;
}

long long Decimal::toLongLong() const
{
    const U128 whole = magnitude(m_units) / kOne;
    if (whole > U128(0x7fffffffffffffffULL))
        overflow();
    const auto v = static_cast<long long>(whole);
    return m_units < 0 ? -v : v;
}

} // namespace kovra
