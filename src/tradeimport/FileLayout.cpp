/*
 * Turns the raw bytes of a record's fields into text, numbers and dates, checked against the
 * width, scale and trimming its layout declares. The free parsers answer a malformed value with
 * nullopt and know nothing of lines; the Record getters fetch the bytes through raw(), call a
 * parser and turn its refusal into a LineError naming line and field. A blank field is no error
 * for the optional getters, while the required ones and date() refuse it.
 */
#include "tradeimport/FileLayout.h"

#include "core/LineReader.h"

#include <stdexcept>

namespace kovra::tradeimport {

// An unknown name is a mistake in the program, not in the file, hence a logic_error rather than a
// LineError.
int FileLayout::at(const char *name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == QLatin1String(name))
            return i;
    throw std::logic_error(QStringLiteral("The layout %1 has no field %2").arg(m_name, QLatin1String(name)).toStdString());
}

QString shownValue(QByteArrayView v)
{
    constexpr qsizetype kShown = 40;
    if (v.size() <= kShown)
        return QString::fromLatin1(v);
    return QString::fromLatin1(v.first(kShown)) + QStringLiteral("... (%1 characters)").arg(v.size());
}

// Strips blanks and tabs alone; any other control character stays and makes the number and date
// parsers refuse the value.
QByteArrayView trimmed(QByteArrayView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && (v[b] == ' ' || v[b] == '\t'))
        ++b;
    while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t'))
        --e;
    return v.sliced(b, e - b);
}

