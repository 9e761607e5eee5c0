/*
 * Checks the bills and scrip summaries made from one day's trades, by comparing two ways of
 * building them and by amounts worked out by hand. The test methods fill a ChargesCompany with
 * clients, rates and trades, call the charge functions on its database, then read the stored rows
 * back through LoadBills or plain SQL. The large comparison takes its data from generateDay and
 * turns bills into text with row, so that both ways are held to the same digits. Rates and
 * settings have to be entered before the call that is to use them.
 */
#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/BillBuilder.h"
#include "charges/BillRecord.h"
#include "charges/ScripSummary.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kovra;
using namespace kovra::charges;
using test::D;

namespace billbuildertest {

const QDate kDay(2025, 6, 26);       // an expiry day: both bill types have rows
const QDate kLater(2025, 7, 29);
const QString NSE = QStringLiteral("NSE");

// Flattens a bill to text, so two bills are compared digit for digit with no tolerance, and a
// failure prints the amounts. Only the fields listed here are compared: a new amount in Bill goes
// unchecked until it is added.
QStringList row(const Bill &b)
{
    return {b.client, b.billNo, b.billType, b.billDate.toString(Qt::ISODate), b.grossAmt.toString(), b.brok.toString(),
            b.stax.toString(), b.nseTax.toString(), b.staxTurn.toString(), b.stamp.toString(), b.staxStamp.toString(),
            b.tax1.toString(), b.staxTax1.toString(), b.tax2.toString(), b.staxTax2.toString(), b.tax3.toString(),
            b.staxTax3.toString(), b.turnover.toString(), b.tax4.toString(), b.controlTax4.toString(),
            b.controlStamp.toString(), b.controlTrnx.toString(), b.controlTax1.toString(), b.controlStaxTax4.toString()};
}

// A day of generated trades for many clients with the settings on which the
// two ways of building bills follow the same rules: charged or switched-off
// charges (a paid charge, the paying or ignored brokerage, caps on stamp,
// passive rates and split TAX4 have rules of their own in each), no service
// tax on the charges (each way works it out on its own base) and stamp kept
// to the paisa.
void generateDay(test::ChargesCompany &c, int clients, int trades, quint32 seed)
{
    // The draws below come from this one seeded generator, so a failure can be repeated with the
    // same seed. Adding, removing or moving a draw changes the data generated after it.
    QRandomGenerator rnd(seed);
    // Picks evenly from the list, so an entry written twice is twice as likely. The list must not
    // be empty.
    auto pick = [&](const QStringList &l) { return l.at(int(rnd.bounded(l.size()))); };
    c.para(QStringLiteral("STAXPER"), test::dec("18"));
    c.para(QStringLiteral("STAXTURN_ACTIVATE"), QStringLiteral("Y"));
    c.para(QStringLiteral("STAMPROUND"), QStringLiteral("N"));
    c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.0019"), QStringLiteral("FUTINT=0.0019")});
    c.rate(QStringLiteral("STAMP"), kCommonCode, {QStringLiteral("FUTPER=0.0001")});
    // MH gets twice the common stamp rate, and clients are drawn from MH and GJ, so the day has
    // clients with a state rate of their own and clients without one.
    c.rate(QStringLiteral("STAMP"), QStringLiteral("MH"), {QStringLiteral("FUTPER=0.0002")}, QStringLiteral("STATE"));
    c.rate(QStringLiteral("TAX1"), kCommonCode, {QStringLiteral("FUTPER=0.0005")});
    c.rate(QStringLiteral("TAX2"), kCommonCode, {QStringLiteral("TAXPER=0.00013")});
    c.rate(QStringLiteral("TAX3"), kCommonCode, {QStringLiteral("FUTPER=0.0003"), QStringLiteral("FUTINT=0.0003"),
                                                  QStringLiteral("MAX_TAX=40")});
    c.rate(QStringLiteral("TAX4"), kCommonCode, {QStringLiteral("FUTPER=0.002"), QStringLiteral("SEP_TAX4=000")});
    // "C" stands twice among four entries: about half of the clients get it for a given charge,
    // and the charges are drawn independently of each other.
    const QStringList switches{QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("N"), QString()};
    for (int i = 0; i < clients; ++i) {
        // Client 7 becomes G0007. The trades below form their codes the same way from a number
        // under `clients`, so a trade cannot name a client that was not entered.
        const QString code = QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
        c.client(code,
                 {QStringLiteral("BROKERAGEMETHOD=") + pick({QStringLiteral("Charge"), QString()}),
                  QStringLiteral("STAXMETHOD=") + pick({QStringLiteral("Charge"), QStringLiteral("N")}),
                  QStringLiteral("TRANSACTIONFEEAPPLIED=") + pick(switches), QStringLiteral("STAMPDUTYAPPLIED=") + pick(switches),
                  QStringLiteral("TAX1APPLIED=") + pick(switches), QStringLiteral("TAX2APPLIED=") + pick(switches),
                  QStringLiteral("TAX3APPLIED=") + pick(switches), QStringLiteral("TAX4APPLIED=") + pick(switches),
                  QStringLiteral("STAXTURNFLAG=") + pick(switches), QStringLiteral("STAXSTAMPFLAG=") + pick(switches),
                  QStringLiteral("STAXTAX1APPLIED=") + pick(switches), QStringLiteral("STAXTAX3APPLIED=") + pick(switches)},
                 pick({QStringLiteral("HO"), QStringLiteral("B1")}), QStringLiteral("27"),
                 pick({QStringLiteral("MH"), QStringLiteral("GJ")}));
        // About one client in five has a transaction rate of its own, 0.0021 against the common
        // 0.0019, so both ways must also agree on which rate goes first.
        if (rnd.bounded(5) == 0)
            c.rate(QStringLiteral("TRXNTAX"), code, {QStringLiteral("TAXPER=0.0021")});
    }
    const char *prices[] = {"83.2525", "83.1", "82.9975", "84", "1.0850", "150.25"};
    const char *qtys[] = {"1", "-1", "5", "-3", "10", "-12", "2"};
    const char *brokerages[] = {"0", "12.5", "3.1", "-4", "0.0025", "7"};
    for (int i = 0; i < trades; ++i) {
        test::ChargesCompany::Trade t;
        t.client = QStringLiteral("G%1").arg(int(rnd.bounded(clients)), 4, 10, QLatin1Char('0'));
        t.date = kDay;
        // About a third of the trades expire on the day itself, some 1,000 of 3,000, which gives
        // the expiry bills enough rows to compare.
        t.expiry = rnd.bounded(3) == 0 ? kDay : kLater;
        t.instrument = pick({QStringLiteral("FUTCUR"), QStringLiteral("FUTCUR"), QStringLiteral("FUTIRD")});
        t.symbol = pick({QStringLiteral("USDINR"), QStringLiteral("EURINR"), QStringLiteral("EURUSD")});
        // The bounds 7, 6 and 6 here and below repeat the lengths of the three arrays. Change them
        // together: a bound that is too large reads past the end of its array.
        t.qty = qtys[rnd.bounded(7)];
        t.price = prices[rnd.bounded(6)];
        t.brok = brokerages[rnd.bounded(6)];
        // Half of the trades get status 11; 12, BF and CL share the other half evenly.
        t.status = pick({QStringLiteral("11"), QStringLiteral("11"), QStringLiteral("11"), QStringLiteral("12"),
                         QStringLiteral("BF"), QStringLiteral("CL")});
        // EURUSD is quoted in dollars, not rupees, so it alone carries a reference price.
        t.refPrice = t.symbol == QLatin1String("EURUSD") ? "90.1234" : nullptr;
        t.exchNew = pick({QString(), QString(), QStringLiteral("BSE")});
        t.apFlag = pick({QStringLiteral("A"), QStringLiteral("P"), QString()});
        t.tradeNo = 1000 + i;
        c.trade(t);
    }
}

} // namespace billbuildertest

