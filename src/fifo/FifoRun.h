#pragma once

#include "fifo/FifoMatch.h"
#include "positions/PositionCommon.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::fifo {

// Which trades a Proceed run copies.
enum class Instruments { Futures, Options, Both };

// The boxes of "Delivery Gain(FIFO Basis)" that Proceed reads, as typed.
struct ProceedRequest {
    QString exchange;                          // "Exchange"
    FifoMode mode = FifoMode::Period;          // "FIFO-1" / "FIFO-2"
    Instruments instruments = Instruments::Both;
    bool firstBf = true;                       // "First BF"
    QString fromText, toText, expiryText;      // "Date From", "To Date", "Expiry Date(>=)"
    QString client;                            // "Client"
    QString branch;                            // "Branch"; a client without a branch is of "HO"
    QString group;                             // "GroupClient"
    bool summary = true;                       // "Summary": with a branch, the branch stands for its clients
    positions::UserScope scope;                // the operator's reach over the clients
    QString user;
};

// What a run will do, read and checked before it writes anything.
struct ProceedPlan {
    ProceedRequest request;
    QDate from, to, expiry;   // invalid when not given
    QDate bfDate;             // the last closing-price date before "Date From"; invalid: none
    qint64 bfPositions = 0;   // open positions before "Date From" to bring forward
    qint64 companyRuns = 0;   // FIFO runs so far, before the plan read the trades
    bool summaryMode() const { return request.summary && !request.branch.trimmed().isEmpty(); }
};

// Refuses before anything is written, each with its box focused: no period
// ("Missing or Invalid Date Range!": neither both dates nor an expiry date,
// a "Date From" without "To Date", or a "Date From" after it), a date that is
// no date, a trade whose contract has a multiplier of 0, nothing to copy, and
// with "First BF" a contract open before the period without a closing price
// on the day brought forward from (each contract named) or priced twice.
ProceedPlan planProceed(db::Database &db, const ProceedRequest &request);

struct ProceedResult {
    qint64 runNo = 0;
    QDate bfDate;
    qint64 trades = 0;        // trade rows copied
    qint64 bfRows = 0;        // brought-forward rows
    qint64 positions = 0;     // clients' contracts classified
    qint64 zeroPositions = 0; // of them: quantities adding up to 0, jobbing as a whole
    qint64 splits = 0;        // rows split into a jobbing part and a delivery copy
    qint64 jobbingRows = 0, deliveryRows = 0, unflaggedRows = 0;
    qint64 rows() const { return jobbingRows + deliveryRows + unflaggedRows; }
};

// Told of each position as it is classified (the screen's "Client" and "Scrip").
using ProceedProgress = std::function<void(const QString &client, const QString &contract)>;

// The run, in one transaction: it holds the company's FIFO run in the
// operator's name (another run waits for it), replaces the work table's rows
// with the chosen trades and the brought-forward positions, each classified,
// and records the run.
// A failure or a kill leaves the table of the run before.
ProceedResult runProceed(db::Database &db, const ProceedPlan &plan, const ProceedProgress &progress = {});

// "Brokerage Flag Successfully Updated", then the counts.
QString proceedDone(const ProceedPlan &plan, const ProceedResult &result);

// The work table's columns as a run writes them, in its order.
const QStringList &workColumns();

} // namespace kovra::fifo
