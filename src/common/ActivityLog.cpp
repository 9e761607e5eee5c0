/*
 * Passes the entry to the shared trail writer, with the program name fixed between machine and
 * topic.
 */
#include "common/ActivityLog.h"

#include "schema/AuditTables.h"

namespace kovra {

void logUserActivity(db::Database &db, const QString &user, const QString &machine, const QString &topic,
                     const QString &description)
{
    schema::writeTrailRow(db, schema::activityLogWriter(), user, {machine, QStringLiteral("kovra"), topic, description});
}

} // namespace kovra
