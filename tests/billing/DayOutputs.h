#pragma once

#include <QDate>
#include <QList>
#include <QSet>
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
//
// What an output shows depends on the runs it names in `runs` (none: on
// none of them). Where `runField` names a cell whose text up to a "/" is a
// run's name (a bill number, a run's own row), the row depends on that run
// alone.
struct DayOutput {
    QString name;
    QStringList fields;
    QList<int> key; // empty: every cell that is not a number
    QList<QVariantList> rows;
    QStringList runs;
    int runField = -1;
};
using DayOutputs = QList<DayOutput>;

// A posting run of the day as it came out: posted, or not with its words;
// for one that did not post, the tables it changed all the same (none: it
// kept nothing).
struct RunOutcome {
    QString name;
    bool posted = false;
    QString message;
    QStringList changed;
};

// What billing a day gave: the runs, the outputs, and what failed on the
// way (a report or file that could not be made).
struct BilledDay {
    QList<RunOutcome> runs;
    DayOutputs outputs;
    QStringList failures;
};

// The day's runs in order (the four bill runs, then "interest"), and those
// whose outcome each of them takes as given.
const QStringList &dayRuns();
QStringList runsBefore(const QString &run);

// Takes the turnover statements, the top clients and the commodity net
// position of the trades as written; then bills the day's futures (daily,
// then expiry), then its options (daily, then exercise and assignment), as
// an operator confirms each run; calculates the interest from the daily
// bills' posting day to the month's end; then reads what the runs wrote
// (bills, ledger lines, position rows, the interest's balances), the trial
// balance (report and grid), every client's ledger (from the year's first
// day, and from the expiry bills' day with its opening), the clientwise net
// position, the net open position files (position list, PS03, terminal),
// written under `folder`, and the turnover statements and top clients again.
BilledDay billDay(db::Database &db, const QString &folder, int clients);

// A run that did not post must have kept nothing, and have been refused for
// a number in words naming its column and the value (or follow a run that
// did not post). One text per run otherwise.
QStringList refusalChecks(const BilledDay &day);

// The runs of a company file against a server company's: each posted on
// both, or refused on both in the same words; or refused on the file alone
// in the words of its limit (naming the line or client, the column and a
// value of more than fifteen significant digits that the server's rows of
// the run hold), which puts the run, and the runs and outputs that depend on
// it, `apart`. One text per other difference.
QStringList runDifferences(const BilledDay &file, const BilledDay &server, QSet<QString> &apart);

// The engine's own sums agree with the lines they add: each table's SUM of
// its ledger lines, in all and per account, and as a running sum, is the
// decimal sum of its lines; the trial balance's totals are its accounts'
// and its difference is nil; each ledger's opening and closing balance is
// that of its lines. One text per disagreement.
QStringList sumChecks(db::Database &db, const DayOutputs &outputs);

// The numbers of the tables a server company's day wrote that have more
// significant digits than a company file's number holds (15), in rows of
// runs other than those a company file refused for them (`refusedOnFile`):
// a value a company file would have had to keep past its limit.
QStringList beyondWhatAFileHolds(const DayOutputs &outputs, const QSet<QString> &refusedOnFile);

// Every difference between two engines' outputs, as "<output> <row key>:
// <field> <first name> <value> <second name> <value>", or a row found on one
// side only, leaving out the rows that depend on a run `apart`; at most
// `most` of them, then a count of the rest.
QStringList differences(const DayOutputs &first, const QString &firstName, const DayOutputs &second, const QString &secondName,
                        const QSet<QString> &apart = {}, int most = 25);

} // namespace kovra::test
