#include "../mail/MailFixture.h"
#include "FifoFixture.h"
#include "TestMain.h"

#include "fifo/FifoExport.h"
#include "mail/MailRun.h"

using namespace kovra;
using namespace kovra::fifo;
using namespace kovra::test;

class MailTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A mailing to a local server: each client with an address gets one mail
    // with its own file, written by the run; every client is logged; a second
    // mailing of the same files sends nothing again; a server that refuses
    // the mails is logged as not sent and the run says so.
    void eachClientGetsItsOwnFile()
    {
        if (!testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
        const QString python = pythonWith(QStringLiteral("aiosmtpd"));
        if (python.isEmpty())
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        ReportDay d;
        QTemporaryDir home;
        const QString inbox = QDir(home.path()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(inbox);
        const int port = freePort();
        auto start = [&](TestServer &server, const QString &mode) {
            QStringList args = {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                                QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--tlscert"), testPki().serverCert,
                                QStringLiteral("--tlskey"), testPki().serverKey, QStringLiteral("-c"),
                                QStringLiteral("smtp_auth_sink.AuthSaveHandler"), inbox, QStringLiteral("fifo@broker.test"),
                                QStringLiteral("mail-secret")};
            if (!mode.isEmpty())
                args << mode;
            return server.start(python, args, port);
        };
        TestServer smtp;
        QVERIFY(start(smtp, QString()));
        ScopedEnv env{{"KOVRA_SMTPPASSWORD", QStringLiteral("mail-secret")}, {"KOVRA_MAILCAFILE", testPki().caCert}};
        d.t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', 'fifo@broker.test', ?, 'Y')"),
                  {port});
        FifoMailing m;
        m.root = home.path();
        m.day = QDate(2025, 6, 18);
        m.sender = QStringLiteral("oper");
        m.exchange = QStringLiteral("NSE");
        m.smtp = mail::smtpForRun(d.db(), QString());
        const FifoMailOutcome out = mailReports(d.db(), ReportKind::AllClientTaxes, d.request(), m);
        QCOMPARE(out.mail.sent, 2);
        QCOMPARE(out.mail.rejected, 1);
        QCOMPARE(out.withoutAddress, QStringList{QStringLiteral("C003")});
        QVERIFY(!out.message().contains(QLatin1String("Successfully")));
        QVERIFY(out.message().contains(QLatin1String("No Of Files Send: 2")));
        QStringList log;
        for (auto q = d.t->query(QStringLiteral("SELECT CODE, EMAILNO, DOC_TYPE, STATUS, FILE_DATE FROM {DIGITAL_LOGFILE} ORDER BY LOG_ID")); q.next();)
            log << QStringLiteral("%1 %2 %3 %4 %5").arg(q.text(0), q.text(1), q.text(2), q.text(3), q.date(4).toString(Qt::ISODate));
        QCOMPARE(log, (QStringList{"A001 asha@client.test FIFO REPORT SEND 2025-06-17", "B002 ravi@client.test FIFO REPORT SEND 2025-06-17",
                                   "C003  FIFO REPORT EMAIL ADD. NOT DEFINED 2025-06-17"}));
        // each mail: its client, the subject, no body, its own file
        for (int i = 1; i <= 2; ++i) {
            const QString env = QString::fromUtf8(readBytes(QDir(inbox).filePath(QStringLiteral("mail%1.env").arg(i))));
            const QString client = i == 1 ? QStringLiteral("A001") : QStringLiteral("B002");
            QVERIFY2(env.contains(i == 1 ? QLatin1String("asha@client.test") : QLatin1String("ravi@client.test")), qPrintable(env));
            QVERIFY(env.contains(QLatin1String("Subject: Profit/Loss Report")));
            const QString name = QStringLiteral("FIFOReport_AllClient_Tax_%1.csv").arg(client);
            const QByteArray sent = readBytes(QDir(inbox).filePath(QStringLiteral("mail%1.att.").arg(i) + name));
            QVERIFY(!sent.isEmpty());
            QCOMPARE(sent, readBytes(fifoCsvPath(home.path(), m.day, ReportKind::AllClientTaxes, client)));
            QVERIFY(sent.contains((client + QLatin1Char('-')).toUtf8()));
            QVERIFY(!sent.contains(i == 1 ? "B002" : "A001"));
        }
        // the same files again: not mailed twice
        const FifoMailOutcome again = mailReports(d.db(), ReportKind::AllClientTaxes, d.request(), m);
        QCOMPARE(again.mail.sent, 0);
        QCOMPARE(again.mail.alreadySent, 2);
        QCOMPARE(QDir(inbox).entryList({QStringLiteral("mail*.env")}, QDir::Files).size(), 2);

        // a server that refuses every mail
        smtp.stop();
        TestServer refusing;
        QVERIFY(start(refusing, QStringLiteral("refuse")));
        const FifoMailOutcome refused = mailReports(d.db(), ReportKind::Intraday, d.request(), m);
        QCOMPARE(refused.mail.sent, 0);
        QCOMPARE(refused.mail.failed, 2);
        QVERIFY(refused.message().contains(QLatin1String("No. Of Files Not Sent: 2")));
        QVERIFY(!refused.message().contains(QLatin1String("Successfully")));
        QCOMPARE(d.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS LIKE 'NOT SENT%' AND FILENAME LIKE '%Intraday%'")), 2);
    }
};

KOVRA_TEST(MailTest)
#include "MailTest.moc"
