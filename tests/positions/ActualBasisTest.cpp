/*
 * Signed trades go through a first-in, first-out matcher and through the position report built on
 * it, and the results are compared with figures worked out by hand. The matching cases turn a
 * short text into trades and need no database. The report and refusal cases first build a
 * BasisDay, which inserts trades and closing prices, then adjust the arguments it hands out and
 * pass them to actualBasis. Each of those test runs builds its own BasisDay, so changed arguments
 * do not carry over to the next case.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "positions/ActualBasis.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// "5@100,-7@120": signed quantities at prices, in serial order.
QList<FifoTrade> fifoTrades(const QString &text, const QString &mult)
{
    // "5@100,-7@120" becomes +5 at 100 and -7 at 120, both with the same multiplier; a negative
    // quantity is a sale. Every item needs its '@', because p[1] is read without a check.
    QList<FifoTrade> out;
    for (const QString &t : text.split(QLatin1Char(','))) {
        const QStringList p = t.split(QLatin1Char('@'));
        out << FifoTrade{Decimal::fromString(p[0]), Decimal::fromString(p[1]), Decimal::fromString(mult)};
    }
    return out;
}

// C001 ("Charge") and C002 ("Pay") on NSE, whose service tax is 12 % up to
// 15-04-2024 and 18 % after it.
struct BasisDay {
    PositionDay day;
    // Incremented before use, so the first row gets 101 and insertion order is serial order.
    // Moving a trade() call in the constructor therefore changes the order the rows are matched
    // in.
    int slno = 100;

    BasisDay()
    {
        const QDate expiry(2024, 4, 26);
        // GOLD x100: bought 5 @ 60000 and 5 @ 61000, sold 7 @ 61500; closes 61800.
        trade("C001", "GOLD24APR", QDate(2024, 4, 12), "11", "5", "60000", "100");
        trade("C001", "GOLD24APR", QDate(2024, 4, 15), "11", "5", "61000", "100");
        trade("C001", "GOLD24APR", QDate(2024, 4, 16), "11", "-7", "61500", "100");
        // SILVER x30: sold 10 only; closes 70500 (a short position in profit).
        trade("C001", "SILVER24APR", QDate(2024, 4, 15), "11", "-4", "71000", "50");
        trade("C001", "SILVER24APR", QDate(2024, 4, 16), "11", "-6", "72000", "50");
        // Rows the window leaves out, and a BF row of the from date.
        trade("C001", "GOLD24APR", QDate(2024, 4, 16), "CF", "3", "61800", "0");
        // Inserted after the 16-04 sale, so it has a higher serial number than that sale although
        // its date is earlier.
        trade("C001", "GOLD24APR", QDate(2024, 4, 12), "BF", "2", "59000", "0");
        // Both trades carry brokerage 100 and fall on days taxed at 18 %, which gives the 18 + 18
        // = 36 expected for this client. The position nets to zero, yet the report must still list
        // it.
        trade("C002", "GOLD24APR", QDate(2024, 4, 15), "11", "1", "61000", "100");
        trade("C002", "GOLD24APR", QDate(2024, 4, 16), "11", "-1", "61200", "100");
        // Closing prices exist for 16-04 only, the closeDate that args() sets.
        for (const auto &[c, close] : {std::pair{"GOLD24APR", "61800"}, std::pair{"SILVER24APR", "70500"}})
            day.price(QDate(2024, 4, 16), c, "0", "FX", close, "NSE", "CODAILYPRICE");
    }

    void trade(const char *client, const char *contract, const QDate &on, const char *status, const char *qty,
               const char *net, const char *brok)
    {
        // The contract's prefix selects both symbol and multiplier: GOLD gets 100, and any other
        // name is stored as SILVER with 30.
        const bool gold = QByteArray(contract).startsWith("GOLD");
        day.t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, "
                                   "EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK) "
                                   "VALUES (?, ?, ?, ?, 'NSE', ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {++slno, on, QString::fromLatin1(status), QString::fromLatin1(client),
                     gold ? QStringLiteral("GOLD") : QStringLiteral("SILVER"), QDate(2024, 4, 26), QString::fromLatin1(contract),
                     gold ? 100 : 30, PositionDay::num(qty), PositionDay::num(net), PositionDay::num(net),
                     PositionDay::num(brok)});
    }

    // Arguments for a valid run over 12-04 to 16-04, returned by value so that a test can change
    // one field and leave the rest valid.
    ActualBasisArgs args(const char *client = "C001") const
    {
        ActualBasisArgs a;
        a.exchange = QStringLiteral("NSE");
        a.client = QString::fromLatin1(client);
        a.dateRange = true;
        a.from = QDate(2024, 4, 12);
        a.to = a.closeDate = QDate(2024, 4, 16);
        return a;
    }
};

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data"; the two names must
// stay in step.
class ActualBasisTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fifoSquaresTheSmallerSideAndSplitsTheCrossingTrade_data()
    {
        QTest::addColumn<QString>("trades");
        QTest::addColumn<QString>("mult");
        // squared | purchase value | sale value | open | balance value | average rate
        QTest::addColumn<QString>("expected");
        // The 7 sold use up 5 at 100 and 2 of the 5 at 110: 500 + 220 = 720 bought against 7 x 120
        // = 840 sold. The 3 left at 110 make 330.
        QTest::newRow("long after sales, crossing the second buy") << "5@100,5@110,-7@120" << "1" << "7|720|840|3|330|110";
        QTest::newRow("the multiplier scales every value, never the rate")
            << "5@100,5@110,-7@120" << "100" << "7|72000|84000|3|33000|110";
        // With nothing bought, nothing is squared. Open quantity and balance value are both
        // negative, so the rate stays positive: -550 / -10 = 55.
        QTest::newRow("sold only") << "-5@50,-5@60" << "1" << "0|0|0|-10|-550|55";
        QTest::newRow("the sale last: the first buy is squared") << "5@100,5@110,-5@105" << "1" << "5|500|525|5|550|110";
        // The 6 bought cover 4 at 20 and 2 at 22, so the sales are worth 80 + 44 = 124 and -2 at
        // 22 stays open.
        QTest::newRow("short after buys, crossing the second sale") << "-4@20,-4@22,6@21" << "1" << "6|126|124|-2|-44|22";
        // No open quantity is left to divide by, and the average rate is expected to be 0.
        QTest::newRow("flat: every trade squared") << "3@10,-1@12,-2@13" << "1" << "3|30|38|0|0|0";
        QTest::newRow("the crossing trade is the whole open quantity") << "10@100,-4@90" << "1" << "4|400|360|6|600|100";
        QTest::newRow("the average is weighted by quantity") << "1@100,9@200,-2@150" << "1" << "2|300|300|8|1600|200";
        // The sale takes the 2 at 100, leaving 1 at 100 and 7 at 200: 1500 / 8 = 187.5, where the
        // plain mean of the two prices would be 150.
        QTest::newRow("weighted, not the mean of the prices") << "2@100,1@100,7@200,-2@1" << "1" << "2|200|2|8|1500|187.5";
    }
    void fifoSquaresTheSmallerSideAndSplitsTheCrossingTrade()
    {
        QFETCH(QString, trades);
        QFETCH(QString, mult);
        QFETCH(QString, expected);
        const FifoMatch m = matchFifo(fifoTrades(trades, mult));
        // Joining the six figures into one string shows them all together when a row fails.
        QCOMPARE(QStringList({m.squared.toString(), m.purchaseValue.toString(), m.saleValue.toString(), m.open.toString(),
                              m.balanceValue.toString(), m.averageRate.toString()})
                     .join(QLatin1Char('|')),
                 expected);
    }

    void positionPerContractWithTaxAndTheReport()
    {
        BasisDay b;
        const ActualBasisReport r = actualBasis(b.day.db(), b.args(), QStringLiteral("Kov"));
        // C002's trades must not add a line. A failed QCOMPARE leaves the test function, so the
        // indexing below is not reached with fewer lines.
        QCOMPARE(r.lines.size(), 2);
        const ActualBasisLine &gold = r.lines[0];
        QCOMPARE(gold.contract, QStringLiteral("GOLD24APR"));
        QCOMPARE(gold.match.purchaseValue.toString(), QStringLiteral("42200000"));   // 5 x 60000 + 2 x 61000, x 100
        QCOMPARE(gold.match.open.toString(), QStringLiteral("3"));
        QCOMPARE(gold.profitLoss().toString(), QStringLiteral("240000"));           // 3 x (61800 - 61000) x 100
        // 100 at 12 % on 12-04 and on the rate's own date 15-04 (the new rate applies from that date), 100 at 18 % after
        QCOMPARE(gold.serviceTax.toString(), QStringLiteral("48"));
        QCOMPARE(r.lines[1].profitLoss().toString(), QStringLiteral("330000"));     // short 10 from 71600, closing 70500, x 30
        // Valued at the close and positive although the position is short: 10 x 70500 x 30.
        QCOMPARE(r.lines[1].exposure().toString(), QStringLiteral("21150000"));
        compareGolden(actualBasisText(r), QStringLiteral("actual_basis.txt"));

        // "Pay" clients get the brokerage back: a negative tax
        QCOMPARE(actualBasis(b.day.db(), b.args("C002"), QStringLiteral("Kov")).lines.value(0).serviceTax.toString(),
                 QStringLiteral("-36"));

        // First BF: the from date's BF rows join in serial order, without tax
        ActualBasisArgs bf = b.args();
        bf.firstBf = true;
        // value(0) yields a default line when the list is empty, so a missing position fails the
        // comparisons instead of indexing out of range.
        const ActualBasisLine withBf = actualBasis(b.day.db(), bf, QStringLiteral("Kov")).lines.value(0);
        // 5 + 5 bought plus the 2 of the BF row; the CF row's 3 stay out, or this would be 15.
        QCOMPARE(withBf.match.bought.toString(), QStringLiteral("12"));
        QCOMPARE(withBf.serviceTax.toString(), QStringLiteral("48"));

        // As on the from date: what expires after it, traded up to the to date
        ActualBasisArgs asOn = b.args();
        asOn.dateRange = false;
        // Leaves out the sale of 16-04 but keeps both buys, 5 + 5. The closing date remains 16-04,
        // where the prices are.
        asOn.to = QDate(2024, 4, 15);
        const ActualBasisReport early = actualBasis(b.day.db(), asOn, QStringLiteral("Kov"));
        QCOMPARE(early.lines.value(0).match.bought.toString(), QStringLiteral("10"));
        QVERIFY(actualBasisText(early).contains(QStringLiteral("As on Date :12-04-2024")));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("actual.txt"));
        writeActualBasisReport(path, r);
        // Opened without text mode, so line endings are compared as written.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(f.readAll()), actualBasisText(r));
    }

    void badInputIsRefused_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        const QDate to(2024, 4, 16);
        QTest::newRow("no client") << "" << "" << "NSE" << to << "Client Code is Missing!";
        QTest::newRow("unknown client") << "X999" << "" << "NSE" << to << "Invalid Client Code!";
        QTest::newRow("a client of another branch") << "C001" << "B2" << "NSE" << to << "Invalid Client Code!";
        // Only the to date moves, to one day before the from date of 12-04 set by args().
        QTest::newRow("inverted range") << "C001" << "" << "NSE" << QDate(2024, 4, 11)
                                        << "Invalid Date Range! The Date To 11-04-2024 is before the Date From 12-04-2024.";
        QTest::newRow("unknown exchange") << "C001" << "" << "BSE" << to << "The exchange \"BSE\" has no parameters.";
    }
    void badInputIsRefused()
    {
        QFETCH(QString, client);
        QFETCH(QString, branch);
        QFETCH(QString, exchange);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        BasisDay b;
        ActualBasisArgs a = b.args();
        a.client = client;
        a.exchange = exchange;
        a.to = to;
        // An empty branch column leaves the scope at its defaults; only the "B2" row narrows it.
        if (!branch.isEmpty()) {
            a.scope.flag = QStringLiteral("BRANCH");
            a.scope.branch = branch;
        }
        try {
            actualBasis(b.day.db(), a, QStringLiteral("Kov"));
            // Reached only if actualBasis returns normally. An exception of another type is not
            // caught here, so it cannot pass for a refusal.
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
    }
};

KOVRA_TEST(ActualBasisTest)
#include "ActualBasisTest.moc"
