/*
 * Works out the brokerage of closing trades of one day and exchange and writes it back to their
 * rows in CUTRNMAST. CalcExpiryBrokerage reads the distinct closing rows, chooses those to price
 * and passes them to priceClosingRows with a function that finds a client's settings. For each of
 * them that function looks for a slab, lets priceClosingRow do the arithmetic and updates the
 * stored rows with the same values. The order of the slab steps matters twice: it sets which slab
 * wins, and a step's position tells whether the slab was found by symbol.
 */
#include "charges/ExpiryBrokerage.h"

#include "charges/RoundInDb.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <numeric>

namespace kovra::charges {

// A symbol outside the table counts 1000 units, so the result is above zero for any input and can
// be divided by.
Decimal fallbackUnitsPerLot(const QString &symbol)
{
    static const QHash<QString, int> lots{{QStringLiteral("USDINR"), 1000}, {QStringLiteral("EURINR"), 1000},
                                          {QStringLiteral("GBPINR"), 1000}, {QStringLiteral("EURUSD"), 1000},
                                          {QStringLiteral("GBPUSD"), 1000}, {QStringLiteral("JPYINR"), 100000},
                                          {QStringLiteral("USDJPY"), 100000}, {QStringLiteral("10YGS7"), 2000}};
    return Decimal(lots.value(symbol, 1000));
}

// Sets only what the case calls for: brokRound is filled even without a slab, while a trnBrok or
// netPrice left unset makes priceClosingRows keep the stored column.
TradeOutcome priceClosingRow(const Slab *slab, bool symbolSlab, const ClientBrokerage &settings,
                             const TradeInputs &row, const Decimal &unitsPerLot)
{
    TradeOutcome out;
    Decimal rate;
    bool lotRule = false;
    if (slab) {
        const Decimal expiry = slab->optionExpiry.value_or(Decimal());
        const Decimal fixMin = slab->fixMin.value_or(Decimal());
        if (symbolSlab || slab->basisOrValue() == kValueBasis) {
            // A price of 80 at an expiry rate of 0.05 gives 0.04 per unit; with a fixMin of 0.05
            // the rate becomes 0.05.
            const Decimal x = row.price * expiry / Decimal(100);
            rate = x < fixMin ? fixMin : x;
        } else {
            lotRule = true;
            // An amount for the whole row, not per unit: 5000 units at 1000 per lot and an expiry
            // rate of 20 give 100. That is why the lot rule below does not multiply by the
            // quantity again.
            rate = row.quantity.value_or(Decimal()).abs() / unitsPerLot * expiry;
        }
        if (symbolSlab)
            out.brokType = QStringLiteral("V");
    }
    const int places = settings.atLeastTwo();
    out.brokRound = rate.roundHalfEven(places).roundHalfAway(kRatePlaces);
    if (!settings.found)
        return out;
    const QString &method = settings.method;
    const bool charge = method == QLatin1String("Charge");
    const bool pay = method == QLatin1String("Pay");
    const bool ignore = method == QLatin1String("Ignore");
    // The method is compared with its exact spelling; any other text ends like missing settings,
    // with the rate reported but no amount or net price.
    if (!charge && !pay && !ignore)
        return out;
    if (lotRule) {
        out.trnBrok = charge ? rate : pay ? -rate : Decimal();
        out.netPrice = row.price;
        return out;
    }
    // Net price stays unset here, so the stored one is kept, whereas the lot rule above sets it to
    // the trade price even for "Ignore".
    if (ignore) {
        out.trnBrok = Decimal();
        return out;
    }
    const Decimal p = RoundInDb(rate, places);
    const Decimal qty = row.quantity.value_or(Decimal());
    const Decimal amount = qty.abs() * p * effectiveMultiplier(row.multiplier);
    // The sign of the quantity gives the side; a missing or zero quantity counts as a buy and
    // yields no brokerage.
    const bool sell = qty < Decimal();
    if (pay) {
        out.trnBrok = RoundInDb(Decimal() - amount, 2);
        // The client gains under "Pay", so a sale nets more and a purchase costs less: selling
        // 1000 at 80 with p 0.05 and a multiplier of 1 gives -50 and 80.05, where "Charge" gives
        // 50 and 79.95.
        out.netPrice = (sell ? row.price + p : row.price - p).roundHalfEven(2);
    } else {
        out.trnBrok = amount.roundHalfEven(2);
        out.netPrice = (sell ? row.price - p : row.price + p).roundHalfEven(2);
    }
    return out;
}

namespace {

// priceClosingRows reads the values by position, 0 for the client to 6 for the multiplier, and
// matches rows on the same list, so a change of order must be made there too.
const QStringList kClosingColumns{QStringLiteral("CLIENTCODE"), QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"),
                                  QStringLiteral("SECURITYNAME"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRN_QTY"),
                                  QStringLiteral("MULTIPLIER")};

bool valueBasisExactly(const Slab &s) { return s.basis == kValueBasis; }

// The client's own slabs, then (for a client without any) those of "COMMON".
const QList<SlabStep> &closingSteps()
{
    using O = SlabStep::Owner;
    using S = SlabStep::Symbol;
    using I = SlabStep::Instrument;
    static const QList<SlabStep> steps = [] {
        QList<SlabStep> out;
        for (O owner : {O::Client, O::Common}) {
            // Four steps for each owner, the two for the trade's own symbol first;
            // priceClosingRows relies on this grouping when it takes the step number modulo 4.
            out << SlabStep{owner, S::Trade, I::Trade, valueBasisExactly} << SlabStep{owner, S::Trade, I::Any, valueBasisExactly}
                << SlabStep{owner, S::Any, I::Trade, {}} << SlabStep{owner, S::Any, I::Any, {}};
        }
        return out;
    }();
    return steps;
}

} // namespace

namespace {

// Prices the distinct closing rows found by `where` and writes each to the
// rows that carry it; `settingsOf` gives a row's client settings.
ExpiryBrokerageResult priceClosingRows(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &where,
                                       const QVariantList &scope, const QList<int> &rowsToPrice, const DistinctRows &rows,
                                       const SlabResolver &slabs,
                                       const std::function<const ClientBrokerage &(const QString &)> &settingsOf)
{
    ExpiryBrokerageResult result;
    QHash<QString, Decimal> lots;
    auto unitsPerLot = [&](const QString &contract, const QString &symbol) {
        // One lookup per contract, with the fallback remembered too. A lot size that is not above
        // zero is replaced, which keeps the division in priceClosingRow valid.
        if (!lots.contains(contract)) {
            const Decimal lot = exactDecimal(db.scalar(QStringLiteral("SELECT CAST(MKTLOT AS TEXT) FROM {CUCONTRACTS} "
                                                                      "WHERE CONTNAME = ? AND EXCHANGE = ?"),
                                                       {contract, exchange}));
            lots.insert(contract, lot > Decimal() ? lot : fallbackUnitsPerLot(symbol));
        }
        return lots.value(contract);
    };
    const QList<SlabStep> &steps = closingSteps();
    for (const int i : rowsToPrice) {
        const QVariantList &v = rows.exact[i];
        const QString rowClient = v[0].toString();
        TradeInputs t;
        t.symbol = v[1].toString();
        t.instrument = v[2].toString();
        t.price = exactDecimal(v[4]);
        t.quantity = exactNumber(v[5]);
        t.multiplier = exactNumber(v[6]);
        const Slab *slab = nullptr;
        bool symbolSlab = false;
        for (int s = 0; s < steps.size() && !slab; ++s) {
            // Steps are resolved one at a time, because the number of the step that matched is
            // needed to tell a symbol slab from a general one.
            slab = slabs.resolve({steps[s]}, rowClient, tradeDate, t.symbol, t.instrument);
            symbolSlab = slab && (s % 4) < 2;
        }
        // The row is reported but still priced, at a rate of zero, so its BROKROUND is overwritten
        // as well.
        if (!slab)
            result.withoutSlab << rowClient + QLatin1Char(' ') + t.symbol;
        const TradeOutcome o =
            priceClosingRow(slab, symbolSlab, settingsOf(rowClient), t, unitsPerLot(v[3].toString(), t.symbol));
        QString set = QStringLiteral("BROKROUND = ?");
        QVariantList binds{o.brokRound.toVariant()};
        if (!o.brokType.isEmpty()) {
            set += QStringLiteral(", BROKTYPE = ?");
            binds << o.brokType;
        }
        if (o.trnBrok) {
            set += QStringLiteral(", TRN_BROK = ?");
            binds << o.trnBrok->toVariant();
        }
        if (o.netPrice) {
            set += QStringLiteral(", NETPRICE = ?");
            binds << o.netPrice->toVariant();
        }
        // Binds must follow the placeholders: the SET values, then those of `where`, then the row
        // match.
        binds += scope;
        bindMatchRow(binds, rows.raw[i]);
        // None of the columns set here is used by the WHERE part, so one update cannot stop a
        // later one from finding its rows.
        result.rowsWritten += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ") + set + QStringLiteral(" WHERE ") + where
                                          + matchRowSql(kClosingColumns),
                                      binds);
    }
    result.withoutSlab.removeDuplicates();
    return result;
}

// Its two placeholders take the date and then the exchange, the order in which both callers build
// their scope.
const QString kClosingWhere =
    QStringLiteral("TRADESTATUS IN ('CL', 'EX', 'AS') AND TRADE_DATE = ? AND EXCHANGE = ? AND TRADEPRICE <> 0");

} // namespace

ExpiryBrokerageResult CalcExpiryBrokerage(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                          const QString &client)
{
    // The explicit list selects the other overload; passing the plain string would call this
    // function again without end.
    if (!client.isEmpty())
        return CalcExpiryBrokerage(db, tradeDate, exchange, QStringList{client});
    // Every client, priced without settings: an empty code finds no settings row.
    const QVariantList scope{tradeDate, exchange};
    const DistinctRows rows = distinctRows(db, QStringLiteral("{CUTRNMAST}"), kClosingWhere, scope, kClosingColumns);
    if (rows.size() == 0)
        return {};
    const SlabResolver slabs(db, exchange, QStringLiteral("NN"), {});
    QList<int> all(rows.size());
    std::iota(all.begin(), all.end(), 0);
    const ClientBrokerage none;
    // The return type is spelled out so that the lambda gives a reference to `none` and not to a
    // temporary copy.
    return priceClosingRows(db, tradeDate, exchange, kClosingWhere, scope, all, rows, slabs,
                            [&none](const QString &) -> const ClientBrokerage & { return none; });
}

ExpiryBrokerageResult CalcExpiryBrokerage(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                          const QStringList &clients)
{
    if (clients.isEmpty())
        return {};
    // One client alone reads only its rows; many read the day's closing rows
    // once and keep those of the clients asked for.
    QString where = kClosingWhere;
    QVariantList scope{tradeDate, exchange};
    if (clients.size() == 1) {
        where += QStringLiteral(" AND CLIENTCODE = ?");
        scope << clients.first();
    }
    const DistinctRows rows = distinctRows(db, QStringLiteral("{CUTRNMAST}"), where, scope, kClosingColumns);
    // Codes are compared exactly as stored, and a code asked for twice still prices its rows once.
    const QSet<QString> asked(clients.cbegin(), clients.cend());
    QList<int> chosen;
    for (int i = 0; i < rows.size(); ++i)
        if (asked.contains(rows.exact[i][0].toString()))
            chosen << i;
    if (chosen.isEmpty())
        return {};
    const SlabResolver slabs(db, exchange, QStringLiteral("NN"), clients.size() == 1 ? clients : QStringList());
    QHash<QString, ClientBrokerage> settings;
    return priceClosingRows(db, tradeDate, exchange, where, scope, chosen, rows, slabs,
                            [&](const QString &client) -> const ClientBrokerage & {
                                // Settings are read once per client. The reference is used up
                                // within one row, before a later insert could move the entries.
                                auto it = settings.find(client);
                                if (it == settings.end())
                                    it = settings.insert(client, readClientBrokerage(db, client, exchange));
                                return *it;
                            });
}

} // namespace kovra::charges
