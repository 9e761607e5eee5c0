/*
 * Runs the mailing of welcome letters against a local SMTP server and checks the reported counts,
 * the mails the server kept, the PDFs on disk and the log table. WelcomeCompany holds the
 * database, a temporary home folder and the server; a mailing test builds one, starts the server
 * and then calls sendWelcomeLetters or clicks the form's button. The log table links one run to
 * the next, since its status decides whether a client is mailed again. The tests of the half-given
 * range and of the listing need no server.
 */
#include "../mail/MailFixture.h"
#include "TestMain.h"

#include "clients/WelcomeLetter.h"
#include "clients/forms/FrmClientProfile.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "report/Report.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

using namespace kovra;
using namespace kovra::clients;
using namespace kovra::test;

namespace {

// The server is started with this user and password and the mail settings carry the same pair, so
// the two must change together.
const QString SmtpUser = QStringLiteral("backoffice@broker.test");
const QString SmtpPassword = QStringLiteral("smtp-secret");

// Clients introduced in December: W1 and W3 with an address and MCX
// settings, W3 with two open slabs; W2 without an address; W4 with an
// address but no settings; W9 introduced in November.
struct WelcomeCompany {
    TestDb t;
    QTemporaryDir home;
    // Members are initialised in the order they are declared, so home has to stand before inbox,
    // which is built from its path.
    QString inbox = QDir(home.path()).filePath(QStringLiteral("inbox"));
    // Picked once per company and used by the server and the settings alike. A server stopped and
    // started again within a test is thus found at the same port.
    int port = freePort();
    TestServer smtp;
    db::Database &db() { return t.db(); }

    WelcomeCompany()
    {
        QDir().mkpath(inbox);
        client("W1", "Asha Traders", "w1@clients.test", QDate(2026, 12, 2));
        client("W2", "Bina Exports", "", QDate(2026, 12, 3));
        client("W3", "Chetan Co", "w3@clients.test", QDate(2026, 12, 4));
        client("W4", "Deepa Nair", "w4@clients.test", QDate(2026, 12, 5));
        // 30 November is one day before the range that request() asks for, so this client tests
        // its lower edge.
        client("W9", "Earlier Ltd", "w9@clients.test", QDate(2026, 11, 30));
        // W2 and W9 get settings too: W2 goes unmailed for want of an address and W9 because of
        // its date, not for missing settings.
        for (const char *c : {"W1", "W2", "W3", "W9"})
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE, STAMPDUTYAPPLIED) VALUES (?, 'MCX', ?, 'Y')"),
                      {QString::fromLatin1(c), QString(QStringLiteral("U") + QLatin1String(c))});
        slab("W1", "AllTyp", "0.0002");
        slab("W3", "AllTyp", "0.0003");
        // The second slab has a rate of its own, so a letter or listing that took the wrong slab
        // would show 0.0004 instead of 0.0003.
        slab("W3", "FUTCUR", "0.0004");
        // The blanks around the footer are deliberate: the mail body is expected to carry it
        // trimmed.
        db().exec(QStringLiteral("INSERT INTO {REPORTMSG} (REPORTTYPE, REPORTFOOTER) VALUES ('Welcome Letter', '  Welcome aboard.  ')"));
    }
    void client(const char *code, const char *name, const char *mail, const QDate &introduced)
    {
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, EMAILNO, INTRODATE, ACTIVEFLAG) VALUES (?, ?, ?, ?, '01')"),
                  {QString::fromLatin1(code), QString::fromLatin1(name), QString::fromLatin1(mail), introduced});
    }
    void slab(const char *code, const char *instrument, const char *brok)
    {
        // The slab runs from April 2026 to the end of 2050 and so covers the December range and
        // the fixed clock. The rate goes from text to Decimal without passing through a double.
        db().exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_INSTRUMENT, SLB_BROKTYPE, SLBFROM, SLBTO, FIXEDBROK) "
                                 "VALUES (?, 'MCX', ?, 'NN', ?, ?, ?)"),
                  {QString::fromLatin1(code), QString::fromLatin1(instrument), QDate(2026, 4, 1), QDate(2050, 12, 31),
                   QVariant::fromValue(Decimal::fromString(QString::fromLatin1(brok)))});
    }
    bool startSmtp(bool refuse)
    {
        // The handler gets these by position, so their order counts; "refuse" comes fourth. When
        // the server cannot be started the result is false, which most callers turn into a skipped
        // test.
        QStringList args{inbox, SmtpUser, SmtpPassword};
        if (refuse)
            args << QStringLiteral("refuse");
        return smtp.startSmtp(port, SmtpTls::StartTls, QStringLiteral("smtp_auth_sink.AuthSaveHandler"), args);
    }
    MailSettings settings() const
    {
        MailSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        s.user = SmtpUser;
        s.password = SmtpPassword;
        s.sender = SmtpUser;
        // The server speaks StartTLS in these tests, so the client is given the certificate
        // authority the tests made for themselves.
        s.caFile = testPki().caCert;
        s.timeoutSeconds = 20;
        return s;
    }
    WelcomeRequest request() const
    {
        // No first code is set, so the run takes in the clients of the whole month; the test of
        // the refusing server narrows it to W1.
        return {{QStringLiteral("MCX"), QDate(2026, 12, 1), QDate(2026, 12, 31)}, home.path(), QStringLiteral("OPER")};
    }
    QStringList log()
    {
        QStringList out;
        auto q = db().query(QStringLiteral("SELECT PAR_CODE, STATUS FROM {WELCOMELETTER_LOG} ORDER BY PAR_CODE, SENDDATE"));
        while (q.next())
            out << q.text(0) + QLatin1Char(' ') + q.text(1);
        return out;
    }
    // Recipient and attachment of every mail the server kept.
    QStringList received()
    {
        QStringList out;
        for (const QString &env : QDir(inbox).entryList({QStringLiteral("mail*.env")}, QDir::Files, QDir::Name)) {
            // Cutting the four characters of ".env" leaves the name the files of one mail share:
            // mail1.env gives mail1, whose attachments are named mail1.att. followed by their own
            // file name.
            const QString base = env.left(env.size() - 4);
            // The recipient is on the second line. value() gives an empty string if that line is
            // missing, so a malformed file fails the comparison instead of stopping the program.
            const QStringList lines = QString::fromUtf8(readBytes(QDir(inbox).filePath(env))).split(QLatin1Char('\n'));
            const QStringList files = QDir(inbox).entryList({base + QStringLiteral(".att.*")}, QDir::Files);
            out << lines.value(1) + QLatin1Char(' ') + files.join(QLatin1Char(',')).remove(base + QStringLiteral(".att."));
        }
        // Sorted by recipient, so the tests do not depend on the order in which the letters went
        // out.
        out.sort();
        return out;
    }
};

