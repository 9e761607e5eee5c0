#include "TestMain.h"
#include "TerminalFixture.h"

#include "exports/BatchStatements.h"
#include "exports/CfTrades.h"
#include "exports/PositionExport.h"
#include "exports/NetOpenPosition.h"

#include "core/Refusal.h"
#include "db/BulkLoad.h"

using namespace kovra;
using namespace kovra::exports;
using namespace kovra::test;

namespace terminalexporttest {

struct Company {
    db::ScopedClock clock{QDateTime(kTradeDay, QTime(18, 0))};
    TestDb t;
    QString out = QDir(t.folder()).filePath(QStringLiteral("out"));
    explicit Company(bool withTrades = true)
    {
        addTerminalMasters(t.db());
        if (withTrades)
            addDayTrades(t.db());
        QDir().mkpath(out);
    }
    db::Database &db() { return t.db(); }
    QString path(const QString &name) const { return QDir(out).filePath(name); }
};

void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class TerminalExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- the net open position every terminal file and statement uses ----
    void netOpenPositionLeavesOutWhatIsNoPosition()
    {
        Company c;
        PositionSelection s;
        s.asOn = kTradeDay;
        QStringList got;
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
        s.exchange = QStringLiteral("NSE");
        QCOMPARE(clientsWithOpenPositions(c.db(), s), (QStringList{QStringLiteral("C0001"), QStringLiteral("C0002")}));
        s.client = QStringLiteral("C0002");
        QCOMPARE(netOpenPositions(c.db(), s).size(), 1);
    }

