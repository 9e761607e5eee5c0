/*
 * Turns the "20" records of STTFILECO into ledger lines in PARTYTRN, one per record with an
 * amount, plus a bank line that balances them. planSttPosting checks the request and notes how
 * many runs the day has had; postStt checks again, takes the day in a transaction and refuses if
 * that count has moved on. It then replaces the day's earlier lines as a whole. Cancelling finds
 * the lines by the same condition as the replacement does.
 */
#include "brokerage/SttPosting.h"

#include "common/PostedBy.h"
#include "brokerage/SttCalculation.h"
#include "charges/BillRecord.h"
#include "charges/WorkingDays.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"

namespace kovra::brokerage {

namespace sttposting_detail {

using charges::LoadNumber;

// Binds the trade date first, then the exchange. It must select the same lines as sttPosted, and
// the BILLNO that writeLines stores, or a posted day would go unnoticed.
const QString Posting = QStringLiteral("TR_DATE = ? AND BILLNO = 'FSTT' AND EXCHANGE = ?");

void checkDay(db::Database &db, const SttPostRequest &rq) { checkSttDay(db, rq.exchange, rq.tradeDate, rq.user); }

void checkClientCodes(db::Database &db, const SttPostRequest &rq)
{
    // The amount is not looked at, so a record without a client code stops the posting even when
    // its STT is zero.
    if (db.exists(QStringLiteral("SELECT 1 FROM {STTFILECO} WHERE RECORDTYPE = '20' AND STTDATE = ? AND EXCHANGE = ? "
                                 "AND CLIENTCODE IS NULL"),
                  {rq.tradeDate, rq.exchange}))
        throw Refusal(QStringLiteral("Blank Client Codes Exist in STT Records!,Go to STT Edit to Change."), QStringLiteral("Text4"),
                      QStringLiteral("Validate"), Messages::Icon::Information);
}

// One side holds a positive amount and the other stays zero.
struct Line {
    QString party;
    Decimal debit, credit;
};

void writeLines(db::Database &db, const SttPostRequest &rq, const QList<Line> &lines, qint64 controlNo)
{
    // Values are matched to columns by position: each call below must keep the order of this list.
    // Note that CREDIT precedes DEBIT here, the reverse of Line.
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("NARR"),
                       QStringLiteral("CREDIT"), QStringLiteral("DEBIT"), QStringLiteral("BILLNO"), QStringLiteral("CHQNO"),
                       QStringLiteral("SCRIPCD"), QStringLiteral("TRN_TYPE"), QStringLiteral("QTY"), QStringLiteral("RATE"),
                       QStringLiteral("TR_DATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("MKT_RATE"), QStringLiteral("BROK"),
                       QStringLiteral("STAX"), QStringLiteral("POSTED"), QStringLiteral("USERID"), QStringLiteral("CONTROLNO"),
                       QStringLiteral("CBILLNO"), QStringLiteral("SBILLNO"), QStringLiteral("CHNGDATE"), QStringLiteral("CHNGTIME")},
                      db::BulkLoad::Mode::Staged);
    // When the day was posted, told to a calculation the posting refuses.
    const QDateTime now = db::Clock::now(db);
    // The clock is read once, so every line of a posting bears the same change date and time.
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    qint64 n = 0;
    for (const Line &l : lines) {
        load.beginRow(++n);
        load.text(rq.exchange);
        load.text(l.party);
        load.date(rq.postingDate);
        load.text(rq.narration);
        LoadNumber(load, l.credit);
        LoadNumber(load, l.debit);
        load.text(QStringLiteral("FSTT"));
        load.text(QStringLiteral("0"));
        load.text(QStringLiteral("F&O"));
        load.text(QStringLiteral("F"));
        // Zeros for QTY and RATE.
        for (int i = 0; i < 2; ++i)
            LoadNumber(load, Decimal());
        // TR_DATE and VALUE_DATE take the trade date, while WDATE above took the posting date. The
        // posted test, the replacement and the cancelling all search by TR_DATE.
        load.date(rq.tradeDate);
        load.date(rq.tradeDate);
        // Zeros for MKT_RATE, BROK and STAX.
        for (int i = 0; i < 3; ++i)
            LoadNumber(load, Decimal());
        load.text(QStringLiteral("Y"));
        load.text(rq.user);
        // All lines of one posting, the bank line included, share this number.
        load.integer(controlNo);
        load.text(QStringLiteral("FSTT"));
        load.text(QStringLiteral("FSTT"));
        load.date(now.date());
        load.text(time);
    }
    load.finish();
}

} // namespace sttposting_detail

