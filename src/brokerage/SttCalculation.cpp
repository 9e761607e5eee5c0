/*
 * Calculates the STT records of one exchange and trade day, as long as that day has no posting.
 * Refusals that need no lock come first, outside the transaction; calculateStt then takes the
 * day's hold, repeats the posted test and hands the work to BuildSttFile. A day counts as posted
 * when PARTYTRN holds an "FSTT" line for its trade date and exchange, and the refusal text looks
 * up the poster by the same condition.
 */
#include "brokerage/SttCalculation.h"

#include "brokerage/BrokeragePostings.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/PostedBy.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QLocale>

namespace kovra::brokerage {

bool sttPosted(db::Database &db, const QDate &tradeDate, const QString &exchange)
{
    // TR_DATE carries the trade date, so a posting dated to a later day still blocks its trade
    // day. A posting run that wrote no lines leaves the day unposted.
    return db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE TR_DATE = ? AND BILLNO = 'FSTT' AND EXCHANGE = ?"),
                     {tradeDate, exchange});
}

QString sttPostedText(db::Database &db, const QDate &tradeDate, const QString &exchange)
{
    QString text = QStringLiteral("STT Posted for this Date!,Changes Not Allowed");
    const QString by = LatestPosterOf(db, QStringLiteral("TR_DATE = ? AND BILLNO = 'FSTT' AND EXCHANGE = ?"), {tradeDate, exchange});
    if (!by.isEmpty())
        text += QStringLiteral("\nPosted by ") + by + QLatin1Char('.');
    return text;
}

// The lock test comes last because it needs both an exchange and a valid date. Posting and
// cancelling pass through here too.
void checkSttDay(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &user)
{
    if (exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange!"), QStringLiteral("Combo1"));
    if (!tradeDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));
    if (IsTradeLocked(db, tradeDate, user, exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text4"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

void checkSttCalculation(db::Database &db, const SttCalcRequest &rq)
{
    checkSttDay(db, rq.exchange, rq.tradeDate, rq.user);
    if (sttPosted(db, rq.tradeDate, rq.exchange))
        throw Refusal(sttPostedText(db, rq.tradeDate, rq.exchange), QStringLiteral("Text4"), QStringLiteral("Validate"),
                      Messages::Icon::Information);
    // Boxes and codes pair up by index, so a refusal names the box of the wrong code; an empty
    // code is skipped.
    const QString boxes[2] = {QStringLiteral("Text1"), QStringLiteral("Text2")};
    const QString codes[2] = {rq.broker1, rq.broker2};
    for (int i = 0; i < 2; ++i)
        if (!codes[i].isEmpty() && !ClientExists(db, codes[i]))
            throw Refusal(QStringLiteral("Invalid Client Code!"), boxes[i], QStringLiteral("Validate"), Messages::Icon::Information);
    // Zero passes; only a negative rate is refused.
    if (rq.sttPercent.sign() < 0)
        throw Refusal(QStringLiteral("The STT % cannot be negative."), QStringLiteral("Text3"));
}

SttCalcCount calculateStt(db::Database &db, const SttCalcRequest &rq)
{
    checkSttCalculation(db, rq);
    SttCalcCount n;
    db::Transaction tx(db);
    LockDay(db, DayRun::Stt, rq.exchange, rq.tradeDate, rq.user);
    // A posting may have been made between the check and the hold.
    if (sttPosted(db, rq.tradeDate, rq.exchange))
        throw Refusal(sttPostedText(db, rq.tradeDate, rq.exchange), QStringLiteral("Text4"), QStringLiteral("Validate"),
                      Messages::Icon::Information);
    // The rate goes in as a percentage, not a fraction: 0.0170 on sells of 1,000,000 means 170
    // before any rounding.
    const SttFileCounts written = BuildSttFile(db, rq.exchange, rq.tradeDate, rq.sttPercent, rq.broker1, rq.broker2);
    n.replaced = written.replaced;
    n.contracts = written.contracts;
    n.clients = written.clients;
    n.dayTotal = written.dayTotal;
    tx.commit();
    return n;
}

QString sttCalculatedText(const SttCalcRequest &rq, const SttCalcCount &n)
{
    // The C locale keeps the month name in English whatever the system's language.
    const QString date = QLocale::c().toString(rq.tradeDate, QStringLiteral("dd-MMM-yyyy"));
    // A day without contracts is still a success, so the text explains why there are no records.
    if (n.contracts == 0)
        return QStringLiteral("STT Calculated Successfully for :%1\nNo sell of %2 bears STT on that day: no STT records.")
            .arg(date, rq.exchange);
    return QStringLiteral("STT Calculated Successfully for :%1\n%2 of %3, day total %4.")
        .arg(date, counted(n.contracts, QStringLiteral("contract record")), counted(n.clients, QStringLiteral("client")),
             n.dayTotal.toFixed(2));
}

} // namespace kovra::brokerage
