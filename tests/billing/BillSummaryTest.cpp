/*
 * Checks the F&O bill summary against a small database of five bills, at three levels: the loaded
 * table, the totals with headings and printed report, and the form with its grid and exported
 * files. Bills fills a fresh test database, a BillSummaryRequest picks the rows, and lines()
 * flattens the resulting table to text that can be compared whole. The tests share no state, since
 * each run builds its own Bills. The expected figures all follow from the five bills, so changing
 * one amount there changes expectations in every test.
 */
#include "BillingFixture.h"
#include "TestMain.h"

#include "billing/BillSummary.h"
#include "billing/forms/BillSummaryForm.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "report/Report.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QTest>

using namespace kovra;
using namespace kovra::billing;

namespace billsummarytest {

const QDate kMon(2025, 6, 16), kTue(2025, 6, 17);

// Bills of three clients on two days and two exchanges; amounts that a sum
// in binary floating point would not keep to the paisa.
struct Bills {
    test::TestDb t;
    Bills()
    {
        schema::upgrade(t.db());
        auto &db = t.db();
        // Only NSE gets a row here, and its second tax name is NULL, so the heading checks cover
        // both a named tax and the fallback to the plain column name.
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, TAX1NARR, TAX2NARR) VALUES ('NSE', 'SEBI Fee', NULL)"));
        // Names sort in the opposite order to codes (A001 is Zeta, B002 is Alpha), so the expected
        // rows show that the summary is ordered by name. B002 has no branch and A001 no group, to
        // cover the NULL cases.
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GROUPCLIENT, STATECODE) VALUES "
                               "('A001', 'Zeta Traders', 'B27', NULL, 'MH'), ('B002', 'Alpha Exports', NULL, 'G1', 'KA'), "
                               "('C003', 'Mid Corp', 'B27', 'G1', 'MH')"));
        bill("A001", kMon, "NSE", "DLYMTM/A001-1606", "-100.10", "0.10");
        bill("A001", kTue, "NSE", "DLYMTM/A001-1706", "50.20", "0.20");
        bill("A001", kTue, "NSE", "OPTDLY/A001-1706", "0.10", "0.10");
        bill("B002", kMon, "NSE", "DLYEXP/B002-1606", "0.20", "0.10");
        bill("C003", kMon, "MCX", "DLYMTM/C003-1606", "30", "0.20");
    }
    // Adds one bill. The net amount also serves as gross and the tax also as CGST, while TURNOVER
    // stays NULL. Amounts come in as text so that no binary floating-point literal touches them.
    void bill(const char *client, const QDate &d, const char *exchange, const char *billNo, const char *net, const char *tax)
    {
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, BILLNO, NETAMT, GROSSAMT, TAX1, CGST, TURNOVER) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL)"),
                {QString::fromLatin1(client), d, QString::fromLatin1(exchange), QString::fromLatin1(billNo), test::money(net),
                 test::money(net), test::money(tax), test::money(tax)});
    }
};

// One line per summary row: the five texts, debit, credit, TAX1, net, state.
QStringList lines(const report::ReportTable &t)
{
    QStringList out;
    for (const QVariantList &row : t.rows) {
        // Cells are found by field name, so the order of the table's columns does not matter.
        // QList::value() gives an invalid QVariant for an index out of range instead of asserting.
        auto v = [&](const char *f) { return row.value(t.indexOf(QString::fromLatin1(f))); };
        auto money = [&](const char *f) { return Decimal::fromVariant(v(f)).toFixed(2); };
        const QVariant party = v("PARTY_CD");
        // In a date-wise summary PARTY_CD holds a date, shortened here to the day of the month: 16
        // June reads "16". Otherwise it holds the client code.
        out << QStringList{party.typeId() == QMetaType::QDate ? party.toDate().toString(QStringLiteral("dd")) : party.toString(),
                           v("PAR_NAME").toString(), v("BRANCHIND").toString(), v("GROUPCLIENT").toString(), v("BILLNO").toString(),
                           money("DEBIT"), money("CREDIT"), money("TAX1"), money("NETAMT"), v("STATE").toString()}
                   .join(QLatin1Char('|'));
    }
    return out;
}

} // namespace billsummarytest

using namespace billsummarytest;

class BillSummaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this _data slot first, then runs the slot of the same name once for each row.
    void theSummaryOfTheChoices_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("expected");
        // Debit and credit add up separately by the sign of each bill and are not netted: A001 has
        // 100.10 against 50.20 + 0.10 = 50.30, net -49.80. The missing branch of B002 reads HO.
        QTest::newRow("client-wise, every bill") << "All" << QStringList{
            "B002|Alpha Exports|HO|G1||0.00|0.20|0.10|0.20|KA", "C003|Mid Corp|B27|G1||0.00|30.00|0.20|30.00|MH",
            "A001|Zeta Traders|B27|||100.10|50.30|0.40|-49.80|MH"};
        QTest::newRow("one exchange") << "NSE" << QStringList{"B002|Alpha Exports|HO|G1||0.00|0.20|0.10|0.20|KA",
                                                              "A001|Zeta Traders|B27|||100.10|50.30|0.40|-49.80|MH"};
        // Here the date takes the place of the client code and the code that of the name. A001's
        // two Tuesday bills merge into one row, 50.20 + 0.10 = 50.30.
        QTest::newRow("date-wise") << "NSE datewise" << QStringList{"16|A001|B27|||100.10|0.00|0.10|-100.10|MH",
                                                                    "16|B002|HO|G1||0.00|0.20|0.10|0.20|KA",
                                                                    "17|A001|B27|||0.00|50.30|0.30|50.30|MH"};
        // When the period is a single day, bills stay apart and BILLNO is filled; over several
        // days it is empty.
        QTest::newRow("one day: one row per bill") << "NSE tuesday" << QStringList{
            "A001|Zeta Traders|B27||DLYMTM/A001-1706|0.00|50.20|0.20|50.20|MH",
            "A001|Zeta Traders|B27||OPTDLY/A001-1706|0.00|0.10|0.10|0.10|MH"};
        // The prefix drops B002's DLYEXP bill and A001's OPTDLY bill, so A001's credit falls from
        // 50.30 to 50.20.
        QTest::newRow("future MTM bills") << "All DLYMTM" << QStringList{"C003|Mid Corp|B27|G1||0.00|30.00|0.20|30.00|MH",
                                                                          "A001|Zeta Traders|B27|||100.10|50.20|0.30|-49.90|MH"};
        QTest::newRow("group") << "All group" << QStringList{"B002|Alpha Exports|HO|G1||0.00|0.20|0.10|0.20|KA",
                                                             "C003|Mid Corp|B27|G1||0.00|30.00|0.20|30.00|MH"};
        // HO as a filter must find the client whose stored branch is NULL.
        QTest::newRow("head-office branch") << "All HO" << QStringList{"B002|Alpha Exports|HO|G1||0.00|0.20|0.10|0.20|KA"};
    }
    void theSummaryOfTheChoices()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, expected);
        Bills b;
        BillSummaryRequest r;
        r.from = kMon;
        r.to = kTue;
        // The first word of the choice is the exchange and the rest a single option. "All" alone
        // leaves the rest empty, and an option matching no test below changes nothing, so a
        // misspelt one would run unfiltered.
        r.exchange = choice.section(QLatin1Char(' '), 0, 0);
        const QString more = choice.section(QLatin1Char(' '), 1);
        r.dateWise = more == QLatin1String("datewise");
        if (more == QLatin1String("tuesday"))
            r.from = kTue;
        if (more == QLatin1String("DLYMTM"))
            r.billPrefix = more;
        if (more == QLatin1String("group"))
            r.group = QStringLiteral("G1");
        if (more == QLatin1String("HO"))
            r.branch = more;
        QCOMPARE(lines(LoadBillSummary(b.t.db(), r)), expected);
    }

    void totalsAreExactAndHeadingsFollowTheExchange()
    {
        Bills b;
        BillSummaryRequest r;
        r.from = kMon;
        r.to = kTue;
        const report::ReportTable t = LoadBillSummary(b.t.db(), r);
        const QList<Decimal> totals = BillSummaryTotals(t);
        // The totals leave out the five leading text fields, so a field's place in them is its
        // grid index less 5.
        const int tax1 = int(BillSummaryGridFields().indexOf(QStringLiteral("TAX1"))) - 5;
        // 0.10 + 0.20 + 0.10 + 0.10 + 0.20 = 0.70 over the five bills. The net is -49.80 + 0.20 +
        // 30 = -19.60, which includes the MCX bill although no exchange was set.
        QCOMPARE(totals[tax1], Decimal::fromString(u"0.7"));
        QCOMPARE(totals.last(), Decimal::fromString(u"-19.6"));
        QStringList h = BillSummaryHeadings(b.t.db(), r);
        QCOMPARE(h.size(), 28);
        QCOMPARE(h.mid(10, 5), (QStringList{"TAX1", "S.Tax on Trxn.", "S.Tax on TAX1", "TAX2", "S.Tax on TAX2"}));
        r.exchange = QStringLiteral("NSE");
        r.dateWise = true;
        h = BillSummaryHeadings(b.t.db(), r);
        QCOMPARE(h.mid(0, 2), (QStringList{"TradeDate", "Client Code"}));
        // The NSE name replaces TAX1 in its own heading and in the service tax heading built on
        // it; TAX2 has no name and keeps its own.
        QCOMPARE(h.mid(10, 5), (QStringList{"SEBI Fee", "S.Tax on Trxn.", "S.Tax on SEBI Fee", "TAX2", "S.Tax on TAX2"}));
        // A period that ends before it starts must be refused, not answered with an empty table.
        r.to = kMon.addDays(-1);
        QVERIFY_THROWS_EXCEPTION(Refusal, LoadBillSummary(b.t.db(), r));
        // The report's grand total is the exact sum too.
        r.to = kTue;
        // The request still carries the NSE and date-wise choices from above, so both are reset
        // before the report is built.
        r.dateWise = false;
        r.exchange = QStringLiteral("All");
        const report::Report rep(BillSummaryLayout(b.t.db(), r), LoadBillSummary(b.t.db(), r));
        const report::Band &grand = rep.bands().back();
        QCOMPARE(grand.label, QStringLiteral("TOTAL : -"));
        QVERIFY2(grand.cells.contains(QStringLiteral("-19.60")), qPrintable(grand.cells.join(QLatin1Char(','))));
    }

    void theFormShowsTheGridAndWritesItsFiles()
    {
        Bills b;
        const QString home = b.t.folder();
        qputenv("KOVRA_HOME", home.toLocal8Bit());
        // A failed check returns from the slot at once; the guard still clears the variable, which
        // would otherwise stay set for later tests in the process.
        const auto unset = qScopeGuard([] { qunsetenv("KOVRA_HOME"); });
        Session session;
        session.con3 = b.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
        session.CompPrefix = QStringLiteral("KOV");
        ScopedRecorder rec;
        fosumm form(session);
        auto *kit = form.findChild<ui::FormKit *>();
        // The session's own exchange is NSE, so "All" has to be chosen for the MCX client to
        // appear.
        kit->setText(QStringLiteral("Combo2"), QStringLiteral("All"));
        kit->setDate(QStringLiteral("Text1"), kMon);
        kit->setDate(QStringLiteral("Text3"), kTue);
        QVERIFY(kit->guarded([&] { form.showSummary(); }));
        ui::Grid *g = form.grid();
        // Row 0 is the heading, rows 1 to 3 are the clients in name order and row 7 is the total.
        // Grid columns sit one to the right of the heading list: TAX1 is heading 10 but column 11.
        QCOMPARE(g->rows(), 1 + 3 + 3 + 1);
        QCOMPARE(g->cellText(0, 1), QStringLiteral("Client"));
        QCOMPARE(g->cellText(1, 2), QStringLiteral("Alpha Exports"));
        QCOMPARE(g->cellText(1, 4), QStringLiteral("G1"));
        // A001 has no group: the grid spells that out, while the loaded table leaves it empty.
        QCOMPARE(g->cellText(3, 4), QStringLiteral("**Not Def**"));
        QCOMPARE(g->cellText(7, 1), QStringLiteral("TOTAL : -"));
        QCOMPARE(g->cellText(7, 27), QStringLiteral("-19.60"));
        QCOMPARE(g->cellText(7, 11), QStringLiteral("0.70"));
        // The picture is taken only on request; the variable counts as set even when its value is
        // empty.
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i53a/fosumm.png"));
        QVERIFY(kit->guarded([&] { form.exportSpreadsheet(); }));
        QVERIFY(QFile::exists(QDir(home).filePath(QStringLiteral("BillSummary_Curr.xlsx"))));
        QVERIFY(kit->guarded([&] { form.exportSummary(); }));
        QFile text(QDir(home).filePath(QStringLiteral("report.txt")));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QString print = QString::fromLatin1(text.readAll());
        QVERIFY(print.contains(QLatin1String("Zeta Traders")));
        QVERIFY(print.contains(QLatin1String("-19.60")));
        // The message must be the last one recorded, so it has to come from the text export and
        // not from the spreadsheet export before it.
        QCOMPARE(rec.last(), QStringLiteral("F&O Bill Summary Exported to ") + QDir(home).filePath(QStringLiteral("report.txt")));
    }
};

KOVRA_TEST(BillSummaryTest)
#include "BillSummaryTest.moc"
