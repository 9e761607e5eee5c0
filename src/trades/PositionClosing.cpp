#include "trades/PositionClosing.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/TableDecl.h"

#include <QSet>

namespace kovra::trades {

namespace positionclosing_detail {

const QString kWork = QStringLiteral("TMCLOSE");

db::TableDecl workTable()
{
    using db::Column;
    db::TableDecl t;
    t.name = kWork;
    t.columns = {Column::date(QStringLiteral("TRADE_DATE")),       Column::text(QStringLiteral("CLIENTCODE"), 10),
                 Column::text(QStringLiteral("TRST"), 2),          Column::text(QStringLiteral("INS"), 10),
                 Column::text(QStringLiteral("SYMBOL"), 50),       Column::date(QStringLiteral("EXPD")),
                 Column::numeric(QStringLiteral("STK"), 14, 4),    Column::text(QStringLiteral("OPT"), 10),
                 Column::text(QStringLiteral("SECNAME"), 80),      Column::text(QStringLiteral("EXCH"), 10),
                 Column::numeric(QStringLiteral("MULTIPLIER"), 20, 8), Column::numeric(QStringLiteral("QTY"), 18, 4),
                 Column::numeric(QStringLiteral("UNIT"), 18, 4),   Column::numeric(QStringLiteral("CLOSPRICE"), 18, 4),
                 Column::integer(QStringLiteral("SLNO"))};
    return t;
}

// The member's open positions after the last trade date: rows of every
// exchange, summed per contract, left out when they come to nothing. Bound:
// code, last date, last date.
const QString kPositions = QStringLiteral(
    "SELECT COALESCE(T.EXCHANGE, 'NSE'), T.INSTRUMENT_TYPE, T.SYMBOL, T.EXPIRYDATE, COALESCE(T.STRIKEPRICE, 0), "
    "COALESCE(T.OPTIONTYPE, 'FX'), T.SECURITYNAME, T.MULTIPLIER, SUM(T.TRN_QTY), SUM(T.UNIT) "
    "FROM {CUTRNMAST} T WHERE T.CLIENTCODE = ? AND T.TRADE_DATE <= ? AND T.EXPIRYDATE > ? "
    "AND COALESCE(T.TRADESTATUS, '-') NOT IN ('BF', 'CF') "
    "GROUP BY COALESCE(T.EXCHANGE, 'NSE'), T.INSTRUMENT_TYPE, T.SYMBOL, T.EXPIRYDATE, COALESCE(T.STRIKEPRICE, 0), "
    "COALESCE(T.OPTIONTYPE, 'FX'), T.SECURITYNAME, T.MULTIPLIER HAVING SUM(T.TRN_QTY) <> 0 "
    "ORDER BY 1, 7, 4, 6, 5, 8");

// A future's closing price row on its own exchange. Bound: date, exchange,
// contract name, expiry.
const QString kFuturePrice = QStringLiteral(
    "FROM {CUDAILYPRICE} P WHERE P.WDATE = ? AND P.EXCHANGE = ? AND P.CONTNAME = ? AND P.EXPIRYDATE = ? "
    "AND COALESCE(P.OPTIONTYPE, 'FX') IN ('FX', 'FF')");

// The member's carried-forward rows of a future on the closing rate date.
// Bound: code, date, exchange, contract name.
const QString kCarried = QStringLiteral(
    "FROM {CUTRNMAST} T WHERE T.CLIENTCODE = ? AND T.TRADE_DATE = ? AND T.EXCHANGE = ? AND T.SECURITYNAME = ? "
    "AND T.TRADESTATUS = 'CF'");

QString contractText(const OpenPosition &p) { return p.securityName + QStringLiteral(" (") + p.exchange + QStringLiteral(")"); }

QString dayKey(const QString &exchange, const QDate &day) { return exchange + QLatin1Char(' ') + day.toString(Qt::ISODate); }

// The runs so far of an exchange's trades of both days, once.
void countDayRuns(db::Database &db, ClosingPlan &p, const QString &exchange)
{
    for (const QDate &d : {p.lastDate, p.rateDate})
        if (!p.dayRuns.contains(dayKey(exchange, d)))
            p.dayRuns.insert(dayKey(exchange, d), DayRunsSoFar(db, DayRun::PositionClosing, exchange, d));
}

// Who closed the member's positions, when the last run of the trades of a
// day with its closing rows was that closing: ": they were closed by OP3 on
// 16-06-2025 at 10:30:00"; empty otherwise.
QString closedBy(db::Database &db, const ClosingPlan &p)
{
    auto q = db.query(QStringLiteral("SELECT COALESCE(EXCHANGE, 'NSE'), TRADE_DATE FROM {CUTRNMAST} WHERE CLIENTCODE = ? "
                                     "AND TRADE_DATE IN (?, ?) AND FILETYPE = 'TMCL' ORDER BY 1, 2 LIMIT 1"),
                      {p.tmCode, p.lastDate, p.rateDate});
    if (!q.next())
        return QString();
    const QString exchange = q.text(0);
    const QDate day = q.date(1);
    q.raw().finish();
    const DayTaken last = DaySoFar(db, DayRun::PositionClosing, exchange, day);
    if (!last.lastWas(DayRun::PositionClosing))
        return QString();
    return QStringLiteral(": they were closed by ") + DateText::whoAndWhen(last.lastUser, last.lastRun);
}

} // namespace positionclosing_detail
using namespace positionclosing_detail;

ClosingPlan planClosing(db::Database &db, const ClosingRequest &r)
{
    if (r.lastDateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral(" Please Enter Last Trade Date"), QStringLiteral("Text1"), QString());
    if (r.rateDateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral(" Please Enter Closing Rate Date"), QStringLiteral("Text2"), QString());
    if (r.tmCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral(" Please Enter Valid TM Backoffice Code"), QStringLiteral("Text3"), QString());
    if (r.reverseCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral(" Please Enter Valid Reversal Code"), QStringLiteral("Text4"), QString());
    const auto last = DateText::parse(r.lastDateText.trimmed());
    if (!last)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    const auto rate = DateText::parse(r.rateDateText.trimmed());
    if (!rate)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));

    ClosingPlan p;
    p.lastDate = *last;
    p.rateDate = *rate;
    p.tmCode = r.tmCode.trimmed();
    p.reverseCode = r.reverseCode.trimmed();
    p.loginUser = r.loginUser.toUpper();
    // Counted before the positions are read: a run of the trades after this
    // is one the question never saw.
    for (auto x = db.query(QStringLiteral("SELECT EXCHANGE FROM {CUPARA} WHERE EXCHANGE IS NOT NULL ORDER BY EXCHANGE")); x.next();)
        countDayRuns(db, p, x.text(0));
    auto q = db.query(kPositions, {p.tmCode, p.lastDate, p.lastDate});
    while (q.next()) {
        OpenPosition o;
        o.exchange = q.text(0);
        o.instrumentType = q.text(1);
        o.symbol = q.text(2);
        o.expiry = q.date(3);
        o.strike = q.decimal(4);
        o.optionType = q.text(5);
        o.securityName = q.text(6);
        o.multiplier = q.decimal(7);
        o.qty = q.decimal(8);
        o.units = q.decimal(9);
        p.positions << o;
    }
    if (p.positions.isEmpty())
        throw Refusal(QStringLiteral("%1 has no open position after %2%3.")
                          .arg(p.tmCode, DateText::format(p.lastDate), closedBy(db, p)),
                      QStringLiteral("Text3"));

    QSet<QString> exchanges;
    QStringList unpriced, uncarried;
    for (OpenPosition &o : p.positions) {
        exchanges.insert(o.exchange);
        countDayRuns(db, p, o.exchange);
        if (o.isOption())
            continue;
        const QVariantList price{p.rateDate, o.exchange, o.securityName, o.expiry};
        auto pq = db.query(QStringLiteral("SELECT P.CLOSPRICE ") + kFuturePrice, price);
        int found = 0;
        while (pq.next()) {
            o.closingPrice = pq.decimal(0);
            ++found;
        }
        if (found != 1)
            unpriced << contractText(o) + (found > 1 ? QStringLiteral(" has two prices") : QString());
        if (!db.exists(QStringLiteral("SELECT 1 ") + kCarried, {p.tmCode, p.rateDate, o.exchange, o.securityName}))
            uncarried << contractText(o);
    }
    if (!unpriced.isEmpty())
        throw Refusal(QStringLiteral("Closing price of %1 is not defined for: %2").arg(DateText::format(p.rateDate), unpriced.join(QStringLiteral(", "))),
                      QStringLiteral("Text2"));
    if (!uncarried.isEmpty()) {
        // closed already, the carried-forward rows are closing rows
        const QString closed = closedBy(db, p);
        throw Refusal(closed.isEmpty()
                          ? QStringLiteral("%1 has no carried-forward rows on %2 (post the bills of that date first) for: %3")
                                .arg(p.tmCode, DateText::format(p.rateDate), uncarried.join(QStringLiteral(", ")))
                          : QStringLiteral("%1 has no carried-forward rows on %2%3.").arg(p.tmCode, DateText::format(p.rateDate), closed),
                      QStringLiteral("Text2"));
    }
    for (const QString &x : std::as_const(exchanges))
        for (const QDate &d : {p.lastDate, p.rateDate})
            if (IsTradeLocked(db, d, r.loginUser.toUpper(), x))
                throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    return p;
}

