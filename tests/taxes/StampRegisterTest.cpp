/*
 * Seeds a small company with three clients in two branches, runs the stamp duty register for one
 * day and compares the result with figures worked out by hand. The nested company books the duty
 * and the trades in its constructor, so a test has only to fill in the criteria and ask for the
 * register. The register's lines are then flattened to strings, which checks grouping, order and
 * amounts in one comparison. The report test takes the same register on to the text print and the
 * spreadsheet.
 */
#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/StampRegister.h"
#include "report/Report.h"

#include <QFile>
#include <QTemporaryDir>

#include <QTest>

using namespace kovra;
using namespace kovra::charges;

// The stamp duty register: stamp duty booked per client, its tax and the
// client's turnover, by branch or state, with sub-totals and a grand total.
class StampRegisterTest : public QObject {
    Q_OBJECT

    // Branch HO: C1 (state MH) and C2 (no state); branch B2: C3 (state MH).
    // The exchange has no clearing-member code of its own.
    struct Company : test::ChargesCompany {
        Company()
        {
            // C1 is given no branch here, yet the expected lines list it under HO beside C2.
            client(QStringLiteral("C1"), {}, QString(), QStringLiteral("27"), QStringLiteral("MH"));
            client(QStringLiteral("C2"), {}, QStringLiteral("HO"));
            client(QStringLiteral("C3"), {}, QStringLiteral("B2"), QStringLiteral("27"), QStringLiteral("MH"));
            // C1 gets two credits, so its row must add them up: 1.25 + 0.75 = 2.00. The second has
            // no tax, which counts as nothing and leaves 0.23.
            stamp(QStringLiteral("C1"), "1.25", "0.23");
            stamp(QStringLiteral("C1"), "0.75", nullptr);
            stamp(QStringLiteral("C3"), "3", "0.54");
            const QDate d(2025, 6, 16);
            // Turnover is lots times price times multiplier. This trade names no multiplier and
            // gets 1000 from the fixture: 2 x 83.1234 x 1000 = 166246.80. The sale below counts
            // with its absolute quantity, the null multiplier counts as 1, and the CF trade at 90
            // adds nothing.
            trade({.client = QStringLiteral("C1"), .date = d, .qty = "2", .price = "83.1234"});          // 166246.8
            trade({.client = QStringLiteral("C2"), .date = d, .qty = "-1", .price = "83.5"});            // 83500
            trade({.client = QStringLiteral("C3"), .date = d, .qty = "1", .price = "1.1", .multiplier = nullptr}); // 1.1
            trade({.client = QStringLiteral("C3"), .date = d, .qty = "1", .price = "90", .status = QStringLiteral("CF")});
        }
        void stamp(const QString &client, const char *credit, const char *stax)
        {
            // The client goes into ETAX_CLIENT, because PARTY_CD holds the stamp duty account
            // itself.
            t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, TRN_TYPE, PARTY_CD, ETAX_CLIENT, VALUE_DATE, CREDIT, STAX) "
                                   "VALUES ('NSE', 'F', 'STAMPAC', ?, ?, ?, ?)"),
                    {client, QDate(2025, 6, 16), test::dec(credit), test::dec(stax)});
        }
    };

    static QStringList lines(const StampRegister &r)
    {
        // The last placeholder is filled with an empty string, so every line ends in a blank; the
        // expected strings need it too.
        QStringList out;
        for (const StampRegister::Line &l : r.lines)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(l.kind == StampRegister::Kind::Client ? l.row.group + QLatin1Char(' ') + l.row.client
                            : l.kind == StampRegister::Kind::SubTotal ? l.row.group + QStringLiteral(" net")
                                                                      : QStringLiteral("total"),
                            l.row.turnover.toFixed(2), l.row.stampDuty.toFixed(2), l.row.staxStamp.toFixed(2))
                       .arg(QString());
        return out;
    }

