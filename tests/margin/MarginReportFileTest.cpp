#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/MarginReportFile.h"

#include "core/Refusal.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace marginreportfiletest {

const QDate Day(2026, 11, 16);

// A small day on one exchange: the worked example, an uncollected client
// (negative deposit) without an imported total, the member's own account
// (by trading member id and by "OWN"), and a short row of another file type.
void smallDay(test::MarginCompany &c, const QString &exchange)
{
    c.t->exec(QStringLiteral("UPDATE {CUPARA} SET NSETRDID = '12345' WHERE EXCHANGE IN ('NSE', 'BSE', 'USE')"));
    c.t->exec(QStringLiteral(
                  "INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, MTMVALUE, SPLMGN1, "
                  "MTMLOSS, DELVMGN, TOTALMGN, NET_BUY_PREMIUM, DEPOSITMARGIN) VALUES "
                  "(?, ?, 'MG13', 'A001', 'C001', 900, 900, 25.5, 0, 25.5, 0, 925.5, 0, 950), "
                  "(?, ?, 'MG13', 'B002', 'C002', 500, 400, 100, 10.25, 12.125, 3, NULL, 7.5, -20), "
                  "(?, ?, 'MG13', 'PRO12345', 'PRO', 300, 300, 0, 0, 0, 0, 300, 0, 100), "
                  "(?, ?, 'MG13', 'OWN', 'PRO1', 200, 200, NULL, NULL, NULL, NULL, 200, NULL, 200), "
                  "(?, ?, 'RS13', 'C9', 'C001', 1000, 0, 0, 0, 0, 0, 0, 0, 0)"),
              {Day, exchange, Day, exchange, Day, exchange, Day, exchange, Day, exchange});
}

ReportFileInput inputOf(const QString &exchange, bool newFormat, const QString &path = QString())
{
    ReportFileInput in;
    in.marginDate = Day;
    in.exchange = exchange;
    in.newFormat = newFormat;
    in.path = path;
    return in;
}

class MarginReportFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutsMatchTheirGoldenFiles_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("newFormat");
        QTest::addColumn<QString>("golden");
        QTest::newRow("NSE new") << "NSE" << true << "report-file-nse-new.txt";
        QTest::newRow("BSE new") << "BSE" << true << "report-file-bse-new.txt";
        QTest::newRow("NSE earlier") << "NSE" << false << "report-file-nse-earlier.txt";
        QTest::newRow("BSE earlier") << "BSE" << false << "report-file-bse-earlier.txt";
        QTest::newRow("USE earlier") << "USE" << false << "report-file-use-earlier.txt";
    }
    void layoutsMatchTheirGoldenFiles()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, newFormat);
        QFETCH(QString, golden);
        test::MarginCompany c;
        smallDay(c, exchange);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        test::writeFile(dir.path(), QStringLiteral("out.txt"), "an older file of the name\r\n");
        const ReportFileResult r = writeMarginReportFile(c.db(), inputOf(exchange, newFormat, path));
        QCOMPARE(r.lines, 4);
        QFile written(path), expected(test::marginFixture(golden));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(golden));
        QCOMPARE(written.readAll(), expected.readAll());
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::Permissions());
    }

    // Never an empty file called a success; a parameter is needed only by
    // the layout that uses it.
    void refusalsWriteNoFile_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("newFormat");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("withMemberId");
        QTest::addColumn<QString>("message");
        QTest::newRow("USE has no new layout: an empty file was a success") << "USE" << true << Day << true << "has no New Format layout";
        QTest::newRow("no rows: an empty file was a success") << "NSE" << true << Day.addDays(1) << true << "No MG13 margins";
        QTest::newRow("NSE needs the member id") << "NSE" << true << Day << false << "trading member id of NSE is missing";
        QTest::newRow("no date") << "NSE" << true << QDate() << true << "Margin Date is Missing!";
    }
    void refusalsWriteNoFile()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, newFormat);
        QFETCH(QDate, date);
        QFETCH(bool, withMemberId);
        QFETCH(QString, message);
        test::MarginCompany c;
        smallDay(c, exchange);
        if (!withMemberId)
            c.t->exec(QStringLiteral("UPDATE {CUPARA} SET NSETRDID = NULL"));
        QTemporaryDir dir;
        ReportFileInput in = inputOf(exchange, newFormat, dir.filePath(QStringLiteral("out.txt")));
        in.marginDate = date;
        try {
            writeMarginReportFile(c.db(), in);
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QVERIFY(!QFile::exists(in.path));
    }

    void layoutsWithoutTheMemberIdNeedNone()
    {
        test::MarginCompany c;
        smallDay(c, QStringLiteral("BSE"));
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET NSETRDID = NULL"));
        int lines = 0;
        marginReportBytes(c.db(), inputOf(QStringLiteral("BSE"), true), &lines);
        QCOMPARE(lines, 4);
    }

    // Only the rows the file reports are asked about: a short row of another
    // file type asked the question before.
    void shortQuestionCountsOnlyReportedRows()
    {
        test::MarginCompany c;
        smallDay(c, QStringLiteral("NSE"));
        QCOMPARE(shortReportRows(c.db(), inputOf(QStringLiteral("NSE"), true)), 2); // B002 and PRO12345
        c.t->exec(QStringLiteral("UPDATE {CUMARGIN} SET DEPOSITMARGIN = MARGIN WHERE FILETYPE = 'MG13'"));
        QCOMPARE(shortReportRows(c.db(), inputOf(QStringLiteral("NSE"), true)), 0); // the RS13 row is still short
    }
};

} // namespace marginreportfiletest

using marginreportfiletest::MarginReportFileTest;
KOVRA_TEST(MarginReportFileTest)
#include "MarginReportFileTest.moc"
