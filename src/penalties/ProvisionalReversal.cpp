/*
 * Takes a day's provisional penalty lines back by writing a mirror of each into the same ledger
 * table. The mirrors keep the CURPNL mark, so the "Rev-" narration alone tells them from the lines
 * they undo. reverseProvisionalPenalties does the work without checks and can run inside a
 * caller's transaction; runProvisionalReversal puts the checks and the day's run count around it.
 * A caller that uses the first directly must call checkProvisionalReversal beforehand.
 */
#include "penalties/ProvisionalReversal.h"

#include "penalties/ProvisionalChecks.h"

#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"

namespace kovra::penalties {

namespace {

// A null or blank value comes back as an empty string, which checkProvisionalReversal refuses.
QString controlAccountOf(db::Database &db, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT SHORTCONTROLCD FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString().trimmed();
}

} // namespace

void checkProvisionalReversal(db::Database &db, const ProvisionalReversalRequest &r)
{
    if (!r.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Trade Date"), QStringLiteral("Text1"));
    if (!r.reversalDate.isValid())
        throw Refusal(QStringLiteral("Prov Posting Date is Missing"), QStringLiteral("Text4"));
    if (controlAccountOf(db, r.exchange).isEmpty())
        throw Refusal(QStringLiteral("Penalty Control Code Not defined"), QStringLiteral("Combo1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    checkPostingDate(db, r.exchange, r.reversalDate, r.user, QStringLiteral("Text4"));
    checkLinesOpen(db, r.exchange, r.tradeDate, r.user, true, QStringLiteral("Text4"));
}

ProvisionalReversalResult reverseProvisionalPenalties(db::Database &db, const ProvisionalReversalRequest &r)
{
    ProvisionalReversalResult result;
    // One clock reading for the whole run gives the mirror lines the same change date and time.
    const QDateTime now = db::Clock::now(db);
    // Must not be empty here: the INSERT below leaves debits out by comparing the account with
    // this code, and with an empty one the control account's debits would be mirrored too.
    const QString control = controlAccountOf(db, r.exchange);
    db::Transaction tx(db); // a savepoint inside the caller's transaction
    // Held already when the penalty file's posting reverses the day.
    LockDay(db, DayRun::Penalty, r.exchange, r.tradeDate, r.user);
    // Has to run before the INSERT, whose lines match this same condition. The mirrors get the
    // reversal date in WDATE but keep the trade date in VALUE_DATE, so a repeated run finds and
    // replaces them. In the INSERT, SUBSTR starts at 8 because "CURPNL/" is seven characters long:
    // CURPNL/AB12-0503 gives "Rev-CURPNL - AB12-0503", and a debit of 50.00 becomes a credit of
    // 50.00.
    result.removed = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE SCRIPCD = 'CURPNL' AND NARR LIKE 'Rev-%' "
                                            "AND VALUE_DATE = ? AND EXCHANGE = ?"),
                             {r.tradeDate, r.exchange});
    // Every line of the provisional run, client, contra and tax lines alike,
    // mirrored on its own account. The narration is the client line's, which
    // the bill number carries ("CURPNL/<client>-<ddmm>"). A debit on the
    // penalty control account is no charge to a client: it is left alone.
    result.reversed = db.exec(
        QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, VALUE_DATE, PARTY_CD, NARR, DEBIT, CREDIT, SCRIPCD, BILLNO, TRN_TYPE, "
                       "ETAX_CLIENT, SETTNO, TR_DATE, USERID, CHNGDATE, CHNGTIME, MACHINEIP, EXCHANGE, SEGMENT) "
                       "SELECT ?, VALUE_DATE, PARTY_CD, "
                       "CASE WHEN BILLNO LIKE 'CURPNL/%' THEN 'Rev-CURPNL - ' || SUBSTR(BILLNO, 8) ELSE 'Rev-' || COALESCE(NARR, '') END, "
                       "COALESCE(CREDIT, 0), COALESCE(DEBIT, 0), SCRIPCD, BILLNO, TRN_TYPE, ETAX_CLIENT, 'F', VALUE_DATE, ?, ?, ?, ?, EXCHANGE, SEGMENT "
                       "FROM {PARTYTRN} WHERE SCRIPCD = 'CURPNL' AND VALUE_DATE = ? AND EXCHANGE = ? "
                       "AND (NARR IS NULL OR NARR NOT LIKE 'Rev-%') "
                       "AND (COALESCE(DEBIT, 0) <> 0 OR COALESCE(CREDIT, 0) <> 0) "
                       "AND NOT (COALESCE(PARTY_CD, '') = ? AND COALESCE(DEBIT, 0) > 0)"),
        {r.reversalDate, r.user.toUpper(), now.date(), now.time().toString(QStringLiteral("HH:mm:ss")), r.machineIp, r.tradeDate,
         r.exchange, control});
    // Inside a caller's transaction the lines last only if the caller commits as well.
    tx.commit();
    return result;
}

ProvisionalReversalResult runProvisionalReversal(db::Database &db, const ProvisionalReversalRequest &r)
{
    // Counted before the checks, so that a run ending while they are made is still noticed when
    // the day is taken below.
    const qint64 runsSoFar = DayRunsSoFar(db, DayRun::Penalty, r.exchange, r.tradeDate);
    checkProvisionalReversal(db, r);
    db::Transaction tx(db);
    // Another operator's penalty run of the day that ended since the checks
    // stands: the reversal is refused, naming them.
    RefuseIfTakenMeanwhile(TakeDay(db, DayRun::Penalty, r.exchange, r.tradeDate, r.user), runsSoFar, DayRun::Penalty, r.exchange,
                       r.tradeDate, QStringLiteral("Look at the day's provisional penalties first; post again only to reverse them."));
    const ProvisionalReversalResult result = reverseProvisionalPenalties(db, r);
    tx.commit();
    return result;
}

QString provisionalReversalText(const ProvisionalReversalRequest &r, const ProvisionalReversalResult &result)
{
    const QString date = DateText::format(r.tradeDate);
    // Nothing reversed can still mean a changed ledger: with 0 reversed and 2 removed, the earlier
    // reversal lines are gone, so that count is told here too.
    if (result.reversed == 0)
        return QStringLiteral("There was no provisional penalty of %1 (%2) to reverse; %3 removed.")
            .arg(date, r.exchange, counted(result.removed, QStringLiteral("earlier reversal line")));
    return ReversalPostedText
        + QStringLiteral("\n%1 of %2 (%3) reversed on %4; %5 removed.")
              .arg(counted(result.reversed, QStringLiteral("provisional line")), date, r.exchange, DateText::format(r.reversalDate),
                   counted(result.removed, QStringLiteral("earlier reversal line")));
}

} // namespace kovra::penalties
