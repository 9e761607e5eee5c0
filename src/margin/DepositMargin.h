#pragma once

#include "margin/MarginDesk.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// Which sign of the capital-market balance counts ("Credit", "Debit", "Both").
enum class BalanceKind { Credit, Debit, Both };

// The switches of "Update Deposit Margin", by the captions of their boxes.
struct DepositOptions {
    bool finBalance = true;            // "Fin. Balance": F
    bool ignoreOptionMtm = false;      // "Ignore Option MTM Bal"
    bool allExchanges = false;         // "Consider All Exchange"
    bool cashMargin = true;            // "Cash Margin Bal": C
    bool capitalBalance = false;       // "Include Balance of Capital": K
    bool initMarginFo = false;         // "Include Initmargin-FO"
    bool otherExchangeMargin = true;   // "Include Margin- Oth Exch": O
    bool capitalMarginAccount = false; // "Include Margin A/c of Capital"
    bool optionSellValue = false;      // "Include Option Sell Value(Cap)"
    bool commodityBalance = false;     // "Fin Bal of Commodity": COM
    bool mcxBalance = false;           // "Fin Bal of MCX Currency" (the MCX desk's "Fin Bal of NSE Currency"): MCX
    bool bseBalance = false;           // "Fin Bal of Bse DataBase": BSE
    bool securityValue = true;         // "Security Value": S
    bool capitalSecurityValue = false; // "Include Capital Sec val": SK
    bool capitalStock = false;         // "Include Capital Stock": D
    bool dpPoa = false;                // "DPPOA": P
    bool capitalFdr = false;           // "Include Capital FDR ": R
    bool unclearedCheques = false;     // "Uncleared Cheque": U
    bool bankReceipts = false;         // "Bank Receipt(T+1)": B
    bool varianceApply = true;         // "Variance Apply"
    bool excludeElm = false;           // "Exclude ELM Variance Apply"
    bool ignoreIliquidCurrency = false; // "Ignore Iliquid Scrip (Curr)"
    bool ignoreIliquidCapital = false;  // "Ignore Iliquid Scrip(Cap)"
    bool includeMtmT1 = false;         // "Include MTM T1": the T+1 funds pass afterwards
    bool ignorePro = false;            // "Ignore PRO" (MCX desk): the firm's own MG13 rows get deposit = margin
    BalanceKind balanceKind = BalanceKind::Credit;
};

// Company variants of the valuations (settings of the same names).
struct DepositSettings {
    bool SecurityValueFromRateFile = false;
    bool DematPercentFromRateFileOnly = false;
    bool DpPoaWithoutDpIdMatch = false;
    // The MCX desk prices deposited securities at the one security price
    // date (the latest price date on or before the margin date), not at each
    // scrip's latest price.
    bool SecurityPricesOfOneDate = false;
    static DepositSettings load(const QString &company);
};

// Which margin desk runs the update. The MCX desk records the NSE currency
// segment's balances beside the deposit (the other desk MCX's), counts only
// the securities deposited for its exchange, leaves illiquid ones out at the
// valuation prices too, and values capital stock at the scrip master's
// percentage.
enum class DepositDesk { NseBseUse, Mcx };

// What "Update Deposit Margin" is given: the window's values.
struct DepositRunInput {
    DepositDesk desk = DepositDesk::NseBseUse;
    QDate marginDate;
    QDate asOnDate;
    QString exchange;
    QString nseSettlementNo, bseSettlementNo;
    bool interestFutures = false;
    DepositOptions options;
    DepositSettings settings;
    SegmentLinks links;
    QDate nextWorkingDay; // the T+1 date of the funds pass (the window's hidden box)
    QString user, machine;
};

struct DepositRunResult {
    int clients = 0;      // clients worked out, each once
    int rows = 0;         // margin rows written
    int capped = 0;       // rows whose deposit was brought down to the margin
    int proRows = 0;      // own-account rows set to their margin ("Ignore PRO")
    QStringList skipped;  // components left out, and why (a link not configured)
    QDate previousRateDate;
    QDate securityPriceDate; // the latest price date on or before the margin date (the margin date without one)
    // The T+1 funds pass, when it ran.
    bool mtmRan = false;
    int mtmClients = 0, mtmCredited = 0;
    QString message() const;
};

// The margin rows the run writes: of the date and exchange, with a client,
// of a file type other than MG16 and MG17 (none counts as MG13).
QString depositRowsCondition(const QString &alias);

// "Update Deposit Margin": works out every client's deposit of the day from
// the switched-on components, writes it with its parts into the client's
// margin rows and brings a deposit above a row's margin down to it, then runs
// the T+1 funds pass when asked; all in one transaction, with an activity-log
// row. Each client is worked out once, however many rows it has. A
// switched-off component leaves its stored column as it was; a component
// whose segment database is not configured, or does not answer, is left out
// and named in `skipped`. Refuses (before anything is read) an empty as-on
// or margin date, a date without margin rows and clients without settings on
// the exchange.
DepositRunResult updateDepositMargin(db::Database &db, const DepositRunInput &input);

// The per-client component amounts of the last run of this session (work
// table DEPOSIT_PARTS): a client's value of one component ("F", "C", "K",
// "O", "COM", "MCX", "BSE", "S", "SK", "D", "P", "R", "U", "B", "MTM").
Decimal depositComponent(db::Database &db, const QString &client, const QString &component);

} // namespace kovra::margin
