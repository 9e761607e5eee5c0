/*
 * Does exact signed decimal arithmetic in fixed-size arrays, with no floating point: a value is
 * its limbs read as one whole number, divided by ten to the power of m_scale, plus a sign. Text
 * goes through scanNumber and fromScanned into setDigitsFrom; the arithmetic brings operands to a
 * common scale where needed and hands their limbs to the magnitude helpers. Those helpers rely on
 * trimmed input, with no zero limb at the top, so that the limb count alone shows the larger
 * number and zero has no limbs. A result that outgrows the room is reported by returning false,
 * not by wrapping. Results are cleared of a minus sign when they come out as zero.
 */
#include "db/WideNumber.h"

#include <algorithm>
#include <cstring>

namespace kovra::db {

namespace {

using Limb = uint32_t;
// The largest power of ten that fits in 32 bits. A product of two limbs plus the carries stays a
// little above 10^18 at most, well inside 64 bits, which the loops below count on.
constexpr Limb kBase = 1000000000u;
constexpr Limb kPow10[10] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u};
constexpr int kLimbs = WideNumber::kLimbs;

// ---- magnitudes: little-end-first limbs of nine decimal digits ------------

void trim(const Limb *d, int &n)
{
    while (n > 0 && d[n - 1] == 0)
        --n;
}

// d = d * m + add, with m and add below the base; false past kLimbs.
bool multiplySmall(Limb *d, int &n, Limb m, Limb add = 0)
{
    // The amount to add enters as the first carry, so calling with m = 1 and add = 1 is a plain
    // increment; rounded and divide use it that way.
    uint64_t carry = add;
    for (int i = 0; i < n; ++i) {
        const uint64_t t = uint64_t(d[i]) * m + carry;
        d[i] = Limb(t % kBase);
        carry = t / kBase;
    }
    // One more limb is enough for the carry, since m is below the base. On false the limbs have
    // already been multiplied and the top carry is lost, so the array is no longer usable as a
    // value.
    if (carry) {
        if (n == kLimbs)
            return false;
        d[n++] = Limb(carry);
    }
    trim(d, n);
    return true;
}

// d = d / m; the remainder.
Limb divideSmall(Limb *d, int &n, Limb m)
{
    // Runs from the top limb down, carrying the remainder. As rest stays below m, each quotient
    // limb stays below the base. m must not be zero.
    uint64_t rest = 0;
    for (int i = n - 1; i >= 0; --i) {
        const uint64_t cur = rest * kBase + d[i];
        d[i] = Limb(cur / m);
        rest = cur % m;
    }
    trim(d, n);
    return Limb(rest);
}

// d = d * 10^k; false past kLimbs.
bool shiftUp(Limb *d, int &n, int k)
{
    // Zero has no limbs and stays zero at any shift, so even a huge k succeeds here.
    if (n == 0 || k == 0)
        return true;
    // Nine places are one whole limb, so only the rest needs a multiplication: k = 20 multiplies
    // by 100 and then moves everything up two limbs. The multiplication goes first because it may
    // add a limb, which the room check after it must count.
    const int limbs = k / 9, rest = k % 9;
    if (rest && !multiplySmall(d, n, kPow10[rest]))
        return false;
    if (limbs) {
        if (n + limbs > kLimbs)
            return false;
        // Source and target overlap, so this has to be memmove; the vacated low limbs are then
        // cleared.
        std::memmove(d + limbs, d, size_t(n) * sizeof(Limb));
        std::memset(d, 0, size_t(limbs) * sizeof(Limb));
        n += limbs;
    }
    return true;
}

// d = d / 10^k, toward zero.
void shiftDown(Limb *d, int &n, int k)
{
    // Whole limbs are dropped by moving, the other k % 9 digits by one division. Capping at n
    // makes a shift past the end give zero rather than read outside the array.
    const int limbs = std::min(k / 9, n);
    if (limbs) {
        std::memmove(d, d + limbs, size_t(n - limbs) * sizeof(Limb));
        n -= limbs;
    }
    if (k % 9 && n)
        divideSmall(d, n, kPow10[k % 9]);
}

// Gives -1, 0 or 1. Both sides must be trimmed: a longer array is taken as larger without looking
// at its limbs.
int compareMagnitudes(const Limb *a, int na, const Limb *b, int nb)
{
    if (na != nb)
        return na < nb ? -1 : 1;
    for (int i = na - 1; i >= 0; --i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

bool addMagnitudes(const Limb *a, int na, const Limb *b, int nb, Limb *out, int &no)
{
    const int n = std::max(na, nb);
    Limb carry = 0;
    for (int i = 0; i < n; ++i) {
        // Two limbs and a carry reach at most 1999999999, which fits in 32 bits, so no wider type
        // is needed.
        Limb s = (i < na ? a[i] : 0) + (i < nb ? b[i] : 0) + carry;
        carry = s >= kBase ? 1 : 0;
        out[i] = carry ? s - kBase : s;
    }
    no = n;
    if (carry) {
        if (n == kLimbs)
            return false;
        out[no++] = 1;
    }
    trim(out, no);
    return true;
}

// out = a - b, where a >= b.
void subtractMagnitudes(const Limb *a, int na, const Limb *b, int nb, Limb *out, int &no)
{
    // A precondition of a >= b means no borrow is left after the last limb; callers compare first
    // or know the order from how b was made.
    int64_t borrow = 0;
    for (int i = 0; i < na; ++i) {
        int64_t t = int64_t(a[i]) - (i < nb ? b[i] : 0) - borrow;
        borrow = t < 0 ? 1 : 0;
        out[i] = Limb(borrow ? t + kBase : t);
    }
    no = na;
    trim(out, no);
}

// Schoolbook multiplication into a scratch array, so out may be one of the operands and is written
// only on success.
bool multiplyMagnitudes(const Limb *a, int na, const Limb *b, int nb, Limb *out, int &no)
{
    if (na == 0 || nb == 0) {
        no = 0;
        return true;
    }
    // A product has na + nb limbs or one fewer. This refuses what cannot fit even in the shorter
    // case; the longer case is only known once the top limb is computed, hence the second check
    // after trimming.
    if (na + nb - 1 > kLimbs)
        return false;
    Limb t[2 * kLimbs + 1] = {};
    for (int i = 0; i < na; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < nb; ++j) {
            const uint64_t cur = t[i + j] + uint64_t(a[i]) * b[j] + carry;
            t[i + j] = Limb(cur % kBase);
            carry = cur / kBase;
        }
        for (int k = i + nb; carry; ++k) {
            const uint64_t cur = t[k] + carry;
            t[k] = Limb(cur % kBase);
            carry = cur / kBase;
        }
    }
    int n = na + nb;
    trim(t, n);
    if (n > kLimbs)
        return false;
    std::memcpy(out, t, size_t(n) * sizeof(Limb));
    no = n;
    return true;
}

// q = a / b (toward zero) by long division, b not zero; a may hold one limb
// more than kLimbs.
void divideMagnitudes(const Limb *a, int na, const Limb *b, int nb, Limb *q, int &nq)
{
    // Besides the quick zero answer, this guarantees na >= nb below, so the count of quotient
    // limbs is at least one.
    if (compareMagnitudes(a, na, b, nb) < 0) {
        nq = 0;
        return;
    }
    if (nb == 1) {
        std::memcpy(q, a, size_t(na) * sizeof(Limb));
        nq = na;
        divideSmall(q, nq, b[0]);
        return;
    }
    // normalized so that the divisor's first limb is at least half the base
    const Limb d = kBase / (b[nb - 1] + 1);
    // Both operands are multiplied by d in copies, which leaves the quotient unchanged. With a top
    // divisor limb of 499999999, d is 2 and the limb becomes at least 999999998. Without this step
    // the estimates below could be far too large.
    Limb u[kLimbs + 3] = {}, v[kLimbs + 1] = {};
    int nu = na, nv = nb;
    std::memcpy(u, a, size_t(na) * sizeof(Limb));
    std::memcpy(v, b, size_t(nb) * sizeof(Limb));
    {
        uint64_t carry = 0;
        for (int i = 0; i < nu; ++i) {
            const uint64_t t = uint64_t(u[i]) * d + carry;
            u[i] = Limb(t % kBase);
            carry = t / kBase;
        }
        // The limb above the dividend takes the carry, even when it is zero: the first round of
        // the main loop reads u[j + nv] at exactly this place.
        u[nu] = Limb(carry);
        carry = 0;
        for (int i = 0; i < nv; ++i) {
            const uint64_t t = uint64_t(v[i]) * d + carry;
            v[i] = Limb(t % kBase);
            carry = t / kBase;
        }
    }
    const int m = nu - nv;
    for (int j = m; j >= 0; --j) {
        // Estimates a quotient limb from the top two limbs of the running remainder and the
        // divisor's top limb, then corrects it with the divisor's second limb. After that it is
        // right or one too large. The loop stops once rhat reaches the base, as the test can then
        // no longer hold.
        const uint64_t num = uint64_t(u[j + nv]) * kBase + u[j + nv - 1];
        uint64_t qhat = num / v[nv - 1], rhat = num % v[nv - 1];
        while (qhat >= kBase || qhat * v[nv - 2] > rhat * kBase + u[j + nv - 2]) {
            --qhat;
            rhat += v[nv - 1];
            if (rhat >= kBase)
                break;
        }
        // Subtracts qhat times the divisor from the running remainder in place; carry belongs to
        // the product and borrow to the subtraction.
        int64_t borrow = 0;
        uint64_t carry = 0;
        for (int i = 0; i < nv; ++i) {
            const uint64_t p = qhat * v[i] + carry;
            carry = p / kBase;
            int64_t t = int64_t(u[i + j]) - int64_t(p % kBase) - borrow;
            borrow = t < 0 ? 1 : 0;
            u[i + j] = Limb(borrow ? t + kBase : t);
        }
        int64_t t = int64_t(u[j + nv]) - int64_t(carry) - borrow;
        if (t < 0) {
            // qhat was one too many: add the divisor back
            u[j + nv] = Limb(t + kBase);
            --qhat;
            Limb c = 0;
            for (int i = 0; i < nv; ++i) {
                Limb s = u[i + j] + v[i] + c;
                c = s >= kBase ? 1 : 0;
                u[i + j] = c ? s - kBase : s;
            }
            // The carry out of the add-back cancels the borrow taken above, so the modulo discards
            // it.
            u[j + nv] = Limb((uint64_t(u[j + nv]) + c) % kBase);
        } else {
            u[j + nv] = Limb(t);
        }
        q[j] = Limb(qhat);
    }
    nq = m + 1;
    trim(q, nq);
}

// Counts decimal digits: 4200 gives 4. Zero gives 1, so digitCount handles a zero value before
// calling this.
int limbDigits(Limb x)
{
    int n = 1;
    while (n < 10 && x >= kPow10[n])
        ++n;
    return n;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The plain number at text[i ...): its end, or i where there is none.
// Digits (leading zeros dropped) go to `digits`, with the places after the
// point and the exponent.
struct Scanned {
    int end = 0;
    bool negative = false;
    int count = 0; // significant digits kept in `digits`
    // Counts each digit after the point, even a leading zero that is not kept: "0.05" keeps the
    // one digit 5 with 2 places.
    int places = 0;
    long exponent = 0;
    bool tooLong = false;
};
// The sign alone or a lone point is no number: end then stays at the starting index, which callers
// test for.
Scanned scanNumber(const char *p, int n, int i, char *digits)
{
    Scanned s;
    s.end = i;
    if (i < n && (p[i] == '+' || p[i] == '-'))
        s.negative = p[i++] == '-';
    bool any = false;
    auto take = [&](char c, bool fraction) {
        any = true;
        if (fraction)
            ++s.places;
        if (s.count == 0 && c == '0')
            return;
        if (s.count >= WideNumber::kMaxDigits)
            s.tooLong = true;
        else
            digits[s.count++] = c;
    };
    while (i < n && p[i] >= '0' && p[i] <= '9')
        take(p[i++], false);
    if (i < n && p[i] == '.') {
        ++i;
        while (i < n && p[i] >= '0' && p[i] <= '9')
            take(p[i++], true);
    }
    if (!any)
        return s;
    s.end = i;
    // An exponent counts only if a digit follows, so "12e" ends after the 2 and leaves the e
    // unread.
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        int k = i + 1;
        bool down = false;
        if (k < n && (p[k] == '+' || p[k] == '-'))
            down = p[k++] == '-';
        if (k < n && p[k] >= '0' && p[k] <= '9') {
            long e = 0;
            while (k < n && p[k] >= '0' && p[k] <= '9') {
                // Stops growing at six digits, so a very long exponent cannot overflow; its
                // remaining digits are still consumed.
                if (e < 100000)
                    e = e * 10 + (p[k] - '0');
                ++k;
            }
            s.exponent = down ? -e : e;
            s.end = k;
        }
    }
    return s;
}

} // namespace

WideNumber WideNumber::fromInt64(long long v)
{
    WideNumber w;
    w.m_negative = v < 0;
    // Negated as unsigned because the smallest 64-bit value has no positive counterpart in the
    // signed type.
    unsigned long long m = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    while (m) {
        w.m_limb[w.m_n++] = Limb(m % kBase);
        m /= kBase;
    }
    if (w.m_n == 0)
        w.m_negative = false;
    return w;
}

// The value is units divided by 10^scale: 150 units at scale 2 are 1.50. The magnitude is taken in
// unsigned arithmetic so the smallest 128-bit value works too.
WideNumber WideNumber::fromUnits(__int128 units, int scale)
{
    WideNumber w;
    w.m_negative = units < 0;
    unsigned __int128 m = units < 0 ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(units)
                                    : static_cast<unsigned __int128>(units);
    while (m) {
        w.m_limb[w.m_n++] = Limb(m % kBase);
        m /= kBase;
    }
    if (w.m_n == 0)
        w.m_negative = false;
    w.m_scale = scale;
    return w;
}

bool WideNumber::setDigitsFrom(const char *digits, int count, int scale, bool negative)
{
    *this = WideNumber();
    if (count > kMaxDigits)
        return false;
    // Cuts groups of nine from the end, since the lowest limb comes first: "1234567890123" gives
    // limbs 567890123 and 1234. The characters must already be digits; leading zeros are removed
    // by the trim.
    for (int end = count; end > 0; end -= 9) {
        const int begin = std::max(0, end - 9);
        Limb x = 0;
        for (int i = begin; i < end; ++i)
            x = x * 10 + Limb(digits[i] - '0');
        m_limb[m_n++] = x;
    }
    trim(m_limb, m_n);
    m_scale = scale;
    m_negative = negative && m_n > 0;
    return true;
}

namespace {

bool fromScanned(const Scanned &s, char *digits, WideNumber &out, bool (*set)(WideNumber &, const char *, int, int, bool))
{
    if (s.tooLong)
        return false;
    // Combines point and exponent. "1.5e3" has digits 15, one place and exponent 3, so the scale
    // is -2; two zeros are appended and it becomes 1500 at scale 0. A negative scale is never
    // stored here.
    long scale = long(s.places) - s.exponent;
    int count = s.count;
    if (scale < 0) {
        if (count + (-scale) > WideNumber::kMaxDigits)
            return count == 0 && set(out, digits, 0, 0, false);
        for (long k = 0; k < -scale; ++k)
            digits[count++] = '0';
        scale = 0;
    }
    if (scale > WideNumber::kMaxDigits)
        return false;
    return set(out, digits, count, int(scale), s.negative);
}

} // namespace

// Accepts a number with blanks around it and nothing else.
bool WideNumber::parse(const char *text, int length, WideNumber &out)
{
    int i = 0;
    while (i < length && isBlank(text[i]))
        ++i;
    char digits[kMaxDigits + 8];
    const Scanned s = scanNumber(text, length, i, digits);
    if (s.end == i)
        return false;
    int end = s.end;
    while (end < length && isBlank(text[end]))
        ++end;
    if (end != length)
        return false;
    return fromScanned(s, digits, out, [](WideNumber &w, const char *d, int c, int sc, bool neg) { return w.setDigitsFrom(d, c, sc, neg); });
}

// Takes the number at the start of the text and tells whether anything but blanks followed:
// "12abc" sets out to 12 and returns false, "abc" sets it to zero and returns false.
bool WideNumber::parseHead(const char *text, int length, WideNumber &out)
{
    int i = 0;
    while (i < length && isBlank(text[i]))
        ++i;
    char digits[kMaxDigits + 8];
    const Scanned s = scanNumber(text, length, i, digits);
    out = WideNumber();
    if (s.end == i)
        return false;
    if (!fromScanned(s, digits, out, [](WideNumber &w, const char *d, int c, int sc, bool neg) { return w.setDigitsFrom(d, c, sc, neg); }))
        out = WideNumber();
    int end = s.end;
    while (end < length && isBlank(text[end]))
        ++end;
    return end == length;
}

int WideNumber::digitCount() const { return m_n == 0 ? 0 : (m_n - 1) * 9 + limbDigits(m_limb[m_n - 1]); }

// Places that remain once trailing zeros are ignored: 1500 at scale 3 gives 1. Zeros before the
// point do not count, hence the cap at m_scale.
int WideNumber::places() const
{
    if (m_n == 0)
        return 0;
    int zeros = 0;
    for (int i = 0; i < m_n && zeros < m_scale; ++i) {
        Limb x = m_limb[i];
        if (x == 0) {
            zeros += 9;
            continue;
        }
        while (x % 10 == 0) {
            ++zeros;
            x /= 10;
        }
        break;
    }
    return m_scale - std::min(zeros, m_scale);
}

// Strips trailing zeros after the point without changing the value, so 1.500 becomes 1.5;
// whole-number zeros stay.
void WideNumber::normalize()
{
    const int p = places();
    if (p < m_scale) {
        shiftDown(m_limb, m_n, m_scale - p);
        m_scale = p;
    }
    if (m_n == 0) {
        m_scale = 0;
        m_negative = false;
    }
}

bool WideNumber::widenTo(int scale)
{
    // Only widens; fewer places would lose digits, which is what rounded is for. After a failed
    // shift the limbs may be half changed, so callers widen copies when they still need the
    // original.
    if (scale < m_scale)
        return false;
    if (!shiftUp(m_limb, m_n, scale - m_scale))
        return false;
    m_scale = scale;
    return true;
}

bool WideNumber::rounded(int places, bool truncate, WideNumber &out) const
{
    out = *this;
    if (places >= m_scale)
        return out.widenTo(places);
    const int k = m_scale - places; // digits dropped
    // Drops all but one of the unwanted digits, then takes the last by itself, as that digit alone
    // decides rounding half away from zero: 2.345 to 2 places drops 5 and gives 2.35.
    shiftDown(out.m_limb, out.m_n, k - 1);
    const Limb first = out.m_n ? divideSmall(out.m_limb, out.m_n, 10) : 0;
    if (!truncate && first >= 5) {
        int n = out.m_n;
        if (n == 0) {
            out.m_limb[0] = 1;
            out.m_n = 1;
        } else if (!multiplySmall(out.m_limb, n, 1, 1)) {
            return false;
        } else {
            out.m_n = n;
        }
    }
    out.m_scale = std::max(places, 0);
    // Negative places round left of the point: 1250 to -2 is cut to 12, rounded up to 13, then
    // filled back to 1300.
    if (places < 0 && !shiftUp(out.m_limb, out.m_n, -places))
        return false;
    if (out.m_n == 0)
        out.m_negative = false;
    return true;
}

WideNumber WideNumber::negated() const
{
    WideNumber w = *this;
    w.m_negative = m_n > 0 && !m_negative;
    return w;
}

WideNumber WideNumber::magnitude() const
{
    WideNumber w = *this;
    w.m_negative = false;
    return w;
}

bool WideNumber::add(const WideNumber &a, const WideNumber &b, WideNumber &out)
{
    WideNumber x = a, y = b;
    const int s = std::max(a.m_scale, b.m_scale);
    if (!x.widenTo(s) || !y.widenTo(s))
        return false;
    WideNumber r;
    r.m_scale = s;
    // Equal signs add; otherwise the smaller magnitude is subtracted from the larger, whose sign
    // wins. A zero operand goes through the addition, and the sign is then taken from the other
    // side.
    if (x.m_negative == y.m_negative || x.m_n == 0 || y.m_n == 0) {
        if (!addMagnitudes(x.m_limb, x.m_n, y.m_limb, y.m_n, r.m_limb, r.m_n))
            return false;
        r.m_negative = x.m_n ? x.m_negative : y.m_negative;
    } else if (compareMagnitudes(x.m_limb, x.m_n, y.m_limb, y.m_n) >= 0) {
        subtractMagnitudes(x.m_limb, x.m_n, y.m_limb, y.m_n, r.m_limb, r.m_n);
        r.m_negative = x.m_negative;
    } else {
        subtractMagnitudes(y.m_limb, y.m_n, x.m_limb, x.m_n, r.m_limb, r.m_n);
        r.m_negative = y.m_negative;
    }
    if (r.m_n == 0)
        r.m_negative = false;
    out = r;
    return true;
}

bool WideNumber::subtract(const WideNumber &a, const WideNumber &b, WideNumber &out) { return add(a, b.negated(), out); }

bool WideNumber::multiply(const WideNumber &a, const WideNumber &b, WideNumber &out)
{
    WideNumber r;
    if (!multiplyMagnitudes(a.m_limb, a.m_n, b.m_limb, b.m_n, r.m_limb, r.m_n))
        return false;
    // Scales add up: 1.5 x 0.25 is 15 x 25 = 375 at scale 3, or 0.375.
    r.m_scale = a.m_scale + b.m_scale;
    if (r.m_scale > kMaxDigits)
        return false;
    r.m_negative = r.m_n > 0 && a.m_negative != b.m_negative;
    out = r;
    return true;
}

bool WideNumber::divide(const WideNumber &a, const WideNumber &b, int places, WideNumber &out)
{
    if (b.m_n == 0 || places < 0 || places > kMaxDigits)
        return false;
    // floor(|a| / |b| x 10^(places + 1)), then rounded by its last digit
    Limb n[kLimbs + 2] = {}, d[kLimbs + 1] = {};
    int nn = a.m_n, nd = b.m_n;
    std::memcpy(n, a.m_limb, size_t(nn) * sizeof(Limb));
    std::memcpy(d, b.m_limb, size_t(nd) * sizeof(Limb));
    // Shifts one operand so that the integer quotient has one digit more than asked. For 2 / 3 to
    // 2 places, 2000 / 3 gives 666; the last 6 rounds 66 up to 0.67. A negative shift enlarges the
    // divisor instead, which loses no digits.
    const int up = b.m_scale - a.m_scale + places + 1;
    if (up >= 0 ? !shiftUp(n, nn, up) : !shiftUp(d, nd, -up))
        return false;
    WideNumber r;
    divideMagnitudes(n, nn, d, nd, r.m_limb, r.m_n);
    const Limb last = r.m_n ? divideSmall(r.m_limb, r.m_n, 10) : 0;
    if (last >= 5) {
        int k = r.m_n;
        if (k == 0) {
            r.m_limb[0] = 1;
            r.m_n = 1;
        } else if (!multiplySmall(r.m_limb, k, 1, 1)) {
            return false;
        } else {
            r.m_n = k;
        }
    }
    r.m_scale = places;
    r.m_negative = r.m_n > 0 && a.m_negative != b.m_negative;
    out = r;
    return true;
}

bool WideNumber::remainder(const WideNumber &a, const WideNumber &b, WideNumber &out)
{
    if (b.m_n == 0)
        return false;
    WideNumber x = a, y = b;
    const int s = std::max(a.m_scale, b.m_scale);
    if (!x.widenTo(s) || !y.widenTo(s))
        return false;
    Limb q[kLimbs + 1] = {};
    int nq = 0;
    divideMagnitudes(x.m_limb, x.m_n, y.m_limb, y.m_n, q, nq);
    Limb p[kLimbs] = {};
    int np = 0;
    if (!multiplyMagnitudes(q, nq, y.m_limb, y.m_n, p, np))
        return false;
    WideNumber r;
    // The quotient was cut toward zero, so the product never exceeds the dividend, as the
    // subtraction requires. The result takes the sign of a: -7 by 3 leaves -1.
    subtractMagnitudes(x.m_limb, x.m_n, p, np, r.m_limb, r.m_n);
    r.m_scale = s;
    r.m_negative = r.m_n > 0 && a.m_negative;
    out = r;
    return true;
}

int WideNumber::compare(const WideNumber &a, const WideNumber &b)
{
    if (a.sign() != b.sign())
        return a.sign() < b.sign() ? -1 : 1;
    if (a.m_n == 0)
        return 0;
    int c;
    WideNumber x = a, y = b;
    const int s = std::max(a.m_scale, b.m_scale);
    // When a common scale does not fit, falls back to sort keys. These are made from a and b, not
    // from x and y, which a failed widening may have altered.
    if (x.widenTo(s) && y.widenTo(s)) {
        c = compareMagnitudes(x.m_limb, x.m_n, y.m_limb, y.m_n);
    } else {
        unsigned char ka[kKeyRoom], kb[kKeyRoom];
        const int la = a.magnitude().writeKey(ka), lb = b.magnitude().writeKey(kb);
        c = std::memcmp(ka, kb, size_t(std::min(la, lb)));
        if (c == 0)
            c = la < lb ? -1 : la > lb ? 1 : 0;
        c = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Both paths compare magnitudes only, so for two negatives the order is reversed.
    return a.m_negative ? -c : c;
}

int WideNumber::wholeDigits() const { return std::max(0, digitCount() - m_scale); }

bool WideNumber::toUnits(__int128 &units) const
{
    WideNumber w = *this;
    w.normalize();
    // Units here are 10^-18, so 1.5 becomes 1500000000000000000. Normalizing first lets a value
    // with more places pass if the extra ones are zeros. Five limbs can exceed 128 bits, hence the
    // overflow checks below.
    if (w.m_scale > 18 || !w.widenTo(18) || w.m_n > 5)
        return false;
    unsigned __int128 m = 0;
    for (int i = w.m_n - 1; i >= 0; --i)
        if (__builtin_mul_overflow(m, static_cast<unsigned __int128>(kBase), &m)
            || __builtin_add_overflow(m, static_cast<unsigned __int128>(w.m_limb[i]), &m))
            return false;
    if (m >> 127)
        return false;
    units = w.m_negative ? -static_cast<__int128>(m) : static_cast<__int128>(m);
    return true;
}

bool WideNumber::toInt64(long long &v) const
{
    if (places() > 0)
        return false;
    WideNumber w = *this;
    w.normalize();
    if (w.m_n > 3)
        return false;
    unsigned __int128 m = 0;
    for (int i = w.m_n - 1; i >= 0; --i)
        m = m * kBase + w.m_limb[i];
    // Negatives reach one further than positives, so -9223372036854775808 is accepted while
    // 9223372036854775808 is not.
    const unsigned __int128 limit = static_cast<unsigned __int128>(9223372036854775807ull) + (w.m_negative ? 1 : 0);
    if (m > limit)
        return false;
    v = w.m_negative ? static_cast<long long>(0ull - static_cast<unsigned long long>(m)) : static_cast<long long>(m);
    return true;
}

namespace {

// The magnitude's digits, no leading zeros ("" for zero); their count.
int magnitudeDigits(const Limb *d, int n, char *to)
{
    if (n == 0)
        return 0;
    int len = 0;
    char top[12];
    int t = 0;
    for (Limb x = d[n - 1]; x; x /= 10)
        top[t++] = char('0' + x % 10);
    while (t)
        to[len++] = top[--t];
    // Lower limbs are written with all nine digits, zeros included: limbs 5 and 12 give
    // "12000000005".
    for (int i = n - 2; i >= 0; --i) {
        Limb x = d[i];
        for (int k = 8; k >= 0; --k) {
            to[len + k] = char('0' + x % 10);
            x /= 10;
        }
        len += 9;
    }
    return len;
}

} // namespace

// Writes exactly m_scale places, trailing zeros included, and returns the length; no terminating
// null is added.
int WideNumber::write(char *to) const
{
    char digits[kMaxDigits + 4];
    int nd = magnitudeDigits(m_limb, m_n, digits);
    int len = 0;
    if (m_negative && m_n)
        to[len++] = '-';
    // Nothing stands before the point, so zeros fill the gap: 5 at scale 3 gives "0.005".
    if (nd <= m_scale) {
        to[len++] = '0';
        if (m_scale > 0) {
            to[len++] = '.';
            for (int i = nd; i < m_scale; ++i)
                to[len++] = '0';
            std::memcpy(to + len, digits, size_t(nd));
            len += nd;
        }
        return len;
    }
    std::memcpy(to + len, digits, size_t(nd - m_scale));
    len += nd - m_scale;
    if (m_scale > 0) {
        to[len++] = '.';
        std::memcpy(to + len, digits + nd - m_scale, size_t(m_scale));
        len += m_scale;
    }
    return len;
}

// Writes bytes whose plain memcmp order is numeric order. The first byte puts negatives before
// zero before positives; then come the exponent and the digits, all inverted for negatives so that
// larger magnitudes sort first. 120 gives 30 80 02 02 03 00 in hex.
int WideNumber::writeKey(unsigned char *to) const
{
    if (m_n == 0) {
        to[0] = 0x20;
        return 1;
    }
    char digits[kMaxDigits + 4];
    int nd = magnitudeDigits(m_limb, m_n, digits);
    // Must be computed before trailing zeros are cut, as it depends on the full digit count. The
    // offset keeps negative exponents in order as unsigned bytes. Cutting the zeros then gives 1.5
    // and 1.50 the same key.
    const int exponent = nd - 1 - m_scale + 0x8000;
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    const unsigned char flip = m_negative ? 0xff : 0x00;
    int len = 0;
    to[len++] = m_negative ? 0x10 : 0x30;
    to[len++] = static_cast<unsigned char>((exponent >> 8) & 0xff) ^ flip;
    to[len++] = static_cast<unsigned char>(exponent & 0xff) ^ flip;
    // Digits are stored as 1 to 10, so the closing 0 sorts below any further digit and 1.5 comes
    // before 1.51; inverted, the order turns round for negatives.
    for (int i = 0; i < nd; ++i)
        to[len++] = static_cast<unsigned char>(digits[i] - '0' + 1) ^ flip;
    to[len++] = flip;
    return len;
}

// Finds the leading digit in base 10000 and its power, with groups aligned on the decimal point.
// 12345.6 gives weight 1 and first 1; 0.05 gives weight -1 and first 500, the missing digits read
// as zeros.
void WideNumber::baseTenThousand(int &weight, int &first) const
{
    weight = 0;
    first = 0;
    if (m_n == 0)
        return;
    char digits[kMaxDigits + 4];
    const int nd = magnitudeDigits(m_limb, m_n, digits);
    const int e = nd - 1 - m_scale; // the power of ten of the first digit
    // Rounds down for negative powers too, where plain integer division would round toward zero.
    weight = e >= 0 ? e / 4 : -((-e + 3) / 4);
    const int lead = e - 4 * weight + 1; // 1 to 4 digits
    for (int i = 0; i < lead; ++i)
        first = first * 10 + (i < nd ? digits[i] - '0' : 0);
}

// Chooses more places the smaller the quotient is estimated to be: 10 / 3 gets 16, while 1 / 3
// gets 20 because its leading digit is not above the divisor's. The result is never below either
// given scale, unless the cap of 1000 cuts it.
int divisionPlaces(const WideNumber &a, const WideNumber &b, int scaleA, int scaleB)
{
    int weightA, firstA, weightB, firstB;
    a.baseTenThousand(weightA, firstA);
    b.baseTenThousand(weightB, firstB);
    int weight = weightA - weightB;
    if (firstA <= firstB)
        --weight;
    int places = 16 - weight * 4;
    places = std::max({places, scaleA, scaleB, 0});
    return std::min(places, 1000);
}

} // namespace kovra::db
