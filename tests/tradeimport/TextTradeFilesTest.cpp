/*
 * Feeds text trade files through the import and checks the outcome it reports together with the
 * rows it leaves in the company's tables. A test that imports builds its own TradeCompany, maps
 * terminals to clients, makes a request for an exchange, a file type and a path, runs it, and then
 * compares the legs and table counts with those expected. Most inputs are stored fixtures, taken
 * whole or with a few bytes replaced so that one thing about them is wrong. Refusals are checked
 * by taking the table counts before the run and comparing them afterwards, so the baseline has to
 * be read after all setup. Two tests near the end call the parsing helpers for lots and dates
 * directly and need no company.
 */
#include "PlainSqlite.h"
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "core/WholeNumber.h"

#include "tradeimport/TextTradeFiles.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace texttradefilestest {

// Terminals 101 and 202 trade for C001 and C002 on NSE; terminal 201 for C003 on MCX.
void mapTextTerminals(TradeCompany &c)
{
    // The second argument is the list type. It is left empty here, so these rows only tie a
    // terminal to its client; terminalLists adds a row with a type to narrow what an import takes.
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("202"), QStringLiteral("C002"));
    c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("201"), QStringLiteral("C003"));
    // USE repeats the NSE mapping so that the same file imported for USE gives the same clients,
    // and the expected legs differ in the exchange alone.
    c.terminal(QStringLiteral("USE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
    c.terminal(QStringLiteral("USE"), {}, QStringLiteral("202"), QStringLiteral("C002"));
    // The MCX trades need this contract: mcxBackOfficeRefusalsKeepNothing deletes it again and the
    // import is then refused. Its 1000 is the size behind the expected units, so 5 lots of trade
    // 7001 become 5000.
    c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
               QStringLiteral("1"));
    // A rate for the day of USDJPY, the pair of trade 6004 in the fill report.
    c.db().exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDJPY', 155.2)"), {TradeCompany::kDate});
}

// The day's legs as "trade type contract strike option price lots units side
// client slice trade-time order-time", sorted.
QStringList textDayLegs(TradeCompany &c)
{
    QStringList out;
    // The query has no ORDER BY, so the rows may come in any order; the sort at the end makes the
    // result comparable.
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, INSTRUMENT_TYPE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRADEPRICE, UNIT, "
                                         "TRN_QTY, BUYSELLIND, CLIENTCODE, IMP_EXCHANGE, EXCHANGE, TRADE_TIME, ORDER_TIME FROM {IMPORTLEGS}"));
    // The first arg call fills the nine lowest places, %1 to %9, and the second the five left, %10
    // to %14. Empty values keep their separating blanks: a leg with no client and no times ends in
    // "1  NSE/NSE  ", and the expected texts must carry those blanks too.
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11/%12 %13 %14")
                   .arg(q.text(0), q.text(1), q.text(2), q.decimal(3).toString(), q.text(4), q.decimal(5).toString(),
                        q.decimal(6).toString(), q.decimal(7).toString(), q.text(8))
                   .arg(q.text(9), q.text(10), q.text(11), q.text(12), q.text(13));
    // This is a text sort, so a list of expected legs must be written in text order. The trade
    // numbers come first and have equal length within each file, which makes that the order of the
    // numbers as well.
    out.sort();
    return out;
}

