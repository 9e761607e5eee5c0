/*
 * Builds the SQL fragments from which turnover, quantity and lot figures are put together; nothing
 * here runs a query. The fragments nest: the premium goes into the price term, the price term into
 * the value of one trade, and that value into a scaled sum. The caller supplies the table aliases,
 * and a query using lotSql must also contain lotJoin with the same contract alias.
 */
#include "reports/TurnoverRule.h"

namespace kovra::reports {

QString TurnoverRule::premiumSql(const QString &t)
{
    return QStringLiteral("ROUND(%1.TRADEPRICE * COALESCE(%1.REF_PRICE, 1), 4)").arg(t);
}

QString TurnoverRule::priceSql(const QString &t) const
{
    // With a premium of 12.5 and a strike of 18000, this basis gives 18012.5 for every status. On
    // the other basis an 'EX' row gives 18000, or 12.5 when expiry trades go at the premium.
    if (basis == PriceBasis::StrikePlusPremium)
        return QStringLiteral("(%1 + %2.STRIKEPRICE)").arg(premiumSql(t), t);
    if (expiryAtPremium)
        return premiumSql(t);
    return QStringLiteral("(CASE WHEN %1.TRADESTATUS IN ('AS', 'EX') THEN %1.STRIKEPRICE ELSE %2 END)").arg(t, premiumSql(t));
}

QString TurnoverRule::valueSql(const QString &t, const QString &price, const QString &quantity)
{
    // A quantity of -50 at a price of 120.5 with multiplier 2 gives 50 * 120.5 * 2 = 12050; buys
    // and sells both add to turnover.
    const QString q = quantity.isEmpty() ? QStringLiteral("ABS(%1.TRN_QTY)").arg(t) : quantity;
    return QStringLiteral("%1 * %2 * %3.MULTIPLIER").arg(q, price, t);
}

QString TurnoverRule::boughtSql(const QString &t) { return QStringLiteral("CASE WHEN %1.TRN_QTY > 0 THEN %1.TRN_QTY ELSE 0 END").arg(t); }

QString TurnoverRule::soldSql(const QString &t) { return QStringLiteral("CASE WHEN %1.TRN_QTY < 0 THEN -%1.TRN_QTY ELSE 0 END").arg(t); }

QString TurnoverRule::scaleSql() const
{
    switch (scale) {
    case TurnoverScale::Lakh: return QStringLiteral(" / 100000");
    case TurnoverScale::Crore: return QStringLiteral(" / 10000000");
    case TurnoverScale::Normal: break;
    }
    return QString();
}

Decimal TurnoverRule::divisor() const
{
    // The same factors as in scaleSql, as a number; the two must change together.
    switch (scale) {
    case TurnoverScale::Lakh: return Decimal(100000);
    case TurnoverScale::Crore: return Decimal(10000000);
    case TurnoverScale::Normal: break;
    }
    return Decimal(1);
}

QString TurnoverRule::scaledSum(const QString &t, const QString &price, const QString &when) const
{
    const QString value = valueSql(t, price);
    // There is no ELSE: trades outside the condition give null, and a sum that no trade meets is
    // null rather than 0. Callers wanting 0 wrap the result.
    const QString summed = when.isEmpty() ? value : QStringLiteral("CASE WHEN %1 THEN %2 END").arg(when, value);
    return QStringLiteral("(SUM(%1)%2)").arg(summed, scaleSql());
}

QString TurnoverRule::turnoverSql(const QString &t, const QString &when) const { return scaledSum(t, priceSql(t), when); }


QString TurnoverRule::lotSql(const QString &t, const QString &contract)
{
    return QStringLiteral("SUM(ABS(%1.TRN_QTY) / NULLIF(%2.MKTLOT, 0))").arg(t, contract);
}

QString TurnoverRule::executedExchangeSql(const QString &t) { return QStringLiteral("COALESCE(%1.EXCH_NEW, %1.EXCHANGE)").arg(t); }

QString TurnoverRule::lotJoin(const QString &t, const QString &contract)
{
    // A left join keeps a trade whose contract is not found, so its turnover and brokerage still
    // count.
    return QStringLiteral(" LEFT JOIN {CUCONTRACTS} %1 ON %1.CONTNAME = %2.SECURITYNAME AND %1.EXCHANGE = %3")
        .arg(contract, t, executedExchangeSql(t));
}

} // namespace kovra::reports
