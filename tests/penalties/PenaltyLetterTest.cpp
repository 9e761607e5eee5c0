/*
 * Drives the penalty letters end to end: from posted penalty rows to PDF files, signatures, mails
 * at a local SMTP server and rows in DIGITAL_LOGFILE. LetterCompany adds to the posted company one
 * client for each outcome of mailing, and the tests compare the result's counts, the log and the
 * inbox folder with that set. One test goes through mailPenaltyLetters, one through the row and
 * export functions beneath it, and the last through the operator's form. Each test builds its own
 * company, so counts and log rows start afresh.
 */
#include "../mail/MailFixture.h"
#include "PenaltyFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "db/Clock.h"
#include "mail/Signing.h"
#include "penalties/PenaltyLetter.h"
#include "penalties/forms/PenaltyLetterForm.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"

#include <QTest>

using namespace penaltytest;

namespace penaltylettertest {

// The posted penalties of 03-01-2025 with the clients' addresses: A1 mails,
// B2's mailbox is refused by the server, U3 has no address, and X/1, whose
// code cannot name a file, has a penalty row but no letter can be written.
struct LetterCompany : PenaltyCompany {
    // Declared before inbox, whose path the constructor builds under it; the letters are written
    // here too, as the program folder of the request.
    QTemporaryDir home;
    QString inbox;
    // Chosen before any server runs. Until a test calls startSmtp on it the port has no server of
    // ours, which is how the "server down" case is made.
    int port = test::freePort();
    test::TestServer smtp;
    MailSettings server;

    LetterCompany()
    {
        inbox = QDir(home.path()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(inbox);
        // Posting gives A1, B2 and U3 their penalty rows. X/1 gets its row by a plain insert
        // below, so it has a penalty to write about but no posting in the ledger.
        PostPenaltyFile(t.db(), request());
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'a1@clients.test' WHERE PAR_CODE = 'A1'"));
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'refused.b2@clients.test' WHERE PAR_CODE = 'B2'"));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, EMAILNO) VALUES ('X/1', 'Odd code', 'x1@clients.test')"));
        t->exec(QStringLiteral("INSERT INTO {PENALTY_TB} (EXCHANGE, TR_DATE, CODE, PENALTY_AMT, FILETYPE) VALUES ('NSE', ?, 'X/1', 5, 1)"),
                {tradeDate});
        server.host = QStringLiteral("127.0.0.1");
        server.port = port;
        server.user.clear();
        server.sender = QStringLiteral("backoffice@broker.test");
        // The sender checks the server against the test authority, as the certificates are made
        // for the tests and no system store knows them.
        server.caFile = test::testPki().caCert;
        server.timeoutSeconds = 20;
    }
    // Leaves certificateEntry unset: the caller takes it from the store it opened, and one test
    // relies on the gap to be refused. The empty third part of the choice means all clients.
    LetterMailRequest mailRequest() const
    {
        LetterMailRequest r;
        r.choice = {QStringLiteral("NSE"), tradeDate, QString()};
        r.subject = QStringLiteral("Currency Margin Shortage-NSE");
        r.companyName = QStringLiteral("Broker Firm Ltd");
        r.sender = QStringLiteral("OP1");
        r.programFolder = home.path();
        return r;
    }
    QStringList log()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT CODE, STATUS, FILENAME, CERTFILE FROM {DIGITAL_LOGFILE} ORDER BY CODE"));
        // The status is cut at its first colon, so "NOT SENT: some reason" compares as "NOT SENT"
        // and the wording of a server or socket error does not matter. Paths shrink to file names
        // because the home folder differs on each run. An empty path gives an empty name, hence
        // the trailing blanks in the expected lines.
        while (q.next())
            out << QStringLiteral("%1 %2 | %3 %4").arg(q.text(0), q.text(1).section(QLatin1Char(':'), 0, 0),
                                                        QFileInfo(q.text(2)).fileName(), QFileInfo(q.text(3)).fileName());
        return out;
    }
};

} // namespace penaltylettertest

using namespace penaltylettertest;

class PenaltyLetterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips the whole class, since signing and the TLS server both need these
        // certificates.
        if (!test::testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
    }

    // One signed letter per client, mailed over TLS, each log row telling
    // what really happened; a letter that cannot be written skips its client
    // and no other client's file goes in its place; a server that is down
    // leaves every mail logged as not sent.
    void mailsOneSignedLetterPerClient_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QStringList>("log");
        // The names follow client, date as ddMMyyyy and exchange. U3's line has no .p7s: without
        // an address its letter is written but not signed.
        const QString a1 = QStringLiteral(" | DavPenalty_A1_03012025_NSE.pdf DavPenalty_A1_03012025_NSE_SIGN.p7s");
        const QString b2 = QStringLiteral("B2 NOT SENT | DavPenalty_B2_03012025_NSE.pdf DavPenalty_B2_03012025_NSE_SIGN.p7s");
        const QString u3 = QStringLiteral("U3 EMAIL ADD. NOT DEFINED | DavPenalty_U3_03012025_NSE.pdf ");
        const QString x1 = QStringLiteral("X/1 NOT SENT |  ");
        // Between the two rows just A1's status changes. B2 is not sent either way, refused by the
        // running server or unable to reach one, and the other two fail before any server matters.
        QTest::newRow("server up") << true << 1 << QStringList{"A1 SEND" + a1, b2, u3, x1};
        QTest::newRow("server down") << false << 0 << QStringList{"A1 NOT SENT" + a1, b2, u3, x1};
    }
    void mailsOneSignedLetterPerClient()
    {
        QFETCH(bool, serverUp);
        QFETCH(int, sent);
        QFETCH(QStringList, log);
        LetterCompany c;
        // With serverUp false the && stops before startSmtp, so that row runs even where Python is
        // absent; the skip ends just the current data row.
        if (serverUp && !c.smtp.startSmtp(c.port, test::SmtpTls::StartTls, QStringLiteral("smtp_refusing.RefusingHandler"), {c.inbox}))
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        const mail::CertificateStore store = mail::CertificateStore::openFiles(
            {QDir(test::testPki().certFolder).filePath(QStringLiteral("firm.p12"))}, test::testPki().password, test::testPki().caCert);
        LetterMailRequest r = c.mailRequest();
        r.certificateEntry = store.certificates().first().entry();
        const LetterMailResult out = mailPenaltyLetters(c.t.db(), r, store, c.server);
        // All four clients count as letters, even X/1, whose file is never written. With the
        // server up they split as 1 sent, 1 without address, 1 not built, and B2, which is in none
        // of these three counts.
        QCOMPARE(out.letters, 4);
        QCOMPARE(out.sent, sent);
        QCOMPARE(out.noAddress, 1);
        QCOMPARE(out.notBuilt, 1);
        QVERIFY(out.message().startsWith(QStringLiteral("Files Send: %1 of 4").arg(sent)));
        QCOMPARE(c.log(), log);
        // The inbox folder exists even when no server ran, so the "server down" row reads an empty
        // folder and finds 0 mails.
        const QStringList mails = QDir(c.inbox).entryList({QStringLiteral("mail*.env")}, QDir::Files);
        QCOMPARE(int(mails.size()), sent);
        if (sent) {
            const QString env = QString::fromUtf8(test::readBytes(QDir(c.inbox).filePath(QStringLiteral("mail1.env"))));
            QCOMPARE(env, QStringLiteral("backoffice@broker.test\na1@clients.test\nSubject: Currency Margin Shortage-NSE\n"));
            QVERIFY(QFileInfo::exists(QDir(c.inbox).filePath(QStringLiteral("mail1.att.DavPenalty_A1_03012025_NSE.pdf"))));
            QVERIFY(QFileInfo::exists(QDir(c.inbox).filePath(QStringLiteral("mail1.att.DavPenalty_A1_03012025_NSE_SIGN.p7s"))));
            QCOMPARE(QString::fromUtf8(test::readBytes(QDir(c.inbox).filePath(QStringLiteral("mail1.body")))).trimmed(),
                     QStringLiteral("Regards,\r\nBroker Firm Ltd"));
        }
    }

    // Each client's letter holds that client's rows alone; a date without
    // penalties mails nothing and says so.
    void lettersHoldTheirOwnClientOnly()
    {
        LetterCompany c;
        const LetterChoice all{QStringLiteral("NSE"), c.tradeDate, QString()};
        // One row each for A1, B2, U3 and X/1. The third argument of the next call narrows the
        // same choice to B2.
        QCOMPARE(penaltyLetterRows(c.t.db(), all).rows.size(), 4);
        const report::ReportTable b2 = penaltyLetterRows(c.t.db(), all, QStringLiteral("B2"));
        QCOMPARE(b2.rows.size(), 1);
        QCOMPARE(Decimal::fromVariant(b2.rows.first().at(5)), dec("100.50"));
        const QString path = exportPenaltyLetter(c.t.db(), all, QStringLiteral("B2"), c.home.path(), QString(), QStringLiteral("Broker Firm Ltd"));
        QCOMPARE(path, QDir(c.home.path()).filePath(QStringLiteral("CURPENALTY/DavPenalty_B2_03012025_NSE.pdf")));
        QVERIFY(test::readBytes(path).startsWith("%PDF"));
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            QFile::copy(path, QStringLiteral("/tmp/i56b_letter_b2.pdf"));
        // The mask keeps the read bits of group and others, and both must be off: a letter holds a
        // client's data and is readable by its owner alone.
        QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        const mail::CertificateStore store = mail::CertificateStore::openFiles(
            {QDir(test::testPki().certFolder).filePath(QStringLiteral("firm.p12"))}, test::testPki().password, test::testPki().caCert);
        LetterMailRequest r = c.mailRequest();
        // A day without penalties, yet the first call is refused for the missing digital id: that
        // check comes before the rows are looked at. Once the entry is set, the same request gets
        // as far as the empty day.
        r.choice.tradeDate = QDate(2025, 1, 6);
        QCOMPARE(refusalOf([&] { mailPenaltyLetters(c.t.db(), r, store, c.server); }), QStringLiteral("Please Specify The Digital ID"));
        r.certificateEntry = store.certificates().first().entry();
        QCOMPARE(mailPenaltyLetters(c.t.db(), r, store, c.server).message(),
                 QStringLiteral("No penalty letter to mail: no client has a penalty row of this date and exchange."));
        // Neither the refusal, the empty day nor the plain export above leaves a log row.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DIGITAL_LOGFILE}")).toInt(), 0);
    }

    // The form as the operator finds it: today's date, the subject of the
    // exchange, no digital id in an empty store; View refuses a code that is
    // no client and shows the letters otherwise. It opened saying "The
    // certificate store ... does not exist" and "No Digital Certificate
    // Found!", wanted or not: it opens quietly, and Email, which signs the
    // letters, says what the signing lacks.
    void formChecksBeforeItShows()
    {
        LetterCompany c;
        QTemporaryDir noCerts;
        test::ScopedEnv env{{"KOVRA_SIGNCERTFOLDER", noCerts.path()}, {"KOVRA_HOME", c.home.path()}};
        // The form takes its opening date from this clock, so it must be fixed before a form is
        // built; Text1 then shows 03-01-2025, the day that has penalties.
        db::Clock::setFixed(QDateTime(c.tradeDate, QTime(18, 0)));
        Session session;
        session.con3 = c.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        session.CompanyName = QStringLiteral("Broker Firm Ltd");
        ScopedRecorder rec;
        {
            // Points for this block at a folder that was never created, whereas the outer setting
            // names one that exists but is empty. The two cases give different messages.
            test::ScopedEnv missing{{"KOVRA_SIGNCERTFOLDER", noCerts.filePath(QStringLiteral("certs"))}};
            Penality_Log form(session);
            QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
            QVERIFY(!form.kit()->guarded([&] { form.mailLetters(); }));
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("The certificate store %1 does not exist").arg(noCerts.filePath(QStringLiteral("certs")))});
            // Cleared so that the check on the second form sees messages of that form alone.
            rec.clear();
        }
        Penality_Log form(session);
        ui::FormKit *kit = form.kit();
        QVERIFY(rec.texts().isEmpty());
        QCOMPARE(kit->text(QStringLiteral("Text1")), QStringLiteral("03-01-2025"));
        QCOMPARE(kit->text(QStringLiteral("Text4")), QStringLiteral("Currency Margin Shortage-NSE"));
        kit->setText(QStringLiteral("Combo1"), QStringLiteral("MCX"));
        QCOMPARE(kit->text(QStringLiteral("Text4")), QStringLiteral("Currency Margin Shortage-MCX"));
        // Back to NSE, as the penalties are posted for that exchange and the view below expects
        // its four rows.
        kit->setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        QVERIFY(!kit->guarded([&] { form.mailLetters(); }));
        QCOMPARE(rec.last(), QStringLiteral("No Digital Certificate Found!"));
        kit->setText(QStringLiteral("Text3"), QStringLiteral("NOSUCH"));
        QVERIFY(!kit->guarded([&] { form.viewLetters(); }));
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
        // An empty code stands for all clients and passes the check that refused NOSUCH.
        kit->setText(QStringLiteral("Text3"), QString());
        QVERIFY(kit->guarded([&] { form.viewLetters(); }));
        QVERIFY(form.lastViewer());
        QCOMPARE(form.lastViewer()->report().rowCount(), 4);
        if (qEnvironmentVariableIsSet("KOVRA_GRAB")) {
            form.grab().save(QStringLiteral("/tmp/i56b_penalitylog.png"));
            form.lastViewer()->grab().save(QStringLiteral("/tmp/i56b_letter.png"));
        }
        form.lastViewer()->close();
        // Drops the fixed time, so that it does not outlast this test.
        db::Clock::setFixed(QDateTime());
    }
};

KOVRA_TEST(PenaltyLetterTest)
#include "PenaltyLetterTest.moc"
