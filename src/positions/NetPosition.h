#pragma once

#include "common/LedgerQuery.h"
#include "positions/PositionCommon.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// The choices of the client-wise net position, as its form holds them.
struct NetPosArgs {
    bool asOn = true;            // "As on Date"; otherwise "Date Range"
    QDate from;                  // the as-on date, or the first day of the range
    QDate to;                    // the last day of the range (as-on: not used)
    QDate closeDate;             // the closing prices and reference rates
    QString exchange = QStringLiteral("All");
    QString branch;              // BRANCHIND of the client; empty: all
    QDate expiry;                // invalid: every expiry
    QString contract;            // SECURITYNAME; empty: all
    QString clientFrom, clientTo; // a range of client codes when clientFrom is given
    QString symbol, userId, orgCode, ctclId;
    QString group;               // GROUPCLIENT of the client
    QString instrumentType = QStringLiteral("ALL"); // a prefix of INSTRUMENT_TYPE, or "ALL"
    bool includeBfCf = false;    // count BF and CF trade rows with the trades
    bool includeCl = true;       // count CL, EX and AS rows
    bool openOnly = false;
    bool zeroOnly = false;
    bool firstBf = false;        // add the first day's BF rows (range only)
    bool lastCf = false;         // add the last day's CF rows (range only)
    bool showExchange = false;   // keep the clearing member's own rows
    bool mktRate = false;        // values at the trade price, without brokerage
    bool clientTotals = true;
    bool userIdWise = false;     // split by terminal user id
    bool showBrok = true;
    bool userClient = false;     // "Userid/Clientwise": implies userIdWise
    bool includeTaxes = false;   // the bills' taxes and charges of the period
    bool firstBfOption = false;  // option positions brought forward (range only)
    bool includeMargin = false;
    bool includeFinbal = false;
    bool avgRateFormat = false;
    bool includeOrgCode = false; // split by the trades' org code
    QString tradeTable = QStringLiteral("CUTRNMAST");
    UserScope scope;
};

// The company variants of the client-wise net position, from the company's
// name and its settings (lists of name patterns):
//   NetPosFutOnlyMtmFirms  the trade rows' MTM counts the closing value of futures only
//   NetPosNoBfOptMtmFirms  option positions brought forward carry MTM 0
//   NetPosMtmAsIsFirms     the outer levels keep the positions' MTM as it is
struct NetPosCompany {
    QString name;
    bool futOnlyMtm = false;
    bool noBfOptMtm = false;
    bool mtmAsIs = false;
    static NetPosCompany of(const QString &companyName, const QString &companyKey);
};

// The trade tables the report may read.
const QStringList &netPosTradeTables();

// Refuses what cannot make a report: a missing or impossible date, an
// inverted range, an unknown trade table, an exchange without parameters,
// a client range given backwards, "Open" and "Zero" positions together.
void checkNetPosArgs(db::Database &db, const NetPosArgs &args);

// The guards run before every output of the report: a contract priced twice
// on the closing-price date (every exchange with "All"), and a contract
// listed twice among those not expired on the report date. Each refuses with
// the report's message and the contract named.
void checkNetPosData(db::Database &db, const NetPosArgs &args);

// The statement and what its look-ups found.
struct NetPosQuery : BuiltQuery {
    QString footer;        // the "Net Position" report footer
    QDate prevCloseDate;   // the last price date before the first day (first BF for options)
    QString clMemberId;    // the exchange's clearing member (empty for "All")
    bool userIdWise = false; // the user id split, as "Userid/Clientwise" leaves it
    int columnCount = 0;
};

// The client-wise net position: one row per client and contract (and user id
// or org code when those splits are chosen), with the flags, dates, client,
// contract, quantities in contracts, values, average and closing rates, MTM,
// brokerage, service tax, turnover, exposure, the company's name and address,
// the narrations, the report footer and, when asked, each client's bill
// taxes, MG13 margin and ledger balance. Values are bound; the trade table
// is one of netPosTradeTables(). Ordered by client, symbol, expiry, strike
// and option type (the other keys break ties).
NetPosQuery buildNetPosQuery(db::Database &db, const NetPosArgs &args, const NetPosCompany &company);

// The size factor: units of one contract by symbol; empty for a symbol the
// table does not know (the query then takes the contract's lot).
std::optional<int> sizeFactor(const QString &symbol);

} // namespace kovra::positions
