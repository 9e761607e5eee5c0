#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// The cess set-up of a date, read by the offline charges.
struct CessRates {
    Decimal sbcPer, kkcPer;
    QString sbcControl, kkcControl;
    static CessRates load(db::Database &db, const QString &exchange, const QDate &date);
};

struct OfflineChargeOptions {
    QString user;                  // the user id as typed at login
    bool onListedTerminals = false; // the company's OfflineChargeOnListedCtcl
};

// Posts the day's offline-order charges of the exchange (all clients or one):
// per client and master narration one balanced entry of the charge, its
// service tax, cess and GST on the call-and-trade control account and the
// client, under one control number. Orders are counted by their whole order
// number. The entries of the same date and client(s) are replaced, so the
// charges are never posted twice. Returns the entries written.
int Call_Tr(db::Database &db, const QString &exchange, const QDate &tradeDate, const QDate &postingDate,
            const QString &client, const OfflineChargeOptions &options);

// Removes the offline-charge entries of the exchange and trade date, of one
// client (its whole entries) or of all.
void DEL_CallTR(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &client);

} // namespace kovra::billing
