#include "contractnotes/CustodianReports.h"

#include "contractnotes/CustodianNotes.h"

#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace kovra::contractnotes {

namespace {

// The side's charges: every charge row of the side summed (normal and
// same-day brokerage rows alike).
const QString kSideCharges = QStringLiteral(
    "(SELECT EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, COALESCE(STRIKEPRICE, 0) AS STRIKE, BSFLAG, "
    "SUM(DEBIT) AS DEBIT, SUM(BROK) AS BROK, SUM(STAX) AS STAX, MAX(MKTRATE) AS MKTRATE, SUM(CUST_TRXN) AS CUST_TRXN, "
    "SUM(CUST_SEBI) AS CUST_SEBI, SUM(CUST_STAMP) AS CUST_STAMP FROM {CUST_CUCHARGES} "
    "GROUP BY EXCHANGE, TRADE_DATE, CLIENTCD, CONTNAME, OPTIONTYPE, COALESCE(STRIKEPRICE, 0), BSFLAG)");

QString cnWholeText(const QVariant &v)
{
    const auto d = Decimal::parse(v.toString());
    return d ? d->toString() : v.toString();
}

} // namespace

const QString kCustodianCsvHeader =
    QStringLiteral("Clientcode,Client name,Trade Date,Contract,Strike Price,Option Type,Buy/Sell,Qty,Trade Price,Turnover ,"
                   "Brokerage,Trxn Charges,Sebi Fee,Gst,Total Charges,Contract No,Stamp Duty");

