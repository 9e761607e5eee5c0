#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::market {

// The exchanges' end-of-day files are single-byte text, one record a line,
// fields cut at every separator with no quoting. This is the one place that
// reads and splits them, so that a faster line reader can take its place.
struct FileLine {
    qint64 number = 0; // 1 for the first line of the file
    QString text;
};

class TextFile {
public:
    // Reads the whole file (Latin-1) through the one line reader. Throws a
    // Refusal when it cannot be read: one not there in the reader's
    // `missing` words (what stands there in its place named after them), or
    // a line past the bound ("Line 3: the line is longer than 65536
    // characters").
    static TextFile read(const QString &path, const MissingFileWords &missing, const QString &fileBox = QString());

    const QList<FileLine> &lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    // The file as it was read (for an import that reads it again after its question).
    const FileSeal &seal() const { return m_seal; }

private:
    QList<FileLine> m_lines;
    FileSeal m_seal;
};

inline QStringList splitFields(const QString &line, QChar separator = QLatin1Char(','))
{
    return line.split(separator);
}

// The file the operator named, before anything is read or asked: an empty
// name, or one where nothing stands, is refused as `noName`, the reader's
// own words; an entry there that is no file to be read, in those words and
// then what it is and whose (fileToReadRefusal), with the box, title and
// icon of `noName`. The words to read the file with (TextFile::read).
[[nodiscard]] MissingFileWords requireFile(const QString &path, const Refusal &noName);

// A line the reader cannot take: "Line 12 of the file: <reason>.", and the
// import leaves everything as it was.
Refusal lineRefusal(qint64 line, const QString &reason, const QString &fileBox = QString());
// The same for a whole file ("the file is empty").
Refusal fileRefusal(const QString &reason, const QString &fileBox = QString());
QString lineRefusalText(qint64 line, const QString &reason);
// Called from a reader's catch (...) around one line: a value of the line
// that the reader's checks let through (a number past any amount, a text
// that cannot be stored) is the line's refusal; anything else goes on as it was.
[[noreturn]] void refuseLineFault(qint64 line, const QString &fileBox = QString());

// One line cut into its fields, with typed reads that refuse the line when a
// field is missing or does not read.
class Fields {
public:
    Fields(const FileLine &line, QChar separator = QLatin1Char(','), const QString &fileBox = QString());

    qint64 line() const { return m_line; }
    int count() const { return int(m_f.size()); }
    // Refuses the line when it has fewer than `n` fields.
    void need(int n, const char *layout) const;
    // Field n (1-based), as it stands; empty when the line is shorter.
    QString raw(int n) const { return n >= 1 && n <= m_f.size() ? m_f.at(n - 1) : QString(); }
    QString trimmed(int n) const { return raw(n).trimmed(); }
    // A date of the files' forms (dd-mm-yyyy, dd-MON-yyyy, dd MON yyyy, ddMONyyyy, ...).
    QDate date(int n, const char *what) const;
    // A plain decimal number; refuses anything else.
    Decimal number(int n, const char *what) const;
    // As number(), but an empty field gives no value.
    std::optional<Decimal> optionalNumber(int n, const char *what) const;
    [[noreturn]] void refuse(const QString &reason) const;

private:
    QStringList m_f;
    qint64 m_line;
    QString m_fileBox;
};

// The dates the exchanges write: those of the contract files, and the compact
// ddMONyyyy (05JAN2013).
std::optional<QDate> fileDate(const QString &text);

// The numeric value of a field where the layout takes "the number it begins
// with": leading blanks ignored, the longest leading decimal, 0 when none.
Decimal leadingValue(const QString &text);
// The position files' rule: blanks anywhere are ignored, then the longest
// leading decimal (sign, point and exponent allowed), 0 when none.
Decimal compactLeadingValue(const QString &text);

} // namespace kovra::market
