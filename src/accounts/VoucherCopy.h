#pragma once

#include "accounts/VoucherBasics.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::accounts {

// --- one voucher copied to a new date -------------------------------------------

struct CopyRequest {
    QString oldDateText; // "Date" of "Existing Voucher"
    QString voucherNo;   // "Voucher No", matched exactly
    QString newDateText; // "Date" of "New Voucher"
};

struct CopyPlan {
    QDate oldDate, newDate;
    QString voucherNo;
    QString exchange;       // the source voucher's
    bool unposted = false;  // the exchange holds vouchers for release: the copy waits as "UnPosted"
    QString prefix;         // of the copy's number: "JV", or the first three characters of the source's
    qint64 voucherRows = 0; // VOUFILE rows of the source
    qint64 ledgerRows = 0;  // PARTYTRN rows of the source
    qint64 dayRuns = 0;     // the new date's copies so far: one since the question refuses the copy
};

// Refuses before anything is written: an empty box ("Existing Voucher Date is
// Missing", "Voucher No is Missing", "New Voucher Date is Missing"), a date
// that is no date, no voucher of that date and number ("Voucher No does not
// Exist"), a new date outside the financial year or locked for the user.
CopyPlan planCopy(db::Database &db, const VoucherContext &ctx, const CopyRequest &request);

// The question asked before the copy.
QString copyQuestion();

struct CopyResult {
    QString voucherNo; // the copy's number, or "UnPosted"
    qint64 controlNo = 0;
    qint64 voucherRows = 0, ledgerRows = 0;
};

// The copy, in one transaction under the day lock of the new date: every
// VOUFILE row under one new control number, and for a numbered copy the
// source's ledger rows under the copy's number, valued on the new date. A
// numbered copy takes its running number and day and month from the new date.
// Refused when the source changed since the plan.
CopyResult applyCopy(db::Database &db, const VoucherContext &ctx, const CopyPlan &plan);

// "Voucher Copied Successfully", with the number and the counts.
QString copyDone(const CopyResult &r);

// --- journal lines copied to the copy accounts ---------------------------------

// A posted journal line of the day not yet copied.
struct JournalLine {
    qint64 key = 0; // VOUFILE_ID
    QDate date;
    QString client, voucherNo, narr;
    QString cheque;
    std::optional<Decimal> debit, credit;
    qint64 controlNo = 0;
    QDate billDate, relDate;
};

// The posted journal lines of the date whose FLAG is not "Y", by control
// number and voucher number. Refuses an empty date ("Voucher Date is Missing").
QList<JournalLine> journalLinesToCopy(db::Database &db, const VoucherContext &ctx, const QString &dateText);

// The copy account of a client: "P" and the client's code; its name, or
// "Invalid Client Code" when the account master has no such account.
struct CopyAccount {
    QString code, name;
    bool exists = false;
};
CopyAccount copyAccountOf(db::Database &db, const QString &client);

struct JournalCopyPlan {
    QDate date;
    QList<JournalLine> lines; // the ticked lines
    QList<CopyAccount> accounts; // of each line
};

// Refuses before anything is written: no line ticked, a ticked line whose
// copy account is missing ("Cose is missing in ClientMaster"), a date outside
// the financial year or locked.
JournalCopyPlan planJournalCopy(db::Database &db, const VoucherContext &ctx, const QString &dateText,
                                const QList<JournalLine> &ticked);

// Writes one VOUFILE and one PARTYTRN row per ticked line for its copy
// account and marks the ticked lines, and only those, as copied; in one
// transaction under the day lock. Refused when a line was copied or changed
// since it was listed. Returns the lines copied.
qint64 applyJournalCopy(db::Database &db, const VoucherContext &ctx, const JournalCopyPlan &plan);

QString journalCopyDone(qint64 lines);

} // namespace kovra::accounts
