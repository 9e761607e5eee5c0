/*
 * Checks how one key's dated rate rows are listed, proposed, split, updated and deleted, by
 * comparing the stored rows with an expected chain. The helpers work as a pair: seed writes rows
 * into STAXMST and chain turns what is stored back into one line of text. Seeded rows carry rate 5
 * and the steps write rate 7, so the text shows which row a step touched. The later tests go
 * beyond single steps to two operators on one key, a statement that fails half way, and keys with
 * null parts.
 */
#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/RatePeriods.h"
#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::charges;

// The chain of dated rows one key holds, through the one class every rate
// master uses. Exercised on the GST rates (key: exchange and type).
class RatePeriodsTest : public QObject {
    Q_OBJECT

    static RatePeriods igst(test::ChargesCompany &c, const QString &exchange = QStringLiteral("NSE"))
    {
        // The last argument is the name refusals use for the key, as in "overlaps the date range
        // ... of NSE IGST!".
        return RatePeriods(c.db(), QStringLiteral("STAXMST"),
                           {{QStringLiteral("EXCHANGE"), exchange}, {QStringLiteral("TAXTYPE"), QStringLiteral("IGST")}},
                           exchange + QStringLiteral(" IGST"));
    }
    // "from-to=rate;…" as the key holds it, by start.
    static QString chain(test::ChargesCompany &c, const QString &exchange = QStringLiteral("NSE"))
    {
        // Reads the table directly instead of through RatePeriods::list, so the class under test
        // does not vouch for its own writes. A key without rows gives an empty string.
        QStringList rows;
        db::Query q = c.db().query(QStringLiteral("SELECT DATEFROM, DATETO, TAXPER FROM {STAXMST} WHERE EXCHANGE = ? "
                                                  "AND TAXTYPE = 'IGST' ORDER BY DATEFROM, DATETO"),
                                   {exchange});
        while (q.next())
            rows << Period{q.date(0), q.date(1)}.text() + QLatin1Char('=') + q.decimal(2).toString();
        return rows.join(QLatin1Char(';'));
    }
    static void seed(test::ChargesCompany &c, const QString &rows)
    {
        // Without SkipEmptyParts an empty text would split into one empty part, which is no
        // period, and the cases that start without rows would fail in the check below.
        for (const QString &r : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const Period p = Period::fromText(r);
            QVERIFY(!p.isNull());
            // Stored through the fixture, not through RatePeriods, so a case can start from rows
            // that overlap already.
            c.staxRate(QStringLiteral("IGST"), "5", p.from, p.to);
        }
    }

private Q_SLOTS:
    void periodText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("start and end") << "01-04-2017-31-12-2050" << "2017-04-01" << "2050-12-31";
        QTest::newRow("blanks around") << " 01-04-2017-31-12-2050 " << "2017-04-01" << "2050-12-31";
        // The end, 31-03-2018, lies before the start, 01-04-2018. Such a text gives a null period
        // with neither date set, not a swapped one.
        QTest::newRow("inverted") << "01-04-2018-31-03-2018" << "" << "";
        QTest::newRow("no date") << "01-04-2017-31-13-2050" << "" << "";
        // Day and month must have two digits: 1-4-2017 is refused where 01-04-2017 is read.
        QTest::newRow("short") << "1-4-2017-31-12-2050" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void periodText()
    {
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const Period p = Period::fromText(text);
        // An invalid QDate prints as an empty string, so the empty columns of the refused texts
        // require both dates to be unset.
        QCOMPARE(p.from.toString(Qt::ISODate), from);
        QCOMPARE(p.to.toString(Qt::ISODate), to);
        if (!p.isNull())
            QCOMPARE(p.text(), text.trimmed());
    }

