#pragma once

#include "core/Decimal.h"

#include <QByteArray>
#include <QString>

namespace kovra::contractnotes {

// Text from the database or a file as it goes into a note: &, <, >, " and '
// escaped, every character outside ASCII as a numeric character reference,
// control characters dropped. The pages are written as XHTML in plain ASCII,
// so that they parse as XML and read the same in any encoding.
QString esc(const QString &text);
// A value that prints as one blank when it is empty.
QString escOrBlank(const QString &text);

// The renderings of the notes: fixed places without a digit before the
// point below one (".00": 0.5 -> ".50", -0.5 -> "-.50"; ".0000"), fixed places
// with the digit ("0.00"), and the plain shortest text ("1234.5", "-12", "0").
QString fixed00(const Decimal &v);
QString fixed0000(const Decimal &v);
QString zero00(const Decimal &v);
QString plain(const Decimal &v);

// A logo's image: its cell aligned as given; without an address an empty
// cell, never an image that cannot load.
QString logoImage(const QString &url);
QString logoCell(const QString &align, const QString &url);

// A page being written: lines parted by CR LF.
class PageText {
public:
    PageText &operator<<(const QString &line)
    {
        m_text += line;
        m_text += QLatin1String("\r\n");
        return *this;
    }
    // The page as the bytes of its file (ASCII).
    QByteArray bytes() const { return m_text.toLatin1(); }
    const QString &text() const { return m_text; }
    void reserve(qsizetype n) { m_text.reserve(n); }

private:
    QString m_text;
};

} // namespace kovra::contractnotes
