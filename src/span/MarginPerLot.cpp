/*
 * Computes the margin of one lot per future, from the imported risk parameters and the lot sizes
 * and percentages of the exposure table. There are two separate calculations: one goes future by
 * future and uses the contract's multiplier, the other serves a single expiry, with a price from
 * option rows that have no expiry and a multiplier of 1. Both hand sixteen scenario values to
 * marginPerLot for the arithmetic. The table and layout functions turn the first kind of row into
 * a report, and the remaining ones list symbols and expiries found in the risk parameters.
 */
#include "span/MarginPerLot.h"

#include "core/DateText.h"
#include "db/Database.h"
#include "span/RiskStore.h"

#include <optional>

namespace kovra::span {

QList<PerLotRow> marginPerLotRows(db::Database &db, const QString &exchange, const QString &symbol, const QDate &asOn)
{
    QList<PerLotRow> rows;
    const QDate setDate = riskSetDate(db, exchange, asOn.isValid() ? asOn : DateText::openEnd());
    if (!setDate.isValid())
        return rows;
    struct Instrument {
        Decimal lot;
        Decimal percent;
    };
    QHash<QString, std::optional<Instrument>> instruments;
    // Looks a symbol up once and remembers the answer, a miss included, so a symbol without a row
    // costs one query however many expiries it has. A FUTCUR row wins over one without a type,
    // then the lowest key wins: key 3 without a type and key 7 with FUTCUR give key 7.
    auto instrument = [&](const QString &name) -> std::optional<Instrument> {
        auto it = instruments.find(name);
        if (it != instruments.end())
            return *it;
        auto q = db.query(QStringLiteral("SELECT LOTSIZE, COALESCE(MTMVALPER, 0) FROM {CUMTMPER} WHERE INSTRUMENT = ? "
                                         "AND LOTSIZE IS NOT NULL AND (TYPE = 'FUTCUR' OR TYPE IS NULL) "
                                         "ORDER BY CASE WHEN TYPE IS NULL THEN 1 ELSE 0 END, MTMPER_ID LIMIT 1"),
                          {name});
        std::optional<Instrument> found;
        if (q.next())
            found = Instrument{q.decimal(0), q.decimal(1)};
        instruments.insert(name, found);
        return found;
    };

    // One row per future of the set: a second contract of the month in the
    // contract master does not count the future twice.
    auto q = db.query(
        QStringLiteral("SELECT r.SYMBOL, r.EXPDATE, r.PARA01, r.PARA02, r.PARA03, r.PARA04, r.PARA05, r.PARA06, "
                       "r.PARA07, r.PARA08, r.PARA09, r.PARA10, r.PARA11, r.PARA12, r.PARA13, r.PARA14, r.PARA15, "
                       "r.PARA16, (SELECT p.PRICE FROM {CUREPCAT$_PARAM_FILE} p WHERE p.EXCHANGE = r.EXCHANGE "
                       "AND p.WDATE = r.WDATE AND p.SYMBOL = r.SYMBOL AND p.INDEXTYPE = 'FUT' "
                       "AND p.INSTRUMENT_TYPE IS NOT NULL AND p.EXPDATE = r.EXPDATE AND p.PRICE <> 0 "
                       "ORDER BY p.LINE_NO LIMIT 1) AS PRICE "
                       "FROM {CUREPCAT$_PARAM_FILE} r WHERE r.EXCHANGE = ? AND r.WDATE = ? AND r.INDEXTYPE = 'FUT' "
                       "AND r.INSTRUMENT_TYPE IS NULL AND (? = 'Y' OR r.SYMBOL = ?) ORDER BY r.SYMBOL, r.EXPDATE, r.LINE_NO"),
        {exchange, setDate, symbol.isEmpty() ? QStringLiteral("Y") : QStringLiteral("N"), symbol});
    struct Future {
        QString symbol;
        QDate expiry;
        std::array<Decimal, 16> scenario{};
        Decimal price;
    };
    // The futures are read to the end before the look-ups run on the connection.
    QList<Future> futures;
    while (q.next()) {
        // Column 18 is the price, after symbol, expiry and the sixteen parameters in columns 2 to
        // 17. It is null when no price row of the same symbol and expiry holds a price other than
        // 0, and such a future gets no line.
        if (q.isNull(18))
            continue;
        Future f{q.text(0), q.date(1), {}, q.decimal(18)};
        for (int k = 0; k < 16; ++k)
            f.scenario[k] = q.decimal(2 + k);
        futures.append(f);
    }
    for (const Future &f : std::as_const(futures)) {
        const QString &sym = f.symbol;
        const auto inst = instrument(sym);
        if (!inst)
            continue;
        const QDate expiry = f.expiry;
        // The contract is sought anywhere in the expiry's month, so its day may differ from that
        // of the risk set. For an expiry of 27 April the bounds are 1 April and 1 May less a day,
        // 30 April.
        const QDate monthStart(expiry.year(), expiry.month(), 1);
        const QVariant multiplier = db.scalar(
            QStringLiteral("SELECT COALESCE(COMULTIPLIER, 1) FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND SYMBOL = ? "
                           "AND EXPIRYDATE >= ? AND EXPIRYDATE <= ? AND INSTRUMENT_TYPE LIKE 'FUT%' "
                           "ORDER BY EXPIRYDATE, CONTNAME LIMIT 1"),
            {exchange, sym, monthStart, monthStart.addMonths(1).addDays(-1)});
        // The query already turns a contract's null multiplier into 1, so a null here means that
        // the month has no matching future in the contract table.
        if (multiplier.isNull())
            continue;
        PerLotRow row;
        row.symbol = sym;
        row.expiry = expiry;
        row.lotQuantity = inst->lot;
        row.price = f.price;
        row.margin = marginPerLot(f.scenario, row.price, inst->lot, inst->percent, Decimal::fromVariant(multiplier));
        rows.append(row);
    }
    return rows;
}

// Cells are placed by position, so their order must match the field list, whose names perLotLayout
// repeats for its columns. A span percentage or per-unit figure that marginPerLot leaves unset
// becomes an empty cell rather than 0.
report::ReportTable perLotTable(const QList<PerLotRow> &rows)
{
    report::ReportTable t;
    t.fields = {QStringLiteral("SYMBOL"), QStringLiteral("EXPFLAG"), QStringLiteral("LOTSIZE"), QStringLiteral("PRICE"),
                QStringLiteral("SPAN"), QStringLiteral("SPANPER"), QStringLiteral("EXPOMGN"), QStringLiteral("EXPOPER"),
                QStringLiteral("TOTALPER"), QStringLiteral("TOTALMGN"), QStringLiteral("PERSHARE")};
    for (const PerLotRow &r : rows) {
        const PerLot &m = r.margin;
        t.rows.append({r.symbol, DateText::format(r.expiry), r.lotQuantity.toString(), r.price.toString(),
                       m.span.toFixed(2), m.spanPercent ? m.spanPercent->toFixed(2) : QString(), m.exposure.toFixed(2),
                       m.exposurePercent.toString(), m.totalPercent.toString(), m.total.toFixed(2),
                       m.perUnit ? m.perUnit->toString() : QString()});
    }
    return t;
}

report::ReportLayout perLotLayout(const QString &exchange)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("SpanMrg");
    l.title = QStringLiteral("Symbol Wise Margin (Per Lot)");
    l.setText(QStringLiteral("Exchange"), exchange);
    l.orientation = report::Orientation::Landscape;
    l.grandTotal = false;
    // The figures arrive from perLotTable as finished text, so even the numbers use text columns
    // and need their right alignment set.
    l.columns = {report::textColumn("SYMBOL", "Symbol", 12), report::textColumn("EXPFLAG", "Expiry Date", 11),
                 report::textColumn("LOTSIZE", "LotSize", 9, {}, Align::Right),
                 report::textColumn("PRICE", "Price", 10, {}, Align::Right),
                 report::textColumn("SPAN", "Span", 12, {}, Align::Right),
                 report::textColumn("SPANPER", "Span %", 8, {}, Align::Right),
                 report::textColumn("EXPOMGN", "Expo. Margin", 12, {}, Align::Right),
                 report::textColumn("EXPOPER", "Expo. Mgn %", 9, {}, Align::Right),
                 report::textColumn("TOTALPER", "Total %", 8, {}, Align::Right),
                 report::textColumn("TOTALMGN", "Total Margin", 12, {}, Align::Right),
                 report::textColumn("PERSHARE", "Span per Share", 12, {}, Align::Right)};
    return l;
}

