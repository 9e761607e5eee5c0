#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"
#include "core/PlainFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kovra {

// A line past the bound a reader holds (LineReader::kMaxLine): refused by
// its number, in the words every reader uses: "Line 12: the line is longer
// than 65536 characters".
class LineTooLong : public std::runtime_error {
public:
    explicit LineTooLong(qint64 line);
    qint64 line() const { return m_line; }
    // "the line is longer than 65536 characters"
    static QString reason();
    // "Line 12: the line is longer than 65536 characters"
    QString message() const;

private:
    qint64 m_line;
};

// The one reader of every file the operator names to be imported, whatever
// its reader does with the lines: lines, fields and values read as byte
// views of a fixed buffer, so that reading costs no string per field and the
// memory used is bounded whatever the file holds: the buffer (a chunk and
// the longest line taken, kMaxLine) never grows. A line past kMaxLine is
// passed over a chunk at a time, never held, and refused by its number
// (LineTooLong). Exchange files are ASCII or Latin-1; a field becomes text
// only when a value is kept (QString::fromLatin1, or
// BulkLoad::text(QByteArrayView) directly).
//
//   LineReader in(path, MissingFileWords(QStringLiteral("File does not exist")));
//   if (!in.isOpen())
//       throw ImportError(0, in.whyNot(nothingImported()));
//   Fields f;
//   try {
//       while (in.next()) {
//           if (isBlank(in.line()))
//               continue;
//           f.split(in.line(), ',');
//           if (f.size() < 4)
//               throw ImportError(in.lineNumber(), "too few fields");
//           const auto expiry = parseDate(f[3]);            // dd-mm-yyyy, dd-MON-yyyy, ...
//           const auto lot = FixedDecimal::parse(f[13]);    // exact, no string built
//           if (!expiry || !lot)
//               throw ImportError(in.lineNumber(), "...");
//           load.beginRow(in.lineNumber());
//           load.text(f.trimmed(2));                        // db::BulkLoad takes the bytes as they are
//           load.date(*expiry);
//           load.number(*lot);
//       }
//   } catch (const LineTooLong &e) {
//       throw ImportError(e.line(), e.message());
//   }
//
// A view handed out by line() or Fields stays valid until the next call of next().
class LineReader {
public:
    // The most characters of a line taken, without its end ("\n" or "\r\n").
    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr qsizetype kChunk = 4 * 1024 * 1024;

    // Opens the file through the one open (PlainFile); check isOpen(). A
    // file not there is refused in the reader's `missing` words (refusal()).
    // With `seal`, every byte read is digested, and `seal` holds the file's
    // seal once the last line has been read (FileSeal). `chunk`: the bytes
    // read at a time.
    LineReader(const QString &path, const MissingFileWords &missing, FileSeal *seal = nullptr, qsizetype chunk = kChunk);
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader();

    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_file.errorString(); }
    // Why the file was not opened: what stood at its name, nothing there
    // included, in the reader's words (fileToReadRefusal()).
    const std::optional<FileRefusal> &refusal() const { return m_file.refusal(); }
    // Those words with `outcome` ("nothing was imported"), else the system's error.
    QString whyNot(const QString &outcome) const { return m_file.whyNot(outcome); }

    // Moves to the next line; false at the end of the file. Throws
    // LineTooLong for a line past kMaxLine, after passing over it: the next
    // call reads the line that follows. Throws std::runtime_error when the
    // file cannot be read.
    bool next();
    // next(), with a line past the bound refused as the reader refuses its
    // lines: `refuse(const LineTooLong &)` throws the reader's refusal.
    template <typename Refuse>
    bool next(Refuse &&refuse)
    {
        try {
            return next();
        } catch (const LineTooLong &e) {
            refuse(e);
            throw;
        }
    }
    // The current line without its end ("\n", "\r\n"; trailing "\r"s dropped).
    QByteArrayView line() const { return m_line; }
    // The current line's number, from 1.
    qint64 lineNumber() const { return m_lineNumber; }
    // Bytes of the file read up to the end of the current line, and the file's size (for progress).
    qint64 position() const { return m_consumed; }
    qint64 size() const { return m_size; }

