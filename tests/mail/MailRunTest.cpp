/*
 * Runs the mailing of signed client documents from end to end and compares three records of it:
 * the counts and messages returned, the rows of the log table, and the files a local SMTP server
 * saves for each mail. Some tests press the buttons of the mailing form, others call runMail,
 * mailDocument or Email_OutLookExp directly. RunCompany supplies the database, folders,
 * environment and port they share. A test that needs the server must start it before mailing, and
 * skips when it cannot.
 */
#include "MailFixture.h"
#include "TestMain.h"

#include "mail/MailRun.h"
#include "mail/ReportMessages.h"
#include "mail/forms/frmsendmail.h"

#include "common/Mail.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/DbError.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kovra;
using namespace kovra::mail;
using namespace kovra::test;

namespace mailruntest {

// The date as the operator types it. The same day is spelled 16062025 in the folder and file names
// and as a QDate in the log checks, so a change here has to be made in those places too.
const QString RunDay = QStringLiteral("16-06-2025");
const QString SmtpUser = QStringLiteral("backoffice@broker.test");
const QString SmtpPassword = QStringLiteral("smtp-secret");

// The order of the members matters: env reads home.path(), so home has to be built first. The
// server object comes last and is therefore destroyed first, while the inbox folder and the
// environment still exist.
struct RunCompany : MailCompany {
    QTemporaryDir home;
    QTemporaryDir uploads{shortFolderTemplate()};
    QString upload, data, inbox;
    // Picked once, because the same number goes into the settings row the mailer reads and into
    // the server's listening address. Two calls could give two ports, and the mailer would then
    // knock at the wrong one.
    int port = freePort();
    ScopedEnv env{{"KOVRA_HOME", home.path()},
                  {"KOVRA_SETTINGS", QDir(home.path()).filePath(QStringLiteral("kovra.conf"))},
                  {"KOVRA_SIGNCERTFOLDER", testPki().certFolder},
                  {"KOVRA_SIGNKEYPASSWORD", testPki().password},
                  {"KOVRA_SMTPPASSWORD", SmtpPassword},
                  {"KOVRA_MAILCAFILE", testPki().caCert},
                  {"KOVRA_DOCUMENTKEY", QStringLiteral("key of the copies")}};
    TestServer smtp;

