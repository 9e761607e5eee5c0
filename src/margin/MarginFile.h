#pragma once

#include "core/PlainFile.h"

#include "core/Decimal.h"
#include "core/LineReader.h"
#include "core/Refusal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace kovra::margin {

// A margin file as the exchanges write it: single-byte text, one record a
// line, fields cut at every comma with no quoting. The whole file is read
// once, through the one line reader; lines and fields are views into the
// lines kept, so reading costs no string per field. This small layer is the
// only place that reads and splits the files.
class MarginFile {
public:
    // Reads the file. A file that cannot be read (one not there in the
    // reader's `missing` words), or a line past the reader's bound, is
    // refused, naming it; the refusal focuses `box`.
    static MarginFile read(const QString &path, const MissingFileWords &missing, const QString &box);

    // The file's name without its folder.
    const QString &name() const { return m_name; }
    const QString &box() const { return m_box; }
    // The file's lines, each ended by "\n", which every line is a view of (shared, never copied).
    const QByteArray &bytes() const { return m_bytes; }
    qsizetype lineCount() const { return qsizetype(m_lines.size()); }
    // Line n, from 1, without its end ("\n" or "\r\n").
    QByteArrayView line(qsizetype n) const { return m_lines[size_t(n - 1)]; }

    // "<file>, line <n>: <reason>.\nNothing was imported."
    [[noreturn]] void refuseLine(qint64 n, const QString &reason) const;
    // "<file>: <reason>.\nNothing was imported."
    [[noreturn]] void refuseFile(const QString &reason) const;

private:
    QByteArray m_bytes;
    std::vector<QByteArrayView> m_lines;
    QString m_name;
    QString m_box;
};

// The fields of one line, numbered from 1 as the layouts number them.
class Fields {
public:
    Fields(const MarginFile &file, qint64 line);

    qint64 line() const { return m_line; }
    int count() const { return int(m_fields.size()); }
    // Refuses the line when it has fewer than `n` fields.
    void need(int n, const char *layout) const;
    // Field n as it stands (empty beyond the last field).
    QByteArrayView raw(int n) const;
    QString text(int n) const { return QString::fromLatin1(raw(n)); }
    QString trimmed(int n) const { return text(n).trimmed(); }

    // An amount read as the number the field begins with: blanks are skipped,
    // then an optional sign, digits, a decimal point and an exponent; 0 when
    // the field does not begin with a number.
    Decimal amount(int n) const;
    // A number the database converts: empty gives none, anything but a number
    // refuses the line.
    std::optional<Decimal> converted(int n, const char *what) const;
    // A number that must be there.
    Decimal plain(int n, const char *what) const;
    // A date of one of the files' forms; refuses anything else.
    QDate date(int n, const char *what, bool shortYear = false) const;

    [[noreturn]] void refuse(const QString &reason) const { m_file.refuseLine(m_line, reason); }

private:
    const MarginFile &m_file;
    qint64 m_line;
    std::vector<QByteArrayView> m_fields;
};

// What leadingNumber and strictNumber throw for a number past any amount
// (more whole digits than a Decimal holds); Fields refuses its line.
class NumberTooLarge : public std::range_error {
public:
    NumberTooLarge() : std::range_error("number too large") {}
};

// The number a text begins with, as above.
Decimal leadingNumber(QByteArrayView text);
// A number written as nothing but an optional sign, digits and at most one
// point, with at least one and at most 17 digits: its exact value; none for
// any other text (which leadingNumber and strictNumber read in full).
std::optional<FixedDecimal> plainDigits(QByteArrayView text);
// A whole number as text (sign, digits, point, exponent, blanks around); none otherwise.
std::optional<Decimal> strictNumber(QByteArrayView text);
// The dates of the margin files: dd-mm-yyyy, dd/mm/yyyy, dd.mm.yyyy,
// dd-MON-yyyy, dd MON yyyy, ddMONyyyy and yyyy-mm-dd; with `shortYear` only
// dd-mm-yy (20yy). None for anything that is no real date.
std::optional<QDate> fileDate(QByteArrayView text, bool shortYear = false);

} // namespace kovra::margin
