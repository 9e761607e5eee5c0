#pragma once

#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// "Client Net": what each client sold, bought and holds net in each symbol on
// each trade date of a period (BF, CF and CL rows never count).
struct NetQtyArgs {
    QString exchange = QStringLiteral("All");   // "All": every exchange, each in its own rows
    QDate from, to;
    QString client, symbol;                     // empty: all
    bool showExchangeTrades = false;            // the clearing members' own trades too
    bool symbolWise = false;                    // the "SymbolWise" layout, else "ClientNet"
};

// Refuses missing or inverted dates and a client that does not exist.
void checkNetQtyArgs(db::Database &db, const NetQtyArgs &args);
// CLIENTCODE, name, EXCHANGE, SYMBOL, SaleQty (never negative), BuyQty,
// NetQty, TRADE_DATE, CLIENT (code and name); by client (or symbol), then date, symbol, exchange.
report::ReportTable netQuantityRows(db::Database &db, const NetQtyArgs &args);
// "ClientNet" (a section per client) or "SymbolWise" (per symbol), with the
// texts "Exchange: <exchange>" and "Date From :<from>   To   <to>".
report::ReportLayout netQuantityLayout(const NetQtyArgs &args);

} // namespace kovra::positions
