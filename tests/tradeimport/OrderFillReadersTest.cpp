/*
 * Runs fill reports of the Kex and US types through the trade import and checks what is left in
 * the database. Good reports must leave legs waiting in IMPORTLEGS with nothing booked, and the
 * reverse-trades plan and apply steps then have to find those legs and book them. Refused reports,
 * and runs broken off at a statement, must leave the row counts unchanged. Two helpers give the
 * tests text to compare: waitingLegs spells out the unbooked legs of one exchange, and fillTables
 * sums up three tables as row counts. Every test builds its own TradeCompany, so data rows share
 * no database state.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "trades/ReverseTrades.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace orderfilltest {

// The waiting legs of a slice as "trade contract strike option price lots units side client multiplier", sorted.
QStringList waitingLegs(TradeCompany &c, const QString &slice)
{
    // Only legs whose IMP_FLAG is still NULL count as waiting, so a leg drops out of this list
    // once it is transferred. The text also ends with the EXCHANGE column, which lets a test see
    // that a leg's own exchange agrees with the IMP_EXCHANGE it was filed under.
    QStringList out;
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRADEPRICE, UNIT, TRN_QTY, "
                                         "BUYSELLIND, CLIENTCODE, MULTIPLIER, EXCHANGE FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = ? "
                                         "AND IMP_FLAG IS NULL"),
                          {slice});
    // One arg call takes at most nine strings, so the second call fills %10 and %11. A NULL
    // multiplier is written as "-", which keeps it apart from a stored 0 or 1.
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
                   .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.text(3), q.decimal(4).toString(),
                        q.decimal(5).toString(), q.decimal(6).toString(), q.text(7), q.text(8))
                   .arg(q.value(9).isNull() ? QStringLiteral("-") : q.decimal(9).toString(), q.text(10));
    // The query has no ORDER BY, so the sort makes the result repeatable. It compares text, not
    // numbers: a trade "10" would come before "9", and expected lists must be written in that
    // order.
    out.sort();
    return out;
}

QString fillTables(TradeCompany &c)
{
    // The result is three counts in a fixed order, so "3 0 0" means three legs and nothing in the
    // other two tables. It shows rows added or removed, not a row changed in place.
    QStringList parts;
    for (const char *t : {"IMPORTLEGS", "CUTRNMAST", "CUCTRNMAST"})
        parts << QString::number(c.count(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(t))));
    return parts.join(QLatin1Char(' '));
}

} // namespace orderfilltest
using namespace orderfilltest;

class OrderFillReadersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each report's fills wait in the day's legs of its exchange, mapped by
    // user id and account; the report read again adds nothing; the transfer
    // screen finds and books them.
    void reportsWaitForTheTransfer_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("layoutB");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QStringList>("legs");
        // Contract name, strike 0 and type FX are the same for every future expected below; only
        // an option spells out its own strike and CE.
        const QString f = QStringLiteral("FUTCURUSDINR29DEC2026 0 FX ");
        // The NSE and BSE reports had no duplicate test, took every lot for a
        // thousand units, and left the BSE trade number empty.
        const QStringList nse{"8001 " + f + "83.2525 5 5000 1 C001 1 NSE", "8002 " + f + "83.26 -3 -3000 2 C002 1 NSE",
                              "8003 " + f + "83.3 -2 -2000 2 C003 1 NSE"};
        QTest::newRow("NSE layout A: read twice, it was imported twice") << "NSE" << FileType::Kex << "KEX_NSE_15122026.csv"
                                                                         << false << "torvin" << nse;
        QTest::newRow("NSE layout B") << "NSE" << FileType::Kex << "KEX_NSE_15122026.csv" << true << "torvin" << nse;
        // The two legs show both ways to the units: the future has a contract of 10000 units a
        // lot, so 5 lots give 50000, while the option has no contract and its 3 lots give 3000,
        // with no multiplier. Sold lots and units are negative, next to side 2.
        QTest::newRow("BSE: the trade number was empty")
            << "BSE" << FileType::Kex << "KEX_BSE_15122026.csv" << false << "torvin_BSE"
            << QStringList({"9001 " + f + "83.2525 5 50000 1 C001 1 BSE",
                            "9002 OPTCURUSDINR29DEC2026 84.25 CE 0.1275 -3 -3000 2 C002 - BSE"});
        // The SGX fills used to lie with the USE legs, where no transfer of SGX looked.
        QTest::newRow("SGX: the transfer could not find the fills")
            << "SGX" << FileType::Kex << "KEX_SGX_15122026.csv" << false << "torvin_USE"
            << QStringList({"9101 " + f + "83.2525 5 5000 1 C001 - SGX", "9102 " + f + "83.26 -3 -3000 2 C002 - SGX"});
        // Every US trade used to be trade number 1.
        QTest::newRow("US: every trade was trade 1")
            << "BSE" << FileType::Us << "US_15122026.csv" << false << "BONIMP_BSE"
            << QStringList({"1 " + f + "83.2525 5 50000 1 C001 1 BSE", "3 " + f + "83.26 -3 -30000 2 C002 1 BSE",
                            "4 " + f + "83.2525 5 50000 1 C001 1 BSE"});
    }
    void reportsWaitForTheTransfer()
    {
        // QFETCH finds a column by the variable's name and type, so both must agree with the
        // addColumn calls of the _data method.
        QFETCH(QString, exchange);
        QFETCH(FileType, type);
        QFETCH(QString, file);
        QFETCH(bool, layoutB);
        QFETCH(QString, reader);
        QFETCH(QStringList, legs);
        TradeCompany c;
        // A BSE future of ten thousand units a lot; the BSE option has no contract.
        c.contract(QStringLiteral("BSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 10000,
                   QStringLiteral("1"));
        // C003 is the client this row gives to terminal 101, and the expected NSE leg 8003 carries
        // it.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C003"));
        auto r = c.request(exchange, type, tradeFixture(file), false);
        // This flag selects the report layout here: the same NSE file is read with it off and on,
        // and both runs must give identical legs.
        r.userIdWiseTransfer = layoutB;
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.reader, reader);
        QCOMPARE(waitingLegs(c, exchange), legs);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);

        // The second run must reject exactly as many trades as the first one brought in, three for
        // the NSE report, and leave the counts alone.
        const QString before = fillTables(c);
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(legs.size()));
        QCOMPARE(fillTables(c), before);

        // The transfer is asked for the same day and exchange as the import. The plan has to count
        // every leg as waiting before it is applied.
        trades::ReverseRequest t;
        t.dateText = QStringLiteral("15-12-2026");
        t.brokerCode = QStringLiteral("BRK01");
        t.memberId = QStringLiteral("90871");
        t.exchange = exchange;
        t.loginUser = QStringLiteral("ADMIN");
        const trades::ReversePlan plan = trades::planReverseTrades(c.db(), t);
        QCOMPARE(plan.waiting, qint64(legs.size()));
        trades::applyReverseTrades(c.db(), plan, {});
        // Each leg is booked twice, as the client's row and its contra row, so three legs give
        // six. Afterwards no leg may still be waiting, or a later transfer would pick it up again.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE EXCHANGE = ?"), {exchange}), 2 * int(legs.size()));
        QCOMPARE(waitingLegs(c, exchange), QStringList());
    }

    // The US file's trades have a multiplier of 1; a contract without one
    // left their MULTIPLIER empty, and their value and turnover with it.
    void usTradesHaveAMultiplierOfOneWhateverTheContract()
    {
        TradeCompany c;
        c.contract(QStringLiteral("BSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
                   QStringLiteral("1"));
        // There is no WHERE, so every contract of the company loses its multiplier, not just the
        // one added above.
        c.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET COMULTIPLIER = NULL"));
        const ImportOutcome out = c.run(c.request(QStringLiteral("BSE"), FileType::Us, tradeFixture(QStringLiteral("US_15122026.csv")), false));
        QVERIFY2(out.ok(), qPrintable(out.message));
        // The total is checked along with the filtered count, so that no further leg with another
        // multiplier can go unnoticed.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 3);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE MULTIPLIER = 1")), 3);
    }

    // A report the readers refuse leaves the day as it was, and says which line.
    void badInput_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray heading = "Account,Order,Side,Segment,Route,Status,Qty,Contract,Price,Limit,Order,Trade\n";
        const QByteArray nse = "C001,91,Buy,NSECDS,,,5,USDINR 29DEC26,83.25,,91,8101,,,12/29/2026\n";
        const QByteArray us = "15/12/26,x,BSE-CD,C001,1,5,USDINR,83.25,FUTCUR,29/12/26\n";
        // A heading alone used to be "File Successfully Imported".
        QTest::newRow("Kex: a heading alone was imported successfully") << "NSE" << FileType::Kex << heading << "holds no fills";
        QTest::newRow("Kex: short fill line") << "NSE" << FileType::Kex << heading + "C001,91,Buy,NSECDS,,,5\n" << "Line 2";
        // QByteArray::replace changes its object in place, so each case alters a copy and the good
        // line stays as it is for the next.
        QTest::newRow("Kex: quantity not a number") << "NSE" << FileType::Kex << heading + QByteArray(nse).replace(",5,", ",5x,")
                                                    << "Line 2";
        QTest::newRow("Kex: contract without an expiry") << "NSE" << FileType::Kex
                                                         << heading + QByteArray(nse).replace("USDINR 29DEC26", "USDINR") << "Line 2";
        QTest::newRow("Kex SGX: line of another date") << "SGX" << FileType::Kex
                                                       << heading + "C001,9101,14/12/2026,29-12-2026,USD/INR,B,83.25,5000\n"
                                                       << "File Doesn't belong to given date";
        // At 1000 units a lot, 5500 units would be 5.5 lots.
        QTest::newRow("Kex SGX: units no whole number of lots") << "SGX" << FileType::Kex
                                                                << heading + "C001,9101,15/12/2026,29-12-2026,USD/INR,B,83.25,5500\n"
                                                                << "Line 2";
        QTest::newRow("US: empty file") << "BSE" << FileType::Us << QByteArray() << "is empty";
        QTest::newRow("US: a later line of another date") << "BSE" << FileType::Us << us + QByteArray(us).replace("15/12/26", "14/12/26")
                                                          << "Line 2 is a trade of 14-12-2026";
        QTest::newRow("US: side without a digit") << "BSE" << FileType::Us << us + QByteArray(us).replace(",1,5,", ",B,5,") << "Line 2";
        QTest::newRow("US: short line") << "BSE" << FileType::Us << us + "15/12/26,x,BSE\n" << "Line 2";
        QTest::newRow("US: a line of a megabyte") << "BSE" << FileType::Us << us + QByteArray(1024 * 1024, 'x') + "\n" << "Line 2";
        // The length 12 is given because the text holds a zero byte; without it the array would
        // end after "15/12/26,". It must be kept in step with the literal.
        QTest::newRow("US: bytes that are not text") << "BSE" << FileType::Us << us + QByteArray("15/12/26,\0\x01,", 12) << "Line 2";
    }
    void badInput()
    {
        QFETCH(QString, exchange);
        QFETCH(FileType, type);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        QTemporaryDir dir;
        // A good NSE report is imported first, so the refusal is tested against a day that already
        // has legs. With empty tables, a refusal that wiped the day's legs would pass unseen.
        QVERIFY(c.run(c.request(QStringLiteral("NSE"), FileType::Kex, tradeFixture(QStringLiteral("KEX_NSE_15122026.csv")), false)).ok());
        const QString before = fillTables(c);
        const ImportOutcome out = c.run(c.request(exchange, type, writeText(dir.path(), QStringLiteral("k.csv"), content), false));
        // The kind is checked as well as the text: the run must end as a refusal, not merely as
        // not ok.
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QCOMPARE(fillTables(c), before);
    }

    // A failure at any statement of a run leaves every table as it was.
    void failureAtAnyStatementLeavesTablesAsBefore_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("file");
        QTest::newRow("Kex NSE") << "NSE" << FileType::Kex << "KEX_NSE_15122026.csv";
        QTest::newRow("US") << "BSE" << FileType::Us << "US_15122026.csv";
    }
    void failureAtAnyStatementLeavesTablesAsBefore()
    {
        QFETCH(QString, exchange);
        QFETCH(FileType, type);
        QFETCH(QString, file);
        TradeCompany c;
        auto r = c.request(exchange, type, tradeFixture(file), false);
        r.quiet = true;
        // The lambda supplies the state that has to stay the same. The lower bound on n keeps the
        // test from passing when hardly any statement was made to fail.
        const int n = c.runFailingEachStatement(r, [&] { return fillTables(c); });
        QVERIFY(n > 5);
        // Exactly three legs at the end means that one complete import is in the table and the
        // broken-off attempts added none of their own.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 3);
    }
};

KOVRA_TEST(OrderFillReadersTest)
#include "OrderFillReadersTest.moc"