private:
    bool fill();
    [[noreturn]] void passLongLine();
    void take(qsizetype length, qsizetype ending);

    PlainFile m_file;
    std::unique_ptr<FileDigest> m_digest;
    FileSeal *m_seal = nullptr;
    qint64 m_size = 0;
    QByteArray m_buffer;
    qsizetype m_begin = 0; // first unread byte
    qsizetype m_end = 0;   // end of the bytes held
    bool m_eof = false;
    QByteArrayView m_line;
    qint64 m_lineNumber = 0;
    qint64 m_consumed = 0;
};

// The fields of a line, split at a one-byte separator (no quoting): views into
// the line. One Fields is reused line after line, so splitting allocates nothing.
class Fields {
public:
    Fields() = default;
    Fields(QByteArrayView line, char separator) { split(line, separator); }
    void split(QByteArrayView line, char separator);

    qsizetype size() const { return qsizetype(m_fields.size()); }
    // The field as it stands, and without surrounding blanks (spaces and tabs).
    QByteArrayView operator[](qsizetype i) const { return m_fields[size_t(i)]; }
    QByteArrayView trimmed(qsizetype i) const;

private:
    std::vector<QByteArrayView> m_fields;
};

// A view without leading and trailing spaces, tabs and line ends.
QByteArrayView trimmedView(QByteArrayView v);
// True when a line holds nothing but blanks.
bool isBlank(QByteArrayView line);
// The lines of bytes held whole, as views into them, each without its "\n"
// or "\r\n"; a final line end starts no further line.
std::vector<QByteArrayView> splitLines(QByteArrayView all);
// A Latin-1 field as text.
inline QString latin1(QByteArrayView v) { return QString::fromLatin1(v); }

// A decimal as a file writes it, held exactly as whole units of 10^-scale:
// "-12.50" is {-1250, 2}. Up to 18 significant digits; parsed and written
// without building a string (db::BulkLoad takes it as it is).
struct FixedDecimal {
    qint64 units = 0;
    int scale = 0; // places after the point, 0..18

    // Strict text, as Decimal::parse: optional sign, digits, optional point
    // and digits, at least one digit, blanks around. Nothing when the text is
    // not such a number or has more than 18 significant digits (then
    // Decimal::parse reads it exactly).
    static std::optional<FixedDecimal> parse(QByteArrayView text);

    // The value with the fewest places that hold it exactly; nothing when it
    // needs more than 18 places or 18 digits.
    static std::optional<FixedDecimal> fromDecimal(const Decimal &value);

    bool isZero() const { return units == 0; }
    Decimal toDecimal() const;
    // Writes "-12.50" (the scale's places kept) into `out`, which holds at
    // least 22 bytes; returns the length.
    int write(char *out) const;
    QString toString() const;
};

// The number of a field, exactly: the fast path above, else Decimal::parse.
std::optional<Decimal> parseDecimal(QByteArrayView text);
// Optional sign and digits, blanks around; nothing on overflow.
std::optional<qint64> parseInteger(QByteArrayView text);
// A number as a database hands it back as text, exponent text ("2.5e-06")
// too, without building a string: units / 10^places with trailing zeros
// dropped; nothing for empty text and for what needs more than 18 digits.
std::optional<FixedDecimal> fixedOfText(QByteArrayView text);

// A date as exchange files write it: dd-mm-yyyy and dd-MON-yyyy read on a
// fast path; also dd/mm/yyyy, d-m-yyyy, dd-MON-yy, dd MON yyyy, dd.mm.yyyy and
// yyyy-mm-dd (separators "-", "/", " " or "."), month names of three or more
// letters in any case, two-digit years 00-49 as 20xx and 50-99 as 19xx;
// blanks around. Nothing when the text is no real date.
std::optional<QDate> parseDate(QByteArrayView text);

} // namespace kovra
