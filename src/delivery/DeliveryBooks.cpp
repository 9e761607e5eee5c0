/*
 * Serves the delivery postings with what they share: an exchange's account codes, the stamp on
 * written rows, and the delivery log. The codes come trimmed from the parameters row, and
 * requireAccount turns a blank one into a refusal. A Stamp from stampOf goes into logDelivery, and
 * removedBy later reads those log rows back as a phrase to append to a message.
 */
#include "delivery/DeliveryBooks.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QDateTime>

namespace kovra::delivery {

ExchangeAccounts exchangeAccounts(db::Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COMCMID, COMCLGBANK, PREMDISCOUNTCODE, STAXCD, SALESTAXCONTROLACCOUNT_LST, "
                                     "SALESTAXCONTROLACCOUNT_CST, BROKACCOUNT FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    if (!q.next())
        throw Refusal(QStringLiteral("%1 has no exchange parameters").arg(exchange), QStringLiteral("Combo1"));
    // Filled by position, so the SELECT and the fields of ExchangeAccounts must keep one order.
    // Trimming turns a code of blanks into an empty one, which requireAccount tests for.
    return {q.text(0).trimmed(), q.text(1).trimmed(), q.text(2).trimmed(), q.text(3).trimmed(),
            q.text(4).trimmed(), q.text(5).trimmed(), q.text(6).trimmed()};
}

QString requireAccount(const QString &code, const QString &what, const QString &exchange)
{
    if (code.isEmpty())
        throw Refusal(QStringLiteral("The %1 of %2 is not set in its exchange parameters").arg(what, exchange), QStringLiteral("Combo1"));
    return code;
}

Stamp stampOf(db::Database &db, const QString &user, const QString &machine)
{
    // One reading of the clock gives both date and time, so they can't fall on two sides of
    // midnight.
    const QDateTime now = db::Clock::now(db);
    return {now.date(), now.time().toString(QStringLiteral("HH:mm:ss")), user, machine};
}

void logDelivery(db::Database &db, const DeliveryLogRow &r, const Stamp &st)
{
    db.exec(QStringLiteral("INSERT INTO {CODELIVERY_LOG} (CONTROLNO, ACTION, EXCHANGE, REPORTDATE, CLIENTCODE, BILLNO, ROWSREMOVED, "
                           "LOGIN_USERID, CHNGDATE, CHNGTIME, MACHINEIP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {r.controlNo, r.action, r.exchange, r.day, r.clientCode, r.billNo, r.rows, st.user, st.date, st.time, st.machine});
}

QString removedBy(db::Database &db, const QVariant &controlNo)
{
    // At the same second DELETE sorts before EDIT and is the one reported.
    auto q = db.query(QStringLiteral("SELECT ACTION, LOGIN_USERID, CHNGDATE, CHNGTIME FROM {CODELIVERY_LOG} WHERE CONTROLNO = ? "
                                     "AND ACTION IN ('DELETE', 'EDIT') ORDER BY CHNGDATE DESC, CHNGTIME DESC, ACTION LIMIT 1"),
                      {controlNo});
    if (!q.next())
        return QString();
    return QStringLiteral(" (%1 by %2)").arg(q.text(0) == QLatin1String("EDIT") ? QStringLiteral("changed") : QStringLiteral("deleted"),
                                            DateText::whoAndWhen(q.text(1), q.date(2), QTime::fromString(q.text(3), QStringLiteral("HH:mm:ss"))));
}

} // namespace kovra::delivery
