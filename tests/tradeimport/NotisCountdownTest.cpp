#include "TestMain.h"

#include "tradeimport/NotisCountdown.h"

#include <QTest>

using namespace kovra::tradeimport;

// The countdown of the unattended Admin NOTIS import, without the window.
class NotisCountdownTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondsOfTheMinutes_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::newRow("one minute") << "1" << 60;
        QTest::newRow("half a minute") << "0.5" << 30;
        QTest::newRow("4.5 seconds round half to even") << "0.075" << 4;
        QTest::newRow("7.5 seconds round half to even") << "0.125" << 8;
        QTest::newRow("0 sets none") << "0" << 0;
        QTest::newRow("negative sets none") << "-1" << 0;
        QTest::newRow("not a number sets none") << "abc" << 0;
        QTest::newRow("empty sets none") << "" << 0;
    }
    void secondsOfTheMinutes()
    {
        QFETCH(QString, minutes);
        QFETCH(int, seconds);
        QCOMPARE(NotisCountdown::secondsOf(minutes), seconds);
    }

    // Each tick is one second less; the import is due when it reaches 0, and
    // the reload takes the minutes as they are then.
    void ticksToTheImportAndReloads()
    {
        NotisCountdown c;
        QCOMPARE(c.tick(), NotisCountdown::Tick::Off);
        QVERIFY(c.reload(QStringLiteral("0.05")));
        QCOMPARE(c.seconds(), 3);
        QCOMPARE(c.tick(), NotisCountdown::Tick::Wait);
        QCOMPARE(c.tick(), NotisCountdown::Tick::Wait);
        QCOMPARE(c.seconds(), 1);
        QCOMPARE(c.tick(), NotisCountdown::Tick::Import);
        QCOMPARE(c.seconds(), 0);
        QVERIFY(!c.set());
        QVERIFY(c.reload(QStringLiteral("2")));
        QCOMPARE(c.seconds(), 120);
        QVERIFY(!c.reload(QStringLiteral("0")));
        QCOMPARE(c.tick(), NotisCountdown::Tick::Off);
    }
};

KOVRA_TEST(NotisCountdownTest)
#include "NotisCountdownTest.moc"
