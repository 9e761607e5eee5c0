/*
 * Tests the trade check list from its query through to its outputs: the text print, the grid and
 * the exported spreadsheet. Most tests build a TradesDay, fill it with fillDay and run the request
 * of dayRequest, so the expected trade numbers and the golden files hang on the same six trades. A
 * trade added or changed there moves the lists of selection_data and the golden texts with it. The
 * test of the value box and the paging test need no database: they work on a request or a table
 * made by hand.
 */
#include "TestMain.h"
#include "TradesFixture.h"
#include "../report/SheetReader.h"

#include "core/ProgramFolder.h"
#include "report/ReportLayout.h"
#include "trades/TradeCheckList.h"
#include "trades/forms/dlytrd.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QTemporaryDir>

#include <quazip/quazipfile.h>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::trades;

namespace checklisttest {

// Three days' trades of two clients, one with a short code, the clearing
// member's own trade, and contract notes of NSE and BSE for one client.
void fillDay(TradesDay &d)
{
    // C001 gets the short code SC1, the other two get none. SC1 sorts after C002 while C001 sorts
    // before it, which lets the short code case tell the two orders apart.
    for (const char *c : {"C001", "C002", "BRK01"})
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES (?, 'NSE', ?)"),
                    {QString::fromLatin1(c), QString::fromLatin1(c) == QLatin1String("C001") ? QStringLiteral("SC1") : QString()});
    // The first trade goes in with the fixture's defaults; the expected lists count on it being
    // 1001 of C001 on the day itself.
    TradesDay::Trade t;
    d.trade(t);
    t.tradeNo = 1002, t.client = QStringLiteral("C002"), t.lots = -3, t.price = QStringLiteral("83.2500"), t.userId = QStringLiteral("302");
    d.trade(t);
    t.tradeNo = 1003, t.client = QStringLiteral("C001"), t.type = QStringLiteral("OPTCUR"), t.optionType = QStringLiteral("CE"),
    t.strike = QStringLiteral("84"), t.lots = 4, t.price = QStringLiteral("0.2550");
    d.trade(t);
    // A fresh Trade drops the option type, strike and price of 1003, since t is reused from one
    // trade to the next.
    t = TradesDay::Trade();
    t.tradeNo = 1004, t.client = QStringLiteral("BRK01");
    d.trade(t);
    t = TradesDay::Trade();
    // 1005 has the status CF and stands in none of the expected lists: it is there to be left out.
    t.tradeNo = 1005, t.status = QStringLiteral("CF");
    d.trade(t);
    // The status goes back to 11 because t still holds the CF of 1005. Being a day earlier, 1006
    // comes first wherever the date leads the order.
    t.tradeNo = 1006, t.status = QStringLiteral("11"), t.date = TradesDay::kDate.addDays(-1), t.lots = 1, t.client = QStringLiteral("C002");
    d.trade(t);
    for (const char *x : {"NSE", "BSE"})
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, EXCHANGE, CONTNO) VALUES ('C001', ?, ?, ?)"),
                    {TradesDay::kDate, QString::fromLatin1(x), QString(QStringLiteral("CN-") + QString::fromLatin1(x))});
}

// Covers both days of fillDay, 14 and 15 December 2026. Order, value, short codes and the clearing
// member switch keep their defaults, which the plain case of selection relies on.
CheckListRequest dayRequest()
{
    CheckListRequest r;
    r.from = TradesDay::kDate.addDays(-1);
    r.to = TradesDay::kDate;
    r.exchange = QStringLiteral("NSE");
    r.companyName = QStringLiteral("ACME BROKING");
    return r;
}

