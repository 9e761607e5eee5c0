#pragma once

#include "margin/DepositMargin.h"

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// What the client holds with the firm on the day after the margin date, and
// the MTM-loss credit that follows from it: this company's ledger, cash-margin
// account and deposited securities, and the capital-market database's ledger,
// deposited securities and demat stock.
struct FundsT1Request {
    QDate marginDate;
    QDate t1Date;
    QString exchange;
    bool ledger = true;       // "Fin. Balance"
    bool securities = true;   // "Security Value"
    bool cashMargin = true;   // "Cash Margin Bal"
    bool allExchanges = false; // "Consider All Exchange"
    // The capital-market database's sources, valued at the settlements'
    // closing rate, else clearing rate.
    SegmentLink capital;
    QString nseSettlementNo, bseSettlementNo;
    bool capitalBalance = false;       // "Include Balance of Capital"
    BalanceKind balanceKind = BalanceKind::Credit;
    bool capitalMarginAccount = false; // "Include Margin A/c of Capital"
    bool optionSellValue = false;      // "Include Option Sell Value(Cap)"
    bool capitalSecurities = false;    // "Include Capital Sec val"
    bool capitalStock = false;         // "Include Capital Stock"
    bool ignoreIliquidCapital = false; // "Ignore Iliquid Scrip(Cap)"
    bool varianceApply = true;         // "Variance Apply"
    bool dematPercentFromRateFileOnly = false;
    QString user, machine;     // who ran it, for the activity log
};

struct FundsT1Result {
    int clients = 0; // each client once, however many margin rows it has
    int rows = 0;    // margin rows given their total
    int credited = 0; // rows whose deposit took the MTM loss
    int capped = 0;   // rows whose deposit was brought down to the margin
    QStringList skipped; // capital-market sources left out, and why
    QString message() const;
};

// The client's funds as at the T+1 date: credit minus debit of the ledger up
// to that date, with the margin charged on the last margin posting date
// counted back in.
Decimal ledgerFundsT1(db::Database &db, const FundsT1Request &r, const QString &client);

// The T+1 date the window proposes: the day after the margin date that is
// neither a Saturday, a Sunday nor a holiday of any exchange.
QDate fundsT1Date(db::Database &db, const QDate &marginDate);

// Refuses a run that cannot be made (dates, a day without margins, a client
// without settings, a capital-market database that does not answer) before
// anything is written.
void checkFundsT1(db::Database &db, const FundsT1Request &r);
// The pass itself, inside the caller's transaction (the deposit update's).
FundsT1Result runFundsT1(db::Database &db, const FundsT1Request &r);

// Writes MTM_T on the client's margin rows of the day, credits the MTM loss
// to the deposit of rows still short when the client is not in debit, then
// caps every deposit at its margin, and logs the run with its counts; all in
// one transaction.
FundsT1Result applyFundsT1(db::Database &db, const FundsT1Request &r);

} // namespace kovra::margin
