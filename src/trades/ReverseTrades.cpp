/*
 * Turns a day's trades of one exchange into trades with contra entries, in two modes: imported
 * legs handed to the trade import's transfer, and commodity trades copied within COTRNMAST. Both
 * go through plan, question, apply and done text: the plan checks the input and counts what a run
 * would take, the question shows that count, and apply counts again inside its transaction before
 * it writes. The plan also carries the number of the day's runs so far, so apply refuses when
 * another run came between. A null IMP_FLAG marks a row as still to do in both modes.
 */
#include "trades/ReverseTrades.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "trades/TradeEdit.h"

namespace kovra::trades {

namespace reversetrades_detail {

// Needs the table alias W and binds exchange, then date; a condition added after it must put its
// own binds behind those two.
const QString kWaiting = QStringLiteral("W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? AND W.IMP_FLAG IS NULL");

qint64 waitingLegs(db::Database &db, const QString &exchange, const QDate &date)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} W WHERE ") + kWaiting, {exchange, date}).toLongLong();
}

// " (NSE 15-12-2026 was last given transferred trades by OP2 on ... at ...)"
// when the day's last run of its trades was a transfer; empty otherwise.
QString transferredBy(db::Database &db, const QString &exchange, const QDate &date)
{
    const DayTaken last = DaySoFar(db, DayRun::TradeTransfer, exchange, date);
    if (!last.lastWas(DayRun::TradeTransfer))
        return QString();
    return QStringLiteral(" (") + LastTakenText(DayRun::TradeTransfer, exchange, date, last) + QLatin1Char(')');
}

} // namespace reversetrades_detail
using namespace reversetrades_detail;

