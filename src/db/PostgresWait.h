#pragma once

#include <libpq-fe.h>

namespace kovra::db {

class Database;

// PQgetResult, waiting as every statement of a connection waits for the
// server: in steps, the session told of each step after the first
// (Database::statementWaits), which may keep waiting or have the statement
// cancelled. The caller ends the wait with Database::rethrowWaitFailure once
// the statement's results are read.
PGresult *awaitResult(Database &db, PGconn *conn);

// PQexec, waiting so: the results of an earlier statement the caller left
// are dropped first, and the last result (the first error) is returned.
PGresult *execAwaiting(Database &db, PGconn *conn, const char *sql);
// PQexecParams (text results), waiting so.
PGresult *execParamsAwaiting(Database &db, PGconn *conn, const char *sql, int count, const char *const *values,
                             const int *lengths, const int *formats);

} // namespace kovra::db
