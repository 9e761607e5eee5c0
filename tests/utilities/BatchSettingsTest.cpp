/*
 * Checks how the batch settings of each exchange are shown, saved and refused, and that the FTP
 * account check keeps the log-in off plain connections. The window tests open the form through the
 * registry, work its boxes through kit() and put a callback in place of the account check, so they
 * need no network; a recorder collects the messages and gives the answers. Results are read back
 * from the table and, for the password, from the settings file named by KOVRA_SETTINGS, which is
 * why an OwnSettings lives through both tests that save. The last test calls the real account
 * check against a small server on its own thread.
 */
#include "TestMain.h"
#include "UtilitiesFixture.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "ui/FormRegistry.h"
#include "utilities/BatchSettings.h"
#include "utilities/forms/Batch_Setting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace kovra;
using namespace kovra::utilities;

namespace batchsettingstest {

// A settings file of the test's own, readable by its owner only.
struct OwnSettings {
    // Declared before file, whose initializer uses it: members are built in the order they are
    // declared.
    QTemporaryDir home;
    QString file = home.filePath(QStringLiteral("kovra.conf"));
    OwnSettings() { qputenv("KOVRA_SETTINGS", file.toUtf8()); }
    // Runs before the members are destroyed, so the variable is gone before the folder it points
    // into is deleted.
    ~OwnSettings() { qunsetenv("KOVRA_SETTINGS"); }
};

// The twelve flags follow EXCH in the order of the window's boxes Check1 to Check12: IMP_TRADE is
// Check1, CALC_BROK is Check4, OPT_MTM is Check12. The expected rows below rely on this order.
const QString Select = QStringLiteral(
    "SELECT EXCH, IMP_TRADE, IMP_CLOS, IMP_MARGIN, CALC_BROK, CALC_BILL, CALC_MARGIN, CALC_CONT, IMP_POS, CONT_HTML, CALC_SCH, "
    "NEW_BILL, OPT_MTM, CUFTP_USER, CUFTP_PWD, CUFTP_HOST, MEMBERID, PATH, CONT_HTML_PATH FROM {CUBATCH_PATH}");

// The MCX row an earlier version saved: some flags null, the password in
// plain text; and an NSE row that no save of MCX may touch.
void earlierRows(db::Database &db)
{
    // Flags come as 1, 0, NULL, the text '1' or not set at all, so loading has to cope with each
    // of these forms. Those that are on here are the first, fourth, seventh and ninth.
    db.exec(QStringLiteral("INSERT INTO {CUBATCH_PATH} (EXCH, IMP_TRADE, IMP_CLOS, IMP_MARGIN, CALC_BROK, CALC_CONT, CONT_HTML, "
                           "OPT_MTM, CUFTP_USER, CUFTP_PWD, CUFTP_HOST, MEMBERID, PATH) "
                           "VALUES ('MCX', 1, 0, NULL, 1, 1, '1', NULL, 'ftpu', 'oldpw', 'ftp.example.in', 'M001', '/data/mcx')"));
    db.exec(QStringLiteral("INSERT INTO {CUBATCH_PATH} (EXCH, IMP_TRADE, CUFTP_USER) VALUES ('NSE', 1, 'nseu')"));
}

// The holder owns the window and the returned pointer is only a view of it, null if the registry
// gave a form of another type.
Batch_Setting *openFromMenu(test::UtilityCompany &c, std::unique_ptr<QWidget> &holder)
{
    holder.reset(ui::formFor(QStringLiteral("m_batchsetting"))(c.session, nullptr));
    return qobject_cast<Batch_Setting *>(holder.get());
}

void choose(Batch_Setting &w, const QString &exchange)
{
    auto *combo = w.kit().as<QComboBox>(QStringLiteral("Combo1"));
    const int i = combo->findText(exchange);
    combo->setCurrentIndex(i);
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so it is
    // emitted by hand. The exchange must be in the list, or the index is -1.
    Q_EMIT combo->activated(i);
}

// Gives the numbers of the ticked boxes in rising order, so a whole state compares as a list such
// as 1, 4, 7, 9.
QStringList checked(Batch_Setting &w)
{
    QStringList on;
    for (int i = 1; i <= 12; ++i)
        if (w.kit().checked(QStringLiteral("Check%1").arg(i)))
            on << QString::number(i);
    return on;
}

// A plain FTP server, without TLS, for one connection: it greets, refuses
// AUTH and would accept any log-in. Records every command it was sent.
struct PlainFtpServer {
    // Filled by the server's thread without a lock, so it may be read only after that thread has
    // been joined.
    QStringList commands;
    quint16 port = 0;
    std::thread thread;
    std::atomic<bool> listening{false};

