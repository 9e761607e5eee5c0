#include "core/LineReader.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace kovra {

namespace {

constexpr qint64 kPow10[19] = {1LL,
                               10LL,
                               100LL,
                               1000LL,
                               10000LL,
                               100000LL,
                               1000000LL,
                               10000000LL,
                               100000000LL,
                               1000000000LL,
                               10000000000LL,
                               100000000000LL,
                               1000000000000LL,
                               10000000000000LL,
                               100000000000000LL,
                               1000000000000000LL,
                               10000000000000000LL,
                               100000000000000000LL,
                               1000000000000000000LL};

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Two digits at p as a number; -1 when they are not digits.
inline int twoDigits(const char *p)
{
    return isDigit(p[0]) && isDigit(p[1]) ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

inline int fourDigits(const char *p)
{
    const int hi = twoDigits(p), lo = twoDigits(p + 2);
    return hi < 0 || lo < 0 ? -1 : hi * 100 + lo;
}

// JAN..DEC of the first three letters, any case; 0 when none.
int monthOf(const char *p)
{
    const char a = char(p[0] & ~0x20), b = char(p[1] & ~0x20), c = char(p[2] & ~0x20);
    switch (a) {
    case 'J':
        if (b == 'A' && c == 'N') return 1;
        if (b == 'U' && c == 'N') return 6;
        if (b == 'U' && c == 'L') return 7;
        return 0;
    case 'F': return b == 'E' && c == 'B' ? 2 : 0;
    case 'M':
        if (b == 'A' && c == 'R') return 3;
        if (b == 'A' && c == 'Y') return 5;
        return 0;
    case 'A':
        if (b == 'P' && c == 'R') return 4;
        if (b == 'U' && c == 'G') return 8;
        return 0;
    case 'S': return b == 'E' && c == 'P' ? 9 : 0;
    case 'O': return b == 'C' && c == 'T' ? 10 : 0;
    case 'N': return b == 'O' && c == 'V' ? 11 : 0;
    case 'D': return b == 'E' && c == 'C' ? 12 : 0;
    default: return 0;
    }
}

std::optional<QDate> realDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Digits only, at most `max` of them; -1 otherwise.
int digitsValue(QByteArrayView v, qsizetype max)
{
    if (v.isEmpty() || v.size() > max)
        return -1;
    int n = 0;
    for (char c : v) {
        if (!isDigit(c))
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::optional<QDate> parseDateSlow(QByteArrayView t)
{
    QByteArrayView parts[3];
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        while (i < n && (t[i] == '-' || t[i] == '/' || t[i] == ' ' || t[i] == '.'))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        while (i < n && !(t[i] == '-' || t[i] == '/' || t[i] == ' ' || t[i] == '.'))
            ++i;
        if (count == 3)
            return std::nullopt;
        parts[count++] = t.sliced(start, i - start);
    }
    if (count != 3)
        return std::nullopt;
    QByteArrayView dayText = parts[0], monthText = parts[1], yearText = parts[2];
    if (dayText.size() == 4) // yyyy-mm-dd
        std::swap(dayText, yearText);
    const int day = digitsValue(dayText, 2);
    int year = (yearText.size() == 2 || yearText.size() == 4) ? digitsValue(yearText, 4) : -1;
    int month = digitsValue(monthText, 4);
    if (month < 0 && monthText.size() >= 3)
        month = monthOf(monthText.data());
    if (day < 0 || year < 0 || month <= 0)
        return std::nullopt;
    if (yearText.size() == 2)
        year += year < 50 ? 2000 : 1900;
    return realDate(year, month, day);
}

} // namespace

// ---------------------------------------------------------------- LineReader

LineTooLong::LineTooLong(qint64 line) : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(reason()).toStdString()), m_line(line) {}

QString LineTooLong::reason() { return QStringLiteral("the line is longer than %1 characters").arg(LineReader::kMaxLine); }

QString LineTooLong::message() const { return QStringLiteral("Line %1: %2").arg(m_line).arg(reason()); }

LineReader::LineReader(const QString &path, const MissingFileWords &missing, FileSeal *seal, qsizetype chunk) : m_file(path, missing)
{
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    m_size = m_file.size();
    if (seal) {
        m_digest = std::make_unique<FileDigest>(m_file.handle());
        m_seal = seal;
    }
    // A chunk read behind the longest line taken: the buffer never grows.
    m_buffer.resize(std::max<qsizetype>(chunk, 4096) + kMaxLine + 2);
}

LineReader::~LineReader() = default;

bool LineReader::fill()
{
    if (m_eof)
        return false;
    // Keep the unread bytes, at the front.
    if (m_begin > 0) {
        const qsizetype held = m_end - m_begin;
        if (held > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(held));
        m_end = held;
        m_begin = 0;
    }
    const qint64 got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got < 0)
        throw std::runtime_error(QStringLiteral("The file %1 cannot be read: %2")
                                     .arg(m_file.path(), m_file.errorString())
                                     .toStdString());
    if (got == 0) {
        m_eof = true;
        if (m_digest)
            *m_seal = m_digest->finish();
        return false;
    }
    if (m_digest)
        m_digest->add(QByteArrayView(m_buffer.constData() + m_end, qsizetype(got)));
    m_end += got;
    return true;
}

