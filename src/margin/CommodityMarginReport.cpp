/*
 * Works out margin lines for clients' commodity positions on NCDEX or MCX, and gives them as rows,
 * a page layout and a table. For NCDEX the database sums the positions and the code prices them,
 * once for the date and again for the previous date, which gets lines of its own. For MCX one
 * statement does the work, and the previous date only brings positions forward into the day's
 * lines. A missing price, rate or client does not stop the report: it is marked on the line, and
 * missing() puts it into words.
 */
#include "margin/CommodityMarginReport.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/TableDecl.h"
#include "masters/ContractName.h"
#include "margin/PostingCommon.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace commoditymargin {

// The client range, either end open: appends its condition on `code` and its binds.
QString clientRange(const CommodityMarginRequest &r, const QString &code, QVariantList &binds)
{
    // Both bounds are inclusive, and a blank one is left out. The binds are appended as the text
    // is made, so the call has to come at the point where the placeholders of the returned text
    // stand in the whole statement.
    QString sql;
    if (!r.clientFrom.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND %1 >= ?").arg(code);
        binds << r.clientFrom.trimmed();
    }
    if (!r.clientTo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND %1 <= ?").arg(code);
        binds << r.clientTo.trimmed();
    }
    return sql;
}

// The figures of one position row `p` (Q, MULT) at the closing price `px.CP`:
// gross, long and short value; a position without a price has no value.
const QString kGross = QStringLiteral("ABS(p.Q) * COALESCE(p.MULT, 0) * px.CP");
// Built from kGross when the program starts, so kGross has to be defined above these two. A
// position of -4 with multiplier 10 at price 50 has a gross value of 2000, a long value of 0 and a
// short value of 2000.
const QString kLong = QStringLiteral("CASE WHEN p.Q > 0 THEN %1 ELSE 0 END").arg(kGross);
const QString kShort = QStringLiteral("CASE WHEN p.Q < 0 THEN %1 ELSE 0 END").arg(kGross);

// What each client's line sums, per position `p` with its price `px` and rates `r`.
QString sums(const QString &pre)
{
    // `pre` names the rate column behind S2: EXPMARGIN is taken on the gross value of both sides,
    // another column on long positions only. A missing price or rate turns the product into NULL,
    // which COALESCE counts as 0, while S5 and S6 count those positions. A long value of 2000 at
    // an ADDMARGL of 5 adds 100 to S3.
    return QStringLiteral("SUM(COALESCE(%1, 0)) AS S1, SUM(COALESCE(%2 * r.%5 / 100, 0)) AS S2, "
                          "SUM(COALESCE(%3 * r.ADDMARGL / 100, 0)) AS S3, SUM(COALESCE(%4 * r.ADDMARGS / 100, 0)) AS S4, "
                          "SUM(CASE WHEN px.CP IS NULL THEN 1 ELSE 0 END) AS S5, SUM(CASE WHEN r.SYMBOL IS NULL THEN 1 ELSE 0 END) AS S6")
        .arg(kGross, pre == QLatin1String("EXPMARGIN") ? kGross : kLong, kLong, kShort, pre);
}

// Reads by position: code, name, the party table's own code, then S1 to S6 from column 3 on. S2 to
// S4 are left to the caller, who chose the rates behind them.
CommodityMarginRow readSums(const db::Query &q, const QString &exchange, const QDate &day, const QString &flag)
{
    CommodityMarginRow row;
    row.exchange = exchange;
    row.marginDate = day;
    row.flag = flag;
    row.code = q.text(0);
    row.name = q.text(1);
    // This code comes through a left join, so NULL means that no party row matched.
    row.unknownClient = q.isNull(2);
    row.exposure = q.decimal(3);
    row.withoutPrice = int(q.integer(7));
    row.withoutRates = int(q.integer(8));
    return row;
}

// The day's DLYMGN rates by contract name, as the trades name their
// contracts (the row's instrument, symbol and expiry); the largest of each
// rate where a contract has several rows, a rate no row gives left empty.
struct DayRates {
    std::optional<Decimal> pre, addLong, addShort;
};

// Values of NULL, 2 and 1.5 leave 2. The first value is taken as it is, so a zero or negative rate
// is not lost against an empty one.
void keepLarger(std::optional<Decimal> &kept, const QVariant &v)
{
    if (v.isNull())
        return;
    const Decimal d = Decimal::fromVariant(v);
    if (!kept || *kept < d)
        kept = d;
}

