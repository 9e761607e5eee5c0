/*
 * Rebuilds the trade summary from all trades and lists trade keys that the summary lacks.
 * planSummaryRebuild notes the number of rebuilds so far and the row counts; the form asks with
 * them and passes the plan to rebuildSummary, which compares the rebuild number before it touches
 * a row. Deleting and writing share one transaction. missingSummaryKeys only reads and can be
 * called at any time.
 */
#include "utilities/TradeSummary.h"

#include "common/DayLock.h"

namespace kovra::utilities {

namespace tradesummary_detail {

// The bill run's summary key, written as its refresh reads the day's groups
// (a strike and a multiplier that are not there count as 0 and 1), and the
// side: the sign of the quantity.
const QString kKeys = QStringLiteral(
    "TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COALESCE(STRIKEPRICE, 0), "
    "OPTIONTYPE, SECURITYNAME, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, COALESCE(MULTIPLIER, 1), CTCLID, REMARK, "
    "COALESCE(EXCH_NEW, 'NSE')");
// Grouped by but not stored as a column, so one key can have two rows, one for positive and one
// for negative quantities, instead of a single net row.
const QString kSide = QStringLiteral("CASE WHEN TRN_QTY < 0 THEN -1 WHEN TRN_QTY = 0 THEN 0 ELSE 1 END");

// The average weighted by quantity: 100 at 10 and 50 at 13 give 1650 / 150 = 11. Negative
// quantities give the same, as both sums change sign. The CASE avoids a division by zero.
QString averaged(const char *price)
{
    return QStringLiteral("CASE WHEN SUM(TRN_QTY) = 0 THEN 0 ELSE ROUND(SUM(%1 * TRN_QTY) / SUM(TRN_QTY), 9) END")
        .arg(QLatin1String(price));
}

// EXCEPT drops duplicates, so a key with many missing trades appears once. It also treats two
// NULLs as equal, which a join on these columns would not.
const QString kReco = QStringLiteral(
    "SELECT TRADE_DATE, CLIENTCODE, TRADESTATUS, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, EXCHANGE FROM {CUTRNMAST} "
    "EXCEPT SELECT TRADE_DATE, CLIENTCODE, TRADESTATUS, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, EXCHANGE FROM {CUTRNMAST_SUMM} "
    "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8");

} // namespace tradesummary_detail
using namespace tradesummary_detail;

SummaryPlan planSummaryRebuild(db::Database &db)
{
    SummaryPlan p;
    // Read before the counts: a rebuild ending between the two reads is then missing from this
    // number, and the later comparison notices it.
    p.rebuilds = CompanyRunsSoFar(db, DayRun::TradeSummary);
    p.trades = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")).toLongLong();
    p.summaryRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST_SUMM}")).toLongLong();
    return p;
}

QString summaryQuestion(const SummaryPlan &p)
{
    return QStringLiteral("Rebuild the trade summary from %1 trades? Its %2 rows are replaced.").arg(p.trades).arg(p.summaryRows);
}

SummaryResult rebuildSummary(db::Database &db, const SummaryPlan &p, const QString &user)
{
    SummaryResult r;
    db::Transaction t(db);
    // A second rebuild waits for this one; one that ended since the question
    // stands, and this one is refused naming it.
    RefuseIfCompanyTakenSince(TakeCompany(db, DayRun::TradeSummary, user), p.rebuilds, DayRun::TradeSummary,
                              QStringLiteral("Look at the trade summary first; rebuild it again only to replace it."));
    // Counted again, because trades may have come in since the question; the closing message uses
    // this count.
    r.trades = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")).toLongLong();
    r.removed = db.exec(QStringLiteral("DELETE FROM {CUTRNMAST_SUMM}"));
    // The 18 expressions of kKeys fill the first 18 columns in the same order, and the five totals
    // and averages fill the rest. A key added to one list must be added to the other at the same
    // place.
    r.written = db.exec(
        QStringLiteral("INSERT INTO {CUTRNMAST_SUMM} (TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, "
                       "EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, SECURITYNAME, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, "
                       "MULTIPLIER, CTCLID, REMARK, EXCH_NEW, UNIT, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK) "
                       "SELECT %1, SUM(UNIT), SUM(TRN_QTY), %2, %3, SUM(COALESCE(TRN_BROK, 0)) FROM {CUTRNMAST} "
                       "GROUP BY %1, %4")
            .arg(kKeys, averaged("TRADEPRICE"), averaged("NETPRICE"), kSide));
    t.commit();
    return r;
}

QString summaryDone(const SummaryResult &r)
{
    return QStringLiteral("Successfully Generated: %1 summary rows from %2 trades (%3 rows replaced).")
        .arg(r.written)
        .arg(r.trades)
        .arg(r.removed);
}

QList<MissingSummaryKey> missingSummaryKeys(db::Database &db)
{
    QList<MissingSummaryKey> out;
    // The column positions read here follow the SELECT list of kReco, so the two must change
    // together.
    for (auto q = db.query(kReco); q.next();) {
        MissingSummaryKey k;
        k.tradeDate = q.date(0);
        k.client = q.text(1);
        k.status = q.text(2);
        k.symbol = q.text(3);
        k.expiry = q.date(4);
        k.strike = q.decimal(5);
        k.optionType = q.text(6);
        k.exchange = q.text(7);
        out << k;
    }
    return out;
}

} // namespace kovra::utilities
