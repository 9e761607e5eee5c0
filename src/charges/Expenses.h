#pragma once

#include "charges/RatePeriods.h"
#include "core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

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

// Every head, by code.
QList<ExpenseHead> expenseHeads(db::Database &db);
// The head of the code; with no code, the head with the lowest code; none
// when there is no such head.
std::optional<ExpenseHead> expenseHead(db::Database &db, const QString &code);

// Writes the head in one statement (a second save of a code rewrites it).
QString saveExpenseHead(db::Database &db, const ExpenseHead &head);
// Refused while schedule rows charge the head.
QString deleteExpenseHead(db::Database &db, const QString &code);

// Whether a head of the duration is charged in the month of `date`: every
// month, the first month of each quarter of the financial year, or its first
// month. `yearStart` is the first day of the financial year.
bool expenseDue(const QString &duration, const QDate &date, const QDate &yearStart);

// --- schedule ---

// One row of a client's schedule as the grid holds it; `id` 0 for a row not
// yet stored.
struct ScheduleRow {
    qint64 id = 0;
    QString client, head;
    QString from, to;        // "dd-mm-yyyy"
    QString charges, taxable;
    bool remove = false;     // marked for deletion
};

// The schedule of a client (every client when empty), by client, period and head.
QList<ScheduleRow> scheduleRows(db::Database &db, const QString &client);
// The distinct periods of a client's schedule (every client's when empty), in order.
QList<Period> schedulePeriods(db::Database &db, const QString &client);
// A new schedule row of the head: the whole range and the head's own
// amount and tax flag.
ScheduleRow scheduleRowFor(db::Database &db, const QString &client, const QString &head);
// Deletes the marked stored rows, rewrites the stored rows and adds the new
// ones, in one unit of work; refuses, before writing, a row whose client,
// head, amount or dates are not valid and two rows of one client and head
// whose periods overlap.
QString saveSchedule(db::Database &db, const QList<ScheduleRow> &rows);

// Opens a client's new schedule period from `newStart` to the open end with
// a copy of every row of the chosen (latest) period, and closes that period
// on the day before: one unit of work. With `zeroCharges` "Y" the copies
// charge nothing yet and are taxable, with "N" they keep the charges and are
// not taxable; empty keeps both as they are.
QString openSchedulePeriod(db::Database &db, const QString &client, const QDate &chosenFrom, const QDate &chosenTo,
                           const QDate &newStart, const QString &zeroCharges = QString());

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
// "Delete Only": removes the exchange's expense postings of the date, holding
// its month in the name of `user`.
ExpensePostingCount deleteExpensePosting(db::Database &db, const QString &exchange, const QDate &date, const QString &user);

} // namespace kovra::charges