QHash<QString, DayRates> ncdexRates(db::Database &db, const QDate &x)
{
    QHash<QString, DayRates> rates;
    for (auto q = db.query(QStringLiteral("SELECT INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, PREEXP, ADDMARGL, ADDMARGS FROM {DLYMGN} "
                                          "WHERE MDATE = ? AND EXPIRYDATE IS NOT NULL"),
                           {x});
         q.next();) {
        // The entry is made even if all three rates of the row are NULL; the contract then counts
        // as having rates and adds only to the exposure.
        DayRates &r = rates[masters::contractName(q.text(0), q.text(1), q.date(2))];
        keepLarger(r.pre, q.value(3));
        keepLarger(r.addLong, q.value(4));
        keepLarger(r.addShort, q.value(5));
    }
    return rates;
}

// The exchange's closing price of each contract on day `x` (the largest
// where a contract has several).
QHash<QString, Decimal> closingPrices(db::Database &db, const QString &exchange, const QDate &x)
{
    // A contract whose prices that day are all NULL gets no entry, so it is counted as without
    // price instead of being valued at zero.
    QHash<QString, Decimal> prices;
    for (auto q = db.query(QStringLiteral("SELECT CONTNAME, MAX(CLOSPRICE) FROM {CODAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ? "
                                          "AND CLOSPRICE IS NOT NULL GROUP BY CONTNAME"),
                           {x, exchange});
         q.next();)
        prices.insert(q.text(0), q.decimal(1));
    return prices;
}

