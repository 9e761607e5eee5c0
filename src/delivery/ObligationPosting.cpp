/*
 * Posts one exchange's client delivery allocations of a report date to the books, and takes such a
 * posting back. Either way a plan is made first, a question is worded from it, and the write step
 * repeats the checks under the day's hold, so a plan gone stale while the question was open is
 * refused. The rows of a posting share one control number, which is also set on its allocations as
 * POSTED_CONTROLNO; an allocation with NULL there is still to be posted. The reversal finds the
 * rows to remove and the flags to reset by that number.
 */
#include "delivery/ObligationPosting.h"

#include "charges/WorkingDays.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/PostedBy.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "delivery/DeliveryBooks.h"

namespace kovra::delivery {

namespace obligationposting_detail {

// Written as BILLNO on the pay-out lines, and the key by which postingsOf, deliveriesPostedBy and
// the reversal find them again. Lines stored under a different value would no longer count as a
// posting nor be deleted with one.
const QString kPayoutBill = QStringLiteral("DELVOBIL");

// The day's allocations not posted yet, by settlement and symbol. Bound:
// report date, exchange.
const QString kGroups = QStringLiteral(
    "SELECT SETTLETYPE, SETTNO, SYMBOL, SUM(COALESCE(DELV_VALUE, 0) - COALESCE(RECV_VALUE, 0)), "
    "SUM(COALESCE(COMMISSION, 0)), COUNT(*) FROM {CODELIVERY} WHERE RECORDTYPE = '2' AND REPORTDATE = ? AND EXCHANGE = ? "
    "AND POSTED_CONTROLNO IS NULL GROUP BY SETTLETYPE, SETTNO, SYMBOL ORDER BY SETTLETYPE, SETTNO, SYMBOL");

// The same allocations, for the statements that write from them.
const QString kUnposted = QStringLiteral("RECORDTYPE = '2' AND REPORTDATE = ? AND EXCHANGE = ? AND POSTED_CONTROLNO IS NULL");

// Text of nothing but spaces counts as missing and gets the caller's own message; other text that
// is no date gets "Invalid Date". Both refusals name the box at fault, so the caller passes the
// box that the text came from.
QDate postingBox(const QString &text, const QString &missing, const QString &box)
{
    if (text.trimmed().isEmpty())
        throw Refusal(missing, box, QStringLiteral("Validate"), Messages::Icon::Warning);
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), box);
    return *d;
}

// Runs once while planning and again inside the write transaction, because a lock can be set while
// the operator is still reading the question.
void refuseDayLocked(db::Database &db, const QString &exchange, const QDate &day, const QString &user, const QString &box)
{
    QDate lock;
    if (IsVoucherLocked(db, exchange, day, user, lock))
        throw Refusal(DataLockedMessage, box, QStringLiteral("Validate"), Messages::Icon::Critical);
}

// Works on unposted allocations only, so a day that is fully posted gives an empty list. The
// query's fixed order matters to sameGroups, which compares two readings position by position.
QList<PayoutGroup> readGroups(db::Database &db, const QDate &report, const QString &exchange)
{
    QList<PayoutGroup> out;
    for (auto q = db.query(kGroups, {report, exchange}); q.next();) {
        PayoutGroup g;
        g.settleType = q.text(0);
        g.settNo = q.text(1);
        g.symbol = q.text(2);
        g.net = q.decimal(3);
        g.brokerage = q.decimal(4);
        g.allocations = int(q.integer(5));
        // Rounding is done once on the group's sum, and net keeps its full precision. A net of
        // -1250.505 becomes a bankDebit of 1250.50 (half to even), a net of 1250.515 a bankCredit
        // of 1250.52. The other side stays at 0, and a net of 0 goes to the credit side as 0.
        const Decimal paid = g.net.abs().roundHalfEven(2);
        (g.net.sign() < 0 ? g.bankDebit : g.bankCredit) = paid;
        out << g;
    }
    return out;
}

// Net is compared unrounded, so a change too small to alter the pay-out still counts. The number
// of allocations catches changes that cancel out: adding one of 500 and one of -500 leaves net as
// it was but moves the count from 3 to 5.
bool sameGroups(const QList<PayoutGroup> &a, const QList<PayoutGroup> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].settleType != b[i].settleType || a[i].settNo != b[i].settNo || a[i].symbol != b[i].symbol || a[i].net != b[i].net
            || a[i].allocations != b[i].allocations)
            return false;
    return true;
}

