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

// Whose the PARTYTRN rows `where` picks (on the alias t, or bare) are, for a run about to replace
// them: each user with the latest stamp of theirs, latest first ("ANITA on
// 16-06-2025 at 11:25:49, OP7 on 13-06-2025 at 10:30:00"; a user whose rows
// carry no stamp named alone, rows of no user as "another operator"); at
// most three, then "and 2 others". Empty when no row is picked.
QString PostersOf(db::Database &db, const QString &where, const QVariantList &binds);
// " (posted by <PostersOf>)" for a run's "done" text, empty when `posters` is.
QString PostedByNote(const QString &posters);

} // namespace kovra
