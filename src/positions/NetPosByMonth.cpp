/*
 * Sums trades into stock positions as of a date: futureStock by client and exchange with four
 * expiry months side by side, optionStock by series with an average price and the result at the
 * closing price. Both check the as-on date, build their SQL around the shared tradeFilter and turn
 * summed values into prices through averagePrice. SQL fragments are added together with their
 * binds, so text and binds stay in step, and the column numbers read back must match the select
 * list.
 */
#include "positions/NetPosByMonth.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/PositionCommon.h"

#include <QLocale>
#include <QMap>

#include <tuple>

namespace kovra::positions {

// Each date is counted from asOn, not from the one before: 31 January 2024 gives 29 February, 31
// March and 30 April, where chained steps would slip to 29 March.
QList<QDate> monthKeys(const QDate &asOn)
{
    // QDate::addMonths keeps the day, or falls back to the month's last day.
    return {asOn, asOn.addMonths(1), asOn.addMonths(2), asOn.addMonths(3)};
}

// The C locale keeps the names English whatever the user's system language is.
QString monthKey(const QDate &d) { return QLocale::c().monthName(d.month(), QLocale::ShortFormat).toUpper(); }

// Signs are dropped, so a short position of -50 with a value of -4,000 also gives 80. A zero
// quantity gives zero instead of a division.
Decimal averagePrice(const Decimal &value, const Decimal &qty)
{
    if (qty.isZero())
        return Decimal();
    return (value.abs() / qty.abs()).roundHalfAway(4);
}

namespace {

// The trades that count: the kind ("FUT", "OPT"), no BF or CF row, dated up
// to the as-on date, of the clients asked for and in the user's reach.
Sql tradeFilter(db::Database &db, const ByMonthArgs &args, const QString &kind)
{
    const QString d = db.dialect().dateParam();
    Sql s(QStringLiteral(" WHERE "));
    s.add(startsWith(QStringLiteral("t.INSTRUMENT_TYPE"), kind));
    // A null status must become a blank first, since null NOT IN (...) is not true and the trade
    // would be lost.
    s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') AND t.TRADE_DATE <= %1").arg(d), {args.asOn});
    if (!args.clients.isEmpty()) {
        QStringList marks;
        QVariantList binds;
        for (const QString &c : args.clients) {
            marks << QStringLiteral("?");
            binds << c;
        }
        s.add(QStringLiteral(" AND t.CLIENTCODE IN (%1)").arg(marks.join(QStringLiteral(", "))), binds);
    }
    // Without a limit the party table is not consulted at all, so trades of a client without a
    // party record still count.
    if (args.scope.limits()) {
        QVariantList binds;
        const QString cond = args.scope.condition(QStringLiteral("p"), binds);
        s.add(QStringLiteral(" AND t.CLIENTCODE IN (SELECT p.PAR_CODE FROM {CUPARTYMST} p WHERE 1 = 1%1)").arg(cond), binds);
    }
    return s;
}

// SUM(CASE WHEN <cond> THEN <expr> ELSE 0 END)
QString sumWhen(const QString &cond, const QString &expr)
{
    return QStringLiteral("SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(cond, expr);
}

// Brokerage is part of this value and so of the average prices; the option MTM subtracts a product
// of its own without it.
const QString kValue = QStringLiteral("t.TRN_QTY * t.TRADEPRICE + COALESCE(t.TRN_BROK, 0)");

void checkAsOn(const ByMonthArgs &args)
{
    if (!args.asOn.isValid())
        throw Refusal(QStringLiteral("Net Pos As On Date Is Missing"), QStringLiteral("Text6"));
}

} // namespace

QList<FutureStock> futureStock(db::Database &db, const ByMonthArgs &args)
{
    checkAsOn(args);
    const QString d = db.dialect().dateParam();
    Sql s(QStringLiteral("SELECT t.CLIENTCODE, t.EXCHANGE"));
    // Each condition is repeated in three sums, so its binds are added three times as well.
    auto triple = [&](const QString &cond, const QVariantList &binds) {
        for (const QString &e : {QStringLiteral("t.UNIT"), QStringLiteral("t.TRN_QTY"), kValue})
            s.add(QStringLiteral(", ") + sumWhen(cond, e), binds);
    };
    triple(QStringLiteral("t.TRADE_DATE < %1").arg(d), {args.asOn});
    const QList<QDate> keys = monthKeys(args.asOn);
    for (int k = 0; k < 4; ++k) {
        const QDate start(keys[k].year(), keys[k].month(), 1);
        // the first month counts the contracts not expired on the date
        triple(QStringLiteral("t.EXPIRYDATE >= %1 AND t.EXPIRYDATE < %1").arg(d), {k == 0 ? args.asOn : start, start.addMonths(1)});
    }
    // Takes in whatever tradeFilter lets through, including contracts already expired or expiring
    // after the fourth month, so it can differ from the sum of the months.
    triple(QStringLiteral("1 = 1"), {});
    s.add(QStringLiteral(" FROM {CUTRNMAST} t"));
    s.add(tradeFilter(db, args, QStringLiteral("FUT")));
    s.add(QStringLiteral(" GROUP BY t.CLIENTCODE, t.EXCHANGE ORDER BY t.CLIENTCODE, t.EXCHANGE"));
    QList<FutureStock> out;
    auto q = db.query(s.text, s.binds);
    while (q.next()) {
        FutureStock f;
        f.code = q.text(0) + QLatin1Char('-') + q.text(1);
        auto at = [&](int block, Decimal &qty, Decimal &price) {
            // Two key columns come first, then three per block: block 0 reads columns 2 to 4,
            // block 5 reads 17 to 19. The quantity shown is the UNIT sum, but the price divides by
            // the TRN_QTY sum.
            const int i = 2 + block * 3;
            qty = q.decimal(i);
            price = averagePrice(q.decimal(i + 2), q.decimal(i + 1));
        };
        at(0, f.qtyBefore, f.priceBefore);
        for (int k = 0; k < 4; ++k)
            at(k + 1, f.qty[k], f.price[k]);
        at(5, f.qtyAsOn, f.priceAsOn);
        out << f;
    }
    return out;
}

QList<OptionStock> optionStock(db::Database &db, const ByMonthArgs &args)
{
    checkAsOn(args);
    // Two price rows matching one contract would make the join below return its trades twice and
    // double the sums.
    if (const auto dup = duplicatePrice(db, args.closeDate, QStringLiteral("All")))
        throw Refusal(*dup, QStringLiteral("Text7"));
    const QString d = db.dialect().dateParam();
    const QString open = QStringLiteral("t.EXPIRYDATE >= %1").arg(d);
    Sql s(QStringLiteral("SELECT t.EXCHANGE, t.SYMBOL, COALESCE(t.STRIKEPRICE, 0), t.OPTIONTYPE, t.EXPIRYDATE, t.MULTIPLIER, "
                         "COALESCE(pr.CLOSPRICE, 0)"));
    s.add(QStringLiteral(", ") + sumWhen(open, QStringLiteral("t.TRN_QTY")), {args.asOn});
    s.add(QStringLiteral(", ") + sumWhen(open, kValue), {args.asOn});
    s.add(QStringLiteral(", ") + sumWhen(open, QStringLiteral("t.TRN_QTY * t.TRADEPRICE * t.MULTIPLIER")), {args.asOn});
    s.add(QStringLiteral(", ") + sumWhen(QStringLiteral("t.TRADE_DATE < %1").arg(d), QStringLiteral("t.TRN_QTY")), {args.asOn});
    s.add(QStringLiteral(" FROM {CUTRNMAST} t LEFT JOIN {CUDAILYPRICE} pr ON pr.WDATE = %1 AND pr.EXCHANGE = t.EXCHANGE "
                         "AND pr.CONTNAME = t.SECURITYNAME AND pr.OPTIONTYPE = t.OPTIONTYPE "
                         "AND COALESCE(pr.STRIKEPRICE, 0) = COALESCE(t.STRIKEPRICE, 0)")
              .arg(d),
          {args.closeDate});
    s.add(tradeFilter(db, args, QStringLiteral("OPT")));
    s.add(QStringLiteral(" GROUP BY t.EXCHANGE, t.SYMBOL, COALESCE(t.STRIKEPRICE, 0), t.OPTIONTYPE, t.EXPIRYDATE, "
                         "t.MULTIPLIER, COALESCE(pr.CLOSPRICE, 0)"));

    // One series per exchange, symbol, strike, type and expiry month; the
    // open part of each contract and closing price only when it nets to a position.
    using Key = std::tuple<QString, QDate, Decimal, QString>;
    QMap<Key, OptionStock> series;
    auto q = db.query(s.text, s.binds);
    while (q.next()) {
        const QDate expiry = q.date(4);
        const QDate month(expiry.year(), expiry.month(), 1);
        const QString code = q.text(0) + QLatin1Char('-') + q.text(1);
        const Key key{code, month, q.decimal(2), q.text(3)};
        OptionStock &o = series[key];
        // operator[] has just created the entry if its code is still empty.
        if (o.code.isEmpty()) {
            o.code = code;
            o.strike = q.decimal(2);
            o.optionType = q.text(3);
            o.expiry = month;
            o.expiryMonth = monthKey(expiry);
        }
        // Added before the skip below, so a series closed or expired by the date still shows what
        // was held before it.
        o.qtyBefore += q.decimal(10);
        const Decimal qtyOpen = q.decimal(7);
        if (qtyOpen.isZero())
            continue;
        const Decimal mult = q.decimal(5), close = q.decimal(6);
        o.qtyOpen += qtyOpen;
        o.price += q.decimal(8); // the value for now; the average below
        o.close = close;
        // Ten bought at 2.00 with a multiplier of 1,000 and a close of 2.50 give 25,000 - 20,000 =
        // 5,000.
        o.mtm += qtyOpen * close * mult - q.decimal(9);
    }
    QList<OptionStock> out;
    // The map runs in key order: code, expiry month, strike, then type. Copies are taken because
    // price is still a summed value and is replaced by the average.
    for (OptionStock o : std::as_const(series)) {
        if (o.qtyOpen.isZero() && o.qtyBefore.isZero())
            continue;
        o.price = averagePrice(o.price, o.qtyOpen);
        out << o;
    }
    return out;
}

} // namespace kovra::positions
