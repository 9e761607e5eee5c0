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

// One slab column taken from the first look-up step that has it.
QString firstOfSteps(const QString &column, const QString &fallback)
{
    QStringList parts;
    for (int step = 1; step <= 6; ++step)
        parts << QStringLiteral("MAX(CASE WHEN STEP = %1 THEN %2 END)").arg(step).arg(column);
    return QStringLiteral("COALESCE(%1, %2) AS %3").arg(parts.join(QStringLiteral(", ")), fallback, column);
}

QString resolveSql()
{
    const QString step = QStringLiteral(
        "CASE WHEN s.SLB_CLIENTCD = k2.CODE THEN "
        "  CASE WHEN s.SLB_SYMBOL IS NOT NULL THEN (CASE WHEN s.SLB_INSTRUMENT = k2.INSTRU THEN 1 ELSE 2 END) "
        "       ELSE (CASE WHEN s.SLB_INSTRUMENT = k2.INSTRU THEN 3 ELSE 4 END) END "
        "ELSE (CASE WHEN s.SLB_INSTRUMENT = k2.INSTRU THEN 5 ELSE 6 END) END");
    const QString candidates = QStringLiteral(
        "SELECT k2.CODE, k2.TRDATE, k2.INSTRU, k2.SYMB, s.FIXEDBROK, s.FIXMIN, s.BROKTYPE, s.FIXBROK_NEW, s.FIXMIN_NEW, "
        "s.SHARERATE, %1 AS STEP, ROW_NUMBER() OVER (PARTITION BY k2.CODE, k2.TRDATE, k2.INSTRU, k2.SYMB, %1 "
        "ORDER BY s.SLBFROM DESC, s.SLB_ID DESC) AS RN "
        "FROM CURBROK_TEMP1 k2 JOIN {CUBROKSLAB} s ON s.EXCHANGE = :X AND s.SLB_BROKTYPE = 'NN' "
        "AND s.SLBFROM <= k2.TRDATE AND s.SLBTO >= k2.TRDATE "
        "AND (s.SLB_INSTRUMENT = k2.INSTRU OR s.SLB_INSTRUMENT = 'AllTyp') "
        "AND ((s.SLB_CLIENTCD = k2.CODE AND (s.SLB_SYMBOL IS NULL OR s.SLB_SYMBOL = k2.SYMB)) "
        "     OR (s.SLB_CLIENTCD = 'COMMON' AND s.SLB_SYMBOL IS NULL))")
                                   .arg(step);
    const QString resolved = QStringLiteral("SELECT CODE, TRDATE, INSTRU, SYMB, ")
        + QStringList{firstOfSteps(QStringLiteral("FIXEDBROK"), QStringLiteral("0")),
                      firstOfSteps(QStringLiteral("FIXMIN"), QStringLiteral("0")),
                      firstOfSteps(QStringLiteral("BROKTYPE"), QStringLiteral("'Value'")),
                      firstOfSteps(QStringLiteral("FIXBROK_NEW"), QStringLiteral("0")),
                      firstOfSteps(QStringLiteral("FIXMIN_NEW"), QStringLiteral("0")),
                      firstOfSteps(QStringLiteral("SHARERATE"), QStringLiteral("0"))}
              .join(QStringLiteral(", "))
        + QStringLiteral(" FROM (") + candidates + QStringLiteral(") c WHERE RN = 1 GROUP BY CODE, TRDATE, INSTRU, SYMB");
    return QStringLiteral(
               "INSERT INTO CURBROK_TEMP (CODE, TRDATE, INSTRU, SYMB, PRICED, PREMFLAG, DECSCALE, BROK_CP, FIXEDBROK, FIXMIN, "
               "BROKTYPE, FIXEDBROK_NEW, FIXMIN_NEW, SHARERATE) "
               "SELECT k.CODE, k.TRDATE, k.INSTRU, k.SYMB, "
               "CASE WHEN v.CODE IS NULL OR f.PARTY_CD IS NULL OR p.PAR_CODE IS NULL OR k.CODE = :BROKER "
               "  OR (COALESCE(p.INTERNET_INTRODATE_FO, :OPENEND) <= k.TRDATE AND EXISTS (SELECT 1 FROM {SCHEMEMST} sm "
               "      WHERE sm.CLIENTCD = k.CODE AND sm.SCHEME NOT IN ('LOT', 'MMC') AND sm.DATEFR <= k.TRDATE "
               "      AND sm.DATETO >= k.TRDATE)) THEN 0 ELSE 1 END, "
               "COALESCE(p.BROK_STRIKEPREM, 'N'), %1, SUBSTR(COALESCE(f.BROKERAGEMETHOD, 'C'), 1, 1), "
               "v.FIXEDBROK, v.FIXMIN, v.BROKTYPE, v.FIXBROK_NEW, v.FIXMIN_NEW, v.SHARERATE "
               "FROM CURBROK_TEMP1 k "
               "LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = k.CODE AND f.EXCHANGE = :X "
               "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = k.CODE "
               "LEFT JOIN (%2) v ON v.CODE = k.CODE AND v.TRDATE = k.TRDATE AND v.INSTRU = k.INSTRU AND v.SYMB = k.SYMB")
        .arg(decimalScaleSql(QStringLiteral("f.BROKUPTODECIMAL")), resolved);
}

