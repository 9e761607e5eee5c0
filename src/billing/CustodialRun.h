#pragma once

// The run is declared here; its arithmetic and its reports have headers of
// their own, included so that callers of this one find them as before.
#include "billing/CustodialCalc.h"
#include "billing/CustodialReports.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
class Query;
}

namespace kovra::billing {

// --- the run ---

struct CustodialRequest {
    QString exchange;
    QDate tradeDate, postingDate;
    bool cancelOnly = false;   // "Cancel Posting Only"
    bool system = true;        // "System": brokerage from the slabs, else from the trades
    bool zema = false;         // tax on top of the brokerage
    bool dorsy = false;        // charges only, no posting
    bool plumar = false;       // GST bill numbers from the custodian notes
    // Company variant PLUMAR-NEW: value brokerage and turnover on the contract
    // multiplier, no service tax, and the turnover executed on BSE charged at
    // BSE's transaction charge rate.
    bool plumarNew = false;
    QString user, machine, company;
};

struct CustodialOutcome {
    int removedLines = 0;      // earlier ledger lines of the day removed
    int removedRows = 0;       // earlier charge rows removed
    int rejoined = 0;          // trade rows cut by an earlier run put back together
    int flaggedContracts = 0;  // same-day contracts classified
    int cutRows = 0;           // trade rows cut at the same-day boundary
    int chargeRows = 0;
    int vouchers = 0;
    int unposted = 0;          // charge rows without a custodian contract note
    QString message;
};

// The custodial brokerage posting of a trade date and exchange, in one
// transaction: removes the day's earlier postings and charge rows and puts
// back together the trade rows an earlier run cut; with `cancelOnly` stops
// there. Otherwise classifies the same-day quantity of the clients with
// same-day slabs, prices every custodial trade (brought and carried forward
// rows aside) by exactly one slab, or takes the brokerage the trades carry,
// works out service tax or GST and the statutory charges into CUST_CUCHARGES,
// and posts one balanced voucher per client and GST bill. Refuses first,
// changing nothing: missing dates or exchange parameters, a locked date, a
// posting date outside the financial year, clients missing from the master or
// without a slab, a client without a dealing state, accounts not opened, a
// bill number too long for the ledger. `progress` hears each client posted.
CustodialOutcome RunCustodialPosting(db::Database &db, const CustodialRequest &request,
                                     const std::function<void(const QString &)> &progress = {});

} // namespace kovra::billing
