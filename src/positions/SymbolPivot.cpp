/*
 * Turns the trades of one symbol into a client-by-expiry table and writes such a table to a
 * workbook. symbolPivot reads the grouped sums once, collects the expiries found, then fills rows
 * and totals in a second pass over the held list. The column order set by headings() is what
 * writeSymbolPivot relies on to place its numbers.
 */
#include "positions/SymbolPivot.h"

#include "common/Lookups.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/PositionCommon.h"
#include "report/XlsxBook.h"

#include <QLocale>
#include <map>

namespace kovra::positions {

// Two fixed columns, then the expiries, then the total: expiry c stands in column c + 2 and the
// total in the last one.
QStringList SymbolPivot::headings() const
{
    QStringList h{QStringLiteral("CLIENTCODE"), QStringLiteral("SYMBOL")};
    // English month names whatever the desktop's language.
    const QLocale c = QLocale::c();
    for (const QDate &e : expiries)
        h << c.toString(e, QStringLiteral("dd-MMM-yyyy")).toUpper();
    h << QStringLiteral("TOTAL");
    return h;
}

SymbolPivot symbolPivot(db::Database &db, const SymbolPivotArgs &a)
{
    // The checks run before any trade is read, and the second argument names the box the refusal
    // concerns.
    if (a.symbol.isEmpty())
        throw Refusal(QStringLiteral("Symbol is Missing!"), QStringLiteral("Text3"));
    if (!a.onDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (!a.client.isEmpty() && !ClientExists(db, a.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
    const QString d = db.dialect().dateParam();
    // A row with no TRADESTATUS has to count; NOT IN over NULL would drop it, so NULL is read as
    // '-'.
    Sql s(QStringLiteral("SELECT CLIENTCODE, SYMBOL, EXPIRYDATE, SUM(TRN_QTY) FROM {COTRNMAST} WHERE SYMBOL = ? AND EXCHANGE = ? "
                         "AND COALESCE(TRADESTATUS, '-') NOT IN ('BF', 'CF')"),
          {a.symbol, a.exchange});
    // As on a date, a contract expiring that very day still counts. That branch uses the date
    // marker twice and so binds the date twice.
    if (a.forTheDay)
        s.add(QStringLiteral(" AND TRADE_DATE = %1").arg(d), {a.onDate});
    else
        s.add(QStringLiteral(" AND TRADE_DATE <= %1 AND EXPIRYDATE >= %1").arg(d), {a.onDate, a.onDate});
    if (!a.client.isEmpty())
        s.add(QStringLiteral(" AND CLIENTCODE = ?"), {a.client});
    // The order matters: rows are formed below by watching for a change of client or symbol. Sums
    // of 0 are not returned, so they open no column by themselves.
    s.add(QStringLiteral(" GROUP BY CLIENTCODE, SYMBOL, EXPIRYDATE HAVING SUM(TRN_QTY) <> 0 ORDER BY CLIENTCODE, SYMBOL, EXPIRYDATE"));
    struct Held {
        QString client, symbol;
        QDate expiry;
        Decimal qty;
    };
    QList<Held> held;
    // The map sorts the expiries and drops repeats. Column numbers can be given only after the
    // last row is read, since a later client may bring an earlier expiry.
    std::map<QDate, int> columns;
    auto q = db.query(s.text, s.binds);
    while (q.next()) {
        held << Held{q.text(0), q.text(1), q.date(2), q.decimal(3)};
        columns.emplace(held.last().expiry, 0);
    }
    SymbolPivot p;
    for (auto &[expiry, index] : columns) {
        index = int(p.expiries.size());
        p.expiries << expiry;
    }
    p.columnTotals = QList<Decimal>(p.expiries.size());
    for (const Held &h : held) {
        // Each new row starts with a zero for every expiry. If A holds 50 in the first expiry and
        // B -20 in the second, the rows are 50, 0 and 0, -20, and the grand total is 30.
        if (p.rows.isEmpty() || p.rows.last().client != h.client || p.rows.last().symbol != h.symbol)
            p.rows << SymbolPivotRow{h.client, h.symbol, QList<Decimal>(p.expiries.size()), Decimal()};
        SymbolPivotRow &row = p.rows.last();
        const int c = columns.at(h.expiry);
        row.quantities[c] += h.qty;
        row.total += h.qty;
        p.columnTotals[c] += h.qty;
        p.grandTotal += h.qty;
    }
    return p;
}

void writeSymbolPivot(const QString &path, const SymbolPivot &p)
{
    report::XlsxBook book(path, QStringLiteral("Position"));
    const QStringList headings = p.headings();
    for (int c = 0; c < headings.size(); ++c) {
        book.text(0, c, headings[c], true);
        book.columnWidth(c, c == 0 ? 10 : 12);
    }
    book.freezeRows(1);
    const QString whole = QStringLiteral("0");
    int r = 1;
    for (const SymbolPivotRow &row : p.rows) {
        book.text(r, 0, row.client);
        book.text(r, 1, row.symbol);
        for (int c = 0; c < row.quantities.size(); ++c)
            book.number(r, c + 2, row.quantities[c], whole);
        // With three expiries there are six headings, so quantities fill columns 2 to 4 and the
        // total goes to column 5.
        book.number(r, int(headings.size()) - 1, row.total, whole, true);
        ++r;
    }
    book.text(r, 0, QStringLiteral("Total"), true);
    for (int c = 0; c < p.columnTotals.size(); ++c)
        book.number(r, c + 2, p.columnTotals[c], whole, true);
    book.number(r, int(headings.size()) - 1, p.grandTotal, whole, true);
    book.close();
}

} // namespace kovra::positions