report::ReportTable CustodianChargesTable(db::Database &db, const QString &exchange, const QDate &date, const QString &client)
{
    QString sql = QStringLiteral(
                      "SELECT fc.TRADE_DATE, fc.CLIENTCODE, p.PAR_NAME, fc.SYMBOL, fc.EXPIRYDATE, fc.SECURITYNAME, fc.OPTIONTYPE, "
                      "COALESCE(fc.STRIKEPRICE, 0) AS STRIKE, fc.INSTRUMENT_TYPE, "
                      "CASE WHEN fc.TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END AS SIDE, "
                      "SUM(CASE WHEN fc.TRN_QTY > 0 THEN fc.TRN_QTY ELSE 0 END) AS BUYQTY, "
                      "SUM(CASE WHEN fc.TRN_QTY < 0 THEN 0 - fc.TRN_QTY ELSE 0 END) AS SALEQTY, "
                      "SUM(fc.TRN_QTY * fc.TRADEPRICE) AS QV, MIN(fc.TRADE_TIME) AS TRADE_TIME, MIN(fc.TRADENO) AS TRADENO, "
                      "MIN(fc.ORDER_TIME) AS ORDER_TIME, MIN(fc.ORDERNO) AS ORDERNO, cst.DEBIT, cst.BROK, cst.STAX, cp.CONTSLNO, "
                      "p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.ITAXNO, p.CITY, p.STATE, p.PINCODE, pa.PANNO, "
                      "cst.MKTRATE, cst.CUST_TRXN, cst.CUST_SEBI, cst.CUST_STAMP "
                      "FROM {CUCTRNMAST} fc "
                      "JOIN {CUCPARTYCONT} cp ON cp.EXCHANGE = fc.EXCHANGE AND cp.PDATE = fc.TRADE_DATE AND cp.PARTY_CD = fc.CLIENTCODE "
                      "AND cp.CONTNAME = fc.SECURITYNAME AND cp.OPTIONTYPE = fc.OPTIONTYPE AND cp.STRIKEPRICE = COALESCE(fc.STRIKEPRICE, 0) "
                      "AND cp.BSFLAG = CASE WHEN fc.TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END "
                      "JOIN {CUPARTYMST} p ON p.PAR_CODE = fc.CLIENTCODE "
                      "JOIN {CUPARA} pa ON pa.EXCHANGE = fc.EXCHANGE "
                      "LEFT JOIN %1 cst ON cst.EXCHANGE = fc.EXCHANGE AND cst.TRADE_DATE = fc.TRADE_DATE AND cst.CLIENTCD = fc.CLIENTCODE "
                      "AND cst.CONTNAME = fc.SECURITYNAME AND cst.OPTIONTYPE = fc.OPTIONTYPE AND cst.STRIKE = COALESCE(fc.STRIKEPRICE, 0) "
                      "AND cst.BSFLAG = CASE WHEN fc.TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END "
                      "WHERE fc.TRADE_DATE = ? AND fc.EXCHANGE = ? AND COALESCE(fc.TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL') "
                      "AND fc.TRN_QTY <> 0")
                      .arg(kSideCharges);
    QVariantList binds{date, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND fc.CLIENTCODE = ?");
        binds << client;
    }
    sql += QStringLiteral(" GROUP BY fc.TRADE_DATE, fc.CLIENTCODE, p.PAR_NAME, fc.SYMBOL, fc.EXPIRYDATE, fc.SECURITYNAME, "
                          "fc.OPTIONTYPE, COALESCE(fc.STRIKEPRICE, 0), fc.INSTRUMENT_TYPE, CASE WHEN fc.TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END, "
                          "cst.DEBIT, cst.BROK, cst.STAX, cp.CONTSLNO, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.ITAXNO, "
                          "p.CITY, p.STATE, p.PINCODE, pa.PANNO, cst.MKTRATE, cst.CUST_TRXN, cst.CUST_SEBI, cst.CUST_STAMP "
                          "ORDER BY fc.CLIENTCODE, fc.SECURITYNAME, COALESCE(fc.STRIKEPRICE, 0), fc.OPTIONTYPE, cp.CONTSLNO");
    report::ReportTable t;
    t.fields = {QStringLiteral("TRADE_DATE"), QStringLiteral("CLIENTCODE"), QStringLiteral("PAR_NAME"), QStringLiteral("SYMBOL"),
                QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("OPTIONTYPE"),
                QStringLiteral("STRIKEPRICE"), QStringLiteral("QTY"), QStringLiteral("BUYQTY"), QStringLiteral("SALEQTY"),
                QStringLiteral("VALUE"), QStringLiteral("TRADE_TIME"), QStringLiteral("TRADENO"), QStringLiteral("ORDER_TIME"),
                QStringLiteral("ORDERNO"), QStringLiteral("BROK_STAX"), QStringLiteral("BROK"), QStringLiteral("STAX"),
                QStringLiteral("CONTSLNO"), QStringLiteral("PAR_ADD1"), QStringLiteral("PAR_ADD2"), QStringLiteral("PAR_ADD3"),
                QStringLiteral("PAR_ADD4"), QStringLiteral("ITAXNO"), QStringLiteral("CITY"), QStringLiteral("STATE"),
                QStringLiteral("PINCODE"), QStringLiteral("STAXREGNO"), QStringLiteral("PANNO"), QStringLiteral("TOTALSTT"),
                QStringLiteral("SETTNO"), QStringLiteral("Contract"), QStringLiteral("MKTRATE"), QStringLiteral("MAPIN"),
                QStringLiteral("CUST_TRXN"), QStringLiteral("CUST_SEBI"), QStringLiteral("CUST_STAMP")};
    auto q = db.query(sql, binds);
    while (q.next()) {
        const bool buy = q.text(9) == QLatin1String("BUY");
        const Decimal buyQty = q.decimal(10), saleQty = q.decimal(11);
        const QDate expiry = q.date(4);
        const QString order = cnWholeText(q.value(16));
        QVariantList r;
        r << q.date(0) << q.text(1) << q.text(2) << q.text(3) << expiry << q.text(5) << q.text(6)
          << QVariant::fromValue(q.decimal(7))
          << QString((buy ? buyQty : saleQty).toString() + (buy ? QStringLiteral("   Buy") : QStringLiteral("   Sale")))
          << QVariant::fromValue(buyQty) << QVariant::fromValue(saleQty) << QVariant::fromValue(q.decimal(12).abs())
          << q.text(13) << cnWholeText(q.value(14)) << q.text(15) << order.right(8);
        for (int i = 17; i <= 19; ++i)
            r << (q.isNull(i) ? QVariant() : QVariant::fromValue(q.decimal(i)));
        r << q.integer(20);
        for (int i = 21; i <= 28; ++i)
            r << q.text(i);
        r << QString() << q.text(29) << QVariant::fromValue(Decimal()) << CustodianSettlementNo(expiry)
          << QString(q.text(3) + QLocale::c().toString(expiry, QStringLiteral("yyMMM")).toUpper() + q.text(8).left(3));
        for (int i = 30; i <= 33; ++i)
            r << (q.isNull(i) ? QVariant() : QVariant::fromValue(q.decimal(i)));
        r.insert(34, QString()); // MAPIN before the three charges
        t.rows << r;
    }
    return t;
}

