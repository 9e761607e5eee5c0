/*
 * Drives the older report windows through their menu items, covering contract note, confirmation,
 * mail log, net quantities and symbol pivots, and checks two amount functions with data rows. Each
 * window test builds a ReportDay, which seeds trades on two exchanges in a temporary home, opens
 * the window and presses its buttons; results are read back from the viewer's table, the exported
 * file, the printed list or the messages. Exported texts are compared with stored golden files, so
 * a change to the seeded rows changes those files as well. The recorder is shared by all steps of
 * a test, and exportedFile reads the newest message in it.
 */
#include "PositionsFixture.h"
#include "TestMain.h"
#include "../report/SheetReader.h"

#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "masters/forms/frmscriphelp.h"
#include "positions/forms/OlderReportForms.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportPrinting.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <quazip/quazipfile.h>

#include <memory>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace olderreportstest {

// The commodity trades of 15-04-2024 (D1) and 16-04-2024 (D2), with a home of
// the test's own (program folder and documents).
//   MCX: C001 ("Charge") bought 2 GOLD at 50 x 1000 with brokerage 20 and sold
//   1 at 52 on D1, sold 5 and bought 3 SILVER on D2; C002 ("Pay") sold 2 GOLD
//   at 50 on D1; C003 (no mail address) bought 1 GOLD on D1; CM02, the
//   exchange's clearing member, bought 1.
//   NSE: C001 bought 4 GOLD on D1; C002's trade of D1 on NSE only.
struct ReportDay : PositionDay {
    QTemporaryDir home;
    // Saved before the constructor body replaces them; the destructor restores them from here.
    QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    int serial = 0;
    QStringList printed; // the text of each file printed

