/*
 * Imports the four USE terminal files into a fresh TradeCompany and checks the rows, the priced
 * clients, the refusals and the state left after a failure. Each test takes its cases from the
 * slot of the same name ending in _data, which hands over a UseFile that requestOf turns into an
 * ImportRequest. useTables and useLegs read the database before and after a run, which shows
 * whether a run that must change nothing did so. KOVRA_HOME is shared by the whole process, so
 * each test points it at its own temporary directory before the first run and unsets it
 * afterwards.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace useterminaltest {

// The day's USE legs as "trade contract strike option price lots units side client tmid", sorted.
QStringList useLegs(TradeCompany &c)
{
    QStringList out;
    // UNIT holds the lots and TRN_QTY the units, both negative for a sale: 3 lots sold at 1000
    // units a lot read "-3 -3000" with side 2.
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRADEPRICE, UNIT, TRN_QTY, "
                                         "BUYSELLIND, CLIENTCODE, TMID FROM {IMPORTLEGS}"));
    // One call of QString::arg takes at most nine strings, so the tenth value goes into a second
    // call, which fills the %10 that is left.
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                   .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.text(3), q.decimal(4).toString(),
                        q.decimal(5).toString(), q.decimal(6).toString(), q.text(7), q.text(8))
                   .arg(q.text(9));
    // The query has no ORDER BY; the text sort fixes the order, and expected lists must be written
    // in that same order.
    out.sort();
    return out;
}

// Joins the row counts of four tables into one string that can be compared before and after a run.
// A value changed inside an existing row does not show here, so badInput compares useLegs as well.
QString useTables(TradeCompany &c)
{
    QStringList parts;
    for (const char *t : {"IMPORTLEGS", "CUTRNMAST", "CUCTRNMAST", "CUCONTRACTS"})
        parts << QString::number(c.count(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(t))));
    return parts.join(QLatin1Char(' '));
}

// One kind of terminal file as a test case. The flag speedy goes into the request as it is and is
// set for kSingle alone; file is the name of a fixture.
struct UseFile {
    FileType type;
    bool speedy;
    const char *file;
};
const UseFile kSingle{FileType::TradeTxt, true, "USE_TRADE_15122026.txt"};
const UseFile kOmni{FileType::OmniSys, false, "OMNI_15122026.txt"};
const UseFile kManual{FileType::Manual, false, "MANUAL_15122026.csv"};
const UseFile kNow{FileType::NowFile, false, "NOW_15122026.txt"};

// Without a path the request reads the fixture named by the UseFile; badInput passes the path of a
// file it has written itself, and type and speedy still come from the UseFile.
ImportRequest requestOf(TradeCompany &c, const UseFile &f, const QString &path = {})
{
    return c.request(QStringLiteral("USE"), f.type, path.isEmpty() ? tradeFixture(QString::fromLatin1(f.file)) : path, f.speedy);
}

} // namespace useterminaltest
using namespace useterminaltest;
// Needed for addColumn and QFETCH to carry a UseFile, and it has to stand at global scope, outside
// the namespace of the type.
Q_DECLARE_METATYPE(useterminaltest::UseFile)

class UseTerminalReadersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The four USE terminal files hold the same three trades: each gives the
    // same rows, and a trade one of them imported is not imported again by
    // the file itself or by a sister.
    void useTerminalFiles_data()
    {
        QTest::addColumn<UseFile>("file");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<UseFile>("sister");
        // The sisters form a ring, single to NOW to manual to OmniSys and back to single, so each
        // file is also tried once as the second import.
        QTest::newRow("single terminal") << kSingle << "USEimportTXT" << kNow;
        QTest::newRow("OmniSys") << kOmni << "USEimportOMNI" << kSingle;
        QTest::newRow("manual") << kManual << "USEimport_Manual" << kOmni;
        QTest::newRow("NOW") << kNow << "USE_NOW" << kManual;
    }
    void useTerminalFiles()
    {
        QFETCH(UseFile, file);
        QFETCH(QString, reader);
        QFETCH(UseFile, sister);
        TradeCompany c;
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        const ImportOutcome out = c.run(requestOf(c, file));
        QVERIFY2(out.ok(), qPrintable(out.message + out.missingCodes.join(QLatin1Char('|'))));
        QCOMPARE(out.reader, reader);
        // The spread, the other instrument and the line without a trade
        // number are left out; the own trade takes the pro account; the
        // instrument of a contract code is the currency future or option.
        QCOMPARE(useLegs(c), QStringList({"7001 FUTCURUSD29DEC2026 0 FX 83.2525 5 5000 1 C001 90871",
                                          "7002 FUTCURUSD29DEC2026 0 FX 83.26 -3 -3000 2 C002 90871",
                                          "7003 OPTCURUSD29DEC2026 84.25 CE 0.1275 4 4000 1 PRO01 90871"}));
        // This order number has 21 digits, more than a 64-bit integer holds, and a double would
        // lose its last digits; it must come through the import unchanged.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT ORDERNO FROM {IMPORTLEGS} WHERE TRADENO = 7001")).toString(),
                 QStringLiteral("100000000000000000071"));
        // Each trade gives two rows here, so three trades make 6.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 6);

        const QString before = useTables(c);
        // All three trades count as rejected and none as imported, whichever reader sees them the
        // second time.
        for (const UseFile &again : {file, sister}) {
            const ImportOutcome repeat = c.run(requestOf(c, again));
            QCOMPARE(repeat.imported, qint64(0));
            QCOMPARE(repeat.rejected, qint64(3));
            QCOMPARE(useTables(c), before);
        }
        qunsetenv("KOVRA_HOME");
    }

    // "Calculate Brokerage" prices the clients of every USE file; the NOW
    // file used to count its clients and price none of them.
    void brokerageOfEveryFile_data()
    {
        QTest::addColumn<UseFile>("file");
        QTest::newRow("NOW priced nothing") << kNow;
        QTest::newRow("OmniSys") << kOmni;
        QTest::newRow("single terminal") << kSingle;
    }
    void brokerageOfEveryFile()
    {
        QFETCH(UseFile, file);
        TradeCompany c;
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        // Direct transfer is switched off, so the prices asked for here come from the import
        // itself.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N' WHERE EXCHANGE = 'USE'"));
        auto r = requestOf(c, file);
        r.calculateBrokerage = true;
        r.quiet = true;
        QStringList priced;
        ImportRun run(c.db(), {});
        // The callback stands in for the real calculation and only notes whom it was asked to
        // price. It must be set before the run.
        run.setBrokerage([&](db::Database &, const QString &, const QString &client, const QDate &, const QString &x) {
            priced << client + QLatin1Char(' ') + x;
        });
        const ImportOutcome out = run.run(r, {});
        // Unset before the checks, because a failed check returns from the function at once.
        qunsetenv("KOVRA_HOME");
        QVERIFY2(out.ok(), qPrintable(out.message));
        priced.sort();
        // The whole list is compared, so a client priced twice fails the test just as a client
        // left out does.
        QCOMPARE(priced, QStringList({"C001 USE", "C002 USE", "PRO01 USE"}));
    }

    // A file the readers refuse leaves the day as it was, and says which line.
    void badInput_data()
    {
        QTest::addColumn<UseFile>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The line starts without its trade number, so each case puts 7101 or 7102 in front and
        // can build two different trades from it.
        const QByteArray omni = ",,,USDFUT,29DEC2026,,,,,,,,90871,U1,C001,,1,5,83.25,,,,,,15 DEC 2026 10:15:23,15 DEC 2026 10:15:20,91\n";
        const QByteArray single = "7101,11,USD,FUTCUR,29 DEC 2026,,,,,,,,1,5,83.25,1,C001-U1,90871,,15 Dec 2026 10:15:23,"
                                  "15 Dec 2026 10:15:20,91,,\n";
        // replace changes a QByteArray in place, so it works on a copy and leaves the base line
        // intact for the next case. A wrong date on the first line refuses the file as a whole; on
        // a later line the message names that line.
        QTest::newRow("OmniSys: file of another date") << kOmni << "7101" + QByteArray(omni).replace("15 DEC", "14 DEC")
                                                       << "File Doesn't belong to given date";
        QTest::newRow("OmniSys: a later line of another date was imported under it")
            << kOmni << "7101" + omni + "7102" + QByteArray(omni).replace("15 DEC", "14 DEC") << "Line 2 is a trade of 14-12-2026";
        QTest::newRow("OmniSys: short line") << kOmni << "7101" + omni + "7102,,,USDFUT\n" << "Line 2";
        QTest::newRow("OmniSys: quantity not a number") << kOmni << "7101" + omni + "7102" + QByteArray(omni).replace(",5,", ",5x,")
                                                        << "Line 2";
        QTest::newRow("OmniSys: a line of a megabyte") << kOmni << "7101" + omni + QByteArray(1024 * 1024, 'x') + "\n" << "Line 2";
        QTest::newRow("OmniSys: empty file") << kOmni << QByteArray() << "is empty";
        QTest::newRow("manual: heading only") << kManual << QByteArray("Col0,Col1\n") << "is empty";
        QTest::newRow("NOW: blank client account") << kNow
                                                   << QByteArray("7101,11,USD,CF,29DEC2026,,XX,,,,U1,,1,5,83.25,,,90871,,"
                                                                 "15 DEC 2026 10:15:23,,91,,15 DEC 2026 10:15:20\n")
                                                   << "Line 1";
        // The first line is good and the second is not: one rejected record is enough to abort the
        // import of both.
        QTest::newRow("single terminal: price not a number") << kSingle << single + QByteArray(single).replace("83.25", "8x").replace("7101", "7102")
                                                             << "import Aborted\n1 records were rejected";
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end: 5 bytes for "7102,", two zeros, one \x01 and a comma make 9.
        QTest::newRow("single terminal: bytes that are not text") << kSingle << QByteArray("7102,\0\0\x01,", 9) + single
                                                                  << "import Aborted";
        QTest::newRow("single terminal: client without an account") << kSingle << QByteArray(single).replace("C001-U1", "NOBODY-U1")
                                                                    << "Blank Client Code Exist! Transfer is Cancelled";
    }
    void badInput()
    {
        QFETCH(UseFile, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        // A good import first fills the day with trades 7001 to 7003. The bad files use 7101 and
        // 7102, so a good line kept from a refused file would show up as an extra row.
        QVERIFY(c.run(requestOf(c, kSingle)).ok());
        const QString before = useTables(c);
        const QStringList legsBefore = useLegs(c);
        const ImportOutcome out = c.run(requestOf(c, file, writeText(dir.path(), QStringLiteral("t.txt"), content)));
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QCOMPARE(useTables(c), before);
        QCOMPARE(useLegs(c), legsBefore);
    }

    // A failure at any statement of a run leaves every table as it was.
    void failureAtAnyStatementLeavesTablesAsBefore_data()
    {
        QTest::addColumn<UseFile>("file");
        QTest::newRow("single terminal") << kSingle;
        QTest::newRow("NOW") << kNow;
    }
    void failureAtAnyStatementLeavesTablesAsBefore()
    {
        QFETCH(UseFile, file);
        TradeCompany c;
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        auto r = requestOf(c, file);
        r.quiet = true;
        r.calculateBrokerage = true;
        // The lambda gives the state that has to be the same after each failed attempt.
        const int n = c.runFailingEachStatement(r, [&] { return useTables(c); });
        qunsetenv("KOVRA_HOME");
        // Guards against a test that passes because hardly any statement was made to fail.
        QVERIFY(n > 10);
        // The 6 rows show that the same request went through in the end, after the failures.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 6);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the .moc file has to be included after it
// or its meta-object code would be missing at link time.
KOVRA_TEST(UseTerminalReadersTest)
#include "UseTerminalReadersTest.moc"
