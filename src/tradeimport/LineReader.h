#pragma once

#include "core/FileSeal.h"
#include "core/PlainFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <deque>
#include <memory>
#include <stdexcept>

namespace kovra::tradeimport {

// A line of a trade file that cannot be read: its number and why.
class LineError : public std::runtime_error {
public:
    LineError(qint64 line, const QString &reason);
    qint64 line() const { return m_line; }
    const QString &reason() const { return m_reason; }
    // "Line 12: ..." as the operator reads it.
    QString message() const;

private:
    qint64 m_line;
    QString m_reason;
};

// Reads a text file line by line as byte views into a large buffer: no copy
// per line. A line ends at LF (a CR before it is dropped); the last line needs
// no end. A line longer than kMaxLine, or one that holds bytes that are not
// text (NUL and other control characters but tab), is a LineError naming the
// line; after a line too long the next call reads the line that follows it.
class LineReader {
public:
    static constexpr qsizetype kMaxLine = 64 * 1024;

    explicit LineReader(const QString &path);
    // False when the file cannot be opened for reading. With `seal`, every
    // byte read is digested, and `seal` holds the file's seal once the last
    // line has been read (FileSeal).
    bool open(FileSeal *seal = nullptr);
    // What stood at the file's name, when that was why it was not opened
    // (a FIFO, a folder, a link of another's ...).
    const std::optional<FileRefusal> &refusal() const { return m_file.refusal(); }
    // The next line; false at the end of the file. The view lives until the next call.
    bool next(QByteArrayView &line);
    qint64 lineNumber() const { return m_line; }
    qint64 bytesRead() const { return m_consumed; }
    qint64 size() const { return m_size; }

private:
    bool fill();
    [[noreturn]] void skipLongLine();

    PlainFile m_file;
    std::unique_ptr<FileDigest> m_digest;
    FileSeal *m_seal = nullptr;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    qint64 m_line = 0;
    qint64 m_consumed = 0;
    qint64 m_size = 0;
    bool m_eof = false;
};

// The fields of one line, split at a separator. Quotes are honoured only
// when asked: a field enclosed in double quotes may then hold separators, and
// a doubled quote inside stands for one. A quote left open is a LineError.
class Fields {
public:
    void split(QByteArrayView line, qint64 lineNumber, char separator = ',', bool quotes = false);
    qsizetype size() const { return m_fields.size(); }
    QByteArrayView operator[](qsizetype i) const { return i < m_fields.size() ? m_fields[i] : QByteArrayView(); }
    qint64 line() const { return m_line; }

private:
    QVarLengthArray<QByteArrayView, 96> m_fields;
    std::deque<QByteArray> m_unquoted; // fields that needed their doubled quotes undone
    qint64 m_line = 0;
};

} // namespace kovra::tradeimport
