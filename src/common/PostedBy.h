#pragma once

#include <QString>
#include <QVariantList>

namespace kovra::db {
class Database;
}

namespace kovra {

// Who wrote the latest of the PARTYTRN rows `where` picks (with `binds`)
// and when, from the rows' stamps (USERID, CHNGDATE, CHNGTIME): "OP7 on
// 16-06-2025 at 10:30:00", "another operator on ..." for rows stamped with
// no user; empty when no row is picked or it carries no stamp at all. For a
// refusal of a posting that stands.
QString LatestPosterOf(db::Database &db, const QString &where, const QVariantList &binds);

} // namespace kovra
