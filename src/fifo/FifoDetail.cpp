/*
 * Builds the sheet that lists one client's delivery lots in one contract, with a total at the
 * foot. detailSheet() starts from detailLayout(), queries the lots within the user's scope, writes
 * one row each while adding up, and places the total below. leadingNumber() turns the typed strike
 * into the number the query compares.
 */
#include "fifo/FifoDetail.h"

#include "db/Database.h"
#include "fifo/FifoMatch.h"

namespace kovra::fifo {

FifoSheet detailLayout(const QString &company)
{
    static const QStringList headings = {QStringLiteral("TR_Time"),     QStringLiteral("TR_Date"),   QStringLiteral("Code"),
                                         QStringLiteral("Security Name"), QStringLiteral("Option Type"), QStringLiteral("Strikeprice"),
                                         QStringLiteral("Qty"),         QStringLiteral("Rate "),     QStringLiteral("Value")};
    // Runs parallel to the headings: entry c - 1 of both lists belongs to sheet column c, so a
    // column must be added to both and to the loop.
    static const int widths[] = {10, 10, 10, 22, 10, 10, 13, 13, 14};
    FifoSheet g(6, 10);
    g.sheetName = QStringLiteral("FIFO");
    g.setText(0, 1, company, true);
    g.merge(0, 1, 9);
    g.setText(1, 1, QStringLiteral("FIFO Detail "), true);
    g.merge(1, 1, 9);
    for (int c = 1; c <= 9; ++c) {
        g.setText(2, c, headings.at(c - 1), true);
        g.widths.insert(c, widths[c - 1]);
    }
    g.setBold(0, 1, 9);
    g.setBold(1, 1, 9);
    return g;
}

// Reads an optional sign, digits and at most one point, then stops: "74.50 CE" gives 74.50 and
// "1.2.3" gives 1.2. Text that yields no number becomes 0, which matches the query's treatment of
// a missing strike.
Decimal leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    if (n < t.size() && (t.at(n) == QLatin1Char('-') || t.at(n) == QLatin1Char('+')))
        ++n;
    bool point = false;
    while (n < t.size() && (t.at(n).isDigit() || (!point && t.at(n) == QLatin1Char('.')))) {
        point = point || t.at(n) == QLatin1Char('.');
        ++n;
    }
    return Decimal::parse(t.left(n)).value_or(Decimal());
}

FifoSheet detailSheet(db::Database &db, const DetailRequest &r, const QString &company)
{
    FifoSheet g = detailLayout(company);
    positions::Sql s(QStringLiteral("SELECT J.TRADE_TIME, J.TRADE_DATE, J.CLIENTCODE, J.SECURITYNAME, J.OPTIONTYPE, J.STRIKEPRICE, "
                                    "J.TRN_QTY, J.TRADEPRICE, J.MULTIPLIER FROM {CUTRN_JDFLAG1} J"));
    // The client table is joined only when the scope has a condition. Its binds must be added
    // before those of the WHERE clause, because the question marks are filled by position.
    const positions::Sql reach = r.scope.condition(QStringLiteral("S"));
    if (!reach.text.isEmpty())
        s.add(QStringLiteral(" JOIN {CUPARTYMST} S ON S.PAR_CODE = J.PAR_CODE") + reach.text, reach.binds);
    // A NULL strike counts as 0 and a NULL option type as FX. Within a day, lots without a time
    // come last, and the serial and row numbers settle ties.
    s.add(QStringLiteral(" WHERE J.SECURITYNAME = ? AND COALESCE(J.STRIKEPRICE, 0) = ? AND COALESCE(J.OPTIONTYPE, 'FX') = ? "
                         "AND J.CLIENTCODE = ? AND J.JDFLAG1 = ? "
                         "ORDER BY J.TRADE_DATE, CASE WHEN J.TRADE_TIME IS NULL THEN 1 ELSE 0 END, J.TRADE_TIME, J.TRN_SLNO, J.ROW_NO"),
          {r.contract.trimmed(), QVariant::fromValue(leadingNumber(r.strikeText)), r.optionType.trimmed(), r.client.trimmed(), Delivery});
    g.setRowCount(4);
    int row = 3;
    Decimal qtyTotal, valueTotal;
    for (auto q = db.query(s.text, s.binds); q.next(); ++row) {
        g.ensureRow(row + 1);
        g.setText(row, 1, q.text(0));
        g.setText(row, 2, q.isNull(1) ? QString() : q.date(1).toString(QStringLiteral("dd-MM-yyyy")));
        g.setText(row, 3, q.text(2));
        g.setText(row, 4, q.text(3));
        g.setText(row, 5, q.text(4));
        if (!q.isNull(5))
            g.setNumber(row, 6, q.decimal(5));
        g.setNumber(row, 7, q.decimal(6));
        g.setNumber(row, 8, q.decimal(7));
        // A lot missing any factor shows no value and adds none, yet its quantity is still
        // totalled below. Quantity 100 at 74.5 with multiplier 1000 gives 7450000.
        if (!q.isNull(6) && !q.isNull(7) && !q.isNull(8)) {
            const Decimal value = q.decimal(6) * q.decimal(7) * q.decimal(8);
            g.setNumber(row, 9, value);
            valueTotal += value;
        }
        qtyTotal += q.decimal(6);
    }
    // After the loop, row is the first unused one and stays empty. Two lots fill rows 3 and 4, so
    // the total goes in row 6 of 7; with no lots it goes in row 4.
    const int total = row + 1;
    g.setRowCount(total + 1);
    g.setText(total, 1, QStringLiteral("Stock Total :"));
    g.setNumber(total, 7, qtyTotal);
    g.setNumber(total, 9, valueTotal);
    g.setBold(total, 1, 9);
    return g;
}

} // namespace kovra::fifo