    RunCompany()
    {
        upload = uploads.path();
        // The form tests put their notes here, and the form is pointed at this folder. It lies
        // apart from the upload folder, so a test can tell the original note from the copy the run
        // makes.
        data = QDir(home.path()).filePath(QStringLiteral("notes/16062025"));
        inbox = QDir(home.path()).filePath(QStringLiteral("inbox"));
        for (const QString &f : {upload, data, inbox})
            QDir().mkpath(f);
        // A1001 to A1003 can be mailed. A1004 is a known client with an empty address, which gives
        // the tests a document that is accepted for the list but rejected when mailing.
        addClient(QStringLiteral("A1001"), QStringLiteral("Asha Traders"), QStringLiteral("a1001@clients.test"));
        addClient(QStringLiteral("A1002"), QStringLiteral("Bina Exports"), QStringLiteral("a1002@clients.test"));
        addClient(QStringLiteral("A1003"), QStringLiteral("Chetan Co"), QStringLiteral("a1003@clients.test"));
        addClient(QStringLiteral("A1004"), QStringLiteral("Deepa Nair"), QString());
        // The row holds no password: that comes from KOVRA_SMTPPASSWORD, which is why a test can
        // make the account incomplete by blanking the variable alone.
        t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL, UPLOAD_PATH) VALUES "
                               "('127.0.0.1', ?, ?, 'Y', ?)"),
                {SmtpUser, port, upload});
        // The form must show this text when it opens and send it as the body of each mail, and the
        // first test checks both.
        saveReportMessage(t.db(), QStringLiteral("Email Body"), QStringLiteral("Dear client, your contract note is attached."));
    }
    // The SMTP server: STARTTLS with the test CA's certificate and a login.
    bool startSmtp(bool refuse = false)
    {
        const QString python = pythonWith(QStringLiteral("aiosmtpd"));
        if (python.isEmpty())
            return false;
        // "-n" keeps aiosmtpd from switching to the user nobody, which fails without root rights.
        // What follows the class name is passed to the handler: the inbox, the login it accepts
        // and, if wanted, the word "refuse", so that word must stay last.
        QStringList args = {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                            QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--tlscert"), testPki().serverCert,
                            QStringLiteral("--tlskey"), testPki().serverKey, QStringLiteral("-c"),
                            QStringLiteral("smtp_auth_sink.AuthSaveHandler"), inbox, SmtpUser, SmtpPassword};
        if (refuse)
            args << QStringLiteral("refuse");
        return smtp.start(python, args, port);
    }
    // Documents of the day, already in the upload folder.
    QList<MailRunRow> documents(const QStringList &codes)
    {
        // The rows keep the order of the codes, one row to a code, so the row number a run reports
        // is also the index into the list given here.
        QList<MailRunRow> rows;
        const QString folder = QDir(upload).filePath(QStringLiteral("CONTRACT_NOTE/16062025"));
        for (const QString &code : codes) {
            const QString path = QDir(folder).filePath(QStringLiteral("CUCN_%1_16062025_NSE.html").arg(code));
            // \x96 alone is not valid UTF-8. A step that read the document as UTF-8 text and wrote
            // it back would change its bytes, and a signature over them would no longer fit.
            writeBytes(path, "<html>\r\nContract note of " + code.toLatin1() + " \x96 net 1,234.50\r\n</html>\r\n");
            rows << MailRunRow{code, path};
        }
        return rows;
    }
    // Builds a request that passes for a normal signed run. The certificate is not excluded here
    // and the path is left at its default, so a test that wants another kind of run changes the
    // returned copy.
    MailRunRequest request(const QList<MailRunRow> &rows)
    {
        MailRunRequest r;
        // first() needs a store with at least one certificate; on an empty list it is undefined.
        r.certificateEntry = store().certificates().first().entry();
        r.documentType = QStringLiteral("CONTRACT_NOTE");
        r.dateText = RunDay;
        r.dataPath = data;
        r.exchange = QStringLiteral("NSE");
        r.mailBody = QStringLiteral("Dear client");
        r.sender = QStringLiteral("oper");
        r.company = QStringLiteral("BRO");
        r.rows = rows;
        return r;
    }
    // Static, but the tests call it while a RunCompany is alive, since that object sets the
    // certificate folder and key password in the environment.
    static CertificateStore store() { return CertificateStore::open(QStringLiteral("BRO")); }
    int mailsReceived() const
    {
        // The server writes one .env file for each mail it takes, so counting them counts the
        // mails. Nothing empties the inbox between runs; a test with several runs has to compare
        // with the count taken before.
        return int(QDir(inbox).entryList({QStringLiteral("mail*.env")}, QDir::Files).size());
    }
    QString mailFile(int n, const QString &suffix) const
    {
        // Mails are numbered from 1 in the order they arrive. The suffix picks the part: "env" for
        // the envelope, "body" for the text, "att." and a file name for an attachment.
        return QDir(inbox).filePath(QStringLiteral("mail%1.%2").arg(n).arg(suffix));
    }
    // LOG_ID order is the order in which the rows were written, so comparing the whole list checks
    // the sequence of the run as well as each outcome.
    QStringList statuses()
    {
        QStringList out;
        auto q = t->query(QStringLiteral("SELECT CODE, STATUS FROM {DIGITAL_LOGFILE} ORDER BY LOG_ID"));
        while (q.next())
            out << q.text(0) + QLatin1Char(' ') + q.text(1);
        return out;
    }
};

template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    // findChild also looks in nested containers and needs both name and type to match. A miss ends
    // the whole test program at once with the control's name, where a null pointer would crash
    // without saying which one was meant.
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

} // namespace mailruntest

using namespace mailruntest;

