#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/BillBuilder.h"
#include "charges/BillRecord.h"

#include <QTest>

using namespace kovra;
using namespace kovra::charges;
using test::D;

namespace setbasedtest {

const QDate kDay(2025, 6, 16);
const QDate kExpiry(2025, 6, 26);
const QString NSE = QStringLiteral("NSE");
const QString C1 = QStringLiteral("C1");

test::ChargesCompany::Trade fut(const char *qty, const char *price = "100", const QString &client = C1)
{
    test::ChargesCompany::Trade t;
    t.client = client;
    t.date = kDay;
    t.expiry = kExpiry;
    t.qty = qty;
    t.price = price;
    return t;
}

void build(test::ChargesCompany &c, const QString &type = kDlyMtm)
{
    CalcBillsAllClients(c.db(), kDay, QString(), NSE, type, kDay.addDays(1), CompanySettings::defaults());
}

Bill billOf(test::ChargesCompany &c, const QString &client = C1, const QString &type = kDlyMtm)
{
    return LoadBills(c.db(), kDay, NSE, type, client).value(0);
}

// An earlier bill of the client on the day, of another bill type (or one
// stored without a bill number when `numbered` is false).
void earlierBill(test::ChargesCompany &c, const QString &type, const char *stamp, const QString &client = C1,
                 bool numbered = true)
{
    c.t->exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, STAMP) VALUES (?, ?, ?, 'NSE', ?, ?)"),
              {kDay, client, numbered ? QVariant(billNumber(type, client, kDay)) : QVariant(), type, test::dec(stamp)});
}

