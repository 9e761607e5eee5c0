#include "TestMain.h"

#include "app/PasswordHash.h"
#include "db/Database.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

using namespace kovra;

namespace {

// Both ends of a terminal: the test types on `master`, the command reads `slave`.
struct Terminal {
    int master = -1;
    std::string slave;
    Terminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::ptsname(master);
    }
    ~Terminal()
    {
        if (master >= 0)
            ::close(master);
    }
    // What the terminal shows until `text` has shown, however long it takes,
    // or `command` has ended.
    bool readUntil(QByteArray &shown, const QByteArray &text, QProcess &command) const
    {
        while (!shown.contains(text)) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                if (command.state() == QProcess::NotRunning || command.waitForFinished(0))
                    break;
                continue;
            }
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return false;
            shown.append(buf, n);
        }
        return shown.contains(text);
    }
    // What the terminal still shows once its command has ended.
    void drain(QByteArray &shown) const
    {
        char buf[256];
        for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 200) > 0;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return;
            shown.append(buf, n);
        }
    }
    void type(const QByteArray &line) const { QCOMPARE(::write(master, line.constData(), size_t(line.size())), ssize_t(line.size())); }
};

} // namespace

// The administrator's password of the owner's command came only from
// KOVRA_ADMIN_PASSWORD, which a set-up put on the command line, where every
// user of the machine sees it while the command runs. Without it in the
// environment the command asks for it on its terminal, twice, neither
// showing it nor taking it from the command line. It took any password
// for the administrator; now it says the rule every password of the user
// maintenance keeps, and holds the password to it. A password it refused
// left the company file behind, made but not listed, which the next try met
// half made: a refused command leaves nothing.
class OwnersCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theOwnersCommandAsksTheAdministratorsPassword_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("again");
        QTest::addColumn<QString>("refusal"); // empty: ADMIN made with the password
        QTest::newRow("typed twice alike") << QByteArray("Secret1") << QByteArray("Secret1") << "";
        QTest::newRow("typed differently") << QByteArray("Secret1") << QByteArray("Secret2") << "kovra: The two passwords typed differ";
        QTest::newRow("too short for the rule") << QByteArray("Sec1") << QByteArray("Sec1")
                                                << "kovra: The administrator's password is not taken: Password Length must be greater than 5 and less than 8";
        QTest::newRow("without a digit") << QByteArray("Secrets") << QByteArray("Secrets")
                                         << "kovra: The administrator's password is not taken: Password must be AlphaNumeric";
    }
    void theOwnersCommandAsksTheAdministratorsPassword()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, again);
        QFETCH(QString, refusal);
        Terminal t;
        QVERIFY(!t.slave.empty());
        QTemporaryDir home;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KOVRA_ADMIN_PASSWORD"));
        env.insert(QStringLiteral("KOVRA_HOME"), home.path());
        const test::ChildTold told;
        p.setProcessEnvironment(told.environment(env));
        const std::string slave = t.slave;
        p.setChildProcessModifier([slave] {
            const int fd = ::open(slave.c_str(), O_RDWR);
            if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0)
                ::_exit(126);
            ::close(fd);
        });
        p.start(test::selfPath(), {QStringLiteral("--child"), QStringLiteral("programCommand"), QStringLiteral("--create-company"),
                                   QStringLiteral("Kovra Demo Company"), QStringLiteral("demo.db"), QStringLiteral("DEMO")});
        QByteArray shown;
        QVERIFY2(t.readUntil(shown, "Password for the administrator ADMIN (6 or 7 characters, with a digit and a capital letter (A-Z)): ", p),
                 shown.constData());
        t.type(typed + '\n');
        QVERIFY2(t.readUntil(shown, "The same again: ", p), shown.constData());
        t.type(again + '\n');
        QVERIFY(p.waitForFinished(60000));
        const QString said = told.words();
        t.drain(shown);
        QVERIFY2(!shown.contains("Secre") && !shown.contains(typed), shown.constData()); // never on the screen
        if (!refusal.isEmpty()) {
            QCOMPARE(p.exitCode(), 1);
            QVERIFY2(said.contains(refusal), qPrintable(said));
            QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("dblist.dbl"))));
            QCOMPARE(QDir(home.path()).entryList({QStringLiteral("demo.db*")}, QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        QVERIFY2(p.exitCode() == 0 && said.contains(QStringLiteral("administrator ADMIN created")), qPrintable(said));
        auto source = db::DataSource::parse(QStringLiteral("demo.db"), home.path());
        QVERIFY(source);
        auto company = db::Database::open(*source, {}, QStringLiteral("DEMO"), false);
        const QString stored = company->scalar(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE USERID = 'ADMIN'")).toString();
        QVERIFY(app::verifyPassword(QStringLiteral("SECRET1"), stored));
    }
};

KOVRA_TEST(OwnersCommandTest)
#include "OwnersCommandTest.moc"