// The names of the clients in the range, by code.
QHash<QString, QString> clientNames(db::Database &db, const CommodityMarginRequest &r)
{
    QVariantList binds;
    const QString range = clientRange(r, QStringLiteral("PAR_CODE"), binds);
    QHash<QString, QString> names;
    for (auto q = db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME FROM {CUPARTYMST} WHERE 1 = 1") + range, binds); q.next();)
        names.insert(q.text(0), q.text(1));
    return names;
}

// NCDEX's lines of day `x`: the open positions of trades to that day, valued
// at the day's NCDEX closing price, at the pre-expiry and additional rates of
// the day's DLYMGN row of the contract; SPAN and exposure margin of the
// client's MG13 rows of NCDEX of the day, summed. The positions are summed by
// the database and valued here: the prices and rates are a few rows a day,
// and each position is read once.
QList<CommodityMarginRow> ncdexLines(db::Database &db, const CommodityMarginRequest &r, const QDate &x, const QString &flag,
                                     const QHash<QString, QString> &names)
{
    const QHash<QString, DayRates> rates = ncdexRates(db, x);
    const QHash<QString, Decimal> prices = closingPrices(db, QStringLiteral("NCDEX"), x);
    const Decimal hundred(100);

    // Holds places in `out` and not pointers, because the list may move its rows when it grows.
    QHash<QString, qsizetype> lineOf;
    QList<CommodityMarginRow> out;
    QVariantList binds{x, x};
    const QString range = clientRange(r, QStringLiteral("t.CLIENTCODE"), binds);
    // A contract expiring on `x` still counts. COALESCE keeps trades with a NULL status, for which
    // NOT IN would not be true. Grouping by multiplier as well means that a contract traded under
    // two multipliers is valued in two parts, each with its own.
    auto q = db.query(QStringLiteral("SELECT t.CLIENTCODE, t.SECURITYNAME, t.MULTIPLIER, SUM(t.TRN_QTY) FROM {COTRNMAST} t "
                                     "WHERE t.EXCHANGE = 'NCDEX' AND t.CLIENTCODE <> 'NCDEX' "
                                     "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') AND t.EXPIRYDATE >= ? AND t.TRADE_DATE <= ?%1 "
                                     "GROUP BY t.CLIENTCODE, t.SECURITYNAME, t.MULTIPLIER HAVING SUM(t.TRN_QTY) <> 0")
                          .arg(range),
                      binds);
    while (q.next()) {
        const QString code = q.text(0);
        auto at = lineOf.constFind(code);
        if (at == lineOf.constEnd()) {
            CommodityMarginRow row;
            row.exchange = QStringLiteral("NCDEX");
            row.marginDate = x;
            row.flag = flag;
            row.code = code;
            at = lineOf.insert(code, out.size());
            out << row;
        }
        // Taken after a new row is in the list. The next append may invalidate the reference, so
        // it must not be kept beyond this pass.
        CommodityMarginRow &row = out[*at];
        const QString contract = q.text(1);
        const Decimal quantity = q.decimal(3);
        const auto price = prices.constFind(contract);
        const auto rate = rates.constFind(contract);
        // Both lookups are counted before the position can be skipped, so one that lacks price and
        // rates shows in both counts.
        if (price == prices.constEnd())
            ++row.withoutPrice;
        if (rate == rates.constEnd())
            ++row.withoutRates;
        if (price == prices.constEnd() || quantity.isZero())
            continue;
        // A position of -5 with multiplier 10 at price 200 has a gross value of 10000, which goes
        // into the exposure whether or not there are rates. An additional short rate of 3 then
        // adds 30000 to addShort, and the later division turns that into 300.
        const Decimal gross = quantity.abs() * q.decimal(2) * *price;
        row.exposure += gross;
        if (rate == rates.constEnd())
            continue;
        // The pre-expiry margin and the additional long margin fall on long
        // positions, the additional short margin on short ones. The rates are
        // percentages: each client's sums are divided by 100 once, at the end.
        if (quantity.sign() > 0) {
            if (rate->pre)
                row.preExpiry += gross * *rate->pre;
            if (rate->addLong)
                row.addLong += gross * *rate->addLong;
        } else if (rate->addShort) {
            row.addShort += gross * *rate->addShort;
        }
    }

    QVariantList marginBinds{x};
    const QString marginRange = clientRange(r, QStringLiteral("CLIENTCD"), marginBinds);
    QHash<QString, std::pair<Decimal, Decimal>> mg13;
    // MARGIN becomes the line's SPAN figure and MTMVALUE its exposure margin. These sums are read
    // apart from the positions, since joined to them a client's margin would count once per
    // position.
    for (auto g = db.query(QStringLiteral("SELECT CLIENTCD, SUM(COALESCE(MARGIN, 0)), SUM(COALESCE(MTMVALUE, 0)) FROM {CUMARGIN} "
                                          "WHERE WDATE = ? AND EXCHANGE = 'NCDEX' AND FILETYPE = 'MG13'%1 GROUP BY CLIENTCD")
                               .arg(marginRange),
                           marginBinds);
         g.next();)
        mg13.insert(g.text(0), {g.decimal(1), g.decimal(2)});
    // Lines exist only for clients with an open position; MG13 sums of other clients are read but
    // not shown.
    for (CommodityMarginRow &row : out) {
        for (Decimal *percentOf : {&row.preExpiry, &row.addLong, &row.addShort})
            *percentOf /= hundred;
        const auto name = names.constFind(row.code);
        // The names were read with the same client range as the positions, so a code not found
        // among them has no party row.
        row.unknownClient = name == names.constEnd();
        if (!row.unknownClient)
            row.name = *name;
        const auto m = mg13.constFind(row.code);
        row.withoutMg13 = m == mg13.constEnd();
        if (!row.withoutMg13) {
            row.span = m->first;
            row.exposureMargin = m->second;
        }
    }
    return out;
}

// MCX's lines of the day: the day's trades (a contract squared off that day
// counts with nothing) and the positions brought forward from the previous
// margin date, valued at the day's MCX closing price, at the contract's
// exposure and additional percentages.
QList<CommodityMarginRow> mcxLines(db::Database &db, const CommodityMarginRequest &r)
{
    // The binds follow the placeholders through the text: the date, the client range, the previous
    // date twice, the range again, and last the date of the closing prices. The range is built
    // twice for this reason, each time at its place.
    QVariantList binds{r.date};
    const QString dayRange = clientRange(r, QStringLiteral("t.CLIENTCODE"), binds);
    QString broughtForward;
    if (r.previous.isValid()) {
        // The expiry test is strict: a contract that ended on the previous date is not brought
        // forward. Without a valid previous date the second half of the union is left out.
        binds << r.previous << r.previous;
        broughtForward = QStringLiteral(
                             " UNION ALL SELECT t.CLIENTCODE, t.SECURITYNAME, t.SYMBOL, t.EXPIRYDATE, t.MULTIPLIER, SUM(t.TRN_QTY) "
                             "FROM {COTRNMAST} t WHERE t.EXCHANGE = 'MCX' AND t.TRADE_DATE <= ? AND t.EXPIRYDATE > ? "
                             "AND t.TRADESTATUS IN ('11', '12')%1 "
                             "GROUP BY t.CLIENTCODE, t.SECURITYNAME, t.SYMBOL, t.EXPIRYDATE, t.MULTIPLIER HAVING SUM(t.TRN_QTY) <> 0")
                             .arg(clientRange(r, QStringLiteral("t.CLIENTCODE"), binds));
    }
    binds << r.date;
    // The grouping of `d` nets both halves of the union: 10 brought forward and -4 traded leave 6.
    // The day's half has no HAVING, so a contract netted to zero stays as a position of no value
    // and its client still gets a line. The left joins keep positions that lack a price, rates or
    // a client.
    const QString sql =
        QStringLiteral("SELECT a.CODE, m.PAR_NAME, m.PAR_CODE, a.S1, a.S2, a.S3, a.S4, a.S5, a.S6 FROM (SELECT p.CODE, %1 "
                       "FROM (SELECT d.CODE, d.CONT, d.SYM, d.EXPD, d.MULT, SUM(d.Q) AS Q FROM ("
                       "SELECT t.CLIENTCODE AS CODE, t.SECURITYNAME AS CONT, t.SYMBOL AS SYM, t.EXPIRYDATE AS EXPD, "
                       "t.MULTIPLIER AS MULT, SUM(t.TRN_QTY) AS Q FROM {COTRNMAST} t "
                       "WHERE t.EXCHANGE = 'MCX' AND t.TRADE_DATE = ? AND t.TRADESTATUS IN ('11', 'CL', '12')%2 "
                       "GROUP BY t.CLIENTCODE, t.SECURITYNAME, t.SYMBOL, t.EXPIRYDATE, t.MULTIPLIER%3) d "
                       "GROUP BY d.CODE, d.CONT, d.SYM, d.EXPD, d.MULT) p "
                       "LEFT JOIN (SELECT CONTNAME, MAX(CLOSPRICE) AS CP FROM {CODAILYPRICE} WHERE WDATE = ? AND EXCHANGE = 'MCX' "
                       "AND CLOSPRICE IS NOT NULL GROUP BY CONTNAME) px ON px.CONTNAME = p.CONT "
                       "LEFT JOIN {DLYMGNMCX} r ON r.SYMBOL = p.SYM AND r.EXPIRYDATE = p.EXPD "
                       "GROUP BY p.CODE) a LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = a.CODE")
            .arg(sums(QStringLiteral("EXPMARGIN")), dayRange, broughtForward);
    QList<CommodityMarginRow> out;
    auto q = db.query(sql, binds);
    while (q.next()) {
        CommodityMarginRow row = readSums(q, QStringLiteral("MCX"), r.date, QStringLiteral("C"));
        // S2 is the exposure margin here, worked out from the contract's percentage, where an
        // NCDEX line takes it from the MG13 rows.
        row.exposureMargin = q.decimal(4);
        row.addLong = q.decimal(5);
        row.addShort = q.decimal(6);
        out << row;
    }
    return out;
}

} // namespace commoditymargin