ReversePlan planReverseTrades(db::Database &db, const ReverseRequest &r)
{
    if (r.brokerCode.isEmpty())
        throw Refusal(QStringLiteral("Broker Code is Missing!"), QStringLiteral("Text1"));
    if (!ClientExists(db, r.brokerCode))
        throw Refusal(QStringLiteral("Client Does not Exist!"), QStringLiteral("Text1"));
    const auto date = DateText::parse(r.dateText.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    if (IsTradeLocked(db, *date, r.loginUser.toUpper(), r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text2"), QStringLiteral("Validate"), Messages::Icon::Critical);
    if (scopePosted(db, TradeScope{TradeTable::Trades, r.exchange, *date}))
        throw Refusal(postedMessage(), QStringLiteral("Text2"));
    const QVariantList slice{r.exchange, *date};
    // Looks at legs whatever their IMP_FLAG, so a day without an import gets its own message and
    // is told apart from one whose legs are all transferred, which the count below finds.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ?"), slice))
        throw Refusal(QStringLiteral("No Trade Imported for this date"), QStringLiteral("Text2"));
    ReversePlan p;
    p.date = *date;
    p.brokerCode = r.brokerCode;
    p.memberId = r.memberId;
    p.exchange = r.exchange;
    p.loginUser = r.loginUser.toUpper();
    p.userIdWise = r.userIdWise;
    // counted before the legs are read: a run of the day's trades after
    // this is one the question never saw
    p.dayRuns = DayRunsSoFar(db, DayRun::TradeTransfer, p.exchange, p.date);
    p.waiting = waitingLegs(db, p.exchange, p.date);
    if (p.waiting == 0)
        throw Refusal(QStringLiteral("Every trade of this date and exchange is transferred already%1.").arg(transferredBy(db, p.exchange, p.date)),
                      QStringLiteral("Text2"));
    // `slice` binds exchange and date here just as in the check above; legs already transferred
    // may lack a client code without stopping the run.
    if (db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + kWaiting + QStringLiteral(" AND W.CLIENTCODE IS NULL"), slice))
        throw Refusal(QStringLiteral("Blank Client Codes Exist!,Transfer is Cancelled"), QStringLiteral("Text2"));
    // Binds exchange, date and then the date again for the rate. A rate row of 0 counts as no
    // rate: a waiting EURUSD leg with REF_RATE 0 refuses the run just as one with no row does.
    if (db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + kWaiting
                      + QStringLiteral(" AND W.SYMBOL IN ('EURUSD', 'GBPUSD', 'USDJPY') AND NOT EXISTS (SELECT 1 FROM {RBIREFRATE} R "
                                       "WHERE R.TRDATE = ? AND R.SYMB = W.SYMBOL AND R.REF_RATE <> 0)"),
                  slice + QVariantList{*date}))
        throw Refusal(QStringLiteral("Ref Rate is not defined in Rate Master"), QStringLiteral("Text2"));
    return p;
}

QString reverseQuestion(const ReversePlan &p)
{
    return QStringLiteral("Transfer %1 waiting trades of %2 (%3)?").arg(p.waiting).arg(DateText::format(p.date), p.exchange);
}

tradeimport::TransferResult applyReverseTrades(db::Database &db, const ReversePlan &p,
                                               const CompanySettings &settings,
                                               const std::function<void(const QString &)> &caption)
{
    // The plan's exchange and date fill both the slice and the trade fields, so both name the day
    // the plan checked.
    tradeimport::TransferArgs a;
    a.sliceExchange = p.exchange;
    a.sliceDate = p.date;
    a.brokerCode = p.brokerCode;
    a.memberId = p.memberId;
    a.tradeDate = p.date;
    a.exchange = p.exchange;
    a.caption = caption;
    db::Transaction t(db);
    // The day's trades one run at a time, with their imports: a transfer or
    // an import of the day since the question is named, and the legs must
    // still be those it counted.
    RefuseIfTakenSince(TakeDay(db, DayRun::TradeTransfer, p.exchange, p.date, p.loginUser), p.dayRuns, DayRun::TradeTransfer, p.exchange,
                       p.date, QStringLiteral("Look at the day's trades first; transfer again only what still waits."));
    // Catches a change in the number of legs that the run check did not: a question that showed
    // 120 legs is refused when 118 wait now. It comes after TakeDay, since a count taken before it
    // could go stale.
    if (waitingLegs(db, p.exchange, p.date) != p.waiting)
        throw Refusal(QStringLiteral("The waiting trades of %1 %2 changed meanwhile: transfer them again.").arg(p.exchange, DateText::format(p.date)),
                      QStringLiteral("Text2"));
    // The user-id-wise transfer takes no company settings, so `settings` has an effect in the
    // other one alone.
    const auto r = p.userIdWise ? tradeimport::TransferImportedTrades2(db, a)
                                : tradeimport::TransferImportedTrades(db, a, settings);
    t.commit();
    return r;
}

QString reverseDone(const tradeimport::TransferResult &r)
{
    QString text = QStringLiteral("Trade Transferred Successfully: %1 trades with %2 contra trades, %3 custodial trades with %4 contra trades.")
                       .arg(r.clientRows)
                       .arg(r.contraRows)
                       .arg(r.custodianRows)
                       .arg(r.custodianContraRows);
    for (const QString &n : r.notes)
        text += QStringLiteral("\n") + n;
    return text;
}

namespace reversetrades_detail {

// The day's commodity trades a run reverses.
const QString kCommoditySources = QStringLiteral(
    "TRADE_DATE = ? AND EXCHANGE = ? AND IMP_FLAG IS NULL AND POSTINGFLAG IS NULL "
    "AND (TRADESTATUS IS NULL OR TRADESTATUS NOT IN ('BF', 'CF', 'CL'))");

// Binds date, then exchange, the other way round from the waiting legs. TRADESTATUS is tested for
// null apart, because NOT IN gives no true result on a null and would drop such trades.
qint64 commoditySources(db::Database &db, const QDate &date, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST} WHERE ") + kCommoditySources, {date, exchange}).toLongLong();
}

} // namespace reversetrades_detail

