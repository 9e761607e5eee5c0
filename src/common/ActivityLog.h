#pragma once

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra {

// One row of the users' activity log (USER_ACTIVITY_LOG): who, from which
// machine, what about, when (the one clock) and what was done. Runs in the
// caller's transaction when one is open.
void logUserActivity(db::Database &db, const QString &user, const QString &machine, const QString &topic,
                     const QString &description);

} // namespace kovra
