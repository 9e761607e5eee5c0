#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/FundsT1.h"
#include "margin/MarginGrid.h"

#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace fundst1test {

const QDate Day(2026, 11, 16);
const QDate T1(2026, 11, 17);

// C001 has two margin rows (a short one with an MTM loss, one over-covered),
// its ledger, a margin charge to count back, a cash-margin account and a
// deposited scrip; C002 is in debit; an MG16 row is never touched.
void smallDay(test::MarginCompany &c)
{
    c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CASHMARGINACCOUNTCODE = 'CM01' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'"));
    c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, DEPOSITMARGIN, MTMLOSS) VALUES "
                             "(?, 'NSE', 'MG13', 'C001', 2000, 500, 300), (?, 'NSE', 'MG13', 'C001', 100, 400, 0), "
                             "(?, 'NSE', 'MG13', 'C002', 1000, 200, 150), (?, 'NSE', 'MG16', 'C002', 10, 50, 5)"),
              {Day, Day, Day, Day});
    c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, CREDIT, DEBIT, BILLNO, EXCHANGE) VALUES "
                             "('C001', ?, ?, 1000, 0, NULL, 'NSE'), ('C001', ?, ?, 0, 300, 'CDSMarg', 'NSE'), "
                             "('C001', ?, ?, 50, 0, NULL, 'BSE'), ('CM01', ?, ?, 200, 0, NULL, 'NSE'), "
                             "('C002', ?, ?, 0, 500, NULL, 'NSE'), ('C001', ?, ?, 999, 0, NULL, 'NSE')"),
              {Day, Day, Day, Day, Day, Day, Day, Day, Day, Day, T1.addDays(1), T1.addDays(1)});
    c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, SH_NAME, VARIANCE) VALUES ('SC1', 'SCRIP ONE', 80)"));
    c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE) VALUES ('SC1', 250)"));
    c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) VALUES ('C001', 'SC1', ?, 10, 0)"),
              {Day});
}

FundsT1Request requestOf()
{
    FundsT1Request r;
    r.marginDate = Day;
    r.t1Date = T1;
    r.exchange = QStringLiteral("NSE");
    return r;
}

QStringList marginRows(test::MarginCompany &c)
{
    return c.rows(QStringLiteral("SELECT CLIENTCD, FILETYPE, MARGIN, DEPOSITMARGIN, MTM_T FROM {CUMARGIN} ORDER BY MARGIN_ID"), {}, true);
}

