#include "CommonFixture.h"
#include "TestMain.h"

#include "common/ExternalProgram.h"
#include "common/Mail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kovra;
using namespace kovra::test;

namespace {

QString fixtureFolder()
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("common"));
}

// A port of 127.0.0.1 that nothing listens on right now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// A Python that has the SMTP server module, or empty.
QString pythonWithSmtpServer()
{
    for (const QString &p : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        QProcess q;
        q.start(p, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        if (q.waitForFinished(20000) && q.exitStatus() == QProcess::NormalExit && q.exitCode() == 0)
            return p;
    }
    return QString();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class OutsideProgramsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mailWithAttachmentReachesTheServer()
    {
        const QString python = pythonWithSmtpServer();
        if (python.isEmpty())
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        TestDb t;
        prepareCommon(t);
        const QString inbox = QDir(t.folder()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(inbox);
        const int port = freePort();
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONPATH"), fixtureFolder());
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(python, {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                              QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-c"),
                              QStringLiteral("smtp_sink.SaveHandler"), inbox});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(accepts(port), 20000);

        t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', ?, ?, 'N')"),
                {QStringLiteral("backoffice@broker.test"), port});
        // a binary attachment with every byte value, as a PDF would carry
        QByteArray content;
        for (int i = 0; i < 3000; ++i)
            content.append(static_cast<char>(i % 256));
        const QString file = QDir(t.folder()).filePath(QStringLiteral("ledger C001.pdf"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        SendOutlookMail(t.db(), QStringLiteral("client@example.test; accounts@example.test"),
                        QStringLiteral("Dear Asha Traders,\nyour ledger is attached."), file, QStringLiteral("Ledger for April"));
        // a mail without body
        SendOutlookMail(t.db(), QStringLiteral("client@example.test"), QString(), file, QStringLiteral("Bill"));

        const QString env1 = QDir(inbox).filePath(QStringLiteral("mail1.env"));
        const QString env2 = QDir(inbox).filePath(QStringLiteral("mail2.env"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(env2), 20000);
        QCOMPARE(QString::fromUtf8(readFile(env1)),
                 QStringLiteral("backoffice@broker.test\nclient@example.test\naccounts@example.test\nSubject: Ledger for April\n"));
        QCOMPARE(readFile(QDir(inbox).filePath(QStringLiteral("mail1.att.ledger C001.pdf"))), content);
        QCOMPARE(QString::fromUtf8(readFile(QDir(inbox).filePath(QStringLiteral("mail1.body")))).trimmed(),
                 QStringLiteral("Dear Asha Traders,\nyour ledger is attached."));
        QCOMPARE(readFile(QDir(inbox).filePath(QStringLiteral("mail2.att.ledger C001.pdf"))), content);
        QCOMPARE(QString::fromUtf8(readFile(QDir(inbox).filePath(QStringLiteral("mail2.body")))).trimmed(), QString());

        // a missing attachment is an error, not a mail sent without it
        QVERIFY_THROWS_EXCEPTION(MailError, SendOutlookMail(t.db(), QStringLiteral("client@example.test"), QString(),
                                                            QDir(t.folder()).filePath(QStringLiteral("nosuch.pdf")),
                                                            QStringLiteral("Bill")));
        server.terminate();
        server.waitForFinished(10000);
        QVERIFY(!QFileInfo::exists(QDir(inbox).filePath(QStringLiteral("mail3.env"))));
    }

    void mailFailuresAreReported_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("words");
        QTest::newRow("connection refused") << "client@example.test" << "Bill" << "not sent";
        QTest::newRow("no recipient") << " ; " << "Bill" << "no recipient";
        QTest::newRow("not an address") << "client at example" << "Bill" << "not a mail address";
        QTest::newRow("header injection") << "client@example.test" << "Bill\r\nBcc: all@example.test" << "line break";
        // The password used to go over a plain connection.
        QTest::newRow("password without TLS") << "client@example.test" << "Bill" << "encrypted";
    }
    void mailFailuresAreReported()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, words);
        TestDb t;
        prepareCommon(t);
        t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', 'office@broker.test', ?, ?)"),
                {freePort(), QString(words == QLatin1String("encrypted") ? QStringLiteral("N") : QStringLiteral("Y"))});
        qputenv("KOVRA_SMTPPASSWORD", "not-to-be-shown");
        try {
            SendOutlookMail(t.db(), to, QString(), QString(), subject);
            qunsetenv("KOVRA_SMTPPASSWORD");
            QFAIL("a failed mail was reported as sent");
        } catch (const MailError &e) {
            qunsetenv("KOVRA_SMTPPASSWORD");
            const QString text = QString::fromStdString(e.what());
            QVERIFY2(text.contains(words), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("not-to-be-shown")));
        }
    }

    void mailWithoutServerSettingsIsRefused()
    {
        TestDb t;
        prepareCommon(t);
        QVERIFY_THROWS_EXCEPTION(MailError, SendOutlookMail(t.db(), QStringLiteral("a@b.test"), QString(), QString(), QStringLiteral("x")));
    }

    void programRunsWithItsArgumentsAndIsAwaited()
    {
        const QString out = QDir(QDir::tempPath()).filePath(QStringLiteral("kovra-shell-%1.txt").arg(QCoreApplication::applicationPid()));
        // the argument reaches the program as one word: no shell splits or expands it
        const QString word = QStringLiteral("a b; echo $HOME > x");
        QCOMPARE(ShellAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; printf %s \"$1\" > \"$2\""),
                                                          QStringLiteral("sh"), word, out}),
                 0);
        QCOMPARE(QString::fromUtf8(readFile(out)), word); // written before the wait ended
        QFile::remove(out);
        QCOMPARE(ShellAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}), 3);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ShellAndWait(QStringLiteral("/nonexistent/loader")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, OpenWithAssociatedProgram(QStringLiteral("/nonexistent/report.pdf")));
    }
};

KOVRA_TEST(OutsideProgramsTest)
#include "OutsideProgramsTest.moc"
