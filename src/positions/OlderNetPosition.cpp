/*
 * Builds the net position statement per client and contract, as on a date or over a range, and
 * mails it to clients one at a time. olderNetPosReport picks the query by mode: AsOn and Range use
 * olderNetPosQuery, which joins up to three grouped selects made by part(), and RangeNew uses
 * olderNetPosRangeQuery, which hands its filters to rangeStatement. Both queries check the
 * arguments before building anything. SQL text and bound values grow together, so each condition
 * must bring its values in the order of its placeholders. Mailing runs the same report again for
 * each recipient, narrowed to that one client.
 */
#include "positions/OlderNetPosition.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "mail/MailRun.h"
#include "positions/NetPosStatements.h"
#include "positions/RangeStatement.h"

#include <QDir>
#include <QFile>

namespace kovra::positions {

using report::Align;
using report::ReportColumn;
using report::textColumn;
using report::ReportLayout;

// In AsOn mode the date from is the position date and the date to is not looked at. "All" skips
// the parameter lookup, as it is a choice and not an exchange in CUPARA.
void checkOlderNetPosArgs(db::Database &db, const OlderNetPosArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Enter the Date From (dd-mm-yyyy)."), QStringLiteral("Text1"));
    if (a.mode != OlderNetPosArgs::Mode::AsOn) {
        if (!a.to.isValid())
            throw Refusal(QStringLiteral("Enter the Date To (dd-mm-yyyy)."), QStringLiteral("Text2"));
        if (a.to < a.from)
            throw Refusal(QStringLiteral("Invalid Date Range! The Date To %1 is before the Date From %2.")
                              .arg(DateText::format(a.to), DateText::format(a.from)),
                          QStringLiteral("Text2"));
    }
    if (a.exchange != QLatin1String("All") && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
    // The two choices exclude each other: one keeps a net quantity other than 0, the other a net
    // quantity of 0.
    if (a.openOnly && a.zeroOnly)
        throw Refusal(QStringLiteral("Choose either Open Position Only or Zero Position Only."), QStringLiteral("Check4"));
}

namespace olderpos {

// The sources a statement can be joined from: the trades of the period, the BF rows dated on its
// first day and the CF rows dated on its last day.
enum class Part { Period, FirstBf, LastCf };

// Returns one grouped select. Its inner select yields a row per trade with the filters applied,
// and the outer one sums those rows per client and contract. Every part gives the same columns in
// the same order, with 0 for figures it does not work out, because UNION ALL matches columns by
// position.
Sql part(db::Database &db, const OlderNetPosArgs &a, Part part)
{
    const QString dp = db.dialect().dateParam();
    // Only the period part looks up a fee rate; the others carry 0. The client's own non-zero rate
    // valid on the trade date goes before the exchange's common rate, which is held in rows
    // without a client code, and with neither the rate is 0. The setting then gives the sign: a
    // common rate of 2 counts as 2 for 'C', as -2 for 'P' and as 0 otherwise.
    const bool period = part == Part::Period;
    // Each trade with its client's settings, its exchange's parameters, its
    // closing price and (in the period) its transaction fee rate.
    const QString fee = period ? QStringLiteral(
                                     "CASE f.TRANSACTIONFEEAPPLIED WHEN 'C' THEN 1 WHEN 'P' THEN -1 ELSE 0 END * COALESCE("
                                     "(SELECT MAX(m.TRANSACTION_FEE_PERLAKH) FROM {MARGINTABLE} m WHERE m.CLIENTCODE = t.CLIENTCODE "
                                     "AND m.EXCHANGE = t.EXCHANGE AND m.TRANSACTION_FEE_PERLAKH <> 0 AND m.DATEFROM <= t.TRADE_DATE "
                                     "AND m.DATETO >= t.TRADE_DATE), "
                                     "(SELECT MAX(m1.TRANSACTION_FEE_PERLAKH) FROM {MARGINTABLE} m1 WHERE m1.CLIENTCODE IS NULL "
                                     "AND m1.EXCHANGE = t.EXCHANGE AND m1.DATEFROM <= t.TRADE_DATE AND m1.DATETO >= t.TRADE_DATE), 0)")
                               : QStringLiteral("0");
    // closeDate is the first bound value because the price join holds the first placeholder; the
    // fee text has none. A contract without a price on that date stays in with a NULL CLOSPRICE,
    // later counted as 0. The plain joins drop a trade whose client has no settings for the
    // exchange or whose exchange has no parameters. REMARK is tested for NULL separately, since a
    // NULL would fail the <> test.
    Sql in(QStringLiteral("SELECT t.CLIENTCODE, p.PAR_NAME, t.SYMBOL, t.EXPIRYDATE, t.EXCHANGE, t.MULTIPLIER, t.TRN_QTY AS Q, "
                          "t.TRADEPRICE AS TP, COALESCE(t.TRN_BROK, 0) AS BRK, t.TRADE_DATE, t.TRADESTATUS, f.BROKERAGEMETHOD, "
                          "f.STAXMETHOD, f.STAMPDUTYAPPLIED, x.STAXPER, x.STAXPER_OLD, x.NEWSTAXDATE, x.STAMPDUTYPER, x.COMPANY, "
                          "x.ADD1, x.ADD2, x.ADD3, x.ADD4, x.PHNOS, r.CLOSPRICE, %1 AS FEE "
                          "FROM {COTRNMAST} t LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                          "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE "
                          "JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE "
                          "LEFT JOIN {CODAILYPRICE} r ON r.WDATE = %2 AND r.EXCHANGE = t.EXCHANGE AND r.CONTNAME = t.SECURITYNAME "
                          "WHERE (t.REMARK IS NULL OR t.REMARK <> 'PS03')")
               .arg(fee, dp),
           {a.closeDate});
    switch (part) {
    case Part::Period:
        // As on a date, the position is made of all trades up to that date in contracts that have
        // not expired before it; a contract expiring on the date itself still counts. The range
        // looks at trade dates alone, so contracts that expired within it are included.
        if (a.mode == OlderNetPosArgs::Mode::AsOn)
            in.add(QStringLiteral(" AND t.EXPIRYDATE >= %1 AND t.TRADE_DATE <= %1").arg(dp), {a.from, a.from});
        else
            in.add(QStringLiteral(" AND t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1").arg(dp), {a.from, a.to});
        if (!a.includeBfCf)
            in.add(QStringLiteral(" AND t.TRADESTATUS NOT IN ('BF', 'CF')"));
        if (!a.includeCl)
            in.add(QStringLiteral(" AND t.TRADESTATUS <> 'CL'"));
        break;
    case Part::FirstBf: in.add(QStringLiteral(" AND t.TRADESTATUS = 'BF' AND t.TRADE_DATE = %1").arg(dp), {a.from}); break;
    case Part::LastCf: in.add(QStringLiteral(" AND t.TRADESTATUS = 'CF' AND t.TRADE_DATE = %1").arg(dp), {a.to}); break;
    }
    if (a.exchange != QLatin1String("All"))
        in.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (a.expiry.isValid())
        in.add(QStringLiteral(" AND t.EXPIRYDATE = %1").arg(dp), {a.expiry});
    if (!a.branch.isEmpty())
        in.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    if (!a.contract.isEmpty())
        in.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {a.contract});
    // An exchange without a clearing member leaves nobody out.
    if (!a.showExchange)
        in.add(QStringLiteral(" AND (x.COMCMID IS NULL OR t.CLIENTCODE <> x.COMCMID)"));
    // clientFrom alone decides whether the filter applies, so clientTo must be set with it. The
    // same code in both picks a single client, which is how the mailing uses it.
    if (!a.clientFrom.isEmpty())
        in.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    if (!a.userId.isEmpty())
        in.add(QStringLiteral(" AND t.USERID = ?"), {a.userId});
    if (!a.symbol.isEmpty())
        in.add(QStringLiteral(" AND t.SYMBOL = ?"), {a.symbol});
    if (!a.group.isEmpty())
        in.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    // The user's scope is written against the alias p, so CUPARTYMST must keep that alias in the
    // inner select.
    in.add(a.scope.condition(QStringLiteral("p")));

    // The signed trade value: positive for a purchase, negative for a sale. The column names carry
    // no table alias because the text is used outside the inner select.
    const QString v = QStringLiteral("(Q * TP * MULTIPLIER)");
    // Adding the brokerage to the signed value raises a purchase and shrinks a sale. With
    // brokerage 5, buying 10 at 100 with multiplier 1 gives 1005, and selling them gives -1000 + 5
    // = -995, shown as 995 once ABS is taken. Other brokerage methods leave the value as it is.
    const QString byMethod = QStringLiteral("CASE WHEN BROKERAGEMETHOD IN ('Pay', 'Charge') THEN %1 + BRK ELSE %1 END").arg(v);
    QString purValue, saleValue, netValue, mtm, brok, stax = QStringLiteral("0"), turnover = QStringLiteral("0"),
                                                         stamp = QStringLiteral("0"), expo = QStringLiteral("0");
    if (period) {
        // With mktRate the values and the MTM are worked out from trade prices alone; otherwise
        // brokerage enters them.
        if (a.mktRate) {
            purValue = QStringLiteral("SUM(CASE WHEN Q > 0 THEN %1 ELSE 0 END)").arg(v);
            saleValue = QStringLiteral("SUM(CASE WHEN Q < 0 THEN ABS(Q) * TP * MULTIPLIER ELSE 0 END)");
            netValue = QStringLiteral("SUM(%1)").arg(v);
            // A purchase of 10 at 100 with multiplier 5 and a closing price of 103 gives 10 * 5 *
            // 3 = 150, and a sale of the same gives -150.
            mtm = QStringLiteral("SUM(Q * MULTIPLIER * (COALESCE(CLOSPRICE, 0) - TP))");
        } else {
            purValue = QStringLiteral("SUM(ABS(CASE WHEN Q > 0 THEN %1 ELSE 0 END))").arg(byMethod);
            saleValue = QStringLiteral("SUM(CASE WHEN Q < 0 THEN ABS(%1) ELSE 0 END)").arg(byMethod);
            netValue = QStringLiteral("SUM(CASE WHEN Q < 0 THEN ABS(%1) ELSE 0 END - ABS(CASE WHEN Q > 0 THEN %1 ELSE 0 END))").arg(byMethod);
            // The brokerage is taken off purchases and sales alike: a gain of 150 with brokerage 5
            // leaves 145.
            mtm = QStringLiteral("SUM(Q * MULTIPLIER * (COALESCE(CLOSPRICE, 0) - TP) - BRK)");
        }
        // Brokerage is signed by the client's method: 'Charge' counts it as positive, 'Pay' as
        // negative, and any other method as 0.
        brok = QStringLiteral("SUM(CASE BROKERAGEMETHOD WHEN 'Charge' THEN BRK WHEN 'Pay' THEN 0 - BRK ELSE 0 END)");
        // Service tax is a percent of the brokerage: 200 at 10 percent gives 20. A client without
        // a STAXMETHOD is treated as 'Charge', and a method other than 'Charge' or 'Pay' gives no
        // tax. The new rate starts the day after NEWSTAXDATE; a trade on that date, or an exchange
        // without one, takes STAXPER_OLD.
        stax = QStringLiteral("SUM(CASE WHEN COALESCE(STAXMETHOD, 'Charge') IN ('Charge', 'Pay') THEN BRK ELSE 0 END * "
                              "CASE WHEN TRADE_DATE > NEWSTAXDATE THEN STAXPER / 100 ELSE STAXPER_OLD / 100 END)");
        // Turnover counts purchases and sales both as positive amounts, and only for trades with
        // status '11' or '12'. The transaction fee is worked out from it, so other rows add
        // nothing to the fee.
        turnover = QStringLiteral("SUM(CASE WHEN TRADESTATUS IN ('11', '12') THEN ABS(Q) * TP * MULTIPLIER ELSE 0 END)");
        // Stamp duty falls on status '11' alone, a narrower set than the turnover. It is positive
        // for 'C', negative for 'P' and 0 for any other setting.
        stamp = QStringLiteral("SUM(CASE WHEN TRADESTATUS = '11' THEN CASE STAMPDUTYAPPLIED WHEN 'C' THEN ABS(Q) * TP * MULTIPLIER * "
                               "STAMPDUTYPER / 100 WHEN 'P' THEN 0 - ABS(Q) * TP * MULTIPLIER * STAMPDUTYPER / 100 ELSE 0 END ELSE 0 END)");
        // The quantity is netted before ABS, so opposite trades cancel: 8 bought and 3 sold with
        // multiplier 10 and closing price 100 give 5 * 10 * 100 = 5000. MULTIPLIER and CLOSPRICE
        // stand outside the SUM, which is valid only while both are in the GROUP BY.
        expo = QStringLiteral("ABS(SUM(Q)) * MULTIPLIER * COALESCE(CLOSPRICE, 0)");
    } else {
        purValue = QStringLiteral("SUM(CASE WHEN Q > 0 THEN %1 + BRK ELSE 0 END)").arg(v);
        saleValue = QStringLiteral("ABS(SUM(CASE WHEN Q < 0 THEN %1 + BRK ELSE 0 END))").arg(v);
        netValue = QStringLiteral("SUM(0 - %1 + BRK)").arg(v);
        mtm = QStringLiteral("SUM(Q * MULTIPLIER * (COALESCE(CLOSPRICE, 0) - TP) - BRK)");
        brok = part == Part::FirstBf ? QStringLiteral("SUM(CASE STAXMETHOD WHEN 'Charge' THEN BRK WHEN 'Pay' THEN 0 - BRK ELSE 0 END)")
                                     : QStringLiteral("0");
    }
    // The nine texts are put in by one arg call, which does not search inserted text for further
    // marks; chained calls would. COST is the signed value plus brokerage for every method, and
    // olderNetPosQuery divides it to get the average rate.
    Sql s(QStringLiteral("SELECT CLIENTCODE AS CODE, PAR_NAME AS NAME, SYMBOL, EXPIRYDATE, EXCHANGE, MULTIPLIER, "
                         "SUM(CASE WHEN Q > 0 THEN Q ELSE 0 END) AS PURQTY, %1 AS PUR_VALUE, "
                         "SUM(CASE WHEN Q < 0 THEN ABS(Q) ELSE 0 END) AS SALEQTY, %2 AS SALE_VALUE, SUM(Q) AS NET_QTY, "
                         "%3 AS EXPO, %4 AS NET_VALUE, SUM(%5 + BRK) AS COST, COALESCE(CLOSPRICE, 0) AS CLOSE_RATE, %6 AS MTM, "
                         "%7 AS BROK, %8 AS STAX, %9 AS TURNOVER, FEE AS TURNPER, COMPANY, ADD1, ADD2, ADD3, ADD4, PHNOS, ")
              .arg(purValue, saleValue, expo, netValue, v, mtm, brok, stax, turnover));
    s.add(stamp + QStringLiteral(" AS STAMP FROM ("));
    // The select list before this point has no placeholders, so the inner select's bound values
    // stay in step with the text.
    s.add(in);
    // Each column that is selected without an aggregate has to be listed here. FEE is among them,
    // so trades of one contract with different fee rates form separate rows.
    s.add(QStringLiteral(") i GROUP BY CLIENTCODE, PAR_NAME, SYMBOL, EXPIRYDATE, EXCHANGE, MULTIPLIER, CLOSPRICE, FEE, COMPANY, "
                         "ADD1, ADD2, ADD3, ADD4, PHNOS"));
    if (a.openOnly)
        s.add(QStringLiteral(" HAVING SUM(Q) <> 0"));
    else if (a.zeroOnly)
        s.add(QStringLiteral(" HAVING SUM(Q) = 0"));
    return s;
}

// Fields are found by name, so the order of the query's columns does not matter here. A missing
// field gives index -1, for which value() returns an empty QVariant, and that part of the heading
// stays blank.
QString clientHeading(const QStringList &fields, const QVariantList &row)
{
    return row.value(fields.indexOf(QStringLiteral("CODE"))).toString() + QStringLiteral(" - ") +
           row.value(fields.indexOf(QStringLiteral("NAME"))).toString();
}

} // namespace olderpos

// Joins the parts and sums them once more, so that rows of different parts which agree in all
// grouping columns become one line.
BuiltQuery olderNetPosQuery(db::Database &db, const OlderNetPosArgs &a)
{
    using namespace olderpos;
    checkOlderNetPosArgs(db, a);
    QList<Part> parts{Part::Period};
    // firstBf and lastCf take effect in Range mode alone; as on a date there is just the period
    // part.
    if (a.mode == OlderNetPosArgs::Mode::Range) {
        if (a.firstBf)
            parts << Part::FirstBf;
        if (a.lastCf)
            parts << Part::LastCf;
    }
    // AVGRATE is taken from the summed COST because averages of parts cannot be added. Buying 10
    // at 100 and selling 4 at 110 with multiplier 1 and no brokerage leaves 1000 - 440 = 560 over
    // 6, or 93.33. A net quantity of 0 gives 0, and NULLIF turns a zero multiplier into NULL
    // instead of a division by zero. TURNPER enters as a rate and leaves as an amount.
    Sql s(QStringLiteral("SELECT %1 AS CLFOOTER, CODE, NAME, TRIM(SYMBOL) AS SYMBOL, EXPIRYDATE, EXCHANGE, MULTIPLIER, "
                         "SUM(PURQTY) AS PURQTY, SUM(PUR_VALUE) AS PUR_VALUE, SUM(SALEQTY) AS SALEQTY, SUM(SALE_VALUE) AS SALE_VALUE, "
                         "SUM(NET_QTY) AS NET_QTY, "
                         // the average of the position, worked out from the parts' sums
                         "CASE WHEN SUM(NET_QTY) = 0 THEN 0 ELSE ROUND(SUM(COST) / NULLIF(SUM(NET_QTY) * MULTIPLIER, 0), 2) END AS AVGRATE, "
                         "SUM(NET_VALUE) AS NET_VALUE, CLOSE_RATE, SUM(MTM) AS MTM, SUM(BROK) AS BROK, SUM(STAX) AS STAX, "
                         "SUM(TURNOVER) AS TURNOVER, SUM(STAMP) AS STAMP, SUM(TURNOVER) * TURNPER / 100 AS TURNPER, COMPANY, "
                         "ADD1, ADD2, ADD3, ADD4, PHNOS, SUM(EXPO) AS EXPO, 0 AS STAXTURN FROM (")
              .arg(a.clientTotals ? QStringLiteral("'Y'") : QStringLiteral("'N'")));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            s.add(QStringLiteral(" UNION ALL "));
        s.add(part(db, a, parts[i]));
    }
    // The TURNPER grouped here is the rate from the parts, not the amount selected under the same
    // name, so lines with different rates stay apart.
    s.add(QStringLiteral(") u GROUP BY CODE, NAME, TRIM(SYMBOL), EXPIRYDATE, EXCHANGE, MULTIPLIER, CLOSE_RATE, TURNPER, COMPANY, "
                         "ADD1, ADD2, ADD3, ADD4, PHNOS"));
    if (a.openOnly)
        s.add(QStringLiteral(" HAVING SUM(NET_QTY) <> 0"));
    else if (a.zeroOnly)
        s.add(QStringLiteral(" HAVING SUM(NET_QTY) = 0"));
    // The numbers are positions in the select list: code, symbol, expiry, exchange, multiplier,
    // closing rate and fee amount. A column inserted ahead of any of them shifts the order without
    // an error, and the code must stay first to keep a client's lines together.
    s.add(QStringLiteral(" ORDER BY 2, 4, 5, 6, 7, 15, 21"));
    return {s.text, s.binds};
}

