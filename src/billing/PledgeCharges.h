#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// The three charges of the pledge and transaction charge screen, as the type
// box names them, and the code that prefixes their bill numbers.
inline const QString kTxnCharge = QStringLiteral("TXN");
inline const QString kPledgeCharge = QStringLiteral("PLEDGE");
inline const QString kRepledgeCharge = QStringLiteral("P-RPLG");
QString ChargeTypeCode(const QString &typeText);   // "TXN", "PLG" or "PRPLG"

// --- transaction and clearing charges on turnover ---

// One side's slab (futures or options) of a client's rate row; empty values
// are 0.
struct TxnSlab {
    Decimal flat;                        // FUT / OPT
    std::array<Decimal, 3> dailyLimit;   // *_DAILY_TOE1..3
    std::array<Decimal, 4> dailyRate;    // *_DAILY_TOP1..4
    Decimal monthlyLimit, monthlyRate1, monthlyRate2;
};
struct TxnRates {
    bool found = false;
    TxnSlab fut, opt;
    Decimal futIrf, minPerMonth, maxPerMonth, fixPerMonth, deliveryRate, deliveryMin;
};
struct TxnTurnover {
    Decimal fut, opt, futIr, delivery, jobbing;
};
struct TxnSideCharge {
    Decimal dailyAverage, flat;
    std::array<Decimal, 4> daily;        // the four daily tiers as computed (negative ones count 0 in the total)
    Decimal monthly;
};
struct TxnCharge {
    TxnSideCharge fut, opt;
    Decimal delivery, jobbing, total;
};
// A client's charge for a range of `workingDays` billing days.
TxnCharge ComputeTxnCharge(const TxnTurnover &turnover, const TxnRates &rates, int workingDays);

// --- pledge charges on the depository ledger ---

struct PledgeRate {
    Decimal percent = Decimal::fromString(u"0.025");
    Decimal flat, minimum = Decimal(25), maximum, limit, fixPerMonth;
};
struct PledgeValue {
    std::optional<Decimal> value, charge, chargeNew;   // empty without a price
};
// The charge of one ledger row of `quantity` (credit plus debit) at `market`.
PledgeValue ComputePledgeCharge(const Decimal &quantity, const std::optional<Decimal> &market, const PledgeRate &rate);

// --- the screen's runs ---

struct ChargeRequest {
    QString typeText = kTxnCharge;
    QString exchange;
    QString client;          // empty: every client
    QDate from, to;
    QDate postingDate;       // the day the charges are to be posted on, as the screen shows it
    QString company;         // settings of the company (three-letter code)
};

// One row of the work table as the grid shows it.
struct ChargeRow {
    QString client;
    Decimal total, futTurn, optTurn, futBuy, futSell, optBuy, optSell;
};

struct ChargeRun {
    qint64 runId = 0;
    int workingDays = 0;
    QList<ChargeRow> rows;
    // The postings of the request's posting day so far, as the run was shown:
    // the posting of the run is refused when another operator posted the day since.
    QDate postingDate;
    qint64 postingsSoFar = 0;
};

// Show: computes the charges of the chosen type into the work table under a
// new run number and returns them; the rows of `previousRun` (this screen's
// last Show) go. Refuses, changing nothing, when the range has no billing
// day, when clients lack their rate rows (the codes are listed) and, for the
// pledge charges, when the depository ledgers' database is not reachable.
ChargeRun ShowCharges(db::Database &db, const ChargeRequest &request, qint64 previousRun = 0);

// Stores the operator's corrections of a run's amounts (grid edits).
int UpdateCharges(db::Database &db, qint64 runId, const QList<ChargeRow> &rows);

// Drops a run's rows (the screen closing).
void ForgetChargeRun(db::Database &db, qint64 runId);

struct ChargePosting {
    QString typeText = kTxnCharge;
    QString exchange, client, controlAccount;
    QDate from, to, postingDate;
    bool deleteOnly = false;
    qint64 runId = 0;                  // the Show to post
    // The Show's posting day and its postings so far (ChargeRun): posted on
    // that day, the run is refused, naming them, when another operator
    // posted the day since.
    QDate shownFor;
    qint64 postingsAtShow = 0;
    QString user, machine;
};
struct ChargePostingOutcome {
    int removed = 0;                   // earlier charge bills of the day removed
    QString removedBy;                 // whose they were, and when (PostersOf)
    int bills = 0;
    qint64 dayPostings = 0;            // the posting day's postings of the charge, this one counted
    QString message;
};
// Removes the posting day's earlier charge bills of the type and posts the
// run's charges above 1.00 as one bill each with its GST, all in one
// transaction; refused, nothing posted, when another operator posted the
// shown day since the Show. Refuses first: missing dates or control account, a locked date,
// a date outside the financial year, no Show to post, an account (control or
// GST) that is not opened.
ChargePostingOutcome PostCharges(db::Database &db, const ChargePosting &posting);

// The link of the database that holds the depository ledgers, the prices and
// the pledge rates (setting "PledgeLedgerLink").
QString PledgeLedgerLink(const QString &company);

} // namespace kovra::billing
