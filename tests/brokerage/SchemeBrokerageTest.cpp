#include "SameDayRace.h"
#include "SchemeFixture.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "core/Refusal.h"



using namespace kovra;
using namespace kovra::test;
using Trade = BrokerageCompany::Trade;
using Rate = SchemeCompany::Rate;

namespace schemebrokeragetest {

// Another operator's scheme run of the day, holding it: it raises the common
// lot rate to 40 and keeps the day until let go.
int raisingOperator(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) {
        LockDay(db, DayRun::SchemeBrokerage, QStringLiteral("NSE"), QDate(2025, 6, 16), QStringLiteral("OPER2"));
        db.exec(QStringLiteral("UPDATE {FIXBROKMAST} SET FIXAMT = 40 WHERE CLIENTCD = 'ZZZZZZ'"));
    });
}

} // namespace schemebrokeragetest
KOVRA_CHILD(raisingOperator, schemebrokeragetest::raisingOperator)

// The scheme brokerage run: per lot, per order, the terminal charge.
class SchemeBrokerageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void orderRule_data()
    {
        QTest::addColumn<QString>("turnover");
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("calcType");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("expected");
        // 80 = 40000 x 0.2 / 100
        QTest::newRow("lower takes the percentage below the fixed") << "40000" << "4" << "100" << "0.2" << "Value" << "Lower" << "80";
        QTest::newRow("higher takes the fixed above the percentage") << "40000" << "4" << "100" << "0.2" << "Value" << "Higher" << "100";
        QTest::newRow("lower takes the fixed below the percentage") << "40000" << "4" << "50" << "0.2" << "Value" << "Lower" << "50";
        QTest::newRow("higher takes the percentage above the fixed") << "40000" << "4" << "50" << "0.2" << "Value" << "Higher" << "80";
        QTest::newRow("unit rate per market unit") << "40000" << "4" << "100" << "20" << "Unit" << "Lower" << "80";
        QTest::newRow("percentage rounded to the paisa, half away") << "12345" << "1" << "100" << "0.1" << "Value" << "Lower" << "12.35";
        QTest::newRow("no rate: the fixed amount") << "40000" << "4" << "75" << "" << "Value" << "Lower" << "75";
        QTest::newRow("zero rate: the fixed amount") << "40000" << "4" << "75" << "0" << "Value" << "Higher" << "75";
        QTest::newRow("no fixed amount, lower: the percentage") << "40000" << "4" << "" << "0.2" << "Value" << "Lower" << "80";
        QTest::newRow("no fixed amount, higher: the percentage") << "40000" << "4" << "" << "0.2" << "Value" << "Higher" << "80";
        // An empty category was taken for "Lower" (80).
        QTest::newRow("no category: nothing") << "40000" << "4" << "100" << "0.2" << "Value" << "" << "0";
        QTest::newRow("unknown category: nothing") << "40000" << "4" << "100" << "0.2" << "Value" << "Other" << "0";
    }
    void orderRule()
    {
        QFETCH(QString, turnover);
        QFETCH(QString, units);
        QFETCH(QString, fixed);
        QFETCH(QString, rate);
        QFETCH(QString, calcType);
        QFETCH(QString, category);
        QFETCH(QString, expected);
        brokerage::OrderFigures f;
        f.turnover = Decimal::fromString(turnover);
        f.units = Decimal::fromString(units);
        if (!fixed.isEmpty())
            f.fixedAmount = Decimal::fromString(fixed);
        if (!rate.isEmpty())
            f.rate = Decimal::fromString(rate);
        f.calcType = calcType;
        f.category = category;
        QCOMPARE(brokerage::orderBrokerage(f).toString(), expected);
    }

    // Per lot: the client's own rate before the common one; the sign of the
    // quantity does not matter; a client on no scheme is left alone, whether
    // the scheme clients are most of the master or a few of it.
    void lotBrokerage_data()
    {
        QTest::addColumn<int>("others");
        QTest::newRow("most clients on a scheme") << 0;
        QTest::newRow("few clients on a scheme") << 4;
    }
    void lotBrokerage()
    {
        QFETCH(int, others);
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        c.schemeClient(QStringLiteral("C2"), QStringLiteral("LOT"));
        c.client(QStringLiteral("C3"));
        for (int i = 0; i < others; ++i)
            c.client(QStringLiteral("N%1").arg(i));
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("LOT"), "10"});
        c.rate({QStringLiteral("C1"), QStringLiteral("LOT"), "25"});
        Trade t;
        t.qty = "3000";
        c.trade(t);
        t.client = QStringLiteral("C2");
        t.qty = "-1500";
        c.trade(t);
        t.client = QStringLiteral("C3"); // on no scheme: left alone
        c.trade(t);
        const auto r = c.run();
        QCOMPARE(c.state(), (QStringList{"75 Y", "15 Y", "0"}));
        QCOMPARE(r.lotTrades, 2);
        QVERIFY(r.summary().startsWith(QLatin1String("Successfully Calculated Brokerage")));
        QVERIFY(r.summary().contains(QLatin1String("Lot-wise: 2 trades")));
    }

    // Per order: the whole brokerage on the order's first trade; OB stands
    // over LOT for a client on both.
    void orderBrokerageOnOneRow()
    {
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("OB"));
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        c.rate({QStringLiteral("C1"), QStringLiteral("LOT"), "25"});
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("OB"), "100", "0.2", "5", QStringLiteral("Lower")});
        Trade t;
        t.orderNo = 7;
        t.price = "20";
        t.qty = "1000";
        c.trade(t);
        c.trade(t); // turnover 2 x 1000 x 20 = 40000; 0.2% = 80 < 100
        t.orderNo = 8;
        t.instrument = QStringLiteral("OPTCUR");
        t.qty = "-1000"; // 20000 x 5% = 1000 > 100
        c.trade(t);
        const auto r = c.run();
        QCOMPARE(c.state(), (QStringList{"80 Y", "0 Y", "100 Y"}));
        QCOMPARE(r.orders, 2);
        QCOMPARE(r.orderTrades, 3);
        QCOMPARE(r.lotTrades, 0);
    }

    // Lot-wise and order-wise trades of one run, stored in between one
    // another: each trade gets its own client's brokerage.
    void lotAndOrderTradesInterleaved()
    {
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("OB"));
        c.schemeClient(QStringLiteral("C2"), QStringLiteral("LOT"));
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("LOT"), "10"});
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("OB"), "100", "0.2", "5", QStringLiteral("Lower")});
        Trade order;
        order.orderNo = 7;
        order.price = "20";
        Trade lot;
        lot.client = QStringLiteral("C2");
        c.trade(order);
        c.trade(lot);
        c.trade(order);
        c.trade(lot);
        const auto r = c.run();
        QCOMPARE(c.state(), (QStringList{"80 Y", "10 Y", "0 Y", "10 Y"}));
        QCOMPARE(r.orders, 1);
        QCOMPARE(r.lotTrades, 2);
    }

    // The charge goes once per order and terminal, onto what the row holds;
    // a second run gives the same brokerage; billed trades stay and are listed.
    void terminalChargeOnceAndRerun()
    {
        SchemeCompany c;
        c.client(QStringLiteral("C1"));
        c.terminalCharge(QStringLiteral("T1"), "15");
        Trade t;
        t.orderNo = 1;
        t.ctclId = QStringLiteral("T1");
        c.trade(t);
        c.trade(t);
        t.orderNo = 2;
        c.trade(t);
        t.price = "0"; // unpriced: no charge
        t.orderNo = 3;
        c.trade(t);
        t.price = "83.25";
        t.orderNo = 4;
        t.posted = QStringLiteral("Y");
        c.trade(t);
        t.posted.clear();
        t.orderNo = 5;
        t.ctclId = QStringLiteral("T9"); // a terminal without a charge
        c.trade(t);
        const QStringList expected{"15 Y C", "0", "15 Y C", "0", "0", "0"};
        auto r = c.run();
        QCOMPARE(c.state(), expected);
        QCOMPARE(r.chargedOrders, 2);
        QCOMPARE(r.billed.rows, (QList<QStringList>{{"C1", "16-06-2025", "1"}}));
        r = c.run();
        QCOMPARE(c.state(), expected);
        QCOMPARE(r.chargedOrders, 2);

        // The slab brokerage worked out anew between runs: the charge goes
        // on top of the new brokerage, not on top of it less the old charge.
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = 10 WHERE POSTINGFLAG IS NULL"));
        c.run();
        QCOMPARE(c.state(), (QStringList{"25 Y C", "10", "25 Y C", "10", "0", "10"}));

        // The terminal charged no more: a run takes the earlier charge off.
        c.t->exec(QStringLiteral("DELETE FROM {CALL_TRADE_MST}"));
        r = c.run();
        QCOMPARE(c.state(), (QStringList{"10 Y", "10", "10 Y", "10", "0", "10"}));
        QCOMPARE(r.chargedOrders, 0);
    }

    // A carried-forward row keeps the serial of the trade it mirrors: the
    // trade's brokerage, written by serial, leaves that row as it was.
    void positionRowOfTheSameSerialLeftAlone()
    {
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("LOT"), "10"});
        Trade t;
        const qint64 serial = c.trade(t);
        t.status = QStringLiteral("CF");
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_SLNO = ? WHERE TRN_SLNO = ?"), {serial, c.trade(t)});
        c.run();
        auto rows = [&](const char *status) {
            return c.t->scalar(QStringLiteral("SELECT CAST(TRN_BROK AS TEXT) || ' ' || COALESCE(BROKRECAL, '-') FROM {CUTRNMAST} "
                                              "WHERE TRN_SLNO = ? AND TRADESTATUS = ?"),
                               {serial, QString::fromLatin1(status)})
                .toString();
        };
        QVERIFY2(rows("11").startsWith(QLatin1String("10")) && rows("11").endsWith(QLatin1String(" Y")), qPrintable(rows("11")));
        QVERIFY2(rows("CF").startsWith(QLatin1String("0")) && rows("CF").endsWith(QLatin1String(" -")), qPrintable(rows("CF")));
    }

    // The passes over the range's trades read them in the order stored
    // where they lie together, through the index where they lie apart:
    // either way the trades of another day or exchange among them are left
    // as they were, and a billed trade of the range is listed.
    void tradesOutsideTheRangeLeftAlone_data()
    {
        QTest::addColumn<int>("between");
        QTest::newRow("stored together") << 1;
        QTest::newRow("stored apart") << 6;
    }
    void tradesOutsideTheRangeLeftAlone()
    {
        QFETCH(int, between);
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("LOT"), "10"});
        c.terminalCharge(QStringLiteral("T1"), "15");
        Trade in;
        in.ctclId = QStringLiteral("T1");
        in.orderNo = 1;
        QStringList expected;
        c.trade(in);
        expected << QStringLiteral("25 Y C");
        Trade out = in;
        for (int i = 0; i < between; ++i) {
            out.date = i % 2 ? day(16) : day(17);
            out.exchange = i % 2 ? QStringLiteral("BSE") : QStringLiteral("NSE");
            c.trade(out);
            expected << QStringLiteral("0");
        }
        in.orderNo = 2;
        c.trade(in);
        expected << QStringLiteral("25 Y C");
        in.orderNo = 3;
        in.posted = QStringLiteral("Y");
        c.trade(in);
        expected << QStringLiteral("0");
        const auto r = c.run();
        QCOMPARE(c.state(), expected);
        QCOMPARE(r.lotTrades, 2);
        QCOMPARE(r.chargedOrders, 2);
        QCOMPARE(r.billed.rows, (QList<QStringList>{{"C1", "16-06-2025", "1"}}));
    }

    void chargesBookedToTheControlAccount()
    {
        SchemeCompany c;
        c.client(QStringLiteral("C1"));
        c.terminalCharge(QStringLiteral("T1"), "15");
        Trade t;
        t.ctclId = QStringLiteral("T1");
        c.trade(t);
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET CLTR_CONTROLAC = 'CTCL' WHERE EXCHANGE = 'NSE'"));
        const auto r = c.run();
        QCOMPARE(c.state(), (QStringList{"0"}));
        QVERIFY(r.chargesBooked);
        QVERIFY(r.summary().startsWith(QLatin1String("No trade")));
    }

    // A scheme client without a rate row is listed and left uncomputed, so
    // the check list names it, instead of a silent 0; a client not yet
    // introduced gets no scheme brokerage.
    void missingRateReported()
    {
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        c.schemeClient(QStringLiteral("C2"), QStringLiteral("LOT"));
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTERNET_INTRODATE_FO = NULL WHERE PAR_CODE = 'C2'"));
        Trade t;
        c.trade(t);
        t.client = QStringLiteral("C2");
        c.trade(t);
        const auto r = c.run();
        QCOMPARE(r.noRate.rows, (QList<QStringList>{{"C1", "16-06-2025", "LOT"}}));
        QCOMPARE(c.state(), (QStringList{"0", "0"}));
        const auto check = brokerage::BrokerageCheck(QStringLiteral("NSE"), day(16), day(16)).rows(c.db());
        QCOMPARE(check.rows, (QList<QStringList>{{"C1", "Brokerage Not Defined"}, {"C2", "Brokerage Not Defined"}}));
    }

    void refusedBeforeAnythingChanges_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("market lot 0 names the contract") << "lot0" << "Lot Size not Defined for Some Contracts!\nFUTCURUSDINR26JUN2025";
        QTest::newRow("contract missing names it") << "missing" << "Contracts Missing in Contracts Master! Import Contract Master\nFUTCURUSDINR26JUN2025";
        QTest::newRow("range backwards") << "range" << "The To date is before the From date";
    }
    void refusedBeforeAnythingChanges()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        c.rate({});
        c.terminalCharge(QStringLiteral("T1"), "15");
        Trade t;
        t.ctclId = QStringLiteral("T1");
        c.trade(t);
        if (fault == QLatin1String("lot0"))
            c.t->exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 0"));
        if (fault == QLatin1String("missing"))
            c.t->exec(QStringLiteral("DELETE FROM {CUCONTRACTS}"));
        brokerage::SchemeRequest r{QStringLiteral("NSE"), day(16), day(fault == QLatin1String("range") ? 15 : 16), {}, QStringLiteral("ADMIN")};
        const QStringList before = c.state();
        try {
            brokerage::SchemeBrokerageRun(c.db(), r);
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), message);
        }
        QCOMPARE(c.state(), before);
    }

    // A run whose trades another operator's run of the day priced anew after
    // they were read (its master changed) reads them again under the day's
    // hold, and writes what the day now gives (it wrote what it had read
    // before, over the other's).
    void aRunOvertakenAfterItsReadReadsTheDayAgain()
    {
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("LOT"), "10"});
        Trade t;
        c.trade(t);
        HoldingOperator oper2(c.t, QStringLiteral("raisingOperator"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        // let go once this run has read its trades and waits for the day
        const ScopedDayWaitWatch watch([&oper2](const QString &waiting) {
            if (!waiting.isEmpty())
                oper2.letGo();
        });
        c.run();
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
        QCOMPARE(c.state(), (QStringList{"40 Y"}));
    }

    // A failing statement anywhere leaves every trade as it was.
    void failureLeavesTradesAsTheyWere()
    {
        SchemeCompany c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("OB"));
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("OB"), "100"});
        c.client(QStringLiteral("C2"));
        c.terminalCharge(QStringLiteral("T1"), "15");
        Trade t;
        t.orderNo = 1;
        c.trade(t);
        t.client = QStringLiteral("C2");
        t.ctclId = QStringLiteral("T1");
        c.trade(t);
        c.run(); // a charge to undo on the next run
        const QStringList before = c.state();
        const qint64 start = c.t->statementCount();
        c.run();
        const qint64 statements = c.t->statementCount() - start;
        for (int n = 1; n <= statements; ++n) {
            c.t->failStatement(n);
            try {
                c.run();
            } catch (const db::DbError &) {
            }
            c.t->failStatement(0);
            QCOMPARE(c.state(), before);
        }
    }
};

KOVRA_TEST(SchemeBrokerageTest)
#include "SchemeBrokerageTest.moc"
