/*
 * Computes a client's net position per contract from two sets of trades: those of the trade date
 * at their own prices, and older unexpired ones brought forward at the previous date's closing
 * price. parts() sums each set by contract, with the pricing rule passed in. clientNetPosition()
 * then joins both sets into rows keyed by symbol, expiry, multiplier and closing rate. A missing
 * previous price keeps the quantities but marks the row as not valued, which leaves its money
 * figures unset.
 */
#include "positions/ClientNetPosition.h"

#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <map>
#include <tuple>

namespace kovra::positions {

// The form's dates are tested before the database is asked, and the first failure is the one
// reported.
void checkClientNetPosArgs(db::Database &db, const ClientNetPosArgs &a)
{
    if (!a.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Trade Date (dd-mm-yyyy)."), QStringLiteral("Text1"));
    if (!a.rateDate.isValid())
        throw Refusal(QStringLiteral("Enter the Rate Date (dd-mm-yyyy)."), QStringLiteral("Text2"));
    if (!a.prevRateDate.isValid())
        throw Refusal(QStringLiteral("Enter the Previous Date (dd-mm-yyyy)."), QStringLiteral("Text3"));
    // The day's trades would be counted twice: once at their prices, once brought forward.
    if (a.prevRateDate >= a.tradeDate)
        throw Refusal(QStringLiteral("Invalid Date Range! The Previous Date %1 is not before the Trade Date %2.")
                          .arg(DateText::format(a.prevRateDate), DateText::format(a.tradeDate)),
                      QStringLiteral("Text3"));
    if (a.client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text4"));
    if (!ClientExists(db, a.client))
        throw Refusal(QStringLiteral("The client \"%1\" does not exist.").arg(a.client), QStringLiteral("Text4"));
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
}

// The sign of the quantity picks the side, and the sale side is stored as positive numbers. Net
// value is seen as cash: buying lowers it, selling raises it. With multiplier 5, buying 10 at 100
// and selling 4 at 110 gives purchase value 5000, sale value 2200, net quantity 6 and net value
// -5000 + 2200 = -2800.
void NetPosFigures::add(const Decimal &qty, const Decimal &price, const Decimal &multiplier)
{
    const Decimal v = qty * price * multiplier;
    if (qty.sign() > 0) {
        purQty += qty;
        purValue += v;
    } else if (qty.sign() < 0) {
        saleQty -= qty;
        saleValue -= v;
    }
    netQty += qty;
    netValue -= v;
}

// Adds figures that are already valued, so parts with different prices can be joined without
// pricing them again.
void NetPosFigures::add(const NetPosFigures &o)
{
    purQty += o.purQty;
    purValue += o.purValue;
    saleQty += o.saleQty;
    saleValue += o.saleValue;
    netQty += o.netQty;
    netValue += o.netValue;
}

// Takes absolute values, so long and short positions both give a positive rate. For net value
// -2800, quantity 6 and multiplier 5 it is 560 / 6 = 93.33. A flat position returns the default
// value instead of dividing by zero.
Decimal netAverageRate(const Decimal &netValue, const Decimal &netQty, const Decimal &multiplier)
{
    if (netQty.isZero())
        return Decimal();
    return ((netValue / multiplier).abs() / netQty.abs()).roundHalfAway(2);
}

// Closing value of the open quantity plus the net cash. Continuing with a close of 104: 6 * 104 *
// 5 - 2800 = 320, which is 200 gained on the 10 bought and 120 on the 4 sold.
Decimal netMtm(const Decimal &netQty, const Decimal &close, const Decimal &multiplier, const Decimal &netValue)
{
    return netQty * close * multiplier + netValue;
}

namespace clientnet {

// Closing prices of a date by contract name. A contract priced on several
// exchanges takes the price of the position's exchange, else the first.
QHash<QString, Decimal> closingPrices(db::Database &db, const QDate &date, const QString &exchange)
{
    QHash<QString, Decimal> prices;
    auto q = db.query(QStringLiteral("SELECT CONTNAME, CLOSPRICE FROM {CODAILYPRICE} WHERE WDATE = %1 AND CLOSPRICE IS NOT NULL "
                                     "ORDER BY CONTNAME, CASE WHEN EXCHANGE = ? THEN 0 ELSE 1 END, EXCHANGE")
                          .arg(db.dialect().dateParam()),
                      {date, exchange});
    // The sort puts the wanted exchange first within a contract, so keeping the first row and
    // skipping the later ones makes the choice.
    while (q.next())
        if (!prices.contains(q.text(0)))
            prices.insert(q.text(0), q.decimal(1));
    return prices;
}

// The running sum of one contract's trades. valued turns false as soon as one trade has no price,
// and nothing turns it back.
struct Part {
    QString contract, symbol;
    QDate expiry;
    Decimal multiplier;
    NetPosFigures figures;
    bool valued = true;
};

// The trades of the client and exchange that the condition keeps, per
// contract, at the price `price` gives (nothing: not valued).
using Key = std::tuple<QString, QString, QDate, Decimal>;
// The condition is appended to the statement as text, so its values must come through binds, in
// the order of their placeholders after client and exchange. The price function gets the contract
// and the trade's net price and may return nothing.
template <typename PriceOf>
std::map<Key, Part> parts(db::Database &db, const ClientNetPosArgs &a, const QString &condition, const QVariantList &binds,
                          PriceOf price)
{
    std::map<Key, Part> out;
    auto q = db.query(QStringLiteral("SELECT SECURITYNAME, SYMBOL, EXPIRYDATE, MULTIPLIER, TRN_QTY, NETPRICE FROM {COTRNMAST} "
                                     "WHERE CLIENTCODE = ? AND EXCHANGE = ? AND ") + condition,
                      QVariantList{a.client, a.exchange} + binds);
    while (q.next()) {
        // The multiplier belongs to the key, so trades of one contract with different multipliers
        // are summed apart and a part's multiplier holds for its whole quantity.
        const Key key{q.text(0), q.text(1), q.date(2), q.decimal(3)};
        Part &p = out[key];
        p.contract = q.text(0);
        p.symbol = q.text(1);
        p.expiry = q.date(2);
        p.multiplier = q.decimal(3);
        const std::optional<Decimal> at = price(p.contract, q.decimal(5));
        if (at)
            p.figures.add(q.decimal(4), *at, p.multiplier);
        else {
            p.valued = false;
            // A zero price still counts the quantities, which are shown even when the value is
            // unknown.
            p.figures.add(q.decimal(4), Decimal(), p.multiplier);
        }
    }
    return out;
}

} // namespace clientnet

// Gathers the day's trades and the older ones, joins them into rows, then turns the sums into the
// printed figures.
ClientNetPosition clientNetPosition(db::Database &db, const ClientNetPosArgs &a)
{
    using namespace clientnet;
    checkClientNetPosArgs(db, a);
    const QString dp = db.dialect().dateParam();

    // The day's trades keep their own net price, so this set is valued throughout.
    const auto day = parts(db, a, QStringLiteral("TRADE_DATE = %1 AND TRADESTATUS IN ('11', 'CL', '12')").arg(dp),
                           {a.tradeDate}, [](const QString &, const Decimal &net) { return std::optional<Decimal>(net); });
    const QHash<QString, Decimal> previous = closingPrices(db, a.prevRateDate, a.exchange);
    // The trade's own price is ignored here: the position is taken over at the previous close, so
    // the later result shows the change since that date. The contract must expire after the
    // previous date.
    auto forward = parts(db, a, QStringLiteral("TRADE_DATE <= %1 AND EXPIRYDATE > %1 AND TRADESTATUS IN ('11', '12')").arg(dp),
                         {a.prevRateDate, a.prevRateDate}, [&](const QString &contract, const Decimal &) {
                             const auto it = previous.constFind(contract);
                             return it == previous.cend() ? std::nullopt : std::optional<Decimal>(*it);
                         });

    ClientNetPosition result;
    const QHash<QString, Decimal> closing = closingPrices(db, a.rateDate, a.exchange);
    using RowKey = std::tuple<QString, QDate, Decimal, Decimal>;
    std::map<RowKey, std::pair<Part, bool>> rows;   // the summed part and whether every part was valued
    // The first part with a key starts the row and later ones are added to it. One part without a
    // value makes the whole row unvalued, since a partial sum would look like a full one.
    auto join = [&](const Part &p) {
        const Decimal close = closing.value(p.contract);
        auto [it, fresh] = rows.try_emplace(RowKey{p.symbol, p.expiry, p.multiplier, close}, p, p.valued);
        if (!fresh) {
            it->second.first.figures.add(p.figures);
            it->second.second = it->second.second && p.valued;
        }
    };
    for (const auto &[key, p] : day)
        join(p);
    for (const auto &[key, p] : forward) {
        // Equal quantities bought and sold at the same brought-forward price cancel out, so a flat
        // contract adds no value. Skipping it before the price test also keeps it out of the
        // missing prices.
        if (p.figures.netQty.isZero())
            continue;
        if (!p.valued)
            result.missingPrices << QStringLiteral("%1 on %2").arg(p.contract, DateText::format(a.prevRateDate));
        join(p);
    }

    for (const auto &[key, entry] : rows) {
        const auto &[p, valued] = entry;
        const NetPosFigures &f = p.figures;
        // Tested after joining, because an older position can be closed by the day's trades and
        // become flat only in the sum.
        if (a.openOnly && f.netQty.isZero())
            continue;
        ClientNetPosRow r;
        r.symbol = p.symbol;
        r.expiry = p.expiry;
        r.multiplier = p.multiplier;
        r.purQty = f.purQty;
        r.saleQty = f.saleQty;
        r.netQty = f.netQty;
        r.closeRate = std::get<3>(key);
        // Without a value the quantities and the closing rate are still filled in, while values,
        // average rate and mark to market keep the row's defaults.
        if (valued) {
            r.purValue = f.purValue;
            r.saleValue = f.saleValue;
            r.netValue = f.netValue;
            r.avgRate = netAverageRate(f.netValue, f.netQty, p.multiplier);
            r.mtm = netMtm(f.netQty, r.closeRate, p.multiplier, f.netValue);
        }
        result.rows << r;
    }
    return result;
}

} // namespace kovra::positions
