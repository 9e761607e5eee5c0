#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/DepositMargin.h"
#include "margin/MarginGrid.h"
#include "margin/MarginStatements.h"
#include "margin/MseiMarginDesk.h"
#include "margin/MseiMarginFile.h"

#include "core/Refusal.h"
#include "db/Dictionary.h"
#include "report/ReportLayout.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace mseimargintest {

const QDate Day(2026, 12, 15);

// An MCX margin row of the day with the named columns; returns its key.
qint64 addRow(test::MarginCompany &c, const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("WDATE"), Day}, {QStringLiteral("EXCHANGE"), QStringLiteral("MCX")},
                  {QStringLiteral("FILETYPE"), QStringLiteral("MG13")}};
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    QStringList marks;
    for (int i = 0; i < v.size(); ++i)
        marks << QStringLiteral("?");
    c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (%1) VALUES (%2)").arg(v.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
              v.values());
    return c.t->scalar(QStringLiteral("SELECT MAX(MARGIN_ID) FROM {CUMARGIN}")).toLongLong();
}

DepositRunInput mcxRun(const DepositOptions &o)
{
    DepositRunInput in;
    in.desk = DepositDesk::Mcx;
    in.marginDate = Day;
    in.asOnDate = Day;
    in.exchange = QStringLiteral("MCX");
    in.options = o;
    in.options.otherExchangeMargin = false;
    in.user = QStringLiteral("OPER");
    in.machine = QStringLiteral("TEST");
    return in;
}

DepositOptions nothing()
{
    DepositOptions o;
    o.finBalance = o.cashMargin = o.otherExchangeMargin = o.securityValue = false;
    return o;
}

void ledger(test::MarginCompany &c, const QString &party, const QVariant &credit, const QString &exchange)
{
    c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, PARTY_CD, DEBIT, CREDIT) VALUES (?, ?, ?, ?, 0, ?)"),
              {exchange, Day, Day, party, credit});
}

QStringList fieldsFrom(const QByteArray &line, int first)
{
    return QString::fromLatin1(line).split(QLatin1Char(',')).mid(first - 1);
}

class MseiMarginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- the grid ---------------------------------------------------------

    // The MCX grid shows and saves the regular and special margins, never
    // the other desk's extreme-loss and initial margins; a typed row with a
    // client is added as the day's MG13 row of MCX.
    void gridSavesRegularAndSpecialMargins()
    {
        test::MarginCompany c;
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 1000}, {"REGMGN", 600}, {"SPLMGN", 400},
                   {"MTMVALUE", 5}, {"INITMARGIN", 6}});
        const MarginDay day = showMargins(c.db(), mseiScope(Day), false);
        QCOMPARE(day.rows.size(), 1);
        const MarginRow &r = day.rows.first();
        QCOMPARE(r.regularMargin.toString() + QLatin1Char('|') + r.splMargin.toString(), QStringLiteral("600|400"));
        MarginEdit edit{1, r.id, r.version, r.fileCode, r.clientCode, QStringLiteral("1200"), QStringLiteral("700"),
                        QStringLiteral("500"), QStringLiteral("100"), QStringLiteral("0")};
        MarginEdit added{2, 0, 0, QStringLiteral("T0002"), QStringLiteral("c002"), QStringLiteral("50"), QStringLiteral("30"),
                         QStringLiteral("20"), QString(), QString()};
        const MarginSaveResult saved = saveMargins(c.db(), mseiScope(Day), {edit, added}, QStringLiteral("OPER"), QStringLiteral("M1"),
                                                   MarginGridColumns::regularAndSpecial());
        QCOMPARE(saved.updated + saved.inserted, 2);
        QCOMPARE(c.rows(QStringLiteral("SELECT EXCHANGE, FILETYPE, CLIENTCD, MARGIN, REGMGN, SPLMGN, MTMVALUE, INITMARGIN, "
                                       "DEPOSITMARGIN FROM {CUMARGIN}")),
                 (QStringList{QStringLiteral("MCX|MG13|C001|1200|700|500|5|6|100"), QStringLiteral("MCX|MG13|C002|50|30|20|-|-|0")}));
        // A bad cell is named by the MCX grid's own heading.
        edit.version = r.version + 1;
        edit.extremeLoss = QStringLiteral("7x");
        try {
            saveMargins(c.db(), mseiScope(Day), {edit}, QStringLiteral("OPER"), QStringLiteral("M1"), MarginGridColumns::regularAndSpecial());
            QFAIL("a bad cell was saved");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(QStringLiteral("Regular Margin \"7x\"")), qPrintable(e.text()));
        }
    }

    // "Make Deposit Margin=Total Margin +1500": margin + 1500 to the nearest
    // thousand on every row of the day but the MG16 and MG17 files.
    void plus1500SetsEveryDepositRowButMg16AndMg17()
    {
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (USERID, MNUNAME, SECTYPE) VALUES ('OPER', ?, '01110')"), {BulkDepositRight});
        addRow(c, {{"ACTUALCODE", "A"}, {"MARGIN", 12300}, {"DEPOSITMARGIN", 5}});
        addRow(c, {{"ACTUALCODE", "B"}, {"MARGIN", 0}, {"DEPOSITMARGIN", 5}});
        addRow(c, {{"ACTUALCODE", "C"}, {"MARGIN", 1000}, {"DEPOSITMARGIN", 5}, {"FILETYPE", "MG18"}});
        addRow(c, {{"ACTUALCODE", "D"}, {"MARGIN", 1000}, {"DEPOSITMARGIN", 5}, {"FILETYPE", QVariant()}});
        addRow(c, {{"ACTUALCODE", "E"}, {"MARGIN", 1000}, {"DEPOSITMARGIN", 5}, {"FILETYPE", "MG17"}});
        addRow(c, {{"ACTUALCODE", "F"}, {"MARGIN", 1000}, {"DEPOSITMARGIN", 5}, {"FILETYPE", "MG16"}});
        QCOMPARE(applyBulkDeposit(c.db(), mseiScope(Day), BulkDeposit::MarginPlus1500DepositRows, QStringLiteral("OPER"),
                                  QStringLiteral("M1")),
                 4);
        QCOMPARE(c.rows(QStringLiteral("SELECT ACTUALCODE, DEPOSITMARGIN FROM {CUMARGIN}")),
                 (QStringList{"A|14000", "B|2000", "C|3000", "D|3000", "E|5", "F|5"}));
    }

    // --- the client margin reporting file -----------------------------------

    // Both layouts, byte for byte: CR LF lines in the order the rows were
    // imported; "P" only for a file code ending in the member id M0001 with
    // its letter case; a negative deposit reported as nil; amounts to two
    // places, halves away from zero.
    void fileLinesByLayout_data()
    {
        QTest::addColumn<bool>("newFormat");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("14 fields") << false
                                   << QByteArray("15DEC2026,CM1,TM1,P,XYM0001,-12.50,10.01,0.00,0.00,0.00,0.00,3.00,98765.43,0.00\r\n"
                                                 "15DEC2026,CM1,TM1,C,m0001,0.00,0.00,0.00,0.00,0.00,0.00,0.00,100.00,700.00\r\n"
                                                 "15DEC2026,,,C,M01,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00\r\n");
        QTest::newRow("16 fields") << true
                                   << QByteArray("15Dec2026,CM1,TM1,P,XYM0001,-12.50,10.01,0.00,0.00,0.00,0.00,3.00,,50.00,0.00,0.00\r\n"
                                                 "15Dec2026,CM1,TM1,C,m0001,0.00,0.00,0.00,0.00,0.00,0.00,0.00,600.00,0.00,600.00,0.00\r\n"
                                                 "15Dec2026,,,C,M01,0.00,0.00,0.00,0.00,0.00,0.00,0.00,,0.00,0.00,0.00\r\n");
    }
    void fileLinesByLayout()
    {
        QFETCH(bool, newFormat);
        test::MarginCompany c;
        addRow(c, {{"ACTUALCODE", "XYM0001"}, {"CMID", "CM1"}, {"TMID", "TM1"}, {"REGMGN", -12.5}, {"SPLMGN", 10.005},
                   {"NET_BUY_PREMIUM", 3}, {"MARGIN", 98765.432}, {"MTMLOSS", 50}, {"DEPOSITMARGIN", -200}});
        addRow(c, {{"ACTUALCODE", "m0001"}, {"CMID", "CM1"}, {"TMID", "TM1"}, {"MARGIN", 100}, {"TOTALMGN", 600}, {"DEPOSITMARGIN", 700}});
        addRow(c, {{"ACTUALCODE", "M01"}});
        addRow(c, {{"ACTUALCODE", "OTHER"}, {"MARGIN", 5}, {"FILETYPE", "MG18"}});
        QTemporaryDir out;
        MseiFileInput in{Day, out.filePath(QStringLiteral("MSEI_MARGIN_20261215.M01")), newFormat};
        QFile(in.path).open(QIODevice::WriteOnly); // an earlier file of the name is replaced
        const MseiFileResult r = writeMseiMarginFile(c.db(), in);
        QCOMPARE(r.lines, 3);
        QVERIFY(r.message().startsWith(QStringLiteral("File Exported Successfully\n3 client line(s)")));
        QFile f(in.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTEST(f.readAll(), "bytes");
    }

    // The new layout's last four fields: total margin, MTM loss, the deposit
    // up to the total margin, and what stands over it.
    void newLayoutCoverAndExcess_data()
    {
        QTest::addColumn<QVariant>("deposit");
        QTest::addColumn<QVariant>("margin");
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<QString>("fields");
        QTest::newRow("covered: the MTM loss") << QVariant(1000) << QVariant(900) << QVariant(800) << "800.00,50.00,800.00,50.00";
        QTest::newRow("short, over the total") << QVariant(700) << QVariant(900) << QVariant(600) << "600.00,50.00,600.00,100.00";
        QTest::newRow("short, under the total") << QVariant(500) << QVariant(900) << QVariant(600) << "600.00,50.00,500.00,0.00";
        QTest::newRow("no total margin") << QVariant(300) << QVariant(900) << QVariant() << ",50.00,300.00,0.00";
    }
    void newLayoutCoverAndExcess()
    {
        QFETCH(QVariant, deposit);
        QFETCH(QVariant, margin);
        QFETCH(QVariant, total);
        test::MarginCompany c;
        addRow(c, {{"ACTUALCODE", "C001"}, {"MARGIN", margin}, {"TOTALMGN", total}, {"MTMLOSS", 50}, {"DEPOSITMARGIN", deposit}});
        const QByteArray bytes = mseiMarginFileBytes(c.db(), MseiFileInput{Day, QString(), true});
        QTEST(fieldsFrom(bytes.trimmed(), 13).join(QLatin1Char(',')), "fields");
    }

    // The short-margin question counts every file type but MG16 and MG17
    // (a stored negative deposit as it is); a day without MG13 rows, or an
    // exchange without its member id, writes no file at all.
    void shortCasesAndRefusals()
    {
        test::MarginCompany c;
        addRow(c, {{"ACTUALCODE", "A"}, {"MARGIN", 0}, {"DEPOSITMARGIN", -200}, {"FILETYPE", "MG18"}});
        addRow(c, {{"ACTUALCODE", "B"}, {"MARGIN", 100}, {"DEPOSITMARGIN", 0}, {"FILETYPE", "MG17"}});
        QTemporaryDir out;
        MseiFileInput in{Day, out.filePath(QStringLiteral("m.M01")), false};
        QCOMPARE(mseiShortRows(c.db(), in), 1);
        QVERIFY_THROWS_EXCEPTION(Refusal, writeMseiMarginFile(c.db(), in)); // no MG13 row of the day
        QVERIFY(!QFile::exists(in.path));
        addRow(c, {{"ACTUALCODE", "C"}, {"MARGIN", 100}});
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET NSETRDID = NULL WHERE EXCHANGE = 'MCX'"));
        QVERIFY_THROWS_EXCEPTION(Refusal, writeMseiMarginFile(c.db(), in));
        QVERIFY(!QFile::exists(in.path));
        QVERIFY_THROWS_EXCEPTION(Refusal, mseiShortRows(c.db(), MseiFileInput{QDate(), in.path, false}));
    }

    // --- the deposit update -------------------------------------------------

    // "Fin Bal of NSE Currency": the MCX desk records the NSE segment's
    // balance with its daily-margin account beside the deposit (it used the
    // other desk's MCX balance); the deposit is MCX's own ledger.
    void currencyBalanceIsTheOtherSegments_data()
    {
        QTest::addColumn<int>("desk");
        QTest::addColumn<QString>("row");
        QTest::newRow("MCX desk: NSE balances") << int(DepositDesk::Mcx) << "300|750";
        QTest::newRow("other desk: MCX balances") << int(DepositDesk::NseBseUse) << "300|300";
    }
    void currencyBalanceIsTheOtherSegments()
    {
        QFETCH(int, desk);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET DAILYMARGINACCOUNTCODE = 'DM1' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'"));
        ledger(c, QStringLiteral("C001"), 700, QStringLiteral("NSE"));
        ledger(c, QStringLiteral("DM1"), 50, QStringLiteral("NSE"));
        ledger(c, QStringLiteral("C001"), 300, QStringLiteral("MCX"));
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 100000}});
        DepositOptions o = nothing();
        o.finBalance = o.mcxBalance = true;
        DepositRunInput in = mcxRun(o);
        in.desk = DepositDesk(desk);
        updateDepositMargin(c.db(), in);
        QTEST(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, MCXNSEBAL FROM {CUMARGIN}")).join(QString()), "row");
    }

    // "Security Value" on the MCX desk: only the securities deposited for MCX
    // (or for no exchange) count; "Ignore Iliquid Scrip (Curr)" leaves an
    // illiquid scrip out at the valuation prices too.
    void securitiesOfTheExchangeOnly_data()
    {
        QTest::addColumn<bool>("ignoreIliquid");
        QTest::addColumn<QString>("value");
        QTest::newRow("every scrip: 15 x 250 x 80% + 100 x 10") << false << "4000";
        QTest::newRow("illiquid left out") << true << "3000";
    }
    void securitiesOfTheExchangeOnly()
    {
        QFETCH(bool, ignoreIliquid);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, VARIANCE, ILIQUID) VALUES ('INFY', 80, 'N'), ('ILQ', 100, 'Y')"));
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('INFY', 250, ?), ('ILQ', 10, ?)"),
                  {Day, Day});
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT, EXCHANGE) VALUES "
                                 "('C001', 'INFY', ?, 10, 0, 'MCX'), ('C001', 'INFY', ?, 5, 0, NULL), "
                                 "('C001', 'INFY', ?, 100, 0, 'NSE'), ('C001', 'ILQ', ?, 100, 0, 'MCX')"),
                  {Day, Day, Day, Day});
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 100000}});
        DepositOptions o = nothing();
        o.securityValue = true;
        o.ignoreIliquidCurrency = ignoreIliquid;
        updateDepositMargin(c.db(), mcxRun(o));
        QFETCH(QString, value);
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, SECURITYCR FROM {CUMARGIN}")), QStringList{value + QLatin1Char('|') + value});
    }

    // The company that prices deposits at one security price date (the
    // latest on or before the margin date): a scrip without a price of that
    // date drops out of the deposit and shows without price on the statement.
    void securitiesAtTheOnePriceDate_data()
    {
        QTest::addColumn<bool>("oneDate");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("each scrip's latest price") << false << "3000" << QStringList{"INFOSYS|10|250|2500", "TCS LTD|5|100|500"};
        QTest::newRow("the one price date") << true << "2500" << QStringList{"INFOSYS|10|250|2500", "TCS LTD|5|-|-"};
    }
    void securitiesAtTheOnePriceDate()
    {
        QFETCH(bool, oneDate);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, SH_NAME) VALUES ('INFY', 'INFOSYS'), ('TCS', 'TCS LTD')"));
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('INFY', 250, ?), "
                                 "('INFY', 300, ?), ('TCS', 100, ?), ('TCS', 999, ?)"),
                  {Day.addDays(-1), Day.addDays(-3), Day.addDays(-3), Day.addDays(1)});
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT, EXCHANGE) VALUES "
                                 "('C001', 'INFY', ?, 10, 0, 'MCX'), ('C001', 'TCS', ?, 5, 0, 'MCX')"),
                  {Day, Day});
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 100000}});
        DepositOptions o = nothing();
        o.securityValue = true;
        DepositRunInput in = mcxRun(o);
        in.settings.SecurityPricesOfOneDate = oneDate;
        const DepositRunResult run = updateDepositMargin(c.db(), in);
        QCOMPARE(run.securityPriceDate, Day.addDays(-1));
        QFETCH(QString, value);
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN}")), QStringList{value});
        StatementRequest r;
        r.scope = mseiScope(Day);
        r.mcxDesk = r.withSecurities = true;
        r.asOnDate = Day;
        if (oneDate)
            r.securityPriceDate = run.securityPriceDate;
        const report::ReportLayout l = statementLayout(r, QString());
        QTEST(c.rows(QStringLiteral("SELECT SCRIPCD, QTY, CLOSPRICE, SEC_VALUE FROM (%1) x").arg(l.sql), l.binds), "lines");
    }

    // "Ignore PRO": after the clients, the firm's own MG13 rows (file codes
    // "PRO" and more, letter case kept) get their margin as deposit, in the
    // same run; "PRO" alone, a row without a file type and "pro1" are left.
    void ignoreProCoversTheFirmsOwnRows()
    {
        test::MarginCompany c;
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 1000}, {"DEPOSITMARGIN", 9}});
        addRow(c, {{"ACTUALCODE", "PRO1"}, {"MARGIN", 500}, {"DEPOSITMARGIN", 0}});
        addRow(c, {{"ACTUALCODE", "PRO"}, {"MARGIN", 500}, {"DEPOSITMARGIN", 0}});
        addRow(c, {{"ACTUALCODE", "pro1"}, {"MARGIN", 500}, {"DEPOSITMARGIN", 0}});
        addRow(c, {{"ACTUALCODE", "PRO2"}, {"MARGIN", 500}, {"DEPOSITMARGIN", 0}, {"FILETYPE", QVariant()}});
        DepositOptions o = nothing();
        o.ignorePro = true;
        const DepositRunResult r = updateDepositMargin(c.db(), mcxRun(o));
        QCOMPARE(r.proRows, 1);
        QVERIFY(r.message().startsWith(QStringLiteral("Data Updated Successfully")));
        QCOMPARE(c.rows(QStringLiteral("SELECT ACTUALCODE, DEPOSITMARGIN FROM {CUMARGIN}")),
                 (QStringList{"MS01|0", "PRO1|500", "PRO2|0", "PRO|0", "pro1|0"}));
    }

    // "Include Capital Stock": the MCX desk values the demat stock at the
    // scrip master's percentage (80%: 10 x 100 x 80% = 800), the other desk
    // at the rate row's (50%: 500).
    void capitalStockAtTheScripMastersPercentage_data()
    {
        QTest::addColumn<int>("desk");
        QTest::addColumn<QString>("value");
        QTest::newRow("MCX desk") << int(DepositDesk::Mcx) << "800";
        QTest::newRow("other desk") << int(DepositDesk::NseBseUse) << "500";
    }
    void capitalStockAtTheScripMastersPercentage()
    {
        QFETCH(int, desk);
        test::MarginCompany c;
        test::LinkedDb capdb(c, QStringLiteral("CAPDB"));
        const SegmentLink capital = test::capitalDatabase(c);
        c.t->exec(QStringLiteral("CREATE TABLE {DEMATLGR@CAPDB} (CLIENTCD VARCHAR(10), SCRIPCD VARCHAR(20), TRXTYPE VARCHAR(1), "
                                 "DDATE DATE, CREDIT NUMERIC(18,4), DEBIT NUMERIC(18,4))"));
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST@CAPDB} VALUES ('S1', 'INE1', 80)"));
        c.t->exec(QStringLiteral("INSERT INTO {RATEFILE@CAPDB} VALUES ('S1', 'NN1', 100, 50, 'N')"));
        c.t->exec(QStringLiteral("INSERT INTO {DEMATLGR@CAPDB} VALUES ('C001', 'S1', 'C', ?, 12, 2), ('C001', 'S1', 'D', ?, 99, 0)"),
                  {Day, Day});
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 100000}});
        DepositOptions o = nothing();
        o.capitalStock = true;
        DepositRunInput in = mcxRun(o);
        in.desk = DepositDesk(desk);
        in.links.nse = capital;
        in.nseSettlementNo = QStringLiteral("NN1");
        updateDepositMargin(c.db(), in);
        QFETCH(QString, value);
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN, DEMVAL FROM {CUMARGIN}")), QStringList{value + QLatin1Char('|') + value});
    }

    // --- the linked segment databases ---------------------------------------

    // SYSTEM.DBMAST gives each segment its link when it has a database of
    // its own ("Y"), the default owner when the row names none; a link name
    // that is no plain name never reaches a statement.
    void linkedSegmentDatabases()
    {
        test::MarginCompany c;
        const QString owner = db::defaultSchemaOwner();
        SegmentLinks none = readSegmentLinks(c.db()); // no DBMAST: nothing linked
        QVERIFY(!none.nse.configured() && none.dp.owner == owner);
        test::LinkedDb system(c, QStringLiteral("SYSTEM"));
        c.t->exec(QStringLiteral("CREATE TABLE {DBMAST@SYSTEM} (EXCHANGE VARCHAR(5), SEP_DB VARCHAR(1), LINKNAME VARCHAR(30), "
                                 "DBUSER VARCHAR(30))"));
        c.t->exec(QStringLiteral("INSERT INTO {DBMAST@SYSTEM} VALUES ('NSE', 'Y', 'CAPLINK', 'capuser'), ('COM', 'N', 'COMLINK', 'X'), "
                                 "('DP', 'Y', 'DPLINK', NULL), ('BSE', 'Y', 'BSE;DROP', 'B')"));
        QStringList notes;
        const SegmentLinks l = readSegmentLinks(c.db(), &notes);
        QStringList got;
        for (const QString &key : SegmentLinks::keys())
            got << key + QLatin1Char('=') + l.of(key).linkName + QLatin1Char('/') + (l.of(key).owner == owner ? QStringLiteral("default") : l.of(key).owner);
        QCOMPARE(got, (QStringList{"NSE=CAPLINK/CAPUSER", "COM=/default", "BSE=/default", "DP=DPLINK/default", "DPC=/default"}));
        QCOMPARE(notes.size(), 1);
        QVERIFY(notes.first().contains(QStringLiteral("BSE;DROP")));
    }

    // A failure at any statement of the MCX run, the own-account pass
    // included, leaves every row as it was.
    void failedRunWritesNothing()
    {
        test::MarginCompany c;
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 1000}, {"DEPOSITMARGIN", 9}});
        addRow(c, {{"ACTUALCODE", "PRO1"}, {"MARGIN", 500}, {"DEPOSITMARGIN", 0}});
        ledger(c, QStringLiteral("C001"), 100, QStringLiteral("MCX"));
        const QStringList before = c.snapshot(QStringLiteral("CUMARGIN"));
        DepositOptions o = nothing();
        o.finBalance = o.mcxBalance = o.ignorePro = true;
        bool failedLast = false;
        for (int n = 1; n < 60 && !failedLast; ++n) {
            c.db().failStatement(n);
            try {
                updateDepositMargin(c.db(), mcxRun(o));
                failedLast = true; // past the run's last statement
            } catch (const std::exception &) {
            }
            c.db().failStatement(0);
            if (!failedLast)
                QCOMPARE(c.snapshot(QStringLiteral("CUMARGIN")), before);
        }
        QVERIFY(failedLast);
        QCOMPARE(c.rows(QStringLiteral("SELECT ACTUALCODE, DEPOSITMARGIN FROM {CUMARGIN}")), (QStringList{"MS01|100", "PRO1|500"}));
    }

    // --- the margin report and statements -----------------------------------

    // The MCX statement: the row's total margin with its regular and special
    // parts, the FDRs in the margin credit, and the row's own exchange.
    void statementCarriesTheRowsOwnMargins()
    {
        test::MarginCompany c;
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 900}, {"INITMARGIN", 111}, {"REGMGN", 600},
                   {"SPLMGN", 300}, {"MARGINCR", 10}, {"FDRVAL", 5}});
        StatementRequest r;
        r.scope = mseiScope(Day);
        r.mcxDesk = true;
        const report::ReportLayout l = statementLayout(r, QStringLiteral("C001"));
        QCOMPARE(l.name, QStringLiteral("mg13_MCX"));
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCD, MARGIN, REGMGN, SPLMGN, MARGINCR, EXCHANGE FROM (%1) x").arg(l.sql), l.binds),
                 QStringList{QStringLiteral("C001|900|600|300|15|MCX")});
    }

    // "New": the securities deposited for MCX, an illiquid one listed at
    // value and percentage 0 whether or not "Ignore Iliquid Scrip (Curr)" is
    // ticked; a scrip deposited for NSE is not the MCX statement's.
    void newStatementListsIlliquidScripsAtNil_data()
    {
        QTest::addColumn<bool>("ignoreIliquid");
        QTest::newRow("box clear") << false;
        QTest::newRow("box ticked") << true;
    }
    void newStatementListsIlliquidScripsAtNil()
    {
        QFETCH(bool, ignoreIliquid);
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, SH_NAME, VARIANCE, ILIQUID) VALUES ('INFY', 'INFOSYS', 80, NULL), "
                                 "('ILQ', 'ILLIQUID LTD', 90, 'Y'), ('TCS', 'TCS LTD', 50, 'N')"));
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('INFY', 250, ?), "
                                 "('ILQ', 10, ?), ('TCS', 100, ?)"),
                  {Day, Day, Day});
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT, EXCHANGE) VALUES "
                                 "('C001', 'INFY', ?, 10, 0, 'MCX'), ('C001', 'ILQ', ?, 100, 0, NULL), ('C001', 'TCS', ?, 7, 0, 'NSE')"),
                  {Day, Day, Day});
        addRow(c, {{"ACTUALCODE", "MS01"}, {"CLIENTCD", "C001"}, {"MARGIN", 900}});
        StatementRequest r;
        r.scope = mseiScope(Day);
        r.mcxDesk = true;
        r.withSecurities = true;
        r.asOnDate = Day;
        r.ignoreIliquid = ignoreIliquid;
        const report::ReportLayout l = statementLayout(r, QString());
        QCOMPARE(l.name, QStringLiteral("mg13_new"));
        QCOMPARE(l.columns.last().field, QStringLiteral("ILIQUID"));
        QCOMPARE(c.rows(QStringLiteral("SELECT SCRIPCD, QTY, CLOSPRICE, VARIANCE, SEC_VALUE, ILIQUID FROM (%1) x").arg(l.sql), l.binds),
                 (QStringList{"ILLIQUID LTD|100|10|0|0|Y", "INFOSYS|10|250|80|2000|N"}));
    }
};

} // namespace mseimargintest

using mseimargintest::MseiMarginTest;
KOVRA_TEST(MseiMarginTest)
#include "MseiMarginTest.moc"
