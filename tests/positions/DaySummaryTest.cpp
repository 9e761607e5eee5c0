/*
 * Tests the summary of bill postings per client, the CSV of one day's bills with their margins,
 * the date checks, and the window that exports both. DaySummDay adds postings, bills and margins
 * to the shared fixture and points KOVRA_HOME at a temporary directory, where the window's files
 * appear. The summary is built from the postings and the CSV from the bills, so their figures for
 * one client can differ, such as 100 against 80 for C001. The last test drives the window through
 * its controls and compares the written files with golden ones.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "positions/DaySummary.h"
#include "positions/forms/DaySummFrm.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// The two days' postings of the bill runs, the bills of D1 and their margins.
struct DaySummDay : PositionDay {
    QTemporaryDir home;
    DaySummDay()
    {
        // The variable belongs to the whole process: with two of these fixtures alive at once,
        // both would use the directory set last, and the first one destroyed would clear it for
        // the other.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        // A print.sh that does nothing and reports success, placed in this home directory before
        // the window runs.
        batch.open(QIODevice::WriteOnly);
        batch.write("exit 0\n");
        batch.close();
        client("C005", "No Branch Traders", nullptr, "G1", nullptr, "Charge");
        t->exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME) VALUES ('B1', 'Head Branch')"));
        // Amounts show as credit minus debit, with a column per bill type. For C001 the NET is 100
        // - 40 + 7.5 + 3 - 1 = 69.5.
        post("C001", d1, "DLYMTM001", "0", "100");
        post("C001", d1, "DLYEXP001", "40", "0");
        post("C001", d2, "OPTDLY001", "0", "7.5");
        post("C001", d2, "OPTEXP001", "0", "3");
        post("C001", d2, "OPEX001", "1", "0");
        post("C001", d2, "JV001", "0", "5000");             // not a bill: in no column
        post("C001", d2, "DLYMTM002", "0", "900", "C003");  // a tax client's line: left out
        post("C003", d1, "DLYMTM003", "250", "0", nullptr, "MCX");
        post("C002", d1, "DLYMTM004", "0", "12");           // branch B2, not in the branch master
        post("C005", d1, "DLYMTM005", "0", "1");            // no branch
        post("C001", QDate(2024, 4, 17), "DLYMTM006", "0", "1"); // after the dates

        // Two rows of one bill number have to come out as a single line: gross 100 - 20 = 80,
        // charges 2 + 0.5 + 0.1 + 0.36 + 0.04 + 1 = 4. The nulls matter because in SQL a sum with
        // a NULL term is NULL, which would lose the other charges of the row.
        bill("C001", "DLYMTM001", "NSE", "100", "2", "0.5", "0.1", "0.36", nullptr, "0.04");
        bill("C001", "DLYMTM001", "NSE", "-20", "1", nullptr, nullptr, nullptr, nullptr, nullptr);
        bill("C003", "DLYMTM003", "MCX", "-250", "0", "0", "0", "0", "0", "0");
        bill("C002", "DLYMTM004", "NSE", "12.25", "0", "0", "0", "0", "0", "0");
        bill("CM01", "DLYMTM009", "NSE", "5", "0", "0", "0", "0", "0", "0");
        // The MG13 rows give 1000 + 500 = 1500 and 50 + 25 = 75. Joined straight to the two bill
        // rows they would make four rows and double both sides, with a gross of 160 instead of 80.
        margin("C001", "NSE", "MG13", "1000", "50");
        margin("C001", "NSE", "MG13", "500", "25");  // a second row adds, the bill is written once
        margin("C001", "NSE", "MG16", "99999", "0");
        margin("C003", "MCX", "MG17", "7777", "0");  // only an MG17 row: the bill is still written
        margin("C002", "MCX", "MG13", "300", "0");   // another exchange than the bill's
    }
    // The body runs before the members are destroyed, so the variable is cleared while the
    // directory still exists and no later test inherits a path that is gone.
    ~DaySummDay() { qunsetenv("KOVRA_HOME"); }

    // The tax client defaults to NULL, the form in which a posting counts; naming one takes the
    // posting out of the summary.
    void post(const char *client, const QDate &d, const char *billNo, const char *debit, const char *credit,
              const char *taxClient = nullptr, const char *exchange = "NSE")
    {
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, BILLNO, PARTY_CD, DEBIT, CREDIT, ETAX_CLIENT) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(exchange), d, QString::fromLatin1(billNo), QString::fromLatin1(client), num(debit), num(credit),
                 taxClient ? QVariant(QString::fromLatin1(taxClient)) : QVariant()});
    }
    // BDATE and BILLDATE both get the first day, so the second day has postings but no bills; the
    // empty CSV cases rely on that. A null text is stored as NULL, which is not the same as a
    // stored 0.
    void bill(const char *client, const char *billNo, const char *exchange, const char *gross, const char *brok, const char *stamp,
              const char *nsetax, const char *stax, const char *tax1, const char *tax2)
    {
        auto v = [](const char *s) { return s ? num(s) : QVariant(); };
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, BILLDATE, BILLNO, EXCHANGE, GROSSAMT, BROK, STAMP, NSETAX, "
                               "STAX, TAX1, TAX2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(client), d1, d1, QString::fromLatin1(billNo), QString::fromLatin1(exchange), v(gross), v(brok),
                 v(stamp), v(nsetax), v(stax), v(tax1), v(tax2)});
    }
    void margin(const char *client, const char *exchange, const char *type, const char *init, const char *mtm)
    {
        t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, INITMARGIN, MTMVALUE) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {d1, QString::fromLatin1(exchange), QString::fromLatin1(type), QString::fromLatin1(client), num(init), num(mtm)});
    }
    // A file that cannot be opened gives an empty string, so a missing export reaches the golden
    // comparison as empty text.
    QString fileText(const QString &name) const
    {
        QFile f(home.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// Runs the real layout and picks cells by position: 2 is the branch, 5 the client, and 7 to 13 the
// amounts with NET last. A column added or moved in the layout shifts these indexes. Going through
// Decimal gives plain text such as 7.5.
QStringList summaryRows(DaySummDay &day, const DaySummArgs &a)
{
    const auto r = report::Report::run(day.db(), daySummaryLayout(day.db(), a, QStringLiteral("Firm")));
    QStringList out;
    for (const QVariantList &row : r->table().rows) {
        QStringList cells{row[2].toString(), row[5].toString()};
        for (int i = 7; i <= 13; ++i)
            cells << Decimal::fromVariant(row[i]).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class DaySummaryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. The C locale keeps number formatting the same on every
    // machine, which the exact strings and golden files need.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each bill type in its own column and once in NET; no other posting, no
    // tax client's line; the clients without a branch (or with one the
    // branch master lacks) listed under theirs; the filters narrow.
    void columnsByBillPrefix()
    {
        DaySummDay day;
        DaySummArgs a;
        a.from = day.d1;
        a.to = day.d2;
        // Rows come by branch and then client, with the empty branch first. The sixth amount is 0
        // throughout because no posting here falls into it, and the 5000 of JV001 is missing from
        // NET as well.
        QCOMPARE(summaryRows(day, a), (QStringList{"|C005|1|0|0|0|0|0|1", "B1|C001|100|-40|7.5|3|-1|0|69.5",
                                                   "B1|C003|-250|0|0|0|0|0|-250", "B2|C002|12|0|0|0|0|0|12"}));
        a.exchange = QStringLiteral("NSE");
        a.branch = QStringLiteral("B1");
        QCOMPARE(summaryRows(day, a), (QStringList{"B1|C001|100|-40|7.5|3|-1|0|69.5"}));
        a.exchange = QStringLiteral("All");
        // The branch has to be cleared before asking for C002, which belongs to B2 and would be
        // hidden by B1.
        a.branch.clear();
        a.client = QStringLiteral("C002");
        QCOMPARE(summaryRows(day, a), (QStringList{"B2|C002|12|0|0|0|0|0|12"}));
        a.client.clear();
        // The scope restricts by branch on its own; the branch field is empty at this point.
        a.scope.flag = QStringLiteral("BRANCH");
        a.scope.branch = QStringLiteral("B2");
        QCOMPARE(summaryRows(day, a), (QStringList{"B2|C002|12|0|0|0|0|0|12"}));
    }

    // The CSV: one line per bill whatever its client's margin rows (an MG17
    // row alone gives zeros, two rows add), an empty charge counting 0, the
    // clearing member left out, dates dd-mm-yyyy and plain decimals.
    void csvLines()
    {
        DaySummDay day;
        // The last three figures are the two margins and their sum, 1500 + 75 = 1575. There is no
        // heading line, and each line ends in CR LF.
        const QString all = daySummaryCsv(day.db(), day.d1, QStringLiteral("All"), BranchScope());
        QCOMPARE(all, QStringLiteral("C001,15-04-2024,DLYMTM001,80,4,1500,75,1575\r\n"
                                     "C002,15-04-2024,DLYMTM004,12.25,0,0,0,0\r\n"
                                     "C003,15-04-2024,DLYMTM003,-250,0,0,0,0\r\n"));
        QCOMPARE(daySummaryCsv(day.db(), day.d1, QStringLiteral("MCX"), BranchScope()),
                 QStringLiteral("C003,15-04-2024,DLYMTM003,-250,0,0,0,0\r\n"));
        QVERIFY(daySummaryCsv(day.db(), day.d2, QStringLiteral("All"), BranchScope()).isEmpty());
    }

    void datesRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("no from") << "" << "16-04-2024" << "From Date is Missing";
        QTest::newRow("no to") << "15-04-2024" << "" << "To Date is Missing";
        QTest::newRow("inverted") << "16-04-2024" << "15-04-2024" << "From Date is after To Date";
    }
    void datesRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        try {
            // The check takes the dates as typed text and returns normally when they pass, so
            // reaching QFAIL means nothing was refused.
            checkDaySummDates(from, to);
            QFAIL("accepted");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
    }

    // The window from its menu item: the text export (60 lines a page) and the
    // CSV against golden files; a day without bills writes nothing.
    void windowExports()
    {
        DaySummDay day;
        day.openSession();
        // The recorder has to exist before the first click, because the messages are read back
        // from it after each action.
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("daysum")));
        // Declared after the fixture and the recorder, the window is destroyed before them, so the
        // session it was given outlives it.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("daysum"))(day.session, nullptr));
        auto &f = *qobject_cast<DaySummFrm *>(w.get());
        QCOMPARE(f.kit().text(QStringLiteral("Text1")), QStringLiteral("20-04-2024"));
        QCOMPARE(f.kit().text(QStringLiteral("Combo3")), QStringLiteral("NSE"));
        // The opening values would miss data: the bills are of 15-04-2024, and C003 has its
        // posting and bill on MCX.
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("15-04-2024"));
        f.kit().setText(QStringLiteral("Text4"), QStringLiteral("16-04-2024"));
        f.kit().setText(QStringLiteral("Combo3"), QStringLiteral("All"));
        f.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Report Exported Successfully"));
        compareGolden(day.fileText(QStringLiteral("report.txt")), QStringLiteral("day_summary.txt"));
        f.kit().menuBar()->findChild<QAction *>(QStringLiteral("m_csvexport"))->trigger();
        QCOMPARE(rec.last(), QStringLiteral("Details Successfully Exported to : ") + day.home.filePath(QStringLiteral("DaySumm.csv")));
        compareGolden(day.fileText(QStringLiteral("DaySumm.csv")), QStringLiteral("DaySumm.csv"));
        // Without this removal the check below that no file was written would find the one from
        // the first export.
        QFile::remove(day.home.filePath(QStringLiteral("DaySumm.csv")));
        // Text1 alone moves, to the day without bills, and that is enough to leave the CSV export
        // with nothing to write.
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("16-04-2024"));
        f.kit().menuBar()->findChild<QAction *>(QStringLiteral("m_csvexport"))->trigger();
        QCOMPARE(rec.last(), QStringLiteral("No Data Found to Export for This Date"));
        QVERIFY(!QFile::exists(day.home.filePath(QStringLiteral("DaySumm.csv"))));
        f.kit().setText(QStringLiteral("Text2"), QStringLiteral("NOPE"));
        // The viewer is expected to open even with NOPE in Text2.
        f.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QVERIFY(f.viewer());
        f.viewer()->close();
    }
};

KOVRA_TEST(DaySummaryTest)
#include "DaySummaryTest.moc"
