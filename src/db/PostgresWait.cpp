#include "db/PostgresWait.h"

#include "db/Database.h"

#include <QElapsedTimer>

#include <algorithm>

#include <cerrno>
#include <poll.h>

namespace kovra::db {

namespace postgres_wait {

// A step of a wait: short enough for a window to paint and answer between steps.
constexpr qint64 kStepMs = 250;
// The first step of a wait the caller sets itself (Database::OwnLockWaits),
// which may end sooner than a step: long enough for a statement that waits
// for nothing to have ended, and soon enough to see whom it waits for; half
// the caller's step at most, so that a step shorter than this still looks.
constexpr qint64 kOwnFirstStepMs = 100;

qint64 firstStepOf(const Database &db)
{
    if (!db.ownsLockWaits())
        return kStepMs;
    const qint64 bound = db.ownWaitBound();
    return bound > 0 ? std::clamp<qint64>(bound / 2, 1, kOwnFirstStepMs) : kOwnFirstStepMs;
}

void cancelStatement(PGconn *conn)
{
    if (PGcancel *cancel = PQgetCancel(conn)) {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }
}

bool isCopy(const PGresult *r)
{
    const ExecStatusType s = PQresultStatus(r);
    return s == PGRES_COPY_IN || s == PGRES_COPY_OUT || s == PGRES_COPY_BOTH;
}

} // namespace postgres_wait

using namespace postgres_wait;

PGresult *awaitResult(Database &db, PGconn *conn)
{
    if (!PQisBusy(conn))
        return PQgetResult(conn);
    const int socket = PQsocket(conn);
    QElapsedTimer step;
    step.start();
    qint64 stepMs = firstStepOf(db);
    bool told = false, cancelled = false;
    while (PQisBusy(conn)) {
        const qint64 left = stepMs - step.elapsed();
        if (left <= 0) {
            step.restart();
            stepMs = kStepMs;
            told = true;
            if (!cancelled && !db.statementWaits()) {
                cancelStatement(conn);
                cancelled = true;
            }
            continue;
        }
        pollfd p{socket, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n < 0 && errno != EINTR)
            break; // PQgetResult tells what became of the connection
        if (n > 0 && !PQconsumeInput(conn))
            break;
    }
    if (told)
        db.statementWaitEnded();
    return PQgetResult(conn);
}

namespace postgres_wait {

PGresult *lastResult(Database &db, PGconn *conn)
{
    PGresult *last = nullptr;
    while (PGresult *r = awaitResult(db, conn)) {
        if (last && PQresultStatus(last) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        PQclear(last);
        last = r;
        if (isCopy(r))
            break; // the caller goes on with the copy
    }
    return last;
}

void dropLeftResults(PGconn *conn)
{
    while (PGresult *left = PQgetResult(conn))
        PQclear(left);
}

} // namespace postgres_wait

PGresult *execAwaiting(Database &db, PGconn *conn, const char *sql)
{
    dropLeftResults(conn);
    if (!PQsendQuery(conn, sql))
        return nullptr;
    return lastResult(db, conn);
}

PGresult *execParamsAwaiting(Database &db, PGconn *conn, const char *sql, int count, const char *const *values,
                             const int *lengths, const int *formats)
{
    dropLeftResults(conn);
    if (!PQsendQueryParams(conn, sql, count, nullptr, values, lengths, formats, 0))
        return nullptr;
    return lastResult(db, conn);
}

} // namespace kovra::db
