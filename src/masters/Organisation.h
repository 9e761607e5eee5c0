#pragma once

#include "masters/MasterRows.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// --- sub-branches: one row per branch and sub-branch code ---
const MasterTable &subBranchTable();
// Refused: a missing name ("Please Specify the Sub Branch Name"), a branch
// or RM code not on file. DIRECT_CLIENT is "Y" or "N".
RowSaved saveSubBranch(db::Database &db, const QMap<QString, QString> &values);
// Refused while clients of the branch name the sub-branch.
void deleteSubBranch(db::Database &db, const QString &branch, const QString &subBranch);

// --- regions ---
const MasterTable &regionTable();
RowSaved saveRegion(db::Database &db, const QMap<QString, QString> &values);
// Refused while branches name the region.
void deleteRegion(db::Database &db, const QString &code);

// --- RMs and team leaders ---
const MasterTable &rmTable();
// Refused: a missing description, a branch not on file. An empty salary is
// stored as NULL; a salary that is not a number is refused.
RowSaved saveRm(db::Database &db, const QMap<QString, QString> &values);
// Refused while clients, branches or sub-branches name the RM.
void deleteRm(db::Database &db, const QString &code);

// The RM list: its headings and rows (NULL as empty text), by RM code.
struct RmList {
    QStringList headings;
    QList<QStringList> rows;
};
RmList rmList(db::Database &db);
// The branch codes an RM may belong to, in code order.
QStringList branchCodes(db::Database &db);

// --- mappings: many branches (sub-branches) given one region or RM ---
enum class Mapping {
    BranchRegion,  // BRANCHMST.REGIONCODE
    BranchRm,      // BRANCHMST.RMCODE, and the RM of the branch's clients
    SubBranchRm,   // BRANCHMST_SUB.RMCODE, and the RM of the sub-branch's clients
};
bool pushesToClients(Mapping m);
// The rows (code, name) that carry `target`, by code.
QList<QStringList> mappedRows(db::Database &db, Mapping m, const QString &target);
// The name of a branch (sub-branch) code; empty when there is none.
QString mappingRowName(db::Database &db, Mapping m, const QString &code);

struct MappingRun {
    int rows = 0;    // branches (sub-branches) changed
    int clients = 0; // clients whose RM changed
};
// What a save (clear) would change, for the question asked before it.
MappingRun previewMapping(db::Database &db, Mapping m, const QString &target, const QStringList &codes, bool clear);
// Gives `codes` the target (clear: takes the target away from those that
// carry it), and for the RM mappings the clients of those rows too, in one
// transaction with a log row of what changed. Empty codes are passed over.
// Refused: an empty target, a target or code not on file.
MappingRun runMapping(db::Database &db, Mapping m, const QString &target, const QStringList &codes, bool clear,
                      const QString &user, const QString &machine);

// --- the organisation pickers: rows whose code or name begins with `text` ---
QList<QStringList> branchPickRows(db::Database &db, const QString &text);    // code, name (active branches only)
QList<QStringList> subBranchPickRows(db::Database &db, const QString &branch, const QString &text); // code, name, branch
QList<QStringList> regionPickRows(db::Database &db, const QString &text);    // code, description, zone
QList<QStringList> rmPickRows(db::Database &db, const QString &text);        // code, description, mobile

} // namespace kovra::masters