// The bills of all clients computed at once: the rules of that computation
// where they are its own.
class SetBasedBillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stampCapCountsTheStampBilledThatDay_data()
    {
        QTest::addColumn<QString>("billed");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QString>("stamp");
        // A computed stamp of 30 under a cap of 100. Before, the cap held for
        // this bill alone: 30 every time.
        QTest::newRow("nothing billed before") << "" << true << "30";
        QTest::newRow("80 billed before") << "80" << true << "20";
        QTest::newRow("100 billed before") << "100" << true << "0";
        QTest::newRow("120 billed before") << "120" << true << "-20";
        // Before, a bill of the day without a bill number did not count.
        QTest::newRow("80 billed before, unnumbered") << "80" << false << "20";
        QTest::newRow("100 billed before, unnumbered") << "100" << false << "0";
        QTest::newRow("120 billed before, unnumbered") << "120" << false << "-20";
    }
    void stampCapCountsTheStampBilledThatDay()
    {
        QFETCH(QString, billed);
        QFETCH(bool, numbered);
        QFETCH(QString, stamp);
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.03"), QStringLiteral("MAX_TAX=100")});
        c.trade(fut("1"));
        if (!billed.isEmpty())
            earlierBill(c, kOptDly, billed.toLatin1().constData(), C1, numbered);
        build(c);
        QCOMPARE(billOf(c).stamp, Decimal::fromString(stamp));
    }

    void ratesAndCapsAreTakenLevelByLevel()
    {
        // The client's own row carries a cap but no rate, its state's row the
        // rate. Before, the first row found gave everything: no rate, no stamp.
        test::ChargesCompany c;
        c.client(C1, {}, QStringLiteral("HO"), QStringLiteral("27"), QStringLiteral("MH"));
        c.rate(QStringLiteral("STAMP"), C1, {QStringLiteral("MAX_TAX=20")});
        c.rate(QStringLiteral("STAMP"), QStringLiteral("MH"), {QStringLiteral("FUTPER=0.05")}, QStringLiteral("STATE"));
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=1")});
        c.rate(QStringLiteral("TAX1"), C1, {QStringLiteral("SPFLAG=S")});
        c.rate(QStringLiteral("TAX1"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        c.trade(fut("1"));                        // 100,000
        build(c);
        const Bill b = billOf(c);
        QCOMPARE(b.stamp, D("20"));               // 50 at the state's rate, capped by the client's row
        QCOMPARE(b.tax1, D("10"));                // the common rate under the client's row without one
    }

    void noStampOnExpiryStillChargesTheDaysNormalTrades()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.para(QStringLiteral("STAMPONEXPIRY"), QStringLiteral("N"));
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.01"), QStringLiteral("OPTPER=0.01"),
                                                       QStringLiteral("SPFLAG=P")});
        auto t = fut("1");
        t.expiry = kDay;
        c.trade(t);                               // a trade of the expiring contract: 10
        t.status = QStringLiteral("CL");
        t.qty = "-1";
        c.trade(t);                               // its closing row: not charged
        auto o = fut("1", "100");
        o.instrument = QStringLiteral("OPTCUR");
        o.status = QStringLiteral("EX");
        o.strike = "100";
        c.trade(o);
        build(c, kDlyExp);
        build(c, kOptExp);
        // Before, "no stamp on expiry" gave the futures expiry bill no stamp at all.
        QCOMPARE(billOf(c, C1, kDlyExp).stamp, D("10"));
        QCOMPARE(billOf(c, C1, kOptExp).stamp, Decimal());
    }

    void serviceTaxOfAPayingClientFollowsTheSignOfItsBrokerage_data()
    {
        QTest::addColumn<QString>("rowsBrokerage");
        QTest::addColumn<QString>("stax");
        // At 18 %. Before, the tax of a paying client was paid back with its brokerage: -18 both times.
        QTest::newRow("brokerage charged on the rows") << "100" << "18";
        QTest::newRow("brokerage paid on the rows") << "-100" << "-18";
    }
    void serviceTaxOfAPayingClientFollowsTheSignOfItsBrokerage()
    {
        QFETCH(QString, rowsBrokerage);
        QFETCH(QString, stax);
        test::ChargesCompany c;
        c.para(QStringLiteral("STAXPER"), test::dec("18"));
        c.para(QStringLiteral("STAXTURN_ACTIVATE"), QStringLiteral("Y"));
        c.staxRate(QStringLiteral("TRXNAC"), "18");
        c.client(C1, {QStringLiteral("BROKERAGEMETHOD=Pay"), QStringLiteral("STAXMETHOD=")});
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        auto t = fut("1");
        const QByteArray brok = rowsBrokerage.toLatin1();
        t.brok = brok.constData();
        c.trade(t);
        build(c);
        const Bill b = billOf(c);
        QCOMPARE(b.brok, D("-100"));
        QCOMPARE(b.stax, Decimal::fromString(stax));
        // The charges are paid, their service taxes keep the sign they were worked out with.
        QCOMPARE(b.nseTax, D("-10"));
        QCOMPARE(b.staxTurn, D("1.8"));
    }

    void aClientHoldingOnlyAnotherBillTypeGetsItsZeroBill()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.client(QStringLiteral("C2"));
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        earlierBill(c, kOptDly, "5");
        c.trade(fut("1", "100", QStringLiteral("C2")));
        build(c);
        // Before, only the client with trades of the bill type got a bill.
        const QList<Bill> bills = LoadBills(c.db(), kDay, NSE, kDlyMtm, QString());
        QCOMPARE(bills.size(), 2);
        QCOMPARE(bills.at(0).billNo, QStringLiteral("DLYMTM/C1-1606"));
        QCOMPARE(bills.at(0).charges(), Decimal());
        QCOMPARE(bills.at(0).grossAmt, Decimal());
        QCOMPARE(bills.at(1).nseTax, D("10"));
    }

    void optionChargesTakeTheBasisOfTheFirstLevelThatGivesOne_data()
    {
        QTest::addColumn<QString>("ownFlag");
        QTest::addColumn<QString>("commonFlag");
        QTest::addColumn<QString>("stamp");
        // 20 contracts, premium 0.1250, strike 83.50, multiplier 1000, at 0.01 %,
        // stamp not rounded.
        QTest::newRow("the common row's strike") << "" << "S" << "167";
        QTest::newRow("the client's premium over the common strike") << "P" << "S" << "0.25";
        QTest::newRow("strike and premium") << "SP" << "" << "167.25";
        QTest::newRow("no basis at any level: the premium, as the master means it") << "" << "" << "0.25";
    }
    void optionChargesTakeTheBasisOfTheFirstLevelThatGivesOne()
    {
        QFETCH(QString, ownFlag);
        QFETCH(QString, commonFlag);
        QFETCH(QString, stamp);
        test::ChargesCompany c;
        c.client(C1);
        c.para(QStringLiteral("STAMPROUND"), QStringLiteral("N"));
        c.rate(QStringLiteral("STAMP"), C1, {QStringLiteral("SPFLAG=") + ownFlag});
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("OPTPER=0.01"), QStringLiteral("SPFLAG=") + commonFlag});
        auto o = fut("20", "0.1250");
        o.instrument = QStringLiteral("OPTCUR");
        o.strike = "83.50";
        c.trade(o);
        build(c, kOptDly);
        QCOMPARE(billOf(c, C1, kOptDly).stamp, Decimal::fromString(stamp));
    }

    void stampIsRaisedToTheNextRupee()
    {
        test::ChargesCompany c;
        c.client(C1);
        c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.0102")});
        c.trade(fut("1"));                        // 10.2
        build(c);
        // Before, rounded to the nearest rupee: 10.
        QCOMPARE(billOf(c).stamp, D("11"));
        c.para(QStringLiteral("STAMPROUND"), QStringLiteral("N"));
        c.t->exec(QStringLiteral("DELETE FROM {CUBILL}"));
        build(c);
        QCOMPARE(billOf(c).stamp, D("10.2"));
    }

    void theBranchIsOnTheSetBasedBillOnly()
    {
        // Without GST the client-by-client bill carries no branch; before, it
        // carried the client's branch like the set-based one.
        test::ChargesCompany c;
        c.client(C1, {}, QStringLiteral("B27"));
        c.trade(fut("1"));
        build(c);
        QCOMPARE(billOf(c).brcode, QStringLiteral("B27"));
        c.t->exec(QStringLiteral("DELETE FROM {CUBILL}"));
        BuildClientBill(c.db(), kDay, C1, NSE, kDlyMtm, kDay, CompanySettings::defaults());
        QCOMPARE(billOf(c).brcode, QString());
    }
};

KOVRA_TEST(SetBasedBillTest)

} // namespace setbasedtest

#include "SetBasedBillTest.moc"
