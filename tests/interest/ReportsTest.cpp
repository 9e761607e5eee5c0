/*
 * Runs one small interest calculation and compares the printed text of each report kind with a
 * golden file. Data goes from ledger entries through calculate(), whose run number selects what
 * interestReport() lays out, then through Report::run() and writeText() to a file that is read
 * back. A second test expects a Refusal where no calculation has been made.
 */
#include "InterestFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "interest/InterestReports.h"
#include "report/Report.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace reportstest {

// The three reports of a calculation as their text prints, against golden files.
class InterestReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textPrints_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("golden");
        // The kind travels through the data table as an int and is cast back to the enum in the
        // test.
        QTest::newRow("Branch/Client wise Detail") << int(interest::InterestReportKind::Detail) << "rptint.txt";
        QTest::newRow("Branch/Client wise Summary") << int(interest::InterestReportKind::Summary) << "rptintsumm.txt";
        QTest::newRow("Branch/Date wise Consolidated") << int(interest::InterestReportKind::Consolidated) << "rptintdybr.txt";
    }

    void textPrints()
    {
        QFETCH(int, kind);
        QFETCH(QString, golden);
        InterestCompany c;
        // A101 owes 36,500 when the period opens on 10 April and is back to zero on the 11th; at
        // 18 % that balance bears 36,500 × 18 / 36,500 = 18.00 a day.
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("36500"));
        c.ledger(QStringLiteral("A101"), QDate(2017, 4, 11), QStringLiteral("-36500"));
        // B202 starts owing inside the period, and its own 12 % replaces the typed 18 %: 24.00 a
        // day on 73,000.
        c.ledger(QStringLiteral("B202"), QDate(2017, 4, 12), QStringLiteral("73000"));
        c.ledger(QStringLiteral("C303"), QDate(2017, 4, 1), QStringLiteral("-1000"));
        c.fixes(QStringLiteral("B202"), QStringLiteral("12"));
        const qint64 run = c.calculate(InterestCompany::inputs(QStringLiteral("10-04-2017"), QStringLiteral("13-04-2017"), QStringLiteral("18")));
        // Period and rate are passed again as text, so they must stay equal to the inputs of the
        // run.
        const auto layout = interest::interestReport(c.db(), run, interest::InterestReportKind(kind), QStringLiteral("10-04-2017"),
                                                     QStringLiteral("13-04-2017"), QStringLiteral("18"));
        const auto report = report::Report::run(c.db(), layout);
        const QString path = QDir(c.t.folder()).filePath(QStringLiteral("REPORT.TXT"));
        report->writeText(path);
        QFile f(path);
        // Opened without the Text flag, so line endings reach the comparison untranslated.
        QVERIFY(f.open(QIODevice::ReadOnly));
        compareInterestGolden(QString::fromLatin1(f.readAll()), golden);
    }

    // Before any calculation there is nothing to report; the rate must be a number.
    void nothingCalculatedNothingShown()
    {
        InterestCompany c;
        QVERIFY_THROWS_EXCEPTION(Refusal, interest::interestReport(c.db(), 0, interest::InterestReportKind::Detail, QString(), QString(),
                                                                   QString()));
        // No calculation precedes this call either, and the rate is no number.
        QVERIFY_THROWS_EXCEPTION(Refusal, interest::interestReport(c.db(), 5, interest::InterestReportKind::Consolidated, QString(),
                                                                   QString(), QStringLiteral("x")));
    }
};

} // namespace reportstest

using reportstest::InterestReportsTest;
KOVRA_TEST(InterestReportsTest)

#include "ReportsTest.moc"
