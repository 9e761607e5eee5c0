#pragma once

#include "db/Dialect.h"

#include <QString>

namespace kovra::db::sqlite_holder {

// Who holds a company file's write lock, for the operators who wait for it.
//
// The holder is the process the kernel names as holding the file's write
// lock (SQLite's lock byte of the file's "-shm"), so that a process that has
// ended, killed or not, is never named. A run of the program that holds its
// day records beside the file, in "<file>-run-<process>", its operator, what
// it does and since when; that record names the run only while its process
// (the same one: its start time is in it) holds the lock and it belongs to
// the process's own login, whose name is given when it is not the waiting
// operator's. Any other holder is named by its process, its program and its
// login.

struct Announced {
    QString user;  // the operator, "OPER2"
    QString doing; // "NSE 16-06-2025 is being billed"
    QString since; // "10:55:49"
};

// Writes this process's record beside `file` (replacing its last one) and
// returns its path; empty when it could not be written (the run is then
// named by its process). Records of this login's processes that have ended
// are removed on the way, once per `tidied`.
QString writeRecord(const QString &file, const Announced &announced, bool &tidied);
void removeRecord(const QString &path);

// The holder of `file`'s write lock now; empty when none holds it or it
// cannot be told (another system, a file without its "-shm").
Dialect::FileHolder holderOf(const QString &file);

} // namespace kovra::db::sqlite_holder
