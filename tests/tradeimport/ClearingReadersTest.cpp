/*
 * Imports clearing trade files through the bulk and the row-by-row readers and checks which legs
 * end up waiting in the day's table. A test seeds a company with contracts and master rows, writes
 * a file or takes a fixture, runs the import and compares the legs as lines of text. The file's
 * name matters as much as its content, since the import checks it against the chosen exchange and
 * file type. By default the legs are kept from being transferred, so they can be read back; tests
 * of the booking switch the transfer on. Refused, cancelled and failing imports are checked by
 * comparing the tables before and after.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "tradeimport/ClearingReaders.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace clearingreaderstest {

// Must agree with the expiry written by clearingRecord and with the 29DEC2026 in the contract
// names, or the records find no contract.
const QDate kClearingExpiry(2026, 12, 29);
// Serves both as the name of the fixture and as the name its content is written under.
const QString kClearingFile = QStringLiteral("NSE_TR01_15122026.csv");

// One record of the clearing file: the buy side given, the sell side empty
// unless `sellTm` is.
QByteArray clearingRecord(const QString &tradeNo, const QString &tm, const QString &user, const QString &client, const QString &cp = {},
                  const QString &sellTm = {}, const QString &date = QStringLiteral("15 Dec 2026"), const QString &qty = QStringLiteral("2"),
                  const QString &price = QStringLiteral("83.2500"))
{
    // The record has 44 fields, counted from 0 here and from 1 in the import's messages: the
    // quantity in f[14] is reported as field 15. Fields not set below stay empty.
    QStringList f(44);
    f[0] = tradeNo;
    f[1] = date + QStringLiteral(" 09:00:00");
    f[4] = QStringLiteral("FUTCUR");
    f[5] = QStringLiteral("USDINR");
    f[6] = QStringLiteral("29-Dec-2026");
    f[8] = QStringLiteral("FF");
    f[10] = tm;
    f[11] = sellTm;
    f[12] = price;
    // The trade time is 10:15:30 and the order time in f[43] is 10:15:01. They differ so that a
    // test can tell which of the two a reader took.
    f[13] = date + QStringLiteral(" 10:15:30");
    f[14] = qty;
    f[20] = cp;
    f[30] = user;
    // The sell side's user, order number and client are filled only together with its member, so a
    // record without sellTm yields a single leg.
    f[31] = sellTm.isEmpty() ? QString() : QStringLiteral("102");
    // The order number ends in the last three digits of the trade number: trade ...201 gives
    // 1000000000000201.
    f[32] = QStringLiteral("1000000000000%1").arg(tradeNo.right(3));
    f[33] = sellTm.isEmpty() ? QString() : QStringLiteral("2000000000000%1").arg(tradeNo.right(3));
    f[34] = client;
    f[35] = sellTm.isEmpty() ? QString() : QStringLiteral("C002");
    f[43] = date + QStringLiteral(" 10:15:01");
    // Values are joined without quoting, so a comma inside one adds a field. The bad-input test
    // uses this to turn 44 fields into 45 with the price 83,25.
    return f.join(QLatin1Char(',')).toLatin1() + "\n";
}

// A company whose three segments know the December futures, NSE also the
// option; trades wait in the day's legs unless a test transfers them.
void clearingCompany(TradeCompany &c)
{
    c.contract(QStringLiteral("NSE"), QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), kClearingExpiry, 1000, QStringLiteral("1"));
    // BSE gets the futures but not the option. An import of the option trade on BSE therefore has
    // to add a contract, which several tests count on.
    for (const char *x : {"MCX", "BSE"})
        c.contract(QString::fromLatin1(x), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kClearingExpiry, 1000, QStringLiteral("1"));
    c.contract(QStringLiteral("MCX"), QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), kClearingExpiry, 1000, QStringLiteral("1"));
    // With TRFMAIN at N an import leaves its legs in IMPORTLEGS. Tests that need the booking set
    // it back to Y afterwards.
    c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
}

// A master row: "TM tmid ucc client exchange", "TC cp client tmid exchange",
// "CP cp ucc tmid client exchange", "BR user client exchange" (a terminal)
// ("-": empty).
void clearingMaster(TradeCompany &c, const QString &line)
{
    // The words are taken by position and not checked, so a line must have every word of its form,
    // with a dash for an empty one. A first word other than TM, BR or TC is written as a CP row.
    QStringList w = line.split(QLatin1Char(' '));
    for (QString &s : w)
        if (s == QLatin1String("-"))
            s.clear();
    if (w[0] == QLatin1String("TM"))
        c.db().exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, UCC, CLIENTID, EXCHANGE) VALUES (?, ?, ?, ?)"), {w[1], w[2], w[3], w[4]});
    else if (w[0] == QLatin1String("BR"))
        c.db().exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (BRANCHCODE, CLIENTID, EXCHANGE) VALUES (?, ?, ?)"), {w[1], w[2], w[3]});
    else if (w[0] == QLatin1String("TC"))
        c.db().exec(QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, TMID, EXCHANGE) VALUES (?, ?, ?, ?)"), {w[1], w[2], w[3], w[4]});
    else
        c.db().exec(QStringLiteral("INSERT INTO {CP_TMMST} (CP_CODE, UCC, TMID, CLIENTCD, EXCHANGE) VALUES (?, ?, ?, ?, ?)"),
                    {w[1], w[2], w[3], w[4], w[5]});
}

// The day's legs: "tradeno side unit qty option org brokflag filetype cp exchange tm client" ("-": empty).
QStringList clearingLegs(TradeCompany &c)
{
    // Example: "101 1 2 2000 FX C001 - TR01 - NSE 90871 C001" is trade 101, buy side, 2 lots, 2000
    // units, no option, C001 in the file, no BROKFLAG, type TR01, no CP code, on NSE, member
    // 90871, mapped to client C001.
    QStringList out;
    // Sorting by trade and side puts the buy leg (1) before the sell leg (2), so the expected
    // lists do not depend on the order of insertion.
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, BUYSELLIND, UNIT, TRN_QTY, OPTIONTYPE, ORGCLIENTID, BROKFLAG, FILETYPE, CPCODE, "
                                         "EXCHANGE, TMID, CLIENTCODE FROM {IMPORTLEGS} ORDER BY TRADENO, BUYSELLIND"));
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 12; ++i) {
            const QString t = (i == 2 || i == 3) ? q.decimal(i).toString() : q.text(i);
            // A blank column prints as a dash, so each line keeps its twelve words and an unmapped
            // client shows as a final dash.
            f << (t.isEmpty() ? QStringLiteral("-") : t);
        }
        out << f.join(QLatin1Char(' '));
    }
    return out;
}

// Every table an import writes, as counts and quantities.
QString clearingTables(TradeCompany &c)
{
    // Serves as a fingerprint: equal strings before and after mean that no leg or booked row was
    // added or removed. The sums also catch changed quantities. The contracts are only counted,
    // which is enough to notice one added by the import.
    QStringList parts;
    for (const char *t : {"CUTRNMAST", "CUCTRNMAST", "IMPORTLEGS"}) {
        auto q = c.db().query(QStringLiteral("SELECT COUNT(*), SUM(TRN_QTY), MAX(CLIENTCODE) FROM {%1}").arg(QLatin1String(t)));
        // An aggregate without GROUP BY returns one row even for an empty table, so there is
        // always a row to step to.
        q.next();
        parts << QStringLiteral("%1=%2/%3/%4").arg(QLatin1String(t), q.text(0), q.decimal(1).toString(), q.text(2));
    }
    parts << QString::number(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")));
    return parts.join(QLatin1Char(' '));
}

// Counts the legs of every exchange and date; the tests rely on the table holding only what they
// imported.
int clearingLegCount(TradeCompany &c) { return c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")); }

} // namespace clearingreaderstest
using namespace clearingreaderstest;

// Every test, and every data row of a test, constructs its own TradeCompany, so rows can run alone
// or in any order. Slots ending in _data supply the rows for the slot of the same name.
class ClearingReadersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture read by each reader: both sides of a trade, a sell side
    // alone, a custodial participant's client beside another member's side,
    // and an option. The row reader keeps an empty option type and the file's
    // client code as written, marks BROKFLAG and reads no CP code, and maps
    // no trading member; trade numbers are cut alike by every reader.
    void legsOfEachReader_data()
    {
        QTest::addColumn<QString>("exchange");
        // True picks the bulk reader, false the one that goes row by row.
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<int>("type");
        // The fixture supplies the content and the next column the name it is imported under, so
        // one content can pass as the file of several exchanges.
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("orderTime");
        QTest::addColumn<QStringList>("expected");
        // The file types travel as plain integers in the test data and are cast back in the test.
        const int tr01 = int(FileType::Tr01), ncl01 = int(FileType::NclTr01);
        const QString nclNse = QStringLiteral("NCL_TR01_15122026.csv"), nclOther = QStringLiteral("NCL_TR01_BSE_15122026.csv");
        // The bulk readers must agree on everything but the exchange. 102 names the member 90871
        // itself as client and goes to the firm's account PRO01. UCCA reaches C003 by the member's
        // UCC row, and UCCX reaches C100 by the member-wide row of 55555.
        auto bulk = [](const char *x) {
            const QString e = QString::fromLatin1(x);
            return QStringList{"101 1 2 2000 FX C001 - TR01 - " + e + " 90871 C001",
                               "101 2 -2 -2000 FX C002 - TR01 - " + e + " 90871 C002",
                               "102 2 -1 -1000 FX 90871 - TR01 - " + e + " 90871 PRO01",
                               "103 1 3 3000 FX UCCA - TR01 CPA " + e + " 90871 C003",
                               "103 2 -3 -3000 FX UCCX - TR01 - " + e + " 55555 C100",
                               "104 1 1 1000 CE C001 - TR01 - " + e + " 90871 C001"};
        };
        QTest::newRow("NSE bulk") << "NSE" << true << tr01 << kClearingFile << kClearingFile << "10:15:01" << bulk("NSE");
        // MSEI's files are imported under the exchange code MCX.
        QTest::newRow("MSEI bulk") << "MCX" << true << tr01 << kClearingFile << "MSEI_TR01_15122026.csv" << "10:15:01" << bulk("MCX");
        QTest::newRow("BSE bulk") << "BSE" << true << tr01 << kClearingFile << "BSE_TR01_15122026.csv" << "10:15:01" << bulk("BSE");
        // The NCL files: a header, the order time that of the trade.
        QTest::newRow("NCL NSE") << "NSE" << true << ncl01 << nclNse << nclNse << "10:15:30" << bulk("NSE");
        QTest::newRow("NCL BSE, dates with hyphens") << "BSE" << true << ncl01 << nclOther << nclOther << "10:15:30" << bulk("BSE");
        QTest::newRow("NCL MCX") << "MCX" << true << ncl01 << nclOther << "NCL_TR01_15122026_MCX.csv" << "10:15:30" << bulk("MCX");
        // TRCM: the record's trading member on both sides.
        QTest::newRow("BSE TRCM") << "BSE" << true << int(FileType::Trcm) << "TRCM_15122026.csv" << "TRCM_15122026.csv" << "10:15:01"
                                  << QStringList{"101 1 2 2000 FX C001 - TRCM - BSE 90871 C001",
                                                 "101 2 -2 -2000 FX C002 - TRCM - BSE 90871 C002",
                                                 "102 2 -1 -1000 FX 90871 - TRCM - BSE 90871 PRO01",
                                                 "103 1 3 3000 FX UCCA - TRCM CPA BSE 90871 C003",
                                                 "103 2 -3 -3000 FX UCCX - TRCM - BSE 90871 -",
                                                 "104 1 1 1000 CE C001 - TRCM - BSE 90871 C001"};
        // Both legs of 103 stay without a client here although the same master rows are present,
        // because this reader does not look them up. C001 and C002 are found since the file
        // already carries the company's own codes.
        QTest::newRow("NSE row by row") << "NSE" << false << tr01 << kClearingFile << kClearingFile << "10:15:01"
                                        << QStringList{"101 1 2 2000 FX C001 NN TR01 - NSE 90871 C001",
                                                       "101 2 -2 -2000 FX C002 NN TR01 - NSE 90871 C002",
                                                       "102 2 -1 -1000 - 90871 NN TR01 - NSE 90871 PRO01",
                                                       "103 1 3 3000 FX UCCA NN TR01 - NSE 90871 -",
                                                       "103 2 -3 -3000 FX uccx NN TR01 - NSE 55555 -",
                                                       "104 1 1 1000 CE C001 NN TR01 - NSE 90871 C001"};
    }
    void legsOfEachReader()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, speedy);
        QFETCH(int, type);
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        QFETCH(QString, orderTime);
        QFETCH(QStringList, expected);
        TradeCompany c;
        clearingCompany(c);
        // The same rows are seeded for all three exchanges, so a difference in the mapped clients
        // comes from the reader and not from the data.
        for (const char *x : {"NSE", "MCX", "BSE"}) {
            clearingMaster(c, QStringLiteral("TM 55555 - C100 ") + QString::fromLatin1(x));
            clearingMaster(c, QStringLiteral("TM 90871 UCCA C003 ") + QString::fromLatin1(x));
        }
        QTemporaryDir dir;
        QFile source(tradeFixture(fixture));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The content is copied under the name from the data row because the import judges a file
        // by its name too.
        const QString file = writeText(dir.path(), name, source.readAll());
        const ImportOutcome out = c.run(c.request(exchange, FileType(type), file, speedy));
        QVERIFY2(out.ok(), qPrintable(out.message));
        // Legs are counted, not trades: 101 and 103 have two sides, 102 and 104 one, which makes
        // 6.
        QCOMPARE(out.imported, 6);
        QCOMPARE(clearingLegs(c), expected);
        // What every reader reads alike, on the first leg.
        auto q = c.db().query(QStringLiteral("SELECT ORDERNO, TRADE_TIME, ORDER_TIME, SECURITYNAME, STRIKEPRICE, TRADEPRICE, USERID, "
                                             "TRADE_DATE, EXPIRYDATE FROM {IMPORTLEGS} WHERE TRADENO = 104"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("1000000000000006"));
        QCOMPARE(q.text(1), QStringLiteral("10:15:30"));
        QCOMPARE(q.text(2), orderTime);
        // The name is built from instrument, symbol and expiry. Strike and option type are not in
        // it, so one contract serves every strike of that expiry.
        QCOMPARE(q.text(3), QStringLiteral("OPTCURUSDINR29DEC2026"));
        QCOMPARE(q.decimal(4).toString(), QStringLiteral("83.5"));
        QCOMPARE(q.decimal(5).toString(), QStringLiteral("0.45"));
        QCOMPARE(q.text(6), QStringLiteral("101"));
        QCOMPARE(q.date(7), TradeCompany::kDate);
        QCOMPARE(q.date(8), kClearingExpiry);
        // Nothing booked: the legs wait for the trade editing screens.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
        // BSE takes the option NSE knows into its own list; no reader adds
        // a contract to another exchange.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS} WHERE CONTNAME = 'OPTCURUSDINR29DEC2026'")),
                 exchange == QLatin1String("BSE") ? 3 : 2);
        // Exactly one: the contract added for BSE must not be entered twice, and the one NSE and
        // MCX already had must not be repeated.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS} WHERE CONTNAME = 'OPTCURUSDINR29DEC2026' AND EXCHANGE = ?"),
                         {exchange}),
                 1);
    }

    // The client of a leg (buy side "tm org cp") through each reader's
    // cascade and the company's settings.
    void mappingCascade_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QString>("settings"); // "tmcust", "cptmmst", "fixed=...", "alias=..."
        QTest::addColumn<QStringList>("masters");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("expected");
        // Member 66666 has a row for UCC U1 giving C004 and a member-wide row giving C100. Most
        // rows below use this pair to show which step answered.
        const QStringList members = {"TM 66666 - C100 NSE", "TM 66666 U1 C004 NSE"};
        QTest::newRow("the member's UCC row before its member-wide row") << "NSE" << true << "" << members << "66666 U1 -" << "C004";
        QTest::newRow("the member-wide row") << "NSE" << true << "" << members << "66666 U2 -" << "C100";
        // The custodian row agrees in CP code, member and exchange, so C005 wins over the C004
        // that U1 would give.
        QTest::newRow("custodian of the member") << "NSE" << true << "tmcust" << QStringList{"TC CP1 C005 66666 NSE"} + members
                                                 << "66666 U1 CP1" << "C005";
        // The custodian row belongs to 77777 and the leg to 66666, so it does not apply and the
        // member's own rows decide.
        QTest::newRow("custodian of another member: the trading members map it")
            << "NSE" << true << "tmcust" << QStringList{"TC CP1 C005 77777 NSE"} + members << "66666 U1 CP1" << "C004";
        QTest::newRow("CP_TMMST by CP code and UCC") << "NSE" << true << "cptmmst" << QStringList{"CP CP2 U3 - C006 NSE"}
                                                     << "66666 U3 CP2" << "C006";
        // The custodian row has no member and still applies. Both tables could answer here, and
        // C007 shows that TM_CUST wins.
        QTest::newRow("the exchange's custodian over CP_TMMST")
            << "NSE" << true << "cptmmst" << QStringList{"CP CP2 U3 - C006 NSE", "TC CP2 C007 - NSE"} << "66666 U3 CP2" << "C007";
        // The same CP row that maps the leg on NSE is not consulted on MCX, so the leg keeps a
        // blank client.
        QTest::newRow("MSEI: only the custodian, no CP_TMMST") << "MCX" << true << "cptmmst" << QStringList{"CP CP2 U3 - C006 MCX"}
                                                               << "66666 U3 CP2" << "-";
        QTest::newRow("BSE: CP_TMMST as on NSE") << "BSE" << true << "cptmmst" << QStringList{"CP CP2 U3 - C006 BSE"}
                                                 << "66666 U3 CP2" << "C006";
        // The parts are UCC, CP code, member and client. The empty third part lets the correction
        // apply to any member, here 66666, in place of C004.
        QTest::newRow("a fixed correction over every earlier step")
            << "NSE" << true << "fixed=U1/CP1//C002" << members << "66666 U1 CP1" << "C002";
        // The correction names 77777, so a leg of 66666 passes it by and takes C004 from the
        // member's UCC row.
        QTest::newRow("a fixed correction of another member") << "NSE" << true << "fixed=U1/CP1/77777/C002" << members
                                                              << "66666 U1 CP1" << "C004";
        // Terminal 101 is the user the test writes into every record, so this row could answer for
        // each leg it is seeded with.
        const QString terminal = QStringLiteral("BR 101 C009 NSE");
        QTest::newRow("the member's row before the terminal's client") << "NSE" << true << "" << members + QStringList{terminal}
                                                                       << "66666 U1 -" << "C004";
        // No row exists for member 77777, so the look-up falls through to the terminal and gives
        // C009.
        QTest::newRow("the terminal's client where no member row maps") << "NSE" << true << "" << members + QStringList{terminal}
                                                                        << "77777 U1 -" << "C009";
        QTest::newRow("a fixed correction over the terminal's client")
            << "NSE" << true << "fixed=U1/CP1//C002" << QStringList{terminal} << "77777 U1 CP1" << "C002";
        // The very setting that gives C002 on NSE has no effect on BSE; the member's UCC row gives
        // C004.
        QTest::newRow("no fixed corrections on BSE")
            << "BSE" << true << "fixed=U1/CP1//C002" << QStringList{"TM 66666 U1 C004 BSE"} << "66666 U1 CP1" << "C004";
        // The alias pairs a member with a client code. A leg of 66666 for ALIAS then counts as the
        // firm's own trade and goes to PRO01.
        QTest::newRow("row by row: the alias is the firm's own account") << "NSE" << false << "alias=66666/ALIAS" << QStringList{}
                                                                         << "66666 ALIAS -" << "PRO01";
        QTest::newRow("row by row: without the alias nothing maps it") << "NSE" << false << "" << QStringList{} << "66666 ALIAS -"
                                                                       << "-";
        // U1 would give C004 in the bulk reader; here the rows are there and the client still
        // stays blank.
        QTest::newRow("row by row: no trading-member look-up") << "NSE" << false << "" << members << "66666 U1 -" << "-";
    }
    void mappingCascade()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, speedy);
        QFETCH(QString, settings);
        QFETCH(QStringList, masters);
        QFETCH(QString, side);
        QFETCH(QString, expected);
        TradeCompany c;
        clearingCompany(c);
        for (const QString &m : masters)
            clearingMaster(c, m);
        CompanySettings s;
        // A row of the data switches on one setting at most, so each step of the cascade is seen
        // by itself.
        s.ClientCodeFromTmCust = settings == QLatin1String("tmcust");
        s.ClientCodeFromCpTmMst = settings == QLatin1String("cptmmst");
        // Both prefixes are six characters long, hence mid(6) for either. The text without its
        // prefix goes to the parser, the other argument stays empty.
        parseClearingSettings(s, settings.startsWith(QLatin1String("alias=")) ? settings.mid(6) : QString(),
                              settings.startsWith(QLatin1String("fixed=")) ? settings.mid(6) : QString());
        // A correction that could not be parsed would be left out, and the row might then pass or
        // fail for the wrong reason.
        QVERIFY(s.BadFixedClientCorrections.isEmpty());
        const QStringList w = side.split(QLatin1Char(' '));
        QTemporaryDir dir;
        // The record has no sell side, so the import leaves one leg and the query below needs no
        // condition to find it.
        const QString file = writeText(dir.path(), exchange + QStringLiteral("_TR01.csv"),
                                       clearingRecord(QStringLiteral("2026121500000201"), w[0], QStringLiteral("101"), w[1],
                                              w[2] == QLatin1String("-") ? QString() : w[2]));
        const ImportOutcome out = c.run(c.request(exchange, FileType::Tr01, file, speedy), s);
        QVERIFY2(out.ok(), qPrintable(out.message));
        const QString code = c.db().scalar(QStringLiteral("SELECT CLIENTCODE FROM {IMPORTLEGS}")).toString();
        QCOMPARE(code.isEmpty() ? QStringLiteral("-") : code, expected);
    }

    // Two rows of one member that both answer a leg refuse the file, naming
    // both, and leave no leg behind.
    void twoMemberRowsOfOneLegAreRefused()
    {
        TradeCompany c;
        clearingCompany(c);
        // Neither row names a UCC, so both answer for every leg of 66666 and nothing tells which
        // client is meant.
        clearingMaster(c, QStringLiteral("TM 66666 - C100 NSE"));
        clearingMaster(c, QStringLiteral("TM 66666 - C101 NSE"));
        QTemporaryDir dir;
        // The first record maps to C001 without any doubt. That no leg is left at the end shows
        // the whole file is undone, not just the record in question.
        const QString file = writeText(dir.path(), QStringLiteral("NSE_TR01.csv"),
                                       clearingRecord(QStringLiteral("2026121500000401"), QStringLiteral("90871"), QStringLiteral("101"),
                                                      QStringLiteral("C001"))
                                           + clearingRecord(QStringLiteral("2026121500000402"), QStringLiteral("66666"),
                                                            QStringLiteral("101"), QStringLiteral("U1")));
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::Tr01, file), {});
        QVERIFY(!out.ok());
        QVERIFY2(out.message.contains(QLatin1String("C100")) && out.message.contains(QLatin1String("C101")), qPrintable(out.message));
        QCOMPARE(clearingLegCount(c), 0);
    }

    // A custodian row that no longer answers for a leg of an earlier import
    // used to blank the code that leg was given.
    void custodianLookUpNeverBlanksAnEarlierCode()
    {
        TradeCompany c;
        clearingCompany(c);
        // Gives the first import's leg its client C005, which the second import must leave alone.
        clearingMaster(c, QStringLiteral("TC CP1 C005 66666 NSE"));
        CompanySettings s;
        s.ClientCodeFromTmCust = true;
        QTemporaryDir dir;
        const QString first = writeText(dir.path(), QStringLiteral("NSE_1.csv"),
                                        clearingRecord(QStringLiteral("2026121500000301"), QStringLiteral("66666"), QStringLiteral("101"),
                                               QStringLiteral("U1"), QStringLiteral("CP1")));
        QVERIFY(c.run(c.request(QStringLiteral("NSE"), FileType::Tr01, first), s).ok());
        // Moved to BSE, the row no longer answers for CP1 on NSE, while the leg it mapped still
        // waits in the table.
        c.db().exec(QStringLiteral("UPDATE {TM_CUST} SET EXCHANGE = 'BSE'"));
        // This record carries no CP code and needs no custodian. It is imported with the same
        // settings so that the custodian look-up runs again over a day that still holds leg 301.
        const QString second = writeText(dir.path(), QStringLiteral("NSE_2.csv"),
                                         clearingRecord(QStringLiteral("2026121500000302"), QStringLiteral("90871"), QStringLiteral("101"),
                                                QStringLiteral("C001")));
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::Tr01, second), s);
        QVERIFY2(out.ok(), qPrintable(out.message));
        // Leg 301 keeps C005 although nothing in the masters would give it that client now.
        QCOMPARE(clearingLegs(c), QStringList({"301 1 2 2000 FX U1 - TR01 CP1 NSE 66666 C005", "302 1 2 2000 FX C001 - TR01 - NSE 90871 C001"}));
    }

    // A file read again by any reader of the exchange adds nothing; a TR02
    // file after its TR01 adds only its new trade's legs.
    void legsNeverDoubled_data()
    {
        QTest::addColumn<bool>("firstSpeedy");
        QTest::addColumn<bool>("secondSpeedy");
        QTest::addColumn<int>("secondType");
        // Legs the second import is expected to add, not trades.
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("shortNumbers");
        QTest::newRow("bulk twice") << true << true << int(FileType::Tr01) << 0 << false;
        QTest::newRow("row by row, then bulk") << false << true << int(FileType::Tr01) << 0 << false;
        QTest::newRow("bulk, then row by row") << true << false << int(FileType::Tr01) << 0 << false;
        // The new trade has both sides, hence 2 legs.
        QTest::newRow("TR02 after its TR01") << true << true << int(FileType::Tr02) << 2 << false;
        // The row reader kept a trade number's last eight characters, the
        // bulk readers all after its eighth: a 12-character number was two
        // trades, and its legs were imported twice.
        QTest::newRow("12-character trade numbers, row by row then bulk, used to double")
            << false << true << int(FileType::Tr01) << 0 << true;
        QTest::newRow("12-character trade numbers, bulk then row by row") << true << false << int(FileType::Tr01) << 0 << true;
        QTest::newRow("12-character trade numbers, row by row twice") << false << false << int(FileType::Tr01) << 0 << true;
    }
    void legsNeverDoubled()
    {
        QFETCH(bool, firstSpeedy);
        QFETCH(bool, secondSpeedy);
        QFETCH(int, secondType);
        QFETCH(int, added);
        QFETCH(bool, shortNumbers);
        TradeCompany c;
        clearingCompany(c);
        QTemporaryDir dir;
        QFile source(tradeFixture(kClearingFile));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray tr01 = source.readAll();
        // Cuts 16 characters to 12: 2026121500000101 becomes 202612150101. Its last eight
        // characters are 12150101, while those after the eighth are 0101. With 16 characters both
        // cuts give 00000101, so only short numbers tell the readers apart.
        if (shortNumbers)
            tr01.replace("2026121500000", "202612150");
        QVERIFY(c.run(c.request(QStringLiteral("NSE"), FileType::Tr01, writeText(dir.path(), kClearingFile, tr01), firstSpeedy)).ok());
        QCOMPARE(clearingLegCount(c), 6);
        // "202612150101": the row reader keeps its last eight characters, the
        // bulk readers all after the eighth.
        if (shortNumbers)
            QCOMPARE(c.count(QStringLiteral("SELECT MIN(TRADENO) FROM {IMPORTLEGS}")), firstSpeedy ? 101 : 12150101);
        const bool tr02 = FileType(secondType) == FileType::Tr02;
        // The TR02 file repeats every record of the TR01 and appends trade 105, with a member on
        // the sell side so that it yields two legs.
        const QByteArray again = tr02 ? tr01 + clearingRecord(QStringLiteral("2026121500000105"), QStringLiteral("90871"), QStringLiteral("101"),
                                                      QStringLiteral("C001"), {}, QStringLiteral("90871"))
                                      : tr01;
        // The name must carry the chosen type, or the file would be refused for its name and the
        // test would say nothing about repeated trades.
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType(secondType),
                                                  writeText(dir.path(), tr02 ? QStringLiteral("NSE_TR02_15122026.csv") : kClearingFile, again),
                                                  secondSpeedy));
        QCOMPARE(clearingLegCount(c), 6 + added);
        if (added == 0) {
            // A file that brings nothing new is refused with a reason, not accepted with zero
            // legs.
            QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
            QVERIFY2(out.message.contains(QStringLiteral("already imported")), qPrintable(out.message));
        } else {
            QVERIFY2(out.ok(), qPrintable(out.message));
            // The six legs already there count as rejected, yet the import as a whole succeeds
            // because of the new trade.
            QCOMPARE(out.rejected, 6);
            // The type marks the new legs as coming from the second file; both sides of 105 must
            // be there.
            QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE FILETYPE = 'TR02' AND TRADENO = 105")), 2);
        }
    }

    // The operator's Cancel keeps nothing: not the first import's legs of
    // the day, nor a contract the import added.
    void cancelKeepsNothing_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("NSE TR01") << "NSE" << int(FileType::Tr01) << kClearingFile;
        // BSE's list lacks the option, so this import adds a contract before the operator answers.
        // The contract count in clearingTables shows whether it was taken back.
        QTest::newRow("BSE TRCM, adding a contract") << "BSE" << int(FileType::Trcm) << "TRCM_15122026.csv";
    }
    void cancelKeepsNothing()
    {
        QFETCH(QString, exchange);
        QFETCH(int, type);
        QFETCH(QString, fixture);
        TradeCompany c;
        clearingCompany(c);
        const QString before = clearingTables(c);
        // The last argument is the operator's answer, false for Cancel. The outcome is then
        // Cancelled, which is kept apart from Refused.
        const ImportOutcome out = c.run(c.request(exchange, FileType(type), tradeFixture(fixture)), {}, false);
        QCOMPARE(out.kind, ImportOutcome::Kind::Cancelled);
        QCOMPARE(clearingTables(c), before);
    }

    // A failure at any statement of an import leaves every table as it was.
    void failureAtAnyStatementLeavesTablesAsBefore_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("speedy");
        // Booked rows after a complete import: the fixture's 6 legs, each with its contra leg,
        // make 12.
        QTest::addColumn<int>("booked");
        QTest::newRow("NSE bulk") << "NSE" << true << 12;
        QTest::newRow("BSE bulk, adding a contract") << "BSE" << true << 12;
        QTest::newRow("NSE row by row") << "NSE" << false << 12;
    }
    void failureAtAnyStatementLeavesTablesAsBefore()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, speedy);
        QFETCH(int, booked);
        TradeCompany c;
        clearingCompany(c);
        // The transfer is switched on so that the statements that book the trades are among those
        // made to fail.
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'Y'"));
        // Every leg needs a client, as a blank code would stop the transfer and no row would be
        // booked.
        for (const QString &x : {QStringLiteral("NSE"), QStringLiteral("BSE")}) {
            clearingMaster(c, QStringLiteral("TM 55555 - C100 ") + x);
            clearingMaster(c, QStringLiteral("TM 90871 UCCA C003 ") + x);
        }
        // The row reader maps by terminal: the custodial client's user and
        // the other member's client code.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("104"), QStringLiteral("C003"));
        // Stands in for the member-wide row of 55555, which the row reader does not consult; the
        // sell leg of 103 gets C100 through its terminal.
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("901"), QStringLiteral("C100"));
        QTemporaryDir dir;
        QFile source(tradeFixture(kClearingFile));
        QVERIFY(source.open(QIODevice::ReadOnly));
        auto r = c.request(exchange, FileType::Tr01, writeText(dir.path(), exchange + QStringLiteral("_TR01.csv"), source.readAll()), speedy);
        r.quiet = true;
        // The lambda supplies the fingerprint of the tables that must not change when a statement
        // fails.
        const int n = c.runFailingEachStatement(r, [&] { return clearingTables(c); });
        // Guards against a run that reaches only a few statements and would prove little.
        QVERIFY(n > 10);
        // The booked rows are summed over both tables, so the test does not depend on how an
        // import divides them.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")) + c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCTRNMAST}")),
                 booked);
    }

    // The NCL file of one side a line, under the exchange chosen (BSE's
    // trades were filed under NSE); read again, it adds nothing.
    void nclSideFile_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::newRow("NSE") << "NSE";
        QTest::newRow("BSE trades filed under BSE, not NSE") << "BSE";
    }
    void nclSideFile()
    {
        QFETCH(QString, exchange);
        TradeCompany c;
        clearingCompany(c);
        // One request serves both runs, so the second import differs in nothing but the legs
        // already present.
        const auto r = c.request(exchange, FileType::Ncl, tradeFixture(QStringLiteral("NCL_15122026.csv")));
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        const QString x = exchange;
        // These legs carry no file type. The option leg 5102 names the member itself and goes to
        // PRO01; X1 of member 55555 has no master row and stays without a client.
        QCOMPARE(clearingLegs(c), QStringList({"5101 1 2 2000 FX C001 - - - " + x + " 90871 C001", "5101 2 -2 -2000 FX C002 - - - " + x + " 90871 C002",
                                              "5102 2 -1 -1000 CE 90871 - - - " + x + " 90871 PRO01", "5103 1 3 3000 FX X1 - - - " + x + " 55555 -"}));
        // Three of the four legs meet all the conditions. Trade time and order time are both
        // checked because this layout holds them apart.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE REVERSECODE = 'BRK01' AND INSTRUMENT_TYPE IN ('FUTCUR', 'OPTCUR') "
                                        "AND TRADE_TIME = '10:15:30' AND ORDER_TIME = '10:15:01' AND CTCLID IS NULL")),
                 3);
        // On NSE the option was in the list from the start, on BSE the import has to add it;
        // either way there must be one.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND CONTNAME = 'OPTCURUSDINR29DEC2026'"), {x}), 1);
        const ImportOutcome again = c.run(r);
        // The trades are recognised as already imported even though their legs have no file type.
        QCOMPARE(again.kind, ImportOutcome::Kind::Refused);
        QCOMPARE(clearingLegCount(c), 4);
    }

    // ICCL's file: user and CTCL ids are numbers (their leading zeros go;
    // they were kept as text), the ignore list sets its trades aside and says
    // so, other members' trades take their trading member's own client before
    // the row of the client's UCC (which used to win).
    void icclFile()
    {
        TradeCompany c;
        clearingCompany(c);
        // Both rows fit the leg of CUST9. ICCL's reader takes the member-wide row, C100, while the
        // bulk readers in mappingCascade prefer the UCC row; the two orders must not be merged.
        clearingMaster(c, QStringLiteral("TM 66666 - C100 BSE"));
        clearingMaster(c, QStringLiteral("TM 66666 CUST9 C200 BSE"));
        // The entry names member and client code together, and only trade 7002 of the file matches
        // it.
        c.db().exec(QStringLiteral("INSERT INTO {TRADEIGNORE} (TMID, CODE, EXCHANGE) VALUES ('90871', 'IGN1', 'BSE')"));
        const auto r = c.request(QStringLiteral("BSE"), FileType::IcclBfxTr02, tradeFixture(QStringLiteral("ICCL_BFX_TR02_15122026.csv")));
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        // The ignored leg 7002 is still stored, but without a client and with 1 in both quantity
        // columns instead of 1000 units.
        QCOMPARE(clearingLegs(c), QStringList({"7001 1 2 2000 FX C001 - - - BSE 90871 C001", "7001 2 -2 -2000 FX C002 - - - BSE 90871 C002",
                                              "7002 2 -1 -1 FX IGN1 - - - BSE 90871 -", "7003 1 3 3000 FX CUST9 - - CPX BSE 66666 C100"}));
        // A null in either column would make the whole concatenation null, so this also proves
        // that both ids were stored.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT USERID || '/' || CTCLID FROM {IMPORTLEGS} WHERE TRADENO = 7001 AND BUYSELLIND = '1'")).toString(),
                 QStringLiteral("101/1112223334"));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT IMP_FLAG FROM {IMPORTLEGS} WHERE TRADENO = 7002")).toString(), QStringLiteral("I"));
        QVERIFY(out.notes.join(QString()).contains(QStringLiteral("trade ignore list")));
        // Read again, the file is refused as a whole, the ignored trade included, and the table
        // stays at 4 legs.
        QCOMPARE(c.run(r).kind, ImportOutcome::Kind::Refused);
        QCOMPARE(clearingLegCount(c), 4);
    }

    // A BSE contract is taken when BSE's own list holds it, whether or not
    // NSE's does.
    void bseContractOfItsOwnList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("TR01") << int(FileType::Tr01) << "BSE_TR01.csv";
        QTest::newRow("NCL TR01") << int(FileType::NclTr01) << "NCL_TR01_BSE.csv";
    }
    void bseContractOfItsOwnList()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        TradeCompany c;
        clearingCompany(c);
        // Only BSE's list gets the GBPINR future here, so the import cannot succeed by way of the
        // contracts seeded for NSE.
        c.contract(QStringLiteral("BSE"), QStringLiteral("FUTCUR"), QStringLiteral("GBPINR"), kClearingExpiry, 1000, QStringLiteral("1"));
        QTemporaryDir dir;
        QByteArray content = clearingRecord(QStringLiteral("2026121500000601"), QStringLiteral("90871"), QStringLiteral("101"),
                                            QStringLiteral("C001"));
        // The helper always writes USDINR, so the symbol is swapped in the finished record.
        content.replace("USDINR", "GBPINR");
        if (FileType(type) == FileType::NclTr01) {
            // The same record in the NCL layout, behind a header.
            const QList<QByteArray> f = content.trimmed().split(',');
            QList<QByteArray> n(54);
            // Pairs of old and new position: the quantity moves from 14 to 18, the client from 34
            // to 38. The order time in 43 is not carried over, since the NCL reader takes that of
            // the trade.
            const QList<QPair<int, int>> at = {{0, 0}, {1, 1}, {4, 5}, {5, 6}, {6, 8}, {8, 10}, {10, 14}, {12, 16}, {13, 17}, {14, 18},
                                               {30, 34}, {32, 36}, {34, 38}};
            for (const auto &[from, to] : at)
                n[to] = f[from];
            // The first line is passed over as the header, so the record has to stand on the
            // second.
            content = "TRADENO,TRADEDATE\n" + n.join(',') + "\n";
        }
        const ImportOutcome out = c.run(c.request(QStringLiteral("BSE"), FileType(type), writeText(dir.path(), name, content)));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(clearingLegs(c), QStringList({"601 1 2 2000 FX C001 - TR01 - BSE 90871 C001"}));
    }

    // Each row is a file that must be refused, with a part of the message it must give. Rows
    // marked as row by row go to the strict reader, which names the line and the field; the bulk
    // reader counts the records that do not fit.
    void badInput_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const int tr01 = int(FileType::Tr01), tr02 = int(FileType::Tr02);
        const QByteArray good = clearingRecord(QStringLiteral("2026121500000401"), QStringLiteral("90871"), QStringLiteral("101"),
                                       QStringLiteral("C001"));
        // The same trade one day earlier than the import's date.
        const QByteArray yesterday = clearingRecord(QStringLiteral("2026121500000401"), QStringLiteral("90871"), QStringLiteral("101"),
                                            QStringLiteral("C001"), {}, {}, QStringLiteral("14 Dec 2026"));
        // Varies only quantity and price. The trade number differs from that of the good record,
        // so both can stand in one file.
        auto with = [&](const char *qty, const char *price) {
            return clearingRecord(QStringLiteral("2026121500000402"), QStringLiteral("90871"), QStringLiteral("101"), QStringLiteral("C001"), {}, {},
                          QStringLiteral("15 Dec 2026"), QString::fromLatin1(qty), QString::fromLatin1(price));
        };
        QTest::newRow("TR02 chosen, TR01 named") << "NSE" << tr02 << true << "NSE_TR01.csv" << good << "Trade File is Invalid";
        QTest::newRow("TR01 chosen, TR02 named") << "BSE" << tr01 << true << "BSE_TR02.csv" << good << "Trade File is Invalid";
        // The look for the exchange in the name is case-sensitive: nse does not pass for NSE.
        QTest::newRow("NSE name in small letters") << "NSE" << tr01 << true << "nse_TR01.csv" << good << "Wrong Exch Selected";
        QTest::newRow("NSE TR01 named for BSE") << "NSE" << tr01 << true << "NSE_BSE_TR01.csv" << good << "NOT Belong to given Exchange";
        // Both faults are present, in name and date, and the message shows which test comes first.
        QTest::newRow("the date is tested before the BSE in the name")
            << "NSE" << tr01 << true << "NSE_BSE_TR01.csv" << yesterday << "File Doesn't belong to given date";
        QTest::newRow("BSE TR01 named for NSE") << "BSE" << tr01 << true << "NSE_TR01.csv" << good
                                                << "Trade File NOT Belong to Given Exchange ";
        QTest::newRow("MSEI file named for another segment used to load")
            << "MCX" << tr02 << true << "BSE_TR02.csv" << good << "Trade File NOT Belong to Given Exchange ";
        QTest::newRow("row by row: first record of another date") << "NSE" << tr01 << false << "TR01.csv" << yesterday
                                                                  << "File Doesn't belong to given date";
        // A wrong date in the first record condemns the file as a whole; in a later one it is
        // reported with its line.
        QTest::newRow("a later record of another date used to keep its lots")
            << "NSE" << tr01 << false << "TR01.csv" << good + yesterday << "Line 2 is a trade of 14-12-2026";
        // Cutting before the user in position 30 leaves positions 0 to 29, which are 30 fields.
        QTest::newRow("row by row: short record") << "NSE" << tr01 << false << "TR01.csv" << good.left(good.indexOf(",101,"))
                                                  << "Line 1: the line has 30 fields";
        QTest::newRow("row by row: quantity not a number") << "NSE" << tr01 << false << "TR01.csv" << with("2x", "83.25")
                                                           << "Line 1: field 15 (TRADEQTY)";
        QTest::newRow("row by row: price not a number") << "NSE" << tr01 << false << "TR01.csv" << with("2", "8x.25")
                                                        << "Line 1: field 13 (TRADEPRICE)";
        // The comma splits the price in two, and the count of fields is checked before any field
        // is read as a number.
        QTest::newRow("row by row: a comma in the price makes 45 fields")
            << "NSE" << tr01 << false << "TR01.csv" << with("2", "83,25") << "Line 1: the line has 45 fields where";
        // The last eight characters are 00000X01, and the letter keeps them from being a number.
        QTest::newRow("row by row: no trade number in its last 8 characters")
            << "NSE" << tr01 << false << "TR01.csv" << QByteArray(good).replace("2026121500000401,", "2026121500000X01,")
            << "Line 1: field 1 (TRADENO) \"2026121500000X01\" holds no trade number in its last 8 characters";
        // One good record does not save the file: the two bad ones are counted and nothing is
        // imported.
        QTest::newRow("bulk: records that do not fit are counted and listed")
            << "NSE" << tr01 << true << "NSE_TR01.csv" << good + with("abc", "83.25") + with("2", "x") << "import Aborted\n2 records";
        QTest::newRow("NCL: an instrument code it does not use")
            << "NSE" << int(FileType::Ncl) << true << "NCL.csv"
            << QByteArray("2026-12-15,2026-12-15,,,,,90871,XYZ,,,USDINR,,2026-12-29,,,XX,,,C001,,,,,,B,2,,83.25,5101,,,"
                          "15 Dec 2026 10:15:30,1,15 Dec 2026 10:15:01,101,\n")
            << "import Aborted\n1 records";
        // The trade time still says 15 December; the date columns at the start of the record
        // decide.
        QTest::newRow("NCL: a trade of another day")
            << "NSE" << int(FileType::Ncl) << true << "NCL.csv"
            << QByteArray("2026-12-14,2026-12-14,,,,,90871,CDF,,,USDINR,,2026-12-29,,,XX,,,C001,,,,,,B,2,,83.25,5101,,,"
                          "15 Dec 2026 10:15:30,1,15 Dec 2026 10:15:01,101,\n")
            << "File Doesn't belong to given date";
        // A contract that BSE lacks is added only when NSE knows it, as with the option. GBPINR is
        // in neither list, so the import is refused.
        QTest::newRow("an unknown contract on BSE") << "BSE" << tr01 << true << "BSE_TR01.csv"
                                                    << QByteArray(good).replace("USDINR", "GBPINR")
                                                    << "Trade Import is Cancelled,Some Contracts are Missing. ";
        QTest::newRow("MSEI contract missing from its own list") << "MCX" << tr01 << true << "MSEI_TR01.csv"
                                                                 << QByteArray(good).replace("FUTCUR", "FUTIRT")
                                                                 << "Some Contracts are Missing";
        // The exclamation mark after the exchange tells the test to switch the transfer on. In the
        // bulk reader a blank client then refuses the file, whereas the row reader accepts it and
        // keeps the legs waiting.
        QTest::newRow("a code that maps to nothing, transferred at once")
            << "NSE!" << tr01 << true << "NSE_TR01.csv" << QByteArray(good).replace(",C001,", ",ZZ9,")
            << "Blank Client Code Exist! Transfer is Cancelled";
    }
    void badInput()
    {
        QFETCH(QString, exchange);
        QFETCH(int, type);
        QFETCH(bool, speedy);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        clearingCompany(c);
        // The mark must be removed before the exchange is used in a request or a file name.
        const bool transfer = exchange.endsWith(QLatin1Char('!'));
        if (transfer)
            exchange.chop(1);
        // An earlier import of the day, waiting: it stays as it was.
        QTemporaryDir dir;
        // Trade 1 does not occur in any of the bad files, so none of them can be refused merely as
        // already imported.
        const QString earlier = writeText(dir.path(), exchange + QStringLiteral("_TR01_0.csv"),
                                          clearingRecord(QStringLiteral("2026121500000001"), QStringLiteral("90871"), QStringLiteral("101"),
                                                 QStringLiteral("C001")));
        QVERIFY(c.run(c.request(exchange, FileType::Tr01, earlier, true)).ok());
        // Switched on only after the earlier import, whose leg would otherwise have been booked
        // instead of waiting.
        if (transfer)
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'Y'"));
        const QStringList before = clearingLegs(c);
        const int contracts = c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}"));
        QTemporaryDir home;
        // Set for this one import and removed before the checks, because a failing check leaves
        // the function at once and the variable would stay set for later rows.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        const ImportOutcome out = c.run(c.request(exchange, FileType(type), writeText(dir.path(), name, content), speedy));
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        // The earlier leg must still be there unchanged, and none of the refused file may have
        // joined it.
        QCOMPARE(clearingLegs(c), before);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
        // Also catches contracts added before the import was refused.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")), contracts);
    }

    // The direct transfer of the row reader: every leg with a client is
    // booked with its contra leg; a leg without one keeps the day waiting.
    void rowByRowTransfersAtOnce_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("booked");
        QTest::addColumn<QString>("note");
        QTest::newRow("every leg has a client") << "C001" << 2 << "";
        QTest::newRow("a blank code keeps the legs waiting") << "ZZ9" << 0 << "Blank Client Code Exist! Transfer is Cancelled";
    }
    void rowByRowTransfersAtOnce()
    {
        QFETCH(QString, client);
        QFETCH(int, booked);
        QFETCH(QString, note);
        // clearingCompany is not called here: it would switch the transfer off, and nothing would
        // be booked.
        TradeCompany c;
        QTemporaryDir dir;
        const QString file = writeText(dir.path(), QStringLiteral("TR01.csv"),
                                       clearingRecord(QStringLiteral("2026121500000501"), QStringLiteral("90871"), QStringLiteral("101"), client));
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::Tr01, file, false));
        // The import succeeds in both rows; a blank client cancels only the transfer and is
        // reported as a note.
        QVERIFY2(out.ok(), qPrintable(out.message));
        // One leg makes two rows: 2000 units for C001 and the contra leg of -2000 for BRK01.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), booked);
        // A leg without a flag is still waiting. After the transfer none may be left, or it could
        // be booked a second time.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG IS NULL")), booked ? 0 : 1);
        // The note must match one whole entry of the list, not just a part of it.
        if (!note.isEmpty())
            QVERIFY2(out.notes.contains(note), qPrintable(out.notes.join(QLatin1Char('|'))));
        else
            QCOMPARE(c.booked(QStringLiteral("CUTRNMAST")), QStringList({"501 BRK01 -2000 -2 2", "501 C001 2000 2 1"}));
    }
};

KOVRA_TEST(ClearingReadersTest)
#include "ClearingReadersTest.moc"
