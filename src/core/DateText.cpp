/*
 * Converts dates to and from strict "dd-MM-yyyy" text and words who did something and when,
 * leaving out whatever is unknown.
 */
#include "core/DateText.h"

namespace kovra::DateText {

std::optional<QDate> parse(QStringView text)
{
    if (text.size() != 10 || text[2] != QLatin1Char('-') || text[5] != QLatin1Char('-'))
        return std::nullopt;
    // isDigit also accepts digits of other scripts; the comparison with '9' keeps only 0 to 9.
    for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (!text[i].isDigit() || text[i].unicode() > '9')
            return std::nullopt;
    const int d = text.mid(0, 2).toInt();
    const int m = text.mid(3, 2).toInt();
    const int y = text.mid(6, 4).toInt();
    // Catches well-formed but impossible days: "30-02-2024" gives nothing.
    QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString format(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return date.toString(QStringLiteral("dd-MM-yyyy"));
}

QDate openEnd() { return QDate(2050, 12, 31); }

QString whoAndWhen(const QString &user, const QDate &date, const QTime &time)
{
    QString text = user.trimmed().isEmpty() ? QStringLiteral("another operator") : user.trimmed();
    if (date.isValid())
        text += QStringLiteral(" on ") + format(date);
    if (time.isValid())
        text += QStringLiteral(" at ") + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

// An invalid moment passes an invalid date and the default, invalid time, so only the name
// remains.
QString whoAndWhen(const QString &user, const QDateTime &at)
{
    return at.isValid() ? whoAndWhen(user, at.date(), at.time()) : whoAndWhen(user, QDate());
}

} // namespace kovra::DateText
