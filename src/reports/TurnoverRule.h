#pragma once

#include "core/Decimal.h"

#include <QString>

namespace kovra::reports {

// How a trade's turnover is valued, the one rule of every turnover figure
// of the trade registers and statements:
//
//   price term P  "Premium": the premium in rupees, ROUND(TRADEPRICE x
//                 REF_PRICE (empty = 1), 4); exercised and assigned rows at
//                 their strike price unless expiry trades are valued at the
//                 premium. "Strikeprice+Premium": that premium plus the strike.
//   turnover      sum of |qty| x P x MULTIPLIER, divided by the scale
//                 (1, 100000 "In Lakh", 10000000 "In Crore"); brokerage and
//                 lots are never scaled.
//   lots          sum of |qty| / the market lot of the trade's contract in the
//                 contract master (the contract on the exchange the trade was
//                 executed on); a contract the master lacks, or whose lot is
//                 empty or 0, adds no lots.
//
// The SQL pieces name the trade by its alias and the contract master's row
// by the alias of lotJoin().
enum class PriceBasis { Premium, StrikePlusPremium };
enum class TurnoverScale { Normal, Lakh, Crore };

struct TurnoverRule {
    PriceBasis basis = PriceBasis::Premium;
    bool expiryAtPremium = false; // "Expiry Trades on the basis of premium"
    TurnoverScale scale = TurnoverScale::Normal;

    // The premium in rupees: ROUND(TRADEPRICE * COALESCE(REF_PRICE, 1), 4).
    static QString premiumSql(const QString &t);
    // The price term P of the basis.
    QString priceSql(const QString &t) const;
    // |qty| x price x MULTIPLIER of one trade; `quantity` is the quantity
    // expression (by default the absolute quantity).
    static QString valueSql(const QString &t, const QString &price, const QString &quantity = QString());
    // The quantity bought (0 for a sale) and the quantity sold, made positive (0 for a purchase).
    static QString boughtSql(const QString &t);
    static QString soldSql(const QString &t);
    // SUM(|qty| x P x m), scaled; `when` (a condition) narrows the trades summed.
    QString turnoverSql(const QString &t, const QString &when = QString()) const;
    // The divisor after a sum, as SQL ("" for Normal, "/100000", "/10000000").
    QString scaleSql() const;
    Decimal divisor() const;

    // SUM(|qty| / the contract's market lot).
    static QString lotSql(const QString &t, const QString &contract);
    // " LEFT JOIN {CUCONTRACTS} <contract> ON ..." the trade's contract on its
    // exchange of execution (EXCH_NEW, else EXCHANGE).
    static QString lotJoin(const QString &t, const QString &contract);
    // The exchange a trade was executed on.
    static QString executedExchangeSql(const QString &t);

private:
    QString scaledSum(const QString &t, const QString &price, const QString &when) const;
};

} // namespace kovra::reports