report::ReportLayout CustodianChargesLayout(const QString &exchange, const QDate &date)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("CONTFO_CUST_RP");
    l.title = QStringLiteral("Custodian Contract Note");
    l.setText(QStringLiteral("Exchange"), exchange);
    l.setText(QStringLiteral("Trade Date"), date.toString(QStringLiteral("dd-MM-yyyy")));
    l.linesPerPage = 42;
    l.columns = {{QStringLiteral("CONTSLNO"), QStringLiteral("Cont.No"), 7, Align::Right, QString(), false},
                 {QStringLiteral("SECURITYNAME"), QStringLiteral("Contract"), 24, Align::Left, QString(), false},
                 {QStringLiteral("STRIKEPRICE"), QStringLiteral("Strike"), 9, Align::Right, QStringLiteral("0.00"), false},
                 {QStringLiteral("OPTIONTYPE"), QStringLiteral("Opt"), 3, Align::Left, QString(), false},
                 {QStringLiteral("QTY"), QStringLiteral("Quantity"), 14, Align::Right, QString(), false},
                 {QStringLiteral("MKTRATE"), QStringLiteral("Rate"), 11, Align::Right, QStringLiteral("0.0000"), false},
                 {QStringLiteral("VALUE"), QStringLiteral("Value"), 14, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("BROK"), QStringLiteral("Brokerage"), 11, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("CUST_TRXN"), QStringLiteral("Trxn.Chrg"), 10, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("CUST_SEBI"), QStringLiteral("SEBI"), 8, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("CUST_STAMP"), QStringLiteral("Stamp"), 8, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("BROK_STAX"), QStringLiteral("Total Chrg"), 11, Align::Right, QStringLiteral("0.00"), true}};
    l.groups = {{QStringLiteral("CLIENTCODE"), QStringLiteral("Client : {value}"), QStringLiteral("Total {value}"), QString()}};
    return l;
}

const QStringList &CustodianGridHeadings()
{
    static const QStringList h{QStringLiteral("Code"),        QStringLiteral("Name"),       QStringLiteral("Symbol"),
                               QStringLiteral("Expiry Date"), QStringLiteral("Strike Price"), QStringLiteral("Option Type"),
                               QStringLiteral("Qty"),         QStringLiteral("Mkt Rate"),   QStringLiteral("Value"),
                               QStringLiteral("Brok"),        QStringLiteral("Trxn. Chrg"), QStringLiteral("SEBI"),
                               QStringLiteral("Stamp")};
    return h;
}

QList<QVariantList> CustodianChargesGrid(db::Database &db, const QString &exchange, const QDate &date, const QString &client)
{
    const report::ReportTable t = CustodianChargesTable(db, exchange, date, client);
    auto at = [&](const QVariantList &r, const char *f) { return r.value(t.indexOf(QString::fromLatin1(f))); };
    QList<QVariantList> out;
    for (const QVariantList &r : t.rows) {
        const Decimal qty = Decimal::fromVariant(at(r, "BUYQTY")) - Decimal::fromVariant(at(r, "SALEQTY"));
        const Decimal rate = Decimal::fromVariant(at(r, "MKTRATE"));
        auto money = [&](const char *f) { return QVariant(Decimal::fromVariant(at(r, f)).toFixed(2)); };
        out << QVariantList{at(r, "CLIENTCODE"), at(r, "PAR_NAME"), at(r, "SYMBOL"),
                            at(r, "EXPIRYDATE").toDate().toString(QStringLiteral("dd-MM-yyyy")), at(r, "STRIKEPRICE"),
                            at(r, "OPTIONTYPE"), QVariant::fromValue(qty), QVariant::fromValue(rate),
                            QVariant::fromValue((qty * rate).roundHalfAway(2)), at(r, "BROK_STAX"), money("CUST_TRXN"),
                            money("CUST_SEBI"), money("CUST_STAMP")};
    }
    return out;
}

