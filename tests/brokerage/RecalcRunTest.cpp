/*
 * Runs the brokerage recalculation on small in-memory-sized days of trades and compares the stored
 * trade columns and the returned check lists with figures worked out by hand. Each test builds its
 * own BrokerageCompany, fills it with clients, slabs and trades, calls the engine through a
 * RecalcRequest and reads the trades back by serial. Several tests repeat the run with workTables
 * true and then false on the same company, so the second run must cope with trades the first has
 * already priced. The later tests turn to what a run may leave behind: nothing after a refusal, an
 * injected failure or an outer rollback, and no effect on other sessions' triggers.
 */
#include "BrokerageFixture.h"
#include "TestMain.h"

#include "brokerage/BrokerageRecal.h"
#include "core/Refusal.h"
#include "db/SchemaRunner.h"

using namespace kovra;
using namespace kovra::test;
using brokerage::RecalcRequest;
using brokerage::RecalcType;
using Trade = BrokerageCompany::Trade;
using Slab = BrokerageCompany::Slab;

// The recalculation run: the set-based slab step, the client-by-client path,
// same-day mode, the checks, and all-or-nothing.
class RecalcRunTest : public QObject {
    Q_OBJECT

    static RecalcRequest request(bool workTables = true)
    {
        // The default run covers one day on one exchange through the work tables; tests change
        // just the fields they are about. day(16) is 16 June 2025, as the date in the zero-day
        // lists shows.
        RecalcRequest r;
        r.exchange = QStringLiteral("NSE");
        r.from = r.to = day(16);
        r.workTables = workTables;
        r.user = QStringLiteral("ADMIN");
        return r;
    }

