/*
 * Checks the two per-trade entry points, ImportBrokerage and RecalcBrokerage, on small companies
 * whose results can be worked out by hand. A slot writes clients, slabs and trades through the
 * fixture, runs one engine for a client, day and exchange, and compares the rate, amount, net
 * price and mark stored on the trade. The import looks for a slab by owner and symbol, while the
 * recalculation also matches the instrument and can add the strike to the price.
 */
#include "BrokerageFixture.h"
#include "TestMain.h"

#include "brokerage/PerTradeBrokerage.h"

using namespace kovra;
using namespace kovra::test;
using Trade = BrokerageCompany::Trade;
using Slab = BrokerageCompany::Slab;

// The import engine and the per-trade recalculation, trade by trade.
class PerTradeBrokerageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The percentage is taken of the price and rounded to the client's decimals, and the larger of
    // that and the minimum applies. First row: 0.01% of 74.25 is 0.007425, rounded to 0.0074;
    // times 3000 that is 22.2; a sale under "Charge" lowers the net price to 74.2426.
    void importedTrades_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("fixedBrok");
        QTest::addColumn<QString>("fixMin");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected"); // BROKROUND TRN_BROK NETPRICE BROKRECAL
        QTest::newRow("worked example, charge") << "Charge" << "4" << "Value" << "0.01" << "0.002" << "74.25" << "-3000" << "-3"
                                                << "0.0074 22.2 74.2426 Y";
        // "Pay" turns the sign of the amount and moves the net price the other way, so a sale ends
        // above its price at 74.2574.
        QTest::newRow("worked example, pay") << "Pay" << "4" << "Value" << "0.01" << "0.002" << "74.25" << "-3000" << "-3"
                                             << "0.0074 -22.2 74.2574 Y";
        // 0.001% of 74.25 is 0.0007425, below the minimum of 0.002, so 0.002 is charged: 2 on a
        // quantity of 1000.
        QTest::newRow("minimum applies below it") << "Charge" << "4" << "Value" << "0.001" << "0.002" << "74.25" << "1000" << "1"
                                                  << "0.002 2 74.252 Y";
        QTest::newRow("rate equal to the minimum") << "Charge" << "4" << "Value" << "0.01" << "0.007425" << "74.25" << "1000" << "1"
                                                   << "0.0074 7.4 74.2574 Y";
        // With two places 0.007425 becomes 0.01, which gives 10 on 1000 and a net price of 74.26.
        QTest::newRow("fewer than two decimals read as two") << "Charge" << "0" << "Value" << "0.01" << "0" << "74.25" << "1000" << "1"
                                                            << "0.01 10 74.26 Y";
        QTest::newRow("empty decimals read as two") << "Charge" << "" << "Value" << "0.01" << "0" << "74.25" << "1000" << "1"
                                                    << "0.01 10 74.26 Y";
        QTest::newRow("empty method charges") << "" << "4" << "Value" << "0.01" << "0" << "74.25" << "-1000" << "-1"
                                              << "0.0074 7.4 74.2426 Y";
        // The rate is still worked out and stored; the amount stays 0 and the net price equals the
        // price.
        QTest::newRow("ignore") << "Ignore" << "4" << "Value" << "0.01" << "0" << "74.25" << "1000" << "1" << "0.0074 0 74.25 Y";
        // 5 times 0.025 is 0.125, exactly half a paisa over 0.12. Charging stores 0.12 and paying,
        // in the next row, stores -0.13, so the two rows pin down both ways of rounding. The
        // client's three decimals apply to the rate, not to the amount.
        QTest::newRow("half: engine rounds to even when charging") << "Charge" << "3" << "Value" << "0" << "0.025" << "10" << "5" << "0"
                                                                   << "0.025 0.12 10.025 Y";
        QTest::newRow("half: database rounds away when paying") << "Pay" << "3" << "Value" << "0" << "0.025" << "10" << "5" << "0"
                                                                << "0.025 -0.13 9.975 Y";
        // On this basis the minimum is multiplied by the unit count and not by the quantity: 2.5
        // times 3 is 7.5. The 0.5 in the rate column plays no part, and the net price stays at the
        // trade price.
        QTest::newRow("unit rule") << "Pay" << "4" << "Unit" << "0.5" << "2.5" << "74.25" << "-3000" << "-3" << "7.5 -7.5 74.25 Y";
        // The comparison with "Value" is case-sensitive, so this slab is priced per unit: 2.5
        // times 2 is 5.
        QTest::newRow("lower-case value is no value basis") << "Charge" << "4" << "value" << "0.5" << "2.5" << "74.25" << "2000" << "2"
                                                            << "5 5 74.25 Y";
        // The amount is 0, but the rate is still added to the price as for a purchase.
        QTest::newRow("quantity 0 counts as a buy") << "Charge" << "4" << "Value" << "0.01" << "0" << "74.25" << "0" << "0"
                                                    << "0.0074 0 74.2574 Y";
    }
    void importedTrades()
    {
        QFETCH(QString, method);
        QFETCH(QString, decimals);
        QFETCH(QString, basis);
        QFETCH(QString, fixedBrok);
        QFETCH(QString, fixMin);
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        BrokerageCompany c;
        // Named arrays hold the bytes for the pointers stored in the slab and the trade, so they
        // must live until both have been written.
        const QByteArray m = method.toLatin1(), d = decimals.toLatin1(), fb = fixedBrok.toLatin1(), fm = fixMin.toLatin1(),
                         p = price.toLatin1(), q = qty.toLatin1(), u = unit.toLatin1();
        c.client(QStringLiteral("C1"), m.constData(), d.constData());
        Slab s;
        s.basis = basis;
        s.fixedBrok = fb.constData();
        s.fixMin = fm.constData();
        c.slab(s);
        Trade t;
        t.price = p.constData();
        t.qty = q.constData();
        t.unit = u.constData();
        const qint64 id = c.trade(t);
        QCOMPARE(brokerage::ImportBrokerage(c.db(), QStringLiteral("CUTRNMAST"), QStringLiteral("C1"), day(16), QStringLiteral("NSE")), 1);
        QCOMPARE(c.brokerage(id), expected);
        // The type is "V" for the exact text "Value" and "U" for the other bases tried here,
        // "value" included.
        QCOMPARE(c.text(id, QStringLiteral("BROKTYPE")), basis == QLatin1String("Value") ? QStringLiteral("V") : QStringLiteral("U"));
    }

    // The owner counts before the symbol. C1's slab without a symbol (0.02) prices its EURINR
    // trade even though COMMON has a slab for that very symbol (0.03). C2 has no slab, so it falls
    // to COMMON: 0.03 for EURINR and 0.04 otherwise.
    void slabLevelsOfTheImport()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"));
        c.client(QStringLiteral("C2"));
        Slab s;
        s.owner = QStringLiteral("COMMON");
        s.fixedBrok = "0.04";
        c.slab(s);
        s.symbol = QStringLiteral("EURINR");
        s.fixedBrok = "0.03";
        c.slab(s);
        s.owner = QStringLiteral("C1");
        s.symbol.clear();
        s.fixedBrok = "0.02";
        s.instrument = QStringLiteral("OPTCUR"); // the import does not look at the instrument
        c.slab(s);
        Trade t;
        // At a price of 100 the percentage equals the rate per unit, so each expected value names
        // the slab that was used.
        t.price = "100";
        const qint64 own = c.trade(t);
        t.symbol = QStringLiteral("EURINR");
        const qint64 ownEur = c.trade(t);
        t.client = QStringLiteral("C2");
        const qint64 commonEur = c.trade(t);
        t.symbol = QStringLiteral("USDINR");
        const qint64 common = c.trade(t);
        for (const char *client : {"C1", "C2"})
            brokerage::ImportBrokerage(c.db(), QStringLiteral("CUTRNMAST"), QString::fromLatin1(client), day(16), QStringLiteral("NSE"));
        QCOMPARE(c.col(own, QStringLiteral("BROKROUND")), QStringLiteral("0.02"));
        QCOMPARE(c.col(ownEur, QStringLiteral("BROKROUND")), QStringLiteral("0.02"));
        QCOMPARE(c.col(commonEur, QStringLiteral("BROKROUND")), QStringLiteral("0.03"));
        QCOMPARE(c.col(common, QStringLiteral("BROKROUND")), QStringLiteral("0.04"));
    }

    // A slab that would fit is present, so each trade must be passed over for its own reason:
    // status, zero price, exchange or date. Untouched means rate and amount 0, net price equal to
    // the trade price, and an empty mark.
    void tradesLeftAlone()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"));
        Slab s;
        s.fixedBrok = "0.01";
        c.slab(s);
        QList<qint64> untouched;
        Trade t;
        for (const char *status : {"BF", "CF", "CL", "EX", "AS"}) {
            t.status = QString::fromLatin1(status);
            untouched << c.trade(t);
        }
        // From here the status no longer holds the trade back, and each later step restores the
        // previous field first, so one reason is tested at a time.
        t.status = QStringLiteral("11");
        t.price = "0";
        untouched << c.trade(t);
        t.price = "83.25";
        t.exchange = QStringLiteral("BSE");
        untouched << c.trade(t);
        t.exchange = QStringLiteral("NSE");
        t.date = day(13);
        untouched << c.trade(t);
        brokerage::ImportBrokerage(c.db(), QStringLiteral("CUTRNMAST"), QStringLiteral("C1"), day(16), QStringLiteral("NSE"));
        for (qint64 id : untouched)
            QCOMPARE(c.brokerage(id), QStringLiteral("0 0 %1 ").arg(c.col(id, QStringLiteral("TRADEPRICE"))));
    }

    // Two gaps with different outcomes: without a slab the trade keeps an empty mark, while
    // without settings it is marked "Y" with just the rate filled in.
    void withoutSlabOrSettings()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"));          // no slab
        c.client(QStringLiteral("C2"), nullptr); // no settings row
        Slab s;
        s.owner = QStringLiteral("C2");
        s.fixedBrok = "0.01";
        c.slab(s);
        Trade t;
        const qint64 noSlab = c.trade(t);
        t.client = QStringLiteral("C2");
        t.price = "74.25";
        const qint64 noSettings = c.trade(t);
        // The amount is set to 5 beforehand to show that the import leaves it alone; a start value
        // of 0 would not tell a kept amount from one written as 0. The rate of 0.01 is 0.007425
        // rounded to two places.
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = 5 WHERE TRN_SLNO = ?"), {noSettings});
        brokerage::ImportBrokerage(c.db(), QStringLiteral("CUTRNMAST"), QStringLiteral("C1"), day(16), QStringLiteral("NSE"));
        brokerage::ImportBrokerage(c.db(), QStringLiteral("CUTRNMAST"), QStringLiteral("C2"), day(16), QStringLiteral("NSE"));
        // No slab: nothing charged and the trade stays marked as not priced.
        QCOMPARE(c.brokerage(noSlab), QStringLiteral("0 0 83.25 "));
        // No settings: the rate only; amount and net price kept.
        QCOMPARE(c.brokerage(noSettings), QStringLiteral("0.01 5 74.25 Y"));
    }

    // SQL cannot bind a table name as a parameter, so the name has to become part of the statement
    // text; one that is not a plain identifier ends in a DbError.
    void aTableNameMustBeAnIdentifier()
    {
        BrokerageCompany c;
        QVERIFY_THROWS_EXCEPTION(db::DbError, brokerage::ImportBrokerage(c.db(), QStringLiteral("CUTRNMAST; DROP TABLE X"),
                                                                       QStringLiteral("C1"), day(16), QStringLiteral("NSE")));
    }

    void recalculationOnStrikePlusPremium_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("expected");
        // The percentage is taken of 74 + 0.25 = 74.25, giving 0.0074 and 14.8 on 2000. The net
        // price adds the rate to the premium alone: 0.2574.
        QTest::newRow("strike flag Y") << "Y" << "0.0074 14.8 0.2574 Y";
        // On the premium alone, 0.01% of 0.25 is 0.000025, which rounds to 0 at four places. The
        // trade is still marked "Y", so a zero charge can be told from a trade not priced.
        QTest::newRow("strike flag N") << "N" << "0 0 0.25 Y";
        QTest::newRow("lower-case y is no Y") << "y" << "0 0 0.25 Y";
    }
    void recalculationOnStrikePlusPremium()
    {
        QFETCH(QString, flag);
        QFETCH(QString, expected);
        BrokerageCompany c;
        c.client(QStringLiteral("C1"));
        Slab s;
        s.fixedBrok = "0.01";
        s.instrument = QStringLiteral("OPTCUR");
        c.slab(s);
        Trade t;
        t.instrument = QStringLiteral("OPTCUR");
        t.price = "0.25";
        t.strike = "74";
        t.qty = "2000";
        const qint64 option = c.trade(t);
        // The second trade keeps the same price, strike and quantity, so the instrument is the one
        // thing that sets it apart.
        t.instrument = QStringLiteral("FUTCUR");
        const qint64 future = c.trade(t);
        brokerage::RecalcBrokerage(c.db(), QStringLiteral("CUTRNMAST"), QStringLiteral("C1"), day(16), QStringLiteral("NSE"),
                                 QStringLiteral("OPTCUR"), flag);
        QCOMPARE(c.brokerage(option), expected);
        QCOMPARE(c.brokerage(future), QStringLiteral("0 0 0.25 ")); // another instrument type is not touched
    }

    // The slab for USDINR is the closer match by symbol but belongs to OPTCUR, so the slab without
    // a symbol for FUTCUR applies: 0.02% of 100 is 0.02, which makes 20 on a quantity of 1000 and
    // a net price of 100.02. Had the instrument been ignored, the rate of 0.05 would show.
    void recalculationMatchesTheInstrument()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"));
        Slab s;
        s.symbol = QStringLiteral("USDINR");
        s.instrument = QStringLiteral("OPTCUR");
        s.fixedBrok = "0.05";
        c.slab(s); // the symbol's slab of another instrument is passed over
        s.symbol.clear();
        s.instrument = QStringLiteral("FUTCUR");
        s.fixedBrok = "0.02";
        c.slab(s);
        Trade t;
        t.price = "100";
        t.posted = QStringLiteral("Y"); // posted trades of the group are recomputed too
        const qint64 id = c.trade(t);
        brokerage::RecalcBrokerage(c.db(), QStringLiteral("CUTRNMAST"), QStringLiteral("C1"), day(16), QStringLiteral("NSE"),
                                 QStringLiteral("FUTCUR"), QStringLiteral("N"));
        QCOMPARE(c.brokerage(id), QStringLiteral("0.02 20 100.02 Y"));
    }
};

KOVRA_TEST(PerTradeBrokerageTest)
#include "PerTradeBrokerageTest.moc"
