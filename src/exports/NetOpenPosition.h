#pragma once

#include "core/Decimal.h"
#include "common/BranchScope.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::exports {

// The clients an operator may export: a branch user only his branch's, a
// sub-branch user only his group's, everyone else every client.
using ClientScope = BranchScope;

// The net open position of a client in a contract on a day, as the terminal
// exports and the client statements see it: the signed quantities of his
// trades up to the day, in contracts not expired before it, without the
// brought- and carried-forward rows billing generates, summed per client and
// contract; a sum of 0 is no position. Only clients with a master row and a
// row for the trade's exchange count, and the exchange's own clearing member
// (COMCMID) never does.
struct PositionSelection {
    QDate asOn;
    QDate rateDate;            // the day of the closing prices; invalid: the as-on day
    QString exchange;          // empty: every exchange
    bool includeCustodian = false; // the custodian trade table's trades as well
    bool byOrgClient = false;  // one position per trade-file client id (ORGCLIENTID)
    bool withValues = false;   // the multiplied sums (values at a price): two more sums per position
    bool withTradeValue = false; // the sum of quantity x trade price (the average price)
    QString client;            // empty: every client
    ClientScope scope;         // the operator's reach
};

struct NetPosition {
    QString client, exchange, instrumentType, symbol, optionType, securityName, orgClientId;
    QDate expiry;
    Decimal strike;
    Decimal quantity;          // units, buys positive
    bool hasLot = false;       // the contract has a market lot
    Decimal marketLot;
    bool hasClose = false;     // a closing price of the day
    Decimal closePrice;        // 0 without one
    Decimal tradeValue;        // sum of quantity x trade price; only with withTradeValue
    Decimal multipliedQuantity; // sum of quantity x multiplier: the value at a price
    Decimal multipliedValue;   // sum of quantity x trade price x multiplier

    // The quantity in market lots (fractions kept); only with hasLot.
    Decimal lots() const { return quantity / marketLot; }
};

// Ordered by client, exchange, contract name, expiry, option type and strike.
QList<NetPosition> netOpenPositions(db::Database &db, const PositionSelection &selection);

// The clients with at least one open position, in code order.
QStringList clientsWithOpenPositions(db::Database &db, const PositionSelection &selection);

} // namespace kovra::exports
