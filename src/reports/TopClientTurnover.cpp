/*
 * Ranks clients by their turnover over a period and shapes the result into a table for display or
 * a sheet. topClientTurnover checks the request, lets topClientSql build one statement with its
 * binds, reads it, then joins the address parts and adds a total for each row. The statement ranks
 * first, in a common table expression, and joins names (and symbols on request) only to the
 * clients that made the cut. countedTrades and sums serve both stages, so the symbol rows rest on
 * the same filters and formulas as the ranking.
 */
#include "reports/TopClientTurnover.h"

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "reports/TurnoverRule.h"

namespace kovra::reports {

using positions::Sql;

namespace topclients {


// The trades that count: a price, the period, no brought or carried forward
// rows, and the exchange's (or every exchange's) clearing member left out.
Sql countedTrades(const TopClientRequest &r, bool clearingMembers)
{
    // Placeholders are positional, so each piece of text is added together with its values. For
    // MCX with the clearing members left out the order is from, to, MCX, MCX, then whatever the
    // scope binds.
    Sql s(QStringLiteral(" WHERE t.TRADEPRICE <> 0 AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? AND t.TRADESTATUS NOT IN ('BF', 'CF')"),
          {r.from, r.to});
    const bool all = r.exchange == QLatin1String("ALL");
    if (clearingMembers) {
        // IS NOT NULL is needed: a single null in the list would keep NOT IN from ever being true,
        // and no trade would be left.
        s.add(QStringLiteral(" AND t.CLIENTCODE NOT IN (SELECT m.COMCMID FROM {CUPARA} m WHERE m.COMCMID IS NOT NULL"));
        if (!all)
            s.add(QStringLiteral(" AND m.EXCHANGE = ?"), {r.exchange});
        s.add(QStringLiteral(")"));
    }
    if (!all)
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {r.exchange});
    // The scope is written against alias p, so a statement using this filter must join
    // {CUPARTYMST} under that name.
    s.add(r.scope.condition(QStringLiteral("p")));
    return s;
}

// Buying and selling sums over the trades aliased t, both valued at one price expression. They are
// aggregates, so the statement around them has to group its other columns.
QString sums()
{
    const TurnoverRule rule;
    const QString price = rule.priceSql(QStringLiteral("t"));
    return QStringLiteral("SUM(%1) AS TURN_PUR, SUM(%2) AS TURN_SALE")
        .arg(TurnoverRule::valueSql(QStringLiteral("t"), price, TurnoverRule::boughtSql(QStringLiteral("t"))),
             TurnoverRule::valueSql(QStringLiteral("t"), price, TurnoverRule::soldSql(QStringLiteral("t"))));
}

} // namespace topclients

using namespace topclients;

int topClientCount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 100;
    bool ok = false;
    // " 25 " gives 25, while "0", "-3", "2.5" and a number too large for an int are refused.
    const int n = t.toInt(&ok);
    if (!ok || n <= 0)
        throw Refusal(QStringLiteral("No. of Client List must be a whole number above 0: %1").arg(t), QStringLiteral("Text3"));
    return n;
}

Sql topClientSql(const TopClientRequest &r, int count)
{
    const TurnoverRule rule;
    // COALESCE lets a client whose sum is null rank as 0. The same text serves as the column and
    // as the sort key.
    const QString turnover = QStringLiteral("COALESCE(SUM(%1), 0)")
                                 .arg(TurnoverRule::valueSql(QStringLiteral("t"), rule.priceSql(QStringLiteral("t"))));
    Sql s(QStringLiteral("WITH ranked AS (SELECT t.CLIENTCODE AS CODE, %1, %2 AS TURNOVER "
                         "FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE")
              .arg(sums(), turnover));
    s.add(countedTrades(r, true));
    // LIMIT cuts inside ranked, before any split by symbol, so the count is one of clients and not
    // of output rows. The client code settles ties and makes the cut repeatable.
    s.add(QStringLiteral(" GROUP BY t.CLIENTCODE ORDER BY %1 DESC, t.CLIENTCODE LIMIT ?)").arg(turnover), {count});
    const QString party = QStringLiteral("p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.CITY, p.STATE, p.PINCODE");
    if (!r.symbolWise) {
        s.add(QStringLiteral(" SELECT r.CODE AS TRN_CLIENTCD, %1, r.TURN_PUR, r.TURN_SALE, r.TURNOVER "
                             "FROM ranked r JOIN {CUPARTYMST} p ON p.PAR_CODE = r.CODE ORDER BY r.TURNOVER DESC, r.CODE")
                  .arg(party));
        return s;
    }
    // Only the ranked clients take part: their clearing-member test is made.
    s.add(QStringLiteral(" SELECT r.CODE AS TRN_CLIENTCD, %1, %2, t.SYMBOL FROM ranked r "
                         "JOIN {CUTRNMAST} t ON t.CLIENTCODE = r.CODE JOIN {CUPARTYMST} p ON p.PAR_CODE = r.CODE")
              .arg(party, sums()));
    // This join reaches every trade of a ranked client again, so period, exchange and scope must
    // be repeated; otherwise the symbol rows would no longer add up to the ranked turnover.
    s.add(countedTrades(r, false));
    // Sorted by client code, not by turnover, so the symbols of one client stay together.
    s.add(QStringLiteral(" GROUP BY r.CODE, %1, t.SYMBOL ORDER BY r.CODE, t.SYMBOL").arg(party));
    return s;
}