// The per-unit brokerage of a trade t from its key's row k.
QString perUnitSql()
{
    const QString base = roundSql(QStringLiteral("t.TRADEPRICE * COALESCE(t.REF_PRICE, 1)"), 4)
        + QStringLiteral(" + CASE WHEN k.PREMFLAG = 'Y' THEN COALESCE(t.STRIKEPRICE, 0) ELSE 0 END");
    const QString upper = QStringLiteral("t.TRADEPRICE > k.SHARERATE");
    const QString pct = QStringLiteral("(CASE WHEN %1 THEN k.FIXEDBROK ELSE k.FIXEDBROK_NEW END)").arg(upper);
    const QString minimum = QStringLiteral("(CASE WHEN %1 THEN k.FIXMIN ELSE k.FIXMIN_NEW END)").arg(upper);
    const QString v = QStringLiteral("((%1) * %2 / 100.0)").arg(base, pct);
    const QString rounded = roundByScaleSql(v, QStringLiteral("k.DECSCALE"));
    const QString mult = QStringLiteral("COALESCE(NULLIF(t.MULTIPLIER, 0), 1)");
    // Off the "Value" basis the minimum is per lot, spread over the lot's units.
    const QString perLot = QStringLiteral("(%1 * t.UNIT / t.TRN_QTY)").arg(minimum);
    return QStringLiteral("(CASE WHEN k.BROKTYPE = 'Value' THEN (CASE WHEN %1 > %2 THEN %3 ELSE %2 END) "
                          "WHEN t.TRN_QTY = 0 OR %1 * %4 > %5 THEN %3 ELSE %6 END)")
        .arg(v, minimum, rounded, mult, perLot, roundSql(perLot + QStringLiteral(" / ") + mult, kRatePlaces));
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
    run(QStringLiteral("INSERT INTO CURBROK_TEMP1 (CODE, TRDATE, INSTRU, SYMB) "
                       "SELECT DISTINCT COALESCE(t.CLIENTCODE, ''), t.TRADE_DATE, COALESCE(t.INSTRUMENT_TYPE, ''), "
                       "COALESCE(t.SYMBOL, '') FROM {CUTRNMAST} t WHERE ")
        + scope.whereSql(QStringLiteral("t")));
    run(resolveSql());
    db.exec(QStringLiteral("ANALYZE CURBROK_TEMP"));

    // A key without a usable lot on a lot basis is not priced.
    const QString priced = QStringLiteral("(k.PRICED = 1 AND (k.BROKTYPE = 'Value' OR t.TRN_QTY = 0 OR t.UNIT IS NOT NULL))");
    const QString e = perUnitSql();
    const QString mult = QStringLiteral("COALESCE(NULLIF(t.MULTIPLIER, 0), 1)");
    const QString amount = roundSql(QStringLiteral("abs(t.TRN_QTY * %1 * %2)").arg(e, mult), 2);
    const QString plus = roundSql(QStringLiteral("t.TRADEPRICE + ") + e, 4);
    const QString minus = roundSql(QStringLiteral("t.TRADEPRICE - ") + e, 4);
    const QString sql =
        QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKFLAG = 'NN', "
                       "BROKRECAL = CASE WHEN t.TRADEPRICE = 0 OR %1 THEN 'Y' ELSE NULL END, "
                       "BROKROUND = CASE WHEN t.TRADEPRICE <> 0 AND %1 THEN %2 ELSE 0 END, "
                       "TRN_BROK = CASE WHEN t.TRADEPRICE = 0 OR NOT %1 OR k.BROK_CP = 'I' THEN 0 "
                       "  WHEN k.BROK_CP = 'P' THEN -%3 ELSE %3 END, "
                       "NETPRICE = CASE WHEN t.TRADEPRICE = 0 OR NOT %1 THEN t.NETPRICE "
                       "  WHEN k.BROK_CP = 'I' THEN %6 "
                       "  WHEN (t.TRN_QTY >= 0) = (k.BROK_CP <> 'P') THEN %4 ELSE %5 END "
                       "FROM CURBROK_TEMP k WHERE ")
            .arg(priced, e, amount, plus, minus, roundSql(QStringLiteral("t.TRADEPRICE"), 4))
        + scope.whereSql(QStringLiteral("t"))
        + QStringLiteral(" AND k.CODE = COALESCE(t.CLIENTCODE, '') AND k.TRDATE = t.TRADE_DATE "
                         "AND k.INSTRU = COALESCE(t.INSTRUMENT_TYPE, '') AND k.SYMB = COALESCE(t.SYMBOL, '')");
    return run(sql);
}

} // namespace kovra::charges
