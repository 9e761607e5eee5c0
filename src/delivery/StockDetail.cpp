/*
 * Builds the stock position report from the CUSTOCKTRN register: one function gives the layout,
 * another the rows, both from the same request. Whether lines are split by date is decided by
 * byDate, and the layout, the SQL and the row reader all depend on that one answer. The database
 * sums per kind of row, and the reader then folds the kinds into one line before sizes and
 * differences are taken. A separate lookup lists commodity symbols by prefix.
 */
#include "delivery/StockDetail.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QMap>

namespace kovra::delivery {

namespace stockdetail_detail {

// Called by both the layout and the rows, so a bad date is refused alike whichever is asked for
// first.
QDate onDate(const StockDetailRequest &r)
{
    const auto d = DateText::parse(r.onDateText.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    return *d;
}

bool bySymbol(const StockDetailRequest &r) { return !r.symbol.trimmed().isEmpty(); }
// A filled symbol implies dates even without the mismatch box. The date column, the select list,
// the grouping and the column offset must follow this same test, or values land under the wrong
// captions.
bool byDate(const StockDetailRequest &r) { return bySymbol(r) || r.mismatch; }

} // namespace stockdetail_detail
using namespace stockdetail_detail;

report::ReportLayout stockDetailLayout(const StockDetailRequest &r)
{
    const QDate on = onDate(r);
    report::ReportLayout l;
    l.name = QStringLiteral("stock_pos");
    // The symbol is tested first, so with both a symbol and the mismatch box set the title is
    // "Symbol Position".
    l.title = bySymbol(r) ? QStringLiteral("Symbol Position") : r.mismatch ? QStringLiteral("Mismatch Report") : QStringLiteral("Stock Position");
    l.setText(QStringLiteral("exchange"), r.exchange.trimmed());
    l.setText(QStringLiteral("date"), QStringLiteral("As On : ") + DateText::format(on));
    if (!r.clientCode.trimmed().isEmpty())
        l.setText(QStringLiteral("client"), QStringLiteral("Client : ") + r.clientCode.trimmed());
    l.paperCode = report::Paper10x14;
    l.linesPerPage = 60;
    l.grandTotal = false;
    const auto quantity = [](const char *field, const char *caption) {
        return report::textColumn(field, caption, 12, QString(), report::Align::Right);
    };
    const auto money = [](const char *field, const char *caption) {
        return report::textColumn(field, caption, 15, QStringLiteral("0.00"), report::Align::Right);
    };
    if (byDate(r))
        l.columns << report::textColumn("WDATE", "Date", 10, QStringLiteral("dd-MM-yyyy"));
    // The field names and their order match those that stockDetailRows puts in its table; a column
    // added here needs its value there too.
    l.columns << report::textColumn("SYMBOL", "Symbol", 12) << report::textColumn("TYPES", "Type", 10) << quantity("SALE", "Delivered")
              << quantity("BUY", "Received") << money("BUYVAL", "Debit Value") << money("SALEVAL", "Credit Value") << money("DIFF", "Difference");
    return l;
}

report::ReportTable stockDetailRows(db::Database &db, const StockDetailRequest &r)
{
    const QDate on = onDate(r);
    // There is no lower date limit, so without dates a line is the whole position up to the day.
    // With dates, a line holds what was booked on that date alone, not a running balance.
    QString sql = QStringLiteral("SELECT %1SYMBOL, COALESCE(TRXTYPE, ''), SUM(COALESCE(DELVRD, 0)), SUM(COALESCE(RECVD, 0)), "
                                 "SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {CUSTOCKTRN} WHERE WDATE <= ? AND EXCHANGE = ? ")
                      .arg(byDate(r) ? QStringLiteral("WDATE, ") : QString());
    // Bound by position: a clause added to the SQL below must append its value at the same step.
    QVariantList binds{on, r.exchange.trimmed()};
    if (!r.clientCode.trimmed().isEmpty()) {
        sql += QStringLiteral("AND CLIENTCODE = ? ");
        binds << r.clientCode.trimmed();
    }
    if (bySymbol(r)) {
        sql += QStringLiteral("AND SYMBOL = ? ");
        binds << r.symbol.trimmed().toUpper();
    }
    const QString keys = byDate(r) ? QStringLiteral("WDATE, SYMBOL") : QStringLiteral("SYMBOL");
    // The kind of row comes last in the order, so the kinds of one date and symbol arrive next to
    // each other; the folding below relies on that.
    sql += QStringLiteral("GROUP BY %1, COALESCE(TRXTYPE, '') ORDER BY %1, COALESCE(TRXTYPE, '')").arg(keys);

    // The kinds of row of each line summed together: the sizes are taken of
    // the line's whole sums, as the register's sides may be signed.
    struct Line {
        QDate date;
        QString symbol;
        QStringList types;
        Decimal sale, buy, debit, credit;
    };
    QList<Line> lines;
    for (auto q = db.query(sql, binds); q.next();) {
        // With dates, WDATE takes column 0 and the rest move up by one.
        const int o = byDate(r) ? 1 : 0;
        const QDate date = byDate(r) ? q.date(0) : QDate();
        const QString symbol = q.text(o);
        // A new line starts when the key differs from the line before. Without dates both dates
        // are null and compare equal, so the symbol alone decides.
        if (lines.isEmpty() || lines.last().date != date || lines.last().symbol != symbol)
            lines.append(Line{date, symbol, {}, {}, {}, {}, {}});
        Line &l = lines.last();
        if (!q.text(o + 1).isEmpty())
            l.types << q.text(o + 1);
        l.sale += q.decimal(o + 2);
        l.buy += q.decimal(o + 3);
        l.debit += q.decimal(o + 4);
        l.credit += q.decimal(o + 5);
    }
    report::ReportTable t;
    if (byDate(r))
        t.fields << QStringLiteral("WDATE");
    t.fields << QStringLiteral("SYMBOL") << QStringLiteral("TYPES") << QStringLiteral("SALE") << QStringLiteral("BUY") << QStringLiteral("BUYVAL")
             << QStringLiteral("SALEVAL") << QStringLiteral("DIFF");
    for (const Line &l : std::as_const(lines)) {
        // Kinds with debits of 500 and -200 give 300 here; taking sizes per kind would have given
        // 700.
        const Decimal buyValue = l.debit.abs(), saleValue = l.credit.abs();
        // Compares the sizes, so a debit of 300 against a credit of -300 counts as no difference
        // and the line is dropped.
        if (r.differenceOnly && !bySymbol(r) && saleValue == buyValue)
            continue;
        QVariantList row;
        if (byDate(r))
            row << l.date;
        row << l.symbol << l.types.join(QLatin1Char(' ')) << QVariant::fromValue(l.sale.abs()) << QVariant::fromValue(l.buy.abs())
            << QVariant::fromValue(buyValue) << QVariant::fromValue(saleValue) << QVariant::fromValue(saleValue - buyValue);
        t.rows << row;
    }
    return t;
}

QStringList commoditySymbols(db::Database &db, const QString &exchange, const QString &prefix)
{
    QString sql = QStringLiteral("SELECT DISTINCT SYMBOL FROM {COCONTRACTS} WHERE SYMBOL LIKE ? ");
    // The prefix "go" becomes "GO%"; an empty one becomes "%" and matches all symbols.
    QVariantList binds{QString(prefix.trimmed().toUpper() + QLatin1Char('%'))};
    if (!exchange.isEmpty()) {
        sql += QStringLiteral("AND EXCHANGE = ? ");
        binds << exchange;
    }
    QStringList out;
    for (auto q = db.query(sql + QStringLiteral("ORDER BY SYMBOL"), binds); q.next();)
        out << q.text(0).trimmed();
    return out;
}

} // namespace kovra::delivery
