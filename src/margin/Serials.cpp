/*
 * Hands the draw straight to the caller's own database object.
 */
#include "margin/Serials.h"

#include "db/Database.h"

namespace kovra::margin {

QList<qint64> drawSerials(db::Database &db, qsizetype n)
{
    return db.nextSequences(n);
}

} // namespace kovra::margin