    void start()
    {
        // The server and its socket are created inside the thread because Qt network objects have
        // to be used in the thread they belong to.
        thread = std::thread([this] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost);
            port = server.serverPort();
            // Set after port: the atomic store makes the port number visible to the thread that
            // sees the flag.
            listening = true;
            // A client that never comes ends the thread after a minute, so the join cannot hang
            // for good.
            if (!server.waitForNewConnection(60000))
                return;
            QTcpSocket *s = server.nextPendingConnection();
            auto reply = [&](const char *text) {
                s->write(text);
                // This thread runs no event loop, so the bytes have to be pushed out here.
                s->waitForBytesWritten(1000);
            };
            reply("220 ready\r\n");
            while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(60000)) {
                // One arrival may carry several commands or only part of one; only complete lines
                // are taken, the rest waits for the next read.
                while (s->canReadLine()) {
                    const QString line = QString::fromLatin1(s->readLine()).trimmed();
                    // Keeps the verb alone, in upper case: "user u" is recorded as USER.
                    commands << line.section(QLatin1Char(' '), 0, 0).toUpper();
                    // Log-in is accepted on purpose: a client that goes on without TLS then meets
                    // no obstacle, and its USER and PASS appear in the record.
                    if (line.startsWith(QLatin1String("USER"), Qt::CaseInsensitive))
                        reply("331 password\r\n");
                    else if (line.startsWith(QLatin1String("PASS"), Qt::CaseInsensitive))
                        reply("230 logged in\r\n");
                    else if (line.startsWith(QLatin1String("QUIT"), Qt::CaseInsensitive))
                        reply("221 bye\r\n");
                    else
                        reply("502 not implemented\r\n");
                }
            }
        });
        // start() returns only once the server listens, so the caller can use port straight away.
        while (!listening)
            std::this_thread::yield();
    }
    ~PlainFtpServer()
    {
        // Destroying a thread that is still joinable ends the program. After a join made by the
        // test itself this does nothing.
        if (thread.joinable())
            thread.join();
    }
};

} // namespace batchsettingstest
using namespace batchsettingstest;

class BatchSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The window opens from the Utilities menu on the session's exchange with
    // the database's date; Save/Update replaces that exchange's row only, with
    // each flag 0 or 1 and the texts as typed; the plain password of an
    // earlier version is moved into the protected settings and leaves the
    // row. Choosing an exchange without a row clears the boxes but the date.
    void settingsAreShownAndSavedPerExchange()
    {
        test::UtilityCompany c;
        OwnSettings settings;
        earlierRows(c.db());
        // Taken before the window opens, to show at the end of the first save that the other
        // exchange's row is unchanged.
        const QStringList nse = test::rowsOf(c.db(), Select + QStringLiteral(" WHERE EXCH = 'NSE'"));
        ScopedRecorder rec;
        std::unique_ptr<QWidget> holder;
        Batch_Setting *w = openFromMenu(c, holder);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Batch_Setting "));
        auto &k = w->kit();
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("MCX"));
        QCOMPARE(k.text(QStringLiteral("Text6")), QStringLiteral("14-06-2024"));
        QCOMPARE(checked(*w), (QStringList{"1", "4", "7", "9"}));
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("ftpu"));
        QCOMPARE(k.text(QStringLiteral("Text4")), QStringLiteral("ftp.example.in"));
        QCOMPARE(k.text(QStringLiteral("Text2")), QStringLiteral("/data/mcx"));
        auto *password = k.as<QLineEdit>(QStringLiteral("Text3"));
        QCOMPARE(password->text(), QString());
        QVERIFY(!password->placeholderText().isEmpty()); // a password is stored, never shown
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        QStringList tried;
        // Stands in for the account check and notes what it was given. Its false answer makes the
        // window ask whether to save anyway; no answer is queued in the recorder, and the save
        // goes on.
        w->setConnectionCheck([&](const QString &h, const QString &u, const QString &p) {
            tried << h + QLatin1Char('/') + u + QLatin1Char('/') + p;
            return false;
        });
        k.setChecked(QStringLiteral("Check1"), false);
        k.setChecked(QStringLiteral("Check12"), true);
        k.setText(QStringLiteral("Text5"), QStringLiteral("M002"));
        // Text that a shell would act on must come back from the table exactly as typed.
        k.setText(QStringLiteral("Text7"), QStringLiteral("/data/html; rm -rf x"));
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        // The password box was left empty, yet the check got the stored oldpw: an empty box means
        // the password already on file.
        QCOMPARE(tried, QStringList{QStringLiteral("ftp.example.in/ftpu/oldpw")});
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Invalid FTP Connection Detail\n\nSave the settings anyway?"),
                                           QStringLiteral("Successfully Saved")}));
        // No message may appear while a transaction is open, or the database would stay locked
        // until the user answers.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        // Check1 was cleared and Check12 ticked, so the first flag is now 0 and the last 1, while
        // the fourth, seventh and ninth stay 1. The nulls have become 0, and the column after ftpu
        // no longer holds the password.
        QCOMPARE(test::rowsOf(c.db(), Select + QStringLiteral(" WHERE EXCH = 'MCX'")),
                 QStringList{QStringLiteral("MCX|0|0|0|1|0|0|1|0|1|0|0|1|ftpu|-|ftp.example.in|M002|/data/mcx|/data/html; rm -rf x")});
        QCOMPARE(test::rowsOf(c.db(), Select + QStringLiteral(" WHERE EXCH = 'NSE'")), nse);
        QCOMPARE(Settings::secret(batchPasswordSetting(QStringLiteral("MCX")), c.session.CompPrefix), QStringLiteral("oldpw"));
        QVERIFY(Settings::fileIsOwnerOnly());

        // a second save keeps one row; a typed password replaces the stored one
        rec.clear();
        // Succeeds only for the newly typed password, so the message "FTP Connected" also proves
        // that the box wins over the stored one.
        w->setConnectionCheck([](const QString &, const QString &, const QString &p) { return p == QLatin1String("new8pass"); });
        password->setText(QStringLiteral("new8pass"));
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("FTP Connected"), QStringLiteral("Successfully Saved")}));
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBATCH_PATH} WHERE EXCH = 'MCX'")).toInt(), 1);
        QCOMPARE(Settings::secret(batchPasswordSetting(QStringLiteral("MCX")), c.session.CompPrefix), QStringLiteral("new8pass"));

        choose(*w, QStringLiteral("NSE"));
        QCOMPARE(checked(*w), QStringList{"1"});
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("nseu"));
        QCOMPARE(k.text(QStringLiteral("Text5")), QString());
        // The hint for a stored password belongs to MCX and has to go when an exchange without one
        // is chosen.
        QVERIFY(password->placeholderText().isEmpty());
        // Added to the session and to the list alike; the table has no row for it.
        c.session.exchanges << QStringLiteral("BSE");
        k.as<QComboBox>(QStringLiteral("Combo1"))->addItem(QStringLiteral("BSE"));
        choose(*w, QStringLiteral("BSE"));
        QCOMPARE(checked(*w), QStringList());
        for (const char *box : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text7"})
            QCOMPARE(k.text(QString::fromLatin1(box)), QString());
        QCOMPARE(k.text(QStringLiteral("Text6")), QStringLiteral("14-06-2024"));
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("BSE"));
    }

    // A failed test answered No saves nothing; an exchange code longer than
    // its column or a text longer than its column is refused naming its box
    // before the account is tried; a failure at any statement of the save
    // keeps the exchange's earlier row.
    void aRefusedOrFailedSaveKeepsTheEarlierRow()
    {
        test::UtilityCompany c;
        OwnSettings settings;
        earlierRows(c.db());
        // Reads all rows, so a change to either exchange is noticed.
        const auto state = [&] { return test::rowsOf(c.db(), Select); };
        const QStringList before = state();
        ScopedRecorder rec;
        std::unique_ptr<QWidget> holder;
        Batch_Setting *w = openFromMenu(c, holder);
        int tries = 0;
        // The comma expression counts the call and then answers false.
        w->setConnectionCheck([&](const QString &, const QString &, const QString &) { return ++tries, false; });
        // Answers No to the question that follows the failed check.
        rec.answers = {false};
        w->kit().setText(QStringLiteral("Text5"), QStringLiteral("M009"));
        w->kit().as<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid FTP Connection Detail\n\nSave the settings anyway?")});
        QCOMPARE(state(), before);

        rec.clear();
        w->kit().setText(QStringLiteral("Combo1"), QStringLiteral("NCDEX"));
        w->kit().as<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Exchange can hold at most 3 characters")});
        // Still the one call from the first save: the five letters of NCDEX were refused before
        // the account was tried.
        QCOMPARE(tries, 1);
        QCOMPARE(state(), before);

        // Gives the box named by the refusal, or an empty text if the save went through, so a
        // missing refusal fails the comparison.
        const auto refusal = [&](BatchSettings s) {
            try {
                saveBatchSettings(c.db(), s, QString(), c.session.CompPrefix);
            } catch (const Refusal &r) {
                return r.field();
            }
            return QString();
        };
        BatchSettings s;
        // Only three characters long, so it is not the length that gets this code refused.
        s.exchange = QStringLiteral("M'X");
        QCOMPARE(refusal(s), QStringLiteral("Combo1"));
        s.exchange = QStringLiteral("MCX");
        s.htmlPath = QString(101, QLatin1Char('p'));
        QCOMPARE(refusal(s), QStringLiteral("Text7"));
        // Each bad value is put right before the next one is set, so that the box named can only
        // be the one under test.
        s.htmlPath.clear();
        s.ftpUser = QString(21, QLatin1Char('u'));
        QCOMPARE(refusal(s), QStringLiteral("Text1"));
        QCOMPARE(state(), before);

        s.ftpUser = QStringLiteral("u2");
        s.tradeImport = true;
        QVERIFY(test::failEveryStatement(
                    c.db(), [&] { saveBatchSettings(c.db(), s, QStringLiteral("pw"), c.session.CompPrefix); }, state)
                > 2);
        // The save did go through in the end: MCX has the new user, in a single row, and NSE is as
        // it was.
        QCOMPARE(test::rowsOf(c.db(), QStringLiteral("SELECT EXCH, CUFTP_USER FROM {CUBATCH_PATH}")),
                 (QStringList{QStringLiteral("MCX|u2"), QStringLiteral("NSE|nseu")}));
    }

    // The account check never sends the user id or password over a plain
    // connection, and answers false for a host that is no host name or that
    // no one answers on.
    void theAccountIsTriedOnlyOverTls()
    {
        PlainFtpServer plain;
        plain.start();
        QVERIFY(!ftpAccountWorks(QStringLiteral("127.0.0.1:%1").arg(plain.port), QStringLiteral("u"), QStringLiteral("secret"), 5));
        // Joined before the record is read, as the other thread writes to it until then.
        plain.thread.join();
        // Shows that the client did reach the server; otherwise the missing USER and PASS would
        // prove nothing.
        QVERIFY(!plain.commands.isEmpty());
        QVERIFY2(!plain.commands.contains(QStringLiteral("USER")) && !plain.commands.contains(QStringLiteral("PASS")),
                 qPrintable(plain.commands.join(QLatin1Char(' '))));

        // Listening and closing again yields a port number on which nothing answers any more.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        for (const QString &host : {QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("host/../x"),
                                    QStringLiteral("user@host"), QString()})
            QVERIFY2(!ftpAccountWorks(host, QStringLiteral("u"), QStringLiteral("p"), 5), qPrintable(host));
    }
};

KOVRA_TEST(BatchSettingsTest)
#include "BatchSettingsTest.moc"
