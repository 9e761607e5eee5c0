#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The columns of a branch that its master form keeps, in form order.
const QStringList &branchColumns();

// A branch by its code (surrounding blanks ignored): column -> text; empty
// when there is none.
QMap<QString, QString> loadBranch(db::Database &db, const QString &code);

enum class BranchSaved { Inserted, Updated };
// Saves a branch from its columns (CODE required). The introducer % and the
// opening charge must be numbers above zero when given, and the charge is
// needed when charged ("Y"). The dealing state (STCODE) of a branch cannot
// change once a bill of one of its clients exists, of any date.
BranchSaved saveBranch(db::Database &db, const QMap<QString, QString> &values);

// Deletes a branch; refused (naming how many) while clients or sub-branches
// name it, and for an unknown code.
void deleteBranch(db::Database &db, const QString &code);

} // namespace kovra::masters
