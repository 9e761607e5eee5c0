#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kovra::db {
class Database;
}
namespace kovra::report {
class Report;
}

namespace kovra::accounts {

// The firm's own bank accounts: heads under "Current Assets" whose first
// sub-group begins with "Bank", by name.
struct BankAccount {
    QString code, name;
};
QList<BankAccount> bankAccounts(db::Database &db);

// What the reconciliation window lists. Empty dates are invalid QDates (they
// match no entry); an amount of 0 sets no filter, a negative one filters on
// its absolute value.
struct ReconCriteria {
    QString accountCode;
    QString exchange; // "All": every exchange
    QDate from, to;
    bool realisationBasis = false;
    bool unrealisedOnly = false;
    QString chequeNo;
    Decimal amount;
};

// One ledger line of the bank account, with the realisation date as read.
struct ReconEntry {
    qint64 id = 0; // PARTYTRN_ID
    QDate wdate;
    QString narr, settNo, chqNo, exchange;
    Decimal amount;
    QDate realDate;
};

// Balances are credit minus debit: money held at the bank is negative.
struct Reconciliation {
    QList<ReconEntry> debits, credits;
    Decimal opening, totalDebit, totalCredit;
    Decimal current() const { return opening + totalCredit - totalDebit; }
};

Reconciliation showReconciliation(db::Database &db, const ReconCriteria &c);

// A realisation date typed for a listed entry: the text is checked as the
// cell does it ("Invalid Date!", "Date Must be in Financial Year!"); empty
// text makes the entry unrealised. The normalised date, or a Refusal.
std::optional<QDate> realisationDate(const QString &text, const QDate &yearFrom, const QDate &yearTo);

// One entry whose realisation date the operator changed: the date shown
// (invalid: none) and the date now wanted (invalid: none).
struct RealDateChange {
    ReconEntry shown;
    QDate wanted;
};

// Writes the changed realisation dates in one transaction and returns how
// many were written. Refused, with nothing written, for a user whose menu
// rights do not allow editing, for an entry whose posting or realisation
// date is locked for the user, and for entries another operator changed
// since they were shown (each named).
int saveRealisationDates(db::Database &db, const QString &user, const QList<RealDateChange> &changes);

// The edit right of the reconciliation's menu ("Bank Reconciliation").
bool mayEditReconciliation(db::Database &db, const QString &user);

// The statement of one account on an as-on date.
struct BankStatementArgs {
    QString accountCode, bankName;
    QString exchange; // "All": every exchange
    QDate from, asOn;
    bool postingBasis = true;
};

struct BankStatementEntry {
    QDate wdate;
    QString narr, chqNo;
    Decimal amount;
};

struct BankStatement {
    QList<BankStatementEntry> deposits; // deposited, not yet credited by the bank
    QList<BankStatementEntry> cheques;  // issued, not yet presented
    Decimal depositTotal, chequeTotal;
    Decimal books, bank;
};

BankStatement bankStatement(db::Database &db, const BankStatementArgs &a);

// The printable statement of the figures and lists read: its text print and
// workbook show exactly what the window shows.
std::shared_ptr<report::Report> bankStatementReport(const BankStatementArgs &a, const BankStatement &s);

// --- the statement against the bank's own rows --------------------------------

// A bank account's reconciliation over a period, against the bank's
// statement rows (BANKDATA). Amounts here are as the bank sees the account:
// the book balance is debit minus credit of the account's ledger lines to the
// to date, money held at the bank positive.
struct StatementReconArgs {
    QString accountCode, bankName;
    QDate from, to;
};

struct StatementReconLine {
    QDate date;
    QString narr, chqNo;
    Decimal amount;
};

struct StatementReconSection {
    QList<StatementReconLine> lines;
    Decimal total;
};

struct StatementRecon {
    Decimal opening;  // the bank's opening transactions (BANK_OP), debit minus credit
    Decimal books;    // the ledger to the to date
    Decimal bank;     // the closing balance of the bank's latest statement to the to date
    StatementReconSection deposited;  // A: our receipts the bank has not realised
    StatementReconSection debited;    // B: the bank's debits we have not reconciled
    StatementReconSection issued;     // C: our payments the bank has not realised
    StatementReconSection credited;   // D: the bank's credits we have not reconciled
    Decimal netDr() const { return deposited.total + debited.total; }
    Decimal netCr() const { return issued.total + credited.total; }
    // 0 when the books and the bank agree once the four sections are allowed for.
    Decimal netDiff() const { return books - netDr() + netCr() - bank; }
};

// Refuses a bank not chosen and a period that is not one (the operator's message).
StatementRecon statementReconciliation(db::Database &db, const StatementReconArgs &a);

// "BankRec.csv" in `folder`, written whole: the figures, then each section's
// lines; a field holding a comma or a quote is quoted. Refuses an empty or
// missing folder. Returns the file's path.
QString writeBankRecCsv(const QString &folder, const StatementRecon &r);

// The statement as a report (viewed, printed, saved as PDF).
std::shared_ptr<report::Report> statementReconReport(const StatementReconArgs &a, const StatementRecon &r);

} // namespace kovra::accounts
