#include "TestMain.h"
#include "TradeImportFixture.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;

namespace nseimporttest {

// The terminals of the NSE file: 101 maps to C001, 202 with its CTCL id to
// C002, prefix AB to C003, terminal 606 has the pro client C005.
void mapTerminals(TradeCompany &c)
{
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("202"), QStringLiteral("C002"), {}, QStringLiteral("111122223333"));
    c.terminal(QStringLiteral("NSE"), QStringLiteral("P"), QStringLiteral("AB"), QStringLiteral("C003"));
    c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("00606"), {}, QStringLiteral("C005"));
}

} // namespace nseimporttest
using namespace nseimporttest;

class NseImportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importsAndMapsEachWay_data()
    {
        QTest::addColumn<bool>("speedy");
        QTest::newRow("row by row") << false;
        QTest::newRow("speedy") << true;
    }
    void importsAndMapsEachWay()
    {
        QFETCH(bool, speedy);
        TradeCompany c;
        mapTerminals(c);
        const auto r = c.request(QStringLiteral("NSE"), FileType::FtpFile, tradeFixture(QStringLiteral("X_15122026_90871.TXT")), speedy);
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.reader, speedy ? QStringLiteral("FOimportFTP_New") : QStringLiteral("FOimportFTP"));
        QCOMPARE(out.imported, qint64(7));
        QCOMPARE(out.rejected, qint64(0));
        QVERIFY(out.transferred);
        // Client rows in units, and the contra rows on the broker's account.
        QCOMPARE(c.booked(QStringLiteral("CUTRNMAST")),
                 QStringList({"1001 BRK01 -5000 -5 2", "1001 C001 5000 5 1", "1002 BRK01 3000 3 1", "1002 C002 -3000 -3 2",
                              "1003 BRK01 -2000 -2 2", "1003 C003 2000 2 1", "1004 BRK01 1000 1 1", "1004 C004 -1000 -1 2",
                              "1005 BRK01 -4000 -4 2", "1005 PRO01 4000 4 1", "1006 BRK01 2000 2 1", "1006 C005 -2000 -2 2",
                              "1007 BRK01 -1000 -1 2", "1007 C001 1000 1 1"}));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(DISTINCT TRN_SLNO) FROM {CUTRNMAST}")), 14);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE IMP_FLAG = 'Y'")), 7);
        // The contract name in upper case, the order number kept whole, the state codes and the reference rate.
        auto q = c.db().query(QStringLiteral("SELECT SECURITYNAME, ORDERNO, CLIENT_STATECD, DEALING_STATECD, REF_PRICE, "
                                             "ORDER_TIME, TRADE_TIME FROM {CUTRNMAST} WHERE CLIENTCODE = 'C001' ORDER BY TRADENO"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("FUTCURUSDINR29DEC2026"));
        QCOMPARE(q.integer(1), Q_INT64_C(1000000000012345));
        QCOMPARE(q.text(2), QStringLiteral("27"));
        QCOMPARE(q.text(3), QStringLiteral("24"));
        QVERIFY(q.isNull(4));
        QCOMPARE(q.text(5), QStringLiteral("10:14:02"));
        QCOMPARE(q.text(6), QStringLiteral("10:15:23"));
        QVERIFY(q.next());
        QCOMPARE(q.decimal(4), Decimal::fromString(u"1.0832"));

        // The same file again adds nothing, and says so.
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(again.message.startsWith(QStringLiteral("7 trades already imported")), qPrintable(again.message));
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(7));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 14);
    }

    // Without client-code prefixes the file's client code is taken from the
    // client master as the file is read, but only for a leg that no terminal
    // row can map: a terminal row still comes first, exact or without zeros.
    void terminalRowsComeBeforeTheClientMaster_data()
    {
        QTest::addColumn<bool>("speedy");
        QTest::newRow("row by row") << false;
        QTest::newRow("speedy") << true;
    }
    void terminalRowsComeBeforeTheClientMaster()
    {
        QFETCH(bool, speedy);
        TradeCompany c;
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("00606"), {}, QStringLiteral("C005"));
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("707"), QStringLiteral("C004"), QStringLiteral("C005"));
        QByteArray file;
        const QList<QPair<const char *, const char *>> legs = {
            {"101", "C004"}, {"555", "C004"}, {"606", "90871"}, {"555", "90871"}, {"606", "C002"}, {"555", "NOSUCH"},
            {"101", "90871"}, {"101", "OWN"}, {"707", "90871"}, {"707", "C002"}};
        int tradeNo = 1001;
        for (const auto &[user, client] : legs)
            file += QByteArray::number(tradeNo++) + ",11,USDINR,FUTCUR,29 Dec 2026,0,XX,,,," + user + ",1,1,5,83.25,," + client
                + ",90871,,15 Dec 2026 10:15:23,15 Dec 2026 10:15:23,1000000000012345,,15 Dec 2026 10:14:02,\n";
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
        QTemporaryDir dir;
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::FtpFile,
                                                  writeText(dir.path(), QStringLiteral("X_15122026_90871.TXT"), file), speedy));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QStringList codes;
        auto q = c.db().query(QStringLiteral("SELECT CLIENTCODE FROM {IMPORTLEGS} ORDER BY TRADENO"));
        while (q.next())
            codes << q.text(0);
        QCOMPARE(codes, QStringList({"C001", "C004", "C005", "PRO01", "C002", "", "C001", "C001", "C005", "C004"}));
    }

    // Legs of an earlier file of the day still waiting for transfer are
    // validated again with the next file: their contract's new multiplier,
    // and the reference rate of their pair.
    void earlierWaitingLegsAreValidatedAgain()
    {
        TradeCompany c;
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
        c.db().exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'GBPUSD', 1.25)"), {TradeCompany::kDate});
        QTemporaryDir dir;
        auto import = [&](const QList<QPair<int, const char *>> &trades) {
            QByteArray file;
            for (const auto &[tradeNo, symbol] : trades)
                file += QByteArray::number(tradeNo) + ",11," + symbol + ",FUTCUR,29 Dec 2026,0,XX,,,,555,1,1,5,83.25,,C004,90871,,"
                    + "15 Dec 2026 10:15:23,15 Dec 2026 10:15:23,1000000000012345,,15 Dec 2026 10:14:02,\n";
            return c.run(c.request(QStringLiteral("NSE"), FileType::FtpFile,
                                   writeText(dir.path(), QStringLiteral("X_15122026_90871.TXT"), file), true));
        };
        ImportOutcome out = import({{1001, "USDINR"}, {1002, "GBPUSD"}});
        QVERIFY2(out.ok(), qPrintable(out.message));
        c.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET COMULTIPLIER = 2 WHERE SYMBOL = 'USDINR'"));
        out = import({{1003, "USDINR"}});
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE SYMBOL = 'USDINR' AND MULTIPLIER = 2")), 2);
        c.db().exec(QStringLiteral("DELETE FROM {RBIREFRATE}"));
        out = import({{1004, "USDINR"}});
        QVERIFY(!out.ok());
        QCOMPARE(out.message, QStringLiteral("RBI Ref. Rate not defined in RBI Rate Master! Transfer is Cancelled"));
    }

    // Two user rows of one terminal stop the import as the validation finds
    // them, whether or not the file's legs could be mapped as it is read: one
    // code twice, or (for the firm's own legs) one code with two numbers of
    // leading zeros.
    void aTerminalOfTwoRowsStopsTheImport_data()
    {
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("client");
        for (bool speedy : {false, true}) {
            const char *how = speedy ? "speedy" : "row by row";
            QTest::addRow("%s: one code twice", how) << speedy << QStringLiteral("101") << QStringLiteral("101") << QByteArray("101")
                                                         << QByteArray("C002");
            QTest::addRow("%s: with two numbers of zeros", how) << speedy << QStringLiteral("0101") << QStringLiteral("00101")
                                                              << QByteArray("101") << QByteArray("90871");
        }
    }
    void aTerminalOfTwoRowsStopsTheImport()
    {
        QFETCH(bool, speedy);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, client);
        TradeCompany c;
        c.terminal(QStringLiteral("NSE"), {}, first, QStringLiteral("C001"));
        c.terminal(QStringLiteral("NSE"), {}, second, QStringLiteral("C004"));
        QTemporaryDir dir;
        const QByteArray file = "1001,11,USDINR,FUTCUR,29 Dec 2026,0,XX,,,," + user + ",1,1,5,83.25,," + client
            + ",90871,,15 Dec 2026 10:15:23,15 Dec 2026 10:15:23,1000000000012345,,15 Dec 2026 10:14:02,\n";
        const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::FtpFile,
                                                  writeText(dir.path(), QStringLiteral("X_15122026_90871.TXT"), file), speedy));
        QVERIFY(!out.ok());
        QVERIFY2(out.message.contains(QLatin1String("two terminal records for one trade")), qPrintable(out.message));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 0);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
    }
};

KOVRA_TEST(NseImportTest)
#include "NseImportTest.moc"