void LineReader::passLongLine()
{
    // Passed over a buffer at a time, never held whole: a line of any
    // length costs its length once, and the next call reads the line after it.
    for (;;) {
        const char *start = m_buffer.constData() + m_begin;
        const qsizetype held = m_end - m_begin;
        const void *nl = held > 0 ? std::memchr(start, '\n', size_t(held)) : nullptr;
        if (nl) {
            const qsizetype length = static_cast<const char *>(nl) - start + 1;
            m_begin += length;
            m_consumed += length;
            break;
        }
        m_consumed += held;
        m_begin = m_end;
        if (!fill())
            break; // the file's last line
    }
    m_line = QByteArrayView();
    throw LineTooLong(++m_lineNumber);
}

void LineReader::take(qsizetype length, qsizetype ending)
{
    const char *start = m_buffer.constData() + m_begin;
    qsizetype len = length;
    while (len > 0 && start[len - 1] == '\r')
        --len;
    m_line = QByteArrayView(start, len);
    m_consumed += length + ending;
    m_begin += length + ending;
    ++m_lineNumber;
}

bool LineReader::next()
{
    if (!m_file.isOpen())
        return false;
    qsizetype scanned = 0; // bytes after m_begin known to hold no line end
    for (;;) {
        const char *base = m_buffer.constData();
        const qsizetype from = m_begin + scanned;
        const void *nl = from < m_end ? std::memchr(base + from, '\n', size_t(m_end - from)) : nullptr;
        if (nl) {
            const qsizetype length = static_cast<const char *>(nl) - (base + m_begin);
            // the line's characters, without its end ("\n" or "\r\n")
            if (length - (length > 0 && base[m_begin + length - 1] == '\r') > kMaxLine)
                passLongLine();
            take(length, 1);
            return true;
        }
        scanned = m_end - m_begin;
        if (scanned > kMaxLine + 1) // more than the line and the "\r" of its end
            passLongLine();
        if (fill())
            continue;
        if (m_end == m_begin)
            return false;
        take(m_end - m_begin, 0); // the last line has no line end
        return true;
    }
}

// ---------------------------------------------------------------- Fields

void Fields::split(QByteArrayView line, char separator)
{
    m_fields.clear();
    const char *p = line.data();
    const char *end = p + line.size();
    for (;;) {
        // An empty line may have no bytes at all: memchr is never handed a null pointer.
        const char *s = p < end ? static_cast<const char *>(std::memchr(p, separator, size_t(end - p))) : nullptr;
        if (!s) {
            m_fields.emplace_back(p, end - p);
            return;
        }
        m_fields.emplace_back(p, s - p);
        p = s + 1;
    }
}

QByteArrayView Fields::trimmed(qsizetype i) const { return trimmedView(m_fields[size_t(i)]); }

