#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// What the client holds with the firm on the day after the margin date, and
// the MTM-loss credit that follows from it. Only this company's own sources
// are counted here: the ledger, the cash-margin account and the securities
// deposited as margin.
struct FundsT1Request {
    QDate marginDate;
    QDate t1Date;
    QString exchange;
    bool ledger = true;       // "Fin. Balance"
    bool securities = true;   // "Security Value"
    bool cashMargin = true;   // "Cash Margin Bal"
    bool allExchanges = false; // "Consider All Exchange"
    QString user, machine;     // who ran it, for the activity log
};

struct FundsT1Result {
    int clients = 0; // each client once, however many margin rows it has
    int rows = 0;    // margin rows given their total
    int credited = 0; // rows whose deposit took the MTM loss
    int capped = 0;   // rows whose deposit was brought down to the margin
    QString message() const;
};

// The client's funds as at the T+1 date: credit minus debit of the ledger up
// to that date, with the margin charged on the last margin posting date
// counted back in.
Decimal ledgerFundsT1(db::Database &db, const FundsT1Request &r, const QString &client);

// Writes MTM_T on the client's margin rows of the day, credits the MTM loss
// to the deposit of rows still short when the client is not in debit, then
// caps every deposit at its margin, and logs the run with its counts; all in
// one transaction.
FundsT1Result applyFundsT1(db::Database &db, const FundsT1Request &r);

} // namespace kovra::margin
