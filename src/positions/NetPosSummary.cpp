/*
 * Sums trades into net positions by client, by user id or over all, and puts the result into a
 * workbook. netPosSummaryQuery checks the choices and wraps one or two selects of
 * possum::positions in an outer grouping; netPosSummaryRows runs that statement and formats its
 * values as text. writeNetPosSummary reads no database: it takes the headings and text rows it is
 * given and turns the numeric columns back into numbers. The column order of summaryHeadings, the
 * rows and the column indexes in the writer must change together.
 */
#include "positions/NetPosSummary.h"

#include "core/DateText.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "report/ReportLayout.h"
#include "report/XlsxBook.h"

#include <QDir>
#include <QFile>

namespace kovra::positions {

void checkNetPosSummaryArgs(db::Database &db, const NetPosSummaryArgs &a)
{
    // As on a date `from` is enough; `to` is tested just for a range, where both ends may be the
    // same day.
    if (!a.from.isValid() || (!a.asOn && !a.to.isValid()))
        throw Refusal(QStringLiteral("Please Specify The Date"), QStringLiteral("Text1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!a.asOn && a.to < a.from)
        throw Refusal(QStringLiteral("Invalid Date Range! The date To %1 is before the Date From %2.")
                          .arg(DateText::format(a.to), DateText::format(a.from)),
                      QStringLiteral("Text2"));
    // The close date may be left out, and then this check is skipped. Otherwise the text that
    // comes back is shown as the refusal.
    if (a.closeDate.isValid())
        if (const auto d = duplicateContract(db, a.closeDate))
            throw Refusal(*d, QStringLiteral("Text4"));
    // The net summary groups the lines by CODE and NAME, which are blank when consolidated and
    // hold user ids, not clients, when user id wise.
    if (a.netSummary && a.grouping != NetPosSummaryArgs::Grouping::ClientWise)
        throw Refusal(QStringLiteral("The Net Summary is one line per client: choose Client Wise with it."), QStringLiteral("Check2"));
    if (a.exchange != QLatin1String("ALL") && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
}

namespace possum {

Sql positions(db::Database &db, const NetPosSummaryArgs &a, bool firstBf)
{
    const QString dp = db.dialect().dateParam();
    // A lot of 0, or a trade with no contract row, makes the quantities NULL where a plain
    // division by 0 could stop the statement.
    const QString lot = QStringLiteral("NULLIF(c.MKTLOT, 0)");
    // With a lot of 1000, a buy of 2000 at 80, a sale of 1000 at 81 and a close of 82: PURQTY is
    // 2, SALEQTY 1, NET_QTY 1, NET_VALUE -160000 + 81000 = -79000, and MTM 2000 * 2 - 1000 * 1 =
    // 3000. Without a price row the close counts as 0 and MTM equals NET_VALUE. The joins must
    // find at most one price and one contract per trade, or its amounts are counted twice. The
    // close date is bound first because its marker stands in the join, ahead of the WHERE.
    Sql s(QStringLiteral("SELECT p.BRANCHIND, t.CLIENTCODE AS CODE, p.PAR_NAME AS NAME, t.SYMBOL, t.EXPIRYDATE, t.EXCHANGE, "
                         "c.MKTLOT, t.USERID, "
                         "SUM(CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY / %1 ELSE 0 END) AS PURQTY, "
                         "SUM(CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY * t.NETPRICE ELSE 0 END) AS PUR_VALUE, "
                         "SUM(CASE WHEN t.TRN_QTY < 0 THEN ABS(t.TRN_QTY / %1) ELSE 0 END) AS SALEQTY, "
                         "ABS(SUM(CASE WHEN t.TRN_QTY < 0 THEN t.TRN_QTY * t.NETPRICE ELSE 0 END)) AS SALE_VALUE, "
                         "SUM(t.TRN_QTY / %1) AS NET_QTY, SUM(0 - t.TRN_QTY * t.NETPRICE) AS NET_VALUE, "
                         "COALESCE(r.CLOSPRICE, 0) AS CLOSE_RATE, "
                         "SUM(t.TRN_QTY * (COALESCE(r.CLOSPRICE, 0) - t.NETPRICE)) AS MTM, %2 AS TURNOVER "
                         "FROM {CUTRNMAST} t LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "LEFT JOIN {CUDAILYPRICE} r ON r.WDATE = %3 AND r.EXCHANGE = t.EXCHANGE AND r.CONTNAME = t.SECURITYNAME "
                         "LEFT JOIN {CUCONTRACTS} c ON c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE WHERE ")
              .arg(lot,
                   firstBf ? QStringLiteral("0")
                           : QStringLiteral("SUM(CASE WHEN t.TRADESTATUS = '11' THEN ABS(t.TRN_QTY * t.TRADEPRICE) ELSE 0 END)"),
                   dp),
          {a.closeDate});
    // The opening rows are the BF rows of the first day alone. They are no dealing of the period,
    // so their TURNOVER is a plain 0.
    if (firstBf)
        s.add(QStringLiteral("t.TRADE_DATE = %1 AND t.TRADESTATUS = 'BF'").arg(dp), {a.from});
    else {
        // As on a date, a contract that expires on that very day is already out. The one date is
        // bound twice, once per marker.
        if (a.asOn)
            s.add(QStringLiteral("t.EXPIRYDATE > %1 AND t.TRADE_DATE <= %1").arg(dp), {a.from, a.from});
        else
            s.add(QStringLiteral("t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1").arg(dp), {a.from, a.to});
        // Either way the list of statuses is closed: a trade with a status outside it is not
        // counted.
        s.add(a.includeBfCf ? QStringLiteral(" AND t.TRADESTATUS IN ('11', '12', 'CL', 'BF', 'CF')")
                            : QStringLiteral(" AND t.TRADESTATUS IN ('11', '12', 'CL')"));
    }
    if (a.exchange != QLatin1String("ALL"))
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    // The party is left-joined, so a trade without a party row has NULL here; choosing a group or
    // a branch drops it.
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    if (!a.client.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE = ?"), {a.client});
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    if (!a.orgClientId.isEmpty())
        s.add(QStringLiteral(" AND t.ORGCLIENTID = ?"), {a.orgClientId});
    if (a.expiry.isValid())
        s.add(QStringLiteral(" AND t.EXPIRYDATE = %1").arg(dp), {a.expiry});
    if (!a.symbolPrefix.isEmpty())
        s.add(QStringLiteral(" AND ")).add(startsWith(QStringLiteral("t.SYMBOL"), a.symbolPrefix));
    // Every clearing member of the trade's exchange stays out, however many parameter rows it has.
    s.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {CUPARA} x WHERE x.EXCHANGE = t.EXCHANGE AND x.COMCMID = t.CLIENTCODE)"));
    s.add(a.scope.condition(QStringLiteral("p")));
    // The rows are kept finer than the summary shows: USERID lets the outer query group by user,
    // and MKTLOT lets it turn lots back into units for the average rate.
    s.add(QStringLiteral(" GROUP BY p.BRANCHIND, t.CLIENTCODE, p.PAR_NAME, t.SYMBOL, t.EXPIRYDATE, t.EXCHANGE, c.MKTLOT, "
                         "r.CLOSPRICE, t.USERID"));
    return s;
}

} // namespace possum

BuiltQuery netPosSummaryQuery(db::Database &db, const NetPosSummaryArgs &a)
{
    checkNetPosSummaryArgs(db, a);
    // The bracketed rows become the table `l` of the outer query; Sql::add brings the binds along
    // in the order of their markers.
    Sql rows(QStringLiteral("("));
    rows.add(possum::positions(db, a, false));
    // The first day's BF rows, unless "Include BF/CF" has counted them with the trades.
    if (!a.asOn && a.includeFirstBf && !a.includeBfCf)
        rows.add(QStringLiteral(" UNION ALL ")).add(possum::positions(db, a, true));
    rows.add(QStringLiteral(") l"));
    using G = NetPosSummaryArgs::Grouping;
    QString keys, shown;
    switch (a.grouping) {
    case G::ClientWise:
        shown = QStringLiteral("l.BRANCHIND, l.CODE, l.NAME");
        keys = QStringLiteral("l.BRANCHIND, l.CODE, l.NAME");
        break;
    // Consolidated has no keys of its own, so `keys` stays empty. The casts give the NULL columns
    // a text type.
    case G::Consolidated:
        shown = QStringLiteral("CAST(NULL AS VARCHAR(10)) AS BRANCHIND, CAST(NULL AS VARCHAR(10)) AS CODE, '' AS NAME");
        break;
    case G::UserIdWise:
        shown = QStringLiteral("l.BRANCHIND, l.USERID AS CODE, '' AS NAME");
        keys = QStringLiteral("l.BRANCHIND, l.USERID");
        break;
    }
    // CLOSE_RATE is a key, so contracts of the same symbol, expiry and exchange with different
    // closing prices get separate lines; with the same price they are summed into one.
    const QString groupBy = (keys.isEmpty() ? QString() : keys + QStringLiteral(", ")) +
                            QStringLiteral("l.SYMBOL, l.EXPIRYDATE, l.EXCHANGE, l.CLOSE_RATE");
    // AVGRATE is the net value per unit still open: in the example of positions 79000 / (1 * 1000)
    // = 79.0000. A net quantity of 0 gives 0, and NULLIF covers lots that cancel out in units. The
    // lot is multiplied in row by row because it is not a key here.
    Sql s(QStringLiteral("SELECT ") + shown +
          QStringLiteral(", l.SYMBOL, l.EXPIRYDATE, l.EXCHANGE, SUM(l.PURQTY) AS PURQTY, SUM(l.PUR_VALUE) AS PUR_VALUE, "
                         "SUM(l.SALEQTY) AS SALEQTY, SUM(l.SALE_VALUE) AS SALE_VALUE, SUM(l.NET_QTY) AS NET_QTY, "
                         "SUM(l.NET_VALUE) AS NET_VALUE, l.CLOSE_RATE, "
                         "CASE WHEN SUM(l.NET_QTY) = 0 THEN 0 ELSE ROUND(ABS(SUM(l.NET_VALUE)) / "
                         "NULLIF(ABS(SUM(l.NET_QTY * l.MKTLOT)), 0), 4) END AS AVGRATE, "
                         "SUM(l.MTM) AS MTM, SUM(l.TURNOVER) AS TURNOVER FROM "));
    s.add(rows);
    s.add(QStringLiteral(" GROUP BY ") + groupBy);
    // The statement is wrapped before its ORDER BY is added, since some databases refuse one
    // inside a subquery. The quantities added up are lots, across whatever symbols the client
    // holds.
    if (a.netSummary) {
        Sql n(QStringLiteral("SELECT s.CODE, s.NAME, SUM(s.NET_QTY) AS NET_QTY, SUM(s.MTM) AS MTM FROM ("));
        n.add(s);
        n.add(QStringLiteral(") s GROUP BY s.CODE, s.NAME ORDER BY COALESCE(s.CODE, ''), COALESCE(s.NAME, '')"));
        return {n.text, n.binds};
    }
    // COALESCE sorts missing texts as empty ones, whichever end the database would put NULL at.
    // The grouped columns are named, not their aliases, because not every database takes an alias
    // inside an expression.
    s.add(QStringLiteral(" ORDER BY COALESCE(%1, ''), COALESCE(%2, ''), COALESCE(l.SYMBOL, ''), l.EXPIRYDATE, l.EXCHANGE, l.CLOSE_RATE")
              .arg(a.grouping == G::Consolidated ? QStringLiteral("''") : QStringLiteral("l.BRANCHIND"),
                   a.grouping == G::ClientWise   ? QStringLiteral("l.CODE")
                   : a.grouping == G::UserIdWise ? QStringLiteral("l.USERID")
                                                 : QStringLiteral("''")));
    return {s.text, s.binds};
}

QStringList summaryHeadings(bool netSummary)
{
    // The writer knows the net summary by its four headings, so the full list must not come down
    // to four.
    if (netSummary)
        return {QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Net Qty"), QStringLiteral("MTM")};
    return {QStringLiteral("Branch Code"), QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Symbol"),
            QStringLiteral("Expiry Date"), QStringLiteral("Exchange"), QStringLiteral("Pur Qty"), QStringLiteral("Pur Value"),
            QStringLiteral("Sale Qty"), QStringLiteral("Sale Value"), QStringLiteral("Net Qty"), QStringLiteral("Net Value"),
            QStringLiteral("Avg Rate"), QStringLiteral("Close Rate"), QStringLiteral("MTM"), QStringLiteral("Turnover")};
}

QList<QStringList> netPosSummaryRows(db::Database &db, const NetPosSummaryArgs &a)
{
    const BuiltQuery q = netPosSummaryQuery(db, a);
    // The same lists of number and date columns serve both shapes, though the net summary returns
    // just NET_QTY and MTM of them.
    const report::ReportTable t = readPositionTable(
        db, q.sql, q.binds,
        {QStringLiteral("PURQTY"), QStringLiteral("PUR_VALUE"), QStringLiteral("SALEQTY"), QStringLiteral("SALE_VALUE"),
         QStringLiteral("NET_QTY"), QStringLiteral("NET_VALUE"), QStringLiteral("CLOSE_RATE"), QStringLiteral("AVGRATE"),
         QStringLiteral("MTM"), QStringLiteral("TURNOVER")},
        {QStringLiteral("EXPIRYDATE")});
    // Values are fetched by column name, so the order of the SELECT may change without harm; the
    // order of the cells below may not.
    auto at = [&](const QVariantList &row, const char *f, const char *pattern = "") {
        return report::formatValue(row.value(t.indexOf(QString::fromLatin1(f))), QString::fromLatin1(pattern));
    };
    QList<QStringList> out;
    for (const QVariantList &row : t.rows) {
        if (a.netSummary) {
            out << QStringList{at(row, "CODE"), at(row, "NAME"), at(row, "NET_QTY"), at(row, "MTM", "0.00")};
            continue;
        }
        const bool coded = a.grouping != NetPosSummaryArgs::Grouping::Consolidated;
        out << QStringList{coded ? at(row, "BRANCHIND") : QString(), coded ? at(row, "CODE") : QString(), at(row, "NAME"),
                           at(row, "SYMBOL"), at(row, "EXPIRYDATE", "dd-MM-yyyy"), at(row, "EXCHANGE"), at(row, "PURQTY"),
                           at(row, "PUR_VALUE", "0.00"), at(row, "SALEQTY"), at(row, "SALE_VALUE", "0.00"), at(row, "NET_QTY"),
                           at(row, "NET_VALUE", "0.00"), at(row, "AVGRATE", "0.0000"), at(row, "CLOSE_RATE", "0.0000"),
                           at(row, "MTM", "0.00"), at(row, "TURNOVER", "0.00")};
    }
    return out;
}

QString writeNetPosSummary(const QString &folder, const QStringList &headings, const QList<QStringList> &rows,
                           const QList<int> &hidden, const QDateTime &at)
{
    const QString path = QDir(folder).filePath(QStringLiteral("NETPOSSUMM.xlsx"));
    const bool net = headings.size() == 4;
    int written = 0;
    writeComplete(path, [&](const QString &to) {
        report::XlsxBook book(to, QStringLiteral("NET POS SUM"));
        int col = 0;
        QList<int> shown;
        // `hidden` counts columns from 1, while `c` counts from 0. Hiding column 1 of the full
        // list drops Branch Code, and Code moves to the sheet's first column: `col` is the place
        // in the sheet, `c` the place in the data.
        for (int c = 0; c < headings.size(); ++c)
            if (!hidden.contains(c + 1))
                shown << c;
        for (int c : shown) {
            book.text(0, col, headings[c], true);
            // Index 2 is Name in the full list but Net Qty in the net summary, hence the test for
            // `net`.
            book.columnWidth(col++, c == 2 && !net ? 30 : 14);
        }
        for (int r = 0; r < rows.size(); ++r) {
            col = 0;
            for (int c : shown) {
                // A row shorter than the headings gives an empty text here, not an error.
                const QString &text = rows[r].value(c);
                // The columns before these are codes, names and dates, which stay text, so a
                // client code 007 keeps its zeros.
                const bool number = net ? c >= 2 : c >= 6;
                const auto d = number ? Decimal::parse(text) : std::nullopt;
                if (d) {
                    // The cell shows as many decimals as the text had: "81.5000" gives the pattern
                    // 0.0000, "12" gives 0. Text that does not parse as a number is written as it
                    // is.
                    const QString pattern = text.contains(QLatin1Char('.')) ? QStringLiteral("0.") + QString(text.size() - text.indexOf(QLatin1Char('.')) - 1, QLatin1Char('0')) : QStringLiteral("0");
                    book.number(r + 1, col, *d, pattern);
                } else {
                    book.text(r + 1, col, text);
                }
                ++col;
            }
        }
        // The book is closed inside the callback, so that the file is finished before
        // writeComplete goes on with it. The row count for the log is set after that.
        book.close();
        written = int(rows.size());
    });
    // The log line is added once the workbook is done. A log that cannot be opened is passed over,
    // and the path is still returned.
    PlainFile log(QDir(folder).filePath(QStringLiteral("NETPOSSUM.LOG")));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        log.write(QStringLiteral("%1 NETPOSSUMM.xlsx: %2 row(s) exported.\n")
                      .arg(at.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")))
                      .arg(written)
                      .toLatin1());
    return path;
}

} // namespace kovra::positions
