/*
 * Turns one trading day's order table into a grid of text headings and rows. orderTradeView is the
 * way in: it checks the date, derives the table name from it, confirms the table exists and only
 * then runs the summary or the modification counts. That order matters, because both builders put
 * the name straight into their SQL and query it without a check of their own.
 */
#include "positions/OrderTrade.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"

#include <map>

namespace kovra::positions {

// Day and month are padded to two digits and the year to four, so 5 March 2024 gives
// CUORD_05032024, or CUORDTR_05032024 for Query2.
QString orderDayTable(const QDate &date, OrderTradeView view)
{
    // Digits only: nothing typed ever reaches the table name.
    const QString day = QStringLiteral("%1%2%3")
                            .arg(date.day(), 2, 10, QLatin1Char('0'))
                            .arg(date.month(), 2, 10, QLatin1Char('0'))
                            .arg(date.year(), 4, 10, QLatin1Char('0'));
    return (view == OrderTradeView::Query2 ? QStringLiteral("CUORDTR_") : QStringLiteral("CUORD_")) + day;
}

namespace ordertrade {

OrderTradeGrid summary(db::Database &db, const QString &table, OrderTradeView view, const Decimal &minPercent)
{
    OrderTradeGrid g;
    const bool ctclFirst = view == OrderTradeView::Query1;
    g.headings = ctclFirst ? QStringList{QStringLiteral("CTCL"), QStringLiteral("User ID"), QStringLiteral("No Of Orders"),
                                         QStringLiteral("No Of Trades"), QStringLiteral("Trade Per %")}
                           : QStringList{QStringLiteral("User ID"), QStringLiteral("No Of Orders"), QStringLiteral("No Of Trades"),
                                         QStringLiteral("Trade Per %"), QStringLiteral("No Of CTCL")};
    QString sql = QStringLiteral("SELECT USERID, ORDNO, TRDNO, TRADEPER, CTCL FROM {%1}").arg(table);
    QVariantList binds;
    // Without a minimum the WHERE is left out, so rows with a null percentage are listed too; with
    // one, the comparison drops them.
    if (minPercent.sign() > 0) {
        sql += QStringLiteral(" WHERE TRADEPER >= %1").arg(db.dialect().numericParam());
        binds << db.dialect().bindDecimal(db, minPercent);
    }
    auto q = db.query(sql + QStringLiteral(" ORDER BY USERID, CTCL, ORDNO, TRDNO"), binds);
    while (q.next()) {
        const QString per = q.isNull(3) ? QString() : q.decimal(3).format(u"0.00");
        g.rows << (ctclFirst ? QStringList{q.text(4), q.text(0), q.text(1), q.text(2), per}
                             : QStringList{q.text(0), q.text(1), q.text(2), per, q.text(4)});
    }
    return g;
}

OrderTradeGrid modifications(db::Database &db, const QString &table)
{
    OrderTradeGrid g;
    g.headings = {QStringLiteral("User ID"), QStringLiteral("Order CTCL"), QStringLiteral("DUP_Y"), QStringLiteral("DUP_N")};
    // Sorting by order and time puts an order's modifications next to each other, so one
    // remembered row is enough to compare with. The further sort columns settle equal times, which
    // keeps the counts repeatable.
    auto q = db.query(QStringLiteral("SELECT USRID, CTCL, ORDNO, LIMIT_RT FROM {%1} WHERE ACTIVE_TYPE = 'OMOD' "
                                     "ORDER BY ORDNO, ORD_MOD_TIME, LIMIT_RT, USRID, CTCL")
                          .arg(table));
    // Keyed by user and CTCL, and sorted by them, which gives the output its order. The first
    // number of the pair becomes DUP_Y, the second DUP_N.
    std::map<std::pair<QString, QString>, std::pair<qint64, qint64>> counts;
    QString order;
    bool first = true;
    QVariant previous;
    while (q.next()) {
        const QString thisOrder = q.text(2);
        const QVariant limit = q.value(3);
        // Each order's first modification has nothing of its own to compare with.
        const bool same = !first && thisOrder == order && !previous.isNull() && !limit.isNull() &&
                          Decimal::fromVariant(previous) == Decimal::fromVariant(limit);
        // Limits of 100, 100 and 105 within one order count as N, Y, N. The count goes to the user
        // of the current row, even if someone else made the earlier change.
        auto &c = counts[{q.text(0), q.text(1)}];
        (same ? c.first : c.second) += 1;
        first = false;
        order = thisOrder;
        previous = limit;
    }
    for (const auto &[key, c] : counts)
        g.rows << QStringList{key.first, key.second, QString::number(c.first), QString::number(c.second)};
    return g;
}

} // namespace ordertrade

OrderTradeGrid orderTradeView(db::Database &db, const QDate &date, OrderTradeView view, const Decimal &minPercent)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    const QString table = orderDayTable(date, view);
    if (!db::TableExists(db, table))
        throw Refusal(QStringLiteral("Order File Not Imported"), QStringLiteral("DTP1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    // The minimum percentage plays no part in the modification counts.
    return view == OrderTradeView::Query2 ? ordertrade::modifications(db, table)
                                          : ordertrade::summary(db, table, view, minPercent);
}

} // namespace kovra::positions
