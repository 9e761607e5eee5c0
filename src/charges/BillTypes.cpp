#include "charges/BillTypes.h"

#include "core/DateText.h"
#include "core/Settings.h"

namespace kovra::charges {

Decimal roundAway(const Decimal &v, int places) { return v.roundHalfAway(places); }

Decimal rupeesUp(const Decimal &v)
{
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

namespace billtypes_detail {

QList<QDate> dateList(const QString &text)
{
    QList<QDate> out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QDate d = QDate::fromString(part.trimmed(), QStringLiteral("dd-MM-yyyy"));
        if (d.isValid())
            out.append(d);
    }
    return out;
}

QDate oneDate(const QString &text, const QDate &fallback)
{
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd-MM-yyyy"));
    return d.isValid() ? d : fallback;
}

} // namespace billtypes_detail

CompanySettings CompanySettings::defaults()
{
    CompanySettings s;
    // The special sessions on which billing has run on a Sunday or a holiday.
    s.SpecialTradingDays = {QDate(2019, 10, 27), QDate(2022, 11, 14), QDate(2023, 11, 12)};
    s.TrnxSymbChargedFrom = QDate(2019, 4, 1);
    s.BseRefPriceFrom = QDate(2018, 3, 13);
    s.CrossCurrencySymbols = {QStringLiteral("EURUSD"), QStringLiteral("GBPUSD"), QStringLiteral("USDJPY")};
    return s;
}

CompanySettings CompanySettings::load(const QString &company)
{
    using namespace billtypes_detail;
    CompanySettings s = defaults();
    s.OptExpOnStrikeTurnover = Settings::flag(QStringLiteral("OptExpOnStrikeTurnover"), company);
    s.Tax1ExpiryNonZeroPrice = Settings::flag(QStringLiteral("Tax1ExpiryNonZeroPrice"), company);
    const QString basis = Settings::value(QStringLiteral("Tax2ExpiryBasis"), company).trimmed().toLower();
    if (basis == QLatin1String("strike+premium") || basis == QLatin1String("strikeplusprem") || basis == QLatin1String("sp"))
        s.Tax2ExpiryBasis = Tax2Basis::StrikePlusPremium;
    else if (basis == QLatin1String("strike") || basis == QLatin1String("s"))
        s.Tax2ExpiryBasis = Tax2Basis::Strike;
    s.Tax3ExcludeBse = Settings::flag(QStringLiteral("Tax3ExcludeBse"), company);
    s.StampOptExpOnStrike = Settings::flag(QStringLiteral("StampOptExpOnStrike"), company);
    s.GstBillNosFromPartyCont = Settings::flag(QStringLiteral("GstBillNosFromPartyCont"), company);
    s.ExpiryBrokerageOff = Settings::flag(QStringLiteral("ExpiryBrokerageOff"), company)
                           || Settings::flag(QStringLiteral("UntickExpiryBrokerage"), company);
    s.OptionExpiryBrokerageOff = Settings::flag(QStringLiteral("OptionExpiryBrokerageOff"), company);
    s.OfflineChargeOnListedCtcl = Settings::flag(QStringLiteral("OfflineChargeOnListedCtcl"), company);

    const QString special = Settings::value(QStringLiteral("SpecialTradingDays"), company);
    if (!special.trimmed().isEmpty())
        s.SpecialTradingDays = dateList(special);
    s.TrnxSymbChargedFrom = oneDate(Settings::value(QStringLiteral("TrnxSymbChargedFrom"), company), s.TrnxSymbChargedFrom);
    s.BseRefPriceFrom = oneDate(Settings::value(QStringLiteral("BseRefPriceFrom"), company), s.BseRefPriceFrom);
    const QString cross = Settings::value(QStringLiteral("CrossCurrencySymbols"), company);
    if (!cross.trimmed().isEmpty()) {
        s.CrossCurrencySymbols.clear();
        for (const QString &sym : cross.split(QLatin1Char(','), Qt::SkipEmptyParts))
            s.CrossCurrencySymbols.append(sym.trimmed().toUpper());
    }
    return s;
}

} // namespace kovra::charges
