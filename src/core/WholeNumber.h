#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

namespace kovra {

// Trade and order numbers: whole numbers that run past what a 64-bit integer,
// a double or a Decimal holds (an exchange's files give them room for 22
// digits), kept exactly as their digits, or as a 128-bit whole number.

using LongWhole = __int128;
// The most digits parseLongWhole() takes.
inline constexpr int kLongWholeDigits = 38;
// Blanks, an optional sign and at most `maxDigits` digits; nothing else.
std::optional<LongWhole> parseLongWhole(QByteArrayView text, int maxDigits);
// The number's digits, with "-" before a negative one.
QString longWholeText(LongWhole value);

// The digits of the whole number a text writes (blanks around it, an optional
// sign, digits, and optionally a point followed by zeros only), without
// leading zeros and with "-" before a negative one; nothing for any other text.
std::optional<QString> wholeNumberDigits(QStringView text);

// How many digits such a number has, its sign left out.
int wholeDigitCount(const QString &digits);

// A trade or order number given to a statement as a value: bound as the
// whole number it is on every engine, however long (a server's numeric, a
// company file's integer or digits), so that it compares with such a column
// and its index serves the comparison. Its text binds as a text.
struct WholeNumber {
    LongWhole value = 0;
    friend bool operator==(const WholeNumber &, const WholeNumber &) = default;
};
// The value of a statement for a whole number.
QVariant wholeNumberValue(LongWhole v);
// The value for the whole number a text writes (see wholeNumberDigits);
// nothing for a text that writes none.
std::optional<QVariant> wholeNumberValue(QStringView text);

// A whole number as a query gives it back (its digits, an integer, or the
// double of an older company's column) as its digits; empty for null. A value
// that is no whole number is written as a number is.
QString wholeNumberText(const QVariant &v);

} // namespace kovra

Q_DECLARE_METATYPE(kovra::WholeNumber)
