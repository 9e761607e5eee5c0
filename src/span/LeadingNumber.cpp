/*
 * Reads the number at the front of a text in one pass, collecting mantissa and exponent apart, and
 * stops at the first character that cannot continue it. Typed text is then parsed as it stands,
 * while a file field also has its mantissa scaled by the exponent.
 */
#include "span/LeadingNumber.h"

#include <QString>

#include <stdexcept>

namespace kovra::span {

Decimal leadingNumber(QStringView text, NumberText form)
{
    const bool file = form == NumberText::FileField;
    QString mantissa, exponent;
    bool point = false, digits = false, inExponent = false;
    for (QChar c : file ? text : text.trimmed()) {
        // "1 000" gives 1000 from a file field but 1 from a typed cell, where the inner blank ends
        // the number.
        if (file && c.isSpace())
            continue;
        if (inExponent) {
            if (c.isDigit() || ((c == u'+' || c == u'-') && exponent.isEmpty()))
                exponent += c;
            else
                break;
        } else if (c.isDigit()) {
            mantissa += c;
            digits = true;
        } else if ((c == u'+' || c == u'-') && mantissa.isEmpty()) {
            mantissa += c;
        } else if (c == u'.' && !point) {
            mantissa += c;
            point = true;
        } else if (file && (c == u'E' || c == u'e') && digits) {
            inExponent = true;
        } else {
            break;
        }
    }
    if (!file)
        return Decimal::parse(mantissa).value_or(Decimal(0));
    if (!digits)
        return Decimal(0);
    const auto parsed = Decimal::parse(mantissa);
    if (!parsed)
        throw std::out_of_range("number out of range");
    Decimal value = *parsed;
    bool ok = false;
    const int power = exponent.toInt(&ok);
    // "1.5E+02" leaves 1.5 and a power of 2, so two multiplications give 150; an E with nothing
    // after it leaves the mantissa as it is.
    if (ok) {
        if (power > 18 || power < -18)
            throw std::out_of_range("exponent out of range");
        try {
            for (int i = 0; i < std::abs(power); ++i)
                value = power > 0 ? value * Decimal(10) : value / Decimal(10);
        } catch (const std::overflow_error &) {
            throw std::out_of_range("number out of range");
        }
    }
    return value;
}

} // namespace kovra::span
