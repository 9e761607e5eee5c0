/*
 * Prices trades one by one from the client's slabs and writes the result back to a trade table.
 * The rows in scope are read as distinct combinations of the columns that pricing depends on, each
 * combination is matched to a slab and priced in memory, and one UPDATE then covers the rows
 * sharing it. The pricing rule itself touches no database, and the two public entry points differ
 * only in their instrument filter, slab search order and strike handling.
 */
#include "brokerage/PerTradeBrokerage.h"

#include "brokerage/RoundInDb.h"

namespace kovra::brokerage {

// Without a usable slab the rate stays 0 and `recalculated` false, yet the code runs on: a
// charging client's trade then gets TRN_BROK 0 and its own price as NETPRICE.
TradeOutcome priceTradeBySlab(const Slab *slab, const ClientBrokerage &settings, const TradeInputs &trade,
                              bool strikePremium)
{
    TradeOutcome out;
    Decimal rate;
    bool unitRule = false;
    if (slab) {
        const Decimal fixedBrok = slab->fixedBrok.value_or(Decimal());
        const Decimal fixMin = slab->fixMin.value_or(Decimal());
        if (slab->valueBasis()) {
            Decimal base = trade.price;
            if (strikePremium)
                base += trade.strike.value_or(Decimal());
            // FIXMIN is a floor per unit here. A price of 250 at 0.5 % gives 1.25, which a FIXMIN
            // of 2 raises to 2.
            const Decimal x = base * fixedBrok / Decimal(100);
            rate = x < fixMin ? fixMin : x;
            out.brokType = QStringLiteral("V");
            out.recalculated = true;
        } else if (trade.unit) {
            // This rate is for the whole trade: UNIT -3 with FIXMIN 20 gives 60, which is not
            // multiplied by quantity later.
            rate = trade.unit->abs() * fixMin;
            unitRule = true;
            out.brokType = QStringLiteral("U");
            out.recalculated = true;
        }
        // A lot-based slab on a trade whose lots are unknown prices nothing:
        // the trade stays without brokerage and is listed as not defined.
    }
    const int places = settings.atLeastTwo();
    out.brokRound = rate.roundHalfEven(places);
    // Without settings there is no method to apply, so TRN_BROK and NETPRICE keep their stored
    // values.
    if (!settings.found)
        return out;
    // An empty method charges. The method is read in place: a trade costs no
    // copy of the client's text.
    const QString &method = settings.method;
    // The comparison is case-sensitive. A method that matches none of the three leaves both
    // optional columns unwritten.
    const bool charge = method.isEmpty() || method == QLatin1String("Charge");
    const bool pay = !charge && method == QLatin1String("Pay");
    const bool ignore = !charge && !pay && method == QLatin1String("Ignore");
    if (unitRule) {
        if (charge)
            out.trnBrok = RoundInDb(rate, 2);
        else if (pay)
            out.trnBrok = -RoundInDb(rate, 2);
        else if (ignore)
            out.trnBrok = Decimal();
        // The amount belongs to the whole trade, so it is not worked into the price.
        if (charge || pay || ignore)
            out.netPrice = trade.price;
        return out;
    }
    // The per-unit rate is rounded afresh from `rate`, not taken from BROKROUND: at 2 places 0.125
    // is 0.12 there but 0.13 here.
    const Decimal p = RoundInDb(rate, places);
    // A missing quantity counts as 0, which gives no amount and is treated as a buy.
    const Decimal qty = trade.quantity.value_or(Decimal());
    const Decimal amount = qty.abs() * p * effectiveMultiplier(trade.multiplier);
    const bool sell = qty < Decimal();
    if (pay) {
        out.trnBrok = RoundInDb(Decimal() - amount, 2);
        out.netPrice = (sell ? trade.price + p : trade.price - p).roundHalfEven(4);
    } else if (charge) {
        // Charging worsens the price for the client and paying back improves it. With p 0.13, 100
        // bought at 50 give TRN_BROK 13 and NETPRICE 50.13; sold, they give 49.87.
        out.trnBrok = amount.roundHalfEven(2);
        out.netPrice = (sell ? trade.price - p : trade.price + p).roundHalfEven(4);
    } else if (ignore) {
        out.trnBrok = Decimal();
    }
    return out;
}

// Each piece starts with a comma, so `set` must already hold a column. Call it before the WHERE
// values are added to `binds`.
void appendPricedColumns(const TradeOutcome &o, QString &set, QVariantList &binds)
{
    if (o.trnBrok) {
        set += QStringLiteral(", TRN_BROK = ?");
        binds << o.trnBrok->toVariant();
    }
    if (o.netPrice) {
        set += QStringLiteral(", NETPRICE = ?");
        binds << o.netPrice->toVariant();
    }
}

namespace {

// The order is fixed by the indexes v[0] to v[6] in priceTrades. A further column that affects
// pricing must be added here too, or trades differing in it would share one result.
const QStringList kTupleColumns{QStringLiteral("SYMBOL"),  QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("TRADEPRICE"),
                                QStringLiteral("STRIKEPRICE"), QStringLiteral("TRN_QTY"), QStringLiteral("UNIT"),
                                QStringLiteral("MULTIPLIER")};

int priceTrades(db::Database &db, const QString &table, const QString &client, const QDate &tradeDate,
                const QString &exchange, const std::optional<QString> &instrument, bool strikePremium)
{
    const QString tableSql = tradeTableSql(table);
    QString where = QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND EXCHANGE = ? AND TRADEPRICE <> 0 AND ")
        + kNormalTradeSql;
    QVariantList scope{client, tradeDate, exchange};
    if (instrument) {
        where += QStringLiteral(" AND INSTRUMENT_TYPE = ?");
        scope << *instrument;
    }
    const DistinctRows rows = distinctRows(db, tableSql, where, scope, kTupleColumns);
    if (rows.size() == 0)
        return 0;
    const ClientBrokerage settings = readClientBrokerage(db, client, exchange);
    const SlabResolver slabs(db, exchange, QStringLiteral("NN"), {client});
    // A given instrument both narrows the rows and selects the longer slab search.
    const QList<SlabStep> &steps = instrument ? SlabResolver::eightSteps() : SlabResolver::importSteps();
    int written = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantList &v = rows.exact[i];
        TradeInputs t;
        t.symbol = v[0].toString();
        t.instrument = v[1].toString();
        t.price = exactDecimal(v[2]);
        t.strike = exactNumber(v[3]);
        t.quantity = exactNumber(v[4]);
        t.unit = exactNumber(v[5]);
        t.multiplier = exactNumber(v[6]);
        const Slab *slab = slabs.resolve(steps, client, tradeDate, t.symbol, t.instrument);
        const TradeOutcome o = priceTradeBySlab(slab, settings, t, strikePremium);

        QString set = QStringLiteral("BROKROUND = ?");
        QVariantList binds{o.brokRound.toVariant()};
        // Without a slab price, BROKTYPE and BROKRECAL keep what the row had.
        if (o.recalculated) {
            set += QStringLiteral(", BROKTYPE = ?, BROKRECAL = 'Y'");
            binds << o.brokType;
        }
        appendPricedColumns(o, set, binds);
        // Values follow the placeholders: SET, scope, then the combination. The UPDATE changes
        // none of the columns it matches on, so one combination's rows cannot drift into
        // another's.
        binds += scope;
        bindMatchRow(binds, rows.raw[i]);
        written += db.exec(QStringLiteral("UPDATE ") + tableSql + QStringLiteral(" SET ") + set + QStringLiteral(" WHERE ")
                               + where + matchRowSql(kTupleColumns),
                           binds);
    }
    return written;
}

} // namespace

int ImportBrokerage(db::Database &db, const QString &table, const QString &client, const QDate &tradeDate,
                    const QString &exchange)
{
    return priceTrades(db, table, client, tradeDate, exchange, std::nullopt, false);
}

int RecalcBrokerage(db::Database &db, const QString &table, const QString &client, const QDate &tradeDate,
                    const QString &exchange, const QString &instrument, const QString &strikeFlag)
{
    // An empty instrument is still a filter here, unlike the nullopt of ImportBrokerage.
    return priceTrades(db, table, client, tradeDate, exchange, instrument, strikeFlag == QLatin1String("Y"));
}

} // namespace kovra::brokerage
