/*
 * Holds the conventions the bill calculations share: rounding, bill numbers, the SQL filter of
 * each bill type and the reading of client switches. The functions keep no state and depend only
 * on their arguments.
 */
#include "charges/BillTypes.h"

namespace kovra::charges {

Decimal roundAway(const Decimal &v, int places) { return v.roundHalfAway(places); }

Decimal rupeesUp(const Decimal &v)
{
    // Truncation drops the fraction towards zero, so 12.01 gives 12 and is raised to 13, while
    // -1.50 gives -1, which is already not below the amount.
    const Decimal whole = v.truncate(0);
    return whole < v ? whole + Decimal(1) : whole;
}

QString billNumber(const QString &billType, const QString &client, const QDate &tradeDate)
{
    return billType + QLatin1Char('/') + client + QLatin1Char('-') + tradeDate.toString(QStringLiteral("ddMM"));
}

QString billTypeCondition(const QString &billType)
{
    if (billType == kDlyMtm)
        return QStringLiteral("INSTRUMENT_TYPE LIKE 'FUT%' AND TRADE_DATE <> EXPIRYDATE");
    if (billType == kDlyExp)
        return QStringLiteral("INSTRUMENT_TYPE LIKE 'FUT%' AND TRADE_DATE = EXPIRYDATE");
    // COALESCE keeps rows with a null status, which NOT IN alone would drop.
    if (billType == kOptDly)
        return QStringLiteral("INSTRUMENT_TYPE LIKE 'OPT%' AND COALESCE(TRADESTATUS, ' ') NOT IN ('EX', 'AS')");
    if (billType == kOptExp)
        return QStringLiteral("INSTRUMENT_TYPE LIKE 'OPT%' AND TRADESTATUS IN ('EX', 'AS')");
    return QStringLiteral("1=1");
}

QString chargeSwitch(const QString &value, const QString &empty)
{
    const QString v = value.trimmed().toUpper();
    if (v.isEmpty())
        return empty;
    if (v == QLatin1String("N") || v == QLatin1String("P"))
        return v;
    return QStringLiteral("C");
}

bool isPayingMethod(const QString &brokerageMethod)
{
    return brokerageMethod.trimmed().startsWith(QLatin1Char('P'), Qt::CaseInsensitive);
}

} // namespace kovra::charges
