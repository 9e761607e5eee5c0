#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/ClientMarginReport.h"

#include "common/Mail.h"
#include "core/Refusal.h"

#include <QTemporaryDir>

#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace clientmarginreporttest {

const QDate Day(2026, 11, 16);  // a Monday
const QDate Prev(2026, 11, 12); // the Thursday: Friday the 13th is a holiday

// C001 and C002 are sundry clients; PRO is not and is never listed.
void smallDay(test::MarginCompany &c)
{
    c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Sundry Debtors' WHERE PAR_CODE IN ('C001', 'C002')"));
    c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CASHMARGINACCOUNTCODE = 'CM01' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'"));
    c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, INITMARGIN, MTMVALUE) VALUES "
                             "(?, 'NSE', 'MG13', 'C001', 1000, 900, 25.5), (?, 'NSE', 'RS13', 'C001', 500, 500, 0), "
                             "(?, 'NSE', 'MG13', 'C002', 100, 100, NULL), (?, 'NSE', 'MG13', 'PRO', 300, 300, 0), "
                             "(?, 'BSE', 'MG13', 'C002', 70, 60, 10), (?, 'MCX', 'MG13', 'C002', 70, 60, 10)"),
              {Day, Day, Prev, Day, Day, Day});
    c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, CREDIT, DEBIT, BILLNO, EXCHANGE) VALUES "
                             "('C001', ?, 1000.10, 0.05, NULL, 'NSE'), ('C001', ?, 0, 300, 'CDSMarg', 'NSE'), "
                             "('C001', ?, 50, 0, 'B1', 'BSE'), ('CM01', ?, 200, 0, NULL, 'NSE'), ('PRO', ?, 99, 0, NULL, 'NSE')"),
              {Prev, Day, Day, Day, Day});
    c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, SH_NAME, VARIANCE) VALUES ('SC1', 'SCRIP ONE', 80), "
                             "('SC2', 'SCRIP TWO', NULL), ('SC3', 'SCRIP THREE', NULL)"));
    c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE) VALUES ('SC1', 250), ('SC2', 100), ('SC3', 40)"));
    c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) VALUES "
                             "('C002', 'SC1', ?, 10, 0), ('C002', 'SC2', ?, 2, 0), ('C002', 'SC3', ?, 5, 0), ('C002', 'SC3', ?, 0, 5)"),
              {Prev, Prev, Prev, Day});
}

ClientMarginRequest nseDay()
{
    ClientMarginRequest r;
    r.exchange = QStringLiteral("NSE");
    r.date = Day;
    r.previous = Prev;
    return r;
}

QStringList rowsOf(const QList<ClientMarginRow> &rows, bool cash)
{
    QStringList out;
    for (const ClientMarginRow &r : rows)
        out << QStringList{r.code, r.date.toString(QStringLiteral("dd-MM")), r.margin.toFixed(2), r.financial.toFixed(2),
                           r.securities.toFixed(2), r.marginAmount(cash).toFixed(2), r.total(cash).toFixed(2)}
                   .join(QLatin1Char('|'));
    return out;
}

class ClientMarginReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The second date is the working day before the report date on the
    // exchange, reckoned from its holidays (it used to be a fixed date).
    void previousDayIsTheExchangesWorkingDayBefore()
    {
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2026, 11, 13)});
        QCOMPARE(clientMarginPreviousDay(c.db(), Day, QStringLiteral("NSE"), QString()), Prev);
        QCOMPARE(clientMarginPreviousDay(c.db(), Day, QStringLiteral("BSE"), QString()), QDate(2026, 11, 13));
        QCOMPARE(clientMarginPreviousDay(c.db(), QDate(2026, 11, 18), QStringLiteral("NSE"), QString()), QDate(2026, 11, 17));
    }

    // Columns: client, date, margin, ledger, securities, cash margin, total.
    void oneRowPerClientAndDate_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("allExchanges");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("rows");
        // 10 x 250 x 80% = 2000, 2 x 100 with no percentage = 200; SC3 nets to 0 by the report date.
        QTest::newRow("NSE with cash margin") << "NSE" << false << true << QString()
                                             << QStringList{"C001|12-11|0.00|1000.05|0.00|0.00|1000.05",
                                                            "C001|16-11|925.50|1000.05|0.00|200.00|1200.05",
                                                            "C002|12-11|100.00|0.00|2400.00|0.00|2400.00",
                                                            "C002|16-11|0.00|0.00|2200.00|0.00|2200.00"};
        QTest::newRow("all exchanges without cash margin, one client")
            << "NSE" << true << false << "C001"
            << QStringList{"C001|12-11|0.00|1000.05|0.00|0.00|1000.05", "C001|16-11|925.50|1050.05|0.00|0.00|1050.05"};
        // BSE's margin counted as NSE's (initial plus MTM); it used to be left out.
        QTest::newRow("BSE margin") << "BSE" << false << false << "C002"
                                    << QStringList{"C002|12-11|0.00|0.00|2400.00|0.00|2400.00",
                                                   "C002|16-11|70.00|0.00|2200.00|0.00|2200.00"};
        QTest::newRow("MCX takes the whole margin") << "MCX" << false << false << "C002"
                                                    << QStringList{"C002|12-11|0.00|0.00|2400.00|0.00|2400.00",
                                                                   "C002|16-11|70.00|0.00|2200.00|0.00|2200.00"};
    }
    void oneRowPerClientAndDate()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, allExchanges);
        QFETCH(bool, cash);
        QFETCH(QString, client);
        QFETCH(QStringList, rows);
        test::MarginCompany c;
        smallDay(c);
        ClientMarginRequest r;
        r.exchange = exchange;
        r.date = Day;
        r.previous = Prev;
        r.client = client;
        r.allExchanges = allExchanges;
        r.cashMargin = cash;
        QCOMPARE(rowsOf(clientMarginRows(c.db(), r), cash), rows);
    }

    // A deposited scrip counts once on each date, at its price in force on
    // that date; it used to count once per stored price row, later dates
    // included. C002 also holds SC2 and, on the 12th, SC3: 400 more.
    void securitiesValuedOnceAtThePriceInForce()
    {
        test::MarginCompany c;
        smallDay(c);
        test::setSecurityPrices(c, QStringLiteral("SC1"), {"100@2026-11-01", "250@2026-11-12", "300@2026-11-16", "900@2026-11-17"});
        ClientMarginRequest r = nseDay();
        r.client = QStringLiteral("C002");
        // 10 x 250 x 80% on the 12th, 10 x 300 x 80% on the 16th.
        QCOMPARE(rowsOf(clientMarginRows(c.db(), r), false),
                 (QStringList{"C002|12-11|100.00|0.00|2400.00|0.00|2400.00", "C002|16-11|0.00|0.00|2600.00|0.00|2600.00"}));
    }

    // "Fin from NSE DataBase" adds the client's balance in the firm's NSE
    // database (it used to be ignored): sundry clients there only, the F&O
    // margin postings left out, under the name kept there (a different name
    // gives a row of its own). Without a configured database the balance is
    // left out and said.
    void nseDatabaseBalance_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("leftOut");
        const QStringList here{"C001|12-11|0.00|1000.05|0.00|0.00|1000.05", "C001|16-11|925.50|1000.05|0.00|200.00|1200.05",
                               "C002|12-11|100.00|0.00|2400.00|0.00|2400.00", "C002|16-11|0.00|0.00|2200.00|0.00|2200.00"};
        // C001: 400 by the 12th, 100 more on the 16th; C002's name differs there.
        QTest::newRow("ticked") << true << true
                                << QStringList{"C001|12-11|0.00|1400.05|0.00|0.00|1400.05",
                                               "C001|16-11|925.50|1500.05|0.00|200.00|1700.05",
                                               "C002|12-11|100.00|0.00|2400.00|0.00|2400.00",
                                               "C002|16-11|0.00|0.00|2200.00|0.00|2200.00", "C002|16-11|0.00|-70.00|0.00|0.00|-70.00"}
                                << 0;
        QTest::newRow("not ticked") << false << true << here << 0;
        QTest::newRow("no NSE database") << true << false << here << 1;
    }
    void nseDatabaseBalance()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, configured);
        QFETCH(QStringList, rows);
        QFETCH(int, leftOut);
        test::MarginCompany c;
        smallDay(c);
        test::LinkedDb nsedb(c, QStringLiteral("CAPDB"));
        c.t->exec(QStringLiteral("CREATE TABLE {PARTYTRN@CAPDB} (PARTY_CD VARCHAR(10), WDATE DATE, BILLNO VARCHAR(30), "
                                 "DEBIT NUMERIC(18,4), CREDIT NUMERIC(18,4))"));
        c.t->exec(QStringLiteral("CREATE TABLE {PARTYMST@CAPDB} (PAR_CODE VARCHAR(10), PAR_NAME VARCHAR(60), GROUPCODE VARCHAR(30))"));
        c.t->exec(QStringLiteral("INSERT INTO {PARTYMST@CAPDB} VALUES ('C001', 'SAMPLE CLIENT', 'Sundry Debtors'), "
                                 "('C002', 'SECOND CLIENT OF NSE', 'Sundry Debtors'), ('PRO', 'FIRM PRO ACCOUNT', 'Own')"));
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN@CAPDB} VALUES ('C001', ?, NULL, 0, 400), ('C001', ?, 'F&OMarg', 0, 900), "
                                 "('C001', ?, 'B7', 0, 100), ('C001', ?, NULL, 0, 5000), ('C002', ?, NULL, 70, 0), "
                                 "('PRO', ?, NULL, 0, 99)"),
                  {Prev, Prev, Day, Day.addDays(1), Day, Prev});
        ClientMarginRequest r = nseDay();
        r.cashMargin = true;
        r.nseDatabase = ticked;
        if (configured)
            r.nse = SegmentLink{QStringLiteral("CAPDB"), QStringLiteral("CAPDB")};
        QCOMPARE(rowsOf(clientMarginRows(c.db(), r), true), rows);
        QCOMPARE(clientMarginLeftOut(r).size(), leftOut);
    }

    // A configured NSE database that does not answer refuses the report,
    // and the export before it writes anything.
    void silentNseDatabaseIsRefused()
    {
        test::MarginCompany c;
        smallDay(c);
        QTemporaryDir dir;
        ClientMarginRequest r = nseDay();
        r.nseDatabase = true;
        r.nse = SegmentLink{QStringLiteral("NODB"), QStringLiteral("NODB")};
        QVERIFY_THROWS_EXCEPTION(Refusal, clientMarginRows(c.db(), r));
        ClientMarginFiles f;
        f.exportPath = dir.path();
        QVERIFY_THROWS_EXCEPTION(Refusal, exportClientMarginFiles(c.db(), r, f));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Export writes one file per client with margins of either date, in the
    // folder of the report date (it was the computer's date), named by the
    // chosen convention, with a log line each.
    void clientFilesLieInTheReportDatesFolder_data()
    {
        QTest::addColumn<int>("naming");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<bool>("clientFolders");
        QTest::addColumn<QString>("c001");
        QTest::newRow("date first, client folders") << int(ClientFileNaming::DateFirst) << false << true
                                                    << "16112026/C001/MGN_16112026_C001_NSE.txt";
        QTest::newRow("date first as PDF puts the code first") << int(ClientFileNaming::DateFirst) << true << false
                                                                << "16112026/MGN_C001_16112026_NSE.pdf";
        QTest::newRow("reversed") << int(ClientFileNaming::Reversed) << false << false << "16112026/RevMGN_C001_16112026_NSE.txt";
    }
    void clientFilesLieInTheReportDatesFolder()
    {
        QFETCH(int, naming);
        QFETCH(bool, pdf);
        QFETCH(bool, clientFolders);
        QFETCH(QString, c001);
        test::MarginCompany c;
        smallDay(c);
        QTemporaryDir out;
        ClientMarginFiles f;
        f.exportPath = out.path();
        f.naming = ClientFileNaming(naming);
        f.pdf = pdf;
        f.clientFolders = clientFolders;
        const ClientFilesRun run = exportClientMarginFiles(c.db(), nseDay(), f);
        QCOMPARE(run.files.size(), 3); // C001, C002 and PRO have margins
        QCOMPARE(QDir(out.path()).relativeFilePath(run.files.first()), c001);
        QFile log(run.log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(QDir(out.path()).relativeFilePath(run.log), QStringLiteral("16112026/mgn_NSE_16112026.csv"));
        QCOMPARE(log.readAll().count('\n'), 3);
        QVERIFY(run.message().startsWith(QStringLiteral("Files Successfully Exported\n3 client file(s) written.")));
    }

    // Each client is mailed at its first address, and the log tells what
    // became of each mail: one the server refused is logged as not sent (it
    // was logged "mail sent successfully" whatever happened).
    void mailLogTellsWhatBecameOfEachMail()
    {
        test::MarginCompany c;
        smallDay(c);
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'c1@clients.test;c1b@clients.test' WHERE PAR_CODE = 'C001'"));
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'c2@clients.test' WHERE PAR_CODE = 'C002'"));
        QTemporaryDir out;
        ClientMarginFiles f;
        f.exportPath = out.path();
        QStringList mailed;
        const ClientFilesRun run = mailClientMarginFiles(c.db(), nseDay(), f,
                                                         [&](const MailMessage &m) {
                                                             if (m.to.first() == QLatin1String("c2@clients.test"))
                                                                 throw MailError(QStringLiteral("550 mailbox unavailable, rejected"));
                                                             mailed << m.to.join(QLatin1Char(' ')) + QLatin1Char('|') + m.subject;
                                                         });
        QCOMPARE(mailed, QStringList{"c1@clients.test|Client Margin Report of Currency Segment 16-11-2026-C001"});
        QCOMPARE(run.sent, 1);
        QCOMPARE(run.failed, 1);
        QFile log(run.log);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList lines;
        for (const QByteArray &line : log.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) {
                const QList<QByteArray> fields = line.trimmed().split(',');
                lines << QString::fromUtf8(fields.value(0) + ',' + fields.value(1) + ',' + fields.value(4));
            }
        QCOMPARE(lines, (QStringList{"Code,Email ID,Status", "C001,c1@clients.test,mail sent successfully",
                                     "C002,c2@clients.test,not sent: 550 mailbox unavailable; rejected"}));
    }
};

} // namespace clientmarginreporttest

using clientmarginreporttest::ClientMarginReportTest;
KOVRA_TEST(ClientMarginReportTest)
#include "ClientMarginReportTest.moc"
