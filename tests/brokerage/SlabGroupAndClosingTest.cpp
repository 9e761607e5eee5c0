/*
 * Prices trades through two engines and compares the stored result as one string. Each test builds
 * a fresh company, adds clients, contracts and slabs, inserts trades, runs an engine for the same
 * day and reads the rows back by the ids that the inserts returned. The expected strings hold the
 * brokerage rate, the brokerage amount, the net price and a mark, which is Y after the slab-group
 * engine and blank after the closing-row engine. The slab-group engine leaves a computed row alone
 * on a second run, while the closing-row engine gives the same figures again. Slab and trade
 * structs are reused within a test, so a field keeps its value until it is set again.
 */
#include "BrokerageFixture.h"
#include "TestMain.h"

#include "brokerage/ExpiryBrokerage.h"
#include "brokerage/SlabGroupBrokerage.h"

using namespace kovra;
using namespace kovra::test;
using Trade = BrokerageCompany::Trade;
using Slab = BrokerageCompany::Slab;

// The slab-group engine and the closing-row engine.
class SlabGroupAndClosingTest : public QObject {
    Q_OBJECT

    static void calc(BrokerageCompany &c, const QString &client = QStringLiteral("C1"), const QString &instrument = QStringLiteral("FUTCUR"),
                     const QString &flag = QStringLiteral("N"))
    {
        brokerage::CalcBrokerage(c.db(), client, day(16), QStringLiteral("NSE"), instrument, flag);
    }

private Q_SLOTS:
    void slabGroups_data()
    {
        // QFETCH finds a column by name and type, so a renamed column must be renamed in the test
        // function too; the values of each row follow the order given here.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("fixedBrok");
        QTest::addColumn<QString>("fixMin");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("expected");
        // 0.05 % of 74.1234 is 0.0370617, rounded to the client's 4 decimals 0.0371. Times 2000
        // this is 74.2, and a buyer's net price rises to 74.1605. The minimum of 0.0005 is lower
        // and has no effect.
        QTest::newRow("value slab, charge") << "Charge" << "Value" << "0.05" << "0.0005" << "4" << "74.1234" << "2000"
                                            << "0.0371 74.2 74.1605 Y";
        // For a "Pay" client the signs turn: the amount is negative and the buyer's net price
        // falls, 74.1234 - 0.0371 = 74.0863.
        QTest::newRow("value slab, pay") << "Pay" << "Value" << "0.05" << "0.0005" << "4" << "74.1234" << "2000"
                                         << "0.0371 -74.2 74.0863 Y";
        // On the "Unit" basis the minimum is meant per lot: 20 / 1000 = 0.02 for each unit, times
        // 3000 is 60. The quantity is negative, a sale, so the charge lowers the net price to
        // 83.23.
        QTest::newRow("unit slab: minimum per lot") << "Charge" << "Unit" << "0" << "20" << "4" << "83.25" << "-3000"
                                                    << "0.02 60 83.23 Y";
        // The percentage is 0, so the minimum applies. At 2 decimals 0.00025 would round to 0; it
        // is kept as it is and gives 0.25 for 1000 units. The net price 83.25025 is stored as
        // 83.2503.
        QTest::newRow("minimum below the percentage stays unrounded") << "Charge" << "Value" << "0" << "0.00025" << "2" << "83.25"
                                                                       << "1000" << "0.00025 0.25 83.2503 Y";
        // "Ignore" still stores the rate of 0.0371, but the amount is 0 and the net price stays at
        // the trade price.
        QTest::newRow("ignore client was charged like charge") << "Ignore" << "Value" << "0.05" << "0.0005" << "4" << "74.1234"
                                                               << "2000" << "0.0371 0 74.1234 Y";
        // With quantity 0 the amount is 0, yet the rate is stored and the net price moves up as
        // for a purchase.
        QTest::newRow("quantity 0") << "Charge" << "Value" << "0.05" << "0" << "4" << "74.1234" << "0" << "0.0371 0 74.1605 Y";
    }
    void slabGroups()
    {
        QFETCH(QString, method);
        QFETCH(QString, basis);
        QFETCH(QString, fixedBrok);
        QFETCH(QString, fixMin);
        QFETCH(QString, decimals);
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(QString, expected);
        BrokerageCompany c;
        // The byte arrays are named locals because constData() points into them; temporaries would
        // be gone before the fixture calls below read the text.
        const QByteArray m = method.toLatin1(), d = decimals.toLatin1(), fb = fixedBrok.toLatin1(), fm = fixMin.toLatin1(),
                         p = price.toLatin1(), q = qty.toLatin1();
        c.client(QStringLiteral("C1"), m.constData(), d.constData());
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        Slab s;
        s.basis = basis;
        s.fixedBrok = fb.constData();
        s.fixMin = fm.constData();
        c.slab(s);
        Trade t;
        t.price = p.constData();
        t.qty = q.constData();
        const qint64 id = c.trade(t);
        calc(c);
        QCOMPARE(c.brokerage(id), expected);
        QCOMPARE(c.text(id, QStringLiteral("BROKTYPE")), basis.left(1));
        // Computed trades are not computed again.
        c.db().exec(QStringLiteral("UPDATE {CUBROKSLAB} SET FIXEDBROK = 1, FIXMIN = 1"));
        // The slab now has a minimum of 1, so a second pricing would show up in the rate at once.
        calc(c);
        QCOMPARE(c.brokerage(id), expected);
    }