report::ReportTable topClientTurnover(db::Database &db, const TopClientRequest &r)
{
    checkDateRange(r.from, r.to, QStringLiteral("Text1"), QStringLiteral("Text2"));
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo2"));
    const int n = topClientCount(r.count);
    const Sql s = topClientSql(r, n);
    const report::ReportTable raw = positions::readPositionTable(db, s.text, s.binds,
                                                                 {QStringLiteral("TURN_PUR"), QStringLiteral("TURN_SALE")}, {});
    report::ReportTable out;
    out.fields = {QStringLiteral("SRNO"), QStringLiteral("TRN_CLIENTCD"), QStringLiteral("PAR_NAME"), QStringLiteral("ADDR"),
                  QStringLiteral("PINCODE"), QStringLiteral("TURN_PUR"), QStringLiteral("TURN_SALE"), QStringLiteral("TOTAL"),
                  QStringLiteral("SYMBOL")};
    auto at = [&](const QVariantList &row, const char *f) { return row.value(raw.indexOf(QString::fromLatin1(f))); };
    // Numbers the output rows, not the clients: with symbolWise a client with three symbols takes
    // three numbers.
    int serial = 0;
    for (const QVariantList &row : raw.rows) {
        QStringList address;
        // Blank parts are skipped, so "12 Main Road", "" and "Pune" join to "12 Main Road Pune"
        // without a double space.
        for (const char *f : {"PAR_ADD1", "PAR_ADD2", "PAR_ADD3", "PAR_ADD4", "CITY", "STATE"})
            if (!at(row, f).toString().trimmed().isEmpty())
                address << at(row, f).toString().trimmed();
        const QVariant pur = at(row, "TURN_PUR"), sale = at(row, "TURN_SALE");
        // Stays null if both sides are null; otherwise a null side counts as 0, so 1500 bought and
        // null sold give 1500.
        QVariant total;
        if (!pur.isNull() || !sale.isNull())
            total = QVariant::fromValue((pur.isNull() ? Decimal() : pur.value<Decimal>()) + (sale.isNull() ? Decimal() : sale.value<Decimal>()));
        out.rows << QVariantList{++serial, at(row, "TRN_CLIENTCD"), at(row, "PAR_NAME"), address.join(QLatin1Char(' ')),
                                 at(row, "PINCODE"), pur, sale, total,
                                 r.symbolWise ? at(row, "SYMBOL") : QVariant(QString())};
    }
    return out;
}

QList<StatementColumn> topClientColumns()
{
    const QString money = QStringLiteral("0.00");
    // The field names must match those topClientTurnover puts in out.fields.
    return {{QStringLiteral("SRNO"), QStringLiteral("Sr No."), QString(), 6, true},
            {QStringLiteral("TRN_CLIENTCD"), QStringLiteral("Client Code"), QString(), 10},
            {QStringLiteral("PAR_NAME"), QStringLiteral("Client Name"), QString(), 24},
            {QStringLiteral("ADDR"), QStringLiteral("Address"), QString(), 30},
            {QStringLiteral("PINCODE"), QStringLiteral("PinCode"), QString(), 8},
            {QStringLiteral("TURN_PUR"), QStringLiteral("Buying Turnover"), money, 16},
            {QStringLiteral("TURN_SALE"), QStringLiteral("Selling Turnover"), money, 16},
            {QStringLiteral("TOTAL"), QStringLiteral("Total Turnover"), money, 16},
            {QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), QString(), 10}};
}

void writeTopClientSheet(const QString &path, const report::ReportTable &t)
{
    writeSheet(path, QStringLiteral("TurnOver"), topClientColumns(), t);
}

} // namespace kovra::reports