    // A day with every kind of client the run meets.
    static void busyDay(BrokerageCompany &c)
    {
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        c.client(QStringLiteral("C1"), "Charge", "4");
        c.client(QStringLiteral("C2"), "Pay", "2");
        c.client(QStringLiteral("C3"), "Charge", "4");  // per trade
        c.client(QStringLiteral("C4"), "Charge", "4");  // per order
        c.client(QStringLiteral("C5"), "Charge", "4");  // same day
        c.client(QStringLiteral("BROKER"), "Charge", "2");
        // One Slab object is reused, so a field set for one owner carries over to the next. C3,
        // for example, takes its fixed rate of 0 and its minimum of 20 from the C1 block.
        // Reordering these blocks changes the slabs.
        Slab s;
        s.owner = QStringLiteral("COMMON");
        s.fixedBrok = "0.01";
        s.fixMin = "0.0025";
        c.slab(s);
        s.owner = QStringLiteral("C1");
        s.basis = QStringLiteral("Unit");
        s.fixedBrok = "0";
        // With basis "Unit" the minimum is an amount per lot: 20 on a lot of 1000 is 0.02 per
        // unit.
        s.fixMin = "20";
        c.slab(s);
        s.owner = QStringLiteral("C3");
        s.basis = QStringLiteral("Trade");
        c.slab(s);
        s.owner = QStringLiteral("C4");
        s.basis = QStringLiteral("Order");
        s.fixMin = "50";
        c.slab(s);
        s.owner = QStringLiteral("C5");
        s.basis = QStringLiteral("Value");
        // An "SD" slab prices same-day quantity only. For normal trades C5 has no slab of its own
        // and falls back to "COMMON", which is why it turns up as unpriced once "COMMON" is
        // deleted in another test.
        s.brokType = QStringLiteral("SD");
        s.fixedBrok = "0.005";
        s.sale = "0.005";
        s.fixMin = "0";
        c.slab(s);
        Trade t;
        // Both trades of a client share this order number, so a per-order charge has to be spread
        // over the pair. The other clients use the same number too, and their trades must not be
        // mixed into that order.
        t.orderNo = 1;
        for (const char *client : {"C1", "C2", "C3", "C4", "C5", "BROKER"}) {
            t.client = QString::fromLatin1(client);
            t.qty = "3000";
            t.unit = "3";
            // The id stays set for the sale as well, so the trades of all six clients are CTCL
            // trades. Who gets the discount then depends on the client's own flag and the run's
            // option.
            t.ctclId = QStringLiteral("111111111111001");
            c.trade(t);
            t.qty = "-1000";
            t.unit = "-1";
            t.price = "83.5";
            c.trade(t);
            // Puts the buy price back for the next client; without this the sale's 83.5 would
            // carry over and change the expected figures from C2 on.
            t.price = "83.25";
        }
    }

private Q_SLOTS:
    // Qt Test finds this table by the "_data" suffix and runs workTableExamples once per row. The
    // column names must match the QFETCH names there.
    void workTableExamples_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("fixMin");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("expected");
        // The expected text is rate, amount, net price and the recalculated flag. The slab rate is
        // a percentage: 0.01% of 83.5 is 0.00835, rounded to the client's 4 places as 0.0084; 1000
        // units give 8.4 and a buy nets 83.5084.
        QTest::newRow("value") << "Charge" << "Value" << "0.0025" << "1000" << "0.0084 8.4 83.5084 Y";
        // The minimum is compared with the rate per unit: 0.00835 is below 0.01, so 0.01 is
        // charged, 10 in amount.
        QTest::newRow("value, minimum") << "Charge" << "Value" << "0.01" << "1000" << "0.01 10 83.51 Y";
        // A "Pay" client receives the brokerage, so the amount turns negative and the buy price
        // goes down: 83.5 - 0.0084 = 83.4916.
        QTest::newRow("value, pay") << "Pay" << "Value" << "0.0025" << "1000" << "0.0084 -8.4 83.4916 Y";
        // 20 per lot of 1000 is 0.02 per unit, and 3000 units make 60. The amount stays positive
        // on a sale; it is the net price that drops, to 83.48.
        QTest::newRow("unit, sale of three lots") << "Charge" << "Unit" << "20" << "-3000" << "0.02 60 83.48 Y";
        // For "Ignore" the rate is still worked out and stored, but the amount is 0 and the net
        // price stays at the trade price.
        QTest::newRow("ignore client was charged") << "Ignore" << "Value" << "0.0025" << "1000" << "0.0084 0 83.5 Y";
    }
    void workTableExamples()
    {
        QFETCH(QString, method);
        QFETCH(QString, basis);
        QFETCH(QString, fixMin);
        QFETCH(QString, qty);
        QFETCH(QString, expected);
        for (bool workTables : {true, false}) {
            BrokerageCompany c;
            // These byte arrays are named locals because the client, slab and trade take their
            // constData() pointers; a temporary would be gone before c.slab and c.trade use the
            // text.
            const QByteArray m = method.toLatin1(), fm = fixMin.toLatin1(), q = qty.toLatin1();
            c.client(QStringLiteral("C1"), m.constData(), "4");
            c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
            Slab s;
            s.basis = basis;
            s.fixedBrok = basis == QLatin1String("Value") ? "0.01" : "0";
            s.fixMin = fm.constData();
            c.slab(s);
            Trade t;
            t.price = "83.5";
            t.qty = q.constData();
            const qint64 id = c.trade(t);
            RecalcRequest r = request(workTables);
            // Matters for the pass with workTables false, where it selects the slab-group path
            // instead of the per-trade one. Both engines must give the same text for each row.
            r.newSystem = true;
            const auto result = brokerage::BrokerageRecal(c.db(), r);
            QCOMPARE(c.brokerage(id), expected);
            // The trade was entered without lots. With a lot of 1000, a quantity of -3000 must
            // become -3, so the sign is kept.
            QCOMPARE(c.col(id, QStringLiteral("UNIT")), QString::number(q.toInt() / 1000)); // filled from the contract's lot
            QVERIFY(result.passes.first().notDefined.isEmpty());
        }
    }

    void whoIsLeftUnpriced()
    {
        BrokerageCompany c;
        busyDay(c);
        c.client(QStringLiteral("C6"), "Charge", "4");
        c.client(QStringLiteral("C7"), nullptr); // no settings for the exchange
        c.client(QStringLiteral("C8"), "Charge", "4");
        // Takes away the fallback slab, so a client without a normal slab of its own has no rate
        // left to find.
        c.t->exec(QStringLiteral("DELETE FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'COMMON'"));
        c.t->exec(QStringLiteral("INSERT INTO {SCHEMEMST} (CLIENTCD, SCHEME, DATEFR, DATETO) VALUES ('C8', 'OB', ?, ?)"),
                  {day(1), day(30)});
        // C8 has the same settings as C6 and lacks a slab in the same way; the scheme row and this
        // date are what set it apart. The work tables therefore list C8 but price C6 at 0.
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTERNET_INTRODATE_FO = ? WHERE PAR_CODE = 'C8'"), {day(1)});
        Trade t;
        qint64 c6 = 0;
        for (const char *client : {"C6", "C7", "C8"}) {
            t.client = QString::fromLatin1(client);
            const qint64 id = c.trade(t);
            if (t.client == QLatin1String("C6"))
                c6 = id;
        }
        // C1 has a slab with a minimum of 20 per lot, yet a trade at price 0 must get rate 0 and
        // amount 0. It still counts as recalculated, with the flag "Y", and is not listed.
        t.client = QStringLiteral("C1");
        t.price = "0";
        const qint64 zero = c.trade(t);
        // The second run must reset what the first one wrote: C6 ends the work-table run marked
        // "Y" and still has to be listed by the client-by-client run.
        for (bool workTables : {true, false}) {
            const auto result = brokerage::BrokerageRecal(c.db(), request(workTables));
            QStringList codes;
            for (const auto &row : result.passes.first().notDefined.rows)
                codes << row.first();
            // C2, C5 and C6 have their settings but no slab of their own and no
            // "COMMON" slab now: the work tables compute their trades at rate 0
            // (they used to be left reset and listed), the client-by-client
            // engine leaves them. The broker account (not paid) is never listed.
            const QStringList listed = workTables ? QStringList{"C7", "C8"} : QStringList{"C2", "C5", "C6", "C7", "C8"};
            QCOMPARE(codes, listed);
            if (workTables)
                QCOMPARE(c.brokerage(c6), QStringLiteral("0 0 83.25 Y"));
            QCOMPARE(c.brokerage(zero), QStringLiteral("0 0 0 Y"));
            QCOMPARE(c.text(zero, QStringLiteral("BROKFLAG")), QStringLiteral("NN"));
        }
    }

    // A trade without a serial cannot be written by its serial: it is found
    // again by its values and priced like its twin that has one.
    void tradeWithoutSerialIsPricedLikeItsTwin()
    {
        BrokerageCompany c;
        busyDay(c);
        QList<QPair<qint64, qint64>> twins; // (twin with a serial, the copy's order number)
        Trade t;
        // Far from the order number 1 used by busyDay, so that the copies can be found again by
        // order number alone.
        t.orderNo = 900;
        for (const char *client : {"C1", "C2"}) {
            t.client = QString::fromLatin1(client);
            t.unit = nullptr; // lots filled from the contract
            twins.append({c.trade(t), t.orderNo});
            // Copies the trade with a NULL serial and the next order number, and with brokerage
            // zeroed. The lots are still empty at this point, so the run has to fill UNIT on the
            // copy as well.
            c.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, ORDERNO, CLIENTCODE, TRADE_DATE, EXCHANGE, SYMBOL, "
                                     "INSTRUMENT_TYPE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, TRADEPRICE, NETPRICE, TRN_QTY, UNIT, "
                                     "MULTIPLIER, TRADESTATUS, TRN_BROK, BROKROUND) "
                                     "SELECT NULL, ORDERNO + 1, CLIENTCODE, TRADE_DATE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, SECURITYNAME, "
                                     "OPTIONTYPE, STRIKEPRICE, TRADEPRICE, NETPRICE, TRN_QTY, UNIT, MULTIPLIER, TRADESTATUS, 0, 0 "
                                     "FROM {CUTRNMAST} WHERE TRN_SLNO = ?"),
                      {twins.last().first});
            t.orderNo += 10;
        }
        brokerage::BrokerageRecal(c.db(), request());
        for (const auto &[serial, order] : twins) {
            // The pair holds the twin's own order number and the copy has the one after it, 901
            // and 911, hence order + 1.
            auto q = c.t->query(QStringLiteral("SELECT CAST(BROKROUND AS TEXT), CAST(TRN_BROK AS TEXT), CAST(NETPRICE AS TEXT), "
                                               "CAST(UNIT AS TEXT), BROKRECAL, BROKFLAG FROM {CUTRNMAST} WHERE ORDERNO = ?"),
                                {order + 1});
            QVERIFY(q.next());
            QStringList copy;
            // The four numeric columns go through exactDecimal so that they compare by value with
            // what c.col returns, not by how the database happened to write them.
            for (int i = 0; i < 4; ++i)
                copy << brokerage::exactDecimal(q.value(i)).toString();
            copy << q.text(4);
            const QStringList twin{c.col(serial, QStringLiteral("BROKROUND")), c.col(serial, QStringLiteral("TRN_BROK")),
                                   c.col(serial, QStringLiteral("NETPRICE")), c.col(serial, QStringLiteral("UNIT")),
                                   c.text(serial, QStringLiteral("BROKRECAL"))};
            QCOMPARE(copy, twin);
            QCOMPARE(q.text(5), QStringLiteral("NN"));
        }
        // The twins themselves were priced.
        QCOMPARE(c.text(twins.first().first, QStringLiteral("BROKRECAL")), QStringLiteral("Y"));
        QCOMPARE(c.col(twins.first().first, QStringLiteral("UNIT")), QStringLiteral("1"));
    }

    void brokerAccountIsPricedOnlyWhenPaid()
    {
        BrokerageCompany c;
        busyDay(c);
        // busyDay sets the broker account up as "Charge", which leaves it unpriced; changing the
        // method to "Pay" is what brings it into the run.
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET BROKERAGEMETHOD = 'Pay' WHERE PARTY_CD = 'BROKER'"));
        for (bool workTables : {true, false}) {
            brokerage::BrokerageRecal(c.db(), request(workTables));
            // 0.01% of 83.25 is 0.008325 and of 83.5 is 0.00835, and both round to 0.01 at 2
            // places. The total is the same after the second run, so a rerun replaces the amounts
            // and does not add to them.
            QCOMPARE(c.t->scalar(QStringLiteral("SELECT CAST(SUM(TRN_BROK) AS TEXT) FROM {CUTRNMAST} WHERE CLIENTCODE = 'BROKER'"))
                         .toString()
                         .toDouble(),
                     -40.0); // at "COMMON", rounded to the account's 2 places: 3000 x 0.01 and 1000 x 0.01, paid back
        }
    }

    void clientSlabOfALaterDayInTheRangeWasIgnored()
    {
        // Every engine takes the slab valid on each trade's own date.
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        Slab s;
        s.fixedBrok = "0.01";
        // The first slab ends on the 15th and the second starts on the 16th, so the two trades
        // fall on either side of the change while one run covers both dates.
        s.to = day(15);
        c.slab(s);
        s.fixedBrok = "0.02";
        s.from = day(16);
        s.to = QDate(2050, 12, 31);
        c.slab(s);
        Trade t;
        // At a price of 100 a percentage equals the rate per unit, so the expected 0.01 and 0.02
        // are the slab rates themselves.
        t.price = "100";
        t.date = day(13);
        const qint64 before = c.trade(t);
        t.date = day(16);
        const qint64 after = c.trade(t);
        for (bool workTables : {true, false}) {
            RecalcRequest r = request(workTables);
            r.from = day(13);
            brokerage::BrokerageRecal(c.db(), r);
            QCOMPARE(c.col(before, QStringLiteral("BROKROUND")), QStringLiteral("0.01"));
            QCOMPARE(c.col(after, QStringLiteral("BROKROUND")), QStringLiteral("0.02"));
        }
    }

    void symbolSlabsAndTheSelectiveSymbol()
    {
        BrokerageCompany c;
        c.client(QStringLiteral("C1"), "Charge", "4");
        c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
        c.contract(QStringLiteral("FUTCUREURINR26JUN2025"), QStringLiteral("EURINR"));
        Slab s;
        s.fixedBrok = "0.01";
        c.slab(s);
        // Same owner, but tied to a symbol: it must win over the slab without a symbol for EURINR
        // and leave USDINR at 0.01.
        s.symbol = QStringLiteral("EURINR");
        s.fixedBrok = "0.03";
        c.slab(s);
        s.instrument = QStringLiteral("OPTCUR"); // another instrument's symbol slab is no match for futures
        s.fixedBrok = "0.09";
        c.slab(s);
        Trade t;
        t.price = "100";
        const qint64 usd = c.trade(t);
        t.symbol = QStringLiteral("EURINR");
        t.contract = QStringLiteral("FUTCUREURINR26JUN2025");
        const qint64 eur = c.trade(t);
        brokerage::BrokerageRecal(c.db(), request());
        QCOMPARE(c.col(usd, QStringLiteral("BROKROUND")), QStringLiteral("0.01"));
        QCOMPARE(c.col(eur, QStringLiteral("BROKROUND")), QStringLiteral("0.03"));
        // Only the selected symbol is recomputed.
        c.t->exec(QStringLiteral("UPDATE {CUBROKSLAB} SET FIXEDBROK = 0.05 WHERE SLB_SYMBOL IS NULL"));
        // Clears the flag so that a touched trade would show. The expected text keeps the old rate
        // 0.01, not the new 0.05, and ends in a blank where "Y" would be.
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = NULL WHERE TRN_SLNO = ?"), {usd});
        RecalcRequest r = request();
        r.symbol = QStringLiteral("EURINR");
        brokerage::BrokerageRecal(c.db(), r);
        QCOMPARE(c.brokerage(usd), QStringLiteral("0.01 10 100.01 "));
    }

    void perTradeOrderSameDayAndDiscount()
    {
        BrokerageCompany c;
        busyDay(c);
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET BROK_10_DISC = 'Y' WHERE PAR_CODE = 'C2'"));
        RecalcRequest r = request();
        // Makes one call run two passes, the normal one and then same-day, each with its own entry
        // in result.passes.
        r.bothTypes = true;
        r.options.ctclBrokDiscount = true;
        const auto result = brokerage::BrokerageRecal(c.db(), r);
        QCOMPARE(result.passes.size(), 2);
        QCOMPARE(result.passes[1].type, RecalcType::SameDay);
        auto of = [&](const char *client) {
            QList<qint64> ids;
            // Ordered by serial because the same-day pass can split a trade into two rows; the row
            // for the remainder comes last in the expected list.
            auto q = c.t->query(QStringLiteral("SELECT TRN_SLNO FROM {CUTRNMAST} WHERE CLIENTCODE = ? ORDER BY TRN_SLNO"),
                                {QString::fromLatin1(client)});
            while (q.next())
                ids << q.integer(0);
            QStringList out;
            for (qint64 id : ids)
                out << c.brokerage(id) + QLatin1Char(' ') + c.text(id, QStringLiteral("BROKFLAG"));
            return out;
        };
        // Per lot: 0.02 per unit on 3000 and 1000 units is 60 and 20, added to the buy price and
        // taken off the sale price.
        QCOMPARE(of("C1"), (QStringList{"0.02 60 83.27 Y NN", "0.02 20 83.48 Y NN"}));
        // Paid back, then 10% off for its CTCL trades.
        QCOMPARE(of("C2"), (QStringList{"0.009 -27 83.241 Y NN", "0.009 -9 83.509 Y NN"}));
        // A per-trade charge is a flat 20 whatever the quantity. It is not spread over the units,
        // so rate and net price stay untouched.
        QCOMPARE(of("C3"), (QStringList{"0 20 83.25 Y NN", "0 20 83.5 Y NN"}));
        // 50 for the order over its 3000 + 1000 units is 0.0125 per unit, which gives 37.5 and
        // 12.5.
        QCOMPARE(of("C4"), (QStringList{"0.0125 37.5 83.2625 Y NN", "0.0125 12.5 83.4875 Y NN"}));
        // Same day: 1000 of the 3000 bought paired with the sale; the rest priced normally.
        QCOMPARE(of("C5"), (QStringList{"0.0042 4.2 83.2542 Y SD", "0.0042 4.2 83.4958 Y SD", "0.0083 16.6 83.2583 Y NN"}));
    }

    void checksAfterTheRun()
    {
        BrokerageCompany c;
        busyDay(c);
        c.client(QStringLiteral("TM1"), "Charge", "4");
        Slab s;
        s.owner = QStringLiteral("TM1");
        s.fixedBrok = "0";
        c.slab(s);
        // C9 is not a client here, has no trades, and its slab is for another exchange than the
        // run's. It must be listed all the same, so the slab check looks beyond what the run
        // priced.
        s.owner = QStringLiteral("C9");
        s.fixedBrok = "6";
        s.exchange = QStringLiteral("BSE");
        c.slab(s);
        Trade t;
        t.client = QStringLiteral("TM1");
        c.trade(t);
        c.t->exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, EXCHANGE, CLIENTID) VALUES ('90001', 'NSE', 'TM1')"));
        auto result = brokerage::BrokerageRecal(c.db(), request());
        const auto &pass = result.passes.first();
        QCOMPARE(pass.zeroDays.rows, (QList<QStringList>{{"TM1", "16-06-2025", "0"}}));
        QCOMPARE(pass.wrongSlabs.rows, (QList<QStringList>{{"C9", "BSE"}}));
        RecalcRequest lenient = request();
        // The data is unchanged, so the option alone must empty both lists.
        lenient.options.lenientChecks = true;
        result = brokerage::BrokerageRecal(c.db(), lenient);
        QVERIFY(result.passes.first().zeroDays.isEmpty());
        QVERIFY(result.passes.first().wrongSlabs.isEmpty());
    }

    // The check lists follow the database's order of client codes, whatever
    // their case, and a day whose brokerages cancel out (a posted trade paid
    // back against a new one charged) is a zero day, as its sum says; the
    // listing is the same when the trade table holds a long history.
    void checkListsKeepTheDatabaseOrderAndSums()
    {
        for (bool history : {false, true}) {
            BrokerageCompany c;
            c.contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
            Trade t;
            // Mixed case on purpose: a byte-wise sort and a sort that ignores case put these codes
            // in different orders.
            for (const char *code : {"b1", "B2", "a3", "Z4"}) {
                c.client(QString::fromLatin1(code), nullptr);
                t.client = QString::fromLatin1(code);
                c.trade(t); // no settings for the exchange: left unpriced
            }
            Slab s;
            s.owner = QStringLiteral("P1");
            s.fixedBrok = "0.01";
            s.fixMin = "0.0025";
            c.client(QStringLiteral("P1"), "Charge", "2");
            c.slab(s);
            t.client = QStringLiteral("P1");
            const qint64 charged = c.trade(t);
            if (history) {
                // A trade of P1 far outside the range. It must not alter the listing, and it adds
                // no new client code to the expected list, which is read from the whole table.
                t.date = QDate(2020, 1, 1);
                c.trade(t);
                t.date = day(16);
            }
            // The first run gives P1's trade its brokerage, 10 on 1000 units, which the posted
            // trade below then copies with the sign turned.
            brokerage::BrokerageRecal(c.db(), request());
            QVERIFY(c.brokerage(charged) != QLatin1String("0"));
            t.posted = QStringLiteral("Y");
            const qint64 posted = c.trade(t);
            c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = -(SELECT TRN_BROK FROM {CUTRNMAST} WHERE TRN_SLNO = ?), "
                                     "BROKRECAL = 'Y' WHERE TRN_SLNO = ?"),
                      {charged, posted});
            // This run prices the open trade at 10 again and must leave the posted one at -10.
            // Repricing the posted trade would break the zero sum expected for P1.
            const auto result = brokerage::BrokerageRecal(c.db(), request());
            const auto &pass = result.passes.first();
            // Every client's day sums to zero; all but P1 are unpriced.
            QStringList unpriced;
            QList<QStringList> zeroDays;
            // The expected order comes from the database's own ORDER BY, so the test holds under
            // whatever collation the database uses.
            auto q = c.t->query(QStringLiteral("SELECT DISTINCT CLIENTCODE FROM {CUTRNMAST} ORDER BY 1"));
            while (q.next()) {
                zeroDays.append({q.text(0), QStringLiteral("16-06-2025"), QStringLiteral("0")});
                if (q.text(0) != QLatin1String("P1"))
                    unpriced << q.text(0);
            }
            QStringList listed;
            for (const auto &row : pass.notDefined.rows)
                listed << row.first();
            QCOMPARE(listed, unpriced);
            QCOMPARE(pass.zeroDays.rows, zeroDays);
        }
    }

    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        // The lock set in the test is the 12th, so a range from the 10th to the 16th is refused
        // although its end is free. The message ends in a space, which the comparison needs.
        QTest::newRow("locked date") << "NSE" << day(10) << day(16) << "Data is Locked for this date! Contact ADMIN to Release Lock ";
        // Both dates lie after the lock on the 12th, so the lock cannot be the reason for this
        // refusal.
        QTest::newRow("range backwards") << "NSE" << day(16) << day(13) << "The To date is before the From date";
        QTest::newRow("no exchange") << "" << day(16) << day(16) << "Select the Exchange";
        QTest::newRow("exchange without parameters") << "MCX" << day(16) << day(16) << "Parameters of the exchange MCX are not defined";
    }
    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, exchange);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        BrokerageCompany c;
        busyDay(c);
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {day(12)});
        // Taken after the lock date is set, so the comparison at the end covers just what the
        // refused run did.
        const QStringList before = c.snapshot();
        RecalcRequest r = request();
        r.exchange = exchange;
        r.from = from;
        r.to = to;
        try {
            brokerage::BrokerageRecal(c.db(), r);
            QFAIL("not refused");
        } catch (const Refusal &refusal) {
            QCOMPARE(refusal.text(), message);
        }
        QCOMPARE(c.snapshot(), before);
    }

    void aFailureAtAnyStatementLeavesEveryTradeAsItWas_data()
    {
        QTest::addColumn<bool>("workTables");
        QTest::addColumn<bool>("newSystem");
        QTest::newRow("work tables") << true << false;
        QTest::newRow("client by client, per trade") << false << false;
        QTest::newRow("client by client, slab groups") << false << true;
    }
    void aFailureAtAnyStatementLeavesEveryTradeAsItWas()
    {
        QFETCH(bool, workTables);
        QFETCH(bool, newSystem);
        BrokerageCompany c;
        busyDay(c);
        const QStringList before = c.snapshot();
        RecalcRequest r = request(workTables);
        r.newSystem = newSystem;
        r.bothTypes = true;
        r.options.ctclBrokDiscount = true;
        int failures = 0;
        // Makes statement 1 fail, then 2, and so on, until a run gets through with no failure.
        // Each failed run must restore the trades, so the next one starts from the same state.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                brokerage::BrokerageRecal(c.db(), r);
                // Switches the injection off before the snapshot after the loop runs its own
                // statements.
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                ++failures;
                QVERIFY2(c.snapshot() == before, qPrintable(QStringLiteral("changed by a failure at statement %1: %2")
                                                                .arg(n)
                                                                .arg(c.snapshot().join(QLatin1Char('\n')))));
            }
            QVERIFY2(n < 2000, "the run never ends");
        }
        // Guards against an empty success: enough failures must really have been injected, and the
        // run that got through must have changed trades, or the equal snapshots above would prove
        // nothing.
        QVERIFY(failures > 20);
        QVERIFY(c.snapshot() != before);
    }

    void noTriggerIsSwitchedOffForOtherSessions()
    {
        BrokerageCompany c;
        busyDay(c);
        db::Catalogue watch;
        watch.add(db::TableDecl{QStringLiteral("BROKWATCH"), {db::Column::integer(QStringLiteral("N"))}, {}, {}});
        db::TriggerDecl trg;
        trg.name = QStringLiteral("BROKWATCH_TRN");
        trg.table = QStringLiteral("CUTRNMAST");
        trg.events = {QStringLiteral("UPDATE")};
        // The trigger stays quiet only while the session's BROKRECALC setting is 'Y', so a row in
        // BROKWATCH means an update made without that setting.
        trg.when = QStringLiteral("COALESCE({SETTING:BROKRECALC}, 'N') <> 'Y'");
        trg.body = {QStringLiteral("INSERT INTO {BROKWATCH} (N) VALUES (1)")};
        watch.add(trg);
        db::ensureSchema(c.db(), watch);
        brokerage::BrokerageRecal(c.db(), request());
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BROKWATCH}")).toInt(), 0);
        // A second session updates C1's two trades and the trigger must fire for both, giving 2
        // rows: what the run set applies to its own session.
        auto other = c.t.openAnother();
        other->exec(QStringLiteral("UPDATE {CUTRNMAST} SET REF_PRICE = NULL WHERE CLIENTCODE = 'C1'"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BROKWATCH}")).toInt(), 2);
        // Back in the session that ran the recalculation: C2's two trades bring the count to 4, so
        // the setting must not outlast the run.
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET REF_PRICE = NULL WHERE CLIENTCODE = 'C2'"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BROKWATCH}")).toInt(), 4);
    }

    void runsInsideTheTradeImportsTransaction()
    {
        BrokerageCompany c;
        busyDay(c);
        const QStringList before = c.snapshot();
        // Called before the transaction opens, so preparing the work tables is not part of what
        // gets rolled back.
        brokerage::PrepareRecalcWorkTables(c.db());
        {
            // The transaction is never committed, so leaving the block rolls it back. The run must
            // therefore not commit when it finds itself inside a caller's transaction.
            db::Transaction tx(c.db());
            brokerage::BrokerageRecal(c.db(), request());
            QVERIFY(c.snapshot() != before);
        } // the import rolls back: so does the brokerage
        QCOMPARE(c.snapshot(), before);
    }

    void futirtPricesConvertedOnce()
    {
        BrokerageCompany c;
        Trade t;
        t.instrument = QStringLiteral("FUTIRT");
        t.price = "92";
        const qint64 a = c.trade(t);
        t.price = "95.123457";
        const qint64 b = c.trade(t);
        t.posted = QStringLiteral("Y");
        const qint64 posted = c.trade(t);
        // The new price is 100 less a quarter of its distance from 100: 92 gives 100 - 8 / 4 = 98,
        // and 95.123457 gives 98.780864 at 6 places. The result counts the trades converted, and
        // the posted one is left out.
        QCOMPARE(brokerage::ConvertFutirtPrices(c.db(), day(16), day(16)), 2);
        QCOMPARE(c.col(a, QStringLiteral("TRADEPRICE")) + QLatin1Char(' ') + c.col(a, QStringLiteral("NETPRICE")), QStringLiteral("98 98"));
        QCOMPARE(c.col(b, QStringLiteral("TRADEPRICE")), QStringLiteral("98.780864"));
        QCOMPARE(c.col(posted, QStringLiteral("TRADEPRICE")), QStringLiteral("95.123457"));
        // A second call must find nothing to do; converting 98 again would give 99.5.
        QCOMPARE(brokerage::ConvertFutirtPrices(c.db(), day(16), day(16)), 0);
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included after the class, or its
// meta-object is missing when the test is linked.
KOVRA_TEST(RecalcRunTest)
#include "RecalcRunTest.moc"
