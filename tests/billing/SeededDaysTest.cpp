#include "DayOutputs.h"
#include "SeededDay.h"
#include "TestDb.h"
#include "TestMain.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

// Days generated from seeds, each billed on a company file and, where the
// run has a server, on a server company: the bill runs, the interest, the
// books, the ledgers, the positions and their files, the turnover
// statements and the top clients must come out the same, number for number
// as decimals, and every sum an engine gives must be the sum of what it
// adds. A run whose numbers pass what a company file keeps (fifteen
// significant digits) is refused there in the words of its limit and keeps
// nothing, where the server posts it; what depends on it is compared no
// further. A day that fails is named by its seed and shape;
// KOVRA_BILLING_SEED=<seed> bills that day alone.
class SeededDaysTest : public QObject {
    Q_OBJECT

    static QString engineName(db::Engine e) { return e == db::Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"); }

    // The normal run bills the first small day of each scale (of the lines
    // past fifteen digits, one whose lines a server company holds: below
    // 10^14 rupees) and one day of full size past 2^40; the long run the
    // first seventy seeds.
    static QList<quint32> seeds()
    {
        if (const QByteArray one = qgetenv("KOVRA_BILLING_SEED"); !one.isEmpty())
            return {one.toUInt()};
        QList<quint32> out;
        if (qEnvironmentVariableIntValue("KOVRA_LONG_TESTS") == 1) {
            for (quint32 seed = 1; seed <= 70; ++seed)
                out << seed;
            return out;
        }
        QList<DayShape::Scale> found;
        bool full = false;
        for (quint32 seed = 1; found.size() < DayShape::kScales || !full; ++seed) {
            const DayShape s = DayShape::of(seed);
            const bool held = s.scale != DayShape::Scale::LinesPastFifteenDigits || s.heavyMultiplier < Decimal(1000000);
            if (s.clients <= 40 && s.trades <= 400 && held && !found.contains(s.scale)) {
                found << s.scale;
                out << seed;
            } else if (!full && s.clients >= 250 && s.trades >= 3000 && s.scale == DayShape::Scale::PastTwoToForty) {
                full = true;
                out << seed;
            }
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!TestDb::available(db::Engine::Postgres))
            qInfo("The days are billed on a company file only: comparing them with a server company needs the run on "
                  "PostgreSQL (KOVRA_TEST_DB=postgres).");
    }

    void aSeededDayBillsAlikeOnEveryEngine_data()
    {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : seeds())
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void aSeededDayBillsAlikeOnEveryEngine()
    {
        QFETCH(quint32, seed);
        const DayShape shape = DayShape::of(seed);
        QList<db::Engine> engines{db::Engine::Sqlite};
        if (TestDb::available(db::Engine::Postgres))
            engines << db::Engine::Postgres;
        QStringList problems;
        QList<BilledDay> days;
        for (const db::Engine engine : engines) {
            TestDb t(engine);
            writeSeededDay(t.db(), shape);
            days << billDay(t.db(), t.folder(), shape.clients);
            for (const QString &p : days.last().failures + refusalChecks(days.last()) + sumChecks(t.db(), days.last().outputs))
                problems << engineName(engine) + QStringLiteral(": ") + p;
        }
        if (days.size() == 2) {
            QSet<QString> apart;
            problems += runDifferences(days.at(0), days.at(1), apart);
            for (const QString &p : beyondWhatAFileHolds(days.at(1).outputs, apart))
                problems << engineName(engines.at(1)) + QStringLiteral(": ") + p;
            problems += differences(days.at(0).outputs, engineName(engines.at(0)), days.at(1).outputs, engineName(engines.at(1)), apart);
        }
        // Qt Test shortens a long message: each problem has a line of its own
        const QString day = QStringLiteral("%1 (KOVRA_BILLING_SEED=%2 bills it again)").arg(shape.describe()).arg(seed);
        for (const QString &p : problems)
            qWarning("%s: %s", qPrintable(day), qPrintable(p));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1: %2 problems, the first: %3").arg(day).arg(problems.size()).arg(problems.value(0))));
    }
};

KOVRA_TEST(SeededDaysTest)
#include "SeededDaysTest.moc"
