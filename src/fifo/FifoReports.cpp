/*
 * Turns the rows of the work table CUTRN_JDFLAG1, already flagged as jobbing or delivery, into
 * report grids. The profit and loss and the all-client report share one path: valuedLines prices
 * the rows and sums them by contract, then billCharges adds up the charges of the bills stored for
 * the period. The intraday report runs its own query over the jobbing rows and works its charges
 * out from turnover, at the rates in force on each trade date. reportGrid picks one of the three
 * by kind. The flags must be in place first, because a row with neither flag reaches no jobbing or
 * stock figure.
 */
#include "fifo/FifoReports.h"

#include "charges/TaxMasters.h"
#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/RowReader.h"
#include "fifo/FifoMatch.h"

#include <QHash>

#include <map>
#include <tuple>

namespace kovra::fifo {

// A named namespace: the folder is built as one unity source.
namespace fiforeports_detail {

using positions::Sql;

// Column formats of the grids: kMoney for amounts, kWhole for quantities.
const QString kMoney = QStringLiteral("0.00");
const QString kWhole = QStringLiteral("0");
// The intraday rates are quoted per crore of turnover, so a base times its rate is divided by
// this.
const Decimal kCrore = Decimal(10000000);

QDate dateBox(const QString &text, const QString &box) { return typedDate(text, box); }

// Both ends are included when bills are chosen. One missing end makes the whole period null, which
// later means no bill charges rather than a refusal.
struct Period {
    QDate from, to;
    bool isNull() const { return !from.isValid() || !to.isValid(); }
};

// The bills' period: empty when either box is; a "Date From" after the "To Date" is refused.
Period billPeriod(const ReportRequest &r)
{
    // Empty text gives an invalid date, while text that does not read as a date is refused here
    // under the name of its box.
    Period p{dateBox(r.fromText, QStringLiteral("Text1")), dateBox(r.toText, QStringLiteral("Text2"))};
    // Equal dates pass and give a period of one day.
    if (!p.isNull() && p.to < p.from)
        throw Refusal(DateRangeText, QStringLiteral("Text2"));
    return p;
}

// The rows of the work table the operator may see: the work row's client
// (PAR_CODE, its own even in the summary mode) within the operator's reach.
Sql reach(const positions::UserScope &scope, const QString &workAlias)
{
    // An operator without a restriction gets no join at all. Otherwise the condition text
    // continues the ON clause, so the inner join drops the rows outside the operator's reach.
    // Callers must add this before their WHERE, which also keeps the binds in the order of the
    // placeholders.
    const Sql c = scope.condition(QStringLiteral("S"));
    if (c.text.isEmpty())
        return Sql();
    return Sql(QStringLiteral(" JOIN {CUPARTYMST} S ON S.PAR_CODE = %1.PAR_CODE").arg(workAlias) + c.text, c.binds);
}

// ------------------------------------------------------------ valuation

// One line of the profit and loss: a client's contract at one closing price
// and multiplier.
struct LineKey {
    // False sorts before true, which is what puts the clients without a branch at the end.
    bool noBranch = false; // the all-client report: clients without a branch come last
    QString branch, client, name, secName, optType;
    Decimal strike;
    // Keeps a contract without a closing price apart from one whose closing price is really 0;
    // both carry a close of 0.
    bool priced = false;
    Decimal close, multiplier;

    // The order of the fields is the order of the report lines, and equality over all of them
    // decides which rows are summed together. A contract traded with two multipliers therefore
    // gives two lines. The close and the multiplier have to stay in the key, since the closing
    // value is worked out once per line from them.
    auto tied() const { return std::tie(noBranch, branch, client, name, secName, optType, strike, priced, close, multiplier); }
    bool operator<(const LineKey &o) const { return tied() < o.tied(); }
};

// The sums of one line. Quantities and values of the stock keep their sign, so a short position
// has a negative stock value and a negative closing value; the jobbing sale value is kept
// positive.
struct Line {
    QString instrumentType;
    Decimal jobbQty, jobbBuy, jobbSale, jobbPl, stockQty, stockVal, closingVal, turn, bfQty;
    Decimal openRated; // the delivery quantity at each row's reference rate (the closing value's base)

