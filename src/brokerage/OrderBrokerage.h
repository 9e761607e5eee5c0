#pragma once

#include "brokerage/BrokerageBasics.h"

namespace kovra::brokerage {

// TRADE_BROK: a client's own "Trade" slab (of the trade's instrument, else
// "AllTyp"), valid on the trade's date, gives every trade of the scope the
// slab's FIXMIN as TRN_BROK, positive for any method, BROKROUND 0 and the
// trade price as NETPRICE (the amount is not put into the price). Returns the
// trades written.
qint64 TRADE_BROK(db::Database &db, const RecalcScope &scope);

// OB_Brok: a client's own "Order" slab spreads one amount over each order
// (trades of one client, date and order number; trades without an order
// number count as one order): per unit of quantity the smaller of FIXMIN over
// the order's total quantity and FIXEDBROK % of its average unit value (FIXMIN
// alone when FIXEDBROK gives 0). First the "AllTyp" slabs over whole orders,
// then the instrument's slabs over the order's trades of that instrument.
// Runs inside the caller's transaction on the work table CURBROK_OB1.
qint64 OB_Brok(db::Database &db, const RecalcScope &scope);

// Whether any client's "Trade" or "Order" slab of the exchange is valid in the
// range: without one the two steps have nothing to do.
bool perTradeOrOrderSlabsExist(db::Database &db, const RecalcScope &scope);

} // namespace kovra::brokerage
