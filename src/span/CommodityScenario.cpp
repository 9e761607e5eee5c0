/*
 * Margins one commodity client on NCDEX symbol by symbol, reading the database and writing
 * nothing. One query nets the trades per symbol and expiry; the rows are gathered by symbol, and
 * each symbol is paired with its risk rows of a single set date. The SPAN engine turns that
 * pairing into scenario sums and an exposure margin, which together make one line.
 */
#include "span/CommodityScenario.h"

#include "db/Database.h"
#include "span/RiskStore.h"
#include "span/SpanEngine.h"

#include <map>

namespace kovra::span {

QList<ScenarioLine> commodityScenarioLines(db::Database &db, const QString &client, const QString &symbol, const QDate &date)
{
    const QString exchange = QStringLiteral("NCDEX");
    QList<ScenarioLine> lines;
    const QDate setDate = riskSetDate(db, exchange, date);
    if (!setDate.isValid())
        return lines;
    // The multiplier is applied inside the sum, so the quantity handed to the engine already
    // includes it and the position's own multiplier is not set. The left join keeps a client
    // without a party row, with an empty name.
    auto q = db.query(QStringLiteral("SELECT t.SYMBOL, t.EXPIRYDATE, SUM(t.TRN_QTY * COALESCE(t.MULTIPLIER, 1)), "
                                     "MAX(COALESCE(p.PAR_NAME, '')) FROM {COTRNMAST} t "
                                     "LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                                     "WHERE t.EXCHANGE = ? AND t.CLIENTCODE = ? AND t.EXPIRYDATE > ? AND t.TRADE_DATE <= ? "
                                     "AND (? = 'Y' OR t.SYMBOL = ?) "
                                     "GROUP BY t.SYMBOL, t.EXPIRYDATE HAVING SUM(t.TRN_QTY) <> 0 ORDER BY 1, 2"),
                      {exchange, client, date, date, symbol.isEmpty() ? QStringLiteral("Y") : QStringLiteral("N"), symbol});
    std::map<QString, QList<Position>> bySymbol;
    QString name;
    while (q.next()) {
        Position p;
        p.symbol = q.text(0);
        p.expiry = q.date(1);
        p.quantity = q.decimal(2);
        bySymbol[p.symbol].append(p);
        name = q.text(3);
    }
    for (const auto &[sym, positions] : bySymbol) {
        SpanInput in;
        in.exchange = exchange;
        in.symbol = sym;
        in.lot = Decimal(1); // the commodity scenario values are per unit
        in.risk = riskRows(db, exchange, setDate, sym);
        in.positions = positions;
        // One expiry found in the risk set is enough to keep the symbol, along with its other
        // expiries.
        bool matched = false;
        for (const Position &p : positions)
            for (const RiskRow &r : in.risk)
                matched = matched || (r.kind == RiskKind::FuturesArray && r.expiry == p.expiry);
        if (!matched)
            continue;
        const auto totals = scenarioTotals(in);
        ScenarioLine line{client, name, sym, *std::max_element(totals.begin(), totals.end()), {}, {}};
        ExposureInput e;
        e.exchange = exchange;
        e.symbol = sym;
        e.futuresRate = exposureRates(db, sym).futures;
        e.risk = in.risk;
        e.positions = positions;
        line.exposure = exposureMargin(e);
        // A worst of -10 with an exposure of 25 totals 25; a worst of 120 totals 145.
        line.total = std::max(line.worst, Decimal()) + line.exposure;
        lines.append(line);
    }
    return lines;
}

} // namespace kovra::span
