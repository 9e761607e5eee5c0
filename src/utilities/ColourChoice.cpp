/*
 * Decodes stored colour codes against a palette, offers a fixed list of sixteen choices and keeps
 * the chosen code in the COLOR table. Saving goes from a 0-based position in colourChoices() to
 * the code text written to the table; reading goes back by looking for that text in the same list.
 * Decoding stands apart from storage: colourOfCode() reads no table and needs the caller's
 * palette, since a code may name a system colour instead of fixed red, green and blue. The order
 * of the list therefore matters to the saved position and to the default code.
 */
#include "utilities/ColourChoice.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"

namespace kovra::utilities {

namespace colourchoice_detail {

// The system colours by index, as the desktop's palette holds them now.
std::optional<QColor> systemColour(unsigned index, const QPalette &p)
{
    using R = QPalette::ColorRole;
    // QPalette has fewer roles than there are indices here, so several indices share one: 00, 0A,
    // 0B and 0F all give Button. An index above 18 (hexadecimal) gives nothing.
    switch (index) {
    case 0x00: return p.color(R::Button);                 // scroll bars
    case 0x01: return p.color(R::Dark);                   // desktop
    case 0x02: return p.color(R::Highlight);              // active title bar
    case 0x03: return p.color(R::Mid);                    // inactive title bar
    case 0x04: return p.color(R::Window);                 // menu bar
    case 0x05: return p.color(R::Base);                   // window background
    case 0x06: return p.color(R::Shadow);                 // window frame
    case 0x07: return p.color(R::WindowText);             // menu text
    case 0x08: return p.color(R::Text);                   // window text
    case 0x09: return p.color(R::HighlightedText);        // title bar text
    case 0x0A: return p.color(R::Button);                 // active border
    case 0x0B: return p.color(R::Button);                 // inactive border
    case 0x0C: return p.color(R::Dark);                   // application workspace
    case 0x0D: return p.color(R::Highlight);              // highlight
    case 0x0E: return p.color(R::HighlightedText);        // highlight text
    case 0x0F: return p.color(R::Button);                 // button face
    case 0x10: return p.color(R::Mid);                    // button shadow
    case 0x11: return p.color(QPalette::Disabled, R::Text); // grey text
    case 0x12: return p.color(R::ButtonText);             // button text
    case 0x13: return p.color(R::WindowText);             // inactive title bar text
    case 0x14: return p.color(R::Light);                  // 3-D highlight
    case 0x15: return p.color(R::Shadow);                 // 3-D dark shadow
    case 0x16: return p.color(R::Midlight);               // 3-D light
    case 0x17: return p.color(R::ToolTipText);            // tooltip text
    case 0x18: return p.color(R::ToolTipBase);            // tooltip background
    default: return std::nullopt;
    }
}

// The three control numbers run one apart: choice 8 gets Option8, Text9, Label10 and the caption
// C8.
ColourChoice choice(int n, const char *code)
{
    return {QStringLiteral("Option%1").arg(n), QStringLiteral("Text%1").arg(n + 1), QStringLiteral("Label%1").arg(n + 2),
            QStringLiteral("C%1").arg(n), QString::fromLatin1(code)};
}

} // namespace colourchoice_detail
using namespace colourchoice_detail;

std::optional<QColor> colourOfCode(const QString &code, const QPalette &palette)
{
    const QString t = code.trimmed();
    bool ok = false;
    qulonglong v = 0;
    // The prefix is matched in either case and one closing "&" is dropped, so "&hC0FFFF&" reads as
    // C0FFFF. Text without the prefix is read as decimal.
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        QString hex = t.mid(2);
        if (hex.endsWith(QLatin1Char('&')))
            hex.chop(1);
        v = hex.toULongLong(&ok, 16);
    } else {
        v = t.toULongLong(&ok, 10);
    }
    // The value is parsed in 64 bits so that one too large for 32 is refused here instead of being
    // cut down to some other colour by the casts below.
    if (!ok || v > 0xFFFFFFFFu)
        return std::nullopt;
    // Bits 8 to 30 must be clear in a system colour: &H80000018 has index 18 and gives the tooltip
    // background, while &H80000118 gives nothing.
    if (v & 0x80000000u)
        return (v & 0x7FFFFF00u) == 0 ? systemColour(unsigned(v & 0xFF), palette) : std::nullopt;
    // With the top bit clear, a value that uses the highest byte, such as &H01FFFFFF, is no colour
    // either.
    if (v > 0xFFFFFFu)
        return std::nullopt;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

const QList<ColourChoice> &colourChoices()
{
    static const QList<ColourChoice> choices = {
        choice(1, "&HFFFFC0"),  choice(2, "&HC0FFFF"),   choice(3, "&HC0E0FF"),   choice(4, "&HC0C0FF"),
        choice(5, "&HFFFFFF"),  choice(6, "&H8000000F"), choice(7, "&HFCECFF"),   choice(8, "&HEFFDD0"),
        choice(9, "&HF7F2E6"),  choice(10, "&HE1FDE9"),  choice(11, "&HFFF4EC"),  choice(12, "&HD2CFB5"),
        choice(13, "&HECE1EB"), choice(14, "&HF3D6A3"),  choice(15, "&H80000018"), choice(16, "&H80000016"),
    };
    return choices;
}

// The list counts from 0, so index 7 is Option8 with &HEFFDD0. Reordering the list would change
// this default.
QString defaultColourCode() { return colourChoices().at(7).code; }

QString storedColourCode(db::Database &db)
{
    // The sort makes the answer the same at each call when several rows are flagged: the lowest
    // code in the database's text order.
    auto q = db.query(QStringLiteral("SELECT CLR FROM {COLOR} WHERE FLAG = 'Y' ORDER BY CLR"));
    return q.next() ? q.text(0) : QString();
}

std::optional<int> storedColourChoice(db::Database &db)
{
    const QString code = storedColourCode(db);
    const QList<ColourChoice> &all = colourChoices();
    // Codes are compared as exact text, so the same colour stored in decimal or in lower case
    // matches no choice, although colourOfCode() would decode it.
    for (int i = 0; i < all.size(); ++i)
        if (all[i].code == code)
            return i;
    return std::nullopt;
}

int saveColourChoice(db::Database &db, std::optional<int> choice)
{
    // The empty choice is tested first because the comparisons after it read its value. The
    // refusal comes before the transaction starts, so nothing is written.
    if (!choice || *choice < 0 || *choice >= colourChoices().size())
        throw Refusal(QStringLiteral("Select a colour to save"), QStringLiteral("Option1"));
    const QString code = colourChoices().at(*choice).code;
    db::Transaction t(db);
    HoldMaster(db, QStringLiteral("COLOR"), {});
    // The update has no condition, so a count of 0 means the table is empty, and only then is a
    // row inserted.
    int n = db.exec(QStringLiteral("UPDATE {COLOR} SET CLR = ?, FLAG = 'Y'"), {code});
    if (n == 0)
        n = db.exec(QStringLiteral("INSERT INTO {COLOR} (CLR, FLAG) VALUES (?, 'Y')"), {code});
    t.commit();
    return n;
}

} // namespace kovra::utilities
