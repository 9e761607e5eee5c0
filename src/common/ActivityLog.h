#pragma once

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra {

// One row of the users' activity log (USER_ACTIVITY_LOG): who, from which
// machine, what about, when (the one clock) and what was done, each cut to
// its column. Runs in the caller's transaction when one is open. A role of a
// company's groups on a server writes it through the owner's routine, which
// records the user the session signed in as and the server's time
// (schema::writeTrailRow).
void logUserActivity(db::Database &db, const QString &user, const QString &machine, const QString &topic,
                     const QString &description);

} // namespace kovra
