#pragma once

#include "fifo/FifoMatch.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::fifo {

// One client's trades of a period, and the positions brought into it, for
// the jobbing and delivery flagging of the session's work table
// DAV_CLIENTJDP (schema::fifoFlagWorkTable).
struct FlagRequest {
    QString instrumentPrefix;  // empty: every instrument type
    QDate closeDatePrev;       // the closing prices that value the brought-forward rows
    QDate dateFrom, dateTo;    // both needed
    QDate expiry;              // invalid: every expiry
    QString client;
    // Period: each contract matched over the period; DayThenPeriod: each
    // trade date first, then what the dates left open over the period.
    FifoMode mode = FifoMode::Period;
};

struct FlagResult {
    qint64 tradeRows = 0, bfRows = 0;
    qint64 jobbing = 0, delivery = 0, unflagged = 0;
    qint64 splits = 0;
    qint64 zeroRows = 0;  // rows of quantity 0 deleted
};

// Refuses a period without both dates (or inverted) and a contract the
// client carries into the period with two closing prices on closeDatePrev
// (named). Then makes the work table afresh, loads the client's trades of
// the period (neither "BF" nor "CF", nor without a status; of a client the
// master holds), one row per trade serial, and per contract open before the
// period and expiring on or after its first day one brought-forward row
// dated dateFrom at the closing price of closeDatePrev (0 without one), and
// flags them in one transaction.
//
// A contract group is a client, contract, option type and strike, an empty
// option type or strike being a value like any other. A group whose
// quantities add up to 0 is jobbing ("NN") whole. Otherwise its open rows
// (and, matching over the period, its delivery rows, opened again) are
// matched: one side only is delivery ("DL"); equal totals jobbing; else the
// smaller side is jobbing and the larger is walked by date, time (an untimed
// row last in its date) and serial, jobbing until the smaller total is met,
// delivery after; the row that passes it keeps the matched part as jobbing,
// and a new delivery row takes the rest (a serial of SYSDBSEQUENCE, no
// USERID). Once a group is matched, every row of quantity 0 is deleted from
// the work table.
FlagResult runFifoFlagging(db::Database &db, const FlagRequest &request);

// Flags again what the work table holds: delivery rows open again (over the
// period), so that a second run gives the same flags.
FlagResult reflagFifoWork(db::Database &db, FifoMode mode);

} // namespace kovra::fifo
