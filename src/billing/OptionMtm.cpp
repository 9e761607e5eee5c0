/*
 * Posts, reverses and cancels an exchange's valuation of short option positions in the PARTYTRN
 * ledger. PostOptionMtm drives a run: it calls CheckOptionMtm, opens a transaction, takes the day
 * lock, looks again for an existing posting, reverses earlier lines, then writes a client line and
 * a control-account line for each value from OptionMtmValues. A cancel stops after deleting the
 * date's lines. Later runs recognise the lines only by their columns, so the filter in kLines, the
 * narrations and the bill numbers have to stay in step.
 */
#include "billing/OptionMtm.h"

#include "charges/BillRecord.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QMap>
#include <QTime>

namespace kovra::billing {

namespace optionmtm_detail {

// The lines of the posting of the exchange: the bill-number prefix and the
// two flags every other part of the system finds them by.
const QString kLines = QStringLiteral("EXCHANGE = ? AND BILLNO LIKE 'OPTMTM%' AND TRN_TYPE = 'F' AND TRN_FLAG = 'S'");
// The reversing insert in PostOptionMtm tells reversals from postings by the pattern '%(Rev%)' on
// this text. Without "(Rev" and the closing bracket, a reversal could itself be reversed by a
// later run.
const QString kReversalNarration = QStringLiteral("Option MTM Posting(Reversal)");

// Sums the value of each client's short contracts, each contract once.
QList<OptionMtmValue> byClient(const QMap<QString, Decimal> &sums)
{
    // QMap iterates in key order, so the result is sorted by client code. A total of zero, as from
    // contracts priced at 0, is dropped; a total of -925 becomes a value of 925.
    QList<OptionMtmValue> out;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        if (*it < Decimal())
            out.append({it.key(), it->abs()});
    return out;
}

// Who posted the latest of the posting's lines `where` picks, and when
// ("ANITA on 16-06-2025 at 11:25:49"); empty when there are none.
QString postedBy(db::Database &db, const QString &where, const QVariantList &binds)
{
    // kLines holds the first placeholder, so the exchange must lead `binds`, followed by the
    // values for `where`. Lines without a change date sort last within their WDATE.
    db::Query q = db.query(QStringLiteral("SELECT USERID, CHNGDATE, CHNGTIME FROM {PARTYTRN} WHERE ") + kLines + where
                               + QStringLiteral(" ORDER BY WDATE DESC, CASE WHEN CHNGDATE IS NULL THEN 1 ELSE 0 END, CHNGDATE DESC, "
                                                "CHNGTIME DESC, PARTYTRN_ID DESC LIMIT 1"),
                           binds);
    if (!q.next())
        return QString();
    return DateText::whoAndWhen(q.text(0), q.date(1), QTime::fromString(q.text(2), QStringLiteral("HH:mm:ss")));
}

// A posting runs this twice: in CheckOptionMtm before the transaction, and in PostOptionMtm under
// the day lock, because another run may have committed in between. Reversal lines carry the run's
// date in WDATE too, so a run that only reversed earlier lines also counts as posted.
void refusePostedDate(db::Database &db, const OptionMtmRequest &r)
{
    const QString who = postedBy(db, QStringLiteral(" AND WDATE = ?"), {r.exchange, r.positionDate});
    if (!who.isEmpty())
        throw Refusal(QStringLiteral("Option MTM already Posted in this Date! (by %1)").arg(who));
}

} // namespace optionmtm_detail

using namespace optionmtm_detail;

QString OptionMtmControlAccount(db::Database &db, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT OPTMTMCONTROLAC FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
}

QDate LatestOptionMtmBefore(db::Database &db, const QString &exchange, const QDate &positionDate)
{
    if (!positionDate.isValid())
        return {};
    // The comparison is strict, so the position date's own posting is not proposed. Reversal lines
    // keep the VALUE_DATE of the line they answer and so add no dates of their own.
    db::Query q = db.query(QStringLiteral("SELECT MAX(VALUE_DATE) FROM {PARTYTRN} WHERE ") + kLines + QStringLiteral(" AND VALUE_DATE < ?"),
                           {exchange, positionDate});
    return q.next() ? q.date(0) : QDate();
}

// Both branches sum quantity times price per client over net short groups, leaving out BF and CF
// rows, trades after the date and contracts already expired; one expiring on the position date
// still counts. They differ in their tables and in what nets together.
QList<OptionMtmValue> OptionMtmValues(db::Database &db, const QString &exchange, const QDate &positionDate,
                                      OptionMtmPrices prices)
{
    QMap<QString, Decimal> sums;
    if (prices == OptionMtmPrices::ClosingFile) {
        QHash<QString, Decimal> close;
        db::Query p = db.query(QStringLiteral("SELECT CONTNAME, STRIKEPRICE, OPTIONTYPE, MAX(CLOSPRICE) FROM {CUDAILYPRICE} "
                                              "WHERE WDATE = ? AND EXCHANGE = ? AND CLOSPRICE IS NOT NULL "
                                              "GROUP BY CONTNAME, STRIKEPRICE, OPTIONTYPE"),
                               {positionDate, exchange});
        // Prices are found by the joined text of contract, strike and type, so this key and the
        // lookup below must be built from the same parts in the same order.
        while (p.next())
            close.insert(p.text(0) + QLatin1Char('|') + p.decimal(1).toString() + QLatin1Char('|') + p.text(2), p.decimal(3));
        // Net per contract, strike and type: a long contract never offsets a short one.
        db::Query q = db.query(QStringLiteral("SELECT t.CLIENTCODE, t.SECURITYNAME, t.STRIKEPRICE, t.OPTIONTYPE, SUM(t.TRN_QTY) "
                                              "FROM {CUTRNMAST} t WHERE t.EXCHANGE = ? AND t.INSTRUMENT_TYPE LIKE 'OPT%' "
                                              "AND t.TRADE_DATE <= ? AND t.EXPIRYDATE >= ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
                                              "AND t.CLIENTCODE IS NOT NULL AND t.CLIENTCODE <> COALESCE((SELECT p.COMCMID FROM {CUPARA} p "
                                              "WHERE p.EXCHANGE = ?), ' ') "
                                              "GROUP BY t.CLIENTCODE, t.SECURITYNAME, t.STRIKEPRICE, t.OPTIONTYPE "
                                              "HAVING SIGN(SUM(t.TRN_QTY)) < 0 ORDER BY 1, 2, 3, 4"),
                               {exchange, positionDate, positionDate, exchange});
        while (q.next()) {
            const auto price = close.constFind(q.text(1) + QLatin1Char('|') + q.decimal(2).toString() + QLatin1Char('|') + q.text(3));
            if (price == close.constEnd())
                continue;
            // The quantity is below zero here, so the products are negative: -50 at 12.5 gives
            // -625 and -100 at 3 gives -300, which makes -925 for the client.
            sums[q.text(0)] += q.decimal(4) * *price;
        }
        return byClient(sums);
    }
    // The risk parameters of the day and exchange; contracts of one symbol
    // at one price net together.
    db::Query q = db.query(QStringLiteral("SELECT t.CLIENTCODE, t.SYMBOL, p.PRICE, SUM(t.TRN_QTY) FROM {FOTRNMAST} t "
                                          "JOIN {REPCAT$_PARAM_FILE} p ON p.INDEXTYPE = 'OPT' AND SUBSTR(t.INSTRUMENT_TYPE, 1, 3) = 'OPT' "
                                          "AND p.CALLPUTFLAG = SUBSTR(t.OPTIONTYPE, 1, 1) AND p.SYMBOL = t.SYMBOL AND p.EXPDATE = t.EXPIRYDATE "
                                          "AND p.STRIKEPRICE = t.STRIKEPRICE AND p.PARAMDATE = ? AND p.EXCHANGE = ? "
                                          "WHERE COALESCE(t.EXCHANGE, 'NSE') = ? AND t.TRADE_DATE <= ? AND t.EXPIRYDATE >= ? "
                                          "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') AND t.CLIENTCODE IS NOT NULL "
                                          "AND t.CLIENTCODE <> 'CNSE' GROUP BY t.CLIENTCODE, t.SYMBOL, p.PRICE "
                                          "HAVING SIGN(SUM(t.TRN_QTY)) < 0 ORDER BY 1, 2, 3"),
                           {positionDate, exchange, exchange, positionDate, positionDate});
    // Netting by symbol and price lets a long contract reduce a short one: +100 and -150 of one
    // symbol, both priced 20, leave -50 and a sum of -1000, where the closing-file branch would
    // count the short alone as -3000. Contracts without a matching parameter row drop out in the
    // join.
    while (q.next())
        sums[q.text(0)] += q.decimal(3) * q.decimal(2);
    return byClient(sums);
}

// The order decides which message is shown when several apply. A cancel skips only the two checks
// for existing postings, since a posted date is what it works on.
void CheckOptionMtm(db::Database &db, const OptionMtmRequest &r)
{
    if (r.controlAccount.isEmpty())
        throw Refusal(QStringLiteral("Control A/c is missing"), QStringLiteral("Text2"));
    if (!ClientExists(db, r.controlAccount))
        throw Refusal(QStringLiteral("Invalid Code"), QStringLiteral("Text2"));
    const QString nonWorking = QStringLiteral("Posting Not Allowed on Non-Working Day!");
    if (!r.positionDate.isValid())
        throw Refusal(nonWorking, QStringLiteral("Text1"));
    // A day counts as working when the exchange has either trades or closing prices for it.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), {r.positionDate, r.exchange})
        && !db.exists(QStringLiteral("SELECT 1 FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {r.positionDate, r.exchange}))
        throw Refusal(nonWorking, QStringLiteral("Text1"));
    // A posting changes the ledger of its date: the date's lock and the
    // financial year hold for it as for any other posting.
    if (IsTradeLocked(db, r.positionDate, r.user, r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    // A missing parameter row or an empty bound refuses the run just as a date outside the year
    // does. Both end dates belong to the year.
    db::Query year = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange});
    if (!year.next() || !year.date(0).isValid() || !year.date(1).isValid() || r.positionDate < year.date(0)
        || r.positionDate > year.date(1))
        throw Refusal(QStringLiteral("Posting Date should be in Financial Year!"), QStringLiteral("Text1"));
    // Prices of other contracts are enough for the working-day check, so a closing-file run also
    // needs a price row whose contract name starts with OPT.
    if (r.prices == OptionMtmPrices::ClosingFile
        && !db.exists(QStringLiteral("SELECT 1 FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ? AND CONTNAME LIKE 'OPT%'"),
                      {r.positionDate, r.exchange}))
        throw Refusal(QStringLiteral("Closing File Not Imported For Option Trades!"));
    if (!r.deleteOnly)
        refusePostedDate(db, r);
    // A later posting reversed what came before it: a date posted under it
    // would never be reversed.
    if (r.deleteOnly)
        return;
    const QString later = postedBy(db, QStringLiteral(" AND WDATE > ?"), {r.exchange, r.positionDate});
    if (!later.isEmpty())
        throw Refusal(QStringLiteral("Option MTM is already Posted on a later Date! Cancel that posting first (by %1)").arg(later),
                      QStringLiteral("Text1"));
}

OptionMtmOutcome PostOptionMtm(db::Database &db, const OptionMtmRequest &r)
{
    CheckOptionMtm(db, r);
    OptionMtmOutcome out;
    // Step and client are declared outside the try block so the handler can still read them. Step
    // stays 0 while the run takes the lock or cancels.
    int step = 0;
    QString client;
    try {
        db::Transaction tx(db);
        // Another operator's posting of the date ends first; once it is
        // posted, this one is refused as a posted date is.
        LockDay(db, DayRun::OptionMtm, r.exchange, r.positionDate, r.user);
        if (!r.deleteOnly)
            refusePostedDate(db, r);
        if (r.deleteOnly) {
            // Matching on WDATE also removes the reversal lines this date's run wrote. The earlier
            // postings they answered then count as not reversed, and the next posting can reverse
            // them again.
            out.deleted = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + kLines + QStringLiteral(" AND WDATE = ?"),
                                  {r.exchange, r.positionDate});
            tx.commit();
            out.message = QStringLiteral("Option MTM Posting Cancelled");
            return out;
        }
        step = 1;
        // Every line of the posting names who posted it and when.
        const QString user = r.user.toUpper();
        // The stamp is taken once from the database clock, so the run's lines share it. postedBy
        // sorts on these columns and parses the same HH:mm:ss form.
        const QDate today = db::Clock::today(db);
        const QString now = db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss"));
        // Each earlier line is reversed once: a line that a reversal already
        // answers (same account, bill number and date) is left alone.
        if (r.reversalDate.isValid()) {
            const qint64 control = db.nextSequence();
            // Debit and credit swap places, WDATE becomes the run's date, and TR_DATE and
            // VALUE_DATE stay the original's. A debit of 925 posted on 16-06 is answered in the
            // run of 17-06 by a credit of 925 with TR_DATE 16-06; the run of 18-06 finds that
            // answer and skips the line. The second TR_DATE bound keeps lines of the position date
            // or later out, whatever reversal date was asked for.
            out.reversed = db.exec(
                QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, TRN_TYPE, TR_DATE, VALUE_DATE, "
                               "TRN_FLAG, POSTED, CBILLNO, SBILLNO, CONTROLNO, EXCHANGE, USERID, CHNGDATE, CHNGTIME) "
                               "SELECT o.PARTY_CD, ?, ?, o.CREDIT, o.DEBIT, o.BILLNO, o.TRN_TYPE, o.TR_DATE, o.VALUE_DATE, o.TRN_FLAG, "
                               "o.POSTED, o.CBILLNO, o.SBILLNO, ?, o.EXCHANGE, ?, ?, ? FROM {PARTYTRN} o WHERE o.EXCHANGE = ? "
                               "AND o.BILLNO LIKE 'OPTMTM%' AND o.TRN_TYPE = 'F' AND o.TRN_FLAG = 'S' AND o.NARR NOT LIKE '%(Rev%)' "
                               "AND o.TR_DATE <= ? AND o.TR_DATE < ? AND NOT EXISTS (SELECT 1 FROM {PARTYTRN} v "
                               "WHERE v.EXCHANGE = o.EXCHANGE AND v.BILLNO = o.BILLNO AND v.PARTY_CD = o.PARTY_CD "
                               "AND v.TR_DATE = o.TR_DATE AND v.TRN_TYPE = 'F' AND v.TRN_FLAG = 'S' AND v.NARR LIKE '%(Rev%)')"),
                {r.positionDate, kReversalNarration, control, user, today, now, r.exchange, r.reversalDate, r.positionDate});
        }
        step = 2;
        const QList<OptionMtmValue> values = OptionMtmValues(db, r.exchange, r.positionDate, r.prices);
        // One number is drawn per client, and both passes below read it by the same index. With no
        // values the loads get no rows, and the run still commits its reversals.
        const QList<qint64> controls = db.nextSequences(values.size());
        // This text must not match '%(Rev%)', or the posting would be taken for a reversal and
        // never be reversed.
        const QString narration = QStringLiteral("Option MTM Posting-CDS-(") + r.positionDate.toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char(')');
        const QString ddmm = r.positionDate.toString(QStringLiteral("ddMM"));
        // The client lines, then the control account's: each pair under one control number.
        for (const bool controlSide : {false, true}) {
            step = controlSide ? 4 : 3;
            // Values are loaded by position: the calls in the row loop must follow this column
            // list one for one.
            db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                              {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("NARR"), QStringLiteral("DEBIT"),
                               QStringLiteral("CREDIT"), QStringLiteral("BILLNO"), QStringLiteral("TRN_TYPE"), QStringLiteral("TR_DATE"),
                               QStringLiteral("VALUE_DATE"), QStringLiteral("TRN_FLAG"), QStringLiteral("POSTED"),
                               QStringLiteral("CONTROLNO"), QStringLiteral("EXCHANGE"), QStringLiteral("USERID"),
                               QStringLiteral("CHNGDATE"), QStringLiteral("CHNGTIME")});
            for (int i = 0; i < values.size(); ++i) {
                const OptionMtmValue &v = values.at(i);
                // Kept for the failure message; in the control-account pass it still names the
                // client whose value is being balanced.
                client = v.client;
                load.beginRow(i + 1);
                load.text(controlSide ? r.controlAccount : v.client);
                load.date(r.positionDate);
                load.text(narration);
                // The client is debited and the control account credited with the same amount, so
                // each pair balances.
                charges::LoadNumber(load, controlSide ? Decimal() : v.value);
                charges::LoadNumber(load, controlSide ? v.value : Decimal());
                // Both sides carry the client's bill number, for example OPTMTM/C101(1606), so the
                // control account has a separate line to reverse for each client. The number holds
                // no year; the reversal compares TR_DATE as well, which tells the same day of two
                // years apart.
                load.text(QString(QStringLiteral("OPTMTM/") + v.client + QLatin1Char('(') + ddmm + QLatin1Char(')')));
                load.text(QStringLiteral("F"));
                load.date(r.positionDate);
                load.date(r.positionDate);
                load.text(QStringLiteral("S"));
                load.text(QStringLiteral("Y"));
                load.integer(controls.at(i));
                load.text(r.exchange);
                load.text(user);
                load.date(today);
                load.text(now);
            }
            load.finish();
        }
        // A failure in the commit concerns no single client, so the message must not name the last
        // one loaded.
        client.clear();
        tx.commit();
        out.clients = int(values.size());
        out.message = QStringLiteral("Option MTM Posted Successfully");
    } catch (const Refusal &) {
        // The posted-date refusal made under the lock reaches the caller with its own message, not
        // wrapped as a failure with a step number.
        throw;
    } catch (const std::exception &e) {
        throw OptionMtmFailure(QString::fromUtf8(e.what()), step, client);
    }
    return out;
}

} // namespace kovra::billing
