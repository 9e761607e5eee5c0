#include "MasterSaves.h"
#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "db/Database.h"

#include <QTest>

using namespace kovra;
using namespace kovra::e2e;

namespace mastersaveracetest {

// An operator making one of the masters' saves (a child process): the
// save's name and the company's folder follow the start line.
int masterSaver(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    const MasterSave *save = masterSave(args.value(3));
    if (!save)
        return 2;
    const QString user = QStringLiteral("OP") + args.last();
    const QString folder = args.value(4);
    return test::raceOperator(args, [&] { save->save(*db, user, folder); });
}

} // namespace mastersaveracetest

KOVRA_CHILD(masterSaver, mastersaveracetest::masterSaver)

// Operators making the same master save at once leave what one operator's
// save leaves; where a save refuses a row already there, one saves and the
// others are refused with its text, no raw database error.
class MasterSaveRaceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operatorsAtOnceSaveOnce_data()
    {
        QTest::addColumn<QString>("name");
        for (const MasterSave &s : masterSaves())
            QTest::newRow(s.name) << QString::fromLatin1(s.name);
    }
    void operatorsAtOnceSaveOnce()
    {
        QFETCH(QString, name);
        const MasterSave &save = *masterSave(name);
        QStringList once;
        {
            test::TestDb t;
            save.prepare(t.db(), t.folder());
            save.save(t.db(), QStringLiteral("OP0"), t.folder());
            once = savedRows(t.db(), save);
        }
        for (const int operators : test::raceSizes()) {
            test::TestDb t;
            save.prepare(t.db(), t.folder());
            const test::RaceOutcome race = test::raceOperators(t, QStringLiteral("masterSaver"), {name, t.folder()}, operators);
            const QString what = QStringLiteral("%1 operators: ").arg(operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(what + race.failures.join(QLatin1Char('\n'))));
            if (save.refused.isEmpty()) {
                QVERIFY2(race.posted() == operators, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
            } else {
                QVERIFY2(race.posted() == 1, qPrintable(what + race.lines.join(QLatin1Char('\n'))));
                const QString saver = QStringLiteral("OP%1").arg(race.lines.indexOf(QStringLiteral("posted")));
                const QString told = QStringLiteral("refused ") + (save.refused.contains(QLatin1String("%1")) ? save.refused.arg(saver) : save.refused);
                for (const QString &line : race.lines)
                    QVERIFY2(line == QLatin1String("posted") || line.startsWith(told), qPrintable(what + line));
            }
            QCOMPARE(savedRows(t.db(), save), once);
        }
    }
};

KOVRA_TEST(MasterSaveRaceTest)

#include "MasterSaveRaceTest.moc"
