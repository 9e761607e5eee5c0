#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::fifo {

// The classification of a quantity: matched first in, first out against the
// other side of its client and contract (jobbing), or left open (delivery).
inline const QString Jobbing = QStringLiteral("NN");
inline const QString Delivery = QStringLiteral("DL");

// The refusal of a period that is missing, half given or inverted.
inline const QString DateRangeText = QStringLiteral("Missing or Invalid Date Range!");

// A date typed into `box`: none for empty text, else refused "Invalid Date"
// unless it reads as one.
QDate typedDate(const QString &text, const QString &box);

// One row of a client's contract: a trade, or a brought-forward position.
struct Lot {
    QDate date;
    QString time;        // as stored; an empty time comes after every time of its date
    qint64 serial = 0;   // the trade serial
    Decimal qty;         // signed: a buy above 0, a sell below
    QString flag;        // empty (not classified), Jobbing or Delivery
    // A delivery copy made by a split: the index of the lot it was split
    // from, and which copy it is (1, 2, ... in the order they were made).
    // The copy's serial is drawn by the caller, copies in that order; until
    // then it is 0. An original has copyOf -1 and copyNo 0.
    int copyOf = -1;
    int copyNo = 0;

    bool isCopy() const { return copyOf >= 0; }
};

// First in first: by date, then time (an empty time last), then serial. A
// copy has no time and a serial newer than every trade's, so it comes after
// the originals of its date, copies in the order they were made.
bool firstIn(const Lot &a, const Lot &b);

// Matches one group: the lots at `members`, every one unflagged. With buys
// only or sells only the whole group is delivery; with equal totals it is
// jobbing; otherwise the smaller side is jobbing, and the larger side is
// walked first in first against the smaller side's total: jobbing until the
// total is reached, delivery after it. A lot that passes the total is split:
// it keeps the matched part as jobbing, and a delivery copy with the excess
// (the same sign, no time) is appended to `lots`. Lots with a quantity of 0
// belong to neither side: jobbing with equal totals, delivery with one side
// only, else left unflagged. Returns how many lots it split (0 or 1).
int matchGroup(QList<Lot> &lots, const QList<int> &members);

enum class FifoMode {
    Period,       // "FIFO-1": one match over every date of the position
    DayThenPeriod // "FIFO-2": each date matched alone, then what each date left open over the period
};

struct PositionOutcome {
    bool zeroSum = false; // the quantities added up to 0: all jobbing, nothing matched
    int splits = 0;
};

// Classifies one client's lots of one contract, all unflagged: a position
// whose quantities add up to 0 is jobbing as a whole; otherwise FIFO-1
// matches the lots as one group, and FIFO-2 matches each trade date's lots
// alone, by date, and then, where the delivery lots do not add up to 0,
// matches them again with the lots still unflagged as one group.
PositionOutcome classifyPosition(QList<Lot> &lots, FifoMode mode);

} // namespace kovra::fifo
