#include "FifoFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "fifo/FifoDetail.h"
#include "fifo/FifoExport.h"
#include "fifo/FifoReports.h"

#include <QTemporaryDir>

#include <quazip/quazipfile.h>

#include "../report/SheetReader.h"

using namespace kovra;
using namespace kovra::fifo;
using namespace kovra::test;

namespace reportstest {

// The grid as it shows, a line per written cell: "row,col [marks]: text".
QByteArray dump(const FifoSheet &s)
{
    QStringList lines{QStringLiteral("rows %1 columns %2").arg(s.rowCount()).arg(s.columnCount())};
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 1; c < s.columnCount(); ++c) {
            const SheetCell &cell = s.at(r, c);
            const QString text = s.shown(r, c);
            if (text.isEmpty() && !cell.mergedTo)
                continue;
            QString marks;
            if (cell.bold)
                marks += QLatin1Char('b');
            if (cell.mergedTo)
                marks += QStringLiteral("m%1").arg(cell.mergedTo);
            lines << QStringLiteral("%1,%2 %3: %4").arg(r).arg(c).arg(marks, text);
        }
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

QByteArray zipPart(const QString &zip, const QString &name)
{
    QuaZipFile f(zip, name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The workbook read back, a line per cell: "row,col: value".
QByteArray sheetDump(const QString &path)
{
    const Sheet sheet = readSheet([&](const QString &e) { return zipPart(path, e); });
    QStringList lines;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
        lines << QStringLiteral("%1,%2: %3").arg(it.key().first).arg(it.key().second).arg(it.value());
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

void goldenWithWorkbook(const FifoSheet &s, const QString &name)
{
    compareGolden(dump(s), name + QStringLiteral(".txt"));
    QTemporaryDir dir;
    const QString file = dir.filePath(name + QStringLiteral(".xlsx"));
    writeSheetXlsx(file, s);
    compareGolden(sheetDump(file), name + QStringLiteral("_xlsx.txt"));
}

} // namespace reportstest

using namespace reportstest;

class ReportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The four grids and their workbooks read back, against golden files.
    void gridsMatchGolden()
    {
        ReportDay d;
        ReportRequest r = d.request();
        r.client = QStringLiteral("A001");
        const ProfitLossReport pl = profitLossReport(d.db(), r, taxNames(d.db(), r.exchange));
        goldenWithWorkbook(pl.grid, QStringLiteral("profit_loss"));
        compareGolden(dump(pl.charges), QStringLiteral("profit_loss_charges.txt"));
        goldenWithWorkbook(allClientReport(d.db(), d.request()), QStringLiteral("all_client"));
        goldenWithWorkbook(intradayReport(d.db(), d.request()), QStringLiteral("intraday"));
        DetailRequest dr{QStringLiteral("A001"), QStringLiteral("USDINR25JUNFUT"), QStringLiteral("FX"), QStringLiteral("0.0000"), {}};
        goldenWithWorkbook(detailSheet(d.db(), dr, QStringLiteral("Kovra Test Brokers Ltd")), QStringLiteral("detail"));
    }

    // A CSV of each kind: the grid as shown in one file, and a client's file
    // of a clientwise export.
    void csvFilesMatchGolden()
    {
        ReportDay d;
        QTemporaryDir dir;
        const QDate today(2025, 6, 18);
        const ReportRequest r = d.request();
        const QString all = fifoCsvPath(dir.path(), today, ReportKind::ProfitLoss, QStringLiteral("ALL"));
        QCOMPARE(QDir(dir.path()).relativeFilePath(all), QStringLiteral("CURJDFLAG/18062025/FIFOReport_ProfitLoss_ALL.csv"));
        writeSheetCsv(all, profitLossReport(d.db(), r, taxNames(d.db(), r.exchange)).grid);
        compareGolden(readFile(all), QStringLiteral("FIFOReport_ProfitLoss_ALL.csv"));
        writeSheetCsv(fifoCsvPath(dir.path(), today, ReportKind::Intraday, QStringLiteral("ALL")), intradayReport(d.db(), r));
        compareGolden(readFile(fifoCsvPath(dir.path(), today, ReportKind::Intraday, QStringLiteral("ALL"))),
                      QStringLiteral("FIFOReport_Intraday_ALL.csv"));
        const ClientwiseOutcome out = exportClientwise(d.db(), ReportKind::AllClientTaxes, r, dir.path(), today);
        QCOMPARE(out.written, 3);
        QVERIFY(out.failures.isEmpty());
        QVERIFY(out.message().startsWith(QLatin1String("Export Success\n3 client files written")));
        compareGolden(readFile(fifoCsvPath(dir.path(), today, ReportKind::AllClientTaxes, QStringLiteral("B002"))),
                      QStringLiteral("FIFOReport_AllClient_Tax_B002.csv"));
        // every line 17 fields: a name with a comma is quoted, not cut
        const QByteArray b = readFile(fifoCsvPath(dir.path(), today, ReportKind::AllClientTaxes, QStringLiteral("B002")));
        QVERIFY(b.contains("\"B002-Ravi, Exports\""));
        QVERIFY(b.endsWith("\r\n"));
    }

    // The worked example of the intraday charges: 2000 bought at 75.1000 and
    // sold at 75.1500, at the trade price, on a day before and after the
    // service tax of 14 %.
    void intradayCharges_data()
    {
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("expected"); // buy, sale, jobbing value, turnover, sale turnover, total exp., net
        QTest::newRow("future, service tax 0") << "USDINR25JUNFUT" << QDate(2025, 5, 16)
                                               << QStringList{"150200.00", "150300.00", "100.00", "300500.00", "150300.00", "27.35", "72.65"};
        QTest::newRow("future, service tax 14 %") << "USDINR25JUNFUT" << QDate(2025, 6, 16)
                                                  << QStringList{"150200.00", "150300.00", "100.00", "300500.00", "150300.00", "28.15", "71.85"};
        QTest::newRow("option, service tax 0") << "USDINR25JUN86CE" << QDate(2025, 5, 16)
                                               << QStringList{"150200.00", "150300.00", "100.00", "300500.00", "150300.00", "37.87", "62.13"};
    }
    void intradayCharges()
    {
        QFETCH(QString, contract);
        QFETCH(QDate, day);
        QFETCH(QStringList, expected);
        FifoCompany c;
        for (const auto &[qty, price] : {std::pair{"2000", "75.1"}, {"-2000", "75.15"}}) {
            FifoCompany::Trade t;
            t.client = QStringLiteral("C003");
            t.date = day;
            t.contract = contract;
            t.qty = QString::fromLatin1(qty);
            t.price = QString::fromLatin1(price);
            t.net = QStringLiteral("80");
            c.trade(t);
        }
        c.proceed(FifoCompany::request(day, day));
        ReportRequest r;
        r.exchange = QStringLiteral("NSE");
        r.fromText = r.toText = day.toString(QStringLiteral("dd-MM-yyyy"));
        r.marketRate = false;
        const FifoSheet s = intradayReport(c.db(), r);
        QStringList got;
        for (int col : {10, 12, 13, 14, 15, 16, 17})
            got << s.shown(1, col);
        QCOMPARE(got, expected);
        QCOMPARE(s.shown(3, 1), QStringLiteral("Total :"));
        QCOMPARE(s.rowCount(), 4);
    }

    // The intraday charges come from the dated rates: a rate from a later
    // day applies from that day on; a day without a rate is refused.
    void intradayRatesByDay()
    {
        FifoCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {FIFOCHARGERATE} (CHARGE, FROM_DATE, RATE) VALUES ('STAMP', ?, 300)"), {c.d2});
        for (const QDate &day : {c.d1, c.d2})
            for (const char *qty : {"1000", "-1000"}) {
                FifoCompany::Trade t;
                t.date = day;
                t.qty = QString::fromLatin1(qty);
                t.price = QStringLiteral("100");
                c.trade(t);
            }
        c.proceed(FifoCompany::request(c.d1, c.d2));
        ReportRequest r;
        r.exchange = QStringLiteral("NSE");
        r.marketRate = false;
        const FifoSheet s = intradayReport(c.db(), r);
        // 200000 of turnover: STT 10.00, transaction 3.80 with 0.53 of service tax,
        // fee 0.40; stamp 4.00 at 200 per crore, 6.00 at 300
        QCOMPARE(s.shown(1, 16), QStringLiteral("18.73"));
        QCOMPARE(s.shown(2, 16), QStringLiteral("20.73"));
        c.t->exec(QStringLiteral("DELETE FROM {FIFOCHARGERATE} WHERE CHARGE = 'SEBI'"));
        QVERIFY_THROWS_EXCEPTION(Refusal, intradayReport(c.db(), r));
    }

    // The profit and loss's totals are exact; the charges are those of the
    // client the rows are of; a contract neither future nor option counts in
    // neither column.
    void profitLossTotalsAndCharges()
    {
        ReportDay d;
        ReportRequest r = d.request();
        r.client = QStringLiteral("A001");
        r.selectiveClient = QStringLiteral("B002");
        const ProfitLossReport p = profitLossReport(d.db(), r, taxNames(d.db(), r.exchange));
        QCOMPARE(p.grid.shown(1, 1), QStringLiteral("B002"));
        QVERIFY(p.bills);
        QCOMPARE(p.bills->brok, Decimal(6));
        QCOMPARE(p.net, p.realised + p.unrealised - p.bills->total());
        // two lines of a jobbing profit of 1.5 total 3 exactly
        FifoCompany c;
        for (const char *client : {"A001", "B002"})
            for (const auto &[qty, price] : {std::pair{"1", "10"}, {"-1", "11.5"}}) {
                FifoCompany::Trade t;
                t.client = QString::fromLatin1(client);
                t.contract = QStringLiteral("GBPINR25JUNXYZ");
                t.qty = QString::fromLatin1(qty);
                t.price = QString::fromLatin1(price);
                c.trade(t);
            }
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET INSTRUMENT_TYPE = 'SPOTCUR'"));
        c.proceed(FifoCompany::request(c.d1, c.d1));
        ReportRequest q;
        q.exchange = QStringLiteral("NSE");
        q.marketRate = false;
        const ProfitLossReport t = profitLossReport(c.db(), q, {});
        QCOMPARE(t.grid.at(19, 8).number.value(), Decimal::fromString(QStringLiteral("3")));
        QCOMPARE(t.realised, Decimal::fromString(QStringLiteral("3")));
        for (int col = 14; col <= 17; ++col)
            QCOMPARE(t.grid.at(19, col).number.value(), Decimal());
        QVERIFY(!t.bills);
        QCOMPARE(t.grid.rowCount(), 23);
    }

    // The tax names are the chosen exchange's.
    void taxNamesOfTheExchange()
    {
        FifoCompany c;
        QCOMPARE(taxNames(c.db(), QStringLiteral("NSE")).tax1, QStringLiteral("SEBI FEES"));
        QCOMPARE(taxNames(c.db(), QStringLiteral("NSE")).tax2, QStringLiteral("TAX2"));
        QCOMPARE(taxNames(c.db(), QStringLiteral("MCX")).tax1, QStringLiteral("MCX TAX"));
        QCOMPARE(taxNames(c.db(), QStringLiteral("BSE")).tax3, QStringLiteral("TAX3"));
    }

    // The operator's reach: a branch user's reports, lists and detail hold
    // his branch's clients alone.
    void branchReach()
    {
        ReportDay d;
        ReportRequest r = d.request();
        r.scope = {QStringLiteral("BRANCH"), QStringLiteral("B2"), QString()};
        const FifoSheet pl = profitLossReport(d.db(), r, {}).grid;
        QCOMPARE(pl.shown(1, 1), QStringLiteral("B002"));
        QVERIFY(pl.shown(2, 1).isEmpty());
        QCOMPARE(allClientReport(d.db(), r).shown(1, 2), QStringLiteral("B002-Ravi, Exports"));
        QCOMPARE(reportClients(d.db(), ReportKind::AllClientTaxes, r).size(), 1);
        const FifoSheet intraday = intradayReport(d.db(), r);
        QCOMPARE(intraday.shown(1, 3), QStringLiteral("B002-Ravi, Exports"));
        QCOMPARE(intraday.rowCount(), 4);
        DetailRequest dr{QStringLiteral("A001"), QStringLiteral("USDINR25JUNFUT"), QStringLiteral("FX"), QStringLiteral("0"), r.scope};
        QCOMPARE(detailSheet(d.db(), dr, QString()).rowCount(), 5);
    }

    // The client lists of the exports and mails: the clearing member left
    // out (an exchange without one leaves out nobody), a client without a
    // branch of "HO", the intraday export list of jobbing clients only. The
    // mailing takes every client of the period: a client whose rows are all
    // delivery rows used to be left out of the intraday mailing too.
    void clientLists()
    {
        ReportDay d;
        auto codes = [&](ReportKind kind, const ReportRequest &r, ClientList list = ClientList::Export) {
            QStringList out;
            for (const ReportClient &c : reportClients(d.db(), kind, r, list))
                out << c.code;
            return out;
        };
        ReportRequest r = d.request();
        QCOMPARE(codes(ReportKind::AllClientTaxes, r), (QStringList{"A001", "B002", "C003"}));
        QCOMPARE(codes(ReportKind::Intraday, r), (QStringList{"A001", "B002", "C003"}));
        r.branch = QStringLiteral("HO");
        QCOMPARE(codes(ReportKind::AllClientTaxes, r), QStringList{"C003"});
        r.branch.clear();
        d.t->exec(QStringLiteral("UPDATE {CUPARA} SET COMCMID = NULL WHERE EXCHANGE = 'NSE'"));
        QCOMPARE(codes(ReportKind::Intraday, r), (QStringList{"A001", "B002", "C003", "CM01"}));
        d.t->exec(QStringLiteral("UPDATE {CUTRN_JDFLAG1} SET JDFLAG1 = ? WHERE CLIENTCODE = 'B002'"), {Delivery});
        QCOMPARE(codes(ReportKind::Intraday, r), (QStringList{"A001", "C003", "CM01"}));
        QCOMPARE(codes(ReportKind::Intraday, r, ClientList::Mailing), (QStringList{"A001", "B002", "C003", "CM01"}));
        QCOMPARE(codes(ReportKind::AllClientTaxes, r, ClientList::Mailing), (QStringList{"A001", "B002", "C003", "CM01"}));
        r.toText.clear();
        QVERIFY_THROWS_EXCEPTION(Refusal, reportClients(d.db(), ReportKind::Intraday, r));
    }

    // A code that cannot be part of a file name stops that client's file
    // alone, named; the others are written.
    void aBadCodeStopsOnlyItsFile()
    {
        ReportDay d;
        d.client(QStringLiteral("../X"), QStringLiteral("Bad Code"), QStringLiteral("B1"), QStringLiteral("x@client.test"));
        FifoCompany::Trade t;
        t.client = QStringLiteral("../X");
        t.qty = QStringLiteral("4");
        d.trade(t);
        d.proceed(FifoCompany::request(d.d1, d.d2));
        QTemporaryDir dir;
        const ClientwiseOutcome out = exportClientwise(d.db(), ReportKind::AllClientTaxes, d.request(), dir.path(), QDate(2025, 6, 18));
        QCOMPARE(out.written, 3);
        QCOMPARE(out.failures.size(), 1);
        QVERIFY(out.failures.first().startsWith(QLatin1String("../X: ")));
        QVERIFY(!out.message().contains(QLatin1String("Export Success")));
    }

private:
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

KOVRA_TEST(ReportsTest)
#include "ReportsTest.moc"
