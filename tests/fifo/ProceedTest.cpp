/*
 * Checks the FIFO classification run from its plan to its table. planProceed reads a request and
 * refuses it or returns a plan, and runProceed writes that plan as classified rows plus a run row.
 * The tests take a snapshot of both with tableState before and after a refusal, a forced failure
 * or a killed process, so a snapshot taken too late would prove nothing. For the kill test this
 * same program starts itself again as a child that runs one whole Proceed on the parent's
 * database, while the parent reads the outcome over a connection of its own.
 */
#include "FifoFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Dialect.h"
#include "fifo/FifoRun.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

using namespace kovra;
using namespace kovra::fifo;
using namespace kovra::test;

namespace proceedtest {

// What a run leaves: its rows and the run row, without the run's number.
QStringList tableState(db::Database &db)
{
    // Two runs of the same request must give equal lists, since the tests compare them as text.
    // That is why whatever changes from run to run stays out of the lines.
    QStringList out;
    // The CASE keeps the link between rows and run row without showing the number: a row of
    // another run gives N. The LEFT JOIN keeps rows even when there is no run row; the comparison
    // is then null and falls to N as well.
    auto q = db.query(QStringLiteral("SELECT J.ROW_NO, J.CLIENTCODE, J.SECURITYNAME, J.TRADE_DATE, J.TRN_QTY, J.JDFLAG1, "
                                     "CASE WHEN J.RUN_NO = R.RUN_NO THEN 'Y' ELSE 'N' END FROM {CUTRN_JDFLAG1} J "
                                     "LEFT JOIN {CUFIFORUN} R ON R.KEYNO = 1 ORDER BY J.ROW_NO"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(q.text(0), q.text(1), q.text(2), q.date(3).toString(Qt::ISODate),
                                                           q.decimal(4).toString(), q.text(5), q.text(6));
    auto r = db.query(QStringLiteral("SELECT MODE, DATE_FROM, DATE_TO, ROWS_WRITTEN, USERID FROM {CUFIFORUN}"));
    while (r.next())
        out << QStringLiteral("run %1 %2 %3 %4 %5").arg(r.text(0), r.date(1).toString(Qt::ISODate), r.date(2).toString(Qt::ISODate),
                                                        r.text(3), r.text(4));
    return out;
}

// Many trades for the kill: `clients` clients, each with buys and sells of
// two contracts over two days.
void manyTrades(FifoCompany &c, int clients)
{
    // Codes are padded to four digits, K0000 and up, and the load below builds them with the same
    // format, so each trade meets its client.
    for (int i = 0; i < clients; ++i)
        c.client(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Kill %1").arg(i), QStringLiteral("B1"), QString());
    // The whole load is one transaction: the rows count only once finish has ended the bulk load
    // and commit has followed it.
    db::Transaction tx(c.db());
    db::BulkLoad load(c.db(), QStringLiteral("CUTRNMAST"),
                      {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADE_TIME"), QStringLiteral("TRADESTATUS"),
                       QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"),
                       QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"),
                       QStringLiteral("MULTIPLIER"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE")});
    // One span covers all the serial numbers, 12 per client, and row n takes first + n. The cast
    // comes before the multiplication so that the product is computed in 64 bits.
    const qint64 first = c.db().nextSequenceSpan(qint64(clients) * 12).first;
    qint64 n = 0;
    // A fixed seed gives the same quantities on every call, so a failure can be repeated on the
    // same trades.
    QRandomGenerator rnd(11);
    for (int i = 0; i < clients; ++i)
        for (int k = 0; k < 12; ++k) {
            // beginRow takes n before the serial number's n++ moves it on. The values that follow
            // must come in the order of the column list above, because nothing here names them
            // again.
            load.beginRow(n);
            load.integer(first + n++);
            // Trades 0 to 5 of a client fall on the first day, 6 to 11 on the second.
            load.date(k < 6 ? c.d1 : c.d2);
            // Half-hour steps through both days: k = 0 gives 09:00:00, k = 5 gives 11:30:00, k =
            // 11 gives 14:30:00.
            load.text(QStringLiteral("%1:%2:00").arg(9 + k / 2, 2, 10, QLatin1Char('0')).arg(k % 2 * 30, 2, 10, QLatin1Char('0')));
            load.text(QStringLiteral("11"));
            load.text(QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
            load.text(QStringLiteral("NSE"));
            load.text(QStringLiteral("USDINR"));
            load.text(QStringLiteral("FUTCUR"));
            load.number(Decimal());
            load.text(QStringLiteral("FX"));
            load.date(c.expiry);
            // k = 0, 3, 6 and 9 go to the July contract, so each client has two of its trades and
            // four of the June contract on each day.
            load.text(k % 3 ? QStringLiteral("USDINR25JUNFUT") : QStringLiteral("USDINR25JULFUT"));
            load.number(Decimal(1000));
            // bounded(9) yields 0 to 8, so quantities run from -4 to 4: buys, sells and possibly
            // 0.
            load.number(Decimal(int(rnd.bounded(9)) - 4));
            load.number(Decimal::fromString(QStringLiteral("85.25")));
            load.number(Decimal::fromString(QStringLiteral("85.26")));
        }
    load.finish();
    tx.commit();
}

// Body of the child process. It returns 0 only after the run has come back, so the parent can take
// exit code 0 as a finished run.
int runChild(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    // The period and mode are fixed here and differ from the parent's one-day run, which is what
    // makes the two tables distinguishable.
    ProceedRequest r = FifoCompany::request(QDate(2025, 6, 16), QDate(2025, 6, 17), FifoMode::DayThenPeriod);
    // The plan is made right before its run, in the same process, so each child plans on the table
    // as it then stands.
    runProceed(*db, planProceed(*db, r));
    return 0;
}

} // namespace proceedtest

// The name given here is the one the kill test passes after --child; the two must stay the same.
KOVRA_CHILD(fifoProceed, proceedtest::runChild)

using namespace proceedtest;

class ProceedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Bad boxes and bad data are refused before anything is written, each
    // naming what is wrong; the earlier run's table stays as it was.
    void refusals_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("trade"); // a further trade: "zero lot", "unpriced bf" or none
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("no period") << "" << "" << "" << "" << "Missing or Invalid Date Range!" << "Text1";
        // The box named is the empty one, not the one that was filled in.
        QTest::newRow("from without to") << "16-06-2025" << "" << "26-06-2025" << "" << "Missing or Invalid Date Range!" << "Text2";
        QTest::newRow("inverted") << "17-06-2025" << "16-06-2025" << "" << "" << "Missing or Invalid Date Range!" << "Text2";
        QTest::newRow("no date") << "32-06-2025" << "16-06-2025" << "" << "" << "Invalid Date" << "Text1";
        QTest::newRow("lot of 0") << "16-06-2025" << "17-06-2025" << "" << "zero lot" << "Multiplier (lot) of 0 for: EURUSD25JUNFUT"
                                  << "Combo3";
        // The further trade lies on the day before the period, so its open position has to be
        // brought forward and needs a closing price.
        QTest::newRow("bf without a closing price")
            << "16-06-2025" << "17-06-2025" << "" << "unpriced bf"
            << "Closing Rates Not Found For NSE (brought forward from 13-06-2025): GBPINR25JUNFUT of B002" << "Text1";
        // The period ends before the only trade, so there is neither a trade in it nor a position
        // to bring into it.
        QTest::newRow("nothing to classify") << "01-06-2025" << "02-06-2025" << "" << "" << "No trades of NSE to classify: the earlier run's rows are kept."
                                             << "Text1";
    }
    void refusals()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expiry);
        QFETCH(QString, trade);
        QFETCH(QString, message);
        QFETCH(QString, field);
        FifoCompany c;
        FifoCompany::Trade t;
        t.qty = QStringLiteral("5");
        c.trade(t);
        // A successful run comes first so that the snapshot holds real rows; comparing two empty
        // tables would show nothing.
        c.proceed(FifoCompany::request(c.d1, c.d1));
        const QStringList before = tableState(c.db());
        // The same Trade object is reused, so the further trade keeps the quantity of 5 and
        // differs only in the fields set here.
        if (trade == QLatin1String("zero lot")) {
            t.contract = QStringLiteral("EURUSD25JUNFUT");
            t.multiplier = QStringLiteral("0");
            c.trade(t);
        } else if (trade == QLatin1String("unpriced bf")) {
            t.client = QStringLiteral("B002");
            t.contract = QStringLiteral("GBPINR25JUNFUT");
            t.date = c.prev;
            c.trade(t);
        }
        ProceedRequest r = FifoCompany::request(c.d1, c.d1);
        r.fromText = from;
        r.toText = to;
        r.expiryText = expiry;
        try {
            // Only the planning is called, so the refusal has to come from there, before
            // runProceed could touch the table.
            planProceed(c.db(), r);
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), message);
            QCOMPARE(e.field(), field);
        }
        QCOMPARE(tableState(c.db()), before);
    }

    // "First BF": one row per position open before the period, dated on the
    // last closing-price day before it, at that day's closing price; a
    // position that nets to 0 before the period brings nothing forward.
    void broughtForwardRows()
    {
        FifoCompany c;
        FifoCompany::Trade t;
        t.date = QDate(2025, 6, 12);
        t.qty = QStringLiteral("5");
        t.ref = QStringLiteral("1");
        c.trade(t);
        t.qty = QStringLiteral("2");
        t.ref = QStringLiteral("2");
        c.trade(t); // 7 open, reference rates averaged
        // The option is bought and sold for 3 on the same earlier day. It nets to 0, which is why
        // one position, not two, is expected below.
        t.contract = QStringLiteral("USDINR25JUN86CE");
        t.qty = QStringLiteral("3");
        c.trade(t);
        t.qty = QStringLiteral("-3");
        c.trade(t); // squared before the period
        t.contract = QStringLiteral("USDINR25JUNFUT");
        t.date = c.d1;
        t.time = QStringLiteral("09:00");
        t.qty = QStringLiteral("-2");
        t.ref.clear();
        c.trade(t);
        ProceedRequest r = FifoCompany::request(c.d1, c.d2);
        const ProceedPlan plan = planProceed(c.db(), r);
        QCOMPARE(plan.bfDate, c.prev);
        QCOMPARE(plan.bfPositions, 1);
        const ProceedResult res = runProceed(c.db(), plan);
        QCOMPARE(res.bfRows, 1);
        QCOMPARE(res.bfDate, c.prev);
        // The sale of 2 is met from the 7 brought forward, so that row is split: 2 share the
        // sale's NN mark and the other 5 stay DL on a copy. bfRows above still counts one row.
        QCOMPARE(c.workRows(), (QStringList{"A001 USDINR25JUNFUT 13-06 - 2 NN", "A001 USDINR25JUNFUT 13-06 - 5 DL copy",
                                            "A001 USDINR25JUNFUT 16-06 09:00 -2 NN"}));
        // Ordering by quantity puts the part of 2 first, and that is the row the checks below
        // read.
        auto q = c.t->query(QStringLiteral("SELECT TRN_SLNO, TRADEPRICE, NETPRICE, REF_PRICE, USERID, ORDERNO FROM {CUTRN_JDFLAG1} "
                                           "WHERE TRADE_DATE = ? ORDER BY TRN_QTY"),
                            {c.prev});
        QVERIFY(q.next());
        QCOMPARE(q.integer(0), 1);
        QCOMPARE(q.decimal(1), Decimal::fromString(QStringLiteral("85.5")));
        QCOMPARE(q.decimal(2), Decimal::fromString(QStringLiteral("85.5")));
        // The average is not weighted by quantity: references 1 on 5 and 2 on 2 give (1 + 2) / 2 =
        // 1.5, where weighting would give 9 / 7.
        QCOMPARE(q.decimal(3), Decimal::fromString(QStringLiteral("1.5")));
        QVERIFY(q.isNull(4) && q.isNull(5));

        // unticked: no brought-forward row
        r.firstBf = false;
        QCOMPARE(c.proceed(r).bfRows, 0);
        // With nothing brought forward the sale finds no position to meet and turns from NN to DL.
        QCOMPARE(c.workRows(), QStringList{"A001 USDINR25JUNFUT 16-06 09:00 -2 DL"});
    }

    // The filters of the boxes, the branch of a client without one ("HO"),
    // the summary mode and the operator's reach.
    void filters_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QStringList>("clients"); // client codes of the rows, as written
        // A001 also has a trade after the period, so it shows once here and twice in the row that
        // filters by expiry alone.
        QTest::newRow("all") << "" << QStringList{"A001", "B002", "C003"};
        QTest::newRow("options") << "options" << QStringList{"B002"};
        QTest::newRow("futures") << "futures" << QStringList{"A001", "C003"};
        QTest::newRow("branch B1") << "branch B1" << QStringList{"A001"};
        QTest::newRow("branch HO takes a client without a branch") << "branch HO" << QStringList{"C003"};
        QTest::newRow("group") << "group G1" << QStringList{"C003"};
        QTest::newRow("client") << "client B002" << QStringList{"B002"};
        // In summary mode CLIENTCODE holds the branch's code, while PAR_CODE is still filled.
        QTest::newRow("summary of B2: the branch's code") << "summary B2" << QStringList{"B2"};
        QTest::newRow("a branch user sees his branch") << "reach B2" << QStringList{"B002"};
        QTest::newRow("expiry date alone: every day") << "expiry" << QStringList{"A001", "A001", "B002", "C003"};
    }
    void filters()
    {
        QFETCH(QString, set);
        QFETCH(QStringList, clients);
        FifoCompany c;
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCLIENT = 'G1' WHERE PAR_CODE = 'C003'"));
        FifoCompany::Trade t;
        t.qty = QStringLiteral("5");
        c.trade(t);
        t.client = QStringLiteral("B002");
        t.contract = QStringLiteral("USDINR25JUN86CE");
        c.trade(t);
        t.client = QStringLiteral("C003");
        t.contract = QStringLiteral("USDINR25JUNFUT");
        c.trade(t);
        t.client = QStringLiteral("A001");
        t.date = QDate(2025, 6, 20);
        c.trade(t);
        ProceedRequest r = FifoCompany::request(c.d1, c.d2);
        r.firstBf = false;
        // Everything after the first space is the value: "branch B1" gives B1, and a single word
        // such as "options" gives an empty string.
        const QString value = set.section(QLatin1Char(' '), 1);
        if (set == QLatin1String("options"))
            r.instruments = Instruments::Options;
        else if (set == QLatin1String("futures"))
            r.instruments = Instruments::Futures;
        else if (set.startsWith(QLatin1String("branch")))
            r.branch = value, r.summary = false;
        else if (set.startsWith(QLatin1String("group")))
            r.group = value;
        else if (set.startsWith(QLatin1String("client")))
            r.client = value;
        else if (set.startsWith(QLatin1String("summary")))
            r.branch = value, r.summary = true;
        else if (set.startsWith(QLatin1String("reach")))
            r.scope = {QStringLiteral("BRANCH"), value, QString()};
        else if (set == QLatin1String("expiry"))
            r.fromText.clear(), r.toText.clear(), r.expiryText = QStringLiteral("26-06-2025");
        c.proceed(r);
        QStringList got;
        // The order is by PAR_CODE because CLIENTCODE may hold a branch; the date then settles the
        // order of a client's own rows.
        for (auto q = c.t->query(QStringLiteral("SELECT CLIENTCODE, PAR_CODE FROM {CUTRN_JDFLAG1} ORDER BY PAR_CODE, TRADE_DATE")); q.next();) {
            got << q.text(0);
            QVERIFY(!q.text(1).isEmpty());
        }
        QCOMPARE(got, clients);
    }