    void shareRateBands()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        Slab s;
        // A trade price up to and including shareRate takes uptoRate, a higher one takes
        // fixedBrok: 0.02 % of 100 is 0.02, while 100.0001 is just above the limit and gets 0.01
        // %, rounded to 0.01.
        s.fixedBrok = "0.01";
        s.shareRate = "100";
        s.uptoRate = "0.02";
        c.slab(s);
        Trade t;
        t.price = "100";
        const qint64 atRate = c.trade(t);
        t.price = "100.0001";
        const qint64 above = c.trade(t);
        calc(c);
        QCOMPARE(c.col(atRate, QStringLiteral("BROKROUND")), QStringLiteral("0.02"));
        QCOMPARE(c.col(above, QStringLiteral("BROKROUND")), QStringLiteral("0.01"));
    }

    void secondPassTakesTheContractLotForAUnitMinimum()
    {
        // A client whose only slab is of another instrument reaches the
        // "COMMON" slab in the second pass; its per-lot minimum was divided by 1.
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        // The client's own slab is for OPTCUR and cannot price the FUTCUR trade, but it makes the
        // client one with slabs of its own.
        Slab s;
        s.instrument = QStringLiteral("OPTCUR");
        s.fixedBrok = "0.01";
        c.slab(s);
        s.owner = QStringLiteral("COMMON");
        s.instrument = QStringLiteral("AllTyp");
        s.basis = QStringLiteral("Unit");
        s.fixedBrok = "0";
        // 20 per lot of 1000 gives 0.02 a unit, so 3000 units cost 60. Divided by 1 the rate would
        // be 20 a unit.
        s.fixMin = "20";
        c.slab(s);
        Trade t;
        t.qty = "-3000";
        const qint64 id = c.trade(t);
        calc(c);
        QCOMPARE(c.brokerage(id), QStringLiteral("0.02 60 83.23 Y"));
    }

    void symbolSlabGroupsFirst()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        c.contract(QStringLiteral("FUTCUREURINR26JUN2025"), QStringLiteral("EURINR"));
        Slab s;
        s.fixedBrok = "0.01";
        c.slab(s);
        // The same struct now describes a slab for one symbol, and below a "COMMON" one for that
        // symbol too. The EURINR trade matches all three and must take 0.03; the USDINR trade is
        // left with the general slab and 0.01.
        s.symbol = QStringLiteral("EURINR");
        s.fixedBrok = "0.03";
        c.slab(s);
        s.owner = QStringLiteral("COMMON");
        s.fixedBrok = "0.09"; // not consulted for a client with slabs of its own
        c.slab(s);
        Trade t;
        t.price = "100";
        const qint64 usd = c.trade(t);
        t.symbol = QStringLiteral("EURINR");
        t.contract = QStringLiteral("FUTCUREURINR26JUN2025");
        const qint64 eur = c.trade(t);
        calc(c);
        QCOMPARE(c.col(usd, QStringLiteral("BROKROUND")), QStringLiteral("0.01"));
        QCOMPARE(c.col(eur, QStringLiteral("BROKROUND")), QStringLiteral("0.03"));
    }

    void closingRows_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("fixMin");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("expected");
        // 0.01 % of 83.2525 is 0.00832525, rounded to 0.0083, and times 5000 that is 41.5. The net
        // price 83.2442 is stored with two decimals as 83.24; for the "Pay" client below, 83.2608
        // becomes 83.26.
        QTest::newRow("worked example, charge") << "Charge" << "4" << "Value" << "0.01" << "0.0025" << "USDINR" << "83.2525"
                                                << "-5000" << "0.0083 41.5 83.24 ";
        QTest::newRow("worked example, pay") << "Pay" << "4" << "Value" << "0.01" << "0.0025" << "USDINR" << "83.2525" << "-5000"
                                             << "0.0083 -41.5 83.26 ";
        // On the "Unit" basis the first figure is the charge for the whole row, not a rate per
        // unit: 200000 JPYINR are 2 lots at 20 each, 40. The net price does not move.
        QTest::newRow("per lot") << "Charge" << "4" << "Unit" << "20" << "0" << "JPYINR" << "0.55" << "200000" << "40 40 0.55 ";
        QTest::newRow("per lot, pay") << "Pay" << "4" << "Unit" << "20" << "0" << "JPYINR" << "0.55" << "200000" << "40 -40 0.55 ";
        // With no decimals set for the client the rate is rounded to two places, 0.33, while the
        // amount of one lot keeps 0.333.
        QTest::newRow("per lot, uneven rate unrounded") << "Charge" << "" << "Unit" << "0.333" << "0" << "USDINR" << "83"
                                                        << "-1000" << "0.33 0.333 83 ";
        // 0.125 lies halfway between two cents: the rate goes to the even neighbour 0.12, while
        // the amount goes up to 0.13 and the net price 10.125 to 10.13. The two roundings must not
        // be merged.
        QTest::newRow("half to even, database half away") << "Charge" << "" << "Value" << "0" << "0.125" << "USDINR" << "10"
                                                          << "1" << "0.12 0.13 10.13 ";
        QTest::newRow("ignore keeps the net price") << "Ignore" << "4" << "Value" << "0.01" << "0" << "USDINR" << "83.2525"
                                                    << "-5000" << "0.0083 0 83.2525 ";
    }
    void closingRows()
    {
        QFETCH(QString, method);
        QFETCH(QString, decimals);
        QFETCH(QString, basis);
        QFETCH(QString, expiry);
        QFETCH(QString, fixMin);
        QFETCH(QString, symbol);
        QFETCH(QString, price);
        QFETCH(QString, qty);
        QFETCH(QString, expected);
        BrokerageCompany c;
        const QByteArray m = method.toLatin1(), d = decimals.toLatin1(), e = expiry.toLatin1(), fm = fixMin.toLatin1(),
                         p = price.toLatin1(), q = qty.toLatin1();
        c.client(QStringLiteral("C1"), m.constData(), d.constData());
        Slab s;
        s.basis = basis;
        s.instrument = QStringLiteral("FUTCUR");
        s.optionExpiry = e.constData();
        s.fixMin = fm.constData();
        c.slab(s);
        Trade t;
        t.status = QStringLiteral("CL");
        t.symbol = symbol;
        t.contract = QStringLiteral("FUTCUR") + symbol + QStringLiteral("26JUN2025"); // no contract row: the fixed lots
        t.price = p.constData();
        t.qty = q.constData();
        const qint64 id = c.trade(t);
        brokerage::CalcExpiryBrokerage(c.db(), day(16), QStringLiteral("NSE"), QStringLiteral("C1"));
        QCOMPARE(c.brokerage(id), expected);
        // Priced again, the same.
        brokerage::CalcExpiryBrokerage(c.db(), day(16), QStringLiteral("NSE"), QStringLiteral("C1"));
        // The second call must start from the trade price again. Starting from the stored net
        // price of 83.24, the first example would lose 0.0083 twice and end at 83.23.
        QCOMPARE(c.brokerage(id), expected);
    }

    // The generated rows look among the client's own slabs only: a client
    // with only the "COMMON" slab gets rate 0 there (they used to be priced
    // at the "COMMON" slab), and is told as a client without a slab.
    void closingRowsOfCommonClientsAreNotPriced()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        Slab s;
        s.owner = QStringLiteral("COMMON");
        s.optionExpiry = "0.01";
        c.slab(s);
        Trade t;
        t.status = QStringLiteral("EX");
        t.price = "100";
        t.qty = "-1000";
        const qint64 id = c.trade(t);
        const auto r = brokerage::CalcExpiryBrokerage(c.db(), day(16), QStringLiteral("NSE"), QStringLiteral("C1"));
        QCOMPARE(c.brokerage(id), QStringLiteral("0 0 100 "));
        // Clients without a slab are reported as client code and symbol, joined by a space.
        QCOMPARE(r.withoutSlab, QStringList{QStringLiteral("C1 USDINR")});
    }

    void contractLotBeatsTheFixedTable()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        // The last argument is the lot size of the contract. Without this row the fixed table
        // would count 1000 units as one lot and charge 20.
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"), "500");
        Slab s;
        s.basis = QStringLiteral("Unit");
        s.optionExpiry = "20";
        c.slab(s);
        Trade t;
        t.status = QStringLiteral("CL");
        t.qty = "-1000";
        const qint64 id = c.trade(t);
        brokerage::CalcExpiryBrokerage(c.db(), day(16), QStringLiteral("NSE"), QStringLiteral("C1"));
        QCOMPARE(c.col(id, QStringLiteral("TRN_BROK")), QStringLiteral("40")); // two lots of 500, not one of 1000
    }

    // Several clients priced in one call, each with its own settings, whether
    // the rows are found by their serials or (one without) by their values.
    void closingRowsOfSeveralClients_data()
    {
        QTest::addColumn<bool>("unnumbered");
        QTest::newRow("by serial") << false;
        QTest::newRow("a row without serial") << true;
    }
    void closingRowsOfSeveralClients()
    {
        QFETCH(bool, unnumbered);
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        c.client(QStringLiteral("C2"), "Pay", "4");
        c.client(QStringLiteral("C3"), "Charge", "4");
        Trade t;
        t.status = QStringLiteral("CL");
        t.price = "83.2525";
        t.qty = "-5000";
        QMap<QString, QList<qint64>> rows;
        // C1 comes twice to get two trades; its slab is inserted with the first one alone, while
        // its row list is still empty.
        for (const QString &client : {QStringLiteral("C1"), QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")}) {
            Slab s;
            s.owner = client;
            s.optionExpiry = "0.01";
            s.fixMin = "0.0025";
            if (rows[client].isEmpty())
                c.slab(s);
            t.client = client;
            rows[client] << c.trade(t);
        }
        // takeLast() also drops the id from the list, because a row without a serial can no longer
        // be read back by it. That row is checked at the end by its amount of 41.5.
        if (unnumbered)
            c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_SLNO = NULL WHERE TRN_SLNO = ?"), {rows[QStringLiteral("C1")].takeLast()});
        // The caller opens and commits the transaction here, so the pricing has to work inside one
        // that is already open.
        db::Transaction tx(c.db());
        const auto r = brokerage::CalcExpiryBrokerage(c.db(), day(16), QStringLiteral("NSE"), QStringList{"C1", "C2"});
        tx.commit();
        // Two rows of C1 and one of C2, with the unnumbered row counted as well. C3 has a slab and
        // a trade but is not in the list.
        QCOMPARE(r.rowsWritten, 3);
        for (const qint64 id : rows[QStringLiteral("C1")])
            QCOMPARE(c.brokerage(id), QStringLiteral("0.0083 41.5 83.24 "));
        QCOMPARE(c.brokerage(rows[QStringLiteral("C2")].first()), QStringLiteral("0.0083 -41.5 83.26 "));
        QCOMPARE(c.brokerage(rows[QStringLiteral("C3")].first()), QStringLiteral("0 0 83.2525 ")); // not asked for
        if (unnumbered)
            QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRN_SLNO IS NULL AND TRN_BROK = 41.5")).toInt(), 1);
    }

    void closingSlabChoice()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        Slab s;
        s.instrument = QStringLiteral("FUTCUR");
        s.optionExpiry = "0.02";
        c.slab(s);
        // This slab names the symbol and leaves the instrument open, the one above does the
        // reverse. USDINR fits both and must take 0.01 from the symbol slab; EURINR falls back to
        // 0.02.
        s.symbol = QStringLiteral("USDINR");
        s.instrument = QStringLiteral("AllTyp");
        s.optionExpiry = "0.01";
        c.slab(s);
        Trade t;
        t.status = QStringLiteral("CL");
        t.price = "100";
        t.qty = "1000";
        const qint64 usd = c.trade(t);
        t.symbol = QStringLiteral("EURINR");
        t.contract = QStringLiteral("FUTCUREURINR26JUN2025");
        const qint64 eur = c.trade(t);
        // Status 11 is no closing row, so this trade must keep its zeros although a slab would fit
        // it.
        t.status = QStringLiteral("11");
        const qint64 normal = c.trade(t);
        t.status = QStringLiteral("AS");
        t.price = "0";
        const qint64 worthless = c.trade(t);
        brokerage::CalcExpiryBrokerage(c.db(), day(16), QStringLiteral("NSE"), QString()); // every client, no settings
        // The empty client code prices the rows of all clients but applies no client settings: the
        // rate is stored, the amount stays 0 and the price stays 100.
        QCOMPARE(c.brokerage(usd), QStringLiteral("0.01 0 100 "));
        QCOMPARE(c.text(usd, QStringLiteral("BROKTYPE")), QStringLiteral("V"));
        QCOMPARE(c.brokerage(eur), QStringLiteral("0.02 0 100 "));
        // A row priced by the slab without a symbol has an empty BROKTYPE, unlike the USDINR row
        // with its V.
        QCOMPARE(c.text(eur, QStringLiteral("BROKTYPE")), QString());
        QCOMPARE(c.brokerage(normal), QStringLiteral("0 0 100 "));
        QCOMPARE(c.brokerage(worthless), QStringLiteral("0 0 0 "));
    }
};

KOVRA_TEST(SlabGroupAndClosingTest)
#include "SlabGroupAndClosingTest.moc"
