/*
 * Reads a comma-separated margin file into memory and turns its fields into exact decimals and
 * dates, refusing the import with the file, line and field named when something does not fit.
 * MarginFile::read loads the bytes and cuts them into lines, a Fields object splits one line, and
 * its methods hand each field to the free parsing functions. The parsers report bad text as an
 * empty optional and an oversized number as NumberTooLarge; Fields turns both into refusals,
 * except that amount() reads text without a number as zero. Lines and fields are views into the
 * file's bytes, so the MarginFile must outlive the Fields made from it.
 */
#include "margin/MarginFile.h"

#include "core/Counted.h"
#include "core/PlainFile.h"

#include <stdexcept>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kovra::margin {

namespace {

// Space and tab only; other white space is not trimmed and makes a strict number fail.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

QByteArrayView trimmedView(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// Declared ahead because readNumber tries the first and falls back on the second. Both move `i`
// past what they read.
std::optional<Decimal> wholeUnits(QByteArrayView t, qsizetype &i);
std::optional<Decimal> slowMantissa(QByteArrayView t, qsizetype &i);

// Digits with an optional point, then an optional exponent, as exact decimal
// text ("-12.5e2" -> "-1250"); `end` is left after what was read.
std::optional<Decimal> readNumber(QByteArrayView t, qsizetype &i)
{
    const qsizetype n = t.size();
    // Most amounts fit 18 digits: their units and places are gathered as
    // they are read, and the exact value is made from them in one division.
    const qsizetype start = i;
    std::optional<Decimal> value = wholeUnits(t, i);
    // No value means either no digit or too many of them. The slow way starts again from the saved
    // position and tells the two apart: no digit gives nothing, too many are read as text.
    if (!value) {
        i = start;
        value = slowMantissa(t, i);
        if (!value)
            return std::nullopt;
    }
    // The exponent is taken only if a digit follows. In "5e" the position stays on the "e", so
    // strictNumber refuses the text while leadingNumber gives 5.
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        qsizetype j = i + 1;
        bool negative = false;
        if (j < n && (t[j] == '-' || t[j] == '+'))
            negative = t[j++] == '-';
        int exp = 0, expDigits = 0;
        // Three digits at most keep the loop below under 1000 steps. A fourth digit is left
        // unread, which makes a strict number fail.
        while (j < n && isDigit(t[j]) && expDigits < 3)
            exp = exp * 10 + (t[j++] - '0'), ++expDigits;
        if (expDigits > 0) {
            i = j;
            try {
                // For "-12.5e2" the mantissa is -12.5 and two multiplications by 10 give -1250; a
                // negative exponent divides instead.
                for (int k = 0; k < exp; ++k)
                    *value = negative ? *value / Decimal(10) : *value * Decimal(10);
            } catch (const std::overflow_error &) {
                throw NumberTooLarge(); // past every amount a file can hold
            }
        }
    }
    return value;
}

// The mantissa read as units of 10^-places; none when it holds no digit or
// more than fit in 64 bits (`i` is then left anywhere).
std::optional<Decimal> wholeUnits(QByteArrayView t, qsizetype &i)
{
    // Holds 10^0 to 10^17, one entry for each number of places that take() lets through; a higher
    // digit limit needs a longer table.
    static constexpr long long kPow10[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                                           100000000LL, 1000000000LL, 10000000000LL, 100000000000LL,
                                           1000000000000LL, 10000000000000LL, 100000000000000LL,
                                           1000000000000000LL, 10000000000000000LL, 100000000000000000LL};
    const qsizetype n = t.size();
    bool negative = false;
    if (i < n && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    long long units = 0;
    int digits = 0, places = 0;
    // Accepts 17 digits, zeros included. The 18th is still added before it is turned down, and 18
    // digits fit in a long long, so the sum cannot overflow.
    const auto take = [&](char c) {
        units = units * 10 + (c - '0');
        return ++digits <= 17;
    };
    while (i < n && isDigit(t[i]))
        if (!take(t[i++]))
            return std::nullopt;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && isDigit(t[i])) {
            if (!take(t[i++]))
                return std::nullopt;
            ++places;
        }
    }
    if (digits == 0)
        return std::nullopt;
    // For "1234.50" the units are 123450 and the places 2, so the value is 123450 / 100 = 1234.5.
    Decimal d(negative ? -units : units);
    if (places > 0)
        d /= Decimal(kPow10[places]);
    return d;
}