    // A run whose question another operator's run overtook is refused,
    // naming them and when, and leaves their table (it replaced it, perhaps
    // for another exchange or period, in silence).
    void aRunOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        FifoCompany c;
        FifoCompany::Trade t;
        t.date = c.d1;
        t.qty = QStringLiteral("4");
        c.trade(t);
        // This plan has to be made before the other run. Planned after it, the run would have
        // nothing to be overtaken by.
        const ProceedPlan mine = planProceed(c.db(), FifoCompany::request(c.d1, c.d2));
        ProceedRequest theirs = FifoCompany::request(c.d1, c.d1);
        theirs.user = QStringLiteral("anita");
        c.proceed(theirs);
        const QStringList classified = tableState(c.db());
        try {
            runProceed(c.db(), mine);
            QFAIL("replaced the other run's table");
        } catch (const Refusal &e) {
            // The user code is given in lower case and expected in capitals. The exact time in the
            // text means the run must be stamped with a fixed clock.
            QCOMPARE(e.text(), QStringLiteral("The company was classified for FIFO by ANITA on 18-06-2025 at 10:00:00 since the question: "
                                              "nothing was posted. Look at the FIFO classification first; run it again only to replace it."));
        }
        QCOMPARE(tableState(c.db()), classified);
    }

    // A failure at any statement of the run leaves the table of the run
    // before, whole; the run then goes through.
    void aFailureAnywhereLeavesTheEarlierTable()
    {
        FifoCompany c;
        for (const auto &[client, day, qty] : {std::tuple{"A001", 1, "10"}, {"A001", 1, "-4"}, {"A001", 2, "-3"}, {"B002", 1, "6"}}) {
            FifoCompany::Trade t;
            t.client = QString::fromLatin1(client);
            t.date = c.d1.addDays(day - 1);
            t.qty = QString::fromLatin1(qty);
            c.trade(t);
        }
        // A position open before the period makes the run write brought-forward rows too, so those
        // statements also get their turn to fail.
        FifoCompany::Trade bf;
        bf.date = c.prev;
        bf.qty = QStringLiteral("2");
        c.trade(bf);
        c.proceed(FifoCompany::request(c.d1, c.d1));
        const QStringList before = tableState(c.db());
        // One plan serves every attempt. That works because a failed run leaves the earlier run
        // row in place, so the plan does not count as overtaken.
        const ProceedPlan plan = planProceed(c.db(), FifoCompany::request(c.d1, c.d2, FifoMode::DayThenPeriod));
        int failures = 0;
        // Each round fails one statement further on. A run of 7 statements would fail for n = 1 to
        // 7 and go through at n = 8, which ends the loop.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                runProceed(c.db(), plan);
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &) {
                ++failures;
            }
            // The failure is switched off before the snapshot, whose own queries could otherwise
            // be the ones to fail.
            c.db().failStatement(0);
            QCOMPARE(tableState(c.db()), before);
        }
        // Guards the loop itself: if failStatement had no effect, the first round would pass and
        // nothing would have been tested.
        QVERIFY(failures >= 5);
        QVERIFY(tableState(c.db()) != before);
    }

    // The first Proceed over trades a load had just written ran on a server
    // that had never measured the loaded table: 99.9 s for 100,000 trades
    // on PostgreSQL (2.4 s on SQLite). The load leaves the planner its
    // figures, counts of the rows written included, and the run right after
    // it reads what was loaded (its time beside a run on tables measured on
    // purpose is bench/fifo_proceed's).
    void aRunRightAfterALoadPlansOnTheLoadedRows()
    {
        FifoCompany c;
        manyTrades(c, 1500);
        if (TestDb::onPostgres()) {
            // The server takes in a session's counts of rows written up to a
            // second late: counts taken in after the load's measure would
            // mark the table changed since it. Taken in now.
            c.db().dialect().reportSessionCounts(c.db());
            c.db().execUncounted(QStringLiteral("SELECT 1"));
            QVERIFY2(!c.db().dialect().statisticsStale(c.db(), c.db().table(QStringLiteral("CUTRNMAST"))),
                     "the load left the trades unmeasured");
        }
        // 1500 clients with 12 trades each make 18000; a lower count would mean that the run
        // missed loaded rows.
        QCOMPARE(c.proceed(FifoCompany::request(c.d1, c.d2, FifoMode::DayThenPeriod)).trades, 18000);
    }

    // Proceed killed at random points: the table is the earlier run's or the
    // new one, never a part.
    void aKilledRunLeavesEitherTable()
    {
        const bool longMode = qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1;
        FifoCompany c;
        manyTrades(c, longMode ? 2000 : 600);
        c.proceed(FifoCompany::request(c.d1, c.d1));
        const QStringList before = tableState(c.db());
        QElapsedTimer clock;
        clock.start();
        QStringList after;
        const QStringList args = QStringList{QStringLiteral("--child"), QStringLiteral("fifoProceed")} + c.t.childArgs();
        // one whole run in a child, for its time and its table
        qint64 runMs = 0;
        {
            auto reference = c.t.openAnother();
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The time measured includes starting the process and opening the database, as the
            // delays before the kills below do.
            clock.restart();
            child.start(selfPath(), args);
            QVERIFY(child.waitForFinished(300000));
            QCOMPARE(child.exitCode(), 0);
            runMs = clock.elapsed();
            after = tableState(*reference);
            // If both tables were equal, the checks after each kill could not tell an old table
            // from a new one.
            QVERIFY(after != before);
            // back to the earlier run
            c.proceed(FifoCompany::request(c.d1, c.d1));
            QCOMPARE(tableState(*reference), before);
        }
        // Without the variable the seed is 82. The failure message prints the sum, so repeating a
        // seed means setting the variable to the printed number less 82.
        const quint32 seed = quint32(qEnvironmentVariableIntValue("KOVRA_KILL_SEED")) + 82;
        QRandomGenerator rnd(seed);
        int seen[2] = {0, 0};
        const int kills = longMode ? 12 : 4;
        for (int k = 0; k < kills; ++k) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(selfPath(), args);
            QVERIFY(child.waitForStarted());
            // Delays reach to one and a half times the measured run, so some kills can come after
            // the commit: at 400 ms they range from 0 to 599 ms. The floor of 50 keeps a spread
            // for very short runs.
            const int at = int(rnd.bounded(quint32(qMax<qint64>(50, runMs * 3 / 2))));
            // Serves as a wait that ends early if the child is done, so the result is ignored and
            // the state is asked for instead.
            child.waitForFinished(at);
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                // The child must be gone before the table is read, or it might still be writing.
                QVERIFY(child.waitForFinished(60000));
            }
            // A new connection sees the database as any later user would; SQLite undoes a dead
            // process's unfinished transaction when the file is next used.
            auto db = c.t.openAnother();
            if (!TestDb::onPostgres())
                QCOMPARE(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const QStringList now = tableState(*db);
            QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("kill %1 at %2 ms (seed %3)").arg(k).arg(at).arg(seed)));
            ++seen[now == after ? 1 : 0];
            // Goes back to the earlier table after a finished run. Otherwise the next kill,
            // however early, would find the new table and prove nothing.
            if (now == after)
                c.proceed(FifoCompany::request(c.d1, c.d1));
        }
        // The split between the two outcomes is only reported, because chance may put every kill
        // on one side.
        qInfo("Proceed of %lld ms killed %d times: earlier table %d, new table %d", runMs, kills, seen[0], seen[1]);
    }
};

KOVRA_TEST(ProceedTest)
#include "ProceedTest.moc"
