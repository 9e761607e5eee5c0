#pragma once

#include "brokerage/BrokerageBasics.h"
#include "brokerage/SlabResolver.h"

#include <QDate>
#include <QString>

namespace kovra::brokerage {

// What one trade row brings to a per-trade engine (numbers exactly as stored).
struct TradeInputs {
    QString symbol;
    QString instrument;
    Decimal price;                        // TRADEPRICE
    std::optional<Decimal> strike;        // STRIKEPRICE
    std::optional<Decimal> quantity;      // TRN_QTY, below 0 for a sell
    std::optional<Decimal> unit;          // UNIT, lots (sign ignored)
    std::optional<Decimal> multiplier;    // MULTIPLIER
};

// What a per-trade engine writes on the row; a column left empty here keeps
// its value.
struct TradeOutcome {
    Decimal brokRound;                    // BROKROUND, always written
    QString brokType;                     // BROKTYPE "V"/"U" when a slab priced the trade
    bool recalculated = false;            // BROKRECAL "Y"
    std::optional<Decimal> trnBrok;       // TRN_BROK
    std::optional<Decimal> netPrice;      // NETPRICE
};

// Adds ", TRN_BROK = ?" and ", NETPRICE = ?" to an UPDATE's SET clause, with
// their values, for those of the two that `o` gives.
void appendPricedColumns(const TradeOutcome &o, QString &set, QVariantList &binds);

// The rule of the import and per-trade recalculation engines for one trade:
// a "Value" slab gives the price (plus the strike when `strikePremium`) times
// FIXEDBROK %, raised to FIXMIN; any other basis gives |UNIT| x FIXMIN for the
// whole trade. BROKROUND is rounded half to even; the per-unit brokerage and
// a paid-back amount are rounded as the database rounds (RoundInDb).
// "Charge" (or an empty method) charges, "Pay" pays back, "Ignore" gives 0.
TradeOutcome priceTradeBySlab(const Slab *slab, const ClientBrokerage &settings, const TradeInputs &trade,
                              bool strikePremium);

// ImportBrokerage: the brokerage of one client's trades of one date and
// exchange in a trade table in the layout of CUTRNMAST (the trade import's
// work table, or CUTRNMAST itself), trade by trade. Skips trades priced 0 and
// the generated "BF", "CF", "CL", "EX", "AS" rows; looks up the client's
// slab of the trade's symbol, its symbol-less slab, then the same of "COMMON"
// (instrument not looked at). A trade without a slab keeps BROKRECAL empty
// (listed as "Brokerage Not Defined" by the recalculation's check). Opens no
// transaction: it runs inside the caller's. Returns the trades written.
int ImportBrokerage(db::Database &db, const QString &table, const QString &client, const QDate &tradeDate,
                    const QString &exchange);

// RecalcBrokerage: as ImportBrokerage for one instrument type, with the slab
// look-up that also matches the instrument (instrument before "AllTyp" at
// each level), and for a strike flag of exactly "Y" the rate taken on strike
// price plus premium. Posted trades of the group are recomputed too.
int RecalcBrokerage(db::Database &db, const QString &table, const QString &client, const QDate &tradeDate,
                    const QString &exchange, const QString &instrument, const QString &strikeFlag);

} // namespace kovra::brokerage
