/*
 * Works out a client's position in each contract by matching buys and sells first in, first out,
 * and prints it as fixed-width text. actualBasis() checks the arguments, loads closing prices, and
 * reads the trades sorted by contract and serial. When the contract name changes, the trades
 * gathered so far go through matchFifo() and become one line. Service tax is summed along the way,
 * with rates cached per date. actualBasisText() then formats the finished report without touching
 * the database.
 */
#include "positions/ActualBasis.h"

#include "charges/TaxMasters.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <QHash>

namespace kovra::positions {

// Two passes: the first finds the totals, since the squared quantity must be known before a trade
// can be split; the second values the trades. With multiplier 1, buys of 10 at 100 and 5 at 110
// against a sale of 12 at 105 give squared 12 and open 3. The purchase value is 1000 + 220 = 1220,
// the sale value 1260, the balance 330 and the average rate 110.
FifoMatch matchFifo(const QList<FifoTrade> &trades)
{
    FifoMatch m;
    for (const FifoTrade &t : trades)
        (t.qty.sign() > 0 ? m.bought : m.sold) += t.qty.abs();
    m.squared = std::min(m.bought, m.sold);
    m.open = m.bought - m.sold;

    // What each side may still square off. Both start at the same quantity, so buys and sells are
    // used up independently, however they alternate in the list.
    Decimal buyLeft = m.squared, sellLeft = m.squared, openUnits, openCost;
    for (const FifoTrade &t : trades) {
        if (t.qty.isZero())
            continue;
        const bool buy = t.qty.sign() > 0;
        Decimal &left = buy ? buyLeft : sellLeft;
        const Decimal units = t.qty.abs();
        // In the example the second buy has 5 units but 2 left to square, so 2 go to the purchase
        // value and 3 stay open.
        const Decimal squared = std::min(units, left);
        left -= squared;
        (buy ? m.purchaseValue : m.saleValue) += squared * t.price * t.multiplier;
        const Decimal rest = units - squared;
        if (!rest.isZero()) {
            // Only the side with the larger total has units left over.
            const Decimal signedRest = buy ? rest : -rest;
            m.balanceValue += signedRest * t.price * t.multiplier;
            openUnits += rest;
            // The multiplier is left out here, so the average comes out as a price, while
            // balanceValue includes it.
            openCost += rest * t.price;
        }
    }
    // A flat position has no open units; the test avoids a division by zero and leaves the rate at
    // its default.
    if (!openUnits.isZero())
        m.averageRate = openCost / openUnits;
    return m;
}

// Throws at the first condition that fails, so the order decides which message the user sees.
// Equal from and to dates pass as a range of one day.
void checkActualBasisArgs(db::Database &db, const ActualBasisArgs &a)
{
    if (a.client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    Sql inScope(QStringLiteral("SELECT 1 FROM {CUPARTYMST} c WHERE c.PAR_CODE = ?"), {a.client});
    inScope.add(a.scope.condition(QStringLiteral("c")));
    if (!db.exists(inScope.text, inScope.binds))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Enter the Date From (dd-mm-yyyy)."), QStringLiteral("DTP1"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("Enter the Date To (dd-mm-yyyy)."), QStringLiteral("DTP2"));
    if (a.to < a.from)
        throw Refusal(QStringLiteral("Invalid Date Range! The Date To %1 is before the Date From %2.")
                          .arg(DateText::format(a.to), DateText::format(a.from)),
                      QStringLiteral("DTP2"));
    if (!a.closeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Closing Rate Date (dd-mm-yyyy)."), QStringLiteral("DTP3"));
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
}

namespace actualbasis {

// The trades of the window, by contract and serial.
Sql tradesQuery(db::Database &db, const ActualBasisArgs &a)
{
    // The dialect's placeholder for a date. Where %1 stands twice in a text, arg() fills both, so
    // two dates must be bound in the same order.
    const QString dp = db.dialect().dateParam();
    // The left join keeps trades of clients without a fixes row; their tax method is then neither
    // "Charge" nor "Pay", and brokerageSign() gives 0. Two brackets are left open at the end for
    // the conditions below.
    Sql q(QStringLiteral("SELECT t.SECURITYNAME, t.TRADE_DATE, t.TRADESTATUS, t.TRN_QTY, t.NETPRICE, t.MULTIPLIER, t.TRN_BROK, "
                         "f.STAXMETHOD FROM {COTRNMAST} t LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE "
                         "AND f.EXCHANGE = t.EXCHANGE WHERE t.CLIENTCODE = ? AND t.EXCHANGE = ? AND (("),
          {a.client, a.exchange});
    if (a.dateRange)
        q.add(QStringLiteral("t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1").arg(dp), {a.from, a.to});
    else
        q.add(QStringLiteral("t.EXPIRYDATE >= %1 AND t.TRADE_DATE <= %1 AND COALESCE(t.TRADESTATUS, '-') <> 'CL'").arg(dp),
              {a.from, a.to});
    // COALESCE keeps rows without a status, since NULL NOT IN (...) is not true in SQL. The
    // closing bracket ends the first alternative; the outer one stays open so that the OR below
    // cannot escape the client and exchange conditions.
    q.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, '-') NOT IN ('BF', 'CF'))"));
    if (a.dateRange && a.firstBf)
        q.add(QStringLiteral(" OR (t.TRADESTATUS = 'BF' AND t.TRADE_DATE = %1)").arg(dp), {a.from});
    // Sorting by contract first is what lets actualBasis() close a line when the name changes; the
    // serial then gives the order matchFifo() relies on.
    q.add(QStringLiteral(") ORDER BY t.SECURITYNAME, t.TRN_SLNO"));
    return q;
}

Decimal brokerageSign(const QString &method)
{
    if (method == QLatin1String("Charge"))
        return Decimal(1);
    if (method == QLatin1String("Pay"))
        return Decimal(-1);
    return Decimal();
}

} // namespace actualbasis

// Runs the checks before anything else is read, then builds the report in one pass over the sorted
// trades.
ActualBasisReport actualBasis(db::Database &db, const ActualBasisArgs &a, const QString &companyCode)
{
    using namespace actualbasis;
    checkActualBasisArgs(db, a);
    ActualBasisReport r;
    r.args = a;
    r.companyCode = companyCode;
    r.clientName = GetPartyName(db, a.client);
    r.printDate = db::Clock::today(db);

    QHash<QString, Decimal> closing;
    {
        auto p = db.query(QStringLiteral("SELECT CONTNAME, CLOSPRICE FROM {CODAILYPRICE} WHERE EXCHANGE = ? AND WDATE = %1 "
                                         "AND CLOSPRICE IS NOT NULL ORDER BY CONTNAME, CLOSPRICE")
                              .arg(db.dialect().dateParam()),
                          {a.exchange, a.closeDate});
        // The first row of a contract wins. As the rows are sorted by price within a contract,
        // that is the lowest when there are several.
        while (p.next())
            if (!closing.contains(p.text(0)))
                closing.insert(p.text(0), p.decimal(1));
    }

    QHash<QDate, Decimal> rates;   // the service tax rate of each trade date, in percent
    // Asks for a date's rate once and keeps it, so many trades of one day cost one lookup.
    auto rateOn = [&](const QDate &d) {
        auto it = rates.constFind(d);
        if (it == rates.cend())
            it = rates.insert(d, charges::GetStaxPer(db, d, a.exchange));
        return *it;
    };

    const Sql sql = tradesQuery(db, a);
    auto q = db.query(sql.text, sql.binds);
    QList<FifoTrade> trades;
    ActualBasisLine line;
    // Closes the current contract: looks up its closing rate, matches its trades, stores the line
    // and starts afresh. The empty name is the state before the first row, when there is nothing
    // to store.
    auto flush = [&] {
        if (line.contract.isEmpty())
            return;
        line.closingRate = closing.value(line.contract);
        line.match = matchFifo(trades);
        r.lines << line;
        trades.clear();
        line = ActualBasisLine();
    };
    while (q.next()) {
        if (q.text(0) != line.contract) {
            flush();
            line.contract = q.text(0);
            // Taken from the contract's first trade and used for the line's closing value; the
            // matching uses the multiplier of each trade.
            line.multiplier = q.decimal(5);
        }
        trades << FifoTrade{q.decimal(3), q.decimal(4), q.decimal(5)};
        // Brokerage of 200 with method "Charge" and a rate of 18 adds 200 * 1 * 18 / 100 = 36;
        // with "Pay" it takes off 36.
        if (q.text(2) != QLatin1String("BF"))
            line.serviceTax += q.decimal(6) * brokerageSign(q.text(7)) * rateOn(q.date(1)) / Decimal(100);
    }
    // No further name change follows the last contract, so its line has to be stored here.
    flush();
    return r;
}

namespace actualbasis {

// Ties go to the even digit: 1234.565 prints as 1234.56 and 1234.575 as 1234.58.
QString money(const Decimal &v) { return v.roundHalfEven(2).toString(); }
// The extra character is the gap between columns. Longer text is not cut, so it pushes the rest of
// its line to the right.
QString field(const QString &text, int width) { return text.rightJustified(width + 1); }
QString qtyField(const Decimal &v, int width) { return field(v.roundHalfEven(0).toString(), width); }
QString moneyField(const Decimal &v, int width) { return field(money(v), width); }
QString blanks(int n) { return QString(n, QLatin1Char(' ')); }

} // namespace actualbasis

QString actualBasisText(const ActualBasisReport &r)
{
    using namespace actualbasis;
    const QString rule(117, QLatin1Char('-'));
    const ActualBasisArgs &a = r.args;
    // The two empty entries become blank lines at the top once the list is joined.
    QStringList out{QString(), QString()};
    out << blanks(41) + QStringLiteral("Client Net Position On Actual Basis") + blanks(45);
    out << r.companyCode + QStringLiteral("             For Client: ") + a.client + QLatin1Char('(') + r.clientName + blanks(44);
    // Both branches are made QString so that the conditional has one type, even if + yields a
    // string builder expression.
    const QString dates = a.dateRange ? QString(QStringLiteral("From ") + DateText::format(a.from) + QStringLiteral(" To ") +
                                            DateText::format(a.to) + QStringLiteral("          Print Date:") +
                                            DateText::format(r.printDate))
                                      : QString(QStringLiteral("As on Date :") + DateText::format(a.from));
    out << blanks(41) + dates + blanks(45);
    out << rule;
    out << QStringLiteral("Contract                   Squared   Purchase    Sale       Actual Balance    Balance   Avgerage   "
                          "Closing    Profit/");
    out << QStringLiteral("                             Qty      Value      Value       P/L      Qty      Value      Rate      "
                          "Rate       Loss");
    out << rule;
    // The totals add the unrounded figures, so they can differ by a little from the sum of the
    // printed columns.
    Decimal purchase, sale, actual, exposure, pl, tax;
    for (const ActualBasisLine &l : r.lines) {
        const FifoMatch &m = l.match;
        out << l.contract.leftJustified(26) + qtyField(m.squared, 6) + moneyField(m.purchaseValue, 10) +
                   moneyField(m.saleValue, 10) + moneyField(l.actualPl(), 10) + qtyField(m.open, 6) +
                   moneyField(m.balanceValue, 10) + moneyField(m.averageRate, 9) + moneyField(l.closingRate, 9) +
                   moneyField(l.profitLoss(), 10);
        purchase += m.purchaseValue;
        sale += m.saleValue;
        actual += l.actualPl();
        exposure += l.exposure();
        pl += l.profitLoss();
        tax += l.serviceTax;
    }
    out << rule << QString();
    out << QStringLiteral("Purchase Value  ") + money(purchase) + QStringLiteral("   Sale Value  ") + money(sale) +
               QStringLiteral("  Actual P/L ") + money(actual) + QStringLiteral("   Exposure   ") + money(exposure) +
               QStringLiteral("     Profit/Loss  ") + money(pl);
    // Profit on the open units plus profit on the squared ones, less tax; the exposure has no part
    // in it. With 6, 40 and 1.80 the net amount is 44.20.
    out << blanks(67) + QStringLiteral("S.Tax   ") + money(tax) + QStringLiteral("               Net Amount  ") +
               money(pl + actual - tax);
    out << QString() << rule;
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void writeActualBasisReport(const QString &path, const ActualBasisReport &report)
{
    writeDocument(path, actualBasisText(report).toLatin1());
}

} // namespace kovra::positions