// An unknown client with two unpriced positions reads "no client; 2 without price"; a line that
// lacks nothing gives an empty text.
QString CommodityMarginRow::missing() const
{
    QStringList parts;
    if (unknownClient)
        parts << QStringLiteral("no client");
    if (withoutMg13)
        parts << QStringLiteral("no MG13 margin");
    if (withoutPrice > 0)
        parts << QStringLiteral("%1 without price").arg(withoutPrice);
    if (withoutRates > 0)
        parts << QStringLiteral("%1 without rates").arg(withoutRates);
    return parts.join(QStringLiteral("; "));
}

// Having no date to propose comes back as an invalid date, which commodityMarginRows takes as no
// previous date.
QDate previousCommodityMarginDate(db::Database &db, const QString &exchange, const QDate &date)
{
    if (!date.isValid())
        return {};
    return proposedReverseDate(db, date, exchange).value_or(QDate());
}

QList<CommodityMarginRow> commodityMarginRows(db::Database &db, const CommodityMarginRequest &request)
{
    using namespace commoditymargin;
    if (!request.date.isValid())
        throw Refusal(QStringLiteral("Enter the Date."), QStringLiteral("Text1"));
    QList<CommodityMarginRow> rows;
    if (request.exchange == QLatin1String("NCDEX")) {
        const QHash<QString, QString> names = clientNames(db, request);
        rows = ncdexLines(db, request, request.date, QStringLiteral("C"), names);
        // Equal dates would list each client twice with the same figures, once as C and once as P.
        if (request.previous.isValid() && request.previous != request.date)
            rows += ncdexLines(db, request, request.previous, QStringLiteral("P"), names);
    } else if (request.exchange == QLatin1String("MCX")) {
        rows = mcxLines(db, request);
    } else {
        throw Refusal(QStringLiteral("Choose the Exchange: NCDEX or MCX."), QStringLiteral("Combo1"));
    }
    // The later date comes first for a client, so the C line stands above the P line of an earlier
    // date. An unstable sort is enough, as a client has at most one line per date.
    std::sort(rows.begin(), rows.end(), [](const CommodityMarginRow &a, const CommodityMarginRow &b) {
        if (a.code != b.code)
            return a.code < b.code;
        return a.marginDate > b.marginDate;
    });
    return rows;
}

