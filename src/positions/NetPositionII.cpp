/*
 * Builds the client-wise net position for one exchange, either as on one business date or over a
 * date range. The as-on path writes its own SQL that sums trade rows into one line per client and
 * contract group, while the range path hands its filters to the shared range statement. Both query
 * builders check the choices before they build anything, so a refusal leaves as an exception with
 * no statement made. The report function picks the path by the as-on flag, runs the query into a
 * table and pairs it with a layout whose columns carry the query's aliases.
 */
#include "positions/NetPositionII.h"

#include "charges/TaxMasters.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/RangeStatement.h"

namespace kovra::positions {

using report::Align;
using report::ReportColumn;
using report::textColumn;
using report::ReportLayout;

// Throws at the first failure and returns nothing, so the order of the tests decides which message
// the user sees. The as-on flag matters here: the end date and the tax accounts are tested only
// when it is off.
void checkNetPosIIArgs(db::Database &db, const NetPosIIArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Enter the Business Date (dd-mm-yyyy)."), QStringLiteral("Text1"));
    if (!a.asOn) {
        if (!a.to.isValid())
            throw Refusal(QStringLiteral("Enter the Date(To) (dd-mm-yyyy)."), QStringLiteral("Text2"));
        // Equal dates pass, so a range may be a single day.
        if (a.to < a.from)
            throw Refusal(QStringLiteral("Invalid Date Range! The Date(To) %1 is before the Business Date %2.")
                              .arg(DateText::format(a.to), DateText::format(a.from)),
                          QStringLiteral("Text2"));
    }
    auto q = db.query(QStringLiteral("SELECT STAXCD, NSETAXCD FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange});
    if (!q.next())
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
    // The range report needs both accounts. Text of spaces counts as not set, because both values
    // are trimmed before the test.
    if (!a.asOn && (q.text(0).trimmed().isEmpty() || q.text(1).trimmed().isEmpty()))
        throw Refusal(QStringLiteral("The service tax and transaction tax accounts of the exchange \"%1\" are not set.").arg(a.exchange),
                      QStringLiteral("Combo1"));
}

namespace posII {

// Gives the leading text of INSTRUMENT_TYPE to filter on. Both ends at the empty string, which the
// as-on query reads as no filter; an enumerator added without its own case would end there too.
QString instrumentPrefix(NetPosIIArgs::Instruments i)
{
    switch (i) {
    case NetPosIIArgs::Instruments::Futures: return QStringLiteral("FUT");
    case NetPosIIArgs::Instruments::Options: return QStringLiteral("OPT");
    case NetPosIIArgs::Instruments::Both: break;
    }
    return QString();
}

} // namespace posII

BuiltQuery netPosIIAsOnQuery(db::Database &db, const NetPosIIArgs &a)
{
    checkNetPosIIArgs(db, a);
    const QString dp = db.dialect().dateParam();
    // The service tax percent of the business date, as a rate.
    const Decimal staxPer = charges::GetStaxPer(db, a.from, a.exchange);
    // The quantity shown is UNIT when it is filled and not zero, else TRN_QTY. Values, MTM and the
    // average rate always work on TRN_QTY, so the two measures must not be swapped.
    const QString qq = QStringLiteral("(CASE WHEN t.UNIT IS NOT NULL AND t.UNIT <> 0 THEN t.UNIT ELSE t.TRN_QTY END)");
    // Carries the sign of TRN_QTY: positive for a purchase, negative for a sale. That is why the
    // sale side takes ABS of it.
    const QString v = QStringLiteral("(t.TRN_QTY * t.TRADEPRICE * t.MULTIPLIER)");
    const QString brk = QStringLiteral("COALESCE(t.TRN_BROK, 0)");
    // A contract with no price row on the closing date closes at 0, so its MTM is the net value
    // alone.
    const QString cp = QStringLiteral("COALESCE(r.CLOSPRICE, 0)");
    // Money paid is negative and money received positive, with brokerage a cost on both sides.
    // Buying 10 at 100 with multiplier 1 and brokerage 5 gives -1005; selling 10 at 110 with
    // brokerage 5 gives 1100 - 5 = 1095; together 90. With nothing left open the MTM is that 90.
    // Had only the purchase been made and the close were 104, it would be 1040 - 1005 = 35.
    const QString net = QStringLiteral("SUM(CASE WHEN t.TRN_QTY > 0 THEN 0 - (%1 + %2) ELSE ABS(%1) - %2 END)").arg(v, brk);
    // The binds must follow the order of the placeholders in the text: exchange, business date,
    // closing date, service tax percent, then the closing date again in the price join. The
    // average rate is net of sales and 0 for a flat position: +10 at 100 and -4 at 110 give 560 /
    // 6 = 93.33. All markers are filled by one arg call, so text inserted for one marker is not
    // searched for others.
    Sql s(QStringLiteral("SELECT CAST(? AS VARCHAR(10)) AS EXCHANGE, %1 AS FDATE, %1 AS CLOSDATE, t.CLIENTCODE AS CODE, "
                         "p.PAR_NAME AS NAME, t.SYMBOL, t.EXPIRYDATE, t.EXCHANGE, t.MULTIPLIER, "
                         "SUM(CASE WHEN %2 > 0 THEN %2 ELSE 0 END) AS PURQTY, "
                         "SUM(CASE WHEN t.TRN_QTY > 0 THEN %3 + %4 ELSE 0 END) AS PUR_VALUE, "
                         "SUM(CASE WHEN %2 < 0 THEN ABS(%2) ELSE 0 END) AS SALEQTY, "
                         "SUM(CASE WHEN t.TRN_QTY < 0 THEN ABS(%3) - %4 ELSE 0 END) AS SALE_VALUE, "
                         "SUM(%2) AS NET_QTY, %5 AS NET_VALUE, "
                         "CASE WHEN t.OPTIONTYPE = 'FF' THEN CASE WHEN SUM(t.TRN_QTY) = 0 THEN 0 ELSE ABS(SUM(t.TRN_QTY * %6)) END "
                         "ELSE 0 END AS FUT_EXPO, "
                         "CASE WHEN SUM(t.TRN_QTY) = 0 THEN 0 ELSE ROUND(ABS(SUM(t.TRN_QTY * t.NETPRICE)) / ABS(SUM(t.TRN_QTY)), 2) END "
                         "AS AVGRATE, %6 AS CLOSE_RATE, "
                         // the closing value counts the multiplier as the values do
                         "SUM(t.TRN_QTY) * %6 * t.MULTIPLIER + %5 AS MTM, SUM(%4) AS BROK, "
                         "SUM(%4) * %7 / 100 AS STAX, "
                         "SUM(CASE WHEN t.TRADESTATUS IN ('11', '12') THEN ABS(t.TRN_QTY) * t.TRADEPRICE * t.MULTIPLIER ELSE 0 END) "
                         "AS TURNOVER, COALESCE(fee.FEE, 0) AS TURNPER "
                         "FROM {CUTRNMAST} t LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         // the price of the contract and exchange; an option's name is shared by its strikes
                         // and types, so an option takes the price of its own strike and type
                         "LEFT JOIN {CUDAILYPRICE} r ON r.CONTNAME = t.SECURITYNAME AND r.EXCHANGE = t.EXCHANGE AND r.WDATE = %1 "
                         "AND (t.INSTRUMENT_TYPE NOT LIKE 'OPT%' OR (COALESCE(r.STRIKEPRICE, 0) = COALESCE(t.STRIKEPRICE, 0) "
                         "AND r.OPTIONTYPE = t.OPTIONTYPE)) ")
              .arg(dp, qq, v, brk, net, cp, db.dialect().numericParam()),
          {a.exchange, a.from, a.closeDate, QVariant::fromValue(staxPer), a.closeDate});
    // One fee rate per client: its own current row, else the exchange's current common row.
    const QDate current(2050, 12, 31);
    // The rate applies only to clients marked 'C'; the others, and clients with no row here, get
    // 0. MAX with GROUP BY leaves one row per client, and the common rate is an aggregate without
    // GROUP BY, which returns exactly one row even when nothing matches. Joining it on 1 = 1
    // therefore neither repeats nor drops clients. More than one row per client would multiply
    // every sum of the outer query.
    s.add(QStringLiteral("LEFT JOIN (SELECT f.PARTY_CD, CASE WHEN f.TRANSACTIONFEEAPPLIED = 'C' THEN COALESCE(mc.RATE, mx.RATE, 0) "
                         "ELSE 0 END AS FEE FROM {CUPARTYMST_FIXES} f "
                         "LEFT JOIN (SELECT CLIENTCODE, MAX(TRANSACTION_FEE_PERLAKH) AS RATE FROM {MARGINTABLE} WHERE EXCHANGE = ? "
                         "AND DATETO = %1 AND CLIENTCODE IS NOT NULL GROUP BY CLIENTCODE) mc ON mc.CLIENTCODE = f.PARTY_CD "
                         "LEFT JOIN (SELECT MAX(TRANSACTION_FEE_PERLAKH) AS RATE FROM {MARGINTABLE} WHERE EXCHANGE = ? "
                         "AND DATETO = %1 AND CLIENTCODE IS NULL) mx ON 1 = 1 WHERE f.EXCHANGE = ?) fee ON fee.PARTY_CD = t.CLIENTCODE ")
              .arg(dp),
          {a.exchange, current, a.exchange, current, a.exchange});
    // The position is built from all trades up to and including the business date, on contracts
    // not yet expired. A contract expiring on that very day is still counted.
    s.add(QStringLiteral("WHERE t.EXCHANGE = ? AND t.EXPIRYDATE >= %1 AND t.TRADE_DATE <= %1").arg(dp), {a.exchange, a.from, a.from});
    // With the option on, no status filter is applied at all. Turnover is unaffected, since its
    // own CASE counts only statuses 11 and 12.
    if (!a.includeBfCf)
        s.add(QStringLiteral(" AND t.TRADESTATUS IN ('11', '12', 'CL')"));
    if (!a.client.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE = ?"), {a.client});
    const QString prefix = posII::instrumentPrefix(a.instruments);
    if (!prefix.isEmpty())
        s.add(QStringLiteral(" AND ")).add(startsWith(QStringLiteral("t.INSTRUMENT_TYPE"), prefix));
    // The condition is written against alias p, the client master joined above, so that alias must
    // stay.
    s.add(a.scope.condition(QStringLiteral("p")));
    // The closing price and the fee are used outside any SUM, so they have to be grouped.
    // OPTIONTYPE keeps futures, calls and puts on separate rows.
    s.add(QStringLiteral(" GROUP BY t.CLIENTCODE, p.PAR_NAME, t.SYMBOL, t.EXPIRYDATE, t.EXCHANGE, t.MULTIPLIER, t.OPTIONTYPE, "
                         "r.CLOSPRICE, fee.FEE"));
    // Tests the same expression as NET_QTY. A contract bought and sold in equal quantity drops
    // out, along with the profit or loss it made.
    if (a.openOnly)
        s.add(QStringLiteral(" HAVING SUM(%1) <> 0").arg(qq));
    // The numbers are places in the select list: client code, symbol, expiry and multiplier. A
    // column inserted before them would silently change the sort.
    s.add(QStringLiteral(" ORDER BY 4, 6, 7, 9, CLOSE_RATE, TURNPER"));
    return {s.text, s.binds};
}

BuiltQuery netPosIIRangeQuery(db::Database &db, const NetPosIIArgs &a)
{
    // The check reads the as-on flag, so a caller must have it off for the end date and tax
    // accounts to be tested.
    checkNetPosIIArgs(db, a);
    RangeArgs r = rangeFilters(a);
    r.client = a.client;
    r.instrumentPrefix = posII::instrumentPrefix(a.instruments);
    const QString dp = db.dialect().dateParam();
    // The four leading columns each hold one placeholder, and the four binds match them in order:
    // exchange, first day, last day, closing date. Change both lists together.
    return rangeStatement(db, r, {QStringLiteral("CUTRNMAST"), QStringLiteral("CUDAILYPRICE"), QStringLiteral("CUPARTYCONT"), true},
                          {QStringLiteral("CAST(? AS VARCHAR(10)) AS EXCHANGE"), dp + QStringLiteral(" AS FDATE"),
                           dp + QStringLiteral(" AS TDATE"), dp + QStringLiteral(" AS CLOSDATE")},
                          {a.exchange, a.from, a.to, a.closeDate});
}

std::shared_ptr<report::Report> netPosIIReport(db::Database &db, const NetPosIIArgs &a, const QString &company)
{
    ReportLayout l;
    l.title = company;
    l.linesPerPage = 60;
    l.setPaper(report::PaperA3, report::Orientation::Landscape);
    report::ReportGroup client;
    client.field = QStringLiteral("CLIENT");
    client.header = QStringLiteral("Client : {value}");
    client.footer = QStringLiteral("Client Total");
    l.groups << client;
    // One list serves both paths, though the as-on query selects no TDATE.
    const QStringList dates = {QStringLiteral("FDATE"), QStringLiteral("TDATE"), QStringLiteral("CLOSDATE"), QStringLiteral("EXPIRYDATE")};
    // Finds its values by column name, so the select order does not matter here. A name that is
    // absent gives index -1, for which value() returns an empty variant and the text stays blank.
    auto heading = [](const QStringList &f, const QVariantList &row) -> QString {
        return row.value(f.indexOf(QStringLiteral("CODE"))).toString() + QStringLiteral(" - ") +
               row.value(f.indexOf(QStringLiteral("NAME"))).toString();
    };
    report::ReportTable t;
    if (a.asOn) {
        l.name = QStringLiteral("COMNETPOSNEW");
        l.setText(QStringLiteral("Heading"), QStringLiteral("Net Position As on %1").arg(DateText::format(a.from)));
        l.columns = QList<ReportColumn>{textColumn("SYMBOL", "Symbol", 10),
                                        textColumn("EXPIRYDATE", "Expiry", 10, QStringLiteral("dd-MM-yyyy"), Align::Left)}
                    + tradedColumns();
        l.columns << textColumn("AVGRATE", "Avg Rate", 9, QStringLiteral("0.00"), Align::Right)
                  << textColumn("CLOSE_RATE", "Clos Rate", 10, QStringLiteral("0.0000"), Align::Right)
                  << textColumn("MTM", "MTM", 13, QStringLiteral("0.00"), Align::Right, true)
                  << textColumn("BROK", "Brok", 9, QStringLiteral("0.00"), Align::Right, true)
                  << textColumn("STAX", "S.Tax", 8, QStringLiteral("0.00"), Align::Right, true)
                  << textColumn("TURNOVER", "Turnover", 14, QStringLiteral("0.00"), Align::Right, true)
                  << textColumn("TURNPER", "Fee/Lakh", 8, QStringLiteral("0.00"), Align::Right);
        // The choices are checked inside this call, so a refusal surfaces here, after part of the
        // layout is already filled.
        const BuiltQuery q = netPosIIAsOnQuery(db, a);
        t = readPositionTable(db, q.sql, q.binds,
                              {QStringLiteral("MULTIPLIER"), QStringLiteral("PURQTY"), QStringLiteral("PUR_VALUE"), QStringLiteral("SALEQTY"),
                               QStringLiteral("SALE_VALUE"), QStringLiteral("NET_QTY"), QStringLiteral("NET_VALUE"), QStringLiteral("FUT_EXPO"),
                               QStringLiteral("AVGRATE"), QStringLiteral("CLOSE_RATE"), QStringLiteral("MTM"), QStringLiteral("BROK"),
                               QStringLiteral("STAX"), QStringLiteral("TURNOVER"), QStringLiteral("TURNPER")},
                              dates, heading);
    } else {
        l.name = QStringLiteral("conetposdtnew");
        l.setText(QStringLiteral("Heading"), QStringLiteral("Net Position From %1 To %2").arg(DateText::format(a.from), DateText::format(a.to)));
        l.columns = contractRangeColumns();
        const BuiltQuery q = netPosIIRangeQuery(db, a);
        t = readPositionTable(db, q.sql, q.binds,
                              {QStringLiteral("STRK"), QStringLiteral("MULTIPLIER"), QStringLiteral("PURQTY"), QStringLiteral("PUR_VALUE"),
                               QStringLiteral("SALEQTY"), QStringLiteral("SALE_VALUE"), QStringLiteral("NET_QTY"), QStringLiteral("NET_VALUE"),
                               QStringLiteral("FUT_EXPO"), QStringLiteral("OPT_EXPO"), QStringLiteral("CLOSE_RATE"), QStringLiteral("AVGRATE"),
                               QStringLiteral("MTM"), QStringLiteral("BROK"), QStringLiteral("NSETAX"), QStringLiteral("STT"),
                               QStringLiteral("OTHER")},
                              dates, [&](const QStringList &f, const QVariantList &row) -> QString {
                                  // Formats one named amount of the row with two decimals, so
                                  // 1234.5 reads 1234.50.
                                  auto amount = [&](const char *c) {
                                      return Decimal::fromVariant(row.value(f.indexOf(QString::fromLatin1(c)))).format(u"0.00");
                                  };
                                  // The range heading extends the plain client heading with the
                                  // brokerage, tax and other charge figures held in the same row.
                                  return heading(f, row) + QStringLiteral("   Brokerage: ") + amount("BROK") +
                                         QStringLiteral("   Trxn Tax: ") + amount("NSETAX") + QStringLiteral("   STT: ") + amount("STT") +
                                         QStringLiteral("   Other: ") + amount("OTHER");
                              });
    }
    // Set after the branches because both forms of the report show the exchange and the closing
    // price date.
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + a.exchange + QStringLiteral("   Closing Price Date : ") +
                                              DateText::format(a.closeDate));
    return std::make_shared<report::Report>(l, t);
}

} // namespace kovra::positions
