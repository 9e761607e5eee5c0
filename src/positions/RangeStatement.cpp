/*
 * Builds, without running it, one SQL statement that reports positions per client and contract
 * together with the client's charges. The trades are first summed in a CTE named pos. Four ledger
 * sums are then left-joined to it by client code, each limited to the clients found in pos, so
 * they only work inside this statement. Text and binds grow side by side: the markers are
 * positional, so each piece must be added with its values in the order its markers appear.
 */
#include "positions/RangeStatement.h"

#include "db/Database.h"
#include "db/Dialect.h"

namespace kovra::positions {

// Table names and the leading columns become part of the text itself, while dates, exchange,
// expiry and client travel as binds. A leading column may hold markers of its own if leadingBinds
// has their values in the same order.
BuiltQuery rangeStatement(db::Database &db, const RangeArgs &a, const RangeTables &tb, const QStringList &leading,
                          const QVariantList &leadingBinds)
{
    const QString dp = db.dialect().dateParam();
    const bool all = a.exchange == QLatin1String("All");
    // In contracts, 150 units with a lot of 75 count as 2. A lot of 0 becomes NULL, so SUM passes
    // over the row instead of dividing by zero.
    const QString q = tb.inContracts ? QStringLiteral("(t.TRN_QTY / NULLIF(c.MKTLOT, 0))") : QStringLiteral("t.TRN_QTY");
    // The value uses the raw quantity even when quantities are reported in contracts.
    const QString v = QStringLiteral("(t.TRN_QTY * t.TRADEPRICE * t.MULTIPLIER)");
    const QString brk = QStringLiteral("COALESCE(t.TRN_BROK, 0)");
    const QString cp = QStringLiteral("COALESCE(r.CLOSPRICE, 0)");
    // Money paid is negative and brokerage always lowers the result: buying 10 at 100 with 5
    // brokerage gives -1005, selling 4 at 110 with 2 gives 438, so the net is -567 at a multiplier
    // of 1.
    const QString net = QStringLiteral("SUM(CASE WHEN t.TRN_QTY > 0 THEN 0 - (%1 + %2) ELSE ABS(%1) - %2 END)").arg(v, brk);
    // For that same example, AVGRATE is 567 / 6 = 94.5, and at a close of 105 MTM is 6 * 105 - 567
    // = 63. Option exposure is filled just for a net short position, futures exposure for either
    // side. All six arguments are replaced in one pass, so a number used twice in the text gets
    // the same piece twice.
    Sql pos(QStringLiteral(
                "SELECT t.CLIENTCODE AS CODE, p.PAR_NAME AS NAME, t.SECURITYNAME, t.STRIKEPRICE AS STRK, t.MULTIPLIER, "
                "SUM(CASE WHEN t.TRN_QTY > 0 THEN %1 ELSE 0 END) AS PURQTY, "
                "SUM(CASE WHEN t.TRN_QTY > 0 THEN %2 + %3 ELSE 0 END) AS PUR_VALUE, "
                "SUM(CASE WHEN t.TRN_QTY < 0 THEN ABS(%1) ELSE 0 END) AS SALEQTY, "
                "SUM(CASE WHEN t.TRN_QTY < 0 THEN ABS(%2) - %3 ELSE 0 END) AS SALE_VALUE, "
                "SUM(%1) AS NET_QTY, %4 AS NET_VALUE, "
                "CASE WHEN t.OPTIONTYPE = 'FF' THEN CASE WHEN SUM(t.TRN_QTY) = 0 THEN 0 "
                "ELSE ABS(SUM(t.TRN_QTY * t.MULTIPLIER * %5)) END ELSE 0 END AS FUT_EXPO, "
                "CASE WHEN t.STRIKEPRICE > 0 THEN CASE WHEN SIGN(SUM(t.TRN_QTY)) < 0 "
                "THEN ABS(SUM(t.TRN_QTY * t.MULTIPLIER * %5)) ELSE 0 END ELSE 0 END AS OPT_EXPO, "
                "%5 AS CLOSE_RATE, "
                "CASE WHEN SUM(t.TRN_QTY) = 0 THEN 0 ELSE ROUND(ABS(SUM(%2 + %3)) / NULLIF(ABS(SUM(t.TRN_QTY * t.MULTIPLIER)), 0), 2) END "
                "AS AVGRATE, "
                "SUM(t.TRN_QTY) * t.MULTIPLIER * %5 + %4 AS MTM "
                "FROM {%6} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE ")
                .arg(q, v, brk, net, cp, tb.trades));
    // An inner join: a trade whose contract is not listed for its exchange drops out of the
    // report.
    if (tb.inContracts)
        pos.add(QStringLiteral("JOIN {CUCONTRACTS} c ON c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE "));
    // A left join keeps trades without a closing price; their close reads 0, so MTM equals the net
    // value. The date marker occurs three times here and takes closeDate, from and to in that
    // order.
    pos.add(QStringLiteral("LEFT JOIN {%1} r ON r.WDATE = %2 AND r.CONTNAME = t.SECURITYNAME AND r.EXCHANGE = t.EXCHANGE "
                           "AND COALESCE(r.STRIKEPRICE, 0) = COALESCE(t.STRIKEPRICE, 0) AND COALESCE(r.OPTIONTYPE, 'FF') = t.OPTIONTYPE "
                           "WHERE t.TRADE_DATE >= %2 AND t.TRADE_DATE <= %2")
                .arg(tb.prices, dp),
            {a.closeDate, a.from, a.to});
    if (!all)
        pos.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (a.expiry.isValid())
        pos.add(QStringLiteral(" AND t.EXPIRYDATE = %1").arg(dp), {a.expiry});
    if (!a.includeBfCf)
        pos.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('BF', 'CF')"));
    if (!a.client.isEmpty())
        pos.add(QStringLiteral(" AND p.PAR_CODE = ?"), {a.client});
    if (!a.instrumentPrefix.isEmpty())
        pos.add(QStringLiteral(" AND ")).add(startsWith(QStringLiteral("t.INSTRUMENT_TYPE"), a.instrumentPrefix));
    pos.add(a.scope.condition(QStringLiteral("p")));
    // The exchange is not a group key, so with "All" the same contract on two exchanges merges
    // into one row unless its closing price differs. Every condition on trades has to be added
    // before this line.
    pos.add(QStringLiteral(" GROUP BY t.CLIENTCODE, p.PAR_NAME, t.SECURITYNAME, t.STRIKEPRICE, t.MULTIPLIER, t.OPTIONTYPE, r.CLOSPRICE"));
    // Contracts with different lot sizes stay on separate rows.
    if (tb.inContracts)
        pos.add(QStringLiteral(", c.MKTLOT"));
    // Tests the raw quantity, not contracts. If both flags are set, openOnly wins.
    if (a.openOnly)
        pos.add(QStringLiteral(" HAVING SUM(t.TRN_QTY) <> 0"));
    else if (a.zeroOnly)
        pos.add(QStringLiteral(" HAVING SUM(t.TRN_QTY) = 0"));

    // The client's charges of the range, once per client.
    const QString exchangeOf = all ? QString() : QStringLiteral(" AND l.EXCHANGE = ?");
    // Must stay in step with exchangeOf: one marker and one value, or neither for "All".
    auto exchangeBind = [&] { return all ? QVariantList() : QVariantList{a.exchange}; };
    // The charge is posted to the exchange's tax account, and ETAX_CLIENT names the client it
    // belongs to. The code is a column name of CUPARA, which cannot be a bind, so it is written
    // into the text.
    auto taxAccount = [&](const char *code) {
        return Sql(QStringLiteral("SELECT l.ETAX_CLIENT AS CODE, SUM(COALESCE(l.CREDIT, 0)) AS AMOUNT FROM {PARTYTRN} l "
                                  "JOIN {CUPARA} x ON x.EXCHANGE = l.EXCHANGE AND x.%1 = l.PARTY_CD "
                                  "WHERE l.TRN_TYPE = 'F' AND l.TR_DATE >= %2 AND l.TR_DATE <= %2")
                       .arg(QLatin1String(code), dp),
                   {a.from, a.to})
            .add(exchangeOf, exchangeBind())
            .add(QStringLiteral(" AND l.ETAX_CLIENT IN (SELECT CODE FROM pos) GROUP BY l.ETAX_CLIENT"));
    };
    // Unlike the tax accounts, this is read from the debits of the client's own account.
    const Sql stt = Sql(QStringLiteral("SELECT l.PARTY_CD AS CODE, SUM(COALESCE(l.DEBIT, 0)) AS AMOUNT FROM {PARTYTRN} l "
                                       "WHERE l.BILLNO = 'FSTT' AND l.TR_DATE >= %1 AND l.TR_DATE <= %1")
                            .arg(dp),
                        {a.from, a.to})
                        .add(exchangeOf, exchangeBind())
                        .add(QStringLiteral(" AND l.PARTY_CD IN (SELECT CODE FROM pos) GROUP BY l.PARTY_CD"));
    // Every "F&OSTM" line of the client counts, with or without its note of the range.
    Sql other = Sql(QStringLiteral("SELECT l.PARTY_CD AS CODE, SUM(COALESCE(l.DEBIT, 0)) AS AMOUNT FROM {PARTYTRN} l "
                                   "LEFT JOIN {%1} n ON n.PARTY_CD = l.PARTY_CD AND n.CONTNO = l.BILLNO AND n.EXCHANGE = l.EXCHANGE "
                                   "AND n.PDATE >= %2 AND n.PDATE <= %2 WHERE l.SCRIPCD = 'F&OSTM'")
                        .arg(tb.noteRegister, dp),
                    {a.from, a.to});
    other.add(exchangeOf, exchangeBind()).add(QStringLiteral(" AND l.PARTY_CD IN (SELECT CODE FROM pos) GROUP BY l.PARTY_CD"));

    QStringList head = leading;
    // Charges are per client, not per contract: a client with three contracts and 40 of STT shows
    // 40 on three rows, so a total must take it once. A client without charges gets 0 through
    // COALESCE.
    head << QStringLiteral("A.CODE") << QStringLiteral("A.NAME") << QStringLiteral("A.SECURITYNAME") << QStringLiteral("A.STRK")
         << QStringLiteral("A.MULTIPLIER") << QStringLiteral("A.PURQTY") << QStringLiteral("A.PUR_VALUE") << QStringLiteral("A.SALEQTY")
         << QStringLiteral("A.SALE_VALUE") << QStringLiteral("A.NET_QTY") << QStringLiteral("A.NET_VALUE") << QStringLiteral("A.FUT_EXPO")
         << QStringLiteral("A.OPT_EXPO") << QStringLiteral("A.CLOSE_RATE") << QStringLiteral("A.AVGRATE") << QStringLiteral("A.MTM")
         << QStringLiteral("COALESCE(B.AMOUNT, 0) AS BROK") << QStringLiteral("COALESCE(N.AMOUNT, 0) AS NSETAX")
         << QStringLiteral("COALESCE(S.AMOUNT, 0) AS STT") << QStringLiteral("COALESCE(O.AMOUNT, 0) AS OTHER");
    Sql s(QStringLiteral("WITH pos AS ("));
    s.add(pos);
    // The leading columns stand after the CTE in the text, so their binds must follow those of pos
    // and precede those of the charge joins.
    s.add(QStringLiteral(") SELECT ") + head.join(QStringLiteral(", ")) + QStringLiteral(" FROM pos A"), leadingBinds);
    s.add(QStringLiteral(" LEFT JOIN (")).add(taxAccount("STAXCD")).add(QStringLiteral(") B ON B.CODE = A.CODE"));
    s.add(QStringLiteral(" LEFT JOIN (")).add(taxAccount("NSETAXCD")).add(QStringLiteral(") N ON N.CODE = A.CODE"));
    s.add(QStringLiteral(" LEFT JOIN (")).add(stt).add(QStringLiteral(") S ON S.CODE = A.CODE"));
    s.add(QStringLiteral(" LEFT JOIN (")).add(other).add(QStringLiteral(") O ON O.CODE = A.CODE"));
    // Keeps each client's rows together, which lets a reader spot where the repeated charges
    // change client.
    s.add(QStringLiteral(" ORDER BY A.CODE, A.SECURITYNAME, A.STRK, A.MULTIPLIER, A.CLOSE_RATE"));
    return {s.text, s.binds};
}

} // namespace kovra::positions
