/*
 * Turns the user's filters into one grouped SQL statement, runs it and shapes the rows for the
 * report. openPosition checks the date and client, then reads the columns by index, so the SELECT
 * list, the member order of OpenPositionRow and the row order in openPositionTable must change
 * together. The symbolWise choice sets both the sort order and the field the report groups on, and
 * the two have to agree.
 */
#include "positions/OpenPosition.h"

#include "common/Lookups.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"

namespace kovra::positions {

Sql openPositionQuery(const OpenPositionArgs &a, const QString &dp)
{
    // Both %1 places take the same date placeholder, so onDate is bound twice, ahead of the
    // filters' values. A contract expiring on the date itself still counts. COALESCE keeps trades
    // with a null status: NOT IN on a null is not true and would drop them.
    Sql q(QStringLiteral("SELECT t.CLIENTCODE, p.PAR_NAME, t.EXCHANGE, t.SYMBOL, t.EXPIRYDATE, SUM(t.TRN_QTY) AS NETQTY "
                         "FROM {COTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.TRADE_DATE <= %1 AND t.EXPIRYDATE >= %1 "
                         "AND COALESCE(t.TRADESTATUS, '-') NOT IN ('BF', 'CF', 'CL')")
              .arg(dp),
          {a.onDate, a.onDate});
    if (a.exchange != QLatin1String("All"))
        q.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (!a.client.isEmpty())
        q.add(QStringLiteral(" AND t.CLIENTCODE = ?"), {a.client});
    if (!a.symbol.isEmpty())
        q.add(QStringLiteral(" AND t.SYMBOL = ?"), {a.symbol});
    // The IS NOT NULL matters: one null in the subquery's list would keep NOT IN from ever being
    // true, and the report would come out empty.
    if (!a.includeClearingMembers)
        q.add(QStringLiteral(" AND t.CLIENTCODE NOT IN (SELECT c.COMCMID FROM {CUPARA} c WHERE c.COMCMID IS NOT NULL)"));
    // Quantities are signed: 10 and -4 give a row of 6, while 10 and -10 sum to zero and give
    // none.
    q.add(QStringLiteral(" GROUP BY t.CLIENTCODE, p.PAR_NAME, t.EXCHANGE, t.SYMBOL, t.EXPIRYDATE HAVING SUM(t.TRN_QTY) <> 0"));
    q.add(a.symbolWise ? QStringLiteral(" ORDER BY t.SYMBOL, t.EXPIRYDATE, t.CLIENTCODE, t.EXCHANGE")
                       : QStringLiteral(" ORDER BY t.CLIENTCODE, t.SYMBOL, t.EXPIRYDATE, t.EXCHANGE"));
    return q;
}

QList<OpenPositionRow> openPosition(db::Database &db, const OpenPositionArgs &a)
{
    if (!a.onDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    // Without this check a mistyped code would give an empty report, which looks the same as a
    // client with no open position.
    if (!a.client.isEmpty() && !ClientExists(db, a.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text4"));
    const Sql sql = openPositionQuery(a, db.dialect().dateParam());
    auto q = db.query(sql.text, sql.binds);
    QList<OpenPositionRow> out;
    while (q.next())
        out << OpenPositionRow{q.text(0), q.text(1), q.text(2), q.text(3), q.date(4), q.decimal(5)};
    return out;
}

report::ReportLayout openPositionLayout(const OpenPositionArgs &a)
{
    using report::Align;
    using report::textColumn;
    report::ReportLayout l;
    l.name = QStringLiteral("clntnetpos");
    l.title = QStringLiteral("Client Open Net Position");
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange: ") + a.exchange);
    l.setText(QStringLiteral("OnDate"), QStringLiteral("As On Date: ") + a.onDate.toString(QStringLiteral("dd-MM-yyyy")));
    l.columns = {textColumn("CLIENTCODE", "Client Code", 11), textColumn("NAME", "Name", 30),
                 textColumn("EXCHANGE", "Exchange", 8),    textColumn("SYMBOL", "Symbol", 12),
                 textColumn("EXPIRYDATE", "Expiry Date", 11, QStringLiteral("dd-MM-yyyy")),
                 textColumn("NETQTY", "Net Qty", 12, QStringLiteral("0"), Align::Right)};
    report::ReportGroup g;
    // The group field is the first column of the matching ORDER BY, so a client's or symbol's rows
    // arrive together and form one section.
    g.field = a.symbolWise ? QStringLiteral("SYMBOL") : QStringLiteral("CLIENTCODE");
    g.header = a.symbolWise ? QStringLiteral("Symbol : {value}") : QStringLiteral("Client : {value}");
    g.footer = QString();
    l.groups = {g};
    l.grandTotal = false;
    return l;
}

report::ReportTable openPositionTable(const QList<OpenPositionRow> &rows)
{
    report::ReportTable t;
    t.fields = {QStringLiteral("CLIENTCODE"), QStringLiteral("NAME"), QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"),
                QStringLiteral("EXPIRYDATE"), QStringLiteral("NETQTY")};
    for (const auto &r : rows)
        t.rows << QVariantList{r.client, r.name, r.exchange, r.symbol, r.expiry, QVariant::fromValue(r.qty)};
    return t;
}

} // namespace kovra::positions
