#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::delivery {

// The boxes of "Delivery Obligation Posting ".
struct ObligationPostingRequest {
    QString exchange;
    QString reportText, postingText; // "Report Date", "Posting Date"
    QString loginUser, machine;
};

// One settlement's symbol of the day: the net of its allocations and the
// clearing bank's pay-out line.
struct PayoutGroup {
    QString settleType, settNo, symbol;
    Decimal net;                     // the delivered values less the received ones
    Decimal bankDebit, bankCredit;   // the bank is debited a net below 0, credited otherwise
    Decimal brokerage;               // the brokerage its allocations charged
    int allocations = 0;
};

struct ObligationPostingPlan {
    ObligationPostingRequest request;
    QDate report, posting;
    QString bank, clearingMember;
    QList<PayoutGroup> groups;
    int allocations = 0;
    qint64 dayRuns = 0; // the day's delivery runs before its allocations were read
};

// Checks the boxes and reads the day's allocations of the exchange, by
// settlement and symbol; refuses (kovra::Refusal) an empty or impossible
// date, a locked report or posting date, an exchange without its clearing
// bank or clearing member, a day posted already ("Delivery For This Date
// Previously Posted by OPER2", naming who posted it) and a day with no
// allocation to post. The posting refuses a day posted meanwhile the same way.
ObligationPostingPlan planObligationPosting(db::Database &db, const ObligationPostingRequest &request);
// "Post ... ?" with the pay-outs and their total.
QString obligationPostingQuestion(const ObligationPostingPlan &plan);

struct ObligationPostingResult {
    qint64 postingNo = 0; // the control number of every row the posting wrote
    int ledgerLines = 0, bills = 0, stockRows = 0, trades = 0, allocations = 0;
};

// Posts every group in one transaction under the day's delivery hold, after
// checking the plan again: per group a balanced pay-out (the clearing bank
// against the clearing member) and a bill of the bank; a stock row for each
// allocation; the allocations' closing trades flagged posted and the
// allocations marked with the posting's control number.
ObligationPostingResult postObligations(db::Database &db, const ObligationPostingPlan &plan);
// "Posting completed Successfully" with the counts.
QString obligationPostingDone(const ObligationPostingPlan &plan, const ObligationPostingResult &result);

// --- the reversal ("Delete Posting") ---

struct ObligationReversalPlan {
    ObligationPostingRequest request;
    QDate report;
    QList<qint64> postings; // the control numbers of the day's postings
    int ledgerLines = 0, allocations = 0;
    qint64 dayRuns = 0;     // the day's delivery runs before its postings were read
};

// Refuses an empty date, a locked date and a day without a posting.
ObligationReversalPlan planObligationReversal(db::Database &db, const ObligationPostingRequest &request);
QString obligationReversalQuestion(const ObligationReversalPlan &plan);

struct ObligationReversalResult {
    int ledgerLines = 0, bills = 0, stockRows = 0, trades = 0, allocations = 0;
};

// Removes exactly the rows the day's posting wrote and takes its flags back,
// in one transaction under the day's hold.
ObligationReversalResult reverseObligationPosting(db::Database &db, const ObligationReversalPlan &plan);
// "Delivery Posting Successfully Deleted" with the counts.
QString obligationReversalDone(const ObligationReversalPlan &plan, const ObligationReversalResult &result);

// Whether the exchange's deliveries of the report date are posted: by the
// obligation posting, or by the MCX delivery entry with "Posting ".
bool deliveriesPosted(db::Database &db, const QString &exchange, const QDate &report);
// Who posted the day's deliveries last and when ("OP2 on 16-12-2026 at
// 10:30:00"); empty when they carry no stamp.
QString deliveriesPostedBy(db::Database &db, const QString &exchange, const QDate &report);

// The posting date proposed for a report date: three days on, past
// Saturdays, Sundays and every exchange's holidays.
QDate proposedPostingDate(db::Database &db, const QDate &report);

} // namespace kovra::delivery