// The control numbers of the exchange's postings of the report date.
QList<qint64> postingsOf(db::Database &db, const QString &exchange, const QDate &report)
{
    // A posting writes two lines per group under one control number, and DISTINCT folds them into
    // one entry. The sorted order lets the reversal compare two readings with a plain !=.
    QList<qint64> out;
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT CONTROLNO FROM {PARTYTRN} WHERE BILLNO = ? AND TRN_TYPE = 'P' "
                                          "AND VALUE_DATE = ? AND EXCHANGE = ? ORDER BY CONTROLNO"),
                           {kPayoutBill, report, exchange});
         q.next();)
        out << q.integer(0);
    return out;
}

// A day posted already is refused, naming who posted it.
void refusePosted(db::Database &db, const QString &exchange, const QDate &report)
{
    if (postingsOf(db, exchange, report).isEmpty())
        return;
    // The lookup gives an empty text when the lines carry no stamp; the refusal must still read as
    // a sentence, hence the fallback wording.
    const QString by = deliveriesPostedBy(db, exchange, report);
    throw Refusal(QStringLiteral("Delivery For This Date Previously Posted by %1").arg(by.isEmpty() ? QStringLiteral("another operator") : by),
                  QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
}

// Who last took the day's posting back and when, as the delivery log has
// it: " (taken back by OP2 on 16-06-2025 at 10:30:00)"; empty when never.
QString unpostedBy(db::Database &db, const QString &exchange, const QDate &report)
{
    // A day can be posted and taken back several times, so the newest log entry is picked by date
    // and then time. The user id is the last sort key, which keeps the choice stable when two
    // entries share the same second.
    auto q = db.query(QStringLiteral("SELECT LOGIN_USERID, CHNGDATE, CHNGTIME FROM {CODELIVERY_LOG} WHERE ACTION = 'UNPOST' AND EXCHANGE = ? "
                                     "AND REPORTDATE = ? ORDER BY CHNGDATE DESC, CHNGTIME DESC, LOGIN_USERID LIMIT 1"),
                      {exchange, report});
    if (!q.next())
        return QString();
    return QStringLiteral(" (taken back by %1)")
        .arg(DateText::whoAndWhen(q.text(0), q.date(1), QTime::fromString(q.text(2), QStringLiteral("HH:mm:ss"))));
}

// Per group: the clearing bank's pay-out and the clearing member opposite.
int writePayouts(db::Database &db, const ObligationPostingPlan &p, qint64 posting, const Stamp &st)
{
    // Prepared once and run twice per group. The values are bound by position, so the list given
    // to exec must follow the column list, less the columns filled with constants.
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, TRN_TYPE, TR_DATE, VALUE_DATE, WNSETAX, EXCHANGE, "
        "STAMP, CONTROLNO, USERID, CHNGDATE, CHNGTIME, MACHINEIP) VALUES (?, ?, ?, ?, ?, ?, 'P', ?, ?, 0, ?, 0, ?, ?, ?, ?, ?)"));
    int lines = 0;
    for (const PayoutGroup &g : p.groups) {
        const QString narr = QStringLiteral("DELV PAYOUT : ") + g.settleType + g.settNo;
        // The second tuple swaps the two amounts, which is what keeps each pair balanced. For a
        // bankCredit of 1250.52 the bank's line has debit 0 and credit 1250.52, the clearing
        // member's line debit 1250.52 and credit 0.
        for (const auto &[account, debit, credit] : {std::tuple{p.bank, g.bankDebit, g.bankCredit},
                                                      std::tuple{p.clearingMember, g.bankCredit, g.bankDebit}}) {
            // WDATE takes the posting date, while TR_DATE and VALUE_DATE take the report date.
            // postingsOf looks for the report date in VALUE_DATE, so exchanging the dates would
            // hide the posting from the "already posted" check and from the reversal.
            insert.exec({account, p.posting, narr, amount(debit), amount(credit), kPayoutBill, p.report, p.report, p.request.exchange,
                         posting, st.user, st.date, st.time, st.machine});
            ++lines;
        }
    }
    return lines;
}

