/*
 * Checks the two ways the program reaches outside itself: sending mail and starting other
 * programs. The mail tests start a local SMTP server that saves what it receives into an inbox
 * folder, point a MSGSETUP row or a MailSettings at it, send, and then compare the saved files or
 * the error text. Server port, CA file and password differ per test, the last two through
 * environment variables that ScopedEnv sets for its scope. The tests that need the server skip
 * themselves when it cannot start. The program tests use /bin/sh and paths that do not exist.
 */
#include "../mail/MailFixture.h"
#include "CommonFixture.h"
#include "TestMain.h"

#include "common/ExternalProgram.h"
#include "common/Mail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace {

// The company's mail server on this machine, with its encryption box.
void mailServerRow(TestDb &t, int port, const QString &ssl, const QString &user = QStringLiteral("backoffice@broker.test"))
{
    // Host and port come from the row, but no password does: the tests that need one supply it
    // through KOVRA_SMTPPASSWORD. The user also serves as the sender, as the first line of
    // mail1.env shows further down.
    t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', ?, ?, ?)"),
            {user, port, ssl});
}

} // namespace

class OutsideProgramsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Mail goes over TLS whatever the encryption box says, to a server whose
    // certificate the private CA of the setting MailCaFile vouches for.
    void mailWithAttachmentReachesTheServer_data()
    {
        QTest::addColumn<QString>("ssl");
        // The cleared box used to send the mail in the clear; this server
        // takes mail only after STARTTLS.
        QTest::newRow("encryption box cleared, sent in the clear before") << "N";
        QTest::newRow("encryption box ticked") << "Y";
    }
    void mailWithAttachmentReachesTheServer()
    {
        QFETCH(QString, ssl);
        TestDb t;
        prepareCommon(t);
        const QString inbox = QDir(t.folder()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(inbox);
        // The port is picked first because both the server and the MSGSETUP row need the same
        // number.
        const int port = freePort();
        TestServer server;
        if (!server.startSmtp(port, SmtpTls::StartTls, QStringLiteral("smtp_sink.SaveHandler"), {inbox}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        // Without this CA file the server's certificate would not verify and the sends below would
        // throw, as the last row of mailIsRefusedUnlessEncryptedAndVerified shows.
        ScopedEnv env{{"KOVRA_MAILCAFILE", testPki().caCert}};
        mailServerRow(t, port, ssl);
        // a binary attachment with every byte value, as a PDF would carry
        QByteArray content;
        // 3000 bytes run through 0 to 255 eleven times and then on to 183, so zero bytes, bare
        // line ends and bytes above 127 are included. A transfer that treated the attachment as
        // text would change them.
        for (int i = 0; i < 3000; ++i)
            content.append(static_cast<char>(i % 256));
        const QString file = QDir(t.folder()).filePath(QStringLiteral("ledger C001.pdf"));
        writeBytes(file, content);
        // The two addresses are separated by a semicolon and a space; both must arrive as separate
        // recipients without the space.
        SendOutlookMail(t.db(), QStringLiteral("client@example.test; accounts@example.test"),
                        QStringLiteral("Dear Asha Traders,\nyour ledger is attached."), file, QStringLiteral("Ledger for April"));
        // a mail without body
        SendOutlookMail(t.db(), QStringLiteral("client@example.test"), QString(), file, QStringLiteral("Bill"));

        const QString env1 = QDir(inbox).filePath(QStringLiteral("mail1.env"));
        const QString env2 = QDir(inbox).filePath(QStringLiteral("mail2.env"));
        // The second mail is sent after the first, so waiting for its file covers both. The wait
        // is needed because the server writes the files in its own process.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(env2), 20000);
        // The saved envelope lists the sender, then one recipient per line in the order given,
        // then the subject.
        QCOMPARE(QString::fromUtf8(readBytes(env1)),
                 QStringLiteral("backoffice@broker.test\nclient@example.test\naccounts@example.test\nSubject: Ledger for April\n"));
        QCOMPARE(readBytes(QDir(inbox).filePath(QStringLiteral("mail1.att.ledger C001.pdf"))), content);
        // Trimming takes off line ends added around the text in transit; the line break inside the
        // body must survive.
        QCOMPARE(QString::fromUtf8(readBytes(QDir(inbox).filePath(QStringLiteral("mail1.body")))).trimmed(),
                 QStringLiteral("Dear Asha Traders,\nyour ledger is attached."));
        QCOMPARE(readBytes(QDir(inbox).filePath(QStringLiteral("mail2.att.ledger C001.pdf"))), content);
        QCOMPARE(QString::fromUtf8(readBytes(QDir(inbox).filePath(QStringLiteral("mail2.body")))).trimmed(), QString());

        // a missing attachment is an error, not a mail sent without it
        QVERIFY_THROWS_EXCEPTION(MailError, SendOutlookMail(t.db(), QStringLiteral("client@example.test"), QString(),
                                                            QDir(t.folder()).filePath(QStringLiteral("nosuch.pdf")),
                                                            QStringLiteral("Bill")));
        // Stopping the server first means that no late write can create mail3.env after the check.
        server.stop();
        QVERIFY(!QFileInfo::exists(QDir(inbox).filePath(QStringLiteral("mail3.env"))));
    }

    // TLS from the first byte (port 465 of a real server) reaches the server too.
    void mailOverImplicitTls()
    {
        TestDb t;
        prepareCommon(t);
        const QString inbox = QDir(t.folder()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(inbox);
        const int port = freePort();
        TestServer server;
        if (!server.startSmtp(port, SmtpTls::Implicit, QStringLiteral("smtp_sink.SaveHandler"), {inbox}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        // The port alone decides here: 465 starts with TLS, while 587 and 25 begin in plain text
        // and switch over with STARTTLS.
        QVERIFY(implicitTlsPort(465) && !implicitTlsPort(587) && !implicitTlsPort(25));
        MailSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        // Set by hand because the test server listens on a free port, which implicitTlsPort would
        // not recognise. SendMail takes these settings directly, so no MSGSETUP row is needed.
        s.implicitTls = true;
        s.sender = QStringLiteral("backoffice@broker.test");
        s.caFile = testPki().caCert;
        MailMessage m;
        m.to = {QStringLiteral("client@example.test")};
        m.subject = QStringLiteral("Bill");
        m.body = QStringLiteral("Your bill.");
        SendMail(s, m);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(inbox).filePath(QStringLiteral("mail1.env"))), 20000);
        QCOMPARE(QString::fromUtf8(readBytes(QDir(inbox).filePath(QStringLiteral("mail1.body")))).trimmed(), QStringLiteral("Your bill."));
    }

    // Nothing goes out in the clear, and a server must prove who it is.
    void mailIsRefusedUnlessEncryptedAndVerified_data()
    {
        // The enum travels as an int and is cast back to SmtpTls when the server starts, so the
        // type needs no registration with QTest.
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("ssl");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<bool>("privateCa");
        QTest::addColumn<QString>("words");
        // Both used to send the mail (and its attachment) in the clear.
        QTest::newRow("server without TLS, box cleared") << int(SmtpTls::None) << "N" << false << true
                                                         << "offers no encrypted connection";
        QTest::newRow("server without TLS, box ticked") << int(SmtpTls::None) << "Y" << false << true
                                                        << "offers no encrypted connection";
        // With a password set, the refusal must also keep the password out of its text.
        QTest::newRow("server without TLS, with a password") << int(SmtpTls::None) << "N" << true << true
                                                             << "offers no encrypted connection";
        // This server does offer STARTTLS, and the connection fails on the certificate alone
        // because no private CA is given. The other rows have the CA, so their refusal can only
        // come from the lack of TLS.
        QTest::newRow("certificate of an authority not trusted") << int(SmtpTls::StartTls) << "Y" << false << false
                                                                 << "could not be verified";
    }
    void mailIsRefusedUnlessEncryptedAndVerified()
    {
        QFETCH(int, tls);
        QFETCH(QString, ssl);
        QFETCH(bool, withPassword);
        QFETCH(bool, privateCa);
        QFETCH(QString, words);
        TestDb t;
        prepareCommon(t);
        const QString inbox = QDir(t.folder()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(inbox);
        const int port = freePort();
        TestServer server;
        // A skip ends this data row only; the remaining rows are still tried.
        if (!server.startSmtp(port, SmtpTls(tls), QStringLiteral("smtp_sink.SaveHandler"), {inbox}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        // the system's authorities do not know the test CA
        ScopedEnv env{{"KOVRA_MAILCAFILE", privateCa ? testPki().caCert : QString()},
                      {"KOVRA_SMTPPASSWORD", withPassword ? QStringLiteral("not-to-be-shown") : QString()}};
        mailServerRow(t, port, ssl);
        const QString file = QDir(t.folder()).filePath(QStringLiteral("bill.txt"));
        writeBytes(file, "the bill of C001");
        try {
            SendOutlookMail(t.db(), QStringLiteral("client@example.test"), QStringLiteral("Your bill"), file, QStringLiteral("Bill"));
            // QFAIL records the failure and returns from the function, so it is not mistaken for
            // the MailError expected below.
            QFAIL("the mail was sent");
        } catch (const MailError &e) {
            const QString text = QString::fromStdString(e.what());
            // Two things must be in the text: that the mail did not go out, and the reason
            // particular to this row.
            QVERIFY2(text.contains(QStringLiteral("not sent")) && text.contains(words), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("not-to-be-shown")));
        }
        server.stop();
        // An empty folder shows that neither an envelope, a body nor the attachment reached the
        // server. It is read after the stop so that nothing can still be on its way.
        QVERIFY(QDir(inbox).isEmpty());
    }

    void mailFailuresAreReported_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("words");
        // No server is started in this test, so a well-formed mail fails when it tries to connect.
        QTest::newRow("connection refused") << "client@example.test" << "Bill" << "not sent";
        // Splitting at the semicolon leaves two blank parts, which do not count as recipients.
        QTest::newRow("no recipient") << " ; " << "Bill" << "no recipient";
        QTest::newRow("not an address") << "client at example" << "Bill" << "not a mail address";
        // A line break in the subject would begin a new header line, here a Bcc to a further
        // address. The mail is refused instead of the break being removed.
        QTest::newRow("header injection") << "client@example.test" << "Bill\r\nBcc: all@example.test" << "line break";
    }
    void mailFailuresAreReported()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, words);
        TestDb t;
        prepareCommon(t);
        // Nothing listens on this port. The last three rows expect words about their own input, so
        // a plain connection error would not satisfy them.
        mailServerRow(t, freePort(), QStringLiteral("Y"), QStringLiteral("office@broker.test"));
        ScopedEnv env{{"KOVRA_SMTPPASSWORD", QStringLiteral("not-to-be-shown")}};
        try {
            SendOutlookMail(t.db(), to, QString(), QString(), subject);
            QFAIL("a failed mail was reported as sent");
        } catch (const MailError &e) {
            const QString text = QString::fromStdString(e.what());
            QVERIFY2(text.contains(words), qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("not-to-be-shown")));
        }
    }

    void mailWithoutServerSettingsIsRefused()
    {
        TestDb t;
        prepareCommon(t);
        // The database has had no mailServerRow call, so there is no server to send to, and that
        // must raise an error instead of passing silently.
        QVERIFY_THROWS_EXCEPTION(MailError, SendOutlookMail(t.db(), QStringLiteral("a@b.test"), QString(), QString(), QStringLiteral("x")));
    }

    void programRunsWithItsArgumentsAndIsAwaited()
    {
        // The process id in the name keeps test runs at the same time from sharing the file.
        const QString out = QDir(QDir::tempPath()).filePath(QStringLiteral("kovra-shell-%1.txt").arg(QCoreApplication::applicationPid()));
        // the argument reaches the program as one word: no shell splits or expands it
        const QString word = QStringLiteral("a b; echo $HOME > x");
        // With sh -c, the word after the script becomes $0, so "sh" fills that place, the test
        // word becomes $1 and the output path $2. The pause of 0.3 seconds makes a call that
        // returned early find no file yet.
        QCOMPARE(ShellAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; printf %s \"$1\" > \"$2\""),
                                                          QStringLiteral("sh"), word, out}),
                 0);
        QCOMPARE(QString::fromUtf8(readBytes(out)), word); // written before the wait ended
        QFile::remove(out);
        // The exit code of the program is handed back as the result and is not treated as an
        // error.
        QCOMPARE(ShellAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}), 3);
        // A program that cannot be started has no exit code to return, so this case throws. The
        // same holds for a document that does not exist.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ShellAndWait(QStringLiteral("/nonexistent/loader")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, OpenWithAssociatedProgram(QStringLiteral("/nonexistent/report.pdf")));
    }
};

KOVRA_TEST(OutsideProgramsTest)
#include "OutsideProgramsTest.moc"
