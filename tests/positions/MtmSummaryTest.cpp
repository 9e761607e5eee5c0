/*
 * Checks the mark-to-market summary from the stored bills, margins and trades up to the windows
 * that show them. MtmDay fills a fresh database, the calculating functions are called directly and
 * their results turned into short text lines, and the last two tests run the same figures through
 * the windows and compare grid, workbook and PDF with golden files. The amounts are chosen so that
 * a row wrongly counted or left out changes a total visibly. Sums are kept exact and rounded only
 * when shown, a rule that several tests rely on.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/DateText.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "positions/MtmSummary.h"
#include "positions/NetPosByMonth.h"
#include "positions/forms/MtmForms.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

#include <memory>

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// Text that is not a date in this form gives an invalid QDate and no error, so a slip in a test's
// date shows up only as a wrong result.
QDate dmy(const char *text) { return QDate::fromString(QString::fromLatin1(text), QStringLiteral("dd-MM-yyyy")); }

// The position day with bills and margins of December 2024, the firm's own
// accounts PRO and PRO1 (group PROP) and a client of group G0.
struct MtmDay : PositionDay {
    QTemporaryDir home;
    MtmDay()
    {
        // As in the other form tests, the folder is named before the session opens.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        // Both accounts belong to the group PROP, but only PRO's margin is counted. The codes
        // differ by one trailing character, so a comparison by prefix would treat them alike and
        // be caught.
        client("PRO", "Own Account", "HO", "PROP", nullptr, "Charge");
        client("PRO1", "Own Account 1", "HO", "PROP", nullptr, "Charge");
        // The only client of its group and branch. It has trades only where a test writes them,
        // which lets the month tests start from an empty position.
        client("C004", "Zeta Impex", "B2", "G0", nullptr, "Charge");
        openSession();
    }
    // Runs before the member home is destroyed, so the variable does not outlast the folder.
    ~MtmDay() { qunsetenv("KOVRA_HOME"); }

    // Both date columns get the same day, so these tests do not tell apart which of the two a
    // query reads. The amount comes as text and is stored as a decimal, without passing through a
    // double.
    void bill(const char *client, const char *date, const char *billNo, const char *net, const char *exchange = "NSE")
    {
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, BILLDATE, BILLNO, EXCHANGE, NETAMT) VALUES (?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(client), dmy(date), dmy(date), QString::fromLatin1(billNo), QString::fromLatin1(exchange),
                 num(net)});
    }
    void margin(const char *client, const char *date, const char *fileType, const char *amount)
    {
        // A null fileType is stored as SQL NULL. That matters because NULL NOT IN (...) is not
        // true in SQL, so a plain exclusion list would silently drop such a row.
        t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN) VALUES (?, 'NSE', ?, ?, ?)"),
                {dmy(date), fileType ? QVariant(QString::fromLatin1(fileType)) : QVariant(), QString::fromLatin1(client), num(amount)});
    }
    // December: the earlier period is November, the month runs from 01-12, the day is 10-12.
    void december()
    {
        // The one bill of the earlier period; it alone makes up C001's 1000 in the fifth amount.
        bill("C001", "15-11-2024", "DLYMTM1", "1000");
        bill("C001", "02-12-2024", "DLYMTM2", "200.5");
        bill("C001", "05-12-2024", "OPTDLY3", "-50", "MCX"); // every exchange and bill type counts
        bill("C001", "10-12-2024", "DLYMTM4", "30");
        bill("C003", "10-12-2024", "DLYMTM5", "-400");
        bill("C002", "05-12-2024", "DLYMTM6", "999"); // no group
        bill("PRO1", "05-12-2024", "DLYMTM7", "70");
        // Lies a day after the end of the period. C004 still appears in the summary because of its
        // margin of 44, with zero for its bills.
        bill("C004", "11-12-2024", "DLYMTM8", "5"); // after the day
        margin("C001", "10-12-2024", "MG13", "300");
        // Has no file type and still counts: C001's margin is 300 + 20 = 320, while the 7000 and
        // 8000 of the next two rows stay out.
        margin("C001", "10-12-2024", nullptr, "20");
        margin("C001", "10-12-2024", "MG16", "7000");
        margin("C001", "10-12-2024", "MG17", "8000");
        margin("C003", "09-12-2024", "MG13", "9000"); // another day
        margin("PRO", "10-12-2024", "MG13", "500");
        margin("PRO1", "10-12-2024", "MG13", "600"); // the firm's other account
        margin("C004", "10-12-2024", "MG13", "44");
    }
    // Two periods and a margin day. The second period ends on the day itself, whose bills are then
    // shown apart from the rest of the month.
    MtmArgs decemberArgs(bool lakhs = false)
    {
        MtmArgs a;
        a.from1 = dmy("01-11-2024");
        a.to1 = dmy("30-11-2024");
        a.from2 = dmy("01-12-2024");
        a.to2 = dmy("10-12-2024");
        a.marginDate = dmy("10-12-2024");
        a.lakhs = lakhs;
        return a;
    }
    // A trade written whole, for positions of other months than the fixture's.
    void rawTrade(const char *client, const char *date, const char *type, const char *symbol, const char *contract,
                  const char *expiry, const char *strike, const char *opt, const char *qty, const char *price, const char *brok,
                  const char *status = "11")
    {
        // The quantity is signed, negative for a sale, and the unit is a thousandth of it: -1000
        // is stored with a unit of -1. The futures test counts in these units, the options test in
        // the full quantity.
        const Decimal q = Decimal::fromString(QString::fromLatin1(qty));
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, "
                               "INSTRUMENT_TYPE, STRIKEPRICE, OPTIONTYPE, EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, UNIT, "
                               "TRADEPRICE, NETPRICE, TRN_BROK) VALUES (?, ?, ?, ?, 'NSE', ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)"),
                {++slno, dmy(date), QString::fromLatin1(status), QString::fromLatin1(client), QString::fromLatin1(symbol),
                 QString::fromLatin1(type), num(strike), QString::fromLatin1(opt), dmy(expiry), QString::fromLatin1(contract),
                 num(qty), QVariant::fromValue(q / Decimal(1000)), num(price), num(price), num(brok)});
    }
};

// Group, client and then the exact amounts, as in "G1|C003|0|-400|-400|0|0|-400". The client's
// name is left out, and nothing is rounded, so an amount rounded too early shows up.
QString lineText(const MtmLine &l)
{
    QStringList parts{l.group, l.client};
    for (const Decimal &a : l.amounts)
        parts << a.toString();
    return parts.join(QLatin1Char('|'));
}

QStringList lineTexts(const QList<MtmLine> &lines)
{
    QStringList out;
    for (const MtmLine &l : lines)
        out << lineText(l);
    return out;
}

// The grid, a line per written cell: "row,col [b][c][mN]: text".
QString gridDump(const NetPosSheet &s)
{
    QStringList lines{QStringLiteral("rows %1").arg(s.rowCount())};
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 1; c < s.columnCount(); ++c) {
            const GridCell &cell = s.at(r, c);
            const QString text = s.shown(r, c);
            // Empty cells are skipped unless they are merged, since a merge is layout that the
            // golden file has to hold.
            if (text.isEmpty() && !cell.mergedTo)
                continue;
            QString marks;
            if (cell.bold)
                marks += QLatin1Char('b');
            if (cell.centred)
                marks += QLatin1Char('c');
            if (cell.mergedTo)
                marks += QStringLiteral("m%1").arg(cell.mergedTo);
            lines << QStringLiteral("%1,%2 %3: %4").arg(r).arg(c).arg(marks, text);
        }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Reads the saved file itself and not the sheet in memory, so it covers the writing of the
// workbook too. A part that cannot be opened is passed to the reader as empty.
QString bookDump(const QString &path)
{
    const Sheet sheet = readSheet([&](const QString &e) {
        QuaZipFile f(path, e);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
    QStringList lines;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        lines << QStringLiteral("%1,%2: %3").arg(it.key().first).arg(it.key().second).arg(it.value());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The text of column 3 and the amounts of a sheet's row.
QString rowText(const NetPosSheet &s, int row, int from, int to)
{
    QStringList out;
    for (int c = from; c <= to; ++c)
        out << s.shown(row, c);
    return out.join(QLatin1Char('|'));
}

// The name comes back as the field of a Refusal, to place the focus, while the caption appears in
// its message.
DateBox box(const char *name, const char *caption, const char *text)
{
    return DateBox{QString::fromLatin1(name), QString::fromLatin1(caption), QString::fromLatin1(text)};
}

} // namespace

class MtmSummaryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The last bill date of the current month lies before the day; without a bill it is the day before.
    void lastBillDateBeforeTheDay_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("last");
        // With bills on the 2nd, 5th and 10th, a span ending on the 10th gives the 5th, because
        // the end day itself is left out.
        QTest::newRow("the day's bill is not the last") << "01-12-2024" << "10-12-2024" << "05-12-2024";
        // From the 6th to the 10th only the end day has a bill, so the answer is the 9th, the day
        // before the end.
        QTest::newRow("no bill in the span") << "06-12-2024" << "10-12-2024" << "09-12-2024";
        // The start day is included: its bill of the 2nd is found in a span from the 2nd to the
        // 3rd.
        QTest::newRow("the first day counts") << "02-12-2024" << "03-12-2024" << "02-12-2024";
    }
    void lastBillDateBeforeTheDay()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, last);
        MtmDay day;
        day.bill("C001", "02-12-2024", "DLYMTM1", "1");
        day.bill("C003", "05-12-2024", "DLYMTM2", "1");
        day.bill("C001", "10-12-2024", "DLYMTM3", "1");
        // The parse results are used unchecked, so the dates in the data rows must be valid.
        QCOMPARE(lastBillDate(day.db(), *DateText::parse(from), *DateText::parse(to)), *DateText::parse(last));
    }

    // A, B, C = A + B, D, E, F = C + E per client: the day's bills apart, the
    // margin of the day without MG16/MG17 rows and without PRO1's, clients
    // without a group listed last, the user's branch keeping its clients.
    void summaryAmountsPerClient()
    {
        MtmDay day;
        day.december();
        MtmArgs a = day.decemberArgs();
        // For C001 the month before the day gives 200.5 - 50 = 150.5 and the day 30, together
        // 180.5; the margin is 320, the earlier period 1000, and 180.5 + 1000 = 1180.5. The margin
        // stands beside the sum and is not part of it.
        QCOMPARE(lineTexts(mtmSummaryLines(day.db(), a)),
                 (QStringList{QStringLiteral("G0|C004|0|0|0|44|0|0"), QStringLiteral("G1|C001|150.5|30|180.5|320|1000|1180.5"),
                              QStringLiteral("G1|C003|0|-400|-400|0|0|-400"), QStringLiteral("PROP|PRO|0|0|0|500|0|0"),
                              QStringLiteral("PROP|PRO1|70|0|70|0|0|70"), QStringLiteral("|C002|999|0|999|0|0|999")}));
        // Only C001 and C003 remain for branch B1. The accounts of the head office, C004 of branch
        // B2 and C002 drop out, although they have amounts in the same period.
        a.scope.flag = QStringLiteral("BRANCH");
        a.scope.branch = QStringLiteral("B1");
        QCOMPARE(lineTexts(mtmSummaryLines(day.db(), a)),
                 (QStringList{QStringLiteral("G1|C001|150.5|30|180.5|320|1000|1180.5"), QStringLiteral("G1|C003|0|-400|-400|0|0|-400")}));
    }

    // Lakhs to two places, half away from zero, in the grid and the report alike.
    void lakhs_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("149999") << "149999" << "1.5";
        // 1500 is 0.015 lakh and lies exactly between two values; the negative row below checks
        // that the half moves away from zero on that side too, to -0.02.
        QTest::newRow("1500 half up") << "1500" << "0.02";
        QTest::newRow("500 half up") << "500" << "0.01";
        // 0.004 lakh falls below the half and gives 0, without decimals, since this is the number
        // and not its formatted text.
        QTest::newRow("400") << "400" << "0";
        QTest::newRow("-1500 half away") << "-1500" << "-0.02";
    }
    void lakhs()
    {
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QCOMPARE(mtmShown(Decimal::fromString(amount), true).toString(), shown);
        // Without lakhs the amount comes back as it is, with no rounding.
        QCOMPARE(mtmShown(Decimal::fromString(amount), false).toString(), amount);
        // the report keeps the exact lakhs and shows them to two places: the same figure
        const report::ReportLayout l = mtmMonthLayout(QStringLiteral("X"), true);
        // The grid rounds the number first and the report rounds through its column pattern.
        // Comparing both as two-place text, 1.5 as 1.50, shows that the two ways agree.
        QCOMPARE(report::formatValue(QVariant::fromValue(Decimal::fromString(amount) / Decimal(100000)), l.columns[2].pattern),
                 Decimal::fromString(shown).toFixed(2));
    }

    // Group totals and the grand total add the exact amounts and are rounded
    // once: 600 and 600 show 0.01 each and total 0.01; the empty pair of rows
    // of a grid without clients keeps its G.TOTAL two rows down.
    void sheetTotals()
    {
        NetPosSheet s = layMtmHeadings(monthHeadings(QStringLiteral("Firm")));
        // Thirteen amounts per line: twelve months and the line's own total. They start in sheet
        // column 4, so the last one stands in column 16.
        QList<Decimal> six(13), empty(13);
        six[0] = six[1] = Decimal(600);
        six[12] = Decimal(1200);
        const QList<MtmLine> lines{{QStringLiteral("A"), QStringLiteral("C1"), QStringLiteral("One"), six},
                                   {QStringLiteral("A"), QStringLiteral("C2"), QStringLiteral("Two"), six},
                                   {QStringLiteral("B"), QStringLiteral("C3"), QStringLiteral("Three"), empty}};
        fillMtmSheet(s, lines, true);
        QCOMPARE(rowText(s, 5, 1, 6), QStringLiteral("C1|A|One|0.01|0.01|0.00"));
        // The group code stands only on the first line of its group, so this cell is empty.
        QCOMPARE(rowText(s, 6, 1, 6), QStringLiteral("C2||Two|0.01|0.01|0.00"));
        // 600 is 0.006 lakh and shows as 0.01; the two together are 0.012, which also shows as
        // 0.01. Adding the shown figures would have given 0.02.
        QCOMPARE(rowText(s, 7, 3, 5), QStringLiteral("Total|0.01|0.01"));
        // The line totals of 1200 add up to 2400, that is 0.024 lakh.
        QCOMPARE(s.shown(7, 16), QStringLiteral("0.02"));
        QCOMPARE(rowText(s, 9, 1, 4), QStringLiteral("C3|B|Three|0.00"));
        QCOMPARE(rowText(s, 10, 3, 4), QStringLiteral("Total|0.00"));
        // Rows 8 and 11 are blank, one after each group's total, which puts the grand total in row
        // 12, the last of 13 rows.
        QCOMPARE(rowText(s, 12, 3, 5), QStringLiteral("G.TOTAL|0.01|0.01"));
        QCOMPARE(s.shown(12, 17), QStringLiteral("0"));
        QCOMPARE(s.rowCount(), 13);
        fillMtmSheet(s, {}, true); // a second fill keeps nothing of the first
        // Without lines the grand total still stands in row 6, the seventh row, two below the last
        // heading row.
        QCOMPARE(s.rowCount(), 7);
        QCOMPARE(rowText(s, 6, 3, 4), QStringLiteral("G.TOTAL|0"));
    }

    // The boxes: each missing, half-given or inverted pair refused naming its box.
    void boxesRefused_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The boxes are checked from left to right, so with nothing filled in the first pair is
        // the one reported. An empty pair is named as a whole, with the focus on its first box.
        QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << "Date 1 Is Missing" << "Text1";
        // With only one box of a pair empty, the message carries that box's own caption and the
        // focus goes to it.
        QTest::newRow("one of pair 1") << QStringList{"", "30-11-2024", "01-12-2024", "10-12-2024", "10-12-2024"}
                                       << "Date From1 Is Missing" << "Text1";
        QTest::newRow("pair 2 empty") << QStringList{"01-11-2024", "30-11-2024", "", "", "10-12-2024"} << "Date 2 Is Missing"
                                      << "Text3";
        QTest::newRow("one of pair 2") << QStringList{"01-11-2024", "30-11-2024", "01-12-2024", "", "10-12-2024"}
                                       << "Date To2 Is Missing" << "Text4";
        // An inverted pair puts the focus on the from box, although both boxes are filled.
        QTest::newRow("inverted") << QStringList{"30-11-2024", "01-11-2024", "01-12-2024", "10-12-2024", "10-12-2024"}
                                  << "Date From1 is after Date To1" << "Text1";
        QTest::newRow("no margin date") << QStringList{"01-11-2024", "30-11-2024", "01-12-2024", "10-12-2024", ""}
                                        << "Margin Date Is Missing" << "Text5";
    }
    void boxesRefused()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        const char *names[] = {"Text1", "Text2", "Text3", "Text4", "Text5"};
        const char *captions[] = {"Date From1", "Date To1", "Date From2", "Date To2", "Margin Date"};
        QList<DateBox> b;
        for (int i = 0; i < 5; ++i)
            b << DateBox{QString::fromLatin1(names[i]), QString::fromLatin1(captions[i]), texts[i]};
        try {
            checkMtmBoxes(b[0], b[1], b[2], b[3], b[4]);
            // Reached only when nothing was thrown; without it, accepted boxes would pass the test
            // unnoticed.
            QFAIL("accepted");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
            QCOMPARE(r.field(), focus);
        }
    }

    // Month by month, April first: DLY bills only, every exchange; a range over twelve months refused.
    void monthWise()
    {
        MtmDay day;
        day.bill("C001", "05-04-2024", "DLYMTM1", "100");
        day.bill("C001", "30-04-2024", "DLYEXP2", "20", "MCX");
        // Contains DLY but does not begin with it, so it stays out of April. The summary of the
        // other window does count bills of this type.
        day.bill("C001", "06-04-2024", "OPTDLY3", "5000");
        day.bill("C001", "31-03-2025", "DLYMTM4", "-7");
        day.bill("C003", "15-01-2025", "DLYMTM5", "3");
        day.bill("C003", "01-04-2025", "DLYMTM6", "3000"); // after the range
        // The check returns the arguments for the query, so the test uses the same dates that the
        // window would.
        MonthArgs a = checkMonthBoxes(box("Text1", "Date From1", "01-04-2024"), box("Text2", "Date To1", "31-03-2025"));
        // April is 100 + 20 = 120 and March -7, which makes 113 for the year. Bills on the last
        // day of the range count, those of the day after do not.
        QCOMPARE(lineTexts(mtmMonthLines(day.db(), a)),
                 (QStringList{QStringLiteral("G1|C001|120|0|0|0|0|0|0|0|0|0|0|-7|113"),
                              QStringLiteral("G1|C003|0|0|0|0|0|0|0|0|0|3|0|0|3")}));
        try {
            // One day beyond a full year already touches a thirteenth month, for which the sheet
            // has no column. The refusal points to the second box.
            checkMonthBoxes(box("Text1", "Date From1", "01-04-2023"), box("Text2", "Date To1", "01-04-2024"));
            QFAIL("a range of thirteen months accepted");
        } catch (const Refusal &r) {
            QCOMPARE(r.field(), QStringLiteral("Text2"));
        }
    }

    // The futures by expiry month: keys JAN to APR from 31-01-2025 (by year and
    // month: a contract of next January is not this January's), the average
    // price with each row's brokerage, BF and CF rows left out.
    void futuresByMonth()
    {
        MtmDay day;
        const char *fut = "FUTCUR";
        // Expires on 29-01, before the date asked for. It belongs to no month column but still
        // counts in the position as on the date and in the one before it.
        day.rawTrade("C004", "20-01-2025", fut, "USDINR", "USDINR25JANFUT", "29-01-2025", "0", "FX", "-1000", "80", "50");
        day.rawTrade("C004", "31-01-2025", fut, "USDINR", "USDINR25FEBFUT", "26-02-2025", "0", "FX", "2000", "81", "20");
        day.rawTrade("C004", "31-01-2025", fut, "USDINR", "USDINR25APRFUT", "28-04-2025", "0", "FX", "1000", "82", "0");
        // Shares the month name with the first key but not the year; comparing names alone would
        // put 3 into the January column.
        day.rawTrade("C004", "10-01-2025", fut, "USDINR", "USDINR26JANFUT", "28-01-2026", "0", "FX", "3000", "85", "0");
        // A carried-forward row beside the trade itself; counting both would add 9 to the
        // position.
        day.rawTrade("C004", "10-01-2025", fut, "USDINR", "USDINR26JANFUT", "28-01-2026", "0", "FX", "9000", "85", "0", "BF");
        // Traded after the date asked for, so its 7 units must not reach the February column.
        day.rawTrade("C004", "03-02-2025", fut, "USDINR", "USDINR25FEBFUT", "26-02-2025", "0", "FX", "7000", "81", "0");
        ByMonthArgs a;
        a.asOn = dmy("31-01-2025");
        QStringList keys;
        for (const QDate &d : monthKeys(a.asOn))
            keys << monthKey(d);
        // The key shows the month only, so the year has to be taken from the date behind it.
        QCOMPARE(keys, (QStringList{"JAN", "FEB", "MAR", "APR"}));
        a.clients = {QStringLiteral("C004")};
        const QList<FutureStock> f = futureStock(day.db(), a);
        QCOMPARE(f.size(), 1);
        QCOMPARE(f[0].code, QStringLiteral("C004-NSE"));
        // the January contract expired before the date: no month counts it
        const QStringList got{f[0].qty[0].toString(), f[0].qty[1].toString(), f[0].qty[2].toString(), f[0].qty[3].toString(),
                              f[0].price[1].toString(), f[0].qtyAsOn.toString(), f[0].qtyBefore.toString(),
                              f[0].priceBefore.toString()};
        // As on the date: -1 + 2 + 1 + 3 = 5; before it: -1 + 3 = 2. February's price is (2000 x
        // 81 + 20) / 2000 = 81.01. The earlier price is (-80000 + 50 + 255000) / 2000 = 87.525:
        // brokerage is added to the cost for sales as well as purchases.
        QCOMPARE(got, (QStringList{"0", "2", "0", "1", "81.01", "5", "2", "87.525"}));
    }

    // An average price: a sell of -1000 at 80 with brokerage 50 gives 79.95,
    // a buy 80.05; no net quantity gives 0.
    void averagePrices_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("average");
        // The value already includes the brokerage: -1000 x 80 + 50 = -79950, and dividing by
        // -1000 gives 79.95. A sale is thus worth less per unit and a purchase more.
        QTest::newRow("sell") << "-79950" << "-1000" << "79.95";
        QTest::newRow("buy") << "80050" << "1000" << "80.05";
        // A closed position can still have a value left over; zero is returned instead of dividing
        // by a zero quantity.
        QTest::newRow("flat") << "50" << "0" << "0";
        QTest::newRow("four places") << "100" << "3" << "33.3333";
    }
    void averagePrices()
    {
        QFETCH(QString, value);
        QFETCH(QString, qty);
        QFETCH(QString, average);
        QCOMPARE(averagePrice(Decimal::fromString(value), Decimal::fromString(qty)).toString(), average);
    }

    // Options by series: two symbols of one strike, type and month stay two
    // rows; the position before the date beside the open one; no closing price: MTM of the cost alone.
    void optionsBySeries()
    {
        MtmDay day;
        const char *opt = "OPTCUR";
        day.rawTrade("C004", "10-01-2025", opt, "USDINR", "USDINR25JAN83CE", "29-01-2025", "83", "CE", "5000", "0.3", "0");
        // Traded on the day itself, so it reduces the open position from 5000 to 3000 but leaves
        // the position before the day at 5000.
        day.rawTrade("C004", "15-01-2025", opt, "USDINR", "USDINR25JAN83CE", "29-01-2025", "83", "CE", "-2000", "0.4", "0");
        // Same strike, type and month as the other series and no closing price. Only the symbol
        // keeps the two apart.
        day.rawTrade("C004", "15-01-2025", opt, "EURINR", "EURINR25JAN83CE", "29-01-2025", "83", "CE", "1000", "0.5", "10");
        day.price(dmy("15-01-2025"), "USDINR25JAN83CE", "83", "CE", "0.35");
        ByMonthArgs a;
        a.asOn = dmy("15-01-2025");
        a.closeDate = dmy("15-01-2025");
        a.clients = {QStringLiteral("C004")};
        const QList<OptionStock> o = optionStock(day.db(), a);
        QStringList got;
        for (const OptionStock &s : o)
            got << QStringList{s.code, s.strike.toString(), s.optionType, s.expiryMonth, s.qtyBefore.toString(),
                               s.qtyOpen.toString(), s.price.toString(), s.close.toString(), s.mtm.toString()}
                       .join(QLatin1Char('|'));
        // For USDINR the cost is 1500 - 800 = 700, so the average is 700 / 3000 = 0.2333 and the
        // MTM 3000 x 0.35 - 700 = 350. For EURINR the average of 0.51 includes the brokerage of
        // 10, while the MTM of -500 does not.
        QCOMPARE(got, (QStringList{"NSE-EURINR|83|CE|JAN|0|1000|0.51|0|-500", "NSE-USDINR|83|CE|JAN|5000|3000|0.2333|0.35|350"}));
        // A second closing price for the same contract and day leaves no single rate to value
        // with, so the call refuses instead of picking one.
        day.price(dmy("15-01-2025"), "USDINR25JAN83CE", "83", "CE", "0.36");
        QVERIFY_THROWS_EXCEPTION(Refusal, optionStock(day.db(), a));
    }

    // The window from its menu item: Show with the stock sections, a second
    // Show that keeps nothing of the first, the workbook, the PDF and the
    // month-wise window from the window's own menu.
    void summaryWindow()
    {
        MtmDay day;
        day.december();
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("m_mtmreport")));
        // Opened through the registry as the menu does. It has no parent, so the unique_ptr owns
        // it.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("m_mtmreport"))(day.session, nullptr));
        auto &f = *qobject_cast<MTM_Detail *>(w.get());
        QCOMPARE(f.windowTitle(), QStringLiteral("MTM Summary"));
        QCOMPARE(f.kit().text(QStringLiteral("Text6")), QStringLiteral("20-04-2024"));
        QCOMPARE(f.kit().text(QStringLiteral("Text8")), QStringLiteral("PRO,PRO1"));
        auto &k = f.kit();
        k.setText(QStringLiteral("Text1"), QStringLiteral("01-11-2024"));
        k.setText(QStringLiteral("Text3"), QStringLiteral("01-12-2024"));
        k.setText(QStringLiteral("Text4"), QStringLiteral("10-12-2024"));
        k.setText(QStringLiteral("Text5"), QStringLiteral("10-12-2024"));
        // Text2 is still empty here on purpose; the refusal has to name that box.
        f.findChild<QPushButton *>(QStringLiteral("Command5"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Date To1 Is Missing"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("30-11-2024"));
        // The stock sections have dates of their own, in April where the fixture's trades lie,
        // while the bills of the summary are of November and December.
        k.setText(QStringLiteral("Text6"), QStringLiteral("16-04-2024"));
        k.setText(QStringLiteral("Text7"), QStringLiteral("16-04-2024"));
        k.setText(QStringLiteral("Text8"), QStringLiteral("C001, C002"));
        k.setChecked(QStringLiteral("Check1"), true);
        // The recorder still holds the refusal from above; the check for a run without messages
        // needs an empty list.
        rec.shown.clear();
        f.findChild<QPushButton *>(QStringLiteral("Command5"))->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        compareGolden(gridDump(f.sheet()), QStringLiteral("mtm_summary_grid.txt"));
        const QString xlsx = f.exportWorkbook();
        QCOMPARE(QFileInfo(xlsx).fileName(), QStringLiteral("MTM_Detail_CURR.xlsx"));
        compareGolden(bookDump(xlsx), QStringLiteral("mtm_summary_xlsx.txt"));
        const QString pdf = f.exportPdfFile();
        // An empty text is taken to mean that the converter is absent. QSKIP leaves the test
        // function at that point, so the grid and the workbook are compared before it.
        const QString shown = pdfText(pdf);
        if (shown.isEmpty())
            QSKIP("pdftotext is not installed");
        compareGolden(shown, QStringLiteral("mtm_summary_pdf.txt"));

        // In lakhs, without the stock sections; nothing of the first Show stays.
        const int before = f.sheet().rowCount();
        k.setChecked(QStringLiteral("Check1"), false);
        f.findChild<QRadioButton *>(QStringLiteral("Option2"))->setChecked(true);
        f.findChild<QPushButton *>(QStringLiteral("Command5"))->click();
        QVERIFY(f.sheet().rowCount() < before);
        // The exact totals are 1219.5, -370, 849.5, 864, 1000 and 1849.5. In lakhs the second is
        // -0.0037 and shows as 0, and the last is 0.0185 and shows as 0.02.
        QCOMPARE(rowText(f.sheet(), f.sheet().rowCount() - 1, 3, 9), QStringLiteral("G.TOTAL|0.01|0|0.01|0.01|0.01|0.02"));

        // Set inside the handler and read after trigger() returns. It stays false if no dialog
        // opens, or if one of another class or title does.
        bool opened = false;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *m = qobject_cast<MTM_Detail_Month *>(&d);
            opened = m && m->windowTitle() == QLatin1String("MTM Summary Month Wise");
            return 0;
        });
        // The item is looked up in this window's own menu bar, so an item of the same name
        // elsewhere would not do.
        f.kit().menuBar()->findChild<QAction *>(QStringLiteral("m_mtmsummonth"))->trigger();
        QVERIFY(opened);
    }

    // The month-wise window: its grid and workbook, its report as PDF.
    void monthWindow()
    {
        MtmDay day;
        day.december();
        // Adds an amount in April, at the start of the range, while the bills of december() lie in
        // its last two months. The columns between have to stay in place although they hold
        // nothing.
        day.bill("C003", "20-04-2024", "DLYMTM9", "250");
        ScopedRecorder rec;
        MTM_Detail_Month f(day.session);
        f.kit().setText(QStringLiteral("Text1"), QStringLiteral("01-04-2024"));
        f.kit().setText(QStringLiteral("Text2"), QStringLiteral("31-12-2024"));
        f.findChild<QPushButton *>(QStringLiteral("Command5"))->click();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.last()));
        // Exported after Show has run without a message, so the workbook holds the rows just
        // calculated and not an empty grid.
        compareGolden(bookDump(f.exportWorkbook()), QStringLiteral("mtm_month_xlsx.txt"));
        const QString shown = pdfText(f.exportPdfFile());
        if (shown.isEmpty())
            QSKIP("pdftotext is not installed");
        compareGolden(shown, QStringLiteral("mtm_month_pdf.txt"));
    }
};

KOVRA_TEST(MtmSummaryTest)
#include "MtmSummaryTest.moc"
