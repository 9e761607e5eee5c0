#pragma once

#include "brokerage/PerTradeBrokerage.h"

#include <QDate>
#include <QString>

namespace kovra::brokerage {

// Units in one lot of a symbol where the contract master gives no lot: the
// fixed table of the closing-row engine, 1000 for a symbol it does not name.
Decimal fallbackUnitsPerLot(const QString &symbol);

// The rule of the closing-row engine for one "CL", "EX" or "AS" row: a
// "Value" slab gives TRADEPRICE x OPTIONEXPIRY %, raised to FIXMIN, per unit;
// any other basis gives |TRN_QTY| / units per lot x OPTIONEXPIRY for the row.
// `symbolSlab` tells that the slab was one of the row's symbol with the
// "Value" basis (BROKTYPE becomes "V").
TradeOutcome priceClosingRow(const Slab *slab, bool symbolSlab, const ClientBrokerage &settings,
                             const TradeInputs &row, const Decimal &unitsPerLot);

struct ExpiryBrokerageResult {
    int rowsWritten = 0;
    // Clients (and symbols) whose rows found no slab: written with rate 0, for
    // the caller to report.
    QStringList withoutSlab;
};

// CalcExpiryBrokerage: the brokerage of the generated closing, exercise and
// assignment rows ("CL", "EX", "AS") of one trade date and exchange in
// CUTRNMAST, of one client (every client for an empty code), priced 0 left
// alone. Look-up among the client's own "NN" slabs (never the "COMMON"
// ones): the slab of the row's symbol with the "Value" basis (of the row's
// instrument, then of any), then a slab of the row's instrument, then any
// slab; none gives rate 0. Units per lot come from the row's contract,
// the fixed table standing in where the contract gives none. Called by the
// bill postings after they generate the rows, inside their transaction.
ExpiryBrokerageResult CalcExpiryBrokerage(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                          const QString &client);
// The same for several clients at once, each priced as by itself (with its
// own settings): the closing rows of the day are read once.
ExpiryBrokerageResult CalcExpiryBrokerage(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                          const QStringList &clients);

} // namespace kovra::brokerage
