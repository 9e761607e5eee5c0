/*
 * Works out what-if SPAN and exposure margins for positions typed in a grid, and can fill such a
 * grid from a client's trades. The calculation checks the request and groups each complete row by
 * symbol, then finds one risk set for the whole request, then margins symbol after symbol and adds
 * up the results. Refusals over the typed cells therefore come before the first database read. The
 * loader writes its cells in the text forms the calculation reads, so its rows can be passed back
 * in.
 */
#include "span/MarginCalculator.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "span/LeadingNumber.h"
#include "span/RiskStore.h"
#include "span/SpanEngine.h"

#include <map>

namespace kovra::span {

CalculatorResult calculateMargins(db::Database &db, const CalculatorRequest &request)
{
    if (request.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"), QStringLiteral("Combo2"));
    if (!request.positionDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text3"));
    // Stays invalid when the cell is blank; that is how the exposure margin later learns that no
    // near expiry was given.
    QDate near;
    if (!request.nearExpiry.trimmed().isEmpty()) {
        const auto d = DateText::parse(request.nearExpiry.trimmed());
        if (!d)
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text4"));
        near = *d;
    }

    CalculatorResult result;
    // The map keeps the symbols sorted, which gives the result its order, and brings the positions
    // of one symbol together wherever they stand in the grid.
    std::map<QString, QList<Position>> bySymbol;
    for (const CalculatorRow &row : request.rows) {
        const QStringList cells = {row.instrumentType, row.instrument,  row.expiry,
                                   row.strike,         row.optionType, row.netPosition};
        // A row with a blank cell is passed over before its date is read, so a half-typed row
        // causes no refusal.
        bool complete = true;
        for (const QString &c : cells)
            complete = complete && !c.trimmed().isEmpty();
        if (!complete)
            continue;
        const auto expiry = DateText::parse(row.expiry.trimmed());
        if (!expiry)
            throw Refusal(QStringLiteral("Invalid Date: %1").arg(row.expiry), QStringLiteral("Grid1"));
        Position p;
        p.option = row.instrumentType.trimmed() == QLatin1String("OPTION");
        p.symbol = row.instrument.trimmed();
        p.expiry = *expiry;
        p.strike = leadingNumber(row.strike);
        const QString type = row.optionType.trimmed();
        // No cell is blank at this point, so the first letter exists: "CAL" gives C and "PUT"
        // gives P.
        p.callPut = p.option ? type.at(0) : QLatin1Char('F');
        p.quantity = leadingNumber(row.netPosition);
        // Yen contracts are charged on hundredths of their units, kept exact.
        p.multiplier = p.symbol.startsWith(QLatin1String("JPY")) ? Decimal::fromString(u"0.01") : Decimal(1);
        bySymbol[p.symbol].append(p);
        ++result.rowsTaken;
    }
    // With nothing to margin, the zero result goes back before the risk set is looked up, so an
    // empty grid is not refused for an exchange without one.
    if (bySymbol.empty())
        return result;

    const QDate setDate = riskSetDate(db, request.exchange, request.positionDate);
    if (!setDate.isValid())
        throw Refusal(QStringLiteral("No risk parameters of %1 are imported on or before %2")
                          .arg(request.exchange, DateText::format(request.positionDate)),
                      QStringLiteral("Text3"));

    for (const auto &[symbol, positions] : bySymbol) {
        SpanInput in;
        in.exchange = request.exchange;
        in.symbol = symbol;
        in.lot = contractLot(db, request.exchange, symbol, request.positionDate);
        in.nearExpiry = near;
        in.match = ExpiryMatch::SameMonth;
        in.risk = riskRows(db, request.exchange, setDate, symbol);
        in.positions = positions;
        const SpanMargin span = spanMargin(in, true);

        const ExposureRates rates = exposureRates(db, symbol);
        ExposureInput ex;
        ex.exchange = request.exchange;
        ex.symbol = symbol;
        ex.futuresRate = rates.futures;
        ex.optionsRate = rates.futures;   // the calculator charges short options at the futures rate too
        ex.nearExpiryGiven = near.isValid();
        ex.match = ExpiryMatch::SameMonth;
        ex.risk = in.risk;
        ex.positions = positions;
        const Decimal exposure = exposureMargin(ex);

        result.instruments.append({symbol, span.total, exposure});
        result.span += span.total;
        result.exposure += exposure;
    }
    // Only the overall exposure is rounded here. Two instruments of 10.004 each add up to 20.008
    // and give 20.01, although each alone would round to 10.00.
    result.exposure = result.exposure.roundHalfEven(2);
    return result;
}

QList<CalculatorRow> clientNetPositions(db::Database &db, const QString &client, const QString &exchange,
                                        const QDate &date, const QString &symbol)
{
    const QString all = symbol.isEmpty() || symbol == QLatin1String("All") ? QStringLiteral("Y") : QStringLiteral("N");
    // A null trade status is read as a blank, because a null would fail the NOT IN test and drop
    // the trade. Null strikes are netted with zero strikes, and instrument types with the same
    // first three letters are netted together.
    auto q = db.query(
        QStringLiteral("SELECT SUBSTR(INSTRUMENT_TYPE, 1, 3) AS KIND, SYMBOL, EXPIRYDATE, COALESCE(STRIKEPRICE, 0) AS STRIKE, "
                       "SUBSTR(COALESCE(OPTIONTYPE, ''), 1, 1) AS CP, SUM(TRN_QTY) AS NETPOS FROM {CUTRNMAST} "
                       "WHERE CLIENTCODE = ? AND EXCHANGE = ? AND TRADE_DATE <= ? AND EXPIRYDATE >= ? "
                       "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF') AND (? = 'Y' OR SYMBOL = ?) "
                       "GROUP BY SUBSTR(INSTRUMENT_TYPE, 1, 3), SYMBOL, EXPIRYDATE, COALESCE(STRIKEPRICE, 0), "
                       "SUBSTR(COALESCE(OPTIONTYPE, ''), 1, 1) HAVING SUM(TRN_QTY) <> 0 "
                       "ORDER BY SYMBOL, EXPIRYDATE, 1, 4, 5"),
        {client, exchange, date, date, all, symbol});
    QList<CalculatorRow> rows;
    while (q.next()) {
        CalculatorRow r;
        const QString kind = q.text(0);
        // A kind other than FUT or OPT leaves this cell blank, so calculateMargins passes the row
        // over.
        r.instrumentType = kind == QLatin1String("FUT")   ? QStringLiteral("FUTURE")
                           : kind == QLatin1String("OPT") ? QStringLiteral("OPTION")
                                                          : QString();
        r.instrument = q.text(1);
        r.expiry = DateText::format(q.date(2));
        r.strike = q.decimal(3).toFixed(2);
        const QString cp = q.text(4);
        // A future is given "FUT" here, and "0.00" for a missing strike, since calculateMargins
        // takes only rows with every cell filled.
        r.optionType = cp == QLatin1String("C") ? QStringLiteral("CAL")
                       : cp == QLatin1String("P") ? QStringLiteral("PUT")
                                                  : QStringLiteral("FUT");
        r.netPosition = q.decimal(5).toString();
        rows.append(r);
    }
    return rows;
}

QStringList contractSymbols(db::Database &db, const QString &exchange)
{
    return db.texts(QStringLiteral("SELECT DISTINCT SYMBOL FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND SYMBOL IS NOT NULL ORDER BY SYMBOL"),
                    {exchange});
}

} // namespace kovra::span
