/*
 * Tests the trade confirmation from its rows through to the printed, exported, gridded and mailed
 * results. The row tests fill a fresh ReportsDay database, set a ConfArgs and compare the text
 * that confRows makes of the chosen columns. The window tests point KOVRA_HOME at a temporary
 * folder before pressing buttons, then look at the files left there. The grid layout is tested on
 * a hand-made table without a database, and the mail run sends to a server started on this
 * machine. Data has to be entered before the rows are asked for, as each call of confRows queries
 * again.
 */
#include "ReportsDay.h"
#include "TestMain.h"

#include "../mail/MailFixture.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "report/PrinterChoice.h"
#include "reports/Confirmation.h"
#include "reports/ConfGrid.h"
#include "reports/forms/COCONF.h"
#include "reports/forms/Conf_Grid.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace kovra;
using namespace kovra::reports;
using namespace kovra::test;

namespace {

const QDate kNext{2026, 12, 16};

// Covers a single day, both ends included; every other choice keeps its ConfArgs default, so a
// test sets just what it is about.
ConfArgs dayArgs(const QDate &d = ReportsDay::kDate)
{
    ConfArgs a;
    a.from = a.to = d;
    return a;
}

// The columns a test reads of each row: client, contract, quantity, values, charges, serial.
QStringList confRows(ReportsDay &day, const ConfArgs &a, const QStringList &columns)
{
    // Cells follow the order of the columns asked for, not that of the table, and are joined by a
    // bar, so an expected row reads like "0|79950".
    const report::ReportTable t = confirmationRows(day.db(), a).toTable();
    QStringList out;
    for (const QVariantList &row : t.rows) {
        QStringList cells;
        for (const QString &c : columns)
            cells << cellText(row[t.indexOf(c)]);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString fileText(const QString &path)
{
    // A file that cannot be opened gives an empty text, so a missing export shows up as a failed
    // comparison. Latin-1 maps each byte to one character, so no byte is lost in decoding.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name and _data. The ReportsDay is built inside the test body, so no row sees trades entered by
// another.
class ConfirmationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so that numbers and dates formatted through the default
    // locale do not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The value of a trade: price × quantity × multiplier, with the brokerage
    // for clients who pay it: a sell of -1000 at 80, brokerage 50.
    void valuesByBrokerageMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("qty");
        QTest::addColumn<QString>("values");
        // The brokerage is taken off a sell and added to a buy: 80 * 1000 = 80000 gives 80000 - 50
        // = 79950 and 80000 + 50 = 80050. Both values are positive whatever the sign of the
        // quantity; the sign only picks the column.
        QTest::newRow("sell, Charge") << "Charge" << -1000 << "0|79950";
        QTest::newRow("buy, Charge") << "Charge" << 1000 << "80050|0";
        QTest::newRow("buy, Pay") << "Pay" << 1000 << "80050|0";
        // A method that is neither Charge nor Pay leaves the brokerage out, so the plain 80000
        // remains.
        QTest::newRow("sell, other") << "Normal" << -1000 << "0|80000";
    }
    void valuesByBrokerageMethod()
    {
        QFETCH(QString, method);
        QFETCH(int, qty);
        QFETCH(QString, values);
        ReportsDay day;
        day.db().exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET BROKERAGEMETHOD = ? WHERE PARTY_CD = 'A003'"), {method});
        ReportsDay::Trade t;
        t.date = kNext, t.client = QStringLiteral("A003"), t.qty = qty, t.price = QStringLiteral("80"), t.brok = QStringLiteral("50");
        day.trade(t);
        // The whole list is compared, so this also requires that the trade just entered is the
        // only one on kNext.
        QCOMPARE(confRows(day, dayArgs(kNext), {QStringLiteral("PVALUE"), QStringLiteral("SVALUE")}), QStringList{values});
    }

    // The rows of a client traded over two days in two contracts, entered
    // out of order: by day and contract, or by contract and day, then time
    // (a trade without one first) and serial.
    void rowOrder_data()
    {
        QTest::addColumn<bool>("contractWise");
        QTest::addColumn<QStringList>("tradeNos");
        // The numbers are trade numbers. The first day comes first with EURUSD (2) and USDINR (5,
        // 4, 6), then the next day with EURUSD (3) and USDINR (1).
        QTest::newRow("Date ContractWise") << true << QStringList{"2", "5", "4", "6", "3", "1"};
        // Contract outranks day here: both EURUSD trades (2, 3) precede the USDINR ones, of which
        // the first day's 5, 4, 6 come before the next day's 1.
        QTest::newRow("Contract DateWise") << false << QStringList{"2", "3", "5", "4", "6", "1"};
    }
    void rowOrder()
    {
        QFETCH(bool, contractWise);
        QFETCH(QStringList, tradeNos);
        ReportsDay day;
        // A client of its own keeps other trades of the day out of the list, as the client range
        // below names only A004.
        day.client(QStringLiteral("A004"), QStringLiteral("Delta"), QStringLiteral("B1"), QString(), QString(), QString());
        const struct {
            QDate date;
            const char *symbol, *time;
        } trades[] = {{kNext, "USDINR", "10:00:00"}, {ReportsDay::kDate, "EURUSD", "11:00:00"}, {kNext, "EURUSD", "09:00:00"},
                      {ReportsDay::kDate, "USDINR", "12:00:00"}, {ReportsDay::kDate, "USDINR", nullptr},
                      {ReportsDay::kDate, "USDINR", "12:00:00"}};
        qint64 no = 0;
        for (const auto &x : trades) {
            ReportsDay::Trade t;
            t.client = QStringLiteral("A004");
            // Counts from 1 in the order of the array, so an expected number is the position of
            // its entry. Trades 4 and 6 share day, contract and time, which leaves the serial to
            // decide between them.
            t.tradeNo = ++no;
            t.date = x.date;
            t.symbol = QString::fromLatin1(x.symbol);
            // A null pointer stands for a trade without a time, which has to sort ahead of
            // 12:00:00 in its group.
            t.time = x.time ? QString::fromLatin1(x.time) : QString();
            day.trade(t);
        }
        ConfArgs a = dayArgs();
        a.to = kNext;
        a.clientFrom = a.clientTo = QStringLiteral("A004");
        a.contractWise = contractWise;
        QCOMPARE(confRows(day, a, {QStringLiteral("TRADENO")}), tradeNos);
    }

    // The trades of the day as the window lists them by default: in lots,
    // without BF/CF, CL or the clearing member; in units unticked; merged
    // buys of one price keep the smallest serial.
    void rowsAndMerge()
    {
        ReportsDay day;
        ConfArgs a = dayArgs();
        a.clientFrom = QStringLiteral("A002");
        a.clientTo = QStringLiteral("A002");
        const QStringList cols{QStringLiteral("CLNT"), QStringLiteral("CONTRACT"), QStringLiteral("TRN_QTY"), QStringLiteral("SVALUE")};
        // The sell shows as -5 lots here and as -5000 units below, while its value of 417500 is
        // the same in both: the choice of unit touches the quantity column alone.
        QCOMPARE(confRows(day, a, cols), (QStringList{"A002|FUTCUREURUSD27JAN2027|1|0", "A002|FUTCURUSDINR27JAN2028|-5|417500"}));
        a.actualQty = false;
        QCOMPARE(confRows(day, a, cols).last(), QStringLiteral("A002|FUTCURUSDINR27JAN2028|-5000|417500"));
        // Starts again from the defaults, so neither the client range nor the unit choice above
        // affects the check for the clearing member.
        a = dayArgs();
        a.exchange = QStringLiteral("NSE");
        QVERIFY(!confRows(day, a, {QStringLiteral("CLNT")}).contains(QStringLiteral("CM01")));
        a.exchangeTrades = true;
        QVERIFY(confRows(day, a, {QStringLiteral("CLNT")}).contains(QStringLiteral("CM01")));

        ReportsDay::Trade t;
        t.date = kNext, t.client = QStringLiteral("A003"), t.qty = 1000, t.price = QStringLiteral("80"), t.brok = QStringLiteral("1");
        // Keeps the serial of the first buy, which is the one the merged row has to carry.
        const qint64 first = day.trade(t);
        t.time = QStringLiteral("09:00:00");
        day.trade(t);
        a = dayArgs(kNext);
        a.merge = true;
        const QStringList merged = confRows(day, a, {QStringLiteral("TRN_QTY"), QStringLiteral("BROK"), QStringLiteral("PVALUE"),
                                                      QStringLiteral("TRADE_TIME"), QStringLiteral("TRN_SLNO"), QStringLiteral("RW")});
        // Two buys of 1000 at 80 become one row: 2 lots, brokerage 1 + 1 = 2 and value 2 * 80000 =
        // 160000, with the brokerage not added. The list has one entry, so a second, unmerged row
        // would fail too.
        QCOMPARE(merged, QStringList{QStringLiteral("2|2|160000|09:00:00|%1|1").arg(first)});
    }

    // Whose trades are listed: the clients of the branch, group and the
    // user's branch scope chosen, on an exchange with its parameters and the
    // client's row of it, a trade executed elsewhere on the exchange it was
    // executed on.
    void clientsAndExchanges_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("tradeNos");
        // A bare number is a trade listed under NSE; any other exchange stays attached. Trades 20
        // and 21 appear in none of the rows.
        QTest::newRow("every client") << "all" << QStringList{"1", "2", "3", "4", "5", "6", "7", "10", "22|MCX"};
        QTest::newRow("branch B2") << "branch" << QStringList{"3", "5"};
        QTest::newRow("group G1") << "group" << QStringList{"1", "2", "6", "22|MCX"};
        QTest::newRow("user of branch B1") << "scope" << QStringList{"1", "2", "6", "7", "22|MCX"};
        QTest::newRow("exchange MCX") << "MCX" << QStringList{"22|MCX"};
    }
    void clientsAndExchanges()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, tradeNos);
        ReportsDay day;
        // no client's row of BSE; no parameters of XYZ
        day.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD) VALUES ('A001', 'XYZ', 'Pay')"));
        ReportsDay::Trade t;
        // Each trade tests one condition: a 20 in the result would mean that the client's row for
        // the exchange was not required, a 21 that the exchange's parameters were not.
        for (const auto &[exchange, no] : {std::pair{"BSE", 20}, std::pair{"XYZ", 21}}) {
            t.tradeNo = no;
            t.exchange = QString::fromLatin1(exchange);
            day.trade(t);
        }
        t.tradeNo = 22;
        // The same Trade is reused and still holds XYZ from the loop, so the exchange has to be
        // set again. Entered on NSE but executed on MCX, it must be listed under MCX.
        t.exchange = QStringLiteral("NSE");
        t.executedOn = QStringLiteral("MCX");
        day.trade(t);
        // The case "all" matches none of the branches below and so runs on the defaults.
        ConfArgs a = dayArgs();
        if (what == u"branch")
            a.branch = QStringLiteral("B2");
        else if (what == u"group")
            a.group = QStringLiteral("G1");
        else if (what == u"scope")
            a.scope = {QStringLiteral("BRANCH"), QStringLiteral("B1"), QString()};
        else if (what == u"MCX")
            a.exchange = QStringLiteral("MCX");
        QStringList listed;
        for (const QString &row : confRows(day, a, {QStringLiteral("TRADENO"), QStringLiteral("EXCHANGE")}))
            listed << (row.endsWith(u"|NSE") ? row.chopped(4) : row);
        // Sorts by the number before the bar, because as text "10" would come before "2". The
        // order in which the rows arrive is therefore not checked here; rowOrder does that.
        std::sort(listed.begin(), listed.end(), [](const QString &x, const QString &y) { return x.section(u'|', 0, 0).toInt() < y.section(u'|', 0, 0).toInt(); });
        QCOMPARE(listed, tradeNos);
    }

    // The bill charges of the range, once per client and exchange.
    void chargesOncePerClient()
    {
        ReportsDay day;
        for (const char *bill : {"DLYMTM01", "DLYEXP01", "OPTDLY01"})
            day.db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, EXCHANGE, TR_DATE, WDATE, BILLNO, STAX, WNSETAX, STAMP, STAXTURN) "
                                         "VALUES ('A001', 'NSE', ?, ?, ?, 1.5, 2, 3, 0.25)"),
                          {ReportsDay::kDate, ReportsDay::kDate, QString::fromLatin1(bill)});
        ConfArgs a = dayArgs();
        a.clientFrom = a.clientTo = QStringLiteral("A001");
        // The amounts are those of two bills, not three: 1.5 * 2 = 3, 2 * 2 = 4, 3 * 2 = 6 and
        // 0.25 * 2 = 0.5, so one of the three bill numbers is not counted. Only the client's first
        // row carries them; the zeros on the others keep a column total from counting them again.
        QCOMPARE(confRows(day, a, {QStringLiteral("STAX"), QStringLiteral("NSETAX"), QStringLiteral("STAMP"), QStringLiteral("STAX_TURN")}),
                 (QStringList{"3|4|6|0.5", "0|0|0|0", "0|0|0|0"}));
        a.withoutTaxes = true;
        QCOMPARE(confRows(day, a, {QStringLiteral("STAX")}), (QStringList{"0", "0", "0"}));
    }

    void refusals()
    {
        ConfArgs a;
        // Both dates are still unset here, and the missing From Date has to be reported before the
        // two are compared.
        QCOMPARE(refusalOf([&] { checkConfArgs(a); }), QStringLiteral("From Date is Missing"));
        a.from = kNext;
        a.to = ReportsDay::kDate;
        QCOMPARE(refusalOf([&] { checkConfArgs(a); }), QStringLiteral("From Date is after To Date"));
        // The client code becomes part of a file name, so a code containing a path must throw
        // instead of yielding a name that points outside the folder.
        QVERIFY_THROWS_EXCEPTION(DocumentError, confFileName(QStringLiteral("../A1"), QStringLiteral("NSE"), kNext, false));
        // The last argument adds the .pdf ending. Day and month are padded to two digits: 1 April
        // 2024 gives 01042024.
        QCOMPARE(confFileName(QStringLiteral("A001"), QStringLiteral("NSE"), QDate(2024, 4, 1), true),
                 QStringLiteral("A001_NSE_CONF_DAV_01042024.pdf"));
    }

    // The dot-matrix printer a prepared confirmation goes to: the last one
    // installed, with its layout's paper; the company setting leaves the
    // contract-wise layout alone.
    void printerChoice_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("contractWise");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("width");
        const QString lq1070 = QStringLiteral("Epson LQ-1070 ESC/P 2"), lq2090 = QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0");
        const QStringList two{lq1070, QStringLiteral("Office Laser"), lq2090};
        // The layouts differ in paper width, 4000 contract-wise and 3500 date-wise, so the width
        // shows which one was applied. The laser printer between the two must be passed over.
        QTest::newRow("contract-wise, the later of two") << two << true << false << lq2090 << 4000;
        QTest::newRow("date-wise, the later of two") << two << false << false << lq2090 << 3500;
        QTest::newRow("setting on: contract-wise skipped") << two << true << true << QString() << 0;
        QTest::newRow("setting on: date-wise still chosen") << two << false << true << lq2090 << 3500;
        // The first name differs only in case and the second lacks the end of the full name;
        // neither may be taken for a known printer.
        QTest::newRow("names match exactly") << QStringList{QStringLiteral("epson lq-1070 esc/p 2"), QStringLiteral("Epson LQ-2090")}
                                             << true << false << QString() << 0;
    }
    void printerChoice()
    {
        QFETCH(QStringList, installed);
        QFETCH(bool, contractWise);
        QFETCH(bool, skip);
        QFETCH(QString, printer);
        QFETCH(int, width);
        report::ReportLayout layout;
        QCOMPARE(chooseConfirmationPrinter(layout, contractWise, skip, installed), printer);
        // The choice is both returned and stored in the layout, and the two have to agree, also
        // when nothing was chosen and both are empty.
        QCOMPARE(layout.printer, printer);
        // Without a printer no paper is compared, so the width of 0 in those rows is only a
        // filler.
        if (!printer.isEmpty())
            QCOMPARE(layout.userPaper, QSizeF(width, 2400));
        // Clears the program-wide printer so that this test's choice does not carry over to the
        // tests that run after it.
        report::setProgramPrinter(QString());
    }

    // The window from its menu item: the trade table of the last box
    // clicked, the text export against its golden file, the client-wise,
    // PDF and group-wise files in the day's folder.
    void windowAndFiles()
    {
        ReportsDay day;
        QTemporaryDir home;
        // Has to be set before the window exports anything, as the files are looked for under this
        // temporary folder.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        Session s = day.session();
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("com_sm1")));
        // Created without a parent, so the unique_ptr owns the window; f below is only a reference
        // into it and must not outlive w.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("com_sm1"))(s, nullptr));
        auto &f = *qobject_cast<COCONF *>(w.get());
        QCOMPARE(f.kit().text(QStringLiteral("Text4")), QStringLiteral("15-12-2026"));
        // Real clicks, because the table follows the order of clicking. The first click on Check10
        // selects the _SUMM table, and the second brings CUTRNMAST back although Check9 was
        // clicked before it.
        f.kit().as<QCheckBox>(QStringLiteral("Check9"))->click();
        f.kit().as<QCheckBox>(QStringLiteral("Check10"))->click();
        QCOMPARE(f.TrnTable, QStringLiteral("CUTRNMAST_SUMM"));
        f.kit().as<QCheckBox>(QStringLiteral("Check10"))->click();
        QCOMPARE(f.TrnTable, QStringLiteral("CUTRNMAST"));
        f.kit().setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        f.findChild<QPushButton *>(QStringLiteral("Command6"))->click();
        QVERIFY2(rec.last().startsWith(QStringLiteral("Trade Confirmation Successfully Exported")), qPrintable(rec.last()));
        compareGolden(fileText(home.filePath(QStringLiteral("report.txt"))), QStringLiteral("confirmation.txt"));

        const QString folder = QDir(home.path()).filePath(QStringLiteral("15122026"));
        f.kit().setChecked(QStringLiteral("Check14"), true);
        f.findChild<QPushButton *>(QStringLiteral("Command6"))->click();
        // QDir lists by name, so the expected files are in that order. The comparison is exact: a
        // file for one more client, or one left over from the export above, would fail it.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{"A001_NSE_CONF_DAV_15122026", "A002_NSE_CONF_DAV_15122026", "A003_NSE_CONF_DAV_15122026",
                              "PRO1_NSE_CONF_DAV_15122026"}));
        QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("A001_NSE_CONF_DAV_15122026"))).permissions().testFlag(QFile::ReadOwner));
        // A confirmation holds a client's trades, so the file must be readable by its owner but
        // not by other users of the machine.
        QVERIFY(!QFileInfo(QDir(folder).filePath(QStringLiteral("A001_NSE_CONF_DAV_15122026"))).permissions().testFlag(QFile::ReadOther));
        // Unticked before Check11 is set, so the next run is the PDF run alone and not the
        // client-wise one as well.
        f.kit().setChecked(QStringLiteral("Check14"), false);
        f.kit().setChecked(QStringLiteral("Check11"), true);
        f.findChild<QPushButton *>(QStringLiteral("Command6"))->click();
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("A002_NSE_CONF_DAV_15122026.pdf"))));
        f.kit().setChecked(QStringLiteral("Check13"), true);
        // The space after the comma must not end up in the group's code: the files expected below
        // start with "G1_" and "G2_". Check11 is still ticked, yet these names have no .pdf
        // ending.
        f.kit().setText(QStringLiteral("Text5"), QStringLiteral("G1, G2"));
        f.findChild<QPushButton *>(QStringLiteral("Command6"))->click();
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("G1_NSE_CONF_DAV_15122026"))));
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("G2_NSE_CONF_DAV_15122026"))));
        // The run works through the groups one by one but must leave the list as the user typed
        // it.
        QCOMPARE(f.kit().text(QStringLiteral("Text5")), QStringLiteral("G1, G2"));
        qunsetenv("KOVRA_HOME");
    }

    // The grid of the rows A, B, A: client A's trades stay one block (a
    // section per client and day, or a client block with its net), totals
    // from the exact values with a missing value as 0.
    void gridSections_data()
    {
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("lines");
        // The standard layout ends with two empty rows below "* Totals" (it
        // used to end with one), the client blocks with one below the last net.
        QTest::newRow("standard") << false << 21
                                  << QStringList{"6: Client:  A   Alpha", "7: Trade Date|Trade Time", "8: 15-12-2026|09:00", "9: 15-12-2026|11:00",
                                                 "10: ||** G Client Totals|||||3|||0.10|0.20", "13: Client:  B   Beta", "15: 15-12-2026|10:00",
                                                 "16: ||** G Client Totals|||||-1|||0.00|5.00", "18: ||* Totals|||||2|||0.10|5.20"};
        QTest::newRow("client blocks") << true << 14
                                       << QStringList{"6: Client:  A   Alpha", "7: 15-12-2026|", "8: 15-12-2026|",
                                                      "9: Client Net|", "10: Client:  B   Beta", "11: 15-12-2026|",
                                                      "12: Client Net|"};
    }
    void gridSections()
    {
        QFETCH(bool, blocks);
        QFETCH(int, rows);
        QFETCH(QStringList, lines);
        report::ReportTable t;
        t.fields = {"CLNT", "PAR_NAME", "TRADE_DATE", "TRADE_TIME", "TRN_SLNO", "TRN_QTY", "PVALUE", "SVALUE"};
        // Fills the cells in the order of t.fields, which must stay in step. A null pointer for a
        // value gives an invalid QVariant, the missing value that has to be totalled as 0; the
        // decimals are read from text so that 0.055 stays exact.
        auto row = [&](const char *c, const char *n, const char *time, int slno, int qty, const char *p, const char *sv) {
            t.rows << QVariantList{QString::fromLatin1(c), QString::fromLatin1(n), ReportsDay::kDate, QString::fromLatin1(time), slno,
                                   QVariant::fromValue(Decimal(qty)),
                                   p ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(p))) : QVariant(),
                                   sv ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(sv))) : QVariant()};
        };
        // Client A is split by B and its later trade comes first, so the layout has to bring the
        // block together and put 09:00 ahead of 11:00.
        row("A", "Alpha", "11:00", 2, 1, "0.055", "0.1");
        row("B", "Beta", "10:00", 3, -1, nullptr, "5");
        row("A", "Alpha", "09:00", 1, 2, "0.045", "0.1");
        const positions::NetPosSheet s = layConfGrid(t, ConfGridTitles{"Firm", "a1", "a2", "a3", "a4", "NSE"}, blocks);
        QCOMPARE(s.shown(4, 1), QStringLiteral("Exchange :-NSE"));
        for (const QString &line : lines) {
            const int r = line.section(QLatin1Char(':'), 0, 0).toInt();
            // Takes everything after the first ": ", so the colon inside "Client:  A   Alpha"
            // stays part of the cell.
            const QStringList want = line.section(QStringLiteral(": "), 1).split(QLatin1Char('|'));
            QStringList got;
            // Compares only as many columns as the line gives; whatever lies to the right of them
            // is not checked.
            for (int c = 1; c <= want.size(); ++c)
                got << s.shown(r, c);
            QCOMPARE(got, want);
        }
        // The expected lines of the client blocks stop at column 2, so the net values of client A
        // in columns 12 and 13 are checked here.
        if (blocks)
            QCOMPARE(s.shown(9, 12) + QLatin1Char('/') + s.shown(9, 13), QStringLiteral("0.10/0.20"));
        const auto rowText = [&](int r) {
            QString all;
            for (int c = 1; c <= 16; ++c)
                all += s.shown(r, c);
            return all;
        };
        QCOMPARE(s.rowCount(), rows);
        const int empty = blocks ? 1 : 2;
        for (int r = rows - empty; r < rows; ++r)
            QCOMPARE(rowText(r), QString());
        // The row just above the empty ones must hold text, so one empty row too many fails as
        // well. In the standard layout that is row 21 - 2 - 1 = 18, the grand totals.
        QVERIFY(!rowText(rows - empty - 1).isEmpty());
        // No rows: the body is the one empty row 6.
        QCOMPARE(layConfGrid(report::ReportTable{t.fields, {}}, ConfGridTitles{"Firm", "a1", "a2", "a3", "a4", "NSE"}, blocks).rowCount(), 7);
    }

    // "Grid Report" opens the grid on the window's own choices; a second Show
    // keeps nothing of the first; the CSV against its golden file.
    void gridWindow()
    {
        ReportsDay day;
        QTemporaryDir home;
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        Session s = day.session();
        ScopedRecorder rec;
        COCONF f(s);
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("A001"));
        f.kit().setText(QStringLiteral("Text2"), QStringLiteral("A002"));
        // Stays 0 if the dialog never opens and becomes -1 if showing the grid again changes its
        // row count; the check for more than 10 rows catches both.
        int rows = 0;
        QString csv;
        // Must exist before the button is clicked: the click opens the dialog, and this function
        // then works on it in place of a user.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto &g = *qobject_cast<Conf_Grid *>(&d);
            rows = g.sheet().rowCount();
            g.showGrid();
            if (g.sheet().rowCount() != rows)
                rows = -1;
            csv = g.exportGrid();
            return 0;
        });
        f.findChild<QPushButton *>(QStringLiteral("Command7"))->click();
        // A run that succeeds shows no message at all; if one appears, its text becomes the
        // failure message.
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        QVERIFY(rows > 10);
        QCOMPARE(QFileInfo(csv).fileName(), QStringLiteral("DAV_Trade_Confirmation15122026.csv"));
        compareGolden(fileText(csv), QStringLiteral("confirmation_grid.csv"));
        qunsetenv("KOVRA_HOME");
    }

    // Mails to a local server: one per client with the file the run wrote,
    // a log row each; a client without an address named; a refused server logged.
    void mailRun()
    {
        ReportsDay day;
        QTemporaryDir dir, inbox;
        const int port = freePort();
        TestServer server;
        // The server saves each mail into the inbox folder. Where its tools are not installed the
        // test is skipped, not failed.
        if (!server.startSmtp(port, SmtpTls::StartTls, QStringLiteral("smtp_sink.SaveHandler"), {inbox.path()}))
            QSKIP("python3 with aiosmtpd or the openssl command is missing: the local SMTP server cannot run");
        // Names the test authority that signed the local server's certificate; it has to be in
        // place before the first mail is sent, and ScopedEnv takes it away again at the end of the
        // test.
        ScopedEnv env{{"KOVRA_MAILCAFILE", testPki().caCert}};
        // Written before ReadMailSettings is called, which reads the host and the free port from
        // the database.
        day.db().exec(QStringLiteral("INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, SMTPSSL) VALUES ('127.0.0.1', "
                                     "'office@broker.test', ?, 'N')"),
                      {port});
        day.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'alpha@client.test' WHERE PAR_CODE = 'A001'"));
        day.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'beta@client.test' WHERE PAR_CODE = 'A002'"));
        ConfArgs a = dayArgs();
        a.clientFrom = QStringLiteral("A001");
        a.clientTo = QStringLiteral("A003");
        const QList<ConfClient> to = confMailClients(day.db(), a);
        // A003 is in the list although it has no address: leaving it out is the task of the run,
        // which has to count and name it.
        QCOMPARE(to.size(), 3);
        const MailSettings settings = ReadMailSettings(day.db());
        auto send = [&](const MailMessage &m) { SendMail(settings, m); };
        ConfMailResult r = mailConfirmations(day.db(), a, QString(), dir.path(), to, true, QString(), send, QStringLiteral("ADMIN"));
        QCOMPARE(r.sent, 2);
        QCOMPARE(r.noAddress, 1);
        QVERIFY(r.message().contains(QStringLiteral("A003: no e-mail address")));
        QCOMPARE(day.testDb()->scalar(QStringLiteral("SELECT COUNT(*) FROM {DIGITAL_LOGFILE} WHERE DOC_TYPE = 'TradeConfirmation' "
                                                     "AND STATUS = 'SEND'")).toInt(),
                 2);
        // The server stores mails on its own time, so the test waits up to 20 seconds for the
        // second one, after which the first can be read.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(inbox.filePath(QStringLiteral("mail2.env"))), 20000);
        QVERIFY(fileText(inbox.filePath(QStringLiteral("mail1.env"))).contains(QStringLiteral("Subject: Trade Confirmation")));
        // the PDF the run made is what the client gets
        QVERIFY(QDir(inbox.path()).entryList(QDir::Files).contains(QStringLiteral("mail2.att.A002_All_CONF_DAV_15122026.pdf")));
        server.stop();
        // The settings still name the port of the stopped server, so each connection is refused.
        // The list is cut to the two clients with an address, so that both count as failed and
        // none as lacking one.
        r = mailConfirmations(day.db(), a, QString(), dir.path(), to.mid(0, 2), false, QString(), send, QStringLiteral("ADMIN"));
        QCOMPARE(r.failed, 2);
        QCOMPARE(r.sent, 0);
        QVERIFY(!r.message().contains(QStringLiteral("Successfully")));
    }
};

// The class is declared in a .cpp, so the moc output for its Q_OBJECT has to be included here,
// after the full definition.
KOVRA_TEST(ConfirmationTest)
#include "ConfirmationTest.moc"
