#include "tradeimport/LineReader.h"

#include <cstring>

namespace kovra::tradeimport {

LineError::LineError(qint64 line, const QString &reason)
    : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(reason).toStdString()), m_line(line), m_reason(reason)
{
}

QString LineError::message() const { return QStringLiteral("Line %1: %2").arg(m_line).arg(m_reason); }

namespace linereader_detail {
constexpr qsizetype kChunk = 4 * 1024 * 1024;
} // namespace linereader_detail
using namespace linereader_detail;

LineReader::LineReader(const QString &path) : m_file(path) {}

bool LineReader::open(FileSeal *seal)
{
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    m_size = m_file.size();
    if (seal) {
        m_digest = std::make_unique<FileDigest>(m_file.handle());
        m_seal = seal;
    }
    m_buffer.resize(kChunk + LineReader::kMaxLine);
    return true;
}

bool LineReader::fill()
{
    if (m_eof)
        return false;
    // Keep the unfinished line at the front, then read behind it.
    const qsizetype rest = m_end - m_pos;
    if (rest > 0 && m_pos > 0)
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(rest));
    m_pos = 0;
    m_end = rest;
    const qint64 got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got <= 0) {
        m_eof = true;
        if (m_digest)
            *m_seal = m_digest->finish();
        return false;
    }
    if (m_digest)
        m_digest->add(QByteArrayView(m_buffer.constData() + m_end, got));
    m_end += got;
    return true;
}

void LineReader::skipLongLine()
{
    // Passed over whole, a buffer at a time: the next call reads the line
    // after it, and a line of any length costs its length once.
    for (;;) {
        const char *start = m_buffer.constData() + m_pos;
        const qsizetype available = m_end - m_pos;
        const void *nl = available > 0 ? std::memchr(start, '\n', size_t(available)) : nullptr;
        if (nl) {
            const qsizetype len = static_cast<const char *>(nl) - start + 1;
            m_pos += len;
            m_consumed += len;
            break;
        }
        m_consumed += available;
        m_pos = m_end;
        if (!fill())
            break; // the file's last line
    }
    ++m_line;
    throw LineError(m_line, QStringLiteral("the line is longer than %1 characters").arg(kMaxLine));
}

bool LineReader::next(QByteArrayView &line)
{
    for (;;) {
        const char *start = m_buffer.constData() + m_pos;
        const qsizetype available = m_end - m_pos;
        const void *nl = available > 0 ? std::memchr(start, '\n', size_t(available)) : nullptr;
        if (nl) {
            const qsizetype len = static_cast<const char *>(nl) - start;
            if (len > kMaxLine)
                skipLongLine();
            ++m_line;
            m_pos += len + 1;
            m_consumed += len + 1;
            line = QByteArrayView(start, len > 0 && start[len - 1] == '\r' ? len - 1 : len);
            return true;
        }
        if (available > kMaxLine)
            skipLongLine();
        if (!fill()) {
            // The last line, without an end.
            if (m_end - m_pos <= 0)
                return false;
            start = m_buffer.constData() + m_pos;
            const qsizetype len = m_end - m_pos;
            ++m_line;
            m_pos = m_end;
            m_consumed += len;
            line = QByteArrayView(start, len > 0 && start[len - 1] == '\r' ? len - 1 : len);
            return true;
        }
    }
}

void Fields::split(QByteArrayView line, qint64 lineNumber, char separator, bool quotes)
{
    m_fields.clear();
    m_unquoted.clear();
    m_line = lineNumber;
    const char *p = line.data();
    const qsizetype n = line.size();
    qsizetype i = 0;
    qsizetype fieldStart = 0;
    for (;;) {
        // A quoted field: from its opening quote to the quote that closes it.
        if (quotes && i < n && p[i] == '"') {
            qsizetype j = i + 1;
            bool doubled = false;
            for (;;) {
                if (j >= n)
                    throw LineError(lineNumber, QStringLiteral("a quote is left open"));
                const unsigned char c = static_cast<unsigned char>(p[j]);
                if (c < 0x20 && c != '\t')
                    throw LineError(lineNumber, QStringLiteral("the line holds bytes that are not text"));
                if (c == '"') {
                    if (j + 1 < n && p[j + 1] == '"') {
                        doubled = true;
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            QByteArrayView inner(p + i + 1, j - i - 1);
            if (doubled) {
                QByteArray undone = inner.toByteArray();
                undone.replace("\"\"", "\"");
                m_unquoted.push_back(std::move(undone));
                inner = QByteArrayView(m_unquoted.back());
            }
            i = j + 1;
            // Blanks may follow the closing quote; anything else is a broken field.
            while (i < n && p[i] == ' ')
                ++i;
            if (i < n && p[i] != separator)
                throw LineError(lineNumber, QStringLiteral("text follows a closing quote"));
            m_fields.append(inner);
            if (i >= n)
                return;
            ++i;
            fieldStart = i;
            continue;
        }
        while (i < n && p[i] != separator) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c < 0x20 && c != '\t')
                throw LineError(lineNumber, QStringLiteral("the line holds bytes that are not text"));
            ++i;
        }
        m_fields.append(QByteArrayView(p + fieldStart, i - fieldStart));
        if (i >= n)
            return;
        ++i;
        fieldStart = i;
    }
}

} // namespace kovra::tradeimport
