// The custodial brokerage posting run: a plan that checks and reads without
// a transaction, then one transaction that takes the day's hold, checks that
// no other operator's run ended meanwhile (else reads again), removes the
// day's earlier run and charges and posts the day whole; a failure at any
// step leaves nothing of the run behind.
#include "billing/CustodialRun.h"

#include "billing/CustodialPlan.h"
#include "billing/CustodialPosting.h"
#include "billing/CustodialShared.h"
#include "brokerage/SameDayBrokerage.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/Beside.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RowReader.h"

#include <QMap>
#include <QSet>

#include <optional>

namespace kovra::billing::custodial {

namespace {

// Another operator's run of the day ended after this one read the day and
// before it took the day: what it read is read again.
struct DayRunMeanwhile {};

// The request as the run applies it: the variant has no tax on top of
// brokerage.
CustodialRequest effectiveRequest(const CustodialRequest &request)
{
    CustodialRequest r = request;
    if (r.plumarNew)
        r.zema = false;
    return r;
}

// Refuses, before anything is read for the run: no exchange, a trade or
// posting date missing, a posting date before the trade date or outside the
// financial year, either day locked. Gives the exchange's accounts.
ExchangeParams checkCustodialRequest(db::Database &db, const CustodialRequest &r)
{
    if (r.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the exchange."), QStringLiteral("Combo1"));
    if (!r.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing"), QStringLiteral("Text1"));
    if (!r.postingDate.isValid())
        throw Refusal(QStringLiteral("Posting Date is Missing"), QStringLiteral("Text2"));
    if (r.postingDate < r.tradeDate)
        throw Refusal(QStringLiteral("The posting date %1 is before the trade date %2.").arg(dayText(r.postingDate), dayText(r.tradeDate)),
                      QStringLiteral("Text2"));
    const ExchangeParams ex = readExchange(db, r.exchange);
    for (const QDate &d : {r.tradeDate, r.postingDate}) {
        QDate lockDate;
        if (IsVoucherLocked(db, r.exchange, d, r.user, lockDate))
            throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    }
    if (!ex.yearFrom.isValid() || !ex.yearTo.isValid() || r.postingDate < ex.yearFrom || r.postingDate > ex.yearTo)
        throw Refusal(QStringLiteral("Date should be in Financial Year!"), QStringLiteral("Text2"));
    return ex;
}

// The day read once, before anything changes: its clients and their
// instruments here, its rows for the same-day pairing and the charge rows,
// the slabs (every instrument of a slab-charged day has one) and the tax stage.
void readCustodialDay(db::Database &db, const CustodialRequest &r, CustodialPlan &p)
{
    p.rates = readRates(db, r);
    p.day.emplace(db, QStringLiteral("CUCTRNMAST"), r.tradeDate, r.exchange, p.dayTrades.columns(),
                  [&dayTrades = p.dayTrades](const db::RowReader &q, int c, int place) { dayTrades.add(q, c, place); });
    const QList<QPair<QString, QString>> instruments = p.day->clientsAndInstruments();
    p.clients = readClients(db, r, p.ex, instruments);
    p.slabs = readSlabs(db, r);
    if (r.system) {
        requireSlabs(r, p.slabs, instruments);
        p.lots = readLots(db, r, p.slabs);
    }
    p.tax.emplace(db, r, p.rates);
}

// Refuses a posting that could not be written whole: an account of the
// exchange the day's charges go to not set or not opened, a bill number too
// long, a client without a dealing state under GST.
void checkPostingAccounts(db::Database &db, const CustodialRequest &r, const CustodialPlan &p)
{
    const ExchangeParams &ex = p.ex;
    const Rates &rates = p.rates;
    QStringList problems;
    QSet<QString> needed;
    auto need = [&](const QString &account, const QString &what) {
        if (account.isEmpty())
            problems << QStringLiteral("the %1 account of %2 is not set").arg(what, r.exchange);
        else
            needed.insert(account);
    };
    need(ex.brokAccount, QStringLiteral("brokerage"));
    const bool gst = rates.gst.any();
    bool trxn = false, sebi = false, stamp = false;
    for (const Client &c : p.clients) {
        if (billNumber(r, c.code).size() > 30)
            problems << QStringLiteral("the bill number of %1 is longer than 30 characters").arg(c.code);
        if (gst) {
            if (c.dealingState.isEmpty()) {
                problems << QStringLiteral("%1 has no dealing state").arg(c.code);
                continue;
            }
            if (c.clientState != c.dealingState) {
                needed.insert(QStringLiteral("IGST-") + c.dealingState);
            } else {
                needed.insert(QStringLiteral("CGST-") + c.dealingState);
                needed.insert((c.unionTerritory ? QStringLiteral("UTT-") : QStringLiteral("SGST-")) + c.dealingState);
            }
            trxn = trxn || c.trxnSwitch;
            sebi = sebi || c.sebiSwitch;
            stamp = stamp || c.stampSwitch;
        } else if (r.system) {
            trxn = trxn || c.feeOn;
            sebi = sebi || c.feeOn;
            stamp = stamp || c.stampOn;
        }
    }
    if (trxn)
        need(ex.trxnAccount, QStringLiteral("transaction charge"));
    if (sebi)
        need(ex.sebiAccount, QStringLiteral("SEBI fee"));
    if (stamp)
        need(ex.stampAccount, QStringLiteral("stamp duty"));
    // Brokerage taken from the trades bears the exchange's current
    // service tax whatever the day's rate; the cess is carved out of
    // the tax only at a day's rate.
    if (!gst && (!rates.combined.isZero() || (!r.system && !ex.staxPer.isZero())))
        need(ex.staxAccount, QStringLiteral("service tax"));
    if (!gst && !rates.combined.isZero()) {
        if (!rates.sbc.isZero())
            need(ex.sbcAccount, QStringLiteral("SBC cess"));
        if (!rates.kkc.isZero())
            need(ex.kkcAccount, QStringLiteral("KKC cess"));
    }
    QStringList missing;
    for (const QString &account : needed)
        if (!ClientExists(db, account))
            missing << account;
    missing.sort();
    if (!missing.isEmpty())
        problems << QStringLiteral("accounts not opened: ") + missing.join(QStringLiteral(", "));
    if (!problems.isEmpty())
        throw Refusal(QStringLiteral("Brokerage of %1 cannot be posted: %2.").arg(dayText(r.tradeDate), problems.join(QStringLiteral("; "))));
}

// Trade rows cut at an earlier same-day boundary are joined again (the
// day's same-day flags are cleared with the pairing). Each added row goes
// back into its cut row in two statements; a row cut out of an added row
// (never written by this run) is taken back one at a time, the latest
// first. The day's read sees the rows as joined again; no split is left.
void rejoinCutRows(db::Database &db, const CustodialRequest &r, std::optional<brokerage::SameDayDayRead> &day, CustodialOutcome &out)
{
    const QVariantList splitDay{r.tradeDate, r.exchange};
    // The rows put back together change under the day's read: read again below.
    QList<qint64> rejoinedSerials;
    if (day) {
        db::Query q = db.query(QStringLiteral("SELECT CUT_SLNO, ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), splitDay);
        while (q.next())
            rejoinedSerials << q.integer(0) << q.integer(1);
    }
    // (The added serials are indexed: the test looks each cut serial up.)
    const bool chained = db.exists(QStringLiteral("SELECT 1 FROM {CUST_SPLITS} S WHERE S.TRADE_DATE = ? AND S.EXCHANGE = ? "
                                                  "AND S.CUT_SLNO IN (SELECT P.ADDED_SLNO FROM {CUST_SPLITS} P)"),
                                   splitDay);
    if (!chained) {
        db.exec(QStringLiteral("UPDATE {CUCTRNMAST} AS T SET TRN_QTY = T.TRN_QTY + A.TRN_QTY, "
                               "UNIT = CASE WHEN T.UNIT IS NULL THEN NULL ELSE T.UNIT + COALESCE(A.UNIT, 0) END "
                               "FROM {CUST_SPLITS} S JOIN {CUCTRNMAST} A ON A.TRN_SLNO = S.ADDED_SLNO "
                               "WHERE S.TRADE_DATE = ? AND S.EXCHANGE = ? AND T.TRN_SLNO = S.CUT_SLNO"),
                splitDay);
        out.rejoined += db.exec(QStringLiteral("DELETE FROM {CUCTRNMAST} WHERE TRN_SLNO IN "
                                               "(SELECT ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?)"),
                                splitDay);
    } else {
        QList<QPair<qint64, qint64>> cuts;
        db::Query q = db.query(QStringLiteral("SELECT CUT_SLNO, ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                              "ORDER BY ADDED_SLNO DESC"),
                               {r.tradeDate, r.exchange});
        while (q.next())
            cuts.append({q.integer(0), q.integer(1)});
        for (const auto &[cut, added] : cuts) {
            db.exec(QStringLiteral("UPDATE {CUCTRNMAST} SET TRN_QTY = TRN_QTY + (SELECT A.TRN_QTY FROM {CUCTRNMAST} A WHERE A.TRN_SLNO = ?), "
                                   "UNIT = CASE WHEN UNIT IS NULL THEN NULL ELSE UNIT + COALESCE((SELECT A.UNIT FROM {CUCTRNMAST} A "
                                   "WHERE A.TRN_SLNO = ?), 0) END WHERE TRN_SLNO = ? AND EXISTS (SELECT 1 FROM {CUCTRNMAST} A WHERE A.TRN_SLNO = ?)"),
                    {added, added, cut, added});
            out.rejoined += db.exec(QStringLiteral("DELETE FROM {CUCTRNMAST} WHERE TRN_SLNO = ?"), {added});
        }
    }
    // In one statement: the splits are still there to name the rows.
    if (day)
        day->readAgain(db, rejoinedSerials,
                       QStringLiteral("SELECT CUT_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                      "UNION SELECT ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?"),
                       splitDay + splitDay);
    db.exec(QStringLiteral("DELETE FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), {r.tradeDate, r.exchange});
}

// What an earlier run of the day wrote goes first: its ledger lines, its
// charge rows and its cuts of the trade rows.
void removeEarlierRun(db::Database &db, const CustodialRequest &r, CustodialPlan &p, CustodialOutcome &out, QString &step)
{
    out.removedLines = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE VALUE_DATE = ? AND SCRIPCD = 'CDS' AND TRN_TYPE = 'C' AND EXCHANGE = ?"),
                               {r.tradeDate, r.exchange});
    step = QStringLiteral("2");
    out.removedRows = db.exec(QStringLiteral("DELETE FROM {CUST_CUCHARGES} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), {r.tradeDate, r.exchange});
    rejoinCutRows(db, r, p.day, out);
}

// The cancelling run's end: the day's same-day flags cleared, so that the
// trades are as imported; gives its "done" text.
QString finishCancel(db::Database &db, const CustodialRequest &r, const CustodialOutcome &out)
{
    db.exec(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKFLAG = NULL WHERE TRADE_DATE = ? AND EXCHANGE = ? AND BROKFLAG IS NOT NULL AND ")
                + kNotForward,
            {r.tradeDate, r.exchange});
    if (out.removedLines == 0 && out.removedRows == 0)
        return QStringLiteral("Nothing of %1 was posted: there was nothing to cancel.").arg(dayText(r.tradeDate));
    return QStringLiteral("Brokerage A/c Posting Cancelled Successfully!\n%1 and %2 of %3 removed")
        .arg(counted(out.removedLines, QStringLiteral("ledger line")), counted(out.removedRows, QStringLiteral("charge row")),
             dayText(r.tradeDate));
}

// The charge rows, made on a second thread from what the pairing leaves,
// while the pairing writes.
struct Charging {
    brokerage::SameDayDayRows dayRows;
    QList<TradeGroup> trades;
    QList<ChargeRow> rows;
    core::Beside thread;
};

void makeChargeRows(const CustodialRequest &r, CustodialPlan &p, Charging &c)
{
    c.trades = p.dayTrades.groups(*p.day, c.dayRows);
    if (r.system) {
        c.rows = slabRows(r, c.trades, p.clients, p.slabs, p.lots, p.rates, *p.tax);
    } else {
        c.rows = ownBrokerageRows(c.trades, p.clients, p.ex);
        for (ChargeRow &row : c.rows)
            p.tax->apply(row);
    }
}

// Same-day quantity of the clients with same-day slabs: all their contracts
// through an all-type slab, else those of their instruments. The pairing
// replaces the day's flags, writing only those that change (without a
// client to pair it clears them), and records each cut for the next run to
// join again; the charge rows start once the pairing has read the day.
void pairSameDay(db::Database &db, const CustodialRequest &r, CustodialPlan &p, Charging &c, CustodialOutcome &out,
                 const std::function<void(const QString &)> &progress)
{
    QMap<QString, QSet<QString>> sameDayClients;   // client -> instruments ("AllTyp": all)
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT SLB_CLIENTCD, SLB_INSTRUMENT FROM {CUBROKSLAB} WHERE EXCHANGE = ? AND SLB_BROKTYPE = 'SD'"),
                           {r.exchange});
    while (q.next())
        sameDayClients[q.text(0)].insert(q.text(1));
    // The day's pairing in one pass: one read, which the charge rows take
    // their trades from too, and a few writes.
    if (progress && !sameDayClients.isEmpty())
        progress(QStringLiteral("Same Day"));
    const brokerage::SameDayDayResult paired = brokerage::setBFlagForDay(
        db, *p.day,
        [&](const QString &client, const QString &instrument) {
            const auto it = sameDayClients.constFind(client);
            return it != sameDayClients.cend() && (it->contains(QStringLiteral("AllTyp")) || it->contains(instrument));
        },
        true, c.dayRows, [&] { c.thread.start([&r, &p, &c] { makeChargeRows(r, p, c); }); });
    if (!paired.cuts.isEmpty()) {
        db::BulkLoad load(db, QStringLiteral("CUST_SPLITS"),
                          {QStringLiteral("EXCHANGE"), QStringLiteral("TRADE_DATE"), QStringLiteral("CUT_SLNO"), QStringLiteral("ADDED_SLNO")});
        qint64 line = 0;
        for (const brokerage::SameDayCut &cut : paired.cuts) {
            load.beginRow(++line);
            load.text(r.exchange);
            load.date(r.tradeDate);
            load.integer(cut.cutSerial);
            load.integer(cut.addedSerial);
        }
        load.finish();
    }
    out.cutRows += paired.cuts.size();
    out.flaggedContracts += paired.groups;
    if (progress && !sameDayClients.isEmpty())
        progress(QStringLiteral("Same Day : %1 paired, %2 cut").arg(paired.groups).arg(paired.cuts.size()));
}

// The day charged and posted, in the run's transaction: the same-day
// pairing, the charge rows and (unless no posting is asked for) the
// vouchers of the clients whose custodian notes are printed.
void chargeAndPost(db::Database &db, const CustodialRequest &r, CustodialPlan &p, CustodialOutcome &out,
                   const std::function<void(const QString &)> &progress, QString &step)
{
    step = QStringLiteral("4");
    Charging charging;
    pairSameDay(db, r, p, charging, out, progress);
    step = QStringLiteral("6");
    // Rows without a side (brokerage taken from the trades) look for the contract's notes of either side.
    const DayNotes notes(db, r, *p.day, !r.system);
    charging.thread.wait();
    copyNoteBills(r, p.rates, notes, charging.rows);
    VoucherGathering vouchers(notes, out);
    writeChargeRows(db, r, charging.rows, vouchers, out);
    if (!r.dorsy)
        postVouchers(db, r, p, vouchers.vouchers(), out, progress, step);
}

// The run's "done" text, with its counts.
QString custodialDoneText(const CustodialRequest &r, const CustodialOutcome &out)
{
    QString message = QStringLiteral("Brokerage Posting Completed\n%1 of %2: %3 and %4")
                          .arg(counted(out.chargeRows, QStringLiteral("charge row")), dayText(r.tradeDate),
                               r.dorsy ? QStringLiteral("no posting asked for") : counted(out.vouchers, QStringLiteral("voucher")) + QStringLiteral(" posted"),
                               counted(out.cutRows, QStringLiteral("trade row")) + QStringLiteral(" cut at the same-day quantity"));
    if (out.chargeRows == 0)
        message = QStringLiteral("No custodial trades of %1 on %2: nothing was charged or posted.").arg(r.exchange, dayText(r.tradeDate));
    if (out.unposted)
        message += QStringLiteral("\n%1 without a custodian contract note not posted: print the custodian notes and run again.")
                       .arg(counted(out.unposted, QStringLiteral("charge row")));
    return message;
}

CustodialOutcome postOnce(db::Database &db, const CustodialRequest &request, const std::function<void(const QString &)> &progress)
{
    const CustodialRequest r = effectiveRequest(request);
    // --- the plan: checks and reads, before anything changes ---
    CustodialPlan plan(r);
    plan.ex = checkCustodialRequest(db, r);
    plan.runsBefore = DayRunsSoFar(db, DayRun::Custodial, r.exchange, r.tradeDate);
    if (!r.cancelOnly) {
        readCustodialDay(db, r, plan);
        if (!r.dorsy)
            checkPostingAccounts(db, r, plan);
    }

    // --- the write, in one transaction ---
    CustodialOutcome out;
    // A database error names the step it stopped in; nothing of the run stays.
    QString step = QStringLiteral("1");
    try {
        if (!r.cancelOnly)
            brokerage::PrepareSameDayWorkTable(db);
        db::Transaction tx(db);
        // Another operator's run of the day ends first: what it wrote goes
        // below as an earlier run's does, and what this one read is read again.
        if (LockDay(db, DayRun::Custodial, r.exchange, r.tradeDate, r.user) != plan.runsBefore + 1)
            throw DayRunMeanwhile{};
        removeEarlierRun(db, r, plan, out, step);
        if (r.cancelOnly) {
            out.message = finishCancel(db, r, out);
            tx.commit();
            return out;
        }
        chargeAndPost(db, r, plan, out, progress, step);
        tx.commit();
    } catch (const db::DbError &e) {
        throw db::DbError(e.kind(), e.text() + QStringLiteral(" At Line No : ") + step);
    }
    out.message = custodialDoneText(r, out);
    return out;
}

} // namespace

} // namespace kovra::billing::custodial

namespace kovra::billing {

CustodialOutcome RunCustodialPosting(db::Database &db, const CustodialRequest &request, const std::function<void(const QString &)> &progress)
{
    // Each try again follows another operator's run that ended: they end, and
    // so do the tries.
    for (int attempt = 1;; ++attempt) {
        try {
            return custodial::postOnce(db, request, progress);
        } catch (const custodial::DayRunMeanwhile &) {
            if (attempt == 100)
                throw Refusal(QStringLiteral("Other operators ran the custodial posting of %1 meanwhile: run it again.")
                                  .arg(custodial::dayText(request.tradeDate)));
        }
    }
}

} // namespace kovra::billing