    // Each row: the key's rows (rate 5), one step on the chosen period, and
    // the rows after it (rate 7 where the step wrote) or the refusal.
    void steps_data()
    {
        // An empty refusal means the step must succeed. For "propose" the after column holds the
        // proposed period, for the other steps the stored chain; newStart is read by "new" alone.
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("newStart");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("refusal");
        const QString one = QStringLiteral("01-04-2017-31-12-2050");
        const QString two = QStringLiteral("01-04-2017-30-09-2019;01-10-2019-31-12-2050");
        const QString first = QStringLiteral("01-04-2017-30-09-2019");
        const QString second = QStringLiteral("01-10-2019-31-12-2050");

        // With no rows stored, saving the default period inserts it. Once the key has rows the
        // same period is refused, as the case of a period no longer stored shows.
        QTest::newRow("a key without rows takes the default period") << "" << "save" << "01-01-2000-31-12-2050" << ""
                                                                      << "01-01-2000-31-12-2050=7" << "";
        QTest::newRow("propose after the default: the day after its start")
            << "" << "propose" << "01-01-2000-31-12-2050" << "" << "02-01-2000-31-12-2050" << "";
        // The proposal starts one day after the chosen start and keeps its end: 01-10-2019 becomes
        // 02-10-2019, still up to 31-12-2050.
        QTest::newRow("propose after the latest") << two << "propose" << second << "" << "02-10-2019-31-12-2050" << "";
        QTest::newRow("propose after an earlier period refused")
            << two << "propose" << first << "" << "" << "Latest Date Range Must Be Selected";
        // The chosen row ends the day before the new start, 30-09-2019, and keeps its rate 5. The
        // new row takes over the old end, 31-12-2050, with rate 7, so the chain has neither gap
        // nor overlap.
        QTest::newRow("close and open") << one << "new" << one << "01-10-2019"
                                        << "01-04-2017-30-09-2019=5;01-10-2019-31-12-2050=7" << "";
        // Closing on the day before would end the chosen row on 31-03-2017, before its own start.
        QTest::newRow("a new start on the chosen start refused") << one << "new" << one << "01-04-2017" << one + "=5"
                                                                 << "Invalid Date Entered!";
        // The earliest start accepted: the chosen row shrinks to the single day 01-04-2017.
        QTest::newRow("a new start the next day accepted") << one << "new" << one << "02-04-2017"
                                                           << "01-04-2017-01-04-2017=5;02-04-2017-31-12-2050=7" << "";
        QTest::newRow("a new period without a start refused") << one << "new" << one << "" << one + "=5" << "Invalid Date!";
        // Before, the close applied to whichever period was chosen at save:
        // the periods after it were overlapped.
        QTest::newRow("closing an earlier period refused at save")
            << two << "new" << first << "01-01-2019" << "01-04-2017-30-09-2019=5;01-10-2019-31-12-2050=5"
            << "Latest Date Range Must Be Selected";
        // The chosen row is the latest by start, so it passes that check. The range it would open
        // still meets the other seeded row, and the refusal must leave the chosen row unclosed.
        QTest::newRow("an overlap refused with the clashing row named")
            << "01-01-2020-31-12-2050;01-06-2020-31-12-2050" << "new" << "01-06-2020-31-12-2050" << "01-07-2020"
            << "01-01-2020-31-12-2050=5;01-06-2020-31-12-2050=5"
            << "The new date range 01-07-2020-31-12-2050 overlaps the date range 01-01-2020-31-12-2050 of NSE IGST!";
        // Unlike a new period or a delete, an update may address any stored period, because it
        // moves no dates.
        QTest::newRow("an earlier period updated in place keeps its dates")
            << two << "save" << first << "" << "01-04-2017-30-09-2019=7;01-10-2019-31-12-2050=5" << "";
        // The period must match a stored row exactly; the message gives the range the key holds
        // now, and no row is added.
        QTest::newRow("a period no longer stored refused")
            << one << "save" << "01-01-2000-31-12-2050" << "" << one + "=5"
            << "The date range 01-01-2000-31-12-2050 of NSE IGST is no longer stored (now 01-04-2017-31-12-2050)! "
               "Refresh and choose again.";
        QTest::newRow("a save without a period refused") << one << "save" << "" << "" << one + "=5" << "Date Range is Missing!";
        // Before, deleting the latest period left the key without a rate after
        // the previous period's end.
        QTest::newRow("delete of the latest reopens the one before") << two << "delete" << second << ""
                                                                     << "01-04-2017-31-12-2050=5" << "";
        QTest::newRow("delete of an earlier period refused") << two << "delete" << first << ""
                                                             << "01-04-2017-30-09-2019=5;01-10-2019-31-12-2050=5"
                                                             << "Latest Date Range Must Be Selected";
        // There is no earlier row to reopen, so the key ends up without rows.
        QTest::newRow("delete of the only period") << one << "delete" << one << "" << "" << "";
        QTest::newRow("delete with no period chosen refused") << one << "delete" << "" << "" << one + "=5"
                                                              << "Date Range is Missing!";
        // The default period stands in for an empty chain when reading, but it is not a row that
        // can be deleted.
        QTest::newRow("delete of a period without a row refused")
            << "" << "delete" << "01-01-2000-31-12-2050" << "" << ""
            << "No rate of NSE IGST is stored for 01-01-2000-31-12-2050!";
    }
    void steps()
    {
        QFETCH(QString, rows);
        QFETCH(QString, step);
        QFETCH(QString, chosen);
        QFETCH(QString, newStart);
        QFETCH(QString, after);
        QFETCH(QString, refusal);
        test::ChargesCompany c;
        seed(c, rows);
        // The fixture stores this row under NSE, so the next statement moves it to BSE. Its rate 9
        // singles it out, as seeded rows carry 5; the move must come before the step, or the row
        // would belong to the chain under test.
        c.staxRate(QStringLiteral("IGST"), "9", QDate(2000, 1, 1), kOpenEnd); // another exchange's chain stays
        c.t->exec(QStringLiteral("UPDATE {STAXMST} SET EXCHANGE = 'BSE' WHERE TAXPER = 9"));
        RatePeriods periods = igst(c);
        const Period period = Period::fromText(chosen);
        const QList<RateColumn> values{{QStringLiteral("TAXPER"), test::dec("7")}};
        QString got;
        try {
            if (step == QLatin1String("propose"))
                got = periods.propose(period).text();
            else if (step == QLatin1String("save"))
                periods.save(period, values);
            else if (step == QLatin1String("new"))
                periods.saveNew(period, test::day(newStart.toLatin1().constData()), values);
            else
                periods.remove(period);
            // Reached only when the step did not throw, so a case that expects a refusal fails
            // here.
            QVERIFY2(refusal.isEmpty(), qPrintable(QStringLiteral("not refused: ") + refusal));
        } catch (const Refusal &r) {
            // An unexpected refusal fails as well, since its text is compared with an empty
            // string. A database error is not caught and ends the test.
            QCOMPARE(r.text(), refusal);
        }
        // Runs after success and refusal alike, so each refused step is also checked for rows left
        // half changed. A refused proposal leaves got empty, as its after column is.
        QCOMPARE(step == QLatin1String("propose") ? got : chain(c), after);
        QCOMPARE(chain(c, QStringLiteral("BSE")), QStringLiteral("01-01-2000-31-12-2050=9"));
    }

