#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::penalties {

// The dates the penalty form proposes for a trade date: the posting date
// `penaltyDays` on (the exchange's PENALITYDAYS, 1 when not set), moved to a
// working day, and the provisional posting date, the sixth working day after.
struct PenaltyDates {
    QDate posting, provisional;
};
int PenaltyDaysOf(db::Database &db, const QString &exchange);
PenaltyDates PenaltyDatesOf(db::Database &db, const QString &exchange, const QDate &tradeDate, int penaltyDays);

// Which posted penalty file the review is about.
struct PenaltyScope {
    QString exchange;
    int fileType = 1;
    QDate tradeDate;
};

// A client line of a penalty bill posted with GST, as the review lists it.
struct ReviewLine {
    QString code;       // shown, and edited by the operator
    QString narr, billNo;
    Decimal debit, credit;
    qint64 controlNo = 0;
    QString storedCode; // the code the line carries now
};

// The client lines (penalty and its GST) of the penalty bills of the scope;
// with `addExPrefix`, "EX" is put in front of every code shown.
QList<ReviewLine> ShowPenaltyLines(db::Database &db, const PenaltyScope &scope, bool addExPrefix);

struct ReviewOutcome {
    qint64 bills = 0; // bills moved to another client
    qint64 lines = 0; // ledger lines changed
    QString message;
};

// Moves each bill whose code was changed to that client, line by line: its
// client lines, the client named on its control and GST lines, the code in
// its bill number and narrations, the GST registration of its invoice line,
// and the bill's own penalty row, in one transaction with an audit row per
// bill. A code that is no client of the exchange, a bill dated in a locked
// period, or a bill charged GST under other states than the new client's
// (its split and invoice series would no longer hold) refuses the whole save
// before anything changes. The bills are read under the day's hold of the
// penalty runs: a bill another operator took off the code it was shown with
// (posting the file again, or moving it) refuses the save, naming them.
ReviewOutcome SavePenaltyCodes(db::Database &db, const PenaltyScope &scope, const QList<ReviewLine> &lines, const QString &user);

} // namespace kovra::penalties
