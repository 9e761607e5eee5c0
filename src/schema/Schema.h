#pragma once

#include "db/TableDecl.h"

#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// The common sequence of serials and control numbers.
db::Catalogue foundationCatalogue();

// Every table, view, trigger and sequence the program declares, each table
// with its additions folded in. Throws db::DbError naming every table or
// column declared twice.
db::Catalogue fullCatalogue();

// The catalogue as this company is to have it: the full one, less the tables
// whose rows a rename carried to another table (an older company's
// COPARTYCONT, whose rows are CUPARTYCONT's).
db::Catalogue companyCatalogue(db::Database &db);

// The declaration of one column of the full catalogue (its length, digits and
// places, for the boxes that edit it); throws when no one declares it.
const db::Column &column(const QString &table, const QString &column);

// The guarded upgrade, the one place that makes tables: brings a company
// schema up to the full catalogue (missing tables, columns, indexes, views,
// triggers and sequences; columns narrower than declared are widened and
// missing defaults set), all or nothing; returns the statements run, none
// when nothing is missing. Run by the schema's owner, when it made anything
// it then gives the company's groups, where the server has them, their part
// (grantGroups in Access.h); run by another role it upgrades nothing and
// refuses when something is missing.
QStringList upgrade(db::Database &db);

// What an upgrade of the company would do, read without changing anything:
// the operator's question before Start Updation.
struct UpgradePlan {
    QList<std::pair<QString, QString>> renames; // older name, name (COPARTYCONT, CUPARTYCONT)
    int tables = 0;             // tables to make
    int columns = 0;            // columns to add
    int changedColumns = 0;     // columns to widen or give their default
    QStringList droppedColumns; // TABLE.COLUMN
    int otherObjects = 0;       // indexes, triggers and sequences to make
    int dataSteps = 0;          // steps on the values of an older release
    QList<int> linkedSteps;     // other schemas' columns in reach
    QStringList notReached;     // as UpgradeReport::notReached
    int seedRows = 0;

    // Nothing to do (what is out of reach aside).
    bool isEmpty() const;
    // A line for each kind of change, then the lines of what is left.
    QStringList lines() const;
    // The line of the layout's changes: what the upgrade will make ("1 table
    // to make, 2 columns to add"), or what it made ("1 table made, 2 columns
    // added"); empty when there is none.
    enum class Said { ToDo, Done };
    QString layoutLine(Said said) const;
};
UpgradePlan planUpgrade(db::Database &db);

// What one upgrade did: its DDL, the data steps an older company needed
// (Updation.h) and the seed rows it inserted.
struct UpgradeReport {
    QStringList statements;
    QList<int> stepsRun;        // the data steps, then the other schemas' steps
    QList<int> linkedRun;       // of them, the other schemas' steps
    qint64 rowsChanged = 0;
    int seeded = 0;
    // The other schemas' steps left for a later run, a line for each schema
    // the connection does not reach.
    QStringList notReached;
    // "Updations Completed Successfully", and what it did in the words the
    // question used for what it would do: the layout's changes as `planned`
    // counted them just before (when any was made), the data steps with
    // their rows, the other schemas' steps and the seed rows. A run that
    // left steps for later says so instead, and names them.
    QString doneText(const UpgradePlan &planned = {}) const;
    // What it did, a line for each kind of change as doneText says it; empty
    // when it changed nothing (the steps left for later are not among them).
    QStringList doneLines(const UpgradePlan &planned = {}) const;
};

// The same upgrade, told in full. A refused statement rolls everything back
// and throws db::DbError naming the statement (and so the table and column)
// or the data step.
UpgradeReport runUpgrade(db::Database &db);

// The same for one table of the catalogue: what it declares and the company
// lacks (columns, indexes) is made, in the caller's transaction; returns the
// statements run, none for a table the catalogue does not declare.
QStringList upgradeTable(db::Database &db, const QString &table);

// The once-per-database copy of the parameter table, rows included, into
// the SYSTEM schema (attached by the caller); left alone once it exists, and
// skipped where the database has no SYSTEM schema. Nothing in the program
// reads it.
void copyParametersToSystem(db::Database &db);

} // namespace kovra::schema