class FundsT1Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns: client, file type, margin, deposit, T+1 funds.
    void fundsCreditAndCap_data()
    {
        QTest::addColumn<bool>("ledger");
        QTest::addColumn<bool>("allExchanges");
        QTest::addColumn<QStringList>("rows");
        // C001: ledger 1000 - 300 + 300 counted back, scrip 10 x 250 x 80% = 2000, cash margin 200.
        QTest::newRow("every source") << true << false
                                      << QStringList{"C001|MG13|2000|800|3200", "C001|MG13|100|100|3200", "C002|MG13|1000|200|-500",
                                                     "C002|MG16|10|50|-"};
        QTest::newRow("all exchanges") << true << true
                                       << QStringList{"C001|MG13|2000|800|3250", "C001|MG13|100|100|3250", "C002|MG13|1000|200|-500",
                                                      "C002|MG16|10|50|-"};
        // Without the ledger C002 is at zero, not in debit: its loss is credited.
        QTest::newRow("ledger off") << false << false
                                    << QStringList{"C001|MG13|2000|800|2200", "C001|MG13|100|100|2200", "C002|MG13|1000|350|0",
                                                   "C002|MG16|10|50|-"};
    }
    void fundsCreditAndCap()
    {
        QFETCH(bool, ledger);
        QFETCH(bool, allExchanges);
        QFETCH(QStringList, rows);
        test::MarginCompany c;
        smallDay(c);
        FundsT1Request r = requestOf();
        r.ledger = ledger;
        r.allExchanges = allExchanges;
        const FundsT1Result result = applyFundsT1(c.db(), r);
        QCOMPARE(marginRows(c), rows);
        // C001 has two rows and is processed once.
        QCOMPARE(result.clients, 2);
        QCOMPARE(result.rows, 3);
        QCOMPARE(result.capped, 1);
        QCOMPARE(c.count(QStringLiteral("{USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'Margin Edit: T+1 funds'")), 1);
    }

    // The capital-market database's sources as at the T+1 date: its ledger
    // (with the client's margin account there), deposited securities at the
    // NSE settlement's closing rate and demat stock at the BSE clearing rate,
    // with or without the haircut. C002's capital credit takes it out of
    // debit, so its MTM loss is credited. Without a configured database the
    // sources are left out and said.
    void capitalMarketSources_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("balance");
        QTest::addColumn<bool>("holdings");
        QTest::addColumn<bool>("variance");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("skipped");
        // C001: 3200 here + ledger 400 + margin account 100; C002: -500 + 600.
        QTest::newRow("ledger with margin account")
            << true << true << false << true
            << QStringList{"C001|MG13|2000|800|3700", "C001|MG13|100|100|3700", "C002|MG13|1000|350|100", "C002|MG16|10|50|-"} << 0;
        // 10 x 100 x 50% deposited, 4 x 25 x 80% in stock; a scrip without a rate is worth 0.
        QTest::newRow("holdings at the haircut")
            << true << false << true << true
            << QStringList{"C001|MG13|2000|800|3780", "C001|MG13|100|100|3780", "C002|MG13|1000|200|-500", "C002|MG16|10|50|-"} << 0;
        QTest::newRow("holdings at full value")
            << true << false << true << false
            << QStringList{"C001|MG13|2000|800|4300", "C001|MG13|100|100|4300", "C002|MG13|1000|200|-500", "C002|MG16|10|50|-"} << 0;
        QTest::newRow("no capital database")
            << false << true << true << true
            << QStringList{"C001|MG13|2000|800|3200", "C001|MG13|100|100|3200", "C002|MG13|1000|200|-500", "C002|MG16|10|50|-"} << 3;
    }
    void capitalMarketSources()
    {
        QFETCH(bool, configured);
        QFETCH(bool, balance);
        QFETCH(bool, holdings);
        QFETCH(bool, variance);
        QFETCH(QStringList, rows);
        QFETCH(int, skipped);
        test::MarginCompany c;
        smallDay(c);
        test::LinkedDb capdb(c, QStringLiteral("CAPDB"));
        const SegmentLink capital = test::capitalDatabase(c);
        c.t->exec(QStringLiteral("CREATE TABLE {SECURITYDEPOSIT@CAPDB} (CLIENTCD VARCHAR(10), SCRIPCD VARCHAR(20), TRXDATE DATE, "
                                 "DQTYCREDIT NUMERIC(18,4), DQTYDEBIT NUMERIC(18,4))"));
        c.t->exec(QStringLiteral("CREATE TABLE {DEMATLGR@CAPDB} (CLIENTCD VARCHAR(10), SCRIPCD VARCHAR(20), TRXTYPE VARCHAR(1), "
                                 "DDATE DATE, CREDIT NUMERIC(18,4), DEBIT NUMERIC(18,4))"));
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN@CAPDB} VALUES ('C001', ?, NULL, 0, 400), ('C001', ?, NULL, 0, 50), "
                                 "('MA1', ?, NULL, 0, 100), ('C002', ?, NULL, 0, 600)"),
                  {Day, T1.addDays(1), Day, T1});
        c.t->exec(QStringLiteral("INSERT INTO {PARTYMST@CAPDB} (PAR_CODE, MARGINACCOUNT) VALUES ('C001', 'MA1')"));
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST@CAPDB} VALUES ('S1', 'INE1', 90), ('S2', 'INE2', 90), ('S3', 'INE3', 10)"));
        c.t->exec(QStringLiteral("INSERT INTO {RATEFILE@CAPDB} VALUES ('S1', 'NN1', 100, 50, 'N'), ('S2', 'NN0', 70, 50, 'N')"));
        c.t->exec(QStringLiteral("INSERT INTO {CLGRATE@CAPDB} VALUES ('S3', 'BR1', 25, 80)"));
        c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT@CAPDB} VALUES ('C001', 'S1', ?, 10, 0), ('C001', 'S2', ?, 5, 0), "
                                 "('C001', 'S1', ?, 90, 0)"),
                  {Day, Day, T1.addDays(1)});
        c.t->exec(QStringLiteral("INSERT INTO {DEMATLGR@CAPDB} VALUES ('C001', 'S3', 'C', ?, 4, 0), ('C001', 'S3', 'D', ?, 99, 0)"),
                  {Day, Day});
        FundsT1Request r = requestOf();
        if (configured)
            r.capital = capital;
        r.nseSettlementNo = QStringLiteral("NN1");
        r.bseSettlementNo = QStringLiteral("BR1");
        r.capitalBalance = r.capitalMarginAccount = balance;
        r.capitalSecurities = r.capitalStock = holdings;
        r.varianceApply = variance;
        const FundsT1Result result = applyFundsT1(c.db(), r);
        QCOMPARE(marginRows(c), rows);
        QCOMPARE(result.skipped.size(), skipped);
    }

    // A deposited scrip counts once, at its price in force on the T+1 date
    // (the latest on or before it); it used to count once per stored price
    // row, later dates included. C001's other sources make 1200.
    void securitiesValuedOnceAtThePriceInForce_data()
    {
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<QString>("funds");
        QTest::newRow("later price left out") << QStringList{"200@2026-11-10", "250@2026-11-17", "400@2026-11-18"} << "3200";
        QTest::newRow("latest before the date") << QStringList{"250@2026-11-16", "200@2026-11-10", "400@2026-11-20"} << "3200";
        QTest::newRow("dated price over an undated one") << QStringList{"999", "250@2026-11-12"} << "3200";
        QTest::newRow("only later prices: no value") << QStringList{"250@2026-11-18"} << "1200";
    }
    void securitiesValuedOnceAtThePriceInForce()
    {
        QFETCH(QStringList, prices);
        QFETCH(QString, funds);
        test::MarginCompany c;
        smallDay(c);
        test::setSecurityPrices(c, QStringLiteral("SC1"), prices);
        applyFundsT1(c.db(), requestOf());
        QCOMPARE(c.rows(QStringLiteral("SELECT DISTINCT MTM_T FROM {CUMARGIN} WHERE CLIENTCD = 'C001'")), QStringList{funds});
    }

    // The credit and the cap are new versions of their rows: a grid shown
    // before the pass cannot save its old deposit over them (it used to, in
    // silence). The rows the pass left alone keep their version.
    void creditAndCapAreNotLostToAGridShownBefore()
    {
        test::MarginCompany c;
        smallDay(c);
        const MarginScope scope{Day, QStringLiteral("NSE"), QStringLiteral("MG13")};
        const MarginDay shown = showMargins(c.db(), scope, false);
        applyFundsT1(c.db(), requestOf());
        QCOMPARE(c.rows(QStringLiteral("SELECT CLIENTCD, FILETYPE, DEPOSITMARGIN, ROWVERSION FROM {CUMARGIN} ORDER BY MARGIN_ID"), {}, true),
                 (QStringList{"C001|MG13|800|1", "C001|MG13|100|1", "C002|MG13|200|0", "C002|MG16|50|0"}));
        MarginEdit e;
        e.gridRow = 1;
        e.id = shown.rows.at(0).id;
        e.version = shown.rows.at(0).version;
        e.fileCode = shown.rows.at(0).fileCode;
        e.clientCode = QStringLiteral("C001");
        e.margin = QStringLiteral("2000");
        e.deposit = QStringLiteral("500");
        const MarginSaveResult r = saveMargins(c.db(), scope, {e}, QStringLiteral("OPER"), QStringLiteral("DESK1"));
        QVERIFY(!r.saved());
        QCOMPARE(c.rows(QStringLiteral("SELECT DEPOSITMARGIN FROM {CUMARGIN} WHERE CLIENTCD = 'C001' ORDER BY MARGIN_ID"), {}, true),
                 (QStringList{"800", "100"}));
    }

    // A client without settings for the exchange stops the run before it
    // writes: no row is half updated.
    void clientWithoutSettingsChangesNothing()
    {
        test::MarginCompany c;
        smallDay(c);
        c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, DEPOSITMARGIN) VALUES "
                                 "(?, 'NSE', 'MG13', 'ZZZ9', 10, 50)"),
                  {Day});
        const QStringList before = marginRows(c);
        QVERIFY_THROWS_EXCEPTION(Refusal, applyFundsT1(c.db(), requestOf()));
        QCOMPARE(marginRows(c), before);
        QCOMPARE(c.count(QStringLiteral("{USER_ACTIVITY_LOG}")), 0);
    }
};

} // namespace fundst1test

using fundst1test::FundsT1Test;
KOVRA_TEST(FundsT1Test)
#include "FundsT1Test.moc"
