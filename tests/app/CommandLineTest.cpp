#include "TestMain.h"

#include "app/ShellRules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;

// The program itself, started as an operator or a set-up script starts it on
// a machine without a display: no DISPLAY, no WAYLAND_DISPLAY, no
// QT_QPA_PLATFORM. `kovra --help` and `kovra --version` aborted there in the
// windows' library (exit 134, "no Qt platform plugin could be initialized",
// with its advice to reinstall) and printed nothing of use, and the company
// set-up had no usage text. The commands need no display, --help says how the
// program is used, and the windows without a display say so in a line of the
// program's own.
class CommandLineTest : public QObject {
    Q_OBJECT

    static QString program()
    {
        const QString named = qEnvironmentVariable("KOVRA_PROGRAM");
        return named.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../../kovra") : named;
    }

private Q_SLOTS:
    void everyUseOfTheCommandLineWorksWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("display"); // DISPLAY as set; empty: none
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");     // the start of the standard output
        QTest::addColumn<QString>("err");     // a line the error output holds; empty: none of the program's
        const QString usage = QStringLiteral("Usage: kovra [QT-OPTIONS]\n       kovra --create-company NAME DATABASE [OWNER] [--demo-day]\n");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QString() << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QString() << 0 << usage << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << QString() << 0
                                   << QStringLiteral("kovra %1\n").arg(app::AppVersion()) << QString();
        // it exited 1 after trying to open the windows, where the usage says 2
        QTest::newRow("an option neither the program nor the windows take")
            << QStringList{QStringLiteral("--bogus")} << QString() << 2 << QString() << QStringLiteral("kovra: wrong arguments: --bogus\n");
        QTest::newRow("an unknown option among the windows' own")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style=Fusion"), QStringLiteral("--bogus")}
            << QString() << 2 << QString() << QStringLiteral("kovra: wrong arguments: --bogus\n");
        QTest::newRow("the company set-up given wrongly")
            << QStringList{QStringLiteral("--create-company"), QStringLiteral("Kovra Demo Company")} << QString() << 2 << QString()
            << QStringLiteral("kovra: wrong arguments: --create-company Kovra Demo Company");
        QTest::newRow("the company set-up") << QStringList{QStringLiteral("--create-company"), QStringLiteral("Kovra Demo Company"),
                                                           QStringLiteral("demo.db"), QStringLiteral("DEMO")}
                                            << QString() << 0 << QStringLiteral("company \"Kovra Demo Company\" ready in ") << QString();
        QTest::newRow("the windows, no display named")
            << QStringList() << QString() << 1 << QString()
            << QStringLiteral("kovra: the windows cannot open: no display is named (DISPLAY is not set).");
        QTest::newRow("the windows, a display that does not answer")
            << QStringList() << QStringLiteral(":64999") << 1 << QString()
            << QStringLiteral("kovra: the windows cannot open: the display :64999 cannot be reached.");
    }
    void everyUseOfTheCommandLineWorksWithoutADisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, display);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        if (!QFileInfo(program()).isExecutable())
            QSKIP(qPrintable(QStringLiteral("the program is not built at %1").arg(program())));
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KOVRA_SETTINGS"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("KOVRA_HOME"), home.path());
        env.insert(QStringLiteral("KOVRA_ADMIN_PASSWORD"), QStringLiteral("Secret1"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program(), args);
        QVERIFY(p.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
        const QString both = said + QStringLiteral(" | ") + errors;
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == code, qPrintable(QString::number(p.exitCode()) + QStringLiteral(": ") + both));
        QVERIFY2(said.startsWith(out), qPrintable(both));
        if (err.isEmpty())
            QVERIFY2(test::programLines(errors).isEmpty(), qPrintable(errors));
        else
            QVERIFY2(errors.contains(err), qPrintable(errors));
        // a command given wrongly is told how it is given
        if (code == 2)
            QVERIFY2(errors.contains(QStringLiteral("\nUsage: kovra")), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("Reinstalling")), qPrintable(errors));
    }
};

KOVRA_TEST(CommandLineTest)
#include "CommandLineTest.moc"
