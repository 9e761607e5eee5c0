#pragma once


#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

struct BranchUpdateResult {
    bool ran = false;       // false: no file named, or the run failed and was rolled back
    int lines = 0;          // lines read
    int applied = 0;        // clients changed
    QStringList notApplied; // "line n: reason" for each line that changed nothing
};

namespace BranchUpdate {

// The layout of a line of the file.
inline QString lineLayout() { return QStringLiteral("Client Code | Branch Code | RM Code"); }

// Moves the clients named in `path` ("client|branch|RM" a line, Latin-1) to the
// branch and RM given, in one transaction. An empty branch or RM field keeps
// the client's own; unknown branch or RM codes leave the line's client as it
// was; an empty line is passed over. A file that cannot be read is refused; a
// database error rolls the whole run back and is thrown. `progress` receives
// the count of lines read.
BranchUpdateResult run(db::Database &db, const QString &path, const std::function<void(int)> &progress = {});

// What the operator is told after a run: the success line, then the lines not applied.
QStringList report(const BranchUpdateResult &result);

} // namespace BranchUpdate

} // namespace kovra::masters
