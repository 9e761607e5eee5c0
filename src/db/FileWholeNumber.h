#pragma once

// How a company file holds a long whole number: a column of more than 18
// whole digits and no places (an exchange's order and trade numbers, a
// phone number), which no double holds exactly. Every writer and reader of
// such a column goes through here: the write rule of the program's
// statements (kovra_whole), the bulk load, the keyed update, a bound
// WholeNumber or whole Decimal, the reads of a query, the upgrade and the
// column's check.
//
// - From -9223372036854775807 to 9223372036854775807: a 64-bit INTEGER.
// - From 9223372036854775808 up to the column's digits (22 at most): its
//   digits, zero-padded to 22, as a BLOB ("0100000000000000008001"). The
//   column's INTEGER affinity turns a text of digits into a double, digits
//   lost; a blob stays as it is. The engine orders every blob after every
//   integer and blobs byte by byte, so that ORDER BY, MIN, MAX, a join or an
//   index of the column orders and compares by value in any SQLite client.
//   Each number has one form, whatever column holds it.
// - Anything else is refused at its write, naming the column and the value:
//   a text that is no number, a number past the column's digits, and, in
//   the file's limit words (a server company keeps them), a negative number
//   past 64 bits and a number of more than 22 digits. The column's check
//   refuses the same from any other client.

#include "core/WholeNumber.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace kovra::db {

// The digits of a long whole number the file keeps past 64 bits.
inline constexpr int kFileWholeDigits = 22;

class FileWhole {
public:
    // The form the file keeps `v` in; nothing where it keeps none.
    static std::optional<FileWhole> of(LongWhole v);

    bool isInteger() const { return m_digits[0] == 0; }
    qint64 integer() const { return m_integer; }
    // The 22 digits of a number past 64 bits.
    QByteArrayView digits() const { return QByteArrayView(m_digits, kFileWholeDigits); }
    // As a value bound to a statement: a qint64, or the digits as a QByteArray (a blob).
    QVariant bindable() const;

private:
    qint64 m_integer = 0;
    char m_digits[kFileWholeDigits] = {};
};

// The number a blob of the file's form stands for; nothing for other bytes.
std::optional<LongWhole> fileWholeOfDigits(QByteArrayView bytes);
// Such a blob's digits without their leading zeros, as a view into it; the
// bytes as they are otherwise.
QByteArrayView fileWholeShown(QByteArrayView bytes);
// A value read from a company file: a long whole number's blob as the text
// of its digits (as a server company gives a number), others as they are.
QVariant fileWholeRead(const QVariant &v);

// The write rule of a long whole number's column `column` of `whole`
// digits: the form the file keeps the value in, a whole number rounded half
// away from zero as the server rounds it. Throws DbError (bad input) naming
// the column and the value: a text that is no number
// (DbError::noNumber), a number past the column's digits (as the bulk load
// words it), or one the file cannot keep (DbError::beyondFileLimit).
FileWhole fileWholeFor(LongWhole v, int whole, const QString &column);
// The same for a value's text: digits, a sign, places, an exponent.
FileWhole fileWholeForText(QByteArrayView text, int whole, const QString &column);
// The same for a statement's value (an integer, a double, a text, a blob of the form).
FileWhole fileWholeForValue(sqlite3_value *v, int whole, const QString &column);

// Whether a text is a number as a number column takes it: blanks around
// it, a sign, digits with a point and places, an exponent.
bool isNumberText(QByteArrayView text);

// A long whole number's column on the company file: its type and check.
QString fileWholeColumnType(const QString &column, int whole);
// The whole digits of the column whose check `checkName` is (the refusal
// of a check names it), and the column; nothing for another check.
std::optional<std::pair<QString, int>> fileWholeCheckOf(const QString &checkName);
// The digits of a long whole number's column whose type text is `type`
// (as fileWholeColumnType writes it); -1 for any other type.
int fileWholeDigitsOf(const QString &type, const QString &column);
// A long whole number's column as a table's text declares it: its type text
// ("INTEGER CONSTRAINT ..."), by which the dictionary tells its form; empty
// where the column is declared otherwise.
QString fileWholeDeclared(const QString &tableSql, const QString &column);

// A statement's value as a long whole number: an integer, or a blob of the
// file's form. False for any other.
bool sqliteWholeOf(sqlite3_value *v, LongWhole &out);
// The file's form as a function's result.
void sqliteWholeResult(sqlite3_context *ctx, const FileWhole &w);

// kovra_whole(value, whole digits, column): the write rule above, on the
// connection.
void addFileWholeFunctions(sqlite3 *handle);

} // namespace kovra::db
