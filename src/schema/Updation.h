#pragma once

#include "db/TableDecl.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// The tables of the updation itself and those it brings to older companies
// that no other part of the program declares: the record of the data steps
// run, the KYC registration-agency tables, the opening copy of the bank
// reconciliation marks. `declared` is the catalogue so far, which the copies
// derive from.
db::Catalogue updationCatalogue(const db::Catalogue &declared);

// What DDL alone cannot bring to a company made by an older release: rows
// carried to a renamed table or a new column, values an older release left
// in a form the program no longer reads, the rows a company of that time
// lacks. Each step runs once per company, inside the upgrade's transaction,
// and is recorded in UPDATION_STEPS; a later run never repeats it, so an
// operator's later correction stays.
struct DataStep {
    int number = 0;
    QString what;                   // the operator's words for the step
    // A step that carries values into a column runs only on the run that adds
    // the column: where the company had it before, the step is recorded as
    // done without running.
    QString newTable, newColumn;
    // A company made by this release gets the step too (the KYC parameter
    // rows); the other steps concern older companies only.
    bool newCompanies = false;
    std::function<qint64(db::Database &)> run;   // returns the rows it changed
};
const QList<DataStep> &dataSteps();

// Renamed tables: an older company's table under its old name becomes the
// declared table, rows and all, where the declared one is still missing.
struct RenamedTable {
    int number = 0;
    QString from, to;
};
const QList<RenamedTable> &renamedTables();

// The old names whose rows a rename carried to the declared table on this
// company (recorded as done with its row, or among `renames`, this run's
// statements): the upgrade does not make those tables again.
QStringList renamedAway(db::Database &db, const QStringList &renames = {});

// Columns that older releases gave the tables of other schemas than the
// company's: the ledger where the company keeps it under the default owner
// (CUPARA.VOU_OWNER 'Y'), the default owner's own ledger and voucher tables,
// the SYSTEM list of company databases. Each is brought once, as the
// catalogue declares the column for the company's own table, inside the
// upgrade's transaction and recorded like a data step; only where the
// settings name a schema the connection reaches (the caller attaches it on
// SQLite). Elsewhere the step waits for a later run, and the done text says
// so.
enum class OtherSchema { Ledger, DefaultOwner, System };
struct LinkedStep {
    int number = 0;
    QString what;
    OtherSchema where = OtherSchema::Ledger;
    QString table, column;
};
const QList<LinkedStep> &linkedSteps();

// What one upgrade did beyond its DDL.
struct UpdationSteps {
    QStringList renames;      // the statements of the renames
    QList<int> ran;           // data steps run, by number
    qint64 rowsChanged = 0;
};

// The company's state before the DDL, which the steps need: which of them
// are pending, and which of those find their new column missing.
struct UpdationPlan {
    bool newCompany = false;
    QList<int> pending;
    QList<int> columnPresent;  // pending steps whose column was there already
};

// Read before the DDL, inside the upgrade's transaction.
UpdationPlan planUpdation(db::Database &db);
// Renames the tables whose declared names are missing (before the DDL).
QStringList renameOlderTables(db::Database &db);
// Runs the pending steps once the DDL is in (the same transaction); a step
// that fails throws DbError naming the step.
UpdationSteps runDataSteps(db::Database &db, const UpdationPlan &plan, const QStringList &renames);

struct LinkedSteps {
    QList<int> ran;        // the steps that changed a table
    QStringList skipped;   // a line for each schema out of reach
};
// Runs the pending linked steps, after the DDL and the data steps.
LinkedSteps runLinkedSteps(db::Database &db, const UpdationPlan &plan);
// What runLinkedSteps would do, changing nothing: the steps whose tables are
// in reach (`ran`) and a line for each schema out of reach.
LinkedSteps linkedReach(db::Database &db, const UpdationPlan &plan);

// Records every step as done, none run: a company made whole by this release
// (a test company's template) has nothing older to bring up.
void markUpdationsDone(db::Database &db);

} // namespace kovra::schema
