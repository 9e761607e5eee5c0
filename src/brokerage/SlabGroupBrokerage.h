#pragma once

#include "brokerage/BrokerageBasics.h"

#include <QDate>
#include <QString>

namespace kovra::brokerage {

// What UpdateTradeBrokerage prices: one slab applied to the still uncomputed
// trades of a client, date, exchange, instrument type and (unless empty) symbol.
struct SlabGroupUpdate {
    QDate tradeDate;
    QString client;
    QString symbol;          // empty: every symbol
    QString basis;           // BROKTYPE of the slab ("Value", "Unit", ...)
    Decimal rate;            // FIXEDBROK, percent
    Decimal minimum;         // FIXMIN
    int decimals = 2;        // BROKUPTODECIMAL
    QString exchange;
    QString method;          // BROKERAGEMETHOD
    QString instrument;
    bool addStrike = false;  // the strike price is added to the price
    Decimal shareRate;       // SHARERATE
    Decimal uptoRate;        // FIXBROK_NEW
    Decimal uptoMinimum;     // FIXMIN_NEW
};

// UpdateTradeBrokerage: two UPDATE statements, one per price band (above the
// share rate with the rate and minimum, at or below it with the upto pair).
// Per unit E = round(V, decimals) when V = (round(price x reference rate, 4)
// [+ strike]) x rate % is above the minimum, else the minimum (per unit on the
// "Value" basis, per lot of the trade's contract otherwise). TRN_BROK is
// |TRN_QTY| x E (x MULTIPLIER on the "Value" basis) to 2 places, negative for
// "Pay", 0 for "Ignore"; NETPRICE the price with E put in, 4 places. All
// rounding is the database's, half away from zero. Returns the trades written.
int UpdateTradeBrokerage(db::Database &db, const SlabGroupUpdate &u);

// CalcBrokerage: the slab-group engine for one client, trade date, exchange
// and instrument type on CUTRNMAST. First pass: the symbols that have a slab
// of their own, or every symbol of a client with a "Unit" slab or without any
// slab, each priced at the first of the eight look-ups that finds a slab;
// second pass: what is left, at the client's or "COMMON"'s symbol-less slabs.
// Only trades with an empty BROKRECAL are priced. A client without settings
// for the exchange is left unpriced (reported by the run's check).
int CalcBrokerage(db::Database &db, const QString &client, const QDate &tradeDate, const QString &exchange,
                  const QString &instrument, const QString &strikeFlag);

} // namespace kovra::brokerage
