/*
 * Computes brokerage inside the database and writes it to CUTRNMAST, for clients whose own slabs
 * charge per trade or per order. A per-trade slab puts one fixed amount on the trade and leaves
 * its price alone. A per-order slab is first turned into a rate per unit of quantity, stored by
 * order in the work table CURBROK_OB1, and a joined UPDATE then spreads that rate over the order's
 * trades. Both routes take their row filter and bind values from the same RecalcScope.
 */
#include "brokerage/OrderBrokerage.h"

namespace kovra::brokerage {

namespace {

// bindNamed fills `binds` to match the text it returns, so the two must go to exec together.
qint64 runNamed(db::Database &db, const QString &sql, const QHash<QString, QVariant> &values)
{
    QVariantList binds;
    const QString bound = bindNamed(db, sql, values, binds);
    return db.exec(bound, binds);
}

// The fragment expects the slab table under the alias s and leaves :SX to the values given to
// runNamed. `basis` enters the text unbound, so pass only fixed words.
QString slabOfBasis(const QString &basis)
{
    return QStringLiteral("s.EXCHANGE = :SX AND s.SLB_BROKTYPE = 'NN' AND s.BROKTYPE = '%1'").arg(basis);
}

} // namespace

bool perTradeOrOrderSlabsExist(db::Database &db, const RecalcScope &scope)
{
    // Two ranges overlap when each starts no later than the other ends, hence `to` is bound before
    // `from`. A slab of days 1 to 10 counts for a range of days 8 to 20.
    return db.exists(QStringLiteral("SELECT 1 FROM {CUBROKSLAB} WHERE EXCHANGE = ? AND SLB_BROKTYPE = 'NN' "
                                    "AND BROKTYPE IN ('Trade', 'Order') AND SLBFROM <= ? AND SLBTO >= ? AND SLB_CLIENTCD <> 'COMMON'"),
                     {scope.exchange, scope.to, scope.from});
}

qint64 TRADE_BROK(db::Database &db, const RecalcScope &scope)
{
    // The client's "Trade" slab of the trade's instrument, else its "AllTyp" one.
    auto slab = [](const QString &instrument) -> QString {
        return slabOfBasis(QStringLiteral("Trade"))
            + QStringLiteral(" AND s.SLB_CLIENTCD = t.CLIENTCODE AND s.SLBFROM <= t.TRADE_DATE AND s.SLBTO >= t.TRADE_DATE "
                             "AND s.SLB_INSTRUMENT = ")
            + instrument;
    };
    const QString own = slab(QStringLiteral("t.INSTRUMENT_TYPE"));
    const QString all = slab(QStringLiteral("'AllTyp'"));
    auto amount = [](const QString &cond) -> QString {
        // Where slabs overlap, the latest start wins, then the highest SLB_ID. A null FIXMIN
        // counts as 0, so an instrument slab without an amount still keeps the "AllTyp" one out.
        return QStringLiteral("(SELECT COALESCE(s.FIXMIN, 0) FROM {CUBROKSLAB} s WHERE %1 ORDER BY s.SLBFROM DESC, s.SLB_ID DESC LIMIT 1)")
            .arg(cond);
    };
    // The closing EXISTS keeps trades without a slab out of the update; otherwise their TRN_BROK
    // would become null and they would be marked as recalculated.
    const QString sql =
        QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKRECAL = 'Y', BROKROUND = 0, NETPRICE = %1, "
                       "TRN_BROK = CASE WHEN EXISTS (SELECT 1 FROM {CUBROKSLAB} s WHERE %2) THEN %3 ELSE %4 END WHERE ")
            .arg(roundSql(QStringLiteral("t.TRADEPRICE"), 4), own, amount(own), amount(all))
        + scope.whereSql(QStringLiteral("t"))
        + QStringLiteral(" AND EXISTS (SELECT 1 FROM {CUBROKSLAB} s WHERE (%1) OR (%2))").arg(own, all);
    return runNamed(db, sql, scope.values());
}

