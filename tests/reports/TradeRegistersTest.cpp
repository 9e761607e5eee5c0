/*
 * Runs the trade reports on the sample trades of ReportsDay and compares the rows, text prints and
 * written files with literals or golden files. Each test builds its own ReportsDay, fills a
 * request for one day and either calls a report function directly or builds a layout that
 * readReportRows or prepareReport runs. The helpers turn results into plain text: sumOf totals a
 * column, sheetText reads a workbook back through its zip entries, and textPrint writes a report
 * to a temporary file and checks its page size. The expected numbers hang together across the
 * tests, so a change to the sample trades moves totals, orders and golden files at once.
 */
#include "ReportsDay.h"
#include "TestMain.h"
#include "../report/SheetReader.h"

#include "report/Report.h"
#include "reports/TopClientTurnover.h"
#include "reports/TradeDetails.h"
#include "reports/TradeRegisters.h"
#include "reports/TurnoverStatement.h"

#include <QTemporaryDir>

#include <quazip/quazipfile.h>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::reports;

namespace registerstest {

// Turnover of the sample day on NSE without the clearing member's own trades; with them it is
// 979672, so those trades make up 83000.
const QString kDayTurnover = QStringLiteral("896672");

// Totals one column, a null cell counting as zero. With `absolute` the sign is dropped row by row
// before adding, so 5 and -3 give 8, not 2. `field` must name a column of `t`, since its index is
// used as found.
Decimal sumOf(const report::ReportTable &t, const QString &field, bool absolute = false)
{
    Decimal s;
    const int i = t.indexOf(field);
    for (const QVariantList &row : t.rows) {
        const Decimal v = row[i].isNull() ? Decimal() : Decimal::fromVariant(row[i]);
        s += absolute && v < Decimal() ? -v : v;
    }
    return s;
}

// A sheet read back, one line per row, cells parted by "|": numbers as the
// values they hold, dates as dates.
QString sheetText(const QString &path, const QList<int> &dateColumns = {})
{
    // The reader asks for the workbook's parts by entry name. An entry that cannot be opened is
    // handed over as empty bytes, so a missing part shows up as lacking text and not as an error
    // here.
    const Sheet sheet = readSheet([&](const QString &e) {
        QuaZipFile f(path, e);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
    // Cells are kept by (row, column), so the extent comes from the highest index of each plus
    // one. A sheet without cells leaves both at 0, and the result is a single line feed.
    int rows = 0, cols = 0;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        rows = qMax(rows, it.key().first + 1), cols = qMax(cols, it.key().second + 1);
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c) {
            QString v = sheet.at(r, c);
            // Row 0 is the heading and stays as written, even where a heading would parse as a
            // number. Below it a date cell holds a count of days from 30 December 1899: 46371
            // gives 15 December 2026. Text that is no whole number would count as 0 there. Other
            // numbers are rounded to six places, so stray digits of a stored floating-point value
            // do not upset the golden comparison.
            if (r > 0 && dateColumns.contains(c) && !v.isEmpty())
                v = DateText::format(QDate(1899, 12, 30).addDays(v.toInt()));
            else if (r > 0 && Decimal::parse(v))
                v = Decimal::fromString(v).roundHalfAway(6).toString();
            cells << v;
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// One byte becomes one character, so line lengths measured on the result are byte lengths in the
// file. A file that cannot be opened gives an empty text, which the golden comparison then has to
// catch.
QString readLatin1(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// The text print of a report: 60 lines a page at most, each line within `width` characters.
QString textPrint(const report::Report &report, int width)
{
    // The directory goes away with this object, so the text has to be read back before the
    // function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    report.writeText(path);
    const QString text = readLatin1(path);
    // A form feed parts the pages, and the line limit is counted afresh on each.
    for (const QString &page : text.split(QLatin1Char('\f'))) {
        const QStringList lines = page.split(QLatin1Char('\n'));
        // A page of 60 lines that ends in a line feed splits into 61 pieces, the last one empty;
        // hence the limit of 61.
        if (lines.size() > 61)
            QTest::qFail("a page of more than 60 lines", __FILE__, __LINE__);
        // qFail is called directly because the QFAIL macro by default ends in a bare return, which
        // a function returning a QString cannot hold. The failure is recorded here and the caller
        // still gets the text.
        for (const QString &l : lines)
            if (l.size() > width)
                QTest::qFail(qPrintable(QStringLiteral("a line wider than %1 characters: %2").arg(width).arg(l)), __FILE__, __LINE__);
    }
    return text;
}

// The request shared by the trade detail tests: one exchange, one day and no client set. Tests
// that narrow it change their own copy.
TradeDetailRequest detailRequest()
{
    TradeDetailRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = r.to = ReportsDay::kDate;
    return r;
}

} // namespace registerstest
using namespace registerstest;

// Qt Test runs the private slots one by one. A slot whose name ends in _data supplies rows for the
// slot of the same name without that ending, which runs once per row and picks its values up with
// QFETCH, by column name. A failed QCOMPARE leaves the slot at once, so later checks in it do not
// run.
class TradeRegistersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The register, the day book, the user-id summary and the top clients
    // value the day's trades as the statement does (with the multiplier,
    // the premium in rupees, the exercised row at its strike).
    void registersAgreeWithTheStatement()
    {
        ReportsDay d;
        TurnoverRequest s;
        s.from = s.to = ReportsDay::kDate;
        s.exchange = QStringLiteral("NSE");
        QCOMPARE(runTurnoverStatement(d.db(), s, 0).turnover.toString(), kDayTurnover);

        TransactionRegisterRequest rot;
        rot.exchange = QStringLiteral("NSE");
        rot.from = rot.to = ReportsDay::kDate;
        const report::ReportTable rows = readReportRows(d.db(), transactionRegisterReport(d.db(), rot, QString()));
        // VALUE carries a sign, positive for a sale and negative for a purchase, so the turnover
        // needs the absolute sum. The two totals fix both sides: sales are (896672 - 61172) / 2 =
        // 417750 and purchases 478922.
        QCOMPARE(sumOf(rows, QStringLiteral("VALUE"), true).toString(), kDayTurnover);
        QCOMPARE(sumOf(rows, QStringLiteral("VALUE")).toString(), QStringLiteral("-61172")); // sales less purchases

        UserIdSummaryRequest u;
        u.exchange = QStringLiteral("NSE");
        u.from = u.to = ReportsDay::kDate;
        const report::ReportTable ids = userIdSummary(d.db(), u);
        // The day book and the user-id summary keep the clearing member's own trades.
        s.includeExchangeTrxn = true;
        // The request `s` is reused with only this switch changed, so the rise from 896672 to
        // 979672 can come from nothing but the clearing member's trades.
        const QString withMember = runTurnoverStatement(d.db(), s, 0).turnover.toString();
        QCOMPARE(withMember, QStringLiteral("979672"));
        QCOMPARE(sumOf(ids, QStringLiteral("TURNOVER")).toString(), withMember);
        QCOMPARE((sumOf(ids, QStringLiteral("BUYVALUE")) + sumOf(ids, QStringLiteral("SALEVALUE"))).toString(), withMember);
        // The same summary is read once through the direct function and once through the report
        // layout; both ways must give equally many rows.
        QCOMPARE(readReportRows(d.db(), userIdSummaryReport(u, QString())).rows.size(), ids.rows.size());

        DayBookRequest b;
        b.exchange = QStringLiteral("NSE");
        b.date = ReportsDay::kDate;
        const report::ReportTable book = readReportRows(d.db(), dayBookReport(b, QString()));
        QCOMPARE((sumOf(book, QStringLiteral("BUYVALUE")) + sumOf(book, QStringLiteral("SALEVALUE"))).toString(), withMember);

        TopClientRequest t;
        t.from = t.to = ReportsDay::kDate;
        t.exchange = QStringLiteral("NSE");
        // Back to the smaller total: the top clients leave the clearing member out, unlike the day
        // book and the user-id summary above.
        QCOMPARE(sumOf(topClientTurnover(d.db(), t), QStringLiteral("TOTAL")).toString(), kDayTurnover);
        t.symbolWise = true;
        // Splitting by symbol gives a client more rows but must not move the sum.
        QCOMPARE(sumOf(topClientTurnover(d.db(), t), QStringLiteral("TOTAL")).toString(), kDayTurnover);
    }

    // The register: no BF, CF or CL rows, no clearing member of the
    // exchange, quantities of MCX in lots; a client range, a branch
    // ("HO" for none) and a group narrow it.
    void transactionRegister_data()
    {
        // `what` picks the filter in the test below, and `trades` lists the trade numbers
        // expected, order included. The rows run client by client: 1, 2 and 6 are A001's, 3 and 5
        // A002's, 10 and 4 A003's, and 7 PRO1's.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("trades");
        QTest::newRow("the day") << "" << QStringList{"1", "2", "6", "3", "5", "10", "4", "7"};
        QTest::newRow("client range") << "range" << QStringList{"3", "5", "10", "4"};
        QTest::newRow("branch HO: the clients without one") << "ho" << QStringList{"10", "4"};
        QTest::newRow("group") << "group" << QStringList{"1", "2", "6"};
        QTest::newRow("user of branch B2") << "scope" << QStringList{"3", "5"};
    }
    void transactionRegister()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, trades);
        ReportsDay d;
        TransactionRegisterRequest r;
        r.exchange = QStringLiteral("NSE");
        r.from = r.to = ReportsDay::kDate;
        // A value that matches no branch leaves the request narrowed by exchange and day alone.
        if (what == u"range")
            r.clientFrom = QStringLiteral("A002"), r.clientTo = QStringLiteral("A003");
        else if (what == u"ho")
            r.branch = QStringLiteral("HO");
        else if (what == u"group")
            r.group = QStringLiteral("G1");
        else if (what == u"scope")
            r.scope = {QStringLiteral("BRANCH"), QStringLiteral("B2"), QString()};
        const report::ReportTable t = readReportRows(d.db(), transactionRegisterReport(d.db(), r, QString()));
        QStringList nos;
        for (const QVariantList &row : t.rows)
            nos << cellText(row[t.indexOf(QStringLiteral("TRADENO"))]);
        QCOMPARE(nos, trades);
    }

    // A report reads a number's text to six places, half away from zero:
    // the engine's zeros past them cost nothing, a longer or odder text is
    // read in full.
    void numberTextsOfAReport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("eight places, zeros past two") << "85.25000000" << "85.25";
        QTest::newRow("negative") << "-1234.56780000" << "-1234.5678";
        // The seventh digit is exactly 5, so the sixth goes up from 7 to 8.
        QTest::newRow("a place past the sixth rounds") << "1.2345675" << "1.234568";
        QTest::newRow("zeros after the point then a digit") << "0.0000005" << "0.000001";
        QTest::newRow("a digit far past the point") << "1.00000000000000000001" << "1";
        QTest::newRow("many zeros then a digit in the sixth place") << "2.000001000000000000000000" << "2.000001";
        // Eighteen digits always fit a signed 64-bit integer. Nineteen need not, as the largest is
        // 9223372036854775807, so this row and the next stand on either side of that border.
        QTest::newRow("eighteen digits") << "123456789012345678" << "123456789012345678";
        QTest::newRow("nineteen digits") << "1234567890123456789" << "1234567890123456789";
        QTest::newRow("a point and no fraction") << "12." << "12";
        QTest::newRow("exponent") << "1e-05" << "0.00001";
        QTest::newRow("blanks around") << " 7 " << "7";
    }
    void numberTextsOfAReport()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        ReportsDay d;
        report::ReportLayout l;
        l.columns << report::textColumn("N", "N", 20, QString(), report::Align::Right);
        // The text goes in as a bound value and is cast to VARCHAR, so the database hands it back
        // as text with its digits untouched and the conversion under test is the report's own.
        l.sql = QStringLiteral("SELECT CAST(? AS VARCHAR(40)) AS N");
        l.binds = {text};
        const report::ReportTable t = readReportRows(d.db(), l);
        QCOMPARE(t.rows.size(), 1);
        QCOMPARE(Decimal::fromVariant(t.rows[0][0]).toString(), value);
    }

    // A sale of 5000 shows as -5, a lot being 1000, while the value is still worked out on the
    // full quantity: 5000 x 83.5 = 417500. Dividing before valuing would give 417.5.
    void registerQuantitiesOfMcxInLots()
    {
        ReportsDay d;
        ReportsDay::Trade t;
        t.exchange = QStringLiteral("MCX"), t.qty = -5000, t.price = QStringLiteral("83.5"), t.tradeNo = 20;
        d.trade(t);
        TransactionRegisterRequest r;
        r.exchange = QStringLiteral("MCX");
        r.from = r.to = ReportsDay::kDate;
        const report::ReportTable rows = readReportRows(d.db(), transactionRegisterReport(d.db(), r, QString()));
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(cellText(rows.rows[0][rows.indexOf(QStringLiteral("TRN_QTY"))]), QStringLiteral("-5"));
        QCOMPARE(cellText(rows.rows[0][rows.indexOf(QStringLiteral("VALUE"))]), QStringLiteral("417500"));
    }

    // The user count: normal trades per day, client, user id and received
    // client id, in that order; the user's branch scope applies.
    void userCount()
    {
        ReportsDay d;
        UserCountRequest r;
        r.from = r.to = ReportsDay::kDate;
        // The `reports::` prefix is needed: inside the class the plain name finds this test slot
        // and hides the function. Each row ends in the count, and a client without a user id, such
        // as A003, keeps an empty field in its place.
        QCOMPARE(rowTexts(reports::userCount(d.db(), r)),
                 (QStringList{"15-12-2026|A001|U1|A001|2", "15-12-2026|A002|U2|A002|2", "15-12-2026|A003||A003|2",
                              "15-12-2026|CM01||CM01|1", "15-12-2026|PRO1|U3|PRO1|1"}));
        r.client = QStringLiteral("A002");
        QCOMPARE(rowTexts(reports::userCount(d.db(), r)), QStringList{"15-12-2026|A002|U2|A002|2"});
        // The client is cleared first so that the branch scope is tested by itself; A002 belongs
        // to branch B2 and would leave nothing under B1.
        r.client.clear();
        r.scope = {QStringLiteral("BRANCH"), QStringLiteral("B1"), QString()};
        QCOMPARE(rowTexts(reports::userCount(d.db(), r)), (QStringList{"15-12-2026|A001|U1|A001|2", "15-12-2026|PRO1|U3|PRO1|1"}));
        // An unknown client code is refused with a message and not answered with an empty list.
        r.client = QStringLiteral("NOPE");
        QCOMPARE(refusalOf([&] { reports::userCount(d.db(), r); }), QStringLiteral("Invalid Client Code! NOPE is not a client."));
    }

    // The day book: in the order recorded, closed-out rows never, brought
    // forward ones on request; one contract alone.
    void dayBook()
    {
        ReportsDay d;
        // A closed-out trade is recorded on purpose. Without one, its absence from the lists below
        // would prove nothing.
        ReportsDay::Trade cl;
        cl.status = QStringLiteral("CL"), cl.tradeNo = 21;
        d.trade(cl);
        DayBookRequest r;
        r.exchange = QStringLiteral("NSE");
        r.date = ReportsDay::kDate;
        // The request is captured by reference, so each call runs the day book with the settings
        // `r` has at that moment.
        auto statuses = [&] {
            QStringList out;
            const report::ReportTable t = readReportRows(d.db(), dayBookReport(r, QString()));
            for (const QVariantList &row : t.rows)
                out << row[t.indexOf(QStringLiteral("CLIENTCODE"))].toString() + QLatin1Char(':') + row[t.indexOf(QStringLiteral("TRADESTATUS"))].toString();
            return out;
        };
        QCOMPARE(statuses(), (QStringList{"A001:11", "A001:11", "A002:11", "A003:11", "A002:11", "A001:EX", "PRO1:11", "CM01:11", "A003:11"}));
        r.includeBfCf = true;
        QVERIFY(statuses().contains(QStringLiteral("A001:BF")));
        // includeBfCf is still on here, yet one row remains: on this contract the sample day has
        // just A003's normal trade.
        r.contract = masters::contractName(QStringLiteral("FUTCUR"), QStringLiteral("JPYINR"), ReportsDay::kJan27);
        QCOMPARE(statuses(), QStringList{"A003:11"});
        // dayBookReport takes no database, so the missing date is refused while the layout is
        // built, before anything is read. The message is compared letter for letter.
        r.date = QDate();
        QCOMPARE(refusalOf([&] { dayBookReport(r, QString()); }), QStringLiteral("Date is Mising!"));
    }

    // The top clients: the largest turnover first, ties by client code, N a
    // positive whole number; symbol rows add up to the client's total.
    void topClients()
    {
        ReportsDay d;
        TopClientRequest r;
        r.from = r.to = ReportsDay::kDate;
        // The count is a text, as the refused values further down show, and is checked when the
        // report runs.
        r.count = QStringLiteral("2");
        // Purchases and sales add up to the total that ranks the clients: 90272 + 417500 = 507772
        // puts A002 ahead of A001 with 250200 + 250 = 250450.
        QCOMPARE(rowTexts(topClientTurnover(d.db(), r)),
                 (QStringList{"1|A002|Beta, Sons|1 Beta, Sons Road MUMBAI|400001|90272|417500|507772|",
                              "2|A001|Alpha Traders|1 Alpha Traders Road MUMBAI|400001|250200|250|250450|"}));
        r.symbolWise = true;
        // The count limits clients, not rows: two clients give three rows. The rows now follow
        // client code and then symbol, so A001 leads although A002's total is larger; the totals
        // only choose who is listed.
        QCOMPARE(rowTexts(topClientTurnover(d.db(), r)),
                 (QStringList{"1|A001|Alpha Traders|1 Alpha Traders Road MUMBAI|400001|250200|250|250450|USDINR",
                              "2|A002|Beta, Sons|1 Beta, Sons Road MUMBAI|400001|90272|0|90272|EURUSD",
                              "3|A002|Beta, Sons|1 Beta, Sons Road MUMBAI|400001|0|417500|417500|USDINR"}));
        r.symbolWise = false;
        r.count = QString();
        QCOMPARE(topClientTurnover(d.db(), r).rows.size(), 4);
        // Zero, a negative number, a word and a fraction are each refused, and the message ends in
        // the refused text. 2.5 is not rounded to a whole number.
        for (const QString &bad : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("ten"), QStringLiteral("2.5")})
            QCOMPARE(refusalOf([&] {
                         r.count = bad;
                         topClientTurnover(d.db(), r);
                     }),
                     QStringLiteral("No. of Client List must be a whole number above 0: ") + bad);
    }

    void topClientTies()
    {
        ReportsDay d;
        TopClientRequest r;
        // The day after the sample day keeps the trades of kDate out, so only the three trades
        // added below compete.
        r.from = r.to = ReportsDay::kDate.addDays(1);
        // Three trades alike but for the client are recorded out of code order, so neither the
        // turnover nor the order of recording can give the expected result. The limit of 2 cuts
        // through the tie, and A003 must be the one to drop out.
        for (const char *c : {"A003", "A001", "A002"}) {
            ReportsDay::Trade t;
            t.date = r.from, t.client = QString::fromLatin1(c), t.tradeNo = 40;
            d.trade(t);
        }
        r.count = QStringLiteral("2");
        QStringList codes;
        for (const QVariantList &row : topClientTurnover(d.db(), r).rows)
            codes << row[1].toString();
        QCOMPARE(codes, (QStringList{"A001", "A002"}));
    }

    // Trade details: normal trades alone, one contract note number each
    // (a row of the exchange and one without an exchange used to double the
    // line), the short code shown and found, quantities in lots.
    void tradeDetails()
    {
        ReportsDay d;
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, EXCHANGE, CONTNO) VALUES ('A002', ?, 'NSE', 'CN-7')"),
                    {ReportsDay::kDate});
        // This second note, without an exchange, also fits A002's trades. CN-7, the one of the
        // exchange itself, must win, and trades 5 and 3 must each appear once.
        d.db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, CONTNO) VALUES ('A002', ?, 'CN-8')"), {ReportsDay::kDate});
        TradeDetailRequest r = detailRequest();
        const report::ReportTable t = reports::tradeDetails(d.db(), r);
        QStringList lines;
        // The cells taken are the trade number, contract note, client code as shown, lots bought,
        // lots sold and their sum. Sold lots are negative, so trade 3 reads 0, -5 and -5.
        for (const QVariantList &row : t.rows)
            lines << QStringList{cellText(row[4]), cellText(row[5]), cellText(row[6]), cellText(row[9]), cellText(row[10]), cellText(row[11])}.join(QLatin1Char('|'));
        // A001 is shown under its short code SA1 and the rows are sorted by the shown code, which
        // puts it last. Its exercised trade 6, present in the transaction register, is left out
        // here.
        QCOMPARE(lines, (QStringList{"5|CN-7|A002|1|0|1", "3|CN-7|A002|0|-5|-5", "4||A003|1|0|1", "10||A003|1|0|1",
                                     "7||PRO1|1|0|1", "1||SA1|2|0|2", "2||SA1|0|-1|-1"}));
        // The short code and the client code A001 must find the same two trades.
        r.client = QStringLiteral("SA1");
        QCOMPARE(reports::tradeDetails(d.db(), r).rows.size(), 2);
        r.client = QStringLiteral("A001");
        QCOMPARE(reports::tradeDetails(d.db(), r).rows.size(), 2);
        // The clearing member is a known client without rows here, so it gives an empty table;
        // only a code that is not known at all, like XX below, is refused.
        r.client = QStringLiteral("CM01");
        QCOMPARE(reports::tradeDetails(d.db(), r).rows.size(), 0);
        r.client = QStringLiteral("XX");
        QCOMPARE(refusalOf([&] { reports::tradeDetails(d.db(), r); }),
                 QStringLiteral("Invalid Client Code! XX is neither a client code nor a short code on NSE."));
    }

    // A market lot of 0 is refused, naming the contract, before any file
    // is made (a CSV used to stop half-written at that trade).
    void tradeDetailsLotOfZero()
    {
        ReportsDay d;
        d.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 0 WHERE SYMBOL = 'JPYINR'"));
        QCOMPARE(refusalOf([&] { reports::tradeDetails(d.db(), detailRequest()); }),
                 QStringLiteral("The market lot of the contract FUTCURJPYINR27JAN2027 on NSE is 0: its quantities cannot be shown in lots. "
                                "Correct the contract master first."));
        // A lot that is null is treated differently from 0: the report still runs and leaves the
        // quantity blank. Row 2 is A003's trade 4 in the order checked in tradeDetails.
        d.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = NULL WHERE SYMBOL = 'JPYINR'"));
        const report::ReportTable t = reports::tradeDetails(d.db(), detailRequest());
        QCOMPARE(cellText(t.rows[2][11]), QString());
    }

    // The files of the trade details against their golden files: the CSV
    // (a name holding a comma quoted) and the workbook read back cell by cell.
    void tradeDetailFilesGolden()
    {
        ReportsDay d;
        // One table feeds both writers, so a difference between the CSV and the workbook comes
        // from the writing and not from the query.
        const report::ReportTable t = reports::tradeDetails(d.db(), detailRequest());
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("TradeDetailReport.csv"));
        writeTradeDetailFile(csv, t);
        compareGolden(readLatin1(csv), QStringLiteral("trade_details.csv"));
        const QString xlsx = dir.filePath(QStringLiteral("TradeDetailReport.xlsx"));
        writeTradeDetailSheet(xlsx, t);
        // Column 2 holds the dates; if it were not named here, they would come out as day counts.
        compareGolden(sheetText(xlsx, {2}), QStringLiteral("trade_details_sheet.txt"));
    }

    // Each text print against its golden file: 60 lines a page, at 15 (12
    // for the user-id summary) characters an inch on a 13.6-inch line.
    void textPrintsGolden_data()
    {
        // The widths are characters an inch times the line length: 15 x 13.6 = 204, and 12 x 13.6
        // = 163.2, cut to 163.
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("width");
        QTest::newRow("statement") << "statement" << 204;
        QTest::newRow("statement, client-wise") << "clientwise" << 204;
        QTest::newRow("client/pro summary") << "clientpro" << 204;
        QTest::newRow("register of transactions") << "rot" << 204;
        QTest::newRow("user-id summary") << "userid" << 163;
        QTest::newRow("day book") << "daybook" << 204;
    }
    void textPrintsGolden()
    {
        // This local variable shares its name with the namespace `report`. `report::Report` below
        // still compiles because a name before `::` is looked up among namespaces and types only.
        QFETCH(QString, report);
        QFETCH(int, width);
        ReportsDay d;
        std::shared_ptr<report::Report> rep;
        if (report == u"rot") {
            TransactionRegisterRequest r;
            r.exchange = QStringLiteral("NSE");
            r.from = r.to = ReportsDay::kDate;
            rep = prepareReport(d.db(), transactionRegisterReport(d.db(), r, QStringLiteral("ACME BROKING")));
        } else if (report == u"userid") {
            UserIdSummaryRequest r;
            r.exchange = QStringLiteral("NSE");
            r.from = r.to = ReportsDay::kDate;
            rep = prepareReport(d.db(), userIdSummaryReport(r, QStringLiteral("ACME BROKING")));
        } else if (report == u"daybook") {
            DayBookRequest r;
            r.exchange = QStringLiteral("NSE");
            r.date = ReportsDay::kDate;
            rep = prepareReport(d.db(), dayBookReport(r, QStringLiteral("ACME BROKING")));
        } else {
            // The statement variants do not go through prepareReport: the statement is run first,
            // and the report is then put together from its layout and rows.
            TurnoverRequest r;
            r.from = r.to = ReportsDay::kDate;
            r.exchange = QStringLiteral("NSE");
            r.proClients = QStringLiteral("PRO1");
            // The number selects the variant: 0 for the statement, 1 for client-wise and 10 for
            // the client/pro summary. The run and the layout must get the same one, or rows and
            // columns would not belong together.
            const int n = report == u"statement" ? 0 : report == u"clientwise" ? 1 : 10;
            const TurnoverResult res = runTurnoverStatement(d.db(), r, n);
            rep = std::make_shared<report::Report>(turnoverLayout(r, n, QStringLiteral("ACME BROKING")), turnoverReportRows(r, res));
        }
        // The golden file is named after the data row's `report` value, for example
        // daybook_report.txt, so renaming a value means renaming its file too.
        compareGolden(textPrint(*rep, width), report + QStringLiteral("_report.txt"));
    }

    // The spreadsheets of the statement, the user count and the top clients,
    // read back cell by cell against their golden files.
    void sheetsGolden()
    {
        ReportsDay d;
        QTemporaryDir dir;
        TurnoverRequest r;
        r.from = r.to = ReportsDay::kDate;
        r.exchange = QStringLiteral("NSE");
        const QString statement = dir.filePath(QStringLiteral("Turnover_Brok_Currency.xlsx"));
        // Variant 1, the client-wise statement, is the one written as a spreadsheet here.
        writeTurnoverSheet(statement, runTurnoverStatement(d.db(), r, 1));
        compareGolden(sheetText(statement), QStringLiteral("statement_sheet.txt"));
        UserCountRequest u;
        u.from = u.to = ReportsDay::kDate;
        const QString count = dir.filePath(QStringLiteral("USER_COUNT.xlsx"));
        writeSheet(count, QStringLiteral("USER_COUNT"), userCountColumns(), reports::userCount(d.db(), u));
        // The user count starts each row with the date, hence date column 0.
        compareGolden(sheetText(count, {0}), QStringLiteral("user_count_sheet.txt"));
        TopClientRequest t;
        t.from = t.to = ReportsDay::kDate;
        t.symbolWise = true;
        const QString top = dir.filePath(QStringLiteral("TurnOver.xlsx"));
        // Symbol-wise rows are written, so the golden file also covers the symbol column, which
        // stays blank in the client totals.
        writeTopClientSheet(top, topClientTurnover(d.db(), t));
        compareGolden(sheetText(top), QStringLiteral("top_clients_sheet.txt"));
    }
};

// The .moc include has to follow the class: with Q_OBJECT in a .cpp file, the code moc generates
// needs the full class definition and is compiled as part of this source.
KOVRA_TEST(TradeRegistersTest)
#include "TradeRegistersTest.moc"
