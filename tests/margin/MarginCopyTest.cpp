/*
 * Exercises copyMargins, which copies one exchange's margin rows from a margin date to a later
 * holiday. The tests seed HOLIDAY and CUMARGIN by SQL, call it, and compare the table before and
 * after: a good copy repeats the source rows, a refused one leaves the table alone. The last test
 * runs copyOperator in several child processes against one database, where one copy may succeed
 * and the other operators must be refused with the winner's name.
 */
#include "MarginTestSupport.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "margin/MarginCopy.h"

#include "core/Refusal.h"
#include "db/Clock.h"

#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace margincopytest {

// 16-11-2026 is a date the tests enter in HOLIDAY themselves; without that row the copy is refused
// as not found in the holiday master.
const QDate From(2026, 11, 14), Holiday(2026, 11, 16);

// An operator copying NSE's margins of From to the holiday (a child
// process), once released.
int copyOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    // The last argument tells the operators apart, giving user names such as OP1 and OP2. The
    // parent test builds the same name from race.poster() to check whom the refusals blame, so the
    // two must stay in step.
    return test::raceOperator(args, [&] { copyMargins(*db, QStringLiteral("NSE"), From, Holiday, QStringLiteral("OP") + args.last()); });
}

class MarginCopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row of the exchange and date, every file type, with only the date changed.
    void copiesTheDayToAHoliday()
    {
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {Holiday});
        // Two of the four rows are NSE rows of From, and they differ in file type and in which
        // columns are null. The BSE row of From must not be copied, and the BSE row already on the
        // holiday must not block the copy, hence the expected count of 2.
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, SLNO, MARGIN, PEAKMGN, TMID) "
                                 "VALUES (?, 'NSE', 'MG13', 'C001', 'C001', 7, 100.5, 3, NULL), (?, 'NSE', 'MG18', 'TM1', NULL, 8, 5, NULL, 'TM1'), "
                                 "(?, 'BSE', 'MG13', 'C001', 'C001', 9, 1, 1, NULL), (?, 'BSE', 'MG13', 'X', 'C002', 10, 1, 1, NULL)"),
                  {From, From, From, Holiday});
        // WDATE is left out of the selected columns because it is the one value that must differ
        // between the two sets.
        const QString shape = QStringLiteral("SELECT EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, SLNO, MARGIN, PEAKMGN, TMID FROM {CUMARGIN} "
                                             "WHERE WDATE = ? AND EXCHANGE = 'NSE'");
        QCOMPARE(copyMargins(c.db(), QStringLiteral("NSE"), From, Holiday, QStringLiteral("OP1")), 2);
        QCOMPARE(c.rows(shape, {Holiday}), c.rows(shape, {From}));
        QCOMPARE(copiedText(From, Holiday), QStringLiteral("Margin Entry Copy From 14-11-2026 To 16-11-2026 !"));
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::newRow("no margin date") << QDate() << Holiday << "Margin Date is Missing!" << "TxtMgnDt";
        QTest::newRow("no copy date") << From << QDate() << "Copy Margin Date is Missing!" << "TxtMgnCopyDt";
        // 17-11-2026 is in HOLIDAY, but for BSE; a holiday of another exchange does not make the
        // date a valid target for NSE.
        QTest::newRow("a working day") << From << QDate(2026, 11, 17) << "Copy Margin Date Not Found in Holiday Master!" << "TxtMgnCopyDt";
        // Both dates are 16-11-2026, which has a margin row and is an NSE holiday, so the equal
        // dates are what gets this case refused.
        QTest::newRow("not later") << QDate(2026, 11, 16) << Holiday << "Copy Margin Date is less or equal to Margin Date!" << "TxtMgnCopyDt";
        QTest::newRow("rows there already") << From << QDate(2026, 11, 18) << "Margin Entry Already Exists in Copy Margin Date !"
                                            << "TxtMgnCopyDt";
        // 20-11-2026 is an NSE holiday without margins, so the target passes and the empty source
        // date 13-11-2026 is what is refused. The box named is therefore that of the margin date,
        // not the copy date.
        QTest::newRow("nothing to copy") << QDate(2026, 11, 13) << QDate(2026, 11, 20) << "No Margin Entry Found on Margin Date 13-11-2026 !"
                                         << "TxtMgnDt";
    }
    void refusalsChangeNothing()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        QFETCH(QString, box);
        test::MarginCompany c;
        // The same holidays and margins serve all the cases, so each case differs from a valid
        // copy by its two dates alone.
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE'), (?, 'NSE'), (?, 'BSE'), (?, 'NSE')"),
                  {Holiday, QDate(2026, 11, 18), QDate(2026, 11, 17), QDate(2026, 11, 20)});
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 1), "
                                 "(?, 'NSE', 'MG13', 'C001', 1), (?, 'NSE', 'MG13', 'C001', 1)"),
                  {From, QDate(2026, 11, 16), QDate(2026, 11, 18)});
        const QStringList before = c.snapshot("CUMARGIN");
        try {
            copyMargins(c.db(), QStringLiteral("NSE"), from, to, QStringLiteral("OP1"));
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), message);
            // The refusal also carries the name of the input box at fault, which has to match the
            // date the message is about.
            QCOMPARE(e.field(), box);
        }
        QCOMPARE(c.snapshot("CUMARGIN"), before);
    }

    // A day copied before is refused naming the copy, who made it and when
    // (the refusal named nobody).
    void aCopiedDayNamesItsCopy()
    {
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {Holiday});
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 1)"),
                  {From});
        {
            // The fixed clock covers the first copy alone. The refused attempt runs after it has
            // gone, so the 11:25:49 in the message has to come from what was recorded with the
            // copy, not from the time of the refusal.
            const db::ScopedClock clock(QDateTime(Holiday, QTime(11, 25, 49)));
            copyMargins(c.db(), QStringLiteral("NSE"), From, Holiday, QStringLiteral("anita"));
        }
        const QStringList before = c.snapshot("CUMARGIN");
        try {
            copyMargins(c.db(), QStringLiteral("NSE"), From, Holiday, QStringLiteral("OP1"));
            QFAIL("not refused");
        } catch (const Refusal &e) {
            // The user was given as "anita" and is named in capitals.
            QCOMPARE(e.text(), QStringLiteral("Margin Entry Already Exists in Copy Margin Date ! (NSE 16-11-2026 was last given copied "
                                              "margins by ANITA on 16-11-2026 at 11:25:49)"));
        }
        QCOMPARE(c.snapshot("CUMARGIN"), before);
    }

    // Operators copying the day at once copy it once: the others wait for
    // the holiday's margins and find them there, told who copied them (each
    // copied them, on a server; then every loser was told no name).
    void operatorsAtOnceCopyTheDayOnce()
    {
        for (const int operators : test::raceSizes()) {
            // A new company for each number of operators gives every race a holiday without
            // margins; on a reused one the first race's copy would refuse everybody in the next.
            test::MarginCompany c;
            c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {Holiday});
            c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', 'MG13', 'C001', 1), "
                                     "(?, 'NSE', 'MG13', 'C002', 2)"),
                      {From, From});
            const test::RaceOutcome race = test::raceOperators(c.t, QStringLiteral("copyOperator"), {}, operators);
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            // Exactly one operator may succeed. None would mean the day was not copied, and two
            // that both found the holiday empty.
            QVERIFY2(race.posted() == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            const QStringList unexpected = race.unexpectedRefusals({QStringLiteral("Margin Entry Already Exists in Copy Margin Date !")});
            QVERIFY2(unexpected.isEmpty(), qPrintable(what + unexpected.join(QLatin1Char('\n'))));
            const QStringList unnamed = race.refusalsNotNaming(QStringLiteral("OP%1").arg(race.poster()));
            QVERIFY2(unnamed.isEmpty(), qPrintable(what + unnamed.join(QLatin1Char('\n'))));
            // Two source rows give two copied rows; a second copy getting through would leave
            // four.
            QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUMARGIN} WHERE WDATE = ?"), {Holiday}).toInt(), 2);
        }
    }
};

} // namespace margincopytest
// The first name is the one the parent passes to raceOperators as a string, so a rename has to be
// made in both places.
KOVRA_CHILD(copyOperator, margincopytest::copyOperator)

using margincopytest::MarginCopyTest;
KOVRA_TEST(MarginCopyTest)
#include "MarginCopyTest.moc"