// Writes one bill per group to the clearing bank's account, so the return value is simply the
// number of groups. Two settlements of the same symbol give two rows with the same BILLNO text.
int writeBills(db::Database &db, const ObligationPostingPlan &p, qint64 posting)
{
    auto insert = db.prepare(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, BILLDATE, BROK, GROSSAMT, "
                                            "NETAMT, STAX, CONTROLNO) VALUES (?, ?, ?, ?, 'DELV', ?, ?, ?, ?, 0, ?)"));
    for (const PayoutGroup &g : p.groups) {
        // One of the two sides is 0, so this gives back the rounded net with its sign: a bankDebit
        // of 1250.50 yields -1250.50. Taking it from the rounded sides rather than from net keeps
        // the bill equal to the ledger line.
        const Decimal gross = g.bankCredit - g.bankDebit;
        insert.exec({p.report, p.bank, QString(QStringLiteral("DELV:") + g.symbol + QLatin1Char(' ')), p.request.exchange, p.posting,
                     amount(g.brokerage), amount(gross), amount(gross), posting});
    }
    return int(p.groups.size());
}

// A stock row of the clearing member for each allocation posted: goods
// delivered to it are credited their value, goods from it debited, opposite
// the client's row of the allocation.
int writeStockRows(db::Database &db, const ObligationPostingPlan &p, qint64 posting)
{
    // The rows are selected by kUnposted, so this must run before the allocations get their
    // control number; afterwards it would find none. The binds follow the order of the question
    // marks: posting date, clearing member and control number in the select list, then report date
    // and exchange for the condition.
    return db.exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (WDATE, DEBIT, CREDIT, BILLNO, CLIENTCODE, VALUE_DATE, TRXTYPE, EXCHANGE, "
                                  "SYMBOL, EXPIRYDATE, RECVD, DELVRD, NARR, MULTIPLIER, INSTRUMENT_TYPE, CONTROLNO, BROK) "
                                  "SELECT ?, COALESCE(RECV_VALUE, 0), COALESCE(DELV_VALUE, 0), DELVRECVNO, ?, REPORTDATE, 'P', EXCHANGE, "
                                  "SYMBOL, EXPDATE, COALESCE(RECVQTY, 0), COALESCE(DELVQTY, 0), "
                                  "'DELV :' || COALESCE(DELVRECVNO, '') || ':' || COALESCE(SETTLETYPE, '') || COALESCE(SETTNO, ''), "
                                  "COALESCE(MULTIPLIER, 0), 'FUTCOM', ?, 0 FROM {CODELIVERY} WHERE ")
                       + kUnposted + QStringLiteral(" ORDER BY CODELIVERY_ID"),
                   {p.posting, p.clearingMember, posting, p.report, p.request.exchange});
}

// The closing trades of the allocations (the client's and the clearing member's).
QString tradesOf(const QString &where)
{
    // The condition is put in twice, once for each side's trade number, so its binds must be
    // passed twice after the leading exchange. With kUnposted that makes exchange, report,
    // exchange, report, exchange; with a condition on one control number it is exchange, posting,
    // posting.
    return QStringLiteral("BOOKTYPE = 'DL' AND EXCHANGE = ? AND TRN_SLNO IN (SELECT CONTROLNO FROM {CODELIVERY} WHERE %1 "
                          "UNION SELECT COUNTER_CONTROLNO FROM {CODELIVERY} WHERE %1)")
        .arg(where);
}

} // namespace obligationposting_detail
using namespace obligationposting_detail;

// Uses the same conditions as postingsOf, so the poster named belongs to the lines that made the
// day count as posted there. The "Delv" lines that deliveriesPosted also accepts are not looked
// at.
QString deliveriesPostedBy(db::Database &db, const QString &exchange, const QDate &report)
{
    return LatestPosterOf(db, QStringLiteral("BILLNO = ? AND TRN_TYPE = 'P' AND VALUE_DATE = ? AND EXCHANGE = ?"),
                          {kPayoutBill, report, exchange});
}

bool deliveriesPosted(db::Database &db, const QString &exchange, const QDate &report)
{
    // The obligation posting's pay-outs, and the delivery entry's lines,
    // whose bill number is "Delv" (not "DELV").
    return !postingsOf(db, exchange, report).isEmpty()
           || db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE BILLNO = 'Delv' AND TRN_TYPE = 'F' AND TR_DATE = ? AND EXCHANGE = ?"),
                        {report, exchange});
}

