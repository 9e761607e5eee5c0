#include "TestMain.h"

#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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

// A child whose libraries have their say on its error output around the
// words it tells, as the font library has where it may write no cache
// ("Fontconfig error: No writable cache directories").
int toldAmidWarnings(const QStringList &)
{
    std::fputs("a library: a warning of its own\n", stderr);
    tell(QStringLiteral("written"));
    std::fputs("a library: a warning of its own\n", stderr);
    tell(QStringLiteral("\nand done"));
    return 0;
}

} // namespace

KOVRA_CHILD(endingProgram, endingProgram)
KOVRA_CHILD(toldAmidWarnings, toldAmidWarnings)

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

    // The tests compared a child's whole error output with the words of the
    // program: a library's warning there failed them where the program did
    // what they checked. What a child tells comes apart from it, to a
    // child of this user's and to one of another user's.
    void aLibrarysWarningIsNoneOfAChildsWords_data()
    {
        QTest::addColumn<bool>("asAnother");
        QTest::newRow("this user's child") << false;
        QTest::newRow("another user's child") << true;
    }
    void aLibrarysWarningIsNoneOfAChildsWords()
    {
        QFETCH(bool, asAnother);
        if (asAnother && ::geteuid() != 0)
            QSKIP("another user's child is started by root");
        QString told;
        const int rc = asAnother ? runChildAs(54321, 54320, {QStringLiteral("toldAmidWarnings")}, &told)
                                 : runChild({QStringLiteral("toldAmidWarnings")}, &told);
        QCOMPARE(rc, 0);
        QCOMPARE(told, QStringLiteral("written\nand done"));
    }
};

KOVRA_TEST(TestMainTest)
#include "TestMainTest.moc"