// Counts whole tables, with no filter on day or exchange, so a row added anywhere in them shows. A
// row changed in place does not; where that matters, compare textDayLegs as well, as badLines
// does. Contracts are counted so that a refused import cannot leave new ones behind unnoticed.
QString daySizes(TradeCompany &c)
{
    return QStringLiteral("%1 %2 %3")
        .arg(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")))
        .arg(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")))
        .arg(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")));
}

// Reads the bytes without text translation, so callers can replace parts of a fixture and write it
// out again with everything else unchanged.
QByteArray fixtureText(const QString &name)
{
    QFile f(tradeFixture(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The legs shared by the files that hold the terminals' three trades, in the order textDayLegs
// returns them. A sale has side 2 and negative lots and units, as 5002 with -2 and -2000. Units
// are lots times the contract's size: 5003 has 4 lots of 100000 and so 400000.
const QStringList kTerminalLegs = {
    "5001 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.2525 5 5000 1 C001 NSE/NSE 10:15:30 10:14:05",
    "5002 OPTCUR OPTCURUSDINR29DEC2026 84.25 CE 0.1275 -2 -2000 2 C002 NSE/NSE 10:16:30 10:16:01",
    "5003 FUTCUR FUTCURJPYINR29DEC2026 0 FX 55.5025 4 400000 1 C001 NSE/NSE 10:17:30 10:17:01"};

} // namespace texttradefilestest
using namespace texttradefilestest;

// Qt Test calls each slot ending in _data first, then runs the slot of the same name once for
// every row it added. Rows share no company, since the tests build theirs inside the slot, so a
// row can be added, removed or run alone without touching the others.
class TextTradeFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each reader's file in its own layout: the legs it writes, a second
    // import of it that adds nothing, the terminals' Trade.txt holding the
    // same trades that adds nothing either, and a file of another day that
    // leaves the day as it was.
    void readerFiles_data()
    {
        // The values of a row must follow in the order and with the types of these columns, and
        // QFETCH finds them by name. Qt Test stores a plain literal as a QString, which suits the
        // exchange, file and reader columns; the date columns are QByteArray, so their values are
        // wrapped explicitly.
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QStringList>("legs");
        QTest::addColumn<int>("sisterAdds");  // legs the Trade.txt file adds after it (-1: not of the same day's legs)
        QTest::addColumn<QByteArray>("today"); // the date text of the file, replaced by another day's (empty: none)
        QTest::addColumn<QByteArray>("otherDay");
        QTest::newRow("Trade.txt") << FileType::TradeTxt << "NSE" << "Trade_15122026.txt" << "FOimportTXT" << kTerminalLegs << 0
                                   << QByteArray("15 Dec 2026") << QByteArray("14 Dec 2026");
        QTest::newRow("NOW: client before its dash") << FileType::NowFile << "NSE" << "NSENOW_15122026.txt" << "FOimportTXT_Now"
                                                     << kTerminalLegs << 0 << QByteArray("15 Dec 2026") << QByteArray("14 Dec 2026");
        QTest::newRow("NOTIS") << FileType::NotisFile << "NSE" << "NOTISTXT_15122026.txt" << "FOimportTXT_Notis" << kTerminalLegs
                               << 0 << QByteArray("15 Dec 2026") << QByteArray("14 Dec 2026");
        QTest::newRow("Fast Trade: user id before its dash") << FileType::FastTrade << "NSE" << "FASTTRD_15122026.txt"
                                                             << "FOimport_FastTrd" << kTerminalLegs << 0
                                                             << QByteArray("15 Dec 2026") << QByteArray("14 Dec 2026");
        // The Greek name kept the file's blanks ("FUTCURUSDINR29 Dec 2026"),
        // so its trades named no contract.
        QTest::newRow("Greek: contract named without blanks") << FileType::Greek << "NSE" << "GREEK_15122026.txt" << "FOimport_Greek"
                                                               << kTerminalLegs << 0 << QByteArray("15 Dec 2026")
                                                               << QByteArray("14 Dec 2026");
        // The back office's name kept the file's lower case ("futcurUSDINR...").
        QTest::newRow("back office: contract named in upper case")
            << FileType::VantelBackoffice << "NSE" << "VANTEL_15122026.txt" << "FOimport_vantel" << kTerminalLegs << 0
            << QByteArray("15 Dec 2026") << QByteArray("14 Dec 2026");
        // The only change from the NSE legs is the exchange pair. Trade.txt, imported for NSE
        // afterwards, then adds all 3 of its trades although their numbers are the same, because
        // trades held under USE are no duplicates for NSE.
        QStringList useLegs = kTerminalLegs;
        useLegs.replaceInStrings(QStringLiteral("NSE/NSE"), QStringLiteral("USE/USE"));
        QTest::newRow("back office for USE: a day of its own")
            << FileType::VantelBackoffice << "USE" << "VANTEL_15122026.txt" << "FOimport_vantel" << useLegs << 3
            << QByteArray("15 Dec 2026") << QByteArray("14 Dec 2026");
        // The fill report wrote the instrument type as FUTZEV, and its USDJPY
        // trades, compared through a lot of 100000 where the contract has
        // 1000, came in again at every import.
        QTest::newRow("fill report: FUTCUR, and USDJPY once")
            << FileType::QtImport << "NSE" << "QT_15122026.csv" << "QTImport"
            << QStringList({"5001 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.2525 5 5000 1 C001 NSE/NSE 10:15:30.1 10:15:30.1",
                            "5002 OPTCUR OPTCURUSDINR29DEC2026 84.25 PE 0.1275 -2 -2000 2 C002 NSE/NSE 10:16:30 10:16:30",
                            "6004 FUTCUR FUTCURUSDJPY29DEC2026 0 FX 155.25 -1 -1000 2 C001 NSE/NSE 10:18:30 10:18:30"})
            << 1 << QByteArray("12-15-2026") << QByteArray("12-14-2026");
        // Trade 7003 keeps PRO01 as its client because mapTextTerminals maps no user 301;
        // mcxBackOfficeMapping imports the same file with that user mapped and gets another code.
        // The month is in capitals in this file, and the replacement is case-sensitive, so the
        // date texts must be too.
        QTest::newRow("MCX back office") << FileType::VantelBackoffice << "MCX" << "MCXVANTEL_15122026.txt" << "MCXIMPORT_VANTEL"
                                         << QStringList({"7001 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.2525 5 5000 1 C003 MCX/MCX 10:15:30 10:15:30",
                                                         "7002 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.26 2 2000 1 C003 MCX/MCX 10:16:30 10:16:30",
                                                         "7003 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.27 -4 -4000 2 PRO01 MCX/MCX 10:17:30 10:17:30"})
                                         << -1 << QByteArray("15 DEC 2026") << QByteArray("14 DEC 2026");
        // Every manual trade had the trade number 11111, so the file's two
        // equal lines became one trade; the trades were filed under MCX in
        // the NSE day with B and S for their sides.
        QTest::newRow("manual file: equal lines are two trades")
            << FileType::FynMnul << "NSE" << "FYNMNUL_15122026.csv" << "fynmnul"
            << QStringList({"1 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.2525 5 5000 1  NSE/NSE  ",
                            "3 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.26 -3 -3000 2  NSE/NSE  ",
                            "4 FUTCUR FUTCURUSDINR29DEC2026 0 FX 83.2525 5 5000 1  NSE/NSE  "})
            << -1 << QByteArray() << QByteArray();
    }
    void readerFiles()
    {
        QFETCH(FileType, type);
        QFETCH(QString, exchange);
        QFETCH(QString, file);
        QFETCH(QString, reader);
        QFETCH(QStringList, legs);
        QFETCH(int, sisterAdds);
        QFETCH(QByteArray, today);
        QFETCH(QByteArray, otherDay);
        TradeCompany c;
        mapTextTerminals(c);
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        // A file of another day changes nothing.
        if (!today.isEmpty()) {
            // Taken before the refused run, on a company that has its terminals but no legs yet.
            // The altered copy keeps the fixture's file name, so the dates inside are what differs
            // from the import that succeeds below.
            const QString before = daySizes(c);
            const ImportOutcome other = c.run(c.request(exchange, type, writeText(dir.path(), file, fixtureText(file).replace(today, otherDay))));
            QCOMPARE(other.kind, ImportOutcome::Kind::Refused);
            QVERIFY2(other.message.startsWith(QStringLiteral("File Doesn't belong to given date")), qPrintable(other.message));
            QCOMPARE(daySizes(c), before);
        }
        // The same request is used for both runs below. The first of them follows the refused one
        // on the same company, so it also shows that a refusal leaves nothing that blocks the
        // right file.
        const auto r = c.request(exchange, type, tradeFixture(file));
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.reader, reader);
        QCOMPARE(out.imported, qint64(legs.size()));
        QCOMPARE(textDayLegs(c), legs);

        // From here the day holds the file's legs. Importing the file again must count every one
        // of them as rejected and leave the booked trades and contracts as they are too.
        const QString before = daySizes(c);
        // A file read again is refused as holding nothing new.
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(legs.size()));
        QCOMPARE(daySizes(c), before);
        if (sisterAdds >= 0) {
            // Always imported for NSE, whatever exchange the row used. For the fill report 1 is
            // expected: 5001 and 5002 are already in the day and 5003 is new. 5002 counts as
            // present although the fill report has it as PE and Trade.txt as CE.
            const ImportOutcome sister = c.run(c.request(QStringLiteral("NSE"), FileType::TradeTxt,
                                                         tradeFixture(QStringLiteral("Trade_15122026.txt"))));
            QCOMPARE(sister.imported, qint64(sisterAdds));
        }
        qunsetenv("KOVRA_HOME");
    }

    // A line the reader cannot take stops the import with its line named,
    // and the day keeps exactly what an earlier import gave it.
    void badLines_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The fixture's first trade, renumbered from 5001 to 5101 so that it is new to the day
        // badLines has already imported. It is a good line, and the rows put it before the bad one
        // to show that it is not kept either when a later line fails.
        const QByteArray trade = fixtureText(QStringLiteral("Trade_15122026.txt")).split('\n').first().replace("5001,", "5101,") + '\n';
        auto trade2 = [&](const QByteArray &from, const QByteArray &to) -> QByteArray {
            return trade + QByteArray(trade).replace("5101,", "5102,").replace(from, to);
        };
        QTest::newRow("short line") << FileType::TradeTxt << "NSE" << QByteArray(trade + "5102,11,FUTCUR\n") << "Line 2: the line has 3 fields";
        QTest::newRow("quantity not a number") << FileType::TradeTxt << "NSE" << trade2(",1,5,", ",1,lots,") << "Line 2: field 15 (QTY)";
        // 2147483648 is one more than a signed 32-bit number can hold; lotsOfText_data has the
        // largest that is accepted, 2147483647.
        QTest::newRow("lots past 32 bits") << FileType::TradeTxt << "NSE" << trade2(",1,5,", ",1,2147483648,") << "Line 2: field 15 (QTY)";
        QTest::newRow("price not a number") << FileType::TradeTxt << "NSE" << trade2(",83.2525,", ",83.2x,") << "Line 2: field 16";
        QTest::newRow("expiry not a date") << FileType::TradeTxt << "NSE" << trade2(",29DEC2026,", ",29XYZ2026,") << "Line 2: field 5";
        // The first line is of the right day and passes, so the date has to be tested on every
        // line and not just on the first. The message writes the date with the day first.
        QTest::newRow("a later trade of another day") << FileType::TradeTxt << "NSE" << trade2("15 Dec 2026 10:15", "14 Dec 2026 10:15")
                                                      << "Line 2 is a trade of 14-12-2026";
        // Two line ends and nothing else: blank lines do not count as content.
        QTest::newRow("empty file") << FileType::TradeTxt << "NSE" << QByteArray("\n\n") << "is empty";
        QTest::newRow("a line of a megabyte") << FileType::TradeTxt << "NSE" << QByteArray(trade + QByteArray(1024 * 1024, 'x') + "\n") << "Line 2";
        // The length 8 is needed because the text holds a zero byte. Without it the array would
        // end there, as "5102,", and the row would test a short line instead of control bytes.
        QTest::newRow("bytes that are not text") << FileType::TradeTxt << "NSE" << QByteArray(trade + QByteArray("5102,\0\x01,", 8)) << "Line 2";
        // The heading line and the first trade, renumbered to 5101. Splitting this text again and
        // taking item 1 gives the trade line, from which the next rows make their damaged second
        // trade.
        const QByteArray fill = fixtureText(QStringLiteral("QT_15122026.csv")).split('\n').mid(0, 2).join('\n').replace(",5001,", ",5101,") + '\n';
        // The copied line loses the quote before algo, so its quotes no longer pair up. The fill
        // report answers with a count of rejected records where the terminal files name the line,
        // and one bad record aborts the whole import.
        QTest::newRow("fill report: quotes left open") << FileType::QtImport << "NSE" << QByteArray(fill + QByteArray(fill.split('\n').at(1)).replace("\"algo", "algo") + '\n')
                                                       << "import Aborted\n1 records were rejected";
        // The maturity replaced here, 1483012800, counts seconds from the start of 1980 and means
        // 29-12-2026, as fillReportDates_data shows.
        QTest::newRow("fill report: maturity no number") << FileType::QtImport << "NSE" << QByteArray(fill + QByteArray(fill.split('\n').at(1)).replace(",5101,", ",5102,").replace(",1483012800,", ",next,") + '\n')
                                                         << "import Aborted\n1 records were rejected";
        QTest::newRow("fill report: heading only") << FileType::QtImport << "NSE" << QByteArray(fill.split('\n').first() + '\n') << "is empty";
        QTest::newRow("manual: a side that is no digit") << FileType::FynMnul << "NSE" << QByteArray("M1,1,x,USDINR 29DEC2026,x,x,5,83.25\nM2,S,x,USDINR 29DEC2026,x,x,5,83.25\n")
                                                         << "Line 2: field 2 (BUYSELL)";
        QTest::newRow("manual: contract without expiry") << FileType::FynMnul << "NSE" << QByteArray("M1,1,x,SGX USDINR,x,x,5,83.25\n")
                                                         << "Line 1: field 4 (CONTRACT)";
        // Empty fields count: the third is empty, and the line still has 5.
        QTest::newRow("MCX back office: short line") << FileType::VantelBackoffice << "MCX" << QByteArray("7101,11,,FUTCUR,USDINR\n")
                                                     << "Line 1: the line has 5 fields";
    }
    void badLines()
    {
        QFETCH(FileType, type);
        QFETCH(QString, exchange);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        mapTextTerminals(c);
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        // Gives the day three legs first, so that "unchanged" below means that real rows survived
        // and not merely that empty tables stayed empty.
        QVERIFY(c.run(c.request(QStringLiteral("NSE"), FileType::TradeTxt, tradeFixture(QStringLiteral("Trade_15122026.txt")))).ok());
        const QString before = daySizes(c);
        const QStringList legsBefore = textDayLegs(c);
        const ImportOutcome out = c.run(c.request(exchange, type, writeText(dir.path(), QStringLiteral("trades.txt"), content)));
        // Unset before the checks that follow, because a failing QCOMPARE or QVERIFY2 returns from
        // the slot at once.
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QCOMPARE(daySizes(c), before);
        QCOMPARE(textDayLegs(c), legsBefore);
    }

    // "QUB" read the NOTIS file's dashed dates and switched the duplicate
    // test off, so every import of the file added its trades again.
    void notisWithQubKeepsTheDuplicateTest_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::newRow("NSE") << "NSE";
        QTest::newRow("BSE: a day of its own") << "BSE";
    }
    void notisWithQubKeepsTheDuplicateTest()
    {
        QFETCH(QString, exchange);
        TradeCompany c;
        mapTextTerminals(c);
        // mapTextTerminals has no BSE rows. These give the BSE run the same users and clients; the
        // NSE run does not depend on them.
        c.terminal(QStringLiteral("BSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        c.terminal(QStringLiteral("BSE"), {}, QStringLiteral("202"), QStringLiteral("C002"));
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        // Replaces "15 Dec 2026" by "15-12-2026" throughout the fixture, the dashed form that goes
        // with the flag set below. The second run uses the same request, flag included.
        auto r = c.request(exchange, FileType::NotisFile,
                           writeText(dir.path(), QStringLiteral("notis.txt"),
                                     fixtureText(QStringLiteral("NOTISTXT_15122026.txt")).replace("15 Dec 2026", "15-12-2026")));
        r.qub = true;
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.imported, qint64(3));
        // Both exchange columns must hold the request's exchange, so the BSE run shows that the
        // NOTIS trades are filed under BSE and not under NSE.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = ? AND EXCHANGE = ?"),
                         {exchange, exchange}),
                 3);
        const QString before = daySizes(c);
        const ImportOutcome again = c.run(r);
        qunsetenv("KOVRA_HOME");
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(daySizes(c), before);
    }

    // The terminal lists of the file's exchange choose the trades: the back
    // office's and the fast terminals' user ids against codes without their
    // leading zeros, the terminal text files' as stored.
    void terminalLists_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("listType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("trades");
        QTest::newRow("Trade.txt, user 202") << FileType::TradeTxt << "Trade_15122026.txt" << "A" << "202" << QStringList({"5002"});
        // The same user with leading zeros matches nothing here, because the code is compared as
        // stored. The Fast Trade row after it gives the same code and finds trade 5002.
        QTest::newRow("Trade.txt, user 00202: none") << FileType::TradeTxt << "Trade_15122026.txt" << "A" << "00202" << QStringList();
        QTest::newRow("Fast Trade, user 00202") << FileType::FastTrade << "FASTTRD_15122026.txt" << "A" << "00202" << QStringList({"5002"});
        QTest::newRow("back office, client C002") << FileType::VantelBackoffice << "VANTEL_15122026.txt" << "V" << "C002" << QStringList({"5002"});
        // The Greek file tests its whole user field against the client list.
        QTest::newRow("Greek, client list by user field") << FileType::Greek << "GREEK_15122026.txt" << "V" << "202-g" << QStringList({"5002"});
    }
    void terminalLists()
    {
        QFETCH(FileType, type);
        QFETCH(QString, file);
        QFETCH(QString, listType);
        QFETCH(QString, code);
        QFETCH(QStringList, trades);
        TradeCompany c;
        mapTextTerminals(c);
        // One entry with a list type is enough to narrow the import to the trades that match it;
        // without such an entry the other tests get all three trades from these files.
        c.terminal(QStringLiteral("NSE"), listType, code, {});
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), type, tradeFixture(file)));
        QStringList got;
        auto q = c.db().query(QStringLiteral("SELECT TRADENO FROM {IMPORTLEGS} ORDER BY TRADENO"));
        while (q.next())
            got << q.text(0);
        QCOMPARE(got, trades);
        // An import whose list matches no trade is judged by its empty legs alone; its outcome is
        // not checked.
        if (!trades.isEmpty())
            QVERIFY2(out.ok(), qPrintable(out.message));
    }

    // An order number of 19, 20 or 21 digits (its column's), from the MCX
    // back office's file and from the NSE NOW file, is kept whole, ordered
    // by value and found by a bound number on both engines; on a company file
    // the standard shell checks, orders and finds them too, through the
    // day's legs' index. One of 22 digits is refused naming its field, line
    // and value, and nothing is kept. (A company file refused every one past
    // 9223372036854775807.)
    void longOrderNumbersAreKeptOrderedAndFound_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<QByteArray>>("given"); // the order numbers of the file's first three lines
        QTest::addColumn<QStringList>("trades");      // their trade numbers
        QTest::newRow("MCX back office") << FileType::VantelBackoffice << "MCX" << "MCXVANTEL_15122026.txt"
                                         << QList<QByteArray>{"2000000000072001", "2000000000072002", "2000000000072003"}
                                         << QStringList{"7001", "7002", "7003"};
        QTest::newRow("NSE NOW file") << FileType::NowFile << "NSE" << "NSENOW_15122026.txt"
                                      << QList<QByteArray>{"1000000000052001", "1000000000052002", "1000000000052003"}
                                      << QStringList{"5001", "5002", "5003"};
    }
    void longOrderNumbersAreKeptOrderedAndFound()
    {
        QFETCH(FileType, type);
        QFETCH(QString, exchange);
        QFETCH(QString, file);
        QFETCH(QList<QByteArray>, given);
        QFETCH(QStringList, trades);
        // Numbers of 21, 20 and 19 digits, the last being 2 to the power 63, one past the signed
        // 64-bit range. They fall in value from line to line, so sorting by value reverses the
        // file's order. Sorted as text they would come out differently, since "100..." sorts
        // before "922..." and "999...".
        const QList<QByteArray> orders{"100000000000000008001", "99999999999999999999", "9223372036854775808"};
        QByteArray text = fixtureText(file);
        for (int i = 0; i < given.size(); ++i)
            text.replace(given[i], orders[i]);
        TradeCompany c;
        mapTextTerminals(c);
        QTemporaryDir dir;

        const QString before = daySizes(c);
        const QByteArray longer = QByteArray(text).replace(orders[0], QByteArray("1").append(orders[0]));
        const ImportOutcome past = c.run(c.request(exchange, type, writeText(dir.path(), file, longer)));
        QCOMPARE(past.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(past.message.contains(QStringLiteral("Line 1")) && past.message.contains(QStringLiteral("(ORDERNO) \"1100000000000000008001\"")),
                 qPrintable(past.message));
        QCOMPARE(daySizes(c), before);

        const ImportOutcome out = c.run(c.request(exchange, type, writeText(dir.path(), file, text)));
        QVERIFY2(out.ok(), qPrintable(out.message));
        // Descending by value: the 21-digit number comes first although it begins with 1.
        QCOMPARE(c.db().texts(QStringLiteral("SELECT ORDERNO FROM {IMPORTLEGS} ORDER BY ORDERNO DESC")),
                 QStringList({"100000000000000008001", "99999999999999999999", "9223372036854775808"}));
        // The number is bound as a value made by wholeNumberValue, not as text, so this checks
        // that an equality test matches what the import stored.
        QCOMPARE(c.db().texts(QStringLiteral("SELECT TRADENO FROM {IMPORTLEGS} WHERE ORDERNO = ?"), {*wholeNumberValue(u"100000000000000008001")}),
                 QStringList{trades[0]});
        // Both bounds are themselves stored and both comparisons are strict, so only the 20-digit
        // number between them may come back.
        QCOMPARE(c.db().texts(QStringLiteral("SELECT ORDERNO FROM {IMPORTLEGS} WHERE ORDERNO > ? AND ORDERNO < ?"),
                              {*wholeNumberValue(u"9223372036854775808"), *wholeNumberValue(u"100000000000000008001")}),
                 QStringList{QStringLiteral("99999999999999999999")});
        // The rest opens the company's file with the SQLite shell, so it applies only when the
        // company is such a file.
        if (TestDb::onPostgres())
            return;
        // The shell is given the table's real name; the names in braces belong to the queries that
        // go through c.db().
        const QString found = QStringLiteral("SELECT TRADENO FROM IMPORTLEGS WHERE IMP_EXCHANGE = '%1' AND IMP_DATE = '2026-12-15' "
                                             "AND TRADENO = %2 AND ORDERNO = @o")
                                  .arg(exchange, trades[0]);
        QString error;
        // The stored form is a blob of 22 digits filled with zeros on the left, so
        // 9223372036854775808 is kept as 0009223372036854775808 and comparing bytes gives the
        // order of the values. The parameter is cast to a blob because SQLite never treats a text
        // as equal to a blob. The plan line must name all four index columns; a covering index
        // answers the query without reading the table.
        QCOMPARE(sqliteShell(c.db().source().path,
                             {QStringLiteral("PRAGMA integrity_check"), QStringLiteral("SELECT TRADENO, ORDERNO FROM IMPORTLEGS ORDER BY ORDERNO"),
                              QStringLiteral(".parameter set @o \"CAST('0100000000000000008001' AS BLOB)\""), found,
                              QStringLiteral("EXPLAIN QUERY PLAN ") + found},
                             &error),
                 QStringList({"ok", trades[2] + "|0009223372036854775808", trades[1] + "|0099999999999999999999",
                              trades[0] + "|0100000000000000008001", trades[0], "QUERY PLAN",
                              "`--SEARCH IMPORTLEGS USING COVERING INDEX IMPORTLEGS_IDX (IMP_EXCHANGE=? AND IMP_DATE=? AND TRADENO=? AND ORDERNO=?)"}));
        QCOMPARE(error, QString());
    }

    // A missing contract refuses the MCX back office's import and keeps
    // nothing of it; the day's earlier legs stay.
    void mcxBackOfficeRefusalsKeepNothing_data()
    {
        QTest::addColumn<bool>("shortName");
        QTest::addColumn<bool>("dropContract");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing contract") << false << true << "Some Contracts are Missing";
    }
    void mcxBackOfficeRefusalsKeepNothing()
    {
        QFETCH(bool, shortName);
        QFETCH(bool, dropContract);
        QFETCH(QString, message);
        TradeCompany c;
        mapTextTerminals(c);
        // An earlier leg of the day, already booked.
        c.db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADENO, ORDERNO, UNIT, TRADE_DATE, EXCHANGE, "
                                   "SECURITYNAME, IMP_FLAG) VALUES ('MCX', ?, 6999, 1, 1, ?, 'MCX', 'FUTCURUSDINR29DEC2026', 'Y')"),
                    {TradeCompany::kDate, TradeCompany::kDate});
        // Removes the contract mapTextTerminals added. With the counts compared at the end, this
        // shows that the import does not create the missing contract itself.
        if (dropContract)
            c.db().exec(QStringLiteral("DELETE FROM {CUCONTRACTS} WHERE EXCHANGE = 'MCX'"));
        if (shortName)
            c.db().exec(QStringLiteral("DELETE FROM {CUBRANCHFILE} WHERE EXCHANGE = 'MCX'"));
        // Read after the inserted leg and the deletions, so that these belong to the baseline and
        // only the import could change it.
        const QString before = daySizes(c);
        auto r = c.request(QStringLiteral("MCX"), FileType::VantelBackoffice, tradeFixture(QStringLiteral("MCXVANTEL_15122026.txt")));
        r.shortNameBasis = shortName;
        const ImportOutcome out = c.run(r);
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        QCOMPARE(daySizes(c), before);
    }

    // The MCX back office: a pro trade of a mapped user goes to the user's
    // pro account (it went to the user's client); with a transfer asked for,
    // a blank client code keeps the import's legs waiting, mapped as far as
    // the rules went, for the operator to commit (nothing used to be kept).
    void mcxBackOfficeMapping_data()
    {
        // In the first row user 301 has C004 as client and C005 as pro account, and 7003 must get
        // C005. The second row has no terminals left, so 7001 and 7002 get no code, while 7003
        // keeps PRO01 but waits with them. The booked value is 6 for three legs, so it is not a
        // count of legs.
        QTest::addColumn<bool>("mapUser301");
        QTest::addColumn<QStringList>("clients");
        QTest::addColumn<int>("booked");
        QTest::addColumn<QString>("note");
        QTest::newRow("pro trade of a mapped user to its pro account, not its client")
            << true << QStringList({"7001 C003 Y", "7002 C003 Y", "7003 C005 Y"}) << 6 << "";
        QTest::newRow("a blank client code keeps the legs waiting")
            << false << QStringList({"7001 - -", "7002 - -", "7003 PRO01 -"}) << 0 << "Blank Client Code Exist! Transfer is Cancelled";
    }
    void mcxBackOfficeMapping()
    {
        QFETCH(bool, mapUser301);
        QFETCH(QStringList, clients);
        QFETCH(int, booked);
        QFETCH(QString, note);
        TradeCompany c;
        mapTextTerminals(c);
        // Asks for the transfer on MCX. Without it a blank client code would have no transfer to
        // cancel.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'Y' WHERE EXCHANGE = 'MCX'"));
        if (mapUser301)
            c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("301"), QStringLiteral("C004"), QStringLiteral("C005"));
        else
            c.db().exec(QStringLiteral("DELETE FROM {CUBRANCHFILE} WHERE EXCHANGE = 'MCX'"));
        auto r = c.request(QStringLiteral("MCX"), FileType::VantelBackoffice, tradeFixture(QStringLiteral("MCXVANTEL_15122026.txt")));
        r.shortNameBasis = !mapUser301;
        const ImportOutcome out = c.run(r);
        // A cancelled transfer is not a refusal: the outcome is still ok, the legs stay with an
        // empty flag, and the reason is found in the notes.
        QVERIFY2(out.ok(), qPrintable(out.message));
        QStringList got;
        // Empty codes and flags are written as "-", so that "7003 PRO01 -" reads clearly as a leg
        // with a client that is not booked.
        auto q = c.db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE, IMP_FLAG FROM {IMPORTLEGS} ORDER BY TRADENO"));
        while (q.next())
            got << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1).isEmpty() ? QStringLiteral("-") : q.text(1),
                                                 q.text(2).isEmpty() ? QStringLiteral("-") : q.text(2));
        QCOMPARE(got, clients);
        QCOMPARE(int(out.booked), booked);
        if (!note.isEmpty())
            QVERIFY2(out.notes.contains(note), qPrintable(out.notes.join(QLatin1Char('|'))));
    }

    // The manual file without a trade date gives its own message, as the
    // reader names it ("Invalid Date" under "Validate" came first).
    void manualFileWithoutTradeDate()
    {
        TradeCompany c;
        auto r = c.request(QStringLiteral("NSE"), FileType::FynMnul, tradeFixture(QStringLiteral("FYNMNUL_15122026.csv")));
        // A default QDate is a null date, which stands for the date left blank. The path is valid,
        // although the expected message speaks of the path.
        r.tradeDate = QDate();
        const ImportOutcome out = c.run(r);
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QCOMPARE(out.message, QStringLiteral("Path Do Not Left Blank"));
        QCOMPARE(out.title, QStringLiteral("Message"));
    }

    // The reverse code of a client's trades: from the terminal master's
    // broker code (Trade.txt) or from the reverse-code master (NOTIS), each
    // when the company asks for it.
    void reverseCodes_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("branchFile");
        QTest::addColumn<bool>("reverseTable");
        QTest::addColumn<QStringList>("codes");
        // The trade number is always followed by a blank, so a leg without a reverse code reads
        // "5001 " and not "5001".
        const QStringList none = {"5001 ", "5002 ", "5003 "};
        QTest::newRow("Trade.txt, terminal master") << FileType::TradeTxt << "Trade_15122026.txt" << true << false
                                                    << QStringList({"5001 RV1", "5002 ", "5003 RV1"});
        // Each "not asked" row switches on the setting that belongs to the other reader, which
        // shows that a reader follows its own setting and ignores the other.
        QTest::newRow("Trade.txt, not asked") << FileType::TradeTxt << "Trade_15122026.txt" << false << true << none;
        QTest::newRow("NOTIS, reverse-code master") << FileType::NotisFile << "NOTISTXT_15122026.txt" << false << true
                                                    << QStringList({"5001 RV2", "5002 ", "5003 RV2"});
        QTest::newRow("NOTIS, not asked") << FileType::NotisFile << "NOTISTXT_15122026.txt" << true << false << none;
    }
    void reverseCodes()
    {
        QFETCH(FileType, type);
        QFETCH(QString, file);
        QFETCH(bool, branchFile);
        QFETCH(bool, reverseTable);
        QFETCH(QStringList, codes);
        TradeCompany c;
        mapTextTerminals(c);
        // The three codes differ so that the result tells its source: RV1 from the terminal
        // master, RV2 from the reverse-code master. RV3 is stored for the same code under BSE and
        // must never appear on an NSE leg.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("X1"), {}, {}, {}, {}, QStringLiteral("RV1"));
        c.db().exec(QStringLiteral("INSERT INTO {CUREVERSE_CODE} (CODE, EXCHANGE, REVERSE) VALUES ('X1', 'NSE', 'RV2'), ('X1', 'BSE', 'RV3')"));
        CompanySettings s;
        s.ReverseCodeFromBranchFile = branchFile;
        s.ReverseCodeFromReverseTable = reverseTable;
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), type, tradeFixture(file)), s);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QStringList got;
        auto q = c.db().query(QStringLiteral("SELECT TRADENO, REVERSECODE FROM {IMPORTLEGS} ORDER BY TRADENO"));
        while (q.next())
            got << q.text(0) + QLatin1Char(' ') + q.text(1);
        QCOMPARE(got, codes);
    }

    // "Calculate Brokerage" showed its caption and priced nothing after these
    // files: the clients of the trades they book are priced inside the import.
    void brokerageOfWhatIsBooked_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("file");
        QTest::newRow("Trade.txt") << FileType::TradeTxt << "Trade_15122026.txt";
        QTest::newRow("Fast Trade") << FileType::FastTrade << "FASTTRD_15122026.txt";
        QTest::newRow("fill report") << FileType::QtImport << "QT_15122026.csv";
    }
    void brokerageOfWhatIsBooked()
    {
        QFETCH(FileType, type);
        QFETCH(QString, file);
        TradeCompany c;
        mapTextTerminals(c);
        auto r = c.request(QStringLiteral("NSE"), type, tradeFixture(file));
        r.calculateBrokerage = true;
        r.quiet = true;
        QStringList priced;
        // The run is built directly instead of through c.run so that its callbacks can be
        // replaced. The brokerage callback only records its arguments, and the recalculation does
        // nothing.
        ImportRun run(c.db(), {});
        run.setRecalculation([](db::Database &, const ImportRequest &) {});
        run.setBrokerage([&](db::Database &, const QString &table, const QString &client, const QDate &, const QString &x) {
            priced << QStringLiteral("%1 %2 %3").arg(table, client, x);
        });
        const ImportOutcome out = run.run(r, {});
        QVERIFY2(out.ok(), qPrintable(out.message));
        // One call for each client, not for each trade: C001 has two trades in these files, such
        // as 5001 and 5003 in Trade.txt, and is priced once.
        QCOMPARE(priced, QStringList({"CUTRNMAST C001 NSE", "CUTRNMAST C002 NSE"}));
    }

    // A number at the start is enough, and text after it is ignored, so "12 lots" gives 12 while
    // "lots" gives nothing. Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, but
    // 2.51 becomes 3. Because -1 marks a refusal in this table, the sign is tested with -7; a row
    // for "-1" could not tell the two apart.
    void lotsOfText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("lots"); // -1: refused
        QTest::newRow("whole") << QByteArray(" 5 ") << qint64(5);
        QTest::newRow("leading number") << QByteArray("12 lots") << qint64(12);
        QTest::newRow("2.5 to the even 2") << QByteArray("2.5") << qint64(2);
        QTest::newRow("3.5 to the even 4") << QByteArray("3.5") << qint64(4);
        QTest::newRow("2.51 up") << QByteArray("2.51") << qint64(3);
        QTest::newRow("sign kept") << QByteArray("-7") << qint64(-7);
        QTest::newRow("point first") << QByteArray(".6") << qint64(1);
        QTest::newRow("no number") << QByteArray("lots") << qint64(-1);
        QTest::newRow("sign alone") << QByteArray("-") << qint64(-1);
        QTest::newRow("point alone") << QByteArray(".") << qint64(-1);
        QTest::newRow("past 32 bits") << QByteArray("2147483648") << qint64(-1);
        QTest::newRow("last of 32 bits") << QByteArray("2147483647") << qint64(2147483647);
    }
    void lotsOfText()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, lots);
        const auto got = tradeimport::lotsOfText(text);
        QCOMPARE(got ? *got : qint64(-1), lots);
    }

    // Each row tests two unrelated helpers side by side, and a null QDate means that no date is
    // expected. Seconds count from 1 January 1980, so 86399 is still that day, and 1483012800 is
    // 17164 days and a half, noon of 29-12-2026. The other text is month, day and four-digit year:
    // "15-12-2026" fails on month 15, "12-15-26" on its short year and "02-30-2026" on a day that
    // does not exist, while 29 February 2028 is valid in a leap year.
    void fillReportDates_data()
    {
        QTest::addColumn<QByteArray>("seconds");
        QTest::addColumn<QDate>("maturity");
        QTest::addColumn<QByteArray>("monthFirst");
        QTest::addColumn<QDate>("date");
        QTest::newRow("the first second") << QByteArray("0") << QDate(1980, 1, 1) << QByteArray("12-15-2026") << QDate(2026, 12, 15);
        QTest::newRow("a day's last second") << QByteArray("86399") << QDate(1980, 1, 1) << QByteArray("02-29-2028") << QDate(2028, 2, 29);
        QTest::newRow("noon of 29-12-2026") << QByteArray("1483012800") << QDate(2026, 12, 29) << QByteArray("15-12-2026") << QDate();
        QTest::newRow("negative, text") << QByteArray("-1") << QDate() << QByteArray("12-15-26") << QDate();
        QTest::newRow("not a number") << QByteArray("1e9") << QDate() << QByteArray("02-30-2026") << QDate();
    }
    void fillReportDates()
    {
        QFETCH(QByteArray, seconds);
        QFETCH(QDate, maturity);
        QFETCH(QByteArray, monthFirst);
        QFETCH(QDate, date);
        QCOMPARE(dateFrom1980Seconds(seconds).value_or(QDate()), maturity);
        QCOMPARE(monthFirstDate(monthFirst).value_or(QDate()), date);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class, for its slots to be found and linked.
KOVRA_TEST(TextTradeFilesTest)
#include "TextTradeFilesTest.moc"
