/*
 * Reads a trade file line by line and cuts a line into fields that are views, not copies. open()
 * comes first; until then next() returns false. The view from next() is what split() takes, so its
 * fields die with that line at the following next(). Both report a bad line as a LineError
 * carrying its number.
 */
#include "tradeimport/LineReader.h"

#include <cstring>

namespace kovra::tradeimport {

LineError::LineError(qint64 line, const QString &reason)
    : std::runtime_error(QStringLiteral("Line %1: %2").arg(line).arg(reason).toStdString()), m_line(line), m_reason(reason)
{
}

QString LineError::message() const { return QStringLiteral("Line %1: %2").arg(m_line).arg(m_reason); }

bool LineReader::open(FileSeal *seal)
{
    m_in.emplace(m_path, m_missing, seal);
    return m_in->isOpen();
}

const std::optional<FileRefusal> &LineReader::refusal() const
{
    // A static, because the caller gets a reference that must outlive this call.
    static const std::optional<FileRefusal> none;
    return m_in ? m_in->refusal() : none;
}

bool LineReader::next(QByteArrayView &line)
{
    try {
        if (!m_in || !m_in->next())
            return false;
    } catch (const LineTooLong &e) {
        throw LineError(e.line(), LineTooLong::reason());
    }
    line = m_in->line();
    return true;
}

void Fields::split(QByteArrayView line, qint64 lineNumber, char separator, bool quotes)
{
    m_fields.clear();
    // Ends the previous split's views of undone fields, which point into these arrays.
    m_unquoted.clear();
    m_line = lineNumber;
    const char *p = line.data();
    const qsizetype n = line.size();
    qsizetype i = 0;
    qsizetype fieldStart = 0;
    // Each pass appends one field. A quote opens a field only as its first byte; later ones are
    // plain text.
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
            // With quotes on, "a,""b""",c has its closing quote at j = 8: the inner 7 bytes
            // a,""b"" become a,"b", and c follows.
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
            // Unsigned, or bytes from 0x80 up could count as negative and be refused as control
            // bytes.
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (c < 0x20 && c != '\t')
                throw LineError(lineNumber, QStringLiteral("the line holds bytes that are not text"));
            ++i;
        }
        m_fields.append(QByteArrayView(p + fieldStart, i - fieldStart));
        if (i >= n)
            return;
        // After a last separator i equals n, and the next pass appends an empty field: "a," gives
        // two.
        ++i;
        fieldStart = i;
    }
}

} // namespace kovra::tradeimport
