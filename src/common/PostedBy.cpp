#include "common/PostedBy.h"

#include "core/DateText.h"
#include "db/Database.h"

#include <QTime>

namespace kovra {

QString LatestPosterOf(db::Database &db, const QString &where, const QVariantList &binds)
{
    // Rows posted before postings were stamped have no stamp: the stamped
    // come first.
    auto q = db.query(QStringLiteral("SELECT USERID, CHNGDATE, CHNGTIME FROM {PARTYTRN} WHERE %1 "
                                     "ORDER BY CASE WHEN CHNGDATE IS NULL THEN 1 ELSE 0 END, CHNGDATE DESC, CHNGTIME DESC, "
                                     "CASE WHEN USERID IS NULL THEN 1 ELSE 0 END, USERID LIMIT 1")
                          .arg(where),
                      binds);
    if (!q.next() || (q.text(0).isEmpty() && q.isNull(1)))
        return QString();
    return DateText::whoAndWhen(q.text(0), q.date(1), QTime::fromString(q.text(2), QStringLiteral("HH:mm:ss")));
}

} // namespace kovra
