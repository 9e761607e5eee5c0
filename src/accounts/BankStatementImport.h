#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

namespace kovra::accounts {

// "Bank Import": a bank's statement sheet read into the bank's statement
// rows (BANKDATA), where the reconciliation and the voucher matching find
// them. The sheet: a line whose first cell begins with "Account No" and ends
// with the account number; each transaction line with its serial number in
// A, then the date (dd-mm-yyyy), description, cheque number, the Dr/Cr mark,
// the amount and the balance (thousands commas allowed, paise kept exactly).
// Lines whose first cell is empty or no number (titles, headings, totals)
// are skipped.

struct StatementLine {
    int sheetRow = 0; // 1-based, as the spreadsheet shows it
    QDate day;
    QString narr, refNo;
    Decimal debit, credit; // the bank's debit (money out) and credit (money in)
    Decimal balance;
};

struct StatementImportPlan {
    QString bankCode, accountNo;
    QList<StatementLine> lines; // the lines to store, in sheet order
    int repeatedInSheet = 0;    // lines that repeat an earlier line of the sheet
    int importedBefore = 0;     // lines the bank's statement rows already hold
    CountedFile file;           // the workbook as the plan read it (none for a sheet given)
};

// Checks the whole sheet before anything is written and refuses, naming the
// sheet row: a date that is no dd-mm-yyyy date, a mark other than Dr or Cr,
// an amount that is no positive number of rupees and paise, a text longer
// than the statement row holds. Also refused: no bank code, a code that is
// no bank account, a sheet without a transaction line. A line equal to an
// earlier one (day, narration, cheque, debit and credit) or to a row stored
// before is counted and left out.
StatementImportPlan planStatementImport(db::Database &db, const QString &bankCode, const QList<QVariantList> &sheet);
// The same, read from the first sheet of an .xls or .xlsx workbook.
StatementImportPlan planStatementWorkbook(db::Database &db, const QString &bankCode, const QString &path);

QString statementImportQuestion(const StatementImportPlan &plan);

// One transaction: the lines are checked again against the stored rows
// (refused when another import stored any of them meanwhile) and stored
// waiting for reconciliation (RECO_FLAG "U"), dated today as imported.
// Returns the rows stored.
int applyStatementImport(db::Database &db, const QString &user, const StatementImportPlan &plan);

QString statementImportDone(const StatementImportPlan &plan, int stored);

// The bank's reference as a cheque number, as the voucher's cheque column
// holds it ("000123" is cheque 123). Empty, 0 or not a number: 0, none.
qint64 statementChequeNumber(const QString &refNo);

// --- statement rows saved as vouchers ----------------------------------------

// A statement row waiting to be saved as a voucher: imported (RECO_FLAG
// "U"), neither set aside (BANK_USER "SUS") nor saved (VOU_CONTROLNO).
struct WaitingStatementRow {
    qint64 id = 0; // BANKDATA_ID
    QString bankCode;
    QDate valueDate;
    QString narr, refNo;
    Decimal debit, credit; // the bank's debit (money out) and credit (money in)
};

// Every waiting row, by bank, value date and the order stored.
QList<WaitingStatementRow> waitingStatementRows(db::Database &db);

// One listed row as the operator left it.
struct StatementRowChoice {
    WaitingStatementRow row;
    QString client;        // the client the voucher is for; empty: no voucher
    bool setAside = false; // ticked: the row is set aside
    int gridRow = 0;       // 1-based, for the messages
};

struct StatementVoucher {
    StatementRowChoice choice;
    QString client; // upper case, a client of the master
    QString type;   // "BPV" for the bank's debit, "BRV" for its credit
};

struct StatementVoucherPlan {
    QString exchange, user, branch;
    QList<StatementVoucher> vouchers; // rows with a client, in grid order
    QList<StatementRowChoice> setAside; // ticked rows without a client
    int left = 0;                       // rows neither
    int count(const QString &type) const;
    int setAsideCount() const; // ticked rows, with a voucher or without
};

// Checks every row before anything is written and refuses naming its grid
// row: a client no master has (or out of the user's branch, `branchCondition`
// on alias "c" with `branchBinds`), a row with both or neither amounts, a
// value date locked for the user or outside the exchange's financial year;
// also no exchange, nothing typed or ticked.
StatementVoucherPlan planStatementVouchers(db::Database &db, const QString &exchange, const QString &user,
                                           const QString &userBranch, const QString &branchCondition,
                                           const QVariantList &branchBinds, const QList<StatementRowChoice> &rows);

QString statementVouchersQuestion(const StatementVoucherPlan &plan);

// One transaction under the voucher days' locks: each planned row is taken
// only while it still waits (refused, nothing written, when another operator
// saved or set it aside meanwhile), each voucher one UnPosted VOUFILE row
// with its own control number (a bank debit in DEBIT, a credit in CREDIT, as
// release reads them), the rows marked, the run logged. Returns the control
// numbers in the order of the plan's vouchers.
QList<qint64> applyStatementVouchers(db::Database &db, const StatementVoucherPlan &plan);

QString statementVouchersDone(const StatementVoucherPlan &plan);

} // namespace kovra::accounts
