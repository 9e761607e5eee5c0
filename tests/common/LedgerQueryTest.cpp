/*
 * Runs the query built for the financial ledger against a small fixed ledger and compares the
 * result with lines written out by hand. The data rows start from the same arguments, C001 in
 * April 2024 on NSE, and vary them. For each one the test fills a fresh database, builds and runs
 * the query, and turns every result row into one line of text. The expected amounts are sums over
 * the fixture's entries, so changing one entry can alter several expected lines.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "common/LedgerQuery.h"
#include "core/DateText.h"

#include <QTest>

// Lets the arguments travel through a Qt Test data column. The macro has to stand outside any
// namespace and ahead of the first use of the type there.
Q_DECLARE_METATYPE(kovra::FinLedgerArgs)

using namespace kovra;
using namespace kovra::test;

namespace {

// Two clients of two branches and C001's daily margin account MARG1.
void smallLedger(TestDb &t)
{
    prepareCommon(t);
    addParty(t, QStringLiteral("C001"), QStringLiteral("Asha Traders"), QStringLiteral("MUM"));
    addParty(t, QStringLiteral("C002"), QStringLiteral("Ravi Exports"), QStringLiteral("DEL"));
    addParty(t, QStringLiteral("MARG1"), QStringLiteral("Margin A/c"), QStringLiteral("HO"));
    // OPBAL is signed: -500 enters the opening line as a debit of 500, the 100 on MCX as a credit.
    // C002 has no margin account, so its margin balance comes back null.
    t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL, DAILYMARGINACCOUNTCODE) VALUES "
                           "('C001', 'NSE', -500, 'MARG1'), ('C001', 'MCX', 100, NULL), ('C002', 'NSE', 0, NULL)"));
    t->exec(QStringLiteral("INSERT INTO {REPORTMSG} (REPORTTYPE, REPORTFOOTER) VALUES ('Financial Ledger', 'Thank you')"));
    const QString nse = QStringLiteral("NSE");
    addEntry(t, QStringLiteral("C001"), QDate(2024, 3, 10), nullptr, "200", nse, QStringLiteral("receipt"));
    // Dated before the period like its neighbours, but its 50 must stay out of the opening debit.
    addEntry(t, QStringLiteral("C001"), QDate(2024, 3, 15), "50", nullptr, nse, QStringLiteral("Op.Balance"), QStringLiteral("OPN"));
    addEntry(t, QStringLiteral("C001"), QDate(2024, 3, 20), "30", nullptr, nse, QStringLiteral("old flagged"), {}, QStringLiteral("X"));
    // The narration is stored with MCX and expected back as MSEI, while the lower-case mcx of
    // other entries comes back unchanged.
    addEntry(t, QStringLiteral("C001"), QDate(2024, 4, 5), "100", nullptr, nse, QStringLiteral("MCX bill"), QStringLiteral("DLYMTM/C001-0504"), QStringLiteral("F"));
    addEntry(t, QStringLiteral("C001"), QDate(2024, 4, 6), nullptr, "40", nse, QStringLiteral("margin mcx"), QStringLiteral("CDSMarg"));
    // Flagged X inside the period, so no expected line shows this 10, whereas the 30 flagged X in
    // March does count towards the opening.
    addEntry(t, QStringLiteral("C001"), QDate(2024, 4, 7), "10", nullptr, nse, QStringLiteral("flagged"), {}, QStringLiteral("X"));
    addEntry(t, QStringLiteral("C001"), QDate(2024, 4, 8), nullptr, "25", nse, QString(), QStringLiteral("F&OMarg"));
    addEntry(t, QStringLiteral("C001"), QDate(2024, 4, 9), "5", nullptr, QStringLiteral("MCX"), QStringLiteral("mcx fee"));
    addEntry(t, QStringLiteral("C001"), QDate(2024, 5, 2), "1", nullptr, nse, QStringLiteral("later"));
    addEntry(t, QStringLiteral("MARG1"), QDate(2024, 4, 5), nullptr, "300", nse, QStringLiteral("margin"));
    // The margin balance stays 300 even when all exchanges are asked for, so this 999 must not
    // reach it.
    addEntry(t, QStringLiteral("MARG1"), QDate(2024, 4, 5), nullptr, "999", QStringLiteral("MCX"), QStringLiteral("other exchange"));
    addEntry(t, QStringLiteral("C002"), QDate(2024, 4, 5), "60", nullptr, nse, QStringLiteral("JV entry"), QStringLiteral("JV1-0504"), {}, QStringLiteral("V"));
}

// "party date narration billno debit credit total margin", sorted.
QStringList run(TestDb &t, const FinLedgerArgs &a)
{
    const BuiltQuery b = BuildFinLedgerQuery(t.db(), a);
    auto q = t->query(b.sql, b.binds);
    QStringList out;
    while (q.next()) {
        // These three columns have the same values in each row, so they are checked here rather
        // than printed; a mismatch adds a line that no expected list has.
        const bool head = q.text(QStringLiteral("ack")) == QLatin1String("Y") && q.date(QStringLiteral("FDate")) == a.FromDate
            && q.date(QStringLiteral("TDate")) == a.ToDate;
        if (!head)
            out << QStringLiteral("wrong ack, FDate or TDate");
        out << QStringLiteral("%1 %2 %3|%4|%5 %6 %7 %8 %9 %10")
                   .arg(q.text(QStringLiteral("party_cd")), DateText::format(q.date(QStringLiteral("wdate"))),
                        q.text(QStringLiteral("NARR")), q.text(QStringLiteral("billno")),
                        q.decimal(QStringLiteral("debit")).toString(), q.decimal(QStringLiteral("credit")).toString(),
                        q.decimal(QStringLiteral("total")).toString(),
                        q.isNull(QStringLiteral("MarginBal")) ? QStringLiteral("-") : q.decimal(QStringLiteral("MarginBal")).toString(),
                        q.text(QStringLiteral("par_name")).section(QLatin1Char(' '), 0, 0), q.text(QStringLiteral("ReportMsg")));
    }
    // Sorting makes the comparison independent of the order of the query's rows. The date text
    // starts with the day, which still gives date order here because the expected lines all lie in
    // one month.
    out.sort();
    return out;
}

FinLedgerArgs forC001()
{
    FinLedgerArgs a;
    a.FromDate = QDate(2024, 4, 1);
    a.ToDate = QDate(2024, 4, 30);
    a.FromParty = a.ToParty = QStringLiteral("C001");
    a.Exchange = QStringLiteral("NSE");
    return a;
}

// The debit is 500 from OPBAL plus the flagged 30, the credit is the March receipt of 200, and 200
// - 530 = -330. The 300 is MARG1's credit on NSE.
const QString kOpening = QStringLiteral("C001 01-04-2024 ***Opening Balance||530 200 -330 300 Asha Thank you");
const QString kBill = QStringLiteral("C001 05-04-2024 MSEI bill|DLYMTM/C001-0504|100 0 -100 300 Asha Thank you");
const QString kMargin = QStringLiteral("C001 08-04-2024 |F&OMarg|0 25 25 300 Asha Thank you");
const QString kCds = QStringLiteral("C001 06-04-2024 margin mcx|CDSMarg|0 40 40 300 Asha Thank you");

} // namespace

class LedgerQueryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ledgerLines_data()
    {
        QTest::addColumn<FinLedgerArgs>("args");
        QTest::addColumn<QStringList>("lines");
        FinLedgerArgs a = forC001();
        // the opening counts OPBAL and earlier entries ("X" flagged too), never "Op.Bal..." entries
        QTest::newRow("opening and period, an entry without narration kept") << a << QStringList{kOpening, kBill, kMargin};
        // The row above holds a copy of the arguments, so changing them afterwards leaves it
        // alone.
        a.IgnoreOpening = true;
        QTest::newRow("ignore opening") << a << QStringList{kBill, kMargin};
        a = forC001();
        a.ShowMargin = true;
        QTest::newRow("show margin") << a << QStringList{kOpening, kBill, kCds, kMargin};
        a = forC001();
        // The type filter works on the lines of the period alone: the opening still holds the
        // receipt and the flagged entry, though neither is a margin entry.
        a.EntryType = QStringLiteral("MARG");
        QTest::newRow("entry type keeps the opening") << a << QStringList{kOpening, kMargin};
        a.EntryType = QStringLiteral("MTM");
        QTest::newRow("mtm bills") << a << QStringList{kOpening, kBill};
        a = forC001();
        a.Exchange = QStringLiteral("All");
        // The MCX opening of 100 joins the credit side and is not netted against the NSE debit:
        // 200 + 100 = 300, and 300 - 530 = -230.
        QTest::newRow("all exchanges")
            << a
            << QStringList{QStringLiteral("C001 01-04-2024 ***Opening Balance||530 300 -230 300 Asha Thank you"), kBill,
                           kMargin, QStringLiteral("C001 09-04-2024 mcx fee||5 0 -5 300 Asha Thank you")};
        a = forC001();
        // The prefix matches without regard to case, since mcx finds the stored MCX bill. It
        // filters the March entries too, so only the 500 from OPBAL is left in the opening.
        a.NarrationPrefix = QStringLiteral("mcx");
        QTest::newRow("narration prefix")
            << a << QStringList{QStringLiteral("C001 01-04-2024 ***Opening Balance||500 0 -500 300 Asha Thank you"), kBill};
        a = forC001();
        // A range with only its lower end set finds no party at all; it is not read as open-ended.
        a.ToParty.clear();
        QTest::newRow("from party without to party") << a << QStringList{};
        a = forC001();
        // With both ends empty the party range sets no limit, which leaves the branch to pick
        // C002. Its opening line appears even though its amounts are zero.
        a.FromParty.clear();
        a.ToParty.clear();
        a.Branch = QStringLiteral("DEL");
        QTest::newRow("branch")
            << a
            << QStringList{QStringLiteral("C002 01-04-2024 ***Opening Balance||0 0 0 - Ravi Thank you"),
                           QStringLiteral("C002 05-04-2024 JV entry|JV1-0504|60 0 -60 - Ravi Thank you")};
        a.EntryType = QStringLiteral("JV");
        QTest::newRow("journal entries") << a << QStringList{QStringLiteral("C002 01-04-2024 ***Opening Balance||0 0 0 - Ravi Thank you"),
                                                               QStringLiteral("C002 05-04-2024 JV entry|JV1-0504|60 0 -60 - Ravi Thank you")};
        // No entry of C002 matches this type, yet its opening line is still returned.
        a.EntryType = QStringLiteral("BANK");
        QTest::newRow("bank entries") << a << QStringList{QStringLiteral("C002 01-04-2024 ***Opening Balance||0 0 0 - Ravi Thank you")};
    }
    void ledgerLines()
    {
        QFETCH(FinLedgerArgs, args);
        QFETCH(QStringList, lines);
        TestDb t;
        smallLedger(t);
        QCOMPARE(run(t, args), lines);
    }

    void withoutFooterTheMessageIsEmpty()
    {
        TestDb t;
        smallLedger(t);
        t->exec(QStringLiteral("DELETE FROM {REPORTMSG}"));
        FinLedgerArgs a = forC001();
        a.IgnoreOpening = true;
        const QStringList lines = run(t, a);
        // Both lines still come back, so a missing footer costs no ledger rows. They end in a
        // space because the empty message is the last field, after the name.
        QCOMPARE(lines.size(), 2);
        for (const auto &l : lines)
            QVERIFY2(l.endsWith(QStringLiteral("Asha ")), qPrintable(l));
    }
};


KOVRA_TEST(LedgerQueryTest)
#include "LedgerQueryTest.moc"
