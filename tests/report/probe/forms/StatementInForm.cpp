// A window that asks the database itself. Scanned by the test
// a_form_holding_sql_is_found, which passes only when the scan names the
// statement's line; never built.
#include "db/Database.h"

int probeStatement(kovra::db::Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARA}")).toInt();
}
