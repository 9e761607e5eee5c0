/*
 * Checks the net position statements: how their files are named, what they hold as text and PDF,
 * and how they are exported in runs or mailed. outputIn() bundles the arguments of stmtArgs() with
 * the company and a temporary folder, and the tests hand that bundle to the functions under test.
 * Data comes from a fresh PositionDay in the tests that need a database; the naming tests work
 * without one. The mail test follows the log table as well as the mails, so the order of log row,
 * send and file removal matters.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "positions/NetPosStatements.h"
#include "report/TextReport.h"

#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// The statements are as of D1, and the arguments keep their default of an as-on report. D1 is
// therefore the date in the expected file names, 15042024.
NetPosArgs stmtArgs(const PositionDay &day)
{
    NetPosArgs a;
    a.from = a.closeDate = day.d1;
    a.exchange = QStringLiteral("NSE");
    return a;
}

// dbDate differs from the statement date on purpose of the checks below: export runs put their
// files in a folder 20042024 while the names carry 15042024.
NetPosOutput outputIn(const PositionDay &day, const QString &folder)
{
    NetPosOutput o;
    o.args = stmtArgs(day);
    o.company = {QStringLiteral("Kovra Test Brokers Ltd"), QStringLiteral("Kov"), folder};
    o.dbDate = QDate(2024, 4, 20);
    return o;
}

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Returns the refusal's text, or "(done)" when f ends normally. Exceptions other than Refusal pass
// through and fail the test.
QString refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Refusal &r) {
        return r.text();
    }
    return QStringLiteral("(done)");
}

} // namespace

class StatementsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The names are worked out here, while the rows are built; fileNames() then has nothing to
        // call and just compares. asOn is switched off for the range, whose name carries both
        // dates, while the as-on name carries from alone.
        NetPosArgs range;
        range.asOn = false;
        range.from = QDate(2024, 4, 1);
        range.to = QDate(2024, 4, 30);
        NetPosArgs asOn;
        asOn.from = QDate(2024, 4, 15);
        QTest::newRow("range run") << exportRunName(range, QStringLiteral("A001")) << QStringLiteral("A001_DAV_DTRNG_01042024_30042024.txt");
        QTest::newRow("as-on run") << exportRunName(asOn, QStringLiteral("A001")) << QStringLiteral("A001_DAV_ASON_15042024.txt");
        QTest::newRow("mail text") << netPosTextName(QStringLiteral("/p"), QStringLiteral("A001")) << QStringLiteral("/p/NetPos_A001.txt");
        // The batch name takes the first five characters of the company, so "Kovr Brokers" gives
        // "Kovr " with its blank kept before ".txt". A shorter company such as "AB" is taken
        // whole.
        QTest::newRow("batch keeps a blank of the company")
            << netPosTextName(QStringLiteral("/p"), QStringLiteral("A001"), QStringLiteral("Kovr Brokers"), true)
            << QStringLiteral("/p/NetPos_A001_Kovr .txt");
        QTest::newRow("short company whole") << netPosTextName(QStringLiteral("/p"), QStringLiteral("A001"), QStringLiteral("AB"), true)
                                             << QStringLiteral("/p/NetPos_A001_AB.txt");
        QTest::newRow("no client") << netPosTextName(QStringLiteral("/p"), QString()) << QStringLiteral("/p/report.txt");
        QTest::newRow("client pdf") << clientPdfName(QStringLiteral("/p"), asOn, QStringLiteral("A001"))
                                    << QStringLiteral("/p/15042024/NetPosition_15042024_A001.pdf");
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
    }

    // A code that cannot be part of a file name is refused with the code named.
    void codesThatCannotNameAFile_data()
    {
        QTest::addColumn<QString>("code");
        // These would lead out of the folder, split into a path, or make a hidden file. A
        // backslash is refused too, although it is an ordinary character in a Linux file name.
        for (const char *c : {"../C001", "C0/01", "..", ".hidden", "C\\01"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void codesThatCannotNameAFile()
    {
        QFETCH(QString, code);
        NetPosArgs a;
        a.from = QDate(2024, 4, 15);
        const QString text = refusalOf([&] { exportRunName(a, code); });
        QVERIFY2(text.contains(QStringLiteral("\"%1\" cannot be part of a file name").arg(code)), qPrintable(text));
        // For the PDF name it is enough that the code is refused; the wording is checked once, on
        // the export name above.
        QVERIFY(refusalOf([&] { clientPdfName(QStringLiteral("/p"), a, code); }) != QStringLiteral("(done)"));
    }

    // One client's statement as text (60 lines a page) and as PDF, against golden files.
    void statementsMatchGolden()
    {
        PositionDay day;
        QTemporaryDir dir;
        const NetPosOutput o = outputIn(day, dir.path());
        const QString text = CONETPOS_EXPORT(day.db(), o.args, o.company, dir.path(), QStringLiteral("C002"));
        QCOMPARE(QFileInfo(text).fileName(), QStringLiteral("NetPos_C002.txt"));
        const QString content = readAll(text);
        // The file is read as Latin-1, one character a byte, so size() is the printed width of the
        // line.
        for (const QString &line : content.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 248, "a line wider than the paper at 15 characters an inch");
        compareGolden(content, QStringLiteral("statement_C002.txt"));
        // The PDF goes into a subfolder named after the statement date, while the text file lies
        // directly in the folder.
        const QString pdf = conet_Export_PDF(day.db(), o.args, o.company, QStringLiteral("C002"));
        QCOMPARE(pdf, QDir(dir.path()).filePath(QStringLiteral("15042024/NetPosition_15042024_C002.pdf")));
        const QString shown = pdfText(pdf);
        // By now the text statement and the PDF's path have been checked, so the skip leaves out
        // just the PDF's content.
        if (shown.isEmpty())
            QSKIP("pdftotext is not installed: the PDF's text cannot be read");
        compareGolden(shown, QStringLiteral("statement_C002_pdf.txt"));
    }

    // A failing statement leaves no file, not even a part of one.
    void failedStatementLeavesNoFile()
    {
        PositionDay day;
        QTemporaryDir dir;
        const NetPosOutput o = outputIn(day, dir.path());
        // Makes the database fail on a statement inside the export; the setting is put back to 0
        // below, before the folder is looked at.
        day.db().failStatement(3);
        QVERIFY_THROWS_EXCEPTION(std::exception, CONETPOS_EXPORT(day.db(), o.args, o.company, dir.path(), QStringLiteral("C001")));
        day.db().failStatement(0);
        // Hidden files are listed as well, so a temporary file whose name starts with a dot would
        // be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    // The export runs: one file per key into the folder of the database's
    // date, read from the report's own trade table; the choices stay as they were.
    void exportRuns()
    {
        PositionDay day;
        QTemporaryDir dir;
        NetPosOutput o = outputIn(day, dir.path());
        RunResult r = runExport(day.db(), o, ExportRun::Client);
        QCOMPARE(r.problems, QStringList());
        QStringList names;
        // Relative paths show both parts of the result at once: the folder of the database date
        // and the file name with the statement date.
        for (const QString &f : r.files)
            names << QDir(dir.path()).relativeFilePath(f);
        QCOMPARE(names, (QStringList{QStringLiteral("20042024/C001_DAV_ASON_15042024.txt"),
                                     QStringLiteral("20042024/C002_DAV_ASON_15042024.txt"),
                                     QStringLiteral("20042024/C003_DAV_ASON_15042024.txt")}));
        QVERIFY(readAll(r.files.first()).contains(QStringLiteral("C001 - Asha Traders")));
        QVERIFY(!readAll(r.files.first()).contains(QStringLiteral("Ravi Exports")));
        // The run works through one client after another, yet the caller's own range must still be
        // empty, or the group run below would cover a single client.
        QVERIFY(o.args.clientFrom.isEmpty());
        r = runExport(day.db(), o, ExportRun::Group);
        // G1 is the one group in the data, shared by C001 and C003. C002 has none and makes no
        // file.
        QCOMPARE(r.files.size(), 1);
        QVERIFY(r.files.first().endsWith(QStringLiteral("G1_DAV_ASON_15042024.txt")));
        r = runExport(day.db(), o, ExportRun::Branch);
        QCOMPARE(r.files.size(), 2); // B1 and B2: the clearing member stays out as in the report
        // the custodian trades' clients, not the trades'
        day.trade("C003", day.d1, "11", "USDINR24APRFUT", "1000", "80", "80", "0", "U1", nullptr, "CUCTRNMAST");
        o.args.tradeTable = QStringLiteral("CUCTRNMAST");
        QCOMPARE(exportKeys(day.db(), o, ExportRun::Client), QStringList{QStringLiteral("C003")});
        // nothing to export says so
        o.args.clientFrom = o.args.clientTo = QStringLiteral("ZZZ");
        r = runExport(day.db(), o, ExportRun::Client);
        QVERIFY(r.empty);
        QVERIFY(r.files.isEmpty());
    }

    // The PDF mail lists a client once, however many bills it has on the day.
    void pdfRecipientsDistinct()
    {
        PositionDay day;
        // One bill on each exchange for the same day. With the exchange set to "All" both match,
        // and C001 must still come out once.
        for (const char *x : {"NSE", "MCX"})
            day.db().exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, EXCHANGE, BDATE) VALUES ('C001', ?, ?)"),
                          {QString::fromLatin1(x), day.d1});
        NetPosArgs a = stmtArgs(day);
        a.exchange = QStringLiteral("All");
        const auto to = pdfMailRecipients(day.db(), a);
        QCOMPARE(to.size(), 1);
        QCOMPARE(to.first().email, QStringLiteral("asha@client.test"));
    }

    // Mails to a local server: one per client, one log row each; a client
    // without an address named; a server that refuses logs failures and keeps the files.
    void mailRun()
    {
        PositionDay day;
        QTemporaryDir dir, inbox;
        const int port = freePort();
        TestServer server;
        if (!server.startSmtp(port, SmtpTls::StartTls, QStringLiteral("smtp_sink.SaveHandler"), {inbox.path()}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        ScopedEnv env{{"KOVRA_MAILCAFILE", testPki().caCert}};
        day.db().exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', "
                                     "'office@broker.test', ?, 'N')"),
                      {port});
        const NetPosOutput o = outputIn(day, dir.path());
        // Not const, because the last recipient is taken off for the second run.
        auto recipients = mailRecipients(day.db(), o.args);
        QCOMPARE(recipients.size(), 3);
        const MailSettings settings = ReadMailSettings(day.db());
        // each statement's log row says "SENDING" while its mail is on the way
        QList<qint64> sendingAtSend;
        RunResult r = mailNetPositions(
            day.db(), o, MailRoute::Outlook, recipients,
            [&](const MailMessage &m) {
                // Counted at the moment of sending. {1, 1} means that the first client's row had
                // left "SENDING" before the second client's mail began; rows marked all together
                // in advance would give {2, 1}.
                sendingAtSend << day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE STATUS = 'SENDING'"));
                SendMail(settings, m);
            },
            QStringLiteral("RAVI"));
        QCOMPARE(sendingAtSend, (QList<qint64>{1, 1}));
        QCOMPARE(r.sent, 2);
        QCOMPARE(r.noAddress, 1);
        QVERIFY(r.message(QStringLiteral("done")).contains(QStringLiteral("C003: no e-mail address")));
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE DOC_TYPE = 'NetPosition' AND STATUS = 'SEND'")), 2);
        // Three rows for two mails: the recipient without an address is logged too.
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE DOC_TYPE = 'NetPosition'")), 3);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inbox.filePath(QStringLiteral("mail2.env"))), 20000);
        // Checked after the second mail has arrived, since a third one could not have come before
        // it.
        QVERIFY(!QFile::exists(inbox.filePath(QStringLiteral("mail3.env"))));
        const QString envelopes = readAll(inbox.filePath(QStringLiteral("mail1.env"))) + readAll(inbox.filePath(QStringLiteral("mail2.env")));
        QVERIFY2(envelopes.contains(QStringLiteral("Subject: Net Position of Currency Segment - C001")), qPrintable(envelopes));
        QVERIFY(envelopes.contains(QStringLiteral("ravi@client.test")));
        QVERIFY(QDir(inbox.path()).entryList(QDir::Files).contains(QStringLiteral("mail2.att.NetPos_C002.txt")));
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("NetPos_C001.txt"))));
        // the server goes away: every send fails, is logged so, and its statement is kept
        server.stop();
        // C003, the one without an address, is last in the list. Without it both remaining
        // recipients reach the send and fail there.
        recipients.removeLast();
        r = mailNetPositions(day.db(), o, MailRoute::Outlook, recipients, [&](const MailMessage &m) { SendMail(settings, m); },
                             QStringLiteral("RAVI"));
        QCOMPARE(r.sent, 0);
        QCOMPARE(r.failed, 2);
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE DOC_TYPE = 'NetPosition' AND STATUS LIKE 'FAILED%'")), 2);
        // The same file was gone after the successful run, so it was written again and kept
        // because its send failed.
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("NetPos_C001.txt"))));
        // The caller passes the success text in; after failures the message must not repeat it.
        QVERIFY(!r.message(QStringLiteral("Net Position Report Emailed to Clients Successfully")).contains(QStringLiteral("Successfully")));
    }
};

KOVRA_TEST(StatementsTest)
#include "StatementsTest.moc"