    // Works for both directions. Bought 50 at 20 with a close of 22: 1100 - 1000 = 100. Sold 50 at
    // 20 with the same close: -1100 - (-1000) = -100.
    Decimal unrealised() const { return closingVal - stockVal; }
    // Told by the prefix of the instrument type. A line that is neither future nor option shows 0
    // in the four columns split by these two.
    bool future() const { return instrumentType.startsWith(QLatin1String("FUT")); }
    bool option() const { return instrumentType.startsWith(QLatin1String("OPT")); }
};

// The work table's rows valued at the chosen price and the closing-rate
// date's prices and reference rates, summed by line. The price term of a row
// is its price times its own reference rate (1 when empty), the closing
// term its price times the symbol's reference rate of the closing-rate date,
// each rounded to 4 places. Only a cross-currency pair takes a rate of the
// day: a rupee contract's symbol (USDINR) names the rate that turns the
// pairs' dollars into rupees, not a rate of its own price.
std::map<LineKey, Line> valuedLines(db::Database &db, const ReportRequest &r, bool byBranch, const QString &onlyClient)
{
    // One date serves twice: it picks the closing prices and the reference rates of the day. It is
    // bound on both sides of the exchange, in the order of the placeholders in the joins.
    const QDate closing = dateBox(r.closingDateText, QStringLiteral("Text7"));
    const QDate bfDate = dateBox(r.bfDateText, QString());
    const QString price = r.marketRate ? QStringLiteral("J.NETPRICE") : QStringLiteral("J.TRADEPRICE");
    Sql s(QStringLiteral("SELECT J.CLIENTCODE, J.SECURITYNAME, J.OPTIONTYPE, J.STRIKEPRICE, J.MULTIPLIER, C.CLOSPRICE, "
                         "J.INSTRUMENT_TYPE, J.TRN_QTY, %1, J.REF_PRICE, R.REF_RATE, J.JDFLAG1, J.TRADE_DATE, P.BRANCHIND, P.PAR_NAME, J.SYMBOL "
                         "FROM {CUTRN_JDFLAG1} J "
                         "LEFT JOIN {CUDAILYPRICE} C ON C.WDATE = ? AND C.CONTNAME = J.SECURITYNAME "
                         "AND COALESCE(C.STRIKEPRICE, 0) = COALESCE(J.STRIKEPRICE, 0) "
                         "AND COALESCE(C.OPTIONTYPE, 'FX') = COALESCE(J.OPTIONTYPE, 'FX') AND C.EXCHANGE = ? "
                         "LEFT JOIN {RBIREFRATE} R ON R.SYMB = J.SYMBOL AND R.TRDATE = ? "
                         "LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = J.CLIENTCODE")
              .arg(price),
          {closing, r.exchange, closing});
    // The left joins keep a work row that has no price, rate or client record. The sums count a
    // row once as long as each of these joins finds at most one match for it.
    s.add(reach(r.scope, QStringLiteral("J")));
    s.add(QStringLiteral(" WHERE 1 = 1"));
    // An empty client code means every client in reach.
    if (!onlyClient.isEmpty())
        s.add(QStringLiteral(" AND J.CLIENTCODE = ?"), {onlyClient});
    std::map<LineKey, Line> lines;
    db::RowReader q(db, s.text, s.binds);
    const Decimal one(1);
    while (q.next()) {
        LineKey k;
        // Without this the branch and name stay empty in the key, so the lines sort by client
        // alone.
        if (byBranch) {
            k.branch = q.string(13);
            k.noBranch = k.branch.isEmpty();
            k.name = q.string(14);
        }
        k.client = q.string(0);
        k.secName = q.string(1);
        k.optType = q.string(2);
        k.strike = q.decimal(3).value_or(Decimal());
        k.multiplier = q.decimal(4).value_or(Decimal());
        k.priced = !q.isNull(5);
        k.close = q.decimal(5).value_or(Decimal());
        // The first row of a key creates its line with zero sums; later rows with the same key add
        // to it.
        Line &l = lines[k];
        // Taken from the first row of the line that has one.
        if (l.instrumentType.isEmpty())
            l.instrumentType = q.string(6);
        const Decimal qty = q.decimal(7).value_or(Decimal());
        const Decimal p = q.decimal(8).value_or(Decimal());
        const Decimal ownRate = q.decimal(9).value_or(one);
        // A symbol outside the cross-currency list gets 1 here even when a reference rate was
        // found for it.
        const Decimal dayRate = r.crossCurrency.contains(q.string(15)) ? q.decimal(10).value_or(one) : one;
        const Decimal term = (p * ownRate).roundHalfAway(4);
        // Carries the sign of the quantity: positive for a buy, negative for a sell.
        const Decimal value = qty * k.multiplier * term;
        const QString flag = q.string(11);
        if (flag == Jobbing) {
            // A buy of 100 at 10 and a sell of 100 at 12, multiplier 1 and rate 1, give a buy
            // value of 1000, a sale value of 1200 and a jobbing result of 200. Subtracting the
            // signed value turns the sale positive and makes the result sales less buys.
            if (qty > Decimal()) {
                l.jobbQty += qty;
                l.jobbBuy += value;
            } else if (qty < Decimal()) {
                l.jobbSale -= value;
            }
            l.jobbPl -= value;
        } else if (flag == Delivery) {
            l.stockQty += qty;
            // Stock is valued at the rate of the closing-rate date, not at the row's own rate, so
            // the unrealised result holds the price movement and no currency movement. Buying 10
            // EURUSD at 1.10 with multiplier 1000 and a day rate of 83.25 gives 10 * 1000 * 91.575
            // = 915750.
            l.stockVal += qty * k.multiplier * (p * dayRate).roundHalfAway(4);
            l.openRated += (qty * dayRate).roundHalfAway(4);
        }
        // Turnover takes both sides as positive and includes rows of any flag, at the row's own
        // rate.
        l.turn += qty.abs() * k.multiplier * term;
        // Counts every row of the brought-forward date whatever its flag. Without such a date the
        // quantity stays 0.
        if (bfDate.isValid() && q.date(12) == bfDate)
            l.bfQty += qty;
    }
    // Done after the last row, because openRated is complete only then. In the EURUSD case above
    // openRated is 10 * 83.25 = 832.5, and a close of 1.12 gives 1.12 * 1000 * 832.5 = 932400, an
    // unrealised gain of 16650. A line without a closing price gets 0, so its unrealised result is
    // the whole stock value with its sign turned.
    for (auto &[k, l] : lines)
        l.closingVal = k.close * k.multiplier * l.openRated;
    return lines;
}

// ------------------------------------------------------------ bills

// Whose bills: one client's, or (the summary mode) a branch's clients'.
struct BillsOf {
    QString client;
    QString branch;
};

// The charges of the bills of the exchange in the period; none when there is
// no bill (or no period). The service tax is its whole family with the cess.
std::optional<BillCharges> billCharges(db::Database &db, const ReportRequest &r, const Period &period, const BillsOf &of, bool withBrokerage)
{
    // Neither client nor branch also means no charges, so an empty request cannot add up the bills
    // of everybody.
    if (period.isNull() || (of.client.isEmpty() && of.branch.isEmpty()))
        return std::nullopt;
    Sql s(QStringLiteral(
              "SELECT COUNT(*), SUM(COALESCE(b.STAX, 0) + COALESCE(b.STAX_TURN, 0) + COALESCE(b.STAX_STAMP, 0) + COALESCE(b.STAX_TAX1, 0) "
              "+ COALESCE(b.STAX_TAX2, 0) + COALESCE(b.STAX_TAX3, 0) + COALESCE(b.SBC_STAX, 0) + COALESCE(b.KKC_STAX, 0)), "
              "SUM(COALESCE(b.BROK, 0)), SUM(COALESCE(b.NSETAX, 0)), SUM(COALESCE(b.STAMP, 0)), SUM(COALESCE(b.TAX1, 0)), "
              "SUM(COALESCE(b.TAX2, 0)), SUM(COALESCE(b.TAX3, 0)), SUM(COALESCE(b.CGST, 0)), SUM(COALESCE(b.SGST, 0)), "
              "SUM(COALESCE(b.IGST, 0)), SUM(COALESCE(b.UTT, 0)) "
              "FROM {CUBILL} b JOIN {CUPARTYMST} p ON p.PAR_CODE = b.CLIENTID "
              "WHERE b.BDATE >= ? AND b.BDATE <= ? AND b.EXCHANGE = ?"),
          {period.from, period.to, r.exchange});
    // A client takes precedence over a branch. A client record without a branch counts as branch
    // HO.
    if (!of.client.isEmpty())
        s.add(QStringLiteral(" AND b.CLIENTID = ?"), {of.client});
    else
        s.add(QStringLiteral(" AND COALESCE(p.BRANCHIND, 'HO') = ?"), {of.branch});
    // The operator's reach applies to the bills as it does to the rows, here on the client record
    // of the bill.
    s.add(r.scope.condition(QStringLiteral("p")));
    auto q = db.query(s.text, s.binds);
    // A query of sums without grouping returns one row even when nothing matches, so the count in
    // column 0 is what tells that there are no bills.
    if (!q.next() || q.integer(0) == 0)
        return std::nullopt;
    BillCharges c;
    c.stax = q.decimal(1);
    // Without brokerage the field is 0, so it drops out of both the shown amount and total().
    c.brok = withBrokerage ? q.decimal(2) : Decimal();
    c.nsetax = q.decimal(3);
    c.stamp = q.decimal(4);
    c.tax1 = q.decimal(5);
    c.tax2 = q.decimal(6);
    c.tax3 = q.decimal(7);
    c.cgst = q.decimal(8);
    c.sgst = q.decimal(9);
    c.igst = q.decimal(10);
    c.utt = q.decimal(11);
    return c;
}

// ------------------------------------------------------------ profit and loss

const QStringList kProfitLossHeadings = {
    QStringLiteral("Client Code "),  QStringLiteral("Scrip Code "),        QStringLiteral("Option Type "),
    QString(),                       QStringLiteral("Jobbing Qty"),        QStringLiteral("Jobbing BuyValue "),
    QStringLiteral("Jobbing SaleValue "), QStringLiteral("Jobbing P/L"),   QStringLiteral("Stock Qty"),
    QStringLiteral("Stock Value "),  QStringLiteral("Closing Value "),     QStringLiteral("Realized P/L "),
    QStringLiteral("UnRealized P/L"), QStringLiteral("Fut Turn"),          QStringLiteral("Opt Turn"),
    QStringLiteral("Fut PL"),        QStringLiteral("Opt PL"),
};

// Twelve headings in the order of chargeValues. The two lists are matched by position, so a change
// in one needs the same change in the other.
QStringList chargeHeadings(const TaxNames &n)
{
    return {QStringLiteral("Brok"), QStringLiteral("STAX"), QStringLiteral("Nsetax"), QStringLiteral("Stamp"), n.tax1, n.tax2, n.tax3,
            QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"), QStringLiteral("UTT"), QStringLiteral("Net Amount")};
}

// The net amount is passed in because it depends on the results as well as on the charges.
QList<Decimal> chargeValues(const BillCharges &c, const Decimal &net)
{
    return {c.brok, c.stax, c.nsetax, c.stamp, c.tax1, c.tax2, c.tax3, c.cgst, c.sgst, c.igst, c.utt, net};
}

} // namespace fiforeports_detail

using namespace fiforeports_detail;

ReportKind reportKindFor(bool allClientTaxes, bool intraday)
{
    return allClientTaxes ? ReportKind::AllClientTaxes : intraday ? ReportKind::Intraday : ReportKind::ProfitLoss;
}

TaxNames taxNames(db::Database &db, const QString &exchange)
{
    // Starts with the default names, so a missing parameter row or an empty column leaves the
    // default in place.
    TaxNames n;
    auto q = db.query(QStringLiteral("SELECT TAX1NARR, TAX2NARR, TAX3NARR FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (q.next()) {
        if (!q.text(0).isEmpty())
            n.tax1 = q.text(0);
        if (!q.text(1).isEmpty())
            n.tax2 = q.text(1);
        if (!q.text(2).isEmpty())
            n.tax3 = q.text(2);
    }
    return n;
}

QDate latestPriceDate(db::Database &db, const QString &exchange)
{
    // The maximum over no rows is null, which becomes an invalid date.
    return db.scalar(QStringLiteral("SELECT MAX(WDATE) FROM {CUDAILYPRICE} WHERE EXCHANGE = ?"), {exchange}).toDate();
}

QStringList clientBranches(db::Database &db)
{
    QStringList out;
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT BRANCHIND FROM {CUPARTYMST} WHERE BRANCHIND IS NOT NULL ORDER BY BRANCHIND"));
         q.next();)
        out << q.text(0);
    return out;
}

FifoSheet emptyProfitLossGrid()
{
    // Row 0 holds the headings and the reports fill from column 1, so column 0 stays free. The
    // heading list counts from 0, hence the shift by one.
    FifoSheet g(19, 18);
    g.sheetName = QStringLiteral("FIFO_Summary");
    for (int c = 1; c <= 17; ++c)
        g.setText(0, c, kProfitLossHeadings.at(c - 1));
    for (int c : {5, 9, 12})
        g.formats.insert(c, kWhole);
    for (int c : {6, 7, 8, 10, 11, 13, 14, 15, 16, 17})
        g.formats.insert(c, kMoney);
    return g;
}

FifoSheet emptyChargesGrid(const TaxNames &names)
{
    // One heading row and one row for the amounts, which stays blank when there are no bills.
    FifoSheet g(2, 13);
    const QStringList h = chargeHeadings(names);
    for (int c = 1; c <= 12; ++c) {
        g.setText(0, c, h.at(c - 1));
        g.formats.insert(c, kMoney);
    }
    return g;
}

ProfitLossReport profitLossReport(db::Database &db, const ReportRequest &r, const TaxNames &names)
{
    // Read first, so an inverted period is refused before the work table is queried.
    const Period period = billPeriod(r);
    const std::map<LineKey, Line> lines = valuedLines(db, r, false, r.selectiveClient.trimmed());
    ProfitLossReport out;
    out.grid = emptyProfitLossGrid();
    FifoSheet &g = out.grid;
    Decimal totals[18];
    int row = 1;
    for (const auto &[k, l] : lines) {
        // The same as realised plus unrealised, kept whole here to be placed under futures or
        // options.
        const Decimal pl = l.jobbPl - l.stockVal + l.closingVal;
        // The index is the grid column; the leading empty entries stand for the text columns and
        // the strike, which are written separately.
        const Decimal values[18] = {{}, {}, {}, {}, {}, l.jobbQty, l.jobbBuy, l.jobbSale, l.jobbPl, l.stockQty, l.stockVal,
                                    l.closingVal, l.jobbPl, l.unrealised(), l.future() ? l.turn : Decimal(),
                                    l.option() ? l.turn : Decimal(), l.future() ? pl : Decimal(), l.option() ? pl : Decimal()};
        g.setText(row, 1, k.client);
        g.setText(row, 2, k.secName);
        g.setText(row, 3, k.optType);
        g.setNumber(row, 4, k.strike);
        for (int c = 5; c <= 17; ++c) {
            g.setNumber(row, c, values[c]);
            totals[c] += values[c];
        }
        ++row;
    }
    // Columns 12 and 13 are the realised and unrealised results. Changing the column order means
    // changing these two indexes too.
    out.realised = totals[12];
    out.unrealised = totals[13];
    // The totals sit at row 19 or lower, with at least one blank row above them. Three lines leave
    // row at 4 and the totals at 19; twenty lines leave row at 21 and the totals at 22.
    const int totalRow = std::max(19, row + 1);
    for (int c = 5; c <= 17; ++c)
        g.setNumber(totalRow, c, totals[c]);
    g.setBold(totalRow, 1, 17);

    // The charges of the client the rows are of.
    const QString client = r.selectiveClient.trimmed().isEmpty() ? r.client.trimmed() : r.selectiveClient.trimmed();
    out.bills = billCharges(db, r, period, {client, QString()}, true);
    out.charges = emptyChargesGrid(names);
    const int headRow = totalRow + 2;
    const QStringList heads = chargeHeadings(names);
    for (int c = 1; c <= 12; ++c)
        g.setText(headRow, c, heads.at(c - 1), true);
    g.setRowCount(headRow + 2);
    // Without bills the charge headings still stand, but no amounts follow and net stays 0.
    if (out.bills) {
        out.net = out.realised + out.unrealised - out.bills->total();
        const QList<Decimal> v = chargeValues(*out.bills, out.net);
        for (int c = 1; c <= 12; ++c) {
            out.charges.setNumber(1, c, v.at(c - 1));
            // The format is given per cell because these amounts cross columns 5, 9 and 12, which
            // are formatted for whole quantities.
            g.setNumber(headRow + 1, c, v.at(c - 1), kMoney);
        }
    }
    return out;
}

// ------------------------------------------------------------ all clients

FifoSheet allClientReport(db::Database &db, const ReportRequest &r)
{
    static const QStringList headings = {
        QStringLiteral("Branch Code"), QStringLiteral("Client Code "), QStringLiteral("Scrip Code "), QStringLiteral("Option Type "),
        QStringLiteral("Strike Price "), QStringLiteral("BF qty"), QStringLiteral("Jobbing Qty"), QStringLiteral("Jobbing BuyValue "),
        QStringLiteral("Jobbing SaleValue "), QStringLiteral("Jobbing P/L"), QStringLiteral("Stock Qty"), QStringLiteral("Stock Value "),
        QStringLiteral("Closing Value "), QStringLiteral("Realized P/L "), QStringLiteral("UnRealized P/L"), QStringLiteral("Total Stax")};
    const Period period = billPeriod(r);
    // The summary box has an effect only together with a branch.
    const bool summary = r.summary && !r.branch.trimmed().isEmpty();
    const std::map<LineKey, Line> lines = valuedLines(db, r, true, r.selectiveClient.trimmed());

    FifoSheet g(19, 18);
    g.sheetName = QStringLiteral("FIFO_AllClient");
    for (int c = 1; c <= 16; ++c)
        g.setText(0, c, headings.at(c - 1));
    for (int c : {6, 7, 11})
        g.formats.insert(c, kWhole);
    for (int c : {8, 9, 10, 12, 13, 14, 15, 16, 17})
        g.formats.insert(c, kMoney);

    // The charges of a block: two lines of labels and amounts; the net amount
    // takes every charge of the bills.
    auto chargeLines = [&g](int row, const BillCharges &c, const Decimal &net, const QString &brokLabel) {
        // Each pair names the column of the label; its amount goes into the next column. The net
        // amount comes from the caller.
        const QList<std::pair<int, std::pair<QString, Decimal>>> first = {
            {1, {brokLabel, c.brok}},          {3, {QStringLiteral("Stax :"), c.stax}}, {5, {QStringLiteral("Nsetax :"), c.nsetax}},
            {7, {QStringLiteral("Tax3 :"), c.tax3}}, {9, {QStringLiteral("Stamp :"), c.stamp}}, {11, {QStringLiteral("Tax1 :"), c.tax1}},
            {13, {QStringLiteral("TAx2 :"), c.tax2}}, {15, {QStringLiteral("Net Amount :"), net}}};
        const QList<std::pair<int, std::pair<QString, Decimal>>> second = {
            {1, {QStringLiteral("CGST :"), c.cgst}}, {3, {QStringLiteral("SGST :"), c.sgst}},
            {5, {QStringLiteral("IGST :"), c.igst}}, {7, {QStringLiteral("UTT :"), c.utt}}};
        for (const auto &[col, cell] : first) {
            g.setText(row, col, cell.first, true);
            g.setNumber(row, col + 1, cell.second, kMoney, true);
        }
        for (const auto &[col, cell] : second) {
            g.setText(row + 1, col, cell.first, true);
            g.setNumber(row + 1, col + 1, cell.second, kMoney, true);
        }
    };

    BillCharges grand;
    Decimal grandNet;
    int row = 1;
    int last = 0;
    auto it = lines.cbegin();
    // One pass per client. It relies on the key order keeping the lines of a client together, so
    // the inner loop can stop at the first line of another client.
    while (it != lines.cend()) {
        const QString client = it->first.client;
        Decimal sums[16];
        for (; it != lines.cend() && it->first.client == client; ++it, ++row) {
            const LineKey &k = it->first;
            const Line &l = it->second;
            const Decimal values[16] = {{}, {}, {}, {}, {}, {}, l.bfQty, l.jobbQty, l.jobbBuy, l.jobbSale, l.jobbPl, l.stockQty,
                                        l.stockVal, l.closingVal, l.jobbPl, l.unrealised()};
            g.setText(row, 1, k.branch);
            g.setText(row, 2, k.client + QLatin1Char('-') + k.name);
            g.setText(row, 3, k.secName);
            g.setText(row, 4, k.optType);
            g.setNumber(row, 5, k.strike);
            for (int c = 6; c <= 15; ++c) {
                g.setNumber(row, c, values[c]);
                sums[c] += values[c];
            }
        }
        // Leaves one blank row under the lines. Two lines in rows 1 and 2 put the total in row 4;
        // with bills the charges take rows 5 and 6 and the next client starts in row 8, without
        // bills it starts in row 6.
        const int total = row + 1;
        for (int c = 6; c <= 15; ++c)
            g.setNumber(total, c, sums[c]);
        g.setBold(total, 1, 17);
        last = total;
        const BillsOf of = summary ? BillsOf{QString(), r.branch.trimmed()} : BillsOf{client, QString()};
        // Brokerage is taken only when the rows are valued at the trade price; at the net price it
        // is passed over as 0.
        if (const auto bills = billCharges(db, r, period, of, !r.marketRate)) {
            const Decimal net = sums[14] + sums[15] - bills->total();
            g.setNumber(total, 16, bills->stax);
            // Realised result less service tax alone, unlike the net amount below, which adds the
            // unrealised result and takes off every charge.
            g.setNumber(total, 17, sums[14] - bills->stax);
            chargeLines(total + 1, *bills, net, QStringLiteral("Brok :"));
            // Lists every field that BillCharges::total() adds. A new charge has to be added in
            // both places, and in billCharges, or the grand total and its net amount part ways.
            for (Decimal BillCharges::*m : {&BillCharges::brok, &BillCharges::stax, &BillCharges::nsetax, &BillCharges::stamp,
                                            &BillCharges::tax1, &BillCharges::tax2, &BillCharges::tax3, &BillCharges::cgst,
                                            &BillCharges::sgst, &BillCharges::igst, &BillCharges::utt})
                grand.*m += (*bills).*m;
            grandNet += net;
            last = total + 2;
        }
        row = last + 2;
    }
    // Still 0 when there were no lines; the grid then keeps its headings only.
    if (last > 0) {
        chargeLines(last + 3, grand, grandNet, QStringLiteral("Total Brok :"));
        g.setRowCount(last + 6);
    }
    return g;
}

// ------------------------------------------------------------ intraday

namespace {

// The charge rates of a day (per crore) and the service tax percent.
class IntradayRates {
public:
    IntradayRates(db::Database &db, const QString &exchange) : m_db(db), m_exchange(exchange) {}

