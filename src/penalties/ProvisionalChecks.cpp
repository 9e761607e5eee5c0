/*
 * Keeps the penalty runs off ledger dates that may not change. One check tests the date about to
 * be written, the other the dates of lines already in the ledger. Both only read, and they refuse
 * by throwing, so a caller runs them before it changes anything.
 */
#include "penalties/ProvisionalChecks.h"

#include "common/DataLocks.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::penalties {

namespace {

// Builds the refusal without throwing it; the throw stays with the caller.
Refusal locked(const QString &field)
{
    return Refusal(DataLockedMessage, field, QStringLiteral("Validate"), Messages::Icon::Critical);
}

} // namespace

void checkPostingDate(db::Database &db, const QString &exchange, const QDate &date, const QString &user, const QString &field)
{
    if (IsTradeLocked(db, date, user, exchange))
        throw locked(field);
    // Both ends of the year are allowed dates. An exchange without a row, or with either year date
    // missing, is refused like a date outside the year.
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    const bool hasYear = q.next() && q.date(0).isValid() && q.date(1).isValid();
    if (!hasYear || date < q.date(0) || date > q.date(1))
        throw Refusal(QStringLiteral("Posting Date should be in Financial Year!"), field);
}

void checkLinesOpen(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &user, bool reversals,
                    const QString &field)
{
    // the first line of each day tells who posted the day's lines, and when
    auto q = db.query(QStringLiteral("SELECT WDATE, USERID, CHNGDATE, CHNGTIME FROM {PARTYTRN} WHERE SCRIPCD = 'CURPNL' AND VALUE_DATE = ? "
                                     "AND EXCHANGE = ? AND WDATE IS NOT NULL%1 ORDER BY WDATE, PARTYTRN_ID")
                          .arg(reversals ? QStringLiteral(" AND NARR LIKE 'Rev-%'") : QString()),
                      {tradeDate, exchange});
    // The rows come ordered by WDATE, so lines of one date stand together and the lock is looked
    // up once per date. Without that order a date could be checked again and again.
    QDate checked;
    while (q.next()) {
        const QDate d = q.date(0);
        if (d == checked)
            continue;
        checked = d;
        if (IsTradeLocked(db, d, user, exchange))
            throw Refusal(DataLockedMessage + QStringLiteral("\n(the provisional penalty lines of %1 are dated %2, posted by %3)")
                              .arg(DateText::format(tradeDate), DateText::format(d),
                                   DateText::whoAndWhen(q.text(1), q.date(2), QTime::fromString(q.text(3), QStringLiteral("HH:mm:ss")))),
                          field, QStringLiteral("Validate"), Messages::Icon::Critical);
    }
}

} // namespace kovra::penalties
