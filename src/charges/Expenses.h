#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// --- expense heads ---

// "EXP-01" to "EXP-20".
QStringList expenseHeadCodes();
// "Monthly", "Quaterly", "Yearly", as the heads store them.
QStringList expenseDurations();

// A head as its boxes hold it.
struct ExpenseHead {
    QString code, duration, name, controlAccount, narration, taxable, amount;
};

// Writes the head in one statement (a second save of a code rewrites it).
QString saveExpenseHead(db::Database &db, const ExpenseHead &head);
// Refused while schedule rows charge the head.
QString deleteExpenseHead(db::Database &db, const QString &code);

// Whether a head of the duration is charged in the month of `date`: every
// month, the first month of each quarter of the financial year, or its first
// month. `yearStart` is the first day of the financial year.
bool expenseDue(const QString &duration, const QDate &date, const QDate &yearStart);

// --- schedule ---

// Opens a client's new schedule period from `newStart` to the open end with
// a copy of every row of the chosen (latest) period, and closes that period
// on the day before: one unit of work.
QString openSchedulePeriod(db::Database &db, const QString &client, const QDate &chosenFrom, const QDate &chosenTo,
                           const QDate &newStart);

// --- posting ---

struct ExpensePostingCount {
    int charges = 0; // schedule rows posted
    int clients = 0;
    int lines = 0;   // ledger lines written
    QString message;
};

// Posts, in one transaction, every schedule row of the exchange valid on the
// date whose head is due in that month: a client debit of the charge and its
// taxes, a contra credit on the head's account and one credit per non-zero
// tax, all rounded to the paisa, the lines of one charge sharing one control
// number. A month already posted for the exchange is refused, as is a tax
// with a rate but no account.
ExpensePostingCount postExpenses(db::Database &db, const QString &exchange, const QDate &date, const QString &user);
// "Delete Only": removes the exchange's expense postings of the date's month.
ExpensePostingCount deleteExpensePosting(db::Database &db, const QString &exchange, const QDate &date);

} // namespace kovra::charges
