/*
 * Checks the net position grid from the query to the saved workbook, without opening a window.
 * Most tests go through lay(), which builds the query, reads the rows and lays them out as a
 * NetPosSheet; two others feed in a handmade table or a handmade query to reach cases the
 * fixture's trades do not hold. The sheet is then compared cell by cell, or turned into text by
 * dump() and sheetDump() and held against golden files. Rows 0 to 4 are titles, so the expected
 * row numbers start at 5.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "positions/NetPosGrid.h"

#include <QTemporaryDir>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// The title rows are built from these values alone and not from the query, so date and exchange
// must repeat what gridArgs() asks for.
GridTitles titles(const PositionDay &day)
{
    GridTitles t;
    t.company = QStringLiteral("Kovra Test Brokers Ltd");
    t.add1 = QStringLiteral("1 Dalal Street");
    t.add2 = QStringLiteral("Fort");
    t.add3 = QStringLiteral("Mumbai");
    t.add4 = QStringLiteral("400001");
    t.from = day.d1;
    t.exchange = QStringLiteral("NSE");
    return t;
}

// The shared starting point: one day, with closing prices of the same day, on one exchange. Tests
// that need less take a copy and narrow the client range or the instrument type.
NetPosArgs gridArgs(const PositionDay &day)
{
    NetPosArgs a;
    a.from = a.closeDate = day.d1;
    a.exchange = QStringLiteral("NSE");
    return a;
}

// Runs the whole path from arguments to finished sheet. Without args it uses gridArgs(); a pointer
// passed in is only read during the call, so the address of a local is enough.
NetPosSheet lay(PositionDay &day, GridLayout layout, bool wirzo = false, const NetPosArgs *args = nullptr)
{
    const NetPosArgs a = args ? *args : gridArgs(day);
    const NetPosQuery q = buildNetPosQuery(day.db(), a, NetPosCompany());
    return layNetPosGrid(netPosGridRows(day.db(), q, layout), titles(day), layout, wirzo);
}

// The grid as it shows, a line per written cell: "row,col [marks]: text".
QString dump(const NetPosSheet &s)
{
    QStringList lines{QStringLiteral("rows %1 columns %2").arg(s.rowCount()).arg(s.columnCount())};
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 0; c < s.columnCount(); ++c) {
            const GridCell &cell = s.at(r, c);
            const QString text = s.shown(r, c);
            // A merged cell is written even when it is empty, because the merge itself is part of
            // the layout; other empty cells would only swell the golden file.
            if (text.isEmpty() && !cell.mergedTo)
                continue;
            QString marks;
            if (cell.bold)
                marks += QLatin1Char('b');
            if (cell.blue)
                marks += QLatin1Char('u');
            if (cell.mergedTo)
                marks += QStringLiteral("m%1").arg(cell.mergedTo);
            // A bold cell merged to column 16 gets the marks "bm16". Marks and text are filled in
            // by one arg() call, so a percent sign with a digit in the text is not taken for a
            // place marker.
            lines << QStringLiteral("%1,%2 %3: %4").arg(r).arg(c).arg(marks, text);
        }
    QStringList formats;
    for (auto it = s.formats.cbegin(); it != s.formats.cend(); ++it)
        formats << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    lines << QStringLiteral("formats ") + formats.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Gives an empty array for a part that cannot be opened, so the sheet reader sees a missing part
// as one without content.
QByteArray zipPart(const QString &zip, const QString &name)
{
    QuaZipFile f(zip, name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The workbook read back, a line per cell: "row,col: value".
QString sheetDump(const QString &path)
{
    const Sheet sheet = readSheet([&](const QString &e) { return zipPart(path, e); });
    QStringList lines;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        lines << QStringLiteral("%1,%2: %3").arg(it.key().first).arg(it.key().second).arg(it.value());
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

// Tests with a _data slot run once per row of it, and each run creates its own PositionDay.
class GridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Each layout's grid and its workbook, read back cell by cell, against golden files.
    void layoutsMatchGolden_data()
    {
        // The layout travels as an int and is cast back in the test. The name picks the golden
        // files: "generic" stands for grid_generic.txt and grid_generic_xlsx.txt.
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("name");
        QTest::newRow("generic") << int(GridLayout::Generic) << QStringLiteral("generic");
        QTest::newRow("MERVAL") << int(GridLayout::Merval) << QStringLiteral("merval");
        QTest::newRow("QUILD") << int(GridLayout::Quild) << QStringLiteral("quild");
    }
    void layoutsMatchGolden()
    {
        QFETCH(int, layout);
        QFETCH(QString, name);
        PositionDay day;
        const NetPosSheet s = lay(day, GridLayout(layout));
        // The sheet in memory is compared before the workbook, so a layout change fails here and a
        // fault in writing the file fails only at the second comparison.
        compareGolden(dump(s), QStringLiteral("grid_%1.txt").arg(name));
        // Deleted when the test returns, so the workbook has to be read back before then.
        QTemporaryDir dir;
        const QString file = dir.filePath(netPosGridFileName(day.d1));
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("DAV_NETPOS15042024.xlsx"));
        writeNetPosSheet(file, s);
        compareGolden(sheetDump(file), QStringLiteral("grid_%1_xlsx.txt").arg(name));
    }

    // No rows: the five title rows and one empty line, formats still set.
    void emptyResult_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("generic") << int(GridLayout::Generic);
        QTest::newRow("MERVAL") << int(GridLayout::Merval);
        QTest::newRow("QUILD") << int(GridLayout::Quild);
    }
    void emptyResult()
    {
        QFETCH(int, layout);
        PositionDay day;
        NetPosArgs a = gridArgs(day);
        // No client of the fixture lies in the range from ZZZ to ZZZ, so the query runs normally
        // and returns no rows.
        a.clientFrom = a.clientTo = QStringLiteral("ZZZ");
        const NetPosSheet s = lay(day, GridLayout(layout), false, &a);
        QCOMPARE(s.rowCount(), 6);
        QCOMPARE(s.shown(3, 1), QStringLiteral("Net Position As on Date :15-04-2024"));
        QCOMPARE(s.shown(4, 1), QStringLiteral("Exchange :-NSE"));
        QVERIFY(!s.formats.isEmpty());
    }

    // One client with one contract: caption, captions, the line, totals, a
    // blank, the grand totals and two blanks, from row 5.
    void singleContractRows()
    {
        PositionDay day;
        NetPosArgs a = gridArgs(day);
        a.clientFrom = a.clientTo = QStringLiteral("C001");
        const NetPosSheet s = lay(day, GridLayout::Generic, false, &a);
        // Thirteen rows: titles 0 to 4, caption 5, headings 6, the contract 7, client totals 8, a
        // blank 9, grand totals 10 and two blanks, 11 and 12.
        QCOMPARE(s.rowCount(), 13);
        QCOMPARE(s.shown(5, 1), QStringLiteral("Client:  C001   Asha Traders"));
        QCOMPARE(s.shown(6, 2), QStringLiteral("Group"));
        QCOMPARE(s.shown(7, 12), QStringLiteral("1"));
        QCOMPARE(s.shown(8, 3), QStringLiteral("** G Client Totals"));
        QCOMPARE(s.shown(8, 12), QStringLiteral("1.00"));
        QCOMPARE(s.shown(10, 3), QStringLiteral("* Totals"));
        // The grand totals leave the quantity column empty and add up only amounts such as the MTM
        // in column 16.
        QCOMPARE(s.shown(10, 12), QString());
        QCOMPARE(s.shown(10, 16), QStringLiteral("1500.00"));
    }

    // The client MTM is the sum of the exact MTMs, not of the two-place texts shown.
    void clientMtmSumsExactValues()
    {
        // A handmade table with just the fields this case needs. Three rows of 0.005 sum to 0.015,
        // which rounds to 0.02, while adding three shown values of 0.01 would give 0.03.
        report::ReportTable t;
        t.fields = {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("NET_QTY"),
                    QStringLiteral("NET_VALUE"), QStringLiteral("MTM"), QStringLiteral("GRP")};
        for (int i = 0; i < 3; ++i)
            t.rows << QVariantList{QStringLiteral("C001"), QStringLiteral("Asha"), QStringLiteral("FUTCUR"),
                                   QVariant::fromValue(Decimal(1)), QVariant::fromValue(Decimal()),
                                   QVariant::fromValue(Decimal::fromString(u"0.005")), QStringLiteral("*")};
        for (GridLayout l : {GridLayout::Generic, GridLayout::Merval}) {
            const NetPosSheet s = layNetPosGrid(t, GridTitles(), l, false);
            QCOMPARE(s.shown(7, 16), QStringLiteral("0.01"));
            // The three lines fill rows 7 to 9, so the client total stands in row 10.
            QCOMPARE(s.shown(10, 16), QStringLiteral("0.02")); // 0.015, not 0.03
        }
    }

    // The generic layout shows an option at its market value; WIRZO keeps the report's MTM.
    void optionMtmColumn()
    {
        PositionDay day;
        NetPosArgs a = gridArgs(day);
        a.clientFrom = a.clientTo = QStringLiteral("C002");
        a.instrumentType = QStringLiteral("OPT");
        // Same trades and same cell in both calls; only the wirzo flag differs, so the change of
        // value comes from the flag alone.
        QCOMPARE(lay(day, GridLayout::Generic, false, &a).shown(7, 16), QStringLiteral("1.75"));
        QCOMPARE(lay(day, GridLayout::Generic, true, &a).shown(7, 16), QStringLiteral("-256.00"));
    }

    // MERVAL: a group forms one section even when another group's client sorts between its clients.
    void mervalGroupIsOneSection()
    {
        PositionDay day;
        const NetPosSheet s = lay(day, GridLayout::Merval);
        int sections = 0;
        QStringList captions;
        // A blue cell in column 1 marks the caption of a section. Counting starts at row 5 to keep
        // the titles out of it.
        for (int r = 5; r < s.rowCount(); ++r)
            if (s.at(r, 1).blue) {
                ++sections;
                captions << s.shown(r, 1);
            }
        // "*" (C002) and G1 (C001 and C003)
        QCOMPARE(sections, 2);
        // The caption of a section carries the first client of its group, so C003 falls under the
        // caption of C001 and gets none of its own.
        QCOMPARE(captions, (QStringList{QStringLiteral("Client:  C002   Ravi Exports"), QStringLiteral("Client:  C001   Asha Traders")}));
    }

    // A client the client master lacks keeps its rows, in the group "*".
    void clientMissingFromMasterIsShown()
    {
        PositionDay day;
        NetPosQuery q;
        // A query of constants that reads no table, so the client code is certain to be absent
        // from the client master.
        q.sql = QStringLiteral("SELECT 'ZZ9' AS CODE, 'Nobody' AS NAME, 'FUTCUR' AS INSTRUMENT_TYPE, 'USDINR' AS SYMBOL, "
                               "2 AS NET_QTY, 0 AS NET_VALUE, 5 AS MTM, 'NSE' AS EX1");
        const report::ReportTable rows = netPosGridRows(day.db(), q, GridLayout::Generic);
        // The group is added to the rows afterwards; a lookup that dropped clients without a
        // master record would leave no row here.
        QCOMPARE(rows.rows.size(), 1);
        QCOMPARE(rows.rows.first().value(rows.indexOf(QStringLiteral("GRP"))).toString(), QStringLiteral("*"));
    }

    // The company settings choose the layout; lower case does not match.
    void layoutByCompany_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("layout");
        // The expected layout follows from the start of the company name in these rows, and it
        // must be in capitals: the same words in lower case give the generic layout.
        QTest::newRow("MERVAL") << QStringLiteral("MERVAL FX LTD") << int(GridLayout::Merval);
        QTest::newRow("HESK") << QStringLiteral("HESKETH") << int(GridLayout::Quild);
        QTest::newRow("TEMBRA") << QStringLiteral("TEMBRA CAPITAL") << int(GridLayout::Quild);
        QTest::newRow("lower case") << QStringLiteral("merval fx") << int(GridLayout::Generic);
        QTest::newRow("other") << QStringLiteral("Kovra Test Brokers Ltd") << int(GridLayout::Generic);
    }
    void layoutByCompany()
    {
        QFETCH(QString, company);
        QFETCH(int, layout);
        QCOMPARE(int(gridLayoutFor(company, QStringLiteral("Kov"))), layout);
    }
};

KOVRA_TEST(GridTest)
#include "GridTest.moc"