report::ReportLayout commodityMarginLayout(const CommodityMarginRequest &request)
{
    using report::Align;
    using report::textColumn;
    report::ReportLayout l;
    l.name = QStringLiteral("codailymargin");
    l.title = QStringLiteral("Daily Margin Report(Commodity)");
    l.orientation = report::Orientation::Landscape;
    QString dates = QStringLiteral("Exchange : %1   Date : %2").arg(request.exchange, dmy(request.date));
    if (request.previous.isValid())
        dates += QStringLiteral("   Prev. Date : %1").arg(dmy(request.previous));
    l.setText(QStringLiteral("Dates"), dates);
    const QString money = QStringLiteral("0.00");
    // Columns find their values by field name, not by place, as the table lists its fields in
    // another order. A name changed here has to change in commodityMarginTable too.
    l.columns = {textColumn("CODE", "Code", 10),
                 textColumn("PAR_NAME", "Name", 24),
                 textColumn("MDATE", "Date", 10, QStringLiteral("dd-MM-yyyy")),
                 textColumn("FLAG", "", 1),
                 textColumn("EXPOSURE", "Exposure", 14, money, Align::Right),
                 textColumn("SPAN", "SPAN", 12, money, Align::Right),
                 textColumn("EXPOMGN", "Expo. Margin", 12, money, Align::Right),
                 textColumn("PRE_EXP", "Pre Expiry", 12, money, Align::Right),
                 textColumn("ADDMGN_LONG", "Addl. Long", 12, money, Align::Right),
                 textColumn("ADDMGN_SHORT", "Addl. Short", 12, money, Align::Right),
                 textColumn("TOTMARGIN", "Total Margin", 14, money, Align::Right),
                 textColumn("MISSING", "Not Counted", 30)};
    l.grandTotal = false;
    return l;
}

report::ReportTable commodityMarginTable(const QList<CommodityMarginRow> &rows)
{
    report::ReportTable t;
    // The values of each row below follow this order, so a field added here needs its value at the
    // same place. EXCH is carried in the table without a column in the layout.
    t.fields = {QStringLiteral("EXCH"),        QStringLiteral("MDATE"),        QStringLiteral("CODE"),
                QStringLiteral("PAR_NAME"),    QStringLiteral("EXPOSURE"),     QStringLiteral("TOTMARGIN"),
                QStringLiteral("SPAN"),        QStringLiteral("EXPOMGN"),      QStringLiteral("PRE_EXP"),
                QStringLiteral("ADDMGN_LONG"), QStringLiteral("ADDMGN_SHORT"), QStringLiteral("FLAG"),
                QStringLiteral("MISSING")};
    for (const CommodityMarginRow &r : rows)
        t.rows << QVariantList{r.exchange,
                               r.marginDate,
                               r.code,
                               r.name,
                               QVariant::fromValue(r.exposure),
                               QVariant::fromValue(r.total()),
                               QVariant::fromValue(r.span),
                               QVariant::fromValue(r.exposureMargin),
                               QVariant::fromValue(r.preExpiry),
                               QVariant::fromValue(r.addLong),
                               QVariant::fromValue(r.addShort),
                               r.flag,
                               r.missing()};
    return t;
}

} // namespace kovra::margin
