#pragma once

#include "margin/PostingCommon.h"

#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// The margin posting by components (MG13Post_QUILD): for one exchange and
// margin date, each client's SPAN, extreme loss, crystallised obligation,
// ICMTM and peak margin become a debit on its margin account and a credit on
// the control account, per file type; what stands open from earlier postings
// of the exchange is reversed as one net row per party, component and file
// type; the peak posted is taken back on the posting date.
struct ComponentPostingRequest {
    PostingBasics basics;
    bool deleteOnly = false;  // Check1
    LedgerAudit audit;        // stamped on every row (date and time from the server's clock)
};

struct ComponentPostingPlan {
    ComponentPostingRequest request;
    bool askPreviousDate = false;
    QList<LedgerRow> rows;    // control numbers are drawn when applied
    int posted = 0;               // clients posted
    QString lastClient;           // the last client posted (the window's status)
    qint64 dayRuns = 0;           // the day's margin runs before the plan read it
};

// Checks and works the posting out, writing nothing (Refusals as for the
// standard posting; an account missing from the client master is refused by
// name, since its control rows could not be written).
ComponentPostingPlan planComponentPosting(db::Database &db, const ComponentPostingRequest &request);

// In one transaction: deletes the margin date's earlier posting (its
// reversals with it), then, unless only deleting, writes the plan's rows.
void applyComponentPosting(db::Database &db, const ComponentPostingPlan &plan);

// "MSEI" for MCX, otherwise the exchange code: the exchange as narrations name it.
QString narrationExchange(const QString &exchange);

} // namespace kovra::margin
