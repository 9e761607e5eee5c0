#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/MarginStatements.h"

#include "core/Refusal.h"
#include "report/ReportLayout.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace marginstatementstest {

const QDate Day(2026, 11, 16);

// C001 covered, C002 short, PRO1 short only in an MG16 file (no statement),
// GHOST not in the client master, and C002 again on the day before.
void smallDay(test::MarginCompany &c)
{
    c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, "
                             "DEPOSITMARGIN, NET_BUY_PREMIUM, SPLMGN1, MARGINCR, FDRVAL) VALUES "
                             "(?, 'NSE', 'MG13', 'C001', 'C001', 900, 900, 950, 0, 0, 950, 0), "
                             "(?, 'NSE', 'MG13', 'S002', 'C002', 500, 400, 120.5, 7.5, 10.25, 100, 20.5), "
                             "(?, 'NSE', 'MG16', 'PRO1', 'PRO1', 300, 300, 0, 0, 0, 0, 0), "
                             "(?, 'NSE', 'MG13', 'GHOST', 'GHOST', 300, 300, 0, 0, 0, 0, 0), "
                             "(?, 'NSE', 'MG13', 'S002', 'C002', 100, 100, 0, 0, 0, 0, 0)"),
              {Day, Day, Day, Day, Day.addDays(-1)});
}

StatementRequest requestOf(const QString &folder, bool shortOnly = false)
{
    StatementRequest r;
    r.scope = MarginScope{Day, QStringLiteral("NSE"), QStringLiteral("MG13"), false};
    r.exportFolder = folder;
    r.shortOnly = shortOnly;
    return r;
}

QStringList namesOf(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QFileInfo(p).dir().dirName() + QLatin1Char('/') + QFileInfo(p).fileName();
    return out;
}

class MarginStatementsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneOwnerReadablePdfPerClientInTheMarginDatesFolder_data()
    {
        QTest::addColumn<bool>("shortOnly");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("skipped");
        QTest::newRow("every client") << false
                                      << QStringList{"16112026/MGN_C001_16112026_NSE.Pdf", "16112026/MGN_C002_16112026_NSE.Pdf"}
                                      << 0;
        // The short-only run used to write an empty statement for every
        // client who was not short.
        QTest::newRow("short only writes only the short client")
            << true << QStringList{"16112026/MGN_C002_16112026_NSE.Pdf"} << 1;
    }
    void oneOwnerReadablePdfPerClientInTheMarginDatesFolder()
    {
        QFETCH(bool, shortOnly);
        QFETCH(QStringList, files);
        QFETCH(int, skipped);
        test::MarginCompany c;
        smallDay(c);
        QTemporaryDir out;
        QCOMPARE(statementClients(c.db(), requestOf(out.path()).scope), (QStringList{"C001", "C002"}));
        const StatementRun run = exportStatements(c.db(), requestOf(out.path(), shortOnly));
        QCOMPARE(namesOf(run.files), files);
        QCOMPARE(run.skipped, skipped);
        for (const QString &path : run.files) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.read(5) == "%PDF-");
            QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        }
        QVERIFY(run.message().startsWith(QStringLiteral("%1 margin statement(s) written.").arg(files.size())));
    }

    // The statement carries the older form's arithmetic: the premium inside
    // the special margin and the FDRs inside the margin credit.
    void statementRowsOfOneClient()
    {
        test::MarginCompany c;
        smallDay(c);
        const report::ReportLayout l = statementLayout(requestOf(QString()), QStringLiteral("C002"));
        QCOMPARE(c.rows(l.sql, l.binds),
                 (QStringList{"16-11-2026|C002|SECOND CLIENT|S002|400|0|120.5|400|17.75|0|120.5|0|0|0|-|-|-|-|-|0|NSE"}));
    }

    // "New" lists each client's deposited scrips beside its margins: one line
    // per scrip at the price in force on the as-on date (not an older or a
    // later one), none for a scrip netted to nothing or unknown to the scrip
    // master, a line without price for a scrip without one, and one line
    // without scrips for a client without deposits or a run without an
    // as-on date.
    void depositedSecuritiesBesideTheMargins_data()
    {
        QTest::addColumn<QDate>("asOn");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("as on the margin date")
            << Day << QStringList{"C001|900|ALPHA LTD|10|250|80|2000", "C001|900|DELTA LTD|4|-|50|-", "C002|400|-|-|-|-|-"};
        QTest::newRow("without an as-on date") << QDate() << QStringList{"C001|900|-|-|-|-|-", "C002|400|-|-|-|-|-"};
    }
    void depositedSecuritiesBesideTheMargins()
    {
        QFETCH(QDate, asOn);
        QFETCH(QStringList, lines);
        test::MarginCompany c;
        smallDay(c);
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, SH_NAME, VARIANCE) VALUES ('S1', 'ALPHA LTD', 80), "
                                 "('S2', 'BETA LTD', NULL), ('S4', 'DELTA LTD', 50)"));
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) VALUES "
                                 "('C001', 'S1', ?, 6, 0), ('C001', 'S1', ?, 4, 0), ('C001', 'S1', ?, 99, 0), "
                                 "('C001', 'S2', ?, 10, 0), ('C001', 'S2', ?, 0, 10), ('C001', 'S3', ?, 5, 0), "
                                 "('C001', 'S4', ?, 4, 0)"),
                  {Day.addDays(-9), Day, Day.addDays(1), Day.addDays(-9), Day.addDays(-2), Day.addDays(-2), Day.addDays(-2)});
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES "
                                 "('S1', 200, ?), ('S1', 250, ?), ('S1', 300, ?), ('S2', 10, ?), ('S3', 10, ?)"),
                  {Day.addDays(-5), Day.addDays(-1), Day.addDays(1), Day, Day});
        StatementRequest r = requestOf(QString());
        r.withSecurities = true;
        r.asOnDate = asOn;
        const report::ReportLayout l = statementLayout(r, QString());
        QCOMPARE(l.name, QStringLiteral("Mg13_New_Nse"));
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCD, MARGIN, SCRIPCD, QTY, CLOSPRICE, VARIANCE, SEC_VALUE FROM (%1) x").arg(l.sql),
                        l.binds),
                 lines);
    }

    // The QEL company: the full margin, and deposits of the exchange priced
    // at the rate date's closing rate (NSE's, else BSE's); no rate, no value.
    void qelCompanyPricesDepositsAtTheRateDate_data()
    {
        QTest::addColumn<bool>("excludeElm");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("with ELM") << false
                                  << QStringList{"C001|900|ALPHA LTD|10|250|60|1500", "C001|900|BETA LTD|10|10|50|50",
                                                 "C001|900|DELTA LTD|4|-|50|0", "C002|500|-|-|-|-|-"};
        QTest::newRow("without ELM") << true
                                     << QStringList{"C001|900|ALPHA LTD|10|250|70|1750", "C001|900|BETA LTD|10|10|50|50",
                                                    "C001|900|DELTA LTD|4|-|50|0", "C002|500|-|-|-|-|-"};
    }
    void qelCompanyPricesDepositsAtTheRateDate()
    {
        QFETCH(bool, excludeElm);
        QFETCH(QStringList, lines);
        test::MarginCompany c;
        smallDay(c);
        const QDate rateDay = Day.addDays(-1);
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, SH_NAME, VARIANCE, VARIANCE_NOELM) VALUES "
                                 "('S1', 'ALPHA LTD', 80, 70), ('S2', 'BETA LTD', 50, NULL), ('S4', 'DELTA LTD', 50, NULL), "
                                 "('S5', 'OTHER LTD', 100, NULL)"));
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT, EXCHANGE) VALUES "
                                 "('C001', 'S1', ?, 6, 0, 'NSE'), ('C001', 'S1', ?, 4, 0, NULL), ('C001', 'S2', ?, 10, 0, 'NSE'), "
                                 "('C001', 'S4', ?, 4, 0, 'NSE'), ('C001', 'S5', ?, 7, 0, 'BSE')"),
                  {Day.addDays(-9), Day, Day, Day, Day});
        c.t->exec(QStringLiteral("INSERT INTO {RATEFILE} (RATE_CODE, RATE_SETTNO, WDATE, CLOS, RATE_VAR, RATE_VAR_NOELM) VALUES "
                                 "('S1', 'N', ?, 250, 60, NULL), ('S1', 'B', ?, 240, 90, NULL), ('S1', 'N', ?, 999, 10, 10), "
                                 "('S2', 'B', ?, 10, 20, 20), ('S5', 'N', ?, 1, 100, 100)"),
                  {rateDay, rateDay, Day, rateDay, rateDay});
        StatementRequest r = requestOf(QString());
        r.withSecurities = true;
        r.asOnDate = Day;
        r.company = QStringLiteral("QEL");
        r.rateDate = rateDay;
        r.excludeElm = excludeElm;
        const report::ReportLayout l = statementLayout(r, QString());
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCD, MARGIN, SCRIPCD, QTY, CLOSPRICE, VARIANCE, SEC_VALUE FROM (%1) x").arg(l.sql),
                        l.binds),
                 lines);
        for (const auto &col : l.columns)
            QVERIFY(col.field != QLatin1String("SPLMGN1"));
    }

    // The list reports go to the text print in the program folder, every
    // client of the day on it, and the day folder is made all the same.
    void listReportsPrintEveryClientToTheProgramFolder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("layout");
        QTest::newRow("Report1") << int(MarginReportKind::Report1) << "MG13Rep";
        QTest::newRow("Report2") << int(MarginReportKind::Report2) << "MG13Rep1";
        QTest::newRow("Report3") << int(MarginReportKind::Report3) << "MG13Rep_3";
    }
    void listReportsPrintEveryClientToTheProgramFolder()
    {
        QFETCH(int, kind);
        QFETCH(QString, layout);
        test::MarginCompany c;
        smallDay(c);
        QTemporaryDir home, out;
        const QByteArray oldHome = qgetenv("KOVRA_HOME");
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        StatementRequest r = requestOf(out.path());
        r.kind = MarginReportKind(kind);
        QCOMPARE(statementLayout(r, QString()).name, layout);
        const QString written = writeMarginListReport(c.db(), r);
        qputenv("KOVRA_HOME", oldHome);
        QCOMPARE(written, QDir(home.path()).filePath(QStringLiteral("report.txt")));
        QVERIFY(QFileInfo(QDir(out.path()).filePath(QStringLiteral("16112026"))).isDir());
        QFile f(written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const char *line : {"C001", "C002", "Grand Total"})
            QVERIFY2(text.contains(QString::fromLatin1(line)), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("GHOST")));
    }

    void badRunsWriteNothing_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << QDate() << "Margin Date is Missing!";
        QTest::newRow("day without imported margins") << Day.addDays(1) << "No margins of NSE are imported for 17-11-2026";
    }
    void badRunsWriteNothing()
    {
        QFETCH(QDate, date);
        QFETCH(QString, message);
        test::MarginCompany c;
        smallDay(c);
        QTemporaryDir out;
        StatementRequest r = requestOf(out.path());
        r.scope.date = date;
        try {
            exportStatements(c.db(), r);
            QFAIL("the run was not refused");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().startsWith(message), qPrintable(e.text()));
        }
        QVERIFY(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
};

} // namespace marginstatementstest

using marginstatementstest::MarginStatementsTest;
KOVRA_TEST(MarginStatementsTest)
#include "MarginStatementsTest.moc"
