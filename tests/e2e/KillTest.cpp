#include "DayRun.h"
#include "Golden.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "db/Database.h"
#include "schema/Schema.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace kovra;
using namespace kovra::e2e;

namespace killtest {

// The bills of the scenario's day on the company given by the arguments.
int runBills(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    runDay(*db, Scenario(), args.value(2), Step::Bills, Step::Bills);
    return 0;
}

// What the bill run may change, as text.
QStringList state(db::Database &db)
{
    QStringList out = billLines(db) + ledgerLines(db) + trialBalance(db);
    db::Query q = db.query(QStringLiteral("SELECT EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N'), COUNT(*), SUM(TRN_QTY) "
                                          "FROM {CUTRNMAST} GROUP BY EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N') "
                                          "ORDER BY EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N')"));
    while (q.next())
        out << QStringLiteral("trades %1 %2 %3 %4 %5").arg(q.text(0), q.text(1), q.text(2), q.text(3), q.decimal(4).toString());
    db::Query d = db.query(QStringLiteral("SELECT EXCHANGE, DDATE, DLYMTM FROM {DAYTASK} ORDER BY EXCHANGE, DDATE"));
    while (d.next())
        out << QStringLiteral("day %1 %2 %3").arg(d.text(0), d.date(1).toString(Qt::ISODate), d.text(2));
    return out;
}

} // namespace killtest

KOVRA_CHILD(e2eBills, killtest::runBills)

namespace killtest {

// The bill runs killed at random points: each time the company opens, passes
// its integrity check, and holds each bill run as before it or as after it.
class KillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aKilledBillRunLeavesTheDayBeforeOrAfter()
    {
        const bool longMode = qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1;
        const int kills = longMode ? 20 : 3;

        // the day after each bill run (of one exchange and bill type, each
        // in a transaction of its own), on a company of its own
        QList<QStringList> states;
        qint64 runMs = 0;
        {
            test::TestDb ref;
            schema::upgrade(ref.db());
            runDay(ref.db(), Scenario(), ref.folder(), Step::Masters, Step::Brokerage);
            QElapsedTimer clock;
            clock.start();
            states.append(state(ref.db()));
            runDay(ref.db(), Scenario(), ref.folder(), Step::Bills, Step::Bills, [&] { states.append(state(ref.db())); });
            runMs = clock.elapsed();
        }

        QCOMPARE(states.size(), 5);

        // Each kill on a company of its own, as the morning left it: a
        // re-run over bills already posted is not the run under test (the
        // options' bill takes away the futures' carry-forward rows, so the
        // order of re-runs shows in the trades).
        const quint32 seed = quint32(qEnvironmentVariableIntValue("KOVRA_KILL_SEED")) + 7;
        QRandomGenerator rnd(seed);
        QList<int> seen(states.size(), 0);
        for (int k = 0; k < kills; ++k) {
            test::TestDb t;
            schema::upgrade(t.db());
            runDay(t.db(), Scenario(), t.folder(), Step::Masters, Step::Brokerage);
            QCOMPARE(state(t.db()), states.first());
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const QStringList args = QStringList{QStringLiteral("--child"), QStringLiteral("e2eBills")} + t.childArgs() + QStringList{t.folder()};
            child.start(test::selfPath(), args);
            QVERIFY(child.waitForStarted());
            // a child opens its connection before it bills: aim over its whole run
            const int at = int(rnd.bounded(quint32(qMax<qint64>(50, runMs * 3 / 2 + 200))));
            child.waitForFinished(at);
            if (child.state() != QProcess::NotRunning) {
                child.kill(); // SIGKILL
                QVERIFY(child.waitForFinished(60000));
            } else {
                QCOMPARE(child.exitCode(), 0);
            }

            auto db = t.openAnother();
            if (!test::TestDb::onPostgres())
                QCOMPARE(db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            const QStringList now = state(*db);
            const qsizetype reached = states.indexOf(now);
            if (reached < 0)
                qWarning().noquote() << unifiedDiff(states.first(), now, QStringLiteral("the day before the bills"));
            QVERIFY2(reached >= 0, qPrintable(QStringLiteral("kill %1 at %2 ms (seed %3): a bill run is neither as before nor as after")
                                                  .arg(k).arg(at).arg(seed)));
            ++seen[reached];
            // the company the kill left bills to the end
            if (k == kills - 1) {
                child.start(test::selfPath(), args);
                QVERIFY(child.waitForFinished(300000));
                QCOMPARE(child.exitCode(), 0);
                QCOMPARE(state(*db), states.last());
            }
        }
        QStringList counts;
        for (int n : seen)
            counts << QString::number(n);
        qInfo("kills: %d; the day after 0..4 bill runs: %s times", kills, qPrintable(counts.join(QLatin1Char('/'))));
    }
};

} // namespace killtest

using killtest::KillTest;
KOVRA_TEST(KillTest)

#include "KillTest.moc"