QByteArrayView trimmedView(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isSpace(v[b]))
        ++b;
    while (e > b && isSpace(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

bool isBlank(QByteArrayView line) { return trimmedView(line).isEmpty(); }

std::vector<QByteArrayView> splitLines(QByteArrayView all)
{
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        qsizetype stop = end;
        if (stop > start && all[stop - 1] == '\r')
            --stop;
        lines.push_back(all.sliced(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------- numbers

std::optional<FixedDecimal> FixedDecimal::parse(QByteArrayView text)
{
    const QByteArrayView t = trimmedView(text);
    const char *p = t.data();
    const char *end = p + t.size();
    if (p == end)
        return std::nullopt;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    quint64 units = 0;
    int digits = 0, scale = 0, pendingZeros = 0;
    bool point = false;
    constexpr quint64 kLimit = 1000000000000000000ULL; // 18 digits at most
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (!isDigit(c))
            return std::nullopt;
        ++digits;
        if (!point) {
            units = units * 10 + quint64(c - '0');
            if (units >= kLimit)
                return std::nullopt;
            continue;
        }
        if (c == '0') { // trailing zeros of the fraction change nothing: counted when a digit follows
            ++pendingZeros;
            continue;
        }
        for (; pendingZeros > 0; --pendingZeros) {
            units *= 10;
            if (units >= kLimit || ++scale > 18)
                return std::nullopt;
        }
        units = units * 10 + quint64(c - '0');
        if (units >= kLimit || ++scale > 18)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    FixedDecimal d;
    d.units = negative ? -qint64(units) : qint64(units);
    d.scale = scale;
    return d;
}

Decimal FixedDecimal::toDecimal() const
{
    // The units at the decimal's own places: exact, with no division.
    if (scale >= 0 && scale <= Decimal::kPlaces)
        return Decimal::fromUnits(__int128(units) * kPow10[Decimal::kPlaces - scale]);
    Decimal d(static_cast<long long>(units));
    if (scale > 0)
        d /= Decimal(static_cast<long long>(kPow10[scale]));
    return d;
}

std::optional<FixedDecimal> FixedDecimal::fromDecimal(const Decimal &value)
{
    // The fewest places that hold the value.
    const int places = value.places();
    const auto units = value.scaled(places);
    if (!units || *units >= kPow10[18] || *units <= -kPow10[18])
        return std::nullopt;
    return FixedDecimal{qint64(*units), places};
}

int FixedDecimal::write(char *out) const
{
    char digits[20];
    quint64 u = units < 0 ? quint64(-(units + 1)) + 1 : quint64(units);
    int n = 0;
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    while (n <= scale) // at least one digit before the point
        digits[n++] = '0';
    int len = 0;
    if (units < 0)
        out[len++] = '-';
    for (int i = n - 1; i >= 0; --i) {
        out[len++] = digits[i];
        if (i == scale && scale > 0)
            out[len++] = '.';
    }
    return len;
}

QString FixedDecimal::toString() const
{
    char buf[24];
    return QString::fromLatin1(buf, write(buf));
}

std::optional<Decimal> parseDecimal(QByteArrayView text)
{
    if (const auto f = FixedDecimal::parse(text))
        return f->toDecimal();
    return Decimal::parse(QString::fromLatin1(text));
}

std::optional<qint64> parseInteger(QByteArrayView text)
{
    const QByteArrayView t = trimmedView(text);
    qsizetype i = 0;
    bool negative = false;
    if (!t.isEmpty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    quint64 v = 0;
    for (; i < t.size(); ++i) {
        if (!isDigit(t[i]))
            return std::nullopt;
        if (v > (quint64(1) << 62))
            return std::nullopt;
        v = v * 10 + quint64(t[i] - '0');
    }
    if (v > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return negative ? -qint64(v) : qint64(v);
}

std::optional<FixedDecimal> fixedOfText(QByteArrayView text)
{
    qsizetype e = text.indexOf('e');
    if (e < 0)
        e = text.indexOf('E');
    const auto mantissa = FixedDecimal::parse(e < 0 ? text : text.first(e));
    if (!mantissa)
        return std::nullopt;
    qint64 units = mantissa->units;
    int places = mantissa->scale;
    if (e >= 0) {
        const auto exponent = parseInteger(text.sliced(e + 1));
        if (!exponent || *exponent > 60 || *exponent < -60)
            return std::nullopt;
        places -= int(*exponent);
    }
    while (places > 0 && units % 10 == 0) {
        units /= 10;
        --places;
    }
    for (; places < 0; ++places)
        if (__builtin_mul_overflow(units, qint64(10), &units))
            return std::nullopt;
    if (places > 18)
        return std::nullopt;
    return FixedDecimal{units, places};
}

// ---------------------------------------------------------------- dates

std::optional<QDate> parseDate(QByteArrayView text)
{
    QByteArrayView t = text;
    if (t.size() < 8 || isSpace(t.front()) || isSpace(t.back()))
        t = trimmedView(t);
    const char *p = t.data();
    if (t.size() == 10 && p[2] == '-' && p[5] == '-') { // dd-mm-yyyy
        const int day = twoDigits(p), month = twoDigits(p + 3), year = fourDigits(p + 6);
        if (day >= 0 && month >= 0 && year >= 0)
            return realDate(year, month, day);
    } else if (t.size() == 11 && p[2] == '-' && p[6] == '-') { // dd-MON-yyyy
        const int day = twoDigits(p), month = monthOf(p + 3), year = fourDigits(p + 7);
        if (day >= 0 && month > 0 && year >= 0)
            return realDate(year, month, day);
    }
    return parseDateSlow(t);
}

} // namespace kovra
