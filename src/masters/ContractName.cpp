/*
 * Builds the contract name from instrument type, symbol and expiry, and reads numbers from the
 * start of free text. Type and symbol are trimmed and upper-cased before the date label is
 * appended, so inputs differing only in case or outer blanks share one name.
 */
#include "masters/ContractName.h"

namespace kovra::masters {

QString contractDateLabel(const QDate &expiry)
{
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // An invalid date has month 0, which would index before the table; its label is empty and the
    // name then ends after the symbol.
    if (!expiry.isValid())
        return QString();
    return QStringLiteral("%1%2%3")
        .arg(expiry.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[expiry.month() - 1]))
        .arg(expiry.year(), 4, 10, QLatin1Char('0'));
}

QString useInstrumentType(const QString &kind) { return kind.trimmed() + QStringLiteral("CUR"); }

QString contractName(const QString &instrumentType, const QString &symbol, const QDate &expiry)
{
    return (instrumentType.trimmed() + symbol.trimmed()).toUpper() + contractDateLabel(expiry);
}

Decimal leadingNumber(const QString &text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    int digits = 0;
    // isDigit also accepts digits of other scripts, so the code limit keeps this to 0-9.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    // A lone sign or point counts no digits and gives zero.
    if (digits == 0)
        return Decimal();
    QString number = text.mid(start, i - start);
    if (number.startsWith(QLatin1Char('+')))
        number.remove(0, 1);
    return Decimal::fromString(number);
}

} // namespace kovra::masters
