/*
 * Checks that the trade summary holds the trades of CUTRNMAST grouped and averaged as the bill run
 * does it. planSummaryRebuild counts the trades and the rows to be replaced, rebuildSummary takes
 * that plan and fills CUTRNMAST_SUMM anew, and summary() reads the result back as text. The plan
 * has to come first, and it goes stale: if another rebuild comes between plan and run, the run is
 * refused. That rule is tested in one process and then with several child processes at once. Other
 * cases cover a failure midway, the list of keys the summary lacks, and the windows for both
 * tasks.
 */
#include "BillingFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "billing/BillRun.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/TradeSummary.h"
#include "utilities/forms/Summ_TableCr.h"

using namespace kovra;
using namespace kovra::utilities;
using kovra::test::num;

namespace tradesummarytest {

// One trade of client C1 on 03-06-2024 in the June USDINR future, with the
// fields a case changes.
struct Trade {
    // Quantities and prices are text, handed to num() on insert, and a sale is a negative
    // quantity. The cases fill the fields by position, so their order matters; the defaults let a
    // case give only quantity and price.
    const char *qty;
    const char *price;
    const char *exchNew = nullptr;
    const char *user = "U1";
    const char *brok = "1.5";
};

// One quantity fills TRN_QTY and UNIT, and one price fills TRADEPRICE and NETPRICE, so the columns
// of each pair must come out equal in the summary. TRN_SLNO comes from the sequence, which keeps
// trades that are otherwise alike apart.
void insert(db::Database &db, const Trade &t)
{
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, "
                           "EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, SECURITYNAME, USERID, TRN_QTY, UNIT, TRADEPRICE, NETPRICE, "
                           "TRN_BROK, MULTIPLIER, EXCH_NEW) VALUES ({NEXTVAL}, ?, 'NSE', 'C1', '11', 'FUTCUR', 'USDINR', ?, 0, 'FX', "
                           "'FUTCURUSDINR26JUN2024', ?, ?, ?, ?, ?, ?, 1000, ?)"),
            {QDate(2024, 6, 3), QDate(2024, 6, 26), QString::fromLatin1(t.user), num(t.qty), num(t.qty), num(t.price),
             num(t.price), num(t.brok), t.exchNew ? QString::fromLatin1(t.exchNew) : QString()});
}

QStringList summary(db::Database &db)
{
    return test::rowsOf(db, QStringLiteral("SELECT CLIENTCODE, USERID, EXCH_NEW, TRN_QTY, UNIT, TRADEPRICE, NETPRICE, TRN_BROK "
                                           "FROM {CUTRNMAST_SUMM}"));
}

// An operator rebuilding the summary (a child process), once released.
int summaryOperator(const QStringList &args)
{
    // The child is a separate process, so it opens the database itself from the arguments it was
    // started with.
    auto db = test::TestDb::openFromArgs(args);
    // Plan and rebuild both run inside the callback, so an operator plans only once released. The
    // name begins with OP, which the race test looks for in the refusals.
    return test::raceOperator(args, [&] { rebuildSummary(*db, planSummaryRebuild(*db), QStringLiteral("OP") + args.last()); });
}

} // namespace tradesummarytest
// The race test starts its children by this name, given there as a string, so the two spellings
// have to agree.
KOVRA_CHILD(summaryOperator, tradesummarytest::summaryOperator)
using namespace tradesummarytest;
// The data table stores its cells as QVariant, which needs Trade known as a metatype before the
// QList<Trade> column is used. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tradesummarytest::Trade)

class TradeSummaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupsAsTheBillRunDoes_data()
    {
        QTest::addColumn<QList<Trade>>("trades");
        QTest::addColumn<QStringList>("rows");
        // The price is weighted by quantity: (10 x 80 + 30 x 81) / 40 = 3230 / 40 = 80.75.
        // Brokerage is added up, 1.5 + 1.5 = 3.
        QTest::newRow("buys 10 @ 80 and 30 @ 81 are 40 @ 80.75")
            << QList<Trade>{{"10", "80"}, {"30", "81"}}
            << QStringList{QStringLiteral("C1|U1|NSE|40|40|80.75|80.75|3")};
        // The sells give (10 x 82 + 30 x 83) / 40 = 3310 / 40 = 82.75. Set off against the buys
        // they would leave one row of -30. The row of -40 comes first because the rows are in text
        // order.
        QTest::newRow("sells 10 @ 82 and 30 @ 83 are -40 @ 82.75, apart from the buys")
            << QList<Trade>{{"10", "80"}, {"-10", "82"}, {"-30", "83"}}
            << QStringList{QStringLiteral("C1|U1|NSE|-40|-40|82.75|82.75|3"), QStringLiteral("C1|U1|NSE|10|10|80|80|1.5")};
        // (1 x 1 + 2 x 2) / 3 = 5 / 3, which does not end and is rounded up in the ninth place.
        QTest::newRow("1 @ 1 and 2 @ 2 average to 9 places")
            << QList<Trade>{{"1", "1"}, {"2", "2"}} << QStringList{QStringLiteral("C1|U1|NSE|3|3|1.666666667|1.666666667|3")};
        // One trade has no EXCH_NEW and the other has NSE. They must form one row at (80 + 82) / 2
        // = 81 and not two rows of quantity 1.
        QTest::newRow("an empty execution exchange joins NSE")
            << QList<Trade>{{"1", "80", nullptr}, {"1", "82", "NSE"}} << QStringList{QStringLiteral("C1|U1|NSE|2|2|81|81|3")};
        QTest::newRow("another user is another row")
            << QList<Trade>{{"1", "80", nullptr, "U1"}, {"1", "82", nullptr, "U2"}}
            << QStringList{QStringLiteral("C1|U1|NSE|1|1|80|80|1.5"), QStringLiteral("C1|U2|NSE|1|1|82|82|1.5")};
        // The quantities add up to 0, so there is nothing to divide by. The row is still written,
        // and its brokerage still adds up to 3.
        QTest::newRow("a group of no quantity has price 0, not a division by zero")
            << QList<Trade>{{"0", "80"}, {"0", "81"}} << QStringList{QStringLiteral("C1|U1|NSE|0|0|0|0|3")};
    }

    void groupsAsTheBillRunDoes()
    {
        QFETCH(QList<Trade>, trades);
        QFETCH(QStringList, rows);
        test::UtilityCompany c;
        for (const Trade &t : trades)
            insert(c.db(), t);
        // an old summary row of another day goes with the rebuild
        c.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST_SUMM} (TRADE_DATE, CLIENTCODE, TRN_QTY) VALUES (?, 'OLD', 5)"),
                    {QDate(2024, 5, 2)});
        const SummaryPlan plan = planSummaryRebuild(c.db());
        // The plan counts what it finds before anything is written: the trades inserted and the
        // one old summary row.
        QCOMPARE(plan.trades, qint64(trades.size()));
        QCOMPARE(plan.summaryRows, qint64(1));
        const SummaryResult done = rebuildSummary(c.db(), plan, QStringLiteral("OP1"));
        QCOMPARE(summary(c.db()), rows);
        QCOMPARE(done.written, qint64(rows.size()));
        QCOMPARE(done.removed, qint64(1));
        // Only the opening words are compared here; the whole sentence is checked in the window's
        // case.
        QVERIFY(summaryDone(done).startsWith(QStringLiteral("Successfully Generated")));
    }

    void anEmptyTradeTableLeavesAnEmptySummary()
    {
        test::UtilityCompany c;
        // No trades is not a reason for refusal: the plan is accepted and 0 rows are written.
        const SummaryResult done = rebuildSummary(c.db(), planSummaryRebuild(c.db()), QStringLiteral("OP1"));
        QCOMPARE(done.written, qint64(0));
        QVERIFY(summary(c.db()).isEmpty());
    }

    // The rebuild used to empty the table first and fill it in statements of
    // their own: a failure left an empty summary under the position reports.
    void aFailureAtAnyStatementKeepsTheSummary()
    {
        test::UtilityCompany c;
        // A buy and a sell give two rows, while the summary before the rebuild has one. The old
        // state and the finished one therefore differ in number as well as in content.
        insert(c.db(), {"10", "80"});
        insert(c.db(), {"-30", "83"});
        c.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST_SUMM} (TRADE_DATE, CLIENTCODE, TRN_QTY) VALUES (?, 'OLD', 5)"),
                    {QDate(2024, 5, 2)});
        // The plan is made inside the action, so an attempt does not carry on with a plan from
        // before an earlier one.
        const int statements = test::failEveryStatement(
            c.db(), [&] { rebuildSummary(c.db(), planSummaryRebuild(c.db()), QStringLiteral("OP1")); }, [&] { return summary(c.db()); });
        QVERIFY(statements >= 3);
        // The complete run has taken out the OLD row and written one row for the buy and one for
        // the sell.
        QCOMPARE(summary(c.db()).size(), 2);
    }

    // The day's refresh of the bill run and the whole rebuild give the same rows.
    void equalsTheBillRunsRefreshOfTheDay()
    {
        test::SmallDay d;
        ScopedRecorder rec;
        // Posting the day fills the summary for that day, which gives the first set of rows to
        // compare.
        QCOMPARE(billing::PostDay(d.db(), d.request()).message, QStringLiteral("BILL POSTED"));
        // One text serves both readings, so they cannot differ in columns or in selection. arg()
        // fills %1 only; the percent sign in 'FUT%' has no digit after it and stays as it is.
        const QString select = QStringLiteral(
            "SELECT TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
            "SECURITYNAME, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, UNIT, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, MULTIPLIER, "
            "CTCLID, REMARK, EXCH_NEW FROM {CUTRNMAST_SUMM} WHERE TRADE_DATE = '%1' AND INSTRUMENT_TYPE LIKE 'FUT%'");
        const QString day = d.day.toString(Qt::ISODate);
        const QStringList refreshed = test::rowsOf(d.db(), select.arg(day));
        // Two empty lists would be equal too, so there must be rows before the comparison means
        // anything.
        QVERIFY(refreshed.size() >= 3);
        rebuildSummary(d.db(), planSummaryRebuild(d.db()), QStringLiteral("OP1"));
        QCOMPARE(test::rowsOf(d.db(), select.arg(day)), refreshed);
    }

    void theReconciliationListsTheKeysTheSummaryLacks()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        insert(c.db(), {"10", "80"});
        rebuildSummary(c.db(), planSummaryRebuild(c.db()), QStringLiteral("OP1"));
        // The one trade is in the summary, so the list starts empty and what appears later comes
        // from the rows added below.
        QVERIFY(missingSummaryKeys(c.db()).isEmpty());
        // a summary row whose trades went is not looked for
        c.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST_SUMM} (TRADE_DATE, CLIENTCODE, TRN_QTY) VALUES (?, 'GONE', 5)"),
                    {QDate(2024, 5, 2)});
        // nine clients traded after the summary was made
        for (int i = 1; i <= 9; ++i)
            c.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, SYMBOL, EXPIRYDATE, "
                                       "STRIKEPRICE, OPTIONTYPE, TRN_QTY) VALUES (?, 'NSE', ?, '11', 'USDINR', ?, 0, 'FX', 1)"),
                        {QDate(2024, 6, 4), QStringLiteral("N%1").arg(i), QDate(2024, 6, 26)});
        // The search goes from the trades to the summary: N1 to N9 have trades and no summary row,
        // C1 has both, and GONE has only a summary row.
        const QList<MissingSummaryKey> keys = missingSummaryKeys(c.db());
        QCOMPARE(keys.size(), 9);
        QCOMPARE(keys.first().client, QStringLiteral("N1"));
        QCOMPARE(keys.first().tradeDate, QDate(2024, 6, 4));

        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("CUTRNMAST_SUMM_RECO"))(c.session, nullptr));
        auto *reco = qobject_cast<CUTRNMAST_SUMM_RECO *>(w.get());
        QVERIFY(reco);
        // Row 0 holds the headings, so the first key stands in row 1, with the trade date in
        // column 1.
        QCOMPARE(reco->grid()->cellText(0, 1), QStringLiteral("TDATE"));
        QCOMPARE(reco->grid()->cellText(0, 8), QStringLiteral("EXCH"));
        reco->listMissingKeys();
        // rows() counts the heading row too, hence the minus one.
        QCOMPARE(reco->grid()->rows() - 1, 10); // nine keys and an empty row
        QCOMPARE(reco->grid()->cellText(1, 1), QStringLiteral("04-06-2024"));
        QCOMPARE(reco->grid()->cellText(1, 2), QStringLiteral("N1"));
        QCOMPARE(reco->grid()->cellText(1, 5), QStringLiteral("26-06-2024"));
        c.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, SYMBOL, EXPIRYDATE, "
                                   "STRIKEPRICE, OPTIONTYPE, TRN_QTY) VALUES (?, 'NSE', 'N10', '11', 'USDINR', ?, 0, 'FX', 1)"),
                    {QDate(2024, 6, 4), QDate(2024, 6, 26)});
        reco->listMissingKeys();
        // Ten keys and the empty row make 11. If the second listing were added below the first,
        // there would be far more, so the grid must be filled anew.
        QCOMPARE(reco->grid()->rows() - 1, 11);
    }

    void generateAsksThenSaysWhatItDid()
    {
        test::UtilityCompany c;
        ScopedRecorder rec;
        insert(c.db(), {"10", "80"});
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("sum_cr"))(c.session, nullptr));
        auto *form = qobject_cast<Summ_TableCr *>(w.get());
        QVERIFY(form);
        // A "no" to the question must leave the summary empty.
        rec.answers = {false};
        form->generateSummary();
        QVERIFY(summary(c.db()).isEmpty());
        rec.clear();
        // With no answer queued the question counts as a yes. The record was cleared just before,
        // so the two texts counted below belong to this run.
        form->generateSummary();
        QCOMPARE(rec.texts().size(), 2);
        // The numbers in the question come from the plan, those in the closing message from the
        // rebuild itself.
        QCOMPARE(rec.texts().at(0), QStringLiteral("Rebuild the trade summary from 1 trades? Its 0 rows are replaced."));
        QCOMPARE(rec.texts().at(1), QStringLiteral("Successfully Generated: 1 summary rows from 1 trades (0 rows replaced)."));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(summary(c.db()).size(), 1);
    }

    // A rebuild whose question another operator's rebuild overtook is
    // refused naming them and when, and writes nothing (it rebuilt the
    // summary again in silence).
    void aRebuildOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        test::UtilityCompany c;
        insert(c.db(), {"10", "80"});
        // This plan is made first and used last, so the other rebuild falls between question and
        // answer. The trades do not change in between; the rebuild alone makes the plan stale.
        const SummaryPlan mine = planSummaryRebuild(c.db());
        rebuildSummary(c.db(), planSummaryRebuild(c.db()), QStringLiteral("anita"));
        const QStringList rebuilt = summary(c.db());
        try {
            rebuildSummary(c.db(), mine, QStringLiteral("OP1"));
            // Reached only if the stale plan was accepted.
            QFAIL("rebuilt twice");
        } catch (const Refusal &e) {
            // The name was given as "anita" and is shown in capitals. The date and time are
            // compared in full, so the test company has to run on a set clock.
            QCOMPARE(e.text(), QStringLiteral("The company was given its trade summary by ANITA on 14-06-2024 at 10:00:00 since the question: "
                                              "nothing was posted. Look at the trade summary first; rebuild it again only to replace it."));
        }
        QCOMPARE(summary(c.db()), rebuilt);
    }

    // Operators rebuilding the summary at once leave one summary: each
    // rebuild waits for the one before it, and one overtaken since its
    // question is told whose rebuild stands (each wrote its rows beside the
    // other's, on a server).
    void operatorsAtOnceLeaveOneSummary()
    {
        for (const int operators : test::raceSizes()) {
            // A new company for each number of operators, so that the rebuilds of one race do not
            // overtake those of the next.
            test::UtilityCompany c;
            insert(c.db(), {"10", "80"});
            insert(c.db(), {"-4", "81"});
            rebuildSummary(c.db(), planSummaryRebuild(c.db()), QStringLiteral("OP1"));
            // Each operator reads the same two trades, so whoever comes last, the rows must equal
            // these. Two rebuilds written beside each other would leave four rows and not two.
            const QStringList one = summary(c.db());
            const test::RaceOutcome race = test::raceOperators(c.t, QStringLiteral("summaryOperator"), {}, operators);
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            // At least one operator must get through. How many do depends on timing, since one
            // that plans after another has finished is not overtaken.
            QVERIFY2(race.posted() >= 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            // Being overtaken is the one refusal allowed, and it has to name one of the operators,
            // whose names begin with OP.
            QVERIFY2(race.unexpectedRefusals({QStringLiteral("The company was given its trade summary by OP")}).isEmpty(),
                     qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            QCOMPARE(summary(c.db()), one);
        }
    }
};

KOVRA_TEST(TradeSummaryTest)
#include "TradeSummaryTest.moc"
