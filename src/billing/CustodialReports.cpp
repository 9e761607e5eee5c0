// The custodial charges reports, as declared in CustodialReports.h: read
// only, amounts kept exact to the four places the charge rows store.
#include "billing/CustodialReports.h"

#include "billing/CustodialShared.h"
#include "db/Database.h"

namespace kovra::billing {

using custodial::kNotForward;

// Joins each trade to the charge rows summed for its contract side, so several trades on one side
// each show that side's whole amounts: the charge columns must not be added up over the rows. The
// exchange is only part of the join, so trades of different exchanges can come back together. The
// joins are inner: a trade without a charge row of its side, or without a client master row, is
// left out.
db::Query CustodialChargesDetail(db::Database &db, const QDate &from, const QDate &to, const QString &client)
{
    QVariantList binds{from, to};
    // Charge rows with no side, as when brokerage is taken from the trades, match no trade and are
    // dropped. Option type and strike are coalesced on both sides because NULL never equals NULL
    // in SQL. A sale adds a rounded share of its own value to the side's debit: 50 sold at 120.50
    // is 6025, giving 0.60 for a FUT instrument and 3.01 for another; a buy adds nothing.
    QString sql = QStringLiteral(
        // The field names head the grid's columns: quoted, so that both engines keep their case.
        "SELECT A.CLIENTCODE AS \"CLIENTCODE\", B.PAR_NAME AS \"PAR_NAME\", A.TRADE_DATE AS \"TRADE_DATE\", A.SYMBOL AS \"SYMBOL\", "
        "A.EXPIRYDATE AS \"EXPIRYDATE\", A.STRIKEPRICE AS \"STRIKEPRICE\", A.OPTIONTYPE AS \"OPTIONTYPE\", C.BSFLAG AS \"BSIND\", "
        "ABS(A.TRN_QTY) AS \"TRN_QTY\", A.TRADEPRICE AS \"TRADEPRICE\", C.TURNOVER AS \"TURNOVER\", C.BROK AS \"BROK\", "
        "C.GST_ON_BROK AS \"GST_ON_BROK\", C.TRXN_CHRG AS \"TRXN_CHRG\", C.GST_ON_TRXN AS \"GST_ON_TRXN\", C.STAMP_DUTY AS \"STAMP_DUTY\", "
        "C.SEBI_CHRG AS \"SEBI_CHRG\", C.DEBIT + CASE WHEN A.TRN_QTY < 0 THEN ROUND(ABS(A.TRN_QTY * A.TRADEPRICE) * "
        "CASE WHEN SUBSTR(A.INSTRUMENT_TYPE, 1, 3) = 'FUT' THEN 0.0001 ELSE 0.0005 END, 2) ELSE 0 END AS \"TOTAL_CHARGES\" "
        "FROM {CUCTRNMAST} A JOIN {CUPARTYMST} B ON B.PAR_CODE = A.CLIENTCODE "
        "JOIN (SELECT EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, STRIKEPRICE, BSFLAG, SUM(COALESCE(TURNOVER, 0)) AS TURNOVER, "
        "SUM(COALESCE(BROK, 0)) AS BROK, SUM(COALESCE(CGST, 0) + COALESCE(SGST, 0) + COALESCE(IGST, 0) + COALESCE(UTT, 0)) AS GST_ON_BROK, "
        "SUM(COALESCE(CUST_TRXN, 0)) AS TRXN_CHRG, SUM(COALESCE(TRXN_CHRG_CGST, 0) + COALESCE(TRXN_CHRG_SGST, 0) + "
        "COALESCE(TRXN_CHRG_IGST, 0) + COALESCE(TRXN_CHRG_UTT, 0)) AS GST_ON_TRXN, SUM(COALESCE(CUST_STAMP, 0)) AS STAMP_DUTY, "
        "SUM(COALESCE(CUST_SEBI, 0)) AS SEBI_CHRG, SUM(COALESCE(DEBIT, 0)) AS DEBIT FROM {CUST_CUCHARGES} "
        "WHERE TRADE_DATE >= ? AND TRADE_DATE <= ? AND BSFLAG IS NOT NULL "
        "GROUP BY EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, STRIKEPRICE, BSFLAG) C "
        "ON C.EXCHANGE = A.EXCHANGE AND C.TRADE_DATE = A.TRADE_DATE AND C.CLIENTCD = A.CLIENTCODE AND C.CONTNAME = A.SECURITYNAME "
        "AND COALESCE(C.OPTIONTYPE, ' ') = COALESCE(A.OPTIONTYPE, ' ') AND COALESCE(C.STRIKEPRICE, 0) = COALESCE(A.STRIKEPRICE, 0) "
        "AND C.BSFLAG = CASE WHEN A.TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END "
        "WHERE A.TRADE_DATE >= ? AND A.TRADE_DATE <= ? AND A.CLIENTCODE <> 'CQUILD' AND ");
    // The text so far ends in AND, so this must be a bare condition.
    sql += kNotForward;
    // The placeholders are positional: the first pair of dates limits the summed charge rows, this
    // second pair the trades, and the client's code, if given, must come last.
    binds << from << to;
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.CLIENTCODE = ?");
        binds << client.trimmed();
    }
    sql += QStringLiteral(" ORDER BY A.TRADE_DATE, A.CLIENTCODE, A.SECURITYNAME, A.TRN_SLNO");
    return db.query(sql, binds);
}

