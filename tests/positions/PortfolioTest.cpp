/*
 * Checks the portfolio report at three depths: the rows it works out, the mails sent from it, and
 * the window that exports it. The tests each start from a PositionDay of their own and take their
 * common arguments from portfolioArgs(). rows() runs the report and flattens its table into short
 * texts, so that a whole result is compared in one step. The mail test talks to a local SMTP
 * server and is skipped where that cannot start. The window test goes through KOVRA_HOME and a
 * golden file.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "positions/Portfolio.h"
#include "positions/forms/frmportfolio.h"
#include "ui/FormRegistry.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// Both dates are D2, so the positions take in the trades of D1 and D2 and are valued at D2's
// closing prices, USDINR at 80.7 for example. The client range stays empty until a test sets it.
PortfolioArgs portfolioArgs(const PositionDay &day)
{
    PortfolioArgs a;
    a.onDate = a.closeDate = day.d2;
    a.exchange = QStringLiteral("NSE");
    return a;
}

// "code|symbol|lots|units|close|exposure" per row.
QStringList rows(PositionDay &day, const PortfolioArgs &a)
{
    // A null exposure becomes "-", which keeps a contract without a price apart from one whose
    // exposure is zero. The numeric columns go through Decimal, so the expected texts can be
    // written as exact decimals.
    const auto r = portfolioReport(day.db(), a, QStringLiteral("Firm"));
    QStringList out;
    for (const QVariantList &row : r->table().rows)
        out << QStringList{row[0].toString(), row[2].toString(), Decimal::fromVariant(row[5]).toString(),
                           Decimal::fromVariant(row[6]).toString(), Decimal::fromVariant(row[7]).toString(),
                           row[8].isNull() ? QStringLiteral("-") : Decimal::fromVariant(row[8]).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

class PortfolioTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Qty = Σ UNIT, QTY1 = Σ TRN_QTY, EXPO = Σ TRN_QTY × (close + strike) ×
    // multiplier; BF/CF rows never count; the clearing member left out unless
    // "Show Exchange"; a contract without a price shows 0 and no exposure.
    void positionsAndExposure()
    {
        PositionDay day;
        PortfolioArgs a = portfolioArgs(day);
        a.clientFrom = QStringLiteral("C001");
        a.clientTo = QStringLiteral("C002");
        // C001's 7000 is 2000 - 1000 + 1000 + 5000: the PS03 row counts in this report, the CF row
        // does not. Its exposure is 7000 × 80.7 = 564900. The option adds its strike to the price:
        // 7000 × (0.27 + 83) = 582890. C002's USDINR is 3000 and not 4000 because the BF row is
        // left out.
        QCOMPARE(rows(day, a), (QStringList{"C001  Asha Traders|USDINR |7|7000|80.7|564900",
                                            "C002  Ravi Exports|EURUSD |-2|-2000|1.09|-2180",
                                            "C002  Ravi Exports|USDINR |3|3000|80.7|242100",
                                            "C002  Ravi Exports|USDINR (CE-83)|7|7000|0.27|582890"}));
        a.clientFrom = QStringLiteral("CM01");
        a.clientTo = QStringLiteral("CM01");
        QVERIFY(rows(day, a).isEmpty());
        a.showExchange = true;
        QCOMPARE(rows(day, a), (QStringList{"CM01  Clearing Member|USDINR |1|1000|80.7|80700"}));
        // Without its price of the day the contract keeps its row and its quantity; the close
        // shows 0 and the exposure is null, not 0.
        day.db().exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE CONTNAME = 'USDINR24APRFUT' AND WDATE = ?"), {day.d2});
        QCOMPARE(rows(day, a), (QStringList{"CM01  Clearing Member|USDINR |1|1000|0|-"}));
        a.originalCode = true;
        // With originalCode the first column holds the ORGCLIENTID, which the fixture writes as
        // "ORG-" and the client code, in place of code and name.
        QCOMPARE(rows(day, a), (QStringList{"ORG-CM01|USDINR |1|1000|0|-"}));
    }

    // Before every output: both dates, and no contract priced twice on the closing date (any exchange).
    void guards_data()
    {
        // The fault number chooses what guards() spoils: 0 clears the on date, 1 the price date,
        // and 2 adds a doubled price.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no on date") << 0 << "Date is Missing! ";
        QTest::newRow("no price date") << 1 << "Clos. Price Date is Missing!";
        QTest::newRow("double rate on another exchange") << 2 << "Double Closing Rates Exist for This Date!";
    }
    void guards()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        PositionDay day;
        PortfolioArgs a = portfolioArgs(day);
        if (fault == 0)
            a.onDate = QDate();
        if (fault == 1)
            a.closeDate = QDate();
        if (fault == 2) {
            // The arguments ask for NSE, yet two MCX prices of one contract on the closing date
            // are enough for the refusal.
            day.price(day.d2, "USDINR24APRFUT", "0", "FX", "80.8", "MCX");
            day.price(day.d2, "USDINR24APRFUT", "0", "FX", "80.9", "MCX");
        }
        try {
            portfolioReport(day.db(), a, QString());
            QFAIL("accepted");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
    }

    // Mails to a local server: one per client with its own file, removed
    // after its send; a client without an address named; a client whose
    // report has no row not mailed; a refused server logged, files kept.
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
        PortfolioArgs a = portfolioArgs(day);
        // The range C001 to C003 leaves the clearing member CM01 out of the recipients.
        a.exchange = QStringLiteral("All"); // every exchange, not an exchange named "All"
        a.clientFrom = QStringLiteral("C001");
        a.clientTo = QStringLiteral("C003");
        const auto to = portfolioRecipients(day.db(), a);
        QCOMPARE(to.size(), 3);
        const MailSettings settings = ReadMailSettings(day.db());
        auto send = [&](const MailMessage &m) { SendMail(settings, m); };
        // C001 and C002 are sent; C003 has a null address in the fixture and is counted in
        // noAddress, so the three recipients split into 2 and 1.
        PortfolioMailResult r = mailPortfolios(day.db(), a, QString(), dir.path(), to, send, QStringLiteral("RAVI"));
        QCOMPARE(r.sent, 2);
        QCOMPARE(r.noAddress, 1);
        QVERIFY(r.message().contains(QStringLiteral("C003: no e-mail address")));
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE DOC_TYPE = 'Portfolio' AND STATUS = 'SEND'")), 2);
        // The sink numbers the mails as they come and writes them in another process, so the test
        // waits up to 20 seconds for the second one before it reads the files.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inbox.filePath(QStringLiteral("mail2.env"))), 20000);
        const QString envelopes = fileText(inbox.filePath(QStringLiteral("mail1.env"))) + fileText(inbox.filePath(QStringLiteral("mail2.env")));
        QVERIFY2(envelopes.contains(QStringLiteral("Subject: Portfolio Report")), qPrintable(envelopes));
        QVERIFY(QDir(inbox.path()).entryList(QDir::Files).contains(QStringLiteral("mail2.att.Portfolio_C002.txt")));
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Portfolio_C001.txt"))));

        // prices of a date after every expiry: no client has a row, none is mailed
        PortfolioArgs late = a;
        // The contracts expire on 26-04-2024, so a closing date of 29-04-2024 leaves both clients
        // without a row.
        late.closeDate = QDate(2024, 4, 29);
        r = mailPortfolios(day.db(), late, QString(), dir.path(), to.mid(0, 2), send, QStringLiteral("RAVI"));
        QCOMPARE(r.sent, 0);
        QCOMPARE(r.noRows, 2);

        server.stop();
        // The first two recipients are the ones with an address; with C003 cut off, both counted
        // failures come from the stopped server.
        r = mailPortfolios(day.db(), a, QString(), dir.path(), to.mid(0, 2), send, QStringLiteral("RAVI"));
        QCOMPARE(r.sent, 0);
        QCOMPARE(r.failed, 2);
        QVERIFY(!r.message().contains(QStringLiteral("Successfully")));
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE DOC_TYPE = 'Portfolio' AND STATUS LIKE 'FAILED%'")), 2);
        // The first run removed this file after its send, so finding it here shows that the failed
        // send kept it.
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Portfolio_C001.txt"))));
    }

    // The window from its menu item: the text export against its golden file;
    // mail refused by original code.
    void window()
    {
        PositionDay day;
        QTemporaryDir home;
        // Has to be set before the export, which writes report.txt into this folder.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        day.openSession();
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("m_exportfolio")));
        // The form is made without a parent, so the unique_ptr is its owner and deletes it when
        // the test ends.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_exportfolio"))(day.session, nullptr));
        auto &f = *qobject_cast<frmportfolio *>(w.get());
        // The date field starts with the day to which PositionDay fixes the clock. The fixture has
        // no prices for that day, so both dates are moved to D2 before the export.
        QCOMPARE(f.kit().text(QStringLiteral("Text1")), QStringLiteral("20-04-2024"));
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("16-04-2024"));
        f.kit().setText(QStringLiteral("Text3"), QStringLiteral("16-04-2024"));
        f.findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QCOMPARE(rec.last(), QStringLiteral("File Exported"));
        compareGolden(fileText(home.filePath(QStringLiteral("report.txt"))), QStringLiteral("portfolio.txt"));
        // Option2 switches the report to original codes, and mailing then stops with the message
        // checked below.
        f.findChild<QRadioButton *>(QStringLiteral("Option2"))->setChecked(true);
        f.findChild<QPushButton *>(QStringLiteral("Command6"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Report can be email only on Clientcode basis"));
        qunsetenv("KOVRA_HOME");
    }
};

KOVRA_TEST(PortfolioTest)
#include "PortfolioTest.moc"
