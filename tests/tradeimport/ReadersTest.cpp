#include "TestMain.h"
#include "TradeImportFixture.h"

#include "tradeimport/FileLayout.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::tradeimport;


namespace readerstest {

const QDate kExpiry(2026, 12, 29);

// An NSE trade record of 25 fields: its order date and time in field 23.
QByteArray nseRecord(const char *orderDate = "15 Dec 2026 10:14:02")
{
    return QByteArray("1001,11,USDINR,FUTCUR,29 Dec 2026,0,XX,,,,101,1,1,5,83.25,,C001,90871,,15 Dec 2026 10:15:23,"
                      "15 Dec 2026 10:15:23,1000000000012345,,")
        + orderDate + ",\n";
}

// An MCX trade record of 35 fields.
QByteArray mcxRecord(int tradeNo, const char *user, const char *side, const char *orderNo)
{
    return QStringLiteral("%1,11,MCX,FUTCUR,USDINR,29DEC2026,,0,,,,,,%2,,%3,4,83.1000,,C001,,,90871,,15 Dec 2026 11:00:00,"
                          "11:00:00,%4,,,15 Dec 2026 10:59:00,,,,,\n")
        .arg(tradeNo)
        .arg(QString::fromLatin1(user), QString::fromLatin1(side), QString::fromLatin1(orderNo))
        .toLatin1();
}

// The legs a file gave, as their fields read from the file (the codes the
// mappings give left out), sorted.
QStringList legs(TradeCompany &c)
{
    QStringList out;
    auto q = c.db().query(QStringLiteral("SELECT TRADENO, ORDERNO, TRADE_DATE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRADEPRICE, "
                                         "UNIT, BUYSELLIND, USERID, CTCLID, TMID, CPCODE, ORGCLIENTID, TRADESTATUS, TRADE_TIME, "
                                         "ORDER_TIME, EXCHANGE, APFLAG FROM {IMPORTLEGS}"));
    while (q.next()) {
        QStringList f;
        for (int i = 0; i < 19; ++i)
            f << (i == 2 ? q.date(i).toString(Qt::ISODate)
                         : (i == 4 || i == 6 || i == 7) ? q.decimal(i).toString() : q.text(i));
        out << f.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

void mcxCompany(TradeCompany &c)
{
    c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
    c.contract(QStringLiteral("MCX"), QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
    c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("301"), QStringLiteral("C001"), {}, QStringLiteral("000111222333"));
}

} // namespace readerstest
using namespace readerstest;

class ReadersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bulk-loaded and the row-by-row reader of a file give the same legs
    // (MCX's two readers differ by their rules, tested on their own below).
    void speedyAndRowByRowGiveTheSameLegs_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::newRow("NSE") << "NSE" << "X_15122026_90871.TXT" << 7;
        QTest::newRow("USE") << "USE" << "use_15122026.txt" << 4;
        QTest::newRow("BSE") << "BSE" << "bse_15122026.csv" << 5;
    }
    void speedyAndRowByRowGiveTheSameLegs()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, file);
        QFETCH(int, count);
        QStringList each[2];
        for (int speedy = 0; speedy < 2; ++speedy) {
            TradeCompany c;
            mcxCompany(c);
            c.contract(QStringLiteral("BSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
            c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
            const ImportOutcome out = c.run(c.request(exchange, FileType::FtpFile, tradeFixture(file), speedy == 1));
            QVERIFY2(out.ok(), qPrintable(out.message));
            QCOMPARE(out.imported, qint64(count));
            // The speedy paths leave the brokerage flag empty, as their loader does.
            QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE BROKFLAG IS NULL")), speedy == 1 ? count : 0);
            each[speedy] = legs(c);
        }
        QCOMPARE(each[1], each[0]);
    }

    void mcxFile()
    {
        TradeCompany c;
        mcxCompany(c);
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::FtpFile, tradeFixture(QStringLiteral("Trd20261215.Csv")), false));
        QVERIFY2(out.ok(), qPrintable(out.message));
        // Row by row the trade of status 16 is imported like the others.
        QCOMPARE(c.booked(QStringLiteral("CUTRNMAST")),
                 QStringList({"2001 BRK01 -4000 -4 2", "2001 C001 4000 4 1", "2002 BRK01 2000 2 1", "2002 C002 -2000 -2 2",
                              "2003 BRK01 -1000 -1 2", "2003 PRO01 1000 1 1", "2004 BRK01 -3000 -3 2", "2004 C002 3000 3 1",
                              "2005 BRK01 -9000 -9 2", "2005 C002 9000 9 1"}));
        // The CTCL id keeps its leading zeros; the option keeps its strike.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT CTCLID FROM {CUTRNMAST} WHERE CLIENTCODE = 'C001'")).toString(),
                 QStringLiteral("000111222333"));
        QCOMPARE(Decimal::fromVariant(c.db().scalar(QStringLiteral("SELECT STRIKEPRICE FROM {CUTRNMAST} WHERE TRADENO = 2004 AND CLIENTCODE = 'C002'"))),
                 Decimal(84));

        // A file with a contract the master lacks is refused; the day's earlier legs stay.
        QTemporaryDir dir;
        QFile f(tradeFixture(QStringLiteral("Trd20261215.Csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll().replace("2001,11,MCX,FUTCUR,USDINR,29DEC2026", "2101,11,MCX,FUTCUR,EURINR,29DEC2026");
        const ImportOutcome refused = c.run(c.request(QStringLiteral("MCX"), FileType::FtpFile,
                                                      writeText(dir.path(), QStringLiteral("Trd20261215.Csv"), text), true));
        QCOMPARE(refused.kind, ImportOutcome::Kind::Refused);
        QVERIFY(refused.message.startsWith(QStringLiteral("Trade Import is Cancelled,Some Contracts are Missing. "
                                                          "Import Contract Master then Import Trade File Again")));
        QVERIFY(refused.message.contains(QStringLiteral("FUTCUREURINR29DEC2026")));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 5);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 10);
    }

    // A stored trade is known by its lots, whatever its symbol: a fixed table
    // of lots by symbol took AUDINR for 2000 and imported it again.
    void duplicateTestUsesTheContractsLotNotAFixedTable()
    {
        TradeCompany c;
        mcxCompany(c);
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("AUDINR"), kExpiry, 1000, QStringLiteral("1"));
        QFile f(tradeFixture(QStringLiteral("Trd20261215.Csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString path = writeText(dir.path(), QStringLiteral("Trd20261215.Csv"), f.readAll().replace("USDINR", "AUDINR"));
        c.contract(QStringLiteral("MCX"), QStringLiteral("OPTCUR"), QStringLiteral("AUDINR"), kExpiry, 1000, QStringLiteral("1"));
        // The speedy path stores the CTCL id without its leading zeros.
        c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("301"), QStringLiteral("C001"), {}, QStringLiteral("111222333"));
        const auto r = c.request(QStringLiteral("MCX"), FileType::FtpFile, path, true);
        QVERIFY(c.run(r).ok());
        // The same file again used to end "imported", with nothing imported.
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(again.message.startsWith(QStringLiteral("4 trades already imported: nothing new in the file. MCX 15-12-2026 was last imported by "))
                     && again.message.contains(QLatin1String(".\nThey are listed in ")),
                 qPrintable(again.message));
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(4));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 8);
    }

    // A reject list that cannot be written (in a shared program folder, a
    // list of that name another operator wrote; here its folder is taken by
    // a file) left the message "listed in " with no file; it now says why.
    void aRejectListThatCannotBeWrittenSaysWhy_data()
    {
        QTest::addColumn<bool>("refusedRecord"); // else the file read again
        QTest::addColumn<QString>("message");
        QTest::newRow("a file read again") << false << "4 trades already imported: nothing new in the file. MCX 15-12-2026 was last imported by ADMIN on 16-06-2025 at 10:30:00.\nThey could not be listed: ";
        QTest::newRow("a refused record") << true << "import Aborted\n1 records were rejected; they could not be listed: ";
    }
    void aRejectListThatCannotBeWrittenSaysWhy()
    {
        QFETCH(bool, refusedRecord);
        QFETCH(QString, message);
        TradeCompany c;
        mcxCompany(c);
        QTemporaryDir dir;
        QFile taken(dir.filePath(QStringLiteral("rejects")));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        QFile f(tradeFixture(QStringLiteral("Trd20261215.Csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        if (refusedRecord) {
            if (!text.endsWith('\n'))
                text += '\n';
            QList<QByteArray> fields = text.split('\n').first().split(',');
            fields[4] = QByteArray(70000, '9');
            text += fields.join(',') + "\n";
        }
        // the speedy path, which stores the CTCL id without its leading zeros
        c.terminal(QStringLiteral("MCX"), {}, QStringLiteral("301"), QStringLiteral("C001"), {}, QStringLiteral("111222333"));
        const auto r = c.request(QStringLiteral("MCX"), FileType::FtpFile, writeText(dir.path(), QStringLiteral("Trd20261215.Csv"), text), true);
        if (!refusedRecord)
            QVERIFY(c.run(r).ok());
        const ImportOutcome out = c.run(r);
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.startsWith(message + QStringLiteral("The folder ") + dir.filePath(QStringLiteral("rejects"))),
                 qPrintable(out.message));
        QCOMPARE(out.rejectFile, QString());
    }

    // A line with both sides filled gives both legs; USE product codes are currency contracts.
    void useFileTwoSided()
    {
        TradeCompany c;
        c.contract(QStringLiteral("USE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
        const ImportOutcome out = c.run(c.request(QStringLiteral("USE"), FileType::FtpFile, tradeFixture(QStringLiteral("use_15122026.txt")), false));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.booked(QStringLiteral("CUTRNMAST")),
                 QStringList({"3001 BRK01 -5000 -5 2", "3001 C001 5000 5 1", "3002 BRK01 2000 2 1", "3002 C002 -2000 -2 2",
                              "3003 BRK01 -1000 -1 2", "3003 BRK01 1000 1 1", "3003 C001 1000 1 1", "3003 C002 -1000 -1 2"}));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS} WHERE EXCHANGE = 'USE'")), 1);
    }

    // The contract the file trades is added to the master, and the note says
    // so in the singular (it used to read "1 new contracts").
    void useFileAddsItsOneNewContract()
    {
        TradeCompany c;
        const ImportOutcome out = c.run(c.request(QStringLiteral("USE"), FileType::FtpFile, tradeFixture(QStringLiteral("use_15122026.txt")), false));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS} WHERE EXCHANGE = 'USE'")), 1);
        QVERIFY2(out.notes.contains(QStringLiteral("1 new contract was added to the contract master.")), qPrintable(out.notes.join(QLatin1Char('|'))));
    }

    void bseFileSpeedy()
    {
        QTemporaryDir home;
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        TradeCompany c;
        c.contract(QStringLiteral("BSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('IGN', 'Not ignored')"));
        c.db().exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('66666', 'C100', 'BSE')"));
        // The pair, not the joined text: 9087 + 1IGN reads like 90871 + IGN.
        c.db().exec(QStringLiteral("INSERT INTO {TRADEIGNORE} (TMID, CODE, EXCHANGE) VALUES ('90871', 'IGN1', 'BSE'), "
                                   "('9087', '1IGN', 'BSE'), ('90871', 'C001', 'NSE')"));
        const ImportOutcome out = c.run(c.request(QStringLiteral("BSE"), FileType::FtpFile, tradeFixture(QStringLiteral("bse_15122026.csv")), true));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.booked(QStringLiteral("CUTRNMAST")),
                 QStringList({"5001 BRK01 -6000 -6 2", "5001 C001 6000 6 1", "5002 BRK01 -2000 -2 2", "5002 C001 2000 2 1",
                              "5004 BRK01 -1000 -1 2", "5004 IGN 1000 1 1"}));
        // The other member's trade with a CP code is custodial, client from the trading member.
        QCOMPARE(c.booked(QStringLiteral("CUCTRNMAST")), QStringList({"5003 BRK01 -3000 -3 2", "5003 C100 3000 3 1"}));
        // The ignored leg is kept, marked, and reported.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT IMP_FLAG FROM {IMPORTLEGS} WHERE ORGCLIENTID = 'IGN1'")).toString(), QStringLiteral("I"));
        QVERIFY(out.notes.join(QString()).contains(QStringLiteral("trade ignore list")));
        // Passive trades and the file type.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT APFLAG FROM {CUTRNMAST} WHERE TRADENO = 5001 AND CLIENTCODE = 'C001'")).toString(),
                 QStringLiteral("P"));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT TRADESTATUS FROM {CUTRNMAST} WHERE TRADENO = 5001 AND CLIENTCODE = 'C001'")).toString(),
                 QStringLiteral("11"));
        qunsetenv("KOVRA_HOME");
    }

    void mseFile()
    {
        TradeCompany c;
        c.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
        c.db().exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE, UCC) VALUES ('90871', 'C001', 'MCX', 'C100')"));
        QFile f(tradeFixture(QStringLiteral("MSE_CDS_TRD_MCX_15122026.csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QTemporaryDir dir;
        // With and without the heading line: no trade is lost.
        for (bool heading : {true, false}) {
            TradeCompany d;
            d.contract(QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
            const QByteArray body = heading ? text : text.mid(text.indexOf('\n') + 1);
            const ImportOutcome out = d.run(d.request(QStringLiteral("MCX"), FileType::MseCdsTrd,
                                                      writeText(dir.path(), QStringLiteral("MSE_CDS_TRD_MCX_%1.csv").arg(heading), body)));
            QVERIFY2(out.ok(), qPrintable(out.message));
            QCOMPARE(out.imported, qint64(2));
        }
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::MseCdsTrd,
                                                  tradeFixture(QStringLiteral("MSE_CDS_TRD_MCX_15122026.csv"))));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.booked(QStringLiteral("CUTRNMAST")), QStringList({"7001 BRK01 -2000 -2 2", "7001 C001 2000 2 1"}));
        // The custodial participant's trade: its CP code, its client from the trading member.
        QCOMPARE(c.booked(QStringLiteral("CUCTRNMAST")), QStringList({"7002 BRK01 3000 3 1", "7002 C001 -3000 -3 2"}));
        auto q = c.db().query(QStringLiteral("SELECT CTCLID, FILETYPE, ORDER_TIME, EXCHANGE FROM {IMPORTLEGS} WHERE TRADENO = 7001"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("00777888999"));
        QCOMPARE(q.text(1), QStringLiteral("MSETRD"));
        QCOMPARE(q.text(2), QStringLiteral("13:59:30"));
        QCOMPARE(q.text(3), QStringLiteral("MCX"));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT CPCODE FROM {IMPORTLEGS} WHERE TRADENO = 7002")).toString(), QStringLiteral("CP42"));

        // A file name without the format's mark is refused.
        const ImportOutcome named = c.run(c.request(QStringLiteral("MCX"), FileType::MseCdsTrd,
                                                    writeText(dir.path(), QStringLiteral("trades.csv"), text)));
        QCOMPARE(named.message, QStringLiteral("Trade File is Invalid"));
    }

    // Exercise and assignment: each row and its mirror, each with a serial of
    // its own, through the validation and the transfer; a day is imported once.
    // The rows reach the trade table also when the exchange keeps its trades
    // waiting for a transfer (they waited in the day's legs), and a mirror
    // carries the serial of its row as the pair's serial.
    void positionFile_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::newRow("direct transfer") << "Y";
        QTest::newRow("trades wait for transfer") << "N";
    }
    void positionFile()
    {
        QFETCH(QString, transfer);
        TradeCompany c;
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = ?"), {transfer});
        c.contract(QStringLiteral("NSE"), QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
        // A trade of an earlier import waiting for its transfer stays waiting.
        c.db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADENO, ORDERNO, TRADE_DATE, EXCHANGE, CLIENTCODE) "
                                   "VALUES ('NSE', ?, 77, 77, ?, 'NSE', 'C001')"),
                    {TradeCompany::kDate, TradeCompany::kDate});
        const auto r = c.request(QStringLiteral("NSE"), FileType::PositionFile, tradeFixture(QStringLiteral("PS03_15122026.csv")));
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.imported, qint64(2));
        QStringList rows;
        auto q = c.db().query(QStringLiteral("SELECT CLIENTCODE, TRN_QTY, TRADESTATUS, TRADEPRICE, BOOKTYPENAME, EXCHANGE FROM {CUTRNMAST}"));
        while (q.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(q.text(0), q.decimal(1).toString(), q.text(2), q.decimal(3).toString(),
                                                           q.text(4), q.text(5));
        rows.sort();
        QCOMPARE(rows, QStringList({"BRK01 -3 EX 1.5 03 NSE", "BRK01 5 AS 1.5 03 NSE", "C001 -5 EX 1.5 03 NSE", "C002 3 AS 1.5 03 NSE"}));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(DISTINCT TRN_SLNO) FROM {CUTRNMAST}")), 4);
        // Each pair shares the serial of its client's row.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} T JOIN {CUTRNMAST} M ON M.PAIR_SLNO = T.TRN_SLNO "
                                        "AND M.TRN_SLNO <> T.TRN_SLNO AND M.TRN_QTY = -T.TRN_QTY AND M.CLIENTCODE = 'BRK01' "
                                        "WHERE T.PAIR_SLNO = T.TRN_SLNO AND T.CLIENTCODE IN ('C001', 'C002')")),
                 2);
        // The client's rows are marked "NN" (before, booked without a flag); the mirrors have none.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE BROKFLAG = 'NN' AND CLIENTCODE IN ('C001', 'C002')")), 2);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE BROKFLAG IS NULL AND CLIENTCODE = 'BRK01'")), 2);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE TRADENO = 77 AND IMP_FLAG IS NULL")), 1);
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.message, QStringLiteral("Trade File Already Imported!"));
    }

    // The NSE file names its day by the first record's order date (its first
    // 11 characters), on both paths and in the unattended import: a file of
    // another day is refused and nothing is kept (the order date was not
    // looked at, and such a file was imported).
    void nseFileNamedByItsFirstOrderDate_data()
    {
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<bool>("quiet");
        QTest::newRow("row by row") << false << false;
        QTest::newRow("speedy") << true << false;
        QTest::newRow("speedy, unattended") << true << true;
    }
    void nseFileNamedByItsFirstOrderDate()
    {
        QFETCH(bool, speedy);
        QFETCH(bool, quiet);
        TradeCompany c;
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        QTemporaryDir dir;
        ImportRequest r = c.request(QStringLiteral("NSE"), FileType::FtpFile,
                                    writeText(dir.path(), QStringLiteral("X.TXT"), nseRecord("14 Dec 2026 23:59:02") + nseRecord()),
                                    speedy);
        r.quiet = quiet;
        const ImportOutcome out = c.run(r);
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QCOMPARE(out.message, QStringLiteral("File Doesn't belong to given date"));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 0);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
    }

    // Row by row the MCX file keeps order numbers of up to 21 digits exactly,
    // in the day's legs and the trade table alike (beyond 16 digits they were
    // refused, and one beyond 15 came back from the embedded engine as a
    // double); a file read again is known by them. Only an indicator of
    // exactly "1" buys: " 1" and a blank sell, the indicator kept trimmed.
    void mcxRowByRowOrderNumbersAndSides()
    {
        TradeCompany c;
        mcxCompany(c);
        QTemporaryDir dir;
        const QString path = writeText(dir.path(), QStringLiteral("Trd20261215.Csv"),
                                       mcxRecord(3001, "501", "1", "123456789012345678901") + mcxRecord(3002, "501", " 1", "9007199254740993")
                                           + mcxRecord(3003, "501", "", "5"));
        const auto r = c.request(QStringLiteral("MCX"), FileType::FtpFile, path, false);
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QStringList rows;
        auto q = c.db().query(QStringLiteral("SELECT TRADENO, ORDERNO, TRN_QTY, BUYSELLIND FROM {CUTRNMAST} WHERE CLIENTCODE = 'C001'"));
        while (q.next())
            rows << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.text(3)}.join(QLatin1Char(' '));
        rows.sort();
        QCOMPARE(rows, (QStringList{"3001 123456789012345678901 4000 1", "3002 9007199254740993 -4000 1", "3003 5 -4000 "}));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE ORDERNO = ?"), {*wholeNumberValue(u"123456789012345678901")}).toInt(),
                 1);
        // The second run recognises every order number: nothing new, so refused.
        const ImportOutcome again = c.run(r);
        QCOMPARE(again.kind, ImportOutcome::Kind::Refused);
        QCOMPARE(again.imported, qint64(0));
        QCOMPARE(again.rejected, qint64(3));
    }

    // The MCX terminal user filter: row by row the user id is compared with
    // the 'A' rows as both write it (user 007 passes an 'A' row 007, user 7
    // does not); the speedy path compares it with the codes without their
    // leading zeros (7 passes, 007 does not).
    void mcxUserFilter_data()
    {
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QString>("passes");
        QTest::newRow("row by row") << false << "007";
        QTest::newRow("speedy") << true << "7";
    }
    void mcxUserFilter()
    {
        QFETCH(bool, speedy);
        QFETCH(QString, passes);
        TradeCompany c;
        mcxCompany(c);
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
        c.terminal(QStringLiteral("MCX"), QStringLiteral("A"), QStringLiteral("007"), {});
        QTemporaryDir dir;
        const QString path = writeText(dir.path(), QStringLiteral("Trd20261215.Csv"),
                                       mcxRecord(3001, "007", "1", "11") + mcxRecord(3002, "7", "1", "12"));
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::FtpFile, path, speedy));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT USERID FROM {IMPORTLEGS}")).toString(), passes);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 1);
    }

    // Each MCX reader keeps its own rules: row by row a trade of status 16 is
    // imported, a future's strike is 0 and the CTCL id stays as the file
    // writes it; the speedy path leaves status 16 out, keeps a future's strike
    // as the file gives it and stores the CTCL id as a number. Before, row by
    // row dropped status 16, and the speedy path gave a future strike 0 and
    // kept the CTCL id's leading zeros.
    void mcxReadersTradeStatusStrikeAndCtcl_data()
    {
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("row by row") << false << QStringList{"3001|16|0|", "3002|11|0|000111222333"};
        QTest::newRow("speedy") << true << QStringList{"3002|11|83.5|111222333"};
    }
    void mcxReadersTradeStatusStrikeAndCtcl()
    {
        QFETCH(bool, speedy);
        QFETCH(QStringList, expected);
        TradeCompany c;
        mcxCompany(c);
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'N'"));
        auto record = [](int tradeNo, const char *status, const char *strike, const char *ctcl) -> QByteArray {
            QList<QByteArray> f = mcxRecord(tradeNo, "501", "1", QByteArray::number(tradeNo).constData()).trimmed().split(',');
            f[1] = status;
            f[7] = strike;
            f[34] = ctcl;
            return f.join(',') + '\n';
        };
        QTemporaryDir dir;
        const QString path = writeText(dir.path(), QStringLiteral("Trd20261215.Csv"),
                                       record(3001, "16", "0", "") + record(3002, "11", "83.5", "000111222333"));
        const ImportOutcome out = c.run(c.request(QStringLiteral("MCX"), FileType::FtpFile, path, speedy));
        QVERIFY2(out.ok(), qPrintable(out.message));
        QStringList got;
        auto q = c.db().query(QStringLiteral("SELECT TRADENO, TRADESTATUS, STRIKEPRICE, CTCLID FROM {IMPORTLEGS}"));
        while (q.next())
            got << QStringList{q.text(0), q.text(1), q.decimal(2).toString(), q.text(3)}.join(QLatin1Char('|'));
        got.sort();
        QCOMPARE(got, expected);
    }

    // With "Calculate Brokerage" the speedy NSE import's count box ends with
    // the clients given brokerage, those of the legs still waiting and those
    // of the trades just booked (it showed the records imported, then none
    // after a transfer that booked every leg). The speedy MCX import shows the
    // clients of the waiting legs; row by row, when none was priced, the box
    // keeps the imported count (it showed 0). -1: the imported count.
    void countBoxAfterBrokerage_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<int>("shown");
        QTest::newRow("speedy NSE, trades waiting") << "NSE" << true << "N" << 1;
        QTest::newRow("speedy NSE, all booked") << "NSE" << true << "Y" << 1;
        QTest::newRow("NSE row by row") << "NSE" << false << "N" << -1;
        QTest::newRow("speedy MCX, all booked") << "MCX" << true << "Y" << 0;
        QTest::newRow("MCX row by row, trades waiting") << "MCX" << false << "N" << 1;
        QTest::newRow("MCX row by row, all booked") << "MCX" << false << "Y" << -1;
    }
    void countBoxAfterBrokerage()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, speedy);
        QFETCH(QString, transfer);
        QFETCH(int, shown);
        TradeCompany c;
        mcxCompany(c);
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = ?"), {transfer});
        QTemporaryDir dir;
        const QByteArray file = exchange == QLatin1String("NSE") ? nseRecord() : mcxRecord(3001, "501", "1", "11");
        ImportRequest r = c.request(exchange, FileType::FtpFile, writeText(dir.path(), QStringLiteral("X.TXT"), file), speedy);
        r.calculateBrokerage = true;
        const ImportOutcome out = c.run(r);
        QVERIFY2(out.ok(), qPrintable(out.message));
        QCOMPARE(out.clientCount.value_or(-1), qint64(shown));
    }

    // Bad input: a clear message naming the line, and nothing written.
    // A side padded with blanks ("  2") was stored as read and did not fit
    // the trade table's one-character column on every engine.
    void sideWithBlanksIsStoredAsItsDigit()
    {
        for (const bool speedy : {false, true}) {
            TradeCompany c;
            c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
            QTemporaryDir dir;
            const QByteArray line = "1001,11,USDINR,FUTCUR,29 Dec 2026,0,XX,,,,101,1,  2,5,83.25,,C001,90871,,15 Dec 2026 10:15:23,"
                                    "15 Dec 2026 10:15:23,1000000000012345,,15 Dec 2026 10:14:02,\n";
            const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::FtpFile,
                                                      writeText(dir.path(), QStringLiteral("X_15122026_90871.TXT"), line), speedy));
            QVERIFY2(out.ok(), qPrintable(out.message));
            QCOMPARE(c.booked(QStringLiteral("CUTRNMAST")), QStringList({"1001 BRK01 5000 5 1", "1001 C001 -5000 -5 2"}));
        }
    }

    // The exchanges' trade numbers of 10 digits and the files' 22 are
    // imported whole by both readers and told apart by the duplicate test,
    // also where they differ past 64 bits only; the trade table held 8.
    void longTradeNumbersAreImportedWhole()
    {
        const QList<QByteArray> numbers = {"7000123456", "1234567890123456789012", "1234567890123456789013"};
        for (const bool speedy : {false, true}) {
            TradeCompany c;
            c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
            QTemporaryDir dir;
            QByteArray file;
            for (const QByteArray &no : numbers)
                file += QByteArray(nseRecord()).replace("1001,", QByteArray(no + ','));
            file += QByteArray(nseRecord()).replace("1001,", QByteArray(numbers.last() + ',')); // the same trade again
            const ImportOutcome out = c.run(c.request(QStringLiteral("NSE"), FileType::FtpFile,
                                                      writeText(dir.path(), QStringLiteral("X_15122026_90871.TXT"), file), speedy));
            QVERIFY2(out.kind != ImportOutcome::Kind::Failed, qPrintable(out.message));
            QCOMPARE(out.imported, qint64(3));
            QStringList stored;
            for (auto q = c.db().query(QStringLiteral("SELECT TRADENO FROM {CUTRNMAST} WHERE CLIENTCODE = 'C001' ORDER BY TRADENO"));
                 q.next();)
                stored << q.text(0);
            QCOMPARE(stored, QStringList({"7000123456", "1234567890123456789012", "1234567890123456789013"}));
        }
    }

    void numbersReadAndWrittenAsDecimalDoes()
    {
        // A field of at most four digits before the point and two after.
        const FileLayout layout(QStringLiteral("numbers"), {FieldSpec{QStringLiteral("N"), FieldSpec::Kind::Number, 6, 2, true}});
        // What the field reads as ("-": nothing; "!": refused).
        const QList<QPair<QByteArray, QString>> fields = {
            {"12.5", "12.5"},       {" -0.00 ", "0"},        {"+7.125", "7.13"},   {"-7.125", "-7.13"},
            {"9999.99", "9999.99"}, {"9999.995", "!"},       {"10000", "!"},       {"-10000.00", "!"},
            {".5", "0.5"},          {"5.", "5"},             {"", "-"},            {"1-2", "!"},
            {"1234567890123456789", "!"}, {"0.000000000000000000001", "0"},        {"00012.30", "12.3"},
        };
        for (const auto &[text, expected] : fields) {
            tradeimport::Fields f;
            f.split(text, 1);
            const Record r(layout, f);
            QString got;
            try {
                const auto d = r.number(0);
                got = d ? d->toString() : QStringLiteral("-");
            } catch (const LineError &) {
                got = QStringLiteral("!");
            }
            QVERIFY2(got == expected, qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(text), got)));
        }
        // Numbers written as Decimal writes them; long or endless ones left to it.
        const QList<QPair<Decimal, bool>> numbers = {
            {Decimal::fromString(u"0"), true},      {Decimal::fromString(u"-0.5"), true},
            {Decimal::fromString(u"83.1"), true},   {Decimal::fromString(u"-1000"), true},
            {Decimal::fromString(u"0.25"), true},   {Decimal::fromString(u"123456789012345678"), true},
            {Decimal::fromString(u"0.000000000000000001"), true},
            {Decimal::fromString(u"1234567890123456789"), false},
            {Decimal(1) / Decimal(3), true}, {Decimal::fromString(u"99999999999999999999"), false},
        };
        for (const auto &[value, isShort] : numbers) {
            char text[24];
            int length = 0;
            QCOMPARE(shortNumberText(value, text, length), isShort);
            if (isShort)
                QCOMPARE(QString::fromLatin1(text, length), value.toString());
        }
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("speedy");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray good = "1001,11,USDINR,FUTCUR,29 Dec 2026,0,XX,,,,101,1,1,5,83.25,,C001,90871,,15 Dec 2026 10:15:23,"
                                "15 Dec 2026 10:15:23,1000000000012345,,15 Dec 2026 10:14:02,\n";
        QByteArray otherDay = good;
        otherDay.replace("15 Dec 2026 10:15:23,1000000000012345", "14 Dec 2026 10:15:23,1000000000012345");
        QByteArray secondOther = good + QByteArray(otherDay).replace("1001,", "1002,");
        QTest::newRow("first record of another date") << "NSE" << false << otherDay << "File Doesn't belong to given date";
        QTest::newRow("a later record of another date") << "NSE" << true << secondOther << "Line 2 is a trade of 14-12-2026";
        QTest::newRow("short line") << "NSE" << false << QByteArray("1001,11,USDINR,FUTCUR\n") << "Line 1: the line has 4 fields";
        // Row by row a record is whole (records without their last fields were imported).
        QTest::newRow("NSE record of 24 fields") << "NSE" << false << QByteArray(good).replace("10:14:02,\n", "10:14:02\n")
                                                 << "Line 1: the line has 24 fields where the NSE trade file layout needs 25";
        QTest::newRow("MCX record of 34 fields") << "MCX" << false << mcxRecord(2001, "301", "1", "1").replace(",,,,,\n", ",,,,\n")
                                                 << "Line 1: the line has 34 fields where the MCX trade file layout needs 35";
        QTest::newRow("quantity not a number") << "NSE" << false << QByteArray(good).replace(",1,5,83.25", ",1,abc,83.25")
                                               << "Line 1: field 14 (QTY) \"abc\" is not a whole number";
        QTest::newRow("price not a number") << "NSE" << false << QByteArray(good).replace("83.25", "83.2x")
                                            << "Line 1: field 15 (TRADEPRICE) \"83.2x\" is not a number";
        QTest::newRow("no side") << "NSE" << false << QByteArray(good).replace(",1,1,5,", ",1,3,5,")
                                 << "Line 1: field 13 (BUYSELLIND) \"3\" is neither 1 (buy) nor 2 (sell)";
        QTest::newRow("expiry not a date") << "NSE" << false << QByteArray(good).replace("29 Dec 2026", "31 Feb 2026")
                                           << "Line 1: field 5 (EXPIRYDATE) \"31 Feb 2026\" is not a date";
        QTest::newRow("speedy: records rejected") << "NSE" << true
                                                  << good + QByteArray(good).replace("83.25", "x") + QByteArray("junk\n")
                                                  << "import Aborted\n2 records were rejected";
        QTest::newRow("empty file") << "NSE" << false << QByteArray() << "is empty";
        QTest::newRow("a line of a megabyte") << "NSE" << false << good + QByteArray(1024 * 1024, 'x') + "\n"
                                              << "Line 2: the line is longer than 65536 characters";
        // A file of nothing but lines too long to read was refused as empty, naming no line.
        QTest::newRow("only a line of a megabyte") << "NSE" << false << QByteArray(1024 * 1024, 'x') + "\n"
                                                   << "Line 1: the line is longer than 65536 characters";
        QTest::newRow("speedy: only lines of a megabyte") << "NSE" << true << QByteArray(1024 * 1024, 'x') + "\n" + QByteArray(70000, 'y')
                                                          << "import Aborted\n2 records were rejected";
        QTest::newRow("bytes that are not text") << "NSE" << false << QByteArray("1001,\0\0\x01,", 9) + good
                                                 << "Line 1: the line holds bytes that are not text";
        QTest::newRow("user id longer than the trade table holds")
            << "MCX" << false
            << QByteArray("2001,11,,FUTCUR,USDINR,29DEC2026,,0,,,,,,1234567890123,,1,4,83.1,,M01,,,90871,,"
                          "15 Dec 2026 11:00:00,,3000000000000001,,,15 Dec 2026 10:59:00,,,,,\n")
            << "Line 1: the terminal user id \"1234567890123\" is longer than 12 characters";
        QTest::newRow("trade number longer than the trade table holds")
            << "NSE" << false << QByteArray(good).replace("1001,11,", "12345678901234567890123,11,")
            << "Line 1: the trade number 12345678901234567890123 is not one of at most 22 digits";
        QTest::newRow("MCX contract missing") << "MCX" << false
                                              << QByteArray("2001,11,,FUTCUR,GBPINR,29DEC2026,,0,,,,,,301,,1,4,83.1,,M01,,,90871,,"
                                                            "15 Dec 2026 11:00:00,,3000000000000001,,,15 Dec 2026 10:59:00,,,,,\n")
                                              << "Trade Import is Cancelled,Some Contracts are Missing. ";
    }
    void badInput()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, speedy);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TradeCompany c;
        mcxCompany(c);
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        const ImportOutcome out = c.run(c.request(exchange, FileType::FtpFile, writeText(dir.path(), QStringLiteral("trades.txt"), content), speedy));
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.contains(message), qPrintable(out.message));
        if (!out.rejectFile.isEmpty())
            QVERIFY(QFile::exists(out.rejectFile));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS}")), 0);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
    }
    // A field of any length costs its length once: the record is refused with
    // its line and the reading goes on. A line too long used to be read again
    // and again by the fast readers, which never ended.
    void longFieldsAreRefusedWithTheirLine_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("reason");
        const int ftp = int(FileType::FtpFile), mse = int(FileType::MseCdsTrd);
        const QString tooLong = QStringLiteral("the line is longer than 65536 characters");
        QTest::newRow("NSE, a symbol of 70,000") << "NSE" << ftp << "X_15122026_90871.TXT" << 2 << 70000 << tooLong;
        QTest::newRow("BSE, an asset code of 70,000") << "BSE" << ftp << "bse_15122026.csv" << 5 << 70000 << tooLong;
        QTest::newRow("MSE, a symbol of 70,000") << "MCX" << mse << "MSE_CDS_TRD_MCX_15122026.csv" << 2 << 70000 << tooLong;
        QTest::newRow("MCX, a symbol of 70,000") << "MCX" << ftp << "Trd20261215.Csv" << 4 << 70000 << tooLong;
        QTest::newRow("NSE, a price of 60,000 digits")
            << "NSE" << ftp << "X_15122026_90871.TXT" << 14 << 60000
            << "field 15 (TRADEPRICE) \"9999999999999999999999999999999999999999... (60000 characters)\" has more than 12 digits";
        QTest::newRow("BSE, a client code of 60,000")
            << "BSE" << ftp << "bse_15122026.csv" << 34 << 60000
            << "field 35 (BUY_CLIENTCODE) \"9999999999999999999999999999999999999999... (60000 characters)\" is longer than 12";
    }
    void longFieldsAreRefusedWithTheirLine()
    {
        QFETCH(QString, exchange);
        QFETCH(int, type);
        QFETCH(QString, fixture);
        QFETCH(int, field);
        QFETCH(int, length);
        QFETCH(QString, reason);
        TradeCompany c;
        mcxCompany(c);
        c.contract(QStringLiteral("BSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), kExpiry, 1000, QStringLiteral("1"));
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        QFile f(tradeFixture(fixture));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        if (!text.endsWith('\n'))
            text += '\n';
        // a copy of the first record with one field that long, after the others
        const QList<QByteArray> lines = text.split('\n');
        QList<QByteArray> fields = lines.at(fixture.startsWith(QLatin1String("MSE")) ? 1 : 0).split(',');
        fields[field] = QByteArray(length, '9');
        const qsizetype line = text.count('\n') + 1;
        text += fields.join(',') + "\n";
        // (a reading that never ends is the suite's time-out)
        const ImportOutcome out = c.run(c.request(exchange, FileType(type), writeText(dir.path(), fixture, text)));
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QVERIFY2(out.message.startsWith(QStringLiteral("import Aborted\n1 records were rejected")), qPrintable(out.message));
        QFile rejects(out.rejectFile);
        QVERIFY(rejects.open(QIODevice::ReadOnly));
        const QString listed = QString::fromLatin1(rejects.readAll());
        QVERIFY2(listed.contains(QStringLiteral("  -> Line %1: %2").arg(line).arg(reason)), qPrintable(listed.right(400)));
        QVERIFY(listed.size() < 5000); // the record is shown by its start
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
    }
    // The trade table keeps a symbol and a contract name of any length, the
    // contract master (where the day adds a contract) and the bill's summary
    // of the day 50 and 80 characters: a longer one failed the whole run on
    // the server ("value too long for type character varying(50)", naming no
    // line) and stood whole in SQLite's columns. Its line is refused as a
    // line with any other field too long.
    void symbolOrContractNamePastTheContractMasterIsRefusedByItsLine_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("field"); // from 0
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("width");
        QTest::newRow("Trade.txt, a symbol") << "NSE" << int(FileType::TradeTxt) << "Trade_15122026.txt" << 1 << 3 << "symbol" << 50;
        QTest::newRow("NOW file, a symbol") << "NSE" << int(FileType::NowFile) << "NSENOW_15122026.txt" << 2 << 2 << "symbol" << 50;
        QTest::newRow("position file, a symbol") << "NSE" << int(FileType::PositionFile) << "PS03_15122026.csv" << 2 << 9 << "symbol" << 50;
        QTest::newRow("Vantel Web, a contract name")
            << "NSE" << int(FileType::VantelWeb) << "VANWEB_15122026.csv" << 2 << 12 << "contract name" << 80;
    }
    void symbolOrContractNamePastTheContractMasterIsRefusedByItsLine()
    {
        QFETCH(QString, exchange);
        QFETCH(int, type);
        QFETCH(QString, fixture);
        QFETCH(int, line);
        QFETCH(int, field);
        QFETCH(QString, what);
        QFETCH(int, width);
        TradeCompany c;
        mcxCompany(c);
        c.terminal(QStringLiteral("NSE"), {}, QStringLiteral("101"), QStringLiteral("C001"));
        const int contracts = c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}"));
        QTemporaryDir dir;
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        QFile f(tradeFixture(fixture));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        QList<QByteArray> fields = lines.at(line - 1).split(',');
        const QByteArray value(width + 1, 'S');
        fields[field] = value;
        lines[line - 1] = fields.join(',');
        const ImportOutcome out = c.run(c.request(exchange, FileType(type), writeText(dir.path(), fixture, lines.join('\n'))));
        qunsetenv("KOVRA_HOME");
        QCOMPARE(out.kind, ImportOutcome::Kind::Refused);
        QString told = out.message;
        if (!out.rejectFile.isEmpty()) {
            QFile rejects(out.rejectFile);
            QVERIFY(rejects.open(QIODevice::ReadOnly));
            told += QString::fromLatin1(rejects.readAll());
        }
        const QString reason = QStringLiteral("Line %1: the %2 \"%3\" is longer than %4 characters")
                                   .arg(line)
                                   .arg(what, QString::fromLatin1(value))
                                   .arg(width);
        QVERIFY2(told.contains(reason), qPrintable(told.left(600)));
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")), contracts);
    }
};

KOVRA_TEST(ReadersTest)
#include "ReadersTest.moc"
