#include "charges/ExpiryBrokerage.h"

#include "charges/RoundInDb.h"

#include <QHash>

namespace kovra::charges {

Decimal fallbackUnitsPerLot(const QString &symbol)
{
    static const QHash<QString, int> lots{{QStringLiteral("USDINR"), 1000}, {QStringLiteral("EURINR"), 1000},
                                          {QStringLiteral("GBPINR"), 1000}, {QStringLiteral("EURUSD"), 1000},
                                          {QStringLiteral("GBPUSD"), 1000}, {QStringLiteral("JPYINR"), 100000},
                                          {QStringLiteral("USDJPY"), 100000}, {QStringLiteral("10YGS7"), 2000}};
    return Decimal(lots.value(symbol, 1000));
}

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
            const Decimal x = row.price * expiry / Decimal(100);
            rate = x < fixMin ? fixMin : x;
        } else {
            lotRule = true;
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
    if (!charge && !pay && !ignore)
        return out;
    if (lotRule) {
        out.trnBrok = charge ? rate : pay ? -rate : Decimal();
        out.netPrice = row.price;
        return out;
    }
    if (ignore) {
        out.trnBrok = Decimal();
        return out;
    }
    const Decimal p = RoundInDb(rate, places);
    const Decimal qty = row.quantity.value_or(Decimal());
    const Decimal amount = qty.abs() * p * effectiveMultiplier(row.multiplier);
    const bool sell = qty < Decimal();
    if (pay) {
        out.trnBrok = RoundInDb(Decimal() - amount, 2);
        out.netPrice = (sell ? row.price + p : row.price - p).roundHalfEven(2);
    } else {
        out.trnBrok = amount.roundHalfEven(2);
        out.netPrice = (sell ? row.price - p : row.price + p).roundHalfEven(2);
    }
    return out;
}

namespace {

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
            out << SlabStep{owner, S::Trade, I::Trade, valueBasisExactly} << SlabStep{owner, S::Trade, I::Any, valueBasisExactly}
                << SlabStep{owner, S::Any, I::Trade, {}} << SlabStep{owner, S::Any, I::Any, {}};
        }
        return out;
    }();
    return steps;
}

} // namespace

ExpiryBrokerageResult CalcExpiryBrokerage(db::Database &db, const QDate &tradeDate, const QString &exchange,
                                          const QString &client)
{
    ExpiryBrokerageResult result;
    QString where = QStringLiteral("TRADESTATUS IN ('CL', 'EX', 'AS') AND TRADE_DATE = ? AND EXCHANGE = ? AND TRADEPRICE <> 0");
    QVariantList scope{tradeDate, exchange};
    if (!client.isEmpty()) {
        where += QStringLiteral(" AND CLIENTCODE = ?");
        scope << client;
    }
    const DistinctRows rows = distinctRows(db, QStringLiteral("{CUTRNMAST}"), where, scope, kClosingColumns);
    if (rows.size() == 0)
        return result;
    // Looked up for the code passed: an empty code finds no settings row.
    const ClientBrokerage settings = client.isEmpty() ? ClientBrokerage{} : readClientBrokerage(db, client, exchange);
    const SlabResolver slabs(db, exchange, QStringLiteral("NN"), client.isEmpty() ? QStringList() : QStringList{client});
    QHash<QString, Decimal> lots;
    auto unitsPerLot = [&](const QString &contract, const QString &symbol) {
        if (!lots.contains(contract)) {
            const Decimal lot = exactDecimal(db.scalar(QStringLiteral("SELECT CAST(MKTLOT AS TEXT) FROM {CUCONTRACTS} "
                                                                      "WHERE CONTNAME = ? AND EXCHANGE = ?"),
                                                       {contract, exchange}));
            lots.insert(contract, lot > Decimal() ? lot : fallbackUnitsPerLot(symbol));
        }
        return lots.value(contract);
    };
    const QList<SlabStep> &steps = closingSteps();
    for (int i = 0; i < rows.size(); ++i) {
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
            slab = slabs.resolve({steps[s]}, rowClient, tradeDate, t.symbol, t.instrument);
            symbolSlab = slab && (s % 4) < 2;
        }
        if (!slab)
            result.withoutSlab << rowClient + QLatin1Char(' ') + t.symbol;
        const TradeOutcome o = priceClosingRow(slab, symbolSlab, settings, t, unitsPerLot(v[3].toString(), t.symbol));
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
        binds += scope;
        bindMatchRow(binds, rows.raw[i]);
        result.rowsWritten += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ") + set + QStringLiteral(" WHERE ") + where
                                          + matchRowSql(kClosingColumns),
                                      binds);
    }
    result.withoutSlab.removeDuplicates();
    return result;
}

} // namespace kovra::charges
