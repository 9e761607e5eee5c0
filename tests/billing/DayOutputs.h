#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kovra::db {
class Database;
}

namespace kovra::test {

// One thing a billed day leaves or shows (a table the runs wrote, a run's
// outcome, a report, a client's ledger, a file): rows of named cells, each
// a Decimal (every number, as the program reads it), a date, a text, or
// null. A row is named by its key cells; rows of one name are paired in
// the order of their cells.
struct DayOutput {
    QString name;
    QStringList fields;
    QList<int> key; // empty: every cell that is not a number
    QList<QVariantList> rows;
};
using DayOutputs = QList<DayOutput>;

// What billing a day gave: the outputs, and what failed or was refused on
// the way (a run that did not post, a report or file that could not be made).
struct BilledDay {
    DayOutputs outputs;
    QStringList failures;
};

// Bills the day's futures (daily, then expiry), then its options (daily,
// then exercise and assignment), as an operator confirms each run; then
// reads what the runs wrote (bills, ledger lines, position rows), the trial
// balance (report and grid), every client's ledger (from the year's first
// day, and from the expiry bills' day with its opening), the clientwise net
// position and the net open position files (position list, PS03, terminal),
// written under `folder`.
BilledDay billDay(db::Database &db, const QString &folder, int clients);

// The engine's own sums agree with the lines they add: each table's SUM of
// its ledger lines, in all and per account, and as a running sum, is the
// decimal sum of its lines; the trial balance's totals are its accounts'
// and its difference is nil; each ledger's opening and closing balance is
// that of its lines. One text per disagreement.
QStringList sumChecks(db::Database &db, const DayOutputs &outputs);

// The numbers of the tables a day wrote that have more significant digits
// than a company file's number holds (15): a day the server bills exactly
// and a company file cannot hold, outside what the days must cover.
QStringList beyondWhatAFileHolds(const DayOutputs &outputs);

// Every difference between two engines' outputs, as "<output> <row key>:
// <field> <first name> <value> <second name> <value>", or a row found on one
// side only; at most `most` of them, then a count of the rest.
QStringList differences(const DayOutputs &first, const QString &firstName, const DayOutputs &second, const QString &secondName,
                        int most = 25);

} // namespace kovra::test