    Decimal rate(const QString &charge, const QDate &day)
    {
        // The day is part of the key, since two days can fall under different rates.
        const QString key = charge + day.toString(Qt::ISODate);
        if (auto it = m_rates.constFind(key); it != m_rates.cend())
            return *it;
        // The newest rate starting on or before the day applies. The second row is fetched only to
        // notice two rates with the same start date, between which there would be no rule to
        // choose.
        auto q = m_db.query(QStringLiteral("SELECT FROM_DATE, RATE FROM {FIFOCHARGERATE} WHERE CHARGE = ? AND FROM_DATE <= ? "
                                           "ORDER BY FROM_DATE DESC LIMIT 2"),
                            {charge, day});
        // A missing rate stops the report rather than counting as 0.
        if (!q.next())
            throw Refusal(QStringLiteral("No intraday charge rate %1 on %2 (FIFOCHARGERATE)").arg(charge, DateText::format(day)));
        // Both values are read before moving on, because the next step replaces the current row.
        const QDate from = q.date(0);
        const Decimal value = q.decimal(1);
        if (q.next() && q.date(0) == from)
            throw Refusal(QStringLiteral("Two intraday charge rates %1 from %2 (FIFOCHARGERATE): keep one")
                              .arg(charge, DateText::format(from)));
        m_rates.insert(key, value);
        return value;
    }