    ReportDay()
    {
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        openSession();
        // A rate of 10 percent for both fields makes the tax on a brokerage of 20 come to 2, an
        // easy figure to follow through the golden files.
        t->exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = 10, STAXPER_OLD = 10"));
        // C002 is on "Pay" for MCX, and C003 gets "None", which is neither of the two methods and
        // so stands for the case without any adjustment.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAXMETHOD, BROKERAGEMETHOD) VALUES ('C002', 'MCX', 'Pay', 'Pay')"));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAXMETHOD, BROKERAGEMETHOD) VALUES ('C003', 'MCX', 'None', 'None')"));
        client("CM02", "Clearing Member Two", "HO", nullptr, "cm@broker.test", "Charge");
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, STAXMETHOD, BROKERAGEMETHOD) VALUES ('CM02', 'MCX', 'Pay', 'Pay')"));
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_ADD1 = '12 Mint Road', PAR_ADD2 = 'Mumbai' WHERE PAR_CODE = 'C001'"));
        // Seven MCX trades come first: four of C001 and one each of C002, C003 and CM02. The row
        // counts 5 and 7 in the tests below are counted from these, so a trade added here moves
        // them.
        cotrade("MCX", "C001", "GOLD", d1, "2", "50", "20", "09:15:01");
        cotrade("MCX", "C001", "GOLD", d1, "-1", "52", "10", "09:20:00");
        cotrade("MCX", "C001", "SILVER", d2, "-5", "70", "0", "10:00:00");
        cotrade("MCX", "C001", "SILVER", d2, "3", "71", "0", "10:05:00");
        cotrade("MCX", "C002", "GOLD", d1, "-2", "50", "20", "09:16:00");
        // C003's trade has no time; cotrade stores NULL for it, so the reports have to cope with a
        // trade without TRADE_TIME.
        cotrade("MCX", "C003", "GOLD", d1, "1", "51", "5", nullptr);
        cotrade("MCX", "CM02", "GOLD", d1, "1", "51", "0", "09:30:00");
        cotrade("NSE", "C001", "GOLD", d1, "4", "49", "0", "11:00:00");
        cotrade("NSE", "C002", "GOLD", d2, "1", "49", "0", "11:00:00");
        // C001 has a bill on both exchanges for the same day with different amounts, 3.6 and 1.25
        // against 9 and 9, so the two can be told apart. The other clients have no bill, and their
        // trades must be listed all the same.
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, STAX, NSETAX) VALUES ('C001', ?, 'MCX', 3.6, 1.25)"), {d1});
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, STAX, NSETAX) VALUES ('C001', ?, 'NSE', 9, 9)"), {d1});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, CONTNO, EXCHANGE) VALUES ('C001', ?, 'MCX/0001', 'MCX')"), {d1});
    }
    // The environment belongs to the whole process, so it is put back here, while the temporary
    // folder still exists. An XDG_CONFIG_HOME that was empty or unset is removed and not set to an
    // empty text.
    ~ReportDay()
    {
        qputenv("HOME", oldHome);
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        qunsetenv("KOVRA_HOME");
    }

    // Adds one trade of status 11 with multiplier 1000; a sale is a negative qty, and price fills
    // both TRADEPRICE and NETPRICE. The order number ends in the serial padded to three digits, so
    // trade 1 gets 1300000000123456001. Those 19 digits are more than a double can hold exactly,
    // which is why it travels as a Decimal. The trade number is the serial times 10.
    void cotrade(const char *exchange, const char *client, const char *symbol, const QDate &on, const char *qty, const char *price,
                 const char *brok, const char *time)
    {
        const QString contract = QString::fromLatin1(symbol) + QStringLiteral("24APR");
        ++serial;
        t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, "
                               "EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADE_TIME, ORDERNO, "
                               "TRADENO) VALUES (?, ?, '11', ?, ?, ?, 'FUTCOM', ?, ?, 1000, ?, ?, ?, ?, ?, ?, ?)"),
                {serial, on, QString::fromLatin1(client), QString::fromLatin1(exchange), QString::fromLatin1(symbol), expiry, contract,
                 num(qty), num(price), num(price), num(brok), time ? QVariant(QString::fromLatin1(time)) : QVariant(),
                 QVariant::fromValue(Decimal::fromString(QStringLiteral("1300000000123456%1").arg(serial, 3, 10, QLatin1Char('0')))),
                 serial * 10});
    }

    // Looks the window up by menu item, as the menu would, and gives it to the caller as owner. An
    // unknown item or another class than W ends the program at once with the item's name.
    template <class W>
    std::unique_ptr<W> open(const char *menuItem)
    {
        if (!ui::hasForm(QString::fromLatin1(menuItem)))
            qFatal("no window behind %s", menuItem);
        QWidget *w = ui::formFor(QString::fromLatin1(menuItem))(session, nullptr);
        // The returned unique_ptr deletes the window, so deletion on close is switched off to keep
        // it from being freed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *f = qobject_cast<W *>(w);
        if (!f)
            qFatal("%s opens another window", menuItem);
        return std::unique_ptr<W>(f);
    }

    // Keeps the text of each printed file as it was at the moment of printing; the device is
    // ignored. It is declared after printed and so is destroyed before it.
    ui::ScopedTextPrinter printer{[this](const QString &, const QString &path) { printed << read(path); }};

    // The path is part of the text returned for a file that cannot be opened, so a failed golden
    // comparison tells which file was looked for.
    static QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("(missing %1)").arg(path);
    }
};

// Finds a child by object name and ends the program when there is none, so the result is never
// null. The default W allows a look-up without naming the class.
template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// The file named on the last line of an export's message.
QString exportedFile(const ScopedRecorder &rec) { return rec.last().section(QLatin1Char('\n'), -1); }

// ZINC on NSE, for the symbol-wise position as on 16-04-2024.
void zincTrades(ReportDay &day)
{
    // The second expiry beside day.expiry, which is 26-04-2024; the two become the date columns of
    // the pivot.
    const QDate may(2024, 5, 31);
    // The serial goes on from the one the constructor reached, so TRN_SLNO stays unique. Prices
    // are left out, since these rows are there for their quantities.
    auto trade = [&](const char *client, const QDate &expiry, const char *qty, const QDate &on) {
        day.t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, "
                                   "EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY) VALUES (?, ?, '11', ?, 'NSE', 'ZINC', ?, 'ZINC', 1, ?)"),
                    {++day.serial, on, QString::fromLatin1(client), expiry, PositionDay::num(qty)});
    };
    trade("C001", day.expiry, "5", day.d1);
    trade("C001", may, "-5", day.d1);          // +5 and -5: a row with TOTAL 0
    trade("C002", day.expiry, "3", day.d1);
    trade("C002", day.expiry, "-3", day.d2);   // cancels out: 0 in that expiry
    trade("C002", may, "2000000000", day.d1);  // beyond a 32-bit total
    trade("C002", may, "2000000000", day.d1);
    trade("C003", QDate(2024, 4, 12), "7", day.d1.addDays(-5)); // expired before the date
}

