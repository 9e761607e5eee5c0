/*
 * Runs whole MCX imports of the terminals' text file and of the Greek terminal's file, the latter
 * through the row-by-row and the speedy reader. A case sets up contracts and terminal rows in a
 * new TradeCompany, takes a fixture or builds its file with textLine or greekLine, imports it
 * through request and run, and reads the legs in IMPORTLEGS and the booked trades back. Repeated
 * imports, refused files and failing statements must leave the tables as they were.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace mcxterminaltest {

// Several tests expect the trades of these two fixtures, 5001 to 5004 and 6001 to 6005, so a
// change to either file reaches all of them.
const QString kTextFile = QStringLiteral("Trade_MCX_15122026.txt");
const QString kGreekFile = QStringLiteral("Greek_MCX_15122026.txt");

// The MCX contracts of the files, and terminal 101 for C001 (own trades
// C005), terminal 202 for C002, terminal 505 for own trades only (C005).
void mcxTerminalCompany(TradeCompany &c)
{
    // The lot of 1000 ties the two quantities of the expected legs together: 5 lots are 5000
    // units, -3 lots are -3000. Both types are needed because each file has an option trade among
    // its futures.
    for (const char *type : {"FUTCUR", "OPTCUR"})
        c.contract(QStringLiteral("MCX"), QString::fromLatin1(type), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
                   QStringLiteral("1"));
    c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("101"), QStringLiteral("C001"), QStringLiteral("C005"));
    c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("202"), QStringLiteral("C002"));
    c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("505"), {}, QStringLiteral("C005"));
}

// The day's legs as "trade contract strike option price lots units side client tmid status", sorted.
QStringList mcxLegs(TradeCompany &c)
{
    QStringList out;
    // There is no ORDER BY, so the finished strings are sorted instead. The trade number comes
    // first and has four digits in the fixtures, which makes that the order of the trades.
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRADEPRICE, UNIT, TRN_QTY, "
                                         "BUYSELLIND, CLIENTCODE, TMID, TRADESTATUS FROM {IMPORTLEGS}"));
    // The first arg call fills %1 to %9, the second the %10 and %11 left over. A blank member id
    // shows as two spaces before the status, as in "C001  11".
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
                   .arg(q.text(0), q.text(1), q.decimal(2).toString(), q.text(3), q.decimal(4).toString(),
                        q.decimal(5).toString(), q.decimal(6).toString(), q.text(7), q.text(8))
                   .arg(q.text(9), q.text(10));
    out.sort();
    return out;
}

// Row counts of four tables in one string; after the ODIN file it begins "4 6 2". It shows rows
// added or lost but not values changed in place, so a test that must rule those out compares
// mcxLegs too.
QString mcxTables(TradeCompany &c)
{
    QStringList parts;
    for (const char *t : {"IMPORTLEGS", "CUTRNMAST", "CUCTRNMAST", "CUCONTRACTS"})
        parts << QString::number(c.count(QStringLiteral("SELECT COUNT(*) FROM {%1}").arg(QLatin1String(t))));
    return parts.join(QLatin1Char(' '));
}

// One line of the terminals' trade text file (27 fields).
QByteArray textLine(const QByteArray &trade, const QByteArray &user, const QByteArray &client, const QByteArray &odinTm = "90871",
                    const QByteArray &date = "15 DEC 2026 10:15:23", const QByteArray &qty = "5")
{
    // Counted from 0, the user is field 13, the quantity 16, the price 17, the client account 19,
    // the ODIN member id 20, the TWS one 22 and the date 24. One comma more or less shifts all
    // fields after it.
    return trade + ",MCX,CUR,FUTCUR,USDINR,29DEC2026,,,,,,,," + user + ",,1," + qty + ",83.25,," + client + "," + odinTm
        + ",,90871,," + date + ",,7" + trade + "\n";
}

// One line of the Greek terminal's file (26 fields, a CTCL id after them when given).
QByteArray greekLine(const QByteArray &trade, const QByteArray &user, const QByteArray &client, const QByteArray &tmid = "90871",
                     const QByteArray &ctcl = {}, const QByteArray &date = "15 DEC 2026 10:15:23")
{
    // Counted from 0, the user is field 11, the account 17, the member id 18, the date 21 and the
    // order number 23, which is 8 and the trade number: trade 9002 has order 89002. Without a CTCL
    // id no comma is added either, so the line has 26 fields and not an empty 27th.
    return trade + ",11,FUTCUR,USDINR,29DEC2026,,,,,,," + user + ",,1,5,83.25,," + client + "," + tmid + ",,," + date
        + ",10:15:23,8" + trade + ",,15 DEC 2026 10:15:20" + (ctcl.isEmpty() ? QByteArray() : "," + ctcl) + "\n";
}

} // namespace mcxterminaltest
using namespace mcxterminaltest;

// The data rows name a reader as "text", "greek" or "speedy"; the tests turn that into a file type
// and the speedy flag of the request. Greek and speedy share one file type and differ in the flag
// alone.
class McxTerminalReadersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows each layout of the terminal text file gives: the TM id is
    // field 20 (ODIN), 22 (TWS) or none (the single terminal).
    void terminalTextFile_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QStringList>("legs");
        QTest::addColumn<int>("custodial");
        // The start of an expected leg: contract, strike and option type. A future has strike 0
        // and type FX.
        const QString f = QStringLiteral("FUTCURUSDINR29DEC2026 0 FX ");
        const QString o = QStringLiteral("OPTCURUSDINR29DEC2026 84.25 CE ");
        // The single terminal's client account used to be its TM id: every
        // trade was an own trade booked to the pro client, and a custodial one.
        QTest::newRow("single terminal: client account was taken for the TM id")
            << FileType::TradeTxt << "mcximportTXT"
            << QStringList({"5001 " + f + "83.2525 5 5000 1 C001  11", "5002 " + f + "83.26 -3 -3000 2 C002  11",
                            "5003 " + o + "0.1275 4 4000 1 C001  11", "5004 " + f + "83.3 2 2000 1 C003  11"})
            << 0;
        // ODIN: 5003 is an own trade of terminal 101 (its pro client); 5004,
        // an own trade of a member without a terminal row, takes the pro account.
        QTest::newRow("ODIN") << FileType::TradeTxtOdion << "ODIN_mcximportTXT"
                              << QStringList({"5001 " + f + "83.2525 5 5000 1 C001 90871 11",
                                              "5002 " + f + "83.26 -3 -3000 2 C002 90871 11",
                                              "5003 " + o + "0.1275 4 4000 1 C005 90871 11",
                                              "5004 " + f + "83.3 2 2000 1 PRO01 C003 11"})
                              << 2;
        // The same file with the member id taken from field 22. Trade 5004 now has 90871 there and
        // goes to its client C003, where ODIN's field 20 made it an own trade for PRO01.
        QTest::newRow("TWS") << FileType::TradeTxtTws << "TWS_mcximportTXT"
                             << QStringList({"5001 " + f + "83.2525 5 5000 1 C001 90871 11",
                                             "5002 " + f + "83.26 -3 -3000 2 C002 90871 11",
                                             "5003 " + o + "0.1275 4 4000 1 C005 90871 11",
                                             "5004 " + f + "83.3 2 2000 1 C003 90871 11"})
                             << 0;
    }
    void terminalTextFile()
    {
        QFETCH(FileType, type);
        QFETCH(QString, reader);
        QFETCH(QStringList, legs);
        QFETCH(int, custodial);
        TradeCompany c;
        mcxTerminalCompany(c);
        const auto r = c.request(QStringLiteral("MCX"), type, tradeFixture(kTextFile), false);
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.reader, reader);
        // The line of no terminal user (5005) is left out.
        QCOMPARE(mcxLegs(c), legs);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG = 'Y'")), 4);
        // Each of the four legs makes two rows, eight in all. With ODIN two of them are in the
        // custodial table, which leaves six here; the other layouts have all eight in CUTRNMAST.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCTRNMAST}")), custodial);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 8 - custodial);
        // Order numbers keep all their 21 digits.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT ORDERNO FROM {IMPORTLEGS} WHERE TRADENO = 5001")).toString(),
                 QStringLiteral("100000000000000000001"));

        // A second import adds nothing; neither does the Greek file's copy of a trade.
        const QString before = mcxTables(c);
        // The four known trades are counted as rejected. The line of no terminal user is in
        // neither count, or there would be five.
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(4));
        QCOMPARE(mcxTables(c), before);
    }

    // The Greek file row by row and speedy gives the same trades; a cancelled
    // trade and a trade of no terminal user are never imported.
    void greekFileRowByRowAndSpeedyAgree()
    {
        // Indexed by the speedy flag. Each round opens a new company, or the second reader would
        // find the first one's trades already imported.
        QStringList rows[2];
        for (bool speedy : {false, true}) {
            TradeCompany c;
            mcxTerminalCompany(c);
            const auto r = c.request(QStringLiteral("MCX"), FileType::Greek, tradeFixture(kGreekFile), speedy);
            const ImportOutcome out = c.run(r);
            QVERIFY2(out.ok(), qPrintable(out.message));
            // The reader's name shows that the flag did choose another reader. Without this the
            // comparison at the end would also hold for one reader run twice.
            QCOMPARE(out.reader, speedy ? QStringLiteral("mcximportCSV_NewGreek") : QStringLiteral("MCXIMPORTTXT_GREEK"));
            QCOMPARE(out.imported, qint64(4));
            rows[speedy] = mcxLegs(c);
            QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 8);
            const QString before = mcxTables(c);
            const ImportOutcome again = c.run(r);
            QCOMPARE(again.imported, qint64(0));
            QCOMPARE(again.rejected, qint64(4));
            QCOMPARE(mcxTables(c), before);
            // The sister reader finds the same trades imported.
            const ImportOutcome sister = c.run(c.request(QStringLiteral("MCX"), FileType::Greek, tradeFixture(kGreekFile), !speedy));
            QCOMPARE(sister.imported, qint64(0));
            QCOMPARE(mcxTables(c), before);
        }
        const QString f = QStringLiteral("FUTCURUSDINR29DEC2026 0 FX ");
        QCOMPARE(rows[0], QStringList({"6001 " + f + "83.2525 5 5000 1 C001 90871 11", "6002 " + f + "83.26 -3 -3000 2 C002 90871 11",
                                       "6003 OPTCURUSDINR29DEC2026 84.25 CE 0.1275 4 4000 1 C005 90871 11",
                                       "6005 " + f + "83.3 -2 -2000 2 C003 90871 11"}));
        // The first list is checked against fixed values above, so equality is enough for the
        // second.
        QCOMPARE(rows[1], rows[0]);
    }

    // Who a trade is booked to: the terminal master's rows in their order,
    // the client master, the pro account.
    void clientMapping_data()
    {
        QTest::addColumn<QString>("reader"); // text (ODIN), greek, speedy
        QTest::addColumn<QStringList>("rows"); // terminal rows "user|client|pro|ctcl|prefix"
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("ctcl");
        QTest::addColumn<QString>("client");
        // plain maps user 101 to client C001 and pro client C005. prefixed adds a second row for
        // the same user, meant for the account prefix K1.
        const QStringList plain{"101|C001|C005||"};
        const QStringList prefixed{"101|C001|C005||", "101|C004|C002||K1"};
        // ZZ is no client, which does not matter here: the terminal row of a mapped user decides.
        // The account 90871 is the member's own id and marks an own trade, which takes the pro
        // client of that row.
        QTest::newRow("text: mapped user") << "text" << plain << QByteArray("101") << QByteArray("ZZ") << QByteArray() << "C001";
        QTest::newRow("text: own trade of a mapped user") << "text" << plain << QByteArray("101") << QByteArray("90871")
                                                          << QByteArray() << "C005";
        QTest::newRow("text: unmapped user, client account") << "text" << plain << QByteArray("303") << QByteArray("C003")
                                                             << QByteArray() << "C003";
        // With no terminal row and no client account to go by, the company's pro account PRO01 is
        // what remains.
        QTest::newRow("text: unmapped user, own trade") << "text" << plain << QByteArray("303") << QByteArray("90871")
                                                        << QByteArray() << "PRO01";
        // K1 picks the row with that prefix. K2 matches none and falls back to the row without a
        // prefix, as does the own trade below, whose account is 90871: it gets that row's pro
        // client C005.
        QTest::newRow("greek: the prefix row first") << "greek" << prefixed << QByteArray("101") << QByteArray("K1")
                                                     << QByteArray() << "C004";
        QTest::newRow("greek: the row without a prefix") << "greek" << prefixed << QByteArray("101") << QByteArray("K2")
                                                         << QByteArray() << "C001";
        QTest::newRow("greek: own trade, no row of its prefix") << "greek" << prefixed << QByteArray("101")
                                                                << QByteArray("90871") << QByteArray() << "C005";
        // Nothing names a client here, so the leg is kept with a blank one and not given to the
        // pro account.
        QTest::newRow("greek: unmapped user, no client") << "greek" << prefixed << QByteArray("303") << QByteArray("ZZ")
                                                         << QByteArray() << "";
        // The master holds 12 digits, 111122223333, and the file 16, 1111222233334444: the id
        // matches by its first 12. In ctclPro the matching row has no client, so the trade takes
        // its pro client C002.
        const QStringList ctcl{"101|C001|C005||", "101|C004|C002|111122223333|"};
        const QStringList ctclPro{"101|C001|C005||", "101||C002|111122223333|"};
        QTest::newRow("speedy: CTCL-mapped trade") << "speedy" << ctcl << QByteArray("101") << QByteArray("ZZ")
                                                   << QByteArray("1111222233334444") << "C004";
        QTest::newRow("speedy: CTCL-mapped own trade") << "speedy" << ctclPro << QByteArray("101") << QByteArray("OWN")
                                                       << QByteArray("1111222233334444") << "C002";
        // Without an id in the line the CTCL row is passed over, and the plain row of user 101
        // gives C001.
        QTest::newRow("speedy: trade without CTCL id") << "speedy" << ctcl << QByteArray("101") << QByteArray("ZZ") << QByteArray()
                                                       << "C001";
        // The speedy file gave an unmapped user's own trade the pro account
        // although the exchange has mapping rows: it waits to be mapped.
        QTest::newRow("speedy: unmapped user, own trade, used to take the pro account")
            << "speedy" << ctcl << QByteArray("303") << QByteArray("90871") << QByteArray() << "";
        // The counterpart of the case above: the pro account is used when the exchange has no
        // mapping row at all.
        QTest::newRow("speedy: own trade, no mapping row at all") << "speedy" << QStringList() << QByteArray("303")
                                                                  << QByteArray("90871") << QByteArray() << "PRO01";
        // The speedy reader books an own trade of user 101 to the row's client C001, while the
        // text reader books it to the pro client C005. Terminal 505 has no client, so there the
        // pro client is taken.
        const QStringList plainPro{"101|C001|C005||", "505||C005||"};
        QTest::newRow("speedy: own trade of a user with a client") << "speedy" << plainPro << QByteArray("101") << QByteArray("90871")
                                                                   << QByteArray() << "C001";
        QTest::newRow("speedy: own trade of a pro-only terminal") << "speedy" << plainPro << QByteArray("505") << QByteArray("90871")
                                                                  << QByteArray() << "C005";
        // An account that is a client comes before the pro client of terminal 505.
        QTest::newRow("speedy: client of a pro-only terminal") << "speedy" << plainPro << QByteArray("505") << QByteArray("C003")
                                                               << QByteArray() << "C003";
    }
    void clientMapping()
    {
        QFETCH(QString, reader);
        QFETCH(QStringList, rows);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, ctcl);
        QFETCH(QString, client);
        TradeCompany c;
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
                   QStringLiteral("1"));
        // With TRFMAIN at N the run ends well even if the leg has no client, and the leg can be
        // read. badInput leaves the setting alone, and there a blank client has the file refused.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N' WHERE EXCHANGE = 'MCX'"));
        for (const QString &row : rows) {
            // Each row needs all four bars: split keeps the empty parts between them, and p[4] is
            // read for each row.
            const QStringList p = row.split(QLatin1Char('|'));
            c.terminal(QStringLiteral("MCX"), {}, p[0], p[1], p[2], p[3], p[4]);
        }
        QTemporaryDir dir;
        const bool text = reader == QLatin1String("text");
        // textLine has no place for a CTCL id, so the text cases leave that column empty.
        const QByteArray line = text ? textLine("9001", user, account) : greekLine("9001", user, account, "90871", ctcl);
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), text ? FileType::TradeTxtOdion : FileType::Greek,
                                                  writeText(dir.path(), QStringLiteral("t.txt"), line),
                                                  reader == QLatin1String("speedy")));
        QVERIFY2(out.ok(), qPrintable(out.message));
        // One line gives one leg, so the query needs no condition. A NULL client reads as an empty
        // string and matches the rows that expect none.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT CLIENTCODE FROM {IMPORTLEGS}")).toString(), client);
    }

    // The speedy reader writes each leg with the client the mapping steps
    // would give it where the masters make that certain: the steps, run on
    // the same legs from scratch, give the same clients.
    void speedyClientsAgreeWithTheSteps_data()
    {
        QTest::addColumn<QStringList>("rows"); // terminal rows "user|client|pro|ctcl"
        QTest::addColumn<bool>("earlierFileWaits");
        // Terminal 505 has a pro client but no client, 606 has neither, and 0707 is stored with a
        // leading zero so that users 707 and 0707 of the file can both be tried against it.
        const QStringList plain{"101|C001|C005|", "505||C005|", "606|||", "0707|C002||"};
        QTest::newRow("plain rows") << plain << false;
        QTest::newRow("plain rows, an earlier file waits") << plain << true;
        QTest::newRow("a CTCL row") << (plain + QStringList{"808|C004||111122223333"}) << false;
        QTest::newRow("two rows of one user") << (plain + QStringList{"606|C003||"}) << false;
    }
    void speedyClientsAgreeWithTheSteps()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, earlierFileWaits);
        TradeCompany c;
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
                   QStringLiteral("1"));
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N' WHERE EXCHANGE = 'MCX'"));
        for (const QString &row : rows) {
            const QStringList p = row.split(QLatin1Char('|'));
            c.terminal(QStringLiteral("MCX"), {}, p[0], p[1], p[2], p[3]);
        }
        QTemporaryDir dir;
        // The leg of trade 8999 is already in IMPORTLEGS when the long file is read, so the speedy
        // reader does not start on an empty table.
        if (earlierFileWaits)
            QVERIFY(c.run(c.request(QStringLiteral("MCX"), FileType::Greek,
                                    writeText(dir.path(), QStringLiteral("a.txt"), greekLine("8999", "707", "ZZ")))).ok());
        // Every user against an unknown account, a client, an own trade and
        // an own trade whose account is a client; one trade with a CTCL id.
        QByteArray file;
        int trade = 9000;
        // Each literal becomes a QByteArray, so the comparison with "C004" is one of text and not
        // of pointers. For C004 the member id is C004 as well, which makes an own trade of an
        // account that is also a client. Seven users with four accounts give trades 9001 to 9028.
        for (const QByteArray user : {"101", "505", "606", "707", "0707", "303", "808"})
            for (const QByteArray account : {"ZZ", "C003", "90871", "C004"})
                file += greekLine(QByteArray::number(++trade), user, account, account == "C004" ? account : QByteArray("90871"));
        // This id begins with the 12 digits of the CTCL row for 808, which one of the data rows
        // adds.
        file += greekLine("9100", "808", "ZZ", "90871", "1111222233334444");
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::Greek, writeText(dir.path(), QStringLiteral("g.txt"), file)));
        QVERIFY2(out.ok(), qPrintable(out.message));
        // The lines are sorted because the two calls are compared by what each trade holds, not by
        // where its row lies in the table.
        auto clientsOfLegs = [&c] {
            QStringList legs;
            for (auto q = c.db().query(QStringLiteral("SELECT TRADENO, CLIENTCODE FROM {IMPORTLEGS}")); q.next();)
                legs << q.text(0) + QLatin1Char(' ') + q.text(1);
            legs.sort();
            return legs;
        };
        // This has to be read before the update below, which wipes the clients the reader wrote.
        const QStringList written = clientsOfLegs();
        // 28 trades and the one with a CTCL id make 29, or 30 with the earlier file. A leg the
        // reader dropped would be absent from both lists compared at the end, so just this count
        // can show it.
        QCOMPARE(written.size(), earlierFileWaits ? 30 : 29);
        c.db().exec(QStringLiteral("UPDATE {IMPORTLEGS} SET CLIENTCODE = NULL"));
        // Runs the mapping steps on their own over the same legs. Member id and pro account must
        // be the ones the import worked with, 90871 and PRO01, or the two lists would differ for
        // that reason alone. NoMappingRows is the rule clientMapping checks for the speedy reader.
        clients::LegResolver(c.db(), {QStringLiteral("MCX"), TradeCompany::kDate, TradeCompany::kDate, QStringLiteral("MCX"), QStringLiteral("90871"), QStringLiteral("PRO01"), {}, {}})
            .mcxTerminalClients(false, true, {}, {}, clients::McxProAccount::NoMappingRows);
        QCOMPARE(written, clientsOfLegs());
    }

    // A contract without a multiplier gives the speedy file's legs none, as
    // the contract step gives it (the legs are not written with 1 for it).
    void speedyLegsOfAContractWithoutMultiplier()
    {
        TradeCompany c;
        // The row is inserted directly because this statement can leave the multiplier out. The
        // lot of 1000 is still given, so 5 lots become 5000 units while the leg's multiplier stays
        // NULL.
        c.db().exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) "
                                   "VALUES ('MCX', 'FUTCUR', 'USDINR', ?, ?, 1000)"),
                    {QDate(2026, 12, 29), masters::contractName(QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29))});
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N' WHERE EXCHANGE = 'MCX'"));
        QTemporaryDir dir;
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::Greek,
                                                  writeText(dir.path(), QStringLiteral("g.txt"), greekLine("9001", "303", "C003"))));
        QVERIFY2(out.ok(), qPrintable(out.message));
        auto q = c.db().query(QStringLiteral("SELECT CLIENTCODE, TRN_QTY, MULTIPLIER FROM {IMPORTLEGS}"));
        QVERIFY(q.next());
        // User 303 has no terminal row, so the client comes from the account in the line.
        QCOMPARE(q.text(0), QStringLiteral("C003"));
        QCOMPARE(q.decimal(1).toString(), QStringLiteral("5000"));
        QVERIFY(q.isNull(2));
    }

    // A leg with a CTCL id after legs without one, and one without after it:
    // each leg keeps its own id (or none), in the file's order.
    void speedyLegsWithAndWithoutCtclId()
    {
        TradeCompany c;
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
                   QStringLiteral("1"));
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N' WHERE EXCHANGE = 'MCX'"));
        QTemporaryDir dir;
        // The trade numbers are out of order so that file order cannot be taken for trade order.
        // The two ids differ, and each has a leg without one before it, so an id carried over to a
        // neighbour would show.
        const QByteArray file = greekLine("9003", "303", "C003") + greekLine("9001", "303", "C003")
            + greekLine("9002", "303", "C003", "90871", "1111222233334444") + greekLine("9005", "303", "C003")
            + greekLine("9004", "303", "C003", "90871", "5555666677778888");
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::Greek, writeText(dir.path(), QStringLiteral("g.txt"), file)));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.imported, qint64(5));
        QStringList legs;
        // IMP_ID gives the legs in the order they were written. NULL is shown as "-", so an empty
        // string in its place would fail the comparison.
        for (auto q = c.db().query(QStringLiteral("SELECT TRADENO, CTCLID, CLIENTCODE, TRN_QTY FROM {IMPORTLEGS} ORDER BY IMP_ID")); q.next();)
            legs << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.isNull(1) ? QStringLiteral("-") : q.text(1), q.text(2),
                                                      q.decimal(3).toString());
        QCOMPARE(legs, QStringList({"9003 - C003 5000", "9001 - C003 5000", "9002 1111222233334444 C003 5000", "9005 - C003 5000",
                                    "9004 5555666677778888 C003 5000"}));
    }

    // A long file's legs go to the table a group at a time: every leg in
    // file order with its own values, whether a leg with a CTCL id ends the
    // load on a group's edge, inside a group, or not at all.
    void speedyLegsOfManyGroupsInFileOrder_data()
    {
        QTest::addColumn<int>("ctclAt"); // the line with a CTCL id (0: none)
        QTest::newRow("no CTCL id") << 0;
        QTest::newRow("after a whole group") << 17;
        QTest::newRow("inside the second group") << 21;
    }
    void speedyLegsOfManyGroupsInFileOrder()
    {
        QFETCH(int, ctclAt);
        TradeCompany c;
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
                   QStringLiteral("1"));
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N' WHERE EXCHANGE = 'MCX'"));
        QByteArray file;
        QStringList expected;
        for (int i = 1; i <= 37; ++i) {
            // Trade numbers out of their order, so that the table's order is the file's.
            const QByteArray trade = QByteArray::number(9100 + (i * 7) % 37);
            const QByteArray ctcl = i == ctclAt ? QByteArray("1111222233334444") : QByteArray();
            file += greekLine(trade, "303", "C003", "90871", ctcl);
            // Both %1 take the trade number, the second one behind the 8 that greekLine puts
            // before it: "9107 89107 -".
            expected << QStringLiteral("%1 8%1 %2").arg(QString::fromLatin1(trade), ctcl.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(ctcl));
        }
        QTemporaryDir dir;
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::Greek, writeText(dir.path(), QStringLiteral("g.txt"), file)));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.imported, qint64(37));
        QStringList legs;
        for (auto q = c.db().query(QStringLiteral("SELECT TRADENO, ORDERNO, CTCLID FROM {IMPORTLEGS} ORDER BY IMP_ID")); q.next();)
            legs << QStringLiteral("%1 %2 %3").arg(q.text(0), q.text(1), q.isNull(2) ? QStringLiteral("-") : q.text(2));
        QCOMPARE(legs, expected);
    }

    // A company's setting leaves out the own trades of CTCL ids the terminal
    // master does not list; the trades left out are listed for review.
    void unlistedOwnTradesAreListed()
    {
        TradeCompany c;
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000,
                   QStringLiteral("1"));
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N' WHERE EXCHANGE = 'MCX'"));
        // The row of user 303 has the pro client C005, no client, and 12 digits of a CTCL id. The
        // id of trade 9001 begins with them, that of 9002 does not. Both are own trades, so the
        // setting can leave out just 9002.
        c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("303"), {}, QStringLiteral("C005"), QStringLiteral("111122223333"));
        QTemporaryDir dir;
        const QByteArray file = greekLine("9001", "303", "90871", "90871", "1111222233334444")
            + greekLine("9002", "303", "90871", "90871", "9999888877776666");
        CompanySettings s;
        s.DeleteUnlistedCtclOwnTrades = true;
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::Greek, writeText(dir.path(), QStringLiteral("g.txt"), file)), s);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT TRADENO || ' ' || CLIENTCODE FROM {IMPORTLEGS}")).toString(), QStringLiteral("9001 C005"));
        // The note has to name the trade well enough to find it in the file, down to the full 16
        // digits of its id.
        QVERIFY2(out.notes.join(QLatin1Char('\n')).contains(QStringLiteral("trade 9002, order 89002, user id 303, CTCL id 9999888877776666")),
                 qPrintable(out.notes.join(QLatin1Char('\n'))));
    }

    // The terminal lists: user ids ('A') and client accounts ('V').
    void terminalLists_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("trades");
        // Without a list the four trades of known users all come through. Each of the lists below
        // cuts them down to the trades that match its one entry.
        QTest::newRow("no list") << "" << "" << QStringList({"5001", "5002", "5003", "5004"});
        QTest::newRow("user 202") << "A" << "202" << QStringList({"5002"});
        QTest::newRow("client account C003") << "V" << "C003" << QStringList({"5004"});
    }
    void terminalLists()
    {
        QFETCH(QString, type);
        QFETCH(QString, code);
        QFETCH(QStringList, trades);
        TradeCompany c;
        mcxTerminalCompany(c);
        // The extra row's type says what its code means, a user id or a client account. It has no
        // client, so it does not change who a trade is booked to.
        if (!type.isEmpty())
            c.terminal(QStringLiteral("MCX"), type, code, {});
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::TradeTxt, tradeFixture(kTextFile), false));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QStringList got;
        auto q = c.db().query(QStringLiteral("SELECT TRADENO FROM {IMPORTLEGS} ORDER BY TRADENO"));
        while (q.next())
            got << q.text(0);
        QCOMPARE(got, trades);
    }

    // A file the readers refuse leaves the day as it was, and says which line.
    void badInput_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray text = textLine("5101", "101", "C001");
        const QByteArray greek = greekLine("6101", "101", "C001");
        QTest::newRow("text: file of another date") << "text" << textLine("5101", "101", "C001", "90871", "14 DEC 2026 10:00:00")
                                                    << "File Doesn't belong to given date";
        // A later line of another date used to be imported under that date.
        QTest::newRow("text: a later line of another date was imported under it")
            << "text" << text + textLine("5102", "101", "C001", "90871", "14 DEC 2026 10:00:00") << "Line 2 is a trade of 14-12-2026";
        QTest::newRow("text: short line") << "text" << text + "5102,MCX,CUR,FUTCUR\n" << "Line 2";
        QTest::newRow("text: quantity not a number") << "text" << text + textLine("5102", "101", "C001", "90871", "15 DEC 2026 10:00:00", "5x")
                                                     << "Line 2";
        QTest::newRow("text: empty file") << "text" << QByteArray() << "is empty";
        // One field without a comma or an early line end, far longer than a trade line can be.
        QTest::newRow("text: a line of a megabyte") << "text" << text + QByteArray(1024 * 1024, 'x') + "\n" << "Line 2";
        // The length 9 is given because the bytes include zeros, at which a plain literal would
        // end.
        QTest::newRow("text: bytes that are not text") << "text" << text + QByteArray("5102,\0\0\x01,", 9) << "Line 2";
        // A missing contract used to drop the day's table with its earlier legs.
        QTest::newRow("text: a missing contract dropped the day's legs")
            << "text" << QByteArray(text).replace("USDINR", "GBPINR") << "Some Contracts are Missing";
        // User 404 has no terminal row and NOBODY is no client. The transfer is on here, so one
        // blank client stops the whole file.
        QTest::newRow("text: client without an account") << "text" << textLine("5101", "404", "NOBODY")
                                                         << "Blank Client Code Exist! Transfer is Cancelled";
        QTest::newRow("greek: file of another date") << "greek" << greekLine("6101", "101", "C001", "90871", {}, "14 DEC 2026 10:00:00")
                                                     << "File Doesn't belong to given date";
        QTest::newRow("greek: short line") << "greek" << greek + "6102,11,FUTCUR\n" << "Line 2";
        // A field that repeats the line before is taken once; one that changes is read (and checked) again.
        QTest::newRow("greek: a symbol too long after a good one")
            << "greek" << greek + QByteArray(greekLine("6102", "101", "C001")).replace("USDINR", "USDINRUSDINRUSDINR") << "Line 2";
        // The expiry keeps its length and just the month is wrong. The good line before has a
        // valid one, so a reader that held on to the earlier value would let this line through.
        QTest::newRow("greek: an expiry that is no date after a good one")
            << "greek" << greek + QByteArray(greekLine("6102", "101", "C001")).replace("29DEC2026", "31XYZ2026") << "Line 2";
        // The speedy reader answers with the number of rejected records, where the other readers
        // name the line.
        QTest::newRow("speedy: an expiry that is no date after a good one")
            << "speedy" << greek + QByteArray(greekLine("6102", "101", "C001")).replace("29DEC2026", "31XYZ2026")
            << "import Aborted\n1 records were rejected";
        // replace changes the array it is called on, and 83.25 occurs once in the line, so the
        // price alone becomes "8x".
        QTest::newRow("speedy: price not a number") << "speedy" << greek + QByteArray(greekLine("6102", "101", "C001")).replace("83.25", "8x")
                                                    << "import Aborted\n1 records were rejected";
        QTest::newRow("speedy: empty file") << "speedy" << QByteArray() << "is empty";
        // Here the bad line comes before the good one, so the refusal does not depend on a good
        // start.
        QTest::newRow("speedy: bytes that are not text") << "speedy" << QByteArray("6102,\0\0\x01,", 9) + greek << "import Aborted";
    }
    void badInput()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        mcxTerminalCompany(c);
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        // The day holds an earlier import of each file.
        QVERIFY(c.run(c.request(QStringLiteral("MCX"), FileType::TradeTxt, tradeFixture(kTextFile), false)).ok());
        QVERIFY(c.run(c.request(QStringLiteral("MCX"), FileType::Greek, tradeFixture(kGreekFile), true)).ok());
        const QString before = mcxTables(c);
        const QStringList legsBefore = mcxLegs(c);
        const bool text = reader == QLatin1String("text");
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), text ? FileType::TradeTxt : FileType::Greek,
                                                  writeText(dir.path(), QStringLiteral("t.txt"), content),
                                                  reader == QLatin1String("speedy")));
        // The variable goes before the checks: a failed check returns at once and would leave it
        // set to a folder that QTemporaryDir removes on the way out.
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        // Counts alone would miss a leg rewritten in place, so the legs are compared value by
        // value as well.
        QCOMPARE(mcxTables(c), before);
        QCOMPARE(mcxLegs(c), legsBefore);
    }

    // A failure at any statement of a run leaves every table as it was.
    void failureAtAnyStatementLeavesTablesAsBefore_data()
    {
        QTest::addColumn<FileType>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("speedy");
        QTest::newRow("terminal text") << FileType::TradeTxt << kTextFile << false;
        QTest::newRow("Greek row by row") << FileType::Greek << kGreekFile << false;
        QTest::newRow("Greek speedy") << FileType::Greek << kGreekFile << true;
    }
    void failureAtAnyStatementLeavesTablesAsBefore()
    {
        QFETCH(FileType, type);
        QFETCH(QString, file);
        QFETCH(bool, speedy);
        TradeCompany c;
        mcxTerminalCompany(c);
        auto r = c.request(QStringLiteral("MCX"), type, tradeFixture(file), speedy);
        r.quiet = true;
        // Brokerage is switched on so that its statements are among those made to fail.
        r.calculateBrokerage = true;
        // The lambda hands the helper the state to compare, read anew at each call.
        const int n = c.runFailingEachStatement(r, [&] { return mcxTables(c); });
        // Guards against a run that ends after a few statements and so would prove little.
        QVERIFY(n > 10);
        // The trades are booked in the end, two rows for each of the four legs, so the failed
        // tries did not stand in the way of a good run.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 8);
    }
};

KOVRA_TEST(McxTerminalReadersTest)
#include "McxTerminalReadersTest.moc"