QDate proposedPostingDate(db::Database &db, const QDate &report) { return charges::NextWorkingDay(db, report, QStringLiteral("NCDEX"), 3); }

ObligationPostingPlan planObligationPosting(db::Database &db, const ObligationPostingRequest &r)
{
    ObligationPostingPlan p;
    p.request = r;
    // The trimmed exchange is kept in the plan, and the later steps take it from there, so their
    // queries and the inserted rows use one spelling.
    p.request.exchange = r.exchange.trimmed();
    p.report = postingBox(r.reportText, QStringLiteral("Report Date Missing!"), QStringLiteral("Text1"));
    p.posting = postingBox(r.postingText, QStringLiteral("Posting Date Missing!"), QStringLiteral("Text2"));
    // Counted before the allocations are read. A run that slips in after this point then shows up
    // as a higher count when the day is taken, and the refusal can name it.
    p.dayRuns = DayRunsSoFar(db, DayRun::Delivery, p.request.exchange, p.report);
    refuseDayLocked(db, p.request.exchange, p.report, r.loginUser, QStringLiteral("Text1"));
    refuseDayLocked(db, p.request.exchange, p.posting, r.loginUser, QStringLiteral("Text2"));
    const ExchangeAccounts a = exchangeAccounts(db, p.request.exchange);
    p.bank = requireAccount(a.clearingBank, QStringLiteral("clearing bank account"), p.request.exchange);
    p.clearingMember = requireAccount(a.clearingMember, QStringLiteral("clearing member"), p.request.exchange);
    // The allocations are read before the day is looked at for a posting:
    // a posting committed in between took them, and is named.
    p.groups = readGroups(db, p.report, p.request.exchange);
    refusePosted(db, p.request.exchange, p.report);
    for (const PayoutGroup &g : std::as_const(p.groups))
        p.allocations += g.allocations;
    // Comes after the check for an existing posting on purpose: a fully posted day also has no
    // open allocations, and would otherwise be reported as having nothing to post instead of
    // naming who posted it.
    if (p.groups.isEmpty())
        throw Refusal(QStringLiteral("No delivery of %1 on %2 is allocated to a client: nothing to post.")
                          .arg(p.request.exchange, DateText::format(p.report)),
                      QStringLiteral("Text1"));
    return p;
}

QString obligationPostingQuestion(const ObligationPostingPlan &p)
{
    // Adds up the rounded pay-outs, not the exact nets, so the figure the operator confirms is the
    // sum of the bank's lines. A credit of 1250.52 and a debit of 1000.00 show as 250.52.
    Decimal total;
    for (const PayoutGroup &g : p.groups)
        total += g.bankCredit - g.bankDebit;
    return QStringLiteral("Post the deliveries of %1 on %2 on %3: %4 (%5), net %6 to the clearing bank %7?")
        .arg(p.request.exchange, DateText::format(p.report), DateText::format(p.posting),
             counted(int(p.groups.size()), QStringLiteral("pay-out")), counted(p.allocations, QStringLiteral("allocation")),
             total.toFixed(2), p.bank);
}

