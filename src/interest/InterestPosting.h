#pragma once

#include "accounts/Compliance.h"
#include "interest/InterestCalc.h"

#include <QList>

namespace kovra::interest {

// --- the cycle's entries in the ledger ---------------------------------------------

// The interest entries of a cycle on an exchange within a scope: client lines
// (TRNSLNO 1) of bill number "PEN/<cycle>/<client>" whose client is in the
// scope (the same clients as the calculation selects), and every line that
// shares their control numbers; the cycle's vouchers of the exchange.
struct CycleScope {
    QString cycleNo, exchange;
    accounts::ClientScope clients;
};

// "PEN/<cycle>/": the bill numbers of a cycle's entries begin so.
QString cycleBillPrefix(const QString &cycleNo);

// The selected cycle; refuses an empty number ("No Interest Cycle Selected.")
// and one that no longer exists.
accounts::InterestCycle selectedCycle(db::Database &db, const QString &cycleNo, const QString &noneText);

// --- posting ---------------------------------------------------------------------

struct PostingInputs {
    InterestInputs calc;            // the window's boxes (cycle, scope, rate, options, exchange, STAX, user)
    QString postingDate, narration, controlAccount, minimum;
};

// One entry: a client and its pair of states.
struct PostingGroup {
    QString code, name, clientState, dealingState;
    Decimal intt, stax, sbc, kkc, cgst, sgst, igst, utt;
    // The client line's amount: the interest with every tax on it.
    Decimal total() const { return intt + stax + sbc + kkc + cgst + sgst + igst + utt; }
};

struct PostingPlan {
    InterestRequest calc;
    accounts::InterestCycle cycle;
    QDate postingDate;
    QString narration, controlAccount, staxAccount, sbcAccount, kkcAccount;
    Decimal minimum;
    bool minimumReset = false;  // the minimum was no number: "0" is taken (and shown)
    qint64 previousRun = 0;     // the window's run, which the posted run replaces
    QList<PostingGroup> groups; // the entries to write, at least the minimum
    int belowMinimum = 0;
    qint64 earlierEntries = 0;  // the cycle's entries in the scope that the posting replaces
    QList<qint64> earlierControls; // their control numbers, ascending: the entries the question counted
};

// Checks the posting's boxes in the window's order ("Invalid Or Blank Posting
// Date", "Narration should not Balank.", "Invalid Or Blank Contra Code",
// "Invalid Code!", the data lock, "Posting Date should be in Financial
// Year!", "No Interest Cycle Selected."), the calculation's boxes, then
// computes the interest in a transaction that it rolls back (the question's
// figures leave no run behind, whatever becomes of the posting) and refuses
// an entry whose tax account, GST head or dealing state is missing. The
// service tax, SBC and KKC accounts are those of the posting exchange.
// `previousRun` is the window's run: a posting that gets through replaces it.
PostingPlan planPosting(db::Database &db, const PostingInputs &in, qint64 previousRun = 0);
QString postingQuestion(const PostingPlan &plan);

struct PostingResult {
    qint64 run = 0;        // the run the entries were posted from
    qint64 replaced = 0;   // earlier entries of the scope removed
    QString replacedBy;    // whose they were, and when (PostersOf)
    qint64 entries = 0;
    qint64 lines = 0;
    Decimal interest;      // the client lines' sum, signed as the balances
};

// In one transaction, under the cycle's lock: the plan checked again (the
// scope's entries must be those the question counted: entries posted since
// refuse, naming who posted them, as do entries deleted since), the
// cycle's earlier entries of the scope removed, the interest computed again
// (refused when it differs from the plan's), and one balanced entry written
// per client and state pair, numbered from the atomic GST invoice series.
// The run it computed stays for the window's reports, in place of the
// window's earlier run; a refused posting leaves the runs as they were.
PostingResult applyPosting(db::Database &db, const PostingPlan &plan);
// "Interest Posted Successfully." with the counts.
QString postingDone(const PostingPlan &plan, const PostingResult &r);

// The narration of the client, interest and service-tax lines:
// "INTEREST( From 01-04-2017 To 30-06-2017)".
QString entryNarration(const QString &narration, const QDate &from, const QDate &to);
// The narration of a GST line: "A101-RAM(01-04-2017 To 30-06-2017)".
QString gstNarration(const QString &code, const QString &name, const QDate &from, const QDate &to);
// "PED27APR17/12".
QString gstBillNo(const QString &dealingState, const QDate &postingDate, qint64 serial);

// --- deletion ----------------------------------------------------------------------

struct DeletionPlan {
    CycleScope scope;
    accounts::InterestCycle cycle;
    QString user;
    qint64 entries = 0, lines = 0, vouchers = 0;
};

// Refuses no cycle ("Interest Cycle Not Selected."), and entries dated in a
// locked period; counts what the deletion would remove.
DeletionPlan planDeletion(db::Database &db, const CycleScope &scope, const QString &user);
QString deletionQuestion(const DeletionPlan &plan);

struct DeletionResult {
    qint64 entries = 0, lines = 0, vouchers = 0;
};
// Removes them in one transaction under the cycle's lock.
DeletionResult applyDeletion(db::Database &db, const DeletionPlan &plan);
// "Entry Deleted Successfully." with the counts; another text when nothing existed.
QString deletionDone(const DeletionPlan &plan, const DeletionResult &r);

} // namespace kovra::interest
