#pragma once

#include "margin/PostingCommon.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// The standard margin posting (MG13Post): one exchange, one margin file type
// and one margin date. Each posted client's margin account is debited with
// its margin and the control account credited; the client margin rows of the
// reverse margin date are credited back; with Peak Margin the peak is posted
// and taken back on the margin date.
struct MarginPostingRequest {
    PostingBasics basics;
    QString fileType = QStringLiteral("MG13"); // "MG13", "RS13", "MG17", "MG18"
    bool excludeSpecialMargin = false;        // Check2
    bool excludeNetBuyPremium = false;        // Check3
    bool includeMtmLoss = false;              // Check6
    bool interestFutures = false;             // Check5: CUMARGIN_INTFUT, flag "I"
    bool peakMargin = false;                  // Check7
    bool onlyReverse = false;                 // Check4: no margin-date test
    bool deleteOnly = false;                  // Check1
    bool totalMarginPosting = false;          // company setting: TOTALMGN when no option is ticked
};

// A posting worked out and checked, not yet written.
struct MarginPostingPlan {
    MarginPostingRequest request;
    QString revMargSingle;      // "Y": one control row per run; "N": one per client and reversed row
    bool askPreviousDate = false; // ask PreviousDateQuestion before writing
    QList<LedgerRow> rows;      // control numbers are drawn when the plan is applied
    int posted = 0;               // clients posted
    QString lastClient;           // the last client posted (the window's status)
    int reversed = 0;           // rows reversed
    qint64 dayRuns = 0;         // the day's margin runs before the plan read it
};

// Checks the request and works the posting out, writing nothing: a Refusal
// for a missing box, a locked date, a posting date outside the financial
// year, an unknown control account or a margin date that is no working day.
MarginPostingPlan planMarginPosting(db::Database &db, const MarginPostingRequest &request);

// In one transaction: deletes the margin date's earlier posting, then (unless
// only deleting) writes the plan's rows with their control numbers. Another
// run of the day's margins since the plan (a posting, a margin file, a copy)
// refuses it, naming that run, who ran it and when.
void applyMarginPosting(db::Database &db, const MarginPostingPlan &plan);

// The amount expression of the options, per margin row.
QString marginAmountExpression(const MarginPostingRequest &request);

} // namespace kovra::margin