ObligationPostingResult postObligations(db::Database &db, const ObligationPostingPlan &p)
{
    const ObligationPostingRequest &r = p.request;
    // One stamp serves the whole posting, so its ledger lines and its log entry carry the same
    // user, date and time.
    const Stamp st = stampOf(db, r.loginUser, r.machine);
    db::Transaction t(db);
    // The day is taken before the checks are repeated, so what they read is the state under the
    // hold. Checking first would leave a gap in which another run could change the day.
    const DayTaken taken = TakeDay(db, DayRun::Delivery, r.exchange, p.report, r.loginUser);
    refuseDayLocked(db, r.exchange, p.report, r.loginUser, QStringLiteral("Text1"));
    refuseDayLocked(db, r.exchange, p.posting, r.loginUser, QStringLiteral("Text2"));
    refusePosted(db, r.exchange, p.report);
    // Pay-outs and bills are written from the plan's groups, but stock rows and flags are selected
    // afresh from the table. This comparison is what keeps the two in step: an allocation added
    // since the plan would otherwise get a stock row and a posted mark without being in a pay-out.
    // If the plan saw 2 runs and the hold finds 3, the message tells of the run in between; with
    // equal counts it just asks to start again.
    if (!sameGroups(readGroups(db, p.report, r.exchange), p.groups))
        throw Refusal(QStringLiteral("The allocations of %1 changed meanwhile").arg(DateText::format(p.report))
                          + (taken.runsBefore > p.dayRuns
                                 ? QStringLiteral(": ") + TakenSinceText(DayRun::Delivery, r.exchange, p.report, taken, QStringLiteral("Look at the allocations first; start the posting again only if it is still wanted."))
                                 : QStringLiteral(": start the posting again.")),
                      QStringLiteral("Text1"));
    ObligationPostingResult res;
    // This number goes on the rows written below and on the allocations, and is the sole link the
    // reversal has between them.
    res.postingNo = db.nextSequence();
    res.ledgerLines = writePayouts(db, p, res.postingNo, st);
    res.bills = writeBills(db, p, res.postingNo);
    res.stockRows = writeStockRows(db, p, res.postingNo);
    // The trades are found through allocations that are still unposted, so they must be flagged
    // before the next statement marks those allocations.
    res.trades = db.exec(QStringLiteral("UPDATE {COTRNMAST} SET POSTINGFLAG = 'Y' WHERE ") + tradesOf(kUnposted),
                         {r.exchange, p.report, r.exchange, p.report, r.exchange});
    // Has to be the last statement that uses kUnposted, since it empties that selection for this
    // day and exchange.
    res.allocations = db.exec(QStringLiteral("UPDATE {CODELIVERY} SET POSTED_CONTROLNO = ? WHERE ") + kUnposted,
                              {res.postingNo, p.report, r.exchange});
    logDelivery(db, {res.postingNo, QStringLiteral("POST"), r.exchange, p.report, QString(), kPayoutBill,
                     res.ledgerLines + res.bills + res.stockRows},
                st);
    // The ledger lines, bills, stock rows, flags and log entry take effect together here; a
    // refusal thrown earlier never reaches this point.
    t.commit();
    return res;
}

// The counts are those the statements reported, not the plan's, so the operator sees what was
// really written.
QString obligationPostingDone(const ObligationPostingPlan &p, const ObligationPostingResult &res)
{
    return QStringLiteral("Posting completed Successfully\n%1 of %2 posted on %3: %4, %5, %6; %7 flagged posted.")
        .arg(counted(res.allocations, QStringLiteral("allocation")), DateText::format(p.report), DateText::format(p.posting),
             counted(res.ledgerLines, QStringLiteral("ledger line")), counted(res.bills, QStringLiteral("bill")),
             counted(res.stockRows, QStringLiteral("stock row")), counted(res.trades, QStringLiteral("trade")));
}

ObligationReversalPlan planObligationReversal(db::Database &db, const ObligationPostingRequest &r)
{
    ObligationReversalPlan p;
    p.request = r;
    p.request.exchange = r.exchange.trimmed();
    p.report = postingBox(r.reportText, QStringLiteral("Report Date Missing!"), QStringLiteral("Text1"));
    refuseDayLocked(db, p.request.exchange, p.report, r.loginUser, QStringLiteral("Text1"));
    // Taken before the postings are read, for the same reason as in planObligationPosting: a later
    // run must show as a higher count.
    p.dayRuns = DayRunsSoFar(db, DayRun::Delivery, p.request.exchange, p.report);
    p.postings = postingsOf(db, p.request.exchange, p.report);
    // The middle part of the message is empty unless the log has an earlier reversal; then it
    // tells who took the posting back, so a second attempt explains itself.
    if (p.postings.isEmpty())
        throw Refusal(QStringLiteral("No delivery posting of %1 on %2%3: nothing to delete.")
                          .arg(p.request.exchange, DateText::format(p.report), unpostedBy(db, p.request.exchange, p.report)),
                      QStringLiteral("Text1"));
    // These counts serve the question shown to the operator; the reversal counts its own rows
    // again as it removes them. A day can hold more than one posting, hence the sums.
    for (qint64 posting : std::as_const(p.postings)) {
        p.ledgerLines += db.scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE CONTROLNO = ? AND BILLNO = ?"), {posting, kPayoutBill})
                             .toInt();
        p.allocations += db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CODELIVERY} WHERE RECORDTYPE = '2' AND POSTED_CONTROLNO = ?"), {posting})
                             .toInt();
    }
    return p;
}