QString pdfText(const QString &path)
{
    QProcess p;
    // The last "-" sends the text to standard output. If the tool fails the result is empty, so a
    // check that some text is absent needs another beside it for text that must be there.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class WelcomeLetterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, including the tests that need neither
        // certificates nor pdftotext.
        if (!testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
    }
    void init() { db::Clock::setFixed(QDateTime(QDate(2027, 1, 4), QTime(11, 0))); }
    // Qt Test calls this after a failed test too, so a fixed time is not carried past the test
    // that set it.
    void cleanup() { db::Clock::setFixed({}); }

    // One PDF per client with an address, in the dated folder, readable by
    // its owner only and naming the client; the true counts; a second run
    // mails nobody again.
    void mailsOnePdfPerClientWithAnAddress()
    {
        WelcomeCompany c;
        if (!c.startSmtp(false))
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        WelcomeResult r = sendWelcomeLetters(c.db(), c.request(), c.settings());
        // W1, W3 and W4 are mailed and W2 lacks an address. W9 lies outside the range and appears
        // in none of the counts.
        QCOMPARE(r.message(), QStringLiteral("3 mailed, 0 failed, 1 without address"));
        // The folder is named after the first day of the range, 1 December 2026, not after the
        // fixed clock, which stands at 4 January 2027.
        QCOMPARE(r.folder, QDir(c.home.path()).filePath(QStringLiteral("01122026")));
        QCOMPARE(c.received(), (QStringList{"w1@clients.test Client_Profile_W1.pdf", "w3@clients.test Client_Profile_W3.pdf",
                                            "w4@clients.test Client_Profile_W4.pdf"}));
        QCOMPARE(c.log(), (QStringList{"W1 SENT", "W2 NO ADDRESS", "W3 SENT", "W4 SENT"}));
        // Either line ending is accepted, as the check is about the text and its blank lines.
        const QString body = QString::fromUtf8(readBytes(QDir(c.inbox).filePath(QStringLiteral("mail1.body"))));
        QVERIFY2(body.startsWith(QStringLiteral("Dear Client, \r\n\r\nWelcome aboard.\r\n\r\n\r\n"))
                     || body.startsWith(QStringLiteral("Dear Client, \n\nWelcome aboard.\n\n\n")),
                 qPrintable(body));

        const QString w3 = QDir(r.folder).filePath(QStringLiteral("Client_Profile_W3.pdf"));
        // Masking with the two read bits must leave nothing; the owner's own bits are not looked
        // at.
        QCOMPARE(QFileInfo(w3).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
        const QString text = pdfText(w3);
        QVERIFY2(text.contains(QLatin1String("Chetan Co")) && text.contains(QLatin1String("0.0003"))
                     && !text.contains(QLatin1String("0.0004")),
                 qPrintable(text));
        // No settings on the exchange: the letter still carries the client's particulars.
        const QString w4 = pdfText(QDir(r.folder).filePath(QStringLiteral("Client_Profile_W4.pdf")));
        QVERIFY2(w4.contains(QLatin1String("Deepa Nair")) && w4.contains(QLatin1String("Not set up on MCX")), qPrintable(w4));

        // W1, W3 and W4 are logged as SENT and are passed over. W2 is logged as well, but NO
        // ADDRESS does not count as mailed, so it is tried and counted again.
        r = sendWelcomeLetters(c.db(), c.request(), c.settings());
        QCOMPARE(r.message(), QStringLiteral("0 mailed, 0 failed, 1 without address, 3 mailed before (not mailed again)"));
        QCOMPARE(c.received().size(), 3);
    }

    // A letter a stopped run left "SENDING" may have reached the client: it
    // is not mailed again.
    void aLetterLeftSendingIsNotMailedAgain()
    {
        WelcomeCompany c;
        if (!c.startSmtp(false))
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        c.db().exec(QStringLiteral("INSERT INTO {WELCOMELETTER_LOG} (PAR_CODE, EMAILNO, STATUS) VALUES ('W3', 'w3@clients.test', 'SENDING')"));
        const WelcomeResult r = sendWelcomeLetters(c.db(), c.request(), c.settings());
        // W1 and W4 are mailed, W2 has no address and W3 is held back by its SENDING row: four
        // clients in range, four counted.
        QCOMPARE(r.message(), QStringLiteral("2 mailed, 0 failed, 1 without address, 1 mailed before (not mailed again)"));
        QCOMPARE(c.received(), (QStringList{"w1@clients.test Client_Profile_W1.pdf", "w4@clients.test Client_Profile_W4.pdf"}));
    }

    // A refusing server: every letter logged as failed, none as sent, and a
    // later run mails them.
    void aRefusingServerIsLoggedAsFailures()
    {
        WelcomeCompany c;
        if (!c.startSmtp(true))
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        WelcomeRequest one = c.request();
        // With the first code alone the run covers just W1, as the count of none without address
        // shows: W2 is not reached.
        one.choice.firstCode = QStringLiteral("W1");
        WelcomeResult r = sendWelcomeLetters(c.db(), one, c.settings());
        // The first line holds the counts; what may follow it is not compared here.
        QCOMPARE(r.message().section(QLatin1Char('\n'), 0, 0), QStringLiteral("0 mailed, 1 failed, 0 without address"));
        QVERIFY(r.problems.value(0).startsWith(QStringLiteral("W1: ")));
        QCOMPARE(c.log(), QStringList{"W1 FAILED"});
        QCOMPARE(c.received().size(), 0);
        // The second server accepts mail on the same port. The FAILED row does not hold the letter
        // back, unlike SENT or SENDING.
        c.smtp.stop();
        QVERIFY(c.startSmtp(false));
        r = sendWelcomeLetters(c.db(), one, c.settings());
        QCOMPARE(r.message(), QStringLiteral("1 mailed, 0 failed, 0 without address"));
    }

    // The form: the exchange and year from the parameters, the run's counts as its message.
    void theFormMailsAndSaysHowMany()
    {
        WelcomeCompany c;
        if (!c.startSmtp(false))
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        c.db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO) VALUES ('MCX', ?, ?), ('NSE', NULL, NULL)"),
                    {QDate(2026, 4, 1), QDate(2027, 3, 31)});
        c.db().exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT) VALUES ('127.0.0.1', ?, ?)"), {SmtpUser, c.port});
        // The form is given no mail settings directly: host, user and port come from the MSGSETUP
        // row above, password and CA file from these variables. They have to be set before the
        // button is clicked.
        ScopedEnv env{{"KOVRA_HOME", c.home.path()},
                      {"KOVRA_SETTINGS", QDir(c.home.path()).filePath(QStringLiteral("kovra.conf"))},
                      {"KOVRA_SMTPPASSWORD", SmtpPassword},
                      {"KOVRA_MAILCAFILE", testPki().caCert}};
        Session session;
        // The form works on a second connection to the same database, while the test goes on using
        // its own.
        session.con3 = c.t.openAnother();
        session.CompanyName = QStringLiteral("BROKER FIRM");
        session.LoginUser = QStringLiteral("OPER");
        ScopedRecorder rec;
        FrmClientProfile form(session);
        form.show();
        QCOMPARE(form.findChild<QComboBox *>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("MCX"));
        // The box starts with the first day of the financial year in the MCX row; the next two
        // lines narrow the range to December.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("01-04-2026"));
        form.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("01-12-2026"));
        form.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("31-12-2026"));
        form.findChild<QPushButton *>(QStringLiteral("Command7"))->click();
        QCOMPARE(rec.last(), QStringLiteral("3 mailed, 0 failed, 1 without address"));
        // The message must appear with no transaction open, or rows could stay locked until the
        // user answers it.
        QCOMPARE(rec.shown.last().openTransactions, 0);
        QCOMPARE(c.received().size(), 3);
    }

    void halfARangeIsRefused()
    {
        WelcomeCompany c;
        WelcomeRequest r = c.request();
        // The first day stays set and the last becomes a null date.
        r.choice.to = QDate();
        QVERIFY_THROWS_EXCEPTION(Refusal, sendWelcomeLetters(c.db(), r, c.settings()));
        // An empty log shows that the refusal came before any client was recorded, even W2, who
        // would need no server.
        QVERIFY(c.log().isEmpty());
    }

    // The listing: one row per client with settings and the standard slab, whatever its other slabs.
    void profileListing()
    {
        WelcomeCompany c;
        const report::ReportTable t = report::fetch(c.db(), clientProfileReport({QStringLiteral("MCX"), QDate(2026, 12, 1), QDate(2026, 12, 31)}));
        QStringList rows;
        // A row becomes its code, its rate and the flags for NSE, MCX and BSE run together, so NYN
        // means MCX alone.
        for (const QVariantList &row : t.rows)
            rows << row.value(0).toString() + QLatin1Char(' ') + Decimal::fromVariant(row.value(t.indexOf(QStringLiteral("FIXEDBROK")))).toString()
                        + QLatin1Char(' ') + row.value(t.indexOf(QStringLiteral("AC_NSE"))).toString()
                        + row.value(t.indexOf(QStringLiteral("AC_MCX"))).toString() + row.value(t.indexOf(QStringLiteral("AC_BSE"))).toString();
        // W2 and W9 have settings but no slab and W4 has neither, which leaves two rows.
        QCOMPARE(rows, (QStringList{"W1 0.0002 NYN", "W3 0.0003 NYN"}));

        // An installation's layout file replaces the built-in look, fed the same rows.
        ScopedEnv env{{"KOVRA_HOME", c.home.path()}};
        // KOVRA_HOME has to point to this folder before the report is asked for, as the layout is
        // looked up there.
        writeBytes(QDir(c.home.path()).filePath(QStringLiteral("DavClientProfile.rpt")),
                   R"({"name": "OWN", "title": "Our Clients", "columns": [{"field": "PAR_CODE", "caption": "Code", "width": 10}]})");
        const report::ReportLayout own = clientProfileReport({QStringLiteral("MCX")});
        QCOMPARE(own.title, QStringLiteral("Our Clients"));
        QCOMPARE(report::fetch(c.db(), own).rows.size(), 2);
    }
};

KOVRA_TEST(WelcomeLetterTest)
#include "WelcomeLetterTest.moc"
