/*
 * Words who posted a set of ledger rows, for messages to the operator. The query functions paste
 * the caller's `where` into the SQL as text, so its values belong in `binds`, in placeholder
 * order.
 */
#include "common/PostedBy.h"

#include "core/DateText.h"
#include "db/Database.h"

#include <QStringList>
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
    // A row with a date but no user still gives a note; only a row lacking both counts as
    // unstamped.
    if (!q.next() || (q.text(0).isEmpty() && q.isNull(1)))
        return QString();
    return DateText::whoAndWhen(q.text(0), q.date(1), QTime::fromString(q.text(2), QStringLiteral("HH:mm:ss")));
}

QString PostersOf(db::Database &db, const QString &where, const QVariantList &binds)
{
    // One row per user and day: a day's rows can be thousands.
    auto q = db.query(QStringLiteral("SELECT t.USERID, t.CHNGDATE, MAX(t.CHNGTIME) AS LASTTIME FROM {PARTYTRN} t WHERE %1 "
                                     "GROUP BY t.USERID, t.CHNGDATE "
                                     "ORDER BY CASE WHEN t.CHNGDATE IS NULL THEN 1 ELSE 0 END, t.CHNGDATE DESC, LASTTIME DESC, "
                                     "CASE WHEN t.USERID IS NULL THEN 1 ELSE 0 END, t.USERID")
                          .arg(where),
                      binds);
    QStringList users, named;
    while (q.next()) {
        const QString user = q.text(0).trimmed();
        // Rows come latest first, so the first one met for a user holds that user's latest stamp
        // and later days are skipped. Names are trimmed before the comparison.
        if (users.contains(user))
            continue;
        users << user;
        // Users go on being counted after three are named, since the difference makes the closing
        // words: five users give three names "and 2 others".
        if (named.size() < 3)
            named << DateText::whoAndWhen(user, q.date(1), QTime::fromString(q.text(2), QStringLiteral("HH:mm:ss")));
    }
    QString text = named.join(QStringLiteral(", "));
    if (users.size() > named.size())
        text += QStringLiteral(" and %1 others").arg(users.size() - named.size());
    return text;
}

QString PostedByNote(const QString &posters)
{
    return posters.isEmpty() ? QString() : QStringLiteral(" (posted by %1)").arg(posters);
}

} // namespace kovra
