#pragma once

#include "core/PlainFile.h"
#include "db/Dialect.h"

#include <QString>

struct sqlite3;

#include <optional>

namespace kovra::db::sqlite_holder {

// Who holds a company file, for the operators who wait for it.
//
// The kernel is asked about the engine's own lock bytes, one question a
// byte range (the write lock of the file's "-shm", then the locks that keep
// a reader or an opening out, then those of the file itself), for every kind
// of lock: what it answers takes as long whatever else the machine holds, and
// the question is put on a descriptor the engine of this process keeps open,
// so that no file the engine locks is opened (and closed, which would let go
// of this process's own locks of it) by the look.
//
// A lock of a process names it: a connection of the program records beside
// the file, in "<file>-run-<process>-<start>" (one record a process, replaced
// whole), the operator it works for from before its transaction may take the
// lock, and a run that holds its day what it does and since when, until its
// transaction has let the lock go; the record names the holder only while
// that process (the same one: its start time is in it) holds the lock and the
// record belongs to the process's own login, whose name is given when it is
// not the waiting operator's. Any other process is named by its number, its
// program and its login. A lock of an open file description (which the
// program never takes) names no process: it is named by the file it is on and
// by who may take one there, which the file's owner and mode tell.

struct Announced {
    QString user;  // the operator, "OPER2"
    QString doing; // "NSE 16-06-2025 is being billed"
    QString since; // "10:55:49"
};

// A connection's part of the record its process keeps beside a company
// file: the process's record says what the connection that wrote last
// announced, and goes with the last connection's part.
class FileRecord {
public:
    FileRecord() = default;
    ~FileRecord() { withdraw(); }
    FileRecord(const FileRecord &) = delete;
    FileRecord &operator=(const FileRecord &) = delete;

    // Tells the waiters for `file`, until withdraw(), what `announced`
    // says. The first record of a process beside a file removes those its
    // login's processes that have ended left there. When it cannot be
    // written the connection's part is withdrawn (its run is then named by
    // its process).
    void write(const QString &file, const Announced &announced);
    void withdraw();
    bool isEmpty() const { return m_file.isEmpty(); }
    const Announced &announced() const { return m_announced; }

private:
    QString m_file;
    quint64 m_part = 0;
    Announced m_announced;
};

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
// The same for a company file its connection writes, and where its mode
// keeps the operator from writing it, that: "<file> is the company file, a
// file of yours of mode 0444, which you may not write", and who may change
// its mode (its owner, or root).
std::optional<FileRefusal> companyFileToWriteRefusal(const QString &file);

// Makes the engine ask at each of its own opens of a company file, its
// journal, its write-ahead log and its "-shm" whether it may open what
// stands there (as companyFileRefusal() asks), and fail the open when not:
// what another puts there between companyFileRefusal() and the engine's
// open fails that open at once instead of stopping it on a FIFO, and the
// refusal's words wait for the caller in engineRefusal(). Once a process,
// before its first connection.
void guardEngineOpens();

// The refusal of the engine's last open refused on this thread, taken (so
// that no later failure is given its words); nothing when none was.
std::optional<FileRefusal> engineRefusal();

// What a connection does while another's lock on a company file's "-shm"
// (a reader's bytes, the byte of its opening, the writer's byte as the
// engine rebuilds the index) keeps the engine from beginning a read, which
// the engine tries again by itself without a busy handler: waits a moment
// (telling its window, looking for the holder) and returns true to let it
// try again, false once the wait is over (its bound reached, the run
// stopped), when the engine's read fails at once ("locking protocol") and
// the connection has what the wait came to.
using ReadWait = bool (*)(void *connection);
// Makes `connection` wait so for the company file of `schema` ("main", an
// attached file's name) of `handle`; nothing for another file.
void waitReadsWith(sqlite3 *handle, const char *schema, ReadWait wait, void *connection);

// The holder of `file` now, as it is found within `withinMs`; empty when
// none holds it, it cannot be told (another system, a file the engine of
// this process does not have open) or the look did not end in time (it
// goes on by itself, and the next look of the file waits for its answer).
Dialect::FileHolder holderOf(const QString &file, int withinMs);

} // namespace kovra::db::sqlite_holder
