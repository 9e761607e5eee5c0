/*
 * Computes the brokerage of one client's trades for a day, exchange and instrument, and writes it
 * to the trade rows by UPDATE. CalcBrokerage() picks a slab for each symbol, then one without a
 * symbol for the trades left over, and hands each to UpdateTradeBrokerage(). The two share the
 * BROKRECAL mark: an update takes only rows where it is null and sets it to 'Y'. The order of the
 * passes therefore decides which slab prices a trade.
 */
#include "brokerage/SlabGroupBrokerage.h"

#include "brokerage/SlabResolver.h"

#include <QSet>

namespace kovra::brokerage {

namespace {

QVariant num(const Decimal &d) { return QVariant::fromValue(d); }

// The per-unit brokerage E of one band, over the trade alias t.
QString perUnitSql(const SlabGroupUpdate &u, bool upperBand)
{
    // Each band has its own rate and minimum, bound by name in UpdateTradeBrokerage().
    const QString rate = upperBand ? QStringLiteral(":R") : QStringLiteral(":RN");
    const QString minimum = upperBand ? QStringLiteral(":M") : QStringLiteral(":MN");
    // The strike is added after the rounding to 4 places, and a null REF_PRICE counts as 1.
    const QString price = roundSql(QStringLiteral("t.TRADEPRICE * COALESCE(t.REF_PRICE, 1)"), 4)
        + (u.addStrike ? QStringLiteral(" + COALESCE(t.STRIKEPRICE, 0)") : QString());
    // The rate is a percentage: a price of 200 at 0.05 gives 0.1 per unit.
    const QString v = QStringLiteral("((%1) * %2 / 100.0)").arg(price, rate);
    // Off the "Value" basis the minimum is per lot of the trade's own contract.
    const QString m = u.basis == kValueBasis
        ? minimum
        : roundSql(minimum + QStringLiteral(" / COALESCE((SELECT NULLIF(c.MKTLOT, 0) FROM {CUCONTRACTS} c "
                                            "WHERE c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE), 1)"),
                   kRatePlaces);
    // The unrounded value is compared and only a value above the minimum is rounded; otherwise the
    // minimum stands as it is. With a minimum of 0.10, a value of 0.08 gives 0.10.
    return QStringLiteral("(CASE WHEN %1 - %2 > 0 THEN %3 ELSE %2 END)").arg(v, m, roundSql(v, u.decimals));
}

} // namespace

int UpdateTradeBrokerage(db::Database &db, const SlabGroupUpdate &u)
{
    const bool pay = u.method == QLatin1String("Pay");
    const bool ignore = u.method == QLatin1String("Ignore");
    // On the "Value" basis the amount is also multiplied by the contract multiplier, where null or
    // 0 counts as 1.
    const QString factor = u.basis == kValueBasis ? QStringLiteral("COALESCE(NULLIF(t.MULTIPLIER, 0), 1)") : QStringLiteral("1");
    int written = 0;
    // The bands split at the share rate and don't overlap: prices above it first, then those at or
    // below it. With a share rate of 0, every positive price falls in the upper band.
    for (bool upper : {true, false}) {
        const QString e = perUnitSql(u, upper);
        const QString up = pay ? QStringLiteral("-") : QStringLiteral("+");
        const QString down = pay ? QStringLiteral("+") : QStringLiteral("-");
        // The brokerage worsens the price, or improves it under "Pay". At price 100 and 0.5 per
        // unit, a quantity of 10 nets 100.5 and -10 nets 99.5; "Pay" swaps the two.
        const QString netPrice = ignore ? roundSql(QStringLiteral("t.TRADEPRICE"), 4)
                                        : QStringLiteral("CASE WHEN t.TRN_QTY < 0 THEN %1 ELSE %2 END")
                                              .arg(roundSql(QStringLiteral("t.TRADEPRICE %1 %2").arg(down, e), 4),
                                                   roundSql(QStringLiteral("t.TRADEPRICE %1 %2").arg(up, e), 4));
        // Taken from the per-unit figure and not from the rounded net price: |-10| x 0.5 x factor
        // 1 = 5.00. "Pay" stores it negative and "Ignore" stores 0, though BROKROUND still gets
        // the per-unit figure.
        const QString amount = roundSql(QStringLiteral("abs(t.TRN_QTY) * %1 * %2").arg(e, factor), 2);
        const QString trnBrok = ignore ? QStringLiteral("0") : pay ? QStringLiteral("-") + amount : amount;
        QString sql = QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKROUND = %1, NETPRICE = %2, TRN_BROK = %3, "
                                     "BROKRECAL = 'Y', BROKTYPE = :BT "
                                     "WHERE t.TRADE_DATE = :D AND t.CLIENTCODE = :C AND t.EXCHANGE = :X AND t.INSTRUMENT_TYPE = :I "
                                     "AND t.TRADEPRICE <> 0 AND t.")
                          .arg(e, netPrice, trnBrok)
            + kNormalTradeSql + QStringLiteral(" AND t.BROKRECAL IS NULL");
        if (!u.symbol.isEmpty())
            sql += QStringLiteral(" AND t.SYMBOL = :S");
        sql += upper ? QStringLiteral(" AND t.TRADEPRICE > :SR") : QStringLiteral(" AND t.TRADEPRICE <= :SR");
        // One statement names only part of these: the rate and minimum of its own band, and :S
        // only when a symbol is given.
        const QHash<QString, QVariant> values{{QStringLiteral("R"), num(u.rate)},
                                              {QStringLiteral("M"), num(u.minimum)},
                                              {QStringLiteral("RN"), num(u.uptoRate)},
                                              {QStringLiteral("MN"), num(u.uptoMinimum)},
                                              {QStringLiteral("SR"), num(u.shareRate)},
                                              {QStringLiteral("BT"), u.basis.left(1)},
                                              {QStringLiteral("D"), u.tradeDate},
                                              {QStringLiteral("C"), u.client},
                                              {QStringLiteral("X"), u.exchange},
                                              {QStringLiteral("I"), u.instrument},
                                              {QStringLiteral("S"), u.symbol}};
        QVariantList binds;
        const QString bound = bindNamed(db, sql, values, binds);
        written += db.exec(bound, binds);
    }
    return written;
}