private Q_SLOTS:
    // Before, an exchange without a clearing-member code left every trade
    // out, and a trade without a multiplier added no turnover.
    void branchAndStateTotalsAgree()
    {
        Company c;
        StampRegisterCriteria k;
        k.from = k.to = QDate(2025, 6, 16);
        k.exchange = QStringLiteral("NSE");
        const StampRegister branches = stampRegister(c.db(), k);
        QCOMPARE(lines(branches),
                 (QStringList{"B2 C3 1.10 3.00 0.54 ", "B2 net 1.10 3.00 0.54 ", "HO C1 166246.80 2.00 0.23 ",
                              "HO C2 83500.00 0.00 0.00 ", "HO net 249746.80 2.00 0.23 ", "total 249747.90 5.00 0.77 "}));
        QCOMPARE(branches.summary(), QStringLiteral("3 clients in 2 groups: stamp duty 5.00, tax on it 0.77, turnover 249747.90. "
                                                    "1 trades without a multiplier counted with a multiplier of 1."));
        k.statewise = true;
        const StampRegister states = stampRegister(c.db(), k);
        // MH comes first, so mid(1, 2) skips C1's row and takes C3's and the sub-total: 166246.80
        // + 1.10 = 166247.90. C2, which has no state, stays out of that sum.
        QCOMPARE(lines(states).mid(1, 2), (QStringList{"MH C3 1.10 3.00 0.54 ", "MH net 166247.90 5.00 0.77 "}));
        // Grouping only rearranges the rows, so the grand total must be the same either way.
        QCOMPARE(lines(states).last(), lines(branches).last());
    }

    // The report behind the viewer, the text print and the exports: the
    // register's rows under their groups with the sub-totals and the grand
    // total of the grid, compared with the checked-in text print.
    void theReportPrintsTheRegister()
    {
        Company c;
        StampRegisterCriteria k;
        k.from = k.to = QDate(2025, 6, 16);
        k.exchange = QStringLiteral("NSE");
        const StampRegister reg = stampRegister(c.db(), k);
        const auto report = stampRegisterReport(reg, k, QStringLiteral("Kovra Test Company"));
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("report.txt")), sheet = dir.filePath(QStringLiteral("register.xlsx"));
        report->writeText(text);
        report->exportXlsx(sheet);
        // KOVRA_FIXTURES must be set, otherwise the golden file does not open and the test fails
        // naming the path it tried.
        QFile written(text), golden(qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/taxes/stamp_register.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
        // Both files are read without text conversion, so line endings have to agree as well.
        QCOMPARE(QString::fromLatin1(written.readAll()), QString::fromLatin1(golden.readAll()));
        QFile book(sheet);
        QVERIFY(book.open(QIODevice::ReadOnly));
        // An xlsx file is a zip archive and starts with PK. This shows that a workbook was
        // written, not what its cells hold.
        QCOMPARE(book.read(2), QByteArray("PK"));
    }

    void filters_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("total");
        // Leaving out C2's sale takes 83500 off: 249747.90 - 83500 = 166247.90. The member row
        // arrives at the same total because C2 itself is left out.
        QTest::newRow("buys only") << "buys" << "total 166247.90 5.00 0.77 ";
        QTest::newRow("one branch") << "branch" << "total 1.10 3.00 0.54 ";
        QTest::newRow("the exchange's own member code left out") << "member" << "total 166247.90 5.00 0.77 ";
        QTest::newRow("custodial stamp duty added") << "custodian" << "total 249747.90 7.50 0.77 ";
        QTest::newRow("another exchange") << "bse" << "";
    }
    void filters()
    {
        QFETCH(QString, what);
        QFETCH(QString, total);
        Company c;
        StampRegisterCriteria k;
        k.from = k.to = QDate(2025, 6, 16);
        k.exchange = QStringLiteral("NSE");
        if (what == QLatin1String("buys"))
            k.buysOnly = true;
        if (what == QLatin1String("branch"))
            k.branch = QStringLiteral("B2");
        if (what == QLatin1String("member"))
            c.para(QStringLiteral("COMCMID"), QStringLiteral("C2"));
        // The flag and the row work together: 5.00 booked plus 2.50 custodial gives 7.50, while
        // tax and turnover stay as they were.
        if (what == QLatin1String("custodian")) {
            k.custodian = true;
            c.t->exec(QStringLiteral("INSERT INTO {CUST_CUCHARGES} (CLIENTCD, TRADE_DATE, EXCHANGE, CUST_STAMP) VALUES ('C2', ?, 'NSE', 2.5)"),
                      {QDate(2025, 6, 16)});
        }
        if (what == QLatin1String("bse"))
            k.exchange = QStringLiteral("BSE");
        const QStringList got = lines(stampRegister(c.db(), k));
        // A register without trades has no total line either, and last() must not be called on an
        // empty list.
        QCOMPARE(got.isEmpty() ? QString() : got.last(), total);
    }
};

KOVRA_TEST(StampRegisterTest)
#include "StampRegisterTest.moc"
