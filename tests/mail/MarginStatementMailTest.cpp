/*
 * Follows margin statements from export to the client's inbox: exportStatements writes them for
 * clients short of margin, the mailing form is preset with their folder, lists them and mails them
 * signed through a local SMTP server. The one test runs twice, with a server that accepts and one
 * that refuses, and compares the mails received with the log rows. StatementCompany holds the
 * clients, margins, folders and settings; the server must be started before the form is told to
 * send.
 */
#include "MailFixture.h"
#include "TestMain.h"

#include "mail/forms/frmsendmail.h"
#include "margin/MarginStatements.h"

#include <QLineEdit>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace marginstatementmailtest {

// The form is given this day as "16-06-2025" and the file names carry 16062025, so all three have
// to change together.
const QDate Day(2025, 6, 16);
const QString SmtpUser = QStringLiteral("backoffice@broker.test");
const QString SmtpPassword = QStringLiteral("smtp-secret");

// Four clients of one day: A1001 and A1003 short, A1002 covered, A1004
// short without a mail address.
struct StatementCompany : MailCompany {
    // Declared before env, which takes its paths from it. The server, declared last, is destroyed
    // before the folders it writes to.
    QTemporaryDir home;
    QTemporaryDir uploads{shortFolderTemplate()};
    QString upload, exportFolder, inbox;
    int port = freePort();
    ScopedEnv env{{"KOVRA_HOME", home.path()},
                  {"KOVRA_SETTINGS", QDir(home.path()).filePath(QStringLiteral("kovra.conf"))},
                  {"KOVRA_SIGNCERTFOLDER", testPki().certFolder},
                  {"KOVRA_SIGNKEYPASSWORD", testPki().password},
                  {"KOVRA_SMTPPASSWORD", SmtpPassword},
                  {"KOVRA_MAILCAFILE", testPki().caCert},
                  {"KOVRA_DOCUMENTKEY", QStringLiteral("key of the copies")}};
    TestServer smtp;

    StatementCompany()
    {
        upload = uploads.path();
        exportFolder = QDir(home.path()).filePath(QStringLiteral("margin"));
        inbox = QDir(home.path()).filePath(QStringLiteral("inbox"));
        for (const QString &f : {upload, exportFolder, inbox})
            QDir().mkpath(f);
        addClient(QStringLiteral("A1001"), QStringLiteral("Asha Traders"), QStringLiteral("a1001@clients.test"));
        addClient(QStringLiteral("A1002"), QStringLiteral("Bina Exports"), QStringLiteral("a1002@clients.test"));
        addClient(QStringLiteral("A1003"), QStringLiteral("Chetan Co"), QStringLiteral("a1003@clients.test"));
        addClient(QStringLiteral("A1004"), QStringLiteral("Deepa Nair"), QString());
        t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL, UPLOAD_PATH) VALUES "
                               "('127.0.0.1', ?, ?, 'Y', ?)"),
                {SmtpUser, port, upload});
        // Deposit against margin decides who is short: A1001 lacks 1000 - 400 = 600, A1003 lacks
        // 500 and A1004 lacks 700 - 10 = 690, while A1002 has its full 1000 and lacks nothing.
        t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN, INITMARGIN, "
                               "DEPOSITMARGIN) VALUES (?, 'NSE', 'MG13', 'A1001', 'A1001', 1000, 1000, 400), "
                               "(?, 'NSE', 'MG13', 'A1002', 'A1002', 1000, 1000, 1000), "
                               "(?, 'NSE', 'MG13', 'A1003', 'A1003', 500, 500, 0), "
                               "(?, 'NSE', 'MG13', 'A1004', 'A1004', 700, 700, 10)"),
                {Day, Day, Day, Day});
    }
    // False when no Python with aiosmtpd is found, and the test then skips. "refuse" must stay the
    // last argument, behind the inbox and the login.
    bool startSmtp(bool refuse)
    {
        const QString python = pythonWith(QStringLiteral("aiosmtpd"));
        if (python.isEmpty())
            return false;
        QStringList args = {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                            QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--tlscert"), testPki().serverCert,
                            QStringLiteral("--tlskey"), testPki().serverKey, QStringLiteral("-c"),
                            QStringLiteral("smtp_auth_sink.AuthSaveHandler"), inbox, SmtpUser, SmtpPassword};
        if (refuse)
            args << QStringLiteral("refuse");
        return smtp.start(python, args, port);
    }
    int mailsReceived() const { return int(QDir(inbox).entryList({QStringLiteral("mail*.env")}, QDir::Files).size()); }
    // Sorted by client, not by time. Nine characters of the status are enough to tell the outcomes
    // apart and cut off the server's own wording: "NOT SENT: ..." becomes "NOT SENT:".
    QStringList statuses()
    {
        QStringList out;
        auto q = t->query(QStringLiteral("SELECT CODE, DOC_TYPE, STATUS FROM {DIGITAL_LOGFILE} ORDER BY CODE"));
        while (q.next())
            out << q.text(0) + QLatin1Char(' ') + q.text(1) + QLatin1Char(' ') + q.text(2).left(9);
        return out;
    }
};

class MarginStatementMailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
    }

    // The short clients' statements, written and handed to the mailing form
    // as "Email With Log" hands them, go out signed one mail per client with
    // one log row each; a client without an address is logged as refused and
    // a server that refuses the mail leaves every statement logged as not
    // sent, never as sent.
    void shortClientsStatementsAreMailedAndLoggedOncePerClient_data()
    {
        QTest::addColumn<bool>("serverRefuses");
        QTest::addColumn<int>("mails");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("server accepts") << false << 2
                                        << QStringList{"A1001 MARGIN_FILE SEND", "A1003 MARGIN_FILE SEND",
                                                       "A1004 MARGIN_FILE EMAIL ADD"};
        // A1004 has the same outcome in both cases, because a client without an address is turned
        // down whatever the server answers.
        QTest::newRow("server refuses") << true << 0
                                        << QStringList{"A1001 MARGIN_FILE NOT SENT:", "A1003 MARGIN_FILE NOT SENT:",
                                                       "A1004 MARGIN_FILE EMAIL ADD"};
    }
    void shortClientsStatementsAreMailedAndLoggedOncePerClient()
    {
        QFETCH(bool, serverRefuses);
        QFETCH(int, mails);
        QFETCH(QStringList, log);
        StatementCompany c;
        if (!c.startSmtp(serverRefuses))
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        margin::StatementRequest r;
        r.scope = margin::MarginScope{Day, QStringLiteral("NSE"), QStringLiteral("MG13"), false};
        r.exportFolder = c.exportFolder;
        // Leaves out clients whose deposit covers the margin. Three files are written and A1002 is
        // the one skipped.
        r.shortOnly = true;
        const margin::StatementRun written = margin::exportStatements(c.t.db(), r);
        QCOMPARE(written.files.size(), 3);
        QCOMPARE(written.skipped, 1);

        ScopedRecorder rec;
        mail::frmsendmail form(c.session);
        // Fills in date, folder, exchange and type, so "Get Data" can be pressed with nothing
        // typed. The folder comes from the same request as the export, which keeps the two from
        // drifting apart.
        form.preset(QStringLiteral("16-06-2025"), margin::statementDayFolder(r), QStringLiteral("NSE"), QStringLiteral("MARGIN_FILE"));
        form.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        // All three statements are listed, A1004's included; its missing address shows up when the
        // mails are sent.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text7"))->text(), QStringLiteral("3"));
        rec.clear();
        form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(c.mailsReceived(), mails);
        QCOMPARE(c.statuses(), log);
        // A refusing server saves no envelope, so there is nothing to read in that case.
        if (mails > 0) {
            const QString env = QString::fromUtf8(readBytes(QDir(c.inbox).filePath(QStringLiteral("mail1.env"))));
            QVERIFY2(env.contains(QStringLiteral("Attachments: MGN_A1001_16062025_NSE.Pdf|MGN_A1001_16062025_NSE_SIGN.p7s")),
                     qPrintable(env));
        }
        // Compares the beginning alone, since a run with unsent mails adds a further line. The 1
        // rejected is A1004 in both cases.
        QVERIFY2(rec.texts().first().startsWith(QStringLiteral("No Of Files Send: %1\nNo. Of Files Rejected: 1").arg(mails)),
                 qPrintable(rec.texts().first()));
    }
};

} // namespace marginstatementmailtest

using marginstatementmailtest::MarginStatementMailTest;
// The macro gets the bare class name, which the using declaration above brings out of its
// namespace.
KOVRA_TEST(MarginStatementMailTest)
#include "MarginStatementMailTest.moc"