QString pivotSheet(const QString &path)
{
    // The workbook is a zip archive: readSheet asks for its entries by name through this callback,
    // and an entry that cannot be opened gives empty bytes.
    const Sheet sheet = readSheet([&](const QString &e) {
        QuaZipFile f(path, e);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
    QStringList lines;
    // Writes one line per cell as its two key numbers and its value, so that a workbook can be
    // compared with a golden text file.
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        lines << QStringLiteral("%1,%2: %3").arg(it.key().first).arg(it.key().second).arg(it.value());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace olderreportstest

using namespace olderreportstest;

// A slot whose name ends in _data supplies the rows for the slot of the same name, which Qt Test
// then runs once per row. The window tests have no such rows and build their own ReportDay.
class OlderReportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sets the default locale to C, so that texts formatted through it do not follow the regional
    // settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The net amount of the older note by the client's method.
    void olderNoteNetByMethod_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("net");
        // For 2 at 50 with brokerage 20 the base is 100: "Pay" makes it 120, "Charge" 80, and
        // another method leaves 100. A sale gives the same size with a minus sign. The multiplier
        // has no part in it. For purchases the direction is opposite to coConfValues below, where
        // "Pay" lowers the value, so the two cannot share one rule.
        QTest::newRow("purchase, Pay") << "2" << "Pay" << "120";
        QTest::newRow("purchase, Charge") << "2" << "Charge" << "80";
        QTest::newRow("purchase, other") << "2" << "None" << "100";
        QTest::newRow("sale, Pay") << "-2" << "Pay" << "-120";
        QTest::newRow("sale, Charge") << "-2" << "Charge" << "-80";
        QTest::newRow("no quantity") << "0" << "Pay" << "0";
    }
    void olderNoteNetByMethod()
    {
        QFETCH(QString, qty);
        QFETCH(QString, method);
        QFETCH(QString, net);
        QCOMPARE(olderNoteNet(Decimal::fromString(qty), Decimal(50), Decimal(20), method), Decimal::fromString(net));
    }

    // One row per trade of the chosen exchange: a client with settings of two
    // exchanges was listed twice, one without a bill row not at all, and
    // every exchange's trades came in.
    void olderContractNoteFromItsMenuItem()
    {
        ReportDay day;
        ScopedRecorder rec;
        auto f = day.open<ContNote>("m_contnote_old");
        f->kit().setText(QStringLiteral("Combo1"), QStringLiteral("MCX"));
        f->kit().setDate(QStringLiteral("DTP1"), day.d1);
        ctl<QPushButton>(*f, "Command2")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        const report::ReportTable &t = f->lastViewer()->report().table();
        // The five MCX trades of D1: two of C001 and one each of C002, C003 and CM02. The clearing
        // member is listed here, unlike in the confirmation's export.
        QCOMPARE(t.rows.size(), 5);
        ctl<QPushButton>(*f, "Command4")->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("File Exported Successfully\n")));
        compareGolden(ReportDay::read(exportedFile(rec)), QStringLiteral("older_contract_note.txt"));
        ctl<QPushButton>(*f, "Command3")->click();
        QCOMPARE(day.printed.size(), 1);

        // A layout of the program folder takes the place of the program's own.
        QFile layout(day.home.filePath(QStringLiteral("comcont.rpt")));
        // The file has to be closed before the next export, since the text may still sit in the
        // buffer until then.
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write(R"({"name": "COMCONT", "title": "Branch Contract Note",
                         "columns": [{"field": "PAR_CODE", "caption": "Client", "width": 8},
                                     {"field": "PurNet", "caption": "Net", "width": 12, "align": "right", "pattern": "0.00", "total": true}]})");
        layout.close();
        rec.clear();
        // A client code in Text1 narrows the note to that client, so C001 must be gone from the
        // export made with the new layout.
        f->kit().setText(QStringLiteral("Text1"), QStringLiteral("C002"));
        ctl<QPushButton>(*f, "Command4")->click();
        const QString own = ReportDay::read(exportedFile(rec));
        QVERIFY2(own.contains(QStringLiteral("Branch Contract Note")) && own.contains(QStringLiteral("C002")), qPrintable(own));
        QVERIFY(!own.contains(QStringLiteral("C001")));
    }

    // The worked example: 2 at 50.00 x 1,000 with brokerage 20.
    void confirmationValues_data()
    {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("pValue");
        QTest::addColumn<QString>("sValue");
        QTest::addColumn<QString>("stax");
        // The value is 2 x 50 x 1000 = 100,000. On a purchase "Pay" takes the brokerage of 20 off
        // and "Charge" adds it; on a sale it is the other way round. The tax is 10 percent of the
        // brokerage, 2, negative for "Pay" and 0 for another method. The side not traded stays 0.
        QTest::newRow("purchase, Pay") << "2" << "Pay" << "99980" << "0" << "-2";
        QTest::newRow("purchase, Charge") << "2" << "Charge" << "100020" << "0" << "2";
        QTest::newRow("purchase, other") << "2" << "None" << "100000" << "0" << "0";
        QTest::newRow("sale, Pay") << "-2" << "Pay" << "0" << "100020" << "-2";
        QTest::newRow("sale, Charge") << "-2" << "Charge" << "0" << "99980" << "2";
        QTest::newRow("sale, other") << "-2" << "None" << "0" << "100000" << "0";
    }
    void confirmationValues()
    {
        QFETCH(QString, qty);
        QFETCH(QString, method);
        QFETCH(QString, pValue);
        QFETCH(QString, sValue);
        QFETCH(QString, stax);
        // The same method is passed for brokerage and for tax, so these rows do not cover a client
        // whose two methods differ.
        const CoConfValues v = coConfValues(Decimal::fromString(qty), Decimal(50), Decimal(1000), Decimal(20), method, method, Decimal(10));
        QCOMPARE(v.pValue, Decimal::fromString(pValue));
        QCOMPARE(v.sValue, Decimal::fromString(sValue));
        QCOMPARE(v.stax, Decimal::fromString(stax));
    }

    // Each client is mailed his own confirmation of the chosen exchange: the
    // shared file went to the next client, a client with trades only on the
    // other exchange got an empty one, and "Successfully" came whatever happened.
    void confirmationMailsEachClientHisOwn()
    {
        ReportDay day;
        QTemporaryDir inbox;
        const int port = freePort();
        TestServer server;
        // The test needs a local SMTP server run by outside tools; where they are absent it is
        // skipped and not failed.
        if (!server.startSmtp(port, SmtpTls::StartTls, QStringLiteral("smtp_sink.SaveHandler"), {inbox.path()}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        // Names the test's own CA certificate for the mail code while this object lives, as the
        // local server offers StartTLS with a test certificate.
        ScopedEnv env{{"KOVRA_MAILCAFILE", testPki().caCert}};
        ScopedRecorder rec;
        // Set before the window opens, because the window takes its first exchange from the
        // session.
        day.session.exchange = QStringLiteral("MCX");
        auto f = day.open<COCONF1>("m_coconf1");
        QCOMPARE(f->kit().text(QStringLiteral("Combo1")), QStringLiteral("MCX"));
        f->kit().setDate(QStringLiteral("DTP1"), day.d1);
        f->kit().setDate(QStringLiteral("DTP2"), day.d2);
        // Without mail settings the run is refused before anything is sent, so the log must still
        // be empty.
        ctl<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("SMTP Details are Incomplete!")});
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE}")), 0);

        day.db().exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', "
                                     "'office@broker.test', ?, 'N')"),
                      {port});
        rec.clear();
        ctl<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.shown.size(), 1);
        // C001 and C002 are mailed. C003 traded but has no address, so the client is named in the
        // message and gets a log row with that status. CM02 has an address and a trade yet is not
        // among the mails.
        QVERIFY2(rec.last().startsWith(QStringLiteral("Confirmation mail run finished with problems\n2 mailed")), qPrintable(rec.last()));
        QVERIFY(rec.last().contains(QStringLiteral("C003: no e-mail address")));
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE DOC_TYPE = 'TradeConfirmation' AND STATUS = 'SEND'")), 2);
        QCOMPARE(day.count(QStringLiteral("{DIGITAL_LOGFILE} WHERE CODE = 'C003' AND STATUS = 'EMAIL ADD. NOT DEFINED'")), 1);
        // The server writes its files in its own time, so the second mail is waited for. Once it
        // is there, a third file would mean a client mailed twice or one too many.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inbox.filePath(QStringLiteral("mail2.env"))), 20000);
        QVERIFY(!QFile::exists(inbox.filePath(QStringLiteral("mail3.env"))));
        // in the export folder (the documents folder unless ExportFolder is set)
        const QString folder = QDir(exportFolder(QString(), QString())).filePath(QStringLiteral("Confirmations"));
        compareGolden(ReportDay::read(QDir(folder).filePath(QStringLiteral("COCONF_C001_15042024.txt"))), QStringLiteral("coconf_C001.txt"));
        compareGolden(ReportDay::read(QDir(folder).filePath(QStringLiteral("COCONF_C002_15042024.txt"))), QStringLiteral("coconf_C002.txt"));
        const QStringList attachments = QDir(inbox.path()).entryList({QStringLiteral("*.att.*")}, QDir::Files);
        QCOMPARE(attachments.size(), 2);

        // The view and the export of the choices on screen; the rows of the clearing member left out.
        rec.clear();
        ctl<QPushButton>(*f, "Command6")->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("Trade Confirmation Successfully Exported\n")));
        const QString all = ReportDay::read(exportedFile(rec));
        QVERIFY(all.contains(QStringLiteral("C003")) && !all.contains(QStringLiteral("CM02")));
        // With Check4 on, the view has seven rows, the number of MCX trades over D1 and D2 with
        // that of CM02 counted: 4 of C001 and 1 each of C002, C003 and CM02.
        f->kit().setChecked(QStringLiteral("Check4"), true);
        ctl<QPushButton>(*f, "Command4")->click();
        QVERIFY(f->lastViewer());
        QCOMPARE(f->lastViewer()->report().table().rows.size(), 7);
    }

    // "Page Break" starts each client on a page of his own; "Full Screen"
    // gives the viewer the whole form and, again, its place back, and View
    // gives it the form at the company's report size "Maximum"; F2 in the
    // boxes and buttons that take it opens the scrip list beside the form.
    void confirmationPagesFullScreenAndScripList()
    {
        ReportDay day;
        ScopedRecorder rec;
        day.session.exchange = QStringLiteral("MCX");
        auto f = day.open<COCONF1>("m_coconf1");
        auto &k = f->kit();
        k.setDate(QStringLiteral("DTP1"), day.d1);
        k.setDate(QStringLiteral("DTP2"), day.d2);
        ctl<QPushButton>(*f, "Command6")->click();
        // A form feed marks a new page in the text file, so without "Page Break" there must be
        // none.
        QVERIFY(!ReportDay::read(exportedFile(rec)).contains(QLatin1Char('\f')));
        k.setChecked(QStringLiteral("Check2"), true);
        rec.clear();
        ctl<QPushButton>(*f, "Command6")->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("Trade Confirmation Successfully Exported\n")));
        compareGolden(ReportDay::read(exportedFile(rec)), QStringLiteral("coconf_page_break.txt"));

        auto *full = f->findChild<QAction *>(QStringLiteral("m_full"));
        QVERIFY(full);
        // The action has to be the first entry of the options menu, and the very object that is
        // triggered below.
        QCOMPARE(k.optionsMenu()->actions().value(0), full);
        QWidget *criteria = ctl(*f, "Frame1");
        ctl<QPushButton>(*f, "Command4")->click();
        QVERIFY(f->lastViewer());
        QVERIFY(!full->isChecked());
        // The window has not been shown yet, so isVisible() would be false for all its children;
        // isHidden() tells whether the code itself hid a control. Command4 must stay reachable, as
        // it is pressed again in full screen.
        full->trigger();
        QVERIFY(f->viewerFullScreen() && criteria->isHidden() && !ctl(*f, "crv")->isHidden());
        QVERIFY(!ctl<QPushButton>(*f, "Command4")->isHidden());
        full->trigger();
        QVERIFY(!f->viewerFullScreen() && !criteria->isHidden());
        // The size is changed while the window is open, and the next View already follows it, so
        // the setting is read per view and not kept from the opening.
        day.t->exec(QStringLiteral("UPDATE {CUPARA} SET RPTSIZE = 'Maximum'"));
        ctl<QPushButton>(*f, "Command4")->click();
        QVERIFY(full->isChecked() && criteria->isHidden());
        // A second View at "Maximum" must leave full screen on; switching to and fro with each
        // press would fail here.
        ctl<QPushButton>(*f, "Command4")->click();
        QVERIFY(full->isChecked());
        full->trigger();

        // Key presses go to the widget with the focus, and that needs a shown and active window,
        // so the test waits for activation first.
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        auto scripLists = [&] { return f->findChildren<masters::frmscriphelp *>().size(); };
        for (const char *name : {"Combo1", "Text5", "Command8"}) {
            k.control(QString::fromLatin1(name))->setFocus();
            // The key is sent to the widget that really has the focus, which need not be the named
            // control itself when that passes its focus on to a child.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            QTRY_COMPARE(scripLists(), 1);
            auto *list = f->findChild<masters::frmscriphelp *>();
            QVERIFY(list->isVisible() && !list->isModal());
            // The list is a child of the form, so it is deleted before the next round; otherwise
            // the count would be 2 and the wrong list could be found.
            delete list;
        }
        // F2 in Text1 must not open the scrip list; the count is 0 because the loop removed its
        // own.
        k.control(QStringLiteral("Text1"))->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(scripLists(), 0);
    }

    // The day a mail was sent counts, its time aside; the type and client narrow it.
    void digitalLogBySendDay()
    {
        ReportDay day;
        ScopedRecorder rec;
        // Adds one sent mail with the chosen send time, type and exchange; a null exchange is
        // stored as NULL. FILE_DATE is D1 in all rows, so only SENDDATE can tell the days apart.
        auto log = [&](const char *code, const QDateTime &at, const char *type, const char *exchange) {
            day.t->exec(QStringLiteral("INSERT INTO {DIGITAL_LOGFILE} (CODE, EMAILNO, SENDID, SENDDATE, FILENAME, DOC_TYPE, STATUS, "
                                       "EXCHANGE, FILE_DATE) VALUES (?, 'x@client.test', 'RAVI', ?, 'note.pdf', ?, 'SEND', ?, ?)"),
                        {QString::fromLatin1(code), at, QString::fromLatin1(type),
                         exchange ? QVariant(QString::fromLatin1(exchange)) : QVariant(), day.d1});
        };
        // Two of the six rows must come through for D1 to D2. 23:59 on D2 still counts, and 00:00
        // on the day after does not. The BILL_FILE row falls out by its type; ZZZ9, which is no
        // known client, and the row without an exchange are not listed either.
        log("C001", QDateTime(day.d2, QTime(23, 59)), "CONTRACT_NOTE", "MCX");
        log("C002", QDateTime(day.d2.addDays(1), QTime(0, 0)), "CONTRACT_NOTE", "MCX");
        log("C002", QDateTime(day.d1, QTime(8, 0)), "CONTRACT_NOTE", "NSE");
        log("C003", QDateTime(day.d1, QTime(9, 0)), "BILL_FILE", "NSE");
        log("ZZZ9", QDateTime(day.d1, QTime(9, 0)), "CONTRACT_NOTE", "NSE");
        log("C001", QDateTime(day.d1, QTime(9, 0)), "CONTRACT_NOTE", nullptr);
        auto f = day.open<frmcontlog>("m_contlog");
        QCOMPARE(f->kit().text(QStringLiteral("Combo3")), QStringLiteral("CONTRACT_NOTE"));
        f->kit().setDate(QStringLiteral("Text1"), day.d1);
        f->kit().setDate(QStringLiteral("Text2"), day.d2);
        ctl<QPushButton>(*f, "Command2")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QPointer<ui::FrmMG13> viewer = f->lastViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Digital Log Report"));
        QStringList codes;
        for (const auto &row : viewer->report().table().rows)
            codes << row.value(5).toString();
        QCOMPARE(codes, (QStringList{QStringLiteral("C002"), QStringLiteral("C001")}));
        // The viewer prints when it is closed and not when it opens, so nothing may be printed up
        // to here; the print is then waited for.
        QVERIFY(day.printed.isEmpty());
        viewer->close();
        QTRY_COMPARE(day.printed.size(), 1);
        compareGolden(day.printed[0], QStringLiteral("digital_log.txt"));

        f->kit().setText(QStringLiteral("Combo3"), QStringLiteral("BILL_FILE"));
        f->kit().setText(QStringLiteral("Text3"), QStringLiteral("C003"));
        QVERIFY(f->viewReport());
        QCOMPARE(f->lastViewer()->report().table().rows.size(), 1);
        f->lastViewer()->close();
        // An empty first date is refused with a message, and until then the recorder has stayed
        // empty through all the views.
        f->kit().setText(QStringLiteral("Text1"), QString());
        ctl<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Please Specify The Date")});
    }

    // "All" is every exchange, each in its rows; the sale quantity is never negative.
    void netQuantitiesFromItsMenuItem()
    {
        ReportDay day;
        ScopedRecorder rec;
        auto f = day.open<frmclientnet>("m_clientnet");
        auto &k = f->kit();
        k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
        k.setDate(QStringLiteral("Text2"), day.d1);
        k.setDate(QStringLiteral("Text3"), day.d2);
        k.setText(QStringLiteral("Text4"), QStringLiteral("C001"));
        ctl<QPushButton>(*f, "Command2")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QStringList rows;
        // Each row is put into one text as exchange, symbol, sold, bought, net and date. C001's
        // GOLD on MCX reads 1 2 1, and SILVER, 5 sold and 3 bought, reads 5 3 -2: the net carries
        // the sign, the sale quantity does not.
        for (const auto &r : f->lastViewer()->report().table().rows)
            rows << QStringList{r.value(2).toString(), r.value(3).toString(), r.value(4).value<Decimal>().toString(),
                                r.value(5).value<Decimal>().toString(), r.value(6).value<Decimal>().toString(),
                                r.value(7).toDate().toString(QStringLiteral("dd-MM"))}
                        .join(QLatin1Char(' '));
        QCOMPARE(rows, (QStringList{QStringLiteral("MCX GOLD 1 2 1 15-04"), QStringLiteral("NSE GOLD 0 4 4 15-04"),
                                    QStringLiteral("MCX SILVER 5 3 -2 16-04")}));
        ctl<QPushButton>(*f, "Command6")->click();
        compareGolden(ReportDay::read(exportedFile(rec)), QStringLiteral("clientnet.txt"));
        // The symbol-wise layout is chosen after the client-wise export has been compared, since
        // the choice affects the runs that follow.
        f->symbolWiseOption()->click();
        rec.clear();
        ctl<QPushButton>(*f, "Command3")->click();
        QCOMPARE(day.printed.size(), 1);
        QVERIFY(day.printed[0].contains(QStringLiteral("Symbol : SILVER")));
        k.setDate(QStringLiteral("Text3"), day.prev);
        rec.clear();
        ctl<QPushButton>(*f, "Command2")->click();
        QVERIFY(rec.last().startsWith(QStringLiteral("Invalid Date Range!")));
    }

    // The pivot's columns are the expiries as dates, its totals exact, and a
    // failed export is told.
    void symbolPivotFromItsMenuItem()
    {
        ReportDay day;
        ScopedRecorder rec;
        // The trades are added before the window opens; their dates and expiries are chosen for a
        // position as on D2.
        zincTrades(day);
        auto f = day.open<SymbolPosNew>("m_symbolposnew");
        auto &k = f->kit();
        // The export button stays off until a run has succeeded, and the refused run without a
        // symbol must not count as one.
        QVERIFY(!k.control(QStringLiteral("Command2"))->isEnabled());
        k.setDate(QStringLiteral("Text1"), day.d2);
        ctl<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Symbol is Missing!")});
        rec.clear();
        k.setText(QStringLiteral("Text3"), QStringLiteral("ZINC"));
        ctl<QPushButton>(*f, "Command1")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(f->pivot().headings(), (QStringList{QStringLiteral("CLIENTCODE"), QStringLiteral("SYMBOL"), QStringLiteral("26-APR-2024"),
                                                     QStringLiteral("31-MAY-2024"), QStringLiteral("TOTAL")}));
        // Four rows: the headings, C001, C002 and the total. C001 stays although its 5 and -5 add
        // up to 0, and C003 is left out because its contract expired on 12-04.
        QCOMPARE(f->grid()->rows(), 4);
        QCOMPARE(f->grid()->cellText(3, 1), QStringLiteral("Total"));
        // 0 of C001 and 2 x 2,000,000,000 of C002 make 4,000,000,000, above the largest signed
        // 32-bit number, 2,147,483,647.
        QCOMPARE(f->grid()->cellText(3, 5), QStringLiteral("4000000000"));
        QVERIFY(k.control(QStringLiteral("Command2"))->isEnabled());
        const QString xlsx = day.home.filePath(QStringLiteral("NET16042024.xlsx"));
        k.setText(QStringLiteral("Text4"), xlsx);
        ctl<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Exported As ") + xlsx});
        compareGolden(pivotSheet(xlsx), QStringLiteral("symbol_pivot_xlsx.txt"));
        rec.clear();
        // Writing into a folder that does not exist must give exactly one message, and not the one
        // for success.
        k.setText(QStringLiteral("Text4"), day.home.filePath(QStringLiteral("no/such/folder/NET.xlsx")));
        ctl<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(!rec.last().startsWith(QStringLiteral("File Exported As")));

        // For the day: the day's net trades, whatever their expiry.
        f->forTheDayOption()->click();
        // C002's sale of 3 is the only ZINC trade dated D2, so one row and a grand total of -3
        // remain; the open quantities of D1 do not enter.
        k.setDate(QStringLiteral("Text1"), day.d2);
        ctl<QPushButton>(*f, "Command1")->click();
        QCOMPARE(f->pivot().rows.size(), 1);
        QCOMPARE(f->pivot().grandTotal, Decimal(-3));
    }

    // The "Client Position" twin: the same quantities as on the date, no
    // total row in the grid or the workbook, no menu, and an empty symbol
    // runs to the caption row alone.
    void clientPositionFromItsMenuItem()
    {
        ReportDay day;
        ScopedRecorder rec;
        zincTrades(day);
        auto f = day.open<SymbolPos>("m_symbolpos");
        auto &k = f->kit();
        QCOMPARE(f->windowTitle(), QStringLiteral("Client Position"));
        // This window has no choice between "as on" and "for the day", so the accessor gives null
        // and must not be used without a check.
        QVERIFY(!f->forTheDayOption());
        QVERIFY(!k.menuBar());
        k.setDate(QStringLiteral("Text1"), day.d2);
        // Unlike the pivot window above, which refuses a missing symbol, this one runs without a
        // message: the pivot has no expiry columns and the grid just its heading row.
        ctl<QPushButton>(*f, "Command1")->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QCOMPARE(f->pivot().headings(), (QStringList{QStringLiteral("CLIENTCODE"), QStringLiteral("SYMBOL"), QStringLiteral("TOTAL")}));
        QCOMPARE(f->grid()->rows(), 1);

        k.setText(QStringLiteral("Text3"), QStringLiteral("ZINC"));
        ctl<QPushButton>(*f, "Command1")->click();
        // Headings and two clients; the total row of the other window is absent, so the same
        // trades give one row fewer.
        QCOMPARE(f->grid()->rows(), 3);
        QStringList shown;
        for (int r = 1; r < f->grid()->rows(); ++r) {
            QStringList cells;
            for (int c = 1; c < f->grid()->cols(); ++c)
                cells << f->grid()->cellText(r, c);
            shown << cells.join(QLatin1Char(' '));
        }
        // The cells after the symbol are April, May and TOTAL. C002's 3 and -3 cancel to a 0 that
        // is shown and not left blank.
        QCOMPARE(shown, (QStringList{QStringLiteral("C001 ZINC 5 -5 0"), QStringLiteral("C002 ZINC 0 4000000000 4000000000")}));
        const QString xlsx = day.home.filePath(QStringLiteral("CLIENT16042024.xlsx"));
        k.setText(QStringLiteral("Text4"), xlsx);
        ctl<QPushButton>(*f, "Command2")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("File Exported As ") + xlsx});
        compareGolden(pivotSheet(xlsx), QStringLiteral("client_position_xlsx.txt"));

        // One client's row only; one that does not exist is refused by name.
        k.setText(QStringLiteral("Text2"), QStringLiteral("C001"));
        ctl<QPushButton>(*f, "Command1")->click();
        QCOMPARE(f->grid()->rows(), 2);
        QCOMPARE(f->grid()->cellText(1, 1), QStringLiteral("C001"));
        // The recorder still holds the export message, so it is cleared before the refusal is
        // compared as the whole list.
        rec.clear();
        k.setText(QStringLiteral("Text2"), QStringLiteral("ZZZ9"));
        ctl<QPushButton>(*f, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid Client Code!")});
    }
};

// The moc output is included below in this same .cpp file, because the class with Q_OBJECT is
// defined here and not in a header.
KOVRA_TEST(OlderReportsTest)
#include "OlderReportsTest.moc"
