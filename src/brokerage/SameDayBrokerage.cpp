// The same-day brokerage of a trade (priceSameDayTrade) and of a client's
// "SD" rows of one contract and day (BcalSDNew), at the client's same-day
// slabs; the pairing that flags the rows lives beside it (SameDayGroupPairing,
// SameDayDayRead, SameDayDayPairing).
#include "brokerage/SameDayBrokerage.h"

#include "brokerage/RoundInDb.h"

namespace kovra::brokerage {

// Works in three steps: a per-unit brokerage `u` from the slab, its rounding to `r`, then the
// amount and net price by the client's method. With no slab `u` stays 0, so a "Charge" client
// still gets a brokerage of 0 and a net price equal to the trade price, but `recalculated` is not
// set here.
TradeOutcome priceSameDayTrade(const Slab *slab, const ClientBrokerage &settings, const TradeInputs &trade,
                               const std::optional<Decimal> &lot)
{
    TradeOutcome out;
    Decimal u;
    bool unitMinimum = false, lotMinimum = false;
    const Decimal qty = trade.quantity.value_or(Decimal());
    if (slab) {
        const bool buy = qty > Decimal();
        const Decimal rate = buy ? slab->fixedBrok.value_or(Decimal()) : slab->fixedBrokSale.value_or(Decimal());
        const Decimal fixMin = slab->fixMin.value_or(Decimal());
        // The rate is a percentage of the price: price 200 at rate 0.05 gives 0.1 per unit.
        const Decimal v = trade.price * rate / Decimal(100);
        if (slab->valueBasis()) {
            // A rate of 0 stays 0 on this basis, whatever FIXMIN is; the lot basis below has no
            // such exception.
            unitMinimum = !rate.isZero() && v < fixMin;
            u = unitMinimum ? fixMin : v;
        } else {
            // FIXMIN is spread over the lot to compare it per unit: 20 on a lot of 50 is 0.4,
            // which replaces a `v` of 0.1.
            const Decimal perUnit = fixMin / lot.value_or(Decimal(1));
            lotMinimum = v < perUnit;
            u = lotMinimum ? perUnit : v;
        }
        out.recalculated = true;
    }
    const bool minimum = unitMinimum || lotMinimum;
    const int places = minimum ? kRatePlaces : settings.atLeastTwo();
    // The stored rate and the working rate `r` can differ on a tie: 0.125 at 2 places gives 0.12
    // here (half to even) but 0.13 from RoundInDb, and the amounts below use `r`.
    out.brokRound = minimum ? u.roundHalfAway(kRatePlaces) : u.roundHalfEven(places);
    const Decimal r = RoundInDb(u, places);
    // Without client settings only the rounded rate goes back; brokerage and net price are left
    // unset.
    if (!settings.found)
        return out;
    const QString method = settings.method.isEmpty() ? QStringLiteral("Charge") : settings.method;
    const Decimal q = qty.abs();
    // At the lot minimum the amount is `r` times quantity with no multiplier, and the net price
    // stays the trade price: 0.4 on 100 units is 40.00.
    if (lotMinimum) {
        if (method == QLatin1String("Charge"))
            out.trnBrok = RoundInDb(r * q, 2);
        else if (method == QLatin1String("Pay"))
            out.trnBrok = -RoundInDb(r * q, 2);
        else if (method == QLatin1String("Ignore"))
            out.trnBrok = Decimal();
        else
            return out;
        out.netPrice = trade.price;
        return out;
    }
    if (method == QLatin1String("N")) {
        out.trnBrok = Decimal();
        out.netPrice = trade.price;
        return out;
    }
    // The amount is taken from the absolute quantity, so its sign comes from the method alone:
    // positive for "Charge", negative for "Pay".
    const Decimal a = RoundInDb(q * r * effectiveMultiplier(trade.multiplier), 2);
    const bool sale = qty < Decimal();
    // NETPRICE is stored to its column's six places.
    if (method == QLatin1String("Charge")) {
        out.trnBrok = a;
        // Charged brokerage worsens the client's price: at price 200 and `r` 0.1 a sale nets 199.9
        // and a buy 200.1. "Pay" below mirrors this.
        out.netPrice = (sale ? trade.price - r : trade.price + r).roundHalfAway(6);
    } else if (method == QLatin1String("Pay")) {
        out.trnBrok = -a;
        out.netPrice = (sale ? trade.price + r : trade.price - r).roundHalfAway(6);
    }
    return out;
}

int BcalSDNew(db::Database &db, const QString &exchange, const QString &client, const QString &contract,
              const QDate &tradeDate)
{
    // The order matters: the loop reads these values by index 0 to 3, and the same list builds the
    // match of each UPDATE.
    static const QStringList columns{QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRN_QTY"),
                                     QStringLiteral("MULTIPLIER")};
    const QString where = QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND BROKFLAG = 'SD' AND TRADEPRICE <> 0 "
                                         "AND SECURITYNAME = ? AND EXCHANGE = ? AND ")
        + kNormalTradeSql;
    // Bound in the order of the placeholders in `where`; change both together.
    const QVariantList scope{client, tradeDate, contract, exchange};
    // Trades alike in all four columns are priced once and written by one UPDATE.
    const DistinctRows rows = distinctRows(db, QStringLiteral("{CUTRNMAST}"), where, scope, columns);
    if (rows.size() == 0)
        return 0;
    const ClientBrokerage settings = readClientBrokerage(db, client, exchange);
    const SlabResolver slabs(db, exchange, QStringLiteral("SD"), {client});
    // The market lot: empty reads as 1; a missing contract or a lot of 0 gives none.
    std::optional<Decimal> lot;
    {
        auto q = db.query(QStringLiteral("SELECT ") + exactSql(QStringLiteral("MKTLOT"))
                              + QStringLiteral(" FROM {CUCONTRACTS} WHERE CONTNAME = ? AND EXCHANGE = ?"),
                          {contract, exchange});
        // A negative lot, like 0, leaves `lot` empty.
        if (q.next()) {
            const std::optional<Decimal> l = exactNumber(q.value(0));
            if (!l)
                lot = Decimal(1);
            else if (*l > Decimal())
                lot = *l;
        }
    }
    int written = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantList &v = rows.exact[i];
        TradeInputs t;
        t.instrument = v[0].toString();
        t.price = exactDecimal(v[1]);
        t.quantity = exactNumber(v[2]);
        t.multiplier = exactNumber(v[3]);
        // Only the client's own same-day slabs count here; the client code
        // stands for itself, "COMMON" is never reached by these steps.
        const Slab *slab = slabs.resolve(SlabResolver::sameDaySteps(), client, tradeDate, QString(), t.instrument);
        // A trade with no slab is not skipped: it is priced at a brokerage of 0.
        if (slab && !slab->valueBasis() && !lot)
            continue; // no usable lot: the trade keeps what it had
        const TradeOutcome o = priceSameDayTrade(slab, settings, t, lot);
        QString set = QStringLiteral("BROKROUND = ?");
        QVariantList binds{o.brokRound.toVariant()};
        if (o.recalculated)
            set += QStringLiteral(", BROKRECAL = 'Y'");
        appendPricedColumns(o, set, binds);
        // Binds must follow the statement's text: the SET values first, then the scope, then the
        // row match.
        binds += scope;
        bindMatchRow(binds, rows.raw[i]);
        // Adds the rows each UPDATE reached, so the result counts trades, not distinct
        // combinations.
        written += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ") + set + QStringLiteral(" WHERE ") + where
                               + matchRowSql(columns),
                           binds);
    }
    return written;
}

} // namespace kovra::brokerage
