#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace kovra {

// Trade and order numbers: whole numbers that run past what a 64-bit integer,
// a double or a Decimal holds (an exchange's files give them room for 22
// digits), kept exactly as their digits.

// The digits of the whole number a text writes (blanks around it, an optional
// sign, digits, and optionally a point followed by zeros only), without
// leading zeros and with "-" before a negative one; nothing for any other text.
std::optional<QString> wholeNumberDigits(QStringView text);

// How many digits such a number has, its sign left out.
int wholeDigitCount(const QString &digits);

// A whole number as a query gives it back (its digits, an integer, or the
// double of an older company's column) as its digits; empty for null. A value
// that is no whole number is written as a number is.
QString wholeNumberText(const QVariant &v);

} // namespace kovra
