#pragma once

#include "core/Decimal.h"
#include "core/WholeNumber.h"
#include "tradeimport/LineReader.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::tradeimport {

// One field of a trade file layout: its name and what its value may be.
struct FieldSpec {
    enum class Kind { Text, Number };
    QString name;
    Kind kind = Kind::Text;
    int width = 0;  // Text: characters (0: any); Number: digits in all
    int scale = 0;  // Number: places after the point
    bool trim = true; // false: the value is taken as read
};

// The fields of a trade file, in file order (the staging table's columns).
class FileLayout {
public:
    FileLayout(QString name, QList<FieldSpec> fields) : m_name(std::move(name)), m_fields(std::move(fields)) {}
    const QString &name() const { return m_name; }
    int size() const { return int(m_fields.size()); }
    const FieldSpec &operator[](int i) const { return m_fields[i]; }
    // The position (from 0) of a named field; throws for a name the layout lacks.
    int at(const char *name) const;

private:
    QString m_name;
    QList<FieldSpec> m_fields;
};

// The dates the exchanges' files write: a day of one or two digits, the month
// as a number or a three-letter English name (any case), the year in four
// digits, parted by a blank, "-" or "/", or run together when the month is a
// name: "15 Dec 2026", "15DEC2026", "15-Dec-2026", "15-12-2026", "15/12/2026".
std::optional<QDate> parseFileDate(QByteArrayView text);

// Strict numbers: blanks, an optional sign, digits, an optional point and
// digits; nothing else.
std::optional<Decimal> parseNumber(QByteArrayView text);
std::optional<qint64> parseWhole(QByteArrayView text);

// A number's text as Decimal::toString() writes it ("-12.5", "0"), worked out
// without big-number arithmetic when the number has at most 18 digits; false
// (nothing written) for any other number. `out` holds at least 24 bytes.
bool shortNumberText(const Decimal &value, char *out, int &length);

// A whole number wider than 64 bits (core/WholeNumber.h): an exchange's
// order number runs to 21 digits, its trade number to 22.
using kovra::kLongWholeDigits;
using kovra::longWholeText;
using kovra::LongWhole;
using kovra::parseLongWhole;

QByteArrayView trimmed(QByteArrayView v);
// A value of a file as a message quotes it: its first 40 characters, and how
// long it is when it is longer.
QString shownValue(QByteArrayView v);

// One record read through its layout: each value is checked as it is taken,
// and a value that does not fit is a LineError naming the line and the field.
class Record {
public:
    Record(const FileLayout &layout, const Fields &fields) : m_layout(layout), m_fields(fields) {}

    qint64 line() const { return m_fields.line(); }
    int count() const { return int(m_fields.size()); }
    // Requires the record to have at least `n` fields.
    void requireFields(int n) const;

    // The field as read, or trimmed when its layout says so.
    QByteArrayView raw(int i) const;
    // The text of the field (Latin-1), no longer than its width.
    QString text(int i) const;
    QString upper(int i) const { return text(i).toUpper(); }
    // The text from its `position`-th character (from 1) to its end, trimmed.
    QString from(int i, int position) const;
    // Characters `position` (from 1) to `position + length - 1` of the field.
    QString part(int i, int position, int length) const;
    // A number of the field's digits and places; empty: none.
    std::optional<Decimal> number(int i) const;
    Decimal numberOr(int i, const Decimal &empty) const;
    // A whole number (a quantity, a trade or order number); empty: none.
    std::optional<qint64> whole(int i) const;
    qint64 requiredWhole(int i) const;
    // A whole number of at most `maxDigits` digits (beyond the 18 of whole()).
    LongWhole requiredLongWhole(int i, int maxDigits) const;
    std::optional<LongWhole> longWhole(int i, int maxDigits) const; // empty: none
    // An exchange's trade number: a whole number as whole() reads it, or one
    // of more digits (within the field's width); whether it fits the trade
    // tables is checked with the leg's other values.
    LongWhole requiredTradeNumber(int i) const;
    std::optional<LongWhole> tradeNumber(int i) const; // empty: none
    Decimal requiredNumber(int i) const;
    // The date at the start of the field (its first `length` characters, or all).
    QDate date(int i, int length = -1) const;

    [[noreturn]] void fail(int i, const QString &why) const;
    [[noreturn]] void fail(const QString &why) const;

private:
    const FileLayout &m_layout;
    const Fields &m_fields;
};

} // namespace kovra::tradeimport
