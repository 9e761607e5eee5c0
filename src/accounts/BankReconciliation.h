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

} // namespace kovra::accounts
