/*
 * Small display and timing rules for the main window, written as plain functions that keep no
 * state between calls.
 */
#include "app/ShellRules.h"

#include "utilities/ColourChoice.h"

#include "core/DateText.h"
#include "db/Database.h"

#include <QStringList>

#ifndef KOVRA_VERSION_TEXT
#define KOVRA_VERSION_TEXT "0.0.0"
#endif

namespace kovra::app {

QString AppVersion()
{
    // written without leading zeros: 16.02.0827 -> 16.2.827
    QStringList parts = QString::fromLatin1(KOVRA_VERSION_TEXT).split(QLatin1Char('.'));
    // toInt() gives 0 for a part that is not a number, so "2.1b" would read "2.0".
    for (auto &p : parts)
        p = QString::number(p.toInt());
    return parts.join(QLatin1Char('.'));
}

QString programCaption() { return QStringLiteral("CurrencY KovrA Ver ") + AppVersion(); }

QString bannerTick(const QString &text)
{
    // at(0) needs at least one character. "ABC" gives "BCA", and three ticks bring it back.
    if (text.isEmpty())
        return text;
    return text.mid(1) + text.at(0);
}

bool batchTimeDue(const QString &batchTime, const QString &hours, const QString &minutes, const QString &seconds)
{
    QString t = batchTime;
    t.remove(QLatin1Char(':'));
    // Compared as text, so the padding must agree: "09:05:00" is due at "09", "05", "00", but not
    // at "9", "5", "0".
    return t == hours + minutes + seconds;
}

BillNotice billDeletionNotice(db::Database &db)
{
    // A row without a change date or time sorts after the dated ones on both engines.
    auto q = db.query(QStringLiteral("SELECT REMARK, TRADEDATE, USERID, CHNGDATE, CHNGTIME, EXCHANGE FROM {CURRENT_STATUS} "
                                     "WHERE REMARK LIKE '%BILL' "
                                     "ORDER BY CASE WHEN CHNGDATE IS NULL THEN 1 ELSE 0 END, CHNGDATE DESC, "
                                     "CASE WHEN CHNGTIME IS NULL THEN 1 ELSE 0 END, CHNGTIME DESC"));
    BillNotice n;
    if (!q.next())
        return n;
    const QString remark = q.text(0);
    const QString tail = QStringLiteral(" Bill Deleted of: ") + DateText::format(q.date(1)) + QStringLiteral(" by ")
        + q.text(2) + QStringLiteral(" on ") + DateText::format(q.date(3)) + QLatin1Char('(') + q.text(4)
        + QLatin1Char(')');
    // The query lets through only remarks ending in "BILL"; the panel keeps the first three
    // characters, while the label has the whole remark and the exchange.
    n.panel = remark.left(3) + tail;
    n.label = remark + tail + QLatin1Char('(') + q.text(5) + QLatin1Char(')');
    return n;
}

std::optional<unsigned> parseStoredColour(const QString &text)
{
    const auto colour = utilities::colourOfCode(text, QPalette());
    if (!colour)
        return std::nullopt;
    // QColor::rgb() sets the alpha byte as well; the mask drops it, so opaque red 0xFFFF0000
    // becomes 0xFF0000.
    return unsigned(colour->rgb() & 0xFFFFFFu);
}

} // namespace kovra::app