// Puts the choices into the filters of rangeStatement. The client set here is clientFrom, as a
// single code and not as the start of a span.
BuiltQuery olderNetPosRangeQuery(db::Database &db, const OlderNetPosArgs &a)
{
    checkOlderNetPosArgs(db, a);
    RangeArgs r = rangeFilters(a);
    r.expiry = a.expiry;
    r.client = a.clientFrom;
    r.zeroOnly = a.zeroOnly;
    // A company whose COPARTYCONT rows became CUPARTYCONT has the register
    // under that name only.
    const QString notes = db::TableExists(db, QStringLiteral("COPARTYCONT")) ? QStringLiteral("COPARTYCONT") : QStringLiteral("CUPARTYCONT");
    return rangeStatement(db, r, {QStringLiteral("COTRNMAST"), QStringLiteral("CODAILYPRICE"), notes, false});
}

// The mode decides the name, heading, columns and query together, and the sections and the
// exchange line are common to all modes. The section field CLIENT is not selected by
// olderNetPosQuery; the heading texts come from the function given to readPositionTable.
std::shared_ptr<report::Report> olderNetPosReport(db::Database &db, const OlderNetPosArgs &a, const QString &company)
{
    using namespace olderpos;
    ReportLayout l;
    l.title = company;
    l.linesPerPage = 60;
    l.setPaper(report::PaperA3, report::Orientation::Landscape);
    // One choice switches both the grand total and the sums of the amount columns built below; the
    // RangeNew columns come ready-made from contractRangeColumns.
    const bool totals = a.clientTotals;
    report::ReportGroup client;
    client.field = QStringLiteral("CLIENT");
    client.header = QStringLiteral("Client : {value}");
    client.footer = QStringLiteral("Client Total");
    l.groups << client;
    l.grandTotal = totals;
    BuiltQuery q;
    report::ReportTable t;
    if (a.mode == OlderNetPosArgs::Mode::RangeNew) {
        l.name = QStringLiteral("CoNetPosDT");
        l.setText(QStringLiteral("Heading"), QStringLiteral("Net Position From %1 To %2").arg(DateText::format(a.from), DateText::format(a.to)));
        l.columns = contractRangeColumns();
        q = olderNetPosRangeQuery(db, a);
        t = readPositionTable(db, q.sql, q.binds,
                              {QStringLiteral("STRK"), QStringLiteral("MULTIPLIER"), QStringLiteral("PURQTY"), QStringLiteral("PUR_VALUE"),
                               QStringLiteral("SALEQTY"), QStringLiteral("SALE_VALUE"), QStringLiteral("NET_QTY"), QStringLiteral("NET_VALUE"),
                               QStringLiteral("FUT_EXPO"), QStringLiteral("OPT_EXPO"), QStringLiteral("CLOSE_RATE"), QStringLiteral("AVGRATE"),
                               QStringLiteral("MTM"), QStringLiteral("BROK"), QStringLiteral("NSETAX"), QStringLiteral("STT"),
                               QStringLiteral("OTHER")},
                              {}, [](const QStringList &f, const QVariantList &row) -> QString {
                                  auto amount = [&](const char *c) {
                                      return Decimal::fromVariant(row.value(f.indexOf(QString::fromLatin1(c)))).format(u"0.00");
                                  };
                                  // The amounts are part of the heading text, so two rows have the
                                  // same heading only when code, name and all four amounts agree.
                                  return clientHeading(f, row) + QStringLiteral("   Brokerage: ") + amount("BROK") +
                                         QStringLiteral("   Trxn Tax: ") + amount("NSETAX") + QStringLiteral("   STT: ") + amount("STT") +
                                         QStringLiteral("   Other: ") + amount("OTHER");
                              });
    } else {
        l.name = QStringLiteral("COMNETPOS");
        l.setText(QStringLiteral("Heading"), a.mode == OlderNetPosArgs::Mode::AsOn
                                                 ? QStringLiteral("Net Position As on %1").arg(DateText::format(a.from))
                                                 : QStringLiteral("Net Position From %1 To %2").arg(DateText::format(a.from), DateText::format(a.to)));
        // Quantities and rates never get the total flag, as a client's lines cover different
        // contracts; the amounts get it when client totals are chosen.
        l.columns = {textColumn("SYMBOL", "Symbol", 10),
                     textColumn("EXPIRYDATE", "Expiry", 10, QStringLiteral("dd-MM-yyyy"), Align::Left),
                     textColumn("PURQTY", "Buy Qty", 8, {}, Align::Right),
                     textColumn("PUR_VALUE", "Buy Value", 13, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("SALEQTY", "Sale Qty", 8, {}, Align::Right),
                     textColumn("SALE_VALUE", "Sale Value", 13, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("NET_QTY", "Net Qty", 8, {}, Align::Right),
                     textColumn("AVGRATE", "Avg Rate", 9, QStringLiteral("0.00"), Align::Right),
                     textColumn("NET_VALUE", "Net Value", 13, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("CLOSE_RATE", "Clos Rate", 10, QStringLiteral("0.0000"), Align::Right),
                     textColumn("MTM", "MTM", 13, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("BROK", "Brok", 9, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("STAX", "S.Tax", 8, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("TURNOVER", "Turnover", 13, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("STAMP", "Stamp", 8, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("TURNPER", "Trxn Fee", 8, QStringLiteral("0.00"), Align::Right, totals),
                     textColumn("EXPO", "Exposure", 13, QStringLiteral("0.00"), Align::Right, totals)};
        q = olderNetPosQuery(db, a);
        // The first list names the numeric columns and the second the date column. Both use the
        // aliases of olderNetPosQuery, so an alias changed there has to be changed here and in the
        // columns above.
        t = readPositionTable(db, q.sql, q.binds,
                              {QStringLiteral("MULTIPLIER"), QStringLiteral("PURQTY"), QStringLiteral("PUR_VALUE"), QStringLiteral("SALEQTY"),
                               QStringLiteral("SALE_VALUE"), QStringLiteral("NET_QTY"), QStringLiteral("AVGRATE"), QStringLiteral("NET_VALUE"),
                               QStringLiteral("CLOSE_RATE"), QStringLiteral("MTM"), QStringLiteral("BROK"), QStringLiteral("STAX"),
                               QStringLiteral("TURNOVER"), QStringLiteral("STAMP"), QStringLiteral("TURNPER"), QStringLiteral("EXPO"),
                               QStringLiteral("STAXTURN")},
                              {QStringLiteral("EXPIRYDATE")}, clientHeading);
    }
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + a.exchange + QStringLiteral("   Closing Price Date : ") +
                                              DateText::format(a.closeDate));
    return std::make_shared<report::Report>(l, t);
}

// DISTINCT is needed because the query reads trades: a client with many trades is listed once.
// Clients without an address, or with mail not enabled, are left out here.
QList<OlderRecipient> olderMailRecipients(db::Database &db, const OlderNetPosArgs &a)
{
    const QString dp = db.dialect().dateParam();
    // The exchange is compared as it stands: "All" names no exchange and finds nobody.
    Sql s(QStringLiteral("SELECT DISTINCT t.CLIENTCODE, p.EMAILNO FROM {COTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.EXCHANGE = ? AND p.EMAILENABLED = 'Y' AND t.CLIENTCODE IS NOT NULL AND p.EMAILNO IS NOT NULL"),
          {a.exchange});
    s.add(recipientTradeFilter(dp, {a.expiry, a.branch, a.contract, a.mode == OlderNetPosArgs::Mode::AsOn, a.from, a.to,
                                    a.includeBfCf}));
    if (!a.includeCl)
        s.add(QStringLiteral(" AND t.TRADESTATUS <> 'CL'"));
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    return readRecipients(db, s, a.scope);
}

// Works through the recipients in turn, building each statement inside the callback given to
// run.mail. The caller supplies the list and the sending function, so nothing here checks the
// recipients against the filters in args.
OlderMailResult mailOlderNetPositions(db::Database &db, const OlderNetPosArgs &args, const QString &company, const QString &folder,
                                      const QList<OlderRecipient> &to, const std::function<void(const MailMessage &)> &send,
                                      const QString &user)
{
    // The recipients are those with an address: none is refused for want of one.
    mail::ClientMailing how{QStringLiteral("NetPosition"), args.exchange, args.from, QDate(), user};
    how.needsAddress = false;
    how.anyErrorFailsClient = true;
    mail::ClientMailRun run(db, how, send);
    for (const OlderRecipient &c : to) {
        MailMessage m;
        m.subject = QStringLiteral("Net Position - ") + c.code;
        m.body = QStringLiteral("Net Position");
        // The callback holds the message loop's variables by reference, so it must not be kept
        // beyond this round of the loop. It sets the file name before the report is built, so the
        // name is already known if building or writing throws.
        run.mail(c.code, c.email, m, [&](QString &file) {
            // Each client's statement in a file of its own.
            file = netPosTextName(folder, c.code);
            // The filters are copied so that narrowing them to one client leaves args unchanged
            // for the next recipient. The other choices stay as given, and the report checks them
            // again for each client.
            OlderNetPosArgs one = args;
            one.clientFrom = one.clientTo = c.code;
            const auto report = olderNetPosReport(db, one, company);
            // The text goes to the path that writeComplete passes in, which need not be the final
            // name. True is returned even when the report has no rows.
            writeComplete(file, [&](const QString &path) { report->writeText(path); });
            return true;
        });
    }
    const mail::ClientMailCounts &t = run.counts();
    // The figures are copied into the result before run is destroyed at the end of the function.
    return {t.sent, t.failed, t.problems};
}

} // namespace kovra::positions
