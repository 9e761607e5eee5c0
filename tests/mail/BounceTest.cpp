/*
 * Drives the bounce check form and the bounce log against a temporary company database, with a
 * local POP3 server as the mailbox. BounceCompany writes the mail settings and the environment
 * first, the server is then started on the port those settings name, and only then is a form
 * opened and its button clicked. Results are read back three ways: from the messages caught by a
 * ScopedRecorder, from the form's grid and from the BOUNCE_MAIL table. The log test needs no
 * server and puts its bounce rows into that table itself. Where the certificates or a Python
 * server cannot be had, the tests concerned are skipped.
 */
#include "MailFixture.h"
#include "TestMain.h"

#include "mail/BounceLog.h"
#include "mail/Bounces.h"
#include "mail/forms/FrmBounceLog.h"
#include "mail/forms/FrmBouncmail.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "report/Report.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kovra;
using namespace kovra::mail;
using namespace kovra::test;

namespace bouncetest {

// These two are given both to the program, through MSGSETUP and the environment, and to the POP3
// server as the login it is started with, so the two sides agree.
const QString MailboxUser = QStringLiteral("bounces@broker.test");
const QString MailboxPassword = QStringLiteral("pop-secret");

// Member order matters here. The port must be known before the constructor's INSERT, and home must
// exist before env takes its path. On destruction the server stops first, then the environment is
// restored, then the folder is removed.
struct BounceCompany : MailCompany {
    QTemporaryDir home;
    int port = freePort();
    // The password and the CA certificate come from the environment, not from the MSGSETUP row. A
    // nested ScopedEnv can therefore replace the password alone, as the unreadable mailbox test
    // does.
    ScopedEnv env{{"KOVRA_HOME", home.path()},
                  {"KOVRA_SETTINGS", QDir(home.path()).filePath(QStringLiteral("kovra.conf"))},
                  {"KOVRA_POP3PASSWORD", MailboxPassword},
                  {"KOVRA_MAILCAFILE", testPki().caCert}};
    // Not running until startPop3 is called; the log test leaves it so.
    TestServer pop3;

    BounceCompany()
    {
        t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, POP3HOST, POP3USER, POP3PORT, POP3SSL) VALUES "
                               "('127.0.0.1', '127.0.0.1', ?, ?, 'Y')"),
                {MailboxUser, port});
    }
    // Returns false when no Python with ssl is found or the server does not come to listen on the
    // port; callers take that as a reason to skip. The folder holds the messages the mailbox
    // serves.
    bool startPop3(const QString &folder)
    {
        const QString python = pythonWith(QStringLiteral("ssl"));
        return !python.isEmpty()
               && pop3.start(python, {mailFixture(QStringLiteral("pop3_server.py")), QString::number(port), testPki().serverCert,
                                      testPki().serverKey, MailboxUser, MailboxPassword, folder},
                             port);
    }
    // Gives a client a contract note on the day. Without such a row the client's bounce is listed
    // in the grid but not stored.
    void note(const QString &code, const QDate &day)
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, EXCHANGE) VALUES (?, ?, 'NSE')"), {code, day});
    }
};

// The day of the fixture bounces, and the day FrmBounceLog is expected to show when it opens.
const QDate June16(2025, 6, 16);

} // namespace bouncetest

using namespace bouncetest;

class BounceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A skip in initTestCase skips the whole class, so the tests below can rely on the certificate
    // paths.
    void initTestCase()
    {
        if (!testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
    }

    // The mailbox is read over TLS from a real POP3 server; every kind of
    // bounce is recognised with its address, ordinary mail is left out, and
    // only the bounces of clients with a contract note that day are kept,
    // one per client and day.
    void bounceCheckClassifiesAndRecords()
    {
        BounceCompany c;
        if (!c.startPop3(mailFixture(QStringLiteral("bounces"))))
            QSKIP("python3 could not start the local POP3 server");
        c.addClient(QStringLiteral("A1001"), QStringLiteral("Asha Traders"), QStringLiteral("client1@clients.test"));
        c.addClient(QStringLiteral("A1002"), QStringLiteral("Bina Exports"), QStringLiteral("CLIENT2@clients.test"));
        c.addClient(QStringLiteral("A1004"), QStringLiteral("Deepa Nair"), QStringLiteral("client4@clients.test"));
        c.addClient(QStringLiteral("A1005"), QStringLiteral("Esha Shah"), QStringLiteral("client5@clients.test; ops@clients.test"));
        c.addClient(QStringLiteral("A1006"), QStringLiteral("Ravi Client"), QStringLiteral("client6@clients.test"));
        // A1004 is left out on purpose: its bounce is read and shown, but has no contract note to
        // belong to.
        for (const char *code : {"A1001", "A1002", "A1005", "A1006"})
            c.note(QString::fromLatin1(code), June16);
        // A1004 had no note that day: its earlier row of that day goes.
        c.t->exec(QStringLiteral("INSERT INTO {BOUNCE_MAIL} (CODE, SENDDATE, EMAILNO, BOUNCE_TYPE) VALUES ('A1004', ?, 'old', 'x')"),
                  {June16});

        // Must exist before the form, as the constructor itself can show messages; the unreadable
        // mailbox test relies on that too.
        ScopedRecorder rec;
        FrmBouncmail form(c.session);
        QVERIFY(rec.shown.isEmpty());
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text4"))->text(), QString::number(c.port));
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text6"))->text(), QStringLiteral("1"));
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QString()); // never shown
        // click() calls the directly connected handler before it returns, so the message and the
        // grid can be checked straight away.
        form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // All 14 messages are counted, though 13 appear in the grid: the ordinary one is read but
        // is no bounce.
        QCOMPARE(rec.last(), QStringLiteral("The mailbox was read: 14 message(s)"));

        // Each entry is the date shown, the failed address and the type number. Types 1 and 7 are
        // for the same client, at 07:05:09 PM and 08:30:00 PM, so type 7 is the one that must be
        // stored. Types 3 and 11 have no address and can match no client.
        const QList<QStringList> expected = {
            {"16-06-2025 07:05:09 PM", "Client1@Clients.test", "1"}, {"16-06-2025 10:12:00 AM", "client2@clients.test", "2"},
            {"16-06-2025 10:13:00 AM", "", "3"},                     {"16-06-2025 10:14:00 AM", "client4@clients.test", "4"},
            {"16-06-2025 10:15:00 AM", "client5@clients.test", "5"}, {"16-06-2025 10:16:00 AM", "client6@clients.test", "6"},
            {"16-06-2025 08:30:00 PM", "client1@clients.test", "7"}, {"16-06-2025 10:18:00 AM", "client8@clients.test", "8"},
            {"16-06-2025 10:19:00 AM", "client9@clients.test", "9"}, {"16-06-2025 10:20:00 AM", "client10@clients.test", "10"},
            {"16-06-2025 10:21:00 AM", "", "11"},                    {"16-06-2025 10:22:00 AM", "client12@clients.test", "12"},
            {"16-06-2025 10:23:00 AM", "client13@clients.test", "13"}};
        auto *grid = form.findChild<ui::Grid *>(QStringLiteral("Grid1"));
        // Data starts at row 1, after row 0, and one more row follows it: 13 bounces give 15 rows,
        // and a grid without bounces has 2.
        QCOMPARE(grid->rows(), int(expected.size()) + 2);
        for (int i = 0; i < expected.size(); ++i) {
            const int row = i + 1;
            QCOMPARE(grid->cellText(row, 1), expected[i][0]);
            QCOMPARE(grid->cellText(row, 2), expected[i][1]);
            QCOMPARE(grid->cellText(row, 5), bounceTypeText(expected[i][2].toInt()));
        }
        QCOMPARE(grid->cellText(3, 4), QStringLiteral("Undeliverable mail"));
        QCOMPARE(grid->cellText(13, 4), QStringLiteral("Email address change notification")); // an encoded subject

        // A1001: the later of its two bounces; A1002 matched without regard
        // to case; A1005 holds two addresses in one value: not matched.
        QStringList stored;
        auto q = c.t->query(QStringLiteral("SELECT CODE, SENDDATE, EMAILNO, BOUNCE_TYPE, BOUNCE_MAIL, BOUNCE_SUBJECT "
                                           "FROM {BOUNCE_MAIL} ORDER BY CODE"));
        // The stored type is the full text, so the number is cut out before the first full stop: "
        // 6. Auto-Reply/Out-of-Office email." gives "6".
        while (q.next())
            stored << q.text(0) + QLatin1Char(' ') + q.date(1).toString(QStringLiteral("dd-MM-yyyy")) + QLatin1Char(' ')
                          + q.text(2) + QLatin1Char(' ') + q.text(3).section(QLatin1Char('.'), 0, 0).trimmed();
        // The row put in for A1004 is gone and nothing replaces it, although its bounce is in the
        // grid.
        QCOMPARE(stored, (QStringList{"A1001 16-06-2025 client1@clients.test 7", "A1002 16-06-2025 client2@clients.test 2",
                                      "A1006 16-06-2025 client6@clients.test 6"}));
        // Reading the mailbox again leaves the same rows.
        form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // Still three rows and not six: a second read replaces the day's rows instead of adding to
        // them.
        QCOMPARE(c.count(QStringLiteral("{BOUNCE_MAIL}")), qint64(3));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // A mailbox that cannot be read says why and records nothing; without
    // encryption the password is never sent; without settings the form says so.
    void unreadableMailboxIsReported()
    {
        BounceCompany c;
        if (!c.startPop3(mailFixture(QStringLiteral("bounces"))))
            QSKIP("python3 could not start the local POP3 server");
        ScopedRecorder rec;
        {
            // Overrides the password set by BounceCompany until the end of this block, then puts
            // it back. The form is built inside the block, so it sees the wrong password whether
            // it reads it at opening or at the click.
            ScopedEnv wrong{{"KOVRA_POP3PASSWORD", QStringLiteral("wrong")}};
            FrmBouncmail form(c.session);
            form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            QVERIFY2(rec.last().startsWith(QStringLiteral("The mailbox could not be read")), qPrintable(rec.last()));
            // The message must not give away the password that was tried.
            QVERIFY(!rec.last().contains(QStringLiteral("wrong")));
            QCOMPARE(form.findChild<ui::Grid *>(QStringLiteral("Grid1"))->rows(), 2);

            // Text6 shows 1 when POP3SSL is Y; emptying it asks for a connection without
            // encryption.
            form.findChild<QLineEdit *>(QStringLiteral("Text6"))->setText(QString());
            form.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            QVERIFY2(rec.last().contains(QStringLiteral("encrypted")), qPrintable(rec.last()));
        }
        // With the settings row gone the form complains on opening, before a click. The recorder
        // is cleared so that it holds just those messages.
        c.t->exec(QStringLiteral("DELETE FROM {MSGSETUP}"));
        rec.clear();
        FrmBouncmail empty(c.session);
        QCOMPARE(rec.texts(), (QStringList{"POP3 Setting Not Completed", "POP3 Setting Not Configured"}));
    }

    // The known types run from 1 to 13, so 0, 14 and -1 lie just outside and get the same text.
    void typeTextsAndDates()
    {
        QCOMPARE(bounceTypeText(0), QStringLiteral("Unknown Error"));
        QCOMPARE(bounceTypeText(14), QStringLiteral("Unknown Error"));
        QCOMPARE(bounceTypeText(-1), QStringLiteral("Unknown Error"));
        QCOMPARE(bounceTypeText(6), QStringLiteral(" 6. Auto-Reply/Out-of-Office email."));
        // Type 0 marks a message that is no bounce, which is what keeps it out of the grid.
        QCOMPARE(classifyMessage(readBytes(mailFixture(QStringLiteral("bounces/14_ordinary.eml")))).type, 0);
    }

    // The log of a range of days, both ends included, of one client or all,
    // each bounce once whatever the number of exchanges.
    void bounceLogReport()
    {
        BounceCompany c;
        c.addClient(QStringLiteral("A1001"), QStringLiteral("Asha Traders"), QStringLiteral("client1@clients.test"));
        c.addClient(QStringLiteral("A1002"), QStringLiteral("Bina Exports"), QStringLiteral("client2@clients.test"));
        // One row lies on each end of the first range, one a day after it, and one inside it for
        // X999, who is not a client.
        for (const auto &[code, day] : {std::pair{"A1001", QDate(2025, 6, 1)}, {"A1002", QDate(2025, 6, 16)},
                                        {"A1001", QDate(2025, 6, 17)}, {"X999", QDate(2025, 6, 10)}})
            c.t->exec(QStringLiteral("INSERT INTO {BOUNCE_MAIL} (CODE, SENDDATE, EMAILNO, BOUNCE_TYPE) VALUES (?, ?, 'x@y.test', ?)"),
                      {QString::fromLatin1(code), day, bounceTypeText(1)});
        // Runs the report and keeps just the client codes, in the report's own order; the column
        // is found by name, not by position.
        auto rows = [&](const QString &from, const QString &to, const QString &client) {
            const auto r = report::Report::run(c.t.db(), mail::bounceLogReport(c.t.db(), from, to, client));
            QStringList out;
            const auto &table = r->table();
            for (const auto &row : table.rows)
                out << row.value(table.indexOf(QStringLiteral("CODE"))).toString();
            return out;
        };
        // X999's row of 10 June is in the range but is not reported, as no such client exists. The
        // company has two exchange rows in CUPARA, which must not double the bounces.
        QCOMPARE(rows(QStringLiteral("01-06-2025"), QStringLiteral("16-06-2025"), QString()), (QStringList{"A1001", "A1002"}));
        QCOMPARE(rows(QStringLiteral("01-06-2025"), QStringLiteral("30-06-2025"), QStringLiteral("A1001")),
                 (QStringList{"A1001", "A1001"}));
        // A range that ends before it starts gives an empty log, not a refusal.
        QCOMPARE(rows(QStringLiteral("30-06-2025"), QStringLiteral("01-06-2025"), QString()), QStringList());
        const auto layout = mail::bounceLogReport(c.t.db(), QStringLiteral("01-06-2025"), QStringLiteral("16-06-2025"), QString());
        QCOMPARE(layout.text(QStringLiteral("COMPANY")), QStringLiteral("Broker Firm Ltd"));
        QCOMPARE(layout.text(QStringLiteral("datefrm")), QStringLiteral("From 01-06-2025   to   16-06-2025 "));
        // February has no 31st day, so the date is refused before a report is made.
        QVERIFY_THROWS_EXCEPTION(Refusal, mail::bounceLogReport(c.t.db(), QStringLiteral("31-02-2025"), QString(), QString()));

        // The form: today's range at opening; an unknown client is refused and the box emptied.
        ScopedRecorder rec;
        FrmBounceLog form(c.session);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("16-06-2025"));
        auto *client = form.findChild<QLineEdit *>(QStringLiteral("Text3"));
        // The focus events are sent by hand, so the check does not depend on the window system
        // making the form active. They live on the stack and can be sent again, since sendEvent
        // does not take ownership.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason), out(QEvent::FocusOut, Qt::TabFocusReason);
        auto typeCode = [&](const QString &code) {
            QApplication::sendEvent(client, &in);
            client->clear();
            QTest::keyClicks(client, code);
            QApplication::sendEvent(client, &out);
        };
        // A code typed in small letters ends up in capitals, and the client's name is filled in.
        typeCode(QStringLiteral("a1002"));
        QCOMPARE(client->text(), QStringLiteral("A1002"));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Bina Exports"));
        typeCode(QStringLiteral("x999"));
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code"));
        QCOMPARE(client->text(), QString());
    }
};

KOVRA_TEST(BounceTest)
#include "BounceTest.moc"
