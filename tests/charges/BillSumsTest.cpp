/*
 * Checks that the trade groups behind the bills come out the same whichever way they are read.
 * LoadTradeGroups and LoadAndMarkTradeGroups are held against TradeGroupsSummedBySql, which leaves
 * the grouping to the database, or a whole day's read against reads of one client at a time. The
 * tests fill CUTRNMAST, read the groups both ways and turn each group into a line of text, so that
 * one comparison covers many fields. For a posting's read they also check which rows get marked
 * and what is reported about rows outside the groups.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "charges/BillCalc.h"
#include "charges/BillTypes.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

// The sums the bills are worked out from, and the rounding they end in.
class BillSumsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A whole day of many clients, with codes that begin with other codes,
    // gives each client the groups it has when read alone.
    void wholeDayGroupsAreEachClientsOwn()
    {
        TestDb t;
        schema::upgrade(t.db());
        auto &db = t.db();
        const QDate day(2025, 6, 16);
        QStringList clients;
        // K1, K10 and K100 are three of these clients: a filter that matched by prefix would hand
        // K1 the rows of the other two.
        for (int c = 0; c < 450; ++c)
            clients.append(QStringLiteral("K%1").arg(c));
        {
            db::Transaction tx(db);
            // The columns named here fix the order of the calls for each row. The values go in by
            // position, so one moved or left out would put the rest into the wrong columns.
            db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                              {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                               QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                               QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"),
                               QStringLiteral("NETPRICE"), QStringLiteral("TRN_BROK"), QStringLiteral("TRADESTATUS"),
                               QStringLiteral("MULTIPLIER"), QStringLiteral("OPTIONTYPE"), QStringLiteral("TRN_SLNO"),
                               QStringLiteral("UNIT")});
            qint64 n = 0;
            // Client c gets 1 + c % 4 rows, so between one and four, and 1123 rows in all.
            for (int c = 0; c < clients.size(); ++c)
                for (int k = 0; k < 1 + c % 4; ++k) {
                    // The contract changes with c + k and the sign of the quantity with k. K2, for
                    // example, has June +1, July -2 and June +3: two rows that share contract and
                    // side, and one that stands apart from them.
                    const bool june = (c + k) % 3 != 0;
                    load.beginRow(++n);
                    load.text(clients.at(c));
                    load.date(day);
                    load.text(QStringLiteral("NSE"));
                    load.text(QStringLiteral("FUTCUR"));
                    load.text(QStringLiteral("USDINR"));
                    load.date(june ? QDate(2025, 6, 26) : QDate(2025, 7, 29));
                    load.text(june ? QStringLiteral("FUTCURUSDINR26JUN2025") : QStringLiteral("FUTCURUSDINR29JUL2025"));
                    load.number(Decimal(k % 2 ? -(k + 1) : k + 1));
                    // The price rises by 1 with each row of a client, so rows that are summed
                    // together differ in price and a turnover taken from one row's price would be
                    // wrong.
                    load.number(Decimal::fromString(u"83.1234") + Decimal(k));
                    load.number(Decimal::fromString(u"83.1234") + Decimal(k));
                    load.number(Decimal::fromString(u"0.25") * Decimal(c % 5));
                    load.text(QStringLiteral("11"));
                    load.number(Decimal(1000));
                    load.text(QStringLiteral("FX"));
                    load.integer(n);
                    // UNIT is the quantity divided by the multiplier of 1000 and keeps its sign: a
                    // quantity of -2 gives -0.002.
                    load.number(Decimal(k % 2 ? -(k + 1) : k + 1) / Decimal(1000));
                }
            load.finish();
            tx.commit();
        }
        const auto all = charges::LoadTradeGroups(db, day, QStringLiteral("NSE"), charges::kDlyMtm, QString(), false);
        QCOMPARE(all.size(), clients.size());
        // Sorted, so this test compares which groups a client has and what they sum to, but not
        // their order. The tests below that compare with the engine leave their lists unsorted and
        // so check the order as well.
        auto text = [](const charges::ClientGroups &list) {
            QStringList out;
            for (const charges::TradeGroup &g : list)
                out.append(QStringList{g.client, g.securityName, QString::number(g.side), g.status, g.absQty.toString(),
                                       g.turnover.toString(), g.qty.toString(), g.units.toString(), g.brokerage.toString(),
                                       g.priceQty.toString(), QString::number(g.rows)}
                               .join(QLatin1Char('|')));
            out.sort();
            return out;
        };
        for (const QString &client : std::as_const(clients)) {
            const auto own = charges::LoadTradeGroups(db, day, QStringLiteral("NSE"), charges::kDlyMtm, client, false);
            QCOMPARE(text(all.value(client)), text(own.value(client)));
        }
    }

    // Key columns of more values than a read keeps at hand, met in turn and
    // again, still give the engine's groups: each value its own group, the
    // transaction-charge mark by the symbol whenever it comes back.
    void manyValuesInTurnGroupAsTheEngineGroups()
    {
        TestDb t;
        schema::upgrade(t.db());
        auto &db = t.db();
        const QDate day(2025, 6, 16);
        db.exec(QStringLiteral("INSERT INTO {TRNX_SYMB} (SYMBOL) VALUES ('S3'), ('S6')"));
        {
            db::Transaction tx(db);
            db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                              {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                               QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                               QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"),
                               QStringLiteral("NETPRICE"), QStringLiteral("TRADESTATUS"), QStringLiteral("MULTIPLIER"),
                               QStringLiteral("BRCODE"), QStringLiteral("TRN_SLNO"), QStringLiteral("UNIT")});
            // Client, symbol and security name run in cycles of 2, 7 and 9, which share no factor,
            // so all three agree again only after 126 rows. No two of the 120 rows match in all
            // three, yet each single value keeps coming back.
            for (int n = 0; n < 120; ++n) {
                load.beginRow(n + 1);
                load.text(n % 2 ? QStringLiteral("A1") : QStringLiteral("A2"));
                load.date(day);
                load.text(QStringLiteral("NSE"));
                load.text(QStringLiteral("FUTCUR"));
                load.text(QStringLiteral("S%1").arg(n % 7));
                load.date(QDate(2025, 6, 26));
                load.text(QStringLiteral("SEC%1").arg(n % 9));
                // Each third row, from the first on, is a sell: n = 3 gives -4, while n = 4 gives
                // 5.
                load.number(Decimal(n % 3 ? n % 5 + 1 : -(n % 4 + 1)));
                load.number(Decimal::fromString(u"83.1234") + Decimal(n % 6));
                load.number(Decimal::fromString(u"83.1234"));
                load.text(QStringLiteral("11"));
                load.number(Decimal(1000));
                // Eleven rows, n = 0, 11 and so on up to 110, have a null BRCODE, which must stay
                // apart from the values B0 to B5.
                if (n % 11 == 0)
                    load.null();
                else
                    load.text(QStringLiteral("B%1").arg(n % 6));
                load.integer(n + 1);
                load.number(Decimal(n % 5 + 1) / Decimal(1000));
            }
            load.finish();
            tx.commit();
        }
        // QMap hands out the clients in key order and each client's groups stay in the order in
        // which they were read, so a difference in order alone fails the comparison.
        auto text = [](const QMap<QString, charges::ClientGroups> &groups) {
            QStringList out;
            for (const charges::ClientGroups &list : groups)
                for (const charges::TradeGroup &g : list)
                    out.append(QStringList{g.client, g.symbol, g.securityName, g.brcode, QString::number(g.trnxSymbol),
                                           QString::number(g.side), g.absQty.toString(), g.turnover.toString(),
                                           g.priceQty.toString(), g.units.toString(), QString::number(g.rows)}
                                   .join(QLatin1Char('|')));
            return out;
        };
        // The database's own grouping is the expected result, so no sums are written out by hand.
        // Both calls need the same arguments to be comparable.
        const auto engine = charges::billcalc_detail::TradeGroupsSummedBySql(db, day, QStringLiteral("NSE"), QString(), QString(), true, {});
        const auto read = charges::LoadTradeGroups(db, day, QStringLiteral("NSE"), QString(), QString(), true, {});
        QCOMPARE(text(read), text(engine));
        // Two empty results would be equal too, so a floor is set. Symbol and security name alone
        // already form 7 x 9 = 63 different pairs in these rows.
        QVERIFY(text(read).size() > 60);
    }

    // The day's groups read in one pass are the engine's own GROUP BY, field
    // for field and in its order: nulls against empty or blank texts, a null
    // strike against a zero one, both sides, rows without lots or a client,
    // reference-rate prices, and (read through the engine) a lot count of
    // more places than a sum of the read keeps.
    void onePassGroupsAreTheEnginesGroups_data()
    {
        QTest::addColumn<bool>("longFraction");
        QTest::newRow("exact") << false;
        QTest::newRow("more places") << true;
    }
    void onePassGroupsAreTheEnginesGroups()
    {
        QFETCH(bool, longFraction);
        TestDb t;
        schema::upgrade(t.db());
        auto &db = t.db();
        const QDate day(2025, 6, 16);
        db.exec(QStringLiteral("INSERT INTO {TRNX_SYMB} (SYMBOL) VALUES ('EURINR')"));
        // A null pointer stands for an SQL null, which keeps a missing value apart from a blank
        // one. The numbers are texts so that their digits go in as written, such as 1.5 beside
        // 1.50.
        struct Row {
            const char *client, *symbol, *status, *optionType, *strike, *qty, *price, *unit, *ref, *brcode;
        };
        // B1's four rows differ in strike, side, status or option type and stay four groups. A10's
        // 1.5 and 1.50 are one strike but lie on opposite sides, and its third row has another
        // status and a price of 0, which makes three. The row without a client appears under no
        // key of the result.
        const Row rows[] = {
            {"B1", "USDINR", "11", "FX", nullptr, "5", "83.1234", "0.005", nullptr, nullptr},
            {"B1", "USDINR", "11", "FX", "0", "-3", "83.12345", "-0.003", nullptr, nullptr},
            {"B1", "USDINR", nullptr, "", nullptr, "2", "83.5", nullptr, nullptr, ""},
            {"B1", "USDINR", " ", nullptr, nullptr, "7", "83.5001", "0.007", nullptr, "BR"},
            {"A10", "EURINR", "11", "FX", "1.5", "4", "90.25", "0.004", "83.4567", nullptr},
            {"A10", "EURINR", "11", "FX", "1.50", "-4", "90.2511", "-0.004", "83.4567", nullptr},
            {"A10", "EURINR", "12", "FX", nullptr, "1", "0", "0.001", nullptr, nullptr},
            {"A2", "USDINR", "11", "FX", nullptr, "10", "83.333333", "0.01", nullptr, nullptr},
            {nullptr, "USDINR", "11", "FX", nullptr, "10", "83", "0.01", nullptr, nullptr},
        };
        {
            db::Transaction tx(db);
            qint64 n = 0;
            for (const Row &r : rows) {
                auto v = [](const char *s) { return s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
                db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                                       "EXPIRYDATE, SECURITYNAME, TRADESTATUS, OPTIONTYPE, STRIKEPRICE, TRN_QTY, TRADEPRICE, NETPRICE, "
                                       "UNIT, REF_PRICE, BRCODE, MULTIPLIER, TRN_BROK) "
                                       "VALUES (?, ?, ?, 'NSE', 'FUTCUR', ?, ?, 'FUT', ?, ?, ?, ?, ?, ?, ?, ?, ?, 1000, 0.25)"),
                        {++n, v(r.client), day, v(r.symbol), QDate(2025, 6, 26), v(r.status), v(r.optionType), v(r.strike),
                         v(r.qty), v(r.price), v(r.price), v(r.unit), v(r.ref), v(r.brcode)});
            }
            // Empty texts as written by SQL itself (a bound empty text is null).
            db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET OPTIONTYPE = '', BRCODE = '' WHERE TRN_SLNO = 3"));
            // A multiplier with places of its own, beside quantities and prices with theirs.
            db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET MULTIPLIER = 2.5 WHERE CLIENTCODE = 'A10'"));
            // A2 has one row, with a quantity of 10, so its UNIT becomes 10 / 3, a fraction that
            // never ends in decimals.
            if (longFraction)
                db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET UNIT = TRN_QTY / 3 WHERE CLIENTCODE = 'A2'"));
            tx.commit();
        }
        // Lists key fields, sums and the counts of rows without a unit or a rate. A field added to
        // TradeGroup is compared here only once it is added to this list as well.
        auto text = [](const QMap<QString, charges::ClientGroups> &groups) {
            QStringList out;
            for (const charges::ClientGroups &list : groups)
                for (const charges::TradeGroup &g : list)
                    out.append(QStringList{g.client, g.instrument, g.symbol, g.expiry.toString(Qt::ISODate), g.strikeText,
                                           g.optionType, g.securityName, g.multiplierText, g.status, g.exchNew,
                                           QString::number(g.passive), QString::number(g.priceZero), QString::number(g.trnxSymbol),
                                           g.brcode, QString::number(g.side), g.absQty.toString(), g.turnover.toString(),
                                           g.netTurnover.toString(), g.qty.toString(), g.units.toString(), g.brokerage.toString(),
                                           g.priceQty.toString(), g.netPriceQty.toString(), QString::number(g.rows),
                                           QString::number(g.rowsWithoutUnit), g.qtyWithoutUnit.toString(),
                                           QString::number(g.rowsWithoutRate)}
                                   .join(QLatin1Char('|')));
            return out;
        };
        // Two of A10's EURINR rows carry a REF_PRICE and the third has none, so both kinds of row
        // occur for the symbol named here.
        const QStringList cross{QStringLiteral("EURINR")};
        const auto engine = charges::billcalc_detail::TradeGroupsSummedBySql(db, day, QStringLiteral("NSE"), QString(), QString(), true, cross);
        const auto read = charges::LoadTradeGroups(db, day, QStringLiteral("NSE"), QString(), QString(), true, cross);
        QCOMPARE(text(read), text(engine));
        // The keys sort as text, which puts A10 before A2.
        QCOMPARE(read.keys(), (QStringList{QStringLiteral("A10"), QStringLiteral("A2"), QStringLiteral("B1")}));
        QCOMPARE(read.value(QStringLiteral("B1")).size(), 4);
        QCOMPARE(read.value(QStringLiteral("A10")).size(), 3);

        // Read for a posting: the same groups, and every row of the marking
        // marked posted, whether the pass summed them or gave up.
        db::Transaction tx(db);
        const auto posted = charges::LoadAndMarkTradeGroups(db, day, QStringLiteral("NSE"), QString(), QString(), true, cross,
                                                            QStringLiteral("INSTRUMENT_TYPE LIKE 'FUT%'"));
        QCOMPARE(text(posted), text(engine));
        // All nine rows are futures and meet the marking clause, so the row without a client is
        // marked although no group holds it.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND POSTINGFLAG = 'Y'"), {day}).toInt(),
                 int(std::size(rows)));
    }

    // A posting's read tells what the day's rows beside its groups lack (the
    // other kinds' rows, a row it marks but does not bill, its own row
    // without a client) without summing them into the groups or marking
    // them; a row that lacks nothing, or that the groups hold, is not told.
    void rowsBesideTheGroupsAreToldNotSummed_data()
    {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QString>("marking");
        QTest::addColumn<QStringList>("contracts");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<int>("marked");
        // The clause marks three futures rows: A1's two and the one without a client. That last
        // one is in no group and lacks its unit, so its July contract is told beside the two
        // option contracts that lack theirs. GBPUSD is told as an option row without a rate;
        // EURUSD is not, because the futures groups hold it.
        QTest::newRow("the futures bill") << QString(charges::kDlyMtm) << QStringLiteral("INSTRUMENT_TYPE LIKE 'FUT%' AND TRADE_DATE <> EXPIRYDATE")
                                          << QStringList{QStringLiteral("FUTCURUSDINR29JUL2025"), QStringLiteral("OPTCURUSDINR26JUN2025"),
                                                         QStringLiteral("OPTCURUSDINR29JUL2025")}
                                          << QStringList{QStringLiteral("GBPUSD")} << 3;
        // The clause marks all four option rows, among them the July row with status EX, which the
        // bill keeps out of its groups; as it lacks a unit, its contract is told. The cross
        // symbols change places: EURUSD now lies beside the groups and GBPUSD inside them.
        QTest::newRow("the option bill") << QString(charges::kOptDly) << QStringLiteral("INSTRUMENT_TYPE LIKE 'OPT%' AND TRADE_DATE <> EXPIRYDATE")
                                         << QStringList{QStringLiteral("FUTCUREURUSD26JUN2025"), QStringLiteral("FUTCURUSDINR29JUL2025"),
                                                        QStringLiteral("OPTCURUSDINR29JUL2025")}
                                         << QStringList{QStringLiteral("EURUSD")} << 4;
    }
    void rowsBesideTheGroupsAreToldNotSummed()
    {
        QFETCH(QString, billType);
        QFETCH(QString, marking);
        QFETCH(QStringList, contracts);
        QFETCH(QStringList, symbols);
        QFETCH(int, marked);
        TestDb t;
        schema::upgrade(t.db());
        auto &db = t.db();
        const QDate day(2025, 6, 16);
        // The expiry is a text because it is used twice: it picks the date and it ends the
        // security name, as in FUTCURUSDINR29JUL2025, the form in which the expected contracts are
        // written.
        struct Row {
            const char *client, *instrument, *symbol, *expiry, *status, *qty, *unit;
        };
        // A null in the last field is a row without a unit, which four of the seven are. The
        // insert below sets no REF_PRICE, so the EURUSD and GBPUSD rows lack a rate.
        const Row rows[] = {
            {"A1", "FUTCUR", "USDINR", "26JUN2025", "11", "2", "0.002"},
            {"A1", "FUTCUR", "EURUSD", "26JUN2025", "11", "1", nullptr},
            {"A1", "OPTCUR", "USDINR", "26JUN2025", "11", "1000", "1"},
            {"B2", "OPTCUR", "USDINR", "26JUN2025", "11", "-1000", nullptr},
            {"B2", "OPTCUR", "GBPUSD", "26JUN2025", "11", "1000", "1"},
            {nullptr, "FUTCUR", "USDINR", "29JUL2025", "11", "3", nullptr},
            {"B2", "OPTCUR", "USDINR", "29JUL2025", "EX", "1000", nullptr},
        };
        {
            db::Transaction tx(db);
            qint64 n = 0;
            for (const Row &r : rows) {
                auto v = [](const char *s) { return s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
                const QString expiry = QString::fromLatin1(r.expiry);
                db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                                       "EXPIRYDATE, SECURITYNAME, TRADESTATUS, OPTIONTYPE, STRIKEPRICE, TRN_QTY, TRADEPRICE, NETPRICE, "
                                       "UNIT, MULTIPLIER, TRN_BROK) VALUES (?, ?, ?, 'NSE', ?, ?, ?, ?, ?, ?, ?, ?, 1.25, 1.25, ?, 1, 0.25)"),
                        {++n, v(r.client), day, v(r.instrument), v(r.symbol), expiry == QLatin1String("26JUN2025") ? QDate(2025, 6, 26) : QDate(2025, 7, 29),
                         QString(QString::fromLatin1(r.instrument) + QString::fromLatin1(r.symbol) + expiry), v(r.status),
                         QString::fromLatin1(r.instrument) == QLatin1String("OPTCUR") ? QStringLiteral("CE") : QStringLiteral("FX"),
                         QString::fromLatin1(r.instrument) == QLatin1String("OPTCUR") ? QStringLiteral("83.5") : QStringLiteral("0"),
                         v(r.qty), v(r.unit)});
            }
            tx.commit();
        }
        // USDJPY has no trade and must not be told, since the report is about rows of the day and
        // not about this list. USDINR is not listed, so its rows do not count as lacking a rate.
        const QStringList cross{QStringLiteral("EURUSD"), QStringLiteral("GBPUSD"), QStringLiteral("USDJPY")};
        auto text = [](const QMap<QString, charges::ClientGroups> &groups) {
            QStringList out;
            for (const charges::ClientGroups &list : groups)
                for (const charges::TradeGroup &g : list)
                    out.append(QStringList{g.client, g.securityName, g.status, QString::number(g.side), g.qty.toString(),
                                           g.units.toString(), QString::number(g.rows), QString::number(g.rowsWithoutUnit),
                                           QString::number(g.rowsWithoutRate)}
                                   .join(QLatin1Char('|')));
            return out;
        };
        // The expected groups are summed before any row is marked.
        const auto engine = charges::billcalc_detail::TradeGroupsSummedBySql(db, day, QStringLiteral("NSE"), billType, QString(), false, cross);
        // A QSet has no fixed order, so its values are sorted before they are compared with the
        // expected lists, which are written in sorted order.
        auto sorted = [](const QSet<QString> &set) {
            QStringList out(set.begin(), set.end());
            out.sort();
            return out;
        };
        {
            // The block ends this transaction before the next one is opened on the same database.
            db::Transaction tx(db);
            charges::RowsBesideGroups beside;
            const auto posted =
                charges::LoadAndMarkTradeGroups(db, day, QStringLiteral("NSE"), billType, QString(), false, cross, marking, &beside);
            QCOMPARE(text(posted), text(engine));
            QVERIFY(beside.read);
            QCOMPARE(sorted(beside.contractsWithoutUnit), contracts);
            QCOMPARE(sorted(beside.symbolsWithoutRate), symbols);
            // The count has no filter by kind or client, so a mark on a row outside the clause
            // would push it above the expected number.
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE POSTINGFLAG = 'Y'")).toInt(), marked);
        }
        // One client's read tells nothing of the others' rows.
        db::Transaction tx(db);
        charges::RowsBesideGroups beside;
        charges::LoadAndMarkTradeGroups(db, day, QStringLiteral("NSE"), billType, QStringLiteral("B2"), false, cross, marking, &beside);
        // When read is false, empty sets mean that nothing was looked at, not that nothing is
        // lacking. A caller has to test it before drawing anything from the sets.
        QVERIFY(!beside.read);
    }
};

KOVRA_TEST(BillSumsTest)

#include "BillSumsTest.moc"
