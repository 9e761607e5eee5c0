#pragma once

#include "core/PlainFile.h"
#include "db/Dialect.h"

#include <QString>

namespace kovra::db::sqlite_holder {

// Who holds a company file's write lock, for the operators who wait for it.
//
// The holder is the process the kernel names as holding the file's write
// lock (SQLite's lock byte of the file's "-shm"), so that a process that has
// ended, killed or not, is never named. A connection of the program records
// beside the file, in "<file>-run-<process>-<random>" (a name no other login
// can take first), the operator it works for from before its transaction may
// take the lock, and a run that holds its day what it does and since when,
// until its transaction has let the lock go; the newest record of the
// process names the holder only while that process (the same one: its start
// time is in it) holds the lock and the record belongs to the process's own
// login, whose name is given when it is not the waiting operator's. Any
// other holder is named by its process, its program and its login.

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

// What stands at the company file `file`, or beside it where the engine
// keeps its journal and write-ahead log ("-journal", "-wal", "-shm"), that
// the engine must not open: anything but a plain file (a FIFO there stops
// every operator's engine at its first read, for good), a link, or a file of
// a user who may not write the company file (whose journal would be played
// into it), or one the operator may not write (the engine could neither play
// nor remove it, and would stop). The engine opens these by their names, so the company's
// connection, its read-only queries and its attached files ask first.
// Nothing when they may be opened, and for a file that does not exist.
std::optional<FileRefusal> companyFileRefusal(const QString &file);

// Makes the engine ask at each of its own opens of a company file, its
// journal or its write-ahead log whether a plain file stands there (a link
// to one for the company file), and fail the open when not: what another
// puts there between companyFileRefusal() and the engine's open fails that
// open at once ("unable to open database file") instead of stopping it on
// a FIFO. Once a process, before its first connection.
void guardEngineOpens();

// The holder of `file`'s write lock now; empty when none holds it or it
// cannot be told (another system, a file without its "-shm").
Dialect::FileHolder holderOf(const QString &file);

} // namespace kovra::db::sqlite_holder
