#include "core/Decimal.h"

#include <cmath>
#include <stdexcept>

namespace kovra {

namespace {

mpz_class pow10(int n)
{
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), 10, static_cast<unsigned long>(n));
    return r;
}

enum class Mode { HalfAway, HalfEven, Truncate };

// Rounds q to `places` decimals and returns the scaled integer (q * 10^places rounded).
mpz_class roundScaled(const mpq_class &q, int places, Mode mode)
{
    mpq_class scaled = q;
    if (places >= 0)
        scaled *= mpq_class(pow10(places));
    else
        scaled /= mpq_class(pow10(-places));
    const mpz_class &num = scaled.get_num();
    const mpz_class &den = scaled.get_den();
    mpz_class quot, rem;
    mpz_tdiv_qr(quot.get_mpz_t(), rem.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    if (mode == Mode::Truncate || rem == 0)
        return quot;
    mpz_class twice = abs(rem) * 2;
    int cmp = ::cmp(twice, den);
    bool up = cmp > 0 || (cmp == 0 && (mode == Mode::HalfAway || mpz_odd_p(quot.get_mpz_t())));
    if (up)
        quot += (sgn(num) < 0 ? -1 : 1);
    return quot;
}

mpq_class fromScaled(const mpz_class &scaled, int places)
{
    mpq_class r(scaled);
    if (places >= 0)
        r /= mpq_class(pow10(places));
    else
        r *= mpq_class(pow10(-places));
    r.canonicalize();
    return r;
}

// Digits of |scaled| with a point `places` from the right.
QString scaledText(const mpz_class &scaled, int places, bool keepLeadingZero)
{
    mpz_class a = abs(scaled);
    std::string digits = a.get_str();
    if (places > 0) {
        if (static_cast<int>(digits.size()) <= places)
            digits.insert(0, places - digits.size() + 1, '0');
        std::string intPart = digits.substr(0, digits.size() - places);
        std::string frac = digits.substr(digits.size() - places);
        if (!keepLeadingZero && intPart == "0")
            intPart.clear();
        digits = intPart + "." + frac;
    }
    QString s = QString::fromStdString(digits);
    if (sgn(scaled) < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

bool terminates(const mpq_class &q, int &placesNeeded)
{
    // A fraction terminates when its denominator has no prime factors but 2 and 5.
    mpz_class d = q.get_den();
    int twos = 0, fives = 0;
    while (mpz_divisible_ui_p(d.get_mpz_t(), 2)) { d /= 2; ++twos; }
    while (mpz_divisible_ui_p(d.get_mpz_t(), 5)) { d /= 5; ++fives; }
    placesNeeded = std::max(twos, fives);
    return d == 1;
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

} // namespace

Decimal::Decimal(long long v)
{
    // mpq_class has no long long constructor on every platform: where long
    // holds it, directly; elsewhere through text.
    if constexpr (sizeof(long) >= sizeof(long long))
        m_value = mpq_class(static_cast<long>(v));
    else
        m_value = mpq_class(mpz_class(std::to_string(v), 10));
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
    std::string intDigits, fracDigits;
    bool point = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (point ? fracDigits : intDigits) += static_cast<char>(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    if (intDigits.empty() && fracDigits.empty())
        return std::nullopt;
    mpz_class num(intDigits + fracDigits, 10);
    mpq_class q(num, pow10(static_cast<int>(fracDigits.size())));
    if (negative)
        q = -q;
    return Decimal(q);
}

Decimal Decimal::fromString(QStringView text)
{
    if (auto d = parse(text))
        return *d;
    throw std::invalid_argument("Not a number: \"" + text.toString().toStdString() + "\"");
}

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw std::invalid_argument("Not a finite number");
    if (v == 0)
        return Decimal();
    // The exact binary value is m * 2^e (m a whole number below 2^53): its
    // millionths, rounded half away from zero, worked out in 128-bit whole
    // numbers when they fit, else through GMP.
    int e = 0;
    const double f = std::frexp(std::fabs(v), &e);
    const auto m = static_cast<unsigned long long>(std::ldexp(f, 53));
    e -= 53;
    using U = unsigned __int128;
    const U num = U(m) * 1000000u; // below 2^73
    U scaled = 0;
    bool fits = true;
    if (e >= 0) {
        fits = e <= 40;
        if (fits)
            scaled = num << e;
    } else if (-e < 100) {
        const int shift = -e;
        const U q = num >> shift;
        const U rem = num - (q << shift);
        scaled = q + (rem >= (U(1) << (shift - 1)) ? 1 : 0);
    }
    if (!fits || scaled > U(~0ULL)) {
        mpq_class q(v); // exact binary value
        return Decimal(fromScaled(roundScaled(q, 6, Mode::HalfAway), 6));
    }
    // scaled / 10^6 in lowest terms: only twos and fives to take out.
    unsigned long long n = static_cast<unsigned long long>(scaled);
    unsigned long d = 1000000;
    while (n != 0 && n % 10 == 0 && d % 10 == 0)
        n /= 10, d /= 10;
    while (n != 0 && n % 2 == 0 && d % 2 == 0)
        n /= 2, d /= 2;
    while (n != 0 && n % 5 == 0 && d % 5 == 0)
        n /= 5, d /= 5;
    if (n == 0)
        return Decimal();
    Decimal r;
    mpz_set_ui(r.m_value.get_num_mpz_t(), static_cast<unsigned long>(n));
    mpz_set_ui(r.m_value.get_den_mpz_t(), d);
    if (v < 0)
        mpz_neg(r.m_value.get_num_mpz_t(), r.m_value.get_num_mpz_t());
    return r;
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
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Decimal(v.toLongLong());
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

Decimal Decimal::operator-() const { return Decimal(mpq_class(-m_value)); }
Decimal &Decimal::operator+=(const Decimal &o) { m_value += o.m_value; return *this; }
Decimal &Decimal::operator-=(const Decimal &o) { m_value -= o.m_value; return *this; }
Decimal &Decimal::operator*=(const Decimal &o) { m_value *= o.m_value; return *this; }
Decimal &Decimal::operator/=(const Decimal &o)
{
    if (o.isZero())
        throw std::domain_error("Division by zero");
    m_value /= o.m_value;
    return *this;
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    int c = cmp(a.m_value, b.m_value);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

Decimal Decimal::abs() const { return Decimal(mpq_class(::abs(m_value))); }

Decimal Decimal::roundHalfAway(int places) const { return Decimal(fromScaled(roundScaled(m_value, places, Mode::HalfAway), places)); }
Decimal Decimal::roundHalfEven(int places) const { return Decimal(fromScaled(roundScaled(m_value, places, Mode::HalfEven), places)); }
Decimal Decimal::truncate(int places) const { return Decimal(fromScaled(roundScaled(m_value, places, Mode::Truncate), places)); }

QString Decimal::toString() const
{
    int places = 0;
    if (!terminates(m_value, places))
        places = 12;
    QString s = scaledText(roundScaled(m_value, places, Mode::HalfAway), places, true);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString Decimal::toFixed(int places) const
{
    mpz_class scaled = roundScaled(m_value, places, Mode::HalfAway);
    return scaledText(scaled, places, true);
}

QString Decimal::format(QStringView pattern) const
{
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const int places = point < 0 ? 0 : static_cast<int>(pattern.size() - point - 1);
    QStringView intPattern = point < 0 ? pattern : pattern.left(point);
    const bool keepZero = intPattern.contains(QLatin1Char('0'));
    const bool grouping = intPattern.contains(QLatin1Char(','));
    const bool indian = intPattern.count(QLatin1Char(',')) > 1;

    mpz_class scaled = roundScaled(m_value, places, Mode::HalfAway);
    QString text = scaledText(scaled, places, keepZero);
    if (sgn(scaled) == 0 && text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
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

double Decimal::toDouble() const { return m_value.get_d(); }

long long Decimal::toLongLong() const
{
    mpz_class i = roundScaled(m_value, 0, Mode::Truncate);
    if (!i.fits_slong_p())
        throw std::overflow_error("Number too large");
    return i.get_si();
}

} // namespace kovra
