/*
 * Hands a file's bytes to an XML reader while following which piece of the document they stand in,
 * and ends them early when a piece grows too long. readData() fetches a block, follow() walks it
 * byte by byte, and begin() restarts the count at a new piece. The position is kept in members, so
 * a piece may run over several blocks. Once m_done is set no more bytes come.
 */
#include "core/XmlFile.h"

namespace kovra {

namespace xmlfile_detail {

const char *pieceName(int piece)
{
    // Indexed by the value of XmlFile::Piece: the order here must follow that enum.
    static const char *const names[] = {"a text",          "an element's tag", "a declaration", "a declaration",  "an element's tag",
                                        "a comment",       "a CDATA section",  "an instruction", "a declaration"};
    return names[piece];
}

} // namespace xmlfile_detail

XmlFile::XmlFile(const QString &path, const MissingFileWords &missing) : m_file(path, missing)
{
    // This device opens only when the file did. The file is read unbuffered, as QIODevice already
    // buffers on this side.
    if (m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        QIODevice::open(QIODevice::ReadOnly);
}

// The end is known only after a read that gives nothing, so one byte more is announced until then;
// with 0 the reader would take atEnd() for true too early.
qint64 XmlFile::bytesAvailable() const { return (m_done ? 0 : 1) + QIODevice::bytesAvailable(); }

qint64 XmlFile::readData(char *data, qint64 max)
{
    if (m_done)
        return -1;
    if (max <= 0)
        return 0; // a look for the end, asking for nothing
    const qint64 got = m_file.read(data, max);
    if (got < 0)
        m_fault = QStringLiteral("the file %1 cannot be read: %2").arg(m_file.path(), m_file.errorString());
    if (got <= 0) {
        m_done = true;
        return -1;
    }
    const qint64 given = follow(data, got);
    if (given < got)
        m_done = true;
    // When the very first byte of a block is refused, the end is told at once, since 0 would only
    // mean that nothing came this time.
    return given == 0 && m_done ? -1 : given;
}

void XmlFile::begin(Piece piece)
{
    m_piece = piece;
    m_chars = piece == Piece::Open ? 1 : 0; // the "<" is the tag's
    m_pieceLine = m_line;
    m_quote = 0;
    m_depth = 0;
}

qint64 XmlFile::follow(const char *p, qint64 n)
{
    for (qint64 i = 0; i < n; ++i) {
        // Bytes 10xxxxxx continue a character and are not counted, so "é" (C3 A9) counts once and
        // the cut falls before a whole character. Exactly kMaxPiece characters still pass.
        const char c = p[i];
        // a character is counted by its first byte (UTF-8)
        if ((uchar(c) & 0xC0) != 0x80 && ++m_chars > kMaxPiece) {
            m_fault = QStringLiteral("%1 at line %2 is longer than %3 characters")
                          .arg(QLatin1String(xmlfile_detail::pieceName(int(m_piece))))
                          .arg(m_pieceLine)
                          .arg(kMaxPiece);
            return i;
        }
        switch (m_piece) {
        case Piece::Text:
            if (c == '<')
                begin(Piece::Open);
            break;
        case Piece::Open:
            m_piece = c == '!' ? Piece::Bang : c == '?' ? Piece::Instruction : Piece::Tag;
            if (c == '>')
                begin(Piece::Text);
            break;
        case Piece::Bang:
            m_piece = c == '-' ? Piece::BangDash : c == '[' ? Piece::CData : Piece::Declaration;
            if (c == '>')
                begin(Piece::Text);
            break;
        case Piece::BangDash:
            m_piece = c == '-' ? Piece::Comment : Piece::Declaration;
            if (c == '>')
                begin(Piece::Text);
            break;
        case Piece::Tag:
        case Piece::Declaration:
            // a value may hold any of the bytes that end a tag
            if (m_quote) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '[' && m_piece == Piece::Declaration) {
                ++m_depth; // a document type's own declarations are a piece of it
            } else if (c == ']' && m_piece == Piece::Declaration) {
                --m_depth;
            } else if (c == '>' && m_depth <= 0) {
                // In <!DOCTYPE a [<!ELEMENT a ANY>]> the first ">" is met at depth 1 and passed
                // over, the last at depth 0 ends the piece.
                begin(Piece::Text);
            }
            break;
        case Piece::Comment:
            if (c == '>' && m_last[0] == '-' && m_last[1] == '-')
                begin(Piece::Text);
            break;
        case Piece::CData:
            if (c == '>' && m_last[0] == ']' && m_last[1] == ']')
                begin(Piece::Text);
            break;
        case Piece::Instruction:
            if (c == '>' && m_last[1] == '?')
                begin(Piece::Text);
            break;
        }
        // Shifted after the switch, so that the cases above see the two bytes before c, even when
        // an end such as "-->" is split between blocks.
        m_last[0] = m_last[1];
        m_last[1] = c;
        // Counted last, so a text that opens with a line break is reported at the line of the tag
        // before it.
        if (c == '\n')
            ++m_line;
    }
    return n;
}

} // namespace kovra
