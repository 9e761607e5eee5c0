#pragma once

#include "db/Database.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::utilities {

// One box of "Data Tuning": a table whose indexes are built again, or the
// statistics of the main tables.
struct TuningStep {
    QString box;               // "Check2"
    QString caption;           // "Indexing on Cubill"
    QString table;             // empty for the statistics step
    QStringList progress;      // the texts shown while it runs
};

// The sixteen steps in the order they run.
const QList<TuningStep> &tuningSteps();
// The thirteen tables whose statistics the last step gathers, each with the
// text shown before it.
struct StatisticsTable {
    QString table;
    QString progress;
};
const QList<StatisticsTable> &statisticsTables();
// The eighteen tables watched for having no index at all.
const QStringList &watchedTables();

// The watched tables of the company that have no index (a key's included),
// as the dictionary tells, in the order watched.
QStringList tablesWithoutIndex(db::Database &db);

struct TuningPlan {
    QList<TuningStep> steps; // the ticked ones, in run order
};
// The ticked boxes' steps; a ticked table the company lacks is refused,
// named ("Start Updation" makes it), and so is any step to a session whose
// database role is not the owner of the company's tables, naming the owner.
TuningPlan planTuning(db::Database &db, const QSet<QString> &tickedBoxes);

struct TuningResult {
    int tables = 0;   // tables whose indexes were built again
    int indexes = 0;  // indexes they hold now
    int analysed = 0; // tables whose statistics were gathered
};
// Each ticked table in a transaction of its own: the indexes its declaration
// lacks are made (the guarded upgrade, for that table alone), then every
// index it has is built again in place, so a failure leaves the table's
// indexes as they were. Then the statistics, a table at a time, over all
// its rows. A failure stops the run, named with the tables done before it.
TuningResult applyTuning(db::Database &db, const TuningPlan &plan,
                         const std::function<void(const QString &)> &progress = {});

// "Data Tuned Successfully", with the counts.
QString tuningDone(const TuningResult &r);

} // namespace kovra::utilities