// Each test makes its own RunCompany, so no log row, mail or setting passes from one to the next
// and they can run in any order or singly.
class MailRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the tests of the whole class, so none of them has to check
        // the certificates again.
        if (!testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
    }

    // The form lists the day's notes, mails the three of clients with an
    // address to a real server over TLS with their signatures, logs every
    // document it handled, and a second "Proceed" sends nothing again (it
    // used to mail every document twice).
    void proceedMailsEachDocumentOnceWithItsSignature()
    {
        RunCompany c;
        if (!c.startSmtp())
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        // Five notes cover the three outcomes: three clients with an address, A1004 without one,
        // and X999, which is no client at all. The CR LF line ends and the lone \xA0 byte show up
        // any text conversion on the way to the mail.
        for (const char *code : {"A1001", "A1002", "A1003", "A1004", "X999"})
            writeBytes(QDir(c.data).filePath(QStringLiteral("CUCN_%1_16062025_NSE.html").arg(code)),
                       QByteArray("<html>\r\nNote of ") + code + " \xA0 Rs. 10.00\r\n</html>\r\n");
        ScopedRecorder rec;
        frmsendmail form(c.session);
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->count(), 1);
        QCOMPARE(ctl<QLabel>(form, "Label7")->text(), QStringLiteral("certs@broker.test"));
        QCOMPARE(ctl<QLineEdit>(form, "Text2")->text(), QStringLiteral("CN_CODE_DDMMYYYY_SEGMENT_SETTNO.html"));
        QCOMPARE(form.mailBody(), QStringLiteral("Dear client, your contract note is attached."));
        ctl<QLineEdit>(form, "Text3")->setText(RunDay);
        ctl<QLineEdit>(form, "Text1")->setText(c.data);
        ctl<QPushButton>(form, "Command3")->click();
        // A1004 still counts as accepted here, because its missing address matters only at
        // sending. The one rejected file is X999.
        QCOMPARE(rec.last(), QStringLiteral("No. Of Rejected Files: 1\r\nNo Of Accepted Files: 4"));
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        QCOMPARE(grid->rows(), 7); // heading, five documents, one empty row
        QCOMPARE(grid->cellText(5, 1), QStringLiteral("X999"));
        QCOMPARE(grid->cellText(5, 2), QStringLiteral("Client Not Exist"));
        // The total takes in the rejected file too: 4 accepted and 1 rejected make 5.
        QCOMPARE(ctl<QLineEdit>(form, "Text7")->text(), QStringLiteral("5"));

        // With the "Get Data" message dropped, the first text recorded is the one "Proceed" shows.
        rec.clear();
        ctl<QPushButton>(form, "Command1")->click();
        // The one rejected file is now A1004. X999, turned down when the list was made, is neither
        // counted here nor given a log row, so five listed files leave four rows.
        QCOMPARE(rec.texts().first(), QStringLiteral("No Of Files Send: 3\nNo. Of Files Rejected: 1"));
        QCOMPARE(c.mailsReceived(), 3);
        QCOMPARE(c.statuses(), (QStringList{"A1001 SEND", "A1002 SEND", "A1003 SEND", "A1004 EMAIL ADD. NOT DEFINED"}));

        const QString uploaded = QDir(c.upload).filePath(QStringLiteral("CONTRACT_NOTE/16062025"));
        // Relies on the mails leaving in list order: mail 1 is A1001's, mail 2 is A1002's and mail
        // 3 is A1003's.
        for (int n = 1; n <= 3; ++n) {
            const QString code = QStringLiteral("A100%1").arg(n);
            const QString note = QStringLiteral("CUCN_%1_16062025_NSE.html").arg(code);
            const QString sign = QStringLiteral("CUCN_%1_16062025_NSE_SIGN.p7s").arg(code);
            // The envelope file has four lines: sender, recipient, subject, and the attachment
            // names joined by "|". For n = 1 the subject ends in "16-06-2025-A1001", and the note
            // comes before its signature.
            QCOMPARE(QString::fromUtf8(readBytes(c.mailFile(n, QStringLiteral("env")))),
                     QStringLiteral("%1\na100%2@clients.test\nSubject: CONTRACT_NOTE (Currency) FOR 16-06-2025-%3\nAttachments: %4|%5\n")
                         .arg(SmtpUser).arg(n).arg(code, note, sign));
            QCOMPARE(QString::fromUtf8(readBytes(c.mailFile(n, QStringLiteral("body")))).trimmed(),
                     QStringLiteral("Dear client, your contract note is attached."));
            const QString attached = c.mailFile(n, QStringLiteral("att.") + note);
            // Compared with the note in the data folder, not with the uploaded copy, so both the
            // copying and the mailing must have kept every byte.
            QCOMPARE(readBytes(attached), readBytes(QDir(c.data).filePath(note)));
            // Checks the signature as a client would, from the two attachments alone. "-binary"
            // stops openssl from converting line ends before the check, "-CAfile" ties the signer
            // to the test CA, and exit code 0 means the signature fits the content.
            QCOMPARE(run(QStringLiteral("openssl"),
                         {QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-binary"), QStringLiteral("-inform"),
                          QStringLiteral("DER"), QStringLiteral("-in"), c.mailFile(n, QStringLiteral("att.") + sign),
                          QStringLiteral("-content"), attached, QStringLiteral("-CAfile"), testPki().caCert, QStringLiteral("-out"),
                          QDir(c.home.path()).filePath(QStringLiteral("v"))}),
                     0);
        }
        auto q = c.t->query(QStringLiteral("SELECT SENDID, SENDDATE, FILENAME, CERTFILE, SIGN_ID, DOC_TYPE, SIGN_FILE, EXCHANGE, "
                                           "FILE_DATE, SEGMENT, EMAILNO FROM {DIGITAL_LOGFILE} WHERE CODE = 'A1002'"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("oper"));
        // An exact match to the second means the run must see a clock standing at 10:30:00 on that
        // day.
        QCOMPARE(q.timestamp(QStringLiteral("SENDDATE")), QDateTime(QDate(2025, 6, 16), QTime(10, 30, 0)));
        // The log points to the files under the upload folder. The folder the operator chose does
        // not appear in it.
        QCOMPARE(q.text(2), QDir(uploaded).filePath(QStringLiteral("CUCN_A1002_16062025_NSE.html")));
        QCOMPARE(q.text(3), QDir(uploaded).filePath(QStringLiteral("CUCN_A1002_16062025_NSE_SIGN.p7s")));
        QCOMPARE(q.text(4), ctl<QComboBox>(form, "Combo2")->currentText());
        QCOMPARE(q.text(5), QStringLiteral("CONTRACT_NOTE"));
        // A third file beside the note and its .p7s. It has to exist on disk, yet the envelope
        // above shows it is not attached.
        QCOMPARE(q.text(6), QDir(uploaded).filePath(QStringLiteral("CUCN_A1002_16062025_NSE_SIGNATURE.HTML")));
        QVERIFY(QFileInfo::exists(q.text(6)));
        QCOMPARE(q.text(7), QStringLiteral("NSE"));
        QCOMPARE(q.date(QStringLiteral("FILE_DATE")), QDate(2025, 6, 16));
        QCOMPARE(q.text(9), QStringLiteral("NSE"));
        QCOMPARE(q.text(10), QStringLiteral("a1002@clients.test"));

        rec.clear();
        ctl<QPushButton>(form, "Command1")->click();
        // The three clients marked "SEND" are passed over, while A1004 is tried and rejected again
        // because its row never reached that status.
        QCOMPARE(rec.texts().first(),
                 QStringLiteral("No Of Files Send: 0\nNo. Of Files Rejected: 1\nNo. Of Files Already Sent: 3"));
        QCOMPARE(c.mailsReceived(), 3);
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS = 'SEND'")), qint64(3));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // The list is of the type, date and folder it was got for: changing one
    // of them, a type nothing collects or a refused "Get Data" empties it, so
    // "Proceed" cannot mail the notes listed before as bills or as another
    // day's (the old list used to stay).
    void listNeverOutlivesItsCriteria()
    {
        // No server is started: the one "Proceed" at the end has an empty list and must not try to
        // send.
        RunCompany c;
        for (const char *code : {"A1001", "A1002"})
            writeBytes(QDir(c.data).filePath(QStringLiteral("CUCN_%1_16062025_NSE.html").arg(code)), "note");
        ScopedRecorder rec;
        frmsendmail form(c.session);
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        auto *type = ctl<QComboBox>(form, "Combo3");
        auto getData = [&] {
            ctl<QPushButton>(form, "Command3")->click();
            // Takes off the heading and the empty last row: with two notes the grid has 4 rows,
            // which gives 2.
            return grid->rows() - 2;
        };
        // Sets date, folder and type again before each "Get Data", since the change tried before
        // may have altered one of them. The button comes last because editing a field empties the
        // list.
        auto listed = [&] {
            ctl<QLineEdit>(form, "Text3")->setText(RunDay);
            ctl<QLineEdit>(form, "Text1")->setText(c.data);
            type->setCurrentIndex(type->findText(QStringLiteral("CONTRACT_NOTE")));
            return getData();
        };
        // "date" and "folder" do not press "Get Data": the edit alone must empty the list. "bills"
        // and "refused" do press it, and must not leave the earlier notes standing.
        const QList<std::pair<const char *, std::function<void()>>> changes = {
            {"bills", [&] { type->setCurrentIndex(type->findText(QStringLiteral("BILL_FILE"))); getData(); }},
            {"date", [&] { ctl<QLineEdit>(form, "Text3")->setText(QStringLiteral("17-06-2025")); }},
            {"folder", [&] { ctl<QLineEdit>(form, "Text1")->setText(c.home.path()); }},
            {"refused", [&] { ctl<QLineEdit>(form, "Text5")->clear(); getData(); ctl<QLineEdit>(form, "Text5")->setText("0"); }},
        };
        for (const auto &[what, change] : changes) {
            QCOMPARE(listed(), 2);
            change();
            // Two rows are the heading and the empty one. The cell check makes sure that the
            // second of them does not hold a document.
            QVERIFY2(grid->rows() == 2 && grid->cellText(1, 1).isEmpty(), what);
            QCOMPARE(ctl<QLineEdit>(form, "Text7")->text(), QStringLiteral("0"));
        }
        // Shows that the "refused" case really was refused, and did not end with an empty list for
        // some other reason.
        QVERIFY(rec.texts().contains(QStringLiteral("Please Specify Valid Client Codes")));
        rec.clear();
        ctl<QLineEdit>(form, "Text3")->setText(RunDay);
        ctl<QPushButton>(form, "Command1")->click();
        // An empty list is no error: the run reports zeros and writes no log row.
        QCOMPARE(rec.texts().first(), QStringLiteral("No Of Files Send: 0\nNo. Of Files Rejected: 0"));
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_LOGFILE}")), qint64(0));
    }

    // A server that refuses every mail: each document is logged as not
    // sent with the server's reason, none as "SEND" (it used to be logged
    // sent all the same).
    void refusedServerLogsEveryDocumentAsNotSent()
    {
        RunCompany c;
        if (!c.startSmtp(true))
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        const CertificateStore store = RunCompany::store();
        const MailRunResult r = runMail(c.t.db(), c.request(c.documents({QStringLiteral("A1001"), QStringLiteral("A1002"), QStringLiteral("A1003")})), &store,
                                        smtpForRun(c.t.db(), QStringLiteral("BRO")));
        // All three count as failed, so a refused mail does not end the run; the next client is
        // still tried. The message keeps the two apart: "Rejected" stays 0 and "Not Sent" is 3.
        QCOMPARE(r.sent, 0);
        QCOMPARE(r.failed, 3);
        QCOMPARE(r.problems.size(), 3);
        QVERIFY2(r.problems.first().contains(QStringLiteral("A1001")), qPrintable(r.problems.first()));
        QCOMPARE(c.mailsReceived(), 0);
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_LOGFILE}")), qint64(3));
        QCOMPARE(c.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS LIKE 'NOT SENT: %'")), qint64(3));
        // The problems carry the server's own words and end up in front of the operator, so the
        // login's password must not slip in with them.
        QVERIFY(!r.problems.join(QLatin1Char(' ')).contains(SmtpPassword));
        QCOMPARE(r.message(), QStringLiteral("No Of Files Send: 0\nNo. Of Files Rejected: 0\nNo. Of Files Not Sent: 3"));
    }

    // A document changed after it was signed fails its check and is not
    // sent (unsigned or mismatched documents used to go out); the others go.
    // With the certificate excluded the documents go alone.
    void documentWhoseSignatureFailsIsNotSent()
    {
        RunCompany c;
        if (!c.startSmtp())
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        const CertificateStore store = RunCompany::store();
        const auto rows = c.documents({QStringLiteral("A1001"), QStringLiteral("A1002"), QStringLiteral("A1003")});
        const MailRunResult r = runMail(c.t.db(), c.request(rows), &store, smtpForRun(c.t.db(), QStringLiteral("BRO")),
                                        [&](int row, MailStep step) {
                                            // Rows count from 0, so row 1 is A1002. The step is
                                            // reported after the signature is made and before it
                                            // is checked, which is the moment when a change to the
                                            // file makes the two disagree.
                                            if (row == 1 && step == MailStep::Signed)
                                                writeBytes(rows.at(1).document, "<html>changed</html>");
                                        });
        QCOMPARE(r.sent, 2);
        QCOMPARE(r.failed, 1);
        QCOMPARE(c.mailsReceived(), 2);
        QCOMPARE(c.statuses(), (QStringList{"A1001 SEND", "A1002 NOT SENT: SIGNATURE FAILED", "A1003 SEND"}));
        // The row of the failed document names no signature file, so the log does not point to one
        // that does not fit.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT CERTFILE FROM {DIGITAL_LOGFILE} WHERE CODE = 'A1002'")).toString(), QString());

        MailRunRequest excluded = c.request(c.documents({QStringLiteral("A1004")}));
        // Without this address A1004 would be rejected and the mail below would never be sent.
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'a1004@clients.test' WHERE PAR_CODE = 'A1004'"));
        excluded.excludeCertificate = true;
        excluded.path = MailPath::Smtp;
        // No certificate store is needed when the certificate is excluded, hence the null pointer.
        QCOMPARE(runMail(c.t.db(), excluded, nullptr, smtpForRun(c.t.db(), QStringLiteral("BRO"))).sent, 1);
        // This is mail 3 because the first run delivered two. Fields count from 0, so field 3 of
        // the envelope is the attachment line, and it names the document without a .p7s.
        QCOMPARE(QString::fromUtf8(readBytes(c.mailFile(3, QStringLiteral("env")))).section(QLatin1Char('\n'), 3, 3),
                 QStringLiteral("Attachments: CUCN_A1004_16062025_NSE.html"));
        // The request's own text, "Dear client", is not what arrives on this path.
        QCOMPARE(QString::fromUtf8(readBytes(c.mailFile(3, QStringLiteral("body")))).trimmed(), QStringLiteral("You A/C Statement"));
        QCOMPARE(c.statuses().last(), QStringLiteral("A1004 SEND"));
    }

    // Whichever statement fails, every mail that left has its log row, and
    // the run returns what it did with why it stopped (a failure part-way used
    // to hide the counts of the mails already sent behind the error).
    void everyMailSentIsLoggedAndAStoppedRunSaysWhatItDid()
    {
        RunCompany c;
        if (!c.startSmtp())
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        const CertificateStore store = RunCompany::store();
        // Read before the loop, so that the statements which load the settings are not among those
        // made to fail.
        const MailSettings smtp = smtpForRun(c.t.db(), QStringLiteral("BRO"));
        const MailRunRequest request = c.request(c.documents({QStringLiteral("A1001"), QStringLiteral("A1002"), QStringLiteral("A1003")}));
        int stops = 0, stopsAfterAMail = 0;
        // Fails the first statement of a run, then the second, and so on. The loop ends when n is
        // greater than the number of statements a run needs, because that run completes.
        for (int n = 1;; ++n) {
            // Rows left from the round before would make the run pass over its documents as
            // already sent.
            c.t->exec(QStringLiteral("DELETE FROM {DIGITAL_LOGFILE}"));
            const int before = c.mailsReceived();
            c.t->failStatement(n);
            const MailRunResult r = runMail(c.t.db(), request, &store, smtp);
            // Switched off at once, since the counts below and the second run use the same
            // database and would meet the failure themselves.
            c.t->failStatement(0);
            // A row is written "SENDING" before its mail leaves: a run that
            // stops there leaves the row without a mail, never a mail without a row.
            const int mailed = c.mailsReceived() - before;
            QCOMPARE(r.sent, mailed);
            // Suppose A1001's mail left and the update to "SEND" failed: mailed is 1, "SEND" rows
            // are 0, "SEND" and "SENDING" together are 1. The mail count must lie between the two.
            QVERIFY(c.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS = 'SEND'")) <= mailed);
            QVERIFY(c.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS IN ('SEND', 'SENDING')")) >= mailed);
            if (r.stopped.isEmpty()) {
                QCOMPARE(mailed, 3);
                // Guards the test itself: if no statement had been made to fail, the first round
                // would complete and prove nothing. At least one stop must also fall after a mail
                // has left.
                QVERIFY(stops > 6);
                QVERIFY(stopsAfterAMail > 0);
                break;
            }
            ++stops;
            QVERIFY2(r.message().startsWith(QStringLiteral("No Of Files Send: %1\n").arg(mailed)), qPrintable(r.message()));
            QVERIFY2(r.stopped.contains(QStringLiteral("The run stopped at client A100")), qPrintable(r.stopped));
            // The stopped row's document is said to have been mailed exactly
            // when the last mail the server took is that client's.
            const QString code = r.stopped.mid(r.stopped.indexOf(QStringLiteral("A100")), 5);
            // Field 1 of the envelope is the recipient. With no mail in this round it stays empty
            // and matches no client, so the message must not claim a mailing.
            const QString lastTo = mailed ? QString::fromUtf8(readBytes(c.mailFile(before + mailed, QStringLiteral("env")))).section(QLatin1Char('\n'), 1, 1)
                                          : QString();
            QCOMPARE(r.stopped.contains(QStringLiteral("its document was mailed")), lastTo == code.toLower() + QStringLiteral("@clients.test"));
            stopsAfterAMail += r.stopped.contains(QStringLiteral("its document was mailed")) ? 1 : 0;

            // Proceed again: the rest go, nothing goes twice, and a row the
            // stop left "SENDING" is neither sent again nor called sent.
            const qint64 unsure = c.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS = 'SENDING'"));
            const MailRunResult again = runMail(c.t.db(), request, &store, smtp);
            QVERIFY(again.stopped.isEmpty());
            QCOMPARE(again.unconfirmed, int(unsure));
            // Example: the run stops after A1002's mail left but before its row became "SEND".
            // Then mailed is 2, A1001 is the 1 already sent, A1002 is the 1 unconfirmed and A1003
            // goes now, 3 in all.
            QCOMPARE(again.alreadySent, mailed - (r.stopped.contains(QStringLiteral("its document was mailed")) ? 1 : 0));
            QCOMPARE(again.sent + again.alreadySent + again.unconfirmed, 3);
            // Gathers the recipients of both runs of this round. A set drops duplicates, so equal
            // sizes mean that nobody was mailed twice.
            QStringList to;
            for (int m = before + 1; m <= c.mailsReceived(); ++m)
                to << QString::fromUtf8(readBytes(c.mailFile(m, QStringLiteral("env")))).section(QLatin1Char('\n'), 1, 1);
            QCOMPARE(QSet<QString>(to.begin(), to.end()).size(), to.size());
        }
    }

    // Every client mailing logs its row "SENDING" before the mail leaves and
    // then gives it the outcome; a failed send keeps the reason.
    void aMailingIsLoggedBeforeItLeaves()
    {
        RunCompany c;
        // Filled by position, so a field added or moved in DocumentLogRow shifts the values here.
        const DocumentLogRow row{QStringLiteral("A1001"), QStringLiteral("a1001@clients.test"), QStringLiteral("RAVI"),
                                 QStringLiteral("Bill_A1001.pdf"), QString(), QString(), QStringLiteral("Bill"), QString(),
                                 QStringLiteral("NSE"), QStringLiteral("NSE"), QDate(2026, 12, 1), QDate()};
        QStringList atSend;
        // An empty string means success. The function passed in takes the place of the sending, so
        // what it reads from the log is the state at the moment a mail would leave.
        QCOMPARE(mailDocument(c.t.db(), row, [&] { atSend = c.statuses(); }), QString());
        QCOMPARE(atSend, QStringList{QStringLiteral("A1001 SENDING")});
        // The MailError does not reach the caller: its text is returned, and is logged behind the
        // prefix given.
        QCOMPARE(mailDocument(c.t.db(), row, [&] {
                     atSend = c.statuses();
                     throw MailError(QStringLiteral("550 mailbox unavailable"));
                 }, QStringLiteral("FAILED: ")),
                 QStringLiteral("550 mailbox unavailable"));
        // The same document mailed again gets a new row, and the earlier "SEND" row stays as it
        // was.
        QCOMPARE(atSend, (QStringList{QStringLiteral("A1001 SEND"), QStringLiteral("A1001 SENDING")}));
        QCOMPARE(c.statuses(), (QStringList{QStringLiteral("A1001 SEND"), QStringLiteral("A1001 FAILED: 550 mailbox unavailable")}));
    }

    // Without the full SMTP account nothing is read or sent.
    void incompleteSmtpAccountIsRefused()
    {
        RunCompany c;
        // Hides the password RunCompany has set. Being declared later, it is destroyed first and
        // so gives way before the outer environment is undone.
        ScopedEnv noPassword{{"KOVRA_SMTPPASSWORD", QString()}};
        try {
            smtpForRun(c.t.db(), QStringLiteral("BRO"));
            QFAIL("accepted");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Check SMTP Setting, Invalid SMTP Setting !"));
        }
        MailRunRequest r = c.request({});
        r.certificateEntry.clear();
        QVERIFY_THROWS_EXCEPTION(Refusal, checkMailRun(r));
    }

    // The certificate must carry the firm's address; a firm without one is
    // warned too (the run goes on).
    void certificateAddressIsCompared()
    {
        RunCompany c;
        const CertificateEntry cert = RunCompany::store().certificates().first();
        // The result is a text, empty when the addresses agree, and not an exception, which lets a
        // caller warn and carry on.
        QCOMPARE(certificateMailWarning(c.t.db(), cert), QString());
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET CERTMAILID = NULL"));
        QCOMPARE(certificateMailWarning(c.t.db(), cert), QStringLiteral(" Certificate Mail Id And System Mail Id's Are Not Same "));
    }

    // The bulk mailings' message carries the files given, in their order,
    // passing over empty places.
    void bulkMailCarriesUpToThreeFiles_data()
    {
        // Each row needs exactly three entries, with "" for an empty place, because the test
        // passes paths[0] to paths[2] by index.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("attached");
        QTest::newRow("three") << QStringList{"a.pdf", "b.pdf", "c.pdf"} << "a.pdf|b.pdf|c.pdf";
        QTest::newRow("only the third") << QStringList{"", "", "c.pdf"} << "c.pdf";
        QTest::newRow("first and third") << QStringList{"a.pdf", "", "c.pdf"} << "a.pdf|c.pdf";
        QTest::newRow("none") << QStringList{"", "", ""} << "";
    }
    void bulkMailCarriesUpToThreeFiles()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, attached);
        RunCompany c;
        if (!c.startSmtp())
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        QStringList paths;
        for (const QString &f : files) {
            paths << (f.isEmpty() ? QString() : QDir(c.home.path()).filePath(f));
            // 500 bytes of 0xFF are no valid text in UTF-8, so an attachment handled as text would
            // come back changed.
            if (!f.isEmpty())
                writeBytes(paths.last(), f.toLatin1() + QByteArray(500, '\xFF'));
        }
        Email_OutLookExp(c.t.db(), QStringLiteral("a1001@clients.test"), QStringLiteral("Ledger"), QStringLiteral("Body"),
                         paths[0], paths[1], paths[2], QStringLiteral("BRO"));
        // With no files the line must still be there, ending right after "Attachments: ".
        QCOMPARE(QString::fromUtf8(readBytes(c.mailFile(1, QStringLiteral("env")))).section(QLatin1Char('\n'), 3, 3),
                 QStringLiteral("Attachments: ") + attached);
        for (const QString &f : files)
            if (!f.isEmpty())
                QCOMPARE(readBytes(c.mailFile(1, QStringLiteral("att.") + f)), readBytes(QDir(c.home.path()).filePath(f)));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated .moc has to be included at the
// end; without it the program does not link.
KOVRA_TEST(MailRunTest)
#include "MailRunTest.moc"
