/*
 * Runs the terminal exports and imports against small test databases and checks the files they
 * write, the counts and lists they return, the refusals they throw and the rows they leave behind.
 * A typical test builds its own company, bends masters, trades or ledger rows by SQL, fills a
 * choice struct, calls one export and compares the result with a golden file or with text written
 * out in the test. Slots ending in _data feed rows to the slot of the same name, which runs once
 * per row on fresh data, so no test depends on the rows of another. Tests of refusals and injected
 * failures also check that neither the target file nor the tables changed.
 */
#include "TestMain.h"
#include "TerminalFixture.h"

#include "exports/BatchStatements.h"
#include "exports/CfTrades.h"
#include "exports/MasterExports.h"
#include "exports/PositionExport.h"
#include "exports/TerminalUploads.h"
#include "exports/TradeFileExport.h"
#include "exports/NetOpenPosition.h"

#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/DbError.h"

using namespace kovra;
using namespace kovra::exports;
using namespace kovra::test;

namespace terminalexporttest {

// Members are built in the order they are declared, and that order matters: the clock is fixed at
// 18:00 on the trade day before the database is made, and "out" asks "t" for its folder. The
// destructors run the other way round, so the clock outlives the database.
struct Company {
    db::ScopedClock clock{QDateTime(kTradeDay, QTime(18, 0))};
    TestDb t;
    QString out = QDir(t.folder()).filePath(QStringLiteral("out"));
    // Without trades the masters are still there but the trade table is empty. Import targets need
    // that, and so do tests that count nothing but the rows they insert themselves.
    explicit Company(bool withTrades = true)
    {
        addTerminalMasters(t.db());
        if (withTrades)
            addDayTrades(t.db());
        // Creates the output folder and nothing under it. Paths such as "nowhere/t.csv" or
        // "missing/list.txt" therefore point to a folder that does not exist, which the refusal
        // tests rely on.
        QDir().mkpath(out);
    }
    db::Database &db() { return t.db(); }
    QString path(const QString &name) const { return QDir(out).filePath(name); }
};

// QVERIFY returns from the function it stands in, so when the open fails the test is marked as
// failed but its caller goes on. The bytes are on disk when this returns, because the QFile closes
// in its destructor.
void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The day's trades as the exchange sent them: numbers, times, the terminal
// and member ids, and the lots the trade import keeps.
void giveTradesTheirFileFields(db::Database &db)
{
    // Trade and order numbers follow from the serial: 103 becomes trade 5103 and order
    // 1100000000000103. Expected texts such as "5103 C0001" rest on this, and rows must be
    // inserted before this runs to get their numbers. It sets ORGCLIENTID to the client code, so
    // the change to trade 105 has to come after it.
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADENO = TRN_SLNO + 5000, ORDERNO = TRN_SLNO + 1100000000000000, "
                           "USERID = 'OPER', TMID = 'TM01', ORGCLIENTID = CLIENTCODE, TRADE_TIME = '10:15:00', "
                           "ORDER_TIME = '10:14:59', CTCLID = '400012345678' WHERE TRADESTATUS = '11'"));
    // Lots carry the sign of the trade, so 104 and 105 are negative. A serial missing from the
    // list, such as 106, keeps the UNIT it already had.
    const QList<std::pair<int, int>> units{{101, 2}, {102, 1}, {103, 1}, {104, -1}, {105, -2}, {107, 5}, {108, 1}, {109, 7}, {110, 1}};
    for (const auto &[serial, lots] : units)
        db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET UNIT = ? WHERE TRN_SLNO = ?"), {QVariant::fromValue(Decimal(lots)), serial});
    // A trade the client placed under the member's own id.
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORGCLIENTID = 'TM01' WHERE TRN_SLNO = 105"));
}

