#pragma once

#include "margin/PostingCommon.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// "Margin Posting" of the commodity segments (marpos): one exchange's daily
// MG13 margin (MCX, NCDEX) or additional margin of a posting date. Each
// margin row debits the client's daily margin account (else the client) and
// credits the control account; the rows that date's run of the reverse date
// posted are turned back in the same run, never a reversal again.
enum class OlderMarginKind { Mg13, Additional };

struct OlderPostingRequest {
    OlderMarginKind kind = OlderMarginKind::Mg13; // Combo1 "Margin Type"
    QString exchange;          // Combo2
    QDate postingDate;         // Text1 "Current Margin Posting"
    QDate reverseDate;         // Text2 "Reverse of Margin Date"
    QString controlAccount;    // Text3 "Margin Control Code"
    bool deleteOnly = false;   // Check1
    bool includeMtm = true;    // Check2 "Include MTM Value": the day's margin rows are posted
    QString user;
};

// The ledger marks of a kind: "F&OMarg" / "F&OADMG".
QString olderBillNo(OlderMarginKind kind);

// A posting worked out and checked, not yet written.
struct OlderPostingPlan {
    OlderPostingRequest request;
    QList<LedgerRow> rows;      // client and control rows, then the reversal rows
    int clients = 0;            // margin rows posted
    int reversed = 0;           // rows of the reverse date turned back
    Decimal amount;             // the margin debited
    int deleting = 0;           // Delete Only: the posting date's rows removed
    qint64 dayRuns = 0;         // the day's margin runs before the plan read it
};

// The reverse date the window proposes: the working day before the posting
// date on the exchange.
QDate olderReverseDate(db::Database &db, const QDate &postingDate, const QString &exchange, const QString &company);

// Checks and works the run out, writing nothing. Refused: a missing box, an
// exchange other than MCX and NCDEX, a locked posting date or one outside the
// financial year, an unknown control account, a reverse date not before the
// posting date, a date already posted (Delete Only: one not posted), margin
// rows without a client code or with a client the master does not know
// (named), and a run that would post no margin.
OlderPostingPlan planOlderPosting(db::Database &db, const OlderPostingRequest &request);

// The question before the run is written, and what is said after it.
QString olderPostingQuestion(const OlderPostingPlan &plan);
QString olderPostingDone(const OlderPostingPlan &plan);

// In one transaction that holds the exchange's margin day and first checks
// that the plan still stands: the rows (or, with Delete Only, the removal)
// and, for MG13, the day's MARGPOST flag.
void applyOlderPosting(db::Database &db, const OlderPostingPlan &plan);

} // namespace kovra::margin
