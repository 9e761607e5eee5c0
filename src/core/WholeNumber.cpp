/*
 * Converts whole numbers between text, a 128-bit integer and a QVariant. A text is first brought
 * to one plain form by wholeNumberDigits(), which parseLongWhole() then reads into the integer
 * that a WholeNumber variant carries; longWholeText() goes the other way. No state is kept, and a
 * text that does not fit gives an empty optional, not an error.
 */
#include "core/WholeNumber.h"

#include "core/Decimal.h"

#include <cmath>

namespace kovra {

std::optional<LongWhole> parseLongWhole(QByteArrayView text, int maxDigits)
{
    const QByteArrayView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    // The greatest signed 128-bit value is about 1.7e38, so 38 digits cannot overflow the loop
    // below. Leading zeros count towards the limit.
    if (i >= t.size() || t.size() - i > maxDigits || maxDigits > 38)
        return std::nullopt;
    LongWhole v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        v = v * 10 + (t[i] - '0');
    }
    return negative ? -v : v;
}

QString longWholeText(LongWhole value)
{
    char buffer[48];
    int n = 0;
    const bool negative = value < 0;
    // The lowest value has no positive counterpart, so negating it directly would overflow. For
    // -5: -(-5 + 1) is 4, and the 1 is added back once unsigned.
    unsigned __int128 u = negative ? (unsigned __int128)(-(value + 1)) + 1 : (unsigned __int128)value;
    // Digits come out last first and are turned round below; the body runs once even for 0, which
    // gives "0".
    do {
        buffer[n++] = char('0' + int(u % 10));
        u /= 10;
    } while (u != 0);
    QString out;
    out.reserve(n + 1);
    if (negative)
        out += QLatin1Char('-');
    while (n > 0)
        out += QLatin1Char(buffer[--n]);
    return out;
}

std::optional<QString> wholeNumberDigits(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    const qsizetype first = i;
    // isDigit() also takes the digits of other scripts, hence the ASCII bound.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    const qsizetype end = i;
    if (end == first)
        return std::nullopt;
    if (i < t.size()) {
        if (t[i] != QLatin1Char('.'))
            return std::nullopt;
        // "12." and "12.00" both give "12"; "12.50" gives nothing.
        for (++i; i < t.size(); ++i)
            if (t[i] != QLatin1Char('0'))
                return std::nullopt;
    }
    qsizetype lead = first;
    // The last digit stays, so "000" becomes "0".
    while (lead + 1 < end && t[lead] == QLatin1Char('0'))
        ++lead;
    QString digits = t.mid(lead, end - lead).toString();
    // "-0" becomes "0", so that equal numbers have equal texts.
    if (negative && digits != QLatin1String("0"))
        digits.prepend(QLatin1Char('-'));
    return digits;
}

int wholeDigitCount(const QString &digits) { return int(digits.startsWith(QLatin1Char('-')) ? digits.size() - 1 : digits.size()); }

QVariant wholeNumberValue(LongWhole v) { return QVariant::fromValue(WholeNumber{v}); }

std::optional<QVariant> wholeNumberValue(QStringView text)
{
    const auto digits = wholeNumberDigits(text);
    if (!digits)
        return std::nullopt;
    // Digits past kLongWholeDigits, which wholeNumberDigits() still accepts, end here as nothing.
    const auto v = parseLongWhole(QByteArrayView(digits->toLatin1()), kLongWholeDigits);
    if (!v)
        return std::nullopt;
    return wholeNumberValue(*v);
}

QString wholeNumberText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::ULongLong:
        return QString::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The bound keeps the cast within qint64; fractions, infinities and NaN fail the test and
        // go to Decimal below.
        if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return QString::number(qint64(d));
        break;
    }
    default:
        if (v.metaType() == QMetaType::fromType<WholeNumber>())
            return longWholeText(v.value<WholeNumber>().value);
        if (const auto digits = wholeNumberDigits(v.toString()))
            return *digits;
        break;
    }
    return Decimal::fromVariant(v).toString();
}

} // namespace kovra
