/*
 * Tests the charge calculators and the stored client bill against amounts worked out by hand. Each
 * test makes its own ChargesCompany, fills it with clients, settings, rates and trades, and passes
 * its database to the Calc functions together with a day, a client, an exchange and a bill type.
 * The calculators read the tables at the time of the call, so a setting changed between two calls
 * changes the second result. Rates and trades must therefore be in place before the call that
 * should see them. Where the split or rounding of the stored bill matters, BuildClientBill writes
 * it and LoadBills reads it back.
 */
#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/BillBuilder.h"
#include "charges/BillCalc.h"
#include "charges/BillRecord.h"

#include <QTest>

using namespace kovra;
using namespace kovra::charges;
using test::D;

namespace calculatorstest {

// The ten days between the two dates decide which bill a future counts in. A trade from fut()
// expires after its own day and falls in the kDlyMtm bill; tests that need the kDlyExp bill set
// the expiry to kDay.
const QDate kDay(2025, 6, 16);
const QDate kExpiry(2025, 6, 26);
const QString NSE = QStringLiteral("NSE");
const QString C1 = QStringLiteral("C1");

// The multiplier is 1000, so one contract at a price of 100 is worth 100,000, the base of most
// amounts below. A negative quantity is a sale. Brokerage is the amount for the whole trade, not a
// rate.
test::ChargesCompany::Trade fut(const char *qty, const char *price, const char *brok = "0")
{
    test::ChargesCompany::Trade t;
    t.client = C1;
    t.date = kDay;
    t.expiry = kExpiry;
    t.qty = qty;
    t.price = price;
    t.brok = brok;
    return t;
}

// Builds on fut(), so client, day, expiry and the zero brokerage are the same. The option is
// always a CE; the status stays open to the caller because the exercise test needs EX.
test::ChargesCompany::Trade opt(const char *qty, const char *premium, const char *strike, const QString &status = QStringLiteral("11"))
{
    test::ChargesCompany::Trade t = fut(qty, premium);
    t.instrument = QStringLiteral("OPTCUR");
    t.strike = strike;
    t.optionType = QStringLiteral("CE");
    t.status = status;
    return t;
}


// The charges of one client's bill, each from the day's trades and the rates
// of the masters, with the worked examples of the rules.
class ChargeCalculatorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs one trade through the three values of the client's switch: charged at first, then P,
    // then N. The sum is the same each time; only its sign changes, or it is dropped.
    void transactionChargeIsTheRoundedSumOfTheTrades()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.0019")});
        c.trade(fut("10", "83.2525"));
        // 10 x 83.2525 x 1000 = 832,525 at 0.0019 % = 15.817975
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyMtm), D("15.82"));
        // The update has no WHERE clause, which is enough because C1 is the only client here. P
        // turns the rounded 15.82 into -15.82, and N gives zero, not an error.
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TRANSACTIONFEEAPPLIED = 'P'"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyMtm), D("-15.82"));
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TRANSACTIONFEEAPPLIED = 'N'"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyMtm), Decimal());
    }

    void transactionChargeOfAnExchangeWithoutServiceTaxDateWasRefused()
    {
        // The transaction charge reads no service-tax rate; the service tax
        // on brokerage still cannot be chosen without its date.
        test::ChargesCompany c;
        // The brokerage of 100 on the trade below does not make the transaction charge ask for the
        // service-tax date; the result stays at 15.82.
        c.client(C1);
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.0019")});
        c.trade(fut("10", "83.2525", "100"));
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET NEWSTAXDATE = NULL"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyMtm), D("15.82"));
        // load() stands outside the try block, so it has to succeed with the date missing. The
        // error may come only when staxPer() is asked for the rate.
        const ChargeDay day = ChargeDay::load(c.db(), kDay, NSE, kDlyMtm, CompanySettings::defaults());
        try {
            day.staxPer();
            // Reached only if staxPer() returns a rate. Without this line the test would pass when
            // no error is thrown at all.
            QFAIL("the service tax on brokerage has no rate to choose");
        } catch (const db::DbError &e) {
            QVERIFY(e.text().contains(QStringLiteral("NEWSTAXDATE")));
        }
    }

    // Each trade alone gives 0.004, which would round to 0.00 and make the total zero. Added first
    // they give 0.008, which rounds to 0.01. The second trade is a sale, so the test also shows
    // that the charge takes quantities without their sign; otherwise the two would cancel out.
    void theSumIsRoundedNotEachTrade()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.004")});
        c.trade(fut("1", "0.1"));  // 100 at 0.004 % = 0.004
        c.trade(fut("-1", "0.1"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyMtm), D("0.01"));
    }

    // A row of the client's own replaces the common row as a whole. Its missing FUTPER is filled
    // from its own TAXPER, not from the common FUTPER=1, which would charge 1,000 for the first
    // trade instead of 10.
    void ratesByLevelAndInstrument()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=1")});
        // The client's own row: no FUTPER, so TAXPER; interest-rate futures at FUTINT.
        c.rate(QStringLiteral("TRXNTAX"), C1, {QStringLiteral("TAXPER=0.01"), QStringLiteral("FUTINT=0.02")});
        // The same object is stored twice with a different instrument, giving two separate trades
        // of 100,000 each.
        auto t = fut("1", "100");
        c.trade(t);                         // 100,000 at 0.01 % = 10
        t.instrument = QStringLiteral("FUTIRD");
        c.trade(t);                         // 100,000 at 0.02 % = 20
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyMtm), D("30"));
        // TAX1 takes FUTPER or TAXPER only, whatever the instrument.
        c.rate(QStringLiteral("TAX1"), C1, {QStringLiteral("TAXPER=0.01"), QStringLiteral("FUTINT=0.02")});
        // Both trades go at 0.01 %, so 10 + 10 = 20. If FUTINT counted here, the FUTIRD trade
        // would give 20 and the total would be 30.
        QCOMPARE(CalcTax1(c.db(), kDay, C1, NSE, kDlyMtm), D("20"));
    }

    // SPFLAG chooses what the rate is applied to. S takes 20 x 83.50 x 1000 = 1,670,000, SP adds
    // the premium to the strike (83.625) for 1,672,500, and P takes the premium alone for 2,500.
    // At 0.05 % these give 835, 836.25 and 1.25.
    void optionValueBasis_data()
    {
        QTest::addColumn<QString>("spflag");
        QTest::addColumn<bool>("ownRow");
        QTest::addColumn<QString>("tax1");
        // 20 contracts, premium 0.1250, strike 83.50, multiplier 1000, at 0.05 %
        QTest::newRow("strike") << "S" << true << "835";           // 1,670,000
        QTest::newRow("strike and premium") << "SP" << true << "836.25"; // 1,672,500
        QTest::newRow("premium") << "P" << true << "1.25";         // 2,500
        // For TAX1 the basis is taken from whichever row supplies the rate, the common one
        // included. The transaction charge differs here, as the next test shows.
        QTest::newRow("common row's strike basis") << "S" << false << "835";
    }
    void optionValueBasis()
    {
        QFETCH(QString, spflag);
        QFETCH(bool, ownRow);
        QFETCH(QString, tax1);
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("TAX1"), ownRow ? C1 : kCommonCode, {QStringLiteral("OPTPER=0.05"), QStringLiteral("SPFLAG=") + spflag});
        c.trade(opt("20", "0.1250", "83.50"));
        QCOMPARE(CalcTax1(c.db(), kDay, C1, NSE, kOptDly), Decimal::fromString(tax1));
        // Only TAX1 has a rate in this test. A charge without a rate row comes out as zero and
        // raises no error.
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kOptDly), Decimal());
    }

    // With only a common row, the rate of 0.05 % still comes from it, but its SPFLAG is passed
    // over and the premium is the base: 2,500 at 0.05 % = 1.25. Rate and basis are thus chosen
    // separately for this charge, so a change to one lookup must not carry the other along.
    void transactionChargeOnOptionsTakesTheBasisOfTheClientsOwnRowOnly_data()
    {
        QTest::addColumn<QString>("spflag");
        QTest::addColumn<bool>("ownRow");
        QTest::addColumn<QString>("charge");
        // 20 contracts, premium 0.1250, strike 83.50, multiplier 1000, at 0.05 %
        QTest::newRow("own row, strike") << "S" << true << "835";
        QTest::newRow("own row, strike and premium") << "SP" << true << "836.25";
        // Before, the common row's strike basis was taken: 835.
        QTest::newRow("common row's strike basis is not taken: the premium") << "S" << false << "1.25";
        QTest::newRow("common row's strike and premium basis is not taken") << "SP" << false << "1.25";
    }
    void transactionChargeOnOptionsTakesTheBasisOfTheClientsOwnRowOnly()
    {
        QFETCH(QString, spflag);
        QFETCH(bool, ownRow);
        QFETCH(QString, charge);
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("TRXNTAX"), ownRow ? C1 : kCommonCode, {QStringLiteral("OPTPER=0.05"), QStringLiteral("SPFLAG=") + spflag});
        c.trade(opt("20", "0.1250", "83.50"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kOptDly), Decimal::fromString(charge));
    }

    // A purchase lowers the bill amount and a sale raises it: -832,500 + 833,000 = 500. Turnover
    // adds both sides without sign, 832,500 + 833,000 = 1,665,500, and the brokerage of the two
    // trades adds up to 25.
    void billAmountAndTurnover()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.trade(fut("10", "83.25", "12.5"));
        c.trade(fut("-10", "83.30", "12.5"));
        QCOMPARE(CalcBillAmount(c.db(), kDay, C1, NSE, kDlyMtm), D("500"));
        Decimal turnover;
        QCOMPARE(CalcBrokTurnover(c.db(), kDay, C1, NSE, kDlyMtm, &turnover), D("25"));
        QCOMPARE(turnover, D("1665500"));
        // A cross-currency purchase in rupees: 1.0850 x 90.1234 = 97.7839 (four places).
        auto cross = fut("5", "1.0850");
        cross.symbol = QStringLiteral("EURUSD");
        cross.refPrice = "90.1234";
        // A second client keeps the cross-currency trade out of C1's sums.
        cross.client = QStringLiteral("C2");
        c.client(QStringLiteral("C2"));
        c.trade(cross);
        // The rupee price is rounded before it is multiplied: 97.7839 x 5 x 1000 = 488,919.5. With
        // the unrounded 97.783889 the amount would be 488,919.445, so the order of the two steps
        // shows in the result.
        QCOMPARE(CalcBillAmount(c.db(), kDay, QStringLiteral("C2"), NSE, kDlyMtm), D("-488919.5"));
        // An expiry-day trade belongs to the expiry bill only.
        QCOMPARE(CalcBillAmount(c.db(), kExpiry, C1, NSE, kDlyExp), Decimal());
    }

    // One contract at 83 gives a turnover of 83,000. Pay makes the brokerage negative whatever the
    // sign of the rows: 1250 becomes -1250, while -40 stays -40 and is not flipped to 40. Ignore
    // drops the turnover along with the brokerage, and an empty method works like Charge.
    void brokerageMethods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("rowsBrokerage");
        QTest::addColumn<QString>("brokerage");
        QTest::addColumn<QString>("turnover");
        QTest::newRow("charge") << "Charge" << "1250" << "1250" << "83000";
        QTest::newRow("pay") << "Pay" << "1250" << "-1250" << "83000";
        QTest::newRow("pay of reversals") << "Pay" << "-40" << "-40" << "83000";
        QTest::newRow("ignore") << "Ignore" << "1250" << "0" << "0";
        QTest::newRow("empty charges") << "" << "1250" << "1250" << "83000";
    }
    void brokerageMethods()
    {
        QFETCH(QString, method);
        QFETCH(QString, rowsBrokerage);
        QFETCH(QString, brokerage);
        QFETCH(QString, turnover);
        test::ChargesCompany c;
        c.client(C1, {QStringLiteral("BROKERAGEMETHOD=") + method});
        // The named array keeps the characters behind constData() alive while the trade is built
        // and stored.
        const QByteArray b = rowsBrokerage.toLatin1();
        c.trade(fut("1", "83", b.constData()));
        Decimal turn;
        QCOMPARE(CalcBrokTurnover(c.db(), kDay, C1, NSE, kDlyMtm, &turn), Decimal::fromString(brokerage));
        QCOMPARE(turn, Decimal::fromString(turnover));
    }

    void interestRateOptionsStayOutOfTheBillAmountAndBrokerage()
    {
        // Before, an interest-rate option row counted in the option bill's
        // amount, brokerage and turnover; only currency options do. The
        // charges still take every option instrument.
        test::ChargesCompany c;
        // The rate is set from the start, so the zero service tax on the first option comes from
        // its instrument and not from a missing rate. The 1.26 further down, 7 at 18 %, confirms
        // that the rate is in use.
        c.para(QStringLiteral("STAXPER"), test::dec("18"));
        c.client(C1);
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("OPTPER=1")});
        auto t = opt("2", "0.5", "100");
        t.instrument = QStringLiteral("OPTIRC");
        t.brok = "7";
        c.trade(t);
        Decimal turnover;
        QCOMPARE(CalcBillAmount(c.db(), kDay, C1, NSE, kOptDly), Decimal());
        QCOMPARE(CalcBrokTurnover(c.db(), kDay, C1, NSE, kOptDly, &turnover), Decimal());
        QCOMPARE(turnover, Decimal());
        QCOMPARE(CalcStaxOnBrok(c.db(), kDay, C1, NSE, kOptDly), Decimal());
        // The base is the premium, 2 x 0.5 x 1000 = 1,000, and 1 % of it is 10. The row has no
        // SPFLAG; on the strike of 100 the charge would be 2,000.
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kOptDly), D("10"));
        // A currency option of the same day counts.
        t.instrument = QStringLiteral("OPTCUR");
        c.trade(t);
        // The purchase of the currency option alone gives -1,000, as the interest-rate row still
        // adds nothing. The transaction charge below counts both rows, 10 + 10 = 20.
        QCOMPARE(CalcBillAmount(c.db(), kDay, C1, NSE, kOptDly), D("-1000"));
        QCOMPARE(CalcBrokTurnover(c.db(), kDay, C1, NSE, kOptDly, &turnover), D("7"));
        QCOMPARE(turnover, D("1000"));
        QCOMPARE(CalcStaxOnBrok(c.db(), kDay, C1, NSE, kOptDly), D("1.26"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kOptDly), D("20"));
    }

    // An exercised option is valued at its strike: 3 x 83.50 x 1000 = 250,500, where the premium
    // would give only 375. The trade still expires ten days later, yet it counts in the kOptExp
    // bill with its status EX.
    void exerciseTurnoverIsOnTheStrike()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.trade(opt("3", "0.1250", "83.50", QStringLiteral("EX")));
        Decimal turnover;
        CalcBrokTurnover(c.db(), kDay, C1, NSE, kOptExp, &turnover);
        QCOMPARE(turnover, D("250500"));
    }

    // The rows fix the order of the steps: the amount is rounded to the paisa, then raised to the
    // next whole rupee if STAMPROUND is Y. So 10.001 first becomes 10.00 and stays 10; raised
    // directly, it would become 11. A MAX_TAX of 100 cuts 130 down to 100, while a MAX_TAX of 0
    // means no limit, not a stamp of zero.
    void stampDuty_data()
    {
        QTest::addColumn<QString>("rate");        // TAXPER of the common stamp row (nine places)
        QTest::addColumn<QString>("cap");
        QTest::addColumn<QString>("round");       // STAMPROUND
        QTest::addColumn<QString>("stamp");
        // 1 x 100 x 1000 = 100,000 of turnover. Before, the stamp was rounded
        // to the nearest rupee (10.01 gave 10); it is raised to the next.
        QTest::newRow("10.01 is raised to 11, not rounded to 10") << "0.01001" << "" << "Y" << "11";
        QTest::newRow("10.2 is raised to 11") << "0.0102" << "" << "Y" << "11";
        QTest::newRow("15.3 is raised to 16") << "0.0153" << "" << "Y" << "16";
        QTest::newRow("8.34 is raised to 9") << "0.00834" << "" << "Y" << "9";
        QTest::newRow("3.14 is raised to 4") << "0.00314" << "" << "Y" << "4";
        QTest::newRow("a whole rupee stays") << "0.01" << "" << "Y" << "10";
        QTest::newRow("raised after rounding to the paisa: 10.001 stays 10") << "0.010001" << "" << "Y" << "10";
        QTest::newRow("paise kept when not rounded") << "0.0102" << "" << "N" << "10.2";
        QTest::newRow("cap per bill") << "0.13" << "100" << "Y" << "100";
        QTest::newRow("no cap") << "0.13" << "0" << "Y" << "130";
    }
    void stampDuty()
    {
        QFETCH(QString, rate);
        QFETCH(QString, cap);
        QFETCH(QString, round);
        QFETCH(QString, stamp);
        test::ChargesCompany c;
        c.client(C1);
        c.para(QStringLiteral("STAMPROUND"), round);
        QStringList extra{QStringLiteral("TAXPER=") + rate};
        // An empty cap leaves MAX_TAX out of the row altogether, which is a different input from
        // the "0" of the last data row.
        if (!cap.isEmpty())
            extra << QStringLiteral("MAX_TAX=") + cap;
        c.rate(QStringLiteral("STAMP"), kCommonCode, extra);
        c.trade(fut("1", "100"));
        QCOMPARE(CalcStampDuty(c.db(), kDay, C1, NSE, kDlyMtm), Decimal::fromString(stamp));
    }

    // The state's row for MH goes before the common one, which would charge 1 % or 1,000. With
    // MAX_STAMP_COMB_BILL set to Y, the state's limit of 100 is shared by the daily and the expiry
    // bill of the same day, so the stamp depends on what is already stored in CUBILL.
    void stampLevelsAndCombinedCap()
    {
        test::ChargesCompany c;
        c.client(C1, {}, QStringLiteral("HO"), QStringLiteral("27"), QStringLiteral("MH"));
        c.para(QStringLiteral("MAX_STAMP_COMB_BILL"), QStringLiteral("Y"));
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=1")});
        c.rate(QStringLiteral("STAMP"), QStringLiteral("MH"), {QStringLiteral("FUTPER=0.05"), QStringLiteral("MAX_TAX=100")},
               QStringLiteral("STATE"));
        auto t = fut("1", "100");
        // Expiring on its own day puts the trade into the kDlyExp bill.
        t.expiry = kDay;
        c.trade(t);                          // 100,000 at the state's 0.05 % = 50
        QCOMPARE(CalcStampDuty(c.db(), kDay, C1, NSE, kDlyExp), D("50"));
        // The day's daily bill carries 70 already: the expiry bill gets 30.
        c.t->exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, STAMP) VALUES (?, 'C1', ?, 'NSE', 'DLYMTM', 70)"),
                  {kDay, billNumber(kDlyMtm, C1, kDay)});
        // The trade's own stamp is 50, but only 100 - 70 = 30 is left under the limit.
        QCOMPARE(CalcStampDuty(c.db(), kDay, C1, NSE, kDlyExp), D("30"));
        // A stamp moved into TAX4 still counts towards the cap.
        c.t->exec(QStringLiteral("UPDATE {CUBILL} SET STAMP = 0, CONTROL_STAMP = 90"));
        // STAMP is now zero and the 90 stands in CONTROL_STAMP, leaving 100 - 90 = 10. If only
        // STAMP were added up, the full 50 would be charged again.
        QCOMPARE(CalcStampDuty(c.db(), kDay, C1, NSE, kDlyExp), D("10"));
        // No stamp on expiry bills when the exchange says so.
        c.para(QStringLiteral("STAMPONEXPIRY"), QStringLiteral("N"));
        QCOMPARE(CalcStampDuty(c.db(), kDay, C1, NSE, kDlyExp), Decimal());
    }

    // The tax is 12.36 % of 100. STAXMETHOD must match Charge or Pay to the letter, and everything
    // else gives zero, the empty text included, although an empty BROKERAGEMETHOD does charge. Pay
    // as BROKERAGEMETHOD does not change the tax, whose sign comes from the brokerage stored on
    // the trades.
    void serviceTaxOnBrokerage_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("brokerageMethod");
        QTest::addColumn<QString>("rowsBrokerage");
        QTest::addColumn<QString>("stax");
        QTest::newRow("charge") << "Charge" << "Charge" << "100" << "12.36";
        QTest::newRow("pay") << "Pay" << "Charge" << "100" << "-12.36";
        // Before, the method was matched in any case and "CHARGE" or "charge" was charged.
        QTest::newRow("charge written in capitals is no method: none") << "CHARGE" << "Charge" << "100" << "0";
        QTest::newRow("charge written in small letters is no method: none") << "charge" << "Charge" << "100" << "0";
        QTest::newRow("empty") << "" << "Charge" << "100" << "0";
        QTest::newRow("none") << "N" << "Charge" << "100" << "0";
        // Before, a client paid its brokerage was paid the tax back too.
        QTest::newRow("a paid brokerage keeps the rows' sign") << "Charge" << "Pay" << "100" << "12.36";
        QTest::newRow("a paid brokerage of reversals") << "Charge" << "Pay" << "-100" << "-12.36";
    }
    void serviceTaxOnBrokerage()
    {
        QFETCH(QString, method);
        QFETCH(QString, brokerageMethod);
        QFETCH(QString, rowsBrokerage);
        QFETCH(QString, stax);
        test::ChargesCompany c;
        c.para(QStringLiteral("STAXPER"), test::dec("12.36"));
        c.client(C1, {QStringLiteral("STAXMETHOD=") + method, QStringLiteral("BROKERAGEMETHOD=") + brokerageMethod});
        const QByteArray b = rowsBrokerage.toLatin1();
        c.trade(fut("1", "83", b.constData()));
        QCOMPARE(CalcStaxOnBrok(c.db(), kDay, C1, NSE, kDlyMtm), Decimal::fromString(stax));
    }

    // The taxes fall into two groups. Those on TAX1 and TAX3 take their sign from their own switch
    // and ignore the switch of the charge, so P or N on the charge leaves 12. Those on stamp and
    // TAX2 follow the sign of the charge, and P on the tax switch of TAX2 changes nothing. The
    // calculators return unrounded amounts: 11 x 12.36 % = 1.3596.
    void serviceTaxOnCharges_data()
    {
        QTest::addColumn<QString>("fixes");     // the client's switches, COLUMN=VALUE separated by blanks
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QString>("stamp");     // the service taxes as the calculators return them
        QTest::addColumn<QString>("tax1");
        QTest::addColumn<QString>("tax2");
        QTest::addColumn<QString>("tax3");
        // Stamp 11, TAX1 100, TAX2 100, TAX3 100; 12.36 % on stamp, 12 % on the others.
        QTest::newRow("charged, not rounded") << "" << kDlyMtm << "1.3596" << "12" << "12" << "12";
        // Before, the service tax took the sign of TAX1 paid back (-12).
        QTest::newRow("TAX1 paid back: its tax keeps its own switch") << "TAX1APPLIED=P" << kDlyMtm << "1.3596" << "12"
                                                                       << "12" << "12";
        // Before, TAX1 switched off took its service tax with it (0).
        QTest::newRow("TAX1 switched off: its tax still charged") << "TAX1APPLIED=N" << kDlyMtm << "1.3596" << "12" << "12"
                                                                   << "12";
        QTest::newRow("TAX3 switched off: its tax still charged") << "TAX3APPLIED=N" << kDlyMtm << "1.3596" << "12" << "12"
                                                                   << "12";
        // Before, the switch "P" charged the tax like "C".
        QTest::newRow("the tax switch P pays TAX1's tax back") << "STAXTAX1APPLIED=P" << kDlyMtm << "1.3596" << "-12" << "12"
                                                                << "12";
        QTest::newRow("the tax switch P pays TAX3's tax back") << "STAXTAX3APPLIED=P" << kDlyMtm << "1.3596" << "12" << "12"
                                                                << "-12";
        QTest::newRow("the tax switch P on TAX2 does not") << "STAXTAX2APPLIED=P" << kDlyMtm << "1.3596" << "12" << "12" << "12";
        QTest::newRow("TAX2 paid back: its tax follows it") << "TAX2APPLIED=P" << kDlyMtm << "1.3596" << "12" << "-12" << "12";
        QTest::newRow("stamp paid back: its tax follows it") << "STAMPDUTYAPPLIED=P" << kDlyMtm << "-1.3596" << "12" << "12"
                                                              << "12";
        QTest::newRow("switched off") << "STAXSTAMPFLAG=N STAXTAX1APPLIED=N STAXTAX2APPLIED=N STAXTAX3APPLIED=N" << kDlyMtm
                                      << "0" << "0" << "0" << "0";
        QTest::newRow("expiry bill") << "" << kDlyExp << "1.3596" << "12" << "12" << "12";
    }
    void serviceTaxOnCharges()
    {
        QFETCH(QString, fixes);
        QFETCH(QString, billType);
        QFETCH(QString, stamp);
        QFETCH(QString, tax1);
        QFETCH(QString, tax2);
        QFETCH(QString, tax3);
        test::ChargesCompany c;
        // STAXSTAMPFLAG=C comes first so that the N of the "switched off" row, added after it,
        // wins. Skipping empty parts makes an empty text mean no further switches instead of one
        // blank setting.
        c.client(C1, QStringList{QStringLiteral("STAXSTAMPFLAG=C")} + fixes.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        c.staxRate(QStringLiteral("STAMPAC"), "12.36");
        for (const char *ac : {"TAX1AC", "TAX2AC", "TAX3AC"})
            c.staxRate(QString::fromLatin1(ac), "12");
        // On a turnover of 100,000 this gives the stamp of 11; the 0.1 % below gives 100 for each
        // of the three taxes.
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.011")});
        for (const char *type : {"TAX1", "TAX2", "TAX3"})
            c.rate(QString::fromLatin1(type), kCommonCode, {QStringLiteral("FUTPER=0.1")});
        auto t = fut("1", "100");
        // Without this the trade would belong to the daily bill, and the expiry case would find
        // nothing to charge.
        if (billType == kDlyExp)
            t.expiry = kDay;
        c.trade(t);
        QCOMPARE(CalcStaxOnStamp(c.db(), kDay, C1, NSE, billType), Decimal::fromString(stamp));
        QCOMPARE(CalcStaxOnTax1(c.db(), kDay, C1, NSE, billType), Decimal::fromString(tax1));
        QCOMPARE(CalcStaxOnTax2(c.db(), kDay, C1, NSE, billType), Decimal::fromString(tax2));
        QCOMPARE(CalcStaxOnTax3(c.db(), kDay, C1, NSE, billType), Decimal::fromString(tax3));
        // The bill stores them to the paisa.
        BuildClientBill(c.db(), kDay, C1, NSE, billType, kDay, CompanySettings::defaults());
        const Bill b = LoadBills(c.db(), kDay, NSE, billType, C1).value(0);
        // Of these taxes only the one on stamp has more than two decimals, so only it needs
        // rounding for the comparison: 1.3596 is stored as 1.36.
        QCOMPARE(b.staxStamp, paise(Decimal::fromString(stamp)));
        QCOMPARE(b.staxTax1, Decimal::fromString(tax1));
        QCOMPARE(b.staxTax3, Decimal::fromString(tax3));
    }

    // TAX3ONEXP set to N leaves TAX3 itself at 100 on the expiry bill and removes only the service
    // tax on it.
    void noServiceTaxOnTax3OfAnExpiryBillWhenTheExchangeSaysSo()
    {
        // Before, TAX3ONEXP "N" only left the closing rows out of the base.
        test::ChargesCompany c;
        c.client(C1);
        c.para(QStringLiteral("TAX3ONEXP"), QStringLiteral("N"));
        c.staxRate(QStringLiteral("TAX3AC"), "12");
        c.rate(QStringLiteral("TAX3"), kCommonCode, {QStringLiteral("FUTPER=0.1")});
        auto t = fut("1", "100");
        t.expiry = kDay;
        c.trade(t);
        QCOMPARE(CalcTax3(c.db(), kDay, C1, NSE, kDlyExp), D("100"));
        QCOMPARE(CalcStaxOnTax3(c.db(), kDay, C1, NSE, kDlyExp), Decimal());
        t.expiry = kExpiry;
        c.trade(t);
        // The switch does not reach the daily bill: 12 % of 100 is still charged. The result is 12
        // and not 24 because the trade that expires on its own day stays out of this bill.
        QCOMPARE(CalcStaxOnTax3(c.db(), kDay, C1, NSE, kDlyMtm), D("12"));
    }

    void payingClientsChargesAndTheirTaxes()
    {
        // A paying client's brokerage and charges are stored negative; the
        // service tax on a charge follows the charge, the one on brokerage the
        // sign of the trades' brokerage (before, it was paid back too: -18).
        test::ChargesCompany c;
        c.para(QStringLiteral("STAXPER"), test::dec("18"));
        c.para(QStringLiteral("STAXTURN_ACTIVATE"), QStringLiteral("Y"));
        c.staxRate(QStringLiteral("TRXNAC"), "18");
        c.client(C1, {QStringLiteral("BROKERAGEMETHOD=Pay")});
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.trade(fut("1", "100", "100"));
        BuildClientBill(c.db(), kDay, C1, NSE, kDlyMtm, kDay.addDays(1), CompanySettings::defaults());
        const Bill b = LoadBills(c.db(), kDay, NSE, kDlyMtm, C1).value(0);
        QCOMPARE(b.brok, D("-100"));
        QCOMPARE(b.stax, D("18"));
        QCOMPARE(b.nseTax, D("-10"));
        QCOMPARE(b.staxTurn, D("-1.8"));
        // The total keeps every sign: -100 brokerage + 18 service tax on it - 10 transaction
        // charge - 1.8 service tax on that charge = -93.8.
        QCOMPARE(b.charges(), D("-93.8"));
    }

    // TAX4 of 118 already contains the stamp of 5 and the transaction charge of 3. The stored bill
    // moves both into control fields and sets their own fields to zero, so they are not counted
    // twice. What remains is split into a net part and its service tax.
    void tax4ContainingOtherChargesIsSplit()
    {
        test::ChargesCompany c;
        c.para(QStringLiteral("STAXPER"), test::dec("18"));
        c.para(QStringLiteral("STAXTURN_ACTIVATE"), QStringLiteral("Y"));
        c.staxRate(QStringLiteral("STAMPAC"), "18");
        c.staxRate(QStringLiteral("TRXNAC"), "18");
        c.client(C1, {QStringLiteral("TAX4APPLIED=C"), QStringLiteral("STAXSTAMPFLAG=C")});
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.005")});    // 5
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.003")});  // 3
        c.rate(QStringLiteral("TAX4"), kCommonCode, {QStringLiteral("FUTPER=0.118"), QStringLiteral("SEP_TAX4=110")}); // 118
        c.trade(fut("1", "100"));
        // Starts as the opposite of the expected value, so the check below holds only if CalcTax4
        // sets it.
        bool applied = false;
        QString sep;
        QCOMPARE(CalcTax4(c.db(), kDay, C1, NSE, kDlyMtm, &applied, &sep), D("118"));
        QVERIFY(applied);
        QCOMPARE(sep, QStringLiteral("110"));
        BuildClientBill(c.db(), kDay, C1, NSE, kDlyMtm, kDay, CompanySettings::defaults());
        const Bill b = LoadBills(c.db(), kDay, NSE, kDlyMtm, C1).value(0);
        QCOMPARE(b.controlStamp, D("5"));
        QCOMPARE(b.stamp, Decimal());
        QCOMPARE(b.controlTrnx, D("3"));
        QCOMPARE(b.nseTax, Decimal());
        // The 110 divided here is the remainder 118 - 5 - 3 and has nothing to do with the
        // SEP_TAX4 text, which happens to read the same. At 18 % the net part is 110 / 1.18 =
        // 93.2203, rounded to 93.22.
        QCOMPARE(b.controlTax4, D("93.22"));          // 110 / 1.18
        // The tax part is found by subtraction, not by a rounded percentage of its own, so
        // rounding cannot make the parts differ from the total.
        QCOMPARE(b.controlStaxTax4, D("16.78"));      // 118 - (5 + 3 + 93.22)
        QCOMPARE(b.tax4, D("118"));
        // The service taxes on the moved charges stay (before, the split zeroed them).
        QCOMPARE(b.staxStamp, D("0.9"));
        QCOMPARE(b.staxTurn, D("0.54"));
        // The rule to keep when the split changes: the control fields always add up to TAX4, here
        // 5 + 3 + 0 + 93.22 + 16.78 = 118.
        QCOMPARE(b.controlStamp + b.controlTrnx + b.controlTax1 + b.controlTax4 + b.controlStaxTax4, b.tax4);
    }

    // The client's own row would normally go first, but with FIXAMT=Y it is passed over and the
    // common 0.01 % gives 10; its 5 % would give 5,000. The rate row has no SEP_TAX4, so the whole
    // amount stays in controlTax4 and no tax part is split off.
    void tax4WithoutAnythingContained()
    {
        test::ChargesCompany c;
        c.client(C1, {QStringLiteral("TAX4APPLIED=C")});
        c.rate(QStringLiteral("TAX4"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.rate(QStringLiteral("TAX4"), C1, {QStringLiteral("FUTPER=5"), QStringLiteral("FIXAMT=Y")}); // a fixed row is no rate here
        c.trade(fut("1", "100"));
        BuildClientBill(c.db(), kDay, C1, NSE, kDlyMtm, kDay, CompanySettings::defaults());
        const Bill b = LoadBills(c.db(), kDay, NSE, kDlyMtm, C1).value(0);
        QCOMPARE(b.tax4, D("10"));
        QCOMPARE(b.controlTax4, D("10"));
        QCOMPARE(b.controlStaxTax4, Decimal());
        // No trade of the kind: nothing applies.
        bool applied = true;
        QString sep;
        // The flag starts as true here, so the call has to clear it even when there is no trade to
        // charge. The text comes back as 000, not empty.
        QCOMPARE(CalcTax4(c.db(), kExpiry, C1, NSE, kDlyExp, &applied, &sep), Decimal());
        QVERIFY(!applied);
        QCOMPARE(sep, QStringLiteral("000"));
    }

    // Two trades of 100,000 at 0.01 % give 10 each, one of them a closing row with status CL. With
    // the switches at N that row is left out and 20 falls to 10; before they are set, it counts.
    void expirySwitchesLeaveOutTheClosingRows()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.rate(QStringLiteral("TAX1"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.rate(QStringLiteral("TAX4"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TAX4APPLIED = 'C'"));
        auto t = fut("1", "100");
        t.expiry = kDay;
        c.trade(t);
        t.status = QStringLiteral("CL");
        t.qty = "-1";
        c.trade(t);
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyExp), D("20"));
        c.para(QStringLiteral("TURNTAXONEXPIRY"), QStringLiteral("N"));
        c.para(QStringLiteral("TAX1ONCL"), QStringLiteral("N"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyExp), D("10"));
        QCOMPARE(CalcTax1(c.db(), kDay, C1, NSE, kDlyExp), D("10"));
        bool applied;
        QString sep;
        // Neither switch set above touches TAX4, so both trades are still charged.
        QCOMPARE(CalcTax4(c.db(), kDay, C1, NSE, kDlyExp, &applied, &sep), D("20"));  // TAX4 counts them always
    }

    // A symbol listed in TRNX_SYMB is free of the transaction charge on 29 March 2019 and charged
    // on 1 April 2019, so the two days enclose the change. TAX1 does not look at the list and
    // gives 10 on the earlier day too.
    void symbolsOutOfTheTransactionChargeBeforeTheirDate()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.t->exec(QStringLiteral("INSERT INTO {TRNX_SYMB} (SYMBOL) VALUES ('EURUSD')"));
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.rate(QStringLiteral("TAX1"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        for (const QDate &d : {QDate(2019, 3, 29), QDate(2019, 4, 1)}) {
            auto t = fut("1", "100");
            t.symbol = QStringLiteral("EURUSD");
            t.date = d;
            c.trade(t);
        }
        QCOMPARE(CalcTrxnTax(c.db(), QDate(2019, 3, 29), C1, NSE, kDlyMtm), Decimal());
        QCOMPARE(CalcTax1(c.db(), QDate(2019, 3, 29), C1, NSE, kDlyMtm), D("10"));
        QCOMPARE(CalcTrxnTax(c.db(), QDate(2019, 4, 1), C1, NSE, kDlyMtm), D("10"));
    }

    // With ACTIVE_FLAG at Y, a trade marked P takes PASSIVE_TAX: 100,000 at 0.005 % = 5. A passive
    // interest-rate future is charged nothing, neither the passive rate nor the FUTINT rate, which
    // would give 20. The total is 5 + 0 + 10 = 15.
    void passiveTradesAtThePassiveRates()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.para(QStringLiteral("ACTIVE_FLAG"), QStringLiteral("Y"));
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01"), QStringLiteral("PASSIVE_TAX=0.005"),
                                                         QStringLiteral("FUTINT=0.02")});
        auto t = fut("1", "100");
        t.apFlag = QStringLiteral("P");
        c.trade(t);                                 // 5
        t.instrument = QStringLiteral("FUTIRC");
        c.trade(t);                                 // passive interest-rate future: 0
        t.instrument = QStringLiteral("FUTCUR");
        // An empty flag counts as active, so this trade goes at FUTPER.
        t.apFlag = QString();
        c.trade(t);                                 // active: 10
        QCOMPARE(CalcTrxnTax(c.db(), kDay, C1, NSE, kDlyMtm), D("15"));
    }

    // The client has no settings in either case. When it is missing from the client master as
    // well, the message must name that, as the cause to be mended first.
    void aClientWithoutSettingsIsAnError_data()
    {
        QTest::addColumn<bool>("inMaster");
        QTest::addColumn<QString>("message");
        QTest::newRow("no settings for the exchange") << true << "Client C9 has no settings for exchange NSE";
        // Before, a client missing from the client master was said to lack its settings.
        QTest::newRow("not in the client master: named as such") << false << "Client C9 is not in the Client Master";
    }
    void aClientWithoutSettingsIsAnError()
    {
        QFETCH(bool, inMaster);
        QFETCH(QString, message);
        test::ChargesCompany c;
        if (inMaster)
            c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE) VALUES ('C9')"));
        auto t = fut("1", "100");
        t.client = QStringLiteral("C9");
        c.trade(t);
        try {
            CalcTrxnTax(c.db(), kDay, QStringLiteral("C9"), NSE, kDlyMtm);
            QFAIL("a client without its rows must be an error");
        } catch (const db::DbError &e) {
            // The whole text is compared, so the wording, the client code and the exchange are all
            // part of what callers can rely on.
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // Building the bill must fail in the same way instead of storing one without charges.
        QVERIFY_THROWS_EXCEPTION(db::DbError, BuildClientBill(c.db(), kDay, QStringLiteral("C9"), NSE, kDlyMtm, kDay,
                                                              CompanySettings::defaults()));
    }
};

// The test class with Q_OBJECT is defined in a source file and not in a header, so the moc output
// has to be included below, after the class is complete.
KOVRA_TEST(ChargeCalculatorsTest)

} // namespace calculatorstest
#include "ChargeCalculatorsTest.moc"
