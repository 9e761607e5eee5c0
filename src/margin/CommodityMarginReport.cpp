#include "margin/CommodityMarginReport.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/TableDecl.h"
#include "masters/ContractName.h"
#include "margin/PostingCommon.h"

#include <algorithm>

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace commoditymargin {

// The client range, either end open: appends its condition on `code` and its binds.
QString clientRange(const CommodityMarginRequest &r, const QString &code, QVariantList &binds)
{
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
const QString kLong = QStringLiteral("CASE WHEN p.Q > 0 THEN %1 ELSE 0 END").arg(kGross);
const QString kShort = QStringLiteral("CASE WHEN p.Q < 0 THEN %1 ELSE 0 END").arg(kGross);

// What each client's line sums, per position `p` with its price `px` and rates `r`.
QString sums(const QString &pre)
{
    return QStringLiteral("SUM(COALESCE(%1, 0)) AS S1, SUM(COALESCE(%2 * r.%5 / 100, 0)) AS S2, "
                          "SUM(COALESCE(%3 * r.ADDMARGL / 100, 0)) AS S3, SUM(COALESCE(%4 * r.ADDMARGS / 100, 0)) AS S4, "
                          "SUM(CASE WHEN px.CP IS NULL THEN 1 ELSE 0 END) AS S5, SUM(CASE WHEN r.SYMBOL IS NULL THEN 1 ELSE 0 END) AS S6")
        .arg(kGross, pre == QLatin1String("EXPMARGIN") ? kGross : kLong, kLong, kShort, pre);
}

CommodityMarginRow readSums(const db::Query &q, const QString &exchange, const QDate &day, const QString &flag)
{
    CommodityMarginRow row;
    row.exchange = exchange;
    row.marginDate = day;
    row.flag = flag;
    row.code = q.text(0);
    row.name = q.text(1);
    row.unknownClient = q.isNull(2);
    row.exposure = q.decimal(3);
    row.withoutPrice = int(q.integer(7));
    row.withoutRates = int(q.integer(8));
    return row;
}

// The day's DLYMGN rates by contract name, as the trades name their
// contracts: a work table of this session, filled afresh for each day.
const QString kRates = QStringLiteral("COMGNRATES");

db::TableDecl ratesTable()
{
    db::TableDecl t;
    t.name = kRates;
    t.columns = {db::Column::text(QStringLiteral("CONTNAME"), 60), db::Column::numeric(QStringLiteral("PREEXP"), 14, 4),
                 db::Column::numeric(QStringLiteral("ADDMARGL"), 14, 4), db::Column::numeric(QStringLiteral("ADDMARGS"), 14, 4)};
    t.indexes = {{QStringLiteral("COMGNRATES_NAME_IDX"), {QStringLiteral("CONTNAME")}, false}};
    return t;
}

void fillRates(db::Database &db, const QDate &x)
{
    db.createWorkTable(ratesTable());
    db.exec(db.dialect().emptyWorkTable(kRates));
    struct Rate {
        QString name;
        QVariant pre, addLong, addShort;
    };
    QList<Rate> rates;
    for (auto q = db.query(QStringLiteral("SELECT INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, PREEXP, ADDMARGL, ADDMARGS FROM {DLYMGN} "
                                          "WHERE MDATE = ? AND EXPIRYDATE IS NOT NULL"),
                           {x});
         q.next();)
        rates.append({masters::contractName(q.text(0), q.text(1), q.date(2)), q.value(3), q.value(4), q.value(5)});
    const QString np = db.dialect().numericParam();
    auto insert = db.prepare(QStringLiteral("INSERT INTO %1 (CONTNAME, PREEXP, ADDMARGL, ADDMARGS) VALUES (?, %2, %2, %2)").arg(kRates, np));
    for (const Rate &r : rates)
        insert.exec({r.name, r.pre, r.addLong, r.addShort});
    db.refreshWorkTableStatistics(kRates);
}

// NCDEX's lines of day `x`: the open positions of trades to that day, valued
// at the day's NCDEX closing price; the pre-expiry and additional rates of the
// day's DLYMGN row of the contract (its name made of the row's instrument,
// symbol and expiry); SPAN and exposure margin of the client's MG13 rows of
// NCDEX of the day, summed.
QList<CommodityMarginRow> ncdexLines(db::Database &db, const CommodityMarginRequest &r, const QDate &x, const QString &flag)
{
    fillRates(db, x);
    QVariantList binds{x, x};
    const QString range = clientRange(r, QStringLiteral("t.CLIENTCODE"), binds);
    binds << x << x;
    // The positions are summed per client first; the client's margin rows
    // and name are then looked up once a client.
    const QString sql =
        QStringLiteral(
            "SELECT a.CODE, m.PAR_NAME, m.PAR_CODE, a.S1, a.S2, a.S3, a.S4, a.S5, a.S6, g.SPAN, g.EXPO, g.N FROM ("
            "SELECT p.CODE, %1 "
            "FROM (SELECT t.CLIENTCODE AS CODE, t.SECURITYNAME AS CONT, t.MULTIPLIER AS MULT, SUM(t.TRN_QTY) AS Q FROM {COTRNMAST} t "
            "WHERE t.EXCHANGE = 'NCDEX' AND t.CLIENTCODE <> 'NCDEX' AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
            "AND t.EXPIRYDATE >= ? AND t.TRADE_DATE <= ?%2 "
            "GROUP BY t.CLIENTCODE, t.SECURITYNAME, t.MULTIPLIER HAVING SUM(t.TRN_QTY) <> 0) p "
            "LEFT JOIN (SELECT CONTNAME, MAX(CLOSPRICE) AS CP FROM {CODAILYPRICE} WHERE WDATE = ? AND EXCHANGE = 'NCDEX' "
            "AND CLOSPRICE IS NOT NULL GROUP BY CONTNAME) px ON px.CONTNAME = p.CONT "
            "LEFT JOIN (SELECT CONTNAME AS SYMBOL, MAX(PREEXP) AS PREEXP, MAX(ADDMARGL) AS ADDMARGL, MAX(ADDMARGS) AS ADDMARGS "
            "FROM %3 GROUP BY CONTNAME) r ON r.SYMBOL = p.CONT "
            "GROUP BY p.CODE) a "
            "LEFT JOIN (SELECT CLIENTCD, SUM(COALESCE(MARGIN, 0)) AS SPAN, SUM(COALESCE(MTMVALUE, 0)) AS EXPO, COUNT(*) AS N "
            "FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = 'NCDEX' AND FILETYPE = 'MG13' GROUP BY CLIENTCD) g "
            "ON g.CLIENTCD = a.CODE "
            "LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = a.CODE")
            .arg(sums(QStringLiteral("PREEXP")), range, kRates);
    QList<CommodityMarginRow> out;
    auto q = db.query(sql, binds);
    while (q.next()) {
        CommodityMarginRow row = readSums(q, QStringLiteral("NCDEX"), x, flag);
        row.preExpiry = q.decimal(4);
        row.addLong = q.decimal(5);
        row.addShort = q.decimal(6);
        row.withoutMg13 = q.isNull(11);
        row.span = q.decimal(9);
        row.exposureMargin = q.decimal(10);
        out << row;
    }
    return out;
}

// MCX's lines of the day: the day's trades (a contract squared off that day
// counts with nothing) and the positions brought forward from the previous
// margin date, valued at the day's MCX closing price, at the contract's
// exposure and additional percentages.
QList<CommodityMarginRow> mcxLines(db::Database &db, const CommodityMarginRequest &r)
{
    QVariantList binds{r.date};
    const QString dayRange = clientRange(r, QStringLiteral("t.CLIENTCODE"), binds);
    QString broughtForward;
    if (r.previous.isValid()) {
        binds << r.previous << r.previous;
        broughtForward = QStringLiteral(
                             " UNION ALL SELECT t.CLIENTCODE, t.SECURITYNAME, t.SYMBOL, t.EXPIRYDATE, t.MULTIPLIER, SUM(t.TRN_QTY) "
                             "FROM {COTRNMAST} t WHERE t.EXCHANGE = 'MCX' AND t.TRADE_DATE <= ? AND t.EXPIRYDATE > ? "
                             "AND t.TRADESTATUS IN ('11', '12')%1 "
                             "GROUP BY t.CLIENTCODE, t.SECURITYNAME, t.SYMBOL, t.EXPIRYDATE, t.MULTIPLIER HAVING SUM(t.TRN_QTY) <> 0")
                             .arg(clientRange(r, QStringLiteral("t.CLIENTCODE"), binds));
    }
    binds << r.date;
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
        row.exposureMargin = q.decimal(4);
        row.addLong = q.decimal(5);
        row.addShort = q.decimal(6);
        out << row;
    }
    return out;
}

} // namespace commoditymargin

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
        rows = ncdexLines(db, request, request.date, QStringLiteral("C"));
        if (request.previous.isValid() && request.previous != request.date)
            rows += ncdexLines(db, request, request.previous, QStringLiteral("P"));
    } else if (request.exchange == QLatin1String("MCX")) {
        rows = mcxLines(db, request);
    } else {
        throw Refusal(QStringLiteral("Choose the Exchange: NCDEX or MCX."), QStringLiteral("Combo1"));
    }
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