CommodityReversePlan planCommodityReverse(db::Database &db, const ReverseRequest &r)
{
    // Trimmed and upper-cased before the client check, so the code checked is the very one
    // applyCommodityReverse writes into CLIENTCODE.
    const QString code = r.brokerCode.trimmed().toUpper();
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Broker Code is Missing!"), QStringLiteral("Text1"));
    if (!ClientExists(db, code))
        throw Refusal(QStringLiteral("Invalid Code!"), QStringLiteral("Text1"));
    const auto date = DateText::parse(r.dateText.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    if (IsTradeLocked(db, *date, r.loginUser.toUpper(), r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text2"), QStringLiteral("Validate"), Messages::Icon::Critical);
    // Read before the trades are counted: a run that slips in between then raises the number above
    // this one and is refused later, instead of being hidden in the count.
    const qint64 runs = DayRunsSoFar(db, DayRun::TradeTransfer, r.exchange, *date);
    // Filled by position in the struct's field order; `trades` and `dayRuns` are both qint64, so
    // swapping the last two would still compile.
    CommodityReversePlan p{*date, r.exchange, code, r.loginUser.toUpper(), commoditySources(db, *date, r.exchange), runs};
    if (p.trades == 0)
        throw Refusal(QStringLiteral(" No Trades Found For This Date") + transferredBy(db, p.exchange, p.date), QStringLiteral("Text2"),
                      QStringLiteral("Information"));
    return p;
}

QString commodityReverseQuestion(const CommodityReversePlan &p)
{
    return QStringLiteral("Reverse %1 commodity trades of %2 %3 onto %4?").arg(p.trades).arg(p.exchange, DateText::format(p.date), p.code);
}

// Source 501 with quantity 100 gives a copy with a new serial, PAIR_SLNO 501, quantity -100, the
// plan's code as CLIENTCODE and brokerage 0. The code is bound first because its placeholder
// stands in the select list, ahead of the WHERE.
qint64 applyCommodityReverse(db::Database &db, const CommodityReversePlan &p)
{
    db::Transaction t(db);
    RefuseIfTakenSince(TakeDay(db, DayRun::TradeTransfer, p.exchange, p.date, p.loginUser), p.dayRuns, DayRun::TradeTransfer, p.exchange,
                       p.date, QStringLiteral("Look at the day's trades first; proceed again only if they are still to be reversed."));
    if (commoditySources(db, p.date, p.exchange) != p.trades)
        throw Refusal(QStringLiteral("The trades of %1 %2 changed meanwhile. Proceed again.").arg(p.exchange, DateText::format(p.date)));
    // Each copy is marked as it is made and carries its source's serial.
    const qint64 copies = db.exec(
        QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, PAIR_SLNO, TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                       "STRIKEPRICE, OPTIONTYPE, TRADEPRICE, TRADE_TIME, TRN_QTY, BRANCHID, USERID, ORDERNO, ORGCLIENTID, "
                       "CLIENTCODE, SECURITYNAME, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, OPENCLOSFLAG, EXCHANGE, NETPRICE, IMP_FLAG, "
                       "TRADESTATUS, MULTIPLIER, TRN_BROK, BROKROUND) "
                       "SELECT {NEXTVAL}, TRN_SLNO, TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, "
                       "OPTIONTYPE, TRADEPRICE, TRADE_TIME, 0 - TRN_QTY, BRANCHID, USERID, ORDERNO, ORGCLIENTID, ?, "
                       "SECURITYNAME, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, OPENCLOSFLAG, EXCHANGE, NETPRICE, 'Y', TRADESTATUS, "
                       "MULTIPLIER, 0, BROKROUND FROM {COTRNMAST} WHERE ")
            + kCommoditySources,
        {p.code, p.date, p.exchange});
    // Marks the sources by the condition that chose them, so it has to follow the copying: marked
    // first, they would no longer be selected. The copies were inserted with IMP_FLAG 'Y' and are
    // not touched here, nor picked up by a later run.
    db.exec(QStringLiteral("UPDATE {COTRNMAST} SET IMP_FLAG = 'Y' WHERE ") + kCommoditySources, {p.date, p.exchange});
    t.commit();
    return copies;
}

QString commodityReverseDone(qint64 copies) { return QString::number(copies) + QStringLiteral(" Trade Transferred Successfully"); }

} // namespace kovra::trades
