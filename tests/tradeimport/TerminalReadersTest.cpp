/*
 * Runs trade files of two NSE formats through the import and checks what reaches the database.
 * Each test builds its own TradeCompany, hands a fixture or a written file to the import as a
 * request, then compares the ImportOutcome with rows in IMPORTLEGS, the booked tables and
 * CUCONTRACTS. Tests with refused or repeated files take row counts before the run and expect the
 * same counts after it. The database is private to a test, but KOVRA_HOME belongs to the whole
 * process, so tests that set it point it at a temporary directory and unset it after their runs.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "tradeimport/Validation.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace terminalreaderstest {

// The reader does not depend on this name: the tests also import the same format as grown.csv and
// notis.csv.
const QString kNotisFile = QStringLiteral("NOTIS_15122026.csv");

// Terminal 101 trades for C001, terminal 202 for C002.
void mapNotisTerminals(TradeCompany &c)
{
    // The empty second argument is the list type that adminNotisTerminalLists fills with A, V or
    // C. Left empty, the row ties a terminal to a client and filters nothing.
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("202"), QStringLiteral("C002"));
}

// The day's legs as "trade contract strike option price lots units side client reverse", sorted.
QStringList dayLegs(TradeCompany &c)
{
    QStringList out;
    // UNIT holds the lots and TRN_QTY the units, so trade 3001 prints 5 and then 5000. Sales are
    // negative in both, with side 2. Exchange, trade time and order time follow the reverse code
    // at the end of the row.
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRADEPRICE, UNIT, TRN_QTY, "
                                         "BUYSELLIND, CLIENTCODE, REVERSECODE, EXCHANGE, TRADE_TIME, ORDER_TIME FROM {IMPORTLEGS}"));
    // The first arg() call fills %1 to %9 together, which leaves %10 to %13 for the second. An
    // empty column still keeps its separators, so a leg without a reverse code shows two blanks
    // before NSE.
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13")
                   .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.text(3), q.decimal(4).toString(),
                        q.decimal(5).toString(), q.decimal(6).toString(), q.text(7), q.text(8))
                   .arg(q.text(9), q.text(10), q.text(11), q.text(12));
    // The query has no ORDER BY, so sorting here is what makes the comparison stable. The trade
    // number leads the text and has four digits in the expected rows, so they come out in trade
    // order.
    out.sort();
    return out;
}

// Compares row counts only, so a row changed in place does not show. Where that matters, as in
// adminNotisBadInput, dayLegs is compared as well.
QString everything(TradeCompany &c)
{
    return QStringLiteral("%1 %2 %3")
        .arg(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")))
        .arg(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")))
        .arg(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")));
}

// One Admin NOTIS line of 27 fields.
QByteArray notisLine(const char *tradeNo, const char *qty, const char *price, const char *date = "15 Dec 2026")
{
    // The date fills both the trade date and the trade time, while the order time stays on 15 Dec
    // 2026. Tests swap single fields by searching for ",X1," or ",101,", so those literals must
    // stay unique in the line. The last comma makes the empty 27th field.
    return QByteArray(tradeNo) + ",11,FUTCUR,USDINR,29 DEC 2026,,XX,,,,,101,,1," + qty + "," + price + ",,X1,90871,,,"
        + date + "," + date + " 10:15:23,1000000000022345,,15 Dec 2026 10:14:02,\n";
}

} // namespace terminalreaderstest
using namespace terminalreaderstest;

// Qt Test calls the private slots one by one, and a slot ending in _data supplies the rows for the
// slot of the same name. No test relies on rows that another one left behind.
class TerminalReadersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows the Admin NOTIS file gives, and what a second import of it (or
    // of the exchange's own file holding the same trades) adds: nothing.
    void adminNotisFile()
    {
        TradeCompany c;
        mapNotisTerminals(c);
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        auto r = c.request(QStringLiteral("NSE"), FileType::AdminNotis, tradeFixture(kNotisFile));
        // The broker code comes from the request, not the file, and is expected as the reverse
        // code of each leg.
        r.brokerCode = QStringLiteral("C100");
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.reader, QStringLiteral("NSENOTISImport"));
        // Status 16 (3003) and the trade of no terminal (3004) are left out;
        // prices keep their four places; an empty option type or XX is a future.
        QCOMPARE(dayLegs(c),
                 QStringList({"3001 FUTCURUSDINR29DEC2026 0 FX 83.2525 5 5000 1 C001 C100 NSE 10:15:23 10:14:02",
                              "3002 FUTCURUSDINR29DEC2026 0 FX 83.26 -3 -3000 2 C002 C100 NSE 10:16:00 10:15:59",
                              "3005 OPTCURUSDINR29DEC2026 84.25 CE 0.1275 4 4000 1 C001 C100 NSE 10:19:00 10:18:30",
                              "3006 FUTCURJPYINR29DEC2026 0 FX 55.5025 -1 -100000 2 C001 C100 NSE 10:20:00 10:19:30"}));
        // IMP_FLAG 'Y' marks a leg as booked, so this asks that none of the four was left waiting.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG = 'Y'")), 4);
        // A leg is booked twice, once for the client and once for the opposite side, so 4 legs
        // give 8 rows.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 8);
        // The new contracts of the file, with the lot and multiplier of their currency.
        auto q = c.db().query(QStringLiteral("SELECT CONTNAME, MKTLOT, COMULTIPLIER FROM {CUCONTRACTS} WHERE EXCHANGE = 'NSE' "
                                             "AND CONTNAME IN ('OPTCURUSDINR29DEC2026', 'FUTCURJPYINR29DEC2026') ORDER BY 1"));
        QStringList contracts;
        while (q.next())
            contracts << q.text(0) + QLatin1Char(' ') + q.decimal(1).toString() + QLatin1Char(' ') + q.decimal(2).toString();
        // The lot also drives the units in the legs: trade 3006 sells 1 lot of JPYINR, and with a
        // lot of 100000 that is the -100000 expected above.
        QCOMPARE(contracts, QStringList({"FUTCURJPYINR29DEC2026 100000 0.01", "OPTCURUSDINR29DEC2026 1000 1"}));

        const QString before = everything(c);
        const ImportOutcome again = c.run(r);
        // Trades already held count as rejected without changing the day. The number is 4, not 6,
        // because 3003 and 3004 are skipped before that and are not counted.
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(4));
        QCOMPARE(everything(c), before);
        // The exchange's own trade file with trade 3001 adds nothing either.
        const QByteArray ftp = "3001,11,USDINR,FUTCUR,29 Dec 2026,0,XX,,,,101,1,1,5,83.2525,,X1,90871,,15 Dec 2026 10:15:23,"
                               "15 Dec 2026 10:15:23,1000000000022345,,15 Dec 2026 10:14:02,\n";
        // This format orders its fields differently, with the symbol ahead of the instrument, so
        // the trade has to be recognised by its values and not by its text.
        const ImportOutcome sister = c.run(c.request(QStringLiteral("NSE"), FileType::FtpFile,
                                                     writeText(dir.path(), QStringLiteral("ftp.txt"), ftp), false));
        QCOMPARE(sister.imported, qint64(0));
        QCOMPARE(sister.rejected, qint64(1));
        QCOMPARE(everything(c), before);
        // The grown file adds only its new trade; a trade that differs only in
        // its quantity is a new one.
        QFile grown(QDir(dir.path()).filePath(QStringLiteral("grown.csv")));
        QFile::copy(tradeFixture(kNotisFile), grown.fileName());
        // QFile::copy carries the permissions over, so a copy of a read-only fixture could not be
        // opened for appending without this.
        QVERIFY(grown.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(grown.open(QIODevice::Append));
        // Trade 3001 is already held with 5 lots. This line has 6 at the same price, so the trade
        // number alone must not decide what is a duplicate.
        grown.write(notisLine("3001", "6", "83.2525"));
        // Closing writes out the buffered line; the import opens the file by name and would
        // otherwise miss it.
        grown.close();
        const ImportOutcome more = c.run(c.request(QStringLiteral("NSE"), FileType::AdminNotis, grown.fileName()));
        qunsetenv("KOVRA_HOME");
        QVERIFY2(more.ok(), qPrintable(more.message));
        QCOMPARE(more.imported, qint64(1));
        // One new leg adds its two sides: 8 + 2 = 10.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 10);
    }

    // An apostrophe of the Admin NOTIS file is read as a blank: the client id
    // O'NEIL is O NEIL (it was kept, and matched no client).
    void adminNotisApostropheIsABlank()
    {
        TradeCompany c;
        // No terminal is mapped in this test. With TRFMAIN at 'N' the run is still expected to
        // succeed and keep the leg, whereas adminNotisBadInput expects a blank client to cancel
        // the transfer.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
        QTemporaryDir dir;
        QByteArray line = notisLine("3101", "2", "83.25");
        // The commas on both sides make the replacement hit the whole client field.
        line.replace(",X1,", ",O'NEIL,");
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::AdminNotis,
                                                  writeText(dir.path(), QStringLiteral("notis.csv"), line)));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT ORGCLIENTID FROM {IMPORTLEGS}")).toString(), QStringLiteral("O NEIL"));
    }

    // The web export carries its clients and its quantities in units; a
    // second import of it, or the terminal file's copy of its trade, adds nothing.
    void webExportFile()
    {
        TradeCompany c;
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        const auto r = c.request(QStringLiteral("NSE"), FileType::VantelWeb, tradeFixture(QStringLiteral("VANWEB_15122026.csv")));
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.reader, QStringLiteral("VANWEBImport"));
        // The line of no trading member (4003) is left out; XX and an empty
        // option type stay as written.
        QCOMPARE(dayLegs(c),
                 QStringList({"4001 FUTCURUSDINR29DEC2026 0 XX 83.2525 5 5000 1 C001  NSE 10:30:05 10:30:01",
                              "4002 OPTCURUSDINR29DEC2026 84.25 CE 0.1275 -3 -3000 2 C002  NSE 10:31:05 10:31:01",
                              "4004 FUTCUREURUSD29DEC2026 0  1.0855 2 2000 1 C002  NSE 10:33:05 10:33:01"}));
        // The export's heading, spelled out in webExportBadInput_data, has no column for the
        // instrument type or the trade status, so the reader has to supply both.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE CPCODE = 'CP01' AND INSTRUMENT_TYPE = 'OPTCUR' "
                                        "AND TRADESTATUS = '11'")), 1);
        // The trade of a custodial participant is booked to the custodian's table.
        QCOMPARE(c.booked(QStringLiteral("CUCTRNMAST")), QStringList({"4002 BRK01 3000 3 1", "4002 C002 -3000 -3 2"}));
        // Three legs make 6 booked rows. The 2 rows of trade 4002 went to CUCTRNMAST, which leaves
        // 4 here.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 4);

        const QString before = everything(c);
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(3));
        // The same trade as 4001, but given as 5 lots where the web export gave 5000 units. The
        // stored leg also has option type XX where the Admin NOTIS reader writes FX, so the
        // duplicate match has to hold across both differences.
        const QByteArray notis = "4001,11,FUTCUR,USDINR,29 DEC 2026,,XX,,,,,101,,1,5,83.2525,,C001,90871,,,15 Dec 2026,"
                                 "15 Dec 2026 10:30:05,1000000000032345,,15 Dec 2026 10:30:01,\n";
        const ImportOutcome sister = c.run(c.request(QStringLiteral("NSE"), FileType::AdminNotis,
                                                     writeText(dir.path(), QStringLiteral("notis.csv"), notis)));
        qunsetenv("KOVRA_HOME");
        QCOMPARE(sister.imported, qint64(0));
        QCOMPARE(sister.rejected, qint64(1));
        QCOMPARE(everything(c), before);
    }

    // A web export the reader refuses leaves the day as it was.
    void webExportBadInput_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray header = "Trade Date,Order Time,Trade Time,Trade No,Order No,Client Code,CP Code,TM Id,Symbol,"
                                  "Expiry Date,Strike Price,Option Type,Contract,Quantity,Trade Price,Net Price,Lots\n";
        // The quantity is in units and the lots stand last: 5000 units are 5 lots of 1000.
        const QByteArray good = "15-Dec-2026,10:30:01,10:30:05,4101,1000000000042345,C001,,90871,USDINR,29-DEC-2026,,XX,"
                                "FUTCURUSDINR29DEC2026,5000,83.25,83.25,5\n";
        QTest::newRow("only the heading") << header << "is empty";
        // replace() changes the array it is called on, so each case works on a copy of the good
        // line.
        QTest::newRow("another date") << header + QByteArray(good).replace("15-Dec-2026", "14-Dec-2026")
                                      << "File Doesn't belong to given date";
        // The bad line gets its own trade number, so it cannot be taken for a duplicate of the
        // good one. A single rejected line aborts the import, and the good line before it must not
        // stay either.
        QTest::newRow("quantity not a number") << header + good + QByteArray(good).replace(",5000,", ",5k,").replace("4101", "4102")
                                               << "import Aborted\n1 records were rejected";
        QTest::newRow("client code too long") << header + QByteArray(good).replace(",C001,", ",C0000000000001,")
                                              << "import Aborted\n1 records were rejected";
    }
    void webExportBadInput()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        const QString before = everything(c);
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::VantelWeb,
                                                  writeText(dir.path(), QStringLiteral("web.csv"), content)));
        // Unset before the checks, because a failing check returns from the slot at once and would
        // leave later tests with the path of a deleted directory.
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QCOMPARE(everything(c), before);
    }

    // "Calculate Brokerage" used to show its caption and price nothing after
    // this file: the clients of the trades it booked are priced inside the import.
    void adminNotisPricesWhatItBooks()
    {
        TradeCompany c;
        mapNotisTerminals(c);
        auto r = c.request(QStringLiteral("NSE"), FileType::AdminNotis, tradeFixture(kNotisFile));
        r.calculateBrokerage = true;
        r.quiet = true;
        QStringList priced;
        // The run is built directly so that its two callbacks can be replaced: recalculation does
        // nothing, and brokerage only notes what it was asked to price.
        ImportRun run(c.db(), {});
        run.setRecalculation([](db::Database &, const ImportRequest &) {});
        run.setBrokerage([&](db::Database &, const QString &table, const QString &client, const QDate &, const QString &x) {
            priced << QStringLiteral("%1 %2 %3").arg(table, client, x);
        });
        const ImportOutcome out = run.run(r, {});
        QVERIFY2(out.ok(), qPrintable(out.message));
        // Pricing goes by client, not by trade: C001 has three trades (3001, 3005 and 3006) and is
        // still priced once.
        QCOMPARE(priced, QStringList({"CUTRNMAST C001 NSE", "CUTRNMAST C002 NSE"}));
        QCOMPARE(out.brokerageClients, qint64(2));
    }

    // A contract the day's legs name and the exchange lacks is added with the
    // lot and multiplier of its currency.
    void newContracts_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("added"); // "lot multiplier", or empty: none added
        QTest::newRow("JPYINR") << "JPYINR" << "100000 0.01";
        // Only JPYINR gets the large lot with the small multiplier; a symbol that merely ends in
        // JPY keeps 1000 and 1.
        QTest::newRow("USDJPY") << "USDJPY" << "1000 1";
        QTest::newRow("GBPUSD") << "GBPUSD" << "1000 1";
        QTest::newRow("EURINR") << "EURINR" << "1000 1";
        QTest::newRow("10YGS7") << "10YGS7" << "2000 1";
        QTest::newRow("held on NSE: none") << "USDINR" << "";
        QTest::newRow("held on MCX only: added for NSE") << "GBPINR" << "1000 1";
    }
    void newContracts()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, added);
        TradeCompany c;
        const QDate expiry(2026, 12, 29);
        // The same contract on another exchange must not count as held, so GBPINR is still
        // expected to be added for NSE.
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("GBPINR"), expiry, 1000, QStringLiteral("1"));
        const QString name = masters::contractName(QStringLiteral("FUTCUR"), symbol, expiry);
        // Two legs of the contract, one of them booked already.
        for (const char *flag : {"Y", ""})
            c.db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, "
                                       "EXPIRYDATE, SECURITYNAME, IMP_FLAG) VALUES ('NSE', ?, ?, 'FUTCUR', ?, ?, ?, ?)"),
                        {TradeCompany::kDate, TradeCompany::kDate, symbol, expiry, name, QString::fromLatin1(flag)});
        // The path is empty because OpenCont works from the legs inserted above and reads no file.
        const auto r = c.request(QStringLiteral("NSE"), FileType::AdminNotis, QString());
        ImportOutcome out;
        ImportContext ctx(c.db(), r, {}, out);
        const int before = c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}"));
        // The result counts contracts, not legs: two legs name this one, yet at most 1 is added.
        QCOMPARE(OpenCont(ctx), added.isEmpty() ? 0 : 1);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")), before + (added.isEmpty() ? 0 : 1));
        auto q = c.db().query(QStringLiteral("SELECT MKTLOT, COMULTIPLIER, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE FROM {CUCONTRACTS} "
                                             "WHERE EXCHANGE = 'NSE' AND CONTNAME = ?"),
                              {name});
        // A row is expected in every case, since a contract that was not added is one NSE already
        // held. The second next() below makes sure there is no duplicate.
        QVERIFY(q.next());
        if (!added.isEmpty()) {
            QCOMPARE(q.decimal(0).toString() + QLatin1Char(' ') + q.decimal(1).toString(), added);
            QCOMPARE(q.text(2) + q.text(3), QStringLiteral("FUTCUR") + symbol);
            QCOMPARE(q.date(4), expiry);
        }
        QVERIFY(!q.next());
    }

    // A file the reader refuses leaves the day as it was, and says which line.
    void adminNotisBadInput_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray good = notisLine("3001", "5", "83.25");
        QTest::newRow("file of another date") << notisLine("3001", "5", "83.25", "14 Dec 2026")
                                              << "File Doesn't belong to given date";
        // The first line carries the right date, so this case shows that the check covers later
        // lines too, and that the message gives the line number and the date found.
        QTest::newRow("a later trade of another date") << good + notisLine("3002", "5", "83.25", "14 Dec 2026")
                                                       << "Line 2 is a trade of 14-12-2026";
        // Lines the bulk loader refused used to go missing without a word.
        QTest::newRow("quantity not a number") << good + notisLine("3002", "5x", "83.25")
                                               << "import Aborted\n1 records were rejected";
        QTest::newRow("short line") << good + QByteArray("3002,11,FUTCUR\n") << "import Aborted\n1 records were rejected";
        // The quote opens before X1 and never closes, so the commas after it no longer separate
        // fields.
        QTest::newRow("quotes left open") << good + QByteArray(notisLine("3002", "5", "83.25")).replace(",X1,", ",\"X1,")
                                          << "import Aborted\n1 records were rejected";
        QTest::newRow("empty file") << QByteArray() << "is empty";
        QTest::newRow("a line of a megabyte") << good + QByteArray(1024 * 1024, 'x') + "\n" << "import Aborted";
        // The length has to be given because the literal contains zero bytes; without it the array
        // would end after "3001,". The 9 bytes are five of text, three binary ones and a comma. No
        // newline follows, so they run into the start of the good line.
        QTest::newRow("bytes that are not text") << QByteArray("3001,\0\0\x01,", 9) + good << "import Aborted";
        // Terminal 303 is not mapped to a client. The line itself is well formed, so the refusal
        // comes from the missing account and not from a rejected record.
        QTest::newRow("client without an account") << notisLine("3009", "5", "83.25").replace(",101,", ",303,")
                                                   << "Blank Client Code Exist! Transfer is Cancelled";
    }
    void adminNotisBadInput()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        mapNotisTerminals(c);
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        // The day holds an earlier import.
        QVERIFY(c.run(c.request(QStringLiteral("NSE"), FileType::AdminNotis, tradeFixture(kNotisFile))).ok());
        const QString before = everything(c);
        // Equal counts could hide legs that were deleted and written again with other values, so
        // the contents are kept too.
        const QStringList legsBefore = dayLegs(c);
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::AdminNotis,
                                                  writeText(dir.path(), QStringLiteral("notis.csv"), content)));
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        // Only an abort over rejected records promises a reject file; the date, empty file and
        // blank client refusals are not checked for one.
        if (out.message.startsWith(QStringLiteral("import Aborted")))
            QVERIFY(QFile::exists(out.rejectFile));
        QCOMPARE(everything(c), before);
        QCOMPARE(dayLegs(c), legsBefore);
    }

    // The terminal lists choose the trades: user ids without their leading
    // zeros, client codes as stored, CTCL ids without their leading zeros.
    void adminNotisTerminalLists_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("ctcl");
        QTest::addColumn<QStringList>("trades");
        // Even with no list, 3003 and 3004 stay out, because of status and terminal.
        QTest::newRow("no list: every trade of a terminal") << "" << "" << "" << QStringList({"3001", "3002", "3005", "3006"});
        QTest::newRow("user 00202") << "A" << "00202" << "" << QStringList({"3002"});
        QTest::newRow("client C002") << "V" << "C002" << "" << QStringList({"3002"});
        // The CTCL id goes into its own argument and the code stays empty; the leading zero must
        // be dropped for it to match trade 3002.
        QTest::newRow("CTCL id with leading zeros") << "C" << "" << "0111122223333001" << QStringList({"3002"});
    }
    void adminNotisTerminalLists()
    {
        QFETCH(QString, type);
        QFETCH(QString, code);
        QFETCH(QString, ctcl);
        QFETCH(QStringList, trades);
        TradeCompany c;
        mapNotisTerminals(c);
        // The list entry comes on top of the mapping, which still gives the trades their clients.
        // With an empty type nothing is added, as such a row would be one more mapping.
        if (!type.isEmpty())
            c.terminal(QStringLiteral("NSE"), type, code, {}, {}, ctcl);
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::AdminNotis, tradeFixture(kNotisFile)));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QStringList got;
        auto q = c.db().query(QStringLiteral("SELECT TRADENO FROM {IMPORTLEGS} ORDER BY TRADENO"));
        while (q.next())
            got << q.text(0);
        QCOMPARE(got, trades);
    }
};

// Q_OBJECT in a .cpp file needs its moc output included after the class; without that the class
// has no meta-object code and does not link.
KOVRA_TEST(TerminalReadersTest)
#include "TerminalReadersTest.moc"