namespace {

// One pass of the order brokerage: "AllTyp" slabs over whole orders, or the
// instrument's slabs over the order's trades of that instrument.
qint64 orderPass(db::Database &db, const RecalcScope &scope, bool perInstrument)
{
    const QString where = scope.whereSql(QStringLiteral("t"));
    const QString instrumentKey = perInstrument ? QStringLiteral(", t.INSTRUMENT_TYPE") : QString();
    // Exactly one slab survives per client, date and instrument key (RN = 1). A second one would
    // join each trade twice and leave two rates for the same order.
    const QString best =
        QStringLiteral("SELECT x.CODE, x.TRDATE, x.INSTRU, x.FIXMIN, x.FIXEDBROK FROM (SELECT d.CODE, d.TRDATE, d.INSTRU, "
                       "s.FIXMIN, s.FIXEDBROK, ROW_NUMBER() OVER (PARTITION BY d.CODE, d.TRDATE, d.INSTRU "
                       "ORDER BY s.SLBFROM DESC, s.SLB_ID DESC) AS RN FROM (SELECT DISTINCT t.CLIENTCODE AS CODE, "
                       "t.TRADE_DATE AS TRDATE, %1 AS INSTRU FROM {CUTRNMAST} t WHERE %2) d JOIN {CUBROKSLAB} s "
                       "ON s.SLB_CLIENTCD = d.CODE AND %3 AND s.SLB_INSTRUMENT = %4 "
                       "AND s.SLBFROM <= d.TRDATE AND s.SLBTO >= d.TRDATE) x WHERE x.RN = 1")
            .arg(perInstrument ? QStringLiteral("t.INSTRUMENT_TYPE") : QStringLiteral("'AAAAAA'"), where,
                 slabOfBasis(QStringLiteral("Order")),
                 perInstrument ? QStringLiteral("d.INSTRU") : QStringLiteral("'AllTyp'"));
    // A null or 0 multiplier counts as 1, and so does a null REF_PRICE below, so such trades still
    // add their value to the order's average.
    const QString mult = QStringLiteral("COALESCE(NULLIF(t.MULTIPLIER, 0), 1)");
    const QString unitValue = roundSql(QStringLiteral("t.TRADEPRICE * COALESCE(t.REF_PRICE, 1)"), 4);
    // FLAT and PCT are both per unit of quantity. For 100 at 50 and 300 at 70, multiplier 1, the
    // average is 26000 / 400 = 65; FIXMIN 20 gives FLAT 0.05 and FIXEDBROK 0.1 gives PCT 0.065. An
    // order of total quantity 0 gets 0 for both instead of a division by zero.
    const QString groups =
        QStringLiteral("SELECT t.TRADE_DATE AS TRDATE, t.CLIENTCODE AS CODE, COALESCE(t.ORDERNO, -1) AS ORDNO, b.INSTRU, "
                       "b.FIXMIN, CASE WHEN SUM(abs(t.TRN_QTY)) = 0 THEN 0 ELSE abs(COALESCE(b.FIXMIN, 0)) / SUM(abs(t.TRN_QTY)) END AS FLAT, "
                       "CASE WHEN SUM(abs(t.TRN_QTY)) = 0 THEN 0 ELSE SUM(abs(t.TRN_QTY) * %1 * %2) / SUM(abs(t.TRN_QTY)) "
                       "* COALESCE(b.FIXEDBROK, 0) / 100.0 END AS PCT "
                       "FROM {CUTRNMAST} t JOIN (%3) b ON b.CODE = t.CLIENTCODE AND b.TRDATE = t.TRADE_DATE%4 WHERE %5 "
                       "GROUP BY t.TRADE_DATE, t.CLIENTCODE, COALESCE(t.ORDERNO, -1), b.INSTRU, b.FIXMIN, b.FIXEDBROK")
            .arg(unitValue, mult, best,
                 perInstrument ? QStringLiteral(" AND b.INSTRU = t.INSTRUMENT_TYPE") : QString(), where);
    // Both passes use this table, and rows left from an earlier run would match the join below
    // again.
    db.exec(QStringLiteral("DELETE FROM CURBROK_OB1"));
    // A PCT of 0 means no percentage, not the smaller rate, so FLAT applies. In the example above
    // 0.05 wins and the trades carry 5 and 15, together the FIXMIN of 20.
    runNamed(db,
             QStringLiteral("INSERT INTO CURBROK_OB1 (TRDATE, CODE, ORDNO, INSTRU, FIXMIN, PERUNIT) "
                            "SELECT g.TRDATE, g.CODE, g.ORDNO, g.INSTRU, g.FIXMIN, %1 FROM (%2) g")
                 .arg(roundSql(QStringLiteral("CASE WHEN g.PCT = 0 THEN g.FLAT WHEN g.FLAT > g.PCT THEN g.PCT ELSE g.FLAT END"),
                               kRatePlaces),
                      groups),
             scope.values());
    // NETPRICE starts from TRADEPRICE, so writing a trade again replaces the earlier result
    // instead of adding to it. COALESCE on ORDERNO must match the grouping, since null never
    // equals null in a join.
    const QString sql =
        QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKROUND = ob.PERUNIT, "
                       "NETPRICE = CASE WHEN t.TRN_QTY >= 0 THEN %1 ELSE %2 END, TRN_BROK = %3, BROKRECAL = 'Y' "
                       "FROM CURBROK_OB1 ob WHERE ")
            .arg(roundSql(QStringLiteral("t.TRADEPRICE + ob.PERUNIT"), 4), roundSql(QStringLiteral("t.TRADEPRICE - ob.PERUNIT"), 4),
                 roundSql(QStringLiteral("abs(t.TRN_QTY) * ob.PERUNIT"), 4))
        + where
        + QStringLiteral(" AND ob.TRDATE = t.TRADE_DATE AND ob.CODE = t.CLIENTCODE AND ob.ORDNO = COALESCE(t.ORDERNO, -1) AND ob.INSTRU = ")
        + (perInstrument ? QStringLiteral("t.INSTRUMENT_TYPE") : QStringLiteral("'AAAAAA'"));
    return runNamed(db, sql, scope.values());
}

} // namespace

qint64 OB_Brok(db::Database &db, const RecalcScope &scope)
{
    // A trade reached by slabs of both kinds is counted twice in this sum.
    return orderPass(db, scope, false) + orderPass(db, scope, true);
}

} // namespace kovra::brokerage
