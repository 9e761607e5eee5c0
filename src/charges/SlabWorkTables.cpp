#include "charges/SlabWorkTables.h"

namespace kovra::charges {

using db::Column;
using db::Index;
using db::TableDecl;

QList<TableDecl> brokerageWorkTables()
{
    const Column code = Column::text(QStringLiteral("CODE"), 25);
    const Column trDate = Column::date(QStringLiteral("TRDATE"));
    const Column instru = Column::text(QStringLiteral("INSTRU"), 10);
    const Column symb = Column::text(QStringLiteral("SYMB"), 50);
    auto rate = [](const char *name) { return Column::numeric(QString::fromLatin1(name), 14, 9); };
    TableDecl keys{QStringLiteral("CURBROK_TEMP1"), {code, trDate, instru, symb}, {}, {}};
    TableDecl values{QStringLiteral("CURBROK_TEMP"),
                     {code, trDate, instru, symb, Column::integer(QStringLiteral("PRICED")),
                      Column::text(QStringLiteral("PREMFLAG"), 1), Column::numeric(QStringLiteral("DECSCALE"), 20, 0),
                      Column::text(QStringLiteral("BROK_CP"), 1), rate("FIXEDBROK"), rate("FIXMIN"),
                      Column::text(QStringLiteral("BROKTYPE"), 10), rate("FIXEDBROK_NEW"), rate("FIXMIN_NEW"), rate("SHARERATE")},
                     {},
                     {Index{QStringLiteral("CURBROK_TEMP_KEY"),
                            {QStringLiteral("CODE"), QStringLiteral("TRDATE"), QStringLiteral("INSTRU"), QStringLiteral("SYMB")},
                            true}}};
    TableDecl orders{QStringLiteral("CURBROK_OB1"),
                     {trDate, code, Column::numeric(QStringLiteral("ORDNO"), 21, 0), instru, rate("FIXMIN"),
                      Column::numeric(QStringLiteral("PERUNIT"), 18, 9)},
                     {},
                     {Index{QStringLiteral("CURBROK_OB1_KEY"),
                            {QStringLiteral("TRDATE"), QStringLiteral("CODE"), QStringLiteral("ORDNO"), QStringLiteral("INSTRU")},
                            false}}};
    return {keys, values, orders};
}

QString excludedBrokerAccount(db::Database &db, const QString &exchange)
{
    const QString broker = db.scalar(QStringLiteral("SELECT COMCMID FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
    if (broker.isEmpty())
        return QString();
    const ClientBrokerage s = readClientBrokerage(db, broker, exchange);
    return s.method == QLatin1String("Pay") ? QString() : broker;
}

namespace {

// The decimals column of the settings as a power of ten (2 places when empty).
QString decimalScaleSql(const QString &column)
{
    QString out = QStringLiteral("CASE %1").arg(column);
    for (int d = 0; d <= kRatePlaces; ++d)
        out += QStringLiteral(" WHEN '%1' THEN %2").arg(d).arg(powerOfTenSql(d));
    return out + QStringLiteral(" ELSE 100.0 END");
}

// One slab column taken from the first of some look-up steps that has it;
// null when none has.
QString firstOfSteps(const QString &column, int firstStep, int lastStep)
{
    QStringList parts;
    for (int step = firstStep; step <= lastStep; ++step)
        parts << QStringLiteral("MAX(CASE WHEN STEP = %1 THEN %2 END)").arg(step).arg(column);
    return QStringLiteral("COALESCE(%1) AS %2").arg(parts.join(QStringLiteral(", ")), column);
}

const QStringList kSlabValues{QStringLiteral("FIXEDBROK"), QStringLiteral("FIXMIN"), QStringLiteral("BROKTYPE"),
                              QStringLiteral("FIXBROK_NEW"), QStringLiteral("FIXMIN_NEW"), QStringLiteral("SHARERATE")};

// The slab values of some look-up steps per group of candidates: each step's
// row by the tie rule (latest period, then the row entered last), then each
// column from the first step that has it.
QString firstOfRanked(const QString &candidates, const QString &groupColumns, int firstStep, int lastStep)
{
    QStringList values;
    for (const QString &c : kSlabValues)
        values << firstOfSteps(c, firstStep, lastStep);
    return QStringLiteral("SELECT %1, %2 FROM (SELECT u.*, ROW_NUMBER() OVER (PARTITION BY %3, u.STEP "
                          "ORDER BY u.SLBFROM DESC, u.SLB_ID DESC) AS RN FROM (%4) u) c WHERE RN = 1 GROUP BY %1")
        .arg(groupColumns, values.join(QStringLiteral(", ")), QStringLiteral("u.") + QString(groupColumns).replace(QStringLiteral(", "), QStringLiteral(", u.")),
             candidates);
}

QString resolveSql()
{
    const QString slabColumns = QStringLiteral("s.SLB_ID, s.SLBFROM, s.FIXEDBROK, s.FIXMIN, s.BROKTYPE, s.FIXBROK_NEW, s.FIXMIN_NEW, s.SHARERATE");
    // Steps 1 to 4: the client's own slabs, found through the owner's index.
    const QString ownStep = QStringLiteral(
        "CASE WHEN s.SLB_SYMBOL IS NOT NULL THEN (CASE WHEN s.SLB_INSTRUMENT = k2.INSTRU THEN 1 ELSE 2 END) "
        "ELSE (CASE WHEN s.SLB_INSTRUMENT = k2.INSTRU THEN 3 ELSE 4 END) END");
    const QString own = QStringLiteral("SELECT k2.CODE, k2.TRDATE, k2.INSTRU, k2.SYMB, %1, %2 AS STEP FROM CURBROK_TEMP1 k2 "
                                       "JOIN {CUBROKSLAB} s ON s.SLB_CLIENTCD = k2.CODE AND (s.SLB_SYMBOL IS NULL OR s.SLB_SYMBOL = k2.SYMB) "
                                       "AND s.EXCHANGE = :X AND s.SLB_BROKTYPE = 'NN' AND s.SLBFROM <= k2.TRDATE AND s.SLBTO >= k2.TRDATE "
                                       "AND (s.SLB_INSTRUMENT = k2.INSTRU OR s.SLB_INSTRUMENT = 'AllTyp')")
                            .arg(slabColumns, ownStep);
    // Steps 5 and 6: the symbol-less "COMMON" slabs, which depend on the
    // trade date and instrument only: resolved once for each of them. (For a
    // client named "COMMON" they repeat its own steps 3 and 4.)
    const QString common = QStringLiteral("SELECT d.TRDATE, d.INSTRU, %1, CASE WHEN s.SLB_INSTRUMENT = d.INSTRU THEN 5 ELSE 6 END AS STEP "
                                          "FROM (SELECT DISTINCT TRDATE, INSTRU FROM CURBROK_TEMP1) d "
                                          "JOIN {CUBROKSLAB} s ON s.SLB_CLIENTCD = 'COMMON' AND s.SLB_SYMBOL IS NULL "
                                          "AND s.EXCHANGE = :X AND s.SLB_BROKTYPE = 'NN' AND s.SLBFROM <= d.TRDATE AND s.SLBTO >= d.TRDATE "
                                          "AND (s.SLB_INSTRUMENT = d.INSTRU OR s.SLB_INSTRUMENT = 'AllTyp')")
                               .arg(slabColumns);
    const QString ownResolved = firstOfRanked(own, QStringLiteral("CODE, TRDATE, INSTRU, SYMB"), 1, 4);
    const QString commonResolved = firstOfRanked(common, QStringLiteral("TRDATE, INSTRU"), 5, 6);
    const QStringList fallbacks{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("'Value'"),
                                QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList values;
    for (int i = 0; i < kSlabValues.size(); ++i)
        values << QStringLiteral("CASE WHEN v.CODE IS NULL AND w.TRDATE IS NULL THEN NULL ELSE COALESCE(v.%1, w.%1, %2) END")
                      .arg(kSlabValues[i], fallbacks[i]);
    return QStringLiteral(
               "INSERT INTO CURBROK_TEMP (CODE, TRDATE, INSTRU, SYMB, PRICED, PREMFLAG, DECSCALE, BROK_CP, FIXEDBROK, FIXMIN, "
               "BROKTYPE, FIXEDBROK_NEW, FIXMIN_NEW, SHARERATE) "
               "SELECT k.CODE, k.TRDATE, k.INSTRU, k.SYMB, "
               "CASE WHEN (v.CODE IS NULL AND w.TRDATE IS NULL) OR f.PARTY_CD IS NULL OR p.PAR_CODE IS NULL OR k.CODE = :BROKER "
               "  OR (COALESCE(p.INTERNET_INTRODATE_FO, :OPENEND) <= k.TRDATE AND EXISTS (SELECT 1 FROM {SCHEMEMST} sm "
               "      WHERE sm.CLIENTCD = k.CODE AND sm.SCHEME NOT IN ('LOT', 'MMC') AND sm.DATEFR <= k.TRDATE "
               "      AND sm.DATETO >= k.TRDATE)) THEN 0 ELSE 1 END, "
               "COALESCE(p.BROK_STRIKEPREM, 'N'), %1, SUBSTR(COALESCE(f.BROKERAGEMETHOD, 'C'), 1, 1), %2 "
               "FROM CURBROK_TEMP1 k "
               "LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = k.CODE AND f.EXCHANGE = :X "
               "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = k.CODE "
               "LEFT JOIN (%3) v ON v.CODE = k.CODE AND v.TRDATE = k.TRDATE AND v.INSTRU = k.INSTRU AND v.SYMB = k.SYMB "
               "LEFT JOIN (%4) w ON w.TRDATE = k.TRDATE AND w.INSTRU = k.INSTRU")
        .arg(decimalScaleSql(QStringLiteral("f.BROKUPTODECIMAL")), values.join(QStringLiteral(", ")), ownResolved, commonResolved);
}

// The per-trade values of the main update, each worked out once: the lots
// (filled from the contract where empty), the price base, the band's rate
// and minimum, the percentage value V and the per-unit brokerage E.
QString perTradeSql()
{
    const QString lots = QStringLiteral("COALESCE(t.UNIT, (SELECT %1 FROM {CUCONTRACTS} c WHERE c.CONTNAME = t.SECURITYNAME "
                                        "AND c.EXCHANGE = t.EXCHANGE))")
                             .arg(roundSql(QStringLiteral("t.TRN_QTY / COALESCE(NULLIF(c.MKTLOT, 0), 1000)"), 4));
    const QString upper = QStringLiteral("t.TRADEPRICE > k.SHARERATE");
    const QString base = roundColumnsSql(QStringLiteral("t.TRADEPRICE * COALESCE(t.REF_PRICE, 1)"), 4)
        + QStringLiteral(" + CASE WHEN k.PREMFLAG = 'Y' THEN COALESCE(t.STRIKEPRICE, 0) ELSE 0 END");
    const QString v = QStringLiteral("SELECT %1 AS UNIT, CASE WHEN %2 THEN k.FIXMIN ELSE k.FIXMIN_NEW END AS M, "
                                     "(%3) * (CASE WHEN %2 THEN k.FIXEDBROK ELSE k.FIXEDBROK_NEW END) / 100.0 AS V LIMIT 1")
                          .arg(lots, upper, base);
    const QString mult = QStringLiteral("COALESCE(NULLIF(t.MULTIPLIER, 0), 1)");
    const QString rounded = roundByScaleSql(QStringLiteral("v.V"), QStringLiteral("k.DECSCALE"));
    // Off the "Value" basis the minimum is per lot, spread over the lot's units.
    const QString perLot = QStringLiteral("(v.M * v.UNIT / NULLIF(t.TRN_QTY, 0))");
    const QString e = QStringLiteral("CASE WHEN k.BROKTYPE = 'Value' THEN (CASE WHEN v.V > v.M THEN %1 ELSE v.M END) "
                                     "WHEN t.TRN_QTY = 0 THEN %1 WHEN v.V * %2 > %3 THEN %1 ELSE %4 END")
                          .arg(rounded, mult, perLot, roundSql(perLot + QStringLiteral(" / ") + mult, kRatePlaces));
    return QStringLiteral("SELECT v.UNIT, CASE WHEN t.TRADEPRICE = 0 THEN 1 ELSE 0 END AS ZP, "
                          "CASE WHEN k.PRICED = 1 AND (k.BROKTYPE = 'Value' OR t.TRN_QTY = 0 OR v.UNIT IS NOT NULL) THEN 1 ELSE 0 END AS OK, "
                          "%1 AS E FROM (%2) v LIMIT 1")
        .arg(e, v);
}

} // namespace

qint64 Curr_Brok(db::Database &db, const RecalcScope &scope)
{
    const QString broker = excludedBrokerAccount(db, scope.exchange);
    QHash<QString, QVariant> values = scope.values();
    values.insert(QStringLiteral("X"), scope.exchange);
    values.insert(QStringLiteral("BROKER"), broker);
    values.insert(QStringLiteral("OPENEND"), openSlabEnd());
    auto run = [&](const QString &sql) {
        QVariantList binds;
        const QString bound = bindNamed(db, sql, values, binds);
        return db.exec(bound, binds);
    };

    db.exec(QStringLiteral("DELETE FROM CURBROK_TEMP1"));
    db.exec(QStringLiteral("DELETE FROM CURBROK_TEMP"));
    // Keys of the scope; a trade without a client, instrument or symbol gives
    // a key with an empty part, which no trade matches.
    run(QStringLiteral("INSERT INTO CURBROK_TEMP1 (CODE, TRDATE, INSTRU, SYMB) "
                       "SELECT DISTINCT COALESCE(t.CLIENTCODE, ''), t.TRADE_DATE, COALESCE(t.INSTRUMENT_TYPE, ''), "
                       "COALESCE(t.SYMBOL, '') FROM {CUTRNMAST} t WHERE ")
        + scope.whereSql(QStringLiteral("t")));
    run(resolveSql());
    db.exec(QStringLiteral("ANALYZE CURBROK_TEMP"));

    // Every trade written once, from its values worked out once (x).
    const QString perTrade = perTradeSql();
    const QString mult = QStringLiteral("COALESCE(NULLIF(t.MULTIPLIER, 0), 1)");
    const QString amount = roundColumnsSql(QStringLiteral("abs(t.TRN_QTY * x.E * %1)").arg(mult), 2);
    const QString sql =
        QStringLiteral("UPDATE {CUTRNMAST} AS t SET (BROKFLAG, BROKRECAL, BROKROUND, TRN_BROK, NETPRICE, UNIT) = "
                       "(SELECT 'NN', CASE WHEN x.ZP = 1 OR x.OK = 1 THEN 'Y' ELSE NULL END, "
                       "CASE WHEN x.ZP = 0 AND x.OK = 1 THEN x.E ELSE 0 END, "
                       "CASE WHEN x.ZP = 1 OR x.OK = 0 OR k.BROK_CP = 'I' THEN 0 WHEN k.BROK_CP = 'P' THEN -%1 ELSE %1 END, "
                       "CASE WHEN x.ZP = 1 OR x.OK = 0 THEN t.NETPRICE WHEN k.BROK_CP = 'I' THEN %2 "
                       "  WHEN (t.TRN_QTY >= 0) = (k.BROK_CP <> 'P') THEN %3 ELSE %4 END, "
                       "x.UNIT FROM (%5) x) "
                       "FROM CURBROK_TEMP k WHERE ")
            .arg(amount, roundColumnsSql(QStringLiteral("t.TRADEPRICE"), 4), roundColumnsSql(QStringLiteral("t.TRADEPRICE + x.E"), 4),
                 roundColumnsSql(QStringLiteral("t.TRADEPRICE - x.E"), 4), perTrade)
        + scope.whereSql(QStringLiteral("t"))
        // The client code as an expression: the trades are found by the
        // range, and each one's key in the work table (a hash join on the
        // server), not key by key through the trade table's client index.
        + QStringLiteral(" AND k.CODE = t.CLIENTCODE || '' AND k.TRDATE = t.TRADE_DATE AND k.INSTRU = t.INSTRUMENT_TYPE "
                         "AND k.SYMB = t.SYMBOL");
    qint64 written = run(sql);
    // Trades without a client, instrument or symbol have no key: reset, or
    // computed with nothing when priced 0.
    if (db.exists(QStringLiteral("SELECT 1 FROM CURBROK_TEMP1 WHERE CODE = '' OR INSTRU = '' OR SYMB = ''")))
        written += run(QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKFLAG = 'NN', "
                                      "BROKRECAL = CASE WHEN t.TRADEPRICE = 0 THEN 'Y' ELSE NULL END, TRN_BROK = 0, BROKROUND = 0 WHERE ")
                       + scope.whereSql(QStringLiteral("t"))
                       + QStringLiteral(" AND (t.CLIENTCODE IS NULL OR t.INSTRUMENT_TYPE IS NULL OR t.SYMBOL IS NULL)"));
    return written;
}

} // namespace kovra::charges
