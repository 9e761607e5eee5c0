#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::trades {

// "Deal Update": a deal number written into REMARK of a client's trades of a
// day, on one exchange.
struct DealRequest {
    QString dateText;   // "dd-mm-yyyy"
    QString exchange;
    QString client;
    QString symbol;
    QString expiryText; // "dd-mm-yyyy"; empty: any
    QString priceText;  // empty: any
    QString qtyText;    // signed as stored; empty: any
    QString dealNo;
    bool replaceAll = false;
    QString loginUser;
};

struct DealPlan {
    QDate date;
    QString exchange, client, symbol, dealNo;
    std::optional<QDate> expiry;
    std::optional<Decimal> price, qty;
    bool replaceAll = false;
};

// Refuses before anything is written: the empty boxes ("Please Enter Trade
// Date", "Please Enter Deal No.", "Please Select Symbol", "Please Select Valid
// Clientcode"), a deal number longer than REMARK holds, a date, expiry, price
// or quantity that cannot be read, a date locked or with posted trades on any
// exchange the client's trades of the symbol are on.
DealPlan planDealUpdate(db::Database &db, const DealRequest &request);
// Marks the client's matching trades on every exchange (the lists come from
// one exchange, the deal is the client's); returns how many.
qint64 applyDealUpdate(db::Database &db, const DealPlan &plan);
QString dealDone(qint64 marked);

// The lists of the screen: the distinct values of the exchange's trades of
// the date (symbol, expiry and price narrow the later lists).
QStringList dealClients(db::Database &db, const QString &exchange, const QDate &date);
QStringList dealSymbols(db::Database &db, const QString &exchange, const QDate &date);
QStringList dealExpiries(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol);
QStringList dealPrices(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol,
                       const QDate &expiry);

} // namespace kovra::trades
