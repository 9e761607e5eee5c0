/*
 * Checks how a client's net position for one trade date is built from stored trades and daily
 * closes, and how it is valued. CommodityDay fills a database with a small market and hands out
 * matching arguments; the position tests each make their own and run clientNetPosition on it. The
 * returned rows are flattened into strings joined by bars, so one comparison covers quantities,
 * values, average and MTM together. The averaging rule and the refusals of bad input have
 * table-driven tests of their own.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "positions/ClientNetPosition.h"

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// Commodity trades of C001 on NSE around 15-04-2024, the position brought
// forward from Friday 12-04-2024:
//   GOLD (x100): 10 bought before, closing 60500 on 12-04; 4 sold on 15-04 at 61000; closes 61200.
//   SILVER (x30): 5 bought before, no price on 12-04; closes 75000.
//   ZINC (x5000): 3 bought before, 3 sold on 15-04 (closed out); closes 250 on 12-04 and 15-04.
//   LEAD (x5000): 2 bought before, expired on 12-04: brings nothing forward.
//   CRUDE calls of one symbol and expiry: 5000CE closes 10, 5100CE 12, 5200CE 12.
struct CommodityDay {
    PositionDay day;
    // These defaults are set before the constructor body runs, so its inserts can already use the
    // dates and the counter.
    const QDate prev{2024, 4, 12}, d{2024, 4, 15}, before{2024, 4, 10}, expiry{2024, 4, 26};
    int slno = 0;

    CommodityDay()
    {
        // Quantities are signed, minus for a sale. The 10 from before the day come in at the
        // previous close, 10 x 100 x 60500 = 60500000, so their own price of 60000 must not show
        // in the result.
        trade("GOLD24APR", "GOLD", expiry, "100", before, "11", "10", "60000");
        trade("GOLD24APR", "GOLD", expiry, "100", d, "11", "-4", "61000");
        trade("SILVER24APR", "SILVER", expiry, "30", before, "11", "5", "70000");
        trade("ZINC24APR", "ZINC", expiry, "5000", before, "12", "3", "240");
        // A CL row counts on the trade date itself, giving the sale of 3 x 5000 x 255 = 3825000,
        // while the CL row of an earlier date below is left out.
        trade("ZINC24APR", "ZINC", expiry, "5000", d, "CL", "-3", "255");
        trade("ZINC24APR", "ZINC", expiry, "5000", before, "CL", "7", "1");   // a closing row never brings forward
        trade("LEAD24APR", "LEAD", prev, "5000", before, "11", "2", "180");
        trade("CRUDE24APR5000CE", "CRUDE", expiry, "100", d, "11", "1", "9");
        trade("CRUDE24APR5100CE", "CRUDE", expiry, "100", d, "11", "1", "11");
        trade("CRUDE24APR5200CE", "CRUDE", expiry, "100", d, "11", "-1", "13");
        trade("GOLD24APR", "GOLD", expiry, "100", d, "11", "100", "1", "C002");   // another client
        price(prev, "GOLD24APR", "60500");
        price(d, "GOLD24APR", "61200");
        price(d, "SILVER24APR", "75000");
        price(prev, "ZINC24APR", "250");
        price(d, "ZINC24APR", "250");
        price(d, "CRUDE24APR5000CE", "10");
        price(d, "CRUDE24APR5100CE", "12");
        price(d, "CRUDE24APR5200CE", "12");
    }

    // The net price goes into both TRADEPRICE and NETPRICE, so the expected values do not depend
    // on which of the two columns is read. The counter gives each inserted row its own TRN_SLNO.
    void trade(const char *contract, const char *symbol, const QDate &exp, const char *mult, const QDate &on,
               const char *status, const char *qty, const char *net, const char *client = "C001")
    {
        day.t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, "
                                   "EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, TRADEPRICE, NETPRICE) "
                                   "VALUES (?, ?, ?, ?, 'NSE', ?, ?, ?, ?, ?, ?, ?)"),
                    {++slno, on, QString::fromLatin1(status), QString::fromLatin1(client), QString::fromLatin1(symbol), exp,
                     QString::fromLatin1(contract), PositionDay::num(mult), PositionDay::num(qty), PositionDay::num(net),
                     PositionDay::num(net)});
    }
    void price(const QDate &on, const char *contract, const char *close)
    {
        day.price(on, contract, "0", "FX", close, "NSE", "CODAILYPRICE");
    }

    // Trade date and rate date start out equal; a test that needs them apart changes the copy it
    // gets.
    ClientNetPosArgs args(bool openOnly = false) const
    {
        ClientNetPosArgs a;
        a.tradeDate = a.rateDate = d;
        a.prevRateDate = prev;
        a.client = QStringLiteral("C001");
        a.exchange = QStringLiteral("NSE");
        a.openOnly = openOnly;
        return a;
    }
};

// An absent value prints as a dash and a real zero as 0, which keeps an unknown amount apart from
// a nil one in the compared strings.
QString opt(const std::optional<Decimal> &v) { return v ? v->toString() : QStringLiteral("-"); }

// "symbol|mult|purQty|purValue|saleQty|saleValue|netQty|netValue|avg|close|mtm"
QStringList rows(const ClientNetPosition &p)
{
    QStringList out;
    for (const ClientNetPosRow &r : p.rows)
        out << QStringList{r.symbol,           r.multiplier.toString(), r.purQty.toString(),  opt(r.purValue),
                           r.saleQty.toString(), opt(r.saleValue),      r.netQty.toString(),  opt(r.netValue),
                           opt(r.avgRate),      r.closeRate.toString(),  opt(r.mtm)}
                   .join(QLatin1Char('|'));
    return out;
}

} // namespace

class ClientNetPositionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positionJoinsTheDayAndTheBroughtForward()
    {
        CommodityDay c;
        const ClientNetPosition p = clientNetPosition(c.day.db(), c.args());
        // Net value is sale value minus purchase value, and MTM adds the net quantity at the
        // close. For GOLD, 24400000 - 60500000 = -36100000, and 6 x 100 x 61200 = 36720000 on top
        // gives 620000. The average is 36100000 / (6 x 100) = 60166.67.
        QCOMPARE(rows(p), (QStringList{
                              // two calls closing at 12 share a row, the one closing at 10 keeps its own
                              QStringLiteral("CRUDE|100|1|900|0|0|1|-900|9|10|100"),
                              QStringLiteral("CRUDE|100|1|1100|1|1300|0|200|0|12|200"),
                              // brought forward at the previous close, not at the trade price
                              QStringLiteral("GOLD|100|10|60500000|4|24400000|6|-36100000|60166.67|61200|620000"),
                              // without the previous close the value is unknown, never 0 (MTM was 11250000)
                              QStringLiteral("SILVER|30|5|-|0|-|5|-|-|75000|-"),
                              // closed out on the day: no average, MTM is the net value
                              QStringLiteral("ZINC|5000|3|3750000|3|3825000|0|75000|0|250|75000"),
                          }));
        // CRUDE has no price on the previous date either, but it was traded on the day alone and
        // needs none, so it is not reported.
        QCOMPARE(p.missingPrices, QStringList{QStringLiteral("SILVER24APR on 12-04-2024")});

        // With openOnly the rows of net quantity 0 go: ZINC, and the CRUDE row closing at 12,
        // although that one joins two contracts that are each still open, +1 and -1.
        QCOMPARE(rows(clientNetPosition(c.day.db(), c.args(true))),
                 (QStringList{QStringLiteral("CRUDE|100|1|900|0|0|1|-900|9|10|100"),
                              QStringLiteral("GOLD|100|10|60500000|4|24400000|6|-36100000|60166.67|61200|620000"),
                              QStringLiteral("SILVER|30|5|-|0|-|5|-|-|75000|-")}));
    }

    void noClosingPriceOnTheRateDateMarksAtZero()
    {
        CommodityDay c;
        ClientNetPosArgs a = c.args();
        // The rate date moves alone, so quantities and the value brought forward stay as they
        // were. Marking at 0 leaves MTM equal to the net value; unlike a missing previous close,
        // it does not turn the figure into an unknown.
        a.rateDate = QDate(2024, 4, 16);
        const QStringList r = rows(clientNetPosition(c.day.db(), a));
        QVERIFY(r.contains(QStringLiteral("GOLD|100|10|60500000|4|24400000|6|-36100000|60166.67|0|-36100000")));
    }

    // The average is the net value over net quantity times multiplier, without its sign: 24400000
    // / (-4 x 100) gives 61000 for a short position. 100.25 / 10 is 10.025, which goes to 10.03. A
    // quantity of 0 gives 0 instead of a division by zero.
    void averageRateIsWeightedAndRoundedHalfAway_data()
    {
        QTest::addColumn<QString>("netValue");
        QTest::addColumn<QString>("netQty");
        QTest::addColumn<QString>("mult");
        QTest::addColumn<QString>("avg");
        QTest::newRow("long") << "-36100000" << "6" << "100" << "60166.67";
        QTest::newRow("short") << "24400000" << "-4" << "100" << "61000";
        QTest::newRow("half a paisa rounds away") << "-100.25" << "10" << "1" << "10.03";
        QTest::newRow("flat") << "75000" << "0" << "5000" << "0";
    }
    void averageRateIsWeightedAndRoundedHalfAway()
    {
        QFETCH(QString, netValue);
        QFETCH(QString, netQty);
        QFETCH(QString, mult);
        QFETCH(QString, avg);
        QCOMPARE(netAverageRate(Decimal::fromString(netValue), Decimal::fromString(netQty), Decimal::fromString(mult)).toString(),
                 avg);
    }

    // The cases each change one argument of an otherwise accepted set, so the message can be
    // traced to that argument.
    void badInputIsRefusedNamingIt_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QDate>("prev");
        QTest::addColumn<QString>("message");
        const QDate prev(2024, 4, 12), d(2024, 4, 15);
        QTest::newRow("no client") << "" << "NSE" << prev << "Client Code is Missing!";
        QTest::newRow("unknown client") << "X999" << "NSE" << prev << "The client \"X999\" does not exist.";
        QTest::newRow("unknown exchange") << "C001" << "BSE" << prev << "The exchange \"BSE\" has no parameters.";
        // Equality is the boundary case: the previous date has to lie strictly before the trade
        // date.
        QTest::newRow("previous date on the trade date")
            << "C001" << "NSE" << d << "Invalid Date Range! The Previous Date 15-04-2024 is not before the Trade Date 15-04-2024.";
        // A default-constructed QDate is invalid, which here means that no date was entered.
        QTest::newRow("no previous date") << "C001" << "NSE" << QDate() << "Enter the Previous Date (dd-mm-yyyy).";
    }
    void badInputIsRefusedNamingIt()
    {
        QFETCH(QString, client);
        QFETCH(QString, exchange);
        QFETCH(QDate, prev);
        QFETCH(QString, message);
        CommodityDay c;
        ClientNetPosArgs a = c.args();
        a.client = client;
        a.exchange = exchange;
        a.prevRateDate = prev;
        // QFAIL leaves the slot when nothing was thrown. Other exception types are not caught
        // here, so just a Refusal with the exact text passes.
        try {
            clientNetPosition(c.day.db(), a);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
    }
};

KOVRA_TEST(ClientNetPositionTest)
#include "ClientNetPositionTest.moc"
