#pragma once

#include "brokerage/BrokerageBasics.h"
#include "db/TableDecl.h"

#include <QList>

namespace kovra::brokerage {

// The session work tables of the set-based brokerage: the order amounts
// (CURBROK_OB1). Temporary tables of the connection, created before the run's
// transaction.
QList<db::TableDecl> brokerageWorkTables();

// Who the slab step leaves out: the exchange's broker account unless its
// brokerage method is exactly "Pay" (empty when nobody is left out).
QString excludedBrokerAccount(db::Database &db, const QString &exchange);

// Whether the scope's days cover so much of the days of the trade table (a
// third or more) that reading its trades through the table, in the table's
// own order, beats a look-up per trade through the date index, which visits
// each page again for every day. Never for one client's trades.
bool readThroughTable(db::Database &db, const RecalcScope &scope);

// Curr_Brok: resets and prices every trade of the scope: the masters (slabs,
// client settings, schemes) and the trades are read once, each trade is
// priced in the program with exact decimals, and every trade is written once
// by its serial (db::KeyedUpdate); a trade without a serial is found again by
// the values it was priced on. Per (client, trade date, instrument, symbol)
// the slab values come from the first of the client's slab of the symbol (of
// the instrument, then "AllTyp"), its symbol-less slab (instrument, then
// "AllTyp"), and the symbol-less "COMMON" slab (instrument, then "AllTyp"),
// column by column, all valid on the trade's date; ties by the resolver's
// rule. Priced 0 -> computed with zero brokerage; a key of a client with its
// settings -> priced (without any slab: every value 0, computed at rate 0);
// otherwise (no settings, the broker account, a client on a brokerage scheme
// that day) -> reset, BROKRECAL empty. "Pay" (first letter "P") pays back, "Ignore" gives 0, anything else
// charges. Returns the trades written.
qint64 Curr_Brok(db::Database &db, const RecalcScope &scope);

} // namespace kovra::brokerage
