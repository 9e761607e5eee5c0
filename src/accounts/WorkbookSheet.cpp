/*
 * Reads the first sheet of a workbook into rows of QVariant, choosing the reader by the file's
 * extension. An .xlsx is opened as a zip package: shared strings and date styles are loaded first,
 * because the sheet's cells refer to both by index, then the sheet part is unpacked and parsed.
 * SheetScanner tries that part first; where it gives up, readSheetXml reads the same bytes from
 * the start and yields the rows or the refusal. Both parsers share cellValue and putCell but keep
 * their own row and column counting, so a change to the counting belongs in both.
 */
#include "accounts/WorkbookSheet.h"

#include "core/Decimal.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "market/Workbook.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <cstring>
#include <optional>
#include <vector>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/unzip.h>

namespace kovra::accounts {

namespace workbooksheet {

// Builds the refusal and leaves the throw to the caller. The two-argument arg() replaces both
// markers in one pass, so a file name that itself contains "%2" comes out unchanged.
Refusal unreadable(const QString &path, const QString &why, const QString &fileBox)
{
    return Refusal(QStringLiteral("The file %1 is not an Excel workbook that can be read (%2).\nNothing was imported.")
                       .arg(path, why),
                   fileBox);
}

// A cell's text as a part writes it: UTF-8 and character references, at
// most ten bytes to a character ("&#x10FFFF;"). A run past this holds more
// characters than a cell may.
constexpr qsizetype kMaxRun = 10 * market::kMaxCellText;
// 1 MiB, the step by which a part is unpacked. The run length is checked after each step, so an
// overlong text is noticed at most one chunk after it passes the limit.
constexpr qint64 kChunk = 1 << 20;

// Why a part is refused whose text from `at` on passed kMaxRun: the cell it
// stands in, as the last cell tag before it names it, else the part.
QString longTextReason(const QString &part, const QByteArray &read, qsizetype at)
{
    // Takes a namespace prefix and other attributes before r: <x:c s="2" r="B7"> gives B7.
    static const QRegularExpression cell(QStringLiteral(R"(<(?:\w+:)?c\b[^>]*\br\s*=\s*["']([A-Z]{1,3}[0-9]{1,7})["'])"));
    // The search covers the 4096 bytes before the text, which is enough for the cell's tag and the
    // tags between it and the text. The last match wins, being the nearest cell before `at`. The
    // bytes are read as Latin-1, one character to a byte, so a window that starts inside a UTF-8
    // sequence does no harm to the match.
    const qsizetype from = std::max<qsizetype>(0, at - 4096);
    QString ref;
    for (auto it = cell.globalMatch(QString::fromLatin1(read.constData() + from, at - from)); it.hasNext();)
        ref = it.next().captured(1);
    // A part without cell tags, such as the shared strings, leaves ref empty and is named itself.
    if (!ref.isEmpty())
        return QStringLiteral("its cell %1 is longer than %2 characters").arg(ref).arg(market::kMaxCellText);
    return QStringLiteral("%1 holds a text longer than %2 characters").arg(part).arg(market::kMaxCellText);
}

// An open .xlsx package from which parts are read by name. The zip object reads through m_file, so
// m_file is declared first: it is built before m_zip and destroyed after it. The package has one
// current part, which has() and read() both move.
class XlsxPackage {
public:
    XlsxPackage(const QString &path, const MissingFileWords &missing, const QString &fileBox)
        : m_file(path, missing), m_zip(&m_file), m_path(path), m_box(fileBox)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw Refusal(notOpenedText(m_file.refusal(), nothingImported(),
                                        QStringLiteral("The file %1 cannot be read: %2.\nNothing was imported.").arg(path, m_file.errorString())),
                          fileBox);
        if (!m_zip.open(QuaZip::mdUnzip))
            throw unreadable(path, QStringLiteral("it is no zip package"), fileBox);
    }
    // Besides answering, this makes the part the current one. read() selects its part again, so
    // nothing depends on which has() call came last.
    bool has(const QString &name) { return m_zip.setCurrentFile(name); }
    // The part unpacked, a chunk at a time: a text of more than kMaxRun
    // bytes without markup, which holds more than a cell may, is refused as
    // it comes, never held whole.
    QByteArray read(const QString &name)
    {
        if (!m_zip.setCurrentFile(name))
            throw unreadable(m_path, QStringLiteral("%1 is missing").arg(name), m_box);
        QuaZipFile f(&m_zip);
        if (!f.open(QIODevice::ReadOnly))
            throw unreadable(m_path, QStringLiteral("%1 cannot be read").arg(name), m_box);
        QByteArray out;
        qsizetype run = 0; // bytes since the last '<'
        for (;;) {
            const qsizetype at = out.size();
            out.resize(at + kChunk);
            const qint64 got = f.read(out.data() + at, kChunk);
            // Cuts the buffer back to the bytes that arrived; a got of -1 on failure counts as
            // none.
            out.resize(at + std::max<qint64>(got, 0));
            if (got <= 0)
                break;
            // Searching backwards finds the last '<' of the chunk, and the run is what follows it:
            // a chunk ending in "<v>12" leaves a run of 4. Without a '<' the whole chunk is added
            // to the run carried over from the chunks before, so a text that spans chunks is
            // measured in full. A long text that ends within its chunk is not seen here; the
            // parsers check each finished cell, and sharedStrings each item, against kMaxCellText.
            const void *lt = ::memrchr(out.constData() + at, '<', size_t(got));
            run = lt ? out.constData() + at + got - static_cast<const char *>(lt) - 1 : run + got;
            if (run > kMaxRun)
                throw unreadable(m_path, longTextReason(name, out, out.size() - run), m_box);
        }
        // The loop ends alike at the end of the part and on a failed read, so the zip error tells
        // the two apart. Without this check a part cut short would be returned as if complete.
        if (f.getZipError() != UNZ_OK)
            throw unreadable(m_path, QStringLiteral("%1 cannot be read").arg(name), m_box);
        return out;
    }
    [[noreturn]] void refuse(const QString &why) const { throw unreadable(m_path, why, m_box); }

private:
    PlainFile m_file; // before the package read from it
    QuaZip m_zip;
    QString m_path, m_box;
};

// The texts in the order they stand in the part, since a cell names its text by position. A
// package without the part gives an empty list.
QStringList sharedStrings(XlsxPackage &p)
{
    QStringList out;
    if (!p.has(QStringLiteral("xl/sharedStrings.xml")))
        return out;
    QXmlStreamReader x(p.read(QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inItem = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            inItem = true;
            current.clear();
        } else if (x.isStartElement() && x.name() == QLatin1String("t") && inItem) {
            // An item with mixed formatting splits its text over several t elements, which are
            // joined: "Ab" and "cd" become "Abcd".
            current += x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
            if (current.size() > market::kMaxCellText)
                p.refuse(QStringLiteral("its shared text %1 is longer than %2 characters").arg(out.size() + 1).arg(market::kMaxCellText));
            // An empty text is added too; leaving it out would shift the index of every text after
            // it.
            out << current;
            inItem = false;
        }
    }
    return out;
}

// A number format shows a date when it is one of the built-in date formats or
// its own code holds day, month-as-day or year letters outside quotes.
bool isDateFormat(int id, const QString &code)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    bool quoted = false, bracket = false;
    for (const QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('['))
            bracket = true;
        else if (c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket && (c.toLower() == QLatin1Char('d') || c.toLower() == QLatin1Char('y')))
            return true;
    }
    return false;
}