// The mantissa as exact decimal text, for any number of digits.
std::optional<Decimal> slowMantissa(QByteArrayView t, qsizetype &i)
{
    const qsizetype n = t.size();
    QByteArray mantissa;
    if (i < n && (t[i] == '-' || t[i] == '+')) {
        if (t[i] == '-')
            mantissa.append('-');
        ++i;
    }
    int digits = 0;
    while (i < n && isDigit(t[i]))
        mantissa.append(t[i++]), ++digits;
    if (i < n && t[i] == '.') {
        mantissa.append('.');
        ++i;
        while (i < n && isDigit(t[i]))
            mantissa.append(t[i++]), ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    // The text is brought into a plain form before it is parsed: "5." becomes "5", ".5" becomes
    // "0.5", and "-.5" becomes "-0.5" with the zero put in after the sign. A leading plus was
    // already left out above.
    if (mantissa.endsWith('.'))
        mantissa.chop(1);
    if (mantissa.startsWith('.') || mantissa.startsWith("-."))
        mantissa.insert(mantissa.startsWith('-') ? 1 : 0, '0');
    if (const auto d = Decimal::parse(QString::fromLatin1(mantissa)))
        return d;
    // The text holds at least one digit and is well formed by now, so a failed parse is taken as a
    // number past the range of Decimal.
    throw NumberTooLarge();
}

// Gives 1 to 12, or 0 for anything else, which makeDate then refuses.
int monthOf(QByteArrayView name)
{
    static const char *months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (name.size() != 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        bool same = true;
        // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so "Mar" and "mar"
        // both match "MAR".
        for (int k = 0; k < 3; ++k)
            if ((name[k] & ~0x20) != months[m][k])
                same = false;
        if (same)
            return m + 1;
    }
    return 0;
}

// Takes one to four digits and nothing else: a sign or a blank inside a date part, as in " 5",
// makes the date invalid.
std::optional<int> number(QByteArrayView v)
{
    if (v.isEmpty() || v.size() > 4)
        return std::nullopt;
    int out = 0;
    for (char c : v) {
        if (!isDigit(c))
            return std::nullopt;
        out = out * 10 + (c - '0');
    }
    return out;
}

// The parts may arrive unread, so callers need not check them. Only the lower bound of the month
// is tested here; month 13 or 30 February fails in isValid().
std::optional<QDate> makeDate(std::optional<int> y, int m, std::optional<int> d)
{
    if (!y || !d || m < 1)
        return std::nullopt;
    const QDate date(*y, m, *d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

MarginFile MarginFile::read(const QString &path, const MissingFileWords &missing, const QString &box)
{
    MarginFile f;
    f.m_name = QFileInfo(path).fileName();
    f.m_box = box;
    LineReader in(path, missing);
    if (!in.isOpen())
        throw Refusal(in.whyNot(nothingImported()), box);
    // The lines as read, each ended by "\n"; their views are taken once the
    // bytes no longer move.
    std::vector<std::pair<qsizetype, qsizetype>> at;
    try {
        while (in.next()) {
            at.emplace_back(f.m_bytes.size(), in.line().size());
            f.m_bytes += in.line();
            f.m_bytes += '\n';
        }
    } catch (const LineTooLong &e) {
        f.refuseFile(e.message());
    }
    f.m_lines.reserve(at.size());
    // From here on m_bytes must not change, as the lines point into it. The length leaves out the
    // "\n" added above.
    for (const auto &[from, length] : at)
        f.m_lines.emplace_back(f.m_bytes.constData() + from, length);
    return f;
}

// Always throws, so code after a call is not reached; the box goes with the Refusal.
void MarginFile::refuseLine(qint64 n, const QString &reason) const
{
    throw Refusal(QStringLiteral("%1, line %2: %3.\nNothing was imported.").arg(m_name).arg(n).arg(reason), m_box);
}

void MarginFile::refuseFile(const QString &reason) const
{
    throw Refusal(QStringLiteral("%1: %2.\nNothing was imported.").arg(m_name, reason), m_box);
}

// Every comma splits, quoted or not. "a,,b," gives four fields, the second and the last empty, and
// an empty line gives one empty field.
Fields::Fields(const MarginFile &file, qint64 line) : m_file(file), m_line(line)
{
    const QByteArrayView l = file.line(line);
    m_fields.reserve(size_t(std::count(l.begin(), l.end(), ',')) + 1);
    qsizetype start = 0;
    for (;;) {
        const qsizetype comma = l.indexOf(',', start);
        if (comma < 0) {
            m_fields.push_back(l.sliced(start));
            break;
        }
        m_fields.push_back(l.sliced(start, comma - start));
        start = comma + 1;
    }
}

// Only too few fields are refused; extra ones at the end are let through.
void Fields::need(int n, const char *layout) const
{
    if (count() < n)
        refuse(QStringLiteral("the line has %1, the %2 layout needs %3")
                   .arg(counted(count(), QStringLiteral("field")))
                   .arg(QLatin1String(layout))
                   .arg(n));
}

// Fields count from 1. A number out of range gives an empty view instead of an error, which
// amount() reads as 0, converted() as no value, and plain() and date() refuse.
QByteArrayView Fields::raw(int n) const
{
    return n >= 1 && n <= count() ? m_fields[size_t(n - 1)] : QByteArrayView();
}

namespace {

// A field's number, its line refused when it is too large for any amount.
template <typename Read>
auto readField(const Fields &f, int n, const char *what, Read read)
{
    try {
        return read();
    } catch (const NumberTooLarge &) {
        // The field is cut to 40 characters so that a very long run of digits does not flood the
        // message.
        QString shown = f.trimmed(n);
        if (shown.size() > 40)
            shown = shown.left(40) + QStringLiteral("...");
        f.refuse(what ? QStringLiteral("field %1 (%2) is too large a number: \"%3\"").arg(n).arg(QLatin1String(what), shown)
                      : QStringLiteral("field %1 is too large a number: \"%2\"").arg(n).arg(shown));
    }
}

} // namespace

// The lenient reading: "12abc" counts as 12, and only a number too large is refused.
Decimal Fields::amount(int n) const
{
    return readField(*this, n, nullptr, [&] { return leadingNumber(raw(n)); });
}

// A blank field is allowed and gives no value; any other text must be a number from end to end.
std::optional<Decimal> Fields::converted(int n, const char *what) const
{
    const QByteArrayView t = trimmedView(raw(n));
    if (t.isEmpty())
        return std::nullopt;
    const auto d = readField(*this, n, what, [&] { return strictNumber(t); });
    if (!d)
        refuse(QStringLiteral("field %1 (%2) is not a number: \"%3\"").arg(n).arg(QLatin1String(what), text(n)));
    return d;
}

// Unlike converted(), a blank field is refused here, because strictNumber finds no digit in it.
Decimal Fields::plain(int n, const char *what) const
{
    const auto d = readField(*this, n, what, [&] { return strictNumber(raw(n)); });
    if (!d)
        refuse(QStringLiteral("field %1 (%2) is not a number: \"%3\"").arg(n).arg(QLatin1String(what), text(n)));
    return *d;
}

QDate Fields::date(int n, const char *what, bool shortYear) const
{
    const auto d = fileDate(raw(n), shortYear);
    if (!d)
        refuse(QStringLiteral("field %1 (%2) is not a date: \"%3\"").arg(n).arg(QLatin1String(what), text(n)));
    // Reached only with a date: the code relies on refuse() throwing, since an empty optional must
    // not be dereferenced.
    return *d;
}

Decimal leadingNumber(QByteArrayView text)
{
    // Blanks anywhere in the field are passed over.
    qsizetype i = 0;
    // Without blanks the field is read where it stands; the copy below is made only when there is
    // something to leave out, so "1 234" reads as 1234.
    if (std::none_of(text.begin(), text.end(), isBlank)) {
        const auto d = readNumber(text, i);
        return d ? *d : Decimal();
    }
    QByteArray compact;
    compact.reserve(text.size());
    for (char c : text)
        if (!isBlank(c))
            compact.append(c);
    const auto d = readNumber(compact, i);
    return d ? *d : Decimal();
}

// Gives whole units and a scale without making a Decimal: "-12.50" becomes units -1250 and scale
// 2. Blanks and exponents are not accepted, and the caller trims beforehand if needed.
std::optional<FixedDecimal> plainDigits(QByteArrayView t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    qint64 units = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // A second point also ends here, since it is no digit. The count is tested before the
        // digit is added, so units never holds more than 17 digits.
        if (!isDigit(c) || ++digits > 17)
            return std::nullopt;
        units = units * 10 + (c - '0');
        scale += point ? 1 : 0;
    }
    if (digits == 0)
        return std::nullopt;
    return FixedDecimal{negative ? -units : units, scale};
}

std::optional<Decimal> strictNumber(QByteArrayView text)
{
    const QByteArrayView t = trimmedView(text);
    qsizetype i = 0;
    const auto d = readNumber(t, i);
    // Anything left after the number, as in "12abc", makes the whole text no number.
    if (!d || i != t.size())
        return std::nullopt;
    return d;
}

// The long forms are told apart by length and by where the separators stand, and both separators
// must be the same. The day comes before the month in all but yyyy-mm-dd: "03/04/2024" is 3 April.
std::optional<QDate> fileDate(QByteArrayView text, bool shortYear)
{
    const QByteArrayView t = trimmedView(text);
    // With shortYear only dd-mm-yy is accepted, and the year is always in the 2000s: "05-03-24" is
    // 5 March 2024 and "99" means 2099.
    if (shortYear) {
        if (t.size() != 8 || t[2] != '-' || t[5] != '-')
            return std::nullopt;
        const auto y = number(t.sliced(6, 2));
        // An unreadable month becomes 0, which makeDate refuses.
        return makeDate(y ? std::optional<int>(2000 + *y) : std::nullopt, number(t.sliced(3, 2)).value_or(0),
                        number(t.sliced(0, 2)));
    }
    // ddMONyyyy
    if (t.size() == 9 && isDigit(t[0]) && isDigit(t[1]) && !isDigit(t[2]))
        return makeDate(number(t.sliced(5, 4)), monthOf(t.sliced(2, 3)), number(t.sliced(0, 2)));
    // yyyy-mm-dd
    if (t.size() == 10 && t[4] == '-' && t[7] == '-')
        return makeDate(number(t.sliced(0, 4)), number(t.sliced(5, 2)).value_or(0), number(t.sliced(8, 2)));
    // dd-mm-yyyy, dd/mm/yyyy, dd.mm.yyyy
    if (t.size() == 10 && t[2] == t[5] && (t[2] == '-' || t[2] == '/' || t[2] == '.'))
        return makeDate(number(t.sliced(6, 4)), number(t.sliced(3, 2)).value_or(0), number(t.sliced(0, 2)));
    // dd-MON-yyyy, dd MON yyyy
    if (t.size() == 11 && t[2] == t[6] && (t[2] == '-' || t[2] == ' '))
        return makeDate(number(t.sliced(7, 4)), monthOf(t.sliced(3, 3)), number(t.sliced(0, 2)));
    return std::nullopt;
}

} // namespace kovra::margin