QString obligationReversalQuestion(const ObligationReversalPlan &p)
{
    return QStringLiteral("Delete the delivery posting of %1 on %2: %3 and the posting of %4? Yes deletes them; No keeps them.")
        .arg(p.request.exchange, DateText::format(p.report), counted(p.ledgerLines, QStringLiteral("ledger line")),
             counted(p.allocations, QStringLiteral("allocation")));
}

// Repeats the lock check and the reading of postings under the day's hold, then undoes the
// postings one by one in a single transaction. It deletes by control number rather than by date,
// so other rows of the same day are left alone.
ObligationReversalResult reverseObligationPosting(db::Database &db, const ObligationReversalPlan &p)
{
    const ObligationPostingRequest &r = p.request;
    const Stamp st = stampOf(db, r.loginUser, r.machine);
    db::Transaction t(db);
    const DayTaken taken = TakeDay(db, DayRun::Delivery, r.exchange, p.report, r.loginUser);
    refuseDayLocked(db, r.exchange, p.report, r.loginUser, QStringLiteral("Text1"));
    // Compares the control numbers themselves, not how many there are: a posting taken back and
    // made anew meanwhile carries another number, and must not be deleted on a confirmation given
    // for the old one.
    if (postingsOf(db, r.exchange, p.report) != p.postings)
        throw Refusal(QStringLiteral("The posting of %1 changed meanwhile").arg(DateText::format(p.report))
                          + (taken.runsBefore > p.dayRuns
                                 ? QStringLiteral(": ") + TakenSinceText(DayRun::Delivery, r.exchange, p.report, taken,
                                                                 QStringLiteral("Look at the posting first; start again only to take it back."))
                                 : QStringLiteral(": start again.")),
                      QStringLiteral("Text1"));
    ObligationReversalResult res;
    for (qint64 posting : p.postings) {
        // The counterpart of kUnposted: here the allocations are found by the number the posting
        // left on them.
        const QString posted = QStringLiteral("RECORDTYPE = '2' AND POSTED_CONTROLNO = ?");
        res.ledgerLines += db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE CONTROLNO = ? AND BILLNO = ? AND TRN_TYPE = 'P' AND EXCHANGE = ?"),
                                   {posting, kPayoutBill, r.exchange});
        res.bills += db.exec(QStringLiteral("DELETE FROM {CUBILL} WHERE CONTROLNO = ? AND BILLTYPE = 'DELV' AND EXCHANGE = ?"),
                             {posting, r.exchange});
        res.stockRows += db.exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE CONTROLNO = ? AND TRXTYPE = 'P' AND EXCHANGE = ?"),
                                 {posting, r.exchange});
        // Must come before POSTED_CONTROLNO is cleared below, because the trades are reached
        // through the allocations that still carry it. In the other order no trade would match and
        // the flags would stay at 'Y'.
        res.trades += db.exec(QStringLiteral("UPDATE {COTRNMAST} SET POSTINGFLAG = 'N' WHERE ") + tradesOf(posted),
                              {r.exchange, posting, posting});
        // Back at NULL, the allocations are picked up again by readGroups, so the day can be
        // posted anew.
        res.allocations += db.exec(QStringLiteral("UPDATE {CODELIVERY} SET POSTED_CONTROLNO = NULL WHERE ") + posted, {posting});
        logDelivery(db, {posting, QStringLiteral("UNPOST"), r.exchange, p.report, QString(), kPayoutBill,
                         res.ledgerLines + res.bills + res.stockRows},
                    st);
    }
    t.commit();
    return res;
}

QString obligationReversalDone(const ObligationReversalPlan &p, const ObligationReversalResult &res)
{
    return QStringLiteral("Delivery Posting Successfully Deleted\nThe posting of %1 taken back: %2, %3, %4 removed; %5 no longer "
                          "posted (%6).")
        .arg(DateText::format(p.report), counted(res.ledgerLines, QStringLiteral("ledger line")), counted(res.bills, QStringLiteral("bill")),
             counted(res.stockRows, QStringLiteral("stock row")), counted(res.allocations, QStringLiteral("allocation")),
             counted(res.trades, QStringLiteral("trade")));
}

} // namespace kovra::delivery
