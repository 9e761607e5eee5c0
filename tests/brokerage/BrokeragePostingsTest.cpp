/*
 * Checks three jobs that turn a day's trades and ledger lines into postings or records: the
 * transfer of brokerage to the brokerage accounts, the settlement of brokerage against an advance,
 * and the building of the STT records. Each test writes its source rows with SQL, runs the job and
 * compares the rows it left. Several run a job twice or delete its result, since a repeated run
 * must replace its rows and not add to them. The sums are chosen so that a row counted by mistake
 * changes the result.
 */
#include "../taxes/ChargesFixture.h"
#include "TestMain.h"

#include "brokerage/AdvanceBrokerage.h"
#include "brokerage/BrokeragePostings.h"

#include <QTest>

using namespace kovra;
using namespace kovra::brokerage;
using test::D;

namespace brokeragepostingstest {

// kDay is the day of the trades and the value date of the entries; kNext is the date on which the
// entries are booked.
const QDate kDay(2025, 6, 16);
const QDate kNext(2025, 6, 17);

// Writes a ledger line whose value date is fixed to kDay while the booking date varies. Debit and
// credit are 0, so the brokerage in BROK is the one amount a transfer can find.
void ledgerLine(test::ChargesCompany &c, const QString &party, const QDate &wdate, const char *brok, const QString &etax = QString(),
                const QString &type = QStringLiteral("F"), const QString &exchange = QStringLiteral("NSE"))
{
    c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, BROK, ETAX_CLIENT, TRN_TYPE, EXCHANGE, "
                             "DEBIT, CREDIT) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)"),
              {party, wdate, kDay, test::dec(brok), etax, type, exchange});
}
// The detail row that goes with a ledger line. A test without these rows gets no stock lines from
// the transfer.
void detailRow(test::ChargesCompany &c, const QString &client, const QDate &wdate, const char *brok,
               const QString &exchange = QStringLiteral("NSE"))
{
    c.t->exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (CLIENTCODE, WDATE, VALUE_DATE, BROK, EXCHANGE) VALUES (?, ?, ?, ?, ?)"),
              {client, wdate, kDay, test::dec(brok), exchange});
}

// Reads the transfer back as text, the ledger lines first and then the detail lines marked stock.
// The ledger lines are found by their bill number, the detail lines by their narration. Dates are
// cut to the day of the month, and the sort keeps the order fixed.
QStringList transferLines(test::ChargesCompany &c)
{
    QStringList out;
    db::Query q = c.t->query(QStringLiteral("SELECT PARTY_CD, WDATE, DEBIT, CREDIT, NARR, SEGMENT FROM {PARTYTRN} "
                                            "WHERE BILLNO = 'Brok.Trf' ORDER BY WDATE, PARTY_CD"));
    // All texts go into a single arg call, which replaces the places in one pass, so a percent
    // sign in a narration could not be taken for a place.
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(q.text(0), q.date(1).toString(QStringLiteral("dd")),
                                                       q.decimal(2).toString(), q.decimal(3).toString(), q.text(4), q.text(5));
    db::Query d = c.t->query(QStringLiteral("SELECT CLIENTCODE, WDATE, DEBIT, CREDIT FROM {CUSTOCKTRN} "
                                            "WHERE NARR = 'Trf. To Brokerage A/c' ORDER BY WDATE, CLIENTCODE"));
    while (d.next())
        out << QStringLiteral("stock %1 %2 %3 %4").arg(d.text(0), d.date(1).toString(QStringLiteral("dd")),
                                                      d.decimal(2).toString(), d.decimal(3).toString());
    return out;
}

class BrokeragePostingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brokerageOfTheDayMovesToTheBrokerageAccounts()
    {
        test::ChargesCompany c;
        ledgerLine(c, QStringLiteral("C1"), kNext, "100");
        ledgerLine(c, QStringLiteral("C2"), kNext, "-30");
        // The same value date with a later booking date, so this amount gets a transfer line of
        // its own for the 18th.
        ledgerLine(c, QStringLiteral("C3"), QDate(2025, 6, 18), "5");
        ledgerLine(c, QStringLiteral("STAXAC"), kNext, "100", QStringLiteral("C1"));     // a charge line: not counted
        ledgerLine(c, QStringLiteral("C4"), kNext, "900", QString(), QStringLiteral("C")); // a charges entry: not counted
        detailRow(c, QStringLiteral("C1"), kNext, "100");
        detailRow(c, QStringLiteral("C2"), kNext, "-30");
        // The second run must leave the same lines as the first, without doubling them.
        for (int run = 0; run < 2; ++run)
            PostBrokTransfer(c.db(), kDay, QStringLiteral("NSE"), QStringLiteral("BROKAC"), QStringLiteral("BROKAC2"), false);
        // Positive and negative brokerage are not netted to 70: the 100 is credited to BROKAC and
        // the 30 debited to BROKAC2. The stock lines carry the same amounts on the opposite side.
        QCOMPARE(transferLines(c), (QStringList{QStringLiteral("BROKAC 17 0 100 Brokerage for the day(NSE) NSE-SX"),
                                                QStringLiteral("BROKAC2 17 30 0 Brokerage for the day(NSE) NSE-SX"),
                                                QStringLiteral("BROKAC 18 0 5 Brokerage for the day(NSE) NSE-SX"),
                                                QStringLiteral("stock BROKAC 17 100 0"), QStringLiteral("stock BROKAC2 17 0 30")}));
        // With true as the last argument the earlier transfer is removed and no new one is
        // written.
        PostBrokTransfer(c.db(), kDay, QStringLiteral("NSE"), QStringLiteral("BROKAC"), QStringLiteral("BROKAC2"), true);
        QCOMPARE(transferLines(c), QStringList());
    }

    void msxNarration()
    {
        test::ChargesCompany c;
        ledgerLine(c, QStringLiteral("C1"), kNext, "10", QString(), QStringLiteral("F"), QStringLiteral("MCX"));
        PostBrokTransfer(c.db(), kDay, QStringLiteral("MCX"), QStringLiteral("BROKAC"), QStringLiteral("BROKAC2"), false);
        // For this exchange the narration shows another name than the code passed in, while the
        // segment is still built from the code.
        QCOMPARE(transferLines(c), QStringList{QStringLiteral("BROKAC 17 0 10 Brokerage for the day(MSEI) MCX-SX")});
    }

    void advanceBrokerageSettlesUntilUsedUp()
    {
        test::ChargesCompany c;
        // Both clients have an advance of 1000 for the same year, but only C1's is marked Y for
        // this exchange.
        c.t->exec(QStringLiteral("INSERT INTO {ADV_BROK_MST} (CODE, FROM_DT, TO_DT, AMOUNT, NSE) VALUES ('C1', ?, ?, 1000, 'Y'), "
                                 "('C2', ?, ?, 1000, 'N')"),
                  {QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2025, 4, 1), QDate(2026, 3, 31)});
        // These are the receipts of the advances. Their bill number, ADV-C1, has no exchange in
        // it, which sets them apart from the settlements under ADV-NSE-C1.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, CREDIT, DEBIT, BILLNO, EXCHANGE) VALUES "
                                 "('XC1', ?, 1000, 0, 'ADV-C1', 'NSE'), ('XC2', ?, 1000, 0, 'ADV-C2', 'NSE')"),
                  {QDate(2025, 4, 1), QDate(2025, 4, 1)});
        auto trade = [&](const QString &client, const QDate &d, const char *brok) {
            test::ChargesCompany::Trade t;
            t.client = client;
            t.date = d;
            t.expiry = QDate(2025, 7, 29);
            t.brok = brok;
            c.trade(t);
        };
        trade(QStringLiteral("C1"), kDay, "250");
        trade(QStringLiteral("C1"), kNext, "900");
        trade(QStringLiteral("C2"), kDay, "100");
        QString error;
        // The days are settled in order, because what the second may use depends on what the first
        // has taken.
        QVERIFY(brokerage::PostAdvanceBrok(c.db(), QStringLiteral("NSE"), kDay, kNext, QString(), QStringLiteral("OP"), &error));
        QVERIFY(brokerage::PostAdvanceBrok(c.db(), QStringLiteral("NSE"), kNext, kNext.addDays(1), QString(), QStringLiteral("OP"), &error));
        auto settled = [&](const QDate &d) {
            return Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT SUM(CREDIT) FROM {PARTYTRN} WHERE PARTY_CD = 'C1' "
                                                                    "AND BILLNO = 'ADV-NSE-C1' AND VALUE_DATE = ?"), {d}));
        };
        QCOMPARE(settled(kDay), D("250"));
        // The second day's brokerage is 900, but 1000 - 250 leaves 750, so the settlement stops
        // there.
        QCOMPARE(settled(kNext), D("750"));     // what is left of the advance
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'C2'")).toInt(), 0);
        // Removing one day's settlement leaves the other day and the receipt.
        brokerage::DeleteAdvanceBrok(c.db(), QStringLiteral("NSE"), kNext, kNext.addDays(1), QStringLiteral("C1"));
        // The sum over no rows is null, which is read here as a zero Decimal.
        QCOMPARE(settled(kNext), Decimal());
        QCOMPARE(settled(kDay), D("250"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE BILLNO = 'ADV-C1'")).toInt(), 1);
    }

    // One client for each rule: C1 is charged, C2 has the method Pay and gets the amount with a
    // minus sign, C3 is set to no STT, and BRK is the broker's own code, passed to the job to be
    // left out.
    void sttRecords()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        c.client(QStringLiteral("C2"), {QStringLiteral("BROKERAGEMETHOD=Pay")});
        c.client(QStringLiteral("C3"), {QStringLiteral("CSTT=N")});
        c.client(QStringLiteral("BRK"));
        // A negative quantity is a sale. The expiry lies after the trade day and is the same for
        // all, so each client has a single contract here.
        auto sale = [&](const QString &client, const char *qty, const char *price, const QString &status = QStringLiteral("11")) {
            c.t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRADE_DATE, CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                                     "EXPIRYDATE, OPTIONTYPE, TRN_QTY, TRADEPRICE, TRADESTATUS) "
                                     "VALUES (?, ?, 'NSE', 'FUTCOM', 'GOLD', ?, 'FX', ?, ?, ?)"),
                      {kDay, client, QDate(2025, 7, 29), test::dec(qty), test::dec(price), status});
        };
        sale(QStringLiteral("C1"), "-10000", "100");     // 1,000,000 at 0.017 % = 170
        sale(QStringLiteral("C1"), "5", "100");          // a buy
        // Had this row counted, it would add 0.017 and bring C1's total to 170.02 instead of
        // 170.01.
        sale(QStringLiteral("C1"), "-1", "100", QStringLiteral("CF"));
        sale(QStringLiteral("C2"), "-10000", "100");     // paid: -170
        sale(QStringLiteral("C3"), "-10000", "100");     // no STT
        sale(QStringLiteral("BRK"), "-10000", "100");    // the broker's own code
        sale(QStringLiteral("C1"), "-3", "10.1");        // 30.3 at 0.017 % = 0.0051
        BuildSttFile(c.db(), QStringLiteral("NSE"), kDay, D("0.017"), QStringLiteral("BRK"), QString());
        // The record of type 10 has no client code. An SQL comparison with null never matches, so
        // COALESCE gives it a dash that can be asked for.
        auto total = [&](const QString &type, const QString &client) {
            return Decimal::fromVariant(c.t->scalar(QStringLiteral("SELECT SUM(TOTALSTT) FROM {STTFILECO} WHERE RECORDTYPE = ? "
                                                                    "AND COALESCE(CLIENTCODE, '-') = ?"), {type, client}));
        };
        // The two sales give 170 and 0.0051, together 170.0051, which is kept to two decimals as
        // 170.01.
        QCOMPARE(total(QStringLiteral("30"), QStringLiteral("C1")), D("170.01"));
        QCOMPARE(total(QStringLiteral("30"), QStringLiteral("C2")), D("-170"));
        QCOMPARE(total(QStringLiteral("20"), QStringLiteral("C1")), D("170"));     // whole rupees before the effective date
        // The total of the day: C1's 170 and C2's -170 cancel out.
        QCOMPARE(total(QStringLiteral("10"), QStringLiteral("-")), D("0"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {STTFILECO} WHERE CLIENTCODE IN ('C3', 'BRK')")).toInt(), 0);
        // The effective date is the trade day itself, so that day already follows the new rule and
        // the client record keeps its paise.
        c.para(QStringLiteral("FOSTTONBILLEFFECTDATE"), kDay);
        BuildSttFile(c.db(), QStringLiteral("NSE"), kDay, D("0.017"), QStringLiteral("BRK"), QString());
        QCOMPARE(total(QStringLiteral("20"), QStringLiteral("C1")), D("170.01"));
        // The file was built twice for the day, yet there is one total record: a new build
        // replaces the old one.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {STTFILECO} WHERE RECORDTYPE = '10'")).toInt(), 1);
    }

    // Each client and contract sums its own sells, a trade's price by its
    // reference price rounded to four places first.
    void sttRecordsSumPerContract()
    {
        test::ChargesCompany c;
        c.client(QStringLiteral("C1"));
        // C4 is written by hand because it must exist as a client but have no settings row for the
        // exchange.
        c.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C4', 'No settings')"));
        // Without a ref the reference price is stored as no value, and the trade's price counts as
        // it stands.
        auto sale = [&](const QString &client, const char *symbol, const QDate &expiry, const char *option, const char *qty,
                        const char *price, const char *ref = nullptr) {
            c.t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRADE_DATE, CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                                     "EXPIRYDATE, OPTIONTYPE, TRN_QTY, TRADEPRICE, REF_PRICE, TRADESTATUS) "
                                     "VALUES (?, ?, 'NSE', 'FUTCOM', ?, ?, ?, ?, ?, ?, '11')"),
                      {kDay, client, QString::fromLatin1(symbol), expiry, QString::fromLatin1(option), test::dec(qty),
                       test::dec(price), test::dec(ref)});
        };
        const QDate july(2025, 7, 29), august(2025, 8, 28);
        sale(QStringLiteral("C1"), "GOLD", july, "", "-2", "100.123456");        // 100.1235 x 2
        // 33.33335 x 3 is 100.00005, a half in the fifth place, so this row also fixes that the
        // rounding goes up.
        sale(QStringLiteral("C1"), "GOLD", july, "", "-1", "33.33335", "3");     // 100.00005 -> 100.0001
        sale(QStringLiteral("C1"), "GOLD", august, "", "-1", "10");
        sale(QStringLiteral("C1"), "SILVER", july, "", "-1", "20");
        sale(QStringLiteral("C1"), "SILVER", july, "CE", "-1", "30");
        sale(QStringLiteral("C4"), "GOLD", july, "", "-1", "10");                // no settings for the exchange
        const SttFileCounts n = BuildSttFile(c.db(), QStringLiteral("NSE"), kDay, D("0.017"), QString(), QString());
        // The contracts are GOLD for July, GOLD for August, SILVER for July without an option and
        // SILVER for July with CE. C4's sale counts neither as a contract nor as a client.
        QCOMPARE(n.contracts, 4);
        QCOMPARE(n.clients, 1);
        QStringList got;
        // The dash for a missing option type is also used in the sort, so the place of such rows
        // does not depend on how the database orders nulls.
        db::Query q = c.t->query(QStringLiteral("SELECT SYMBOL, EXPIRYDATE, COALESCE(OPTION_TYPE, '-'), SELL_QTY, SELL_VALUE "
                                                "FROM {STTFILECO} WHERE RECORDTYPE = '30' AND CLIENTCODE = 'C1' "
                                                "ORDER BY SYMBOL, EXPIRYDATE, COALESCE(OPTION_TYPE, '-')"));
        while (q.next())
            got << QStringLiteral("%1 %2 %3 %4 %5").arg(q.text(0), q.date(1).toString(Qt::ISODate), q.text(2),
                                                       q.decimal(3).toString(), q.decimal(4).toString());
        // The first value is 2 x 100.1235 + 100.0001 = 300.2471. Rounding after the sum would give
        // 300.2470, so the figure proves that each price is rounded first.
        QCOMPARE(got, (QStringList{"GOLD 2025-07-29 - 3 300.2471", "GOLD 2025-08-28 - 1 10", "SILVER 2025-07-29 - 1 20",
                                   "SILVER 2025-07-29 CE 1 30"}));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {STTFILECO} WHERE CLIENTCODE = 'C4'")).toInt(), 0);
    }
};

KOVRA_TEST(BrokeragePostingsTest)

} // namespace brokeragepostingstest

#include "BrokeragePostingsTest.moc"
