#include "TestMain.h"

#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdlib>

using namespace kovra::test;

namespace {

QString g_ending;

class Passing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passes() { QVERIFY(true); }
};

// Ends its program: an abort, or a function that outlasts Qt Test's time.
class Ending : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ends()
    {
        if (g_ending == QLatin1String("abort"))
            std::abort();
        QThread::sleep(60);
    }
};

// A program of two classes whose second one ends it.
int endingProgram(const QStringList &args)
{
    g_ending = args.value(0);
    return runTestClasses({{QStringLiteral("Passing"), [] { return std::unique_ptr<QObject>(new Passing); }},
                           {QStringLiteral("Ending"), [] { return std::unique_ptr<QObject>(new Ending); }}},
                          {selfPath()});
}

} // namespace

KOVRA_CHILD(endingProgram, endingProgram)

class TestMainTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A class after the first that aborted, or that Qt Test stopped once a
    // function ran past its time, printed the signal again and again until
    // the run was killed: its log filled the disk.
    void aClassThatEndsTheProgramReportsItOnce_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("abort") << QStringLiteral("abort") << QByteArray("ends function time");
        QTest::newRow("time-out") << QStringLiteral("time-out") << QByteArray("Test function timed out");
    }
    void aClassThatEndsTheProgramReportsItOnce()
    {
        QFETCH(QString, ending);
        QFETCH(QByteArray, said);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QStringLiteral("1000"));
        env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(selfPath(), {QStringLiteral("--child"), QStringLiteral("endingProgram"), ending});
        QVERIFY2(p.waitForFinished(30000), "the program did not end");
        const QByteArray out = p.readAll();
        const QByteArray head = out.left(2000);
        QCOMPARE(out.count("Received signal 6 (SIGABRT)"), 1);
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QVERIFY2(out.contains("PASS   : Passing::passes()"), head.constData());
        QVERIFY2(out.contains(said), head.constData());
        QVERIFY2(out.size() < 4096, head.constData());
    }
};

KOVRA_TEST(TestMainTest)
#include "TestMainTest.moc"
