/*
 * Runs turnover statements 0 to 14 against a small fixed day of trades and compares them with
 * figures worked out by hand. dayRequest() gives the base request; a test changes a setting of it,
 * calls runTurnoverStatement() on its own ReportsDay and checks rows, totals or the refusal text.
 * expectedStatements() holds the same day grouped in different ways, so its figures hang together:
 * at the premium the day comes to 896672 in turnover and 318.75 in brokerage. The filter and
 * pro-client tests draw on those same figures, so a change to the day's trades has to be carried
 * through all of these tables.
 */
#include "ReportsDay.h"
#include "TestMain.h"

#include "reports/TurnoverStatement.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::reports;

namespace turnovertest {

// The request the tests start from, with defaults for whatever is not set here. It is returned by
// value, so a test can change its copy without touching another test.
TurnoverRequest dayRequest()
{
    TurnoverRequest r;
    // Both ends are the same date and that date's trades are expected back, so the range includes
    // its ends.
    r.from = r.to = ReportsDay::kDate;
    r.exchange = QStringLiteral("NSE");
    r.proClients = QStringLiteral("PRO1");
    return r;
}

// The statements of the hand-computed day, turnover in rupees.
struct Expected {
    // The number runTurnoverStatement() takes; it also goes into the data row's name in
    // statements_data().
    int number;
    QStringList premium, strikePlusPremium;
};

// Rows stand in the order the statement must return them, because statements() compares whole
// lists. Only A001 holds options, so the two bases differ just in figures that contain them: 84250
// at the premium against 168550 at strike plus premium. From statement 1 on, rows without those
// options are built once and used in both lists.
QList<Expected> expectedStatements()
{
    const QString d = QStringLiteral("15-12-2026"), j27 = QStringLiteral("27-01-2027"), j28 = QStringLiteral("27-01-2028");
    // The bar separates cells where a comma could not, as in the name "Beta, Sons". An empty
    // string still takes its place, so a cell's position in the row is its column index.
    auto row = [](const QStringList &cells) { return cells.join(QLatin1Char('|')); };
    QList<Expected> out;
    // 0: trade date, client and contract (brokerage a plain sum)
    out.append({0,
                {row({d, "A001", "Alpha Traders", "FUTCUR", "USDINR", j27, "100.5", "166200", "166200", "0", "2"}),
                 row({d, "A001", "Alpha Traders", "OPTCUR", "USDINR", j27, "200.25", "84250", "84000", "250", "2"}),
                 row({d, "A002", "Beta, Sons", "FUTCUR", "EURUSD", j27, "2", "90272", "0", "90272", "1"}),
                 row({d, "A002", "Beta, Sons", "FUTCUR", "USDINR", j28, "10", "417500", "417500", "0", "5"}),
                 row({d, "A003", "Gamma Ltd", "FUTCUR", "JPYINR", j27, "5", "55250", "0", "0", "1"}),
                 row({d, "PRO1", "Own Account", "FUTCUR", "USDINR", j27, "1", "83200", "83200", "0", "1"})},
                {row({d, "A001", "Alpha Traders", "FUTCUR", "USDINR", j27, "100.5", "166200", "166200", "0", "2"}),
                 row({d, "A001", "Alpha Traders", "OPTCUR", "USDINR", j27, "200.25", "168550", "84300", "84250", "2"}),
                 row({d, "A002", "Beta, Sons", "FUTCUR", "EURUSD", j27, "2", "90272", "0", "90272", "1"}),
                 row({d, "A002", "Beta, Sons", "FUTCUR", "USDINR", j28, "10", "417500", "417500", "0", "5"}),
                 row({d, "A003", "Gamma Ltd", "FUTCUR", "JPYINR", j27, "5", "55250", "0", "0", "1"}),
                 row({d, "PRO1", "Own Account", "FUTCUR", "USDINR", j27, "1", "83200", "83200", "0", "1"})}});
    // 1: client, futures at the premium under either basis
    const QString a002 = row({"A002", "A002      (Beta, Sons)", "12", "0", "12", "90272", "417500", "507772", "0", "0", "0", "507772", "417500", "90272", "6"});
    // The futures cells show 55250 while active and passive, the two cells before the lots, are
    // both 0: this trade carries no flag. The split inside the futures cells is therefore a
    // different one from active and passive.
    const QString a003 = row({"A003", "A003      (Gamma Ltd)", "5", "0", "5", "55250", "0", "55250", "0", "0", "0", "55250", "0", "0", "1"});
    const QString pro1 = row({"PRO1", "PRO1      (Own Account)", "1", "0", "1", "83200", "0", "83200", "0", "0", "0", "83200", "83200", "0", "1"});
    // The option cells and the totals built on them move with the basis: 166200 + 84250 = 250450
    // at the premium, 166200 + 168550 = 334750 at strike plus premium. Brokerage and lots stay at
    // 300.75 and 4.
    out.append({1,
                {row({"A001", "A001      (Alpha Traders)", "100.5", "200.25", "300.75", "166200", "0", "166200", "84000", "250", "84250", "250450", "250200", "250", "4"}),
                 a002, a003, pro1},
                {row({"A001", "A001      (Alpha Traders)", "100.5", "200.25", "300.75", "166200", "0", "166200", "84300", "84250", "168550", "334750", "250500", "84250", "4"}),
                 a002, a003, pro1}});
    // 2: client and trade date
    const QStringList rest2 = {row({d, "A002", "Beta, Sons", "", "", "", "12", "507772", "417500", "90272", "6"}),
                               row({d, "A003", "Gamma Ltd", "", "", "", "5", "55250", "0", "0", "1"}),
                               row({d, "PRO1", "Own Account", "", "", "", "1", "83200", "83200", "0", "1"})};
    // A client's contracts fold into one row for the date. A002 has 2 + 10 = 12 in brokerage,
    // 90272 + 417500 = 507772 in turnover and 1 + 5 = 6 lots.
    out.append({2, QStringList{row({d, "A001", "Alpha Traders", "", "", "", "300.75", "250450", "250200", "250", "4"})} + rest2,
                QStringList{row({d, "A001", "Alpha Traders", "", "", "", "300.75", "334750", "250500", "84250", "4"})} + rest2});
    // 3: symbol
    const QString eur = row({"", "", "", "", "EURUSD", "", "2", "90272", "0", "90272", "1"});
    const QString jpy = row({"", "", "", "", "JPYINR", "", "5", "55250", "0", "0", "1"});
    // USDINR gathers three clients and both expiries: 250450 + 417500 + 83200 = 751150. Together
    // with the 90272 and 55250 of the other two symbols this is the day's 896672.
    out.append({3, {eur, jpy, row({"", "", "", "", "USDINR", "", "311.75", "751150", "750900", "250", "10"})},
                {eur, jpy, row({"", "", "", "", "USDINR", "", "311.75", "835450", "751200", "84250", "10"})}});
    // 4: user id; trades without one in one row of an empty id
    const QStringList ids = {row({"", "", "", "", "", "", "5", "55250", "0", "0", "1"})};
    const QStringList ids2 = {row({"", "U2", "U2", "", "", "", "12", "507772", "417500", "90272", "6"}),
                              row({"", "U3", "U3", "", "", "", "1", "83200", "83200", "0", "1"})};
    // The empty id sorts before U1, so the row of A003's trade comes first.
    out.append({4, ids + QStringList{row({"", "U1", "U1", "", "", "", "300.75", "250450", "250200", "250", "4"})} + ids2,
                ids + QStringList{row({"", "U1", "U1", "", "", "", "300.75", "334750", "250500", "84250", "4"})} + ids2});
    // 5: client and instrument type
    const QString fut1 = row({"", "A001", "A001      (Alpha Traders)", "FUTCUR", "", "", "100.5", "166200", "166200", "0", "2"});
    const QStringList rest5 = {row({"", "A002", "A002      (Beta, Sons)", "FUTCUR", "", "", "12", "507772", "417500", "90272", "6"}),
                               row({"", "A003", "A003      (Gamma Ltd)", "FUTCUR", "", "", "5", "55250", "0", "0", "1"}),
                               row({"", "PRO1", "PRO1      (Own Account)", "FUTCUR", "", "", "1", "83200", "83200", "0", "1"})};
    // A001 is the one client with two instrument types and so the one with two rows. Their
    // brokerage of 100.5 and 200.25 adds up to the 300.75 of statement 2.
    out.append({5, QStringList{fut1, row({"", "A001", "A001      (Alpha Traders)", "OPTCUR", "", "", "200.25", "84250", "84000", "250", "2"})} + rest5,
                QStringList{fut1, row({"", "A001", "A001      (Alpha Traders)", "OPTCUR", "", "", "200.25", "168550", "84300", "84250", "2"})} + rest5});
    // 6: instrument type
    const QString futs = row({"", "", "", "FUTCUR", "", "", "118.5", "812422", "666900", "90272", "10"});
    // The futures row is the day without A001's options, 896672 - 84250 = 812422. Active and
    // passive give only 666900 + 90272 = 757172; the missing 55250 is A003's trade without a flag.
    out.append({6, {futs, row({"", "", "", "OPTCUR", "", "", "200.25", "84250", "84000", "250", "2"})},
                {futs, row({"", "", "", "OPTCUR", "", "", "200.25", "168550", "84300", "84250", "2"})}});
    // 7: CTCL id by its first 12 characters, the largest brokerage first
    const QStringList ctcl = {row({"", "999900001111", "999900001111", "", "", "", "12", "507772", "417500", "90272", "6"}),
                              row({"", "", "", "", "", "", "5", "55250", "0", "0", "1"}),
                              row({"", "555500006666", "555500006666", "", "", "", "1", "83200", "83200", "0", "1"})};
    // Brokerage falls 300.75, 12, 5, 1. That puts the empty id third, where an order by id would
    // put it first as in statement 4.
    out.append({7, QStringList{row({"", "111122223333", "111122223333", "", "", "", "300.75", "250450", "250200", "250", "4"})} + ctcl,
                QStringList{row({"", "111122223333", "111122223333", "", "", "", "300.75", "334750", "250500", "84250", "4"})} + ctcl});
    // 8: branch as stored (none for A003), no lots
    const QString noBranch = row({"", "", "", "", "", "", "5", "55250", "0", "0", ""});
    const QString b2 = row({"", "B2", "B2", "", "", "", "12", "507772", "417500", "90272", ""});
    // B1 holds A001 and PRO1: 300.75 + 1 = 301.75 in brokerage and 250450 + 83200 = 333650 in
    // turnover. The last cell is empty, not 0, because the statement gives no lots.
    out.append({8, {noBranch, row({"", "B1", "B1", "", "", "", "301.75", "333650", "333400", "250", ""}), b2},
                {noBranch, row({"", "B1", "B1", "", "", "", "301.75", "417950", "333700", "84250", ""}), b2}});
    // 9: sub-branch, none as HO
    const QString ho = row({"", "HO", "HO", "", "", "", "18", "646222", "500700", "90272", ""});
    // HO collects A002, A003 and PRO1, 507772 + 55250 + 83200 = 646222. Statement 8 leaves a
    // missing branch empty instead, so the two must not share that rule.
    out.append({9, {ho, row({"", "S1", "S1", "", "", "", "300.75", "250450", "250200", "250", ""})},
                {ho, row({"", "S1", "S1", "", "", "", "300.75", "334750", "250500", "84250", ""})}});
    // 10: clients against the firm's own code PRO1
    const QString pro = row({"", "PRO", "", "0", "0", "1", "0", "0", "83200", "0", "0", "0"});
    // The two rows split the day: 813472 + 83200 = 896672 in turnover and 317.75 + 1 = 318.75 in
    // brokerage. CLIENT stands first. clientAndPro() reads the turnover from these rows by its
    // index, 8.
    out.append({10, {row({"", "CLIENT", "", "0", "0", "317.75", "0", "0", "813472", "0", "0", "0"}), pro},
                {row({"", "CLIENT", "", "0", "0", "317.75", "0", "0", "897772", "0", "0", "0"}), pro}});
    // 11 and 14: the custodial trade alone
    const QString cust = row({d, "A002", "Beta, Sons", "FUTCUR", "USDINR", j27, "7.5", "249900", "249900", "0", "3"});
    // The contract is a future, so both bases give the same row. Its 249900 is not part of the
    // day's 896672: A002 stands at 507772 in the other statements without it.
    out.append({11, {cust}, {cust}});
    const QString custClient = row({"A002", "A002      (Beta, Sons)", "7.5", "0", "7.5", "249900", "0", "249900", "0", "0", "0", "249900", "249900", "0", "3"});
    out.append({14, {custClient}, {custClient}});
    // 12: expiry month, each year apart
    const QString jan28 = row({"", "", "", "", "", "JAN-2028", "10", "417500", "417500", "0", "5"});
    // January 2027 is the day less A002's 2028 contract, 896672 - 417500 = 479172. A key of the
    // month name alone would merge the two rows into one.
    out.append({12, {row({"", "", "", "", "", "JAN-2027", "308.75", "479172", "333400", "90522", "7"}), jan28},
                {row({"", "", "", "", "", "JAN-2027", "308.75", "563472", "333700", "174522", "7"}), jan28}});
    // 13: symbol and expiry
    const QStringList se = {row({"", "", "", "", "EURUSD", j27, "2", "90272", "0", "90272", "1"}),
                            row({"", "", "", "", "JPYINR", j27, "5", "55250", "0", "0", "1"})};
    const QString u28 = row({"", "", "", "", "USDINR", j28, "10", "417500", "417500", "0", "5"});
    // USDINR's row of statement 3 splits by expiry here, 333650 + 417500 = 751150. Rows are
    // ordered by symbol first and then by expiry, with 2027 before 2028.
    out.append({13, se + QStringList{row({"", "", "", "", "USDINR", j27, "301.75", "333650", "333400", "250", "5"}), u28},
                se + QStringList{row({"", "", "", "", "USDINR", j27, "301.75", "417950", "333700", "84250", "5"}), u28}});
    return out;
}

// Picks the columns a scale must divide by looking for TURN in the field name, case-sensitively. A
// turnover column named without it would be held to its unscaled value in statements(), and a
// brokerage or lots column named with it would be expected to shrink.
QStringList turnoverFieldsOf(int n)
{
    QStringList out;
    for (const QString &f : turnoverFields(n))
        if (f.contains(QStringLiteral("TURN")))
            out << f;
    return out;
}

} // namespace turnovertest
using namespace turnovertest;

