/*
 * Tests that delivery trades typed as text are planned and then saved as one unit. Lines built by
 * row() go through planTradeDeliveries and saveTradeDeliveries, and saved() reads the table back
 * as text for comparison. One test covers the stored values and a failure at any statement; the
 * other puts one bad line behind two good ones and expects the exact refusal and an empty table.
 * Each run builds its own DeliveryCompany, so no rows carry over from one case to the next.
 */
#include "DeliveryFixture.h"
#include "TestMain.h"

#include "delivery/TradeDelivery.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace tradedeliverytest {

// Builds a line that is valid by default, so a test states only what matters to it. The numbers
// stay text because parsing them is part of what is tested.
TradeDeliveryLine row(const char *party, const char *qty, const char *amount, const char *multiplier = "2")
{
    // The values are matched to the members by position, and the multiplier comes before quantity
    // and amount here, unlike in the parameters. All nine are strings, so a swapped pair would
    // still compile.
    return {QString::fromLatin1(party), QStringLiteral("INE123456789"), QStringLiteral("FUTCOMSILVER31DEC2026"), QStringLiteral("31-12-2026"),
            QString::fromLatin1(multiplier), QString::fromLatin1(qty), QString::fromLatin1(amount), QStringLiteral("Y"), QStringLiteral("DMAT")};
}

QStringList saved(DeliveryCompany &c)
{
    // Sorting by party and then quantity gives a fixed order, which the list comparisons depend
    // on.
    return c.rows(QStringLiteral("DELTRADE"),
                  QString::fromLatin1("PARTY_CD CONTNAME ISIN EXPIRYDATE #QTY #RATE #AMT #MULTIPLIER VALIDITY TYPE SYMBOL USERID CHNGDATE MACHINEIP")
                      .split(QLatin1Char(' ')),
                  QStringLiteral("PARTY_CD, QTY"));
}

} // namespace tradedeliverytest
using namespace tradedeliverytest;

class TradeDeliveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows are stored together with their rate and the contract's
    // symbol, and who saved them; a failure anywhere stores none (each row
    // used to be stored by itself).
    void theRowsAreStoredTogether()
    {
        DeliveryCompany c;
        // The second line has a fractional multiplier, so the rate is checked with more than whole
        // numbers.
        const TradeDeliveryPlan plan = planTradeDeliveries(c.db(), {row("C001", "10", "500"), row("C002", "4", "90", "1.5")},
                                                           QStringLiteral("ADMIN"), QStringLiteral("10.0.0.5"));
        // The comparison that follows expects both rows exactly once with no further save, so this
        // call must end with the save having gone through. The check above 0 guards against a run
        // in which no statement was made to fail.
        QVERIFY(failEveryStatement(c.db(), [&] { saveTradeDeliveries(c.db(), plan); }, [&] { return saved(c); }) > 0);
        // The rate is the amount divided by quantity times multiplier: 500 / (10 * 2) = 25 and 90
        // / (4 * 1.5) = 15. SILVER is not typed in any line of its own; it belongs to the contract
        // named.
        QCOMPARE(saved(c), (QStringList{
                               "PARTY_CD=C001 CONTNAME=FUTCOMSILVER31DEC2026 ISIN=INE123456789 EXPIRYDATE=2026-12-31 QTY=10 RATE=25 AMT=500 "
                               "MULTIPLIER=2 VALIDITY=Y TYPE=DMAT SYMBOL=SILVER USERID=ADMIN CHNGDATE=2026-12-16 MACHINEIP=10.0.0.5",
                               "PARTY_CD=C002 CONTNAME=FUTCOMSILVER31DEC2026 ISIN=INE123456789 EXPIRYDATE=2026-12-31 QTY=4 RATE=15 AMT=90 "
                               "MULTIPLIER=1.5 VALIDITY=Y TYPE=DMAT SYMBOL=SILVER USERID=ADMIN CHNGDATE=2026-12-16 MACHINEIP=10.0.0.5"}));
        QCOMPARE(tradeDeliveriesSaved(2), QStringLiteral("Trade successfully delivered\n2 delivery trades saved."));
        const auto contract = commodityContract(c.db(), QStringLiteral("FUTCOMSILVER31DEC2026"));
        // The contract's own multiplier is 1, while the rows above kept the typed 2 and 1.5, so
        // the typed value is the one stored and used for the rate.
        QVERIFY(contract && contract->expiry == QDate(2026, 12, 31) && contract->multiplier == D("1"));
    }

    void aBadRowStoresNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no party in the third row") << "party" << "" << "Party code Missing in Row: 3";
        QTest::newRow("an ISIN of 11 characters") << "isin" << "INE12345678" << "IsIn Code must be of 12 characters";
        QTest::newRow("no contract") << "contract" << "" << "Contract Name missing";
        QTest::newRow("no multiplier") << "multiplier" << "" << "Multiplier can not blank";
        QTest::newRow("a quantity that is no number") << "qty" << "ten" << "Quantity must be numeric";
        QTest::newRow("an amount that is no number") << "amount" << "5,00" << "Amount must be numeric";
        QTest::newRow("no validity") << "validity" << "" << "Validity is Missing!";
        QTest::newRow("no type") << "type" << "" << "Type is Missing!";
        // Rows are counted from 1 in the messages, so the altered last line is row 3.
        QTest::newRow("an unknown party") << "party" << "C999" << "Party doesn't exist (row 3: C999)";
        // The picker used to list the currency contracts, which the commodity master need not hold.
        QTest::newRow("a contract of the currency master") << "contract" << "FUTCURUSDINR26DEC2026"
                                                           << "Row 3: the contract FUTCURUSDINR26DEC2026 is not in the commodity contract master";
        // The rate used to be divided by 0.
        QTest::newRow("a quantity of 0") << "qty" << "0" << "Row 3: the rate cannot be worked out with a quantity of 0";
        QTest::newRow("a multiplier of 0") << "multiplier" << "0" << "Row 3: the rate cannot be worked out with a multiplier of 0";
        QTest::newRow("an expiry that is no date") << "expiry" << "31-13-2026" << "Row 3: the Expiry Date 31-13-2026 is not a date";
    }
    void aBadRowStoresNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        DeliveryCompany c;
        // The contract does exist in this table, so its case shows that being listed here is not
        // enough to be accepted.
        c.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL) VALUES ('FUTCURUSDINR26DEC2026', 'NSE', 'USDINR')"));
        TradeDeliveryLine third = row("C002", "5", "100");
        // A field name that matches none of the comparisons falls through to the expiry text, so a
        // misspelt name in the data table would alter the expiry instead of failing by itself.
        QString *box = field == QLatin1String("party") ? &third.party
                       : field == QLatin1String("isin") ? &third.isin
                       : field == QLatin1String("contract") ? &third.contract
                       : field == QLatin1String("multiplier") ? &third.multiplierText
                       : field == QLatin1String("qty") ? &third.qtyText
                       : field == QLatin1String("amount") ? &third.amountText
                       : field == QLatin1String("validity") ? &third.validity
                       : field == QLatin1String("type") ? &third.type
                                                        : &third.expiryText;
        *box = value;
        // Planning and saving run inside the same call, so the refusal may come from either step.
        QCOMPARE(refusalOf([&] {
                     saveTradeDeliveries(c.db(), planTradeDeliveries(c.db(), {row("C001", "10", "500"), row("C002", "1", "5"), third},
                                                                     QStringLiteral("ADMIN"), QString()));
                 }),
                 refusal);
        // The two good lines ahead of the bad one must be absent as well.
        QCOMPARE(saved(c), QStringList());
    }
};

KOVRA_TEST(TradeDeliveryTest)
#include "TradeDeliveryTest.moc"
