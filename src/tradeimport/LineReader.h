#pragma once

#include "core/FileSeal.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <deque>
#include <optional>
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

// The one line reader (kovra::LineReader) as the trade readers take it: a
// line that cannot be read (one past kMaxLine) is a LineError naming the
// line, and the next call reads the line that follows it.
class LineReader {
public:
    static constexpr qsizetype kMaxLine = kovra::LineReader::kMaxLine;

    // A file not there is refused in the reader's `missing` words (refusal()).
    LineReader(const QString &path, const MissingFileWords &missing) : m_path(path), m_missing(missing) {}
    // False when the file cannot be opened for reading. With `seal`, every
    // byte read is digested, and `seal` holds the file's seal once the last
    // line has been read (FileSeal).
    bool open(FileSeal *seal = nullptr);
    // What stood at the file's name, when that was why it was not opened
    // (a FIFO, a folder, a link of another's, nothing ...).
    const std::optional<FileRefusal> &refusal() const;
    // The next line; false at the end of the file. The view lives until the next call.
    bool next(QByteArrayView &line);
    qint64 lineNumber() const { return m_in ? m_in->lineNumber() : 0; }
    qint64 bytesRead() const { return m_in ? m_in->position() : 0; }
    qint64 size() const { return m_in ? m_in->size() : 0; }

private:
    QString m_path;
    MissingFileWords m_missing;
    std::optional<kovra::LineReader> m_in;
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