    Decimal staxPercent(const QDate &day)
    {
        // Kept per day, so many lines of one date cost one lookup. A day without a dated
        // percentage refuses the report.
        if (auto it = m_stax.constFind(day); it != m_stax.cend())
            return *it;
        const auto per = charges::StaxPerIfDated(m_db, day, m_exchange);
        if (!per)
            throw Refusal(charges::StaxUndatedText(m_exchange));
        m_stax.insert(day, *per);
        return *per;
    }

private:
    db::Database &m_db;
    QString m_exchange;
    QHash<QString, Decimal> m_rates;
    QHash<QDate, Decimal> m_stax;
};

// The client comes first so that its lines lie together, which the block totals depend on. The
// date is part of the key because charges are worked out per day.
struct IntradayKey {
    QString client; // code "-" name
    QString series, symbol;
    QDate date, expiry;
    Decimal strike;
    QString optType, branch;

    auto tied() const { return std::tie(client, series, symbol, date, expiry, strike, optType, branch); }
    bool operator<(const IntradayKey &o) const { return tied() < o.tied(); }
};

struct IntradayLine {
    QString code;
    Decimal buyQty, buyValue, saleQty, saleValue, jobbValue, turn, turnSale;
};

} // namespace

FifoSheet intradayReport(db::Database &db, const ReportRequest &r)
{
    static const QStringList headings = {
        QStringLiteral("Trade Date"), QStringLiteral("Branch Code"), QStringLiteral("Client Code "), QStringLiteral("Index "),
        QStringLiteral("Symbol"), QStringLiteral("Exp.Date"), QStringLiteral("STK. Price"), QStringLiteral("Opt. Type"),
        QStringLiteral("Buy Qty."), QStringLiteral("Buy Value"), QStringLiteral("Sale Qty"), QStringLiteral("Sale Value"),
        QStringLiteral("Jobb. Value"), QStringLiteral("Turnover"), QStringLiteral("Turnover Sale"), QStringLiteral("Total Exp."),
        QStringLiteral("Net Jobb. P/L")};
    static const QMap<int, int> widths = {{1, 11}, {4, 5}, {5, 11}, {6, 11}, {7, 5}, {8, 5}, {9, 8}, {10, 11},
                                          {11, 8}, {12, 11}, {13, 12}, {14, 12}, {15, 12}, {17, 12}};
    FifoSheet g(19, 18);
    g.sheetName = QStringLiteral("FIFO_Intraday");
    // Columns left out of the map, such as the client's, get no width from here.
    g.widths = widths;
    for (int c = 1; c <= 17; ++c)
        g.setText(0, c, headings.at(c - 1));

    const QString cm = GetClearingMemberId(db, r.exchange).trimmed();
    const QString price = r.marketRate ? QStringLiteral("J.NETPRICE") : QStringLiteral("J.TRADEPRICE");
    Sql s(QStringLiteral("SELECT J.TRADE_DATE, P.BRANCHIND, J.CLIENTCODE, P.PAR_NAME, J.INSTRUMENT_TYPE, J.SYMBOL, J.EXPIRYDATE, "
                         "J.STRIKEPRICE, J.OPTIONTYPE, J.TRN_QTY, J.MULTIPLIER, %1 FROM {CUTRN_JDFLAG1} J "
                         "JOIN {CUPARTYMST} P ON P.PAR_CODE = J.CLIENTCODE")
              .arg(price));
    // Text and binds are added in step: the join for the operator's reach first, then the
    // conditions, each with its own value.
    s.add(reach(r.scope, QStringLiteral("J")));
    // The flag is written out here and has to equal the Jobbing constant.
    s.add(QStringLiteral(" WHERE J.JDFLAG1 = 'NN'"));
    // An exchange without a clearing member leaves nobody out.
    if (!cm.isEmpty())
        s.add(QStringLiteral(" AND J.CLIENTCODE <> ?"), {cm});
    if (!r.client.trimmed().isEmpty())
        s.add(QStringLiteral(" AND J.CLIENTCODE = ?"), {r.client.trimmed()});
    if (!r.branch.trimmed().isEmpty())
        s.add(QStringLiteral(" AND COALESCE(P.BRANCHIND, 'HO') = ?"), {r.branch.trimmed()});

    std::map<IntradayKey, IntradayLine> lines;
    {
        db::RowReader q(db, s.text, s.binds);
        while (q.next()) {
            IntradayKey k;
            k.date = q.date(0);
            k.branch = q.string(1);
            k.client = q.string(2) + QLatin1Char('-') + q.string(3);
            // The first letter of the instrument type; F later selects the futures rate.
            k.series = q.string(4).left(1);
            k.symbol = q.string(5);
            k.expiry = q.date(6);
            k.strike = q.decimal(7).value_or(Decimal());
            k.optType = q.string(8);
            IntradayLine &l = lines[k];
            l.code = q.string(2);
            const Decimal qty = q.decimal(9).value_or(Decimal());
            const Decimal v = qty * q.decimal(10).value_or(Decimal()) * q.decimal(11).value_or(Decimal());
            // Quantities and values of both sides are kept positive. Sales are also gathered in
            // turnSale, the base of the STT charge.
            if (qty > Decimal()) {
                l.buyQty += qty;
                l.buyValue += v;
            } else if (qty < Decimal()) {
                l.saleQty -= qty;
                l.saleValue += v.abs();
                l.turnSale += v.abs();
            }
            // Sales add and buys take away, so fully matched rows leave the jobbing result before
            // expenses.
            l.jobbValue -= v;
            l.turn += v.abs();
        }
    }

    IntradayRates rates(db, r.exchange);
    // A turnover of 1000000 at a rate of 325 gives 1000000 * 325 / 10000000 = 32.5. The result is
    // not rounded here.
    auto perCrore = [&](const Decimal &base, const QString &charge, const QDate &day) { return base * rates.rate(charge, day) / kCrore; };
    int row = 1;
    int lastTotal = 0;
    Decimal sums[18];
    QString current;
    // Writes the totals of the client just finished, with a blank row above and below, then clears
    // the sums for the next one. It uses the shared row counter and leaves it at the first row of
    // the next block.
    auto closeBlock = [&] {
        const int total = row + 1;
        g.setText(total, 1, QStringLiteral("Total :"));
        for (int c = 9; c <= 17; ++c)
            g.setNumber(total, c, sums[c]);
        g.setBold(total, 1, 17);
        for (Decimal &d : sums)
            d = Decimal();
        lastTotal = total;
        row = total + 2;
    };
    for (const auto &[k, l] : lines) {
        // The client text holds at least the dash, so an empty current can only mean that no line
        // has been written yet.
        if (!current.isEmpty() && k.client != current)
            closeBlock();
        current = k.client;
        const Decimal trxnRaw = perCrore(l.turn, QStringLiteral("TRXN"), k.date);
        // Charged on the sales only. Any series other than F takes the options rate.
        const Decimal stt = perCrore(l.turnSale, k.series == QLatin1String("F") ? QStringLiteral("STT_FUT") : QStringLiteral("STT_OPT"), k.date)
                                .roundHalfAway(2);
        const Decimal trxn = trxnRaw.roundHalfAway(2);
        // Worked out from the unrounded transaction charge, so its rounding does not carry into
        // the tax.
        const Decimal trxnStax = (trxnRaw * rates.staxPercent(k.date) / Decimal(100)).roundHalfAway(2);
        const Decimal sebi = perCrore(l.turn, QStringLiteral("SEBI"), k.date).roundHalfAway(2);
        const Decimal stamp = perCrore(l.turn, QStringLiteral("STAMP"), k.date).roundHalfAway(2);
        // The parts are rounded to 2 places before adding, so the expenses in the Total row are
        // the exact sum of those on the lines.
        const Decimal totExp = stt + trxn + trxnStax + sebi + stamp;
        const Decimal net = l.jobbValue - totExp;
        g.setText(row, 1, DateText::format(k.date));
        g.setText(row, 2, k.branch);
        g.setText(row, 3, k.client);
        g.setText(row, 4, k.series);
        g.setText(row, 5, k.symbol);
        g.setText(row, 6, k.expiry.isValid() ? DateText::format(k.expiry) : QString());
        g.setNumber(row, 7, k.strike);
        g.setText(row, 8, k.optType);
        const Decimal values[18] = {{}, {}, {}, {}, {}, {}, {}, {}, {}, l.buyQty, l.buyValue, l.saleQty, l.saleValue,
                                    l.jobbValue, l.turn, l.turnSale, totExp, net};
        for (int c = 9; c <= 17; ++c) {
            // The two quantity columns are passed no money format.
            g.setNumber(row, c, values[c], c == 9 || c == 11 ? QString() : kMoney);
            sums[c] += values[c];
        }
        ++row;
    }
    // The loop closes a block only when the client changes, so the last client is closed here.
    if (!current.isEmpty()) {
        closeBlock();
        g.setRowCount(lastTotal + 1);
    }
    return g;
}

FifoSheet reportGrid(db::Database &db, ReportKind kind, const ReportRequest &request, const QString &client)
{
    // Works on a copy, leaving the caller's request as it was for a further client.
    ReportRequest r = request;
    // Both fields are set because the reports read different ones: the intraday report filters on
    // client, the other two narrow their rows by selectiveClient.
    if (!client.isEmpty()) {
        r.selectiveClient = client;
        r.client = client;
    }
    switch (kind) {
    case ReportKind::AllClientTaxes: return allClientReport(db, r);
    case ReportKind::Intraday: return intradayReport(db, r);
    case ReportKind::ProfitLoss: break;
    }
    // Only the grid is returned; the charges are not lost, since profitLossReport also writes them
    // at its foot.
    return profitLossReport(db, r, taxNames(db, r.exchange)).grid;
}

} // namespace kovra::fifo