QString CustodianCsvPath(const QString &folder, const QString &exchange, const QDate &date)
{
    return QDir(folder).filePath(checkedPathPart(exchange, QStringLiteral("exchange"))
                                 + (date.isValid() ? date.toString(QStringLiteral("ddMMyyyy")) : QString()) + QStringLiteral(".csv"));
}

int ExportCustodianChargesCsv(db::Database &db, const QString &exchange, const QDate &date, const QString &client,
                              const QString &path)
{
    auto q = db.query(QStringLiteral(
                          "SELECT c.CLIENTCD, p.PAR_NAME, c.TRADE_DATE, c.CONTNAME, COALESCE(c.STRIKEPRICE, 0), c.OPTIONTYPE, c.BSFLAG, "
                          "SUM(c.CUST_QTY), MAX(c.MKTRATE), SUM(c.TURNOVER), SUM(c.BROK), SUM(c.CUST_TRXN), SUM(c.CUST_SEBI), "
                          "SUM(COALESCE(c.CGST, 0) + COALESCE(c.SGST, 0) + COALESCE(c.IGST, 0) + COALESCE(c.UTT, 0) "
                          "+ COALESCE(c.TRXN_CHRG_CGST, 0) + COALESCE(c.TRXN_CHRG_SGST, 0) + COALESCE(c.TRXN_CHRG_IGST, 0) "
                          "+ COALESCE(c.TRXN_CHRG_UTT, 0) + COALESCE(c.SEBI_CHRG_CGST, 0) + COALESCE(c.SEBI_CHRG_SGST, 0) "
                          "+ COALESCE(c.SEBI_CHRG_IGST, 0) + COALESCE(c.SEBI_CHRG_UTT, 0)), SUM(c.CUST_STAMP), cp.CONTNO "
                          "FROM {CUST_CUCHARGES} c JOIN {CUPARTYMST} p ON p.PAR_CODE = c.CLIENTCD "
                          "LEFT JOIN {CUCPARTYCONT} cp ON cp.EXCHANGE = c.EXCHANGE AND cp.PARTY_CD = c.CLIENTCD "
                          "AND cp.PDATE = c.TRADE_DATE AND cp.CONTNAME = c.CONTNAME AND cp.STRIKEPRICE = COALESCE(c.STRIKEPRICE, 0) "
                          "AND cp.OPTIONTYPE = c.OPTIONTYPE AND cp.BSFLAG = c.BSFLAG "
                          "WHERE c.EXCHANGE = ? AND c.TRADE_DATE = ? AND c.CLIENTCD = ? "
                          "GROUP BY c.CLIENTCD, p.PAR_NAME, c.TRADE_DATE, c.CONTNAME, COALESCE(c.STRIKEPRICE, 0), c.OPTIONTYPE, "
                          "c.BSFLAG, cp.CONTNO ORDER BY c.CONTNAME, COALESCE(c.STRIKEPRICE, 0), c.OPTIONTYPE, c.BSFLAG"),
                      {exchange, date, client});
    QStringList lines;
    while (q.next()) {
        auto num = [&](int i) { return q.isNull(i) ? QString() : q.decimal(i).toString(); };
        QStringList f{q.text(0), q.text(1), q.date(2).toString(QStringLiteral("dd-MM-yyyy")), q.text(3), num(4), q.text(5),
                      q.text(6), num(7), num(8), num(9), num(10), num(11), num(12), num(13)};
        // the total of charges needs every part
        const bool whole = !q.isNull(10) && !q.isNull(11) && !q.isNull(12) && !q.isNull(14);
        f << (whole ? (q.decimal(10) + q.decimal(11) + q.decimal(12) + q.decimal(13) + q.decimal(14)).toString() : QString())
          << q.text(15) << num(14);
        for (QString &v : f)
            v = report::csvField(v);
        lines << f.join(QLatin1Char(','));
    }
    if (lines.isEmpty())
        return 0;
    QByteArray text = kCustodianCsvHeader.toLatin1() + "\r\n";
    for (const QString &l : lines)
        text += l.toLatin1() + "\r\n";
    writeDocument(path, text);
    return int(lines.size());
}

} // namespace kovra::contractnotes
