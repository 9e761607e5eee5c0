#include "DayRun.h"
#include "Scenario.h"
#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>

#include <functional>

using namespace kovra;
using namespace kovra::e2e;

namespace samedaytest {

// A run of the scenario's day that operators start at once, in the order of
// the day: `before` brings the company to the run (once, by one operator),
// `run` is what each operator runs.
struct SameDayRun {
    const char *name;
    std::function<void(db::Database &, const QString &folder)> before;
    std::function<void(db::Database &, const QString &folder)> run;
};

std::function<void(db::Database &, const QString &)> steps(Step from, Step upTo)
{
    return [from, upTo](db::Database &db, const QString &folder) { runDay(db, Scenario(), folder, from, upTo); };
}

const QList<SameDayRun> &sameDayRuns()
{
    static const QList<SameDayRun> runs = {
        {"scheme brokerage", {}, steps(Step::Scheme, Step::Scheme)},
        {"daily, expiry and option bills", {}, steps(Step::Bills, Step::Bills)},
        {"bills over a date range", {}, [](db::Database &db, const QString &) { runBillsByRange(db); }},
        // (the margin file imported and posted once, the notes and vouchers of the day keyed)
        {"margin posting", steps(Step::Notes, Step::Vouchers), [](db::Database &db, const QString &) { postMargins(db); }},
        {"stamp posting", steps(Step::Stamp, Step::Stamp), [](db::Database &db, const QString &) { postStamp(db); }},
        {"provisional penalties", {}, steps(Step::Penalty, Step::Penalty)},
        {"penalty file with GST", {}, steps(Step::PenaltyFile, Step::PenaltyFile)},
    };
    return runs;
}

// One operator: runs the named run once released; prints "posted" or what
// it was refused ("refused NSE 16-06-2025 is still being billed by OP1 ...").
int sameDayOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const QString barrier = args.value(2), folder = args.value(3), name = args.value(4);
    const auto run = std::find_if(sameDayRuns().begin(), sameDayRuns().end(), [&](const SameDayRun &r) { return name == QLatin1String(r.name); });
    QTextStream out(stdout);
    if (run == sameDayRuns().end()) {
        out << "error no run " << name << '\n';
        return 2;
    }
    if (!test::StartBarrier::wait(barrier))
        return 3;
    try {
        run->run(*db, folder);
        out << "posted\n";
    } catch (const Refusal &e) {
        out << "refused " << e.text() << '\n';
    } catch (const std::exception &e) {
        // the day's steps name the step before what the operator was told
        static const QRegularExpression held(QStringLiteral("([A-Z]+ \\d\\d-\\d\\d-\\d{4} (is (still )?being .+ by \\S+.*"
                                                            "|was .+ (since the question|meanwhile): .+)"
                                                            "|The company file is still being written by (?!another operator's run).+)$"));
        const QString text = QString::fromUtf8(e.what());
        const QRegularExpressionMatch m = held.match(text);
        if (!m.hasMatch()) {
            out << "error " << text << '\n';
            return 1;
        }
        out << "refused " << m.captured(0) << '\n';
    }
    return 0;
}

QStringList dayState(db::Database &db)
{
    QStringList out = test::postedDay(db);
    db::Query t = db.query(QStringLiteral("SELECT EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N'), COUNT(*), SUM(TRN_QTY), "
                                          "SUM(COALESCE(TRN_BROK, 0)) FROM {CUTRNMAST} GROUP BY EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N') "
                                          "ORDER BY EXCHANGE, TRADESTATUS, COALESCE(POSTINGFLAG, 'N')"));
    while (t.next())
        out << QStringLiteral("trades %1 %2 %3: %4, %5 lots, brokerage %6")
                   .arg(t.text(0), t.text(1), t.text(2), t.text(3), t.decimal(4).toString(), t.decimal(5).toFixed(2));
    db::Query p = db.query(QStringLiteral("SELECT EXCHANGE, COUNT(*), SUM(PENALTY_AMT) FROM {PENALTY_TB} GROUP BY EXCHANGE ORDER BY EXCHANGE"));
    while (p.next())
        out << QStringLiteral("penalty rows %1: %2, %3").arg(p.text(0), p.text(1), p.decimal(2).toFixed(2));
    return out;
}

} // namespace samedaytest

KOVRA_CHILD(sameDayOperator, samedaytest::sameDayOperator)

namespace samedaytest {

// Operators who run the same day's run at once leave the day as one of them
// alone leaves it: each run waits for the other's, or is told who holds the
// day, or (a penalty run asked for before another's posting of the day
// ended) is told whose posting stands, and none is shown a deadlock or a
// lock error.
class SameDayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operatorsAtOnceLeaveTheDayAsOneRunDoes()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        db::Database &db = t.db();
        runDay(db, Scenario(), t.folder(), Step::Masters, Step::Brokerage);
        for (const SameDayRun &run : sameDayRuns()) {
            if (run.before)
                run.before(db, t.folder());
            run.run(db, t.folder());
            const QStringList one = dayState(db);
            for (const int operators : test::raceSizes()) {
                QElapsedTimer clock;
                clock.start();
                const test::RaceOutcome race = test::raceOperators(t, QStringLiteral("sameDayOperator"), {t.folder(), QLatin1String(run.name)}, operators);
                const QString what = QStringLiteral("%1, %2 operators").arg(QLatin1String(run.name)).arg(operators);
                QVERIFY2(race.failures.isEmpty(), qPrintable(what + QStringLiteral(": ") + race.failures.join(QLatin1Char('\n'))));
                QVERIFY2(race.posted() >= 1, qPrintable(what + QStringLiteral(": ") + race.lines.join(QLatin1Char('\n'))));
                const QStringList standing{QStringLiteral("NSE 16-06-2025 was posted for penalties by OP1 ")};
                QVERIFY2(race.unexpectedRefusals(standing).isEmpty(),
                         qPrintable(what + QStringLiteral(": ") + race.unexpectedRefusals(standing).join(QLatin1Char('\n'))));
                const QStringList after = dayState(db);
                if (after != one) {
                    QStringList differ;
                    for (const QString &l : after)
                        if (!one.contains(l))
                            differ << QStringLiteral("+ ") + l;
                    for (const QString &l : one)
                        if (!after.contains(l))
                            differ << QStringLiteral("- ") + l;
                    QFAIL(qPrintable(what + QStringLiteral(": the day differs from one run's:\n") + differ.mid(0, 40).join(QLatin1Char('\n'))));
                }
                qInfo("%s: %d posted, %d told who holds the day or whose posting stands, %lld ms", qPrintable(what), race.posted(),
                      operators - race.posted(), clock.elapsed());
            }
        }
    }
};

} // namespace samedaytest

using samedaytest::SameDayTest;
KOVRA_TEST(SameDayTest)

#include "SameDayTest.moc"
