/*
 * Checks the charges worked out on a day's bills once the bills are stored. The usual path is to
 * write clients, rates and trades through ChargesCompany, let build() turn the trades into stored
 * bills, run one Calc function over them and read a bill back with billOf(). That order matters,
 * because the Calc functions rework bills that already exist. The stamp summary, fixed TAX4 and
 * cess tests differ: they check exchange file records or bills held in memory. Each test sets up
 * its own company, so no rows pass from one to the next.
 */
#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/BillBuilder.h"
#include "charges/BillGst.h"
#include "charges/BillRecord.h"
#include "charges/DayCharges.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <functional>

using namespace kovra;
using namespace kovra::charges;
using test::D;

namespace daychargestest {

// Lies inside the financial year the fixture writes (1 April 2025 to 31 March 2026) and before
// kExpiry, so a plain fut() trade does not expire on the bill's day.
const QDate kDay(2025, 6, 16);
const QDate kExpiry(2025, 6, 26);
const QString NSE = QStringLiteral("NSE");

// With the fixture's multiplier of 1000, one lot at the default price is worth 1 x 1000 x 100 =
// 100,000. The expected amounts below start from that figure: 0.01 % of one lot is 10. `qty` and
// `price` are kept as pointers, so the caller's text must outlive the trade() call.
test::ChargesCompany::Trade fut(const QString &client, const char *qty, const char *price = "100")
{
    test::ChargesCompany::Trade t;
    t.client = client;
    t.date = kDay;
    t.expiry = kExpiry;
    t.qty = qty;
    t.price = price;
    return t;
}

// Reads the bill afresh from the database, so it sees what the last calculation stored. If no bill
// matches, value(0) gives a default-constructed Bill instead of failing.
Bill billOf(test::ChargesCompany &c, const QString &client, const QString &type = kDlyMtm)
{
    return LoadBills(c.db(), kDay, NSE, type, client).value(0);
}

// Has to run after the trades are written and before a Calc function, which works on the bills
// stored here.
void build(test::ChargesCompany &c, const QString &type = kDlyMtm)
{
    CalcBillsAllClients(c.db(), kDay, QString(), NSE, type, kDay.addDays(1), CompanySettings::defaults());
}

// The charges worked out on a day's stored DLYMTM bills, by name.
QHash<QString, std::function<void(db::Database &)>> storedBillCalcs()
{
    // The lambdas capture `company` by copy, so they stay valid after this function returns.
    // CalcStampSlabs and CalcBillGst take the bill type before the exchange, the other four the
    // exchange first. A failing QVERIFY in the GST entry records the failure but returns only from
    // the lambda, not from the test that called it.
    const CompanySettings company = CompanySettings::defaults();
    return {
        {QStringLiteral("the minimum brokerage top-up"), [=](db::Database &db) { CalcMinBrokTopUp(db, kDay, QString(), NSE, kDlyMtm, company); }},
        {QStringLiteral("the transaction charge by execution exchange"),
         [=](db::Database &db) { CalcTrxnTaxByExch(db, kDay, QString(), NSE, kDlyMtm, company); }},
        {QStringLiteral("the per-trade charges"), [=](db::Database &db) { CalcPerTradeCharges(db, kDay, QString(), NSE, kDlyMtm, company); }},
        {QStringLiteral("the stamp by state"), [=](db::Database &db) { CalcStampByState(db, kDay, QString(), NSE, kDlyMtm, company); }},
        {QStringLiteral("the stamp slabs"), [=](db::Database &db) { CalcStampSlabs(db, kDay, QString(), kDlyMtm, NSE, company); }},
        {QStringLiteral("the GST"), [=](db::Database &db) { QVERIFY(CalcBillGst(db, kDay, QString(), kDlyMtm, NSE, company)); }},
    };
}


// The charges applied to all of a day's bills once they exist.
class DayChargesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three distinct trades at a fixed 10 make 30, and 18 % on that makes 5.4. The client's TAX1
    // switch sets the sign or drops the charge: "C" charges, "P" pays back, "N" gives 0. The
    // service tax follows the charge, so it turns negative with it, and has a switch of its own as
    // well.
    void perTradeCharges_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("taxSwitch");
        QTest::addColumn<QString>("staxSwitch");
        QTest::addColumn<QString>("tax1");
        QTest::addColumn<QString>("staxTax1");
        QTest::newRow("charged") << "Charge" << "C" << "C" << "30" << "5.4";
        QTest::newRow("paid back") << "Charge" << "P" << "C" << "-30" << "-5.4";
        QTest::newRow("switched off") << "Charge" << "N" << "C" << "0" << "0";
        QTest::newRow("no service tax") << "Charge" << "C" << "N" << "30" << "0";
        // Before, a client paid its brokerage was paid its per-trade charge too (-30).
        QTest::newRow("a paying client's charge follows its switch alone") << "Pay" << "C" << "C" << "30" << "5.4";
        QTest::newRow("a paying client's charge paid back by its switch") << "Pay" << "P" << "C" << "-30" << "-5.4";
    }
    void perTradeCharges()
    {
        QFETCH(QString, method);
        QFETCH(QString, taxSwitch);
        QFETCH(QString, staxSwitch);
        QFETCH(QString, tax1);
        QFETCH(QString, staxTax1);
        test::ChargesCompany c;
        // BROKERAGEMETHOD replaces the 'Charge' that client() has just written; the "Pay" rows
        // show that it has no say in the per-trade charge.
        c.client(QStringLiteral("C1"), {QStringLiteral("TAX1APPLIED=") + taxSwitch, QStringLiteral("STAXTAX1APPLIED=") + staxSwitch,
                                        QStringLiteral("BROKERAGEMETHOD=") + method});
        // The service tax rate is found under the control code in CUPARA's TAX1CONTROL, not under
        // the name "TAX1" that the charge's own rate uses.
        c.staxRate(QStringLiteral("TAX1AC"), "18");
        // FIXAMT=Y makes FUTPER an amount per trade, here 10; with "N" the same column is a
        // percentage of the trade's value.
        c.rate(QStringLiteral("TAX1"), QStringLiteral("C1"), {QStringLiteral("FUTPER=10"), QStringLiteral("FIXAMT=Y")});
        // Five rows of three trades.
        for (qint64 no : {101, 101, 102, 103, 103}) {
            auto t = fut(QStringLiteral("C1"), "1");
            // Rows sharing a number are parts of one trade: 101 and 103 appear twice but count
            // once each.
            t.tradeNo = no;
            c.trade(t);
        }
        build(c);
        // Counts trade numbers, not rows: 3 x 10 = 30, where counting rows would give 50.
        CalcPerTradeCharges(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        const Bill b = billOf(c, QStringLiteral("C1"));
        QCOMPARE(b.tax1, Decimal::fromString(tax1));
        QCOMPARE(b.staxTax1, Decimal::fromString(staxTax1));
    }

    // A client's own rate row wins over the common one even when the two are of different kinds,
    // here a percentage against a fixed amount.
    void aClientsOwnPercentRowKeepsItsCharge()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        c.client(QStringLiteral("C2"));
        c.rate(QStringLiteral("TAX2"), kCommonCode, {QStringLiteral("FUTPER=5"), QStringLiteral("FIXAMT=Y")});
        c.rate(QStringLiteral("TAX2"), QStringLiteral("C1"), {QStringLiteral("FUTPER=0.01"), QStringLiteral("FIXAMT=N")});
        for (const QString &client : {QStringLiteral("C1"), QStringLiteral("C2")}) {
            auto t = fut(client, "1");
            // Both clients get the same trade number, yet C2 is still charged for its own trade:
            // the count is kept per client.
            t.tradeNo = 7;
            c.trade(t);
        }
        build(c);
        // C1's percentage charge of 10 must still stand after this run, neither cleared nor
        // replaced by the common 5.
        CalcPerTradeCharges(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        QCOMPARE(billOf(c, QStringLiteral("C1")).tax2, D("10"));   // its percentage: 100,000 at 0.01 %
        QCOMPARE(billOf(c, QStringLiteral("C2")).tax2, D("5"));    // one trade at the common amount
        // TAX1 has no rate row at all here, which gives 0.
        QCOMPARE(billOf(c, QStringLiteral("C2")).tax1, Decimal());
    }

    // Buy and sell turnover each go through the slabs on their own and the two results are added.
    // A side without trades has a turnover of 0, which still falls in the slab that starts at 0
    // and costs its fixed amount.
    void stampFromTheSlabsTakesNoClientSwitch()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        c.client(QStringLiteral("C2"), {QStringLiteral("STAMPDUTYAPPLIED=N")});
        c.client(QStringLiteral("C3"), {QStringLiteral("STAMPDUTYAPPLIED=P")});
        // An 'F' slab charges PER as it stands. A 'P' slab multiplies by it as a plain factor, not
        // a percentage: 200,000 x 0.00002 = 4. The first slab includes its upper bound, so a
        // turnover of exactly 100,000 costs 5.
        c.t->exec(QStringLiteral("INSERT INTO {STAMP_MASTER} (STAMP_TYPE, DATEFR, DATETO, TURNFR, TURNTO, PER) VALUES "
                                 "('F', ?, ?, 0, 100000, 5), ('P', ?, ?, 100000.01, 999999999, 0.00002)"),
                  {QDate(2020, 1, 1), kOpenEnd, QDate(2020, 1, 1), kOpenEnd});
        c.trade(fut(QStringLiteral("C1"), "1"));          // buy 100,000: 5; sell side 0: 5
        c.trade(fut(QStringLiteral("C1"), "-2"));         // sell 200,000 (same contract): 4 instead of 5
        c.trade(fut(QStringLiteral("C2"), "1"));          // buy 100,000: 5; sell side 0: 5
        c.trade(fut(QStringLiteral("C3"), "1"));
        build(c);
        CalcStampSlabs(c.db(), kDay, QString(), kDlyMtm, NSE, CompanySettings::defaults());
        // 5 for the buys and 4 for the sales. The sides are not netted, although both trades are
        // in one contract.
        QCOMPARE(billOf(c, QStringLiteral("C1")).stamp, D("9"));
        // Before, the slabs left out a client whose stamp is switched off (0)
        // and paid a client whose switch is "P" (-10).
        QCOMPARE(billOf(c, QStringLiteral("C2")).stamp, D("10"));
        QCOMPARE(billOf(c, QStringLiteral("C3")).stamp, D("10"));
        // The lower bound belongs to the slab too: a turnover of 0 meets the slab from 0 to 100
        // and returns its fixed 2.
        QCOMPARE(SlabStamp({{QStringLiteral("F"), D("0"), D("100"), D("2")}}, Decimal()), D("2"));
    }

    // One lot costs 3 of stamp. A client that is charged brokerage bears it on purchases alone: 5
    // bought and 2 sold give 15, not the 21 of both sides or the 9 of the net. For a "Pay" client
    // the base moves to the sales and the sign turns, so 3 sold give -9.
    void stampByTheBuyingSide_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("stampSwitch");
        QTest::addColumn<QString>("buyQty");
        QTest::addColumn<QString>("sellQty");
        QTest::addColumn<QString>("stamp");
        // 0.003 % of 100,000 per lot of one contract
        QTest::newRow("buyer pays on the buy side") << "Charge" << "C" << "5" << "-2" << "15";
        QTest::newRow("a paying client bears it on its sales") << "Pay" << "C" << "0" << "-3" << "-9";
        // Purchases do not count for a "Pay" client, so three lots bought and none sold leave
        // nothing to bear.
        QTest::newRow("a paying client that only bought") << "Pay" << "C" << "3" << "0" << "0";
        QTest::newRow("the client's switch turns it off") << "Charge" << "N" << "5" << "0" << "0";
        // Before, the switch "P" paid the stamp back (-15).
        QTest::newRow("the client's switch P does not change its sign") << "Charge" << "P" << "5" << "0" << "15";
        // 40 lots at 3 make 120, which the cap of 100 cuts before the sign is applied. The cap
        // limits the size of the amount, so a negative stamp is held to it too.
        QTest::newRow("capped after the move to the sell side") << "Pay" << "C" << "0" << "-40" << "-100";
    }
    void stampByTheBuyingSide()
    {
        QFETCH(QString, method);
        QFETCH(QString, stampSwitch);
        QFETCH(QString, buyQty);
        QFETCH(QString, sellQty);
        QFETCH(QString, stamp);
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"), {QStringLiteral("BROKERAGEMETHOD=") + method, QStringLiteral("STAMPDUTYAPPLIED=") + stampSwitch});
        // FUTPER is a percentage here, since FIXAMT is not set, and MAX_TAX is the most the stamp
        // may reach on the bill.
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.003"), QStringLiteral("MAX_TAX=100")});
        // Named byte arrays keep the text alive: fut() stores only the pointers, and trade() reads
        // them later.
        const QByteArray buy = buyQty.toLatin1(), sell = sellQty.toLatin1();
        // "0" stands for no trade on that side, so no row with a zero quantity is written.
        if (buyQty != QLatin1String("0"))
            c.trade(fut(QStringLiteral("C1"), buy.constData()));
        if (sellQty != QLatin1String("0"))
            c.trade(fut(QStringLiteral("C1"), sell.constData()));
        build(c);
        CalcStampByState(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        QCOMPARE(billOf(c, QStringLiteral("C1")).stamp, Decimal::fromString(stamp));
    }

    // The same stamp of 10.01 comes out three ways: 11 when the bill is built, 10 from the stamp
    // by state, and 10.01 once its rounding is switched off.
    void stampByStateRoundsToTheNearestRupee()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        // With no FUTPER in the row the general TAXPER is used: 0.01001 % of 100,000 is 10.01.
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("TAXPER=0.01001")});
        c.trade(fut(QStringLiteral("C1"), "1"));         // 10.01
        build(c);
        // The bill's own stamp is raised to the next rupee (before, rounded to 10).
        QCOMPARE(billOf(c, QStringLiteral("C1")).stamp, D("11"));
        // Replaces the bill's 11 instead of adding to it.
        CalcStampByState(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        QCOMPARE(billOf(c, QStringLiteral("C1")).stamp, D("10"));
        c.para(QStringLiteral("STAMPROUND"), QStringLiteral("N"));
        // The setting is read again on this call, and the stamp is worked out from the trades once
        // more: the paise could not be recovered from the stored 10.
        CalcStampByState(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        QCOMPARE(billOf(c, QStringLiteral("C1")).stamp, D("10.01"));
    }

    // The import's records have RECORDTYPE '30'; the summary rows built from them sit in the same
    // table with RECORDTYPE NULL. A rebuild must therefore replace the summary rows while leaving
    // the records they come from.
    void stampSummaryOfTheExchangeFile()
    {
        test::ChargesCompany c;
        auto record = [&](const QString &client, const QString &member, const QString &orgClient, const QString &instrument,
                          const QDate &expiry, const char *stamp) {
            c.t->exec(QStringLiteral("INSERT INTO {CUSTAMPFILE} (RECORDTYPE, STAMPDATE, TYPE, EXCHANGE, CLIENTCODE, "
                                     "TRADINGMEM_CODE, ORGCLIENTCODE, INSTRUMENT_TYPE, EXPIRYDATE, TOTALSTAMP) "
                                     "VALUES ('30', ?, 'E', 'NSE', ?, ?, ?, ?, ?, ?)"),
                      {kDay, client, member, orgClient, instrument, expiry, test::dec(stamp)});
        };
        record(QStringLiteral("C1"), QStringLiteral("M1"), QStringLiteral("A"), QStringLiteral("FUTCUR"), kExpiry, "10.60");
        // This contract expires on the stamp date itself, so its stamp belongs to the expiry part;
        // the record above expires later and counts as ordinary futures.
        record(QStringLiteral("C1"), QStringLiteral("M1"), QStringLiteral("A"), QStringLiteral("FUTCUR"), kDay, "5.60");
        // Two file codes of one client, 0.40 each: each rounded before they
        // are added (before, summed and then rounded: 1).
        record(QStringLiteral("C2"), QStringLiteral("M1"), QStringLiteral("B"), QStringLiteral("FUTCUR"), kExpiry, "0.40");
        record(QStringLiteral("C2"), QStringLiteral("M1"), QStringLiteral("B2"), QStringLiteral("FUTCUR"), kExpiry, "0.40");
        // A record the import could not map.
        record(QString(), QStringLiteral("M1"), QStringLiteral("ZZ9"), QStringLiteral("FUTCUR"), kExpiry, "3");
        // Records without a client are reported as member code and file code joined by a slash, so
        // the caller can name what still needs mapping.
        const QStringList unmapped = BuildStampSummary(c.db(), NSE, kDay, QString());
        QCOMPARE(unmapped, QStringList{QStringLiteral("M1/ZZ9")});
        // A second run must not double the rows: the count below stays at three, for C1, C2 and
        // the empty client.
        BuildStampSummary(c.db(), NSE, kDay, QString());
        // One row per client, the unmapped records under an empty client
        // (before, left out).
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUSTAMPFILE} WHERE RECORDTYPE IS NULL")).toInt(), 3);
        QCOMPARE(Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT TOTALSTAMP FROM {CUSTAMPFILE} WHERE RECORDTYPE IS NULL "
                                                                 "AND CLIENTCODE IS NULL"))),
                 D("3"));
        const auto summary = LoadStampSummary(c.db(), NSE, kDay);
        const StampSummary s1 = summary.value(QStringLiteral("C1"));
        // C1's 10.60 and 5.60 share one file code, so they are added first: 16.20 rounds to 16.
        QCOMPARE(s1.total, D("16"));
        // The two parts are rounded separately, 10.60 to 11 and 5.60 to 6, and so add up to 17
        // against a total of 16.
        QCOMPARE(s1.futures, D("11"));
        QCOMPARE(s1.futExpiry, D("6"));
        QCOMPARE(s1.partFor(kDlyMtm), D("11"));
        // The expiry bill gets 5 and not the rounded 6: that is what the total of 16 leaves after
        // the 11 on the DLYMTM bill, so the bills together carry exactly the total.
        QCOMPARE(s1.partFor(kDlyExp), D("5"));
        // Each 0.40 rounds to 0 by itself, so the client owes nothing, although the sum of 0.80
        // would have rounded to 1.
        QCOMPARE(summary.value(QStringLiteral("C2")).total, Decimal());
        // The row under the empty client stays in the table but is not handed out, as it belongs
        // to no bill.
        QVERIFY(!summary.contains(QString()));
        // One client's summary is rebuilt alone.
        c.t->exec(QStringLiteral("UPDATE {CUSTAMPFILE} SET TOTALSTAMP = 0.6 WHERE ORGCLIENTCODE = 'B2'"));
        // B2 now holds 0.60, so C2 comes to 0 + 1 = 1. Giving a client replaces that client's
        // summary row and leaves the other two alone, which the unchanged count of three confirms.
        BuildStampSummary(c.db(), NSE, kDay, QStringLiteral("C2"));
        QCOMPARE(LoadStampSummary(c.db(), NSE, kDay).value(QStringLiteral("C2")).total, D("1"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUSTAMPFILE} WHERE RECORDTYPE IS NULL")).toInt(), 3);
        // Options only: nothing on the futures bills, the total on the option bill.
        const StampSummary options{D("4"), D("0"), D("4"), D("0"), D("0")};
        QCOMPARE(options.partFor(kDlyMtm), Decimal());
        QCOMPARE(options.partFor(kDlyExp), Decimal());
        QCOMPARE(options.partFor(kOptDly), D("4"));
    }

    // The rate follows the exchange a trade was executed on, while the bill remains NSE's. Four
    // trades of 100,000 each meet a different case, and their charges add up on one bill.
    void transactionChargeByExecutionExchange()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        // FUTINT is the rate for interest-rate futures (FUTIRD), FUTPER the one for the other
        // futures here.
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01"), QStringLiteral("FUTINT=0.02")});
        // The last argument files this rate under BSE. It leaves FUTINT empty, so BSE's
        // interest-rate trades fall back to FUTPER.
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.03")}, QStringLiteral("CLIENT"), QStringLiteral("BSE"));
        auto t = fut(QStringLiteral("C1"), "1");
        c.trade(t);                                     // NSE (empty): 10
        // trade() has already written the row, so `t` can be changed and used again for the next
        // one.
        t.exchNew = QStringLiteral("BSE");
        c.trade(t);                                     // BSE: 30
        t.exchNew = QString();
        t.instrument = QStringLiteral("FUTIRD");
        c.trade(t);                                     // NSE interest-rate: 20
        t.exchNew = QStringLiteral("BSE");
        c.trade(t);                                     // BSE interest-rate, no FUTINT: FUTPER 30
        build(c);
        CalcTrxnTaxByExch(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        // 10 + 30 + 20 + 30, all on the NSE bill.
        QCOMPARE(billOf(c, QStringLiteral("C1")).nseTax, D("90"));
    }

    // Only TAXPER is filled, so FUTPER and FUTINT are NULL. A NULL in SQL arithmetic makes the
    // whole result NULL, so an unused empty rate must not reach the sum: the charge has to be 10,
    // not nothing.
    void aMissingInterestRateDoesNotEmptyTheWholeCharge()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("TAXPER=0.01")});
        c.trade(fut(QStringLiteral("C1"), "1"));        // 10 at TAXPER
        build(c);
        CalcTrxnTaxByExch(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        QCOMPARE(billOf(c, QStringLiteral("C1")).nseTax, D("10"));
    }

    // The minimum holds for a client's whole day, not for each bill: top-up already on another
    // bill of the day counts towards it.
    void minimumBrokerageTopUp()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        c.clientColumn(QStringLiteral("C1"), QStringLiteral("TOT_APPLIED"), QStringLiteral("Y"));
        c.client(QStringLiteral("C2"));
        c.clientColumn(QStringLiteral("C2"), QStringLiteral("TOT_APPLIED"), QStringLiteral("Y"));
        // TAXPER is an amount here, the least brokerage of the day, not a percentage.
        c.rate(QStringLiteral("TOTMINBROK"), kCommonCode, {QStringLiteral("TAXPER=100")});
        auto t = fut(QStringLiteral("C1"), "1");
        t.brok = "60";
        c.trade(t);
        t = fut(QStringLiteral("C2"), "1");
        t.brok = "60";
        c.trade(t);
        // C2's option bill of the day carries 30 of top-up already.
        c.t->exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, TOT) VALUES (?, 'C2', ?, 'NSE', 'OPTDLY', 30)"),
                  {kDay, billNumber(kOptDly, QStringLiteral("C2"), kDay)});
        // Building the DLYMTM bills must leave C2's stored option bill alone, since the top-up
        // below reads it.
        build(c);
        CalcMinBrokTopUp(c.db(), kDay, QString(), NSE, kDlyMtm, CompanySettings::defaults());
        // 100 less the 60 of brokerage.
        QCOMPARE(billOf(c, QStringLiteral("C1")).tot, D("40"));
        // 100 less 60 less the 30 already on the option bill.
        QCOMPARE(billOf(c, QStringLiteral("C2")).tot, D("10"));
    }

    // A charge worked out on the stored bills writes only the bills it
    // changes: M7's bill, which a second run changes in nothing, used to be
    // written again whole, each column as read (on PostgreSQL an amount read
    // back otherwise, and on both engines an empty text became no value).
    void aBillNoChargeChangesIsLeftAsItWas_data()
    {
        // Each name must be a key of storedBillCalcs(), letter for letter. An unknown one would
        // give an empty std::function, and calling that throws.
        QTest::addColumn<QString>("calc");
        for (const char *calc : {"the minimum brokerage top-up", "the transaction charge by execution exchange", "the per-trade charges",
                                 "the stamp by state", "the stamp slabs", "the GST"})
            QTest::newRow(calc) << QString::fromLatin1(calc);
    }
    void aBillNoChargeChangesIsLeftAsItWas()
    {
        QFETCH(QString, calc);
        const auto calcs = storedBillCalcs();
        test::ChargesCompany c;
        c.client(QStringLiteral("M7"));
        // M7 owes a minimum its day's brokerage reaches; another client pays per trade.
        c.clientColumn(QStringLiteral("M7"), QStringLiteral("TOT_APPLIED"), QStringLiteral("Y"));
        // The brokerage of 150 set below is over this minimum of 100, so the top-up has nothing to
        // add.
        c.rate(QStringLiteral("TOTMINBROK"), kCommonCode, {QStringLiteral("TAXPER=100")});
        c.rate(QStringLiteral("TAX1"), QStringLiteral("C9"), {QStringLiteral("FUTPER=10"), QStringLiteral("FIXAMT=Y")});
        // With no GST rates at all CalcBillGst returns false, as noGstBeforeItsRates shows, and
        // the GST entry would fail its QVERIFY.
        for (const char *type : {"CGST", "SGST"})
            c.staxRate(QString::fromLatin1(type), "9");
        auto t = fut(QStringLiteral("M7"), "1");
        t.brok = "150";
        c.trade(t);
        build(c);
        const auto run = calcs.value(calc);
        // The first run may still change the freshly built bill. Only after it is the bill
        // settled, so that a second run has nothing left to write.
        run(c.db());
        // an empty text another program left in the bill
        c.t->exec(QStringLiteral("UPDATE {CUBILL} SET GSTREG_NO = '' WHERE CLIENTID = 'M7'"));
        // Writes NULL as "~" and an empty text as nothing, so a change from one to the other shows
        // up in the comparison.
        const auto storedRow = [&] {
            db::Query q = c.t->query(QStringLiteral("SELECT * FROM {CUBILL} WHERE CLIENTID = 'M7'"));
            QStringList cells;
            while (q.next())
                for (int i = 0; i < q.columnCount(); ++i)
                    cells << (q.isNull(i) ? QStringLiteral("~") : q.value(i).toString());
            return cells.join(QLatin1Char('|'));
        };
        const QString before = storedRow();
        // Without this a missing bill would pass, as two empty snapshots are equal.
        QVERIFY(!before.isEmpty());
        run(c.db());
        QCOMPARE(storedRow(), before);
    }

    // An amount a calculation works out as 0 is written as 0 where the stored
    // bill held none: the calculations write only what they change, and an
    // empty amount read as 0 was taken for unchanged and left empty. What a
    // calculation does not work out stays as stored, empty too.
    void anEmptyAmountWorkedOutAs0IsWritten_data()
    {
        // `madeZero` lists the columns the calculation works out, `untouched` one it does not. All
        // of them are emptied first; afterwards the former must hold 0 and the latter must still
        // be NULL.
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QStringList>("madeZero");
        QTest::addColumn<QString>("untouched");
        QTest::newRow("the per-trade charges, the charge switched off")
            << "the per-trade charges" << QStringList{"TAX1", "STAX_TAX1"} << "TAX2";
        // No TAX_DETAIL row is written in this test, so even TOTAL_CHRG comes to 0, although the
        // bill carries 150 of brokerage.
        QTest::newRow("the GST of an exchange without its transaction charge's row")
            << "the GST" << QStringList{"CGST", "SGST", "IGST", "UTT", "TOTAL_CHRG"} << "TAX3";
        QTest::newRow("the transaction charge by execution exchange, switched off")
            << "the transaction charge by execution exchange" << QStringList{"NSETAX"} << "STAMP";
        QTest::newRow("the minimum brokerage top-up, the minimum reached")
            << "the minimum brokerage top-up" << QStringList{"TOT"} << "NSETAX";
        // STAMP_MASTER is empty here, so even the turnover of 0 on the sell side finds no slab.
        QTest::newRow("the stamp slabs, none of them met") << "the stamp slabs" << QStringList{"STAMP", "STAX_STAMP"} << "TOT";
        QTest::newRow("the stamp by state, switched off") << "the stamp by state" << QStringList{"STAMP", "STAX_STAMP"} << "TOT";
    }
    void anEmptyAmountWorkedOutAs0IsWritten()
    {
        QFETCH(QString, calc);
        QFETCH(QStringList, madeZero);
        QFETCH(QString, untouched);
        const auto calcs = storedBillCalcs();
        test::ChargesCompany c;
        // Every charge of M7 comes out 0: TAX1 per trade switched off, no
        // transaction charge or stamp, a minimum its brokerage reaches, GST
        // rates but no transaction charge's row of the GST flags.
        c.client(QStringLiteral("M7"), {QStringLiteral("TAX1APPLIED=N"), QStringLiteral("TRANSACTIONFEEAPPLIED=N"),
                                        QStringLiteral("STAMPDUTYAPPLIED=N")});
        // The top-up looks only at clients with this flag; the brokerage of 150 then reaches the
        // minimum of 100 and leaves 0 to add.
        c.clientColumn(QStringLiteral("M7"), QStringLiteral("TOT_APPLIED"), QStringLiteral("Y"));
        c.rate(QStringLiteral("TOTMINBROK"), kCommonCode, {QStringLiteral("TAXPER=100")});
        c.rate(QStringLiteral("TAX1"), QStringLiteral("M7"), {QStringLiteral("FUTPER=10"), QStringLiteral("FIXAMT=Y")});
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.005")});
        for (const char *type : {"CGST", "SGST"})
            c.staxRate(QString::fromLatin1(type), "9");
        auto t = fut(QStringLiteral("M7"), "1");
        t.brok = "150";
        c.trade(t);
        build(c);
        // the amounts another program left empty
        QStringList sets;
        // The columns are emptied after build(), which has stored amounts in them, and before the
        // calculation runs.
        for (const QString &col : madeZero + QStringList{untouched})
            sets << col + QStringLiteral(" = NULL");
        c.t->exec(QStringLiteral("UPDATE {CUBILL} SET %1 WHERE CLIENTID = 'M7'").arg(sets.join(QStringLiteral(", "))));
        calcs.value(calc)(c.db());
        // Keeps NULL apart from a stored zero, which reading through Decimal alone would not show.
        const auto stored = [&](const QString &col) {
            const QVariant v = c.t->scalar(QStringLiteral("SELECT %1 FROM {CUBILL} WHERE CLIENTID = 'M7'").arg(col));
            return v.isNull() ? QStringLiteral("empty") : Decimal::fromVariant(v).toString();
        };
        for (const QString &col : std::as_const(madeZero))
            QVERIFY2(stored(col) == QLatin1String("0"), qPrintable(col + QStringLiteral(" is ") + stored(col)));
        // A calculation that wrote back the whole bill would turn this NULL into 0.
        QCOMPARE(stored(untouched), QStringLiteral("empty"));
    }

    // The fixed amount falls once on a client's day, and only on switch "C". Unlike TAX1, where
    // "P" pays the charge back, "P" here gives 0.
    void fixedTax4OncePerClientAndDay()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"), {QStringLiteral("TAX4APPLIED=C")});
        c.client(QStringLiteral("C2"), {QStringLiteral("TAX4APPLIED=C")});
        c.client(QStringLiteral("C3"), {QStringLiteral("TAX4APPLIED=P")});
        c.client(QStringLiteral("C4"), {QStringLiteral("TAX4APPLIED=C")});
        c.rate(QStringLiteral("TAX4"), kCommonCode, {QStringLiteral("TAXPER=25"), QStringLiteral("FIXAMT=Y")});
        // An own row of 0 is a rate, not a missing one: it must hide the common 25, not fall back
        // to it.
        c.rate(QStringLiteral("TAX4"), QStringLiteral("C2"), {QStringLiteral("TAXPER=0"), QStringLiteral("FIXAMT=Y")});
        for (const char *client : {"C1", "C2", "C3", "C4"})
            c.trade(fut(QString::fromLatin1(client), "1"));
        build(c);
        const ChargeDay day = ChargeDay::load(c.db(), kDay, NSE, kDlyMtm, CompanySettings::defaults());
        // The empty client loads the bills of all four clients. The positions checked below rely
        // on their coming in client order, C1 to C4.
        QList<Bill> bills = LoadBills(c.db(), kDay, NSE, kDlyMtm, QString());
        // Changes the loaded bills in memory, so the checks read `bills` and not the database. The
        // set names clients that have paid the amount today, here C4.
        ApplyFixedTax4(day, LoadClientMasters(c.db(), NSE), {QStringLiteral("C4")}, bills);
        QCOMPARE(bills.at(0).tax4, D("25"));          // the common amount
        QCOMPARE(bills.at(0).controlTax4, D("25"));
        QCOMPARE(bills.at(1).tax4, Decimal());        // its own row of 0: none
        QCOMPARE(bills.at(2).tax4, Decimal());        // not charged TAX4
        QCOMPARE(bills.at(3).tax4, Decimal());        // charged already today
    }

    // The taxable sum is 100 + 10 = 110, without the stamp. Within one state it bears 9 % CGST and
    // 9 % SGST (9.9 each), in a union territory UTT takes the place of SGST, and between two
    // states 18 % IGST gives 19.8.
    void gstByState_data()
    {
        QTest::addColumn<QString>("clientState");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("gstSwitch");
        QTest::addColumn<QString>("split");    // CGST SGST UTT IGST TOTAL_CHRG DEALING_BRCODE
        // Brokerage 100, transaction charge 10 (liable), stamp 5 (not liable)
        QTest::newRow("same state") << "27" << "B27" << "Y" << "9.9 9.9 0 0 110 B27";
        QTest::newRow("union territory") << "07" << "B07" << "Y" << "9.9 0 9.9 0 110 B07";
        QTest::newRow("another state") << "29" << "B27" << "Y" << "0 0 0 19.8 110 B27";
        // BX is in the master with a NULL state, so the company's default state 27 is used and
        // DEALING_BRCODE becomes DEF.
        QTest::newRow("branch without a state: the default") << "27" << "BX" << "Y" << "9.9 9.9 0 0 110 DEF";
        // Unlike a branch whose state is merely empty, an unknown branch gets no default state:
        // the taxable sum is stored but no tax is split from it.
        QTest::newRow("branch not in the master") << "27" << "NOPE" << "Y" << "0 0 0 0 110 DEF";
        QTest::newRow("client without a state: the default") << "" << "B27" << "Y" << "9.9 9.9 0 0 110 B27";
        // The client's switch clears TOTAL_CHRG as well as the taxes, while the dealing branch is
        // still filled in.
        QTest::newRow("GST switched off") << "27" << "B27" << "N" << "0 0 0 0 0 B27";
    }
    void gstByState()
    {
        QFETCH(QString, clientState);
        QFETCH(QString, branch);
        QFETCH(QString, gstSwitch);
        QFETCH(QString, split);
        test::ChargesCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('B27', '27'), ('B07', '07'), ('BX', NULL)"));
        // UT = 'Y' is what sends the second half of the tax to UTT instead of SGST.
        c.t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, STATEID, UT) VALUES ('MH', '27', 'N'), ('DL', '07', 'Y'), "
                                 "('KA', '29', NULL)"));
        for (const char *type : {"CGST", "SGST", "UTT"})
            c.staxRate(QString::fromLatin1(type), "9");
        c.staxRate(QStringLiteral("IGST"), "18");
        // These flags decide which charges join the taxable sum: the transaction charge does, the
        // stamp on the next line does not.
        c.gstDetail(QStringLiteral("TRXNTAX"), QStringLiteral("Y"));
        c.gstDetail(QStringLiteral("STAMP"), QStringLiteral("N"));
        c.client(QStringLiteral("C1"), {QStringLiteral("GST=") + gstSwitch}, branch, clientState);
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.005")});
        auto t = fut(QStringLiteral("C1"), "1");
        t.brok = "100";
        c.trade(t);
        build(c);
        QVERIFY(CalcBillGst(c.db(), kDay, QString(), kDlyMtm, NSE, CompanySettings::defaults()));
        const Bill b = billOf(c, QStringLiteral("C1"));
        // Compared as text in the column order of `split`, so the way a Decimal prints counts too:
        // 9.90 would not match 9.9.
        const QStringList got{b.cgst.toString(), b.sgst.toString(), b.utt.toString(), b.igst.toString(), b.totalChrg.toString(),
                              b.dealingBrcode};
        QCOMPARE(got.join(QLatin1Char(' ')), split);
        // A client without a state is stored with the default 27, so the bill shows the state the
        // tax was worked out for.
        QCOMPARE(b.clientState, clientState.isEmpty() ? QStringLiteral("27") : clientState);
    }

    // With no rate row for the day the calculation returns false and leaves the bill as it was:
    // the client state, which a full run fills in, is still empty.
    void noGstBeforeItsRates()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        c.trade(fut(QStringLiteral("C1"), "1"));
        build(c);
        QVERIFY(!CalcBillGst(c.db(), kDay, QString(), kDlyMtm, NSE, CompanySettings::defaults()));
        QCOMPARE(billOf(c, QStringLiteral("C1")).clientState, QString());
    }

    // Each cess is a share of the service taxes on the bill. Dividing 16.5 by the 15 % service tax
    // rate gives back the taxed amount of 110, and 0.5 % of that is 0.55.
    void cessOnTheServiceTaxes()
    {
        test::ChargesCompany c;
        c.para(QStringLiteral("STAXPER"), test::dec("15"));
        c.para(QStringLiteral("SBCCONTROLCODE"), QStringLiteral("SBC"));
        c.para(QStringLiteral("SBCAPPDATE"), QDate(2015, 11, 15));
        c.para(QStringLiteral("KKCCONTROLCODE"), QStringLiteral("KKC"));
        // KKC's rate row below is valid from 2015, so this later start date alone keeps the cess
        // at 0.
        c.para(QStringLiteral("KKCAPPDATE"), QDate(2030, 1, 1));
        c.t->exec(QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES "
                                 "('NSE', 'SBC', ?, ?, 0.5), ('NSE', 'KKC', ?, ?, 0.5)"),
                  {QDate(2015, 1, 1), kOpenEnd, QDate(2015, 1, 1), kOpenEnd});
        // Loaded after the settings and rates are written, because ApplyCess is given only this
        // object and the bill, not the database.
        const ChargeDay day = ChargeDay::load(c.db(), kDay, NSE, kDlyMtm, CompanySettings::defaults());
        // A bill made by hand is enough, with no client, trade or build(). Both service taxes are
        // filled to show that the cess is taken on their sum.
        Bill b;
        b.stax = D("15");
        b.staxTurn = D("1.5");
        ApplyCess(day, b);
        QCOMPARE(b.sbc, D("0.55"));     // 16.5 x 0.5 / 15
        QCOMPARE(b.kkc, Decimal());     // before its start date
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included after the class; it names
// the class with its namespace and can therefore stand outside it.
KOVRA_TEST(DayChargesTest)

} // namespace daychargestest
#include "DayChargesTest.moc"