using namespace sttposting_detail;

QString sttNarration(const QDate &tradeDate)
{
    return QStringLiteral("Security Transaction Tax(F&O)-") + tradeDate.toString(QStringLiteral("dd-MM-yyyy"));
}

QDate sttPostingDate(db::Database &db, const QDate &tradeDate, const QString &exchange)
{
    return charges::NextWorkingDay(db, tradeDate, exchange, GetMtmDays(db, exchange));
}

void checkSttPosting(db::Database &db, const SttPostRequest &rq)
{
    checkDay(db, rq);
    if (!rq.postingDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text5"));
    // The lines carry both dates, so the posting date must be unlocked as well as the trade date.
    if (IsTradeLocked(db, rq.postingDate, rq.user, rq.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text5"), QStringLiteral("Validate"), Messages::Icon::Critical);
    if (rq.bankAccount.isEmpty())
        throw Refusal(QStringLiteral("Enter the Bank A/c!"), QStringLiteral("Text2"));
    if (!ClientExists(db, rq.bankAccount))
        throw Refusal(QStringLiteral("Bank A/c %1 is no account!").arg(rq.bankAccount), QStringLiteral("Text2"));
    checkClientCodes(db, rq);
}

SttPostPlan planSttPosting(db::Database &db, const SttPostRequest &rq)
{
    checkSttPosting(db, rq);
    // The run count is read before the posted flag. A run that lands between the two leaves an old
    // count in the plan, and postStt then refuses it; the other order could pair an outdated flag
    // with a current count.
    SttPostPlan p{rq, false, DayRunsSoFar(db, DayRun::Stt, rq.exchange, rq.tradeDate)};
    p.posted = sttPosted(db, rq.tradeDate, rq.exchange);
    return p;
}

SttPostCount postStt(db::Database &db, const SttPostPlan &plan)
{
    const SttPostRequest &rq = plan.request;
    checkSttPosting(db, rq);
    SttPostCount n;
    db::Transaction tx(db);
    RefuseIfTakenSince(TakeDay(db, DayRun::Stt, rq.exchange, rq.tradeDate, rq.user), plan.dayRuns, DayRun::Stt, rq.exchange, rq.tradeDate,
                       QStringLiteral("Look at the day's STT posting first; post again only to replace it."));
    checkClientCodes(db, rq); // the records may have changed before the hold
    // Must run before the delete, which removes the lines that name the posters.
    n.removedBy = PostersOf(db, Posting, {rq.tradeDate, rq.exchange});
    n.removed = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + Posting, {rq.tradeDate, rq.exchange});
    QList<Line> lines;
    {
        // The inner block ends the query before the same connection is used for loading.
        db::Query q = db.query(QStringLiteral("SELECT CLIENTCODE, TOTALSTT FROM {STTFILECO} WHERE RECORDTYPE = '20' AND STTDATE = ? "
                                              "AND EXCHANGE = ? AND TOTALSTT <> 0 ORDER BY CLIENTCODE"),
                               {rq.tradeDate, rq.exchange});
        while (q.next()) {
            const Decimal stt = q.decimal(1);
            n.net += stt;
            // Positive STT debits the client, negative STT credits it. With 120.50 and -20.50, the
            // clients get a debit of 120.50 and a credit of 20.50, the net is 100.00, and the bank
            // is credited 100.00: both sides total 120.50.
            lines.append({q.text(0), stt.sign() > 0 ? stt : Decimal(), stt.sign() < 0 ? stt.abs() : Decimal()});
        }
    }
    // Taken before the bank line joins the list; n.lines below includes it.
    n.clients = int(lines.size());
    // Clients that net to nothing leave no bank line of 0 and 0.
    if (!n.net.isZero())
        lines.append({rq.bankAccount, n.net.sign() < 0 ? n.net.abs() : Decimal(), n.net.sign() > 0 ? n.net : Decimal()});
    // With nothing to post, the old lines are still deleted and the transaction commits, but no
    // control number is drawn.
    if (!lines.isEmpty())
        writeLines(db, rq, lines, db.nextSequence());
    n.lines = int(lines.size());
    tx.commit();
    return n;
}

int cancelStt(db::Database &db, const SttPostRequest &rq)
{
    // Only the exchange and trade date are checked, so a cancellation needs no bank account or
    // posting date.
    checkDay(db, rq);
    return CancelDayPosting(db, DayRun::Stt, rq.exchange, rq.tradeDate, rq.user, Posting, {rq.tradeDate, rq.exchange});
}

} // namespace kovra::brokerage
