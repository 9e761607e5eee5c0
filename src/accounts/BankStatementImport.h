#pragma once

#include "core/Decimal.h"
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

} // namespace kovra::accounts
