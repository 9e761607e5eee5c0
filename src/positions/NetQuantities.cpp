/*
 * Sums trades into sold, bought and net quantities per client, exchange, symbol and trade date,
 * and lays them out by client or by symbol. netQuantityRows checks the arguments, queries and
 * fills the table, while netQuantityLayout touches no data and only describes columns and
 * sections. The two meet through field names, so a field renamed in one must be renamed in the
 * other. Both need the same symbolWise: it picks the row order in one and the section field in the
 * other.
 */
#include "positions/NetQuantities.h"

#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/PositionCommon.h"

namespace kovra::positions {

// The date checks come first, so the database is asked about the client only when the period is
// sound and a client is given. From and to on the same day pass as a period of one day.
void checkNetQtyArgs(db::Database &db, const NetQtyArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text3"));
    if (a.from > a.to)
        throw Refusal(QStringLiteral("Invalid Date Range! %1 is after %2.").arg(DateText::format(a.from), DateText::format(a.to)),
                      QStringLiteral("Text2"));
    if (!a.client.isEmpty() && !ClientExists(db, a.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text4"));
}

report::ReportTable netQuantityRows(db::Database &db, const NetQtyArgs &a)
{
    checkNetQtyArgs(db, a);
    const QString d = db.dialect().dateParam();
    // The one arg call fills both %1 marks with the date placeholder, hence two bound dates. Sales
    // are negative quantities: trades of -5, 8 and -2 on one day give SaleQty 7, BuyQty 8 and
    // NetQty 1. COALESCE keeps a trade whose status is NULL, which NOT IN alone would drop.
    Sql s(QStringLiteral("SELECT t.CLIENTCODE, p.PAR_NAME, t.EXCHANGE, t.SYMBOL, "
                         "SUM(CASE WHEN t.TRN_QTY < 0 THEN -t.TRN_QTY ELSE 0 END), SUM(CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY ELSE 0 END), "
                         "SUM(t.TRN_QTY), t.TRADE_DATE FROM {COTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1 AND COALESCE(t.TRADESTATUS, '-') NOT IN ('BF', 'CF', 'CL')")
              .arg(d),
          {a.from, a.to});
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    // The test is on the pair of exchange and code, so a clearing member's code stays in on an
    // exchange where it is not the clearing member.
    if (!a.showExchangeTrades)
        s.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {CUPARA} cm WHERE cm.EXCHANGE = t.EXCHANGE AND cm.COMCMID = t.CLIENTCODE)"));
    if (!a.client.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE = ?"), {a.client});
    if (!a.symbol.isEmpty())
        s.add(QStringLiteral(" AND t.SYMBOL = ?"), {a.symbol});
    s.add(QStringLiteral(" GROUP BY t.CLIENTCODE, p.PAR_NAME, t.EXCHANGE, t.SYMBOL, t.TRADE_DATE"));
    // The section's field leads the order, so that the rows of one client or symbol stand
    // together.
    s.add(a.symbolWise ? QStringLiteral(" ORDER BY t.SYMBOL, t.TRADE_DATE, t.CLIENTCODE, t.EXCHANGE")
                       : QStringLiteral(" ORDER BY t.CLIENTCODE, t.TRADE_DATE, t.SYMBOL, t.EXCHANGE"));
    report::ReportTable t;
    t.fields = {QStringLiteral("CLIENTCODE"), QStringLiteral("name"),   QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"),
                QStringLiteral("SaleQty"),    QStringLiteral("BuyQty"), QStringLiteral("NetQty"),   QStringLiteral("TRADE_DATE"),
                QStringLiteral("CLIENT")};
    auto q = db.query(s.text, s.binds);
    // Columns are read by position in the order of the SELECT. CLIENT is not selected but joined
    // here from code and name, as the section value of the client layout.
    while (q.next())
        t.rows << QVariantList{q.text(0), q.text(1), q.text(2), q.text(3), QVariant::fromValue(q.decimal(4)),
                               QVariant::fromValue(q.decimal(5)), QVariant::fromValue(q.decimal(6)), q.date(7),
                               QString(q.text(0) + QStringLiteral("  ") + q.text(1))};
    return t;
}

report::ReportLayout netQuantityLayout(const NetQtyArgs &a)
{
    using report::Align;
    using report::textColumn;
    report::ReportLayout l;
    l.name = a.symbolWise ? QStringLiteral("SymbolWise") : QStringLiteral("ClientNet");
    l.title = QStringLiteral("Client Net");
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange: ") + a.exchange);
    l.setText(QStringLiteral("Period"), QStringLiteral("Date From :%1   To   %2").arg(DateText::format(a.from), DateText::format(a.to)));
    const QString qty = QStringLiteral("0");
    const auto amounts = {textColumn("SaleQty", "Sale Qty", 12, qty, Align::Right, true),
                          textColumn("BuyQty", "Buy Qty", 12, qty, Align::Right, true),
                          textColumn("NetQty", "Net Qty", 12, qty, Align::Right, true)};
    report::ReportGroup g;
    if (a.symbolWise) {
        l.columns = {textColumn("TRADE_DATE", "Date", 10, QStringLiteral("dd-MM-yyyy")), textColumn("CLIENTCODE", "Client", 10),
                     textColumn("name", "Name", 28), textColumn("EXCHANGE", "Exchange", 8)};
        g.field = QStringLiteral("SYMBOL");
        g.header = QStringLiteral("Symbol : {value}");
    } else {
        l.columns = {textColumn("TRADE_DATE", "Date", 10, QStringLiteral("dd-MM-yyyy")), textColumn("SYMBOL", "Symbol", 12),
                     textColumn("EXCHANGE", "Exchange", 8)};
        g.field = QStringLiteral("CLIENT");
        g.header = QStringLiteral("Client : {value}");
    }
    l.columns += amounts;
    g.footer = QStringLiteral("Total {value}");
    l.groups = {g};
    l.grandTotal = false;
    return l;
}

} // namespace kovra::positions