    void listIsByStartAndDefaultsWhenEmpty()
    {
        test::ChargesCompany c;
        RatePeriods periods = igst(c);
        QCOMPARE(periods.latest(), Period::defaultPeriod());
        // Seeded with the later period first, so the order checked below cannot come from the
        // order of insertion.
        seed(c, QStringLiteral("01-10-2019-31-12-2050;01-04-2017-30-09-2019"));
        const QList<Period> list = periods.list();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.first().text(), QStringLiteral("01-04-2017-30-09-2019"));
        QCOMPARE(periods.latest().text(), QStringLiteral("01-10-2019-31-12-2050"));
        QCOMPARE(periods.load(periods.latest(), {QStringLiteral("TAXPER")})->value(0).toString().toDouble(), 5.0);
        // The default period is offered only while the key is empty; now it matches no row and
        // load returns nothing.
        QVERIFY(!periods.load(Period::defaultPeriod(), {QStringLiteral("TAXPER")}));
    }

    // A new period opened from one that another operator's new period had
    // followed already, before this save began, was refused bare: "Latest
    // Date Range Must Be Selected" (8 of 35 at once), where a save refused
    // under the key's hold named who saved. Now both name the saver the
    // key's hold keeps.
    void aNewPeriodAfterAnotherOperatorsNamesItsSaver()
    {
        test::ChargesCompany c;
        RatePeriods periods = igst(c);
        const QList<RateColumn> values{{QStringLiteral("TAXPER"), test::dec("7")}};
        c.db().setOperator(QStringLiteral("OP1"));
        // The key has no rows yet, so there is no stored default row to close: the new period
        // becomes the only row, as the last check shows.
        periods.saveNew(Period::defaultPeriod(), test::day("01-10-2019"), values);
        c.db().setOperator(QStringLiteral("OP2"));
        try {
            // OP2 still holds the period it chose before OP1 saved. The start 01-11-2019 is fine
            // in itself; the refusal comes from the chosen period no longer being the latest.
            periods.saveNew(Period::defaultPeriod(), test::day("01-11-2019"), values);
            QFAIL("a period that another followed was closed");
        } catch (const Refusal &r) {
            // The time in the text is fixed, so the check relies on the test company's clock
            // standing at that moment.
            QCOMPARE(r.text(), QStringLiteral("Latest Date Range Must Be Selected (saved by OP1 on 16-06-2025 at 10:30:00)"));
        }
        QCOMPARE(chain(c), QStringLiteral("01-10-2019-31-12-2050=7"));
    }

    // A failure at any statement of a close-and-open or of a delete leaves
    // the chain as it was: never a closed period without the next.
    void aFailureAtAnyStepChangesNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("close and open") << "new";
        QTest::newRow("delete and reopen") << "delete";
    }
    void aFailureAtAnyStepChangesNothing()
    {
        QFETCH(QString, step);
        test::ChargesCompany c;
        seed(c, QStringLiteral("01-04-2017-30-09-2019;01-10-2019-31-12-2050"));
        const QString before = chain(c);
        RatePeriods periods = igst(c);
        const Period latest = periods.latest();
        // Each round makes the next statement in turn fail. The loop ends at the first n beyond
        // the statements the step runs: a step of four would fail for n = 1 to 4 and succeed at 5.
        for (int n = 1;; ++n) {
            // Stops the loop if the step keeps failing for another reason, which would otherwise
            // run for ever.
            QVERIFY2(n < 30, "the step never succeeded");
            c.db().failStatement(n);
            bool failed = false;
            try {
                if (step == QLatin1String("new"))
                    periods.saveNew(latest, QDate(2021, 1, 1), {{QStringLiteral("TAXPER"), test::dec("7")}});
                else
                    periods.remove(latest);
            } catch (const db::DbError &) {
                failed = true;
            }
            // Disarmed before chain runs its own query, because a count not yet used up could make
            // that query fail instead of the step.
            c.db().failStatement(0);
            if (!failed)
                break;
            // The next round depends on this too: latest was read once before the loop and must
            // still be the last stored period.
            QCOMPARE(chain(c), before);
        }
        // Guards against a step that raises no error but writes nothing, which would pass every
        // check above.
        QVERIFY(chain(c) != before);
    }

    // Common rows are the rows whose key code is null: they and a code's rows
    // are two chains.
    void anEmptyKeyValueIsTheNullChain()
    {
        test::ChargesCompany c;
        // An empty client or symbol stands for null in the key. The look-up has to treat it so,
        // since in SQL a comparison with = NULL matches no row.
        const auto margin = [&](const QString &client) {
            return RatePeriods(c.db(), QStringLiteral("MARGINTABLE"),
                               {{QStringLiteral("EXCHANGE"), QStringLiteral("NSE")}, {QStringLiteral("CLIENTCODE"), client},
                                {QStringLiteral("SYMBOL"), QString()}},
                               client);
        };
        const QList<RateColumn> fee{{QStringLiteral("TRANSACTION_FEE_PERUNIT"), test::dec("1")}};
        margin(QString()).save(Period::defaultPeriod(), fee);
        // The same dates as the common row just saved, yet no overlap is reported, because the
        // client's rows form their own chain.
        margin(QStringLiteral("C1")).save(Period::defaultPeriod(), fee);
        // Splits the common chain at 01-01-2020 into two rows; the single period of C1 must stay
        // whole.
        margin(QString()).saveNew(Period::defaultPeriod(), QDate(2020, 1, 1), fee);
        QCOMPARE(margin(QString()).list().size(), 2);
        QCOMPARE(margin(QStringLiteral("C1")).list(), QList<Period>{Period::defaultPeriod()});
        // Counts in the table itself that both common rows were stored with a null client, not
        // with an empty text.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {MARGINTABLE} WHERE CLIENTCODE IS NULL")).toInt(), 2);
    }
};

KOVRA_TEST(RatePeriodsTest)
#include "RatePeriodsTest.moc"
