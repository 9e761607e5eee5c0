/*
 * Runs the bill reports, invoices and bill mailing on one posted day of option trades. Each test
 * builds its own BilledDay, changes a few rows with SQL where it needs a special case, and then
 * calls the billing functions on that database. Printed output is reduced to squeezed lines and
 * compared with stored golden files; other tests look at report rows, written files or the mail
 * log. The PDF and mailing tests need outside programs and skip themselves when these are not
 * installed.
 */
#include "../mail/MailFixture.h"
#include "OptionFixture.h"
#include "TestMain.h"

#include "billing/BillReports.h"
#include "core/ProgramFolder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::billing;

namespace billreportstest {

using test::OptionDay;

// KOVRA_FIXTURES names the fixture folder when it is set. Otherwise the folder is found from this
// source file's path as compiled, so the source tree must still be there.
QString fixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(name);
}

// Makes the comparison independent of column widths and blank lines: "  Net    12.00 " becomes
// "Net 12.00". The words, their order and the order of the lines still count.
QStringList squeezed(const QString &text)
{
    QStringList out;
    for (const QString &l : text.split(QLatin1Char('\n'))) {
        const QString s = l.simplified();
        if (!s.isEmpty() && !s.startsWith(QLatin1Char('\f')))
            out << s;
    }
    return out;
}

QStringList golden(const QString &name)
{
    QFile f(fixture(QStringLiteral("billing/") + name));
    // A missing golden file gives a line that names it, so the comparison fails with the path in
    // its message and cannot pass as two empty lists.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("cannot read ") + f.fileName()};
    return squeezed(QString::fromUtf8(f.readAll()));
}

// Reads the bytes one to one as characters. A file that cannot be opened gives an empty text,
// which then fails against the golden lines.
QString readLatin1(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The options day billed, in a program folder of its own with the invoice
// layout the program ships.
struct BilledDay : OptionDay {
    // Has to stay ahead of env: members are initialised in the order they are declared, and env
    // takes its two paths from this folder. On the way out env is undone first, while the folder
    // still exists.
    QTemporaryDir home;
    test::ScopedEnv env{{"KOVRA_HOME", home.path()}, {"KOVRA_SETTINGS", QDir(home.path()).filePath(QStringLiteral("kovra.conf"))}};
    BilledDay()
    {
        QFile::copy(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../src/billing/layouts/Bill_Invoice_Dav.rpt")),
                    QDir(home.path()).filePath(QStringLiteral("Bill_Invoice_Dav.rpt")));
        // An empty answer from postAll() means the day was posted. Anything else ends the whole
        // test program, since no test here can say anything about a day without bills.
        if (!postAll().isEmpty())
            qFatal("the options day did not post");
        t->exec(QStringLiteral("UPDATE {CUPARA} SET COMPANY = 'Kovra Test Broking', ADD1 = '1 Dalal Street', ADD2 = 'Mumbai'"));
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_ADD1 = 'Fort', CITY = 'Mumbai', STATE = 'Maharashtra', PINCODE = '400001', "
                               "ITAXNO = 'ABCDE1234F', GROUPCODE = 'Sundry Debtors' WHERE PAR_CODE IN ('A001', 'B002', 'C003')"));
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = LOWER(PAR_CODE) || '@clients.test' WHERE PAR_CODE IN ('A001', 'B002')"));
        t->exec(QStringLiteral("UPDATE {CUBILL} SET GSTBILLNO = 'GST/' || CLIENTID || '/1'"));
    }
    // Covers a single day, as from and to are the same date, and sets no client limits, so the
    // bills of all clients are included.
    DailyBillCriteria daily(DailyBillKind kind, const QDate &date)
    {
        DailyBillCriteria c;
        c.exchange = QStringLiteral("NSE");
        c.from = c.to = date;
        c.kind = kind;
        return c;
    }
};

class BillReportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aDailyOptionBillAsText()
    {
        BilledDay d;
        const auto report = BillReport(d.db(), DailyBillQuery(d.daily(DailyBillKind::OptionPremium, d.day)), QStringLiteral("Daily MTM Bills"));
        const QString path = QDir(d.home.path()).filePath(QStringLiteral("report.txt"));
        report->writeText(path);
        const QStringList got = squeezed(readLatin1(path));
        // Prints the complete text on a mismatch, because QCOMPARE on two lists reports only the
        // first difference. The printed lines have the same squeezed form as the golden ones.
        if (got != golden(QStringLiteral("option_daily_bill.txt")))
            qWarning().noquote() << got.join(QLatin1Char('\n'));
        QCOMPARE(got, golden(QStringLiteral("option_daily_bill.txt")));
    }

    // "All Bill" on a futures expiry listed the expiry day's futures under
    // the daily bill and under the expiry bill.
    void allBillsListEachTradeRowUnderItsOwnBill()
    {
        BilledDay d;
        // One future of A001 that trades and expires on the same day, the case in which a daily
        // bill and an expiry bill could both claim the row.
        d.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                 "SECURITYNAME, TRN_QTY, TRADEPRICE, TRADESTATUS, MULTIPLIER, TRN_SLNO) VALUES ('A001', ?, 'NSE', 'FUTCUR', "
                                 "'USDINR', ?, 'FUTCURUSDINR26JUN2025', 1, 83.4, '11', 1000, 999001)"),
                  {d.expiry, d.expiry});
        // Gives A001 both kinds of bill for that day, DLYMTM/A001-2606 and DLYEXP/A001-2606, so
        // the query really has two bills to choose between.
        for (const char *type : {"DLYMTM", "DLYEXP"})
            d.t->exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, NETAMT) VALUES (?, 'A001', ?, 'NSE', ?, 0)"),
                      {d.expiry, QString(QString::fromLatin1(type) + QStringLiteral("/A001-2606")), QString::fromLatin1(type)});
        const BillQuery q = DailyBillQuery(d.daily(DailyBillKind::AllBill, d.expiry));
        QStringList rows;
        db::Query r = d.t->query(q.sql, q.binds);
        while (r.next())
            rows << r.text(QStringLiteral("billno")) + QLatin1Char(' ') + r.text(QStringLiteral("instrument_type")) + QLatin1Char(' ')
                        + r.decimal(QStringLiteral("trn_qty")).toString();
        // The future appears once, under DLYEXP, and no row carries the DLYMTM number. C003's two
        // option rows, 1000 and -1000, cancel out and stay under its daily bill. The order of the
        // rows is part of the check.
        QCOMPARE(rows, (QStringList{QStringLiteral("DLYEXP/A001-2606 FUTCUR 1"), QStringLiteral("OPTEXP/A001-2606 OPTCUR 3000"),
                                    QStringLiteral("OPTEXP/B002-2606 OPTCUR -2000"), QStringLiteral("OPTDLY/C003-2606 OPTCUR 1000"),
                                    QStringLiteral("OPTDLY/C003-2606 OPTCUR -1000")}));
        // The option expiry report takes the exercise and assignment rows its bills were made from.
        ExpiryBillCriteria e;
        e.exchange = QStringLiteral("NSE");
        e.expiry = d.expiry;
        e.options = true;
        // A001: its assignment, transaction charge, CGST, SGST, stamp and net; B002: its exercise, charge, IGST, stamp and net.
        QCOMPARE(BillReport(d.db(), ExpiryBillQuery(e), QStringLiteral("Future Expiry Bills"))->rowCount(), 11);
    }

    void anInvoiceAsPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        BilledDay d;
        const QString pdf = InvoicePdfFile(workFolder(), QStringLiteral("A001"));
        InvoiceReport(d.db(), {QStringLiteral("NSE"), d.day, QStringLiteral("A001")})->exportPdf(pdf);
        QProcess p;
        // The closing "-" sends the text to standard output, where it is read below, and -layout
        // keeps the columns side by side as on the page.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Waits up to 30 seconds. The result is also false when the program could not be started,
        // so that case fails here and not as an odd difference in the text.
        QVERIFY(p.waitForFinished(30000));
        const QStringList got = squeezed(QString::fromUtf8(p.readAllStandardOutput()));
        if (got != golden(QStringLiteral("option_invoice.txt")))
            qWarning().noquote() << got.join(QLatin1Char('\n'));
        QCOMPARE(got, golden(QStringLiteral("option_invoice.txt")));
    }

    // A bill without a GST invoice number printed an empty "Tax Invoice No.".
    void anInvoiceWithoutItsNumberNamesNone()
    {
        BilledDay d;
        d.t->exec(QStringLiteral("UPDATE {CUBILL} SET GSTBILLNO = NULL WHERE CLIENTID = 'A001'"));
        const auto report = InvoiceReport(d.db(), {QStringLiteral("NSE"), d.day, QStringLiteral("A001")});
        QVERIFY(!report->table().rows.isEmpty());
        // The heading shows the invoice date, which is the day after the trade date, and the
        // segment. With GSTBILLNO null the number's label must go as well, not just its value.
        QCOMPARE(report->table().rows.first().value(0).toString(),
                 QStringLiteral("Invoice Date 25-06-2025   Trade Date 24-06-2025   Segment CUR"));
    }

    // The invoice's charge lines take the exchange's narrations in initial
    // capitals, and their defaults when it has none.
    void anInvoiceNamesItsCharges_data()
    {
        // The setup column holds an SQL statement that is run before the invoice is made; an empty
        // one leaves the narrations of the options day as they are.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("stampLine");
        QTest::addColumn<QString>("tax1Line");
        QTest::newRow("stored narrations") << QString() << "Stamp Duty" << "Sebi Fee";
        QTest::newRow("stored in capitals") << "UPDATE {CUPARA} SET STAMPDUTYNARR = 'STAMP DUTY', TAX1NARR = 'SEBI TURNOVER FEE'"
                                            << "Stamp Duty" << "Sebi Turnover Fee";
        // The two defaults differ in kind: the stamp line falls back to a proper wording, the tax
        // line to its column name in initial capitals. Deleting the whole parameter row, as below,
        // must give the same result as null columns.
        QTest::newRow("none stored") << "UPDATE {CUPARA} SET STAMPDUTYNARR = NULL, TAX1NARR = NULL" << "Stamp Duty" << "Tax1narr";
        QTest::newRow("no parameters of the exchange") << "DELETE FROM {CUPARA}" << "Stamp Duty" << "Tax1narr";
    }
    void anInvoiceNamesItsCharges()
    {
        QFETCH(QString, setup);
        QFETCH(QString, stampLine);
        QFETCH(QString, tax1Line);
        BilledDay d;
        // Gives the bills an amount for the tax line that the test looks for.
        d.t->exec(QStringLiteral("UPDATE {CUBILL} SET TAX1 = 0.5 WHERE CLIENTID = 'A001'"));
        if (!setup.isEmpty())
            d.t->exec(setup);
        const auto report = InvoiceReport(d.db(), {QStringLiteral("NSE"), d.day, QStringLiteral("A001")});
        QStringList lines;
        // Column 1 of a report row holds the charge's name. The lists are searched for a whole
        // entry, so a longer text that merely contains the name does not count.
        for (const QVariantList &row : report->table().rows)
            lines << row.value(1).toString();
        QVERIFY2(lines.contains(stampLine), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.contains(tax1Line), qPrintable(lines.join(QLatin1Char('|'))));
    }

    // The export wrote an invoice for clients whose bills carried no GST.
    void invoicesOnlyForClientsWithGst()
    {
        BilledDay d;
        // The empty client code asks for all clients; the other tests put a code there to get one
        // client's invoice.
        const InvoiceCriteria c{QStringLiteral("NSE"), d.day, QString()};
        QCOMPARE(InvoiceClients(d.db(), c), (QStringList{QStringLiteral("A001"), QStringLiteral("B002"), QStringLiteral("C003")}));
        d.t->exec(QStringLiteral("UPDATE {CUBILL} SET CGST = 0, SGST = 0 WHERE CLIENTID = 'C003'"));
        // B002 drops out through its branch TM01 although its bills keep their tax, while C003
        // dropped out through the zero amounts above. Only A001 meets both conditions.
        d.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = 'TM01' WHERE PAR_CODE = 'B002'"));
        QCOMPARE(InvoiceClients(d.db(), c), QStringList{QStringLiteral("A001")});
    }

    // A program folder without the invoice layout, as a server installation
    // has it, takes the program's own (the invoice was refused, "Bill Invoice
    // Rpt File not found!'"); the folder's own layout comes first.
    void theInvoiceLayoutIsTheProgramsUnlessTheFolderHasOne()
    {
        BilledDay d;
        const QString own = QDir(d.home.path()).filePath(QStringLiteral("Bill_Invoice_Dav.rpt"));
        // Read while the folder still has its copy of the layout. The file is then removed, so the
        // second call has to find the program's own.
        const report::ReportLayout folder = InvoiceLayout();
        QFile::remove(own);
        const report::ReportLayout program = InvoiceLayout();
        QCOMPARE(program.name, folder.name);
        QCOMPARE(program.columns.size(), folder.columns.size());
        // Without this, two layouts that both failed to load would have equal column counts of
        // zero and pass.
        QVERIFY(!program.columns.isEmpty());
        const auto invoices = InvoiceReport(d.db(), {QStringLiteral("NSE"), d.day, QString()});
        QVERIFY(invoices);
    }

    // A client code that could not name a file stopped the invoice export at
    // that client: the clients after it got no invoice.
    void anInvoiceExportGoesOnPastAClientCodeThatCannotNameAFile()
    {
        BilledDay d;
        // The code is changed in all three tables, so the client still has bills and party data
        // that belong together and only the slash in its name is wrong. "A/01" also sorts before
        // B002, which puts the failing client at the head of the export.
        for (const char *sql : {"UPDATE {CUPARTYMST} SET PAR_CODE = 'A/01' WHERE PAR_CODE = 'A001'",
                                "UPDATE {CUPARTYMST_FIXES} SET PARTY_CD = 'A/01' WHERE PARTY_CD = 'A001'",
                                "UPDATE {CUBILL} SET CLIENTID = 'A/01' WHERE CLIENTID = 'A001'"})
            d.t->exec(QString::fromLatin1(sql));
        QStringList told;
        const InvoiceExport done = ExportInvoices(d.db(), {QStringLiteral("NSE"), d.day, QString()}, workFolder(),
                                                  [&](const QString &client) { told << client; });
        QCOMPARE(done.written, (QStringList{QStringLiteral("B002"), QStringLiteral("C003")}));
        // The callback is called once for each invoice written and in the same order; the client
        // that failed is not announced.
        QCOMPARE(told, done.written);
        QCOMPARE(done.problems.size(), 1);
        QVERIFY2(done.problems.first().startsWith(QLatin1String("A/01: ")), qPrintable(done.problems.first()));
        // QFileInfo gives size 0 for a file that does not exist, so this checks both that the PDF
        // is there and that it has content.
        for (const QString &client : done.written)
            QVERIFY(QFileInfo(InvoicePdfFile(workFolder(), client)).size() > 0);
    }

    // A mailing to a local server: one log row per client, the file removed
    // after its mail went; the mailing of no date said it succeeded.
    void mailingTheBillsLogsEachClient()
    {
        if (!test::testPki().ok)
            QSKIP("the openssl command could not make the test certificates");
        const QString python = test::pythonWith(QStringLiteral("aiosmtpd"));
        if (python.isEmpty())
            QSKIP("python3 with aiosmtpd is not installed: the local SMTP server cannot run");
        BilledDay d;
        // The port is picked before the server starts, because the server's command line and the
        // MSGSETUP row must name the same one.
        const int port = test::freePort();
        const QString inbox = QDir(d.home.path()).filePath(QStringLiteral("inbox"));
        QDir().mkpath(inbox);
        test::TestServer smtp;
        // The server listens on the local machine only and offers TLS with the test certificate.
        // The arguments after the handler class are passed on to it: the inbox folder, then the
        // user and password it is to accept.
        QVERIFY(smtp.start(python, {QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                                    QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--tlscert"), test::testPki().serverCert,
                                    QStringLiteral("--tlskey"), test::testPki().serverKey, QStringLiteral("-c"),
                                    QStringLiteral("smtp_auth_sink.AuthSaveHandler"), inbox, QStringLiteral("bills@broker.test"),
                                    QStringLiteral("mail-secret")},
                           port));
        // The password comes from the environment, not from MSGSETUP, which holds just host, user,
        // port and the SSL mark. The CA file lets the mailer verify the server's test certificate.
        test::ScopedEnv env{{"KOVRA_SMTPPASSWORD", QStringLiteral("mail-secret")}, {"KOVRA_MAILCAFILE", test::testPki().caCert}};
        d.t->exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', 'bills@broker.test', ?, 'Y')"),
                  {port});
        DailyBillCriteria c = d.daily(DailyBillKind::OptionPremium, d.day);
        const QList<BillRecipient> to = DailyBillRecipients(d.db(), c);
        QCOMPARE(to.size(), 2);   // C003 has no address
        BillMailing m;
        m.docType = QStringLiteral("DAILY_BILL");
        m.exchange = QStringLiteral("NSE");
        m.date = d.day;
        m.sender = QStringLiteral("op1");
        m.smtp = ReadMailSettings(d.db());
        // Narrows the criteria to one client by setting both ends of the range to its code, so
        // that nobody is mailed another client's bills. The lambda refers to c and d, which must
        // therefore outlive m.
        m.reportFor = [&](const QString &client) {
            DailyBillCriteria one = c;
            one.clientFrom = one.clientTo = client;
            return BillReport(d.db(), DailyBillQuery(one), QStringLiteral("Daily MTM Bills"));
        };
        // The checks further down build the same path from the same three values to see whether
        // the file was removed or kept.
        m.fileFor = [](const QString &client) { return DailyBillTextFile(workFolder(), QStringLiteral("24-06-2025"), client); };
        m.subjectFor = [](const QString &client) -> QString { return QStringLiteral("Daily MTM Bill ( 24-06-2025 ) of Currency Segment -") + client; };
        const BillMailResult result = MailBills(d.db(), to, m);
        // The caller passes the success text and the result adds the count. After a failure the
        // same call gives a different opening, as checked below.
        QCOMPARE(result.message(QStringLiteral("MTM Bills Emailed to Clients Successfully")),
                 QStringLiteral("MTM Bills Emailed to Clients Successfully\nMailed: 2"));
        QStringList log;
        db::Query q = d.t->query(QStringLiteral("SELECT CODE, EMAILNO, DOC_TYPE, STATUS FROM {DIGITAL_LOGFILE} ORDER BY LOG_ID"));
        while (q.next())
            log << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.text(2), q.text(3));
        // One row for each mail, in the order sent. C003 leaves no row because it was never among
        // the recipients.
        QCOMPARE(log, (QStringList{QStringLiteral("A001 a001@clients.test DAILY_BILL SEND"),
                                   QStringLiteral("B002 b002@clients.test DAILY_BILL SEND")}));
        QCOMPARE(QDir(inbox).entryList({QStringLiteral("mail*.env")}, QDir::Files).size(), 2);
        QVERIFY(!QFile::exists(DailyBillTextFile(workFolder(), QStringLiteral("24-06-2025"), QStringLiteral("A001"))));
        // A server that is gone: the bill is logged as not sent and its file stays.
        smtp.stop();
        // Mails to A001 again with the same settings. Its file was removed after the first
        // mailing, so the one found below was written by this attempt.
        const BillMailResult failed = MailBills(d.db(), {to.first()}, m);
        QCOMPARE(failed.failed, 1);
        QVERIFY(failed.message(QStringLiteral("MTM Bills Emailed to Clients Successfully")).startsWith(QLatin1String("Not every bill was mailed.")));
        QVERIFY(QFile::exists(DailyBillTextFile(workFolder(), QStringLiteral("24-06-2025"), QStringLiteral("A001"))));
        // Sorted downwards, the first value is the newest row, which belongs to the failed attempt
        // and not to the two sent before.
        QVERIFY(d.t->scalar(QStringLiteral("SELECT STATUS FROM {DIGITAL_LOGFILE} ORDER BY LOG_ID DESC")).toString().startsWith(QLatin1String("NOT SENT")));
        // A code that cannot name a file stops that client's bill alone, the client named.
        const BillMailResult badCode = MailBills(d.db(), {{QStringLiteral("../X"), QStringLiteral("x@clients.test")}}, m);
        QCOMPARE(badCode.failed, 1);
        // value(0) gives an empty text when the list is empty, so a missing problem fails the
        // check and does not crash the test.
        QVERIFY2(badCode.problems.value(0).startsWith(QLatin1String("../X: ")), qPrintable(badCode.problems.value(0)));
        // Only the start is cleared and the end keeps its date: half a range is already refused,
        // before any recipient is looked up for mailing.
        c.from = QDate();
        try {
            DailyBillRecipients(d.db(), c);
            QFAIL("a mailing without a date went on");
        } catch (const Refusal &e) {
            // The refusal carries the name of the input field it concerns, so the test can tell it
            // from a refusal for some other reason.
            QCOMPARE(e.field(), QStringLiteral("Text1"));
        }
    }
};

KOVRA_TEST(BillReportsTest)

} // namespace billreportstest

#include "BillReportsTest.moc"