namespace billbuildertest {

// The bills of a day built set-based for all clients, or client by client:
// where their rules agree, the same rows to the paisa.
class BillBuilderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds the same day's bills both ways for each bill type, set-based first, and keeps the
    // first result in memory while the table is filled again. Both ways get the same dates and
    // company settings, so a difference can only come from their rules.
    void setBasedAndClientByClientAgreeWhereTheirRulesAgree()
    {
        test::ChargesCompany c;
        generateDay(c, 60, 3000, 20250626);
        const CompanySettings company = CompanySettings::defaults();
        for (const QString &type : {kDlyMtm, kDlyExp}) {
            db::Transaction tx(c.db());
            CalcBillsAllClients(c.db(), kDay, QString(), NSE, type, kDay.addDays(1), company);
            QList<QStringList> setBased;
            for (const Bill &b : LoadBills(c.db(), kDay, NSE, type, QString()))
                setBased.append(row(b));
            const qint64 scripRows = c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SCRIPSUMCUR} WHERE BILLNO = ?"), {type}).toLongLong();
            // Two empty lists would compare equal, so the test insists on bills for more than 40
            // of the 60 clients.
            QVERIFY(setBased.size() > 40);
            // Without this the second load could return the set-based bills and compare them with
            // themselves. The scrip summary rows are left in place on purpose of the count below.
            c.t->exec(QStringLiteral("DELETE FROM {CUBILL}"));
            db::Query clients = c.t->query(QStringLiteral("SELECT DISTINCT CLIENTCODE FROM {CUTRNMAST} WHERE %1 ORDER BY CLIENTCODE")
                                               .arg(billTypeCondition(type)));
            // The codes are read to the end before any bill is built, so the query is not stepped
            // through while the builds write to the same database.
            QStringList codes;
            while (clients.next())
                codes.append(clients.text(0));
            for (const QString &code : codes)
                BuildClientBill(c.db(), kDay, code, NSE, type, kDay.addDays(1), company);
            QList<QStringList> perClient;
            for (const Bill &b : LoadBills(c.db(), kDay, NSE, type, QString()))
                perClient.append(row(b));
            // Rows are paired by position below, so the sizes must match first; QCOMPARE leaves
            // the method on a failure, which keeps at(i) within both lists.
            QCOMPARE(perClient.size(), setBased.size());
            for (int i = 0; i < setBased.size(); ++i)
                QCOMPARE(perClient.at(i).join(QLatin1Char(' ')), setBased.at(i).join(QLatin1Char(' ')));
            // The summary was not cleared in between, so building client by client must leave as
            // many rows of this type as the set-based way did: none doubled, none lost.
            QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SCRIPSUMCUR} WHERE BILLNO = ?"), {type}).toLongLong(), scripRows);
            // Every bill's TAX4 spreads over its parts exactly.
            for (const Bill &b : LoadBills(c.db(), kDay, NSE, type, QString()))
                if (!b.tax4.isZero() && !b.controlTax4.isZero())
                    QCOMPARE(b.controlStamp + b.controlTrnx + b.controlTax1 + b.controlTax4 + b.controlStaxTax4, b.tax4);
        }
    }

    void aRateChangedInItsMasterIsUsedAtOnce()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        test::ChargesCompany::Trade t;
        t.client = QStringLiteral("C1");
        t.date = kDay;
        t.expiry = kLater;
        t.price = "100";
        c.trade(t);
        // One trade at 100 has a turnover of 100,000, and the rate is a percentage: 0.01 % of it
        // is 10.
        QCOMPARE(CalcTrxnTax(c.db(), kDay, QStringLiteral("C1"), NSE, kDlyMtm), D("10"));
        // The change goes straight to the table, past the charge functions. A rate remembered from
        // the call above would give 10 again instead of 20.
        c.t->exec(QStringLiteral("UPDATE {TAXMASTER} SET FUTPER = 0.02"));
        QCOMPARE(CalcTrxnTax(c.db(), kDay, QStringLiteral("C1"), NSE, kDlyMtm), D("20"));
        c.staxRate(QStringLiteral("TRXNAC"), "18");
        c.para(QStringLiteral("STAXTURN_ACTIVATE"), QStringLiteral("Y"));
        // The tax is taken on the changed charge: 18 % of 20 is 3.6, and after the next update 12
        // % of 20 is 2.4.
        QCOMPARE(CalcStaxOnTrxnTax(c.db(), kDay, QStringLiteral("C1"), NSE, kDlyMtm), D("3.6"));
        c.t->exec(QStringLiteral("UPDATE {STAXMST} SET TAXPER = 12"));
        QCOMPARE(CalcStaxOnTrxnTax(c.db(), kDay, QStringLiteral("C1"), NSE, kDlyMtm), D("2.4"));
    }

    void setBasedBillsOnlyForClientsWithSettings()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        // C2 is put in the party table alone, without going through the fixture's client(), and
        // then trades exactly as C1 does.
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE) VALUES ('C2')"));
        for (const char *client : {"C1", "C2"}) {
            test::ChargesCompany::Trade t;
            t.client = QString::fromLatin1(client);
            t.date = kDay;
            t.expiry = kLater;
            c.trade(t);
        }
        CalcBillsAllClients(c.db(), kDay, QString(), NSE, kDlyMtm, kDay, CompanySettings::defaults());
        const QList<Bill> bills = LoadBills(c.db(), kDay, NSE, kDlyMtm, QString());
        QCOMPARE(bills.size(), 1);
        // The number joins the bill type, the client and the day and month of the bill: 26 June
        // gives 2606.
        QCOMPARE(bills.first().billNo, QStringLiteral("DLYMTM/C1-2606"));
        // The two ways differ here: the set-based one passes over C2 without an error, while
        // asking for C2's bill by name throws.
        QVERIFY_THROWS_EXCEPTION(db::DbError, BuildClientBill(c.db(), kDay, QStringLiteral("C2"), NSE, kDlyMtm, kDay,
                                                              CompanySettings::defaults()));
    }

    void scripSummaryOfABill()
    {
        test::ChargesCompany c;
        // The branch and the state carry the same code, 27. Under GST a supply within one state is
        // taxed as CGST and SGST, the two columns checked below.
        c.t->exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('HO', '27')"));
        c.t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, STATEID, UT) VALUES ('MH', '27', 'N')"));
        c.staxRate(QStringLiteral("CGST"), "9");
        c.staxRate(QStringLiteral("SGST"), "9");
        c.gstDetail(QStringLiteral("TRXNTAX"), QStringLiteral("Y"));
        c.client(QStringLiteral("C1"));
        c.rate(QStringLiteral("TRXNTAX"), kCommonCode, {QStringLiteral("FUTPER=0.01")});
        test::ChargesCompany::Trade t;
        t.client = QStringLiteral("C1");
        t.date = kDay;
        t.expiry = kLater;
        t.symbol = QStringLiteral("A_VERY_LONG_SYMBOL_NAME");
        t.qty = "2";
        t.price = "100";
        t.brok = "50";
        c.trade(t);
        // The same trade is entered again as a brought-forward one, keeping client, symbol, expiry
        // and quantity. Its 2 lots at 99 make the 198,000 expected below.
        t.status = QStringLiteral("BF");
        t.price = "99";
        t.brok = "0";
        c.trade(t);
        BuildScripSummary(c.db(), kDay, QString(), NSE, kDlyMtm, kDay, CompanySettings::defaults());
        // Digits sort before letters, so row 11 comes ahead of row BF. The loop below reads
        // columns 2 to 8 as decimals and must follow any change to this list.
        db::Query q = c.t->query(QStringLiteral("SELECT C_TRADESTATUS, C_SYMBOL, GROSSAMT, BROK, NSETAX, BUY_TURN, CGST, SGST, NETAMT "
                                                "FROM {SCRIPSUMCUR} ORDER BY C_TRADESTATUS"));
        QStringList got;
        while (q.next()) {
            QStringList r{q.text(0), q.text(1)};
            for (int i = 2; i < 9; ++i)
                r.append(q.decimal(i).toString());
            got.append(r.join(QLatin1Char(' ')));
        }
        // The trade: 200,000 bought; charge 20; GST on brokerage and charge (70) at 9 % each.
        // The brought-forward row: its money only.
        QCOMPARE(got, (QStringList{QStringLiteral("11 A_VERY_LONG_SYMBOL_NAME -200000 50 20 200000 6.3 6.3 -200082.6"),
                                   QStringLiteral("BF A_VERY_LONG_SYMBOL_NAME -198000 0 0 0 0 0 -198000")}));
        // The bill type comes before the exchange here, the reverse of BuildScripSummary's order.
        DeleteScripSummary(c.db(), kDay, QString(), kDlyMtm, NSE);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SCRIPSUMCUR}")).toInt(), 0);
    }
};

// Registers the class while the program's static objects are set up. It stands inside the
// namespace because the macro uses the bare class name, both to create the object and as the
// registered name.
KOVRA_TEST(BillBuilderTest)

} // namespace billbuildertest

#include "BillBuilderTest.moc"