    // ---- the carry-forward trade file ----
    void cfFileMatchesItsLayout()
    {
        Company c;
        const QString path = c.path(QStringLiteral("AllClient.csv"));
        const CfExported done = exportCfTrades(c.db(), kTradeDay, QStringLiteral("All"), path);
        QCOMPARE(done.lines, 3);
        compareGoldenBytes(path, QStringLiteral("cf_trades.csv"));
        QCOMPARE(int(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther)), 0);
        // One exchange only.
        QCOMPARE(exportCfTrades(c.db(), kTradeDay, QStringLiteral("MCX"), path).lines, 1);
    }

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

    void cfFileCarriedToAnotherCompanyGivesTheSameRowsOnce()
    {
        Company from;
        const QString path = from.path(QStringLiteral("AllClient.csv"));
        exportCfTrades(from.db(), kTradeDay, QString(), path);
        Company to(false);
        CfImported first = importCfTrades(to.db(), path, kTradeDay, QStringLiteral("OPER"));
        QCOMPARE(first.inserted, 3);
        QCOMPARE(first.skipped, 0);
        QCOMPARE(tradeRows(to.db()), tradeRows(from.db()));
        // Each row has its own serial of the common numbering.
        QCOMPARE(to.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT TRN_SLNO) FROM {CUTRNMAST}")).toInt(), 3);
        // Importing it again (the trade table had doubled every trade before) adds nothing.
        const CfImported again = importCfTrades(to.db(), path, kTradeDay, QStringLiteral("OPER"));
        QCOMPARE(again.inserted, 0);
        QCOMPARE(again.skipped, 3);
        QCOMPARE(tradeRows(to.db()), tradeRows(from.db()));
        // And into the company it came from: every line is already there.
        QCOMPARE(importCfTrades(from.db(), path, kTradeDay, QStringLiteral("OPER")).skipped, 3);
    }

    void cfImportRefusesABadFileWritingNothing_data()
    {
        QTest::addColumn<int>("line");       // which line of the exported file is spoiled
        QTest::addColumn<QString>("from");   // text replaced in it
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // Before, only the first line's date was tested.
        QTest::newRow("second line of another date") << 2 << "15 JAN 2026" << "16 JAN 2026" << "Line 2 of the CF file: File Doesn't belong";
        QTest::newRow("short line") << 3 << ",Nil," << "," << "Line 3 of the CF file: 25 fields";
        QTest::newRow("comma inside a value") << 1 << "OPEN" << "OP,EN" << "Line 1 of the CF file: 31 fields";
        QTest::newRow("quantity not a number") << 3 << ",200000," << ",2OOOOO," << "Line 3 of the CF file: the quantity \"2OOOOO\"";
        QTest::newRow("unknown contract") << 1 << "EURINR" << "GBPINR" << "Line 1 of the CF file: the contract \"FUTCURGBPINR28JAN2026\"";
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
        QList<QByteArray> lines = fileBytes(path).split('\n');
        QByteArray &spoilt = lines[line - 1];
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
        target.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {kTradeDay});
        QVERIFY_THROWS_EXCEPTION(Refusal, importCfTrades(target.db(), path, kTradeDay, QStringLiteral("OPER")));
        QCOMPARE(tradeRows(target.db()), QStringList());
    }

    void cfImportFailingAtAnyStatementLeavesTheTradeTable()
    {
        Company from;
        const QString path = from.path(QStringLiteral("cf.csv"));
        exportCfTrades(from.db(), kTradeDay, QString(), path);
        Company to(false);
        const QStringList before = tradeRows(to.db());
        int n = 1;
        for (;; ++n) {
            to.db().failStatement(n);
            try {
                importCfTrades(to.db(), path, kTradeDay, QStringLiteral("OPER"));
            } catch (const db::DbError &e) {
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(tradeRows(to.db()), before);
                continue;
            } catch (const db::BulkLoadError &) {
                QCOMPARE(tradeRows(to.db()), before);
                continue;
            }
            to.db().failStatement(0);
            break;
        }
        QVERIFY(n > 3);
        QCOMPARE(tradeRows(to.db()), tradeRows(from.db()));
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
        QTest::newRow("NSE units") << "NSE" << false << false << false << "position_nse.txt" << QStringList();
        QTest::newRow("NSE lots, trade-file ids") << "NSE" << true << true << false << "position_nse_lots_org.txt" << QStringList();
        // The custodian's trades replaced the firm's before; they add to them.
        QTest::newRow("NSE with custodian") << "NSE" << false << false << true << "position_nse_custodian.txt" << QStringList();
        // A contract without a market lot was dropped without a word before.
        QTest::newRow("MCX lots, contract without lot") << "MCX" << true << false << false << "" << QStringList{"C0002 FUTCUREURINR28JAN2026"};
    }
    void positionListMatchesItsLayout()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, inLots);
        QFETCH(bool, withOrgClient);
        QFETCH(bool, custodian);
        QFETCH(QString, golden);
        QFETCH(QStringList, withoutLot);
        Company c;
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORGCLIENTID = 'ORG2' WHERE CLIENTCODE = 'C0001' AND TRADE_DATE < ?"), {kTradeDay});
        insertRow(c.db(), QStringLiteral("CUDAILYPRICE"), {{QStringLiteral("WDATE"), kTradeDay}, {QStringLiteral("EXCHANGE"), QStringLiteral("NSE")},
                                                           {QStringLiteral("CONTNAME"), QStringLiteral("FUTCURUSDINR28JAN2026")},
                                                           {QStringLiteral("STRIKEPRICE"), QVariant::fromValue(Decimal())},
                                                           {QStringLiteral("CLOSPRICE"), QVariant::fromValue(Decimal::fromString(QStringLiteral("83.6125")))}});
        QVariantMap custody = trade(QStringLiteral("C0001"), QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"),
                                    QDate(2026, 1, 28), QString(), QStringLiteral("0"), 500, QStringLiteral("83.1"));
        insertRow(c.db(), QStringLiteral("CUCTRNMAST"), custody);
        PositionListChoice choice;
        choice.asOn = kTradeDay;
        choice.exchange = exchange;
        choice.inLots = inLots;
        choice.withOrgClient = withOrgClient;
        choice.includeCustodian = custodian;
        const QString base = c.path(QStringLiteral("POS"));
        if (golden.isEmpty()) {
            try {
                exportPositionList(c.db(), choice, base);
                QFAIL("no refusal");
            } catch (const Refusal &r) {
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
        choice.asOn = kTradeDay.addDays(daysAfter);
        choice.exchange = QStringLiteral("NSE");
        const QString base = path.isEmpty() ? QString() : c.path(path);
        try {
            exportPositionList(c.db(), choice, base);
            QFAIL("no refusal");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
        QCOMPARE(QDir(c.out).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    // ---- the client-wise batch of statements ----
    void batchWritesAStatementPerClientAndListsFailures()
    {
        Company c;
        addClient(c.db(), QStringLiteral("C0003"));
        c.db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = NULL WHERE PAR_CODE = 'C0002'"));
        // C0003 has a position, but a file stands where his folder would go.
        insertRow(c.db(), QStringLiteral("CUTRNMAST"), trade(QStringLiteral("C0003"), QStringLiteral("NSE"), QStringLiteral("FUTCUR"),
                                                             QStringLiteral("USDINR"), QDate(2026, 1, 28), QString(),
                                                             QStringLiteral("0"), 1000, QStringLiteral("83")));
        writeText(c.path(QStringLiteral("C0003")), "in the way");
        // CM001 (the clearing member) and Z9999 have trades but no statement.
        ClientBatchChoice choice;
        choice.root = c.out;
        choice.asOn = kTradeDay;
        choice.runDate = kTradeDay;
        choice.exchange = QStringLiteral("All");
        choice.branch = QStringLiteral("HO");
        choice.companyName = QStringLiteral("ACME BROKING");
        QCOMPARE(batchClients(c.db(), choice), (QStringList{"C0001", "C0002", "C0003"}));
        const ClientBatchResult done = runClientBatch(c.db(), choice);
        QCOMPARE(done.written, (QStringList{c.path(QStringLiteral("C0001/15-01-2026/NetPos_C0001_ACME .txt")),
                                            c.path(QStringLiteral("C0002/15-01-2026/NetPos_C0002_ACME .txt"))}));
        QCOMPARE(done.failures.size(), 1);
        QVERIFY2(done.failures.first().startsWith(QStringLiteral("C0003: ")), qPrintable(done.failures.first()));
        const QByteArray statement = fileBytes(done.written.at(1));
        QVERIFY(statement.contains("OPTCURJPYINR26FEB2026"));
        QVERIFY(statement.contains("-200000"));
        QCOMPARE(statement.count('\n'), 60); // one page of 60 lines
        choice.clientFrom = QStringLiteral("C0002");
        QCOMPARE(batchClients(c.db(), choice), QStringList());
        choice.clientTo = QStringLiteral("C0009");
        choice.exchange = QStringLiteral("MCX");
        QCOMPARE(batchClients(c.db(), choice), QStringList{"C0002"});
        choice.root = c.path(QStringLiteral("missing"));
        QVERIFY_THROWS_EXCEPTION(Refusal, runClientBatch(c.db(), choice));
    }
};

KOVRA_TEST(TerminalExportTest)

} // namespace terminalexporttest

#include "TerminalExportTest.moc"