int CalcBrokerage(db::Database &db, const QString &client, const QDate &tradeDate, const QString &exchange,
                  const QString &instrument, const QString &strikeFlag)
{
    const ClientBrokerage settings = readClientBrokerage(db, client, exchange);
    // Without settings for the client on this exchange nothing is written, and the trades keep
    // their null mark.
    if (!settings.found)
        return 0;
    const SlabResolver slabs(db, exchange, QStringLiteral("NN"), {client});
    const QString eligible = QStringLiteral("FROM {CUTRNMAST} t JOIN {CUCONTRACTS} c ON c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE "
                                            "WHERE t.CLIENTCODE = ? AND t.TRADE_DATE = ? AND t.EXCHANGE = ? AND t.INSTRUMENT_TYPE = ? "
                                            "AND t.TRADEPRICE <> 0 AND t.")
        + kNormalTradeSql;
    const QVariantList scope{client, tradeDate, exchange, instrument};

    const QList<const Slab *> own = slabs.clientSlabs(client, tradeDate);
    // The symbol loop covers every symbol if the client has no slabs of its own or at least one on
    // the "Unit" basis. Otherwise it covers only the symbols those slabs name, and the rest wait
    // for the last pass.
    bool everySymbol = own.isEmpty();
    QSet<QString> slabSymbols;
    for (const Slab *s : own) {
        if (s->basis == QLatin1String("Unit"))
            everySymbol = true;
        if (!s->symbol.isEmpty())
            slabSymbols.insert(s->symbol);
    }

    // Turns a slab into an update. Missing figures become 0, so a slab without a share rate prices
    // all positive prices by its main rate and minimum.
    auto update = [&](const Slab &s, const QString &symbol) {
        SlabGroupUpdate u;
        u.tradeDate = tradeDate;
        u.client = client;
        u.symbol = symbol;
        u.basis = s.basisOrValue();
        u.rate = s.fixedBrok.value_or(Decimal());
        u.minimum = s.fixMin.value_or(Decimal());
        u.decimals = settings.asStored();
        u.exchange = exchange;
        u.method = settings.method;
        u.instrument = instrument;
        u.addStrike = strikeFlag == QLatin1String("Y");
        u.shareRate = s.shareRate.value_or(Decimal());
        u.uptoRate = s.fixBrokNew.value_or(Decimal());
        u.uptoMinimum = s.fixMinNew.value_or(Decimal());
        return UpdateTradeBrokerage(db, u);
    };

    int written = 0;
    QStringList symbols;
    {
        // The symbols are collected in full before the loop starts to change the same table.
        auto q = db.query(QStringLiteral("SELECT DISTINCT t.SYMBOL ") + eligible, scope);
        while (q.next())
            symbols << q.text(0);
    }
    for (const QString &symbol : symbols) {
        if (symbol.isEmpty() || (!everySymbol && !slabSymbols.contains(symbol)))
            continue;
        // A symbol for which no slab is found stays unmarked, so the last pass can still price it.
        if (const Slab *s = slabs.resolve(SlabResolver::eightSteps(), client, tradeDate, symbol, instrument))
            written += update(*s, symbol);
    }
    // Must follow the loop: an empty symbol drops the symbol filter, so run earlier this update
    // would also take trades that a symbol's own slab should price.
    if (db.exists(QStringLiteral("SELECT 1 ") + eligible + QStringLiteral(" AND t.BROKRECAL IS NULL"), scope)) {
        if (const Slab *s = slabs.resolve(SlabResolver::symbolLessSteps(), client, tradeDate, QString(), instrument))
            written += update(*s, QString());
    }
    return written;
}

} // namespace kovra::brokerage