// The test functions build their own ReportsDay, so a trade added or a table updated in one data
// row does not reach the next. A function ending in _data fills the table that Qt Test feeds, row
// by row, to the function of the same name without the ending.
class TurnoverStatementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every statement on both price bases, then at the three scales: "In
    // Lakh" and "In Crore" divide every turnover column and nothing else.
    void statements_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("basis");
        QTest::addColumn<QStringList>("rows");
        // Fifteen statements on two bases make thirty data rows. The basis travels as an int
        // because QFETCH needs the exact type the column was declared with; statements() turns it
        // back into a PriceBasis.
        for (const Expected &e : expectedStatements()) {
            QTest::addRow("%d premium", e.number) << e.number << int(PriceBasis::Premium) << e.premium;
            QTest::addRow("%d strike+premium", e.number) << e.number << int(PriceBasis::StrikePlusPremium) << e.strikePlusPremium;
        }
    }
    void statements()
    {
        QFETCH(int, number);
        QFETCH(int, basis);
        QFETCH(QStringList, rows);
        ReportsDay d;
        TurnoverRequest r = dayRequest();
        r.rule.basis = PriceBasis(basis);
        // This run comes before a scale is set on the request, so its amounts are the rupee
        // baseline that the scaled runs below are measured against.
        const TurnoverResult normal = runTurnoverStatement(d.db(), r, number);
        QCOMPARE(rowTexts(normal.table), rows);
        const QStringList scaled = turnoverFieldsOf(number);
        for (TurnoverScale scale : {TurnoverScale::Lakh, TurnoverScale::Crore}) {
            r.rule.scale = scale;
            const TurnoverResult s = runTurnoverStatement(d.db(), r, number);
            // Checked first because the loop indexes both tables with the same row number; a
            // shorter scaled table would otherwise be compared past its end.
            QCOMPARE(s.table.rows.size(), normal.table.rows.size());
            for (int i = 0; i < s.table.rows.size(); ++i)
                for (int c = 0; c < s.table.fields.size(); ++c) {
                    const QVariant a = normal.table.rows[i][c], b = s.table.rows[i][c];
                    // A null turnover must stay null, not become 0, and a column outside the
                    // turnover ones must print the same text as in rupees.
                    if (!scaled.contains(s.table.fields[c]) || a.isNull()) {
                        QCOMPARE(cellText(b), cellText(a));
                        continue;
                    }
                    // The expected value is divided from the rupee cell and rounded to six
                    // decimals, halves away from zero. In crore, 90272 / 10000000 = 0.0090272
                    // becomes 0.009027; in lakh, 0.90272 needs no rounding. Dividing an already
                    // scaled cell would round twice.
                    const Decimal want = (a.value<Decimal>() / r.rule.divisor()).roundHalfAway(6);
                    QVERIFY2(b.value<Decimal>() == want, qPrintable(QStringLiteral("%1 row %2 %3: %4, not %5").arg(number).arg(i)
                                                                        .arg(s.table.fields[c], cellText(b), want.toString())));
                }
        }
    }

    // The filters of the statement, on its total turnover (every statement
    // reads the trades through the same source).
    void filters_data()
    {
        // The first column is a key into the chain of conditions in filters(). A key that matches
        // none of them, such as the empty one, runs the plain request, so a mistyped key would
        // silently test the unfiltered day.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("turnover");
        QTest::newRow("the day") << "" << "896672";
        // The BF/CF trades add 979672 - 896672 = 83000.
        QTest::newRow("Include BF/CF") << "bfcf" << "979672";
        QTest::newRow("Exclude Expiry Trades") << "expiry" << "812672";
        // The normal-only setting wins over BF/CF: the result equals that of excluding expiry
        // trades, 896672 - 84000 = 812672, with none of the 83000 added.
        QTest::newRow("11 Trades Only, with BF/CF too") << "normal" << "812672";
        QTest::newRow("Include Exchange Trxn.") << "cm" << "979672";
        QTest::newRow("a clearing member row without a code excludes no one") << "cmnull" << "979672";
        QTest::newRow("client") << "client" << "250450";
        QTest::newRow("symbol") << "symbol" << "55250";
        QTest::newRow("group") << "group" << "250450";
        QTest::newRow("branch Only") << "only" << "333650";
        // Exclude takes away B1 alone, 896672 - 333650 = 563022. That figure still holds the 55250
        // of A003, which has no branch; a filter that dropped null branches would give 507772.
        QTest::newRow("branch Exclude") << "exclude" << "563022";
        QTest::newRow("branch HO keeps the clients without one") << "ho" << "55250";
        // The mode is compared with its case: "only" in small letters is not the Only mode, so the
        // branch is ignored and the whole day comes back.
        QTest::newRow("branch with another mode adds nothing") << "mode" << "896672";
        QTest::newRow("sub-branch") << "sub" << "250450";
        QTest::newRow("sub-branch HO") << "subho" << "646222";
        // The extra trade at 83.4 adds 83400, so 896672 becomes 980072. NSE counts it by where it
        // was executed, and for the same reason the BSE row below stays at 0 although the trade is
        // booked there.
        QTest::newRow("executed on NSE, booked on BSE") << "exchnew" << "980072";
        QTest::newRow("BSE holds only its own executions") << "bse" << "0";
        QTest::newRow("All exchanges") << "all" << "980072";
        QTest::newRow("user of branch B2") << "scope" << "507772";
        // Valuing the expiry trades at the premium lowers the day by 83700. They still count,
        // which is why this differs by 300 from the 812672 of leaving them out.
        QTest::newRow("expiry trades at the premium") << "premium" << "812972";
    }
    void filters()
    {
        QFETCH(QString, what);
        QFETCH(QString, turnover);
        ReportsDay d;
        TurnoverRequest r = dayRequest();
        if (what == u"bfcf")
            r.includeBfCf = true;
        else if (what == u"expiry")
            r.excludeExpiry = true;
        else if (what == u"normal")
            r.normalOnly = true, r.includeBfCf = true;
        else if (what == u"cm")
            r.includeExchangeTrxn = true;
        else if (what == u"cmnull")
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET COMCMID = NULL WHERE EXCHANGE IN ('NSE', 'MCX')"));
        else if (what == u"client")
            r.client = QStringLiteral("A001");
        else if (what == u"symbol")
            r.symbol = QStringLiteral("JPYINR");
        else if (what == u"group")
            r.group = QStringLiteral("G1");
        else if (what == u"only")
            r.branch = QStringLiteral("B1");
        else if (what == u"exclude")
            r.branch = QStringLiteral("B1"), r.branchMode = QStringLiteral("Exclude");
        else if (what == u"ho")
            r.branch = QStringLiteral("HO");
        else if (what == u"mode")
            r.branch = QStringLiteral("B1"), r.branchMode = QStringLiteral("only");
        else if (what == u"sub")
            r.subBranch = QStringLiteral("S1");
        else if (what == u"subho")
            r.subBranch = QStringLiteral("HO");
        else if (what == u"scope")
            r.scope = {QStringLiteral("BRANCH"), QStringLiteral("B2"), QString()};
        else if (what == u"premium")
            r.rule.expiryAtPremium = true;
        // These three keys share one added trade and differ only in the exchange asked for, so
        // their different totals come from the exchange filter alone.
        if (what == u"exchnew" || what == u"bse" || what == u"all") {
            ReportsDay::Trade t;
            t.exchange = QStringLiteral("BSE"), t.executedOn = QStringLiteral("NSE"), t.client = QStringLiteral("A003"),
            t.price = QStringLiteral("83.4"), t.tradeNo = 12;
            d.trade(t);
            r.exchange = what == u"bse" ? QStringLiteral("BSE") : what == u"all" ? QStringLiteral("All") : QStringLiteral("NSE");
        }
        // Six statements with different groupings must give the same total, so a filter that
        // worked for one grouping only would show up here.
        for (int n : {0, 3, 4, 7, 12, 13})
            QCOMPARE(runTurnoverStatement(d.db(), r, n).turnover.toString(), turnover);
    }

    // Where every trade of a key carries a flag, active and passive make its
    // turnover; a trade without one counts in the turnover alone. The four
    // totals are the exact sums of the rows: 100.50 and 200.25 make 300.75.
    void activePassiveAndTotals()
    {
        ReportsDay d;
        TurnoverRequest r = dayRequest();
        for (PriceBasis b : {PriceBasis::Premium, PriceBasis::StrikePlusPremium}) {
            r.rule.basis = b;
            const TurnoverResult c = runTurnoverStatement(d.db(), r, 1);
            const auto &f = c.table.fields;
            // Row by row, since a total over all clients could hide one client's surplus behind
            // another's shortfall.
            for (const QVariantList &row : c.table.rows) {
                const Decimal sum = row[f.indexOf(QStringLiteral("ACTIVETURNOVER"))].value<Decimal>()
                                    + row[f.indexOf(QStringLiteral("PASSIVETURNOVER"))].value<Decimal>();
                const Decimal turnover = row[f.indexOf(QStringLiteral("TURNOVER"))].value<Decimal>();
                // A003's trade has no flag, so its two parts sum to 0 while its turnover is 55250.
                if (row[0].toString() == u"A003")
                    QCOMPARE(sum.toString(), QStringLiteral("0"));
                else
                    QCOMPARE(sum.toString(), turnover.toString());
            }
        }
        // The loop leaves the basis at strike plus premium, under which A001's turnover would be
        // 334750 instead of the 250450 expected below.
        r.rule.basis = PriceBasis::Premium;
        r.client = QStringLiteral("A001");
        const TurnoverResult a = runTurnoverStatement(d.db(), r, 1);
        QCOMPARE(a.brokerage.toString(), QStringLiteral("300.75"));
        QCOMPARE(a.turnover.toString(), QStringLiteral("250450"));
        QCOMPARE(a.active.toString(), QStringLiteral("250200"));
        QCOMPARE(a.passive.toString(), QStringLiteral("250"));
        r.client.clear();
        const TurnoverResult all = runTurnoverStatement(d.db(), r, 0);
        // For the whole day 750900 active and 90522 passive make 841422, and the unflagged 55250
        // closes the gap to 896672.
        QCOMPARE(all.active + all.passive + Decimal(55250), all.turnover);
    }

    // The client row and the PRO row share the day's trades; an empty list
    // puts them all in the client row; each code of the list is trimmed (a
    // blank after a comma used to make the code match no client).
    void clientAndPro_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("pro");
        QTest::newRow("one code") << "PRO1" << "813472" << "83200";
        // With A003 in the list its 55250 changes sides: 813472 - 55250 = 758222 and 83200 + 55250
        // = 138450. If the blank stayed on the code, the figures would be those of the row above.
        QTest::newRow("a blank after the comma") << "PRO1, A003" << "758222" << "138450";
        // The PRO row is still returned, but its turnover prints as empty and not as 0.
        QTest::newRow("empty list") << "" << "896672" << "";
        QTest::newRow("commas only") << " , ," << "896672" << "";
    }
    void clientAndPro()
    {
        QFETCH(QString, list);
        QFETCH(QString, client);
        QFETCH(QString, pro);
        ReportsDay d;
        TurnoverRequest r = dayRequest();
        r.proClients = list;
        const TurnoverResult c = runTurnoverStatement(d.db(), r, 10);
        QCOMPARE(c.table.rows.size(), 2);
        QCOMPARE(cellText(c.table.rows[0][8]), client);
        QCOMPARE(cellText(c.table.rows[1][8]), pro);
        // Moving a client between the rows must neither lose nor double a trade, so the total has
        // to match the statement by contract for each list.
        QCOMPARE(c.turnover, runTurnoverStatement(d.db(), r, 0).turnover);
    }

    // Bad input is refused before anything is read, naming what is wrong.
    void refusals_data()
    {
        // The messages are compared letter for letter, so a change of wording in the statement
        // code has to be made here too.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("no from date") << "from" << "From Date is Mising!";
        QTest::newRow("no to date") << "to" << "To Date is Mising!";
        QTest::newRow("inverted range") << "inverted" << "To Date 14-12-2026 is before From Date 15-12-2026!";
        QTest::newRow("no such client") << "client" << "Invalid Client Code! ZZ9 is not a client.";
        QTest::newRow("a pro code that is no client") << "pro" << "Pro Client XX9 is not a client!";
        QTest::newRow("custodial trades of a type without their statement") << "custodial"
                                                                                 << "Custodian Trades Only: the report type SymbolWise has no statement of custodial trades; choose None or ClientWise";
    }
    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        ReportsDay d;
        TurnoverRequest r = dayRequest();
        // The pro list matters to statement 10, so that refusal is provoked there; the others use
        // statement 0.
        int n = what == u"pro" ? 10 : 0;
        if (what == u"from")
            r.from = QDate();
        else if (what == u"to")
            r.to = QDate();
        else if (what == u"inverted")
            r.to = r.from.addDays(-1);
        else if (what == u"client")
            r.client = QStringLiteral("ZZ9");
        else if (what == u"pro")
            r.proClients = QStringLiteral("PRO1,XX9");
        // The custodial refusal comes from choosing the number, before the statement is run. The
        // request itself is valid in that case, so without that refusal no message would come
        // back.
        QCOMPARE(refusalOf([&] {
                     if (what == u"custodial")
                         turnoverQueryNumber(QStringLiteral("SymbolWise"), true);
                     runTurnoverStatement(d.db(), r, n);
                 }),
                 message);
    }

    // Each report type gives its statement; the custodial box only for two.
    void queryNumbers()
    {
        QList<int> numbers;
        for (const QString &t : turnoverReportTypes())
            numbers << turnoverQueryNumber(t, false);
        // The list follows the order of turnoverReportTypes(), which is why 13 stands between 3
        // and 4. Statements 11 and 14 are missing because they are reached only with the custodial
        // box, checked below.
        QCOMPARE(numbers, (QList<int>{0, 1, 2, 3, 13, 4, 5, 6, 7, 8, 9, 10, 12}));
        QCOMPARE(turnoverQueryNumber(QString(), false), 0);
        QCOMPARE(turnoverQueryNumber(QString(), true), 11);
        QCOMPARE(turnoverQueryNumber(QStringLiteral("ClientWise"), true), 14);
        // Nothing the operator types reaches the statement as text.
        TurnoverRequest r = dayRequest();
        // The value holds quotes and a condition. It must travel as a bound parameter, so no part
        // of it may appear in the statement's text, whichever field it came from.
        r.client = QStringLiteral("A001' OR '1'='1");
        r.symbol = r.group = r.branch = r.subBranch = r.client;
        // Two codes, because the list is split at the comma and each part has to be bound
        // separately.
        r.proClients = r.client + QStringLiteral(",") + r.client;
        for (int n = 0; n <= 14; ++n)
            QVERIFY(!Get_Query(n, r).text.contains(QStringLiteral("A001")));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the .moc include must follow it; without it the
// meta-object code would be missing at link time.
KOVRA_TEST(TurnoverStatementTest)
#include "TurnoverStatementTest.moc"
