#pragma once

#include "charges/TaxMasters.h"
#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
class Query;
}

namespace kovra::billing {

// --- the arithmetic of custodial brokerage ---

// A client's cut of a rate: rounded half away from zero ("Y") or truncated.
Decimal CustodialCut(const Decimal &value, int places, bool round);

// Brokerage on the value basis: the rate per unit (average price times the
// slab's percentage) cut to the client's places, times the quantity.
Decimal CustodialValueBrokerage(const Decimal &averagePrice, const Decimal &percent, const Decimal &quantity, int places,
                                bool round);
// Brokerage on the unit basis: the amount per market lot for every lot traded.
Decimal CustodialUnitBrokerage(const Decimal &quantity, const Decimal &lot, const Decimal &perLot);

// A brokerage amount and its service tax at the combined rate `rate` (a
// fraction): taken out of the amount (brokerage = amount / (1 + rate) to the
// paisa, tax the rest), or put on top of it (company setting ZEMA).
struct ServiceTaxSplit {
    Decimal brokerage, tax;
};
ServiceTaxSplit SplitServiceTax(const Decimal &amount, const Decimal &rate, bool taxOnTop);

// GST of one amount in its parts: central and state (or union-territory) tax
// where the client's state is the dealing state, else integrated tax.
struct GstParts {
    Decimal cgst, sgst, igst, utt;
    Decimal total() const { return cgst + sgst + igst + utt; }
};
struct GstPlace {
    bool sameState = true;
    bool unionTerritory = false;
    charges::GstRates rates;
    // The whole rate of a supply here, in percent.
    Decimal totalRate() const;
};
GstParts GstOn(const Decimal &amount, const GstPlace &place);

// One charge row's GST stage: the charges as the tax master gives them, GST
// on them and on the brokerage. Inclusive brokerage contains the charges, their
// GST and its own GST, which are taken out of it.
struct CustodialGstInput {
    Decimal totalBrokerage, transaction, stamp, sebi;
    bool inclusive = false;
    bool sebiBearsGst = true;   // trade dates from 18-07-2022
    GstPlace place;
};
struct CustodialGst {
    Decimal brokerage, transaction, stamp, sebi;
    GstParts onBrokerage, onTransaction, onSebi;
    Decimal debit;   // all of it
};
CustodialGst ComputeCustodialGst(const CustodialGstInput &in);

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

// --- the charges report ---

struct CustodialSummaryRow {
    QDate tradeDate;
    QString exchange, client, name;
    Decimal brok, transaction, stamp, sebi, cgst, sgst, igst, utt, futTurnover, optTurnover, turnover, turnoverStrike, charges;
    Decimal totalWithGst() const { return charges + cgst + sgst + igst + utt; }
};
// The charge rows of the exchange over the trade dates (one client, or all
// but the code "CNSE") per trade date, instrument class and client.
QList<CustodialSummaryRow> CustodialChargesSummary(db::Database &db, const QString &exchange, const QDate &from,
                                                   const QDate &to, const QString &client);

// The custodial trades of the dates (one client, or all but the firm's own
// account "CQUILD"), each with the charges of its contract side.
db::Query CustodialChargesDetail(db::Database &db, const QDate &from, const QDate &to, const QString &client);

// The summary grid's headings, columns 1 to 17.
const QStringList &CustodialSummaryHeadings();

} // namespace kovra::billing
