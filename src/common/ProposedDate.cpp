/*
 * Picks a default date by falling through three choices: today, the last trade date within the
 * financial year, then the nearer end of that year.
 */
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Query.h"

namespace kovra {

QDate proposedDate(db::Database &db, const QDate &finYrFrom, const QDate &finYrTo)
{
    const QDate today = db::Clock::today(db);
    if (!finYrFrom.isValid() || !finYrTo.isValid() || (today >= finYrFrom && today <= finYrTo))
        return today;
    const QDate last = db::Query::toDate(
        db.scalar(QStringLiteral("SELECT MAX(TRADE_DATE) FROM {CUTRNMAST} WHERE TRADE_DATE >= ? AND TRADE_DATE <= ?"), {finYrFrom, finYrTo}));
    if (last.isValid())
        return last;
    // Today is known to lie outside the year here, so if it is not before the start it is after
    // the end.
    return today < finYrFrom ? finYrFrom : finYrTo;
}

QDate proposedDate(Session &session) { return proposedDate(session.db(), session.FinYrFrom, session.FinYrTo); }

} // namespace kovra
