/*
 * Lists the trades of one exchange over a range of days and writes them as delimited text or as a
 * sheet. tradeSource holds the joins and filters, and both checkTradeDetails and tradeDetails
 * build on it, so the check looks at the very trades that will be listed. tradeDetails runs the
 * check itself before it divides by the market lot. The writers take the finished table and pick
 * its values by the field names of tradeDetailColumns.
 */
#include "reports/TradeDetails.h"

#include "common/Lookups.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "report/Report.h"
#include "reports/TurnoverRule.h"

#include <QLocale>

namespace kovra::reports {

using positions::Sql;

namespace tradedetails {

// SQL for the exchange a trade was executed on, written against alias t. The joins to short codes
// and contracts and the contract note lookup all compare with it, so each statement using it must
// call the trades t.
const QString kExecuted = TurnoverRule::executedExchangeSql(QStringLiteral("t"));

// The trades of the request, from FROM on (without the select list).
Sql tradeSource(const TradeDetailRequest &r)
{
    // These are inner joins: a trade without a {CUPARTYMST_FIXES} row or a contract row for its
    // executed exchange is not listed. The text ends inside the WHERE clause, so callers can go on
    // with AND.
    Sql s(QStringLiteral(" FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = %1 "
                         "JOIN {CUCONTRACTS} k ON k.CONTNAME = t.SECURITYNAME AND k.EXCHANGE = %1 "
                         "WHERE t.TRADESTATUS = '11'")
              .arg(kExecuted));
    s.add(positions::executedOn(r.exchange));
    s.add(QStringLiteral(" AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ?"), {r.from, r.to});
    // One input is tried as client code and as short code, hence bound twice.
    if (!r.client.isEmpty())
        s.add(QStringLiteral(" AND (t.CLIENTCODE = ? OR f.SHORTCODE = ?)"), {r.client, r.client});
    // The clearing members of all exchanges are left out here, not just those of the requested
    // one, and the three fixed codes whatever {CUPARA} holds. A null in the subquery would make
    // NOT IN reject every trade.
    s.add(QStringLiteral(" AND t.CLIENTCODE NOT IN (SELECT m.COMCMID FROM {CUPARA} m WHERE m.COMCMID IS NOT NULL) "
                         "AND t.CLIENTCODE NOT IN ('CNSE', 'CBSE', 'CMCX')"));
    s.add(r.scope.condition(QStringLiteral("p")));
    return s;
}

// Text of one value for the delimited file; null becomes an empty field.
QString fieldText(const QVariant &v, const QString &pattern)
{
    if (v.isNull() || !v.isValid())
        return QString();
    // The pattern only serves to recognise a date column; the file has its own date form. The C
    // locale keeps the month names English on any machine: 5 March 2024 becomes 05-Mar-2024.
    if (pattern == QLatin1String("dd-MM-yyyy"))
        return QLocale::c().toString(v.toDate(), QStringLiteral("dd-MMM-yyyy"));
    // Number patterns such as "0.00" are not applied here; they matter to the sheet only.
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    return v.toString();
}

} // namespace tradedetails

using namespace tradedetails;

QList<StatementColumn> tradeDetailColumns()
{
    const QString lots = QStringLiteral("0"), rate = QStringLiteral("0.0000"), money = QStringLiteral("0.00");
    // Same order as tradeDetailFileHeader. A column added, dropped or moved here needs the same
    // change there, or the file's headings no longer stand over their values.
    return {{QStringLiteral("ORDER_TIME"), QStringLiteral("Order Time"), QString(), 12},
            {QStringLiteral("TRADE_TIME"), QStringLiteral("Trade Time"), QString(), 12},
            {QStringLiteral("TRADE_DATE"), QStringLiteral("Trade Date"), QStringLiteral("dd-MM-yyyy"), 12},
            {QStringLiteral("ORDERNO"), QStringLiteral("Order No."), QString(), 20},
            {QStringLiteral("TRADENO"), QStringLiteral("Trade No."), QString(), 14},
            {QStringLiteral("CONTNO"), QStringLiteral("Contract Note No."), QString(), 14},
            {QStringLiteral("CODE"), QStringLiteral("Party Code"), QString(), 12},
            {QStringLiteral("PAR_NAME"), QStringLiteral("Party Name"), QString(), 24},
            {QStringLiteral("SECURITYNAME"), QStringLiteral("Scrip Name"), QString(), 24},
            {QStringLiteral("PURQTY"), QStringLiteral("Pur. Qty(In Lot)"), QString(), 13, true},
            {QStringLiteral("SALEQTY"), QStringLiteral("Sale Qty(In Lot)"), QString(), 13, true},
            {QStringLiteral("TRN_QTY"), QStringLiteral("Total Qty(In Lot)"), QString(), 13, true},
            {QStringLiteral("TRADEPRICE"), QStringLiteral("Mkt Rate"), rate, 12},
            {QStringLiteral("NETPRICE"), QStringLiteral("Net Rate"), rate, 12},
            {QStringLiteral("TRN_BROK"), QStringLiteral("Brok"), money, 10}};
}

QStringList tradeDetailFileHeader()
{
    return {QStringLiteral("TRADE_ORDERTIME"), QStringLiteral("TRADE_TRADETIME"), QStringLiteral("TRADE_DATE"),
            QStringLiteral("ORDER_NO"), QStringLiteral("TRADE_NO"), QStringLiteral("CONTRACT_NOTE_NO"), QStringLiteral("CODE"),
            QStringLiteral("NAME"), QStringLiteral("SCRIP_NAME"), QStringLiteral("PURQTY"), QStringLiteral("SALEQTY"),
            QStringLiteral("TOTAL_QTY"), QStringLiteral("TRN_MKTRATE"), QStringLiteral("TRN_NETRATE"), QStringLiteral("TRN_BROK")};
}

void checkTradeDetails(db::Database &db, const TradeDetailRequest &r)
{
    // Comes first because the short code lookup and the lot check below both depend on the
    // exchange.
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo1"));
    checkDateRange(r.from, r.to, QStringLiteral("Text1"), QStringLiteral("Text2"));
    // The short code is looked up only if the input is not a client code. It has to exist on the
    // requested exchange.
    if (!r.client.isEmpty() && !ClientExists(db, r.client)
        && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST_FIXES} WHERE SHORTCODE = ? AND EXCHANGE = ?"), {r.client, r.exchange}))
        throw Refusal(QStringLiteral("Invalid Client Code! %1 is neither a client code nor a short code on %2.").arg(r.client, r.exchange),
                      QStringLiteral("Text3"));
    // MIN yields exactly one row: null if no trade has a zero lot, else the first such contract by
    // name, which is enough for the message.
    Sql s(QStringLiteral("SELECT MIN(t.SECURITYNAME)"));
    s.add(tradeSource(r));
    s.add(QStringLiteral(" AND k.MKTLOT = 0"));
    const QVariant contract = db.scalar(s.text, s.binds);
    if (!contract.isNull() && !contract.toString().isEmpty())
        throw Refusal(QStringLiteral("The market lot of the contract %1 on %2 is 0: its quantities cannot be shown in lots. "
                                     "Correct the contract master first.")
                          .arg(contract.toString(), r.exchange),
                      QStringLiteral("Text1"));
}

report::ReportTable tradeDetails(db::Database &db, const TradeDetailRequest &r)
{
    // Must run before the statement below, which divides by k.MKTLOT with no guard of its own. A
    // sale of 50 at a lot of 25 comes out as SALEQTY -2, PURQTY 0 and TRN_QTY -2: sales keep their
    // minus sign.
    checkTradeDetails(db, r);
    // One contract note number per trade, also when the client has a row of
    // the exchange and one without an exchange (read as NSE) for the day.
    Sql s(QStringLiteral("SELECT t.ORDER_TIME, t.TRADE_TIME, t.TRADE_DATE, t.ORDERNO, t.TRADENO, "
                         "(SELECT MIN(n.CONTNO) FROM {CUPARTYCONT} n WHERE n.PARTY_CD = t.CLIENTCODE AND n.PDATE = t.TRADE_DATE "
                         "AND COALESCE(n.EXCHANGE, 'NSE') = %1) AS CONTNO, "
                         "COALESCE(f.SHORTCODE, p.PAR_CODE) AS CODE, p.PAR_NAME, t.SECURITYNAME, "
                         "CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY / k.MKTLOT ELSE 0 END AS PURQTY, "
                         "CASE WHEN t.TRN_QTY < 0 THEN t.TRN_QTY / k.MKTLOT ELSE 0 END AS SALEQTY, "
                         "t.TRN_QTY / k.MKTLOT AS TRN_QTY, t.TRADEPRICE, t.NETPRICE, t.TRN_BROK")
              .arg(kExecuted));
    s.add(tradeSource(r));
    // TRN_SLNO comes last to settle trades that agree in all the fields before it.
    s.add(QStringLiteral(" ORDER BY COALESCE(f.SHORTCODE, p.PAR_CODE), t.SECURITYNAME, t.TRADE_TIME, t.TRADE_DATE, t.TRADENO, t.TRN_SLNO"));
    report::ReportTable t = positions::readPositionTable(
        db, s.text, s.binds,
        {QStringLiteral("PURQTY"), QStringLiteral("SALEQTY"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"),
         QStringLiteral("NETPRICE"), QStringLiteral("TRN_BROK")},
        {QStringLiteral("TRADE_DATE")});
    // Order and trade numbers as their digits.
    for (const QString &f : {QStringLiteral("ORDERNO"), QStringLiteral("TRADENO")}) {
        const int i = t.indexOf(f);
        // A null number stays null, and fieldText then writes it as an empty field.
        for (QVariantList &row : t.rows)
            if (!row[i].isNull())
                row[i] = row[i].toString();
    }
    return t;
}

QString tradeDetailText(const report::ReportTable &t)
{
    // The header line is written even if there are no trades.
    QString out = tradeDetailFileHeader().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    const QList<StatementColumn> cols = tradeDetailColumns();
    // Positions are looked up by name once, so the order of the select list need not follow the
    // order of the columns.
    QList<int> at;
    for (const StatementColumn &c : cols)
        at << t.indexOf(c.field);
    for (const QVariantList &row : t.rows) {
        QStringList fields;
        for (int c = 0; c < cols.size(); ++c)
            fields << report::csvField(fieldText(row.value(at[c]), cols[c].pattern));
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

void writeTradeDetailFile(const QString &path, const report::ReportTable &t)
{
    DocumentFile f(path);
    f.write(tradeDetailText(t).toLatin1());
    // The commit comes last, once the whole text has been handed over; the promise of a whole file
    // or none hangs on it.
    f.commit();
}

void writeTradeDetailSheet(const QString &path, const report::ReportTable &t)
{
    // The sheet takes headings and patterns from tradeDetailColumns, not the names of the file
    // header.
    writeSheet(path, QStringLiteral("TradeDetail"), tradeDetailColumns(), t);
}

} // namespace kovra::reports