// Qt Test runs the private slots in the order they are declared, and a function outside this
// section is not run as a test. Q_OBJECT in a .cpp file needs the generated .moc included after
// the class, as the end of this file does.
class TerminalExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- the net open position every terminal file and statement uses ----
    void netOpenPositionLeavesOutWhatIsNoPosition()
    {
        Company c;
        PositionSelection s;
        // Exchange and client stay unset for the first call, so it returns the positions of both
        // exchanges and both clients.
        s.asOn = kTradeDay;
        QStringList got;
        // Each position becomes one line of text, so a single comparison covers content and order.
        // A future has an empty option type, which leaves two blanks before its strike. The lots
        // are asked for when the contract has a market lot: 3000 units make 3 lots and -200000
        // make -2, while the MCX contract reports "no lot".
        for (const NetPosition &p : netOpenPositions(c.db(), s))
            got << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(p.client, p.exchange, p.securityName, p.optionType,
                                                           numberText(p.strike), numberText(p.quantity))
                       + (p.hasLot ? QStringLiteral(" lots ") + numberText(p.lots()) : QStringLiteral(" no lot"));
        // Not counted: the closed option, the clearing member's own trade, the
        // expired contract, the next day's trade, the unknown client, the CF rows.
        QCOMPARE(got, (QStringList{
                          QStringLiteral("C0001 NSE FUTCURUSDINR28JAN2026  0 3000 lots 3"),
                          QStringLiteral("C0002 MCX FUTCUREURINR28JAN2026  0 2500 no lot"),
                          QStringLiteral("C0002 NSE OPTCURJPYINR26FEB2026 PE 10000 -200000 lots -2"),
                      }));
        // The same selection is narrowed step by step. C0002 holds one position on MCX and one on
        // NSE, so with the exchange set to NSE and then the client to C0002 a single position, the
        // option, remains.
        s.exchange = QStringLiteral("NSE");
        QCOMPARE(clientsWithOpenPositions(c.db(), s), (QStringList{QStringLiteral("C0001"), QStringLiteral("C0002")}));
        s.client = QStringLiteral("C0002");
        QCOMPARE(netOpenPositions(c.db(), s).size(), 1);
    }

    // The same five trades are read back through the position query and through the written file,
    // because the two put them in different orders.
    void positionsOrderByClientThenContractAndListLinesByText()
    {
        // Codes whose order changes once a separator follows them ("C1 A" sorts
        // after "C1" but its line before "C1,"), and two strikes of one option
        // that order as text ("100" before "20").
        Company c(false);
        for (const QString &code : {QStringLiteral("C10"), QStringLiteral("C1 A"), QStringLiteral("C1")})
            addClient(c.db(), code);
        const QDate jan(2026, 1, 28), feb(2026, 2, 26);
        const QString nse = QStringLiteral("NSE"), fut = QStringLiteral("FUTCUR"), opt = QStringLiteral("OPTCUR");
        const QString usd = QStringLiteral("USDINR"), jpy = QStringLiteral("JPYINR"), ce = QStringLiteral("CE");
        // The insertion order matches neither expected order, so a query or an export that merely
        // kept the order of the table would fail here.
        const QList<QVariantMap> rows{
            trade(QStringLiteral("C10"), nse, fut, usd, jan, QString(), QStringLiteral("0"), 1000, QStringLiteral("83")),
            trade(QStringLiteral("C1"), nse, opt, jpy, feb, ce, QStringLiteral("20"), 100000, QStringLiteral("0.5")),
            trade(QStringLiteral("C1 A"), nse, fut, usd, jan, QString(), QStringLiteral("0"), 2000, QStringLiteral("83")),
            trade(QStringLiteral("C1"), nse, opt, jpy, feb, ce, QStringLiteral("100"), 100000, QStringLiteral("0.5")),
            trade(QStringLiteral("C1"), nse, fut, usd, jan, QString(), QStringLiteral("0"), -3000, QStringLiteral("83")),
        };
        qint64 serial = 0;
        // Copies each row, since the list is const and the row still needs its serial. The serials
        // run from 1 to 5 in insertion order.
        for (QVariantMap row : rows) {
            row.insert(QStringLiteral("TRN_SLNO"), ++serial);
            insertRow(c.db(), QStringLiteral("CUTRNMAST"), row);
        }
        PositionSelection s;
        s.asOn = kTradeDay;
        QStringList positions;
        for (const NetPosition &p : netOpenPositions(c.db(), s))
            positions << p.client + QLatin1Char(' ') + p.securityName + QLatin1Char(' ') + numberText(p.strike);
        QCOMPARE(positions, (QStringList{QStringLiteral("C1 FUTCURUSDINR28JAN2026 0"), QStringLiteral("C1 OPTCURJPYINR26FEB2026 100"),
                                         QStringLiteral("C1 OPTCURJPYINR26FEB2026 20"), QStringLiteral("C1 A FUTCURUSDINR28JAN2026 0"),
                                         QStringLiteral("C10 FUTCURUSDINR28JAN2026 0")}));

        PositionListChoice choice;
        choice.asOn = kTradeDay;
        choice.exchange = nse;
        // The export is given a base name and returns the path it really wrote, with ".txt" added,
        // so the file is opened through done.path.
        const PositionFile done = exportPositionList(c.db(), choice, c.path(QStringLiteral("POS")));
        QFile f(done.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines;
        // Splitting at the line feed leaves an empty last piece after a final line break, which is
        // skipped. The carriage return stays on each piece until trimmed() removes it.
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty()) {
                // Picks the client, the quantity and the strike. value() gives an empty text for a
                // field that is not there, so a line that is too short shows up as a mismatch
                // instead of stopping the program.
                const QList<QByteArray> fields = line.trimmed().split(',');
                lines << QString::fromLatin1(fields.value(0) + ' ' + fields.value(6) + ' ' + fields.value(7));
            }
        // A blank (0x20) sorts before a comma (0x2C), and a comma before a digit (0x30). So "C1
        // A," comes first, then "C1,", then "C10,", while by client code alone C1 comes before C1
        // A.
        QCOMPARE(lines, (QStringList{QStringLiteral("C1 A 2000 0"), QStringLiteral("C1 -3000 0"), QStringLiteral("C1 100000 100"),
                                     QStringLiteral("C1 100000 20"), QStringLiteral("C10 1000 0")}));
    }

    // ---- the carry-forward trade file ----
    void cfFileMatchesItsLayout()
    {
        Company c;
        const QString path = c.path(QStringLiteral("AllClient.csv"));
        // "All" takes the rows of every exchange and gives three lines. One of them belongs to
        // MCX, as the last call of this test shows.
        const CfExported done = exportCfTrades(c.db(), kTradeDay, QStringLiteral("All"), path);
        QCOMPARE(done.lines, 3);
        compareGoldenBytes(path, QStringLiteral("cf_trades.csv"));
        // The file holds client data, so neither the group nor other users may read it. The mask
        // leaves just those two bits, and the result has to be 0.
        QCOMPARE(int(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);
        // One exchange only.
        QCOMPARE(exportCfTrades(c.db(), kTradeDay, QStringLiteral("MCX"), path).lines, 1);
    }

    // The text written beforehand is the evidence: had the export opened the file for writing
    // before it looked for rows, "earlier" would be gone. The refusal must therefore come before
    // the file is touched.
    void cfExportOfADayWithoutRowsLeavesTheFileAlone()
    {
        Company c;
        const QString path = c.path(QStringLiteral("NSEClient.csv"));
        writeText(path, "earlier\r\n");
        try {
            exportCfTrades(c.db(), kTradeDay.addDays(1), QStringLiteral("NSE"), path);
            QFAIL("no refusal");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("No Trades Found"));
        }
        QCOMPARE(fileBytes(path), QByteArray("earlier\r\n"));
    }

    // Three imports of one file: into an empty company, into the same company again, and back into
    // the company it came from. The last one shows that a trade is recognised as present even
    // though the source keeps TM0012345 where the file's rows are stored with TM001.
    void cfFileCarriedToAnotherCompanyGivesTheSameRowsOnce()
    {
        Company from;
        const QString path = from.path(QStringLiteral("AllClient.csv"));
        // An empty exchange name selects the same three rows as "All".
        exportCfTrades(from.db(), kTradeDay, QString(), path);
        // The second company lives beside the first, each with its own database. It is destroyed
        // first, so the two scoped clocks end in the reverse order of their creation.
        Company to(false);
        CfImported first = importCfTrades(to.db(), path, kTradeDay, QStringLiteral("OPER"));
        QCOMPARE(first.inserted, 3);
        QCOMPARE(first.skipped, 0);
        // The trading-member id is the first five characters of the file's field (it was kept whole).
        QStringList carried = tradeRows(from.db());
        // The bars on both sides make the pattern match a whole field, so the same characters
        // inside a longer value stay as they are. TM0012345 cut to five characters is TM001.
        carried.replaceInStrings(QStringLiteral("|TM0012345|"), QStringLiteral("|TM001|"));
        QCOMPARE(tradeRows(to.db()), carried);
        // Each row has its own serial of the common numbering.
        QCOMPARE(to.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT TRN_SLNO) FROM {CUTRNMAST}")).toInt(), 3);
        // Importing it again (the trade table had doubled every trade before) adds nothing.
        const CfImported again = importCfTrades(to.db(), path, kTradeDay, QStringLiteral("OPER"));
        // A line already in the trade table is counted as skipped and is not refused, so importing
        // a file twice is no error. The row comparison below shows that skipping changed nothing
        // either.
        QCOMPARE(again.inserted, 0);
        QCOMPARE(again.skipped, 3);
        QCOMPARE(tradeRows(to.db()), carried);
        // And into the company it came from: every line is already there.
        QCOMPARE(importCfTrades(from.db(), path, kTradeDay, QStringLiteral("OPER")).skipped, 3);
    }

    // Each row spoils one line of a good three-line file and names the start of the refusal text.
    // The message has to give the number of the spoiled line, counted from 1.
    void cfImportRefusesABadFileWritingNothing_data()
    {
        QTest::addColumn<int>("line");       // which line of the exported file is spoiled
        QTest::addColumn<QString>("from");   // text replaced in it
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // Before, only the first line's date was tested.
        QTest::newRow("second line of another date") << 2 << "15 JAN 2026" << "16 JAN 2026" << "Line 2 of the CF file: File Doesn't belong";
        // This line is cut off before ",Nil,", which leaves 25 fields. The replacement text of
        // this row is not used, since the test picks the cut by the row's name.
        QTest::newRow("short line") << 3 << ",Nil," << "," << "Line 3 of the CF file: 25 fields";
        // A complete line has 30 fields. The extra comma splits OPEN in two and makes 31, so the
        // field count catches a comma that would shift all later values.
        QTest::newRow("comma inside a value") << 1 << "OPEN" << "OP,EN" << "Line 1 of the CF file: 31 fields";
        // The replacement holds letters O in place of the zeros. The refusal quotes the text as it
        // stood in the file.
        QTest::newRow("quantity not a number") << 3 << ",200000," << ",2OOOOO," << "Line 3 of the CF file: the quantity \"2OOOOO\"";
        // Changing the currency pair changes the contract name put together from the line, so the
        // message names FUTCURGBPINR28JAN2026, a contract the target company does not have.
        QTest::newRow("unknown contract") << 1 << "EURINR" << "GBPINR" << "Line 1 of the CF file: the contract \"FUTCURGBPINR28JAN2026\"";
        // The commas and the 1 tie the replacement to a client code followed by a field that
        // begins with 1.
        QTest::newRow("unknown client") << 2 << ",C0001,1" << ",C0009,1" << "Line 2 of the CF file: the client \"C0009\"";
        QTest::newRow("blank line inside") << 2 << "" << "" << "Line 2 of the CF file: the line is empty";
        QTest::newRow("bad expiry") << 1 << "28JAN2026" << "28XYZ2026" << "Line 1 of the CF file: the expiry date";
    }
    void cfImportRefusesABadFileWritingNothing()
    {
        QFETCH(int, line);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        Company c;
        const QString path = c.path(QStringLiteral("cf.csv"));
        exportCfTrades(c.db(), kTradeDay, QString(), path);
        // Splitting at the line feed alone keeps the carriage return on each line, so joining the
        // pieces again restores the file exactly, apart from the spoiled line.
        QList<QByteArray> lines = fileBytes(path).split('\n');
        // A reference into the list, so the change below reaches the joined text. The line number
        // counts from 1 and the list from 0.
        QByteArray &spoilt = lines[line - 1];
        // An empty search text stands for a blank line: a lone carriage return becomes an empty
        // CRLF line after the join. The short line is cut before the found text and gets its
        // carriage return back, so its line ending stays valid and the missing fields are its sole
        // defect.
        if (from.isEmpty())
            spoilt = "\r";
        else if (QTest::currentDataTag() == QByteArray("short line"))
            spoilt = spoilt.left(spoilt.indexOf(from.toLatin1())) + "\r";
        else
            spoilt.replace(from.toLatin1(), to.toLatin1());
        writeText(path, lines.join('\n'));
        Company target(false);
        const QStringList before = tradeRows(target.db());
        try {
            importCfTrades(target.db(), path, kTradeDay, QStringLiteral("OPER"));
            QFAIL("no refusal");
        } catch (const Refusal &r) {
            if (!message.isEmpty())
                QVERIFY2(r.text().startsWith(message), qPrintable(r.text()));
            else
                QVERIFY2(r.text().startsWith(QStringLiteral("Line %1 of the CF file:").arg(line)), qPrintable(r.text()));
        }
        QCOMPARE(tradeRows(target.db()), before);
    }

    void cfImportRefusesLockedData()
    {
        Company c;
        const QString path = c.path(QStringLiteral("cf.csv"));
        exportCfTrades(c.db(), kTradeDay, QStringLiteral("NSE"), path);
        Company target(false);
        // The lock date is the trade day itself, so a day equal to the lock date counts as locked,
        // not just the days before it.
        target.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {kTradeDay});
        QVERIFY_THROWS_EXCEPTION(Refusal, importCfTrades(target.db(), path, kTradeDay, QStringLiteral("OPER")));
        QCOMPARE(tradeRows(target.db()), QStringList());
    }

    // Makes the import fail at its first statement, then at its second, and so on until a run gets
    // through. After each failure the trade table must look as it did before, which holds only if
    // the whole import is one unit of work.
    void cfImportFailingAtAnyStatementLeavesTheTradeTable()
    {
        Company from;
        const QString path = from.path(QStringLiteral("cf.csv"));
        exportCfTrades(from.db(), kTradeDay, QString(), path);
        Company to(false);
        const QStringList before = tradeRows(to.db());
        int n = 1;
        for (;; ++n) {
            // Armed again for every round, one statement further on. Once n is larger than the
            // number of statements the import runs, nothing fails and the loop ends.
            to.db().failStatement(n);
            try {
                importCfTrades(to.db(), path, kTradeDay, QStringLiteral("OPER"));
            } catch (const db::DbError &e) {
                // A failure of any other kind would be a real database error and not the planned
                // one, so it must not pass as a successful round. A failure inside the bulk load
                // arrives as its own exception type, handled below.
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(tradeRows(to.db()), before);
                continue;
            } catch (const db::BulkLoadError &) {
                QCOMPARE(tradeRows(to.db()), before);
                continue;
            }
            // Switches the injected failure off before the closing checks, whose own queries would
            // otherwise run with it still armed.
            to.db().failStatement(0);
            break;
        }
        // Shows that the loop tested something: leaving with n above 3 means that at least
        // statements 1, 2 and 3 were made to fail and were rolled back.
        QVERIFY(n > 3);
        QCOMPARE(tradeRows(to.db()).size(), tradeRows(from.db()).size());
    }


    // ---- the exchange trade file ----
    void tradeFileMatchesItsLayout_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("ftp");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("notWritten");
        // The NSE rows all have a market lot, so the list of trades left out is empty.
        QTest::newRow("NSE") << "NSE" << false << "trade_nse.csv" << QStringList();
        // 2500 units of lot 1000 were 3 lots (halves away from zero) and a trade of
        // 0 lots (400 units) was a buy; a contract without a market lot ended the export.
        const QStringList noLot{"trade 6200 of C0002 in FUTCURGBPINR28JAN2026: the contract has no market lot"};
        QTest::newRow("MCX") << "MCX" << false << "trade_mcx.csv" << noLot;
        // Same trades and same expected omissions as the row above. The layout flag alone selects
        // the other golden file.
        QTest::newRow("MCX FTP") << "MCX" << true << "trade_mcx_ftp.csv" << noLot;
    }
    void tradeFileMatchesItsLayout()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, ftp);
        QFETCH(QString, golden);
        QFETCH(QStringList, notWritten);
        Company c;
        // Gives the MCX contracts in the table a lot of 1000. The GBPINR contract still has none,
        // which is why its trade is reported and not written.
        c.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 1000 WHERE EXCHANGE = 'MCX'"));
        const QDate jan(2026, 1, 28);
        // With a lot of 1000 these quantities are 3.5 lots and 0.4 of a lot, and the third belongs
        // to the contract without a lot.
        for (const auto &[symbol, qty] : QList<std::pair<QString, int>>{{"EURINR", 3500}, {"EURINR", 400}, {"GBPINR", 1000}}) {
            QVariantMap t = trade(QStringLiteral("C0002"), QStringLiteral("MCX"), QStringLiteral("FUTCUR"), symbol, jan, QString(),
                                  QStringLiteral("0"), qty, QStringLiteral("90.5"));
            // The serial is 200 plus the quantity, so the GBPINR trade of 1000 units gets serial
            // 1200. Adding 5000 later makes it trade 6200, the number in the expected message.
            t.insert(QStringLiteral("TRN_SLNO"), 200 + qty);
            insertRow(c.db(), QStringLiteral("CUTRNMAST"), t);
        }
        // Has to follow the inserts, or the three added trades would have no trade number, order
        // number or terminal user.
        giveTradesTheirFileFields(c.db());
        TradeFileChoice choice;
        choice.exchange = exchange;
        choice.from = kTradeDay.addDays(-1);
        choice.to = kTradeDay;
        choice.ftpLayout = ftp;
        const QString path = c.path(QStringLiteral("trades.csv"));
        const TradeFile done = exportTradeFile(c.db(), choice, path);
        // A trade that cannot be expressed in lots does not stop the export. It is named in the
        // result and the rest of the file is written.
        QCOMPARE(done.notWritten, notWritten);
        compareGoldenBytes(path, golden);
        QCOMPARE(int(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);
    }

    void tradeFileSelectsByItsFilters_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("org");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("clientAsAccount");
        QTest::addColumn<QStringList>("expected"); // trade number and account of each line
        // 5102 went to the BSE file (below).
        QTest::newRow("every trade of the day") << "NSE" << "" << "" << "" << "" << false
                                                << QStringList{"5103 C0001", "5104 C0001", "5105 TM01", "5108 C0002"};
        // The blanks around the code are ignored. With the client code as account, trade 5105
        // shows C0002 where the row above it in this table shows TM01, the id stored with the
        // trade.
        QTest::newRow("client typed with blanks") << "NSE" << " C0002 " << "" << "" << "" << true << QStringList{"5105 C0002", "5108 C0002"};
        // Filters on the client id kept from the trade file, not on the client code. Trade 5105 is
        // the one that carries TM01.
        QTest::newRow("trade-file client id") << "NSE" << "" << " TM01" << "" << "" << false << QStringList{"5105 TM01"};
        // All trades with file fields belong to the user OPER, so another user finds none. An
        // empty list here stands for the refusal "No Trades Found".
        QTest::newRow("another terminal user") << "NSE" << "" << "" << "DEALER2" << "" << false << QStringList();
        // The test puts C0002 into G2, so both of that client's trades come out, whichever account
        // they are written with.
        QTest::newRow("group") << "NSE" << "" << "" << "" << "G2" << false << QStringList{"5105 TM01", "5108 C0002"};
        // Imported for BSE, moved to NSE at transfer: the BSE file has it, USE reads EXCHANGE only.
        QTest::newRow("BSE by the exchange it was imported for") << "BSE" << "" << "" << "" << "" << false << QStringList{"5102 C0001"};
        QTest::newRow("USE") << "USE" << "" << "" << "" << "" << false << QStringList();
    }
    void tradeFileSelectsByItsFilters()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, client);
        QFETCH(QString, org);
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(bool, clientAsAccount);
        QFETCH(QStringList, expected);
        Company c;
        giveTradesTheirFileFields(c.db());
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCLIENT = 'G2' WHERE PAR_CODE = 'C0002'"));
        // Serial 102 is trade 5102. Its EXCH_NEW of BSE takes it out of the NSE rows and into the
        // BSE row.
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET EXCH_NEW = 'BSE' WHERE TRN_SLNO = 102"));
        TradeFileChoice choice;
        choice.exchange = exchange;
        choice.from = choice.to = kTradeDay;
        choice.client = client;
        choice.orgClientId = org;
        choice.userId = user;
        choice.group = group;
        choice.clientCodeAsAccount = clientAsAccount;
        const QString path = c.path(QStringLiteral("trades.csv"));
        // Stays empty when the export refuses, so the rows that expect no trades and those that
        // expect some share one comparison at the end.
        QStringList got;
        try {
            exportTradeFile(c.db(), choice, path);
            for (const QByteArray &line : fileBytes(path).split('\n'))
                if (!line.isEmpty()) {
                    // Field 0 is the trade number and field 18 the account. at() requires the
                    // field to exist, so a line with fewer than 19 fields stops the run.
                    const QList<QByteArray> f = line.split(',');
                    got << QString::fromLatin1(f.at(0) + ' ' + f.at(18));
                }
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("No Trades Found"));
        }
        QCOMPARE(got, expected);
    }

    void tradeFileRefusesBadChoices_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<int>("days");     // Date To after Date From
        QTest::addColumn<QString>("file"); // under the output folder
        QTest::addColumn<QString>("message");
        QTest::newRow("exchange without a layout") << "NCDEX" << 0 << "t.csv" << "There is no trade file layout for the exchange \"NCDEX\".";
        // With -1 the last date falls one day before the first.
        QTest::newRow("inverted range") << "NSE" << -1 << "t.csv" << "Invalid date range";
        QTest::newRow("missing folder") << "NSE" << 0 << "nowhere/t.csv" << "Given Path Doesn't Exist";
        QTest::newRow("no trades") << "NSE" << 0 << "t.csv" << "No Trades Found";
    }
    void tradeFileRefusesBadChoices()
    {
        QFETCH(QString, exchange);
        QFETCH(int, days);
        QFETCH(QString, file);
        QFETCH(QString, message);
        // The row without trades needs an empty trade table, and the other rows need trades so
        // that their refusal has the tested cause. The tag is compared as a QByteArray because
        // comparing two char pointers would compare addresses.
        Company c(QTest::currentDataTag() != QByteArray("no trades"));
        const QString path = c.path(file);
        // In the row with the missing folder no file can be placed beforehand. In the others the
        // old text must survive the refusal, which the last check of this test confirms.
        if (QFileInfo(path).dir().exists())
            writeText(path, "earlier\r\n");
        TradeFileChoice choice;
        choice.exchange = exchange;
        choice.from = kTradeDay;
        choice.to = kTradeDay.addDays(days);
        try {
            exportTradeFile(c.db(), choice, path);
            QFAIL("no refusal");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().startsWith(message), qPrintable(r.text()));
        }
        if (QFileInfo(path).dir().exists())
            QCOMPARE(fileBytes(path), QByteArray("earlier\r\n"));
    }


    // ---- the terminal client upload ----
    void clientUploadWritesActiveTerminalClientsWithoutPassword()
    {
        db::ScopedClock clock{QDateTime(kTradeDay, QTime(18, 0))};
        TestDb t;
        db::Database &db = t.db();
        // Starts from the firm alone and not from the usual masters, so the client list below
        // fully decides which records come out.
        addFirm(db);
        const QDate from(2026, 3, 1), to(2026, 3, 31);
        struct Client {
            QString code;
            QVariantMap master;
            QStringList exchanges;
            bool listed;
            QString active;
        };
        // C0001 was introduced on the first day of the range and C0002 on the last, and both are
        // written, so both ends belong to the range. C0007, one day later, is not. An empty ACTIVE
        // counts as active, just like Y.
        const QList<Client> clients{
            {"C0001", {{"PAR_NAME", "A K TRADERS"}, {"PINCODE", QVariant()}, {"INTRODATE", from}}, {"MCX"}, true, ""},
            {"C0002", {{"PAR_NAME", "B|C EXPORTS"}, {"INTRODATE", to}}, {"MCX", "NSE"}, true, "Y"},
            {"C0003", {}, {"MCX"}, false, ""},                            // not on the terminal list
            {"C0004", {}, {"NSE"}, true, ""},                              // no MCX settings
            {"C0005", {{"GROUPCODE", "Sundry Creditors"}}, {"MCX"}, true, ""}, // another account group
            {"C0006", {}, {"MCX"}, true, "N"},                            // inactive
            {"C0007", {{"INTRODATE", to.addDays(1)}}, {"MCX"}, true, ""},  // introduced after the range
        };
        for (const Client &c : clients) {
            addClient(db, c.code, c.master, c.exchanges);
            // C0001 and C0002 differ to show what fills a gap. Without a group code the third
            // field is HO, otherwise G7. Without a branch the later field is HO, otherwise DEL.
            // The missing PINCODE of C0001 comes out as 110001.
            if (c.listed)
                insertRow(db, QStringLiteral("CLIENT_LIST"),
                          {{"CODE", c.code}, {"BRANCH", c.code == "C0001" ? QVariant("DEL") : QVariant()},
                           {"GROUPADMIN", c.code == "C0001" ? QVariant("ADM1") : QVariant()}, {"GROUPCD", c.code == "C0002" ? QVariant("G7") : QVariant()},
                           {"ACTIVE", c.active}});
        }
        const QString path = QDir(t.folder()).filePath(QStringLiteral("Upload_Client.txt"));
        const ClientUploadFile done = exportClientUpload(db, from, to, path);
        QCOMPARE(done.lines, 2);
        // The terminal sets the initial password itself: field 5 stays empty.
        QCOMPARE(fileBytes(path),
                 QByteArray("1|C0001|HO|A K TRADERS||2||||110001||||A|0|1|0|0||||||16|1|1|||||C0001||0|0|0|0|0|0|||DEL|||ADM1|||16||1|1|1|0|||||Margin|\r\n"
                            "1|C0002|G7|B C EXPORTS||2||||400001||||A|0|1|0|0||||||16|1|1|||||C0002||0|0|0|0|0|0|||HO||||||16||1|1|1|0|||||Margin|\r\n"));
        // A "|" in the name would have shifted the fields after it.
        QCOMPARE(done.cleaned, QStringList{"C0002"});
        // A range without clients gives an empty file and says so.
        QCOMPARE(exportClientUpload(db, to.addDays(2), to.addDays(3), path).lines, 0);
        // The earlier two records are gone: a range without clients replaces the file with an
        // empty one and does not leave the old upload in place.
        QCOMPARE(fileBytes(path), QByteArray());
        // An inverted range is an error, unlike a valid range in which nobody was introduced.
        QVERIFY_THROWS_EXCEPTION(Refusal, exportClientUpload(db, to, from, path));
        QVERIFY_THROWS_EXCEPTION(Refusal, exportClientUpload(db, from, to, QDir(t.folder()).filePath(QStringLiteral("no/x.txt"))));
    }



    // ---- the commodity terminals' client upload ----
    // MCX records first, then NCDEX, field 5 the company's fixed code (the
    // setting, 590417 until it is set); each client is sent once, marked sent
    // with the whole file; nothing is written or marked on a refusal or a
    // failure at any statement.
    void commodityClientUploadSendsEachClientOnce()
    {
        db::ScopedClock clock{QDateTime(kTradeDay, QTime(18, 0))};
        TestDb t;
        db::Database &db = t.db();
        addFirm(db);
        const QDate from(2026, 3, 1), to(2026, 3, 31);
        // Two clients qualify, and C0001 yields two records. A sent flag of NULL and one of N both
        // mean not yet sent.
        const struct {
            const char *code;
            QStringList exchanges;
            bool listed;
            const char *sent;
        } clients[] = {
            {"C0001", {"MCX", "NCDEX"}, true, nullptr}, // both markets: two records
            {"C0002", {"NCDEX"}, true, "N"},
            {"C0003", {"MCX"}, true, "Y"},  // sent before
            {"C0004", {"NSE"}, true, nullptr}, // no commodity settings
            {"C0005", {"MCX"}, false, nullptr}, // not on the terminal list
        };
        for (const auto &c : clients) {
            addClient(db, QString::fromLatin1(c.code), {{"INTRODATE", from}}, c.exchanges);
            if (c.listed)
                insertRow(db, QStringLiteral("CLIENT_LIST"),
                          {{"CODE", QString::fromLatin1(c.code)}, {"GROUPCD", QLatin1String(c.code) == QLatin1String("C0002") ? QVariant("G7") : QVariant()},
                           {"ODIN_EXP", c.sent ? QVariant(QString::fromLatin1(c.sent)) : QVariant()}});
        }
        const QString path = QDir(t.folder()).filePath(QStringLiteral("Upload_client.txt"));
        // Takes a snapshot of the sent flags as "code=flag", with a dash for NULL. Comparing two
        // snapshots shows whether a failed export marked anyone. C0005 is not on the terminal list
        // and so does not appear.
        const auto flags = [&] {
            QStringList out;
            for (auto q = db.query(QStringLiteral("SELECT CODE, COALESCE(ODIN_EXP, '-') FROM {CLIENT_LIST} ORDER BY CODE")); q.next();)
                out << q.text(0) + QLatin1Char('=') + q.text(1);
            return out;
        };
        const CommodityUploadChoice choice{from, to, true, true, QStringLiteral("ACM")};
        const QStringList before = flags();
        try {
            // The two false values are the market choices. The other fields are valid, so the
            // refusal can come from nothing but the missing market.
            exportCommodityClientUpload(db, {from, to, false, false, {}}, path);
            QFAIL("no market was refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Tick MCX, NCDEX or both"));
        }
        // Fails the export at statement 1, 2, 3 and so on until one run completes. File and flags
        // have to change together: a flag without a file would lose the client for good, and a
        // file without flags would send the client twice.
        for (int n = 1;; ++n) {
            db.failStatement(n);
            try {
                exportCommodityClientUpload(db, choice, path);
                db.failStatement(0);
                break;
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                QCOMPARE(flags(), before);
                QVERIFY(!QFileInfo::exists(path));
            }
            // Reached after a failed round. It ends the loop should the injected failure never run
            // out.
            QVERIFY(n < 20);
        }
        // The records of one client differ by market in two fields, which hold 16 for MCX and 64
        // for NCDEX. C0002 has a record for NCDEX alone, with G7 as its group.
        const QByteArray expected =
            "1|C0001|HO|CLIENT C0001|590417|2||||400001||||A|0|1|0|0||||||16|1|1|||||C0001||0|0|0|0|0|0|||HO||||||16||1|1|1|0|||||Margin|\r\n"
            "1|C0001|HO|CLIENT C0001|590417|2||||400001||||A|0|1|0|0||||||64|1|1|||||C0001||0|0|0|0|0|0|||HO||||||64||1|1|1|0|||||Margin|\r\n"
            "1|C0002|G7|CLIENT C0002|590417|2||||400001||||A|0|1|0|0||||||64|1|1|||||C0002||0|0|0|0|0|0|||HO||||||64||1|1|1|0|||||Margin|\r\n";
        QCOMPARE(fileBytes(path), expected);
        // C0001 and C0002 are now marked, C0003 keeps the mark it had, and C0004 stays unmarked
        // because no record was written for it.
        QCOMPARE(flags(), (QStringList{"C0001=Y", "C0002=Y", "C0003=Y", "C0004=-"}));
        // Sent once: a second run finds nobody.
        const CommodityUploadFile again = exportCommodityClientUpload(db, choice, path);
        // Finding nobody to send is no refusal. The second run replaces the first file with an
        // empty one, so a file must be passed on before the next export to the same path.
        QCOMPARE(again.lines, 0);
        QCOMPARE(fileBytes(path), QByteArray());
        // The fixed code is the company's setting.
        qputenv("KOVRA_UPLOAD_FIXED_CODE", "123456");
        // The value is stored first and compared after the variable is removed. A failing
        // comparison leaves the test at once, and the variable would otherwise stay set for the
        // tests that follow.
        const QString configured = commodityUploadFixedCode(QStringLiteral("ACM"));
        qunsetenv("KOVRA_UPLOAD_FIXED_CODE");
        QCOMPARE(configured, QStringLiteral("123456"));
    }

    // ---- the position upload ----
    void positionUploadMatchesItsLayouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("averageRate");
        QTest::addColumn<QString>("golden");
        using L = PositionUploadLayout;
        QTest::newRow("standard with average rate") << int(L::Standard) << true << "position_upload_standard.txt";
        // A strike of 10000 came out as "#######" before.
        QTest::newRow("MUVA") << int(L::Muva) << false << "position_upload_muva.txt";
        QTest::newRow("KODVEN: clients with an administrator") << int(L::Kodven) << false << "position_upload_kodven.txt";
        QTest::newRow("Brenmoor by short code") << int(L::Brenmoor) << true << "position_upload_brenmoor.txt";
        QTest::newRow("ZVQ") << int(L::Zvq) << false << "position_upload_zvq.txt";
        QTest::newRow("dealer") << int(L::Dealer) << false << "position_upload_dealer.txt";
    }
    // One set of masters, prices and choices serves all layouts. The rows differ in the layout and
    // in whether the average rate is asked for.
    void positionUploadMatchesItsLayouts()
    {
        QFETCH(int, layout);
        QFETCH(bool, averageRate);
        QFETCH(QString, golden);
        Company c;
        db::Database &db = c.db();
        // Layouts that depend on an administrator, a group or a dealer need a client who has them,
        // so C0001 gets all three. The branch row below has a group code but no administrator.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPADMIN = 'ADM1', GROUPCD = 'G1' WHERE PAR_CODE = 'C0001'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET DEALER = 'D1' WHERE PARTY_CD = 'C0001'"));
        insertRow(db, QStringLiteral("BRANCHMST"), {{"CODE", "HO"}, {"BRGROUPCD", "BG"}, {"BRGROUPADMIN", QVariant()}});
        // The closing prices of the rate day value the positions, not those of the as-on day.
        for (const auto &[day, price] : QList<std::pair<QDate, const char *>>{{kTradeDay, "99"}, {kTradeDay.addDays(-1), "83.6125"}})
            insertRow(db, QStringLiteral("CUDAILYPRICE"), {{"WDATE", day}, {"EXCHANGE", "NSE"}, {"CONTNAME", "FUTCURUSDINR28JAN2026"},
                                                           {"STRIKEPRICE", QVariant::fromValue(Decimal())},
                                                           {"CLOSPRICE", QVariant::fromValue(Decimal::fromString(QString::fromLatin1(price)))}});
        PositionUploadChoice choice;
        choice.layout = PositionUploadLayout(layout);
        choice.exchange = QStringLiteral("NSE");
        choice.asOn = kTradeDay;
        // One day before the as-on day, so the price to use is 83.6125. The other price, 99, is
        // far enough away to change the file if the wrong day were read.
        choice.rateDate = kTradeDay.addDays(-1);
        choice.averageRate = averageRate;
        choice.shortCode = true;
        choice.memberCode = QStringLiteral("12345");
        const QString path = c.path(QStringLiteral("Position_NSE.txt"));
        exportPositionUpload(db, choice, path);
        compareGoldenBytes(path, golden);
    }

    void positionUploadRefusesWritingNothing()
    {
        Company c;
        PositionUploadChoice choice;
        choice.layout = PositionUploadLayout::Dealer;
        // The exchange is left empty on purpose, since the first call must be refused for that
        // reason.
        choice.asOn = choice.rateDate = kTradeDay;
        const QString path = c.path(QStringLiteral("Position_.txt"));
        // Every exchange's positions went into the dealer file without one.
        QVERIFY_THROWS_EXCEPTION(Refusal, exportPositionUpload(c.db(), choice, path));
        // Now the exchange is given but has no open position, which leads to a different refusal.
        // The check after it covers both calls, because the two use the same path.
        choice.exchange = QStringLiteral("USE");
        try {
            exportPositionUpload(c.db(), choice, path);
            QFAIL("no refusal");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("No Position to Export"));
        }
        QVERIFY(!QFile::exists(path));
        using L = PositionUploadLayout;
        // The first two calls differ in the exchange alone, which is enough to change the layout.
        QCOMPARE(positionUploadLayoutFor("BSE", false, false, true, true, "ACME", "ACM"), L::Kodven);
        QCOMPARE(positionUploadLayoutFor("NSE", false, false, true, true, "ACME", "ACM"), L::Muva);
        // With the first two flags set the dealer layout wins over the company's own: the next
        // call has the same last two arguments but those flags off, and gets the company's layout.
        QCOMPARE(positionUploadLayoutFor("NSE", true, true, false, false, "BRENMOOR", "BRE"), L::Dealer);
        QCOMPARE(positionUploadLayoutFor("NSE", false, false, true, false, "BRENMOOR", "BRE"), L::Brenmoor);
    }

    // ---- the deposit upload ----
    void depositUploadMatchesItsLayouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QByteArray>("expected");
        // The balance is credits less debits up to the day: 2000 + 500 makes 2500 for C0001, and a
        // debit of 300.5 makes -300.5 for C0002. Trailing zeros are not written.
        QTest::newRow("plain") << int(DepositLayout::Plain) << QByteArray("C0001,,,,2500,0,0,0\r\nC0002,,,,-300.5,0,0,0\r\n");
        // A debit balance is written as 10 in this layout (it was the balance, -300.5).
        QTest::newRow("branch 129") << int(DepositLayout::Branch129) << QByteArray("C0001|HO|129|2500\r\nC0002|HO|129|10\r\n");
        QTest::newRow("branch 16") << int(DepositLayout::Branch16) << QByteArray("C0001|HO|16|2500\r\nC0002|HO|16|-300.5\r\n");
        QTest::newRow("MCX collateral") << int(DepositLayout::McxCollateral)
                                        << QByteArray("Exchange Name,Entity Type,Entity Code,Collateral IO Type,Transaction Date,Collateral Type,"
                                                      "Security Exchange Name,Collateral Code,Quantity Units,Price,Hair Cut,Expiry Date,Remarks,,,,"
                                                      "Security Exchange Name,Collateral Code,Quantity Units,Price,Hair Cut,Expiry Date,Remarks \r\n"
                                                      "MCX Derivatives,Client,C0001,Inword,15-01-2026,4,,,1,2500,,,,,,,,,,2500,,,,\r\n"
                                                      "MCX Derivatives,Client,C0002,Inword,15-01-2026,4,,,1,-300.5,,,,,,,,,,-300.5,,,,\r\n");
    }
    void depositUploadMatchesItsLayouts()
    {
        QFETCH(int, layout);
        QFETCH(QByteArray, expected);
        Company c(false);
        addClient(c.db(), QStringLiteral("C0003"));
        // A null pointer stores NULL and not 0. The sum has to treat NULL as nothing, or the 2000
        // of C0001, posted without a debit, would be lost.
        const auto post = [&](const QString &account, const QDate &day, const char *debit, const char *credit) {
            insertRow(c.db(), QStringLiteral("PARTYTRN"), {{"PARTY_CD", account}, {"WDATE", day},
                                                           {"DEBIT", debit ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(debit))) : QVariant()},
                                                           {"CREDIT", credit ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(credit))) : QVariant()}});
        };
        // Posted three days before the as-on day, so it shows that the balance runs over earlier
        // days and is not the movement of one day.
        post("C0001", kTradeDay.addDays(-3), nullptr, "2000");
        post("C0001", kTradeDay, "0", "500");
        post("C0002", kTradeDay, "300.5", nullptr);
        post("C0003", kTradeDay, "100", "100");            // nets to nothing
        post("C0003", kTradeDay.addDays(1), nullptr, "50"); // after the day
        post("SUSPENSE", kTradeDay, nullptr, "999");        // the firm's own ledger: no client's deposit (it was written before)
        const QString path = c.path(QStringLiteral("Deposit_NSE.txt"));
        // Two of the four accounts remain. C0003 has 100 against 100 on the day, and its 50 falls
        // a day later, so its balance is zero and it gets no line. The count is 2 in the layout
        // with a heading as well, so the heading is not counted.
        QCOMPARE(exportDepositUpload(c.db(), kTradeDay, DepositLayout(layout), path).lines, 2);
        QCOMPARE(fileBytes(path), expected);
        // A day before any balance writes nothing.
        QFile::remove(path);
        // Five days back lies before the first posting. The old file was removed just before, so
        // finding no file afterwards shows that this call wrote none.
        QVERIFY_THROWS_EXCEPTION(Refusal, exportDepositUpload(c.db(), kTradeDay.addDays(-5), DepositLayout(layout), path));
        QVERIFY(!QFile::exists(path));
    }


    // ---- the client enable list ----
    void clientEnableListFlagsEachSegment()
    {
        Company c(false);
        db::Database &db = c.db();
        // The flag is kept per client and exchange, so one client can be enabled on MCX and not on
        // NCDEX.
        const auto enable = [&](const QString &code, const QString &exchange, const char *flag) {
            db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CL_ENABLED = ? WHERE PARTY_CD = ? AND EXCHANGE = ?"),
                    {QString::fromLatin1(flag), code, exchange});
        };
        enable("C0001", "MCX", "Y");
        enable("C0001", "NCDEX", "Y");
        enable("C0002", "MCX", "Y");
        enable("C0002", "NCDEX", "N");
        addClient(db, QStringLiteral("C0003"));                                         // rows on both, enabled on neither
        addClient(db, QStringLiteral("D0001"), {{"PAR_NAME", "MTM-DIFF"}});              // the firm's own account
        addClient(db, QStringLiteral("D0002"), {{"GROUPCODE", "Sundry Creditors"}});     // no client
        addClient(db, QStringLiteral("D0003"), {}, {QStringLiteral("NSE")});              // no MCX or NCDEX rows
        const QString path = c.path(QStringLiteral("OMNI_Client_Enable_List.txt"));
        // Counts the client lines without the heading: C0001, C0002, C0003 and CM001. The three D
        // accounts are left out, each for the reason given beside it.
        QCOMPARE(exportClientEnableList(db, path), 4);
        // Skips the two bytes of the byte-order mark and halves the rest to get the number of
        // UTF-16 units. A segment that is not enabled keeps its bar, so C0002 ends in "MCX|" and
        // C0003 in two bars. The temporary byte array lives to the end of the statement, long
        // enough for fromUtf16 to copy it.
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(fileBytes(path).constData() + 2), (fileBytes(path).size() - 2) / 2),
                 QStringLiteral("Client Segment Enabled\r\nC0001|MCX|NCDEX\r\nC0002|MCX|\r\nC0003||\r\nCM001||\r\n"));
        QVERIFY(fileBytes(path).startsWith("\xff\xfe"));
        QVERIFY_THROWS_EXCEPTION(Refusal, exportClientEnableList(db, c.path(QStringLiteral("missing/list.txt"))));
    }

    // ---- the deposit file ----
    void depositFileMatchesItsLayouts_data()
    {
        QTest::addColumn<bool>("odin");
        QTest::addColumn<bool>("shortCode");
        QTest::addColumn<bool>("excludeMargin");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("withoutShortCode");
        // The two NSE postings of C0001, 1500 and 500, make 2000, and its MCX posting stays a line
        // of its own. Lines are ordered by exchange first and client second.
        QTest::newRow("one line per exchange") << false << false << false << "MCX,C0001,500\r\nNSE,C0001,2000\r\nNSE,C0002,-300.5\r\nNSE,CM001,700\r\n" << QStringList();
        // The posting with the bill number CDSMarg is left out, so C0001 falls from 2000 to 1500
        // on NSE. The other balances do not change.
        QTest::newRow("without margin") << false << false << true << "MCX,C0001,500\r\nNSE,C0001,1500\r\nNSE,C0002,-300.5\r\nNSE,CM001,700\r\n" << QStringList();
        // A client without a short code was dropped without a word.
        QTest::newRow("short codes") << false << true << false << "MCX,MSC0001,500\r\nNSE,NSC0001,2000\r\nNSE,NSCM001,700\r\n" << QStringList{"C0002 NSE"};
        // Over all exchanges; the clearing member's own account only in the other layout.
        QTest::newRow("two lines per client") << true << false << false
                                              << "C0001|HO|1024|2500\r\nC0001|HO|1025|2500\r\nC0002|G7|1024|-300.5\r\nC0002|G7|1025|-300.5\r\n"
                                              << QStringList();
    }
    void depositFileMatchesItsLayouts()
    {
        QFETCH(bool, odin);
        QFETCH(bool, shortCode);
        QFETCH(bool, excludeMargin);
        QFETCH(QString, expected);
        QFETCH(QStringList, withoutShortCode);
        Company c(false);
        db::Database &db = c.db();
        // Without its short code C0002 cannot be written in the short-code row, where it must turn
        // up in the returned list with its exchange instead.
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET SHORTCODE = NULL WHERE PARTY_CD = 'C0002'"));
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCD = 'G7' WHERE PAR_CODE = 'C0002'"));
        // The bill number defaults to NULL, so a posting without one also tests that leaving out
        // margin does not leave out rows whose bill number is NULL.
        const auto post = [&](const QString &account, const QString &exchange, const char *debit, const char *credit, const QVariant &bill = {}) {
            insertRow(db, QStringLiteral("PARTYTRN"), {{"PARTY_CD", account}, {"EXCHANGE", exchange}, {"WDATE", kTradeDay}, {"BILLNO", bill},
                                                       {"DEBIT", QVariant::fromValue(Decimal::fromString(QString::fromLatin1(debit)))},
                                                       {"CREDIT", QVariant::fromValue(Decimal::fromString(QString::fromLatin1(credit)))}});
        };
        post("C0001", "NSE", "0", "1500");
        post("C0001", "NSE", "0", "500", QStringLiteral("CDSMarg"));
        post("C0001", "MCX", "0", "500");
        post("C0002", "NSE", "300.5", "0");
        post("CM001", "NSE", "0", "700");
        // Dated one day after the as-on day, so its 9 must not appear in any balance. It is
        // inserted directly because the helper posts on the trade day alone.
        insertRow(db, QStringLiteral("PARTYTRN"), {{"PARTY_CD", "C0001"}, {"EXCHANGE", "NSE"}, {"WDATE", kTradeDay.addDays(1)},
                                                   {"CREDIT", QVariant::fromValue(Decimal(9))}});
        DepositExportChoice choice;
        choice.asOn = kTradeDay;
        choice.odin = odin;
        choice.shortCode = shortCode;
        choice.excludeMargin = excludeMargin;
        // The two segment codes give the two lines per client in the ODIN layout. Both lines carry
        // the balance over all exchanges, 2000 + 500 = 2500 for C0001.
        choice.segment1 = QStringLiteral("1024");
        choice.segment2 = QStringLiteral("1025");
        // The name has no extension, so the file is read through the path the export returns.
        const DepositExportFile done = exportDepositFile(db, choice, c.path(QStringLiteral("Fin_Exp15012026")));
        QCOMPARE(done.withoutShortCode, withoutShortCode);
        const QByteArray bytes = fileBytes(done.path);
        QVERIFY(bytes.startsWith("\xff\xfe"));
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        QCOMPARE(text, expected);
    }


    // ---- the master dumps ----
    void masterFilesHoldTheirRecords()
    {
        Company c(false);
        db::Database &db = c.db();
        addClient(db, QStringLiteral("D0001"), {{"PAR_NAME", "SM-SUB BROKER"}});     // the firm's own account
        // The group is in lower case here and the client is still left out of the expected file.
        addClient(db, QStringLiteral("D0002"), {{"GROUPCODE", "sundry debtors"}}, {}); // group written otherwise
        // C0003 fills several gaps at once. Its missing branch is written as HO, the comma in its
        // group becomes a blank so that it cannot split the field, and without exchange settings
        // it gets no line of type 2.
        addClient(db, QStringLiteral("C0003"), {{"BRANCHIND", QVariant()}, {"GROUPCLIENT", "G,9"}}, {});
        insertRow(db, QStringLiteral("CUBRANCHFILE"), {{"EXCHANGE", "NSE"}, {"BRANCHCODE", "DLR01"}, {"CLIENTID", "C0001"},
                                                       {"RECORDTYPE", "C"}, {"STATION", "MUMBAI"}, {"PROCLIENT", "CLI"}});
        // Without the mark it returns a text that matches no expected content, so the failed
        // comparison itself says what is wrong.
        const auto utf16 = [](const QByteArray &b) {
            return b.startsWith("\xff\xfe") ? QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2)
                                             : QStringLiteral("no byte-order mark");
        };
        const MasterFile users = exportUserIds(db, c.path(QStringLiteral("UserID_15012026")));
        QCOMPARE(utf16(fileBytes(users.path)), QStringLiteral("NSE,DLR01,C0001,C,MUMBAI,CLI\r\n"));
        const MasterFile clients = exportClientMaster(db, c.path(QStringLiteral("Client_15012026")));
        // The short codes consist of the first letter of the exchange, an S and the client code,
        // so NSE and NCDEX share NSC0001. The exchanges come in alphabetical order.
        const QString exchanges = QStringLiteral("2,C0001,BSE,BSC0001\r\n2,C0001,MCX,MSC0001\r\n2,C0001,NCDEX,NSC0001\r\n2,C0001,NSE,NSC0001\r\n2,C0001,USE,USC0001\r\n");
        QString expected = QStringLiteral("1,C0001,CLIENT C0001,HO,\r\n1,C0002,CLIENT C0002,HO,\r\n1,C0003,CLIENT C0003,HO,G 9\r\n"
                                          "1,CM001,CLIENT CM001,HO,\r\n");
        // The lines of type 2 follow after all lines of type 1. Replacing the code changes the
        // client field and the end of the short code together, for example MSC0001 into MSCM001.
        for (const QString &code : {QStringLiteral("C0001"), QStringLiteral("C0002"), QStringLiteral("CM001")})
            expected += QString(exchanges).replace(QStringLiteral("C0001"), code);
        QCOMPARE(utf16(fileBytes(clients.path)), expected);
        QCOMPARE(clients.cleaned, QStringList{"1 C0003 CLIENT C0003"});
        // An empty name, a bare name without a folder, and a folder that does not exist are all
        // refused, so a dump cannot land in the current directory by accident.
        for (const QString &bad : {QString(), QStringLiteral("Client_15012026"), c.path(QStringLiteral("missing/Client"))})
            QVERIFY_THROWS_EXCEPTION(Refusal, exportClientMaster(db, bad));
    }


    // The financial export: each account's balance per exchange as on the
    // date, credits less debits, written as the database writes numbers;
    // rows without an exchange are a group of their own.
    void financialBalancesAsOnADate()
    {
        Company c(false);
        db::Database &db = c.db();
        const QDate day(2026, 1, 15);
        const struct {
            const char *code, *exchange;
            const char *debit, *credit;
            int daysAfter;
        } rows[] = {{"C0002", "NSE", "100", "100.5", 0}, {"C0002", "MCX", "10", "0", -3}, {"C0001", "NSE", "0", "40", 0},
                    {"C0001", "NSE", "52.25", "0", -1}, {"C0001", nullptr, "0", "7", 0}, {"C0001", "NSE", "999", "0", 1}};
        // For C0001 on NSE, 40 less the 52.25 of the day before gives -12.25, and the debit of 999
        // a day later does not count. A null exchange pointer is stored as NULL, which forms the
        // group with the balance 7.
        for (const auto &r : rows)
            db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, EXCHANGE, WDATE, DEBIT, CREDIT) VALUES (?, ?, ?, ?, ?)"),
                    {QString::fromLatin1(r.code), r.exchange ? QVariant(QString::fromLatin1(r.exchange)) : QVariant(), day.addDays(r.daysAfter),
                     QVariant::fromValue(Decimal::fromString(QString::fromLatin1(r.debit))),
                     QVariant::fromValue(Decimal::fromString(QString::fromLatin1(r.credit)))});
        const auto utf16 = [](const QByteArray &b) {
            return b.startsWith("\xff\xfe") ? QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2)
                                             : QStringLiteral("no byte-order mark");
        };
        // The line without an exchange comes first for its client and ends in an empty field. A
        // half is written as ".5", with no zero before the point.
        const MasterFile all = exportFinancialBalances(db, QStringLiteral("All"), day, c.path(QStringLiteral("Fin_Exp15012026")));
        QCOMPARE(all.path, c.path(QStringLiteral("Fin_Exp15012026.txt")));
        QCOMPARE(utf16(fileBytes(all.path)), QStringLiteral("As On Date  15-01-2026\r\nC0001,7,\r\nC0001,-12.25,NSE\r\n"
                                                            "C0002,-10,MCX\r\nC0002,.5,NSE\r\n"));
        // Naming one exchange leaves out MCX and also the rows without an exchange, so the 7 of
        // C0001 is gone.
        const MasterFile nse = exportFinancialBalances(db, QStringLiteral("NSE"), day, c.path(QStringLiteral("Fin_Nse")));
        QCOMPARE(utf16(fileBytes(nse.path)), QStringLiteral("As On Date  15-01-2026\r\nC0001,-12.25,NSE\r\nC0002,.5,NSE\r\n"));
        // A bare name is a valid file name without a folder, so it fails on the path and gets a
        // different message from the empty name.
        for (const auto &[path, refusal] : {std::pair{QString(), QStringLiteral("Not A Valid File Name")},
                                            std::pair{QStringLiteral("Fin_Exp"), QStringLiteral("Not A Valid File Path")}}) {
            try {
                exportFinancialBalances(db, QStringLiteral("All"), day, path);
                QFAIL("no refusal");
            } catch (const Refusal &r) {
                QCOMPARE(r.text(), refusal);
            }
        }
    }

    void partyMasterOfALinkedCompany()
    {
        Company c(false);
        // The link name ends in the last six characters of this database's own owner name, which
        // ties the second company to this test.
        const QString link = QStringLiteral("FN") + c.t.owner().right(6);
        // On PostgreSQL the linked company is a schema in the same database. Otherwise it is a
        // second database file in the test folder, which must be attached before its tables can be
        // reached.
        if (TestDb::onPostgres())
            c.db().exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(c.db().schemaOf(link)));
        else
            c.db().attachOwner(link, QDir(c.t.folder()).filePath(QStringLiteral("fin.db")));
        QStringList columns{"PAR_CODE", "PAR_NAME", "PAR_ADD1", "PAR_ADD2", "PAR_ADD3", "PAR_ADD4", "PHNOS", "GROUPCLIENT",
                            "BRANCHIND", "GROUPLEVEL1", "GROUPCODE"};
        // The join puts the column type between the names and the format text adds it after the
        // last one, so every column becomes VARCHAR(100). Like the real statements, this one gets
        // its table name through linkedTable.
        c.db().exec(QStringLiteral("CREATE TABLE %1 (%2 VARCHAR(100))").arg(c.db().linkedTable("CUPARTYMST", link), columns.join(" VARCHAR(100), ")));
        // The doubled quote is SQL for a single one. Name and address hold a quote, a comma and a
        // line break, characters that would upset a comma-separated line, and the columns not
        // named here stay NULL.
        c.db().exec(QStringLiteral("INSERT INTO %1 (PAR_CODE, PAR_NAME, PAR_ADD1, GROUPCODE) VALUES ('F001', 'O''NEIL, SONS', 'LINE\nTWO', 'Sundry')")
                        .arg(c.db().linkedTable("CUPARTYMST", link)));
        const MasterFile done = exportLinkedPartyMaster(c.db(), link, c.path(QStringLiteral("PARTY.TXT")));
        // Only a lower-case ".txt" counts as the extension.
        QCOMPARE(done.path, c.path(QStringLiteral("PARTY.TXT.txt")));
        // The quote and the comma are gone and the line break has become a blank. The seven NULL
        // columns are written as empty fields, so Sundry is still the eleventh field.
        QCOMPARE(fileBytes(done.path), QByteArray("F001,ONEIL SONS,LINE TWO,,,,,,,,Sundry\r\n"));
        QCOMPARE(done.cleaned, QStringList{"F001"});
        // A name that already ends in ".txt" is used as it stands and does not get a second
        // extension.
        QCOMPARE(exportLinkedPartyMaster(c.db(), link, c.path(QStringLiteral("party.txt"))).path, c.path(QStringLiteral("party.txt")));
        QVERIFY_THROWS_EXCEPTION(Refusal, exportLinkedPartyMaster(c.db(), link, QString()));
        // The link becomes part of a table name, where a bound value is not possible, so a name
        // with a semicolon and a blank must raise an error. The check accepts any standard
        // exception, as the kind of error is not the point here.
        QVERIFY_THROWS_EXCEPTION(std::exception, exportLinkedPartyMaster(c.db(), QStringLiteral("X; DROP"), c.path(QStringLiteral("p"))));
        // The schema was created by hand in the shared database, so it is dropped by hand too. The
        // attached file lies in the test folder and needs no such step.
        if (TestDb::onPostgres())
            c.db().exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(c.db().schemaOf(link)));
    }

    void esignProfilesOfTheAccountsOpenedInTheRange()
    {
        Company c(false);
        // C0001 is opened on the first day of the range and C0002 on the last, so the expected
        // file also proves that both ends count.
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET EMAILNO = 'a@b.in', INTRODATE = ? WHERE PAR_CODE = 'C0001'"), {kTradeDay});
        // The tab in the name is the file's own field separator. It has to become a blank, or the
        // fields after it would move one place to the right.
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'TAB\tNAME', INTRODATE = ? WHERE PAR_CODE = 'C0002'"), {kTradeDay.addDays(1)});
        const QString path = c.path(QStringLiteral("esign.txt"));
        const MasterFile done = exportEsignProfiles(c.db(), kTradeDay, kTradeDay.addDays(1), path);
        QCOMPARE(fileBytes(path), QByteArray("C0001\tCLIENT C0001\tC0001\t\t\t\t\t\t\t\t\t\t\ta@b.in\t\r\n"
                                             "C0002\tTAB NAME\tC0002\t\t\t\t\t\t\t\t\t\t\t\t\r\n"));
        QCOMPARE(done.cleaned, QStringList{"C0002"});
        // A missing end date gives a file without lines, while a missing start date is refused by
        // the next call.
        QCOMPARE(exportEsignProfiles(c.db(), kTradeDay, QDate(), path).lines, 0);
        QVERIFY_THROWS_EXCEPTION(Refusal, exportEsignProfiles(c.db(), QDate(), kTradeDay, path));
    }

    // ---- the position list ----
    void positionListMatchesItsLayout_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("inLots");
        QTest::addColumn<bool>("withOrgClient");
        QTest::addColumn<bool>("custodian");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("withoutLot");
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("remarks");
        const int list = int(PositionLayout::List), ps03 = int(PositionLayout::Ps03), terminal = int(PositionLayout::Terminal);
        // Here and below, an empty golden name means that the export must refuse and write
        // nothing. The list of contracts without a lot is then looked for in the refusal text.
        QTest::newRow("NSE units") << "NSE" << false << false << false << "position_nse.txt" << QStringList() << list << false;
        QTest::newRow("NSE lots, trade-file ids") << "NSE" << true << true << false << "position_nse_lots_org.txt" << QStringList() << list << false;
        // The custodian's trades replaced the firm's before; they add to them.
        QTest::newRow("NSE with custodian") << "NSE" << false << false << true << "position_nse_custodian.txt" << QStringList() << list << false;
        // A contract without a market lot was dropped without a word before.
        QTest::newRow("MCX lots, contract without lot") << "MCX" << true << false << false << "" << QStringList{"C0002 FUTCUREURINR28JAN2026"} << list << false;
        // The options of the list do not reach the other layouts.
        QTest::newRow("PS03") << "NSE" << true << true << true << "position_ps03.txt" << QStringList() << ps03 << false;
        QTest::newRow("terminal") << "NSE" << false << false << false << "position_terminal.txt" << QStringList() << terminal << false;
        QTest::newRow("terminal, remarks variant") << "NSE" << false << false << false << "position_terminal_remarks.txt" << QStringList() << terminal << true;
        // Lots are not asked for in this row, yet the missing market lot still matters, so the
        // terminal layout works in lots by itself. It is the one open MCX position, and without it
        // nothing is left to write.
        QTest::newRow("terminal, contract without lot") << "MCX" << false << false << false << "" << QStringList{"C0002 FUTCUREURINR28JAN2026"} << terminal << false;
    }
    void positionListMatchesItsLayout()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, inLots);
        QFETCH(bool, withOrgClient);
        QFETCH(bool, custodian);
        QFETCH(QString, golden);
        QFETCH(QStringList, withoutLot);
        QFETCH(int, layout);
        QFETCH(bool, remarks);
        Company c;
        // Gives C0001's trades from before the trade day another trade-file id, so its trades do
        // not all carry the same one. That matters when the list is asked to show those ids.
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORGCLIENTID = 'ORG2' WHERE CLIENTCODE = 'C0001' AND TRADE_DATE < ?"), {kTradeDay});
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET SHORTCODE = 'S2' WHERE PARTY_CD = 'C0002'"));
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET DEALER = 'D1' WHERE PARTY_CD = 'C0001'"));
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET REMARKS = 'R-ONE' WHERE PAR_CODE = 'C0001'"));
        insertRow(c.db(), QStringLiteral("CUDAILYPRICE"), {{QStringLiteral("WDATE"), kTradeDay}, {QStringLiteral("EXCHANGE"), QStringLiteral("NSE")},
                                                           {QStringLiteral("CONTNAME"), QStringLiteral("FUTCURUSDINR28JAN2026")},
                                                           {QStringLiteral("STRIKEPRICE"), QVariant::fromValue(Decimal())},
                                                           {QStringLiteral("CLOSPRICE"), QVariant::fromValue(Decimal::fromString(QStringLiteral("83.6125")))}});
        // A custodian trade in the same contract that C0001 already holds. With custodian trades
        // included the 3000 units become 3500, and without them the row must have no effect,
        // though it is present in every run.
        QVariantMap custody = trade(QStringLiteral("C0001"), QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"),
                                    QDate(2026, 1, 28), QString(), QStringLiteral("0"), 500, QStringLiteral("83.1"));
        insertRow(c.db(), QStringLiteral("CUCTRNMAST"), custody);
        PositionListChoice choice;
        choice.asOn = kTradeDay;
        choice.exchange = exchange;
        choice.inLots = inLots;
        choice.withOrgClient = withOrgClient;
        choice.includeCustodian = custodian;
        choice.layout = PositionLayout(layout);
        choice.remarksVariant = remarks;
        choice.clearingMember = QStringLiteral("CM001");
        // Read from the database for the exchange of the row, so the expected files follow the
        // masters and not a value fixed here.
        choice.tradingMember = tradingMemberOf(c.db(), exchange);
        const QString base = c.path(QStringLiteral("POS"));
        if (golden.isEmpty()) {
            try {
                exportPositionList(c.db(), choice, base);
                QFAIL("no refusal");
            } catch (const Refusal &r) {
                // The refusal has to name the contracts left out. Otherwise a user would see an
                // empty result without learning that a market lot is missing.
                QVERIFY2(r.text().contains(withoutLot.join(QLatin1Char('\n'))), qPrintable(r.text()));
            }
            QVERIFY(!QFile::exists(base + QStringLiteral(".txt")));
            return;
        }
        const PositionFile done = exportPositionList(c.db(), choice, base);
        QCOMPARE(done.path, base + QStringLiteral(".txt"));
        QCOMPARE(done.withoutLot, withoutLot);
        compareGoldenBytes(done.path, golden);
    }

    void positionListRefusesBadChoices_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("daysAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "" << 0 << "Not A Valid File Name";
        QTest::newRow("missing folder") << "nowhere/POS" << 0 << "Not A Valid File Path";
        // An empty result created a file and reported success before.
        QTest::newRow("no position") << "POS" << 60 << "No open position on 16/03/2026: no file was written.";
    }
    void positionListRefusesBadChoices()
    {
        QFETCH(QString, path);
        QFETCH(int, daysAfter);
        QFETCH(QString, message);
        Company c;
        PositionListChoice choice;
        // Sixty days after 15 January 2026 is 16 March, the date in the message. The NSE contracts
        // held expire on 28 January and 26 February, so no position is open by then.
        choice.asOn = kTradeDay.addDays(daysAfter);
        choice.exchange = QStringLiteral("NSE");
        // The empty name must reach the export as it is. Joined to the output folder, it would
        // name the folder and test something else.
        const QString base = path.isEmpty() ? QString() : c.path(path);
        try {
            exportPositionList(c.db(), choice, base);
            QFAIL("no refusal");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
        // Hidden files are listed too, so a temporary file left behind by a refused export would
        // also fail the test.
        QCOMPARE(QDir(c.out).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    // ---- the client-wise batch of statements ----
    void batchWritesAStatementPerClientAndListsFailures()
    {
        Company c;
        addClient(c.db(), QStringLiteral("C0003"));
        // C0002 has no branch, and the batch below selects the branch HO. The client still appears
        // in the list, so a missing branch counts as HO.
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = NULL WHERE PAR_CODE = 'C0002'"));
        // C0003 has a position, but a file stands where his folder would go.
        insertRow(c.db(), QStringLiteral("CUTRNMAST"), trade(QStringLiteral("C0003"), QStringLiteral("NSE"), QStringLiteral("FUTCUR"),
                                                             QStringLiteral("USDINR"), QDate(2026, 1, 28), QString(),
                                                             QStringLiteral("0"), 1000, QStringLiteral("83")));
        // A plain file with the client's code as its name makes it impossible to create the folder
        // of the same name, which gives a failure for one client alone.
        writeText(c.path(QStringLiteral("C0003")), "in the way");
        // CM001 (the clearing member) and Z9999 have trades but no statement.
        ClientBatchChoice choice;
        choice.root = c.out;
        choice.asOn = kTradeDay;
        choice.runDate = kTradeDay;
        choice.exchange = QStringLiteral("All");
        choice.branch = QStringLiteral("HO");
        // The first five characters of this name, the blank included, end up in the file names,
        // hence the blank before ".txt" in the expected paths.
        choice.companyName = QStringLiteral("ACME BROKING");
        QCOMPARE(batchClients(c.db(), choice), (QStringList{"C0001", "C0002", "C0003"}));
        // A client whose statement cannot be written is added to the failures with his code in
        // front and does not end the run with an exception, so the two files of the others are
        // still reported as written.
        const ClientBatchResult done = runClientBatch(c.db(), choice);
        QCOMPARE(done.written, (QStringList{c.path(QStringLiteral("C0001/15-01-2026/NetPos_C0001_ACME .txt")),
                                            c.path(QStringLiteral("C0002/15-01-2026/NetPos_C0002_ACME .txt"))}));
        QCOMPARE(done.failures.size(), 1);
        QVERIFY2(done.failures.first().startsWith(QStringLiteral("C0003: ")), qPrintable(done.failures.first()));
        // The client-wise net position report itself, with its MTM and
        // brokerage columns and the client's totals (the batch wrote a page
        // of its own making, of open quantities and closing values only).
        const QByteArray statement = fileBytes(done.written.at(1));
        // Each text is checked by itself and given as the failure message, so a failed run names
        // the part of the statement that is missing.
        for (const char *text : {"Net Position As on 15-01-2026", "Client : C0002 - CLIENT C0002", "MTM", "Brokerage", "Client Total",
                                 "JPYINR     OPTCUR  26-02-2026"})
            QVERIFY2(statement.contains(text), text);
        // A statement goes to one client, so another client's code must not occur anywhere in it.
        QVERIFY(!statement.contains("C0001"));
        // A lower bound without an upper one selects nobody. It does not mean "from here to the
        // end", so both bounds have to be filled.
        choice.clientFrom = QStringLiteral("C0002");
        QCOMPARE(batchClients(c.db(), choice), QStringList());
        // The upper bound need not be an existing client. C0003 lies in the range too, but its one
        // position is on NSE, so on MCX just C0002 remains.
        choice.clientTo = QStringLiteral("C0009");
        choice.exchange = QStringLiteral("MCX");
        QCOMPARE(batchClients(c.db(), choice), QStringList{"C0002"});
        // A missing root folder concerns the whole batch, so it is refused at once and not listed
        // as a failure per client.
        choice.root = c.path(QStringLiteral("missing"));
        QVERIFY_THROWS_EXCEPTION(Refusal, runClientBatch(c.db(), choice));
    }
};

KOVRA_TEST(TerminalExportTest)

} // namespace terminalexporttest

#include "TerminalExportTest.moc"
