#pragma once

#include "core/PlainFile.h"

#include <QIODevice>
#include <QString>

#include <optional>

namespace kovra {

// A file the operator names that is XML, as an XML reader (QXmlStreamReader)
// takes it: read through the one open (PlainFile) a block at a time as the
// reader asks, whatever the file's line breaks, so that no more of the file
// is held than the reader's blocks and one piece of the document. What one
// piece may hold is bounded, kMaxPiece characters: an element's tag with its
// attributes, a text between two tags, a comment, a CDATA section, an
// instruction or a declaration (a document type with all it declares)
// longer than that ends the bytes there, for whatever the XML reader makes
// of that end; fault() then says why, which the caller asks before it
// believes its reader ("a text at line 3 is longer than 65536 characters").
class XmlFile : public QIODevice {
public:
    static constexpr qsizetype kMaxPiece = 64 * 1024;

    // Opens the file; check opened(). A file not there is refused in the
    // reader's `missing` words (refusal()).
    XmlFile(const QString &path, const MissingFileWords &missing);
    bool opened() const { return m_file.isOpen(); }
    // What stood at the file's name, when that was why it was not opened.
    const std::optional<FileRefusal> &refusal() const { return m_file.refusal(); }
    // Those words with `outcome` ("nothing was imported"), else the system's error.
    QString whyNot(const QString &outcome) const { return m_file.whyNot(outcome); }

    // Why the bytes ended before the file did: a piece past kMaxPiece, or
    // the file's read error. Empty when the whole file was handed over.
    const QString &fault() const { return m_fault; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    // What the bytes handed over stand in.
    enum class Piece { Text, Open, Bang, BangDash, Tag, Comment, CData, Instruction, Declaration };
    // Follows the pieces through `n` bytes: how many of them may be handed
    // over (all, or those before a piece passed its bound).
    qint64 follow(const char *p, qint64 n);
    void begin(Piece piece);

    PlainFile m_file;
    Piece m_piece = Piece::Text;
    qsizetype m_chars = 0;   // characters of the current piece so far
    qint64 m_pieceLine = 1;  // the line the current piece began on
    qint64 m_line = 1;       // the line of the next byte
    char m_quote = 0;        // the quote a tag's or declaration's value is open in
    int m_depth = 0;         // of a declaration's brackets
    char m_last[2] = {0, 0}; // the two bytes before, for the ends "-->", "]]>" and "?>"
    bool m_done = false;
    QString m_fault;
};

} // namespace kovra