// Runs the layout's query and keeps the order of its rows, so one comparison checks both which
// trades are chosen and how they are sorted.
QStringList tradeNos(db::Database &db, const report::ReportLayout &l)
{
    const report::ReportTable t = report::fetch(db, l);
    QStringList out;
    for (const auto &row : t.rows)
        out << Decimal::fromVariant(row.value(t.indexOf(QStringLiteral("tradeno")))).toString();
    return out;
}

} // namespace checklisttest
using namespace checklisttest;

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class CheckListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The selection and its order. An exchange without a clearing member
    // code used to list nothing; a trade was listed once per contract note
    // row of its client and day, whatever the exchange.
    void selection_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("trades");
        // 1004 of BRK01 is missing here because the clearing member's trades are left out unless
        // asked for.
        QTest::newRow("range, date then client") << "plain" << QStringList{"1006", "1001", "1003", "1002"};
        // C001 comes whole before C002, and within C002 the earlier 1006 stands before 1002.
        QTest::newRow("client then date") << "client" << QStringList{"1001", "1003", "1006", "1002"};
        QTest::newRow("short codes order by the code shown") << "short" << QStringList{"1006", "1002", "1001", "1003"};
        QTest::newRow("clearing member included") << "cm" << QStringList{"1006", "1004", "1001", "1003", "1002"};
        // With no code there is no client to leave out, so 1004 is listed although includeCm stays
        // off.
        QTest::newRow("no clearing member code") << "nocm" << QStringList{"1006", "1004", "1001", "1003", "1002"};
        // 1003 is 4 lots of 1000 at 0.255, which is 1020 and far below the limit; 1006 passes with
        // a single lot.
        QTest::newRow("value at least") << "value" << QStringList{"1006", "1001"};
        // C002 has no contract note, so 1006 and 1002 drop out.
        QTest::newRow("contract notes, once each") << "notes" << QStringList{"1001", "1003"};
    }
    void selection()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, trades);
        TradesDay d;
        fillDay(d);
        CheckListRequest r = dayRequest();
        CheckListVariant v = CheckListVariant::Plain;
        if (what == QLatin1String("client"))
            r.order = CheckListRequest::Order::ClientDate;
        else if (what == QLatin1String("short"))
            r.shortCodes = true, r.order = CheckListRequest::Order::ClientDate;
        else if (what == QLatin1String("cm"))
            r.includeCm = true;
        else if (what == QLatin1String("nocm"))
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET COMCMID = NULL WHERE EXCHANGE = 'NSE'"));
        else if (what == QLatin1String("value"))
            r.valueText = QStringLiteral("83000");
        else if (what == QLatin1String("notes"))
            v = CheckListVariant::ContractNotes;
        QCOMPARE(tradeNos(d.db(), checkListReport(r, v)), trades);
    }

    // A 21-digit order number is shown whole, as text, in the grid and in
    // both reports (it came out empty: it does not fit a decimal).
    void longOrderNumbersShownWhole()
    {
        TradesDay d;
        fillDay(d);
        // 21 digits are too many for a 64-bit integer as well, so the number can be kept whole
        // only as text.
        const QString order = QStringLiteral("987654321098765432101");
        d.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORDERNO = ? WHERE TRADENO = 1001"), {order});
        const CheckListRequest r = dayRequest();
        const CheckListGrid g = checkListGrid(d.db(), r);
        bool found = false;
        // value() gives an invalid QVariant for a row of fewer than eight cells, so a short row is
        // passed over instead of being read out of range.
        for (const QVariantList &row : g.rows)
            found = found || row.value(7).toString() == order;
        QVERIFY(found);
        // 1001 belongs to C001, which has contract notes, so it has to appear in both variants.
        for (const auto v : {CheckListVariant::Plain, CheckListVariant::ContractNotes}) {
            const report::ReportTable t = report::fetch(d.db(), checkListReport(r, v));
            QStringList orders;
            for (const auto &row : t.rows)
                orders << row.value(t.indexOf(QStringLiteral("orderno"))).toString();
            QVERIFY2(orders.contains(order), qPrintable(orders.join(QLatin1Char(' '))));
        }
    }

    void valueMustBeANumber()
    {
        CheckListRequest r = dayRequest();
        // The middle character is the letter O, not a zero.
        r.valueText = QStringLiteral("1O0");
        // The refusal comes while the layout is built, before a query is run, so no TradesDay is
        // set up.
        try {
            checkListReport(r, CheckListVariant::Plain);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Value>= must be a number!"));
        }
    }

    // The text print of both variants, against their golden files: 60 lines
    // a page at most, no line wider than 12 characters an inch allow.
    void textPrintGolden_data()
    {
        QTest::addColumn<bool>("notes");
        QTest::addColumn<QString>("golden");
        QTest::newRow("plain") << false << "checklist_report.txt";
        QTest::newRow("contract notes") << true << "checklist_report_cnote.txt";
    }
    void textPrintGolden()
    {
        QFETCH(bool, notes);
        QFETCH(QString, golden);
        TradesDay d;
        fillDay(d);
        const CheckListRequest r = dayRequest();
        const auto v = notes ? CheckListVariant::ContractNotes : CheckListVariant::Plain;
        const QString text = checkListText(report::fetch(d.db(), checkListReport(r, v)), r, v);
        for (const QString &page : text.split(QLatin1Char('\f'))) {
            const QStringList lines = page.split(QLatin1Char('\n'));
            // Splitting leaves one empty piece after a closing line break, hence the one line
            // allowed above the limit.
            QVERIFY(lines.size() <= kCheckListLinesPerPage + 1);
            for (const QString &l : lines)
                QVERIFY2(l.size() <= kCheckListCharsPerLine, qPrintable(l));
        }
        compareGolden(text, golden);
    }

    // Many trades run over pages of whole trades, each page with its heading.
    void textPrintPages()
    {
        report::ReportTable t;
        t.fields = {QStringLiteral("tradeno"), QStringLiteral("qty"), QStringLiteral("Value"), QStringLiteral("Brok")};
        // Sixty equal trades make totals that can be checked by hand: 60 x 100 = 6000.00 and 60 x
        // 0.5 = 30.00.
        for (int i = 0; i < 60; ++i)
            t.rows << QVariantList{i + 1, 1, QVariant::fromValue(Decimal(100)), QVariant::fromValue(Decimal::fromString(u"0.5"))};
        const QStringList pages = checkListText(t, dayRequest(), CheckListVariant::Plain).split(QLatin1Char('\f'));
        QCOMPARE(pages.size(), 3);
        QVERIFY(pages[0].contains(QStringLiteral("Page 1 of 3")));
        QVERIFY(pages[2].contains(QStringLiteral("TOTAL : -")));
        QVERIFY(pages[2].contains(QStringLiteral("6000.00")));
        QVERIFY(pages[2].contains(QStringLiteral("30.00")));
    }

    // Show fills the grid with the titles, the trades, three empty rows and
    // the totals; "Export to Excel" writes it to Trade_Log_Register.xlsx,
    // read back here cell by cell against its golden file.
    void gridAndSpreadsheetGolden()
    {
        TradesDay d;
        fillDay(d);
        Session s = d.session();
        QTemporaryDir home;
        // The export is expected under KOVRA_HOME, so the variable is set before the form is made.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        ScopedRecorder rec;
        dlytrd form(s);
        form.kit().setText(QStringLiteral("DTP1"), QStringLiteral("14-12-2026"));
        form.kit().setText(QStringLiteral("DTP2"), QStringLiteral("15-12-2026"));
        form.ShowTrades();
        ui::Grid *g = form.grid();
        QCOMPARE(g->cellText(1, 1), QStringLiteral("ACME BROKING"));
        QCOMPARE(g->cellText(2, 1), QStringLiteral("Date From - 14-Dec-2026 To 15-Dec-2026"));
        QCOMPARE(g->cellText(3, 1), QStringLiteral("Exchange :-NSE"));
        form.exportSheet();
        const QString path = QDir(home.path()).filePath(QStringLiteral("Trade_Log_Register.xlsx"));
        QCOMPARE(rec.last(), QStringLiteral("File Export to ") + QDir::toNativeSeparators(path));
        // An xlsx file is a zip archive: the reader asks for its entries by name and gets empty
        // bytes for one that cannot be opened.
        const Sheet sheet = readSheet([&](const QString &e) {
            QuaZipFile f(path, e);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        });
        QStringList lines;
        int rows = 0;
        // The cells are keyed by row and column from 0, so the highest row plus one is the row
        // count; empty rows between become empty lines.
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
            rows = qMax(rows, it.key().first + 1);
        for (int r = 0; r < rows; ++r) {
            QStringList cells;
            for (int c = 0; c < 22; ++c) {
                // Numbers as the values they hold (the sheet keeps doubles),
                // dates as dates.
                QString v = sheet.at(r, c);
                // Columns 6 and 10 hold dates as day numbers counted from 30-12-1899: 46371
                // becomes 15-12-2026. Other numbers are rounded to 6 places, so that the inexact
                // tail of a double does not reach the golden file.
                if (r > 0 && (c == 6 || c == 10) && !v.isEmpty())
                    v = DateText::format(QDate(1899, 12, 30).addDays(v.toInt()));
                else if (r > 0 && Decimal::parse(v))
                    v = Decimal::fromString(v).roundHalfAway(6).toString();
                cells << v;
            }
            // Empty cells are cut at the end of a row only; those inside stay, so that the columns
            // keep their places.
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            lines << cells.join(QLatin1Char('|'));
        }
        compareGolden(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("checklist_sheet.txt"));
        qunsetenv("KOVRA_HOME");
    }
};

KOVRA_TEST(CheckListTest)
#include "CheckListTest.moc"
