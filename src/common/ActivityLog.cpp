#include "common/ActivityLog.h"

#include "db/Clock.h"
#include "db/Database.h"

namespace kovra {

void logUserActivity(db::Database &db, const QString &user, const QString &machine, const QString &topic,
                     const QString &description)
{
    db.exec(QStringLiteral("INSERT INTO {USER_ACTIVITY_LOG} (LOG_USER, LOG_IP, LOG_APP, LOG_TOPIC, LOG_DATE, LOG_DESC) "
                           "VALUES (?, ?, 'kovra', ?, ?, ?)"),
            {user.left(30), machine.left(100), topic.left(200), db::Clock::now(db), description.left(500)});
}

} // namespace kovra
