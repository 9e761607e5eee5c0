/*
 * Turns text and decimals into the pieces a note page is put together from; esc is the base of
 * escOrBlank and logoImage, and its result must not go through it a second time, since "&amp;"
 * would become "&amp;amp;".
 */
#include "contractnotes/NoteHtml.h"

namespace kovra::contractnotes {

QString esc(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            if (u < 0x20) {
                // Tab, line feed and carriage return each become one blank, so CR LF gives two;
                // the other control characters vanish, as XML 1.0 does not allow them.
                if (u == '\t' || u == '\n' || u == '\r')
                    out += QLatin1Char(' ');
            } else if (u < 0x7f) {
                out += c;
            } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                // A valid pair is one character, so both halves give one reference and the low
                // half is skipped: D83D DE00 becomes "&#128512;".
                out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text.at(i + 1)));
                ++i;
            } else if (!c.isSurrogate() && u != 0x7f && !(u >= 0x80 && u < 0xa0) && u != 0xfffe && u != 0xffff) {
                // What fails the test above is dropped: half a pair, 0x7f to 0x9f, 0xfffe and
                // 0xffff.
                out += QStringLiteral("&#%1;").arg(u);
            }
        }
    }
    return out;
}

QString escOrBlank(const QString &text) { return text.isEmpty() ? QStringLiteral(" ") : esc(text); }

namespace {
// "0.00" without the leading zero of a magnitude below one.
QString dropLeadingZero(QString s)
{
    // Only a lone zero before the point goes: "0.50" becomes ".50", while "10.50" stays.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}
} // namespace

QString fixed00(const Decimal &v) { return dropLeadingZero(v.toFixed(2)); }
QString fixed0000(const Decimal &v) { return dropLeadingZero(v.toFixed(4)); }
QString zero00(const Decimal &v) { return v.toFixed(2); }
QString plain(const Decimal &v) { return v.toString(); }

QString logoImage(const QString &url)
{
    if (url.trimmed().isEmpty())
        return QString();
    return QStringLiteral("<img src=\"%1\" width=\"75\" height=\"75\" alt=\"\"/>").arg(esc(url));
}

QString logoCell(const QString &align, const QString &url)
{
    return QStringLiteral("<td align=\"%1\">%2</td>").arg(align, logoImage(url));
}

} // namespace kovra::contractnotes