// Takes the symbols of every exchange and set date in the table, so one of them may give no rows
// in marginPerLotRows for a particular exchange.
QStringList riskSymbols(db::Database &db)
{
    QStringList symbols;
    auto q = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {CUREPCAT$_PARAM_FILE} WHERE SYMBOL IS NOT NULL "
                                     "ORDER BY SYMBOL"));
    while (q.next())
        symbols.append(q.text(0));
    return symbols;
}

// Gives at most three expiries, the earliest in the latest set, counted from that set's own dates
// and not from today. Rows of futures and options both count.
QList<QDate> nearExpiries(db::Database &db, const QString &exchange)
{
    QList<QDate> out;
    const QDate setDate = riskSetDate(db, exchange, DateText::openEnd());
    if (!setDate.isValid())
        return out;
    auto q = db.query(QStringLiteral("SELECT DISTINCT EXPDATE FROM {CUREPCAT$_PARAM_FILE} WHERE EXCHANGE = ? AND WDATE = ? "
                                     "AND EXPDATE IS NOT NULL ORDER BY EXPDATE LIMIT 3"),
                      {exchange, setDate});
    while (q.next())
        out << q.date(0);
    return out;
}

// The expiry is compared day for day with the risk rows, so one returned by nearExpiries fits; a
// date the set does not hold gives an empty list.
QList<LotMarginRow> lotMarginRows(db::Database &db, const QString &exchange, const QDate &expiry)
{
    QList<LotMarginRow> rows;
    const QDate setDate = riskSetDate(db, exchange, DateText::openEnd());
    if (!setDate.isValid() || !expiry.isValid())
        return rows;
    // One sum for each of PARA01 to PARA16, the number padded to two digits (7 becomes PARA07); a
    // null parameter counts as 0.
    QStringList sums;
    for (int k = 1; k <= 16; ++k)
        sums << QStringLiteral("SUM(c.LOT * COALESCE(r.PARA%1, 0))").arg(k, 2, 10, QLatin1Char('0'));
    // Both DISTINCT subqueries protect the sums. If an instrument's FUTCUR and OPTCUR rows carry
    // the same lot and percentage, or a price is stored twice, a plain join would add each
    // scenario value twice within one group. Rows that differ in lot, percentage or price form
    // groups of their own and give a line each.
    auto q = db.query(
        QStringLiteral("SELECT c.INSTRUMENT, c.LOT, px.PRICE, c.PCT, %1 "
                       "FROM (SELECT DISTINCT INSTRUMENT, COALESCE(LOTSIZE, 0) AS LOT, COALESCE(MTMVALPER, 0) AS PCT FROM {CUMTMPER}) c "
                       "JOIN {CUREPCAT$_PARAM_FILE} r ON r.SYMBOL = c.INSTRUMENT AND r.EXCHANGE = ? AND r.WDATE = ? "
                       "AND r.INDEXTYPE = 'FUT' AND r.INSTRUMENT_TYPE IS NULL AND r.EXPDATE = ? "
                       "JOIN (SELECT DISTINCT SYMBOL, PRICE FROM {CUREPCAT$_PARAM_FILE} WHERE EXCHANGE = ? AND WDATE = ? "
                       "AND INDEXTYPE = 'OPT' AND EXPDATE IS NULL AND COALESCE(PRICE, 0) <> 0) px ON px.SYMBOL = r.SYMBOL "
                       "GROUP BY c.INSTRUMENT, c.LOT, px.PRICE, c.PCT ORDER BY c.INSTRUMENT, px.PRICE, c.LOT, c.PCT")
            .arg(sums.join(QStringLiteral(", "))),
        {exchange, setDate, expiry, exchange, setDate});
    while (q.next()) {
        LotMarginRow row;
        row.symbol = q.text(0);
        row.lot = q.decimal(1);
        row.price = q.decimal(2);
        row.percent = q.decimal(3);
        for (int k = 0; k < 16; ++k)
            row.scenario[k] = q.decimal(4 + k);
        row.margin = marginPerLot(row.scenario, row.price, row.lot, row.percent, Decimal(1));
        rows << row;
    }
    return rows;
}

} // namespace kovra::span