namespace filelayout_detail {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Returns 1 to 12, or 0 for no match, which the caller takes as a refusal. Just ASCII letters are
// raised to upper case.
int monthByName(QByteArrayView m)
{
    static const char *names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (m.size() != 3)
        return 0;
    char up[3];
    for (int i = 0; i < 3; ++i) {
        const char c = m[i];
        up[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    for (int i = 0; i < 12; ++i)
        if (up[0] == names[i][0] && up[1] == names[i][1] && up[2] == names[i][2])
            return i + 1;
    return 0;
}

bool separator(char c) { return c == ' ' || c == '-' || c == '/'; }

} // namespace filelayout_detail
using namespace filelayout_detail;

std::optional<QDate> parseFileDate(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    const qsizetype n = t.size();
    qsizetype i = 0;
    int day = 0;
    const qsizetype dayStart = i;
    // Stopping after two digits leaves a third to be met as a month without a separator, so
    // "15122026" is refused.
    while (i < n && digit(t[i]) && i - dayStart < 2)
        day = day * 10 + (t[i++] - '0');
    if (i == dayStart)
        return std::nullopt;
    const bool sep1 = i < n && separator(t[i]);
    if (sep1)
        ++i;
    int month = 0;
    if (i < n && digit(t[i])) {
        if (!sep1)
            return std::nullopt; // a numeric month needs its separators
        const qsizetype ms = i;
        while (i < n && digit(t[i]) && i - ms < 2)
            month = month * 10 + (t[i++] - '0');
    } else {
        const qsizetype ms = i;
        while (i < n && ((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z')))
            ++i;
        // The whole run of letters is passed on, so "Sept" fails on its length instead of being
        // read as "Sep".
        month = monthByName(t.sliced(ms, i - ms));
        if (!month)
            return std::nullopt;
    }
    const bool sep2 = i < n && separator(t[i]);
    if (sep2)
        ++i;
    // Both separators or neither: "15DEC2026" and "15-Dec-2026" pass, "15-Dec2026" does not. The
    // two need not be the same character.
    if (sep1 != sep2)
        return std::nullopt;
    // Exactly four characters must remain, so a time after the year is refused here;
    // Record::date() can cut it off beforehand.
    if (n - i != 4)
        return std::nullopt;
    int year = 0;
    for (; i < n; ++i) {
        if (!digit(t[i]))
            return std::nullopt;
        year = year * 10 + (t[i] - '0');
    }
    // The calendar check catches what the digits allow, such as month 13 or 31 February.
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<qint64> parseWhole(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    if (i >= t.size())
        return std::nullopt;
    qint64 v = 0;
    int digits = 0;
    for (; i < t.size() && t[i] != '.'; ++i) {
        if (!digit(t[i]))
            return std::nullopt;
        // Eighteen digits fit a qint64, so the sum below can't overflow. Leading zeros count
        // towards the eighteen.
        if (++digits > 18)
            return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    if (digits == 0 && (i >= t.size() || t[i] != '.'))
        return std::nullopt;
    // "5.0" and "5." are whole; "5.5" is not.
    if (i < t.size()) {
        ++i;
        // A lone "." is refused, while ".0" goes on and reads as 0.
        if (digits == 0 && i >= t.size())
            return std::nullopt;
        for (; i < t.size(); ++i)
            if (t[i] != '0')
                return std::nullopt;
    }
    return negative ? -v : v;
}


std::optional<Decimal> parseNumber(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    // The strict grammar is Decimal's own.
    for (char c : t)
        if (!(digit(c) || c == '.' || c == '-' || c == '+'))
            return std::nullopt;
    // The loop above has already turned away exponents and inner blanks, so "1e5" doesn't get this
    // far.
    return Decimal::parse(QString::fromLatin1(t));
}

void Record::requireFields(int n) const
{
    if (m_fields.size() < n)
        fail(QStringLiteral("the line has %1 fields where the %2 layout needs %3")
                 .arg(m_fields.size())
                 .arg(m_layout.name())
                 .arg(n));
}

// Fields are counted from 0 in the code and from 1 in the message. An index past the layout is
// named "?", since a line may hold more fields than its layout.
void Record::fail(int i, const QString &why) const
{
    const QString name = i < m_layout.size() ? m_layout[i].name : QStringLiteral("?");
    throw LineError(line(), QStringLiteral("field %1 (%2) %3").arg(i + 1).arg(name, why));
}

void Record::fail(const QString &why) const { throw LineError(line(), why); }

// A field the line lacks is an error here, unlike one that is present but blank. Fields past the
// layout's end are trimmed.
QByteArrayView Record::raw(int i) const
{
    if (i >= m_fields.size())
        fail(i, QStringLiteral("is missing: the line has only %1 fields").arg(m_fields.size()));
    const QByteArrayView v = m_fields[i];
    return i < m_layout.size() && !m_layout[i].trim ? v : trimmed(v);
}

// The width is tested after any trimming, so padding doesn't count against a trimmed field. Number
// fields are not measured here.
QString Record::text(int i) const
{
    const QByteArrayView v = raw(i);
    const int width = i < m_layout.size() ? m_layout[i].width : 0;
    if (width > 0 && m_layout[i].kind == FieldSpec::Kind::Text && v.size() > width)
        fail(i, QStringLiteral("\"%1\" is longer than %2 characters").arg(shownValue(v)).arg(width));
    return QString::fromLatin1(v);
}

// `position` must be at least 1. It counts within what raw() returns, so after trimming where the
// layout trims: position 4 of "ABCDE" gives "DE", and position 6 a null string.
QString Record::from(int i, int position) const
{
    const QByteArrayView v = raw(i);
    if (position - 1 >= v.size())
        return QString();
    return QString::fromLatin1(trimmed(v.sliced(position - 1)));
}

QString Record::part(int i, int position, int length) const
{
    const QByteArrayView v = raw(i);
    if (position - 1 >= v.size())
        return QString();
    // The length is cut to what is left: position 4, length 5 of "ABCDE" takes min(5, 5 - 4 + 1) =
    // 2 characters, "DE". Unlike from(), blanks inside the part are kept.
    return QString::fromLatin1(v.sliced(position - 1, std::min<qsizetype>(length, v.size() - position + 1)));
}

namespace filelayout_detail {

constexpr qint64 kPowers[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
                                1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
                                100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                                1000000000000000000LL};

bool numberCharacters(QByteArrayView t)
{
    for (char c : t)
        if (!(digit(c) || c == '.' || c == '-' || c == '+'))
            return false;
    return true;
}

} // namespace filelayout_detail

bool shortNumberText(const Decimal &value, char *out, int &length)
{
    const auto f = FixedDecimal::fromDecimal(value);
    if (!f)
        return false;
    length = f->write(out);
    return true;
}

std::optional<Decimal> Record::number(int i) const
{
    const QByteArrayView v = raw(i);
    const QByteArrayView t = trimmed(v);
    if (t.isEmpty())
        return std::nullopt;
    // A number of at most 18 digits within its field's places, read without
    // big-number arithmetic: the same value and the same checks as below.
    const bool spec = i < m_layout.size() && m_layout[i].kind == FieldSpec::Kind::Number && m_layout[i].width > 0;
    if (numberCharacters(t)) {
        // A value with more places than the field's scale is left to the slower path, which rounds
        // it.
        if (const auto f = FixedDecimal::parse(t); f && (!spec || (m_layout[i].scale >= f->scale && m_layout[i].scale <= 18))) {
            if (spec) {
                // With width 5 and scale 2, three digits may stand before the point. "1234.5" as
                // 12345 units at scale 1 gives power 3 + 1 = 4, and 12345 >= 10000 is refused.
                const int digits = m_layout[i].width - m_layout[i].scale;
                // |value| >= 10^digits (1 when no digits are allowed) is |units| >= 10^(digits + scale)
                const int power = std::max(digits, 0) + f->scale;
                // Beyond power 18 the table ends, and a number of at most 18 digits can't reach
                // such a limit anyway.
                if (power <= 18 && (f->units >= kPowers[power] || f->units <= -kPowers[power]))
                    fail(i, QStringLiteral("\"%1\" has more than %2 digits before the point")
                                .arg(shownValue(t))
                                .arg(digits));
            }
            return f->toDecimal();
        }
    }
    auto d = parseNumber(v);
    if (!d) {
        // Well formed but past every amount a Decimal holds: too many digits.
        const QByteArrayView t = trimmed(v);
        const QByteArrayView body = t.startsWith('-') || t.startsWith('+') ? t.sliced(1) : t;
        // Tells a number that is too long from text that is no number, so that the message fits.
        // The sign is taken off first, so a second sign makes the value malformed.
        const bool wellFormed = !body.isEmpty() && body.count('.') <= 1 && body != "."
                                && std::all_of(body.begin(), body.end(), [](char c) { return digit(c) || c == '.'; });
        if (wellFormed && spec)
            fail(i, QStringLiteral("\"%1\" has more than %2 digits before the point")
                        .arg(shownValue(t))
                        .arg(m_layout[i].width - m_layout[i].scale));
        fail(i, QStringLiteral("\"%1\" %2").arg(shownValue(t), wellFormed ? QStringLiteral("is too large") : QStringLiteral("is not a number")));
    }
    // Extra places are rounded, not refused, and the digits are counted afterwards because
    // rounding can carry: 999.995 at scale 2 becomes 1000.00, which no longer fits width 5.
    if (i < m_layout.size() && m_layout[i].kind == FieldSpec::Kind::Number && m_layout[i].width > 0) {
        const FieldSpec &spec = m_layout[i];
        *d = d->roundHalfAway(spec.scale);
        const int digits = spec.width - spec.scale;
        if (d->wholeDigits() > std::max(digits, 0))
            fail(i, QStringLiteral("\"%1\" has more than %2 digits before the point")
                        .arg(shownValue(trimmed(v)))
                        .arg(spec.width - spec.scale));
    }
    return d;
}

// `empty` stands in for a blank field alone; a malformed number still fails in number().
Decimal Record::numberOr(int i, const Decimal &empty) const
{
    const auto d = number(i);
    return d ? *d : empty;
}

std::optional<qint64> Record::whole(int i) const
{
    const QByteArrayView v = raw(i);
    if (trimmed(v).isEmpty())
        return std::nullopt;
    const auto w = parseWhole(v);
    if (!w)
        fail(i, QStringLiteral("\"%1\" is not a whole number").arg(shownValue(trimmed(v))));
    if (i < m_layout.size() && m_layout[i].width > 0) {
        // The limit is a power of ten compared with the value, so leading zeros don't count:
        // "000123" fits width 3. Stopping at 18 steps keeps the limit within a qint64.
        qint64 limit = 1;
        for (int k = 0; k < m_layout[i].width - m_layout[i].scale && k < 18; ++k)
            limit *= 10;
        if (*w >= limit || *w <= -limit)
            fail(i, QStringLiteral("\"%1\" has more than %2 digits").arg(shownValue(trimmed(v))).arg(m_layout[i].width));
    }
    return w;
}

qint64 Record::requiredWhole(int i) const
{
    const auto w = whole(i);
    if (!w)
        fail(i, QStringLiteral("is empty"));
    return *w;
}

std::optional<LongWhole> Record::tradeNumber(int i) const
{
    const QByteArrayView v = trimmed(raw(i));
    if (v.isEmpty())
        return std::nullopt;
    // whole() reads the field again to apply the width check, and can't come back empty since the
    // text is known to parse. What parseWhole() refuses, whether too long or malformed, is sorted
    // out by the wider parser below.
    if (parseWhole(v))
        return LongWhole(*whole(i));
    const auto w = parseLongWhole(v, kLongWholeDigits);
    if (!w)
        fail(i, QStringLiteral("\"%1\" is not a whole number").arg(shownValue(v)));
    // Digits are counted by characters less the sign, so here leading zeros do count against the
    // width.
    const int digits = int(v.size()) - (v.startsWith('-') || v.startsWith('+') ? 1 : 0);
    if (i < m_layout.size() && m_layout[i].width > 0 && digits > m_layout[i].width - m_layout[i].scale)
        fail(i, QStringLiteral("\"%1\" has more than %2 digits").arg(shownValue(v)).arg(m_layout[i].width));
    return w;
}

LongWhole Record::requiredTradeNumber(int i) const
{
    const auto w = tradeNumber(i);
    if (!w)
        fail(i, QStringLiteral("is empty"));
    return *w;
}

LongWhole Record::requiredLongWhole(int i, int maxDigits) const
{
    const auto w = longWhole(i, maxDigits);
    if (!w)
        fail(i, QStringLiteral("is empty"));
    return *w;
}

// The digit limit is the caller's; the layout's width is not consulted.
std::optional<LongWhole> Record::longWhole(int i, int maxDigits) const
{
    const QByteArrayView v = trimmed(raw(i));
    if (v.isEmpty())
        return std::nullopt;
    const auto w = parseLongWhole(v, maxDigits);
    if (!w)
        fail(i, QStringLiteral("\"%1\" is not a whole number of at most %2 digits").arg(QString::fromLatin1(v)).arg(maxDigits));
    return *w;
}

Decimal Record::requiredNumber(int i) const
{
    const auto d = number(i);
    if (!d)
        fail(i, QStringLiteral("is empty"));
    return *d;
}

QDate Record::date(int i, int length) const
{
    QByteArrayView v = raw(i);
    // The cut comes after raw() has trimmed, so it counts from the first character kept: length 11
    // of "15 Dec 2026 10:15:00" leaves "15 Dec 2026". A negative length takes the whole field.
    if (length >= 0 && v.size() > length)
        v = v.first(length);
    const auto d = parseFileDate(v);
    if (!d)
        fail(i, QStringLiteral("\"%1\" is not a date").arg(shownValue(trimmed(v))));
    return *d;
}

} // namespace kovra::tradeimport