ClosingResult applyClosing(db::Database &db, const ClosingPlan &p)
{
    ClosingResult r;
    db.createWorkTable(workTable());
    db::Transaction t(db);
    // The trades of both days, of every exchange of the positions, one run at
    // a time (with their imports), each day's exchanges in one order so that
    // two runs never wait for each other in a ring.
    QStringList exchanges;
    for (const OpenPosition &o : p.positions)
        if (!exchanges.contains(o.exchange))
            exchanges << o.exchange;
    std::sort(exchanges.begin(), exchanges.end());
    // A run of those trades since the question (an import, a deletion, a
    // merger, another closing) is named.
    QString changedBy;
    for (const QDate &d : {std::min(p.lastDate, p.rateDate), std::max(p.lastDate, p.rateDate)}) {
        for (const QString &x : std::as_const(exchanges)) {
            const DayTaken taken = TakeDay(db, DayRun::PositionClosing, x, d, p.loginUser);
            if (changedBy.isEmpty() && taken.runsBefore > p.dayRuns.value(dayKey(x, d)))
                changedBy = TakenSinceText(DayRun::PositionClosing, x, d, taken, QStringLiteral("Look at the member's positions first; run the closing again only for those still open."));
        }
        if (p.lastDate == p.rateDate)
            break;
    }
    if (!changedBy.isEmpty())
        throw Refusal(QStringLiteral("The positions of %1 changed meanwhile: ").arg(p.tmCode) + changedBy, QString(),
                      QStringLiteral("Validate"));
    for (const OpenPosition &o : p.positions)
        db.exec(QStringLiteral("INSERT INTO %1 (TRADE_DATE, CLIENTCODE, TRST, INS, SYMBOL, EXPD, STK, OPT, SECNAME, EXCH, "
                               "MULTIPLIER, QTY, UNIT, CLOSPRICE, SLNO) VALUES (?, ?, 'CL', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
                    .arg(kWork),
                {p.lastDate, p.tmCode, o.instrumentType, o.symbol, o.expiry, QVariant::fromValue(o.strike), o.optionType,
                 o.securityName, o.exchange, QVariant::fromValue(o.multiplier), QVariant::fromValue(-o.qty),
                 QVariant::fromValue(-o.units), QVariant::fromValue(o.isOption() ? Decimal() : o.closingPrice)});
    // The positions must still be those the checks saw.
    qint64 now = 0;
    for (auto q = db.query(kPositions, {p.tmCode, p.lastDate, p.lastDate}); q.next();)
        ++now;
    if (now != p.positions.size())
        throw Refusal(QStringLiteral("The positions of %1 changed meanwhile: run the closing again.").arg(p.tmCode));

    const QString insert = QStringLiteral(
        "INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, "
        "OPTIONTYPE, SECURITYNAME, TRN_QTY, UNIT, TRADEPRICE, NETPRICE, CLIENTCODE, TRN_BROK, EXCHANGE, MULTIPLIER, FILETYPE) "
        "SELECT {NEXTVAL}, W.TRADE_DATE, W.TRST, W.INS, W.SYMBOL, W.EXPD, W.STK, W.OPT, W.SECNAME, %1W.QTY, %1W.UNIT, "
        "W.CLOSPRICE, W.CLOSPRICE, ?, 0, W.EXCH, W.MULTIPLIER, 'TMCL' FROM %2 W WHERE %3 "
        "ORDER BY W.EXCH, W.SECNAME, W.EXPD, W.OPT, W.STK");
    // The member's options close at 0 on the last trade date.
    r.memberRows = db.exec(insert.arg(QString(), kWork, QStringLiteral("W.INS LIKE 'OPT%'")), {p.tmCode});
    // The member's futures close through the bill run's carried-forward rows
    // of the closing rate date, which book the opposite side at that day's price.
    for (const OpenPosition &o : p.positions)
        if (!o.isOption())
            r.carriedClosed += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADESTATUS = 'CL', FILETYPE = 'TMCL' WHERE TRN_SLNO IN "
                                                      "(SELECT T.TRN_SLNO ")
                                           + kCarried + QStringLiteral(")"),
                                       {p.tmCode, p.rateDate, o.exchange, o.securityName});
    // The reverse code takes the opposite of every closing row of the member.
    r.reverseRows = db.exec(insert.arg(QStringLiteral("0 - "), kWork, QStringLiteral("1 = 1")), {p.reverseCode});
    t.commit();
    return r;
}

QString closingDone(const ClosingPlan &p, const ClosingResult &r)
{
    return QStringLiteral("Position Closed Process Done for %1: %2 option closing rows, %3 carried-forward rows closed; "
                          "%4 closing rows for %5.")
        .arg(p.tmCode)
        .arg(r.memberRows)
        .arg(r.carriedClosed)
        .arg(r.reverseRows)
        .arg(p.reverseCode);
}

} // namespace kovra::trades