// The cell styles (by their index) that show dates.
QSet<int> dateStyles(XlsxPackage &p)
{
    QSet<int> out;
    if (!p.has(QStringLiteral("xl/styles.xml")))
        return out;
    QXmlStreamReader x(p.read(QStringLiteral("xl/styles.xml")));
    // Codes by format id, filled from the numFmt elements, which stand before cellXfs in the part.
    // An id without an entry gives an empty code, and isDateFormat then decides by the id alone.
    QHash<int, QString> codes;
    // xf elements also stand under cellStyleXfs. A cell's s attribute counts those in cellXfs, so
    // the others must not advance xf.
    bool inXfs = false;
    int xf = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("numFmt")) {
            codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                         x.attributes().value(QLatin1String("formatCode")).toString());
        } else if (x.isStartElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = true;
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        } else if (inXfs && x.isStartElement() && x.name() == QLatin1String("xf")) {
            const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
            if (isDateFormat(id, codes.value(id)))
                out.insert(xf);
            // Counts every format, date or not, because the position is the style index: if the
            // third xf is a date format, 2 is in the set.
            ++xf;
        }
    }
    return out;
}

// The part holding the workbook's first sheet, by the workbook's order of sheets.
QString firstSheetPart(XlsxPackage &p)
{
    QString rid;
    {
        QXmlStreamReader x(p.read(QStringLiteral("xl/workbook.xml")));
        // Stops once a sheet element has given an id, so later sheets cannot replace the first
        // one's.
        while (!x.atEnd() && rid.isEmpty()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet"))
                for (const auto &a : x.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
        }
    }
    if (!rid.isEmpty() && p.has(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader x(p.read(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")
                && x.attributes().value(QLatin1String("Id")) == rid) {
                QString target = x.attributes().value(QLatin1String("Target")).toString();
                // A target with a leading slash counts from the package root, any other from xl/:
                // "/xl/worksheets/sheet2.xml" and "worksheets/sheet2.xml" both give
                // "xl/worksheets/sheet2.xml".
                if (target.startsWith(QLatin1Char('/')))
                    return target.mid(1);
                return QStringLiteral("xl/") + target;
            }
        }
    }
    // The usual name, used when the workbook gives no id or the relationships hold no match. If
    // that part is missing as well, read() refuses the file.
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// A sheet's last column, XFD: no cell lies beyond it.
constexpr int kColumns = 16384;
// And its last row.
constexpr int kRows = 1048576;

// These two overloads let columnOf work on the XML reader's UTF-16 views and on the scanner's raw
// bytes. The cast through uchar keeps a byte above 127 from being sign-extended: 0xC3 becomes
// 0x00C3, not 0xFFC3.
inline char16_t codeOf(QChar c) { return c.unicode(); }
inline char16_t codeOf(char c) { return char16_t(uchar(c)); }

// "C12" -> column 2 (counted from 0); none for a reference whose letters
// are missing or name a column beyond XFD.
template <typename Chars>
std::optional<int> columnOf(const Chars &ref)
{
    int col = 0;
    for (const auto c : ref) {
        const char16_t u = codeOf(c) >= u'a' && codeOf(c) <= u'z' ? char16_t(codeOf(c) - 32) : codeOf(c);
        if (u < u'A' || u > u'Z')
            break;
        // Base 26 with A as 1, not 0: "AA" is 1 * 26 + 1 = 27, returned as 26. "XFD" comes to 24,
        // 630, 16384 and passes; "XFE" comes to 16385 and does not. Testing the limit at each
        // letter also keeps a long run of letters from overflowing col. The first character that
        // is no letter ends the loop, so the row digits of a reference are ignored.
        col = col * 26 + (u - u'A' + 1);
        if (col > kColumns)
            return std::nullopt;
    }
    if (col == 0)
        return std::nullopt;
    return col - 1;
}

// A row's number, 1 to 1048576; none for anything else.
template <typename Chars>
std::optional<int> rowOf(const Chars &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > kRows)
        return std::nullopt;
    return n - 1;
}

Refusal badRow(const QString &path, QStringView row, const QString &fileBox)
{
    return unreadable(path, QStringLiteral("the row number \"%1\" is not one from 1 to %2").arg(row).arg(kRows), fileBox);
}

Refusal badReference(const QString &path, QStringView ref, const QString &fileBox)
{
    return unreadable(path, QStringLiteral("the cell reference \"%1\" names no column from A to XFD").arg(ref), fileBox);
}

// Turns a cell's collected text into its value by the type attribute, for both parsers. An empty
// text gives a null QVariant whatever the type. Booleans and errors stay the text the sheet holds,
// such as "1" or "#N/A". A missing or other type is tried as a number, and what Decimal cannot
// parse is kept as text rather than lost.
QVariant cellValue(QLatin1StringView type, const QString &raw, bool date, const QStringList &shared)
{
    if (type == QLatin1String("s")) {
        const int i = raw.toInt();
        // An index outside the table gives an empty cell, not a refusal.
        const QString t = i >= 0 && i < shared.size() ? shared[i] : QString();
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    if (type == QLatin1String("inlineStr") || type == QLatin1String("str"))
        return raw.isEmpty() ? QVariant() : QVariant(raw);
    if (type == QLatin1String("b") || type == QLatin1String("e"))
        return raw.isEmpty() ? QVariant() : QVariant(raw);
    if (raw.isEmpty())
        return QVariant();
    const auto n = Decimal::parse(raw);
    if (!n)
        return QVariant(raw);
    // The cast drops the time of day: 45292 and 45292.75 both give 1 January 2024.
    if (date) // serial days since 30-12-1899
        return QVariant(QDate(1899, 12, 30).addDays(qint64(raw.toDouble())));
    return QVariant::fromValue(*n);
}

// Where a cell's value goes: the rows grow to hold it.
void putCell(QList<QVariantList> &out, int rowNo, int col, QVariant value)
{
    QVariantList &row = out[rowNo];
    while (row.size() <= col)
        row << QVariant();
    row[col] = std::move(value);
}

// The sheet read through the XML reader: any well-formed part, and the error
// of one that is not.
QList<QVariantList> readSheetXml(const QByteArray &part, const QStringList &shared, const QSet<int> &dates, const QString &path,
                                 const QString &fileBox)
{
    QXmlStreamReader x(part);
    QList<QVariantList> out;
    // Both count from 0, and -1 means none yet. A row or cell without a reference takes the place
    // after the previous one, so the first of them lands on 0.
    int rowNo = -1, col = -1;
    QByteArray type;
    QString raw;
    bool date = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            const auto ref = x.attributes().value(QLatin1String("r"));
            if (ref.isEmpty()) {
                rowNo = rowNo + 1;
            } else if (const auto r = rowOf(ref)) {
                rowNo = *r;
            } else {
                throw badRow(path, ref, fileBox);
            }
            // Rows the sheet leaves out are added empty, so an index in the result stays the
            // sheet's position: row 5 after row 1 adds three empty rows and its own.
            while (out.size() <= rowNo)
                out << QVariantList();
            col = -1;
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            const auto ref = x.attributes().value(QLatin1String("r"));
            if (ref.isEmpty()) {
                col = col + 1;
            } else if (const auto c = columnOf(ref)) {
                col = *c;
            } else {
                throw badReference(path, ref, fileBox);
            }
            type = x.attributes().value(QLatin1String("t")).toLatin1();
            // A cell without s reads as 0 and takes the first style. SheetScanner::number gives
            // the same.
            date = dates.contains(x.attributes().value(QLatin1String("s")).toInt());
            raw.clear();
        } else if (x.isStartElement() && (x.name() == QLatin1String("v") || x.name() == QLatin1String("t"))) {
            // Gathers the value or the pieces of an inline text. A formula stands in another
            // element and is not collected, so the cell gets its stored result.
            raw += x.readElementText();
        } else if (x.isEndElement() && x.name() == QLatin1String("c") && rowNo >= 0 && col >= 0) {
            if (raw.size() > market::kMaxCellText)
                throw unreadable(path, market::cellTooLongReason(rowNo, col), fileBox);
            putCell(out, rowNo, col, cellValue(QLatin1StringView(type), raw, date, shared));
        }
    }
    // The reader also stops at malformed XML, so the rows gathered so far are dropped and the file
    // refused instead of being imported in part.
    if (x.hasError())
        throw unreadable(path, x.errorString(), fileBox);
    return out;
}

// A sheet part as spreadsheet programs write it (UTF-8 elements, attributes,
// text and the five named entities), read straight from its bytes: the same
// cells as readSheetXml at a fraction of its cost. nullopt for anything else
// (a DTD, CDATA, another encoding, a fault), which readSheetXml then reads.
class SheetScanner {
public:
    SheetScanner(const QByteArray &part, const QStringList &shared, const QSet<int> &dates)
        : m_p(part.constData()), m_end(part.constData() + part.size()), m_shared(shared), m_dates(dates)
    {
    }

    std::optional<QList<QVariantList>> read()
    {
        while (m_p < m_end) {
            const char *lt = static_cast<const char *>(memchr(m_p, '<', size_t(m_end - m_p)));
            if (!lt)
                lt = m_end;
            // Text matters inside v and t alone; between other tags it is skipped without being
            // decoded.
            if (m_inText && !text(m_p, lt))
                return std::nullopt;
            m_p = lt;
            if (m_p < m_end && !tag())
                return std::nullopt;
        }
        // Every element must be closed and a root seen. A part that ends early would otherwise
        // pass as a shorter sheet.
        if (!m_open.empty() || !m_seenRoot)
            return std::nullopt;
        return std::move(m_out);
    }

private:
    using View = QByteArrayView;
    struct Attr {
        View name, value;
    };

    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool nameChar(char c) { return !space(c) && c != '>' && c != '/' && c != '=' && c != '<'; }
    static View local(View name)
    {
        const qsizetype colon = name.indexOf(':');
        return colon < 0 ? name : name.sliced(colon + 1);
    }

    // Text with its entities resolved; false for an entity of a DTD or a fault.
    static bool decode(View raw, QString &into)
    {
        if (!raw.contains('&')) {
            into += QString::fromUtf8(raw);
            return true;
        }
        // Entities are resolved into bytes and the whole is decoded as UTF-8 once: "a&lt;b"
        // becomes "a<b", and both "&#65;" and "&#x41;" become "A".
        QByteArray plain;
        plain.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                plain += raw[i];
                continue;
            }
            const qsizetype semi = raw.indexOf(';', i);
            if (semi < 0)
                return false;
            const View e = raw.sliced(i + 1, semi - i - 1);
            if (e == "lt")
                plain += '<';
            else if (e == "gt")
                plain += '>';
            else if (e == "amp")
                plain += '&';
            else if (e == "quot")
                plain += '"';
            else if (e == "apos")
                plain += '\'';
            else if (e.startsWith('#')) {
                bool ok = false;
                const uint code = e.startsWith("#x") ? e.sliced(2).toUInt(&ok, 16) : e.sliced(1).toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF)
                    return false;
                const char32_t c32 = code;
                plain += QString::fromUcs4(&c32, 1).toUtf8();
            } else {
                return false;
            }
            // The loop's own step then moves past the semicolon.
            i = semi;
        }
        into += QString::fromUtf8(plain);
        return true;
    }

    static int number(View v)
    {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        return ok ? n : 0;
    }

    bool text(const char *from, const char *to)
    {
        return decode(View(from, to - from), m_raw);
    }

    // One markup item at m_p ('<'); m_p moves past it.
    bool tag()
    {
        const char *q = m_p + 1;
        if (q >= m_end)
            return false;
        // Comments and processing instructions are passed over without touching m_inText, so a
        // value interrupted by a comment is still joined: <v>1<!-- x -->2</v> gives "12".
        if (*q == '?' || (*q == '!' && m_end - q >= 3 && q[1] == '-' && q[2] == '-')) {
            const bool pi = *q == '?';
            const View rest(q, m_end - q);
            const qsizetype close = rest.indexOf(pi ? View("?>") : View("-->"));
            if (close < 0)
                return false;
            if (pi) {
                // A declaration without an encoding is accepted, as XML then defaults to UTF-8.
                // Any encoding other than UTF-8 goes to the XML reader, since decode() knows no
                // other.
                const View decl = rest.first(close);
                const qsizetype enc = decl.indexOf("encoding");
                if (decl.startsWith("?xml") && enc >= 0) {
                    const QByteArray e = decl.sliced(enc).toByteArray().toLower(); // held: a view of it would outlive it
                    if (!e.contains("utf-8"))
                        return false;
                }
            }
            m_p = q + close + (pi ? 2 : 3);
            return true;
        }
        if (*q == '!')
            return false; // CDATA or a DTD
        const bool end = *q == '/';
        if (end)
            ++q;
        const char *n = q;
        while (q < m_end && nameChar(*q))
            ++q;
        const View name(n, q - n);
        if (name.isEmpty())
            return false;
        QVarLengthArray<Attr, 4> attrs;
        bool selfClosing = false;
        for (;;) {
            while (q < m_end && space(*q))
                ++q;
            if (q >= m_end)
                return false;
            if (*q == '>') {
                ++q;
                break;
            }
            if (*q == '/' && !end && q + 1 < m_end && q[1] == '>') {
                selfClosing = true;
                q += 2;
                break;
            }
            if (end)
                return false;
            const char *an = q;
            while (q < m_end && nameChar(*q))
                ++q;
            const View attrName(an, q - an);
            while (q < m_end && space(*q))
                ++q;
            if (attrName.isEmpty() || q >= m_end || *q != '=')
                return false;
            ++q;
            while (q < m_end && space(*q))
                ++q;
            if (q >= m_end || (*q != '"' && *q != '\''))
                return false;
            const char quote = *q++;
            const char *v = q;
            while (q < m_end && *q != quote && *q != '<')
                ++q;
            if (q >= m_end || *q != quote)
                return false;
            const View value(v, q - v);
            if (value.contains('&'))
                return false; // the cell attributes read here never need one
            attrs.append({attrName, value});
            ++q;
        }
        m_p = q;
        if (end)
            return endElement(name);
        if (m_open.empty() && m_seenRoot)
            return false; // a second root
        m_seenRoot = true;
        // Handlers go by the local name, so <x:c> counts as c. The open list keeps the full name,
        // because the closing tag must repeat the prefix as well.
        startElement(local(name), attrs);
        if (m_fault)
            return false;
        m_open.push_back(name);
        // A self-closed element gets no closing tag, so it is closed here: <c r="B2"/> still
        // places its empty cell, and <v/> ends its text at once.
        return selfClosing ? endElement(name) : true;
    }

    static View attr(const QVarLengthArray<Attr, 4> &attrs, View name)
    {
        for (const Attr &a : attrs)
            if (a.name == name)
                return a.value;
        return {};
    }

    void startElement(View name, const QVarLengthArray<Attr, 4> &attrs)
    {
        // Any start tag ends text collection, so m_inText is true just while the innermost open
        // element is v or t. endElement relies on this.
        m_inText = false;
        if (name == "row") {
            const View ref = attr(attrs, "r");
            if (ref.isEmpty()) {
                m_row = m_row + 1;
            } else if (const auto r = rowOf(ref)) {
                m_row = *r;
            } else {
                m_fault = true;
                return;
            }
            while (m_out.size() <= m_row)
                m_out << QVariantList();
            m_col = -1;
        } else if (name == "c") {
            const View ref = attr(attrs, "r");
            if (ref.isEmpty()) {
                m_col = m_col + 1;
            } else if (const auto c = columnOf(ref)) {
                m_col = *c;
            } else {
                m_fault = true; // the XML reader refuses it, naming the reference
                return;
            }
            m_type = attr(attrs, "t");
            m_date = m_dates.contains(number(attr(attrs, "s")));
            m_raw.clear();
        } else if (name == "v" || name == "t") {
            m_inText = true;
        }
    }

    bool endElement(View name)
    {
        if (m_open.empty() || m_open.back() != name)
            return false;
        m_open.pop_back();
        // The element closing here is the v or t itself. Its text is already in m_raw, and the
        // cell is placed later, when its own c closes, so that all pieces are in.
        if (m_inText) {
            m_inText = false;
            return true;
        }
        if (local(name) == "c" && m_row >= 0 && m_col >= 0) {
            if (m_raw.size() > market::kMaxCellText)
                return false; // the XML reader refuses it, naming the cell
            putCell(m_out, m_row, m_col, cellValue(QLatin1StringView(m_type), m_raw, m_date, m_shared));
        }
        return true;
    }

    const char *m_p, *m_end;
    const QStringList &m_shared;
    const QSet<int> &m_dates;
    std::vector<View> m_open;
    QList<QVariantList> m_out;
    bool m_seenRoot = false, m_inText = false, m_date = false, m_fault = false;
    int m_row = -1, m_col = -1;
    View m_type;
    QString m_raw;
};

QList<QVariantList> readXlsx(const QString &path, const MissingFileWords &missing, const QString &fileBox)
{
    XlsxPackage p(path, missing, fileBox);
    const QStringList shared = sharedStrings(p);
    const QSet<int> dates = dateStyles(p);
    // Unpacked once and kept here, because the scanner's views point into it and the fallback
    // parses it again.
    const QByteArray part = p.read(firstSheetPart(p));
    if (auto rows = SheetScanner(part, shared, dates).read())
        return *std::move(rows);
    return readSheetXml(part, shared, dates, path, fileBox);
}

} // namespace workbooksheet
using namespace workbooksheet;

// Checks the file itself before choosing a reader, so both kinds are refused in the same words.
// The last suffix decides, in any case: "Book.XLSX" goes to the package reader, and every other
// name to market::readFirstSheet.
QList<QVariantList> readWorkbookFirstSheet(const QString &path, const MissingFileWords &missing, const QString &fileBox)
{
    if (auto refusal = fileToReadRefusal(path, missing))
        throw Refusal(refusal->text(nothingImported()), fileBox);
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return readXlsx(path, missing, fileBox);
    return market::readFirstSheet(path, missing, fileBox);
}

} // namespace kovra::accounts
