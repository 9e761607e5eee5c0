/*
 * Reads the day's task flags and the stored trades of an exchange and turns them into check tables
 * or report layouts. Four of the checks narrow down step by step: days whose trades do not net to
 * zero, then the symbols of a day, the trade numbers of a symbol, and the single trades of a
 * number. Each of these reads its rows through the same query helper and sums them again, so no
 * state passes from one step to the next but the arguments. The two reports run no query here;
 * they hand back SQL, binds and columns as a layout.
 */
#include "tradeimport/CommodityChecks.h"

#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "core/WholeNumber.h"

#include <QLocale>
#include <QMap>

#include <tuple>

namespace kovra::tradeimport {

namespace {

// Tests each end by itself and not their order: a start later than the end passes, and the date
// conditions then match no row. The second argument of the refusal differs, so a caller can tell
// which end was invalid.
void requireRange(const QDate &from, const QDate &to)
{
    if (!from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP2"));
}

// "15-dec-2026", the reconciliation's day as the screens show it.
QString shownDay(const QDate &d) { return QLocale::c().toString(d, QStringLiteral("dd-MMM-yyyy")).toLower(); }

// The signed value of the trades of an exchange's days, summed exactly: each
// trade's quantity x price x multiplier (no multiplier counts as 1).
struct TradeValue {
    QDate date;
    QString symbol;
    QDate expiry;
    QString tradeNo;
    // The value feeds the sums; quantity and price are kept as well because the list of single
    // trades shows them.
    Decimal qty, price, value;
};

// The condition is spliced into the SQL as text, so it must hold only fixed column tests, with one
// question mark for each bind in the same order. The values themselves go through the binds.
QList<TradeValue> tradeValues(db::Database &db, const QString &where, const QVariantList &binds)
{
    QList<TradeValue> out;
    auto q = db.query(QStringLiteral("SELECT TRADE_DATE, SYMBOL, EXPIRYDATE, TRADENO, TRN_QTY, TRADEPRICE, MULTIPLIER FROM {COTRNMAST} WHERE ")
                          + where + QStringLiteral(" ORDER BY TRADE_DATE, SYMBOL, EXPIRYDATE, TRADENO, TRN_SLNO"),
                      binds);
    while (q.next()) {
        TradeValue t{q.date(0), q.text(1), q.date(2), q.text(3), q.decimal(4), q.decimal(5), Decimal()};
        // Null is tested apart from 0: a null multiplier leaves 10 x 100.5 at 1005, while a stored
        // 0 makes the trade's value 0.
        const Decimal multiplier = q.isNull(6) ? Decimal(1) : q.decimal(6);
        t.value = t.qty * t.price * multiplier;
        out << t;
    }
    return out;
}

using GroupKey = std::tuple<QDate, QString, QDate>;

// The symbol and expiry groups of the trades whose sum is not 0, in order.
QMap<GroupKey, Decimal> unbalancedGroups(const QList<TradeValue> &trades)
{
    QMap<GroupKey, Decimal> sums;
    for (const TradeValue &t : trades)
        sums[GroupKey{t.date, t.symbol, t.expiry}] += t.value;
    // Erasing returns the iterator after the removed entry, so the loop steps forward itself only
    // when it keeps one; a further step after an erase would skip a group.
    for (auto it = sums.begin(); it != sums.end();)
        it = it.value().isZero() ? sums.erase(it) : std::next(it);
    return sums;
}

QString money(const Decimal &d) { return d.toFixed(2); }

} // namespace

CheckRows dayTasks(db::Database &db, const QString &exchange, const QDate &from, const QDate &to)
{
    requireRange(from, to);
    CheckRows out;
    out.headings = {QStringLiteral("Date"), QStringLiteral("TRDIMP"), QStringLiteral("RATEIMP"), QStringLiteral("DLYMTM"),
                    QStringLiteral("MARGIMP"), QStringLiteral("MARGPOST"), QStringLiteral("CONTNOTE")};
    auto q = db.query(QStringLiteral("SELECT DDATE, TRDIMP, RATEIMP, DLYMTM, MARGIMP, MARGPOST, CONTNOTE FROM {DAYTASK} "
                                     "WHERE EXCHANGE = ? AND DDATE >= ? AND DDATE <= ? ORDER BY DDATE"),
                      {exchange, from, to});
    while (q.next()) {
        QStringList row{DateText::format(q.date(0))};
        // Columns 1 to 6 of the query fill the headings after the date by position, so the two
        // lists must change together.
        for (int i = 1; i <= 6; ++i)
            row << q.text(i);
        out.rows << row;
    }
    return out;
}

report::ReportLayout nullClientReport(const QString &exchange, const QDate &date)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTPicker1"));
    report::ReportLayout l;
    l.name = QStringLiteral("rptnullclient");
    l.title = QStringLiteral("Null Client Code Trades Report");
    l.setText(QStringLiteral("Trade Date"), QLocale::c().toString(date, QStringLiteral("dd-MMM-yyyy")));
    l.setText(QStringLiteral("Exchange"), exchange);
    l.sql = QStringLiteral("SELECT USERID, ORGCLIENTID, TRADENO, SECURITYNAME, TRN_QTY, TRADEPRICE, TRADE_TIME FROM {COTRNMAST} "
                           "WHERE CLIENTCODE IS NULL AND EXCHANGE = ? AND TRADE_DATE = ? ORDER BY TRADENO, TRN_SLNO");
    // Bound by position, exchange before date, as the question marks stand in the SQL.
    l.binds = {exchange, date};
    l.columns = {report::textColumn("USERID", "User Id", 12),
                 report::textColumn("ORGCLIENTID", "Org Client", 12),
                 report::textColumn("TRADENO", "Trade No", 16, {}, report::Align::Right),
                 report::textColumn("SECURITYNAME", "Contract", 26),
                 report::textColumn("TRN_QTY", "Qty", 12, QStringLiteral("0"), report::Align::Right, true),
                 report::textColumn("TRADEPRICE", "Rate", 14, QStringLiteral("0.0000"), report::Align::Right),
                 report::textColumn("TRADE_TIME", "Time", 10)};
    return l;
}

report::ReportLayout withoutBrokerageReport(const QString &exchange, const QDate &from, const QDate &to)
{
    requireRange(from, to);
    report::ReportLayout l;
    l.name = QStringLiteral("WithoutBrok");
    l.title = QStringLiteral("Trades Without Brokerage");
    l.setText(QStringLiteral("Date From"), DateText::format(from) + QStringLiteral(" To ") + DateText::format(to));
    l.setText(QStringLiteral("Exchange"), exchange);
    // NOT IN is never true against a null, which shapes two conditions: a null trade status is let
    // in by its own test, and null COMCMID values are kept out of the subquery, since a single one
    // would empty the report. A null brokerage counts as 0. The inner join leaves out trades whose
    // client code has no party row.
    l.sql = QStringLiteral(
        "SELECT T.TRADE_DATE, T.CLIENTCODE, P.PAR_NAME, T.SECURITYNAME, T.TRN_QTY, T.TRADEPRICE FROM {COTRNMAST} T "
        "JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE "
        "WHERE T.TRADE_DATE >= ? AND T.TRADE_DATE <= ? AND T.EXCHANGE = ? "
        "AND (T.TRADESTATUS IS NULL OR T.TRADESTATUS NOT IN ('BF', 'CF', 'CL')) AND COALESCE(T.TRN_BROK, 0) = 0 "
        "AND T.CLIENTCODE NOT IN (SELECT C.COMCMID FROM {CUPARA} C WHERE C.EXCHANGE = ? AND C.COMCMID IS NOT NULL) "
        "ORDER BY T.TRADE_DATE, T.CLIENTCODE, T.TRN_SLNO");
    // The exchange is bound twice, once for the trades and once for the subquery on the
    // parameters.
    l.binds = {from, to, exchange, exchange};
    l.columns = {report::textColumn("TRADE_DATE", "Date", 11, QStringLiteral("dd-MM-yyyy")),
                 report::textColumn("CLIENTCODE", "Client Code", 11),
                 report::textColumn("PAR_NAME", "Name", 24),
                 report::textColumn("SECURITYNAME", "Contract Name", 26),
                 report::textColumn("TRN_QTY", "Qty", 12, QStringLiteral("0"), report::Align::Right, true),
                 report::textColumn("TRADEPRICE", "Mkt. Rate", 14, QStringLiteral("0.0000"), report::Align::Right)};
    return l;
}

// A day is listed when at least one of its symbol and expiry groups is unbalanced, even if those
// groups cancel each other: 500 and -500 give a value of 0.00 with a count of 2.
CheckRows unbalancedDays(db::Database &db, const QString &exchange, const QDate &from, const QDate &to)
{
    requireRange(from, to);
    const auto groups = unbalancedGroups(tradeValues(db, QStringLiteral("EXCHANGE = ? AND TRADE_DATE >= ? AND TRADE_DATE <= ?"),
                                                     {exchange, from, to}));
    QMap<QDate, QPair<Decimal, int>> days; // the unbalanced groups' value and count
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        // The first group of a day creates its entry with a zero sum and a zero count.
        auto &d = days[std::get<0>(it.key())];
        d.first += it.value();
        ++d.second;
    }
    CheckRows out;
    out.headings = {QStringLiteral(" "), QStringLiteral("Date"), QStringLiteral("Value"), QStringLiteral("Symbols")};
    for (auto it = days.constBegin(); it != days.constEnd(); ++it)
        out.rows << QStringList{QString(), shownDay(it.key()), money(it.value().first), QString::number(it.value().second)};
    return out;
}