const QStringList &CustodialSummaryHeadings()
{
    // Built once and shared by reference. The order follows the members of CustodialSummaryRow,
    // except that the last heading goes with totalWithGst(), as charges holds no GST.
    static const QStringList h{QStringLiteral("Trade Date"), QStringLiteral("Exchange"), QStringLiteral("Party Code"), QStringLiteral("Party Name"),
                               QStringLiteral("Brok."), QStringLiteral("Turnover Charge"), QStringLiteral("Stamp Duty"), QStringLiteral("SEBI Fees"),
                               QStringLiteral("Trxn_Chrg_CGST"), QStringLiteral("Trxn_Chrg_SGST"), QStringLiteral("Trxn_Chrg_IGST"),
                               QStringLiteral("Trxn_Chrg_UTT"), QStringLiteral("FutTurn"), QStringLiteral("OptTurn"), QStringLiteral("Turnover"),
                               QStringLiteral("Turnover_Strike"), QStringLiteral("Total Charges with GST")};
    return h;
}

// A client with both futures and options on a day gets two rows, one per class. The client filter
// narrows the fixed conditions, so asking for "CNSE" itself gives no rows.
QList<CustodialSummaryRow> CustodialChargesSummary(db::Database &db, const QString &exchange, const QDate &from, const QDate &to,
                                                   const QString &client)
{
    QList<CustodialSummaryRow> out;
    if (!from.isValid() || !to.isValid())
        return out;
    QVariantList binds{from, to, exchange};
    // The four tax sums each take in the GST on transaction charge, brokerage and SEBI fee; the
    // last sum leaves tax out. Brokerage 100, transaction 20, stamp 5 and SEBI 1 give charges of
    // 126, and with CGST 9 and SGST 9 totalWithGst() gives 144. Each part is coalesced, since one
    // NULL would void its row's whole addition.
    QString sql = QStringLiteral(
        "SELECT C.TRADE_DATE, C.CLIENTCD, P.PAR_NAME, SUBSTR(C.CONTNAME, 1, 3), SUM(COALESCE(C.BROK, 0)), SUM(COALESCE(C.CUST_TRXN, 0)), "
        "SUM(COALESCE(C.CUST_STAMP, 0)), SUM(COALESCE(C.CUST_SEBI, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_CGST, 0) + COALESCE(C.CGST, 0) + COALESCE(C.SEBI_CHRG_CGST, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_SGST, 0) + COALESCE(C.SGST, 0) + COALESCE(C.SEBI_CHRG_SGST, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_IGST, 0) + COALESCE(C.IGST, 0) + COALESCE(C.SEBI_CHRG_IGST, 0)), "
        "SUM(COALESCE(C.TRXN_CHRG_UTT, 0) + COALESCE(C.UTT, 0) + COALESCE(C.SEBI_CHRG_UTT, 0)), "
        "SUM(COALESCE(C.TURNOVER, 0)), SUM(COALESCE(C.TURNOVER_STRIKE, 0)), "
        "SUM(COALESCE(C.BROK, 0) + COALESCE(C.CUST_TRXN, 0) + COALESCE(C.CUST_STAMP, 0) + COALESCE(C.CUST_SEBI, 0)) "
        "FROM {CUST_CUCHARGES} C JOIN {CUPARTYMST} P ON P.PAR_CODE = C.CLIENTCD "
        "WHERE C.TRADE_DATE >= ? AND C.TRADE_DATE <= ? AND C.EXCHANGE = ? AND C.CLIENTCD <> 'CNSE'");
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND C.CLIENTCD = ?");
        binds << client.trimmed();
    }
    // The name is grouped too because it is selected without an aggregate.
    sql += QStringLiteral(" GROUP BY C.TRADE_DATE, SUBSTR(C.CONTNAME, 1, 3), C.CLIENTCD, P.PAR_NAME "
                          "ORDER BY C.TRADE_DATE, C.CLIENTCD, SUBSTR(C.CONTNAME, 1, 3)");
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        CustodialSummaryRow row;
        row.tradeDate = q.date(0);
        // Not selected: the WHERE clause holds the rows to this one exchange.
        row.exchange = exchange;
        row.client = q.text(1);
        row.name = q.text(2);
        const QString kind = q.text(3);
        // Amounts of a day and client sum a few stored values, the charges
        // among them kept to four places: four places recover them exactly.
        auto money = [&](int i) { return q.decimal(i).roundHalfAway(4); };
        // Read by position, 4 to 14 in SELECT order: a column added in the middle of the query
        // shifts those after it.
        row.brok = money(4);
        row.transaction = money(5);
        row.stamp = money(6);
        row.sebi = money(7);
        row.cgst = money(8);
        row.sgst = money(9);
        row.igst = money(10);
        row.utt = money(11);
        row.turnover = money(12);
        row.turnoverStrike = money(13);
        row.charges = money(14);
        // The class is the first three letters of the contract name. Any other prefix leaves both
        // split figures at their default, while turnover still holds the sum.
        if (kind == QLatin1String("FUT"))
            row.futTurnover = row.turnover;
        else if (kind == QLatin1String("OPT"))
            row.optTurnover = row.turnover;
        out.append(row);
    }
    return out;
}

} // namespace kovra::billing
