/*
 * Builds the margin reports of one day and writes them as a text list or as one PDF per client.
 * Both entry points, writeMarginListReport and exportStatements, first refuse an unusable request,
 * then make the day folder, then run the layout that statementLayout assembles. That layout pairs
 * a column list with an SQL text and its positional binds, so the aliases selected in
 * marginRowsSql, the columns and the order of the binds must change together. With securities,
 * depositedScripsSql supplies a subquery that puts the deposited scrips beside their client's
 * margin row.
 */
#include "margin/MarginStatements.h"

#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "report/Report.h"
#include "report/ReportLayout.h"

#include <QDir>
#include <QLocale>

#include <functional>

namespace kovra::margin {

namespace {

// The C locale keeps the digits independent of the machine's regional settings: 5 March 2024 gives
// 05032024. Folder and file names both take their date from here, so they agree.
QString dayText(const QDate &d) { return QLocale::c().toString(d, QStringLiteral("ddMMyyyy")); }

// The checks on the request itself come first and the database is asked last; the first failure
// throws and ends the caller's run before any folder is made.
void refuseBadRequest(db::Database &db, const StatementRequest &r)
{
    if (!r.scope.date.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    if (r.scope.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the exchange of the margins."), QStringLiteral("Combo2"));
    if (r.exportFolder.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter the folder the statements are written to."), QStringLiteral("Text7"));
    // The table name has to go in as text because SQL cannot bind an identifier; date and exchange
    // are bound. Rows of every file type count here, so this tells whether anything was imported
    // for the day.
    const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE WDATE = ? AND EXCHANGE = ?").arg(r.scope.table()),
                               {r.scope.date, r.scope.exchange})
                         .toInt();
    if (rows == 0)
        throw Refusal(QStringLiteral("No margins of %1 are imported for %2: no statement was written.")
                          .arg(r.scope.exchange, QLocale::c().toString(r.scope.date, QStringLiteral("dd-MM-yyyy"))),
                      QStringLiteral("Text1"));
}

} // namespace

QString statementDayFolder(const StatementRequest &r)
{
    // Only composes the path and creates nothing. The name comes from dayText, as in
    // makeStatementDayFolder, so both mean the same folder.
    return QDir(r.exportFolder).filePath(dayText(r.scope.date));
}

QString makeStatementDayFolder(const StatementRequest &r)
{
    return makeDocumentFolder(r.exportFolder, {dayText(r.scope.date)});
}

QString statementFileName(const QString &client, const QDate &date, const QString &exchange)
{
    // Client C001 on 5 March 2024 for NSE gives MGN_C001_05032024_NSE.Pdf. The three values go in
    // with a single arg() call, so a code that happens to contain "%2" is not expanded again.
    return QStringLiteral("MGN_%1_%2_%3.Pdf").arg(client, dayText(date), exchange);
}

QStringList statementClients(db::Database &db, const MarginScope &scope)
{
    // An empty or null file type is taken as MG13: without the COALESCE a null would make NOT IN
    // unknown and silently drop the row. DISTINCT gives a client with several margin rows one
    // entry, so exportStatements visits it once.
    auto q = db.query(QStringLiteral("SELECT DISTINCT m.CLIENTCD FROM {%1} m WHERE m.WDATE = ? AND m.EXCHANGE = ? "
                                     "AND COALESCE(NULLIF(m.FILETYPE, ''), 'MG13') NOT IN ('MG17', 'MG16') "
                                     "AND EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = m.CLIENTCD) "
                                     "ORDER BY m.CLIENTCD")
                          .arg(scope.table()),
                      {scope.date, scope.exchange});
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

namespace {

// The margin rows of the day with the client's master details. The older
// form: the margin is the initial margin, the premium is part of the
// special margin and the FDRs part of the margin credit.
QString marginRowsSql(const StatementRequest &r)
{
    // The MCX form selects REGMGN and SPLMGN and has no SPLMGN1, which is why statementLayout
    // exchanges those columns for this desk. Without securities the FDR value is added to the
    // margin credit: credit 500 and FDRs 200 show as 700.
    if (r.mcxDesk) {
        QString sql = QStringLiteral("SELECT m.WDATE, m.CLIENTCD, p.PAR_NAME, m.ACTUALCODE, COALESCE(m.MARGIN, 0) AS MARGIN, "
                                     "COALESCE(m.MTMVALUE, 0) AS MTMVALUE, COALESCE(m.DEPOSITMARGIN, 0) AS DEPOSITMARGIN, "
                                     "COALESCE(m.INITMARGIN, 0) AS INITMARGIN, COALESCE(m.SECURITYCR, 0) AS SECURITYCR, "
                                     "COALESCE(m.MARGINCR, 0)%1 AS MARGINCR, COALESCE(m.MARGINADJUST, 0) AS MARGINADJUST, "
                                     "COALESCE(m.DEMVAL, 0) AS DEMVAL, COALESCE(m.CASHCR, 0) AS CASHCR, "
                                     "COALESCE(m.REGMGN, 0) AS REGMGN, COALESCE(m.SPLMGN, 0) AS SPLMGN, "
                                     "p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PHNOS, p.EMAILNO, 0 AS ADDMAR, m.EXCHANGE ")
                          .arg(r.withSecurities ? QString() : QStringLiteral(" + COALESCE(m.FDRVAL, 0)"));
        // An illiquid scrip keeps its line, but its value and percentage become 0. A client
        // without deposits has a null ILIQUID from the left join, so the CASE takes its ELSE
        // branch and the scrip cells stay null.
        if (r.withSecurities)
            sql += QStringLiteral(", b.SCRIPCD, b.QTY, CASE WHEN b.ILIQUID = 'Y' THEN 0 ELSE b.SEC_VALUE END AS SEC_VALUE, "
                                  "b.CLOSPRICE, CASE WHEN b.ILIQUID = 'Y' THEN 0 ELSE b.VARIANCE END AS VARIANCE, b.ILIQUID ");
        return sql;
    }
    // MARGIN is filled from INITMARGIN here, so both aliases carry the same amount. The sums wrap
    // each part in its own COALESCE, since one null part would otherwise make the whole sum null.
    if (!r.withSecurities)
        return QStringLiteral("SELECT m.WDATE, m.CLIENTCD, p.PAR_NAME, m.ACTUALCODE, COALESCE(m.INITMARGIN, 0) AS MARGIN, "
                              "COALESCE(m.MTMVALUE, 0) AS MTMVALUE, COALESCE(m.DEPOSITMARGIN, 0) AS DEPOSITMARGIN, "
                              "COALESCE(m.INITMARGIN, 0) AS INITMARGIN, "
                              "COALESCE(m.SPLMGN1, 0) + COALESCE(m.NET_BUY_PREMIUM, 0) AS SPLMGN1, "
                              "COALESCE(m.SECURITYCR, 0) AS SECURITYCR, COALESCE(m.MARGINCR, 0) + COALESCE(m.FDRVAL, 0) AS MARGINCR, "
                              "COALESCE(m.MARGINADJUST, 0) AS MARGINADJUST, COALESCE(m.DEMVAL, 0) AS DEMVAL, "
                              "COALESCE(m.CASHCR, 0) AS CASHCR, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PHNOS, p.EMAILNO, "
                              "0 AS ADDMAR, m.EXCHANGE ");
    // Here MARGIN is the stored full margin. SPLMGN1 is not selected, so statementLayout must take
    // that column out for this form.
    if (r.ratesFromRateFile())
        return QStringLiteral("SELECT m.WDATE, m.CLIENTCD, p.PAR_NAME, m.ACTUALCODE, COALESCE(m.MARGIN, 0) AS MARGIN, "
                              "COALESCE(m.MTMVALUE, 0) AS MTMVALUE, "
                              "COALESCE(m.DEPOSITMARGIN, 0) AS DEPOSITMARGIN, COALESCE(m.INITMARGIN, 0) AS INITMARGIN, "
                              "COALESCE(m.SECURITYCR, 0) AS SECURITYCR, COALESCE(m.MARGINCR, 0) AS MARGINCR, "
                              "COALESCE(m.MARGINADJUST, 0) AS MARGINADJUST, COALESCE(m.DEMVAL, 0) AS DEMVAL, "
                              "COALESCE(m.CASHCR, 0) AS CASHCR, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PHNOS, p.EMAILNO, "
                              "0 AS ADDMAR, m.EXCHANGE, b.SCRIPCD, b.QTY, b.SEC_VALUE, b.CLOSPRICE, b.VARIANCE ");
    // As in the form without securities, MARGIN is the initial margin, but net buy premium and FDR
    // value are not added to the special margin and the margin credit.
    return QStringLiteral("SELECT m.WDATE, m.CLIENTCD, p.PAR_NAME, m.ACTUALCODE, COALESCE(m.INITMARGIN, 0) AS MARGIN, "
                          "COALESCE(m.SPLMGN1, 0) AS SPLMGN1, COALESCE(m.MTMVALUE, 0) AS MTMVALUE, "
                          "COALESCE(m.DEPOSITMARGIN, 0) AS DEPOSITMARGIN, COALESCE(m.INITMARGIN, 0) AS INITMARGIN, "
                          "COALESCE(m.SECURITYCR, 0) AS SECURITYCR, COALESCE(m.MARGINCR, 0) AS MARGINCR, "
                          "COALESCE(m.MARGINADJUST, 0) AS MARGINADJUST, COALESCE(m.DEMVAL, 0) AS DEMVAL, "
                          "COALESCE(m.CASHCR, 0) AS CASHCR, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PHNOS, p.EMAILNO, "
                          "0 AS ADDMAR, m.EXCHANGE, b.SCRIPCD, b.QTY, b.SEC_VALUE, b.CLOSPRICE, b.VARIANCE ");
}

// Each client's deposited scrips up to the as-on date: net quantity, the
// price in force on that date (the latest on or before it) and the value
// that counts. A scrip netted to nothing or unknown to the scrip master
// gives no line; one without a price gives a line without price and value.
QString depositedScripsSql(const StatementRequest &r, QVariantList &binds)
{
    if (!r.asOnDate.isValid())
        return QStringLiteral("SELECT CAST(NULL AS VARCHAR(10)) AS CLIENTCD, CAST(NULL AS VARCHAR(60)) AS SCRIPCD, "
                              "CAST(NULL AS NUMERIC) AS QTY, CAST(NULL AS NUMERIC) AS SEC_VALUE, "
                              "CAST(NULL AS NUMERIC) AS CLOSPRICE, CAST(NULL AS NUMERIC) AS VARIANCE WHERE 1 = 0");
    if (r.ratesFromRateFile()) {
        // Deposits of this exchange only (one without an exchange counts for
        // it), priced at the rate date; a scrip without a rate counts nothing.
        binds << r.asOnDate << r.scope.exchange << r.scope.exchange << r.rateDate << r.rateDate;
        // The 'N' rate row wins and the 'B' row only fills in for a missing price. The percentage
        // is never taken from the 'B' row: without one on the 'N' row it comes from the scrip
        // master, and a percentage missing there too counts as 100 in the value.
        const QString price = QStringLiteral("COALESCE(rn.CLOS, rb.CLOS)");
        const QString percent = r.excludeElm ? QStringLiteral("COALESCE(rn.RATE_VAR_NOELM, s.VARIANCE_NOELM, s.VARIANCE)")
                                             : QStringLiteral("COALESCE(rn.RATE_VAR, s.VARIANCE)");
        // The inner query nets credits against debits per client and scrip. Credits of 100 and
        // debits of 40 leave 60; at price 50 and percentage 80 the value is 60 * 50 * 80 / 100 =
        // 2400. The outer COALESCE turns the value of an unpriced scrip into 0, while its price
        // stays null. The placeholders run in the order bound above: as-on date, exchange twice,
        // rate date twice.
        return QStringLiteral("SELECT h.CLIENTCD, s.SH_NAME AS SCRIPCD, SUM(h.q) AS QTY, "
                              "COALESCE(SUM(h.q) * %1 * COALESCE(%2, 100) / 100, 0) AS SEC_VALUE, %1 AS CLOSPRICE, %2 AS VARIANCE, "
                              "COALESCE(s.ILIQUID, 'N') AS ILIQUID "
                              "FROM (SELECT d.CLIENTCD, d.SCRIPCD, SUM(COALESCE(d.DQTYCREDIT, 0) - COALESCE(d.DQTYDEBIT, 0)) AS q "
                              "FROM {SECURITYDEPOSIT} d WHERE d.TRXDATE <= ? AND COALESCE(d.EXCHANGE, ?) = ? "
                              "GROUP BY d.CLIENTCD, d.SCRIPCD) h "
                              "JOIN {SHAREMST} s ON s.SH_CODE = h.SCRIPCD "
                              "LEFT JOIN {RATEFILE} rn ON rn.RATE_CODE = h.SCRIPCD AND rn.WDATE = ? AND rn.RATE_SETTNO = 'N' "
                              "LEFT JOIN {RATEFILE} rb ON rb.RATE_CODE = h.SCRIPCD AND rb.WDATE = ? AND rb.RATE_SETTNO = 'B'%3 "
                              "GROUP BY h.CLIENTCD, s.SH_NAME, %1, %2, COALESCE(s.ILIQUID, 'N') HAVING SUM(h.q) <> 0")
            .arg(price, percent, r.ignoreIliquid ? QStringLiteral(" WHERE COALESCE(s.ILIQUID, 'N') = 'N'") : QString());
    }
    // The MCX desk counts the deposits of its exchange only (one without an
    // exchange counts for it) and lists illiquid scrips, at value 0.
    binds << r.asOnDate;
    // The exchange condition brings two placeholders of its own, so its binds are added only
    // together with its text. They sit between the as-on date and the price date because the
    // condition stands inside the inner query, ahead of the price join.
    QString ofExchange;
    if (r.mcxDesk) {
        ofExchange = QStringLiteral(" AND COALESCE(d.EXCHANGE, ?) = ?");
        binds << r.scope.exchange << r.scope.exchange;
    }
    // Either source of prices takes exactly one date, bound in the branch that chooses it. With a
    // fixed security price date there is no falling back to an earlier price.
    QString prices = QStringLiteral("(%1)").arg(pricesInForce());
    if (r.mcxDesk && r.securityPriceDate.isValid()) {
        prices = QStringLiteral("(SELECT SCRIPCD, CLOSPRICE FROM {SECURITYVALUEPRICE} WHERE VALUEDATE = ?)");
        binds << r.securityPriceDate;
    } else {
        binds << r.asOnDate;
    }
    // The left join keeps a scrip that has no price; its value is then null, not 0 as in the rate
    // file form. A missing percentage counts as 100, so 60 pieces at 50 give 3000. The illiquid
    // filter is left off for the MCX desk, whose statement lists such scrips with a mark.
    return QStringLiteral("SELECT h.CLIENTCD, s.SH_NAME AS SCRIPCD, SUM(h.q) AS QTY, "
                          "SUM(h.q) * v.CLOSPRICE * COALESCE(s.VARIANCE, 100) / 100 AS SEC_VALUE, v.CLOSPRICE, s.VARIANCE, "
                          "COALESCE(s.ILIQUID, 'N') AS ILIQUID "
                          "FROM (SELECT d.CLIENTCD, d.SCRIPCD, SUM(COALESCE(d.DQTYCREDIT, 0) - COALESCE(d.DQTYDEBIT, 0)) AS q "
                          "FROM {SECURITYDEPOSIT} d WHERE d.TRXDATE <= ?%2 GROUP BY d.CLIENTCD, d.SCRIPCD) h "
                          "JOIN {SHAREMST} s ON s.SH_CODE = h.SCRIPCD "
                          "LEFT JOIN %3 v ON v.SCRIPCD = h.SCRIPCD%1 "
                          "GROUP BY h.CLIENTCD, s.SH_NAME, v.CLOSPRICE, s.VARIANCE, COALESCE(s.ILIQUID, 'N') HAVING SUM(h.q) <> 0")
        .arg(r.ignoreIliquid && !r.mcxDesk ? QStringLiteral(" WHERE COALESCE(s.ILIQUID, 'N') = 'N'") : QString(), ofExchange, prices);
}

report::ReportColumn column(const char *field, const char *caption, int width, bool money = false, bool total = true)
{
    // `total` matters only for money columns; a plain text column ignores it.
    return money ? report::textColumn(field, caption, width, QStringLiteral("0.00"), report::Align::Right, total)
                 : report::textColumn(field, caption, width);
}

} // namespace

report::ReportLayout statementLayout(const StatementRequest &r, const QString &client)
{
    report::ReportLayout l;
    l.setText(QStringLiteral("Date"), QLocale::c().toString(r.scope.date, QStringLiteral("dd-MM-yyyy")));
    l.setText(QStringLiteral("Exchange"), r.scope.exchange);
    // With the securities a client's margin amounts stand on each of its
    // scrip lines: only the securities' value adds up.
    const bool marginTotals = !r.withSecurities;
    // A client with a margin of 1000 and three scrips has three lines, and a total over them would
    // say 3000. The lambda applies that rule to each margin amount, so new amount columns should
    // be made through it.
    const auto money = [&](const char *field, const char *caption) { return column(field, caption, 12, true, marginTotals); };
    // Each kind sets its name, title and basic columns; the desk, the rate file form and the
    // securities then adjust that list below. A column's field must be an alias that marginRowsSql
    // selects for the same request.
    switch (r.kind) {
    case MarginReportKind::Report1:
        l.name = QStringLiteral("MG13Rep");
        l.title = QStringLiteral("Client Margin Report");
        l.columns = {column("CLIENTCD", "Client", 10), column("PAR_NAME", "Name", 25), money("MARGIN", "Margin"),
                     money("SPLMGN1", "Spl Margin"), money("MTMVALUE", "MTM"), money("DEPOSITMARGIN", "Deposit"),
                     money("SECURITYCR", "Securities"), money("MARGINCR", "Margin Cr"), money("CASHCR", "Cash")};
        break;
    case MarginReportKind::Report2:
        l.name = QStringLiteral("MG13Rep1");
        l.title = QStringLiteral("Client Margin Report");
        l.columns = {column("CLIENTCD", "Client", 10), column("ACTUALCODE", "Exch Code", 10), column("PAR_NAME", "Name", 25),
                     money("INITMARGIN", "Init Margin"), money("DEPOSITMARGIN", "Deposit"), money("DEMVAL", "Dem Val"),
                     money("MARGINADJUST", "Adjust")};
        break;
    case MarginReportKind::Report3:
        l.name = QStringLiteral("MG13Rep_3");
        l.title = QStringLiteral("Client Margin Report");
        l.columns = {column("CLIENTCD", "Client", 10), column("PAR_NAME", "Name", 25), column("PHNOS", "Phone", 15),
                     money("MARGIN", "Margin"), money("DEPOSITMARGIN", "Deposit"), money("CASHCR", "Cash")};
        break;
    case MarginReportKind::DailyMargin:
        l.name = r.withSecurities ? QStringLiteral("Mg13_New_Nse") : QStringLiteral("mg13");
        l.title = QStringLiteral("Daily Margin Statement");
        l.columns = {column("CLIENTCD", "Client", 10),        column("PAR_NAME", "Name", 20),
                     money("MARGIN", "Margin"),               money("INITMARGIN", "Init Margin"),
                     money("SPLMGN1", "Spl Margin"),          money("MTMVALUE", "MTM"),
                     money("DEPOSITMARGIN", "Deposit"),       money("SECURITYCR", "Securities"),
                     money("MARGINCR", "Margin Cr"),          money("MARGINADJUST", "Adjust"),
                     money("CASHCR", "Cash")};
        break;
    }
    if (r.mcxDesk) {
        // The MCX files' margins: the total with its regular and special parts.
        if (r.kind == MarginReportKind::DailyMargin) {
            l.name = r.withSecurities ? QStringLiteral("mg13_new") : QStringLiteral("mg13_MCX");
            l.columns = {column("CLIENTCD", "Client", 10),   column("PAR_NAME", "Name", 20),    money("MARGIN", "Margin"),
                         money("REGMGN", "Reg Margin"),      money("SPLMGN", "Spl Margin"),     money("DEPOSITMARGIN", "Deposit"),
                         money("SECURITYCR", "Securities"),  money("MARGINCR", "Margin Cr"),    money("CASHCR", "Cash")};
        } else {
            // Of the list reports only Report1 has a special margin column; it is replaced in
            // place, so the column order stays.
            for (report::ReportColumn &c : l.columns)
                if (c.field == QLatin1String("SPLMGN1"))
                    c = money("SPLMGN", "Spl Margin");
        }
    } else if (r.withSecurities && r.ratesFromRateFile()) { // that form carries no special margin
        // The column has to go because its field is not in that query's select list.
        l.columns.removeIf([](const report::ReportColumn &c) { return c.field == QLatin1String("SPLMGN1"); });
    }
    // Only the value adds up. Quantities, prices and percentages of different scrips have no
    // meaningful sum, so their totals are switched off.
    if (r.withSecurities)
        l.columns << column("SCRIPCD", "Scrip", 20) << column("QTY", "Qty", 10, true, false)
                  << column("CLOSPRICE", "Price", 10, true, false) << column("VARIANCE", "Haircut %", 8, true, false)
                  << column("SEC_VALUE", "Value", 12, true);
    // This must match the condition in marginRowsSql under which ILIQUID is selected.
    if (r.withSecurities && r.mcxDesk)
        l.columns << column("ILIQUID", "Illiquid", 8);
    // Counted after all adjustments. The plain daily statement has 11 columns and turns landscape,
    // the MCX one without securities has 9 and does not; every form with securities passes 10.
    if (l.columns.size() > 10)
        l.orientation = report::Orientation::Landscape;
    // A grand total makes sense only for the list of all clients, not for one client's statement.
    l.grandTotal = client.isEmpty();

    // Binds are positional. The securities subquery stands in the join, ahead of the WHERE clause,
    // so its values must be collected before the date, exchange and client.
    QVariantList binds;
    QString sql = marginRowsSql(r) + QStringLiteral("FROM {%1} m JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD").arg(r.scope.table());
    // A left join, so that a client without deposited scrips still gets its margin line.
    if (r.withSecurities)
        sql += QStringLiteral(" LEFT JOIN (%1) b ON b.CLIENTCD = m.CLIENTCD").arg(depositedScripsSql(r, binds));
    sql += QStringLiteral(" WHERE m.WDATE = ? AND m.FILETYPE = 'MG13' AND m.EXCHANGE = ?");
    binds << r.scope.date << r.scope.exchange;
    // Deposit 800 against margin 1000 is short; equal amounts are not. Nulls count as 0, so a row
    // with neither amount is left out as well.
    if (r.shortOnly)
        sql += QStringLiteral(" AND COALESCE(m.DEPOSITMARGIN, 0) < COALESCE(m.MARGIN, 0)");
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND m.CLIENTCD = ?");
        binds << client;
    }
    // MARGIN_ID keeps the scrip lines of one margin row together when a client has several rows on
    // the day.
    l.sql = sql + (r.withSecurities ? QStringLiteral(" ORDER BY m.CLIENTCD, m.MARGIN_ID, b.SCRIPCD")
                                    : QStringLiteral(" ORDER BY m.CLIENTCD, m.MARGIN_ID"));
    l.binds = binds;
    return l;
}

QString writeMarginListReport(db::Database &db, const StatementRequest &r)
{
    // Refused before the database is asked or a folder made, since this function prints all
    // clients into one file.
    if (r.kind == MarginReportKind::DailyMargin)
        throw Refusal(QStringLiteral("The daily margin statements are written one file per client."), QStringLiteral("Option1"));
    refuseBadRequest(db, r);
    makeStatementDayFolder(r);
    const QString path = workFile(QStringLiteral("report.txt"));
    // The empty client code selects every client and switches the grand total on.
    report::Report::run(db, statementLayout(r, QString()))->writeText(path);
    return path;
}

QString StatementRun::message() const
{
    // With 12 files, 3 skipped and 1 problem the text names all three counts and then lists the
    // problem on its own line. The first sentence appears even for 0 files; the others only when
    // they apply.
    QString m = QStringLiteral("%1 margin statement(s) written.").arg(files.size());
    if (skipped > 0)
        m += QStringLiteral(" %1 client(s) not short: no statement.").arg(skipped);
    if (!problems.isEmpty())
        m += QStringLiteral("\nNo statement for %1 client(s):\n").arg(problems.size()) + problems.join(QLatin1Char('\n'));
    return m;
}

StatementRun exportStatements(db::Database &db, const StatementRequest &r)
{
    refuseBadRequest(db, r);
    makeStatementDayFolder(r);
    // The exchange is part of every file name, so it is checked once, outside the per-client
    // guard: what is thrown here ends the whole run.
    const QString exchange = checkedPathPart(r.scope.exchange, QStringLiteral("exchange"));
    StatementRun run;
    for (const QString &client : statementClients(db, r.scope)) {
        // A code that cannot be part of a path, or a client folder that
        // leads elsewhere, stops that client's statement only.
        const auto refused = [&](const std::function<void()> &step) {
            // Returns true when the step failed, so the caller skips the client. Only
            // DocumentError is caught; anything else, such as a failing query, leaves the
            // function, and PDFs already written stay on disk.
            try {
                step();
                return false;
            } catch (const DocumentError &e) {
                run.problems << QStringLiteral("Client %1: %2").arg(client, e.text());
                return true;
            }
        };
        // Tested ahead of the report, so an unusable code costs no query. The check is needed even
        // without client folders because the code is part of the file name.
        if (refused([&] { checkedPathPart(client, QStringLiteral("client code")); }))
            continue;
        const auto report = report::Report::run(db, statementLayout(r, client));
        // "Short Only" asks for the short clients' statements: a client who
        // is not short gets no file (nor a folder), not an empty one.
        if (report->isEmpty()) {
            ++run.skipped;
            continue;
        }
        QString path;
        // With client folders the path is the export folder, then 05032024, then C001, then the
        // file; without them the file lies directly in the day folder.
        QStringList folders{dayText(r.scope.date)};
        if (r.clientFolders)
            folders << client;
        if (refused([&] { path = documentPath(r.exportFolder, folders, statementFileName(client, r.scope.date, exchange)); }))
            continue;
        report->exportPdf(path);
        // Listed only after the export has returned, so `files` names no statement whose writing
        // threw.
        run.files << path;
    }
    return run;
}

} // namespace kovra::margin