// Gives one row for each symbol and expiry, so a symbol with two unbalanced expiries appears
// twice, just as the count by day takes it as 2.
CheckRows unbalancedSymbols(db::Database &db, const QString &exchange, const QDate &date)
{
    const auto groups = unbalancedGroups(tradeValues(db, QStringLiteral("EXCHANGE = ? AND TRADE_DATE = ?"), {exchange, date}));
    CheckRows out;
    out.headings = {QStringLiteral(" "), QStringLiteral("Date"), QStringLiteral("Symbol"), QStringLiteral("Exp. Date"), QStringLiteral("Value")};
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        out.rows << QStringList{QString(), shownDay(std::get<0>(it.key())), std::get<1>(it.key()),
                                DateText::format(std::get<2>(it.key())), money(it.value())};
    return out;
}

// Nets by trade number and expiry, finer than the symbol groups. Trades of 50 and -50 under
// different numbers balance as a symbol but are both listed here.
CheckRows unbalancedTradeNumbers(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol)
{
    QMap<std::tuple<QString, QDate>, Decimal> sums;
    // Keeps the keys as the query first delivers them, by expiry and then trade number; walking
    // the map would sort by trade number first.
    QList<std::tuple<QString, QDate>> order;
    for (const TradeValue &t : tradeValues(db, QStringLiteral("EXCHANGE = ? AND TRADE_DATE = ? AND SYMBOL = ?"), {exchange, date, symbol})) {
        const auto key = std::make_tuple(t.tradeNo, t.expiry);
        if (!sums.contains(key))
            order << key;
        sums[key] += t.value;
    }
    CheckRows out;
    out.headings = {QStringLiteral(" "), QStringLiteral("Date"), QStringLiteral("Trade No"), QStringLiteral("Exp Date"), QStringLiteral("Value")};
    for (const auto &key : order)
        if (!sums.value(key).isZero())
            out.rows << QStringList{QString(), shownDay(date), std::get<0>(key), DateText::format(std::get<1>(key)), money(sums.value(key))};
    return out;
}

// Lists the trades one by one, balanced or not, with no netting.
CheckRows tradesOf(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol, const QString &tradeNo)
{
    CheckRows out;
    out.headings = {QStringLiteral(" "), QStringLiteral("Date"), QStringLiteral("Trade No"), QStringLiteral("Qty"),
                    QStringLiteral("Mkt. Rate"), QStringLiteral("Exp.Date")};
    // The trade number arrives as text and is bound as a whole number where it reads as one,
    // otherwise as the text given.
    for (const TradeValue &t : tradeValues(db, QStringLiteral("EXCHANGE = ? AND TRADE_DATE = ? AND SYMBOL = ? AND TRADENO = ?"),
                                           {exchange, date, symbol, wholeNumberValue(tradeNo).value_or(tradeNo)}))
        out.rows << QStringList{QString(), shownDay(t.date), t.tradeNo, t.qty.toString(), t.price.toFixed(4), DateText::format(t.expiry)};
    return out;
}

} // namespace kovra::tradeimport
